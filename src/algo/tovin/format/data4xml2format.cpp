/*
 * Gathers what an XML report needs to know about one query: search options, database or subject
 * identity, score matrix, masks and the outcome of one or more iterations. The constructors check
 * the options and scope first, then record the database or the subjects, then store the results
 * through x_InitResults. Alignments, statistics and messages sit in parallel vectors, and the
 * getters that take an iteration number check it with x_CheckIndex before reading them. The other
 * getters read straight from the shared options object or the query. Bad input is reported by
 * throwing, so a constructor that returns has passed its checks.
 */
#include <algo/tovin/format/data4xml2format.hpp>

#include "report_data_util.hpp"

#include <algo/tovin/core/tovin_def.hpp>
#include <corelib/vornexpt.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <cstdlib>

namespace vorn {

using namespace objects;
using namespace tovin;
using align_format::CAlignFormatUtil;

namespace {

// Does not return, which is why the checks that call it have no return or else after them. The
// prefix marks the source of the message, as in "tovinxml2: Empty scope".
void s_Throw(const std::string& what)
{
    VORN_THROW(CException, eUnknown, "tovinxml2: " + what);
}

}  // namespace

// Database search with a single result, so the vectors end up with one entry and the valid
// iteration number is 0.
CCmdLineTovinXML2ReportData::CCmdLineTovinXML2ReportData(CConstRef<CTovinSearchQuery> query,
                                                         const CSearchResults& results,
                                                         CConstRef<CTovinOptions> opts,
                                                         CRef<CScope> scope,
                                                         const TDbInfo& dbsInfo)
    : m_Query(query), m_Options(opts), m_Scope(scope), m_NumSequences(0), m_NumBases(0),
      m_TaxDBFound(false), m_IsTv2seq(false), m_IsIterative(false)
{
    x_InitCommon(opts);
    x_InitDB(dbsInfo);
    results.GetMaskedQueryRegions(m_QueryMasks);
    x_InitResults(results);
}

// Same steps for a search against subject sequences: m_IsTv2seq is true and the subject ids take
// the place of the database name and totals.
CCmdLineTovinXML2ReportData::CCmdLineTovinXML2ReportData(
    CConstRef<CTovinSearchQuery> query, const CSearchResults& results,
    CConstRef<CTovinOptions> opts, CRef<CScope> scope,
    CConstRef<ITovinSeqInfoSrc> subjectsInfo)
    : m_Query(query), m_Options(opts), m_Scope(scope), m_NumSequences(0), m_NumBases(0),
      m_TaxDBFound(false), m_IsTv2seq(true), m_IsIterative(false)
{
    x_InitCommon(opts);
    x_InitSubjects(subjectsInfo);
    results.GetMaskedQueryRegions(m_QueryMasks);
    x_InitResults(results);
}

// Several results for the same query, one per iteration. They are stored in set order, so
// iteration number i refers to results[i].
CCmdLineTovinXML2ReportData::CCmdLineTovinXML2ReportData(CConstRef<CTovinSearchQuery> query,
                                                         const CSearchResultSet& results,
                                                         CConstRef<CTovinOptions> opts,
                                                         CRef<CScope> scope,
                                                         const TDbInfo& dbsInfo)
    : m_Query(query), m_Options(opts), m_Scope(scope), m_NumSequences(0), m_NumBases(0),
      m_TaxDBFound(false), m_IsTv2seq(false), m_IsIterative(false)
{
    x_InitCommon(opts);
    x_InitDB(dbsInfo);
    if ( !results.empty() ) {
        // The iterations share one query, so the masks are read once, from the first result. An
        // empty set has no first result to read, hence the test.
        results[0].GetMaskedQueryRegions(m_QueryMasks);
    }
    for (const CRef<CSearchResults>& r : results) {
        x_InitResults(*r);
    }
}

CCmdLineTovinXML2ReportData::CCmdLineTovinXML2ReportData(
    CConstRef<CTovinSearchQuery> query, const CSearchResultSet& results,
    CConstRef<CTovinOptions> opts, CRef<CScope> scope,
    CConstRef<ITovinSeqInfoSrc> subjectsInfo)
    : m_Query(query), m_Options(opts), m_Scope(scope), m_NumSequences(0), m_NumBases(0),
      m_TaxDBFound(false), m_IsTv2seq(true), m_IsIterative(false)
{
    x_InitCommon(opts);
    x_InitSubjects(subjectsInfo);
    if ( !results.empty() ) {
        results[0].GetMaskedQueryRegions(m_QueryMasks);
    }
    for (const CRef<CSearchResults>& r : results) {
        x_InitResults(*r);
    }
}

CCmdLineTovinXML2ReportData::~CCmdLineTovinXML2ReportData(void)
{
}

// Relies on m_Options already being set by the constructor's initializer list, because
// x_FillScoreMatrix reads that member and not the opts argument. The null checks have to stay
// ahead of the first use of opts.
void CCmdLineTovinXML2ReportData::x_InitCommon(CConstRef<CTovinOptions> opts)
{
    if (opts.Empty()) {
        s_Throw("Empty tovin options");
    }
    if (m_Scope.Empty()) {
        s_Throw("Empty scope");
    }
    x_FillScoreMatrix(opts->GetMatrixName());
    // An empty path means that the taxonomy index file could not be located.
    m_TaxDBFound = !SeqDB_ResolveDbPath(kSeqDBTaxIndexFileName).empty();
    m_IsIterative = opts->IsIterativeSearch();
}

// Adds up all databases of the search. Entries named a and b with 10 and 5 sequences give the name
// "a b" and m_NumSequences 15. It appends to the members, so it must run once per object.
void CCmdLineTovinXML2ReportData::x_InitDB(const TDbInfo& dbsInfo)
{
    if (dbsInfo.empty()) {
        s_Throw("Empty db info");
    }
    for (const CAlignFormatUtil::SDbInfo& info : dbsInfo) {
        m_DbName += (m_DbName.empty() ? "" : " ") + info.db_names;
        m_NumSequences += info.sequence_count;
        m_NumBases += info.total_letters;
    }
}

void CCmdLineTovinXML2ReportData::x_InitSubjects(CConstRef<ITovinSeqInfoSrc> subjectsInfo)
{
    if (subjectsInfo->Size() == 0) {
        s_Throw("Empty seq info src");
    }
    // Ids are appended in source order, so m_SubjectIds[i] names subject i.
    for (Uint4 i = 0; i < subjectsInfo->Size(); ++i) {
        m_SubjectIds.push_back(CAlignFormatUtil::GetSeqIdString(subjectsInfo->GetId(i), true));
    }
}

// The three vectors must grow together, since one iteration number indexes all of them.
void CCmdLineTovinXML2ReportData::x_InitResults(const CSearchResults& results)
{
    m_Alignments.push_back(results.GetSeqAlign());
    m_AncillaryData.push_back(results.GetAncillaryData());
    m_Errors.push_back(ReportMessage(results));
}

// A null name leaves m_Matrix unset. A name without a standard table leaves the cells at zero for
// the programs that FillFormattingScoreRows lets through, and an all-zero matrix is then stored.
// For other programs its exception leaves the constructor.
void CCmdLineTovinXML2ReportData::x_FillScoreMatrix(const char* matrix_name)
{
    if ( !matrix_name ) {
        return;
    }
    std::vector<int> cells(kFormattingMatrixSize * kFormattingMatrixSize, 0);
    int* rows[kFormattingMatrixSize];
    for (unsigned int r = 0; r < kFormattingMatrixSize; ++r) {
        // The rows are slices of one flat buffer: row 2 begins at cell 2 * kFormattingMatrixSize.
        rows[r] = &cells[r * kFormattingMatrixSize];
    }
    FillFormattingScoreRows(matrix_name, *m_Options, rows);
    m_Matrix.reset(
        new CTovinFormattingMatrix(rows, kFormattingMatrixSize, kFormattingMatrixSize));
}

// Valid numbers run from 0 to GetNumOfSearchResults() - 1. With 3 results, 2 passes while 3 and -1
// throw.
void CCmdLineTovinXML2ReportData::x_CheckIndex(int num) const
{
    if (num < 0  ||  num >= GetNumOfSearchResults()) {
        s_Throw("Invalid iteration number");
    }
}

std::string CCmdLineTovinXML2ReportData::GetTovinProgramName(void) const
{
    // The task is tested before the program type, so this name wins over the one the type would
    // give.
    if (m_Options->GetProgram() == eVaredEdavi) {
        return "varededavi";
    }
    return Tovin_ProgramNameFromType(m_Options->GetProgramType());
}

EProgram CCmdLineTovinXML2ReportData::GetTovinTask(void) const
{
    return m_Options->GetProgram();
}

double CCmdLineTovinXML2ReportData::GetEvalueThreshold(void) const
{
    return m_Options->GetEvalueThreshold();
}

int CCmdLineTovinXML2ReportData::GetGapOpeningCost(void) const
{
    return m_Options->GetGapOpeningCost();
}

int CCmdLineTovinXML2ReportData::GetGapExtensionCost(void) const
{
    return m_Options->GetGapExtensionCost();
}

int CCmdLineTovinXML2ReportData::GetMatchReward(void) const
{
    return m_Options->GetMatchReward();
}

int CCmdLineTovinXML2ReportData::GetMismatchPenalty(void) const
{
    return m_Options->GetMismatchPenalty();
}

std::string CCmdLineTovinXML2ReportData::GetPHIPattern(void) const
{
    const char* pattern = m_Options->GetPHIPattern();
    // A std::string must not be built from a null pointer, so a missing pattern becomes an empty
    // string.
    return pattern ? pattern : "";
}

std::string CCmdLineTovinXML2ReportData::GetFilterString(void) const
{
    char* filter = m_Options->GetFilterString();
    if ( !filter ) {
        return "";
    }
    // The options hand over a C buffer that this method has to release, so the text is copied
    // before free.
    std::string text = filter;
    free(filter);
    return text;
}

std::string CCmdLineTovinXML2ReportData::GetMatrixName(void) const
{
    const char* name = m_Options->GetMatrixName();
    return name ? name : "";
}

CConstRef<CSeq_loc> CCmdLineTovinXML2ReportData::GetQuerySeqLoc(void) const
{
    return m_Query->GetSeqLoc();
}

int CCmdLineTovinXML2ReportData::GetLengthAdjustment(int num) const
{
    x_CheckIndex(num);
    return static_cast<int>(m_AncillaryData[num]->GetLengthAdjustment());
}

Int8 CCmdLineTovinXML2ReportData::GetEffectiveSearchSpace(int num) const
{
    x_CheckIndex(num);
    return m_AncillaryData[num]->GetSearchSpace();
}

// The pointer to member picks the field, which lets the lambda, K and H getters share one index
// check and one choice of Karlin block.
double CCmdLineTovinXML2ReportData::x_KarlinValue(int num, double Tovin_KarlinBlk::*member) const
{
    x_CheckIndex(num);
    return ReportKarlinValue(*m_AncillaryData[num], member);
}

double CCmdLineTovinXML2ReportData::GetLambda(int num) const
{
    return x_KarlinValue(num, &Tovin_KarlinBlk::lambda);
}

double CCmdLineTovinXML2ReportData::GetKappa(int num) const
{
    return x_KarlinValue(num, &Tovin_KarlinBlk::k);
}

double CCmdLineTovinXML2ReportData::GetEntropy(int num) const
{
    return x_KarlinValue(num, &Tovin_KarlinBlk::h);
}

CConstRef<CSeq_align_set> CCmdLineTovinXML2ReportData::GetAlignmentSet(int num) const
{
    x_CheckIndex(num);
    return m_Alignments[num];
}

int CCmdLineTovinXML2ReportData::GetQueryGeneticCode(void) const
{
    // A genetic code has meaning only when the query is translated; otherwise 0 is reported,
    // whatever the options hold.
    return Tovin_QueryIsTranslated(m_Options->GetProgramType())
               ? m_Options->GetQueryGeneticCode() : 0;
}

int CCmdLineTovinXML2ReportData::GetDbGeneticCode(void) const
{
    // Same rule for the subject side: 0 unless the program translates its subjects.
    return Tovin_SubjectIsTranslated(m_Options->GetProgramType())
               ? m_Options->GetDbGeneticCode() : 0;
}

bool CCmdLineTovinXML2ReportData::IsGappedSearch(void) const
{
    return m_Options->GetGappedMode();
}

int CCmdLineTovinXML2ReportData::GetCompositionBasedStats(void) const
{
    return static_cast<int>(m_Options->GetCompositionBasedStats());
}

bool CCmdLineTovinXML2ReportData::IsIterativeSearch(void) const
{
    return m_Options->IsIterativeSearch();
}

}  // namespace vorn
