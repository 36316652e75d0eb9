// Composition-based rescoring through the engine: the profile search with
// the profiles' frequencies read from ".freq", queries whose composition is
// biased, protein searches over a database with the unified p-value, and
// the subject preparation of the callbacks.
#include "rps_fixture.hpp"
#include "rps_world.hpp"
#include "search_fixture.hpp"
#include "tovin_compo_private.hpp"

#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_redo_alignment.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

const TovinHSP* s_Best(const TovinHitList* hl, int oid)
{
    for (int i = 0; hl && i < hl->list_count; ++i)
        if (hl->lists[i]->oid == oid && hl->lists[i]->hsp_count)
            return hl->lists[i]->hsps[0];
    return nullptr;
}

/// Two families as profiles with their target frequencies, and queries
/// holding the same stretch of family 1 between flanks of ordinary or of
/// strongly biased composition.
struct SBiasedWorld {
    std::mt19937 rng{5150};
    std::vector<std::vector<uint8_t>> families;
    SRpsFixture fx;
    std::vector<double> karlin_k{0.05, 0.06};
    std::vector<std::vector<uint8_t>> queries;  // 0: plain flanks, 1: biased flanks
    std::vector<SPlantedStretch> planted;

    SBiasedWorld()
    {
        TovinScoreBlk* blosum = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
        blosum->name = strdup("BLOSUM62");
        Tovin_ScoreBlkMatrixFill(blosum, nullptr);
        _PSIMatrixFrequencyRatios* ratios = _PSIMatrixFrequencyRatiosNew("BLOSUM62");
        double* probs = TOVIN_GetStandardAaProbabilities();
        for (int f = 0; f < 2; ++f) {
            families.push_back(RandomLetters(rng, 120 + 20 * f, 1, 20));
            std::vector<std::vector<uint8_t>> members{families.back()};
            for (int m = 0; m < 3; ++m)
                members.push_back(Substituted(rng, families.back(), 25));
            fx.profiles.push_back(FamilyProfile(members, blosum->score_matrix->scores));
            // Target frequencies of each column: the members' matrix rows
            // turned into joint frequencies and averaged.
            std::vector<std::vector<double>> freq(families.back().size(),
                                                  std::vector<double>(28, 0.0));
            for (size_t pos = 0; pos < freq.size(); ++pos)
                for (const auto& m : members)
                    for (int c = 1; c < 28; ++c)
                        freq[pos][c] += probs[c] * ratios->ratios[m[pos]][c] / members.size();
            fx.target_freqs.push_back(freq);
        }
        fx.karlin_k = karlin_k;
        free(probs);
        _PSIMatrixFrequencyRatiosFree(ratios);
        TovinScoreBlkFree(blosum);

        const std::vector<uint8_t>& fam = families[1];
        for (int biased = 0; biased < 2; ++biased) {
            SPlantedStretch p;
            std::vector<uint8_t> q = PlantStretch(rng, fam, 10, fam.size() - 10, 10, 1, &p, 150);
            if (biased) {
                // Lysine and glutamate make up the flanks.
                for (int i = 0; i < p.q_begin; ++i)
                    q[i] = i % 3 ? 11 : 6;
                for (size_t i = p.q_end; i < q.size(); ++i)
                    q[i] = i % 3 ? 6 : 11;
            }
            queries.push_back(q);
            planted.push_back(p);
        }
    }
};

/// One profile search of the world's queries; `cbs` the rescoring mode.
struct SProfileRun {
    SBiasedWorld& w;
    CRpsFixtureDb db{w.fx};
    TovinRPSInfo info;
    CMemorySequences profiles{w.families};
    TovinSeqSrc* src = profiles.NewSource();
    SQueryBatch batch{eProgRpsTovin, w.queries};
    SSearch s{eProgRpsTovin};
    TovinHSPResults* results = nullptr;
    int16_t status = -1;

    SProfileRun(SBiasedWorld& world, int cbs) : w(world)
    {
        info = *db.Info();
        info.aux_info.karlin_k = w.karlin_k.data();
        info.aux_info.karlin_k_count = static_cast<int32_t>(w.karlin_k.size());
        info.aux_info.scale_factor = 1.0;
        s.hit_saving->expect_value = 10;
        s.extension->composition_based_stats = cbs;
        s.SetUp(batch, &info);
        TovinHSPStream* stream = s.NewStream(batch);
        status = s.Preliminary(batch, src, stream);
        if (!status)
            status = s.Traceback(batch, src, stream, &info, &results, 1);
        TovinHSPStreamFree(stream);
    }
    ~SProfileRun()
    {
        Tovin_HSPResultsFree(results);
        TovinSeqSrcFree(src);
    }
    const TovinHSP* Best(int query) const { return s_Best(results->hit_lists[query], 1); }
};

}  // namespace

TEST(CompositionRescoring, BiasedQueryCompositionRaisesTheEvalue)
{
    SBiasedWorld w;
    SProfileRun off(w, 0), on(w, 1), full(w, 3);
    ASSERT_EQ(off.status, 0);
    ASSERT_EQ(on.status, 0);
    ASSERT_EQ(full.status, 0);
    for (int q = 0; q < 2; ++q) {
        const TovinHSP* h = on.Best(q);
        ASSERT_NE(h, nullptr) << q;
        const SPlantedStretch& p = w.planted[q];
        // User coordinates: the query, then the profile.
        EXPECT_NEAR(h->query.offset, p.q_begin, 6) << q;
        EXPECT_NEAR(h->query.end, p.q_end, 6) << q;
        EXPECT_NEAR(h->subject.offset, p.from, 6) << q;
        EXPECT_NEAR(h->subject.end, p.to, 6) << q;
        ASSERT_NE(h->edit_script, nullptr);
        EXPECT_EQ(h->comp_adjustment_method, 1);  // the matrix was rescaled
        EXPECT_GT(h->num_ident, 0);
        EXPECT_TRUE(std::isfinite(h->evalue));
        EXPECT_TRUE(std::isfinite(h->bit_score));
        // Bit scores from the unscaled score, the gapped lambda and the
        // profile's K as the profile road sets it (1.2 times the file's).
        const double lambda = on.s.sbp->karlin_gapped[0]->lambda;
        EXPECT_NEAR(h->bit_score, (h->score * lambda - std::log(1.2 * w.karlin_k[1])) / M_LN2,
                    1e-9)
            << q;
    }
    // The same stretch scores the same between ordinary flanks; between
    // biased ones the rescaled matrix scores it lower.
    const TovinHSP* plain = on.Best(0);
    const TovinHSP* biased = on.Best(1);
    EXPECT_LT(biased->score, plain->score);
    EXPECT_GT(biased->evalue, 4 * plain->evalue);
    // A profile supports only the rescaling: full adjustment asked for
    // gives the same hits.
    for (int q = 0; q < 2; ++q) {
        ASSERT_NE(full.Best(q), nullptr);
        EXPECT_EQ(full.Best(q)->score, on.Best(q)->score);
        EXPECT_EQ(full.Best(q)->evalue, on.Best(q)->evalue);
    }
    // The scoring system is the caller's again after each list.
    EXPECT_EQ(on.s.sbp->pssm, nullptr);
    EXPECT_EQ(on.s.sbp->karlin_gapped[0]->lambda, off.s.sbp->karlin_gapped[0]->lambda);
}

namespace {

/// Queries with mutated copies planted in some subjects of a database of
/// unrelated proteins; two queries, so that the last query's last context
/// is the last of all.
struct SProteinWorld {
    std::mt19937 rng{99};
    std::vector<std::vector<uint8_t>> queries{RandomLetters(rng, 150, 1, 20),
                                              RandomLetters(rng, 130, 1, 20)};
    std::vector<std::vector<uint8_t>> subjects;
    SProteinWorld()
    {
        for (int s = 0; s < 24; ++s)
            subjects.push_back(RandomLetters(rng, 100 + rng() % 200, 1, 20));
        SPlantedStretch p;
        for (int s : {4, 13, 20})
            subjects[s] = PlantStretch(rng, queries[0], 5, 145, 10 + s, 1, &p, 30);
        for (int s : {9, 17})
            subjects[s] = PlantStretch(rng, queries[1], 5, 125, 10 + s, 1, &p, 30);
    }
};

/// Per query, the subjects in result order with the best HSP's score,
/// e-value and ends.
struct SFound {
    int    query, oid, score;
    double evalue;
    int    q_begin, q_end, s_begin, s_end, method;
    bool operator==(const SFound& o) const
    {
        return query == o.query && oid == o.oid && score == o.score && evalue == o.evalue
               && q_begin == o.q_begin && q_end == o.q_end && s_begin == o.s_begin
               && s_end == o.s_end && method == o.method;
    }
};

std::vector<SFound> s_SearchProteins(const SProteinWorld& w, int mode, int unified_p,
                                     size_t threads, int traceback = eTbackDynProg)
{
    CMemorySequences db(w.subjects);
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTovinp, w.queries);
    SSearch s(eProgTovinp);
    s.hit_saving->expect_value = 1e-3;
    s.extension->composition_based_stats = mode;
    s.extension->unified_p = unified_p;
    s.extension->eTbackExt = traceback;
    s.SetUp(batch);
    TovinHSPStream* stream = s.NewStream(batch);
    std::vector<SFound> found;
    EXPECT_EQ(s.Preliminary(batch, src, stream), 0);
    TovinHSPResults* results = nullptr;
    EXPECT_EQ(s.Traceback(batch, src, stream, nullptr, &results, threads), 0);
    for (int q = 0; results && q < results->num_queries; ++q)
        for (int i = 0; results->hit_lists[q] && i < results->hit_lists[q]->list_count; ++i) {
            const TovinHSPList* l = results->hit_lists[q]->lists[i];
            const TovinHSP* h = l->hsps[0];
            found.push_back({q, l->oid, h->score, h->evalue, h->query.offset, h->query.end,
                             h->subject.offset, h->subject.end, h->comp_adjustment_method});
        }
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(src);
    return found;
}

}  // namespace

TEST(CompositionRescoring, ProteinDatabaseSearchKeepsThePlantedPairs)
{
    SProteinWorld w;
    struct SCase {
        int mode, unified_p, traceback;
    };
    std::vector<std::vector<SFound>> runs;
    for (SCase c : {SCase{2, 0, eTbackDynProg}, SCase{2, 1, eTbackDynProg},
                    SCase{3, 1, eTbackDynProg}, SCase{1, 0, eTbackDynProg},
                    SCase{2, 0, eTbackSmithWaterman}, SCase{0, 0, eTbackSmithWaterman}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " unified " +
                     std::to_string(c.unified_p) + " traceback " + std::to_string(c.traceback));
        std::vector<SFound> found = s_SearchProteins(w, c.mode, c.unified_p, 2, c.traceback);
        std::vector<std::pair<int, int>> pairs;
        for (const SFound& f : found) {
            pairs.push_back({f.query, f.oid});
            EXPECT_TRUE(std::isfinite(f.evalue) && f.evalue >= 0);
            EXPECT_EQ(f.method >= 1, c.mode > 0);
        }
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 4}, {0, 13}, {0, 20},
                                                           {1, 9}, {1, 17}}));
        // Best first within each query.
        for (size_t i = 1; i < found.size(); ++i)
            if (found[i].query == found[i - 1].query) {
                EXPECT_LE(found[i - 1].evalue, found[i].evalue);
            }
        runs.push_back(found);
    }
    // The composition p-value is folded into the e-values of both queries,
    // the last one's included.
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i].score, runs[1][i].score);
        EXPECT_NE(runs[0][i].evalue, runs[1][i].evalue) << runs[0][i].query;
    }
}

TEST(CompositionRescoring, ThreadsGiveTheResultsOfOneThread)
{
    SProteinWorld w;
    const std::vector<SFound> one = s_SearchProteins(w, 2, 0, 1);
    ASSERT_FALSE(one.empty());
    for (size_t threads : {2, 3, 7})
        EXPECT_TRUE(s_SearchProteins(w, 2, 0, threads) == one) << threads;
}

namespace {

/// A protein query of one letter with its score block and parameter
/// records (gap costs 11 and 1, unscaled).
struct SProteinScoring {
    SQueryBatch              batch;
    SSearch                  s{eProgTovinp};
    TovinScoringParameters   scoring{};
    TovinExtensionParameters ext{};
    TovinHitSavingParameters hit{};

    explicit SProteinScoring(size_t length)
        : batch(eProgTovinp, {std::vector<uint8_t>(length, 5)})
    {
        s.SetUp(batch);
        scoring.options = s.scoring;
        scoring.gap_open = 11;
        scoring.gap_extend = 1;
        ext.options = s.extension;
        hit.options = s.hit_saving;
    }
};

}  // namespace

TEST(CompositionRescoring, UnusableSettingsFailBeforeChangingAnything)
{
    SProteinScoring p(40);
    SSearch& s = p.s;
    TovinScoringParameters& scoring = p.scoring;
    std::vector<uint8_t> residues(40, 5);
    TOVIN_SequenceBlk subject = SequenceOver(residues);
    TovinHSPList* list = Tovin_HSPListNew(0);
    struct SCase {
        const char* matrix;
        int mode;
    };
    for (SCase c : {SCase{"BLOSUM62_20", 0}, SCase{"PAM30X", 2}}) {
        free(s.scoring->matrix);
        s.scoring->matrix = strdup(c.matrix);
        s.extension->composition_based_stats = c.mode;
        EXPECT_EQ(Tovin_RedoAlignmentCore(eProgTovinp, p.batch.blk, p.batch.info, s.sbp, &subject,
                                          nullptr, 0, list, nullptr, &scoring, &p.ext, &p.hit,
                                          nullptr, nullptr),
                  -1)
            << c.matrix;
        EXPECT_EQ(scoring.gap_open, 11);
        EXPECT_EQ(scoring.scale_factor, 0.0);
    }
    Tovin_HSPListFree(list);
}

// ---------------------------------------------------------------------------
// Subject preparation

namespace {

TovinCompo_SeqData s_Data(std::vector<uint8_t>& v)
{
    return TovinCompo_SeqData{v.data(), static_cast<int>(v.size()), nullptr};
}

}  // namespace

TEST(CompositionCallbacks, QueryWindowReplacesSelenocysteineInItsCopy)
{
    std::vector<uint8_t> query{1, 24, 2, 24, 3, 4};
    std::vector<uint8_t> subj{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    TOVIN_SequenceBlk blk = SequenceOver(subj);
    TovinCompo_Subject subject{static_cast<int>(subj.size()), -1, &blk};
    TovinCompo_Range qr{1, 5, 0}, sr{3, 8, 0};
    TovinCompo_Alignment a{10, -1, 0, 1, 5, 3, 8, 0, nullptr, nullptr};
    TovinCompo_SeqData qd{}, sd{};
    bool biased = true;
    ASSERT_EQ(s_FetchRanges(&subject, &sr, &sd, query.data(), &qr, &qd, nullptr, &a, false, 0,
                            false, &biased),
              0);
    EXPECT_EQ(std::vector<uint8_t>(qd.data, qd.data + qd.length),
              (std::vector<uint8_t>{3, 2, 3, 3}));
    EXPECT_EQ(query[1], 24);
    // The subject window: the byte before it is a zero inside the copy.
    EXPECT_EQ(std::vector<uint8_t>(sd.data, sd.data + sd.length),
              (std::vector<uint8_t>{4, 5, 6, 7, 8}));
    EXPECT_GT(sd.data, sd.buffer);
    EXPECT_EQ(sd.data[-1], 0);
    EXPECT_EQ(subj[2], 3);
    free(qd.buffer);
    free(sd.buffer);
}

TEST(CompositionCallbacks, LowComplexitySubjectIsMaskedOnlyWithRescoring)
{
    std::mt19937 rng(3);
    std::vector<uint8_t> subj = RandomLetters(rng, 40, 1, 20);
    std::vector<uint8_t> repeat(30, 11);
    subj.insert(subj.begin() + 20, repeat.begin(), repeat.end());
    std::vector<uint8_t> query = RandomLetters(rng, 50, 1, 20);
    TOVIN_SequenceBlk blk = SequenceOver(subj);
    TovinCompo_Subject subject{static_cast<int>(subj.size()), -1, &blk};
    TovinCompo_Range qr{0, 50, 0}, sr{0, static_cast<int>(subj.size()), 0};
    TovinCompo_Alignment a{10, -1, 0, 0, 40, 0, 40, 0, nullptr, nullptr};
    struct SCase {
        int  mode;
        bool maybe_biased;  // in
        bool masked;
    };
    for (SCase c : {SCase{0, true, false}, SCase{1, false, false}, SCase{1, true, true}}) {
        TovinCompo_SeqData qd{}, sd{};
        bool biased = c.maybe_biased;
        ASSERT_EQ(s_FetchRanges(&subject, &sr, &sd, query.data(), &qr, &qd, nullptr, &a, false,
                                c.mode, false, &biased),
                  0);
        int x = 0;
        for (int i = 0; i < sd.length; ++i)
            x += sd.data[i] == 21;
        EXPECT_EQ(x > 0, c.masked) << c.mode << c.maybe_biased;
        if (c.masked) {
            EXPECT_TRUE(biased);
        }
        EXPECT_EQ(subj[25], 11);
        free(qd.buffer);
        free(sd.buffer);
    }
}

TEST(CompositionCallbacks, MaskingOfASubjectThatComesBackIsItsOwn)
{
    // A low-complexity subject, a plain one, and the first with one residue
    // near its end changed, in turns: each keeps its own residues and
    // its own masking however often it comes back.
    std::mt19937 rng(5);
    std::vector<uint8_t> low = RandomLetters(rng, 40, 1, 20);
    const std::vector<uint8_t> repeat(30, 11);
    low.insert(low.begin() + 20, repeat.begin(), repeat.end());
    const std::vector<uint8_t> plain = RandomLetters(rng, 70, 1, 20);
    std::vector<uint8_t> changed = low;
    changed[66] = static_cast<uint8_t>(changed[66] % 20 + 1);
    const std::vector<uint8_t>* turns[] = {&low, &plain, &low, &changed, &plain, &low};
    std::vector<uint8_t> first_low;
    for (size_t t = 0; t < sizeof turns / sizeof turns[0]; ++t) {
        SCOPED_TRACE(t);
        std::vector<uint8_t> data = *turns[t];
        TovinCompo_SeqData sd = s_Data(data);
        bool biased = false;
        ASSERT_EQ(s_SegFilterSubject(&sd, eProgTovinp, &biased), 0);
        EXPECT_EQ(biased, turns[t] != &plain);
        int masked = 0;
        for (size_t i = 0; i < data.size(); ++i) {
            if (data[i] == 21)
                ++masked;
            else
                EXPECT_EQ(data[i], (*turns[t])[i]) << i;
        }
        EXPECT_EQ(masked > 0, turns[t] != &plain);
        if (turns[t] == &low) {
            if (first_low.empty())
                first_low = data;
            EXPECT_EQ(data, first_low);
        }
    }
}

TEST(CompositionCallbacks, NearIdenticalNeedsMoreThan96PercentIdentities)
{
    std::mt19937 rng(8);
    std::vector<uint8_t> q = RandomLetters(rng, 100, 1, 20);
    struct SCase {
        int  mismatches;  // spread along the pair
        bool near_identical;
    };
    for (SCase c : {SCase{0, true}, SCase{3, true}, SCase{4, false}, SCase{10, false}}) {
        std::vector<uint8_t> s = q;
        for (int k = 0; k < c.mismatches; ++k)
            s[10 + 20 * k % 90 + k] = static_cast<uint8_t>(s[10 + 20 * k % 90 + k] % 20 + 1);
        TovinCompo_SeqData qd = s_Data(q), sd = s_Data(s);
        TovinCompo_Alignment a{100, -1, 0, 0, 100, 0, 100, 0, nullptr, nullptr};
        EXPECT_EQ(s_IsNearIdentical(&sd, 0, &qd, 0, nullptr, &a), c.near_identical)
            << c.mismatches;
    }
}

TEST(CompositionCallbacks, CalcLambdaOfADistribution)
{
    // Scores -1 and +1 with probabilities 3/4 and 1/4: exp(lambda) = 3.
    double probs[] = {0.75, 0.0, 0.25};
    EXPECT_NEAR(s_CalcLambda(probs, -1, 1, 0.5), std::log(3.0), 1e-6);
}

TEST(CompositionCallbacks, ContainedHspsGiveWayToLargerOnes)
{
    struct SCase {
        int  inner_score;
        int  inner_frame;
        bool inner_kept;
    } cases[] = {{80, 0, false}, {100, 0, false}, {120, 0, true}, {80, 1, true}};
    for (const SCase& c : cases) {
        TovinHSPList* list = Tovin_HSPListNew(0);
        TovinHSP* outer = nullptr;
        TovinHSP* inner = nullptr;
        Tovin_HSPInit(10, 60, 20, 70, 30, 40, 0, 0, 0, 100, nullptr, &outer);
        Tovin_HSPInit(20, 50, 30, 60, 30, 40, 0, 0, static_cast<int16_t>(c.inner_frame),
                      c.inner_score, nullptr, &inner);
        Tovin_HSPListSaveHSP(list, outer);
        Tovin_HSPListSaveHSP(list, inner);
        Tovin_HSPListSortByScore(list);
        s_RemoveContained(list);
        EXPECT_EQ(list->hsp_count, c.inner_kept ? 2 : 1) << c.inner_score << " " << c.inner_frame;
        Tovin_HSPListFree(list);
    }
}

// A loose cutoff leaves thousands of HSPs in a list: what stays is what the
// plain rule keeps, each HSP asked of every earlier one kept.
TEST(CompositionCallbacks, ContainedHspsOfALongListAsOfAShortOne)
{
    std::mt19937 rng(41);
    for (int round = 0; round < 20; ++round) {
        TovinHSPList* list = Tovin_HSPListNew(0);
        struct SBox {
            int q0, q1, s0, s1, frame, score;
        };
        std::vector<SBox> boxes;
        const int n = 64 + int(rng() % 400);
        for (int i = 0; i < n; ++i) {
            // Nested boxes of all sizes, a few of another frame, some
            // scores equal, now and then one inside out.
            const int q0 = int(rng() % 300), s0 = int(rng() % 500);
            const int qw = rng() % 4 ? int(rng() % 20) : int(rng() % 300);
            const int sw = rng() % 4 ? int(rng() % 20) : int(rng() % 500);
            SBox b{q0, q0 + qw, s0, s0 + sw, rng() % 9 ? 0 : 1, 10 * int(rng() % 30)};
            if (rng() % 50 == 0)
                std::swap(b.q0, b.q1);
            TovinHSP* hsp = nullptr;
            Tovin_HSPInit(b.q0, b.q1, b.s0, b.s1, b.q0, b.s0, 0, 0, int16_t(b.frame), b.score,
                          nullptr, &hsp);
            Tovin_HSPListSaveHSP(list, hsp);
        }
        Tovin_HSPListSortByScore(list);
        for (int i = 0; i < list->hsp_count; ++i) {
            const TovinHSP* h = list->hsps[i];
            boxes.push_back({h->query.offset, h->query.end, h->subject.offset, h->subject.end,
                             h->subject.frame, h->score});
        }
        std::vector<SBox> want;
        for (const SBox& h : boxes) {
            bool inside = false;
            for (const SBox& g : want)
                inside = inside
                         || (h.frame == g.frame && h.q0 >= g.q0 && h.q1 <= g.q1 && h.s0 >= g.s0
                             && h.s1 <= g.s1 && g.score >= h.score);
            if (!inside)
                want.push_back(h);
        }
        s_RemoveContained(list);
        ASSERT_EQ(list->hsp_count, int(want.size())) << round;
        for (int i = 0; i < list->hsp_count; ++i) {
            const TovinHSP* h = list->hsps[i];
            EXPECT_EQ(h->query.offset, want[i].q0) << round << " " << i;
            EXPECT_EQ(h->subject.offset, want[i].s0) << round << " " << i;
            EXPECT_EQ(h->score, want[i].score) << round << " " << i;
        }
        Tovin_HSPListFree(list);
    }
}

TEST(CompositionCallbacks, XdropFromStartReachesTheScoreAndRestoresTheDrop)
{
    SProteinScoring p(30);
    SSearch& s = p.s;
    TovinScoringParameters& scoring = p.scoring;
    TovinGapAlignStruct* ga = nullptr;
    ASSERT_EQ(TOVIN_GapAlignStructNew(&scoring, &p.ext, 100, s.sbp, &ga), 0);
    ga->x_drop = 7;
    TovinCompo_GappingContext ctx{&scoring, ga, s.sbp, 1.0, eProgTovinp};
    TovinCompo_GapParams gp{11, 1, 20, &ctx};

    std::mt19937 rng(11);
    std::vector<uint8_t> q = RandomLetters(rng, 40, 1, 20);
    std::vector<uint8_t> subj = RandomLetters(rng, 10, 1, 20);
    subj.insert(subj.end(), q.begin() + 5, q.begin() + 35);  // q[5..35) at subject 10
    std::vector<uint8_t> qbuf(1, 0), sbuf(1, 0);
    qbuf.insert(qbuf.end(), q.begin(), q.end());
    sbuf.insert(sbuf.end(), subj.begin(), subj.end());
    TovinCompo_SeqData qd{qbuf.data() + 1, static_cast<int>(q.size()), nullptr};
    TovinCompo_SeqData sd{sbuf.data() + 1, static_cast<int>(subj.size()), nullptr};
    int32_t* const* m = s.sbp->score_matrix->scores;
    int expected = 0;
    for (int i = 5; i < 35; ++i)
        expected += m[q[i]][q[i]];
    TovinCompo_Range qr{0, static_cast<int>(q.size()), 0}, sr{0, static_cast<int>(subj.size()), 0};
    for (int target : {expected, expected + 1000}) {
        int qend = 34, mend = 39;
        TovinCompo_Alignment* a = nullptr;
        ASSERT_EQ(s_XdropAlignmentFromStart(&a, &qend, &mend, 5, 10, target, &qd, &qr, 0, &sd,
                                            &sr, static_cast<int>(subj.size()), &gp, 0),
                  0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->score, expected);
        EXPECT_EQ(a->query_start, 5);
        EXPECT_EQ(a->query_end, 35);
        EXPECT_EQ(a->match_start, 10);
        EXPECT_EQ(a->match_end, 40);
        EXPECT_EQ(qend, 35);
        EXPECT_EQ(mend, 40);
        EXPECT_EQ(a->matrix_adjust_rule, 0);
        ASSERT_NE(a->context, nullptr);
        EXPECT_EQ(ga->x_drop, 7);  // the workspace's own drop again
        TovinCompo_AlignmentsFree(&a, s_FreeEditScript);
    }
    TOVIN_GapAlignStructFree(ga);
}

// Profiles stored at scale 100, as a real database keeps them: the
// rescoring works at its own scale, and its X-drop must be the traceback's
// in bits.  Taken at the profiles' scale it was three times as wide and
// bridged an insert that the traceback stops at, which also tripled the
// cells of every rescored alignment.
TEST(CompositionRescoring, ProfileRescoringDropsOffWhereTheTracebackDoes)
{
    SRpsWorld w;
    w.config.families = 6;
    w.config.min_columns = 180;
    w.config.max_columns = 200;
    w.config.planted = 0;
    w.config.decoys = 0;
    w.config.seed = 77;
    BuildRpsWorld(w);
    ASSERT_EQ(w.config.scale, 100.0);
    // Family 0 with 70 random residues in the middle: crossing them costs
    // about 30 bits, more than the 25 of the final X-drop.
    const std::vector<uint8_t>& rep = w.representatives[0];
    const int half = static_cast<int>(rep.size()) / 2, insert = 70;
    std::mt19937 rng(9);
    std::vector<uint8_t> query(rep.begin(), rep.begin() + half);
    for (uint8_t c : RandomLetters(rng, insert, 3, 20))
        query.push_back(c);
    query.insert(query.end(), rep.begin() + half, rep.end());
    w.queries = {query};
    const CRpsWorldDb db(w);
    for (int mode : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const SRpsSearchRun run = RpsWorldSearch(w, db.Info(), 0, 1, mode);
        ASSERT_EQ(run.status, 0);
        bool left = false, right = false;
        for (const SRpsHit& h : run.hits) {
            if (h.profile != 0)
                continue;
            EXPECT_FALSE(h.q_from < half && h.q_to > half + insert)
                << h.q_from << ".." << h.q_to << " score " << h.score;
            left = left || h.q_to <= half + 5;
            right = right || h.q_from >= half + insert - 5;
        }
        EXPECT_TRUE(left && right);
    }
}

// The store keeps start matrices in 16 bits where every score fits: the
// vector and the plain loops agree on what fits, on the narrowed row and on
// the row widened back, at the edges of the 16-bit range and past them.
TEST(StartRowsInSixteenBits, VectorAndPlainLoopsAgree)
{
    const int32_t edges[] = {0,         -1,        1,         -32767,   INT16_MIN,
                             INT16_MAX, INT16_MIN - 1, INT16_MAX + 1, INT32_MIN, INT32_MAX};
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> in_range(INT16_MIN, INT16_MAX);
    for (const int32_t edge : edges)
        for (int at : {0, 3, 23, 24, kTovinCompoAlphsize - 1}) {
            SCOPED_TRACE(std::to_string(edge) + " at " + std::to_string(at));
            std::vector<int32_t> row(kTovinCompoAlphsize);
            for (int32_t& v : row)
                v = in_range(random);
            row[at] = edge;
            const bool fits = edge >= INT16_MIN && edge <= INT16_MAX;
            int16_t vec[kTovinCompoAlphsize], plain[kTovinCompoAlphsize];
            EXPECT_EQ(Tovin_NarrowStartRow(row.data(), vec, false), fits);
            EXPECT_EQ(Tovin_NarrowStartRow(row.data(), plain, true), fits);
            EXPECT_TRUE(std::equal(vec, vec + kTovinCompoAlphsize, plain));
            if (!fits)
                continue;
            // Two rows, so that the second starts where the first ends.
            int16_t both[2 * kTovinCompoAlphsize];
            std::copy(vec, vec + kTovinCompoAlphsize, both);
            std::reverse_copy(vec, vec + kTovinCompoAlphsize, both + kTovinCompoAlphsize);
            for (bool scalar_only : {false, true}) {
                std::vector<int32_t> a(kTovinCompoAlphsize, 12345), b(kTovinCompoAlphsize, 12345);
                int32_t* rows[2] = {a.data(), b.data()};
                Tovin_WidenStartRows(both, rows, 2, scalar_only);
                EXPECT_EQ(a, row) << scalar_only;
                EXPECT_TRUE(std::equal(b.begin(), b.end(), row.rbegin())) << scalar_only;
            }
        }
}
