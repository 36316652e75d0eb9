// The ID2 reader base's loads: what they ask for, in which packets, and
// what they deliver from the load locks.

#include <objtools/data_loaders/velbrin/id2/reader_id2.hpp>
#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <objects/id2/ID2S_Reply_Get_Split_Info.hpp>
#include <objects/id2/ID2S_Request_Get_Chunks.hpp>
#include <objects/id2/ID2_Param.hpp>
#include <objects/id2/ID2_Params.hpp>
#include <objects/id2/ID2_Blob_Id.hpp>
#include <objects/id2/ID2_Reply_Get_Blob.hpp>
#include <objects/id2/ID2_Reply_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Reply_Get_Seq_id.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Info.hpp>
#include <objects/id2/ID2_Request_Get_Seq_id.hpp>
#include <objects/id2/ID2_Seq_id.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>

#include "fake_id2_server.hpp"
#include "scripted_id2_peer.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

typedef std::vector<CRef<CSeq_id>> TSeqIds;
typedef CPeerId2Reader::TReplies TReplies;

// One raw protein sequence with id gi 5 and three residues, matching the declared length 3. Tests
// that install it can find it again by looking up gi 5 in the loaded blob, so the id here and the
// one in those checks have to agree.
const char kEntry[] =
    "Seq-entry ::= seq { id { gi 5 }, inst { repr raw, mol aa, length 3,"
    " seq-data iupacaa \"MKV\" } }";
const int kDelayed = CTSE_Chunk_Info::kDelayedMainChunkId;

CSeq_id_Handle Gi(int gi)
{
    return CSeq_id_Handle::GetHandle(TGi(gi));
}

// Holds only for a get-seq-id request. Code that scans mixed traffic has to test IsGet_seq_id()
// first, as the counting loop in UnansweredKindsGoToTheBaseClassFromThenOn does with a
// short-circuiting &&.
int SeqIdType(const CID2_Request& request)
{
    return request.GetRequest().GetGet_seq_id().GetSeq_id_type();
}

// Answers every get-seq-id request with these ids, by the asked gi.
TAnswer SeqIds(std::function<TSeqIds(int gi, int type)> ids)
{
    // The callback is captured by value because the returned answer stays installed in the peer
    // long after this function has returned.
    return [ids](const CID2_Request& request) {
        CRef<CID2_Reply> r = NewReply();
        // Requests of another kind get a bare reply without a body, so a test can use this answer
        // even when the reader falls back to asking for something else.
        if (!request.GetRequest().IsGet_seq_id()) {
            return TReplies{r};
        }
        const CID2_Request_Get_Seq_id& req = request.GetRequest().GetGet_seq_id();
        CID2_Reply_Get_Seq_id& get = r->SetReply().SetGet_seq_id();
        // The reply carries a copy of its request, so it names both the id and the type bits it
        // answers.
        get.SetRequest().Assign(req);
        for (const CRef<CSeq_id>& id : ids(req.GetSeq_id().GetSeq_id().GetGi(), SeqIdType(request))) {
            get.SetSeq_id().push_back(id);
        }
        // Marks the id list as complete. Without it the reply would read as one part of a longer
        // list, the form that SynonymsArePublishedWithTheFinalReply uses on purpose.
        get.SetEnd_of_reply();
        return TReplies{r};
    };
}

// Gives each request one reply that has an error of severity 2 and no body. Such a reply delivers
// no value, so tests use it to look at what was asked, and at what the reader does when nothing
// comes back.
TAnswer Failing(void)
{
    return [](const CID2_Request&) {
        CRef<CID2_Reply> r = NewReply();
        r->SetError().push_back(Error(2));
        return TReplies{r};
    };
}

// The data is dereferenced, so it must not be null. Only sat and sat-key are copied from the blob
// id; a sub-sat is dropped, which is why callers pass ids such as (4,100) and not (26,7,4).
CRef<CID2_Reply> BlobReply(const CBlob_id& blob, CRef<CID2_Reply_Data> data)
{
    CRef<CID2_Reply> r = NewReply();
    CID2_Reply_Get_Blob& get = r->SetReply().SetGet_blob();
    get.SetBlob_id().SetSat(blob.GetSat());
    get.SetBlob_id().SetSat_key(blob.GetSatKey());
    get.SetData(*data);
    return r;
}

CRef<CID2_Reply_Data> EntryData(void)
{
    return Data(*FromText<CSeq_entry>(kEntry), CID2_Reply_Data::eData_type_seq_entry);
}

// Builds the text of a split info in which each chunk promises annotations on gi 5. The separator
// is a blank before the first chunk and a comma after that, so {1, 2} gives "{ id 1, ... }, { id
// 2, ... }". The skeleton is part of the text, so one reply is enough to load the blob.
std::string SplitWithChunks(const std::vector<int>& chunks)
{
    std::string text = "ID2S-Split-Info ::= { chunks {";
    const char* sep = " ";
    for (int id : chunks) {
        text += sep;
        text += "{ id " + std::to_string(id) +
            ", content { seq-annot-place { bioseqs { gi 5 } } } }";
        sep = ", ";
    }
    return text + " }, skeleton seq { id { gi 5 }, inst { repr raw, mol aa, length 3,"
        " seq-data iupacaa \"MKV\" } } }";
}

// The tests here share one pattern: install an answer in reader->m_Peer, call a load, then compare
// the recorded requests in m_Sent and the load locks of the result. m_Sent keeps growing until it
// is cleared, so a test with several steps clears it before each step it wants to count alone.
struct Id2LoadsTest : public Id2PeerTest
{
    // The ids are consecutive: GiIds(3, 1) gives gi 1, 2 and 3. With the default start, element i
    // is gi 1000 + i, which the bulk test relies on when it works out the expected values.
    CReader::TIds GiIds(int n, int first = 1000)
    {
        CReader::TIds ids;
        for (int i = 0; i < n; ++i) {
            ids.push_back(Gi(first + i));
        }
        return ids;
    }
    // Installs blob (4,key) split into the given chunks.
    void LoadSplitBlob(const std::vector<int>& chunks, int key = 100)
    {
        CRef<CID2S_Split_Info> split = FromText<CID2S_Split_Info>(SplitWithChunks(chunks));
        // Split info and key are captured by value, since the peer keeps this answer after the
        // helper returns. A caller that wants other replies has to install its own answer after
        // this call, not before it.
        reader->m_Peer = PerRequest([split, key](const CID2_Request&) {
            CRef<CID2_Reply> r = NewReply();
            CID2S_Reply_Get_Split_Info& get = r->SetReply().SetGet_split_info();
            get.SetBlob_id().SetSat(4);
            get.SetBlob_id().SetSat_key(key);
            // Requests for chunks of this blob have to repeat this version;
            // ChunksInRequestsAndPackets checks for the same 2.
            get.SetSplit_version(2);
            get.SetData(*Data(*split, CID2_Reply_Data::eData_type_id2s_split_info));
            return TReplies{r};
        });
        reader->LoadBlob(result, CBlob_id(4, key));
        // A failed ASSERT leaves only this helper, not the test that called it. The requests of
        // the set-up load are then dropped, so callers count only their own.
        ASSERT_TRUE(CLoadLockBlob(result, CBlob_id(4, key)).IsLoaded());
        reader->m_Sent.clear();
    }
    // Gives the number of chunk ids in each get-chunks request, in sending order. PacketSizes()
    // counts requests per packet instead: 250 chunks at a limit of 100 show up here as 100, 100,
    // 50 and there as 1, 1, 1.
    std::vector<size_t> ChunkLists(void)
    {
        std::vector<size_t> sizes;
        for (const CRef<CID2_Request>& r : reader->AllRequests()) {
            if (r->GetRequest().IsGet_chunks()) {
                sizes.push_back(r->GetRequest().GetGet_chunks().GetChunks().size());
            }
        }
        return sizes;
    }
    std::string Kinds(void)
    {
        std::string kinds;
        for (const CRef<CID2_Request>& r : reader->AllRequests()) {
            const auto& req = r->GetRequest();
            kinds += req.IsGet_seq_id() ? "S"
                : req.IsGet_blob_id() ? "I"
                : req.IsGet_chunks() ? "C"
                : !req.IsGet_blob_info() ? "?"
                : req.GetGet_blob_info().GetBlob_id().IsResolve() ? "R"
                : req.GetGet_blob_info().IsSetGet_data() ? "B" : "b";
        }
        return kinds;
    }
};

} // namespace

TEST_F(Id2LoadsTest, SingleLoadsAskForTheirKindOnce)
{
    typedef std::function<bool(CPeerId2Reader&, CReaderRequestResult&)> TLoad;
    // Each row gives the load to call, the type bits it should send, the ids the peer answers with
    // and the lock that should then be loaded. Length and type add one bit to the 0x7f of the
    // synonyms (0x47f is 0x400 + 0x7f), so their answers hold a real id next to the pseudo-id with
    // the value.
    struct {
        const char* what;
        TLoad load;
        int type;
        TSeqIds ids;
        std::function<bool(CReaderRequestResult&)> loaded;
    } cases[] = {
        {"synonyms", [](CPeerId2Reader& r, CReaderRequestResult& res) {
             return r.LoadSeq_idSeq_ids(res, Gi(5)); }, 0x7f, {Id("gi|5")},
         [](CReaderRequestResult& res) { return res.IsLoadedSeqIds(Gi(5)); }},
        {"gi", [](CPeerId2Reader& r, CReaderRequestResult& res) {
             return r.LoadSeq_idGi(res, Gi(5)); }, 0x7f, {Id("gi|5")},
         [](CReaderRequestResult& res) { return res.IsLoadedGi(Gi(5)); }},
        {"accession", [](CPeerId2Reader& r, CReaderRequestResult& res) {
             return r.LoadSeq_idAccVer(res, Gi(5)); }, 0x7f, {Id("emb|AC000001.2|")},
         [](CReaderRequestResult& res) { return res.IsLoadedAcc(Gi(5)); }},
        {"label", [](CPeerId2Reader& r, CReaderRequestResult& res) {
             return r.LoadSeq_idLabel(res, Gi(5)); }, 0x80, {General("LABEL", "x")},
         [](CReaderRequestResult& res) { return res.IsLoadedLabel(Gi(5)); }},
        {"taxid", [](CPeerId2Reader& r, CReaderRequestResult& res) {
             return r.LoadSeq_idTaxId(res, Gi(5)); }, 0x100, {General("TAXID", 9606)},
         [](CReaderRequestResult& res) { return res.IsLoadedTaxId(Gi(5)); }},
        {"hash", [](CPeerId2Reader& r, CReaderRequestResult& res) {
             return r.LoadSequenceHash(res, Gi(5)); }, 0x200, {General("HASH", 1)},
         [](CReaderRequestResult& res) { return res.IsLoadedHash(Gi(5)); }},
        {"length", [](CPeerId2Reader& r, CReaderRequestResult& res) {
             return r.LoadSequenceLength(res, Gi(5)); }, 0x47f,
         {Id("gi|5"), General("Seq-inst.length", 3)},
         [](CReaderRequestResult& res) { return res.IsLoadedLength(Gi(5)); }},
        {"type", [](CPeerId2Reader& r, CReaderRequestResult& res) {
             return r.LoadSequenceType(res, Gi(5)); }, 0x87f,
         {Id("gi|5"), General("Seq-inst.mol", 3)},
         [](CReaderRequestResult& res) { return res.IsLoadedType(Gi(5)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows ask about gi 5, and one reply can fill several locks. With a shared manager and
        // result the synonyms of the first row would already supply the gi for the second, and no
        // request would be sent.
        CRef<CVBInfoManager> own(new CVBInfoManager(100));
        CTestRequestResult res(*dispatcher, *own, *ds);
        reader->m_Sent.clear();
        const TSeqIds& ids = c.ids;
        // The ids are captured by reference, which holds because the table outlives the loop and
        // the next round installs a new answer.
        reader->m_Peer = PerRequest(SeqIds([&](int, int) { return ids; }));
        EXPECT_TRUE(c.load(*reader, res));
        EXPECT_TRUE(c.loaded(res));
        // The second load has to be satisfied by the lock; the count of one packet below covers
        // both calls.
        EXPECT_TRUE(c.load(*reader, res));
        ASSERT_EQ(1u, reader->m_Sent.size()) << "a loaded item is not asked again";
        EXPECT_EQ(c.type, SeqIdType(*reader->m_Sent[0]->Get().front()));
        EXPECT_EQ(0, reader->Unsupported());
    }
}

TEST_F(Id2LoadsTest, UnansweredKindsGoToTheBaseClassFromThenOn)
{
    typedef CId2ReaderBase R;
    // Each row pairs a kind of load with the type bits it sends and the flag the reader should set
    // once the server has failed to answer that kind.
    struct {
        const char* what;
        std::function<bool(CReaderRequestResult&)> load;
        int type;
        int flag;
    } cases[] = {
        {"taxid", [&](CReaderRequestResult& res) { return reader->LoadSeq_idTaxId(res, Gi(5)); },
         0x100, R::fUnsupported_taxid},
        {"hash", [&](CReaderRequestResult& res) { return reader->LoadSequenceHash(res, Gi(5)); },
         0x200, R::fUnsupported_hash},
        {"length",
         [&](CReaderRequestResult& res) { return reader->LoadSequenceLength(res, Gi(5)); },
         0x47f, R::fUnsupported_length},
        {"type", [&](CReaderRequestResult& res) { return reader->LoadSequenceType(res, Gi(5)); },
         0x87f, R::fUnsupported_type},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRef<CVBInfoManager> own(new CVBInfoManager(100));
        CTestRequestResult res(*dispatcher, *own, *ds);
        reader->m_Sent.clear();
        reader->m_Peer = PerRequest(Failing());
        EXPECT_TRUE(c.load(res)) << "the caller judges by the lock";
        EXPECT_NE(0, reader->Unsupported() & c.flag);
        ASSERT_EQ(1u, reader->m_Sent.size());
        EXPECT_EQ(c.type, SeqIdType(*reader->m_Sent[0]->Get().front()));

        // The base class finds its own way; it never asks for the kind again.
        CRef<CVBInfoManager> again(new CVBInfoManager(100));
        // The second load gets an empty manager and result, so that it cannot profit from anything
        // the first one left. What carries over is the reader with its unsupported flag, which is
        // the subject of the test.
        CTestRequestResult res2(*dispatcher, *again, *ds);
        // The peer still fails every request, so the base class may end with an exception. That
        // outcome does not matter here, only the requests that were sent on the way.
        try {
            c.load(res2);
        } catch (const CException&) {
        }
        int asked = 0;
        for (const CRef<CID2_Request>& r : reader->AllRequests()) {
            // Each match adds 1. m_Sent was not cleared between the two loads, so a total of 1 is
            // the request of the first load and shows that the second sent none of this type.
            asked += r->GetRequest().IsGet_seq_id() && SeqIdType(*r) == c.type;
        }
        EXPECT_EQ(1, asked);
    }
}

TEST_F(Id2LoadsTest, LabelsFallBackToTheSynonyms)
{
    // The server answers label requests without a label.
    reader->m_Peer = PerRequest(SeqIds([](int, int type) {
        return type == 0x80 ? TSeqIds{} : TSeqIds{Id("emb|AC000001.2|"), Id("gi|5")};
    }));
    // One call runs the whole fallback: the label request comes back empty, the reader sets
    // fUnsupported_label, and the base class then asks for synonyms with 0x7f and takes the label
    // from them.
    EXPECT_TRUE(reader->LoadSeq_idLabel(result, Gi(5)));
    EXPECT_NE(0, reader->Unsupported() & CId2ReaderBase::fUnsupported_label);
    EXPECT_EQ("S", Kinds().substr(0, 1));
    EXPECT_EQ(0x7f, SeqIdType(*reader->AllRequests().back())) << "the base loads the synonyms";
    CLoadLockLabel label(result, Gi(5));
    ASSERT_TRUE(label.IsLoaded());
    EXPECT_FALSE(label.GetData().empty());

    // In bulk a cached synonym list gives the label, and from now on the
    // synonyms are asked for instead.
    CReader::TIds ids{Gi(6), Gi(7)};
    // Only gi 6 gets cached synonyms. Gi 7 stays without, so the same bulk call shows both
    // outcomes: a label worked out from the cache and an id left unloaded.
    reader->SetAndSaveSeq_idSeq_ids(result, Gi(6),
                                    CFixedSeq_ids({CSeq_id_Handle::GetHandle(*Id("emb|AC000002.1|"))}, 0));
    reader->m_Sent.clear();
    CReader::TLoaded loaded(2);
    CDataLoader::TLabels labels(2);
    // The first reader already has the label flag set and would skip the label request. A new
    // reader starts without the flag, so its first bulk load still sends type 0x80.
    CRef<CPeerId2Reader> fresh(new CPeerId2Reader);
    dispatcher->InsertReader(1, CRef<CReader>(fresh.GetPointer()));
    fresh->m_Peer = reader->m_Peer;
    EXPECT_TRUE(fresh->LoadLabels(result, ids, loaded, labels));
    ASSERT_EQ(1u, fresh->m_Sent.size());
    EXPECT_EQ(0x80, SeqIdType(*fresh->m_Sent[0]->Get().front()));
    EXPECT_TRUE(loaded[0]);
    EXPECT_EQ(CFixedSeq_ids({CSeq_id_Handle::GetHandle(*Id("emb|AC000002.1|"))}, 0).FindLabel(),
              labels[0]);
    // The label worked out from the cached synonyms is also stored in the lock, not just copied to
    // the output vector.
    EXPECT_TRUE(CLoadLockLabel(result, Gi(6)).IsLoaded());
    EXPECT_FALSE(loaded[1]) << "no synonyms cached: nothing to give";
    EXPECT_NE(0, fresh->Unsupported() & CId2ReaderBase::fUnsupported_label);

    // These ids are new to the result, so a request is needed. The flag was set by the previous
    // call, and therefore the request asks for synonyms, 0x7f, instead of labels.
    CReader::TIds more{Gi(8), Gi(9)};
    CReader::TLoaded loaded2(2);
    CDataLoader::TLabels labels2(2);
    fresh->LoadLabels(result, more, loaded2, labels2);
    EXPECT_EQ(0x7f, SeqIdType(*fresh->m_Sent.back()->Get().front()));
}

TEST_F(Id2LoadsTest, BulkLoadsGoInPacketsOfTheLimit)
{
    // A packet holds up to the limit, and the last one takes the rest: 5 ids at a limit of 2 go as
    // 2, 2 and 1. A limit of 0 does not mean unlimited for ids; it sends them singly, as 1 does.
    struct {
        int limit;
        int count;
        std::vector<size_t> packets;
    } cases[] = {
        {100, 250, {100, 100, 50}},
        {2, 5, {2, 2, 1}},
        {1, 3, {1, 1, 1}},     // one by one through the base class
        {0, 2, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        CIdsLimit limit(c.limit);
        CRef<CVBInfoManager> own(new CVBInfoManager(1000));
        CTestRequestResult res(*dispatcher, *own, *ds);
        reader->m_Sent.clear();
        reader->m_Peer = PerRequest(SeqIds([](int gi, int) {
            // The value depends on the asked gi, so an answer stored at the wrong index would be
            // noticed. Element 0 is gi 1000 and must get taxid 1001; element 249 is gi 1249 and
            // must get 1250.
            return TSeqIds{General("TAXID", gi + 1)};
        }));
        CReader::TIds ids = GiIds(c.count);
        CReader::TLoaded loaded(ids.size());
        CDataLoader::TTaxIds taxids(ids.size());
        EXPECT_TRUE(reader->LoadTaxIds(res, ids, loaded, taxids));
        EXPECT_EQ(c.packets, reader->PacketSizes());
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_TRUE(loaded[i]);
            EXPECT_EQ(int(1001 + i), taxids[i]);
        }
    }
}

TEST_F(Id2LoadsTest, BulkLoadsSkipWhatCannotOrNeedNotBeAsked)
{
    // Of the four ids, the empty handle and the local id cannot be asked for, and gi 7 is already
    // marked as loaded by the caller. That leaves gi 8 as the one request.
    CReader::TIds ids{CSeq_id_Handle(), CSeq_id_Handle::GetHandle(*Id("lcl|x")), Gi(7), Gi(8)};
    CReader::TLoaded loaded{false, false, true, false};
    CDataLoader::TSequenceLengths lengths(4, 0);
    reader->m_Peer = PerRequest(SeqIds([](int, int) {
        return TSeqIds{Id("gi|8"), General("Seq-inst.length", 30)};
    }));
    reader->LoadLengths(result, ids, loaded, lengths);
    EXPECT_EQ(std::vector<size_t>{1}, reader->PacketSizes());
    // The ids that cannot be asked for stay false, so a caller has to look at the flags to see
    // which lengths it received.
    EXPECT_EQ((CReader::TLoaded{false, false, true, true}), loaded);
    EXPECT_EQ(30u, lengths[3]);

    // An empty list counts as success and sends nothing. The packet count is still 1 because
    // m_Sent keeps the request of the lengths load above.
    CReader::TLoaded none;
    CDataLoader::TGis gis;
    EXPECT_TRUE(reader->LoadGis(result, CReader::TIds(), none, gis));
    EXPECT_EQ(1u, reader->m_Sent.size());
}

TEST_F(Id2LoadsTest, CachedValuesInBulk)
{
    // Three kinds of incomplete cached value are treated differently. A gi cached as absent is
    // neither asked for nor reported as loaded, an unknown length of TSeqPos(-1) is handed out as
    // an answer, and a sequence found without its hash leads to a new request.
    CDataLoader::SGiFound no_gi;
    reader->SetAndSaveSeq_idGi(result, Gi(1), no_gi);
    reader->SetAndSaveSequenceLength(result, Gi(2), TSeqPos(-1));
    CDataLoader::SHashFound found_unknown;
    found_unknown.found = true;
    reader->SetAndSaveSequenceHash(result, Gi(3), found_unknown);
    reader->m_Peer = PerRequest(SeqIds([](int, int) { return TSeqIds{General("HASH", 42)}; }));

    CReader::TLoaded gi_loaded(1);
    CDataLoader::TGis gis(1);
    reader->LoadGis(result, {Gi(1)}, gi_loaded, gis);
    EXPECT_FALSE(gi_loaded[0]) << "a gi cached as not found is neither asked nor given";

    CReader::TLoaded len_loaded(1);
    CDataLoader::TSequenceLengths lengths(1);
    reader->LoadLengths(result, {Gi(2)}, len_loaded, lengths);
    EXPECT_TRUE(len_loaded[0]);
    EXPECT_EQ(TSeqPos(-1), lengths[0]);
    // Nothing was cleared since the start of the test, so this covers the gi load as well as the
    // length load.
    EXPECT_TRUE(reader->m_Sent.empty());

    CReader::TLoaded hash_loaded(1), known(1);
    CDataLoader::TSequenceHashes hashes(1);
    reader->LoadHashes(result, {Gi(3)}, hash_loaded, hashes, known);
    ASSERT_EQ(1u, reader->m_Sent.size()) << "a found sequence without its hash is asked again";
    EXPECT_EQ(0x200, SeqIdType(*reader->m_Sent[0]->Get().front()));
}

TEST_F(Id2LoadsTest, StatesFromBlobIdLists)
{
    reader->m_Peer = PerRequest([](const CID2_Request& request) {
        const CSeq_id& id =
            request.GetRequest().GetGet_blob_id().GetSeq_id().GetSeq_id().GetSeq_id();
        CRef<CID2_Reply> r = NewReply();
        CID2_Reply_Get_Blob_Id& get = r->SetReply().SetGet_blob_id();
        get.SetSeq_id().Assign(id);
        get.SetBlob_id().SetSat(4);
        // The key follows the gi, so the three sequences lie in different blobs and the state of
        // one cannot show up for another.
        get.SetBlob_id().SetSat_key(id.GetGi());
        if (id.GetGi() == 2) {
            // Only gi 2 gets a state. Bit 3 of the ID2 state is 8 and has to come out as
            // fBlobState_dead; the two replies without a state have to give 0.
            get.SetBlob_state(1 << 3);
        }
        return TReplies{r};
    });
    CReader::TIds ids = GiIds(3, 1);
    CReader::TLoaded loaded(3);
    // Starting at -1 makes the expected zeros meaningful: they must have been written by the load.
    CDataLoader::TSequenceStates states(3, -1);
    EXPECT_TRUE(reader->LoadStates(result, ids, loaded, states));
    EXPECT_EQ(std::vector<size_t>{3}, reader->PacketSizes());
    EXPECT_EQ("III", Kinds());
    EXPECT_EQ((CReader::TLoaded{true, true, true}), loaded);
    EXPECT_EQ((CDataLoader::TSequenceStates{0, fBlobState_dead, 0}), states);
}

TEST_F(Id2LoadsTest, ChunksInRequestsAndPackets)
{
    std::vector<int> all;
    for (int i = 1; i <= 250; ++i) {
        all.push_back(i);
    }
    // The packets column counts requests per packet, the lists column chunk ids per request. For
    // chunks the limit divides the ids over requests, and each request travels in a packet of its
    // own. Here a limit of 0 puts all 250 ids into one request, unlike the limit for ids, where 0
    // means one at a time.
    struct {
        int limit;
        int count;
        std::vector<size_t> packets;
        std::vector<size_t> lists;
    } cases[] = {
        {100, 250, {1, 1, 1}, {100, 100, 50}},
        {100, 1, {1}, {1}},
        {0, 250, {1}, {250}},
        {1, 3, {1, 1, 1}, {1, 1, 1}},
    };
    LoadSplitBlob(all);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        CChunksLimit limit(c.limit);
        reader->m_Sent.clear();
        // A failed reply leaves the chunks unloaded, so the blob installed before the loop can
        // serve all rows, and each row asks again for chunks starting at 1.
        reader->m_Peer = PerRequest(Failing());
        CReader::TChunkIds ids(all.begin(), all.begin() + c.count);
        EXPECT_TRUE(reader->LoadChunks(result, CBlob_id(4, 100), ids));
        EXPECT_EQ(c.packets, reader->PacketSizes());
        EXPECT_EQ(c.lists, ChunkLists());
        const CID2S_Request_Get_Chunks& get =
            reader->m_Sent[0]->Get().front()->GetRequest().GetGet_chunks();
        EXPECT_EQ(2, get.GetSplit_version());
        EXPECT_EQ(100, get.GetBlob_id().GetSat_key());
        // A request sent again must not pile up the context of earlier sends.
        for (const CRef<CID2_Request_Packet>& packet : reader->m_Sent) {
            // Each packet in this test holds one request, so looking at the front one covers them
            // all. The comparison adds 1 per matching parameter; a second one would mean that
            // context was appended on a later send.
            int phids = 0;
            for (const CRef<CID2_Param>& param : packet->Get().front()->GetParams().Get()) {
                phids += param->GetName() == "log:vorn_phid";
            }
            EXPECT_EQ(1, phids);
        }
    }
}

TEST_F(Id2LoadsTest, DelayedMainChunkNotDeliveredIsMarkedLoaded)
{
    LoadSplitBlob({1, 2, kDelayed});
    reader->m_Peer = PerRequest(Failing());
    {
        vorn_test::CDiagCapture diag(eDiag_Info);
        // The two chunks go in one packet but as different kinds of request: the delayed main
        // chunk is fetched as the blob itself, B, and chunk 1 through get-chunks, C.
        reader->LoadChunks(result, CBlob_id(4, 100), {1, kDelayed});
        EXPECT_EQ(std::vector<size_t>{2}, reader->PacketSizes());
        EXPECT_EQ("BC", Kinds());
        diag.ExpectOne(eDiag_Error, 1411, 3, "ExtAnnot chunk is not loaded: Blob(4,100)");
    }
    CLoadLockBlob blob(result, CBlob_id(4, 100));
    EXPECT_TRUE(blob.IsLoadedChunk(kDelayed));
    // An ordinary chunk that was not delivered stays unloaded, so it can be asked for again. Only
    // the delayed one is marked as loaded, together with an error message.
    EXPECT_FALSE(blob.IsLoadedChunk(1));

    // The same for one delayed chunk alone.
    LoadSplitBlob({1, kDelayed}, 101);
    reader->m_Peer = PerRequest(Failing());
    vorn_test::CDiagCapture diag(eDiag_Info);
    reader->LoadChunks(result, CBlob_id(4, 101), {kDelayed});
    EXPECT_EQ("B", Kinds());
    diag.ExpectOne(eDiag_Error, 1411, 2, "ExtAnnot chunk is not loaded: Blob(4,101)");
    EXPECT_TRUE(CLoadLockBlob(result, CBlob_id(4, 101)).IsLoadedChunk(kDelayed));
}

TEST_F(Id2LoadsTest, ChunksOfABlobNotLoadedFailClearly)
{
    CChunksLimit limit(0);
    reader->m_Peer = PerRequest(Failing());
    // Blob (4,300) is not loaded by any step here. Each row must fail before a request goes out,
    // and the message names the method that was called, LoadChunk or LoadChunks, and the blob.
    struct {
        const char* what;
        std::function<void()> load;
        const char* text;
    } cases[] = {
        {"one chunk", [&] { reader->LoadChunk(result, CBlob_id(4, 300), 1); },
         "CId2ReaderBase::LoadChunk: blob is not loaded: Blob(4,300)"},
        {"delayed main chunk", [&] { reader->LoadChunk(result, CBlob_id(4, 300), kDelayed); },
         "CId2ReaderBase::LoadChunk: blob is not loaded: Blob(4,300)"},
        {"several chunks", [&] { reader->LoadChunks(result, CBlob_id(4, 300), {1, 2}); },
         "CId2ReaderBase::LoadChunks: blob is not loaded: Blob(4,300)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.load();
            // ADD_FAILURE does not end the test, so the remaining rows still run when one of them
            // fails to throw.
            ADD_FAILURE() << "no exception";
        } catch (const CLoaderException& e) {
            EXPECT_EQ(CLoaderException::eLoaderFailed, e.GetErrCode());
            EXPECT_EQ(c.text, e.GetMsg());
        }
    }
    EXPECT_TRUE(reader->m_Sent.empty()) << "nothing is asked for a blob not loaded";
}

TEST_F(Id2LoadsTest, BlobsOfASequence)
{
    // External annotations only: the blob-id list is asked for alone.
    reader->m_Peer = PerRequest(Failing());
    reader->LoadBlobs(result, Gi(5), fContents_external, nullptr);
    EXPECT_EQ("IR", Kinds()) << "the list first, then the id resolved with the blobs";

    // The main blob: one request resolves the id and brings the entry.
    reader->m_Sent.clear();
    reader->m_Peer = PerRequest([](const CID2_Request&) {
        CRef<CID2_Reply> ids = NewReply();
        CID2_Reply_Get_Blob_Id& get = ids->SetReply().SetGet_blob_id();
        get.SetSeq_id(*Id("gi|5"));
        get.SetBlob_id().SetSat(4);
        get.SetBlob_id().SetSat_key(100);
        // One request is answered by two replies: first the blob-id list of gi 5, then the entry
        // of the blob that the list names. Together they fill both locks, which is why the
        // repeated load below needs no request.
        return TReplies{ids, BlobReply(CBlob_id(4, 100), EntryData())};
    });
    EXPECT_TRUE(reader->LoadBlobs(result, Gi(5), fContents_main, nullptr));
    EXPECT_EQ("R", Kinds());
    const CID2_Request_Get_Blob_Info& info =
        reader->m_Sent[0]->Get().front()->GetRequest().GetGet_blob_info();
    EXPECT_TRUE(info.IsSetGet_data());
    // The nested request asks for external annotations too, although the caller wanted only the
    // main blob.
    EXPECT_TRUE(info.GetBlob_id().GetResolve().GetRequest().IsSetExternal());
    EXPECT_TRUE(CLoadLockBlob(result, CBlob_id(4, 100)).IsLoaded());

    // Once the list is known only blobs not loaded are asked for.
    reader->m_Sent.clear();
    EXPECT_TRUE(reader->LoadBlobs(result, Gi(5), fContents_main, nullptr));
    EXPECT_TRUE(reader->m_Sent.empty());
}

TEST_F(Id2LoadsTest, BlobsOfASequenceWithABlobCache)
{
    CRef<CMemoryBlobWriter> writer(new CMemoryBlobWriter);
    dispatcher->InsertWriter(0, CRef<CWriter>(writer.GetPointer()));
    // The writer is registered at level 0 and the result works at level 1. With this set-up the
    // reader splits what the previous test got through one R request into two steps.
    result.SetLevel(1);
    reader->m_Peer = PerRequest([](const CID2_Request& request) {
        // The two kinds are answered apart: a list request gets only the list, and the request
        // that follows gets the entry. Since the id is known by then, the second request is B and
        // not R.
        if (!request.GetRequest().IsGet_blob_id()) {
            return TReplies{BlobReply(CBlob_id(4, 100), EntryData())};
        }
        CRef<CID2_Reply> ids = NewReply();
        CID2_Reply_Get_Blob_Id& get = ids->SetReply().SetGet_blob_id();
        get.SetSeq_id(*Id("gi|5"));
        get.SetBlob_id().SetSat(4);
        get.SetBlob_id().SetSat_key(100);
        return TReplies{ids};
    });
    EXPECT_TRUE(reader->LoadBlobs(result, Gi(5), fContents_main, nullptr));
    EXPECT_EQ("IB", Kinds()) << "the list apart, for the cache to keep";
    EXPECT_TRUE(CLoadLockBlob(result, CBlob_id(4, 100)).IsLoaded());
}

TEST_F(Id2LoadsTest, BlobSetAsksForEachMainBlobOnce)
{
    // Gi 5 and gi 6 share this list, with main blob (4,100) and external blob (26,7,4). The set
    // therefore needs one B for the shared main blob, nothing for the external one, and one R for
    // gi 7, whose list is not known.
    CFixedBlob_ids shared({CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(4, 100)), fContents_main),
                           CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(26, 7, 4)),
                                      fContents_external)},
                          0);
    reader->SetAndSaveSeq_idBlob_ids(result, Gi(5), nullptr, shared);
    reader->SetAndSaveSeq_idBlob_ids(result, Gi(6), nullptr, shared);
    reader->m_Peer = PerRequest(Failing());
    EXPECT_TRUE(reader->LoadBlobSet(result, {Gi(5), Gi(6), Gi(7)}));
    EXPECT_EQ(std::vector<size_t>{2}, reader->PacketSizes());
    EXPECT_EQ("BR", Kinds());

    // A server without nested resolving: the lists come first.
    reader->m_Sent.clear();
    reader->SetUnsupported(CId2ReaderBase::fUnsupported_blob_info);
    // With the flag set, the reader first asks for the lists of gi 7 and gi 8. The peer fails
    // those too, so the lists remain unknown and both ids still go out as resolving requests
    // afterwards, hence IIRR.
    EXPECT_TRUE(reader->LoadBlobSet(result, {Gi(7), Gi(8)}));
    EXPECT_EQ("IIRR", Kinds());

    // Nothing to ask for at all.
    reader->m_Sent.clear();
    CRef<CPeerId2Reader> plain(new CPeerId2Reader);
    dispatcher->InsertReader(1, CRef<CReader>(plain.GetPointer()));
    EXPECT_FALSE(plain->LoadBlobSet(result, {}));
    EXPECT_TRUE(plain->m_Sent.empty());
}

TEST_F(Id2LoadsTest, StateAndVersionOfExternalAnnotationBlobs)
{
    const CBlob_id ext(26, 7, 4);
    reader->m_Peer = PerRequest(Failing());
    {
        // Each load gets its own capture, so that the message of one is not counted for the other.
        // The two are told apart by their subcodes, 5 for the state and 9 for the version.
        vorn_test::CDiagCapture diag(eDiag_Info);
        EXPECT_TRUE(reader->LoadBlobState(result, ext));
        diag.ExpectOne(eDiag_Error, 1411, 5, "ExtAnnot blob state is not loaded: ");
    }
    {
        vorn_test::CDiagCapture diag(eDiag_Info);
        EXPECT_TRUE(reader->LoadBlobVersion(result, ext));
        diag.ExpectOne(eDiag_Error, 1411, 9, "ExtAnnot blob version is not loaded: ");
    }
    // Although the peer failed, state and version are now recorded as 0, so callers find a loaded
    // value for the external blob.
    EXPECT_EQ(0, CLoadLockBlobState(result, ext).GetData());
    EXPECT_EQ(0, CLoadLockBlobVersion(result, ext).GetData());
    EXPECT_EQ("bb", Kinds()) << "blob info without data";

    // Other blobs stay for the dispatcher to judge.
    EXPECT_TRUE(reader->LoadBlobState(result, CBlob_id(4, 100)));
    EXPECT_FALSE(CLoadLockBlobState(result, CBlob_id(4, 100)).IsLoaded());
}

TEST_F(Id2LoadsTest, ExternalAnnotationBlobsAreBuiltWithoutARequest)
{
    reader->m_Peer = PerRequest(Failing());
    const CBlob_id ext(26, 7, 4);
    EXPECT_TRUE(reader->LoadBlob(result, ext));
    EXPECT_TRUE(CLoadLockBlob(result, ext).IsLoaded());

    // In a sequence's list: the stub is made, only the other blob is asked for.
    CFixedBlob_ids list({CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(26, 8, 16)),
                                    fContents_external),
                         CBlob_Info(CConstRef<CBlob_id>(new CBlob_id(4, 100)), fContents_main)},
                        0);
    reader->SetAndSaveSeq_idBlob_ids(result, Gi(5), nullptr, list);
    reader->m_Peer = PerRequest([](const CID2_Request&) {
        // The peer has only blob (4,100) to give, whatever it is asked. If (26,8,16) ends up
        // loaded, the reader must have built it by itself.
        return TReplies{BlobReply(CBlob_id(4, 100), EntryData())};
    });
    EXPECT_TRUE(reader->LoadBlobs(result, Gi(5), fContents_main | fContents_external, nullptr));
    EXPECT_EQ("B", Kinds());
    EXPECT_TRUE(CLoadLockBlob(result, CBlob_id(26, 8, 16)).IsLoaded());
    EXPECT_TRUE(CLoadLockBlob(result, CBlob_id(4, 100)).IsLoaded());
}

namespace {

// Runs the real CId2Reader over a socket against a fake server instead of the scripted peer. The
// member order matters: result is built from dispatcher, manager and ds, so it has to be declared
// after them, and it is destroyed before them.
struct Id2WireTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CDataSource> ds{new CDataSource};
    CRef<CVBInfoManager> manager{new CVBInfoManager(10)};
    CTestRequestResult result{*dispatcher, *manager, *ds};
    std::unique_ptr<vorn_test::CEnvSettings> m_Env;

    void SetUp(void) override { SwitchOffServiceMappers(); }
    // The server must already be listening, since its port goes into the settings. For the service
    // FAKEID2L the names become FAKEID2L_CONN_LOCAL_ENABLE and FAKEID2L_CONN_LOCAL_SERVER_0. They
    // are set before the reader is made, and m_Env keeps them in place while the test uses it.
    CRef<CId2Reader> Reader(const CFakeId2Server& server, const char* service)
    {
        std::string p = std::string(service) + "_CONN_LOCAL_";
        m_Env.reset(new vorn_test::CEnvSettings(
            {{p + "ENABLE", "1"},
             {p + "SERVER_0", "STANDALONE 127.0.0.1:" + std::to_string(server.Port())}}));
        CConfig::TParamTree node(CConfig::TParamTree::TValueType("id2", ""));
        for (auto kv : {std::make_pair("service", service), std::make_pair("open_timeout", "2"),
                        std::make_pair("timeout", "2"),
                        std::make_pair("max_number_of_connections", "1")}) {
            CVBDataLoader::SetParam(&node, kv.first, kv.second);
        }
        CRef<CId2Reader> reader(new CId2Reader(&node, "id2"));
        // Not owned by the dispatcher: the test closes its connection
        // before the peer goes.
        reader->SetDispatcher(dispatcher.GetPointer());
        return reader;
    }
};

} // namespace

TEST_F(Id2WireTest, SynonymsAndAnEntryFromThePeer)
{
    CFakeId2Server server([](int index, const CID2_Request_Packet& packet, bool&) {
        // The first packet is the opening exchange and needs an init reply. Later packets go
        // through the same per-request answers that the scripted tests use.
        if (index == 0) {
            return CFakeId2Server::TReplies{CFakeId2Server::InitReply()};
        }
        return PerRequest([](const CID2_Request& request) {
            if (request.GetRequest().IsGet_seq_id()) {
                return SeqIds([](int, int) {
                    return TSeqIds{Id("gi|5"), Id("emb|AC000001.2|")};
                })(request);
            }
            return TReplies{BlobReply(CBlob_id(4, 100), EntryData())};
        })(packet);
    });
    // The reader is declared after the server and so is destroyed first, which closes its
    // connection while the server still exists.
    CRef<CId2Reader> reader = Reader(server, "FAKEID2L");
    EXPECT_TRUE(reader->LoadSeq_idSeq_ids(result, Gi(5)));
    // One reply with two ids fills three locks: the synonym list with state 0, the gi and the
    // accession. The rest show "-", not loaded, because type 0x7f does not cover them.
    EXPECT_EQ("ids=2/0 gi=+5 acc=+emb|AC000001.2| label=- taxid=- hash=- len=- mol=- bids=-",
              LockState(result, Gi(5)));
    EXPECT_TRUE(reader->LoadSeq_idAccVer(result, Gi(5)));
    EXPECT_TRUE(reader->LoadBlob(result, CBlob_id(4, 100)));
    CLoadLockBlob blob(result, CBlob_id(4, 100));
    ASSERT_TRUE(blob.IsLoaded());
    EXPECT_TRUE(blob.GetTSE_LoadLock()->FindMatchingBioseq(Gi(5)));
    // All loads went over a single connection; the reader was configured with a maximum of one.
    EXPECT_EQ(1, server.Accepted());
}
