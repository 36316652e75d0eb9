// The latitude-longitude of a source checked against its country with the
// land and water maps.

#include <objects/seqfeat/SubSource.hpp>
#include <objects/seqfeat/lat_lon_country_map.hpp>
#include <corelib/vornmtx.hpp>

#include "source_text_util.hpp"

#include <atomic>
#include <map>

namespace vorn {
namespace objects {

using namespace source_text;

// Checks a claimed country or sea name against coordinates and returns a message when the two
// disagree, or an empty string when they agree or cannot be compared. ValidateLatLonCountry builds
// the two shared maps on first use, parses both inputs and tries quick acceptance. It then has
// x_CalculateLatLonId collect what lies at or near the point, and Classify turns that record into
// match flags. Those flags, with the record's land, water, nearest and claimed regions, select the
// message and error code. x_CalculateLatLonId dereferences both maps without a check, so they must
// exist before it is called.
std::unique_ptr<CLatLonCountryMap> CSubSource::m_LatLonCountryMap;
std::unique_ptr<CLatLonCountryMap> CSubSource::m_LatLonWaterMap;

namespace {

// Set after both maps are in place, so later calls can skip the mutex. The pointers themselves are
// not atomic; this flag is what makes reading them without the lock valid.
std::atomic<bool> s_LatLonMapsBuilt(false);
DEFINE_STATIC_FAST_MUTEX(s_LatLonMapsMutex);

// Case is ignored in region names. Two empty strings compare equal, which is why Classify tests
// some fields with IsBlank before comparing them.
bool s_Equal(const std::string& a, const std::string& b)
{
    return EqualNocase(a, b);
}

typedef std::map<std::string, std::string, PNocase> TWaterToOcean;

// Gives the larger body of water for a named sea. The lookup climbs one level: "Sea of Azov"
// yields "Black Sea", and "Black Sea" would need a second lookup to reach "Mediterranean Sea".
const TWaterToOcean& s_WaterToOcean(void)
{
    // A function-local static is built once, on first call, even when several threads arrive
    // together.
    static const TWaterToOcean s_Map = [] {
        static const char* const kBodies[][2] = {
            {"Mediterranean Sea", "Adriatic Sea"}, {"Mediterranean Sea", "Aegean Sea"},
            {"Mediterranean Sea", "Alboran Sea"}, {"Mediterranean Sea", "Balearic Sea"},
            {"Mediterranean Sea", "Black Sea"}, {"Mediterranean Sea", "Ionian Sea"},
            {"Mediterranean Sea", "Ligurian Sea"}, {"Mediterranean Sea", "Myrtoan Sea"},
            {"Mediterranean Sea", "Sea of Crete"}, {"Mediterranean Sea", "Thracian Sea"},
            {"Mediterranean Sea", "Tyrrhenian Sea"},
            {"Indian Ocean", "Andaman Sea"}, {"Indian Ocean", "Arabian Sea"},
            {"Indian Ocean", "Bay of Bengal"}, {"Indian Ocean", "Erythraean Sea"},
            {"Indian Ocean", "Java Sea"}, {"Indian Ocean", "Laccadive Sea"},
            {"Indian Ocean", "Persian Gulf"}, {"Indian Ocean", "Red Sea"},
            {"Indian Ocean", "Sea of Zanj"}, {"Indian Ocean", "Sethusamudram"},
            {"Indian Ocean", "Timor Sea"},
            {"Atlantic Ocean", "Argentine Sea"}, {"Atlantic Ocean", "Baffin Bay"},
            {"Atlantic Ocean", "Baltic Sea"}, {"Atlantic Ocean", "Caribbean Sea"},
            {"Atlantic Ocean", "Champlain Sea"}, {"Atlantic Ocean", "Davis Strait"},
            {"Atlantic Ocean", "English Channel"}, {"Atlantic Ocean", "Gulf of Mexico"},
            {"Atlantic Ocean", "Irish Sea"}, {"Atlantic Ocean", "Irminger Sea"},
            {"Atlantic Ocean", "James Bay"}, {"Atlantic Ocean", "Labrador Sea"},
            {"Atlantic Ocean", "North Sea"}, {"Atlantic Ocean", "Norwegian Sea"},
            {"Atlantic Ocean", "Sargasso Sea"}, {"Atlantic Ocean", "Sea of the Hebrides"},
            {"Atlantic Ocean", "Seas of Greenland"},
            {"Pacific Ocean", "Ariake Sea"}, {"Pacific Ocean", "Bering Sea"},
            {"Pacific Ocean", "Bismarck Sea"}, {"Pacific Ocean", "Bohai Sea"},
            {"Pacific Ocean", "Celebes Sea"}, {"Pacific Ocean", "Chilean Sea"},
            {"Pacific Ocean", "China Seas"}, {"Pacific Ocean", "Coral Sea"},
            {"Pacific Ocean", "East China Sea"}, {"Pacific Ocean", "Gulf of Thailand"},
            {"Pacific Ocean", "Gulf of Tonkin"}, {"Pacific Ocean", "Koro Sea"},
            {"Pacific Ocean", "Philippine Sea"}, {"Pacific Ocean", "Salish Sea"},
            {"Pacific Ocean", "Sea of Chiloe"}, {"Pacific Ocean", "Sea of Japan"},
            {"Pacific Ocean", "Sea of Okhotsk"}, {"Pacific Ocean", "Sibutu Passage"},
            {"Pacific Ocean", "Solomon Sea"}, {"Pacific Ocean", "South China Sea"},
            {"Pacific Ocean", "Sulu Sea"}, {"Pacific Ocean", "Tasman Sea"},
            {"Pacific Ocean", "Yellow Sea"},
            {"Arctic Ocean", "Barents Sea"}, {"Arctic Ocean", "Beaufort Sea"},
            {"Arctic Ocean", "Chukchi Sea"}, {"Arctic Ocean", "East Siberian Sea"},
            {"Arctic Ocean", "Greenland Sea"}, {"Arctic Ocean", "Hudson Bay"},
            {"Arctic Ocean", "Kara Sea"}, {"Arctic Ocean", "Laptev Sea"},
            {"Arctic Ocean", "Lincoln Sea"}, {"Arctic Ocean", "Pechora Sea"},
            {"Arctic Ocean", "Wandel Sea"}, {"Arctic Ocean", "White Sea"},
            {"Southern Ocean", "Scotia Sea"},
            {"Black Sea", "Sea of Azov"},
        };
        TWaterToOcean m;
        for (const auto& body : kBodies) {
            // The rows are written larger body first, but the key is the smaller one. Each sea can
            // therefore have one parent, and a second row for the same sea would overwrite the
            // first.
            m[body[1]] = body[0];
        }
        return m;
    }();
    return s_Map;
}

} // namespace

// -1 marks a distance that has not been set, since 0 is a real distance. The region names start
// out blank, and blank is what Classify reads as "not found".
CLatLonCountryId::CLatLonCountryId(float lat, float lon)
    : m_Lat(lat), m_Lon(lon),
      m_NearestDistance(-1), m_NearestWaterDistance(-1), m_ClaimDistance(-1)
{
}

// Compares the collected regions with the claim and returns the matches as combined flags, 0
// meaning no match at all. It is not a pure query: when neither land nor water holds the point, it
// can copy the nearest region into the land fields. Callers should therefore read the land fields
// after this call, not before.
int CLatLonCountryId::Classify(const std::string& country, const std::string& province)
{
    int flags = 0;
    if (!IsBlank(m_LandCountry)) {
        if (s_Equal(m_LandCountry, country)) {
            // An empty claimed province equals an empty land province, so a claim of a bare
            // country on a region without provinces counts as a full match.
            if (s_Equal(m_LandProvince, province)) {
                flags = fCountryMatch | fProvinceMatch;
            } else if (!IsBlank(province) && s_Equal(m_NearestProvince, province)) {
                flags = fCountryMatch | fClosestProvinceMatch;
            } else {
                flags = fCountryMatch;
            }
        } else if (s_Equal(m_NearestCountry, country)) {
            flags = s_Equal(m_NearestProvince, province)
                ? fClosestCountryMatch | fClosestProvinceMatch : fClosestCountryMatch;
        }
    }
    // Water is tested independently of land, so its flag is added to whatever the land test found.
    if (!IsBlank(m_WaterRegion)) {
        if (s_Equal(m_WaterRegion, country)) {
            flags |= fWaterMatch;
        } else if (s_Equal(m_NearestWater, country)) {
            flags |= fClosestWaterMatch;
        }
    }
    if (!IsBlank(m_NearestCountry) && s_Equal(m_NearestCountry, country)) {
        // Flags are still 0 here, as both earlier blocks need a land country or a water region.
        // Adopting the nearest country makes a point just outside a border or coast count as
        // inside the claimed country.
        if (IsBlank(m_LandCountry) && IsBlank(m_WaterRegion)) {
            // nothing holds the point: the nearest region is taken to
            m_LandCountry = m_NearestCountry;
            m_LandRegion = m_NearestCountry;
            // Without a matching province only the country is adopted, and the land region stays
            // the country name. With nearest "Canada: Ontario" and a claim of "Canada", the result
            // is fCountryMatch and the land region "Canada".
            if (IsBlank(m_NearestProvince) || !s_Equal(m_NearestProvince, province)) {
                return flags | fCountryMatch;
            }
            m_LandProvince = m_NearestProvince;
            m_LandRegion = m_NearestRegion;
            return flags | fCountryMatch | fProvinceMatch;
        }
        // A point in water with no land country gets no closest-country flag from this block, even
        // when the nearest country is the claimed one.
        if (!IsBlank(m_LandCountry)) {
            flags |= fClosestCountryMatch;
            if (!IsBlank(m_NearestProvince) && s_Equal(m_NearestProvince, province)) {
                flags |= fClosestProvinceMatch;
            }
        }
    }
    return flags;
}

// Fills a record for one point in order of certainty: land holding the point, then water holding
// it, then the nearest of both. It returns early once the claim is confirmed. Otherwise it also
// looks for the claimed region nearby, so that messages can say how far off it is.
std::unique_ptr<CLatLonCountryId> CSubSource::x_CalculateLatLonId(float lat_value,
                                                                  float lon_value,
                                                                  std::string country,
                                                                  std::string province)
{
    const CLatLonCountryMap& land = *m_LatLonCountryMap;
    const CLatLonCountryMap& water = *m_LatLonWaterMap;
    const double lat = lat_value, lon = lon_value;
    const double kRange = 5.0;
    std::unique_ptr<CLatLonCountryId> id(new CLatLonCountryId(lat_value, lon_value));
    // A blank province accepts any province of the country, so a claim of a bare country is
    // confirmed by any of its regions.
    auto matches = [&country, &province](const CCountryExtreme& region) {
        return s_Equal(country, region.GetCountry()) &&
               (IsBlank(province) || s_Equal(province, region.GetProvince()));
    };
    auto set_nearest = [&id, &land](const CCountryExtreme& region, double distance) {
        id->SetNearestRegion(region.GetRegionName());
        id->SetNearestCountry(region.GetCountry());
        id->SetNearestProvince(region.GetProvince());
        id->SetNearestDistance(land.AdjustAndRoundDistance(distance));
    };

    double distance = 0;
    // The claim is passed along with the point to the lookup. Land is asked first, and water is
    // consulted only when no land region is returned.
    if (const CCountryExtreme* r = land.GuessRegionForLatLon(lat, lon, country, province)) {
        id->SetLandRegion(r->GetRegionName());
        id->SetLandCountry(r->GetCountry());
        id->SetLandProvince(r->GetProvince());
        if (matches(*r)) {
            return id;
        }
    } else if (const CCountryExtreme* w = water.GuessRegionForLatLon(lat, lon, country)) {
        id->SetWaterRegion(w->GetRegionName());
        // For a point in water the nearest land is recorded too, because a claim naming the
        // adjoining country is judged by its distance from the coast.
        if (const CCountryExtreme* c = land.FindClosestToLatLon(lat, lon, kRange, distance)) {
            set_nearest(*c, distance);
            if (matches(*c)) {
                return id;
            }
        }
        if (s_Equal(id->GetWaterRegion(), country)) {
            return id;
        }
    } else {
        bool matched = false;
        if (const CCountryExtreme* c = land.FindClosestToLatLon(lat, lon, kRange, distance)) {
            set_nearest(*c, distance);
            matched = matches(*c);
        }
        // The shared distance variable is overwritten by this search, so set_nearest has to
        // consume the land distance first.
        if (const CCountryExtreme* cw = water.FindClosestToLatLon(lat, lon, kRange, distance)) {
            id->SetNearestWater(cw->GetCountry());
            id->SetNearestWaterDistance(water.AdjustAndRoundDistance(distance));
            if (s_Equal(id->GetNearestWater(), country)) {
                return id;
            }
        }
        // The return for a land match is delayed to here so that the nearest water is recorded as
        // well.
        if (matched) {
            return id;
        }
    }

    // Reached when nothing so far confirmed the claim. This search is limited to the claimed
    // country and province instead of taking whatever region is closest.
    if (const CCountryExtreme* n = land.IsNearLatLon(lat, lon, kRange, distance, country,
                                                     province)) {
        // If the claimed region is closer than the error margin for this position and map scale,
        // the map cannot tell the two apart, and the claim replaces any land region found earlier.
        // With a margin of 8 and a distance of 5 the claim is accepted; with a distance of 12 it
        // is stored as a claimed region with its distance.
        if (ErrorDistance(lat, lon, land.GetScale()) > distance) {
            id->SetLandCountry(country);
            id->SetLandProvince(province);
            id->SetLandRegion(n->GetRegionName());
        } else {
            id->SetClaimRegion(n->GetRegionName());
            id->SetClaimDistance(land.AdjustAndRoundDistance(distance));
        }
    } else if (IsBlank(province)) {
        if (const CCountryExtreme* nw = water.IsNearLatLon(lat, lon, kRange, distance, country,
                                                           province)) {
            id->SetClaimRegion(nw->GetRegionName());
            id->SetClaimDistance(water.AdjustAndRoundDistance(distance));
        }
    }
    return id;
}

// Returns an empty string both when the claim holds and when it cannot be checked; error stays
// eLatLonCountryErr_None in either case. lat_lon is also an output: text after its last comma may
// be dropped, and it is rewritten when swapped or mirrored coordinates fit the claim.
std::string CSubSource::ValidateLatLonCountry(const std::string& input_country,
                                              std::string& lat_lon, bool check_subregion,
                                              ELatLonCountryErr& error)
{
    error = eLatLonCountryErr_None;
    if (IsBlank(input_country) || IsBlank(lat_lon)) {
        return std::string();
    }
    // Double-checked locking. The acquire load pairs with the release store below, so a thread
    // that sees true also sees both finished maps.
    if (!s_LatLonMapsBuilt.load(std::memory_order_acquire)) {
        CFastMutexGuard guard(s_LatLonMapsMutex);
        // Another thread may have built the maps while this one waited for the mutex. The relaxed
        // load is enough because the mutex already orders the accesses.
        if (!s_LatLonMapsBuilt.load(std::memory_order_relaxed)) {
            // An existing land map is kept, so references to it stay valid.
            if (!m_LatLonCountryMap) {
                m_LatLonCountryMap.reset(new CLatLonCountryMap(false));
            }
            m_LatLonWaterMap.reset(new CLatLonCountryMap(true));
            s_LatLonMapsBuilt.store(true, std::memory_order_release);
        }
    }
    const CLatLonCountryMap& land = *m_LatLonCountryMap;
    const CLatLonCountryMap& water = *m_LatLonWaterMap;

    bool format_correct = false, precision_correct = false;
    bool lat_in_range = false, lon_in_range = false;
    double lat = 0, lon = 0;
    IsCorrectLatLonFormat(lat_lon, format_correct, precision_correct, lat_in_range,
                          lon_in_range, lat, lon);
    // A trailing remark is cut at the last comma and the rest is parsed once more: "12.5 N 40.2 E,
    // harbour" becomes "12.5 N 40.2 E". The shortened text stays in the caller's string even if
    // this second attempt fails.
    if (!format_correct) {
        size_t comma = lat_lon.rfind(',');
        if (comma != std::string::npos) {
            lat_lon = lat_lon.substr(0, comma);
            IsCorrectLatLonFormat(lat_lon, format_correct, precision_correct, lat_in_range,
                                  lon_in_range, lat, lon);
        }
    }
    if (!format_correct || !lat_in_range || !lon_in_range) {
        return std::string();
    }

    std::string country = input_country;
    // Text after the first semicolon, and then after the first comma, is ignored: "USA: Alaska,
    // Nome; coast" is reduced to "USA: Alaska".
    size_t cut = country.find(';');
    if (cut != std::string::npos) {
        country = country.substr(0, cut);
    }
    cut = country.find(',');
    if (cut != std::string::npos) {
        country = country.substr(0, cut);
    }
    // The test covers the first 16 characters, the full length of the literal, so longer text
    // beginning this way is also looked up as "Svalbard", a name of its own without a province.
    if (country.compare(0, 16, "Norway: Svalbard") == 0) {
        country = "Svalbard";
    }
    std::string country_name = country, province;
    size_t colon = country.find(':');
    if (colon != std::string::npos) {
        country_name = Trim(country.substr(0, colon));
        // The province is kept only if the land map knows the whole "country: province" text.
        // Otherwise it stays empty and the claim is checked at country level, while country still
        // holds the full text for messages.
        if (land.HaveLatLonForRegion(country)) {
            province = Trim(country.substr(colon + 1));
        }
    }
    // Points south of 60 degrees south are accepted for Antarctica without consulting the maps.
    if (IsBlank(country_name) || (s_Equal(country_name, "Antarctica") && lat < -60)) {
        return std::string();
    }
    // Quick acceptance for a claim without a province: a point inside the named country or water
    // needs no further lookup. A claim with a province goes straight to the full lookup.
    if (province.empty()) {
        if (land.HaveLatLonForRegion(country_name)) {
            if (land.IsCountryInLatLon(country_name, lat, lon)) {
                return std::string();
            }
        } else if (water.HaveLatLonForRegion(country_name)) {
            if (water.IsCountryInLatLon(country_name, lat, lon)) {
                return std::string();
            }
        } else if (!s_Equal(country_name, "State of Palestine")) {
            // nothing to check against
            return std::string();
        }
    }

    std::unique_ptr<CLatLonCountryId> id =
        x_CalculateLatLonId(float(lat), float(lon), country_name, province);
    // Must run before the land fields are read below, as it may fill them from the nearest region.
    int flags = id->Classify(country_name, province);

    const std::string& land_country = id->GetLandCountry();
    // These land regions count as part of the claimed country although the map lists them under
    // their own names.
    if ((s_Equal(country_name, "China") && s_Equal(land_country, "Hong Kong")) ||
        (s_Equal(country_name, "USA") && s_Equal(land_country, "Puerto Rico")) ||
        (s_Equal(country_name, "State of Palestine") &&
         (s_Equal(land_country, "Gaza Strip") || s_Equal(land_country, "West Bank")))) {
        return std::string();
    }
    // A claim naming the larger body of water is accepted: a point in the "North Sea" agrees with
    // "Atlantic Ocean". The land test keeps this to points with no land country.
    if (IsBlank(land_country) && !IsBlank(id->GetWaterRegion())) {
        auto body = s_WaterToOcean().find(id->GetWaterRegion());
        if (body != s_WaterToOcean().end() && s_Equal(body->second, country_name)) {
            return std::string();
        }
    }

    double distance = 0;
    bool message_now = false;
    // Nothing matched. The claim gets three more chances: the country very close by, the country
    // farther off, and coordinates entered wrongly.
    if (flags == 0) {
        const CCountryExtreme* near_land =
            land.IsNearLatLon(lat, lon, 2.0, distance, country_name);
        if (near_land && distance < 5.0) {
            // The country is close enough to count as holding the point. Classifying again then
            // yields at least fCountryMatch; the land province is cleared because only the country
            // was searched for.
            id->SetLandCountry(country_name);
            id->SetLandProvince(std::string());
            flags = id->Classify(country_name, province);
        } else if (land.IsNearLatLon(lat, lon, 20.0, distance, country_name) ||
                   water.IsNearLatLon(lat, lon, 20.0, distance, country_name)) {
            message_now = true;
        } else {
            // Candidates are tried in this order: exchanged, latitude mirrored, longitude
            // mirrored. The wording follows the sign of the original value, so latitude -35 is
            // tested as 35 and reported as needing N.
            struct SAlternative {
                double lat, lon;
                const char* message;
            } alternatives[] = {
                {lon, lat, "Latitude and longitude values appear to be exchanged"},
                {-lat, lon, lat < 0 ? "Latitude should be set to N (northern hemisphere)"
                                    : "Latitude should be set to S (southern hemisphere)"},
                {lat, -lon, lon < 0 ? "Longitude should be set to E (eastern hemisphere)"
                                    : "Longitude should be set to W (western hemisphere)"},
            };
            for (const SAlternative& alt : alternatives) {
                std::unique_ptr<CLatLonCountryId> alt_id =
                    x_CalculateLatLonId(float(alt.lat), float(alt.lon), country_name, province);
                if (alt_id->Classify(country_name, province) == 0) {
                    continue;
                }
                // The first candidate with any match settles the search. If it is on land and not
                // in water, its coordinates replace lat_lon; if not, the loop stops and the
                // ordinary mismatch message is used.
                if (IsBlank(alt_id->GetWaterRegion()) && !IsBlank(alt_id->GetLandCountry())) {
                    error = eLatLonCountryErr_Value;
                    lat_lon = MakeLatLon(alt.lat, alt.lon);
                    return alt.message;
                }
                break;
            }
            message_now = true;
        }
    }

    if (!message_now) {
        // The mask comparison requires both low bits, not just one of them. Being inside the
        // claimed water is sufficient by itself.
        if ((flags & 3) == 3 || (flags & CLatLonCountryId::fWaterMatch)) {
            return std::string();
        }
        // The country is right and no usable province was claimed. That is acceptable unless the
        // caller asked for subregion checks, in which case the more specific region is named.
        if ((flags & CLatLonCountryId::fCountryMatch) && province.empty()) {
            if (check_subregion) {
                error = eLatLonCountryErr_Subregion;
                return "Lat_lon " + lat_lon + " is in " + id->GetLandRegion() +
                    " (more specific than " + country_name + ")";
            }
            return std::string();
        }
    }

    const std::string& water_region = id->GetWaterRegion();
    if (!IsBlank(water_region) && (flags & 48)) {
        // Up to 21 km from the nearest land is tolerated. The "Island" test looks at the full
        // claim, province text included, and is case-sensitive.
        if (id->GetNearestDistance() <= 21 || country.find("Island") != std::string::npos) {
            return std::string();
        }
        std::string label, name;
        // The label tells whether the nearest land is the claimed subregion, a different one, or
        // just a country. A different subregion is named only when one was claimed and subregion
        // checks are on.
        if (flags & CLatLonCountryId::fClosestProvinceMatch) {
            label = "designated subregion ";
            name = country;
        } else if (province.empty() || !check_subregion) {
            name = id->GetNearestCountry();
        } else {
            label = "another subregion ";
            name = id->GetNearestRegion();
        }
        error = eLatLonCountryErr_Water;
        // The quote around the water name is left open so that either ending can close it: the
        // claimed-region text or the plain quote.
        std::string message = "Lat_lon '" + lat_lon + "' is closest to " + label + "'" + name +
            "' at distance " + std::to_string(id->GetNearestDistance()) +
            " km, but in water '" + water_region;
        if (!(flags & CLatLonCountryId::fClosestProvinceMatch) &&
            !IsBlank(id->GetClaimRegion())) {
            return message + "' - claimed region '" + id->GetClaimRegion() +
                "' is at distance " + std::to_string(id->GetClaimDistance()) + " km";
        }
        return message + "'";
    }
    if (!IsBlank(water_region)) {
        error = eLatLonCountryErr_Water;
        // A positive distance means a nearby search for the claimed country was made above, and
        // its result can be quoted. It is converted here because the searches return an unrounded
        // value.
        if (distance > 0) {
            return "Lat_lon '" + lat_lon + "' is in water '" + water_region + "', '" + country +
                "' is " + std::to_string(land.AdjustAndRoundDistance(distance)) + " km away";
        }
        return "Lat_lon '" + lat_lon + "' is in water '" + water_region + "'";
    }
    // No land or water region holds the point. The nearest country is reported in preference to
    // the nearest water, and the mapping is called undetermined only when both are blank.
    if (IsBlank(land_country)) {
        if (!IsBlank(id->GetNearestCountry())) {
            error = eLatLonCountryErr_Country;
            return "Lat_lon '" + lat_lon + "' is closest to '" + id->GetNearestCountry() +
                "' instead of '" + country + "'";
        }
        if (IsBlank(id->GetNearestWater())) {
            error = eLatLonCountryErr_Country;
            return "Unable to determine mapping for lat_lon '" + lat_lon + "' and country '" +
                country + "'";
        }
        error = eLatLonCountryErr_Water;
        return "Lat_lon '" + lat_lon + "' is closest to '" + id->GetNearestWater() +
            "' instead of '" + country + "'";
    }
    // The claimed region was not found nearby, so no distance can be given. The right country with
    // a different province is a subregion error; other cases are country errors.
    if (IsBlank(id->GetClaimRegion())) {
        error = land_country == country_name && id->GetLandProvince() != province
            ? eLatLonCountryErr_Subregion : eLatLonCountryErr_Country;
        return "Lat_lon '" + lat_lon + "' maps to '" + id->GetLandRegion() + "' instead of '" +
            country + "'";
    }
    // Begins with the closing quote for the name that precedes it in both messages below.
    std::string claim = "' - claimed region '" + id->GetClaimRegion() + "' is at distance " +
        std::to_string(id->GetClaimDistance()) + " km";
    // Only the country name is quoted, since a subregion the map does not know was left out of the
    // comparison.
    if (province.empty()) {
        error = eLatLonCountryErr_Country;
        return "Lat_lon '" + lat_lon + "' maps to '" + id->GetLandRegion() + "' instead of '" +
            country_name + claim;
    }
    // The country is right and only the province differs, which is reported solely when subregion
    // checks are on.
    if (s_Equal(land_country, country_name)) {
        if (!check_subregion) {
            return std::string();
        }
        error = eLatLonCountryErr_Subregion;
    } else {
        error = eLatLonCountryErr_Country;
    }
    return "Lat_lon '" + lat_lon + "' maps to '" + id->GetLandRegion() + "' instead of '" +
        country + claim;
}

} // namespace objects
} // namespace vorn
