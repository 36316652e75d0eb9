#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBALIAS__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBALIAS__HPP

// Alias files: their parsing, the tree of alias nodes over a name list,
// and the totals and titles walked over that tree.

#include "seqdbvolset.hpp"

#include <objtools/tovin/seqdb_reader/impl/seqdbatlas.hpp>

#include <corelib/vornmtx.hpp>
#include <corelib/vornobj.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {

/// The alias-set files ("index.alx") read so far and the database-path
/// searches made while one alias tree is built.
class CSeqDBAliasSets
{
public:
    explicit CSeqDBAliasSets(CSeqDBAtlas& atlas) : m_Atlas(atlas) {}

    /// True when the alias-set file beside `dbpath` holds a non-empty
    /// section for it; [*bp, *ep) then is that section's text.
    bool ReadAliasFile(const CSeqDB_Path& dbpath, const char** bp, const char** ep,
                       CSeqDBLockHold& locked);
    /// True when the first alias-set file on the search path holds the
    /// alias file; `resolved` then names it beside that set file.
    bool FindAliasPath(const CSeqDB_Path& dbpath, CSeqDB_Path* resolved,
                       CSeqDBLockHold& locked);
    /// Cached database-path search; true when found.
    bool x_FindTovinDBPath(const std::string& dbname, char dbtype, bool exact,
                           std::string& resolved, CSeqDBLockHold& locked);

private:
    void x_ReadAliasSetFile(const CSeqDB_Path& aset_path, CSeqDBLockHold& locked);
    void x_DbToIndexName(const CSeqDB_Path& dbpath, CSeqDB_Path& index_path,
                         CSeqDB_FileName& alias_fname);

    CSeqDBAtlas& m_Atlas;
    std::map<std::string, std::map<std::string, std::string>> m_SetFiles;
    std::map<std::string, std::string>                         m_PathLookup;
};

class CSeqDBAliasNode;

/// Alias paths being expanded, to refuse recursion; and the alias files
/// already made into nodes, so that a file listed again is not read again.
class CSeqDBAliasStack
{
public:
    /// Most nodes one tree may have, an alias file counting each time it
    /// is reached: a few files that each list the next twice would
    /// otherwise make millions.
    static const std::size_t kMaxNodes = 100000;

    CSeqDBAliasStack(void) : m_NodeNames(4), m_Count(0), m_TreeNodes(0) {}

    bool Exists(const CSeqDB_Path& name) const
    {
        for (unsigned i = 0; i < m_Count; ++i)
            if (m_NodeNames[i] == name)
                return true;
        return false;
    }
    void Push(const CSeqDB_Path& name)
    {
        if (m_Count == m_NodeNames.size())
            m_NodeNames.resize(m_NodeNames.size() * 2);
        m_NodeNames[m_Count++] = name;
    }
    void Pop(void) { --m_Count; }

    /// The node made for the alias file `path` and the size of its
    /// subtree, or null.
    CSeqDBAliasNode* FindNode(const std::string& path, std::size_t& subtree) const
    {
        auto it = m_Nodes.find(path);
        if (it == m_Nodes.end())
            return nullptr;
        subtree = it->second.second;
        return it->second.first;
    }
    void RememberNode(const std::string& path, CSeqDBAliasNode* node, std::size_t subtree)
    {
        m_Nodes[path] = std::make_pair(node, subtree);
    }
    /// Counts `n` more nodes of the tree; refuses a tree past kMaxNodes.
    void AddTreeNodes(std::size_t n);
    std::size_t GetTreeNodes(void) const { return m_TreeNodes; }

private:
    std::vector<CSeqDB_Path> m_NodeNames;
    unsigned                 m_Count;
    // The tree owns the nodes; these only find them again.
    std::map<std::string, std::pair<CSeqDBAliasNode*, std::size_t>> m_Nodes;
    std::size_t              m_TreeNodes;
};

/// Folds one alias-file key over the tree: a node that states the key
/// stands for everything below it.
class CSeqDB_AliasWalker
{
public:
    virtual ~CSeqDB_AliasWalker(void) {}
    virtual const char* GetFileKey(void) const = 0;
    virtual void        Accumulate(const CSeqDBVol& vol) = 0;
    virtual void        AddString(const std::string& value) = 0;
};

/// Visits the tree and may stop the descent at a node.
class CSeqDB_AliasExplorer
{
public:
    virtual ~CSeqDB_AliasExplorer(void) {}
    virtual void Accumulate(const CSeqDBVol& vol) = 0;
    /// True: do not descend below this node.
    virtual bool Explore(const std::map<std::string, std::string>& vars) = 0;
};

/// One restriction an alias file puts on the volumes below it.
class CSeqDB_AliasMask : public CObject
{
public:
    enum EMaskType {
        eGiList   = 0,
        eTiList   = 1,
        eSiList   = 2,
        eOidList  = 3,
        eOidRange = 4,
        eMemBit   = 5
    };

    CSeqDB_AliasMask(EMaskType mask_type, const CSeqDB_Path& fn)
        : m_MaskType(mask_type), m_Path(fn), m_Begin(0), m_End(0), m_MemBit(0) {}
    CSeqDB_AliasMask(int begin, int end)
        : m_MaskType(eOidRange), m_Begin(begin), m_End(end), m_MemBit(0) {}
    explicit CSeqDB_AliasMask(int mem_bit)
        : m_MaskType(eMemBit), m_Begin(0), m_End(0), m_MemBit(mem_bit) {}

    EMaskType          GetType(void) const { return m_MaskType; }
    const CSeqDB_Path& GetPath(void) const { return m_Path; }
    int                GetBegin(void) const { return m_Begin; }
    int                GetEnd(void) const { return m_End; }
    int                GetMemBit(void) const { return m_MemBit; }

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

private:
    EMaskType   m_MaskType;
    CSeqDB_Path m_Path;
    int         m_Begin;
    int         m_End;
    int         m_MemBit;
};

/// The alias tree seen as filters: at each level the filters applying to
/// everything below and the volumes listed there.
class CSeqDB_FilterTree : public CObject
{
public:
    typedef std::vector<CRef<CSeqDB_AliasMask>>  TFilters;
    typedef std::vector<CRef<CSeqDB_FilterTree>> TNodes;
    typedef std::vector<CSeqDB_BasePath>         TVolumes;

    const std::string& GetName(void) const { return m_Name; }
    void               SetName(const std::string& name) { m_Name = name; }

    const TFilters& GetFilters(void) const { return m_Filters; }
    void AddFilters(const TFilters& filters)
    {
        m_Filters.insert(m_Filters.end(), filters.begin(), filters.end());
    }
    const TNodes& GetNodes(void) const { return m_Nodes; }
    void AddNode(CRef<CSeqDB_FilterTree> node) { m_Nodes.push_back(node); }
    void AddNodes(const TNodes& nodes) { m_Nodes.insert(m_Nodes.end(), nodes.begin(), nodes.end()); }
    const TVolumes& GetVolumes(void) const { return m_Volumes; }
    void AddVolume(const CSeqDB_BasePath& vol) { m_Volumes.push_back(vol); }
    void AddVolumes(const TVolumes& vols) { m_Volumes.insert(m_Volumes.end(), vols.begin(), vols.end()); }

    /// True when this level or any below it has a filter.
    bool HasFilter(void) const;
    /// The part of the tree that concerns `volname`, levels without filters
    /// merged into their parent; null when the volume is not below it.
    CRef<CSeqDB_FilterTree> Specialize(const std::string& volname) const;

private:
    std::string m_Name;
    TFilters    m_Filters;
    TNodes      m_Nodes;
    TVolumes    m_Volumes;
};

class CSeqDBAliasNode : public CObject
{
public:
    typedef std::map<std::string, std::string> TVarList;

    /// The top node over the caller's name list.
    CSeqDBAliasNode(CSeqDBAtlas& atlas, const std::string& name_list, char prot_nucl,
                    CSeqDBAliasSets& alias_sets, bool expand_links);

    void FindVolumePaths(std::vector<std::string>& vols, std::vector<std::string>* alias,
                         bool recursive) const;
    bool HasGiMask(void) const { return m_HasGiMask; }

    void WalkNodes(CSeqDB_AliasWalker* walker, const CSeqDBVolSet& volset) const;
    void WalkNodes(CSeqDB_AliasExplorer* explorer, const CSeqDBVolSet& volset) const;

    std::string   GetTitle(const CSeqDBVolSet& volset) const;
    std::int32_t  GetMinLength(const CSeqDBVolSet& volset) const;
    std::int64_t  GetNumSeqs(const CSeqDBVolSet& volset) const;
    std::int64_t  GetNumSeqsStats(const CSeqDBVolSet& volset) const;
    std::int64_t  GetNumOIDs(const CSeqDBVolSet& volset) const;
    std::uint64_t GetTotalLength(const CSeqDBVolSet& volset) const;
    std::uint64_t GetTotalLengthStats(const CSeqDBVolSet& volset) const;
    std::uint64_t GetVolumeLength(const CSeqDBVolSet& volset) const;
    std::int32_t  GetMembBit(const CSeqDBVolSet& volset) const;
    bool          NeedTotalsScan(const CSeqDBVolSet& volset) const;

    void CompleteAliasFileValues(const CSeqDBVolSet& volset);
    void GetAliasFileValues(std::map<std::string, std::vector<TVarList>>& afv) const;
    void GetMaskList(std::vector<std::string>& mask_list) const;

    /// Fills the filters of this node and those below it, once; sets
    /// `has_filters` when any node restricts its volumes.
    void ComputeMasks(bool& has_filters);
    void BuildFilterTree(CSeqDB_FilterTree& tree) const;

private:
    /// A node for the alias file `dbpath`/`dbname` with the type's extension.
    CSeqDBAliasNode(CSeqDBAtlas& atlas, const CSeqDB_DirName& dbpath,
                    const CSeqDB_BaseName& dbname, char prot_nucl, CSeqDBAliasStack& recurse,
                    CSeqDBLockHold& locked, CSeqDBAliasSets& alias_sets, bool expand_links);

    void x_ResolveNames(char prot_nucl, CSeqDBLockHold& locked);
    void x_ExpandAliases(const CSeqDB_BasePath& this_name, char prot_nucl,
                         CSeqDBAliasStack& recurse, CSeqDBLockHold& locked);
    void x_AppendSubNode(CSeqDB_BasePath& node_path, char prot_nucl,
                         CSeqDBAliasStack& recurse, CSeqDBLockHold& locked);
    void x_AddVolume(const std::string& vol);
    void x_FindVolumePaths(std::set<std::string>& vols, std::set<std::string>& alias) const;

    void x_ReadAliasFile(CSeqDBFileMemMap& lease, const CSeqDB_Path& fname, const char** bp,
                         const char** ep, CSeqDBLockHold& locked);
    void x_ReadValues(const CSeqDB_Path& fn, CSeqDBLockHold& locked);
    void x_ReadLine(const char* bp, const char* ep, std::string& name, std::string& value);
    void x_Tokenize(const std::string& dbnames);
    /// The alias file of this subtree whose stated total of 0 residues
    /// counts though its volumes hold some, or null.
    const CSeqDBAliasNode* x_FindEmptyTotal(const CSeqDBVolSet& volset) const;

    CSeqDBAtlas&                        m_Atlas;
    std::string                         m_DBPath;
    TVarList                            m_Values;
    std::vector<CSeqDB_BasePath>        m_VolNames;
    std::vector<CRef<CSeqDBAliasNode>>  m_SubNodes;
    std::string                         m_ThisName;
    std::vector<std::string>            m_DBList;
    bool                                m_HasGiMask;
    std::vector<bool>                   m_SkipLocal;
    CSeqDBAliasSets&                    m_AliasSets;
    bool                                m_ExpandLinks;
    CSeqDB_FilterTree::TFilters         m_NodeMasks;

    friend class CSeqDBAliasSets;
};

/// The alias tree of one opened database and the values computed from it.
class CSeqDBAliasFile : public CObject
{
public:
    CSeqDBAliasFile(CSeqDBAtlas& atlas, const std::string& name_list, char prot_nucl,
                    bool expand_links = true);

    const std::vector<std::string>& GetVolumeNames(void) const { return m_VolumeNames; }
    const std::vector<std::string>& GetAliasNames(void) const { return m_AliasNames; }
    bool HasGiMask(void) const { return m_Node.NotEmpty() && m_Node->HasGiMask(); }
    /// The top node's volumes (and alias files) without the tree's order.
    void FindVolumePaths(std::vector<std::string>& vols, std::vector<std::string>* alias,
                         bool recursive) const
    {
        if (m_Node.NotEmpty())
            m_Node->FindVolumePaths(vols, alias, recursive);
    }
    void GetMaskList(std::vector<std::string>& mask_list) const { m_Node->GetMaskList(mask_list); }

    std::int32_t  GetMinLength(const CSeqDBVolSet& volset);
    std::int64_t  GetNumSeqs(const CSeqDBVolSet& volset);
    std::int64_t  GetNumSeqsStats(const CSeqDBVolSet& volset);
    std::int64_t  GetNumOIDs(const CSeqDBVolSet& volset);
    std::uint64_t GetTotalLength(const CSeqDBVolSet& volset);
    std::uint64_t GetTotalLengthStats(const CSeqDBVolSet& volset);
    std::uint64_t GetVolumeLength(const CSeqDBVolSet& volset);
    std::int32_t  GetMembBit(const CSeqDBVolSet& volset);
    /// Safe to call from several threads at once.
    std::string   GetTitle(const CSeqDBVolSet& volset);
    bool          NeedTotalsScan(const CSeqDBVolSet& volset);
    void GetAliasFileValues(std::map<std::string, std::vector<CSeqDBAliasNode::TVarList>>& afv,
                            const CSeqDBVolSet& volset);

    /// The filters of the whole tree, built once.
    CRef<CSeqDB_FilterTree> GetFilterTree(void);
    bool HasFilters(void);

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

private:
    CSeqDBAliasSets          m_AliasSets;
    CRef<CSeqDBAliasNode>    m_Node;
    std::vector<std::string> m_VolumeNames;
    std::vector<std::string> m_AliasNames;
    bool                     m_IsProtein;
    std::int32_t             m_MinLength;
    std::int64_t             m_NumSeqs;
    // 64 bits, like the other counts: statistics counts pass 2^31.
    std::int64_t             m_NumSeqsStats;
    std::int64_t             m_NumOIDs;
    std::int64_t             m_TotalLength;
    std::int64_t             m_TotalLengthStats;
    std::int64_t             m_VolumeLength;
    std::int32_t             m_MembBit;
    bool                     m_HasTitle;
    std::string              m_Title;
    std::int32_t             m_NeedTotalsScan;
    bool                     m_HasFilters;
    CRef<CSeqDB_FilterTree>  m_TopTree;
    CFastMutex               m_TitleLock;
};

}  // namespace vorn

#endif
