#ifndef OBJTOOLS_READERS___FASTA__HPP
#define OBJTOOLS_READERS___FASTA__HPP

/// @file fasta.hpp
/// FASTA text to sequence entries, record by record.

#include <objtools/readers/fasta_exception.hpp>
#include <objtools/readers/fasta_reader_utils.hpp>
#include <objtools/readers/reader_base.hpp>
#include <objtools/readers/source_mod_parser.hpp>

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Linkage_evidence.hpp>
#include <objects/seq/Seq_gap.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <fstream>
#include <list>
#include <optional>
#include <set>
#include <stack>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_align;
class CSeq_annot;
class CDense_seg;

class CFastaReader : public CReaderBase
{
public:
    enum EFlags {
        fNucleotideByDefault   = 0x1,
        fProteinByDefault      = 0x2,
        fFixedMolType          = 0x4,
        fDeflineAsTitle        = 0x8,
        fGapsAsDelta           = 0x10,
        fSingleRecord          = 0x20,
        fReservedBit6          = 0x40,
        fDeflinesOnly          = 0x80,
        fIdRequired            = 0x100,
        fOptionalDefline       = 0x200,
        fRawAccessions         = 0x400,
        fNoBodyCheck           = 0x800,
        fKeepRaw               = 0x1000,
        fStrictResidues        = 0x2000,
        fDistinctIds           = 0x4000,
        fStrictTypeGuess       = 0x8000,
        fLenientTypeGuess      = 0x10000,
        fApplyModifiers        = 0x20000,
        fNXRunsAsGaps          = 0x40000,
        fNoDeflineObject       = 0x80000,
        fThrowOnBadModifier    = 0x100000,
        fThrowOnUnusedModifier = 0x200000,
        fNoPacking             = 0x400000,
        fFirstCharIdCheck      = 0x800000,
        fIupacProtein          = 0x1000000,
        fSkipHyphens           = 0x2000000,
        fAllowEmpty            = 0x4000000,
        fReadingSegments       = 0x20000000,
        fReadingAlignment      = 0x40000000
    };
    typedef int TFlags;

    typedef CFastaDeflineReader::SDeflineParseInfo SDeflineParseInfo;
    typedef CFastaDeflineReader::SLineTextAndLoc   SLineTextAndLoc;
    typedef CFastaDeflineReader::TSeqTitles        TSeqTitles;
    typedef CFastaDeflineReader::TIgnoredProblems  TIgnoredProblems;
    typedef CFastaDeflineReader::TIds              TIds;
    typedef std::list<CRef<CSeq_loc>>              TMasks;

    /// One gap of the record being read.
    struct SGap : public CObject
    {
        enum EKnownSize {
            eKnownSize_No  = 0,
            eKnownSize_Yes = 1
        };
        typedef std::optional<CSeq_gap::EType>  TNullableGapType;
        typedef std::set<CLinkage_evidence::EType> TLinkEvidSet;

        SGap(TSeqPos pos, int len, EKnownSize known_size, TSeqPos line,
             const TNullableGapType& gap_type = TNullableGapType(),
             const TLinkEvidSet& link_evid = TLinkEvidSet())
            : m_uPos(pos), m_uLen(len), m_eKnownSize(known_size), m_uLineNumber(line),
              m_pGapType(gap_type), m_setOfLinkageEvidence(link_evid) {}

        TSeqPos          m_uPos;
        int              m_uLen;
        EKnownSize       m_eKnownSize;
        TSeqPos          m_uLineNumber;
        TNullableGapType m_pGapType;
        TLinkEvidSet     m_setOfLinkageEvidence;
    };
    typedef std::vector<CRef<SGap>> TGaps;

    CFastaReader(ILineReader& reader, TFlags flags = 0);
    CFastaReader(CVornIstream& in, TFlags flags = 0);
    CFastaReader(const std::string& path, TFlags flags = 0);
    CFastaReader(TReaderFlags reader_flags, TFlags flags);
    ~CFastaReader(void) override;

    using CReaderBase::ReadObject;
    using CReaderBase::ReadSeqEntry;
    CRef<CSerialObject> ReadObject(ILineReader& reader,
                                   ILineErrorListener* listener = nullptr) override;
    CRef<CSeq_entry> ReadSeqEntry(ILineReader& reader,
                                  ILineErrorListener* listener = nullptr) override;

    virtual CRef<CSeq_entry> ReadOneSeq(ILineErrorListener* listener = nullptr);
    CRef<CSeq_entry> ReadSet(int max_seqs = 0x7FFFFFFF,
                             ILineErrorListener* listener = nullptr);
    /// Reads the rest of the input as rows of one alignment: a negative
    /// reference row gives one multiple alignment, row R pairwise ones
    /// of every other row against R.
    CRef<CSeq_entry> ReadAlignedSet(int reference_row,
                                    ILineErrorListener* listener = nullptr);

    /// The next record's lower-case ranges go into the location returned.
    CRef<CSeq_loc> SaveMask(void);
    void SetMaskList(TMasks* masks) { m_MaskVec = masks; }

    TFlags GetFlags(void) const { return m_Flags.top(); }
    std::uint32_t LineNumber(void) const;

    void SetIDGenerator(CSeqIdGenerator& generator);
    CSeqIdGenerator& SetIDGenerator(void) { return m_IDHandler->GetGenerator(); }
    void SetMaxIDLength(std::uint32_t max_len) { m_MaxIDLength = max_len; }
    std::uint32_t GetMaxIDLength(void) const { return m_MaxIDLength; }
    /// A gap that takes a sequence past this many residues is refused
    /// before anything is made for it; the gap record is signed, so the
    /// bound is never above 2^31 - 1, which is also the default.
    void SetMaxSequenceLength(TSeqPos max_len) { m_MaxSeqLength = max_len; }
    TSeqPos GetMaxSequenceLength(void) const { return m_MaxSeqLength; }
    void SetMinGaps(TSeqPos min_gap, TSeqPos unknown_gap_size);
    /// Type -1 removes the default gap type.
    void SetGapLinkageEvidences(int type, const std::set<int>& evidences);
    static std::string CanonicalizeString(const CTempString& text);
    void IgnoreProblem(ILineError::EProblem problem);
    /// Consulted by the modifier parser before a modifier is used.
    void SetModFilter(CRef<CModFilter> filter) { m_pModFilter = filter; }

    virtual void AssignMolType(ILineErrorListener* listener);
    bool xSetSeqMol(const std::list<CRef<CSeq_id>>& ids, CSeq_inst::EMol& mol);

    virtual void PostWarning(ILineErrorListener* listener, EDiagSev severity,
                             std::uint32_t line, const std::string& message,
                             CObjReaderParseException::EErrCode err_code,
                             ILineError::EProblem problem,
                             const std::string& feature = std::string(),
                             const std::string& qualifier = std::string(),
                             const std::string& value = std::string()) const;

    static void ParseDefLine(const CTempString& defline, const SDeflineParseInfo& info,
                             const TIgnoredProblems& ignored, TIds& ids, bool& has_range,
                             TSeqPos& range_start, TSeqPos& range_end, TSeqTitles& titles,
                             ILineErrorListener* listener);
    static bool ParseIDs(const CTempString& id_string, const SDeflineParseInfo& info,
                         const TIgnoredProblems& ignored, TIds& ids,
                         ILineErrorListener* listener);
    static bool IsValidLocalID(const CTempString& id_string, TFlags fasta_flags);
    static bool ExcessiveSeqDataInTitle(const std::string& title, TFlags flags);

    size_t ParseRange(const CTempString& token, TSeqPos& start, TSeqPos& end,
                      ILineErrorListener* listener);

protected:
    virtual CRef<CSeq_entry> x_ReadSegSet(ILineErrorListener* listener);
    virtual void ParseDefLine(const CTempString& defline, ILineErrorListener* listener);
    virtual bool ParseIDs(const CTempString& id_string, ILineErrorListener* listener);
    virtual void PostProcessIDs(const TIds& ids, const std::string& defline,
                                bool has_range = false, TSeqPos range_start = kInvalidSeqPos,
                                TSeqPos range_end = kInvalidSeqPos);
    virtual void ParseTitle(const SLineTextAndLoc& title, ILineErrorListener* listener);
    virtual bool IsValidLocalID(const std::string& id_string) const;
    virtual void GenerateID(void);
    virtual void ParseDataLine(const CTempString& line, ILineErrorListener* listener);
    virtual void CheckDataLine(const CTempString& line, ILineErrorListener* listener);
    virtual void x_CloseGap(TSeqPos len, bool at_start_of_line, ILineErrorListener* listener);
    virtual void x_OpenMask(void);
    virtual void x_CloseMask(void);
    virtual bool ParseGapLine(const CTempString& line, ILineErrorListener* listener);
    virtual void AssembleSeq(ILineErrorListener* listener);
    virtual bool CreateWarningsForSeqDataInTitle(const std::string& title, std::uint32_t line,
                                                 ILineErrorListener* listener) const;

    CRef<CSeq_entry> x_ReadSeqsToAlign(TIds& ids, ILineErrorListener* listener);
    void x_AddMultiwayAlignment(CSeq_annot& annot, const TIds& ids);
    void x_AddPairwiseAlignments(CSeq_annot& annot, const TIds& ids, int reference_row);

    CRef<CSeq_align> xCreateAlignment(CRef<CSeq_id> old_id, CRef<CSeq_id> new_id,
                                      TSeqPos range_start, TSeqPos range_end);
    std::string x_NucOrProt(void) const;
    /// Refuses a gap of `gap_length` that takes the current sequence past
    /// the greatest length (see SetMaxSequenceLength).
    void x_CheckGapFits(std::uint64_t gap_length, std::uint32_t line_no) const;

    CSeq_inst::EMol x_DefaultMol(void) const;
    CBioseq& SetCurrentSeq(void) { return *m_CurrentSeq; }
    void x_ApplyAllMods(CBioseq& bioseq, TSeqPos line, ILineErrorListener* listener);

    CRef<ILineReader>   m_LineReader;
    std::stack<TFlags>  m_Flags;
    CRef<CBioseq>       m_CurrentSeq;
    CRef<CSeq_loc>      m_CurrentMask;
    CRef<CSeq_loc>      m_NextMask;
    TMasks*             m_MaskVec;
    CRef<CFastaIdHandler> m_IDHandler;
    std::string         m_SeqData;
    // The data line being read, trimmed; kept so that its storage serves
    // every line.
    std::string         m_DataLine;
    TGaps               m_Gaps;
    TSeqPos             m_CurrentPos;
    TSeqPos             m_MaskRangeStart;
    TSeqPos             m_SegmentBase;
    TSeqPos             m_CurrentGapLength;
    TSeqPos             m_TotalGapLength;
    TSeqPos             m_gapNmin;
    TSeqPos             m_gap_Unknown_length;
    char                m_CurrentGapChar;
    CRef<CSeq_id>       m_BestID;
    // Row bookkeeping of aligned sets: column -> row -> position.
    std::map<TSeqPos, std::map<int, int>> m_Starts;
    int                 m_Row;
    TSeqPos             m_Offset;
    std::uint32_t       m_MaxIDLength;
    TSeqPos             m_MaxSeqLength = 0x7FFFFFFF;
    SGap::TNullableGapType m_gap_type;
    SGap::TLinkEvidSet  m_DefaultLinkageEvidence;
    TSeqTitles          m_CurrentSeqTitles;
    CRef<CModFilter>    m_pModFilter;
    TIgnoredProblems    m_ignorable;
};

/// Builds a pairwise dense-seg column by column.  A position of -1 is
/// a gap, -2 continues the run of the previous call.
class CFastaAlignmentBuilder : public CObject
{
public:
    CFastaAlignmentBuilder(CRef<CSeq_id> reference_id, CRef<CSeq_id> other_id);

    void AddData(TSeqPos alignment_pos, int reference_pos, int other_pos);
    /// The alignment shares the builder's dense-seg.
    CRef<CSeq_align> GetCompletedAlignment(void);

private:
    enum EState {
        eNone = 0,
        eReferenceOnly = 1,
        eOtherOnly = 2,
        eBoth = 3
    };

    CRef<CDense_seg> m_DS;
    TSeqPos          m_LastAlignmentPos;
    int              m_LastReferencePos;
    int              m_LastOtherPos;
    EState           m_LastState;
    EState           m_LastNonEmptyState;
};

/// An index of a FASTA file: per record its ids, title and where its
/// definition line begins.  No residues are kept.
struct SFastaFileMap
{
    struct SFastaEntry
    {
        SFastaEntry(void) : stream_offset(0) {}
        std::string            seq_id;
        std::string            description;
        std::streampos         stream_offset;
        std::list<std::string> all_seq_ids;
    };
    typedef std::vector<SFastaEntry> TMapVector;
    TMapVector file_map;
};

/// Receives each record of a scanned file with the position it began at.
class IFastaEntryScan
{
public:
    virtual ~IFastaEntryScan(void) {}
    virtual void ReportEntry(CSeq_entry& se, std::streampos pos) = 0;
};

/// Fills a file map while the records go by.
class CFastaMapper : public CFastaReader
{
public:
    CFastaMapper(ILineReader& reader, SFastaFileMap* fasta_map, TFlags flags);

protected:
    void ParseDefLine(const CTempString& defline, ILineErrorListener* listener) override;
    void ParseTitle(const SLineTextAndLoc& title, ILineErrorListener* listener) override;
    void AssembleSeq(ILineErrorListener* listener) override;

private:
    SFastaFileMap::SFastaEntry m_MapEntry;
    SFastaFileMap*             m_Map;
};

/// The whole stream as one entry.  With a counter, generated ids continue
/// from it and it is advanced; with a list, each record adds its
/// lower-case mask to it.
CRef<CSeq_entry> ReadFasta(CVornIstream& in, CFastaReader::TFlags flags = 0,
                           int* counter = nullptr,
                           CFastaReader::TMasks* lcv = nullptr,
                           ILineErrorListener* listener = nullptr);

void ReadFastaFileMap(SFastaFileMap* fasta_map, std::ifstream& input);

void ScanFastaFile(IFastaEntryScan* scanner, std::ifstream& input,
                   CFastaReader::TFlags fread_flags);

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___FASTA__HPP
