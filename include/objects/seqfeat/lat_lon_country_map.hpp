#ifndef OBJECTS_SEQFEAT___LAT_LON_COUNTRY_MAP__HPP
#define OBJECTS_SEQFEAT___LAT_LON_COUNTRY_MAP__HPP

/// @file lat_lon_country_map.hpp
/// Regions of the globe as runs of grid cells: one run of a region per
/// latitude row, the regions with their bounding boxes, and the map that
/// answers which region holds or lies near a point.

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CCountryExtreme;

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

    const std::string& GetRegionName(void) const { return m_RegionName; }
    const CCountryExtreme* GetRegion(void) const { return m_Region; }
    int GetY(void) const { return m_Y; }
    int GetMinX(void) const { return m_MinX; }
    int GetMaxX(void) const { return m_MaxX; }
    double GetScale(void) const { return m_Scale; }

private:
    friend class CLatLonCountryMap;

    int x_ConvertLat(double value) const { return ConvertLat(value, m_Scale); }
    int x_ConvertLon(double value) const { return ConvertLon(value, m_Scale); }

    CCountryExtreme* m_Region;   ///< not owned
    std::string m_RegionName;
    int         m_Y;      ///< latitude row
    int         m_MinX;   ///< western column, inclusive
    int         m_MaxX;   ///< eastern column, inclusive
    double      m_Scale;
};

/// One region: its name split at the first ":", its bounding box in cells
/// and the number of cells it covers.
class CCountryExtreme
{
public:
    CCountryExtreme(const std::string& region_name, int min_x, int min_y, int max_x,
                    int max_y);

    const std::string& GetRegionName(void) const { return m_RegionName; }
    const std::string& GetCountry(void) const { return m_Country; }
    const std::string& GetProvince(void) const { return m_Province; }
    int GetMinX(void) const { return m_MinX; }
    int GetMinY(void) const { return m_MinY; }
    int GetMaxX(void) const { return m_MaxX; }
    int GetMaxY(void) const { return m_MaxY; }
    int GetCellCount(void) const { return m_CellCount; }

    // Each widens the box only; true when it changed it.
    bool SetMinX(int min_x);
    bool SetMaxX(int max_x);
    bool SetMinY(int min_y);
    bool SetMaxY(int max_y);

    /// Widens the box to the run and counts its cells.
    void AddLine(const CCountryLine* line);
    /// The two closed boxes intersect.
    bool DoesOverlap(const CCountryExtreme* other) const;
    /// Whether this region is kept rather than `other` for a point claimed
    /// to lie in `country` (and `province`); `prefer_this` breaks the cases
    /// the names do not decide.
    bool PreferTo(const CCountryExtreme* other, const std::string& country,
                  const std::string& province, bool prefer_this) const;

private:
    std::string m_RegionName;
    std::string m_Country;
    std::string m_Province;
    int m_MinX;
    int m_MinY;
    int m_MaxX;
    int m_MaxY;
    int m_CellCount;
};

/// The land or the water regions of the globe, from "lat_lon_country.txt"
/// or "lat_lon_water.txt", else from the built-in raster.
class CLatLonCountryMap
{
public:
    explicit CLatLonCountryMap(bool is_water);
    ~CLatLonCountryMap(void);

    /// A run of exactly that region (any case) covers the point's cell.
    bool IsCountryInLatLon(const std::string& region_name, double lat, double lon) const;
    /// The region covering the point that the claim prefers; null for none.
    const CCountryExtreme* GuessRegionForLatLon(double lat, double lon,
                                                const std::string& country = std::string(),
                                                const std::string& province = std::string()) const;
    /// The closest region within `range` degrees; distance 0 when none.
    const CCountryExtreme* FindClosestToLatLon(double lat, double lon, double range,
                                               double& distance) const;
    bool IsClosestToLatLon(const std::string& region_name, double lat, double lon,
                           double range, double& distance) const;
    /// The closest region of the country (and province) within `range`
    /// degrees; distance -1 when none.
    const CCountryExtreme* IsNearLatLon(double lat, double lon, double range,
                                        double& distance, const std::string& country,
                                        const std::string& province = std::string()) const;
    bool DoCountryBoxesOverlap(const std::string& region_name1,
                               const std::string& region_name2) const;
    bool HaveLatLonForRegion(const std::string& region_name) const;

    /// Kilometres rounded, with the cell size of the scale added.
    int AdjustAndRoundDistance(double distance) const;
    static int AdjustAndRoundDistance(double distance, double scale);
    double GetScale(void) const { return m_Scale; }

    /// By row, then western column.
    static bool s_CompareTwoLinesByLatLonOnly(const CCountryLine* x, const CCountryLine* y);
    /// By row, western column, eastern column, then region name in any case.
    static bool s_CompareTwoLinesByLatLonThenCountry(const CCountryLine* x,
                                                     const CCountryLine* y);
    /// By region name in any case, then row and western column.
    static bool s_CompareTwoLinesByCountry(const CCountryLine* x, const CCountryLine* y);

private:
    CLatLonCountryMap(const CLatLonCountryMap&) = delete;
    CLatLonCountryMap& operator=(const CLatLonCountryMap&) = delete;

    bool x_InitFromFile(const std::string& file_name);
    void x_InitFromDefaultList(const char* const* list, int num);
    void x_ReadLine(const std::string& line, std::string& current_name);
    void x_BuildMap(void);
    size_t x_GetLatStartIndex(int y) const;
    const CCountryExtreme* x_FindCountryExtreme(const std::string& region_name) const;

    std::vector<CCountryLine*>    m_LinesByRegion;     ///< owning
    std::vector<CCountryLine*>    m_LinesByPosition;   ///< not owning
    double                        m_Scale;
    std::vector<CCountryExtreme*> m_Regions;           ///< owning
};

/// The size in kilometres of one cell's diagonal at the point.
double ErrorDistance(double lat, double lon, double scale);

/// What the land and water maps say about one point.
class CLatLonCountryId
{
public:
    enum EClassificationFlags {
        fCountryMatch         = 1,
        fProvinceMatch        = 2,
        fWaterMatch           = 4,
        fClosestCountryMatch  = 16,
        fClosestProvinceMatch = 32,
        fClosestWaterMatch    = 64
    };

    CLatLonCountryId(float lat, float lon);

    float GetLat(void) const { return m_Lat; }
    void SetLat(float lat) { m_Lat = lat; }
    float GetLon(void) const { return m_Lon; }
    void SetLon(float lon) { m_Lon = lon; }
    const std::string& GetLandRegion(void) const { return m_LandRegion; }
    void SetLandRegion(const std::string& s) { m_LandRegion = s; }
    const std::string& GetLandCountry(void) const { return m_LandCountry; }
    void SetLandCountry(const std::string& s) { m_LandCountry = s; }
    const std::string& GetLandProvince(void) const { return m_LandProvince; }
    void SetLandProvince(const std::string& s) { m_LandProvince = s; }
    const std::string& GetWaterRegion(void) const { return m_WaterRegion; }
    void SetWaterRegion(const std::string& s) { m_WaterRegion = s; }
    const std::string& GetNearestRegion(void) const { return m_NearestRegion; }
    void SetNearestRegion(const std::string& s) { m_NearestRegion = s; }
    const std::string& GetNearestCountry(void) const { return m_NearestCountry; }
    void SetNearestCountry(const std::string& s) { m_NearestCountry = s; }
    const std::string& GetNearestProvince(void) const { return m_NearestProvince; }
    void SetNearestProvince(const std::string& s) { m_NearestProvince = s; }
    const std::string& GetNearestWater(void) const { return m_NearestWater; }
    void SetNearestWater(const std::string& s) { m_NearestWater = s; }
    const std::string& GetClaimRegion(void) const { return m_ClaimRegion; }
    void SetClaimRegion(const std::string& s) { m_ClaimRegion = s; }
    int GetNearestDistance(void) const { return m_NearestDistance; }
    void SetNearestDistance(int d) { m_NearestDistance = d; }
    int GetNearestWaterDistance(void) const { return m_NearestWaterDistance; }
    void SetNearestWaterDistance(int d) { m_NearestWaterDistance = d; }
    int GetClaimDistance(void) const { return m_ClaimDistance; }
    void SetClaimDistance(int d) { m_ClaimDistance = d; }

    /// EClassificationFlags of the record against the claim; may take the
    /// nearest region as the containing one.
    int Classify(const std::string& country, const std::string& province);

private:
    float m_Lat;
    float m_Lon;
    std::string m_LandRegion;
    std::string m_LandCountry;
    std::string m_LandProvince;
    std::string m_WaterRegion;
    std::string m_NearestRegion;
    std::string m_NearestCountry;
    std::string m_NearestProvince;
    std::string m_NearestWater;
    std::string m_ClaimRegion;
    int m_NearestDistance;
    int m_NearestWaterDistance;
    int m_ClaimDistance;
};

} // namespace objects
} // namespace vorn

#endif
