// The Seq-entry iterator (flags, filter, depth, copies) and the Seq-annot
// iterator (entry only, subtree, up from a Bioseq, from a set) over one
// small tree: S { A, T { B1, B2 }, E {} } with an annotation on S, A, T
// and B1.

#include "test_data_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/seq_entry_ci.hpp>
#include <objmgr/seq_annot_ci.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/general/Object_id.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Bioseq text without residues, which the iterators here do not need. The annotation is an empty
// feature table, there only for its name, by which Walk reports it.
std::string Seq(const std::string& id, const std::string& annot = "")
{
    return "seq { id { local str \"" + id + "\" }, inst { repr raw, mol aa, length 3 }" +
        (annot.empty() ? "" : ", annot { { name \"" + annot + "\", data ftable { } } }") + " }";
}

// Sets get a numeric id, because Name reads it back as a number to tell them apart.
std::string Set(int id, const std::string& members, const std::string& annot = "")
{
    return "set { id id " + std::to_string(id) + ", seq-set { " + members + " }" +
        (annot.empty() ? "" : ", annot { { name \"" + annot + "\", data ftable { } } }") + " }";
}

// The annotations are numbered in the order a walk from the top meets their holders: a1 on set 1,
// a2 on A, a3 on set 2, a4 on B1. B2 and set 3 have none, so they must add nothing to an
// annotation walk.
const std::string kTree = "Seq-entry ::= " +
    Set(1, Seq("A", "a2") + ", " + Set(2, Seq("B1", "a4") + ", " + Seq("B2"), "a3") + ", " +
        "set { id id 3, seq-set { } }", "a1");

/// A name for an entry: a Bioseq's id text or "set" and the set's id.
std::string Name(const CSeq_entry_Handle& entry)
{
    if (entry.Which() == CSeq_entry::e_Seq) {
        return entry.GetSeq().GetCompleteBioseq()->GetId().front()->GetLocal().GetStr();
    }
    return "set" + std::to_string(entry.GetSet().GetId().GetId());
}

// Works on its own copy of the iterator and starts from the current position, not from the
// beginning, so it also shows what is left of a walk already under way.
std::string Walk(CSeq_entry_CI it)
{
    std::string ret;
    for (; it; ++it) {
        ret += (ret.empty() ? "" : " ") + Name(*it) + ":" + std::to_string(it.GetDepth());
    }
    return ret;
}

std::string Walk(CSeq_annot_CI it)
{
    std::string ret;
    for (; it; ++it) {
        ret += (ret.empty() ? "" : " ") + it->Seq_annot_GetName();
    }
    return ret;
}

// Keeps the parsed object next to its handle, because one form of the annotation iterator looks an
// entry up by object. Members are destroyed in reverse order, so the handle is gone before the
// reference to the scope is given up.
struct STree
{
    STree(void) : scope(new CScope(*CObjectManager::GetInstance()))
    {
        entry = ReadEntry(kTree);
        top = scope->AddTopLevelSeqEntry(*entry);
    }
    // The parent entry of a Bioseq handle is the entry that wraps it; the enclosing set is one
    // step further up.
    CSeq_entry_Handle Entry(const std::string& id)
    {
        return scope->GetBioseqHandle(Id("lcl|" + id)).GetParentEntry();
    }
    CRef<CScope> scope;
    CRef<CSeq_entry> entry;
    CSeq_entry_Handle top;
};

const int kRecurse = CSeq_entry_CI::fRecurseIntoSets;
const int kTop = CSeq_entry_CI::fIncludeTopEntry;

} // namespace

TEST(SeqEntryCI, OrderDepthAndFilter)
{
    STree t;
    // Depth is counted from the first level delivered: A is 1 when the top entry is included and 0
    // when it is not. The filter decides what is delivered, not what is entered, so B1 and B2 are
    // found inside set2 though sets are filtered out. Without the recurse flag only direct
    // children come.
    struct SCase {
        const char* what;
        CSeq_entry_CI it;
        const char* expected;
    } cases[] = {
        { "recursive from the top", CSeq_entry_CI(t.top, kRecurse | kTop),
          "set1:0 A:1 set2:1 B1:2 B2:2 set3:1" },
        { "recursive", CSeq_entry_CI(t.top, kRecurse), "A:0 set2:0 B1:1 B2:1 set3:0" },
        { "Bioseqs only", CSeq_entry_CI(t.top, kRecurse | kTop, CSeq_entry::e_Seq),
          "A:1 B1:2 B2:2" },
        { "sets only", CSeq_entry_CI(t.top, kRecurse, CSeq_entry::e_Set), "set2:0 set3:0" },
        { "children", CSeq_entry_CI(t.top), "A:0 set2:0 set3:0" },
        { "children after the top", CSeq_entry_CI(t.top, kTop), "set1:0 A:1 set2:1 set3:1" },
        { "from a set handle", CSeq_entry_CI(t.Entry("B1").GetParentBioseq_set()),
          "B1:0 B2:0" },
        { "a Bioseq", CSeq_entry_CI(t.Entry("A")), "" },
        { "a Bioseq as the top", CSeq_entry_CI(t.Entry("A"), kTop), "A:0" },
        { "a Bioseq filtered out", CSeq_entry_CI(t.Entry("A"), kTop, CSeq_entry::e_Set), "" },
        { "an empty handle", CSeq_entry_CI(CSeq_entry_Handle(), kTop), "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Walk(c.it)) << c.what;
    }
    // Moves on to the empty set, the last entry of the walk. The assertion after the loop makes
    // sure it was found before it is dereferenced.
    CSeq_entry_CI empty(t.top, kRecurse);
    while (empty && Name(*empty) != "set3") {
        ++empty;
    }
    ASSERT_TRUE(empty);
    EXPECT_EQ("", Walk(CSeq_entry_CI(*empty, kRecurse)));
    ++empty;
    EXPECT_FALSE(empty);
    ++empty;   // past the end stays there
    EXPECT_FALSE(empty);
}

// The walk over edit handles is the same walk; an entry not in editing mode
// gives no edit handle.
TEST(SeqEntryI, WalksEditHandlesOfAnEntryInEditingMode)
{
    STree t;
    // Asking for the edit handle switches the entry to editing mode when it is not in it yet;
    // without that the conversion to an edit handle below would throw.
    if (!t.top.GetTSE_Handle().CanBeEdited()) {
        t.scope->GetImpl().GetEditHandle(t.top.GetTSE_Handle());
    }
    ASSERT_TRUE(t.top.GetTSE_Handle().CanBeEdited());
    const CSeq_entry_EditHandle top(t.top);
    std::string walked;
    for (CSeq_entry_I it(top, kRecurse); it; ++it) {
        const CSeq_entry_EditHandle entry = *it;
        walked += (walked.empty() ? "" : " ") + Name(entry) + ":" +
                  std::to_string(it.GetDepth());
    }
    // Compared with the const iterator's result instead of a fixed string, so the two walks cannot
    // drift apart unnoticed.
    EXPECT_EQ(Walk(CSeq_entry_CI(t.top, kRecurse)), walked);
    const CBioseq_set_EditHandle set(t.Entry("B1").GetParentBioseq_set());
    CSeq_entry_I in_set(set, 0, CSeq_entry::e_Seq);
    ASSERT_TRUE(in_set);
    EXPECT_EQ("B1", Name(*in_set));

    CRef<CSeq_entry> frozen = ReadEntry(kTree);
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    // The const_cast picks the overload for const objects, and an entry added that way cannot be
    // edited.
    const CSeq_entry_Handle constant = scope->AddTopLevelSeqEntry(const_cast<const CSeq_entry&>(*frozen));
    ASSERT_FALSE(constant.GetTSE_Handle().CanBeEdited());
    // Braces are needed: with parentheses the statement would declare a new variable named
    // constant instead of converting the handle, and nothing would be thrown.
    EXPECT_THROW(CSeq_entry_EditHandle{constant}, CObjMgrException);
    EXPECT_THROW(CBioseq_set_EditHandle{constant.GetSet()}, CObjMgrException);
    EXPECT_THROW(CSeq_entry_EditHandle{CSeq_entry_Handle()}, CObjMgrException);
}

TEST(SeqEntryCI, CopiesKeepTheirOwnPosition)
{
    STree t;
    // The recursive walk starts on A; two steps lead over set2 to B1, so the copy is taken while
    // the position lies inside a nested set. If copies shared that inner position, moving deep
    // would also move copy to B2.
    CSeq_entry_CI deep(t.top, kRecurse);
    ++deep;
    ++deep;   // B1, inside set2
    ASSERT_EQ("B1", Name(*deep));
    CSeq_entry_CI copy(deep);
    ++deep;
    EXPECT_EQ("B1", Name(*copy));
    EXPECT_EQ("B1:1 B2:1 set3:0", Walk(copy));
    EXPECT_EQ("B2", Name(*deep));

    // a source without a sub-iterator over a target with one
    CSeq_entry_CI flat(t.top, kRecurse);
    copy = flat;
    EXPECT_EQ("A", Name(*copy));
    EXPECT_EQ(0, copy.GetDepth());
    // Self-assignment has to keep the position and what is nested below it, so the full walk must
    // still follow.
    CSeq_entry_CI& self = copy;
    copy = self;
    EXPECT_EQ("A:0 set2:0 B1:1 B2:1 set3:0", Walk(copy));
}

TEST(SeqAnnotCI, WalksByMode)
{
    STree t;
    CSeq_entry_Handle set2 = t.Entry("B1").GetParentEntry();
    // The upward search takes the Bioseq first and then each set around it: a4, a3, a1 from B1.
    // The a2 on A is off that path and is left out. The subtree search goes the other way, a
    // holder before its members.
    struct SCase {
        const char* what;
        CSeq_annot_CI it;
        const char* expected;
    } cases[] = {
        { "subtree", CSeq_annot_CI(t.top, CSeq_annot_CI::eSearchSubtree), "a1 a2 a3 a4" },
        { "entry only", CSeq_annot_CI(t.top, CSeq_annot_CI::eSearchEntryOnly), "a1" },
        { "up from B1", CSeq_annot_CI(t.scope->GetBioseqHandle(Id("lcl|B1"))), "a4 a3 a1" },
        { "up from B2", CSeq_annot_CI(t.scope->GetBioseqHandle(Id("lcl|B2"))), "a3 a1" },
        { "from set2", CSeq_annot_CI(set2.GetSet(), CSeq_annot_CI::eSearchSubtree), "a3 a4" },
        { "a Bioseq entry", CSeq_annot_CI(t.Entry("B2"), CSeq_annot_CI::eSearchSubtree), "" },
        { "by object", CSeq_annot_CI(*t.scope, *t.entry), "a1 a2 a3 a4" },
        { "no position", CSeq_annot_CI(), "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Walk(c.it)) << c.what;
    }
    // No mode is given here, and the expected names show that the whole subtree is walked. Each
    // iterator then keeps its own place: other stays on a2 when copy moves to a3.
    CSeq_annot_CI copy(t.top);
    ++copy;
    CSeq_annot_CI other(copy);
    ++copy;
    EXPECT_EQ("a2 a3 a4", Walk(other));
    EXPECT_EQ("a3 a4", Walk(copy));
}

TEST(SeqAnnotCI, RefusesAnEntryNotInTheScope)
{
    STree t;
    try {
        // The extra parentheses make this an object; without them the line would declare a
        // function named it and no constructor would run.
        CSeq_annot_CI it((CSeq_entry_Handle()));
        FAIL() << "an empty entry was walked";
    }
    catch (const CAnnotException& exc) {
        EXPECT_EQ(CAnnotException::eFindFailed, exc.GetErrCode());
        EXPECT_EQ("Can not find seq-entry in the scope", exc.GetMsg());
    }
    // This entry is parsed but was not added to the scope, so the lookup by object has nothing to
    // find.
    CRef<CSeq_entry> stranger = ReadEntry("Seq-entry ::= " + Seq("Z"));
    EXPECT_THROW(CSeq_annot_CI(*t.scope, *stranger), CException);
}
