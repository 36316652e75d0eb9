// Authors and titles of publications, whatever their form.

#include <objects/pub/Pub.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/biblio/Cit_book.hpp>
#include <objects/biblio/Cit_gen.hpp>
#include <objects/biblio/Cit_proc.hpp>
#include <objects/biblio/Cit_sub.hpp>
#include <objects/biblio/LexmoraId.hpp>
#include <serial/exception.hpp>
#include <corelib/vornmempool.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Tests how CPub reaches authors and titles across its forms, including forms that have none.
// Small helpers build titles and articles, and turn collected references back into plain names for
// comparison. The cases check what is reported, created or thrown for authors, and how GetTitles
// keeps its limit when the vector is already filled or publications are nested.
void s_AddTitles(CTitle& title, const std::vector<std::string>& names)
{
    for (const std::string& n : names) {
        CRef<CTitle_Base::C_E> e(new CTitle_Base::C_E);
        e->SetName(n);
        title.Set().push_back(e);
    }
}

CRef<CPub> s_Article(const std::vector<std::string>& titles)
{
    CRef<CPub> p(new CPub);
    s_AddTitles(p->SetArticle().SetTitle(), titles);
    return p;
}

// Reads each element with GetName(), so it suits only titles of the name kind, which is what
// s_AddTitles builds.
std::vector<std::string> s_Names(const CPub::TOneTitleRefVec& v)
{
    std::vector<std::string> r;
    for (const auto& t : v) {
        r.push_back(t->GetName());
    }
    return r;
}

} // namespace

TEST(PubAccess, AuthorsByForm)
{
    // a new book already holds its (empty) mandatory author list
    CPub proc;
    EXPECT_TRUE((proc.SetProc(), proc.IsSetAuthors()));
    proc.SetProc().SetBook().SetAuthors().SetNames().SetStr().push_back("Doe J");
    EXPECT_TRUE(proc.IsSetAuthors());
    EXPECT_EQ(proc.GetAuthors().GetNameCount(), 1u);

    CPub art;
    art.SetArticle();
    EXPECT_FALSE(art.IsSetAuthors());
    // An article can have authors, so the error comes from the unset member and not from the
    // unsupported form case.
    EXPECT_THROW(art.GetAuthors(), CUnassignedMember);
    art.SetAuthors().SetNames().SetCx().push_back("Smith JA");
    EXPECT_TRUE(art.IsSetAuthors());

    // Lambdas without captures convert to plain function pointers, which keeps the table simple.
    // Each name must equal the variant's SelectionName, because it is compared with the end of the
    // message.
    struct SCase { void (*select)(CPub&); const char* name; };
    const SCase cases[] = {
        { [](CPub&) {}, "not set" },
        { [](CPub& p) { p.SetLxid(CLexmoraId(3)); }, "lxid" },
        { [](CPub& p) { p.SetCxid(3); }, "cxid" },
        { [](CPub& p) { p.SetJournal(); }, "journal" },
    };
    for (const SCase& c : cases) {
        CPub p;
        c.select(p);
        EXPECT_FALSE(p.IsSetAuthors()) << c.name;
        // Caught by hand because the message and the error code are checked too, which
        // EXPECT_THROW cannot do. ADD_FAILURE runs only if nothing was thrown.
        try {
            p.GetAuthors();
            ADD_FAILURE() << c.name;
        } catch (const CSerialException& e) {
            EXPECT_EQ(e.GetMsg(), std::string("CPub::GetAuthors: unsupported entry type ") +
                      c.name);
            EXPECT_EQ(e.GetErrCode(), CSerialException::eNotImplemented);
        }
        EXPECT_THROW(p.SetAuthors(), CSerialException) << c.name;
    }
}

TEST(PubAccess, ProcWithoutBook)
{
    // Declared before proc, so this reference is still held while proc is destroyed.
    CRef<CObjectMemoryPool> pool(new CObjectMemoryPool);
    CPub proc;
    proc.SetProc(*new (pool.GetPointer()) CCit_proc);
    EXPECT_FALSE(proc.IsSetAuthors());
    EXPECT_FALSE(proc.GetProc().IsSetBook());
    // Without a book, IsSetAuthors is false, yet the getter is expected to return an empty list
    // and not to throw.
    EXPECT_EQ(proc.GetAuthors().GetNameCount(), 0u);
    proc.SetAuthors();
    EXPECT_TRUE(proc.GetProc().IsSetBook());
}

TEST(PubAccess, Titles)
{
    CPub::TOneTitleRefVec v;
    CPub cxid;
    cxid.SetCxid(1);
    cxid.GetTitles(v, 0);
    EXPECT_TRUE(v.empty());
    // The same call with a limit of 1 gets past the early return and reaches the throwing default.
    EXPECT_THROW(cxid.GetTitles(v, 1), CException);

    CPub gen, sub;
    gen.SetGen().SetTitle("A generic title");
    sub.SetSub().SetDescr("A submission");
    gen.GetTitles(v, 5);
    // The second call appends after the first one's title, as the limit counts only what each call
    // adds.
    sub.GetTitles(v, 5);
    EXPECT_EQ(s_Names(v), (std::vector<std::string>{ "A generic title", "A submission" }));

    CRef<CPub> five = s_Article({ "a", "b", "c", "d", "e" });
    v.clear();
    five->GetTitles(v, 3);
    EXPECT_EQ(v.size(), 3u);
    v.clear();
    five->GetTitles(v, 10);
    EXPECT_EQ(v.size(), 5u);
    // Equal pointers show that an article's titles are shared with the result, not rebuilt.
    EXPECT_EQ(v[0].GetPointer(), five->GetArticle().GetTitle().Get().front().GetPointer());

    CPub equiv;
    equiv.SetEquiv().Set().push_back(s_Article({ "a1", "a2" }));
    CRef<CPub> book(new CPub);
    s_AddTitles(book->SetBook().SetTitle(), { "b1", "b2" });
    equiv.SetEquiv().Set().push_back(book);
    v.assign(1, CPub::xs_GetTitleFromPlainString("old"));
    // The vector starts with one title, so the limit is 1 + 3 = 4. The article brings it to 3,
    // which leaves room for one of the book's two titles.
    equiv.GetTitles(v, 3);
    EXPECT_EQ(s_Names(v), (std::vector<std::string>{ "old", "a1", "a2", "b1" }));

    // a cxid element fails unless the limit is reached before it
    CRef<CPub> bad(new CPub);
    bad->SetCxid(2);
    CPub first, late;
    first.SetEquiv().Set().push_back(bad);
    EXPECT_THROW({ v.clear(); first.GetTitles(v, 3); }, CException);
    late.SetEquiv().Set().push_back(s_Article({ "x", "y" }));
    late.SetEquiv().Set().push_back(bad);
    v.clear();
    // The article's two titles reach the limit of 2, so the loop stops before the CXID member.
    late.GetTitles(v, 2);
    EXPECT_EQ(v.size(), 2u);
}
