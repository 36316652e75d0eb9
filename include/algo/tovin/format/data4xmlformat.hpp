/*
 * Answers an XML report writer's questions about a search of several queries, through an abstract
 * interface and a command-line provider behind it. The constructors differ in how the database is
 * described, by name, by records or by both, while queries, results and options come in the same
 * way. Per-query material sits in vectors for the getters that take query_index; program, database
 * and scoring answers hold for the whole search. The score matrix is kept as plain integers, from
 * which GetMatrix can make a matrix object for each caller.
 */
#ifndef ALGO_TOVIN_FORMAT___DATA4XMLFORMAT__HPP
#define ALGO_TOVIN_FORMAT___DATA4XMLFORMAT__HPP

/// @file data4xmlformat.hpp
/// What the XML report asks of a search, and the program's answer to it.

#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/format/tovinfmtutil.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>
#include <objtools/align_format/align_format_util.hpp>

#include <string>
#include <vector>

namespace vorn {

// Methods with a query_index ask about one query and the rest about the whole search. GetMessages
// belongs to the second group: it hands over the complete list at once.
class ITovinXMLReportData
{
public:
    virtual ~ITovinXMLReportData(void) {}

    virtual std::string GetTovinProgramName(void) const = 0;
    virtual tovin::EProgram GetTovinTask(void) const = 0;
    virtual std::string GetDatabaseName(void) const = 0;
    virtual double GetEvalueThreshold(void) const = 0;
    virtual int GetGapOpeningCost(void) const = 0;
    virtual int GetGapExtensionCost(void) const = 0;
    virtual int GetMatchReward(void) const = 0;
    virtual int GetMismatchPenalty(void) const = 0;
    virtual std::string GetPHIPattern(void) const = 0;
    virtual std::string GetFilterString(void) const = 0;
    virtual std::string GetMatrixName(void) const = 0;
    /// A new matrix, owned by the caller.
    virtual CTovinFormattingMatrix* GetMatrix(void) const = 0;
    // Unsigned, while the query_index parameters are int, so a loop over the queries has to
    // convert one to the other.
    virtual unsigned int GetNumQueries(void) const = 0;
    virtual const objects::TMaskedQueryRegions* GetMaskLocations(int query_index) const = 0;
    // The sequence count is an int and so limited to that type's range; only the length uses Int8.
    virtual int GetDbNumSeqs(void) const = 0;
    virtual Int8 GetDbLength(void) const = 0;
    virtual int GetLengthAdjustment(int query_index) const = 0;
    virtual Int8 GetEffectiveSearchSpace(int query_index) const = 0;
    virtual double GetLambda(int query_index) const = 0;
    virtual double GetKappa(int query_index) const = 0;
    virtual double GetEntropy(int query_index) const = 0;
    // A plain pointer holds no count on the object. A caller that wants the query, scope or
    // alignment set beyond the provider's life needs a counted reference of its own.
    virtual const objects::CSeq_loc* GetQuery(int query_index) const = 0;
    virtual objects::CScope* GetScope(int query_index) const = 0;
    virtual const objects::CSeq_align_set* GetAlignment(int query_index) const = 0;
    virtual bool GetGappedMode(void) const = 0;
    virtual int GetMasterGeneticCode(void) const = 0;
    virtual int GetSlaveGeneticCode(void) const = 0;
    virtual std::vector<std::string> GetMessages(void) const = 0;
};

class CCmdLineTovinXMLReportData : public ITovinXMLReportData
{
public:
    /// `options` must outlive the provider; `dbfilt_algorithm` and
    /// `is_remote` only reach the database records.
    CCmdLineTovinXMLReportData(CRef<tovin::CTovinQueryVector> queries,
                               const tovin::CSearchResultSet& results,
                               const tovin::CTovinOptions& options, const std::string& dbname,
                               bool db_is_aa, int qgencode = 1, int dbgencode = 1,
                               bool is_remote = false, int dbfilt_algorithm = -1);
    // No database name or molecule type is passed, so both have to come from dbinfo.
    CCmdLineTovinXMLReportData(CRef<tovin::CTovinQueryVector> queries,
                               const tovin::CSearchResultSet& results,
                               const tovin::CTovinOptions& options,
                               const std::vector<align_format::CAlignFormatUtil::SDbInfo>& dbinfo,
                               int qgencode = 1, int dbgencode = 1, bool is_remote = false,
                               int dbfilt_algorithm = -1);
    /// The database `dbname` as `dbinfo` describes it, read by the caller.
    CCmdLineTovinXMLReportData(CRef<tovin::CTovinQueryVector> queries,
                               const tovin::CSearchResultSet& results,
                               const tovin::CTovinOptions& options, const std::string& dbname,
                               const std::vector<align_format::CAlignFormatUtil::SDbInfo>& dbinfo,
                               int qgencode, int dbgencode);
    ~CCmdLineTovinXMLReportData(void) override;

    // A memberwise copy would duplicate m_MatrixCells but leave the rows of m_Matrix pointing into
    // the source's cells, and they would dangle once the source was destroyed.
    CCmdLineTovinXMLReportData(const CCmdLineTovinXMLReportData&) = delete;
    CCmdLineTovinXMLReportData& operator=(const CCmdLineTovinXMLReportData&) = delete;

    std::string GetTovinProgramName(void) const override;
    tovin::EProgram GetTovinTask(void) const override;
    std::string GetDatabaseName(void) const override { return m_DbName; }
    double GetEvalueThreshold(void) const override;
    int GetGapOpeningCost(void) const override;
    int GetGapExtensionCost(void) const override;
    int GetMatchReward(void) const override;
    int GetMismatchPenalty(void) const override;
    std::string GetPHIPattern(void) const override;
    std::string GetFilterString(void) const override;
    std::string GetMatrixName(void) const override;
    CTovinFormattingMatrix* GetMatrix(void) const override;
    unsigned int GetNumQueries(void) const override;
    const objects::TMaskedQueryRegions* GetMaskLocations(int query_index) const override;
    int GetDbNumSeqs(void) const override { return m_NumSequences; }
    Int8 GetDbLength(void) const override { return m_NumBases; }
    int GetLengthAdjustment(int query_index) const override;
    Int8 GetEffectiveSearchSpace(int query_index) const override;
    double GetLambda(int query_index) const override;
    double GetKappa(int query_index) const override;
    double GetEntropy(int query_index) const override;
    const objects::CSeq_loc* GetQuery(int query_index) const override;
    objects::CScope* GetScope(int query_index) const override;
    const objects::CSeq_align_set* GetAlignment(int query_index) const override;
    bool GetGappedMode(void) const override;
    // Master means the query side and slave the database side: with m_QueryGeneticCode 4 and
    // m_DbGeneticCode 1, this returns 4 and GetSlaveGeneticCode returns 1.
    int GetMasterGeneticCode(void) const override { return m_QueryGeneticCode; }
    int GetSlaveGeneticCode(void) const override { return m_DbGeneticCode; }
    // Returns a copy of the list, so the caller may edit or keep it without touching the provider.
    std::vector<std::string> GetMessages(void) const override { return m_Errors; }

private:
    // Wants the database as a list of records, so a constructor given only a name has to obtain
    // that list before calling this.
    void x_Init(const tovin::CSearchResultSet& results,
                const std::vector<align_format::CAlignFormatUtil::SDbInfo>& dbinfo);
    void x_FillScoreMatrix(const char* matrix_name);
    /// The chosen Karlin block's value for a query, or -1.
    double x_KarlinValue(int query_index, double Tovin_KarlinBlk::*member) const;

    // Counted, so the queries live at least as long as the provider.
    CRef<tovin::CTovinQueryVector> m_Queries;
    // A plain reference, unlike m_Queries: holding it does nothing to prolong the life of the
    // options.
    const tovin::CTovinOptions& m_Options;
    std::string m_DbName;
    int m_QueryGeneticCode;
    int m_DbGeneticCode;
    std::vector<CRef<tovin::CTovinAncillaryData>> m_AncillaryData;
    // Counted references keep the alignment sets alive even after the caller drops the result set
    // they came from.
    std::vector<CConstRef<objects::CSeq_align_set>> m_Alignments;
    // One set of masked regions per query. The public methods are const, so after construction the
    // vector does not grow and the addresses of its elements stay put.
    std::vector<objects::TMaskedQueryRegions> m_Masks;
    bool m_NoHitsFound;
    std::vector<std::string> m_Errors;
    /// 28 rows of 28 scores, over the codes of the standard protein alphabet;
    /// the rows point into the cells, which a failed construction frees too.
    std::vector<int> m_MatrixCells;
    // Row pointers let a score be read as m_Matrix[i][j]. The cells must have their full size, 28
    // * 28 = 784, before the rows are set, because a vector that grows may move its storage and
    // leave the pointers stale. With rows stored back to back, row 2 starts at cell 56.
    int* m_Matrix[28];
    int m_NumSequences;
    Int8 m_NumBases;
};

}  // namespace vorn

#endif
