// Labels of bibliographic database entries: the identifier prefix and the
// article's label.

#include <objects/bibentries/Caldrix_entry.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/biblio/Cit_jour.hpp>
#include <objects/biblio/Imprint.hpp>
#include <objects/biblio/Title.hpp>
#include <objects/general/Date.hpp>
#include <corelib/vornmempool.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

/// An entry whose article is in the journal "Nature" of 2001, volume 12.
CRef<CCaldrix_entry> s_Entry(bool lxid, bool uid, int value = 42)
{
    CRef<CCaldrix_entry> e(new CCaldrix_entry);
    // Only the lxid takes `value`; the uid is fixed at 7, so the number in a label tells which
    // identifier was used.
    if (lxid) e->SetLxid().Set(value);
    if (uid) e->SetUid(7);
    CCit_jour& j = e->SetCit().SetFrom().SetJournal();
    // The title has to be of the iso_jta kind: for an article, version 2 asks for the ISO
    // abbreviation and gives false for a printed journal without one.
    CRef<CTitle_Base::C_E> t(new CTitle_Base::C_E);
    t->SetIso_jta("Nature");
    j.SetTitle().Set().push_back(t);
    j.SetImp().SetDate().SetStd().SetYear(2001);
    j.SetImp().SetVolume("12");
    // The plain string form is copied into a version 1 label as it stands, with no name
    // formatting.
    e->SetCit().SetAuthors().SetNames().SetStr().push_back("Smith,J.");
    return e;
}

std::string s_Label(const CCaldrix_entry& e, int version, bool* result = nullptr)
{
    // The label starts with a character of its own, to show that GetLabel appends to the text and
    // does not replace it.
    std::string label = "<";
    // The cast lets a test pass a number that is no enumerator, such as 9.
    bool ok = e.GetLabel(&label, 0, IAbstractCitation::ELabelVersion(version));
    if (result) *result = ok;
    return label;
}

} // namespace

TEST(CaldrixLabels, Prefixes)
{
    // The first row has both identifiers and shows that the lxid wins. Zero and negative lxid
    // values are printed like others, since the choice rests on being set and not on the value.
    // The version 2 row has neither an identifier nor an author.
    struct { bool lxid, uid; int value; int version; const char* label; } cases[] = {
        {true, true, 42, 1, "<LX42 Smith,J. (2001) Nature 12:"},
        {true, false, 0, 1, "<LX0 Smith,J. (2001) Nature 12:"},
        {false, true, 0, 1, "<QMV7 Smith,J. (2001) Nature 12:"},
        {false, false, 0, 1, "<No Caldrix found Smith,J. (2001) Nature 12:"},
        {true, true, 42, 2, "< Nature 12 (2001)"},
        // an unsupported version falls back to version 1
        {true, false, -3, 9, "<LX-3 Smith,J. (2001) Nature 12:"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(c.label, s_Label(*s_Entry(c.lxid, c.uid, c.value), c.version, &ok));
        EXPECT_TRUE(ok);
    }
}

TEST(CaldrixLabels, ResultOfTheArticle)
{
    // an article from nothing: version 2 gives false, version 1 still true
    CCaldrix_entry e;
    e.SetUid(7);
    bool ok = true;
    // Version 2 fails in the article before anything is appended, so the "<" stays alone.
    EXPECT_EQ("<", s_Label(e, 2, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ("<QMV7 ", s_Label(e, 1, &ok));
    EXPECT_TRUE(ok);
}

TEST(CaldrixLabels, PoolEntryGetsItsArticle)
{
    CObjectMemoryPool pool(0);
    CRef<CCaldrix_entry> e(new (&pool) CCaldrix_entry);
    ASSERT_TRUE(e->IsAllocatedInPool());
    // Unlike an entry on the stack or heap, one built in a pool starts without its article; the
    // version 1 label creates it, even through a const reference.
    ASSERT_FALSE(e->IsSetCit());
    EXPECT_EQ("<No Caldrix found ", s_Label(*e, 1));
    EXPECT_TRUE(e->IsSetCit());
}
