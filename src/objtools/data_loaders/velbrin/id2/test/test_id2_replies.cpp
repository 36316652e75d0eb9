// What each kind of ID2 reply leaves in the load locks of the request.

#include <objects/id2/ID2S_Reply_Get_Chunk.hpp>
#include <objects/id2/ID2S_Reply_Get_Split_Info.hpp>
#include <objects/id2/ID2S_Request_Get_Chunks.hpp>
#include <objects/id2/ID2_Reply_Get_Blob_Seq_ids.hpp>
#include <objects/id2/ID2_Reply_Get_Package.hpp>
#include <objects/id2/ID2_Blob_Id.hpp>
#include <objects/id2/ID2_Reply_Get_Blob.hpp>
#include <objects/id2/ID2_Reply_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Reply_Get_Seq_id.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Request_Get_Seq_id.hpp>
#include <objects/id2/ID2_Seq_id.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>

#include "scripted_id2_peer.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

typedef std::vector<CRef<CSeq_id>> TSeqIds;

const char kEntry[] =
    "Seq-entry ::= seq { id { gi 5 }, inst { repr raw, mol aa, length 3,"
    " seq-data iupacaa \"MKV\" } }";
// Has no skeleton, so the blob can be completed only together with a separate blob reply that
// brings the entry. The one chunk has id 2 and promises annotations on gi 5, the sequence in
// kEntry.
const char kSplit[] =
    "ID2S-Split-Info ::= { chunks { { id 2, content { seq-annot-place { bioseqs {"
    " gi 5 } } } } } }";
// The same chunk, but with the skeleton inside, so that this split info alone is enough to load a
// blob.
const char kSplitWithSkeleton[] =
    "ID2S-Split-Info ::= { chunks { { id 2, content { seq-annot-place { bioseqs {"
    " gi 5 } } } } }, skeleton seq { id { gi 5 }, inst { repr raw, mol aa, length 3,"
    " seq-data iupacaa \"MKV\" } } }";
// Places its annotation on gi 5, the place that chunk 2 announces in kSplit.
const char kChunk[] = "ID2S-Chunk ::= { data { { id gi 5, annots { { data align { } } } } } }";
// Has both a graph and a feature type under one name. BlobIdLists needs both: they give the two
// bits of the contents mask, and the graph is what gets divided into zoom tracks.
const char kNamedAnnot[] =
    "ID2S-Seq-annot-Info ::= { name \"NA000001.1\", graph NULL, feat { { type 1 } },"
    " seq-loc whole-gi 5 }";

const CSeq_id_Handle kGi5 = CSeq_id_Handle::GetHandle(TGi(5));

// Builds the request by hand so that a test can choose the type bits freely, including 0, and pass
// it straight to x_ProcessRequest().
CRef<CID2_Request> SeqIdRequest(int type)
{
    CRef<CID2_Request> request(new CID2_Request);
    CID2_Request_Get_Seq_id& get = request->SetRequest().SetGet_seq_id();
    get.SetSeq_id().SetSeq_id(*Id("gi|5"));
    get.SetSeq_id_type(CID2_Request_Get_Seq_id::TSeq_id_type(type));
    return request;
}

// With end set to false the list is left open, as one part of an answer that continues in later
// replies. The request must be a get-seq-id one, as it is copied into the reply.
CRef<CID2_Reply> SeqIdReply(const CID2_Request& request, const TSeqIds& ids, bool end = true)
{
    CRef<CID2_Reply> r = NewReply();
    CID2_Reply_Get_Seq_id& get = r->SetReply().SetGet_seq_id();
    get.SetRequest().Assign(request.GetRequest().GetGet_seq_id());
    for (const CRef<CSeq_id>& id : ids) {
        get.SetSeq_id().push_back(id);
    }
    if (end) {
        get.SetEnd_of_reply();
    }
    return r;
}

// A version of 0 leaves the member unset, so a reply without a version and one with version 0
// cannot be told apart through this helper. The sub-sat is set even when it is 0.
void SetBlobId(CID2_Blob_Id& id, int sat, int key, int sub = 0, int version = 0)
{
    id.SetSat(sat);
    id.SetSat_key(key);
    id.SetSub_sat(CID2_Blob_Id::TSub_sat(sub));
    if (version) {
        id.SetVersion(version);
    }
}

CRef<CID2_Reply> BlobIdReply(const char* seq_id, int sat, int key, int sub = 0)
{
    CRef<CID2_Reply> r = NewReply();
    CID2_Reply_Get_Blob_Id& get = r->SetReply().SetGet_blob_id();
    get.SetSeq_id(*Id(seq_id));
    SetBlobId(get.SetBlob_id(), sat, key, sub);
    return r;
}

// Null data leaves the data member out, which differs from passing EmptyData(). A split version
// other than 0 declares the entry to be a skeleton, which has to wait for a split info before the
// blob counts as loaded.
CRef<CID2_Reply> BlobReply(int sat, int key, CRef<CID2_Reply_Data> data, int split_version = 0)
{
    CRef<CID2_Reply> r = NewReply();
    CID2_Reply_Get_Blob& get = r->SetReply().SetGet_blob();
    SetBlobId(get.SetBlob_id(), sat, key);
    if (data) {
        get.SetData(*data);
    }
    if (split_version) {
        get.SetSplit_version(split_version);
    }
    return r;
}

// The split version is set whatever its value, unlike in BlobReply(). Null data leaves the member
// out, for the case of a split info that cannot be installed.
CRef<CID2_Reply> SplitReply(int sat, int key, CRef<CID2_Reply_Data> data, int split_version)
{
    CRef<CID2_Reply> r = NewReply();
    CID2S_Reply_Get_Split_Info& get = r->SetReply().SetGet_split_info();
    SetBlobId(get.SetBlob_id(), sat, key);
    get.SetSplit_version(split_version);
    if (data) {
        get.SetData(*data);
    }
    return r;
}

CRef<CID2_Reply> ChunkReply(int sat, int key, int chunk, CRef<CID2_Reply_Data> data)
{
    CRef<CID2_Reply> r = NewReply();
    CID2S_Reply_Get_Chunk& get = r->SetReply().SetGet_chunk();
    SetBlobId(get.SetBlob_id(), sat, key);
    get.SetChunk_id().Set(chunk);
    if (data) {
        get.SetData(*data);
    }
    return r;
}

CRef<CID2_Reply_Data> EntryData(void)
{
    return Data(*FromText<CSeq_entry>(kEntry), CID2_Reply_Data::eData_type_seq_entry);
}

// The data member is present but holds no bytes. The reader treats this differently from a reply
// without data: for a whole blob it ends as loaded with a no-data state.
CRef<CID2_Reply_Data> EmptyData(void)
{
    CRef<CID2_Reply_Data> data(new CID2_Reply_Data);
    data->SetData();
    return data;
}

struct Id2RepliesTest : public Id2PeerTest
{
    /// Every reply goes out with the request's own answer.
    void Answer(CPeerId2Reader::TReplies replies)
    {
        // The same reply objects are handed out for each request until the next Answer() call.
        // WholeEntries uses this to deliver one blob twice.
        reader->m_Peer = PerRequest([replies](const CID2_Request&) { return replies; });
    }
    bool HasGi5(const CBlob_id& blob)
    {
        // The loaded check comes first, so the entry is looked into only when there is one.
        CLoadLockBlob lock(result, blob);
        return lock.IsLoaded() && lock.GetTSE_LoadLock()->FindMatchingBioseq(kGi5);
    }
    std::string BlobState(const CBlob_id& blob)
    {
        CLoadLockBlobState lock(result, blob, eAlreadyLoaded);
        return lock ? std::to_string(lock.GetData()) : "-";
    }
    // Gives "-" when no version is recorded, which keeps an unknown version apart from a known
    // version 0. With eAlreadyLoaded the lock is only looked at and tests false if nothing was
    // loaded.
    std::string BlobVersion(const CBlob_id& blob)
    {
        CLoadLockBlobVersion lock(result, blob, eAlreadyLoaded);
        return lock ? std::to_string(lock.GetData()) : "-";
    }
};

} // namespace

TEST_F(Id2RepliesTest, SeqIdRepliesTable)
{
    // A severity of 0 means that no error is attached. In the expected text "-" stands for a lock
    // not loaded, "!" for one loaded with the answer "not found", and ids and bids give
    // count/state with the state in hex. So "ids=0/a0" is an empty list that is known to be empty.
    struct {
        const char* what;
        int type;
        TSeqIds ids;
        int severity;
        const char* message;
        const char* expected;
    } cases[] = {
        {"all, nothing found", 0x7f, {}, 0, nullptr,
         "ids=0/a0 gi=!0 acc=! label=- taxid=- hash=- len=- mol=- bids=0/a0"},
        {"all", 0x7f, {Id("gi|5"), Id("emb|AC000001.2|"), General("LABEL", "x")}, 0, nullptr,
         "ids=3/0 gi=+5 acc=+emb|AC000001.2| label=- taxid=- hash=- len=- mol=- bids=-"},
        {"a warning changes nothing", 0x7f, {Id("gi|5")}, 1, "note", 
         "ids=1/0 gi=+5 acc=+ label=- taxid=- hash=- len=- mol=- bids=-"},
        {"length with all: the pseudo-id is no synonym", 0x47f,
         {Id("gi|5"), General("Seq-inst.length", 300)}, 0, nullptr,
         "ids=1/0 gi=+5 acc=+ label=- taxid=- hash=- len=300 mol=- bids=-"},
        {"all alone keeps it", 0x7f, {Id("gi|5"), General("Seq-inst.length", 300)}, 0, nullptr,
         "ids=2/0 gi=+5 acc=+ label=- taxid=- hash=- len=- mol=- bids=-"},
        {"unknown length is not recorded", 0x47f,
         {Id("gi|5"), General("Seq-inst.length", -1)}, 0, nullptr,
         "ids=1/0 gi=+5 acc=+ label=- taxid=- hash=- len=- mol=- bids=-"},
        {"length of nothing", 0x47f, {}, 0, nullptr,
         "ids=0/a0 gi=!0 acc=! label=- taxid=- hash=- len=-1 mol=- bids=0/a0"},
        {"molecule with all", 0x87f, {Id("gi|5"), General("Seq-inst.mol", 1)}, 0, nullptr,
         "ids=1/0 gi=+5 acc=+ label=- taxid=- hash=- len=- mol=+1 bids=-"},
        {"molecule of nothing", 0x87f, {}, 0, nullptr,
         "ids=0/a0 gi=!0 acc=! label=- taxid=- hash=- len=- mol=!0 bids=0/a0"},
        {"taxid", 0x100, {General("TAXID", 9606)}, 0, nullptr,
         "ids=- gi=- acc=- label=- taxid=9606 hash=- len=- mol=- bids=-"},
        {"no taxid", 0x100, {Id("gi|5")}, 0, nullptr,
         "ids=- gi=- acc=- label=- taxid=-1 hash=- len=- mol=- bids=-"},
        {"label", 0x80, {General("LABEL", "NM_1.1")}, 0, nullptr,
         "ids=- gi=- acc=- label='NM_1.1' taxid=- hash=- len=- mol=- bids=-"},
        {"a label by a number is no label", 0x80, {General("LABEL", 7)}, 0, nullptr,
         "ids=- gi=- acc=- label=- taxid=- hash=- len=- mol=- bids=-"},
        {"hash", 0x200, {General("HASH", 77)}, 0, nullptr,
         "ids=- gi=- acc=- label=- taxid=- hash=+k77 len=- mol=- bids=-"},
        {"no hash", 0x200, {}, 0, nullptr,
         "ids=- gi=- acc=- label=- taxid=- hash=!0 len=- mol=- bids=-"},
        {"no data", 0, {}, 5, nullptr,
         "ids=0/a0 gi=- acc=- label=- taxid=- hash=- len=- mol=- bids=0/a0"},
        {"restricted", 0x7f, {}, 6, "private",
         "ids=0/a8 gi=!0 acc=! label=- taxid=- hash=- len=- mol=- bids=0/a8"},
        {"withdrawn", 0, {}, 6, "was withdrawn",
         "ids=0/b0 gi=- acc=- label=- taxid=- hash=- len=- mol=- bids=0/b0"},
        {"no data for a label records nothing", 0x80, {}, 5, nullptr,
         "ids=- gi=- acc=- label=- taxid=- hash=- len=- mol=- bids=-"},
        {"no data for a taxid", 0x100, {}, 5, nullptr,
         "ids=- gi=- acc=- label=- taxid=-1 hash=- len=- mol=- bids=-"},
        {"a failed command is ignored", 0x7f, {Id("gi|5")}, 2, nullptr,
         "ids=- gi=- acc=- label=- taxid=- hash=- len=- mol=- bids=-"},
        {"a lost server is ignored", 0x7f, {Id("gi|5")}, 4, nullptr,
         "ids=- gi=- acc=- label=- taxid=- hash=- len=- mol=- bids=-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRef<CVBInfoManager> own(new CVBInfoManager(100));
        // All rows look at gi 5, so each needs locks of its own; otherwise a value left by an
        // earlier row would show up in the text of a later one.
        CTestRequestResult res(*dispatcher, *own, *ds);
        const TSeqIds& ids = c.ids;
        int severity = c.severity;
        const char* message = c.message;
        reader->m_Peer = PerRequest([&](const CID2_Request& request) {
            CRef<CID2_Reply> r = SeqIdReply(request, ids);
            if (severity) {
                // The error is added to a reply that is otherwise complete. Rows with severity 2
                // or 4 can thus show that the ids in such a reply are ignored.
                r->SetError().push_back(Error(severity, message));
            }
            return CPeerId2Reader::TReplies{r};
        });
        // Calls the processing step directly instead of a load method. A load could fall back to
        // the base class and fill further locks, while this shows just what the one reply left
        // behind.
        reader->x_ProcessRequest(res, *SeqIdRequest(c.type), nullptr);
        EXPECT_EQ(c.expected, LockState(res, kGi5));
    }
}

TEST_F(Id2RepliesTest, RequestsByStringAreIgnored)
{
    CRef<CID2_Request> request = SeqIdRequest(0x7f);
    // Replaces the gi in the request with a plain string. The peer still answers with gi|5, but a
    // reply to a string request has no id to be recorded under, so the locks of gi 5 stay
    // untouched.
    request->SetRequest().SetGet_seq_id().SetSeq_id().SetString("NM_000001");
    Answer({});
    reader->m_Peer = PerRequest([](const CID2_Request& r) {
        return CPeerId2Reader::TReplies{SeqIdReply(r, {Id("gi|5")})};
    });
    reader->x_ProcessRequest(result, *request, nullptr);
    EXPECT_EQ("ids=- gi=- acc=- label=- taxid=- hash=- len=- mol=- bids=-",
              LockState(result, kGi5));
}

namespace {

// Notes what the locks hold after each reply.
class CWatchingReader : public CPeerId2Reader
{
public:
    std::vector<std::string> m_States;
protected:
    void x_ProcessReply(CReaderRequestResult& result, SId2LoadedSet& loaded,
                        const CID2_Reply& reply) override
    {
        // The base has to process the reply first; the note taken after it then shows the locks as
        // this reply left them.
        CId2ReaderBase::x_ProcessReply(result, loaded, reply);
        // Five characters are enough: "ids=-" means not loaded, while a published list of two
        // would be cut to "ids=2".
        m_States.push_back(LockState(result, kGi5).substr(0, 5));
    }
};

} // namespace

TEST_F(Id2RepliesTest, SynonymsArePublishedWithTheFinalReply)
{
    CRef<CWatchingReader> watching(new CWatchingReader);
    dispatcher->InsertReader(1, CRef<CReader>(watching.GetPointer()));
    watching->m_Peer = PerRequest([](const CID2_Request& r) {
        // Two partial lists without the end mark are followed by an empty reply. The first has two
        // ids and the second has one, so the final size tells which of them was kept.
        return CPeerId2Reader::TReplies{SeqIdReply(r, {Id("gi|5"), Id("gi|6")}, false),
                                        SeqIdReply(r, {Id("emb|AC000001.2|")}, false),
                                        NewReply()};
    });
    watching->LoadSeq_idSeq_ids(result, kGi5);
    // Even after the third reply was processed the list is not in the lock. It appears only once
    // all replies have been handled, so code in x_ProcessReply() cannot count on finding the
    // synonyms there.
    EXPECT_EQ((std::vector<std::string>{"ids=-", "ids=-", "ids=-"}), watching->m_States);
    // The second list replaced the first.
    CLoadLockSeqIds ids(result, kGi5, eAlreadyLoaded);
    ASSERT_TRUE(ids);
    ASSERT_EQ(1u, ids.GetData().size());
    EXPECT_EQ("emb|AC000001.2|", ids.GetData()[0].AsString());
    ASSERT_EQ(1u, watching->m_Sent.size());
    EXPECT_EQ(0x7f, int(watching->m_Sent[0]->Get().front()->GetRequest().GetGet_seq_id()
                            .GetSeq_id_type()));
}

TEST_F(Id2RepliesTest, BlobIdLists)
{
    CRef<CID2S_Seq_annot_Info> named = FromText<CID2S_Seq_annot_Info>(kNamedAnnot);
    CRef<CID2_Reply> main = BlobIdReply("gi|5", 4, 100);
    main->SetReply().SetGet_blob_id().SetBlob_id().SetVersion(3);
    CRef<CID2_Reply> ext = BlobIdReply("gi|5", 26, 7, 4);
    ext->SetReply().SetGet_blob_id().SetAnnot_info().push_back(named);
    // The external blob is sent first, yet the finished list has the main blob at index 0. The
    // checks below depend on that order and not on the order of the replies.
    Answer({ext, main});
    reader->LoadSeq_idBlob_ids(result, kGi5, nullptr);

    CLoadLockBlobIds lock(result, kGi5, nullptr, eAlreadyLoaded);
    ASSERT_TRUE(lock);
    CFixedBlob_ids list = lock.GetData();
    EXPECT_EQ(0, list.GetState());
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(CBlob_id(4, 100), *list[0].GetBlob_id());
    EXPECT_EQ(fContents_main, list[0].GetContentsMask());
    EXPECT_FALSE(list[0].GetAnnotInfo());
    EXPECT_EQ(CBlob_id(26, 7, 4), *list[1].GetBlob_id());
    // Both bits come from the annotation info of the reply: the feature type gives named_feat, the
    // graph named_graph. The main blob has no such info and gets fContents_main.
    EXPECT_EQ(fContents_named_feat | fContents_named_graph, list[1].GetContentsMask());
    ASSERT_TRUE(list[1].GetAnnotInfo());
    EXPECT_EQ(1u, list[1].GetAnnotInfo()->GetNamedAnnotNames().count("NA000001.1"));
    // Five zoom tracks, then the annotation itself without its graph.
    const CBlob_Annot_Info::TAnnotInfo& infos = list[1].GetAnnotInfo()->GetAnnotInfo();
    // The one annotation becomes six entries. The first five carry only the graph, under names
    // with a zoom level from 10 to 100000; the sixth keeps the plain name and the features but
    // loses the graph.
    ASSERT_EQ(6u, infos.size());
    EXPECT_EQ(CombineWithZoomLevel("NA000001.1", 10), infos[0]->GetName());
    EXPECT_EQ(CombineWithZoomLevel("NA000001.1", 100000), infos[4]->GetName());
    EXPECT_FALSE(infos[0]->IsSetFeat());
    EXPECT_TRUE(infos[0]->IsSetGraph());
    EXPECT_EQ("NA000001.1", infos[5]->GetName());
    EXPECT_FALSE(infos[5]->IsSetGraph());
    EXPECT_TRUE(infos[5]->IsSetFeat());

    EXPECT_EQ("3", BlobVersion(CBlob_id(4, 100)));
    // A version is recorded only for a blob whose reply names one, so the external blob still has
    // none, rather than 0.
    EXPECT_EQ("-", BlobVersion(CBlob_id(26, 7, 4)));
}

TEST_F(Id2RepliesTest, BlobIdStates)
{
    // The expected text is count/state of the blob-id list. Protected, withdrawn and no data empty
    // the list although the reply names a blob; dead and suppressed keep the blob and only mark
    // the state. Bit 3, for example, gives "1/4", while bits 0 and 9 leave "1/0".
    struct {
        const char* what;
        int blob_state;   // the ID2 bits; -1 for none
        int severity;
        const char* message;
        const char* expected;
    } cases[] = {
        {"protected", 1 << 4, 0, nullptr, "0/a8"},
        {"withdrawn", 1 << 5, 0, nullptr, "0/b0"},
        {"dead in the list", 1 << 3, 0, nullptr, "1/4"},
        {"live bit and high bits are ignored", 1 | (1 << 9), 0, nullptr, "1/0"},
        {"a warning is another error", -1, 1, "note", "1/100"},
        {"suppressed by message", -1, 1, "was suppressed", "1/2"},
        {"no data by error", -1, 5, nullptr, "0/a0"},
        {"failed command", -1, 2, nullptr, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRef<CVBInfoManager> own(new CVBInfoManager(100));
        CTestRequestResult res(*dispatcher, *own, *ds);
        CRef<CID2_Reply> r = BlobIdReply("gi|5", 4, 100);
        // Any value from 0 up is sent as a state, so -1 is needed to leave the member out.
        if (c.blob_state >= 0) {
            r->SetReply().SetGet_blob_id().SetBlob_state(c.blob_state);
        }
        if (c.severity) {
            r->SetError().push_back(Error(c.severity, c.message));
        }
        Answer({r});
        reader->LoadSeq_idBlob_ids(res, kGi5, nullptr);
        std::string state = LockState(res, kGi5);
        // Searching for "bids=" avoids the "ids=" field at the front of the text; adding 5 skips
        // the label itself. As bids is the last field, the rest of the string is its value.
        EXPECT_EQ(c.expected, state.substr(state.find("bids=") + 5));
    }
}

TEST_F(Id2RepliesTest, SelectorSourcesAndAbsentListsUnderNoSelector)
{
    SAnnotSelector sel;
    sel.IncludeNamedAnnotAccession("A");
    sel.IncludeNamedAnnotAccession("B");
    CRef<CID2_Reply> r = BlobIdReply("gi|5", 4, 100);
    r->SetError().push_back(Error(5));
    Answer({r});
    // The accessions of the selector go out as the sources of the request. The error of severity 5
    // says that there is no data, and that result is stored under the null selector, not under the
    // one that was asked with. A look-up with sel therefore still finds nothing loaded.
    EXPECT_TRUE(reader->LoadSeq_idBlob_ids(result, kGi5, &sel));

    ASSERT_EQ(1u, reader->m_Sent.size());
    const CID2_Request_Get_Blob_Id& get =
        reader->m_Sent[0]->Get().front()->GetRequest().GetGet_blob_id();
    EXPECT_EQ((std::list<std::string>{"A", "B"}), get.GetSources());
    EXPECT_TRUE(get.IsSetExternal());
    EXPECT_FALSE(CLoadLockBlobIds(result, kGi5, &sel, eAlreadyLoaded));
    EXPECT_TRUE(CLoadLockBlobIds(result, kGi5, nullptr, eAlreadyLoaded));
}

TEST_F(Id2RepliesTest, WholeEntries)
{
    vorn_test::CDiagCapture diag(eDiag_Info);
    const CBlob_id blob(4, 100);

    Answer({BlobReply(4, 100, EntryData())});
    reader->LoadBlob(result, blob);
    EXPECT_TRUE(HasGi5(blob));
    EXPECT_EQ("0", BlobVersion(blob)) << "no version in the reply: 0 is known";
    EXPECT_EQ(0, reader->Unsupported());

    // The same blob once more: nothing changes but the reader learns.
    reader->x_ProcessRequest(result, *CRef<CID2_Request>(new CID2_Request), nullptr);
    EXPECT_NE(0, reader->Unsupported() & CId2ReaderBase::fUnsupported_blob_info);
    diag.ExpectOne(eDiag_Info, 1411, 4,
                   "CId2ReaderBase: ID2-Reply-Get-Blob: blob already loaded: ");
}

TEST_F(Id2RepliesTest, BlobStatesAndMissingData)
{
    // The states are decimal here, unlike the hex in the lock texts: 160 is 0xa0, no data, and 176
    // is 0xb0, withdrawn. Without data a blob is not loaded, except when it is withdrawn. Empty
    // data counts as loaded, unless a split version says that a split info is still to come.
    struct {
        const char* what;
        int blob_state;
        int version;
        bool data, empty_data;
        int split_version;
        bool loaded;
        const char* state;
        const char* version_text;
        int subcode;   // of the one post, 0 for none
    } cases[] = {
        {"dead without data stays with the request", 1 << 3, 0, false, false, 0, false, "-",
         "0", 0},
        {"version without data", -1, 7, false, false, 0, false, "-", "7", 0},
        {"withdrawn: loaded without data", 1 << 5, 0, false, false, 0, true, "176", "-", 0},
        {"empty data", -1, 0, true, true, 0, true, "160", "0", 7},
        {"empty skeleton waits for its split info", -1, 0, true, true, 1, false, "-", "0", 6},
        {"dead entry", 1 << 3, 0, true, false, 0, true, "4", "0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vorn_test::CDiagCapture diag(eDiag_Info);
        CRef<CVBInfoManager> own(new CVBInfoManager(100));
        // These rows install whole blobs under the same id, so the data source is separate as
        // well. Otherwise an entry from one row could still be there for the next.
        CRef<CDataSource> own_ds(new CDataSource);
        CTestRequestResult res(*dispatcher, *own, *own_ds);
        const CBlob_id blob(4, 100);
        CRef<CID2_Reply> r = BlobReply(4, 100, c.data ? (c.empty_data ? EmptyData() : EntryData())
                                                      : CRef<CID2_Reply_Data>(),
                                       c.split_version);
        // As in the list test, -1 leaves the state out of the reply.
        if (c.blob_state >= 0) {
            r->SetReply().SetGet_blob().SetBlob_state(c.blob_state);
        }
        if (c.version) {
            r->SetReply().SetGet_blob().SetBlob_id().SetVersion(c.version);
        }
        Answer({r});
        reader->LoadBlob(res, blob);
        EXPECT_EQ(c.loaded, CLoadLockBlob(res, blob).IsLoaded());
        // The lambda keeps the lock inside its own scope, so it is released before the next check.
        // A state or version that is not recorded reads "-", which the table needs to tell from 0.
        EXPECT_EQ(c.state, [&] {
            CLoadLockBlobState lock(res, blob, eAlreadyLoaded);
            return lock ? std::to_string(lock.GetData()) : std::string("-");
        }());
        EXPECT_EQ(c.version_text, [&] {
            CLoadLockBlobVersion lock(res, blob, eAlreadyLoaded);
            return lock ? std::to_string(lock.GetData()) : std::string("-");
        }());
        // A subcode of 0 stands for a quiet row, where any posted message is a failure. The other
        // rows must post exactly one.
        if (c.subcode) {
            ASSERT_EQ(1u, diag.Posted().size());
            EXPECT_EQ(c.subcode, diag.Posted()[0].err_subcode);
        } else {
            EXPECT_TRUE(diag.Posted().empty());
        }
    }
}

TEST_F(Id2RepliesTest, SplitInfoThenChunks)
{
    const CBlob_id blob(4, 100);
    CRef<CID2_Reply_Data> skeleton = EntryData();
    CRef<CID2_Reply_Data> split = Data(*FromText<CID2S_Split_Info>(kSplit),
                                       CID2_Reply_Data::eData_type_id2s_split_info);
    // The skeleton comes first and is held back because of its split version 3; the split info
    // that follows completes the blob. Both have to reach the reader in answer to the same load.
    Answer({BlobReply(4, 100, skeleton, 3), SplitReply(4, 100, split, 3)});
    reader->LoadBlob(result, blob);
    {
        CLoadLockBlob lock(result, blob);
        ASSERT_TRUE(lock.IsLoaded());
        EXPECT_TRUE(lock.GetTSE_LoadLock()->HasSplitInfo());
        EXPECT_EQ(3, lock.GetSplitInfo().GetSplitVersion());
        // The split info only announces chunk 2. Its content has to be requested separately, which
        // the next step does.
        EXPECT_FALSE(lock.IsLoadedChunk(2));
    }

    CRef<CID2_Reply_Data> chunk = Data(*FromText<CID2S_Chunk>(kChunk),
                                       CID2_Reply_Data::eData_type_id2s_chunk);
    Answer({ChunkReply(4, 100, 2, chunk)});
    reader->LoadChunk(result, blob, 2);
    // The records were not cleared, so index 0 is the blob load and index 1 the chunk request. The
    // split version 3 in that request was taken from the loaded split info.
    ASSERT_EQ(2u, reader->m_Sent.size());
    const CID2S_Request_Get_Chunks& get =
        reader->m_Sent[1]->Get().front()->GetRequest().GetGet_chunks();
    EXPECT_EQ(3, get.GetSplit_version());
    ASSERT_EQ(1u, get.GetChunks().size());
    EXPECT_EQ(2, get.GetChunks().front().Get());
    EXPECT_FALSE(get.GetBlob_id().IsSetVersion()) << "the known version is 0";
    EXPECT_TRUE(CLoadLockBlob(result, blob).IsLoadedChunk(2));

    // Loaded chunks are not asked for again.
    reader->LoadChunk(result, blob, 2);
    EXPECT_EQ(2u, reader->m_Sent.size());
}

TEST_F(Id2RepliesTest, SplitInfoWithItsOwnSkeleton)
{
    const CBlob_id blob(4, 101);
    // No blob reply is sent at all: the entry comes from the skeleton inside the split info, and
    // gi 5 can be found in it.
    Answer({SplitReply(4, 101, Data(*FromText<CID2S_Split_Info>(kSplitWithSkeleton),
                                    CID2_Reply_Data::eData_type_id2s_split_info), 1)});
    reader->LoadBlob(result, blob);
    EXPECT_TRUE(HasGi5(blob));
}

TEST_F(Id2RepliesTest, RepliesThatCannotBeInstalled)
{
    // In the last two rows blob (4,100) is not loaded either way, so the subcodes show which
    // problem is reported: 13 when the chunk has data, even empty data, and 14 when the data
    // member is missing.
    struct {
        const char* what;
        CRef<CID2_Reply> reply;
        int subcode;
    } cases[] = {
        {"split info without data", SplitReply(4, 100, CRef<CID2_Reply_Data>(), 1), 11},
        {"chunk of a blob not loaded", ChunkReply(4, 100, 2, EmptyData()), 13},
        {"chunk without data", ChunkReply(4, 100, 2, CRef<CID2_Reply_Data>()), 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vorn_test::CDiagCapture diag(eDiag_Info);
        Answer({c.reply});
        // An empty request is enough, since the peer sends the prepared reply to anything. The
        // rows can share one result because none of the replies may install the blob, which is
        // checked each time.
        reader->x_ProcessRequest(result, *CRef<CID2_Request>(new CID2_Request), nullptr);
        EXPECT_FALSE(CLoadLockBlob(result, CBlob_id(4, 100)).IsLoaded());
        ASSERT_EQ(1u, diag.Posted().size());
        EXPECT_EQ(eDiag_Error, diag.Posted()[0].severity);
        EXPECT_EQ(c.subcode, diag.Posted()[0].err_subcode);
    }
}

TEST_F(Id2RepliesTest, OtherReplyKindsChangeNothing)
{
    // The last row clears the choice, so that its reply has no body at all. The others carry a
    // valid body of a kind that gives nothing to the locks of a sequence.
    struct {
        const char* what;
        std::function<void(CID2_Reply&)> make;
    } cases[] = {
        {"init", [](CID2_Reply& r) { r.SetReply().SetInit(); }},
        {"package", [](CID2_Reply& r) { r.SetReply().SetGet_package().SetName("x"); }},
        {"blob seq-ids",
         [](CID2_Reply& r) { SetBlobId(r.SetReply().SetGet_blob_seq_ids().SetBlob_id(), 4, 1); }},
        {"no choice", [](CID2_Reply& r) { r.ResetReply(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRef<CID2_Reply> r = NewReply();
        c.make(*r);
        Answer({r});
        // Asks for synonyms in each row and gets a reply of another kind. As nothing is recorded,
        // the lock stays unloaded and the same result can be used again in the next row.
        reader->LoadSeq_idSeq_ids(result, kGi5);
        EXPECT_EQ("ids=- gi=- acc=- label=- taxid=- hash=- len=- mol=- bids=-",
                  LockState(result, kGi5));
    }
}

TEST_F(Id2RepliesTest, ProcessorFailuresBecomeLoaderErrors)
{
    CRef<CID2_Reply_Data> garbage(new CID2_Reply_Data);
    // The bytes are not a valid entry, so reading them fails inside the processor. The reader has
    // to turn this into a CLoaderException with eOtherError, so that callers deal with one
    // exception type.
    garbage->SetData().push_back(new std::vector<char>(5, '\x7f'));
    Answer({BlobReply(4, 100, garbage)});
    try {
        reader->LoadBlob(result, CBlob_id(4, 100));
        ADD_FAILURE() << "garbage was installed";
    } catch (const CLoaderException& e) {
        EXPECT_EQ(CLoaderException::eOtherError, e.GetErrCode());
        EXPECT_EQ("CId2ReaderBase: failed to process reply:  (peer)", e.GetMsg());
    }
    // After the exception the blob must not be left looking loaded, otherwise later loads would
    // take it for complete.
    EXPECT_FALSE(CLoadLockBlob(result, CBlob_id(4, 100)).IsLoaded());
}

TEST_F(Id2RepliesTest, MissingMandatoryMembersFailTheReply)
{
    // Each reply is first built whole and then loses one mandatory member: the blob id, the
    // sat-key or the split version. The failure can thus be put down to that member.
    CRef<CID2_Reply> no_blob_id = BlobIdReply("gi|5", 4, 100);
    no_blob_id->SetReply().SetGet_blob_id().ResetBlob_id();
    CRef<CID2_Reply> no_sat_key = BlobReply(4, 100, EntryData());
    no_sat_key->SetReply().SetGet_blob().SetBlob_id().ResetSat_key();
    CRef<CID2_Reply> no_split_version = SplitReply(4, 100, EntryData(), 1);
    no_split_version->SetReply().SetGet_split_info().ResetSplit_version();
    for (const CRef<CID2_Reply>& r : {no_blob_id, no_sat_key, no_split_version}) {
        Answer({r});
        try {
            // The same call serves all three replies, even the blob-id list, because a reply is
            // processed by its own kind and not by what was asked.
            reader->LoadBlob(result, CBlob_id(4, 100));
            ADD_FAILURE() << "accepted";
        } catch (const CLoaderException& e) {
            EXPECT_EQ(CLoaderException::eOtherError, e.GetErrCode());
            // A position of 0 means that the message begins with this text. The rest is not
            // compared, as it may differ from one missing member to another.
            EXPECT_EQ(0u, std::string(e.GetMsg()).find("CId2ReaderBase: failed to process reply: "));
        }
        EXPECT_FALSE(CLoadLockBlob(result, CBlob_id(4, 100)).IsLoaded());
    }
}
