/*
 * Turns search options and Karlin-Altschul statistics into the raw-score cutoffs, drop-offs and
 * gap costs used by a search, held per query context where they differ. Hit-saving parameters need
 * to exist before the initial-word update if it is to cap its cutoffs with them, and the word
 * minimum then feeds the linking cutoffs. Options given in bits or e-values are converted through
 * lambda and K and mostly multiplied by the integer scale of the score block. Each parameter
 * struct owns the arrays allocated for it but only borrows its options, which must outlive it.
 */
#include <algo/tovin/core/tovin_parameters.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_math.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace vorn {

// Turns bits into nats: b bits correspond to a raw score of b * kLn2 / lambda.
static const double kLn2 = 0.6931471805599453;

// A K of NaN fails as well, since comparisons with NaN are false, so a block whose K is still
// deferred does not count as usable here.
static bool s_Usable(const Tovin_KarlinBlk* kbp)
{
    return kbp && kbp->lambda > 0 && kbp->k > 0 && kbp->h > 0;
}

// Usable, or usable once its deferred K is made.
static bool s_UsableOrKDeferred(const Tovin_KarlinBlk* kbp)
{
    return kbp && kbp->lambda > 0 && kbp->h > 0 && (kbp->k > 0 || std::isnan(kbp->k));
}

// The fraction is dropped, so a factor of 1.5 scales by 1. Cutoffs and gap costs use this same
// truncated value, which keeps them comparable with each other.
static int s_Scale(const TovinScoreBlk* sbp)
{
    return static_cast<int>(sbp->scale_factor);
}

// value x scale, kept inside the int range.
static int s_Scaled(int64_t value, int scale)
{
    // The product is formed in 64 bits and clamped afterwards. An INT_MAX standing for an
    // unreachable cutoff therefore stays INT_MAX at scale 32 instead of wrapping to a negative
    // score.
    int64_t v = value * scale;
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v)));
}

// A null array counts as 0. Callers refuse to go on at 0, because without a single lambda no bit
// value can be converted to a score.
static int s_ContextValidCount(const TovinQueryInfo* qi, Tovin_KarlinBlk** kbp)
{
    int n = 0;
    if (kbp)
        for (int c = qi->first_context; c <= qi->last_context; ++c)
            if (s_UsableOrKDeferred(kbp[c]))
                ++n;
    return n;
}

// x truncated to an int; out-of-range values are clamped, NaN is INT_MAX.
static int s_TruncToInt(double x)
{
    // The negated test matters: NaN fails x < INT_MAX and lands here, while a plain x >= INT_MAX
    // would let it reach a cast whose result is undefined.
    if (!(x < INT_MAX))
        return INT_MAX;
    return x > INT_MIN ? static_cast<int>(x) : INT_MIN;
}

// floor(x) + add as an int; out-of-range (or NaN) values are clamped.
static int s_FloorToInt(double x, int add)
{
    const double v = floor(x) + add;
    // Catches NaN as well as the minus infinity that the logarithm of zero gives.
    if (!(v > INT_MIN))
        return INT_MIN;
    return v >= INT_MAX ? INT_MAX : static_cast<int>(v);
}

static bool s_IsNuclSearch(ETovinProgramType p) { return p == eProgTovinn || p == eProgMapping; }

// A null result pointer returns 0 with nothing done; otherwise *parameters is null until both
// allocations have succeeded. The usable-block check comes before the allocations, so refusing
// there leaves nothing to release.
int16_t TovinInitialWordParametersNew(ETovinProgramType program,
                                      const TovinInitialWordOptions* word_options,
                                      const TovinHitSavingParameters* hit_params,
                                      const LookupTableWrap*, const TovinScoreBlk* sbp,
                                      const TovinQueryInfo* query_info, uint32_t subject_length,
                                      TovinInitialWordParameters** parameters)
{
    if (!parameters)
        return 0;
    *parameters = nullptr;
    if (!word_options || !sbp || !query_info)
        return kTovinStatusInvalidArgument;
    if (s_ContextValidCount(query_info, sbp->karlin_ungapped) == 0)
        return kTovinStatusNoValidKarlinBlock;
    TovinInitialWordParameters* p =
        static_cast<TovinInitialWordParameters*>(calloc(1, sizeof(TovinInitialWordParameters)));
    if (!p)
        return kTovinStatusOutOfMemory;
    // Indexed by the context number itself, hence last_context + 1 entries even if first_context
    // is above 0; the slots below it stay zero.
    p->cutoffs = static_cast<TovinUngappedCutoffs*>(
        calloc(query_info->last_context + 1, sizeof(TovinUngappedCutoffs)));
    if (!p->cutoffs) {
        free(p);
        return kTovinStatusOutOfMemory;
    }
    *parameters = p;
    // The caller holds p by now, even if the update further down returns an error, and has to
    // release it with TovinInitialWordParametersFree.
    p->options = word_options;
    p->ungapped_extension = !Tovin_ProgramIsPhiTovin(program);
    const bool matrix_only_nucl = program == eProgTovinn && sbp->matrix_only;
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        if (!query_info->context_array[c].is_valid)
            continue;
        const Tovin_KarlinBlk* kbp = sbp->karlin_ungapped[c];
        // Bits become a raw score, rounded up before scaling: x_dropoff 20 with lambda 0.25 gives
        // 55.45, so 56, and 112 at scale 2. In the matrix-only nucleotide case the option is taken
        // as a raw score and not scaled. A context without a usable block keeps the zero from
        // calloc.
        if (matrix_only_nucl)
            p->cutoffs[c].x_dropoff_init = static_cast<int>(word_options->x_dropoff);
        else if (s_UsableOrKDeferred(kbp))
            p->cutoffs[c].x_dropoff_init = static_cast<int>(
                ceil(word_options->x_dropoff * kLn2 / kbp->lambda) * sbp->scale_factor);
    }
    // The end of the last context is the length of the whole concatenated query, so the total
    // decides and not any single context. A total of 8000 still gives 0, and 8001 gives 1.
    const TovinContextInfo& last = query_info->context_array[query_info->last_context];
    p->container_type = (Tovin_ProgramIsNucleotide(program) && !Tovin_ProgramIsPhiTovin(program)
                         && last.query_offset + last.context_length > 8000) ? 1 : 0;
    // Has to follow the loop above, because the update derives x_dropoff from x_dropoff_init. Its
    // status is held until the end, so the fields below are filled even when it fails.
    int16_t status = TovinInitialWordParametersUpdate(program, hit_params, sbp, query_info,
                                                      subject_length, p);
    if (s_IsNuclSearch(program)) {
        // Each index packs four two-bit fields, and a zero field scores the reward, any other
        // value the penalty. With reward 1 and penalty -3, index 0 scores 4, index 1 scores 3 - 3
        // = 0 and index 255 scores -12.
        for (int j = 0; j < 256; ++j) {
            int score = 0;
            for (int f = 0; f < 4; ++f)
                score += ((j >> (2 * f)) & 3) == 0 ? sbp->reward : sbp->penalty;
            p->nucl_score_table[j] = score;
        }
    }
    p->matrix_only_scoring = matrix_only_nucl;
    return status;
}

// Can be run again for another subject length: it reads x_dropoff_init but never changes it, and
// overwrites the values it derived before. The hit-saving cutoffs should be up to date first,
// since they cap the results here.
int16_t TovinInitialWordParametersUpdate(ETovinProgramType program,
                                         const TovinHitSavingParameters* hit_params,
                                         const TovinScoreBlk* sbp,
                                         const TovinQueryInfo* query_info,
                                         uint32_t subject_length,
                                         TovinInitialWordParameters* p)
{
    if (!sbp || !query_info || !p)
        return kTovinStatusInvalidArgument;
    // Only the e-value branch in the loop reads this array; the gap trigger comes from karlin_std
    // in either case.
    Tovin_KarlinBlk** kbp_array = sbp->karlin_gapped ? sbp->karlin_gapped : sbp->karlin_std;
    if (!kbp_array)
        return -1;
    const bool gapped = sbp->karlin_gapped != nullptr;
    const double decay = (hit_params && hit_params->link_hsp_params)
                         ? hit_params->link_hsp_params->gap_decay_rate : 0.0;
    const int scale = s_Scale(sbp);
    const TovinInitialWordOptions* opt = p->options;
    const bool nucl_matrix_only = program == eProgTovinn && sbp->matrix_only;
    // These starting values are also the results when no context is valid: a drop-off of 0 and a
    // minimum cutoff that no score reaches.
    int x_max = 0, cutoff_min = INT_MAX;
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        TovinUngappedCutoffs& cut = p->cutoffs[c];
        const TovinContextInfo& ctx = query_info->context_array[c];
        if (!ctx.is_valid) {
            cut.cutoff_score = INT_MAX;
            continue;
        }
        const Tovin_KarlinBlk* std_kbp = sbp->karlin_std ? sbp->karlin_std[c] : nullptr;
        int64_t trigger = INT_MAX;
        // The trigger is a bit score, turned raw by (bits * ln 2 + log K) / lambda. For 22 bits,
        // log K = -2 and lambda 0.3 that is 13.25 / 0.3 = 44.2, cut to 44.
        if (s_Usable(std_kbp) && opt) {
            trigger = s_TruncToInt((opt->gap_trigger * kLn2 + std_kbp->log_k)
                                   / std_kbp->lambda);
        } else if (s_UsableOrKDeferred(std_kbp) && opt && sbp->score_freqs
                   && sbp->score_freqs[c]) {
            // With K deferred the formula above cannot be used, so the trigger is worked out from
            // the score frequencies of the context. On failure it stays INT_MAX and sets no bound.
            int64_t t = 0;
            if (Tovin_ScoreBlkGapTrigger(sbp, c, opt->gap_trigger * kLn2, &t) == 0)
                trigger = t;
        }
        int64_t result = trigger;
        // Without gapped statistics, or with matrix-only scoring, the cutoff also has to reflect
        // an e-value chosen by program. In the other case the trigger alone is used.
        if (!gapped || sbp->matrix_only) {
            double evalue;
            int64_t length = ctx.context_length;
            switch (program) {
            case eProgTovinp: case eProgRpsTovin: case eProgTtovinx:
                evalue = 1e-300; break;
            case eProgTovinn: case eProgMapping:
                evalue = 0.05; length *= 2; break;
            case eProgTovinx: case eProgTtovinn: case eProgPsiTtovinn: case eProgRpsTtovinn:
                evalue = 1.0; break;
            default:
                // Leaves in the middle of the loop: contexts already handled hold new cutoffs,
                // while x_dropoff_max and cutoff_score_min are not yet rewritten.
                return kTovinStatusInvalidArgument;  // no e-value cutoff defined
            }
            // The shorter of the two lengths times the subject length, in 64 bits. Length 300
            // against a subject of 1000 gives 300,000, and length 5000 gives 1,000,000.
            const int64_t searchsp = std::min<int64_t>(length, subject_length)
                                     * static_cast<int64_t>(subject_length);
            // A context without a block keeps the lowest cutoff of 1.
            int s = 1;
            if (kbp_array[c])
                TOVIN_Cutoffs(&s, &evalue, kbp_array[c], searchsp, true, decay);
            // For eProgTovinn the e-value cutoff replaces the trigger; for the others the lower of
            // the two wins, so a missing trigger of INT_MAX drops out.
            result = (program == eProgTovinn) ? s : std::min<int64_t>(trigger, s);
        }
        int cutoff = s_Scaled(result, scale);
        // The word cutoff must not exceed what the hit-saving stage asks for, or an extension good
        // enough to be kept would be dropped early. Both sides are compared after scaling.
        if (hit_params && hit_params->cutoffs)
            cutoff = std::min(cutoff, hit_params->cutoffs[c].cutoff_score_max);
        cut.cutoff_score = cutoff;
        // A zero x_dropoff_init means none was set, and the cutoff itself then serves as the
        // drop-off. Matrix-only nucleotide scoring keeps its zero as given.
        cut.x_dropoff = (nucl_matrix_only || cut.x_dropoff_init) ? cut.x_dropoff_init : cutoff;
        if (s_IsNuclSearch(program))
            cut.reduced_nucl_cutoff_score = static_cast<int>(0.8 * cutoff);
        x_max = std::max(x_max, cut.x_dropoff);
        cutoff_min = std::min(cutoff_min, cutoff);
    }
    p->x_dropoff_max = x_max;
    p->cutoff_score_min = cutoff_min;
    return 0;
}

// Releases the cutoffs before the struct that points to them; the borrowed options are left alone.
// Null is accepted, and the null returned lets the caller clear its pointer in the same statement.
TovinInitialWordParameters* TovinInitialWordParametersFree(TovinInitialWordParameters* p)
{
    if (p) {
        free(p->cutoffs);
        free(p);
    }
    return nullptr;
}

// Fails with -1 without ungapped blocks, since they decide whether any context is valid, although
// the drop-offs come from the gapped ones. Without gapped blocks both drop-offs stay 0 unless one
// of the program-specific cases at the end sets them.
int16_t TovinExtensionParametersNew(ETovinProgramType program,
                                    const TovinExtensionOptions* options,
                                    const TovinScoreBlk* sbp, const TovinQueryInfo* query_info,
                                    TovinExtensionParameters** parameters)
{
    if (!parameters)
        return 0;
    *parameters = nullptr;
    if (!options || !sbp || !query_info || !sbp->karlin_ungapped)
        return -1;
    if (s_ContextValidCount(query_info, sbp->karlin_ungapped) == 0)
        return kTovinStatusNoValidKarlinBlock;
    TovinExtensionParameters* p =
        static_cast<TovinExtensionParameters*>(calloc(1, sizeof(TovinExtensionParameters)));
    if (!p)
        return kTovinStatusOutOfMemory;
    *parameters = p;
    p->options = options;
    if (sbp->karlin_gapped) {
        // The smallest lambda gives the largest raw drop-off, so one value is generous enough for
        // all contexts. If no gapped block is usable, this huge start value makes both drop-offs
        // 0.
        double lambda = 2147483647.0;
        for (int c = query_info->first_context; c <= query_info->last_context; ++c)
            if (s_Usable(sbp->karlin_gapped[c]))
                lambda = std::min(lambda, sbp->karlin_gapped[c]->lambda);
        // With 15 bits and lambda 0.25 this is 41.6, cut to 41; a final value of 25 bits gives 69.
        // The final drop-off is never allowed below the preliminary one.
        p->gap_x_dropoff = static_cast<int>(options->gap_x_dropoff * kLn2 / lambda);
        const double f = options->gap_x_dropoff_final * kLn2 / lambda;
        p->gap_x_dropoff_final = (f >= p->gap_x_dropoff) ? static_cast<int>(f) : p->gap_x_dropoff;
    }
    if (sbp->scale_factor > 1.0) {
        const int scale = s_Scale(sbp);
        p->gap_x_dropoff *= scale;
        p->gap_x_dropoff_final *= scale;
    }
    // These overrides come after the scaling on purpose of order: the options are raw scores here
    // and replace the converted values unscaled. For eProgMapping only the preliminary drop-off is
    // replaced.
    if (program == eProgTovinn && sbp->matrix_only) {
        p->gap_x_dropoff = static_cast<int>(options->gap_x_dropoff);
        p->gap_x_dropoff_final = static_cast<int>(options->gap_x_dropoff_final);
    }
    if (program == eProgMapping)
        p->gap_x_dropoff = static_cast<int>(options->gap_x_dropoff);
    return 0;
}

TovinExtensionParameters* TovinExtensionParametersFree(TovinExtensionParameters* p)
{
    free(p);
    return nullptr;
}

// Returns 1 for a null argument and 2 when out of memory, in which case *parameters is set to
// null. Gap costs and the shift penalty are scaled, while reward and penalty are copied as they
// are.
int16_t TovinScoringParametersNew(const TovinScoringOptions* options, const TovinScoreBlk* sbp,
                                  TovinScoringParameters** parameters)
{
    if (!options || !sbp || !parameters)
        return 1;
    TovinScoringParameters* p =
        static_cast<TovinScoringParameters*>(calloc(1, sizeof(TovinScoringParameters)));
    if (!(*parameters = p))
        return 2;
    const int scale = s_Scale(sbp);
    p->options = options;
    p->reward = options->reward;
    p->penalty = options->penalty;
    p->gap_open = options->gap_open * scale;
    p->gap_extend = options->gap_extend * scale;
    p->shift_pen = options->shift_pen * scale;
    p->scale_factor = sbp->scale_factor;
    return 0;
}

TovinScoringParameters* TovinScoringParametersFree(TovinScoringParameters* p)
{
    free(p);
    return nullptr;
}

// Only stores its inputs; the options pointer is kept without being read, and *parameters becomes
// null when the allocation fails.
int16_t TovinEffectiveLengthsParametersNew(const TovinEffectiveLengthsOptions* options,
                                           int64_t db_length, int num_seqs,
                                           TovinEffectiveLengthsParameters** parameters)
{
    if (!parameters)
        return kTovinStatusInvalidArgument;
    TovinEffectiveLengthsParameters* p = static_cast<TovinEffectiveLengthsParameters*>(
        calloc(1, sizeof(TovinEffectiveLengthsParameters)));
    if (!(*parameters = p))
        return kTovinStatusOutOfMemory;
    p->options = options;
    p->real_db_length = db_length;
    p->real_num_seqs = num_seqs;
    return 0;
}

TovinEffectiveLengthsParameters* TovinEffectiveLengthsParametersFree(
    TovinEffectiveLengthsParameters* p)
{
    free(p);
    return nullptr;
}

// Sets the starting model for linking. The cutoffs and longest_intron stay 0 until
// TovinHitSavingParametersNew, the update below or CalculateLinkHSPCutoffs fills them.
int16_t TovinLinkHSPParametersNew(ETovinProgramType program, Boolean gapped,
                                  TovinLinkHSPParameters** parameters)
{
    if (!parameters)
        return -1;
    TovinLinkHSPParameters* p =
        static_cast<TovinLinkHSPParameters*>(calloc(1, sizeof(TovinLinkHSPParameters)));
    if (!(*parameters = p))
        return kTovinStatusOutOfMemory;
    if (program != eProgTovinn && gapped) {
        p->gap_prob = 1.0;
        p->gap_decay_rate = 0.1;
    } else {
        p->gap_prob = 0.5;
        p->gap_decay_rate = 0.5;
    }
    // Together with one more position these make the window of 40 + 9 + 1 = 50 in
    // CalculateLinkHSPCutoffs.
    p->gap_size = 40;
    p->overlap_size = 9;
    return 0;
}

// Needs word parameters that have already been updated, since it copies their minimum cutoff.
// Having no linking parameters is not an error and returns 0.
int16_t TovinLinkHSPParametersUpdate(const TovinInitialWordParameters* word_params,
                                     const TovinHitSavingParameters* hit_params, Boolean)
{
    if (!word_params || !hit_params)
        return -1;
    if (hit_params->link_hsp_params)
        hit_params->link_hsp_params->cutoff_small_gap = word_params->cutoff_score_min;
    return 0;
}

TovinLinkHSPParameters* TovinLinkHSPParametersFree(TovinLinkHSPParameters* p)
{
    free(p);
    return nullptr;
}

// The struct reaches the caller only once all its arrays exist, but before the final update; if
// that update returns an error, the caller still has to free it.
int16_t TovinHitSavingParametersNew(ETovinProgramType program,
                                    const TovinHitSavingOptions* options,
                                    const TovinScoreBlk* sbp, const TovinQueryInfo* query_info,
                                    int avg_subject_length, int compositionBasedStats,
                                    TovinHitSavingParameters** parameters)
{
    if (!parameters)
        return 0;
    *parameters = nullptr;
    if (!options || !sbp || !query_info)
        return 1;
    const bool gapped = sbp->karlin_gapped != nullptr;
    // Linking in gapped mode builds its search space from the average subject length, so a length
    // of zero or less cannot be accepted.
    if (options->do_sum_stats && gapped && avg_subject_length <= 0)
        return 1;
    TovinHitSavingParameters* p =
        static_cast<TovinHitSavingParameters*>(calloc(1, sizeof(TovinHitSavingParameters)));
    if (!p)
        return 1;
    p->cutoffs = static_cast<TovinGappedCutoffs*>(
        calloc(query_info->last_context + 1, sizeof(TovinGappedCutoffs)));
    if (!p->cutoffs) {
        free(p);
        return 1;
    }
    p->options = options;
    p->mask_level = 101;
    p->do_sum_stats = options->do_sum_stats;
    // The free function copes with a half-built struct, because calloc left the pointers not yet
    // set at null.
    if (p->do_sum_stats && TovinLinkHSPParametersNew(program, gapped, &p->link_hsp_params) != 0)
        return (TovinHitSavingParametersFree(p), 1);
    if (p->link_hsp_params && program != eProgTtovinx
        && (Tovin_QueryIsTranslated(program) || Tovin_SubjectIsTranslated(program))) {
        // Converts a length in nucleotides to residues: 122 gives 40 and 5 gives 1. Values of 4 or
        // less give zero or a negative number.
        const int li = (options->longest_intron - 2) / 3;
        if (gapped) {
            if (options->longest_intron == 0) {
                // An option of 0 asks for the default of 40 residues and is tested before li,
                // which is also 0 in that case.
                p->link_hsp_params->longest_intron = 40;
            } else if (li > 0) {
                p->link_hsp_params->longest_intron = li;
            } else {
                // An intron too short for even one residue turns linking off. The pointer and the
                // flag are cleared together, as later code tests the pointer.
                p->link_hsp_params = TovinLinkHSPParametersFree(p->link_hsp_params);
                p->do_sum_stats = false;
            }
        } else {
            p->link_hsp_params->longest_intron = std::max(li, 0);
        }
    }
    if (options->low_score_perc > 0.00001) {
        // At least one element is requested, because calloc may return null for a size of zero and
        // that would look like a failure.
        p->low_score = static_cast<int*>(calloc(std::max(query_info->query_count, 1), sizeof(int)));
        if (!p->low_score)
            return (TovinHitSavingParametersFree(p), 1);
    }
    *parameters = p;
    return TovinHitSavingParametersUpdate(program, sbp, query_info, avg_subject_length,
                                          compositionBasedStats, p);
}

// The Spouge cutoff of a context depends only on the values keyed here
// (all that TOVIN_SpougeEtoS and TOVIN_SpougeStoE read), so one computed
// cutoff serves every later context with the same ones: the same length
// recurs across queries, and each batch sets its cutoffs up twice.  Keys
// hold the bits of the doubles, so a hit means exactly equal inputs.
static int32_t s_SpougeCutoff(double e0, const Tovin_KarlinBlk* kbp, const Tovin_GumbelBlk* gbp,
                              int32_t m, int32_t n)
{
    // Thirteen words: three integers and the ten doubles.
    typedef std::array<uint64_t, 13> TKey;
    const double doubles[] = {e0,
                              kbp->lambda,
                              kbp->k,
                              gbp->lambda,
                              gbp->a_slope,
                              gbp->alpha_slope,
                              gbp->sigma_slope,
                              gbp->b_intercept,
                              gbp->beta_intercept,
                              gbp->tau_intercept};
    // The length leads: the rest is mostly the same for a whole run, and
    // comparisons end at the first word that differs.
    TKey key;
    key[0] = static_cast<uint32_t>(m);
    key[1] = static_cast<uint32_t>(n);
    key[2] = static_cast<uint64_t>(gbp->database_length);
    static_assert(sizeof doubles == 10 * sizeof(uint64_t), "one word a double");
    memcpy(key.data() + 3, doubles, sizeof doubles);
    static std::mutex lock;
    static std::map<TKey, int32_t> kept;
    enum { kKeptMax = 1 << 16 };  // lengths times settings; bounded all the same
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = kept.find(key);
        if (found != kept.end())
            return found->second;
    }
    // Computed with the lock released, so other threads are not held up. Two threads may compute
    // the same cutoff at once; emplace then keeps the first entry, which has the same value.
    const int32_t cutoff = TOVIN_SpougeEtoS(e0, kbp, gbp, m, n);
    try {
        std::lock_guard<std::mutex> guard(lock);
        if (kept.size() >= kKeptMax)
            kept.clear();
        // Running out of memory here only means the value is not kept; the cutoff itself is still
        // returned.
        kept.emplace(key, cutoff);
    } catch (const std::bad_alloc&) {
    }
    return cutoff;
}

// Takes one of three routes: a fixed cutoff from the options, a search over scores for PHI
// programs, or a conversion from e-values for each context. The first two return early, with
// cutoffs written for invalid contexts too.
int16_t TovinHitSavingParametersUpdate(ETovinProgramType program, const TovinScoreBlk* sbp,
                                       const TovinQueryInfo* query_info, int avg_subject_length,
                                       int compositionBasedStats,
                                       TovinHitSavingParameters* p)
{
    if (!sbp || !query_info || !p || !p->options)
        return kTovinStatusInvalidArgument;
    Tovin_KarlinBlk** kbp_array = sbp->karlin_gapped ? sbp->karlin_gapped : sbp->karlin_ungapped;
    if (!kbp_array)
        return -1;
    const bool gapped = sbp->karlin_gapped != nullptr;
    const TovinHitSavingOptions* opt = p->options;
    const int scale = s_Scale(sbp);
    p->prelim_evalue = opt->expect_value;
    if (program == eProgTovinp)
        p->restricted_align = opt->expect_value <= 10;
    if (s_IsNuclSearch(program) && opt->mask_level >= 0)
        p->mask_level = opt->mask_level;
    const int first = query_info->first_context, last = query_info->last_context;

    if (opt->cutoff_score > 0) {
        for (int c = first; c <= last; ++c) {
            // Matrix-only scoring takes the option as a raw score and halves the upper value, so a
            // cutoff of 30 gives 30 and 15. Other programs get the same scaled value in both
            // fields.
            if (program == eProgTovinn && sbp->matrix_only) {
                p->cutoffs[c].cutoff_score = opt->cutoff_score;
                p->cutoffs[c].cutoff_score_max = opt->cutoff_score / 2;
            } else {
                p->cutoffs[c].cutoff_score = p->cutoffs[c].cutoff_score_max =
                    s_Scaled(opt->cutoff_score, scale);
            }
        }
        p->cutoff_score_min = s_Scaled(opt->cutoff_score, scale);
        return 0;
    }
    if (Tovin_ProgramIsPhiTovin(program)) {
        const Tovin_KarlinBlk* kbp = sbp->karlin_ungapped ? sbp->karlin_ungapped[0] : nullptr;
        const double probability = query_info->pattern_hits
                                   ? query_info->pattern_hits->probability : 1.0;
        // Bisection on the score, keeping lo at a score whose estimate exceeds five times the
        // expected value. If that holds up to 41, the midpoints are 50, 25, 37, 43, 40, 41 and 42,
        // and lo ends at 41. The interval of 99 closes within seven rounds. Without a block, lo
        // stays 1.
        int lo = 1, hi = 100;
        for (int round = 0; kbp && round < 20 && hi - lo > 1; ++round) {
            const int mid = (lo + hi) / 2;
            const double e = exp(-kbp->lambda * mid) * (kbp->lambda * mid + 1) * kbp->pattern_c
                             * query_info->context_array[0].eff_searchsp
                             * PhiTovinGetEffectiveNumberOfPatterns(query_info) * probability;
            if (e > 5 * opt->expect_value)
                lo = mid;
            else
                hi = mid;
        }
        for (int c = first; c <= last; ++c)
            p->cutoffs[c].cutoff_score = p->cutoffs[c].cutoff_score_max = s_Scaled(lo, scale);
        p->cutoff_score_min = s_Scaled(lo, scale);
        return 0;
    }
    const bool spouge = sbp->gumbel && sbp->gumbel->is_filled;
    for (int c = first; c <= last; ++c) {
        const TovinContextInfo& ctx = query_info->context_array[c];
        // The final loop skips the same contexts, so this INT_MAX is neither scaled nor counted in
        // the minimum.
        if (!ctx.is_valid || !kbp_array[c]) {
            p->cutoffs[c].cutoff_score = INT_MAX;
            continue;
        }
        int cutoff = 1;
        if (spouge) {
            // Composition-based statistics of mode 2 or higher get a looser preliminary e-value,
            // 50 for an expected value of 10, which lowers the cutoff and leaves more hits for
            // later stages.
            p->prelim_evalue = opt->expect_value * (compositionBasedStats >= 2 ? 5 : 1);
            cutoff = s_SpougeCutoff(p->prelim_evalue, kbp_array[c], sbp->gumbel,
                                    ctx.context_length, avg_subject_length);
        } else {
            double evalue = opt->expect_value;
            int64_t searchsp = ctx.eff_searchsp;
            if (program == eProgRpsTtovinn)
                searchsp /= 6;
            TOVIN_Cutoffs(&cutoff, &evalue, kbp_array[c], searchsp, false, 0);
        }
        p->cutoffs[c].cutoff_score = p->cutoffs[c].cutoff_score_max = cutoff;
    }
    // Linked hits are judged together, so a single one may score lower. Only cutoff_score is
    // reduced to the score for an e-value of 1; cutoff_score_max keeps the stricter value.
    if (p->link_hsp_params && gapped) {
        const TovinContextInfo& lastc = query_info->context_array[last];
        const int64_t avg_query = (lastc.query_offset + lastc.context_length) / (last + 1);
        const int64_t searchsp = std::min<int64_t>(avg_subject_length, avg_query)
                                 * static_cast<int64_t>(avg_subject_length);
        for (int c = first; c <= last; ++c) {
            if (!query_info->context_array[c].is_valid || !kbp_array[c])
                continue;
            int s = 1;
            double evalue = 1.0;
            TOVIN_Cutoffs(&s, &evalue, kbp_array[c], searchsp, true,
                          p->link_hsp_params->gap_decay_rate);
            p->cutoffs[c].cutoff_score = std::min(p->cutoffs[c].cutoff_score, s);
        }
    }
    int cutoff_min = INT_MAX;
    for (int c = first; c <= last; ++c) {
        if (!query_info->context_array[c].is_valid || !kbp_array[c])
            continue;
        // Scaling comes last, because the comparisons above are made between unscaled scores.
        p->cutoffs[c].cutoff_score = s_Scaled(p->cutoffs[c].cutoff_score, scale);
        p->cutoffs[c].cutoff_score_max = s_Scaled(p->cutoffs[c].cutoff_score_max, scale);
        cutoff_min = std::min(cutoff_min, p->cutoffs[c].cutoff_score);
    }
    p->cutoff_score_min = cutoff_min;
    return 0;
}

TovinHitSavingParameters* TovinHitSavingParametersFree(TovinHitSavingParameters* p)
{
    if (p) {
        free(p->cutoffs);
        TovinLinkHSPParametersFree(p->link_hsp_params);
        free(p->low_score);
        free(p);
    }
    return nullptr;
}

// Returns without touching lp when an input or a usable block is missing, so earlier cutoffs
// remain. Otherwise one pair of cutoffs is derived for all contexts from a single block.
void CalculateLinkHSPCutoffs(ETovinProgramType program, const TovinQueryInfo* query_info,
                             const TovinScoreBlk* sbp, TovinLinkHSPParameters* lp,
                             const TovinInitialWordParameters* word_params, int64_t db_length,
                             int subject_length)
{
    if (!lp || !query_info || !sbp || !sbp->karlin_ungapped || !word_params)
        return;
    // The block with the smallest lambda needs the highest score for the same significance, so its
    // cutoffs hold for the other contexts as well.
    const Tovin_KarlinBlk* best = nullptr;
    int best_context = -1;
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        const Tovin_KarlinBlk* k = sbp->karlin_ungapped[c];
        if (s_UsableOrKDeferred(k) && (!best || k->lambda < best->lambda)) {
            best = k;
            best_context = c;
        }
    }
    if (!best)
        return;
    // Works on a copy, so a deferred K can be completed here without changing the shared block.
    Tovin_KarlinBlk full = *best;
    if (std::isnan(full.k)
        && (!sbp->score_freqs || !sbp->score_freqs[best_context]
            || Tovin_KarlinBlkUngappedCalc(&full, sbp->score_freqs[best_context]) != 0))
        return;
    const double K = full.k, lambda = full.lambda, H = full.h;
    lp->gap_prob = 0.5;
    const double window = lp->overlap_size + lp->gap_size + 1;
    const TovinContextInfo& last = query_info->context_array[query_info->last_context];
    // Average length per context: two contexts ending at 601 give 600 / 2 = 300.
    const int64_t query_length =
        (last.query_offset + last.context_length - 1) / (query_info->last_context + 1);
    if (Tovin_SubjectIsTranslated(program) || program == eProgRpsTtovinn) {
        subject_length /= 3;
        db_length /= 3;
    }
    // Expected length of a chance alignment, taken off both sequences. With K 0.1, H 0.5 and
    // lengths 300 and 400 it is ln(12000) / 0.5, rounded to 19, which leaves 281 and 381. The
    // floor of 1 keeps the logarithms below defined.
    const int64_t expected = TOVIN_Nint(log(K * query_length * subject_length) / H);
    const double q2 = std::max<int64_t>(query_length - expected, 1);
    const double s2 = std::max<int64_t>(subject_length - expected, 1);
    double x = (s2 < db_length) ? log(db_length / s2) : log(subject_length / s2);
    x = K * x / lp->gap_decay_rate;
    const double N = q2 * s2;
    // Small gaps get their own cutoff only if the search space is large against the window. With a
    // window of 50 the limit is 20,000: 281 * 381 passes, while 100 * 150 does not.
    if (8 * window * window < N) {
        lp->cutoff_big_gap = s_FloorToInt(log(0.25 * x * N / 0.500000001) / lambda, 1);
        const double y = window * window * x / 0.500000001;
        const double small = floor(log(y) / lambda);
        // Never below the word cutoff, since weaker hits are not there to be linked. A NaN fails
        // the comparison and also ends up at that minimum.
        lp->cutoff_small_gap = small >= word_params->cutoff_score_min
                               ? s_FloorToInt(small, 1) : word_params->cutoff_score_min;
    } else {
        lp->cutoff_big_gap = s_FloorToInt(log(0.25 * x * N) / lambda, 1);
        // A probability of 0 together with a cutoff of 0 marks the small-gap case as not in use.
        lp->cutoff_small_gap = 0;
        lp->gap_prob = 0;
    }
    const int scale = s_Scale(sbp);
    lp->cutoff_big_gap = s_Scaled(lp->cutoff_big_gap, scale);
    lp->cutoff_small_gap = s_Scaled(lp->cutoff_small_gap, scale);
}

// Reports a null struct and null options instead of reading them. Null strings are printed as
// empty, because %s must not be given a null pointer.
void printTovinScoringParameters(const TovinScoringParameters* params)
{
    if (!params) {
        printf("parameters{ null }\n");
        return;
    }
    printf("TovinScoringParameters:\n");
    const TovinScoringOptions* o = params->options;
    if (!o) {
        printf("  options = NULL\n");
    } else {
        printf("  options:\n");
        printf("    matrix = %s\n", o->matrix ? o->matrix : "");
        printf("    matrix_path = %s\n", o->matrix_path ? o->matrix_path : "");
        printf("    reward = %d\n", o->reward);
        printf("    penalty = %d\n", o->penalty);
        printf("    gapped_calculation = %d\n", o->gapped_calculation);
        printf("    complexity_adjusted_scoring = %d\n", o->complexity_adjusted_scoring);
        printf("    gap_open = %d\n", o->gap_open);
        printf("    gap_extend = %d\n", o->gap_extend);
        printf("    is_ooframe = %d\n", o->is_ooframe);
        printf("    shift_pen = %d\n", o->shift_pen);
        printf("    program_number = %d\n", static_cast<int>(o->program_number));
    }
    printf("  reward = %d\n", params->reward);
    printf("  penalty = %d\n", params->penalty);
    printf("  gap_open = %d\n", params->gap_open);
    printf("  gap_extend = %d\n", params->gap_extend);
    printf("  shift_pen = %d\n", params->shift_pen);
    printf("  scale_factor = %f\n\n", params->scale_factor);
}

// The query info has to be the one the parameters were built with, as its context range indexes
// the cutoffs. Invalid contexts are left out.
void printTovinInitialWordParamters(const TovinInitialWordParameters* params,
                                    const TovinQueryInfo* query_info)
{
    if (!params || !query_info)
        return;
    printf("TovinInitialWordParamters:\n");
    printf("  x_dropoff_max = %d\n", params->x_dropoff_max);
    printf("  cutoff_score_min = %d\n", params->cutoff_score_min);
    printf("  cutoffs:\n");
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        if (!query_info->context_array[c].is_valid)
            continue;
        const TovinUngappedCutoffs& u = params->cutoffs[c];
        printf("    %d x_dropoff_init = %d\n", c, u.x_dropoff_init);
        printf("    %d x_dropoff = %d\n", c, u.x_dropoff);
        printf("    %d cutoff_score = %d\n", c, u.cutoff_score);
        printf("    %d reduced_nucl_cutoff_score = %d\n", c, u.reduced_nucl_cutoff_score);
    }
}

void printTovinExtensionParameters(const TovinExtensionParameters* params)
{
    if (!params)
        return;
    printf("TovinExtensionParameters:\n");
    printf("  gap_x_dropoff = %d\n", params->gap_x_dropoff);
    printf("  gap_x_dropoff_final = %d\n", params->gap_x_dropoff_final);
}

void printTovinHitSavingParameters(const TovinHitSavingParameters* params,
                                   const TovinQueryInfo* query_info)
{
    if (!params || !query_info)
        return;
    printf("TovinHitSavingParameters:\n");
    printf("  cutoff_score_min = %d\n", params->cutoff_score_min);
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        if (!query_info->context_array[c].is_valid)
            continue;
        printf("    %d cutoff_score = %d\n", c, params->cutoffs[c].cutoff_score);
        printf("    %d cutoff_score_max = %d\n", c, params->cutoffs[c].cutoff_score_max);
    }
}

// Any of the structs may be null; the function in charge of it then prints nothing.
void printAllParameters(const TovinHitSavingParameters* hit, const TovinExtensionParameters* ext,
                        const TovinInitialWordParameters* word, const TovinQueryInfo* query_info)
{
    printTovinInitialWordParamters(word, query_info);
    printTovinExtensionParameters(ext);
    printTovinHitSavingParameters(hit, query_info);
}

}  // namespace vorn
