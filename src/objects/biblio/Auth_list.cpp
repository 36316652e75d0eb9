// Author lists: counting, labels, conversion of database-form names and
// the same-citation test.

#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Author.hpp>
#include <objects/general/Name_std.hpp>
#include <objects/general/Person_id.hpp>
#include <corelib/vornstr.hpp>
#include "label_util.hpp"

#include <cctype>

namespace vorn {
namespace objects {

namespace {

// Counts, labels, converts and compares author lists, whose names come in one of three forms:
// structured authors, cx strings or plain strings. Labels in version 1 use the first name alone,
// while version 2 joins the names and delegates the formatting of each to CAuthor. Conversion
// splits cx strings into last name, initials and suffix and then replaces the list. Comparison
// reduces both lists to match strings and goes through them in order.
std::string s_GetAuthorMatchString(const CAuthor& author)
{
    if (!author.IsSetName()) {
        return std::string();
    }
    const CPerson_id& id = author.GetName();
    // An author of a kind not listed here gives an empty string instead of being left out, so that
    // later authors keep their positions for the comparison.
    switch (id.Which()) {
    case CPerson_id::e_Name:
        // Initials are left out, so names that differ only there match.
        return id.GetName().IsSetLast() ? id.GetName().GetLast() : std::string();
    case CPerson_id::e_Str:
        return id.GetStr();
    case CPerson_id::e_Consortium:
        return id.GetConsortium();
    default:
        return std::string();
    }
}

// True for an empty string. A period, digit or hyphen makes it false, so "JA" passes and "J." does
// not.
bool s_IsAllCaps(const std::string& s)
{
    for (char c : s) {
        // The casts are needed because the character functions are undefined for negative char
        // values.
        if (!std::isalpha((unsigned char) c) || !std::isupper((unsigned char) c)) {
            return false;
        }
    }
    return true;
}

/// At most two trailing all-capital tokens, never the first token; the
/// tokens used are removed.
std::string s_GetInitials(std::vector<std::string>& tokens)
{
    std::string initials;
    // With fewer than two tokens nothing is taken, so a lone "SMITH" remains a last name.
    if (tokens.size() < 2 || !s_IsAllCaps(tokens.back())) {
        return initials;
    }
    initials = tokens.back();
    tokens.pop_back();
    if (tokens.size() >= 2 && s_IsAllCaps(tokens.back())) {
        // The tokens come off from the end, so the earlier one goes in front: "Smith J A" yields
        // "A" first, then "JA", and leaves "Smith".
        initials = tokens.back() + initials;
        tokens.pop_back();
    }
    return initials;
}

/// Appends `separator` and one name's label; a name that gives no label
/// takes its separator back.
bool s_Labelled(std::string* label, const std::string& separator, bool labelled)
{
    // The separator and the name's attempt both precede this body, because the caller appends the
    // one and evaluates the other as an argument. The ending is checked before the cut, so that
    // other text is not erased.
    if (!labelled && !separator.empty() && s_EndsWith(*label, separator)) {
        label->erase(label->size() - separator.size());
    }
    return labelled;
}

} // namespace

std::vector<std::string> GetAuthorMatchStrings(const CAuth_list_Base::C_Names& names)
{
    std::vector<std::string> result;
    if (names.IsStd()) {
        for (const CRef<CAuthor>& a : names.GetStd()) {
            result.push_back(s_GetAuthorMatchString(*a));
        }
    } else if (names.IsStr()) {
        // Cx lists get no strings here, which is why SameCitation rules them out before it calls
        // this.
        result.assign(names.GetStr().begin(), names.GetStr().end());
    }
    return result;
}

// Counts the stored entries, including those that give no label. The book label uses the number to
// choose between one editor and several.
size_t CAuth_list::GetNameCount(void) const
{
    const C_Names& names = GetNames();
    switch (names.Which()) {
    case C_Names::e_Std: return names.GetStd().size();
    case C_Names::e_Cx:  return names.GetCx().size();
    case C_Names::e_Str: return names.GetStr().size();
    default:             return 0;
    }
}

bool CAuth_list::GetLabelV1(std::string* label, TLabelFlags flags) const
{
    const C_Names& names = GetNames();
    switch (names.Which()) {
    case C_Names::e_Std:
        // The emptiness test must come first, since front() on an empty list is undefined.
        return !names.GetStd().empty() &&
            names.GetStd().front()->GetLabel(label, flags, eLabel_V1);
    case C_Names::e_Cx:
    case C_Names::e_Str: {
        const std::list<std::string>& l = names.IsCx() ? names.GetCx() : names.GetStr();
        if (l.empty()) {
            return false;
        }
        *label += l.front();
        return true;
    }
    default:
        return false;
    }
}

// Takes one of three paths: consortia alone, the persons of a structured list, or plain strings.
// The result is true when at least one name was written.
bool CAuth_list::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    const C_Names& names = GetNames();
    std::string separator;
    size_t count = 0;
    // Only structured authors carry a kind, so asking for consortia from a list of strings ends in
    // the false below.
    if (names.IsStd() && (flags & fCiteConsortiaOnly)) {
        for (const CRef<CAuthor>& a : names.GetStd()) {
            if (a->GetName().Which() != CPerson_id::e_Consortium) {
                continue;
            }
            *label += separator;
            count += s_Labelled(label, separator, a->GetLabel(label, flags, eLabel_V2));
            separator = "; ";
        }
        return count != 0;
    }
    if ((flags & fCiteConsortiaOnly) || names.Which() == C_Names::e_not_set) {
        return false;
    }
    if (names.IsStd()) {
        // The persons are gathered first so that the last one is known. With the flat style,
        // Smith, Jones and a closing consortium still give "Smith and Jones", because the
        // consortium does not take the last place.
        std::vector<const CAuthor*> collected;
        for (const CRef<CAuthor>& a : names.GetStd()) {
            CPerson_id::E_Choice kind = a->GetName().Which();
            if (kind == CPerson_id::e_Name || kind == CPerson_id::e_Ml ||
                kind == CPerson_id::e_Str) {
                collected.push_back(a.GetPointer());
            }
        }
        for (size_t i = 0;  i < collected.size();  ++i) {
            // The test is on names written, not on the index: when the first name gives no label,
            // the next one starts without a separator.
            if (count != 0) {
                separator = i + 1 == collected.size() && (flags & fCiteFlatStyle) ? " and "
                                                                                 : ", ";
            }
            *label += separator;
            count += s_Labelled(label, separator,
                                collected[i]->GetLabel(label, flags, eLabel_V2));
        }
        return count != 0;
    }
    const std::list<std::string>& l = names.IsCx() ? names.GetCx() : names.GetStr();
    size_t i = 0;
    for (const std::string& name : l) {
        ++i;
        if (count != 0) {
            separator = i == l.size() && (flags & fCiteFlatStyle) ? " and " : ", ";
        }
        *label += separator;
        // The string goes in as the whole name, without initials or suffix. An empty one returns
        // false, and the separator just added is taken back.
        count += s_Labelled(label, separator,
                            CAuthor::x_GetLabelV2(label, flags, name, CTempString(),
                                                  CTempString()));
    }
    return count != 0;
}

void CAuth_list::ConvertCxToStandard(void)
{
    // Lists in another form, or not set at all, are left untouched, so a second call changes
    // nothing.
    if (!IsSetNames() || !GetNames().IsCx()) {
        return;
    }
    // The new authors are collected apart, because the loop still reads the list that they will
    // replace.
    std::list<CRef<CAuthor>> authors;
    for (const std::string& text : GetNames().GetCx()) {
        // Blank strings are dropped, so the converted list can be shorter.
        if (s_IsBlankText(text)) {
            continue;
        }
        CRef<CAuthor> author(new CAuthor);
        CName_std& name = author->SetName().SetName();
        std::vector<std::string> tokens;
        NStr::Split(text, " ", tokens);
        std::string suffix;
        std::string initials = s_GetInitials(tokens);
        // A last token that is no set of capitals is tried as a suffix. "Smith JA Jr" finds no
        // initials at first, sets "Jr" aside, then finds "JA" and leaves "Smith" as the last name.
        if (s_IsBlankText(initials) && tokens.size() >= 2) {
            suffix = tokens.back();
            tokens.pop_back();
            initials = s_GetInitials(tokens);
        }
        name.SetLast(NStr::Join(tokens, " "));
        if (!s_IsBlankText(suffix)) {
            name.SetSuffix(suffix);
        }
        if (!s_IsBlankText(initials)) {
            // The first name gets just the first letter: "JA" gives first name "J" and initials
            // "JA".
            name.SetFirst(initials.substr(0, 1));
            name.SetInitials(initials);
        }
        authors.push_back(author);
    }
    // The old names go only after the loop has finished with them; the swap then moves the authors
    // into the new structured list.
    ResetNames();
    SetNames().SetStd().swap(authors);
}

bool CAuth_list::SameCitation(const CAuth_list& other) const
{
    // Two lists without names count as the same; one with and one without do not.
    if (!IsSetNames() || !other.IsSetNames()) {
        return IsSetNames() == other.IsSetNames();
    }
    const C_Names& mine = GetNames();
    const C_Names& theirs = other.GetNames();
    if (mine.Which() == C_Names::e_not_set && theirs.Which() == C_Names::e_not_set) {
        return true;
    }
    // Structured and plain lists may be compared with each other, but a cx list equals nothing,
    // not even itself, until it has been converted.
    auto comparable = [](const C_Names& n) { return n.IsStd() || n.IsStr(); };
    if (!comparable(mine) || !comparable(theirs)) {
        return false;
    }
    std::vector<std::string> a = GetAuthorMatchStrings(mine);
    std::vector<std::string> b = GetAuthorMatchStrings(theirs);
    if (a.empty()) {
        return b.empty();
    }
    if (a.size() != b.size()) {
        return false;
    }
    // Order matters and case does not. A structured author offers only the last name, so "Smith"
    // matches a plain "SMITH" but not a plain "Smith,J.".
    for (size_t i = 0;  i < a.size();  ++i) {
        if (!NStr::EqualNocase(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace objects
} // namespace vorn
