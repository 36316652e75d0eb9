// A scope's record of an entry while it is edited: the entry it stands in
// for, and emptying an entry with the records of what it held kept.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <corelib/vorndiag.hpp>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

class CPostCatcher : public CDiagHandler
{
public:
    CPostCatcher(void) : m_Old(GetDiagHandler(true)) { SetDiagHandler(this, false); }
    ~CPostCatcher(void) { SetDiagHandler(m_Old, true); }
    void Post(const SDiagMessage& mess) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Posts.push_back(std::string(mess.m_Text, mess.m_TextLength));
    }
    std::vector<std::string> Take(void)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        std::vector<std::string> ret;
        ret.swap(m_Posts);
        return ret;
    }

private:
    CDiagHandler*            m_Old;
    std::mutex               m_Mutex;
    std::vector<std::string> m_Posts;
};

std::string Seq(const std::string& id)
{
    return "seq { id { local str \"" + id + "\" }, inst { repr raw, mol aa, length 3 } }";
}

} // namespace

TEST(TSEScopeEditing, ReplacedEntriesAreRecordedOnce)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CSeq_entry_Handle one = scope->AddTopLevelSeqEntry(*ReadEntry("Seq-entry ::= " + Seq("A")));
    CSeq_entry_Handle two = scope->AddTopLevelSeqEntry(*ReadEntry("Seq-entry ::= " + Seq("B")));
    CSeq_entry_Handle three = scope->AddTopLevelSeqEntry(*ReadEntry("Seq-entry ::= " + Seq("C")));
    CTSE_ScopeInfo& first = one.GetTSE_Handle().x_GetScopeInfo();
    CTSE_ScopeInfo& third = three.GetTSE_Handle().x_GetScopeInfo();
    const CTSE_Info& old_tse = two.x_GetInfo().GetTSE_Info();
    CDataSource_ScopeInfo& ds = first.GetDSInfo();
    ASSERT_EQ(&ds, &third.GetDSInfo());

    first.ReplaceTSE(old_tse);
    EXPECT_TRUE(ds.TSEIsReplaced(old_tse.GetBlobId()));
    EXPECT_TRUE(bool(first.m_ReplacedTSE));

    CPostCatcher posts;
    third.ReplaceTSE(old_tse);
    EXPECT_FALSE(third.m_ReplacedTSE);
    EXPECT_EQ(std::vector<std::string>{"CTSE_ScopeInfo::ReplaceTSE(" + old_tse.GetDescription() +
                                       "): already replaced"},
              posts.Take());
    third.RestoreReplacedTSE();   // nothing recorded, nothing withdrawn
    EXPECT_TRUE(ds.TSEIsReplaced(old_tse.GetBlobId()));

    // replacing again withdraws the earlier record first
    first.ReplaceTSE(old_tse);
    EXPECT_TRUE(posts.Take().empty());
    first.RestoreReplacedTSE();
    EXPECT_FALSE(ds.TSEIsReplaced(old_tse.GetBlobId()));
    EXPECT_FALSE(first.m_ReplacedTSE);

    // leaving the history withdraws it too
    first.ReplaceTSE(old_tse);
    scope->RemoveFromHistory(one.GetTSE_Handle());
    EXPECT_FALSE(ds.TSEIsReplaced(old_tse.GetBlobId()));
}

TEST(TSEScopeEditing, ResetEntryKeepsTheRecordsOfItsContent)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CSeq_entry_Handle top = scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= set { seq-set { " + Seq("A") + ", " + Seq("B") + " } }"));
    CBioseq_Handle a = scope->GetBioseqHandle(Id("lcl|A"));
    ASSERT_TRUE(a);
    CTSE_ScopeInfo& tse = top.GetTSE_Handle().x_GetScopeInfo();
    CScopeInfo_Ref<CSeq_entry_ScopeInfo> entry = tse.GetScopeLock(top.GetTSE_Handle(),
                                                                  top.x_GetInfo());
    CScopeInfo_Ref<CBioseq_set_ScopeInfo> set =
        tse.GetScopeLock(top.GetTSE_Handle(), top.x_GetInfo().GetSet());

    tse.ResetEntry(*entry);
    EXPECT_EQ(CSeq_entry::e_not_set, top.x_GetInfo().Which());
    EXPECT_FALSE(set->IsAttached());
    EXPECT_TRUE(a.IsRemoved());
    EXPECT_FALSE(top.x_GetInfo().GetTSE_Info().FindBioseq(Id("lcl|A")));
    EXPECT_FALSE(tse.ContainsBioseq(Id("lcl|A")));
    // the emptied entry itself stays in the scope
    EXPECT_TRUE(entry->IsAttached());

    // an empty entry has nothing to reset
    tse.ResetEntry(*entry);
    EXPECT_EQ(CSeq_entry::e_not_set, top.x_GetInfo().Which());
}
