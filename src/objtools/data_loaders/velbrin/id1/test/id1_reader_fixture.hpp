/*
 * Lets a test state both sides of an ID1 exchange as text: ASN.1 text becomes the peer's reply,
 * and what a request holds becomes a short string to compare. A test scripts a peer with Back(),
 * gets a reader from Reader() or Made(), runs a load on a request, then reads the outcome through
 * Gi(), SeqIds(), BlobIds() or Blob(), which start no load themselves. The dispatcher lasts for
 * the whole test and shares ownership of the readers, while the data source, manager and request
 * are replaced together by Fresh(). Failure() turns a loader exception into text, and Posted()
 * finds a diagnostic message by its prefix.
 */
#ifndef VELBRIN_ID1_TEST_ID1_READER_FIXTURE_HPP
#define VELBRIN_ID1_TEST_ID1_READER_FIXTURE_HPP

// The ID1 reader test fixture: a reader that names a scripted peer, a fresh
// request for each case, and texts of what the request loaded.

#include <objtools/data_loaders/velbrin/id1/reader_id1.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objtools/data_loaders/velbrin/info_manager.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/scope.hpp>
#include "bounded.hpp"
#include "diag_test_util.hpp"
#include "fake_id1_server.hpp"
#include "memory_blob_writer.hpp"
#include "request_fixture.hpp"
#include "scripted_reader.hpp"
#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace vorn_id1_test {

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using vorn_test::CDiagCapture;


// The sequence has gi 5, the gi that Blob() looks for, and length 3, which the scope test checks.
inline const char kEntry[] =
    "seq { id { gi 5 }, inst { repr raw, mol aa, length 3, seq-data iupacaa \"MKV\" } }";

// Opens up to the tests the inherited constructors, the disconnect step, the reply size limit and
// the connector, whose service name and skip count they check.
class CTestId1Reader : public CId1Reader
{
public:
    using CId1Reader::CId1Reader;
    using CId1Reader::x_DisconnectAtSlot;
    // Must be set before the load it is to limit.
    void SetMaxReplyBytes(size_t n) { m_MaxReplyBytes = n; }
    const CReaderServiceConnector& Connector(void) const { return m_Connector; }
};

// The text is the value alone, such as "gotgi 5"; the type name that the parser needs is put in
// front here.
inline CFakeId1Server::SAnswer Back(const std::string& text)
{
    return CFakeId1Server::Reply(*FromText<CID1server_back>("ID1server-back ::= " + text));
}

// The blob named is always sat 4, key 1234, so the tests expect Blob(4,1234). The caller's fields
// follow a comma and must bring none at their end.
inline std::string BlobInfo(const std::string& fields)
{
    return "gotblobinfo { gi 5, sat 4, sat-key 1234, satname \"x\", " + fields + " }";
}

// For example, (0, 0, 0, -3) ends the reply with "suppress 0, withdrawn 0, confidential 0,
// blob-state -3".
inline std::string BlobInfo(int suppress, int withdrawn, int confidential, int state)
{
    return BlobInfo("suppress " + std::to_string(suppress) + ", withdrawn " +
                    std::to_string(withdrawn) + ", confidential " +
                    std::to_string(confidential) + ", blob-state " + std::to_string(state));
}

// Whitespace runs become one blank; the type name goes.
inline std::string Squeeze(const std::string& text)
{
    std::string out;
    for (char c : text.substr(text.find("::= ") + 4)) {
        // The cast is needed because isspace() is undefined for negative char values.
        if (isspace((unsigned char)c)) {
            // A blank is added only after a non-blank, so leading whitespace vanishes and a line
            // break with its indent counts as one blank.
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

inline CSeq_id_Handle Id(const std::string& text)
{
    return CSeq_id_Handle::GetHandle(text);
}

inline CSeq_id_Handle General(const std::string& db, int tag)
{
    CSeq_id id;
    id.SetGeneral().SetDb(db);
    // The choice is already general here, so this adds the tag beside the db set above.
    id.SetGeneral().SetTag().SetId(tag);
    return CSeq_id_Handle::GetHandle(id);
}

// Gives the blobs in list order and then the state, as in "Blob(4,1234)/1183 state 0", where 1183
// is the contents mask. An empty list leaves just "state 160" or the like. The selector is part of
// the lookup, so a list loaded with one must be read with it.
inline std::string BlobIds(CReaderRequestResult& result, const CSeq_id_Handle& id,
                    const SAnnotSelector* sel = nullptr)
{
    // With eAlreadyLoaded the lock stays empty when nothing is loaded, which keeps "not loaded"
    // apart from an empty list.
    CLoadLockBlobIds lock(result, id, sel, eAlreadyLoaded);
    if (!lock) {
        return "not loaded";
    }
    CFixedBlob_ids ids = lock.GetData();
    std::string out;
    for (const CBlob_Info& info : ids) {
        out += info.GetBlob_id()->ToString() + "/" + std::to_string(info.GetContentsMask()) + " ";
    }
    return out + "state " + std::to_string(ids.GetState());
}

inline std::string SeqIds(CReaderRequestResult& result, const CSeq_id_Handle& id)
{
    CLoadLockSeqIds lock(result, id, eAlreadyLoaded);
    if (!lock) {
        return "not loaded";
    }
    CFixedSeq_ids ids = lock.GetData();
    std::string out;
    for (const CSeq_id_Handle& h : ids) {
        out += h.AsString() + " ";
    }
    return out + "state " + std::to_string(ids.GetState());
}

// Tells three outcomes apart: nothing loaded, a gi found, and a loaded answer that there is none,
// which reads "no gi 0".
inline std::string Gi(CReaderRequestResult& result, const CSeq_id_Handle& id)
{
    if (!result.IsLoadedGi(id)) {
        return "not loaded";
    }
    CLoadLockGi lock(result, id);
    CDataLoader::SGiFound gi = lock.GetData();
    return gi.found ? "gi " + std::to_string(gi.gi) : "no gi " + std::to_string(gi.gi);
}

// Version and state are looked up separately, since a load may save one without the other: a
// withdrawn blob reads "version none state 48 loaded".
inline std::string Blob(CReaderRequestResult& result, const CBlob_id& blob)
{
    CReaderRequestResult::TInfoLockBlobVersion version = result.GetLoadedBlobVersion(blob);
    CReaderRequestResult::TInfoLockBlobState state = result.GetLoadedBlobState(blob);
    std::string out = "version " + (version ? std::to_string(version.GetData()) : "none") +
                      " state " + (state ? std::to_string(state.GetData()) : "none");
    CLoadLockBlob lock(result, blob);
    if (lock.IsLoaded()) {
        out += " loaded";
        // A blob can count as loaded and still hold no sequence, so the entry itself is searched
        // for gi 5.
        if (lock.GetTSE_LoadLock()->FindMatchingBioseq(CSeq_id_Handle::GetHandle(TGi(5)))) {
            out += " with gi 5";
        }
    }
    return out;
}

struct Id1ReaderTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CDataSource> ds;
    CRef<CVBInfoManager> manager;
    // Built from the three objects above and declared after them, so it is destroyed before them.
    std::unique_ptr<CTestRequestResult> result;

    void SetUp(void) override
    {
        SwitchOffServiceMappers();
        Fresh();
    }

    // A request with nothing loaded yet.
    CTestRequestResult& Fresh(void)
    {
        // The old request goes first, because it was built on the data source and manager replaced
        // next. References from earlier calls end here.
        result.reset();
        ds.Reset(new CDataSource);
        manager.Reset(new CVBInfoManager(10));
        result.reset(new CTestRequestResult(*dispatcher, *manager, *ds));
        return *result;
    }

    // Builds a reader from a driver section and puts it in the dispatcher at level 0. The service
    // may be a name or a URL.
    CRef<CTestId1Reader> Made(const std::string& service,
                              std::vector<std::pair<std::string, std::string>> keys = {})
    {
        CConfig::TParamTree node(CConfig::TParamTree::TValueType("id1", ""));
        // The defaults go in front, so the caller's keys are applied after them. The short
        // timeouts bound the tests with a silent peer, and the single connection makes later calls
        // meet the same stream.
        keys.insert(keys.begin(), {{"service", service},
                                   {"open_timeout", "2"},
                                   {"timeout", "2"},
                                   {"max_number_of_connections", "1"}});
        for (const auto& kv : keys) {
            CVBDataLoader::SetParam(&node, kv.first, kv.second);
        }
        CRef<CTestId1Reader> reader(new CTestId1Reader(&node, "id1"));
        dispatcher->InsertReader(0, CRef<CReader>(reader.GetPointer()));
        return reader;
    }
    // A reader whose driver section names the fake by service name.
    CRef<CTestId1Reader> Reader(const CFakeId1Server& server, const char* service = "FAKEID1A",
                                std::vector<std::pair<std::string, std::string>> keys = {})
    {
        std::string p = std::string(service) + "_CONN_LOCAL_";
        // The old settings must be gone before the new ones are built; a lone reset(new ...) would
        // destroy them afterwards.
        m_Env.reset();
        m_Env.reset(new vorn_test::CEnvSettings(
            {{p + "ENABLE", "1"},
             {p + "SERVER_0", "STANDALONE 127.0.0.1:" + std::to_string(server.Port())}}));
        return Made(service, std::move(keys));
    }

    // The dispatcher keeps the reader: its connections go now, so that
    // the peer need not wait for them.
    void Done(CTestId1Reader& reader) { reader.SetMaximumConnections(0); }

    std::unique_ptr<vorn_test::CEnvSettings> m_Env;
};

// The last post that starts with the prefix, or null.
inline const vorn_test::SCaptured* Posted(const CDiagCapture& capture,
                                         const std::string& prefix)
{
    // Static, so the pointer outlives the capture, but the next successful call overwrites what it
    // points to.
    static vorn_test::SCaptured found;
    for (const vorn_test::SCaptured& p : capture.Posts()) {
        if (p.text.compare(0, prefix.size(), prefix) == 0) {
            found = p;
            return &found;
        }
    }
    return nullptr;
}

// The loader's failure for one call, as code and message; empty when none.
inline std::string Failure(const std::function<void()>& call, std::string* because = nullptr)
{
    try {
        call();
    } catch (const CLoaderException& e) {
        // The caller's string is left as it was when there is no predecessor. Exceptions of other
        // types pass through to the test.
        if (because && e.GetPredecessor()) {
            *because = e.GetPredecessor()->GetMsg();
        }
        return std::string(e.GetErrCodeString()) + ": " + e.GetMsg();
    }
    return "";
}


} // namespace vorn_id1_test

#endif
