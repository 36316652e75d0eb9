// The land and water maps: reading the line format from a data file or
// the built-in raster, and the point queries.

#include "source_table_test.hpp"

#include <objects/seqfeat/lat_lon_country_map.hpp>
#include <corelib/vornexpt.hpp>

#include <cmath>
#include <memory>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Scale 1: rows and columns are whole degrees.  "USA" is the largest of
// the three regions over the point (30, -100); "USA: New Mexico" comes
// before "USA: Texas" in position order only in row 31.
const char* const kLand =
    "- test raster\n"
    "1\n"
    "USA\n"
    "\t30\t-120\t-80\n"
    "\t31\t-120\t-80\n"
    "\t32\t-120\t-80\n"
    "USA: Texas\n"
    "\t30\t-105\t-95\n"
    "\t31\t-104\t-95\n"
    "USA: New Mexico\n"
    "\t31\t-105\t-99\n"
    "Mexico\n"
    "\t30\t-110\t-98\n"
    "\t29\t-110\t-98\n"
    "Afghanistan\n"
    "\t39\t69\t72\n"
    "\t10\n"
    "\t40\t69\t72\t99\n"
    "Fiji\n"
    "\t-15\t-180\t-178\t176\t180\n"
    "afghanistan\n"
    "\t41\t70\t70\n";

// Shared by the tests that read kLand. s_Map fills both this and s_FileLoad on its first call, so
// s_FileLoad holds nothing useful until s_Map has run.
std::unique_ptr<CLatLonCountryMap> s_Land;
source_table_test::SFirstLoad s_FileLoad;

// Builds the land map on first use and hands out the same object afterwards. Whichever test comes
// first pays for the load, so the tests can run singly or in another order.
const CLatLonCountryMap& s_Map(void)
{
    if (!s_Land) {
        // The map is constructed inside the callback so that it reads kLand; a map made outside
        // Load would not be tied to that text.
        s_FileLoad = source_table_test::Load({{"lat_lon_country.txt", kLand}}, [] {
            s_Land.reset(new CLatLonCountryMap(false));
        });
    }
    return *s_Land;
}

// Turns a null region into "(none)", so a query that finds nothing can be compared as text instead
// of crashing the test.
std::string s_Name(const CCountryExtreme* region)
{
    return region ? region->GetRegionName() : std::string("(none)");
}

} // namespace

TEST(LatLonCountryMap, ReadsTheFile)
{
    const CLatLonCountryMap& map = s_Map();
    // Valid here because s_Map above has already filled s_FileLoad.
    source_table_test::ExpectLogLine(s_FileLoad,
                                     "Reading from lat_lon_country.txt for latlon/water data.");
    EXPECT_EQ(map.GetScale(), 1);
    EXPECT_TRUE(map.HaveLatLonForRegion("usa: texas"));
    EXPECT_FALSE(map.HaveLatLonForRegion("Andorra"));   // no built-in line mixed in
    EXPECT_FALSE(map.HaveLatLonForRegion(" "));
    // a row of two pieces is skipped, an unpaired last piece ignored; the
    // rows of both spellings make runs of the one name group
    EXPECT_TRUE(map.IsCountryInLatLon("AFGHANISTAN", 40, 70));
    EXPECT_TRUE(map.IsCountryInLatLon("Afghanistan", 41, 70));
    // Row 10 of the raster has no columns, so it must not make a run.
    EXPECT_FALSE(map.IsCountryInLatLon("Afghanistan", 10, 70));
    EXPECT_TRUE(map.IsCountryInLatLon("Fiji", -15.5, 179));
    EXPECT_TRUE(map.IsCountryInLatLon("Fiji", -15.5, -179));
    // Fiji has two pairs in one row, -180 to -178 and 176 to 180. Longitude 0 lies between them,
    // so this fails if the pairs are merged into one wide run. Latitude -15.5 falls in row -15.
    EXPECT_FALSE(map.IsCountryInLatLon("Fiji", -15.5, 0));
    // only runs of the exact name count
    EXPECT_FALSE(map.IsCountryInLatLon("USA", 30, -121));
    EXPECT_TRUE(map.IsCountryInLatLon("USA: Texas", 30, -100));
    // USA covers rows 30 to 32 and columns -120 to -80, Mexico rows 29 to 30 and columns -110 to
    // -98, so the boxes share row 30. The second name is in another case on purpose.
    EXPECT_TRUE(map.DoCountryBoxesOverlap("USA", "mexico"));
    EXPECT_FALSE(map.DoCountryBoxesOverlap("USA", "Fiji"));
    // A name with no runs has no box and overlaps nothing.
    EXPECT_FALSE(map.DoCountryBoxesOverlap("USA", "Atlantis"));
}

// Checks which region is picked when several hold one cell. Without a country the smallest wins; a
// named country that holds the cell beats a smaller region of another country; a named country
// that does not hold it changes nothing.
TEST(LatLonCountryMap, GuessRegion)
{
    const CLatLonCountryMap& map = s_Map();
    // Texas 22 cells, Mexico 26, USA 123
    EXPECT_EQ(s_Name(map.GuessRegionForLatLon(30, -100)), "USA: Texas");
    EXPECT_EQ(s_Name(map.GuessRegionForLatLon(30, -100, "USA")), "USA: Texas");
    // Texas is smaller than Mexico, but the country asked for outweighs size.
    EXPECT_EQ(s_Name(map.GuessRegionForLatLon(30, -100, "Mexico")), "Mexico");
    // Row 29 belongs to Mexico alone, so asking for USA still gives Mexico.
    EXPECT_EQ(s_Name(map.GuessRegionForLatLon(29, -105, "USA")), "Mexico");
    EXPECT_EQ(s_Name(map.GuessRegionForLatLon(30, -115, "Mexico")), "USA");
    // row 31: New Mexico (7 cells) comes first; the smaller one wins
    EXPECT_EQ(s_Name(map.GuessRegionForLatLon(31, -100, "USA", "Texas")), "USA: New Mexico");
    // Texas also holds this cell, with columns -104 to -95 in row 31, yet naming either province
    // gives New Mexico.
    EXPECT_EQ(s_Name(map.GuessRegionForLatLon(31, -100, "USA", "New Mexico")),
              "USA: New Mexico");
    EXPECT_EQ(s_Name(map.GuessRegionForLatLon(50, 0)), "(none)");
}

TEST(LatLonCountryMap, Distances)
{
    const CLatLonCountryMap& map = s_Map();
    // Starts at a value no query here returns, so the 0 below shows that the call wrote it.
    double distance = -5;
    const CCountryExtreme* region = map.FindClosestToLatLon(39, 70, 1, distance);
    EXPECT_EQ(s_Name(region), "Afghanistan");
    EXPECT_EQ(distance, 0);
    region = map.FindClosestToLatLon(39.5, 70.2, 0.2, distance);
    EXPECT_EQ(s_Name(region), "Afghanistan");
    // Longitude 70.2 lies within the run 69 to 72, so just the half degree of latitude counts: 0.5
    // times about 111.2 km is 55.6.
    EXPECT_NEAR(distance, 55.6, 0.05);
    EXPECT_FALSE(map.FindClosestToLatLon(-60, 0, 2, distance));
    // When nothing is in range the distance is reset to 0, which is also the value for a direct
    // hit; the returned pointer tells the two apart.
    EXPECT_EQ(distance, 0);
    EXPECT_FALSE(map.IsNearLatLon(39, 70, 2, distance, "Mexico"));
    // Unlike FindClosestToLatLon, this query marks a miss with -1.
    EXPECT_EQ(distance, -1);
    // In row 30 Texas begins at -105, seven degrees east of -112 and so inside the range of 8.
    EXPECT_EQ(s_Name(map.IsNearLatLon(30, -112, 8, distance, "USA", "Texas")), "USA: Texas");
    EXPECT_TRUE(map.IsClosestToLatLon("Afghanistan", 39, 70, 1, distance));
    EXPECT_FALSE(map.IsClosestToLatLon("USA", 39, 70, 1, distance));
    // north of every run the band still reaches the last one; the names
    // group without regard to case but make regions of their own spelling
    EXPECT_EQ(s_Name(map.FindClosestToLatLon(42, 70, 2, distance)), "afghanistan");

    // About 111.2 km divided by the scale is added before rounding: 10.4 + 5.56 gives 16 at scale
    // 20, and 10.4 + 1.11 gives 12 at scale 100. At scale 5 nothing is added, so 10.4 rounds to
    // 10.
    struct { double distance, scale; int rounded; } cases[] = {
        {0, 1.0, 111}, {10.4, 20.0, 16}, {10.4, 100.0, 12}, {10.4, 5.0, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLatLonCountryMap::AdjustAndRoundDistance(c.distance, c.scale), c.rounded);
    }
    // The member form uses the map's own scale, here 1: 10.4 + 111.2 rounds to 122.
    EXPECT_EQ(map.AdjustAndRoundDistance(10.4), 122);
    // The diagonal of one cell, from (31, 0) to (32, 1): about 111.2 km north and 94.8 km east
    // give 146.1. At scale 20 the cell side is a twentieth of that.
    EXPECT_NEAR(ErrorDistance(31, 0, 1), 146.1, 0.05);
    EXPECT_NEAR(ErrorDistance(31, 0, 20), 7.3, 0.05);
}

TEST(LatLonCountryMap, Regions)
{
    // Bounds are inclusive, so columns 0 to 2 and rows 0 to 1 make 3 x 2 = 6 cells.
    CCountryExtreme region("USA: Texas", 0, 0, 2, 1);
    EXPECT_EQ(region.GetCountry(), "USA");
    EXPECT_EQ(region.GetProvince(), "Texas");
    EXPECT_EQ(region.GetCellCount(), 6);
    // A setter moves the bound outwards and reports whether it did: 1 is not below the present 0,
    // while -1 is.
    EXPECT_FALSE(region.SetMinX(1));
    EXPECT_TRUE(region.SetMinX(-1));
    CCountryLine line("USA: Texas", 5, 0, 3, 1);
    region.AddLine(&line);
    region.AddLine(nullptr);
    // The line in row 5 adds columns 0 to 3, so 6 + 4 = 10. Rows 2 to 4 are not counted though the
    // box now spans them, nor is the column gained by SetMinX, and the null line adds nothing.
    EXPECT_EQ(region.GetCellCount(), 10);
    EXPECT_EQ(region.GetMaxY(), 5);
    EXPECT_EQ(region.GetMaxX(), 3);
    // The region now ends at column 3 and row 5. A box starting at exactly that corner overlaps;
    // one starting at column 4 and row 6 does not.
    CCountryExtreme touching("Mexico", 3, 5, 9, 9), apart("Fiji", 4, 6, 9, 9);
    EXPECT_TRUE(region.DoesOverlap(&touching));
    EXPECT_FALSE(region.DoesOverlap(&apart));
    EXPECT_FALSE(region.DoesOverlap(nullptr));

    // The bounds are equal, so position and size cannot decide and the names and the last argument
    // are what is tested.
    CCountryExtreme texas("USA: Texas", 0, 0, 0, 0), ohio("USA: Ohio", 0, 0, 0, 0),
        mexico("Mexico", 0, 0, 0, 0);
    EXPECT_TRUE(texas.PreferTo(nullptr, "", "", false));
    EXPECT_FALSE(texas.PreferTo(&ohio, " ", "", false));
    EXPECT_TRUE(texas.PreferTo(&mexico, "usa", "", false));
    EXPECT_TRUE(texas.PreferTo(&ohio, "USA", "texas", false));
    EXPECT_FALSE(ohio.PreferTo(&texas, "USA", "Texas", false));
    // The last argument lets Ohio win although Texas matches the province, but as the next line
    // shows it does not outweigh a match of the country.
    EXPECT_TRUE(ohio.PreferTo(&texas, "USA", "Texas", true));
    EXPECT_FALSE(mexico.PreferTo(&texas, "USA", "", true));
}

TEST(LatLonCountryMap, ScaleLine)
{
    std::unique_ptr<CLatLonCountryMap> water;
    // A number alone on a line sets the scale, even after the region's name. This map is local, so
    // the shared land map keeps its scale of 1.
    source_table_test::Load({{"lat_lon_water.txt", "Scaled\n2\n\t10.5\t20\t21\n"}},
                            [&water] { water.reset(new CLatLonCountryMap(true)); });
    // latitude 10.5 is row 21, longitudes 20 and 21 columns 40 and 42
    EXPECT_EQ(water->GetScale(), 2);
    EXPECT_TRUE(water->IsCountryInLatLon("Scaled", 10.5, 20.5));
    // Coordinates are multiplied by the scale and cut to a whole cell: 10.9 gives 21.8, row 21,
    // and 21.4 gives 42.8, column 42. Below, 21.6 gives column 43 and 10.4 gives row 20, both
    // outside.
    EXPECT_TRUE(water->IsCountryInLatLon("Scaled", 10.9, 21.4));
    EXPECT_FALSE(water->IsCountryInLatLon("Scaled", 10.5, 21.6));
    EXPECT_FALSE(water->IsCountryInLatLon("Scaled", 10.4, 20.5));
    // Columns 40, 41 and 42 of one row.
    EXPECT_EQ(water->GuessRegionForLatLon(10.5, 20)->GetCellCount(), 3);
}

TEST(LatLonCountryMap, MalformedNumberThrows)
{
    // The empty piece between the two tabs stands where a column number is required. That is an
    // error, unlike a row with too few pieces, which is skipped.
    EXPECT_THROW(source_table_test::Load({{"lat_lon_water.txt", "Sea\n\t10\t\t5\n"}},
                                         [] { CLatLonCountryMap water(true); }),
                 CException);
}

TEST(LatLonCountryMap, BuiltIn)
{
    std::unique_ptr<CLatLonCountryMap> land, water;
    // No files are supplied, so both maps must fall back on the built-in data.
    source_table_test::SFirstLoad load = source_table_test::Load({}, [&] {
        land.reset(new CLatLonCountryMap(false));
        water.reset(new CLatLonCountryMap(true));
    });
    source_table_test::ExpectLogLine(load,
                                     "Falling back on built-in data for latlon / water data.");
    EXPECT_EQ(land->GetScale(), 1);
    // 39.5 and 72.9 are looked up as row 39 and column 72.
    EXPECT_TRUE(land->IsCountryInLatLon("aFGHANISTAN", 39.5, 72.9));
    EXPECT_TRUE(land->IsCountryInLatLon("Russia", 78, 156));
    EXPECT_TRUE(land->IsCountryInLatLon("USA: Texas", 37, -100));
    EXPECT_TRUE(land->IsCountryInLatLon("Cyprus", 34, 32));   // two blocks, one region
    EXPECT_TRUE(land->IsCountryInLatLon("Cyprus", 35, 34));
    double distance = 0;
    EXPECT_EQ(s_Name(land->GuessRegionForLatLon(43, 1)), "Andorra");
    EXPECT_EQ(land->GuessRegionForLatLon(43, 1)->GetCellCount(), 9);
    // an enclave: the smaller region holds the point
    EXPECT_EQ(s_Name(land->GuessRegionForLatLon(-29.5, 28)), "Lesotho");
    EXPECT_EQ(s_Name(land->GuessRegionForLatLon(-29.5, 31)), "South Africa");
    // a coast: land and water both hold the cell
    EXPECT_EQ(s_Name(land->GuessRegionForLatLon(43, 14)), "Italy");
    EXPECT_EQ(s_Name(water->GuessRegionForLatLon(43, 14)), "Adriatic Sea");
    EXPECT_EQ(s_Name(water->FindClosestToLatLon(46, 11, 1, distance)), "Adriatic Sea");
    EXPECT_TRUE(water->HaveLatLonForRegion("Sea of Azov"));
    EXPECT_FALSE(water->HaveLatLonForRegion("Andorra"));
}
