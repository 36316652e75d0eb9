/*
 * Answers load requests by asking readers in order of level until the wanted data is in the
 * request result. Each public Load method wraps its request in a command, which holds load locks
 * on the data, knows which reader method to call and tells from the locks whether it is done.
 * Process runs the command through the readers, with retries, and throws if a required command
 * stays unfinished. While a reader runs, the result carries its level, from which GetWriter picks
 * a cache placed before that reader. Times and sizes are added to counters shared by all threads
 * and guarded by one mutex.
 */
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>

#include <climits>
#include <iomanip>
#include <mutex>
#include <sstream>

namespace vorn {
namespace objects {

// When set, a command that no reader could finish returns to the caller instead of throwing. Off
// by default.
VORN_PARAM_DECL(bool, VELBRIN, ALLOW_INCOMPLETE_COMMANDS);
VORN_PARAM_DEF_EX(bool, VELBRIN, ALLOW_INCOMPLETE_COMMANDS, false, fParam_NoThread,
                  VELBRIN_ALLOW_INCOMPLETE_COMMANDS);
// Above 0 the totals are printed when a dispatcher is destroyed; above 1 each executed command is
// logged as well. The default 0 keeps both quiet, though the counters are still updated.
VORN_PARAM_DECL(int, VELBRIN, READER_STATS);
VORN_PARAM_DEF_EX(int, VELBRIN, READER_STATS, 0, fParam_NoThread, VELBRIN_READER_STATS);

namespace {

bool s_AllowIncompleteCommands(void)
{
    // The parameter is read once, on the first call; later changes to it have no effect in this
    // process.
    static const bool s_Value =
        VORN_PARAM_TYPE(VELBRIN, ALLOW_INCOMPLETE_COMMANDS)::GetDefault();
    return s_Value;
}

// Every kind's counters, shared by all threads.
std::mutex s_StatMutex;

// GetStatistics uses the EStatType value as the index, so the entries must stand in the order of
// that enumeration. A new kind needs its entry at the matching place.
CVBRequestStatistics s_Statistics[CVBRequestStatistics::eStats_Count] = {
    CVBRequestStatistics("resolved", "string ids"),
    CVBRequestStatistics("resolved", "seq-ids"),
    CVBRequestStatistics("resolved", "gis"),
    CVBRequestStatistics("resolved", "accs"),
    CVBRequestStatistics("resolved", "labels"),
    CVBRequestStatistics("resolved", "taxids"),
    CVBRequestStatistics("resolved", "blob ids"),
    CVBRequestStatistics("resolved", "blob state"),
    CVBRequestStatistics("resolved", "blob versions"),
    CVBRequestStatistics("loaded", "blob data"),
    CVBRequestStatistics("loaded", "SNP data"),
    CVBRequestStatistics("loaded", "split data"),
    CVBRequestStatistics("loaded", "chunk data"),
    CVBRequestStatistics("parsed", "blob data"),
    CVBRequestStatistics("parsed", "SNP data"),
    CVBRequestStatistics("parsed", "split data"),
    CVBRequestStatistics("parsed", "chunk data"),
    CVBRequestStatistics("loaded", "sequence hash"),
    CVBRequestStatistics("loaded", "sequence length"),
    CVBRequestStatistics("loaded", "sequence type"),
};


// Shows the pattern of the commands below: the lock is taken in the constructor and kept as long
// as the command lives. The reader stores its answer in the request result, and IsDone sees it
// through the lock, without a value being passed back.
class CCommandLoadSeq_idSeq_ids : public CReadDispatcherCommand
{
public:
    CCommandLoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& key)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key) {}
    bool IsDone(void) override { return m_Lock.IsLoaded(); }
    bool Execute(CReader& reader) override
    { return reader.LoadSeq_idSeq_ids(GetResult(), m_Key); }
    std::string GetErrorText(void) const override
    { return "LoadSeq_idSeq_ids(" + m_Key.AsString() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_ResolveSeqIds; }
    std::string GetStatDescription(void) const override
    { return "Seq-ids(" + m_Key.AsString() + ")"; }
private:
    CSeq_id_Handle  m_Key;
    CLoadLockSeqIds m_Lock;
};

class CCommandLoadBlobState : public CReadDispatcherCommand
{
public:
    CCommandLoadBlobState(CReaderRequestResult& result, const CBlob_id& key)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key) {}
    bool IsDone(void) override { return m_Lock.IsLoaded(); }
    bool Execute(CReader& reader) override { return reader.LoadBlobState(GetResult(), m_Key); }
    std::string GetErrorText(void) const override
    { return "LoadBlobState(" + m_Key.ToString() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_ResolveBlobState; }
    std::string GetStatDescription(void) const override
    { return "blob-state(" + m_Key.ToString() + ")"; }
private:
    CBlob_id           m_Key;
    CLoadLockBlobState m_Lock;
};

// The one command that Process may start behind a given reader, for a reader that itself needs the
// blob version.
class CCommandLoadBlobVersion : public CReadDispatcherCommand
{
public:
    CCommandLoadBlobVersion(CReaderRequestResult& result, const CBlob_id& key)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key) {}
    bool IsDone(void) override { return m_Lock.IsLoaded(); }
    bool Execute(CReader& reader) override { return reader.LoadBlobVersion(GetResult(), m_Key); }
    std::string GetErrorText(void) const override
    { return "LoadBlobVersion(" + m_Key.ToString() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_ResolveBlobVersions; }
    std::string GetStatDescription(void) const override
    { return "blob-version(" + m_Key.ToString() + ")"; }
private:
    CBlob_id             m_Key;
    CLoadLockBlobVersion m_Lock;
};

// The single-id commands: one item of a Seq-id.
template<class TLock>
class CCommandLoadSeq_idItem : public CReadDispatcherCommand
{
public:
    // The reader method is held as a member pointer, so that one class serves the single-id loads,
    // which differ only in lock type, method and texts.
    typedef bool (CReader::*TLoad)(CReaderRequestResult&, const CSeq_id_Handle&);
    CCommandLoadSeq_idItem(CReaderRequestResult& result, const CSeq_id_Handle& key, TLoad load,
                           const char* name, const char* text,
                           CVBRequestStatistics::EStatType type, bool may_be_skipped)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key), m_Load(load),
          m_Name(name), m_Text(text), m_Type(type), m_MayBeSkipped(may_be_skipped) {}
    bool IsDone(void) override { return m_Lock.IsLoaded(); }
    bool Execute(CReader& reader) override { return (reader.*m_Load)(GetResult(), m_Key); }
    bool MayBeSkipped(void) const override { return m_MayBeSkipped; }
    std::string GetErrorText(void) const override
    { return std::string(m_Name) + "(" + m_Key.AsString() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override { return m_Type; }
    std::string GetStatDescription(void) const override
    { return std::string(m_Text) + "(" + m_Key.AsString() + ")"; }
private:
    CSeq_id_Handle                  m_Key;
    TLock                           m_Lock;
    TLoad                           m_Load;
    // The two names serve different texts: m_Name is the method name for errors, m_Text the short
    // word for statistics. Only the pointers are kept, so string literals have to be passed.
    const char*                     m_Name;
    const char*                     m_Text;
    CVBRequestStatistics::EStatType m_Type;
    bool                            m_MayBeSkipped;
};

// Load is used twice, as the member pointer and, through #Load, as the name in error texts, so the
// two cannot drift apart. For LoadSeq_idGi the error reads LoadSeq_idGi(id): data not found, while
// the statistics say gi(id).
#define VBL_SEQ_ID_COMMAND(Class, Lock, Load, Text, Stat, Skip)                  \
    class Class : public CCommandLoadSeq_idItem<Lock>                            \
    {                                                                            \
    public:                                                                      \
        Class(CReaderRequestResult& result, const CSeq_id_Handle& key)           \
            : CCommandLoadSeq_idItem<Lock>(result, key, &CReader::Load, #Load,   \
                                           Text, CVBRequestStatistics::Stat, Skip) {} \
    }

VBL_SEQ_ID_COMMAND(CCommandLoadSeq_idGi, CLoadLockGi, LoadSeq_idGi, "gi",
                   eStat_ResolveGis, false);
VBL_SEQ_ID_COMMAND(CCommandLoadSeq_idAccVer, CLoadLockAcc, LoadSeq_idAccVer, "acc",
                   eStat_ResolveAccs, false);
VBL_SEQ_ID_COMMAND(CCommandLoadSeq_idLabel, CLoadLockLabel, LoadSeq_idLabel, "label",
                   eStat_ResolveLabels, false);
// The last argument true makes the command optional, as for the hash, length and type below:
// Process returns without throwing when no reader has the value, and the caller has to check the
// lock.
VBL_SEQ_ID_COMMAND(CCommandLoadSeq_idTaxId, CLoadLockTaxId, LoadSeq_idTaxId, "taxid",
                   eStat_ResolveTaxIds, true);
VBL_SEQ_ID_COMMAND(CCommandLoadSequenceHash, CLoadLockHash, LoadSequenceHash, "hash",
                   eStat_LoadSequenceHash, true);
VBL_SEQ_ID_COMMAND(CCommandLoadSequenceLength, CLoadLockLength, LoadSequenceLength, "length",
                   eStat_LoadSequenceLength, true);
VBL_SEQ_ID_COMMAND(CCommandLoadSequenceType, CLoadLockType, LoadSequenceType, "type",
                   eStat_LoadSequenceType, true);

#undef VBL_SEQ_ID_COMMAND

// Whether the blob ids of the id are known; a missing sequence makes them
// known and empty.
bool s_BlobIdsKnown(CReaderRequestResult& result, CLoadLockBlobIds& lock,
                    const CSeq_id_Handle& id)
{
    if (lock.IsLoaded()) {
        return true;
    }
    // Without a loaded list of Seq-ids nothing can be concluded, so the blob ids still have to be
    // requested.
    CLoadLockSeqIds ids(result, id, eAlreadyLoaded);
    if (!ids) {
        return false;
    }
    CFixedSeq_ids list = ids.GetData();
    // The sequence exists, and so its blob ids have to come from a reader.
    if (!list.empty() && list.IsFound()) {
        return false;
    }
    // This check changes the result: it stores an empty blob list with the state of the Seq-id
    // list, which spares a request for a sequence known to be missing. The short expiration lets a
    // sequence that appears later be found.
    lock.SetLoaded(CFixedBlob_ids(list.GetState()), VBL::eExpiration_Short);
    return true;
}

// Tells whether the blobs that match the mask and selector are loaded. Blobs that do not match are
// ignored, so a list without matches, or an empty one, counts as loaded. The blob id lock must be
// loaded before the call.
bool s_BlobsLoaded(CReaderRequestResult& result, const CLoadLockBlobIds& lock, int mask,
                   const SAnnotSelector* sel)
{
    CFixedBlob_ids list = lock.GetData();
    for (const CBlob_Info& info : list) {
        if (info.Matches(mask, sel) &&
            !CLoadLockBlob(result, *info.GetBlob_id()).IsLoaded()) {
            return false;
        }
    }
    return true;
}

class CCommandLoadSeq_idBlob_ids : public CReadDispatcherCommand
{
public:
    CCommandLoadSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& key,
                               const SAnnotSelector* sel)
        : CReadDispatcherCommand(result), m_Key(key), m_Selector(sel), m_Lock(result, key, sel) {}
    bool IsDone(void) override { return s_BlobIdsKnown(GetResult(), m_Lock, m_Key); }
    bool Execute(CReader& reader) override
    { return reader.LoadSeq_idBlob_ids(GetResult(), m_Key, m_Selector); }
    std::string GetErrorText(void) const override
    { return "LoadSeq_idBlob_ids(" + m_Key.AsString() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_ResolveBlobIds; }
    std::string GetStatDescription(void) const override
    { return "blob-ids(" + m_Key.AsString() + ")"; }
private:
    CSeq_id_Handle        m_Key;
    // Only the pointer is kept; the selector belongs to the caller and must outlive the command.
    // It may be null.
    const SAnnotSelector* m_Selector;
    CLoadLockBlobIds      m_Lock;
};

// Covers two steps in one command: finding the blob ids and loading the matching blobs. A reader
// may finish just the first; the command then stays unfinished and the next attempt or reader can
// go on from the stored ids.
class CCommandLoadSeq_idBlobs : public CReadDispatcherCommand
{
public:
    CCommandLoadSeq_idBlobs(CReaderRequestResult& result, const CSeq_id_Handle& key, int mask,
                            const SAnnotSelector* sel)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key, sel), m_Mask(mask),
          m_Selector(sel) {}
    bool IsDone(void) override
    {
        // The order matters, as s_BlobsLoaded reads the list from the lock and may do so only once
        // the ids are known.
        return s_BlobIdsKnown(GetResult(), m_Lock, m_Key) &&
            s_BlobsLoaded(GetResult(), m_Lock, m_Mask, m_Selector);
    }
    bool Execute(CReader& reader) override
    { return reader.LoadBlobs(GetResult(), m_Key, m_Mask, m_Selector); }
    std::string GetErrorText(void) const override
    { return "LoadBlobs(" + m_Key.AsString() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_LoadBlobData; }
    std::string GetStatDescription(void) const override
    { return "blobs(" + m_Key.AsString() + ")"; }
private:
    CSeq_id_Handle        m_Key;
    CLoadLockBlobIds      m_Lock;
    int                   m_Mask;
    const SAnnotSelector* m_Selector;
};

// Starts from blob ids that the caller has already loaded, so only the blobs are checked. The
// command has no Seq-id to name, hence the fixed texts.
class CCommandLoadBlobs : public CReadDispatcherCommand
{
public:
    CCommandLoadBlobs(CReaderRequestResult& result, const CLoadLockBlobIds& lock, int mask,
                      const SAnnotSelector* sel)
        : CReadDispatcherCommand(result), m_Lock(lock), m_Mask(mask), m_Selector(sel) {}
    bool IsDone(void) override { return s_BlobsLoaded(GetResult(), m_Lock, m_Mask, m_Selector); }
    bool Execute(CReader& reader) override
    { return reader.LoadBlobs(GetResult(), m_Lock, m_Mask, m_Selector); }
    std::string GetErrorText(void) const override
    { return "LoadBlobs(CLoadInfoBlob_ids): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_LoadBlobData; }
    std::string GetStatDescription(void) const override { return "blobs(...)"; }
private:
    CLoadLockBlobIds      m_Lock;
    int                   m_Mask;
    const SAnnotSelector* m_Selector;
};

class CCommandLoadBlob : public CReadDispatcherCommand
{
public:
    CCommandLoadBlob(CReaderRequestResult& result, const CBlob_id& key,
                     const CBlob_Info* info = nullptr)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key), m_Info(info) {}
    bool IsDone(void) override { return m_Lock.IsLoaded(); }
    bool Execute(CReader& reader) override
    {
        // With blob info at hand the reader gets it whole, as it says more than the plain id. The
        // pointer refers to the caller's object, which must live until the command has run.
        return m_Info ? reader.LoadBlob(GetResult(), *m_Info) : reader.LoadBlob(GetResult(), m_Key);
    }
    std::string GetErrorText(void) const override
    { return "LoadBlob(" + m_Key.ToString() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_LoadBlobData; }
    std::string GetStatDescription(void) const override
    { return "blob(" + m_Key.ToString() + ")"; }
private:
    CBlob_id          m_Key;
    CLoadLockBlob     m_Lock;
    const CBlob_Info* m_Info;
};

class CCommandLoadChunk : public CReadDispatcherCommand
{
public:
    CCommandLoadChunk(CReaderRequestResult& result, const CBlob_id& key, int chunk_id)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key, chunk_id),
          m_ChunkId(chunk_id) {}
    // The lock was created with the chunk id, so the call without an argument asks about that
    // chunk and not about the whole blob.
    bool IsDone(void) override { return m_Lock.IsLoadedChunk(); }
    bool Execute(CReader& reader) override
    { return reader.LoadChunk(GetResult(), m_Key, m_ChunkId); }
    std::string GetErrorText(void) const override
    {
        return "LoadChunk(" + m_Key.ToString() + ", " + std::to_string(m_ChunkId) +
            "): data not found";
    }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_LoadChunkData; }
    std::string GetStatDescription(void) const override
    { return "chunk(" + m_Key.ToString() + "." + std::to_string(m_ChunkId) + ")"; }
private:
    CBlob_id      m_Key;
    CLoadLockBlob m_Lock;
    int           m_ChunkId;
};

// Requests several chunks of one blob. A single lock on the blob answers for each chunk by its id,
// and the id list is copied into the command.
class CCommandLoadChunks : public CReadDispatcherCommand
{
public:
    CCommandLoadChunks(CReaderRequestResult& result, const CBlob_id& key,
                       const CReader::TChunkIds& chunk_ids)
        : CReadDispatcherCommand(result), m_Key(key), m_Lock(result, key), m_ChunkIds(chunk_ids) {}
    // An empty list of chunks is done at once, so no reader is asked.
    bool IsDone(void) override
    {
        for (int id : m_ChunkIds) {
            if (!m_Lock.IsLoadedChunk(id)) {
                return false;
            }
        }
        return true;
    }
    bool Execute(CReader& reader) override
    { return reader.LoadChunks(GetResult(), m_Key, m_ChunkIds); }
    std::string GetErrorText(void) const override
    {
        // Lists only the chunks still missing. If 3 and 5 of a longer list were not loaded, the
        // text ends in { 3, 5 }): data not found.
        std::string text = "LoadChunks(" + m_Key.ToString() + ", {";
        const char* sep = "";
        for (int id : m_ChunkIds) {
            if (!m_Lock.IsLoadedChunk(id)) {
                text += sep;
                text += " " + std::to_string(id);
                sep = ",";
            }
        }
        return text + " }): data not found";
    }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_LoadChunkData; }
    std::string GetStatDescription(void) const override
    {
        std::string text;
        for (int id : m_ChunkIds) {
            // Negative ids and 2147483647 are not ordinary chunks and are left out of the text.
            // The ids -1, 3 and 5 give chunk(key.3,5); with no ordinary chunk at all the text
            // becomes blob(key).
            if (id < 0 || id == 2147483647) {
                continue;
            }
            text += text.empty() ? "chunk(" + m_Key.ToString() + "." : std::string(",");
            text += std::to_string(id);
        }
        return (text.empty() ? "blob(" + m_Key.ToString() : text) + ")";
    }
private:
    CBlob_id           m_Key;
    CLoadLockBlob      m_Lock;
    CReader::TChunkIds m_ChunkIds;
};

class CCommandLoadBlobSet : public CReadDispatcherCommand
{
public:
    CCommandLoadBlobSet(CReaderRequestResult& result, const CReader::TIds& ids)
        : CReadDispatcherCommand(result), m_Ids(ids) {}
    bool IsDone(void) override
    {
        for (const CSeq_id_Handle& id : m_Ids) {
            // The locks are taken anew for each id on each check and released at once, so the
            // command itself does not hold the blob id lists between attempts.
            CLoadLockBlobIds lock(GetResult(), id, nullptr);
            // Each id needs known blob ids and its core blobs, without a selector. An id known to
            // be missing gets an empty list from s_BlobIdsKnown and therefore passes.
            if (!s_BlobIdsKnown(GetResult(), lock, id) ||
                !s_BlobsLoaded(GetResult(), lock, fContents_core, nullptr)) {
                return false;
            }
        }
        return true;
    }
    bool Execute(CReader& reader) override { return reader.LoadBlobSet(GetResult(), m_Ids); }
    std::string GetErrorText(void) const override
    { return "LoadBlobSet(" + std::to_string(m_Ids.size()) + " ids): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override
    { return CVBRequestStatistics::eStat_LoadBlobData; }
    std::string GetStatDescription(void) const override
    { return "blobs(" + std::to_string(m_Ids.size()) + " ids)"; }
private:
    CReader::TIds m_Ids;
};

// The bulk commands: every id is finished when loaded, not to be asked,
// or known not to exist.
template<class TRet>
class CCommandLoadBulk : public CReadDispatcherCommand
{
public:
    typedef bool (*TNotFound)(CReaderRequestResult&, const CSeq_id_Handle&);
    // The id list, the loaded flags and the results are kept by reference. The reader fills the
    // caller's vectors directly, and answers of an earlier reader remain there when the next one
    // is asked.
    CCommandLoadBulk(CReaderRequestResult& result, const CReader::TIds& ids,
                     CReader::TLoaded& loaded, TRet& ret, const char* name, const char* text,
                     CVBRequestStatistics::EStatType type, bool may_be_skipped,
                     TNotFound not_found)
        : CReadDispatcherCommand(result), m_Ids(ids), m_Loaded(loaded), m_Ret(ret),
          m_Name(name), m_Text(text), m_Type(type), m_MayBeSkipped(may_be_skipped),
          m_NotFound(not_found) {}
    bool IsDone(void) override
    {
        for (size_t i = 0; i < m_Ids.size(); ++i) {
            if (!x_Finished(i)) {
                return false;
            }
        }
        return true;
    }
    bool MayBeSkipped(void) const override { return m_MayBeSkipped; }
    std::string GetErrorText(void) const override
    { return std::string(m_Name) + "(" + x_List() + "): data not found"; }
    CVBRequestStatistics::EStatType GetStatType(void) const override { return m_Type; }
    std::string GetStatDescription(void) const override
    { return std::string(m_Text) + "(" + x_List() + ")"; }

protected:
    // The three tests go from cheap to costly. A loaded vector shorter than the id list counts as
    // not loaded for the rest. An id that cannot be processed or is known to be missing counts as
    // finished, as otherwise it would hold up the whole list.
    bool x_Finished(size_t i) const
    {
        return (i < m_Loaded.size() && m_Loaded[i]) || CReadDispatcher::CannotProcess(m_Ids[i]) ||
            m_NotFound(GetResult(), m_Ids[i]);
    }
    // Names the unfinished ids, followed by the size of the whole list: with two of five ids open
    // the text is id1, id2 [5]. The text changes as loading goes on, since it is built from the
    // present state.
    std::string x_List(void) const
    {
        std::string text;
        for (size_t i = 0; i < m_Ids.size(); ++i) {
            if (!x_Finished(i)) {
                text += (text.empty() ? "" : ", ") + m_Ids[i].AsString();
            }
        }
        return text + " [" + std::to_string(m_Ids.size()) + "]";
    }

    // References to the caller's vectors, which must outlive the command; ids, flags and results
    // belong together by index.
    const CReader::TIds&            m_Ids;
    CReader::TLoaded&               m_Loaded;
    TRet&                           m_Ret;
    const char*                     m_Name;
    const char*                     m_Text;
    CVBRequestStatistics::EStatType m_Type;
    bool                            m_MayBeSkipped;
    TNotFound                       m_NotFound;
};

// True only if the item is loaded and its value passes the test. An item that was not loaded yet
// gives false, so that it is still requested and not taken for missing.
template<class TLock, class TTest>
bool s_LoadedAnd(TLock lock, TTest test)
{
    return lock && test(lock.GetData());
}

bool s_AccNotFound(CReaderRequestResult& r, const CSeq_id_Handle& id)
{ return s_LoadedAnd(r.GetLoadedAcc(id), [](const CDataLoader::SAccVerFound& v) { return !v.found; }); }
bool s_GiNotFound(CReaderRequestResult& r, const CSeq_id_Handle& id)
{ return s_LoadedAnd(r.GetLoadedGi(id), [](const CDataLoader::SGiFound& v) { return !v.found; }); }
bool s_LabelNotFound(CReaderRequestResult& r, const CSeq_id_Handle& id)
{ return s_LoadedAnd(r.GetLoadedLabel(id), [](const std::string& v) { return v.empty(); }); }
// A loaded tax id of -1 means that the sequence has none.
bool s_TaxIdNotFound(CReaderRequestResult& r, const CSeq_id_Handle& id)
{ return s_LoadedAnd(r.GetLoadedTaxId(id), [](int v) { return v == -1; }); }
bool s_HashNotFound(CReaderRequestResult& r, const CSeq_id_Handle& id)
{ return s_LoadedAnd(r.GetLoadedHash(id), [](const CDataLoader::SHashFound& v) { return !v.found; }); }
// 4294967295 is the largest 32-bit value and marks an unknown length, the same mark that keeps a
// length out of the cache.
bool s_LengthNotFound(CReaderRequestResult& r, const CSeq_id_Handle& id)
{ return s_LoadedAnd(r.GetLoadedLength(id), [](TSeqPos v) { return v == 4294967295u; }); }
bool s_TypeNotFound(CReaderRequestResult& r, const CSeq_id_Handle& id)
{ return s_LoadedAnd(r.GetLoadedType(id), [](const CDataLoader::STypeFound& v) { return !v.found; }); }
// A state is reached through the blob ids, so a sequence whose loaded list is empty or not found
// has no blob to ask about.
bool s_StateNotFound(CReaderRequestResult& r, const CSeq_id_Handle& id)
{
    return s_LoadedAnd(r.GetLoadedBlobIds(id, nullptr),
                       [](const CFixedBlob_ids& v) { return v.empty() || !v.IsFound(); });
}

// Builds a bulk command from the name of the reader method, used both for the call and for the
// error text. Execute has to be generated here because the method's result type differs with TRet.
#define VBL_BULK_COMMAND(Class, TRet, Load, Text, Stat, Skip, NotFound)          \
    class Class : public CCommandLoadBulk<TRet>                                  \
    {                                                                            \
    public:                                                                      \
        Class(CReaderRequestResult& result, const CReader::TIds& ids,            \
              CReader::TLoaded& loaded, TRet& ret)                               \
            : CCommandLoadBulk<TRet>(result, ids, loaded, ret, #Load, Text,      \
                                     CVBRequestStatistics::Stat, Skip, NotFound) {} \
        bool Execute(CReader& reader) override                                   \
        { return reader.Load(GetResult(), m_Ids, m_Loaded, m_Ret); }             \
    }

VBL_BULK_COMMAND(CCommandLoadAccVers, CReader::TIds, LoadAccVers, "accs", eStat_ResolveAccs,
                 false, s_AccNotFound);
VBL_BULK_COMMAND(CCommandLoadGis, CDataLoader::TGis, LoadGis, "gis", eStat_ResolveGis, false,
                 s_GiNotFound);
VBL_BULK_COMMAND(CCommandLoadLabels, CDataLoader::TLabels, LoadLabels, "labels",
                 eStat_ResolveLabels, false, s_LabelNotFound);
// Optional like the single tax id command: ids without an answer keep a false flag in loaded, and
// nothing is thrown for them. Lengths and types follow the same rule, while states are required.
VBL_BULK_COMMAND(CCommandLoadTaxIds, CDataLoader::TTaxIds, LoadTaxIds, "taxids",
                 eStat_ResolveTaxIds, true, s_TaxIdNotFound);
VBL_BULK_COMMAND(CCommandLoadLengths, CDataLoader::TSequenceLengths, LoadLengths, "lengths",
                 eStat_LoadSequenceLength, true, s_LengthNotFound);
VBL_BULK_COMMAND(CCommandLoadTypes, CDataLoader::TSequenceTypes, LoadTypes, "types",
                 eStat_LoadSequenceType, true, s_TypeNotFound);
VBL_BULK_COMMAND(CCommandLoadStates, CDataLoader::TSequenceStates, LoadStates, "states",
                 eStat_ResolveBlobState, false, s_StateNotFound);

#undef VBL_BULK_COMMAND

// Written out by hand because the reader method takes one more vector than the macro provides.
// That vector tells for each id whether the hash itself is known, apart from the loaded flag.
class CCommandLoadHashes : public CCommandLoadBulk<CDataLoader::TSequenceHashes>
{
public:
    CCommandLoadHashes(CReaderRequestResult& result, const CReader::TIds& ids,
                       CReader::TLoaded& loaded, CDataLoader::TSequenceHashes& ret,
                       CReader::TLoaded& known)
        : CCommandLoadBulk<CDataLoader::TSequenceHashes>(
              result, ids, loaded, ret, "LoadHashes", "hashes",
              CVBRequestStatistics::eStat_LoadSequenceHash, true, s_HashNotFound),
          m_Known(known) {}
    bool Execute(CReader& reader) override
    { return reader.LoadHashes(GetResult(), m_Ids, m_Loaded, m_Ret, m_Known); }
private:
    CReader::TLoaded& m_Known;
};

// Puts the request's level back on every way out.
class CLevelGuard
{
public:
    // The level is remembered on construction, so the guard must be created before Process sets
    // the level of the first reader.
    explicit CLevelGuard(CReaderRequestResult& result)
        : m_Result(result), m_Level(result.GetLevel()) {}
    ~CLevelGuard(void) { m_Result.SetLevel(m_Level); }
private:
    CReaderRequestResult&        m_Result;
    CReaderRequestResult::TLevel m_Level;
};

} // namespace


CVBRequestStatistics::CVBRequestStatistics(const char* action, const char* entity)
    : m_Action(action), m_Entity(entity), m_Count(0), m_Time(0), m_Size(0)
{
}

CVBRequestStatistics& CVBRequestStatistics::GetStatistics(EStatType type)
{
    // The type is an index into a fixed array, so a value outside it, eStats_Count included,
    // throws instead of reading past the end.
    if (type < 0 || type >= eStats_Count) {
        VORN_THROW_FMT(CLoaderException, eOtherError,
                       "CVBRequestStatistics::GetStatistics: invalid statistics type: "
                       << int(type));
    }
    return s_Statistics[type];
}

// The getters take the shared mutex themselves. It is not recursive, so they must not be called by
// code that already holds it.
Uint8 CVBRequestStatistics::GetCount(void) const
{
    std::lock_guard<std::mutex> guard(s_StatMutex);
    return m_Count;
}

double CVBRequestStatistics::GetTime(void) const
{
    std::lock_guard<std::mutex> guard(s_StatMutex);
    return m_Time;
}

double CVBRequestStatistics::GetSize(void) const
{
    std::lock_guard<std::mutex> guard(s_StatMutex);
    return m_Size;
}

// Counts one request and its time. The size stays unchanged, which is how PrintStat later tells
// kinds without sizes.
void CVBRequestStatistics::AddTime(double time)
{
    std::lock_guard<std::mutex> guard(s_StatMutex);
    ++m_Count;
    m_Time += time;
}

// The three fields change under one lock, so that no count from another thread gets lost.
void CVBRequestStatistics::AddTimeSize(double time, double size)
{
    std::lock_guard<std::mutex> guard(s_StatMutex);
    ++m_Count;
    m_Time += time;
    m_Size += size;
}

void CVBRequestStatistics::PrintStat(void) const
{
    Uint8 count = GetCount();
    if (count == 0) {
        return;
    }
    double time = GetTime(), size = GetSize();
    std::ostringstream out;
    out << std::fixed << "VBLoader: " << m_Action << ' ' << count << ' ' << m_Entity << " in "
        << std::setprecision(3) << time << " s (" << time * 1000 / double(count) << " ms/one)";
    // The size part appears only for kinds that recorded sizes through AddTimeSize.
    if (size > 0) {
        out << std::setprecision(2) << " (" << size / 1024 << " kB " << size / time / 1024
            << " kB/s)";
        LOG_POST_XX(1413, 6, out.str());
    } else {
        LOG_POST_XX(1413, 5, out.str());
    }
}

void CVBRequestStatistics::PrintStatistics(void)
{
    for (const CVBRequestStatistics& stat : s_Statistics) {
        stat.PrintStat();
    }
}


// Commands are required unless they override this; a required command that no reader finishes
// makes Process throw.
bool CReadDispatcherCommand::MayBeSkipped(void) const
{
    return false;
}


CReadDispatcher::CReadDispatcher(void)
{
    // The result is not used: the call fixes the statistics level now, as the parameter is read
    // only once.
    CollectStatistics();
    CProcessor::RegisterAllProcessors(*this);
}

CReadDispatcher::~CReadDispatcher(void)
{
    if (CollectStatistics() > 0) {
        CVBRequestStatistics::PrintStatistics();
    }
    // Readers are reference counted and may outlive the dispatcher, so their pointer back to it
    // has to be cleared.
    for (auto& r : m_Readers) {
        r.second->SetDispatcher(nullptr);
    }
}

// Adds a reader and links it back to this dispatcher; null is ignored. There is one reader per
// level, so a second one at the same level takes the place of the first.
void CReadDispatcher::InsertReader(TLevel level, CRef<CReader> reader)
{
    if (!reader) {
        return;
    }
    m_Readers[level] = reader;
    reader->SetDispatcher(this);
}

// Writers share the level scale with the readers, but get no pointer back to the dispatcher. Null
// is ignored, and a level holds one writer.
void CReadDispatcher::InsertWriter(TLevel level, CRef<CWriter> writer)
{
    if (!writer) {
        return;
    }
    m_Writers[level] = writer;
}

// The processor is filed under its own type number, and a later one of the same type replaces it.
void CReadDispatcher::InsertProcessor(CRef<CProcessor> processor)
{
    if (processor) {
        int type = processor->GetType();
        m_Processors[type] = processor;
    }
}

// Throws for an unknown type, so the returned reference is always valid. It belongs to the
// dispatcher's table and ends with its entry there.
const CProcessor& CReadDispatcher::GetProcessor(int type) const
{
    auto it = m_Processors.find(type);
    if (it == m_Processors.end()) {
        VORN_THROW(CLoaderException, eLoaderFailed,
                   "CReadDispatcher::GetProcessor: processor unknown: " +
                   std::to_string(type));
    }
    return *it->second;
}

void CReadDispatcher::CheckReaders(void) const
{
    if (m_Readers.empty()) {
        VORN_THROW(CLoaderException, eLoaderFailed, "no reader loaded");
    }
}

// Finds a cache to store what the current reader has loaded. Only writers below the level of the
// request are considered, as one at or behind the reader would not spare a later call to it. With
// writers at levels 1 and 3 and a reader at 3, only the one at 1 can be chosen. The result is null
// if none accepts the type, and stays owned by the dispatcher.
CWriter* CReadDispatcher::GetWriter(const CReaderRequestResult& result,
                                    CWriter::EType type) const
{
    for (const auto& w : m_Writers) {
        // The loop may stop here because the writers are visited in ascending order of level.
        if (w.first >= result.GetLevel()) {
            break;
        }
        if (w.second->CanWrite(type)) {
            return w.second.GetPointer();
        }
    }
    return nullptr;
}

void CReadDispatcher::ResetCaches(void)
{
    for (auto& r : m_Readers) {
        r.second->ResetCache();
    }
    for (auto& w : m_Writers) {
        w.second->ResetCache();
    }
}

// Empty ids and local ids are not sent to readers, since a local id has a meaning only within its
// own data. The bulk commands count such ids as finished.
bool CReadDispatcher::CannotProcess(const CSeq_id_Handle& seq_id)
{
    return !seq_id || seq_id.Which() == CSeq_id::e_Local;
}

// Runs the command through the readers in order of level until IsDone is true. Each reader gets at
// least one attempt and, after errors, up to its retry count. Errors of optional commands or
// optional readers are logged and the next reader is tried; otherwise the last error goes to the
// caller.
void CReadDispatcher::Process(CReadDispatcherCommand& command, const CReader* asking_reader)
{
    CheckReaders();
    // Data that is already loaded costs no reader call and no statistics. The check for readers
    // comes first, so a dispatcher without readers throws even then.
    if (command.IsDone()) {
        return;
    }
    CReaderRequestResult& result = command.GetResult();
    CLevelGuard level_guard(result);

    TReaders::iterator it = m_Readers.begin();
    // A reader that asks for help must not be asked again, which could recurse without end, so the
    // search starts behind it. If it is not in the list, no reader is left and a required command
    // fails below.
    if (asking_reader) {
        while (it != m_Readers.end() && it->second.GetPointerOrNull() != asking_reader) {
            ++it;
        }
        if (it != m_Readers.end()) {
            ++it;
        }
    }
    for (; it != m_Readers.end(); ++it) {
        CReader& reader = *it->second;
        // The level must be set before Execute, because GetWriter compares against it while the
        // reader stores its data.
        result.SetLevel(it->first);
        const int retry_limit = reader.GetRetryCount();
        // A server can provoke reopened connections at will: they are
        // repeated without counting only up to the retry limit.
        int repeats = 0;
        int attempt = 0;
        do {
            ++attempt;
            try {
                // Covers one attempt, so that LogStat gets the time of this attempt alone, and the
                // recursion level is restored even if Execute throws.
                CReaderRequestResultRecursion recursion(result);
                // A false result means that asking this reader again is pointless. The large
                // attempt number ends the loop, but IsDone is still checked first.
                if (!command.Execute(reader)) {
                    attempt = INT_MAX;
                }
                LogStat(command, recursion);
            }
            catch (const CLoaderException& e) {
                // With a retry limit of 3, the first three such errors take back their attempt.
                // The fourth is counted as attempt 1, so at most 3 + 3 = 6 calls are made. The
                // maximum with 1 grants one free repeat even for a limit of 0, though the loop
                // condition then ends the loop anyway.
                if (e.GetErrCode() == CLoaderException::eRepeatAgain &&
                    ++repeats <= std::max(retry_limit, 1)) {
                    --attempt;
                    LOG_POST_XX(1413, 10,
                                "CReadDispatcher: connection reopened due to inactivity timeout");
                } else if (e.GetErrCode() == CLoaderException::eNoConnection) {
                    LOG_POST_XX(1413, 1, Warning << "CReadDispatcher: Exception: " << e);
                    // Without a connection more attempts are useless, so this reader is given up.
                    // Nothing is thrown here; the checks after the loop decide whether the next
                    // reader may be asked.
                    attempt = INT_MAX;
                } else {
                    // The error is passed on only at the last attempt, and only if neither the
                    // command nor the reader may be skipped. In other cases it is logged and the
                    // loop goes on or moves to the next reader.
                    if (attempt >= retry_limit && !command.MayBeSkipped() &&
                        !reader.MayBeSkippedOnErrors()) {
                        throw;
                    }
                    LOG_POST_XX(1413, 2, Warning << "CReadDispatcher: Exception: " << e);
                }
            }
            catch (const CException& e) {
                // The same rule as for loader errors, without the special codes. The handlers must
                // stay in this order, from the most derived class to the base.
                if (attempt >= retry_limit && !command.MayBeSkipped() &&
                    !reader.MayBeSkippedOnErrors()) {
                    throw;
                }
                LOG_POST_XX(1413, 3, Warning << "CReadDispatcher: Exception: " << e);
            }
            catch (const std::exception& e) {
                if (attempt >= retry_limit && !command.MayBeSkipped() &&
                    !reader.MayBeSkippedOnErrors()) {
                    throw;
                }
                LOG_POST_XX(1413, 4, Warning << "CReadDispatcher: Exception: " << e.what());
            }
            // The state of the locks decides, not the outcome of Execute: an attempt that threw
            // may still have loaded what was wanted.
            if (command.IsDone()) {
                return;
            }
        } while (attempt < retry_limit);
        // A required reader that did not deliver ends the request here, and the readers behind it
        // are not asked. Only an optional one lets the search go on.
        if (!command.MayBeSkipped() && !reader.MayBeSkippedOnErrors() &&
            !s_AllowIncompleteCommands()) {
            VORN_THROW(CLoaderException, eLoaderFailed, command.GetErrorText());
        }
    }
    // Reached when the readers are used up. An optional command just returns, leaving its item
    // unloaded.
    if (!command.MayBeSkipped() && !s_AllowIncompleteCommands()) {
        VORN_THROW(CLoaderException, eLoaderFailed, command.GetErrorText());
    }
}

void CReadDispatcher::LoadSeq_idSeq_ids(CReaderRequestResult& result,
                                        const CSeq_id_Handle& seq_id)
{
    CCommandLoadSeq_idSeq_ids command(result, seq_id);
    Process(command);
}

// Builds the command as a local variable and runs it. Its locks are therefore held during the
// whole request and released at the end of the block, also when Process throws.
#define VBL_RUN(Command, ...)              \
    do {                                   \
        Command command(__VA_ARGS__);      \
        Process(command);                  \
    } while (0)

void CReadDispatcher::LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id)
{
    VBL_RUN(CCommandLoadSeq_idGi, result, seq_id);
}

void CReadDispatcher::LoadSeq_idAccVer(CReaderRequestResult& result,
                                       const CSeq_id_Handle& seq_id)
{
    VBL_RUN(CCommandLoadSeq_idAccVer, result, seq_id);
}

void CReadDispatcher::LoadSeq_idLabel(CReaderRequestResult& result,
                                      const CSeq_id_Handle& seq_id)
{
    VBL_RUN(CCommandLoadSeq_idLabel, result, seq_id);
}

// May return without a loaded tax id, as the command is optional; the same holds for hash, length
// and type.
void CReadDispatcher::LoadSeq_idTaxId(CReaderRequestResult& result,
                                      const CSeq_id_Handle& seq_id)
{
    VBL_RUN(CCommandLoadSeq_idTaxId, result, seq_id);
}

void CReadDispatcher::LoadSequenceHash(CReaderRequestResult& result,
                                       const CSeq_id_Handle& seq_id)
{
    VBL_RUN(CCommandLoadSequenceHash, result, seq_id);
}

void CReadDispatcher::LoadSequenceLength(CReaderRequestResult& result,
                                         const CSeq_id_Handle& seq_id)
{
    VBL_RUN(CCommandLoadSequenceLength, result, seq_id);
}

void CReadDispatcher::LoadSequenceType(CReaderRequestResult& result,
                                       const CSeq_id_Handle& seq_id)
{
    VBL_RUN(CCommandLoadSequenceType, result, seq_id);
}

void CReadDispatcher::LoadSeq_idBlob_ids(CReaderRequestResult& result,
                                         const CSeq_id_Handle& seq_id, const SAnnotSelector* sel)
{
    VBL_RUN(CCommandLoadSeq_idBlob_ids, result, seq_id, sel);
}

// The entries of ids, loaded and ret belong together by index, and ids whose flag is already set
// count as finished. A normal return does not mean that each flag is true: an id that is missing
// or cannot be processed keeps its flag unset.
void CReadDispatcher::LoadAccVers(CReaderRequestResult& result, const CReader::TIds& ids,
                                  CReader::TLoaded& loaded, CReader::TIds& ret)
{
    VBL_RUN(CCommandLoadAccVers, result, ids, loaded, ret);
}

void CReadDispatcher::LoadGis(CReaderRequestResult& result, const CReader::TIds& ids,
                              CReader::TLoaded& loaded, CDataLoader::TGis& ret)
{
    VBL_RUN(CCommandLoadGis, result, ids, loaded, ret);
}

void CReadDispatcher::LoadLabels(CReaderRequestResult& result, const CReader::TIds& ids,
                                 CReader::TLoaded& loaded, CDataLoader::TLabels& ret)
{
    VBL_RUN(CCommandLoadLabels, result, ids, loaded, ret);
}

void CReadDispatcher::LoadTaxIds(CReaderRequestResult& result, const CReader::TIds& ids,
                                 CReader::TLoaded& loaded, CDataLoader::TTaxIds& ret)
{
    VBL_RUN(CCommandLoadTaxIds, result, ids, loaded, ret);
}

// A loaded entry with a false known flag stands for a sequence that was found but whose hash is
// not known.
void CReadDispatcher::LoadHashes(CReaderRequestResult& result, const CReader::TIds& ids,
                                 CReader::TLoaded& loaded, CDataLoader::TSequenceHashes& ret,
                                 CReader::TLoaded& known)
{
    VBL_RUN(CCommandLoadHashes, result, ids, loaded, ret, known);
}

void CReadDispatcher::LoadLengths(CReaderRequestResult& result, const CReader::TIds& ids,
                                  CReader::TLoaded& loaded, CDataLoader::TSequenceLengths& ret)
{
    VBL_RUN(CCommandLoadLengths, result, ids, loaded, ret);
}

void CReadDispatcher::LoadTypes(CReaderRequestResult& result, const CReader::TIds& ids,
                                CReader::TLoaded& loaded, CDataLoader::TSequenceTypes& ret)
{
    VBL_RUN(CCommandLoadTypes, result, ids, loaded, ret);
}

void CReadDispatcher::LoadStates(CReaderRequestResult& result, const CReader::TIds& ids,
                                 CReader::TLoaded& loaded, CDataLoader::TSequenceStates& ret)
{
    VBL_RUN(CCommandLoadStates, result, ids, loaded, ret);
}

// Starts from a Seq-id and finds the blob ids as part of the same command; the overload below
// expects them loaded.
void CReadDispatcher::LoadBlobs(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                int mask, const SAnnotSelector* sel)
{
    VBL_RUN(CCommandLoadSeq_idBlobs, result, seq_id, mask, sel);
}

void CReadDispatcher::LoadBlobs(CReaderRequestResult& result, const CLoadLockBlobIds& blob_ids,
                                int mask, const SAnnotSelector* sel)
{
    VBL_RUN(CCommandLoadBlobs, result, blob_ids, mask, sel);
}

void CReadDispatcher::LoadBlob(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    VBL_RUN(CCommandLoadBlob, result, blob_id);
}

void CReadDispatcher::LoadBlob(CReaderRequestResult& result, const CBlob_Info& blob_info)
{
    // The address of the argument is stored in the command. That is enough, as Process finishes
    // before this method returns.
    VBL_RUN(CCommandLoadBlob, result, *blob_info.GetBlob_id(), &blob_info);
}

void CReadDispatcher::LoadChunk(CReaderRequestResult& result, const CBlob_id& blob_id,
                                int chunk_id)
{
    VBL_RUN(CCommandLoadChunk, result, blob_id, chunk_id);
}

void CReadDispatcher::LoadChunks(CReaderRequestResult& result, const CBlob_id& blob_id,
                                 const CReader::TChunkIds& chunk_ids)
{
    VBL_RUN(CCommandLoadChunks, result, blob_id, chunk_ids);
}

// Loads the core blobs of several sequences in one command, so a reader can fetch them together.
void CReadDispatcher::LoadBlobSet(CReaderRequestResult& result, const CReader::TIds& seq_ids)
{
    VBL_RUN(CCommandLoadBlobSet, result, seq_ids);
}

#undef VBL_RUN

// Tries to answer the state of ids[index] from what is already loaded, without asking a reader.
// True means that nothing is left to request for this id, false that its state still has to be
// loaded. The flag in loaded is set only for a real blob state; a missing sequence gets the state
// of its list and returns true with the flag unset. The three vectors must have an entry at index.
bool CReadDispatcher::SetBlobState(size_t index, CReaderRequestResult& result,
                                   const CReader::TIds& ids, CReader::TLoaded& loaded,
                                   CDataLoader::TSequenceStates& states)
{
    const CSeq_id_Handle& id = ids[index];
    if (loaded[index] || CannotProcess(id)) {
        return true;
    }
    CLoadLockBlobIds blob_ids(result, id, nullptr);
    if (blob_ids.IsLoaded()) {
        CFixedBlob_ids list = blob_ids.GetData();
        if (list.empty() || !list.IsFound()) {
            states[index] = list.GetState();
            return true;
        }
        // Only the first blob with core contents counts: each path through the body after the
        // match returns.
        for (const CBlob_Info& info : list) {
            if (!info.Matches(fContents_core, nullptr)) {
                continue;
            }
            // A state kept with the list itself takes precedence and saves the look at the
            // separate blob state.
            if (list.GetState() != kBlobStateUnset) {
                states[index] = list.GetState();
                loaded[index] = true;
                return true;
            }
            CLoadLockBlobState state(result, *info.GetBlob_id());
            if (state.IsLoaded() && state.GetData() != kBlobStateUnset) {
                states[index] = state.GetData();
                loaded[index] = true;
                return true;
            }
            // The blob is known but its state is not, so it has to be requested.
            return false;
        }
        return false;
    }
    // With no blob ids loaded, the list of Seq-ids can at least show that the sequence is missing.
    // If it was found, or the list is not loaded either, the answer stays open.
    CLoadLockSeqIds seq_ids(result, id, eAlreadyLoaded);
    if (!seq_ids) {
        return false;
    }
    CFixedSeq_ids list = seq_ids.GetData();
    if (list.empty() || !list.IsFound()) {
        states[index] = list.GetState();
        return true;
    }
    return false;
}

void CReadDispatcher::LoadBlobState(CReaderRequestResult& result, const CBlob_id& blob_id)
{
    CCommandLoadBlobState command(result, blob_id);
    Process(command);
}

// A reader passes itself as asking_reader to have only the readers behind it tried; null starts
// with the first one.
void CReadDispatcher::LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id,
                                      const CReader* asking_reader)
{
    CCommandLoadBlobVersion command(result, blob_id);
    Process(command, asking_reader);
}

int CReadDispatcher::CollectStatistics(void)
{
    // Read once for the process, so each dispatcher works with the same level.
    static const int s_Level = VORN_PARAM_TYPE(VELBRIN, READER_STATS)::GetDefault();
    return s_Level;
}

namespace {

// Describes the command, adds the requested id if the request has one, and indents by one space
// per recursion level, so that nested requests show up under their parent. A negative level is
// taken as 0, since it would become a huge size.
std::string s_StatText(CReadDispatcherCommand& command, CReaderRequestResultRecursion& recursion)
{
    std::string text = command.GetStatDescription();
    const CSeq_id_Handle& id = command.GetResult().GetRequestedId();
    if (id) {
        text += " for " + id.AsString();
    }
    return std::string(size_t(std::max(recursion.GetResult().GetRecursionLevel(), 0)), ' ') +
        text;
}

} // namespace

// Adds the time of the attempt to the counter of the command's kind, whether or not Execute found
// the data. The text is built only above level 1, as it can be long for bulk commands.
void CReadDispatcher::LogStat(CReadDispatcherCommand& command,
                              CReaderRequestResultRecursion& recursion)
{
    double time = recursion.GetCurrentRequestTime();
    CVBRequestStatistics::GetStatistics(command.GetStatType()).AddTime(time);
    if (CollectStatistics() > 1) {
        std::string text = s_StatText(command, recursion);
        // The indentation is split off so that the prefix goes between it and the description. At
        // recursion level 2 and 0.012 s the line is two spaces, Dispatcher: read, the description,
        // and in 12.000 ms.
        size_t indent = text.find_first_not_of(' ');
        std::ostringstream out;
        out << std::fixed << std::setprecision(3) << text.substr(0, indent)
            << "Dispatcher: read " << text.substr(indent) << " in " << time * 1000 << " ms";
        LOG_POST_XX(1413, 8, out.str());
    }
}

// The variant for loads with a known size in bytes: it also adds the size to the counter and logs
// kilobytes and rate. A size of 2048 read in 0.5 s shows as 2.00 kB and 4.00 kB/s.
void CReadDispatcher::LogStat(CReadDispatcherCommand& command,
                              CReaderRequestResultRecursion& recursion, double size)
{
    double time = recursion.GetCurrentRequestTime();
    CVBRequestStatistics::GetStatistics(command.GetStatType()).AddTimeSize(time, size);
    if (CollectStatistics() > 1) {
        std::ostringstream out;
        out << std::fixed << std::setprecision(3) << s_StatText(command, recursion) << " in "
            << time * 1000 << " ms (" << std::setprecision(2) << size / 1024 << " kB "
            << size / time / 1024 << " kB/s)";
        LOG_POST_XX(1413, 9, out.str());
    }
}

} // namespace objects
} // namespace vorn
