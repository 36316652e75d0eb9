#ifndef ALGO_TOVIN_CORE_TEST___GAP_ALIGNER__HPP
#define ALGO_TOVIN_CORE_TEST___GAP_ALIGNER__HPP

// BLOSUM62 with given gap costs and X-drop, and a gap-alignment workspace
// over it, for the gapped-alignment tests.
#include <algo/tovin/core/tovin_gapalign.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vorn {

struct SAligner {
    TovinScoreBlk* sbp = nullptr;
    TovinExtensionOptions ext_opts{};
    TovinExtensionParameters ext{};
    TovinScoringParameters score{};
    TovinGapAlignStruct* ga = nullptr;

    /// Without `workspace` the caller makes it with MakeWorkspace, after
    /// giving the block a profile: the workspace notes whether it has one.
    explicit SAligner(int gap_open = 11, int gap_extend = 1, int x_drop = 38,
                      bool workspace = true)
    {
        sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
        sbp->name = strdup("BLOSUM62");
        EXPECT_EQ(Tovin_ScoreBlkMatrixFill(sbp, nullptr), 0);
        ext_opts.ePrelimGapExt = ePrelimGapDynProg;
        ext.options = &ext_opts;
        ext.gap_x_dropoff = x_drop;
        score.gap_open = gap_open;
        score.gap_extend = gap_extend;
        if (workspace)
            MakeWorkspace();
    }
    ~SAligner()
    {
        TOVIN_GapAlignStructFree(ga);
        TovinScoreBlkFree(sbp);
    }
    SAligner(const SAligner&) = delete;
    SAligner& operator=(const SAligner&) = delete;

    void MakeWorkspace(void)
    {
        EXPECT_EQ(TOVIN_GapAlignStructNew(&score, &ext, 1000, sbp, &ga), 0);
    }
    int Pair(uint8_t a, uint8_t b) const { return sbp->score_matrix->scores[a][b]; }
};

}  // namespace vorn

#endif
