#ifndef OBJECTS_TAXON1___TAXON1__HPP
#define OBJECTS_TAXON1___TAXON1__HPP

/// @file taxon1.hpp
/// The client of the taxonomy service, the read-only view of a node of
/// its local tree and the iterator that walks that tree.

#include <corelib/vornobj.hpp>
#include <serial/serialdef.hpp>
#include <objects/taxon1/Taxon1_name.hpp>
#include <objects/taxon1/Taxon1_req.hpp>
#include <objects/taxon1/Taxon1_resp.hpp>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CConn_ServiceStream;
class CObjectOStream;
class CObjectIStream;
// The connection library's time-out, declared here so that users of the
// client need not see the connection headers.
struct STimeoutTag;
typedef STimeoutTag STimeout;

namespace objects {

class COrgRefCache;
class CTaxon1Node;
class CTreeIterator;
class CTaxon2_data;
class COrg_ref;
class ITaxon1Node;
class ITreeIterator;

class CTaxon1
{
public:
    enum EIteratorMode {
        eTreeMode_Full = 0,
        eTreeMode_LeavesBranches = 1,
        eTreeMode_Best = 2,
        eTreeMode_Tovin = 3
    };

    /// Handed to the service unchanged for 1 to 3; every other value as 0.
    /// A fixed underlying type, as callers may pass any value.
    enum ESearch : int {
        eSearch_Default = 0
    };

    /// eSpecies_ByFlag also stands for any other value but 0.
    enum ESpeciesMode {
        eSpecies_ByRank = 0,
        eSpecies_ByFlag = 1
    };

    typedef std::list<CRef<CTaxon1_name>> TNameList;

    CTaxon1(void);
    ~CTaxon1(void);

    CTaxon1(const CTaxon1&) = delete;
    CTaxon1& operator=(const CTaxon1&) = delete;

    /// 10 seconds, 5 reconnections, a cache of 1000 organisms.
    bool Init(void);
    bool Init(unsigned cache_capacity);
    bool Init(const STimeout* timeout, unsigned reconnect_attempts, unsigned cache_capacity);
    void Fini(void);
    bool IsAlive(void);
    const std::string& GetLastError(void) const { return m_LastError; }
    bool SetSynonyms(bool on);

    /// 0 for the root and on failure.
    int GetParent(int tax_id);
    /// The climbs below give -1 on failure and 0 when there is none.
    int GetSpecies(int tax_id, ESpeciesMode mode = eSpecies_ByRank);
    int GetGenus(int tax_id);
    int GetSuperkingdom(int tax_id);
    /// -3 when the client cannot connect, -1 when the node is not found.
    int GetAncestorByRank(int tax_id, short rank);
    /// -2 for a rank name the rank table does not hold.
    int GetAncestorByRank(int tax_id, const char* rank_name);

    /// Shares the cached record's organism; null for a tax id below 1.
    CConstRef<COrg_ref> GetOrgRef(int tax_id, bool& is_species, bool& is_uncultured,
                                  std::string& tovin_name, bool* is_specified = nullptr);
    /// A copy the caller owns.
    CConstRef<CTaxon2_data> GetById(int tax_id);
    bool GetScientificName(int tax_id, std::string& name);
    /// The group name of the node or of its nearest ancestor below the
    /// root that has one.
    bool GetTovinName(int tax_id, std::string& name);
    bool GetDisplayCommonName(int tax_id, std::string& name);
    bool GetTypeMaterial(int tax_id, std::list<std::string>& names);
    /// Direct children, appended; -1 when the client cannot connect.
    int GetChildren(int tax_id, std::vector<int>& children);
    bool GetTaxId4GI(int gi, int& tax_id);
    /// The size of the tax id index; -1 when the client cannot connect.
    int GetMaxTaxId(void);

    /// The id when exactly one name matches, 0 for none, -1 for several,
    /// -2 when the request fails for another reason than nothing found.
    int SearchTaxIdByName(const std::string& name, ESearch mode = eSearch_Default,
                          TNameList* found = nullptr);
    /// -1 for a class the service does not know.
    short GetNameClassId(const std::string& class_name);

    /// The number of names appended; -1 when the client cannot connect.
    int GetAllNames(int tax_id, std::list<std::string>& names, bool unique);
    bool GetAllNamesEx(int tax_id, TNameList& names);
    bool DumpNames(short name_class, TNameList& names);
    /// 0 for none, minus the first id for several, -1 on failure.
    int GetTaxIdByName(const std::string& name);
    /// Falls back on the service's unique name; -1 when it cannot connect.
    int FindTaxIdByName(const std::string& name);
    /// -2 when the client cannot connect.
    int GetAllTaxIdByName(const std::string& name, std::vector<int>& ids);
    bool GetRankName(short rank, std::string& name);
    bool GetDivisionName(short division, std::string& name, std::string* code = nullptr);
    bool GetNameClass(short name_class, std::string& name);
    bool GetGCName(short genetic_code, std::string& name);

    /// The service's normalized organism; null on failure.
    CConstRef<CTaxon2_data> Lookup(const COrg_ref& org, std::string* log = nullptr);
    /// The same, and org replaced by the service's organism.
    CConstRef<CTaxon2_data> LookupMerge(COrg_ref& org, std::string* log = nullptr);
    /// status receives the change bits.
    bool CheckOrgRef(const COrg_ref& org, unsigned& status);
    /// -1 when the client cannot connect, 0 on another failure.
    int GetTaxIdByOrgRef(const COrg_ref& org);
    bool GetNodeProperty(int tax_id, const std::string& name, std::string& value);
    bool GetNodeProperty(int tax_id, const std::string& name, bool& value);
    bool GetNodeProperty(int tax_id, const std::string& name, int& value);

    /// root receives the node tax_id resolves to (its id differs when the
    /// service merged tax_id into another).
    bool LoadSubtreeEx(int tax_id, int levels, const ITaxon1Node** root = nullptr);
    CRef<ITreeIterator> GetTreeIterator(EIteratorMode mode = eTreeMode_Full);
    /// Null when the node is invisible in the mode.
    CRef<ITreeIterator> GetTreeIterator(int tax_id, EIteratorMode mode = eTreeMode_Full);
    /// The nearest common ancestor; -1 when the client cannot connect, 0
    /// when a node is not found.
    int Join(int tax_id1, int tax_id2);
    /// Appends the ids of the nodes joining ids below their deepest
    /// common ancestor; false only when the service cannot be reached.
    bool GetPopsetJoin(const std::vector<int>& ids, std::vector<int>& joins);

    // Used by the organism cache.
    bool SendRequest(CTaxon1_req& request, CTaxon1_resp& reply, bool reconnect = true);
    void SetLastError(const char* text);
    /// Moves the "taxlookup" tags of the record's organism into the
    /// record; returns the change bits the service flagged.
    unsigned x_ConvertOrgrefProps(CTaxon2_data& data);

private:
    friend class COrgRefCache;

    /// The rank climb; stop_at_zero: a rank 0 also lies above the wanted.
    int x_ClimbToRank(CTaxon1Node* node, short rank, bool stop_at_zero);
    /// The preferred or the one common name among the node's names.
    bool x_CommonName(int tax_id, std::string& name, bool& found);
    /// The node of a child record below the iterator's node: a known one
    /// stays where it is, a new one becomes the first child.
    CTaxon1Node* x_AddChild(CTreeIterator& it, const CRef<CTaxon1_name>& record);

    enum ELookupKind { eLookup_Plain, eLookup_Merge, eLookup_Check };
    CRef<CTaxon2_data> x_Lookup(const COrg_ref& org, ELookupKind kind, bool log,
                                unsigned* status);
    /// kind: -1 string, -2 integer, -3 boolean; subcode the first of four;
    /// `take` reads the value from the first reply record.
    bool x_GetNodeProperty(int tax_id, const std::string& name, int kind, int subcode,
                           const std::function<void(const CTaxon1_info&)>& take);

    void Reset(void);
    void x_OpenStreams(void);
    void x_CloseStreams(void);

    ESerialDataFormat m_DataFormat = eSerial_AsnBinary;
    std::string m_ServiceName;  // a copy: the environment may change
    const STimeout* m_Timeout = nullptr;
    std::unique_ptr<STimeout> m_TimeoutValue;
    CConn_ServiceStream* m_Server = nullptr;
    CObjectOStream* m_Out = nullptr;
    CObjectIStream* m_In = nullptr;
    unsigned m_ReconnectAttempts = 0;
    COrgRefCache* m_Cache = nullptr;
    std::vector<COrgRefCache*> m_OldCaches;
    bool m_WithSynonyms = false;
    std::string m_LastError;
    std::map<short, std::string> m_GCNames;
};

/// What callers see of a node of the client's local tree.
class ITaxon1Node
{
public:
    virtual ~ITaxon1Node(void) {}
    virtual int GetTaxId(void) const = 0;
    virtual const std::string& GetName(void) const = 0;
    virtual const std::string& GetTovinName(void) const = 0;
    /// -1 for no rank.
    virtual short GetRank(void) const = 0;
    virtual short GetDivision(void) const = 0;
    virtual short GetGC(void) const = 0;
    virtual short GetMGC(void) const = 0;
    virtual bool IsUncultured(void) const = 0;
    virtual bool IsRoot(void) const = 0;
    virtual bool IsVelbrinHidden(void) const = 0;
};

/// A cursor on the client's local tree.
class ITreeIterator : public CObject
{
public:
    enum EAction {
        eAction_Continue = 0,
        eAction_Stop = 1,
        eAction_Skip = 2
    };

    class I4Each
    {
    public:
        virtual ~I4Each(void) {}
        virtual EAction LevelBegin(const ITaxon1Node*) { return eAction_Continue; }
        virtual EAction Execute(const ITaxon1Node* node) = 0;
        virtual EAction LevelEnd(const ITaxon1Node*) { return eAction_Continue; }
    };

    virtual CTaxon1::EIteratorMode GetMode(void) const = 0;
    virtual const ITaxon1Node* GetNode(void) const = 0;
    virtual bool IsTerminal(void) const = 0;
    virtual bool IsLastChild(void) const = 0;
    virtual bool IsFirstChild(void) const = 0;
    virtual void GoRoot(void) = 0;
    virtual bool GoParent(void) = 0;
    virtual bool GoChild(void) = 0;
    virtual bool GoSibling(void) = 0;
    virtual bool GoNode(const ITaxon1Node* node) = 0;
    virtual bool GoAncestor(const ITaxon1Node* node) = 0;
    virtual bool BelongSubtree(const ITaxon1Node* subtree_root) const = 0;
    virtual bool AboveNode(const ITaxon1Node* node) const = 0;

    /// Pre-order: a node, then its children; levels 0 visits nothing.
    EAction TraverseDownward(I4Each& cb, unsigned levels = ~0u);
    /// Post-order: a node's children, then the node.
    EAction TraverseUpward(I4Each& cb, unsigned levels = ~0u);
    /// A node's children all executed before any of theirs.
    EAction TraverseLevelByLevel(I4Each& cb, unsigned levels = ~0u);
    /// The ancestors, nearest first; the start node is not executed.
    EAction TraverseAncestors(I4Each& cb);

private:
    EAction TraverseLevelByLevelInternal(I4Each& cb, unsigned levels,
                                         std::vector<const ITaxon1Node*>& skipped);
};

}  // namespace objects
}  // namespace vorn

#endif
