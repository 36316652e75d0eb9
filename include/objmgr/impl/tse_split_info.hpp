/*
 * Keeps the split description of one blob version: a table of chunks, the attached entries with
 * their assigners, and an index from sequence ids to chunk ids. Chunks first forward declarations
 * of what they hold and where it belongs, and later deliver the content itself, addressed by the
 * same kind of place. Entries and the data source are attached and detached separately, and
 * GetDataLoader depends on both links being there. Queries and chunk loading are const, so the id
 * index and the locks are mutable.
 */
#ifndef OBJMGR_IMPL___TSE_SPLIT_INFO__HPP
#define OBJMGR_IMPL___TSE_SPLIT_INFO__HPP

/// @file tse_split_info.hpp
/// The split description of a loaded entry: its chunks, the entries that
/// share it, and the loading of chunks through the data loader.

#include <objmgr/impl/tse_chunk_info.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <corelib/vornmtx.hpp>

#include <map>
#include <vector>

namespace vorn {
namespace objects {

class CDataSource;
class CBioseqUpdater;

class CTSE_Split_Info : public CObject
{
public:
    typedef CTSE_Chunk_Info::TChunkId TChunkId;
    typedef CTSE_Chunk_Info::TPlace TPlace;
    typedef CTSE_Chunk_Info::TDescInfo TDescInfo;
    typedef CTSE_Chunk_Info::TLocationSet TLocationSet;
    typedef CTSE_Chunk_Info::TBioseqs TBioseqs;
    typedef CTSE_Chunk_Info::TSequence TSequence;
    typedef CTSE_Chunk_Info::TAssembly TAssembly;
    typedef std::vector<CSeq_id_Handle> TSeqIds;
    typedef std::vector<TChunkId> TChunkIds;
    // The key is a raw pointer and keeps no entry alive, while the assigner is counted. An entry
    // has to be detached before it is destroyed, or its key dangles.
    typedef std::map<CTSE_Info*, CRef<ITSE_Assigner> > TTSE_Set;
    typedef std::map<TChunkId, CRef<CTSE_Chunk_Info> > TChunks;
    // A flat list rather than a map: one id may stand beside several chunk ids, and nothing keeps
    // the pairs in order while they are appended.
    typedef std::vector<std::pair<CSeq_id_Handle, TChunkId> > TSeqIdToChunks;
    CTSE_Split_Info(void);
    CTSE_Split_Info(const CBlobIdKey& blob_id, int blob_version);
    virtual ~CTSE_Split_Info(void);

    CBlobIdKey GetBlobId(void) const { return m_BlobId; }
    int GetBlobVersion(void) const { return m_BlobVersion; }
    int GetSplitVersion(void) const { return m_SplitVersion; }
    void SetSplitVersion(int version) { m_SplitVersion = version; }
    CInitMutexPool& GetMutexPool(void) { return m_MutexPool; }
    /// Fails when no attached entry has joined a data source with a loader.
    CDataLoader& GetDataLoader(void) const;

    // entries and data source
    void x_TSEAttach(CTSE_Info& entry, CRef<ITSE_Assigner>& assigner);
    void x_TSEDetach(CTSE_Info& entry);
    // Returns a counted reference by value, so the caller's assigner stays alive even if the entry
    // is detached meanwhile.
    CRef<ITSE_Assigner> GetAssigner(const CTSE_Info& entry);
    // There is room for one data source only, held in m_DataSource.
    void x_DSAttach(CDataSource& ds);
    void x_DSDetach(CDataSource& ds);

    // chunks
    void AddChunk(CTSE_Chunk_Info& chunk);
    CTSE_Chunk_Info& GetChunk(TChunkId chunk_id);
    const CTSE_Chunk_Info& GetChunk(TChunkId chunk_id) const;
    CTSE_Chunk_Info& GetSkeletonChunk(void);

    // declarations the chunks forward
    void x_AddDescInfo(const TDescInfo& info, TChunkId chunk_id);
    void x_AddAssemblyInfo(const CSeq_id_Handle& id, TChunkId chunk_id);
    void x_AddAnnotPlace(const TPlace& place, TChunkId chunk_id);
    void x_AddBioseqPlace(int place_id, TChunkId chunk_id);
    void x_AddSeq_data(const TLocationSet& locations, CTSE_Chunk_Info& chunk);
    void x_SetContainedId(const CSeq_id_Handle& id, TChunkId chunk_id, bool bioseq);

    // content that loaded chunks deliver
    void x_LoadDescr(const TPlace& place, const CSeq_descr& descr);
    void x_LoadAnnot(const TPlace& place, const CSeq_annot& annot, TChunkId chunk_id);
    void x_LoadBioseqs(const TPlace& place, const TBioseqs& bioseqs, TChunkId chunk_id);
    void x_LoadSequence(const TPlace& place, TSeqPos pos, const TSequence& sequence);
    void x_LoadAssembly(const CSeq_id_Handle& seq_id, const TAssembly& assembly);
    void x_LoadSeq_entry(CSeq_entry& entry, CTSE_SetObjectInfo* set_info);

    // queries by id
    bool ContainsBioseq(const CSeq_id_Handle& id) const;
    void GetBioseqsIds(TSeqIds& ids) const;
    bool x_CanAddBioseq(const CSeq_id_Handle& id) const;
    void x_GetRecords(const CSeq_id_Handle& id, bool bioseq) const;

    // loading
    void x_LoadChunk(TChunkId chunk_id) const;
    void x_LoadChunks(const TChunkIds& chunk_ids) const;
    void x_UpdateCore(void);
    bool x_HasDelayedMainChunk(void) const;
    bool x_NeedsDelayedMainChunk(void) const;
    void x_LoadDelayedMainChunk(void) const;

    // annotation index
    void x_UpdateAnnotIndex(CTSE_Chunk_Info& chunk);
    void x_UpdateAnnotIndex(void);
    void x_UpdateFeatIdIndex(CSeqFeatData_Base::E_Choice feat_type, EFeatIdType type);
    // An integer argument cannot convert to E_Choice, so a call with plain 5 selects this overload
    // and means subtype 5; selecting by type needs an E_Choice value.
    void x_UpdateFeatIdIndex(unsigned int subtype, EFeatIdType type);

    void x_AddUsedMemory(size_t size);
    void x_SetBioseqUpdater(CRef<CBioseqUpdater> updater);

    /// Checks that every attached entry has the place a delivery names.
    void x_CheckPlace(const TPlace& place, int kind) const;
    // x_CheckPlace receives these values as a plain int, so the compiler does not reject a number
    // outside the list.
    enum EPlaceKind {
        ePlace_Base,
        ePlace_Bioseq,
        ePlace_Bioseq_set,
        ePlace_Bioseqs
    };

private:
    CTSE_Split_Info(const CTSE_Split_Info&) = delete;
    CTSE_Split_Info& operator=(const CTSE_Split_Info&) = delete;

    // The iterator points into m_IdIndex; appending to that vector or sorting it makes the
    // iterator useless, so the index must stay unchanged while it is in use.
    TSeqIdToChunks::const_iterator x_FindChunk(const CSeq_id_Handle& id) const;

    // Not counted: the data source must be detached before it goes away.
    CDataSource*            m_DataSource;
    CBlobIdKey              m_BlobId;
    int                     m_BlobVersion;
    int                     m_SplitVersion;
    TTSE_Set                m_Entries;
    TChunks                 m_Chunks;
    TChunkId                m_CoreChunkId;
    mutable CInitMutexPool  m_MutexPool;
    mutable CMutex          m_SplitMutex;
    // Tells whether m_IdIndex is in order. Being mutable along with the index, it lets a const
    // lookup sort first. Appending (B,3) and then (A,7) leaves the pairs out of order, so an
    // append has to clear the flag before the next search.
    mutable bool            m_IdIndexSorted;
    bool                    m_HasBioseqIds;
    mutable TSeqIdToChunks  m_IdIndex;
};

} // namespace objects
} // namespace vorn

#endif
