// Whether two publications cite the same work.

#include <objects/pub/Pub.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/biblio/Auth_list.hpp>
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
#include <objects/general/Date.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

namespace {

// Decides whether two publications cite the same work. For single publications, CPub::SameCitation
// first reduces both sides to an SPubMatchInfo and compares ids, patent facts or articles; if that
// finds nothing and the forms are equal, it compares the citations field by field. These
// comparisons build on each other: proceedings, manuscripts and articles in books use the book
// match, and books and journals use the imprint match. Sets of equivalent publications are tried
// member by member, and the first pair of equal form that differs ends the search without a match.
typedef CTitle_Base::C_E TTitleElem;

/// The presence rule of object members: both absent match, one absent
/// fails, both present are compared.
#define VORN_PRESENT(a, b, Member, match)                                   \
    ((a).IsSet##Member() == (b).IsSet##Member()  &&                         \
     (!(a).IsSet##Member()  ||  match((a).Get##Member(), (b).Get##Member())))

/// An unset string member counts as empty.
#define VORN_SAME_TEXT(a, b, Member)                                        \
    NStr::EqualNocase((a).IsSet##Member() ? (a).Get##Member() : std::string(), \
                      (b).IsSet##Member() ? (b).Get##Member() : std::string())

// The getter has to fit the element's variant, hence one case per kind. Any other kind gives an
// empty string, which s_TitleMatch treats as no title.
std::string s_GetTitleString(const TTitleElem& e)
{
    switch (e.Which()) {
    case TTitleElem::e_Name:    return e.GetName();
    case TTitleElem::e_Tsub:    return e.GetTsub();
    case TTitleElem::e_Trans:   return e.GetTrans();
    case TTitleElem::e_Jta:     return e.GetJta();
    case TTitleElem::e_Iso_jta: return e.GetIso_jta();
    case TTitleElem::e_Cx_jta:  return e.GetCx_jta();
    case TTitleElem::e_Coden:   return e.GetCoden();
    case TTitleElem::e_Issn:    return e.GetIssn();
    case TTitleElem::e_Abr:     return e.GetAbr();
    case TTitleElem::e_Isbn:    return e.GetIsbn();
    default:                    return std::string();
    }
}

// Only the first element of a kind counts: if t holds the names "A" and "B", "B" is never looked
// at.
std::string s_FirstOfKind(const CTitle& t, TTitleElem::E_Choice kind)
{
    if (t.IsSet()) {
        for (const CRef<TTitleElem>& e : t.Get()) {
            if ((*e).Which() == kind) {
                return s_GetTitleString(*e);
            }
        }
    }
    return std::string();
}

bool s_TitleMatch(const CTitle& t1, const CTitle& t2, TTitleElem::E_Choice kind)
{
    std::string a = s_FirstOfKind(t1, kind);
    // A blank text never matches, or two titles that both lack the kind would count as equal.
    // Testing one side is enough, since a blank on the other cannot equal a text that is not
    // blank.
    return !NStr::IsBlank(a) && NStr::EqualNocase(a, s_FirstOfKind(t2, kind));
}

bool s_MatchTitle(const CTitle& t1, const CTitle& t2)
{
    const TTitleElem::E_Choice kinds[] = {
        TTitleElem::e_Iso_jta, TTitleElem::e_Cx_jta, TTitleElem::e_Coden,
        TTitleElem::e_Issn, TTitleElem::e_Name, TTitleElem::e_Jta };
    // One agreeing kind is enough, even where others differ: the same e_Issn text with different
    // names is a match. Texts are compared within a kind only, so a name is never held against an
    // e_Jta text.
    for (TTitleElem::E_Choice k : kinds) {
        if (s_TitleMatch(t1, t2, k)) {
            return true;
        }
    }
    return false;
}

bool s_MatchDate(const CDate& d1, const CDate& d2)
{
    return d1.Equals(d2);
}

// Fixes the kind to e_Name, which gives the two-argument shape that VORN_PRESENT calls.
bool s_NameTitleMatch(const CTitle& t1, const CTitle& t2)
{
    return s_TitleMatch(t1, t2, TTitleElem::e_Name);
}

bool s_SameAuthors(const CAuth_list& a, const CAuth_list& b)
{
    return a.SameCitation(b);
}

// Date follows the presence rule, while an unset text equals an empty one, so an imprint without
// an issue matches one whose issue is empty.
bool s_MatchImp(const CImprint& i1, const CImprint& i2)
{
    if (!VORN_PRESENT(i1, i2, Date, s_MatchDate)) {
        return false;
    }
    if (!VORN_SAME_TEXT(i1, i2, Volume) || !VORN_SAME_TEXT(i1, i2, Issue) ||
        !VORN_SAME_TEXT(i1, i2, Pages) || !VORN_SAME_TEXT(i1, i2, Section) ||
        !VORN_SAME_TEXT(i1, i2, Part_sup) || !VORN_SAME_TEXT(i1, i2, Language)) {
        return false;
    }
    // Cprt counts only when both sides have it. Unlike Date, its presence on one side alone does
    // not fail the match.
    if (i1.IsSetCprt() && i2.IsSetCprt()) {
        return s_MatchDate(i1.GetCprt(), i2.GetCprt());
    }
    return true;
}

bool s_JournalMatch(const CCit_jour& j1, const CCit_jour& j2)
{
    return VORN_PRESENT(j1, j2, Title, s_MatchTitle) &&
        VORN_PRESENT(j1, j2, Imp, s_MatchImp);
}

// Authors or an imprint missing on both sides do not count against a match, but missing on one
// side they do. The title is compared by its e_Name text alone, not by the other kinds
// s_MatchTitle accepts.
bool s_MatchBook(const CCit_book& b1, const CCit_book& b2)
{
    if (!VORN_PRESENT(b1, b2, Authors, s_SameAuthors) ||
        !VORN_PRESENT(b1, b2, Imp, s_MatchImp)) {
        return false;
    }
    if (b1.IsSetTitle() != b2.IsSetTitle()) {
        return false;
    }
    return s_NameTitleMatch(b1.GetTitle(), b2.GetTitle());
}

// Compares the books and nothing else, so two proceedings that both lack a book match.
bool s_ProcMatch(const CCit_proc& p1, const CCit_proc& p2)
{
    return VORN_PRESENT(p1, p2, Book, s_MatchBook);
}

// Rests on the cited book alone; other members of CCit_let play no part.
bool s_ManMatch(const CCit_let& l1, const CCit_let& l2)
{
    return VORN_PRESENT(l1, l2, Cit, s_MatchBook);
}

bool s_CitArtMatch(const CCit_art& a1, const CCit_art& a2)
{
    // Stricter than the presence rule: two articles that both lack From do not match.
    if (!a1.IsSetFrom() || !a2.IsSetFrom()) {
        return false;
    }
    const CCit_art_Base::C_From& f1 = a1.GetFrom();
    const CCit_art_Base::C_From& f2 = a2.GetFrom();
    if (f1.Which() != f2.Which()) {
        return false;
    }
    bool from;
    switch (f1.Which()) {
    case CCit_art_Base::C_From::e_Journal:
        from = s_JournalMatch(f1.GetJournal(), f2.GetJournal());
        break;
    case CCit_art_Base::C_From::e_Book:
        from = s_MatchBook(f1.GetBook(), f2.GetBook());
        break;
    default:
        from = false;
        break;
    }
    // Equal containers are not enough, since different articles share a journal issue. Authors and
    // name title must agree too, or be absent on both sides.
    return from && VORN_PRESENT(a1, a2, Authors, s_SameAuthors) &&
        VORN_PRESENT(a1, a2, Title, s_NameTitleMatch);
}

/// Both set with equal values, or both unset.
template<class T>
bool s_SameOptional(bool set1, bool set2, T v1, T v2)
{
    // The values are read only when both are set, so a caller may pass any filler for an unset
    // one.
    return set1 == set2 && (!set1 || v1 == v2);
}

bool s_CitGenMatch(const CCit_gen& g1, const CCit_gen& g2)
{
    // An unset text equals an empty one, but an unset number does not equal a number set to 0. The
    // ternaries keep the getters of unset numbers from being called, because arguments are
    // evaluated before s_SameOptional can look at the flags.
    return VORN_SAME_TEXT(g1, g2, Volume) && VORN_SAME_TEXT(g1, g2, Issue) &&
        VORN_SAME_TEXT(g1, g2, Pages) && VORN_SAME_TEXT(g1, g2, Title) &&
        VORN_SAME_TEXT(g1, g2, Cit) &&
        VORN_PRESENT(g1, g2, Authors, s_SameAuthors) &&
        s_SameOptional(g1.IsSetCxid(), g2.IsSetCxid(),
                       g1.IsSetCxid() ? g1.GetCxid() : 0, g2.IsSetCxid() ? g2.GetCxid() : 0) &&
        s_SameOptional(g1.IsSetSerial_number(), g2.IsSetSerial_number(),
                       g1.IsSetSerial_number() ? g1.GetSerial_number() : 0,
                       g2.IsSetSerial_number() ? g2.GetSerial_number() : 0) &&
        VORN_PRESENT(g1, g2, Journal, s_MatchTitle) &&
        VORN_PRESENT(g1, g2, Date, s_MatchDate);
}

// Prefers the imprint's date, falls back to the submission's own, and gives null if neither is
// set. The pointer refers into s and must not outlive it.
const CDate* s_SubDate(const CCit_sub& s)
{
    if (s.IsSetImp() && s.GetImp().IsSetDate()) {
        return &s.GetImp().GetDate();
    }
    return s.IsSetDate() ? &s.GetDate() : 0;
}

bool s_CitSubMatch(const CCit_sub& s1, const CCit_sub& s2)
{
    if (!VORN_PRESENT(s1, s2, Authors, s_SameAuthors)) {
        return false;
    }
    // Two imprints decide the match by themselves. Otherwise only the dates count, so a date in
    // one side's imprint can match a plain date on the other.
    if (s1.IsSetImp() && s2.IsSetImp()) {
        return s_MatchImp(s1.GetImp(), s2.GetImp());
    }
    const CDate* d1 = s_SubDate(s1);
    const CDate* d2 = s_SubDate(s2);
    if (!d1 || !d2) {
        return !d1 && !d2;
    }
    return s_MatchDate(*d1, *d2);
}

#undef VORN_PRESENT
#undef VORN_SAME_TEXT

/// The identifying facts of one publication.
struct SPubMatchInfo
{
    // A blank country rules out a match by patent facts.
    std::string country;
    std::string number;
    std::string appNumber;
    // Zero stands for no id; s_MatchInfoMatches accepts only positive ids.
    Int4 cxid = 0;
    Int4 lxid = 0;
    // Set for articles alone, and filled through Assign so that the info owns its own object.
    CRef<CCit_art> article;
};

// Fills the same members as the CId_pat overload, which lets a full patent be compared with a bare
// patent id.
SPubMatchInfo s_GetPubMatchInfo(const CCit_pat& pat)
{
    SPubMatchInfo m;
    if (pat.IsSetCountry()) {
        m.country = pat.GetCountry();
    }
    if (pat.IsSetNumber()) {
        m.number = pat.GetNumber();
    }
    if (pat.IsSetApp_number()) {
        m.appNumber = pat.GetApp_number();
    }
    return m;
}

SPubMatchInfo s_GetPubMatchInfo(const CId_pat& id)
{
    SPubMatchInfo m;
    if (id.IsSetCountry()) {
        m.country = id.GetCountry();
    }
    if (id.IsSetId()) {
        // The id is a choice, so at most one of the two numbers is filled and the other stays
        // empty.
        if (id.GetId().IsNumber()) {
            m.number = id.GetId().GetNumber();
        } else if (id.GetId().IsApp_number()) {
            m.appNumber = id.GetId().GetApp_number();
        }
    }
    return m;
}

SPubMatchInfo s_GetPubMatchInfo(const CPub& pub)
{
    SPubMatchInfo m;
    switch (pub.Which()) {
    case CPub::e_Cxid:
        m.cxid = pub.GetCxid();
        break;
    case CPub::e_Lxid:
        m.lxid = pub.GetLxid().Get();
        break;
    case CPub::e_Article:
        m.article.Reset(new CCit_art);
        m.article->Assign(pub.GetArticle());
        break;
    case CPub::e_Patent:
        m = s_GetPubMatchInfo(pub.GetPatent());
        break;
    case CPub::e_Pat_id:
        m = s_GetPubMatchInfo(pub.GetPat_id());
        break;
    // Other forms leave the info empty. It then matches nothing, and the decision passes to the
    // field comparison in CPub::SameCitation.
    default:
        break;
    }
    return m;
}

bool s_MatchInfoMatches(const SPubMatchInfo& a, const SPubMatchInfo& b)
{
    // Without the test for a positive id, two publications that both lack one would match on 0 ==
    // 0.
    if (a.cxid > 0 && a.cxid == b.cxid) {
        return true;
    }
    if (a.lxid > 0 && a.lxid == b.lxid) {
        return true;
    }
    // Country, number and application number must all agree, ignoring case: "US", "123", "9" does
    // not match "us", "123", "8".
    if (!NStr::IsBlank(a.country) && !NStr::IsBlank(b.country) &&
        NStr::EqualNocase(a.country, b.country) && NStr::EqualNocase(a.number, b.number) &&
        NStr::EqualNocase(a.appNumber, b.appNumber)) {
        return true;
    }
    if (a.article && b.article) {
        return s_CitArtMatch(*a.article, *b.article);
    }
    return false;
}

} // namespace

bool CPub::SameCitation(const CPub& other) const
{
    if (IsEquiv()) {
        return other.IsEquiv() ? GetEquiv().SameCitation(other.GetEquiv())
                               : GetEquiv().SameCitation(other);
    }
    // Comes before the form check because a patent and a patent id can match although their forms
    // differ.
    if (s_MatchInfoMatches(s_GetPubMatchInfo(*this), s_GetPubMatchInfo(other))) {
        return true;
    }
    if (Which() != other.Which()) {
        return false;
    }
    switch (Which()) {
    case e_Gen:     return s_CitGenMatch(GetGen(), other.GetGen());
    case e_Sub:     return s_CitSubMatch(GetSub(), other.GetSub());
    case e_Journal: return s_JournalMatch(GetJournal(), other.GetJournal());
    case e_Book:    return s_MatchBook(GetBook(), other.GetBook());
    case e_Proc:    return s_ProcMatch(GetProc(), other.GetProc());
    case e_Man:     return s_ManMatch(GetMan(), other.GetMan());
    // Articles, patents and ids were settled by the match info above, so for them this means no
    // match.
    default:        return false;
    }
}

bool CPub_equiv::SameCitation(const CPub& pub) const
{
    for (const CRef<CPub>& m : Get()) {
        if ((*m).SameCitation(pub)) {
            return true;
        }
        // A member of pub's own form that differs ends the search, and later members are not
        // asked. With CXID 1 and then CXID 2 in the set, a publication with CXID 2 gives false.
        if ((*m).Which() == pub.Which()) {
            return false;
        }
    }
    return false;
}

bool CPub_equiv::SameCitation(const CPub_equiv& other) const
{
    for (const CRef<CPub>& m1 : Get()) {
        for (const CRef<CPub>& m2 : other.Get()) {
            if ((*m1).SameCitation(*m2)) {
                return true;
            }
            // List order matters here. CXID 1, LXID 5 against LXID 5, CXID 2 stops at the two
            // CXIDs and gives false, while LXID 5, CXID 1 against the same list matches on its
            // first pair.
            if ((*m1).Which() == (*m2).Which()) {
                return false;
            }
        }
    }
    return false;
}

} // namespace objects
} // namespace vorn
