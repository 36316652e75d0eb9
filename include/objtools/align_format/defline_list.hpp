/*
 * Turns one query's alignment set into rows of scores and subject details, and writes them as a
 * plain list, a table or templated text. A caller constructs the object, passes options and
 * context through the setters, then either calls a display method that builds and writes in one
 * step, or calls Init and afterwards Display. The setters just store values, so whatever they
 * configure has to be in place before the rows are built. Rows are kept in the object between
 * building and writing, whereas the static id and title helpers work from their arguments alone
 * and need no object.
 */
#ifndef OBJTOOLS_ALIGN_FORMAT___DEFLINE_LIST__HPP
#define OBJTOOLS_ALIGN_FORMAT___DEFLINE_LIST__HPP

/// @file defline_list.hpp
/// The description list of one query's hits (one line per subject with its
/// id, title, bit score and e-value), and the id and title services other
/// reports use for database sequences.

#include <objtools/align_format/align_format_util.hpp>
#include <corelib/range.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornreg.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>

#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {

// A forward declaration is enough because this header handles the request context by pointer
// alone; code that dereferences it has to include the full definition.
class CCgiContext;

namespace align_format {

class CShowTovinDefline
{
public:
    // Each value is a separate bit, so options combine with bitwise OR: HTML, gi and checkbox
    // together are 0x1 | 0x4 | 0x8 = 0xD. A new flag needs an unused bit, the next being 0x1000.
    enum EDisplayFlags {
        fDeflineHtml            = 0x1,
        fDeflineLinkout         = 0x2,
        fDeflineShowGi          = 0x4,
        fDeflineCheckbox        = 0x8,
        fDeflineShowSumN        = 0x10,
        fDeflineCheckboxChecked = 0x20,
        fDeflineNoHeader        = 0x40,
        fDeflineNewWindow       = 0x80,
        fDeflineNewSeqMarks     = 0x100,
        fDeflineShowIdentity    = 0x200,
        fDeflineFullIds         = 0x400,
        fDeflineFullLinkouts    = 0x800
    };

    // The status is independent of the iteration number: SetIteration does not change it, so a
    // caller that moves to another iteration sets both.
    enum EIterationStatus {
        eIterFirst  = 0,
        eIterRepeat = 1,
        eIterNew    = 2
    };

    /// One row: the scores of a subject's first alignment.
    struct SScoreInfo {
        // Same type as the string list filled by the matching GetAlnScores overloads.
        // x_GetDeflineInfo takes such a list by non-const reference, so the callee is able to
        // change the list it is handed.
        std::list<std::string> useThisSeq;
        std::string bitScoreText;
        std::string rawScoreText;
        std::string evalueText;
        int sumN = 0;
        std::string totalBitScoreText;
        int match = 0;
        // Together with subjectRange and flip, this has the types of the three results of
        // CAlignFormatUtil::GetSeqAlignCoverageParams: covered length, range and orientation flag.
        // Keep the three from the same alignment set.
        int masterCoveredLength = 0;
        int alignLength = 0;
        int percentCoverage = 0;
        int percentIdentity = 0;
        CConstRef<objects::CSeq_id> subjectId;
        int rank = 0;
        int hspCount = 0;
        // Wider than the int alignLength, in line with totalAlignLength in SSeqAlignSetCalcParams;
        // storing it in an int could cut off a large sum.
        Int8 totalLength = 0;
        CRange<TSeqPos> subjectRange;
        bool flip = false;
    };

    /// What one line shows about its subject.
    struct SDeflineInfo {
        CConstRef<objects::CSeq_id> id;
        std::string alignedIdFasta;
        objects::TGi gi = 0;
        std::string defline;
        std::list<std::string> linkoutUrls;
        int linkout = 0;
        std::string idUrl;
        std::string scoreUrl;
        bool isNew = false;
        bool wasChecked = false;
        std::string fullDefline;
        int taxid = 0;
        std::string displayIdText;
    };

    // Held by pointer through SetTemplates. Whether one is set selects both the kind of rows Init
    // builds and the way Display writes them, so set it before Init and leave it in place until
    // Display has run; otherwise the rows and the output form would not match.
    struct SDescriptionTemplates {
        std::string rowTemplate;
        std::string seqSetHeaderTemplate;
        std::string seqSetSortTemplate;
        std::string scoreTemplate;
        std::string seqTemplate;
        std::string firstNewTemplate;
        std::string goodGiTemplate;
        bool advancedView = false;
    };

    // The caller supplies this record through SetHitSummary and keeps access to it, so results
    // placed here can be read without going through the display object.
    struct SHitSummary {
        int maxHits = 0;
        int hitCount = 0;
        std::list<std::string> ids;
        std::list<std::string> taxids;
        std::list<std::string> coverages;
        std::list<std::string> identities;
    };

    /// A query range whose start is not below its end counts as none.
    CShowTovinDefline(const objects::CSeq_align_set& seqalign, objects::CScope& scope,
                      size_t line_length, size_t deflines_to_show,
                      bool translated_nuc_alignment = false,
                      CRange<TSeqPos>* master_range = nullptr);
    ~CShowTovinDefline(void);

    // The object keeps its rows as raw pointers, so a member-wise copy would leave two objects
    // pointing at the same records. The unique_ptr members rule out such a copy as well.
    CShowTovinDefline(const CShowTovinDefline&) = delete;
    CShowTovinDefline& operator=(const CShowTovinDefline&) = delete;

    // Replaces the whole option set instead of adding to it: calling with 0x1 and then 0x4 leaves
    // 0x4, without HTML. Pass the complete combination in one call.
    void SetDisplayOptions(int option) { m_Options = option; }
    void SetDatabaseName(const std::string& database) { m_DatabaseName = database; }
    void SetDbIsNucleotide(bool is_na) { m_DbIsNucleotide = is_na; }
    void SetAnchorQueryNumber(int number) { m_AnchorQueryNumber = number; }
    // Takes both ends at once so that a new begin is never paired with an old end. Until it is
    // called both are -1.
    void SetSkipRange(int begin, int end)
    {
        m_SkipBegin = begin;
        m_SkipEnd = end;
    }
    void SetServiceType(const std::string& type) { m_ServiceType = type; }
    void SetRequestId(const std::string& rid) { m_RequestId = rid; }
    void SetDomainRequestId(const std::string& rid) { m_DomainRequestId = rid; }
    void SetSearchTerm(const std::string& term) { m_SearchTerm = term; }
    void SetQueryNumber(int number) { m_QueryNumber = number; }
    void SetIterationStatus(EIterationStatus status) { m_IterationStatus = status; }
    void SetIteration(int iteration) { m_Iteration = iteration; }
    // Stores the pointer without copying the map, so the map must outlive its use here, and later
    // changes to it are seen by this object.
    void SetSequenceStatus(std::map<std::string, int>* status) { m_SequenceStatus = status; }
    void SetTemplates(SDescriptionTemplates* templates) { m_Templates = templates; }
    void SetCgiContext(CCgiContext* context) { m_CgiContext = context; }
    // The database is held by pointer and must stay alive while links are being built; the build
    // name is copied, so the caller's string may go away.
    void SetLinkoutDb(ILinkoutDB* linkoutdb, const std::string& build_name)
    {
        m_LinkoutDb = linkoutdb;
        m_MavrelBuildName = build_name;
    }
    void SetPrecomputedResId(const std::string& id) { m_PrecomputedResId = id; }
    void SetRankOffset(int offset) { m_RankOffset = offset; }
    void SetHitSummary(SHitSummary* summary) { m_HitSummary = summary; }

    /// Builds the rows and writes the plain list.
    void DisplayTovinDefline(std::ostream& out);
    /// Builds one row per subject over all its HSPs and writes the table.
    void DisplayTovinDeflineTable(std::ostream& out);
    /// Builds the rows: table rows with a template set, else plain rows.
    void Init(void);
    /// The rows through the templates when set, else the plain list.
    void Display(std::ostream& out);

    /// One record per id, rank from 1; the caller deletes them.
    std::vector<SDeflineInfo*> GetDeflineInfo(
        const std::vector<CConstRef<objects::CSeq_id>>& seqids);

    // Ids and titles of database sequences for the other reports

    static void GetSeqIdList(const objects::CBioseq_Handle& bh,
                             const std::vector<CConstRef<objects::CSeq_id>>& original_seqids,
                             std::list<CRef<objects::CSeq_id>>& seqid_list);
    static void GetSeqIdList(const objects::CBioseq_Handle& bh,
                             std::list<CRef<objects::CSeq_id>>& seqid_list);
    // The gi choice is an argument because a static method cannot see m_Options; a caller that
    // wants to follow fDeflineShowGi has to pass that bit on itself.
    static std::string GetSeqIdListString(const std::list<CRef<objects::CSeq_id>>& id,
                                          bool show_gi);
    static void GetBioseqHandleDeflineAndId(const objects::CBioseq_Handle& handle,
                                            std::list<objects::TGi>& use_this_gi, std::string& seqid,
                                            std::string& defline, bool show_gi,
                                            objects::TGi this_gi_first);

private:
    void x_InitDefline(void);
    // Returns a raw pointer of the type m_Rows stores, so whoever receives it must keep it
    // reachable until it is deleted.
    SScoreInfo* x_GetScoreInfo(const objects::CSeq_align& aln, int rank);
    SDeflineInfo* x_GetDeflineInfo(CConstRef<objects::CSeq_id> id,
                                   std::list<std::string>& use_this_seq, int rank);
    void x_FillDeflineAndId(const objects::CBioseq_Handle& handle,
                            const objects::CSeq_id& aln_id, std::list<std::string>& use_this_seq,
                            SDeflineInfo* sdl, int rank);
    std::string x_SubjectUrl(const objects::CSeq_id& aln_id, objects::TGi gi,
                             const std::string& accession, int linkout, int rank, int taxid,
                             bool row_range);
    void x_WriteBlankImages(std::ostream& out) const;
    bool x_CheckForStructureLink(void);
    std::string x_StructureLink(const std::string& domain) const;
    void x_InitDeflineTable(void);
    SScoreInfo* x_GetScoreInfoForTable(const objects::CSeq_align_set& aln, int index);
    void x_DisplayDeflineTable(std::ostream& out);
    void x_DisplayDeflineTableBody(std::ostream& out);
    void x_DisplayDeflineTableTemplate(std::ostream& out);
    // The first_new flag travels by reference so that its state carries over from one row to the
    // next. Use one variable for the whole list; a fresh one per row would lose what earlier rows
    // had recorded.
    std::string x_FormatDeflineTableLine(SDeflineInfo* sdl, SScoreInfo* row, bool& first_new);
    // Being const, this method cannot remember in the object whether a new sequence was already
    // met, which is why that state comes in and goes out through first_new.
    std::string x_FormatPsi(SDeflineInfo* sdl, bool& first_new) const;
    std::string x_FormatSeqSetHeaders(bool genomic, bool sort_link) const;
    void x_WriteHtmlMarks(std::ostream& out, const SDeflineInfo& sdl, bool& first_new) const;
    void x_DisplayDefline(std::ostream& out);
    void x_ReadConfig(void);

    CConstRef<objects::CSeq_align_set> m_Alignments;
    std::string m_DatabaseName;
    CRef<objects::CScope> m_Scope;
    // This, m_MaxDescriptions, m_TranslatedAlignments and m_QueryRange have no default value here,
    // so the constructor has to set them; left out, they would hold indeterminate values.
    size_t m_LineLength;
    size_t m_MaxDescriptions;
    int m_Options = 0;
    std::vector<SScoreInfo*> m_Rows;
    std::string m_ServiceType;
    std::string m_LinkoutOrder;
    // Declared before m_Config, so the registry is destroyed first and the stream after it. Both
    // pointers are null until something is assigned, so test them before use.
    std::unique_ptr<std::ifstream> m_ConfigStream;
    std::unique_ptr<CVornRegistry> m_Config;
    int m_QueryNumber = 0;
    int m_Iteration = 0;
    std::string m_SearchTerm;
    std::string m_RequestId;
    std::string m_DomainRequestId;
    // Starts as nucleotide, so a caller with a protein database has to call
    // SetDbIsNucleotide(false).
    bool m_DbIsNucleotide = true;
    EIterationStatus m_IterationStatus = eIterFirst;
    std::map<std::string, int>* m_SequenceStatus = nullptr;
    /// Read by the table form of the list.
    bool m_TranslatedAlignments;
    int m_SkipBegin = -1;
    int m_SkipEnd = -1;
    // The widths are unsigned, so compare before subtracting a text length: a width of 5 minus a
    // length of 7 wraps to a huge count, not -2.
    size_t m_ScoreWidth = 0;
    size_t m_EvalueWidth = 0;
    size_t m_SumNWidth = 0;
    size_t m_TotalScoreWidth = 0;
    size_t m_IdentityWidth = 0;
    size_t m_CoverageWidth = 0;
    // Starts at 1 instead of 0, so a division by it is defined even before a real length has been
    // stored.
    int m_QueryLength = 1;
    // Points to a range and does not hold one, so null has to be handled as no restriction. By the
    // constructor's rule a start of 100 with an end of 100 counts as none, while 100 with 200 is
    // kept.
    CRange<TSeqPos>* m_QueryRange;
    SDescriptionTemplates* m_Templates = nullptr;
    std::string m_PrecomputedResId;
    CCgiContext* m_CgiContext = nullptr;
    ILinkoutDB* m_LinkoutDb = nullptr;
    std::string m_MavrelBuildName;
    int m_RankOffset = 0;
    int m_AnchorQueryNumber = -1;
    bool m_HasStructureLink = false;
    SHitSummary* m_HitSummary = nullptr;
};

}  // namespace align_format
}  // namespace vorn

#endif
