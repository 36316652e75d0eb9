// The tree container: its edits, sorting, relations and the traversals
// with their stop, skip and level limits.

#include <objects/taxon1/ctreecont.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vorn::objects;

namespace {

// Counts the CNode objects now alive: the constructor raises it and the destructor lowers it. The
// tests compare it before and after an edit to see how many nodes the container destroyed.
int g_Alive = 0;

// The virtual destructor of the base is what lets the container destroy these nodes through base
// pointers and still keep g_Alive right.
struct CNode : public CTreeContNodeBase {
    explicit CNode(int v) : value(v) { ++g_Alive; }
    ~CNode(void) override { --g_Alive; }
    int value;
};

int V(const CTreeContNodeBase* n)
{
    // A null node gives -1, so a comparison can fail with a readable number instead of crashing.
    // The cast holds because the trees here are built from CNode objects alone.
    return n ? static_cast<const CNode*>(n)->value : -1;
}

// "1(2 3(4))": each node, its children in brackets.
std::string Shape(const CTreeContNodeBase* n, CTreeCont& tree)
{
    // Each call makes its own iterator, so neither the caller's position nor that of the outer
    // recursion is moved.
    std::unique_ptr<CTreeConstIterator> it(tree.GetConstIterator());
    it->GoNode(n);
    std::string s = std::to_string(V(n));
    if (it->GoChild()) {
        s += "(";
        do {
            s += Shape(it->GetNode(), tree);
            // The separator goes after every child but the last, which gives "4 5(6)" with no
            // trailing space.
            if (!it->IsLastChild())
                s += " ";
        } while (it->GoSibling());
        s += ")";
    }
    return s;
}

struct CLess : public CTreeIterator::CSortPredicate {
    bool Precedes(const CTreeContNodeBase* a, const CTreeContNodeBase* b) override
    {
        // Integer division makes 11 and 12 equal (both 1) and puts both before 20 (2).
        return V(a) / 10 < V(b) / 10;  // the tens only, to see stability
    }
};

// Also answers true for equal values, so it is no strict order. The sorting test uses it to show
// that equal nodes then keep their order.
struct CLessEq : public CTreeIterator::CSortPredicate {
    bool Precedes(const CTreeContNodeBase* a, const CTreeContNodeBase* b) override
    {
        return V(a) / 10 <= V(b) / 10;
    }
};

// root 1 with children 2, 3; 3 has children 4, 5; 5 has 6.
struct CTreeFixture : public ::testing::Test {
    // AddChild puts a new node in front of its siblings, so the values are added backwards: 3,
    // then 2, reads "2 3".
    void SetUp(void) override
    {
        tree.SetRoot(Make(1));
        it.reset(tree.GetIterator());
        for (int v : {3, 2})
            it->AddChild(Make(v));
        Go(3);
        for (int v : {5, 4})
            it->AddChild(Make(v));
        Go(5);
        it->AddChild(Make(6));
        it->GoRoot();
    }
    // Records the new node under its value, which must lie in 0 to 99, the bounds of the table.
    // The node belongs to the caller until a container accepts it, and a second node of the same
    // value replaces the first in the table only.
    CNode* Make(int v)
    {
        CNode* n = new CNode(v);
        nodes[v] = n;
        return n;
    }
    // The table is not cleared when a node is destroyed, so this may be called only for a node
    // still in the tree. A failed assertion here leaves this helper, not the test that called it.
    void Go(int v) { ASSERT_TRUE(it->GoNode(nodes[v])); }
    std::string S(void) { return Shape(tree.GetRoot(), tree); }

    // Declared before the iterator, so that the iterator is destroyed first, while its tree still
    // exists.
    CTreeCont tree;
    std::unique_ptr<CTreeIterator> it;
    CNode* nodes[100] = {};
};

}  // namespace

TEST_F(CTreeFixture, AddingAndDeleting)
{
    EXPECT_EQ("1(2 3(4 5(6)))", S());
    // The iterator stands on the root, which can have no sibling. The refused node was not taken
    // over, so the test deletes it itself.
    EXPECT_FALSE(it->AddSibling(Make(7)));
    delete nodes[7];
    Go(2);
    // The sibling goes directly behind the current node, between 2 and 3, and the iterator stays
    // on 2.
    EXPECT_TRUE(it->AddSibling(Make(7)));
    EXPECT_EQ(2, V(it->GetNode()));
    EXPECT_EQ("1(2 7 3(4 5(6)))", S());
    EXPECT_FALSE(it->AddChild(nullptr));

    Go(3);
    // Only 3 itself goes. Its children 4 and 5 move up to the root and land in front of 2 and 7,
    // and the iterator moves to the parent.
    EXPECT_TRUE(it->DeleteNode());
    EXPECT_EQ(1, V(it->GetNode()));
    EXPECT_EQ("1(4 5(6) 2 7)", S());
    Go(5);
    int before = g_Alive;
    EXPECT_TRUE(it->DeleteSubtree());
    // Two nodes fewer: 5 and its child 6.
    EXPECT_EQ(before - 2, g_Alive);
    EXPECT_EQ(1, V(it->GetNode()));
    EXPECT_EQ("1(4 2 7)", S());
    it->GoRoot();
    EXPECT_FALSE(it->DeleteSubtree());
    EXPECT_FALSE(it->DeleteNode());

    // A lone child's children take its place.
    Go(4);
    it->AddChild(Make(8));
    it->AddChild(Make(9));
    // Moves the current node, 4, below 2 together with its children. These read "9 8" because 9
    // was added last and so came first.
    ASSERT_TRUE(it->MoveNode(nodes[2]));
    EXPECT_EQ("1(2(4(9 8)) 7)", S());
    Go(4);
    EXPECT_TRUE(it->DeleteNode());
    EXPECT_EQ(2, V(it->GetNode()));
    EXPECT_EQ("1(2(9 8) 7)", S());
}

TEST_F(CTreeFixture, MovingAndMerging)
{
    Go(3);
    // From 3, the node itself and its descendants 5 and 6 are refused as targets, since the
    // subtree would end up hanging below itself. A null target is refused too.
    EXPECT_FALSE(it->MoveNode(nodes[3]));
    EXPECT_FALSE(it->MoveNode(nodes[6]));
    EXPECT_FALSE(it->Merge(nodes[3]));
    EXPECT_FALSE(it->Merge(nodes[5]));
    EXPECT_FALSE(it->MoveChildren(nodes[6]));
    EXPECT_FALSE(it->MoveNode(nullptr));
    // Unlike MoveNode, handing the children to the node that already has them counts as success
    // and changes nothing.
    EXPECT_TRUE(it->MoveChildren(nodes[3]));
    Go(2);
    EXPECT_TRUE(it->MoveChildren(nodes[1]));  // a leaf
    EXPECT_EQ("1(2 3(4 5(6)))", S());
    Go(4);
    EXPECT_TRUE(it->MoveNode(nodes[3]));  // already its parent: keeps its place
    EXPECT_EQ("1(2 3(4 5(6)))", S());
    EXPECT_EQ(4, V(it->GetNode()));

    Go(5);
    // The subtree moves as a whole, so 6 comes along, and the iterator stays on the moved node.
    EXPECT_TRUE(it->MoveNode(nodes[2]));
    EXPECT_EQ(5, V(it->GetNode()));
    EXPECT_EQ("1(2(5(6)) 3(4))", S());
    Go(3);
    // The children of 3 go in front of those 2 already has, so 4 precedes 5, while 3 stays behind
    // as a leaf.
    EXPECT_TRUE(it->MoveChildren(nodes[2]));
    EXPECT_EQ("1(2(4 5(6)) 3)", S());
    Go(2);
    int before = g_Alive;
    // The current node, 2, gives its children to 3 and is destroyed, which is the one node fewer
    // below. The iterator ends on the target.
    EXPECT_TRUE(it->Merge(nodes[3]));
    EXPECT_EQ(before - 1, g_Alive);
    EXPECT_EQ(3, V(it->GetNode()));
    EXPECT_EQ("1(3(4 5(6)))", S());
    it->GoRoot();
    // The root cannot be merged into a node below it.
    EXPECT_FALSE(it->Merge(nodes[3]));
}

TEST_F(CTreeFixture, Sorting)
{
    struct {
        std::vector<int> children;  // added in this order under 2
        // Picks the predicate: CLessEq if true, CLess if false.
        bool stable;
        const char* shape;
    } const cases[] = {
        {{}, false, "2"},
        {{30}, false, "2(30)"},
        {{20, 10, 30}, false, "2(10 20 30)"},  // AddChild reverses: 30 10 20
        {{11, 12, 20}, false, "2(11 12 20)"},  // strict: equal ones reversed
        {{11, 12, 20}, true, "2(12 11 20)"},   // less or equal: kept
    };
    for (const auto& c : cases) {
        // A fresh container for each case, so no order is left over from the last one. Its nodes
        // are not entered in the fixture's table.
        CTreeCont t;
        t.SetRoot(new CNode(2));
        std::unique_ptr<CTreeIterator> i(t.GetIterator());
        for (int v : c.children)
            i->AddChild(new CNode(v));
        CLess less;
        CLessEq less_eq;
        // The cast gives both branches of the conditional a common type, which two unrelated
        // derived classes lack.
        CTreeIterator::CSortPredicate& pred = c.stable ? static_cast<CTreeIterator::CSortPredicate&>(less_eq) : less;
        // Adding 11, 12, 20 leaves the list 20 12 11. The strict predicate turns the equal pair
        // into 11 12, the other one keeps 12 11.
        EXPECT_TRUE(i->SortChildren(pred));
        EXPECT_EQ(c.shape, Shape(t.GetRoot(), t));
        EXPECT_EQ(2, V(i->GetNode()));
    }

    // Sorted insertion goes before the equal ones; every level sorted.
    CLess less;
    // With the predicate, 30, 10 and 20 find their places as 10 20 30 whatever the order of
    // adding. Then 21, equal to 20 by its tens, goes in front of it.
    Go(2);
    for (int v : {30, 10, 20})
        it->AddChild(Make(v), less);
    it->AddChild(Make(21), less);
    EXPECT_EQ("1(2(10 21 20 30) 3(4 5(6)))", S());
    Go(3);
    // Plain AddChild leaves the children of 3 unsorted as 0 40 4 5. By tens 0, 4 and 5 are equal,
    // so the sort gives 5 4 0 40, and 2 and 3 below the root swap as well.
    it->AddChild(Make(40));
    it->AddChild(Make(0));
    it->GoRoot();
    EXPECT_TRUE(it->SortAllChildrenInSubtree(less));
    // Strict order: the equal ones reversed at every level.
    EXPECT_EQ("1(3(5(6) 4 0 40) 2(10 20 21 30))", S());
}

TEST_F(CTreeFixture, Relations)
{
    std::unique_ptr<CTreeConstIterator> c(tree.GetConstIterator());
    c->GoNode(nodes[6]);
    // A node counts as part of its own subtree, but AboveNode, used further down, is strict and
    // denies that a node is above itself.
    EXPECT_TRUE(c->BelongSubtree(nodes[3]));
    EXPECT_TRUE(c->BelongSubtree(nodes[6]));
    EXPECT_FALSE(c->BelongSubtree(nodes[2]));
    EXPECT_TRUE(c->IsTerminal());
    EXPECT_TRUE(c->IsFirstChild());
    // Goes to the nearest common ancestor of the current node and the given one: 6 and 4 meet at
    // 3.
    EXPECT_TRUE(c->GoAncestor(nodes[4]));
    EXPECT_EQ(3, V(c->GetNode()));
    EXPECT_TRUE(c->AboveNode(nodes[6]));
    EXPECT_FALSE(c->AboveNode(nodes[3]));
    EXPECT_FALSE(c->AboveNode(nullptr));

    CTreeCont other;
    CNode* stranger = new CNode(99);
    other.SetRoot(stranger);
    Go(6);
    // A node of another container shares no ancestor with the current one, so the call fails and
    // the iterator keeps its place.
    EXPECT_FALSE(it->GoAncestor(stranger));
    EXPECT_EQ(6, V(it->GetNode()));
    EXPECT_TRUE(it->GoAncestor(nodes[2]));
    EXPECT_EQ(1, V(it->GetNode()));
    Go(6);
    // When the given node is itself an ancestor of the current one, it is the result.
    EXPECT_TRUE(it->GoAncestor(nodes[5]));
    EXPECT_EQ(5, V(it->GetNode()));

    CTreeCont empty;
    std::unique_ptr<CTreeConstIterator> e(empty.GetConstIterator());
    // Without a root the iterator has no node, and the questions about its position are answered
    // with false.
    EXPECT_EQ(nullptr, e->GetNode());
    EXPECT_FALSE(e->IsTerminal());
    EXPECT_FALSE(e->IsFirstChild());
    EXPECT_FALSE(e->IsLastChild());
}

namespace {

struct SLog {
    std::string text;
    // No node of the fixture has the value -1, so a limit left at -1 is switched off.
    int stop_at = -1;
    int skip_at = -1;
};

CTreeIterator::EAction Record(CTreeContNodeBase* n, void* data)
{
    SLog* log = static_cast<SLog*>(data);
    // The node is logged before the action is chosen, so the node that stops or skips still shows
    // in the walk.
    log->text += std::to_string(V(n));
    if (V(n) == log->stop_at)
        return CTreeIterator::eStop;
    return V(n) == log->skip_at ? CTreeIterator::eSkip : CTreeIterator::eContinue;
}

struct CVisitor : public CTreeIterator::C4Each {
    CTreeIterator::EAction Execute(CTreeContNodeBase* n) override
    {
        text += std::to_string(V(n));
        return V(n) == stop_at ? CTreeIterator::eStop : CTreeIterator::eContinue;
    }
    // The argument is the parent whose children are about to be visited. Here skip_at answers this
    // call, not Execute, so the node itself has already been visited in a downward walk.
    CTreeIterator::EAction LevelBegin(CTreeContNodeBase* n) override
    {
        text += "<" + std::to_string(V(n));
        return V(n) == skip_at ? CTreeIterator::eSkip : CTreeIterator::eContinue;
    }
    CTreeIterator::EAction LevelEnd(CTreeContNodeBase* n) override
    {
        text += ">";
        (void)n;
        return CTreeIterator::eContinue;
    }
    std::string text;
    int stop_at = -1;
    int skip_at = -1;
};

}  // namespace

TEST_F(CTreeFixture, CallbackTraversals)
{
    struct {
        bool up;
        int levels;  // 0: unlimited
        int stop, skip;
        const char* walk;
        // The value of the node the iterator rests on afterwards: the starting node, or the node
        // that stopped the walk.
        int ends_on;
        CTreeIterator::EAction result;
    } const cases[] = {
        {false, 0, -1, -1, "123456", 1, CTreeIterator::eContinue},
        {true, 0, -1, -1, "246531", 1, CTreeIterator::eContinue},
        {false, 0, 5, -1, "12345", 5, CTreeIterator::eStop},
        {true, 0, 5, -1, "2465", 5, CTreeIterator::eStop},
        {false, 0, -1, 3, "123", 1, CTreeIterator::eContinue},
        {true, 0, -1, 1, "246531", 1, CTreeIterator::eSkip},
        {false, 1, -1, -1, "1", 1, CTreeIterator::eContinue},
        {false, 2, -1, -1, "123", 1, CTreeIterator::eContinue},
        {true, 3, -1, -1, "24531", 1, CTreeIterator::eContinue},
        {false, -1, -1, -1, "", 1, CTreeIterator::eContinue},
    };
    for (const auto& c : cases) {
        // Needed for each case, because a stopped walk leaves the iterator on the node that
        // stopped it.
        it->GoRoot();
        SLog log;
        log.stop_at = c.stop;
        log.skip_at = c.skip;
        CTreeIterator::EAction r;
        // Since 0 selects the unlimited calls, a negative entry stands for a limit of 0, which
        // visits nothing.
        if (c.levels == 0)
            r = c.up ? it->ForEachUpward(Record, &log) : it->ForEachDownward(Record, &log);
        else
            r = c.up ? it->ForEachUpwardLimited(Record, &log, c.levels < 0 ? 0 : c.levels)
                     : it->ForEachDownwardLimited(Record, &log, c.levels < 0 ? 0 : c.levels);
        EXPECT_EQ(c.walk, log.text) << c.up << " " << c.levels;
        // Upward, children come before their parent, so a skip has nothing left to leave out. At
        // the root it shows only as the result eSkip after the full walk "246531".
        EXPECT_EQ(c.result, r) << c.walk;
        EXPECT_EQ(c.ends_on, V(it->GetNode())) << c.walk;
    }
}

TEST_F(CTreeFixture, VisitorTraversals)
{
    struct {
        bool up;
        int levels;
        int skip;
        const char* walk;
    } const cases[] = {
        {false, 0, -1, "1<123<345<56>>>"},
        {true, 0, -1, "<12<34<56>5>3>1"},
        {false, 0, 1, "1<1>"},
        {true, 0, 1, "<1>1"},
        {false, 1, -1, "1<1>"},  // levels end the descent, not the level calls
        {false, 2, -1, "1<123<3>>"},
        {true, 2, -1, "<12<3>3>1"},
    };
    for (const auto& c : cases) {
        it->GoRoot();
        CVisitor v;
        // A skip at the start of a level leaves out its nodes but not the closing call, hence
        // "1<1>" for a skip at 1.
        v.skip_at = c.skip;
        if (c.levels == 0)
            c.up ? it->ForEachUpward(v) : it->ForEachDownward(v);
        else
            c.up ? it->ForEachUpwardLimited(v, c.levels) : it->ForEachDownwardLimited(v, c.levels);
        EXPECT_EQ(c.walk, v.text) << c.up << " " << c.levels;
        EXPECT_EQ(1, V(it->GetNode()));
    }
    CVisitor stop;
    stop.stop_at = 4;
    // The last case left the iterator on the root, so this walk covers the whole tree until 4
    // stops it.
    EXPECT_EQ(CTreeIterator::eStop, it->ForEachDownward(stop));
    EXPECT_EQ(4, V(it->GetNode()));
}
