/*
 * Gives the tests entries parsed from text and a data loader that serves them from memory. A test
 * fills the loader with AddBlob and SetFailure; a request by id then goes to GetRecords, which
 * throws the failure set for that id or loads the blobs listed under it, while GetBlobById loads
 * one blob by key. Both end in x_Load, which parses a blob only if the data source does not hold
 * it loaded already. SLoader ties the registration of such a loader to a C++ scope, so it has to
 * outlive the lookups made through it.
 */
#ifndef OBJMGR_TEST___TEST_DATA_LOADER__HPP
#define OBJMGR_TEST___TEST_DATA_LOADER__HPP

// A scriptable in-memory loader: blobs given as ASN.1 text, their states
// and versions, failures per id, an optional delay, and call counters.

#include <objmgr/data_loader.hpp>
#include <objmgr/edit_saver.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seq/Bioseq.hpp>
#include <serial/objistr.hpp>
#include <corelib/vornmtx.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace objects {
namespace testing {

inline CRef<CSeq_entry> ReadEntry(const std::string& text)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(entry.GetPointer(), entry->GetThisTypeInfo());
    return entry;
}

// Appends in document order, going down into nested sets, and does not clear ids first. A Bioseq
// with two ids adds both.
inline void CollectIds(const CSeq_entry& entry, std::vector<CSeq_id_Handle>& ids)
{
    if (entry.IsSeq()) {
        if (entry.GetSeq().IsSetId()) {
            for (const auto& id : entry.GetSeq().GetId()) {
                ids.push_back(CSeq_id_Handle::GetHandle(*id));
            }
        }
    }
    else if (entry.IsSet() && entry.GetSet().IsSetSeq_set()) {
        for (const auto& member : entry.GetSet().GetSeq_set()) {
            CollectIds(*member, ids);
        }
    }
}

class CTestDataLoader : public CDataLoader
{
public:
    enum EFailure {
        // GetRecords treats this as no failure, so setting it cancels an earlier one for the same
        // id.
        eNone,
        eNotFound,      ///< CLoaderException eNotFound
        eNoData,        ///< CLoaderException eNoData
        eBlobState      ///< CBlobStateException carrying the id's state
    };

    explicit CTestDataLoader(const std::string& name)
        : CDataLoader(name), m_GetRecordsCalls(0), m_Loads(0), m_Drops(0),
          m_GetBlobsCalls(0), m_CanGetBlobById(true), m_CacheLimit(4294967295u),
          m_DelayMicros(0) {}

    // The text is parsed here only to index the ids of its Bioseqs; each load parses it again and
    // gets a fresh object. Ids that occur only in annotation locations are not indexed, so asking
    // for them does not find the blob.
    void AddBlob(int blob_id, const std::string& text, int state = 0, int version = 0)
    {
        SBlob& blob = m_Blobs[blob_id];
        blob.text = text;
        blob.state = state;
        blob.version = version;
        std::vector<CSeq_id_Handle> ids;
        CollectIds(*ReadEntry(text), ids);
        for (const auto& id : ids) {
            m_BlobsById[id].push_back(blob_id);
        }
    }
    // The state matters only for eBlobState. A later call for the same id replaces the earlier
    // one.
    void SetFailure(const CSeq_id_Handle& id, EFailure failure, int state = 0)
    {
        m_Failures[id] = std::make_pair(failure, state);
    }
    void SetDelay(int micros) { m_DelayMicros = micros; }
    void SetCanGetBlobById(bool can) { m_CanGetBlobById = can; }
    void SetCacheLimit(unsigned limit) { m_CacheLimit = limit; }
    /// Handed to the editable copies of this loader's entries.
    void SetEditSaver(IEditSaver* saver) { m_EditSaver.Reset(saver); }
    CRef<IEditSaver> GetEditSaver(void) const override { return m_EditSaver; }

    TTSE_LockSet GetRecords(const CSeq_id_Handle& idh, EChoice) override
    {
        // Counting and waiting come before the failure check, so failed requests count and take
        // time too. The choice argument is ignored, and an unknown id gives an empty set.
        ++m_GetRecordsCalls;
        x_Delay();
        auto failure = m_Failures.find(idh);
        if (failure != m_Failures.end()) {
            switch (failure->second.first) {
            case eNotFound:
                VORN_THROW(CLoaderException, eNotFound, "test: not found");
            case eNoData:
                VORN_THROW(CLoaderException, eNoData, "test: no data");
            case eBlobState:
                throw CBlobStateException(DIAG_COMPILE_INFO, 0,
                                          CBlobStateException::eBlobStateError,
                                          "test: blob state", failure->second.second);
            default:
                break;
            }
        }
        TTSE_LockSet ret;
        auto it = m_BlobsById.find(idh);
        if (it != m_BlobsById.end()) {
            for (int blob_id : it->second) {
                ret.insert(x_Load(blob_id));
            }
        }
        return ret;
    }
    void GetBlobs(TTSE_LockSets& tse_sets) override
    {
        ++m_GetBlobsCalls;
        CDataLoader::GetBlobs(tse_sets);
    }
    // Changes only this answer; GetBlobById works either way.
    bool CanGetBlobById(void) const override { return m_CanGetBlobById; }
    TTSE_Lock GetBlobById(const CBlobIdKey& blob_id) override
    {
        // The cast is to a reference, so a key that does not hold a CBlobIdInt throws
        // std::bad_cast. BlobKey makes the right kind.
        return x_Load(dynamic_cast<const CBlobIdInt&>(*blob_id).GetValue());
    }
    // Only counts: the text stays in m_Blobs, so a dropped blob can be loaded again.
    void DropTSE(CRef<CTSE_Info>) override { ++m_Drops; }
    unsigned GetDefaultBlobCacheSizeLimit(void) const override { return m_CacheLimit; }

    static CBlobIdKey BlobKey(int blob_id) { return CBlobIdKey(new CBlobIdInt(blob_id)); }

    std::atomic<int> m_GetRecordsCalls;
    // Counts real loads, not requests: asking twice for a blob that stays loaded adds 1.
    std::atomic<int> m_Loads;
    std::atomic<int> m_Drops;
    std::atomic<int> m_GetBlobsCalls;

private:
    struct SBlob {
        std::string text;
        int state = 0;
        int version = 0;
    };

    void x_Delay(void) const
    {
        if (m_DelayMicros) {
            std::this_thread::sleep_for(std::chrono::microseconds(m_DelayMicros));
        }
    }
    CTSE_Lock x_Load(int blob_id)
    {
        CTSE_LoadLock load = GetDataSource()->GetTSE_LoadLock(BlobKey(blob_id));
        if (!load.IsLoaded()) {
            ++m_Loads;
            // A first load through GetRecords waits twice, once there and once here; with a delay
            // of 500 that is at least 1000 microseconds.
            x_Delay();
            // An unknown blob id throws std::out_of_range here, where operator[] would add an
            // empty blob.
            const SBlob& blob = m_Blobs.at(blob_id);
            load->SetBlobState(blob.state);
            load->SetBlobVersion(blob.version);
            load->SetSeq_entry(*ReadEntry(blob.text));
            // Comes last, since it declares the blob complete: state, version and entry must be in
            // place by then.
            load.SetLoaded();
        }
        CTSE_Lock lock;
        lock.x_Assign(load);
        return lock;
    }

    // filled before the loader is used, only read afterwards
    std::map<int, SBlob> m_Blobs;
    std::map<CSeq_id_Handle, std::vector<int> > m_BlobsById;
    std::map<CSeq_id_Handle, std::pair<EFailure, int> > m_Failures;
    bool m_CanGetBlobById;
    unsigned m_CacheLimit;
    CRef<IEditSaver> m_EditSaver;
    int m_DelayMicros;
};

/// A loader registered under a fresh name, revoked again at the end.
struct SLoader {
    CRef<CObjectManager> om;
    CRef<CTestDataLoader> loader;
    explicit SLoader(bool is_default = false, int priority = CObjectManager::kPriority_Default)
        : om(CObjectManager::GetInstance()), loader(new CTestDataLoader(x_NewName()))
    {
        om->AcquireDataLoader(*loader);
        om->SetLoaderOptions(loader->GetName(), is_default ? CObjectManager::eDefault
                             : CObjectManager::eNonDefault, priority);
    }
    ~SLoader(void)
    {
        // The name is copied first because the loader that holds it is let go before the revoke.
        std::string name = loader->GetName();
        loader.Reset();
        om->RevokeDataLoader(name);
    }

private:
    static std::string x_NewName(void)
    {
        // One atomic counter serves the whole program, so names do not repeat even across threads:
        // test_loader_1, test_loader_2 and so on.
        static std::atomic<int> count(0);
        return "test_loader_" + std::to_string(++count);
    }
};

/// A Seq-entry of one Bioseq as ASN.1 text.
inline std::string SeqText(const std::string& ids, const std::string& letters,
                           const std::string& mol = "aa")
{
    // The length is taken from the letters, so the two always agree: "MKLV" gives length 4. Any
    // molecule other than aa is written as iupacna.
    return "Seq-entry ::= seq { id { " + ids + " }, inst { repr raw, mol " + mol +
        ", length " + std::to_string(letters.size()) + ", seq-data " +
        (mol == "aa" ? "iupacaa" : "iupacna") + " \"" + letters + "\" } }";
}

inline CSeq_id_Handle Id(const std::string& text)
{
    return CSeq_id_Handle::GetHandle(text);
}

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
