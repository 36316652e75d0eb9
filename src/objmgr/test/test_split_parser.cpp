// The split parser over good and bad split descriptions from a peer: what
// each description declares, the refusals, all-or-nothing attaching, and
// chunk data loaded through a loader that parses what it serves.

#include "test_data_loader.hpp"
#include "split_test_loader.hpp"

#include <objmgr/split_parser.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <corelib/vorndiag.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

typedef CTSE_Chunk_Info::TRange TRange;
typedef std::vector<std::pair<std::string, TRange> > TLocs;

class CPostCatcher : public CDiagHandler
{
public:
    CPostCatcher(void) : m_Old(GetDiagHandler(true)) { SetDiagHandler(this, false); }
    ~CPostCatcher(void) { SetDiagHandler(m_Old, true); }
    void Post(const SDiagMessage& mess) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Posts.push_back(std::to_string(mess.m_ErrCode) + "." +
                          std::to_string(mess.m_ErrSubCode) + " " +
                          std::string(mess.m_Text, mess.m_TextLength));
    }
    std::vector<std::string> Take(void)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        std::vector<std::string> ret;
        ret.swap(m_Posts);
        return ret;
    }

private:
    CDiagHandler*            m_Old;
    std::mutex               m_Mutex;
    std::vector<std::string> m_Posts;
};

CRef<CTSE_Chunk_Info> ParseChunk(const std::string& content)
{
    return CSplitParser::Parse(*ReadObject<CID2S_Chunk_Info>(
        "ID2S-Chunk-Info ::= { id 1, content { " + content + " } }"));
}

TLocs Locs(const CTSE_Chunk_Info::TLocationSet& set)
{
    TLocs ret;
    for (const auto& loc : set) {
        ret.push_back(std::make_pair(loc.first.AsString(), loc.second));
    }
    return ret;
}

std::vector<std::string> Ids(const CTSE_Chunk_Info& chunk)
{
    std::vector<CSeq_id_Handle> ids;
    chunk.GetBioseqsIds(ids);
    std::vector<std::string> ret;
    for (const auto& id : ids) {
        ret.push_back(id.AsString());
    }
    return ret;
}

SAnnotTypeSelector FeatType(int type)
{
    SAnnotTypeSelector sel;
    sel.SetFeatType(Uint1(type));
    return sel;
}

const TRange kWhole = TRange::GetWhole();

} // namespace

TEST(SplitParser, LocationsOfSequenceData)
{
    struct SCase {
        const char* loc;
        TLocs expected;
    } cases[] = {
        { "whole-gi 5", { {"gi|5", kWhole} } },
        { "whole-seq-id local str \"A\"", { {"lcl|A", kWhole} } },
        { "whole-gi-range { start 100, count 3 }",
          { {"gi|100", kWhole}, {"gi|101", kWhole}, {"gi|102", kWhole} } },
        { "whole-gi-range { start 100, count 0 }", {} },
        { "gi-interval { gi 5, start 10, length 5 }", { {"gi|5", TRange(10, 15)} } },
        { "seq-id-interval { seq-id local str \"A\", start 0, length 1 }",
          { {"lcl|A", TRange(0, 1)} } },
        { "gi-ints { gi 5, ints { { start 1, length 2 }, { start 8, length 1 } } }",
          { {"gi|5", TRange(1, 3)}, {"gi|5", TRange(8, 9)} } },
        { "seq-id-ints { seq-id local str \"A\", ints { { start 4, length 4 } } }",
          { {"lcl|A", TRange(4, 8)} } },
        { "loc-set { whole-gi 5, loc-set { gi-interval { gi 6, start 0, length 2 } } }",
          { {"gi|5", kWhole}, {"gi|6", TRange(0, 2)} } },
        // the last position a range can end at
        { "gi-interval { gi 5, start 4294967290, length 5 }",
          { {"gi|5", TRange(4294967290u, 4294967295u)} } },
    };
    for (const auto& c : cases) {
        CRef<CTSE_Chunk_Info> chunk = ParseChunk(std::string("seq-data ") + c.loc);
        EXPECT_EQ(c.expected, Locs(chunk->GetSeqDataLocations())) << c.loc;
    }
}

TEST(SplitParser, AnnotationTypesAndFeatureIds)
{
    CRef<CTSE_Chunk_Info> chunk = ParseChunk(
        "seq-annot { name \"\", align NULL, feat { { type 0 }, { type 3 }, "
        "  { type 1, subtypes { 1 } } }, seq-loc whole-gi 5 }, "
        "seq-annot { name \"snp\", graph NULL, seq-loc whole-gi 6 }, "
        "feat-ids { { feat-types { { type 0 } }, xref-types { { type 3 } }, "
        "  local-ids { 7, 8 }, local-str-ids { \"x\" } } }");
    const CTSE_Chunk_Info::TAnnotContents& contents = chunk->x_GetAnnotContents();
    ASSERT_EQ(2u, contents.size());
    const CTSE_Chunk_Info::TAnnotTypes& unnamed = contents.at(CAnnotName());
    SAnnotTypeSelector table(CSeq_annot::C_Data::e_Seq_table);
    SAnnotTypeSelector gene;
    gene.SetFeatSubtype(1);
    for (const auto& type : { SAnnotTypeSelector(CSeq_annot::C_Data::e_Align), table,
                              FeatType(3), gene }) {
        ASSERT_TRUE(unnamed.count(type)) << int(type.GetAnnotType()) << " "
                                         << int(type.GetFeatType());
        EXPECT_EQ((TLocs{ {"gi|5", kWhole} }), Locs(unnamed.at(type)));
    }
    EXPECT_EQ(4u, unnamed.size());
    EXPECT_TRUE(contents.at(CAnnotName("snp")).count(
        SAnnotTypeSelector(CSeq_annot::C_Data::e_Graph)));

    // in feature ids a type 0 is the feature type 0, not a table
    EXPECT_TRUE(chunk->x_HasExplicitFeatIds());
    const CTSE_Chunk_Info::SFeatIds& own = chunk->x_GetFeatIds().at(FeatType(0));
    EXPECT_EQ((std::vector<int>{7, 8}), own.m_IntIds);
    EXPECT_EQ((std::list<std::string>{"x"}), own.m_StrIds);
    EXPECT_EQ((std::vector<int>{7, 8}), chunk->x_GetXrefIds().at(FeatType(3)).m_IntIds);

    // declaring ids with empty lists still makes the chunk's ids explicit
    EXPECT_TRUE(ParseChunk("feat-ids { { } }")->x_HasExplicitFeatIds());
    EXPECT_FALSE(ParseChunk("seq-annot { align NULL, seq-loc whole-gi 5 }")
                 ->x_HasExplicitFeatIds());
}

TEST(SplitParser, BioseqIdsOfPlaces)
{
    struct SCase {
        const char* ids;
        std::vector<std::string> expected;
    } cases[] = {
        { "gi-range { start 100, count 3 }", {"gi|100", "gi|101", "gi|102"} },
        { "gi-range { start 100, count 0 }", {} },
        { "gi 7, seq-id local str \"B\"", {"gi|7", "lcl|B"} },
    };
    for (const auto& c : cases) {
        CRef<CTSE_Chunk_Info> chunk = ParseChunk(
            std::string("bioseq-place { { bioseq-set 0, seq-ids { ") + c.ids + " } } }");
        EXPECT_EQ(c.expected, Ids(*chunk)) << c.ids;
    }
}

TEST(SplitParser, RefusesWhatAPeerCannotMean)
{
    struct SCase {
        const char* content;
        const char* message;
    } cases[] = {
        { "bioseq-place { { bioseq-set 0, seq-ids { gi-range { start 1, count 65537 } } } }",
          "gi-range count out of bounds: 65537" },
        { "bioseq-place { { bioseq-set 0, seq-ids { gi-range { start 1, count -1 } } } }",
          "gi-range count out of bounds: -1" },
        { "seq-data whole-gi-range { start 2147483647, count 2 }",
          "gi-range overflows its type" },
        { "seq-data gi-interval { gi 5, start 4294967290, length 6 }",
          "interval end overflows" },
        { "seq-data seq-id-interval { seq-id local str \"A\", start 0, length -1 }",
          "interval end overflows" },
        { "seq-data seq-id-interval { seq-id local str \"A\", start -2, length 1 }",
          "interval end overflows" },
    };
    for (const auto& c : cases) {
        try {
            ParseChunk(c.content);
            ADD_FAILURE() << "accepted: " << c.content;
        }
        catch (const CLoaderException& exc) {
            EXPECT_EQ(CLoaderException::eOtherError, exc.GetErrCode()) << c.content;
            EXPECT_EQ(c.message, exc.GetMsg()) << c.content;
        }
    }

    // an id of no variant
    CRef<CID2S_Chunk_Info> info = ReadObject<CID2S_Chunk_Info>(
        "ID2S-Chunk-Info ::= { id 1, content { seq-assembly { bioseqs { gi 5 } } } }");
    info->SetContent().front()->SetSeq_assembly().SetBioseqs().Set().push_back(
        CRef<CID2S_Bioseq_Ids::C_E>(new CID2S_Bioseq_Ids::C_E));
    try {
        CSplitParser::Parse(*info);
        ADD_FAILURE() << "an id of no variant was accepted";
    }
    catch (const CLoaderException& exc) {
        EXPECT_EQ("unknown bioseq id type", exc.GetMsg());
    }
}

TEST(SplitParser, UnexpectedContentIsPostedOncePerProcess)
{
    CPostCatcher posts;
    CRef<CTSE_Chunk_Info> chunk = ParseChunk(
        "seq-map whole-gi 5, seq-data whole-gi 6, seq-map whole-gi 7");
    EXPECT_EQ((TLocs{ {"gi|6", kWhole} }), Locs(chunk->GetSeqDataLocations()));
    EXPECT_EQ(std::vector<std::string>{"1215.1 ID2 Split parser: Unexpected split data: 4"},
              posts.Take());
    ParseChunk("seq-map whole-gi 5");
    EXPECT_TRUE(posts.Take().empty());
}

namespace {

const char kSkeleton[] =
    "skeleton set { id id 7, seq-set { seq { id { local str \"A\" }, "
    "  inst { repr raw, mol aa, length 4, seq-data iupacaa \"MKLV\" } } } }";

CRef<CID2S_Split_Info> SplitInfo(const std::string& chunks, const std::string& skeleton = kSkeleton)
{
    return ReadObject<CID2S_Split_Info>("ID2S-Split-Info ::= { chunks { " + chunks + " }" +
                                        (skeleton.empty() ? "" : ", " + skeleton) + " }");
}

bool HasChunk(CTSE_Info& tse, int id)
{
    if (!tse.HasSplitInfo()) {
        return false;
    }
    try {
        tse.GetSplitInfo().GetChunk(id);
        return true;
    }
    catch (const CObjMgrException&) {
        return false;
    }
}

const char kGoodChunk[] =
    "{ id 1, content { seq-annot-place { bioseqs { seq-id local str \"A\" } } } }";

} // namespace

TEST(SplitParser, AttachTakesTheSkeletonOnlyIntoAnEmptyEntry)
{
    CRef<CTSE_Info> tse(new CTSE_Info);
    CSplitParser::Attach(*tse, *SplitInfo(kGoodChunk));
    EXPECT_TRUE(tse->IsSet());
    EXPECT_TRUE(HasChunk(*tse, 1));

    CRef<CTSE_Info> full(new CTSE_Info(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"A\" }, inst { repr raw, mol aa, length 9 } }"), 0));
    CSplitParser::Attach(*full, *SplitInfo(kGoodChunk));
    EXPECT_TRUE(full->IsSeq());
    EXPECT_TRUE(HasChunk(*full, 1));
}

TEST(SplitParser, AFailedAttachAddsNoChunk)
{
    struct SCase {
        const char* what;
        std::string second;
    } cases[] = {
        { "a refused range",
          "{ id 2, content { seq-data whole-gi-range { start 1, count 2000000 } } }" },
        { "a place the entry lacks",
          "{ id 2, content { seq-annot-place { bioseqs { seq-id local str \"Z\" } } } }" },
        { "a Bioseq-set the entry lacks",
          "{ id 2, content { seq-descr { type-mask 32, bioseq-sets { 8 } } } }" },
    };
    for (const auto& c : cases) {
        CRef<CTSE_Info> tse(new CTSE_Info);
        EXPECT_ANY_THROW(CSplitParser::Attach(*tse, *SplitInfo(std::string(kGoodChunk) + ", " +
                                                               c.second))) << c.what;
        EXPECT_FALSE(HasChunk(*tse, 1)) << c.what;
        EXPECT_FALSE(HasChunk(*tse, 2)) << c.what;
    }
}

namespace {

/// Serves split blobs through the parser: Attach for the blob, Load for
/// each chunk.
class CParserLoader : public CDataLoader
{
public:
    explicit CParserLoader(const std::string& name) : CDataLoader(name) {}

    void AddBlob(const std::string& split, const std::map<int, std::string>& chunks)
    {
        m_Split = ReadObject<CID2S_Split_Info>(split);
        for (const auto& c : chunks) {
            m_Chunks[c.first] = ReadObject<CID2S_Chunk>(c.second);
        }
    }
    CTSE_Lock Load(void)
    {
        CTSE_LoadLock load = GetDataSource()->GetTSE_LoadLock(CTestDataLoader::BlobKey(1));
        if (!load.IsLoaded()) {
            CSplitParser::Attach(*load, *m_Split);
            load.SetLoaded();
        }
        CTSE_Lock lock;
        lock.x_Assign(load);
        return lock;
    }
    void GetChunk(TChunk chunk) override
    {
        CSplitParser::Load(*chunk, *m_Chunks.at(chunk->GetChunkId()));
        if (m_Watch) {
            m_Watch(*chunk);
        }
        chunk->SetLoaded();
        if (m_Watch) {
            m_Watch(*chunk);
        }
    }

    /// Called before and after the chunk is marked loaded.
    std::function<void(const CTSE_Chunk_Info&)> m_Watch;

private:
    CRef<CID2S_Split_Info> m_Split;
    std::map<int, CRef<CID2S_Chunk> > m_Chunks;
};

const char kLoadSplit[] =
    "ID2S-Split-Info ::= { chunks { "
    "  { id 1, content { seq-descr { type-mask 32, bioseqs { seq-id local str \"A\" } }, "
    "                    seq-annot-place { bioseqs { seq-id local str \"A\" } } } }, "
    "  { id 2, content { bioseq-place { { bioseq-set 7, seq-ids { seq-id local str \"B\" } } }, "
    "                    seq-data seq-id-interval { seq-id local str \"A\", start 0, length 4 } } }, "
    "  { id 3, content { seq-descr { type-mask 32, bioseqs { seq-id local str \"A\" } }, "
    "                    seq-annot-place { bioseqs { seq-id local str \"A\" } } } } }, "
    "  skeleton set { id id 7, seq-set { seq { id { local str \"A\" }, "
    "    inst { repr raw, mol aa, length 4 } } } } }";

std::string DescrAndAnnot(const std::string& tail)
{
    return "ID2S-Chunk ::= { data { { id seq-id local str \"A\", "
           "descr { title \"t\" }, annots { { data align { } } }" + tail + " } } }";
}

} // namespace

TEST(SplitParser, ChunkDataReachesTheEntryOrNothingDoes)
{
    CRef<CParserLoader> loader(new CParserLoader("parser"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddBlob(kLoadSplit, {
        {1, DescrAndAnnot("")},
        {2, "ID2S-Chunk ::= { data { { id seq-id local str \"A\", "
            "seq-data { { start 0, data { { length 4, seq-data iupacaa \"MKLV\" } } } } }, "
            "{ id bioseq-set 7, "
            "bioseqs { { id { local str \"B\" }, inst { repr raw, mol aa, length 2 } } } } } }"},
        {3, DescrAndAnnot(", seq-map { { start 0, data { } } }")} });
    CTSE_Lock lock = loader->Load();
    CTSE_Info& tse = const_cast<CTSE_Info&>(*lock);
    const CBioseq& a = tse.x_GetBioseq(Id("lcl|A")).x_GetObject();

    // the seq-map fails after its element's descriptors and annotations
    CTSE_Chunk_Info& bad = tse.GetSplitInfo().GetChunk(3);
    try {
        bad.Load();
        ADD_FAILURE() << "a split seq-map was loaded";
    }
    catch (const CLoaderException& exc) {
        EXPECT_EQ("split seq-map is not supported", exc.GetMsg());
    }
    EXPECT_FALSE(bad.IsLoaded());
    EXPECT_TRUE(!a.IsSetDescr() || a.GetDescr().Get().empty());
    EXPECT_FALSE(a.IsSetAnnot());

    tse.GetSplitInfo().GetChunk(1).Load();
    ASSERT_TRUE(a.IsSetDescr());
    EXPECT_EQ(1u, a.GetDescr().Get().size());
    EXPECT_EQ(1u, a.GetAnnot().size());

    tse.GetSplitInfo().GetChunk(2).Load();
    EXPECT_EQ(2u, tse.x_GetBioseq(Id("lcl|B")).GetInst_Length());
    EXPECT_TRUE(tse.GetSplitInfo().GetChunk(2).IsLoaded());
}

TEST(SplitParser, OnlyTheLoadingThreadSeesTheChunkLoadedBeforeItsDelivery)
{
    CRef<CParserLoader> loader(new CParserLoader("parser"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddBlob(kLoadSplit, {{1, DescrAndAnnot("")}});
    CTSE_Lock lock = loader->Load();
    CTSE_Info& tse = const_cast<CTSE_Info&>(*lock);
    const CBioseq& a = tse.x_GetBioseq(Id("lcl|A")).x_GetObject();
    std::vector<std::string> seen;
    loader->m_Watch = [&](const CTSE_Chunk_Info& chunk) {
        bool other = true;
        std::thread([&] { other = chunk.IsLoaded(); }).join();
        seen.push_back(std::string(chunk.IsLoaded() ? "loaded" : "not loaded") +
                       (other ? ", loaded elsewhere" : "") +
                       (a.IsSetAnnot() ? ", delivered" : ""));
    };
    CTSE_Chunk_Info& chunk = tse.GetSplitInfo().GetChunk(1);
    chunk.Load();
    EXPECT_EQ((std::vector<std::string>{"not loaded", "loaded"}), seen);
    EXPECT_TRUE(chunk.IsLoaded());
    EXPECT_EQ(1u, a.GetAnnot().size());
}

TEST(SplitParser, LoadRefusesPlacesItCannotUse)
{
    struct SCase {
        const char* chunk;
        const char* message;
    } cases[] = {
        { "ID2S-Chunk ::= { data { { id bioseq-set 7, assembly { { type partial, segs dendiag { } } } } } }",
          "assembly not allowed in bioseq-sets" },
        { "ID2S-Chunk ::= { data { { id seq-id local str \"A\", "
          "seq-map { { start 0, data { } } } } } }",
          "split seq-map is not supported" },
    };
    for (const auto& c : cases) {
        CRef<CTSE_Info> tse(new CTSE_Info);
        CSplitParser::Attach(*tse, *SplitInfo(kGoodChunk));
        try {
            CSplitParser::Load(tse->GetSplitInfo().GetChunk(1),
                               *ReadObject<CID2S_Chunk>(c.chunk));
            ADD_FAILURE() << "loaded: " << c.chunk;
        }
        catch (const CLoaderException& exc) {
            EXPECT_EQ(c.message, exc.GetMsg()) << c.chunk;
        }
    }
    CRef<CID2S_Chunk> unset = ReadObject<CID2S_Chunk>(
        "ID2S-Chunk ::= { data { { id gi 5 } } }");
    unset->SetData().front()->SetId().Reset();
    CRef<CTSE_Info> tse(new CTSE_Info);
    CSplitParser::Attach(*tse, *SplitInfo(kGoodChunk));
    try {
        CSplitParser::Load(tse->GetSplitInfo().GetChunk(1), *unset);
        ADD_FAILURE() << "a place of no variant was loaded";
    }
    catch (const CLoaderException& exc) {
        EXPECT_EQ("Unexpected place type", exc.GetMsg());
    }
}
