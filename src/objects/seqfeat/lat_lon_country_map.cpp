/*
 * Finds which named region holds or lies near a latitude and longitude, using runs of grid cells
 * along rows of latitude. Loading takes a data file or the built-in lines and turns their text
 * into runs; x_BuildMap then sorts these, gathers them into regions and links each run to its
 * region. The same run objects sit in two arrays, ordered by name for questions about a region and
 * by position for questions about a point. Queries turn degrees into cells with m_Scale, and where
 * several regions qualify they weigh distance, region size or the caller's country and province.
 */
#include <objects/seqfeat/lat_lon_country_map.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include <util/line_reader.hpp>
#include <util/util_misc.hpp>

#include "source_text_util.hpp"
#include "value_util.hpp"

#include <algorithm>
#include <cmath>

namespace vorn {
namespace objects {

using namespace source_text;

namespace {

// These lines go through x_ReadLine just as file lines do, so they must follow the same format.
const char* const kLatLonCountryLines[] = {
#include "lat_lon_country_builtin.inc"
};

const char* const kLatLonWaterLines[] = {
#include "lat_lon_water_builtin.inc"
};

// Turns degrees into a cell number, working on the magnitude so that both signs behave alike: at
// scale 20, 12.34 gives 246 and -12.34 gives -246. Cell 0 therefore takes values from both sides
// of zero. Input beyond the clamp is treated as the limit, so latitude 95 becomes 90, cell 1800.
int s_Convert(double value, double scale, double clamp)
{
    double magnitude = std::min(std::fabs(value), clamp);
    // the 0.001 keeps a value just below a cell boundary in the cell above
    int cell = int(magnitude * scale + 0.001);
    return value < 0 ? -cell : cell;
}

double s_StrictDouble(const std::string& text)
{
    return NStr::StringToDouble(text, NStr::fS2N_PointOnly);
}

/// From the point to the nearest column of the run, on the run's row.
double s_DistanceToLine(double lat, double lon, int x, const CCountryLine& line)
{
    // When the column lies inside the run, the point's own longitude is kept and only the
    // difference in latitude counts. Otherwise the nearer end is turned back into degrees: for a
    // run from 200 to 240 at scale 20, column 190 measures to longitude 10. The column must have
    // been made with the run's scale.
    double line_lon = lon;
    if (x < line.GetMinX()) {
        line_lon = line.GetMinX() / line.GetScale();
    } else if (x > line.GetMaxX()) {
        line_lon = line.GetMaxX() / line.GetScale();
    }
    return s_GetDistanceOnGlobe(lat, lon, line.GetY() / line.GetScale(), line_lon);
}

// lower_bound passes the element first and upper_bound the value first, hence this pair of
// functions. Both must agree with the name order that x_BuildMap gives m_LinesByRegion.
bool s_NameLess(const CCountryLine* line, const std::string& name)
{
    return s_CompareNocase(line->GetRegionName(), name) < 0;
}

bool s_NameGreater(const std::string& name, const CCountryLine* line)
{
    return s_CompareNocase(name, line->GetRegionName()) < 0;
}

} // namespace

// Runs

CCountryLine::CCountryLine(const std::string& region_name, double lat, double min_lon,
                           double max_lon, double scale)
    : m_Region(nullptr),
      m_RegionName(region_name),
      m_Y(ConvertLat(lat, scale)),
      m_MinX(ConvertLon(min_lon, scale)),
      m_MaxX(ConvertLon(max_lon, scale)),
      m_Scale(scale)
{
}

// Runs and query points must pass through the same conversion, or their cells would not line up.
int CCountryLine::ConvertLat(double value, double scale)
{
    return s_Convert(value, scale, 90.0);
}

int CCountryLine::ConvertLon(double value, double scale)
{
    return s_Convert(value, scale, 180.0);
}

// Regions

CCountryExtreme::CCountryExtreme(const std::string& region_name, int min_x, int min_y,
                                 int max_x, int max_y)
    : m_RegionName(region_name),
      m_MinX(min_x), m_MinY(min_y), m_MaxX(max_x), m_MaxY(max_y),
      m_CellCount((max_y - min_y + 1) * (max_x - min_x + 1))
{
    // "USA: Alaska" splits into country "USA" and province "Alaska". Without a colon the whole
    // name is the country and the province stays empty.
    size_t colon = region_name.find(':');
    if (colon == std::string::npos) {
        m_Country = region_name;
    } else {
        m_Country = NStr::TruncateSpaces(region_name.substr(0, colon));
        m_Province = NStr::TruncateSpaces(region_name.substr(colon + 1));
    }
}

// The four setters only ever widen the box, and report whether they did.
bool CCountryExtreme::SetMinX(int min_x)
{
    if (min_x < m_MinX) {
        m_MinX = min_x;
        return true;
    }
    return false;
}

bool CCountryExtreme::SetMaxX(int max_x)
{
    if (max_x > m_MaxX) {
        m_MaxX = max_x;
        return true;
    }
    return false;
}

bool CCountryExtreme::SetMinY(int min_y)
{
    if (min_y < m_MinY) {
        m_MinY = min_y;
        return true;
    }
    return false;
}

bool CCountryExtreme::SetMaxY(int max_y)
{
    if (max_y > m_MaxY) {
        m_MaxY = max_y;
        return true;
    }
    return false;
}

// Widens the box to take in the run and adds the run's cells, both ends included: columns 200 to
// 240 add 41. The count is thus a sum over runs, not the area of the box, and serves as the
// region's size when candidates compete.
void CCountryExtreme::AddLine(const CCountryLine* line)
{
    if (!line) {
        return;
    }
    SetMinX(line->GetMinX());
    SetMaxX(line->GetMaxX());
    SetMinY(line->GetY());
    SetMaxY(line->GetY());
    m_CellCount += line->GetMaxX() - line->GetMinX() + 1;
}

// The limits are inclusive, so boxes that share just one edge cell overlap. A null argument gives
// false.
bool CCountryExtreme::DoesOverlap(const CCountryExtreme* other) const
{
    return other && m_MaxX >= other->m_MinX && m_MinX <= other->m_MaxX &&
           m_MaxY >= other->m_MinY && m_MinY <= other->m_MaxY;
}

// Decides whether this region beats the other one. A match with the wanted country outranks
// prefer_this, and when both countries match, a province matched by this region alone does too.
// Where the names do not settle it, the caller's prefer_this stands.
bool CCountryExtreme::PreferTo(const CCountryExtreme* other, const std::string& country,
                               const std::string& province, bool prefer_this) const
{
    if (!other) {
        return true;
    }
    if (IsBlank(country)) {
        return prefer_this;
    }
    if (EqualNocase(m_Country, country)) {
        if (!EqualNocase(other->m_Country, country)) {
            return true;
        }
        if (IsBlank(province) || !EqualNocase(m_Province, province)) {
            return prefer_this;
        }
        return !EqualNocase(other->m_Province, province) || prefer_this;
    }
    return EqualNocase(other->m_Country, country) ? false : prefer_this;
}

// The map

CLatLonCountryMap::CLatLonCountryMap(bool is_water)
    : m_Scale(20)
{
    try {
        // The data file takes precedence; the built-in lines are used only when x_InitFromFile
        // returns false.
        if (is_water) {
            if (!x_InitFromFile("lat_lon_water.txt")) {
                x_InitFromDefaultList(kLatLonWaterLines,
                                      int(sizeof(kLatLonWaterLines) / sizeof(kLatLonWaterLines[0])));
            }
        } else if (!x_InitFromFile("lat_lon_country.txt")) {
            x_InitFromDefaultList(kLatLonCountryLines,
                                  int(sizeof(kLatLonCountryLines) / sizeof(kLatLonCountryLines[0])));
        }
    } catch (...) {
        // A constructor that throws never reaches the destructor, so the runs read so far have to
        // be deleted here.
        for (CCountryLine* line : m_LinesByRegion) {
            delete line;
        }
        throw;
    }
    x_BuildMap();
}

CLatLonCountryMap::~CLatLonCountryMap(void)
{
    // m_LinesByRegion owns the runs. m_LinesByPosition holds the same pointers and must not be
    // deleted as well.
    for (CCountryLine* line : m_LinesByRegion) {
        delete line;
    }
    for (CCountryExtreme* region : m_Regions) {
        delete region;
    }
}

// False means that no file was found or opened, and it sends the constructor to the built-in
// lines. Once the file is open the result is true, however many runs it yields.
bool CLatLonCountryMap::x_InitFromFile(const std::string& file_name)
{
    const std::string path = g_FindDataFile(file_name);
    if (IsBlank(path)) {
        return false;
    }
    LOG_POST("Reading from " + file_name + " for latlon/water data.");
    CRef<ILineReader> reader;
    try {
        reader = ILineReader::New(path);
    } catch (const std::exception&) {
        return false;
    }
    if (!reader) {
        return false;
    }
    m_Scale = 20;
    std::string current_name;
    while (!reader->AtEOF()) {
        // The reader has to be advanced before each line is fetched.
        ++*reader;
        x_ReadLine(**reader, current_name);
    }
    return true;
}

void CLatLonCountryMap::x_InitFromDefaultList(const char* const* list, int num)
{
    LOG_POST("Falling back on built-in data for latlon / water data.");
    // Runs already loaded are dropped and the scale is reset, so the built-in data never mixes
    // with earlier content.
    for (CCountryLine* line : m_LinesByRegion) {
        delete line;
    }
    m_LinesByRegion.clear();
    m_Scale = 20;
    std::string current_name;
    for (int i = 0; i < num; ++i) {
        x_ReadLine(list[i] ? list[i] : "", current_name);
    }
}

// Reads one line according to its first character: a dash marks a line to skip, a letter starts a
// new region name, a digit sets the scale, and anything else is taken as tab-separated runs. The
// name and the scale carry over to the lines that follow.
void CLatLonCountryMap::x_ReadLine(const std::string& line, std::string& current_name)
{
    if (line.empty() || line[0] == '-') {
        return;
    }
    if (IsAlpha(line[0])) {
        current_name = line;
        return;
    }
    if (IsDigit(line[0])) {
        // Runs keep the scale in force when they were read, while queries use the final m_Scale.
        // The scale line therefore has to come before the runs, with one scale for the whole
        // table.
        m_Scale = s_StrictDouble(line);
        return;
    }
    // Empty pieces are kept because a line that starts with a tab has an empty first piece, and
    // the latitude is expected in the second.
    std::vector<std::string> pieces = SplitKeepEmpty(line, '\t');
    if (pieces.size() < 4) {
        return;
    }
    double lat = s_StrictDouble(pieces[1]);
    // After the latitude come pairs of west and east. At scale 20, latitude 10.5 with 20, 21.5,
    // 30, 31 gives row 210 with runs 400 to 430 and 600 to 620. A last value without a partner is
    // ignored.
    for (size_t i = 2; i + 1 < pieces.size(); i += 2) {
        double west = s_StrictDouble(pieces[i]);
        double east = s_StrictDouble(pieces[i + 1]);
        m_LinesByRegion.push_back(new CCountryLine(current_name, lat, west, east, m_Scale));
    }
}

// Must run once, after loading: it fills in the region pointers, m_Regions and m_LinesByPosition,
// on which the queries depend.
void CLatLonCountryMap::x_BuildMap(void)
{
    // grouped by name in any case; a group keeps its load order among runs
    // of the same cell
    std::stable_sort(m_LinesByRegion.begin(), m_LinesByRegion.end(),
        [](const CCountryLine* a, const CCountryLine* b) {
            int c = s_CompareNocase(a->GetRegionName(), b->GetRegionName());
            if (c != 0) {
                return c < 0;
            }
            return s_CompareTwoLinesByLatLonOnly(a, b);
        });
    m_LinesByPosition.reserve(m_LinesByRegion.size());
    CCountryExtreme* last = nullptr;
    for (CCountryLine* line : m_LinesByRegion) {
        // Runs of one name are neighbours after the sort, so comparing with the last region is
        // enough to tell where a new one starts.
        if (last && line->GetRegionName() == last->GetRegionName()) {
            last->AddLine(line);
        } else {
            last = new CCountryExtreme(line->GetRegionName(), line->GetMinX(), line->GetY(),
                                       line->GetMaxX(), line->GetY());
            // Regions are appended in the name order of the runs, which is what lets
            // x_FindCountryExtreme use a binary search.
            m_Regions.push_back(last);
        }
        line->m_Region = last;
        m_LinesByPosition.push_back(line);
    }
    std::sort(m_LinesByPosition.begin(), m_LinesByPosition.end(),
              s_CompareTwoLinesByLatLonThenCountry);
}

// Gives the index of the first run on row y or a higher one. With rows 10, 10, 12, row 11 gives
// index 2. Row 15 also gives 2, since past the end the last index is returned, so a caller that
// needs an exact row must check it.
size_t CLatLonCountryMap::x_GetLatStartIndex(int y) const
{
    auto it = std::lower_bound(m_LinesByPosition.begin(), m_LinesByPosition.end(), y,
        [](const CCountryLine* line, int row) { return line->GetY() < row; });
    if (it == m_LinesByPosition.end()) {
        return m_LinesByPosition.empty() ? 0 : m_LinesByPosition.size() - 1;
    }
    return size_t(it - m_LinesByPosition.begin());
}

// Ignores letter case and returns null for a blank or unknown name. The region stays owned by the
// map.
const CCountryExtreme* CLatLonCountryMap::x_FindCountryExtreme(
    const std::string& region_name) const
{
    if (IsBlank(region_name)) {
        return nullptr;
    }
    auto it = std::lower_bound(m_Regions.begin(), m_Regions.end(), region_name,
        [](const CCountryExtreme* region, const std::string& name) {
            return s_CompareNocase(region->GetRegionName(), name) < 0;
        });
    if (it != m_Regions.end() && EqualNocase((*it)->GetRegionName(), region_name)) {
        return *it;
    }
    return nullptr;
}

bool CLatLonCountryMap::HaveLatLonForRegion(const std::string& region_name) const
{
    return x_FindCountryExtreme(region_name) != nullptr;
}

// Tests the single cell of the point against the runs of that name, with no tolerance for near
// misses. An unknown name gives an empty range and so false.
bool CLatLonCountryMap::IsCountryInLatLon(const std::string& region_name, double lat,
                                          double lon) const
{
    int x = CCountryLine::ConvertLon(lon, m_Scale);
    int y = CCountryLine::ConvertLat(lat, m_Scale);
    auto first = std::lower_bound(m_LinesByRegion.begin(), m_LinesByRegion.end(),
                                  region_name, s_NameLess);
    auto last = std::upper_bound(first, m_LinesByRegion.end(), region_name, s_NameGreater);
    for (auto it = first; it != last; ++it) {
        if ((*it)->GetY() == y && (*it)->GetMinX() <= x && x <= (*it)->GetMaxX()) {
            return true;
        }
    }
    return false;
}

// Considers only runs that contain the point's cell, and returns null when there is none; nearby
// regions are the business of FindClosestToLatLon.
const CCountryExtreme* CLatLonCountryMap::GuessRegionForLatLon(
    double lat, double lon, const std::string& country, const std::string& province) const
{
    if (m_LinesByPosition.empty()) {
        return nullptr;
    }
    int x = CCountryLine::ConvertLon(lon, m_Scale);
    int y = CCountryLine::ConvertLat(lat, m_Scale);
    const CCountryExtreme* best = nullptr;
    for (size_t i = x_GetLatStartIndex(y);
         i < m_LinesByPosition.size() && m_LinesByPosition[i]->GetY() == y; ++i) {
        const CCountryLine* line = m_LinesByPosition[i];
        if (line->GetMinX() > x || x > line->GetMaxX()) {
            continue;
        }
        const CCountryExtreme* candidate = line->GetRegion();
        if (!best) {
            // The last argument favours the smaller region when the names do not decide: with 5000
            // cells in best and 300 in the candidate, 300 >= 5000 is false and the candidate takes
            // over. Equal sizes keep the earlier one.
            best = candidate;
        } else if (!best->PreferTo(candidate, country, province,
                                   candidate->GetCellCount() >= best->GetCellCount())) {
            best = candidate;
        }
    }
    return best;
}

namespace {

/// The runs of the band around a point, in position order.
template <typename TVisit>
void s_ScanBand(const std::vector<CCountryLine*>& lines, size_t start, int x, int y,
                int delta, TVisit visit)
{
    // The loop can stop at the first row above the band because the runs are sorted by row.
    // Columns need a test for each run, as a long run may start far to the west and still reach
    // the band.
    for (size_t i = start; i < lines.size() && lines[i]->GetY() <= y + delta; ++i) {
        const CCountryLine* line = lines[i];
        if (line->GetMaxX() >= x - delta && line->GetMinX() <= x + delta) {
            visit(*line);
        }
    }
}

} // namespace

// Returns the region of the nearest run visited in the band. When nothing is found the distance is
// 0, the same as for a direct hit, so the caller must check the pointer.
const CCountryExtreme* CLatLonCountryMap::FindClosestToLatLon(double lat, double lon,
                                                              double range,
                                                              double& distance) const
{
    distance = 0;
    if (m_LinesByPosition.empty()) {
        return nullptr;
    }
    int x = CCountryLine::ConvertLon(lon, m_Scale);
    int y = CCountryLine::ConvertLat(lat, m_Scale);
    // The range is in degrees and becomes a number of cells: 2.5 at scale 20 gives 50 on each side
    // of the point.
    int delta = int(range * m_Scale + 0.001);
    const CCountryExtreme* best = nullptr;
    double best_distance = 0;
    s_ScanBand(m_LinesByPosition, x_GetLatStartIndex(y - delta), x, y, delta,
        [&](const CCountryLine& line) {
            double d = s_DistanceToLine(lat, lon, x, line);
            const CCountryExtreme* region = line.GetRegion();
            if (!best || d < best_distance) {
                best = region;
                // At equal distance the region with fewer cells wins, and with equal counts one
                // that names a province replaces one that does not.
                best_distance = d;
            } else if (d == best_distance &&
                       (region->GetCellCount() < best->GetCellCount() ||
                        (region->GetCellCount() == best->GetCellCount() &&
                         IsBlank(best->GetProvince()) && !IsBlank(region->GetProvince())))) {
                best = region;
            }
        });
    distance = best_distance;
    return best;
}

// Tells whether the named region is the nearest. At equal distance it wins over a smaller region,
// which is where this differs from FindClosestToLatLon. With no run to consider, only an empty
// name gives true.
bool CLatLonCountryMap::IsClosestToLatLon(const std::string& region_name, double lat,
                                          double lon, double range, double& distance) const
{
    distance = 0;
    if (m_LinesByPosition.empty()) {
        return region_name.empty();
    }
    int x = CCountryLine::ConvertLon(lon, m_Scale);
    int y = CCountryLine::ConvertLat(lat, m_Scale);
    int delta = int(range * m_Scale + 0.001);
    std::string kept;
    bool have = false;
    double kept_distance = 0;
    int kept_cells = -1;
    s_ScanBand(m_LinesByPosition, x_GetLatStartIndex(y - delta), x, y, delta,
        [&](const CCountryLine& line) {
            double d = s_DistanceToLine(lat, lon, x, line);
            if (!have || d < kept_distance) {
                have = true;
                kept = line.GetRegionName();
                kept_distance = d;
                if (const CCountryExtreme* region = x_FindCountryExtreme(kept)) {
                    kept_cells = region->GetCellCount();
                }
            } else if (d == kept_distance && region_name != kept &&
                       line.GetRegionName() != kept) {
                const CCountryExtreme* region = x_FindCountryExtreme(line.GetRegionName());
                if (region && (region->GetCellCount() < kept_cells ||
                               line.GetRegionName() == region_name)) {
                    kept = line.GetRegionName();
                    kept_cells = region->GetCellCount();
                }
            }
        });
    distance = kept_distance;
    // This comparison is exact, so the caller must spell the name in the same letter case as the
    // data.
    return kept == region_name;
}

// Finds the nearest run among regions of the given country, and of the given province unless that
// is blank. Here a miss is reported as null with distance -1, not 0. Ties keep the run that comes
// first by position.
const CCountryExtreme* CLatLonCountryMap::IsNearLatLon(double lat, double lon, double range,
                                                       double& distance,
                                                       const std::string& country,
                                                       const std::string& province) const
{
    distance = -1;
    if (m_LinesByPosition.empty()) {
        return nullptr;
    }
    int x = CCountryLine::ConvertLon(lon, m_Scale);
    int y = CCountryLine::ConvertLat(lat, m_Scale);
    int delta = int(range * m_Scale + 0.001);
    const CCountryExtreme* best = nullptr;
    double best_distance = -1;
    s_ScanBand(m_LinesByPosition, x_GetLatStartIndex(y - delta), x, y, delta,
        [&](const CCountryLine& line) {
            const CCountryExtreme* region = line.GetRegion();
            if (!EqualNocase(region->GetCountry(), country) ||
                (!IsBlank(province) && !EqualNocase(region->GetProvince(), province))) {
                return;
            }
            double d = s_DistanceToLine(lat, lon, x, line);
            if (!best || d < best_distance) {
                best = region;
                best_distance = d;
            }
        });
    distance = best_distance;
    return best;
}

// Compares bounding boxes, not the cells themselves, so two regions can overlap here without
// sharing a cell. An unknown name gives false.
bool CLatLonCountryMap::DoCountryBoxesOverlap(const std::string& region_name1,
                                              const std::string& region_name2) const
{
    const CCountryExtreme* a = x_FindCountryExtreme(region_name1);
    const CCountryExtreme* b = x_FindCountryExtreme(region_name2);
    return a && b && a->DoesOverlap(b);
}

int CLatLonCountryMap::AdjustAndRoundDistance(double distance) const
{
    return AdjustAndRoundDistance(distance, m_Scale);
}

// Adds a correction chosen by scale and rounds to the nearest whole number: 10.2 at scale 20 gives
// 10.2 + 5.56 + 0.5 = 16.26, so 16. The corrections shrink with the cell size, as 111.19 / 20 is
// about 5.56 and 111.19 / 100 about 1.11. Other scales are only rounded. A distance of -1 from
// IsNearLatLon must be filtered out first, since at scale 20 it would become 5.
int CLatLonCountryMap::AdjustAndRoundDistance(double distance, double scale)
{
    double correction = 0;
    if (scale < 1.1) {
        correction = 111.19;
    } else if (scale > 19.5 && scale < 20.5) {
        correction = 5.56;
    } else if (scale > 99.5 && scale < 100.5) {
        correction = 1.11;
    }
    return int(distance + correction + 0.5);
}

// Measures from the point to the one a full cell further in both directions, which at scale 20 is
// 0.05 degrees each way. The scale must not be zero.
double ErrorDistance(double lat, double lon, double scale)
{
    return s_GetDistanceOnGlobe(lat, lon, lat + 1.0 / scale, lon + 1.0 / scale);
}

bool CLatLonCountryMap::s_CompareTwoLinesByLatLonOnly(const CCountryLine* x,
                                                      const CCountryLine* y)
{
    if (x->m_Y != y->m_Y) {
        return x->m_Y < y->m_Y;
    }
    return x->m_MinX < y->m_MinX;
}

// Row comes first because x_GetLatStartIndex and s_ScanBand rely on ascending rows. The later keys
// give runs that start in the same cell a settled order, the shorter run first and then by name,
// so ties in the queries do not depend on load order.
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

// Gives the same order as the sort in x_BuildMap: name in any letter case, then row, then first
// column.
bool CLatLonCountryMap::s_CompareTwoLinesByCountry(const CCountryLine* x,
                                                   const CCountryLine* y)
{
    int c = s_CompareNocase(x->m_RegionName, y->m_RegionName);
    if (c != 0) {
        return c < 0;
    }
    return s_CompareTwoLinesByLatLonOnly(x, y);
}

} // namespace objects
} // namespace vorn
