// Latitude-longitude text: the canonical form, its check, and the fix of
// free forms.

#include <objects/seqfeat/SubSource.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks the text form of a latitude and longitude: recognising the canonical form, printing it,
// shortening its decimals and rewriting free forms into it. This struct gathers the six outputs of
// the format check so that a table row can be compared with them field by field. Its numbers start
// at -1, so a 0 in a result was written by the check and is not left over. The fixing functions
// return text, and an empty text means that the input could not be fixed.
struct SCheck
{
    bool format = false, precision = false, lat_range = false, lon_range = false;
    double lat = -1, lon = -1;
};

SCheck s_Check(const std::string& text)
{
    SCheck c;
    CSubSource::IsCorrectLatLonFormat(text, c.format, c.precision, c.lat_range,
                                      c.lon_range, c.lat, c.lon);
    return c;
}

} // namespace

TEST(LatLonText, CorrectFormat)
{
    // A row can fail the form and still give numbers: "12.5N 45.3E" yields both values, while a
    // lower-case letter or trailing text yields 0 and 0. Precision fails at three decimals, as in
    // 12.505. S and W make the value negative, and a value out of range is still returned, as -190
    // shows.
    struct {
        const char* text;
        bool format, precision, lat_range, lon_range;
        double lat, lon;
    } cases[] = {
        {"12.5 N 45.3 E", true, true, true, true, 12.5, 45.3},
        {"12.50 N 45.3 E", true, true, true, true, 12.5, 45.3},
        {"12.505 N 45.3 E", true, false, true, true, 12.505, 45.3},
        {"12.5N 45.3E", false, false, false, false, 12.5, 45.3},
        {"-12.5 N 45.3 E", true, true, false, true, -12.5, 45.3},
        {"95 N 45 W", true, true, false, true, 95, -45},
        {"12.5 S 190 W", true, true, true, false, -12.5, -190},
        {"12.5 n 45.3 E", false, false, false, false, 0, 0},
        {"12.5 N 45.3 E x", false, false, false, false, 0, 0},
        {"12.5  N 45.3 E", false, false, false, false, 12.5, 45.3},
        {"", false, false, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCheck r = s_Check(c.text);
        EXPECT_EQ(r.format, c.format) << c.text;
        EXPECT_EQ(r.precision, c.precision) << c.text;
        EXPECT_EQ(r.lat_range, c.lat_range) << c.text;
        EXPECT_EQ(r.lon_range, c.lon_range) << c.text;
        EXPECT_DOUBLE_EQ(r.lat, c.lat) << c.text;
        EXPECT_DOUBLE_EQ(r.lon, c.lon) << c.text;
    }
}

// The sign chooses the letter and zero counts as N or E. The length 313 is 301 digits and ".00"
// for 1e300, then " N ", "1.00" and " E": 304 + 3 + 4 + 2.
TEST(LatLonText, MakeAndPrecision)
{
    EXPECT_EQ(CSubSource::MakeLatLon(-12.345, 0), "12.35 S 0.00 E");
    EXPECT_EQ(CSubSource::MakeLatLon(1, -170.5), "1.00 N 170.50 W");
    // a huge value prints whole rather than into a fixed buffer
    EXPECT_EQ(CSubSource::MakeLatLon(1e300, 1).size(), 313u);
    // More than four decimals are rounded to four.
    EXPECT_EQ(CSubSource::FixLatLonPrecision("12.1234567 N 45.1 E"), "12.1235 N 45.1 E");
    EXPECT_EQ(CSubSource::FixLatLonPrecision("12.123 N 45.1 E"), "12.123 N 45.1 E");
    // Latitude 95 is out of range, so the text comes back as it was, extra decimals included.
    EXPECT_EQ(CSubSource::FixLatLonPrecision("95.12345 N 45.1 E"), "95.12345 N 45.1 E");
    EXPECT_EQ(CSubSource::FixLatLonPrecision("12.12 N 45.12 E"), "12.12 N 45.12 E");
}

TEST(LatLonText, Fixes)
{
    // The flag allows bare numbers to be read as latitude then longitude, with the sign giving the
    // hemisphere. The literals are split after \xB0 because the digits that follow would otherwise
    // be taken into the hex escape. The degree sign is tried both as UTF-8 and as a single byte.
    struct { const char* text; bool guess; const char* fixed; } cases[] = {
        {"12\xC2\xB0" "30'15''N 45\xC2\xB0" "10'20''W", false, "12.5042 N 45.1722 W"},
        {"12\xC2\xB0" "30'15\"N 45\xC2\xB0" "10'20\"W", false, "12.5042 N 45.1722 W"},
        {"12\xB0" "30'15''N 45\xB0" "10'20''W", false, "12.5042 N 45.1722 W"},
        {"12.5 N 45.3 E", false, "12.5 N 45.3 E"},
        {"12.5 N 45.30 W", false, "12.5 N 45.30 W"},
        {"N 12.5 E 45.3", false, "12.5 N 45.3 E"},
        {"45.3 E 12.5 N", false, "12.5 N 45.3 E"},
        {"12.5N, 45.3W", false, "12.5 N 45.3 W"},
        {"12.5 North and 45.3 West", false, "12.5 N 45.3 W"},
        {"Lat: 12.5 N, Long: 45.3 W", false, "12.5 N 45.3 W"},
        {"latitude 12.5 longitude -45.3", false, "12.5 N 45.3 W"},
        {"LO 45.3 E LAT 12.5 N", false, "12.5 N 45.3 E"},
        {"45.3 E LO 12.5 N LAT", false, "12.5 N 45.3 E"},
        {"12.5 N LAT 45.3 E LO", false, "12.5 N 45.3 E"},
        {"lat 12.5 lon 45.3", false, ""},
        {"12 deg 30 min N 45 deg E", false, "12.50 N 45 E"},
        {"12o30'N 45o10'W", false, "12.50 N 45.17 W"},
        {"1O.5 N 45 E", false, "10.5 N 45 E"},
        {"12 30 15 N 45 E", false, "12.5042 N 45 E"},
        {"12-30-15 N 45 E", false, "12.5042 N 45 E"},
        {"12.30.15 N 45 E", false, "12.5042 N 45 E"},
        {"12 30.5 N 45 E", false, "12.508 N 45 E"},
        {"12 30 15.5 N 45 E", false, ""},
        {"12 15'' N 45 E", false, "12.0042 N 45 E"},
        {"12- N 45 E", false, "12.000000 N 45 E"},
        {"-12.5 N 45.3 E", false, "12.5 N 45.3 E"},
        {"007.5 N 45 E", false, "7.5 N 45 E"},
        {"12.5 45.3", false, ""},
        {"12.5 45.3", true, "12.5 N 45.3 E"},
        {"-12.5 -45.3", true, "12.5 S 45.3 W"},
        {" 12.5 45.3", true, ""},
        {"12 60 N 45 E", false, ""},
        {"95 N 45 E", false, ""},
        {"12.5 N 190 E", false, ""},
        {"12.5 S 45.3 E (GPS)", false, ""},
        {"12..3 N 45 E", false, ""},
        {"LAT LO", false, ""},
        {"\"12.5 N 45.3 E\"", false, "12.5 N 45.3 E"},
        {"", false, ""},
        {"12.5 N 45.3 N", false, ""},
        {"12.5 N", false, ""},
        {"12.5 N 45.3 E LAT", false, ""},
        {"12.30.15.5 N 45 E", false, ""},
        {"12 30 15 20 N 45 E", false, ""},
    };
    // Worked rows: 12 30 15 is 12 + 30/60 + 15/3600 = 12.5042, printed with four decimals; minutes
    // alone give two, so 45 10 is 45.17; minutes with one decimal give three, so 12 30.5 is
    // 12.508. Sixty minutes, fractional seconds after minutes, and a fourth number are refused.
    for (const auto& c : cases) {
        EXPECT_EQ(CSubSource::FixLatLonFormat(c.text, c.guess), c.fixed) << c.text;
    }
}

TEST(LatLonText, LongInputs)
{
    // many decimals: the printed precision is capped, nothing overflows
    std::string decimals(5000, '5');
    EXPECT_EQ(CSubSource::x_GetPrecision("1." + decimals), 5000);
    // Printing stops at 15 decimals, however many are asked for.
    EXPECT_EQ(CSubSource::x_FormatWithPrecision(1.5, 5000), "1.500000000000000");
    SCheck r = s_Check("1." + decimals + " N 2." + decimals + " E");
    EXPECT_FALSE(r.format);
    // The over-long number is handed back unchanged, not cut to four decimals.
    EXPECT_EQ(CSubSource::FixLatLonPrecision("1." + decimals + " N 2.5 E"),
              "1." + decimals + " N 2.5 E");
    EXPECT_EQ(CSubSource::FixLatLonFormat("1." + decimals + " N 2.5 E"),
              "1." + decimals + " N 2.5 E");
    // Here the long fraction is in the minutes, so the text cannot be kept as it stands and the
    // fix gives up.
    std::string minutes = "12 30." + decimals + " N 45 E";
    EXPECT_EQ(CSubSource::FixLatLonFormat(minutes), "");
    // 400 digits are beyond the largest double, about 1.8e308, so no latitude can come of it.
    std::string digits(400, '1');
    EXPECT_EQ(CSubSource::FixLatLonFormat(digits + " N 45 E"), "");
}
