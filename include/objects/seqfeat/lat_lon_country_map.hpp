#ifndef OBJECTS_SEQFEAT___LAT_LON_COUNTRY_MAP__HPP
#define OBJECTS_SEQFEAT___LAT_LON_COUNTRY_MAP__HPP

/// @file lat_lon_country_map.hpp
/// Regions of the globe as runs of grid cells: one run of a region per
/// latitude row, and the orders in which the map keeps them.

#include <string>

namespace vorn {
namespace objects {

/// One run of cells of a region in one latitude row.
class CCountryLine
{
public:
    /// Converts the degrees to grid positions with `scale` cells a degree.
    CCountryLine(const std::string& region_name, double lat, double min_lon,
                 double max_lon, double scale);

    /// The row of a latitude: |lat| clamped to 90, times the scale, plus
    /// 0.001, truncated, with the sign of the latitude.
    static int ConvertLat(double value, double scale);
    /// The column of a longitude, clamped to 180.
    static int ConvertLon(double value, double scale);

private:
    friend class CLatLonCountryMap;

    std::string m_RegionName;
    int         m_Y;      ///< latitude row
    int         m_MinX;   ///< western column, inclusive
    int         m_MaxX;   ///< eastern column, inclusive
};

class CLatLonCountryMap
{
public:
    /// By row, then western column.
    static bool s_CompareTwoLinesByLatLonOnly(const CCountryLine* x, const CCountryLine* y);
    /// By row, western column, eastern column, then region name in any case.
    static bool s_CompareTwoLinesByLatLonThenCountry(const CCountryLine* x,
                                                     const CCountryLine* y);
};

} // namespace objects
} // namespace vorn

#endif
