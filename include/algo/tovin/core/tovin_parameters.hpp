/*
 * Declares the integer and scaled values a search works with, computed from the option records,
 * the score block and the query information. The signatures set an order: hit saving parameters
 * come first, because the initial word parameters take them as input, and the linking update needs
 * both. The Update functions recompute existing records for another subject length, so they
 * require a record that New has already built. Records refer to their options by pointer instead
 * of embedding them, so the options must outlive any use through that pointer.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_PARAMETERS__HPP
#define ALGO_TOVIN_CORE___TOVIN_PARAMETERS__HPP

/// Working parameters derived from the options and the statistics: raw
/// cutoffs and drop-offs per context, scaled gap costs, linking cutoffs.

#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_stat.hpp>

namespace vorn {

struct TovinUngappedCutoffs {
    int x_dropoff_init;
    int x_dropoff;
    int cutoff_score;
    int reduced_nucl_cutoff_score;
};

struct TovinInitialWordParameters {
    const TovinInitialWordOptions* options;
    int                   x_dropoff_max;
    int                   cutoff_score_min;
    // One entry per context, with no length stored here. Loops over it need the same query
    // information the parameters were built with, which is why the print function takes it too.
    TovinUngappedCutoffs* cutoffs;
    int                   container_type;
    // The 256 slots cover an index of 0 to 255, the number of combinations of four two-bit bases
    // (4 * 4 * 4 * 4). A wider index has to be masked to a byte first.
    int                   nucl_score_table[256];
    Boolean               matrix_only_scoring;
    Boolean               ungapped_extension;
};

struct TovinExtensionParameters {
    const TovinExtensionOptions* options;
    int gap_x_dropoff;
    int gap_x_dropoff_final;
};

// Gap costs here are on the scale of scale_factor. Combine them only with scores on that same
// scale, not with the unscaled gap_open and gap_extend in options.
struct TovinScoringParameters {
    const TovinScoringOptions* options;
    int16_t reward;
    int16_t penalty;
    int     gap_open;
    int     gap_extend;
    int     shift_pen;
    double  scale_factor;
};

// Keeps the actual database size beside the options, whose own db_length and dbseq_num may hold
// different numbers. Code must choose deliberately which pair it reads.
struct TovinEffectiveLengthsParameters {
    const TovinEffectiveLengthsOptions* options;
    int64_t real_db_length;
    int     real_num_seqs;
};

struct TovinGappedCutoffs {
    int cutoff_score;
    int cutoff_score_max;
};

struct TovinLinkHSPParameters {
    double gap_prob;
    int    gap_size;
    int    overlap_size;
    double gap_decay_rate;
    int    cutoff_small_gap;
    int    cutoff_big_gap;
    int    longest_intron;
};

struct TovinHitSavingParameters {
    const TovinHitSavingOptions* options;
    int                     cutoff_score_min;
    TovinGappedCutoffs*     cutoffs;
    // The pointed-to record stays writable even through a const TovinHitSavingParameters, because
    // const does not extend past the pointer.
    TovinLinkHSPParameters* link_hsp_params;
    Boolean                 restricted_align;
    Boolean                 do_sum_stats;
    int                     mask_level;
    int*                    low_score;
    double                  prelim_evalue;
};

// A forward declaration is enough because only pointers to the type appear below; code that reads
// its members must include the full definition.
struct LookupTableWrap;

int16_t TovinInitialWordParametersNew(ETovinProgramType program,
                                      const TovinInitialWordOptions* word_options,
                                      const TovinHitSavingParameters* hit_params,
                                      const LookupTableWrap* lookup_wrap,
                                      const TovinScoreBlk* sbp, const TovinQueryInfo* query_info,
                                      uint32_t subject_length,
                                      TovinInitialWordParameters** parameters);
// Takes neither the word options nor the lookup wrapper, so whatever depends on those has to be in
// the record already from New. The length is unsigned: a -1 passed here arrives as 4294967295.
int16_t TovinInitialWordParametersUpdate(ETovinProgramType program,
                                         const TovinHitSavingParameters* hit_params,
                                         const TovinScoreBlk* sbp,
                                         const TovinQueryInfo* query_info,
                                         uint32_t subject_length,
                                         TovinInitialWordParameters* parameters);
TovinInitialWordParameters* TovinInitialWordParametersFree(TovinInitialWordParameters* p);

int16_t TovinExtensionParametersNew(ETovinProgramType program,
                                    const TovinExtensionOptions* options,
                                    const TovinScoreBlk* sbp, const TovinQueryInfo* query_info,
                                    TovinExtensionParameters** parameters);
TovinExtensionParameters* TovinExtensionParametersFree(TovinExtensionParameters* p);

int16_t TovinScoringParametersNew(const TovinScoringOptions* options, const TovinScoreBlk* sbp,
                                  TovinScoringParameters** parameters);
TovinScoringParameters* TovinScoringParametersFree(TovinScoringParameters* p);

int16_t TovinEffectiveLengthsParametersNew(const TovinEffectiveLengthsOptions* options,
                                           int64_t db_length, int num_seqs,
                                           TovinEffectiveLengthsParameters** parameters);
TovinEffectiveLengthsParameters* TovinEffectiveLengthsParametersFree(
    TovinEffectiveLengthsParameters* p);

int16_t TovinLinkHSPParametersNew(ETovinProgramType program, Boolean gapped,
                                  TovinLinkHSPParameters** parameters);
// Has no output argument. The linking values are reached through hit_params->link_hsp_params, so
// they can change although hit_params is const.
int16_t TovinLinkHSPParametersUpdate(const TovinInitialWordParameters* word_params,
                                     const TovinHitSavingParameters* hit_params, Boolean gapped);
TovinLinkHSPParameters* TovinLinkHSPParametersFree(TovinLinkHSPParameters* p);

// The composition setting is a separate argument because TovinHitSavingOptions has no such field;
// it is kept in TovinExtensionOptions.
int16_t TovinHitSavingParametersNew(ETovinProgramType program,
                                    const TovinHitSavingOptions* options,
                                    const TovinScoreBlk* sbp, const TovinQueryInfo* query_info,
                                    int avg_subject_length, int compositionBasedStats,
                                    TovinHitSavingParameters** parameters);
int16_t TovinHitSavingParametersUpdate(ETovinProgramType program, const TovinScoreBlk* sbp,
                                       const TovinQueryInfo* query_info, int avg_subject_length,
                                       int compositionBasedStats,
                                       TovinHitSavingParameters* parameters);
TovinHitSavingParameters* TovinHitSavingParametersFree(TovinHitSavingParameters* p);

// Returns nothing, and link_hsp_params is the only non-const argument, so results are read from
// that record after the call.
void CalculateLinkHSPCutoffs(ETovinProgramType program, const TovinQueryInfo* query_info,
                             const TovinScoreBlk* sbp, TovinLinkHSPParameters* link_hsp_params,
                             const TovinInitialWordParameters* word_params, int64_t db_length,
                             int subject_length);

void printTovinScoringParameters(const TovinScoringParameters* params);
void printTovinInitialWordParamters(const TovinInitialWordParameters* params,
                                    const TovinQueryInfo* query_info);
void printTovinExtensionParameters(const TovinExtensionParameters* params);
void printTovinHitSavingParameters(const TovinHitSavingParameters* params,
                                   const TovinQueryInfo* query_info);
// Takes no scoring parameters; printing those needs a separate call to
// printTovinScoringParameters.
void printAllParameters(const TovinHitSavingParameters* hit, const TovinExtensionParameters* ext,
                        const TovinInitialWordParameters* word, const TovinQueryInfo* query_info);

}  // namespace vorn

#endif
