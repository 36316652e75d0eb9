// Seq-entry and Bioseq-set handles over nested sets: navigation, the
// single sub-entry, the set fields, emptiness with chunks pending, and the
// complexity walk; and the descriptor iterators: holder order and depth,
// choice masks, reference chains (also one that loops), and split
// descriptor chunks loaded only for the choices asked for.

#include "split_test_loader.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Gives the bare Bioseq text without the "Seq-entry ::=" header, so the result can be nested in
// s_Set or placed in a split skeleton; a caller that reads it as a whole entry adds the header. An
// empty descr leaves out the descr block altogether instead of writing an empty one.
std::string s_Seq(const std::string& id, const std::string& descr = "",
                  const std::string& inst = "repr raw, mol aa, length 3,"
                                            " seq-data iupacaa \"MKV\"")
{
    return "seq { id { local str \"" + id + "\" }," +
        (descr.empty() ? "" : " descr { " + descr + " },") + " inst { " + inst + " } }";
}

// The class goes in unquoted, as an enumerated name. Members is text already joined with commas,
// and an empty string is allowed: it gives a set with no sub-entries, which the "Seq-entry is
// empty" case depends on.
std::string s_Set(const std::string& cls, const std::string& members,
                  const std::string& descr = "")
{
    return "set { class " + cls + "," + (descr.empty() ? "" : " descr { " + descr + " },") +
        " seq-set { " + members + " } }";
}

// velbrin { pub-set { nuc-prot { A, B } }, C }
const std::string kNested = "Seq-entry ::= " +
    s_Set("velbrin",
          s_Set("pub-set",
                s_Set("nuc-prot",
                      s_Seq("A", "title \"A title\", molinfo { biomol 8 }, comment \"A note\"") +
                      ", " + s_Seq("B"),
                      "title \"np title\", comment \"np note\"")) +
          ", " + s_Seq("C"),
          "title \"top title\"");

// Each SScope makes a new scope around one freshly parsed entry, so handles from two of them do
// not belong to the same scope even when the text is the same.
struct SScope
{
    CRef<CScope> scope;
    CSeq_entry_Handle top;
    explicit SScope(const std::string& text = kNested)
        : scope(new CScope(*CObjectManager::GetInstance()))
    {
        top = scope->AddTopLevelSeqEntry(*ReadEntry(text));
    }
    CBioseq_Handle Seq(const std::string& id) { return scope->GetBioseqHandle(Id("lcl|" + id)); }
    // Gives the entry that directly wraps the Bioseq, not the set around it: Entry("A") in the
    // nested tree is a Bioseq entry whose parent is the nuc-prot entry. It is put together from
    // the info object's parent and the TSE handle, so the id has to resolve in this scope.
    CSeq_entry_Handle Entry(const std::string& id)
    {
        CBioseq_Handle bh = Seq(id);
        return CSeq_entry_Handle(bh.x_GetInfo().GetParentSeq_entry_Info(), bh.GetTSE_Handle());
    }
};

// Takes the iterator by value, so the caller's own position is not moved. Titles and comments are
// given by text; every other choice only by its number, so the molinfo of A shows up as "#24".
std::vector<std::string> s_Texts(CSeqdesc_CI it)
{
    std::vector<std::string> out;
    for (; it; ++it) {
        switch (it->Which()) {
        case CSeqdesc::e_Title:   out.push_back("T:" + it->GetTitle()); break;
        case CSeqdesc::e_Comment: out.push_back("C:" + it->GetComment()); break;
        default:                  out.push_back("#" + std::to_string(it->Which())); break;
        }
    }
    return out;
}

// The name allows a braced list to be written as an expected value. Such a list still needs its
// own parentheses inside EXPECT_EQ, because the preprocessor would split the macro arguments at
// the commas between the braces.
typedef std::vector<std::string> TTexts;

} // namespace

TEST(EntryHandles, NavigationFromTheTopAndFromAChild)
{
    SScope s;
    // An empty handle may be tested and asked for a parent, but reading its content throws.
    EXPECT_FALSE(CSeq_entry_Handle());
    EXPECT_FALSE(CSeq_entry_Handle().HasParentEntry());
    EXPECT_THROW(CSeq_entry_Handle().Which(), CCoreException);

    EXPECT_FALSE(s.top.HasParentEntry());
    EXPECT_FALSE(s.top.GetParentEntry());
    EXPECT_FALSE(s.top.GetParentBioseq_set());
    EXPECT_EQ(s.top, s.top.GetTopLevelEntry());

    // From here the climb is A, nuc-prot, pub-set, velbrin. GetParentEntry takes one step of it,
    // while GetTopLevelEntry goes straight to the end.
    CSeq_entry_Handle a = s.Entry("A");
    ASSERT_TRUE(a.HasParentEntry());
    CSeq_entry_Handle np = a.GetParentEntry();
    EXPECT_EQ(CBioseq_set::eClass_nuc_prot, np.GetSet().GetClass());
    EXPECT_EQ(np.GetSet(), a.GetParentBioseq_set());
    EXPECT_EQ(s.top, a.GetTopLevelEntry());
    EXPECT_EQ(s.Seq("A"), a.GetSeq());
    // the lookup covers the whole entry: a sibling's and a cousin's Bioseq
    EXPECT_EQ(s.Seq("B"), a.GetBioseqHandle(Id("lcl|B")));
    EXPECT_EQ(s.Seq("C"), a.GetBioseqHandle(Id("lcl|C")));
    EXPECT_TRUE(a.IsSetDescr());
    // Only the Bioseq's own title, molinfo and comment count here; the descriptors of the sets
    // around it are not merged in.
    EXPECT_EQ(3u, a.GetDescr().Get().size());
}

TEST(EntryHandles, SingleSubEntry)
{
    const std::string kNotSet = "CSeq_entry_Handle::GetSingleSubEntry: Seq-entry is not Bioseq-set";
    // One row for each outcome: not a set, no members, two members, exactly one. An empty error
    // text marks the row that must succeed, so the same string serves as expected message and as
    // switch.
    struct SCase {
        std::string entry;
        std::string error;
    } cases[] = {
        {s_Seq("X"), kNotSet},
        {s_Set("pub-set", ""), "CSeq_entry_Handle::GetSingleSubEntry: Seq-entry is empty"},
        {s_Set("pub-set", s_Seq("X") + ", " + s_Seq("Y")),
         "CSeq_entry_Handle::GetSingleSubEntry: Seq-entry contains more than one sub entry"},
        {s_Set("pub-set", s_Seq("X")), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        SScope s("Seq-entry ::= " + c.entry);
        if (c.error.empty()) {
            EXPECT_EQ(s.Entry("X"), s.top.GetSingleSubEntry());
            continue;
        }
        // Done with try and catch rather than EXPECT_THROW because the error code and the exact
        // message are compared as well. FAIL is reached only when nothing was thrown.
        try {
            s.top.GetSingleSubEntry();
            FAIL();
        }
        catch (const CObjMgrException& e) {
            EXPECT_EQ(CObjMgrException::eModifyDataError, e.GetErrCode());
            EXPECT_EQ(c.error, e.GetMsg());
        }
    }
}

TEST(SetHandles, FieldsAndStructure)
{
    SScope s;
    CBioseq_set_Handle top = s.top.GetSet();
    EXPECT_TRUE(top.IsSetClass());
    EXPECT_FALSE(top.IsSetLevel());
    EXPECT_FALSE(top.CanGetLevel());
    EXPECT_FALSE(top.CanGetId());
    EXPECT_TRUE(top.IsSetDescr());
    EXPECT_FALSE(top.HasAnnots());
    EXPECT_EQ(s.top, top.GetParentEntry());
    EXPECT_FALSE(top.GetParentBioseq_set());
    // The index counts direct members only: the pub-set is 0 and C is 1. A lies inside the tree
    // but two sets further down, so it gets -1 like an entry that is not a member.
    EXPECT_EQ(1, top.GetSeq_entry_Index(s.Entry("C")));
    EXPECT_EQ(-1, top.GetSeq_entry_Index(s.Entry("A")));
    EXPECT_FALSE(top.IsEmptySeq_set());

    // On an empty set handle the CanGet questions answer false without throwing, so they can guard
    // a Get call; the Get itself throws.
    CBioseq_set_Handle empty;
    EXPECT_FALSE(empty.CanGetLevel());
    EXPECT_FALSE(empty.CanGetClass());
    EXPECT_THROW(empty.GetLevel(), CCoreException);

    // A set written without a class tells IsSet and CanGet apart: the field was not given, yet it
    // can be read and yields the value 0.
    SScope unset("Seq-entry ::= set { seq-set { " + s_Seq("X") + " } }");
    CBioseq_set_Handle plain = unset.top.GetSet();
    EXPECT_FALSE(plain.IsSetClass());
    EXPECT_TRUE(plain.CanGetClass());
    EXPECT_EQ(0, int(plain.GetClass()));

    // The table is indexed by class number and holds that class's level. It is bound by reference
    // so that it stays an array; with plain auto it would decay to a pointer and the sizeof
    // division below would no longer give the number of elements.
    const auto& table = CBioseq_set_Handle::sx_GetComplexityTable();
    const int kFirst20[20] = {0, 3, 2, 2, 1, 1, 1, 5, 3, 4, 4, 3, 3, 4, 4, 4, 4, 4, 4, 0};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(kFirst20[i], table[i]) << i;
    }
    EXPECT_EQ(0, table[sizeof(table) / sizeof(table[0]) - 1]);   // "other"
}

TEST(SetHandles, ComplexityWalk)
{
    SScope s("Seq-entry ::= " +
             s_Set("velbrin", s_Set("pub-set", s_Set("nuc-prot", s_Seq("A")))) );
    // The walk starts at the innermost set, which itself counts as a candidate; the entries above
    // it are collected by climbing, to serve as expected answers.
    CBioseq_set_Handle np = s.Entry("A").GetParentBioseq_set();
    CSeq_entry_Handle np_entry = np.GetParentEntry();
    CSeq_entry_Handle pub_entry = np_entry.GetParentEntry();
    // The level form accepts a set of equal level, the exact form wants the class itself. For
    // pop-set the walk passes nuc-prot and stops at the pub-set, which has level 4 too, so level
    // gives pub_entry and exact gives an empty handle. When the class asked for lies below the
    // starting set, the walk does not climb and level answers the start.
    struct SCase {
        CBioseq_set::EClass cls;
        CSeq_entry_Handle level;
        CSeq_entry_Handle exact;
    } cases[] = {
        {CBioseq_set::eClass_nuc_prot, np_entry, np_entry},
        {CBioseq_set::eClass_pop_set, pub_entry, CSeq_entry_Handle()},   // level 4, not pop-set
        {CBioseq_set::eClass_pub_set, pub_entry, pub_entry},
        {CBioseq_set::eClass_velbrin, s.top, s.top},
        {CBioseq_set::eClass_parts, np_entry, CSeq_entry_Handle()},     // nuc-prot is above it
        {CBioseq_set::eClass_other, np_entry, CSeq_entry_Handle()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.cls));
        EXPECT_EQ(c.level, np.GetComplexityLevel(c.cls));
        EXPECT_EQ(c.exact, np.GetExactComplexityLevel(c.cls));
    }
    // a velbrin set asked for nuc-prot answers its own entry
    EXPECT_EQ(s.top, s.top.GetSet().GetComplexityLevel(CBioseq_set::eClass_nuc_prot));
}

TEST(DescriptorIterators, HolderOrderDepthAndChoices)
{
    SScope s;
    CBioseq_Handle a = s.Seq("A");
    // Depth counts holders from the Bioseq upwards, and 0 means no limit: for A, depth 1 is the
    // Bioseq, depth 2 adds the nuc-prot set, and only the unlimited walk gets to "top title".
    // Within a holder the stored order is kept, which is why molinfo comes between title and
    // comment. The choice e_not_set selects every kind.
    struct SCase {
        std::vector<CSeqdesc::E_Choice> choices;
        size_t depth;
        TTexts texts;
    } cases[] = {
        {{CSeqdesc::e_Title}, 0, {"T:A title", "T:np title", "T:top title"}},
        {{CSeqdesc::e_Title}, 1, {"T:A title"}},
        {{CSeqdesc::e_Title}, 2, {"T:A title", "T:np title"}},
        {{CSeqdesc::e_not_set}, 2, {"T:A title", "#24", "C:A note", "T:np title", "C:np note"}},
        {{CSeqdesc::e_Title, CSeqdesc::e_Molinfo}, 1, {"T:A title", "#24"}},
        {{CSeqdesc::e_Comment}, 0, {"C:A note", "C:np note"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(c.texts, s_Texts(CSeqdesc_CI(a, c.choices, c.depth)));
    }
    // B has none of its own: depth 1 ends at once, the skipped Bioseq counting
    EXPECT_FALSE(CSeqdesc_CI(s.Seq("B"), CSeqdesc::e_Title, 1));
    // With no limit the walk passes over B, which has no descriptors, and stands on the nuc-prot
    // set. The entry handle it reports is the holder's, not that of the Bioseq it began with; A
    // has the same parent, so it supplies the expected entry.
    CSeqdesc_CI on_set(s.Seq("B"), CSeqdesc::e_Title);
    ASSERT_TRUE(on_set);
    EXPECT_EQ("np title", on_set->GetTitle());
    EXPECT_EQ(s.Entry("A").GetParentEntry(), on_set.GetSeq_entry_Handle());

    // A has a single title and depth 1 shuts out the sets, so one step reaches the end. Stepping
    // again throws, so a loop has to test the iterator before each increment.
    CSeqdesc_CI done(a, CSeqdesc::e_Title, 1);
    ++done;
    EXPECT_FALSE(done);
    EXPECT_THROW(++done, CCoreException);
}

TEST(DescriptorIterators, ReferenceChainsAndLoops)
{
    // Instance text for a Bioseq that has no residues of its own and refers to the whole of
    // another by local id.
    auto ref = [](const std::string& to) {
        return "repr ref, mol aa, ext ref whole local str \"" + to + "\"";
    };
    // R1 -> R2 -> S; L1 -> L2 -> L1
    SScope s("Seq-entry ::= " + s_Set("pub-set",
        s_Seq("R1", "comment \"r1\"", ref("R2")) + ", " +
        s_Seq("R2", "title \"r2 title\"", ref("S")) + ", " +
        s_Seq("S", "title \"s title\", comment \"s\"") + ", " +
        s_Seq("L1", "comment \"l1\"", ref("L2")) + ", " +
        s_Seq("L2", "comment \"l2\"", ref("L1")) + ", " +
        s_Seq("SELF", "comment \"self\"", ref("SELF"))));
    // Depth 1 still delivers descriptors from R1, R2 and S, so following a reference does not use
    // up depth.
    std::vector<CSeqdesc::E_Choice> both = {CSeqdesc::e_Title, CSeqdesc::e_Comment};
    // the second title is dropped once R2's was delivered
    EXPECT_EQ((TTexts{"C:r1", "T:r2 title", "C:s"}),
              s_Texts(CSeqdesc_CI(s.Seq("R1"), both, 1)));
    // The chain ends when it comes back to a Bioseq already visited: L1, L2, then stop, each
    // comment given once. A Bioseq that refers to itself is the shortest such loop.
    EXPECT_EQ((TTexts{"C:l1", "C:l2"}), s_Texts(CSeqdesc_CI(s.Seq("L1"), both, 1)));
    EXPECT_EQ((TTexts{"C:self"}), s_Texts(CSeqdesc_CI(s.Seq("SELF"), both, 1)));
    // an entry-based walk does not follow the reference
    EXPECT_EQ((TTexts{"C:r1"}),
              s_Texts(CSeqdesc_CI(s.Entry("R1"), CSeqdesc::e_Comment, 1)));
}

TEST(DescriptorIterators, SplitChunksLoadOnlyForTheChoicesAsked)
{
    // The type-mask has one bit for each descriptor choice, set at 1 shifted by the choice number:
    // 128 announces the comment of chunk 1 and 32 the title of chunk 2. The skeleton has no
    // descriptors, so whatever is found must have come from a chunk.
    const std::string info =
        "ID2S-Split-Info ::= { chunks {"
        " { id 1, content { seq-descr { type-mask 128, bioseqs { seq-id local str \"A\" } } } },"
        " { id 2, content { seq-descr { type-mask 32, bioseqs { seq-id local str \"A\" } } } } },"
        " skeleton " + s_Seq("A") + " }";
    CRef<CSplitTestLoader> loader(new CSplitTestLoader("desc"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddSplitBlob(1, info, {
        {1, "ID2S-Chunk ::= { data { { id seq-id local str \"A\", descr { comment \"c\" } } } }"},
        {2, "ID2S-Chunk ::= { data { { id seq-id local str \"A\", descr { title \"t\" } } } }"}});
    // The reference taken next points into the loaded entry, so the lock has to stay alive for as
    // long as that reference is used.
    CTSE_Lock lock = loader->Load(1);
    const CBioseq_Info& a = const_cast<CTSE_Info&>(*lock).x_GetBioseq(Id("lcl|A"));

    const CBioseq_Base_Info& base = a;
    // Asking for the first title loads chunk 2 alone. The Served counters are compared after each
    // step, because the descriptor found would be the same if both chunks had been loaded.
    CBioseq_Base_Info::TDesc_CI pos = base.x_GetFirstDesc(1u << CSeqdesc::e_Title);
    ASSERT_FALSE(base.x_IsEndDesc(pos));
    EXPECT_EQ("t", (*pos)->GetTitle());
    EXPECT_EQ(0, loader->Served(1));
    EXPECT_EQ(1, loader->Served(2));
    // Moving past the last title must not load the comment chunk in search of more: its mask does
    // not meet the one asked for.
    EXPECT_TRUE(base.x_IsEndDesc(base.x_GetNextDesc(pos, 1u << CSeqdesc::e_Title)));
    EXPECT_EQ(0, loader->Served(1));
    // every choice: the other chunk loads too
    pos = base.x_GetFirstDesc(~0u);
    EXPECT_EQ(1, loader->Served(1));
}

TEST(DescriptorIterators, ExistingChoicesIncludeWhatChunksAnnounce)
{
    // a molinfo present, a title and a comment announced by two chunks
    const std::string info =
        "ID2S-Split-Info ::= { chunks {"
        " { id 1, content { seq-descr { type-mask 32, bioseqs { seq-id local str \"A\" } } } },"
        " { id 2, content { seq-descr { type-mask 128, bioseqs { seq-id local str \"A\" } } } } },"
        " skeleton " + s_Seq("A", "molinfo { biomol genomic }") + " }";
    CRef<CSplitTestLoader> loader(new CSplitTestLoader("desc"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddSplitBlob(1, info, {
        {1, "ID2S-Chunk ::= { data { { id seq-id local str \"A\", descr { title \"t\" } } } }"},
        {2, "ID2S-Chunk ::= { data { { id seq-id local str \"A\", descr { comment \"c\" } } } }"}});
    CTSE_Lock lock = loader->Load(1);
    const CBioseq_Base_Info& a = const_cast<CTSE_Info&>(*lock).x_GetBioseq(Id("lcl|A"));
    // The mask joins the bit of the molinfo already in the skeleton with the bits the two chunks
    // announce. Both counters stay at 0, so a caller can learn which choices exist without loading
    // anything.
    EXPECT_EQ((1u << CSeqdesc::e_Title) | (1u << CSeqdesc::e_Comment) |
              (1u << CSeqdesc::e_Molinfo), a.x_GetExistingDescrMask());
    EXPECT_EQ(0, loader->Served(1));
    EXPECT_EQ(0, loader->Served(2));
}
