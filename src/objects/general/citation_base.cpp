// The version dispatch of citation labels and the pieces the citation
// classes share: the version-1 builder, page ranges, the year and the
// supplement note.

#include <objects/biblio/citation_base.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Imprint.hpp>
#include <objects/biblio/Title.hpp>
#include <objects/general/Date.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include "../biblio/label_util.hpp"

namespace vorn {
namespace objects {

// Builds citation labels by version and supplies text pieces for them. GetLabel picks the builder
// for the version asked for; an unknown version is reported and then handled as version 1.
// x_GetLabelV1 joins authors, date, title and imprint parts in a fixed order, and texts passed by
// the caller take precedence over those found in the objects. The page, year and supplement
// helpers do not call one another and share no state.
bool ICitationBase::GetLabel(std::string* label, TLabelFlags flags,
                             ELabelVersion version) const
{
    switch (version) {
    case eLabel_V1:
        return GetLabelV1(label, flags);
    case eLabel_V2:
        return GetLabelV2(label, flags);
    default:
        ERR_POST(Error << "Unsupported citation label version " << int(version)
                 << "; substituting default (" << int(eLabel_V1) << ")");
        return GetLabelV1(label, flags);
    }
}

namespace {

inline bool s_IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline bool s_IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool s_IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool ICitationBase::x_GetLabelV1(std::string* label, bool unique,
                                 const CAuth_list* authors, const CImprint* imprint,
                                 const CTitle* title, const CCit_book* book,
                                 const CCit_jour* /*journal*/,
                                 const std::string* titlePrefix,
                                 const std::string* titleText,
                                 const std::string* uniqueTitle,
                                 const std::string* dateText,
                                 const std::string* volumeText,
                                 const std::string* issueText,
                                 const std::string* pagesText,
                                 bool unpublished)
{
    // Declared at this level because dateText may point to it until the date is appended below.
    std::string impDate;
    const std::string* partSup = nullptr;
    const std::string* partSupi = nullptr;
    if (imprint) {
        // Only gaps are filled: a text given by the caller is not replaced by the imprint's.
        if (!dateText) {
            imprint->GetDate().GetDate(&impDate, "%{%2M-%2D-%}%Y");
            dateText = &impDate;
        }
        if (!volumeText && imprint->IsSetVolume()) {
            volumeText = &imprint->GetVolume();
        }
        if (!issueText && imprint->IsSetIssue()) {
            issueText = &imprint->GetIssue();
        }
        if (!pagesText && imprint->IsSetPages()) {
            pagesText = &imprint->GetPages();
        }
        if (imprint->IsSetPart_sup()) {
            partSup = &imprint->GetPart_sup();
        }
        if (imprint->IsSetPart_supi()) {
            partSupi = &imprint->GetPart_supi();
        }
    }
    if (authors) {
        authors->GetLabel(label, 0, eLabel_V1);
    }
    if (dateText) {
        s_Separate(label);
        *label += "(" + *dateText + ") ";
    }
    if (title) {
        if (!uniqueTitle) {
            uniqueTitle = &title->GetTitle(CTitle_Base::C_E::e_not_set);
        }
        if (!titleText) {
            titleText = &title->GetTitle(CTitle_Base::C_E::e_not_set);
        }
    }
    if (titleText) {
        // For a book the prefix is not used, even when one is given.
        if (book) {
            *label += "(in) " + *titleText + " ";
        } else {
            if (titlePrefix) {
                *label += *titlePrefix;
            }
            *label += *titleText + " ";
        }
    }
    // Volume 12, issue 3 and pages 45-50 give "12:(3)45-50". The supplement texts hang on the
    // volume and the issue: without those they are not shown.
    if (volumeText) {
        *label += *volumeText;
        if (partSup) {
            *label += *partSup;
        }
        *label += ":";
    }
    if (issueText) {
        *label += "(" + *issueText;
        if (partSupi) {
            *label += *partSupi;
        }
        *label += ")";
    }
    if (pagesText) {
        *label += *pagesText;
    }
    if (unpublished) {
        *label += "Unpublished";
    }
    // The bar is added even with no title. After it come the first characters of the title's
    // words: "The quick fox" gives "|Tqf".
    if (unique) {
        *label += "|";
        if (uniqueTitle) {
            bool inWord = false;
            for (char c : *uniqueTitle) {
                if (s_IsSpace(c)) {
                    inWord = false;
                } else if (!inWord) {
                    *label += c;
                    inWord = true;
                }
            }
        }
    }
    return true;
}

// Writes a shortened range in full, such as "123-45" as "123-145", and reduces equal ends to one
// page. Text that does not fit the pattern comes back with only its outer spaces removed.
std::string ICitationBase::FixPages(const std::string& pages)
{
    if (pages.empty()) {
        return std::string();
    }
    const std::string t = NStr::TruncateSpaces_Unsafe(pages);
    if (t.empty()) {
        return t;
    }

    // One scan: a first part F, one "-", a second part S; in each part the
    // letters make one run and the digits one run.
    struct SPart {
        bool digit = false, letter = false;
        bool lettersAfterDigits = false, digitsAfterLetters = false;
        size_t digits = 0;
    } part[2];
    size_t dash = std::string::npos;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        SPart& p = part[dash == std::string::npos ? 0 : 1];
        if (c == '-') {
            // A second dash, or no digit before the first one, means this is not a simple range.
            if (dash != std::string::npos || !part[0].digit) {
                return t;
            }
            dash = i;
        } else if (s_IsDigit(c)) {
            if (p.lettersAfterDigits) {
                return t;
            }
            // Together with lettersAfterDigits this admits "a12" and "12a" but stops at "a1b" and
            // "1a2", where a run would start again.
            p.digitsAfterLetters = p.letter;
            p.digit = true;
            ++p.digits;
        } else if (s_IsLetter(c)) {
            if (p.digitsAfterLetters) {
                return t;
            }
            p.lettersAfterDigits = p.lettersAfterDigits || p.digit;
            p.letter = true;
        } else {
            // Inner spaces, commas and non-ASCII bytes end the scan here.
            return t;
        }
    }
    // Past this test both parts are non-empty.
    if (dash == std::string::npos || dash + 1 == t.size()) {
        return t;
    }
    const std::string f = t.substr(0, dash);
    const std::string s = t.substr(dash + 1);
    if (f == s) {
        return f;
    }
    if (part[0].lettersAfterDigits) {
        // a trailing letter: "12a-c"
        if (f.size() != part[0].digits + 1 || s.size() != 1 || !s_IsLetter(s[0])) {
            return t;
        }
        // "12a-c" becomes "12a-12c". The comparison is by character code, so "12a-C" is returned
        // as it was.
        unsigned char l1 = f.back(), l2 = s[0];
        if (l2 == l1) {
            return f;
        }
        return l2 > l1 ? f + "-" + f.substr(0, part[0].digits) + s : t;
    }
    if (part[1].letter || !part[1].digit) {
        return t;
    }
    const size_t d = part[0].digits, k = s.size();
    // "123-23" repeats the end of the first page and becomes "123". The length test keeps f.size()
    // - k from wrapping below zero.
    if (k <= f.size() && f.compare(f.size() - k, k, s) == 0) {
        return f;
    }
    // Both sides compared are digits of equal length, so text order is number order. In "123-45"
    // 23 is below 45, which gives "123-145", while "123-12" does not increase and stays as it is.
    if (d >= k) {
        return f.compare(f.size() - k, k, s) < 0
            ? f + "-" + f.substr(0, f.size() - k) + s : t;
    }
    // The second number is longer, so only the letters carry over: "A9-12" becomes "A9-A12".
    // Without letters, "9-12" needs no change.
    if (part[0].letter) {
        return f + "-" + f.substr(0, f.size() - d) + s;
    }
    return t;
}

std::string ICitationBase::GetParenthesizedYear(const CDate& date)
{
    std::string year;
    if (date.IsStd()) {
        date.GetStd().GetDate(&year, "(%4Y)");
    } else if (date.IsStr()) {
        const std::string& text = date.GetStr();
        // Free text gives its first four characters unchecked, so "1999 Spring" yields "(1999)";
        // blank text and "?" give nothing.
        if (!s_IsBlankText(text) && text != "?") {
            year = "(" + text.substr(0, 4) + ")";
        }
    }
    return year;
}

void ICitationBase::NoteSup(std::string* label, const CImprint& imprint)
{
    // A blank part counts as not set, so it cannot produce brackets by itself. Issue "3" with
    // part_supi "Pt 2" gives "(3 Pt 2)".
    bool partSup = imprint.IsSetPart_sup() && !s_IsBlankText(imprint.GetPart_sup());
    bool issue = imprint.IsSetIssue() && !s_IsBlankText(imprint.GetIssue());
    bool partSupi = imprint.IsSetPart_supi() && !s_IsBlankText(imprint.GetPart_supi());
    if (partSup) {
        s_Separate(label);
        *label += imprint.GetPart_sup();
    }
    if (issue || partSupi) {
        s_Separate(label);
        *label += "(";
        if (issue) {
            *label += imprint.GetIssue();
        }
        if (partSupi) {
            *label += " " + imprint.GetPart_supi();
        }
        *label += ")";
    }
}

} // namespace objects
} // namespace vorn
