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
#include <objmgr/seq_loc_mapper.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/util/create_defline.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_interval.hpp>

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
using align_format::CIgTovinTabularInfo;

namespace {

// The prolog leaves HTML, BODY and PRE open, and the epilog text closes them in reverse order.
// PrintProlog writes the one and PrintEpilog the other, so an HTML text report needs both calls.
const char* const kHtmlProlog =
    "<HTML>\n<HEAD><TITLE>TOVIN Search Results</TITLE></HEAD>\n"
    "<BODY BGCOLOR=\"#FFFFFF\" LINK=\"#0000FF\" VLINK=\"#660099\" ALINK=\"#660099\">\n<PRE>\n";
const char* const kHtmlEpilog = "</PRE>\n</BODY>\n</HTML>";

// The width of headings, references, description lists and database blocks. The alignment rows use
// m_LineLength instead.
const size_t kFormatLineLength = 68;
// The round number that means no round: a report called with it prints no "Results from round"
// line and does not split its description list.
const unsigned int kNoIteration = 4294967295u;

bool s_IsTextFormat(CFormattingArgs::EOutputFormat format)
{
    // Relies on the order of the enumeration: the text formats come first, and the flat
    // query-anchored form without identities is the last of them.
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

// One local id among the queries is enough. Callers then keep the scope's contents, because a
// local id means nothing to an outside source and the sequence could not be loaded again.
bool s_AnyLocalQueryId(CConstRef<CTovinQueryVector> queries)
{
    const CTovinQueryVector& qv = *queries;
    for (size_t i = 0; i < qv.Size(); ++i) {
        CConstRef<CSeq_loc> loc = qv.GetSeqLoc(i);
        const CSeq_id* id = loc->GetId();
        // A location that yields no id counts as not local.
        if (id  &&  IsLocalId(id)) {
            return true;
        }
    }
    return false;
}

// Judges the set by its first alignment, so the set is expected to hold one kind of alignment. An
// empty set or an unset type counts as not global.
bool s_IsGlobalSeqAlign(CConstRef<CSeq_align_set> aln_set)
{
    if ( !aln_set->IsSet()  ||  aln_set->Get().empty() ) {
        return false;
    }
    const CSeq_align& first = *aln_set->Get().front();
    return first.IsSetType()  &&  first.GetType() == CSeq_align::eType_global;
}

// The settings every alignment view of the formatter shares.
void s_SetViewDefaults(CDisplaySeqalign& display, const std::string& db_name, bool db_is_protein,
                       size_t line_length, const std::string& program, int query_code,
                       int db_code)
{
    display.SetDbName(db_name);
    // The cap is high enough that the display cuts nothing. Where a limit applies, the caller
    // prunes the set beforehand.
    display.SetMaxAlignments(2000000000);
    display.SetDbIsNucleotide( !db_is_protein );
    display.SetLineLength(line_length);
    // For these two programs the middle line uses bars and the rows are treated as nucleotides.
    // Other programs get characters in the middle line and protein rows.
    if (program == "tovinn"  ||  program == "diziradoz") {
        display.SetMiddleLineStyle(CDisplaySeqalign::eMiddleLineBars);
        display.SetAlignKind(CDisplaySeqalign::eNucleotideAlign);
    } else {
        display.SetMiddleLineStyle(CDisplaySeqalign::eMiddleLineChars);
        display.SetAlignKind(CDisplaySeqalign::eProteinAlign);
    }
    display.SetMaskChar(CDisplaySeqalign::eMaskLowerCase);
    display.SetQueryGeneticCode(query_code);
    display.SetSubjectGeneticCode(db_code);
}

void s_WriteTaxHeading(std::ostream& out, bool html)
{
    const std::string title = "Tax TOVIN report";
    if (html) {
        out << "<h1>" << title << "</h1>";
    } else {
        out << CAlignFormatUtil::AddSpaces(title, 100, 25);
    }
}

// Errors end a query's report; warnings are said and the report goes on.
bool s_PostMessages(const CSearchResults& results)
{
    // When there are errors, the warnings of the same result are not posted, and the false return
    // tells the caller to write nothing more for this query.
    if (results.HasErrors()) {
        ERR_POST(Error << results.GetErrorStrings());
        return false;
    }
    if (results.HasWarnings()) {
        ERR_POST(Warning << results.GetWarningStrings());
    }
    return true;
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
    // Another range that depends on the order of the enumeration: the four query-anchored formats
    // have to stay next to each other.
    if (format >= CFormattingArgs::eOutfmt_QueryAnchored &&
        format <= CFormattingArgs::eOutfmt_FlatQueryAnchoredNoIdentities) {
        flags |= CDisplaySeqalign::eQueryAnchored;
        // The four anchored formats differ in two flags. Dots for identities belong to the two
        // forms that show identities, and insert rows to the two that are not flat. So
        // eOutfmt_QueryAnchored gets both, and eOutfmt_FlatQueryAnchoredNoIdentities gets neither.
        if (format == CFormattingArgs::eOutfmt_QueryAnchored ||
            format == CFormattingArgs::eOutfmt_FlatQueryAnchored) {
            flags |= CDisplaySeqalign::eIdentityDots;
        }
        if (format == CFormattingArgs::eOutfmt_QueryAnchored ||
            format == CFormattingArgs::eOutfmt_QueryAnchoredNoIdentities) {
            flags |= CDisplaySeqalign::eQueryInserts;
        }
    } else {
        // Formats outside the anchored range are shown pairwise, with a middle line between the
        // rows.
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
    // Without an application object there is no configuration to ask, and the answer is false.
    return app  &&  app->GetConfigEntry("TOVIN", "LONG_SEQID") == "1";
}

}  // namespace

// Takes the database facts from the adapter: residue type, name, and whether the subjects are
// plain sequences or a scanned set. The formatter keeps the addresses of the options and of the
// immunoglobulin options and writes to the caller's stream, so these have to outlive it. The
// stream's exception mask is saved in the initializer list, before the body changes it.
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
    // This check comes before the stream is touched: if it throws, the destructor does not run and
    // nobody would put the exception mask back.
    x_CheckFormatAvailable();
    // From here on a failed write throws instead of passing unnoticed. The destructor restores the
    // owner's mask.
    m_Out.exceptions(std::ios::badbit);
    m_DbName = db_adapter.GetDatabaseName();
    // An empty database name means that the subjects were given as sequences. Together with
    // m_IsDbScan this decides whether database blocks or subject headings are printed.
    m_IsTwoSequences = m_DbName.empty();
    m_IsDbScan = db_adapter.IsDbScanMode();
    if (m_IsTwoSequences) {
        // x_CreateSubjectBioseq reads the ids of the subjects from this source.
        m_SeqInfoSrc.Reset(db_adapter.MakeSeqInfoSrc());
    }
    if (m_IsDbScan) {
        int num_seqs = 0;
        Int8 total_length = 0;
        // For a remote search the local source is not opened, and the counts handed on stay at
        // zero.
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
    // Comes after the database records are filled, and sets up what both constructors share.
    x_FinishInit(use_sum_statistics);
    // This program searches a domain database too. Its records are kept apart, so that prolog and
    // epilog can print them under their own heading.
    if (options.GetProgram() == eVaredEdavi  &&  domain_db_adapter) {
        CAlignFormatUtil::GetTovinDbInfo(m_DomainDbInfo, domain_db_adapter->GetDatabaseName(),
                                         true, -1, m_IsRemote);
    }
}

// Here the database records come ready-made, and whether the subjects are protein is told from the
// program type. The genetic codes, the matrix name and the mega and index settings are read from
// the options. As in the other constructor, the options are held by address and have to outlive
// the formatter.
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
    // As in the other constructor, the check has to precede the change of the exception mask.
    x_CheckFormatAvailable();
    m_Out.exceptions(std::ios::badbit);
    for (const CAlignFormatUtil::SDbInfo& info : m_DbInfo) {
        // Joins the names with single blanks and none in front: records "a" and "b" give "a b".
        m_DbName += (m_DbName.empty() ? "" : " ") + info.db_names;
    }
    x_FinishInit(options.GetSumStatisticsMode());
}

// Each step has its own try block, so a failure in one does not keep the next from running, and no
// exception leaves the destructor.
CTovinFormat::~CTovinFormat(void)
{
    try {
        // PrintEpilog makes the same call. This one serves a run that ends without an epilog.
        CTaxFormat::PostLeftOut(m_TaxLeftOut);
    } catch (...) {
    }
    try {
        // The mask is restored before the flush, so the flush already runs under the owner's
        // setting. Setting a mask throws at once when the stream is in a state the mask covers,
        // hence the try block.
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
    // eOutfmt_Count follows the last format, so it and anything above it is refused with its
    // number in the message.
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
    // The size of a linked set is shown in the description list only for an ungapped search that
    // uses sum statistics.
    m_ShowLinkedSetSize = use_sum_statistics  &&  m_IsUngapped;
    x_InitScoreMatrix();
    // The name derived from the program type is replaced here. PrintProlog, PrintEpilog and
    // x_PrintOneQueryFooter compare m_ProgramName with this text to choose the domain database and
    // PSI branches.
    if (m_Options->GetProgram() == eVaredEdavi) {
        m_ProgramName = "varededavi";
    }
    m_IsIterative = m_Options->IsIterativeSearch();
    m_LongSeqIds = s_LongSeqIdsConfigured();
    if (m_OutputFormat == CFormattingArgs::eOutfmt_Sam) {
        // The SAM writer exists for this format alone, and PrintEpilog flushes it without testing
        // for null.
        x_InitSAMFormatter();
    }
}

void CTovinFormat::x_InitAccumulators(void)
{
    // The XML report gathers queries and also needs the state that runs from one piece to the
    // next, such as the iteration count and the closing text. The formats from eOutfmt_JsonFiles
    // to eOutfmt_Xml2Single, which have to stay adjacent in the enumeration, need the queries
    // only.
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
    // Fills m_ScoreMatrix from the matrix name. The tabular writers get its address for each
    // alignment.
    CAlignFormatUtil::GetAsciiProteinMatrix(m_MatrixName, m_ScoreMatrix);
}

Int8 CTovinFormat::GetDbTotalLength(void)
{
    // The sum is kept in 64 bits, as several large databases together can pass the 32-bit range.
    Int8 total = 0;
    for (const CAlignFormatUtil::SDbInfo& info : m_DbInfo) {
        total += info.total_letters;
    }
    return total;
}

void CTovinFormat::PrintProlog(void)
{
    // The two single-document formats need an opening before the first query. The other formats
    // that are not text write nothing in the prolog.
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
    // A nucleotide search with match reward and mismatch penalty both zero is announced under
    // another program name, with a fixed reference in front of the usual ones.
    if (m_ProgramName == "tovinn"  &&  m_NoKAStatistics) {
        CTovinFormatUtil::TovinPrintVersionInfo("rmtovinn", m_IsHtml, m_Out);
        m_Out << "\n\n"
              << "Reference: Search engine authors\n"
              << "RMTovin - RepeatMasker Search Engine\n"
              << "2010 <https://search-engine.invalid/>";
    } else {
        CTovinFormatUtil::TovinPrintVersionInfo(m_ProgramName, m_IsHtml, m_Out);
    }
    // With plain subject sequences there is no database to describe, so the prolog ends after the
    // version line, and the references are left out too.
    if (m_IsTwoSequences  &&  !m_IsDbScan) {
        return;
    }
    m_Out << std::endl << std::endl;

    // These two flags choose the extra references. The first name is set in x_FinishInit, so the
    // comparison depends on that step.
    const bool is_delta = m_ProgramName == "varededavi";
    const bool is_psi = m_ProgramName == "zevovezo";
    if (is_delta) {
        CTovinFormatUtil::TovinPrintReference(m_IsHtml, kFormatLineLength, m_Out,
                                              CReference::eDomainEnhancedLookup);
        m_Out << "\n";
    }
    // The main reference is printed for each program that gets here: the greedy alignment paper
    // for a mega search, the gapped search paper otherwise.
    CTovinFormatUtil::TovinPrintReference(m_IsHtml, kFormatLineLength, m_Out,
                                          m_IsMegaSearch ? CReference::eGreedyAlignment
                                                         : CReference::eGappedSearch);
    // The indexing reference needs both conditions: an index without a mega search adds nothing.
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
    // The last argument is true for the iterated program, whose heading then says that the
    // statistics start in round 2.
    if (is_psi  ||  m_ProgramName == "tovinp") {
        m_Out << "\n";
        CTovinFormatUtil::TovinPrintReference(m_IsHtml, kFormatLineLength, m_Out,
                                              CReference::eCompositionStatistics, is_psi);
    }
    if (is_delta  ||  !m_DomainDbInfo.empty()) {
        m_Out << "\n\n";
        // The domain database is described before the main one, and only when its records were
        // filled by the constructor.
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

// Writes the Karlin parameters and the search space of one query. A search without these
// statistics gets no footer at all, not even the search space line.
void CTovinFormat::x_PrintOneQueryFooter(const CTovinAncillaryData& summary)
{
    if (m_NoKAStatistics) {
        return;
    }
    // The iterated programs report the parameters computed for their PSSM instead of the standard
    // ones.
    const bool psi = m_ProgramName == "zevovezo"  ||  m_ProgramName == "varededavi";
    const Tovin_KarlinBlk* ungapped =
        psi ? summary.GetPsiUngappedKarlinBlk() : summary.GetUngappedKarlinBlk();
    const Tovin_KarlinBlk* gapped =
        psi ? summary.GetPsiGappedKarlinBlk() : summary.GetGappedKarlinBlk();
    m_Out << std::endl;
    // A missing block drops its parameter lines, but the line breaks around it are still written.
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

// Ends the report in the way its format needs, and each branch but the text one returns early. It
// is called once, after the last query: the SAM records are flushed here and the XML document gets
// its closing text.
void CTovinFormat::PrintEpilog(const CTovinOptions& options)
{
    CTaxFormat::PostLeftOut(m_TaxLeftOut);
    if (m_OutputFormat == CFormattingArgs::eOutfmt_CommentedTabular) {
        // A writer is built only to print the count of processed queries. Its last argument asks
        // for the taxonomy check unless an earlier writer of this run has already had that
        // request.
        CTovinTabularInfo tabinfo(m_Out, m_CustomFormatSpec, CTovinTabularInfo::eTab, false,
                                  !m_TaxDbChecked);
        m_TaxDbChecked = true;
        // m_QueriesFormatted also includes queries that ended with errors, since it is raised
        // before the messages are read.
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
        // A count of zero means that no piece was written, so the document has no beginning yet.
        // It is written here so that the closing text has something to close.
        if (m_XmlIncremental->m_IterationCount == 0) {
            // No query came: the document of a search without queries.
            x_WriteXMLReport();
        }
        m_Out << m_XmlIncremental->m_ClosingText << std::endl;
        // The held results and queries are replaced by empty ones, which lets go of what they
        // refer to.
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
    // Follows the same condition as the prolog: plain subject sequences have no database block.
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
        // An extension cost of zero in a nucleotide search stands for a cost derived from the
        // scores, half the reward minus the penalty. With reward 1 and penalty -2 this is (1 + 4)
        // / 2 = 2.5, which is why the value is a double.
        if (nucleotide  &&  options.GetGapExtensionCost() == 0) {
            extension = (options.GetMatchReward() - 2 * options.GetMismatchPenalty()) / 2.0;
        }
        m_Out << "Gap Penalties: Existence: " << options.GetGapOpeningCost()
              << ", Extension: " << extension << "\n";
    }
    // Zero means that the setting is not in use, so its line is left out. The window size below
    // follows the same rule.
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
    // Drops the loaded sequences together with the ids remembered for the queries. The print
    // methods call this before they look up the query, so no handle of the current report is lost.
    m_Scope->ResetDataAndHistory();
    m_TabularIds.ClearQueries();
}

// Returns the next subject sequence, or null when a real database was searched. Each call moves
// the walk on, so it has to be made once for each report, in the order of the subjects.
CConstRef<CBioseq> CTovinFormat::x_CreateSubjectBioseq(void)
{
    if ( !m_IsTwoSequences  &&  !m_IsDbScan ) {
        return CConstRef<CBioseq>();
    }
    // One walk over the subjects for the whole process.
    static Uint4 s_SubjectIndex = 0;
    // The index is read and then raised. With three subjects the calls give 0, 1, 2 and then 0
    // again, because the test below wraps it.
    std::list<CRef<CSeq_id>> ids = m_SeqInfoSrc->GetId(s_SubjectIndex++);
    // A subject can have several ids. The one ranked best is used to find the sequence in the
    // scope.
    CRef<CSeq_id> best = CAlignFormatUtil::FindBestChoice(ids, CSeq_id::BestRank);
    if (s_SubjectIndex >= m_SeqInfoSrc->Size()) {
        s_SubjectIndex = 0;
    }
    CBioseq_Handle handle = m_Scope->GetBioseqHandle(*best);
    return handle.GetBioseqCore();
}

// Loads the query if it is not in the scope yet. An unresolved id gives an empty handle, which
// x_PrintTextReport and the immunoglobulin reports turn into an exception.
CBioseq_Handle CTovinFormat::x_QueryHandle(const CSearchResults& results)
{
    return m_Scope->GetBioseqHandle(*results.GetSeqId(), CScope::eGetBioseq_LoadIfNeeded);
}

// Chooses the writer by format. The structured formats go first, before the messages are examined,
// so a query with errors still reaches them. For the remaining formats an error ends the query
// here. Text is the fallback after tabular and organism reports.
void CTovinFormat::PrintOneResultSet(const CSearchResults& results,
                                     CConstRef<CTovinQueryVector> queries,
                                     unsigned int itr_num, const TSeqIdHandles& prev_seqids,
                                     bool is_deltatovin_domain_result)
{
    // In a remote search the sequences of earlier queries can be dropped, unless a query has a
    // local id and could not be fetched again.
    if (m_IsRemote  &&  !s_AnyLocalQueryId(queries)) {
        ResetScopeHistory();
    }
    ++m_QueriesFormatted;
    if (s_IsStructuredFormat(m_OutputFormat)) {
        x_PrintStructuredReport(results, queries);
        return;
    }
    if ( !s_PostMessages(results) ) {
        return;
    }
    if (s_IsTabularFormat(m_OutputFormat)) {
        x_PrintTabularReport(results, itr_num);
        return;
    }
    if (m_OutputFormat == CFormattingArgs::eOutfmt_OrganismReport) {
        s_WriteTaxHeading(m_Out, m_IsHtml);
        x_PrintTaxReport(results);
        return;
    }
    x_PrintTextReport(results, itr_num, is_deltatovin_domain_result, prev_seqids);
}

// Writes the lines of one query. The commented form gets its header even without hits. The
// alignments are cut to the hit list size, coverage scores are added if the format asks for them,
// and then each alignment gives one line.
void CTovinFormat::x_PrintTabularReport(const CSearchResults& results, unsigned int itr_num)
{
    // Without hits only the commented form writes anything.
    if ( !results.HasAlignments()  &&
         m_OutputFormat != CFormattingArgs::eOutfmt_CommentedTabular ) {
        return;
    }
    CConstRef<CSeq_align_set> aln_set = results.GetSeqAlign();
    // An ungapped search needs its alignments rearranged first. The test for hits keeps the
    // pointer from being followed when there is no set.
    if (m_IsUngapped  &&  results.HasAlignments()) {
        aln_set = CDisplaySeqalign::PrepareTovinUngappedSeqalign(*aln_set);
    }
    // Looked up only where a line or the header needs it: most queries of a
    // large batch have no hits.
    CBioseq_Handle query;
    bool query_found = false;
    // The first call looks the query up and later calls reuse it. A separate flag is kept, so an
    // empty handle is remembered as well and not looked up again.
    const auto query_handle = [&]() -> const CBioseq_Handle& {
        if ( !query_found ) {
            query = x_QueryHandle(results);
            query_found = true;
        }
        return query;
    };

    CTovinTabularInfo tabinfo(m_Out, m_CustomFormatSpec,
                              m_OutputFormat == CFormattingArgs::eOutfmt_CommaSeparated
                                  ? CTovinTabularInfo::eComma
                                  : CTovinTabularInfo::eTab,
                              false, !m_TaxDbChecked);
    // Set as soon as one writer has been built, so the taxonomy check is requested once in a run
    // and not for each query.
    m_TaxDbChecked = true;
    tabinfo.SetBelieveLocalIds(m_BelieveQuery);
    tabinfo.SetIdLists(&m_TabularIds);
    if ((m_IsTwoSequences  &&  !m_BelieveQuery)  ||  m_IsRemote) {
        tabinfo.SetTitleIdsForLocalSubjects(true);
    }
    // The range as the search used it: a range typed past the query's end
    // stops at its last residue.
    TSeqRange query_range = m_QueryRange;
    // The comparison comes first: without a range the query is not fetched at all. For a query of
    // 300 residues, an open end of 500 becomes 300.
    if (query_range.GetFrom() < query_range.GetToOpen()  &&  query_handle()) {
        query_range.SetToOpen(std::min<TSeqPos>(query_range.GetToOpen(),
                                                query_handle().GetBioseqLength()));
    }
    tabinfo.SetQueryRange(query_range.GetFrom(), query_range.GetToOpen());
    // A copy in lower case is used for the comparisons below, and the member keeps its spelling
    // for the header.
    std::string program = m_ProgramName;
    NStr::ToLower(program);
    if (program == "tovinn") {
        tabinfo.SetTovinnSearch(true);
    }

    if (m_OutputFormat == CFormattingArgs::eOutfmt_CommentedTabular) {
        // The header names the program in capitals, followed by the version: "tovinn" gives
        // "TOVINN" and the number.
        std::string version = m_ProgramName;
        NStr::ToUpper(version);
        version += " " + CTovinVersion().Print();
        // A scanned set has no database name of its own, so the header describes it by the input
        // it came from.
        const std::string dbname =
            m_IsDbScan ? "User specified sequence set (Input: " + m_SubjectTag + ")"
                       : m_DbName;
        CConstRef<CBioseq> subject;
        // Without a database name the header shows the subject. This call moves the shared walk
        // over the subjects forward by one.
        if (dbname.empty()) {
            subject = x_CreateSubjectBioseq();
        }
        tabinfo.PrintHeader(version, *query_handle().GetBioseqCore(), dbname,
                            results.GetRID(), itr_num, aln_set.GetPointerOrNull(), subject);
    }
    if ( !results.HasAlignments() ) {
        return;
    }

    CSeq_align_set pruned;
    // The limit is the hit list size of the search and not m_NumAlignments, which governs the text
    // report.
    CAlignFormatUtil::PruneSeqalign(*aln_set, pruned, m_HitlistSize);
    int kinds = 0;
    // The text "qcovus" does not contain "qcovs", so the two searches do not overlap. Unique
    // coverage is for the nucleotide search only. With another program, a format naming both gets
    // just the plain coverage.
    if (m_CustomFormatSpec.find("qcovus") != std::string::npos  &&  program == "tovinn") {
        kinds = CTovinFormatUtil::eUniqueQueryCoverage;
        if (m_CustomFormatSpec.find("qcovs") != std::string::npos) {
            kinds |= CTovinFormatUtil::eQueryCoverage;
        }
    } else if (m_CustomFormatSpec.find("qcovs") != std::string::npos) {
        kinds = CTovinFormatUtil::eQueryCoverage;
    }
    if (kinds != 0) {
        // The scores are written into the pruned alignments, so this has to come before the loop
        // that reads them.
        CTovinFormatUtil::InsertSubjectScores(pruned, query_handle(), query_range, kinds);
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

// The query is introduced inside its own pre element, which is closed before the taxonomy report
// so that its HTML is not treated as preformatted text.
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
    // What this report left out is added to a total for the run. It is posted once in the epilog
    // instead of after each query.
    CTaxFormat::AddLeftOut(m_TaxLeftOut, report.GetLeftOut());
}

// Writes one query in full: round, query, subject if there is no database, description list,
// alignments and statistics. Without hits it says so and still prints the statistics.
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
    // Nothing sensible can follow without the query's sequence, so the failure is both posted and
    // thrown, which ends the report.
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
    // With plain subjects, each report names the next one in the walk, so the number of calls has
    // to match the number of subjects.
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
    // The description list is left out for plain subjects, for a search without statistics and for
    // global alignments.
    if ( !two_sequences  &&  !m_NoKAStatistics  &&  !global ) {
        x_DisplayDeflines(aln_set, itr_num, prev_seqids);
    }
    m_Out << "\n";
    CSeq_align_set shown;
    // The alignments have their own limit. The description list above was given the full set and
    // applies m_NumDescriptions itself.
    CAlignFormatUtil::PruneSeqalign(*aln_set, shown, m_NumAlignments);
    // Global alignments and searches without statistics are shown with raw scores only.
    x_PrintAlignmentViews(results, shown, global  ||  m_NoKAStatistics);
    x_PrintOneQueryFooter(*results.GetAncillaryData());
}

// Writes the one-line descriptions, either as a single list or, in a later round, as two: subjects
// seen before and new ones.
void CTovinFormat::x_DisplayDeflines(CConstRef<CSeq_align_set> aln_set, unsigned int itr_num,
                                     const TSeqIdHandles& prev_seqids, int additional,
                                     int index, int defline_length)
{
    // The split needs both a round number and ids from an earlier round. The first round has no
    // such ids and gets the single list.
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
            // x_SplitSeqAlign has already applied the limit, so each of the two lists is shown in
            // full.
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
        // The count can fall below zero through the additional argument, so it is raised to 0
        // before the conversion to size_t, where it would become huge.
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

// Sets the options shared by both kinds of list. An index of -1 means no query number for the
// anchors, and a count of exactly 0 drops the header. The split lists pass -1 as the count to keep
// theirs.
void CTovinFormat::x_ConfigCShowTovinDefline(CShowTovinDefline& showdef, int skip_from,
                                             int skip_to, int index,
                                             int num_descriptions_to_show)
{
    int flags = m_ShowLinkedSetSize ? CShowTovinDefline::fDeflineShowSumN : 0;
    if (m_IsHtml) {
        flags |= CShowTovinDefline::fDeflineHtml;
        // The query number is used for HTML only.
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
        // The subject is the second row of the alignment. The alignments are shared by reference
        // and not copied, and both lists keep the original order. With a limit of 2 and three
        // alignments, the third goes to neither list.
        CSeq_align_set& target = prev_seqids.count(subject) ? repeated_seqs : new_seqs;
        target.Set().push_back(aln);
    }
}

void CTovinFormat::x_PrintAlignmentViews(const CSearchResults& results,
                                         const CSeq_align_set& aln_set, bool raw_score_only)
{
    // The masks are handed over by address, so they have to stay in place until the alignments are
    // displayed at the end.
    TMaskedQueryRegions masks;
    results.GetMaskedQueryRegions(masks);
    // Plain subjects count as the two-sequence mode, while a scanned set is treated like a
    // database.
    const int flags = s_SetFlags(m_ProgramName, m_OutputFormat, m_IsHtml, m_ShowGi,
                                 m_IsTwoSequences  &&  !m_IsDbScan, raw_score_only);
    CDisplaySeqalign display(aln_set, *m_Scope, &masks, nullptr, m_MatrixName);
    s_SetViewDefaults(display, m_DbName, m_DbIsProtein, m_LineLength, m_ProgramName,
                      m_QueryGeneticCode, m_DbGeneticCode);
    display.SetViewOptions(flags);
    if (m_LongSeqIds) {
        display.SetUseLongIds(true);
    }
    std::vector<TMaskedQueryRegions> subject_masks;
    results.GetSubjectMasks(subject_masks);
    display.SetSubjectMasks(subject_masks);
    display.DisplaySeqalign(m_Out);
}

/////////////////////////////////////////////////////////////////////////////
// The immunoglobulin and pattern-search variants

namespace {

// The structured formats these variants hand over; SAM and the archive
// are not among them.
bool s_IsVariantStructuredFormat(CFormattingArgs::EOutputFormat format)
{
    // The range from eOutfmt_JsonAlignments to eOutfmt_Xml2Single relies on the order of the
    // enumeration, with no format between them that should be printed in another way.
    return format == CFormattingArgs::eOutfmt_Xml
        || format == CFormattingArgs::eOutfmt_AsnText
        || format == CFormattingArgs::eOutfmt_AsnBinary
        || (format >= CFormattingArgs::eOutfmt_JsonAlignments
            &&  format <= CFormattingArgs::eOutfmt_Xml2Single);
}

// Chain types are matched to the alignments by index. A missing entry gives "N/A", which is static
// so that the returned reference stays valid.
const std::string& s_ChainTypeOf(const CIgAnnotation& annot, size_t i)
{
    static const std::string kNone("N/A");
    return i < annot.m_HitChainTypes.size() ? annot.m_HitChainTypes[i] : kNone;
}

// Both ends belong to the interval, so a whole sequence runs from 0 to length - 1 and a single
// residue has equal ends. An unknown strand is left unset.
CRef<CSeq_loc> s_Interval(const CSeq_id& id, TSeqPos from, TSeqPos to,
                          ENa_strand strand = eNa_strand_unknown)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetInt().SetId().Assign(id);
    loc->SetInt().SetFrom(from);
    loc->SetInt().SetTo(to);
    if (strand != eNa_strand_unknown) {
        loc->SetInt().SetStrand(strand);
    }
    return loc;
}

} // namespace

// Copies into the clone record what the table writer has worked out, so the writer needs its
// master fields and annotation set before this call.
void CTovinFormat::s_SetCloneInfo(const CIgTovinTabularInfo& tabinfo,
                                  const CBioseq_Handle& handle, SClone& clone)
{
    CConstRef<CBioseq> bioseq = handle.GetBioseqCore();
    const CSeq_id* first = bioseq->GetFirstId();
    std::string label;
    // A local id says little by itself, so the definition line is used as the label. Otherwise the
    // label comes from the best ranked id.
    if (first  &&  first->IsLocal()) {
        label = sequence::CDeflineGenerator().GenerateDefline(handle);
    } else {
        CRef<CSeq_id> best = CAlignFormatUtil::FindBestChoice(bioseq->GetId(),
                                                              CSeq_id::WorstRank);
        if (best) {
            best->GetLabel(&label);
        }
    }
    // The label is cut to 45 characters, and a shorter one is kept whole.
    clone.query_label = label.substr(0, 45);
    clone.cdr3_nucleotides = tabinfo.m_Cdr3Nucleotides;
    clone.chain_type = tabinfo.m_MasterChainType;
    clone.cdr3_translation = tabinfo.m_Cdr3Translation;
    clone.v_gene = tabinfo.m_VGene.m_Id;
    clone.d_gene = tabinfo.m_DGene.m_Id;
    clone.j_gene = tabinfo.m_JGene.m_Id;
    // The fifth flag is the one read here. With fewer flags the field becomes empty.
    clone.productive = tabinfo.m_AnnotationFlags.size() > 4 ? tabinfo.m_AnnotationFlags[4]
                                                             : std::string();
    int length = 0, matches = 0;
    for (const CIgTovinTabularInfo::SIgDomain* domain : tabinfo.m_Domains) {
        // The domains are weighted by their length: 70 of 75 and 20 of 25 matches give 90 / 100 =
        // 0.9 and not the mean of the two ratios. Domains without a length are skipped.
        if (domain->m_Length > 0) {
            length += domain->m_Length;
            matches += domain->m_Matches;
        }
    }
    // Without any length the identity keeps the value it had, which also avoids a division by
    // zero.
    if (length != 0) {
        clone.identity = double(matches) / length;
    }
}

// Turns a result on the minus strand around, so that later code can read it as plus. It adds the
// reverse complement to the scope as a new sequence, maps the alignments onto it and converts the
// annotated positions. A result without alignments is left as it is, positions included.
void CTovinFormat::x_ReverseQuery(CIgTovinResults& results)
{
    if ( !results.HasAlignments() ) {
        return;
    }
    CBioseq_Handle query = x_QueryHandle(results);
    if ( !query ) {
        CObject::ThrowNullPointerException();
    }
    const TSeqPos length = query.GetBioseqLength();
    const CSeq_id& old_id = *results.GetSeqId();
    // A minus-strand location over the whole query serves twice: read through a sequence vector it
    // gives the reverse complement, and below it is the source of the mapping.
    CRef<CSeq_loc> minus = s_Interval(old_id, 0, length - 1, eNa_strand_minus);

    // the reverse complement of the whole query, as a sequence of its own
    std::string residues;
    CSeqVector vec(*minus, *m_Scope, CBioseq_Handle::eVectorCoding_Iupac);
    vec.GetSeqData(0, length, residues);
    const std::string id_text = old_id.AsFastaString() + "_reversed";
    CRef<CSeq_id> new_id;
    try {
        // The id text with its suffix may not parse as an id. It is then stored whole as a local
        // string id.
        new_id.Reset(new CSeq_id(id_text));
    } catch (const CException&) {
        new_id.Reset(new CSeq_id);
        new_id->SetLocal().SetStr(id_text);
    }
    CRef<CBioseq> reversed(new CBioseq);
    reversed->SetId().push_back(new_id);
    CSeq_inst& inst = reversed->SetInst();
    inst.SetRepr(CSeq_inst::eRepr_raw);
    inst.SetMol(query.IsSetInst_Mol() ? query.GetInst_Mol() : CSeq_inst::eMol_na);
    inst.SetLength(length);
    inst.SetSeq_data().SetIupacna().Set(residues);
    const std::string title = sequence::CDeflineGenerator().GenerateDefline(query);
    // The title is carried over only for a new id that is local, and only when there is one.
    if (new_id->IsLocal()  &&  !title.empty()) {
        CRef<CSeqdesc> desc(new CSeqdesc);
        desc->SetTitle("reversed|" + title);
        reversed->SetDescr().Set().push_back(desc);
    }
    // The new sequence has to be in the scope before the mapper and the display look for its id.
    m_Scope->AddBioseq(*reversed);

    // Maps the minus strand of the old query onto the plus strand of the new one, so the first
    // residue of one meets the last of the other.
    CSeq_loc_Mapper mapper(*minus, *s_Interval(*new_id, 0, length - 1, eNa_strand_plus),
                           m_Scope.GetPointer());
    CRef<CSeq_align_set> mapped(new CSeq_align_set);
    // Makes the list exist even if no alignment can be mapped, so that later reads find an empty
    // list.
    mapped->Set();
    // Row 0 is the query. Its number is passed on so that the mapping applies to this row and the
    // subject row keeps its id.
    size_t row = 0;
    for (const CRef<CSeq_align>& aln : results.GetSeqAlign()->Get()) {
        CRef<CSeq_align> turned = mapper.x_MapSeq_align(*aln, &row);
        // An alignment that cannot be mapped comes back empty and is dropped.
        if (turned) {
            mapped->Set().push_back(turned);
        }
    }
    results.SetSeqAlign(mapped);

    // positions on the turned-around query
    CIgAnnotation& annot = results.SetIgAnnotation();
    const int len = int(length);
    // The three gene ranges have an open end, so turning them swaps the ends without taking off
    // one. On a query of 100, the range 10 to 30 becomes 70 to 90. A pair with a negative member
    // is unset and stays so.
    for (int gene = 0; gene < 3; ++gene) {
        int& start = annot.m_GeneRanges[2 * gene];
        int& end = annot.m_GeneRanges[2 * gene + 1];
        if (start >= 0  &&  end >= 0) {
            const int new_start = len - end;
            end = len - start;
            start = new_start;
        }
    }
    for (int& p : annot.m_QueryDomains) {
        if (p >= 0) {
            // These are single positions, so one is taken off: on a query of 100, position 10
            // becomes 89. A position equal to the length would give -1, which means unset, and is
            // raised to 0.
            p = std::max(0, len - 1 - p);
        }
    }
    for (int& p : annot.m_FramePositions) {
        if (p >= 0) {
            // The same conversion as for the domains, but without the lower bound.
            p = len - 1 - p;
        }
    }
}

// Writes one immunoglobulin result as a table. The first alignment supplies the master fields, the
// annotation adds genes and domains, and only then come the clone record, the header and the
// lines.
void CTovinFormat::x_PrintIgTabularReport(const CIgTovinResults& results, SClone& clone,
                                          bool fill_clone)
{
    // The domain system for the header comes from these options, and one of the constructors
    // leaves them null, so the case is stopped here.
    if ( !m_IgOptions ) {
        CObject::ThrowNullPointerException();
    }
    const CIgAnnotation& annot = results.GetIgAnnotation();
    CIgTovinTabularInfo tabinfo(m_Out, m_CustomFormatSpec,
                                m_OutputFormat == CFormattingArgs::eOutfmt_CommaSeparated
                                    ? CTovinTabularInfo::eComma
                                    : CTovinTabularInfo::eTab);
    std::string label = m_ProgramName;
    NStr::ToUpper(label);
    // The name gets a prefix in the header: "tovinn" becomes "IGTOVINN".
    label = "IG" + label;
    if (m_IsHtml) {
        m_Out << "<html><body><pre>\n";
    }
    CBioseq_Handle query = x_QueryHandle(results);
    if ( !query ) {
        CObject::ThrowNullPointerException();
    }
    CConstRef<CBioseq> subject;
    if (m_DbName.empty()) {
        subject = x_CreateSubjectBioseq();
    }
    if (results.HasAlignments()) {
        CConstRef<CSeq_align_set> aln_set = results.GetSeqAlign();
        // The first alignment stands for the whole result. This has to precede SetIgAnnotation and
        // s_SetCloneInfo, which build on the master fields.
        tabinfo.SetMasterFields(*aln_set->Get().front(), *m_Scope, s_ChainTypeOf(annot, 0),
                                annot.m_QueryChainType, &m_ScoreMatrix);
        tabinfo.SetIgAnnotation(annot, *m_IgOptions);
        if (fill_clone) {
            s_SetCloneInfo(tabinfo, query, clone);
        }
        tabinfo.PrintHeader(label, *query.GetBioseqCore(), m_DbName,
                            m_IgOptions->m_DomainSystem, results.GetRID(), kNoIteration,
                            aln_set.GetPointer(), subject);
        // Counts along with the alignments to pick each one's chain type, so the list of types has
        // to follow the same order.
        size_t i = 0;
        for (const CRef<CSeq_align>& aln : aln_set->Get()) {
            tabinfo.SetFields(*aln, *m_Scope, s_ChainTypeOf(annot, i++), annot.m_QueryChainType,
                              &m_ScoreMatrix);
            tabinfo.Print();
        }
    } else {
        // Without hits the header is still written, with a null alignment set in place of the
        // hits.
        tabinfo.PrintHeader(label, *query.GetBioseqCore(), m_DbName,
                            m_IgOptions->m_DomainSystem, results.GetRID(), kNoIteration,
                            nullptr, subject);
    }
    if (m_IsHtml) {
        m_Out << "\n</pre></body></html>\n";
    }
}

// The immunoglobulin form of the report. It changes the result it is given: a minus-strand query
// is turned around, and the start of CDR3 may be moved. The clone record is filled only on request
// and only if there are alignments, in the tabular and the text form.
void CTovinFormat::PrintOneResultSet(CIgTovinResults& results,
                                     CConstRef<CTovinQueryVector> queries, SClone& clone,
                                     bool fill_clone, unsigned int /*itr_num*/)
{
    // Cleared at the start, so a query that stops early does not show the nucleotides or chain
    // type of the one before it.
    clone.cdr3_nucleotides.clear();
    clone.chain_type.clear();
    if (m_IsRemote  &&  !s_AnyLocalQueryId(queries)) {
        ResetScopeHistory();
    }
    ++m_QueriesFormatted;
    if (s_IsVariantStructuredFormat(m_OutputFormat)) {
        x_PrintStructuredReport(results, queries);
        return;
    }
    if ( !s_PostMessages(results) ) {
        return;
    }
    CIgAnnotation& annot = results.SetIgAnnotation();
    // The turn has to come before any annotated position is read, because it replaces them all.
    if (annot.m_MinusStrand) {
        x_ReverseQuery(results);
    }
    // Each region takes two places in the array, so place 9 is the end of the fifth one, FR3.
    const int fr3_end = annot.m_QueryDomains[9];
    if (annot.m_Cdr3End > 0  &&  fr3_end > 0  &&  fr3_end < annot.m_Cdr3End) {
        // CDR3 is made to begin right behind FR3: with FR3 ending at 95 and CDR3 at 110, it starts
        // at 96. The change is skipped if either end is unset or FR3 reaches past CDR3.
        annot.m_Cdr3Start = fr3_end + 1;
    }
    if (s_IsTabularFormat(m_OutputFormat)) {
        // the commented form for the rest of the run
        m_OutputFormat = CFormattingArgs::eOutfmt_CommentedTabular;
        x_PrintIgTabularReport(results, clone, fill_clone);
        return;
    }
    if (m_OutputFormat == CFormattingArgs::eOutfmt_OrganismReport) {
        s_WriteTaxHeading(m_Out, m_IsHtml);
        x_PrintTaxReport(results);
        return;
    }

    if ( !m_IgOptions ) {
        CObject::ThrowNullPointerException();
    }
    CBioseq_Handle query = x_QueryHandle(results);
    if ( !query ) {
        CObject::ThrowNullPointerException();
    }
    m_Out << "\n\n";
    CAlignFormatUtil::AcknowledgeTovinQuery(*query.GetBioseqCore(), kFormatLineLength, m_Out,
                                            m_BelieveQuery, m_IsHtml, false, results.GetRID());
    // Without hits the report goes straight to the statistics, as the summary and the alignments
    // below read the first alignment.
    if ( !results.HasAlignments() ) {
        x_PrintOneQueryFooter(*results.GetAncillaryData());
        return;
    }
    CConstRef<CSeq_align_set> aln_set = results.GetSeqAlign();
    x_DisplayDeflines(aln_set, kNoIteration, TSeqIdHandles());
    m_Out << "\n";
    {
        CIgTovinTabularInfo tabinfo(m_Out, m_CustomFormatSpec,
                                    m_OutputFormat == CFormattingArgs::eOutfmt_CommaSeparated
                                        ? CTovinTabularInfo::eComma
                                        : CTovinTabularInfo::eTab);
        // The same order as in the tabular report: master fields, annotation, then the clone
        // record that reads both.
        tabinfo.SetMasterFields(*aln_set->Get().front(), *m_Scope, s_ChainTypeOf(annot, 0),
                                annot.m_QueryChainType, &m_ScoreMatrix);
        tabinfo.SetIgAnnotation(annot, *m_IgOptions);
        if (fill_clone) {
            s_SetCloneInfo(tabinfo, query, clone);
        }
        m_Out << "Domain classification requested: " << m_IgOptions->m_DomainSystem << "\n\n";
        if (m_IsHtml) {
            tabinfo.PrintHtmlSummary();
        } else {
            tabinfo.PrintMasterAlign();
        }
    }

    // the framework and complementarity-determining regions under the rows
    const bool kabat = m_IgOptions->m_DomainSystem == "kabat";
    static const char* const kNames[2][6] = {
        {"FR1", "CDR1", "FR2", "CDR2", "FR3", "CDR3"},
        {"FR1-IMGT", "CDR1-IMGT", "FR2-IMGT", "CDR2-IMGT", "FR3-IMGT", "CDR3-IMGT"}};
    // Row 0 of the first alignment is the query and row 1 its best germline match. The regions are
    // placed on these two ids.
    const CSeq_id& query_id = aln_set->Get().front()->GetSeq_id(0);
    const CSeq_id& germline_id = aln_set->Get().front()->GetSeq_id(1);
    std::list<CRef<CDisplaySeqalign::DomainInfo>> domains;
    // The first five regions sit in pairs of start and end, at 2 * i and 2 * i + 1. CDR3 has
    // fields of its own and follows after the loop.
    for (int i = 0; i < 5; ++i) {
        const int start = annot.m_QueryDomains[2 * i];
        const int end = annot.m_QueryDomains[2 * i + 1];
        // A negative start means that the region was not found, and an end before the start cannot
        // form an interval. Either way the region is left out.
        if (start < 0  ||  end < start) {
            continue;
        }
        CRef<CDisplaySeqalign::DomainInfo> domain(new CDisplaySeqalign::DomainInfo);
        domain->seqloc = s_Interval(query_id, TSeqPos(start), TSeqPos(end));
        const int g_start = annot.m_GermlineDomains[2 * i];
        const int g_end = annot.m_GermlineDomains[2 * i + 1];
        // Interval positions are unsigned, so an unset germline end is replaced and the two flags
        // below record that it was not real. A start of -1 with an end of 40 gives 0 to 40 with an
        // invalid start. A start of 12 with an end of -1 gives 12 to 12 with an invalid stop.
        domain->subjectSeqloc = s_Interval(germline_id, TSeqPos(std::max(g_start, 0)),
                                           TSeqPos(std::max(g_end, std::max(g_start, 0))));
        domain->isSubjectStartValid = g_start >= 0;
        domain->isSubjectStopValid = g_end >= 0;
        domain->domainName = kNames[kabat ? 0 : 1][i];
        domains.push_back(domain);
    }
    if (annot.m_Cdr3Start > 0  &&  annot.m_Cdr3End > 0  &&  annot.m_Cdr3Start <= annot.m_Cdr3End) {
        CRef<CDisplaySeqalign::DomainInfo> domain(new CDisplaySeqalign::DomainInfo);
        domain->seqloc = s_Interval(query_id, TSeqPos(annot.m_Cdr3Start),
                                    TSeqPos(annot.m_Cdr3End));
        // No germline range is looked up for CDR3, so a single position only fills the field.
        domain->subjectSeqloc = s_Interval(germline_id, 0, 0);
        domain->domainName = kNames[kabat ? 0 : 1][5];
        domains.push_back(domain);
    }

    TMaskedQueryRegions masks;
    results.GetMaskedQueryRegions(masks);
    CDisplaySeqalign display(*aln_set, *m_Scope, &masks, nullptr, m_MatrixName);
    int flags = CDisplaySeqalign::eQueryAnchored | CDisplaySeqalign::eNewWindowLinks |
                CDisplaySeqalign::eEndGapDashes | CDisplaySeqalign::eAlignStatsColumn;
    // Dots for identical residues are the default here, and only the flat form without identities
    // goes without them.
    if (m_OutputFormat != CFormattingArgs::eOutfmt_FlatQueryAnchoredNoIdentities) {
        flags |= CDisplaySeqalign::eIdentityDots;
    }
    if (m_IsHtml) {
        flags |= CDisplaySeqalign::eHtmlView | CDisplaySeqalign::eSubjectIdAnchors;
    }
    const int frame_start = annot.m_FramePositions[0];
    if (frame_start >= 0  &&  m_IgOptions->m_ShowTranslation) {
        flags |= CDisplaySeqalign::eLocalSeqTranslation;
        // The remainder gives the reading frame: a frame start at 7 shifts the translation by 1. A
        // negative start means that no frame is known, and the translation is left out.
        display.SetTranslationOffset(frame_start % 3);
    }
    s_SetViewDefaults(display, m_DbName, m_DbIsProtein, m_LineLength, m_ProgramName,
                      m_QueryGeneticCode, m_DbGeneticCode);
    display.SetViewOptions(flags);
    // The list is passed by address and has to live until DisplaySeqalign returns.
    display.SetDomainList(&domains);
    if (m_IsHtml) {
        m_Out << "\n<CENTER><b><FONT color=\"green\">Alignments</FONT></b></CENTER>";
    } else {
        m_Out << "\nAlignments";
    }
    m_Out << "\n";
    display.DisplaySeqalign(m_Out);
    x_PrintOneQueryFooter(*results.GetAncillaryData());
}

// Prints a pattern search, where result i belongs to pattern occurrence i. The first result also
// speaks for the query as a whole: its id, pattern data and statistics are used for the heading
// and the footer.
void CTovinFormat::PrintPhiResult(const CSearchResultSet& result_set,
                                  CConstRef<CTovinQueryVector> queries, unsigned int itr_num,
                                  const TSeqIdHandles& prev_seqids)
{
    if (m_IsRemote  &&  !s_AnyLocalQueryId(queries)) {
        ResetScopeHistory();
    }
    if (result_set.size() == 0) {
        return;
    }
    if (s_IsVariantStructuredFormat(m_OutputFormat)) {
        for (size_t i = 0; i < result_set.size(); ++i) {
            x_PrintStructuredReport(result_set[i], queries);
        }
        return;
    }
    for (size_t i = 0; i < result_set.size(); ++i) {
        const CSearchResults& results = result_set[i];
        // Here the messages go into the report itself and not to the diagnostics. The first error
        // ends the report for all occurrences, after any warnings of the results before it.
        if (results.HasErrors()) {
            m_Out << "\n" << results.GetErrorStrings() << "\n";
            return;
        }
        if (results.HasWarnings()) {
            m_Out << "\n" << results.GetWarningStrings() << "\n";
        }
    }
    if (s_IsTabularFormat(m_OutputFormat)) {
        for (size_t i = 0; i < result_set.size(); ++i) {
            // Each occurrence is written as a table of its own, so the commented form repeats its
            // header.
            x_PrintTabularReport(result_set[i], itr_num);
        }
        return;
    }
    const CSearchResults& first = result_set[0];
    if (m_OutputFormat == CFormattingArgs::eOutfmt_OrganismReport) {
        s_WriteTaxHeading(m_Out, m_IsHtml);
        x_PrintTaxReport(first);
        return;
    }
    if (itr_num != kNoIteration) {
        m_Out << "Results from round " << itr_num << "\n";
    }
    CBioseq_Handle query = x_QueryHandle(first);
    if ( !query ) {
        CObject::ThrowNullPointerException();
    }
    m_Out << "\n\n";
    CAlignFormatUtil::AcknowledgeTovinQuery(*query.GetBioseqCore(), kFormatLineLength, m_Out,
                                            m_BelieveQuery, m_IsHtml, false, first.GetRID());
    const SPHIQueryInfo* phi = first.GetPhiQueryInfo();
    // Stays empty without pattern data, so the loop over the occurrences does not run and phi is
    // not followed when it is null.
    std::vector<int> offsets;
    if (phi) {
        for (int i = 0; i < phi->num_occurrences; ++i) {
            offsets.push_back(phi->occurrences[i].offset);
        }
        CAlignFormatUtil::PrintPhiInfo(phi->num_occurrences,
                                       phi->pattern_text ? phi->pattern_text : "",
                                       phi->probability, offsets, m_Out);
    }
    // The description lists depend on the first result: if it has no alignments, the lists of the
    // others are not printed either.
    if (first.HasAlignments()) {
        for (size_t i = 0; i < result_set.size(); ++i) {
            if (result_set[i].HasAlignments()) {
                x_DisplayDeflines(result_set[i].GetSeqAlign(), itr_num, prev_seqids);
            }
        }
    }
    m_Out << "\n";
    const int flags = s_SetFlags(m_ProgramName, m_OutputFormat, m_IsHtml, m_ShowGi,
                                 m_IsTwoSequences  &&  !m_IsDbScan, m_NoKAStatistics);
    for (size_t i = 0; i < offsets.size(); ++i) {
        m_Out << "\nSignificant alignments for pattern occurrence " << i + 1 << " at position "
              << offsets[i] + 1 << "\n\n";
        // The heading is printed for each occurrence, even if there is no result or no alignment
        // to show under it.
        if (i >= result_set.size()  ||  !result_set[i].HasAlignments()) {
            continue;
        }
        const CSearchResults& results = result_set[i];
        CSeq_align_set shown;
        CAlignFormatUtil::PruneSeqalign(*results.GetSeqAlign(), shown, m_NumAlignments);
        TMaskedQueryRegions masks;
        results.GetMaskedQueryRegions(masks);
        CRef<CDisplaySeqalign::FeatureInfo> pattern(new CDisplaySeqalign::FeatureInfo);
        const int length = phi->occurrences[i].length;
        // The last position is part of the pattern: offset 5 and length 4 mark 5 to 8. A length of
        // 0 is treated as 1, so the end does not fall before the start.
        pattern->seqloc = s_Interval(*results.GetSeqId(), TSeqPos(offsets[i]),
                                     TSeqPos(offsets[i] + std::max(length, 1) - 1));
        pattern->featureChar = '*';
        pattern->featureId = "pattern";
        // The list holds plain pointers. The reference in pattern keeps the feature alive until
        // the display below is done.
        std::list<CDisplaySeqalign::FeatureInfo*> features{pattern.GetPointer()};
        CDisplaySeqalign display(shown, *m_Scope, &masks, &features, m_MatrixName);
        s_SetViewDefaults(display, m_DbName, m_DbIsProtein, m_LineLength, m_ProgramName,
                          m_QueryGeneticCode, m_DbGeneticCode);
        display.SetViewOptions(flags);
        display.DisplaySeqalign(m_Out);
        m_Out << "\n";
    }
    x_PrintOneQueryFooter(*first.GetAncillaryData());
}

}  // namespace vorn
