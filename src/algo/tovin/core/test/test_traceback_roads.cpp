// The traceback stage's other roads, each from preliminary HSPs written into
// the stream by hand: translated subjects (in frame, out of frame, windowed
// translation with its fence retry), the all-alignments Smith-Waterman
// method, sum-statistics linking and the pattern road.
#include "search_fixture.hpp"
#include "protein_fixture.hpp"

#include <algo/tovin/core/tovin_phi_align.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

// A codon's index is 16 * first + 4 * second + third, with bases numbered in this order. ATG is 16
// * 2 + 4 * 0 + 3 = 35, and letter 35 of the table below is M. Both strings must keep the same
// order.
const char kBases[] = "TCAG";
// The standard code, codons in TCAG order.
const char kCode[] = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";

/// The standard code registered as code 1 for the whole test program.
struct SGeneticCode {
    // Holds 64 residue codes, indexed by codon, and lives as long as the static object in
    // s_Code().
    std::vector<uint8_t> table;
    SGeneticCode()
    {
        // The string stops before the terminating zero; looping over the array itself would add a
        // 65th entry.
        for (char c : std::string(kCode))
            table.push_back(AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(c)]);
        GenCodeSingletonInit();
        // Registered only when code 1 is not there yet, since the registry is shared by the whole
        // test program.
        if (!GenCodeSingletonFind(1))
            GenCodeSingletonAdd(1, table.data());
    }
};

// Built and registered on the first call. Tests that translate call it before the search even when
// they ignore the result, because the stage looks the code up in the registry.
const SGeneticCode& s_Code()
{
    static SGeneticCode code;
    return code;
}

// Reverses first and then complements in place: AACG becomes GCAA and then CGTT. The last branch
// takes whatever is not A, C or G as T.
std::string s_RevComp(const std::string& s)
{
    std::string r(s.rbegin(), s.rend());
    for (char& c : r)
        c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
    return r;
}

std::string s_RandomDna(std::mt19937& rng, size_t n)
{
    std::string s(n, 'A');
    for (char& c : s)
        c = "ACGT"[rng() % 4];
    return s;
}

/// Residues of the twenty amino acids that have codons.
std::vector<uint8_t> s_Protein(std::mt19937& rng, int n)
{
    // Limited to residues with a codon because s_Codons adds nothing for others, which would move
    // each later codon three bases to the left of where the tests expect it.
    static const char kAminoAcids[] = "ARNDCQEGHILKMFPSTWYV";
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(AMINOACID_TO_VORNSTDAA[static_cast<uint8_t>(kAminoAcids[rng() % 20])]);
    return out;
}

/// Texts joined in order (the parts of a braced list are made left to
/// right, the operands of + in no fixed order).
std::string s_Join(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += p;
    return out;
}

/// Codons for protein residue codes (the first codon of each residue).
std::string s_Codons(const std::vector<uint8_t>& protein)
{
    std::string out;
    for (uint8_t r : protein)
        for (int i = 0; i < 64; ++i)
            if (s_Code().table[i] == r) {
                // The inverse of the codon index: 35 gives 35 / 16 = 2, 35 / 4 % 4 = 0 and 35 % 4
                // = 3, which spells ATG.
                out += {kBases[i / 16], kBases[i / 4 % 4], kBases[i % 4]};
                // Stops at the first match, so a residue with several codons still adds exactly
                // three bases, and residue i starts at base 3 * i.
                break;
            }
    return out;
}

/// The residues of one reading frame of a nucleotide text.
std::vector<uint8_t> s_Frame(const std::string& dna, int frame)
{
    // Negative frames are read from the reverse complement, so positions in them count from the
    // far end of the given text.
    const std::string strand = frame > 0 ? dna : s_RevComp(dna);
    std::vector<uint8_t> out;
    // Frame 2 starts at base 1, and an incomplete codon at the end is dropped. Ten bases give
    // three residues in frame 2 (codons at 1, 4 and 7) but two in frame 3.
    for (size_t p = std::abs(frame) - 1; p + 3 <= strand.size(); p += 3) {
        int index = 0;
        for (size_t k = p; k < p + 3; ++k)
            index = 4 * index + static_cast<int>(strchr(kBases, strand[k]) - kBases);
        out.push_back(s_Code().table[index]);
    }
    return out;
}

/// One base a byte, one bit a base, as the traceback fetches subjects.
std::vector<uint8_t> s_FourBit(const std::string& dna)
{
    std::vector<uint8_t> out;
    // A base is a single bit: A 1, C 2, G 4 and T 8. This is the form for translated subjects; the
    // nucleotide test further down numbers its bases 0 to 3 instead.
    for (char c : dna)
        out.push_back(c == 'A' ? 1 : c == 'C' ? 2 : c == 'G' ? 4 : 8);
    return out;
}

/// BLOSUM62 rows of the query residues, for the Smith-Waterman oracle.
struct SRows {
    // The rows point into this block, so it is freed only together with the object.
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    std::vector<int32_t*> rows;
    explicit SRows(const std::vector<uint8_t>& query)
    {
        sbp->name = strdup("BLOSUM62");
        Tovin_ScoreBlkMatrixFill(sbp, nullptr);
        for (uint8_t r : query)
            rows.push_back(sbp->score_matrix->scores[r]);
    }
    ~SRows() { TovinScoreBlkFree(sbp); }
    // The best local score of the query against a subject at gap costs 11 and 1. It serves as the
    // expected value only for searches run with the same costs.
    long Best(const std::vector<uint8_t>& subject) const
    {
        return SmithWatermanScore(const_cast<int32_t* const*>(rows.data()), 0, rows.size(),
                                  subject, 11, 1);
    }
};

// Makes a preliminary HSP without an edit script. Context and query frame start at zero, so a test
// whose query has strands or frames sets them on the result. Ownership passes on when s_Traceback
// puts the HSP in its list.
TovinHSP* s_Hsp(int q_from, int q_to, int s_from, int s_to, int q_start, int s_start,
                int16_t subject_frame, int score)
{
    TovinHSP* hsp = nullptr;
    Tovin_HSPInit(q_from, q_to, s_from, s_to, q_start, s_start, 0, 0, subject_frame, score,
                  nullptr, &hsp);
    return hsp;
}

/// Writes one subject's preliminary HSPs for query 0 into a new stream and
/// runs the traceback stage over it.
int16_t s_Traceback(SSearch& s, SQueryBatch& batch, const TovinSeqSrc* src,
                    std::vector<TovinHSP*> hsps, TovinHSPResults** results, int oid = 0,
                    SPHIPatternSearchBlk* pattern = nullptr,
                    const TovinRPSInfo* rps_info = nullptr)
{
    // Each call makes its own stream, so several searches in one test do not see each other's
    // HSPs.
    TovinHSPStream* stream = s.NewStream(batch);
    TovinHSPList* list = Tovin_HSPListNew(0);
    list->oid = oid;
    list->query_index = 0;
    // The list takes over the HSPs, so the caller must not free them, and any field a test wants
    // changed has to be set before the call.
    for (TovinHSP* h : hsps)
        Tovin_HSPListSaveHSP(list, h);
    // The list is passed by address and belongs to the stream from here on.
    TovinHSPStreamWrite(stream, &list);
    // The program comes from the search object and not from the batch, which lets a test switch it
    // after the set-up. The last argument asks for one thread.
    const int16_t status = Tovin_RunTracebackSearch(
        s.program, batch.blk, batch.info, src, s.scoring, s.extension, s.hit_saving,
        s.eff_lengths, nullptr, nullptr, s.sbp, stream, rps_info, pattern, results, 1);
    // Freed before the caller looks at the results, which therefore must not lean on the stream.
    TovinHSPStreamFree(stream);
    return status;
}

// Looks in the hit list of query 0 only, as the tests here search with a single query. Null
// results, a null hit list or an unknown subject give null.
const TovinHSPList* s_ListOf(const TovinHSPResults* r, int oid)
{
    const TovinHitList* hl = r ? r->hit_lists[0] : nullptr;
    for (int i = 0; hl && i < hl->list_count; ++i)
        if (hl->lists[i]->oid == oid)
            return hl->lists[i];
    return nullptr;
}

// Edit kinds that are multiples of three move by whole codons; the others, such as 1, 2, 4 or 5,
// shift the reading frame. A null script counts as having no shift.
bool s_HasFrameShift(const GapEditScript* es)
{
    for (int32_t k = 0; es && k < es->run_count; ++k)
        if (es->kinds[k] % 3 != 0)
            return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Translated subjects

struct STranslatedCase {
    int  frame;
    bool out_of_frame;
    bool narrow;       // the preliminary HSP covers a few residues of the stretch
    bool partial;      // the source fetches in parts
};

class TranslatedSubject : public ::testing::TestWithParam<STranslatedCase> {};

// Plants the codons of the whole query in random DNA, gives the stage one preliminary HSP and
// expects the full stretch back. The cases vary the frame, the in-frame or out-of-frame road, the
// width of the HSP and the kind of source.
TEST_P(TranslatedSubject, FindsThePlantedCodingStretchInItsFrame)
{
    const STranslatedCase c = GetParam();
    // The seed depends on the frame alone, so two cases of one frame, such as the whole and the
    // narrow one in frame 2, search the same sequences.
    std::mt19937 rng(300 + c.frame);
    // The whole query is coded, so that chance similarity of the flanks
    // cannot stretch the alignment.
    const std::vector<uint8_t> query = s_Protein(rng, 100);
    // The flank of 150 codons is 450 bases, so query residue q is coded at position 150 + q of the
    // frame.
    const int from = 0, to = 100, flank_codons = 150;
    // The strand read by the frame: frame offset, flank, the coding stretch.
    const std::string strand = s_Join({s_RandomDna(rng, std::abs(c.frame) - 1 + 3 * flank_codons),
                                       s_Codons(query), s_RandomDna(rng, 500)});
    // For a negative frame the coding strand is turned round, so that the search meets it on the
    // minus strand of the subject.
    const std::string dna = c.frame > 0 ? strand : s_RevComp(strand);
    const int length = dna.size();
    const std::vector<uint8_t> frame_residues = s_Frame(dna, c.frame);

    CMemorySequences db({s_FourBit(dna)});
    if (c.partial)
        db.EnablePartialFetching();
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTtovinn, {query});
    SSearch s(eProgTtovinn);
    s.scoring->is_ooframe = c.out_of_frame;
    s.scoring->shift_pen = c.out_of_frame ? 15 : 0;
    // Off, so that each HSP keeps an e-value of its own and is not linked with others.
    s.hit_saving->do_sum_stats = false;
    s.SetUp(batch);
    s_Code();

    // Protein positions of the frame, or codon starts along the strand.
    const int q_from = c.narrow ? 45 : from, q_to = c.narrow ? 55 : to;
    // The middle is 50 for the narrow HSP as well as for the whole one, and it must be paired with
    // the subject position of the same residue, or the realignment would start off the true
    // diagonal.
    const int mid = (q_from + q_to) / 2;
    // The two roads count differently: residues of the frame in one, bases along the strand in the
    // other. In frame 3, residue 45 is position 150 + 45 = 195 or base 2 + 3 * 195 = 587.
    auto subject_pos = [&](int q) {
        const int p = flank_codons + q - from;
        return c.out_of_frame ? std::abs(c.frame) - 1 + 3 * p : p;
    };
    TovinHSPResults* results = nullptr;
    // The score of 40 is a placeholder far below the true one, so the scores checked later can
    // only come from the realignment.
    ASSERT_EQ(s_Traceback(s, batch, src,
                          {s_Hsp(q_from, q_to, subject_pos(q_from), subject_pos(q_to), mid,
                                 subject_pos(mid), c.frame, 40)},
                          &results),
              0);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->hsp_count, 1);
    const TovinHSP* h = list->hsps[0];
    EXPECT_EQ(h->subject.frame, c.frame);
    EXPECT_EQ(h->query.offset, from);
    EXPECT_EQ(h->query.end, to);
    EXPECT_EQ(h->subject.offset, subject_pos(from));
    // Exact in frame; out of frame the end may differ by up to one codon.
    EXPECT_NEAR(h->subject.end, subject_pos(to), c.out_of_frame ? 3 : 0);
    ASSERT_NE(h->edit_script, nullptr);
    EXPECT_LT(h->evalue, 1e-20);
    EXPECT_GE(h->num_ident, to - from);
    const SRows rows(query);
    if (!c.out_of_frame) {
        // The best local alignment against the frame's residues.
        EXPECT_EQ(h->score, rows.Best(frame_residues));
    } else {
        // Allowing frame shifts only adds alignments to choose from, so the score cannot fall
        // below the best one within the frame.
        EXPECT_GE(h->score, rows.Best(frame_residues));
        EXPECT_LE(h->subject.end, length);
    }
    if (c.partial) {
        // The source was asked for the preliminary HSP's bases, widened.
        const int b = 3 * subject_pos(q_from), e = 3 * subject_pos(q_to);
        // Ranges are asked for on the plus strand, so a negative frame is mirrored. Residues
        // 150..250 are bases 450..750; in frame -3, with 1252 bases, they become 502..802. The
        // frame offset of at most two bases is ignored here, as the fetched range is wider than
        // the HSP.
        const int nb = c.frame > 0 ? b : length - e, ne = c.frame > 0 ? e : length - b;
        bool covered = false;
        for (const auto& range : db.RangesOf(0))
            covered = covered || (range.first <= nb && ne <= range.second);
        EXPECT_TRUE(covered);
    }
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

// Together the cases cover both strands, all three offsets, narrow HSPs that must grow to the full
// stretch, and narrow windows fetched in parts.
INSTANTIATE_TEST_SUITE_P(Frames, TranslatedSubject,
                         ::testing::Values(STranslatedCase{1, false, false, false},
                                           STranslatedCase{2, false, false, true},
                                           STranslatedCase{-1, false, false, false},
                                           STranslatedCase{-3, false, false, true},
                                           STranslatedCase{2, false, true, false},
                                           STranslatedCase{-2, false, true, true},
                                           STranslatedCase{1, true, false, false},
                                           STranslatedCase{-2, true, false, false},
                                           STranslatedCase{3, true, true, false}));

TEST(TranslatedSubject, AnUnknownGeneticCodeIsReadAsTheStandardOne)
{
    std::mt19937 rng(4);
    const std::vector<uint8_t> query = s_Protein(rng, 40);
    // The subject is nothing but the 40 codons, 120 bases, so frame 1 reads the query itself.
    CMemorySequences db({s_FourBit(s_Codons(query))});
    TovinSeqSrc* src = db.NewSource();
    s_Code();
    SQueryBatch batch(eProgTtovinn, {query});
    SSearch s(eProgTtovinn);
    s.hit_saving->do_sum_stats = false;
    s.SetUp(batch);
    // Written out here because s_Traceback passes no database options, and the genetic code is set
    // through them.
    TovinHSPStream* stream = s.NewStream(batch);
    TovinHSPList* list = Tovin_HSPListNew(0);
    Tovin_HSPListSaveHSP(list, s_Hsp(0, 40, 0, 40, 20, 20, 1, 100));
    TovinHSPStreamWrite(stream, &list);
    TovinDatabaseOptions db_options{99};  // never registered: code 1 stands in
    TovinHSPResults* results = nullptr;
    EXPECT_EQ(Tovin_RunTracebackSearch(s.program, batch.blk, batch.info, src, s.scoring,
                                       s.extension, s.hit_saving, s.eff_lengths, &db_options,
                                       nullptr, s.sbp, stream, nullptr, nullptr, &results, 1),
              0);
    const TovinHSPList* found = s_ListOf(results, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->hsps[0]->query.offset, 0);
    EXPECT_EQ(found->hsps[0]->query.end, 40);
    // Forty identities are possible only if the codons were read with the standard table.
    EXPECT_EQ(found->hsps[0]->num_ident, 40);
    Tovin_HSPResultsFree(results);
    TovinHSPStreamFree(stream);
    TovinSeqSrcFree(src);
}

// One base inserted in the middle of the coding stretch moves its second half to another frame.
// The out-of-frame road must cross the insertion, while the in-frame road has to stop near it.
TEST(TranslatedSubject, OutOfFrameAlignmentCrossesAnInsertedBase)
{
    std::mt19937 rng(77);
    const std::vector<uint8_t> query = s_Protein(rng, 80);
    const std::string head = s_RandomDna(rng, 60);
    // The first 40 codons lie at bases 60..180 and the others at 181..301. As 60 is a multiple of
    // three and 181 is one more than a multiple, the halves fall in frames 1 and 2.
    const std::string coding =
        s_Codons(std::vector<uint8_t>(query.begin(), query.begin() + 40)) + "A"
        + s_Codons(std::vector<uint8_t>(query.begin() + 40, query.end()));
    const std::string dna = s_Join({head, coding, s_RandomDna(rng, 60)});
    CMemorySequences db({s_FourBit(dna)});
    TovinSeqSrc* src = db.NewSource();
    s_Code();

    struct {
        bool out_of_frame;
        bool spans_shift;
    } cases[] = {{true, true}, {false, false}};
    for (auto& c : cases) {
        SQueryBatch batch(eProgTtovinn, {query});
        SSearch s(eProgTtovinn);
        s.scoring->is_ooframe = c.out_of_frame;
        s.scoring->shift_pen = c.out_of_frame ? 15 : 0;
        s.hit_saving->do_sum_stats = false;
        s.SetUp(batch);
        const int mid = 20;
        // Residue 20 is coded at base 60 + 3 * 20 = 120, which is position 40 of frame 1. The HSP
        // covers only the first half, so reaching the second is left to the traceback.
        const int s_mid = c.out_of_frame ? 60 + 3 * mid : 20 + mid;
        const int s_from = c.out_of_frame ? 60 : 20, s_to = c.out_of_frame ? 60 + 120 : 60;
        TovinHSPResults* results = nullptr;
        ASSERT_EQ(s_Traceback(s, batch, src, {s_Hsp(0, 40, s_from, s_to, mid, s_mid, 1, 40)},
                              &results),
                  0);
        const TovinHSPList* list = s_ListOf(results, 0);
        ASSERT_NE(list, nullptr);
        const TovinHSP* h = list->hsps[0];
        EXPECT_EQ(s_HasFrameShift(h->edit_script), c.spans_shift) << c.out_of_frame;
        if (c.spans_shift) {
            // A little slack at either end, but an end at 78 or later lies far past residue 40,
            // where the insertion is.
            EXPECT_LE(h->query.offset, 2);
            EXPECT_GE(h->query.end, 78);
        } else {
            // In frame 1 the residues after the insertion are unrelated to the query, so only a
            // short chance extension past 40 is possible.
            EXPECT_LE(h->query.end, 50);
        }
        Tovin_HSPResultsFree(results);
    }
    TovinSeqSrcFree(src);
}

// The translation of a long subject covers only a window around the HSP, with fence bytes where it
// was cut. The test compares each window with an independent translation and checks that fences
// stand at cuts and not at real ends.
TEST(TranslatedSubject, TargetTranslationWindowsAndWholeFrames)
{
    std::mt19937 rng(8);
    const std::string dna = s_RandomDna(rng, 900);
    std::vector<uint8_t> bases = s_FourBit(dna);
    TOVIN_SequenceBlk blk = SequenceOver(bases);
    TovinTargetTranslation* t = nullptr;
    // One object serves all frames and windows in turn, so each call must leave nothing behind
    // that disturbs the next.
    ASSERT_EQ(TovinTargetTranslationNew(&blk, s_Code().table.data(), eProgTtovinn, false, &t), 0);
    for (int frame : {1, 3, -1, -2}) {
        const std::vector<uint8_t> truth = s_Frame(dna, frame);
        // With 900 bases a frame has 299 or 300 residues. The first window is cut on both sides,
        // the second reaches the start and the third the end; a negative offset asks for the whole
        // frame.
        struct {
            int from, to;  // the HSP's subject range in the frame
            bool left_fence, right_fence;
        } windows[] = {{100, 120, true, true}, {5, 20, false, true}, {270, 290, true, false},
                       {-1, 10, false, false}};
        for (auto& w : windows) {
            TovinHSP hsp{};
            hsp.subject.frame = frame;
            hsp.subject.offset = w.from;
            hsp.subject.end = w.to;
            int32_t end = 0;
            // The pointer is set so that seq[p] is residue p of the frame even though only the
            // window is filled. Reading is limited to the window and the one byte on either side
            // of it.
            const uint8_t* seq = Tovin_HSPGetTargetTranslation(t, &hsp, &end);
            ASSERT_NE(seq, nullptr);
            // The window begins 33 residues before the HSP, but not before the frame does: an HSP
            // at 100 gives 67 and one at 5 gives 0.
            const int first = w.from < 0 ? 0 : std::max(0, w.from - 33);
            if (w.right_fence) {
                // The right end may come out one residue shorter, so an HSP ending at 120 allows
                // 152 or 153.
                EXPECT_GE(end, w.to + 32) << frame << " " << w.from;
                EXPECT_LE(end, w.to + 33) << frame << " " << w.from;
            } else {
                EXPECT_EQ(end, static_cast<int>(truth.size())) << frame << " " << w.from;
            }
            for (int p = first; p < end; ++p)
                ASSERT_EQ(seq[p], truth[p]) << frame << " at " << p;
            // For a window that starts at 0 this reads seq[-1], the byte in front of the sequence,
            // which must exist and must not be a fence.
            EXPECT_EQ(seq[first - 1] == kTovinFenceByte, w.left_fence);
            EXPECT_EQ(seq[end] == kTovinFenceByte, w.right_fence);
        }
    }
    TovinTargetTranslationFree(t);
}

// ---------------------------------------------------------------------------
// The all-alignments Smith-Waterman method and sum statistics

TEST(SmithWatermanTraceback, ReportsEveryLocalAlignmentFromOneSeed)
{
    // The subject holds two stretches of the query, but the stage is given an HSP on the first
    // only. The method must realign the whole subject and report both.
    std::mt19937 rng(12);
    const std::vector<uint8_t> query = RandomLetters(rng, 100, 1, 20);
    std::vector<uint8_t> subject = RandomLetters(rng, 40, 1, 20);
    subject.insert(subject.end(), query.begin() + 5, query.begin() + 35);
    // A spacer long enough that no gap bridges it.
    const std::vector<uint8_t> spacer = RandomLetters(rng, 400, 1, 20);
    // The layout is 40 random residues, query 5..35 at 40..70, the spacer at 70..470, then query
    // 60..95 at 470..505.
    subject.insert(subject.end(), spacer.begin(), spacer.end());
    subject.insert(subject.end(), query.begin() + 60, query.begin() + 95);
    CMemorySequences db({subject});
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTovinp, {query});
    SSearch s(eProgTovinp);
    s.extension->eTbackExt = eTbackSmithWatermanAll;
    // Low enough to keep out chance alignments in the 400 residues of the spacer, so the count of
    // two below is exact.
    s.hit_saving->expect_value = 1e-5;
    s.SetUp(batch);
    TovinHSPResults* results = nullptr;
    ASSERT_EQ(s_Traceback(s, batch, src, {s_Hsp(5, 35, 40, 70, 20, 55, 0, 50)}, &results), 0);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->hsp_count, 2);
    // Sorted by score: the longer stretch first; each alignment holds its
    // planted stretch (chance similarity may add a little around it).
    struct {
        int q_from, q_to, s_from, s_to;
    } expected[] = {{60, 95, 470, 505}, {5, 35, 40, 70}};
    for (int i = 0; i < 2; ++i) {
        const TovinHSP* h = list->hsps[i];
        // The bounds are one-sided: an alignment may reach further out by chance, but may lose at
        // most two residues at each end of its stretch.
        EXPECT_LE(h->query.offset, expected[i].q_from + 2) << i;
        EXPECT_GE(h->query.end, expected[i].q_to - 2) << i;
        EXPECT_LE(h->subject.offset, expected[i].s_from + 2) << i;
        EXPECT_GE(h->subject.end, expected[i].s_to - 2) << i;
        EXPECT_NE(h->edit_script, nullptr);
    }
    // The second HSP is the earlier stretch, so the two must not overlap in the subject.
    EXPECT_LE(list->hsps[1]->subject.end, list->hsps[0]->subject.offset);
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

// The query sits at 50000..50060 of a subject of 100060 residues. Whatever is computed relative to
// the window has to be moved back to subject coordinates, the start point as well as the two ends.
TEST(WindowedSubject, GappedStartStaysOnTheAlignment)
{
    // Subjects this long are aligned over a window around the start point.
    std::mt19937 rng(33);
    const std::vector<uint8_t> query = s_Protein(rng, 60);
    std::vector<uint8_t> subject = s_Protein(rng, 50000);
    subject.insert(subject.end(), query.begin(), query.end());
    const std::vector<uint8_t> tail = s_Protein(rng, 50000);
    subject.insert(subject.end(), tail.begin(), tail.end());
    CMemorySequences db({subject});
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTovinp, {query});
    SSearch s(eProgTovinp);
    s.SetUp(batch);
    TovinHSPResults* results = nullptr;
    // The start pair 30 and 50030 lies on the diagonal of the planted copy, which begins at 50000.
    ASSERT_EQ(s_Traceback(s, batch, src, {s_Hsp(10, 50, 50010, 50050, 30, 50030, 0, 150)},
                          &results),
              0);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    const TovinHSP* h = list->hsps[0];
    EXPECT_EQ(h->query.offset, 0);
    EXPECT_EQ(h->query.end, 60);
    EXPECT_EQ(h->subject.offset, 50000);
    EXPECT_EQ(h->subject.end, 50060);
    EXPECT_EQ(h->query.gapped_start, 30);
    // A start left relative to the window would differ from 50030 even if both ends were right.
    EXPECT_EQ(h->subject.gapped_start, 50030);
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

TEST(UngappedTraceback, KeepsTheHspsAndGivesBitScores)
{
    std::mt19937 rng(14);
    const std::vector<uint8_t> query = s_Protein(rng, 60);
    CMemorySequences db({query});
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTovinp, {query});
    SSearch s(eProgTovinp);
    // Changed before the set-up, which prepares the search from these options.
    s.scoring->gapped_calculation = false;
    s.SetUp(batch);
    // Score and extent are made up and deliberately do not match the full identity 0..60, so a
    // realignment would show at once.
    TovinHSP* hsp = s_Hsp(10, 50, 10, 50, 0, 0, 0, 200);
    // Set by hand because the HSP skips the preliminary stage, where it would have got its
    // e-value.
    hsp->evalue = 1e-30;
    TovinHSPResults* results = nullptr;
    ASSERT_EQ(s_Traceback(s, batch, src, {hsp}, &results), 0);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    const TovinHSP* h = list->hsps[0];
    // Not realigned: the ungapped extent and score stay.
    EXPECT_EQ(h->query.offset, 10);
    EXPECT_EQ(h->query.end, 50);
    EXPECT_EQ(h->score, 200);
    EXPECT_EQ(h->edit_script, nullptr);
    const Tovin_KarlinBlk* kbp = s.sbp->karlin_ungapped[0];
    // The bit score is (lambda * S - ln K) / ln 2 with the ungapped parameters, as no gapped
    // alignment was made.
    EXPECT_DOUBLE_EQ(h->bit_score, (200 * kbp->lambda - kbp->log_k) / M_LN2);
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

// Runs the same two exons with and without sum statistics. Linked, both must carry one e-value for
// the pair, and that must be better than the one the weaker exon gets alone.
TEST(LinkedTraceback, TwoExonsShareOneSumEvalue)
{
    std::mt19937 rng(40);
    const std::vector<uint8_t> query = s_Protein(rng, 90);
    // Two parts of the query, coded in frames 1 and 2: an intron of 100
    // bases between them.
    const std::string dna =
        s_Join({s_RandomDna(rng, 90),
                s_Codons(std::vector<uint8_t>(query.begin() + 5, query.begin() + 40)),
                s_RandomDna(rng, 100),
                s_Codons(std::vector<uint8_t>(query.begin() + 45, query.begin() + 85)),
                s_RandomDna(rng, 90)});
    CMemorySequences db({s_FourBit(dna)});
    TovinSeqSrc* src = db.NewSource();
    s_Code();
    // Indexed by linked and then by rank in the list, so index 1 is the exon with the lower score.
    double evalues[2][2] = {};
    for (int linked = 0; linked < 2; ++linked) {
        SQueryBatch batch(eProgTtovinn, {query});
        SSearch s(eProgTtovinn);
        s.hit_saving->do_sum_stats = linked;
        s.SetUp(batch);
        TovinHSPResults* results = nullptr;
        // Exon 1 at positions 30..65 of frame 1, exon 2 at 98..138 of frame 2.
        ASSERT_EQ(s_Traceback(s, batch, src,
                              {s_Hsp(5, 40, 30, 65, 20, 45, 1, 40),
                               s_Hsp(45, 85, 98, 138, 60, 113, 2, 40)},
                              &results),
                  0);
        const TovinHSPList* list = s_ListOf(results, 0);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->hsp_count, 2);
        for (int i = 0; i < 2; ++i) {
            if (linked) {
                // Counts the members of the linked set, so both exons must report 2.
                EXPECT_EQ(list->hsps[i]->num, 2);
            }
            evalues[linked][i] = list->hsps[i]->evalue;
        }
        Tovin_HSPResultsFree(results);
    }
    EXPECT_DOUBLE_EQ(evalues[1][0], evalues[1][1]);
    EXPECT_LT(evalues[1][1], evalues[0][1]);  // the weaker exon gains from its partner
    TovinSeqSrcFree(src);
}

// ---------------------------------------------------------------------------
// Translated queries, nucleotide searches and the pattern road

namespace {

/// A query batch of one query over the given contexts (the frames of a
/// translated query, or the two strands of a nucleotide one).
struct SContextBatch : SQueryBatch {
    // Lets the base class lay out each context as a protein query of its own, then swaps in a
    // query record where they are all contexts of query 0. The number of contexts must be what the
    // program expects for one query: six frames or two strands.
    SContextBatch(ETovinProgramType program, const std::vector<std::vector<uint8_t>>& contexts)
        : SQueryBatch(eProgTovinp, contexts)
    {
        TovinQueryInfo* own = TovinQueryInfoNew(program, 1);
        for (size_t c = 0; c < contexts.size(); ++c) {
            // The sequence buffer built by the base class stays, so its offsets and lengths still
            // hold. They are copied one by one because frames can differ in length.
            own->context_array[c].query_offset = info->context_array[c].query_offset;
            own->context_array[c].context_length = info->context_array[c].context_length;
            own->context_array[c].query_index = 0;
            own->context_array[c].is_valid = true;
        }
        own->max_length = info->max_length;
        TovinQueryInfoFree(info);
        info = own;
    }
};

std::vector<std::vector<uint8_t>> s_SixFrames(const std::string& dna)
{
    std::vector<std::vector<uint8_t>> frames;
    // This order is the context order: a test turns a frame into its context with
    // TOVIN_FrameToContext and must find that frame's residues there.
    for (int f : {1, 2, 3, -1, -2, -3})
        frames.push_back(s_Frame(dna, f));
    return frames;
}

}  // namespace

class TranslatedQuery : public ::testing::TestWithParam<std::pair<int, bool>> {};

// The mirror of the translated subject: the DNA is the query and the protein the subject. Besides
// the ends, the HSP's context and frame must come through the stage unchanged.
TEST_P(TranslatedQuery, FindsTheProteinCodedInTheQueryFrame)
{
    const int frame = GetParam().first;
    const bool out_of_frame = GetParam().second;
    std::mt19937 rng(500 + frame);
    const std::vector<uint8_t> coded = s_Protein(rng, 50);
    const int flank_codons = 20;
    const std::string strand = s_Join({s_RandomDna(rng, std::abs(frame) - 1 + 3 * flank_codons),
                                       s_Codons(coded), s_RandomDna(rng, 60)});
    const std::string dna = frame > 0 ? strand : s_RevComp(strand);
    // The subject is the coded protein alone: nothing to stretch into.
    const std::vector<uint8_t> subject = coded;

    s_Code();
    SContextBatch batch(eProgTovinx, s_SixFrames(dna));
    CMemorySequences db({subject});
    TovinSeqSrc* src = db.NewSource();
    SSearch s(eProgTovinx);
    s.scoring->is_ooframe = out_of_frame;
    s.scoring->shift_pen = out_of_frame ? 15 : 0;
    s.hit_saving->do_sum_stats = false;
    s.SetUp(batch);
    const int context = TOVIN_FrameToContext(frame, eProgTovinx);
    // Query positions: the frame's residues, or codon starts along the strand.
    auto query_pos = [&](int p) {
        // In frame 3, residue 25 is position 20 + 25 = 45 of the frame, or base 2 + 3 * 45 = 137
        // along the strand.
        return out_of_frame ? std::abs(frame) - 1 + 3 * (flank_codons + p) : flank_codons + p;
    };
    TovinHSP* hsp = s_Hsp(query_pos(0), query_pos(50), 0, 50, query_pos(25), 25, 1, 40);
    // The context picks the frame's residues out of the query buffer, so it has to agree with the
    // frame set in the next line.
    hsp->context = context;
    hsp->query.frame = frame;
    TovinHSPResults* results = nullptr;
    ASSERT_EQ(s_Traceback(s, batch, src, {hsp}, &results), 0);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    const TovinHSP* h = list->hsps[0];
    EXPECT_EQ(h->context, context);
    EXPECT_EQ(h->query.frame, frame);
    EXPECT_EQ(h->query.offset, query_pos(0));
    EXPECT_NEAR(h->query.end, query_pos(50), out_of_frame ? 3 : 0);
    EXPECT_EQ(h->subject.offset, 0);
    EXPECT_EQ(h->subject.end, 50);
    EXPECT_NE(h->edit_script, nullptr);
    EXPECT_GE(h->num_ident, 50);
    if (!out_of_frame) {
        // Here the rows come from the translated query frame, flanks included, since that is the
        // sequence the stage aligns.
        const SRows rows(s_Frame(dna, frame));
        EXPECT_EQ(h->score, rows.Best(subject));
    }
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

INSTANTIATE_TEST_SUITE_P(Frames, TranslatedQuery,
                         ::testing::Values(std::make_pair(1, false), std::make_pair(-2, false),
                                           std::make_pair(3, true), std::make_pair(-1, true)));

// The seed lies wholly before the deleted base, so the greedy traceback must open one gap to reach
// the rest of the stretch.
TEST(NucleotideTraceback, GreedyMethodAlignsAcrossAnIndel)
{
    std::mt19937 rng(61);
    const std::string query = s_RandomDna(rng, 300);
    // The subject holds query bases 50..250 with one base deleted at 150.
    const std::string subject = s_Join({s_RandomDna(rng, 100), query.substr(50, 100),
                                        query.substr(151, 99), s_RandomDna(rng, 100)});
    // Numbers the bases 0 to 3 in the order ACGT, one to a byte, the form both query strands and
    // the subject take in this test.
    auto codes = [](const std::string& t) {
        std::vector<uint8_t> v;
        for (char c : t)
            v.push_back(static_cast<uint8_t>(strchr("ACGT", c) - "ACGT"));
        return v;
    };
    // A nucleotide query has two contexts, the strand as given and its reverse complement, in that
    // order.
    SContextBatch batch(eProgTovinn, {codes(query), codes(s_RevComp(query))});
    CMemorySequences db({codes(subject)});
    TovinSeqSrc* src = db.NewSource();
    SSearch s(eProgTovinn);
    s.extension->ePrelimGapExt = ePrelimGapGreedy;
    s.extension->eTbackExt = eTbackGreedy;
    s.scoring->reward = 2;
    s.scoring->penalty = -3;
    s.scoring->gap_open = 5;
    s.scoring->gap_extend = 2;
    s.SetUp(batch);
    // Query 60..140 lies on subject 110..190, ten bases short of the deletion at 150.
    TovinHSP* hsp = s_Hsp(60, 140, 110, 190, 100, 150, 1, 80);
    hsp->query.frame = 1;
    TovinHSPResults* results = nullptr;
    ASSERT_EQ(s_Traceback(s, batch, src, {hsp}, &results), 0);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->hsp_count, 1);
    const TovinHSP* h = list->hsps[0];
    EXPECT_NEAR(h->query.offset, 50, 3);
    EXPECT_NEAR(h->query.end, 250, 3);
    EXPECT_NEAR(h->subject.offset, 100, 3);
    // The copy holds 100 + 99 bases, so it ends at 100 + 199 = 299 and not at 300. The tolerance
    // of three allows for chance matches beside it.
    EXPECT_NEAR(h->subject.end, 299, 3);
    ASSERT_NE(h->edit_script, nullptr);
    int gap_runs = 0;
    // Each run that is not aligned counts once whatever its length, and the single deletion must
    // give exactly one.
    for (int k = 0; k < h->edit_script->run_count; ++k)
        gap_runs += h->edit_script->kinds[k] != eGapOpAligned;
    EXPECT_EQ(gap_runs, 1);
    EXPECT_LT(h->evalue, 1e-20);
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

TEST(PatternTraceback, RealignsOnTheOccurrencesAndDropsWeakPairs)
{
    std::mt19937 rng(90);
    // Letters without C, H and W, so that the pattern occurs only where planted.
    auto letters = [&](int n) {
        // Seventeen letters; the modulus below has to follow this count.
        static const char kLetters[] = "ARNDQEGILKMFPSTYV";
        std::string t;
        for (int i = 0; i < n; ++i)
            t += kLetters[rng() % 17];
        return t;
    };
    // The whole query is planted in the subject, at 30.
    const std::string query_text = s_Join({letters(20), "CPQHEW", letters(24)});
    const std::string subject_text =
        s_Join({letters(30), query_text, letters(60), "CAGHLW", letters(30)});
    const std::vector<uint8_t> query = ProteinCodes(query_text);
    CMemorySequences db({ProteinCodes(subject_text)});
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgPhiTovinp, {query});
    SSearch s(eProgPhiTovinp);
    s.lookup->lut_type = eLookupPhi;
    // Both the lookup type and the pattern must be in place before the set-up, which builds the
    // pattern table that is fetched from s.wrap below.
    s.lookup->phi_pattern = strdup("C-x(2)-H-x-W");
    s.hit_saving->expect_value = 1e-3;
    s.SetUp(batch);
    SPHIPatternSearchBlk* pattern = static_cast<SPHIPatternSearchBlk*>(s.wrap->table);
    Tovin_Message* msgs = nullptr;
    // Finds the pattern in the query and stores the occurrences in batch.info, where the stage
    // looks them up by the index held in each HSP.
    ASSERT_EQ(Tovin_SetPHIPatternInfo(eProgPhiTovinp, pattern, batch.blk, s.segments, batch.info,
                                      &msgs),
              0);
    Tovin_MessageFree(msgs);
    ASSERT_EQ(batch.info->pattern_hits->num_occurrences, 1);
    // Set by hand, as no preliminary scan of the database has run to count the two occurrences.
    pattern->num_db_occurrences = 2;

    // The planted occurrence at subject 50, the unrelated one at 140.
    std::vector<TovinHSP*> hsps;
    for (int at : {50, 140}) {
        // Both HSPs pair the query's pattern start, 20, with a subject occurrence and claim the
        // same score, so only the realignment can tell them apart.
        TovinHSP* hsp = s_Hsp(10, 40, at - 10, at + 20, 20, at, 0, 60);
        hsp->pattern_ref = static_cast<SPHIOccurrenceRef*>(calloc(1, sizeof(SPHIOccurrenceRef)));
        hsp->pattern_ref->occurrence_index = 0;
        // The pattern C-x(2)-H-x-W spans six residues.
        hsp->pattern_ref->occurrence_length = 6;
        hsps.push_back(hsp);
    }
    TovinHSPResults* results = nullptr;
    ASSERT_EQ(s_Traceback(s, batch, src, hsps, &results, 0, pattern), 0);
    const TovinHSPList* list = s_ListOf(results, 0);
    ASSERT_NE(list, nullptr);
    // Around subject 140 nothing but the pattern matches, so that HSP misses the cut-off of 1e-3
    // and goes.
    ASSERT_EQ(list->hsp_count, 1);
    const TovinHSP* h = list->hsps[0];
    EXPECT_EQ(h->query.offset, 0);
    EXPECT_EQ(h->query.end, 50);
    EXPECT_EQ(h->subject.offset, 30);
    EXPECT_EQ(h->subject.end, 80);
    ASSERT_NE(h->edit_script, nullptr);
    EXPECT_GT(h->evalue, 0.0);
    EXPECT_LT(h->evalue, 1e-5);
    EXPECT_GT(h->bit_score, 0.0);
    Tovin_HSPResultsFree(results);
    TovinSeqSrcFree(src);
}

TEST(PatternTraceback, WithoutPatternInformationTheStageFails)
{
    std::mt19937 rng(3);
    const std::vector<uint8_t> query = s_Protein(rng, 40);
    CMemorySequences db({query});
    TovinSeqSrc* src = db.NewSource();
    SQueryBatch batch(eProgTovinp, {query});
    SSearch s(eProgTovinp);
    s.SetUp(batch);
    // Switched after the set-up, so the stage takes the pattern road with a null pattern block. It
    // must return an error and leave the results null.
    s.program = eProgPhiTovinp;
    TovinHSPResults* results = nullptr;
    EXPECT_EQ(s_Traceback(s, batch, src, {s_Hsp(0, 40, 0, 40, 20, 20, 0, 60)}, &results), -1);
    EXPECT_EQ(results, nullptr);
    TovinSeqSrcFree(src);
}

// Here the two turns of the coordinates meet: the profile arrives as the query side and must leave
// as the subject, while the frame moves from the subject side to the query.
TEST(TranslatedProfileTraceback, AlignsTheProfileToTheQueryFrame)
{
    std::mt19937 rng(21);
    const std::vector<uint8_t> consensus = s_Protein(rng, 60);
    SRpsFixture fx;
    fx.profiles.push_back(ConsensusProfile(consensus));
    fx.karlin_k = {0.1};
    CRpsFixtureDb db(fx);
    CMemorySequences profiles({consensus});
    TovinSeqSrc* src = profiles.NewSource();
    s_Code();
    for (int frame : {2, -3}) {
        const int flank_codons = 25;
        const std::string strand = s_Join(
            {s_RandomDna(rng, std::abs(frame) - 1 + 3 * flank_codons),
             s_Codons(std::vector<uint8_t>(consensus.begin() + 10, consensus.begin() + 50)),
             s_RandomDna(rng, 90)});
        const std::string dna = frame > 0 ? strand : s_RevComp(strand);
        SContextBatch batch(eProgRpsTtovinn, s_SixFrames(dna));
        SSearch s(eProgRpsTtovinn);
        s.SetUp(batch, db.Info());
        // Before the stage turns it round, the profile is the query side.
        TovinHSP* hsp = s_Hsp(10, 50, flank_codons, flank_codons + 40, 30, flank_codons + 20,
                              frame, 200);
        TovinHSPResults* results = nullptr;
        ASSERT_EQ(s_Traceback(s, batch, src, {hsp}, &results, 0, nullptr, db.Info()), 0);
        const TovinHSPList* list = s_ListOf(results, 0);
        ASSERT_NE(list, nullptr) << frame;
        const TovinHSP* h = list->hsps[0];
        EXPECT_EQ(h->query.frame, frame);
        EXPECT_EQ(h->context, TOVIN_FrameToContext(frame, eProgRpsTtovinn));
        EXPECT_NEAR(h->query.offset, flank_codons, 2);
        EXPECT_NEAR(h->query.end, flank_codons + 40, 2);
        EXPECT_NEAR(h->subject.offset, 10, 2);
        EXPECT_NEAR(h->subject.end, 50, 2);
        // Forty consensus positions at six or more each, 240 in total.
        EXPECT_GE(h->score, 40 * 6);
        EXPECT_NE(h->edit_script, nullptr);
        // The rows must be detached again on this road as well, because they belong to the
        // fixture's database.
        EXPECT_EQ(s.sbp->pssm, nullptr);
        Tovin_HSPResultsFree(results);
    }
    TovinSeqSrcFree(src);
}
