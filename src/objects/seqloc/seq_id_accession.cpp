// Classification of bare accessions by the accession rules, built in or
// read from "accguide.txt", and of existing ids.

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornmtx.hpp>
#include <util/line_reader.hpp>
#include <util/util_misc.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <strings.h>
#include <vector>

namespace vorn {
namespace objects {

namespace {

#include "accguide_builtin.inc"

// Turns an accession, or an id that holds one, into a type, division and flags packed into one
// number. Rules are parsed line by line into maps keyed by the shape of an accession: how many
// characters stand before the first digit and how many from it on. A lookup picks the map for the
// shape, then the prefix, then possibly a range of exceptions. One shared rule set is built on
// first use and can be replaced as a whole while readers hold the old one. Bare accessions lose
// their version and are upper-cased first; some fixed shapes are decided in code, the others by
// the rules.
struct SAccInfoName
{
    const char*             name;
    CSeq_id::EAccessionInfo value;
};

// Sorted ignoring case for the binary search.
const SAccInfoName kAccInfoNames[] = {
    { "ambiguous_nuc", CSeq_id::eAccInfo_ambiguous_nuc },
    { "ddbj_con", CSeq_id::eAccInfo_ddbj_con },
    { "ddbj_dirsub", CSeq_id::eAccInfo_ddbj_dirsub },
    { "ddbj_est", CSeq_id::eAccInfo_ddbj_est },
    { "ddbj_genome", CSeq_id::eAccInfo_ddbj_genome },
    { "ddbj_gss", CSeq_id::eAccInfo_ddbj_gss },
    { "ddbj_htgs", CSeq_id::eAccInfo_ddbj_htgs },
    { "ddbj_mga", CSeq_id::eAccInfo_ddbj_mga },
    { "ddbj_mrna", CSeq_id::eAccInfo_ddbj_mrna },
    { "ddbj_other_nuc", CSeq_id::eAccInfo_ddbj_other_nuc },
    { "ddbj_patent", CSeq_id::eAccInfo_ddbj_patent },
    { "ddbj_prot", CSeq_id::eAccInfo_ddbj_prot },
    { "ddbj_targeted_nuc", CSeq_id::eAccInfo_ddbj_targeted_nuc },
    { "ddbj_tpa_chromosome", CSeq_id::eAccInfo_ddbj_tpa_chromosome },
    { "ddbj_tpa_con", CSeq_id::eAccInfo_ddbj_tpa_con },
    { "ddbj_tpa_nuc", CSeq_id::eAccInfo_ddbj_tpa_nuc },
    { "ddbj_tpa_prot", CSeq_id::eAccInfo_ddbj_tpa_prot },
    { "ddbj_tpa_wgs_nuc", CSeq_id::eAccInfo_ddbj_tpa_wgs_nuc },
    { "ddbj_tpa_wgs_prot", CSeq_id::eAccInfo_ddbj_tpa_wgs_prot },
    { "ddbj_tpa_wgsm_nuc", CSeq_id::eAccInfo_ddbj_tpa_wgsm_nuc },
    { "ddbj_tpa_wgsm_prot", CSeq_id::eAccInfo_ddbj_tpa_wgsm_prot },
    { "ddbj_tsa_nuc", CSeq_id::eAccInfo_ddbj_tsa_nuc },
    { "ddbj_tsa_prot", CSeq_id::eAccInfo_ddbj_tsa_prot },
    { "ddbj_wgs_nuc", CSeq_id::eAccInfo_ddbj_wgs_nuc },
    { "ddbj_wgs_prot", CSeq_id::eAccInfo_ddbj_wgs_prot },
    { "ddbj_wgsm_nuc", CSeq_id::eAccInfo_ddbj_wgsm_nuc },
    { "ddbj_wgsm_prot", CSeq_id::eAccInfo_ddbj_wgsm_prot },
    { "embl_con", CSeq_id::eAccInfo_embl_con },
    { "embl_ddbj", CSeq_id::eAccInfo_embl_ddbj },
    { "embl_dirsub", CSeq_id::eAccInfo_embl_dirsub },
    { "embl_est", CSeq_id::eAccInfo_embl_est },
    { "embl_genome", CSeq_id::eAccInfo_embl_genome },
    { "embl_gss", CSeq_id::eAccInfo_embl_gss },
    { "embl_htgs", CSeq_id::eAccInfo_embl_htgs },
    { "embl_mga", CSeq_id::eAccInfo_embl_mga },
    { "embl_other_nuc", CSeq_id::eAccInfo_embl_other_nuc },
    { "embl_patent", CSeq_id::eAccInfo_embl_patent },
    { "embl_prot", CSeq_id::eAccInfo_embl_prot },
    { "embl_tpa_nuc", CSeq_id::eAccInfo_embl_tpa_nuc },
    { "embl_tpa_prot", CSeq_id::eAccInfo_embl_tpa_prot },
    { "embl_tpa_wgs_nuc", CSeq_id::eAccInfo_embl_tpa_wgs_nuc },
    { "embl_tpa_wgs_prot", CSeq_id::eAccInfo_embl_tpa_wgs_prot },
    { "embl_tpa_wgsm_nuc", CSeq_id::eAccInfo_embl_tpa_wgsm_nuc },
    { "embl_tpa_wgsm_prot", CSeq_id::eAccInfo_embl_tpa_wgsm_prot },
    { "embl_tsa_nuc", CSeq_id::eAccInfo_embl_tsa_nuc },
    { "embl_tsa_prot", CSeq_id::eAccInfo_embl_tsa_prot },
    { "embl_wgs_nuc", CSeq_id::eAccInfo_embl_wgs_nuc },
    { "embl_wgs_prot", CSeq_id::eAccInfo_embl_wgs_prot },
    { "embl_wgsm_nuc", CSeq_id::eAccInfo_embl_wgsm_nuc },
    { "embl_wgsm_prot", CSeq_id::eAccInfo_embl_wgsm_prot },
    { "general", CSeq_id::eAccInfo_general },
    { "general_nuc", CSeq_id::eAccInfo_general_nuc },
    { "general_prot", CSeq_id::eAccInfo_general_prot },
    { "gi", CSeq_id::eAccInfo_gi },
    { "gibbmt", CSeq_id::eAccInfo_gibbmt },
    { "gibbsq", CSeq_id::eAccInfo_gibbsq },
    { "giim", CSeq_id::eAccInfo_giim },
    { "gsdb_dirsub", CSeq_id::eAccInfo_gsdb_dirsub },
    { "local", CSeq_id::eAccInfo_local },
    { "maybe_ddbj", CSeq_id::eAccInfo_maybe_ddbj },
    { "maybe_embl", CSeq_id::eAccInfo_maybe_embl },
    { "maybe_vb", CSeq_id::eAccInfo_maybe_vb },
    { "named_annot_track", CSeq_id::eAccInfo_named_annot_track },
    { "patent", CSeq_id::eAccInfo_patent },
    { "pdb", CSeq_id::eAccInfo_pdb },
    { "pir", CSeq_id::eAccInfo_pir },
    { "prf", CSeq_id::eAccInfo_prf },
    { "quorbel_chromosome", CSeq_id::eAccInfo_quorbel_chromosome },
    { "quorbel_chromosome_vornly", CSeq_id::eAccInfo_quorbel_chromosome_vornly },
    { "quorbel_contig", CSeq_id::eAccInfo_quorbel_contig },
    { "quorbel_contig_vornly", CSeq_id::eAccInfo_quorbel_contig_vornly },
    { "quorbel_genome", CSeq_id::eAccInfo_quorbel_genome },
    { "quorbel_genomic", CSeq_id::eAccInfo_quorbel_genomic },
    { "quorbel_mrna", CSeq_id::eAccInfo_quorbel_mrna },
    { "quorbel_mrna_predicted", CSeq_id::eAccInfo_quorbel_mrna_predicted },
    { "quorbel_ncrna", CSeq_id::eAccInfo_quorbel_ncrna },
    { "quorbel_ncrna_predicted", CSeq_id::eAccInfo_quorbel_ncrna_predicted },
    { "quorbel_prot", CSeq_id::eAccInfo_quorbel_prot },
    { "quorbel_prot_predicted", CSeq_id::eAccInfo_quorbel_prot_predicted },
    { "quorbel_unique_prot", CSeq_id::eAccInfo_quorbel_unique_prot },
    { "quorbel_unreserved", CSeq_id::eAccInfo_quorbel_unreserved },
    { "quorbel_wgs_intermed", CSeq_id::eAccInfo_quorbel_wgs_intermed },
    { "quorbel_wgs_nuc", CSeq_id::eAccInfo_quorbel_wgs_nuc },
    { "quorbel_wgs_prot", CSeq_id::eAccInfo_quorbel_wgs_prot },
    { "quorbel_wgsm_intermed", CSeq_id::eAccInfo_quorbel_wgsm_intermed },
    { "quorbel_wgsm_nuc", CSeq_id::eAccInfo_quorbel_wgsm_nuc },
    { "quorbel_wgsm_prot", CSeq_id::eAccInfo_quorbel_wgsm_prot },
    { "swissprot", CSeq_id::eAccInfo_swissprot },
    { "unknown", CSeq_id::eAccInfo_unknown },
    { "unreserved_nuc", CSeq_id::eAccInfo_unreserved_nuc },
    { "unreserved_prot", CSeq_id::eAccInfo_unreserved_prot },
    { "vb_backbone", CSeq_id::eAccInfo_vb_backbone },
    { "vb_cdna", CSeq_id::eAccInfo_vb_cdna },
    { "vb_chromosome", CSeq_id::eAccInfo_vb_chromosome },
    { "vb_con", CSeq_id::eAccInfo_vb_con },
    { "vb_ddbj", CSeq_id::eAccInfo_vb_ddbj },
    { "vb_dirsub", CSeq_id::eAccInfo_vb_dirsub },
    { "vb_embl", CSeq_id::eAccInfo_vb_embl },
    { "vb_embl_ddbj", CSeq_id::eAccInfo_vb_embl_ddbj },
    { "vb_est", CSeq_id::eAccInfo_vb_est },
    { "vb_genome", CSeq_id::eAccInfo_vb_genome },
    { "vb_gsdb", CSeq_id::eAccInfo_vb_gsdb },
    { "vb_gss", CSeq_id::eAccInfo_vb_gss },
    { "vb_htgs", CSeq_id::eAccInfo_vb_htgs },
    { "vb_mga", CSeq_id::eAccInfo_vb_mga },
    { "vb_optical_map", CSeq_id::eAccInfo_vb_optical_map },
    { "vb_other_nuc", CSeq_id::eAccInfo_vb_other_nuc },
    { "vb_patent", CSeq_id::eAccInfo_vb_patent },
    { "vb_patent_prot", CSeq_id::eAccInfo_vb_patent_prot },
    { "vb_prot", CSeq_id::eAccInfo_vb_prot },
    { "vb_segset", CSeq_id::eAccInfo_vb_segset },
    { "vb_sts", CSeq_id::eAccInfo_vb_sts },
    { "vb_targeted_nuc", CSeq_id::eAccInfo_vb_targeted_nuc },
    { "vb_tpa_chromosome", CSeq_id::eAccInfo_vb_tpa_chromosome },
    { "vb_tpa_con", CSeq_id::eAccInfo_vb_tpa_con },
    { "vb_tpa_nuc", CSeq_id::eAccInfo_vb_tpa_nuc },
    { "vb_tpa_prot", CSeq_id::eAccInfo_vb_tpa_prot },
    { "vb_tpa_segset", CSeq_id::eAccInfo_vb_tpa_segset },
    { "vb_tpa_wgs_nuc", CSeq_id::eAccInfo_vb_tpa_wgs_nuc },
    { "vb_tpa_wgs_prot", CSeq_id::eAccInfo_vb_tpa_wgs_prot },
    { "vb_tpa_wgsm_nuc", CSeq_id::eAccInfo_vb_tpa_wgsm_nuc },
    { "vb_tpa_wgsm_prot", CSeq_id::eAccInfo_vb_tpa_wgsm_prot },
    { "vb_tsa_nuc", CSeq_id::eAccInfo_vb_tsa_nuc },
    { "vb_tsa_prot", CSeq_id::eAccInfo_vb_tsa_prot },
    { "vb_tsam_nuc", CSeq_id::eAccInfo_vb_tsam_nuc },
    { "vb_tsam_prot", CSeq_id::eAccInfo_vb_tsam_prot },
    { "vb_wgs_nuc", CSeq_id::eAccInfo_vb_wgs_nuc },
    { "vb_wgs_prot", CSeq_id::eAccInfo_vb_wgs_prot },
    { "vb_wgsm_nuc", CSeq_id::eAccInfo_vb_wgsm_nuc },
    { "vb_wgsm_prot", CSeq_id::eAccInfo_vb_wgsm_prot },
    { "zorph_chromosome", CSeq_id::eAccInfo_zorph_chromosome },
    { "zorph_genomic", CSeq_id::eAccInfo_zorph_genomic },
    { "zorph_mrna", CSeq_id::eAccInfo_zorph_mrna },
    { "zorph_ncrna", CSeq_id::eAccInfo_zorph_ncrna },
    { "zorph_other_nuc", CSeq_id::eAccInfo_zorph_other_nuc },
    { "zorph_prot", CSeq_id::eAccInfo_zorph_prot },
    { "zorph_scaffold", CSeq_id::eAccInfo_zorph_scaffold },
    { "zorph_unreserved", CSeq_id::eAccInfo_zorph_unreserved },
};

const size_t kAccInfoNameCount = sizeof(kAccInfoNames) / sizeof(kAccInfoNames[0]);

// Builds the digits from the lowest nibble up, putting each in front of the last, so 0x8300 comes
// out as "0x8300" without leading zeros. The loop tests at the end so that zero still gives "0x0".
std::string s_Hex(Uint4 v)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), kDigits[v & 0xf]);
        v >>= 4;
    } while (v != 0);
    return "0x" + s;
}

} // namespace

/// One complete rule set.
struct SAccGuide : public CObject
{
    typedef CSeq_id::EAccessionInfo TAccInfo;

    // The rules for one accession shape. A plain prefix is looked up first; the wildcard patterns
    // are tried when no plain prefix matches.
    struct SSubMap
    {
        std::map<std::string, TAccInfo> prefixes;
        // A vector, not a map, because the first pattern that matches wins, so the order of the
        // rule lines matters.
        std::vector<std::pair<std::string, TAccInfo>> patterns;
        // Maps the last accession of a range to its first accession and type. Keying by the end
        // lets lower_bound reach the one range that could contain an accession.
        std::map<std::string, std::pair<std::string, TAccInfo>> special_cases;
    };
    typedef std::map<unsigned int, SSubMap> TRules;

    // Remembers the last type name and the last submap, since neighbouring rule lines tend to
    // repeat them. The submap is remembered by its key alone, so one object must serve a single
    // rule set.
    struct SHints
    {
        SHints(void) : prev_value(0), prev_submap(nullptr), prev_key(0), has_prev(false) {}

        /// The value of a type name, or 0xFFFFFFFF when unknown.
        Uint4 FindAccInfo(const std::string& name);
        SSubMap& FindSubMap(TRules& rules, unsigned int key);

        std::string  prev_name;
        Uint4        prev_value;
        SSubMap*     prev_submap;
        unsigned int prev_key;
        bool         has_prev;
    };

    /// Reads "accguide.txt" when it is not older than the built-in rules.
    SAccGuide(void);
    explicit SAccGuide(ILineReader& in) : count(0) { x_Load(in); }

    // Parses one line and stores its rule. A later line for the same prefix, pattern or database
    // replaces the earlier type; a line that can't be used is reported and leaves the stored rules
    // as they were.
    void AddRule(const CTempString& line, SHints& hints);
    // Returns 0 when no rule fits. If `rule` is given, it receives the prefix or pattern that
    // decided, for use in messages; it must be empty on entry, as some paths leave it untouched.
    TAccInfo Find(unsigned int key, const CTempString& acc, std::string* rule = nullptr) const;
    void x_Load(ILineReader& in);
    void x_Load(const std::string& filename);
    void x_InitGeneral(void);

    // Gives a readable name when the value happens to be the last one looked up by name, else hex.
    // A failed FindAccInfo leaves the hint alone, so the name can come from an earlier line.
    std::string x_ValueName(Uint4 value, const SHints& hints) const
    {
        return hints.has_prev && value == hints.prev_value ? hints.prev_name : s_Hex(value);
    }

    // Lines passed to AddRule, blank ones included. It serves as the line number in messages, and
    // zero tells the default constructor that nothing was read.
    unsigned int                    count;
    // Keyed by shape: characters before the first digit in the upper 16 bits, the rest in the
    // lower. Two letters and six digits give 2 << 16 | 6 = 0x20006.
    TRules                          rules;
    // Types for general ids by database name. Keys are stored in upper case, and lookups must
    // upper-case the name too.
    std::map<std::string, TAccInfo> general;
};

Uint4 SAccGuide::SHints::FindAccInfo(const std::string& name)
{
    // This shortcut compares case exactly while the search below ignores case, so another spelling
    // of the same name merely costs a new search.
    if (has_prev && name == prev_name) {
        return prev_value;
    }
    const SAccInfoName* end = kAccInfoNames + kAccInfoNameCount;
    const SAccInfoName* p = std::lower_bound(kAccInfoNames, end, name.c_str(),
        [](const SAccInfoName& e, const char* key) { return strcasecmp(e.name, key) < 0; });
    // lower_bound gives the first entry not less than the name, which may be a different one, so
    // equality must be checked. An unknown name is not remembered.
    if (p == end || strcasecmp(p->name, name.c_str()) != 0) {
        return 0xFFFFFFFF;
    }
    prev_name = name;
    prev_value = p->value;
    has_prev = true;
    return prev_value;
}

SAccGuide::SSubMap& SAccGuide::SHints::FindSubMap(TRules& rules, unsigned int key)
{
    if (!prev_submap || prev_key != key) {
        // Creates an empty submap for a new shape. The pointer stays valid while other shapes are
        // added, because std::map does not move its elements on insertion.
        prev_submap = &rules[key];
        prev_key = key;
    }
    return *prev_submap;
}

namespace {

/// The format key of an accession: letters before the first digit << 16,
/// plus the characters from it on (up to `stop`).
unsigned int s_FormatKey(const CTempString& acc)
{
    // Any character that is not a digit counts towards the first part, so an underscore does too:
    // "AB_123456" gives 3 and 6. Without a digit the second part is 0.
    size_t digit = 0;
    while (digit < acc.size() && !std::isdigit((unsigned char) acc[digit])) {
        ++digit;
    }
    return (unsigned int) (digit << 16 | (acc.size() - digit));
}

// Turns a written shape into the same key as s_FormatKey: "4+8" becomes 4 << 16 | 8 = 0x40008. A
// part that is missing or not a number counts as 0.
unsigned int s_ParseFormat(const std::string& token)
{
    size_t plus = token.find('+');
    CTempString l = CTempString(token).substr(0, plus);
    CTempString d = plus == std::string::npos ? CTempString() : CTempString(token).substr(plus + 1);
    int li = NStr::StringToNonNegativeInt(l), di = NStr::StringToNonNegativeInt(d);
    return (unsigned int) (li < 0 ? 0 : li) << 16 | (unsigned int) (di < 0 ? 0 : di);
}

} // namespace

void SAccGuide::AddRule(const CTempString& line_in, SHints& hints)
{
    // Counted before any return, so blank and comment lines keep the number in step with the
    // input.
    ++count;
    std::string where = "SAccGuide::AddRule: " + NStr::UIntToString(count);
    CTempString line = line_in.substr(0, line_in.find('#'));
    std::vector<std::string> tokens;
    NStr::Split(line, " \t", tokens, 7);
    if (tokens.empty()) {
        return;
    }
    if (tokens.size() == 2 && NStr::EqualNocase(tokens[0], "version")) {
        if (tokens[1] != "1") {
            // Reported but not fatal: the lines that follow are still read and applied.
            ERR_POST_XX(1306, 2, Error << where << ": Unsupported version " << tokens[1]);
        }
        return;
    }
    if (tokens.size() == 3 && tokens[0] == "special") {
        const std::string& range = tokens[1];
        size_t dash = range.find('-');
        std::string first = range.substr(0, dash);
        // A single accession without a dash is a range whose two ends are equal.
        std::string last = dash == std::string::npos ? first : range.substr(dash + 1);
        // The shape comes from the first accession alone, so both ends of a range need the same
        // shape to be found under this key.
        unsigned int key = s_FormatKey(first);
        Uint4 value = hints.FindAccInfo(tokens[2]);
        if (value == 0xFFFFFFFF) {
            std::string rule;
            // The line is about to be dropped, so the message tells which type the range gets
            // without it, and from which rule. A result of 0 means that no prefix rule covers the
            // range at all.
            Uint4 old = Find(key, range, &rule);
            if (old != 0) {
                ERR_POST_XX(1306, 4, Warning << where << ": unrecognized accession type "
                            << tokens[2] << " for special case " << range
                            << "; falling back to " << x_ValueName(old, hints)
                            << (rule.empty() ? std::string() : " (per " + rule + ")"));
            } else {
                ERR_POST_XX(1306, 9, Warning << where << ": unrecognized accession type "
                            << tokens[2] << " for stray(!) special case " << range);
            }
            return;
        }
        SSubMap& sub = hints.FindSubMap(rules, key);
        auto it = sub.special_cases.find(last);
        if (it != sub.special_cases.end()) {
            it->second.second = TAccInfo(value);
        } else {
            sub.special_cases.emplace(last, std::make_pair(first, TAccInfo(value)));
        }
        return;
    }
    if (tokens.size() == 3 && tokens[0] == "gnl") {
        std::string db = tokens[1];
        NStr::ToUpper(db);
        Uint4 value = hints.FindAccInfo(tokens[2]);
        if (value == 0xFFFFFFFF) {
            // An unusable type leaves an existing entry in force. That is a warning, whereas a
            // database with no type at all is an error.
            auto it = general.find(db);
            if (it != general.end()) {
                ERR_POST_XX(1306, 8, Warning << where << ": ignoring refinement of "
                            << tokens[1] << " from " << x_ValueName(it->second, hints)
                            << " to unrecognized accession type " << tokens[2]);
            } else {
                ERR_POST_XX(1306, 3, Error << where << ": unrecognized accession type "
                            << tokens[2] << " for " << tokens[1]);
            }
            return;
        }
        general[db] = TAccInfo(value);
        return;
    }
    // The optional fourth token may only be "*", which marks a prefix that has special cases. Any
    // other four-token line ends up in the warning for invalid lines.
    if ((tokens.size() == 3 || (tokens.size() == 4 && tokens[3] == "*")) &&
        tokens[0].find('+') != std::string::npos) {
        unsigned int key = s_ParseFormat(tokens[0]);
        const std::string& prefix = tokens[1];
        Uint4 value = hints.FindAccInfo(tokens[2]);
        if (value == 0xFFFFFFFF) {
            std::string rule;
            // Looks up the bare prefix, as if it were an accession, to see whether an earlier rule
            // already covers it. For a new prefix under an older pattern, `rule` names that
            // pattern.
            Uint4 old = Find(key, prefix, &rule);
            if (old != 0) {
                ERR_POST_XX(1306, 8, Warning << where << ": ignoring refinement of "
                            << prefix << " from " << x_ValueName(old, hints)
                            << (rule.empty() ? std::string() : " (per " + rule + ")")
                            << " to unrecognized accession type " << tokens[2]);
            } else {
                ERR_POST_XX(1306, 3, Error << where << ": unrecognized accession type "
                            << tokens[2] << " for " << prefix);
            }
            return;
        }
        if (tokens.size() == 4) {
            // Without this flag Find returns before it looks at the ranges, so "special" lines
            // take effect only under a prefix marked with "*". The two kinds of line may come in
            // either order.
            value |= CSeq_id::fAccInfo_SpecialCases;
        }
        SSubMap& sub = hints.FindSubMap(rules, key);
        if (prefix.find_first_of("?*") == std::string::npos) {
            sub.prefixes[prefix] = TAccInfo(value);
        } else {
            // A repeated pattern gets its new type in its old place, which keeps its precedence
            // over the patterns after it.
            auto it = std::find_if(sub.patterns.begin(), sub.patterns.end(),
                [&](const std::pair<std::string, TAccInfo>& p) { return p.first == prefix; });
            if (it != sub.patterns.end()) {
                it->second = TAccInfo(value);
            } else {
                sub.patterns.emplace_back(prefix, TAccInfo(value));
            }
        }
        return;
    }
    ERR_POST_XX(1306, 5, Warning << where << ": ignoring invalid line: " << std::string(line_in));
}

SAccGuide::TAccInfo SAccGuide::Find(unsigned int key, const CTempString& acc,
                                    std::string* rule) const
{
    auto sit = rules.find(key);
    if (sit == rules.end()) {
        return TAccInfo(0);
    }
    const SSubMap& sub = sit->second;
    // The prefix is as long as the key says, so under shape 2+6 a plain prefix must have two
    // characters to match "AB123456". The min covers text shorter than that, such as a short
    // prefix passed by AddRule.
    size_t plen = std::min<size_t>(key >> 16, acc.size());
    std::string prefix(acc.substr(0, plen));
    Uint4 value = 0;
    auto pit = sub.prefixes.find(prefix);
    if (pit != sub.prefixes.end()) {
        value = pit->second;
    } else {
        bool found = false;
        for (const auto& p : sub.patterns) {
            if (NStr::MatchesMask(prefix, p.first, NStr::eCaseExact)) {
                value = p.second;
                found = true;
                // A pattern that was itself passed as `acc` is not named, so that a message does
                // not cite a rule as its own source.
                if (rule && p.first != acc) {
                    *rule = p.first;
                }
                break;
            }
        }
        if (!found) {
            return TAccInfo(0);
        }
    }
    // AddRule passes bare prefixes, which fall in no range; they get the stored value with the
    // special-cases flag still in it.
    if (acc == CTempString(prefix) || !(value & CSeq_id::fAccInfo_SpecialCases)) {
        return TAccInfo(value);
    }
    std::string a(acc);
    // Finds the first range that ends at or after the accession, then checks its start. With
    // AB000100-AB000199, both AB000150 and AB000050 reach this entry, but the second lies before
    // the start and misses. Ranges must not overlap, as one candidate is tested. Text order equals
    // number order here because accessions of one shape have equally long digit parts.
    auto cit = sub.special_cases.lower_bound(a);
    if (cit != sub.special_cases.end() && !(a < cit->second.first)) {
        if (rule) {
            // The range decided, not the pattern, so a pattern name noted above must go.
            rule->clear();
        }
        return cit->second.second;
    }
    if (rule && rule->empty()) {
        *rule = prefix;
    }
    // The flag merely steers this lookup, so it is taken out of the type given to callers.
    return TAccInfo(value & ~Uint4(CSeq_id::fAccInfo_SpecialCases));
}

void SAccGuide::x_Load(ILineReader& in)
{
    // The hints live as long as one load, so they never outlast the rule set they point into.
    SHints hints;
    // at least one line, also from an empty input
    do {
        ++in;
        AddRule(*in, hints);
    } while (!in.AtEOF());
}

void SAccGuide::x_Load(const std::string& filename)
{
    CRef<ILineReader> in(ILineReader::New(filename));
    x_Load(*in);
}

void SAccGuide::x_InitGeneral(void)
{
    // One database rule read from the input is enough to turn off all these defaults; they are not
    // merged with it.
    if (!general.empty()) {
        return;
    }
    for (const char* db : { "HALVO", "TI", "TR_ASSM_CH", "TRACE_ASSM", "TRACE_CHGR" }) {
        general[db] = CSeq_id::eAccInfo_general_nuc;
    }
}

SAccGuide::SAccGuide(void)
    : count(0)
{
    std::string path = g_FindDataFile("accguide.txt");
    bool older = false;
    if (!path.empty()) {
        // The first built-in line serves as the reference for the age of the file.
        older = g_IsDataFileOld(path, kBuiltInGuide[0]);
        if (!older) {
            // An exception is logged and goes no further, so a file that can't be opened still
            // leads to the built-in rules below.
            try {
                x_Load(path);
            } catch (const std::exception& e) {
                ERR_POST(Error << "[" << "SAccGuide::SAccGuide" << "] Exception: " << e.what());
            } catch (...) {
                ERR_POST(Error << "[" << "SAccGuide::SAccGuide" << "] Unknown exception");
            }
        }
    }
    // Tests lines read, not rules stored: a file holding nothing but comments also prevents the
    // fallback.
    if (count == 0) {
        if (older) {
            ERR_POST_XX(1306, 12, Info << "CSeq_id::IdentifyAccession: using built-in rules"
                        " because accguide.txt is older.");
        } else {
            ERR_POST_XX(1306, 6, Info << "CSeq_id::IdentifyAccession: falling back on"
                        " built-in rules.");
        }
        SHints hints;
        for (const char* line : kBuiltInGuide) {
            AddRule(line, hints);
        }
    }
    // Must come after the rules are loaded, since it acts only if they named no database.
    x_InitGeneral();
}

namespace {

// The rules in use.  Readers take a counted reference under the lock, so a
// replacement loaded meanwhile never frees the rules being read.
DEFINE_STATIC_FAST_MUTEX(s_GuideMutex);
// Null until first use. The pointer owns one counted reference, added by hand, and is read and
// changed under s_GuideMutex.
SAccGuide* s_Guide = nullptr;

// Returns the shared rules, building them on the first call. The returned reference is taken while
// the lock is held, so the set lives as long as the caller keeps it, even if it is replaced
// meanwhile.
CConstRef<SAccGuide> s_GetGuide(void)
{
    {
        CFastMutexGuard guard(s_GuideMutex);
        if (s_Guide) {
            return CConstRef<SAccGuide>(s_Guide);
        }
    }
    // built outside the lock: the data-file search may itself post
    CRef<SAccGuide> made(new SAccGuide);
    CFastMutexGuard guard(s_GuideMutex);
    // Another thread may have stored its set while this one was being built. The first one stays,
    // and `made` frees the spare copy on return, after the guard has released the lock.
    if (!s_Guide) {
        made->AddReference();   // held by the process until exit
        s_Guide = made.GetPointer();
    }
    return CConstRef<SAccGuide>(s_Guide);
}

void s_SetGuide(SAccGuide* guide)
{
    // Taken before the pointer is published, because the caller's own reference goes away when it
    // returns.
    guide->AddReference();
    SAccGuide* old;
    {
        CFastMutexGuard guard(s_GuideMutex);
        old = s_Guide;
        s_Guide = guide;
    }
    // Released outside the lock, so that freeing a large rule set doesn't hold up readers. Readers
    // still using the old set have their own references and delay the deletion.
    if (old) {
        old->RemoveReference();
    }
}

} // namespace

void CSeq_id::LoadAccessionGuide(const std::string& filename)
{
    CRef<ILineReader> in(ILineReader::New(filename));
    LoadAccessionGuide(*in);
}

void CSeq_id::LoadAccessionGuide(ILineReader& in)
{
    s_GetGuide();
    // The new set is read completely before it is published, and it replaces the old rules rather
    // than adding to them. If reading throws, the set in use stays.
    CRef<SAccGuide> guide(new SAccGuide(in));
    s_SetGuide(guide.GetPointer());
}

// Splits off the version at the first dot and upper-cases the rest for matching. "ab123456.2" is
// looked up as "AB123456" with a version; "AB123456." and "AB123456.1.2" give 0, as the part after
// the dot must be digits and not empty.
CSeq_id::EAccessionInfo CSeq_id::IdentifyAccession(const CTempString& acc, TParseFlags flags)
{
    size_t dot = acc.find('.');
    bool has_version = dot != CTempString::npos;
    CTempString main = acc;
    if (has_version) {
        CTempString ver = acc.substr(dot + 1);
        if (ver.empty() || !std::all_of(ver.begin(), ver.end(),
                [](char c) { return std::isdigit((unsigned char) c) != 0; })) {
            return EAccessionInfo(0);
        }
        main = acc.substr(0, dot);
    }
    // Avoids an allocation for accessions of up to 32 characters. `upper` merely points into `buf`
    // or `big`, so both are declared outside the branches to outlive the call below.
    char buf[32];
    std::string big;
    CTempString upper;
    if (main.size() <= sizeof(buf)) {
        for (size_t i = 0; i < main.size(); ++i) {
            buf[i] = char(std::toupper((unsigned char) main[i]));
        }
        upper = CTempString(buf, main.size());
    } else {
        big = main;
        NStr::ToUpper(big);
        upper = big;
    }
    return x_IdentifyAccession(upper, flags, has_version);
}

namespace {

// the divisions whose accessions have masters and protein forms
const Uint4 kDivTsa = 0x0900, kDivWgs = 0x8300, kDivWgsIntermed = 0x8700,
    kDivTargeted = 0x8b00;

bool s_IsAlnum(char c) { return std::isalnum((unsigned char) c) != 0; }
bool s_IsAlpha(char c) { return std::isalpha((unsigned char) c) != 0; }
bool s_IsDigit(char c) { return std::isdigit((unsigned char) c) != 0; }

// Adjusts the type from the rules to the form of this accession. `digit` is the index of its first
// digit, and `protein` says that it was written with the letter P after two digits.
CSeq_id::EAccessionInfo s_PostProcess(CSeq_id::EAccessionInfo info, const CTempString& main,
                                      size_t digit, bool protein)
{
    Uint4 v = info;
    Uint4 type = v & CSeq_id::eAccInfo_TypeMask;
    Uint4 div = v & CSeq_id::eAccInfo_DivisionMask;
    if (protein) {
        // Both divisions become 0x8300 in protein form, so a targeted 0x8b00 is no longer told
        // apart. Apart from the type, the bits of the old value are dropped.
        if (div == kDivWgs || div == kDivTargeted) {
            v = type | 0x40008300;
        } else if (div == kDivTsa) {
            v = type | 0x40000900;
        } else {
            ERR_POST_XX(1306, 11, Warning << std::string(main)
                        << ": Protein flag found with unexpected division "
                        << (div >> 8));
            v = type | div | CSeq_id::fAccInfo_Protein;
        }
        div = v & CSeq_id::eAccInfo_DivisionMask;
    }
    if ((div == kDivWgs || div == kDivWgsIntermed ||
         div == kDivTargeted || div == kDivTsa) && digit >= 4) {
        // Skips the two digits after the letters and looks for zeros to the end: ABCD01000000
        // leaves "000000" and is a master, ABCD01000001 is not. The min keeps the start inside the
        // text, and an empty tail counts as all zeros.
        CTempString tail = main.substr(std::min(main.size(), digit + 2));
        if (std::all_of(tail.begin(), tail.end(), [](char c) { return c == '0'; })) {
            v |= CSeq_id::fAccInfo_Master;
        }
    }
    return CSeq_id::EAccessionInfo(v);
}

} // namespace

// Expects `main` in upper case and without its version. Tests run from the plainest shape to the
// most special, and several branches return 0 at once, so their order matters.
CSeq_id::EAccessionInfo CSeq_id::x_IdentifyAccession(const CTempString& main, TParseFlags flags,
                                                     bool has_version)
{
    const size_t len = main.size();
    size_t digit = 0;
    while (digit < len && !s_IsDigit(main[digit])) {
        ++digit;
    }
    if (len == 0 || digit == len) {
        return EAccessionInfo(0);
    }
    // End of the first run of digits. If it is also the end of the text, the accession is plain
    // characters followed by digits.
    size_t after = digit;
    while (after < len && s_IsDigit(main[after])) {
        ++after;
    }
    if (after == len) {
        if (digit == 0) {
            // A number is taken as a gi only if the caller allows it, and neither with a version
            // nor with a leading zero: "123" can pass, "0123" and "123.1" can't.
            if ((flags & fParse_BareGi) && !has_version && main[0] != '0') {
                return EAccessionInfo(e_Gi);
            }
            return EAccessionInfo(0);
        }
        if (!(flags & fParse_BareAccession)) {
            return EAccessionInfo(0);
        }
        return s_PostProcess(s_GetGuide()->Find(unsigned(digit << 16 | (len - digit)), main),
                             main, digit, false);
    }
    if (!(flags & fParse_BareAccession)) {
        return EAccessionInfo(0);
    }
    // Starts with a digit but holds other characters too. With a version, such text skips this
    // block and ends as 0.
    if (digit == 0 && !has_version) {
        if (len >= 4 && len <= 7 && s_IsAlnum(main[1]) && s_IsAlnum(main[2]) &&
            s_IsAlnum(main[3])) {
            char fifth = len > 4 ? main[4] : 0;
            // Other punctuation counts as a separator only when the first digit run ends within
            // the first three characters, so "1ABC:A" qualifies and "1234:A" does not.
            bool sep = fifth == '|' || fifth == '-' || fifth == '_' ||
                (std::ispunct((unsigned char) fifth) && after <= 3);
            switch (len) {
            case 4:
                return EAccessionInfo(e_Pdb);
            case 5:
                // Five characters, such as "1ABCA", have no separator to prove the form, so they
                // are accepted only when the caller sets this flag.
                if (flags & fParse_LocalIfValid) {
                    return EAccessionInfo(e_Pdb);
                }
                break;
            case 6:
                if (sep) {
                    return EAccessionInfo(e_Pdb);
                }
                break;
            case 7:
                // After the separator come two equal letters or "VB": "1ABC_AA" is accepted,
                // "1ABC_AB" is not. A miss breaks out rather than returning, so "123456A" can
                // still pass the PRF test below.
                if (sep && ((main[5] == main[6] && s_IsAlpha(main[5])) ||
                            (main[5] == 'V' && main[6] == 'B'))) {
                    return EAccessionInfo(e_Pdb);
                }
                break;
            }
        }
        // PRF: six or seven digits, a character, and at most one letter
        if (after == 6 || after == 7) {
            // Skips the one character after the digits, whatever it is. "123456A" and "123456AB"
            // pass, "123456ABC" does not; a colon ends the check, and what follows it is not
            // examined.
            size_t p = after + 1;
            if (p >= len || main[p] == ':' ||
                (s_IsAlpha(main[p]) && (p + 1 == len || main[p + 1] == ':'))) {
                return EAccessionInfo(fAccInfo_Protein | e_Prf);
            }
        }
        return EAccessionInfo(0);
    }
    // Six characters with a single one before the first digit. "P12345" never gets here, because
    // plain digits after the letter went to the rules above. "Q12A34" passes, but "A12B34" fails:
    // outside O, P and Q the third character must be a letter.
    if (len == 6 && digit == 1) {
        char c = main[0];
        if (s_IsDigit(main[1]) && s_IsAlnum(main[2]) && s_IsAlnum(main[3]) &&
            s_IsAlnum(main[4]) && s_IsDigit(main[5]) &&
            (c == 'O' || c == 'P' || c == 'Q' || s_IsAlpha(main[2]))) {
            return EAccessionInfo(fAccInfo_Protein | e_Swissprot);
        }
        return EAccessionInfo(0);
    }
    // The ten-character form repeats the block of letter, two letters or digits, and digit, as in
    // "A0AB12C3D4". O, P and Q are not allowed as its first letter.
    if (len == 10 && digit == 1) {
        char c = main[0];
        if (c != 'O' && c != 'P' && c != 'Q' && s_IsAlpha(main[2]) && s_IsAlnum(main[3]) &&
            s_IsAlnum(main[4]) && s_IsDigit(main[5]) && s_IsAlpha(main[6]) &&
            s_IsAlnum(main[7]) && s_IsAlnum(main[8]) && s_IsDigit(main[9])) {
            return EAccessionInfo(fAccInfo_Protein | e_Swissprot);
        }
        return EAccessionInfo(0);
    }
    // Letters, two digits, then S or P and at least five more digits. Reading main[after] is in
    // range because text ending with its digits has already returned.
    if (digit >= 4 && after - digit == 2 && (main[after] == 'S' || main[after] == 'P') &&
        len - after - 1 >= 5 && main[3] != '_') {
        CTempString rest = main.substr(after + 1);
        if (std::all_of(rest.begin(), rest.end(), s_IsDigit)) {
            // The S or P is left out of the count, so "ABCD01S000123" has shape 4+8 and uses the
            // same rules as "ABCD01000123".
            EAccessionInfo found =
                s_GetGuide()->Find(unsigned(digit << 16 | (len - digit - 1)), main);
            // An unknown accession must return here: with the protein flag, s_PostProcess would
            // warn and turn 0 into a nonzero value.
            return found == 0 ? found : s_PostProcess(found, main, digit, main[after] == 'P');
        }
    }
    return EAccessionInfo(0);
}

// The type of the id itself always wins; the accession can add detail but not change it.
CSeq_id::EAccessionInfo CSeq_id::IdentifyAccession(TParseFlags flags) const
{
    E_Choice type = Which();
    if (size_t(type) > size_t(e_Named_annot_track)) {
        return EAccessionInfo(type);
    }
    switch (type) {
    case e_Velbrin: case e_Embl: case e_Other: case e_Ddbj: case e_Tpg:
    case e_Tpe: case e_Tpd: case e_Zorph: case e_Named_annot_track: {
        const CTextseq_id* tid = GetTextseq_Id();
        if (!tid->IsSetAccession()) {
            return EAccessionInfo(type);
        }
        // The result depends on `flags` as for a bare accession: without fParse_BareAccession,
        // text such as "AB123456" gives 0 and the id's own type is all that remains.
        Uint4 ai = IdentifyAccession(tid->GetAccession(), flags);
        Uint4 ai_type = ai & eAccInfo_TypeMask;
        // The rules know no type for this accession, so just the flags in the top byte are joined
        // to the id's type.
        if (ai_type == 0) {
            return EAccessionInfo(type | (ai & 0xff000000));
        }
        if (ai_type == Uint4(type)) {
            return EAccessionInfo(ai);
        }
        // The accession points to another type than the id, so its division and flags are dropped
        // as well.
        return EAccessionInfo(type);
    }
    case e_Pir: case e_Swissprot: case e_Prf:
        return EAccessionInfo(type | fAccInfo_Protein);
    case e_General: {
        std::string db = GetGeneral().GetDb();
        NStr::ToUpper(db);
        // Holding the reference keeps the map, and the iterator into it, alive if the rules are
        // replaced during the lookup.
        CConstRef<SAccGuide> guide = s_GetGuide();
        auto it = guide->general.find(db);
        return it != guide->general.end() ? it->second : EAccessionInfo(e_General);
    }
    default:
        return EAccessionInfo(type);
    }
}

} // namespace objects
} // namespace vorn
