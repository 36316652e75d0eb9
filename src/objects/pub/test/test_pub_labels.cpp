// Labels of publications, publication sets and equivalent publications.

#include <objects/pub/Pub.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/pub/Pub_set.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/biblio/Cit_book.hpp>
#include <objects/biblio/Cit_gen.hpp>
#include <objects/biblio/Imprint.hpp>
#include <objects/biblio/LexmoraId.hpp>
#include <objects/biblio/Title.hpp>
#include <objects/general/Date.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using namespace vorn::objects;

namespace {

/// A generic citation whose label is its text.
CRef<CPub> s_Gen(const std::string& text, int serial = 0)
{
    CRef<CPub> p(new CPub);
    p->SetGen().SetCit(text);
    // Zero leaves the serial number unset, which matters because a set one sends the citation to
    // the last slot of an equivalent label.
    if (serial) {
        p->SetGen().SetSerial_number(serial);
    }
    return p;
}

CRef<CPub> s_Lxid(int n)
{
    CRef<CPub> p(new CPub);
    p->SetLxid().Set(n);
    return p;
}

CRef<CPub> s_Cxid(int n)
{
    CRef<CPub> p(new CPub);
    p->SetCxid(n);
    return p;
}

/// A book labelled "(in) NAME." in version 2.
CRef<CPub> s_Book(const std::string& name)
{
    CRef<CPub> p(new CPub);
    CRef<CTitle_Base::C_E> t(new CTitle_Base::C_E);
    t->SetName(name);
    p->SetBook().SetTitle().Set().push_back(t);
    return p;
}

// Calls through IAbstractCitation, so one helper serves publications and sets alike.
std::string s_Label(const IAbstractCitation& c, int version = 1, bool* result = nullptr)
{
    std::string label;
    bool ok = c.GetLabel(&label, 0, IAbstractCitation::ELabelVersion(version));
    if (result) *result = ok;
    // Puts the result into the text: "false:" alone means failure with nothing written, while an
    // empty string would mean success.
    return (ok ? "" : "false:") + label;
}

} // namespace

TEST(PubLabels, KindsOfLabel)
{
    // The unset publication covers all three label types: its name succeeds, its content fails,
    // and eBoth fails but still leaves the prefix in the label.
    struct { CRef<CPub> pub; CPub::ELabelType type; bool ok; const char* label; } cases[] = {
        {s_Lxid(42), CPub::eType, true, "LXID"},
        {s_Lxid(42), CPub::eContent, true, "LX42"},
        {s_Lxid(42), CPub::eBoth, true, "LXID: LX42"},
        {s_Cxid(-5), CPub::eContent, true, "QMV-5"},
        {s_Cxid(-5), CPub::eBoth, true, "CXID: QMV-5"},
        {CRef<CPub>(new CPub), CPub::eType, true, "Unknown"},
        {CRef<CPub>(new CPub), CPub::eContent, false, ""},
        {CRef<CPub>(new CPub), CPub::eBoth, false, "Unknown: "},
        {s_Gen("Some paper"), CPub::eBoth, true, "Generic: Some paper"},
        {s_Book("Methods"), CPub::eType, true, "Book"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, since GetLabel appends to what it is given.
        std::string label;
        EXPECT_EQ(c.ok, c.pub->GetLabel(&label, c.type)) << c.label;
        EXPECT_EQ(c.label, label);
    }
    // A null label fails even for eType, which needs no content.
    EXPECT_FALSE(s_Lxid(1)->GetLabel(nullptr, CPub::eType));

    // the version goes on to the citation
    EXPECT_EQ("(in) METHODS.", s_Label(*s_Book("Methods"), 2));
    // the three-argument form is the content label
    EXPECT_EQ("LX42", s_Label(*s_Lxid(42)));
}

TEST(PubLabels, Sets)
{
    // Builds each set inside the table, with fill choosing the variant and adding the members.
    auto set = [](std::function<void(CPub_set&)> fill) {
        CRef<CPub_set> s(new CPub_set);
        fill(*s);
        return s;
    };
    // The last two rows fail by different routes: SetPub() selects an empty list, which gives no
    // label, while the untouched set has no variant and falls to the default case.
    struct { CRef<CPub_set> set; const char* label; } cases[] = {
        {set([](CPub_set& s) {
             for (const char* t : {"a", "b", "c"}) {
                 CRef<CCit_art> a(new CCit_art);
                 // An author name is all the article holds, so it is the whole label expected for
                 // it.
                 a->SetAuthors().SetNames().SetStr().push_back(t);
                 s.SetArticle().push_back(a);
             } }), "a,b,c"},
        {set([](CPub_set& s) {
             // the first member gives no label: no comma before the second
             s.SetPub().push_back(CRef<CPub>(new CPub));
             s.SetPub().push_back(s_Lxid(1));
             s.SetPub().push_back(s_Lxid(2)); }), "LX1,LX2"},
        {set([](CPub_set& s) { s.SetPub(); }), "false:"},
        {set([](CPub_set&) {}), "false:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.label, s_Label(*c.set));
    }
    EXPECT_FALSE(CPub_set().GetLabel(nullptr));
}

TEST(PubLabels, EquivOrderOfPreference)
{
    // With an empty list the loop never calls SetEquiv(), so the publication stays without a form.
    // The "false:" row therefore tests the default case of CPub::GetLabel and not an empty
    // equivalent set.
    auto equiv = [](std::vector<CRef<CPub>> pubs) {
        CRef<CPub> p(new CPub);
        for (auto& m : pubs) {
            p->SetEquiv().Set().push_back(m);
        }
        return p;
    };
    // In the second row b1 to b4 fill slots 1 to 4, the CXID then replaces b3 in slot 3, and b5
    // finds no slot left. In the third row the second LXID replaces the first, and the numbered
    // citation takes slot 4, so it follows x although it was added earlier.
    struct { CRef<CPub> pub; const char* label; } cases[] = {
        {equiv({s_Gen("art"), s_Lxid(42), s_Cxid(7)}), "LX42 art QMV7"},
        {equiv({s_Gen("b1"), s_Gen("b2"), s_Gen("b3"), s_Gen("b4"), s_Cxid(9), s_Gen("b5")}),
         "b1 b2 QMV9 b4"},
        {equiv({s_Lxid(1), s_Lxid(2), s_Gen("n", 3), s_Gen("x")}), "LX2 x [3]n"},
        // a member without a label still takes its slot and its space
        {equiv({s_Gen(""), s_Gen("y")}), " y"},
        {equiv({}), "false:"},
    };
    for (const auto& c : cases) {
        // Goes through CPub::GetLabel, so the step from e_Equiv to CPub_equiv::GetLabel is tested
        // as well.
        EXPECT_EQ(c.label, s_Label(*c.pub));
    }
    EXPECT_FALSE(CPub_equiv().GetLabel(nullptr));
}
