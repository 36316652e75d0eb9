#ifndef OBJECTS_TAXON1___CTREECONT__HPP
#define OBJECTS_TAXON1___CTREECONT__HPP

/// @file ctreecont.hpp
/// A small tree of intrusively linked nodes and the cursors that walk it.

namespace vorn {
namespace objects {

class CTreeCont;
class CTreeIterator;
class CTreeConstIterator;
struct CTreeRelations;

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
    friend struct CTreeRelations;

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

    // Change hooks: called just before an iterator's edit of their kind,
    // Done just after it.
    void AddChild(CTreeContNodeBase*) {}
    void DeleteSubtree(CTreeContNodeBase*, CTreeIterator*) {}
    void MoveNode(CTreeContNodeBase*, CTreeContNodeBase*) {}
    void MoveChildren(CTreeContNodeBase*, CTreeContNodeBase*) {}
    void Merge(CTreeContNodeBase*, CTreeContNodeBase*, CTreeIterator*) {}
    void Done(CTreeContNodeBase*) {}

private:
    friend class CTreeIterator;
    friend class CTreeConstIterator;

    CTreeContNodeBase* m_Root = nullptr;
};

class CTreeIterator
{
public:
    enum EAction {
        eContinue = 0,
        eStop = 1,
        eSkip = 2
    };

    typedef EAction (*ForEachFunc)(CTreeContNodeBase* node, void* data);

    /// True when the first node may stand before the second among siblings.
    class CSortPredicate
    {
    public:
        virtual ~CSortPredicate(void) {}
        virtual bool Precedes(const CTreeContNodeBase* a, const CTreeContNodeBase* b) = 0;
    };

    class C4Each
    {
    public:
        virtual ~C4Each(void) {}
        virtual EAction Execute(CTreeContNodeBase* node) = 0;
        virtual EAction LevelBegin(CTreeContNodeBase*) { return eContinue; }
        virtual EAction LevelEnd(CTreeContNodeBase*) { return eContinue; }
    };

    CTreeIterator(CTreeCont* tree) : m_Node(tree->m_Root), m_Tree(tree) {}

    CTreeContNodeBase* GetNode(void) const { return m_Node; }
    void GoRoot(void) { m_Node = m_Tree->m_Root; }
    bool GoParent(void);
    bool GoChild(void);
    bool GoSibling(void);
    bool GoNode(CTreeContNodeBase* node);

    bool BelongSubtree(const CTreeContNodeBase* root) const;
    bool AboveNode(const CTreeContNodeBase* node) const;
    bool GoAncestor(CTreeContNodeBase* node);

    /// node becomes the first child of the current node; the iterator stays.
    bool AddChild(CTreeContNodeBase* node);
    /// Before the first child that does not precede node, else last.
    bool AddChild(CTreeContNodeBase* node, CSortPredicate& pred);
    /// Right after the current node; refused on a root.
    bool AddSibling(CTreeContNodeBase* node);
    /// These move the iterator to the parent; refused on a root.
    bool DeleteSubtree(void);
    bool DeleteNode(void);
    /// The current subtree becomes the first child of parent.
    bool MoveNode(CTreeContNodeBase* parent);
    /// The current node's children go in front of parent's children.
    bool MoveChildren(CTreeContNodeBase* parent);
    /// Children to node, the current node deleted, the iterator on node.
    bool Merge(CTreeContNodeBase* node);
    /// Insertion sort of the current node's children.
    bool SortChildren(CSortPredicate& pred);
    bool SortAllChildrenInSubtree(CSortPredicate& pred);

    EAction ForEachDownward(ForEachFunc cb, void* data);
    EAction ForEachDownward(C4Each& visitor);
    EAction ForEachDownwardLimited(ForEachFunc cb, void* data, int levels);
    EAction ForEachDownwardLimited(C4Each& visitor, int levels);
    EAction ForEachUpward(ForEachFunc cb, void* data);
    EAction ForEachUpward(C4Each& visitor);
    EAction ForEachUpwardLimited(ForEachFunc cb, void* data, int levels);
    EAction ForEachUpwardLimited(C4Each& visitor, int levels);

private:
    void x_Unlink(CTreeContNodeBase* node);
    // levels < 0: no limit
    EAction x_Down(ForEachFunc cb, void* data, int levels);
    EAction x_Down(C4Each& visitor, int levels);
    EAction x_Up(ForEachFunc cb, void* data, int levels);
    EAction x_Up(C4Each& visitor, int levels);

    CTreeContNodeBase* m_Node;
    CTreeCont* m_Tree;
};

/// Sorts the children of every node it visits.
class CLevelSort : public CTreeIterator::C4Each
{
public:
    CLevelSort(CTreeIterator::CSortPredicate& pred, CTreeCont* tree)
        : m_Pred(pred), m_Tree(tree) {}
    CTreeIterator::EAction Execute(CTreeContNodeBase* node) override;

private:
    CTreeIterator::CSortPredicate& m_Pred;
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
