// The mapper writer behind the HSP stream: chains per read, mate pairing,
// the final pruning, adapters and poly-A tails, and placements.
#include "mapper_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace vorn;
using namespace mapper_test;

namespace {

/// A mapping stream over some reads; lists are written per subject and the
/// stream is closed into mapping results.
struct Stream {
    // The destructor body runs before the members are destroyed, so the options and read data
    // whose addresses are passed on in Open still exist while the stream is freed.
    Mapper               m;
    std::unique_ptr<Reads> reads;
    TovinHSPStream*      stream = nullptr;
    TovinMappingResults* results = nullptr;

    // Options in m must be set before this call, because the mapper parameters are built from them
    // here. A failing ASSERT leaves only this helper, not the test that called it.
    void Open(const std::vector<std::string>& r, bool paired = false)
    {
        reads.reset(new Reads(r, paired));
        TovinHSPWriterInfo* info = TovinHSPMapperInfoNew(
            TovinHSPMapperParamsNew(&m.hits, &m.scoring, reads->info));
        TovinHSPWriter* w = TovinHSPWriterNew(&info, reads->info, &reads->blk);
        ASSERT_NE(nullptr, w);
        stream = TovinHSPStreamNew(eProgMapping, nullptr, false,
                                   static_cast<int>(r.size()), w);
        ASSERT_NE(nullptr, stream);
    }
    void Write(int oid, std::vector<TovinHSP*> hsps)
    {
        TovinHSPList* list = Tovin_HSPListNew(100);
        list->oid = oid;
        for (TovinHSP* h : hsps)
            Tovin_HSPListSaveHSP(list, h);
        ASSERT_EQ(kTovinHSPStreamSuccess, TovinHSPStreamWrite(stream, &list));
    }
    // Returns the chains of read 0. Null means either that there is no result array or that read 0
    // kept no chain; the other reads are reached through Chains.
    HSPChain* Close()
    {
        results = Tovin_MappingResultsNew();
        TovinHSPStreamMappingClose(stream, results);
        return results->chain_lists ? results->chain_lists[0] : nullptr;
    }
    // Indexes chain_lists unchecked, so it needs a Close that produced the array and a read number
    // below the count given to Open.
    HSPChain* Chains(int read) const { return results->chain_lists[read]; }
    ~Stream()
    {
        TovinHSPStreamFree(stream);
        Tovin_MappingResultsFree(results);
    }
};

int s_Count(const HSPChain* c)
{
    int n = 0;
    for (; c; c = c->next)
        ++n;
    return n;
}

/// Sets an environment variable for the life of the object.
struct EnvVar {
    // The pointer is kept rather than copied, so the name must outlive the object, as a string
    // literal does.
    const char* name;
    explicit EnvVar(const char* n) : name(n) { setenv(n, "1", 1); }
    ~EnvVar() { unsetenv(name); }
};

}  // namespace

TEST(MapperWriter, ChainsKeepOnlyTheBestScore)
{
    std::mt19937 rng(1);
    Stream s;
    s.Open({RandomDna(rng, 60)});
    s.Write(3, {MakeHSP(0, 0, 60, 1000, 1060, "A60"), MakeHSP(0, 0, 60, 7000, 7060, "A60"),
                MakeHSP(0, 0, 50, 4000, 4050, "A50")});
    HSPChain* list = s.Close();
    ASSERT_EQ(2, s_Count(list));
    EXPECT_EQ(60, list->score);
    EXPECT_EQ(3, list->oid);
    EXPECT_EQ(1000, list->hsps->hsp->subject.offset);  // ordered by subject place
    EXPECT_EQ(7000, list->next->hsps->hsp->subject.offset);
    EXPECT_EQ(2, list->num_placements);
    EXPECT_EQ(2, list->next->num_placements);
}

// A score of 60 is under the cutoff of 70, and two edits exceed the limit of 1. Each limit gets
// its own stream because it has to be set before Open.
TEST(MapperWriter, CutoffAndEditDistanceFilterTheResults)
{
    std::mt19937 rng(1);
    Stream s;
    s.m.hits.cutoff_score = 70;
    s.Open({RandomDna(rng, 60)});
    s.Write(0, {MakeHSP(0, 0, 60, 1000, 1060, "A60")});
    EXPECT_EQ(nullptr, s.Close());
    Stream e;
    e.m.hits.max_edit_distance = 1;
    e.Open({RandomDna(rng, 60)});
    e.Write(0, {MakeHSP(0, 0, 60, 1000, 1060, "A60", {{10, 0, 1}, {20, 0, 1}})});
    EXPECT_EQ(nullptr, e.Close());
}

// Contexts run two per read, plus strand then minus, so 0 is read 0 plus and 3 is read 1 minus.
// The link must be set from both sides.
TEST(MapperWriter, MatesPairConcordantly)
{
    std::mt19937 rng(2);
    Stream s;
    s.m.hits.paired = true;
    s.Open({RandomDna(rng, 100), RandomDna(rng, 100)}, true);
    // First mate on the plus strand at 1000, second on the minus strand
    // ending at 1300.
    s.Write(0, {MakeHSP(0, 0, 100, 1000, 1100, "A100"), MakeHSP(3, 0, 100, 1200, 1300, "A100")});
    s.Close();
    HSPChain* a = s.Chains(0);
    HSPChain* b = s.Chains(1);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(b, a->pair);
    EXPECT_EQ(a, b->pair);
    EXPECT_EQ(0, a->pair_kind);
}

// Weaker chains of 97 sum to 194, six below 200, and stay unpaired; chains of 98 sum to 196, four
// below, and are paired. The environment variable keeps the lower-scoring chains in the results,
// so their pair pointers can still be examined.
TEST(MapperWriter, OnlyPairsWithinFivePointsOfTheBestPair)
{
    EnvVar keep("MAPPER_NO_PRUNNING");
    // Two concordant pairs: one of 200 points near 1000, one of twice the
    // weaker score near 8000.
    struct Case {
        int  weaker;
        bool weaker_paired;
    } cases[] = {{97, false}, {98, true}};
    for (const Case& c : cases) {
        std::mt19937 rng(3);
        Stream s;
        s.m.hits.paired = true;
        s.Open({RandomDna(rng, 100), RandomDna(rng, 100)}, true);
        s.Write(0, {MakeHSP(0, 0, 100, 1000, 1100, "A100"),
                    MakeHSP(1, 0, 100, 8000, 8100, "A100", {}, c.weaker),
                    MakeHSP(3, 0, 100, 1200, 1300, "A100"),
                    MakeHSP(2, 0, 100, 7900, 8000, "A100", {}, c.weaker)});
        s.Close();
        ASSERT_EQ(2, s_Count(s.Chains(0))) << c.weaker;
        ASSERT_EQ(2, s_Count(s.Chains(1))) << c.weaker;
        const HSPChain* a = s.Chains(0);  // ordered by subject place
        const HSPChain* b = s.Chains(1);
        EXPECT_EQ(b, a->pair);
        EXPECT_EQ(0, a->pair_kind);
        EXPECT_EQ(c.weaker_paired, a->next->pair == b->next) << c.weaker;
        EXPECT_EQ(c.weaker_paired, b->next->pair != nullptr) << c.weaker;
    }
}

// The adapter read aligns over its first 60 bases and the adapter starts right there. In the other
// read, 86 random bases and CGT put the first tail base at 89; the T keeps the tail from reaching
// into random As. Where no such tail is expected, adapter is -1 but polya is 0.
TEST(MapperWriter, AdapterAndPolyATails)
{
    std::mt19937 rng(6);
    struct Case {
        const char* name;
        std::string read;
        int         aligned;
        int         adapter, polya;
        uint8_t     edge_bits;
    } cases[] = {
        {"adapter", RandomDna(rng, 60) + "AGATCGGAAGAGC" + "TTGCA", 60, 60, 0, 0x50},
        {"poly-A", RandomDna(rng, 86) + "CGT" + "AAAAAAAA", 89, -1, 89, 0x60},
    };
    for (const Case& c : cases) {
        Stream s;
        s.m.hits.cutoff_score = 10;
        s.Open({c.read});
        s.Write(0, {MakeHSP(0, 0, c.aligned, 1000, 1000 + c.aligned, "A" + std::to_string(c.aligned))});
        HSPChain* chain = s.Close();
        ASSERT_NE(nullptr, chain) << c.name;
        EXPECT_EQ(c.adapter, chain->adapter) << c.name;
        EXPECT_EQ(c.polya, chain->polya) << c.name;
        // Masking with the expected bits requires all of them to be set and lets the other bits of
        // right_edge differ.
        EXPECT_EQ(c.edge_bits, chain->hsps->hsp->mapping_info->right_edge & c.edge_bits) << c.name;
    }
    const auto tail = Bases("CCGTAAAAAAAA");
    // Four bases precede the eight As, so the tail starts at index 4. A sequence ending in T, or
    // one of length zero, gives -1.
    EXPECT_EQ(4, s_FindPolyA(tail.data(), 12));
    const auto none = Bases("ACGTACGTACGT");
    EXPECT_EQ(-1, s_FindPolyA(none.data(), 12));
    EXPECT_EQ(-1, s_FindPolyA(none.data(), 0));
}

// Subject ends are exclusive: a minus-strand chain ending at 1001 has its last base at 1000, where
// the plus-strand chain starts, which makes one placement. Ending at 1301 it is anchored at 1300,
// which makes two. Both chains stay listed either way.
TEST(MapperWriter, PlacementsCountDistinctAnchors)
{
    struct Case {
        int minus_end;
        int placements;
    } cases[] = {{1001, 1}, {1301, 2}};
    for (const Case& c : cases) {
        std::mt19937 rng(7);
        Stream s;
        s.Open({RandomDna(rng, 50)});
        // A plus-strand chain anchored at its start, a minus-strand one at
        // its end.
        s.Write(0, {MakeHSP(0, 0, 50, 1000, 1050, "A50"),
                    MakeHSP(1, 0, 50, c.minus_end - 50, c.minus_end, "A50")});
        HSPChain* list = s.Close();
        ASSERT_EQ(2, s_Count(list));
        EXPECT_EQ(c.placements, list->num_placements);
        EXPECT_EQ(c.placements, list->next->num_placements);
    }
}

TEST(MapperWriter, NoListsBeforeTheFirstWriteLeaveResultsAlone)
{
    Stream s;
    s.Open({"ACGTACGTACGTACGTACGT"});
    HSPChain* list = s.Close();
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, s.results->num_queries);
    EXPECT_EQ(0, TovinHSPMapperParamsFree(nullptr));
    EXPECT_EQ(nullptr, TovinHSPMapperParamsNew(nullptr, &s.m.scoring, nullptr));
}

TEST(MapperWriter, PartlyCoveredReadsForTheAnchoredSearch)
{
    struct Case {
        int  q_off, q_end, score;
        bool collected;
    } cases[] = {
        {12, 88, 76, false},  // exactly 12 unaligned at each end
        {13, 100, 87, true},  // more than 12 before the chain
        {0, 87, 87, true},    // more than 12 after it
        {0, 50, 29, false},   // too weak
    };
    for (const Case& c : cases) {
        std::mt19937 rng(12);
        Stream s;
        s.m.hits.cutoff_score = 10;
        s.Open({RandomDna(rng, 100)});
        s.Write(4, {MakeHSP(0, c.q_off, c.q_end, 1000, 1000 + c.q_end - c.q_off,
                            "A" + std::to_string(c.q_end - c.q_off), {}, c.score)});
        // The search reads chains from the writer's own state, so it runs without a Close. For
        // 13-100 it sees 13 unaligned bases in front, for 0-87 it sees 13 behind.
        HSPChain* found = FindPartialyCoveredQueries(s.stream->writer->state, 4, 12);
        EXPECT_EQ(c.collected, found != nullptr) << c.q_off << "-" << c.q_end;
        EXPECT_EQ(nullptr, FindPartialyCoveredQueries(s.stream->writer->state, 5, 12));
        // The found chains belong to the caller and are freed apart from the stream.
        HSPChainFree(found);
    }
}
