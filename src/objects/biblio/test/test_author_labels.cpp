// Labels of affiliations, authors and author lists; conversion of
// database-form names; the same-citation test of author lists; matching
// of patent identifiers.

#include <objects/biblio/Affil.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Author.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Name_std.hpp>
#include <objects/general/Person_id.hpp>
#include <serial/exception.hpp>
#include "../../../corelib/test/diag_test_util.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks the text labels built for affiliations, authors and author lists in label versions 1 and
// 2, then the conversion of database-form names, author-list comparison and patent-id matching.
// Small builders turn compact strings into author objects and lists, and s_Label folds the
// returned success flag and the produced text into one string, so a table row can state both. Most
// tests walk such a table and print the row's description on a mismatch. The tests share no
// mutable state and can run in any order.
typedef IAbstractCitation::TLabelFlags TFlags;
// With this flag a version 2 list puts " and " before its last author; the same list without it
// uses ", " throughout.
const TFlags kFlat = IAbstractCitation::fCiteFlatStyle;
// Replaces the comma between last name and initials with a space, as in "Smith J.A. Jr.".
const TFlags kEmbl = IAbstractCitation::fCiteEmblStyle;
// Limits a list label to its consortium authors, joined by "; ". A list without one yields no
// label and a false result.
const TFlags kConsortia = IAbstractCitation::fCiteConsortiaOnly;

/// An author of a name written "last|initials|suffix"; "~text" makes a
/// consortium, "@" a database tag.
CRef<CAuthor> s_Author(const std::string& spec)
{
    CRef<CAuthor> a(new CAuthor);
    if (spec == "@") {
        a->SetName().SetDbtag().SetDb("db");
    } else if (spec[0] == '~') {
        // An empty spec gets past this test too: reading index 0 of an empty std::string gives a
        // null character, so it falls through to an empty last name.
        a->SetName().SetConsortium(spec.substr(1));
    } else {
        CName_std& n = a->SetName().SetName();
        // For "Smith|J.A.|Jr." p1 is 5 and p2 is 10, giving initials substr(6, 4) = "J.A." and
        // suffix substr(11) = "Jr.". Without any bar p1 is npos, p1 + 1 wraps to 0, and the second
        // search also finds nothing, so the whole text becomes the last name.
        size_t p1 = spec.find('|'), p2 = spec.find('|', p1 + 1);
        n.SetLast(spec.substr(0, p1));
        // Adjacent bars leave the initials unset rather than set to an empty string. The one-bar
        // spec "|" does set them, to empty text, next to an empty last name.
        if (p1 != std::string::npos && p2 != p1 + 1) {
            n.SetInitials(spec.substr(p1 + 1, p2 - p1 - 1));
        }
        // A closing bar with nothing after it, as in "Smith|J.|", leaves the suffix unset.
        if (p2 != std::string::npos && p2 + 1 < spec.size()) {
            n.SetSuffix(spec.substr(p2 + 1));
        }
    }
    return a;
}

CRef<CAuth_list> s_Std(const std::vector<std::string>& specs)
{
    CRef<CAuth_list> l(new CAuth_list);
    // Selects the std form before the loop, so an empty spec list still gives a selected, empty
    // list and not an unselected choice.
    l->SetNames().SetStd();
    for (const std::string& s : specs) {
        l->SetNames().SetStd().push_back(s_Author(s));
    }
    return l;
}

CRef<CAuth_list> s_Strings(bool cx, const std::vector<std::string>& names)
{
    CRef<CAuth_list> l(new CAuth_list);
    // The same strings can be stored as cx (database form) or str (plain strings), two variants
    // that conversion and comparison treat differently.
    std::list<std::string>& list = cx ? l->SetNames().SetCx() : l->SetNames().SetStr();
    list.assign(names.begin(), names.end());
    return l;
}

/// "label" and the result, or "false:label".
std::string s_Label(const ICitationBase& c, TFlags flags, int version,
                    const std::string& before = "")
{
    // GetLabel appends to the text it is given, so a row can pass what earlier authors left and
    // check how the joint is rewritten.
    std::string label = before;
    // The version arrives as a plain int, which lets a test pass a number such as 7 that is no
    // known version.
    bool ok = c.GetLabel(&label, flags, IAbstractCitation::ELabelVersion(version));
    return (ok ? "" : "false:") + label;
}

} // namespace

TEST(AffilLabels, BothVersions)
{
    // Every field used here is filled, so the two expected strings show the differences: version 2
    // puts the division first and adds the postal code after the state with a space, while version
    // 1 puts the institution first and omits the postal code. The email appears in neither.
    CAffil full;
    CAffil_Base::C_Std& s = full.SetStd();
    s.SetDiv("Dept. of Biology");
    s.SetAffil("University X");
    s.SetStreet("1 Main St.");
    s.SetCity("Springfield");
    s.SetSub("IL");
    s.SetPostal_code("62701");
    s.SetCountry("USA");
    s.SetEmail("a@b");
    EXPECT_EQ(s_Label(full, 0, 2),
              "Dept. of Biology, University X, 1 Main St., Springfield, IL 62701, USA");
    EXPECT_EQ(s_Label(full, 0, 1),
              "University X, Dept. of Biology, 1 Main St., Springfield, IL, USA");

    struct SCase { const char* what; int version; const char* label; };
    CAffil quoted, blankPostal, email, country, none;
    quoted.SetStr("the \"best\" lab");
    // A blank postal code still counts as success with an empty label, whereas an affiliation
    // holding just an email reports false.
    blankPostal.SetStd().SetPostal_code("  ");
    email.SetStd().SetEmail("x@y");
    country.SetStd().SetCountry("USA");
    // The rows hold pointers to the locals above, which therefore have to outlive the table.
    const std::pair<const CAffil*, SCase> cases[] = {
        { &quoted, { "quotes", 2, "the 'best' lab" } },
        { &quoted, { "quotes kept", 1, "the \"best\" lab" } },
        { &blankPostal, { "blank postal code", 2, "" } },
        { &email, { "email only", 2, "false:" } },
        { &country, { "country only", 1, "USA" } },
        { &none, { "nothing selected", 1, "false:" } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s_Label(*c.first, 0, c.second.version), c.second.label) << c.second.what;
    }
}

TEST(AuthorLabels, VersionTwo)
{
    struct SCase { const char* spec; TFlags flags; const char* before; const char* label; };
    // An "et al" last name, in any case and with an optional comma, turns a preceding " and " into
    // ", " and becomes "et al."; "Et Al. Group" is longer and stays an ordinary name. In a
    // consortium with the EMBL flag the comma becomes a space, hence the two spaces in "Big
    // Consortium".
    const SCase cases[] = {
        { "Smith|J.A.|", 0, "", "Smith,J.A." },
        { "Smith|J.A.|Jr.", 0, "", "Smith,J.A. Jr." },
        { "Smith|J.A.|Jr.", kEmbl, "", "Smith J.A. Jr." },
        { "et al", 0, "Smith,J. and ", "Smith,J., et al." },
        { "ET,AL", 0, "", "et al." },
        { "Et Al. Group", 0, "x and ", "x and Et Al. Group" },
        { "~Big, Consortium", kEmbl, "", "Big  Consortium" },
        { "@", 0, "", "false:" },
        { "", 0, "", "false:" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(s_Label(*s_Author(c.spec), c.flags, 2, c.before), c.label) << c.spec;
    }
    // A blank last name makes the label fall back to the full name, and the initials are then not
    // added.
    CAuthor full;
    full.SetName().SetName().SetLast(" ");
    full.SetName().SetName().SetFull("Jane Q. Public");
    full.SetName().SetName().SetInitials("J.Q.");
    EXPECT_EQ(s_Label(full, 0, 2), "Jane Q. Public");
}

TEST(AuthorLabels, VersionOneAndFailures)
{
    EXPECT_EQ(s_Label(*s_Author("Smith|J.|"), 0, 1), "Smith,J.");
    CAuthor nameless;
    // Version 1 answers an author without a selected name form with a fixed text and success;
    // version 2 returns false and adds nothing.
    EXPECT_EQ(s_Label(nameless, 0, 1), "Unsupported PersonID");
    EXPECT_EQ(s_Label(nameless, 0, 2), "false:");
    // The name form is selected but its mandatory last name was never assigned, so reading it
    // throws instead of returning false.
    CAuthor noLast;
    noLast.SetName().SetName();
    EXPECT_THROW(s_Label(noLast, 0, 2), CUnassignedMember);
    // an unknown version is reported and labelled as version 1
    vorn_test::CDiagCapture capture(eDiag_Info);
    EXPECT_EQ(s_Label(*s_Author("Smith|J.|"), 0, 7), "Smith,J.");
    // Asserted, not merely expected, because the next lines index the first captured message.
    ASSERT_EQ(capture.Posted().size(), 1u);
    EXPECT_EQ(capture.Posted()[0].severity, eDiag_Error);
    EXPECT_EQ(capture.Posted()[0].text,
              "Unsupported citation label version 7; substituting default (1)");
}

TEST(AuthListLabels, VersionTwoSeparators)
{
    struct SCase {
        std::vector<std::string> authors;
        TFlags flags;
        const char* label;
    };
    // Separators depend on what each author really yields. A database tag is skipped without
    // leaving a doubled comma, and a last author with no text takes its " and " away with it, so
    // "Jones,B." is joined by a comma.
    const SCase cases[] = {
        { { "Smith|J.|", "Jones|B.|", "Doe|D.|" }, kFlat, "Smith,J., Jones,B. and Doe,D." },
        { { "Smith|J.|", "Jones|B.|", "Doe|D.|" }, 0, "Smith,J., Jones,B., Doe,D." },
        { { "Smith|J.|", "Jones|B.|", "Doe|D.|" }, kEmbl, "Smith J., Jones B., Doe D." },
        { { "Smith|J.|", "@", "Doe|D.|" }, 0, "Smith,J., Doe,D." },
        { { "Smith|J.|", "Jones|B.|", "|" }, kFlat, "Smith,J., Jones,B." },
        { { "Smith|J.|", "Jones|B.|", "et al" }, kFlat, "Smith,J., Jones,B., et al." },
        { { "Smith|J.|", "~A", "~B" }, kConsortia, "A; B" },
        { { "Smith|J.|" }, kConsortia, "false:" },
        { { }, 0, "false:" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(s_Label(*s_Std(c.authors), c.flags, 2), c.label) << c.label;
    }
    // The empty string is passed over, so two names remain and the flat style joins them with "
    // and ".
    EXPECT_EQ(s_Label(*s_Strings(false, { "Smith J", "", "Doe D" }), kFlat, 2),
              "Smith J and Doe D");
    // Plain name strings are not counted as consortia, whatever they contain.
    EXPECT_EQ(s_Label(*s_Strings(true, { "Smith JA" }), kConsortia, 2), "false:");
    EXPECT_EQ(s_Label(*s_Strings(false, { }), 0, 2), "false:");
    CAuth_list unselected;
    EXPECT_EQ(s_Label(unselected, 0, 2), "false:");
}

TEST(AuthListLabels, VersionOneAndCounts)
{
    // Version 1 labels the first author alone and adds no sign that others follow.
    EXPECT_EQ(s_Label(*s_Std({ "Smith|J.|", "Jones|B.|" }), 0, 1), "Smith,J.");
    EXPECT_EQ(s_Label(*s_Strings(true, { "Smith JA", "Doe B" }), 0, 1), "Smith JA");
    EXPECT_EQ(s_Label(*s_Std({ }), 0, 1), "false:");
    EXPECT_EQ(s_Strings(true, { "a", "b", "c" })->GetNameCount(), 3u);
    EXPECT_EQ(CAuth_list().GetNameCount(), 0u);
}

TEST(AuthList, ConvertCxToStandard)
{
    struct SCase { const char* cx; const char* last; const char* first;
                   const char* initials; const char* suffix; };
    // The trailing capitals become the initials and their first letter the first name: "Smith JA"
    // gives first "J" and initials "JA". Separate letters are run together, a recognised suffix is
    // split off, and a null in the table means the member must stay unset.
    const SCase cases[] = {
        { "Smith JA", "Smith", "J", "JA", 0 },
        { "van der Berg AB", "van der Berg", "A", "AB", 0 },
        { "Smith JA Jr", "Smith", "J", "JA", "Jr" },
        { "Smith J A", "Smith", "J", "JA", 0 },
        { "Smith", "Smith", 0, 0, 0 },
        { "Smith 3rd", "Smith", 0, 0, "3rd" },
        { "Smith JA III", "Smith", "J", "JAIII", 0 },
    };
    for (const SCase& c : cases) {
        CRef<CAuth_list> l = s_Strings(true, { c.cx });
        l->ConvertCxToStandard();
        ASSERT_TRUE(l->GetNames().IsStd()) << c.cx;
        // The size is asserted first because front() on an empty list would be undefined.
        ASSERT_EQ(l->GetNames().GetStd().size(), 1u) << c.cx;
        const CName_std& n = l->GetNames().GetStd().front()->GetName().GetName();
        EXPECT_EQ(n.GetLast(), c.last) << c.cx;
        // "-" stands for an unset member on both sides, which also avoids reading an unassigned
        // member.
        EXPECT_EQ(n.IsSetFirst() ? n.GetFirst() : "-",
                  std::string(c.first ? c.first : "-")) << c.cx;
        EXPECT_EQ(n.IsSetInitials() ? n.GetInitials() : "-",
                  std::string(c.initials ? c.initials : "-")) << c.cx;
        EXPECT_EQ(n.IsSetSuffix() ? n.GetSuffix() : "-",
                  std::string(c.suffix ? c.suffix : "-")) << c.cx;
    }
    // The blank entry is dropped, so three strings give two authors.
    CRef<CAuth_list> l = s_Strings(true, { "Smith JA", "   ", "Doe" });
    l->ConvertCxToStandard();
    EXPECT_EQ(l->GetNames().GetStd().size(), 2u);
    // A str list is left as it is; the conversion applies to the cx form.
    CRef<CAuth_list> s = s_Strings(false, { "Smith JA" });
    s->ConvertCxToStandard();
    EXPECT_TRUE(s->GetNames().IsStr());
}

TEST(AuthList, SameCitation)
{
    CRef<CAuth_list> std2 = s_Std({ "Smith|J|", "Jones|B|" });
    struct SCase { CRef<CAuth_list> other; bool same; const char* what; };
    // Names are compared position by position, ignoring case and initials, so "SMITH" matches
    // "Smith|J|" while swapped names do not.
    const SCase cases[] = {
        { s_Strings(false, { "SMITH", "jones" }), true, "last names against strings" },
        { s_Strings(false, { "Jones", "Smith" }), false, "order matters" },
        { s_Std({ "Smith|J|" }), false, "count matters" },
        { s_Strings(true, { "Smith J", "Jones B" }), false, "database form never" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(std2->SameCitation(*c.other), c.same) << c.what;
    }
    CAuth_list a, b;
    // Two lists without a selected name form count as equal, and so do two empty lists of
    // different forms.
    a.ResetNames();
    EXPECT_TRUE(a.SameCitation(b));
    EXPECT_TRUE(s_Std({ })->SameCitation(*s_Strings(false, { })));
    // Each author gives one string, with an empty one for the database tag, so positions stay
    // aligned for the comparison.
    std::vector<std::string> match =
        GetAuthorMatchStrings(s_Std({ "Smith|J|", "@", "~C" })->GetNames());
    EXPECT_EQ(match, (std::vector<std::string>{ "Smith", "", "C" }));
}

TEST(IdPat, Match)
{
    auto make = [](const char* country, bool app, const char* number) {
        CRef<CId_pat> id(new CId_pat);
        id->SetCountry(country);
        if (app) {
            id->SetId().SetApp_number(number);
        } else {
            id->SetId().SetNumber(number);
        }
        return id;
    };
    struct SCase { CRef<CId_pat> a, b; bool match; const char* what; };
    // Country and number ignore case, but both ids must use the same kind of number: "1" as number
    // does not match "1" as app-number.
    const SCase cases[] = {
        { make("us", false, "123abc"), make("US", false, "123ABC"), true, "case" },
        { make("US", false, "1"), make("US", true, "1"), false, "number against app-number" },
        { make("US", false, "1"), make("EP", false, "1"), false, "country" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.a->Match(*c.b), c.match) << c.what;
    }
    CId_pat none;
    EXPECT_EQ(none.GetSomeNumber(), "");
    // Two unselected ids do not match, even though they are the same object here.
    EXPECT_FALSE(CId_pat::Id_Match(none.GetId(), none.GetId()));
    EXPECT_EQ(make("US", true, "08/123")->GetSomeNumber(), "08/123");
    // The country is mandatory, so matching an id that lacks it throws instead of returning false.
    EXPECT_THROW(none.Match(*make("US", false, "1")), CUnassignedMember);
}
