/*
 * Splits, checks and repairs the text of qualifier values such as experiments, repeat types,
 * mobile elements and inferences. The legal words stand in constant tables, and the sets built
 * from some of them on first use give back the list's own spelling, which the Fix methods write
 * into the value. Methods that repair a string in place return true only when they changed it,
 * while the Parse methods hand out the parts through their reference arguments.
 * CleanupAndRepairInference brings spacing and short type names into the form used by the same
 * inference tables that guide the parsing.
 */
#include <objects/seqfeat/Vb_qual.hpp>
#include "value_util.hpp"

#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cstring>

namespace vorn {
namespace objects {

namespace {

const char* const kRepeatTypes[] = {
    "centromeric_repeat", "direct", "dispersed", "engineered_foreign_repetitive_element",
    "flanking", "inverted", "long_terminal_repeat", "nested",
    "non_LTR_retrotransposon_polymeric_tract", "other", "tandem", "telomeric_repeat",
    "terminal", "X_element_combinatorial_repeat", "Y_prime_element",
};

const char* const kPseudogenes[] = {
    "allelic", "processed", "unitary", "unknown", "unprocessed",
};

const char* const kMobileElementTypes[] = {
    "insertion sequence", "integron", "LINE", "MITE", "non-LTR retrotransposon", "other",
    "P-element", "retrotransposon", "SINE", "superintegron", "transposable element",
    "transposon",
};

// tried in this order, with case
const char* const kExperimentCategories[] = { "EXISTENCE", "COORDINATES", "DESCRIPTION" };

// Names that IsIllegalQualName reports; it compares them as whole names and without regard to
// case.
const char* const kIllegalQualNames[] = {
    "anticodon", "citation", "codon_start", "db_xref", "evidence", "exception", "gene",
    "note", "protein_id", "pseudo", "transcript_id", "translation", "transl_except",
    "transl_table",
};

/// The list's own spelling of a value, found without regard to case.
template<class TSet>
const std::string* s_Spelling(const TSet& set, const std::string& value)
{
    // The result points into the set, so the set must outlive it. The callers here pass function
    // statics, which last until the program ends.
    typename TSet::const_iterator it = set.find(value);
    return it == set.end() ? 0 : &*it;
}

bool s_StartsWith(const std::string& text, const char* start)
{
    // A text shorter than the start compares as unequal, so no length test is needed.
    return text.compare(0, std::strlen(start), start) == 0;
}

bool s_StartsWithNocase(const std::string& text, const std::string& start)
{
    return text.size() >= start.size() &&
        NStr::CompareNocase(CTempString(text).substr(0, start.size()), start) == 0;
}

/// Trims, and drops one leading ':' and trims again.
void s_DropColon(std::string& text)
{
    NStr::TruncateSpacesInPlace(text);
    if (!text.empty() && text[0] == ':') {
        text.erase(0, 1);
        NStr::TruncateSpacesInPlace(text);
    }
}

// PNocase makes find() ignore case, which s_Spelling relies on to turn "line" into "LINE".
typedef std::set<std::string, PNocase> TNocaseSet;

const TNocaseSet& s_MobileElementTypes(void)
{
    static const TNocaseSet s_Set(std::begin(kMobileElementTypes), std::end(kMobileElementTypes));
    return s_Set;
}

} // namespace

// Takes a value apart into category, text and a bracketed end. "EXISTENCE: foo[12]" gives
// EXISTENCE, "foo" and "12". The category is matched with case, and without one the whole trimmed
// value is the experiment.
void CVb_qual::ParseExperiment(const std::string& orig, std::string& category,
                               std::string& experiment, std::string& doi)
{
    experiment = NStr::TruncateSpaces(orig);
    category.clear();
    doi.clear();
    for (const char* cat : kExperimentCategories) {
        if (s_StartsWith(experiment, cat)) {
            category = cat;
            experiment.erase(0, category.size());
            s_DropColon(experiment);
            break;
        }
    }
    if (!experiment.empty() && experiment.back() == ']') {
        size_t open = experiment.find('[');
        if (open != std::string::npos) {
            // The two subtracted characters are the brackets: in "foo[12]" the size is 7 and '['
            // is at 3, so 2 characters are taken from position 4. This must run before the erase
            // below.
            doi = experiment.substr(open + 1, experiment.size() - open - 2);
            experiment.erase(open);
        }
    }
}

// The reverse of ParseExperiment: blank parts are left out together with their ':' or brackets,
// and the experiment text goes in as it is.
std::string CVb_qual::BuildExperiment(const std::string& category,
                                      const std::string& experiment, const std::string& doi)
{
    std::string out;
    if (!NStr::IsBlank(category)) {
        out = category + ":";
    }
    out += experiment;
    if (!NStr::IsBlank(doi)) {
        out += "[" + doi + "]";
    }
    return out;
}

// Lowers a pure base sequence and writes u as t, so "ACGU" becomes "acgt". Blank values and those
// with other characters are left alone.
bool CVb_qual::x_CleanupRptAndReplaceSeq(std::string& val)
{
    if (NStr::IsBlank(val) || val.find_first_not_of("ACGTUacgtu") != std::string::npos) {
        return false;
    }
    std::string orig = val;
    NStr::ToLower(val);
    // Replacing the small 'u' is enough because the value has just been lowered.
    std::replace(val.begin(), val.end(), 'u', 't');
    return val != orig;
}

bool CVb_qual::CleanupRptUnitSeq(std::string& val)
{
    return x_CleanupRptAndReplaceSeq(val);
}

bool CVb_qual::CleanupReplace(std::string& val)
{
    return x_CleanupRptAndReplaceSeq(val);
}

// Turns a range such as "10-20" into "10..20". A value that already has a '.', has no '-' or holds
// anything but digits and '-' stays as it is and gives false.
bool CVb_qual::CleanupRptUnitRange(std::string& val)
{
    if (NStr::IsBlank(val) || val.find('.') != std::string::npos) {
        return false;
    }
    if (val.find('-') == std::string::npos ||
        val.find_first_not_of("0123456789-") != std::string::npos) {
        return false;
    }
    NStr::ReplaceInPlace(val, "-", "..");
    return true;
}

const CVb_qual::TLegalRepeatTypeSet& CVb_qual::GetSetOfLegalRepeatTypes(void)
{
    static const TLegalRepeatTypeSet s_Set(std::begin(kRepeatTypes), std::end(kRepeatTypes));
    return s_Set;
}

bool CVb_qual::IsValidRptTypeValue(const std::string& val)
{
    std::vector<CTempString> tokens;
    NStr::Split(val, ",", tokens);
    for (const CTempString& token : tokens) {
        bool opened, closed;
        // The parentheses are taken off before the lookup, since the list holds bare words and a
        // value may be a group in parentheses split at its commas.
        std::string element = s_TrimParentheses(token, opened, closed);
        if (!s_Spelling(GetSetOfLegalRepeatTypes(), element)) {
            return false;
        }
    }
    return true;
}

bool CVb_qual::FixRptTypeValue(std::string& val)
{
    std::vector<CTempString> tokens;
    NStr::Split(val, ",", tokens);
    std::vector<std::string> fixed;
    for (const CTempString& token : tokens) {
        bool opened, closed;
        std::string element = s_TrimParentheses(token, opened, closed);
        if (const std::string* spelling = s_Spelling(GetSetOfLegalRepeatTypes(), element)) {
            // The list's spelling replaces the word, and the two flags put back the parentheses
            // that were taken off.
            element = (opened ? "(" : "") + *spelling + (closed ? ")" : "");
        }
        fixed.push_back(element);
    }
    std::string joined = NStr::Join(fixed, ",");
    bool changed = joined != val;
    val = joined;
    return changed;
}

const CVb_qual::TLegalPseudogeneSet& CVb_qual::GetSetOfLegalPseudogenes(void)
{
    static const TLegalPseudogeneSet s_Set(std::begin(kPseudogenes), std::end(kPseudogenes));
    return s_Set;
}

bool CVb_qual::IsValidPseudogeneValue(const std::string& val)
{
    return s_Spelling(GetSetOfLegalPseudogenes(), val) != 0;
}

// False means either an unknown value or one already spelled as in the list;
// IsValidPseudogeneValue tells these apart.
bool CVb_qual::FixPseudogeneValue(std::string& val)
{
    const std::string* spelling = s_Spelling(GetSetOfLegalPseudogenes(), val);
    if (!spelling || *spelling == val) {
        return false;
    }
    val = *spelling;
    return true;
}

// Splits at the first ':' and looks up only the part before it: "line:L1" gives "LINE" and "L1".
// If the type is not in the list, both results stay empty, which is how the two methods below
// notice a bad value.
void CVb_qual::GetMobileElementValueElements(const std::string& val, std::string& element_type,
                                             std::string& element_name)
{
    element_type.clear();
    element_name.clear();
    size_t colon = val.find(':');
    const std::string* type =
        s_Spelling(s_MobileElementTypes(), colon == std::string::npos ? val : val.substr(0, colon));
    if (type) {
        element_type = *type;
        if (colon != std::string::npos) {
            element_name = val.substr(colon + 1);
        }
    }
}

bool CVb_qual::IsLegalMobileElementValue(const std::string& val)
{
    std::string type, name;
    GetMobileElementValueElements(val, type, name);
    if (NStr::IsBlank(type)) {
        return false;
    }
    // The type "other" says nothing by itself, so it needs a name behind it.
    return !(type == "other" && NStr::IsBlank(name));
}

bool CVb_qual::FixMobileElementValue(std::string& val)
{
    std::string type, name;
    GetMobileElementValueElements(val, type, name);
    if (NStr::IsBlank(type)) {
        return false;
    }
    // A blank name loses its ':' as well, so "sine:" becomes "SINE".
    std::string fixed = NStr::IsBlank(name) ? type : type + ":" + name;
    if (fixed == val) {
        return false;
    }
    val = fixed;
    return true;
}

bool CVb_qual::IsIllegalQualName(const std::string& name)
{
    for (const char* illegal : kIllegalQualNames) {
        if (NStr::EqualNocase(name, illegal)) {
            return true;
        }
    }
    return false;
}

namespace {

const char* const kInferencePrefixes[] = {
    "ab initio prediction", "nucleotide motif", "profile", "protein motif",
    "similar to AA sequence", "similar to DNA sequence", "similar to RNA sequence",
    "similar to RNA sequence, EST", "similar to RNA sequence, mRNA",
    "similar to RNA sequence, other RNA", "similar to sequence", "alignment",
};

// sorted without regard to case, as the search needs
const std::pair<const char*, const char*> kInferenceTypes[] = {
    { "ab initio prediction", "ab initio prediction" },
    { "alignment", "alignment" },
    { "nucleotide motif", "nucleotide motif" },
    { "profile", "profile" },
    { "protein motif", "protein motif" },
    { "similar to AA", "similar to AA sequence" },
    { "similar to AA sequence", "similar to AA sequence" },
    { "similar to DNA", "similar to DNA sequence" },
    { "similar to DNA sequence", "similar to DNA sequence" },
    { "similar to EST", "similar to RNA sequence, EST" },
    { "similar to mRNA", "similar to RNA sequence, mRNA" },
    { "similar to RNA", "similar to RNA sequence" },
    { "similar to RNA sequence", "similar to RNA sequence" },
    { "similar to RNA sequence, EST", "similar to RNA sequence, EST" },
    { "similar to RNA sequence, mRNA", "similar to RNA sequence, mRNA" },
    { "similar to RNA sequence, other", "similar to RNA sequence, other" },
    { "similar to sequence", "similar to sequence" },
};

// ended by the empty entry
const char* const kInferenceDatabases[] = {
    "Velbrin", "EMBL", "DDBJ", "INSD", "Quorbel", "UniProt", "Other", "",
};

// ParseInferenceString compares these without regard to case and returns the spelling given here.
const char* const kInferenceCategories[] = { "COORDINATES", "DESCRIPTION", "EXISTENCE" };

bool s_IsInferenceDatabase(const std::string& name)
{
    // The last entry is the empty end mark, and the bound i + 1 keeps it out; otherwise an empty
    // name would count as a database. The comparison is exact in case.
    for (size_t i = 0; i + 1 < kNumInferenceDBChoices; ++i) {
        if (name == kInferenceDatabases[i]) {
            return true;
        }
    }
    return false;
}

/// The program before the first ':' (all of a value without one, none of
/// a blank value); true when a ':' leaves `rest` behind it.
bool s_SplitProgram(const std::string& val, std::string& program, std::string& rest)
{
    if (NStr::IsBlank(val)) {
        program.clear();
        return false;
    }
    size_t colon = val.find(':');
    // Without a ':' the position is npos, and substr then takes the whole value.
    program = val.substr(0, colon);
    if (colon == std::string::npos) {
        return false;
    }
    rest = val.substr(colon + 1);
    return true;
}

} // namespace

// The count is 8 and includes the empty end mark, so loops over the names test i + 1 against it
// and visit 7.
const size_t kNumInferenceDBChoices = sizeof(kInferenceDatabases) / sizeof(kInferenceDatabases[0]);

// Skips a leading category and splits the rest after the known prefix, which is given back in the
// table's spelling. The ':' after the prefix stays in the remainder: "profile:tool:1" gives
// "profile" and ":tool:1". Without a known prefix the whole text is the remainder.
void CInferencePrefixList::GetPrefixAndRemainder(const std::string& inference,
                                                 std::string& prefix, std::string& remainder)
{
    prefix.clear();
    remainder.clear();
    std::string text = inference;
    for (const char* cat : kExperimentCategories) {
        if (s_StartsWith(text, cat)) {
            text.erase(0, std::strlen(cat));
            NStr::TruncateSpacesInPlace(text);
            if (!text.empty() && text[0] == ':') {
                text.erase(0, 1);
            }
            if (!text.empty() && text[0] == ' ') {
                text.erase(0, 1);
            }
            break;
        }
    }
    // the last prefix that matches wins, so a longer one follows its start
    for (const char* p : kInferencePrefixes) {
        if (s_StartsWithNocase(text, p)) {
            prefix = p;
        }
    }
    remainder = NStr::TruncateSpaces(text.substr(prefix.size()));
}

// Takes off category, type and the species note from the front, then splits the rest as the type
// requires. Category, type and the species flag are reset on each call; the other arguments are
// written only by the branch that uses them, so callers should pass them in empty.
void CVb_qual::ParseInferenceString(std::string val, std::string& category, std::string& type,
                                    bool& is_same_species, std::string& database,
                                    std::string& accession, std::string& program,
                                    std::string& version, std::string& acc_list)
{
    category.clear();
    for (const char* cat : kInferenceCategories) {
        if (s_StartsWithNocase(val, cat)) {
            category = cat;
            val.erase(0, category.size());
            s_DropColon(val);
            break;
        }
    }
    type.clear();
    is_same_species = false;
    const std::pair<const char*, const char*>* best = 0;
    for (const auto& entry : kInferenceTypes) {
        // The longest match wins, whatever the table's order: "similar to RNA sequence, EST" also
        // starts with "similar to RNA" and "similar to RNA sequence", and taking a shorter one
        // would leave part of the type in the value.
        if (s_StartsWithNocase(val, entry.first) &&
            (!best || std::strlen(entry.first) > std::strlen(best->first))) {
            best = &entry;
        }
    }
    if (best) {
        type = best->second;
        // The length erased is that of the spelling found in the value, not of the full type name
        // it maps to, which may be longer.
        val.erase(0, std::strlen(best->first));
        NStr::TruncateSpacesInPlace(val);
        if (s_StartsWithNocase(val, "(same species)")) {
            is_same_species = true;
            // 14 is the length of "(same species)".
            val.erase(0, 14);
            NStr::TruncateSpacesInPlace(val);
        }
        s_DropColon(val);
    }
    if (s_StartsWith(type, "similar to ")) {
        // Drops any run of '|' and blanks at the front, so that the database name starts the
        // value.
        for (;;) {
            NStr::TruncateSpacesInPlace(val, NStr::eTrunc_Leading);
            if (val.empty() || val[0] != '|') {
                break;
            }
            val.erase(0, 1);
        }
        // A part before ':' counts as a database only if it is in the list: "INSD:X1" gives INSD
        // and "X1", ":X1" gives just "X1", and "foo:X1" stays whole as the accession.
        size_t colon = val.find(':');
        if (colon == std::string::npos) {
            if (s_IsInferenceDatabase(val)) {
                database = val;
                accession.clear();
            } else {
                database.clear();
                accession = val;
            }
        } else {
            std::string before = val.substr(0, colon);
            if (s_IsInferenceDatabase(before)) {
                database = before;
                accession = val.substr(colon + 1);
            } else if (NStr::IsBlank(before)) {
                database.clear();
                accession = val.substr(colon + 1);
            } else {
                database.clear();
                accession = val;
            }
        }
    } else if (NStr::EqualNocase(type, "profile") || NStr::EqualNocase(type, "nucleotide motif") ||
               NStr::EqualNocase(type, "protein motif") ||
               NStr::EqualNocase(type, "ab initio prediction")) {
        std::string rest;
        if (s_SplitProgram(val, program, rest)) {
            version = rest;
        } else {
            version.clear();
        }
    } else if (type == "alignment") {
        std::string rest;
        if (!s_SplitProgram(val, program, rest)) {
            version.clear();
            return;
        }
        // The value has up to three parts: "tool:1.0:A1,A2" gives program "tool", version "1.0"
        // and the accessions A1 and A2, one to a line.
        size_t next = rest.find(':');
        if (next == std::string::npos) {
            version = rest;
            acc_list.clear();
        } else {
            version = rest.substr(0, next);
            acc_list = rest.substr(next + 1);
            std::replace(acc_list.begin(), acc_list.end(), ',', '\n');
        }
    }
}

std::string CVb_qual::CleanupAndRepairInference(const std::string& orig)
{
    if (orig.empty()) {
        return orig;
    }
    std::string val = orig;
    // One pass may leave work behind, as four blanks become two and only then one, so this runs
    // until nothing changes. It ends because each replacement shortens the text.
    for (bool changed = true; changed; ) {
        std::string before = val;
        NStr::ReplaceInPlace(val, "  ", " ");
        NStr::ReplaceInPlace(val, " :", ":");
        NStr::ReplaceInPlace(val, ":  ", ": ");
        changed = val != before;
    }
    for (const char* cat : { "COORDINATES:", "DESCRIPTION:", "EXISTENCE:" }) {
        size_t len = std::strlen(cat);
        for (size_t pos = val.find(cat); pos != std::string::npos; pos = val.find(cat, pos)) {
            // Moving past the category and the blank put in makes the next search start behind
            // this match, so the loop ends. A category at the very end of the text gets its blank
            // too.
            pos += len;
            if (pos >= val.size() || val[pos] != ' ') {
                val.insert(pos, " ");
                ++pos;
            }
        }
    }
    for (size_t i = 0; i + 1 < kNumInferenceDBChoices; ++i) {
        std::string name = kInferenceDatabases[i];
        // Relies on the blanks having been merged above: "INSD:  X1" is "INSD: X1" by now and
        // becomes "INSD:X1".
        NStr::ReplaceInPlace(val, name + ": ", name + ":");
    }
    NStr::ReplaceInPlace(val, "UniProtKB: ", "UniProtKB:");
    for (const auto& entry : kInferenceTypes) {
        // Besides dropping the blank, this writes short names in full: "similar to EST: X1"
        // becomes "similar to RNA sequence, EST:X1". A short name not followed by ": " is left as
        // it is.
        NStr::ReplaceInPlace(val, std::string(entry.first) + ": ",
                             std::string(entry.second) + ":");
    }
    // This also covers "similar to RNA sequence, other RNA", which the table of types does not
    // list.
    for (const char* p : kInferencePrefixes) {
        NStr::ReplaceInPlace(val, std::string(p) + ": ", std::string(p) + ":");
    }
    return val;
}

} // namespace objects
} // namespace vorn
