/*
 * Drives the read dispatcher with scripted readers and writers and checks who is called, how
 * often, and which error or warning comes out. A command walks the readers by level, retries each
 * within its limit, and stops once the request result holds what was asked. Most tests therefore
 * build a result on the fixture's dispatcher, manager and data source, run a Load command and then
 * look at both the reader's call count and the result. What a result already knows changes the
 * outcome, so the order of calls within a test matters.
 */
#include "scripted_reader.hpp"
#include "request_fixture.hpp"
#include "diag_test_util.hpp"

#include <objmgr/objmgr_exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using vorn_test::CDiagCapture;

namespace {

// GoogleTest builds a new fixture for each test, so readers and loaded data do not pass from one
// test to the next.
struct DispatcherTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    CRef<CDataSource> ds{new CDataSource};

    // The returned reader lets a test read its call count later. The last step of a script goes on
    // repeating: {"fail"} with three retries fails three times. A skippable reader that gives up
    // lets the next level be asked.
    CRef<CScriptedReader> Add(CReadDispatcher::TLevel level, std::vector<std::string> script,
                              int retries = 3, bool skippable = false)
    {
        CRef<CScriptedReader> reader(new CScriptedReader);
        reader->m_Script = script;
        reader->SetMaximumRetryCount(retries);
        reader->m_Skippable = skippable;
        // Both references point at one object, so calls made by the dispatcher show up in the
        // caller's reader.
        dispatcher->InsertReader(level, CRef<CReader>(reader.GetPointer()));
        return reader;
    }
};

// Turns an exception into its message so that tables can hold the expected outcome; an empty
// string means that nothing was thrown. Exceptions not derived from CException pass through.
std::string Failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CException& e) {
        return e.GetMsg();
    }
    return "";
}

} // namespace

TEST_F(DispatcherTest, AttemptsAndLevelsFollowTheScript)
{
    // A failing reader that may not be skipped has its last exception thrown: {"fail"} gives three
    // calls, two warnings, and level 1 is not reached. If skippable, the third failure becomes a
    // warning as well and level 1 is asked. "repeat" steps cost no warning, "noconn" and "false"
    // end the reader after one call, and "none" uses up an attempt without an error.
    struct {
        std::vector<std::string> first;
        bool first_skippable;
        std::vector<std::string> second;   // empty: no second reader
        size_t first_calls, second_calls;
        const char* failure;
        size_t warnings;
    } cases[] = {
        {{"ok"}, false, {}, 1, 0, "", 0},
        {{"fail", "fail", "ok"}, false, {}, 3, 0, "", 2},
        {{"fail"}, false, {"ok"}, 3, 0, "scripted failure", 2},
        {{"error", "std", "ok"}, false, {}, 3, 0, "", 2},
        {{"fail"}, true, {"ok"}, 3, 1, "", 3},
        {{"fail"}, true, {"none"}, 3, 3, "LoadBlobVersion(Blob(4,5)): data not found", 3},
        {{"repeat", "repeat", "ok"}, false, {}, 3, 0, "", 0},
        {{"noconn"}, false, {"ok"}, 1, 0, "LoadBlobVersion(Blob(4,5)): data not found", 1},
        {{"noconn"}, true, {"ok"}, 1, 1, "", 1},
        {{"false"}, false, {"ok"}, 1, 0, "LoadBlobVersion(Blob(4,5)): data not found", 0},
        {{"none"}, false, {}, 3, 0, "LoadBlobVersion(Blob(4,5)): data not found", 0},
    };
    for (const auto& c : cases) {
        // A new dispatcher drops the readers of the previous case; otherwise a second reader could
        // linger at level 1.
        dispatcher.Reset(new CReadDispatcher);
        CRef<CScriptedReader> first = Add(0, c.first, 3, c.first_skippable);
        CRef<CScriptedReader> second;
        if (!c.second.empty()) {
            second = Add(1, c.second);
        }
        CDiagCapture capture(eDiag_Warning);
        CTestRequestResult result(*dispatcher, *manager, *ds);
        // No reader sits at level 9, so finding 9 again afterwards shows that the dispatcher
        // restored the level it was given.
        result.SetLevel(9);
        std::string failure = Failure([&] {
            dispatcher->LoadBlobVersion(result, CBlob_id(4, 5));
        });
        std::string label = c.first[0] + (c.first_skippable ? "/skip" : "");
        EXPECT_EQ(failure, c.failure) << label;
        EXPECT_EQ(first->m_Calls, c.first_calls) << label;
        EXPECT_EQ(second ? second->m_Calls : 0u, c.second_calls) << label;
        size_t warnings = 0;
        // Other posts may be captured too, so only warnings with the dispatcher's own prefix
        // count; 28 is the length of that prefix.
        for (const auto& p : capture.Posts()) {
            warnings += p.severity == eDiag_Warning && !p.console &&
                p.text.compare(0, 28, "CReadDispatcher: Exception: ") == 0;
        }
        EXPECT_EQ(warnings, c.warnings) << label;
        EXPECT_EQ(result.GetLevel(), 9u) << label;
        // Every case asks for the same blob (4,5), so each gets a new manager and starts with
        // nothing known about it.
        manager.Reset(new CVBInfoManager(100));
    }
}

TEST_F(DispatcherTest, RepeatsWithoutCountingAreBounded)
{
    CRef<CScriptedReader> reader = Add(0, {"repeat"}, 2);
    CTestRequestResult result(*dispatcher, *manager, *ds);
    CDiagCapture capture;
    // A reader that always asks to repeat would otherwise loop for ever.
    EXPECT_EQ(Failure([&] { dispatcher->LoadBlobVersion(result, CBlob_id(1, 1)); }),
              "timed out");
    // With a retry limit of 2, the command gives up after four calls that did not count as
    // attempts.
    EXPECT_EQ(reader->m_Calls, 4u);
}

TEST_F(DispatcherTest, DoneCommandsAndMissingReaders)
{
    CTestRequestResult result(*dispatcher, *manager, *ds);
    EXPECT_EQ(Failure([&] { dispatcher->LoadBlobState(result, CBlob_id(1, 1)); }),
              "no reader loaded");
    CRef<CScriptedReader> reader = Add(0, {"ok"});
    dispatcher->LoadBlobState(result, CBlob_id(1, 1));
    dispatcher->LoadBlobState(result, CBlob_id(1, 1));
    // The second LoadBlobState found the state already in the result, so no reader was asked.
    EXPECT_EQ(reader->m_Calls, 1u);
    dispatcher->LoadSeq_idSeq_ids(result, CSeq_id_Handle::GetHandle("lcl|x"));
    EXPECT_TRUE(result.IsLoadedSeqIds(CSeq_id_Handle::GetHandle("lcl|x")));
    // Loaded ids answer the gi and the accession too.
    EXPECT_TRUE(result.IsLoadedGi(CSeq_id_Handle::GetHandle("lcl|x")));
    // A label is not derived from loaded ids here; it has to be loaded by its own command.
    EXPECT_FALSE(result.IsLoadedLabel(CSeq_id_Handle::GetHandle("lcl|x")));

    // Asked by the last reader: nobody is left to ask.
    CRef<CScriptedReader> only = Add(0, {"ok"});
    EXPECT_EQ(Failure([&] { dispatcher->LoadBlobVersion(result, CBlob_id(2, 2), only.GetPointer()); }),
              "LoadBlobVersion(Blob(2,2)): data not found");
    EXPECT_EQ(only->m_Calls, 0u);
    // This reader was never inserted, so there is no position to continue from. Only the failure
    // is checked, not its wording.
    CScriptedReader stranger;
    EXPECT_NE(Failure([&] { dispatcher->LoadBlobVersion(result, CBlob_id(2, 2), &stranger); }),
              "");

    // A null reader changes nothing; another at the level replaces it.
    dispatcher->InsertReader(0, CRef<CReader>());
    EXPECT_EQ(dispatcher->GetReaders().size(), 1u);
    // The reader added second took over level 0, and the null insert left it there.
    EXPECT_EQ(dispatcher->GetReaders().begin()->second.GetPointer(), only.GetPointer());
}

TEST_F(DispatcherTest, WritersBelowTheRequestLevel)
{
    dispatcher->InsertWriter(0, CRef<CWriter>(new CScriptedWriter));
    dispatcher->InsertWriter(2, CRef<CWriter>(new CScriptedWriter));
    CTestRequestResult result(*dispatcher, *manager, *ds);
    // A writer serves a request only from a level below the request's own. At level 0 there is
    // none, and at level 1 the writer at level 0 qualifies. The same writers offer nothing for
    // blobs, so the two lookups are separate.
    struct { CReaderRequestResult::TLevel level; bool id_writer; } cases[] = {
        {0, false}, {1, true}, {5, true},
    };
    for (const auto& c : cases) {
        result.SetLevel(c.level);
        EXPECT_EQ(result.GetIdWriter() != nullptr, c.id_writer) << c.level;
        EXPECT_EQ(result.GetBlobWriter(), nullptr);
    }
    // Empty handles and local ids are refused before any reader is asked; the bulk test below
    // relies on this.
    EXPECT_TRUE(CReadDispatcher::CannotProcess(CSeq_id_Handle()));
    EXPECT_TRUE(CReadDispatcher::CannotProcess(CSeq_id_Handle::GetHandle("lcl|x")));
    EXPECT_FALSE(CReadDispatcher::CannotProcess(CSeq_id_Handle::GetHandle("gi|5")));
}

TEST_F(DispatcherTest, StatisticsCountEveryReturnedAttempt)
{
    const CVBRequestStatistics& stat =
        CVBRequestStatistics::GetStatistics(CVBRequestStatistics::eStat_ResolveBlobState);
    // The counter is shared by the whole process, so the test measures the difference and not the
    // total.
    Uint8 before = stat.GetCount();
    Add(0, {"none", "ok"});
    CTestRequestResult result(*dispatcher, *manager, *ds);
    dispatcher->LoadBlobState(result, CBlob_id(3, 3));
    // Both attempts returned normally, the one that brought nothing and the one that succeeded,
    // and each adds one.
    EXPECT_EQ(stat.GetCount(), before + 2);

    CVBRequestStatistics local("resolved", "gis");
    // Three times 0.04 s make 0.120 s in all, or 40 ms each.
    local.AddTime(0.04);
    local.AddTime(0.04);
    local.AddTime(0.04);
    CDiagCapture capture;
    local.PrintStat();
    ASSERT_EQ(capture.Posted().size(), 1u);
    EXPECT_EQ(capture.Posted()[0].text, "VBLoader: resolved 3 gis in 0.120 s (40.000 ms/one)");
    CVBRequestStatistics blobs("loaded", "blob data");
    // Two blobs of 51200 bytes make 102400 bytes, or 100 kB of 1024 bytes. Over 0.5 s that is 200
    // kB/s. The size part is missing from the line above, where no size was added.
    blobs.AddTimeSize(0.25, 51200);
    blobs.AddTimeSize(0.25, 51200);
    blobs.PrintStat();
    EXPECT_EQ(capture.Posted()[1].text,
              "VBLoader: loaded 2 blob data in 0.500 s (250.000 ms/one) (100.00 kB 200.00 kB/s)");
}

TEST_F(DispatcherTest, BulkCommandsAreDoneWhenEveryIdIsFinished)
{
    // The reader serves no bulk request: what is finished is decided here.
    Add(0, {"none"});
    CTestRequestResult result(*dispatcher, *manager, *ds);
    CSeq_id_Handle a = CSeq_id_Handle::GetHandle("gi|1"), b = CSeq_id_Handle::GetHandle("gi|2"),
        c = CSeq_id_Handle::GetHandle("gi|3");
    CDataLoader::SGiFound missing;
    // Known to be missing is as good as loaded: in the third case b's flag is false, yet the
    // command has nothing left to do.
    result.SetLoadedGi(b, missing);
    // An empty request is done at once, and so is one holding only ids that cannot be processed.
    // The last case fails because a and c are neither loaded nor known to be missing.
    struct {
        CReader::TIds ids;
        std::vector<bool> loaded;
        const char* failure;
    } cases[] = {
        {{}, {}, ""},
        {{CSeq_id_Handle::GetHandle("lcl|x"), CSeq_id_Handle()}, {false, false}, ""},
        {{a, b, c}, {true, false, true}, ""},
        {{a, b, c}, {false, false, false}, "LoadGis(gi|1, gi|3 [3]): data not found"},
    };
    for (const auto& k : cases) {
        // A working copy, because the command takes the flags as something it may change and the
        // table entry is const.
        CReader::TLoaded loaded = k.loaded;
        CDataLoader::TGis gis(k.ids.size());
        EXPECT_EQ(Failure([&] { dispatcher->LoadGis(result, k.ids, loaded, gis); }), k.failure);
    }
    // Lengths may be skipped: nobody answering is no error.
    CReader::TLoaded loaded(1, false);
    CDataLoader::TSequenceLengths lengths(1);
    EXPECT_EQ(Failure([&] { dispatcher->LoadLengths(result, {a}, loaded, lengths); }), "");
    EXPECT_EQ(Failure([&] { dispatcher->LoadSeq_idTaxId(result, a); }), "");
}

TEST_F(DispatcherTest, SingleIdCommandsAndKnownMissingSequences)
{
    CRef<CScriptedReader> reader = Add(0, {"ok"});
    CTestRequestResult result(*dispatcher, *manager, *ds);
    CSeq_id_Handle id = CSeq_id_Handle::GetHandle("gi|8");
    dispatcher->LoadSeq_idGi(result, id);
    // The gi comes from the scripted reader's fixed answer, so it need not agree with the gi|8
    // asked for.
    EXPECT_EQ(result.GetLoadedGi(id).GetData().gi, 5);
    // The scripted reader cannot give labels: the default says so.
    EXPECT_EQ(Failure([&] { dispatcher->LoadSeq_idLabel(result, id); }),
              "LoadSeq_idLabel(gi|8): data not found");

    // Ids known to be empty make the blob ids known without a reader.
    CSeq_id_Handle gone = CSeq_id_Handle::GetHandle("gi|77");
    result.SetLoadedSeqIds(gone, CFixedSeq_ids(0));
    // Taken here so that calls made by the commands above do not count.
    size_t calls = reader->m_Calls;
    dispatcher->LoadSeq_idBlob_ids(result, gone, nullptr);
    EXPECT_EQ(reader->m_Calls, calls);
    EXPECT_TRUE(result.IsLoadedBlobIds(gone, nullptr));

    CReader::TIds ids{gone, CSeq_id_Handle::GetHandle("lcl|q")};
    CReader::TLoaded loaded(2, false);
    // A start value of -1 shows afterwards whether a state was written.
    CDataLoader::TSequenceStates states(2, -1);
    // True means that the id at this index needs no reader. The first is known to have no ids, so
    // its state gets the 0x80 bit while its loaded flag stays false. The second is a local id that
    // cannot be processed, so its state stays -1.
    EXPECT_TRUE(CReadDispatcher::SetBlobState(0, result, ids, loaded, states));
    EXPECT_EQ(states[0] & 0x80, 0x80);
    EXPECT_FALSE(loaded[0]);
    EXPECT_TRUE(CReadDispatcher::SetBlobState(1, result, ids, loaded, states));
    EXPECT_EQ(states[1], -1);
}
