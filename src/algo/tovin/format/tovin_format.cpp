// The report formatter: construction, prolog, per-query dispatch, the
// tabular hand-off, the statistics footer and the epilog.

#include <algo/tovin/format/tovin_format.hpp>

#include <algo/tovin/format/tovinxml2_format.hpp>
#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <objtools/align_format/defline_list.hpp>
#include <objtools/align_format/showalign.hpp>
#include <objtools/align_format/tabular.hpp>
#include <objtools/align_format/tax_format.hpp>

#include <corelib/vornapp.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>

namespace vorn {

using namespace objects;
using namespace tovin;
using align_format::CAlignFormatUtil;
using align_format::CShowTovinDefline;
using align_format::CDisplaySeqalign;
using align_format::CTaxFormat;
using align_format::CTovinTabularInfo;

namespace {

const char* const kHtmlProlog =
    "<HTML>\n<HEAD><TITLE>TOVIN Search Results</TITLE></HEAD>\n"
    "<BODY BGCOLOR=\"#FFFFFF\" LINK=\"#0000FF\" VLINK=\"#660099\" ALINK=\"#660099\">\n<PRE>\n";
const char* const kHtmlEpilog = "</PRE>\n</BODY>\n</HTML>";

const size_t kFormatLineLength = 68;
const unsigned int kNoIteration = 4294967295u;

bool s_IsTextFormat(CFormattingArgs::EOutputFormat format)
{
    return format <= CFormattingArgs::eOutfmt_FlatQueryAnchoredNoIdentities;
}

bool s_IsTabularFormat(CFormattingArgs::EOutputFormat format)
{
    return format == CFormattingArgs::eOutfmt_Tabular ||
           format == CFormattingArgs::eOutfmt_CommentedTabular ||
           format == CFormattingArgs::eOutfmt_CommaSeparated;
}

// The formats whose results go to the structured writers, errors unread.
bool s_IsStructuredFormat(CFormattingArgs::EOutputFormat format)
{
    switch (format) {
    case CFormattingArgs::eOutfmt_Xml:
    case CFormattingArgs::eOutfmt_AsnText:
    case CFormattingArgs::eOutfmt_AsnBinary:
    case CFormattingArgs::eOutfmt_JsonAlignments:
    case CFormattingArgs::eOutfmt_JsonFiles:
    case CFormattingArgs::eOutfmt_Xml2Files:
    case CFormattingArgs::eOutfmt_JsonSingle:
    case CFormattingArgs::eOutfmt_Xml2Single:
    case CFormattingArgs::eOutfmt_Sam:
        return true;
    default:
        return false;
    }
}

bool s_AnyLocalQueryId(CConstRef<CTovinQueryVector> queries)
{
    const CTovinQueryVector& qv = *queries;
    for (size_t i = 0; i < qv.Size(); ++i) {
        CConstRef<CSeq_loc> loc = qv.GetSeqLoc(i);
        const CSeq_id* id = loc->GetId();
        if (id  &&  IsLocalId(id)) {
            return true;
        }
    }
    return false;
}

bool s_IsGlobalSeqAlign(CConstRef<CSeq_align_set> aln_set)
{
    if ( !aln_set->IsSet()  ||  aln_set->Get().empty() ) {
        return false;
    }
    const CSeq_align& first = *aln_set->Get().front();
    return first.IsSetType()  &&  first.GetType() == CSeq_align::eType_global;
}

int s_SetFlags(const std::string& program, CFormattingArgs::EOutputFormat format, bool html,
               bool showgi, bool isbl2seq, bool disableKAStats)
{
    int flags = CDisplaySeqalign::eAlignInfo;
    if (isbl2seq) {
        flags |= CDisplaySeqalign::eTwoSeqMode;
    }
    if (html) {
        flags |= CDisplaySeqalign::eHtmlView;
    }
    if (showgi) {
        flags |= CDisplaySeqalign::eShowGi;
    }
    if (format >= CFormattingArgs::eOutfmt_QueryAnchored &&
        format <= CFormattingArgs::eOutfmt_FlatQueryAnchoredNoIdentities) {
        flags |= CDisplaySeqalign::eQueryAnchored;
        if (format == CFormattingArgs::eOutfmt_QueryAnchored ||
            format == CFormattingArgs::eOutfmt_FlatQueryAnchored) {
            flags |= CDisplaySeqalign::eIdentityDots;
        }
        if (format == CFormattingArgs::eOutfmt_QueryAnchored ||
            format == CFormattingArgs::eOutfmt_QueryAnchoredNoIdentities) {
            flags |= CDisplaySeqalign::eQueryInserts;
        }
    } else {
        flags |= CDisplaySeqalign::eMiddleLine | CDisplaySeqalign::eGenericRowIds;
    }
    if (program == "ttovinx") {
        flags |= CDisplaySeqalign::eTranslatedFrames;
    }
    if (disableKAStats) {
        flags |= CDisplaySeqalign::eRawScoreOnly;
    }
    return flags;
}

// Shared by the constructors: where only "1" switches long ids on.
bool s_LongSeqIdsConfigured(void)
{
    CVornApplication* app = CVornApplication::Instance();
    return app  &&  app->GetConfigEntry("TOVIN", "LONG_SEQID") == "1";
}

}  // namespace

CTovinFormat::CTovinFormat(const CTovinOptions& options, CLocalDbAdapter& db_adapter,
                           CFormattingArgs::EOutputFormat format_type, bool believe_query,
                           std::ostream& outfile, int num_summary, int num_alignments,
                           CScope& scope, const char* matrix_name, bool show_gi, bool is_html,
                           int qgencode, int dbgencode, bool use_sum_statistics,
                           bool is_remote_search, int dbfilt_algorithm,
                           const std::string& custom_output_format, bool is_mega_search,
                           bool is_indexed, const CIgTovinOptions* ig_opts,
                           CLocalDbAdapter* domain_db_adapter, const std::string& cmdline,
                           const std::string& subject_tag)
    : m_OutputFormat(format_type),
      m_IsHtml(is_html),
      m_DbIsProtein(db_adapter.IsProtein()),
      m_BelieveQuery(believe_query),
      m_Out(outfile),
      m_NumDescriptions(num_summary),
      m_NumAlignments(num_alignments),
      m_HitlistSize(options.GetHitlistSize()),
      m_ProgramName(Tovin_ProgramNameFromType(options.GetProgramType())),
      m_QueryGeneticCode(qgencode),
      m_DbGeneticCode(dbgencode),
      m_ShowGi(show_gi),
      m_IsUngapped( !options.GetGappedMode() ),
      m_MatrixName(matrix_name),
      m_Scope(&scope),
      m_SubjectTag(subject_tag),
      m_IsRemote(is_remote_search),
      m_IsMegaSearch(is_mega_search),
      m_IsIndexed(is_indexed),
      m_AccumulatedResults(ePerQuery),
      m_CustomFormatSpec(custom_output_format),
      m_IgOptions(ig_opts),
      m_Options(&options),
      m_IsVdbSearch(false),
      m_SavedExceptionMask(outfile.exceptions()),
      m_CmdLine(cmdline)
{
    x_CheckFormatAvailable();
    m_Out.exceptions(std::ios::badbit);
    m_DbName = db_adapter.GetDatabaseName();
    m_IsTwoSequences = m_DbName.empty();
    m_IsDbScan = db_adapter.IsDbScanMode();
    if (m_IsTwoSequences) {
        m_SeqInfoSrc.Reset(db_adapter.MakeSeqInfoSrc());
    }
    if (m_IsDbScan) {
        int num_seqs = 0;
        Int8 total_length = 0;
        if ( !m_IsRemote ) {
            TovinSeqSrc* seq_src = db_adapter.MakeSeqSrc();
            num_seqs = TovinSeqSrcGetNumSeqs(seq_src);
            total_length = TovinSeqSrcGetTotLen(seq_src);
        }
        CAlignFormatUtil::FillScanModeTovinDbInfo(m_DbInfo, m_DbIsProtein, num_seqs,
                                                  total_length, m_SubjectTag);
    } else {
        CAlignFormatUtil::GetTovinDbInfo(m_DbInfo, m_DbName, m_DbIsProtein, dbfilt_algorithm,
                                         m_IsRemote);
    }
    x_FinishInit(use_sum_statistics);
    if (options.GetProgram() == eVaredEdavi  &&  domain_db_adapter) {
        CAlignFormatUtil::GetTovinDbInfo(m_DomainDbInfo, domain_db_adapter->GetDatabaseName(),
                                         true, -1, m_IsRemote);
    }
}

CTovinFormat::CTovinFormat(const CTovinOptions& options,
                           const std::vector<CAlignFormatUtil::SDbInfo>& dbinfo_list,
                           CFormattingArgs::EOutputFormat format_type, bool believe_query,
                           std::ostream& outfile, int num_summary, int num_alignments,
                           CScope& scope, bool show_gi, bool is_html, bool is_remote_search,
                           const std::string& custom_output_format, bool is_vdb,
                           const std::string& cmdline)
    : m_OutputFormat(format_type),
      m_IsHtml(is_html),
      m_DbIsProtein( !Tovin_SubjectIsNucleotide(options.GetProgramType()) ),
      m_BelieveQuery(believe_query),
      m_Out(outfile),
      m_NumDescriptions(num_summary),
      m_NumAlignments(num_alignments),
      m_HitlistSize(options.GetHitlistSize()),
      m_ProgramName(Tovin_ProgramNameFromType(options.GetProgramType())),
      m_QueryGeneticCode(options.GetQueryGeneticCode()),
      m_DbGeneticCode(options.GetDbGeneticCode()),
      m_ShowGi(show_gi),
      m_IsUngapped( !options.GetGappedMode() ),
      m_MatrixName(options.GetMatrixName()),
      m_Scope(&scope),
      m_IsRemote(is_remote_search),
      m_IsMegaSearch(options.GetProgram() == eDiziradoz ||
                     options.GetProgram() == eDiscDiziradoz),
      m_IsIndexed(options.GetMQIndexLoaded()),
      m_DbInfo(dbinfo_list),
      m_AccumulatedResults(ePerQuery),
      m_CustomFormatSpec(custom_output_format),
      m_IgOptions(nullptr),
      m_Options(&options),
      m_IsVdbSearch(is_vdb),
      m_SavedExceptionMask(outfile.exceptions()),
      m_CmdLine(cmdline)
{
    x_CheckFormatAvailable();
    m_Out.exceptions(std::ios::badbit);
    for (const CAlignFormatUtil::SDbInfo& info : m_DbInfo) {
        m_DbName += (m_DbName.empty() ? "" : " ") + info.db_names;
    }
    x_FinishInit(options.GetSumStatisticsMode());
}

CTovinFormat::~CTovinFormat(void)
{
    try {
        CTaxFormat::PostLeftOut(m_TaxLeftOut);
    } catch (...) {
    }
    try {
        m_Out.exceptions(m_SavedExceptionMask);
    } catch (...) {
        // The stream is already bad; its owner sees that.
    }
    try {
        m_Out.flush();
    } catch (...) {
    }
}

// Every format of the option set is written; a value past them is refused.
void CTovinFormat::x_CheckFormatAvailable(void)
{
    if (m_OutputFormat >= CFormattingArgs::eOutfmt_Count) {
        VORN_THROW(CException, eUnknown,
                   "Output format " + NStr::IntToString(m_OutputFormat) +
                       " is not known");
    }
}

// What both constructors do once the database records are known.
void CTovinFormat::x_FinishInit(bool use_sum_statistics)
{
    x_InitAccumulators();
    m_ShowLinkedSetSize = use_sum_statistics  &&  m_IsUngapped;
    x_InitScoreMatrix();
    if (m_Options->GetProgram() == eVaredEdavi) {
        m_ProgramName = "varededavi";
    }
    m_IsIterative = m_Options->IsIterativeSearch();
    m_LongSeqIds = s_LongSeqIdsConfigured();
    if (m_OutputFormat == CFormattingArgs::eOutfmt_Sam) {
        x_InitSAMFormatter();
    }
}

void CTovinFormat::x_InitAccumulators(void)
{
    if (m_OutputFormat == CFormattingArgs::eOutfmt_Xml) {
        m_AccumulatedQueries.Reset(new CTovinQueryVector);
        m_XmlIncremental.Reset(new STovinXMLIncremental);
    } else if (m_OutputFormat >= CFormattingArgs::eOutfmt_JsonFiles &&
               m_OutputFormat <= CFormattingArgs::eOutfmt_Xml2Single) {
        m_AccumulatedQueries.Reset(new CTovinQueryVector);
    }
}

void CTovinFormat::x_InitScoreMatrix(void)
{
    // Only the nucleotide search can run without Karlin statistics.
    m_NoKAStatistics = m_ProgramName == "tovinn"  &&  m_Options->GetMatchReward() == 0  &&
                       m_Options->GetMismatchPenalty() == 0;
    CAlignFormatUtil::GetAsciiProteinMatrix(m_MatrixName, m_ScoreMatrix);
}

Int8 CTovinFormat::GetDbTotalLength(void)
{
    Int8 total = 0;
    for (const CAlignFormatUtil::SDbInfo& info : m_DbInfo) {
        total += info.total_letters;
    }
    return total;
}

void CTovinFormat::PrintProlog(void)
{
    if (m_OutputFormat == CFormattingArgs::eOutfmt_Xml2Single) {
        TovinXML2_PrintHeader(&m_Out);
        return;
    }
    if (m_OutputFormat == CFormattingArgs::eOutfmt_JsonSingle) {
        TovinJSON_PrintHeader(&m_Out);
        return;
    }
    if ( !s_IsTextFormat(m_OutputFormat) ) {
        return;
    }
    if (m_IsHtml) {
        m_Out << kHtmlProlog << "\n";
    }
    if (m_ProgramName == "tovinn"  &&  m_NoKAStatistics) {
        CTovinFormatUtil::TovinPrintVersionInfo("rmtovinn", m_IsHtml, m_Out);
        m_Out << "\n\n"
              << "Reference: Search engine authors\n"
              << "RMTovin - RepeatMasker Search Engine\n"
              << "2010 <https://search-engine.invalid/>";
    } else {
        CTovinFormatUtil::TovinPrintVersionInfo(m_ProgramName, m_IsHtml, m_Out);
    }
    if (m_IsTwoSequences  &&  !m_IsDbScan) {
        return;
    }
    m_Out << std::endl << std::endl;

    const bool is_delta = m_ProgramName == "varededavi";
    const bool is_psi = m_ProgramName == "zevovezo";
    if (is_delta) {
        CTovinFormatUtil::TovinPrintReference(m_IsHtml, kFormatLineLength, m_Out,
                                              CReference::eDomainEnhancedLookup);
        m_Out << "\n";
    }
    CTovinFormatUtil::TovinPrintReference(m_IsHtml, kFormatLineLength, m_Out,
                                          m_IsMegaSearch ? CReference::eGreedyAlignment
                                                         : CReference::eGappedSearch);
    if (m_IsMegaSearch  &&  m_IsIndexed) {
        m_Out << "\n";
        CTovinFormatUtil::TovinPrintReference(m_IsHtml, kFormatLineLength, m_Out,
                                              CReference::eDatabaseIndexing);
    }
    if (is_psi  ||  is_delta) {
        m_Out << "\n";
        CTovinFormatUtil::TovinPrintReference(m_IsHtml, kFormatLineLength, m_Out,
                                              CReference::eAdjustedMatrices);
    }
    if (is_psi  ||  m_ProgramName == "tovinp") {
        m_Out << "\n";
        CTovinFormatUtil::TovinPrintReference(m_IsHtml, kFormatLineLength, m_Out,
                                              CReference::eCompositionStatistics, is_psi);
    }
    if (is_delta  ||  !m_DomainDbInfo.empty()) {
        m_Out << "\n\n";
        if ( !m_DomainDbInfo.empty() ) {
            m_Out << "\n\n" << "Conserved Domain ";
            CAlignFormatUtil::PrintDbReport(m_DomainDbInfo, kFormatLineLength, m_Out, true,
                                            m_IsHtml);
        }
    } else {
        m_Out << "\n\n";
    }
    CAlignFormatUtil::PrintDbReport(m_DbInfo, kFormatLineLength, m_Out, true, m_IsHtml);
}

void CTovinFormat::x_PrintOneQueryFooter(const CTovinAncillaryData& summary)
{
    if (m_NoKAStatistics) {
        return;
    }
    const bool psi = m_ProgramName == "zevovezo"  ||  m_ProgramName == "varededavi";
    const Tovin_KarlinBlk* ungapped =
        psi ? summary.GetPsiUngappedKarlinBlk() : summary.GetUngappedKarlinBlk();
    const Tovin_KarlinBlk* gapped =
        psi ? summary.GetPsiGappedKarlinBlk() : summary.GetGappedKarlinBlk();
    m_Out << std::endl;
    if (ungapped) {
        CAlignFormatUtil::PrintKAParameters(ungapped->lambda, ungapped->k, ungapped->h,
                                            kFormatLineLength, m_Out, false,
                                            summary.GetGumbelBlk());
    }
    m_Out << "\n";
    if (gapped) {
        CAlignFormatUtil::PrintKAParameters(gapped->lambda, gapped->k, gapped->h,
                                            kFormatLineLength, m_Out, true,
                                            summary.GetGumbelBlk());
    }
    m_Out << "\n";
    m_Out << "Effective search space used: " << summary.GetSearchSpace() << "\n";
}

void CTovinFormat::PrintEpilog(const CTovinOptions& options)
{
    CTaxFormat::PostLeftOut(m_TaxLeftOut);
    if (m_OutputFormat == CFormattingArgs::eOutfmt_CommentedTabular) {
        CTovinTabularInfo tabinfo(m_Out, m_CustomFormatSpec);
        tabinfo.PrintNumProcessed(m_QueriesFormatted);
        return;
    }
    if (m_OutputFormat >= CFormattingArgs::eOutfmt_JsonFiles  &&
        m_OutputFormat <= CFormattingArgs::eOutfmt_Xml2Single) {
        x_PrintXML2Epilog();
        return;
    }
    if (m_OutputFormat == CFormattingArgs::eOutfmt_Sam) {
        // The writer holds its header until every record is known.
        m_SamFormatter->Flush();
        return;
    }
    if (m_OutputFormat == CFormattingArgs::eOutfmt_Xml) {
        if (m_XmlIncremental->m_IterationCount == 0) {
            // No query came: the document of a search without queries.
            x_WriteXMLReport();
        }
        m_Out << m_XmlIncremental->m_ClosingText << std::endl;
        m_AccumulatedResults = CSearchResultSet(ePerQuery);
        m_AccumulatedQueries.Reset(new CTovinQueryVector);
        return;
    }
    if ( !s_IsTextFormat(m_OutputFormat) ) {
        return;
    }
    m_Out << std::endl << std::endl;
    if (m_ProgramName == "varededavi"  &&  !m_DomainDbInfo.empty()) {
        m_Out << "Conserved Domain";
        CAlignFormatUtil::PrintDbReport(m_DomainDbInfo, kFormatLineLength, m_Out, false, m_IsHtml);
    }
    if ( !(m_IsTwoSequences  &&  !m_IsDbScan) ) {
        CAlignFormatUtil::PrintDbReport(m_DbInfo, kFormatLineLength, m_Out, false, m_IsHtml);
    }
    const bool nucleotide = m_ProgramName == "tovinn"  ||  m_ProgramName == "diziradoz";
    m_Out << "\n\nMatrix: ";
    if (nucleotide) {
        m_Out << "tovinn matrix " << options.GetMatchReward() << " "
              << options.GetMismatchPenalty();
    } else {
        m_Out << (options.GetMatrixName() ? options.GetMatrixName() : "");
    }
    m_Out << "\n";
    if (options.GetGappedMode()) {
        double extension = options.GetGapExtensionCost();
        if (nucleotide  &&  options.GetGapExtensionCost() == 0) {
            extension = (options.GetMatchReward() - 2 * options.GetMismatchPenalty()) / 2.0;
        }
        m_Out << "Gap Penalties: Existence: " << options.GetGapOpeningCost()
              << ", Extension: " << extension << "\n";
    }
    if (options.GetWordThreshold() != 0) {
        m_Out << "Neighboring words threshold: " << options.GetWordThreshold() << "\n";
    }
    if (options.GetWindowSize() != 0) {
        m_Out << "Window for multiple hits: " << options.GetWindowSize() << "\n";
    }
    if (m_IsHtml) {
        m_Out << kHtmlEpilog << "\n";
    }
}

void CTovinFormat::ResetScopeHistory(void)
{
    // The structured reports write each query's report when it is formatted;
    // only the held pieces of one query's search still need its sequences.
    if (m_IsTwoSequences  ||  m_AccumulatedResults.size() > 0) {
        return;
    }
    m_Scope->ResetDataAndHistory();
}

CConstRef<CBioseq> CTovinFormat::x_CreateSubjectBioseq(void)
{
    if ( !m_IsTwoSequences  &&  !m_IsDbScan ) {
        return CConstRef<CBioseq>();
    }
    // One walk over the subjects for the whole process.
    static Uint4 s_SubjectIndex = 0;
    std::list<CRef<CSeq_id>> ids = m_SeqInfoSrc->GetId(s_SubjectIndex++);
    CRef<CSeq_id> best = CAlignFormatUtil::FindBestChoice(ids, CSeq_id::BestRank);
    if (s_SubjectIndex >= m_SeqInfoSrc->Size()) {
        s_SubjectIndex = 0;
    }
    CBioseq_Handle handle = m_Scope->GetBioseqHandle(*best);
    return handle.GetBioseqCore();
}

CBioseq_Handle CTovinFormat::x_QueryHandle(const CSearchResults& results)
{
    return m_Scope->GetBioseqHandle(*results.GetSeqId(), CScope::eGetBioseq_LoadIfNeeded);
}

void CTovinFormat::PrintOneResultSet(const CSearchResults& results,
                                     CConstRef<CTovinQueryVector> queries,
                                     unsigned int itr_num, const TSeqIdHandles& prev_seqids,
                                     bool is_deltatovin_domain_result)
{
    if (m_IsRemote  &&  !s_AnyLocalQueryId(queries)) {
        ResetScopeHistory();
    }
    ++m_QueriesFormatted;
    if (s_IsStructuredFormat(m_OutputFormat)) {
        x_PrintStructuredReport(results, queries);
        return;
    }
    if (results.HasErrors()) {
        ERR_POST(Error << results.GetErrorStrings());
        return;
    }
    if (results.HasWarnings()) {
        ERR_POST(Warning << results.GetWarningStrings());
    }
    if (s_IsTabularFormat(m_OutputFormat)) {
        x_PrintTabularReport(results, itr_num);
        return;
    }
    if (m_OutputFormat == CFormattingArgs::eOutfmt_OrganismReport) {
        const std::string title = "Tax TOVIN report";
        if (m_IsHtml) {
            m_Out << "<h1>" << title << "</h1>";
        } else {
            m_Out << CAlignFormatUtil::AddSpaces(title, 100, 25);
        }
        x_PrintTaxReport(results);
        return;
    }
    x_PrintTextReport(results, itr_num, is_deltatovin_domain_result, prev_seqids);
}

void CTovinFormat::x_PrintTabularReport(const CSearchResults& results, unsigned int itr_num)
{
    CConstRef<CSeq_align_set> aln_set = results.GetSeqAlign();
    if (m_IsUngapped  &&  results.HasAlignments()) {
        aln_set = CDisplaySeqalign::PrepareTovinUngappedSeqalign(*aln_set);
    }
    CBioseq_Handle query = x_QueryHandle(results);

    CTovinTabularInfo tabinfo(m_Out, m_CustomFormatSpec,
                              m_OutputFormat == CFormattingArgs::eOutfmt_CommaSeparated
                                  ? CTovinTabularInfo::eComma
                                  : CTovinTabularInfo::eTab,
                              false);
    tabinfo.SetBelieveLocalIds(m_BelieveQuery);
    if ((m_IsTwoSequences  &&  !m_BelieveQuery)  ||  m_IsRemote) {
        tabinfo.SetTitleIdsForLocalSubjects(true);
    }
    // The range as the search used it: a range typed past the query's end
    // stops at its last residue.
    TSeqRange query_range = m_QueryRange;
    if (query  &&  query_range.GetFrom() < query_range.GetToOpen()) {
        query_range.SetToOpen(std::min<TSeqPos>(query_range.GetToOpen(),
                                                query.GetBioseqLength()));
    }
    tabinfo.SetQueryRange(query_range.GetFrom(), query_range.GetToOpen());
    std::string program = m_ProgramName;
    NStr::ToLower(program);
    if (program == "tovinn") {
        tabinfo.SetTovinnSearch(true);
    }

    if (m_OutputFormat == CFormattingArgs::eOutfmt_CommentedTabular) {
        std::string version = m_ProgramName;
        NStr::ToUpper(version);
        version += " " + CTovinVersion().Print();
        const std::string dbname =
            m_IsDbScan ? "User specified sequence set (Input: " + m_SubjectTag + ")"
                       : m_DbName;
        CConstRef<CBioseq> subject;
        if (dbname.empty()) {
            subject = x_CreateSubjectBioseq();
        }
        tabinfo.PrintHeader(version, *query.GetBioseqCore(), dbname, results.GetRID(),
                            itr_num, aln_set.GetPointerOrNull(), subject);
    }
    if ( !results.HasAlignments() ) {
        return;
    }

    CSeq_align_set pruned;
    CAlignFormatUtil::PruneSeqalign(*aln_set, pruned, m_HitlistSize);
    int kinds = 0;
    if (m_CustomFormatSpec.find("qcovus") != std::string::npos  &&  program == "tovinn") {
        kinds = CTovinFormatUtil::eUniqueQueryCoverage;
        if (m_CustomFormatSpec.find("qcovs") != std::string::npos) {
            kinds |= CTovinFormatUtil::eQueryCoverage;
        }
    } else if (m_CustomFormatSpec.find("qcovs") != std::string::npos) {
        kinds = CTovinFormatUtil::eQueryCoverage;
    }
    if (kinds != 0) {
        CTovinFormatUtil::InsertSubjectScores(pruned, query, query_range, kinds);
    }
    tabinfo.SetGeneticCodes(m_QueryGeneticCode, m_DbGeneticCode);
    for (const CRef<CSeq_align>& align : pruned.Get()) {
        // The values of a sequence that cannot be fetched would be wrong:
        // its line is left out, and said so.
        if (tabinfo.SetFields(*align, *m_Scope, &m_ScoreMatrix) != 0) {
            ERR_POST(Warning << "The alignment of " << align->GetSeq_id(0).AsFastaString()
                             << " with " << align->GetSeq_id(1).AsFastaString()
                             << " is left out of the report: a sequence cannot be fetched");
            continue;
        }
        tabinfo.Print();
    }
}

void CTovinFormat::x_PrintTaxReport(const CSearchResults& results)
{
    CBioseq_Handle query = x_QueryHandle(results);
    CConstRef<CBioseq> bioseq = query.GetBioseqCore();
    m_Out << (m_IsHtml ? "<pre>" : "\n");
    CAlignFormatUtil::AcknowledgeTovinQuery(*bioseq, kFormatLineLength, m_Out, m_BelieveQuery,
                                            m_IsHtml, false, results.GetRID());
    if (m_IsHtml) {
        m_Out << "</pre>";
    }
    CConstRef<CSeq_align_set> aln_set = results.GetSeqAlign();
    if (m_IsUngapped  &&  results.HasAlignments()) {
        aln_set = CDisplaySeqalign::PrepareTovinUngappedSeqalign(*aln_set);
    }
    CTaxFormat report(*aln_set, *m_Scope,
                      m_IsHtml ? CTaxFormat::eHtml : CTaxFormat::eText, false, 100);
    report.DisplayOrgReport(m_Out);
    CTaxFormat::AddLeftOut(m_TaxLeftOut, report.GetLeftOut());
}

void CTovinFormat::x_PrintTextReport(const CSearchResults& results, unsigned int itr_num,
                                     bool is_deltatovin_domain_result,
                                     const TSeqIdHandles& prev_seqids)
{
    if (is_deltatovin_domain_result) {
        m_Out << "Results from domain search" << "\n";
    }
    if (itr_num != kNoIteration) {
        m_Out << "Results from round " << itr_num << "\n";
    }
    CBioseq_Handle query = x_QueryHandle(results);
    if ( !query ) {
        const std::string message =
            "Failed to resolve SeqId: " + results.GetSeqId()->AsFastaString();
        ERR_POST(Error << message);
        VORN_THROW(CException, eUnknown, message);
    }
    m_Out << "\n\n";
    CAlignFormatUtil::AcknowledgeTovinQuery(*query.GetBioseqCore(), kFormatLineLength, m_Out,
                                            m_BelieveQuery, m_IsHtml, false, results.GetRID());
    const bool two_sequences = m_IsTwoSequences  &&  !m_IsDbScan;
    if (two_sequences) {
        m_Out << "\n";
        CAlignFormatUtil::AcknowledgeTovinSubject(*x_CreateSubjectBioseq(), kFormatLineLength,
                                                  m_Out, false, m_IsHtml, false);
    }
    if ( !results.HasAlignments() ) {
        m_Out << "\n\n"
              << "***** " << CAlignFormatUtil::kNoHitsFound << " *****" << "\n"
              << "\n\n";
        x_PrintOneQueryFooter(*results.GetAncillaryData());
        return;
    }
    CConstRef<CSeq_align_set> aln_set = results.GetSeqAlign();
    if (m_IsUngapped) {
        aln_set = CDisplaySeqalign::PrepareTovinUngappedSeqalign(*aln_set);
    }
    const bool global = s_IsGlobalSeqAlign(aln_set);
    if ( !two_sequences  &&  !m_NoKAStatistics  &&  !global ) {
        x_DisplayDeflines(aln_set, itr_num, prev_seqids);
    }
    m_Out << "\n";
    CSeq_align_set shown;
    CAlignFormatUtil::PruneSeqalign(*aln_set, shown, m_NumAlignments);
    x_PrintAlignmentViews(results, shown, global  ||  m_NoKAStatistics);
    x_PrintOneQueryFooter(*results.GetAncillaryData());
}

void CTovinFormat::x_DisplayDeflines(CConstRef<CSeq_align_set> aln_set, unsigned int itr_num,
                                     const TSeqIdHandles& prev_seqids, int additional,
                                     int index, int defline_length)
{
    if (itr_num != kNoIteration  &&  !prev_seqids.empty()) {
        CSeq_align_set repeated;
        CSeq_align_set fresh;
        x_SplitSeqAlign(aln_set, repeated, fresh, prev_seqids);
        const struct {
            const CSeq_align_set* set;
            CShowTovinDefline::EIterationStatus status;
        } lists[] = {{&repeated, CShowTovinDefline::eIterRepeat},
                     {&fresh, CShowTovinDefline::eIterNew}};
        for (const auto& list : lists) {
            CShowTovinDefline showdef(*list.set, *m_Scope, kFormatLineLength,
                                      list.set->Get().size(), false, nullptr);
            x_ConfigCShowTovinDefline(showdef, -1, -1, -1, -1);
            showdef.SetIterationStatus(list.status);
            showdef.SetSequenceStatus(nullptr);
            showdef.DisplayTovinDefline(m_Out);
            if (list.status == CShowTovinDefline::eIterRepeat) {
                m_Out << "\n";
            }
        }
    } else {
        const int to_show = m_NumDescriptions + additional;
        CShowTovinDefline showdef(*aln_set, *m_Scope,
                                  defline_length == -1 ? kFormatLineLength
                                                       : size_t(defline_length),
                                  size_t(std::max(to_show, 0)), false, nullptr);
        x_ConfigCShowTovinDefline(showdef, -1, -1, index, to_show);
        showdef.DisplayTovinDefline(m_Out);
    }
    m_Out << "\n";
}

void CTovinFormat::x_ConfigCShowTovinDefline(CShowTovinDefline& showdef, int skip_from,
                                             int skip_to, int index,
                                             int num_descriptions_to_show)
{
    int flags = m_ShowLinkedSetSize ? CShowTovinDefline::fDeflineShowSumN : 0;
    if (m_IsHtml) {
        flags |= CShowTovinDefline::fDeflineHtml;
        if (index >= 0) {
            showdef.SetAnchorQueryNumber(index);
        }
    }
    if (m_ShowGi) {
        flags |= CShowTovinDefline::fDeflineShowGi;
    }
    if (num_descriptions_to_show == 0) {
        flags |= CShowTovinDefline::fDeflineNoHeader;
    }
    if (m_LongSeqIds) {
        flags |= CShowTovinDefline::fDeflineFullIds;
    }
    showdef.SetDisplayOptions(flags);
    showdef.SetDatabaseName(m_DbName);
    showdef.SetSkipRange(skip_from, skip_to);
    showdef.SetDbIsNucleotide( !m_DbIsProtein );
}

void CTovinFormat::x_SplitSeqAlign(CConstRef<CSeq_align_set> full_alignment,
                                   CSeq_align_set& repeated_seqs, CSeq_align_set& new_seqs,
                                   const TSeqIdHandles& prev_seqids)
{
    // Alignments, not subjects, are counted; the first is always taken.
    const size_t limit = size_t(std::max(m_NumDescriptions, 1));
    size_t taken = 0;
    for (const CRef<CSeq_align>& aln : full_alignment->Get()) {
        if (taken++ >= limit) {
            break;
        }
        const CSeq_id_Handle subject = CSeq_id_Handle::GetHandle(aln->GetSeq_id(1));
        CSeq_align_set& target = prev_seqids.count(subject) ? repeated_seqs : new_seqs;
        target.Set().push_back(aln);
    }
}

void CTovinFormat::x_PrintAlignmentViews(const CSearchResults& results,
                                         const CSeq_align_set& aln_set, bool raw_score_only)
{
    TMaskedQueryRegions masks;
    results.GetMaskedQueryRegions(masks);
    const int flags = s_SetFlags(m_ProgramName, m_OutputFormat, m_IsHtml, m_ShowGi,
                                 m_IsTwoSequences  &&  !m_IsDbScan, raw_score_only);
    CDisplaySeqalign display(aln_set, *m_Scope, &masks, nullptr, m_MatrixName);
    display.SetDbName(m_DbName);
    display.SetMaxAlignments(2000000000);
    display.SetDbIsNucleotide( !m_DbIsProtein );
    display.SetLineLength(m_LineLength);
    display.SetViewOptions(flags);
    if (m_LongSeqIds) {
        display.SetUseLongIds(true);
    }
    if (m_ProgramName == "tovinn"  ||  m_ProgramName == "diziradoz") {
        display.SetMiddleLineStyle(CDisplaySeqalign::eMiddleLineBars);
        display.SetAlignKind(CDisplaySeqalign::eNucleotideAlign);
    } else {
        display.SetMiddleLineStyle(CDisplaySeqalign::eMiddleLineChars);
        display.SetAlignKind(CDisplaySeqalign::eProteinAlign);
    }
    display.SetMaskChar(CDisplaySeqalign::eMaskLowerCase);
    display.SetQueryGeneticCode(m_QueryGeneticCode);
    display.SetSubjectGeneticCode(m_DbGeneticCode);
    std::vector<TMaskedQueryRegions> subject_masks;
    results.GetSubjectMasks(subject_masks);
    display.SetSubjectMasks(subject_masks);
    display.DisplaySeqalign(m_Out);
}

}  // namespace vorn
