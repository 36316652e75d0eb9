/*
 * Prepares a search before any sequence is scanned: it filters and masks the query, builds the
 * score block with its statistical parameters for each context, and derives effective lengths and
 * the parameter sets for extension and hit saving. TOVIN_MainSetUp comes first and produces the
 * score block that TOVIN_GapAlignSetUp then reads together with the sequence source. For pattern
 * searches, Tovin_SetPHIPatternInfo has to run before effective lengths are computed, as it
 * supplies the length adjustment. The shared state is the query info, whose contexts are skipped
 * when not valid, and the score block, whose slots are indexed by the same context numbers.
 */
#include <algo/tovin/core/tovin_setup.hpp>
#include <algo/tovin/core/tovin_gapalign.hpp>
#include "tovin_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn {

static bool s_IsNuclSearch(ETovinProgramType p) { return p == eProgTovinn || p == eProgMapping; }

namespace {

// One supported gap cost pair with the two statistical values used for it. For example, open 11
// and extend 1 under BLOSUM62 give lambda 0.27 and k 0.047.
struct SPhiRow {
    int    open, extend;
    double lambda, k;
};

// Ties a matrix name to its rows and to the one pattern coefficient shared by all its gap costs.
struct SPhiMatrix {
    const char*    name;
    double         pattern_c;
    const SPhiRow* rows;
    int            num_rows;
};

const SPhiRow kPhiBlosum62[] = {{10, 1, 0.25, 0.033}, {11, 1, 0.27, 0.047}, {12, 1, 0.281, 0.057},
                                {7, 2, 0.243, 0.032}, {8, 2, 0.265, 0.046}, {9, 2, 0.285, 0.075}};
const SPhiRow kPhiPam30[] = {{8, 1, 0.27, 0.07}, {9, 1, 0.295, 0.13}, {10, 1, 0.309, 0.15},
                             {5, 2, 0.263, 0.077}, {6, 2, 0.292, 0.13}, {7, 2, 0.306, 0.15}};
const SPhiRow kPhiPam70[] = {{9, 1, 0.269, 0.058}, {10, 1, 0.291, 0.089}, {11, 1, 0.307, 0.13},
                             {6, 2, 0.269, 0.079}, {7, 2, 0.287, 0.095}, {8, 2, 0.303, 0.13}};
const SPhiRow kPhiBlosum80[] = {{9, 1, 0.277, 0.046}, {10, 1, 0.3, 0.072}, {11, 1, 0.314, 0.096},
                                {6, 2, 0.271, 0.051}, {7, 2, 0.295, 0.077}, {8, 2, 0.308, 0.089}};
const SPhiRow kPhiBlosum45[] = {
    {16, 1, 0.183, 0.024}, {17, 1, 0.195, 0.034}, {18, 1, 0.202, 0.041}, {19, 1, 0.209, 0.049},
    {12, 2, 0.177, 0.023}, {13, 2, 0.19, 0.032},  {14, 2, 0.199, 0.04},  {15, 2, 0.206, 0.049},
    {10, 3, 0.182, 0.029}, {11, 3, 0.193, 0.037}, {12, 3, 0.203, 0.049}, {13, 3, 0.209, 0.057}};

// Takes the row count from the array itself, so adding a row to a table needs no other change.
#define VORN_PHI(name, c, rows) {name, c, rows, static_cast<int>(sizeof(rows) / sizeof(rows[0]))}
const SPhiMatrix kPhiMatrices[] = {
    VORN_PHI("BLOSUM62", 0.5, kPhiBlosum62), VORN_PHI("PAM30", 0.3, kPhiPam30),
    VORN_PHI("PAM70", 0.35, kPhiPam70),      VORN_PHI("BLOSUM80", 0.4, kPhiBlosum80),
    VORN_PHI("BLOSUM45", 0.6, kPhiBlosum45)};
#undef VORN_PHI

}  // namespace

// Score block of a pattern search: lambda, K and the pattern coefficient come
// from the pattern-search table of the matrix (name compared exactly).
static int16_t s_PHIScoreBlkFill(TovinScoreBlk* sbp, const TovinScoringOptions* options,
                                 Tovin_Message** messages, GET_MATRIX_PATH get_path)
{
    sbp->read_in_matrix = true;
    int16_t status = Tovin_ScoreBlkMatrixFill(sbp, get_path);
    if (status)
        return status;
    // The block is stored in slot 0 and also kept as `kbp`, so values written through `kbp` later
    // land in context 0. Both allocations are placed in the score block before the check, so an
    // early return leaves them with its owner.
    Tovin_KarlinBlk* kbp = sbp->karlin_gap_std[0] = Tovin_KarlinBlkNew();
    sbp->score_freqs[0] = Tovin_ScoreFreqNew(sbp->loscore, sbp->hiscore);
    if (!kbp || !sbp->score_freqs[0])
        return kTovinStatusOutOfMemory;
    kbp->h = 1.0;
    sbp->karlin_gapped = sbp->karlin_gap_std;
    if ((status = Tovin_ScoreBlkKbpIdealCalc(sbp)))
        return status;
    // Two lookups follow, matrix first and then gap costs. They are exact, with no nearest match:
    // an unknown matrix returns -2 and an unlisted cost pair returns -1, each with a warning. A
    // missing name is looked up as an empty string and so matches no table entry.
    const char* name = options->matrix ? options->matrix : "";
    const SPhiMatrix* matrix = nullptr;
    for (const SPhiMatrix& m : kPhiMatrices)
        if (strcmp(name, m.name) == 0)
            matrix = &m;
    if (!matrix) {
        Tovin_MessageWrite(messages, eSeverityWarning, kTovinMessageNoContext,
                           TovinFormat("Matrix %s not allowed in PHI-TOVIN\n", name).c_str());
        return -2;
    }
    const SPhiRow* row = nullptr;
    for (int i = 0; i < matrix->num_rows; ++i)
        if (matrix->rows[i].open == options->gap_open
            && matrix->rows[i].extend == options->gap_extend)
            row = &matrix->rows[i];
    if (!row) {
        Tovin_MessageWrite(messages, eSeverityWarning, kTovinMessageNoContext,
                           TovinFormat("The combination %d for gap opening cost and %d for gap "
                                       "extension is not supported in PHI-TOVIN with matrix %s\n",
                                       options->gap_open, options->gap_extend, name).c_str());
        return -1;
    }
    kbp->lambda = row->lambda;
    kbp->k = row->k;
    // log_k is stored next to k and has to change with it, because TOVIN_ComputeLengthAdjustment
    // is given both.
    kbp->log_k = log(row->k);
    kbp->pattern_c = matrix->pattern_c;
    // Gives each context its own copies of the same values, so each slot can be freed separately.
    // Slot 0 of karlin_gap_std is skipped because it is `kbp`, the source of all the copies;
    // freeing it there would leave the later copies reading released memory.
    for (int c = 0; c < sbp->number_of_contexts; ++c) {
        if (c > 0) {
            Tovin_KarlinBlkFree(sbp->karlin_gap_std[c]);
            if (!(sbp->karlin_gap_std[c] = Tovin_KarlinBlkNew()))
                return kTovinStatusOutOfMemory;
            Tovin_KarlinBlkCopy(sbp->karlin_gap_std[c], kbp);
        }
        Tovin_KarlinBlkFree(sbp->karlin_std[c]);
        if (!(sbp->karlin_std[c] = Tovin_KarlinBlkNew()))
            return kTovinStatusOutOfMemory;
        Tovin_KarlinBlkCopy(sbp->karlin_std[c], kbp);
    }
    sbp->karlin_ungapped = sbp->karlin_std;
    return 0;
}

// Sets the ambiguity residues, match scores and matrix name, then lets Tovin_ScoreBlkMatrixFill
// build the matrix from them, so these fields must be complete before that last call. The old name
// is freed, which means sbp->name must be null or heap memory on entry.
int16_t Tovin_ScoreBlkMatrixInit(ETovinProgramType program,
                                 const TovinScoringOptions* scoring_options, TovinScoreBlk* sbp,
                                 GET_MATRIX_PATH get_path)
{
    if (!sbp || !scoring_options)
        return 1;
    sbp->matrix_only = false;
    if (s_IsNuclSearch(program)) {
        TOVIN_ScoreSetAmbigRes(sbp, 'N');
        TOVIN_ScoreSetAmbigRes(sbp, '-');
        // Reward and penalty both 0 mean that none were given: 1 and -3 are used and matrix_only
        // is set. If just one of them is 0, both are taken as given.
        if (scoring_options->reward != 0 || scoring_options->penalty != 0) {
            sbp->reward = scoring_options->reward;
            sbp->penalty = scoring_options->penalty;
        } else {
            sbp->matrix_only = true;
            sbp->reward = 1;
            sbp->penalty = -3;
        }
        free(sbp->name);
        // A named matrix is to be read in. Otherwise the scores make up the name, for example
        // "tovinn matrix:1 -3" for the default pair.
        if (scoring_options->matrix && *scoring_options->matrix) {
            sbp->read_in_matrix = true;
            sbp->name = TovinMemDupStr(scoring_options->matrix);
        } else {
            sbp->read_in_matrix = false;
            sbp->name = TovinDetach(TovinFormat("tovinn matrix:%ld %ld",
                                                static_cast<long>(sbp->reward),
                                                static_cast<long>(sbp->penalty)));
        }
    } else {
        sbp->read_in_matrix = true;
        TOVIN_ScoreSetAmbigRes(sbp, 'X');
        free(sbp->name);
        // The protein name is stored in upper case, and the gapped statistics are later looked up
        // with this stored name and not with the one in the options.
        sbp->name = TOVIN_StrToUpper(scoring_options->matrix);
    }
    if (!sbp->name)
        return kTovinStatusOutOfMemory;
    return Tovin_ScoreBlkMatrixFill(sbp, get_path);
}

// Fills the gapped statistics for each valid context. It reads results of earlier steps, sbp->name
// from the matrix setup and karlin_std from the ungapped calculation, so it has to run after both.
int16_t Tovin_ScoreBlkKbpGappedCalc(TovinScoreBlk* sbp,
                                    const TovinScoringOptions* scoring_options,
                                    ETovinProgramType program, const TovinQueryInfo* query_info,
                                    Tovin_Message** messages)
{
    if (!sbp || !scoring_options || !query_info) {
        Tovin_Perror(messages, kTovinStatusInvalidArgument, kTovinMessageNoContext);
        return 1;
    }
    int16_t status;
    if (program != eProgTovinn && sbp->gumbel) {
        status = Tovin_GumbelBlkCalc(sbp->gumbel, scoring_options->gap_open,
                                     scoring_options->gap_extend, sbp->name, messages);
        if (status)
            return status;
    }
    // The range comes from the query info but the arrays are sized by the score block, so contexts
    // beyond number_of_contexts are skipped to stay inside them.
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        if (!query_info->context_array[c].is_valid || c >= sbp->number_of_contexts)
            continue;
        Tovin_KarlinBlkFree(sbp->karlin_gap_std[c]);
        sbp->karlin_gap_std[c] = Tovin_KarlinBlkNew();
        if (!sbp->karlin_gap_std[c])
            return kTovinStatusOutOfMemory;
        if (program == eProgTovinn) {
            int reward = scoring_options->reward, penalty = scoring_options->penalty;
            // Repeats the default of Tovin_ScoreBlkMatrixInit, because the options still hold 0
            // and 0 when that default was applied. The two places must agree, or the statistics
            // would describe other scores than the matrix.
            if (reward == 0 && penalty == 0) {
                reward = 1;
                penalty = -3;
            }
            status = Tovin_KarlinBlkNuclGappedCalc(
                sbp->karlin_gap_std[c], scoring_options->gap_open, scoring_options->gap_extend,
                reward, penalty, sbp->karlin_std[c], &sbp->round_scores_down, messages);
        } else {
            status = Tovin_KarlinBlkGappedCalc(sbp->karlin_gap_std[c], scoring_options->gap_open,
                                               scoring_options->gap_extend, sbp->name, messages);
            if (status == 0) {
                // The profile slot gets its own copy instead of sharing the pointer, since both
                // arrays free their entries independently.
                Tovin_KarlinBlkFree(sbp->karlin_gap_psi[c]);
                sbp->karlin_gap_psi[c] = Tovin_KarlinBlkNew();
                if (!sbp->karlin_gap_psi[c])
                    return kTovinStatusOutOfMemory;
                Tovin_KarlinBlkCopy(sbp->karlin_gap_psi[c], sbp->karlin_gap_std[c]);
            }
        }
        if (status)
            return status;
    }
    // karlin_gapped is only an alias of one of the two arrays and must not be freed as a third
    // one.
    sbp->karlin_gapped = Tovin_QueryIsPssm(program) ? sbp->karlin_gap_psi : sbp->karlin_gap_std;
    return 0;
}

// Creates the score block and takes one of three routes to its statistics: pattern table, mapping,
// or the general ungapped and gapped calculation. `*sbpp` is set before the steps that can fail,
// so after a later error the caller still receives a partly filled block and owns it.
int16_t TovinSetup_ScoreBlkInit(TOVIN_SequenceBlk* query_blk, TovinQueryInfo* query_info,
                                const TovinScoringOptions* scoring_options,
                                ETovinProgramType program, TovinScoreBlk** sbpp,
                                Tovin_Message** messages, double scale_factor,
                                GET_MATRIX_PATH get_path)
{
    if (!sbpp)
        return 1;
    if (!query_blk || !query_info || !scoring_options)
        return kTovinStatusInvalidArgument;
    // Sized by the highest context number rather than by the number of contexts in use, because
    // the arrays are indexed by context directly; with contexts 2 to 5 this makes 6 slots.
    const int contexts = query_info->last_context + 1;
    TovinScoreBlk* sbp = s_IsNuclSearch(program)
        ? TovinScoreBlkNew(kTovinAlphabetNucleotide, contexts)
        : TovinScoreBlkNew(kTovinAlphabetProtein, contexts);
    if (!sbp) {
        Tovin_Perror(messages, kTovinStatusOutOfMemory, kTovinMessageNoContext);
        return 1;
    }
    if (s_IsNuclSearch(program))
        sfree(sbp->gumbel);  // no finite-size correction for nucleotide searches
    *sbpp = sbp;
    sbp->scale_factor = scale_factor;
    sbp->complexity_adjusted = scoring_options->complexity_adjusted_scoring;

    int16_t status = Tovin_ScoreBlkMatrixInit(program, scoring_options, sbp, get_path);
    if (status) {
        Tovin_Perror(messages, status, kTovinMessageNoContext);
        return status;
    }
    if (Tovin_ProgramIsPhiTovin(program))
        return s_PHIScoreBlkFill(sbp, scoring_options, messages, get_path);
    if (program == eProgMapping) {
        // Mapping derives no statistics from the query itself: each valid context receives a copy
        // of the ideal block, which therefore has to be calculated first.
        if ((status = Tovin_ScoreBlkKbpIdealCalc(sbp)))
            return status;
        int first_valid = -1;
        for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
            if (!query_info->context_array[c].is_valid)
                continue;
            sbp->score_freqs[c] = Tovin_ScoreFreqFree(sbp->score_freqs[c]);
            Tovin_KarlinBlkFree(sbp->karlin_std[c]);
            sbp->karlin_std[c] = Tovin_KarlinBlkNew();
            if (!sbp->karlin_std[c])
                return kTovinStatusOutOfMemory;
            Tovin_KarlinBlkCopy(sbp->karlin_std[c], sbp->karlin_ideal);
            if (first_valid < 0)
                first_valid = c;
        }
        sbp->karlin_ungapped = sbp->karlin_std;
        // The gapped values depend on nothing that differs between contexts here, so they are
        // calculated once, for the first valid context, and copied to the valid ones after it.
        // With no valid context, karlin_gapped is left alone.
        if (first_valid >= 0) {
            sbp->karlin_gap_std[first_valid] = Tovin_KarlinBlkNew();
            if (!sbp->karlin_gap_std[first_valid])
                return kTovinStatusOutOfMemory;
            // Gap costs 0 and 0 with scores 1 and -3 are fixed for mapping; the scoring options
            // are not consulted for this step.
            status = Tovin_KarlinBlkNuclGappedCalc(sbp->karlin_gap_std[first_valid], 0, 0, 1, -3,
                                                   sbp->karlin_std[first_valid],
                                                   &sbp->round_scores_down, messages);
            if (status)
                return status;
            for (int c = first_valid + 1; c <= query_info->last_context; ++c) {
                if (!query_info->context_array[c].is_valid)
                    continue;
                sbp->karlin_gap_std[c] = Tovin_KarlinBlkNew();
                if (!sbp->karlin_gap_std[c])
                    return kTovinStatusOutOfMemory;
                Tovin_KarlinBlkCopy(sbp->karlin_gap_std[c], sbp->karlin_gap_std[first_valid]);
            }
            sbp->karlin_gapped = sbp->karlin_gap_std;
        }
        return 0;
    }
    // A gapped profile search reads each query's ungapped K only for its
    // gap trigger, which needs just enough of the K series to make an
    // integer, and for the report: the K is made where it is read.
    sbp->ungapped_k_deferred = program == eProgRpsTovin && scoring_options->gapped_calculation;
    status = Tovin_ScoreBlkKbpUngappedCalc(program, sbp, query_blk->sequence, query_info, messages);
    if (scoring_options->gapped_calculation)
        return Tovin_ScoreBlkKbpGappedCalc(sbp, scoring_options, program, query_info, messages);
    // An ungapped search does without the gumbel block. TOVIN_GapAlignSetUp tests for that block
    // and otherwise works with the average subject length.
    sfree(sbp->gumbel);
    return status;
}

// Returns 0 as soon as one context is valid, and 1 for a null query info or when none is. The
// score block is accepted but not looked at.
int16_t TovinSetup_Validate(const TovinQueryInfo* query_info, const TovinScoreBlk*)
{
    if (!query_info)
        return 1;
    for (int c = query_info->first_context; c <= query_info->last_context; ++c)
        if (query_info->context_array[c].is_valid)
            return 0;
    return 1;
}

// Runs filtering, masking, lookup segments and the score block in that order, since each step
// reads what the one before it left in the query or in the mask. `lookup_segments` and `mask` are
// optional outputs. Once `*mask` has been handed over it belongs to the caller, even if a later
// step fails and the function returns an error.
int16_t TOVIN_MainSetUp(ETovinProgramType program, const QuerySetUpOptions* qsup_options,
                        const TovinScoringOptions* scoring_options, TOVIN_SequenceBlk* query_blk,
                        TovinQueryInfo* query_info, double scale_factor,
                        TovinSeqLoc** lookup_segments, TovinMaskLoc** mask,
                        TovinScoreBlk** sbpp, Tovin_Message** messages,
                        GET_MATRIX_PATH get_path)
{
    if (mask)
        *mask = nullptr;
    if (!qsup_options || !scoring_options || !query_blk || !query_info)
        return kTovinStatusInvalidArgument;
    TovinMaskLoc* filter_maskloc = nullptr;
    Boolean mask_at_hash = false;
    int16_t status;
    // Ready-made options win; the filter string is parsed only when there are none. The parsed
    // options are local to this branch, so mask_at_hash is copied out before they are freed.
    if (!qsup_options->filtering_options && qsup_options->filter_string) {
        STovinFilterOptions* parsed = nullptr;
        status = TovinFilteringOptionsFromString(program, qsup_options->filter_string, &parsed,
                                                 messages);
        if (status)
            return status;
        mask_at_hash = parsed->mask_at_hash;
        status = TovinSetUp_GetFilteringLocations(query_blk, query_info, program, parsed,
                                                  &filter_maskloc, messages);
        STovinFilterOptionsFree(parsed);
    } else {
        mask_at_hash = STovinFilterOptionsMaskAtHash(qsup_options->filtering_options);
        status = TovinSetUp_GetFilteringLocations(query_blk, query_info, program,
                                                  qsup_options->filtering_options,
                                                  &filter_maskloc, messages);
    }
    if (status) {
        TovinMaskLocFree(filter_maskloc);
        return status;
    }
    // With mask_at_hash the query letters stay intact, and the filtered regions have their effect
    // through the lookup segments alone. Otherwise the query itself is changed here, before the
    // score block below is computed from it.
    if (!mask_at_hash)
        TovinSetUp_MaskQuery(query_blk, query_info, filter_maskloc, program);
    if (program == eProgTovinx && scoring_options->is_ooframe)
        TOVIN_CreateMixedFrameDNATranslation(query_blk, query_info);
    // Has to come before the conversion below: the complement is taken while the locations are
    // still in protein coordinates, and TovinMaskLocProteinToDNA rewrites the same structure.
    if (lookup_segments)
        TOVIN_ComplementMaskLocations(program, query_info, filter_maskloc, lookup_segments);
    // From here the mask has a single owner: either the caller, in DNA coordinates for a
    // translated query, or nobody, in which case it is freed.
    if (mask) {
        if (Tovin_QueryIsTranslated(program))
            TovinMaskLocProteinToDNA(filter_maskloc, query_info);
        *mask = filter_maskloc;
    } else {
        TovinMaskLocFree(filter_maskloc);
    }
    status = TovinSetup_ScoreBlkInit(query_blk, query_info, scoring_options, program, sbpp,
                                     messages, scale_factor, get_path);
    if (status)
        return status;
    // Setup can succeed and still leave no usable context. The general error is added only if no
    // message exists yet, so that a more specific one is not followed by it.
    if (TovinSetup_Validate(query_info, *sbpp) != 0) {
        if (messages && !*messages)
            Tovin_PerrorEx(messages, 1, __FILE__, __LINE__, kTovinMessageNoContext);
        return 1;
    }
    return 0;
}

// Sets eff_searchsp and length_adjustment for each context from the database size, the number of
// sequences and the statistics. Values in the options override the real ones when they are
// positive.
int16_t TOVIN_CalcEffLengths(ETovinProgramType program,
                             const TovinScoringOptions* scoring_options,
                             const TovinEffectiveLengthsParameters* eff_len_params,
                             const TovinScoreBlk* sbp, TovinQueryInfo* query_info,
                             Tovin_Message** messages)
{
    if (!query_info || !sbp)
        return -1;
    if (!eff_len_params || !scoring_options)
        return kTovinStatusInvalidArgument;
    const TovinEffectiveLengthsOptions* opt = eff_len_params->options;
    int64_t db_length = (opt && opt->db_length > 0) ? opt->db_length
                                                     : eff_len_params->real_db_length;
    // With no database length and no search space given there is nothing to calculate from. This
    // counts as success and leaves the contexts as they were, so their old values persist.
    if (db_length == 0 && !TovinEffectiveLengthsOptions_IsSearchSpaceSet(opt))
        return 0;
    // Three nucleotides make one residue, so the length is converted to protein units. This also
    // applies to a length taken from the options, which is thus expected in nucleotides.
    if (Tovin_SubjectIsTranslated(program))
        db_length /= 3;
    const int num_seqs = (opt && opt->dbseq_num > 0) ? opt->dbseq_num
                                                     : eff_len_params->real_num_seqs;
    TovinContextInfo* ctx = query_info->context_array;
    // These programs take the database side alone, without multiplying by the query length. For a
    // pattern search with length 10000, 10 sequences and an adjustment of 8 the result is 10000 -
    // 80 = 9920. The adjustment is read and not set here; Tovin_SetPHIPatternInfo stores it for
    // context 0.
    if (program == eProgMapping || Tovin_ProgramIsPhiTovin(program)) {
        for (int c = query_info->first_context; c <= query_info->last_context; ++c)
            ctx[c].eff_searchsp = (program == eProgMapping)
                ? db_length : db_length - static_cast<int64_t>(num_seqs) * ctx[c].length_adjustment;
        return 0;
    }
    const bool gapped = scoring_options->gapped_calculation;
    // Picks the statistics that fit the kind of search. A null array or a null slot is tolerated
    // below and leads to an adjustment of 0.
    Tovin_KarlinBlk** kbp_array = gapped ? sbp->karlin_gap_std : sbp->karlin_ungapped;
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        int64_t searchsp = 0;
        // A single given search space serves all contexts, with a warning for each one but context
        // 0. With several, each context takes its own, and contexts past the end of the list keep
        // 0, which makes the code below calculate a value.
        if (opt && opt->num_searchsp > 0 && opt->searchsp) {
            if (opt->num_searchsp == 1) {
                searchsp = opt->searchsp[0];
                if (c != 0)
                    Tovin_MessageWrite(messages, eSeverityWarning, c,
                                       "One search space is being used for multiple sequences");
            } else if (c < opt->num_searchsp) {
                searchsp = opt->searchsp[c];
            }
        }
        int32_t adjustment = 0;
        const int length = ctx[c].context_length;
        const Tovin_KarlinBlk* kbp = kbp_array ? kbp_array[c] : nullptr;
        // An invalid or empty context skips the calculation, so it ends with adjustment 0 and with
        // a search space of 0 unless the options gave one.
        if (ctx[c].is_valid && length > 0 && kbp) {
            double alpha = 0, beta = 0;
            const Tovin_KarlinBlk* kstd = sbp->karlin_std ? sbp->karlin_std[c] : nullptr;
            if (program == eProgTovinn) {
                int reward = scoring_options->reward, penalty = scoring_options->penalty;
                if (reward == 0 && penalty == 0) {
                    reward = 1;
                    penalty = -3;
                }
                Tovin_GetNuclAlphaBeta(reward, penalty, scoring_options->gap_open,
                                       scoring_options->gap_extend, kstd, gapped, &alpha, &beta);
            } else {
                TOVIN_GetAlphaBeta(sbp->name, &alpha, &beta, gapped, scoring_options->gap_open,
                                   scoring_options->gap_extend, kstd);
            }
            // The adjustment is computed even when the search space was given, because it is
            // stored for the context as well. Example: length 100, adjustment 10, database 10000
            // and 20 sequences give 90 * (10000 - 200) = 882000. If the adjustments use up the
            // whole database, the second factor is held at 1, so the product does not turn
            // negative through it.
            TOVIN_ComputeLengthAdjustment(kbp->k, kbp->log_k, alpha / kbp->lambda, beta, length,
                                          db_length, num_seqs, &adjustment);
            // A search space past the 64-bit range (a huge database size)
            // stays at its largest value.
            if (searchsp == 0 && __builtin_mul_overflow(
                    static_cast<int64_t>(length - adjustment),
                    std::max<int64_t>(db_length - static_cast<int64_t>(num_seqs) * adjustment, 1),
                    &searchsp))
                searchsp = INT64_MAX;
        }
        ctx[c].eff_searchsp = searchsp;
        ctx[c].length_adjustment = adjustment;
    }
    return 0;
}

// Both outputs are -1 when no source is given, or when even the single-sequence attempt fails, so
// callers can tell unknown from empty.
void TOVIN_GetSubjectTotals(const TovinSeqSrc* seqsrc, int64_t* total_length, int32_t* num_seqs)
{
    if (!total_length || !num_seqs)
        return;
    if (!seqsrc) {
        *total_length = -1;
        *num_seqs = -1;
        return;
    }
    *total_length = TovinSeqSrcGetTotLenStats(seqsrc);
    // The figures meant for statistics have priority, and the real total serves only if they are
    // missing, meaning 0 or less.
    if (*total_length <= 0)
        *total_length = TovinSeqSrcGetTotLen(seqsrc);
    // No total at all: the source is treated as holding one sequence, whose length is asked for
    // with id 0. A negative answer marks both outputs as unknown.
    if (*total_length <= 0) {
        int oid = 0;
        *total_length = TovinSeqSrcGetSeqLen(seqsrc, &oid);
        *num_seqs = 1;
        if (*total_length < 0)
            *total_length = *num_seqs = -1;
        return;
    }
    *num_seqs = TovinSeqSrcGetNumSeqsStats(seqsrc);
    if (*num_seqs <= 0)
        *num_seqs = TovinSeqSrcGetNumSeqs(seqsrc);
}

// Builds the parameter sets in order of dependence: effective lengths first, then scoring,
// extension and hit saving, and last the optional alignment structure. It changes the query info
// too, through TOVIN_CalcEffLengths. Anything the output pointers held on entry is overwritten
// without being freed.
int16_t TOVIN_GapAlignSetUp(ETovinProgramType program, const TovinSeqSrc* seq_src,
                            const TovinScoringOptions* scoring_options,
                            const TovinEffectiveLengthsOptions* eff_len_options,
                            const TovinExtensionOptions* ext_options,
                            const TovinHitSavingOptions* hit_options,
                            TovinQueryInfo* query_info, TovinScoreBlk* sbp,
                            TovinScoringParameters** scoring_params,
                            TovinExtensionParameters** ext_params,
                            TovinHitSavingParameters** hit_params,
                            TovinEffectiveLengthsParameters** eff_len_params,
                            TovinGapAlignStruct** gap_align)
{
    if (!seq_src || !sbp || !query_info || !scoring_params || !ext_params || !hit_params
        || !eff_len_params)
        return kTovinStatusInvalidArgument;
    if (gap_align)
        *gap_align = nullptr;
    int64_t total = -1;
    int32_t count = -1;
    TOVIN_GetSubjectTotals(seq_src, &total, &count);
    // The block receives the database length before the hit saving parameters are made from the
    // same score block. A length in the options replaces the real total, and a translated subject
    // counts a third of it.
    if (sbp->gumbel) {
        int64_t db = (eff_len_options && eff_len_options->db_length) ? eff_len_options->db_length
                                                                    : total;
        if (Tovin_SubjectIsTranslated(program))
            db /= 3;
        sbp->gumbel->database_length = db;
    }
    // Frees whatever has been built so far and passes the status through. The outputs are set to
    // null right after this definition, before the first possible call, so it meets either a
    // finished object or null. hit_params is left out because it is created after the last step
    // that uses this.
    auto undo = [&](int16_t status) {
        *eff_len_params = TovinEffectiveLengthsParametersFree(*eff_len_params);
        *scoring_params = TovinScoringParametersFree(*scoring_params);
        *ext_params = TovinExtensionParametersFree(*ext_params);
        return status;
    };
    *eff_len_params = nullptr;
    *scoring_params = nullptr;
    *ext_params = nullptr;
    *hit_params = nullptr;
    int16_t status = TovinEffectiveLengthsParametersNew(eff_len_options, total, count,
                                                        eff_len_params);
    if (status)
        return undo(status);
    if ((status = TOVIN_CalcEffLengths(program, scoring_options, *eff_len_params, sbp,
                                       query_info, nullptr)))
        return undo(status);
    if ((status = TovinScoringParametersNew(scoring_options, sbp, scoring_params)))
        return undo(status);
    if ((status = TovinExtensionParametersNew(program, ext_options, sbp, query_info, ext_params)))
        return undo(status);
    // Despite its name, this holds the shortest subject length when there is a gumbel block, and
    // otherwise the mean rounded down: a total of 1000 over 3 sequences gives 333. An unknown or
    // zero count gives 0, which avoids the division.
    int avg_subject_length;
    if (sbp->gumbel) {
        avg_subject_length = TovinSeqSrcGetMinSeqLen(seq_src);
        if (Tovin_SubjectIsTranslated(program))
            avg_subject_length /= 3;
    } else {
        avg_subject_length = count > 0 ? static_cast<int>(total / count) : 0;
    }
    TovinHitSavingParametersNew(program, hit_options, sbp, query_info, avg_subject_length,
                                ext_options ? ext_options->composition_based_stats : 0,
                                hit_params);
    if (!gap_align)
        return 0;
    // A length of 0 or less is passed as 0, since the conversion to unsigned would turn a negative
    // value into a huge one. The parameter sets stay with the caller whatever this last step
    // returns.
    const int max_len = TovinSeqSrcGetMaxSeqLen(seq_src);
    return TOVIN_GapAlignStructNew(*scoring_params, *ext_params,
                                   max_len > 0 ? static_cast<uint32_t>(max_len) : 0u, sbp,
                                   gap_align);
}

// Refits the parameters to a single subject by treating it as the whole database. The order
// matters: the hit saving update follows the new effective lengths, and the word and link updates
// take the hit saving parameters as input.
int16_t TOVIN_OneSubjectUpdateParameters(ETovinProgramType program, uint32_t subject_length,
                                         const TovinScoringOptions* scoring_options,
                                         TovinQueryInfo* query_info, const TovinScoreBlk* sbp,
                                         TovinHitSavingParameters* hit_params,
                                         TovinInitialWordParameters* word_params,
                                         TovinEffectiveLengthsParameters* eff_len_params)
{
    if (!eff_len_params)
        return kTovinStatusInvalidArgument;
    // This replaces the stored real length, so the whole-database value is gone after the call. A
    // positive db_length in the options still takes priority in TOVIN_CalcEffLengths. The number
    // of sequences is left unchanged here.
    eff_len_params->real_db_length = subject_length;
    int16_t status = TOVIN_CalcEffLengths(program, scoring_options, eff_len_params, sbp,
                                          query_info, nullptr);
    if (status)
        return status;
    TovinHitSavingParametersUpdate(program, sbp, query_info, static_cast<int>(subject_length), 0,
                                   hit_params);
    // Word parameters are optional; without them the link parameters are not updated either.
    if (word_params) {
        TovinInitialWordParametersUpdate(program, hit_params, sbp, query_info, subject_length,
                                         word_params);
        TovinLinkHSPParametersUpdate(word_params, hit_params, false);
    }
    return status;
}

// Finds the pattern in the query and records the occurrences, probability and text in the query
// info. A usable result needs at least one occurrence that does not cover the whole query;
// otherwise -1 is returned, and the new pattern_hits stays attached to the query info.
int16_t Tovin_SetPHIPatternInfo(ETovinProgramType program, const SPHIPatternSearchBlk* pattern_blk,
                                const TOVIN_SequenceBlk* query_blk,
                                const TovinSeqLoc* lookup_segments, TovinQueryInfo* query_info,
                                Tovin_Message** messages)
{
    if (!pattern_blk || !query_blk || !query_info || query_info->last_context < 0)
        return -1;
    // Results from an earlier call are released first, so the function can be repeated on the same
    // query info without leaking or mixing occurrences.
    query_info->pattern_hits = SPHIQueryInfoFree(query_info->pattern_hits);
    if (!(query_info->pattern_hits = SPHIQueryInfoNew()))
        return -1;
    const int32_t found = PHIGetPatternOccurrences(pattern_blk, query_blk, lookup_segments,
                                                   program == eProgPhiTovinn, query_info);
    const char* text = pattern_blk->pattern_text ? pattern_blk->pattern_text : "";
    // The two cases that a user can act on get a warning. They are tested before the general
    // negative check, so kPHIOccupiesWholeQuery gets its own message whatever its sign.
    if (found == 0 || found == kPHIOccupiesWholeQuery) {
        const char* format = found == 0 ? "The pattern %s was not found in the query."
                                        : "The pattern (%s) may not cover the entire query.";
        Tovin_MessageWrite(messages, eSeverityWarning, kTovinMessageNoContext,
                           TovinFormat(format, text).c_str());
        return -1;
    }
    if (found < 0)
        return -1;
    SPHIQueryInfo* hits = query_info->pattern_hits;
    hits->probability = pattern_blk->probability;
    if (!(hits->pattern_text = TovinMemDupStr(text)))
        return -1;
    // The pattern branch of TOVIN_CalcEffLengths subtracts this from the database length once for
    // each sequence, so it has to be in place before that function runs. Only context 0 is set.
    query_info->context_array[0].length_adjustment = pattern_blk->min_match_length;
    return 0;
}

}  // namespace vorn
