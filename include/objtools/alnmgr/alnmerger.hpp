#ifndef OBJTOOLS_ALNMGR___ALNMERGER__HPP
#define OBJTOOLS_ALNMGR___ALNMERGER__HPP

/// @file alnmerger.hpp
/// Greedy placement of the pairwise matches of a mix into one alignment.

#include <objtools/alnmgr/align_range_coll.hpp>
#include <objtools/alnmgr/alnsegments.hpp>
#include <objtools/alnmgr/task_progress.hpp>
#include <objects/seqalign/Seq_align.hpp>

#include <map>
#include <utility>

namespace vorn {
namespace objects {

class CAlnMixMerger : public CObject, public CTaskProgressReporter
{
public:
    typedef int TMergeFlags;
    enum EMergeFlags {
        fTrimOverlaps         = 0x1,
        fMinusStrandRows      = 0x2,
        fJoinGapSegs          = 0x4,
        fFewestGaps           = 0x8,
        fDropEndGaps          = 0x10,
        fSortSeqs             = 0x20,
        fSortByChainScore     = 0x40,
        fQuerySeqMergeOnly    = 0x80,
        fFillUnalignedRegions = 0x100,
        fPlaceTranslocations  = 0x200
    };
    enum ESecondRowFit {
        eRowFits             = 0,
        eOtherInputRow       = 1,
        eStrandClash         = 2,
        eFrameClash          = 3,
        eFirstRowOverlapLow  = 4,
        eFirstRowOverlapHigh = 5,
        eOrderClash          = 6,
        eSecondRowOverlap    = 7,
        eSecondRowClash      = 8,
        eTranslocated        = 9,
        eDropMatch           = 10
    };
    typedef CAlnMixMatches::TScoreFunc TScoreFunc;

    CAlnMixMerger(CRef<CAlnMixMatches>& matches, TScoreFunc score_func);

    void Merge(TMergeFlags flags = 0);
    /// Drops the result, and puts matches and sequences back as they were
    /// added, so that the next merge starts as a first one would.
    void Reset(void);

    const CDense_seg& GetDenseg(void) const;
    const CSeq_align& GetSeqAlign(void) const;

    ESecondRowFit x_SecondRowFits(CAlnMixMatch* match) const;
    void x_SetSeqFrame(CAlnMixMatch* match, CAlnMixSeq*& seq);

    /// Kept for the mixer's callers; the merge itself does not score.
    TScoreFunc m_ScoreFunc;

private:
    typedef std::pair<const CAlnMixSeq*, const CAlnMixSeq*> TSeqPair;

    void x_Merge(void);
    void x_CreateDenseg(void);
    /// What a merge changed on matches and sequences, undone.
    void x_RestoreInputs(void);
    CAlnMixSeq* x_NewExtraRow(CAlnMixSeq& seq, CAlnMixSeq* last, int input_no);
    void x_SplitSegment(CAlnMixSeq& seq1, TSeqStarts::iterator start_i, TSeqPos k,
                        unsigned int input_no);

    size_t&                        m_InputTotal;
    CRef<CDense_seg>               m_ResultDenseg;
    CRef<CSeq_align>               m_ResultAlign;
    TMergeFlags                    m_LastMergeFlags;
    CRef<CAlnMixMatches>           m_MatchSet;
    CAlnMixMatches::TMatches&      m_Matches;
    CRef<CAlnMixSequences>         m_Sequences;
    CAlnMixSequences::TSeqs&       m_Seqs;
    CAlnMixSequences::TSeqs&       m_Rows;
    std::list<CRef<CAlnMixSeq>>&   m_ExtraRows;
    CRef<CAlnMixSegments>          m_Segments;
    size_t                         m_MatchesTaken;
    bool                           m_CommonSeqFound;
    bool                           m_DisjointInputs;
    std::map<TSeqPair, CDiagRangeCollection> m_PairDiagonals;
    bool                           m_Merged;
};

} // namespace objects
} // namespace vorn

#endif
