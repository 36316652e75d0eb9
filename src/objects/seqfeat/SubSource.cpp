// Source modifiers: subtype names and flags, the fixes dispatched by
// subtype, capitalisation and sex values, altitudes, cell lines and
// culture notes.

#include <objects/seqfeat/SubSource.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>

#include "source_data_file.hpp"
#include "source_text_util.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

// The host of the cell-line committee's web address; no default.
VORN_PARAM_DECL(std::string, SubSource, CellLineCommitteeHost);
// CheckCellLine writes this host directly in front of a path that begins with a slash, so a
// configured value should not end in one.
VORN_PARAM_DEF_EX(std::string, SubSource, CellLineCommitteeHost, "", ::vorn::fParam_Default,
                  SUBSOURCE_CELL_LINE_COMMITTEE_HOST);

namespace vorn {
namespace objects {

using namespace source_text;

// Entries must be lower case: the sex checks compare them exactly with words that were lowered
// first. FixIsolationSourceCapitalization also copies the spelling from here into its result, so a
// change of case here would change that output too.
const char* const CSubSource::sm_ValidSexQualifierTokens[] = {
    "asexual", "bisexual", "diecious", "dioecious", "f", "female", "gelding",
    "hermaphrodite", "intersex", "m", "male", "mixed", "monecious", "monoecious",
    "neuter", "unisexual"
};

// Compared with the whole lowered value, before it is split into words. They need their own list
// because "pooled" and "males" are not sex tokens, so IsValidSexQualifierValue would reject these
// phrases word by word.
const char* const CSubSource::sm_ValidSexQualifierPhrases[] = {
    "pooled males and females", "pooled male and female"
};

namespace {

// Takes the array by reference so that its length is deduced at compile time. A plain pointer does
// not match the parameter and fails to compile instead of giving a wrong count.
template <typename T, size_t N>
size_t s_Size(T (&)[N])
{
    return N;
}

// Brings the spellings of a name to one form, lower case with hyphens, so that "Sub_Clone" and
// "sub clone" both become "sub-clone". Lookups that follow must therefore compare with hyphenated
// names.
std::string s_NormalizeSubtypeName(const std::string& name)
{
    std::string n = Lower(NStr::TruncateSpaces(name));
    std::replace(n.begin(), n.end(), '_', '-');
    std::replace(n.begin(), n.end(), ' ', '-');
    return n;
}

/// The subtype of a special name, else 0.
int s_SpecialSubtype(const std::string& n, CSubSource::EVocabulary vocabulary)
{
    // These names mean the same in every vocabulary, so they are tested before the vocabulary is
    // looked at.
    if (n == "note" || n == "subsource-note" || n == "subsrc-note") {
        return CSubSource::eSubtype_other;
    }
    // Flatfile names that differ from the enumeration's own. They are the reverse of the switch in
    // GetSubtypeName: "sub_clone" written there comes back here as "sub-clone". A name added in
    // one place needs its partner in the other.
    if (vocabulary == CSubSource::eVocabulary_flatfile) {
        if (n == "insertion-seq") return CSubSource::eSubtype_insertion_seq_name;
        if (n == "plasmid")       return CSubSource::eSubtype_plasmid_name;
        if (n == "transposon")    return CSubSource::eSubtype_transposon_name;
        if (n == "sub-clone")     return CSubSource::eSubtype_subclone;
    }
    return 0;
}

// Sorted, looked up without regard to case.
const char* const kDevStageFixes[][2] = {
    {"adult", "adult"}, {"egg", "egg"}, {"juvenile", "juvenile"}, {"larva", "larva"}
};
const char* const kCellTypeFixes[][2] = {
    {"hemocyte", "hemocyte"}, {"hepatocyte", "hepatocyte"},
    {"lymphocyte", "lymphocyte"}, {"neuroblast", "neuroblast"}
};

// Replaces a value that equals a table key, apart from case, with the spelling in the second
// column; another value comes back unchanged. The binary search needs rows ordered by the first
// column without regard to case, and a row out of order may not be found. With kDevStageFixes,
// "Larva" lands on the last row and gives "larva", while "fly" lands on "juvenile", does not match
// and stays "fly".
template <size_t N>
std::string s_FixFromTable(const char* const (&table)[N][2], const std::string& value)
{
    const auto* end = table + N;
    const auto* it = std::lower_bound(table, end, value,
        [](const char* const (&row)[2], const std::string& key) {
            return NStr::CompareNocase(row[0], key) < 0;
        });
    // lower_bound gives the first row not less than the value, which may be the end or a different
    // key, so both must be ruled out before the row is used.
    if (it != end && NStr::EqualNocase((*it)[0], value)) {
        return (*it)[1];
    }
    return value;
}

// PNocase makes keys that differ just in case the same entry, both when lines are added and when a
// value is looked up.
typedef std::map<std::string, std::string, PNocase> TQualFixMap;

const char* const kIsolationSourceLines[] = {
#include "isolation_sources_builtin.inc"
};

// Filled once under s_QualFixMapMutex and then read without a lock. Nothing may change the map
// after the loaded flag is set, since callers hold a plain reference to it.
TQualFixMap s_IsolationSourceFixMap;
std::atomic<bool> s_IsolationSourceFixMapLoaded(false);
DEFINE_STATIC_FAST_MUTEX(s_QualFixMapMutex);

// Uses the first two tab-separated columns and ignores further ones. A line without a tab yields a
// single field and is dropped without a message.
void s_AddQualFixLine(const CTempString& line, TQualFixMap& fix_map)
{
    std::vector<std::string> fields = SplitKeepEmpty(line, '\t');
    if (fields.size() < 2) {
        return;
    }
    // the key keeps the case of its first line, the value is the latest
    fix_map[fields[0]] = fields[1];
}

void s_AddOneDataFile(const std::string& file_name, const std::string& data_name,
                      const char* const* builtin_lines, size_t num_lines,
                      TQualFixMap& fix_map)
{
    ReadSourceDataLines(file_name, data_name, data_name, builtin_lines, num_lines,
                        "s_InitializeQualMaps",
                        [&fix_map](const CTempString& line) {
                            s_AddQualFixLine(line, fix_map);
                        });
}

const TQualFixMap& s_GetIsolationSourceFixMap(void)
{
    // Double-checked loading. The acquire load pairs with the release store below, so a thread
    // that sees true also sees the filled map and can skip the mutex.
    if ( !s_IsolationSourceFixMapLoaded.load(std::memory_order_acquire) ) {
        CFastMutexGuard guard(s_QualFixMapMutex);
        // Another thread may have finished loading while this one waited for the mutex. Relaxed
        // order is enough here because the mutex already orders the accesses.
        if ( !s_IsolationSourceFixMapLoaded.load(std::memory_order_relaxed) ) {
            s_AddOneDataFile("isolation_sources.txt", "isolation sources",
                             kIsolationSourceLines, s_Size(kIsolationSourceLines),
                             s_IsolationSourceFixMap);
            // Set last, so no reader sees a half-filled map. If loading throws, the flag stays
            // false and the next call tries again.
            s_IsolationSourceFixMapLoaded.store(true, std::memory_order_release);
        }
    }
    return s_IsolationSourceFixMap;
}

bool s_IsValidSexQualifierPhrase(const std::string& value)
{
    for (const char* phrase : CSubSource::sm_ValidSexQualifierPhrases) {
        if (value == phrase) {
            return true;
        }
    }
    return false;
}

bool s_IsSexToken(const std::string& word)
{
    for (const char* token : CSubSource::sm_ValidSexQualifierTokens) {
        if (word == token) {
            return true;
        }
    }
    return false;
}

// Splits at spaces, commas and slashes, and runs of them give no empty words: "m, f" and "m/f"
// both give "m" and "f". Other punctuation stays part of the word, which is why
// FixSexQualifierValue has to look for "(pooled)" with its parentheses.
std::vector<std::string> s_SexWords(const std::string& value)
{
    std::vector<std::string> words;
    std::string cur;
    for (char c : value) {
        if (c == ' ' || c == ',' || c == '/') {
            if (!cur.empty()) {
                words.push_back(cur);
            }
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) {
        words.push_back(cur);
    }
    return words;
}

} // namespace

// Subtypes

int CSubSource::GetSubtypeValue(const std::string& name, EVocabulary vocabulary)
{
    std::string n = s_NormalizeSubtypeName(name);
    // Zero means "no special name", so this works as long as no special name maps to a subtype
    // whose value is 0. Special names win over the enumeration's own names.
    if (int special = s_SpecialSubtype(n, vocabulary)) {
        return special;
    }
    return int(GetTypeInfo_enum_ESubtype()->FindValue(n));
}

// Follows the same steps as GetSubtypeValue, normalising and then trying special names before the
// enumeration. The two must stay in step, or names accepted here would not resolve there.
bool CSubSource::IsValidSubtypeName(const std::string& name, EVocabulary vocabulary)
{
    std::string n = s_NormalizeSubtypeName(name);
    return s_SpecialSubtype(n, vocabulary) != 0 ||
           GetTypeInfo_enum_ESubtype()->IsValidName(n);
}

std::string CSubSource::GetSubtypeName(int subtype, EVocabulary vocabulary)
{
    if (subtype == eSubtype_other) {
        return "note";
    }
    // Subtypes whose flatfile name is not simply the enumeration name with underscores. They
    // return early, so the replacement of hyphens below does not touch them.
    if (vocabulary == eVocabulary_flatfile) {
        switch (subtype) {
        case eSubtype_subclone:           return "sub_clone";
        case eSubtype_plasmid_name:       return "plasmid";
        case eSubtype_transposon_name:    return "transposon";
        case eSubtype_insertion_seq_name: return "insertion_seq";
        default: break;
        }
    }
    std::string name = GetTypeInfo_enum_ESubtype()->FindName(subtype, true);
    if (vocabulary == eVocabulary_flatfile) {
        std::replace(name.begin(), name.end(), '-', '_');
    }
    return name;
}

// Appends to the label without clearing it, in the form "/type=name", followed by the attribution
// in parentheses if there is one. The catch-all subtype is labelled "other" here, although
// GetSubtypeName calls it "note".
void CSubSource::GetLabel(std::string* label) const
{
    std::string type = GetSubtype() == eSubtype_other
        ? std::string("other") : GetSubtypeName(GetSubtype(), eVocabulary_asn1);
    std::replace(type.begin(), type.end(), '_', '-');
    *label += "/" + type + "=" + GetName();
    if (IsSetAttrib()) {
        *label += " (" + GetAttrib() + ")";
    }
}

// Lists the subtypes limited to one value. A subtype not named here, including one added to the
// enumeration later, allows several.
bool CSubSource::IsMultipleValuesAllowed(int subtype)
{
    switch (subtype) {
    case eSubtype_chromosome: case eSubtype_sex: case eSubtype_germline:
    case eSubtype_rearranged: case eSubtype_plasmid_name: case eSubtype_country:
    case eSubtype_segment: case eSubtype_transgenic: case eSubtype_environmental_sample:
    case eSubtype_lat_lon: case eSubtype_collection_date: case eSubtype_collected_by:
    case eSubtype_identified_by: case eSubtype_fwd_primer_seq: case eSubtype_rev_primer_seq:
    case eSubtype_fwd_primer_name: case eSubtype_rev_primer_name: case eSubtype_metagenomic:
    case eSubtype_altitude:
        return false;
    default:
        return true;
    }
}

// For these subtypes the presence of the modifier carries the meaning, so no text has to go with
// it.
bool CSubSource::NeedsNoText(int subtype)
{
    switch (subtype) {
    case eSubtype_germline: case eSubtype_rearranged: case eSubtype_transgenic:
    case eSubtype_environmental_sample: case eSubtype_metagenomic:
        return true;
    default:
        return false;
    }
}

bool CSubSource::IsDiscouraged(int subtype)
{
    switch (subtype) {
    case eSubtype_frequency: case eSubtype_transposon_name: case eSubtype_insertion_seq_name:
    case eSubtype_plastid_name: case eSubtype_fwd_primer_seq: case eSubtype_rev_primer_seq:
    case eSubtype_fwd_primer_name: case eSubtype_rev_primer_name:
    case eSubtype_whole_replicon: case eSubtype_phenotype:
        return true;
    default:
        return false;
    }
}

bool s_MustCopy(int subtype)
{
    return !CSubSource::IsDiscouraged(subtype) &&
           subtype != CSubSource::eSubtype_chromosome && subtype != CSubSource::eSubtype_map &&
           subtype != CSubSource::eSubtype_plasmid_name &&
           subtype != CSubSource::eSubtype_other;
}

// Fixes by subtype

std::string CSubSource::AutoFix(int subtype, const std::string& value, TClock clock)
{
    // An empty result means that no fix is known, either because the subtype has no fixer or
    // because the fixer could not read the value. Callers must not store it as the new value. The
    // clock matters just for collection dates.
    switch (subtype) {
    case eSubtype_sex:             return FixSexQualifierValue(value);
    case eSubtype_country:         return CCountries::NewFixCountry(value);
    case eSubtype_lat_lon:         return FixLatLonFormat(value, false);
    case eSubtype_collection_date: return FixDateFormat(value, clock);
    case eSubtype_altitude:        return FixAltitude(value);
    default:                       return std::string();
    }
}

void CSubSource::AutoFix(void)
{
    if (!IsSetSubtype() || !IsSetName()) {
        return;
    }
    std::string fixed = AutoFix(GetSubtype(), GetName());
    // A blank result leaves the name as it was, except for sex: a value that FixSexQualifierValue
    // cannot read is still lowered, so "Unknown" becomes "unknown".
    if (!IsBlank(fixed)) {
        SetName(fixed);
    } else if (GetSubtype() == eSubtype_sex) {
        std::string lower = Lower(GetName());
        if (lower != GetName()) {
            SetName(lower);
        }
    }
}

// Unlike AutoFix, this hands back the given value when there is nothing to change, so the result
// can replace the input directly. The sex case needs the explicit fallback because
// FixSexQualifierValue signals failure with an empty string.
std::string CSubSource::FixCapitalization(int subtype, const std::string& value)
{
    switch (subtype) {
    case eSubtype_sex: {
        std::string fixed = FixSexQualifierValue(value);
        return IsBlank(fixed) ? value : fixed;
    }
    case eSubtype_cell_type:        return FixCellTypeCapitalization(value);
    case eSubtype_tissue_type:      return FixTissueTypeCapitalization(value);
    case eSubtype_dev_stage:        return FixDevStageCapitalization(value);
    case eSubtype_lab_host:         return FixLabHostCapitalization(value);
    case eSubtype_isolation_source: return FixIsolationSourceCapitalization(value);
    default:                        return value;
    }
}

void CSubSource::FixCapitalization(void)
{
    if (!IsSetSubtype() || !IsSetName()) {
        return;
    }
    // Lowering comes first because the static overload returns an unreadable sex value as given.
    // Without this step such a value would keep its capitals.
    if (GetSubtype() == eSubtype_sex) {
        std::string lower = Lower(GetName());
        if (lower != GetName()) {
            SetName(lower);
        }
    }
    std::string fixed = FixCapitalization(GetSubtype(), GetName());
    if (!IsBlank(fixed)) {
        SetName(fixed);
    }
}

std::string CSubSource::FixDevStageCapitalization(const std::string& value)
{
    return s_FixFromTable(kDevStageFixes, value);
}

std::string CSubSource::FixCellTypeCapitalization(const std::string& value)
{
    return s_FixFromTable(kCellTypeFixes, value);
}

std::string CSubSource::FixLabHostCapitalization(const std::string& value)
{
    return COrgMod::FixHostCapitalization(value);
}

// A match in the isolation source table is final and skips the remaining steps. Otherwise the
// value passes in turn through the sex tokens, host names, developmental stages and cell types,
// each step working on the result of the one before. The sex, stage and cell type steps compare
// the whole value, not words inside it.
std::string CSubSource::FixIsolationSourceCapitalization(const std::string& value)
{
    const TQualFixMap& fix_map = s_GetIsolationSourceFixMap();
    TQualFixMap::const_iterator it = fix_map.find(value);
    if (it != fix_map.end()) {
        return it->second;
    }
    std::string fixed = value;
    for (const char* word : sm_ValidSexQualifierTokens) {
        if (EqualNocase(value, word)) {
            fixed = word;
            break;
        }
    }
    fixed = COrgMod::FixHostCapitalization(fixed);
    fixed = FixDevStageCapitalization(fixed);
    return FixCellTypeCapitalization(fixed);
}

std::string CSubSource::FixTissueTypeCapitalization(const std::string& value)
{
    return FixIsolationSourceCapitalization(value);
}

// Accepts a listed phrase or a list made up of sex tokens, in any case. "and" is skipped but does
// not count as a word, so an empty value or "and" alone is invalid. One unknown word rejects the
// whole value.
bool CSubSource::IsValidSexQualifierValue(const std::string& value)
{
    std::string lower = Lower(value);
    if (s_IsValidSexQualifierPhrase(lower)) {
        return true;
    }
    bool good = false;
    for (const std::string& word : s_SexWords(lower)) {
        if (word == "and") {
            continue;
        }
        if (!s_IsSexToken(word)) {
            return false;
        }
        good = true;
    }
    return good;
}

// Rebuilds the value as a normal list, or returns an empty string if a word is unknown or no sex
// word remains. "M/F" is lowered, split into "m" and "f", expanded and joined as "male and
// female".
std::string CSubSource::FixSexQualifierValue(const std::string& value)
{
    std::string lower = Lower(value);
    if (s_IsValidSexQualifierPhrase(lower)) {
        return lower;
    }
    std::vector<std::string> kept;
    bool pooled = false;
    for (const std::string& word : s_SexWords(lower)) {
        if (word == "and") {
            continue;
        }
        // The word is taken out of the list and remembered, so that wherever it stood it ends up
        // in front: "m, f (pooled)" gives "pooled male and female".
        if (word == "(pooled)" || word == "pooled") {
            pooled = true;
            continue;
        }
        if (!s_IsSexToken(word)) {
            return std::string();
        }
        kept.push_back(word == "m" ? "male" : word == "f" ? "female" : word);
    }
    if (kept.empty()) {
        return std::string();
    }
    std::string result = kept[0];
    // Two words are joined without a comma. Longer lists get a comma after each word but the last,
    // with "and" before the last: "male, female, and neuter". For a single word the loop does not
    // run.
    if (kept.size() == 2) {
        result += " and " + kept[1];
    } else {
        for (size_t i = 1; i < kept.size(); ++i) {
            result += (i + 1 == kept.size() ? ", and " : ", ") + kept[i];
        }
    }
    return pooled ? "pooled " + result : result;
}

// Altitude

namespace {

// Splits text such as "-12.5 ft." into the number "-12.5" and the units "ft.". If the text does
// not have this form both outputs stay empty, so callers test the number to detect failure. The
// number is an optional sign and digits with at most one point; leading spaces are not accepted.
void s_CollectNumberAndUnits(const std::string& value, std::string& number,
                             std::string& units)
{
    number.clear();
    units.clear();
    if (IsBlank(value)) {
        return;
    }
    size_t pos = 0;
    // Reading the first character is valid because a blank value, which includes an empty one, has
    // already returned.
    if (value[pos] == '+' || value[pos] == '-') {
        ++pos;
    }
    size_t digits = 0;
    while (pos < value.size() && IsDigit(value[pos])) {
        ++pos;
        ++digits;
    }
    if (pos < value.size() && value[pos] == '.') {
        ++pos;
        size_t after = 0;
        while (pos < value.size() && IsDigit(value[pos])) {
            ++pos;
            ++after;
        }
        // A point needs a digit on at least one side: "5." and ".5" pass, while "." and "+." do
        // not.
        if (digits == 0 && after == 0) {
            return;
        }
        digits += after;
    }
    // The number must be followed by a space, so "100m" and a bare "100" fail. Just that one space
    // is dropped; with two spaces the units begin with a space and match none of the spellings the
    // callers know.
    if (digits == 0 || pos >= value.size() || value[pos] != ' ') {
        return;
    }
    number = value.substr(0, pos);
    units = value.substr(pos + 1);
}

} // namespace

// Stricter than FixAltitude: the units must be exactly "m", so "12 meters" is invalid here
// although FixAltitude can turn it into "12 m".
bool CSubSource::IsAltitudeValid(const std::string& value)
{
    if (IsBlank(value)) {
        return false;
    }
    std::string number, units;
    s_CollectNumberAndUnits(value, number, units);
    return !IsBlank(number) && units == "m";
}

// Returns the altitude in metres as "number m", or an empty string when the number or the units
// are not understood. Values already in metres keep the text of their number, so "12.50 meters"
// becomes "12.50 m" with no rounding.
std::string CSubSource::FixAltitude(const std::string& value)
{
    if (IsBlank(value)) {
        return std::string();
    }
    std::string number, units;
    s_CollectNumberAndUnits(value, number, units);
    if (IsBlank(number)) {
        return std::string();
    }
    if (units == "ft." || units == "ft" || units == "feet" || units == "foot") {
        double feet = 0;
        if (!ToDouble(number, feet)) {
            // "5." and ".5" read; a lone sign cannot reach here
            return std::string();
        }
        // One foot is 0.3048 metres, so "100 ft" gives 30.48 before formatting. The precision
        // passed on is taken from the number as written in feet, so it must be read before the
        // number is replaced.
        double metres = feet * 0.3048;
        // A very long run of digits can overflow a double to infinity, which must not be written
        // out as an altitude.
        if (!std::isfinite(metres)) {
            return std::string();
        }
        number = x_FormatWithPrecision(metres, x_GetPrecision(number));
        units = "m";
    }
    if (units == "m." || units == "meters" || units == "meter" || units == "m") {
        return number + " m";
    }
    return std::string();
}

// Cell lines

namespace {

const char* const kCellLineLines[] = {
#include "cell_lines_builtin.inc"
};

// upper-cased cell line -> claimed organism -> (contaminant, its organism)
typedef std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>>
    TCellLineMap;

// Built once under s_CellLineMutex and read without it afterwards, in the same way as the
// isolation source map, so it must not change once the flag is set.
TCellLineMap s_CellLineMap;
std::atomic<bool> s_CellLineMapBuilt(false);
DEFINE_STATIC_FAST_MUTEX(s_CellLineMutex);

// Writes to the shared map, so the caller must hold s_CellLineMutex. Columns are cell line,
// claimed organism, contaminant and the contaminant's organism; further ones are ignored. Short
// lines are reported and skipped, and a repeated pair of cell line and organism replaces the
// earlier entry.
void s_ProcessCellLineLine(const std::string& line)
{
    std::vector<std::string> fields = SplitKeepEmpty(line, '\t');
    if (fields.size() < 4) {
        ERR_POST_XX(1311, 1, Error << "Not enough columns in cell_line entry " << line
                    << "; disregarding");
        return;
    }
    s_CellLineMap[Upper(fields[0])][fields[1]] = std::make_pair(fields[2], fields[3]);
}

const TCellLineMap& s_GetCellLineMap(void)
{
    if ( !s_CellLineMapBuilt.load(std::memory_order_acquire) ) {
        CFastMutexGuard guard(s_CellLineMutex);
        if ( !s_CellLineMapBuilt.load(std::memory_order_relaxed) ) {
            for (const char* line : kCellLineLines) {
                s_ProcessCellLineLine(line);
            }
            s_CellLineMapBuilt.store(true, std::memory_order_release);
        }
    }
    return s_CellLineMap;
}

} // namespace

// Returns a warning text if the cell line is listed as contaminated for this organism, else an
// empty string. The cell line is looked up without regard to case, because both the key and the
// argument are upper-cased, but the organism must match exactly. The message repeats the cell line
// as the caller spelled it.
std::string CSubSource::CheckCellLine(const std::string& cell_line,
                                      const std::string& organism)
{
    const TCellLineMap& cell_lines = s_GetCellLineMap();
    TCellLineMap::const_iterator line = cell_lines.find(Upper(cell_line));
    if (line == cell_lines.end()) {
        return std::string();
    }
    auto org = line->second.find(organism);
    if (org == line->second.end() || IsBlank(org->second.first)) {
        return std::string();
    }
    std::string address = VORN_PARAM_TYPE(SubSource, CellLineCommitteeHost)::GetDefault() +
        "/databases/cross-contaminations/";
    return "The International Cell Line Authentication Committee database indicates that " +
        cell_line + " from " + organism + " is known to be contaminated by " +
        org->second.first + " from " + org->second.second + ". Please see " + address +
        " for more information and references.";
}

// Culture notes

namespace {

// RemoveCultureNotes erases these in list order, so a longer note must stand before a shorter one
// that it contains. If "[universal primers]" came before "[uncultured]; [universal primers]", the
// shorter one would be erased first and "[uncultured]" would be left behind.
const char* const kCultureNotes[] = {
    "[Frandel_uncultured16S_wizard]; [universal primers]; [tgge]",
    "[Frandel_uncultured16S_wizard]; [universal primers]; [dgge]",
    "[Frandel_uncultured16S_wizard]; [universal primers]",
    "[Frandel_cultured16S_wizard]",
    "[Frandel_organellerRNA_wizard]",
    "[Frandel_ITS_wizard]; [rRNAITS_notfound]",
    "[Frandel_ITS_wizard]",
    "[uncultured (using universal primers)]",
    "[uncultured (using universal primers) bacterial source]",
    "[cultured bacterial source]",
    "[enrichment culture bacterial source]",
    "[mixed bacterial source (cultured and uncultured)]",
    "[uncultured]; [universal primers]",
    "[mixed bacterial source]",
    "[virus wizard]",
    "[cDNA derived from mRNA, purified viral particles]",
    "[cDNA derived from mRNA, whole cell/tissue lysate]",
    "[cDNA derived from genomic RNA, whole cell/tissue lysate]",
    "[cDNA derived from genomic RNA, purified viral particles]",
    "[universal primers]",
    "[uncultured; wizard]",
    "[uncultured; wizard; spans unknown]",
    "[cultured; wizard]",
    "[cultured; wizard; spans unknown]",
    "[intergenic wizard]",
    "[intergenic wizard; spans unknown]",
    "[Microsatellite wizard]",
    "[Microsatellite wizard; multiple repeats]",
    "[D-loop wizard]",
    "[D-loop wizard; spans unknown]",
    "[D-loop wizard; spans known]",
};

// Compared with the whole note, not searched for inside it as kCultureNotes are.
// RemoveCultureNotes does not erase them but may replace them with plain wording.
const char* const kSpeciesSpecificPrimerNotes[] = {
    "[Frandel_uncultured16S_wizard]; [species_specific primers]; [tgge]",
    "[Frandel_uncultured16S_wizard]; [species_specific primers]; [dgge]",
    "[Frandel_uncultured16S_wizard]; [species_specific primers]",
    "[uncultured (with species-specific primers)]",
    "[uncultured]; [amplified with species-specific primers]",
    "[uncultured (using species-specific primers) bacterial source]",
    "[amplified with species-specific primers]",
};

bool s_IsSpeciesSpecificPrimerNote(const std::string& note)
{
    for (const char* text : kSpeciesSpecificPrimerNotes) {
        if (EqualNocase(note, text)) {
            return true;
        }
    }
    return false;
}

bool s_IsNoteSeparator(char c)
{
    return c == ' ' || c == ';';
}

} // namespace

// A general culture note counts wherever it occurs in the text, whereas a species-specific primer
// note counts when it is the entire text. Both comparisons ignore case.
bool CSubSource::HasCultureNotes(const std::string& note)
{
    for (const char* text : kCultureNotes) {
        if (FindNocase(note, text) != std::string::npos) {
            return true;
        }
    }
    return s_IsSpeciesSpecificPrimerNote(note);
}

// Edits the note in place and may leave it empty. A note that is not blank also loses spaces and
// semicolons at both ends, even if no culture note was found in it.
void CSubSource::RemoveCultureNotes(std::string& note, bool is_species_level)
{
    if (IsBlank(note)) {
        return;
    }
    for (const char* text : kCultureNotes) {
        const std::string culture_note(text);
        size_t pos;
        // The search restarts after each removal to catch repeated notes, and it ends because
        // every pass shortens the text. Taking the separators that follow keeps the rest joined
        // properly: "x; [virus wizard]; y" becomes "x; y".
        while ((pos = FindNocase(note, culture_note)) != std::string::npos) {
            size_t end = pos + culture_note.size();
            while (end < note.size() && s_IsNoteSeparator(note[end])) {
                ++end;
            }
            note.erase(pos, end - pos);
        }
    }
    size_t begin = 0;
    while (begin < note.size() && s_IsNoteSeparator(note[begin])) {
        ++begin;
    }
    note.erase(0, begin);
    // Removal takes the separators after a note but not those before it, so "x; [virus wizard]" is
    // "x; " at this point and needs its end trimmed.
    while (!note.empty() && s_IsNoteSeparator(note.back())) {
        note.pop_back();
    }
    // Must come after the trimming, since the whole remaining text has to equal one of the
    // species-specific notes. Below species level such a note keeps its bracketed form.
    if (is_species_level && s_IsSpeciesSpecificPrimerNote(note)) {
        note = "amplified with species-specific primers";
    }
}

void CSubSource::RemoveCultureNotes(bool is_species_level)
{
    if (!IsSetName()) {
        return;
    }
    // SetName gives a reference to the stored name, so the static overload changes this object
    // directly.
    RemoveCultureNotes(SetName(), is_species_level);
    // If nothing but culture notes was there, the name is unset instead of being kept as a blank
    // string. A name that was blank from the start is unset as well.
    if (IsBlank(GetName())) {
        ResetName();
    }
}

} // namespace objects
} // namespace vorn
