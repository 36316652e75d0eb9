// Latitude-longitude against the country, on the built-in synthetic land
// and water rasters (the answers are those of that raster).

#include "source_table_test.hpp"

#include <objects/seqfeat/SubSource.hpp>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks a coordinate text against the country claimed for it, using the built-in land and water
// maps. The validation may rewrite the coordinate, so the struct returns that text together with
// the message and the error number. s_Validate makes the call and supplies the first load, and the
// tests then compare the three results. Agreement is an empty message with error 0.
struct SResult
{
    std::string message;
    int error;
    std::string lat_lon;
};

SResult s_Validate(const std::string& country, const std::string& lat_lon,
                   bool check_subregion = true)
{
    // Set by the first call that has both a country and a coordinate, which is then made inside
    // Load with no files supplied. Later calls go straight to the validation. A call with an empty
    // argument leaves the flag alone, so it does not use up that first load.
    static bool s_Loaded = false;
    SResult r;
    r.lat_lon = lat_lon;
    // Preset to an error, so a 0 in the result shows that the validation cleared it.
    CSubSource::ELatLonCountryErr error = CSubSource::eLatLonCountryErr_Value;
    if (!s_Loaded && !country.empty() && !lat_lon.empty()) {
        s_Loaded = true;
        source_table_test::Load({}, [&] {
            r.message = CSubSource::ValidateLatLonCountry(country, r.lat_lon, check_subregion,
                                                          error);
        });
    } else {
        r.message = CSubSource::ValidateLatLonCountry(country, r.lat_lon, check_subregion,
                                                      error);
    }
    r.error = int(error);
    return r;
}

} // namespace

TEST(LatLonValidation, Agreements)
{
    struct { const char* country; const char* lat_lon; } cases[] = {
        {"", "35.00 N 65.00 E"}, {"Afghanistan", " "},
        {"Afghanistan", "35.00 N 65.00 E"},
        {"Afghanistan", "95.00 N 65.00 E"},              // out of range
        {"Afghanistan", "35 N 65 E x"},                  // not the form
        {"Norway: Svalbard, Longyearbyen", "78.00 N 15.00 E"},
        {"Kenya; near Nairobi", "1.00 S 37.00 E"},
        {"USA: Texas", "30.00 N 100.00 W"}, {"USA: Ohio", "40.00 N 83.00 W"},
        {"Mexico", "29.00 N 105.00 W"},
        {"Atlantis", "10.00 N 10.00 W"},                 // known to neither map
        {"Antarctica", "60.01 S 0.00 E"},
        {"Black Sea", "46.00 N 36.00 E"},                // in the Sea of Azov
        {"Lesotho", "29.50 S 28.00 E"}, {"South Africa", "29.50 S 31.00 E"},
    };
    for (const auto& c : cases) {
        SResult r = s_Validate(c.country, c.lat_lon);
        EXPECT_EQ(r.message, "") << c.country << " / " << c.lat_lon;
        EXPECT_EQ(r.error, 0) << c.country << " / " << c.lat_lon;
    }
}

TEST(LatLonValidation, CutAtLastComma)
{
    // The text after the last comma is dropped, and just once: ", 2" goes and ", 1" stays, and the
    // position is still accepted.
    SResult r = s_Validate("Afghanistan", "35.00 N 65.00 E, 1, 2");
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.lat_lon, "35.00 N 65.00 E, 1");
    r = s_Validate("Afghanistan", "35.00 N 65.00 E, 12 E");
    EXPECT_EQ(r.lat_lon, "35.00 N 65.00 E");
}

TEST(LatLonValidation, Messages)
{
    SResult r = s_Validate("Kenya", "10.00 S 50.00 W");
    EXPECT_EQ(r.message, "Lat_lon '10.00 S 50.00 W' maps to 'Brazil' instead of 'Kenya'");
    EXPECT_EQ(r.error, 1);

    // With the sign of the longitude turned, 60 W lies in Brazil, so the corrected text is handed
    // back.
    r = s_Validate("Brazil", "10.00 S 60.00 E");
    EXPECT_EQ(r.message, "Longitude should be set to W (western hemisphere)");
    EXPECT_EQ(r.error, 4);
    EXPECT_EQ(r.lat_lon, "10.00 S 60.00 W");

    // Exchanging 60 S 10 W gives 10 S 60 W, again in Brazil.
    r = s_Validate("Brazil", "60.00 S 10.00 W");
    EXPECT_EQ(r.message, "Latitude and longitude values appear to be exchanged");
    EXPECT_EQ(r.error, 4);
    EXPECT_EQ(r.lat_lon, "10.00 S 60.00 W");

    // in water, the country near
    r = s_Validate("Italy", "43.50 N 18.50 E");
    EXPECT_EQ(r.error, 3);
    // Position 0 makes this a test of the beginning; the distance that follows is left open.
    EXPECT_EQ(r.message.find("Lat_lon '43.50 N 18.50 E' is in water 'Adriatic Sea', "
                             "'Italy' is "), 0u) << r.message;

    // the sub-region is more specific than the claim
    r = s_Validate("Antarctica", "60.00 S 0.00 E");
    EXPECT_EQ(r.error, 2);
    EXPECT_EQ(r.message, "Lat_lon 60.00 S 0.00 E is in Antarctica (more specific than "
                         "Antarctica)");
    // The same point passes once the sub-region check is turned off.
    r = s_Validate("Antarctica", "60.00 S 0.00 E", false);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.message, "");

    // The country agrees but the state does not, which gives error 2 and not the 1 of a wrong
    // country.
    r = s_Validate("USA: Texas", "40.00 N 83.00 W");
    EXPECT_EQ(r.error, 2);
    EXPECT_EQ(r.message.find("Lat_lon '40.00 N 83.00 W' maps to 'USA' instead of "
                             "'USA: Texas'"), 0u) << r.message;
}
