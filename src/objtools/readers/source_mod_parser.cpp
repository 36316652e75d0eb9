// Title modifiers: scanning, lookup, the used marks and refused values.

#include <objtools/readers/source_mod_parser.hpp>

#include <corelib/vornstr.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <serial/enumvalues.hpp>

#include <iostream>
#include <map>
#include <mutex>

#include "source_mod_tables.hpp"

namespace vorn {
namespace objects {

// Reads [key=value] modifiers out of a sequence title into the ordered set m_Mods and serves them
// by key. ParseTitle refills the set and returns the rest of the title, and AddMods adds single
// entries afterwards. Lookups rely on the set's order, with the key first, and mark what they
// return as used, so GetMods and GetLabel can later separate used entries from unused ones.
// Refused values are recorded and then thrown, printed or passed over according to m_BadModAction,
// with cached lists of accepted values for the message.
const unsigned char kKeyCanonicalizationTable[257] = {
#define C4(b) (b), (b) + 1, (b) + 2, (b) + 3
#define C16(b) C4(b), C4((b) + 4), C4((b) + 8), C4((b) + 12)
    C16(0x00), C16(0x10),
    '-', 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
    0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    C16(0x30),
    0x40, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 0x5B, 0x5C, 0x5D, 0x5E, '-',
    C16(0x60), C16(0x70), C16(0x80), C16(0x90), C16(0xA0), C16(0xB0),
    C16(0xC0), C16(0xD0), C16(0xE0), C16(0xF0),
    0
#undef C16
#undef C4
};

// Stands for "no alternative key": the lookups recognise it by its empty key.
const CSourceModParser::SMod kEmptyMod;

// Orders keys after folding upper case to lower and both space and underscore to a hyphen, so
// "Mol_Type" equals "mol-type". When one key is the start of the other the shorter sorts first, as
// "mol" before "mol-type".
int CSourceModParser::CompareKeys(const CTempString& lhs, const CTempString& rhs)
{
    const size_t n = std::min(lhs.size(), rhs.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
        const unsigned char a = kKeyCanonicalizationTable[static_cast<unsigned char>(lhs[i])];
        const unsigned char b = kKeyCanonicalizationTable[static_cast<unsigned char>(rhs[i])];
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    if (lhs.size() == rhs.size()) {
        return 0;
    }
    return lhs.size() < rhs.size() ? -1 : 1;
}

// Sorts by key, then sequence id, then title position. Lookups by lower_bound depend on the key
// coming first, which keeps entries with one key together. A missing id sorts before any present
// one.
bool CSourceModParser::SMod::operator<(const SMod& rhs) const
{
    const int keys = CompareKeys(key, rhs.key);
    if (keys != 0) {
        return keys < 0;
    }
    // Different pointers may still name the same id, so the contents are compared, and equal ids
    // fall through to the position.
    if (seqid != rhs.seqid) {
        if (!seqid || !rhs.seqid) {
            return !seqid;
        }
        const int ids = seqid->CompareOrdered(*rhs.seqid);
        if (ids != 0) {
            return ids < 0;
        }
    }
    return pos < rhs.pos;
}

CSourceModParser::CBadModError::CBadModError(const SMod& bad_mod,
                                             const std::string& accepted_values)
    : std::runtime_error(x_CalculateErrorString(bad_mod, accepted_values)),
      m_BadMod(bad_mod), m_AcceptedValues(accepted_values)
{
}

// Runs while the base class is being constructed, before the exception's own members exist, so it
// must work from its arguments alone.
std::string CSourceModParser::CBadModError::x_CalculateErrorString(
    const SMod& bad_mod, const std::string& accepted_values)
{
    return "Bad modifier value at seqid '"
        + (bad_mod.seqid ? bad_mod.seqid->AsFastaString() : std::string("UNKNOWN")) + "'. '"
        + bad_mod.key + "' cannot have value '" + bad_mod.value
        + "'.  Accepted values are [" + accepted_values + "]";
}

// Discards the modifiers held so far, including those from AddMods. "Foo [organism=Bar] baz"
// stores organism with the value Bar and returns "Foo baz". Parsing stops at the first bracket
// that cannot be completed, or after max_mods entries.
std::string CSourceModParser::ParseTitle(const CTempString& title, CConstRef<CSeq_id> seqid,
                                         size_t max_mods)
{
    std::string result;
    m_Mods.clear();
    if (title.empty()) {
        return result;
    }
    const std::string text(title);
    SMod mod;
    mod.seqid = seqid;
    size_t pos = 0;
    size_t count = 0;
    // Whatever cannot be read as a modifier stays as written.
    auto tail = [&]() {
        // The position still points just past the last complete modifier, so the text ahead of the
        // failing bracket is kept too.
        result += text.substr(pos);
        return result;
    };
    while (pos < text.size()) {
        if (count >= max_mods) {
            return tail();
        }
        const size_t open = text.find('[', pos);
        if (open == std::string::npos) {
            return tail();
        }
        const size_t eq = text.find('=', open);
        if (eq == std::string::npos) {
            return tail();
        }
        std::string value;
        size_t close;
        // The shortest quoted form after the equals sign is two quotes and a bracket, hence the
        // need for at least three characters. Quoting lets a value contain a closing bracket:
        // [note="a]b"] gives a]b.
        if (text.size() - eq > 3 && text[eq + 1] == '"') {
            const size_t end_quote = text.find('"', eq + 2);
            if (end_quote == std::string::npos) {
                return tail();
            }
            close = text.find(']', end_quote + 1);
            if (close == std::string::npos) {
                // Unterminated: the rest stays in the title as written.
                return tail();
            }
            // Skips the equals sign and the opening quote. With the equals sign at 0 and the
            // closing quote at 4, as in ="ab", the length is 4 - 0 - 2 = 2.
            value = NStr::TruncateSpaces(text.substr(eq + 2, end_quote - eq - 2));
        } else {
            if (eq + 1 == text.size()) {
                return tail();
            }
            close = text.find(']', eq + 1);
            if (close == std::string::npos) {
                return tail();
            }
            value = NStr::TruncateSpaces(text.substr(eq + 1, close - eq - 1));
        }
        mod.key = NStr::TruncateSpaces(text.substr(open + 1, eq - open - 1));
        mod.value = value;
        // The position keeps repeats of one key apart in the set and in title order; without it
        // the second would be dropped as a duplicate.
        mod.pos = open;
        mod.used = false;
        m_Mods.insert(mod);

        // Text between modifiers is trimmed and joined by one space, so removing a modifier leaves
        // no double gap.
        const std::string before = NStr::TruncateSpaces(text.substr(pos, open - pos));
        if (!before.empty() && !result.empty()) {
            result += ' ';
        }
        result += before;
        ++count;
        pos = close + 1;
    }
    // Reached when the title ends exactly with a modifier; other endings leave through the tail.
    return result;
}

// The value plays no part in the set's order, so adding the same key again leaves the first value
// in place.
void CSourceModParser::AddMods(const CTempString& key, const CTempString& value)
{
    SMod mod(key);
    mod.value = std::string(value);
    m_Mods.insert(mod);
}

const CSourceModParser::SMod* CSourceModParser::FindMod(const SMod& key_mod)
{
    return FindMod(key_mod, kEmptyMod);
}

// Returns the first entry for the key, or for the alternative if the key is absent, even when the
// alternative stands earlier in the title. The pointer leads into m_Mods and is lost once
// ParseTitle clears it.
const CSourceModParser::SMod* CSourceModParser::FindMod(const SMod& key_mod,
                                                        const SMod& alt_mod)
{
    // The filter must accept both keys, and a lookup without an alternative asks it about an empty
    // key as well.
    if (m_ModFilter && (!(*m_ModFilter)(key_mod.key) || !(*m_ModFilter)(alt_mod.key))) {
        return nullptr;
    }
    for (const SMod* wanted : { &key_mod, &alt_mod }) {
        if (wanted->key.empty()) {
            continue;
        }
        TModsCI it = m_Mods.lower_bound(*wanted);
        if (it != m_Mods.end() && CompareKeys(it->key, wanted->key) == 0) {
            // The mark can change inside the set because it takes no part in the ordering.
            it->used = true;
            return &*it;
        }
    }
    return nullptr;
}

// Returns one contiguous run of the set, starting at the key or, if that is absent, at the
// alternative, and extending while either key matches. Each entry in the run is marked used. The
// filter is not consulted here.
CSourceModParser::TModsRange CSourceModParser::FindAllMods(const SMod& key_mod,
                                                           const SMod& alt_mod)
{
    auto matches = [&](const SMod& mod) {
        return CompareKeys(mod.key, key_mod.key) == 0
            || (!alt_mod.key.empty() && CompareKeys(mod.key, alt_mod.key) == 0);
    };
    TModsCI first = m_Mods.lower_bound(key_mod);
    if (first == m_Mods.end() || CompareKeys(first->key, key_mod.key) != 0) {
        first = alt_mod.key.empty() ? m_Mods.end() : m_Mods.lower_bound(alt_mod);
    }
    TModsCI last = first;
    while (last != m_Mods.end() && matches(*last)) {
        last->used = true;
        ++last;
    }
    return TModsRange(first, last);
}

CSourceModParser::TModsRange CSourceModParser::FindAllMods(const CTempString& key)
{
    return FindAllMods(SMod(key), kEmptyMod);
}

// Returns a copy, so marks changed later do not show in it.
CSourceModParser::TMods CSourceModParser::GetMods(EModSelection which) const
{
    if (which == eModSel_All) {
        return m_Mods;
    }
    TMods out;
    for (const SMod& mod : m_Mods) {
        if ((which == eModSel_Used && mod.used) || (which == eModSel_Unused && !mod.used)) {
            out.insert(mod);
        }
    }
    return out;
}

// Appends to the text already in the string and adds a space first only if there was some. The
// selection is tested as bits here, so one value can ask for both kinds.
void CSourceModParser::GetLabel(std::string* out, EModSelection which) const
{
    const char* delim = out->empty() ? "" : " ";
    for (const SMod& mod : m_Mods) {
        if ((mod.used && (which & eModSel_Used)) || (!mod.used && (which & eModSel_Unused))) {
            *out += delim;
            *out += "[" + mod.key + "=" + mod.value + "]";
            delim = " ";
        }
    }
}

// The marks build up over lookups, so this is needed before modifiers are applied afresh if the
// unused ones are to be told apart again.
void CSourceModParser::SetAllUnused(void)
{
    for (const SMod& mod : m_Mods) {
        mod.used = false;
    }
}

void CSourceModParser::x_HandleBadModValue(const SMod& mod)
{
    // Recorded before the action is chosen, so the entry is kept even when the next step throws.
    m_BadMods.insert(mod);
    switch (m_BadModAction) {
    case eBadModAction_Throw:
        throw CBadModError(mod, GetModAllowedValuesAsOneString(mod.key));
    case eBadModAction_PrintToCerr:
        std::cerr << CBadModError(mod, GetModAllowedValuesAsOneString(mod.key)).what()
                  << std::endl;
        break;
    // Other actions just return, and the caller goes on without setting the value.
    default:
        break;
    }
}

const CSourceModParser::TModAllowedValues&
CSourceModParser::GetModAllowedValues(const std::string& key)
{
    // The lock covers both lookup and filling, since threads share the cache. The returned
    // reference stays valid because map entries do not move when others are added.
    static std::mutex s_Mutex;
    static std::map<std::string, TModAllowedValues, PKeyCompare> s_Cache;
    std::lock_guard<std::mutex> guard(s_Mutex);
    auto found = s_Cache.find(key);
    if (found != s_Cache.end()) {
        return found->second;
    }
    TModAllowedValues& values = s_Cache[key];
    auto is = [&](const char* name) { return CompareKeys(key, name) == 0; };
    if (is("topology") || is("top")) {
        values = { "linear", "circular" };
    } else if (is("molecule") || is("mol")) {
        values = { "rna", "dna" };
    } else if (is("moltype") || is("mol-type")) {
        for (const auto& row : GetMolTypeTable()) {
            // Hidden rows are still accepted as values; they are merely left out of the list shown
            // to the user.
            if (!row.second.hidden) {
                values.insert(row.first);
            }
        }
    } else if (is("strand")) {
        values = { "single", "double", "mixed" };
    } else if (is("location")) {
        values = { "mitochondrial", "provirus", "extrachromosomal", "insertion sequence" };
    } else if (is("origin")) {
        values = { "natural mutant", "mutant" };
        for (const auto& entry : CBioSource::GetTypeInfo_enum_EOrigin()->GetValues()) {
            values.insert(entry.first);
        }
    } else if (is("tech")) {
        for (const auto& row : GetTechTable()) {
            values.insert(row.first);
        }
    } else if (is("completeness") || is("completedness")) {
        for (const auto& row : GetCompletenessTable()) {
            values.insert(row.first);
        }
    } else {
        // Keys without a list of their own get this text as their single entry, so a message can
        // still be built.
        values = { "ERROR TRYING TO DETERMINE ALLOWED VALUES" };
    }
    return values;
}

const std::string& CSourceModParser::GetModAllowedValuesAsOneString(const std::string& key)
{
    // Needs a lock of its own: GetModAllowedValues takes another while this one is held, and
    // locking one std::mutex twice in a thread is not allowed. That method does not call back
    // here, so the two locks are taken in one order.
    static std::mutex s_Mutex;
    static std::map<std::string, std::string> s_Cache;
    std::lock_guard<std::mutex> guard(s_Mutex);
    auto found = s_Cache.find(key);
    if (found != s_Cache.end()) {
        return found->second;
    }
    std::string& text = s_Cache[key];
    for (const std::string& value : GetModAllowedValues(key)) {
        // Empty text marks the first value, so the separator goes between entries and not in
        // front.
        if (!text.empty()) {
            text += ", ";
        }
        text += "'" + value + "'";
    }
    return text;
}

} // namespace objects
} // namespace vorn
