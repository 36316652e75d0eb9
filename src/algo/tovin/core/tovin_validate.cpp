/*
 * Checks option structures against the rules of a search program and reports the first broken rule
 * as a status, in most cases with a message. TOVIN_ValidateOptions runs five single-structure
 * validators in a fixed order, stops at the first nonzero status and then applies the rules that
 * span two structures. The filter and ZEVOvezo validators are separate entry points that it does
 * not call. Options are read and not changed. Zero means valid, and a warning returns its status
 * just as an error does, so it ends the validation too.
 */
#include <algo/tovin/core/tovin_validate.hpp>
#include <algo/tovin/core/tovin_stat.hpp>
#include <algo/tovin/core/tovin_extend.hpp>

#include <strings.h>

namespace vorn {

// The largest gap trigger, in bits, an option may ask for.
static const double kMaxGapTriggerBits = 1e6;

// Writes one message (when a list is given) and returns the status.
static int16_t s_Fail(Tovin_Message** messages, ETovinSeverity severity, int16_t status,
                      const char* text)
{
    Tovin_MessageWrite(messages, severity, kTovinMessageNoContext, text);
    return status;
}

static int16_t s_Error(Tovin_Message** m, int16_t status, const char* text)
{
    return s_Fail(m, eSeverityError, status, text);
}

static int16_t s_Warning(Tovin_Message** m, int16_t status, const char* text)
{
    return s_Fail(m, eSeverityWarning, status, text);
}

static bool s_IsNuclOnly(ETovinProgramType p) { return p == eProgTovinn || p == eProgMapping; }
// These three programs may have a word size of up to 7; others outside s_IsNuclOnly stop at 5.
static bool s_IsWordProgram(ETovinProgramType p)
{
    return p == eProgTovinp || p == eProgTovinx || p == eProgTtovinn;
}

int16_t TovinExtensionOptionsValidate(ETovinProgramType program,
                                      const TovinExtensionOptions* options,
                                      Tovin_Message** messages)
{
    if (!options)
        return kTovinStatusInvalidArgument;
    // Both stages are tested, so a greedy choice in either one is refused for programs other than
    // the two of s_IsNuclOnly.
    if (!s_IsNuclOnly(program)
        && (options->ePrelimGapExt == ePrelimGapGreedy || options->eTbackExt == eTbackGreedy))
        return s_Warning(messages, kTovinStatusOptionProgram,
                         "Greedy extension only supported for TOVINN");
    // The inequality of the two tests is an exclusive or: both stages on Smith-Waterman pass,
    // neither passes, and one alone is refused.
    if ((options->ePrelimGapExt == ePrelimGapSmithWaterman)
        != (options->eTbackExt == eTbackSmithWatermanAll))
        return s_Warning(messages, kTovinStatusOptionValue,
                         "Score-only and traceback Smith-Waterman must both be specified");
    return 0;
}

int16_t TovinScoringOptionsValidate(ETovinProgramType program, const TovinScoringOptions* options,
                                    Tovin_Message** messages)
{
    if (!options)
        return kTovinStatusInvalidArgument;
    if (program == eProgTtovinx && options->gapped_calculation)
        return s_Error(messages, kTovinStatusOptionProgram,
                       "Gapped search is not allowed for ttovinx");
    if (Tovin_ProgramIsNucleotide(program)) {
        // Reward and penalty both 0 pass, as does 1 with -3; reward 1 with penalty 0 is refused
        // because a pair that is set needs a negative penalty.
        if ((options->reward != 0 || options->penalty != 0) && options->penalty >= 0)
            return s_Warning(messages, kTovinStatusOptionValue, "TOVINN penalty must be negative");
        // Gap costs of 5 and 0 fail here, but 0 and 0 pass: TOVIN_ValidateOptions judges that
        // pair, since it depends on the extension method.
        if (options->gapped_calculation && options->gap_open > 0 && options->gap_extend == 0)
            return s_Warning(messages, kTovinStatusOptionValue,
                             "TOVINN gap extension penalty cannot be 0");
    } else if (!Tovin_ProgramIsRpsTovin(program) && options->gapped_calculation) {
        // False for tovinp and ttovinn alone. The same value goes to the table lookup and to the
        // matrix message, so that both work from one rule.
        const bool standard_only = !(program == eProgTovinp || program == eProgTtovinn);
        // Trying to load the gapped parameters is the test itself; the destination is null because
        // only the status is wanted.
        int16_t status = Tovin_KarlinBlkGappedLoadFromTables(
            nullptr, options->gap_open, options->gap_extend, options->matrix, standard_only);
        // Status 2 selects the text about the gap costs allowed for this matrix; 1 and -1 select
        // the text about matrices. The text is owned here and freed after the write, and a null
        // one is reported as an empty message.
        if (status == 1 || status == 2 || status == -1) {
            char* text = (status == 2)
                ? TOVIN_PrintAllowedValues(options->matrix, options->gap_open, options->gap_extend)
                : TOVIN_PrintMatrixMessage(options->matrix, standard_only);
            Tovin_MessageWrite(messages, eSeverityError, kTovinMessageNoContext,
                               text ? text : "");
            free(text);
            return kTovinStatusOptionValue;
        }
    }
    if (options->is_ooframe && program != eProgTovinx && program != eProgTtovinn)
        return s_Warning(messages, kTovinStatusOptionProgram,
                         "Out-of-frame only permitted for tovinx and ttovinn");
    return 0;
}

// The order of the rules matters: PHI programs leave early, then come the general minimums, then
// the word sizes and table types of programs outside s_IsNuclOnly, and last the nucleotide
// templates and the database filter. RPS programs are excused from the threshold and from the
// positive word size.
int16_t LookupTableOptionsValidate(ETovinProgramType program, const LookupTableOptions* options,
                                   Tovin_Message** messages)
{
    if (!options)
        return kTovinStatusInvalidArgument;
    const bool pattern = Tovin_ProgramIsPhiTovin(program);
    if (options->phi_pattern && !pattern)
        return s_Error(messages, kTovinStatusOptionProgram,
                       "PHI pattern can be specified only for tovinp and tovinn");
    // A PHI program is done here, so its word size, threshold and table type are not examined.
    if (pattern)
        return 0;
    const bool rps = Tovin_ProgramIsRpsTovin(program);
    if (!s_IsNuclOnly(program) && !rps && options->threshold <= 0)
        return s_Error(messages, kTovinStatusOptionValue, "Non-zero threshold required");
    if (options->word_size <= 0 && !rps)
        return s_Error(messages, kTovinStatusOptionValue, "Word-size must be greater than zero");
    if (Tovin_ProgramIsNucleotide(program) && options->word_size <= 3)
        return s_Error(messages, kTovinStatusOptionValue,
                       "Word-size must be 4 or greater for nucleotide comparison");
    if (!s_IsNuclOnly(program)) {
        if (!s_IsWordProgram(program) && options->word_size > 5)
            return s_Error(messages, kTovinStatusOptionValue,
                           "Word-size must be less than 6 for protein comparison");
        if (s_IsWordProgram(program) && options->word_size > 7)
            return s_Error(messages, kTovinStatusOptionValue,
                           "Word-size must be less than 8 for a ttovinn, tovinp or tovinx search");
        if (options->lut_type == eLookupMQ)
            return s_Error(messages, kTovinStatusOptionProgram,
                           "Diziradoz lookup table only supported with tovinn");
        // Sizes 6 and 7 and the compressed table require each other: this test refuses size 6 with
        // another table, and the next refuses the compressed table with size 5. As other programs
        // stop at 5, the compressed table is open only to those of s_IsWordProgram.
        if (s_IsWordProgram(program) && options->word_size >= 6 && options->word_size <= 7
            && options->lut_type != eLookupCompressedAa)
            return s_Error(messages, kTovinStatusOptionValue,
                           "Tovinp, Tovinx or Ttovinn with word size > 5 requires a compressed "
                           "alphabet lookup table");
        if (options->lut_type == eLookupCompressedAa && options->word_size != 6
            && options->word_size != 7)
            return s_Error(messages, kTovinStatusOptionValue,
                           "Compressed alphabet lookup table requires word size 6 or 7");
    }
    if (Tovin_ProgramIsNucleotide(program) && options->mq_template_length > 0) {
        if (options->mq_template_length & 0xFF) {
            // A template goes with fixed values: word size 11, length 18 and type 1 pass with an
            // eLookupMQ table, while length 17 is refused.
            if (options->word_size != 11 && options->word_size != 12)
                return s_Error(messages, kTovinStatusOptionValue,
                               "Invalid discontiguous template parameters: word size must be "
                               "either 11 or 12");
            if (options->mq_template_length != 16 && options->mq_template_length != 18
                && options->mq_template_length != 21)
                return s_Error(messages, kTovinStatusOptionValue,
                               "Invalid discontiguous template parameters: template length "
                               "must be 16, 18, or 21");
            if (options->mq_template_type > 2)
                return s_Error(messages, kTovinStatusOptionValue,
                               "Invalid discontiguous template parameters: template type must "
                               "be 0, 1, or 2");
        }
        if (options->lut_type != eLookupMQ)
            return s_Error(messages, kTovinStatusOptionValue,
                           "Invalid lookup table type for discontiguous Mega TOVIN");
    }
    // The minimum of 16 also means that a word size of 11 or 12, as discontiguous templates need,
    // cannot be combined with the filter.
    if (options->db_filter) {
        if (!Tovin_ProgramIsNucleotide(program))
            return s_Error(messages, kTovinStatusOptionValue,
                           "The limit_lookup option can only be used for nucleotide searches");
        if (options->word_size < 16)
            return s_Error(messages, kTovinStatusOptionValue,
                           "The limit_lookup option can only be used with word size >= 16");
    }
    return 0;
}

int16_t TovinInitialWordOptionsValidate(ETovinProgramType program,
                                        const TovinInitialWordOptions* options,
                                        Tovin_Message** messages)
{
    if (!options)
        return kTovinStatusInvalidArgument;
    // Written so that not-a-number fails as zero does.
    if (!s_IsNuclOnly(program) && !Tovin_ProgramIsPhiTovin(program) && !(options->x_dropoff > 0))
        return s_Error(messages, kTovinStatusOptionValue, "x_dropoff must be greater than zero");
    // The trigger becomes a raw score, an integer: bounded as the X-drops are.
    if (!(options->gap_trigger >= 0 && options->gap_trigger <= kMaxGapTriggerBits))
        return s_Error(messages, kTovinStatusOptionValue,
                       "gap_trigger must be between 0 and 1000000");
    // Diagonal positions are kept shifted by up to a quarter of the 32-bit
    // range plus the window; a larger window would overflow them.
    if (options->window_size < 0 || options->window_size > kDiagonalShiftLimit)
        return s_Error(messages, kTovinStatusOptionValue,
                       "window_size must be between 0 and 536870911");
    // A window of 0 turns the 2-hit method off, which leaves a diagonal range without use. The
    // rule covers eProgTovinn and not eProgMapping.
    if (program == eProgTovinn && options->off_diagonal_range != 0 && options->window_size == 0)
        return s_Error(messages, kTovinStatusOptionValue,
                       "off_diagonal_range is only useful in 2-hit algorithm");
    return 0;
}

int16_t TovinHitSavingOptionsValidate(ETovinProgramType program,
                                      const TovinHitSavingOptions* options,
                                      Tovin_Message** messages)
{
    if (!options)
        return kTovinStatusInvalidArgument;
    if (options->hitlist_size < 1)
        return s_Error(messages, kTovinStatusOptionValue, "No hits are being saved");
    // One positive limit is enough: expect value 0 with cutoff 40 passes, 0 with 0 fails. The
    // negated comparison makes a not-a-number expect value count as not positive.
    if (!(options->expect_value > 0.0) && options->cutoff_score < 1)
        return s_Error(messages, kTovinStatusOptionValue,
                       "expect value or cutoff score must be greater than zero");
    // Zero leaves the option off and is accepted for any program. A nonzero length is also
    // accepted for eProgMapping, besides the three programs the message names.
    if (options->longest_intron != 0 && program != eProgTovinx && program != eProgTtovinn
        && program != eProgPsiTtovinn && program != eProgMapping)
        return s_Error(messages, kTovinStatusOptionProgram,
                       "Uneven gap linking of HSPs is allowed for tovinx, ttovinn, and "
                       "psittovinn only");
    if (options->culling_limit < 0)
        return s_Error(messages, kTovinStatusOptionValue,
                       "culling limit must be greater than or equal to zero");
    // TovinHSPFilteringOptionsValidate writes no message and returns -1 or 1 on failure, so both
    // are turned into one message and an option status here.
    if (options->hsp_filt_opt && TovinHSPFilteringOptionsValidate(options->hsp_filt_opt) != 0)
        return s_Error(messages, kTovinStatusOptionValue, "HSP Filtering options invalid");
    return 0;
}

int16_t TOVIN_ValidateOptions(ETovinProgramType program, const TovinExtensionOptions* ext,
                              const TovinScoringOptions* scoring,
                              const LookupTableOptions* lookup,
                              const TovinInitialWordOptions* word,
                              const TovinHitSavingOptions* hit, Tovin_Message** messages)
{
    int16_t status;
    // Each assignment keeps the status that ends the || chain, so the failing validator's own code
    // is what gets returned, and at most one of the five has written a message.
    if ((status = TovinExtensionOptionsValidate(program, ext, messages))
        || (status = TovinScoringOptionsValidate(program, scoring, messages))
        || (status = LookupTableOptionsValidate(program, lookup, messages))
        || (status = TovinInitialWordOptionsValidate(program, word, messages))
        || (status = TovinHitSavingOptionsValidate(program, hit, messages)))
        return status;
    if (!ext || !scoring)
        return kTovinStatusInvalidArgument;
    // Greedy extension in either stage satisfies this rule; the warning needs both stages to be
    // non-greedy with gap costs of 0 and 0, the pair TovinScoringOptionsValidate lets through.
    if (program == eProgTovinn && scoring->gap_open == 0 && scoring->gap_extend == 0
        && ext->ePrelimGapExt != ePrelimGapGreedy && ext->eTbackExt != eTbackGreedy)
        return s_Warning(messages, kTovinStatusOptionValue,
                         "Greedy extension must be used if gap existence and extension options "
                         "are zero");
    if (program == eProgMapping && ext->ePrelimGapExt != ePrelimGapJumper)
        return s_Warning(messages, kTovinStatusOptionValue,
                         "Jumper extension must be used for mapping");
    if (ext->composition_based_stats != 0) {
        if (!Tovin_QueryIsPssm(program) && program != eProgTovinp && program != eProgZevOvezo
            && program != eProgTtovinn && program != eProgTovinx && program != eProgRpsTtovinn
            && program != eProgRpsTovin)
            return s_Warning(messages, kTovinStatusOptionValue,
                             "Compositional adjustments are only supported with tovinp, tovinx, "
                             "or ttovinn");
        if (!scoring->gapped_calculation)
            return s_Warning(messages, kTovinStatusOptionValue,
                             "Compositional adjustments are only supported for gapped searches");
    }
    if (s_IsNuclOnly(program))
        return 0;
    // The matrix name is compared without regard to case. Word size 6 with tovinp passes
    // LookupTableOptionsValidate, given a compressed table, but is refused here for this matrix.
    if ((program == eProgTovinp || program == eProgTtovinn) && scoring->matrix
        && strcasecmp(scoring->matrix, "IDENTITY") == 0 && lookup && lookup->word_size > 5)
        return s_Error(messages, kTovinStatusOptionValue,
                       "Word size larger than 5 is not supported for the identity scoring matrix");
    return 0;
}

int16_t STovinFilterOptionsValidate(ETovinProgramType program,
                                    const STovinFilterOptions* filter_options,
                                    Tovin_Message** messages)
{
    // Unlike the validators above, this one gives a null structure a message as well as a status.
    if (!filter_options)
        return s_Warning(messages, kTovinStatusInvalidArgument,
                         "STovinFilterOptionsValidate: NULL filter_options");
    // Dust options are tested only when there are no repeat options. Nothing is missed, because
    // repeat options get past this branch only under the same s_IsNuclOnly test that dust needs.
    if (filter_options->repeat_filter_options) {
        if (!s_IsNuclOnly(program))
            return s_Error(messages, kTovinStatusOptionProgram,
                           "STovinFilterOptionsValidate: Repeat filtering only supported with "
                           "tovinn");
        const char* db = filter_options->repeat_filter_options->database;
        if (!db || !*db)
            return s_Error(messages, kTovinStatusInvalidArgument,
                           "STovinFilterOptionsValidate: No repeat database specified for "
                           "repeat filtering");
    } else if (filter_options->dust_options && !s_IsNuclOnly(program)) {
        return s_Error(messages, kTovinStatusOptionProgram,
                       "STovinFilterOptionsValidate: Dust filtering only supported with tovinn");
    }
    if (filter_options->seg_options && program == eProgTovinn)
        return s_Error(messages, kTovinStatusOptionProgram,
                       "STovinFilterOptionsValidate: SEG filtering is not supported with tovinn");
    return 0;
}

// Uses a plain 1 for every failure, a null structure included, and that case writes no message.
int16_t ZEVOvezoOptionsValidate(const ZEVOvezoOptions* psi_options, Tovin_Message** messages)
{
    if (!psi_options)
        return 1;
    if (psi_options->pseudo_count < 0)
        return s_Error(messages, 1, "Pseudo count must be greater than or equal to 0");
    if (psi_options->inclusion_ethresh <= 0.0)
        return s_Error(messages, 1, "Inclusion threshold must be greater than 0");
    return 0;
}

int16_t TovinHSPBestHitOptionsValidate(const TovinHSPFilteringOptions* opts)
{
    const TovinHSPBestHitOptions* b = opts ? opts->best_hit : nullptr;
    // Both values must lie strictly between 0 and 0.5: 0.1 passes, 0 and 0.5 fail. Negating the
    // whole range test makes not-a-number fail as well.
    if (b && !(b->overhang > 0 && b->overhang < 0.5 && b->score_edge > 0 && b->score_edge < 0.5))
        return -1;
    return 0;
}

int16_t TovinHSPCullingOptionsValidate(const TovinHSPFilteringOptions* opts)
{
    const TovinHSPCullingOptions* c = opts ? opts->culling_opts : nullptr;
    return (c && c->max_hits < 0) ? -1 : 0;
}

int16_t TovinHSPFilteringOptionsValidate(const TovinHSPFilteringOptions* opts)
{
    if (!opts)
        return 0;
    int16_t status;
    if ((status = TovinHSPBestHitOptionsValidate(opts)) || (status = TovinHSPCullingOptionsValidate(opts)))
        return status;
    // The stages are bit masks. The two filters may coexist unless both masks contain the
    // preliminary stage, which returns 1 and not the -1 of a bad value.
    if (opts->best_hit && opts->culling_opts && (opts->best_hit_stage & eTovinStagePreliminary)
        && (opts->culling_stage & eTovinStagePreliminary))
        return 1;
    return 0;
}

}  // namespace vorn
