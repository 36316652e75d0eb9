// Collection dates: reading, judging and fixing the free-text dates of a
// source.

#include <objects/seqfeat/SubSource.hpp>
#include <objects/general/Date_std.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vorntime.hpp>

#include "source_text_util.hpp"

#include <algorithm>

namespace vorn {
namespace objects {

using namespace source_text;

namespace {

// Month n sits at index n - 1. s_AbbrevToMonth matches against these spellings and FixDateFormat
// prints them, so changing an entry alters both what is accepted and what is written.
const char* const kMonthAbbrevs[] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"
};

/// 1 to 12 for a three-letter abbreviation in any case, else 0.
int s_AbbrevToMonth(const std::string& text)
{
    // The whole string is compared, so FixDateFormat passes in the first three letters of a word:
    // "September" arrives as "Sep" and gives 9.
    for (int i = 0; i < 12; ++i) {
        if (EqualNocase(text, kMonthAbbrevs[i])) {
            return i + 1;
        }
    }
    return 0;
}

/// Two digits at `pos` of `text`, or -1.
int s_TwoDigits(const std::string& text, size_t pos)
{
    // The length test comes first, so a text that ends before pos + 2 gives -1 without a read past
    // its end.
    if (pos + 2 > text.size() || !IsDigit(text[pos]) || !IsDigit(text[pos + 1])) {
        return -1;
    }
    return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
}

// Characters that end a token in x_GetDateTokens. Range marks such as '-' and '/' are among them,
// so a range is first read as a plain run of tokens and is split as a range only after that
// reading fails.
bool s_IsDateDelimiter(char c)
{
    return c == ' ' || c == ',' || c == '-' || c == '/' || c == '=' || c == '_' || c == '.';
}

/// The two-"-" rule: a non-ISO date with two "-" needs a two-character day.
bool s_HasBadDayWidth(const std::string& text)
{
    std::string t = Trim(text);
    // An ISO date such as 2012-05-06 also holds two '-', the first at index 4, so it must be let
    // out before the width test.
    if (CSubSource::IsISOFormatDate(t) || std::count(t.begin(), t.end(), '-') != 2) {
        return false;
    }
    // The first '-' is at index 1 in "1-Jan-2010", which is bad, and at index 2 in "01-Jan-2010",
    // which passes.
    return t.find('-') != 2;
}

// Decides which of two numbers is the month by ruling out values above 12. With 25 and 6 the month
// is June and the day 25, whatever month_first says. Returns false if neither can be a month; the
// day is not checked against the month's length here, as FixDateFormat does that later.
bool s_ChooseMonthAndDay(const std::string& first, const std::string& second,
                         bool month_first, std::string& month_name, int& day,
                         bool& month_ambiguous)
{
    int a = 0, b = 0;
    if (!ToInt(first, a) || !ToInt(second, b)) {
        return false;
    }
    bool a_month = a <= 12, b_month = b <= 12;
    int month = 0;
    if (!a_month && !b_month) {
        return false;
    }
    if (a_month && b_month) {
        // Equal numbers read the same in both orders, so 5 and 5 is May 5 and is not marked
        // ambiguous.
        if (a == b) {
            month = a;
            day = a;
        } else {
            // Both orders are possible: 5 and 6 give May 6 with month_first and June 5 without it.
            // The flag tells the caller that the order was assumed.
            month_ambiguous = true;
            month = month_first ? a : b;
            day = month_first ? b : a;
        }
    } else if (a_month) {
        month = a;
        day = b;
    } else {
        month = b;
        day = a;
    }
    // Zero passes the "<= 12" tests above, so it has to be stopped here, before it would index the
    // month table at -1.
    if (month < 1 || month > 12) {
        return false;
    }
    month_name = kMonthAbbrevs[month - 1];
    return true;
}

// Raises CException, the type that IsCorrectDateFormat and CheckDateFormat catch and turn into a
// bad-format result.
void s_Throw(const char* message)
{
    VORN_THROW(CException, eUnknown, message);
}

} // namespace

// The date checks call a TClock instead of time() itself, so a caller can hand in a fixed moment
// and get repeatable "in the future" answers.
time_t CSubSource::SystemClock(void)
{
    return time(nullptr);
}

// Accepts one- and two-digit years as well as full ones, because FixDateFormat calls it before it
// has settled the century.
bool CSubSource::IsDayValueOkForMonth(int day, int month, int year)
{
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    // Years below 100 are taken as 2000 plus the value, so 12 is checked as 2012. The leap rule
    // gives the same answer for 19xx and 20xx when xx is 1 to 99, so a later move to the 1900s
    // does not undo the check.
    if (year < 100) {
        year += 2000;
    } else if (year < 1538 || year > 3000) {
        return false;
    }
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int days = kDays[month - 1];
    // Gregorian leap rule: 2000 has a 29 February, 1900 does not.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) {
        days = 29;
    }
    return day <= days;
}

// Takes just the two lengths 7 (2012-05) and 10 (2012-05-06). With the length fixed, the loop can
// tell by index alone where a '-' must stand and where a digit must.
bool CSubSource::IsISOFormatDateOnly(const std::string& text)
{
    if (text.size() != 10 && text.size() != 7) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7) {
            if (text[i] != '-') {
                return false;
            }
        } else if (!IsDigit(text[i])) {
            return false;
        }
    }
    int month = s_TwoDigits(text, 5);
    if (month < 1 || month > 12) {
        return false;
    }
    if (text.size() == 10) {
        int year = 0;
        // The result of ToInt can be ignored because the loop above has already shown that these
        // four characters are digits.
        ToInt(text.substr(0, 4), year);
        return IsDayValueOkForMonth(s_TwoDigits(text, 8), month, year);
    }
    return true;
}

// Cuts off the zone first, then judges the rest by its length. With require_time_zone false a
// missing zone is accepted, which x_IsFixableIsoDate uses to find times that lack nothing else.
// The callers in this file use the return value and drop the three numbers.
bool CSubSource::IsISOFormatTime(const std::string& text, int& hour, int& minute,
                                 int& second, bool require_time_zone)
{
    std::string time_part = text;
    int offset_hour = 0, offset_minute = 0;
    size_t z = text.find('Z');
    size_t plus = text.find('+');
    if (z != std::string::npos) {
        time_part = text.substr(0, z);
    } else if (plus != std::string::npos) {
        std::string zone = text.substr(plus);
        // The zone is "+hh:mm", six characters with the sign, so the colon is at index 3 and the
        // two pairs start at 1 and 4.
        if (zone.size() != 6 || zone[3] != ':') {
            return false;
        }
        offset_hour = s_TwoDigits(zone, 1);
        offset_minute = s_TwoDigits(zone, 4);
        if (offset_hour < 0 || offset_minute < 0) {
            return false;
        }
        time_part = text.substr(0, plus);
    } else if (require_time_zone) {
        return false;
    }
    size_t len = time_part.size();
    // Two characters give hours, five add minutes and eight add seconds; parts left out count as
    // zero.
    if (len != 2 && len != 5 && len != 8) {
        return false;
    }
    for (size_t i : {0, 1, 3, 4, 6, 7}) {
        if (i < len && !IsDigit(time_part[i])) {
            return false;
        }
    }
    hour = minute = second = 0;
    int h = s_TwoDigits(time_part, 0);
    int m = len >= 5 ? s_TwoDigits(time_part, 3) : 0;
    int s = len >= 8 ? s_TwoDigits(time_part, 6) : 0;
    if (h > 23 || m > 59) {
        return false;
    }
    // The offset is taken away from the written time: 10:30+02:00 gives hour 8 and minute 30.
    hour = h - offset_hour;
    minute = m - offset_minute;
    if (s > 59) {
        return false;
    }
    second = s;
    return true;
}

// A date alone is enough, but once a 'T' is present the time after it must be valid and carry a
// zone.
bool CSubSource::IsISOFormatDate(const std::string& text)
{
    std::string t = Trim(text);
    size_t tpos = t.find('T');
    if (tpos == std::string::npos) {
        return IsISOFormatDateOnly(t);
    }
    int h, m, s;
    return IsISOFormatDateOnly(t.substr(0, tpos)) &&
           IsISOFormatTime(t.substr(tpos + 1), h, m, s, true);
}

// True when the missing time zone is the one thing wrong: the time passes with the zone optional
// and fails with it required. "2012-05-06T10:30" is such a text, and FixDateFormat then keeps just
// "2012-05-06".
bool CSubSource::x_IsFixableIsoDate(const std::string& text)
{
    std::string t = Trim(text);
    size_t tpos = t.find('T');
    if (tpos == std::string::npos || !IsISOFormatDateOnly(t.substr(0, tpos))) {
        return false;
    }
    int h, m, s;
    std::string time_part = t.substr(tpos + 1);
    return IsISOFormatTime(time_part, h, m, s, false) &&
           !IsISOFormatTime(time_part, h, m, s, true);
}

std::string CSubSource::x_RemoveIsoTime(const std::string& text)
{
    std::string t = Trim(text);
    size_t tpos = t.find('T');
    return tpos == std::string::npos ? t : t.substr(0, tpos);
}

// Reads year, month and day from fixed columns and does not check the separators, so the text
// should have passed IsISOFormatDate first, as in DateFromCollectionDate. Returns a null reference
// when a number can't be read.
CRef<CDate> CSubSource::GetDateFromISODate(const std::string& text)
{
    std::string t = Trim(text);
    int year = 0, month = 0, day = 0;
    if (t.size() < 7 || !ToInt(t.substr(0, 4), year) || !ToInt(t.substr(5, 2), month)) {
        return CRef<CDate>();
    }
    if (t.size() > 7 && (t.size() < 10 || !ToInt(t.substr(8, 2), day))) {
        return CRef<CDate>();
    }
    CRef<CDate> date(new CDate);
    date->SetStd().SetYear(year);
    date->SetStd().SetMonth(month);
    if (t.size() > 7) {
        date->SetStd().SetDay(day);
    }
    return date;
}

// Strict reader for ISO dates and for YYYY, Mmm-YYYY and DD-Mmm-YYYY. It reports a malformed text
// by throwing CException, so callers need a catch. It takes one date, not a range; the callers
// split at '/' first. A one-digit day is accepted here and refused later by s_HasBadDayWidth.
CRef<CDate> CSubSource::DateFromCollectionDate(const std::string& text)
{
    if (IsBlank(text)) {
        s_Throw("collection-date string is blank");
    }
    std::string t = Trim(text);
    if (IsISOFormatDate(t)) {
        return GetDateFromISODate(t);
    }
    std::string day_text, month_text, year_text;
    size_t first = t.find('-');
    // The number of '-' decides the shape: none means a year, one means month and year, two mean
    // day, month and year. Text after the second '-' goes whole into the year, where ToInt has to
    // accept it.
    if (first == std::string::npos) {
        year_text = t;
    } else {
        size_t second = t.find('-', first + 1);
        if (second == std::string::npos) {
            month_text = t.substr(0, first);
            year_text = t.substr(first + 1);
            if (IsBlank(month_text)) {
                s_Throw("collection-date string is improperly formatted");
            }
        } else {
            day_text = t.substr(0, first);
            month_text = t.substr(first + 1, second - first - 1);
            year_text = t.substr(second + 1);
            if (IsBlank(day_text) || IsBlank(month_text)) {
                s_Throw("collection-date string is improperly formatted");
            }
        }
    }
    int month = 0;
    if (!month_text.empty()) {
        try {
            // A failed name lookup is caught and raised again with this method's own message, so
            // callers see one style of error.
            month = CTime::MonthNameToNum(month_text);
        } catch (const CException&) {
            s_Throw("collection-date string has invalid month");
        }
    }
    int day = 0;
    if (!day_text.empty()) {
        if (!ToInt(day_text, day)) {
            s_Throw("collection-date string is improperly formatted");
        }
        if (day < 1) {
            s_Throw("collection-date string has invalid day value");
        }
    }
    int year = 0;
    if (IsBlank(year_text) || !ToInt(year_text, year)) {
        s_Throw("collection-date string is improperly formatted");
    }
    // The same limits as at the end of FixDateFormat; keep the two in step, or a fixed date could
    // be refused when it is read back.
    if (year < 1700 || year > 2099) {
        s_Throw("collection-date year is out of range");
    }
    // The check waits until here because the length of February depends on the year.
    if (day > 0 && month > 0 && !IsDayValueOkForMonth(day, month, year)) {
        s_Throw("collection-date day is greater than monthly maximum");
    }
    CRef<CDate> date(new CDate);
    date->SetStd().SetYear(year);
    if (month > 0) {
        date->SetStd().SetMonth(month);
    }
    if (day > 0) {
        date->SetStd().SetDay(day);
    }
    return date;
}

// Compares year, then month, then day against local time, and stops at the first part that differs
// or is missing. A part that is not given counts as not later: in June 2020 neither "2020" nor
// "Jun-2020" is after now, while "Jul-2020" is.
bool CSubSource::IsCollectionDateAfterTime(const CDate& date, time_t when)
{
    if (!date.IsStd()) {
        return false;
    }
    struct tm local;
    localtime_r(&when, &local);
    const CDate_std& d = date.GetStd();
    int year = local.tm_year + 1900, month = local.tm_mon + 1, day = local.tm_mday;
    if (d.GetYear() != year) {
        return d.GetYear() > year;
    }
    if (!d.IsSetMonth()) {
        return false;
    }
    if (d.GetMonth() != month) {
        return d.GetMonth() > month;
    }
    return d.IsSetDay() && d.GetDay() > day;
}

bool CSubSource::IsCollectionDateAfterTime(const CDate& date, const CTime& when)
{
    return IsCollectionDateAfterTime(date, when.GetTimeT());
}

// Handles one date or a range with a single '/', and is true if either end is later. bad_format
// covers too many parts or a null date; the CException that DateFromCollectionDate throws for
// malformed text passes through to the caller.
bool CSubSource::IsCollectionDateAfterTime(const std::string& text, time_t when,
                                           bool& bad_format)
{
    bad_format = false;
    std::vector<std::string> parts = SplitKeepEmpty(text, '/');
    if (parts.size() > 2) {
        bad_format = true;
        return false;
    }
    bool after = false;
    for (const std::string& part : parts) {
        CRef<CDate> date = DateFromCollectionDate(part);
        if (!date) {
            bad_format = true;
        } else if (IsCollectionDateAfterTime(*date, when)) {
            after = true;
        }
    }
    return after;
}

// Turns the exceptions of DateFromCollectionDate into flags. The clock is asked only after the
// format has passed, so in_future stays false whenever bad_format is true.
void CSubSource::IsCorrectDateFormat(const std::string& text, bool& bad_format,
                                     bool& in_future, TClock clock)
{
    bad_format = false;
    in_future = false;
    std::vector<std::string> parts = SplitKeepEmpty(text, '/');
    if (parts.size() > 2) {
        bad_format = true;
        return;
    }
    // The halves hold no further '/', so the recursion goes one level deep. One bad half makes the
    // range bad and hides a future date in the other.
    if (parts.size() == 2) {
        bool bad1, future1, bad2, future2;
        IsCorrectDateFormat(parts[0], bad1, future1, clock);
        IsCorrectDateFormat(parts[1], bad2, future2, clock);
        if (bad1 || bad2) {
            bad_format = true;
        } else {
            in_future = future1 || future2;
        }
        return;
    }
    CRef<CDate> date;
    try {
        date = DateFromCollectionDate(text);
    } catch (const CException&) {
        bad_format = true;
        return;
    }
    // The reader accepts "1-Jan-2010", so the two-character day has to be enforced separately.
    if (!date || s_HasBadDayWidth(text)) {
        bad_format = true;
        return;
    }
    in_future = IsCollectionDateAfterTime(*date, clock());
}

// Returns a set of flags, 0 meaning no problem. For a range the flags of both halves are joined,
// so a bad first half and a future second half are both reported, unlike in IsCorrectDateFormat.
int CSubSource::CheckDateFormat(const std::string& text, TClock clock)
{
    std::vector<std::string> parts = SplitKeepEmpty(text, '/');
    if (parts.size() == 2) {
        int flags = CheckDateFormat(parts[0], clock) | CheckDateFormat(parts[1], clock);
        // The order is compared only when both halves are clean, as a half that failed has no
        // usable date. It follows that the out-of-order flag does not appear together with the
        // others.
        if (flags == 0) {
            try {
                CRef<CDate> d1 = DateFromCollectionDate(parts[0]);
                CRef<CDate> d2 = DateFromCollectionDate(parts[1]);
                if (!d1 || !d2) {
                    return eDateProblem_BadFormat;
                }
                // Equal dates are allowed; the range is out of order only if the second date lies
                // before the first.
                if (d2->Compare(*d1) == eDateOrder_Before) {
                    flags = eDateProblem_OutOfOrder;
                }
            } catch (const CException&) {
                return eDateProblem_BadFormat;
            }
        }
        return flags;
    }
    CRef<CDate> date;
    try {
        date = DateFromCollectionDate(text);
    } catch (const CException&) {
        return eDateProblem_BadFormat;
    }
    if (!date || s_HasBadDayWidth(text) || parts.size() > 2) {
        return eDateProblem_BadFormat;
    }
    return IsCollectionDateAfterTime(*date, clock()) ? eDateProblem_InFuture : 0;
}

// Gives one message even if several flags are set. The format comes first, since a text that can't
// be read matters more than where the other half lies in time. An empty string means no problem.
std::string CSubSource::GetCollectionDateProblem(const std::string& text, TClock clock)
{
    int flags = CheckDateFormat(text, clock);
    if (flags & eDateProblem_BadFormat) {
        return "Collection_date format is not in DD-Mmm-YYYY format";
    }
    if (flags & eDateProblem_InFuture) {
        return "Collection_date is in the future";
    }
    if (flags & eDateProblem_OutOfOrder) {
        return "Collection_dates are out of order";
    }
    return std::string();
}

// Splits at delimiters and also where letters meet digits, so "5Jun2010" gives "5", "Jun", "2010".
// Characters that are neither letter nor delimiter are kept with the digits and make ToInt decide
// later.
std::vector<std::string> CSubSource::x_GetDateTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string t = Trim(text);
    std::string cur;
    bool has_letter = false;
    auto keep = [&tokens, &cur, &has_letter]() {
        if (!IsBlank(cur)) {
            tokens.push_back(cur);
        }
        cur.clear();
        has_letter = false;
    };
    for (char c : t) {
        if (s_IsDateDelimiter(c)) {
            keep();
        } else if (IsAlpha(c)) {
            // A letter after digits starts a new token; the branch below does the same for a digit
            // after letters.
            if (!cur.empty() && !has_letter) {
                keep();
            }
            cur += c;
            has_letter = true;
        } else {
            if (has_letter) {
                keep();
            }
            cur += c;
        }
    }
    keep();
    // The split above parts "1st" into "1" and "st", so "1st June 2010" makes four tokens. They
    // are joined again to give three, the most that FixDateFormat accepts.
    if (tokens.size() >= 4) {
        for (size_t i = 0; i + 1 < tokens.size(); ++i) {
            const std::string& next = tokens[i + 1];
            if (IsDigit(tokens[i][0]) &&
                (EqualNocase(next, "st") || EqualNocase(next, "nd") ||
                 EqualNocase(next, "rd") || EqualNocase(next, "th"))) {
                tokens[i] += next;
                tokens.erase(tokens.begin() + i + 1);
            }
        }
    }
    return tokens;
}

// Rewrites one free-form date as DD-Mmm-YYYY, Mmm-YYYY or YYYY, or returns an ISO date; an empty
// string means it could not be read. Tokens are sorted into month name, ordinal day and clear
// year, and the small numbers left in `kept` are then given roles by how many there are. The ISO
// returns leave month_ambiguous untouched, so the callers in this file set it to false first.
std::string CSubSource::FixDateFormat(const std::string& text, bool month_first,
                                      bool& month_ambiguous, TClock clock)
{
    std::string t = Trim(text);
    if (IsISOFormatDate(t)) {
        return t;
    }
    if (x_IsFixableIsoDate(t)) {
        return x_RemoveIsoTime(t);
    }
    month_ambiguous = false;
    int year = 0, day = 0;
    std::string month_name;
    std::vector<std::string> tokens = x_GetDateTokens(t);
    if (tokens.empty() || tokens.size() > 3) {
        return std::string();
    }
    std::vector<std::string> kept;
    for (const std::string& token : tokens) {
        if (EqualNocase(token, "1st") || EqualNocase(token, "first")) {
            day = 1;
        } else if (EqualNocase(token, "2nd") || EqualNocase(token, "second")) {
            day = 2;
        } else if (EqualNocase(token, "3rd") || EqualNocase(token, "third")) {
            day = 3;
        } else if (IsDigit(token[0]) && token.size() >= 2 &&
                   token.compare(token.size() - 2, 2, "th") == 0) {
            if (!ToInt(token.substr(0, token.size() - 2), day)) {
                return std::string();
            }
        } else if (IsAlpha(token[0])) {
            if (!month_name.empty()) {
                return std::string();
            }
            // Three letters are enough, so "June" and "Sept" are recognised.
            int month = s_AbbrevToMonth(token.substr(0, 3));
            if (month > 0) {
                month_name = kMonthAbbrevs[month - 1];
            } else {
                // An unknown word is put among the numbers, where ToInt in the branches below is
                // expected to refuse it.
                kept.push_back(token);
            }
        } else {
            int value = 0;
            if (!ToInt(token, value) || value <= 0) {
                return std::string();
            }
            // Up to 31 a number may be a day, month or short year and has to wait; above 31 it can
            // only be a year. A second such number, as in "2010/2011", ends the attempt, and the
            // one-argument-plus-clock overload then tries it as a range.
            if (value <= 31) {
                kept.push_back(token);
            } else if (year == 0) {
                year = value;
            } else {
                return std::string();
            }
        }
    }

    if (kept.size() == 1) {
        int value = 0;
        if (!ToInt(kept[0], value)) {
            return std::string();
        }
        // With the year known, the single number is the day if a month was named ("5 Jun 2010")
        // and otherwise the month ("6/2010").
        if (year > 0) {
            if (!month_name.empty()) {
                day = value;
            } else if (value >= 1 && value <= 12) {
                month_name = kMonthAbbrevs[value - 1];
            } else {
                return std::string();
            }
        } else {
            // No clear year was seen, so the number is the year: "Jun 10" means June of year 10,
            // which is widened to four digits further down.
            year = value;
        }
    } else if (kept.size() == 2 && month_name.empty()) {
        if (!s_ChooseMonthAndDay(kept[0], kept[1], month_first, month_name, day,
                                 month_ambiguous)) {
            return std::string();
        }
    } else if (kept.size() == 2) {
        int a = 0, b = 0;
        if (!ToInt(kept[0], a) || !ToInt(kept[1], b)) {
            return std::string();
        }
        // Month name and two small numbers, one a day and one a year. A leading zero hints at a
        // year: in "5 Jun 07" the 5 is the day and 07 is 2007.
        bool a_zero = kept[0][0] == '0', b_zero = kept[1][0] == '0';
        int month = s_AbbrevToMonth(month_name);
        if (a <= 9 && !a_zero && (b > 10 || b_zero)) {
            day = a;
            year = 2000 + b;
        } else if (b <= 9 && !b_zero && (a > 10 || a_zero)) {
            day = b;
            // Without such a hint the first number is the day if the month has that many days. "12
            // Jun 10" is 12 June 2010, but "31 Jun 12" can't be, so it becomes 12 June 2031.
            year = 2000 + a;
        } else if (IsDayValueOkForMonth(a, month, 2000 + b)) {
            day = a;
            year = 2000 + b;
        } else {
            day = b;
            year = 2000 + a;
        }
    } else if (kept.size() == 3) {
        // Three small numbers, such as 05/06/07: the last is assumed to be the year, here 2007.
        if (!ToInt(kept[2], year)) {
            return std::string();
        }
        if (year < 100) {
            year += 2000;
        }
        if (!s_ChooseMonthAndDay(kept[0], kept[1], month_first, month_name, day,
                                 month_ambiguous)) {
            return std::string();
        }
        // Set even when the month and day are clear, because the place of the year is itself an
        // assumption.
        month_ambiguous = true;
    }

    if (day > 0 && !month_name.empty() && year >= 0 &&
        !IsDayValueOkForMonth(day, s_AbbrevToMonth(month_name), year)) {
        return std::string();
    }
    // A short year goes to the 2000s unless that would lie in the future by the given clock: with
    // a clock in 2020, "Jun 10" gives 2010 and "Jun 75" gives 1975. A lone short number is not
    // widened and fails the range test below.
    if (year >= 1 && year <= 99 && tokens.size() > 1) {
        bool bad = false, future = false;
        IsCorrectDateFormat(std::to_string(2000 + year), bad, future, clock);
        year += future ? 1900 : 2000;
    }
    if (year < 1700 || year > 2099) {
        return std::string();
    }
    // Built from the right: the year, then the month in front, then the day padded to two
    // characters as s_HasBadDayWidth demands.
    std::string result = std::to_string(year);
    if (!month_name.empty()) {
        result = month_name + "-" + result;
        if (day > 0) {
            result = (day < 10 ? "0" : "") + std::to_string(day) + "-" + result;
        }
    }
    return result;
}

// Needs the delimiter exactly once, so that the cut is certain, and puts both halves through
// FixDateFormat. "Jan 2010 to Mar 2010" cut at " to " gives "Jan-2010/Mar-2010".
std::string CSubSource::x_ParseDateRangeWithDelimiter(const std::string& text,
                                                      const std::string& delimiter,
                                                      TClock clock)
{
    size_t pos = FindNocase(text, delimiter);
    if (pos == std::string::npos || FindNocase(text, delimiter, pos + 1) != std::string::npos) {
        return std::string();
    }
    bool ambiguous1 = false, ambiguous2 = false;
    std::string first = FixDateFormat(text.substr(0, pos), true, ambiguous1, clock);
    std::string second = FixDateFormat(text.substr(pos + delimiter.size()), true,
                                       ambiguous2, clock);
    // No guess is passed on: one unreadable or ambiguous half drops the whole range.
    if (first.empty() || second.empty() || ambiguous1 || ambiguous2) {
        return std::string();
    }
    return first + "/" + second;
}

// Tries the text as a single date before trying it as a range, and gives an empty string for both
// failure and ambiguity.
std::string CSubSource::FixDateFormat(const std::string& text, TClock clock)
{
    bool ambiguous = false;
    std::string fixed = FixDateFormat(text, true, ambiguous, clock);
    // An ambiguous date such as 05/06/2010 stops here; cutting it up as a range would hide that it
    // was a readable date with two meanings.
    if (ambiguous) {
        return std::string();
    }
    if (!IsBlank(fixed)) {
        return fixed;
    }
    // The first delimiter that gives a range wins. '/' leads, so "01-Jan-2010/03-Jan-2010" is cut
    // there and not at one of its '-'.
    for (const char* delimiter : {"/", " to ", " and ", "-", "_"}) {
        std::string range = x_ParseDateRangeWithDelimiter(text, delimiter, clock);
        if (!IsBlank(range)) {
            return range;
        }
    }
    return std::string();
}

// Learns the order of day and month from one sample date, which must have three numeric tokens.
// day_first means something only when ambiguous is false; a month name also counts as ambiguous,
// as it says nothing about the order of numbers.
void CSubSource::DetectDateFormat(const std::string& text, bool& ambiguous, bool& day_first)
{
    ambiguous = false;
    day_first = false;
    std::vector<std::string> tokens = x_GetDateTokens(text);
    if (tokens.size() != 3) {
        ambiguous = true;
        return;
    }
    int position[3] = {0, 0, 0};   // year, month, day
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        if (!ToInt(tokens[i], value)) {
            ambiguous = true;
            return;
        }
        // 32 and up is a year, 1 to 12 a month, 13 to 31 a day. Two numbers with the same role, as
        // in 5/6/2010, leave the order open. Positions are stored from 1, so 0 can mean "not yet
        // seen".
        int role = value >= 32 ? 0 : value <= 12 ? 1 : 2;
        if (position[role] != 0) {
            ambiguous = true;
            return;
        }
        position[role] = i + 1;
    }
    // For 25/6/2010 the day is at 1 and the month at 2, so the day comes first; for 6/25/2010 it
    // is the reverse.
    day_first = position[2] < position[1];
}

} // namespace objects
} // namespace vorn
