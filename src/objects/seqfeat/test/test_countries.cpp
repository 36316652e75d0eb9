// Country names: validity, the rewriting into "Country: locality", and the
// tokenizer and end clean-up it rests on.

#include <objects/seqfeat/SubSource.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

// Checks CCountries from plain validity up to the rewriting of free text. The validity calls
// compare a name with lists of current and former countries, and the fixing calls look for a
// single country in the text, put it first and the rest after a colon. An empty result from
// NewFixCountry means that no such form was found. The last test covers the splitting and trimming
// helpers by themselves.
TEST(Countries, Validity)
{
    EXPECT_TRUE(CCountries::IsValid("Viet Nam: Hanoi"));
    // A colon with no locality after it spoils a current name, though the former name "USSR:"
    // below passes with one.
    EXPECT_FALSE(CCountries::IsValid("USA:"));
    EXPECT_TRUE(CCountries::IsValid("Burma"));
    // The two answers do not exclude each other: Burma counts as both valid and formerly valid.
    EXPECT_TRUE(CCountries::WasValid("Burma"));
    EXPECT_FALSE(CCountries::WasValid("Myanmar"));
    EXPECT_TRUE(CCountries::WasValid("USSR:"));
    EXPECT_FALSE(CCountries::IsValid("france"));
    // the first and last names of the byte-ordered list
    EXPECT_TRUE(CCountries::IsValid("Afghanistan"));
    EXPECT_TRUE(CCountries::IsValid("Zimbabwe"));
    // In byte order "USA" comes before "Uganda", as 'S' is less than 'g'. A list sorted without
    // regard to case would have them the other way round and break a search by bytes.
    EXPECT_TRUE(CCountries::IsValid("USA"));
    EXPECT_TRUE(CCountries::IsValid("Uganda"));

    bool miscapitalized = false;
    // The overload with a flag accepts a name in the wrong case and reports it, where the plain
    // one refuses it.
    EXPECT_TRUE(CCountries::IsValid("france", miscapitalized));
    EXPECT_TRUE(miscapitalized);
    EXPECT_TRUE(CCountries::IsValid("France", miscapitalized));
    EXPECT_FALSE(miscapitalized);
    EXPECT_TRUE(CCountries::WasValid("zaire", miscapitalized));
    EXPECT_TRUE(miscapitalized);
    EXPECT_FALSE(CCountries::WasValid("france", miscapitalized));

    EXPECT_EQ(CCountries::GetCorrectedCountryCapitalization("viet nam"), "Viet Nam");
    // An unknown name comes back unchanged here, whereas WholeCountryFix returns an empty string.
    EXPECT_EQ(CCountries::GetCorrectedCountryCapitalization("Atlantis"), "Atlantis");
    EXPECT_EQ(CCountries::WholeCountryFix("Great Britain"), "United Kingdom: Great Britain");
    EXPECT_EQ(CCountries::WholeCountryFix("Ohio"), "");
    // Double blanks are kept, the tab becomes a blank, and a word that starts with a digit is left
    // alone.
    EXPECT_EQ(CCountries::CapitalizeFirstLetterOfEveryWord("north  east\tx 1a"),
              "North  East X 1a");
}

TEST(Countries, MultipleNames)
{
    EXPECT_FALSE(CCountries::ContainsMultipleCountryNames("Papua New Guinea"));
    EXPECT_TRUE(CCountries::ContainsMultipleCountryNames("Niger and Nigeria"));
    EXPECT_FALSE(CCountries::ContainsMultipleCountryNames("Nigeria"));
    // "Guinea" starts at offset 10 of "Papua New Guinea", inside the longer name, so it is not
    // counted as a second country.
    EXPECT_TRUE(CCountries::IsSubstringOfStringInList("Papua New Guinea", "Guinea", 10));
    EXPECT_FALSE(CCountries::IsSubstringOfStringInList("Guinea", "Guinea", 0));
}

TEST(Countries, Fixes)
{
    // Two countries, as in "Mexico, Guatemala", leave no single choice and give an empty string. A
    // former name such as "USSR" is kept.
    struct { const char* text; const char* fixed; } cases[] = {
        {"england", "United Kingdom: England"}, {"HAWAII", "USA: Hawaii"},
        {"\"Mexico\"", "Mexico"}, {"Chiapas, Mexico", "Mexico: Chiapas"},
        {"Mexico, Chiapas", "Mexico: Chiapas"}, {"france", "France"},
        {"Wales", "United Kingdom: Wales"}, {"DEU", "Germany"},
        {"Mexico, Guatemala", ""}, {"Mexico: Chiapas", "Mexico: Chiapas"},
        {"Black Sea coast", ""}, {"USSR", "USSR"}, {"Mexico:", "Mexico"},
        {"Nepal.Kathmandu Valley", "Nepal: Kathmandu Valley"},
        {"near Oaxaca (Mexico)", "Mexico: near Oaxaca)"},
        {"Canary Islands, Tenerife", ""}, {"Atlantis", ""},
        {"Kenya, Nairobi (city)", "Kenya: Nairobi (city)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCountries::NewFixCountry(c.text), c.fixed) << c.text;
    }
    // The second argument decides whether the words of the locality are capitalized.
    EXPECT_EQ(CCountries::CountryFixupItem("Mexico,chiapas state", true),
              "Mexico: Chiapas State");
    EXPECT_EQ(CCountries::CountryFixupItem("Mexico,chiapas state", false),
              "Mexico: chiapas state");
    EXPECT_EQ(CCountries::CountryFixupItem("france", true), "France");
}

TEST(Countries, TokensAndEnds)
{
    typedef std::vector<std::string> V;
    EXPECT_EQ(CCountries::x_Tokenize("Nepal.Kathmandu Valley"),
              V({"Kathmandu Valley", "Nepal"}));
    EXPECT_EQ(CCountries::x_Tokenize("St. Lucia"), V({"St. Lucia"}));
    // Neighbouring separators yield empty tokens, and so does a separator at the end.
    EXPECT_EQ(CCountries::x_Tokenize("a,,b:(c)"), V({"a", "", "b", "", "c", ""}));

    // A final dot is dropped from "Kingston." but kept in "Peru." and "U.S.A.". A trailing "the"
    // goes only when something stands before it.
    struct { const char* text; bool keep_parens; const char* result; } cases[] = {
        {", Chiapas.", false, "Chiapas"}, {"Gambia, the", false, "Gambia"},
        {"Peru.", false, "Peru."}, {"U.S.A.", false, "U.S.A."},
        {"(north)", true, "(north)"}, {")north(", false, "north"},
        {"Lima .", false, "Lima"}, {".", false, ""}, {" :, ", false, ""},
        {"the", false, "the"}, {"Big St. Ann.", false, "Big St. Ann."}, {"Kingston.", false, "Kingston"},
    };
    for (const auto& c : cases) {
        // The call edits its argument in place, so it works on a copy.
        std::string text = c.text;
        CCountries::x_RemoveDelimitersFromEnds(text, c.keep_parens);
        EXPECT_EQ(text, c.result) << c.text;
    }
}
