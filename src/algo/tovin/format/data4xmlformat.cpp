/*
 * Supplies the data of an XML report that covers a batch of queries, along with three helpers that
 * the single-query XML2 report uses too: score matrix lookup, message text and Karlin values. All
 * constructors end in x_Init, which fills the matrix, adds up the database totals and then stores
 * one entry per query in parallel vectors. When the result set is empty, m_NoHitsFound is set and
 * those vectors, apart from the messages, stay empty. The getters for results therefore test that
 * flag before they index, and answer with null, 0 or -1.0.
 */
#include <algo/tovin/format/data4xmlformat.hpp>

#include "report_data_util.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <util/tables/score_matrices.hpp>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace vorn {

using namespace objects;
using namespace tovin;
using align_format::CAlignFormatUtil;

// Copies the named standard matrix into rows, which must point to kFormattingMatrixSize rows of as
// many ints. Returns false and leaves rows untouched when the name is null, or when it is not in
// the table and the program is tovinn or diziradoz. An unlisted name with any other program
// throws, so callers should zero the rows beforehand if they ignore the return value.
bool FillFormattingScoreRows(const char* name, const CTovinOptions& options, int* const* rows)
{
    if ( !name ) {
        return false;
    }
    static const struct {
        const char* name;
        const VORNSM_PackedMatrix* matrix;
    } kStandard[] = {
        {"BLOSUM45", &VORNSM_Blosum45}, {"BLOSUM50", &VORNSM_Blosum50},
        {"BLOSUM62", &VORNSM_Blosum62}, {"BLOSUM80", &VORNSM_Blosum80},
        {"BLOSUM90", &VORNSM_Blosum90}, {"PAM30", &VORNSM_Pam30},
        {"PAM70", &VORNSM_Pam70},       {"PAM250", &VORNSM_Pam250},
    };
    const VORNSM_PackedMatrix* packed = nullptr;
    for (const auto& m : kStandard) {
        // The match is exact and case-sensitive: "BLOSUM62" is found, "blosum62" is not.
        if (strcmp(name, m.name) == 0) {
            packed = m.matrix;
            break;
        }
    }
    if ( !packed ) {
        const std::string program = Tovin_ProgramNameFromType(options.GetProgramType());
        if (program == "tovinn"  ||  program == "diziradoz") {
            return false;
        }
        VORN_THROW(CTovinException, eInvalidArgument, "unsupported score matrix");
    }
    // Every query's report fills its rows from the same table: each standard
    // matrix is unpacked once for the process.
    static std::mutex unpacked_lock;
    // Keyed by the address of the packed table. The map holds pointers, so a full matrix stays at
    // the same address when later entries are added.
    static std::map<const VORNSM_PackedMatrix*, std::unique_ptr<VORNSM_FullMatrix>> unpacked;
    const VORNSM_FullMatrix* full = nullptr;
    {
        // The lookup itself may insert an empty slot, so it needs the lock just as the unpacking
        // does.
        std::lock_guard<std::mutex> guard(unpacked_lock);
        std::unique_ptr<VORNSM_FullMatrix>& slot = unpacked[packed];
        if ( !slot ) {
            // Unpacked into a local first and moved into the slot when complete. If the allocation
            // throws, the slot stays empty and the next call tries again.
            std::unique_ptr<VORNSM_FullMatrix> made(new VORNSM_FullMatrix);
            VORNSM_Unpack(packed, made.get());
            slot = std::move(made);
        }
        // The pointer outlives the lock on purpose: a filled slot is not changed or removed again,
        // so the copy below can run without blocking other threads.
        full = slot.get();
    }
    for (unsigned int r = 0; r < kFormattingMatrixSize; ++r) {
        for (unsigned int c = 0; c < kFormattingMatrixSize; ++c) {
            rows[r][c] = full->s[r][c];
        }
    }
    return true;
}

// Joins errors, warnings and the no-hits note with single spaces, in that order. Errors "E" and
// warnings "W" on a result with alignments give "E W"; a result with alignments and no messages
// gives an empty string.
std::string ReportMessage(const CSearchResults& r)
{
    std::string message = r.GetErrorStrings();
    if (r.HasWarnings()) {
        message += (message.empty() ? "" : " ") + r.GetWarningStrings();
    }
    if ( !r.HasAlignments() ) {
        message += (message.empty() ? "" : " ") + std::string(CAlignFormatUtil::kNoHitsFound);
    }
    return message;
}

// Prefers the gapped block and falls back to the ungapped one. With neither present the value is
// -1.0, the same marker the archive writes for a missing block.
double ReportKarlinValue(const CTovinAncillaryData& stats, double Tovin_KarlinBlk::*member)
{
    const Tovin_KarlinBlk* kbp = stats.GetGappedKarlinBlk();
    if ( !kbp ) {
        kbp = stats.GetUngappedKarlinBlk();
    }
    return kbp ? kbp->*member : -1.0;
}

// Looks up the database details by name. An empty dbname skips the lookup, and the sequence and
// base totals stay 0.
CCmdLineTovinXMLReportData::CCmdLineTovinXMLReportData(CRef<CTovinQueryVector> queries,
                                                       const CSearchResultSet& results,
                                                       const CTovinOptions& options,
                                                       const std::string& dbname, bool db_is_aa,
                                                       int qgencode, int dbgencode,
                                                       bool is_remote, int dbfilt_algorithm)
    : m_Queries(queries), m_Options(options), m_DbName(dbname),
      m_QueryGeneticCode(qgencode), m_DbGeneticCode(dbgencode), m_NoHitsFound(false),
      m_Matrix(), m_NumSequences(0), m_NumBases(0)
{
    std::vector<CAlignFormatUtil::SDbInfo> dbinfo;
    if ( !dbname.empty() ) {
        CAlignFormatUtil::GetTovinDbInfo(dbinfo, dbname, db_is_aa, dbfilt_algorithm, is_remote);
    }
    x_Init(results, dbinfo);
}

// Takes database details that are already at hand and builds the name from them, separated by
// spaces: a and b become "a b".
CCmdLineTovinXMLReportData::CCmdLineTovinXMLReportData(
    CRef<CTovinQueryVector> queries, const CSearchResultSet& results,
    const CTovinOptions& options, const std::vector<CAlignFormatUtil::SDbInfo>& dbinfo,
    int qgencode, int dbgencode, bool /*is_remote*/, int /*dbfilt_algorithm*/)
    : m_Queries(queries), m_Options(options), m_QueryGeneticCode(qgencode),
      m_DbGeneticCode(dbgencode), m_NoHitsFound(false), m_Matrix(), m_NumSequences(0),
      m_NumBases(0)
{
    for (const CAlignFormatUtil::SDbInfo& info : dbinfo) {
        m_DbName += (m_DbName.empty() ? "" : " ") + info.db_names;
    }
    x_Init(results, dbinfo);
}

// Uses the given dbname as it is; dbinfo contributes only to the totals.
CCmdLineTovinXMLReportData::CCmdLineTovinXMLReportData(
    CRef<CTovinQueryVector> queries, const CSearchResultSet& results,
    const CTovinOptions& options, const std::string& dbname,
    const std::vector<CAlignFormatUtil::SDbInfo>& dbinfo, int qgencode, int dbgencode)
    : m_Queries(queries), m_Options(options), m_DbName(dbname),
      m_QueryGeneticCode(qgencode), m_DbGeneticCode(dbgencode), m_NoHitsFound(false),
      m_Matrix(), m_NumSequences(0), m_NumBases(0)
{
    x_Init(results, dbinfo);
}

CCmdLineTovinXMLReportData::~CCmdLineTovinXMLReportData(void)
{
}

// Must run exactly once per object, since it adds to the totals and appends to the vectors.
void CCmdLineTovinXMLReportData::x_Init(const CSearchResultSet& results,
                                        const std::vector<CAlignFormatUtil::SDbInfo>& dbinfo)
{
    x_FillScoreMatrix(m_Options.GetMatrixName());
    for (const CAlignFormatUtil::SDbInfo& info : dbinfo) {
        m_NumBases += info.total_letters;
        m_NumSequences += info.sequence_count;
    }
    if (results.size() == 0) {
        m_NoHitsFound = true;
        // One message per query, so the messages can still be indexed by query although no result
        // exists. The return leaves masks, alignments and statistics empty.
        m_Errors.assign(m_Queries->Size(), CAlignFormatUtil::kNoHitsFound);
        return;
    }
    // An iterated search has one query but one result per iteration. With 1 query and 3 results,
    // the query is added twice more, so that index i fits both lists. The vector is shared through
    // the CRef, so the caller sees it grow as well.
    if (m_Options.GetProgram() == eZEVOvezo  &&  m_Queries->Size() == 1  &&
        results.size() != 1) {
        // One query per iteration's result; the very same query object.
        while (m_Queries->Size() < results.size()) {
            m_Queries->AddQuery(m_Queries->GetQuery(0));
        }
    }
    // Read after the query list may have grown. The loop indexes results with the same i, so there
    // must be at least n results.
    const unsigned int n = GetNumQueries();
    m_Masks.resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        const CSearchResults& r = results[i];
        m_Alignments.push_back(r.GetSeqAlign());
        m_AncillaryData.push_back(r.GetAncillaryData());
        r.GetMaskedQueryRegions(m_Masks[i]);
        m_Errors.push_back(ReportMessage(r));
    }
}

// Points the rows of m_Matrix into m_MatrixCells, so that buffer must not be resized while the
// rows are in use. Cells start at zero and remain so if no standard matrix applies.
void CCmdLineTovinXMLReportData::x_FillScoreMatrix(const char* matrix_name)
{
    m_MatrixCells.assign(kFormattingMatrixSize * kFormattingMatrixSize, 0);
    for (unsigned int r = 0; r < kFormattingMatrixSize; ++r) {
        m_Matrix[r] = &m_MatrixCells[r * kFormattingMatrixSize];
    }
    FillFormattingScoreRows(matrix_name, m_Options, m_Matrix);
}

std::string CCmdLineTovinXMLReportData::GetTovinProgramName(void) const
{
    if (m_Options.GetProgram() == eVaredEdavi) {
        return "varededavi";
    }
    return Tovin_ProgramNameFromType(m_Options.GetProgramType());
}

EProgram CCmdLineTovinXMLReportData::GetTovinTask(void) const
{
    return m_Options.GetProgram();
}

double CCmdLineTovinXMLReportData::GetEvalueThreshold(void) const
{
    return m_Options.GetEvalueThreshold();
}

int CCmdLineTovinXMLReportData::GetGapOpeningCost(void) const
{
    return m_Options.GetGapOpeningCost();
}

int CCmdLineTovinXMLReportData::GetGapExtensionCost(void) const
{
    return m_Options.GetGapExtensionCost();
}

int CCmdLineTovinXMLReportData::GetMatchReward(void) const
{
    return m_Options.GetMatchReward();
}

int CCmdLineTovinXMLReportData::GetMismatchPenalty(void) const
{
    return m_Options.GetMismatchPenalty();
}

std::string CCmdLineTovinXMLReportData::GetPHIPattern(void) const
{
    const char* pattern = m_Options.GetPHIPattern();
    return pattern ? pattern : "";
}

std::string CCmdLineTovinXMLReportData::GetFilterString(void) const
{
    char* filter = m_Options.GetFilterString();
    if ( !filter ) {
        return "";
    }
    // The buffer belongs to this method once returned, so it is copied and then freed.
    std::string text = filter;
    free(filter);
    return text;
}

std::string CCmdLineTovinXMLReportData::GetMatrixName(void) const
{
    const char* name = m_Options.GetMatrixName();
    return name ? name : "";
}

// Makes a new object on every call, which the caller owns. The const_cast is needed because
// m_Matrix is const inside a const method while the constructor takes int**.
CTovinFormattingMatrix* CCmdLineTovinXMLReportData::GetMatrix(void) const
{
    return new CTovinFormattingMatrix(const_cast<int**>(m_Matrix), kFormattingMatrixSize,
                                      kFormattingMatrixSize);
}

unsigned int CCmdLineTovinXMLReportData::GetNumQueries(void) const
{
    return static_cast<unsigned int>(m_Queries->Size());
}

// The pointer refers to an element of m_Masks, so it is valid only as long as this object lives.
// Null means that the search returned no results.
const TMaskedQueryRegions* CCmdLineTovinXMLReportData::GetMaskLocations(int query_index) const
{
    return m_NoHitsFound ? nullptr : &m_Masks[query_index];
}

int CCmdLineTovinXMLReportData::GetLengthAdjustment(int query_index) const
{
    // An index at or past the stored statistics gives 0 instead of reading beyond the vector.
    if (m_NoHitsFound  ||  query_index >= static_cast<int>(m_AncillaryData.size())) {
        return 0;
    }
    return static_cast<int>(m_AncillaryData[query_index]->GetLengthAdjustment());
}

Int8 CCmdLineTovinXMLReportData::GetEffectiveSearchSpace(int query_index) const
{
    return m_NoHitsFound ? 0 : m_AncillaryData[query_index]->GetSearchSpace();
}

double CCmdLineTovinXMLReportData::x_KarlinValue(int query_index,
                                                 double Tovin_KarlinBlk::*member) const
{
    // Gives the same -1.0 as ReportKarlinValue does for a missing block, so a reader of the report
    // has one marker to test for.
    if (m_NoHitsFound  ||  query_index >= static_cast<int>(m_AncillaryData.size())) {
        return -1.0;
    }
    return ReportKarlinValue(*m_AncillaryData[query_index], member);
}

double CCmdLineTovinXMLReportData::GetLambda(int query_index) const
{
    return x_KarlinValue(query_index, &Tovin_KarlinBlk::lambda);
}

double CCmdLineTovinXMLReportData::GetKappa(int query_index) const
{
    return x_KarlinValue(query_index, &Tovin_KarlinBlk::k);
}

double CCmdLineTovinXMLReportData::GetEntropy(int query_index) const
{
    return x_KarlinValue(query_index, &Tovin_KarlinBlk::h);
}

// Answered from the query list alone, so it does not depend on m_NoHitsFound.
const CSeq_loc* CCmdLineTovinXMLReportData::GetQuery(int query_index) const
{
    return m_Queries->GetSeqLoc(query_index).GetPointerOrNull();
}

CScope* CCmdLineTovinXMLReportData::GetScope(int query_index) const
{
    return m_Queries->GetScope(query_index).GetPointerOrNull();
}

// Null if there are no results or if this query's entry holds no alignment set. Otherwise
// m_Alignments keeps the set alive, so the caller must not delete it.
const CSeq_align_set* CCmdLineTovinXMLReportData::GetAlignment(int query_index) const
{
    return m_NoHitsFound ? nullptr : m_Alignments[query_index].GetPointerOrNull();
}

bool CCmdLineTovinXMLReportData::GetGappedMode(void) const
{
    return m_Options.GetGappedMode();
}

}  // namespace vorn
