// Source modifiers: subtype names and flags, fixes by subtype, sex values,
// altitudes, cell lines and culture notes.

#include "../../../corelib/test/diag_test_util.hpp"

#include <objects/seqfeat/SubSource.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

TEST(SubSource, SubtypeNames)
{
    // Outer blanks and case are ignored in the lookup, but this short name belongs to the flatfile
    // vocabulary alone. With the default vocabulary the same text throws, while the validity check
    // just answers false.
    EXPECT_EQ(CSubSource::GetSubtypeValue(" Insertion_Seq ", CSubSource::eVocabulary_flatfile),
              21);
    EXPECT_THROW(CSubSource::GetSubtypeValue(" Insertion_Seq "), CException);
    EXPECT_FALSE(CSubSource::IsValidSubtypeName(" Insertion_Seq "));
    EXPECT_EQ(CSubSource::GetSubtypeValue("insertion seq name"), 21);
    EXPECT_EQ(CSubSource::GetSubtypeValue("insertion seq name",
                                          CSubSource::eVocabulary_flatfile), 21);
    // The alias is read in both vocabularies but never written back: 255 is named "note". A number
    // without a name, such as 44, gives an empty string, not an exception.
    for (auto vocabulary : {CSubSource::eVocabulary_asn1, CSubSource::eVocabulary_flatfile}) {
        EXPECT_TRUE(CSubSource::IsValidSubtypeName("Subsrc_Note", vocabulary));
        EXPECT_EQ(CSubSource::GetSubtypeValue("Subsrc_Note", vocabulary), 255);
        EXPECT_EQ(CSubSource::GetSubtypeName(255, vocabulary), "note");
        EXPECT_EQ(CSubSource::GetSubtypeName(44, vocabulary), "");
    }
    EXPECT_EQ(CSubSource::GetSubtypeValue("sub_clone", CSubSource::eVocabulary_flatfile), 4);
    EXPECT_FALSE(CSubSource::IsValidSubtypeName("sub_clone"));
    EXPECT_EQ(CSubSource::GetSubtypeName(29, CSubSource::eVocabulary_flatfile), "lat_lon");
    EXPECT_EQ(CSubSource::GetSubtypeName(4, CSubSource::eVocabulary_asn1), "subclone");
    EXPECT_EQ(CSubSource::GetSubtypeName(4, CSubSource::eVocabulary_flatfile), "sub_clone");
    EXPECT_EQ(CSubSource::GetSubtypeName(19, CSubSource::eVocabulary_flatfile), "plasmid");
    EXPECT_EQ(CSubSource::GetSubtypeName(19, CSubSource::eVocabulary_asn1), "plasmid-name");

    // The label is appended to what the string already holds, hence the "x" in front; the later
    // cases clear it first.
    std::string label = "x";
    CSubSource(8, "HeLa").GetLabel(&label);
    EXPECT_EQ(label, "x/cell-line=HeLa");
    CSubSource with_attrib(8, "HeLa");
    with_attrib.SetAttrib("x");
    label.clear();
    with_attrib.GetLabel(&label);
    EXPECT_EQ(label, "/cell-line=HeLa (x)");
    label.clear();
    // The label has its own word for 255: "other", where GetSubtypeName gives "note".
    CSubSource(255, "n").GetLabel(&label);
    EXPECT_EQ(label, "/other=n");
}

TEST(SubSource, SubtypeFlags)
{
    // The last two rows are numbers outside the named subtypes: they allow multiple values, need
    // text and are not discouraged.
    struct { int subtype; bool multiple, no_text, discouraged; } cases[] = {
        {1, false, false, false}, {2, true, false, false}, {7, false, false, false},
        {13, true, false, true}, {14, false, true, false}, {19, false, false, false},
        {23, false, false, false}, {33, false, false, true}, {37, false, true, false},
        {43, false, false, false}, {255, true, false, false}, {44, true, false, false},
        {254, true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSubSource::IsMultipleValuesAllowed(c.subtype), c.multiple) << c.subtype;
        EXPECT_EQ(CSubSource::NeedsNoText(c.subtype), c.no_text) << c.subtype;
        EXPECT_EQ(CSubSource::IsDiscouraged(c.subtype), c.discouraged) << c.subtype;
    }
}

TEST(SubSource, SexValues)
{
    // An empty result means the value could not be fixed. One unknown word spoils the whole value
    // ("male, unknown"), and a joining word without a sex gives nothing. Otherwise abbreviations
    // are spelled out, "pooled" is put first in lower case, and the sexes keep their order and
    // their duplicates, joined by "and", with commas from three on.
    struct { const char* value; const char* fixed; } cases[] = {
        {"M/F", "male and female"}, {"female, male, neuter", "female, male, and neuter"},
        {"Pooled male female", "pooled male and female"}, {"male, unknown", ""},
        {"and", ""}, {"", ""}, {"Pooled Males and Females", "pooled males and females"},
        {"male male", "male and male"}, {"(pooled) f", "pooled female"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSubSource::FixSexQualifierValue(c.value), c.fixed) << c.value;
    }
    EXPECT_TRUE(CSubSource::IsValidSexQualifierValue("male, female"));
    EXPECT_TRUE(CSubSource::IsValidSexQualifierValue("Male and female"));
    EXPECT_FALSE(CSubSource::IsValidSexQualifierValue("and"));
    EXPECT_FALSE(CSubSource::IsValidSexQualifierValue(" "));
    // Validity is narrower than what the fix can produce: "pooled" is accepted by
    // FixSexQualifierValue but not here.
    EXPECT_FALSE(CSubSource::IsValidSexQualifierValue("pooled male"));
}

TEST(SubSource, FixesBySubtype)
{
    // Subtype 8 has no automatic fix, and the static form says so with an empty string. The member
    // form must therefore not store an empty result, as the "HeLa" case further down checks.
    EXPECT_EQ(CSubSource::AutoFix(8, "anything"), "");
    EXPECT_EQ(CSubSource::AutoFix(7, "M"), "male");
    EXPECT_EQ(CSubSource::AutoFix(23, "france"), "France");
    EXPECT_EQ(CSubSource::AutoFix(29, "12.5N 45.3W"), "12.5 N 45.3 W");
    EXPECT_EQ(CSubSource::AutoFix(30, "June 5, 2001"), "05-Jun-2001");
    EXPECT_EQ(CSubSource::AutoFix(43, "10 ft"), "3 m");

    // For this sex value the static form returns the text as it came, while both member calls
    // below store it in lower case.
    EXPECT_EQ(CSubSource::FixCapitalization(7, "Unknown"), "Unknown");
    EXPECT_EQ(CSubSource::FixCapitalization(12, "LARVA"), "larva");
    EXPECT_EQ(CSubSource::FixCapitalization(9, "Hepatocyte"), "hepatocyte");
    EXPECT_EQ(CSubSource::FixCapitalization(31, "Smith"), "Smith");
    EXPECT_EQ(CSubSource::FixCapitalization(16, "HORSE"), "horse");

    CSubSource sex(7, "Unknown");
    sex.FixCapitalization();
    EXPECT_EQ(sex.GetName(), "unknown");
    CSubSource sex2(7, "Unknown");
    sex2.AutoFix();
    EXPECT_EQ(sex2.GetName(), "unknown");
    // The country is found after the comma and moved to the front with its own capitalization; the
    // rest follows the colon with its case unchanged.
    CSubSource country(23, "chiapas, mexico");
    country.AutoFix();
    EXPECT_EQ(country.GetName(), "Mexico: chiapas");
    CSubSource cell_line(8, "HeLa");
    cell_line.AutoFix();
    EXPECT_EQ(cell_line.GetName(), "HeLa");
    // With a subtype but no name there is nothing to fix, and neither call may create a name on
    // the way.
    CSubSource no_name;
    no_name.SetSubtype(CSubSource::eSubtype_sex);
    no_name.AutoFix();
    no_name.FixCapitalization();
    EXPECT_FALSE(no_name.IsSetName());
}

TEST(SubSource, Altitude)
{
    // The accepted form is an optional sign, digits with at most one point and at least one digit
    // on either side of it, exactly one blank, and a lower-case "m".
    for (const char* valid : {"100 m", "-5 m", "+12.5 m", ".5 m", "5. m"}) {
        EXPECT_TRUE(CSubSource::IsAltitudeValid(valid)) << valid;
    }
    for (const char* invalid : {"100m", "100", "100 M", " 100 m", "100  m", ". m", "1,000 m",
                                "5.5.5 m", "", "- m", "+ m"}) {
        EXPECT_FALSE(CSubSource::IsAltitudeValid(invalid)) << invalid;
    }
    // Feet are multiplied by 0.3048 and rounded to as many decimals as the input had: 10 gives
    // 3.048 and so "3", 10.00 gives "3.05", 10.5 gives 3.2004 and so "3.2". Metres only have their
    // unit rewritten. An unknown unit, an upper-case one or a missing number gives an empty
    // result.
    struct { const char* value; const char* fixed; } cases[] = {
        {"10 ft", "3 m"}, {"10.00 feet", "3.05 m"}, {"10.5 foot", "3.2 m"},
        {"100 meters", "100 m"}, {"100 m.", "100 m"}, {"100 meter", "100 m"},
        {"100 km", ""}, {"100 FT", ""}, {"", ""}, {"x m", ""}, {"-3 ft.", "-1 m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSubSource::FixAltitude(c.value), c.fixed) << c.value;
    }
    // a long fraction: the precision is capped instead of overflowing
    std::string feet = "1." + std::string(3000, '0') + " ft";
    // The input has 3000 decimals and the result stops at 15.
    EXPECT_EQ(CSubSource::FixAltitude(feet), "0.304800000000000 m");
    // too many digits for a double: no "inf m"
    EXPECT_EQ(CSubSource::FixAltitude(std::string(400, '9') + " ft"), "");
}

TEST(SubSource, CellLines)
{
    EXPECT_EQ(CSubSource::CheckCellLine("hela", "Homo sapiens"), "");
    // The organism is compared with its case, the cell line without: "homo sapiens" finds nothing
    // here, while "c13" with "Homo sapiens" does below, and the message repeats the caller's
    // spelling of the line.
    EXPECT_EQ(CSubSource::CheckCellLine("C13", "homo sapiens"), "");
    // the later of two rows for the same line and organism wins
    EXPECT_EQ(CSubSource::CheckCellLine("c13", "Homo sapiens"),
              "The International Cell Line Authentication Committee database indicates "
              "that c13 from Homo sapiens is known to be contaminated by ME-180 from Human. "
              "Please see /databases/cross-contaminations/ for more information and "
              "references.");
    EXPECT_NE(CSubSource::CheckCellLine("HPTC", "Homo sapiens").find(
                  "contaminated by Unknown from Pig, Sus scrofa."), std::string::npos);
    EXPECT_NE(CSubSource::CheckCellLine("hTERT-EEC", "Homo sapiens"), "");
}

TEST(SubSource, CultureNotes)
{
    // A removed note takes the neighbouring semicolons and blanks with it, so "a [virus wizard]
    // [virus wizard]; b" closes up to "a b". The flag decides about the species-specific note:
    // when true it is reworded without brackets, when false it stays as it is. Text without any
    // note is returned untouched, so two blanks remain two blanks.
    struct { const char* note; bool species; const char* result; } cases[] = {
        {"[Frandel_uncultured16S_wizard]; [universal primers]; [tgge]; collected in 2001",
         true, "collected in 2001"},
        {"note; [UNIVERSAL PRIMERS];", true, "note"},
        {"[uncultured (with species-specific primers)]", false,
         "[uncultured (with species-specific primers)]"},
        {"[uncultured (with species-specific primers)]", true,
         "amplified with species-specific primers"},
        {"a [virus wizard] [virus wizard]; b", true, "a b"},
        {"  ", true, "  "},
    };
    for (const auto& c : cases) {
        std::string note = c.note;
        CSubSource::RemoveCultureNotes(note, c.species);
        EXPECT_EQ(note, c.result) << c.note;
    }
    EXPECT_TRUE(CSubSource::HasCultureNotes("x [virus wizard] y"));
    EXPECT_TRUE(CSubSource::HasCultureNotes("[AMPLIFIED WITH SPECIES-SPECIFIC PRIMERS]"));
    // The brackets are part of what is looked for. The reworded text that RemoveCultureNotes
    // leaves is thus not reported as a note again.
    EXPECT_FALSE(CSubSource::HasCultureNotes("amplified with species-specific primers"));

    // When nothing is left after the removal, the name is unset instead of being kept as an empty
    // string.
    CSubSource only_notes(255, "[virus wizard]; [universal primers]");
    only_notes.RemoveCultureNotes();
    EXPECT_FALSE(only_notes.IsSetName());
    CSubSource kept(255, "[virus wizard] kept");
    kept.RemoveCultureNotes();
    EXPECT_EQ(kept.GetName(), "kept");
}
