/*
 * Ranks the records of data sources in nested trees, where a node stands for a subtree, a leaf
 * record or nothing. A multimap sorts the nodes of one tree by ascending priority, and the
 * iterator enters a subtree through a nested iterator, so priorities compare only inside one tree.
 * With a leaf at 10 and a subtree at 20 that holds a leaf at 1, the leaf at 10 comes first.
 */
#ifndef OBJMGR_IMPL___PRIORITY__HPP
#define OBJMGR_IMPL___PRIORITY__HPP

/// @file priority.hpp
/// The order in which a scope consults its data sources.

#include <corelib/vornobj.hpp>

#include <map>
#include <memory>

namespace vorn {
namespace objects {

class CDataSource_ScopeInfo;
class CScope_Impl;
class CPriorityTree;

class CPriorityNode
{
public:
    typedef int TPriority;

    CPriorityNode(void) {}
    explicit CPriorityNode(CDataSource_ScopeInfo& ds);
    explicit CPriorityNode(const CPriorityTree& tree);
    CPriorityNode(CScope_Impl& scope, const CPriorityNode& node);

    bool IsTree(void) const { return m_SubTree.NotNull(); }
    bool IsLeaf(void) const { return m_Leaf.NotNull(); }
    bool IsEmpty(void) const { return !IsTree() && !IsLeaf(); }
    // Dereferences m_SubTree without asking, so IsTree() has to hold first; GetLeaf() depends on
    // IsLeaf() in the same way.
    const CPriorityTree& GetTree(void) const { return *m_SubTree; }
    CPriorityTree& GetTree(void) { return *m_SubTree; }
    CDataSource_ScopeInfo& GetLeaf(void) const { return *m_Leaf; }

    CPriorityTree& SetTree(void);
    void SetLeaf(CDataSource_ScopeInfo& leaf);
    size_t Erase(const CDataSource_ScopeInfo& ds);
    void Clear(void);

private:
    // Copying a node copies this reference, so both nodes share one subtree and an insertion
    // through either is seen by both.
    CRef<CPriorityTree>         m_SubTree;
    CRef<CDataSource_ScopeInfo> m_Leaf;
};

class CPriorityTree : public CObject
{
public:
    typedef CPriorityNode::TPriority TPriority;
    typedef std::multimap<TPriority, CPriorityNode> TPriorityMap;

    CPriorityTree(void) {}
    CPriorityTree(CScope_Impl& scope, const CPriorityTree& tree);
    virtual ~CPriorityTree(void) {}

    const TPriorityMap& GetTree(void) const { return m_Map; }
    TPriorityMap& GetTree(void) { return m_Map; }
    bool IsEmpty(void) const { return m_Map.empty(); }

    bool Insert(const CPriorityNode& node, TPriority priority);
    bool Insert(CDataSource_ScopeInfo& ds, TPriority priority);
    bool Insert(const CPriorityTree& tree, TPriority priority);
    size_t Erase(const CDataSource_ScopeInfo& ds);
    void Clear(void) { m_Map.clear(); }
    bool HasSeveralNodes(void);

private:
    friend class CPriorityNode;
    TPriorityMap m_Map;
};

/// Walks the leaves of a tree in search order.
class CPriority_I
{
public:
    CPriority_I(void) : m_Map(0), m_Node(0) {}
    explicit CPriority_I(CPriorityTree& tree);

    explicit operator bool(void) const { return m_Node != 0; }
    CDataSource_ScopeInfo& operator*(void) const;
    CDataSource_ScopeInfo* operator->(void) const { return &**this; }
    CPriority_I& operator++(void);
    CPriority_I& InsertBefore(CDataSource_ScopeInfo& ds);

private:
    CPriority_I(const CPriority_I&) = delete;
    CPriority_I& operator=(const CPriority_I&) = delete;
    void x_Settle(void);

    // Points at the map inside the tree being walked, so the tree must outlive the iterator;
    // erasing the current node from outside leaves m_Map_I invalid.
    CPriorityTree::TPriorityMap*           m_Map;
    CPriorityTree::TPriorityMap::iterator  m_Map_I;
    CPriorityNode*                         m_Node;
    std::unique_ptr<CPriority_I>           m_Sub_I;
};

} // namespace objects
} // namespace vorn

#endif
