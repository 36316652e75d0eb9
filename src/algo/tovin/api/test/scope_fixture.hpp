#ifndef ALGO_TOVIN_API_TEST___SCOPE_FIXTURE__HPP
#define ALGO_TOVIN_API_TEST___SCOPE_FIXTURE__HPP

// A scope of small sequences and locations on them, for the tests of the
// sources over the object manager.

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>

#include "query_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace vorn {
namespace tovin {
namespace test {

struct SScopeFixture
{
    CRef<CScope> scope;
    SScopeFixture(void) : scope(new CScope(*CObjectManager::GetInstance())) {}

    void Add(CRef<CBioseq> seq)
    {
        CRef<CSeq_entry> e(new CSeq_entry);
        e->SetSeq(*seq);
        scope->AddTopLevelSeqEntry(*e);
    }
    static CRef<CSeq_loc> Whole(const std::string& id)
    {
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole().SetLocal().SetStr(id);
        return loc;
    }
    static CRef<CSeq_loc> Interval(const std::string& id, TSeqPos from, TSeqPos to,
                                   ENa_strand strand)
    {
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetInt().SetId().SetLocal().SetStr(id);
        loc->SetInt().SetFrom(from);
        loc->SetInt().SetTo(to);
        loc->SetInt().SetStrand(strand);
        return loc;
    }
};

/// Two whole proteins "p1" and "p2" in a scope, and factories over them.
struct SProteinBatch : SScopeFixture
{
    TSeqLocVector queries;
    SProteinBatch(void)
    {
        Add(MakeProtein("p1", "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQ"));
        Add(MakeProtein("p2", "GSHMSLFDFFKNKGSAATATDRLKLIHQAGDWLEAAKQGREYLSRVKEFAKLSSDEW"));
        for (const char* id : {"p1", "p2"})
            queries.push_back(SSeqLoc(*Whole(id), *scope));
    }
    CRef<IQueryFactory> Factory(void)
    {
        return CRef<IQueryFactory>(new CObjMgr_QueryFactory(queries));
    }
};

/// Each action throws the search library's exception with its message.
inline void ExpectTovinFailures(
    const std::vector<std::pair<std::function<void()>, std::string>>& cases,
    int code = CTovinException::eInvalidArgument)
{
    for (const auto& c : cases) {
        try {
            c.first();
            ADD_FAILURE() << c.second;
        } catch (const CTovinException& e) {
            EXPECT_EQ(e.GetErrCode(), code);
            EXPECT_EQ(e.GetMsg(), c.second);
        }
    }
}

} // namespace test
} // namespace tovin
} // namespace vorn

#endif
