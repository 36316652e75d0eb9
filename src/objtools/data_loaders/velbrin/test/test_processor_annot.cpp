// Every load in this process sees a gi offset of 1000: the offset is read
// once per process.

#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objtools/data_loaders/velbrin/blob_info.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>

#include "memory_blob_writer.hpp"
#include "request_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Runs during static initialisation, before main and so before a test can cause the offset to be
// read. The comma operator drops setenv's result and leaves true.
const bool kGiOffsetSet = (setenv("VELBRIN_GI_OFFSET", "1000", 1), true);

// The chunk in which a stub declares its annotations, with their data still to be loaded.
const int kStubChunk = 2147483647;

struct AnnotStubTest : public ::testing::Test
{
    CRef<CReadDispatcher> dispatcher{new CReadDispatcher};
    CRef<CDataSource> ds{new CDataSource};
    CRef<CVBInfoManager> manager{new CVBInfoManager(100)};
    // Must come after the three members it is built from, since members are initialised in the
    // order of declaration. It is also destroyed before them.
    CTestRequestResult result{*dispatcher, *manager, *ds};

    const CProcessor_ExtAnnot& ExtAnnot(void)
    {
        return dynamic_cast<const CProcessor_ExtAnnot&>(
            dispatcher->GetProcessor(CProcessor::eType_ExtAnnot));
    }
    // The local blob lock ends on return, but the reference stays good because the request result
    // keeps its own lock on the entry.
    CTSE_Info& Entry(const CBlob_id& blob_id)
    {
        CLoadLockBlob blob(result, blob_id);
        EXPECT_TRUE(blob.IsLoaded()) << blob_id.ToString();
        return *blob.GetTSE_LoadLock();
    }
    // Returns an empty string when f does not throw, which then fails the comparison with the
    // expected message. Exceptions of other types are not caught here.
    static std::string Error(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const CLoaderException& e) {
            EXPECT_EQ(CLoaderException::eLoaderFailed, e.GetErrCode());
            return e.GetMsg();
        }
        return std::string();
    }
};

SAnnotTypeSelector Feat(Uint2 subtype)
{
    SAnnotTypeSelector sel;
    sel.SetFeatSubtype(subtype);
    return sel;
}

// Drops the locations and keeps the types as a set, so comparisons do not depend on the order in
// which a chunk lists them.
std::set<SAnnotTypeSelector> Types(const CTSE_Chunk_Info::TAnnotTypes& types)
{
    std::set<SAnnotTypeSelector> ret;
    for (const auto& type : types) {
        ret.insert(type.first);
    }
    return ret;
}

} // namespace

TEST(ExtAnnotIds, OnlyTheListedSatellitesAreExternalAnnotations)
{
    // The two numbers count as a pair: sub-satellite 8 is external under 10 but not under 26, and
    // 1 is external under 26 but not under 10.
    struct {
        int sat, sub_sat;
        bool ext;
    } cases[] = {
        {26, 1, true}, {26, 4, true}, {10, 8, true}, {26, 16, true}, {26, 32, true},
        {26, 64, true}, {26, 128, true}, {26, 256, true}, {26, 512, true},
        {10, 1, false}, {26, 8, false}, {26, 0, false}, {26, 2, false}, {10, 4, false},
        {4, 1, false}, {25, 1, false},
    };
    for (const auto& c : cases) {
        CBlob_id id(c.sat, 7, c.sub_sat);
        // Without a chunk argument the blob id alone decides.
        EXPECT_EQ(c.ext, CProcessor_ExtAnnot::IsExtAnnot(id)) << id.ToString();
        EXPECT_EQ(c.ext, CProcessor_ExtAnnot::IsExtAnnot(id, kStubChunk)) << id.ToString();
        // only the stub's own chunk is an external-annotation chunk
        EXPECT_FALSE(CProcessor_ExtAnnot::IsExtAnnot(id, -1)) << id.ToString();
        EXPECT_FALSE(CProcessor_ExtAnnot::IsExtAnnot(id, 0)) << id.ToString();
    }
    // an external-annotation blob matches whatever annotation info says
    CRef<CBlob_Annot_Info> named(new CBlob_Annot_Info);
    named->AddNamedAnnotName("NA5");
    CBlob_Info ext(CConstRef<CBlob_id>(new CBlob_id(26, 7, 1)), 32);
    ext.SetAnnotInfo(named);
    EXPECT_TRUE(ext.Matches(32, nullptr));
}

TEST_F(AnnotStubTest, ExternalAnnotationStubDeclaresItsSatellitesAnnotations)
{
    // Graph annotations are selected by annotation type, not by a feature subtype like the other
    // rows.
    const SAnnotTypeSelector graph(3);
    struct {
        int sat, sub_sat, key;
        const char* name;
        const char* db;
        std::set<SAnnotTypeSelector> types;
        TGi gi;
    } cases[] = {
        {26, 1, 5, "SNP", "Annot:SNP", {Feat(71)}, 1005},
        {26, 4, 5, "SNP", "Annot:SNP graph", {graph}, 1005},
        {10, 8, 6, "KVX", "Annot:KVX", {Feat(83), Feat(86)}, 1006},
        {26, 16, 7, "MGC", "Annot:MGC", {Feat(38)}, 1007},
        {26, 32, 8, "HPRD", "Annot:HPRD", {Feat(86)}, 1008},
        {26, 64, 9, "STS", "Annot:STS", {Feat(64)}, 1009},
        {26, 128, 10, "tRNA", "Annot:tRNA", {Feat(11)}, 1010},
        {26, 256, 11, "other", "Annot:microRNA", {Feat(95), Feat(16)}, 1011},
        {26, 512, 12, "Exon", "Annot:Exon", {Feat(29)}, 1012},
        // gi 0 is not offset
        {26, 1, 0, "SNP", "Annot:SNP", {Feat(71)}, 0},
    };
    ASSERT_TRUE(kGiOffsetSet);
    // The expected gis below rest on this offset: key 5 must come out as gi 1005.
    ASSERT_EQ(1000, CProcessor::GetGiOffset());
    for (const auto& c : cases) {
        // The key is the middle argument here, but the last number in the table.
        CBlob_id blob_id(c.sat, c.key, c.sub_sat);
        // Chunk -1 stands for the main blob. No blob data is passed in; the stub is built from the
        // blob id alone.
        ExtAnnot().Process(result, blob_id, -1);
        CTSE_Info& entry = Entry(blob_id);
        EXPECT_EQ(c.name, entry.GetName().GetName());
        const CTSE_Chunk_Info& chunk = entry.GetSplitInfo().GetChunk(kStubChunk);
        // The chunk announces its annotations but stays unloaded, so the data can be fetched when
        // it is needed.
        EXPECT_FALSE(chunk.IsLoaded());

        const CTSE_Chunk_Info::TAnnotContents& contents = chunk.x_GetAnnotContents();
        ASSERT_EQ(1u, contents.size()) << blob_id.ToString();
        EXPECT_EQ(c.name, contents.begin()->first.GetName());
        EXPECT_EQ(c.types, Types(contents.begin()->second)) << blob_id.ToString();
        for (const auto& type : contents.begin()->second) {
            // The whole stub is about one sequence, so a type has a single location, the shifted
            // gi.
            ASSERT_EQ(1u, type.second.size());
            EXPECT_EQ(CSeq_id_Handle::GetHandle(c.gi), type.second.front().first);
        }
        // The chunk also declares a sequence id: a general id with the satellite's database name
        // and the shifted gi as its tag, for example "Annot:SNP" with 1005.
        CSeq_id general;
        general.SetGeneral().SetDb(c.db);
        general.SetGeneral().SetTag().SetId8(c.gi);
        CTSE_Chunk_Info::TBioseqIds ids;
        chunk.GetBioseqsIds(ids);
        EXPECT_EQ(CTSE_Chunk_Info::TBioseqIds{CSeq_id_Handle::GetHandle(general)}, ids)
            << blob_id.ToString();
    }
}

TEST_F(AnnotStubTest, ExternalAnnotationRefusals)
{
    // The first refusal is for a blob that is not an external annotation, the second for a proper
    // one with a chunk other than -1. The number after the slash in the message is that chunk.
    EXPECT_EQ("CProcessor_ExtAnnot: bad blob Blob(4,1)/-1",
              Error([&] { ExtAnnot().Process(result, CBlob_id(4, 1), -1); }));
    EXPECT_EQ("CProcessor_ExtAnnot: bad blob Blob(26,5,sub=1)/0",
              Error([&] { ExtAnnot().Process(result, CBlob_id(26, 5, 1), 0); }));
    // The first load succeeds and leaves split info on the entry; repeating it within the same
    // request is refused.
    ExtAnnot().Process(result, CBlob_id(26, 5, 1), -1);
    EXPECT_EQ("CProcessor_ExtAnnot: double load of Blob(26,5,sub=1)/-1",
              Error([&] { ExtAnnot().Process(result, CBlob_id(26, 5, 1), -1); }));
}

TEST_F(AnnotStubTest, ExternalAnnotationIsStoredAsItsTagAlone)
{
    // The test keeps its own reference to the writer, so it can look at what was stored after the
    // dispatcher has used it.
    CRef<CMemoryBlobWriter> writer(new CMemoryBlobWriter);
    dispatcher->InsertWriter(0, CRef<CWriter>(writer.GetPointer()));
    CRef<CScriptedReader> reader(new CScriptedReader);
    dispatcher->InsertReader(1, CRef<CReader>(reader.GetPointer()));
    // Places the request at the reader's level, with the writer at level 0 below it as the place
    // to store the blob.
    result.SetLevel(1);

    // the stream is not read: the stored form has nothing after the tag
    CBlob_id blob_id(26, 5, 1);
    std::istringstream in("left alone");
    ExtAnnot().ProcessStream(result, blob_id, -1, in);
    // A failed stream would give -1, so 0 shows both that nothing was read and that the stream is
    // still in a good state.
    EXPECT_EQ(0, int(in.tellg()));
    EXPECT_TRUE(Entry(blob_id).HasSplitInfo());

    // the version was made known before the blob was stored
    CLoadLockBlobVersion version(result, blob_id, eAlreadyLoaded);
    // With eAlreadyLoaded the lock is empty unless the version is there already, so this shows
    // that processing the blob recorded it.
    ASSERT_TRUE(version);
    EXPECT_EQ(7, version.GetData());
    ASSERT_EQ(1u, writer->m_Stored.size());
    // The tag is the type 12 and then the magic 0x45413236, each with its lowest byte first, so
    // the magic reads 62AE. The literal is split because the hex escape would otherwise swallow
    // the digits after it, and the length is given because of the zero bytes.
    EXPECT_EQ(std::string("\x0c\x00\x00\x00" "62AE", 8), writer->m_Stored["26.5/-1"]);
}

TEST_F(AnnotStubTest, AnnotationInfoStubDeclaresWhatTheInfoDescribes)
{
    CRef<CBlob_Annot_Info> annot(new CBlob_Annot_Info);
    // a zoomed name does not name the entry; a later plain one does
    annot->AddAnnotInfo(*FromText<CID2S_Seq_annot_Info>(
        "ID2S-Seq-annot-Info ::= { name \"NA1@@100\", graph NULL,"
        " seq-loc whole-gi 5 }"));
    annot->AddAnnotInfo(*FromText<CID2S_Seq_annot_Info>(
        "ID2S-Seq-annot-Info ::= { name \"NA1\", align NULL, feat { { type 0 },"
        " { type 1, subtypes { 1, 2 } }, { type 3 } }, seq-loc whole-gi 6 }"));
    annot->AddAnnotInfo(*FromText<CID2S_Seq_annot_Info>(
        "ID2S-Seq-annot-Info ::= { name \"NA2@@5\", graph NULL, seq-loc whole-gi 7 }"));
    CBlob_Info info(CConstRef<CBlob_id>(new CBlob_id(25, 9)), 8192);
    info.SetAnnotInfo(annot);
    // Works from the blob info alone: the annotation descriptions take the place of data that has
    // not been read.
    CProcessor_AnnotInfo::LoadBlob(result, info);

    CTSE_Info& entry = Entry(CBlob_id(25, 9));
    EXPECT_EQ("NA1", entry.GetName().GetName());
    const CTSE_Chunk_Info& chunk = entry.GetSplitInfo().GetChunk(kStubChunk);
    EXPECT_FALSE(chunk.IsLoaded());
    const CTSE_Chunk_Info::TAnnotContents& contents = chunk.x_GetAnnotContents();
    // A zoomed name counts as a name of its own, so NA1 and NA1@@100 are separate entries.
    ASSERT_EQ(3u, contents.size());

    // Selects feature type 3 as a whole, because its description lists no subtypes; Feat would
    // select a single subtype.
    SAnnotTypeSelector cdregion;
    cdregion.SetFeatType(3);
    // For NA1, the align entry and the feature entry of type 0 account for the selectors 2 and 6,
    // and type 1 is split into its subtypes 1 and 2. The gis stay as they are in the info: 5 is
    // not shifted to 1005, although the offset is in force.
    struct {
        const char* name;
        std::set<SAnnotTypeSelector> types;
        TGi gi;
    } expected[] = {
        {"NA1@@100", {SAnnotTypeSelector(3)}, 5},
        {"NA1", {SAnnotTypeSelector(2), SAnnotTypeSelector(6), Feat(1), Feat(2), cdregion}, 6},
        {"NA2@@5", {SAnnotTypeSelector(3)}, 7},
    };
    for (const auto& e : expected) {
        // Looked up by name, so the order of the entries in the chunk does not matter.
        auto it = contents.find(CAnnotName(e.name));
        ASSERT_NE(contents.end(), it) << e.name;
        EXPECT_EQ(e.types, Types(it->second)) << e.name;
        for (const auto& type : it->second) {
            ASSERT_EQ(1u, type.second.size());
            EXPECT_EQ(CSeq_id_Handle::GetHandle(e.gi), type.second.front().first);
        }
    }

    // The entry already has its stub from the first call, so the same info is refused the second
    // time.
    EXPECT_EQ("CProcessor_AnnotInfo: double load of Blob(25,9)",
              Error([&] { CProcessor_AnnotInfo::LoadBlob(result, info); }));
}
