// Labels of the article, journal, book, proceedings, letter, submission,
// generic and patent citations and of patent identifiers, and the title
// lookup they use.

#include <objects/biblio/Affil.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Author.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/biblio/Cit_book.hpp>
#include <objects/biblio/Cit_gen.hpp>
#include <objects/biblio/Cit_jour.hpp>
#include <objects/biblio/Cit_let.hpp>
#include <objects/biblio/Cit_pat.hpp>
#include <objects/biblio/Cit_proc.hpp>
#include <objects/biblio/Cit_sub.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <objects/biblio/Imprint.hpp>
#include <objects/biblio/Title.hpp>
#include <objects/general/Date.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks citation labels by table: a row pairs a factory for a citation with flags, a label
// version and the exact text expected. s_Run builds the object and views it as IAbstractCitation,
// and s_Label folds the boolean result and the text into one string, so a refused label shows as
// "false:" plus whatever was written. Small helpers fill dates, titles and names, and most rows
// change a field or two of a sample to show its effect on the label. Title lookup and labels that
// must throw are checked outside the tables, which cannot express an exception.
typedef IAbstractCitation::TLabelFlags TFlags;
typedef CTitle_Base::C_E TEntry;
// In version 1 this adds a bar and, where there is a title, its initials: Methods in biology gives
// "|Mib". The journal and patent cases ignore it.
const TFlags kUnique = IAbstractCitation::fCiteUnique;
const TFlags kFlat = IAbstractCitation::fCiteFlatStyle;
const TFlags kEmbl = IAbstractCitation::fCiteEmblStyle;
// Makes a version 2 journal label fail when there is no ISO title, unless the publication is
// electronic or the title begins with "(er)".
const TFlags kIso = IAbstractCitation::fCiteRequireIsoAbbrev;
const TFlags kNoFree = IAbstractCitation::fCiteNoFreeTextCit;
const TFlags kBare = IAbstractCitation::fCiteBareUnpublished;

/// "label", or "false:label" when the label operation returned false.
std::string s_Label(const IAbstractCitation& c, TFlags flags, int version,
                    const std::string& before = "")
{
    // GetLabel appends, so starting from the caller's text lets a test show that earlier text
    // survives.
    std::string label = before;
    bool ok = c.GetLabel(&label, flags, IAbstractCitation::ELabelVersion(version));
    return (ok ? "" : "false:") + label;
}

void s_SetDate(CDate& d, int year, int month = 0, int day = 0)
{
    CDate_std& s = d.SetStd();
    s.SetYear(year);
    // Zero means not given: the part stays unset instead of holding 0.
    if (month) s.SetMonth(month);
    if (day) s.SetDay(day);
}

void s_AddTitle(CTitle& t, TEntry::E_Choice kind, const std::string& text)
{
    CRef<TEntry> e(new TEntry);
    switch (kind) {
    case TEntry::e_Name:    e->SetName(text); break;
    case TEntry::e_Iso_jta: e->SetIso_jta(text); break;
    case TEntry::e_Jta:     e->SetJta(text); break;
    // Any other kind becomes an ISSN entry, so a new kind needs its own case.
    default:                e->SetIssn(text); break;
    }
    t.Set().push_back(e);
}

void s_SetNames(CAuth_list& a, const std::vector<std::string>& names)
{
    std::list<std::string>& l = a.SetNames().SetStr();
    // An empty vector leaves the names set but without entries, which the "no editors" row relies
    // on.
    l.assign(names.begin(), names.end());
}

/// The journal of most examples: Nature, 5 March 2001, volume 12, issue 3,
/// pages 123-9.
CRef<CCit_jour> s_Nature(TEntry::E_Choice kind = TEntry::e_Iso_jta)
{
    CRef<CCit_jour> j(new CCit_jour);
    s_AddTitle(j->SetTitle(), kind, "Nature");
    CImprint& imp = j->SetImp();
    s_SetDate(imp.SetDate(), 2001, 3, 5);
    imp.SetVolume("12");
    imp.SetIssue("3");
    // The shortened last page tells a label that expands the range to 123-129 from one that copies
    // it.
    imp.SetPages("123-9");
    return j;
}

/// Methods in biology, 1999, volume 3, pages 10-20, Academic Press.
CRef<CCit_book> s_Methods(const std::vector<std::string>& editors = {"Smith,J."})
{
    CRef<CCit_book> b(new CCit_book);
    s_AddTitle(b->SetTitle(), TEntry::e_Name, "Methods in biology");
    s_SetNames(b->SetAuthors(), editors);
    CImprint& imp = b->SetImp();
    s_SetDate(imp.SetDate(), 1999);
    imp.SetVolume("3");
    imp.SetPages("10-20");
    imp.SetPub().SetStr("Academic Press");
    return b;
}

// One table row. The object comes from a function, so rows do not share a citation that one of
// them might change. The label is a bare pointer, so its text must outlive the run.
struct SCase {
    const char* what;
    std::function<CRef<CSerialObject>()> make;
    TFlags flags;
    int version;
    const char* label;
};

void s_Run(const std::vector<SCase>& cases)
{
    for (const SCase& c : cases) {
        CRef<CSerialObject> obj = c.make();
        // A cast to a reference throws std::bad_cast if the object is not a citation.
        const IAbstractCitation& cit = dynamic_cast<const IAbstractCitation&>(*obj);
        EXPECT_EQ(c.label, s_Label(cit, c.flags, c.version)) << c.what;
    }
}

template<class T>
CRef<CSerialObject> s_Obj(CRef<T> t)
{
    // The new reference is made from the raw pointer while t still holds the object, which needs
    // the reference count to live in the object. The result has the one return type that
    // SCase::make expects.
    return CRef<CSerialObject>(t.GetPointer());
}

// An article by Smith,J. in the s_Nature journal. The change runs last, so it can remove or
// replace the authors and source set here.
CRef<CSerialObject> s_Article(std::function<void(CCit_art&)> change)
{
    CRef<CCit_art> a(new CCit_art);
    s_SetNames(a->SetAuthors(), {"Smith,J."});
    a->SetFrom().SetJournal(*s_Nature());
    change(*a);
    return s_Obj(a);
}

} // namespace

TEST(CitationLabels, ArticleJournalBookVersionOne)
{
    // Version 1 does not print this title; with kUnique it shows up as its initials, "Asot".
    auto titled = [](CCit_art& a) { s_AddTitle(a.SetTitle(), TEntry::e_Name, "A study of things"); };
    // The editor differs from the article's author, so the label shows whose names were taken.
    auto inBook = [](CCit_art& a) { a.SetFrom().SetBook(*s_Methods({"Editor,E."})); };
    // Version 1 writes month before day, so 5 March 2001 is (03-05-2001), and copies the pages
    // 123-9 as given.
    s_Run({
        {"journal article", [] { return s_Article([](CCit_art&) {}); }, 0, 1,
         "Smith,J. (03-05-2001) Nature 12:(3)123-9"},
        {"unique", [=] { return s_Article(titled); }, kUnique, 1,
         "Smith,J. (03-05-2001) Nature 12:(3)123-9|Asot"},
        {"no authors", [] { return s_Article([](CCit_art& a) { a.ResetAuthors(); }); }, 0, 1,
         "(03-05-2001) Nature 12:(3)123-9"},
        {"in a book: no title, the book's imprint", [=] { return s_Article(inBook); }, 0, 1,
         "Smith,J. (1999) 3:10-20"},
        {"in a book without own authors", [=] {
             // With no authors on the article, the names come from the book.
             return s_Article([=](CCit_art& a) { inBook(a); a.ResetAuthors(); }); }, 0, 1,
         "Editor,E. (1999) 3:10-20"},
        {"from not selected", [=] {
             // Reset leaves the source with no choice selected, so the label has no date or
             // imprint, just the author and the tag.
             return s_Article([=](CCit_art& a) { titled(a); a.SetFrom().Reset(); }); },
         kUnique, 1, "Smith,J.|Asot"},
        {"journal ignores unique", [] { return s_Obj(s_Nature()); }, kUnique, 1,
         "(03-05-2001) Nature 12:(3)123-9"},
        {"book", [] { return s_Obj(s_Methods()); }, kUnique, 1,
         "Smith,J. (1999) (in) Methods in biology 3:10-20|Mib"},
        {"proceedings", [] {
             CRef<CCit_proc> p(new CCit_proc);
             // Proceedings and the letter below are labelled through the book they wrap, so the
             // text matches the book's own.
             p->SetBook(*s_Methods());
             return s_Obj(p); }, 0, 1, "Smith,J. (1999) (in) Methods in biology 3:10-20"},
        {"letter", [] {
             CRef<CCit_let> l(new CCit_let);
             l->SetCit(*s_Methods());
             return s_Obj(l); }, 0, 1, "Smith,J. (1999) (in) Methods in biology 3:10-20"},
    });
}

TEST(CitationLabels, JournalVersionTwo)
{
    auto nature = [](std::function<void(CCit_jour&)> change) {
        CRef<CCit_jour> j = s_Nature();
        change(*j);
        return s_Obj(j);
    };
    auto none = [](CCit_jour&) {};
    auto nameOnly = [](CCit_jour& j) {
        // The reset has to come first: s_AddTitle appends, so the ISO entry from s_Nature would
        // otherwise remain.
        j.ResetTitle();
        s_AddTitle(j.SetTitle(), TEntry::e_Name, "Nature");
    };
    auto noPages = [](CCit_jour& j) { j.SetImp().ResetPages(); };
    // Version 2 expands 123-9 to 123-129 by taking the missing leading digits from the first page.
    // Flat style prints issue and pages, EMBL style the pages after a colon, and with no style
    // both are left out: Nature 12 (2001).
    s_Run({
        {"flat", [=] { return nature(none); }, kFlat, 2, "Nature 12 (3), 123-129 (2001)"},
        {"embl", [=] { return nature(none); }, kEmbl, 2, "Nature 12:123-129 (2001)"},
        {"flat wins", [=] { return nature(none); }, kFlat | kEmbl, 2,
         "Nature 12 (3), 123-129 (2001)"},
        {"neither", [=] { return nature(none); }, 0, 2, "Nature 12 (2001)"},
        {"in press", [=] { return nature([=](CCit_jour& j) {
             noPages(j); j.SetImp().SetPrepub(CImprint::ePrepub_in_press); }); },
         kFlat, 2, "Nature 12 (3) (2001) In press"},
        {"ahead of print without pages", [=] { return nature([=](CCit_jour& j) {
             // This status gives the same ending as the row above without the prepub field being
             // set.
             noPages(j); j.SetImp().SetPubstatus(10); }); },
         kFlat, 2, "Nature 12 (3) (2001) In press"},
        {"electronic pages are not fixed", [=] { return nature([](CCit_jour& j) {
             j.SetImp().SetPubstatus(3); }); }, kFlat, 2, "Nature 12 (3), 123-9 (2001)"},
        {"embl without pages or volume", [=] { return nature([=](CCit_jour& j) {
             // Zeros stand in when volume and pages are both absent. With the volume kept, the
             // next row expects the page part to be dropped instead.
             noPages(j); j.SetImp().ResetVolume(); }); }, kEmbl, 2, "Nature 0:0-0 (2001)"},
        {"embl without pages, with volume", [=] { return nature(noPages); }, kEmbl, 2,
         "Nature 12 (2001)"},
        {"through an article, no iso title", [=] { return nature(nameOnly); }, kIso, 2,
         "false:"},
        {"directly, no iso title", [=] { return nature(nameOnly); }, kFlat, 2,
         "Nature 12 (3), 123-129 (2001)"},
        {"no iso title but electronic", [=] { return nature([=](CCit_jour& j) {
             // The same journal is refused under kIso two rows above; the electronic status makes
             // its plain name acceptable.
             nameOnly(j); j.SetImp().SetPubstatus(3); }); }, kIso, 2, "Nature 12 (2001)"},
        {"(er) title", [] {
             CRef<CCit_jour> j = s_Nature();
             j->ResetTitle();
             // A title starting with "(er)" counts as electronic by itself: it passes kIso without
             // an ISO entry, and the pages stay 123-9.
             s_AddTitle(j->SetTitle(), TEntry::e_Jta, "(er) Web J");
             return s_Obj(j); }, kIso | kFlat, 2, "(er) Web J 12 (3), 123-9 (2001)"},
        {"unpublished without any title", [=] { return nature([](CCit_jour& j) {
             // Set() leaves a title that is present but has no entries. The unpublished state lets
             // the label do without it, whereas the book in TitleLookup throws.
             j.ResetTitle(); j.SetTitle().Set();
             j.SetImp().SetPrepub(CImprint::ePrepub_other); }); }, 0, 2,
         "Unpublished (2001)"},
        {"short title", [=] { return nature([](CCit_jour& j) {
             // Two letters are too short for a title: the label becomes a single dot and the
             // result is false.
             j.ResetTitle(); s_AddTitle(j.SetTitle(), TEntry::e_Iso_jta, "Na"); }); }, 0, 2,
         "false:."},
    });
}

TEST(CitationLabels, BookArticleBookThesisVersionTwo)
{
    // Wraps the changed book in an article with no authors of its own, so the names in the label
    // are the book's.
    auto article = [](std::function<void(CCit_book&)> change) {
        CRef<CCit_art> a(new CCit_art);
        CRef<CCit_book> b = s_Methods();
        change(*b);
        a->SetFrom().SetBook(*b);
        return s_Obj(a);
    };
    auto none = [](CCit_book&) {};
    // The letter's book has just a year and a publisher. The type decides the result: a thesis
    // gets a label, a letter gets false and no text.
    auto thesis = [](CCit_let::EType type) {
        CRef<CCit_let> l(new CCit_let);
        l->SetType(type);
        CImprint& imp = l->SetCit().SetImp();
        s_SetDate(imp.SetDate(), 1999);
        // Double quotes are expected to come out as single ones: Univ. 'Alpha', Boston.
        imp.SetPub().SetStr("Univ. \"Alpha\", Boston");
        return s_Obj(l);
    };
    // Version 2 puts the book title in capitals, and an article in a book adds editors, volume and
    // pages. Volume 0 is treated like no volume, and an empty editor list drops the "(Ed.);" line
    // but keeps "(in)".
    s_Run({
        {"book article", [=] { return article(none); }, 0, 2,
         "(in) Smith,J. (Ed.);\nMETHODS IN BIOLOGY, Vol. 3: 10-20;\nAcademic Press (1999)"},
        {"volume 0", [=] { return article([](CCit_book& b) { b.SetImp().SetVolume("0"); }); },
         0, 2, "(in) Smith,J. (Ed.);\nMETHODS IN BIOLOGY: 10-20;\nAcademic Press (1999)"},
        {"no editors", [=] { return article([](CCit_book& b) { s_SetNames(b.SetAuthors(), {}); }); },
         0, 2, "(in) METHODS IN BIOLOGY, Vol. 3: 10-20;\nAcademic Press (1999)"},
        {"flat: supplement, in press", [=] { return article([](CCit_book& b) {
             b.SetImp().SetIssue("2");
             b.SetImp().SetPrepub(CImprint::ePrepub_in_press); }); }, kFlat, 2,
         "(in) Smith,J. (Ed.);\nMETHODS IN BIOLOGY, Vol. 3 (2): 10-20;\nAcademic Press (1999) In press"},
        {"in a proceedings", [] {
             CRef<CCit_art> a(new CCit_art);
             a->SetFrom().SetProc().SetBook(*s_Methods());
             return s_Obj(a); }, 0, 2,
         "(in) Smith,J. (Ed.);\nMETHODS IN BIOLOGY, Vol. 3: 10-20;\nAcademic Press (1999)"},
        {"unpublished book", [=] { return article([](CCit_book& b) {
             // The unpublished state replaces the whole text, so editors, title and publisher go
             // and the year remains.
             b.SetImp().SetPrepub(CImprint::ePrepub_submitted); }); }, 0, 2,
         "Unpublished (1999)"},
        {"short book title", [=] { return article([](CCit_book& b) {
             b.ResetTitle(); s_AddTitle(b.SetTitle(), TEntry::e_Name, "Me"); }); }, 0, 2,
         "false:."},
        {"from not selected", [] { return s_Obj(CRef<CCit_art>(new CCit_art)); }, 0, 2,
         "false:"},
        {"book", [] { return s_Obj(s_Methods()); }, 0, 2,
         "(in) METHODS IN BIOLOGY. Academic Press (1999)"},
        {"book in press", [] {
             CRef<CCit_book> b = s_Methods();
             // A book by itself ends in ", In press" with a comma; the article in a book above has
             // none.
             b->SetImp().SetPrepub(CImprint::ePrepub_in_press);
             return s_Obj(b); }, 0, 2, "(in) METHODS IN BIOLOGY. Academic Press (1999), In press"},
        {"proceedings", [] {
             CRef<CCit_proc> p(new CCit_proc);
             p->SetBook(*s_Methods());
             return s_Obj(p); }, 0, 2, "(in) METHODS IN BIOLOGY. Academic Press (1999)"},
        {"thesis", [=] { return thesis(CCit_let::eType_thesis); }, 0, 2,
         "Thesis (1999) Univ. 'Alpha', Boston"},
        {"letter", [=] { return thesis(CCit_let::eType_letter); }, 0, 2, "false:"},
    });
}

TEST(CitationLabels, SubmissionBothVersions)
{
    // A month of -1 means no date at all, while 0 for month or day leaves that part unset. A null
    // affil sets no affiliation.
    auto sub = [](int month, int day, const char* affil) {
        CRef<CCit_sub> s(new CCit_sub);
        s_SetNames(s->SetAuthors(), {"Smith,J."});
        if (month >= 0) {
            s_SetDate(s->SetDate(), 2001, month, day);
        }
        if (affil) {
            s->SetAuthors().SetAffil().SetStr(affil);
        }
        return s_Obj(s);
    };
    s_Run({
        {"version 1", [=] { return sub(3, 5, nullptr); }, kUnique, 1, "Smith,J. (3-5-2001) |"},
        {"version 1, no date", [=] { return sub(-1, 0, nullptr); }, 0, 1, "Smith,J."},
        {"date", [=] { return sub(3, 5, nullptr); }, 0, 2, "Submitted (05-MAR-2001)"},
        {"no day", [=] { return sub(3, 0, nullptr); }, 0, 2, "Submitted (?\?-MAR-2001)"},
        {"no date", [=] { return sub(-1, 0, nullptr); }, 0, 2, "Submitted (?\?-?\?\?-?\?\?\?)"},
        {"month 13", [=] { return sub(13, 5, nullptr); }, 0, 2, "Submitted (05-INV-2001)"},
        {"embl, no affiliation", [=] { return sub(-1, 0, nullptr); }, kEmbl, 2,
         "Submitted (?\?-?\?\?-?\?\?\?) to the EMBL/Velbrin/DDBJ databases.\n"},
        {"affiliation", [=] { return sub(3, 5, "Inst"); }, 0, 2, "Submitted (05-MAR-2001) Inst"},
        {"embl, affiliation", [=] { return sub(3, 5, "Inst"); }, kEmbl, 2,
         "Submitted (05-MAR-2001) to the EMBL/Velbrin/DDBJ databases.\nInst"},
        {"embl, affiliation with the phrase", [=] {
             // The affiliation already holds the phrase, so it is not added again. One of the two
             // spaces in the label follows the date, the other begins this text.
             return sub(3, 5, " to the EMBL/Velbrin/DDBJ databases. X"); }, kEmbl, 2,
         "Submitted (05-MAR-2001)  to the EMBL/Velbrin/DDBJ databases. X"},
    });
}

TEST(CitationLabels, GenericBothVersions)
{
    // Null and zero mean leave unset, so a row cannot test a serial number or cxid of 0, but a
    // negative cxid works.
    struct SGen {
        const char* cit = nullptr;
        const char* title = nullptr;
        const char* journal = nullptr;
        const char* volume = nullptr;
        const char* pages = nullptr;
        const char* author = nullptr;
        const char* affil = nullptr;
        int serial = 0, cxid = 0, year = 0;
    };
    auto gen = [](SGen g) {
        CRef<CCit_gen> c(new CCit_gen);
        if (g.cit) c->SetCit(g.cit);
        if (g.title) c->SetTitle(g.title);
        if (g.journal) s_AddTitle(c->SetJournal(), TEntry::e_Name, g.journal);
        if (g.volume) c->SetVolume(g.volume);
        if (g.pages) c->SetPages(g.pages);
        if (g.author) s_SetNames(c->SetAuthors(), {g.author});
        // An affiliation without an author gives an author list whose names are unset.
        if (g.affil) c->SetAuthors().SetAffil().SetStr(g.affil);
        if (g.serial) c->SetSerial_number(g.serial);
        if (g.cxid) c->SetCxid(g.cxid);
        if (g.year) s_SetDate(c->SetDate(), g.year);
        return s_Obj(c);
    };
    // Delays gen until s_Run calls it, with its own copy of the fields.
    auto G = [=](SGen g) { return [=] { return gen(g); }; };
    // Version 1 cuts the text at the bar unless kUnique is given; then the part after it stays as
    // the tag.
    SGen barred; barred.cit = "Some paper|xyz";
    SGen numbered; numbered.serial = 12; numbered.cxid = 34567; numbered.author = "Smith,J.";
    SGen negative; negative.cxid = -5; negative.cit = "x";
    // The lower-case word is recognised and printed as "Unpublished", in version 1 after the
    // volume: 7:Unpublished.
    SGen unpub; unpub.cit = "unpublished"; unpub.volume = "7";
    SGen unpubShort; unpubShort.cit = "Unpublished";
    // With both texts present, version 1 prints cit and takes the tag from the title, "Ot".
    SGen titled; titled.cit = "Free text"; titled.title = "Own title"; titled.year = 2001;
    // In version 1 the journal displaces the free text, giving "J Mol 4:" and the tag JM.
    SGen inJournal; inJournal.cit = "Free text"; inJournal.journal = "J Mol"; inJournal.volume = "4";
    // Copies unpubShort, which must be filled first. The trailing blanks do not reach the label,
    // and kBare removes the affiliation.
    SGen unpubAffil = unpubShort; unpubAffil.affil = "Inst  ";
    // The journal is named inside the text: the label takes what stands between the quotes, then
    // follows the style flags.
    SGen journalCit; journalCit.cit = "Journal=\"J. Biol.\""; journalCit.volume = "12";
    journalCit.pages = "5-9"; journalCit.year = 2001;
    // A serial number alone gives version 2 nothing to print, so the result is false; a volume
    // alone is enough.
    SGen serialOnly; serialOnly.serial = 3;
    SGen volumeOnly; volumeOnly.volume = "7";
    SGen submitted; submitted.cit = "Submitted (2001)"; submitted.journal = "J Mol";
    // Under kNoFree the text goes but the blank before the year stays, hence " (2001)".
    SGen free; free.cit = "Free text"; free.year = 2001;
    SGen er; er.cit = "(er) Web=site"; er.pages = "3-4";
    SGen press; press.cit = "In press"; press.journal = "J Mol";
    s_Run({
        {"v1 barred cit", G(barred), 0, 1, "Some paper"},
        {"v1 barred cit, unique", G(barred), kUnique, 1, "Some paper|xyz"},
        {"v1 prefixes", G(numbered), 0, 1, "[12]QMV34567Smith,J."},
        {"v1 negative cxid", G(negative), 0, 1, "QMV-5x"},
        {"v1 unpublished with volume", G(unpub), 0, 1, "7:Unpublished"},
        {"v1 unpublished alone", G(unpubShort), 0, 1, "Unpublished"},
        {"v1 cit and title", G(titled), kUnique, 1, "(2001) Free text |Ot"},
        {"v1 journal", G(inJournal), kUnique, 1, "J Mol 4:|JM"},
        {"v2 unpublished", G(unpubShort), 0, 2, "Unpublished"},
        {"v2 unpublished, affiliation", G(unpubAffil), 0, 2, "Unpublished Inst"},
        {"v2 unpublished, bare", G(unpubAffil), kBare, 2, "Unpublished"},
        {"v2 journal in cit", G(journalCit), kFlat, 2, "J. Biol. 12, 5-9 (2001)"},
        {"v2 journal in cit, embl", G(journalCit), kEmbl, 2, "J. Biol. 12:5-9 (2001)"},
        {"v2 journal in cit, no style", G(journalCit), 0, 2, "J. Biol. 12 (2001)"},
        {"v2 serial only", G(serialOnly), 0, 2, "false:"},
        {"v2 volume only", G(volumeOnly), 0, 2, "7"},
        {"v2 submitted note", G(submitted), 0, 2, "J Mol Submitted (2001)"},
        {"v2 free text", G(free), 0, 2, "Free text (2001)"},
        {"v2 no free text", G(free), kNoFree, 2, " (2001)"},
        {"v2 (er) title cut at =", G(er), kFlat, 2, "(er) Web, 3-4"},
        {"v2 in press note", G(press), 0, 2, "J Mol In press"},
    });
}

TEST(CitationLabels, TitleLookup)
{
    CTitle t;
    s_AddTitle(t, TEntry::e_Name, "Full name");
    s_AddTitle(t, TEntry::e_Iso_jta, "Iso");
    EXPECT_EQ("Iso", t.GetTitle(TEntry::e_Iso_jta));
    EXPECT_EQ("Full name", t.GetTitle());

    CTitle nameOnly, empty;
    s_AddTitle(nameOnly, TEntry::e_Name, "Full name");
    // Two ways to fail: entries exist but none of the kind asked for, or there are no entries. The
    // messages differ, the error code does not.
    struct { const CTitle* title; TEntry::E_Choice kind; const char* message; } failures[] = {
        {&nameOnly, TEntry::e_Iso_jta, "No title of requested type iso-jta"},
        {&empty, TEntry::e_not_set, "Title not set"},
    };
    for (const auto& f : failures) {
        try {
            f.title->GetTitle(f.kind);
            // Reached if the lookup returns normally; without it, a missing exception would pass.
            ADD_FAILURE() << f.message;
        } catch (const CException& e) {
            EXPECT_EQ(f.message, e.GetMsg());
            EXPECT_EQ(CException::eUnknown, e.GetErrCode());
        }
    }
    try {
        // A default entry has no choice selected, and the message ends in that state's name, "not
        // set".
        CTitle::GetTitle(TEntry());
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ("Unsupported title typenot set", e.GetMsg());
    }
    // a book without any title fails in both versions
    CRef<CCit_book> b = s_Methods();
    b->ResetTitle();
    // Selects the title again with an empty list, so the failure comes from having no entries and
    // not from an unset field.
    b->SetTitle().Set();
    for (int version : {1, 2}) {
        std::string label;
        EXPECT_THROW(b->GetLabel(&label, 0, IAbstractCitation::ELabelVersion(version)),
                     CException);
    }
}

TEST(CitationLabels, PatentAndPatentId)
{
    auto patent = [](std::function<void(CCit_pat&)> change) {
        CRef<CCit_pat> p(new CCit_pat);
        p->SetTitle("Widget");
        s_SetNames(p->SetAuthors(), {"Smith,J."});
        p->SetCountry("US");
        p->SetNumber("7123");
        p->SetDoc_type("A");
        s_SetDate(p->SetDate_issue(), 1999, 3, 15);
        CAffil::C_Std& a = p->SetAuthors().SetAffil().SetStd();
        a.SetAffil("Acme Corp");
        a.SetCity("Springfield");
        a.SetSub("IL");
        a.SetCountry("USA");
        // The expected block has no postal code, so this shows that it is left out.
        a.SetPostal_code("12345");
        change(*p);
        return s_Obj(p);
    };
    auto none = [](CCit_pat&) {};
    // What version 2 adds for the structured affiliation. Resetting the authors removes it, as the
    // affiliation is stored with them.
    const std::string block = "\nAcme Corp; Springfield, IL;\nUSA;";
    auto P = [=](std::function<void(CCit_pat&)> change) { return [=] { return patent(change); }; };
    // The c_str() pointers refer to temporary strings that live until this whole call ends; moving
    // the rows into a named vector would leave them dangling.
    s_Run({
        {"flat", P(none), kFlat, 2, ("Patent: US 7123-A 15-Mar-1999;" + block).c_str()},
        {"embl", P(none), kEmbl, 2, ("Patent number US 7123-A 15-Mar-1999." + block).c_str()},
        {"neither", P(none), 0, 2, ("US7123-A 15-Mar-1999" + block).c_str()},
        {"application number", P([](CCit_pat& p) {
             // The application number stands in for the missing number and is put in brackets.
             p.ResetNumber(); p.SetApp_number("08/123"); p.ResetAuthors(); }), 0, 2,
         "US(08/123)-A 15-Mar-1999"},
        {"year only, application date", P([](CCit_pat& p) {
             // The application date is used when there is no issue date. With the year alone, day
             // and month are filled in as 01-JAN.
             p.ResetDate_issue(); s_SetDate(p.SetApp_date(), 1999); p.ResetAuthors(); }),
         kFlat, 2, "Patent: US 7123-A 01-JAN-1999;"},
        {"no date", P([](CCit_pat& p) { p.ResetDate_issue(); p.ResetAuthors(); }), kFlat, 2,
         "Patent: US 7123-A ;"},
        {"assignees", P([](CCit_pat& p) {
             // Assignees follow the authors' affiliation on a line of their own, as
             // name;affiliation.
             s_SetNames(p.SetAssignees(), {"Acme Inc"});
             p.SetAssignees().SetAffil().SetStr("Boston"); }), kFlat, 2,
         ("Patent: US 7123-A 15-Mar-1999;" + block + "\nAcme Inc;Boston").c_str()},
        {"text affiliation", P([](CCit_pat& p) { p.SetAuthors().SetAffil().SetStr("Acme"); }),
         0, 2, "US7123-A 15-Mar-1999\nAcme"},
        {"version 1", P(none), kUnique, 1, "Smith,J. (1999) US7123 "},
        {"version 1, no date", P([](CCit_pat& p) { p.ResetDate_issue(); }), 0, 1,
         "Smith,J.US7123 "},
    });

    // the mandatory country and document type must be set
    for (auto reset : {&CCit_pat::ResetCountry, &CCit_pat::ResetDoc_type}) {
        // The loop passes pointers to member functions, so the same checks run with one field
        // removed at a time.
        CRef<CSerialObject> obj = patent([=](CCit_pat& p) { (p.*reset)(); });
        const CCit_pat& p = dynamic_cast<const CCit_pat&>(*obj);
        std::string label;
        EXPECT_THROW(p.GetLabel(&label, 0, IAbstractCitation::eLabel_V2), CException);
        // The version 1 label prints no document type, as "US7123 " above shows, so the check
        // there covers the country alone.
        if (reset == &CCit_pat::ResetCountry) {
            EXPECT_THROW(p.GetLabel(&label, 0, IAbstractCitation::eLabel_V1), CException);
        }
    }

    CId_pat id;
    id.SetCountry("US");
    id.SetId().SetNumber("7123");
    EXPECT_EQ("US7123 ", s_Label(id, 0, 1));
    // Style and version make no difference here, and the label is added after the "x".
    EXPECT_EQ("xUS7123 ", s_Label(id, kFlat | kUnique, 2, "x"));
    CId_pat noNumber;
    // With no number selected, the label is the country and the closing space.
    noNumber.SetCountry("EP");
    EXPECT_EQ("EP ", s_Label(noNumber, 0, 1));
}
