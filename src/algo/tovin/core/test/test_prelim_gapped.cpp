// The preliminary gapped extension on planted homologs, for a query made of
// protein contexts and for the profile road, whose query block has no
// residues; scores are held to a local alignment computed here.
#include <algo/tovin/core/tovin_prelim_gapped.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace vorn;

static const char kAminoAcids[] = "ARNDCQEGHILKMFPSTWYV";

// Takes one draw per residue. The tests use fixed seeds, so an added or removed draw changes the
// sequences made after it.
static std::vector<uint8_t> s_Random(std::mt19937& rng, int length)
{
    std::vector<uint8_t> v(length);
    for (auto& r : v)
        r = AMINOACID_TO_VORNSTDAA[static_cast<int>(kAminoAcids[rng() % 20])];
    return v;
}

/// A homolog: substitutions everywhere but in [keep_from, keep_to), and a
/// few short insertions and deletions.
static std::vector<uint8_t> s_Homolog(std::mt19937& rng, const std::vector<uint8_t>& src,
                                      int keep_from, int keep_to)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < (int)src.size(); ++i) {
        // Outside the kept range, rolls 0 to 7 of 100 put in a random residue, which can equal the
        // old one, 8 and 9 delete, and the rest copy; unless deleted, a residue then has a 2 in
        // 100 chance of an extra one after it. Inside the range nothing is changed, dropped or
        // inserted, so the block stays contiguous and s_Find can look it up whole.
        const bool keep = i >= keep_from && i < keep_to;
        const unsigned roll = rng() % 100;
        if (!keep && roll < 8)
            out.push_back(s_Random(rng, 1)[0]);
        else if (!keep && roll < 10)
            continue;
        else
            out.push_back(src[i]);
        if (!keep && rng() % 100 < 2)
            out.push_back(s_Random(rng, 1)[0]);
    }
    return out;
}

/// Best local alignment score of a and b (affine gaps) with the scores of
/// `row(i)` for position i of a.
template <class TRow>
static int s_SmithWaterman(int len_a, const std::vector<uint8_t>& b, TRow row, int go, int ge)
{
    // H is the best score ending at a cell, F the best ending with unmatched residues of a, and e
    // the same for b. A gap of length k costs go + k * ge, so one residue costs 12 with 11 and 1.
    // One row of each is enough, since a row needs just the row before it.
    const int N = b.size();
    const long kNeg = -(1L << 40);
    std::vector<long> H(N + 1, 0), F(N + 1, kNeg), prev(N + 1);
    long best = 0;
    for (int i = 1; i <= len_a; ++i) {
        prev = H;
        long e = kNeg;
        H[0] = 0;
        const int* r = row(i - 1);
        for (int j = 1; j <= N; ++j) {
            F[j] = std::max(F[j] - ge, prev[j] - go - ge);
            e = std::max(e - ge, H[j - 1] - go - ge);
            H[j] = std::max({0L, prev[j - 1] + r[b[j - 1]], F[j], e});
            best = std::max(best, H[j]);
        }
    }
    return best;
}

/// Where a block of `family` first occurs in `subject`, or -1.
static int s_Find(const std::vector<uint8_t>& family, int from, int to,
                  const std::vector<uint8_t>& subject)
{
    auto it = std::search(subject.begin(), subject.end(), family.begin() + from,
                          family.begin() + to);
    return it == subject.end() ? -1 : static_cast<int>(it - subject.begin());
}

// Shared state for the tests. ext, score and hit point at members of the same object, so it must
// not be copied or moved. Contexts and Workspace are separate from the constructor so that a test
// can change the scoring first; a test that calls neither leaves qi and ga null.
struct SFixture {
    TovinScoreBlk* sbp = nullptr;
    TovinExtensionOptions ext_opts{};
    TovinExtensionParameters ext{};
    TovinScoringOptions score_opts{};
    TovinScoringParameters score{};
    TovinHitSavingOptions hit_opts{};
    TovinGappedCutoffs cutoffs[4] = {};
    TovinHitSavingParameters hit{};
    TovinGapAlignStruct* ga = nullptr;
    TovinQueryInfo* qi = nullptr;

    SFixture()
    {
        sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 2);
        sbp->name = strdup("BLOSUM62");
        EXPECT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0);
        ext.options = &ext_opts;
        ext.gap_x_dropoff = 200;
        score.options = &score_opts;
        score.gap_open = 11;
        score.gap_extend = 1;
        hit.options = &hit_opts;
        hit.cutoffs = cutoffs;
        for (auto& c : cutoffs)
            c.cutoff_score = 40;
    }
    // Lays the contexts end to end with one position between them for the separator: {120, 150}
    // gives offsets 0 and 121. Call it once per fixture; unlike Workspace it does not free an
    // earlier result.
    void Contexts(const std::vector<int>& lengths)
    {
        qi = TovinQueryInfoNew(eProgTovinp, lengths.size());
        int off = 0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            qi->context_array[i].query_offset = off;
            qi->context_array[i].context_length = lengths[i];
            qi->context_array[i].query_index = i;
            off += lengths[i] + 1;
        }
    }
    // Call it after the score block, gap costs and drop-off are final, because the workspace is
    // created from them. ASSERT_EQ here leaves just this method, so the test itself runs on after
    // a failure.
    void Workspace()
    {
        TOVIN_GapAlignStructFree(ga);
        ASSERT_EQ(TOVIN_GapAlignStructNew(&score, &ext, 100000, sbp, &ga), 0);
    }
    ~SFixture()
    {
        TOVIN_GapAlignStructFree(ga);
        TovinQueryInfoFree(qi);
        TovinScoreBlkFree(sbp);
    }
};

TEST(PrelimGapped, StartPointsAndSubjectWindows)
{
    SFixture f;
    std::vector<uint8_t> q(40, AMINOACID_TO_VORNSTDAA[static_cast<int>('W')]);
    std::vector<uint8_t> s(40, AMINOACID_TO_VORNSTDAA[static_cast<int>('P')]);
    // A length of 11 returns the middle, 3 + 11 / 2 = 8, although W against P scores below 0. With
    // 30 residues there is a choice of windows, none of them positive, and the start itself, 3,
    // comes back.
    EXPECT_EQ(TovinGetStartForGappedAlignment(q.data(), s.data(), f.sbp, 3, 11, 3, 11), 3 + 5);
    EXPECT_EQ(TovinGetStartForGappedAlignment(q.data(), s.data(), f.sbp, 3, 30, 3, 30), 3);
    for (int i = 20; i < 40; ++i)
        s[i] = q[i];
    // W/W from 20 on: the first window wholly inside ends at 30, and later
    // equal windows do not move it.
    EXPECT_EQ(TovinGetStartForGappedAlignment(q.data(), s.data(), f.sbp, 0, 40, 0, 40), 30 - 5);

    // shift starts at -1 so that the check shows a 0 was written, not left over. A length of 89999
    // leaves offset and length alone; at 90000 the range is trimmed.
    int32_t off = 10000, len = 89999, shift = -1;
    AdjustSubjectRange(&off, &len, 100, 500, &shift);
    EXPECT_EQ(std::vector<int>({off, len, shift}), std::vector<int>({10000, 89999, 0}));
    len = 90000;
    AdjustSubjectRange(&off, &len, 100, 500, &shift);
    // The kept part starts 100 + 3000 before the hit: 10000 - 3100 = 6900, and the hit's offset
    // becomes 3100. On the right it ends 500 - 100 + 3000 past the hit, at 13400, so the length is
    // 13400 - 6900 = 6500.
    EXPECT_EQ(shift, 6900);
    EXPECT_EQ(off, 3100);
    EXPECT_EQ(len, std::min(90000, 10000 + 500 - 100 + 3000) - 6900);
}

// On random pairs with offsets and the subject shorter or longer, the start
// is the middle of the first best window of eleven pairs, summed plainly.
TEST(PrelimGapped, StartIsTheFirstBestWindow)
{
    SFixture f;
    std::mt19937 rng(29);
    int32_t** matrix = f.sbp->score_matrix->scores;
    for (int trial = 0; trial < 300; ++trial) {
        const std::vector<uint8_t> q = s_Random(rng, 120), s = s_Random(rng, 120);
        // Starts reach 39 and lengths 71, so reads stay below 110, inside the 120 residues.
        // Lengths of at least 12 keep clear of the case of 11, where the middle is returned
        // whatever the pairs score.
        const uint32_t q_start = rng() % 40, s_start = rng() % 40;
        const uint32_t q_length = 12 + rng() % 60, s_length = 12 + rng() % 60;
        const uint32_t stop = std::min(q_length, s_length);
        int best = INT32_MIN, best_end = 0;
        for (uint32_t end = 10; end < stop; ++end) {
            int sum = 0;
            for (uint32_t i = end - 10; i <= end; ++i)
                sum += matrix[q[q_start + i]][s[s_start + i]];
            if (sum > best) {
                best = sum;
                best_end = end;
            }
        }
        const int want = best > 0 ? q_start + best_end - 5 : q_start;
        EXPECT_EQ(TovinGetStartForGappedAlignment(q.data(), s.data(), f.sbp, q_start, q_length,
                                                  s_start, s_length),
                  want)
            << "trial " << trial;
    }
}

TEST(PrelimGapped, ArgumentsAndEmptyHits)
{
    SFixture f;
    f.Contexts({50});
    f.Workspace();
    TOVIN_SequenceBlk q{}, s{};
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinHSPList* list = nullptr;
    // No hits is a success with nothing done: the call returns 0 and makes no list. A missing
    // workspace or a missing hit list returns 1.
    EXPECT_EQ(TOVIN_GetGappedScore(eProgTovinp, &q, f.qi, &s, f.ga, &f.score, &f.ext, &f.hit,
                                   hits, &list, nullptr, nullptr), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(TOVIN_GetGappedScore(eProgTovinp, &q, f.qi, &s, nullptr, &f.score, &f.ext, &f.hit,
                                   hits, &list, nullptr, nullptr), 1);
    EXPECT_EQ(TOVIN_GetGappedScore(eProgTovinp, &q, f.qi, &s, f.ga, &f.score, &f.ext, &f.hit,
                                   nullptr, &list, nullptr, nullptr), 1);
    TOVIN_InitHitListFree(hits);
}

TEST(PrelimGapped, PlantedHomologInSecondContext)
{
    std::mt19937 rng(5);
    SFixture f;
    auto c0 = s_Random(rng, 120), c1 = s_Random(rng, 150);
    f.Contexts({120, 150});
    f.Workspace();
    std::vector<uint8_t> query(c0);
    query.push_back(0);
    query.insert(query.end(), c1.begin(), c1.end());
    auto homolog = s_Homolog(rng, c1, 60, 80);
    auto flank = s_Random(rng, 70);
    std::vector<uint8_t> subject(flank);
    subject.insert(subject.end(), homolog.begin(), homolog.end());
    subject.insert(subject.end(), flank.begin(), flank.end());

    TOVIN_SequenceBlk qb{}, sb{};
    qb.sequence = query.data();
    qb.length = query.size();
    sb.sequence = subject.data();
    sb.length = subject.size();
    // The homolog's kept block: query 121 + 60.. against subject 70 + (about 60).
    const int s_seed = s_Find(c1, 60, 80, subject);
    ASSERT_GE(s_seed, 0);
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    // The arguments are the segment's query and subject start, the seed in each, then length and
    // score. This segment covers c1 from 60 to 80, which is 181 to 201 in the whole query.
    TovinSaveInitHsp(hits, 121 + 60, s_seed, 121 + 65, s_seed + 5, 20, 90);
    TovinSaveInitHsp(hits, 121 + 65, s_seed + 5, 121 + 70, s_seed + 10, 10, 45);  // inside
    TovinGappedStats stats{};
    TovinHSPList* list = nullptr;
    ASSERT_EQ(TOVIN_GetGappedScore(eProgTovinp, &qb, f.qi, &sb, f.ga, &f.score, &f.ext, &f.hit,
                                   hits, &list, &stats, nullptr), 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->hsp_count, 1);
    // The second hit lies inside the alignment made from the first, so no extension is spent on
    // it.
    EXPECT_EQ(stats.gapped_tried, 1);
    const TovinHSP* h = list->hsps[0];
    EXPECT_EQ(h->context, 1);
    // Positions in an HSP count from its context's start, so the bounds are 60 and 80, not 181 and
    // 201.
    EXPECT_LE(h->query.offset, 60);
    EXPECT_GE(h->query.end, 80);
    EXPECT_LE(h->subject.offset, s_seed);
    EXPECT_GE(h->subject.end, s_seed + 20);
    int32_t* const* m = f.sbp->score_matrix->scores;
    EXPECT_EQ(h->score, s_SmithWaterman(c1.size(), subject, [&](int i) { return m[c1[i]]; },
                                        11, 1));
    EXPECT_EQ(f.ga->best_score, h->score);
    Tovin_HSPListFree(list);
    TOVIN_InitHitListFree(hits);
}

// The profile road: the concatenated profiles play the query, with no
// residues, and every extension reads the rows of its own profile.
TEST(PrelimGapped, ProfileRoadUsesTheHitProfileRows)
{
    std::mt19937 rng(11);
    SFixture f;
    auto fam0 = s_Random(rng, 90), fam1 = s_Random(rng, 110);
    f.Contexts({90, 110});
    const int total = 90 + 1 + 110;
    f.sbp->pssm = SZevOvezoScoreMatrixNew(total);
    int32_t* const* m = f.sbp->score_matrix->scores;
    auto set_rows = [&](const std::vector<uint8_t>& fam, int first) {
        // Position p of a family gets a copy of the matrix row of its residue, so the profile
        // scores just as the family itself would, and s_SmithWaterman over fam1 gives the right
        // reference.
        for (size_t p = 0; p < fam.size(); ++p)
            memcpy(f.sbp->pssm->matrix->scores[first + p], m[fam[p]],
                   f.sbp->alphabet_size * sizeof(int));
    };
    set_rows(fam0, 0);
    set_rows(fam1, 91);
    f.Workspace();
    ASSERT_TRUE(f.ga->uses_pssm);
    // Kept to check that each call leaves the row pointer as it found it; a pointer left shifted
    // would make the next extension read the wrong profile's rows.
    int32_t** rows_before = f.sbp->pssm->matrix->scores;

    auto homolog = s_Homolog(rng, fam1, 40, 60);
    std::vector<uint8_t> subject = s_Random(rng, 30);
    subject.insert(subject.end(), homolog.begin(), homolog.end());
    const int s_seed = s_Find(fam1, 40, 60, subject);
    ASSERT_GE(s_seed, 0);

    TOVIN_SequenceBlk qb{}, sb{};
    qb.length = total;  // no residues
    sb.sequence = subject.data();
    sb.length = subject.size();
    sb.ordinal_id = 2;  // the user query whose cutoff applies
    // Out of reach on purpose: the hit is extended and then dropped, which shows that entry 2
    // applies and not the 40 of the others. The extension's score remains readable in ga.
    f.cutoffs[2].cutoff_score = 1000000;
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinSaveInitHsp(hits, 91 + 40, s_seed, 91 + 45, s_seed + 5, 20, 100);
    TovinHSPList* list = nullptr;
    ASSERT_EQ(TOVIN_GetGappedScore(eProgRpsTovin, &qb, f.qi, &sb, f.ga, &f.score, &f.ext, &f.hit,
                                   hits, &list, nullptr, nullptr), 0);
    EXPECT_EQ(list->hsp_count, 0);  // below the subject's own cutoff
    EXPECT_EQ(f.sbp->pssm->matrix->scores, rows_before);
    EXPECT_EQ(f.ga->best_score, s_SmithWaterman(fam1.size(), subject,
                                                [&](int i) { return m[fam1[i]]; }, 11, 1));

    f.cutoffs[2].cutoff_score = 40;
    ASSERT_EQ(TOVIN_GetGappedScore(eProgRpsTovin, &qb, f.qi, &sb, f.ga, &f.score, &f.ext, &f.hit,
                                   hits, &list, nullptr, nullptr), 0);
    ASSERT_EQ(list->hsp_count, 1);
    EXPECT_EQ(list->hsps[0]->context, 1);
    EXPECT_EQ(list->hsps[0]->score, f.ga->best_score);
    EXPECT_EQ(f.sbp->pssm->matrix->scores, rows_before);
    Tovin_HSPListFree(list);
    TOVIN_InitHitListFree(hits);

    // Without profile rows a block without residues cannot be scored.
    TovinHSPList* none = nullptr;
    hits = TOVIN_InitHitListNew();
    TOVIN_SaveInitialHit(hits, 10, 10, nullptr);
    // The flag is switched off by hand while qb still has no residues, so there is nothing left to
    // score with, and the call returns 1 without making a list.
    f.ga->uses_pssm = false;
    EXPECT_EQ(TOVIN_GetGappedScore(eProgTovinp, &qb, f.qi, &sb, f.ga, &f.score, &f.ext, &f.hit,
                                   hits, &none, nullptr, nullptr), 1);
    EXPECT_EQ(none, nullptr);
    TOVIN_InitHitListFree(hits);
}

TEST(PrelimGapped, UngappedHitsBecomeHsps)
{
    SFixture f;
    f.Contexts({50, 60});
    TOVIN_SequenceBlk sb{};
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    // Query position 55 falls in the second context, which starts at 51, hence offset 4, end 4 +
    // 12 = 16 and gapped start 9 below.
    TovinSaveInitHsp(hits, 55, 5, 60, 10, 12, 30);
    TovinSaveInitHsp(hits, 3, 8, 5, 9, 10, 50);
    TOVIN_SaveInitialHit(hits, 7, 9, nullptr);  // no ungapped data: skipped
    TovinHSPList* list = nullptr;
    ASSERT_EQ(TOVIN_GetUngappedHSPList(hits, f.qi, &sb, &f.hit_opts, &list), 0);
    ASSERT_EQ(list->hsp_count, 2);
    // Saved second but listed first: the HSPs come out by falling score, 50 before 30.
    EXPECT_EQ(list->hsps[0]->score, 50);
    EXPECT_EQ(list->hsps[1]->context, 1);
    EXPECT_EQ(list->hsps[1]->query.offset, 55 - 51);
    EXPECT_EQ(list->hsps[1]->query.end, 55 - 51 + 12);
    EXPECT_EQ(list->hsps[1]->query.gapped_start, 60 - 51);
    ASSERT_EQ(TOVIN_GetUngappedHSPList(nullptr, f.qi, &sb, &f.hit_opts, &list), 0);
    EXPECT_EQ(list->hsp_count, 0);
    Tovin_HSPListFree(list);
    TOVIN_InitHitListFree(hits);
}

// A weak query starts on the lattice; a score between 0.68 of the cutoff and
// the cutoff sends it back once through the full aligner.
TEST(PrelimGapped, LatticeRestartRedoesTheQueryOnce)
{
    std::mt19937 rng(23);
    SFixture f;
    auto c0 = s_Random(rng, 80);
    f.Contexts({80});
    f.Workspace();
    // 27 residues of c0, one extra W, then the other 53. Joining both parts costs a gap of one, 11
    // + 1 = 12, and the hit at 40 against 41 lies behind the W, so the left extension has to cross
    // it.
    std::vector<uint8_t> subject(c0.begin(), c0.begin() + 27);
    subject.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>('W')]);  // off the lattice
    subject.insert(subject.end(), c0.begin() + 27, c0.end());
    TOVIN_SequenceBlk qb{}, sb{};
    qb.sequence = c0.data();
    qb.length = c0.size();
    sb.sequence = subject.data();
    sb.length = subject.size();
    // Each run gets a fresh hit with an ungapped score of 1 but shares the workspace, so
    // f.ga->best_score can be read after the list is freed. The caller owns the returned list.
    auto run = [&](bool lattice, int cutoff, TovinGappedStats* stats) {
        f.hit.restricted_align = lattice;
        f.cutoffs[0].cutoff_score = cutoff;
        TovinInitHitList* hits = TOVIN_InitHitListNew();
        TovinSaveInitHsp(hits, 40, 41, 45, 46, 10, 1);
        TovinHSPList* list = nullptr;
        EXPECT_EQ(TOVIN_GetGappedScore(eProgTovinp, &qb, f.qi, &sb, f.ga, &f.score, &f.ext,
                                       &f.hit, hits, &list, stats, nullptr), 0);
        TOVIN_InitHitListFree(hits);
        return list;
    };
    Tovin_HSPListFree(run(false, 1000000, nullptr));
    const int full = f.ga->best_score;
    Tovin_HSPListFree(run(true, 1000000, nullptr));  // lattice, far below: dropped
    const int on_lattice = f.ga->best_score;
    ASSERT_LT(on_lattice, full);
    // Makes sure that a cutoff one above the lattice score lies in the restart band: a score of 3
    // passes with 0.68 * 4 = 2.72, a score of 2 fails with 2.04.
    ASSERT_GE(on_lattice, 0.68 * (on_lattice + 1));

    TovinGappedStats stats{};
    TovinHSPList* list = run(true, on_lattice + 1, &stats);
    EXPECT_EQ(stats.gapped_tried, 2);
    ASSERT_EQ(list->hsp_count, 1);
    EXPECT_EQ(list->hsps[0]->score, full);
    Tovin_HSPListFree(list);

    // A lattice score at or above the full cutoff is kept as it is.
    stats = TovinGappedStats{};
    list = run(true, on_lattice, &stats);
    EXPECT_EQ(stats.gapped_tried, 1);
    ASSERT_EQ(list->hsp_count, 1);
    EXPECT_EQ(list->hsps[0]->score, on_lattice);
    Tovin_HSPListFree(list);
}

// Nucleotide hits extend over the packed subject from a byte boundary; the
// planted piece is found whole with the local alignment's score.
TEST(PrelimGapped, NucleotideHitsExtendOverThePackedSubject)
{
    std::mt19937 rng(8);
    SFixture f;
    TovinScoreBlkFree(f.sbp);
    f.sbp = TovinScoreBlkNew(kTovinAlphabetNucleotide, 1);
    f.sbp->reward = 1;
    f.sbp->penalty = -3;
    ASSERT_EQ(TovinScoreBlkNuclMatrixCreate(f.sbp), 0);
    f.score.gap_open = 5;
    f.score.gap_extend = 2;
    f.ext.gap_x_dropoff = 40;
    std::vector<uint8_t> subject(600);
    for (auto& b : subject)
        b = rng() % 4;
    std::vector<uint8_t> query;
    for (int i = 0; i < 60; ++i)
        query.push_back(rng() % 4);
    for (int i = 250; i < 400; ++i) {  // planted, with a few substitutions and one deletion
        if (i == 330)
            continue;
        // Adding 1 modulo 4 is sure to give a different base. Positions 253, 276 and so on to 391
        // make seven mismatches; with 330 left out, 149 query bases face 150 subject bases.
        query.push_back(i % 23 == 0 ? (subject[i] + 1) % 4 : subject[i]);
    }
    for (int i = 0; i < 60; ++i)
        query.push_back(rng() % 4);
    f.Contexts({static_cast<int>(query.size())});
    f.Workspace();
    std::vector<uint8_t> packed(subject.size() / 4);
    // Four bases per byte, the first in the top two bits: base 5 goes to byte 1, shifted by 4. The
    // bits are or-ed into zeroed bytes, and 600 divides by 4, so no base is left over.
    for (size_t p = 0; p < subject.size(); ++p)
        packed[p / 4] |= subject[p] << (6 - 2 * (p % 4));

    TOVIN_SequenceBlk qb{}, sb{};
    qb.sequence = query.data();
    qb.length = query.size();
    sb.sequence = packed.data();
    sb.length = subject.size();
    sb.seq_frame = 1;
    f.cutoffs[0].cutoff_score = 50;
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    // An exact stretch: query 60 + 10 .. + 30 against subject 260 .. 280.
    TovinSaveInitHsp(hits, 70, 260, 75, 265, 20, 20);
    TovinHSPList* list = nullptr;
    ASSERT_EQ(TOVIN_GetGappedScore(eProgTovinn, &qb, f.qi, &sb, f.ga, &f.score, &f.ext, &f.hit,
                                   hits, &list, nullptr, nullptr), 0);
    ASSERT_EQ(list->hsp_count, 1);
    const TovinHSP* h = list->hsps[0];
    EXPECT_NEAR(h->query.offset, 60, 3);
    EXPECT_NEAR(h->query.end, 60 + 149, 3);
    EXPECT_NEAR(h->subject.offset, 250, 3);
    EXPECT_NEAR(h->subject.end, 400, 3);
    EXPECT_EQ(h->query.gapped_start, 73);  // the ungapped start moved 3 in
    // Base 263 is the last of the four packed in byte 65, so what follows it starts at byte 66, on
    // a boundary.
    EXPECT_EQ(h->subject.gapped_start, 263);
    int32_t* const* m = f.sbp->score_matrix->scores;
    EXPECT_EQ(h->score, s_SmithWaterman(query.size(), subject,
                                        [&](int i) { return m[query[i]]; }, 5, 2));
    // The next call receives &list again, so the variable must not keep pointing at the freed
    // list.
    list = Tovin_HSPListFree(list);

    // The greedy extension finds the same alignment from the middle of the
    // ungapped segment, and starts its traceback inside an exact run.
    const int32_t dp_score = s_SmithWaterman(query.size(), subject,
                                             [&](int i) { return m[query[i]]; }, 5, 2);
    f.ext_opts.ePrelimGapExt = ePrelimGapGreedy;
    f.score.reward = 1;
    f.score.penalty = -3;
    ASSERT_EQ(TOVIN_GetGappedScore(eProgTovinn, &qb, f.qi, &sb, f.ga, &f.score, &f.ext, &f.hit,
                                   hits, &list, nullptr, nullptr), 0);
    ASSERT_EQ(list->hsp_count, 1);
    h = list->hsps[0];
    EXPECT_NEAR(h->query.offset, 60, 3);
    EXPECT_NEAR(h->query.end, 60 + 149, 3);
    EXPECT_NEAR(h->subject.offset, 250, 3);
    EXPECT_NEAR(h->subject.end, 400, 3);
    EXPECT_LE(h->score, dp_score);
    EXPECT_GE(h->score, dp_score - 6);
    EXPECT_EQ(query[h->query.gapped_start], subject[h->subject.gapped_start]);
    // Up to the deleted base 330 the subject runs 190 ahead of the query, after it 191, so a start
    // on either diagonal is accepted.
    EXPECT_EQ(h->subject.gapped_start - h->query.gapped_start
                  == 250 - 60 || h->subject.gapped_start - h->query.gapped_start == 251 - 60,
              true);
    list = Tovin_HSPListFree(list);
    TOVIN_InitHitListFree(hits);
}
