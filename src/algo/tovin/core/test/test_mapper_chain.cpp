// Chains of mapped HSPs and the surgery on single HSPs (rescoring, cutting,
// extending into an overhang), and the splice-junction resolution that
// moves exon boundaries to splice signals.
#include "mapper_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace vorn;
using namespace mapper_test;

// Checks the mapper's chain and HSP helpers on hand-built alignments with scores worked out in the
// tables. The early tests call a helper on one HSP or one chain list and compare runs, offsets,
// edits and score. The splice tests put a read and two HSPs into Exons, let Resolve run the
// junction search over the chain, and read the outcome back through A() and B(). These penalties
// are shared by them: a match earns 1, a mismatch costs 4, and a junction lacking its signal costs
// 2.
static const SMapperScores kScores{-4, 0, -4, -2};

TEST(MappedHsp, ScoreFromEdits)
{
    // An edit names a read position, the read base and the subject base. The gap code in the
    // subject slot means an extra read base, and in the read slot a skipped subject base.
    const uint8_t G = JUMPER_GAP_BASE;
    struct Case {
        const char*             name;
        std::vector<JumperEdit> edits;
        int                     score, ident;
    } cases[] = {
        {"one mismatch", {{20, 0, 1}}, 49 - 4, 49},
        {"two insertions are one gap", {{20, 0, G}, {21, 1, G}}, 48 - 2 * 4 - 5, 48},
        {"insertion after a mismatch opens a gap", {{20, 0, 1}, {21, 1, G}}, 48 - 4 - 4 - 5, 48},
        {"deletion", {{20, G, 2}}, 50 - 4 - 5, 50},
    };
    for (const Case& c : cases) {
        TovinHSP* h = MakeHSP(0, 0, 50, 100, 150, "A50", c.edits, 1);
        // The arguments are mismatch, gap open and gap extension. Two adjacent insertions pay one
        // opening, 48 - 8 - 5 = 35. A mismatch next to an insertion does not count as part of the
        // gap, so the opening is still charged, and a deletion leaves all 50 read bases as
        // matches.
        EXPECT_EQ(c.score, s_HSPScoreFromEdits(h, -4, -5, -4)) << c.name;
        EXPECT_EQ(c.ident, h->num_ident) << c.name;
        Tovin_HSPFree(h);
    }
}

TEST(MappedHsp, TrimConsumesRunsFromEitherEnd)
{
    struct Case {
        int         count;
        bool        read_bases, from_start;
        std::string runs;
        int         q_off, q_end, s_off, s_end, edits;
    } cases[] = {
        {5, true, false, "A3 Q2 A5", 0, 8, 0, 10, 2},
        // Cutting exactly the last run leaves the gap before it at the end.
        {10, true, false, "A3 Q2", 0, 3, 0, 5, 2},
        // Counting read bases, a gap of subject bases goes whole.
        {4, true, true, "A9", 4, 13, 6, 15, 0},
        // Counting subject bases it counts.
        {4, false, true, "Q1 A10", 3, 13, 4, 15, 1},
    };
    const uint8_t G = JUMPER_GAP_BASE;
    for (const Case& c : cases) {
        // The HSP spans 13 read bases and 15 subject bases, because Q2 stands for two subject
        // bases with no read base; both of its edits sit at read position 3.
        TovinHSP* h = MakeHSP(0, 0, 13, 0, 15, "A3 Q2 A10", {{3, G, 1}, {3, G, 2}});
        // Cutting 4 read bases from the start takes A3, passes Q2 at no cost and takes one base of
        // A10, so the read starts at 4 and the subject at 3 + 2 + 1 = 6. Cutting 4 subject bases
        // takes A3 and half of Q2, which leaves one of the two edits.
        ASSERT_EQ(0, s_HSPTrim(h, c.count, c.read_bases, c.from_start, -4, 0, -4));
        EXPECT_EQ(c.runs, Runs(h->edit_script)) << c.count;
        EXPECT_EQ(c.q_off, h->query.offset) << c.count;
        EXPECT_EQ(c.q_end, h->query.end) << c.count;
        EXPECT_EQ(c.s_off, h->subject.offset) << c.count;
        EXPECT_EQ(c.s_end, h->subject.end) << c.count;
        EXPECT_EQ(c.edits, h->mapping_info->edits->num_edits) << c.count;
        Tovin_HSPFree(h);
    }
}

TEST(MappedHsp, ExtendIntoOverhang)
{
    std::mt19937 rng(21);
    const std::string genome = RandomDna(rng, 300);
    Subject subj(genome);
    // The three pieces are adjacent in the genome, so the read equals genome bases 100 to 174
    // until one base is changed.
    std::string read = genome.substr(100, 40) + genome.substr(140, 5) + genome.substr(145, 30);
    read[42] = read[42] == 'A' ? 'C' : 'A';  // one mismatch inside the gap
    Reads reads({read});
    TovinHSP* h = MakeHSP(0, 0, 40, 100, 140, "A40");
    // The overhangs must be set first, since the extension takes its subject bases from them and
    // fails without them.
    ASSERT_EQ(0, s_HSPSetSubjectOverhangs(h, subj.packed.data(), 300, 75));
    // The end positions are inclusive: read bases 40 to 44 against overhang bases 0 to 4 make five
    // new columns. Four match and one does not, so the score goes from 40 to 44 - 4 = 40.
    ASSERT_EQ(0, s_HSPExtendIntoOverhang(h, reads.Context(0), 40, 44, 0, 4, kScores, false));
    EXPECT_EQ(45, h->query.end);
    EXPECT_EQ(145, h->subject.end);
    EXPECT_EQ("A45", Runs(h->edit_script));
    EXPECT_EQ(44 - 4, h->score);
    ASSERT_EQ(1, h->mapping_info->edits->num_edits);
    EXPECT_EQ(42, h->mapping_info->edits->edits[0].query_pos);
    // Without an overhang there is nothing to extend into.
    TovinHSP* bare = MakeHSP(0, 0, 40, 100, 140, "A40");
    EXPECT_EQ(-1, s_HSPExtendIntoOverhang(bare, reads.Context(0), 40, 44, 0, 4, kScores, false));
    Tovin_HSPFree(bare);
    Tovin_HSPFree(h);
}

TEST(Chains, MergePruneAndMates)
{
    // The score doubles as the subject offset, so chains with different scores lie at different
    // places and two chains of equal score at the same one.
    auto chain = [](int score) {
        HSPChain* c = MakeChain({MakeHSP(0, 0, 30, score, score + 30, "A30")});
        c->score = score;
        return c;
    };
    HSPChain* dest = chain(45);
    dest->next = chain(40);
    HSPChain* src = chain(50);
    src->next = chain(40);
    src->next->next = chain(10);
    // Remembered before the merge, which empties src, so that the order of the two equal scores
    // can be checked by address.
    HSPChain* newer40 = src->next;
    // The best score is 50 and the margin 20, so the chain of score 10 falls below 30 and is
    // dropped. With the last argument false, both chains of score 40 stay although they lie at the
    // same place.
    ASSERT_EQ(0, s_ChainListMerge(&dest, &src, 20, false));
    EXPECT_EQ(nullptr, src);
    EXPECT_EQ((std::vector<int>{50, 45, 40, 40}), Scores(dest));
    EXPECT_EQ(newer40, dest->next->next->next);  // after the old 40
    EXPECT_EQ(-1, s_ChainListMerge(nullptr, &src, 0, false));
    // A duplicate of a chain at the same place is dropped.
    HSPChain* dup = chain(40);
    dup->hsps->hsp->subject.offset = 40;
    // A margin of 0 does not prune here: 45 and 40 survive beside 50.
    ASSERT_EQ(0, s_ChainListMerge(&dest, &dup, 0, true));
    EXPECT_EQ(4u, Scores(dest).size());
    HSPChainFree(dest);

    HSPChain* list = chain(60);
    list->next = chain(58);
    list->next->next = chain(55);
    list->next->next->next = chain(30);
    // The margin is inclusive: 60 - 5 = 55 is kept and 30 goes.
    ASSERT_EQ(0, s_ChainListPrune(&list, 5));
    EXPECT_EQ((std::vector<int>{60, 58, 55}), Scores(list));
    // Freeing one mate leaves the other without a mate.
    HSPChain* mate = chain(20);
    list->pair = mate;
    mate->pair = list;
    HSPChainFree(list);
    EXPECT_EQ(nullptr, mate->pair);
    HSPChain* copy = CloneChain(mate);
    EXPECT_EQ(20, copy->score);
    // The clone has its own HSP, which is why both chains are freed separately.
    EXPECT_NE(mate->hsps->hsp, copy->hsps->hsp);
    HSPChainFree(copy);
    HSPChainFree(mate);
}

TEST(Chains, ScoreCutoffsAndSubjectTrims)
{
    HSPChain* c = MakeChain({MakeHSP(0, 0, 40, 100, 140, "A40"), MakeHSP(0, 40, 80, 500, 540, "A40")});
    // The first exon's right edge carries a donor signal and the splice flag, so the junction's
    // only shortfall is on the other side.
    c->hsps->hsp->mapping_info->right_edge = Dinuc("GT") | kMapperEdgeSplice;
    // The second exon's left end lacks a signal.
    EXPECT_EQ(80 - 2, s_ChainScore(c, kScores, 80));
    // The score cutoff is inclusive: 78 passes at 78 and fails at 79.
    EXPECT_TRUE(s_ChainPassesCutoffs(c, 78, 0));
    EXPECT_FALSE(s_ChainPassesCutoffs(c, 79, -1));
    // Position 520 lies 20 bases into the second exon, so its read end moves from 80 to 60 and the
    // chain loses 20 points.
    ASSERT_EQ(0, s_ChainTrimSubjectEnd(c, 520, kScores));
    EXPECT_EQ(60, c->hsps->next->hsp->query.end);
    EXPECT_EQ(78 - 20, c->score);
    ASSERT_EQ(0, s_ChainTrimSubjectEnd(c, 300, kScores));  // drops the second exon
    EXPECT_EQ(nullptr, c->hsps->next);
    // The whole chain lies beyond position 0, so the call fails. The remaining exon stays in
    // place, as the next trim still works on it.
    EXPECT_EQ(-1, s_ChainTrimSubjectEnd(c, 0, kScores));
    ASSERT_EQ(0, s_ChainTrimSubjectStart(c, 110, kScores));
    EXPECT_EQ(10, c->hsps->hsp->query.offset);
    // Here too no base would remain, but this failure leaves the chain without HSPs. The chain
    // itself must still be freed.
    EXPECT_EQ(-1, s_ChainTrimSubjectStart(c, 1000, kScores));
    EXPECT_EQ(nullptr, c->hsps);
    HSPChainFree(c);
}

// ---------------------------------------------------------------------------
// Splice junctions

namespace {

/// Two exons A and B of one read; the read and both HSPs built by hand.
struct Exons {
    std::string read;
    HSPChain*   chain = nullptr;
    std::unique_ptr<Reads> reads;
    ~Exons() { HSPChainFree(chain); }
    // Needs read and chain to be set. The reads are kept in a member so that the sequence outlives
    // the call, and a failed ASSERT here leaves only this method, not the calling test.
    void Resolve()
    {
        reads.reset(new Reads({read}));
        ASSERT_EQ(0, s_ChainFindSpliceSites(chain, reads->blk.sequence, reads->info, kScores));
    }
    TovinHSP* A() { return chain->hsps->hsp; }
    // Valid only while the chain has a second HSP; a merge or a dropped exon leaves next null.
    TovinHSP* B() { return chain->hsps->next->hsp; }
};

}  // namespace

TEST(SpliceSites, OverlapMovesToTheSignal)
{
    struct Case {
        const char* overlap;    // read bases 40..42, shared by both exons
        const char* before_b;   // subject bases before B
        const char* after_a;    // subject bases after A
        bool        moved;
    } cases[] = {
        {"GGT", "CA", "CC", true},   // acceptor AG at 39..40, donor GT at 41..42
        {"CCC", "CC", "CC", false},  // no listed signal anywhere
    };
    std::mt19937 rng(4);
    for (const Case& c : cases) {
        Exons x;
        x.read = RandomDna(rng, 40) + c.overlap + RandomDna(rng, 37);
        TovinHSP* a = MakeHSP(0, 0, 43, 100, 143, "A43");
        TovinHSP* b = MakeHSP(0, 40, 80, 500, 540, "A40");
        a->mapping_info->right_edge = Dinuc(c.after_a);
        // The flag is set on an edge that has no signal in the second case, so that case also
        // shows that a stale flag is cleared.
        b->mapping_info->left_edge = Dinuc(c.before_b) | kMapperEdgeSplice;
        x.chain = MakeChain({a, b});
        x.Resolve();
        if (c.moved) {
            EXPECT_EQ(41, x.A()->query.end);
            // Both exons must meet at one cut. With the cut at 41, the A before B and read base
            // 40, a G, form AG, while read bases 41 and 42 form GT. A gives up two bases and B
            // one, leaving 41 + 39 = 80.
            EXPECT_EQ(141, x.A()->subject.end);
            EXPECT_EQ(41, x.B()->query.offset);
            EXPECT_EQ(501, x.B()->subject.offset);
            EXPECT_EQ(Dinuc("GT") | kMapperEdgeSplice, x.A()->mapping_info->right_edge);
            EXPECT_EQ(Dinuc("AG") | kMapperEdgeSplice, x.B()->mapping_info->left_edge);
            EXPECT_EQ(41 + 39, x.chain->score);
        } else {
            EXPECT_EQ(43, x.A()->query.end);
            EXPECT_EQ(40, x.B()->query.offset);
            EXPECT_FALSE(x.A()->mapping_info->right_edge & kMapperEdgeSplice);
            EXPECT_FALSE(x.B()->mapping_info->left_edge & kMapperEdgeSplice);
        }
    }
}

TEST(SpliceSites, PiecesOnOneDiagonalMerge)
{
    std::mt19937 rng(8);
    const std::string genome = RandomDna(rng, 400);
    Subject subj(genome);
    struct Case {
        int gap;
        int score;
    } cases[] = {{1, 79 - 4}, {5, 80}};
    for (const Case& c : cases) {
        Exons x;
        x.read = genome.substr(100, 80);
        TovinHSP* a = MakeHSP(0, 0, 40, 100, 140, "A40");
        // Subject minus read offset is 100 for both pieces, so only unaligned read bases part
        // them, not an intron.
        TovinHSP* b = MakeHSP(0, 40 + c.gap, 80, 140 + c.gap, 180, "A" + std::to_string(40 - c.gap));
        ASSERT_EQ(0, s_HSPSetSubjectOverhangs(a, subj.packed.data(), 400, 80));
        x.chain = MakeChain({a, b});
        x.Resolve();
        ASSERT_EQ(nullptr, x.chain->hsps->next) << c.gap;
        const TovinHSP* m = x.A();
        EXPECT_EQ(0, m->query.offset);
        EXPECT_EQ(80, m->query.end);
        EXPECT_EQ(180, m->subject.end);
        EXPECT_EQ("A80", Runs(m->edit_script)) << c.gap;
        // A one-base gap is entered as a mismatch even though the bases agree, giving 79 - 4 = 75.
        // The five-base gap is scored by its bases, which all match, giving 80.
        EXPECT_EQ(c.score, m->score) << c.gap;
        if (c.gap == 1) {
            ASSERT_EQ(1, m->mapping_info->edits->num_edits);
            const JumperEdit& e = m->mapping_info->edits->edits[0];
            EXPECT_EQ(40, e.query_pos);
            EXPECT_EQ(e.query_base, e.subject_base);
        }
    }
}

TEST(SpliceSites, OutOfOrderExonLoses)
{
    Exons x;
    std::mt19937 rng(2);
    x.read = RandomDna(rng, 80);
    // The second HSP is later in the read but earlier in the subject, 400 against 500, so the two
    // cannot be joined in order. The one scoring 25 goes and the one scoring 50 stays.
    x.chain = MakeChain({MakeHSP(0, 0, 50, 500, 550, "A50"), MakeHSP(0, 55, 80, 400, 425, "A25")});
    x.Resolve();
    EXPECT_EQ(nullptr, x.chain->hsps->next);
    EXPECT_EQ(50, x.A()->score);
}
