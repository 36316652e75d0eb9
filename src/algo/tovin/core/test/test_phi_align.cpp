// Pattern-hit alignments through the pattern table of the lookup wrapper:
// the subject scan and word finder, the score-only gapped step and the
// traceback along the pattern, for each representation of a pattern.
#include <algo/tovin/core/tovin_phi_align.hpp>

#include "protein_fixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::tovin_test;

namespace {

/// A pattern search: the pattern table, the query's occurrences, and a
/// gapped workspace over BLOSUM62 with gap costs 11 and 1.
struct SPatternSearch {
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    LookupTableWrap* wrap = nullptr;
    std::vector<uint8_t> query;
    TovinQueryInfo* info = TovinQueryInfoNew(eProgPhiTovinp, 1);
    TovinScoringParameters score{};
    TovinExtensionOptions ext_opts{};
    TovinExtensionParameters ext{};
    TovinGapAlignStruct* ga = nullptr;

    // Each step feeds the next: the wrapper is given the filled matrix, Block() needs the wrapper,
    // the occurrence search needs Block() and an allocated pattern_hits, and the workspace is
    // built last from the costs and extension settings. Keep the object as a local and do not copy
    // it: it owns raw pointers, and ext.options points at its own ext_opts.
    SPatternSearch(const char* pattern, const std::string& query_text)
        : query(ProteinCodes(query_text))
    {
        sbp->name = strdup("BLOSUM62");
        EXPECT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0);
        LookupTableOptions options{};
        options.lut_type = eLookupPhi;
        options.phi_pattern = const_cast<char*>(pattern);
        EXPECT_EQ(LookupTableWrapInit(nullptr, &options, nullptr, nullptr, sbp, &wrap, nullptr,
                                      nullptr),
                  0);
        info->context_array[0].context_length = static_cast<int32_t>(query.size());
        info->pattern_hits = SPHIQueryInfoNew();
        // Both ends are inclusive: the six residues of MCAALK give 0 to 5.
        SSeqRange range{0, static_cast<int>(query.size()) - 1};
        TovinSeqLoc loc{};
        loc.seq_range = &range;
        TOVIN_SequenceBlk q = SequenceOver(query);
        PHIGetPatternOccurrences(Block(), &q, &loc, false, info);
        score.gap_open = 11;
        score.gap_extend = 1;
        ext_opts.ePrelimGapExt = ePrelimGapDynProg;
        ext.options = &ext_opts;
        ext.gap_x_dropoff = 38;
        EXPECT_EQ(TOVIN_GapAlignStructNew(&score, &ext, 1000, sbp, &ga), 0);
    }
    ~SPatternSearch()
    {
        TOVIN_GapAlignStructFree(ga);
        LookupTableWrapFree(wrap);
        TovinQueryInfoFree(info);
        TovinScoreBlkFree(sbp);
    }
    SPHIPatternSearchBlk* Block() { return static_cast<SPHIPatternSearchBlk*>(wrap->table); }

    /// The subject's occurrences as the word finder saves them.
    std::vector<std::pair<int, int>> Occurrences(std::vector<uint8_t>& subject,
                                                 TovinInitHitList* hits,
                                                 TovinUngappedStats* stats)
    {
        TOVIN_SequenceBlk s = SequenceOver(subject), q = SequenceOver(query);
        // Scratch room for one scan, sized by the wrapper itself. The result is read back from
        // hits, which the caller owns and can pass on to the gapped step.
        std::vector<TovinOffsetPair> pairs(GetOffsetArraySize(wrap));
        EXPECT_EQ(PHITovinWordFinder(&s, &q, info, wrap, nullptr, nullptr, nullptr, pairs.data(),
                                     static_cast<int32_t>(pairs.size()), hits, stats),
                  0);
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < hits->hit_count; ++i)
            out.push_back({hits->hits_array[i].seed_q, hits->hits_array[i].seed_s});
        return out;
    }

    // Score of the text aligned to itself without gaps, the expected value for identical flanks:
    // WWW gives 3 * 11 = 33 in BLOSUM62.
    int Diagonal(const std::string& text) const
    {
        int total = 0;
        for (uint8_t r : ProteinCodes(text))
            total += sbp->score_matrix->scores[r][r];
        return total;
    }

    /// Traceback of the first query occurrence against the subject one at
    /// (s_off, s_len); the script as (kind, count) runs.
    std::vector<std::pair<int, int>> Traceback(std::vector<uint8_t>& subject, int s_off,
                                               int s_len)
    {
        // Needs at least one query occurrence; its offset and length come from the search, while
        // the caller works out the subject's by hand. The call also leaves the bounds and the
        // score in ga, where the tests read them afterwards.
        const SPHIPatternOccurrence& occ = info->pattern_hits->occurrences[0];
        EXPECT_EQ(PHIGappedAlignmentWithTraceback(
                      query.data(), subject.data(), ga, &score, occ.offset, s_off,
                      static_cast<int32_t>(query.size()), static_cast<int32_t>(subject.size()),
                      occ.length, s_len, Block()),
                  0);
        std::vector<std::pair<int, int>> runs;
        if (ga->script)
            for (int i = 0; i < ga->script->run_count; ++i)
                runs.push_back({ga->script->kinds[i], ga->script->lengths[i]});
        return runs;
    }
};

}  // namespace

TEST(PhiWordFinder, SubjectOccurrencesBecomeInitialHits)
{
    SPatternSearch p("C-x(2,4)-[LIVM]", "MCAALK");
    std::vector<uint8_t> subject = ProteinCodes("GGGCAAAIGGGGGGGGGGGGCKKKVGG");
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinUngappedStats stats{};
    // For pattern hits the pair is not a query and a subject position: seed_q holds the first and
    // seed_s the last subject residue of one occurrence, both inclusive. CAAAI covers 3 to 7 and
    // CKKKV 20 to 24, each with three wildcards.
    EXPECT_EQ(p.Occurrences(subject, hits, &stats),
              (std::vector<std::pair<int, int>>{{3, 7}, {20, 24}}));
    EXPECT_EQ(stats.seed_hits, 2);
    TOVIN_InitHitListFree(hits);

    // More occurrences than the caller's pairs: the scan stops at its room.
    std::string text;
    // Each CAAL holds one occurrence, C plus two wildcards plus L, so 4000 residues give 1000 of
    // them. Longer matches fail because the residues four and five places after a C are C and A.
    for (int i = 0; i < 1000; ++i)
        text += "CAAL";
    std::vector<uint8_t> many = ProteinCodes(text);
    TOVIN_SequenceBlk s = SequenceOver(many);
    std::vector<TovinOffsetPair> pairs(4);
    int32_t offset = 0;
    EXPECT_EQ(PHITovinScanSubject(p.wrap, nullptr, &s, &offset, pairs.data(), 4), 4);
    // The offset goes to the subject's end although 996 occurrences were not stored, so a loop
    // that scans until the offset reaches the length would stop here.
    EXPECT_EQ(offset, 4000);
    EXPECT_EQ(pairs[3].q_off, 12);
    EXPECT_EQ(pairs[3].s_off, 15);
}

TEST(PhiGappedScore, PairsOfOccurrencesExtendToBothSides)
{
    // The subject's occurrence ends the subject: the right extension is
    // empty there.  Ranges are half-open like those of every other HSP, so
    // they hold the occurrences whole.
    const std::string tail = "WWHKMRW";
    // The occurrence is CAAW at offset 3, length 4. The tail holds no C, so it adds no second one,
    // yet it leaves query residues on the right that have no subject residue to face.
    SPatternSearch p("C-x(2)-W", "WWWCAAW" + tail);
    ASSERT_EQ(p.info->pattern_hits->num_occurrences, 1);
    std::vector<uint8_t> subject = ProteinCodes("PPPPWWWCKKW");
    TOVIN_SequenceBlk q = SequenceOver(p.query), s = SequenceOver(subject);
    TovinInitHitList* hits = TOVIN_InitHitListNew();
    TovinUngappedStats stats{};
    ASSERT_EQ(p.Occurrences(subject, hits, &stats).size(), 1u);

    TovinHitSavingOptions hit_opts{};
    TovinHitSavingParameters hit{};
    hit.options = &hit_opts;
    const int left = p.Diagonal("WWW");
    // The left flank WWW scores 33, so the cutoffs are 33 and 34: a score equal to the cutoff is
    // kept, one point less is dropped. The extension is tried in both passes, and the list is
    // created even when it stays empty.
    for (int cutoff : {left, left + 1}) {
        hit.cutoff_score_min = cutoff;
        TovinHSPList* list = nullptr;
        TovinGappedStats gstats{};
        ASSERT_EQ(PHIGetGappedScore(eProgPhiTovinp, &q, p.info, &s, p.ga, &p.score, &p.ext, &hit,
                                    hits, &list, &gstats),
                  0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(gstats.gapped_tried, 1);
        if (cutoff > left) {
            EXPECT_EQ(list->hsp_count, 0);  // below the cutoff, whatever the occurrences
        } else {
            ASSERT_EQ(list->hsp_count, 1);
            const TovinHSP* h = list->hsps[0];
            // The C and W pairs inside the occurrence add nothing; with them the score would
            // exceed the flank's 33.
            EXPECT_EQ(h->score, left);
            EXPECT_EQ(h->query.offset, 0);
            EXPECT_EQ(h->subject.offset, 4);
            EXPECT_EQ(h->query.gapped_start, 3);
            EXPECT_EQ(h->subject.gapped_start, 7);
            EXPECT_EQ(h->query.end, 7);
            EXPECT_EQ(h->subject.end, 11);
            ASSERT_NE(h->pattern_ref, nullptr);
            EXPECT_EQ(h->pattern_ref->occurrence_index, 0);
            EXPECT_EQ(h->pattern_ref->occurrence_length, 4);
        }
        Tovin_HSPListFree(list);
    }

    // A query occurrence at offset 0 is not extended to the left.
    SPatternSearch first("C-x(2)-W", "CAAW" + tail);
    TOVIN_SequenceBlk q0 = SequenceOver(first.query);
    TovinHSPList* list = nullptr;
    // Both flanks are empty here, left in the query and right in the subject, so the score is 0.
    // The loop left the cutoff at 34, which would drop the hit. The saved hits still fit because
    // the pattern and the subject are unchanged.
    hit.cutoff_score_min = 0;
    ASSERT_EQ(PHIGetGappedScore(eProgPhiTovinp, &q0, first.info, &s, first.ga, &first.score,
                                &first.ext, &hit, hits, &list, nullptr),
              0);
    ASSERT_EQ(list->hsp_count, 1);
    EXPECT_EQ(list->hsps[0]->query.offset, 0);
    EXPECT_EQ(list->hsps[0]->subject.offset, 7);
    EXPECT_EQ(list->hsps[0]->score, 0);
    Tovin_HSPListFree(list);

    TovinHSPList* none = nullptr;
    EXPECT_EQ(PHIGetGappedScore(eProgPhiTovinp, &q, p.info, &s, nullptr, &p.score, &p.ext, &hit,
                                hits, &none, nullptr),
              -1);
    TOVIN_InitHitListFree(hits);
}

TEST(PhiTraceback, OccurrencesAlignAlongThePattern)
{
    const struct {
        const char* what;
        const char* pattern;
        // The expected pattern_kind, checked so that a change in how patterns are classed cannot
        // silently leave one representation untested.
        int kind;
        std::string query, subject;
        int s_off, s_len;
        // Neighbouring aligned runs are merged across the edges of the occurrence. In the first
        // case the leading 4 is the flank MKT plus C, and the trailing 4 is W plus LLR.
        std::vector<std::pair<int, int>> script;
    } cases[] = {
        {"unused variable wildcards become gaps in the query", "C-x(0,2)-W", ePHIPatternFitsWord,
         "MKTCWLLR", "MKTCAAWLLR", 3, 4,
         {{eGapOpAligned, 4}, {eGapOpGapInQuery, 2}, {eGapOpAligned, 4}}},
        {"equal wildcard runs pair up", "C-x(0,2)-W", ePHIPatternFitsWord,
         "MKTCAWLLR", "MKTCGWLLR", 3, 3,
         {{eGapOpAligned, 9}}},
        {"a pattern over several words", "C-x(30)-W", ePHIPatternWords, "MK" + std::string("C") +
         std::string(30, 'A') + "WLL", "MK" + std::string("C") + std::string(30, 'G') + "WLL",
         2, 32, {{eGapOpAligned, 36}}},
        {"segments placed on both occurrences", "C-x(0,200)-W", ePHIPatternSegments,
         "MKTCWLLR", "MKTCAAAAAWLLR", 3,
         7, {{eGapOpAligned, 4}, {eGapOpGapInQuery, 5}, {eGapOpAligned, 4}}},
    };
    for (const auto& c : cases) {
        SPatternSearch p(c.pattern, c.query);
        ASSERT_EQ(p.info->pattern_hits->num_occurrences, 1) << c.what;
        EXPECT_EQ(p.Block()->pattern_kind, c.kind) << c.what;
        std::vector<uint8_t> subject = ProteinCodes(c.subject);
        EXPECT_EQ(p.Traceback(subject, c.s_off, c.s_len), c.script) << c.what;
        EXPECT_EQ(p.ga->q_begin, 0) << c.what;
        EXPECT_EQ(p.ga->s_begin, 0) << c.what;
        EXPECT_EQ(p.ga->q_end, static_cast<int>(c.query.size())) << c.what;
        EXPECT_EQ(p.ga->s_end, static_cast<int>(c.subject.size())) << c.what;
        // The flanks score, the occurrences do not.
        const int occ_end = p.info->pattern_hits->occurrences[0].offset
                            + p.info->pattern_hits->occurrences[0].length;
        // In the first case MKT gives 15 and LLR 13, so 28 is expected; C, W and the gap of two
        // between them neither cost nor earn anything.
        EXPECT_EQ(p.ga->best_score,
                  p.Diagonal(c.query.substr(0, p.info->pattern_hits->occurrences[0].offset))
                      + p.Diagonal(c.query.substr(occ_end)))
            << c.what;
    }
}

TEST(PhiTraceback, OccurrencesAtTheSequenceEnds)
{
    // Both occurrences end their sequences: the right extension is empty.
    SPatternSearch p("C-x(2)-W", "MKTCAAW");
    std::vector<uint8_t> subject = ProteinCodes("MKTCGGW");
    EXPECT_EQ(p.Traceback(subject, 3, 4), (std::vector<std::pair<int, int>>{{eGapOpAligned, 7}}));
    EXPECT_EQ(p.ga->q_end, 7);
    EXPECT_EQ(p.ga->s_end, 7);
    // Without scoring parameters the call must report -1, even with valid sequences and offsets.
    EXPECT_EQ(PHIGappedAlignmentWithTraceback(p.query.data(), subject.data(), p.ga, nullptr, 3, 3,
                                              7, 7, 4, 4, p.Block()),
              -1);
}
