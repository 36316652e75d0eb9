// Dates written through a small format language.

#include <objects/general/Date.hpp>
#include <objects/general/general_exception.hpp>

#include <vector>

namespace vorn {
namespace objects {

namespace {

// Writes dates by a small format language, compares them and converts them to and from CTime.
// CDate holds text or a structured date and hands the structured work to CDate_std. A format mixes
// plain text with fields such as %2D and groups such as %{a%|b%}: when a field is missing, what
// the alternative wrote is taken back and the next one is tried. A stack of open groups carries
// the state for this, and malformed formats end in s_FormatError.
const char* const kMonthNames[] = {
    "0", "January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December"
};

[[noreturn]] void s_FormatError(const std::string& what, size_t pos)
{
    throw CGeneralParseException(DIAG_COMPILE_INFO, 0, CGeneralParseException::eFormat,
                                 "CDate_std::GetDate(): " + what, pos);
}

// Width 0 keeps the number as it is. Otherwise the result has exactly width digits: with width 2,
// 5 gives "05" and 2001 loses its leading digits and gives "01".
std::string s_Number(int value, size_t width)
{
    std::string s = std::to_string(value);
    if (width > s.size()) {
        s.insert(0, width - s.size(), '0');
    } else if (width > 0 && width < s.size()) {
        s.erase(0, s.size() - width);
    }
    return s;
}

std::string s_Cut(const std::string& text, size_t width)
{
    return width > 0 && width < text.size() ? text.substr(0, width) : text;
}

} // namespace

// Appends in one pass over the format. With year 2001 and no day, "%{%2D%|00%}-%Y" opens a group,
// finds the day missing, goes on after %| and writes "00-2001". An exception can leave a partly
// written label.
void CDate_std::GetDate(std::string* label, const std::string& format) const
{
    if (!label) {
        return;
    }
    // an open group: where the label stood and where its "{" is
    struct SGroup { size_t length; size_t brace; };
    // The bottom entry stands for the whole format. Its length is the label's size on entry, so
    // dropping a failed alternative cannot touch the caller's text. A stack size of 1 means no
    // group is open.
    std::vector<SGroup> groups{ {label->size(), std::string::npos} };
    const size_t n = format.size();
    size_t i = 0;
    while (i < n) {
        char c = format[i];
        if (c != '%') {
            *label += c;
            ++i;
            continue;
        }
        if (i + 1 == n) {
            s_FormatError("incomplete % expression", n);
        }
        char next = format[i + 1];
        if (next == '%') {
            *label += '%';
            i += 2;
            continue;
        }
        if (next == '{') {
            groups.push_back({label->size(), i + 1});
            i += 2;
            continue;
        }
        if (next == '}') {
            if (groups.size() == 1) {
                s_FormatError("unbalanced %}", i + 1);
            }
            groups.pop_back();
            i += 2;
            continue;
        }
        if (next == '|') {
            // Outside a group, the first complete alternative ends the work; the rest of the
            // format is neither read nor checked.
            if (groups.size() == 1) {
                return;
            }
            // this alternative succeeded: skip the others of the group
            int level = 0;
            size_t j = i + 2;
            // The level counts groups nested in the skipped text, so the loop stops at the current
            // group's own %}.
            for (;;) {
                if (j + 1 >= n) {
                    s_FormatError("unbalanced %{", groups.back().brace);
                }
                if (format[j] == '%') {
                    if (format[j + 1] == '{') {
                        ++level;
                    } else if (format[j + 1] == '}' && level-- == 0) {
                        break;
                    }
                    // Steps over the pair as a unit, so the second % of %% is not taken for the
                    // start of another expression.
                    j += 2;
                } else {
                    ++j;
                }
            }
            groups.pop_back();
            i = j + 2;
            continue;
        }

        size_t k = i + 1;
        size_t width = 0;
        while (k < n && format[k] >= '0' && format[k] <= '9') {
            width = width * 10 + size_t(format[k] - '0');
            ++k;
        }
        if (k == n) {
            s_FormatError("incomplete % expression", n);
        }
        char spec = format[k];
        bool have = true;
        std::string text;
        auto number = [&](bool set, int value) {
            // A negative value counts as missing, like an unset field.
            if (set && value >= 0) {
                text = s_Number(value, width);
            } else {
                have = false;
            }
        };
        switch (spec) {
        case 'Y': number(true, GetYear()); break;
        case 'M': number(IsSetMonth(), IsSetMonth() ? GetMonth() : -1); break;
        case 'D': number(IsSetDay(), IsSetDay() ? GetDay() : -1); break;
        case 'h': number(IsSetHour(), IsSetHour() ? GetHour() : -1); break;
        case 'm': number(IsSetMinute(), IsSetMinute() ? GetMinute() : -1); break;
        case 's': number(IsSetSecond(), IsSetSecond() ? GetSecond() : -1); break;
        case 'N':
            if (IsSetMonth() && GetMonth() >= 0) {
                int m = GetMonth();
                // Month 0 prints the "0" that opens the table; months above 12 give "inv" instead
                // of reading past its end.
                text = s_Cut(m > 12 ? "inv" : kMonthNames[m], width);
            } else {
                have = false;
            }
            break;
        case 'S':
            if (IsSetSeason()) {
                text = s_Cut(GetSeason(), width);
            } else {
                have = false;
            }
            break;
        default:
            s_FormatError("unrecognized format specifier", k);
        }
        if (have) {
            *label += text;
            i = k + 1;
            continue;
        }

        // The alternative in progress fails: drop what it wrote and go on
        // with the next alternative of the innermost group.
        label->resize(groups.back().length);
        // Brace positions of groups opened in the skipped text. While one is open, %| and %}
        // belong to it and not to the group whose field failed.
        std::vector<size_t> opened;
        size_t j = k + 1;
        bool found = false;
        while (j + 1 < n && !found) {
            if (format[j] != '%') {
                ++j;
                continue;
            }
            char f = format[j + 1];
            if (f == '{') {
                opened.push_back(j + 1);
            } else if (f == '}') {
                if (opened.empty()) {
                    found = true;
                    break;
                }
                opened.pop_back();
            } else if (f == '|' && opened.empty()) {
                found = true;
                break;
            }
            j += 2;
        }
        if (!found) {
            // With no group open anywhere, the field was required. Otherwise a group lacks its
            // end, and the innermost such brace is reported.
            if (groups.size() == 1 && opened.empty()) {
                s_FormatError(std::string("missing required field %") + spec, n - 1);
            }
            s_FormatError("unbalanced %{", opened.empty() ? groups.back().brace : opened.back());
        }
        if (format[j + 1] == '|') {
            i = j + 2;
        } else {
            if (groups.size() == 1) {
                s_FormatError("unbalanced %}", j + 1);
            }
            // The last alternative failed too, so the group writes nothing. This is no error: a
            // group around a field makes it optional.
            groups.pop_back();
            i = j + 2;
        }
    }
}

void CDate::GetDate(std::string* label, const std::string& format) const
{
    if (!label) {
        return;
    }
    // Text is added as it stands, whatever the format, and an unset date adds nothing.
    switch (Which()) {
    case e_Str:
        *label += GetStr();
        break;
    case e_Std:
        GetStd().GetDate(label, format);
        break;
    default:
        break;
    }
}

/////////////////////////////////////////////////////////////////////////////
// Order and time

namespace {

/// Before, after or same for two parts both present; unknown when only
/// one has it; -2 (go on) when neither has it or they are equal.
int s_ComparePart(bool set1, int v1, bool set2, int v2)
{
    if (set1 != set2) {
        return eDateOrder_Unknown;
    }
    if (!set1 || v1 == v2) {
        return -2;
    }
    return v1 < v2 ? eDateOrder_Before : eDateOrder_After;
}

} // namespace

EDateOrder CDate_std::Compare(const CDate_std& date) const
{
    if (GetYear() != date.GetYear()) {
        return GetYear() < date.GetYear() ? eDateOrder_Before : eDateOrder_After;
    }
    // Seasons have no order here: within one year, different or one-sided seasons give unknown
    // even if the months differ.
    if (IsSetSeason() != date.IsSetSeason() ||
        (IsSetSeason() && GetSeason() != date.GetSeason())) {
        return eDateOrder_Unknown;
    }
    int r;
    // Goes from coarse to fine and stops at the first answer other than -2. March against 5 April
    // is before, by month; March against 5 March is unknown, as one side has no day.
    if ((r = s_ComparePart(IsSetMonth(), IsSetMonth() ? GetMonth() : 0, date.IsSetMonth(),
                           date.IsSetMonth() ? date.GetMonth() : 0)) != -2 ||
        (r = s_ComparePart(IsSetDay(), IsSetDay() ? GetDay() : 0, date.IsSetDay(),
                           date.IsSetDay() ? date.GetDay() : 0)) != -2 ||
        (r = s_ComparePart(IsSetHour(), IsSetHour() ? GetHour() : 0, date.IsSetHour(),
                           date.IsSetHour() ? date.GetHour() : 0)) != -2 ||
        (r = s_ComparePart(IsSetMinute(), IsSetMinute() ? GetMinute() : 0, date.IsSetMinute(),
                           date.IsSetMinute() ? date.GetMinute() : 0)) != -2 ||
        (r = s_ComparePart(IsSetSecond(), IsSetSecond() ? GetSecond() : 0, date.IsSetSecond(),
                           date.IsSetSecond() ? date.GetSecond() : 0)) != -2) {
        return EDateOrder(r);
    }
    return eDateOrder_Same;
}

void CDate_std::SetToTime(const CTime& time, EPrecision prec)
{
    if (prec != ePrecisionDay && prec != ePrecisionSecond) {
        return;
    }
    SetYear(time.Year());
    SetMonth(time.Month());
    SetDay(time.Day());
    if (prec == ePrecisionSecond) {
        SetHour(time.Hour());
        SetMinute(time.Minute());
        SetSecond(time.Second());
    }
}

CTime CDate_std::AsCTime(CTime::ETimeZone tz) const
{
    // Missing parts take their lowest value, so 1999 alone becomes 1 January 1999, 00:00:00.
    return CTime(GetYear(), IsSetMonth() ? GetMonth() : 1, IsSetDay() ? GetDay() : 1,
                 IsSetHour() ? GetHour() : 0, IsSetMinute() ? GetMinute() : 0,
                 IsSetSecond() ? GetSecond() : 0, 0, tz);
}

EDateOrder CDate::Compare(const CDate& date) const
{
    if (IsStd() && date.IsStd()) {
        return GetStd().Compare(date.GetStd());
    }
    if (IsStr() && date.IsStr()) {
        return GetStr() == date.GetStr() ? eDateOrder_Same : eDateOrder_Unknown;
    }
    return eDateOrder_Unknown;
}

void CDate::SetToTime(const CTime& time, CDate_std::EPrecision prec)
{
    // A text date stays text and ignores the precision; an unset one becomes structured.
    if (IsStr()) {
        SetStr(time.AsString(CTimeFormat()));
    } else {
        SetStd().SetToTime(time, prec);
    }
}

CTime CDate::AsCTime(CTime::ETimeZone tz) const
{
    switch (Which()) {
    case e_Std:
        return GetStd().AsCTime(tz);
    case e_Str:
        return CTime(GetStr());
    default:
        return CTime();
    }
}

} // namespace objects
} // namespace vorn
