// Latitude-longitude text: the canonical "12.5 N 45.3 W" form, its check,
// and the fix of the many free forms people write coordinates in.

#include <objects/seqfeat/SubSource.hpp>

#include "source_text_util.hpp"
#include "value_util.hpp"

#include <cmath>
#include <cstdio>

namespace vorn {
namespace objects {

using namespace source_text;

namespace {

// Input decimals decide the printed precision; beyond this a double has no
// more digits to show, and a long input must not make the output huge.
const int kMaxPrecision = 15;

// Turns a minus sign into the opposite letter of the axis: a negative value with default "N" gives
// "S", with "E" it gives "W".
std::string s_GetDefaultDir(bool negative, const std::string& default_dir)
{
    if (!negative) {
        return default_dir;
    }
    if (default_dir == "N") {
        return "S";
    }
    if (default_dir == "E") {
        return "W";
    }
    return std::string();
}

// Leaves single spaces and pulls an apostrophe up to its number: "12  30 '" becomes "12 30'".
// s_FixLatLonComponent relies on this, as it treats two separators in a row as an error.
void s_CollapseLatLonSpaces(std::string& text)
{
    size_t pos;
    while ((pos = text.find("  ")) != std::string::npos) {
        text.erase(pos, 1);
    }
    while ((pos = text.find(" '")) != std::string::npos) {
        text.erase(pos, 1);
    }
}

// Adds one number to the running value in degrees, with token_type 0 for degrees, 1 for minutes
// and 2 for seconds. Minutes and seconds each earn two more decimals, and the number's own
// decimals are added. So "12", "30", "36" give 12.51 with precision 4. On failure value and
// precision stay as they were.
bool s_AddTokenToVal(double& value, const std::string& token, size_t token_type,
                     size_t& precision)
{
    double number = 0;
    if (!ToDouble(token, number)) {
        return false;
    }
    switch (token_type) {
    case 0:
        value += number;
        break;
    case 1:
        // Written as a negated "<" so that a NaN is refused along with 60 and above.
        if (!(number < 60)) {
            return false;
        }
        value += number / 60;
        precision += 2;
        break;
    case 2:
        if (!(number < 60)) {
            return false;
        }
        value += number / 3600;
        precision += 2;
        break;
    default:
        return false;
    }
    precision += size_t(CSubSource::x_GetPrecision(token));
    return true;
}

std::string s_StringFromValAndPrec(double value, size_t precision)
{
    if (precision > 0) {
        double scale = std::pow(10.0, double(precision));
        double c = value * scale;
        // Rounds to the wanted decimals, with an exact half going down, before the text is cut
        // below; cutting alone would drop digits without rounding.
        double f = std::floor(c);
        value = (c - f > 0.5 ? f + 1 : f) / scale;
    }
    std::string text = Format("%f", value);
    size_t dot = text.find('.');
    if (precision > 0 && dot != std::string::npos) {
        // "%f" prints six decimals, so the text is padded with zeros or cut to reach the
        // precision: 12.5 with precision 2 becomes "12.50".
        size_t decimals = text.size() - dot - 1;
        if (decimals < precision) {
            text.append(precision - decimals, '0');
        } else {
            text.resize(dot + 1 + precision);
        }
    }
    return text;
}

// Turns one coordinate into "number letter", or an empty string if it can't be read. Plain
// decimals keep the digits as typed; degrees, minutes and seconds are summed into decimal degrees.
// For example "12 30' 36'' N" becomes "12.5100 N".
std::string s_FixLatLonComponent(std::string text, const std::string& default_dir)
{
    text = Trim(text);
    if (text.empty()) {
        return std::string();
    }
    std::string dir;
    char first = text[0];
    // A direction may stand in front or behind. Removing it first leaves just digits, points and
    // separators for the scan below.
    if (first == 'E' || first == 'N' || first == 'S' || first == 'W') {
        dir = std::string(1, first);
        text.erase(0, 1);
    } else if (IsAlpha(text.back())) {
        dir = std::string(1, text.back());
        text.pop_back();
    }
    text = Trim(text);
    s_CollapseLatLonSpaces(text);
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.erase(0, 1);
    }
    // A written letter wins; the minus sign chooses the direction only when there is no letter.
    if (dir.empty()) {
        dir = s_GetDefaultDir(negative, default_dir);
    }

    // The scan keeps the start of the current number in `start` and its role in `i`. last_closed
    // tells whether the latest number was ended by a separator or mark, and any_closed whether one
    // was met at all, which is what tells a sum of parts from a plain decimal.
    double value = 0;
    size_t precision = 0;
    size_t i = 0;            // 0 degrees, 1 minutes, 2 seconds
    size_t dots = 0;
    size_t start = 0;
    bool last_closed = true;
    bool any_closed = false;
    bool apostrophe_seen = false;
    size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == ' ' || c == '-' || c == ':') {
            std::string token = text.substr(start, pos - start);
            // An empty token means two separators in a row or one at the start, and the text is
            // refused.
            if (token.empty() || !s_AddTokenToVal(value, token, i, precision)) {
                return std::string();
            }
            ++i;
            start = ++pos;
            last_closed = any_closed = true;
        } else if (c == '\'') {
            if (dots > 1) {
                return std::string();
            }
            std::string token = text.substr(start, pos - start);
            double number = 0;
            if (!ToDouble(token, number)) {
                return std::string();
            }
            // Two apostrophes mean seconds, also in the form that FixLatLonFormat makes from a
            // double quote. Four decimals are added if no minutes mark came before, two if one
            // did.
            if (pos + 1 < text.size() && text[pos + 1] == '\'') {
                if (i > 2) {
                    return std::string();
                }
                value += number / 3600;
                precision += apostrophe_seen ? 2 : 4;
                ++pos;
            } else if (i == 1) {
                value += number / 60;
                precision += 2;
            } else if (i == 2) {
                value += number / 3600;
                precision += 2;
            } else {
                return std::string();
            }
            apostrophe_seen = true;
            precision += size_t(CSubSource::x_GetPrecision(token));
            ++i;
            ++pos;
            // Spaces after a mark are skipped, since the mark has already ended the number and the
            // space would otherwise end an empty one.
            while (pos < text.size() && IsSpace(text[pos])) {
                ++pos;
            }
            start = pos;
            last_closed = any_closed = true;
        } else if (IsDigit(c)) {
            last_closed = false;
            ++pos;
        } else if (c == '.') {
            ++dots;
            // Several points are tolerated just while no part has been closed, because they may be
            // separators, as in 12.30.15.
            if (dots > 1 && i > 0) {
                return std::string();
            }
            last_closed = false;
            ++pos;
        } else {
            return std::string();
        }
    }

    // Points used as separators: 12.30.15 is read as 12 degrees, 30 minutes and 15 seconds, giving
    // 12.5042 with four decimals.
    if (i == 0 && dots > 1) {
        std::vector<std::string> pieces = SplitKeepEmpty(text, '.');
        if (pieces.size() > 3) {
            return std::string();
        }
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (!s_AddTokenToVal(value, pieces[k], k, precision)) {
                return std::string();
            }
        }
        return s_StringFromValAndPrec(value, precision) + " " + dir;
    }
    if (dots > 1) {
        return std::string();
    }
    // A last number without a mark can't be a fourth part. As a third part it is also refused if
    // the text has a decimal point, so "12 30 15.5" needs its seconds mark while "12 30 15" does
    // not.
    if (!last_closed && (i >= 3 || (i == 2 && dots > 0))) {
        return std::string();
    }
    // Nothing was separated, so this is a plain decimal. The typed text is kept, not the double,
    // so its precision survives; leading zeros go, but the one before a point stays: "012.50"
    // becomes "12.50" and "0.5" is unchanged.
    if (!any_closed) {
        while (text.size() > 1 && text[0] == '0' && IsDigit(text[1])) {
            text.erase(0, 1);
        }
        return text + " " + dir;
    }
    // The last number may have had nothing after it to end it, so it is added here with the role
    // it had reached.
    if (start < text.size() &&
        !s_AddTokenToVal(value, text.substr(start), i, precision)) {
        return std::string();
    }
    return s_StringFromValAndPrec(value, precision) + " " + dir;
}

/// Reads "number letter number letter" as the scan format "%lf %c %lf %c%n"
/// does, except that a number stops before a letter that would only start
/// an exponent ("45.3E" is 45.3 and "E").  Returns the items read; `consumed`
/// is set when all four were.
int s_ScanLatLon(const std::string& text, double& lat, char& ns, double& lon, char& ew,
                 size_t& consumed)
{
    const char* p = text.c_str();
    auto skip_space = [&p]() {
        while (IsSpace(*p)) {
            ++p;
        }
    };
    auto number = [&p, &skip_space](double& value) {
        skip_space();
        char* end = nullptr;
        value = NStr::StringToDoublePosix(p, &end);
        if (end == p) {
            return false;
        }
        // a final letter is the direction, not an empty exponent
        if (*end == '\0' && (end[-1] == 'e' || end[-1] == 'E')) {
            --end;
        }
        p = end;
        return true;
    };
    auto letter = [&p, &skip_space](char& c) {
        skip_space();
        if (*p == '\0') {
            return false;
        }
        c = *p++;
        return true;
    };
    // The count tells the caller how far the reading got; values beyond that point are not set.
    if (!number(lat)) return 0;
    if (!letter(ns)) return 1;
    if (!number(lon)) return 2;
    if (!letter(ew)) return 3;
    // Lets the caller compare the length read with the text length and so refuse anything after
    // the last letter.
    consumed = size_t(p - text.c_str());
    return 4;
}

// Moves on by one character after a match, so overlapping matches would be counted too.
size_t s_Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos;
         pos = text.find(what, pos + 1)) {
        ++n;
    }
    return n;
}

void s_RemoveAll(std::string& text, const std::string& what)
{
    ReplaceAll(text, what, std::string());
}

} // namespace

// Counts the characters after the first point, so the text has to be a bare number: "12.50" gives
// 2, "12" and "12." give 0.
int CSubSource::x_GetPrecision(const std::string& text)
{
    size_t dot = text.find('.');
    return dot == std::string::npos ? 0 : int(text.size() - dot - 1);
}

std::string CSubSource::x_FormatWithPrecision(double value, int precision)
{
    if (precision > kMaxPrecision) {
        precision = kMaxPrecision;
    }
    return Format("%.*lf", precision, value);
}

// Checks in stages and leaves at the first failure, with the flags still false from the reset at
// the top. The signed values are set once the letters are known to be good, so they can be filled
// in although format_correct is false.
void CSubSource::IsCorrectLatLonFormat(std::string text, bool& format_correct,
                                       bool& precision_correct, bool& lat_in_range,
                                       bool& lon_in_range, double& lat_value,
                                       double& lon_value)
{
    format_correct = precision_correct = lat_in_range = lon_in_range = false;
    lat_value = lon_value = 0;
    if (IsBlank(text)) {
        return;
    }
    double lat = 0, lon = 0;
    char ns = 0, ew = 0;
    size_t consumed = 0;
    if (s_ScanLatLon(text, lat, ns, lon, ew, consumed) != 4 || consumed != text.size()) {
        return;
    }
    if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) {
        return;
    }
    lat_value = ns == 'S' ? -lat : lat;
    lon_value = ew == 'W' ? -lon : lon;
    std::vector<std::string> pieces = SplitKeepEmpty(text, ' ');
    // Pieces 0 and 2 are read as the numbers below, so the four parts must really be separated by
    // spaces; "12.5N 45.3W" gives two pieces and stops here.
    if (pieces.size() < 4) {
        return;
    }
    int lat_precision = x_GetPrecision(pieces[0]);
    int lon_precision = x_GetPrecision(pieces[2]);
    // The values are printed again with their own precision and must match the input exactly. This
    // catches what the scan lets through, such as extra spaces or the leading zero in "12.5 N
    // 045.3 W".
    if (Format("%.*lf %c %.*lf %c", lat_precision, lat, ns, lon_precision, lon, ew) != text) {
        return;
    }
    format_correct = true;
    // The ranges are tested on the numbers as written, not the signed values, so "-12.5 N 45.3 W"
    // has a correct format but a latitude out of range.
    lat_in_range = lat >= 0 && lat <= 90;
    lon_in_range = lon >= 0 && lon <= 180;
    precision_correct = lat_precision <= 2 && lon_precision <= 2;
}

// The sign moves into the letter and the number is printed without it, with two decimals; zero
// gets N and E.
std::string CSubSource::MakeLatLon(double lat_value, double lon_value)
{
    return Format("%.*lf %c %.*lf %c", 2, std::fabs(lat_value), lat_value < 0 ? 'S' : 'N',
                  2, std::fabs(lon_value), lon_value < 0 ? 'W' : 'E');
}

std::string CSubSource::FixLatLonPrecision(const std::string& text)
{
    bool format_correct, precision_correct, lat_in_range, lon_in_range;
    double lat_value, lon_value;
    IsCorrectLatLonFormat(text, format_correct, precision_correct, lat_in_range,
                          lon_in_range, lat_value, lon_value);
    if (!format_correct || !lat_in_range || !lon_in_range || precision_correct) {
        return text;
    }
    // Indexing the pieces and their first characters relies on format_correct, which guarantees
    // all four are there.
    std::vector<std::string> pieces = SplitKeepEmpty(text, ' ');
    int p1 = std::min(x_GetPrecision(pieces[0]), 4);
    int p3 = std::min(x_GetPrecision(pieces[2]), 4);
    return Format("%.*lf %c %.*lf %c", p1, std::fabs(lat_value), pieces[1][0],
                  p3, std::fabs(lon_value), pieces[3][0]);
}

// Works in three steps: bring signs, words and letters to one spelling, split the text into a
// latitude and a longitude by labels, letters or a guess, then fix and check each half. An empty
// string means failure. With guess true, two bare numbers are accepted as latitude followed by
// longitude.
std::string CSubSource::FixLatLonFormat(std::string text, bool guess)
{
    if (IsBlank(text)) {
        return std::string();
    }
    // Enclosing quotes must go before double quotes are turned into seconds marks further down.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    // A capital O after a non-letter is read as zero ("1O.5" is 10.5), while a small o standing
    // apart from letters is read as a degree sign. Both steps must come before Upper, which would
    // make the two the same.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == 'O' && !IsAlpha(text[i - 1])) {
            text[i] = '0';
        }
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 'o' && (i + 1 == text.size() || !IsAlpha(text[i + 1])) &&
            (i == 0 || !IsAlpha(text[i - 1]))) {
            text[i] = ' ';
        }
    }
    // The two-byte form goes first; replacing the single byte first would leave the other one
    // behind.
    ReplaceAll(text, "\xC2\xB0", " ");
    ReplaceAll(text, "\xB0", " ");
    ReplaceAll(text, "#", " ");
    ReplaceAll(text, "\"", "''");
    text = Upper(text);
    for (char& c : text) {
        if (c == ':' || c == ';' || c == ',') {
            c = ' ';
        }
    }
    // A point after a letter ends an abbreviation, as in "Lat. 12.5", and is dropped; the point
    // after a digit stays as the decimal point.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '.' && IsAlpha(text[i - 1])) {
            text[i] = ' ';
        }
    }
    // Applied from top to bottom, so longer words must come before those they contain, such as
    // "DEGREES" before "DEG". "LONGITUDE" reaches "LO" in two steps. The table also clears words
    // that hold N, S, E or W, which would upset the letter counts below; that is why the longitude
    // label is cut to "LO", without its N.
    static const char* const kWords[][2] = {
        {"LONGITUDE", "LONG"}, {"LONG", "LO"}, {"LATITUDE", "LAT"}, {"LATTITUDE", "LAT"},
        {"DEGREES", " "}, {"DEGREE", " "}, {"DEG", " "}, {"MASCULINE", " "},
        {"MINUTES", "'"}, {"MINUTE", "'"}, {"MIN", "'"}, {"SEC", "''"},
        {"NORTH", "N"}, {"SOUTH", "S"}, {"EAST", "E"}, {"WEST", "W"},
        {" AND ", " "}, {"_", " "}, {"&", " "}, {"  ", " "}, {" . ", "."},
    };
    for (const auto& word : kWords) {
        ReplaceAll(text, word[0], word[1]);
    }

    size_t lat_count = s_Count(text, "LAT"), lo_count = s_Count(text, "LO");
    // Labels must come as a pair and once each, or not at all.
    if ((lat_count == 0) != (lo_count == 0) || lat_count > 1 || lo_count > 1) {
        return std::string();
    }
    size_t n = s_Count(text, "N"), s = s_Count(text, "S");
    size_t e = s_Count(text, "E"), w = s_Count(text, "W");
    // The same for letters: at most one per axis, and both axes or neither. "12 N 45" is therefore
    // refused.
    if ((n > 0 && (s > 0 || n > 1)) || s > 1 || (e > 0 && (w > 0 || e > 1)) || w > 1 ||
        (n + s > 0) != (e + w > 0)) {
        return std::string();
    }

    std::string lat, lon;
    if (lat_count == 1) {
        size_t lat_pos = text.find("LAT"), lo_pos = text.find("LO");
        if (lat_pos < lo_pos) {
            // A label at the very start means that labels stand before their numbers, as in "LAT
            // 12.5 LO 45.3"; otherwise they follow them, as in "12.5 LAT 45.3 LO". The cut is made
            // at the second label or after the first to suit.
            if (lat_pos == 0) {
                lat = text.substr(3, lo_pos - 3);
                lon = text.substr(lo_pos + 2);
            } else {
                lat = text.substr(0, lat_pos);
                lon = text.substr(lat_pos + 3);
            }
        } else {
            if (lo_pos == 0) {
                lon = text.substr(2, lat_pos - 2);
                lat = text.substr(lat_pos + 3);
            } else {
                lon = text.substr(0, lo_pos);
                lat = text.substr(lo_pos + 2);
            }
        }
        // In the label-last form the second half still holds its own label, which is removed here.
        s_RemoveAll(lat, "LAT");
        s_RemoveAll(lon, "LO");
        // A letter of the wrong axis shows that label and letter contradict each other.
        if (lat.find_first_of("EW") != std::string::npos ||
            lon.find_first_of("NS") != std::string::npos) {
            return std::string();
        }
    } else if (n + s > 0) {
        // The same idea with letters: in "N12.5 W45.3" the cut is before the second letter, in
        // "12.5N 45.3W" just after the first.
        size_t p = text.find_first_of("NS"), q = text.find_first_of("EW");
        if (p < q) {
            if (p == 0) {
                lat = text.substr(0, q);
                lon = text.substr(q);
            } else {
                lat = text.substr(0, p + 1);
                lon = text.substr(p + 1);
            }
        } else {
            if (q == 0) {
                lon = text.substr(0, p);
                lat = text.substr(p);
            } else {
                lon = text.substr(0, q + 1);
                lat = text.substr(q + 1);
            }
        }
    } else {
        if (!guess) {
            return std::string();
        }
        // Spaces are collapsed first because exactly one may remain, between the two numbers.
        // "12.5, 45.3" passes and ends as "12.5 N 45.3 E".
        s_CollapseLatLonSpaces(text);
        size_t space = text.find(' ');
        if (space == std::string::npos || text.find(' ', space + 1) != std::string::npos) {
            return std::string();
        }
        lat = Trim(text.substr(0, space));
        lon = Trim(text.substr(space + 1));
        // A minus sign becomes S or W, so the half carries a letter like those from the other
        // branches.
        lat = !lat.empty() && lat[0] == '-' ? "S " + lat.substr(1) : "N " + lat;
        lon = !lon.empty() && lon[0] == '-' ? "W " + lon.substr(1) : "E " + lon;
    }

    if (Trim(lat).empty() || Trim(lon).empty()) {
        return std::string();
    }
    // The default letter matters for labelled input without directions, where "LAT -12.5" gives S.
    // Each half is tested against its own limit, 90 or 180, and one failure empties the whole
    // result.
    std::string fixed_lat = s_FixLatLonComponent(lat, "N");
    if (IsBlank(fixed_lat) || !s_IsValidLatLonComponent(fixed_lat, 90)) {
        return std::string();
    }
    std::string fixed_lon = s_FixLatLonComponent(lon, "E");
    if (IsBlank(fixed_lon) || !s_IsValidLatLonComponent(fixed_lon, 180)) {
        return std::string();
    }
    return fixed_lat + " " + fixed_lon;
}

} // namespace objects
} // namespace vorn
