/*
 * Runs a data loader's requests against a scripted reader that answers from in-memory tables and
 * logs what it was asked, so a test can check both the answer and the requests that produced it.
 * The fixture registers a fresh loader around a CTableReader for each test; the test fills the
 * tables, calls the loader and compares Log(). Reading the log empties it, so each comparison
 * covers the requests made since the previous one. Tables have to be filled before the first
 * question about an id, because the loader caches answers. Later tests also cover split chunks,
 * annotation stubs and descriptors taken from a WGS master record.
 */
#include "memory_blob_writer.hpp"
#include "scripted_reader.hpp"

#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>

#include <objmgr/objmgr_exception.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/tse_handle.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/objistr.hpp>
#include <serial/serial.hpp>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

CSeq_id_Handle Id(const std::string& text)
{
    return CSeq_id_Handle::GetHandle(text);
}

// Parses ASN.1 text into a protein of three residues. A taxid of zero or less leaves out the
// source descriptor, so the entry then says nothing about taxonomy.
CRef<CSeq_entry> Entry(int gi, int taxid)
{
    std::string text = "Seq-entry ::= seq { id { gi " + std::to_string(gi) + " }, ";
    if (taxid > 0) {
        text += "descr { source { org { db { { db \"taxon\", tag id " +
            std::to_string(taxid) + " } } } } }, ";
    }
    text += "inst { repr raw, mol aa, length 3, seq-data iupacaa \"MKV\" } }";
    CRef<CSeq_entry> entry(new CSeq_entry);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(entry.GetPointer(), entry->GetThisTypeInfo());
    return entry;
}

// One bioseq under three ids, with the local id first, the gi second and the accession last. The
// order lets a test see that the id asked about is chosen by quality and not by position.
CRef<CSeq_entry> MultiIdEntry(void)
{
    const std::string text = "Seq-entry ::= seq { id { local str \"x\", gi 5, embl {"
        " accession \"AB1\", version 1 } }, inst { repr raw, mol aa, length 3,"
        " seq-data iupacaa \"MKV\" } }";
    CRef<CSeq_entry> entry(new CSeq_entry);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(entry.GetPointer(), entry->GetThisTypeInfo());
    return entry;
}

// A nucleotide record whose accession fits the WGS pattern: AAAA, then 01 as the project version,
// then 000123. CProcessor::AddWGSMaster can derive the master AAAA00000000.1 from it.
CRef<CSeq_entry> WGSEntry(void)
{
    return FromText<CSeq_entry>("Seq-entry ::= seq { id { velbrin { accession"
                                " \"AAAA01000123\" } }, inst { repr raw, mol dna, length 3,"
                                " seq-data iupacna \"ACG\" } }");
}

/// Answers from tables and logs what it was asked.
class CTableReader : public CScriptedReader
{
public:
    // One row of a blob list. The contents are a bit mask as built by x_MakeContentMask, for
    // example 1 for the core, 32 for external annotations and 8192 for named annotation
    // accessions.
    struct SBlob {
        int sat_key;
        int contents;
    };
    // The state belongs to the list as a whole and is reported for the id; the state of a single
    // blob comes from m_BlobStates instead.
    struct SList {
        int state;
        std::vector<SBlob> blobs;
    };

    std::map<std::string, int> m_TaxIds;      // absent: -1
    std::map<std::string, TSeqPos> m_Lengths; // absent: not answered
    std::map<std::string, SList> m_Lists;     // absent: not found
    // Read with operator[], so a key that is not listed gets state 0 and loads normally.
    std::map<int, int> m_BlobStates;          // sat key -> state; 32 loads no data
    // The default matches no sat key used in the tests, so MultiIdEntry() is served just where a
    // test sets this.
    int m_MultiIdKey = -1;
    std::map<int, int> m_EntryTaxIds;         // sat key -> tax id of the entry's bioseq
    std::map<int, std::string> m_AnnotNames;  // sat key -> its one named annotation
    std::map<int, CRef<CSeq_entry> > m_Entries; // sat key -> entry read by the Seq-entry kind
    // One line per reader call in call order, written before the tables are looked up except for
    // chunks, whose line is complete after the loop. Calls that find nothing are therefore logged
    // too.
    std::vector<std::string> m_Log;

    // Answers with the id itself plus gi|77, a value no caller passes in, so a test can tell that
    // its own list was replaced.
    bool LoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& id) override
    {
        m_Log.push_back("ids " + id.AsString());
        CLoadLockSeqIds lock(result, id);
        lock.SetLoaded(CFixedSeq_ids({id, Id("gi|77")}, 0), VBL::eExpiration_Regular);
        return true;
    }
    // An unknown id gets a stored -1 rather than no answer, which is what keeps the loader from
    // asking for it a second time.
    bool LoadSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& id) override
    {
        m_Log.push_back("taxid " + id.AsString());
        auto it = m_TaxIds.find(id.AsString());
        result.SetLoadedTaxId(id, it == m_TaxIds.end() ? -1 : it->second);
        return true;
    }
    // Follows the bulk contract: a slot is filled just when it is not yet loaded and its id can be
    // processed, and other slots keep their values. Unknown ids count as answered here, with -1
    // both cached and marked loaded.
    bool LoadTaxIds(CReaderRequestResult& result, const TIds& ids, TLoaded& loaded,
                    CDataLoader::TTaxIds& ret) override
    {
        m_Log.push_back("taxids");
        for (size_t i = 0; i < ids.size(); ++i) {
            if (!loaded[i] && !CReadDispatcher::CannotProcess(ids[i])) {
                auto it = m_TaxIds.find(ids[i].AsString());
                ret[i] = it == m_TaxIds.end() ? -1 : it->second;
                result.SetLoadedTaxId(ids[i], ret[i]);
                loaded[i] = true;
            }
        }
        return true;
    }
    // Gives every open slot the length 1 without looking at m_Lengths, since the bulk tests check
    // whether a request was made and not its values.
    bool LoadLengths(CReaderRequestResult&, const TIds& ids, TLoaded& loaded,
                     CDataLoader::TSequenceLengths& ret) override
    {
        m_Log.push_back("lengths");
        for (size_t i = 0; i < ids.size(); ++i) {
            if (!loaded[i] && !CReadDispatcher::CannotProcess(ids[i])) {
                ret[i] = 1;
                loaded[i] = true;
            }
        }
        return true;
    }
    // Returns true even when the table has no length, leaving nothing stored. GetSequenceLength()
    // then reports 0, as the unresolved length test expects.
    bool LoadSequenceLength(CReaderRequestResult& result, const CSeq_id_Handle& id) override
    {
        m_Log.push_back("length " + id.AsString());
        auto it = m_Lengths.find(id.AsString());
        if (it != m_Lengths.end()) {
            result.SetLoadedLength(id, it->second);
        }
        return true;
    }
    // Logs the id followed by each named accession and its zoom level, such as "blobids gi|5
    // NA3@4", so tests can see how the selector was built. The answer is stored under the id
    // together with the selector.
    bool LoadSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& id,
                            const SAnnotSelector* sel) override
    {
        std::string accs;
        if (sel && sel->GetNamedAnnotAccessions()) {
            for (const auto& acc : *sel->GetNamedAnnotAccessions()) {
                accs += " " + acc.first + "@" + std::to_string(acc.second);
            }
        }
        m_Log.push_back("blobids " + id.AsString() + accs);
        auto it = m_Lists.find(id.AsString());
        if (it == m_Lists.end()) {
            result.SetLoadedBlobIds(id, sel, CFixedBlob_ids(0));
            return true;
        }
        std::vector<CBlob_Info> infos;
        for (const SBlob& b : it->second.blobs) {
            // Every listed blob gets sat 4, which is why the tests expect ids of the form
            // CBlob_id(4, key).
            infos.emplace_back(CConstRef<CBlob_id>(new CBlob_id(4, b.sat_key)), b.contents);
            // Annotation information is attached just for keys in m_AnnotNames. With it the loader
            // can build a stub entry from the list alone, without a LoadBlob call.
            auto name = m_AnnotNames.find(b.sat_key);
            if (name != m_AnnotNames.end()) {
                CRef<CBlob_Annot_Info> annot(new CBlob_Annot_Info);
                annot->AddNamedAnnotName(name->second);
                // The location is fixed to the whole of gi 5 whatever id was asked about, so this
                // table suits tests that ask about gi|5.
                annot->AddAnnotInfo(*FromText<CID2S_Seq_annot_Info>(
                    "ID2S-Seq-annot-Info ::= { name \"" + name->second +
                    "\", graph NULL, seq-loc whole-gi 5 }"));
                infos.back().SetAnnotInfo(annot);
            }
        }
        result.SetLoadedBlobIds(id, sel, CFixedBlob_ids(infos, it->second.state));
        return true;
    }
    using CScriptedReader::LoadBlob;
    // Tries four sources in order: external annotation ids go to their processor, keys in
    // m_Entries go through the Seq-entry processor, a no-data state stores an absent blob, and any
    // other key gets a generated entry. A key in m_Entries therefore ignores m_BlobStates.
    bool LoadBlob(CReaderRequestResult& result, const CBlob_id& blob_id) override
    {
        m_Log.push_back("blob " + std::to_string(blob_id.GetSatKey()));
        if (CProcessor_ExtAnnot::IsExtAnnot(blob_id)) {
            // The cast to a reference throws std::bad_cast if the dispatcher holds another
            // processor under this type, so a wrong registration fails loudly.
            dynamic_cast<const CProcessor_ExtAnnot&>(
                GetDispatcher()->GetProcessor(CProcessor::eType_ExtAnnot))
                .Process(result, blob_id, -1);
            return true;
        }
        auto entry = m_Entries.find(blob_id.GetSatKey());
        if (entry != m_Entries.end()) {
            // as a reader hands a Seq-entry it received to its processor
            std::string bytes = Serialize(*entry->second, eSerial_AsnBinary);
            std::istringstream in(bytes);
            // Version and state are recorded before the processor runs, because the stream holds
            // just the serialized entry and carries neither.
            result.SetLoadedBlobVersion(blob_id, 1);
            result.SetLoadedBlobState(blob_id, 0);
            GetDispatcher()->GetProcessor(CProcessor::eType_SE)
                .ProcessStream(result, blob_id, -1, in);
            return true;
        }
        int state = m_BlobStates[blob_id.GetSatKey()];
        // This bit, 32, means there is nothing to load, so no entry is built. Other states, such
        // as the 4 of a dead blob, fall through and still get an entry.
        if (state & CDataLoader::fBlobState_NoData) {
            result.SetNoBlob(blob_id, state);
            return true;
        }
        result.SetLoadedBlobState(blob_id, state);
        CLoadLockSetter setter(result, blob_id);
        // The lock may show a blob that is already loaded; its entry is then left alone instead of
        // being set twice.
        if (!setter.IsLoaded()) {
            // The sat key doubles as the gi of the generated entry: blob 9 holds gi 9, and blob
            // 501 holds gi 501 even if it was listed for gi 5.
            setter.SetSeq_entry(blob_id.GetSatKey() == m_MultiIdKey
                                ? *MultiIdEntry()
                                : *Entry(blob_id.GetSatKey(), m_EntryTaxIds[blob_id.GetSatKey()]));
            setter.SetLoaded();
        }
        return true;
    }
    // Forwards to the bulk call, so a single chunk is logged in the same form, for example "chunks
    // 20: 3".
    bool LoadChunk(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id) override
    {
        return LoadChunks(result, blob_id, TChunkIds{chunk_id});
    }
    // Marks the chunks loaded without giving them data and logs one line per call. Ids on one line
    // therefore came in one request, which is how the grouping test tells them apart.
    bool LoadChunks(CReaderRequestResult& result, const CBlob_id& blob_id,
                    const TChunkIds& chunk_ids) override
    {
        std::string text = "chunks " + std::to_string(blob_id.GetSatKey()) + ":";
        for (int id : chunk_ids) {
            text += " " + std::to_string(id);
            CLoadLockSetter setter(result, blob_id, id);
            if (!setter.IsLoaded()) {
                setter.SetLoaded();
            }
        }
        m_Log.push_back(text);
        return true;
    }

    // Joins the lines with "; " and clears the log, so calling it without using the result
    // discards what earlier steps asked.
    std::string Log(void)
    {
        std::string out;
        for (const std::string& line : m_Log) {
            out += (out.empty() ? "" : "; ") + line;
        }
        m_Log.clear();
        return out;
    }
};

struct RequestsTest : public ::testing::Test
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    // A raw pointer handed to the loader in SetUp() and not deleted here. Tests that revoke the
    // loaders and need a table reader afterwards create a new one instead of reusing this.
    CTableReader* reader = new CTableReader;
    CVBDataLoader* loader = nullptr;

    // Runs once before the first test of the suite, so the mappers are already off when the first
    // loader is registered.
    static void SetUpTestSuite(void) { SwitchOffServiceMappers(); }
    void SetUp(void) override
    {
        loader = CVBDataLoader::RegisterInObjectManager(*om, reader, CObjectManager::eNonDefault)
            .GetLoader();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs with a
        // null loader.
        ASSERT_TRUE(loader);
    }
    // The object manager is a shared instance, so a loader left registered would still be there in
    // the next test.
    void TearDown(void) override { om->RevokeAllDataLoaders(); }
};

} // namespace

TEST_F(RequestsTest, RequestResultAnswersWithTheLoadersSettings)
{
    CVBReaderRequestResult result(loader, Id("gi|5"));
    EXPECT_EQ(result.GetLoaderPtr(), loader);
    EXPECT_EQ(result.GetIdExpirationTimeout(VBL::eExpiration_Regular), 7200u);
    // The configured timeout belongs to the regular type alone. The other type stays at 5, and the
    // next test checks that it still does after the setting is changed to 60.
    EXPECT_EQ(result.GetIdExpirationTimeout(VBL::EExpirationType(1)), 5u);
    EXPECT_TRUE(result.GetAddWGSMasterDescr());
    // Compares addresses: requests have to share the loader's own mutex pool, since separate pools
    // would not keep two requests from loading the same thing at once.
    EXPECT_EQ(&static_cast<CInitMutexPool&>(result), &loader->GetMutexPool());
    std::vector<CBlob_id> loaded;
    result.GetLoadedBlob_ids(Id("gi|5"), loaded);
    EXPECT_TRUE(loaded.empty());
    EXPECT_THROW(CVBReaderRequestResult(nullptr, Id("gi|5")), CCoreException);
}

TEST_F(RequestsTest, ConfiguredIdTimeoutAndLoadedBlobIds)
{
    om->RevokeAllDataLoaders();
    RegisterScriptedDrivers();
    TPluginManagerParamTree tree;
    TPluginManagerParamTree* node = CVBDataLoader::GetLoaderParams(&tree);
    CVBDataLoader::SetParam(node, "ReaderName", "scripted");
    CVBDataLoader::SetParam(node, "ID_EXPIRATION_TIMEOUT", "60");
    CVBDataLoader::SetParam(node, "ADD_WGS_MASTER", "false");
    CVBDataLoader* configured = CVBDataLoader::RegisterInObjectManager(
        *om, &tree, CObjectManager::eNonDefault).GetLoader();
    CVBReaderRequestResult result(configured, CSeq_id_Handle());
    EXPECT_EQ(result.GetIdExpirationTimeout(VBL::eExpiration_Regular), 60u);
    EXPECT_EQ(result.GetIdExpirationTimeout(VBL::EExpirationType(1)), 5u);
    EXPECT_FALSE(result.GetAddWGSMasterDescr());

    // An entry put into the loader's data source is listed under its id.
    CBlob_id blob(4, 5);
    {
        CLoadLockSetter setter(result, blob);
        setter.SetSeq_entry(*Entry(5, 0));
        setter.SetLoaded();
    }
    // Starts with an unrelated id to show that GetLoadedBlob_ids() appends. The list grows from
    // one to two and the new blob comes second.
    std::vector<CBlob_id> loaded{CBlob_id(1, 1)};
    result.GetLoadedBlob_ids(Id("gi|5"), loaded);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1], blob);
    EXPECT_EQ(configured->GetRealBlobId(*result.GetTSE_LoadLockIfLoaded(blob)), blob);
    EXPECT_FALSE(result.GetTSE_LoadLockIfLoaded(CBlob_id(4, 6)));
}

// A local id has no meaning to the reader, so each question must return its "unknown" value
// without a request; the empty log at the end covers all of them.
TEST_F(RequestsTest, SingleIdQuestionsOfLocalIdsAskNothing)
{
    CSeq_id_Handle local = Id("lcl|x");
    CDataLoader::TIds ids{local};
    loader->GetIds(local, ids);
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_FALSE(loader->GetAccVerFound(local).found);
    EXPECT_FALSE(loader->GetGiFound(local).found);
    EXPECT_EQ(loader->GetLabel(local), "");
    EXPECT_EQ(loader->GetTaxId(local), -1);
    // This is the largest 32-bit unsigned value and means that no length is known. It differs from
    // the 0 given for an id that was asked about and not resolved.
    EXPECT_EQ(loader->GetSequenceLength(local), 4294967295u);
    EXPECT_FALSE(loader->GetSequenceTypeFound(local).found);
    EXPECT_FALSE(loader->GetSequenceHashFound(local).hash_known);
    // 160 is 128 + 32, and 32 is the no-data bit. An id missing from the reader's lists reports
    // the same state.
    EXPECT_EQ(loader->GetSequenceState(local), 160);
    EXPECT_FALSE(loader->GetBlobId(local));
    EXPECT_FALSE(loader->GetBlobId(CSeq_id_Handle()));
    EXPECT_EQ(reader->Log(), "");
}

// The caller's two ids are overwritten, not extended, and the repeated call is served from the
// cache, so each question shows up once in the log.
TEST_F(RequestsTest, SingleIdQuestionsLoadOnceAndReplace)
{
    CDataLoader::TIds ids{Id("gi|1"), Id("gi|2")};
    loader->GetIds(Id("gi|5"), ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], Id("gi|5"));
    EXPECT_EQ(ids[1], Id("gi|77"));
    loader->GetIds(Id("gi|5"), ids);
    EXPECT_EQ(reader->Log(), "ids gi|5");

    reader->m_Lengths["gi|5"] = 300;
    EXPECT_EQ(loader->GetSequenceLength(Id("gi|5")), 300u);
    EXPECT_EQ(loader->GetSequenceLength(Id("gi|5")), 300u);
    EXPECT_EQ(reader->Log(), "length gi|5");
}

TEST_F(RequestsTest, UnresolvedLengthIsZeroAndStatesComeFromTheBlobList)
{
    EXPECT_EQ(loader->GetSequenceLength(Id("gi|6")), 0u);
    reader->m_Lists["gi|7"] = {3, {{70, 1}}};
    EXPECT_EQ(loader->GetSequenceState(Id("gi|7")), 3);
    EXPECT_EQ(loader->GetSequenceState(Id("gi|8")), 160);   // not found
}

// Neither id needs asking at first: gi|1 is already marked loaded and lcl|a cannot be processed.
// The value 9 is a marker that shows the result slots were not touched.
TEST_F(RequestsTest, BulkRequestsWithNothingToAskMakeNoRequest)
{
    CDataLoader::TIds ids{Id("gi|1"), Id("lcl|a")};
    CDataLoader::TLoaded loaded{true, false};
    CDataLoader::TSequenceLengths lengths(2, 9);
    loader->GetSequenceLengths(ids, loaded, lengths);
    CDataLoader::TTaxIds taxids(2, 9);
    loader->GetTaxIds(ids, loaded, taxids);
    CDataLoader::TIds none;
    CDataLoader::TLoaded none_loaded;
    loader->GetSequenceLengths(none, none_loaded, lengths);
    EXPECT_EQ(reader->Log(), "");
    EXPECT_EQ(lengths, CDataLoader::TSequenceLengths(2, 9));

    // With gi|1 open again there is one id to ask about, which is enough for one bulk request.
    loaded = {false, false};
    loader->GetSequenceLengths(ids, loaded, lengths);
    EXPECT_EQ(reader->Log(), "lengths");
}

TEST_F(RequestsTest, UnknownTaxIdsTakeTheSingleIdPath)
{
    reader->m_TaxIds = {{"gi|1", 11}, {"gi|3", 33}, {"gi|5", 55}};
    CDataLoader::TIds ids{Id("gi|1"), Id("gi|2"), Id("gi|3"), Id("gi|4"), Id("gi|5")};
    CDataLoader::TLoaded loaded(5, false);
    CDataLoader::TTaxIds taxids(5, 0);
    loader->GetTaxIds(ids, loaded, taxids);
    EXPECT_EQ(taxids, (CDataLoader::TTaxIds{11, -1, 33, -1, 55}));
    // The reader marked all five slots loaded, yet the two that ended with -1 must come back as
    // not loaded, so a caller can still try another source for them.
    EXPECT_EQ(loaded, (CDataLoader::TLoaded{true, false, true, false, true}));
    // The two unknown ones went the single-id way (their -1 is cached) and
    // each looked for its core entry.
    EXPECT_EQ(reader->Log(), "taxids; blobids gi|2; blobids gi|4");
}

// The reader's -1 is not final. The loader looks up the blob list, loads blob 8 because its
// contents have the core bit, and takes 4321 from the source descriptor of that entry.
TEST_F(RequestsTest, TaxIdFallsBackToTheLoadedEntry)
{
    reader->m_Lists["gi|8"] = {0, {{8, 1}}};
    reader->m_EntryTaxIds[8] = 4321;
    EXPECT_EQ(loader->GetTaxId(Id("gi|8")), 4321);
    EXPECT_EQ(reader->Log(), "taxid gi|8; blobids gi|8; blob 8");
    EXPECT_EQ(loader->GetTaxId(Id("gi|10")), -1);   // no entry either
    reader->m_TaxIds["gi|9"] = 42;
    EXPECT_EQ(loader->GetTaxId(Id("gi|9")), 42);
}

// For gi|5 the first blob has contents 32 and is passed over. Blob 51 has 1 | 4 = 5, which
// includes the core bit, so it wins over the later blob 52. For gi|6 no blob has bit 1 and the
// result is null.
TEST_F(RequestsTest, BlobIdIsTheFirstBlobWithTheCore)
{
    reader->m_Lists["gi|5"] = {0, {{50, 32}, {51, 1 | 4}, {52, 1}}};
    reader->m_Lists["gi|6"] = {0, {{60, 32}, {61, 16}}};
    CDataLoader::TBlobId blob = loader->GetBlobId(Id("gi|5"));
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->ToString(), CBlob_id(4, 51).ToString());
    EXPECT_FALSE(loader->GetBlobId(Id("gi|6")));
    CConstRef<CSeqref> ref = loader->GetSatSatkey(Id("gi|5"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->GetSat(), 4);
    EXPECT_EQ(ref->GetSatKey(), 51);
    EXPECT_FALSE(loader->GetSatSatkey(Id("gi|6")));
}

// Takes a blob id from sat and sat key to a key, to a string and back. An empty key and a key of
// another id class fail differently: the first with a CCoreException, the second with
// std::bad_cast.
TEST_F(RequestsTest, BlobIdHelpers)
{
    EXPECT_TRUE(loader->CanGetBlobById());
    CDataLoader::TBlobId made = loader->GetBlobIdFromSatSatKey(4, 123, 0);
    CBlob_id real = loader->GetRealBlobId(CBlobIdKey(made));
    EXPECT_EQ(real.GetSat(), 4);
    EXPECT_EQ(real.GetSubSat(), 0);
    EXPECT_EQ(real.GetSatKey(), 123);
    CDataLoader::TBlobId parsed = loader->GetBlobIdFromString(made->ToString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(loader->GetRealBlobId(CBlobIdKey(parsed)), real);
    EXPECT_THROW(loader->GetRealBlobId(CBlobIdKey()), CCoreException);
    EXPECT_THROW(loader->GetRealBlobId(CBlobIdKey(new CBlobIdInt(3))), std::bad_cast);
    EXPECT_EQ(loader->GetBlobVersion(CBlobIdKey(made)), 7);
}

TEST_F(RequestsTest, ContentMasks)
{
    // Indexed by the numeric value of EChoice, so reordering the enum breaks the test. Some
    // entries are unions of their neighbours: 16 + 1024 + 128 = 1168, and 8224 + 34816 + 16640 =
    // 59680. The final 0 is a kind that requests nothing.
    const int expected[] = {1183, 1183, 1, 1, 12, 16, 1024, 128, 1168, 8224, 34816,
                            16640, 59680, 4672, 65535, 0};
    for (int kind = 0; kind < 16; ++kind) {
        EXPECT_EQ(loader->x_MakeContentMask(CDataLoader::EChoice(kind)), expected[kind])
            << kind;
    }
    CDataLoader::SRequestDetails details;
    details.m_SeqDataRange = CDataLoader::SRequestDetails::TRange(0, 10);
    EXPECT_EQ(loader->x_MakeContentMask(details), 8);
    CDataLoader::SRequestDetails feats;
    feats.m_AnnotTypes[CAnnotName()].insert(SAnnotTypeSelector(CSeq_annot::C_Data::e_Ftable));
    // Limiting the features to external blobs gives 32 alone, while allowing all blob types gives
    // 16 + 32 + 64 = 112.
    feats.m_AnnotBlobTypes = CDataLoader::SRequestDetails::fBlobAnnots_External;
    EXPECT_EQ(loader->x_MakeContentMask(feats), 32);
    feats.m_AnnotBlobTypes = CDataLoader::SRequestDetails::fBlobAnnots_All;
    EXPECT_EQ(loader->x_MakeContentMask(feats), 16 | 32 | 64);
}

// A list state of 32 gives an empty result for every kind tried. With 48, which is 32 + 16, a
// request for external annotations still comes back empty but a request for the blob throws with
// the state attached.
TEST_F(RequestsTest, RecordsFollowTheBlobListsState)
{
    reader->m_Lists["gi|5"] = {32, {{50, 1183}}};
    reader->m_Lists["gi|6"] = {48, {{60, 1183}}};
    reader->m_Lists["gi|7"] = {0, {{70, 1183}, {71, 32}, {72, 16}}};
    reader->m_BlobStates[72] = 32;

    EXPECT_TRUE(loader->GetRecords(Id("gi|7"), CDataLoader::eLoadOrphanAnnots).empty());
    // The sum is 4672, the value for one of the kinds in the mask table. These bits, a mask of
    // zero and a local id are all turned away before the reader is asked.
    EXPECT_TRUE(loader->x_GetRecords(Id("gi|7"), 64 | 512 | 4096, nullptr).empty());
    EXPECT_TRUE(loader->GetRecords(Id("gi|7"), CDataLoader::EChoice(15)).empty());
    EXPECT_TRUE(loader->GetRecords(Id("lcl|x"), CDataLoader::eLoadBlob).empty());
    EXPECT_EQ(reader->Log(), "");

    for (auto kind : {CDataLoader::eLoadBlob, CDataLoader::eLoadExtAnnots}) {
        EXPECT_TRUE(loader->GetRecords(Id("gi|5"), kind).empty());
    }
    EXPECT_TRUE(loader->GetRecords(Id("gi|6"), CDataLoader::eLoadExtAnnots).empty());
    try {
        loader->GetRecords(Id("gi|6"), CDataLoader::eLoadBlob);
        ADD_FAILURE();
    } catch (const CBlobStateException& e) {
        EXPECT_EQ(e.GetMsg(), "blob state error for gi|6");
        EXPECT_EQ(e.GetBlobState(), 48);
    }
    // Drops the lines for gi|5 and gi|6 so that the next check sees just the requests for gi|7.
    reader->Log();

    // Only the matching, loaded blobs come back.
    CDataLoader::TTSE_LockSet locks = loader->GetRecords(Id("gi|7"), CDataLoader::eLoadCore);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(loader->GetRealBlobId(**locks.begin()), CBlob_id(4, 70));
    EXPECT_EQ(reader->Log(), "blobids gi|7; blob 70");
    // The whole-blob request also covers bit 16, so it reaches blob 72, whose state is 32. The
    // error names the blob here and not the id, since the list itself was good.
    try {
        loader->GetRecords(Id("gi|7"), CDataLoader::eLoadBlob);
        ADD_FAILURE();
    } catch (const CBlobStateException& e) {
        EXPECT_EQ(e.GetMsg(), "blob state error for " + CBlob_id(4, 72).ToString());
    }
}

TEST_F(RequestsTest, ScopeSeesTheLoadedEntry)
{
    reader->m_Lists["gi|5"] = {0, {{5, 1183}}};
    reader->m_Lengths["gi|5"] = 3;
    CScope scope(*om);
    // The loader is registered as non-default, so the scope does not use it until it is added by
    // name.
    scope.AddDataLoader(loader->GetName());
    CBioseq_Handle bh = scope.GetBioseqHandle(Id("gi|5"));
    ASSERT_TRUE(bh);
    EXPECT_EQ(bh.GetBioseqLength(), 3u);
    EXPECT_EQ(scope.GetSequenceLength(Id("gi|5")), 3u);
}

TEST_F(RequestsTest, OrphanAnnotsFollowTheFlags)
{
    // Blob 50 holds external annotations and blob 51 named accessions, so the blobs that get
    // loaded show which of the two flags took effect. The named one also needs a selector that
    // names an accession.
    const std::map<std::string, CTableReader::SList> lists{{"gi|5", {0, {{50, 32}, {51, 8192}}}}};
    SAnnotSelector named;
    named.IncludeNamedAnnotAccession("NA1");
    struct Case {
        bool external, named_acc;
        const SAnnotSelector* sel;
        const char* log;
    } cases[] = {
        {true, true, &named, "blob 50; blob 51"},
        {false, true, &named, "blob 51"},
        {true, false, nullptr, "blob 50"},
        {false, false, &named, ""},
    };
    for (const Case& c : cases) {
        // Each case needs its own loader because the flags are read from the parameters when it is
        // registered.
        om->RevokeAllDataLoaders();
        TPluginManagerParamTree tree;
        TPluginManagerParamTree* node = CVBDataLoader::GetLoaderParams(&tree);
        CVBDataLoader::SetParam(node, "ALWAYS_LOAD_EXTERNAL", c.external ? "true" : "false");
        CVBDataLoader::SetParam(node, "ALWAYS_LOAD_NAMED_ACC", c.named_acc ? "true" : "false");
        CVBLoaderParams params(&tree);
        CTableReader* table = new CTableReader;
        table->m_Lists = lists;
        params.SetReaderPtr(table);
        CVBDataLoader* l = CVBDataLoader::RegisterInObjectManager(
            *om, params, CObjectManager::eNonDefault).GetLoader();
        l->GetOrphanAnnotRecords(Id("gi|5"), c.sel);
        std::string log = table->Log();
        // Cuts off the leading "blobids" line; searching for "blob " with the space does not match
        // it. If no blob was loaded, find() returns npos and min() turns that into the log's size,
        // which yields an empty string instead of an exception.
        std::string blobs = log.substr(std::min(log.size(), log.find("blob ")));
        EXPECT_EQ(blobs, c.log) << c.external << c.named_acc;
    }
}

// Without a name the loader asks for NA* at zoom level 0. A plain name is asked for with -1, and
// the number after "@@" is passed on, so "NA3@@4" becomes NA3@4. The selectors differ, so no
// answer is reused for the next call.
TEST_F(RequestsTest, NamedAnnotAccessionsAskWithZoomLevels)
{
    reader->m_Lists["gi|5"] = {0, {{50, 8192}}};
    EXPECT_TRUE(loader->GetNamedAnnotAccessions(Id("gi|5")).empty());
    loader->GetNamedAnnotAccessions(Id("gi|5"), "NA2");
    loader->GetNamedAnnotAccessions(Id("gi|5"), "NA3@@4");
    EXPECT_EQ(reader->Log(), "blobids gi|5 NA*@0; blobids gi|5 NA2@-1; blobids gi|5 NA3@4");
    reader->m_Lists["gi|6"] = {48, {{60, 1}}};
    EXPECT_THROW(loader->GetNamedAnnotAccessions(Id("gi|6")), CBlobStateException);
}

TEST_F(RequestsTest, ExternalRecordsOfABioseqTryTheBestIdFirst)
{
    // The entry of blob 500 holds one bioseq known as lcl|x, gi 5 and AB1.1.
    reader->m_MultiIdKey = 500;
    CTSE_Lock tse = loader->GetBlobById(CBlobIdKey(loader->GetBlobIdFromSatSatKey(4, 500)));
    CConstRef<CBioseq_Info> bioseq = tse->FindMatchingBioseq(Id("gi|5"));
    ASSERT_TRUE(bioseq);
    reader->Log();

    // The gi has no blob: the walk ends there, the accession is not tried.
    EXPECT_TRUE(loader->GetExternalRecords(*bioseq).empty());
    EXPECT_EQ(reader->Log(), "blobids gi|5");

    // The bioseq and the lock belong to the loader that is about to be revoked, so they are
    // released first. A new loader is needed because the old one has already cached the empty
    // answer for gi|5.
    bioseq.Reset();
    tse.Reset();
    om->RevokeAllDataLoaders();
    reader = new CTableReader;
    reader->m_MultiIdKey = 500;
    // Blob 500 is the core and blob 501 the external annotations, so just 501 may come back.
    reader->m_Lists["gi|5"] = {0, {{500, 1}, {501, 32}}};
    loader = CVBDataLoader::RegisterInObjectManager(*om, reader, CObjectManager::eNonDefault)
        .GetLoader();
    tse = loader->GetBlobById(CBlobIdKey(loader->GetBlobIdFromSatSatKey(4, 500)));
    bioseq = tse->FindMatchingBioseq(Id("gi|5"));
    reader->Log();
    CDataLoader::TTSE_LockSet ext = loader->GetExternalRecords(*bioseq);
    ASSERT_EQ(ext.size(), 1u);
    EXPECT_EQ(loader->GetRealBlobId(**ext.begin()), CBlob_id(4, 501));
    EXPECT_EQ(reader->Log(), "blobids gi|5; blob 501");
}

TEST_F(RequestsTest, ConflictsPreferLiveEntries)
{
    reader->m_Lists["gi|5"] = {0, {{1, 1183}, {2, 1183}, {3, 1183}}};
    // State 4 marks blob 1 as dead, but it still loads, which gives the conflict one dead and two
    // live entries to choose from.
    reader->m_BlobStates = {{1, 4}, {2, 0}, {3, 0}};
    CDataLoader::TTSE_LockSet locks = loader->GetRecords(Id("gi|5"), CDataLoader::eLoadBlob);
    ASSERT_EQ(locks.size(), 3u);
    std::map<int, CTSE_Lock> by_key;
    for (const CTSE_Lock& lock : locks) {
        by_key[loader->GetRealBlobId(*lock).GetSatKey()] = lock;
    }
    CDataLoader::TTSE_LockSet dead_live{by_key[1], by_key[2]};
    CTSE_Lock chosen = loader->ResolveConflict(Id("gi|5"), dead_live);
    EXPECT_FALSE(chosen->IsDead());
    CDataLoader::TTSE_LockSet live{by_key[2], by_key[3]};
    // With two live entries there is nothing to prefer, so the first in the order of the lock set
    // is taken. An empty set gives an empty lock.
    EXPECT_EQ(loader->ResolveConflict(Id("gi|5"), live), *live.begin());
    EXPECT_FALSE(loader->ResolveConflict(Id("gi|5"), CDataLoader::TTSE_LockSet()));
}

TEST_F(RequestsTest, BlobByIdLoadsOnce)
{
    CDataLoader::TBlobId blob = loader->GetBlobIdFromSatSatKey(4, 9, 0);
    CTSE_Lock lock = loader->GetBlobById(CBlobIdKey(blob));
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->FindMatchingBioseq(Id("gi|9")));
    loader->GetBlobById(CBlobIdKey(blob));
    EXPECT_EQ(reader->Log(), "blob 9");
}

TEST_F(RequestsTest, BatchesTakeTheCoreBlobsOfProcessableIds)
{
    reader->m_Lists["gi|5"] = {0, {{50, 32}, {51, 1183}}};
    CDataLoader::TTSE_LockSets sets;
    // Indexing creates an empty lock set under the id, and that is how an id is put into the
    // batch.
    sets[Id("lcl|a")];
    loader->GetBlobs(sets);
    EXPECT_EQ(reader->Log(), "");
    EXPECT_TRUE(sets[Id("lcl|a")].empty());

    sets[Id("gi|5")];
    loader->GetBlobs(sets);
    // Blob 50 has contents 32 and is left out; 1183 includes bit 1, so blob 51 is the one taken.
    ASSERT_EQ(sets[Id("gi|5")].size(), 1u);
    EXPECT_EQ(loader->GetRealBlobId(**sets[Id("gi|5")].begin()), CBlob_id(4, 51));
    EXPECT_TRUE(sets[Id("lcl|a")].empty());
}

TEST_F(RequestsTest, ChunksAreGroupedByBlob)
{
    // Split entries 10 and 20, loaded with their chunks not yet loaded;
    // entry 10 is a WGS record with its master's descriptor chunk.
    CVBReaderRequestResult result(loader, CSeq_id_Handle());
    // Keyed by sat key and chunk id, since chunk ids are unique within a blob but not between
    // blobs.
    std::map<std::pair<int, int>, CRef<CTSE_Chunk_Info> > made;
    for (const auto& blob : {std::make_pair(10, std::vector<int>{5}),
                             std::make_pair(20, std::vector<int>{1, 2})}) {
        CLoadLockSetter setter(result, CBlob_id(4, blob.first));
        for (int id : blob.second) {
            CRef<CTSE_Chunk_Info> c(new CTSE_Chunk_Info(id));
            setter.GetSplitInfo().AddChunk(*c);
            made[{blob.first, id}] = c;
        }
        if (blob.first == 10) {
            setter.SetSeq_entry(*WGSEntry());
            // The entry must be set first, because the master accession is derived from its ids,
            // and the chunk has to be in place before SetLoaded() publishes the entry.
            CProcessor::AddWGSMaster(setter);
            made[{10, 2147483646}].Reset(&setter.GetSplitInfo().GetChunk(2147483646));
        } else {
            setter.SetSeq_entry(*Entry(blob.first, 0));
        }
        setter.SetLoaded();
    }
    // The chunks of the two blobs are interleaved on purpose. Both chunks of blob 20 must still
    // arrive in a single request.
    CDataLoader::TChunkSet chunks{made[{20, 1}], made[{10, 5}], made[{20, 2}],
                                  made[{10, 2147483646}]};
    loader->GetChunks(chunks);
    // the master chunk asks for its master record, not for a chunk
    EXPECT_EQ(reader->Log(), "blobids vb|AAAA00000000.1|; chunks 10: 5; chunks 20: 1 2");
    // The tables hold no blobs for this master, yet its chunk still ends up loaded, so a missing
    // master does not leave the chunk pending.
    EXPECT_TRUE(chunks[3]->IsLoaded());
    // One at a time, the same way.
    CRef<CTSE_Chunk_Info> single(new CTSE_Chunk_Info(3));
    {
        CLoadLockBlob blob(result, CBlob_id(4, 20));
        blob.GetTSE_LoadLock()->GetSplitInfo().AddChunk(*single);
    }
    loader->GetChunk(single);
    EXPECT_EQ(reader->Log(), "chunks 20: 3");
    EXPECT_TRUE(single->IsLoaded());

    loader->GetChunks(CDataLoader::TChunkSet());
    EXPECT_EQ(reader->Log(), "");
    EXPECT_THROW(loader->GetChunks(CDataLoader::TChunkSet{CDataLoader::TChunk()}),
                 CCoreException);
}

TEST_F(RequestsTest, EntriesOfAnotherSourceAreNotMine)
{
    CScope scope(*om);
    CSeq_entry_Handle seh = scope.AddTopLevelSeqEntry(*Entry(3, 0));
    const CTSE_Info& foreign = seh.GetTSE_Handle().x_GetTSE_Info();
    // Returns the message of a loader exception, or an empty string if nothing was thrown, which
    // then fails the comparison. Other exception types pass through and fail the test.
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const CLoaderException& e) {
            return e.GetMsg();
        }
        return std::string();
    };
    EXPECT_EQ(message([&] { loader->GetRealBlobId(foreign); }), "not mine TSE");
    CTSE_Lock lock;
    // Locks the scope's own entry directly, which gives ResolveConflict() a lock that did not come
    // from this loader.
    lock.x_Relock(&foreign);
    EXPECT_EQ(message([&] {
        loader->ResolveConflict(Id("gi|3"), CDataLoader::TTSE_LockSet{lock});
    }), "not mine TSE");
}

namespace {

CRef<CSeq_entry> EntryFromText(const std::string& text)
{
    return FromText<CSeq_entry>("Seq-entry ::= " + text);
}

// The stub chunk has the largest int as its id, one above the 2147483646 of the WGS master chunk,
// so the two can be told apart in one entry.
const CTSE_Chunk_Info& StubChunk(const CTSE_Lock& tse)
{
    return tse->GetSplitInfo().GetChunk(2147483647);
}

// GetChunk() throws for an unknown id instead of returning null, so the exception is the normal
// answer for an entry that is split but has no master chunk.
bool HasMasterChunk(const CTSE_Info& entry)
{
    if (!entry.HasSplitInfo()) {
        return false;
    }
    try {
        entry.GetSplitInfo().GetChunk(2147483646);
        return true;
    } catch (const CObjMgrException&) {
        return false;
    }
}

} // namespace

TEST_F(RequestsTest, ExternalAnnotationStubLoadsItsChunkOnDemand)
{
    // Sat 26 with sub-sat 1 is an external annotation id. The reader passes it to its processor,
    // which builds an entry named "SNP" with a pending stub chunk.
    CTSE_Lock tse = loader->GetBlobById(CBlobIdKey(loader->GetBlobIdFromSatSatKey(26, 5, 1)));
    ASSERT_TRUE(tse);
    EXPECT_EQ(tse->GetName().GetName(), "SNP");
    EXPECT_FALSE(StubChunk(tse).IsLoaded());
    EXPECT_EQ(reader->Log(), "blob 5");
    StubChunk(tse).Load();
    EXPECT_TRUE(StubChunk(tse).IsLoaded());
    EXPECT_EQ(reader->Log(), "chunks 5: 2147483647");
}

TEST_F(RequestsTest, AnnotationInfoStubLoadsItsChunkOnDemand)
{
    // Blob 60 is described by annotation information: it is never fetched.
    reader->m_Lists["gi|5"] = {0, {{60, 8192}}};
    reader->m_AnnotNames[60] = "NA1";
    SAnnotSelector named;
    named.IncludeNamedAnnotAccession("NA1");
    // The mask 8192 matches the contents of blob 60. The missing "blob 60" line in the log below
    // shows that the stub came from the list's annotation information.
    CDataLoader::TTSE_LockSet locks = loader->x_GetRecords(Id("gi|5"), 8192, &named);
    ASSERT_EQ(locks.size(), 1u);
    const CTSE_Lock& tse = *locks.begin();
    EXPECT_EQ(tse->GetName().GetName(), "NA1");
    EXPECT_FALSE(StubChunk(tse).IsLoaded());
    EXPECT_EQ(reader->Log(), "blobids gi|5 NA1@0");
    StubChunk(tse).Load();
    EXPECT_TRUE(StubChunk(tse).IsLoaded());
    EXPECT_EQ(reader->Log(), "chunks 60: 2147483647");
}

TEST_F(RequestsTest, WGSMasterDescriptorsLoadOnDemand)
{
    // The entry has a comment and a user object of its own; of the master's
    // descriptors only those of other choices and the listed user types
    // come over, and a title never does.
    reader->m_Entries[500] = EntryFromText(
        "seq { id { velbrin { accession \"AAAA01000123\" } }, descr { comment \"own\","
        " user { type str \"Other\", data { } } },"
        " inst { repr raw, mol dna, length 3, seq-data iupacna \"ACG\" } }");
    // The key is the master's id: the letters AAAA, zeros for the digits, and version 1 taken from
    // the "01" in the contig's accession.
    reader->m_Lists["vb|AAAA00000000.1|"] = {0, {{600, 1183}}};
    reader->m_Entries[600] = EntryFromText(
        "seq { id { velbrin { accession \"AAAA00000000\", version 1 } }, descr {"
        " title \"master\", comment \"master's\", user { type str \"DBLink\", data { } },"
        " user { type str \"Other master\", data { } }, molinfo { biomol genomic } },"
        " inst { repr virtual, mol dna, length 3 } }");
    CTSE_Lock tse = loader->GetBlobById(CBlobIdKey(loader->GetBlobIdFromSatSatKey(4, 500)));
    ASSERT_TRUE(tse);
    const CTSE_Chunk_Info& master = tse->GetSplitInfo().GetChunk(2147483646);
    EXPECT_FALSE(master.IsLoaded());
    // Loading the contig adds the master chunk but does not look for the master yet.
    EXPECT_EQ(reader->Log(), "blob 500");

    CConstRef<CBioseq_Info> bioseq = tse->FindMatchingBioseq(Id("AAAA01000123"));
    ASSERT_TRUE(bioseq);
    std::vector<std::string> descr;
    // Reaching the bioseq and walking its descriptors is what pulls in the master; there is no
    // explicit Load() call.
    for (const CRef<CSeqdesc>& desc : bioseq->GetDescr().Get()) {
        descr.push_back(desc->IsUser() ? "user " + desc->GetUser().GetType().GetStr()
                                       : std::to_string(int(desc->Which())));
    }
    EXPECT_TRUE(master.IsLoaded());
    EXPECT_EQ(reader->Log(), "blobids vb|AAAA00000000.1|; blob 600");
    // The entry's own two descriptors come first. The master's comment is dropped because a
    // comment (7) is already present, and "Other master" is not a listed user type. DBLink and the
    // molinfo (24) come over.
    EXPECT_EQ(descr, (std::vector<std::string>{"7", "user Other", "user DBLink", "24"}));
}

TEST_F(RequestsTest, WGSMasterIsTheFirstIdOfTheProjectPattern)
{
    // A matching id has four letters, two digits of project version and six more digits.
    // AAAB02000007 gives AAAB00000000.2, and a prefix such as NZ_ is kept. No master chunk is made
    // for a project version of 00, for twelve digits, for another accession shape or for a gi
    // alone.
    struct {
        const char* ids;
        const char* master;   // empty: no master chunk
    } cases[] = {
        {"velbrin { accession \"AAAA01000123\" }", "vb|AAAA00000000.1|"},
        // the version of the id is not the project's
        {"velbrin { accession \"AAAC01000123\", version 3 }", "vb|AAAC00000000.1|"},
        {"other { accession \"NZ_AAAA01000001\" }", "qrb|NZ_AAAA00000000.1|"},
        {"local str \"x\", gi 5, velbrin { accession \"AAAB02000007\" }", "vb|AAAB00000000.2|"},
        {"velbrin { accession \"AAAA00000000\" }", ""},
        {"velbrin { accession \"AAAA00000123\" }", ""},
        {"velbrin { accession \"AAAA010001234567\" }", ""},
        {"velbrin { accession \"U12345\" }", ""},
        {"gi 5", ""},
    };
    // every master differs: the loader keeps what it was told of one
    int key = 700;
    for (const auto& c : cases) {
        CVBReaderRequestResult result(loader, CSeq_id_Handle());
        // Every case gets a new sat key, so its setter starts with a blob that is not loaded.
        CBlob_id blob_id(4, ++key);
        CLoadLockSetter setter(result, blob_id);
        setter.SetSeq_entry(*EntryFromText(std::string("seq { id { ") + c.ids +
                                           " }, inst { repr raw, mol dna, length 3,"
                                           " seq-data iupacna \"ACG\" } }"));
        CProcessor::AddWGSMaster(setter);
        setter.SetLoaded();
        CLoadLockBlob blob(result, blob_id);
        const CTSE_Info& entry = *blob.GetTSE_LoadLock();
        bool has_chunk = HasMasterChunk(entry);
        ASSERT_EQ(has_chunk, *c.master != 0) << c.ids;
        if (has_chunk) {
            // Loading the chunk is the only way to see which master was derived; the reader has no
            // list for it, so the log holds the lookup and no blob.
            loader->GetChunk(CRef<CTSE_Chunk_Info>(
                &blob.GetTSE_LoadLock()->GetSplitInfo().GetChunk(2147483646)));
            EXPECT_EQ(reader->Log(), std::string("blobids ") + c.master) << c.ids;
        }
    }
}

TEST_F(RequestsTest, NoWGSMasterWhenTheLoaderIsNotToAddIt)
{
    om->RevokeAllDataLoaders();
    TPluginManagerParamTree tree;
    TPluginManagerParamTree* node = CVBDataLoader::GetLoaderParams(&tree);
    CVBDataLoader::SetParam(node, "ADD_WGS_MASTER", "false");
    CVBLoaderParams params(&tree);
    CTableReader* table = new CTableReader;
    // The same kind of record, delivered through the Seq-entry processor, gets a master chunk when
    // the setting is on, so its absence here comes from ADD_WGS_MASTER.
    table->m_Entries[500] = WGSEntry();
    params.SetReaderPtr(table);
    CVBDataLoader* l = CVBDataLoader::RegisterInObjectManager(
        *om, params, CObjectManager::eNonDefault).GetLoader();
    CTSE_Lock tse = l->GetBlobById(CBlobIdKey(l->GetBlobIdFromSatSatKey(4, 500)));
    ASSERT_TRUE(tse);
    // The entry itself has to load as usual; the setting removes just the extra chunk.
    EXPECT_TRUE(tse->FindMatchingBioseq(Id("AAAA01000123")));
    EXPECT_FALSE(HasMasterChunk(*tse));
}
