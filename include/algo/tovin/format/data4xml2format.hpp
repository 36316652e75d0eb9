/*
 * Answers a report writer's questions about one query's search through an abstract interface and a
 * command-line provider behind it. The provider is built from a single result or a whole result
 * set, and from either database records or a subject source. Construction gathers totals, masks,
 * alignments, messages and a score matrix into members, and the const getters answer from those
 * and from the shared query, options and scope. Getters that take num address one result, counted
 * from zero.
 */
#ifndef ALGO_TOVIN_FORMAT___DATA4XML2FORMAT__HPP
#define ALGO_TOVIN_FORMAT___DATA4XML2FORMAT__HPP

/// @file data4xml2format.hpp
/// What the XML2 and JSON reports ask of one query's search (or of every
/// iteration of it), and the program's answer.

#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/seqinfosrc.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/format/tovinfmtutil.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>
#include <objtools/align_format/align_format_util.hpp>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

// Methods with a num parameter ask about one result of the query; the others describe the search
// as a whole. Everything is const, so a writer may ask in whatever order its output needs.
class ITovinXML2ReportData
{
public:
    // Virtual so that deleting a provider through this interface also runs the derived destructor,
    // which releases the matrix and the counted references.
    virtual ~ITovinXML2ReportData(void) {}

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
    // The plain pointer does not show who owns the matrix. The provider below keeps ownership, so
    // a writer must not delete what it gets here.
    virtual CTovinFormattingMatrix* GetMatrix(void) const = 0;
    virtual CConstRef<objects::CSeq_loc> GetQuerySeqLoc(void) const = 0;
    // Returned by reference, so the regions are valid only as long as the provider that holds
    // them.
    virtual const objects::TMaskedQueryRegions& GetMaskLocations(void) const = 0;
    virtual Int8 GetDbNumSeqs(void) const = 0;
    virtual Int8 GetDbLength(void) const = 0;
    virtual int GetLengthAdjustment(int num) const = 0;
    virtual Int8 GetEffectiveSearchSpace(int num) const = 0;
    virtual double GetLambda(int num) const = 0;
    virtual double GetKappa(int num) const = 0;
    virtual double GetEntropy(int num) const = 0;
    virtual CRef<objects::CScope> GetScope(void) const = 0;
    virtual CConstRef<objects::CSeq_align_set> GetAlignmentSet(int num) const = 0;
    virtual int GetQueryGeneticCode(void) const = 0;
    virtual int GetDbGeneticCode(void) const = 0;
    virtual std::string GetMessages(int num) const = 0;
    virtual std::list<std::string> GetSubjectIds(void) const = 0;
    virtual bool IsTv2seq(void) const = 0;
    virtual int GetNumOfSearchResults(void) const = 0;
    virtual bool CanGetTaxInfo(void) const = 0;
    virtual bool IsGappedSearch(void) const = 0;
    virtual int GetCompositionBasedStats(void) const = 0;
    virtual std::string GetTv2seqMode(void) const = 0;
    virtual bool IsIterativeSearch(void) const = 0;
    virtual std::string GetPorvaneQuery(void) const = 0;
};

// Holds counted references and its own copies of names, totals and messages, so a writer can use
// it without access to the objects that produced the results.
class CCmdLineTovinXML2ReportData : public ITovinXML2ReportData
{
public:
    typedef std::vector<align_format::CAlignFormatUtil::SDbInfo> TDbInfo;

    // No member refers to the results object or to dbsInfo, so whatever the getters need from
    // either has to be taken during construction.
    CCmdLineTovinXML2ReportData(CConstRef<tovin::CTovinSearchQuery> query,
                                const tovin::CSearchResults& results,
                                CConstRef<tovin::CTovinOptions> opts, CRef<objects::CScope> scope,
                                const TDbInfo& dbsInfo);
    // The subject source takes the place of the database records. It is not kept as a member
    // either, so totals and subject ids must be read from it before the constructor ends.
    CCmdLineTovinXML2ReportData(CConstRef<tovin::CTovinSearchQuery> query,
                                const tovin::CSearchResults& results,
                                CConstRef<tovin::CTovinOptions> opts, CRef<objects::CScope> scope,
                                CConstRef<tovin::ITovinSeqInfoSrc> subjectsInfo);
    // Still one query, but a whole result set, so GetNumOfSearchResults can exceed one and num
    // selects among the results.
    CCmdLineTovinXML2ReportData(CConstRef<tovin::CTovinSearchQuery> query,
                                const tovin::CSearchResultSet& results,
                                CConstRef<tovin::CTovinOptions> opts, CRef<objects::CScope> scope,
                                const TDbInfo& dbsInfo);
    CCmdLineTovinXML2ReportData(CConstRef<tovin::CTovinSearchQuery> query,
                                const tovin::CSearchResultSet& results,
                                CConstRef<tovin::CTovinOptions> opts, CRef<objects::CScope> scope,
                                CConstRef<tovin::ITovinSeqInfoSrc> subjectsInfo);
    ~CCmdLineTovinXML2ReportData(void) override;

    // The matrix has a single owner, m_Matrix, so a provider can be neither copied nor assigned.
    CCmdLineTovinXML2ReportData(const CCmdLineTovinXML2ReportData&) = delete;
    CCmdLineTovinXML2ReportData& operator=(const CCmdLineTovinXML2ReportData&) = delete;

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
    // Lends the matrix out: the pointer dies with the provider, and it is null while m_Matrix is
    // empty.
    CTovinFormattingMatrix* GetMatrix(void) const override { return m_Matrix.get(); }
    CConstRef<objects::CSeq_loc> GetQuerySeqLoc(void) const override;
    const objects::TMaskedQueryRegions& GetMaskLocations(void) const override { return m_QueryMasks; }
    Int8 GetDbNumSeqs(void) const override { return m_NumSequences; }
    Int8 GetDbLength(void) const override { return m_NumBases; }
    int GetLengthAdjustment(int num) const override;
    Int8 GetEffectiveSearchSpace(int num) const override;
    double GetLambda(int num) const override;
    double GetKappa(int num) const override;
    double GetEntropy(int num) const override;
    // The returned reference is counted, so the scope stays alive for a caller that keeps it after
    // the provider is gone.
    CRef<objects::CScope> GetScope(void) const override { return m_Scope; }
    CConstRef<objects::CSeq_align_set> GetAlignmentSet(int num) const override;
    int GetQueryGeneticCode(void) const override;
    int GetDbGeneticCode(void) const override;
    // Uses num directly as an index, so it must be at least 0 and below the size of m_Errors; with
    // two entries, 0 and 1 are valid.
    std::string GetMessages(int num) const override { return m_Errors[num]; }
    std::list<std::string> GetSubjectIds(void) const override { return m_SubjectIds; }
    bool IsTv2seq(void) const override { return m_IsTv2seq; }
    // The number of results is the number of stored alignment sets: three entries in m_Alignments
    // give 3, with num running from 0 to 2.
    int GetNumOfSearchResults(void) const override
    {
        return static_cast<int>(m_Alignments.size());
    }
    bool CanGetTaxInfo(void) const override { return m_TaxDBFound; }
    bool IsGappedSearch(void) const override;
    int GetCompositionBasedStats(void) const override;
    // Empty whatever m_IsTv2seq says; a writer should test IsTv2seq to learn the kind of search.
    std::string GetTv2seqMode(void) const override { return std::string(); }
    bool IsIterativeSearch(void) const override;
    std::string GetPorvaneQuery(void) const override { return std::string(); }

private:
    void x_InitCommon(CConstRef<tovin::CTovinOptions> opts);
    // Counterpart of x_InitSubjects: a constructor receives either database records or a subject
    // source, never both.
    void x_InitDB(const TDbInfo& dbsInfo);
    void x_InitSubjects(CConstRef<tovin::ITovinSeqInfoSrc> subjectsInfo);
    // Takes one result, so a result set has to be passed in one member at a time.
    void x_InitResults(const tovin::CSearchResults& results);
    void x_FillScoreMatrix(const char* matrix_name);
    void x_CheckIndex(int num) const;
    // The pointer to member selects which double of the Karlin block to read, so a single lookup
    // can serve several statistics.
    double x_KarlinValue(int num, double Tovin_KarlinBlk::*member) const;

    CConstRef<tovin::CTovinSearchQuery> m_Query;
    CConstRef<tovin::CTovinOptions> m_Options;
    CRef<objects::CScope> m_Scope;
    std::string m_DbName;
    Int8 m_NumSequences;
    Int8 m_NumBases;
    bool m_TaxDBFound;
    bool m_IsTv2seq;
    bool m_IsIterative;
    std::vector<CRef<tovin::CTovinAncillaryData>> m_AncillaryData;
    // GetNumOfSearchResults counts this vector while GetMessages indexes m_Errors, so both need an
    // entry for every result, even one without hits or messages. If the second of three results
    // were left out of m_Errors, num 1 would return the third one's text.
    std::vector<CConstRef<objects::CSeq_align_set>> m_Alignments;
    std::vector<std::string> m_Errors;
    std::unique_ptr<CTovinFormattingMatrix> m_Matrix;
    std::list<std::string> m_SubjectIds;
    objects::TMaskedQueryRegions m_QueryMasks;
};

}  // namespace vorn

#endif
