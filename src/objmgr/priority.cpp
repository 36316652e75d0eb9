/*
 * Keeps a scope's data sources in a tree ordered by priority and walks them from the lowest number
 * up. A node holds one data source record as a leaf, or a subtree, or nothing, and SetTree and
 * SetLeaf drop the one kind before they set the other. CPriority_I flattens the tree by recursion:
 * it stands on a leaf itself or hands over to an iterator on the nested tree, and passes by empty
 * nodes. An iterator points into the tree's map, so the tree must outlive it and the entry it
 * stands on must not be erased meanwhile.
 */
#include <objmgr/impl/priority.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objects/seqset/Seq_entry.hpp>

namespace vorn {
namespace objects {

CPriorityNode::CPriorityNode(CDataSource_ScopeInfo& ds)
    : m_Leaf(&ds)
{
}

CPriorityNode::CPriorityNode(const CPriorityTree& tree)
    : m_SubTree(new CPriorityTree)
{
    m_SubTree->m_Map = tree.m_Map;
}

// Copies a node for use in another scope, which needs data source records of its own. Editable and
// const sources get a new CDataSource filled entry by entry, while any other source is used by
// both scopes. An empty node stays empty.
CPriorityNode::CPriorityNode(CScope_Impl& scope, const CPriorityNode& node)
{
    if (node.IsTree()) {
        m_SubTree.Reset(new CPriorityTree(scope, node.GetTree()));
    }
    else if (node.IsLeaf()) {
        CDataSource_ScopeInfo& info = node.GetLeaf();
        if (info.CanBeEdited() || info.IsConst()) {
            // private data: editable entries are copied, const ones shared
            CRef<CDataSource> ds(new CDataSource);
            for (const auto& entry : info.GetDataSource().GetStaticLocks()) {
                CConstRef<CSeq_entry> src = entry.first->GetCompleteTSE();
                CRef<CSeq_entry> obj;
                if (info.IsConst()) {
                    obj.Reset(const_cast<CSeq_entry*>(src.GetPointer()));
                }
                else {
                    obj.Reset(new CSeq_entry);
                    obj->Assign(*src);
                }
                CRef<CTSE_Info> tse(new CTSE_Info(*obj, 0));
                ds->AddStaticTSE(tse);
            }
            m_Leaf = scope.x_GetDSInfo(*ds);
            if (info.IsConst()) {
                m_Leaf->SetConst();
            }
        }
        else {
            m_Leaf = scope.x_GetDSInfo(info.GetDataSource());
        }
    }
}

CPriorityTree& CPriorityNode::SetTree(void)
{
    m_Leaf.Reset();
    if (!m_SubTree) {
        m_SubTree.Reset(new CPriorityTree);
    }
    return *m_SubTree;
}

void CPriorityNode::SetLeaf(CDataSource_ScopeInfo& leaf)
{
    m_SubTree.Reset();
    m_Leaf.Reset(&leaf);
}

size_t CPriorityNode::Erase(const CDataSource_ScopeInfo& ds)
{
    if (m_SubTree) {
        return m_SubTree->Erase(ds);
    }
    if (m_Leaf && m_Leaf.GetPointer() == &ds) {
        m_Leaf.Reset();
        return 1;
    }
    return 0;
}

void CPriorityNode::Clear(void)
{
    m_Leaf.Reset();
    if (m_SubTree) {
        m_SubTree->Clear();
    }
}

CPriorityTree::CPriorityTree(CScope_Impl& scope, const CPriorityTree& tree)
{
    for (const auto& entry : tree.m_Map) {
        m_Map.insert(std::make_pair(entry.first, CPriorityNode(scope, entry.second)));
    }
}

bool CPriorityTree::Insert(const CPriorityNode& node, TPriority priority)
{
    m_Map.insert(std::make_pair(priority, node));
    return true;
}

// Refuses a source that is already a direct leaf at this priority, comparing the CDataSource
// objects and not their scope records. The same source at another priority or inside a subtree is
// not seen as a duplicate.
bool CPriorityTree::Insert(CDataSource_ScopeInfo& ds, TPriority priority)
{
    auto range = m_Map.equal_range(priority);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.IsLeaf() &&
            &it->second.GetLeaf().GetDataSource() == &ds.GetDataSource()) {
            return false;
        }
    }
    return Insert(CPriorityNode(ds), priority);
}

bool CPriorityTree::Insert(const CPriorityTree& tree, TPriority priority)
{
    return Insert(CPriorityNode(tree), priority);
}

size_t CPriorityTree::Erase(const CDataSource_ScopeInfo& ds)
{
    size_t count = 0;
    for (auto it = m_Map.begin(); it != m_Map.end(); ) {
        count += it->second.Erase(ds);
        // A node left with neither a leaf nor a filled subtree goes too, so emptied subtrees do
        // not pile up in the map.
        if (!it->second.IsLeaf() &&
            (!it->second.IsTree() || it->second.GetTree().IsEmpty())) {
            it = m_Map.erase(it);
        }
        else {
            ++it;
        }
    }
    return count;
}

bool CPriorityTree::HasSeveralNodes(void)
{
    // Counts leaves and not map entries: a single entry whose subtree holds two leaves gives true,
    // and an empty subtree adds nothing.
    CPriority_I it(*this);
    return it && ++it;
}

CPriority_I::CPriority_I(CPriorityTree& tree)
    : m_Map(&tree.GetTree()), m_Map_I(m_Map->begin()), m_Node(0)
{
    x_Settle();
}

// From m_Map_I on, stops at the first entry that yields a leaf.
void CPriority_I::x_Settle(void)
{
    m_Node = 0;
    for (; m_Map_I != m_Map->end(); ++m_Map_I) {
        CPriorityNode& node = m_Map_I->second;
        if (node.IsLeaf()) {
            m_Node = &node;
            return;
        }
        if (node.IsTree()) {
            m_Sub_I.reset(new CPriority_I(node.GetTree()));
            if (*m_Sub_I) {
                m_Node = &node;
                return;
            }
            m_Sub_I.reset();
        }
    }
}

CDataSource_ScopeInfo& CPriority_I::operator*(void) const
{
    if (m_Sub_I) {
        return **m_Sub_I;
    }
    return m_Node->GetLeaf();
}

CPriority_I& CPriority_I::operator++(void)
{
    // The nested walk is used up first, and m_Map_I moves on after that. The iterator must stand
    // on a leaf when this is called, since the end position cannot be advanced.
    if (m_Sub_I) {
        ++*m_Sub_I;
        if (*m_Sub_I) {
            return *this;
        }
        m_Sub_I.reset();
    }
    ++m_Map_I;
    x_Settle();
    return *this;
}

CPriority_I& CPriority_I::InsertBefore(CDataSource_ScopeInfo& ds)
{
    if (m_Sub_I) {
        m_Sub_I->InsertBefore(ds);
        return *this;
    }
    // SetTree() drops the node's reference to the old leaf, so this one keeps the record alive
    // until it is inserted again.
    CRef<CDataSource_ScopeInfo> leaf(&m_Node->GetLeaf());
    CPriorityTree& tree = m_Node->SetTree();
    // Lower numbers come first, so ds at 0 is searched before the old leaf at 1. The iterator then
    // stands on ds, and the next step reaches the old leaf.
    tree.Insert(ds, 0);
    tree.Insert(*leaf, 1);
    m_Sub_I.reset(new CPriority_I(tree));
    return *this;
}

} // namespace objects
} // namespace vorn
