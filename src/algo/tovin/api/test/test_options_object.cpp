// The options object: its halves, copies, program, snapshot, equality, the
// accessors with side effects and what reaches the remote parameter list.

#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/tovin/Tovin4_cutoff.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>

#include "options_local.hpp"
#include "options_remote.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;

namespace {

/// "Name=form:value" for every recorded parameter, in list order.
std::string Params(const CTovin4_parameters* params)
{
    // A null list gives the same empty text as a list without entries. Every entry ends in a
    // blank, so expected strings in the tests need a trailing blank too.
    std::string out;
    if (!params)
        return out;
    for (const auto& p : params->Get()) {
        const CTovin4_value& v = p->GetValue();
        out += p->GetName() + "=";
        // The form is printed along with the value because setters choose it: the same number sent
        // as an integer or as a big integer is a different parameter. A form with no case here
        // prints a question mark, so it still shows up in a comparison.
        switch (v.Which()) {
        case CTovin4_value::e_Integer: out += "int:" + std::to_string(v.GetInteger()); break;
        case CTovin4_value::e_Boolean: out += v.GetBoolean() ? "bool:true" : "bool:false"; break;
        case CTovin4_value::e_Real: out += "real:" + std::to_string(v.GetReal()); break;
        case CTovin4_value::e_String: out += "str:" + v.GetString(); break;
        case CTovin4_value::e_Big_integer:
            out += "big:" + std::to_string(v.GetBig_integer());
            break;
        case CTovin4_value::e_Strand_type:
            out += "strand:" + std::to_string(int(v.GetStrand_type()));
            break;
        case CTovin4_value::e_Cutoff:
            // Reads the cutoff as an e-value, the kind that SetEvalueThreshold records. The number
            // is printed with six decimals, so 10 appears as 10.000000.
            out += "evalue:" + std::to_string(v.GetCutoff().GetE_value());
            break;
        default: out += "?"; break;
        }
        out += " ";
    }
    return out;
}

std::string Params(CTovinOptions& o)
{
    return Params(o.GetTovin4AlgoOpts());
}

// Runs the call and returns the error code name and message. The fallback text equals no expected
// message, so a call that wrongly succeeds fails its test, and exceptions of other types pass
// through to the test framework.
std::string ThrownMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CTovinException& e) {
        return std::string(e.GetErrCodeString()) + " " + e.GetMsg();
    }
    return "no exception";
}

} // namespace

TEST(OptionsObject, Localities)
{
    CTovinOptions local(eLocal), remote(eRemote), both(eBoth);
    EXPECT_EQ(local.GetLocality(), eLocal);
    // A remote object keeps a local half too and so reports eBoth, which is why its getters can be
    // read like those of a local one.
    EXPECT_EQ(remote.GetLocality(), eBoth);
    EXPECT_EQ(both.GetLocality(), eBoth);
    EXPECT_EQ(local.GetTovin4AlgoOpts(), nullptr);
    local.SetDefaultsMode(true);
    // Defaults mode belongs to the remote half. A purely local object has none, so the request is
    // ignored and the mode reads false.
    EXPECT_FALSE(local.GetDefaultsMode());
    both.SetDefaultsMode(true);
    EXPECT_TRUE(both.GetDefaultsMode());
    both.DoneDefaults();
    EXPECT_FALSE(both.GetDefaultsMode());
}

TEST(OptionsObject, CloneIsDeepAndEqual)
{
    CRef<CTovinOptions> o(new CTovinOptions(eBoth));
    o->SetProgram(eTovinp);
    o->SetWordSize(3);
    o->SetMatrixName("BLOSUM62");
    // The search spaces and the matrix name lie behind pointers, so they are the values that would
    // be shared if a clone copied only the records.
    o->SetEffectiveSearchSpace(std::vector<Int8>{5, 6});
    o->SetRemoteProgramAndService_Tovin3("tovinp", "plain");
    CRef<CTovinOptions> c = o->Clone();
    EXPECT_EQ(c->GetLocality(), eBoth);
    EXPECT_TRUE(*c == *o);
    // The lists must be two objects with equal contents: different addresses here, the same text
    // in the next check.
    EXPECT_NE(c->GetTovin4AlgoOpts(), o->GetTovin4AlgoOpts());
    EXPECT_EQ(Params(*c), Params(*o));
    std::string p, s;
    c->GetRemoteProgramAndService_Tovin3(p, s);
    EXPECT_EQ(p + s, "tovinpplain");

    c->SetWordSize(2);
    c->SetMatrixName("PAM30");
    // Changes to the clone must not reach the original, in the plain number or in the string.
    EXPECT_EQ(o->GetWordSize(), 3);
    EXPECT_STREQ(o->GetMatrixName(), "BLOSUM62");
    EXPECT_TRUE(*c != *o);
    EXPECT_NE(Params(*c), Params(*o));
}

TEST(OptionsObject, CopiesWithHspFilteringCompareUnequal)
{
    // The hit-saving record is compared byte for byte, pointers included.
    CTovinOptions o(eLocal);
    o.SetCullingLimit(3);
    CRef<CTovinOptions> c = o.Clone();
    EXPECT_EQ(c->GetCullingLimit(), 3);
    // The culling limit creates a separately allocated filtering record, and the clone has its own
    // at another address. Equal limits of 3 therefore still compare as different, so inequality
    // does not prove that any setting differs.
    EXPECT_TRUE(*c != o);
}

TEST(OptionsObject, SetProgramFillsProgramNumbers)
{
    CTovinOptions o(eLocal);
    // Set before the program to show which programs keep it: eTTovinn leaves the 4 alone, while
    // eRPSTovin further down puts it back to 0.
    o.SetDbGeneticCode(4);
    o.SetProgram(eTTovinn);
    EXPECT_EQ(o.GetProgramType(), eProgTtovinn);
    // The number is stored in several records, and all have to agree after a program change.
    EXPECT_EQ(o.GetScoringOpts()->program_number, eProgTtovinn);
    EXPECT_EQ(o.GetLutOpts()->program_number, eProgTtovinn);
    EXPECT_EQ(o.GetInitWordOpts()->program_number, eProgTtovinn);
    EXPECT_EQ(o.GetExtnOpts()->program_number, eProgTtovinn);
    EXPECT_EQ(o.GetHitSaveOpts()->program_number, eProgTtovinn);
    EXPECT_EQ(o.GetDbGeneticCode(), 4);

    // A program without an engine type changes nothing else.
    o.SetProgram(eKTovinp);
    // The stored program and the engine's program numbers now disagree: the first is eKTovinp, the
    // others still belong to eTTovinn. Code that needs the engine type cannot take it for granted
    // that the two match.
    EXPECT_EQ(o.GetProgram(), eKTovinp);
    EXPECT_EQ(o.GetScoringOpts()->program_number, eProgTtovinn);
    EXPECT_EQ(o.GetDbGeneticCode(), 4);

    o.SetProgram(eRPSTovin);
    EXPECT_EQ(o.GetDbGeneticCode(), 0);
}

TEST(OptionsObject, IterativeSearches)
{
    CTovinOptions o(eLocal);
    // Walks through every value between the two enumerators on one object, so the answer must
    // follow the current program and not an earlier one. A new iterative program in this range has
    // to be added to the expression below.
    for (int p = eTovinNotSet; p <= eKTovinp; ++p) {
        o.SetProgram(EProgram(p));
        bool iterative = p == eZEVOvezo || p == ePSITTovinn || p == eVaredEdavi;
        EXPECT_EQ(o.IsIterativeSearch(), iterative) << p;
    }
}

TEST(OptionsObject, SnapshotPointsAtTheRecords)
{
    CTovinOptions o(eLocal);
    o.SetProgram(eRPSTovin);
    // The caller owns the snapshot but not the records it points at, which stay with the options
    // object. The snapshot must not be used after that object is gone.
    std::unique_ptr<CTovinOptionsMemento> m(o.CreateSnapshot());
    EXPECT_EQ(m->m_ProgramType, eProgRpsTovin);
    EXPECT_EQ(m->m_QueryOpts, o.GetQueryOpts());
    EXPECT_EQ(m->m_LutOpts, o.GetLutOpts());
    EXPECT_EQ(m->m_InitWordOpts, o.GetInitWordOpts());
    EXPECT_EQ(m->m_ExtnOpts, o.GetExtnOpts());
    EXPECT_EQ(m->m_HitSaveOpts, o.GetHitSaveOpts());
    EXPECT_EQ(m->m_PsiOpts, o.GetZEVOvezoOpts());
    EXPECT_EQ(m->m_DbOpts, o.GetDbOpts());
    EXPECT_EQ(m->m_ScoringOpts, o.GetScoringOpts());
    EXPECT_EQ(m->m_EffLenOpts, o.GetEffLenOpts());
    o.SetWindowSize(9);
    // The change was made after the snapshot and is visible through it, so it is a live view of
    // the records and not a saved state.
    EXPECT_EQ(m->m_InitWordOpts->window_size, 9);
}

TEST(OptionsObject, LookupTableTypeFollowsWordSize)
{
    CTovinOptions o(eLocal);
    o.SetLookupTableType(eLookupMQ);
    // Choosing this table type sets the word size as well, so a caller who wants another size has
    // to set it afterwards.
    EXPECT_EQ(o.GetWordSize(), 28);
    struct {
        ELookupTableType before;
        int              word_size;
        ELookupTableType after;
    } cases[] = {
        {eLookupCompressedAa, 3, eLookupAa},
        {eLookupCompressedAa, 6, eLookupCompressedAa},
        {eLookupAa, 6, eLookupCompressedAa},
        {eLookupAa, 5, eLookupAa},
        {eLookupRps, 6, eLookupRps},
    };
    for (const auto& c : cases) {
        // The type has to come first, because setting the word size is the step that may replace
        // it.
        o.SetLookupTableType(c.before);
        o.SetWordSize(c.word_size);
        EXPECT_EQ(o.GetLookupTableType(), c.after) << c.before << " " << c.word_size;
    }
}

TEST(OptionsObject, FilterSubRecordsOnDemand)
{
    CTovinOptions o(eLocal);
    // With no sub-record to read, getters answer with a marker: -1 for levels, windows and
    // fractions, 0 for the taxonomy id and null for names.
    EXPECT_EQ(o.GetDustFilteringLevel(), -1);
    EXPECT_EQ(o.GetDustFilteringWindow(), -1);
    EXPECT_EQ(o.GetSegFilteringWindow(), -1);
    EXPECT_EQ(o.GetSegFilteringLocut(), -1.0);
    EXPECT_EQ(o.GetSegFilteringHicut(), -1.0);
    EXPECT_EQ(o.GetReadMinDimerEntropy(), -1);
    EXPECT_EQ(o.GetReadMaxFractionAmbiguous(), -1.0);
    EXPECT_EQ(o.GetWindowMaskerTaxId(), 0);
    EXPECT_EQ(o.GetWindowMaskerDatabase(), nullptr);
    EXPECT_EQ(o.GetRepeatFilteringDB(), nullptr);

    // Setting one field creates the whole dust record, with window 64 and linker 1 filled in from
    // the defaults.
    o.SetDustFilteringLevel(5);
    EXPECT_TRUE(o.GetDustFiltering());
    EXPECT_EQ(o.GetDustFilteringLevel(), 5);
    EXPECT_EQ(o.GetDustFilteringWindow(), 64);
    EXPECT_EQ(o.GetDustFilteringLinker(), 1);
    // Switching the filter on again resets the record, so the level goes from 5 back to 20. Code
    // that tunes a filter must enable it first and set the values afterwards.
    o.SetDustFiltering(true);
    EXPECT_EQ(o.GetDustFilteringLevel(), 20);

    // Null on an object without a repeats filter must not create one, unlike a real name, which
    // does.
    o.SetRepeatFilteringDB(nullptr);
    EXPECT_FALSE(o.GetRepeatFiltering());
    o.SetRepeatFilteringDB("repeat/other");
    EXPECT_STREQ(o.GetRepeatFilteringDB(), "repeat/other");
    // As with dust, enabling replaces the chosen database with the default name.
    o.SetRepeatFiltering(true);
    EXPECT_STREQ(o.GetRepeatFilteringDB(), "repeat/repeat_9606");
}

TEST(OptionsObject, FilterStrings)
{
    CTovinOptions o(eLocal);
    o.SetProgram(eTovinp);
    o.SetSegFiltering(true);
    // F means no filtering, so it removes the SEG filter set just before. The lower-case form
    // below does the same for dust.
    o.SetFilterString("F", false);
    EXPECT_FALSE(o.GetSegFiltering());

    o.SetDustFiltering(true);
    o.SetFilterString("f", false);
    EXPECT_FALSE(o.GetDustFiltering());
    // The caller receives its own C string and releases it with free, after the last use of the
    // text.
    char* text = o.GetFilterString();
    EXPECT_STREQ(text, "f");
    free(text);

    // A protein program never keeps a repeats filter.
    o.SetFilterString("R -d repeat/repeat_9606", true);
    EXPECT_FALSE(o.GetRepeatFiltering());
}

TEST(OptionsObject, FilterStringRecordsParsedFlagsOnly)
{
    CTovinOptions o(eBoth);
    o.SetProgram(eTovinp);
    o.SetDustFiltering(true);
    o.SetRepeatFilteringDB("rep");
    // The filter string replaces all earlier filters, so whatever the two calls above recorded has
    // to leave the remote list as well. For a protein program, L stands for SEG, and its settings
    // are recorded in place of the string.
    o.SetFilterString("L", true);
    const std::string p = Params(o);
    EXPECT_EQ(p.find("Dust"), std::string::npos) << p;
    EXPECT_EQ(p.find("Repeat"), std::string::npos) << p;
    EXPECT_EQ(p.find("FilterString"), std::string::npos) << p;
    EXPECT_NE(p.find("SegFiltering=bool:true"), std::string::npos) << p;
    EXPECT_NE(p.find("SegFilteringWindow=int:12"), std::string::npos) << p;
}

TEST(OptionsObject, HitSavingAccessors)
{
    CTovinOptions o(eLocal);
    // Coefficients are kept as whole hundredths with the rest cut off: 1.237 becomes 123 and reads
    // back as 1.23, while 0.5 becomes 50 and survives unchanged.
    o.SetCutoffScoreCoeffs({0.5, 1.237});
    EXPECT_EQ(o.GetHitSaveOpts()->cutoff_score_coeffs[0], 50);
    EXPECT_EQ(o.GetHitSaveOpts()->cutoff_score_coeffs[1], 123);
    EXPECT_EQ(o.GetCutoffScoreCoeffs(), (std::vector<double>{0.5, 1.23}));

    EXPECT_EQ(o.GetEffectiveSearchSpace(), 0);
    // With no array yet, a single value makes one of length 1.
    o.SetEffectiveSearchSpace(Int8(1000));
    EXPECT_EQ(o.GetEffLenOpts()->num_searchsp, 1);
    o.SetEffectiveSearchSpace(std::vector<Int8>{1, 2, 3});
    // Once there are several entries, a single value is written to all of them and the length
    // stays at 3.
    o.SetEffectiveSearchSpace(Int8(7));
    ASSERT_EQ(o.GetEffLenOpts()->num_searchsp, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(o.GetEffLenOpts()->searchsp[i], 7);
    // A shorter vector overwrites the front and does not shrink the array, leaving 9, 7, 7.
    o.SetEffectiveSearchSpace(std::vector<Int8>{9});
    EXPECT_EQ(o.GetEffLenOpts()->num_searchsp, 3);
    EXPECT_EQ(o.GetEffLenOpts()->searchsp[0], 9);
    EXPECT_EQ(o.GetEffLenOpts()->searchsp[2], 7);

    // Setting the score edge alone creates the best-hit record, and the overhang that was never
    // set reads as its default of 0.1.
    o.SetBestHitScoreEdge(0.05);
    EXPECT_DOUBLE_EQ(o.GetBestHitOverhang(), 0.1);
    EXPECT_DOUBLE_EQ(o.GetBestHitScoreEdge(), 0.05);
    EXPECT_EQ(o.GetHitSaveOpts()->hsp_filt_opt->best_hit_stage, 3);

    // A limit of 0 makes no culling record. The filtering record read below exists because the
    // best-hit call above created it.
    o.SetCullingLimit(0);
    EXPECT_EQ(o.GetCullingLimit(), 0);
    EXPECT_EQ(o.GetHitSaveOpts()->hsp_filt_opt->culling_opts, nullptr);
    o.SetCullingLimit(4);
    // A second limit replaces the first, so the record holds 6 and not 4.
    o.SetCullingLimit(6);
    EXPECT_EQ(o.GetCullingLimit(), 6);
    EXPECT_EQ(o.GetHitSaveOpts()->hsp_filt_opt->culling_opts->max_hits, 6);
    EXPECT_EQ(o.GetHitSaveOpts()->hsp_filt_opt->culling_stage, 1);

    o.SetSmithWatermanMode(true);
    EXPECT_EQ(o.GetGapTracebackAlgorithm(), eTbackSmithWaterman);
    o.SetSmithWatermanMode(false);
    EXPECT_EQ(o.GetGapTracebackAlgorithm(), eTbackDynProg);
}

TEST(OptionsObject, RemoteRecordingForms)
{
    CTovinOptions o(eBoth);
    o.SetWordSize(3);
    // The remote parameter is an integer, so 11.9 is recorded as 11, while the local half keeps
    // the full value as checked at the end of this block.
    o.SetWordThreshold(11.9);
    // A repeated option updates its entry in place: the list shows a single WordSize of 4, still
    // in first position.
    o.SetWordSize(4);
    o.SetStrandOption(eNa_strand_minus);
    o.SetGappedMode(false);
    o.SetEvalueThreshold(10.0);
    // A null name is recorded as an empty string and not left out; the matrix name below behaves
    // the same way.
    o.SetRepeatFilteringDB(nullptr);
    o.SetDbLength(Int8(1000));
    o.SetDbSeqNum(5);
    // Zero is recorded here even though it creates no culling record on the local side.
    o.SetCullingLimit(0);
    o.SetMatrixName(nullptr);
    // This setter and the two after it leave no trace in the expected text, nor does the sequence
    // count above: their options are accepted but not sent.
    o.SetXDropoff(3.0);
    o.SetLookupTableType(eLookupAa);
    o.SetProgram(eTovinp);
    EXPECT_EQ(Params(o), "WordSize=int:4 WordThreshold=int:11 StrandOption=strand:2 "
                         "UngappedMode=bool:true EvalueThreshold=evalue:10.000000 "
                         "RepeatFilteringDB=str: DbLength=big:1000 Culling=int:0 "
                         "MatrixName=str: ");
    EXPECT_DOUBLE_EQ(o.GetWordThreshold(), 11.9);

    CTovinOptions other(eBoth);
    // An unknown strand is recorded in the integer form as 0, while a known one uses the strand
    // form.
    other.SetStrandOption(eNa_strand_unknown);
    EXPECT_EQ(Params(other), "StrandOption=int:0 ");
}

TEST(OptionsObject, RemoteRemovalsIgnoreDefaultsMode)
{
    CTovinOptions o(eBoth);
    o.SetWindowMaskerTaxId(9606);
    o.SetWindowMaskerDatabase("wm");
    EXPECT_EQ(Params(o), "WindowMaskerTaxId=int:9606 WindowMaskerDatabase=str:wm ");
    o.SetDefaultsMode(true);
    // Zero and null mean removal here. Defaults mode holds back new entries but not removals, so
    // both parameters recorded above disappear.
    o.SetWindowMaskerTaxId(0);
    o.SetWindowMaskerDatabase(nullptr);
    EXPECT_EQ(Params(o), "");
}

TEST(OptionsObject, RefusedRemoteValuesKeepTheLocalOne)
{
    CTovinOptions o(eBoth);
    EXPECT_EQ(ThrownMessage([&] { o.SetMaxNumHspPerSequence(500); }),
              "eInvalidOptions err:tried to set option (130) and value (500), line (538).");
    // The local value is written before the remote half refuses, so after the exception the two
    // halves differ: 500 locally and no entry in the list. A caller that catches the exception
    // must not expect the old value back.
    EXPECT_EQ(o.GetMaxNumHspPerSequence(), 500);
    EXPECT_EQ(ThrownMessage([&] { o.SetMaxEditDistance(3); }),
              "eInvalidOptions Error: SetMaxEditDistance() not available.");
    EXPECT_EQ(o.GetMaxEditDistance(), 3);
    EXPECT_EQ(Params(o), "");
    o.SetDefaultsMode(true);
    // In defaults mode the remote half returns before it looks at the option, so the same setter
    // no longer throws.
    EXPECT_NO_THROW(o.SetMaxNumHspPerSequence(1));
}

TEST(RemoteOptionSet, Refusals)
{
    CTovinOptionsRemote r;
    // The C++ type of the value selects the SetValue overload, so the word size, fine as an int,
    // is refused as a double, Int8, bool or program. The messages show how each overload prints
    // its value: an Int8 of 7 appears as 7.000000, and the string is cut after 20 characters.
    struct {
        std::function<void()> call;
        const char*           message;
    } cases[] = {
        {[&] { r.SetValue(eTovinOpt_MaxNumHspPerSequence, 500); },
         "err:tried to set option (130) and value (500), line (538)."},
        {[&] { r.SetValue(eTovinOpt_WordSize, 2.5); },
         "err:tried to set option (103) and value (2.500000), line (615)."},
        {[&] { r.SetValue(eTovinOpt_WordSize, Int8(7)); },
         "err:tried to set option (103) and value (7.000000), line (779)."},
        {[&] { r.SetValue(eTovinOpt_WordThreshold, "abcdefghijklmnopqrstuvwxyz"); },
         "err:tried to set option (101) and value (abcdefghijklmnopqrst), line (658)."},
        {[&] { r.SetValue(eTovinOpt_WordSize, true); },
         "err:tried to set option (103) and value (true), line (752)."},
        {[&] { r.SetValue(eTovinOpt_WordSize, eTovinp); },
         "err:tried to set option (103) and value (2), line (365)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThrownMessage(c.call), std::string("eInvalidOptions ") + c.message);
    EXPECT_EQ(Params(r.GetParameters()), "");

    r.SetDefaultsMode(true);
    EXPECT_NO_THROW(r.SetValue(eTovinOpt_MaxNumHspPerSequence, 500));
    // Recording has to be on again, otherwise the two calls below would leave nothing to compare.
    r.SetDefaultsMode(false);
    // This integer is accepted without an exception but adds no entry, as the expected text shows.
    r.SetValue(eTovinOpt_DbLength, 1000);
    // The value passed is the gapped flag and is inverted when stored, so true is recorded as
    // false.
    r.SetValue(eTovinOpt_UngappedMode, true);
    EXPECT_EQ(Params(r.GetParameters()), "UngappedMode=bool:false ");
}

TEST(LocalOptionSet, Equality)
{
    CTovinOptionsLocal a, b;
    EXPECT_TRUE(a == b);
    a.m_Program = eTovinp;
    EXPECT_TRUE(a != b);
    b.m_Program = eTovinp;

    // Filter records take no part.
    SDustOptionsNew(&a.m_QueryOpts->filtering_options->dust_options);
    EXPECT_TRUE(a == b);

    CTovinOptionsLocal copy(a);
    EXPECT_TRUE(copy == a);

    // Each object gets its own zero-filled array, so the addresses differ while the contents
    // match. Equality here has to follow the pointer, unlike the hit-saving record, whose pointers
    // are compared as they are.
    for (CTovinOptionsLocal* l : {&a, &b}) {
        l->m_EffLenOpts->num_searchsp = 2;
        l->m_EffLenOpts->searchsp = static_cast<int64_t*>(calloc(2, sizeof(int64_t)));
    }
    EXPECT_TRUE(a == b);
    // Changes the last element, so a comparison that stopped after the first would miss it.
    b.m_EffLenOpts->searchsp[1] = 1;
    EXPECT_TRUE(a != b);
}

TEST(LocalOptionSet, CopyKeepsIndexSettings)
{
    CTovinOptionsLocal a;
    EXPECT_FALSE(a.m_OldStyleIndex);
    // Set to the opposite of the default checked above, so the copy can only show true if the
    // field was really carried over.
    a.m_OldStyleIndex = true;
    a.m_IndexName = "idx";
    CTovinOptionsLocal b(a);
    EXPECT_TRUE(b.m_OldStyleIndex);
    EXPECT_EQ(b.m_IndexName, "idx");
}

TEST(LocalOptionSet, IndexOnlyForContiguousNucleotideSearches)
{
    CTovinOptions o(eLocal);
    o.SetProgram(eTovinp);
    o.SetLookupTableType(eLookupAa);
    o.SetWordSize(3);
    o.SetWordThreshold(11);
    o.SetXDropoff(7);
    o.SetHitlistSize(500);
    o.SetEvalueThreshold(10);
    o.SetMatrixName("BLOSUM62");
    o.SetGapOpeningCost(11);
    o.SetGapExtensionCost(1);
    o.SetGappedMode(true);
    // The settings above are complete enough to pass, which ties the refusal below to the index
    // alone.
    EXPECT_TRUE(o.Validate());
    o.SetUseIndex(true, "idx");
    EXPECT_EQ(ThrownMessage([&] { o.Validate(); }),
              "eInvalidOptions Database index can be used only with contiguous diziradoz.");
}

TEST(OptionsObject, DebugDumpNamesEveryRecord)
{
    CTovinOptions o(eLocal);
    o.SetProgram(eRPSTovin);
    std::ostringstream out;
    // Dumps into a string stream and looks only for the record names, so layout and values may
    // change without breaking the test.
    o.DebugDumpText(out, "opts", 1);
    const std::string text = out.str();
    for (const char* frame : {"CTovinOptionsLocal", "m_Program", "CQuerySetUpOptions",
                              "CLookupTableOptions", "TovinInitialWordOptions",
                              "CTovinExtensionOptions", "CTovinHitSavingOptions",
                              "CZEVOvezoOptions", "CTovinDatabaseOptions",
                              "CTovinScoringOptions", "CTovinEffectiveLengthsOptions"})
        EXPECT_NE(text.find(frame), std::string::npos) << frame;
}
