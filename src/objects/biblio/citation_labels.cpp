// Labels of the article, journal, book, proceedings, letter, submission
// and generic citations.

#include <objects/biblio/Affil.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/biblio/Cit_book.hpp>
#include <objects/biblio/Cit_gen.hpp>
#include <objects/biblio/Cit_jour.hpp>
#include <objects/biblio/Cit_let.hpp>
#include <objects/biblio/Cit_proc.hpp>
#include <objects/biblio/Cit_sub.hpp>
#include <objects/biblio/Imprint.hpp>
#include <objects/biblio/Title.hpp>
#include <objects/general/Date.hpp>
#include <corelib/vornstr.hpp>
#include "label_util.hpp"

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

// Builds labels for articles, journals, books, proceedings, letters, submissions and generic
// citations. The version 1 methods mainly choose which parts to pass to the shared x_GetLabelV1,
// with null for those that are absent. The version 2 methods write the text themselves, and the
// style flags decide on punctuation, pages and notes. Containers pass the request on: an article
// to its journal or book, proceedings and, in version 1, letters to their book. Strings built on
// the spot, such as dates, must outlive the call that gets their address.
typedef IAbstractCitation ICit;

// Folds "not set" into 0, so that callers can compare without asking first.
int s_Prepub(const CImprint& imp)
{
    return imp.IsSetPrepub() ? int(imp.GetPrepub()) : 0;
}

// Work in press is not included; it keeps its normal label and at most gets a note.
bool s_IsUnpublished(int prepub)
{
    return prepub == CImprint::ePrepub_submitted || prepub == CImprint::ePrepub_other;
}

std::string s_Year(const CImprint& imp)
{
    return ICitationBase::GetParenthesizedYear(imp.GetDate());
}

const char kEmblPhrase[] = " to the EMBL/Velbrin/DDBJ databases.";

} // namespace


// Version 1

bool CCit_art::GetLabelV1(std::string* label, TLabelFlags flags) const
{
    const bool unique = (flags & fCiteUnique) != 0;
    // The article's own title goes in as the unique title, while the title argument is kept for
    // the journal's.
    const std::string* uniqueTitle = IsSetTitle() ? &GetTitle().GetTitle() : nullptr;
    const CAuth_list* authors = IsSetAuthors() ? &GetAuthors() : nullptr;
    const C_From& from = GetFrom();
    const CCit_book* book = nullptr;
    switch (from.Which()) {
    case C_From::e_Journal: {
        const CCit_jour& j = from.GetJournal();
        return x_GetLabelV1(label, unique, authors, &j.GetImp(), &j.GetTitle(), nullptr, &j,
                            nullptr, nullptr, uniqueTitle, nullptr, nullptr, nullptr,
                            nullptr, false);
    }
    case C_From::e_Book:
        book = &from.GetBook();
        break;
    case C_From::e_Proc:
        book = &from.GetProc().GetBook();
        break;
    // With no source chosen, authors and title are still labelled. For an article with neither,
    // nothing is added, as the entry tests show with "<QMV7 ".
    default:
        return x_GetLabelV1(label, unique, authors, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, uniqueTitle, nullptr, nullptr, nullptr,
                            nullptr, false);
    }
    // A book or proceedings lends its authors to an article that has none; a journal has none to
    // lend.
    if (!authors) {
        authors = &book->GetAuthors();
    }
    return x_GetLabelV1(label, unique, authors, &book->GetImp(), nullptr, book, nullptr,
                        nullptr, nullptr, uniqueTitle, nullptr, nullptr, nullptr,
                        nullptr, false);
}

bool CCit_jour::GetLabelV1(std::string* label, TLabelFlags) const
{
    return x_GetLabelV1(label, false, nullptr, &GetImp(), &GetTitle(), nullptr, this,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        false);
}

bool CCit_book::GetLabelV1(std::string* label, TLabelFlags flags) const
{
    return x_GetLabelV1(label, (flags & fCiteUnique) != 0, &GetAuthors(), &GetImp(),
                        &GetTitle(), this, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, false);
}

bool CCit_proc::GetLabelV1(std::string* label, TLabelFlags flags) const
{
    return GetBook().GetLabel(label, flags, eLabel_V1);
}

bool CCit_let::GetLabelV1(std::string* label, TLabelFlags flags) const
{
    return GetCit().GetLabel(label, flags, eLabel_V1);
}

bool CCit_sub::GetLabelV1(std::string* label, TLabelFlags flags) const
{
    std::string date;
    if (IsSetDate()) {
        // The month and day stand in an optional group, so a date with only a year gives just the
        // year.
        GetDate().GetDate(&date, "%{%M-%D-%}%Y");
    }
    return x_GetLabelV1(label, (flags & fCiteUnique) != 0, &GetAuthors(),
                        IsSetImp() ? &GetImp() : nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, IsSetDate() ? &date : nullptr,
                        nullptr, nullptr, nullptr, false);
}

bool CCit_gen::GetLabelV1(std::string* label, TLabelFlags flags) const
{
    // Both numbers go straight into the label, ahead of the rest: serial number 3 and cxid 42 give
    // "[3]QMV42".
    if (IsSetSerial_number()) {
        *label += "[" + NStr::IntToString(GetSerial_number()) + "]";
    }
    if (IsSetCxid()) {
        *label += "QMV" + NStr::IntToString(GetCxid());
    }
    std::string date;
    if (IsSetDate()) {
        GetDate().GetDate(&date, "%Y");
    }

    const std::string* ownTitle = IsSetTitle() ? &GetTitle() : nullptr;
    const bool journal = IsSetJournal();
    const std::string* title2 = nullptr;
    const std::string* uniqueTitle = ownTitle;
    bool unpublished = false;
    bool shortForm = false;
    if (IsSetCit()) {
        const std::string& cit = GetCit();
        // The whole text must equal the word here, apart from case, whereas version 2 looks only
        // at the beginning.
        unpublished = NStr::EqualNocase(cit, "Unpublished");
        // The free text acts as a title only without a journal, and not when it merely says that
        // the work is unpublished.
        if (!unpublished && !journal) {
            title2 = &cit;
        }
        // Without an own title the free text also serves as the unique title, and the citation
        // becomes a candidate for the short form.
        if (!ownTitle && !journal) {
            uniqueTitle = &cit;
            shortForm = true;
        }
    } else if (!ownTitle && !journal) {
        shortForm = true;
    }

    // Nothing but free text, a number or a date is left, so the shared builder is passed over; a
    // date is not shown in this case.
    if (shortForm && !IsSetAuthors() && !IsSetVolume() && !IsSetIssue() && !IsSetPages()) {
        if (IsSetCit()) {
            const std::string& cit = GetCit();
            size_t bar = cit.rfind('|');
            // The part after the last bar appears only when a unique label is wanted: "A|B|7" is
            // cut to "A|B". The bar itself goes too.
            if ((flags & fCiteUnique) || bar == std::string::npos) {
                *label += cit;
            } else {
                label->append(cit, 0, bar);
            }
        }
        return true;
    }
    return x_GetLabelV1(label, (flags & fCiteUnique) != 0,
                        IsSetAuthors() ? &GetAuthors() : nullptr, nullptr,
                        journal ? &GetJournal() : nullptr, nullptr, nullptr,
                        nullptr, title2, uniqueTitle, IsSetDate() ? &date : nullptr,
                        IsSetVolume() ? &GetVolume() : nullptr,
                        IsSetIssue() ? &GetIssue() : nullptr,
                        IsSetPages() ? &GetPages() : nullptr, unpublished);
}


// Version 2

bool CCit_art::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    const C_From& from = GetFrom();
    switch (from.Which()) {
    case C_From::e_Journal:
        // Inside an article the journal must have an ISO abbreviation or be electronic. A journal
        // labelled by itself may fall back to another title.
        return from.GetJournal().GetLabel(label, flags | fCiteRequireIsoAbbrev, eLabel_V2);
    case C_From::e_Book:
        return x_GetLabelV2(label, flags, from.GetBook());
    case C_From::e_Proc:
        return x_GetLabelV2(label, flags, from.GetProc().GetBook());
    default:
        return false;
    }
}

// Labels an article by the book it is in. For title "Plant Cells", editor "Smith,J.", volume 3 and
// year 2001 the text is "(in) Smith,J. (Ed.);", a new line, "PLANT CELLS, Vol. 3;", another new
// line and "(2001)". A book without a title makes the lookup throw, unless the work is
// unpublished.
bool CCit_art::x_GetLabelV2(std::string* label, TLabelFlags flags, const CCit_book& book)
{
    const CImprint& imp = book.GetImp();
    const int prepub = s_Prepub(imp);
    const std::string year = s_Year(imp);
    s_Separate(label);
    // Tested before the title is read, so unpublished work needs none.
    if (s_IsUnpublished(prepub)) {
        *label += "Unpublished " + year;
        return true;
    }
    std::string title = book.GetTitle().GetTitle();
    // Shorter titles count as missing: a period marks the place, and the result is false although
    // text was added.
    if (title.size() < 3) {
        *label += ".";
        return false;
    }
    *label += "(in) ";
    const CAuth_list& editors = book.GetAuthors();
    // The bracketed note follows only when some editor was written; its form depends on the number
    // of stored editors.
    if (editors.GetLabel(label, flags, eLabel_V2)) {
        size_t count = editors.GetNameCount();
        if (count > 1) {
            *label += " (Eds.);";
        } else if (count == 1) {
            *label += " (Ed.);";
        }
        *label += "\n";
    }
    *label += NStr::ToUpper(title);
    // A volume of "0" is treated like none.
    if (imp.IsSetVolume() && !s_IsBlankText(imp.GetVolume()) && imp.GetVolume() != "0") {
        *label += ", Vol. " + imp.GetVolume();
        if (flags & fCiteFlatStyle) {
            NoteSup(label, imp);
        }
    }
    if (imp.IsSetPages()) {
        // Tested again after FixPages, so that no colon stands without pages behind it.
        std::string pages = FixPages(imp.GetPages());
        if (!s_IsBlankText(pages)) {
            *label += ": " + pages;
        }
    }
    *label += ";\n";
    // The publisher is written in version 1 form even in this label. The space is added only when
    // there was text to part from the year.
    if (imp.IsSetPub() && imp.GetPub().GetLabel(label, flags, eLabel_V1)) {
        *label += " ";
    }
    *label += year;
    if ((flags & fCiteFlatStyle) && prepub == CImprint::ePrepub_in_press) {
        *label += " In press";
    }
    return true;
}

bool CCit_jour::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    const CImprint& imp = GetImp();
    const int prepub = s_Prepub(imp);
    const int pubstatus = imp.IsSetPubstatus() ? imp.GetPubstatus() : 0;
    // Status 10 counts as electronic as well, and further down it also stands in for "in press"
    // when there are no pages.
    const bool ahead = pubstatus == 10;
    bool electronic = pubstatus == 3 || ahead;

    // the ISO abbreviation, else the first title of any kind
    const std::string* title = nullptr;
    // A missing kind is reported by exception, so the fallback sits in the handler. If the second
    // lookup throws too, the pointer stays null and is caught by the test further down.
    try {
        title = &GetTitle().GetTitle(CTitle_Base::C_E::e_Iso_jta);
    } catch (const CException&) {
        try {
            title = &GetTitle().GetTitle();
            // The "(er)" mark is looked for only in a fallback title, and it makes the journal
            // electronic whatever its status.
            electronic = electronic || s_StartsWith(*title, "(er)");
        } catch (const CException&) {
        }
        // Leaves before the label is touched. Electronic journals are excused from the ISO
        // abbreviation.
        if ((flags & fCiteRequireIsoAbbrev) && !electronic) {
            return false;
        }
    }

    const std::string year = s_Year(imp);
    s_Separate(label);
    if (s_IsUnpublished(prepub)) {
        *label += "Unpublished " + year;
        return true;
    }
    if (!title || title->size() < 3) {
        *label += ".";
        return false;
    }
    *label += *title;

    const bool volume = imp.IsSetVolume() && !s_IsBlankText(imp.GetVolume());
    std::string pages = imp.IsSetPages() ? imp.GetPages() : std::string();
    // Pages of electronic journals are kept as they are given.
    if (!pages.empty() && !electronic) {
        pages = FixPages(pages);
    }
    const bool havePages = !s_IsBlankText(pages);
    if (volume) {
        s_Separate(label);
        *label += imp.GetVolume();
    }
    if (flags & fCiteFlatStyle) {
        // The supplement note needs a volume or pages to stand beside.
        if (volume || havePages) {
            NoteSup(label, imp);
        }
        if (havePages) {
            *label += ", " + pages;
        }
        *label += " " + year;
        // Volume 12 of "Nature" in press, without pages, reads "Nature 12 (2001) In press",
        // provided that NoteSup adds nothing.
        if (prepub == CImprint::ePrepub_in_press || (ahead && !havePages)) {
            s_Separate(label);
            *label += "In press";
        }
    } else if (flags & fCiteEmblStyle) {
        if (havePages) {
            *label += ":" + pages;
        } else if (prepub == CImprint::ePrepub_in_press || !volume) {
            s_Separate(label);
            *label += "0:0-0";
        }
        *label += " " + year;
    } else {
        *label += " " + year;
    }
    return true;
}

bool CCit_book::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    const CImprint& imp = GetImp();
    s_Separate(label);
    std::string title = GetTitle().GetTitle();
    *label += "(in) " + NStr::ToUpper(title) + ".";
    if (imp.IsSetPub()) {
        *label += " ";
        // The result is ignored, so the space before the publisher stays even if no text follows
        // it.
        imp.GetPub().GetLabel(label, flags, eLabel_V1);
    }
    const std::string year = s_Year(imp);
    if (!year.empty()) {
        *label += " " + year;
    }
    if (s_Prepub(imp) == CImprint::ePrepub_in_press) {
        *label += ", In press";
    }
    return true;
}

bool CCit_proc::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    return GetBook().GetLabel(label, flags, eLabel_V2);
}

bool CCit_let::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    // Other letters have no version 2 label, and the text is left alone.
    if (!IsSetType() || GetType() != eType_thesis) {
        return false;
    }
    const CImprint& imp = GetCit().GetImp();
    s_Separate(label);
    *label += "Thesis " + s_Year(imp);
    if (imp.IsSetPub()) {
        // Remembers the place before the space, both to limit the change of quotes to the
        // publisher and to undo the attempt. A failed label may have appended blank text, which
        // the resize removes together with the space.
        size_t start = label->size();
        *label += " ";
        if (imp.GetPub().GetLabel(label, flags, eLabel_V1)) {
            std::replace(label->begin() + start, label->end(), '"', '\'');
        } else {
            label->resize(start);
        }
    }
    if (s_Prepub(imp) == CImprint::ePrepub_in_press) {
        *label += ", In press";
    }
    return true;
}

bool CCit_sub::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    s_Separate(label);
    std::string date;
    if (IsSetDate()) {
        GetDate().GetDate(&date, "%{%2D%|??%}-%{%3N%|??%}-%4Y");
        NStr::ToUpper(date);
    }
    if (s_IsBlankText(date)) {
        date = "?\?-?\?\?-?\?\?\?";
    }
    *label += "Submitted (" + date + ")";

    const CAuth_list& authors = GetAuthors();
    // Without an affiliation the label ends after the date, or after the database phrase in EMBL
    // style.
    if (!authors.IsSetAffil()) {
        if (flags & fCiteEmblStyle) {
            *label += std::string(kEmblPhrase) + "\n";
        }
        return true;
    }
    // Kept apart from the label so that its beginning can be examined.
    std::string affil;
    authors.GetAffil().GetLabel(&affil, flags, eLabel_V2);
    // The phrase is not repeated when the affiliation already starts with it; then only a space is
    // put between.
    if ((flags & fCiteEmblStyle) && !s_StartsWith(affil, kEmblPhrase)) {
        *label += std::string(kEmblPhrase) + "\n";
    } else {
        *label += " ";
    }
    *label += affil;
    return true;
}

bool CCit_gen::GetLabelV2(std::string* label, TLabelFlags flags) const
{
    // A serial number without text, journal or date is not enough for a label, whatever else is
    // set.
    if (!IsSetCit() && !IsSetJournal() && !IsSetDate() && IsSetSerial_number()) {
        return false;
    }
    if (IsSetCit() && !IsSetJournal() && s_StartsWithNocase(GetCit(), "unpublished")) {
        // Unpublished work without a journal has three forms, tried in this order: the bare word
        // if the flag asks for it, the word with the authors' affiliation, and the citation's own
        // text.
        if (flags & fCiteBareUnpublished) {
            s_Separate(label);
            *label += "Unpublished";
            return true;
        }
        if (IsSetAuthors() && GetAuthors().IsSetAffil()) {
            s_Separate(label);
            *label += "Unpublished ";
            GetAuthors().GetAffil().GetLabel(label, flags, eLabel_V2);
            // Removes the space after the word when the affiliation gives nothing.
            NStr::TruncateSpacesInPlace(*label, NStr::eTrunc_Trailing);
            return true;
        }
        if (!s_IsBlankText(GetCit())) {
            s_Separate(label);
            *label += NStr::TruncateSpaces(GetCit());
            return true;
        }
        return false;
    }

    const std::string year = IsSetDate() ? GetParenthesizedYear(GetDate()) : std::string();
    const std::string pages = IsSetPages() ? FixPages(GetPages()) : std::string();
    std::string title = IsSetJournal() ? GetJournal().GetTitle() : std::string();
    std::string note;
    if (IsSetCit()) {
        const std::string& cit = GetCit();
        static const char kJournal[] = "Journal=\"";
        size_t at = cit.find(kJournal);
        if (at != std::string::npos) {
            // Takes all that follows the opening quote and replaces the title from the journal.
            // The closing quote and the rest are cut off further down.
            title = cit.substr(at + sizeof(kJournal) - 1);
        } else if (s_StartsWithNocase(cit, "submitted") ||
                   s_StartsWithNocase(cit, "unpublished")) {
            // Text beginning with "unpublished" gets here only if there is a journal, since the
            // other case has returned above. The flag replaces the free text by the one word, but
            // only while there is no title.
            note = (flags & fCiteNoFreeTextCit) && title.empty() ? "Unpublished" : cit;
        } else if (s_StartsWithNocase(cit, "Online Publication") ||
                   s_StartsWithNocase(cit, "Published Only in DataBase") ||
                   s_StartsWithNocase(cit, "In press")) {
            note = cit;
        } else if (s_StartsWithNocase(cit, "(er) ")) {
            title = cit;
        } else if (!(flags & fCiteNoFreeTextCit) && title.empty()) {
            title = cit;
        }
    }

    // Pages are written only in the flat or EMBL style, so without either they must not count as
    // content in the next test.
    const bool pagesShown = !s_IsBlankText(pages) &&
        (flags & (fCiteFlatStyle | fCiteEmblStyle)) != 0;
    const bool volume = IsSetVolume() && !s_IsBlankText(GetVolume());
    if (!pagesShown && title.empty() && s_IsBlankText(note) && s_IsBlankText(year) && !volume) {
        return false;
    }
    s_Separate(label);
    // Stays empty until something has been written, so the first part gets no space before it.
    std::string sep;
    if (!title.empty()) {
        // Cuts at the first equals sign or quote: from Journal="Nature", the title left is
        // "Nature". When there is neither, find_first_of gives npos, which erase would reject with
        // an exception; min turns it into the length, and nothing is erased.
        title.erase(std::min(title.find_first_of("=\""), title.size()));
        *label += title;
        sep = " ";
    }
    if (!s_IsBlankText(note)) {
        *label += sep + note;
        sep = " ";
    }
    if (volume) {
        *label += sep + GetVolume();
    }
    if (!s_IsBlankText(pages)) {
        // Title "Nature", volume 12, pages "5-9" and year 2001 give "Nature 12, 5-9 (2001)" in
        // flat style and "Nature 12:5-9 (2001)" in EMBL style. The flat style wins if both are
        // set.
        if (flags & fCiteFlatStyle) {
            *label += ", " + pages;
        } else if (flags & fCiteEmblStyle) {
            *label += ":" + pages;
        }
    }
    if (!s_IsBlankText(year)) {
        *label += " " + year;
    }
    return true;
}

} // namespace objects
} // namespace vorn
