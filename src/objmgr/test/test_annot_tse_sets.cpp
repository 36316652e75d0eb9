// The entries a scope searches for annotations on a sequence: its own
// entry, orphan annotations of other entries and data sources, the per-bioseq
// and per-id caches, and a data source's editing without a loader.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/seq_annot_info.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

std::string Annot(const std::string& id)
{
    return "{ data ftable { { data region \"r\", "
           "location int { from 1, to 2, id " + id + " } } } }";
}

std::string SeqWithAnnot(const std::string& seq_id, const std::string& annot_id)
{
    return "Seq-entry ::= seq { id { " + seq_id + " }, "
           "inst { repr raw, mol aa, length 4, seq-data iupacaa \"MKLV\" }, "
           "annot { " + Annot(annot_id) + " } }";
}

// The entries of a set, as the entries' first Bioseq ids.
std::multiset<std::string> Names(const CScope_Impl::TTSE_LockMatchSet& set)
{
    std::multiset<std::string> ret;
    for (const auto& entry : set) {
        const CTSE_Info& tse = entry.first.x_GetTSE_Info();
        std::vector<CSeq_id_Handle> ids;
        tse.GetBioseqsIds(ids);
        ret.insert((ids.empty() ? std::string("-") : ids.front().AsString()) +
                   " on " + entry.second.AsString());
    }
    return ret;
}

} // namespace

TEST(AnnotTSESets, OwnEntryAndOrphansOfOtherEntries)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadEntry(SeqWithAnnot("local str \"a\"", "local str \"a\"")));
    // annotates a from outside: an orphan there
    scope->AddTopLevelSeqEntry(*ReadEntry(SeqWithAnnot("local str \"b\"", "local str \"a\"")));
    // annotates only itself
    scope->AddTopLevelSeqEntry(*ReadEntry(SeqWithAnnot("local str \"c\"", "local str \"c\"")));

    CBioseq_Handle a = scope->GetBioseqHandle(Id("lcl|a"));
    ASSERT_TRUE(a);
    CScope_Impl::TTSE_LockMatchSet set;
    scope->GetImpl().GetTSESetWithAnnots(a, set);
    std::multiset<std::string> expected = { "lcl|a on lcl|a", "lcl|b on lcl|a" };
    EXPECT_EQ(expected, Names(set));

    // the cached answer is the same
    CScope_Impl::TTSE_LockMatchSet again;
    scope->GetImpl().GetTSESetWithAnnots(a, again);
    EXPECT_EQ(set, again);

    // with a selector nothing is cached, the answer is the same
    CScope_Impl::TTSE_LockMatchSet selected;
    scope->GetImpl().GetTSESetWithAnnots(a, selected, SAnnotSelector());
    EXPECT_EQ(expected, Names(selected));

    // a new entry makes the cache stale
    scope->AddTopLevelSeqEntry(*ReadEntry(SeqWithAnnot("local str \"d\"", "local str \"a\"")));
    CScope_Impl::TTSE_LockMatchSet after;
    scope->GetImpl().GetTSESetWithAnnots(a, after);
    EXPECT_EQ(3u, after.size());
}

TEST(AnnotTSESets, IdWithoutBioseqFindsOrphansOnly)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadEntry(SeqWithAnnot("local str \"b\"", "local str \"x\"")));
    scope->AddTopLevelSeqEntry(*ReadEntry(SeqWithAnnot("local str \"c\"", "gi 7")));
    CScope_Impl::TTSE_LockMatchSet set;
    scope->GetImpl().GetTSESetWithAnnots(Id("lcl|x"), set);
    std::multiset<std::string> expected = { "lcl|b on lcl|x" };
    EXPECT_EQ(expected, Names(set));
    CScope_Impl::TTSE_LockMatchSet cached;
    scope->GetImpl().GetTSESetWithAnnots(Id("lcl|x"), cached);
    EXPECT_EQ(set, cached);

    // an entry annotating only gi ids is not listed for a local id
    CScope_Impl::TTSE_LockMatchSet none;
    scope->GetImpl().GetTSESetWithAnnots(Id("lcl|y"), none);
    EXPECT_TRUE(none.empty());
}

TEST(AnnotTSESets, DataSourceOrphansScannedOrLookedUpAlike)
{
    // up to 10 entries are scanned one by one, more through the orphan index
    for (int count : { 10, 11 }) {
        CRef<CDataSource> ds(new CDataSource);
        std::vector<CTSE_Lock> locks;
        for (int i = 0; i < count; ++i) {
            CRef<CTSE_Info> tse(new CTSE_Info(*ReadEntry(SeqWithAnnot(
                "local str \"s" + std::to_string(i) + "\"",
                i % 2 ? "local str \"x\"" : "local str \"s" + std::to_string(i) + "\"")), 0));
            locks.push_back(ds->AddStaticTSE(tse));
        }
        CDataSource::TTSE_LockMatchSet found;
        ds->GetTSESetWithOrphanAnnots({ Id("lcl|x"), Id("lcl|s0") }, found, 0);
        EXPECT_EQ(size_t(count / 2), found.size()) << count;
        for (const auto& entry : found) {
            EXPECT_EQ(Id("lcl|x"), entry.second) << count;
        }
    }
}

TEST(AnnotTSESets, DataSourceEditingRules)
{
    CRef<CDataSource> ds(new CDataSource);
    CTSE_Lock lock = ds->AddStaticTSE(CRef<CTSE_Info>(
        new CTSE_Info(*ReadEntry(SeqWithAnnot("local str \"a\"", "local str \"a\"")), 0)));
    CTSE_Info& tse = const_cast<CTSE_Info&>(*lock);
    try {
        ds->RemoveEntry(tse);
        FAIL() << "the top-level entry was removed";
    }
    catch (const CObjMgrException& exc) {
        EXPECT_EQ(CObjMgrException::eModifyDataError, exc.GetErrCode());
        EXPECT_EQ("Can not remove top level seq-entry from a data source", exc.GetMsg());
    }
    CRef<CSeq_annot> annot(new CSeq_annot);
    CRef<CSeq_annot_Info> added = ds->AttachAnnot(tse, *annot);
    EXPECT_TRUE(added);
    ds->RemoveAnnot(*added);

    CRef<CTestDataLoader> loader(new CTestDataLoader("edit-rules"));
    CRef<CDataSource> loaded(new CDataSource(*loader));
    try {
        loaded->AttachAnnot(tse, *annot);
        FAIL() << "a loaded entry was changed";
    }
    catch (const CObjMgrException& exc) {
        EXPECT_EQ("Can not modify a loaded entry", exc.GetMsg());
    }
}

TEST(SeqAnnotHandle, ReadOnlyAccessAndOrder)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    // a Seq-annot whose data chooses nothing; the object is left as it is
    CRef<CSeq_annot> bare(new CSeq_annot);
    const CSeq_annot::TData* data = bare->IsSetData() ? &bare->GetData() : 0;
    CSeq_annot_Handle h_bare = scope->AddSeq_annot(*bare);
    EXPECT_EQ(CSeq_annot::C_Data::e_not_set, h_bare.Which());
    EXPECT_EQ(data, bare->IsSetData() ? &bare->GetData() : 0);
    EXPECT_FALSE(h_bare.IsFtable() || h_bare.IsAlign() || h_bare.IsGraph() ||
                 h_bare.IsIds() || h_bare.IsLocs() || h_bare.IsSeq_table());
    EXPECT_TRUE(h_bare.Seq_annot_CanGetId());
    EXPECT_FALSE(h_bare.Seq_annot_IsSetId());

    CRef<CSeq_entry> entry = ReadEntry(
        "Seq-entry ::= seq { id { local str \"a\" }, inst { repr raw, mol aa, length 4, "
        "seq-data iupacaa \"MKLV\" }, annot { " + Annot("local str \"a\"") + ", " +
        Annot("local str \"a\"") + " } }");
    CSeq_entry_Handle eh = scope->AddTopLevelSeqEntry(*entry);
    const CSeq_annot& first = *entry->GetSeq().GetAnnot().front();
    const CSeq_annot& second = *entry->GetSeq().GetAnnot().back();
    CSeq_annot_Handle h1 = scope->GetSeq_annotHandle(first);
    CSeq_annot_Handle h2 = scope->GetSeq_annotHandle(second);
    ASSERT_TRUE(h1);
    EXPECT_TRUE(h1.IsFtable());
    EXPECT_FALSE(h1.IsNamed());
    EXPECT_EQ(h1.GetSeq_annotCore(), h1.GetCompleteSeq_annot());
    EXPECT_TRUE(h1.GetParentEntry() == eh);
    EXPECT_TRUE(h1.GetTopLevelEntry() == eh);
    EXPECT_THROW(h1.GetSeq_tableNumRows(), CException);

    // a strict order: copies are not before each other, distinct ones
    // are in exactly one direction
    CSeq_annot_Handle copy = h1;
    EXPECT_FALSE(copy.OrderedBefore(h1));
    EXPECT_FALSE(h1.OrderedBefore(copy));
    EXPECT_NE(h1.OrderedBefore(h2), h2.OrderedBefore(h1));
    EXPECT_FALSE(CSeq_annot_Handle().OrderedBefore(CSeq_annot_Handle()));
    EXPECT_THROW(CSeq_annot_Handle().OrderedBefore(h1), CException);

    CSeq_annot_Handle moved;
    moved.x_Set(h1.x_GetInfo(), h1.GetTSE_Handle());
    EXPECT_TRUE(moved == h1);

    // once the annotation has left its entry there is no parent to name
    CSeq_annot_Info& info = const_cast<CSeq_annot_Info&>(h2.x_GetInfo());
    info.GetDataSource().RemoveAnnot(info);
    EXPECT_FALSE(h2.GetParentEntry());
}
