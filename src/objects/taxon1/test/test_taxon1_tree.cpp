// The client's tree views: node properties packed in the name record,
// the filtered iterators of each mode and the level and ancestor walks.

#include "../taxon1_tree.hpp"

#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// 1 - 2 - 3 - 4 - {5, 6 - 7}; 1 - 8 (group "g8") - 9 (group "g9")
// 4 is a branch; 2 and 3 form a single chain; 6 has one child.
struct STreeFixture : public ::testing::Test {
    // Runs before each test of the fixture. A parent has to be added before its children, and of
    // two siblings the one added last comes first in the tree: 8 then 2 under 1 gives the order 2,
    // 8.
    void SetUp(void) override
    {
        Add(1, 0, "");
        Add(8, 1, "g8");
        Add(2, 1, "");
        Add(3, 2, "");
        Add(4, 3, "g4");
        Add(6, 4, "");
        Add(5, 4, "g5");
        Add(7, 6, "");
        Add(9, 8, "g9");
    }
    // Parent 0 makes the node the root. Any other parent must already be in nodes, as the lookup
    // would otherwise insert a null pointer and pass it on.
    void Add(int id, int parent, const char* uname)
    {
        CRef<CTaxon1_name> rec(new CTaxon1_name);
        rec->SetTaxid(id);
        rec->SetCde(1);
        rec->SetOname("n" + std::to_string(id));
        if (*uname)
            rec->SetUname(uname);
        CTaxon1Node* n = new CTaxon1Node(rec);
        nodes[id] = n;
        if (parent == 0)
            tree.SetRoot(n);
        else
            tree.AddNode(nodes[parent], n);
    }
    CRef<ITreeIterator> Make(CTaxon1::EIteratorMode mode)
    {
        CTreeConstIterator* raw = tree.GetConstIterator();
        switch (mode) {
        case CTaxon1::eTreeMode_LeavesBranches:
            return CRef<ITreeIterator>(new CTreeLeavesBranchesIterator(raw));
        case CTaxon1::eTreeMode_Best:
            return CRef<ITreeIterator>(new CTreeBestIterator(raw));
        case CTaxon1::eTreeMode_Tovin:
            return CRef<ITreeIterator>(new CTreeTovinIterator(raw));
        default:
            return CRef<ITreeIterator>(new CFullTreeConstIterator(raw));
        }
    }
    // The visible tree: "1(2(5 7) 9)".
    static std::string Shape(ITreeIterator& it)
    {
        // Works on the cursor it is given and puts it back: after the children it climbs to the
        // node it came from. The GoSibling of the calling level relies on that.
        std::string s = std::to_string(it.GetNode()->GetTaxId());
        if (it.GoChild()) {
            s += "(";
            for (bool first = true;; first = false) {
                if (!first)
                    s += " ";
                s += Shape(it);
                if (!it.GoSibling())
                    break;
            }
            it.GoParent();
            s += ")";
        }
        return s;
    }

    CTreeCont tree;
    std::map<int, CTaxon1Node*> nodes;
};

// Writes a walk as text: an id per node, < and > where a level opens and closes. The id is written
// before the action is looked up, so a node that stops the walk still appears, as the 4 in
// 1<2<3<4.
struct CLog : public ITreeIterator::I4Each {
    ITreeIterator::EAction Execute(const ITaxon1Node* n) override
    {
        text += std::to_string(n->GetTaxId());
        return act(n->GetTaxId(), exec);
    }
    ITreeIterator::EAction LevelBegin(const ITaxon1Node* n) override
    {
        text += "<";
        return act(n->GetTaxId(), begin);
    }
    ITreeIterator::EAction LevelEnd(const ITaxon1Node*) override
    {
        text += ">";
        return ITreeIterator::eAction_Continue;
    }
    static ITreeIterator::EAction act(int id, const std::map<int, ITreeIterator::EAction>& m)
    {
        auto i = m.find(id);
        return i == m.end() ? ITreeIterator::eAction_Continue : i->second;
    }
    std::string text;
    std::map<int, ITreeIterator::EAction> exec, begin;
};

}  // namespace

TEST(Taxon1Node, PackedProperties)
{
    CRef<CTaxon1_name> rec(new CTaxon1_name);
    rec->SetTaxid(5);
    // rank 6 (+1), division 9, gc 11, mgc 2, uncultured, hidden
    rec->SetCde(7 | (9 << 8) | (11 << 14) | (2 << 20) | (1 << 29) | (1 << 30));
    CTaxon1Node n(rec);
    EXPECT_EQ(6, n.GetRank());
    EXPECT_EQ(9, n.GetDivision());
    EXPECT_EQ(11, n.GetGC());
    EXPECT_EQ(2, n.GetMGC());
    EXPECT_TRUE(n.IsUncultured());
    EXPECT_TRUE(n.IsVelbrinHidden());
    // The node was never put into a tree, so it has no parent and counts as a root. Its name was
    // never set and reads as empty instead of throwing.
    EXPECT_TRUE(n.IsRoot());
    EXPECT_EQ("", n.GetTovinName());
    // The node refers to rec and does not copy it, so the new value shows at once. An empty rank
    // field reads as 0 - 1 = -1, and bits 26 to 28 must not spill into the two flags at 29 and 30.
    rec->SetCde(1 << 26 | 1 << 27 | 1 << 28);
    EXPECT_EQ(-1, n.GetRank());
    EXPECT_FALSE(n.IsUncultured());
    EXPECT_FALSE(n.IsVelbrinHidden());
    // A record whose packed value was never set throws on reading, which keeps it apart from the
    // -1 of an empty rank.
    CRef<CTaxon1_name> bare(new CTaxon1_name);
    CTaxon1Node b(bare);
    EXPECT_THROW(b.GetRank(), CUnassignedMember);
}

TEST_F(STreeFixture, VisibleTreeOfEachMode)
{
    // LeavesBranches keeps leaves and nodes with two or more children, so 2, 3, 6 and 8 vanish.
    // Best drops only 3, an only child with a single child. Tovin keeps the nodes with a uname.
    // The root shows in each mode.
    struct {
        CTaxon1::EIteratorMode mode;
        const char* shape;
    } const cases[] = {
        {CTaxon1::eTreeMode_Full, "1(2(3(4(5 6(7)))) 8(9))"},
        {CTaxon1::eTreeMode_LeavesBranches, "1(4(5 7) 9)"},
        {CTaxon1::eTreeMode_Best, "1(2(4(5 6(7))) 8(9))"},
        {CTaxon1::eTreeMode_Tovin, "1(4(5) 8(9))"},
    };
    for (const auto& c : cases) {
        CRef<ITreeIterator> it = Make(c.mode);
        EXPECT_EQ(c.mode, it->GetMode());
        EXPECT_EQ(c.shape, Shape(*it)) << c.mode;
        EXPECT_EQ(1, it->GetNode()->GetTaxId());
        EXPECT_TRUE(it->IsLastChild()) << c.mode;
        // The root has no parent, which the filtered views report as not first, while the full
        // view says first.
        EXPECT_EQ(c.mode == CTaxon1::eTreeMode_Full, it->IsFirstChild()) << c.mode;
    }
}

TEST_F(STreeFixture, FilteredMovesAndRelations)
{
    CRef<ITreeIterator> it = Make(CTaxon1::eTreeMode_Tovin);
    EXPECT_FALSE(it->GoNode(nodes[3]));
    EXPECT_EQ(1, it->GetNode()->GetTaxId());
    ASSERT_TRUE(it->GoNode(nodes[5]));
    EXPECT_TRUE(it->IsTerminal());
    EXPECT_TRUE(it->IsFirstChild());
    EXPECT_TRUE(it->IsLastChild());
    EXPECT_FALSE(it->GoSibling());
    ASSERT_TRUE(it->GoParent());
    EXPECT_EQ(4, it->GetNode()->GetTaxId());
    // 2 and 3 are hidden, so 4 counts as the first child of 1, with 8 as its next sibling.
    EXPECT_TRUE(it->IsFirstChild());
    EXPECT_FALSE(it->IsLastChild());
    EXPECT_TRUE(it->AboveNode(nodes[5]));
    EXPECT_FALSE(it->AboveNode(nodes[4]));
    EXPECT_FALSE(it->AboveNode(nodes[7]));  // invisible
    EXPECT_TRUE(it->BelongSubtree(nodes[4]));
    EXPECT_FALSE(it->BelongSubtree(nodes[2]));  // invisible

    // GoAncestor: itself, a descendant, another branch, an invisible node.
    EXPECT_TRUE(it->GoAncestor(nodes[4]));
    EXPECT_EQ(4, it->GetNode()->GetTaxId());
    EXPECT_TRUE(it->GoAncestor(nodes[5]));
    EXPECT_EQ(4, it->GetNode()->GetTaxId());
    // From 9 the search climbs through 8 to 1, the first of them whose subtree holds 4.
    EXPECT_TRUE(it->GoAncestor(nodes[9]));
    EXPECT_EQ(1, it->GetNode()->GetTaxId());
    it->GoNode(nodes[5]);
    EXPECT_FALSE(it->GoAncestor(nodes[6]));
    EXPECT_EQ(5, it->GetNode()->GetTaxId());

    // A branch node's only child chain, in leaves-and-branches mode.
    CRef<ITreeIterator> lb = Make(CTaxon1::eTreeMode_LeavesBranches);
    ASSERT_TRUE(lb->GoNode(nodes[4]));
    EXPECT_FALSE(lb->GoNode(nodes[6]));
    ASSERT_TRUE(lb->GoChild());
    // The hidden 6 is passed over and its child 7 becomes the sibling of 5; going up from 7 skips
    // 6 again.
    ASSERT_TRUE(lb->GoSibling());
    EXPECT_EQ(7, lb->GetNode()->GetTaxId());
    EXPECT_TRUE(lb->GoParent());
    EXPECT_EQ(4, lb->GetNode()->GetTaxId());
}

TEST_F(STreeFixture, Traversals)
{
    typedef ITreeIterator::EAction A;
    const A skip = ITreeIterator::eAction_Skip, stop = ITreeIterator::eAction_Stop;
    // In the downward walk 0 levels reports nothing and 1 level just the start, with its empty
    // level still opened and closed. A skip at LevelBegin likewise drops the children but keeps
    // the closing mark. A stop leaves the cursor where it happened. The level walk lists all
    // children of a node before entering the first, hence 1<28<3.
    struct {
        const char* kind;
        unsigned levels;
        std::map<int, A> exec, begin;
        const char* walk;
        A result;
        int ends_on;
    } const cases[] = {
        {"down", ~0u, {}, {}, "1<2<3<4<56<7>>>>8<9>>", ITreeIterator::eAction_Continue, 1},
        {"down", 0, {}, {}, "", ITreeIterator::eAction_Continue, 1},
        {"down", 1, {}, {}, "1<>", ITreeIterator::eAction_Continue, 1},
        {"down", ~0u, {}, {{2, skip}}, "1<2<>8<9>>", ITreeIterator::eAction_Continue, 1},
        {"down", ~0u, {{4, stop}}, {}, "1<2<3<4", stop, 4},
        {"up", ~0u, {}, {}, "<<<<5<7>6>4>3>2<9>8>1", ITreeIterator::eAction_Continue, 1},
        {"up", 0, {}, {}, "", ITreeIterator::eAction_Continue, 1},
        {"up", ~0u, {{1, skip}}, {}, "<<<<5<7>6>4>3>2<9>8>1", skip, 1},
        {"level", ~0u, {}, {}, "1<28<3<4<56<7>>>><9>>", ITreeIterator::eAction_Continue, 1},
        {"level", ~0u, {{2, skip}}, {}, "1<28<9>>", ITreeIterator::eAction_Continue, 1},
        {"level", ~0u, {{1, skip}}, {}, "1", skip, 1},
        {"level", 2, {}, {}, "1<28>", ITreeIterator::eAction_Continue, 1},
        {"ancestors", 0, {}, {}, "", ITreeIterator::eAction_Continue, 1},
    };
    for (const auto& c : cases) {
        // A stopped walk does not go back to its start, so each case takes a new iterator.
        CRef<ITreeIterator> it = Make(CTaxon1::eTreeMode_Full);
        CLog log;
        log.exec = c.exec;
        log.begin = c.begin;
        std::string kind = c.kind;
        A r = kind == "down"    ? it->TraverseDownward(log, c.levels)
              : kind == "up"    ? it->TraverseUpward(log, c.levels)
              : kind == "level" ? it->TraverseLevelByLevel(log, c.levels)
                                : it->TraverseAncestors(log);
        EXPECT_EQ(c.walk, log.text) << kind << " " << c.levels;
        EXPECT_EQ(c.result, r) << c.walk;
        EXPECT_EQ(c.ends_on, it->GetNode()->GetTaxId()) << c.walk;
    }

    CRef<ITreeIterator> it = Make(CTaxon1::eTreeMode_Full);
    it->GoNode(nodes[7]);
    // The start itself is not reported: 7 gives 6, 4, 3, 2, 1.
    CLog up;
    EXPECT_EQ(ITreeIterator::eAction_Continue, it->TraverseAncestors(up));
    EXPECT_EQ("64321", up.text);
    EXPECT_EQ(7, it->GetNode()->GetTaxId());
    CLog stopped;
    stopped.exec[3] = stop;
    EXPECT_EQ(stop, it->TraverseAncestors(stopped));
    EXPECT_EQ(3, it->GetNode()->GetTaxId());
    // The stop has left the cursor on 3. A skip also ends this walk, but returns to the start
    // first.
    it->GoNode(nodes[7]);
    CLog skipped;
    skipped.exec[4] = skip;
    EXPECT_EQ(skip, it->TraverseAncestors(skipped));
    EXPECT_EQ(7, it->GetNode()->GetTaxId());
}
