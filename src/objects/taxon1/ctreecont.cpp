// The tree container and its cursors.

#include <objects/taxon1/ctreecont.hpp>

namespace vorn {
namespace objects {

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
    if (m_Root || !root)
        return;
    root->m_Parent = root->m_Sibling = root->m_Child = nullptr;
    m_Root = root;
}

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
        if (cur == top) {
            delete cur;
            break;
        }
        CTreeContNodeBase* parent = cur->m_Parent;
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
    m_Node = node;
    return true;
}

bool CTreeIterator::AddChild(CTreeContNodeBase* node)
{
    if (!node || !m_Node)
        return false;
    return m_Tree->AddNode(m_Node, node);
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
    return m_Node && (!m_Node->m_Parent || m_Node->m_Parent->m_Child == m_Node);
}

bool CTreeConstIterator::BelongSubtree(const CTreeContNodeBase* root) const
{
    for (const CTreeContNodeBase* n = m_Node; n; n = n->m_Parent)
        if (n == root)
            return true;
    return false;
}

bool CTreeConstIterator::AboveNode(const CTreeContNodeBase* node) const
{
    if (!node || !m_Node)
        return false;
    for (const CTreeContNodeBase* n = node->m_Parent; n; n = n->m_Parent)
        if (n == m_Node)
            return true;
    return false;
}

bool CTreeConstIterator::GoAncestor(const CTreeContNodeBase* node)
{
    if (!node || !m_Node)
        return false;
    if (BelongSubtree(node)) {
        m_Node = node;
        return true;
    }
    for (const CTreeContNodeBase* n = m_Node; n; n = n->m_Parent) {
        for (const CTreeContNodeBase* m = node->m_Parent; m; m = m->m_Parent) {
            if (m == n) {
                m_Node = n;
                return true;
            }
        }
    }
    return false;
}

}  // namespace objects
}  // namespace vorn
