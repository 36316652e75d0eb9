#ifndef CORELIB___VORN_TREE__HPP
#define CORELIB___VORN_TREE__HPP

/// @file vorn_tree.hpp
/// A tree of nodes that own their children, and its pre-order walk.

#include <list>
#include <memory>
#include <vector>

namespace vorn {

/// An id with a value: the node value of a tree of named settings.
template <class TId, class TValue>
struct CTreePair
{
    typedef TId    TIdType;
    typedef TValue TValueType;

    CTreePair(void) : id(), value() {}
    CTreePair(const TId& i, const TValue& v) : id(i), value(v) {}

    TId    id;
    TValue value;
};

/// The key of a node whose value is a pair: the pair's id.
template <class TPair>
struct CPairNodeKeyGetter
{
    typedef typename TPair::TIdType TKeyType;
    static const TKeyType& GetKey(const TPair& value) { return value.id; }
};


/// One node: a value, a parent and an ordered list of owned children.
/// Keys need not be unique among siblings; lookups take the first match.
template <class TValue, class TKeyGetter = CPairNodeKeyGetter<TValue> >
class CTreeNode
{
public:
    typedef TValue                        TValueType;
    typedef typename TKeyGetter::TKeyType TKeyType;
    typedef CTreeNode<TValue, TKeyGetter> TTreeType;
    typedef std::list<std::unique_ptr<TTreeType> > TChildren;

    explicit CTreeNode(const TValue& value = TValue())
        : m_Parent(0), m_Value(value) {}
    /// A deep copy without a parent.
    CTreeNode(const CTreeNode& other) : m_Parent(0), m_Value(other.m_Value)
    {
        for (const auto& c : other.m_Children) {
            AddNode(new TTreeType(*c));
        }
    }
    CTreeNode& operator=(const CTreeNode&) = delete;

    const TValue& GetValue(void) const { return m_Value; }
    TValue&       GetValue(void)       { return m_Value; }
    void SetValue(const TValue& value) { m_Value = value; }
    const TKeyType& GetKey(void) const { return TKeyGetter::GetKey(m_Value); }

    const TTreeType* GetParent(void) const { return m_Parent; }
    TTreeType*       GetParent(void)       { return m_Parent; }
    const TChildren& GetChildren(void) const { return m_Children; }

    /// Appends a new child holding `value`.
    TTreeType* AddNode(const TValue& value) { return AddNode(new TTreeType(value)); }
    /// Appends `subnode`, which the node owns from now on.
    TTreeType* AddNode(TTreeType* subnode)
    {
        subnode->m_Parent = this;
        m_Children.push_back(std::unique_ptr<TTreeType>(subnode));
        return subnode;
    }
    /// Unlinks and destroys a child with its subtree.
    void RemoveNode(const TTreeType* subnode)
    {
        for (auto it = m_Children.begin(); it != m_Children.end(); ++it) {
            if (it->get() == subnode) {
                m_Children.erase(it);
                return;
            }
        }
    }

    /// The first child with that key, or null.
    const TTreeType* FindChild(const TKeyType& key) const
    {
        for (const auto& c : m_Children) {
            if (c->GetKey() == key) {
                return c.get();
            }
        }
        return 0;
    }
    TTreeType* FindChild(const TKeyType& key)
    {
        return const_cast<TTreeType*>(
            static_cast<const TTreeType*>(this)->FindChild(key));
    }

    /// Follows the path of keys, creating missing nodes with a default
    /// value of that key.
    TTreeType* FindOrCreateNode(const std::list<TKeyType>& path)
    {
        TTreeType* node = this;
        for (const TKeyType& key : path) {
            TTreeType* next = node->FindChild(key);
            if ( !next ) {
                TValue value;
                value.id = key;
                next = node->AddNode(value);
            }
            node = next;
        }
        return node;
    }

private:
    TTreeType* m_Parent;
    TValue     m_Value;
    TChildren  m_Children;
};


/// Calls `func` with `tree` and every node below it, each node before its
/// children and children in order.  The walk keeps no iterators across
/// calls, so `func` may change values, but not the shape of the tree.
template <class TTree, class TFunc>
TFunc TreeDepthFirstTraverse(TTree& tree, TFunc func)
{
    std::vector<TTree*> pending(1, &tree);
    while ( !pending.empty() ) {
        TTree* node = pending.back();
        pending.pop_back();
        func(*node);
        const auto& children = node->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            pending.push_back(it->get());
        }
    }
    return func;
}

} // namespace vorn

#endif // CORELIB___VORN_TREE__HPP
