// Labels of single authors.

#include <objects/biblio/Author.hpp>
#include <objects/general/Name_std.hpp>
#include <objects/general/Person_id.hpp>
#include <corelib/vornstr.hpp>
#include "label_util.hpp"

namespace vorn {
namespace objects {

// Writes the label of a single author from whichever kind of name it holds. Version 1 leaves the
// work to the person identifier and reports success whatever comes of it. Version 2 picks the text
// by kind and sends it through x_GetLabelV2, the common formatter that author lists also use for
// plain strings. That formatter looks back at the end of the label, so the separator must already
// have been appended when it runs.
bool CAuthor::GetLabelV1(std::string* label, TLabelFlags) const
{
    GetName().GetLabel(label, CPerson_id::eLastCommaInitials);
    return true;
}

bool CAuthor::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    const CPerson_id& id = GetName();
    switch (id.Which()) {
    case CPerson_id::e_Name: {
        const CName_std& name = id.GetName();
        // Initials and suffix go only with a last name. The full name is a fallback for a blank
        // last name and is written without them.
        if (!s_IsBlankText(name.GetLast())) {
            return x_GetLabelV2(label, flags, name.GetLast(),
                                name.IsSetInitials() ? CTempString(name.GetInitials())
                                                     : CTempString(),
                                name.IsSetSuffix() ? CTempString(name.GetSuffix())
                                                   : CTempString());
        }
        if (name.IsSetFull() && !s_IsBlankText(name.GetFull())) {
            return x_GetLabelV2(label, flags, name.GetFull(), CTempString(), CTempString());
        }
        return false;
    }
    case CPerson_id::e_Ml:
        return x_GetLabelV2(label, flags, id.GetMl(), CTempString(), CTempString());
    case CPerson_id::e_Str:
        return x_GetLabelV2(label, flags, id.GetStr(), CTempString(), CTempString());
    case CPerson_id::e_Consortium:
        return x_GetLabelV2(label, flags, id.GetConsortium(), CTempString(), CTempString());
    default:
        return false;
    }
}

bool CAuthor::x_GetLabelV2(std::string* label, TLabelFlags flags, CTempString name,
                           CTempString initials, CTempString suffix)
{
    // Only an empty name fails, and it leaves the label as it was.
    if (name.empty()) {
        return false;
    }
    // Marks where this author begins, so that the EMBL style below does not change the commas of
    // earlier names or separators.
    size_t start = label->size();
    std::string text(name.data(), name.size());
    // Six characters are enough for "et al." and "et,al."; the limit keeps longer names with the
    // same beginning, such as "Et Alia", as they are.
    if (text.size() <= 6 &&
        (s_StartsWithNocase(text, "et al") || s_StartsWithNocase(text, "et,al"))) {
        text = "et al.";
        // "Smith,J. and " followed by "et al" becomes "Smith,J., et al.". The label gets three
        // characters shorter, so the start has to be measured again or it would lie past the end.
        if (label->size() >= 5 && s_EndsWith(*label, " and ")) {
            label->replace(label->size() - 5, 5, ", ");
            start = label->size();
        }
    }
    *label += text;
    // Last name "Smith", initials "J.A." and suffix "Jr." give "Smith,J.A. Jr.".
    if (!s_IsBlankText(initials)) {
        *label += ",";
        label->append(initials.data(), initials.size());
    }
    if (!s_IsBlankText(suffix)) {
        *label += " ";
        label->append(suffix.data(), suffix.size());
    }
    // The comma before the initials turns into a space too: "Smith,J." becomes "Smith J.".
    if (flags & fCiteEmblStyle) {
        for (size_t i = start;  i < label->size();  ++i) {
            if ((*label)[i] == ',') {
                (*label)[i] = ' ';
            }
        }
    }
    return true;
}

} // namespace objects
} // namespace vorn
