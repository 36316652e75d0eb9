/*
 * Builds, overlays, merges and frees the option structs that configure a search, from query
 * filtering and word lookup to extension, scoring, hit saving and database settings. A New
 * function zero-allocates its struct and sets defaults, often by program type, and a matching Fill
 * function then lays the caller's values over them. Functions that return a status use zero for
 * success. The Free functions accept null, release what the struct owns and return null, so a
 * caller can clear its pointer in the same statement. TOVIN_InitDefaultOptions runs the main
 * constructors in the order their dependencies need.
 */
#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <cctype>
#include <cstring>
#include <strings.h>

namespace vorn {

// SRepeatFilterOptionsNew copies this name to the heap rather than pointing at it, because the
// struct's database is later passed to free.
const char* kDefaultRepeatFilterDb = "repeat/repeat_9606";

// calloc leaves pointers null, numbers zero and flags false. The Free functions depend on that
// when they are given a half-built struct, and the New functions set only the fields whose default
// is not zero. No constructor runs, so T must be a plain C-style struct, released with free.
template <class T> static T* s_New()
{
    return static_cast<T*>(calloc(1, sizeof(T)));
}

// The defaults 20, 64 and 1 are repeated in STovinFilterOptionsMerge, where they mark a field as
// not set. Change them in both places together.
int16_t SDustOptionsNew(SDustOptions** out)
{
    if (!out)
        return 1;
    // The result is stored before it is tested, so *out is null after a failed allocation.
    // Whatever *out held before is overwritten without being freed.
    if (!(*out = s_New<SDustOptions>()))
        return kTovinStatusOutOfMemory;
    (*out)->dust_level = 20;
    (*out)->dust_window = 64;
    (*out)->dust_linker = 1;
    return 0;
}

SDustOptions* SDustOptionsFree(SDustOptions* opts)
{
    free(opts);
    return nullptr;
}

// STovinFilterOptionsMerge compares against 12, 2.2 and 2.5 with ==. The exact comparison of
// doubles works because both places use the same literals, so keep them identical.
int16_t SSegOptionsNew(SSegOptions** out)
{
    if (!out)
        return 1;
    if (!(*out = s_New<SSegOptions>()))
        return kTovinStatusOutOfMemory;
    (*out)->seg_window = 12;
    (*out)->seg_locut = 2.2;
    (*out)->seg_hicut = 2.5;
    return 0;
}

SSegOptions* SSegOptionsFree(SSegOptions* opts)
{
    free(opts);
    return nullptr;
}

int16_t SRepeatFilterOptionsNew(SRepeatFilterOptions** out)
{
    if (!out)
        return 1;
    if (!(*out = s_New<SRepeatFilterOptions>()))
        return kTovinStatusOutOfMemory;
    // Without its database name the struct is useless, so it is freed and *out goes back to null.
    // The caller gets either a complete object or nothing.
    if (!((*out)->database = TovinMemDupStr(kDefaultRepeatFilterDb))) {
        *out = SRepeatFilterOptionsFree(*out);
        return kTovinStatusOutOfMemory;
    }
    return 0;
}

// Replaces the database name, creating the options first when *opts is null. A null name is an
// error here, unlike in SWindowMaskerOptionsResetDB.
int16_t SRepeatFilterOptionsResetDB(SRepeatFilterOptions** opts, const char* name)
{
    if (!opts || !name)
        return 1;
    // A struct created here already holds the default name, which the code below frees and
    // replaces. If copying the new name fails, the struct stays in *opts with that default, and
    // the caller owns it.
    if (!*opts) {
        int16_t status = SRepeatFilterOptionsNew(opts);
        if (status)
            return status;
    }
    // The copy is made before the old string is freed. A failure therefore keeps the old name, and
    // name may even point to the current database string.
    char* copy = TovinMemDupStr(name);
    if (!copy)
        return kTovinStatusOutOfMemory;
    free((*opts)->database);
    (*opts)->database = copy;
    return 0;
}

SRepeatFilterOptions* SRepeatFilterOptionsFree(SRepeatFilterOptions* opts)
{
    if (opts) {
        free(opts->database);
        free(opts);
    }
    return nullptr;
}

// Sets no defaults beyond zero: a null database with taxonomy_id 0 is the state that
// STovinFilterOptionsMerge skips as unusable.
int16_t SWindowMaskerOptionsNew(SWindowMaskerOptions** out)
{
    if (!out)
        return 1;
    return (*out = s_New<SWindowMaskerOptions>()) ? 0 : kTovinStatusOutOfMemory;
}

// Creates the options when *opts is null, then replaces the database. A null name is valid and
// clears it, which suits options chosen by taxonomy_id alone.
int16_t SWindowMaskerOptionsResetDB(SWindowMaskerOptions** opts, const char* name)
{
    if (!opts)
        return 1;
    if (!*opts) {
        int16_t status = SWindowMaskerOptionsNew(opts);
        if (status)
            return status;
    }
    char* copy = nullptr;
    // Only a failed duplication is an error; with a null name, copy stays null and is stored as
    // such below.
    if (name && !(copy = TovinMemDupStr(name)))
        return kTovinStatusOutOfMemory;
    free((*opts)->database);
    (*opts)->database = copy;
    return 0;
}

SWindowMaskerOptions* SWindowMaskerOptionsFree(SWindowMaskerOptions* opts)
{
    if (opts) {
        free(opts->database);
        free(opts);
    }
    return nullptr;
}

int16_t SReadQualityOptionsNew(SReadQualityOptions** out)
{
    if (!out)
        return 1;
    if (!(*out = s_New<SReadQualityOptions>()))
        return 1;
    (*out)->max_fraction_ambiguous = 0.5;
    (*out)->min_dimer_entropy = 16;
    return 0;
}

SReadQualityOptions* SReadQualityOptionsFree(SReadQualityOptions* opts)
{
    free(opts);
    return nullptr;
}

// The kind decides which sub-options exist: eFilterDustRepeats passes both the dust and the repeat
// test, while eFilterNone passes none and yields an empty container. Window masker and read
// quality options are not created here and stay null.
int16_t STovinFilterOptionsNew(STovinFilterOptions** opts, EFilterOptionsKind kind)
{
    if (!opts)
        return 1;
    if (!(*opts = s_New<STovinFilterOptions>()))
        return kTovinStatusOutOfMemory;
    int16_t status = 0;
    if (kind == eFilterSeg)
        status = SSegOptionsNew(&(*opts)->seg_options);
    // Each later step runs only while status is zero, so a failure in one allocation is not
    // overwritten by the success of the next.
    if (status == 0 && (kind == eFilterDust || kind == eFilterDustRepeats))
        status = SDustOptionsNew(&(*opts)->dust_options);
    if (status == 0 && (kind == eFilterRepeats || kind == eFilterDustRepeats))
        status = SRepeatFilterOptionsNew(&(*opts)->repeat_filter_options);
    // Freeing a partly built container works because the sub-options not yet created are still
    // null from the zeroed allocation.
    if (status != 0) {
        *opts = STovinFilterOptionsFree(*opts);
        return kTovinStatusOutOfMemory;
    }
    return 0;
}

// The container owns all five sub-option structs, so none of them may be shared with another
// container.
STovinFilterOptions* STovinFilterOptionsFree(STovinFilterOptions* opts)
{
    if (opts) {
        SDustOptionsFree(opts->dust_options);
        SSegOptionsFree(opts->seg_options);
        SRepeatFilterOptionsFree(opts->repeat_filter_options);
        SWindowMaskerOptionsFree(opts->window_masker_options);
        SReadQualityOptionsFree(opts->read_quality_options);
        free(opts);
    }
    return nullptr;
}

// True for null options and for a container without any of the four masking sub-options. Read
// quality options and mask_at_hash do not count as filtering here.
Boolean STovinFilterOptionsNoFiltering(const STovinFilterOptions* opts)
{
    return !opts || (!opts->dust_options && !opts->seg_options && !opts->repeat_filter_options
                     && !opts->window_masker_options);
}

Boolean STovinFilterOptionsMaskAtHash(const STovinFilterOptions* opts)
{
    return opts ? opts->mask_at_hash : false;
}

// Field by field: a's value unless it is the default, then b's.
template <class T> static T s_Pick(T a, T b, T dflt)
{
    // A value set explicitly to the default looks the same as one never set. For dust_level with
    // default 20, a=25 and b=30 give 25, but a=20 and b=30 give 30.
    return a == dflt ? b : a;
}

// Builds a new container and leaves both inputs untouched; strings are duplicated, so the result
// can outlive them. Precedence differs by filter: a wins for the dust and seg numbers, b wins for
// the repeat database and the window masker. On failure *out is null.
int16_t STovinFilterOptionsMerge(STovinFilterOptions** out, const STovinFilterOptions* a,
                                 const STovinFilterOptions* b)
{
    if (!out)
        return 1;
    *out = nullptr;
    // Merging nothing with nothing succeeds and leaves *out null, which
    // STovinFilterOptionsNoFiltering also reads as no filtering.
    if (!a && !b)
        return 0;
    STovinFilterOptions* r = nullptr;
    int16_t status = STovinFilterOptionsNew(&r, eFilterNone);
    if (status)
        return status;
    r->mask_at_hash = (a && a->mask_at_hash) || (b && b->mask_at_hash);
    const SDustOptions* da = a ? a->dust_options : nullptr;
    const SDustOptions* db = b ? b->dust_options : nullptr;
    if (da || db) {
        // The comma expression frees the partial result, stores the null that Free returns in
        // *out, and then yields the error status.
        if (SDustOptionsNew(&r->dust_options))
            return (*out = STovinFilterOptionsFree(r)), kTovinStatusOutOfMemory;
        // Fields are picked one by one only when both sides have dust options. With one side
        // present, its struct is copied whole.
        if (da && db) {
            r->dust_options->dust_level = s_Pick(da->dust_level, db->dust_level, 20);
            r->dust_options->dust_window = s_Pick(da->dust_window, db->dust_window, 64);
            r->dust_options->dust_linker = s_Pick(da->dust_linker, db->dust_linker, 1);
        } else {
            *r->dust_options = da ? *da : *db;
        }
    }
    const SSegOptions* sa = a ? a->seg_options : nullptr;
    const SSegOptions* sb = b ? b->seg_options : nullptr;
    if (sa || sb) {
        if (SSegOptionsNew(&r->seg_options))
            return (*out = STovinFilterOptionsFree(r)), kTovinStatusOutOfMemory;
        if (sa && sb) {
            r->seg_options->seg_window = s_Pick(sa->seg_window, sb->seg_window, 12);
            r->seg_options->seg_locut = s_Pick(sa->seg_locut, sb->seg_locut, 2.2);
            r->seg_options->seg_hicut = s_Pick(sa->seg_hicut, sb->seg_hicut, 2.5);
        } else {
            *r->seg_options = sa ? *sa : *sb;
        }
    }
    const SRepeatFilterOptions* ra = a ? a->repeat_filter_options : nullptr;
    const SRepeatFilterOptions* rb = b ? b->repeat_filter_options : nullptr;
    if (ra || rb) {
        // b's name is preferred, and a's is the fallback when b has no repeat options or no name
        // in them.
        const char* dbname = (rb && rb->database) ? rb->database : (ra ? ra->database : nullptr);
        // SRepeatFilterOptionsNew installs the default database first and the reset then replaces
        // it. If neither side has a name, dbname is null, the reset is skipped and the default
        // remains.
        if (SRepeatFilterOptionsNew(&r->repeat_filter_options)
            || (dbname && SRepeatFilterOptionsResetDB(&r->repeat_filter_options, dbname)))
            return (*out = STovinFilterOptionsFree(r)), kTovinStatusOutOfMemory;
    }
    // Window masker options count only with a database or a non-zero taxonomy_id, so an empty
    // struct in b does not hide a usable one in a.
    auto usable = [](const STovinFilterOptions* o) -> const SWindowMaskerOptions* {
        const SWindowMaskerOptions* w = o ? o->window_masker_options : nullptr;
        return (w && (w->database || w->taxonomy_id != 0)) ? w : nullptr;
    };
    // One side supplies both fields. The database of one input is never combined with the
    // taxonomy_id of the other.
    const SWindowMaskerOptions* w = usable(b) ? usable(b) : usable(a);
    if (w) {
        // The target pointer is still null, so the reset also creates the struct. It accepts a
        // null database, as happens when only taxonomy_id is set.
        if (SWindowMaskerOptionsResetDB(&r->window_masker_options, w->database))
            return (*out = STovinFilterOptionsFree(r)), kTovinStatusOutOfMemory;
        r->window_masker_options->taxonomy_id = w->taxonomy_id;
    }
    *out = r;
    return 0;
}

int16_t TovinQuerySetUpOptionsNew(QuerySetUpOptions** opts)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    if (!(*opts = s_New<QuerySetUpOptions>()))
        return kTovinStatusOutOfMemory;
    (*opts)->genetic_code = 1;
    int16_t status = STovinFilterOptionsNew(&(*opts)->filtering_options, eFilterNone);
    // On failure the outer struct is freed as well and *opts becomes null, while the status of the
    // failed step is kept for the caller.
    if (status)
        *opts = TovinQuerySetUpOptionsFree(*opts);
    return status;
}

QuerySetUpOptions* TovinQuerySetUpOptionsFree(QuerySetUpOptions* opts)
{
    if (opts) {
        free(opts->filter_string);
        STovinFilterOptionsFree(opts->filtering_options);
        free(opts);
    }
    return nullptr;
}

int16_t TOVIN_FillQuerySetUpOptions(QuerySetUpOptions* opts, ETovinProgramType program,
                                    const char* filter_string, uint8_t strand_option)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    // The strand is stored only for the programs listed; for others the argument is ignored
    // without an error. Zero keeps the current setting.
    if (strand_option != 0
        && (program == eProgTovinn || program == eProgPhiTovinn || program == eProgTovinx
            || program == eProgTtovinx || program == eProgMapping))
        opts->strand_option = strand_option;
    // A null filter string means no change, so the existing filters survive. An empty string is
    // not null and goes on to the parser.
    if (!filter_string)
        return 0;
    // The old string and the old parsed filters are both dropped before parsing. Storing the null
    // from Free means the parser is handed a null filtering_options, not a pointer to released
    // memory.
    sfree(opts->filter_string);
    opts->filtering_options = STovinFilterOptionsFree(opts->filtering_options);
    return TovinFilteringOptionsFromString(program, filter_string, &opts->filtering_options,
                                           nullptr);
}

int16_t LookupTableOptionsNew(ETovinProgramType program, LookupTableOptions** opts)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    LookupTableOptions* o = s_New<LookupTableOptions>();
    if (!(*opts = o))
        return kTovinStatusInvalidArgument;
    // The defaults depend on the program, and the threshold varies even where the word size is 3:
    // 11 for eProgTovinp, 12 for eProgTovinx and 13 for eProgTtovinn.
    switch (program) {
    case eProgTovinn: case eProgMapping:
        o->lut_type = eLookupMQ; o->word_size = 28; o->threshold = 0; break;
    case eProgRpsTovin:
        o->lut_type = eLookupRps; o->word_size = 3; o->threshold = 11; break;
    case eProgRpsTtovinn:
        o->lut_type = eLookupRps; o->word_size = 3; o->threshold = 13; break;
    // The two pattern cases set only the table type; word_size and threshold stay at the zero left
    // by the allocation.
    case eProgPhiTovinp:
        o->lut_type = eLookupPhi; break;
    case eProgPhiTovinn:
        o->lut_type = eLookupPhiNa; break;
    case eProgTovinp:
        o->lut_type = eLookupAa; o->word_size = 3; o->threshold = 11; break;
    case eProgTovinx:
        o->lut_type = eLookupAa; o->word_size = 3; o->threshold = 12; break;
    case eProgTtovinn: case eProgTtovinx:
        o->lut_type = eLookupAa; o->word_size = 3; o->threshold = 13; break;
    default:
        o->lut_type = eLookupAa; o->word_size = 3; o->threshold = 0; break;
    }
    o->program_number = program;
    o->stride = 0;
    return 0;
}

LookupTableOptions* LookupTableOptionsFree(LookupTableOptions* opts)
{
    if (opts) {
        free(opts->phi_pattern);
        free(opts);
    }
    return nullptr;
}

// Later steps override earlier ones here: program presets first, then the threshold, then the
// table type for RPS programs, and an explicit word size last.
int16_t TOVIN_FillLookupTableOptions(LookupTableOptions* opts, ETovinProgramType program,
                                     Boolean large_word_search, int word_size, double threshold)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    if (program == eProgTovinn) {
        // The preset replaces any earlier word size, and a non-zero word_size argument replaces
        // the preset below. With large_word_search false, word_size 0 gives eLookupNa with 11, and
        // word_size 16 gives eLookupNa with 16.
        opts->lut_type = large_word_search ? eLookupMQ : eLookupNa;
        opts->word_size = large_word_search ? 28 : 11;
    } else if (program == eProgMapping) {
        opts->lut_type = eLookupNaHash;
        opts->word_size = 18;
    } else {
        opts->lut_type = eLookupAa;
    }
    // The sign carries meaning: a negative threshold switches it to 0, zero keeps the current
    // value, and a positive one is stored.
    if (threshold < 0)
        opts->threshold = 0;
    else if (threshold > 0)
        opts->threshold = threshold;
    // Must follow the branch above, which has just set eLookupAa for these programs.
    if (Tovin_ProgramIsRpsTovin(program))
        opts->lut_type = eLookupRps;
    if (word_size != 0) {
        opts->word_size = word_size;
        // For these three programs a word longer than 5 moves to the compressed table: 5 keeps
        // eLookupAa, 6 selects eLookupCompressedAa. Other programs keep their table type at any
        // word size.
        if ((program == eProgTovinp || program == eProgTovinx || program == eProgTtovinn)
            && word_size > 5)
            opts->lut_type = eLookupCompressedAa;
    }
    return 0;
}

static bool s_IsNuclSuggestionFree(ETovinProgramType program)
{
    return program == eProgTovinn || program == eProgMapping;
}

int16_t TOVIN_GetSuggestedThreshold(ETovinProgramType program, const char* matrix_name,
                                    double* threshold)
{
    // For these programs the call succeeds without writing *threshold, so the caller must have set
    // a value beforehand. The test comes before the null checks, so null arguments are accepted in
    // this case.
    if (s_IsNuclSuggestionFree(program))
        return 0;
    if (!matrix_name || !threshold)
        return kTovinStatusInvalidArgument;
    static const struct { const char* name; double value; } kTable[] = {
        {"BLOSUM62", 11}, {"BLOSUM45", 14}, {"BLOSUM62_20", 100}, {"BLOSUM80", 12},
        {"PAM30", 16}, {"PAM70", 14}, {"IDENTITY", 27}};
    // Used for a matrix that is not in the table. Names are compared without regard to case.
    double value = 11;
    for (const auto& e : kTable)
        if (strcasecmp(matrix_name, e.name) == 0)
            value = e.value;
    // The adjustments do not add up: a translated subject gives +2 even if the query is translated
    // too. For BLOSUM80 the base 12 becomes 14 with a translated subject and 13 with only a
    // translated query.
    if (Tovin_SubjectIsTranslated(program))
        value += 2;
    else if (Tovin_QueryIsTranslated(program))
        value += 1;
    *threshold = value;
    return 0;
}

int16_t TOVIN_GetSuggestedWindowSize(ETovinProgramType program, const char* matrix_name,
                                     int* window)
{
    // As with the threshold, success here leaves *window untouched.
    if (s_IsNuclSuggestionFree(program))
        return 0;
    if (!matrix_name || !window)
        return kTovinStatusInvalidArgument;
    static const struct { const char* name; int value; } kTable[] = {
        {"BLOSUM62", 40}, {"BLOSUM45", 60}, {"BLOSUM80", 25}, {"PAM30", 15}, {"PAM70", 20}};
    *window = 40;
    // A matrix missing from this table keeps the 40 set above. No correction for translation is
    // applied to the window.
    for (const auto& e : kTable)
        if (strcasecmp(matrix_name, e.name) == 0)
            *window = e.value;
    return 0;
}

int16_t TovinInitialWordOptionsNew(ETovinProgramType program, TovinInitialWordOptions** opts)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    TovinInitialWordOptions* o = s_New<TovinInitialWordOptions>();
    if (!(*opts = o))
        return kTovinStatusOutOfMemory;
    if (Tovin_ProgramIsNucleotide(program)) {
        o->gap_trigger = 27.0;
        o->window_size = 0;
        o->x_dropoff = 20.0;
    } else {
        o->gap_trigger = 22.0;
        o->window_size = 40;
        o->x_dropoff = 7.0;
    }
    o->program_number = program;
    return 0;
}

TovinInitialWordOptions* TovinInitialWordOptionsFree(TovinInitialWordOptions* opts)
{
    free(opts);
    return nullptr;
}

int16_t TOVIN_FillInitialWordOptions(TovinInitialWordOptions* opts, ETovinProgramType,
                                     int window_size, double x_dropoff)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    // Zero means "keep the current value" for both arguments, so a window of 0 cannot be requested
    // through this function once another value is set.
    if (window_size != 0)
        opts->window_size = window_size;
    if (x_dropoff != 0)
        opts->x_dropoff = x_dropoff;
    return 0;
}

// Shared by TovinExtensionOptionsNew and TOVIN_FillExtensionOptions to decide when composition
// based statistics are turned on.
static bool s_PssmQueryUntranslatedSubject(ETovinProgramType program)
{
    return Tovin_QueryIsPssm(program) && !Tovin_SubjectIsTranslated(program);
}

int16_t TovinExtensionOptionsNew(ETovinProgramType program, TovinExtensionOptions** opts,
                                 Boolean gapped)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    TovinExtensionOptions* o = s_New<TovinExtensionOptions>();
    if (!(*opts = o))
        return kTovinStatusOutOfMemory;
    if (Tovin_ProgramIsNucleotide(program)) {
        o->gap_x_dropoff = 30.0;
        o->gap_x_dropoff_final = 100.0;
    } else {
        o->gap_x_dropoff = 15.0;
        o->gap_x_dropoff_final = 25.0;
    }
    o->ePrelimGapExt = ePrelimGapDynProg;
    o->eTbackExt = eTbackDynProg;
    o->composition_based_stats = (gapped && s_PssmQueryUntranslatedSubject(program)) ? 1 : 0;
    o->max_mismatches = 5;
    o->mismatch_window = 10;
    o->program_number = program;
    return 0;
}

TovinExtensionOptions* TovinExtensionOptionsFree(TovinExtensionOptions* opts)
{
    free(opts);
    return nullptr;
}

int16_t TOVIN_FillExtensionOptions(TovinExtensionOptions* opts, ETovinProgramType program,
                                   int greedy, double gap_x_dropoff, double gap_x_dropoff_final)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    // For nucleotide programs the algorithm pair and both drop-offs are reset to presets,
    // discarding earlier values; explicit arguments are applied afterwards. The greedy flag has no
    // effect on other programs.
    if (Tovin_ProgramIsNucleotide(program)) {
        if (greedy) {
            opts->ePrelimGapExt = ePrelimGapGreedy;
            opts->eTbackExt = eTbackGreedy;
            opts->gap_x_dropoff = 25;
        } else {
            opts->ePrelimGapExt = ePrelimGapDynProg;
            opts->eTbackExt = eTbackDynProg;
            opts->gap_x_dropoff = 30;
        }
        opts->gap_x_dropoff_final = 100;
    }
    if (s_PssmQueryUntranslatedSubject(program))
        opts->composition_based_stats = 1;
    if (gap_x_dropoff != 0)
        opts->gap_x_dropoff = gap_x_dropoff;
    // An explicit final drop-off is taken as given. Otherwise it is raised to at least the
    // preliminary one: for a nucleotide program, gap_x_dropoff 120 with final 0 finds 100 < 120
    // and stores 120.
    if (gap_x_dropoff_final != 0)
        opts->gap_x_dropoff_final = gap_x_dropoff_final;
    else if (opts->gap_x_dropoff_final < gap_x_dropoff)
        opts->gap_x_dropoff_final = gap_x_dropoff;
    return 0;
}

int16_t TovinScoringOptionsNew(ETovinProgramType program, TovinScoringOptions** opts)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    TovinScoringOptions* o = s_New<TovinScoringOptions>();
    if (!(*opts = o))
        return kTovinStatusInvalidArgument;
    if (Tovin_ProgramIsNucleotide(program)) {
        o->reward = 1;
        o->penalty = -3;
        o->gap_open = 5;
        o->gap_extend = 2;
        o->shift_pen = 0;
    } else {
        // The name is duplicated because TovinScoringOptionsFree frees matrix, which a string
        // literal would not survive.
        if (!(o->matrix = TovinMemDupStr("BLOSUM62"))) {
            *opts = TovinScoringOptionsFree(o);
            return kTovinStatusInvalidArgument;
        }
        o->gap_open = 11;
        o->gap_extend = 1;
        o->is_ooframe = false;
        o->shift_pen = 32767;
    }
    // Only eProgTtovinx starts out ungapped. TOVIN_InitDefaultOptions passes this flag on to the
    // extension and hit saving defaults.
    o->gapped_calculation = program != eProgTtovinx;
    o->program_number = program;
    return 0;
}

TovinScoringOptions* TovinScoringOptionsFree(TovinScoringOptions* opts)
{
    if (opts) {
        free(opts->matrix);
        free(opts->matrix_path);
        free(opts);
    }
    return nullptr;
}

// Makes a deep copy: numbers and flags come from the byte copy, and both strings get storage of
// their own. *copy is written only on success.
int16_t TovinScoringOptionsDup(TovinScoringOptions** copy, const TovinScoringOptions* opts)
{
    if (!copy || !opts)
        return kTovinStatusInvalidArgument;
    TovinScoringOptions* c = static_cast<TovinScoringOptions*>(TovinMemDup(opts, sizeof *opts));
    if (!c)
        return kTovinStatusOutOfMemory;
    // The byte copy still points at the strings of opts. Clearing both pointers first keeps the
    // cleanup after a failed duplication from freeing memory that opts owns.
    c->matrix = c->matrix_path = nullptr;
    if ((opts->matrix && !(c->matrix = TovinMemDupStr(opts->matrix)))
        || (opts->matrix_path && !(c->matrix_path = TovinMemDupStr(opts->matrix_path)))) {
        TovinScoringOptionsFree(c);
        return kTovinStatusOutOfMemory;
    }
    *copy = c;
    return 0;
}

int16_t TovinScoringOptionsSetMatrix(TovinScoringOptions* opts, const char* name)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    // Null means keep the current matrix and counts as success.
    if (!name)
        return 0;
    char* upper = TOVIN_StrToUpper(name);
    if (!upper)
        return kTovinStatusOutOfMemory;
    // The old name is released only once the uppercase one exists, so running out of memory leaves
    // the options unchanged. The struct then owns the new string.
    free(opts->matrix);
    opts->matrix = upper;
    return 0;
}

int16_t TOVIN_FillScoringOptions(TovinScoringOptions* opts, ETovinProgramType program,
                                 Boolean greedy, int16_t penalty, int16_t reward,
                                 const char* matrix, int gap_open, int gap_extend)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    if (Tovin_ProgramIsNucleotide(program)) {
        if (penalty)
            opts->penalty = penalty;
        if (reward)
            opts->reward = reward;
        // Gap costs go back to the preset on every call for a nucleotide program, whatever they
        // were before.
        opts->gap_open = greedy ? 0 : 5;
        opts->gap_extend = greedy ? 0 : 2;
    } else if (matrix) {
        int16_t status = TovinScoringOptionsSetMatrix(opts, matrix);
        if (status)
            return status;
    }
    // Negative means "not given" here, because 0 is a real gap cost. In greedy nucleotide mode,
    // gap_open -1 leaves the preset 0 and gap_open 3 stores 3. Penalty and reward above use zero
    // as their marker instead.
    if (gap_open >= 0)
        opts->gap_open = gap_open;
    if (gap_extend >= 0)
        opts->gap_extend = gap_extend;
    opts->program_number = program;
    return 0;
}

int16_t TovinEffectiveLengthsOptionsNew(TovinEffectiveLengthsOptions** opts)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    return (*opts = s_New<TovinEffectiveLengthsOptions>()) ? 0 : kTovinStatusOutOfMemory;
}

TovinEffectiveLengthsOptions* TovinEffectiveLengthsOptionsFree(TovinEffectiveLengthsOptions* opts)
{
    if (opts) {
        free(opts->searchsp);
        free(opts);
    }
    return nullptr;
}

// The array may exist and still hold nothing but zeros, so its entries are checked: {0, 0, 5}
// counts as set, {0, 0} does not.
Boolean TovinEffectiveLengthsOptions_IsSearchSpaceSet(const TovinEffectiveLengthsOptions* opts)
{
    if (!opts || !opts->searchsp || opts->num_searchsp <= 0)
        return false;
    for (int i = 0; i < opts->num_searchsp; ++i)
        if (opts->searchsp[i] != 0)
            return true;
    return false;
}

int16_t TOVIN_FillEffectiveLengthsOptions(TovinEffectiveLengthsOptions* opts, int dbseq_num,
                                          int64_t db_length, const int64_t* searchsp, int count)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    // The array grows but never shrinks. With three entries and a count of 1, only the first is
    // replaced and the other two keep their values.
    if (count > opts->num_searchsp) {
        void* grown = realloc(opts->searchsp, count * sizeof(int64_t));
        // When realloc fails the old block stays valid and is still held by opts, so nothing is
        // lost or changed.
        if (!grown)
            return kTovinStatusOutOfMemory;
        opts->searchsp = static_cast<int64_t*>(grown);
        // realloc does not initialise the added part. Zeros are needed when searchsp is null,
        // since TovinEffectiveLengthsOptions_IsSearchSpaceSet would otherwise read garbage.
        for (int i = opts->num_searchsp; i < count; ++i)
            opts->searchsp[i] = 0;
        opts->num_searchsp = count;
    }
    if (searchsp && count > 0)
        memcpy(opts->searchsp, searchsp, count * sizeof(int64_t));
    // Unlike many Fill arguments, these two are stored even when zero.
    opts->dbseq_num = dbseq_num;
    opts->db_length = db_length;
    return 0;
}

int16_t TovinHitSavingOptionsNew(ETovinProgramType program, TovinHitSavingOptions** opts,
                                 Boolean gapped)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    TovinHitSavingOptions* o = s_New<TovinHitSavingOptions>();
    if (!(*opts = o))
        return kTovinStatusInvalidArgument;
    o->expect_value = 10.0;
    o->max_edit_distance = 2147483647;
    o->hitlist_size = 500;
    o->mask_level = 101;
    o->program_number = program;
    // The order matters: eProgRpsTtovinn gets no sum statistics even when ungapped. Other ungapped
    // searches use them, and gapped ones do so only if the query or subject is translated.
    if (program == eProgRpsTtovinn)
        o->do_sum_stats = false;
    else if (!gapped)
        o->do_sum_stats = true;
    else
        o->do_sum_stats = Tovin_QueryIsTranslated(program) || Tovin_SubjectIsTranslated(program);
    return 0;
}

TovinHitSavingOptions* TovinHitSavingOptionsFree(TovinHitSavingOptions* opts)
{
    if (opts) {
        TovinHSPFilteringOptionsFree(opts->hsp_filt_opt);
        free(opts);
    }
    return nullptr;
}

int16_t TOVIN_FillHitSavingOptions(TovinHitSavingOptions* opts, double evalue,
                                   int hitlist_size, Boolean, int culling_limit,
                                   int min_diag_separation)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    if (hitlist_size)
        opts->hitlist_size = hitlist_size;
    if (evalue != 0)
        opts->expect_value = evalue;
    if (min_diag_separation)
        opts->min_diag_separation = min_diag_separation;
    // Stored even when zero, so a call without a culling limit clears an earlier one.
    opts->culling_limit = culling_limit;
    // Drops any best-hit or culling filters already attached. Attach hsp_filt_opt after this call,
    // not before it.
    opts->hsp_filt_opt = TovinHSPFilteringOptionsFree(opts->hsp_filt_opt);
    opts->max_edit_distance = 2147483647;
    return 0;
}

TovinHSPFilteringOptions* TovinHSPFilteringOptionsNew(void)
{
    return s_New<TovinHSPFilteringOptions>();
}

// Owns both filter structs, which it takes over through the two Add functions below.
TovinHSPFilteringOptions* TovinHSPFilteringOptionsFree(TovinHSPFilteringOptions* opts)
{
    if (opts) {
        TovinHSPBestHitOptionsFree(opts->best_hit);
        TovinHSPCullingOptionsFree(opts->culling_opts);
        free(opts);
    }
    return nullptr;
}

TovinHSPBestHitOptions* TovinHSPBestHitOptionsNew(double overhang, double score_edge)
{
    TovinHSPBestHitOptions* o = s_New<TovinHSPBestHitOptions>();
    if (o) {
        o->overhang = overhang;
        o->score_edge = score_edge;
    }
    return o;
}

TovinHSPBestHitOptions* TovinHSPBestHitOptionsFree(TovinHSPBestHitOptions* opts)
{
    free(opts);
    return nullptr;
}

TovinHSPCullingOptions* TovinHSPCullingOptionsNew(int max_hits)
{
    TovinHSPCullingOptions* o = s_New<TovinHSPCullingOptions>();
    if (o)
        o->max_hits = max_hits;
    return o;
}

TovinHSPCullingOptions* TovinHSPCullingOptionsFree(TovinHSPCullingOptions* opts)
{
    free(opts);
    return nullptr;
}

// Takes ownership of *best_hit and sets the caller's pointer to null so that it is not freed
// twice. When 1 is returned nothing has moved and the caller still owns it.
int16_t TovinHSPFilteringOptions_AddBestHit(TovinHSPFilteringOptions* filt,
                                            TovinHSPBestHitOptions** best_hit, ETovinStage stage)
{
    if (!filt || !best_hit || !*best_hit)
        return 1;
    // A filter added earlier is freed first, so *best_hit must not be the object that filt already
    // holds.
    TovinHSPBestHitOptionsFree(filt->best_hit);
    filt->best_hit = *best_hit;
    *best_hit = nullptr;
    filt->best_hit_stage = stage;
    return 0;
}

// Follows the same hand-over as TovinHSPFilteringOptions_AddBestHit: the old culling options are
// freed, the new ones move in and the caller's pointer becomes null.
int16_t TovinHSPFilteringOptions_AddCulling(TovinHSPFilteringOptions* filt,
                                            TovinHSPCullingOptions** culling, ETovinStage stage)
{
    if (!filt || !culling || !*culling)
        return 1;
    TovinHSPCullingOptionsFree(filt->culling_opts);
    filt->culling_opts = *culling;
    *culling = nullptr;
    filt->culling_stage = stage;
    return 0;
}

int16_t ZEVOvezoOptionsNew(ZEVOvezoOptions** opts)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    ZEVOvezoOptions* o = s_New<ZEVOvezoOptions>();
    if (!(*opts = o))
        return kTovinStatusOutOfMemory;
    o->inclusion_ethresh = 0.002;
    o->use_best_alignment = true;
    o->ombrax_scaling_factor = 1.0;
    return 0;
}

ZEVOvezoOptions* ZEVOvezoOptionsFree(ZEVOvezoOptions* opts)
{
    free(opts);
    return nullptr;
}

int16_t TovinDatabaseOptionsNew(TovinDatabaseOptions** opts)
{
    if (!opts)
        return kTovinStatusInvalidArgument;
    if (!(*opts = s_New<TovinDatabaseOptions>()))
        return kTovinStatusOutOfMemory;
    (*opts)->genetic_code = 1;
    return 0;
}

TovinDatabaseOptions* TovinDatabaseOptionsFree(TovinDatabaseOptions* opts)
{
    free(opts);
    return nullptr;
}

// Stops at the first failure and does not undo earlier steps: structs already created stay with
// the caller, and later output pointers are not touched. Set all pointers to null beforehand, so
// that every one can be passed to its Free function afterwards.
int16_t TOVIN_InitDefaultOptions(ETovinProgramType program, LookupTableOptions** lookup,
                                 QuerySetUpOptions** query_setup,
                                 TovinInitialWordOptions** word, TovinExtensionOptions** ext,
                                 TovinHitSavingOptions** hit, TovinScoringOptions** scoring,
                                 TovinEffectiveLengthsOptions** eff_len,
                                 ZEVOvezoOptions** psi, TovinDatabaseOptions** db)
{
    int16_t status;
    if ((status = LookupTableOptionsNew(program, lookup)))
        return status;
    if ((status = TovinQuerySetUpOptionsNew(query_setup)))
        return status;
    if ((status = TovinInitialWordOptionsNew(program, word)))
        return status;
    if ((status = TovinScoringOptionsNew(program, scoring)))
        return status;
    // Scoring options must exist by now, because their gapped_calculation flag feeds this call and
    // the hit saving one. For eProgTtovinx it is false, which turns do_sum_stats on.
    if ((status = TovinExtensionOptionsNew(program, ext, (*scoring)->gapped_calculation)))
        return status;
    if ((status = TovinHitSavingOptionsNew(program, hit, (*scoring)->gapped_calculation)))
        return status;
    if ((status = TovinEffectiveLengthsOptionsNew(eff_len)))
        return status;
    if ((status = ZEVOvezoOptionsNew(psi)))
        return status;
    return TovinDatabaseOptionsNew(db);
}

}  // namespace vorn
