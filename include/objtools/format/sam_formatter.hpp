/*
 * Collects alignments as SAM header lines and record lines and writes them to a stream. The outer
 * formatter holds the settings, the stream and the two lists; the CIGAR formatter gets references
 * to those lists and adds to them as row pairs go by. The setters only store values, so call them
 * before the output they are meant to shape. Headers and records are kept apart because SAM wants
 * its header lines ahead of the alignment lines.
 */
#ifndef OBJTOOLS_FORMAT___SAM_FORMATTER__HPP
#define OBJTOOLS_FORMAT___SAM_FORMATTER__HPP

/// @file sam_formatter.hpp
/// Alignments as SAM text: a header block and one record per row pair.

#include <objtools/format/cigar_formatter.hpp>
#include <objtools/alnmgr/alnvec.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seq/seq_id_handle.hpp>

#include <list>
#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace vorn {
namespace objects {

class CSAM_Formatter
{
public:
    // Each value is a bit of its own, so flags combine with |: fSamTagAS | fSamTagNM is 1 + 4 = 5.
    enum EFlags {
        fSamTagAS    = 1,
        fSamTagEV    = 2,
        fSamTagNM    = 4,
        fSamTagPI    = 8,
        fSamTagBS    = 16,
        fSamPlainIds = 32,
        fSamSeqData  = 64,
        fSamGiIds    = 128
    };
    typedef int TFlags;

    enum ESortOrder {
        eSO_NotSet     = 0,
        eSO_Unsorted   = 1,
        eSO_QueryName  = 2,
        eSO_Coordinate = 3,
        eSO_User       = 4
    };
    enum EGroupOrder {
        eGO_NotSet    = 0,
        eGO_None      = 1,
        eGO_Query     = 2,
        eGO_Reference = 3,
        eGO_User      = 4
    };

    struct SProgramInfo {
        std::string m_ProgramId;
        std::string m_ProgramVersion;
        std::string m_CommandLine;
        std::string m_Description;
        std::string m_ProgramName;
    };

    /// The @SQ lines in order of first appearance.
    class CSAM_Headers
    {
    public:
        // The handle sits beside the finished line so that a sequence can be recognised without
        // parsing text. A list keeps insertion order but has no index, so a lookup walks it from
        // the front.
        typedef std::list<std::pair<CSeq_id_Handle, std::string>> TSequenceLines;
        void AddSequence(CSeq_id_Handle id, const std::string& line);
        TSequenceLines m_SequenceLines;
    };

    CSAM_Formatter(std::ostream& out, CScope& scope, TFlags flags = 0);
    ~CSAM_Formatter(void);

    void SetFlags(TFlags flags) { m_SamFlags = flags; }
    void SetProgramInfo(const SProgramInfo& info) { m_ProgramInfo = info; }
    // Leaving out so_value also clears the text of an earlier call, because the empty default is
    // assigned.
    void SetSortOrder(ESortOrder so, const std::string& so_value = "")
    { m_SortOrder = so; m_CustomSortOrder = so_value; }
    void SetGroupOrder(EGroupOrder go, const std::string& go_value = "")
    { m_GroupOrder = go; m_CustomGroupOrder = go_value; }

    CSAM_Formatter& Print(const CSeq_align& aln, const CSeq_id& query_id);
    CSAM_Formatter& Print(const CSeq_align& aln, int query_row);
    CSAM_Formatter& Print(const CSeq_align_set& aln_set, const CSeq_id& query_id);
    CSAM_Formatter& Print(const CSeq_align_set& aln_set, int query_row);

    void Flush(void);

private:
    // A copy would write to the same stream from header and record lists of its own.
    CSAM_Formatter(const CSAM_Formatter&) = delete;
    CSAM_Formatter& operator=(const CSAM_Formatter&) = delete;

    // Not owned: the stream must stay alive for as long as the formatter writes to it.
    std::ostream*          m_Stream;
    CRef<CScope>           m_Scope;
    TFlags                 m_SamFlags;
    SProgramInfo           m_ProgramInfo;
    int                    m_SortOrder;
    std::string            m_CustomSortOrder;
    int                    m_GroupOrder;
    std::string            m_CustomGroupOrder;
    CSAM_Headers           m_Headers;
    std::list<std::string> m_Records;
};

/// Turns the CIGAR string of each row pair into one SAM record.
class CSAM_CIGAR_Formatter : public CCIGAR_Formatter
{
public:
    typedef CSAM_Formatter::TFlags TFlags;

    CSAM_CIGAR_Formatter(CSAM_Formatter::CSAM_Headers& headers, std::list<std::string>& records,
                         const CSeq_align& aln, CScope& scope, TFlags flags);
    ~CSAM_CIGAR_Formatter(void) override;

protected:
    void StartAlignment(void) override {}
    void StartRow(void) override;
    void AddRow(const std::string& cigar) override;
    void AddSegment(std::ostream& cigar, char seg_type, unsigned int seg_len) override;
    void AdjustSeqIdType(CConstRef<CSeq_id>& id) override;

private:
    std::string x_GetIdText(const CSeq_id& id) const;
    std::string x_GetScoreTags(void) const;

    TFlags                        m_SamFlags;
    // Both lists belong to the caller and must outlive this object; lines added through these
    // references remain after it is gone.
    CSAM_Formatter::CSAM_Headers& m_HeadersRef;
    std::list<std::string>&       m_RecordsRef;
    // A member because segments arrive one AddSegment call at a time, while the record is made in
    // AddRow.
    int                           m_EditCount;
    std::set<CBioseq_Handle>      m_SeenReferences;
};

} // namespace objects
} // namespace vorn

#endif
