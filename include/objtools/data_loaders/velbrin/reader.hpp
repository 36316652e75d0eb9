/*
 * Declares the abstract base of the readers and the guard that lends one of its connections to a
 * request. A derived reader supplies the pure virtual loads and the slot hooks, while the base
 * keeps the free slots in a list under a mutex, with a semaphore counting them. A load typically
 * builds a CReaderAllocatedConnection, talks through the slot number it holds, calls Release()
 * once the exchange is complete, and records its findings with the SetAndSave methods. A slot
 * number is only an index for the derived class, which owns the real connection behind it. The
 * dispatcher has to be set before a load that relies on other readers.
 */
#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___READER__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___READER__HPP

/// @file reader.hpp
/// Base of the remote loader's readers: a pool of numbered connection
/// slots shared by concurrent requests, waits after failed connects and
/// server-requested delays, and the load operations a reader answers.

#include <objtools/data_loaders/velbrin/blob_info.hpp>
#include <objtools/data_loaders/velbrin/incr_time.hpp>
#include <corelib/plugin_manager.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornobj.hpp>
#include <util/icache.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {

class CConfig;

namespace objects {

class CReadDispatcher;
class CReaderRequestResult;
class CLoadLockBlobIds;
class CLoadLockSeqIds;
class CLoadLockGi;

/// The caches readers and writers register with their loader.
class CReaderCacheManager
{
public:
    // The values are bits, so a cache can serve both purposes: fCache_Any is 1 | 2 = 3. Test a
    // type with & rather than ==, since a cache registered as 3 also matches a search for 1.
    enum ECacheType {
        fCache_Id   = 1 << 0,
        fCache_Blob = 1 << 1,
        fCache_Any  = fCache_Id | fCache_Blob
    };
    typedef int TCacheType;
    typedef TPluginManagerParamTree TCacheParams;

    struct SReaderCacheInfo {
        // Takes a reference but hands its address to a shared_ptr, which deletes the cache when
        // the last copy goes. The cache must therefore come from new. Building a second
        // SReaderCacheInfo from the same cache would start a separate count and delete it twice;
        // copy an existing one instead.
        SReaderCacheInfo(ICache& cache, TCacheType type) : m_Cache(&cache), m_Type(type) {}
        std::shared_ptr<ICache> m_Cache;
        TCacheType              m_Type;
    };
    typedef std::vector<SReaderCacheInfo> TCaches;

    virtual ~CReaderCacheManager(void) {}
    /// The manager owns the cache from now on.
    virtual void RegisterCache(ICache& cache, TCacheType cache_type) = 0;
    // Gives the list itself, not a copy. Registering another cache may move the elements, so do
    // not keep references or iterators to them across RegisterCache.
    virtual TCaches& GetCaches(void) = 0;
    /// The first cache of a type sharing a bit with `cache_type` that was
    /// made from the same parameters; null otherwise.
    virtual ICache* FindCache(TCacheType cache_type, const TCacheParams* params) = 0;
};


class CReader : public CObject
{
public:
    typedef std::uint32_t TConn;
    typedef TPluginManagerParamTree TParamTree;

    CReader(void);
    ~CReader(void) override;

    // The loads a protocol reader answers; true when it handled the call.
    virtual bool LoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) = 0;
    virtual bool LoadBlobState(CReaderRequestResult& result, const CBlob_id& blob_id) = 0;
    virtual bool LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id) = 0;
    virtual bool LoadBlob(CReaderRequestResult& result, const CBlob_id& blob_id) = 0;

    typedef CDataLoader::TIds TIds;
    typedef CDataLoader::TLoaded TLoaded;
    typedef std::vector<int> TChunkIds;

    // Defaults derive one item from another the dispatcher can load, and
    // loop the bulk loads over the single ones.
    virtual bool LoadSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                    const SAnnotSelector* sel);
    // A true result says that the call was handled, not that a gi exists; the answer itself is
    // read from the request result.
    virtual bool LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    virtual bool LoadSeq_idAccVer(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    virtual bool LoadSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    virtual bool LoadSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    virtual bool LoadSequenceHash(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    virtual bool LoadSequenceLength(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    virtual bool LoadSequenceType(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    // Entry i of ids, loaded and ret belong together. The flags are passed in and out, so ids
    // marked by an earlier reader can be left alone and only the rest looked up.
    virtual bool LoadAccVers(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                             TIds& ret);
    virtual bool LoadGis(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                         CDataLoader::TGis& ret);
    virtual bool LoadLabels(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                            CDataLoader::TLabels& ret);
    virtual bool LoadTaxIds(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                            CDataLoader::TTaxIds& ret);
    // Has a second flag array beside loaded, which keeps apart the questions whether an id was
    // dealt with and whether its hash is known.
    virtual bool LoadHashes(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                            CDataLoader::TSequenceHashes& ret, TLoaded& known);
    virtual bool LoadLengths(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                             CDataLoader::TSequenceLengths& ret);
    virtual bool LoadTypes(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                           CDataLoader::TSequenceTypes& ret);
    virtual bool LoadStates(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                            CDataLoader::TSequenceStates& ret);
    virtual bool LoadBlobs(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                           int mask, const SAnnotSelector* sel);
    // Starts from a blob list that is already locked, so the step from seq_id to blob ids made by
    // the overload above is not needed.
    virtual bool LoadBlobs(CReaderRequestResult& result, const CLoadLockBlobIds& blob_ids_lock,
                           int mask, const SAnnotSelector* sel);
    // Shares its name with the pure virtual LoadBlob. A derived class that overrides just one of
    // them hides the other in C++, so it needs a using-declaration if callers use its own type.
    virtual bool LoadBlob(CReaderRequestResult& result, const CBlob_Info& blob_info);
    virtual bool LoadChunk(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id);
    virtual bool LoadChunks(CReaderRequestResult& result, const CBlob_id& blob_id,
                            const TChunkIds& chunk_ids);
    virtual bool LoadBlobSet(CReaderRequestResult& result, const TIds& seq_ids);

    // The one path by which a reader records what it found: stored in the
    // request result and, when new, passed to the id writer.
    void SetAndSaveSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                 const CFixedSeq_ids& value) const;
    // Takes the lock of another id list instead of a bare value, so the copy can expire with its
    // source rather than start a fresh lifetime.
    void SetAndSaveSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                 const CLoadLockSeqIds& ids_lock) const;
    void SetAndSaveNoSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                   int state) const;
    // Records that there are no ids on the strength of a gi answer already held, so the gi lock
    // must be loaded before the call.
    void SetAndSaveNoSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                   const CLoadLockGi& gi_lock) const;
    // Derives the accession from an id list that is already loaded, which saves a separate
    // exchange. The two methods below do the same for the gi and the label.
    void SetAndSaveSeq_idAccFromSeqIds(CReaderRequestResult& result,
                                       const CSeq_id_Handle& seq_id,
                                       const CLoadLockSeqIds& ids_lock) const;
    void SetAndSaveSeq_idGiFromSeqIds(CReaderRequestResult& result,
                                      const CSeq_id_Handle& seq_id,
                                      const CLoadLockSeqIds& ids_lock) const;
    void SetAndSaveSeq_idLabelFromSeqIds(CReaderRequestResult& result,
                                         const CSeq_id_Handle& seq_id,
                                         const CLoadLockSeqIds& ids_lock) const;
    void SetAndSaveSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                            const CDataLoader::SGiFound& gi) const;
    void SetAndSaveSeq_idAccVer(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                const CDataLoader::SAccVerFound& acc) const;
    void SetAndSaveSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                               const std::string& label) const;
    void SetAndSaveSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                               int taxid) const;
    void SetAndSaveSequenceHash(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                const CDataLoader::SHashFound& hash) const;
    void SetAndSaveSequenceLength(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                  TSeqPos length) const;
    void SetAndSaveSequenceType(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                const CDataLoader::STypeFound& type) const;
    // The caller passes the load lock it already holds for this id and selector. The overload
    // without a lock has to obtain the entry itself.
    void SetAndSaveSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                  const SAnnotSelector* sel, CLoadLockBlobIds& lock,
                                  const CFixedBlob_ids& value) const;
    void SetAndSaveSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                  const SAnnotSelector* sel, const CFixedBlob_ids& value) const;
    // Both locks have the same type: lock is the entry to fill and src_lock the one copied from.
    // Swapping them compiles as long as neither is const.
    void SetAndSaveSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                  const SAnnotSelector* sel, CLoadLockBlobIds& lock,
                                  const CLoadLockBlobIds& src_lock) const;
    void SetAndSaveNoSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                    const SAnnotSelector* sel, CLoadLockBlobIds& lock,
                                    int state) const;
    void SetAndSaveNoSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                    const SAnnotSelector* sel, int state) const;
    void SetAndSaveNoSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                    const SAnnotSelector* sel,
                                    const CLoadLockGi& gi_lock) const;
    void SetAndSaveBlobState(CReaderRequestResult& result, const CBlob_id& blob_id,
                             int state) const;
    void SetAndSaveBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id,
                               int version) const;
    // Unlike the other SetAndSave methods this one is not const, so it cannot be called from a
    // const method of a reader.
    void SetAndSaveNoBlob(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id,
                          int state);

    /// 4 bytes, least significant first, as the writer's WriteInt puts them.
    static int ReadInt(std::istream& stream);

    virtual int GetMaximumConnectionsLimit(void) const;
    virtual int GetConst(const std::string& name) const;
    virtual int GetRetryCount(void) const;
    virtual bool MayBeSkippedOnErrors(void) const;
    virtual void InitializeCache(CReaderCacheManager& cache_manager, const TParamTree* params);
    virtual void ResetCache(void);

    virtual void OpenConnection(TConn conn);
    virtual void WaitBeforeNewConnection(TConn conn);
    virtual void ConnectSucceeds(TConn conn);
    virtual void ConnectFailed(TConn conn);
    // The argument is in microseconds while the pool keeps its times as seconds in double: 2500000
    // here means 2.5 there.
    virtual void SetNewConnectionDelayMicroSec(unsigned long micro_sec);
    // A default argument of a virtual function is taken from the static type of the call, so an
    // override should keep the same default.
    virtual void SetIncludeHUP(bool include_hup = true);

    // Call it from the derived class or later, not from the CReader constructor: work on slots
    // ends in hooks that are still pure virtual there.
    void InitParams(CConfig& conf, const std::string& driver_name, int default_max_conn);
    void SetPreopenConnection(bool preopen = true);
    bool GetPreopenConnection(void) const;
    int SetMaximumConnections(int max);
    int SetMaximumConnections(int max, int default_max);
    int GetMaximumConnections(void) const;
    void SetMaximumRetryCount(int retry_count);
    void OpenInitialConnection(bool force);

    CReadDispatcher* GetDispatcher(void) const { return m_Dispatcher; }
    // The pointer is kept without a reference count, so the dispatcher must outlive its use here.
    void SetDispatcher(CReadDispatcher* dispatcher) { m_Dispatcher = dispatcher; }

    /// Text posted as one information message when the printer goes.
    class CDebugPrinter : public std::ostringstream
    {
    public:
        // Text is gathered with << like in any string stream. An unnamed temporary therefore posts
        // its message at the end of the full expression, while a named printer waits until its
        // scope ends.
        CDebugPrinter(TConn conn, const char* name);
        explicit CDebugPrinter(const char* name);
        ~CDebugPrinter(void) override;
    };

protected:
    // The guard needs the protected calls that take and return slots; nobody else outside the
    // hierarchy should pair them by hand.
    friend class CReaderAllocatedConnection;

    // Makes room for a numbered slot and is distinct from connecting it: a slot can exist while
    // closed, and x_ConnectAtSlot opens it.
    virtual void x_AddConnectionSlot(TConn conn) = 0;
    virtual void x_RemoveConnectionSlot(TConn conn) = 0;
    // Has a default body, unlike its neighbours, so a derived reader has to override it to close
    // its own connection.
    virtual void x_DisconnectAtSlot(TConn conn, bool failed);
    virtual void x_ConnectAtSlot(TConn conn) = 0;

    // Each number handed out must come back exactly once, by x_ReleaseConnection,
    // x_ReleaseClosedConnection or x_AbortConnection. A slot that is not returned is lost to the
    // pool, and one returned twice could be used by two requests at the same time.
    TConn x_AllocConnection(bool oldest = false);
    void x_ReleaseConnection(TConn conn, double retry_delay = 0);
    void x_ReleaseClosedConnection(TConn conn);
    // The flag separates a broken exchange from a slot that is merely to be reopened, the
    // distinction CReaderAllocatedConnection::Restart asks for.
    void x_AbortConnection(TConn conn, bool failed = true);
    void x_AddConnection(void);
    void x_RemoveConnection(void);

private:
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;

    // Describes a slot while it is free. A slot in use has no record in the list, so the time and
    // delay are written again when it returns.
    struct SConnSlot {
        TConn  m_Conn;
        double m_LastUseTime;   ///< seconds since the epoch; 0 for a closed slot
        double m_RetryDelay;
    };
    // A list lets a slot be taken from the middle without moving the others, which matters when
    // the choice depends on last use.
    typedef std::list<SConnSlot> TFreeConnections;

    CReadDispatcher* m_Dispatcher;
    int              m_MaxConnections;
    bool             m_PreopenConnection;
    TConn            m_NextNewConnection;
    TFreeConnections m_FreeConnections;
    // Guards the free list and the connect times; mutable so that const methods can lock it too.
    mutable CMutex   m_ConnectionsMutex;
    // Counts the entries of m_FreeConnections, and the two must stay in step. Wait on it without
    // holding m_ConnectionsMutex: a thread returning a slot needs that mutex, so waiting with it
    // locked would stop the slot from ever arriving.
    CSemaphore       m_NumFreeConnections;
    int              m_MaximumRetryCount;
    // Belongs to the whole reader, not to one slot, so failures on different slots add up to the
    // same wait.
    int              m_ConnectFailCount;
    double           m_NextConnectTime;   ///< seconds since the epoch; 0 for none
    CIncreasingTime  m_WaitTime;
};


/// One request's connection slot of a reader for one exchange.
class CReaderAllocatedConnection
{
public:
    // Ties the slot to the request. While result has an allocated connection, its GetLoadLock
    // calls do not wait for other loaders.
    CReaderAllocatedConnection(CReaderRequestResult& result, CReader* reader);
    // Leaving the scope without Release(), as on an exception, is how an unfinished exchange is
    // given up. Release() must therefore come after the whole reply was read, or the next user of
    // the slot would find the leftover bytes.
    ~CReaderAllocatedConnection(void);

    CReader::TConn GetConn(void) const { return m_Conn; }
    // Lets the guard be passed directly where a reader method expects a slot number.
    operator CReader::TConn(void) const { return m_Conn; }
    CReader* GetReader(void) const { return m_Reader; }
    /// The slot is to be reopened rather than counted as failed.
    void Restart(void) { m_Restart = true; }
    /// Gives the slot back as healthy.
    void Release(void);

private:
    // A copy would return the same slot a second time.
    CReaderAllocatedConnection(const CReaderAllocatedConnection&) = delete;
    CReaderAllocatedConnection& operator=(const CReaderAllocatedConnection&) = delete;

    CReaderRequestResult* m_Result;
    CReader*              m_Reader;
    CReader::TConn        m_Conn;
    bool                  m_Restart;
};

} // namespace objects

// The specialization has to stand in namespace vorn, where the primary template is, which is why
// namespace objects is closed first. The plugin manager matches reader drivers by this name and
// version, so a change to the virtual interface calls for a new version.
template<>
struct CInterfaceVersion<objects::CReader>
{
    static const char* GetName(void) { return "xreader"; }
    static CVersionInfo GetVersion(void) { return CVersionInfo(7, 0, 0); }
};

} // namespace vorn

#endif
