#ifndef OBJECTS_TAXON1___TAXON1_TREE__HPP
#define OBJECTS_TAXON1___TAXON1_TREE__HPP

// The client's local tree: its nodes, the memory of the nodes loaded so
// far and the iterator over the whole tree.

#include <objects/taxon1/ctreecont.hpp>
#include <objects/taxon1/taxon1.hpp>
#include <objects/taxon1/Taxon2_data.hpp>

#include <cstdlib>
#include <list>
#include <map>
#include <memory>

// In CTaxon1's operations: connect first when the client is not connected.
#define TAXON1_CONNECT_OR(failure)    \
    do {                              \
        SetLastError(nullptr);        \
        if (!m_Server && !Init())     \
            return failure;           \
    } while (0)

namespace vorn {
namespace objects {

class CTaxon1Node;

/// What the client has learnt of the tree: the nodes loaded so far, by
/// tax id, and the most recently used organism records.
class COrgRefCache
{
public:
    struct SCacheEntry {
        CRef<CTaxon2_data> m_Data;
        CTaxon1Node* m_Node;
    };

    explicit COrgRefCache(CTaxon1& host) : m_Host(host) {}
    ~COrgRefCache(void);

    COrgRefCache(const COrgRefCache&) = delete;
    COrgRefCache& operator=(const COrgRefCache&) = delete;

    bool Init(unsigned capacity);
    bool Lookup(int tax_id, CTaxon1Node** node);
    bool LookupAndAdd(int tax_id, CTaxon1Node** node);
    void SetIndexEntry(int tax_id, CTaxon1Node* node);

    /// The record handed out is the cache's own: valid while it stays cached.
    bool Lookup(int tax_id, CTaxon2_data** data);
    bool LookupAndInsert(int tax_id, CTaxon2_data** data);
    bool Insert2(CTaxon1Node& node);

    bool InitNameClasses(void);
    short FindNameClassByName(const char* name);
    const char* GetNameClassName(short name_class);
    short GetPrefCommonNameClass(void) const { return m_PrefCommonNameClass; }
    short GetCommonNameClass(void) const { return m_CommonNameClass; }

    bool InitRanks(void);
    /// -1000 when not found.
    short FindRankByName(const char* name);
    const char* GetRankName(int rank);
    short GetSuperkingdomRank(void) const { return m_SuperkingdomRank; }
    short GetGenusRank(void) const { return m_GenusRank; }
    short GetSpeciesRank(void) const { return m_SpeciesRank; }
    short GetSubspeciesRank(void) const { return m_SubspeciesRank; }

    struct SDivision {
        std::string m_Code;
        std::string m_Name;
    };
    bool InitDivisions(void);
    /// -1 when not found.
    short FindDivisionByCode(const char* code);
    const char* GetDivisionCode(short division);
    const char* GetDivisionName(short division);

    unsigned GetMaxTaxId(void) const { return m_IndexSize; }
    CTreeCont& GetPartialTree(void) { return m_PartialTree; }

private:
    bool x_InIndex(int tax_id) const { return unsigned(tax_id) < m_IndexSize; }
    void x_MoveToFront(SCacheEntry* entry);

    struct SFree {
        void operator()(CTaxon1Node** slots) const { std::free(slots); }
    };

    CTaxon1& m_Host;
    unsigned m_IndexSize = 0;
    // Zeroed by the allocator: the pages of slots never used cost nothing.
    std::unique_ptr<CTaxon1Node*[], SFree> m_Index;
    CTreeCont m_PartialTree;
    unsigned m_Capacity = 10;
    std::list<SCacheEntry*> m_Lru;
    // The not-found values until a resolution reaches them.
    short m_SuperkingdomRank = -1000;
    short m_GenusRank = -1000;
    short m_SpeciesRank = -1000;
    short m_SubspeciesRank = -1000;
    std::map<short, std::string> m_Ranks;
    short m_PrefCommonNameClass = -1;
    short m_CommonNameClass = -1;
    std::map<short, std::string> m_NameClasses;
    std::map<short, SDivision> m_Divisions;
};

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

    short GetRank(void) const override { return short((m_Ref->GetCde() & 0xff) - 1); }
    short GetDivision(void) const override { return short((m_Ref->GetCde() >> 8) & 0x3f); }
    short GetGC(void) const override { return short((m_Ref->GetCde() >> 14) & 0x3f); }
    short GetMGC(void) const override { return short((m_Ref->GetCde() >> 20) & 0x3f); }
    bool IsUncultured(void) const override { return (m_Ref->GetCde() >> 29) & 1; }
    bool IsRoot(void) const override;
    bool IsVelbrinHidden(void) const override { return (m_Ref->GetCde() >> 30) & 1; }

    const CRef<CTaxon1_name>& GetNameRecord(void) const { return m_Ref; }
    unsigned GetFlags(void) const { return m_Flags; }
    void SetFlags(unsigned flags) { m_Flags = flags; }
    COrgRefCache::SCacheEntry* GetEntry(void) const { return m_Entry; }
    void SetEntry(COrgRefCache::SCacheEntry* entry) { m_Entry = entry; }

    CTaxon1Node* Parent(void) const;

private:
    CRef<CTaxon1_name> m_Ref;
    COrgRefCache::SCacheEntry* m_Entry = nullptr;
    unsigned m_Flags = 0;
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

    // Moves over the visible tree, worked out from the raw links.
    bool IsTerminal(void) const override;
    bool IsLastChild(void) const override;
    bool IsFirstChild(void) const override;
    void GoRoot(void) override { m_It->GoRoot(); }
    bool GoParent(void) override;
    bool GoChild(void) override;
    bool GoSibling(void) override;
    bool GoNode(const ITaxon1Node* node) override;
    bool GoAncestor(const ITaxon1Node* node) override;
    bool BelongSubtree(const ITaxon1Node* subtree_root) const override;
    bool AboveNode(const ITaxon1Node* node) const override;

    virtual bool IsVisible(const CTreeContNodeBase* node) const = 0;

protected:
    static const CTreeContNodeBase* x_Base(const ITaxon1Node* node);
    /// Pre-order from the current node, inclusive, to a visible one,
    /// never leaving bound's subtree; false leaves the cursor astray.
    bool x_NextVisible(const CTreeContNodeBase* bound) const;
    /// The cursor's raw view of a node, for the visibility tests.
    CTreeConstIterator x_Probe(const CTreeContNodeBase* node) const;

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

/// The root, the leaves and the nodes with two or more children.
class CTreeLeavesBranchesIterator : public CTaxTreeConstIterator
{
public:
    explicit CTreeLeavesBranchesIterator(CTreeConstIterator* it)
        : CTaxTreeConstIterator(it, CTaxon1::eTreeMode_LeavesBranches)
    {
    }
    // every leaf is visible
    bool IsTerminal(void) const override { return m_It->IsTerminal(); }
    bool IsVisible(const CTreeContNodeBase* node) const override;
};

/// All but the links of single chains: a node with one child that is
/// its parent's only child.
class CTreeBestIterator : public CTaxTreeConstIterator
{
public:
    explicit CTreeBestIterator(CTreeConstIterator* it)
        : CTaxTreeConstIterator(it, CTaxon1::eTreeMode_Best)
    {
    }
    bool IsTerminal(void) const override { return m_It->IsTerminal(); }
    bool IsVisible(const CTreeContNodeBase* node) const override;
};

/// The root and the nodes with a group name.
class CTreeTovinIterator : public CTaxTreeConstIterator
{
public:
    explicit CTreeTovinIterator(CTreeConstIterator* it)
        : CTaxTreeConstIterator(it, CTaxon1::eTreeMode_Tovin)
    {
    }
    bool IsVisible(const CTreeContNodeBase* node) const override;
};

}  // namespace objects
}  // namespace vorn

#endif
