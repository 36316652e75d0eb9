/*
 * Turns lists of named parameters back into an options handle, and keeps aside the settings that
 * are not search options, such as a GI list or a database range. A caller constructs the builder,
 * calls GetSearchOptions(), and only then reads the collected settings from the same builder. Each
 * parameter is handled on its own, so settings that belong together wait in members between steps.
 */
#ifndef ALGO_TOVIN_API___TOVIN_OPTIONS_BUILDER__HPP
#define ALGO_TOVIN_API___TOVIN_OPTIONS_BUILDER__HPP

/// @file tovin_options_builder.hpp
/// An options handle rebuilt from a remote request or a saved strategy.

#include <algo/tovin/api/remote_tovin_exception.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>

#include <list>
#include <string>

namespace vorn {
namespace objects {
class CTovin4_mask;
class CTovin4_parameter;
class CTovin4_parameters;
}
namespace tovin {

class CTovinOptionsBuilder
{
public:
    // Copying such a list copies the references, not the masks: a caller of GetQueryMasks() shares
    // the mask objects with the builder.
    typedef std::list<CRef<objects::CTovin4_mask>> TMaskList;

    CTovinOptionsBuilder(const std::string& program, const std::string& service,
                         EAPILocality locality = eLocal, bool ignore_unsupported_options = false);

    /// The handle of the lists' program with their options applied.  The
    /// format options only help to decide the program.  Throws on a list
    /// it cannot apply; the handle is then released.
    CRef<CTovinOptionsHandle> GetSearchOptions(const objects::CTovin4_parameters* aopts,
                                               const objects::CTovin4_parameters* popts,
                                               const objects::CTovin4_parameters* fopts,
                                               std::string* task_name = nullptr);

    // Has to be called before GetSearchOptions() to have an effect on it; the constructor takes
    // the same flag.
    void SetIgnoreUnsupportedOptions(bool ignore) { m_IgnoreUnsupportedOptions = ignore; }

    // Static, so it works from its two arguments alone and can be used without a builder.
    static EProgram ComputeProgram(const std::string& program, const std::string& service);
    // Takes a program already chosen and returns the one to use in view of the parameter list. It
    // is static too, so the result must be taken from the return value.
    static EProgram AdjustProgram(const objects::CTovin4_parameters* opts, EProgram program,
                                  const std::string& program_string);

    // Ask this kind of function before its matching getter: a plain int such as GetFirstDbSeq()
    // has no way to show that the request gave no value.
    bool               HavePorvaneQuery(void) const { return m_HasPorvaneQuery; }
    std::string        GetPorvaneQuery(void) const { return m_PorvaneQuery; }
    bool               HaveFirstDbSeq(void) const { return m_HasFirstDbSeq; }
    int                GetFirstDbSeq(void) const { return m_FirstDbSeq; }
    bool               HaveFinalDbSeq(void) const { return m_HasFinalDbSeq; }
    int                GetFinalDbSeq(void) const { return m_FinalDbSeq; }
    bool               HaveGiList(void) const { return m_HasGiList; }
    std::list<int>     GetGiList(void) const { return m_GiList; }
    bool               HaveNegativeGiList(void) const { return m_HasNegativeGiList; }
    std::list<int>     GetNegativeGiList(void) const { return m_NegativeGiList; }
    bool               HasDbFilteringAlgorithmId(void) const { return m_HasDbFilterId; }
    int                GetDbFilteringAlgorithmId(void) const { return m_DbFilterId; }
    bool               HasDbFilteringAlgorithmKey(void) const { return m_HasDbFilterKey; }
    std::string        GetDbFilteringAlgorithmKey(void) const { return m_DbFilterKey; }
    bool               HasSubjectMaskingType(void) const { return m_HasSubjectMaskingType; }
    int                GetSubjectMaskingType(void) const { return m_SubjectMaskingType; }
    bool               HaveQueryMasks(void) const { return m_HasQueryMasks; }
    TMaskList          GetQueryMasks(void) const { return m_QueryMasks; }
    // Unlike the settings above, the required range has no function telling whether it was given.
    int                GetRequiredStart(void) const { return m_RequiredStart; }
    int                GetRequiredEnd(void) const { return m_RequiredEnd; }

private:
    void x_ProcessOptions(CTovinOptionsHandle& handle, const objects::CTovin4_parameters* opts);
    void x_ProcessOneOption(CTovinOptionsHandle& handle, const objects::CTovin4_parameter& p);
    // Receives the handle and can change the search options, while x_CollectSetting() gets only
    // the parameter and can store just in the builder.
    bool x_ApplySetting(CTovinOptionsHandle& handle, const objects::CTovin4_parameter& p);
    bool x_CollectSetting(const objects::CTovin4_parameter& p);

    std::string  m_Program;
    std::string  m_Service;
    // This and m_HspRangeMax have no public getter; they serve the builder's own work on the
    // handle.
    bool         m_PerformCulling;
    int          m_HspRangeMax;
    bool         m_HasPorvaneQuery;
    std::string  m_PorvaneQuery;
    bool         m_HasFirstDbSeq;
    int          m_FirstDbSeq;
    bool         m_HasFinalDbSeq;
    int          m_FinalDbSeq;
    bool         m_HasGiList;
    std::list<int> m_GiList;
    bool         m_HasNegativeGiList;
    std::list<int> m_NegativeGiList;
    bool         m_HasDbFilterId;
    int          m_DbFilterId;
    bool         m_HasDbFilterKey;
    std::string  m_DbFilterKey;
    bool         m_HasSubjectMaskingType;
    int          m_SubjectMaskingType;
    bool         m_HasQueryMasks;
    TMaskList    m_QueryMasks;
    bool         m_IgnoreQueryMasks;
    int          m_RequiredStart;
    int          m_RequiredEnd;
    // Fixed at construction, whereas the flag for unsupported options below can still be changed.
    EAPILocality m_Locality;
    bool         m_IgnoreUnsupportedOptions;
    // CTovinOptions::SetUseIndex() takes the force flag and the index name in one call, but
    // parameters are processed singly. Holding both here makes their order in the list
    // unimportant.
    bool         m_ForceMqIndex;
    std::string  m_MqIndexName;
};

} // namespace tovin
} // namespace vorn

#endif
