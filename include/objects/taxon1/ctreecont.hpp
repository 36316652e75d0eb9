#ifndef OBJECTS_TAXON1___CTREECONT__HPP
#define OBJECTS_TAXON1___CTREECONT__HPP

/// @file ctreecont.hpp
/// A small tree of intrusively linked nodes and the cursors that walk it.

namespace vorn {
namespace objects {

class CTreeCont;
class CTreeIterator;
class CTreeConstIterator;

class CTreeContNodeBase
{
public:
    CTreeContNodeBase(void) {}
    virtual ~CTreeContNodeBase(void) {}

    CTreeContNodeBase(const CTreeContNodeBase&) = delete;
    CTreeContNodeBase& operator=(const CTreeContNodeBase&) = delete;

protected:
    friend class CTreeCont;
    friend class CTreeIterator;
    friend class CTreeConstIterator;

    CTreeContNodeBase* m_Parent = nullptr;
    CTreeContNodeBase* m_Sibling = nullptr;
    CTreeContNodeBase* m_Child = nullptr;
};

/// Owns every node reachable from its root.
class CTreeCont
{
public:
    CTreeCont(void) {}
    ~CTreeCont(void);

    CTreeCont(const CTreeCont&) = delete;
    CTreeCont& operator=(const CTreeCont&) = delete;

    /// New iterators on the root; the caller deletes them.
    CTreeIterator* GetIterator(void);
    CTreeConstIterator* GetConstIterator(void) const;

    /// Only an empty container takes a root.
    void SetRoot(CTreeContNodeBase* root);
    CTreeContNodeBase* GetRoot(void) const { return m_Root; }

    /// node becomes the first child of parent.
    bool AddNode(CTreeContNodeBase* parent, CTreeContNodeBase* node);

    /// Deletes the subtree of node, children first; does not unlink it.
    void DelNodeInternal(CTreeContNodeBase* node);

private:
    friend class CTreeIterator;
    friend class CTreeConstIterator;

    CTreeContNodeBase* m_Root = nullptr;
};

class CTreeIterator
{
public:
    CTreeIterator(CTreeCont* tree) : m_Node(tree->m_Root), m_Tree(tree) {}

    CTreeContNodeBase* GetNode(void) const { return m_Node; }
    void GoRoot(void) { m_Node = m_Tree->m_Root; }
    bool GoParent(void);
    bool GoChild(void);
    bool GoSibling(void);
    bool GoNode(CTreeContNodeBase* node);

    /// node becomes the first child of the current node; the iterator stays.
    bool AddChild(CTreeContNodeBase* node);

private:
    CTreeContNodeBase* m_Node;
    CTreeCont* m_Tree;
};

class CTreeConstIterator
{
public:
    CTreeConstIterator(const CTreeCont* tree) : m_Node(tree->m_Root), m_Tree(tree) {}
    virtual ~CTreeConstIterator(void) {}

    const CTreeContNodeBase* GetNode(void) const { return m_Node; }
    void GoRoot(void) { m_Node = m_Tree->m_Root; }
    bool GoParent(void);
    bool GoChild(void);
    bool GoSibling(void);
    bool GoNode(const CTreeContNodeBase* node);

    bool IsTerminal(void) const { return m_Node && !m_Node->m_Child; }
    bool IsFirstChild(void) const;
    bool IsLastChild(void) const { return m_Node && !m_Node->m_Sibling; }

    /// The current node is root or lies below it.
    bool BelongSubtree(const CTreeContNodeBase* root) const;
    /// The current node is a proper ancestor of node.
    bool AboveNode(const CTreeContNodeBase* node) const;
    /// Moves to the nearest common ancestor of the current node and node.
    bool GoAncestor(const CTreeContNodeBase* node);

private:
    const CTreeContNodeBase* m_Node;
    const CTreeCont* m_Tree;
};

}  // namespace objects
}  // namespace vorn

#endif
