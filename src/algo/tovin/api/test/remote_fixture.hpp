#ifndef ALGO_TOVIN_API_TEST___REMOTE_FIXTURE__HPP
#define ALGO_TOVIN_API_TEST___REMOTE_FIXTURE__HPP

// What the tests of remote requests and saved strategies share: options
// with a remote side, a small valid PSSM, and the names of a request's
// program options.

#include <algo/tovin/api/tovin_options_factory.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/tovin/Tovin4_parameter.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>

#include "scope_fixture.hpp"

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {
namespace test {

inline CRef<CTovinOptionsHandle> Handle(EProgram program, EAPILocality locality = eBoth)
{
    return CRef<CTovinOptionsHandle>(CTovinOptionsFactory::Create(program, locality));
}

/// 28 rows by 3 columns of final scores, with the query "ACD".
inline CRef<objects::CPssmWithParameters> TestPssm(void)
{
    CRef<objects::CPssmWithParameters> p(new objects::CPssmWithParameters);
    objects::CPssm& m = p->SetPssm();
    m.SetNumRows(28);
    m.SetNumColumns(3);
    m.SetIsProtein(true);
    for (int i = 0; i < 28 * 3; ++i)
        m.SetFinalData().SetScores().push_back(-1);
    m.SetFinalData().SetLambda(0.3);
    m.SetFinalData().SetKappa(0.1);
    m.SetFinalData().SetH(0.4);
    m.SetQuery().SetSeq(*MakeProtein("q", "ACD"));
    return p;
}

inline std::vector<std::string> Names(const objects::CTovin4_queue_search_request& req)
{
    std::vector<std::string> names;
    if (req.IsSetProgram_options())
        for (const auto& p : req.GetProgram_options().Get())
            names.push_back(p->GetName());
    return names;
}

/// The message of the toolkit exception `f` throws, or "no exception".
inline std::string Failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CException& e) {
        return e.GetMsg();
    }
    return "no exception";
}

} // namespace test
} // namespace tovin
} // namespace vorn

#endif
