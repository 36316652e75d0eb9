#ifndef OBJECTS_SEQALIGN___SEQ_ALIGN__HPP
#define OBJECTS_SEQALIGN___SEQ_ALIGN__HPP

/// @file Seq_align.hpp
/// One alignment, with its scores looked up and set by name.

#include <objects/seqalign/Seq_align_.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <corelib/range_coll.hpp>

#include <map>
#include <utility>
#include <list>
#include <string>

namespace vorn {
namespace objects {

class CScore;
class CSeq_id;
class CSeq_loc;
class CUser_object;

class CSeq_align : public CSeq_align_Base
{
    typedef CSeq_align_Base Tparent;
public:
    /// The well-known scores; each has a name, a help text and an integer flag.
    enum EScoreType {
        eScore_Score,
        eScore_TovinScore,
        eScore_BitScore,
        eScore_EValue,
        eScore_AlignLength,
        eScore_NumIdent,
        eScore_NumPositives,
        eScore_NumNegatives,
        eScore_NumMismatch,
        eScore_GapCount,
        eScore_PctIdentityGap,
        eScore_PctIdentityUngap,
        eScore_PctIdentityGapOpenOnly,
        eScore_PctCoverage,
        eScore_SumE,
        eScore_CompAdjustmentMethod,
        eScore_PctCoverageHiQual,
        eScore_Matches,
        eScore_Identity,
        eScore_Splices,
        eScore_ConsensusSplices,
        eScore_ProductCoverage,
        eScore_ExonIdentity
    };
    typedef std::map<std::string, EScoreType> TScoreNameMap;
    /// (shortest, longest); (4294967295, 0) when nothing was met.
    typedef std::pair<TSeqPos, TSeqPos> TLengthRange;

    CSeq_align(void) {}
    ~CSeq_align(void) {}

    /// A value outside the enumeration throws CSeqalignException.
    static const std::string& ScoreName(EScoreType type);
    static const std::string& HelpText(EScoreType type);
    static bool IsIntegerScore(EScoreType type);
    /// Name to type; "score" gives eScore_TovinScore.
    static const TScoreNameMap& ScoreNameMap(void);

    /// False, with the value untouched, when no score has the name.
    bool GetNamedScore(const std::string& name, int& value) const;
    bool GetNamedScore(const std::string& name, double& value) const;
    bool GetNamedScore(EScoreType type, int& value) const;
    bool GetNamedScore(EScoreType type, double& value) const;

    /// Sets the first score of the name, appending one when there is none.
    void SetNamedScore(const std::string& name, int value);
    void SetNamedScore(const std::string& name, double value);
    void SetNamedScore(EScoreType type, int value);
    void SetNamedScore(EScoreType type, double value);

    /// Removes the first score of the name.
    void ResetNamedScore(const std::string& name);
    void ResetNamedScore(EScoreType type);

    /// The rows, whatever the segment form; row 0 of a spliced alignment
    /// is the product, row 1 the genomic sequence.
    const CSeq_id& GetSeq_id(TDim row) const;
    ENa_strand GetSeqStrand(TDim row) const;
    /// The positions of the row's sequence that the alignment spans.
    CRange<TSeqPos> GetSeqRange(TDim row) const;
    TSeqPos GetSeqStart(TDim row) const;
    TSeqPos GetSeqStop(TDim row) const;

    /// The number of rows, after checking that every segment agrees.
    TDim CheckNumRows(void) const;
    void Validate(bool full_test = false) const;

    void SwapRows(TDim row1, TDim row2);
    void OffsetRow(TDim row, TSignedSeqPos offset);
    /// Dense-seg alignments only.
    void Reverse(void);
    CRef<CSeq_loc> CreateRowSeq_loc(TDim row) const;

    /// Measures; the ranges are positions of row 0 and a negative row means
    /// every row.
    size_t GetAlignLength(bool include_gaps = true) const;
    size_t GetAlignLengthWithinRange(const TSeqRange& range, bool include_gaps = true) const;
    size_t GetAlignLengthWithinRanges(const CRangeCollection<TSeqPos>& ranges,
                                      bool include_gaps = true) const;
    TSeqPos GetTotalGapCount(TDim row = -1) const;
    TSeqPos GetTotalGapCountWithinRange(const TSeqRange& range, TDim row = -1) const;
    TSeqPos GetTotalGapCountWithinRanges(const CRangeCollection<TSeqPos>& ranges,
                                         TDim row = -1) const;
    TSeqPos GetNumGapOpenings(TDim row = -1) const;
    TSeqPos GetNumGapOpeningsWithinRange(const TSeqRange& range, TDim row = -1) const;
    TSeqPos GetNumGapOpeningsWithinRanges(const CRangeCollection<TSeqPos>& ranges,
                                          TDim row = -1) const;
    /// Indels whose length is not a multiple of 3.
    TSeqPos GetNumFrameshifts(TDim row = -1) const;
    TSeqPos GetNumFrameshiftsWithinRange(const TSeqRange& range, TDim row = -1) const;
    TSeqPos GetNumFrameshiftsWithinRanges(const CRangeCollection<TSeqPos>& ranges,
                                          TDim row = -1) const;
    /// The row's positions that are aligned in every row.
    CRangeCollection<TSeqPos> GetAlignedBases(TDim row) const;
    TLengthRange ExonLengthRange(void) const;
    TLengthRange IntronLengthRange(void) const;
    TLengthRange GapLengthRange(void) const;
    /// Row 1's span over row 0's.
    double AlignLengthRatio(void) const;

    /// Decides between two ids met in one row; called with the id already
    /// in the result, which it may replace, and the one met in the input.
    /// Raises its own error when they are not the same sequence.
    struct SSeqIdChooser : public CObject
    {
        virtual void ChooseSeqId(CSeq_id& id1, const CSeq_id& id2) = 0;
    };

    /// New alignments holding one Dense-seg; scores are shared, ids copied.
    CRef<CSeq_align> CreateDensegFromStdseg(SSeqIdChooser* chooser = 0) const;
    CRef<CSeq_align> CreateDensegFromDisc(SSeqIdChooser* chooser = 0) const;
    /// A full copy whose lengths are in codons (widths 3).
    CRef<CSeq_align> CreateTranslatedDensegFromNADenseg(void) const;

    typedef std::list<CRef<CSeq_align>> TAligns;
    /// Appends the pieces of a pairwise alignment cut wherever either row
    /// skips more than threshold positions; the alignment itself when
    /// nothing is cut.
    void SplitOnLongDiscontinuity(TAligns& aligns, TSeqPos threshold) const;
    /// Moves one row onto the interval dst; a whole dst changes nothing.
    void RemapToLoc(TDim row, const CSeq_loc& dst, bool ignore_strand = false);

    /// The first extension typed by the string ext_type, or null.
    CConstRef<CUser_object> FindExt(const std::string& ext_type) const;
    CRef<CUser_object> FindExt(const std::string& ext_type);

private:
    CSeq_align(const CSeq_align&) = delete;
    CSeq_align& operator=(const CSeq_align&) = delete;

    CConstRef<CScore> x_GetNamedScore(const std::string& name) const;
    CRef<CScore> x_SetNamedScore(const std::string& name);
    template <class T> bool x_GetNamedValue(const std::string& name, T& value) const;
    CRef<CSeq_align> x_CreateSubsegAlignment(int first_seg, int last_seg) const;
};

/// A new alignment whose row positions 0 .. length - 1 are carried onto the
/// pieces of loc, in order.
CRef<CSeq_align> RemapAlignToLoc(const CSeq_align& align, CSeq_align::TDim row,
                                 const CSeq_loc& loc);

} // namespace objects
} // namespace vorn

#endif
