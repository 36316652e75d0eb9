/*
 * Wraps the request result's lock getters in one class per kind of information, so that declaring
 * a local object is enough to get hold of an item. The simple classes add no state: the
 * constructor calls the matching getter and copies the returned lock into the base. Some also take
 * the eAlreadyLoaded tag, which picks the getter that neither waits nor takes a load lock. Blobs
 * use a pair of classes: CLoadLockBlob holds the entry and perhaps a chunk, and CLoadLockSetter
 * fills them in and ends with SetLoaded.
 */
#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___LOAD_LOCK__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___LOAD_LOCK__HPP

/// @file load_lock.hpp
/// One request's hold on one cached item: readers load and set the item
/// through it when it is not loaded yet.

#include <objtools/data_loaders/velbrin/request_result.hpp>

namespace vorn {
namespace objects {

/// Asks for an item only if it is loaded: no wait, no load lock.
enum EAlreadyLoaded { eAlreadyLoaded };

class CLoadLockSeqIds : public CReaderRequestResult::TInfoLockIds
{
public:
    CLoadLockSeqIds(CReaderRequestResult& result, const CSeq_id_Handle& id)
        : CReaderRequestResult::TInfoLockIds(result.GetLoadLockSeqIds(id)) {}
    // The tag's value is unused; its type alone selects this overload. The item may turn out not
    // to be loaded, so test the lock before reading data from it.
    CLoadLockSeqIds(CReaderRequestResult& result, const CSeq_id_Handle& id, EAlreadyLoaded)
        : CReaderRequestResult::TInfoLockIds(result.GetLoadedSeqIds(id)) {}
};

// Has no eAlreadyLoaded form, so constructing one always goes through GetLoadLockAcc; the classes
// from here to CLoadLockType follow the same pattern.
class CLoadLockAcc : public CReaderRequestResult::TInfoLockAcc
{
public:
    CLoadLockAcc(CReaderRequestResult& result, const CSeq_id_Handle& id)
        : CReaderRequestResult::TInfoLockAcc(result.GetLoadLockAcc(id)) {}
};

class CLoadLockGi : public CReaderRequestResult::TInfoLockGi
{
public:
    CLoadLockGi(CReaderRequestResult& result, const CSeq_id_Handle& id)
        : CReaderRequestResult::TInfoLockGi(result.GetLoadLockGi(id)) {}
};

class CLoadLockLabel : public CReaderRequestResult::TInfoLockLabel
{
public:
    CLoadLockLabel(CReaderRequestResult& result, const CSeq_id_Handle& id)
        : CReaderRequestResult::TInfoLockLabel(result.GetLoadLockLabel(id)) {}
};

class CLoadLockTaxId : public CReaderRequestResult::TInfoLockTaxId
{
public:
    CLoadLockTaxId(CReaderRequestResult& result, const CSeq_id_Handle& id)
        : CReaderRequestResult::TInfoLockTaxId(result.GetLoadLockTaxId(id)) {}
};

class CLoadLockHash : public CReaderRequestResult::TInfoLockHash
{
public:
    CLoadLockHash(CReaderRequestResult& result, const CSeq_id_Handle& id)
        : CReaderRequestResult::TInfoLockHash(result.GetLoadLockHash(id)) {}
};

class CLoadLockLength : public CReaderRequestResult::TInfoLockLength
{
public:
    CLoadLockLength(CReaderRequestResult& result, const CSeq_id_Handle& id)
        : CReaderRequestResult::TInfoLockLength(result.GetLoadLockLength(id)) {}
};

class CLoadLockType : public CReaderRequestResult::TInfoLockType
{
public:
    CLoadLockType(CReaderRequestResult& result, const CSeq_id_Handle& id)
        : CReaderRequestResult::TInfoLockType(result.GetLoadLockType(id)) {}
};

// The blob ids found for an id depend on the selector too, so both are passed to the getter. Only
// the id is kept here.
class CLoadLockBlobIds : public CReaderRequestResult::TInfoLockBlobIds
{
public:
    CLoadLockBlobIds(CReaderRequestResult& result, const CSeq_id_Handle& id,
                     const SAnnotSelector* sel)
        : CReaderRequestResult::TInfoLockBlobIds(result.GetLoadLockBlobIds(id, sel)), m_Seq_id(id) {}
    CLoadLockBlobIds(CReaderRequestResult& result, const CSeq_id_Handle& id,
                     const SAnnotSelector* sel, EAlreadyLoaded)
        : CReaderRequestResult::TInfoLockBlobIds(result.GetLoadedBlobIds(id, sel)), m_Seq_id(id) {}

    const CSeq_id_Handle& GetSeq_id(void) const { return m_Seq_id; }

private:
    // A copy, so GetSeq_id stays valid after the handle given to the constructor is gone.
    CSeq_id_Handle m_Seq_id;
};

class CLoadLockBlobState : public CReaderRequestResult::TInfoLockBlobState
{
public:
    CLoadLockBlobState(CReaderRequestResult& result, const CBlob_id& id)
        : CReaderRequestResult::TInfoLockBlobState(result.GetLoadLockBlobState(id)) {}
    // Looks up the state only if it is already loaded, so this request does not become its loader.
    CLoadLockBlobState(CReaderRequestResult& result, const CBlob_id& id, EAlreadyLoaded)
        : CReaderRequestResult::TInfoLockBlobState(result.GetLoadedBlobState(id)) {}
};

class CLoadLockBlobVersion : public CReaderRequestResult::TInfoLockBlobVersion
{
public:
    CLoadLockBlobVersion(CReaderRequestResult& result, const CBlob_id& id)
        : CReaderRequestResult::TInfoLockBlobVersion(result.GetLoadLockBlobVersion(id)) {}
    CLoadLockBlobVersion(CReaderRequestResult& result, const CBlob_id& id, EAlreadyLoaded)
        : CReaderRequestResult::TInfoLockBlobVersion(result.GetLoadedBlobVersion(id)) {}
};

// Forward declarations suffice because the constructors and destructors that handle the CRef to a
// chunk are defined out of line, where the full type can be included.
class CTSE_Chunk_Info;
class CTSE_Split_Info;
class CTSE_SetObjectInfo;
class CSeq_entry;

/// The request's hold on a blob's entry in the data source, and on one of
/// its chunks when selected.
class CLoadLockBlob : public CReaderRequestResult::TInfoLockBlob
{
public:
    CLoadLockBlob(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id = -1);
    ~CLoadLockBlob(void);

    const CBlob_id& GetBlob_id(void) const { return m_Blob_id; }
    CTSE_LoadLock& GetTSE_LoadLock(void);
    int GetKnownBlobVersion(void) const;
    const CTSE_Split_Info& GetSplitInfo(void) const;
    bool NeedsDelayedMainChunk(void) const;
    // Changes which chunk the argument-free IsLoadedChunk refers to; the overload with an id asks
    // about a chunk without selecting it.
    void SelectChunk(int chunk_id);
    int GetSelectedChunkId(void) const;
    bool IsLoadedChunk(void) const;
    bool IsLoadedChunk(int chunk_id) const;

private:
    // Lets a setter built from this hold reach its private entry lock and chunk.
    friend class CLoadLockSetter;
    void x_ObtainTSE_LoadLock(void);

    // Stored by value, so the reference from GetBlob_id lives as long as this object.
    CBlob_id              m_Blob_id;
    CTSE_LoadLock         m_TSE_LoadLock;
    CRef<CTSE_Chunk_Info> m_Chunk;
};

/// Installs a blob or chunk and marks it loaded.
class CLoadLockSetter : public CReaderRequestResult::TInfoLockBlob
{
public:
    // Explicit, so a CLoadLockBlob passed by mistake does not silently turn into a setter.
    explicit CLoadLockSetter(CLoadLockBlob& blob);
    CLoadLockSetter(CLoadLockBlob& blob, int chunk_id);
    // For callers that have no CLoadLockBlob yet: it starts from the request result and the blob
    // id.
    CLoadLockSetter(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id = -1);
    ~CLoadLockSetter(void);

    bool IsLoaded(void) const;
    CReaderRequestResult::TBlobState GetBlobState(void) const;
    CTSE_Split_Info& GetSplitInfo(void);
    CTSE_LoadLock& GetTSE_LoadLock(void) { return m_TSE_LoadLock; }
    // Comes before SetLoaded. Additions to the entry, such as the chunk from
    // CProcessor::AddWGSMaster, belong between the two calls, because after SetLoaded other
    // requests may already use the blob.
    void SetSeq_entry(CSeq_entry& entry, CTSE_SetObjectInfo* set_info = nullptr);
    void SetLoaded(void);

private:
    // Copying is barred, so a single object carries an installation through to its SetLoaded call.
    CLoadLockSetter(const CLoadLockSetter&) = delete;
    CLoadLockSetter& operator=(const CLoadLockSetter&) = delete;

    CReaderRequestResult& x_GetResult(void) const;
    void x_ObtainTSE_LoadLock(const CBlob_id& blob_id);
    void x_SelectChunk(int chunk_id);
    std::string x_GetTarget(void) const;

    CTSE_LoadLock         m_TSE_LoadLock;
    CRef<CTSE_Chunk_Info> m_Chunk;
};

} // namespace objects
} // namespace vorn

#endif
