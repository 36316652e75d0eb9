#ifndef OBJECTS_SEQFEAT___SUBSOURCE__HPP
#define OBJECTS_SEQFEAT___SUBSOURCE__HPP

/// @file SubSource.hpp
/// One typed modifier of a biological source: subtype names and flags, and
/// the checks and fixes of the free-text values (dates, countries,
/// latitude-longitude, altitude, sex, cell lines, culture notes).

#include <objects/seqfeat/SubSource_.hpp>
#include <objects/general/Date.hpp>
#include <corelib/vornobj.hpp>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CLatLonCountryId;
class CLatLonCountryMap;

class CSubSource : public CSubSource_Base
{
    typedef CSubSource_Base Tparent;
public:
    CSubSource(void) {}
    /// A modifier with its subtype and name set and no attribute; any
    /// integer is a subtype.
    CSubSource(int subtype, const std::string& name)
    {
        SetSubtype(static_cast<TSubtype>(subtype));
        SetName(name);
    }
    ~CSubSource(void) {}

    /// The written form of subtype names.
    enum EVocabulary {
        eVocabulary_asn1     = 0,   ///< the enumeration's names, with "-"
        eVocabulary_flatfile = 1    ///< the flat-file qualifier names, with "_"
    };

    // Subtypes

    /// Throws the serial error for a name of no subtype.
    static int GetSubtypeValue(const std::string& name,
                               EVocabulary vocabulary = eVocabulary_asn1);
    static bool IsValidSubtypeName(const std::string& name,
                                   EVocabulary vocabulary = eVocabulary_asn1);
    /// Empty for a number of no subtype.
    static std::string GetSubtypeName(int subtype,
                                      EVocabulary vocabulary = eVocabulary_asn1);
    /// Appends "/type=name", and " (attrib)" when there is one.
    void GetLabel(std::string* label) const;

    static bool IsMultipleValuesAllowed(int subtype);
    /// A flag whose value text means nothing.
    static bool NeedsNoText(int subtype);
    static bool IsDiscouraged(int subtype);

    /// Seconds since the epoch.  The date checks read one, so that their
    /// "future" and two-digit years can be judged at a fixed date.
    typedef time_t (*TClock)(void);
    static time_t SystemClock(void);

    // Fixes by subtype: empty when no fix was found.
    static std::string AutoFix(int subtype, const std::string& value,
                               TClock clock = &SystemClock);
    /// Applies AutoFix to the name; sex names go lower case otherwise.
    void AutoFix(void);
    static std::string FixCapitalization(int subtype, const std::string& value);
    void FixCapitalization(void);
    static std::string FixDevStageCapitalization(const std::string& value);
    static std::string FixCellTypeCapitalization(const std::string& value);
    static std::string FixLabHostCapitalization(const std::string& value);
    static std::string FixIsolationSourceCapitalization(const std::string& value);
    static std::string FixTissueTypeCapitalization(const std::string& value);

    static bool IsValidSexQualifierValue(const std::string& value);
    static std::string FixSexQualifierValue(const std::string& value);

    // Collection dates

    enum EDateProblem {
        eDateProblem_BadFormat  = 1,
        eDateProblem_InFuture   = 2,
        eDateProblem_OutOfOrder = 4
    };

    static bool IsDayValueOkForMonth(int day, int month, int year);
    static bool IsISOFormatDateOnly(const std::string& text);
    static bool IsISOFormatTime(const std::string& text, int& hour, int& minute,
                                int& second, bool require_time_zone);
    static bool IsISOFormatDate(const std::string& text);
    /// Null when the text cannot be read.
    static CRef<CDate> GetDateFromISODate(const std::string& text);
    /// Throws CException with the reason when the text is no date.
    static CRef<CDate> DateFromCollectionDate(const std::string& text);
    static bool IsCollectionDateAfterTime(const CDate& date, time_t when);
    static bool IsCollectionDateAfterTime(const CDate& date, const CTime& when);
    static bool IsCollectionDateAfterTime(const std::string& text, time_t when,
                                          bool& bad_format);
    static void IsCorrectDateFormat(const std::string& text, bool& bad_format,
                                    bool& in_future, TClock clock = &SystemClock);
    /// EDateProblem flags, 0 for none.
    static int CheckDateFormat(const std::string& text, TClock clock = &SystemClock);
    static std::string GetCollectionDateProblem(const std::string& text,
                                                TClock clock = &SystemClock);
    static std::string FixDateFormat(const std::string& text, bool month_first,
                                     bool& month_ambiguous, TClock clock = &SystemClock);
    /// Also tries ranges; an ambiguous month gives no fix.
    static std::string FixDateFormat(const std::string& text, TClock clock = &SystemClock);
    static void DetectDateFormat(const std::string& text, bool& ambiguous, bool& day_first);

    // Latitude and longitude

    static void IsCorrectLatLonFormat(std::string text, bool& format_correct,
                                      bool& precision_correct, bool& lat_in_range,
                                      bool& lon_in_range, double& lat_value,
                                      double& lon_value);
    static std::string MakeLatLon(double lat_value, double lon_value);
    static std::string FixLatLonPrecision(const std::string& text);
    static std::string FixLatLonFormat(std::string text, bool guess = false);

    enum ELatLonCountryErr {
        eLatLonCountryErr_None      = 0,
        eLatLonCountryErr_Country   = 1,
        eLatLonCountryErr_Subregion = 2,
        eLatLonCountryErr_Water     = 3,
        eLatLonCountryErr_Value     = 4
    };
    /// A message when the point does not lie in (or near) the country,
    /// empty when they agree or nothing can be judged.  An exchanged or
    /// wrongly signed point is corrected in `lat_lon`.
    static std::string ValidateLatLonCountry(const std::string& country,
                                             std::string& lat_lon, bool check_subregion,
                                             ELatLonCountryErr& error);

    // Altitude, cell lines, culture notes

    static bool IsAltitudeValid(const std::string& value);
    static std::string FixAltitude(const std::string& value);
    /// The contamination message for a listed cell line of that organism,
    /// else empty.
    static std::string CheckCellLine(const std::string& cell_line,
                                     const std::string& organism);
    static bool HasCultureNotes(const std::string& note);
    static void RemoveCultureNotes(std::string& note, bool is_species_level = true);
    /// Unsets a name that the removal leaves blank.
    void RemoveCultureNotes(bool is_species_level = true);

    static const char* const sm_ValidSexQualifierTokens[];
    static const char* const sm_ValidSexQualifierPhrases[];

private:
    CSubSource(const CSubSource&) = delete;
    CSubSource& operator=(const CSubSource&) = delete;

    static std::unique_ptr<CLatLonCountryId> x_CalculateLatLonId(float lat, float lon,
                                                                 std::string country,
                                                                 std::string province);
    // built on first use, then only read
    static std::unique_ptr<CLatLonCountryMap> m_LatLonCountryMap;
    static std::unique_ptr<CLatLonCountryMap> m_LatLonWaterMap;

public:
    // Exposed for the tests of the date and number helpers.
    static bool x_IsFixableIsoDate(const std::string& text);
    static std::string x_RemoveIsoTime(const std::string& text);
    static std::vector<std::string> x_GetDateTokens(const std::string& text);
    static std::string x_ParseDateRangeWithDelimiter(const std::string& text,
                                                     const std::string& delimiter,
                                                     TClock clock = &SystemClock);
    static int x_GetPrecision(const std::string& text);
    static std::string x_FormatWithPrecision(double value, int precision);
};

/// The names of countries, territories and oceans, and the rewriting of a
/// free-form country text into "Country: locality".
class CCountries
{
public:
    static bool IsValid(const std::string& country);
    static bool IsValid(const std::string& country, bool& is_miscapitalized);
    static bool WasValid(const std::string& country);
    static bool WasValid(const std::string& country, bool& is_miscapitalized);
    static std::string CapitalizeFirstLetterOfEveryWord(const std::string& text);
    static std::string WholeCountryFix(std::string country);
    static bool IsSubstringOfStringInList(const std::string& phrase,
                                          const std::string& name, size_t pos);
    static bool ContainsMultipleCountryNames(const std::string& phrase);
    static std::string GetCorrectedCountryCapitalization(const std::string& country);
    /// Empty when no fix is found.
    static std::string NewFixCountry(const std::string& country);
    static std::string CountryFixupItem(const std::string& country,
                                        bool capitalize_after_colon);

    // Exposed for the tests of the tokenizer.
    static void x_RemoveDelimitersFromEnds(std::string& text, bool keep_parens = false);
    static std::vector<std::string> x_Tokenize(const std::string& text);
};

} // namespace objects
} // namespace vorn

#endif
