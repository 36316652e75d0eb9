// The pieces the citation labels share: the version-1 builder, page
// ranges, the year in parentheses and the supplement note.

#include <objects/biblio/citation_base.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Cit_book.hpp>
#include <objects/biblio/Imprint.hpp>
#include <objects/biblio/Title.hpp>
#include <objects/general/Date.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

TEST(CitationPieces, FixPages)
{
    // A shortened last page takes its missing leading digits from the first: "123-45" means 123 to
    // 145. Equal ends fold into one page, so "123-23" becomes "123", while "125-23" would run
    // backwards and stays. A letter in front is carried over, "A12-34" to "A12-A34", and so is the
    // number before a closing letter, "12a-c" to "12a-12c".
    struct { const char* pages; const char* fixed; } cases[] = {
        {"", ""}, {" \t ", ""}, {" 12 ", "12"}, {"12-15", "12-15"},
        {"123-45", "123-145"}, {"123-23", "123"}, {"125-23", "125-23"},
        {"12-12", "12"}, {"99-100", "99-100"}, {"A123-45", "A123-A145"},
        {"A12-34", "A12-A34"}, {"A12-345", "A12-A345"}, {"12a-c", "12a-12c"},
        {"12a-a", "12a"}, {"12c-a", "12c-a"}, {"12-", "12-"}, {"12, 15", "12, 15"},
        {"e12-e15", "e12-e15"}, {"123-12", "123-12"}, {"12-14a", "12-14a"},
        // malformed parts stay as they are
        {"-12", "-12"}, {"ab-12", "ab-12"}, {"1a2-3", "1a2-3"}, {"a1b-2", "a1b-2"},
        {"1-2-3", "1-2-3"}, {"12ab-c", "12ab-c"}, {"12a-12", "12a-12"},
        {"123-4a", "123-4a"}, {"12a-C", "12a-C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fixed, ICitationBase::FixPages(c.pages)) << '"' << c.pages << '"';
    }
}

TEST(CitationPieces, ParenthesizedYear)
{
    // Free text gives its leading part up to four characters, blanks included, hence "( 99)". Text
    // that is blank or just "?" gives no parentheses at all.
    struct { const char* text; const char* year; } texts[] = {
        {"1999/12", "(1999)"}, {"?", ""}, {" 99", "( 99)"}, {"", ""}, {" \n", ""},
        {"85", "(85)"},
    };
    for (const auto& c : texts) {
        CDate d;
        d.SetStr(c.text);
        EXPECT_EQ(c.year, ICitationBase::GetParenthesizedYear(d)) << '"' << c.text << '"';
    }
    CDate std;
    // A structured year is filled with zeros to four digits.
    std.SetStd().SetYear(812);
    EXPECT_EQ("(0812)", ICitationBase::GetParenthesizedYear(std));
    EXPECT_EQ("", ICitationBase::GetParenthesizedYear(CDate()));
}

TEST(CitationPieces, NoteSup)
{
    // A null leaves the field of the imprint unset, whereas "" or " " sets it to blank text; the
    // table expects the same result for both. The supplement stands before the parentheses, the
    // issue and its own supplement inside them. A label that ends in a blank or is empty gets no
    // further one.
    struct {
        const char* before;
        const char* partSup;
        const char* issue;
        const char* partSupi;
        const char* after;
    } cases[] = {
        {"", nullptr, nullptr, "Suppl 2", "( Suppl 2)"},
        {"X", nullptr, "3", "Pt 1", "X (3 Pt 1)"},
        {"X", "Suppl", "4", nullptr, "X Suppl (4)"},
        {"X ", "Suppl", nullptr, nullptr, "X Suppl"},
        {"X", " ", " ", "", "X"},
        {"X", nullptr, nullptr, nullptr, "X"},
    };
    for (const auto& c : cases) {
        CImprint imp;
        if (c.partSup) imp.SetPart_sup(c.partSup);
        if (c.issue) imp.SetIssue(c.issue);
        if (c.partSupi) imp.SetPart_supi(c.partSupi);
        std::string label = c.before;
        ICitationBase::NoteSup(&label, imp);
        EXPECT_EQ(c.after, label);
    }
}

namespace {

// The arguments of the builder, named so that a case sets just what it needs; null means that the
// piece is absent. Nothing is owned, so the objects pointed to must live until s_Build has run.
struct SPieces {
    bool unique = false;
    const CAuth_list* authors = nullptr;
    const CImprint* imprint = nullptr;
    const CTitle* title = nullptr;
    const CCit_book* book = nullptr;
    const std::string* prefix = nullptr;
    const std::string* text = nullptr;
    const std::string* uniqueTitle = nullptr;
    const std::string* date = nullptr;
    const std::string* volume = nullptr;
    const std::string* issue = nullptr;
    const std::string* pages = nullptr;
    bool unpublished = false;
};

// The label is passed by value and may start with text, to which the builder appends.
std::string s_Build(const SPieces& p, std::string label = "")
{
    EXPECT_TRUE(ICitationBase::x_GetLabelV1(&label, p.unique, p.authors, p.imprint, p.title,
                                            p.book, nullptr, p.prefix, p.text,
                                            p.uniqueTitle, p.date, p.volume, p.issue,
                                            p.pages, p.unpublished));
    return label;
}

} // namespace

TEST(CitationPieces, VersionOneBuilder)
{
    const std::string y2004 = "2004", t = "T", v12 = "12", i3 = "3", pp = "45-67";
    const std::string shortTitle = "a short title", spaced = "  two  words ", empty;
    CAuth_list authors;
    authors.SetNames().SetStr().push_back("Smith,J.");

    // Every field differs from the separately given pieces, so the expected labels show which
    // source was used.
    CImprint imp;
    imp.SetDate().SetStd().SetYear(2001);
    imp.SetDate().SetStd().SetMonth(3);
    imp.SetDate().SetStd().SetDay(5);
    imp.SetVolume("7");
    imp.SetIssue("2");
    imp.SetPages("9-10");
    imp.SetPart_sup("S");
    imp.SetPart_supi("P");

    CTitle title;
    title.Set().emplace_back(new CTitle_Base::C_E);
    title.Set().back()->SetIso_jta("J Iso");
    CCit_book book;

    SPieces all;
    all.unique = true; all.authors = &authors; all.date = &y2004; all.text = &t;
    all.volume = &v12; all.issue = &i3; all.pages = &pp; all.uniqueTitle = &shortTitle;
    // Starts from the full set and removes the separate date, volume, issue and pages, so that the
    // imprint must supply them. The unique title stays but is not expected in the label, because
    // unique is false.
    SPieces withImp = all;
    withImp.imprint = &imp;
    withImp.date = nullptr; withImp.volume = nullptr; withImp.issue = nullptr;
    withImp.pages = nullptr; withImp.unique = false; withImp.text = nullptr;
    withImp.title = &title;
    SPieces given = withImp;
    // The given volume 12 wins over the imprint's 7, yet the imprint's supplement still follows
    // it: "12S".
    given.volume = &v12;
    SPieces inBook;
    inBook.book = &book; inBook.prefix = &t; inBook.text = &shortTitle;
    SPieces prefixed = inBook;
    // Without a book the prefix "T" stands directly before the text; with one, "(in) " is expected
    // in its place.
    prefixed.book = nullptr;
    SPieces uniqueSpaced;
    // The unique part is made of the first letters of the words, and extra blanks do not count: "
    // two  words " gives "tw".
    uniqueSpaced.unique = true; uniqueSpaced.uniqueTitle = &spaced;
    SPieces uniqueEmpty;
    uniqueEmpty.unique = true; uniqueEmpty.uniqueTitle = &empty;
    SPieces uniqueNone;
    uniqueNone.unique = true; uniqueNone.unpublished = true;
    SPieces emptyDate;
    CImprint bare;
    emptyDate.imprint = &bare;

    // The second column is the label before the call. The last three rows show that a blank is
    // added in front only when there is text that does not already end in one.
    struct { const SPieces* pieces; const char* before; const char* label; } cases[] = {
        {&all, "", "Smith,J. (2004) T 12:(3)45-67|ast"},
        {&withImp, "", "Smith,J. (03-05-2001) J Iso 7S:(2P)9-10"},
        {&given, "", "Smith,J. (03-05-2001) J Iso 12S:(2P)9-10"},
        {&inBook, "", "(in) a short title "},
        {&prefixed, "", "Ta short title "},
        {&uniqueSpaced, "", "|tw"},
        {&uniqueEmpty, "", "|"},
        {&uniqueNone, "", "Unpublished|"},
        // an unset imprint date still gives its parentheses
        {&emptyDate, "", "() "},
        {&emptyDate, "x", "x () "},
        {&emptyDate, "x ", "x () "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.label, s_Build(*c.pieces, c.before));
    }
}

TEST(CitationPieces, BuilderEmptyTitleFails)
{
    CAuth_list authors;
    authors.SetNames().SetStr().push_back("Smith,J.");
    CTitle title;
    // Sets the title to an empty list, which differs from passing no title.
    title.Set();
    const std::string date = "1999";
    std::string label;
    try {
        // Authors and date come before the title in the label, so they are already written when
        // the title lookup throws.
        ICitationBase::x_GetLabelV1(&label, false, &authors, nullptr, &title, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, &date, nullptr,
                                    nullptr, nullptr, false);
        // Reached only if nothing was thrown; the label is shown to tell what was built instead.
        ADD_FAILURE() << label;
    } catch (const CException& e) {
        EXPECT_EQ("Title not set", e.GetMsg());
    }
    // what was written before the lookup stays
    EXPECT_EQ("Smith,J. (1999) ", label);
}
