#include <objects/seqfeat/lat_lon_country_map.hpp>

#include "value_util.hpp"

#include <algorithm>
#include <cmath>

namespace vorn {
namespace objects {

namespace {

int s_Convert(double value, double scale, double clamp)
{
    double magnitude = std::min(std::fabs(value), clamp);
    // the 0.001 keeps a value just below a cell boundary in the cell above
    int cell = int(magnitude * scale + 0.001);
    return value < 0 ? -cell : cell;
}

} // namespace

CCountryLine::CCountryLine(const std::string& region_name, double lat, double min_lon,
                           double max_lon, double scale)
    : m_RegionName(region_name),
      m_Y(ConvertLat(lat, scale)),
      m_MinX(ConvertLon(min_lon, scale)),
      m_MaxX(ConvertLon(max_lon, scale))
{
}

int CCountryLine::ConvertLat(double value, double scale)
{
    return s_Convert(value, scale, 90.0);
}

int CCountryLine::ConvertLon(double value, double scale)
{
    return s_Convert(value, scale, 180.0);
}

bool CLatLonCountryMap::s_CompareTwoLinesByLatLonOnly(const CCountryLine* x,
                                                      const CCountryLine* y)
{
    if (x->m_Y != y->m_Y) {
        return x->m_Y < y->m_Y;
    }
    return x->m_MinX < y->m_MinX;
}

bool CLatLonCountryMap::s_CompareTwoLinesByLatLonThenCountry(const CCountryLine* x,
                                                             const CCountryLine* y)
{
    if (x->m_Y != y->m_Y) {
        return x->m_Y < y->m_Y;
    }
    if (x->m_MinX != y->m_MinX) {
        return x->m_MinX < y->m_MinX;
    }
    if (x->m_MaxX != y->m_MaxX) {
        return x->m_MaxX < y->m_MaxX;
    }
    return s_CompareNocase(x->m_RegionName, y->m_RegionName) < 0;
}

} // namespace objects
} // namespace vorn
