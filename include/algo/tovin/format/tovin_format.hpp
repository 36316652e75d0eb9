#ifndef ALGO_TOVIN_FORMAT___TOVIN_FORMAT__HPP
#define ALGO_TOVIN_FORMAT___TOVIN_FORMAT__HPP

/// @file tovin_format.hpp
/// The report formatter: one per run, it writes the prolog, one section
/// per query result in the chosen output format, and the epilog.

#include <algo/tovin/api/igtovin.hpp>
#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/seqinfosrc.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/format/data4xml2format.hpp>
#include <algo/tovin/format/tovin_sam.hpp>
#include <algo/tovin/format/tovinfmtutil.hpp>
#include <algo/tovin/tovininput/tovin_args.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>
#include <corelib/vorn_matrix.hpp>
#include <corelib/vornobj.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/tovin/Tovin4_archive.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <objmgr/scope.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include <objtools/align_format/tabular.hpp>
#include <objtools/align_format/tax_format.hpp>

#include <ios>
#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vorn {

namespace align_format {
class CShowTovinDefline;
class CIgTovinTabularInfo;
}


class CTovinFormat : public CObject
{
public:
    /// Subjects seen in earlier rounds of an iterated search.
    typedef std::set<objects::CSeq_id_Handle> TSeqIdHandles;

    /// Over the search's database (or its subject sequences).  The output
    /// stream throws on a failed write from here until destruction.
    CTovinFormat(const tovin::CTovinOptions& opts, tovin::CLocalDbAdapter& db_adapter,
                 CFormattingArgs::EOutputFormat format_type, bool believe_query,
                 std::ostream& outfile, int num_summary, int num_alignments,
                 objects::CScope& scope, const char* matrix_name, bool show_gi, bool is_html,
                 int qgencode, int dbgencode, bool use_sum_statistics, bool is_remote_search,
                 int dbfilt_algorithm, const std::string& custom_output_format,
                 bool is_mega_search, bool is_indexed, const tovin::CIgTovinOptions* ig_opts,
                 tovin::CLocalDbAdapter* domain_db_adapter, const std::string& cmdline,
                 const std::string& subject_tag);

    /// Over ready database records.
    CTovinFormat(const tovin::CTovinOptions& opts,
                 const std::vector<align_format::CAlignFormatUtil::SDbInfo>& dbinfo_list,
                 CFormattingArgs::EOutputFormat format_type, bool believe_query,
                 std::ostream& outfile, int num_summary, int num_alignments,
                 objects::CScope& scope, bool show_gi, bool is_html, bool is_remote_search,
                 const std::string& custom_output_format, bool is_vdb,
                 const std::string& cmdline);

    ~CTovinFormat(void) override;

    CTovinFormat(const CTovinFormat&) = delete;
    CTovinFormat& operator=(const CTovinFormat&) = delete;

    void PrintProlog(void);
    void PrintOneResultSet(const tovin::CSearchResults& results,
                           CConstRef<tovin::CTovinQueryVector> queries,
                           unsigned int itr_num = 4294967295u,
                           const TSeqIdHandles& prev_seqids = TSeqIdHandles(),
                           bool is_deltatovin_domain_result = false);
    /// What the immunoglobulin report tells a caller of each query.
    struct SClone {
        std::string cdr3_nucleotides;
        std::string chain_type;
        std::string cdr3_translation;
        std::string v_gene;
        std::string d_gene;
        std::string j_gene;
        std::string query_label;
        double identity = 0;
        std::string productive;
    };

    /// The report of one query of the immunoglobulin search; a query on the
    /// minus strand of its V gene is turned around first.
    void PrintOneResultSet(tovin::CIgTovinResults& results,
                           CConstRef<tovin::CTovinQueryVector> queries, SClone& clone,
                           bool fill_clone = false, unsigned int itr_num = 4294967295u);
    /// The report of a pattern-initiated search: one result per occurrence
    /// of the pattern in the query.
    void PrintPhiResult(const tovin::CSearchResultSet& result_set,
                        CConstRef<tovin::CTovinQueryVector> queries,
                        unsigned int itr_num = 4294967295u,
                        const TSeqIdHandles& prev_seqids = TSeqIdHandles());
    void PrintEpilog(const tovin::CTovinOptions& options);
    void ResetScopeHistory(void);
    /// The program's query range and line length, and the base name of the
    /// numbered report files, set once after construction.
    void SetQueryRange(const TSeqRange& range) { m_QueryRange = range; }
    void SetLineLength(size_t line_length) { m_LineLength = line_length; }
    void SetBaseFile(const std::string& base_file) { m_BaseFile = base_file; }
    /// Formats 13 and 14 (the JSON and XML2 reports, one file per query)
    /// write their n-th report, n from 1, to prefix + n + suffix, next to
    /// the output file `base_file`.
    static void ReportFileNaming(const std::string& base_file,
                                 CFormattingArgs::EOutputFormat format, std::string& prefix,
                                 std::string& suffix);
    Int8 GetDbTotalLength(void);
    bool x_IsVdbSearch(void) const { return m_IsVdbSearch; }

    /// The archive's messages: the diagnostics of a search.
    typedef std::list<CRef<objects::CTovin4_error>> TArchiveMessages;

    /// Writes the search archive of one batch instead of the per-query
    /// calls (output format 11); `messages`, when not empty, replace the
    /// archive's own.
    void WriteArchive(tovin::IQueryFactory& queries, tovin::CTovinOptionsHandle& options_handle,
                      const tovin::CSearchResultSet& results, unsigned int num_iters = 0,
                      const TArchiveMessages& messages = TArchiveMessages());
    void WriteArchive(objects::CPssmWithParameters& pssm,
                      tovin::CTovinOptionsHandle& options_handle,
                      const tovin::CSearchResultSet& results, unsigned int num_iters = 0,
                      const TArchiveMessages& messages = TArchiveMessages());
    /// Writes an archive in the serialization ARCHIVE_FORMAT chooses; an
    /// empty reference writes nothing.  Throws CException for a value it
    /// does not know.
    static void PrintArchive(CRef<objects::CTovin4_archive> archive, std::ostream& out);

    /// The bioseq of the next subject sequence, walking the subjects one by
    /// one; null outside two-sequence and scan mode.
    CConstRef<objects::CBioseq> x_CreateSubjectBioseq(void);
    void x_PrintOneQueryFooter(const tovin::CTovinAncillaryData& summary);

private:
    void x_CheckFormatAvailable(void);
    void x_FinishInit(bool use_sum_statistics);
    void x_InitAccumulators(void);
    void x_InitScoreMatrix(void);
    void x_PrintStructuredReport(const tovin::CSearchResults& results,
                                 CConstRef<tovin::CTovinQueryVector> queries);
    void x_InitSAMFormatter(void);
    /// The XML report of the held queries and results, which it releases.
    void x_WriteXMLReport(void);
    void x_PrintXML2Report(const tovin::CSearchResults& results,
                           CConstRef<tovin::CTovinQueryVector> queries);
    void x_WriteXML2(const ITovinXML2ReportData& report_data);
    /// The held pieces of an iterated or two-sequence search, written as
    /// one report.
    void x_WriteHeldXML2(void);
    void x_PrintXML2Epilog(void);
    void x_GenerateXML2MasterFile(void);
    void x_GenerateJSONMasterFile(void);
    CRef<objects::CSeq_annot> x_WrapAlignmentInSeqAnnot(
        CConstRef<objects::CSeq_align_set> alnset, const std::string& db_title) const;
    void x_WriteArchive(CRef<objects::CTovin4_archive> archive,
                        const TArchiveMessages& messages);
    void x_PrintTabularReport(const tovin::CSearchResults& results, unsigned int itr_num);
    void x_PrintTaxReport(const tovin::CSearchResults& results);
    void x_PrintTextReport(const tovin::CSearchResults& results, unsigned int itr_num,
                           bool is_deltatovin_domain_result, const TSeqIdHandles& prev_seqids);
    void x_DisplayDeflines(CConstRef<objects::CSeq_align_set> aln_set, unsigned int itr_num,
                           const TSeqIdHandles& prev_seqids, int additional = 0,
                           int index = -1, int defline_length = -1);
    void x_ConfigCShowTovinDefline(align_format::CShowTovinDefline& showdef, int skip_from,
                                   int skip_to, int index, int num_descriptions_to_show);
    void x_SplitSeqAlign(CConstRef<objects::CSeq_align_set> full_alignment,
                         objects::CSeq_align_set& repeated_seqs,
                         objects::CSeq_align_set& new_seqs, const TSeqIdHandles& prev_seqids);
    void x_PrintAlignmentViews(const tovin::CSearchResults& results,
                               const objects::CSeq_align_set& aln_set, bool raw_score_only);
    objects::CBioseq_Handle x_QueryHandle(const tovin::CSearchResults& results);
    void x_PrintIgTabularReport(const tovin::CIgTovinResults& results, SClone& clone,
                                bool fill_clone);
    void x_ReverseQuery(tovin::CIgTovinResults& results);
    static void s_SetCloneInfo(const align_format::CIgTovinTabularInfo& tabinfo,
                               const objects::CBioseq_Handle& handle, SClone& clone);

    CFormattingArgs::EOutputFormat m_OutputFormat;
    bool m_IsHtml;
    bool m_DbIsProtein;
    bool m_BelieveQuery;
    std::ostream& m_Out;
    int m_NumDescriptions;
    int m_NumAlignments;
    int m_HitlistSize;
    std::string m_ProgramName;
    std::string m_DbName;
    int m_QueryGeneticCode;
    int m_DbGeneticCode;
    bool m_ShowGi;
    bool m_ShowLinkedSetSize = false;
    bool m_IsUngapped;
    const char* m_MatrixName;
    CVornMatrix<int> m_ScoreMatrix;
    CRef<objects::CScope> m_Scope;
    /// The tabular writers' id lists, while the scope holds their records.
    align_format::CTovinTabularInfo::CIdLists m_TabularIds;
    bool m_IsTwoSequences = false;
    bool m_IsDbScan = false;
    std::string m_SubjectTag;
    bool m_IsRemote;
    int m_QueriesFormatted = 0;
    /// A missing taxonomy database is said by the run's first tabular
    /// writer only.
    bool m_TaxDbChecked = false;
    /// Subjects the organism reports left out, said once at the end.
    align_format::CTaxFormat::TLeftOut m_TaxLeftOut;
    bool m_IsMegaSearch;
    bool m_IsIndexed;
    CRef<tovin::ITovinSeqInfoSrc> m_SeqInfoSrc;
    std::vector<align_format::CAlignFormatUtil::SDbInfo> m_DbInfo;
    /// The database as the XML report describes it, once read.
    std::vector<align_format::CAlignFormatUtil::SDbInfo> m_XmlDbInfo;
    bool m_XmlDbInfoRead = false;
    CRef<tovin::CTovinQueryVector> m_AccumulatedQueries;
    tovin::CSearchResultSet m_AccumulatedResults;
    bool m_NoKAStatistics = false;
    std::string m_CustomFormatSpec;
    CRef<STovinXMLIncremental> m_XmlIncremental;
    /// Options of the immunoglobulin variant; empty in this program.
    CConstRef<tovin::CIgTovinOptions> m_IgOptions;
    std::vector<align_format::CAlignFormatUtil::SDbInfo> m_DomainDbInfo;
    CConstRef<tovin::CTovinOptions> m_Options;
    bool m_IsVdbSearch;
    TSeqRange m_QueryRange;
    bool m_IsIterative = false;
    std::string m_BaseFile;
    /// Counted by the multiple-file reports.
    int m_ReportFileCount = 0;
    size_t m_LineLength = 60;
    std::unique_ptr<CTovin_SAM_Formatter> m_SamFormatter;
    std::ios::iostate m_SavedExceptionMask;
    std::string m_CmdLine;
    bool m_LongSeqIds = false;
};

}  // namespace vorn

#endif
