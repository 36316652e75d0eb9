/*
 * Carries a search to and from a CTovin4_request, so that it can be stored and run again.
 * CExportStrategy takes options, optionally with a query or PSSM and a database or subject
 * sequences, and gathers them in one queue-search request. CImportStrategy holds a finished
 * request and gives access to its parts. Values that must be worked out, such as the options
 * handle, are derived by a fetch and kept in a CImportStrategyData, so the getters for them are
 * not const.
 */
#ifndef ALGO_TOVIN_API___SEARCH_STRATEGY__HPP
#define ALGO_TOVIN_API___SEARCH_STRATEGY__HPP

/// @file search_strategy.hpp
/// A search saved as a remote-search request, and read back.

#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/tovin_options_builder.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <corelib/range.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstre.hpp>
#include <objects/seqloc/seq_pos.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
// Forward declarations are enough here because these types appear only behind CRef, pointers and
// references. Code that builds or opens one must include its full header.
class CPssmWithParameters;
class CTovin4_parameters;
class CTovin4_queries;
class CTovin4_queue_search_request;
class CTovin4_request;
class CTovin4_subject;
class CTovin4Field;
}
namespace tovin {

/// The values a fetch derives from the request.
struct CImportStrategyData
{
    // False until a fetch has filled the fields below; until then they hold defaults, not results.
    bool                      m_Valid = false;
    CRef<CTovinOptionsHandle> m_OptionsHandle;
    // The same -1 is the default algorithm of CreateTovinSeqSrc, so an unset id can be passed on
    // unchanged.
    int                       m_FilteringID = -1;
    /// Start and end as stored (the end inclusive); both 4294967295 when
    /// the strategy restricts nothing.
    TSeqRange                 m_QueryRange = TSeqRange::GetEmpty();
    std::string               m_Task;
    unsigned int              m_PsiNumOfIterations = 0;
    std::string               m_FilteringKey;
    ESubjectMaskingType       m_SubjectMaskingType = eNoSubjectMasking;
};

class CImportStrategy : public CObject
{
public:
    CImportStrategy(CRef<objects::CTovin4_request> request, bool ignore_unsupported_options = false);
    ~CImportStrategy(void) override;

    std::string GetProgram(void) const;
    std::string GetService(void) const;
    std::string GetCreatedBy(void) const;
    // Not a copy: an edit through the reference changes the request that m_Request shares with
    // whoever supplied it.
    objects::CTovin4_queries& GetQueries(void);
    objects::CTovin4_subject& GetSubject(void);
    objects::CTovin4_parameters* GetAlgoOptions(void);
    objects::CTovin4_parameters* GetProgramOptions(void);
    objects::CTovin4_parameters* GetWebFormatOptions(void);

    CRef<CTovinOptionsHandle> GetOptionsHandle(void);
    std::string               GetTask(void);
    // The stored end is inclusive, so a restriction to positions 10 to 19 covers 19 - 10 + 1 = 10
    // positions. Test for the empty range before computing a length.
    TSeqRange                 GetQueryRange(void);
    int                       GetDBFilteringID(void);
    std::string               GetDBFilteringKey(void);
    ESubjectMaskingType       GetSubjectMaskingType(void);
    unsigned int              GetPsiNumOfIterations(void);

    /// The builder of the last successful fetch, after running it.
    CTovinOptionsBuilder& GetOptionsBuilder(void);

    void FetchData(void);

private:
    objects::CTovin4_queue_search_request& x_Request(void) const;

    // The sole owner, like m_OptionsBuilder, which makes the reader impossible to copy; share it
    // through a CRef instead.
    std::unique_ptr<CImportStrategyData> m_Data;
    CRef<objects::CTovin4_request>       m_Request;
    std::unique_ptr<CTovinOptionsBuilder> m_OptionsBuilder;
    // Stored because FetchData takes no arguments and can run long after construction.
    bool                                 m_IgnoreUnsupportedOptions;
};

class CExportStrategy : public CObject
{
public:
    CExportStrategy(CRef<CTovinOptionsHandle> opts_handle, const std::string& client_id = std::string());
    // The type of the third argument alone separates this constructor from the one for subject
    // sequences. An iteration count can be given only after an explicit client id.
    CExportStrategy(CRef<IQueryFactory> query_factory, CRef<CTovinOptionsHandle> opts_handle,
                    CRef<CSearchDatabase> db, const std::string& client_id = std::string(),
                    unsigned int psi_num_iterations = 0);
    CExportStrategy(CRef<objects::CPssmWithParameters> pssm,
                    CRef<CTovinOptionsHandle> opts_handle, CRef<CSearchDatabase> db,
                    const std::string& client_id = std::string(),
                    unsigned int psi_num_iterations = 0);
    CExportStrategy(CRef<IQueryFactory> query_factory, CRef<CTovinOptionsHandle> opts_handle,
                    CRef<IQueryFactory> subject_factory,
                    const std::string& client_id = std::string());
    ~CExportStrategy(void) override;

    CRef<objects::CTovin4_request> GetSearchStrategy(void);
    void ExportSearchStrategy_ASN1(CVornOstream* out);

private:
    void x_Process_TovinOptions(CRef<CTovinOptionsHandle>& opts_handle);
    void x_Process_Query(CRef<IQueryFactory>& query_factory);
    void x_Process_Pssm(CRef<objects::CPssmWithParameters>& pssm);
    void x_Process_SearchDb(CRef<CSearchDatabase>& db);
    void x_Process_Subject(CRef<IQueryFactory>& subject_factory);
    void x_AddPsiNumOfIterationsToFormatOptions(unsigned int num_iters);

    // The overload follows the value's type. A single Int8 would convert to int and could lose its
    // high bits, so wide values need the vector overload.
    void x_AddParameterToProgramOptions(const objects::CTovin4Field& field, int value);
    void x_AddParameterToProgramOptions(const objects::CTovin4Field& field,
                                        const std::string& value);
    void x_AddParameterToProgramOptions(const objects::CTovin4Field& field,
                                        const std::vector<int>& value);
    void x_AddParameterToProgramOptions(const objects::CTovin4Field& field,
                                        const std::vector<Int8>& value);

    // Only the inner request is kept; the enclosing CTovin4_request is the business of
    // GetSearchStrategy.
    CRef<objects::CTovin4_queue_search_request> m_QueueSearchRequest;
    std::string                                 m_ClientId;
};

} // namespace tovin
} // namespace vorn

#endif
