#ifndef OBJTOOLS_ALIGN_FORMAT___TABULAR__HPP
#define OBJTOOLS_ALIGN_FORMAT___TABULAR__HPP

/// @file tabular.hpp
/// The tabular and comma-separated reports: the field keywords, their help
/// text, and the writer of one line per alignment.

#include <corelib/vornobj.hpp>
#include <corelib/vorn_matrix.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <algo/tovin/api/igtovin.hpp>

#include <bitset>
#include <initializer_list>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {
class CBioseq_Handle;
class CDense_seg;
class CScope;
}

class CTovinFormat;

namespace align_format {

/// The tabular report's fields; the value is the field's slot, not its
/// place in the help text.
enum ETabularField {
    eField_qseqid = 0,
    eField_qgi,
    eField_qacc,
    eField_qaccver,
    eField_qlen,
    eField_sseqid,
    eField_sallseqid,
    eField_sgi,
    eField_sallgi,
    eField_sacc,
    eField_saccver,
    eField_sallacc,
    eField_slen,
    eField_qstart,
    eField_qend,
    eField_sstart,
    eField_send,
    eField_qseq,
    eField_sseq,
    eField_evalue,
    eField_bitscore,
    eField_score,
    eField_length,
    eField_pident,
    eField_nident,
    eField_mismatch,
    eField_positive,
    eField_gapopen,
    eField_gaps,
    eField_ppos,
    eField_frames,
    eField_qframe,
    eField_sframe,
    eField_ttop,
    eField_staxids,
    eField_sscinames,
    eField_scomnames,
    eField_stovinnames,
    eField_sskingdoms,
    eField_stitle,
    eField_salltitles,
    eField_sstrand,
    eField_qcovs,
    eField_qcovhsp,
    eField_qcovus,
    eField_staxid,
    eField_ssciname,
    eField_scomname,
    eField_stovinname,
    eField_sskingdom,
    eField_Count
};

enum ESAMField {
    eSAMField_SQ = 0,
    eSAMField_SR
};

struct SFormatSpec {
    SFormatSpec(const std::string& n, const std::string& d, ETabularField f)
        : name(n), description(d), field(f) {}
    std::string name;
    std::string description;
    ETabularField field;
};

struct SSAMFormatSpec {
    SSAMFormatSpec(const std::string& n, const std::string& d, ESAMField f)
        : name(n), description(d), field(f) {}
    std::string name;
    std::string description;
    ESAMField field;
};

extern const SFormatSpec sc_FormatSpecifiers[50];
extern const SSAMFormatSpec sc_SAMFormatSpecifiers[2];

extern const std::string kArgOutputFormat;
/// Not constant: the immunoglobulin help replaces it for the rest of the run.
extern std::string kDfltArgTabularOutputFmt;
extern const std::string kDfltArgTabularOutputFmtTag;
extern const std::string kArgShowGIs;
extern const std::string kArgNumDescriptions;
extern const std::string kArgNumAlignments;
extern const std::string kArgProduceHtml;
const int kDfltArgOutputFormat = 0;
const unsigned int kDfltArgNumDescriptions = 500;
const unsigned int kDfltArgNumAlignments = 250;
const unsigned int kDfltLineLength = 60;
const bool kDfltArgShowGIs = false;
const bool kDfltArgProduceHtml = false;

std::string DescribeTabularOutputFormatSpecifiers(bool is_igtovin = false);
std::string DescribeSAMOutputFormatSpecifiers(void);

/// One line per alignment of a query's results, with the fields the user
/// chose, in the user's order.
class CTovinTabularInfo : public CObject
{
public:
    enum EFieldDelimiter {
        eTab = 0,
        eSpace,
        eComma
    };

    typedef std::list<CRef<objects::CSeq_id>> TSeqIdList;

    /// The id lists writers derive from sequence records, kept by the owner
    /// of many writers over one scope: a few subjects fill most lines.  The
    /// owner clears it whenever the scope drops its sequences.
    class CIdLists
    {
    public:
        void Clear(void)
        {
            m_Queries.clear();
            m_Subjects.clear();
            m_Residues.Clear();
        }
        /// All but the subjects' lists: a scope that drops its sequences
        /// gets the same subject records again from a loader's cache.  The
        /// lists of records nothing else holds any more go.
        void ClearQueries(void)
        {
            m_Queries.clear();
            m_Residues.Clear();
            for (auto it = m_Subjects.begin(); it != m_Subjects.end(); ) {
                it = it->second.first->ReferencedOnlyOnce() ? m_Subjects.erase(it) : ++it;
            }
        }

    private:
        friend class CTovinTabularInfo;
        /// The protein letters of records, read once: the query and a few
        /// subjects fill all of a writer's lines.
        struct SResidues
        {
            void Clear(void)
            {
                m_Records.clear();
                m_Bytes = 0;
            }
            std::map<const objects::CBioseq*,
                     std::pair<CConstRef<objects::CBioseq>, std::string>> m_Records;
            size_t m_Bytes = 0;
        };
        // by record and by the writer's setting for local ids; the record is
        // held so that its address names it while the entry lives
        typedef std::map<std::pair<const objects::CBioseq*, bool>,
                         std::pair<CConstRef<objects::CBioseq>, TSeqIdList>> TLists;
        TLists m_Queries;
        TLists m_Subjects;
        SResidues m_Residues;
    };

    /// A field list with taxonomy names reports a missing taxonomy
    /// database, unless `check_tax_db` is false: a writer that makes one
    /// object per query has it said by the first only.
    CTovinTabularInfo(std::ostream& ostr, const std::string& format = kDfltArgTabularOutputFmt,
                      EFieldDelimiter delim = eTab, bool parse_local_ids = false,
                      bool check_tax_db = true);
    virtual ~CTovinTabularInfo();

    /// Id lists made from a record are looked up there first, and kept.
    void SetIdLists(CIdLists* lists) { m_IdLists = lists; }

    void SetBelieveLocalIds(bool believe) { m_ParseLocalIds = believe; }
    void SetTitleIdsForLocalSubjects(bool on) { m_TitleWordForLocalSubjects = on; }
    void SetTovinnSearch(bool on) { m_IsTovinn = on; }
    void SetQueryRange(unsigned int from, unsigned int to)
    {
        m_QueryRangeFrom = from;
        m_QueryRangeTo = to;
    }
    void SetGeneticCodes(int query_code, int db_code)
    {
        m_QueryGenCode = query_code;
        m_DbGenCode = db_code;
    }

    std::list<std::string> GetAllFieldNames(void);

    void SetScores(int score, double bit_score, double evalue);
    void SetEndpoints(int q_start, int q_end, int s_start, int s_end);
    void SetTTOP(const std::string& ttop) { m_TTOP = ttop; }
    void SetCounts(int num_ident, int length, int gaps, int gap_opens, int positives = 0,
                   int query_frame = 1, int subject_frame = 1);

    int SetFields(const objects::CSeq_align& align, objects::CScope& scope,
                  const CVornMatrix<int>* matrix = 0);
    void SetQueryId(const objects::CBioseq_Handle& bh);
    void SetQueryId(const std::list<CRef<objects::CSeq_id>>& id);
    void SetSubjectId(const objects::CBioseq_Handle& bh);
    void SetSubjectId(const std::list<CRef<objects::CSeq_id>>& id);

    virtual void Print(void);
    void PrintHeader(const std::string& tovin_program, const objects::CBioseq& bioseq,
                     const std::string& dbname, const std::string& rid = "",
                     unsigned int iteration = 4294967295u,
                     const objects::CSeq_align_set* align_set = 0,
                     CConstRef<objects::CBioseq> subj_bioseq = CConstRef<objects::CBioseq>());
    void PrintNumProcessed(int num_queries);

    /// The host of the taxonomy archive named by the missing-database warning.
    static void SetTaxDbDownloadHost(const std::string& host);

protected:
    void x_PrintField(ETabularField field);
    void x_WriteField(std::ostream& out, ETabularField field) const;
    /// Appends the values that are made as text; false for the others,
    /// which only a stream writes.
    bool x_AppendField(std::string& out, ETabularField field) const;
    void x_PrintQueryAndDbNames(const std::string& tovin_program,
                                const objects::CBioseq& bioseq, const std::string& dbname,
                                const std::string& rid, unsigned int iteration,
                                CConstRef<objects::CBioseq> subj_bioseq);
    void x_PrintFieldNames(void);
    void x_SetFieldsToShow(const std::string& format);
    void x_AddDefaultFieldsToShow(void);
    void x_AddFieldToShow(ETabularField field);
    void x_DeleteFieldToShow(ETabularField field);
    void x_ResetFields(void);
    void x_SetFieldDelimiter(EFieldDelimiter delim);
    void x_CheckTaxDB(void);
    bool x_IsFieldRequested(ETabularField field) const;
    bool x_IsAnyFieldRequested(std::initializer_list<ETabularField> fields) const;
    void x_SetSubjectIds(const objects::CBioseq_Handle& bh,
                         CConstRef<objects::CTovin_def_line_set> bdlRef);
    void x_SetTaxInfo(const objects::CBioseq_Handle& bh,
                      CConstRef<objects::CTovin_def_line_set> bdlRef);
    void x_SetTaxInfoAll(const objects::CBioseq_Handle& bh,
                         CConstRef<objects::CTovin_def_line_set> bdlRef);
    double x_SetQueryCovSeqalign(const objects::CSeq_align& align, int query_len);
    void x_SetQueryCovSubject(const objects::CSeq_align& align);
    void x_SetQueryCovUniqSubject(const objects::CSeq_align& align);
    void x_SetAlignmentValues(const objects::CSeq_align& align, objects::CScope& scope,
                              const CVornMatrix<int>* matrix, int num_ident);
    /// The same with the rows' sequences where the caller has them already;
    /// empty handles are looked up.
    void x_SetAlignmentValues(const objects::CSeq_align& align, objects::CScope& scope,
                              const CVornMatrix<int>* matrix, int num_ident,
                              const objects::CBioseq_Handle& query,
                              const objects::CBioseq_Handle& subject);

    std::ostream& m_Ostream;
    char m_FieldDelimiter;
    std::string m_QuerySeq;
    std::string m_SubjectSeq;
    int m_QueryStart;
    int m_QueryEnd;
    int m_QueryFrame;
    int m_SubjectStart;
    int m_SubjectEnd;
    int m_SubjectFrame;
    bool m_IsTovinn;
    TSeqIdList m_QueryId;
    TSeqIdList m_SubjectId;
    std::vector<TSeqIdList> m_SubjectIds;
    unsigned int m_QueryLength;
    unsigned int m_SubjectLength;
    int m_Score;
    std::string m_BitScore;
    std::string m_Evalue;
    int m_AlignLength;
    int m_NumGaps;
    int m_NumGapOpens;
    int m_NumIdentical;
    int m_NumPositives;
    /// Keyword to field, one table for the process.
    const std::map<std::string, ETabularField>& m_FieldMap;
    std::list<ETabularField> m_FieldsToShow;
    /// The same fields by value, for the per-alignment questions.
    std::bitset<eField_Count> m_FieldsRequested;
    bool m_ParseLocalIds;
    bool m_TitleWordForLocalSubjects;
    std::string m_TTOP;
    std::set<int> m_SubjectTaxIds;
    std::vector<std::string> m_SubjectSciNames;
    std::vector<std::string> m_SubjectCommonNames;
    std::set<std::string> m_SubjectTovinNames;
    std::set<std::string> m_SubjectSuperKingdoms;
    int m_SubjectTaxId;
    std::string m_SubjectSciName;
    std::string m_SubjectCommonName;
    std::string m_SubjectTovinName;
    std::string m_SubjectSuperKingdom;
    CConstRef<objects::CTovin_def_line_set> m_SubjectDefline;
    std::string m_SubjectStrand;
    std::pair<std::string, int> m_QueryCovSubject;
    std::pair<std::string, int> m_QueryCovUniqSubject;
    int m_QueryCovSeqalign;
    int m_QueryGenCode;
    int m_DbGenCode;
    unsigned int m_QueryRangeFrom;
    unsigned int m_QueryRangeTo;
    CIdLists* m_IdLists = nullptr;

private:
    /// A two-row protein alignment read straight from its segments; false
    /// leaves the alignment to the general reading.
    bool x_SetPlainProteinValues(const objects::CDense_seg& ds,
                                 const objects::CBioseq_Handle& query,
                                 const objects::CBioseq_Handle& subject,
                                 const CVornMatrix<int>* matrix, int num_ident);
    /// The record's letters in the extended protein coding, or null when
    /// the record cannot be had.
    const std::string* x_ProteinResidues(const objects::CBioseq_Handle& bh,
                                         CIdLists::SResidues& store);
    /// Identities, positives and, when shown, the traceback of the two
    /// aligned strings.
    void x_CountColumns(const CVornMatrix<int>* matrix, int& num_ident, int& positives);

    /// Residues for a writer without an owner's lists.
    CIdLists::SResidues m_OwnResidues;

    /// The handle of the query of the alignment, found once for the lines
    /// of one query in one scope; empty when it cannot be found.
    objects::CBioseq_Handle x_QueryHandle(const objects::CSeq_id& id, objects::CScope& scope);
    CConstRef<objects::CSeq_id> m_LastQueryId;
    objects::CScope* m_LastQueryScope = nullptr;
    objects::CBioseq_Handle m_LastQuery;
    /// The record m_QueryId was made from, and the setting it was made with;
    /// empty when m_QueryId was given.
    objects::CBioseq_Handle m_QueryIdSource;
    bool m_QueryIdSetting = false;
};

/// The tabular report of the immunoglobulin search: each line starts with
/// the hit's chain type, and the query's best ("master") alignment gets a
/// rearrangement summary, the junctions, CDR3 and a summary per domain.
class CIgTovinTabularInfo : public CTovinTabularInfo
{
    // the clone record of the report formatter reads the master's values
    friend class vorn::CTovinFormat;

public:
    struct SIgGene {
        std::string m_Id;
        int m_Start = -1;
        int m_End = -1;
        /// A leading "lcl|" is not shown.
        void Set(const std::string& id, int start, int end);
        void Reset(void) { m_Id.clear(); m_Start = m_End = -1; }
    };

    struct SIgDomain {
        SIgDomain(const std::string& name, int start, int end, int germline_start,
                  int germline_end)
            : m_Name(name), m_QueryStart(start), m_QueryEnd(end),
              m_GermlineStart(germline_start), m_GermlineEnd(germline_end)
        {
        }
        std::string m_Name;
        /// Query range [m_QueryStart, m_QueryEnd), 0-based; the germline
        /// range likewise.
        int m_QueryStart;
        int m_QueryEnd;
        int m_GermlineStart;
        int m_GermlineEnd;
        int m_Length = 0;
        int m_Matches = 0;
        int m_Mismatches = 0;
        int m_Gaps = 0;
    };

    CIgTovinTabularInfo(std::ostream& ostr, const std::string& format = kDfltArgTabularOutputFmt,
                        EFieldDelimiter delim = eTab);
    ~CIgTovinTabularInfo() override;

    /// Call first for a query: it clears what the annotation filled.
    int SetMasterFields(const objects::CSeq_align& align, objects::CScope& scope,
                        const std::string& chain_type, const std::string& master_chain_type,
                        const CVornMatrix<int>* matrix = 0);
    void SetIgAnnotation(const tovin::CIgAnnotation& annot,
                         const tovin::CIgTovinOptions& ig_opts);
    int SetFields(const objects::CSeq_align& align, objects::CScope& scope,
                  const std::string& chain_type, const std::string& master_chain_type,
                  const CVornMatrix<int>* matrix = 0);
    void AddIgDomain(const std::string& name, int start, int end, int germline_start = -1,
                     int germline_end = -1);

    void Print(void) override;
    void PrintHeader(const std::string& program, const objects::CBioseq& bioseq,
                     const std::string& dbname, const std::string& domain_system,
                     const std::string& rid = "", unsigned int iteration = 4294967295u,
                     const objects::CSeq_align_set* align_set = 0,
                     CConstRef<objects::CBioseq> subj_bioseq = CConstRef<objects::CBioseq>());
    void PrintMasterAlign(const std::string& prefix = "# ") const;
    void PrintHtmlSummary(void) const;

protected:
    void x_ResetIgFields(void);
    void x_ComputeIgDomain(SIgDomain& domain);
    void x_PrintIgGenes(bool html = false, const std::string& prefix = "# ") const;
    void x_PrintIgDomain(const SIgDomain& domain) const;
    void x_PrintIgDomainHtml(const SIgDomain& domain) const;
    void x_PrintPartialQuery(int start, int end, bool html = false) const;

    std::string m_QueryResidues;
    bool m_IsNucleotide = true;
    bool m_MinusStrand = false;
    std::string m_FrameCode;
    std::string m_HitChainType;
    std::string m_MasterChainType;
    SIgGene m_VGene;
    SIgGene m_DGene;
    SIgGene m_JGene;
    std::vector<SIgDomain*> m_Domains;
    /// Stop codon up to V end; stop codon and in-frame past J frame
    /// position; stop codon and productive over the whole rearrangement.
    std::vector<std::string> m_AnnotationFlags;
    int m_Cdr3Start = -1;
    int m_Cdr3End = -1;
    std::string m_Cdr3Nucleotides;
    std::string m_Cdr3Translation;

private:
    std::string x_Translate(int from, int length) const;
    bool x_IsVdj(void) const;
    void x_DomainTotals(int& length, int& matches, int& mismatches, int& gaps) const;
};

}  // namespace align_format
}  // namespace vorn

#endif
