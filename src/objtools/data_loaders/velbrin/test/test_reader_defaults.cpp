/*
 * Runs the base-class defaults of CReader with a writer at level 0 and a scripted reader at level
 * 1. Calls such as reader->CReader::LoadBlobs name the base class, so the default body runs, while
 * virtual calls made inside it still reach CScriptedReader, whose m_Calls shows whether it was
 * asked. What a default records is read back from the request result, and what it saves shows in
 * the counters of CCountingWriter.
 */
#include "scripted_reader.hpp"
#include "request_fixture.hpp"

#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/blob_info.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/objmgr_exception.hpp>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Counts what it is asked to keep.
class CCountingWriter : public CScriptedWriter
{
public:
    void SaveSeq_idSeq_ids(CReaderRequestResult&, const CSeq_id_Handle&) override
    { ++m_Saved["seq_ids"]; }
    void SaveSeq_idGi(CReaderRequestResult&, const CSeq_id_Handle&) override
    { ++m_Saved["gi"]; }
    void SaveSeq_idBlob_ids(CReaderRequestResult&, const CSeq_id_Handle&,
                            const SAnnotSelector*) override
    { ++m_Saved["blob_ids"]; }
    void SaveBlobState(CReaderRequestResult&, const CBlob_id&, int) override
    { ++m_Saved["state"]; }
    // Saves counted by kind; operator[] yields 0 for a kind not saved yet, so a test can ask for
    // it directly.
    std::map<std::string, int> m_Saved;
};

struct ReaderDefaultsTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    CRef<CDataSource> ds{new CDataSource};
    CRef<CCountingWriter> writer{new CCountingWriter};
    CRef<CScriptedReader> reader{new CScriptedReader};

    ReaderDefaultsTest(void)
    {
        // A save goes to a writer below the request's level, so tests that expect one set level 1
        // to reach the writer at 0.
        dispatcher->InsertWriter(0, CRef<CWriter>(writer.GetPointer()));
        dispatcher->InsertReader(1, CRef<CReader>(reader.GetPointer()));
    }
};

} // namespace

TEST_F(ReaderDefaultsTest, RecordingIsSavedOncePerRequest)
{
    CTestRequestResult result(*dispatcher, *manager, *ds);
    result.SetLevel(1);
    CSeq_id_Handle id = CSeq_id_Handle::GetHandle("gi|12");
    CDataLoader::SGiFound gi;
    gi.found = true;
    gi.gi = 12;
    // The first call records the gi and saves it; the second finds it on record and saves nothing,
    // so the same answer is not written twice in a request.
    reader->SetAndSaveSeq_idGi(result, id, gi);
    reader->SetAndSaveSeq_idGi(result, id, gi);
    EXPECT_EQ(1, writer->m_Saved["gi"]);

    // no writer below the request's level: recorded, not saved
    CTestRequestResult top(*dispatcher, *manager, *ds);
    top.SetLevel(0);
    CBlob_id blob(4, 40);
    reader->SetAndSaveBlobState(top, blob, 8);
    EXPECT_EQ(0, writer->m_Saved["state"]);
    EXPECT_EQ(8, top.GetLoadedBlobState(blob).GetData());
}

// A missing answer is an empty list whose state is the given one combined with 0xa0: 0x10 becomes
// 0xb0, and 0 becomes 0xa0. Reporting missing sequence ids also records and saves the missing blob
// ids.
TEST_F(ReaderDefaultsTest, NotFoundStatesCarryTheNoDataBits)
{
    CTestRequestResult result(*dispatcher, *manager, *ds);
    result.SetLevel(1);
    CSeq_id_Handle id = CSeq_id_Handle::GetHandle("gi|33");
    reader->SetAndSaveNoSeq_idSeq_ids(result, id, 0x10);
    CFixedSeq_ids ids = result.GetLoadedSeqIds(id).GetData();
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(0xb0, ids.GetState());
    CFixedBlob_ids blobs = result.GetLoadedBlobIds(id, nullptr).GetData();
    EXPECT_TRUE(blobs.empty());
    EXPECT_EQ(0xb0, blobs.GetState());
    EXPECT_EQ(1, writer->m_Saved["blob_ids"]);

    CBlob_id blob(4, 41);
    reader->SetAndSaveNoBlob(result, blob, 5, 0);
    EXPECT_EQ(0xa0, result.GetLoadedBlobState(blob).GetData());
    CLoadLockBlob lock(result, blob);
    // A blob known not to exist counts as loaded, which leaves nothing further to ask for.
    EXPECT_TRUE(lock.IsLoaded());
}

// A set flag in `loaded` marks an id as done. An empty list, ids already marked, and local or null
// ids all return true without a reader call; the flags of the last two stay clear because no
// answer was found.
TEST_F(ReaderDefaultsTest, BulkLoadsSkipWhatIsDoneOrCannotBeAsked)
{
    CTestRequestResult result(*dispatcher, *manager, *ds);
    CSeq_id_Handle a = CSeq_id_Handle::GetHandle("gi|1");
    CSeq_id_Handle local = CSeq_id_Handle::GetHandle("lcl|x");
    struct {
        CReader::TIds ids;
        std::vector<bool> before, after;
        size_t calls;
    } cases[] = {
        {{}, {}, {}, 0},
        {{a}, {true}, {true}, 0},
        {{local, CSeq_id_Handle()}, {false, false}, {false, false}, 0},
    };
    for (const auto& c : cases) {
        size_t calls = reader->m_Calls;
        CReader::TLoaded loaded = c.before;
        CDataLoader::TTaxIds taxids(c.ids.size(), 0);
        EXPECT_TRUE(reader->CReader::LoadTaxIds(result, c.ids, loaded, taxids));
        EXPECT_EQ(c.after, loaded);
        EXPECT_EQ(c.calls, reader->m_Calls - calls);
    }
    // a taxonomy id of -1 (no entry holds the id) leaves the flag clear
    result.SetLoadedBlobIds(a, nullptr, CFixedBlob_ids(0));
    CReader::TLoaded loaded(1, false);
    CDataLoader::TTaxIds taxids(1, 0);
    EXPECT_TRUE(reader->CReader::LoadTaxIds(result, {a}, loaded, taxids));
    EXPECT_FALSE(loaded[0]);
    EXPECT_EQ(-1, result.GetLoadedTaxId(a).GetData());
}

// Without a selector, or with one that names no accession, there is nothing to look up by, so the
// default returns false and leaves the reader alone.
TEST_F(ReaderDefaultsTest, NamedAnnotationIdsNeedAccessions)
{
    CTestRequestResult result(*dispatcher, *manager, *ds);
    CSeq_id_Handle a = CSeq_id_Handle::GetHandle("gi|2");
    SAnnotSelector plain;
    size_t calls = reader->m_Calls;
    EXPECT_FALSE(reader->CReader::LoadSeq_idBlob_ids(result, a, nullptr));
    EXPECT_FALSE(reader->CReader::LoadSeq_idBlob_ids(result, a, &plain));
    EXPECT_EQ(calls, reader->m_Calls);
    EXPECT_FALSE(reader->CReader::LoadChunks(result, CBlob_id(4, 1), {}));
    EXPECT_FALSE(reader->CReader::LoadChunks(result, CBlob_id(4, 1), {0, 1}));
}

TEST_F(ReaderDefaultsTest, AnnotationInfoBlobsAreMadeHereAndCounted)
{
    CTestRequestResult result(*dispatcher, *manager, *ds);
    CSeq_id_Handle a = CSeq_id_Handle::GetHandle("gi|2");
    CRef<CBlob_Annot_Info> annot(new CBlob_Annot_Info);
    annot->AddNamedAnnotName("NA1");
    CBlob_Info info(CConstRef<CBlob_id>(new CBlob_id(25, 9)), 8192);
    info.SetAnnotInfo(annot);
    // The ids must be on record before the lock below is made, since LoadBlobs works from the list
    // that lock gives it.
    result.SetLoadedBlobIds(a, nullptr, CFixedBlob_ids(std::vector<CBlob_Info>{info}, 0));
    CLoadLockBlobIds ids(result, a, nullptr);

    // the reader is never asked for it, and a second pass finds it loaded
    SAnnotSelector named;
    named.IncludeNamedAnnotAccession("NA1");
    size_t calls = reader->m_Calls;
    // True here means that this call loaded something. The first pass builds blob 25/9 from its
    // annotation info; the second has nothing left to do. LoadBlob differs: it answers true for a
    // blob that is already there.
    EXPECT_TRUE(reader->CReader::LoadBlobs(result, ids, 8192, &named));
    EXPECT_TRUE(CLoadLockBlob(result, CBlob_id(25, 9)).IsLoaded());
    EXPECT_FALSE(reader->CReader::LoadBlobs(result, ids, 8192, &named));
    EXPECT_TRUE(reader->CReader::LoadBlob(result, info));
    EXPECT_EQ(calls, reader->m_Calls);

    CBlob_Info other(CConstRef<CBlob_id>(new CBlob_id(25, 10)), 8192);
    other.SetAnnotInfo(annot);
    // This blob is in no recorded id list; the info alone is enough for LoadBlob.
    EXPECT_TRUE(reader->CReader::LoadBlob(result, other));
    EXPECT_TRUE(CLoadLockBlob(result, CBlob_id(25, 10)).IsLoaded());
}

// The first byte is the lowest: 70 73 32 49 gives 0x49327370, and four FF bytes give -1. Fewer
// than four bytes throw and give no partial value.
TEST(ReaderReadInt, FourBytesLeastSignificantFirst)
{
    struct {
        // Filled with an explicit length below, because a zero byte would end a plain literal.
        std::string bytes;
        int value;
        bool fails;
    } cases[] = {
        {std::string("\x01\x00\x00\x00", 4), 1, false},
        {std::string("\xff\xff\xff\xff", 4), -1, false},
        {std::string("\x70\x73\x32\x49", 4), 0x49327370, false},
        {std::string("\x01\x00\x00", 3), 0, true},
        {std::string(), 0, true},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        if (c.fails) {
            try {
                CReader::ReadInt(in);
                ADD_FAILURE() << c.bytes.size();
            } catch (const CLoaderException& e) {
                EXPECT_EQ("cannot read value", e.GetMsg());
            }
        } else {
            EXPECT_EQ(c.value, CReader::ReadInt(in));
        }
    }
    // what the writer puts is what the reader gets
    std::stringstream both;
    CWriter::WriteInt(both, -123456);
    EXPECT_EQ(-123456, CReader::ReadInt(both));
}
