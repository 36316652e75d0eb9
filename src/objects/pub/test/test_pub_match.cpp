// Whether two publications cite the same work.

#include <objects/pub/Pub.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/biblio/Cit_book.hpp>
#include <objects/biblio/Cit_jour.hpp>
#include <objects/biblio/Cit_pat.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <objects/biblio/Imprint.hpp>
#include <objects/biblio/LexmoraId.hpp>
#include <objects/general/Date.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks when SameCitation takes two publications for the same work and when it refuses. Fill
// functions of this type receive a fresh CPub and select at most one variant on it; s_Pub turns
// one into a finished object. The table holds one pair per row with the expected answer, and the
// later tests vary the imprint language and the order of members in equivalence sets. The helpers
// share no state, so a test can build the same publication twice and compare two distinct objects.
typedef std::function<void(CPub&)> TMake;

CRef<CPub> s_Pub(const TMake& make)
{
    CRef<CPub> p(new CPub);
    make(*p);
    return p;
}

void s_Title(CTitle& t, CTitle_Base::C_E::E_Choice kind, const std::string& text)
{
    CRef<CTitle_Base::C_E> e(new CTitle_Base::C_E);
    e->Select(kind);
    // The calls here use just the two kinds e_Name and e_Iso_jta; the else branch stores the text
    // as a name.
    if (kind == CTitle_Base::C_E::e_Iso_jta) {
        e->SetIso_jta(text);
    } else {
        e->SetName(text);
    }
    t.Set().push_back(e);
}

/// An article from a journal whose only title is an ISO abbreviation.
TMake s_Article(const std::string& journal, const std::string& title)
{
    // Captured by copy, since the strings passed in may be gone by the time s_Pub runs the
    // function; a capture by reference would dangle.
    return [=](CPub& p) {
        CCit_art& a = p.SetArticle();
        s_Title(a.SetTitle(), CTitle_Base::C_E::e_Name, title);
        a.SetAuthors().SetNames().SetStr().push_back("Doe");
        CCit_jour& j = a.SetFrom().SetJournal();
        s_Title(j.SetTitle(), CTitle_Base::C_E::e_Iso_jta, journal);
        j.SetImp().SetDate().SetStr("2001");
        j.SetImp().SetVolume("3");
    };
}

TMake s_Patent(const std::string& country, const std::string& number)
{
    return [=](CPub& p) {
        p.SetPatent().SetCountry(country);
        p.SetPatent().SetNumber(number);
    };
}

} // namespace

TEST(PubMatch, Table)
{
    struct SCase { const char* what; TMake a, b; bool same; };
    const SCase cases[] = {
        { "same LXID", [](CPub& p) { p.SetLxid(CLexmoraId(42)); },
          [](CPub& p) { p.SetLxid(CLexmoraId(42)); }, true },
        { "LXID 0", [](CPub& p) { p.SetLxid(CLexmoraId(0)); },
          [](CPub& p) { p.SetLxid(CLexmoraId(0)); }, false },
        { "negative CXID", [](CPub& p) { p.SetCxid(-3); }, [](CPub& p) { p.SetCxid(-3); },
          false },
        { "patent and patent id", s_Patent("us", "123"),
          [](CPub& p) { p.SetPat_id().SetCountry("US"); p.SetPat_id().SetId().SetNumber("123"); },
          true },
        { "blank countries", s_Patent(" ", "1"), s_Patent(" ", "1"), false },
        { "articles, case of the journal", s_Article("J. X", "On y"), s_Article("j. x", "ON Y"),
          true },
        { "articles, other title", s_Article("J. X", "On y"), s_Article("J. X", "On z"), false },
        { "books without titles", [](CPub& p) { p.SetBook().ResetTitle(); },
          [](CPub& p) { p.SetBook().ResetTitle(); }, false },
        { "not set", [](CPub&) {}, [](CPub&) {}, false },
    };
    for (const SCase& c : cases) {
        // Both sides are built anew for the row, so a match comes from content and not from
        // identity: two LXIDs of 0 are equal in value yet must not match. The row's name is
        // printed on failure.
        EXPECT_EQ(s_Pub(c.a)->SameCitation(*s_Pub(c.b)), c.same) << c.what;
    }
}

TEST(PubMatch, ImprintLanguageCountsWhenSet)
{
    auto journal = [](bool eng) {
        return [=](CPub& p) {
            CCit_jour& j = p.SetJournal();
            s_Title(j.SetTitle(), CTitle_Base::C_E::e_Name, "J");
            j.SetImp().SetDate().SetStr("2001");
            // Without the flag the language stays unset, the one difference between the two
            // journals compared below.
            if (eng) {
                j.SetImp().SetLanguage("ENG");
            }
        };
    };
    EXPECT_TRUE(s_Pub(journal(true))->SameCitation(*s_Pub(journal(true))));
    EXPECT_FALSE(s_Pub(journal(true))->SameCitation(*s_Pub(journal(false))));
}

TEST(PubMatch, EquivalenceSets)
{
    CRef<CPub> article = s_Pub(s_Article("J. X", "On y"));
    CRef<CPub> equiv(new CPub);
    equiv->SetEquiv().Set().push_back(s_Pub([](CPub& p) { p.SetLxid(CLexmoraId(9)); }));
    equiv->SetEquiv().Set().push_back(s_Pub(s_Article("J. X", "On y")));
    // the set finds its member; the member alone never matches a set
    EXPECT_TRUE(equiv->SameCitation(*article));
    EXPECT_FALSE(article->SameCitation(*equiv));

    // the first pair of one form decides
    CRef<CPub> a(new CPub), b(new CPub);
    a->SetEquiv().Set().push_back(s_Pub([](CPub& p) { p.SetLxid(CLexmoraId(1)); }));
    a->SetEquiv().Set().push_back(s_Pub([](CPub& p) { p.SetCxid(5); }));
    b->SetEquiv().Set().push_back(s_Pub([](CPub& p) { p.SetLxid(CLexmoraId(2)); }));
    b->SetEquiv().Set().push_back(s_Pub([](CPub& p) { p.SetCxid(5); }));
    EXPECT_FALSE(a->SameCitation(*b));
    // Both sets hold CXID 5, but a starts with LXID 1, which meets LXID 2 in b and settles the
    // answer as different. Reversed, a starts with CXID 5, which finds its equal in b, so the same
    // members now match.
    a->SetEquiv().Set().reverse();
    EXPECT_TRUE(a->SameCitation(*b));
}
