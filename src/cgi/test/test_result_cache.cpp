// Whole responses kept in the program's cache storage and requests saved
// for a later result, over an in-memory storage.

#include <cgi/cgiapp.hpp>

#include <util/icache.hpp>

#include "cgiapp_test_util.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <tuple>

using namespace vorn;
using namespace cgi_test;

namespace {

// State shared by the caches of several runs. The factory in Cached makes a new CMemoryCache for
// each use, and all of them point at one SStore, so what one Serve writes the next can find, and a
// test can read the blobs and counters after the caches are gone.
struct SStore
{
    // Version is part of the identity: the same key and subkey under two versions are two blobs.
    typedef std::tuple<std::string, int, std::string> TKey;
    std::map<TKey, std::string> blobs;
    int refuse_writers = 0;         // writers refused before one is given
    bool content_by_reader = false; // answer the content check with a reader
    int writers_asked = 0;
    int readers_deleted = 0;
    std::vector<std::string> calls;

    std::string Get(const std::string& key, const std::string& subkey) const
    {
        auto it = blobs.find(TKey(key, 0, subkey));
        return it == blobs.end() ? "<none>" : it->second;
    }
    size_t Count(const std::string& subkey) const
    {
        size_t n = 0;
        // Each comparison adds 0 or 1. Keys and versions are ignored, so a test can count the
        // "REF" blobs without knowing which key the application computed.
        for (const auto& b : blobs) n += std::get<2>(b.first) == subkey;
        return n;
    }
};

class CStringReader : public IReader
{
public:
    // The data is copied, so later changes to the blob do not reach an open reader. The store is
    // held by reference and must outlive the reader, because the destructor still counts in it.
    CStringReader(const std::string& data, SStore& store) : m_Data(data), m_Store(store) {}
    ~CStringReader(void) { ++m_Store.readers_deleted; }
    ERW_Result Read(void* buf, size_t count, size_t* bytes_read) override
    {
        // Clamped to what is left: the 9 bytes of "body of 1" read through a 4-byte buffer come as
        // 4, 4 and 1.
        size_t n = std::min(count, m_Data.size() - m_Pos);
        std::memcpy(buf, m_Data.data() + m_Pos, n);
        m_Pos += n;
        if (bytes_read) *bytes_read = n;
        // The end is reported only by a read that wanted bytes and got none. The last partial
        // piece is still a success, and so is a read of zero bytes.
        return n == 0 && count > 0 ? eRW_Eof : eRW_Success;
    }
    ERW_Result PendingCount(size_t* count) override
    {
        *count = m_Data.size() - m_Pos;
        return eRW_Success;
    }
private:
    std::string m_Data;
    size_t m_Pos = 0;
    SStore& m_Store;
};

class CStringWriter : public IWriter
{
public:
    // Opening a writer already discards the old content, even if nothing is written afterwards.
    // The reference points into the store's map, so the record must not be removed while the
    // writer is in use.
    explicit CStringWriter(std::string& blob) : m_Blob(blob) { m_Blob.clear(); }
    ERW_Result Write(const void* buf, size_t count, size_t* written) override
    {
        // Bytes go straight into the stored blob, which leaves Flush with nothing to do.
        m_Blob.append(static_cast<const char*>(buf), count);
        if (written) *written = count;
        return eRW_Success;
    }
    ERW_Result Flush(void) override { return eRW_Success; }
private:
    std::string& m_Blob;
};

class CMemoryCache : public ICache
{
public:
    explicit CMemoryCache(std::shared_ptr<SStore> store) : m_Store(store) {}

    void PutBlob(const std::string& key, int version, const std::string& subkey,
                 const void* data, size_t size, unsigned int, const std::string&) override
    {
        // Only direct puts are logged here; blobs written through a writer show up in
        // writers_asked instead. StorageQuirks relies on that split.
        m_Store->calls.push_back("put " + subkey);
        // Null data stores an empty blob whatever the size says. An existing blob is replaced.
        m_Store->blobs[SStore::TKey(key, version, subkey)] =
            std::string(static_cast<const char*>(data), data ? size : 0);
    }
    IReader* OpenBlobReader(const std::string& key, int version,
                            const std::string& subkey) override
    {
        auto it = m_Store->blobs.find(SStore::TKey(key, version, subkey));
        // A missing blob gives a null pointer, not an empty reader. Otherwise the caller owns the
        // new reader, and its deletion is counted in readers_deleted.
        return it == m_Store->blobs.end() ? 0 : new CStringReader(it->second, *m_Store);
    }
    IWriter* OpenBlobWriter(const std::string& key, int version, const std::string& subkey,
                            unsigned int, const std::string&) override
    {
        // Counted before the refusal, so refused requests are included. With refuse_writers at 1,
        // the first call returns null, the second returns a writer, and the count ends at 2.
        ++m_Store->writers_asked;
        if (m_Store->refuse_writers > 0) {
            --m_Store->refuse_writers;
            return 0;
        }
        // Indexing the map creates the record if it is absent, so the blob exists, empty, from the
        // moment its writer is opened.
        return new CStringWriter(m_Store->blobs[SStore::TKey(key, version, subkey)]);
    }
    void RemoveRecord(const std::string& key, int version, const std::string& subkey) override
    {
        m_Store->blobs.erase(SStore::TKey(key, version, subkey));
    }
    void QueryBlob(const std::string& key, int version, const std::string& subkey,
                   SBlobQuery& query) override
    {
        // These two checks pin down what the caller passes in the query. They run inside the
        // cache, so a mismatch fails whichever test happens to be running.
        EXPECT_EQ(4096u, query.buffer_size);
        EXPECT_EQ(0xFFFFFFFFu, query.actual_age);
        auto it = m_Store->blobs.find(SStore::TKey(key, version, subkey));
        query.blob_found = it != m_Store->blobs.end();
        if ( !query.blob_found ) return;
        query.blob_size = it->second.size();
        // A blob that fits is copied into the caller's buffer: 4096 bytes still fit, 4097 go
        // through a reader. The content_by_reader switch forces the reader for small blobs too,
        // and the query then owns it.
        if (m_Store->content_by_reader || it->second.size() > query.buffer_size) {
            query.reader.reset(new CStringReader(it->second, *m_Store));
        } else {
            std::memcpy(query.buffer, it->second.data(), it->second.size());
        }
    }
    void MakeVersionCurrent(const std::string&, const std::string&, int) override {}
    bool HasAnyVersion(const std::string&, const std::string&) override { return false; }
    bool HasSameParams(const TPluginManagerParamTree*) const override { return false; }
    void PurgeOlderThan(unsigned int, EKeepVersions) override {}

private:
    std::shared_ptr<SStore> m_Store;
};

// The lambda holds its own shared_ptr, so the store lives as long as the factory does. Each call
// returns a new cache object over the same blobs, which is how two separate runs share a cache.
SServe Cached(std::shared_ptr<SStore> store, const std::vector<std::string>& vars)
{
    SServe how;
    how.vars = vars;
    how.cache = [store]() { return new CMemoryCache(store); };
    return how;
}

// Echoes q in the body, so the output tells which request produced it, whichever request it is
// sent to. The extra header is set before WriteHeader so that it goes out with the others.
int Page(CCgiContext& ctx)
{
    ctx.GetResponse().SetHeaderValue("X-Page", "yes");
    ctx.GetResponse().WriteHeader();
    ctx.GetResponse().out() << "body of " << ctx.GetRequestValue("q").GetValue();
    return 0;
}

const std::vector<std::string> kQuery = { "REQUEST_METHOD=GET", "QUERY_STRING=q=1",
                                          "SERVER_NAME=h", "SCRIPT_NAME=/t.cgi" };

} // namespace

// Serves the same request twice over one store. The processed count falling from 1 to 0 shows that
// the second answer did not come from running Page.
TEST(CgiResultCache, SecondRequestIsAnsweredFromTheCache)
{
    auto store = std::make_shared<SStore>();
    SRun first = Serve(Page, Cached(store, kQuery));
    EXPECT_EQ(1, first.processed);
    ASSERT_EQ(1u, store->Count("REF"));
    ASSERT_EQ(1u, store->Count("CONTENT"));

    SRun second = Serve(Page, Cached(store, kQuery));
    EXPECT_EQ(0, second.processed);
    EXPECT_EQ(0, second.result);
    // An assertion rather than an expectation, since the next line indexes element 1.
    ASSERT_LE(2u, second.events.size());
    EXPECT_EQ(CCgiApplication::eEvent_Succeeded, second.events[1].first);
    EXPECT_EQ("body of 1", Body(second.output));
    EXPECT_NE(std::string::npos, second.output.find("X-Page: yes\r\n"));

    // The first client's session and tracking ids are not replayed.
    EXPECT_NE(std::string::npos, first.output.find("Set-Cookie: vorn_sid="));
    // The check on the first output above gives this loop its meaning: a cookie was really sent
    // then, so its absence now shows it was left out of the replay.
    for (const char* line : { "Set-Cookie:", "VORN-SID:", "VORN-PHID:" }) {
        EXPECT_EQ(std::string::npos, second.output.find(line)) << line;
    }
}

// Each case breaks one condition for caching and keeps the others: the request method, the result
// of processing, or the answer of caching_needed.
TEST(CgiResultCache, WhatIsNeverCached)
{
    struct SCase {
        const char* name;
        std::vector<std::string> vars;
        std::function<int(CCgiContext&)> process;
        bool caching_needed;
    } cases[] = {
        { "post", { "REQUEST_METHOD=POST", "CONTENT_TYPE=application/x-www-form-urlencoded",
                    "CONTENT_LENGTH=3", "SERVER_NAME=h" }, Page, true },
        { "failed", kQuery, [](CCgiContext& ctx) { Page(ctx); return 2; }, true },
        { "not needed", kQuery, Page, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorn_test::CDiagCapture capture;
        // A fresh store for each case, so a blob left by one cannot be blamed on another.
        auto store = std::make_shared<SStore>();
        SServe how = Cached(store, c.vars);
        // Three bytes, matching the CONTENT_LENGTH=3 of the POST case.
        how.body = "q=1";
        const bool needed = c.caching_needed;
        how.caching_needed = [needed](const CCgiRequest&) { return needed; };
        Serve(c.process, how);
        // Served a second time on the same store, so the final check also covers a repeat of a
        // request that was not cached.
        Serve(c.process, how);
        EXPECT_TRUE(store->blobs.empty());
    }
}

TEST(CgiResultCache, StorageQuirks)
{
    // A content check answered by a reader is no hit; the reader is deleted.
    auto store = std::make_shared<SStore>();
    Serve(Page, Cached(store, kQuery));
    store->content_by_reader = true;
    // Taken after the filling run, so the difference counts only readers deleted during the second
    // run.
    const int deleted = store->readers_deleted;
    SRun run = Serve(Page, Cached(store, kQuery));
    EXPECT_EQ(1, run.processed);
    EXPECT_EQ(deleted + 1, store->readers_deleted);

    // A refused writer gets an empty blob put first, then a second try.
    store = std::make_shared<SStore>();
    store->refuse_writers = 1;
    Serve(Page, Cached(store, kQuery));
    EXPECT_EQ(2, store->writers_asked);
    // The first put is the empty blob that follows the refusal. The content itself then goes
    // through the second writer, so it is not in this log, and REF is put last.
    EXPECT_EQ((std::vector<std::string>{ "put CONTENT", "put REF" }), store->calls);
    ASSERT_EQ(1u, store->Count("REF"));
    // A hit here shows that the retry left a usable cached response, not just the empty blob.
    run = Serve(Page, Cached(store, kQuery));
    EXPECT_EQ(0, run.processed);
}

TEST(CgiResultCache, SavedRequestGetsItsResultLater)
{
    auto store = std::make_shared<SStore>();
    // The first request only saves itself under the id.  A saved request
    // keeps the process's environment, which a real server sets.
    for (const std::string& var : kQuery) {
        // Only the first equals sign separates name from value: "QUERY_STRING=q=1" gives the name
        // QUERY_STRING and the value "q=1".
        const size_t eq = var.find('=');
        setenv(var.substr(0, eq).c_str(), var.substr(eq + 1).c_str(), 1);
    }
    Serve([](CCgiContext& ctx) {
        // The id is set while the request is being processed. With false the request is saved
        // under the id; with true, as further down, the response being made is stored as the
        // result for that id.
        CCgiApplication::Instance()->SetRequestId("job1", false);
        return Page(ctx);
    }, Cached(store, kQuery));
    for (const std::string& var : kQuery) {
        // Removed right after the run, so that the requests below do not pick these variables up
        // from the process.
        unsetenv(var.substr(0, var.find('=')).c_str());
    }
    EXPECT_EQ(1u, store->Count("NS_JID"));
    // The page produced by this first run was not cached, so the REF counted later can only come
    // from the second run.
    EXPECT_EQ(0u, store->Count("REF"));

    // A later request carries the result for it.
    SServe later = Cached(store, { "REQUEST_METHOD=GET", "QUERY_STRING=q=done",
                                   "SERVER_NAME=h", "SCRIPT_NAME=/t.cgi" });
    // Caching is off for the later request itself, so the one REF expected below belongs to the
    // saved request and not to q=done.
    later.caching_needed = [](const CCgiRequest&) { return false; };
    Serve([](CCgiContext& ctx) {
        CCgiApplication::Instance()->SetRequestId("job1", true);
        return Page(ctx);
    }, later);
    EXPECT_EQ(1u, store->Count("REF"));

    // The first request is now answered with that result.
    SRun again = Serve(Page, Cached(store, kQuery));
    EXPECT_EQ(0, again.processed);
    // The request asked for q=1, yet the body names "done": the result was filed under the saved
    // request's key, not under that of the request that delivered it.
    EXPECT_EQ("body of done", Body(again.output));

    // An empty id touches nothing.
    auto empty = std::make_shared<SStore>();
    Serve([](CCgiContext& ctx) {
        CCgiApplication::Instance()->SetRequestId("", false);
        return Page(ctx);
    }, Cached(empty, kQuery));
    // This is the same GET that the first test finds cached, so the empty map shows that the page
    // was not stored either.
    EXPECT_TRUE(empty->blobs.empty());
}
