#ifndef OBJECTS_TAXON1___TAXON1_TREE__HPP
#define OBJECTS_TAXON1___TAXON1_TREE__HPP

// The client's local tree: its nodes, the memory of the nodes loaded so
// far and the iterator over the whole tree.

#include <objects/taxon1/ctreecont.hpp>
#include <objects/taxon1/taxon1.hpp>

#include <map>
#include <memory>
#include <unordered_map>

namespace vorn {
namespace objects {

class CTaxon1Node : public CTreeContNodeBase, public ITaxon1Node
{
public:
    enum EFlags {
        fJoinInput = 1 << 0,     ///< named in the input of a population join
        fSubtreeLoaded = 1 << 1
    };

    explicit CTaxon1Node(const CRef<CTaxon1_name>& name) : m_Ref(name) {}

    int GetTaxId(void) const override { return m_Ref->GetTaxid(); }
    const std::string& GetName(void) const override { return m_Ref->GetOname(); }
    const std::string& GetTovinName(void) const override;

    const CRef<CTaxon1_name>& GetNameRecord(void) const { return m_Ref; }
    bool IsRoot(void) const;
    unsigned GetFlags(void) const { return m_Flags; }
    void SetFlags(unsigned flags) { m_Flags = flags; }

    CTaxon1Node* Parent(void) const;

private:
    CRef<CTaxon1_name> m_Ref;
    unsigned m_Flags = 0;
};

/// What the client has learnt of the tree.  The index is keyed by tax id
/// and holds only the nodes loaded, so a service that names an enormous
/// largest id costs nothing until such ids are really loaded.
class COrgRefCache
{
public:
    explicit COrgRefCache(CTaxon1& host) : m_Host(host) {}

    COrgRefCache(const COrgRefCache&) = delete;
    COrgRefCache& operator=(const COrgRefCache&) = delete;

    bool Init(unsigned capacity);
    bool Lookup(int tax_id, CTaxon1Node** node);
    bool LookupAndAdd(int tax_id, CTaxon1Node** node);
    void SetIndexEntry(int tax_id, CTaxon1Node* node);

    bool InitNameClasses(void);
    short FindNameClassByName(const char* name);

    unsigned GetMaxTaxId(void) const { return m_IndexSize; }
    CTreeCont& GetPartialTree(void) { return m_PartialTree; }

private:
    bool x_InIndex(int tax_id) const { return unsigned(tax_id) < m_IndexSize; }

    CTaxon1& m_Host;
    unsigned m_IndexSize = 0;
    std::unordered_map<int, CTaxon1Node*> m_Index;
    CTreeCont m_PartialTree;
    unsigned m_Capacity = 10;
    short m_PrefCommonNameClass = -1;
    short m_CommonNameClass = -1;
    std::map<short, std::string> m_NameClasses;
};

/// The base of the client's tree iterators.
class CTaxTreeConstIterator : public ITreeIterator
{
public:
    CTaxTreeConstIterator(CTreeConstIterator* it, CTaxon1::EIteratorMode mode)
        : m_It(it), m_Mode(mode)
    {
    }

    CTaxon1::EIteratorMode GetMode(void) const override { return m_Mode; }
    const ITaxon1Node* GetNode(void) const override;

    virtual bool IsVisible(const CTreeContNodeBase* node) const = 0;

protected:
    static const CTreeContNodeBase* x_Base(const ITaxon1Node* node);

    std::unique_ptr<CTreeConstIterator> m_It;
    CTaxon1::EIteratorMode m_Mode;
};

/// Every node visible; every move follows the raw links.
class CFullTreeConstIterator : public CTaxTreeConstIterator
{
public:
    explicit CFullTreeConstIterator(CTreeConstIterator* it)
        : CTaxTreeConstIterator(it, CTaxon1::eTreeMode_Full)
    {
    }

    bool IsTerminal(void) const override { return m_It->IsTerminal(); }
    bool IsLastChild(void) const override { return m_It->IsLastChild(); }
    bool IsFirstChild(void) const override { return m_It->IsFirstChild(); }
    void GoRoot(void) override { m_It->GoRoot(); }
    bool GoParent(void) override { return m_It->GoParent(); }
    bool GoChild(void) override { return m_It->GoChild(); }
    bool GoSibling(void) override { return m_It->GoSibling(); }
    bool GoNode(const ITaxon1Node* node) override { return m_It->GoNode(x_Base(node)); }
    bool GoAncestor(const ITaxon1Node* node) override
    {
        return m_It->GoAncestor(x_Base(node));
    }
    bool BelongSubtree(const ITaxon1Node* subtree_root) const override
    {
        return m_It->BelongSubtree(x_Base(subtree_root));
    }
    bool AboveNode(const ITaxon1Node* node) const override
    {
        return m_It->AboveNode(x_Base(node));
    }
    bool IsVisible(const CTreeContNodeBase* node) const override { return node != nullptr; }
};

}  // namespace objects
}  // namespace vorn

#endif
