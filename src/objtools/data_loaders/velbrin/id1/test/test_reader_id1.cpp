// The ID1 reader against a scripted peer reached by service name or URL.

#include "id1_reader_fixture.hpp"

#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn_id1_test;


// Each row scripts one reply, makes one call and compares the text of what was saved. Peer, reader
// and request are new for each row, so no result or connection carries over.
TEST_F(Id1ReaderTest, EachLoadSendsItsRequestAndSavesTheReply)
{
    // The first blob is the one BlobInfo() names. The second has a sub-satellite, and its request
    // carries sat "ANNOT:1" and maxplex entry in place of the plain number.
    const CBlob_id plain(4, 1234), snp(26, 77, 1);
    struct {
        const char* what;
        std::function<void(CId1Reader&, CReaderRequestResult&)> call;
        std::string reply;
        // Null where the request is not compared; the number of requests is still checked.
        const char* request;
        std::function<std::string(CReaderRequestResult&)> loaded;
        // A negative blob-state is saved as its absolute value plus a state bit: -3 reads "version
        // 3 state 4", while 8 reads "version 8 state 0".
        const char* expect;
    } cases[] = {
        {"gi of an accession",
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idGi(res, Id("NM_000001.1")); },
         "gotgi 5", "getgi other { accession \"NM_000001\", version 1 }",
         [](CReaderRequestResult& res) { return Gi(res, Id("NM_000001.1")); }, "gi 5"},
        {"gi 0 is none",
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idGi(res, Id("NM_000001.1")); },
         "gotgi 0", nullptr,
         [](CReaderRequestResult& res) { return Gi(res, Id("NM_000001.1")); }, "no gi 0"},
        {"an error gives no gi",
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idGi(res, Id("NM_000001.1")); },
         "error 10", nullptr,
         [](CReaderRequestResult& res) { return Gi(res, Id("NM_000001.1")); }, "no gi 0"},
        {"ids of a gi",
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idSeq_ids(res, Id("gi|5")); },
         "ids { gi 5, other { accession \"NM_000001\", version 1 } }",
         "getseqidsfromgi 5",
         [](CReaderRequestResult& res) { return SeqIds(res, Id("gi|5")); },
         "gi|5 qrb|NM_000001.1| state -256"},
        {"an error gives no ids",
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idSeq_ids(res, Id("gi|5")); },
         "error 2", nullptr,
         [](CReaderRequestResult& res) { return SeqIds(res, Id("gi|5")); }, "state 160"},
        {"blob ids of a gi",
         [](CId1Reader& r, CReaderRequestResult& res) {
             // The blob-state 9 in this reply does not show in the expected text, because
             // BlobIds() prints the list and its state, not versions.
             r.LoadSeq_idBlob_ids(res, Id("gi|5"), nullptr);
         },
         BlobInfo(0, 0, 0, 9), "getblobinfo { maxplex entry, gi 5 }",
         [](CReaderRequestResult& res) { return BlobIds(res, Id("gi|5")); },
         "Blob(4,1234)/1183 state 0"},
        {"blob ids with external annotations",
         [](CId1Reader& r, CReaderRequestResult& res) {
             // The extfeatmask 5 is 1 + 4, so two blobs join the main one: satellite 26, keyed by
             // the gi, with sub 1 and sub 4. Their contents mask is 2336 instead of 1183.
             r.LoadSeq_idBlob_ids(res, Id("gi|5"), nullptr);
         },
         BlobInfo("suppress 0, withdrawn 0, confidential 0, blob-state 9, extfeatmask 5"),
         nullptr, [](CReaderRequestResult& res) { return BlobIds(res, Id("gi|5")); },
         "Blob(4,1234)/1183 Blob(26,5,sub=1)/2336 Blob(26,5,sub=4)/2336 state 0"},
        {"version of a plain blob",
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlobVersion(res, plain); },
         BlobInfo(0, 0, 0, -3), "getblobinfo { maxplex 1048560, gi 0, ent 1234, sat \"4\" }",
         [&](CReaderRequestResult& res) { return Blob(res, plain); }, "version 3 state 4"},
        {"version from an entry reply",
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlobState(res, plain); },
         "gotsewithinfo { blob-info { gi 5, sat 4, sat-key 1234, satname \"x\", suppress 0,"
         " withdrawn 0, confidential 0, blob-state 8 } }",
         nullptr, [&](CReaderRequestResult& res) { return Blob(res, plain); },
         "version 8 state 0"},
        {"version of an annotation blob",
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlobVersion(res, snp); },
         BlobInfo(0, 0, 0, 2), "getblobinfo { maxplex entry, gi 0, ent 77, sat \"ANNOT:1\" }",
         [&](CReaderRequestResult& res) { return Blob(res, snp); }, "version 2 state 0"},
        {"version of a missing blob",
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlobVersion(res, plain); },
         "error 10", nullptr,
         [&](CReaderRequestResult& res) { return Blob(res, plain); }, "version 0 state 160"},
        {"a whole blob",
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlob(res, plain, -1); },
         std::string("gotsewithinfo { blob-info { gi 5, sat 4, sat-key 1234, satname \"x\","
                     " suppress 0, withdrawn 0, confidential 0, blob-state 6 }, blob ") +
             kEntry + " }",
         "getsewithinfo { maxplex 1048560, gi 0, ent 1234, sat \"4\" }",
         [&](CReaderRequestResult& res) { return Blob(res, plain); },
         "version 6 state 0 loaded with gi 5"},
        {"a withdrawn blob",
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlob(res, plain, -1); },
         "error 1", nullptr, [&](CReaderRequestResult& res) { return Blob(res, plain); },
         "version none state 48 loaded"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Captured by reference in the server's answer, so it is declared ahead of the server and
        // outlives it.
        std::string reply = c.reply;
        CFakeId1Server server([&](int, int, const CID1server_request&) { return Back(reply); },
                              1, 1);
        CRef<CTestId1Reader> reader = Reader(server);
        CTestRequestResult& res = Fresh();
        // The calls, including those answered by an error code, must end without a loader
        // exception: "error 10" here is an answer to be saved, not a failure.
        EXPECT_EQ("", Failure([&] { c.call(*reader, res); }));
        std::vector<std::string> sent = server.Requests();
        // Exactly one exchange per call. The assertion also guards the sent[0] below.
        ASSERT_EQ(1u, sent.size());
        if (c.request) {
            EXPECT_EQ(c.request, Squeeze(sent[0]));
        }
        EXPECT_EQ(c.expect, c.loaded(res));
    }
}

// Checks how flags, the sign of blob-state, bad keys and error replies turn into the state of a
// gi's blob list, and which of them post a warning.
TEST_F(Id1ReaderTest, BlobInfoStatesOfAGi)
{
    struct {
        std::string reply;
        // The numbers add up from the rows: suppress 4 gives 1, suppress 1 gives 2 and a negative
        // blob-state gives 4. "error 10" gives 160, and "error 1" gives 176, which is 16 more.
        // Withdrawn with confidential also reads 176, so withdrawn wins, while confidential with
        // blob-state -1 gives 172 = 160 + 8 + 4. In the rows with 160 or more the list is empty.
        const char* expect;
        // Set for the two rows with a negative sat or sat-key. Their blob is left out of the list,
        // yet suppress still counts: 162 is 160 + 2.
        bool warned;
    } cases[] = {
        {BlobInfo(4, 0, 0, 1), "Blob(4,1234)/1183 state 1", false},
        {BlobInfo(1, 0, 0, 1), "Blob(4,1234)/1183 state 2", false},
        {BlobInfo(0, 0, 0, -3), "Blob(4,1234)/1183 state 4", false},
        {BlobInfo(0, 1, 1, 1), "state 176", false},
        {BlobInfo(0, 0, 1, -1), "state 172", false},
        {BlobInfo("suppress 0, withdrawn 0, confidential 0, blob-state " +
                  std::to_string(INT_MIN)),
         "Blob(4,1234)/1183 state 4", false},
        {"gotblobinfo { gi 5, sat -1, sat-key 1234, satname \"x\", suppress 0, withdrawn 0,"
         " confidential 0, blob-state 1 }",
         "state 416", true},
        {"gotblobinfo { gi 5, sat 4, sat-key -2, satname \"x\", suppress 1, withdrawn 0,"
         " confidential 0, blob-state 1 }",
         "state 162", true},
        {"error 1", "state 176", false},
        {"error 10", "state 160", false},
        {"gotgi 5", "state 416", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The wrong kind of reply, "gotgi 5", is scripted the same way and must end as state 416
        // instead of an exception.
        CFakeId1Server server([&](int, int, const CID1server_request&) { return Back(c.reply); },
                              1, 1);
        CRef<CTestId1Reader> reader = Reader(server);
        CTestRequestResult& res = Fresh();
        // Starts after the reader is made, so it catches the messages of the load alone.
        CDiagCapture capture(eDiag_Info);
        EXPECT_EQ("", Failure([&] { reader->LoadGiBlob_ids(res, Id("gi|5")); }));
        // The row with INT_MIN still lists its blob with state 4. Only the sign matters for the
        // list, whereas GetBlobVersion() needs the absolute value and fails on the same number.
        EXPECT_EQ(c.expect, BlobIds(res, Id("gi|5")));
        const vorn_test::SCaptured* warning = Posted(capture, "CId1Reader: gi 5");
        // Checked in both directions: a row that expects no warning fails if one is posted.
        EXPECT_EQ(c.warned, warning != nullptr);
        if (warning) {
            EXPECT_EQ("CId1Reader: gi 5 negative sat/satkey", warning->text);
            // The code and subcode are pinned along with the text, since log filters can select
            // messages by them.
            EXPECT_EQ(1415, warning->err_code);
            EXPECT_EQ(3, warning->err_subcode);
        }
    }
}

// A general id whose database names a satellite gives its blob directly: the tag becomes the key,
// so TRACE_ASSM with tag 123 is Blob(29,123). The database name is matched without regard to case.
TEST_F(Id1ReaderTest, IdsThatNameTheirBlobAskNothing)
{
    // The peer would answer "error 10", so a lookup that did go out would not produce the expected
    // blob.
    CFakeId1Server server([&](int, int, const CID1server_request&) { return Back("error 10"); },
                          1, 1);
    CRef<CTestId1Reader> reader = Reader(server);
    struct {
        CSeq_id_Handle id;
        const char* blobs;
        // Tells whether the id also serves as its own list of sequence ids. Where it is false,
        // that load is not made, since it is not one the id can answer alone.
        bool own_ids;
    } cases[] = {
        {General("TRACE_ASSM", 123), "Blob(29,123)/1183 state -256", true},
        {General("trace_assm", 123), "Blob(29,123)/1183 state -256", true},
        {General("ti", 9), "Blob(28,9)/1183 state -256", true},
        {General("ANNOT:SNP", 77), "Blob(26,77,sub=1)/1183 state -256", true},
        {General("annot:kvx", 3), "Blob(10,3,sub=8)/1183 state -256", true},
        // a key of 0 names no blob; a negative one names one but no ids
        {General("ti", -4), "Blob(28,-4)/1183 state -256", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.id.AsString());
        CTestRequestResult& res = Fresh();
        reader->LoadSeq_idBlob_ids(res, c.id, nullptr);
        EXPECT_EQ(c.blobs, BlobIds(res, c.id));
        if (c.own_ids) {
            // The list is the id itself, again with no exchange.
            reader->LoadSeq_idSeq_ids(res, c.id);
            EXPECT_EQ(c.id.AsString() + " state -256", SeqIds(res, c.id));
        }
    }
    // Counts connections, not requests: these loads do not even open one.
    EXPECT_EQ(0, server.Accepted());

    // The blob id so named asks for the annotation satellite.
    CTestRequestResult& res = Fresh();
    // The same blob that ANNOT:SNP with tag 77 named above; fetching its version is the first
    // thing that needs the peer.
    reader->GetBlobVersion(res, CBlob_id(26, 77, 1));
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ("getblobinfo { maxplex entry, gi 0, ent 77, sat \"ANNOT:1\" }",
              Squeeze(server.Requests()[0]));
}

// Ids that name no blob are resolved to a gi first, and the gi is then used for the ids and the
// blobs. All loads share one request, so a gi found by one load is there for the next, and the
// count of exchanges shows it.
TEST_F(Id1ReaderTest, OtherIdsGoThroughTheirGi)
{
    CFakeId1Server server([&](int, int, const CID1server_request& req) {
        if (req.IsGetgi()) {
            // General ids get gi 0, meaning none, so the reader has nothing to ask further for
            // them.
            return Back(req.GetGetgi().IsGeneral() ? "gotgi 0" : "gotgi 5");
        }
        if (req.IsGetseqidsfromgi()) {
            return Back("ids { gi 5, other { accession \"NM_000001\", version 1 } }");
        }
        return Back(BlobInfo(0, 0, 0, 1));
    }, 1, 8);
    CRef<CTestId1Reader> reader = Reader(server);
    CTestRequestResult& res = Fresh();
    CSeq_id_Handle acc = Id("NM_000001.1");
    // Takes two exchanges: getgi for the accession, then getseqidsfromgi for gi 5.
    reader->LoadSeq_idSeq_ids(res, acc);
    // Takes one exchange, getblobinfo, because the gi is already saved in the request.
    reader->LoadSeq_idBlob_ids(res, acc, nullptr);
    EXPECT_EQ("gi|5 qrb|NM_000001.1| state -256", SeqIds(res, acc));
    EXPECT_EQ("Blob(4,1234)/1183 state 0", BlobIds(res, acc));

    // A general id of another database with no gi.
    CSeq_id_Handle other = General("XYZ", 3);
    // Takes one exchange, a getgi answered with 0. The blob id load after it finds that answer
    // saved and asks nothing.
    reader->LoadSeq_idSeq_ids(res, other);
    reader->LoadSeq_idBlob_ids(res, other, nullptr);
    // Having no gi ends as an empty list with state 160, not as an exception.
    EXPECT_EQ("state 160", SeqIds(res, other));
    EXPECT_EQ("state 160", BlobIds(res, other));

    // Named accessions: the plain list, copied.
    SAnnotSelector named;
    // The selector makes this a separate entry in the request, which is why the list is read back
    // both with it and without it.
    named.IncludeNamedAnnotAccession("NA1");
    CSeq_id_Handle trace = General("TRACE_ASSM", 123);
    reader->LoadSeq_idBlob_ids(res, trace, &named);
    EXPECT_EQ("Blob(29,123)/1183 state -256", BlobIds(res, trace, &named));
    EXPECT_EQ("Blob(29,123)/1183 state -256", BlobIds(res, trace));
    // Two for the ids of the accession, one for its blobs and one for the other general id make 4;
    // the trace id adds none.
    EXPECT_EQ(4u, server.Requests().size());
    EXPECT_EQ(1, server.Accepted()) << "one connection for every exchange";

    // A gi of 0 asks nothing and marks the ids missing.
    reader->LoadGiBlob_ids(res, CSeq_id_Handle::GetHandle(TGi(0)));
    EXPECT_EQ("state 160", BlobIds(res, CSeq_id_Handle::GetHandle(TGi(0))));
    // Closes the connection, after which the count must still be 4, as the load for gi 0 sent
    // nothing.
    Done(*reader);
    EXPECT_EQ(4u, server.Requests().size());
}

// Whatever goes wrong, whether an error code, a reply of the wrong kind, a cut stream, silence or
// too much data, the caller must get a CLoaderException with a fixed leading text. Where a lower
// layer found the cause, the predecessor is checked as well.
TEST_F(Id1ReaderTest, FailuresEndInTheLoaderException)
{
    const CBlob_id plain(4, 1234);
    // Stops inside blob-info, so each user adds the blob-state and the closing braces: "blob-state
    // 1 }, blob ... }" goes on to an entry, while "... } }" ends without one.
    std::string entry_head = "gotsewithinfo { blob-info { gi 5, sat 4, sat-key 1234, "
                             "satname \"x\", suppress 0, withdrawn 0, confidential 0, ";
    // At 20000 characters the comment alone exceeds the limit of 16384 bytes set on the reader
    // below.
    std::string long_comment(20000, 'c');
    struct {
        const char* what;
        // A function, not a ready answer, so that rows can cut the bytes, close the connection or
        // hold it open.
        std::function<CFakeId1Server::SAnswer()> answer;
        std::function<void(CId1Reader&, CReaderRequestResult&)> call;
        const char* failure;   // leading text
        const char* because;   // leading text of the predecessor, or null
    } cases[] = {
        {"error 100", [] { return Back("error 100"); },
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idGi(res, Id("gi|5")); },
         "eConnectionFailed: ID1server-back.error 100", nullptr},
        {"unknown error", [] { return Back("error 7"); },
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idGi(res, Id("gi|5")); },
         "eLoaderFailed: unknown ID1server-back.error 7", nullptr},
        {"odd version reply", [] { return Back("gotgi 5"); },
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlobVersion(res, plain); },
         "eLoaderFailed: CId1Reader::GetBlobVersion: invalid ID1server-back", nullptr},
        {"blob-state with no absolute value",
         [] {
             // An int holds at most 2147483647, so INT_MIN, -2147483648, has no positive
             // counterpart to serve as a version. GetBlobVersion() reports this itself. GetBlob()
             // meets it while processing the reply, so there it shows as a failed receive with
             // CProcessor_ID1::GetVersion as the predecessor.
             return Back(BlobInfo("suppress 0, withdrawn 0, confidential 0, blob-state " +
                                  std::to_string(INT_MIN)));
         },
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlobVersion(res, plain); },
         "eLoaderFailed: CId1Reader::GetBlobVersion: invalid blob-state", nullptr},
        {"blob with a blob-state of no absolute value",
         [&] { return Back(entry_head + "blob-state " + std::to_string(INT_MIN) + " } }"); },
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlob(res, plain, -1); },
         "eConnectionFailed: failed to receive reply: FAKEID1A", "CProcessor_ID1::GetVersion"},
        {"blob of an odd reply", [] { return Back("gotgi 5"); },
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlob(res, plain, -1); },
         "eConnectionFailed: failed to receive reply: FAKEID1A", "CProcessor_ID1::GetSeq_entry"},
        {"drop before the reply",
         [] {
             // No bytes and a close: the reader sees the stream end where a reply should start.
             CFakeId1Server::SAnswer a;
             a.close = true;
             return a;
         },
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idGi(res, Id("gi|5")); },
         "eConnectionFailed: failed to receive reply: FAKEID1A", nullptr},
        {"drop inside the reply",
         [] {
             CFakeId1Server::SAnswer a = Back(BlobInfo(0, 0, 0, 1));
             // Half of a valid reply, then a close, so the stream ends inside the object being
             // read.
             a.bytes.resize(a.bytes.size() / 2);
             a.close = true;
             return a;
         },
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlobVersion(res, plain); },
         "eConnectionFailed: failed to receive reply: FAKEID1A", nullptr},
        {"drop inside a blob",
         [&] {
             CFakeId1Server::SAnswer a = Back(entry_head + "blob-state 1 }, blob " + kEntry + " }");
             // Cuts only the last 10 bytes, so most of the entry has arrived; a blob that is not
             // complete must still fail as a whole.
             a.bytes.resize(a.bytes.size() - 10);
             a.close = true;
             return a;
         },
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlob(res, plain, -1); },
         "eConnectionFailed: failed to receive reply: FAKEID1A", nullptr},
        {"silence",
         [] {
             CFakeId1Server::SAnswer a;
             // The peer neither answers nor closes, so it is the reader's own timeout of 2 seconds
             // that ends the wait.
             a.hold = true;
             return a;
         },
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idGi(res, Id("gi|5")); },
         "eConnectionFailed: failed to receive reply: FAKEID1A", nullptr},
        {"garbage",
         [] {
             CFakeId1Server::SAnswer a;
             // These bytes go out as they stand, not through Back(). The length is given
             // explicitly, so the string does not depend on a terminator.
             a.bytes = std::string("\x1f\xff\xff\xff\xff\x7f", 6);
             return a;
         },
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idGi(res, Id("gi|5")); },
         "eConnectionFailed: failed to receive reply: FAKEID1A", nullptr},
        {"oversized reply",
         [&] {
             // A well-formed reply that is merely too long, so the size limit is what rejects it,
             // as the predecessor's text confirms.
             return Back(BlobInfo("suppress 0, withdrawn 0, confidential 0, blob-state 1, "
                                  "comment \"" + long_comment + "\""));
         },
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlobVersion(res, plain); },
         "eConnectionFailed: failed to receive reply: FAKEID1A", "reply over 16384 bytes"},
        {"endless reply", [] { return CFakeId1Server::EndlessIds(); },
         [](CId1Reader& r, CReaderRequestResult& res) { r.LoadSeq_idSeq_ids(res, Id("gi|5")); },
         "eConnectionFailed: failed to receive reply: FAKEID1A", "reply over 16384 bytes"},
        {"endless blob", [] { return CFakeId1Server::EndlessIds(); },
         [&](CId1Reader& r, CReaderRequestResult& res) { r.GetBlob(res, plain, -1); },
         "eConnectionFailed: failed to receive reply: FAKEID1A", "reply over 16384 bytes"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeId1Server server([&](int, int, const CID1server_request&) { return c.answer(); },
                              1, 1);
        CRef<CTestId1Reader> reader = Reader(server);
        // Low enough for the long comment to pass it and for the endless replies to reach it soon.
        reader->SetMaxReplyBytes(16384);
        CDiagCapture capture;
        std::string because, failure;
        // The request's locks belong to the thread that takes them.
        RunBounded([&] {
            // Built inside the bounded call and not taken from Fresh(), so that it is also
            // destroyed there.
            CTestRequestResult res(*dispatcher, *manager, *ds);
            failure = Failure([&] { c.call(*reader, res); }, &because);
        });
        // A find() result of 0 means the text starts with the expected words; what follows them is
        // left open.
        EXPECT_EQ(0u, failure.find(c.failure)) << failure;
        if (c.because) {
            // When no predecessor was caught the string is empty, so this fails instead of passing
            // unnoticed.
            EXPECT_EQ(0u, because.find(c.because)) << because;
        }
    }
}

// A connection is kept between calls, so a peer that hung up is noticed only at the next exchange.
// The dispatcher gets over this by trying again; a direct call on the reader reports it.
TEST_F(Id1ReaderTest, OneConnectionUntilItDrops)
{
    // The peer hangs up after each exchange, as an idle server would.
    CFakeId1Server server([&](int, int, const CID1server_request&) {
        // The reply is complete and the close comes after it, so the call that gets it succeeds
        // and the next one finds a dead stream.
        CFakeId1Server::SAnswer a = Back("gotgi 5");
        a.close = true;
        return a;
    }, 3, 1);
    // The reader is limited to one connection, so the second call has to take up the stream the
    // peer has closed.
    CRef<CTestId1Reader> reader = Reader(server, "FAKEID1A", {{"retry", "2"}});
    CTestRequestResult& res = Fresh();
    reader->LoadSeq_idGi(res, Id("NM_000001.1"));
    EXPECT_EQ("gi 5", Gi(res, Id("NM_000001.1")));

    // Through the dispatcher the retry reconnects.
    dispatcher->LoadSeq_idGi(res, Id("NM_000002.1"));
    // The first try fails on the old connection and the second opens a new one, which brings the
    // accepted count to 2.
    EXPECT_EQ("gi 5", Gi(res, Id("NM_000002.1")));
    EXPECT_EQ(2, server.Accepted());

    // Straight on the reader the exchange fails on the closed peer...
    CDiagCapture capture(eDiag_Info);
    // The dispatcher is not involved here, so there is no second try: the call fails and the count
    // below stays at 2.
    EXPECT_EQ(0u, Failure([&] { reader->LoadSeq_idGi(res, Id("NM_000003.1")); })
                      .find("eConnectionFailed: failed to receive reply: FAKEID1A"));
    // The 0 in parentheses is the connection slot, the only one this reader has.
    const vorn_test::SCaptured* dropped = Posted(capture, "CId1Reader(0): ID1 ");
    ASSERT_TRUE(dropped);
    EXPECT_EQ("CId1Reader(0): ID1 Velbrin connection failed: reconnecting...", dropped->text);
    EXPECT_EQ(eDiag_Warning, dropped->severity);
    EXPECT_EQ(1415, dropped->err_code);
    EXPECT_EQ(2, dropped->err_subcode);
    // ... and a server that answered is not skipped afterwards.
    EXPECT_EQ(0u, reader->Connector().GetSkipServerCount());
    EXPECT_EQ(2, server.Accepted());
    Done(*reader);
}

// The counterpart of the test above: here the server closes without a single reply, and the
// connector then counts it as one to skip.
TEST_F(Id1ReaderTest, AServerThatNeverAnsweredIsSkippedOnce)
{
    CFakeId1Server server([&](int, int, const CID1server_request&) {
        CFakeId1Server::SAnswer a;
        a.close = true;
        return a;
    }, 2, 1);
    CRef<CTestId1Reader> reader = Reader(server);
    CTestRequestResult& res = Fresh();
    // Only the fact of a failure matters here; its wording is pinned in the failures test.
    EXPECT_NE("", Failure([&] { reader->LoadSeq_idGi(res, Id("gi|5")); }));
    EXPECT_EQ(1u, reader->Connector().GetSkipServerCount());

    // A slot without a stream drops silently.
    CDiagCapture capture(eDiag_Info);
    // The failed load has already dropped the stream, so a second disconnect of slot 0 finds none
    // and must not post the reconnecting warning.
    reader->x_DisconnectAtSlot(0, true);
    EXPECT_EQ(nullptr, Posted(capture, "CId1Reader("));
}

TEST_F(Id1ReaderTest, UnreachableServiceFailsToConnect)
{
    // Nothing listens on the port any more.
    unsigned short port;
    {
        // Exists only to obtain a port number; it is destroyed at the end of the block, before the
        // reader is made.
        CFakeId1Server gone([](int, int, const CID1server_request&) {
            return CFakeId1Server::SAnswer();
        }, 0, 0);
        port = gone.Port();
    }
    // Written out here because Reader() needs a live server to take the port from.
    m_Env.reset(new vorn_test::CEnvSettings(
        {{"FAKEID1B_CONN_LOCAL_ENABLE", "1"},
         {"FAKEID1B_CONN_LOCAL_SERVER_0", "STANDALONE 127.0.0.1:" + std::to_string(port)}}));
    CRef<CTestId1Reader> reader = Made("FAKEID1B");
    CTestRequestResult& res = Fresh();
    // The text is "cannot open connection", unlike the "failed to receive reply" of a connection
    // that opened and then failed.
    EXPECT_EQ(0u, Failure([&] { reader->LoadSeq_idGi(res, Id("gi|5")); })
                      .find("eConnectionFailed: cannot open connection: FAKEID1B"));
}

// With a URL as the service, requests go over HTTP, and the loads must save the same results as
// over a named service.
TEST_F(Id1ReaderTest, OverHttp)
{
    CFakeId1HttpServer server([&](int, int, const CID1server_request& req) {
        if (req.IsGetgi()) {
            return Back("gotgi 5");
        }
        return Back(std::string("gotsewithinfo { blob-info { gi 5, sat 4, sat-key 1234, "
                                "satname \"x\", suppress 0, withdrawn 0, confidential 0, "
                                "blob-state 6 }, blob ") + kEntry + " }");
    });
    // Made() is used directly, since a URL needs no service settings in the environment.
    CRef<CTestId1Reader> reader =
        Made("http://127.0.0.1:" + std::to_string(server.Port()) + "/");
    CTestRequestResult& res = Fresh();
    EXPECT_EQ("", Failure([&] {
        reader->LoadSeq_idGi(res, Id("NM_000001.1"));
        reader->GetBlob(res, CBlob_id(4, 1234), -1);
    }));
    EXPECT_EQ("gi 5", Gi(res, Id("NM_000001.1")));
    EXPECT_EQ("version 6 state 0 loaded with gi 5", Blob(res, CBlob_id(4, 1234)));
    // Two exchanges take two connections here, where the named service carries several on one.
    EXPECT_EQ(2, server.Accepted());
}

// Uses no fixture, since nothing here connects. It checks the defaults a reader starts with, then
// the two ways of obtaining a reader through the plugin interface.
TEST(Id1ReaderSetUp, ServiceNameAndFactory)
{
    struct {
        // A null leaves the key out of the section altogether.
        const char* service;   // null: no key
        const char* expect;
    } cases[] = {{nullptr, "ID1"}, {"", "ID1"}, {"OTHER", "OTHER"}};
    for (auto& c : cases) {
        CConfig::TParamTree node(CConfig::TParamTree::TValueType("id1", ""));
        if (c.service) {
            CVBDataLoader::SetParam(&node, "service", c.service);
        }
        CRef<CTestId1Reader> reader(new CTestId1Reader(&node, "id1"));
        EXPECT_EQ(c.expect, reader->Connector().GetServiceName());
        // This section sets no maximum, unlike those of Made(), so the reader's default of 3
        // shows.
        EXPECT_EQ(3, reader->GetMaximumConnections());
    }
    CRef<CTestId1Reader> plain(new CTestId1Reader(9));
    EXPECT_EQ("ID1", plain->Connector().GetServiceName());
    // The 9 given to the constructor does not come through: the reader reports a maximum of 5.
    EXPECT_EQ(5, plain->GetMaximumConnections());

    // For "id1", 7.0.0 is accepted while 6.0.0 and 8.0.0 are refused. A refusal is a null pointer,
    // not an exception.
    CId1ReaderCF factory;
    struct {
        const char* driver;
        CVersionInfo version;
        bool made;
    } made[] = {
        {"id1", CVersionInfo(7, 0, 0), true},
        {"", CVersionInfo(7, 2, 5), true},
        {"id2", CVersionInfo(7, 0, 0), false},
        {"id1", CVersionInfo(8, 0, 0), false},
        {"id1", CVersionInfo(6, 0, 0), false},
    };
    for (auto& m : made) {
        CRef<CReader> reader(factory.CreateInstance(m.driver, m.version, nullptr));
        EXPECT_EQ(m.made, reader.NotNull()) << m.driver << " " << m.version.GetMajor();
    }

    typedef CPluginManager<CReader> TManager;
    TManager::TEntryPointDrivers listed;
    // The first of the entry point's two uses: asked for information, it adds its driver to the
    // list.
    VORN_EntryPoint_xreader_id1(listed, TManager::eGetFactoryInfo);
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("id1", listed.front().info.name);
    EXPECT_EQ(CVersionInfo::eMatch_Full, listed.front().info.version.Match(CVersionInfo(7, 0, 0)));
    TManager::TEntryPointDrivers wanted;
    // These differ from the listed 7.0.0 in patch, minor or major number, and only the exact
    // version receives a factory.
    for (CVersionInfo v : {CVersionInfo(7, 0, 0), CVersionInfo(7, 0, 1), CVersionInfo(7, 1, 0),
                           CVersionInfo(8, 0, 0)}) {
        wanted.push_back(TManager::SEntryPointDriver("id1", v));
    }
    // The second use: it fills in the factory of entries the caller has listed. This call goes
    // through the other entry point name.
    VORN_EntryPoint_Id1Reader(wanted, TManager::eInstantiateFactory);
    std::vector<bool> has;
    for (auto& w : wanted) {
        // Noted before the delete. The caller owns the factories, and deleting the null ones does
        // nothing.
        has.push_back(w.factory != nullptr);
        delete w.factory;
    }
    // The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ((std::vector<bool>{true, false, false, false}), has);
}

// Runs the whole path from a scope through the loader and the dispatcher to the reader, and checks
// that finding one sequence costs two exchanges: one for the blob's name and one for its contents.
TEST_F(Id1ReaderTest, AScopeLoadsThroughTheDriver)
{
    CFakeId1Server server([&](int, int, const CID1server_request& req) {
        if (req.IsGetblobinfo()) {
            // Gives the same blob-state, 6, as the entry below, so both replies speak of one
            // version of the blob.
            return Back(BlobInfo(0, 0, 0, 6));
        }
        return Back(std::string("gotsewithinfo { blob-info { gi 5, sat 4, sat-key 1234, "
                                "satname \"x\", suppress 0, withdrawn 0, confidential 0, "
                                "blob-state 6 }, blob ") + kEntry + " }");
    }, 2, 8);
    // The variables are named for ID1, the reader's default service, because the tree below sets
    // no service key.
    m_Env.reset(new vorn_test::CEnvSettings(
        {{"ID1_CONN_LOCAL_ENABLE", "1"},
         {"ID1_CONN_LOCAL_SERVER_0", "STANDALONE 127.0.0.1:" + std::to_string(server.Port())}}));
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    RunBounded([&] {
        CVBDataLoader::TParamTree tree;
        CVBDataLoader::TParamTree* node = CVBDataLoader::GetLoaderParams(&tree);
        // Selects the reader by driver name, so it is created through the plugin manager and not
        // by the test.
        CVBDataLoader::SetParam(node, "ReaderName", "id1");
        CVBDataLoader::TParamTree* id1 = CVBDataLoader::GetReaderParams(&tree, "id1");
        CVBDataLoader::SetParam(id1, "timeout", "2");
        CVBDataLoader::SetParam(id1, "open_timeout", "2");
        CVBDataLoader* loader = CVBDataLoader::RegisterInObjectManager(*om, &tree).GetLoader();
        ASSERT_TRUE(loader);
        {
            // The inner block ends the scope and its handle before the loaders are revoked, so
            // neither still holds on to the loader.
            CScope scope(*om);
            scope.AddDataLoader(loader->GetName());
            CBioseq_Handle bh = scope.GetBioseqHandle(Id("gi|5"));
            ASSERT_TRUE(bh);
            // The length comes from the entry's three residues, MKV, so the blob itself must have
            // arrived.
            EXPECT_EQ(3u, bh.GetBioseqLength());
        }
        om->RevokeAllDataLoaders();
    });
    std::vector<std::string> sent = server.Requests();
    ASSERT_EQ(2u, sent.size());
    // The order matters: the sat 4 and sat-key 1234 in the first reply are what the second request
    // asks for.
    EXPECT_EQ("getblobinfo { maxplex entry, gi 5 }", Squeeze(sent[0]));
    EXPECT_EQ("getsewithinfo { maxplex 1048560, gi 0, ent 1234, sat \"4\" }", Squeeze(sent[1]));
}

// The peer's plain answer of gi 5 would be a valid reply to the request, so a reader that fell
// back to plain HTTP would succeed here. The load must fail instead and save nothing.
TEST_F(Id1ReaderTest, SecureUrlsAreNotServedInPlain)
{
    // A plain peer that answers at once: a secure URL must not reach it so.
    vorn_test::CLoopbackServer server([](int fd, int) {
        // Made anew for each connection and sent without reading the request, so the answer does
        // not depend on what the reader says first.
        std::string answer = HttpResponse(Back("gotgi 5").bytes);
        send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }, 8, 10);
    CRef<CTestId1Reader> reader =
        Made("https://127.0.0.1:" + std::to_string(server.Port()) + "/", {{"retry", "1"}});
    std::string failure;
    RunBounded([&] {
        // Gi() is called on this request before the lambda ends, because the request lives only
        // inside the bounded call.
        CTestRequestResult res(*dispatcher, *manager, *ds);
        failure = Failure([&] { reader->LoadSeq_idGi(res, Id("NM_000001.1")); });
        EXPECT_EQ("not loaded", Gi(res, Id("NM_000001.1")));
    });
    // Only the leading error code is compared; the message after it is left open.
    EXPECT_EQ(0u, failure.find("eConnectionFailed: ")) << failure;
}
