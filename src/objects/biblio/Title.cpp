// Titles looked up by kind.

#include <objects/biblio/Title.hpp>
#include <corelib/vornexpt.hpp>

namespace vorn {
namespace objects {

// Finds the text of a title, either in one entry or in a list of entries of various kinds. The
// lookup by kind selects an entry and passes it to the static method, which reads the member that
// belongs to its choice. Failure is reported by exception and not by an empty string.
const std::string& CTitle::GetTitle(const C_E& entry)
{
    switch (entry.Which()) {
    case C_E::e_Name:    return entry.GetName();
    case C_E::e_Tsub:    return entry.GetTsub();
    case C_E::e_Trans:   return entry.GetTrans();
    case C_E::e_Jta:     return entry.GetJta();
    case C_E::e_Iso_jta: return entry.GetIso_jta();
    case C_E::e_Cx_jta:  return entry.GetCx_jta();
    case C_E::e_Coden:   return entry.GetCoden();
    case C_E::e_Issn:    return entry.GetIssn();
    case C_E::e_Abr:     return entry.GetAbr();
    case C_E::e_Isbn:    return entry.GetIsbn();
    default:
        VORN_THROW(CException, eUnknown,
                   "Unsupported title type" + C_E::SelectionName(entry.Which()));
    }
}

const std::string& CTitle::GetTitle(C_E::E_Choice kind) const
{
    // Also guards the front() below, which needs a list with at least one entry.
    if (!IsSet() || Get().empty()) {
        VORN_THROW(CException, eUnknown, "Title not set");
    }
    // Here e_not_set means "any kind" and gives the first entry.
    if (kind == C_E::e_not_set) {
        return GetTitle(*Get().front());
    }
    // With several entries of the same kind, the first in the list wins.
    for (const CRef<C_E>& entry : Get()) {
        if (entry->Which() == kind) {
            return GetTitle(*entry);
        }
    }
    // The version 2 journal label counts on this exception: it catches it and tries the first
    // title instead.
    VORN_THROW(CException, eUnknown,
               "No title of requested type " + C_E::SelectionName(kind));
}

} // namespace objects
} // namespace vorn
