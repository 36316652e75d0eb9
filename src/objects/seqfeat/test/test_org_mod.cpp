// Organism modifiers: subtype names both ways, subtype properties, and the
// strain, host and type-material checks and fixes.

#include <objects/seqfeat/OrgMod.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks organism modifiers: names to numbers and back, properties of the numbers, and the
// clean-up of strain, host and type-material text. The names depend on a vocabulary, and these two
// constants shorten the choice in the tables. The fixes exist as static functions that return new
// text and as member functions that change the modifier itself. Most tests run a table of inputs
// through the static form and then try the member form on a fresh object.
const COrgMod::EVocabulary kAsn = COrgMod::eVocabulary_asn1;
const COrgMod::EVocabulary kFlat = COrgMod::eVocabulary_flatfile;

} // namespace

TEST(OrgMod, SubtypeNames)
{
    // A value of -1 means the lookup must throw. Being taken and being valid are separate:
    // "specific_host" gives 21 in the flat-file vocabulary but is not a valid name. Case, outer
    // spaces, and the choice of space, underscore or hyphen do not matter in these rows.
    struct SCase { const char* name; COrgMod::EVocabulary voc; int value; bool valid; };
    const SCase cases[] = {
        {" Culture Collection ", kAsn, 35, true},
        {"Specimen_Voucher ", kAsn, 23, true},
        {"specimen voucher", kFlat, 23, true},
        {"host", kAsn, -1, false},
        {"host", kFlat, 21, true},
        // taken, but not a valid name
        {"specific_host", kFlat, 21, false},
        {"specific_host", kAsn, -1, false},
        {"ORGMOD_NOTE", kAsn, 255, true},
        {"ORGMOD_NOTE", kFlat, 255, true},
        {"note", kAsn, 255, true},
        {"sub_strain", kFlat, 3, true},
        {"sub_strain", kAsn, -1, false},
        {"nat_host", kAsn, 21, true},
        {"other", kAsn, 255, true},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(COrgMod::IsValidSubtypeName(c.name, c.voc), c.valid) << c.name;
        if (c.value < 0) {
            try {
                COrgMod::GetSubtypeValue(c.name, c.voc);
                // Reached when the lookup returned instead of throwing.
                ADD_FAILURE() << c.name << " taken";
            } catch (const CSerialException& e) {
                EXPECT_NE(e.GetMsg().find("invalid value of enumerated type: "),
                          std::string::npos) << e.GetMsg();
            }
        } else {
            EXPECT_EQ(COrgMod::GetSubtypeValue(c.name, c.voc), c.value) << c.name;
        }
    }

    // The reverse direction. A number can have a different name in each vocabulary, as 21 does,
    // and a number without a name gives an empty text, not an exception.
    struct SName { int subtype; COrgMod::EVocabulary voc; const char* name; };
    const SName names[] = {
        {21, kFlat, "host"}, {21, kAsn, "nat-host"}, {23, kFlat, "specimen_voucher"},
        {23, kAsn, "specimen-voucher"}, {3, kFlat, "sub_strain"}, {3, kAsn, "substrain"},
        {255, kAsn, "note"}, {255, kFlat, "note"}, {254, kFlat, "old_name"},
        {100, kAsn, ""}, {100, kFlat, ""}, {1, kAsn, ""},
    };
    for (const SName& n : names) {
        EXPECT_EQ(COrgMod::GetSubtypeName(n.subtype, n.voc), n.name) << n.subtype;
    }
}

TEST(OrgMod, SubtypeProperties)
{
    // The second argument can lift the discouragement, as for 37; the numbers in the loop below
    // stay discouraged even with it set.
    EXPECT_TRUE(COrgMod::IsDiscouraged(37, false));
    EXPECT_FALSE(COrgMod::IsDiscouraged(37, true));
    EXPECT_FALSE(COrgMod::IsDiscouraged(2, false));
    for (int s : {20, 32, 33, 34, 253, 254}) {
        EXPECT_TRUE(COrgMod::IsDiscouraged(s, true)) << s;
    }
    for (int s : {23, 35, 36}) {
        EXPECT_TRUE(COrgMod::HoldsInstitutionCode(s)) << s;
    }
    EXPECT_FALSE(COrgMod::HoldsInstitutionCode(2));
    EXPECT_FALSE(COrgMod::IsMultipleValuesAllowed(2));
    EXPECT_TRUE(COrgMod::IsMultipleValuesAllowed(17));
    for (int s : {10, 23, 31}) {
        EXPECT_TRUE(COrgMod::IsUnexpectedViralOrgModQualifier(s)) << s;
    }
    EXPECT_FALSE(COrgMod::IsUnexpectedViralOrgModQualifier(2));
    COrgMod mod;
    // A modifier with no subtype answers false and does not throw.
    EXPECT_FALSE(mod.IsUnexpectedViralOrgModQualifier());
    mod.SetSubtype(COrgMod::eSubtype_breed);
    EXPECT_TRUE(mod.IsUnexpectedViralOrgModQualifier());
}

TEST(OrgMod, Strains)
{
    // The text is split at semicolons, and the pieces are fixed one by one and joined with "; ".
    // In a piece such as "atcc:5678" the collection code is put in capitals and one space replaces
    // the colon, slash or missing gap. A code with no number after it is left as it is.
    struct SCase { const char* strain; const char* fixed; };
    const SCase cases[] = {
        {"ATCC", "ATCC"},
        {"DSM:0042", "DSM 0042"},             // leading zeros kept
        {"ATCC 12345;", "ATCC 12345; "},      // the empty last piece stays
        {"DSM 1234;atcc:5678 ; foo", "DSM 1234; ATCC 5678; foo"},
        {"atcc:12345", "ATCC 12345"},
        {"ATCC / 12345", "ATCC 12345"},
        {"ATCC12345", "ATCC 12345"},
        {"ATCC BAA-1", "ATCC BAA-1"},
        {"ATCC:", "ATCC:"},
        {"", ""},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(COrgMod::FixStrain(c.strain), c.fixed) << c.strain;
    }

    // The refused words are compared with the whole text and without case, so "yes please" passes.
    // An empty strain counts as valid.
    EXPECT_FALSE(COrgMod::IsStrainValid("Yes"));
    EXPECT_FALSE(COrgMod::IsStrainValid("MICROBIAL"));
    EXPECT_FALSE(COrgMod::IsStrainValid("-"));
    EXPECT_TRUE(COrgMod::IsStrainValid("yes please"));
    EXPECT_TRUE(COrgMod::IsStrainValid(""));

    // Case, spaces and punctuation are ignored, but what remains must be equal in full: 1234 does
    // not match 12345.
    EXPECT_TRUE(COrgMod::FuzzyStrainMatch("ATCC 12345", "atcc-12345"));
    EXPECT_TRUE(COrgMod::FuzzyStrainMatch("ATCC 12345", "ATCC:12345"));
    EXPECT_TRUE(COrgMod::FuzzyStrainMatch("a_b/c", "ABC"));
    EXPECT_FALSE(COrgMod::FuzzyStrainMatch("ATCC 12345", "ATCC 1234"));
}

TEST(OrgMod, Hosts)
{
    // Two independent fixes on the same input. The first settles the case of known host names, so
    // "COW" becomes "cow"; the second replaces whole values, so "Human" becomes "Homo sapiens",
    // and it leaves "COW" alone. An unknown host passes through both.
    struct SCase { const char* host; const char* capitalized; const char* fixed; };
    const SCase cases[] = {
        {"COW", "cow", "COW"},
        {"channel catfish", "Channel catfish", "channel catfish"},
        {"ALFALFA", "alfalfa", "ALFALFA"},        // the ends of the word table
        {"Yak", "yak", "Yak"},
        {"Human", "Human", "Homo sapiens"},
        {"HOMO SAPIENS", "HOMO SAPIENS", "Homo sapiens"},
        {"N/A", "N/A", "not available"},
        {"NONE", "NONE", "missing"},
        {"nr", "nr", "not applicable"},
        {"unicorn", "unicorn", "unicorn"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(COrgMod::FixHostCapitalization(c.host), c.capitalized) << c.host;
        EXPECT_EQ(COrgMod::FixHost(c.host), c.fixed) << c.host;
    }
    // The subtype decides whether the host rule applies: 21 is the host, and 2 leaves the text
    // unchanged.
    EXPECT_EQ(COrgMod::FixCapitalization(21, "COW"), "cow");
    EXPECT_EQ(COrgMod::FixCapitalization(2, "COW"), "COW");

    // The member form takes the subtype from the object and writes the result back into its
    // subname.
    COrgMod host;
    host.SetSubtype(COrgMod::eSubtype_nat_host);
    host.SetSubname("CATTLE");
    host.FixCapitalization();
    EXPECT_EQ(host.GetSubname(), "cattle");
}

TEST(OrgMod, AutoFix)
{
    EXPECT_EQ(COrgMod::AutoFix(2, "foo"), "foo");
    // An empty result means that there is no fix for this subtype, so a caller must not store it
    // over the value. The member form below keeps "atcc:1" for an isolate.
    EXPECT_EQ(COrgMod::AutoFix(17, "foo"), "");
    EXPECT_EQ(COrgMod::AutoFix(21, "human"), "Homo sapiens");

    struct SCase { COrgMod::ESubtype subtype; const char* subname; const char* after; };
    const SCase cases[] = {
        {COrgMod::eSubtype_isolate, "atcc:1", "atcc:1"},   // no fix for the subtype
        {COrgMod::eSubtype_strain, "atcc:1", "ATCC 1"},
        {COrgMod::eSubtype_nat_host, "human", "Homo sapiens"},
        {COrgMod::eSubtype_strain, "", ""},
    };
    for (const SCase& c : cases) {
        COrgMod mod;
        mod.SetSubtype(c.subtype);
        mod.SetSubname(c.subname);
        mod.AutoFix();
        EXPECT_EQ(mod.GetSubname(), c.after) << c.subname;
    }
    // With neither subtype nor subname set, the fix must not create an empty subname.
    COrgMod unset;
    unset.AutoFix();
    EXPECT_FALSE(unset.IsSetSubname());
}

TEST(OrgMod, RemoveAbbreviation)
{
    // The word removed must be the one that belongs to the subtype: "serovar" is cut from a
    // serovar but not from a strain. Its case must match, and something must follow it, so
    // "serovar" alone stays.
    struct SCase {
        COrgMod::ESubtype subtype; const char* subname; bool removed; const char* after;
    };
    const SCase cases[] = {
        {COrgMod::eSubtype_serovar, "serovar Typhi", true, "Typhi"},
        {COrgMod::eSubtype_serovar, "Serovar Typhi", false, "Serovar Typhi"},
        {COrgMod::eSubtype_sub_species, "subsp. enterica", true, "enterica"},
        {COrgMod::eSubtype_strain, "serovar Typhi", false, "serovar Typhi"},
        {COrgMod::eSubtype_serovar, "serovar", false, "serovar"},
    };
    for (const SCase& c : cases) {
        COrgMod mod;
        mod.SetSubtype(c.subtype);
        mod.SetSubname(c.subname);
        EXPECT_EQ(mod.RemoveAbbreviation(), c.removed) << c.subname;
        // Checked in the refused rows too, where the subname must be unchanged.
        EXPECT_EQ(mod.GetSubname(), c.after);
    }
    COrgMod unset;
    EXPECT_FALSE(unset.RemoveAbbreviation());
}

TEST(OrgMod, TypeMaterial)
{
    // The type word must stand at the start, and text may follow it: "holotype of X" passes,
    // "culture from holotype" does not. A blank text is not valid.
    struct SCase { const char* text; bool valid; };
    const SCase cases[] = {
        {"   ", false}, {"", false},
        {"holotype of X", true}, {"type strain", true}, {"paratypes", true},
        {"Holotype of X", false},      // case counts
        {"ex-type", true}, {"type material of Y", true},
        // this list's own spelling; the other type-material check has
        // "hapantotype"
        {"hapanotype", true}, {"hapantotype", false},
        {"culture from holotype", false},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(COrgMod::IsINSDCValidTypeMaterial(c.text), c.valid) << c.text;
    }
}
