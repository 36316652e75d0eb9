/*
 * Declares the plain records that carry the settings of one search, with the functions that
 * create, fill, query and release them. A caller obtains a record from its New function, adjusts
 * it through the matching TOVIN_Fill call or by setting fields, and ends with the matching Free.
 * TOVIN_InitDefaultOptions takes the addresses of nine record pointers in one call. The records
 * have no copy logic, so plain assignment copies the pointers inside and leaves both records
 * sharing the same strings and sub-records. Five records store the program type separately, and
 * nothing in the types keeps those copies in step.
 */
#ifndef ALGO_TOVIN_CORE___TOVIN_OPTIONS__HPP
#define ALGO_TOVIN_CORE___TOVIN_OPTIONS__HPP

/// Option records of a search with the defaults of each program type.

#include <algo/tovin/core/tovin_message.hpp>

namespace vorn {

struct SDustOptions {
    int dust_level;
    int dust_window;
    int dust_linker;
};

struct SSegOptions {
    int    seg_window;
    double seg_locut;
    double seg_hicut;
};

struct SRepeatFilterOptions {
    char* database;
};

struct SWindowMaskerOptions {
    int   taxonomy_id;
    char* database;
};

struct SReadQualityOptions {
    double max_fraction_ambiguous;
    int    min_dimer_entropy;
};

// Each sub-record hangs off its own pointer and has its own New and Free functions, so one filter
// can be present while the others are absent. Only mask_at_hash is stored inline.
struct STovinFilterOptions {
    Boolean               mask_at_hash;
    SDustOptions*         dust_options;
    SSegOptions*          seg_options;
    SRepeatFilterOptions* repeat_filter_options;
    SWindowMaskerOptions* window_masker_options;
    SReadQualityOptions*  read_quality_options;
};

// The values are consecutive choices, not bit flags. A zeroed variable therefore reads as
// eFilterSeg, while switching filtering off takes the explicit value 4. The window masker and read
// quality records have no enumerator here.
enum EFilterOptionsKind {
    eFilterSeg = 0,
    eFilterDust = 1,
    eFilterRepeats = 2,
    eFilterDustRepeats = 3,
    eFilterNone = 4
};

// The characters are const but the pointer itself is not, so an assignment anywhere in the program
// would change the name for every later reader.
extern const char* kDefaultRepeatFilterDb;

struct QuerySetUpOptions {
    STovinFilterOptions* filtering_options;
    char*                filter_string;
    uint8_t              strand_option;
    int                  genetic_code;
};

// Zero is a real kind, so a zeroed lut_type cannot be told apart from a deliberate eLookupMQ.
enum ELookupTableType {
    eLookupMQ = 0,
    eLookupSmallNa = 1,
    eLookupNa = 2,
    eLookupAa = 3,
    eLookupCompressedAa = 4,
    eLookupPhi = 5,
    eLookupPhiNa = 6,
    eLookupRps = 7,
    eLookupIndexedMQ = 8,
    eLookupMixedMQ = 9,  ///< chosen at build time; the wrapper records the real kind
    eLookupNaHash = 10
};

struct LookupTableOptions {
    double            threshold;
    int               lut_type;
    int               word_size;
    int               mq_template_length;
    int               mq_template_type;
    char*             phi_pattern;
    ETovinProgramType program_number;
    unsigned int      stride;
    Boolean           db_filter;
};

// The drop-off and trigger are floating-point here; the integer drop-offs per context live in
// TovinUngappedCutoffs.
struct TovinInitialWordOptions {
    double            gap_trigger;
    int               window_size;
    int               off_diagonal_range;
    double            x_dropoff;
    ETovinProgramType program_number;
};

enum ETovinPrelimGapExt { ePrelimGapDynProg = 0, ePrelimGapGreedy = 1, ePrelimGapJumper = 2,
                          ePrelimGapSmithWaterman = 3 };
// The numbering differs from ETovinPrelimGapExt, so a value must not be carried from one enum to
// the other: 2 is eTbackSmithWaterman here but ePrelimGapJumper there, where Smith-Waterman is 3.
enum ETovinTbackExt { eTbackDynProg = 0, eTbackGreedy = 1, eTbackSmithWaterman = 2,
                      eTbackSmithWatermanAll = 3 };

struct TovinExtensionOptions {
    double            gap_x_dropoff;
    double            gap_x_dropoff_final;
    // This and eTbackExt are plain ints, so the compiler accepts a constant from the wrong enum
    // without complaint.
    int               ePrelimGapExt;
    int               eTbackExt;
    int               composition_based_stats;
    int               unified_p;
    int               max_mismatches;
    int               mismatch_window;
    ETovinProgramType program_number;
};

// Holds two strings by pointer, which is why duplication has its own function,
// TovinScoringOptionsDup; a plain struct copy would share matrix and matrix_path.
struct TovinScoringOptions {
    char*             matrix;
    char*             matrix_path;
    int16_t           reward;
    int16_t           penalty;
    Boolean           gapped_calculation;
    Boolean           complexity_adjusted_scoring;
    int               gap_open;
    int               gap_extend;
    Boolean           is_ooframe;
    int               shift_pen;
    ETovinProgramType program_number;
};

struct TovinEffectiveLengthsOptions {
    int64_t  db_length;
    int      dbseq_num;
    // The array in searchsp carries no length of its own, so this count has to change together
    // with the pointer.
    int      num_searchsp;
    int64_t* searchsp;
};

// The values work as bits: 1 | 2 gives 3, so a test such as stage & eTovinStageTraceback succeeds
// for both the traceback stage and eTovinStageBoth. Zero names no stage.
enum ETovinStage {
    eTovinStagePreliminary = 1,
    eTovinStageTraceback = 2,
    eTovinStageBoth = 3
};

struct TovinHSPBestHitOptions {
    double overhang;
    double score_edge;
};

struct TovinHSPCullingOptions {
    int max_hits;
};

// Each method pairs its settings with the stage it applies to. The stages are ints rather than
// ETovinStage, which leaves room for combined bits without a cast.
struct TovinHSPFilteringOptions {
    TovinHSPBestHitOptions* best_hit;
    int                     best_hit_stage;
    TovinHSPCullingOptions* culling_opts;
    int                     culling_stage;
};

struct TovinHitSavingOptions {
    double            expect_value;
    int               cutoff_score;
    int               cutoff_score_coeffs[2];
    double            percent_identity;
    int               max_edit_distance;
    int               hitlist_size;
    int               hsp_num_max;
    int               total_hsp_limit;
    // A culling limit can also be carried by hsp_filt_opt, in culling_opts->max_hits, so a change
    // to one place does not reach the other by itself.
    int               culling_limit;
    int               mask_level;
    Boolean           do_sum_stats;
    int               longest_intron;
    int               min_hit_length;
    int               min_diag_separation;
    ETovinProgramType program_number;
    TovinHSPFilteringOptions* hsp_filt_opt;
    double            low_score_perc;
    double            query_cov_hsp_perc;
    int               max_hsps_per_subject;
    Boolean           paired;
    Boolean           splice;
};

struct ZEVOvezoOptions {
    int     pseudo_count;
    double  inclusion_ethresh;
    Boolean use_best_alignment;
    Boolean nsg_compatibility_mode;
    double  ombrax_scaling_factor;
    Boolean ignore_unaligned_positions;
};

// The database side has its own genetic code, separate from the one in QuerySetUpOptions, so query
// and subject can use different codes.
struct TovinDatabaseOptions {
    int genetic_code;
};

int16_t SDustOptionsNew(SDustOptions** out);
SDustOptions* SDustOptionsFree(SDustOptions* opts);
int16_t SSegOptionsNew(SSegOptions** out);
SSegOptions* SSegOptionsFree(SSegOptions* opts);
int16_t SRepeatFilterOptionsNew(SRepeatFilterOptions** out);
// Takes the address of the record pointer, unlike a plain setter, so the call is able to change
// which record the caller's variable points to.
int16_t SRepeatFilterOptionsResetDB(SRepeatFilterOptions** opts, const char* name);
SRepeatFilterOptions* SRepeatFilterOptionsFree(SRepeatFilterOptions* opts);
int16_t SWindowMaskerOptionsNew(SWindowMaskerOptions** out);
int16_t SWindowMaskerOptionsResetDB(SWindowMaskerOptions** opts, const char* name);
SWindowMaskerOptions* SWindowMaskerOptionsFree(SWindowMaskerOptions* opts);
int16_t SReadQualityOptionsNew(SReadQualityOptions** out);
SReadQualityOptions* SReadQualityOptionsFree(SReadQualityOptions* opts);

int16_t STovinFilterOptionsNew(STovinFilterOptions** opts, EFilterOptionsKind kind);
STovinFilterOptions* STovinFilterOptionsFree(STovinFilterOptions* opts);
Boolean STovinFilterOptionsNoFiltering(const STovinFilterOptions* opts);
Boolean STovinFilterOptionsMaskAtHash(const STovinFilterOptions* opts);
// Both inputs are const, so the merged settings are delivered through out and neither source
// record is the place to look for the result.
int16_t STovinFilterOptionsMerge(STovinFilterOptions** out, const STovinFilterOptions* a,
                                 const STovinFilterOptions* b);

int16_t TovinQuerySetUpOptionsNew(QuerySetUpOptions** opts);
QuerySetUpOptions* TovinQuerySetUpOptionsFree(QuerySetUpOptions* opts);
int16_t TOVIN_FillQuerySetUpOptions(QuerySetUpOptions* opts, ETovinProgramType program,
                                    const char* filter_string, uint8_t strand_option);

int16_t LookupTableOptionsNew(ETovinProgramType program, LookupTableOptions** opts);
LookupTableOptions* LookupTableOptionsFree(LookupTableOptions* opts);
// The order of word_size and threshold is the reverse of the struct's, and a swap still compiles:
// a threshold of 11.5 passed as word_size would be truncated to 11.
int16_t TOVIN_FillLookupTableOptions(LookupTableOptions* opts, ETovinProgramType program,
                                     Boolean large_word_search, int word_size, double threshold);
// The value is delivered through the pointer because the return type is a 16-bit integer, which
// could not carry a fractional threshold.
int16_t TOVIN_GetSuggestedThreshold(ETovinProgramType program, const char* matrix_name,
                                    double* threshold);
int16_t TOVIN_GetSuggestedWindowSize(ETovinProgramType program, const char* matrix_name,
                                     int* window);

int16_t TovinInitialWordOptionsNew(ETovinProgramType program, TovinInitialWordOptions** opts);
TovinInitialWordOptions* TovinInitialWordOptionsFree(TovinInitialWordOptions* opts);
int16_t TOVIN_FillInitialWordOptions(TovinInitialWordOptions* opts, ETovinProgramType program,
                                     int window_size, double x_dropoff);

int16_t TovinExtensionOptionsNew(ETovinProgramType program, TovinExtensionOptions** opts,
                                 Boolean gapped);
TovinExtensionOptions* TovinExtensionOptionsFree(TovinExtensionOptions* opts);
// The greedy choice is also an argument of TOVIN_FillScoringOptions. The two calls share no
// record, so a caller has to pass the same choice to both.
int16_t TOVIN_FillExtensionOptions(TovinExtensionOptions* opts, ETovinProgramType program,
                                   int greedy, double gap_x_dropoff, double gap_x_dropoff_final);

int16_t TovinScoringOptionsNew(ETovinProgramType program, TovinScoringOptions** opts);
TovinScoringOptions* TovinScoringOptionsFree(TovinScoringOptions* opts);
int16_t TovinScoringOptionsDup(TovinScoringOptions** copy, const TovinScoringOptions* opts);
int16_t TovinScoringOptionsSetMatrix(TovinScoringOptions* opts, const char* name);
// Penalty comes before reward here, the opposite of the field order in TovinScoringOptions. Both
// are int16_t, so a swap compiles silently: reward 2 with penalty -3 is passed as -3, 2.
int16_t TOVIN_FillScoringOptions(TovinScoringOptions* opts, ETovinProgramType program,
                                 Boolean greedy, int16_t penalty, int16_t reward,
                                 const char* matrix, int gap_open, int gap_extend);

int16_t TovinEffectiveLengthsOptionsNew(TovinEffectiveLengthsOptions** opts);
TovinEffectiveLengthsOptions* TovinEffectiveLengthsOptionsFree(TovinEffectiveLengthsOptions* opts);
Boolean TovinEffectiveLengthsOptions_IsSearchSpaceSet(const TovinEffectiveLengthsOptions* opts);
// The sequence count precedes the length, the reverse of the struct and of
// TovinEffectiveLengthsParametersNew. With a 32-bit int, a length of 5000000000 passed in the
// count's place would typically wrap to 705032704. The count argument gives the number of entries
// in searchsp.
int16_t TOVIN_FillEffectiveLengthsOptions(TovinEffectiveLengthsOptions* opts, int dbseq_num,
                                          int64_t db_length, const int64_t* searchsp,
                                          int count);

int16_t TovinHitSavingOptionsNew(ETovinProgramType program, TovinHitSavingOptions** opts,
                                 Boolean gapped);
TovinHitSavingOptions* TovinHitSavingOptionsFree(TovinHitSavingOptions* opts);
int16_t TOVIN_FillHitSavingOptions(TovinHitSavingOptions* opts, double evalue,
                                   int hitlist_size, Boolean gapped, int culling_limit,
                                   int min_diag_separation);

// This and the two constructors for best-hit and culling settings return the record directly, so
// there is no separate status code to test.
TovinHSPFilteringOptions* TovinHSPFilteringOptionsNew(void);
TovinHSPFilteringOptions* TovinHSPFilteringOptionsFree(TovinHSPFilteringOptions* opts);
TovinHSPBestHitOptions* TovinHSPBestHitOptionsNew(double overhang, double score_edge);
TovinHSPBestHitOptions* TovinHSPBestHitOptionsFree(TovinHSPBestHitOptions* opts);
TovinHSPCullingOptions* TovinHSPCullingOptionsNew(int max_hits);
TovinHSPCullingOptions* TovinHSPCullingOptionsFree(TovinHSPCullingOptions* opts);
// The record is passed by address, which lets the call reset the caller's pointer when the record
// moves into filt. Read that pointer again after the call instead of relying on a saved copy.
// AddCulling has the same shape.
int16_t TovinHSPFilteringOptions_AddBestHit(TovinHSPFilteringOptions* filt,
                                            TovinHSPBestHitOptions** best_hit, ETovinStage stage);
int16_t TovinHSPFilteringOptions_AddCulling(TovinHSPFilteringOptions* filt,
                                            TovinHSPCullingOptions** culling, ETovinStage stage);

int16_t ZEVOvezoOptionsNew(ZEVOvezoOptions** opts);
ZEVOvezoOptions* ZEVOvezoOptionsFree(ZEVOvezoOptions* opts);
int16_t TovinDatabaseOptionsNew(TovinDatabaseOptions** opts);
TovinDatabaseOptions* TovinDatabaseOptionsFree(TovinDatabaseOptions* opts);

// No gapped flag is accepted, although the New functions for extension and hit saving options need
// one; a caller wanting another setting has to adjust the records afterwards. Every record
// obtained is released through its own Free function.
int16_t TOVIN_InitDefaultOptions(ETovinProgramType program, LookupTableOptions** lookup,
                                 QuerySetUpOptions** query_setup,
                                 TovinInitialWordOptions** word, TovinExtensionOptions** ext,
                                 TovinHitSavingOptions** hit, TovinScoringOptions** scoring,
                                 TovinEffectiveLengthsOptions** eff_len,
                                 ZEVOvezoOptions** psi, TovinDatabaseOptions** db);

}  // namespace vorn

#endif
