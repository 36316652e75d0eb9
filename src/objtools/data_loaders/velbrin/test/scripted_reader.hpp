/*
 * Replaces the loader's readers, writers and caches with in-memory doubles that tests steer
 * through public fields. Registration hands two entry points to the plugin managers, whose factory
 * then makes a reader or writer from a driver name. A reader answers its id, state, version and gi
 * requests from one shared script, while separate counters decide whether its connection slots
 * open or close. A reader configured with a cache kind also registers a memory cache with the
 * cache manager, unless a matching one is found.
 */
#ifndef VELBRIN_TEST___SCRIPTED_READER__HPP
#define VELBRIN_TEST___SCRIPTED_READER__HPP

// Test doubles of the loader's drivers: a reader whose slots connect or
// fail as told, a writer that keeps ids, and an in-memory cache; the
// readers and the writer are offered under driver names through entry
// points of the test binary.

#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <corelib/vorn_config.hpp>
#include <corelib/plugin_manager_store.hpp>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include <algorithm>
#include <stdexcept>

namespace vorn {
namespace objects {
namespace testing {

/// Connects unless told to fail; counts what the pool asked of it.
class CScriptedReader : public CReader
{
public:
    explicit CScriptedReader(const std::string& driver = "scripted",
                             const TParamTree* params = nullptr, int limit = 4)
        : m_Driver(driver), m_Limit(limit)
    {
        // With a parameter node the base reads its settings from the section named after the
        // driver, with 1 as the default passed in. Without one, the connection count is set to 1
        // directly. The data members are already built here, so an override the base calls from
        // this body sees a valid m_Limit and an empty m_Slots.
        if (params) {
            CConfig conf(params);
            InitParams(conf, driver, 1);
            // A missing "cache" entry yields an empty string rather than an exception, and
            // InitializeCache then registers nothing.
            m_CacheKind = conf.GetString(driver, "cache", CConfig::eErrAction_NoThrow, "");
        } else {
            SetMaximumConnections(1);
        }
    }
    ~CScriptedReader(void) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Slots.clear();
    }

    // Each call takes the next step of the script (the last one repeats):
    // "ok" stores the value, "none" answers without storing, "false"
    // cannot serve, "fail" / "error" / "std" / "noconn" / "repeat" throw.
    bool LoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& id) override
    {
        return x_Step([&] {
            // The load lock is taken inside the lambda, so only an "ok" step touches the result;
            // the other steps leave it as it was.
            CLoadLockSeqIds lock(result, id);
            lock.SetLoaded(CFixedSeq_ids({id}, 0), VBL::eExpiration_Regular);
        });
    }
    bool LoadBlobState(CReaderRequestResult& result, const CBlob_id& id) override
    {
        return x_Step([&] {
            CLoadLockBlobState lock(result, id);
            lock.SetLoaded(0, VBL::eExpiration_Regular);
        });
    }
    bool LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& id) override
    {
        return x_Step([&] {
            CLoadLockBlobVersion lock(result, id);
            // The fixed version 7 is what a test should expect after an "ok" step.
            lock.SetLoaded(7, VBL::eExpiration_Regular);
        });
    }
    using CReader::LoadBlob;
    // Stands outside the script: it declines without using up a step.
    bool LoadBlob(CReaderRequestResult&, const CBlob_id&) override { return false; }
    bool LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& id) override
    {
        return x_Step([&] {
            CDataLoader::SGiFound gi;
            // Both fields are set because found tells a real answer of gi 5 from a lookup that
            // produced nothing.
            gi.found = true;
            gi.gi = 5;
            result.SetLoadedGi(id, gi);
        });
    }
    // Neither labels nor gis in bulk: the dispatcher's own handling of a
    // reader that declines is what is under test.
    bool LoadSeq_idLabel(CReaderRequestResult&, const CSeq_id_Handle&) override { return false; }
    bool LoadGis(CReaderRequestResult&, const TIds&, TLoaded&, CDataLoader::TGis&) override
    { return false; }
    bool MayBeSkippedOnErrors(void) const override { return m_Skippable; }

    // Must hold at least one step, because x_Step computes size() - 1. By default each scripted
    // call succeeds.
    std::vector<std::string> m_Script{"ok"};
    // Shared by the scripted Load methods, so a script lists steps in overall call order, not per
    // method.
    size_t m_Calls = 0;
    bool m_Skippable = false;

    template<class TStore>
    bool x_Step(TStore store)
    {
        // The index advances before the step acts, so a throwing step is used up too. With
        // {"fail", "ok"} call 0 takes index 0 and throws, call 1 takes index 1, and call 2 takes
        // min(2, 1) = 1, which is "ok" again.
        const std::string& step = m_Script[std::min(m_Calls++, m_Script.size() - 1)];
        if (step == "ok") {
            store();
        } else if (step == "false") {
            return false;
        } else if (step == "fail") {
            VORN_THROW(CLoaderException, eLoaderFailed, "scripted failure");
        } else if (step == "noconn") {
            VORN_THROW(CLoaderException, eNoConnection, "scripted no connection");
        } else if (step == "repeat") {
            VORN_THROW(CLoaderException, eRepeatAgain, "timed out");
        } else if (step == "error") {
            VORN_THROW(CCoreException, eCore, "scripted error");
        } else if (step == "std") {
            throw std::runtime_error("scripted std");
        }
        // Reached by "ok" and "none", and also by a step name not matched above, so a misspelt
        // step behaves like "none": success is reported with nothing stored.
        return true;
    }

    int GetMaximumConnectionsLimit(void) const override { return m_Limit; }
    void SetIncludeHUP(bool include) override { m_HUP = include; }
    void InitializeCache(CReaderCacheManager& manager, const TParamTree* params) override;

    const std::string m_Driver;
    int m_Limit;
    bool m_HUP = false;
    std::string m_CacheKind;
    std::atomic<int> m_ConnectFailures{0};  ///< connects left to fail
    std::atomic<int> m_Connects{0};
    std::atomic<int> m_FailRemove{0};       ///< slot removals left to fail
    // Unlike the two failure counters this is a switch: adding slots keeps failing until a test
    // clears it.
    std::atomic<bool> m_AddFails{false};
    // Slots added and not yet removed; m_Mutex is held wherever the methods here change the set.
    std::set<TConn> m_Slots;
    std::mutex m_Mutex;

    using CReader::x_AllocConnection;
    using CReader::x_ReleaseConnection;
    using CReader::x_AbortConnection;
    using CReader::x_ReleaseClosedConnection;

protected:
    void x_AddConnectionSlot(TConn conn) override
    {
        // Throws before the insert, so a failed add leaves no trace in m_Slots. The exception is a
        // plain standard one, not a CLoaderException.
        if (m_AddFails) {
            throw std::runtime_error("no slot");
        }
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Slots.insert(conn);
    }
    void x_RemoveConnectionSlot(TConn conn) override
    {
        // A refused removal leaves the slot in m_Slots, which lets a test see that it was not
        // closed.
        if (m_FailRemove > 0) {
            --m_FailRemove;
            VORN_THROW(CLoaderException, eConnectionFailed, "cannot close");
        }
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Slots.erase(conn);
    }
    void x_ConnectAtSlot(TConn) override
    {
        // Attempts are counted before the failure check, so refused ones are included. With
        // m_ConnectFailures at 2, two connects throw, the third succeeds, and m_Connects is 3.
        ++m_Connects;
        if (m_ConnectFailures > 0) {
            --m_ConnectFailures;
            VORN_THROW(CLoaderException, eConnectionFailed, "refused");
        }
    }
};

/// Keeps ids only.
class CScriptedWriter : public CWriter
{
public:
    // Accepts the id role alone; the Save methods below succeed without recording anything.
    // CMemoryBlobWriter overrides this and OpenBlobStream to take the blob role instead.
    bool CanWrite(EType type) const override { return type == eIdWriter; }

    void SaveSeq_idSeq_ids(CReaderRequestResult&, const CSeq_id_Handle&) override {}
    void SaveSeq_idGi(CReaderRequestResult&, const CSeq_id_Handle&) override {}
    void SaveSeq_idAccVer(CReaderRequestResult&, const CSeq_id_Handle&) override {}
    void SaveSeq_idLabel(CReaderRequestResult&, const CSeq_id_Handle&) override {}
    void SaveSeq_idTaxId(CReaderRequestResult&, const CSeq_id_Handle&) override {}
    void SaveSequenceHash(CReaderRequestResult&, const CSeq_id_Handle&) override {}
    void SaveSequenceLength(CReaderRequestResult&, const CSeq_id_Handle&) override {}
    void SaveSequenceType(CReaderRequestResult&, const CSeq_id_Handle&) override {}
    void SaveSeq_idBlob_ids(CReaderRequestResult&, const CSeq_id_Handle&,
                            const SAnnotSelector*) override {}
    void SaveBlobState(CReaderRequestResult&, const CBlob_id&, int) override {}
    void SaveBlobVersion(CReaderRequestResult&, const CBlob_id&, int) override {}
    // The null stream agrees with CanWrite, which refuses eBlobWriter here.
    CRef<CBlobStream> OpenBlobStream(CReaderRequestResult&, const CBlob_id&, int,
                                     const CProcessor&) override
    { return CRef<CBlobStream>(); }
};

/// A cache in memory; its parameters are the value of its node.
class CMemoryCache : public ICache
{
public:
    // The purge counter belongs to the caller and must outlive the cache; null means purges are
    // not counted.
    explicit CMemoryCache(const std::string& params, std::atomic<int>* purges = nullptr)
        : m_Params(params), m_Purges(purges) {}
    void PutBlob(const std::string&, int, const std::string&, const void*, size_t,
                 unsigned int, const std::string&) override {}
    IReader* OpenBlobReader(const std::string&, int, const std::string&) override
    { return nullptr; }
    IWriter* OpenBlobWriter(const std::string&, int, const std::string&, unsigned int,
                            const std::string&) override
    { return nullptr; }
    // Reports a miss for any key, in line with PutBlob discarding its data and the reader and
    // writer calls returning null.
    void QueryBlob(const std::string&, int, const std::string&, SBlobQuery& q) override
    { q.blob_found = false; }
    void MakeVersionCurrent(const std::string&, const std::string&, int) override {}
    void RemoveRecord(const std::string&, int, const std::string&) override {}
    bool HasAnyVersion(const std::string&, const std::string&) override { return false; }
    // Compares only the value of the node itself, not its children; a null node never matches.
    bool HasSameParams(const TPluginManagerParamTree* params) const override
    { return params && params->GetValue().value == m_Params; }
    void PurgeOlderThan(unsigned, EKeepVersions) override
    { if (m_Purges) ++*m_Purges; }
private:
    std::string m_Params;
    std::atomic<int>* m_Purges;
};

// Defined down here because it creates a CMemoryCache, whose full definition has to come first.
inline void CScriptedReader::InitializeCache(CReaderCacheManager& manager,
                                             const TParamTree* params)
{
    if (m_CacheKind.empty()) {
        return;
    }
    // Any non-empty kind other than "id" selects the blob cache.
    CReaderCacheManager::TCacheType type = m_CacheKind == "id"
        ? CReaderCacheManager::fCache_Id : CReaderCacheManager::fCache_Blob;
    // Looking first lets readers with matching parameters share one cache instead of registering
    // another. The node's value is handed to the new cache, so HasSameParams can recognise the
    // same parameters later.
    if (!manager.FindCache(type, params)) {
        manager.RegisterCache(*new CMemoryCache(params ? params->GetValue().value : ""), type);
    }
}

/// Drivers by name: "scripted", "scripted2", "broken" (throws while made)
/// and "empty" (the factory makes nothing).
template<class TInterface>
class CScriptedCF : public IClassFactory<TInterface>
{
public:
    typedef typename IClassFactory<TInterface>::TDriverList TDriverList;
    TInterface* CreateInstance(const std::string& driver, CVersionInfo,
                               const TPluginManagerParamTree* params) const override;
    void GetDriverVersions(TDriverList& list) const override
    {
        // The two failing names are advertised as well, so that a manager can pick them and meet
        // the failure in CreateInstance.
        for (const char* name : {"scripted", "scripted2", "broken", "empty"}) {
            list.push_back(SDriverInfo(name, CInterfaceVersion<TInterface>::GetVersion()));
        }
    }
};

// Full specializations are ordinary functions to the linker, so inline is needed for a header
// included in several sources. They also have to be declared before the entry points below
// instantiate the factory.
template<>
inline CReader* CScriptedCF<CReader>::CreateInstance(const std::string& driver, CVersionInfo,
                                                     const TPluginManagerParamTree* params) const
{
    if (driver == "broken") {
        throw std::runtime_error("broken reader");
    }
    if (driver == "empty") {
        return nullptr;
    }
    // The reader gets only the subnode for its own driver name. Without params the node is null,
    // and the constructor falls back to a single connection and no cache.
    const TPluginManagerParamTree* node =
        params ? CVBDataLoader::GetParamsSubnode(params, driver) : nullptr;
    return new CScriptedReader(driver, node);
}

template<>
inline CWriter* CScriptedCF<CWriter>::CreateInstance(const std::string& driver, CVersionInfo,
                                                     const TPluginManagerParamTree*) const
{
    if (driver == "broken") {
        throw std::runtime_error("broken writer");
    }
    // Parameters are ignored, and "scripted" and "scripted2" give the same kind of writer.
    return driver == "empty" ? nullptr : new CScriptedWriter;
}

inline void ScriptedReaders_EntryPoint(
    CPluginManager<CReader>::TEntryPointDrivers& list,
    CPluginManager<CReader>::EEntryPointRequest method)
{
    PluginEntryPoint<CScriptedCF<CReader> >(list, method);
}

inline void ScriptedWriters_EntryPoint(
    CPluginManager<CWriter>::TEntryPointDrivers& list,
    CPluginManager<CWriter>::EEntryPointRequest method)
{
    PluginEntryPoint<CScriptedCF<CWriter> >(list, method);
}

/// Offers the scripted drivers to the loader's managers.
inline void RegisterScriptedDrivers(void)
{
    // Has to run before a loader looks these driver names up; readers and writers have separate
    // managers, hence two registrations.
    GetStoredPluginManager<CReader>().RegisterWithEntryPoint(ScriptedReaders_EntryPoint);
    GetStoredPluginManager<CWriter>().RegisterWithEntryPoint(ScriptedWriters_EntryPoint);
}

/// Nothing in the loader tests may leave the machine.
inline void SwitchOffServiceMappers(void)
{
    // The last argument 1 overrides values inherited from the environment. Call this before the
    // settings are read and before other threads start, since setenv may race with getenv.
    setenv("CONN_YARMAPD_DISABLE", "1", 1);
    setenv("CONN_VEXD_DISABLE", "1", 1);
    setenv("CONN_NAMERD_ENABLE", "0", 1);
    setenv("CONN_OLVANE_ENABLE", "0", 1);
}

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
