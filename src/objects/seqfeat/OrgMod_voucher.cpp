// Vouchers of organism modifiers: institution codes, their table, and the
// checks and repairs of structured voucher values.

#include <objects/seqfeat/OrgMod.hpp>
#include <corelib/vornmtx.hpp>

#include "source_data_file.hpp"
#include "source_text_util.hpp"

#include <atomic>

namespace vorn {
namespace objects {

using namespace source_text;

namespace {

// Keeps the institution code tables and uses them to parse, check and repair voucher values of the
// form institution:collection:identifier. The tables are static maps filled once under a mutex, so
// a method that reads them first calls s_InitializeInstitutionCollectionCodeMaps, directly or
// through IsInstitutionCodeValid. The checks split the value, look the code up through
// FindInstitutionCode and return a message, empty when there is no complaint. The repairs change
// the voucher in place and return whether they did.
const char* const kInstitutionCodeLines[] = {
#include "institution_codes_builtin.inc"
};

// Maps a code to its kind letters, such as "sb". This is the main table: IsInstitutionCodeValid
// asks it before the synonyms.
COrgMod::TInstCodeMap s_InstitutionCodeKindMap;
// Maps a synonym to the listed code, which then has to be looked up in the kind map.
COrgMod::TInstCodeMap s_InstitutionSynonymMap;
COrgMod::TInstCodeMap s_InstitutionFullNameMap;
COrgMod::TInstCodeMap s_InstitutionShortNameMap;
// These three maps split the codes by kind, so that AddStructureToVoucher can accept a code only
// for a kind it was asked about. A code with several kind letters is in several of them.
COrgMod::TInstCodeMap s_CultureCollectionCodeMap;
COrgMod::TInstCodeMap s_SpecimenVoucherCodeMap;
COrgMod::TInstCodeMap s_BiomaterialCodeMap;
// Becomes true only after the maps are complete; until then they may be read only while holding
// the mutex.
std::atomic<bool> s_InstitutionCodeMapsInitialized(false);
DEFINE_STATIC_FAST_MUTEX(s_InstitutionCodeMapsMutex);

// A line holds tab-separated code, kind letters, full name and optionally a comma-separated list
// of synonyms. Lines with fewer than three fields are skipped. When a code appears twice, the
// later line replaces the earlier entry.
void s_ProcessInstitutionCodeLine(const CTempString& line)
{
    std::vector<std::string> fields = SplitKeepEmpty(line, '\t');
    if (fields.size() < 3) {
        return;
    }
    const std::string code = Trim(fields[0]);
    const std::string kinds = Trim(fields[1]);
    const std::string full_name = Trim(fields[2]);
    for (char kind : kinds) {
        switch (kind) {
        case 'c': s_CultureCollectionCodeMap[code] = full_name; break;
        case 's': s_SpecimenVoucherCodeMap[code] = full_name; break;
        case 'b': s_BiomaterialCodeMap[code] = full_name; break;
        default: break;
        }
    }
    s_InstitutionFullNameMap[code] = full_name;
    // The reverse direction holds one code for each full name; if two codes share a name, the line
    // read last wins.
    s_InstitutionShortNameMap[full_name] = code;
    s_InstitutionCodeKindMap[code] = kinds;
    if (fields.size() >= 4 && !IsBlank(fields[3])) {
        for (const std::string& synonym : SplitKeepEmpty(Trim(fields[3]), ',')) {
            s_InstitutionSynonymMap[Trim(synonym)] = code;
        }
    }
}

// Double-checked initialisation: the acquire load here pairs with the release store at the end, so
// a thread that sees true also sees the filled maps. After that the maps are only searched, which
// is why lookups take no lock.
void s_InitializeInstitutionCollectionCodeMaps(void)
{
    if (s_InstitutionCodeMapsInitialized.load(std::memory_order_acquire)) {
        return;
    }
    CFastMutexGuard guard(s_InstitutionCodeMapsMutex);
    // Another thread may have filled the maps while this one waited for the mutex. A relaxed load
    // is enough here because the mutex already orders the two threads.
    if (s_InstitutionCodeMapsInitialized.load(std::memory_order_relaxed)) {
        return;
    }
    ReadSourceDataLines("institution_codes.txt", "instition code list.",
                        "institution code list.", kInstitutionCodeLines,
                        sizeof(kInstitutionCodeLines) / sizeof(kInstitutionCodeLines[0]),
                        "s_InitializeInstitutionCollectionCodeMaps",
                        s_ProcessInstitutionCodeLine);
    // Must stay the last step; set earlier, it would let other threads read maps that are still
    // being written.
    s_InstitutionCodeMapsInitialized.store(true, std::memory_order_release);
}

bool s_StartsWithNocase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && EqualNocase(text.substr(0, prefix.size()), prefix);
}

// Unlike the helper of the same name for strains, this one refuses empty text, so a code without a
// number is not taken for a voucher.
bool s_IsAllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

// Splits at the first two colons: "ABC:Birds:12" gives all three parts, "ABC:12" leaves coll
// empty, and "12" is an identifier alone. Later colons stay in the identifier, so "A:B:C:D" has
// the id "C:D". A blank voucher returns false and leaves the outputs untouched, so callers pass in
// empty strings.
bool COrgMod::ParseStructuredVoucher(const std::string& voucher, std::string& inst,
                                     std::string& coll, std::string& id)
{
    if (IsBlank(voucher)) {
        return false;
    }
    inst.clear();
    coll.clear();
    id.clear();
    size_t first = voucher.find(':');
    if (first == std::string::npos) {
        id = voucher;
        return true;
    }
    inst = voucher.substr(0, first);
    id = voucher.substr(first + 1);
    size_t second = id.find(':');
    if (second != std::string::npos) {
        coll = id.substr(0, second);
        id = id.substr(second + 1);
    }
    return true;
}

// The counterpart of ParseStructuredVoucher. The empty place of the institution is kept when only
// the collection is known: "", "Birds", "12" gives ":Birds:12", which parses back to the same
// parts.
std::string COrgMod::MakeStructuredVoucher(const std::string& inst, const std::string& coll,
                                           const std::string& id)
{
    if (IsBlank(inst) && IsBlank(coll) && IsBlank(id)) {
        return std::string();
    }
    if (IsBlank(inst) && IsBlank(coll)) {
        return id;
    }
    if (IsBlank(coll)) {
        return inst + ":" + id;
    }
    return inst + ":" + coll + ":" + id;
}

std::string COrgMod::CheckMultipleVouchers(const std::vector<std::string>& vouchers)
{
    struct SParts { std::string inst, coll; };
    std::vector<SParts> parts;
    for (const std::string& voucher : vouchers) {
        std::string inst, coll, id;
        ParseStructuredVoucher(voucher, inst, coll, id);
        // Personal collections and DNA collections may repeat without complaint, and a voucher
        // without an institution has nothing to compare.
        if (IsBlank(inst) || EqualNocase(inst, "personal") || coll == "DNA") {
            continue;
        }
        parts.push_back({inst, coll});
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        for (size_t j = i + 1; j < parts.size(); ++j) {
            if (EqualNocase(parts[i].inst, parts[j].inst)) {
                // The first pair with the same institution decides the message: "A:X:1" with
                // "A:X:2" reports institution:collection, while "A:1" with "A:2" reports the
                // institution alone.
                if (!IsBlank(parts[i].coll) && EqualNocase(parts[i].coll, parts[j].coll)) {
                    return "Multiple vouchers with same institution:collection";
                }
                return "Multiple vouchers with same institution";
            }
        }
    }
    return std::string();
}

// Tries the code as given, then as a listed code that lacks its country, then with its own country
// removed. The flags are only ever raised here, so the caller has to clear them first; a failed
// search leaves them as they were. The result is code_map.end() when nothing fits.
COrgMod::TInstCodeMap::iterator COrgMod::FindInstitutionCode(const std::string& inst,
                                                             TInstCodeMap& code_map,
                                                             bool& case_differs,
                                                             std::string& code_as_listed,
                                                             bool& country_needed,
                                                             bool& country_bad)
{
    TInstCodeMap::iterator it = code_map.find(inst);
    if (it != code_map.end()) {
        // The map may find a key that differs from inst in letter case; the exact comparison tells
        // the caller so.
        if (it->first != inst) {
            case_differs = true;
        }
        code_as_listed = it->first;
        return it;
    }
    size_t angle = inst.find('<');
    if (angle == std::string::npos) {
        // the keys that begin with the code and "<" follow each other
        const std::string prefix = inst + "<";
        // With "ABC<USA>" listed and "ABC" asked for, lower_bound on "ABC<" lands on that key. The
        // prefix test is needed because it may also land on an unrelated later key.
        it = code_map.lower_bound(prefix);
        if (it != code_map.end() && s_StartsWithNocase(it->first, prefix)) {
            country_needed = true;
            if (it->first.compare(0, prefix.size(), prefix) != 0) {
                case_differs = true;
            }
            // Reports the listed spelling without its country part, matching the length of what
            // was asked for.
            code_as_listed = it->first.substr(0, inst.size());
            return it;
        }
        return code_map.end();
    }
    // The reverse case: "ABC<USA>" was asked for and is not listed, but plain "ABC" is.
    it = code_map.find(inst.substr(0, angle));
    if (it != code_map.end()) {
        country_bad = true;
    }
    return it;
}

// True means that the code was recognised, not that it is written properly; callers still have to
// read the flags for a missing or needless country and for letter case.
bool COrgMod::IsInstitutionCodeValid(const std::string& inst, std::string& kinds,
                                     bool& case_differs, std::string& code_as_listed,
                                     bool& country_needed, bool& country_bad)
{
    s_InitializeInstitutionCollectionCodeMaps();
    case_differs = country_needed = country_bad = false;
    code_as_listed.clear();
    TInstCodeMap::iterator it = FindInstitutionCode(inst, s_InstitutionCodeKindMap,
                                                    case_differs, code_as_listed,
                                                    country_needed, country_bad);
    if (it == s_InstitutionCodeKindMap.end()) {
        // The flags are still clear at this point, since the failed first search raised none of
        // them.
        TInstCodeMap::iterator syn = FindInstitutionCode(inst, s_InstitutionSynonymMap,
                                                         case_differs, code_as_listed,
                                                         country_needed, country_bad);
        if (syn == s_InstitutionSynonymMap.end()) {
            return false;
        }
        TInstCodeMap::iterator code = s_InstitutionCodeKindMap.find(syn->second);
        if (code != s_InstitutionCodeKindMap.end()) {
            kinds = code->second;
        }
        return true;
    }
    if (country_needed) {
        // A code that would need a country may also be a synonym in its own right, and then the
        // synonym wins. With "ABC<USA>" listed and "ABC" a synonym of "XYZ", the kinds of "XYZ"
        // are returned. Separate variables keep the first result intact in case the synonym search
        // does not help.
        bool syn_case = false, syn_needed = false, syn_bad = false;
        std::string syn_listed;
        TInstCodeMap::iterator syn = FindInstitutionCode(inst, s_InstitutionSynonymMap,
                                                         syn_case, syn_listed, syn_needed,
                                                         syn_bad);
        if (syn != s_InstitutionSynonymMap.end() && !syn_needed) {
            TInstCodeMap::iterator code = s_InstitutionCodeKindMap.find(syn->second);
            if (code != s_InstitutionCodeKindMap.end()) {
                case_differs = syn_case;
                country_needed = syn_needed;
                country_bad = syn_bad;
                code_as_listed = syn_listed;
                kinds = code->second;
                return true;
            }
        }
    }
    kinds = it->second;
    return true;
}

std::string COrgMod::IsStructuredVoucherValid(const std::string& voucher,
                                              const std::string& kind)
{
    std::string inst, coll, id;
    ParseStructuredVoucher(voucher, inst, coll, id);
    if (IsBlank(inst) && IsBlank(id)) {
        return "Voucher is missing institution code\nVoucher is missing specific identifier";
    }
    if (IsBlank(inst)) {
        return "Voucher is missing institution code";
    }
    if (IsBlank(id)) {
        return "Voucher is missing specific identifier";
    }
    // The table may list institution and collection together as one code, so the pair is tried
    // before the institution alone.
    const std::string ic = IsBlank(coll) ? inst : inst + ":" + coll;
    std::string kinds, listed;
    bool case_differs = false, country_needed = false, country_bad = false;
    if (IsInstitutionCodeValid(ic, kinds, case_differs, listed, country_needed, country_bad)) {
        // The order decides which message is given: country first, then letter case, and the kind
        // of voucher last.
        if (country_needed) {
            return "Institution code " + ic + " needs to be qualified with a <COUNTRY> designation";
        }
        if (country_bad) {
            return "Institution code " + ic +
                " should not be qualified with a <COUNTRY> designation";
        }
        if (case_differs) {
            return "Institution code " + ic + " exists, but correct capitalization is " + listed;
        }
        if (FindNocase(kinds, kind) != std::string::npos) {
            return std::string();
        }
        // The voucher has the wrong kind, so a fitting one is suggested, in the order b, c, s.
        // Kinds "cs" checked as "b" therefore suggest culture_collection.
        if (kinds.find('b') != std::string::npos) {
            return "Institution code " + ic + " should be bio_material";
        }
        if (kinds.find('c') != std::string::npos) {
            return "Institution code " + ic + " should be culture_collection";
        }
        if (kinds.find('s') != std::string::npos) {
            return "Institution code " + ic + " should be specimen_voucher";
        }
        return std::string();
    }
    if (s_StartsWithNocase(ic, "personal")) {
        // "personal:12" has no collector and is reported, while "personal:Smith:12" passes without
        // being in any table.
        if (EqualNocase(inst, "personal") && IsBlank(coll)) {
            return "Personal collection does not have name of collector";
        }
        return std::string();
    }
    if (IsBlank(coll)) {
        return "Institution code " + ic + " is not in list";
    }
    // The pair is unknown, so the institution is tried alone, to tell an unknown institution from
    // an unknown collection. This call overwrites the flags of the first.
    if (!IsInstitutionCodeValid(inst, kinds, case_differs, listed, country_needed,
                                country_bad)) {
        return "Institution code " + ic + " is not in list";
    }
    if (country_needed) {
        return "Institution code in " + ic + " needs to be qualified with a <COUNTRY> designation";
    }
    if (country_bad) {
        return "Institution code " + inst + " should not be qualified with a <COUNTRY> designation";
    }
    if (case_differs) {
        return "Institution code " + inst + " exists, but correct capitalization is " + listed;
    }
    if (coll == "DNA") {
        return kinds == "b" ? std::string() : std::string("DNA should be bio_material");
    }
    return "Institution code " + inst + " exists, but collection " + ic + " is not in list";
}

std::string COrgMod::IsCultureCollectionValid(const std::string& value)
{
    // A colon is required here, whereas specimen vouchers and biomaterials may be plain text and
    // are checked only when they contain one.
    if (value.find(':') == std::string::npos) {
        return "Culture_collection should be structured, but is not";
    }
    return IsStructuredVoucherValid(value, "c");
}

std::string COrgMod::IsSpecimenVoucherValid(const std::string& value)
{
    return value.find(':') == std::string::npos ? std::string()
                                                : IsStructuredVoucherValid(value, "s");
}

std::string COrgMod::IsBiomaterialValid(const std::string& value)
{
    return value.find(':') == std::string::npos ? std::string()
                                                : IsStructuredVoucherValid(value, "b");
}

// Inserts the colon between a listed code and a number: "ATCC 1234" and "ATCC1234" become
// "ATCC:1234". The code needs at least three letters and keeps the case it was typed in. The
// voucher is changed only on success.
bool FindInstCodeAndSpecID(COrgMod::TInstCodeMap& code_map, std::string& voucher)
{
    if (IsBlank(voucher)) {
        return false;
    }
    size_t letters = 0;
    while (letters < voucher.size() && IsAlpha(voucher[letters])) {
        ++letters;
    }
    if (letters == voucher.size() || letters <= 2) {
        return false;
    }
    const std::string code = voucher.substr(0, letters);
    const std::string rest = Trim(voucher.substr(letters));
    if (!s_IsAllDigits(rest) || code_map.find(code) == code_map.end()) {
        return false;
    }
    voucher = code + ":" + rest;
    return true;
}

bool COrgMod::AddStructureToVoucher(std::string& voucher, const std::string& kind)
{
    if (IsBlank(voucher)) {
        return false;
    }
    s_InitializeInstitutionCollectionCodeMaps();
    // Evaluation stops at the first map that accepts the code. A failed attempt leaves the voucher
    // untouched, so the next map sees the original text.
    return (kind.find('b') != std::string::npos &&
            FindInstCodeAndSpecID(s_BiomaterialCodeMap, voucher)) ||
           (kind.find('c') != std::string::npos &&
            FindInstCodeAndSpecID(s_CultureCollectionCodeMap, voucher)) ||
           (kind.find('s') != std::string::npos &&
            FindInstCodeAndSpecID(s_SpecimenVoucherCodeMap, voucher));
}

bool COrgMod::RescueInstFromParentheses(std::string& voucher, const std::string& /*kind*/)
{
    // The search starts at position 1, so a leading colon, which marks an empty institution, is
    // tolerated; a colon further on means that the value already has structure.
    if (voucher.empty() || voucher.back() != ')' ||
        voucher.find(':', 1) != std::string::npos) {
        return false;
    }
    size_t open = voucher.rfind('(');
    if (open == std::string::npos) {
        return false;
    }
    // The length leaves out both parentheses: in "12345 (ABC)" open is 6 and the size 11, so 11 -
    // 6 - 2 = 3 characters are taken.
    const std::string code = voucher.substr(open + 1, voucher.size() - open - 2);
    std::string kinds, listed;
    bool case_differs = false, country_needed = false, country_bad = false;
    if (!IsInstitutionCodeValid(code, kinds, case_differs, listed, country_needed,
                                country_bad)) {
        return false;
    }
    const std::string before = voucher.substr(0, open);
    // A leading colon is reused instead of adding another: ":12345 (ABC)" and "12345 (ABC)" both
    // give "ABC:12345". Trim drops the blank that stood before the parenthesis.
    voucher = Trim(voucher[0] == ':' ? code + before : code + ":" + before);
    return true;
}

// Without an institution it tries to find one in the text. With one, it only corrects the letter
// case to the listed spelling, and only if the code allows the wanted kind.
bool COrgMod::FixStructuredVoucher(std::string& voucher, const std::string& kind)
{
    std::string inst, coll, id;
    ParseStructuredVoucher(voucher, inst, coll, id);
    if (IsBlank(inst)) {
        return AddStructureToVoucher(voucher, kind) || RescueInstFromParentheses(voucher, kind);
    }
    s_InitializeInstitutionCollectionCodeMaps();
    TInstCodeMap::const_iterator it = s_InstitutionCodeKindMap.find(inst);
    // A code already spelt as listed returns false, since nothing would change.
    if (it == s_InstitutionCodeKindMap.end() || it->second.find(kind) == std::string::npos ||
        it->first == inst) {
        return false;
    }
    voucher = MakeStructuredVoucher(it->first, coll, id);
    return true;
}

const std::string& COrgMod::GetInstitutionFullName(const std::string& code)
{
    // The result is a reference, so a miss needs a string that outlives the call.
    static const std::string kEmpty;
    s_InitializeInstitutionCollectionCodeMaps();
    TInstCodeMap::const_iterator it = s_InstitutionFullNameMap.find(code);
    return it == s_InstitutionFullNameMap.end() ? kEmpty : it->second;
}

const std::string& COrgMod::GetInstitutionShortName(const std::string& full_name)
{
    static const std::string kEmpty;
    s_InitializeInstitutionCollectionCodeMaps();
    TInstCodeMap::const_iterator it = s_InstitutionShortNameMap.find(full_name);
    return it == s_InstitutionShortNameMap.end() ? kEmpty : it->second;
}

} // namespace objects
} // namespace vorn
