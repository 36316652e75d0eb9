// Option records, their validation messages and the filter strings.
#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_validate.hpp>

#include <gtest/gtest.h>

#include <cmath>

#include <string>

using namespace vorn;

// Hands back the text of a message and releases it in one step, for every test here that checks
// wording. The pointer comes in by reference and is overwritten with what the free returns, so one
// variable can serve several checks in a row. A null message gives an empty string, which is how
// the rows that expect success are compared.
static std::string s_First(Tovin_Message*& m)
{
    // The text belongs to the message, so it is copied before the free on the next line.
    std::string text = m ? m->text : "";
    m = Tovin_MessageFree(m);
    return text;
}

// Checks defaults at two levels: the lookup record alone for each listed program, then the full
// set of records for one program, which is afterwards changed step by step to see what validation
// accepts.
TEST(Options, ProgramDefaults)
{
    // Each row gives the program, then the expected lookup type, word size and threshold. The
    // thresholds are compared for exact equality, which holds because they are whole numbers that
    // a double stores exactly.
    struct { ETovinProgramType p; int lut, word; double threshold; } lookup[] = {
        {eProgTovinn, 0, 28, 0}, {eProgMapping, 0, 28, 0}, {eProgRpsTovin, 7, 3, 11},
        {eProgRpsTtovinn, 7, 3, 13}, {eProgPhiTovinp, 5, 0, 0}, {eProgPhiTovinn, 6, 0, 0},
        {eProgTovinp, 3, 3, 11}, {eProgTovinx, 3, 3, 12}, {eProgTtovinn, 3, 3, 13},
        {eProgTtovinx, 3, 3, 13}, {eProgZevOvezo, 3, 3, 0}, {eProgPsiTtovinn, 3, 3, 0},
    };
    for (auto& c : lookup) {
        LookupTableOptions* o = nullptr;
        // A fatal assertion, because the checks below dereference the record; the plain
        // expectations let the loop go on and print the program that failed.
        ASSERT_EQ(LookupTableOptionsNew(c.p, &o), 0);
        EXPECT_EQ(o->lut_type, c.lut) << c.p;
        EXPECT_EQ(o->word_size, c.word) << c.p;
        EXPECT_EQ(o->threshold, c.threshold) << c.p;
        LookupTableOptionsFree(o);
    }

    LookupTableOptions* lookup_o;
    QuerySetUpOptions* qs;
    TovinInitialWordOptions* word;
    TovinExtensionOptions* ext;
    TovinHitSavingOptions* hit;
    TovinScoringOptions* scoring;
    TovinEffectiveLengthsOptions* eff;
    ZEVOvezoOptions* psi;
    TovinDatabaseOptions* db;
    // Nine records are allocated through the out parameters and each is freed separately further
    // down. The pointers start uninitialised, so the test must stop here if the call fails.
    ASSERT_EQ(TOVIN_InitDefaultOptions(eProgRpsTovin, &lookup_o, &qs, &word, &ext, &hit, &scoring,
                                       &eff, &psi, &db), 0);
    EXPECT_STREQ(scoring->matrix, "BLOSUM62");
    // Two values are folded into one comparison: gap open 11 and gap extend 1 give 11 * 100 + 1 =
    // 1101.
    EXPECT_EQ(scoring->gap_open * 100 + scoring->gap_extend, 1101);
    EXPECT_EQ(scoring->shift_pen, 32767);
    EXPECT_TRUE(scoring->gapped_calculation);
    EXPECT_EQ(word->gap_trigger, 22.0);
    EXPECT_EQ(word->window_size, 40);
    EXPECT_EQ(word->x_dropoff, 7.0);
    EXPECT_EQ(ext->gap_x_dropoff, 15.0);
    EXPECT_EQ(ext->gap_x_dropoff_final, 25.0);
    EXPECT_EQ(ext->composition_based_stats, 0);
    EXPECT_EQ(hit->expect_value, 10.0);
    EXPECT_EQ(hit->hitlist_size, 500);
    EXPECT_EQ(hit->mask_level, 101);
    EXPECT_EQ(hit->max_edit_distance, 2147483647);
    EXPECT_FALSE(hit->do_sum_stats);
    EXPECT_EQ(qs->genetic_code, 1);
    EXPECT_TRUE(STovinFilterOptionsNoFiltering(qs->filtering_options));
    EXPECT_EQ(psi->inclusion_ethresh, 0.002);
    EXPECT_EQ(db->genetic_code, 1);
    // The untouched defaults must pass as a set. The null message argument shows that a caller may
    // ask for the status alone.
    EXPECT_EQ(TOVIN_ValidateOptions(eProgRpsTovin, ext, scoring, lookup_o, word, hit, nullptr), 0);

    // rpstovin needs neither word size nor threshold of its own.
    lookup_o->word_size = 0;
    lookup_o->threshold = 0;
    EXPECT_EQ(LookupTableOptionsValidate(eProgRpsTovin, lookup_o, nullptr), 0);
    // Composition statistics pass while the gapped flag is still on, so the 202 that follows the
    // next change can only come from switching that flag off.
    ext->composition_based_stats = 1;
    EXPECT_EQ(TOVIN_ValidateOptions(eProgRpsTovin, ext, scoring, lookup_o, word, hit, nullptr), 0);
    scoring->gapped_calculation = false;
    Tovin_Message* m = nullptr;
    EXPECT_EQ(TOVIN_ValidateOptions(eProgRpsTovin, ext, scoring, lookup_o, word, hit, &m), 202);
    // The level has to be read before the text, since fetching the text frees the message.
    EXPECT_EQ(m->level, eSeverityWarning);
    EXPECT_EQ(s_First(m), "Compositional adjustments are only supported for gapped searches");

    LookupTableOptionsFree(lookup_o); TovinQuerySetUpOptionsFree(qs);
    TovinInitialWordOptionsFree(word); TovinExtensionOptionsFree(ext);
    TovinHitSavingOptionsFree(hit); TovinScoringOptionsFree(scoring);
    TovinEffectiveLengthsOptionsFree(eff); ZEVOvezoOptionsFree(psi); TovinDatabaseOptionsFree(db);

    TovinExtensionOptions* zev = nullptr;
    // With gapped mode on, this program starts with composition statistics at 1, whereas the
    // rpstovin record above starts at 0.
    TovinExtensionOptionsNew(eProgZevOvezo, &zev, true);
    EXPECT_EQ(zev->composition_based_stats, 1);
    TovinExtensionOptionsFree(zev);
    TovinHitSavingOptions* hx = nullptr;
    // Sum statistics come on by default for tovinx when gapped and for tovinp when ungapped; the
    // rpstovin defaults above leave them off. The pointer is reused, so each record is freed
    // before the next one is made.
    TovinHitSavingOptionsNew(eProgTovinx, &hx, true);
    EXPECT_TRUE(hx->do_sum_stats);
    TovinHitSavingOptionsFree(hx);
    TovinHitSavingOptionsNew(eProgTovinp, &hx, false);
    EXPECT_TRUE(hx->do_sum_stats);
    TovinHitSavingOptionsFree(hx);
}

// Covers the helpers that suggest or fill in values: which arguments mean "keep the default",
// which are adjusted, and which leave the output alone.
TEST(Options, FillersAndSuggestions)
{
    double t = 0;
    // Matrix names match without regard to case: lower-case blosum45 gets its own 14 instead of
    // the 11 that an unknown name falls back to. The BLOSUM62 rows agree with the default
    // thresholds of the same programs in the test above.
    struct { ETovinProgramType p; const char* m; double want; } thresholds[] = {
        {eProgTovinx, "BLOSUM62", 12}, {eProgTtovinn, "BLOSUM62", 13},
        {eProgTtovinx, "BLOSUM62", 13}, {eProgTovinp, "blosum45", 14},
        {eProgTovinp, "IDENTITY", 27}, {eProgTovinp, "other", 11},
    };
    for (auto& c : thresholds) {
        EXPECT_EQ(TOVIN_GetSuggestedThreshold(c.p, c.m, &t), 0);
        EXPECT_EQ(t, c.want) << c.m;
    }
    // The marker -5 shows that a tovinn query succeeds without writing a threshold. A caller must
    // therefore initialise the variable, as status 0 does not mean it was set.
    t = -5;
    EXPECT_EQ(TOVIN_GetSuggestedThreshold(eProgTovinn, "BLOSUM62", &t), 0);
    EXPECT_EQ(t, -5);
    // A missing matrix name is an error with its own status, unlike an unknown name, which still
    // succeeds.
    EXPECT_EQ(TOVIN_GetSuggestedThreshold(eProgTovinp, nullptr, &t), 75);
    int w = 0;
    TOVIN_GetSuggestedWindowSize(eProgTovinp, "pam30", &w);
    EXPECT_EQ(w, 15);

    TovinExtensionOptions* ext = nullptr;
    TovinExtensionOptionsNew(eProgTovinp, &ext, true);
    // Zeros keep the defaults: dropoff 15 and final dropoff 25 read as 15 * 100 + 25 = 1525.
    TOVIN_FillExtensionOptions(ext, eProgTovinp, 0, 0, 0);
    EXPECT_EQ(ext->gap_x_dropoff * 100 + ext->gap_x_dropoff_final, 1525);
    // Only one dropoff is given, as 40, yet the sum is 40 * 100 + 40 = 4040: the final dropoff
    // rises from 25 to 40 so that it does not stay below the first.
    TOVIN_FillExtensionOptions(ext, eProgTovinp, 0, 40, 0);
    EXPECT_EQ(ext->gap_x_dropoff * 100 + ext->gap_x_dropoff_final, 4040);
    TovinExtensionOptionsFree(ext);

    TovinScoringOptions* s = nullptr;
    TovinScoringOptionsNew(eProgTovinp, &s);
    // The setter stores the name in upper case, which the copy below then inherits.
    TovinScoringOptionsSetMatrix(s, "blosum62");
    EXPECT_STREQ(s->matrix, "BLOSUM62");
    TovinScoringOptions* copy = nullptr;
    ASSERT_EQ(TovinScoringOptionsDup(&copy, s), 0);
    // The copy must own its own string: both records are freed below, and a shared pointer would
    // be freed twice.
    EXPECT_NE(copy->matrix, s->matrix);
    EXPECT_STREQ(copy->matrix, "BLOSUM62");
    TovinScoringOptionsFree(copy);
    TovinScoringOptionsFree(s);

    LookupTableOptions* l = nullptr;
    LookupTableOptionsNew(eProgTovinp, &l);
    // Word size 6 moves tovinp to lookup type 4, the type that validation demands for words above
    // 5. The -1 clears the threshold, taking it from the default 11 to 0.
    TOVIN_FillLookupTableOptions(l, eProgTovinp, false, 6, -1);
    EXPECT_EQ(l->lut_type, 4);
    EXPECT_EQ(l->threshold, 0);
    LookupTableOptionsFree(l);

    TovinEffectiveLengthsOptions* e = nullptr;
    TovinEffectiveLengthsOptionsNew(&e);
    EXPECT_FALSE(TovinEffectiveLengthsOptions_IsSearchSpaceSet(e));
    // The first entry is zero and the second is not. The search space still counts as set, so the
    // check must look past the first element.
    int64_t sp[] = {0, 7};
    ASSERT_EQ(TOVIN_FillEffectiveLengthsOptions(e, 5, 1000, sp, 2), 0);
    EXPECT_TRUE(TovinEffectiveLengthsOptions_IsSearchSpaceSet(e));
    EXPECT_EQ(e->num_searchsp, 2);
    TovinEffectiveLengthsOptionsFree(e);
}

// Builds a filter record holding only what is asked for, starting from no filtering at all. The
// caller owns the result and frees it with STovinFilterOptionsFree.
static STovinFilterOptions* s_Filter(int dust_level, const char* repeat_db)
{
    STovinFilterOptions* f = nullptr;
    STovinFilterOptionsNew(&f, eFilterNone);
    // Level 0 leaves the dust record out entirely, which is different from a record whose level is
    // 0; the merge test relies on this for its one-sided rows.
    if (dust_level) {
        SDustOptionsNew(&f->dust_options);
        f->dust_options->dust_level = dust_level;
    }
    // The address of the pointer is passed, with no separate allocation here, so the call can put
    // a repeat record in place itself.
    if (repeat_db)
        SRepeatFilterOptionsResetDB(&f->repeat_filter_options, repeat_db);
    return f;
}

// Checks which side wins when two filter records are combined. The result is a third record, freed
// separately from both inputs.
TEST(Options, MergingFilterRecords)
{
    // Columns are the first level, the second level and the merged one. A first level of 20 gives
    // way to the second's 30, while 25 stands against the same 30. Where one side has no dust
    // record, the other side's level is taken.
    struct { int a, b, want; } dust[] = {{20, 30, 30}, {25, 30, 25}, {0, 30, 30}, {25, 0, 25}};
    for (auto& c : dust) {
        STovinFilterOptions *a = s_Filter(c.a, nullptr), *b = s_Filter(c.b, nullptr), *r = nullptr;
        ASSERT_EQ(STovinFilterOptionsMerge(&r, a, b), 0);
        EXPECT_EQ(r->dust_options->dust_level, c.want);
        STovinFilterOptionsFree(a); STovinFilterOptionsFree(b); STovinFilterOptionsFree(r);
    }
    STovinFilterOptions *a = s_Filter(0, "first"), *b = s_Filter(0, "second"), *r = nullptr;
    // Set on the first record only, so the merged flag shows that one side is enough.
    a->mask_at_hash = true;
    ASSERT_EQ(STovinFilterOptionsMerge(&r, a, b), 0);
    // With both databases named, the second one wins, unlike the dust level, where a 25 on the
    // first side was kept.
    EXPECT_STREQ(r->repeat_filter_options->database, "second");
    EXPECT_TRUE(r->mask_at_hash);
    STovinFilterOptionsFree(a); STovinFilterOptionsFree(b); STovinFilterOptionsFree(r);
    // An invalid non-null pointer goes in so that the null afterwards proves the merge wrote its
    // output. Merging two nulls succeeds and yields null, not an empty record.
    r = reinterpret_cast<STovinFilterOptions*>(1);
    ASSERT_EQ(STovinFilterOptionsMerge(&r, nullptr, nullptr), 0);
    EXPECT_EQ(r, nullptr);
}

// Table-driven check of the combined validator: each row makes one change to a program's default
// options and states the status and the full message expected.
TEST(Validation, Messages)
{
    struct {
        ETovinProgramType p;
        // A plain function pointer, so the lambdas in the table must not capture anything. The
        // parameters are extension, scoring, lookup, word and hit options, in the order the
        // validator takes them; a lambda names only those it changes.
        void (*change)(TovinExtensionOptions*, TovinScoringOptions*, LookupTableOptions*,
                       TovinInitialWordOptions*, TovinHitSavingOptions*);
        int16_t status;
        // Compared as a whole, including line breaks and trailing spaces in the lists of supported
        // values. Rows with status 0 use an empty string, meaning that no message was produced.
        const char* text;
    } cases[] = {
        {eProgTovinp, [](auto*, auto*, auto* l, auto*, auto*) { l->threshold = 0; }, 202,
         "Non-zero threshold required"},
        {eProgTovinp, [](auto*, auto*, auto* l, auto*, auto*) { l->word_size = 6; }, 202,
         "Tovinp, Tovinx or Ttovinn with word size > 5 requires a compressed alphabet lookup table"},
        {eProgTovinp, [](auto*, auto*, auto* l, auto*, auto*) { l->word_size = 6; l->lut_type = 4; },
         0, ""},
        {eProgTovinp, [](auto*, auto*, auto* l, auto*, auto*) { l->lut_type = 4; }, 202,
         "Compressed alphabet lookup table requires word size 6 or 7"},
        {eProgTovinp, [](auto* e, auto*, auto*, auto*, auto*) { e->ePrelimGapExt = 1; }, 201,
         "Greedy extension only supported for TOVINN"},
        {eProgTovinp, [](auto* e, auto*, auto*, auto*, auto*) { e->eTbackExt = 3; }, 202,
         "Score-only and traceback Smith-Waterman must both be specified"},
        {eProgTovinp, [](auto*, auto* s, auto*, auto*, auto*) { s->gap_extend = 3; }, 202,
         "Gap existence and extension values of 11 and 3 not supported for BLOSUM62\n"
         "supported values are:\n32767, 32767\n11, 2\n10, 2\n9, 2\n8, 2\n7, 2\n6, 2\n13, 1\n"
         "12, 1\n11, 1\n10, 1\n9, 1\n"},
        {eProgTovinx, [](auto*, auto* s, auto*, auto*, auto*) { TovinScoringOptionsSetMatrix(s, "IDENTITY"); s->gap_open = 15; s->gap_extend = 2; },
         202, "IDENTITY is not a supported matrix, supported matrices are:\nBLOSUM80 \nBLOSUM62 \n"
              "BLOSUM50 \nBLOSUM45 \nPAM250 \nBLOSUM90 \nPAM30 \nPAM70 \n"},
        {eProgTovinp, [](auto*, auto* s, auto*, auto*, auto*) { s->is_ooframe = true; }, 201,
         "Out-of-frame only permitted for tovinx and ttovinn"},
        {eProgTovinp, [](auto*, auto*, auto*, auto* w, auto*) { w->x_dropoff = 0; }, 202,
         "x_dropoff must be greater than zero"},
        {eProgRpsTovin, [](auto*, auto*, auto*, auto* w, auto*) { w->window_size = -1000; }, 202,
         "window_size must be between 0 and 536870911"},
        {eProgRpsTovin, [](auto*, auto*, auto*, auto* w, auto*) { w->window_size = 536870912; },
         202, "window_size must be between 0 and 536870911"},
        {eProgRpsTovin, [](auto*, auto*, auto*, auto* w, auto*) { w->window_size = 536870911; },
         0, ""},
        {eProgTovinp, [](auto*, auto*, auto*, auto*, auto* h) { h->hitlist_size = 0; }, 202,
         "No hits are being saved"},
        {eProgTovinp, [](auto*, auto*, auto*, auto*, auto* h) { h->expect_value = 0; h->cutoff_score = 25; },
         0, ""},
        {eProgTovinp, [](auto*, auto*, auto*, auto*, auto* h) { h->expect_value = 0; }, 202,
         "expect value or cutoff score must be greater than zero"},
        // Not-a-number is refused as zero is.
        {eProgRpsTovin, [](auto*, auto*, auto*, auto*, auto* h) { h->expect_value = std::nan(""); },
         202, "expect value or cutoff score must be greater than zero"},
        {eProgTovinp, [](auto*, auto*, auto*, auto* w, auto*) { w->x_dropoff = std::nan(""); }, 202,
         "x_dropoff must be greater than zero"},
        {eProgRpsTovin, [](auto*, auto*, auto*, auto* w, auto*) { w->gap_trigger = 1e308; }, 202,
         "gap_trigger must be between 0 and 1000000"},
        {eProgRpsTovin, [](auto*, auto*, auto*, auto* w, auto*) { w->gap_trigger = HUGE_VAL; }, 202,
         "gap_trigger must be between 0 and 1000000"},
        {eProgRpsTovin, [](auto*, auto*, auto*, auto* w, auto*) { w->gap_trigger = std::nan(""); },
         202, "gap_trigger must be between 0 and 1000000"},
        {eProgRpsTovin, [](auto*, auto*, auto*, auto* w, auto*) { w->gap_trigger = -1; }, 202,
         "gap_trigger must be between 0 and 1000000"},
        {eProgRpsTovin, [](auto*, auto*, auto*, auto* w, auto*) { w->gap_trigger = 1e6; }, 0, ""},
        {eProgTovinp, [](auto*, auto*, auto*, auto*, auto* h) { h->longest_intron = 5; }, 201,
         "Uneven gap linking of HSPs is allowed for tovinx, ttovinn, and psittovinn only"},
        {eProgTovinp, [](auto*, auto*, auto*, auto*, auto* h) { h->culling_limit = -1; }, 202,
         "culling limit must be greater than or equal to zero"},
        {eProgTovinp, [](auto*, auto*, auto*, auto*, auto* h) {
             // The filtering record is hung on the hit options, so it is released along with them
             // at the end of the loop body.
             h->hsp_filt_opt = TovinHSPFilteringOptionsNew();
             // 0.5 is the overhang that the best-hit validator also refuses in a later test, where
             // 0.1 passes.
             h->hsp_filt_opt->best_hit = TovinHSPBestHitOptionsNew(0.5, 0.1); },
         202, "HSP Filtering options invalid"},
        {eProgTovinn, [](auto* e, auto*, auto*, auto*, auto*) { e->composition_based_stats = 1; }, 202,
         "Compositional adjustments are only supported with tovinp, tovinx, or ttovinn"},
        {eProgTovinn, [](auto*, auto* s, auto*, auto*, auto*) { s->penalty = 1; }, 202,
         "TOVINN penalty must be negative"},
        {eProgTovinn, [](auto*, auto*, auto* l, auto*, auto*) { l->word_size = 3; }, 202,
         "Word-size must be 4 or greater for nucleotide comparison"},
        {eProgTovinn, [](auto*, auto* s, auto*, auto*, auto*) { s->gap_open = 0; s->gap_extend = 0; }, 202,
         "Greedy extension must be used if gap existence and extension options are zero"},
        {eProgTtovinx, [](auto*, auto* s, auto*, auto*, auto*) { s->gapped_calculation = true; }, 201,
         "Gapped search is not allowed for ttovinx"},
        {eProgTovinp, [](auto*, auto* s, auto* l, auto*, auto*) { TovinScoringOptionsSetMatrix(s, "identity"); s->gap_open = 15; s->gap_extend = 2; l->word_size = 6; l->lut_type = 4; },
         202, "Word size larger than 5 is not supported for the identity scoring matrix"},
        {eProgTovinx, [](auto*, auto*, auto* l, auto*, auto*) { l->word_size = 8; l->lut_type = 4; }, 202,
         "Word-size must be less than 8 for a ttovinn, tovinp or tovinx search"},
        {eProgRpsTtovinn, [](auto*, auto*, auto* l, auto*, auto*) { l->word_size = 6; }, 202,
         "Word-size must be less than 6 for protein comparison"},
        {eProgTovinp, [](auto*, auto*, auto* l, auto*, auto*) { l->db_filter = true; }, 202,
         "The limit_lookup option can only be used for nucleotide searches"},
    };
    // Every row starts from fresh defaults, so a change cannot leak into the next row and the
    // message can be blamed on that change alone.
    for (auto& c : cases) {
        LookupTableOptions* l; QuerySetUpOptions* q; TovinInitialWordOptions* w;
        TovinExtensionOptions* e; TovinHitSavingOptions* h; TovinScoringOptions* s;
        TovinEffectiveLengthsOptions* ef; ZEVOvezoOptions* z; TovinDatabaseOptions* d;
        ASSERT_EQ(TOVIN_InitDefaultOptions(c.p, &l, &q, &w, &e, &h, &s, &ef, &z, &d), 0);
        // The callback's argument order differs from that of the initialiser just above; both must
        // be kept in step with their own signatures when a record type is added.
        c.change(e, s, l, w, h);
        // Starts as null because a passing validation leaves nothing to read, and the text helper
        // then returns the empty string the row expects.
        Tovin_Message* m = nullptr;
        EXPECT_EQ(TOVIN_ValidateOptions(c.p, e, s, l, w, h, &m), c.status) << c.text;
        EXPECT_EQ(s_First(m), c.text);
        LookupTableOptionsFree(l); TovinQuerySetUpOptionsFree(q); TovinInitialWordOptionsFree(w);
        TovinExtensionOptionsFree(e); TovinHitSavingOptionsFree(h); TovinScoringOptionsFree(s);
        TovinEffectiveLengthsOptionsFree(ef); ZEVOvezoOptionsFree(z); TovinDatabaseOptionsFree(d);
    }
    // A null record has its own status, distinct from the 201 and 202 given for bad option values.
    EXPECT_EQ(TovinHitSavingOptionsValidate(eProgTovinp, nullptr, nullptr), 75);
}

// Walks one filter record through a series of edits, so that each step removes the complaint just
// seen and exposes the next. The iteration options and the hit filtering options then get the same
// treatment.
TEST(Validation, FiltersPsiAndHspFiltering)
{
    Tovin_Message* m = nullptr;
    EXPECT_EQ(STovinFilterOptionsValidate(eProgTovinp, nullptr, &m), 75);
    EXPECT_EQ(s_First(m), "STovinFilterOptionsValidate: NULL filter_options");
    // Dust and repeat filtering are both wrong for tovinp, which lets the next checks show that
    // only the repeat complaint is reported.
    STovinFilterOptions* f = s_Filter(20, "db");
    EXPECT_EQ(STovinFilterOptionsValidate(eProgTovinp, f, &m), 201);
    // Validation stops at the first problem instead of chaining a second message. This must be
    // read before the text helper frees the message.
    EXPECT_EQ(m->next_message, nullptr);
    EXPECT_EQ(s_First(m), "STovinFilterOptionsValidate: Repeat filtering only supported with tovinn");
    // The string is released by hand and the field cleared, so that freeing the repeat record
    // below does not release it a second time.
    free(f->repeat_filter_options->database);
    f->repeat_filter_options->database = nullptr;
    // Under tovinn repeat filtering is allowed, so the missing name is now the fault, with status
    // 75 instead of the 201 for an option the program does not support.
    EXPECT_EQ(STovinFilterOptionsValidate(eProgTovinn, f, &m), 75);
    EXPECT_EQ(s_First(m), "STovinFilterOptionsValidate: No repeat database specified for repeat filtering");
    // With the repeat record gone and the field overwritten by the free's result, the dust
    // complaint that was hidden behind it comes out.
    f->repeat_filter_options = SRepeatFilterOptionsFree(f->repeat_filter_options);
    EXPECT_EQ(STovinFilterOptionsValidate(eProgTovinp, f, &m), 201);
    EXPECT_EQ(s_First(m), "STovinFilterOptionsValidate: Dust filtering only supported with tovinn");
    // Dust stays in place and is valid for tovinn, so the refusal that follows is due to the SEG
    // record alone.
    SSegOptionsNew(&f->seg_options);
    EXPECT_EQ(STovinFilterOptionsValidate(eProgTovinn, f, &m), 201);
    EXPECT_EQ(s_First(m), "STovinFilterOptionsValidate: SEG filtering is not supported with tovinn");
    STovinFilterOptionsFree(f);

    ZEVOvezoOptions* z = nullptr;
    ZEVOvezoOptionsNew(&z);
    EXPECT_EQ(ZEVOvezoOptionsValidate(z, &m), 0);
    // Minus one is refused, whereas the 0 set further down is accepted.
    z->pseudo_count = -1;
    EXPECT_EQ(ZEVOvezoOptionsValidate(z, &m), 1);
    EXPECT_EQ(s_First(m), "Pseudo count must be greater than or equal to 0");
    // Put back to a legal value first; otherwise the error below could still be about the pseudo
    // count and not the threshold.
    z->pseudo_count = 0;
    z->inclusion_ethresh = 0;
    EXPECT_EQ(ZEVOvezoOptionsValidate(z, &m), 1);
    EXPECT_EQ(s_First(m), "Inclusion threshold must be greater than 0");
    ZEVOvezoOptionsFree(z);

    TovinHSPFilteringOptions* filt = TovinHSPFilteringOptionsNew();
    TovinHSPBestHitOptions* bh = TovinHSPBestHitOptionsNew(0.1, 0.1);
    TovinHSPCullingOptions* cu = TovinHSPCullingOptionsNew(1);
    // The address is passed because the filtering record takes ownership and nulls the caller's
    // pointer, as the next line checks. Only the outer record is freed at the end of the test.
    ASSERT_EQ(TovinHSPFilteringOptions_AddBestHit(filt, &bh, eTovinStageBoth), 0);
    EXPECT_EQ(bh, nullptr);
    EXPECT_EQ(TovinHSPFilteringOptionsValidate(filt), 0);
    ASSERT_EQ(TovinHSPFilteringOptions_AddCulling(filt, &cu, eTovinStagePreliminary), 0);
    // Best-hit filtering was registered for both stages and culling for the preliminary one, so
    // the two overlap there and the combination is refused.
    EXPECT_EQ(TovinHSPFilteringOptionsValidate(filt), 1);
    filt->best_hit->overhang = 0.5;
    // The best-hit validator signals failure with -1, while the combined one above returned 1;
    // callers should test for non-zero, not for a particular value.
    EXPECT_EQ(TovinHSPBestHitOptionsValidate(filt), -1);
    TovinHSPFilteringOptionsFree(filt);
}

// Parses a filter string and prints the result back, or returns the error text if parsing fails.
// Both outcomes share one return value, so a caller that needs to tell them apart passes the
// status pointer.
static std::string s_RoundTrip(ETovinProgramType p, const char* text, int16_t* status = nullptr)
{
    STovinFilterOptions* f = nullptr;
    Tovin_Message* m = nullptr;
    int16_t st = TovinFilteringOptionsFromString(p, text, &f, &m);
    if (status)
        *status = st;
    std::string out;
    if (st == 0) {
        // The printed string is a heap allocation owned by the caller, so it is copied into the
        // result and freed at once.
        char* s = TovinFilteringOptionsToString(f);
        out = s;
        free(s);
    } else {
        out = s_First(m);
    }
    // Runs on both paths: after a failure the text helper has already released the message, and
    // after a success there is normally none, so the free has to cope with null. The same goes for
    // the filter record below, which is null after a failed parse.
    Tovin_MessageFree(m);
    STovinFilterOptionsFree(f);
    return out;
}

// Checks that accepted strings come back in one normal form, whatever spacing, order or missing
// final semicolon they had.
TEST(FilterStrings, ParseAndPrint)
{
    // Settings equal to the defaults shrink to the short form, so "S 12 2.2 2.5;" prints as "L;"
    // while "S 10 1.8 2.1" is kept in full. A later instruction replaces an earlier one: in "S 10
    // 1.8 2.1; S" the bare S restores the defaults, giving "L;". Only the first word after -d is
    // used. Null, empty and unrecognised input all mean no filtering, printed as "F".
    struct { ETovinProgramType p; const char* in; const char* out; } cases[] = {
        {eProgTovinp, "L;", "L;"}, {eProgTovinn, "L;", "L;"}, {eProgTovinn, "m L;", "L;m;"},
        {eProgTovinn, "L;m;", "L;m;"}, {eProgTovinp, "S 10 1.8 2.1", "S 10 1.8 2.1;"},
        {eProgTovinp, "S 12 2.2 2.5;", "L;"}, {eProgTovinn, "D 10 32 2;", "D 10 32 2;"},
        {eProgTovinn, "R", "R -d repeat/repeat_9606;"}, {eProgTovinn, "R -d  my_repeats", "R -d my_repeats;"},
        {eProgTovinn, "W -t 9606", "W -t 9606;"}, {eProgTovinn, "W -d first second", "W -d first;"},
        {eProgTovinp, "F", "F"}, {eProgTovinp, "f", "F"}, {eProgTovinp, nullptr, "F"},
        {eProgTovinp, "", "F"}, {eProgTovinp, "xyz", "F"}, {eProgTovinp, "T", "L;"},
        {eProgTovinp, "S 10 1.8 2.1; S", "L;"},
    };
    for (auto& c : cases) {
        // Starts at a value no row expects, so a status that was never written would fail the
        // check.
        int16_t st = -1;
        EXPECT_EQ(s_RoundTrip(c.p, c.in, &st), c.out) << (c.in ? c.in : "(null)");
        // Even the unrecognised "xyz" succeeds; a misspelt filter name is not reported as an
        // error.
        EXPECT_EQ(st, 0);
    }
    STovinFilterOptions* f = nullptr;
    ASSERT_EQ(TovinFilteringOptionsFromString(eProgTovinn, "L;", &f, nullptr), 0);
    // The printed form "L;" is the same for both program kinds, so the record itself is inspected:
    // for tovinn it stands for dust, with no SEG record made.
    ASSERT_NE(f->dust_options, nullptr);
    EXPECT_EQ(f->seg_options, nullptr);
    EXPECT_EQ(f->dust_options->dust_window, 64);
    STovinFilterOptionsFree(f);
    // A null record prints as no filtering, and the string still has to be freed like any other.
    char* none = TovinFilteringOptionsToString(nullptr);
    EXPECT_STREQ(none, "F");
    free(none);
}

// Known instructions with bad arguments are errors, in contrast to unknown letters, which are
// accepted as no filtering.
TEST(FilterStrings, MalformedInstructionsAreRefused)
{
    // The rows cover too few values, values that are not numbers, too many values, and a number
    // beyond the 32-bit range, which must be refused and not wrapped. The message quotes only the
    // arguments: "D a b c;" is reported as "a b c", without the letter or the semicolon.
    const char* bad[][2] = {
        {"S 10 1.8", "Error parsing filter string: 10 1.8"},
        {"D 1 2", "Error parsing filter string: 1 2"},
        {"D a b c;", "Error parsing filter string: a b c"},
        {"S 10 1.8 2.1 9", "Error parsing filter string: 10 1.8 2.1 9"},
        {"D 99999999999 1 1", "Error parsing filter string: 99999999999 1 1"},
    };
    // The SEG rows run under tovinn as well: the parser looks only at the form of the string, and
    // whether a filter suits the program is left to the validator.
    for (auto& b : bad) {
        int16_t st = 0;
        EXPECT_EQ(s_RoundTrip(eProgTovinn, b[0], &st), b[1]);
        EXPECT_EQ(st, 1);
    }
    // Starting from an invalid pointer proves that a failed parse resets the output to null. The
    // round-trip helper depends on this, since it frees the record after failures too.
    STovinFilterOptions* f = reinterpret_cast<STovinFilterOptions*>(1);
    EXPECT_EQ(TovinFilteringOptionsFromString(eProgTovinp, "S 1", &f, nullptr), 1);
    EXPECT_EQ(f, nullptr);
}

// Fills the fields directly with very wide values, so that the printed length is tested without
// going through the parser first.
TEST(FilterStrings, LargeValuesPrintWhole)
{
    // Pieces are never cut to a fixed buffer: every digit survives a round trip.
    STovinFilterOptions* f = nullptr;
    STovinFilterOptionsNew(&f, eFilterNone);
    SSegOptionsNew(&f->seg_options);
    f->seg_options->seg_window = 2000000000;
    // Printed with one decimal: the value ends in exactly .25, a tie that comes out as .2.
    f->seg_options->seg_locut = 123456789012.25;
    // A double holds this value exactly, so all 21 digits before the point can be predicted.
    f->seg_options->seg_hicut = 1e20;
    SDustOptionsNew(&f->dust_options);
    f->dust_options->dust_level = -2000000000;
    f->dust_options->dust_window = 2000000000;
    SWindowMaskerOptionsNew(&f->window_masker_options);
    f->window_masker_options->taxonomy_id = -2147483647;
    char* text = TovinFilteringOptionsToString(f);
    // The pieces appear as dust, SEG, then window masker, whatever order they were set in. The
    // closing 1 of the dust piece was never assigned above; it is the default from the new record.
    EXPECT_STREQ(text, "D -2000000000 2000000000 1;S 2000000000 123456789012.2 100000000000000000000.0;"
                       "W -t -2147483647;");
    free(text);
    STovinFilterOptionsFree(f);
    // The negative level and the large window must also survive the parser, which is exercised
    // here in the opposite direction.
    EXPECT_EQ(s_RoundTrip(eProgTovinn, "D -2000000000 2000000000 1"), "D -2000000000 2000000000 1;");
}
