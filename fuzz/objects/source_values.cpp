// Free-text source qualifier values from arbitrary bytes: the latitude-
// longitude, altitude, date, country, sex, voucher, culture-note and primer
// checks and fixes run on the whole input and on each of its lines (the
// country and culture-note scans on the input and its first two lines), and
// the first two lines are checked as a country and a latitude-longitude.
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/PCRPrimerSeq.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

const size_t kListedLength = 200;

time_t s_Clock(void)
{
    return 1000000000;   // September 2001
}

// `scans`: also the checks that look for every name or note of a list in
// the text (below).
void s_Values(const std::string& text, bool scans)
{
    std::string fixed = CSubSource::FixLatLonFormat(text, false);
    CSubSource::FixLatLonFormat(text, true);
    bool a, b, c, d;
    double lat, lon;
    CSubSource::IsCorrectLatLonFormat(text, a, b, c, d, lat, lon);
    CSubSource::FixLatLonPrecision(text);
    if (!fixed.empty()) {
        CSubSource::FixLatLonPrecision(fixed);
    }

    std::string altitude = CSubSource::FixAltitude(text);
    if (!altitude.empty() && !CSubSource::IsAltitudeValid(altitude)) {
        abort();
    }

    CSubSource::FixDateFormat(text, &s_Clock);
    CSubSource::CheckDateFormat(text, &s_Clock);
    bool ambiguous, day_first;
    CSubSource::DetectDateFormat(text, ambiguous, day_first);
    try {
        CSubSource::DateFromCollectionDate(text);
    } catch (const CException&) {
    }

    // The country checks and the culture notes look for every name or note
    // of a list in the whole text: a text longer than a value holding a few
    // of them, or one more line of the same input, only repeats those scans.
    const bool short_text = scans && text.size() <= kListedLength;
    if (short_text) {
        CCountries::NewFixCountry(text);
        CCountries::CountryFixupItem(text, true);
        CCountries::ContainsMultipleCountryNames(text);
    }

    CSubSource::FixSexQualifierValue(text);
    CSubSource::IsValidSexQualifierValue(text);
    if (short_text) {
        std::string note = text;
        CSubSource::RemoveCultureNotes(note, true);
    }
    CSubSource::CheckCellLine(text, "Homo sapiens");

    COrgMod::IsSpecimenVoucherValid(text);
    COrgMod::IsCultureCollectionValid(text);
    std::string voucher = text;
    COrgMod::FixStructuredVoucher(voucher, "s");

    std::string primer = text;
    CPCRPrimerSeq::Clean(primer);
    CPCRPrimerSeq::TrimJunk(primer);
    CPCRPrimerSeq::Fixi(primer);
    char bad;
    CPCRPrimerSeq::IsValid(primer, bad);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    s_Values(input, true);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t pos; (pos = input.find('\n', start)) != std::string::npos; start = pos + 1) {
        lines.push_back(input.substr(start, pos - start));
    }
    lines.push_back(input.substr(start));
    if (lines.size() > 1) {
        for (size_t i = 0; i < lines.size(); ++i) {
            s_Values(lines[i], i < 2);
        }
        std::string lat_lon = lines[1];
        CSubSource::ELatLonCountryErr error;
        CSubSource::ValidateLatLonCountry(lines[0], lat_lon, true, error);
    }
    return 0;
}
