// The read mapper's jump-table alignment: its edit records and their
// conversions, the extension around a seed on planted reads, and the
// mapped HSPs made from read word hits.
#include "mapper_fixture.hpp"

#include <algo/tovin/core/tovin_na_lookup.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace mapper_test;

TEST(JumperEditBlock, AddMergesMatchRunsOnly)
{
    JumperGapAlign* jm = JumperGapAlignNew(2);  // grows past its capacity
    ASSERT_NE(nullptr, jm);
    for (int op : {3, 2, 0, 4, 1})
        ASSERT_EQ(0, JumperPrelimEditBlockAdd(jm->right_prelim_block, op));
    EXPECT_EQ((std::vector<int>{5, 0, 5}), Ops(jm->right_prelim_block));
    // Each table word holds the bases of its byte in memory order.
    EXPECT_EQ(0x03020100u, jm->table[0x1b]);  // A C G T -> bytes 0,1,2,3
    EXPECT_EQ(nullptr, JumperGapAlignFree(jm));
    EXPECT_EQ(nullptr, JumperGapAlignFree(nullptr));
}

TEST(JumperEditBlock, BlocksBecomeOneScriptInAlignmentOrder)
{
    Mapper m;
    SetOps(m.ga.jumper_mem->left_prelim_block, {3, 0});
    SetOps(m.ga.jumper_mem->right_prelim_block, {2, -1, 4});
    GapEditScript* s = JumperPrelimEditBlockToGapEditScript(m.ga.jumper_mem->left_prelim_block,
                                                            m.ga.jumper_mem->right_prelim_block);
    EXPECT_EQ("A6 S1 A4", Runs(s));
    GapEditScriptDelete(s);
    m.ga.jumper_mem->left_prelim_block->num_ops = 0;
    m.ga.jumper_mem->right_prelim_block->num_ops = 0;
    EXPECT_EQ(nullptr, JumperPrelimEditBlockToGapEditScript(m.ga.jumper_mem->left_prelim_block,
                                                            m.ga.jumper_mem->right_prelim_block));
}

TEST(JumperEditBlock, ScoreCountsEachGapRunOnce)
{
    const JumperOpType ops[] = {5, -1, -1, -2, 0, 3};
    // 8 matches, insertion run of 2, deletion run of 1, one mismatch.
    EXPECT_EQ(8 - 4 + (-5 - 2 * 2) + (-5 - 2), s_JumperPrelimEditBlockScore(ops, 6, 1, -4, -5, -2));
}

TEST(JumperEditBlock, TrimDropsWeakEnds)
{
    struct Case {
        std::vector<int> ops;
        std::vector<int> left;
        int              dq, ds, d_ident;
    } cases[] = {
        {{10, 0, 2}, {10}, -3, -3, -2},
        {{0}, {}, -1, -1, 0},
        {{2}, {2}, 0, 0, 0},
        {{10, -1, 2}, {10}, -3, -2, -2},
    };
    for (const Case& c : cases) {
        JumperPrelimEditBlock* b = s_JumperPrelimEditBlockNew(4);
        SetOps(b, c.ops);
        int q = 100, s = 200, ident = 50;
        s_JumperPrelimEditBlockTrimEnd(b, 4, &q, &s, &ident, 1);
        EXPECT_EQ(c.left, Ops(b));
        EXPECT_EQ(100 + c.dq, q);
        EXPECT_EQ(200 + c.ds, s);
        EXPECT_EQ(50 + c.d_ident, ident);
        // To the left the positions move up.
        SetOps(b, c.ops);
        q = 100;
        s_JumperPrelimEditBlockTrimEnd(b, 4, &q, &s, &ident, 0);
        EXPECT_EQ(100 - c.dq, q);
        s_JumperPrelimEditBlockFree(b);
    }
}

TEST(JumperEditBlock, ShiftGapsMovesMatchesInFront)
{
    Mapper m;
    const auto read = Bases("ACGTT");
    Subject subj("ACGT");
    SetOps(m.ga.jumper_mem->right_prelim_block, {3, -1, 1});
    m.ga.q_begin = m.ga.s_begin = 0;
    m.ga.q_end = 5;
    m.ga.s_end = 4;
    m.ga.best_score = 0;
    int ident = 4;
    ASSERT_EQ(0, s_JumperShiftGaps(&m.ga, read.data(), subj.packed.data(), -4, &ident));
    EXPECT_EQ((std::vector<int>{4}), Ops(m.ga.jumper_mem->right_prelim_block));
    EXPECT_EQ(0, m.ga.jumper_mem->left_prelim_block->num_ops);
    EXPECT_EQ(4, m.ga.q_end);
    EXPECT_EQ(4, m.ga.best_score);
}

TEST(JumperEditBlock, ShiftGapsFoldsOppositeGapsAndMismatches)
{
    struct Case {
        const char*      read;
        const char*      subject;
        std::vector<int> ops;
        std::vector<int> expected;
    } cases[] = {
        // An insertion meeting a deletion is one mismatch.
        {"AACAA", "AAGAA", {2, -1, -2, 2}, {2, 0, 2}},
        // A mismatch after a gap moves in front of it; here it then matches
        // (the runs stay apart, as every consumer joins them).
        {"ACGTTACGT", "ACGTACGT", {3, -1, 0, 4}, {3, 1, -1, 4}},
    };
    for (const Case& c : cases) {
        Mapper m;
        const auto read = Bases(c.read);
        Subject subj(c.subject);
        SetOps(m.ga.jumper_mem->right_prelim_block, c.ops);
        m.ga.q_end = static_cast<int>(read.size());
        m.ga.s_end = subj.blk.length;
        int ident = 0;
        ASSERT_EQ(0, s_JumperShiftGaps(&m.ga, read.data(), subj.packed.data(), -4, &ident));
        EXPECT_EQ(c.expected, Ops(m.ga.jumper_mem->right_prelim_block)) << c.read;
    }
}

TEST(JumperEditBlock, CombineScriptsAndEdits)
{
    GapEditScript* a = GapEditScriptNew(1);
    a->kinds[0] = eGapOpAligned;
    a->lengths[0] = 5;
    GapEditScript* b = GapEditScriptNew(2);
    b->kinds[0] = eGapOpAligned;
    b->lengths[0] = 3;
    b->kinds[1] = eGapOpGapInQuery;
    b->lengths[1] = 1;
    EXPECT_EQ(a, GapEditScriptCombine(&a, &b));
    EXPECT_EQ("A8 Q1", Runs(a));
    EXPECT_EQ(nullptr, b);
    EXPECT_EQ(a, GapEditScriptCombine(&a, &b));  // an empty second slot
    EXPECT_EQ(nullptr, GapEditScriptCombine(nullptr, &b));
    GapEditScriptDelete(a);

    JumperEditsBlock* ea = JumperEditsBlockNew(1);
    ea->edits[ea->num_edits++] = {3, 0, 1};
    JumperEditsBlock* eb = JumperEditsBlockNew(2);
    eb->edits[eb->num_edits++] = {7, 2, JUMPER_GAP_BASE};
    JumperEditsBlock* dup = JumperEditsBlockDup(eb);
    EXPECT_EQ(ea, JumperEditsBlockCombine(&ea, &eb));
    EXPECT_EQ(nullptr, eb);
    ASSERT_EQ(2, ea->num_edits);
    EXPECT_EQ(7, ea->edits[1].query_pos);
    ASSERT_EQ(1, dup->num_edits);
    EXPECT_EQ(nullptr, JumperEditsBlockCombine(&eb, &dup));
    JumperEditsBlockFree(ea);
    JumperEditsBlockFree(dup);
}

// ---------------------------------------------------------------------------
// Alignment around a seed

namespace {

/// Aligns a read against a subject from a seed of the read at read_seed
/// that lies at subject_seed.
struct Aligned {
    int ident = 0, ungapped = 0;
    std::string runs;
    std::vector<JumperEdit> edits;
};

Aligned s_Align(Mapper& m, const std::string& read, const Subject& subj, int read_seed,
                int subject_seed)
{
    const auto r = Bases(read);
    Aligned a;
    EXPECT_EQ(0, JumperGappedAlignmentCompressedWithTraceback(
                     r.data(), subj.packed.data(), static_cast<int>(r.size()), subj.blk.length,
                     read_seed, subject_seed, &m.ga, &m.score_params, &a.ident, &a.ungapped));
    GapEditScript* s = JumperPrelimEditBlockToGapEditScript(m.ga.jumper_mem->left_prelim_block,
                                                            m.ga.jumper_mem->right_prelim_block);
    a.runs = Runs(s);
    GapEditScriptDelete(s);
    JumperEditsBlock* e = JumperFindEdits(r.data(), subj.packed.data(), &m.ga);
    a.edits.assign(e->edits, e->edits + e->num_edits);
    JumperEditsBlockFree(e);
    return a;
}

}  // namespace

TEST(JumperAlignment, PlantedReadsFromEverySeedPhase)
{
    std::mt19937 rng(7);
    const std::string genome = RandomDna(rng, 3000);
    Subject subj(genome);
    const std::string exact = genome.substr(1000, 100);
    std::string sub = exact;
    sub[50] = sub[50] == 'A' ? 'C' : 'A';
    std::string ins = exact.substr(0, 60) + "G" + exact.substr(60);
    if (ins[60] == ins[61] || ins[60] == ins[59])
        ins[60] = ins[61] == 'T' || ins[59] == 'T' ? (ins[61] == 'C' || ins[59] == 'C' ? 'A' : 'C')
                                                   : 'T';
    std::string del = exact.substr(0, 60) + exact.substr(61);
    std::string late = exact;
    late[95] = late[95] == 'G' ? 'T' : 'G';
    std::string ns = exact;
    ns[30] = ns[70] = 'N';
    struct Case {
        const char*  name;
        std::string  read;
        std::string  runs;
        int          score, ident;
        int          edit_pos;
    } cases[] = {
        {"exact", exact, "A100", 100, 100, -1},
        {"substitution", sub, "A100", 95, 99, 50},
        {"insertion", ins, "A60 S1 A40", 96, 100, 60},
        {"deletion", del, "A60 Q1 A39", 95, 99, 60},
        {"error near the read end", late, "A100", 95, 99, 95},
        {"ambiguous bases cost nothing", ns, "A100", 98, 98, 30},
    };
    for (const Case& c : cases) {
        // Every phase of the seed within a packed byte gives the same result.
        for (int seed = 12; seed < 16; ++seed) {
            Mapper m;
            const Aligned a = s_Align(m, c.read, subj, seed, 1000 + seed);
            EXPECT_EQ(0, m.ga.q_begin) << c.name << seed;
            EXPECT_EQ(static_cast<int>(c.read.size()), m.ga.q_end) << c.name << seed;
            EXPECT_EQ(1000, m.ga.s_begin) << c.name << seed;
            EXPECT_EQ(1100, m.ga.s_end) << c.name << seed;
            EXPECT_EQ(c.runs, a.runs) << c.name << seed;
            EXPECT_EQ(c.score, m.ga.best_score) << c.name << seed;
            EXPECT_EQ(c.ident, a.ident) << c.name << seed;
            if (c.edit_pos >= 0) {
                ASSERT_FALSE(a.edits.empty()) << c.name;
                EXPECT_EQ(c.edit_pos, a.edits[0].query_pos) << c.name;
            } else {
                EXPECT_TRUE(a.edits.empty()) << c.name;
                // The seed's stretch to the read end.
                EXPECT_EQ(100 - seed, a.ungapped) << c.name;
            }
        }
    }
}

TEST(JumperAlignment, SeedsAtSequenceEnds)
{
    std::mt19937 rng(11);
    const std::string genome = RandomDna(rng, 400);
    Subject subj(genome);
    Mapper m;
    // A read starting at the subject's first base, seeded at the read start:
    // no left walk, the seed's bases are counted as matches.
    s_Align(m, genome.substr(0, 80), subj, 0, 0);
    EXPECT_EQ(0, m.ga.q_begin);
    EXPECT_EQ(80, m.ga.q_end);
    EXPECT_EQ(80, m.ga.best_score);
    // A read running past the subject's end stops there.
    const std::string past = genome.substr(320) + RandomDna(rng, 20);
    s_Align(m, past, subj, 10, 330);
    EXPECT_EQ(0, m.ga.q_begin);
    EXPECT_EQ(80, m.ga.q_end);
    EXPECT_EQ(400, m.ga.s_end);
}

TEST(JumperAlignment, GoodAlignTests)
{
    Mapper m;
    TovinContextInfo ctx{};
    ctx.context_length = 100;
    m.ga.q_begin = 0;
    m.ga.q_end = 100;
    m.ga.s_begin = 0;
    m.ga.s_end = 100;
    m.ga.best_score = 10;
    m.hits.cutoff_score = 20;
    EXPECT_FALSE(JumperGoodAlign(&m.ga, &m.hits, 95, &ctx));  // score below the cutoff
    m.hits.splice = true;
    EXPECT_TRUE(JumperGoodAlign(&m.ga, &m.hits, 95, &ctx));
    m.hits.percent_identity = 96;
    EXPECT_FALSE(JumperGoodAlign(&m.ga, &m.hits, 95, &ctx));
    m.hits.splice = false;
    m.hits.percent_identity = 0;
    m.ga.best_score = 90;
    m.hits.max_edit_distance = 4;
    EXPECT_FALSE(JumperGoodAlign(&m.ga, &m.hits, 95, &ctx));
    m.hits.max_edit_distance = 5;
    EXPECT_TRUE(JumperGoodAlign(&m.ga, &m.hits, 95, &ctx));
    m.hits.cutoff_score_coeffs[0] = 0;
    m.hits.cutoff_score_coeffs[1] = 95;  // 0.95 per read base
    EXPECT_FALSE(JumperGoodAlign(&m.ga, &m.hits, 95, &ctx));
}

TEST(JumperAlignment, OverhangWalkPaysForNothing)
{
    const auto read = Bases("ACGTACGG");
    const auto subject = Bases("ACGAACGG");
    JumperPrelimEditBlock* b = s_JumperPrelimEditBlockNew(4);
    int ql = 0, sl = 0, ident = 0;
    const JumperScores sc{1, 0, 0, 0};
    EXPECT_EQ(7, JumperExtendRightWithTraceback(read.data(), subject.data(), 8, 8, sc, 20, 20,
                                                jumper_ungapped, &ql, &sl, b, &ident, false));
    EXPECT_EQ((std::vector<int>{3, 0, 4}), Ops(b));
    EXPECT_EQ(8, ql);
    EXPECT_EQ(7, ident);
    s_JumperPrelimEditBlockFree(b);
}

// ---------------------------------------------------------------------------
// Mapped HSPs from word hits

namespace {

struct HitRun {
    TovinHSPList* list = nullptr;
    int           made = 0;
    ~HitRun() { Tovin_HSPListFree(list); }
};

void s_Extend(Mapper& m, Reads& reads, Subject& subj, std::vector<TovinOffsetPair> hits,
              HitRun* out)
{
    TovinNaLookupTable table{};
    table.word_size = 16;
    table.lookup_word_size = 12;
    LookupTableWrap wrap{};
    wrap.kind = eLookupNa;
    wrap.table = &table;
    out->list = Tovin_HSPListNew(100);
    out->made = TovinNaExtendJumper(hits.data(), static_cast<int>(hits.size()), &m.score_params,
                                    &m.hit_params, &wrap, &reads.blk, &subj.blk, reads.info,
                                    &m.ga, out->list, subj.blk.length, nullptr);
}

}  // namespace

TEST(JumperWordHits, HitsBecomeMappedHSPs)
{
    std::mt19937 rng(5);
    const std::string genome = RandomDna(rng, 2000);
    Subject subj(genome);
    std::string read = genome.substr(500, 100);
    read[40] = read[40] == 'A' ? 'G' : 'A';
    Reads reads({read, RevComp(genome.substr(1200, 80))});
    Mapper m;
    m.hits.splice = true;
    const int c0 = reads.info->context_array[0].query_offset;
    const int c3 = reads.info->context_array[3].query_offset;
    HitRun run;
    // Two hits of read 0 on one diagonal (the second inside the first's
    // ungapped stretch), one hit of read 1's minus strand, one false hit.
    s_Extend(m, reads, subj,
             {{c0 + 10, 510}, {c0 + 20, 520}, {c3 + 30, 1230}, {c0 + 60, 100}}, &run);
    EXPECT_EQ(2, run.made);
    ASSERT_EQ(2, run.list->hsp_count);
    const TovinHSP* h = run.list->hsps[0]->context == 0 ? run.list->hsps[0] : run.list->hsps[1];
    const TovinHSP* g = run.list->hsps[0]->context == 0 ? run.list->hsps[1] : run.list->hsps[0];
    EXPECT_EQ(0, h->query.offset);
    EXPECT_EQ(100, h->query.end);
    EXPECT_EQ(500, h->subject.offset);
    EXPECT_EQ(95, h->score);
    EXPECT_EQ(99, h->num_ident);
    ASSERT_NE(nullptr, h->mapping_info);
    ASSERT_EQ(1, h->mapping_info->edits->num_edits);
    EXPECT_EQ(40, h->mapping_info->edits->edits[0].query_pos);
    // Aligned over the whole read: both edges are outer ends.
    EXPECT_EQ(kMapperEdgeOuter, h->mapping_info->left_edge);
    EXPECT_EQ(kMapperEdgeOuter, h->mapping_info->right_edge);
    // Overhangs: two bases on the left at read offset 0, two on the right.
    const SequenceOverhangs* o = h->mapping_info->subject_overhangs;
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(2, o->left_len);
    EXPECT_EQ(2, o->right_len);
    EXPECT_EQ(Code(genome[498]), o->left[0]);
    EXPECT_EQ(Code(genome[600]), o->right[0]);
    EXPECT_EQ(3, g->context);
    EXPECT_EQ(1200, g->subject.offset);
    EXPECT_EQ(-1, g->query.frame);
}

TEST(JumperWordHits, EdgesAndOverhangsStayInsideTheSubject)
{
    std::mt19937 rng(9);
    const std::string genome = RandomDna(rng, 600);
    Subject subj(genome);
    // The read's aligned part ends one base before the subject's end; the
    // rest of the read finds no subject bases.
    std::string tail = RandomDna(rng, 10);
    tail[0] = genome[599] == 'A' ? 'C' : 'A';
    tail[1] = tail[0];
    Reads reads({genome.substr(509, 90) + tail});
    Mapper m;
    m.hits.splice = true;
    m.hits.cutoff_score = 10;
    HitRun run;
    s_Extend(m, reads, subj, {{reads.info->context_array[0].query_offset + 20, 529}}, &run);
    ASSERT_EQ(1, run.list->hsp_count);
    const TovinHSP* h = run.list->hsps[0];
    EXPECT_EQ(599, h->subject.end);
    EXPECT_EQ(90, h->query.end);
    // One subject base follows: no dinucleotide, and a one-base overhang.
    EXPECT_EQ(kMapperEdgeOuter, h->mapping_info->right_edge);
    ASSERT_EQ(1, h->mapping_info->subject_overhangs->right_len);
    EXPECT_EQ(Code(genome[599]), h->mapping_info->subject_overhangs->right[0]);
    // Inside the read on the left: a dinucleotide code.
    TovinHSP probe = *h;
    TovinHSPMappingInfo info{};
    probe.mapping_info = &info;
    probe.query.offset = 5;
    probe.subject.offset = 100;
    ASSERT_EQ(0, JumperFindSpliceSignals(&probe, 100, subj.packed.data(), 600));
    const uint8_t code = Code(genome[98]) * 4 + Code(genome[99]);
    EXPECT_EQ(code, info.left_edge & kMapperEdgeCodeMask);
}

TEST(JumperWordHits, UngappedExonCountsAmbiguousBases)
{
    std::mt19937 rng(3);
    const std::string genome = RandomDna(rng, 300);
    Subject subj(genome);
    std::string read = genome.substr(100, 40);
    read[25] = 'N';
    Reads reads({read});
    TovinHSP* h = s_MakeUngappedMappedHSP(20, 120, 12, 0, reads.Context(0), reads.info,
                                          subj.packed.data(), 300, 40);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(12, h->score);
    EXPECT_EQ(11, h->num_ident);
    ASSERT_EQ(1, h->mapping_info->edits->num_edits);
    EXPECT_EQ(25, h->mapping_info->edits->edits[0].query_pos);
    EXPECT_EQ(9, h->mapping_info->subject_overhangs->right_len);  // 8 read bases after it
    Tovin_HSPFree(h);
}

TEST(JumperAlignment, PlainAndScoreOnlyWalks)
{
    std::mt19937 rng(13);
    std::string segment = RandomDna(rng, 60);
    // An inserted read base that neither neighbour repeats.
    const char extra = segment[29] != 'G' && segment[30] != 'G' ? 'G'
        : segment[29] != 'T' && segment[30] != 'T'               ? 'T'
                                                                 : 'A';
    const std::string read = segment.substr(0, 30) + extra + segment.substr(30);
    const auto r = Bases(read);
    const auto s = Bases(segment);
    Subject packed(segment);
    const JumperScores sc{1, -4, -5, -2};
    int ql = 0, sl = 0, ident = 0;
    // Gaps are free for the score-only walks over the packed subject.
    EXPECT_EQ(60, JumperExtendRightCompressed(r.data(), packed.packed.data(), 0, 0, 61, 60, sc,
                                              5, 10, &ql, &sl));
    EXPECT_EQ(61, ql);
    EXPECT_EQ(60, sl);
    EXPECT_EQ(60, JumperExtendLeftCompressed(r.data(), packed.packed.data(), 60, 59, sc, 5, 10,
                                             &ql, &sl));
    EXPECT_EQ(61, ql);
    EXPECT_EQ(60, sl);
    // With runs each gap pays open and extend.
    for (bool right : {true, false}) {
        GapPrelimEditBlock* runs = GapPrelimEditBlockNew();
        const int score = right ? JumperExtendRight(r.data(), s.data(), 61, 60, sc, 5, 10, &ql,
                                                    &sl, runs)
                                : JumperExtendLeft(r.data(), s.data(), 60, 59, sc, 5, 10, &ql,
                                                   &sl, runs);
        EXPECT_EQ(60 - 7, score) << right;
        ASSERT_EQ(3, runs->pair_count) << right;
        EXPECT_EQ(eGapOpGapInSubject, runs->pairs[1].kind);
        EXPECT_EQ(61, ql);
        GapPrelimEditBlockFree(runs);
    }
    // The traceback walks write jumper operations and score their block.
    JumperPrelimEditBlock* b = s_JumperPrelimEditBlockNew(8);
    ident = 0;
    EXPECT_EQ(60 - 7, JumperExtendRightCompressedWithTraceback(
                          r.data(), packed.packed.data(), 0, 0, 61, 60, sc, 5, 10, jumper_default,
                          &ql, &sl, b, &ident));
    EXPECT_EQ(61, ql);
    EXPECT_EQ(60, ident);
    b->num_ops = 0;
    ident = 0;
    EXPECT_EQ(60 - 7, JumperExtendLeftCompressedWithTraceback(r.data(), packed.packed.data(), 60,
                                                              59, sc, 5, 10, jumper_default, &ql,
                                                              &sl, b, &ident));
    EXPECT_EQ(60, sl);
    EXPECT_EQ(60, ident);
    s_JumperPrelimEditBlockFree(b);
}

TEST(JumperAlignment, XDropEndsTheWalk)
{
    std::mt19937 rng(17);
    const std::string genome = RandomDna(rng, 400);
    Subject subj(genome);
    // Two differences close together on the left: with an X-drop of 0 the
    // left walk stops at the second, whose flushed score is below the best;
    // a large one walks on and the matches after them pay for both.
    std::string read = genome.substr(100, 100);
    for (int i : {36, 38})
        read[i] = read[i] == 'A' ? 'C' : 'A';
    struct Case {
        int x_drop;
        int q_begin;
    } cases[] = {{0, 39}, {1000, 0}};
    for (const Case& c : cases) {
        Mapper m;
        m.ga.x_drop = c.x_drop;
        m.ga.mismatch_limit = 100;
        m.ga.mismatch_window = 1;
        s_Align(m, read, subj, 60, 160);
        EXPECT_EQ(c.q_begin, m.ga.q_begin) << c.x_drop;
        EXPECT_EQ(100, m.ga.q_end) << c.x_drop;
    }
}
