#ifndef OBJMGR_IMPL___TSE_CHUNK_INFO__HPP
#define OBJMGR_IMPL___TSE_CHUNK_INFO__HPP

/// @file tse_chunk_info.hpp
/// One loadable chunk of a split entry: what it declares before it loads,
/// and the load itself.

#include <objmgr/blob_id.hpp>
#include <objmgr/annot_name.hpp>
#include <objmgr/impl/annot_object.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <util/mutex_pool.hpp>
#include <corelib/range.hpp>
#include <corelib/vornobj.hpp>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class CTSE_Info;
class CTSE_Split_Info;
class ITSE_Assigner;
class CDataLoader;
class CSeq_descr;
class CSeq_annot;
class CSeq_entry;
class CBioseq;
class CSeq_literal;
class CSeq_align;
class CTSE_SetObjectInfo;

class CTSE_Chunk_Info : public CObject
{
public:
    typedef int TChunkId;
    typedef std::pair<CSeq_id_Handle, int> TPlace;
    typedef unsigned TDescTypeMask;
    typedef std::pair<TDescTypeMask, TPlace> TDescInfo;
    typedef std::vector<TDescInfo> TDescInfos;
    typedef std::vector<TPlace> TPlaces;
    typedef std::vector<int> TBioseqPlaces;
    typedef std::vector<CSeq_id_Handle> TBioseqIds;
    typedef CRange<TSeqPos> TRange;
    typedef std::pair<CSeq_id_Handle, TRange> TLocation;
    typedef std::vector<TLocation> TLocationSet;
    typedef std::map<SAnnotTypeSelector, TLocationSet> TAnnotTypes;
    typedef std::map<CAnnotName, TAnnotTypes> TAnnotContents;
    typedef std::vector<CSeq_id_Handle> TAssemblyInfos;
    typedef std::list<CRef<CBioseq> > TBioseqs;
    typedef std::list<CRef<CSeq_literal> > TSequence;
    typedef std::list<CRef<CSeq_align> > TAssembly;
    typedef TSeqPos TSequencePos;

    struct SFeatIds
    {
        std::vector<int>       m_IntIds;
        std::list<std::string> m_StrIds;
    };
    typedef std::map<SAnnotTypeSelector, SFeatIds> TFeatIdsMap;

    enum {
        kMasterChunkId      = 2147483646,
        kDelayedMainChunkId = 2147483647
    };

    explicit CTSE_Chunk_Info(TChunkId id);
    virtual ~CTSE_Chunk_Info(void);

    // identity
    TChunkId GetChunkId(void) const { return m_ChunkId; }
    bool x_Attached(void) const { return m_SplitInfo != 0; }
    CTSE_Split_Info& GetSplitInfo(void) const;
    CBlobIdKey GetBlobId(void) const;
    int GetBlobVersion(void) const;
    bool IsLoaded(void) const { return m_LoadLock.IsInitialized(); }
    /// Also true once the loader in the middle of a load has marked the
    /// chunk loaded: for the loader's own bookkeeping, as what it delivered
    /// becomes visible only when it returns.
    bool IsLoadedOrDelivered(void) const { return IsLoaded() || m_DeliveredLoaded; }
    const TLocationSet& GetSeqDataLocations(void) const { return m_SeqDataLocations; }

    // declarations
    void x_AddDescInfo(const TDescInfo& info);
    void x_AddDescInfo(TDescTypeMask type_mask, const CSeq_id_Handle& id);
    void x_AddDescInfo(TDescTypeMask type_mask, int bioseq_set_id);
    void x_AddAnnotPlace(const TPlace& place);
    void x_AddAnnotPlace(const CSeq_id_Handle& id);
    void x_AddAnnotPlace(int bioseq_set_id);
    void x_AddBioseqPlace(int bioseq_set_id);
    void x_AddBioseqId(const CSeq_id_Handle& id);
    void x_AddAssemblyInfo(const CSeq_id_Handle& id);
    void x_AddSeq_data(const TLocationSet& locations);
    void x_AddAnnotType(const CAnnotName& name, const SAnnotTypeSelector& type,
                        const CSeq_id_Handle& id);
    void x_AddAnnotType(const CAnnotName& name, const SAnnotTypeSelector& type,
                        const CSeq_id_Handle& id, const TRange& range);
    void x_AddAnnotType(const CAnnotName& name, const SAnnotTypeSelector& type,
                        const TLocationSet& locations);
    void x_AddFeat_ids(void);
    void x_AddFeat_ids(const SAnnotTypeSelector& type, const std::vector<int>& ids);
    void x_AddFeat_ids(const SAnnotTypeSelector& type, const std::list<std::string>& ids);
    void x_AddXref_ids(const SAnnotTypeSelector& type, const std::vector<int>& ids);
    void x_AddXref_ids(const SAnnotTypeSelector& type, const std::list<std::string>& ids);

    // attachment
    void x_SplitAttach(CTSE_Split_Info& split);
    void x_TSEAttach(CTSE_Info& entry, ITSE_Assigner& assigner);
    /// Fails as attaching would when an entry of the split info lacks a
    /// place the chunk declares; changes nothing.
    void x_CheckPlaces(const CTSE_Split_Info& split) const;

    // queries
    bool ContainsBioseq(const CSeq_id_Handle& id) const;
    void GetBioseqsIds(TBioseqIds& ids) const;
    void x_GetRecords(const CSeq_id_Handle& id, bool bioseq) const;
    const TAnnotContents& x_GetAnnotContents(void) const { return m_AnnotContents; }
    bool x_HasExplicitFeatIds(void) const { return m_ExplicitFeatIds; }
    const TFeatIdsMap& x_GetFeatIds(void) const { return m_FeatIds; }
    const TFeatIdsMap& x_GetXrefIds(void) const { return m_XrefIds; }
    bool x_ContainsFeatType(CSeqFeatData_Base::E_Choice feat_type) const;
    bool x_ContainsFeatType(unsigned int subtype) const;
    bool x_ContainsFeatIds(CSeqFeatData_Base::E_Choice feat_type, EFeatIdType type) const;
    bool x_ContainsFeatIds(unsigned int subtype, EFeatIdType type) const;

    // annotation placeholders
    bool x_AnnotIndexEnabled(void) const { return m_AnnotIndexEnabled.load(); }
    void x_EnableAnnotIndex(void);
    void x_DisableAnnotIndexWhenLoaded(void);
    void x_MarkAnnotIndexEnabled(void) { m_AnnotIndexEnabled.store(true); }
    void x_UpdateAnnotIndex(CTSE_Info& entry);
    void x_UpdateAnnotIndexContents(CTSE_Info& entry);
    void x_InitObjectIndexList(void);
    void x_DropAnnotObjects(void);

    // loading
    void Load(void) const;
    /// Null when loaded; else holds the chunk's load lock until destroyed.
    std::unique_ptr<CInitGuard> GetLoadInitGuard(void);
    void SetLoaded(CObject* obj = 0);
    CInitMutex<CObject>& x_GetLoadLock(void) const { return m_LoadLock; }

    // content delivery
    void x_LoadDescr(const TPlace& place, const CSeq_descr& descr);
    void x_LoadAnnot(const TPlace& place, const CSeq_annot& annot);
    void x_LoadBioseq(const TPlace& place, const CBioseq& bioseq);
    void x_LoadBioseqs(const TPlace& place, const TBioseqs& bioseqs);
    void x_LoadSequence(const TPlace& place, TSeqPos pos, const TSequence& seq);
    void x_LoadAssembly(const CSeq_id_Handle& seq_id, const TAssembly& assembly);
    void x_LoadSeq_entry(CSeq_entry& entry, CTSE_SetObjectInfo* set_info = 0);
    void x_AddUsedMemory(size_t size);

    // load statistics
    void x_SetLoadBytes(Uint4 bytes) { m_LoadBytes = bytes; }
    void x_SetLoadSeconds(double seconds) { m_LoadSeconds = float(seconds); }
    std::pair<Uint4, double> GetLoadCost(void) const;

    // A load keeps what the loader delivers until the loader returns, so
    // that a failed load leaves nothing behind and a retry starts clean.
    class CDelivery;
    void x_BeginDelivery(void) const;
    void x_CancelDelivery(void) const;
    /// Applies what was delivered; marks the chunk loaded when the loader
    /// asked for it.
    void x_FinishDelivery(void) const;

private:
    CTSE_Chunk_Info(const CTSE_Chunk_Info&) = delete;
    CTSE_Chunk_Info& operator=(const CTSE_Chunk_Info&) = delete;

    friend class CTSE_Split_Info;
    CDataLoader& x_GetLoader(void) const;
    void x_Deliver(std::function<void(void)> check, std::function<void(void)> apply,
                   bool adds_nodes = false);
    void x_MarkLoaded(CObject* obj);
    typedef std::vector<SAnnotTypeSelector> TTypeKeys;
    bool x_ContainsAnyType(const TTypeKeys& keys) const;
    bool x_ContainsFeatIds(const TTypeKeys& keys, bool any, EFeatIdType type) const;
    void x_MapFeatIds(CTSE_Info& entry) const;

    CTSE_Split_Info*    m_SplitInfo;
    TChunkId            m_ChunkId;
    Uint4               m_LoadBytes;
    float               m_LoadSeconds;
    // read and raised by searches while other threads load
    std::atomic<bool>   m_AnnotIndexEnabled;
    bool                m_ExplicitFeatIds;
    TDescInfos          m_DescInfos;
    TPlaces             m_AnnotPlaces;
    TBioseqPlaces       m_BioseqPlaces;
    TBioseqIds          m_BioseqIds;
    TAnnotContents      m_AnnotContents;
    TLocationSet        m_SeqDataLocations;
    TAssemblyInfos      m_AssemblyInfos;
    TFeatIdsMap         m_FeatIds;
    TFeatIdsMap         m_XrefIds;
    // placeholders of the announced annotations, built once for all entries
    std::list<SAnnotObjectsIndex> m_ObjectIndexList;
    std::mutex          m_ObjectIndexMutex;
    mutable CInitMutex<CObject> m_LoadLock;
    // set only by the thread that holds the load lock
    mutable std::unique_ptr<CDelivery> m_Delivery;
    mutable std::atomic<bool> m_DeliveredLoaded{false};
};

} // namespace objects
} // namespace vorn

#endif
