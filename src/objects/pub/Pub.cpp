// Authors and titles of a publication, whatever its form.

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
#include <serial/exception.hpp>

#include <limits>

namespace vorn {
namespace objects {

// Gives callers one way to read or change a publication's authors and to collect its titles,
// whichever variant the CPub choice holds. Each accessor switches on Which() and forwards to the
// chosen citation, going through the inner book for proceedings and manuscripts. IsSetAuthors
// answers false for forms without authors, while GetAuthors and SetAuthors throw for them, so it
// can be asked first. GetTitles appends to the caller's vector up to a limit and calls itself for
// the members of an equivalent set.
bool CPub::IsSetAuthors(void) const
{
    switch (Which()) {
    case e_Gen:     return GetGen().IsSetAuthors();
    case e_Sub:     return GetSub().IsSetAuthors();
    case e_Article: return GetArticle().IsSetAuthors();
    case e_Book:    return GetBook().IsSetAuthors();
    case e_Patent:  return GetPatent().IsSetAuthors();
    case e_Proc:
        return GetProc().IsSetBook() && GetProc().GetBook().IsSetAuthors();
    case e_Man:
        return GetMan().IsSetCit() && GetMan().GetCit().IsSetAuthors();
    default:
        return false;
    }
}

// For a supported form the result rests on the citation's own getter: an article without authors
// throws CUnassignedMember there, not the error below.
const CAuth_list& CPub::GetAuthors(void) const
{
    switch (Which()) {
    case e_Gen:     return GetGen().GetAuthors();
    case e_Sub:     return GetSub().GetAuthors();
    case e_Article: return GetArticle().GetAuthors();
    case e_Book:    return GetBook().GetAuthors();
    case e_Proc:    return GetProc().GetBook().GetAuthors();
    case e_Patent:  return GetPatent().GetAuthors();
    case e_Man:     return GetMan().GetCit().GetAuthors();
    default:
        VORN_THROW(CSerialException, eNotImplemented,
                   "CPub::GetAuthors: unsupported entry type " + SelectionName(Which()));
    }
}

// Chaining the setters creates what is missing: proceedings without a book get one from SetBook().
// The variant itself is never switched, so an unsupported form throws.
CAuth_list& CPub::SetAuthors(void)
{
    switch (Which()) {
    case e_Gen:     return SetGen().SetAuthors();
    case e_Sub:     return SetSub().SetAuthors();
    case e_Article: return SetArticle().SetAuthors();
    case e_Book:    return SetBook().SetAuthors();
    case e_Proc:    return SetProc().SetBook().SetAuthors();
    case e_Patent:  return SetPatent().SetAuthors();
    case e_Man:     return SetMan().SetCit().SetAuthors();
    default:
        VORN_THROW(CSerialException, eNotImplemented,
                   "CPub::SetAuthors: unsupported entry type " + SelectionName(Which()));
    }
}

void CPub::GetTitles(TOneTitleRefVec& titles, size_t max) const
{
    // Leaves before the switch, so a limit of zero does not throw even for a form the switch
    // rejects, such as e_Cxid.
    if (max == 0) {
        return;
    }
    switch (Which()) {
    case e_Gen:
        if (GetGen().IsSetTitle()) {
            titles.push_back(xs_GetTitleFromPlainString(GetGen().GetTitle()));
        }
        break;
    case e_Sub:
        if (GetSub().IsSetDescr()) {
            titles.push_back(xs_GetTitleFromPlainString(GetSub().GetDescr()));
        }
        break;
    case e_Patent:
        if (GetPatent().IsSetTitle()) {
            titles.push_back(xs_GetTitleFromPlainString(GetPatent().GetTitle()));
        }
        break;
    case e_Article:
        if (GetArticle().IsSetTitle()) {
            xs_AppendTitles(titles, max, GetArticle().GetTitle());
        }
        break;
    case e_Journal:
        if (GetJournal().IsSetTitle()) {
            xs_AppendTitles(titles, max, GetJournal().GetTitle());
        }
        break;
    case e_Book:
        if (GetBook().IsSetTitle()) {
            xs_AppendTitles(titles, max, GetBook().GetTitle());
        }
        break;
    case e_Proc:
        if (GetProc().IsSetBook() && GetProc().GetBook().IsSetTitle()) {
            xs_AppendTitles(titles, max, GetProc().GetBook().GetTitle());
        }
        break;
    case e_Man:
        if (GetMan().IsSetCit() && GetMan().GetCit().IsSetTitle()) {
            xs_AppendTitles(titles, max, GetMan().GetCit().GetTitle());
        }
        break;
    case e_Equiv: {
        // Turns the allowance into an absolute size: with one title already held and a max of 3,
        // the limit is 4. The sum is capped at the largest size_t, because a huge max on top of a
        // filled vector would wrap round to a small limit.
        size_t limit = titles.size() > std::numeric_limits<size_t>::max() - max
            ? std::numeric_limits<size_t>::max() : titles.size() + max;
        if (GetEquiv().IsSet()) {
            for (const CRef<CPub>& pub : GetEquiv().Get()) {
                // Checked before the member is visited, so a member that would throw is never
                // reached once the limit is met. It also keeps the subtraction below from going
                // under zero.
                if (titles.size() >= limit) {
                    break;
                }
                (*pub).GetTitles(titles, limit - titles.size());
            }
        }
        break;
    }
    // These forms add no titles and are no error. e_Cxid is not among them and ends in the
    // throwing default.
    case e_not_set:
    case e_Caldrix:
    case e_Pat_id:
    case e_Lxid:
        break;
    default:
        VORN_THROW(CException, eUnknown, "unhandled pub type");
    }
}

void CPub::xs_AppendTitles(TOneTitleRefVec& titles, size_t max, const CTitle& title)
{
    if (max == 0 || !title.IsSet()) {
        return;
    }
    // Counts only what this call adds, since titles may already hold entries from earlier calls.
    size_t added = 0;
    for (const CRef<CTitle_Base::C_E>& t : title.Get()) {
        if (added == max) {
            break;
        }
        titles.push_back(CConstRef<CTitle_Base::C_E>(t.GetPointerOrNull()));
        ++added;
    }
}

CConstRef<CTitle_Base::C_E> CPub::xs_GetTitleFromPlainString(const std::string& text)
{
    // The local reference keeps the new element alive until the returned one has taken its own
    // share.
    CRef<CTitle_Base::C_E> t(new CTitle_Base::C_E);
    t->SetName(text);
    return CConstRef<CTitle_Base::C_E>(t.GetPointer());
}

} // namespace objects
} // namespace vorn
