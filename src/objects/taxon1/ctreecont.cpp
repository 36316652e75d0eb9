// The tree container and its cursors.

#include <objects/taxon1/ctreecont.hpp>

namespace vorn {
namespace objects {

// The relations are shared by both cursors.
struct CTreeRelations {
    // Climbs the parent links from n. A node belongs to its own subtree, so n equal to root gives
    // true, while a null n gives false.
    static bool Belongs(const CTreeContNodeBase* n, const CTreeContNodeBase* root)
    {
        for (; n; n = n->m_Parent)
            if (n == root)
                return true;
        return false;
    }

    static bool Above(const CTreeContNodeBase* cur, const CTreeContNodeBase* node)
    {
        // The climb starts at the parent of node, which makes the relation strict: a node is not
        // above itself.
        return node && cur && Belongs(node->m_Parent, cur);
    }

    /// The nearest common ancestor, null when there is none.
    static const CTreeContNodeBase* Ancestor(const CTreeContNodeBase* cur,
                                             const CTreeContNodeBase* node)
    {
        if (!node || !cur)
            return nullptr;
        // Covers node being cur itself or one of its ancestors, which the strict test in the loop
        // below would miss.
        if (Belongs(cur, node))
            return node;
        // Going up from cur, the first node above the other one is the nearest. For siblings B and
        // C under A, with cur at B, Above(B, C) fails and Above(A, C) holds, so A is returned.
        for (const CTreeContNodeBase* n = cur; n; n = n->m_Parent)
            if (Above(n, node))
                return n;
        return nullptr;
    }
};

CTreeCont::~CTreeCont(void)
{
    if (m_Root)
        DelNodeInternal(m_Root);
}

CTreeIterator* CTreeCont::GetIterator(void)
{
    return new CTreeIterator(this);
}

CTreeConstIterator* CTreeCont::GetConstIterator(void) const
{
    return new CTreeConstIterator(this);
}

void CTreeCont::SetRoot(CTreeContNodeBase* root)
{
    // Only the first root is accepted. A later one is ignored without notice and stays with the
    // caller.
    if (m_Root || !root)
        return;
    // Clearing the links means a root has to get its children after this call, since any it
    // already had would be cut off.
    root->m_Parent = root->m_Sibling = root->m_Child = nullptr;
    m_Root = root;
}

// Links node in front of the parent's children without walking them, so adding B and then C gives
// the order C, B. The old links of node are overwritten, so it must not be linked elsewhere. From
// here on the tree owns it and frees it with delete.
bool CTreeCont::AddNode(CTreeContNodeBase* parent, CTreeContNodeBase* node)
{
    if (!parent || !node)
        return false;
    node->m_Parent = parent;
    node->m_Sibling = parent->m_Child;
    node->m_Child = nullptr;
    parent->m_Child = node;
    return true;
}

// Iterative, so that a deep lineage does not exhaust the stack.
void CTreeCont::DelNodeInternal(CTreeContNodeBase* node)
{
    CTreeContNodeBase* top = node;
    CTreeContNodeBase* cur = node;
    while (cur) {
        if (cur->m_Child) {
            cur = cur->m_Child;
            continue;
        }
        // The start node is recognised before its parent link is used, so nothing outside the
        // subtree is touched. A caller that keeps the rest of the tree has to unlink the start
        // node first.
        if (cur == top) {
            delete cur;
            break;
        }
        CTreeContNodeBase* parent = cur->m_Parent;
        // The parent's child link moves to the next sibling before the delete, so the parent never
        // points at freed memory. Back at the parent, the loop takes that sibling next, or deletes
        // the parent once no child is left.
        parent->m_Child = cur->m_Sibling;
        delete cur;
        cur = parent;
    }
}

bool CTreeIterator::GoParent(void)
{
    if (!m_Node || !m_Node->m_Parent)
        return false;
    m_Node = m_Node->m_Parent;
    return true;
}

bool CTreeIterator::GoChild(void)
{
    if (!m_Node || !m_Node->m_Child)
        return false;
    m_Node = m_Node->m_Child;
    return true;
}

// A failed move leaves the cursor where it was. The child walks rely on this: after the last
// sibling, GoParent still starts from a child and returns to the right node.
bool CTreeIterator::GoSibling(void)
{
    if (!m_Node || !m_Node->m_Sibling)
        return false;
    m_Node = m_Node->m_Sibling;
    return true;
}

bool CTreeIterator::GoNode(CTreeContNodeBase* node)
{
    if (!node)
        return false;
    // The node is taken as it is, with no check that it belongs to m_Tree.
    m_Node = node;
    return true;
}

bool CTreeIterator::AddChild(CTreeContNodeBase* node)
{
    if (!node || !m_Node)
        return false;
    // The calls on m_Tree bracket the change: AddChild gets the parent before the links change,
    // Done gets it afterwards. The cursor stays on the parent.
    m_Tree->AddChild(m_Node);
    m_Tree->AddNode(m_Node, node);
    m_Tree->Done(m_Node);
    return true;
}

bool CTreeConstIterator::GoParent(void)
{
    if (!m_Node || !m_Node->m_Parent)
        return false;
    m_Node = m_Node->m_Parent;
    return true;
}

bool CTreeConstIterator::GoChild(void)
{
    if (!m_Node || !m_Node->m_Child)
        return false;
    m_Node = m_Node->m_Child;
    return true;
}

bool CTreeConstIterator::GoSibling(void)
{
    if (!m_Node || !m_Node->m_Sibling)
        return false;
    m_Node = m_Node->m_Sibling;
    return true;
}

bool CTreeConstIterator::GoNode(const CTreeContNodeBase* node)
{
    if (!node)
        return false;
    m_Node = node;
    return true;
}

bool CTreeConstIterator::IsFirstChild(void) const
{
    // A node without a parent, such as the root, counts as a first child.
    return m_Node && (!m_Node->m_Parent || m_Node->m_Parent->m_Child == m_Node);
}

bool CTreeConstIterator::BelongSubtree(const CTreeContNodeBase* root) const
{
    return CTreeRelations::Belongs(m_Node, root);
}

bool CTreeConstIterator::AboveNode(const CTreeContNodeBase* node) const
{
    return CTreeRelations::Above(m_Node, node);
}

bool CTreeConstIterator::GoAncestor(const CTreeContNodeBase* node)
{
    const CTreeContNodeBase* a = CTreeRelations::Ancestor(m_Node, node);
    if (!a)
        return false;
    m_Node = a;
    return true;
}

bool CTreeIterator::BelongSubtree(const CTreeContNodeBase* root) const
{
    return CTreeRelations::Belongs(m_Node, root);
}

bool CTreeIterator::AboveNode(const CTreeContNodeBase* node) const
{
    return CTreeRelations::Above(m_Node, node);
}

bool CTreeIterator::GoAncestor(CTreeContNodeBase* node)
{
    const CTreeContNodeBase* a = CTreeRelations::Ancestor(m_Node, node);
    if (!a)
        return false;
    m_Node = const_cast<CTreeContNodeBase*>(a);
    return true;
}

void CTreeIterator::x_Unlink(CTreeContNodeBase* node)
{
    // Walking the address of the link, not the node, treats a first child and a later one alike.
    // The node must have a parent and be in its child list, or the loop would run past the end.
    // Its own children stay attached.
    CTreeContNodeBase** link = &node->m_Parent->m_Child;
    while (*link != node)
        link = &(*link)->m_Sibling;
    *link = node->m_Sibling;
    node->m_Sibling = nullptr;
    node->m_Parent = nullptr;
}

bool CTreeIterator::AddChild(CTreeContNodeBase* node, CSortPredicate& pred)
{
    if (!node || !m_Node)
        return false;
    // Expects the children to be in the order of pred already. The node goes before the first
    // child that does not precede it, so it also lands ahead of an equal one.
    CTreeContNodeBase** link = &m_Node->m_Child;
    while (*link && pred.Precedes(*link, node))
        link = &(*link)->m_Sibling;
    node->m_Parent = m_Node;
    node->m_Child = nullptr;
    node->m_Sibling = *link;
    *link = node;
    return true;
}

bool CTreeIterator::AddSibling(CTreeContNodeBase* node)
{
    // The root can have no sibling, because the tree holds a single root. Otherwise the new node
    // goes directly after the current one.
    if (!node || !m_Node || !m_Node->m_Parent)
        return false;
    CTreeContNodeBase* parent = m_Node->m_Parent;
    m_Tree->AddChild(parent);
    node->m_Parent = parent;
    node->m_Child = nullptr;
    node->m_Sibling = m_Node->m_Sibling;
    m_Node->m_Sibling = node;
    m_Tree->Done(parent);
    return true;
}

bool CTreeIterator::DeleteSubtree(void)
{
    if (!m_Node || !m_Node->m_Parent)
        return false;
    CTreeContNodeBase* parent = m_Node->m_Parent;
    // The tree is told while the subtree is still linked. Unlinking has to come before the
    // deletion, because x_Unlink reads and writes the node and DelNodeInternal does not mend the
    // parent's child list.
    m_Tree->DeleteSubtree(m_Node, this);
    x_Unlink(m_Node);
    m_Tree->DelNodeInternal(m_Node);
    m_Node = parent;
    m_Tree->Done(parent);
    return true;
}

bool CTreeIterator::DeleteNode(void)
{
    if (!m_Node || !m_Node->m_Parent)
        return false;
    CTreeContNodeBase* parent = m_Node->m_Parent;
    // Handing the children to the parent first leaves the node childless, so DeleteSubtree frees
    // just this node. The cursor ends on the parent.
    MoveChildren(parent);
    return DeleteSubtree();
}

bool CTreeIterator::MoveNode(CTreeContNodeBase* parent)
{
    // A new parent inside the moved subtree, or the node itself, is refused, since the links would
    // form a loop cut off from the root.
    if (!parent || !m_Node || !m_Node->m_Parent ||
        CTreeRelations::Belongs(parent, m_Node))
        return false;
    // Already in place counts as success, and the order of the children is not changed.
    if (m_Node->m_Parent == parent)
        return true;
    m_Tree->MoveNode(m_Node, parent);
    x_Unlink(m_Node);
    m_Node->m_Parent = parent;
    m_Node->m_Sibling = parent->m_Child;
    parent->m_Child = m_Node;
    m_Tree->Done(m_Node);
    return true;
}

bool CTreeIterator::MoveChildren(CTreeContNodeBase* parent)
{
    // Refuses a parent below the current node, which would end up under itself. The current node
    // as its own target passes this strict test and is accepted below as nothing to do.
    if (!parent || !m_Node || AboveNode(parent))
        return false;
    if (parent == m_Node || !m_Node->m_Child)
        return true;
    m_Tree->MoveChildren(m_Node, parent);
    CTreeContNodeBase* last = m_Node->m_Child;
    // Gives each child its new parent and leaves last on the end of the chain, which is then put
    // in front as a whole. Children 1, 2 moved to a parent with 3, 4 give 1, 2, 3, 4.
    for (CTreeContNodeBase* c = last; c; c = c->m_Sibling) {
        c->m_Parent = parent;
        last = c;
    }
    last->m_Sibling = parent->m_Child;
    parent->m_Child = m_Node->m_Child;
    m_Node->m_Child = nullptr;
    m_Tree->Done(parent);
    return true;
}

bool CTreeIterator::Merge(CTreeContNodeBase* node)
{
    // The target must lie outside the current subtree. Otherwise MoveChildren would refuse it and
    // the deletion below would free the target too.
    if (!node || !m_Node || !m_Node->m_Parent || CTreeRelations::Belongs(node, m_Node))
        return false;
    m_Tree->Merge(m_Node, node, this);
    MoveChildren(node);
    CTreeContNodeBase* gone = m_Node;
    // The children have gone to the target by now, so only the emptied node is freed. The cursor
    // must then leave it for the target.
    x_Unlink(gone);
    m_Tree->DelNodeInternal(gone);
    m_Node = node;
    m_Tree->Done(node);
    return true;
}

bool CTreeIterator::SortChildren(CSortPredicate& pred)
{
    if (!m_Node || !m_Node->m_Child)
        return true;
    // Insertion sort on the sibling links, where p is the last node of the sorted front part. For
    // 2, 3, 1 the pair 2, 3 only advances p; then 1 is taken out and put before 2, with p still on
    // 3. Of two equal nodes, the later one ends up first.
    CTreeContNodeBase* p = m_Node->m_Child;
    for (CTreeContNodeBase* c = p->m_Sibling; c; c = p->m_Sibling) {
        if (pred.Precedes(p, c)) {
            p = c;
            continue;
        }
        p->m_Sibling = c->m_Sibling;
        CTreeContNodeBase** link = &m_Node->m_Child;
        while (*link != p && pred.Precedes(*link, c))
            link = &(*link)->m_Sibling;
        c->m_Sibling = *link;
        *link = c;
    }
    return true;
}

bool CTreeIterator::SortAllChildrenInSubtree(CSortPredicate& pred)
{
    // The walk calls Execute on a node before going to its children, so a level is already sorted
    // when it is visited.
    CLevelSort sorter(pred, m_Tree);
    ForEachDownward(sorter);
    return true;
}

CTreeIterator::EAction CLevelSort::Execute(CTreeContNodeBase* node)
{
    if (!node)
        return CTreeIterator::eSkip;
    // A separate cursor does the sorting, so the one that is walking the tree does not move.
    CTreeIterator it(m_Tree);
    it.GoNode(node);
    it.SortChildren(m_Pred);
    return CTreeIterator::eContinue;
}

namespace {

inline int s_Below(int levels)
{
    // Any negative count means no limit and is passed on unchanged. A positive one shrinks: 3
    // gives 2, and 1 gives 0, which keeps the walk out of the children.
    return levels < 0 ? levels : levels - 1;
}

}  // namespace

// Each child's subtree in turn; the iterator stays where an eStop arose.
#define VISIT_CHILDREN(call)                          \
    if (GoChild()) {                                  \
        do {                                          \
            if ((call) == eStop)                      \
                return eStop;                         \
        } while (GoSibling());                        \
        GoParent();                                   \
    }

CTreeIterator::EAction CTreeIterator::x_Down(ForEachFunc cb, void* data, int levels)
{
    EAction a = cb(m_Node, data);
    if (a == eStop)
        return eStop;
    // A skip leaves out only this node's subtree. It becomes eContinue so that the siblings are
    // still visited.
    if (a == eSkip)
        return eContinue;
    int below = s_Below(levels);
    if (below != 0) {
        VISIT_CHILDREN(x_Down(cb, data, below));
    }
    return eContinue;
}

CTreeIterator::EAction CTreeIterator::x_Up(ForEachFunc cb, void* data, int levels)
{
    int below = s_Below(levels);
    if (below != 0) {
        VISIT_CHILDREN(x_Up(cb, data, below));
    }
    // The node comes after its children and is called even where the limit kept the walk from
    // them.
    return cb(m_Node, data);
}

CTreeIterator::EAction CTreeIterator::x_Down(C4Each& visitor, int levels)
{
    EAction a = visitor.Execute(m_Node);
    if (a == eStop)
        return eStop;
    if (a == eSkip || !m_Node->m_Child)
        return eContinue;
    a = visitor.LevelBegin(m_Node);
    if (a == eStop)
        return eStop;
    int below = s_Below(levels);
    // eSkip from LevelBegin passes over the children, but LevelEnd is still called. Both are also
    // called when the depth limit, not the visitor, keeps the children out.
    if (a == eContinue && below != 0) {
        VISIT_CHILDREN(x_Down(visitor, below));
    }
    return visitor.LevelEnd(m_Node) == eStop ? eStop : eContinue;
}

CTreeIterator::EAction CTreeIterator::x_Up(C4Each& visitor, int levels)
{
    // A leaf gets Execute alone. A node with children gets LevelBegin, the walk of its children,
    // LevelEnd and only then its own Execute.
    if (!m_Node->m_Child)
        return visitor.Execute(m_Node);
    EAction a = visitor.LevelBegin(m_Node);
    if (a == eStop)
        return eStop;
    int below = s_Below(levels);
    if (a == eContinue && below != 0) {
        VISIT_CHILDREN(x_Up(visitor, below));
    }
    if (visitor.LevelEnd(m_Node) == eStop)
        return eStop;
    return visitor.Execute(m_Node);
}

#undef VISIT_CHILDREN

CTreeIterator::EAction CTreeIterator::ForEachDownward(ForEachFunc cb, void* data)
{
    return m_Node ? x_Down(cb, data, -1) : eContinue;
}

CTreeIterator::EAction CTreeIterator::ForEachDownward(C4Each& visitor)
{
    return m_Node ? x_Down(visitor, -1) : eContinue;
}

CTreeIterator::EAction CTreeIterator::ForEachDownwardLimited(ForEachFunc cb, void* data,
                                                             int levels)
{
    // A limit of 1 visits just the current node. Zero and below must be stopped here, because
    // x_Down reads a negative count as unlimited.
    return m_Node && levels > 0 ? x_Down(cb, data, levels) : eContinue;
}

CTreeIterator::EAction CTreeIterator::ForEachDownwardLimited(C4Each& visitor, int levels)
{
    return m_Node && levels > 0 ? x_Down(visitor, levels) : eContinue;
}

CTreeIterator::EAction CTreeIterator::ForEachUpward(ForEachFunc cb, void* data)
{
    // For A with children B and C the order is B, C, A. Unless stopped, the cursor is back on its
    // starting node at the end.
    return m_Node ? x_Up(cb, data, -1) : eContinue;
}

CTreeIterator::EAction CTreeIterator::ForEachUpward(C4Each& visitor)
{
    return m_Node ? x_Up(visitor, -1) : eContinue;
}

CTreeIterator::EAction CTreeIterator::ForEachUpwardLimited(ForEachFunc cb, void* data,
                                                           int levels)
{
    return m_Node && levels > 0 ? x_Up(cb, data, levels) : eContinue;
}

CTreeIterator::EAction CTreeIterator::ForEachUpwardLimited(C4Each& visitor, int levels)
{
    return m_Node && levels > 0 ? x_Up(visitor, levels) : eContinue;
}

}  // namespace objects
}  // namespace vorn
