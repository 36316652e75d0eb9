// The traceback stage and whole searches through both stages: the profile
// search finds planted families at their places in user coordinates, with
// scores held to a plain Smith-Waterman; protein searches run the threaded
// driver; shuffled queries find nothing.
#include "rps_fixture.hpp"
#include "search_fixture.hpp"

#include <algo/tovin/core/tovin_rps_rescale.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

/// BLOSUM62 in the engine's residue codes.
struct SBlosum {
    // Owned by this object alone: the destructor frees the block, and the row pointers handed out
    // by Rows() die with it.
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    SBlosum()
    {
        // The name has to be set before the fill, which is told nothing else about which matrix to
        // load.
        sbp->name = strdup("BLOSUM62");
        Tovin_ScoreBlkMatrixFill(sbp, nullptr);
    }
    ~SBlosum() { TovinScoreBlkFree(sbp); }
    // The pointers lead into the block itself, so a caller may use them only while this object
    // lives.
    int32_t* const* Rows() const { return sbp->score_matrix->scores; }
};

// Finds the hit list of one subject by a linear scan and returns its first HSP, which is the best
// one because the stage sorts HSPs by score. A null hit list, an absent subject or a list without
// HSPs gives null, so callers test the pointer before reading from it.
const TovinHSP* s_Best(const TovinHitList* hl, int oid)
{
    for (int i = 0; hl && i < hl->list_count; ++i)
        if (hl->lists[i]->oid == oid && hl->lists[i]->hsp_count)
            return hl->lists[i]->hsps[0];
    return nullptr;
}

/// Profile database of family profiles, user queries with planted stretches
/// of some families and shuffles of them.
struct SProfileWorld {
    // One generator with a fixed seed feeds all the random data below. An extra draw anywhere
    // changes everything drawn after it, and with it the planted positions and scores.
    std::mt19937 rng{1421};
    SBlosum blosum;
    std::vector<std::vector<uint8_t>> families;
    SRpsFixture fx;
    // queries, planted and family_of run in parallel: entry i of each describes the same query, so
    // a push to one needs a push to the other two.
    std::vector<std::vector<uint8_t>> queries;
    std::vector<SPlantedStretch> planted;  // per query; family -1 for shuffles
    std::vector<int> family_of;
    std::vector<double> karlin_k;

    /// With `unscorable`, profile 0 scores every pair positively, so that it
    /// cannot be rescaled to any query.
    SProfileWorld(int num_families, double scale, int alphabet = 28, bool unscorable = false)
    {
        fx.alphabet = alphabet;
        fx.scaling_factor = scale;
        // The word threshold grows with the profile scores: at scale 32 it is 11 * 32 = 352. Left
        // at 11, it would let nearly any word pass against scores 32 times larger.
        fx.word_threshold = static_cast<int32_t>(11 * scale);
        for (int f = 0; f < num_families; ++f) {
            // Lengths step by 17 (110, 127, 144 and so on), so no two families are equally long
            // and mixed-up profile lengths show in the tests.
            families.push_back(RandomLetters(rng, 110 + 17 * f, 1, 20));
            // The family sequence is itself the first member, followed by three substituted
            // copies, so the profile is built from four sequences of one length and its rows match
            // the family's positions.
            std::vector<std::vector<uint8_t>> members{families.back()};
            for (int m = 0; m < 3; ++m)
                members.push_back(Substituted(rng, families.back(), 25));
            fx.profiles.push_back(FamilyProfile(members, blosum.Rows(), scale, alphabet));
            // K differs from family to family: 0.05 for the first, 0.12 for the eighth.
            karlin_k.push_back(0.05 + 0.01 * f);
        }
        // The row count stays that of family 0, so the profile still agrees with its database
        // sequence in length. Queries are planted from odd families only, so the spoiled profile 0
        // is not the expected hit of any of them.
        if (unscorable)
            fx.profiles[0] = TProfile(families[0].size(),
                                      TRow(alphabet, static_cast<int32_t>(3 * scale)));
        fx.karlin_k = karlin_k;
        // Family members mutated at 15% with indels, then their shuffles.
        for (int f = 1; f < num_families; f += 2) {
            SPlantedStretch p;
            const int len = families[f].size();
            // The stretch runs from residue 10 to five before the end, so for family 1, 127 long,
            // it is [10, 122). Both ends differ from the profile's own ends, and p records where
            // the mutated copy lies in the query.
            queries.push_back(PlantStretch(rng, families[f], 10, len - 5, 15, 2, &p));
            planted.push_back(p);
            family_of.push_back(f);
        }
        // Taken before the loop because the loop appends to the same vector; with queries.size()
        // as the bound it would not end.
        const size_t planted_count = queries.size();
        for (size_t i = 0; i < planted_count; ++i) {
            // The copy keeps the length and composition of the planted query, and the shuffle
            // destroys the order. Eight families thus give queries 0..3 with planted stretches and
            // 4..7 as their shuffles.
            queries.push_back(queries[i]);
            std::shuffle(queries.back().begin(), queries.back().end(), rng);
            planted.push_back(SPlantedStretch{0, 0, 0, 0});
            // The -1 is what the tests check; the zero stretch beside it only keeps the vectors in
            // step.
            family_of.push_back(-1);
        }
    }
};

// Copies the fixture's record and points its K values at the caller's vector. The copy is shallow:
// the database must outlive it, and the vector must neither die nor grow while the record is in
// use, which is why it comes in by reference.
TovinRPSInfo s_InfoWithK(const CRpsFixtureDb& db, std::vector<double>& karlin_k, double scale)
{
    TovinRPSInfo info = *db.Info();
    info.aux_info.karlin_k = karlin_k.data();
    info.aux_info.karlin_k_count = static_cast<int32_t>(karlin_k.size());
    info.aux_info.scale_factor = scale;
    return info;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pieces of the stage

TEST(Traceback, SubjectEncodingFollowsTheProgram)
{
    // The encoding depends on the subject side alone: eProgTovinx translates its query but reads
    // protein subjects, while the two programs with translated subjects need bases as bit sets.
    struct {
        ETovinProgramType program;
        int encoding;
    } cases[] = {
        {eProgTovinp, eTovinEncodingProtein},     {eProgRpsTovin, eTovinEncodingProtein},
        {eProgTovinx, eTovinEncodingProtein},     {eProgTtovinn, eTovinEncodingVorn4na},
        {eProgTtovinx, eTovinEncodingVorn4na},    {eProgTovinn, eTovinEncodingNucleotide},
        {eProgMapping, eTovinEncodingNucleotide},
    };
    for (auto& c : cases)
        EXPECT_EQ(Tovin_TracebackGetEncoding(c.program), c.encoding) << c.program;
}

// Before the swap the profile is the query side of each HSP. The swap must exchange ranges, start
// points and the two gap kinds together, since a script left as it was would describe the
// alignment the wrong way round.
TEST(Traceback, SwapTurnsProfileHspsIntoUserCoordinates)
{
    TovinHSPList* list = Tovin_HSPListNew(0);
    // One run of each kind, so that the swap is seen to mirror both gap kinds and to leave aligned
    // runs alone.
    GapEditScript* es = GapEditScriptNew(3);
    es->kinds[0] = eGapOpAligned;
    es->kinds[1] = eGapOpGapInQuery;
    es->kinds[2] = eGapOpGapInSubject;
    es->lengths[0] = es->lengths[1] = es->lengths[2] = 2;
    TovinHSP* low = nullptr;
    TovinHSP* high = nullptr;
    // The script is passed by address and read back through low->edit_script; from here on it
    // belongs to the HSP, and the test does not free it separately.
    Tovin_HSPInit(1, 5, 10, 16, 2, 11, 0, 0, 0, 30, &es, &low);
    Tovin_HSPInit(20, 30, 40, 50, 21, 41, 0, 0, 0, 90, nullptr, &high);
    // The lower score goes in first, so that finding the other at index 0 later shows that the
    // list was put in order.
    Tovin_HSPListSaveHSP(list, low);
    Tovin_HSPListSaveHSP(list, high);
    s_RPSSwapQueryAndSubject(eProgRpsTovin, list);
    ASSERT_EQ(list->hsps[0], high);  // sorted by score
    EXPECT_EQ(low->query.offset, 10);
    EXPECT_EQ(low->query.end, 16);
    EXPECT_EQ(low->query.gapped_start, 11);
    EXPECT_EQ(low->subject.offset, 1);
    EXPECT_EQ(low->subject.end, 5);
    EXPECT_EQ(low->subject.gapped_start, 2);
    EXPECT_EQ(low->edit_script->kinds[0], eGapOpAligned);
    // The run that was a gap in the profile, then the query, is now a gap in the subject, because
    // the profile has become the subject.
    EXPECT_EQ(low->edit_script->kinds[1], eGapOpGapInSubject);
    EXPECT_EQ(low->edit_script->kinds[2], eGapOpGapInQuery);
    Tovin_HSPListFree(list);
}

// Attaching lends the caller's rows to the score block for one profile, and detaching takes them
// back without freeing them. The stage depends on this, as it walks through profiles whose rows
// lie inside the database file.
TEST(Traceback, ProfileRowsAttachAndDetach)
{
    // Three rows of 26 columns in one allocation, starting at 0, 26 and 52, much as a profile file
    // lays them out.
    std::vector<int32_t> storage(3 * 26, 1);
    std::vector<int32_t*> rows = {&storage[0], &storage[26], &storage[52]};
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    SZevOvezoScoreMatrix* m = RPSPsiMatrixAttach(sbp, rows.data(), 3, 26);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sbp->pssm, m);
    EXPECT_EQ(m->matrix->scores, rows.data());  // not copied
    EXPECT_EQ(m->matrix->nrows, 26u);           // the row length the rescaling reads
    EXPECT_EQ(RPSPsiMatrixAttach(sbp, rows.data(), 3, 26), nullptr);  // one at a time
    RPSPsiMatrixDetach(sbp);
    EXPECT_EQ(sbp->pssm, nullptr);
    EXPECT_EQ(rows[1], &storage[26]);  // the caller's rows survive
    // A second detach with nothing attached has to be harmless, so that cleanup code need not know
    // whether an attach took place.
    RPSPsiMatrixDetach(sbp);
    // The block goes after the detach, since the rows belong to the vectors above and not to it.
    TovinScoreBlkFree(sbp);
}

// When an extension runs into a fence byte, the call must raise the flag and hand back the HSP
// list untouched, so that the caller can fetch more of the subject and try again from the same
// input.
TEST(Traceback, FenceGivesTheListBackAsItCame)
{
    SBlosum blosum;
    SSearch s(eProgTovinp);
    std::mt19937 rng(5);
    std::vector<uint8_t> q = RandomLetters(rng, 60, 1, 20), subj = q;
    // Position 45 lies outside the HSP's 5..40 but inside the identity 0..60, so the fence is met
    // during the extension to the right and not in the HSP itself.
    subj[45] = kTovinFenceByte;
    SQueryBatch batch(eProgTovinp, {q});
    s.SetUp(batch);
    TovinScoringParameters* sp = nullptr;
    TovinExtensionParameters* xp = nullptr;
    TovinHitSavingParameters* hp = nullptr;
    TovinEffectiveLengthsParameters* ep = nullptr;
    TovinGapAlignStruct* ga = nullptr;
    CMemorySequences db({subj});
    TovinSeqSrc* src = db.NewSource();
    // Creates the five structures that are freed one by one at the end of the test; the gap
    // structure and hit parameters go into both calls below.
    ASSERT_EQ(TOVIN_GapAlignSetUp(eProgTovinp, src, s.scoring, s.eff_lengths, s.extension,
                                  s.hit_saving, batch.info, s.sbp, &sp, &xp, &hp, &ep, &ga), 0);
    TovinHSPList* list = Tovin_HSPListNew(0);
    TovinHSP* hsp = nullptr;
    // The score of 150 and the empty script mark the HSP as preliminary. Finding both unchanged
    // after the first call proves that no half-finished realignment was written back.
    Tovin_HSPInit(5, 40, 5, 40, 20, 20, 0, 0, 0, 150, nullptr, &hsp);
    Tovin_HSPListSaveHSP(list, hsp);
    TOVIN_SequenceBlk subject = SequenceOver(subj);
    Boolean fence = false;
    EXPECT_EQ(Tovin_TracebackFromHSPList(eProgTovinp, list, batch.blk, batch.info, &subject, ga,
                                         s.sbp, sp, s.extension, hp, nullptr, &fence), 0);
    EXPECT_TRUE(fence);
    ASSERT_EQ(list->hsp_count, 1);
    EXPECT_EQ(list->hsps[0]->query.offset, 5);
    EXPECT_EQ(list->hsps[0]->query.end, 40);
    EXPECT_EQ(list->hsps[0]->score, 150);
    EXPECT_EQ(list->hsps[0]->edit_script, nullptr);

    // Without the fence the same HSP is realigned over the whole identity.
    subject.sequence[45] = q[45];
    // Cleared by hand, so that the flag read after the second call can only have been set by that
    // call.
    fence = false;
    EXPECT_EQ(Tovin_TracebackFromHSPList(eProgTovinp, list, batch.blk, batch.info, &subject, ga,
                                         s.sbp, sp, s.extension, hp, nullptr, &fence), 0);
    EXPECT_FALSE(fence);
    ASSERT_EQ(list->hsp_count, 1);
    EXPECT_EQ(list->hsps[0]->query.offset, 0);
    EXPECT_EQ(list->hsps[0]->query.end, 60);
    EXPECT_NE(list->hsps[0]->edit_script, nullptr);

    Tovin_HSPListFree(list);
    TOVIN_GapAlignStructFree(ga);
    TovinScoringParametersFree(sp);
    TovinExtensionParametersFree(xp);
    TovinHitSavingParametersFree(hp);
    TovinEffectiveLengthsParametersFree(ep);
    TovinSeqSrcFree(src);
}

// ---------------------------------------------------------------------------
// The profile search through both stages

struct SProfileCase {
    double scale;
    int    alphabet;    // 26: the files' magic number says 26 columns
    bool   unscorable;  // profile 0 cannot be rescaled: it gives no hits
};

class ProfileSearch : public ::testing::TestWithParam<SProfileCase> {};

// Runs both stages over a profile database and checks each query against what was planted. A hit
// must lie at the planted place in user coordinates and carry the score of an independent
// Smith-Waterman, while a shuffled query must come back empty.
TEST_P(ProfileSearch, FindsPlantedFamiliesInUserCoordinates)
{
    const double scale = GetParam().scale;
    const int columns = GetParam().alphabet;
    SProfileWorld w(8, scale, columns, GetParam().unscorable);
    CRpsFixtureDb db(w.fx);
    TovinRPSInfo info = s_InfoWithK(db, w.karlin_k, scale);
    // The families double as the database sequences, so subject f has the number and the length of
    // profile f, and an oid in the results is directly a family index.
    CMemorySequences profiles(w.families);
    TovinSeqSrc* src = profiles.NewSource();

    SQueryBatch batch(eProgRpsTovin, w.queries);
    SSearch s(eProgRpsTovin);
    // Strict enough that shuffled queries and unrelated families drop out, while the long planted
    // stretches stay far below it.
    s.hit_saving->expect_value = 1e-3;
    s.SetUp(batch, &info, scale);
    TovinHSPStream* stream = s.NewStream(batch);
    // The preliminary stage fills the stream and the traceback stage reads it, so the two calls
    // must share one stream and come in this order.
    ASSERT_EQ(s.Preliminary(batch, src, stream), 0);
    TovinHSPResults* results = nullptr;
    ASSERT_EQ(s.Traceback(batch, src, stream, &info, &results, 1), 0);
    ASSERT_NE(results, nullptr);
    // The profile rows and the Karlin block are the caller's again.
    EXPECT_EQ(s.sbp->pssm, nullptr);

    // Gap costs must be on the scale of the matrix: at scale 32 a cost of 11 becomes 352.
    const int go = s.scoring->gap_open * scale, ge = s.scoring->gap_extend * scale;
    const int32_t* starts = TovinRPSProfileStarts(info.profile_header);
    // The header holds one start more than there are profiles, the last being the end, and the
    // score rows follow directly. With 8 profiles the starts take nine values and the first row
    // begins at starts + 9.
    const int32_t* first_row = starts + w.fx.profiles.size() + 1;
    for (size_t qi = 0; qi < w.queries.size(); ++qi) {
        const TovinHitList* hl = results->hit_lists[qi];
        // Checked for shuffled queries too, before the loop moves on: a profile that cannot be
        // rescaled gives no hit for any query.
        if (GetParam().unscorable) {
            EXPECT_EQ(s_Best(hl, 0), nullptr);
        }
        if (w.family_of[qi] < 0) {
            EXPECT_TRUE(!hl || hl->list_count == 0) << "shuffled query " << qi;
            continue;
        }
        const int f = w.family_of[qi];
        ASSERT_NE(hl, nullptr) << qi;
        EXPECT_EQ(hl->lists[0]->oid, f);  // the best hit is the planted family
        const TovinHSP* h = s_Best(hl, f);
        ASSERT_NE(h, nullptr);
        const SPlantedStretch& p = w.planted[qi];
        // Query side: the user's query; subject side: the profile.
        EXPECT_NEAR(h->query.offset, p.q_begin, 4);
        EXPECT_NEAR(h->query.end, p.q_end, 4);
        EXPECT_NEAR(h->subject.offset, p.from, 4);
        EXPECT_NEAR(h->subject.end, p.to, 4);
        EXPECT_LE(h->query.end, (int)w.queries[qi].size());
        EXPECT_LE(h->subject.end, (int)w.families[f].size());
        EXPECT_LT(h->evalue, s.hit_saving->expect_value);
        ASSERT_NE(h->edit_script, nullptr);

        // The score is that of the best alignment with the profile rescaled
        // to this query, brought back to unscaled units.
        std::vector<int32_t*> rows;
        // starts[f] counts rows, not values, hence the multiplication by the column count, which
        // is 26 or 28 depending on the case.
        for (size_t r = 0; r < w.families[f].size(); ++r)
            rows.push_back(const_cast<int32_t*>(first_row) + (starts[f] + r) * columns);
        // The rescaling reads the row length from the attached matrix, so the rows must be in the
        // score block before it is called.
        RPSPsiMatrixAttach(s.sbp, rows.data(), rows.size(), columns);
        int** rescaled = RPSRescalePssm(w.queries[qi].size(), w.queries[qi].data(),
                                        w.families[f].size(), rows.data(), s.sbp, scale);
        // Detached before the assertion below, which would otherwise leave the test with the block
        // still pointing at the local rows.
        RPSPsiMatrixDetach(s.sbp);
        ASSERT_NE(rescaled, nullptr);
        const long sw = SmithWatermanScore(rescaled, 0, w.families[f].size(), w.queries[qi], go, ge);
        // Adding half the scale rounds to the nearest unit. At scale 32 a score of 1616 gives 1632
        // / 32 = 51, while 1615 is cut down to 50; at scale 1 the score comes out unchanged.
        EXPECT_EQ(h->score, static_cast<int>((sw + scale / 2) / scale)) << qi;
        // Needs the number of rows, which is the profile length, to free each row before the
        // array.
        _PSIDeallocate(rescaled, w.families[f].size());
    }
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(src);
}

// One plain case, then one change at a time: scaled scores, 26 columns, and a profile that cannot
// be rescaled.
INSTANTIATE_TEST_SUITE_P(Databases, ProfileSearch,
                         ::testing::Values(SProfileCase{1.0, 28, false},
                                           SProfileCase{32.0, 28, false},
                                           SProfileCase{1.0, 26, false},
                                           SProfileCase{1.0, 28, true}));

namespace {

/// A small profile search after its preliminary stage.
struct SProfileStage {
    // Members are built in the order they are declared, and the later ones use the earlier: the
    // database reads w.fx, and info points into both the database and w.karlin_k. Four families
    // give queries from families 1 and 3 and two shuffles.
    SProfileWorld w{4, 1.0};
    CRpsFixtureDb db{w.fx};
    TovinRPSInfo info = s_InfoWithK(db, w.karlin_k, 1.0);
    CMemorySequences profiles{w.families};
    TovinSeqSrc* src = profiles.NewSource();
    SQueryBatch batch{eProgRpsTovin, w.queries};
    SSearch s{eProgRpsTovin};
    TovinHSPStream* stream = nullptr;

    SProfileStage()
    {
        s.SetUp(batch, &info);
        stream = s.NewStream(batch);
        // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(s.Preliminary(batch, src, stream), 0);
    }
    ~SProfileStage()
    {
        TovinHSPStreamFree(stream);
        TovinSeqSrcFree(src);
    }
};

}  // namespace

TEST(ProfileSearchStage, InterruptedTracebackGivesNoResults)
{
    SProfileStage st;
    // A pointer that is not null and must not be read as results. It shows that the stage itself
    // clears the output, which a null start value could not show.
    TovinHSPResults* results = reinterpret_cast<TovinHSPResults*>(&st.info);  // must be cleared
    STovinProgress progress{};
    // Asks to stop at the first poll. Having no captures, the lambda converts to the plain
    // function pointer that the stage takes.
    auto stop = [](STovinProgress*) -> Boolean { return true; };
    EXPECT_EQ(st.s.Traceback(st.batch, st.src, st.stream, &st.info, &results, 1, stop, &progress),
              kTovinStatusInterrupted);
    EXPECT_EQ(results, nullptr);
    EXPECT_EQ(progress.stage, eTovinStageTraceback);
    EXPECT_EQ(st.s.sbp->pssm, nullptr);
}

TEST(ProfileSearchStage, CompositionRescoringLeavesTheScoringSystemAsItWas)
{
    SProfileStage st;
    st.s.extension->composition_based_stats = 1;
    // Copied by value, since the stage works on the block behind the pointer and a saved pointer
    // would compare it with itself.
    const Tovin_KarlinBlk before = *st.s.sbp->karlin_gapped[0];
    TovinHSPResults* results = nullptr;
    EXPECT_EQ(st.s.Traceback(st.batch, st.src, st.stream, &st.info, &results, 1), 0);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(st.s.sbp->pssm, nullptr);
    // Compared exactly: the saved values must be put back, not computed again to within rounding.
    EXPECT_EQ(st.s.sbp->karlin_gapped[0]->lambda, before.lambda);
    EXPECT_EQ(st.s.sbp->karlin_gapped[0]->k, before.k);
    Tovin_HSPResultsFree(results);
}

TEST(ProfileSearchStage, ProfileHeaderOutsideTheFileStopsTheStage)
{
    SProfileStage st;
    // The profile file as mapped, its last start offset pointing past the end.
    const size_t size = st.info.profile_size;
    // A copy in 32-bit words keeps the alignment the header needs and can be changed without
    // touching the fixture. The byte size has to be a multiple of four, as the copy below writes
    // size bytes.
    std::vector<int32_t> copy(size / 4);
    memcpy(copy.data(), st.info.profile_header, size);
    // Word 1 is the profile count and the starts begin at word 2, so the last start is word 2 + n:
    // with four profiles, word 6.
    const int32_t n = copy[1];
    copy[2 + n] += 1000;
    // The stated file size stays as it was, which gives the stage something to hold the enlarged
    // offset against.
    TovinRPSInfo bad = st.info;
    bad.profile_header = reinterpret_cast<const TovinRPSProfileHeader*>(copy.data());
    TovinHSPResults* results = nullptr;
    EXPECT_EQ(st.s.Traceback(st.batch, st.src, st.stream, &bad, &results, 1), -1);
    EXPECT_EQ(st.s.sbp->pssm, nullptr);
    Tovin_HSPResultsFree(results);
}

// A record handed to the stage with too few K values or a short ".freq"
// stops it before the profile's K or rows are read.
TEST(ProfileSearchStage, CompanionFilesTooSmallStopTheStage)
{
    SProfileStage st;
    std::vector<int32_t> freq(st.info.freq_ratios_size / 4);
    memcpy(freq.data(), st.info.freq_ratios_header, st.info.freq_ratios_size);
    // Without composition statistics the stage needs the K values, with them the frequency ratios,
    // so each turn spoils the one that its road reads.
    for (int cbs : {0, 1}) {
        st.s.extension->composition_based_stats = cbs;
        TovinRPSInfo bad = st.info;
        if (cbs) {
            bad.freq_ratios_header =
                reinterpret_cast<const TovinRPSFreqRatiosHeader*>(freq.data());
            // Only the stated size shrinks, to half the words; the data behind it stay whole.
            bad.freq_ratios_size = 4 * (freq.size() / 2);
        } else {
            // One K value is declared for four profiles.
            bad.aux_info.karlin_k_count = 1;
        }
        TovinHSPResults* results = nullptr;
        EXPECT_EQ(st.s.Traceback(st.batch, st.src, st.stream, &bad, &results, 1), -1) << cbs;
        EXPECT_EQ(st.s.sbp->pssm, nullptr);
        Tovin_HSPResultsFree(results);
    }
}

// ---------------------------------------------------------------------------
// Protein searches over in-memory subjects

namespace {

/// Queries, and a database of unrelated proteins with mutated copies of
/// stretches of the queries planted in some of them.
struct SProteinWorld {
    std::mt19937 rng{7702};
    std::vector<std::vector<uint8_t>> queries, subjects;
    struct SHomolog {
        int query, subject;
        SPlantedStretch where;  // query residues [from, to) at [q_begin, q_end) of the subject
    };
    std::vector<SHomolog> homologs;

    SProteinWorld(int num_queries, int num_subjects)
    {
        // Query lengths are 120, 160 and 200 for three queries.
        for (int q = 0; q < num_queries; ++q)
            queries.push_back(RandomLetters(rng, 120 + 40 * q, 1, 20));
        for (int s = 0; s < num_subjects; ++s)
            subjects.push_back(RandomLetters(rng, 80 + rng() % 300, 1, 20));
        // Homologs go to subjects 3, 10, 17 and so on. With 60 subjects and three queries that
        // makes nine, three for each query, because s % 3 runs through 0, 1, 2.
        for (int s = 3; s < num_subjects; s += 7) {
            const int q = s % num_queries;
            SPlantedStretch p;
            // The random subject is replaced as a whole, and p records both the query residues
            // copied and their place in the new subject.
            subjects[s] = PlantStretch(rng, queries[q], 5, queries[q].size() - 5, 20, 2, &p,
                                       20 + s % 30);
            homologs.push_back({q, s, p});
        }
    }
};

/// The ordered (query, subject, score, ends) of every HSP, to compare runs.
std::vector<std::vector<int>> s_Flatten(const TovinHSPResults* r)
{
    std::vector<std::vector<int>> out;
    // Null results or a null hit list add no rows. The order is that of the results, so comparing
    // two runs also compares how hits are sorted.
    for (int q = 0; r && q < r->num_queries; ++q)
        for (int i = 0; r->hit_lists[q] && i < r->hit_lists[q]->list_count; ++i) {
            const TovinHSPList* l = r->hit_lists[q]->lists[i];
            for (int k = 0; k < l->hsp_count; ++k) {
                const TovinHSP* h = l->hsps[k];
                // The threaded test reads these by index: 1 is the subject, 5 and 6 its range. New
                // fields belong at the end.
                out.push_back({q, l->oid, h->score, h->query.offset, h->query.end,
                               h->subject.offset, h->subject.end});
            }
        }
    return out;
}

}  // namespace

// One call runs both stages. Each planted homolog must be found with its exact Smith-Waterman
// score, and no other subject may be reported.
TEST(ProteinSearch, FullSearchFindsPlantedHomologs)
{
    SProteinWorld w(3, 60);
    SBlosum blosum;
    CMemorySequences db(w.subjects);
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTovinp, w.queries);
    SSearch s(eProgTovinp);
    s.hit_saving->expect_value = 1e-3;
    s.SetUp(batch);
    TovinHSPStream* stream = s.NewStream(batch);
    TovinHSPResults* results = nullptr;
    ASSERT_EQ(Tovin_RunFullSearch(eProgTovinp, batch.blk, batch.info, src, s.sbp, s.scoring,
                                  s.wrap, s.word, s.extension, s.hit_saving, s.eff_lengths,
                                  nullptr, nullptr, stream, nullptr, nullptr, &results, nullptr,
                                  nullptr),
              0);
    ASSERT_NE(results, nullptr);
    size_t found = 0;
    for (const auto& h : w.homologs) {
        const TovinHSP* best = s_Best(results->hit_lists[h.query], h.subject);
        ASSERT_NE(best, nullptr) << "query " << h.query << " subject " << h.subject;
        ++found;
        // Here the query was the source of the stretch and the subject its carrier, so from and to
        // are query positions and q_begin and q_end subject positions, the reverse of the profile
        // test.
        EXPECT_NEAR(best->query.offset, h.where.from, 4);
        EXPECT_NEAR(best->query.end, h.where.to, 4);
        EXPECT_NEAR(best->subject.offset, h.where.q_begin, 4);
        EXPECT_NEAR(best->subject.end, h.where.q_end, 4);
        std::vector<int32_t*> rows;
        // One matrix row per query residue turns the plain matrix into position rows, the form the
        // Smith-Waterman takes. The costs 11 and 1 must equal those the search ran with.
        for (uint8_t r : w.queries[h.query])
            rows.push_back(blosum.Rows()[r]);
        EXPECT_EQ(best->score,
                  SmithWatermanScore(rows.data(), 0, rows.size(), w.subjects[h.subject], 11, 1));
    }
    EXPECT_EQ(found, w.homologs.size());
    // Nothing else reaches the cut-off: the other subjects are unrelated.
    int lists = 0;
    // With nine homologs there must be nine lists in all; a tenth would be an unrelated subject
    // that passed the cut-off.
    for (int q = 0; q < results->num_queries; ++q)
        lists += results->hit_lists[q] ? results->hit_lists[q]->list_count : 0;
    EXPECT_EQ(lists, (int)w.homologs.size());
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(src);
}

// Runs one search under several thread counts and kinds of source, and compares the flattened
// results with the single-threaded run 0.
TEST(ProteinSearch, ThreadedTracebackMatchesOneThread)
{
    SProteinWorld w(3, 120);
    std::vector<std::vector<std::vector<int>>> runs;
    const char* kVar = "VORN_TOVIN_DISABLE_OPENMP";
    struct {
        size_t threads;
        bool disabled;
        bool totals_known;
        bool partial;
    } cases[] = {{1, false, true, false},
                 {4, false, true, false},
                 {4, true, true, false},
                 {3, false, false, false},
                 {2, false, true, true}};
    for (auto& c : cases) {
        // Set or cleared on every turn, so that neither the outer environment nor the turn before
        // decides whether threads are used.
        if (c.disabled)
            setenv(kVar, "1", 1);
        else
            unsetenv(kVar);
        CMemorySequences db(w.subjects, c.totals_known);
        // Switched on before the source is made from the database.
        if (c.partial)
            db.EnablePartialFetching();
        TovinSeqSrc* src = db.NewSource();
        SQueryBatch batch(eProgTovinp, w.queries);
        SSearch s(eProgTovinp);
        s.SetUp(batch);
        TovinHSPStream* stream = s.NewStream(batch);
        ASSERT_EQ(s.Preliminary(batch, src, stream), 0);
        TovinHSPResults* results = nullptr;
        ASSERT_EQ(s.Traceback(batch, src, stream, nullptr, &results, c.threads), 0);
        runs.push_back(s_Flatten(results));
        // A source that fetches in parts is asked for every HSP's stretch.
        for (const auto& hsp : c.partial ? runs.back() : std::vector<std::vector<int>>()) {
            bool covered = false;
            // One fetched range must hold the whole subject stretch; two ranges that cover it only
            // together do not count.
            for (const auto& range : db.RangesOf(hsp[1]))
                covered = covered || (range.first <= hsp[5] && hsp[6] <= range.second);
            EXPECT_TRUE(covered) << "subject " << hsp[1];
        }
        // Without this, runs that all found nothing would pass as equal.
        EXPECT_FALSE(runs.back().empty());
        // With one thread, or with threading turned off by the variable, all fetches must come
        // from a single thread.
        if (c.disabled || c.threads == 1) {
            EXPECT_EQ(db.FetchThreads(), 1u);
        }
        Tovin_HSPResultsFree(results);
        TovinHSPStreamFree(stream);
        TovinSeqSrcFree(src);
    }
    // The environment belongs to the whole process, so the variable is cleared for the tests that
    // follow.
    unsetenv(kVar);
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(runs[2], runs[0]);
    EXPECT_EQ(runs[4], runs[0]);
    // Subjects given as sequences are each their own search space: more
    // HSPs pass, among them every one of the database search.
    for (const auto& hsp : runs[0])
        EXPECT_NE(std::find(runs[3].begin(), runs[3].end(), hsp), runs[3].end());
}

// The same stop as in the profile search, but with two threads: a stop asked for inside the
// threaded driver must still reach the caller as a status, with no partial results.
TEST(ProteinSearch, InterruptedTracebackGivesNoResults)
{
    SProteinWorld w(2, 30);
    CMemorySequences db(w.subjects);
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTovinp, w.queries);
    SSearch s(eProgTovinp);
    s.SetUp(batch);
    TovinHSPStream* stream = s.NewStream(batch);
    ASSERT_EQ(s.Preliminary(batch, src, stream), 0);
    TovinHSPResults* results = nullptr;
    auto stop = [](STovinProgress*) -> Boolean { return true; };
    STovinProgress progress{};
    EXPECT_EQ(s.Traceback(batch, src, stream, nullptr, &results, 2, stop, &progress),
              kTovinStatusInterrupted);
    EXPECT_EQ(results, nullptr);
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(src);
}
