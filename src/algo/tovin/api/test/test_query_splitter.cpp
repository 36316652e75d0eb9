// Cutting query batches into chunks: bounds and overlap, the pieces each
// chunk's factory holds, their masks, and the context and offset tables the
// engine merges chunk hits back with.

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/objmgrfree_query_data.hpp>
#include <algo/tovin/api/split_query.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>

#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {
namespace {

using namespace objects;
using test::SScopeFixture;

// The program's defaults, as a search gets them.
CRef<CTovinOptions> s_Options(EProgram program)
{
    CRef<CTovinOptionsHandle> handle(CTovinOptionsFactory::Create(program));
    return CRef<CTovinOptions>(&handle->SetOptions());
}

std::string s_Repeat(const std::string& unit, size_t length)
{
    std::string out;
    while (out.size() < length)
        out += unit;
    out.resize(length);
    return out;
}

// Sets an environment variable for the life of the object.
class CEnvSetting
{
public:
    CEnvSetting(const char* name, const char* value) : m_Name(name)
    {
        setenv(name, value, 1);
    }
    ~CEnvSetting(void) { unsetenv(m_Name); }

private:
    const char* m_Name;
};

const std::string kListingHead = "\n; This is read by x_ReadQueryBoundsPerChunk\n"
                                "; Format: query start, query end, strand\n";

struct SBatch
{
    SScopeFixture            f;
    CRef<CTovinQueryVector>  queries{new CTovinQueryVector};
    CRef<IQueryFactory>      factory;

    void Add(CRef<CBioseq> seq, const TMaskedQueryRegions& masks = TMaskedQueryRegions())
    {
        const std::string id = seq->GetId().front()->GetLocal().GetStr();
        f.Add(seq);
        queries->AddQuery(
            CRef<CTovinSearchQuery>(new CTovinSearchQuery(*f.Whole(id), *f.scope, masks)));
    }
    CRef<IQueryFactory> Factory(void)
    {
        factory.Reset(new CObjMgr_QueryFactory(*queries));
        return factory;
    }
};

std::vector<std::string> s_Bounds(const CSplitQueryBlk& blk)
{
    std::vector<std::string> out;
    for (size_t c = 0; c < blk.GetNumChunks(); ++c) {
        const CRange<uint32_t> r = blk.GetChunkBounds(c);
        out.push_back(std::to_string(r.GetFrom()) + "-" + std::to_string(r.GetToOpen()));
    }
    return out;
}

TMaskedQueryRegions s_Masks(const std::string& id, const std::vector<std::pair<int, int>>& at)
{
    TMaskedQueryRegions masks;
    for (const auto& p : at) {
        CRef<CSeq_interval> itv(new CSeq_interval);
        itv->SetId().SetLocal().SetStr(id);
        itv->SetFrom(p.first);
        itv->SetTo(p.second);
        masks.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(itv.GetPointer(), 0)));
    }
    return masks;
}


}  // namespace

TEST(QuerySplitter, LongProteinIsCutInTwo)
{
    SBatch b;
    b.Add(test::MakeProtein("p", s_Repeat("ACDEFGHIKLMNPQRSTVWY", 25000)));
    CRef<CTovinOptions> opts = s_Options(eTovinp);
    CQuerySplitter      splitter(b.Factory(), opts.GetPointer());
    ASSERT_EQ(2u, splitter.GetChunkCount());
    EXPECT_TRUE(splitter.IsSplit());

    CRef<CSplitQueryBlk> blk = splitter.Split();
    EXPECT_EQ(blk.GetPointer(), splitter.Split().GetPointer());
    EXPECT_EQ((std::vector<std::string>{"0-12551", "12451-25000"}), s_Bounds(*blk));
    EXPECT_EQ(100u, blk->GetChunkOverlapSize());
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_EQ((std::vector<size_t>{0}), blk->GetQueryIndices(c));
        EXPECT_EQ((std::vector<int>{0}), blk->GetQueryContexts(c));
    }
    EXPECT_EQ((std::vector<size_t>{0}), blk->GetContextOffsets(0));
    EXPECT_EQ((std::vector<size_t>{12451}), blk->GetContextOffsets(1));

    CRef<IQueryFactory> second = splitter.GetQueryFactoryForChunk(1);
    EXPECT_NE(b.factory.GetPointer(), second.GetPointer());
    EXPECT_EQ(12549u, second->MakeLocalQueryData(opts.GetPointer())->GetSeqLength(0));

    std::ostringstream out;
    out << splitter;
    EXPECT_EQ(kListingHead + "Chunk0Query0 = 0, 12551, 0\nChunk1Query0 = 12451, 25000, 0\n\n",
              out.str());
}

TEST(QuerySplitter, BatchesThatAreNotCut)
{
    struct SCase {
        const char* what;
        EProgram    program;
        bool        gapped;
        bool        objmgr;
    };
    const SCase cases[] = {
        {"two proteins of 6000 fit one chunk", eTovinp, true, true},
        {"an ungapped search is never cut", eTovinp, false, true},
        {"a factory without scopes cannot be cut", eTovinp, true, false},
        {"the profile search is never cut", eRPSTovin, true, true},
    };
    for (const SCase& c : cases) {
        const std::string a = s_Repeat("ACDEFGHIKLMNPQRSTVWY", 6000);
        const std::string bl = s_Repeat("WYACDEFGHIKLMNPQRSTV", c.objmgr && c.gapped ? 6000 : 30000);
        SBatch b;
        b.Add(test::MakeProtein("a", a));
        b.Add(test::MakeProtein("b", bl));
        CRef<CTovinOptions> opts = s_Options(c.program);
        opts->SetGappedMode(c.gapped);
        CRef<IQueryFactory> factory = b.Factory();
        if (!c.objmgr)
            factory.Reset(new CObjMgrFree_QueryFactory(CConstRef<CBioseq_set>(
                test::MakeSet({test::MakeProtein("a", a), test::MakeProtein("b", bl)}))));
        CQuerySplitter splitter(factory, opts.GetPointer());
        EXPECT_EQ(1u, splitter.GetChunkCount()) << c.what;
        EXPECT_FALSE(splitter.IsSplit()) << c.what;
        CRef<CSplitQueryBlk> blk = splitter.Split();
        EXPECT_TRUE(blk->GetQueryIndices(0).empty()) << c.what;
        EXPECT_EQ(factory.GetPointer(), splitter.GetQueryFactoryForChunk(0).GetPointer())
            << c.what;
        try {
            splitter.GetQueryFactoryForChunk(1);
            ADD_FAILURE() << c.what << ": chunk 1 was given";
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string("Invalid query chunk number: 1 out of 1"), e.what());
        }
        std::ostringstream out;
        out << splitter;
        EXPECT_EQ(kListingHead + "\n\n",
                  out.str())
            << c.what;
    }
}

TEST(QuerySplitter, NucleotideStrandsOffsetsAndMasks)
{
    // 2500 bases in chunks of about 1300: [0, 1301) and [1201, 2500). The
    // masks at 100 and in the overlap go to chunk 0, only the latter to 1.
    CEnvSetting chunk("CHUNK_SIZE", "1000");
    const std::string kFill = std::to_string(2147483647);
    struct SCase {
        ENa_strand               strand;
        std::vector<int>         contexts0, contexts1;
        std::vector<std::string> offsets0, offsets1;
    };
    const SCase cases[] = {
        {eNa_strand_both, {0, 1}, {0, 1}, {"0", "1199"}, {"1201", "0"}},
        {eNa_strand_plus, {0, -1}, {0, -1}, {"0", kFill}, {"1201", kFill}},
        {eNa_strand_minus, {-1, 1}, {-1, 1}, {kFill, "1199"}, {kFill, "0"}},
    };
    for (const SCase& c : cases) {
        SBatch b;
        b.Add(test::MakeNucleotide("n", s_Repeat("ACGGTTCA", 2500)),
              s_Masks("n", {{100, 110}, {1250, 1260}}));
        CRef<CTovinOptions> opts = s_Options(eTovinn);
        opts->SetStrandOption(c.strand);
        CQuerySplitter splitter(b.Factory(), opts.GetPointer());
        ASSERT_EQ(2u, splitter.GetChunkCount());
        CRef<CSplitQueryBlk> blk = splitter.Split();
        EXPECT_EQ((std::vector<std::string>{"0-1301", "1201-2500"}), s_Bounds(*blk));
        EXPECT_EQ(c.contexts0, blk->GetQueryContexts(0));
        EXPECT_EQ(c.contexts1, blk->GetQueryContexts(1));
        auto text = [](const std::vector<size_t>& v) {
            std::vector<std::string> out;
            for (size_t x : v)
                out.push_back(std::to_string(x));
            return out;
        };
        EXPECT_EQ(c.offsets0, text(blk->GetContextOffsets(0))) << c.strand;
        EXPECT_EQ(c.offsets1, text(blk->GetContextOffsets(1))) << c.strand;

        for (uint32_t k = 0; k < 2; ++k) {
            CRef<IQueryFactory> f = splitter.GetQueryFactoryForChunk(k);
            TSeqLocInfoVector masks =
                dynamic_cast<CObjMgr_QueryFactory&>(*f).ExtractUserSpecifiedMasks();
            ASSERT_EQ(1u, masks.size());
            EXPECT_EQ(k == 0 ? 2u : 1u, masks[0].size()) << "chunk " << k;
        }
        std::ostringstream out;
        out << splitter;
        const std::string strand = std::to_string(int(c.strand == eNa_strand_both
                                                          ? eNa_strand_both : c.strand));
        EXPECT_NE(std::string::npos,
                  out.str().find("Chunk1Query0 = 1201, 2500, " + strand + "\n"))
            << out.str();
    }
}

TEST(QuerySplitter, TranslatedQueryFramesOfTheWholeQuery)
{
    // 20002 bases (length mod 3 = 1): a chunk that ends inside the query
    // counts its minus frames from its own end.
    SBatch b;
    b.Add(test::MakeNucleotide("x", s_Repeat("ATGGCTAGCAAG", 20002)));
    CRef<CTovinOptions> opts = s_Options(eTovinx);
    CQuerySplitter      splitter(b.Factory(), opts.GetPointer());
    ASSERT_EQ(2u, splitter.GetChunkCount());
    CRef<CSplitQueryBlk> blk = splitter.Split();
    EXPECT_EQ((std::vector<std::string>{"0-10002", "9705-20002"}), s_Bounds(*blk));
    EXPECT_EQ(99u, blk->GetChunkOverlapSize());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 5, 3}), blk->GetQueryContexts(0));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), blk->GetQueryContexts(1));
    // Chunk 0 starts every plus frame at 0; its minus frames start 3333
    // residues into the whole query's, the last one shifted by the odd base.
    EXPECT_EQ((std::vector<size_t>{0, 0, 0, 3333, 3333, 3334}), blk->GetContextOffsets(0));
    EXPECT_EQ((std::vector<size_t>{3235, 3235, 3235, 0, 0, 0}), blk->GetContextOffsets(1));
}

TEST(QuerySplitter, ChunkAcrossTwoQueries)
{
    // Queries of 1500 and 1000 bases in chunks [0, 1301) and [1201, 2500):
    // the second chunk holds the end of the first query and all the second.
    CEnvSetting chunk("CHUNK_SIZE", "1000");
    SBatch      b;
    b.Add(test::MakeNucleotide("n1", s_Repeat("ACGGTTCA", 1500)));
    b.Add(test::MakeNucleotide("n2", s_Repeat("TTGACCAG", 1000)));
    CRef<CTovinOptions> opts = s_Options(eTovinn);
    CQuerySplitter      splitter(b.Factory(), opts.GetPointer());
    CRef<CSplitQueryBlk> blk = splitter.Split();
    EXPECT_EQ((std::vector<size_t>{0}), blk->GetQueryIndices(0));
    EXPECT_EQ((std::vector<size_t>{0, 1}), blk->GetQueryIndices(1));
    EXPECT_EQ((std::vector<int>{0, 1}), blk->GetQueryContexts(0));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), blk->GetQueryContexts(1));
    EXPECT_EQ((std::vector<size_t>{0, 199}), blk->GetContextOffsets(0));
    EXPECT_EQ((std::vector<size_t>{1201, 0, 0, 0}), blk->GetContextOffsets(1));
    std::ostringstream out;
    out << splitter;
    EXPECT_EQ(kListingHead + "Chunk0Query0 = 0, 1301, 3\nChunk1Query0 = 1201, 1500, 3\n\n"
              "Chunk1Query1 = 0, 1000, 3\n\n",
              out.str());

    std::vector<CRef<IQueryFactory>> factories;
    for (uint32_t c = 0; c < splitter.GetChunkCount(); ++c)
        factories.push_back(splitter.GetQueryFactoryForChunk(c));
    std::ostringstream listing;
    listing << CContextTranslator(*blk, &factories, opts.GetPointer());
    EXPECT_EQ("\nNumChunks = 2\n"
              "Chunk0StartingChunks = 0, 0\nChunk1StartingChunks = 0, 0, 1, 1\n\n"
              "Chunk0AbsoluteContexts = 0, 1\nChunk1AbsoluteContexts = 0, 1, 2, 3\n\n",
              listing.str());
}

}  // namespace tovin
}  // namespace vorn
