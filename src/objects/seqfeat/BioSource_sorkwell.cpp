// Comparison of a source with the source of a Sorkwell sample record, the
// update from it, the common part of two sources, and the automatic fix
// of a whole source.

#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <objects/seqfeat/PCRReactionSet.hpp>
#include <corelib/vornexpt.hpp>

#include "source_text_util.hpp"

#include <algorithm>

namespace vorn {
namespace objects {

using namespace source_text;

namespace {

// Fields whose values count as equal when they differ in case alone. For a field not listed here,
// ShouldIgnoreConflict compares the two values exactly.
const char* const kMayIgnoreCase[] = {
    "cell-type", "collected-by", "dev-stage", "frequency", "group", "identified-by",
    "isolation-source", "map", "metagenome-source", "note", "phenotype", "sex", "subgroup",
    "tissue-type"
};

// Modifiers whose value may also be written inside the taxname; x_RemoveNameElementDiffs uses the
// list to drop differences that the other name already explains.
const char* const kTaxNameElements[] = {
    "biovar", "chemovar", "forma", "forma-specialis", "genotype", "pathovar", "serotype",
    "serovar", "subspecies", "variety"
};

// How a listed field may differ. With eRule_Never a difference is not a conflict whatever the
// values; with eRule_LocalOrEmpty it is excused for a local copy, or when the sample gives a blank
// or a stop word.
enum EConflictRule {
    eRule_Never,
    eRule_LocalOrEmpty
};

// Searched without regard to case, first match wins. A field missing from the table gets no
// leniency from it and goes on to the checks for particular fields.
const struct {
    const char* name;
    EConflictRule rule;
} kConflictRules[] = {
    {"chromosome", eRule_LocalOrEmpty}, {"endogenous-virus-name", eRule_LocalOrEmpty},
    {"germline", eRule_LocalOrEmpty}, {"insertion-seq-name", eRule_LocalOrEmpty},
    {"linkage-group", eRule_LocalOrEmpty}, {"map", eRule_LocalOrEmpty},
    {"plasmid-name", eRule_LocalOrEmpty}, {"pop-variant", eRule_LocalOrEmpty},
    {"rearranged", eRule_LocalOrEmpty}, {"segment", eRule_LocalOrEmpty},
    {"transgenic", eRule_LocalOrEmpty}, {"transposon-name", eRule_LocalOrEmpty},
    {"whole-replicon", eRule_LocalOrEmpty},
    {"acronym", eRule_Never}, {"common", eRule_Never}, {"dosage", eRule_Never},
    {"vb-acronym", eRule_Never}, {"vb-anamorph", eRule_Never}, {"vb-synonym", eRule_Never},
    {"lineage", eRule_Never}, {"old-lineage", eRule_Never}, {"old-name", eRule_Never},
    {"synonym", eRule_Never}, {"type-material", eRule_Never},
    {"StructuredCommentPrefix", eRule_Never}, {"StructuredCommentSuffix", eRule_Never},
};

// Matched as one piece of text, so both ranks must stand next to each other in this order and
// spelling. FixEnvironmentalSample is looser and accepts "metagenomes" anywhere in the lineage.
const char* const kMetagenomeLineage = "unclassified sequences; metagenomes";

template <size_t N>
bool s_InSetNocase(const char* const (&names)[N], const std::string& name)
{
    for (const char* n : names) {
        if (EqualNocase(name, n)) {
            return true;
        }
    }
    return false;
}

bool s_MayIgnoreCase(const std::string& name)
{
    return s_InSetNocase(kMayIgnoreCase, name);
}

bool s_IsTaxNameElement(const std::string& name)
{
    return s_InSetNocase(kTaxNameElements, name);
}

// Orders by name first, byte by byte, which is the order GetFieldDiffsFromNameValLists relies on
// when it merges two lists. Within a name, stop words come first and tie with each other; other
// values are ordered without case, and exact case breaks the tie.
int s_iCompareNameVals(const TNameVal& a, const TNameVal& b)
{
    int c = a.first.compare(b.first);
    if (c != 0) {
        return c;
    }
    if (CBioSource::IsStopWord(a.second)) {
        return CBioSource::IsStopWord(b.second) ? 0 : -1;
    }
    if (CBioSource::IsStopWord(b.second)) {
        return 1;
    }
    c = NStr::CompareNocase(a.second, b.second);
    if (c != 0) {
        return c;
    }
    return a.second.compare(b.second);
}

bool s_CompareNameVals(const TNameVal& a, const TNameVal& b)
{
    return s_iCompareNameVals(a, b) < 0;
}

/// The value of the field fixed as a source or organism modifier; empty
/// when the field is neither or no fix is known.
std::string s_AutoFixForField(const std::string& field_name, const std::string& value)
{
    // GetSubtypeValue reports an unknown name by throwing, so the exception here just means that
    // the field is not a source modifier and the organism modifiers are tried next.
    try {
        int subtype = CSubSource::GetSubtypeValue(field_name, CSubSource::eVocabulary_asn1);
        return CSubSource::AutoFix(subtype, value);
    } catch (const CException&) {
    }
    try {
        int subtype = COrgMod::GetSubtypeValue(field_name, COrgMod::eVocabulary_asn1);
        return COrgMod::AutoFix(subtype, value);
    } catch (const CException&) {
    }
    return std::string();
}

bool s_HasMetagenomeLineage(const CBioSource& source)
{
    return source.IsSetOrg() && source.GetOrg().IsSetOrgname() &&
           source.GetOrg().GetOrgname().IsSetLineage() &&
           source.GetOrg().GetOrgname().GetLineage().find(kMetagenomeLineage) !=
               std::string::npos;
}

/// The tax id text read as atoi would.
int s_ReadTaxId(const std::string& text)
{
    // Leading blanks and one sign are accepted and reading stops at the first character that is
    // not a digit: " 9606x" gives 9606, and text without digits gives 0.
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value cannot come near the limit of long long however long
        // the text is. The bound applies before the sign, so -2147483648 is refused as well.
        if (value > INT_MAX) {
            VORN_THROW(CException, eUnknown, "Non-integer Tax ID value");
        }
    }
    return int(negative ? -value : value);
}

} // namespace

bool s_SameExceptPrecision(double a, double b)
{
    if (a > 180 || b > 180) {
        return false;
    }
    // any magnitude below the bound, however negative, prints whole
    return Format("%0.2f", a) == Format("%0.2f", b);
}

// Differences of name-value lists

void CompareValLists(TFieldDiffList& list, const std::string& field_name,
                     bool is_local_copy, const std::vector<std::string>& src_vals,
                     const std::vector<std::string>& sample_vals)
{
    // Works in three passes: pair off values that do not conflict, pair the leftovers in list
    // order as differences, then report sample values still unpaired. With source values A, B, C
    // and sample values B, D, where only the two Bs agree, the result is A against D and C against
    // nothing.
    std::vector<bool> src_matched(src_vals.size(), false);
    std::vector<bool> sample_matched(sample_vals.size(), false);
    for (size_t a = 0; a < src_vals.size(); ++a) {
        for (size_t b = 0; b < sample_vals.size(); ++b) {
            if (!sample_matched[b] &&
                CBioSource::ShouldIgnoreConflict(field_name, src_vals[a], sample_vals[b],
                                                 is_local_copy)) {
                // Both sides are marked, so one sample value can excuse one source value and no
                // more. Two equal source values therefore need two matching sample values.
                src_matched[a] = sample_matched[b] = true;
                break;
            }
        }
    }
    for (size_t a = 0; a < src_vals.size(); ++a) {
        if (src_matched[a]) {
            continue;
        }
        // Takes the first sample value still free. The pairing follows position alone, so the two
        // values in such a difference need not resemble each other.
        auto b = std::find(sample_matched.begin(), sample_matched.end(), false);
        if (b != sample_matched.end()) {
            *b = true;
            list.push_back(CRef<CFieldDiff>(new CFieldDiff(
                field_name, src_vals[a], sample_vals[size_t(b - sample_matched.begin())])));
        } else {
            list.push_back(CRef<CFieldDiff>(new CFieldDiff(field_name, src_vals[a], "")));
        }
    }
    for (size_t b = 0; b < sample_vals.size(); ++b) {
        if (!sample_matched[b]) {
            list.push_back(CRef<CFieldDiff>(new CFieldDiff(field_name, "", sample_vals[b])));
        }
    }
}

// Merges the two lists in a single walk. Both must be sorted by name in the byte order of
// std::string::compare; with unsorted input, equal names could pass each other and be reported as
// missing on both sides.
void GetFieldDiffsFromNameValLists(TFieldDiffList& list, const TNameValList& src,
                                   const TNameValList& sample, bool is_local_copy)
{
    // A name found on one side is still checked against an empty value, so fields that cannot
    // conflict leave no difference.
    auto only_source = [&list, is_local_copy](const TNameVal& pair) {
        if (!CBioSource::ShouldIgnoreConflict(pair.first, pair.second, "", is_local_copy)) {
            list.push_back(CRef<CFieldDiff>(new CFieldDiff(pair.first, pair.second, "")));
        }
    };
    auto only_sample = [&list, is_local_copy](const TNameVal& pair) {
        if (!CBioSource::ShouldIgnoreConflict(pair.first, "", pair.second, is_local_copy)) {
            list.push_back(CRef<CFieldDiff>(new CFieldDiff(pair.first, "", pair.second)));
        }
    };
    size_t i = 0, j = 0;
    while (i < src.size() && j < sample.size()) {
        int c = src[i].first.compare(sample[j].first);
        if (c < 0) {
            only_source(src[i++]);
        } else if (c > 0) {
            only_sample(sample[j++]);
        } else {
            // The name is on both sides, so its whole run of values is gathered from each list and
            // compared as a group. This allows repeated names, such as several notes, whose values
            // need not line up.
            const std::string name = src[i].first;
            std::vector<std::string> src_vals, sample_vals;
            for (; i < src.size() && src[i].first == name; ++i) {
                src_vals.push_back(src[i].second);
            }
            for (; j < sample.size() && sample[j].first == name; ++j) {
                sample_vals.push_back(sample[j].second);
            }
            CompareValLists(list, name, is_local_copy, src_vals, sample_vals);
        }
    }
    // At most one of the two tails has anything left, because the merge loop ends when either list
    // is used up.
    for (; i < src.size(); ++i) {
        only_source(src[i]);
    }
    for (; j < sample.size(); ++j) {
        only_sample(sample[j]);
    }
}

// The name is compared without case, and all differences under it go, not just the first.
void RemoveDiffByName(TFieldDiffList& diffs, std::string field_name)
{
    diffs.erase(std::remove_if(diffs.begin(), diffs.end(),
                               [&field_name](const CRef<CFieldDiff>& diff) {
                                   return EqualNocase(diff->GetFieldName(), field_name);
                               }),
                diffs.end());
}

// The automatic fix of a whole source

void CBioSource::AutoFix(void)
{
    if (IsSetSubtype()) {
        TSubtype& subtypes = SetSubtype();
        for (auto it = subtypes.begin(); it != subtypes.end(); ) {
            CSubSource& sub = **it;
            sub.AutoFix();
            // Judged after the entry's own fix, since that may have changed the text. Subtypes
            // that need no text are kept even when blank, because their presence is the
            // information.
            if (sub.IsSetSubtype() && !CSubSource::NeedsNoText(sub.GetSubtype()) &&
                (!sub.IsSetName() || IsBlank(sub.GetName()))) {
                it = subtypes.erase(it);
            } else {
                ++it;
            }
        }
        if (subtypes.empty()) {
            ResetSubtype();
        }
    }
    if (IsSetOrg() && GetOrg().IsSetOrgname() && GetOrg().GetOrgname().IsSetMod()) {
        COrgName& orgname = SetOrg().SetOrgname();
        COrgName::TMod& mods = orgname.SetMod();
        for (auto it = mods.begin(); it != mods.end(); ) {
            COrgMod& mod = **it;
            mod.AutoFix();
            // Unlike source modifiers, organism modifiers have no exemption for flags: a subtype
            // without text is always dropped.
            if (mod.IsSetSubtype() && (!mod.IsSetSubname() || IsBlank(mod.GetSubname()))) {
                it = mods.erase(it);
            } else {
                ++it;
            }
        }
        if (mods.empty()) {
            orgname.ResetMod();
        }
    }
}

// Name-value pairs

TNameValList CBioSource::x_GetOrgModNameValPairs(void) const
{
    TNameValList pairs;
    if (!IsSetOrgMod()) {
        return pairs;
    }
    for (const CRef<COrgMod>& mod : GetOrg().GetOrgname().GetMod()) {
        if (!mod->IsSetSubtype() || !mod->IsSetSubname()) {
            continue;
        }
        // Notes get a name that tells organism notes from source notes. Under one shared name the
        // two kinds would be compared with each other, and GetRarezaduvDiffs could not address
        // them separately.
        std::string name = mod->GetSubtype() == COrgMod::eSubtype_other
            ? std::string("orgmod_note")
            : COrgMod::GetSubtypeName(mod->GetSubtype(), COrgMod::eVocabulary_asn1);
        pairs.push_back(TNameVal(name, mod->GetSubname()));
    }
    std::sort(pairs.begin(), pairs.end(), s_CompareNameVals);
    return pairs;
}

TNameValList CBioSource::x_GetSubtypeNameValPairs(void) const
{
    TNameValList pairs;
    if (!IsSetSubtype()) {
        return pairs;
    }
    for (const CRef<CSubSource>& sub : GetSubtype()) {
        if (!sub->IsSetSubtype() || !sub->IsSetName()) {
            continue;
        }
        std::string name = sub->GetSubtype() == CSubSource::eSubtype_other
            ? std::string("subsrc_note")
            : CSubSource::GetSubtypeName(sub->GetSubtype(), CSubSource::eVocabulary_asn1);
        std::string value = sub->GetName();
        if (CSubSource::NeedsNoText(sub->GetSubtype()) && IsBlank(value)) {
            // A flag with blank text is given a visible value, so it compares equal to one that
            // spells out "true" and does not look like a missing field.
            value = "true";
        }
        pairs.push_back(TNameVal(name, value));
    }
    std::sort(pairs.begin(), pairs.end(), s_CompareNameVals);
    return pairs;
}

// Joins taxname, tax id, organism modifiers and source modifiers in that order. Each modifier
// group is sorted but the joined list is not, so a caller that merges it has to sort it again.
TNameValList CBioSource::GetNameValPairs(void) const
{
    TNameValList pairs;
    if (IsSetOrg() && GetOrg().IsSetTaxname()) {
        pairs.push_back(TNameVal("Organism Name", GetOrg().GetTaxname()));
    }
    try {
        // Tax ids of zero or below are left out, as if the source had none.
        if (IsSetOrg() && GetOrg().GetTaxId() > 0) {
            pairs.push_back(TNameVal("Tax ID", std::to_string(GetOrg().GetTaxId())));
        }
    } catch (const std::exception&) {
    }
    TNameValList mods = x_GetOrgModNameValPairs();
    pairs.insert(pairs.end(), mods.begin(), mods.end());
    TNameValList subs = x_GetSubtypeNameValPairs();
    pairs.insert(pairs.end(), subs.begin(), subs.end());
    return pairs;
}

bool CBioSource::x_ShouldIgnoreNoteForRarezaduv(void) const
{
    return s_HasMetagenomeLineage(*this);
}

TFieldDiffList CBioSource::GetRarezaduvDiffs(const CBioSource& sample, bool is_local_copy) const
{
    TNameValList src_pairs = GetNameValPairs();
    TNameValList sample_pairs = sample.GetNameValPairs();
    // Both lists need the same full sort before the merge, since GetNameValPairs returns them
    // sorted by group only.
    std::sort(src_pairs.begin(), src_pairs.end(), s_CompareNameVals);
    std::sort(sample_pairs.begin(), sample_pairs.end(), s_CompareNameVals);
    TFieldDiffList diffs;
    GetFieldDiffsFromNameValLists(diffs, src_pairs, sample_pairs, is_local_copy);
    // Note differences are dropped only when both sources have the metagenome lineage; with one
    // such source they still count.
    if (x_ShouldIgnoreNoteForRarezaduv() && sample.x_ShouldIgnoreNoteForRarezaduv()) {
        RemoveDiffByName(diffs, "orgmod_note");
        RemoveDiffByName(diffs, "subsrc_note");
    }
    return diffs;
}

// Decides whether two values of a field may differ without being reported. Tests run from general
// to specific and the first that excuses the pair ends the search; falling through all of them
// means a conflict. The values are taken by copy because the country test rewrites them.
bool CBioSource::ShouldIgnoreConflict(const std::string& field_name, std::string src_val,
                                      std::string sample_val, bool is_local_copy)
{
    if (IsBlank(src_val) && IsStopWord(sample_val)) {
        return true;
    }
    if (s_MayIgnoreCase(field_name) ? EqualNocase(src_val, sample_val)
                                    : src_val == sample_val) {
        return true;
    }
    if (!IsBlank(src_val) && !IsBlank(sample_val)) {
        // The sample value is fixed and compared with the source as it stands, so a source that
        // already holds the corrected form does not conflict with the raw sample. The source value
        // itself is not fixed here.
        std::string fixed = s_AutoFixForField(field_name, sample_val);
        if (!IsBlank(fixed) && fixed == src_val) {
            return true;
        }
    }
    for (const auto& row : kConflictRules) {
        if (EqualNocase(field_name, row.name)) {
            if (row.rule == eRule_Never) {
                return true;
            }
            if (is_local_copy || IsBlank(sample_val) || IsStopWord(sample_val)) {
                return true;
            }
            break;
        }
    }
    if (EqualNocase(field_name, "collection-date")) {
        // Dates are compared by meaning, so two spellings of one date agree. A value that cannot
        // be read as a date, whether by exception or null result, leaves the conflict standing.
        try {
            CRef<CDate> src_date = CSubSource::DateFromCollectionDate(src_val);
            CRef<CDate> sample_date = CSubSource::DateFromCollectionDate(sample_val);
            if (src_date && sample_date && src_date->Equals(*sample_date)) {
                return true;
            }
        } catch (const CException&) {
        }
    } else if (EqualNocase(field_name, "country")) {
        // The blank after the colon is ignored: "USA: Texas" and "USA:Texas" agree. Case still
        // matters.
        ReplaceAll(src_val, ": ", ":");
        ReplaceAll(sample_val, ": ", ":");
        if (src_val == sample_val) {
            return true;
        }
    } else if (EqualNocase(field_name, "altitude")) {
        // Excuses one final period on the source side: "100 m." agrees with a sample value of "100
        // m". A period on the sample side alone is not excused.
        if (!src_val.empty() && src_val.back() == '.' &&
            (sample_val.empty() || sample_val.back() != '.') &&
            EqualNocase(src_val.substr(0, src_val.size() - 1), sample_val)) {
            return true;
        }
    }
    return false;
}

// Allows an update that merely fills gaps. A difference with a source value would replace or
// remove something, so a single one is enough to refuse.
bool CBioSource::RarezaduvDiffsOkForUpdate(const TFieldDiffList& diffs) const
{
    for (const CRef<CFieldDiff>& diff : diffs) {
        if (!IsBlank(diff->GetFirstValue())) {
            return false;
        }
    }
    return true;
}

// Applies each difference to this source, taking the sample side as the new value. Without force
// the update is refused before any change is made if it would touch an existing value; with force
// such values are replaced or removed.
void CBioSource::UpdateWithSorkwell(const CBioSource& sample, bool force, bool is_local_copy)
{
    TFieldDiffList diffs = GetRarezaduvDiffs(sample, is_local_copy);
    if (!force && !RarezaduvDiffsOkForUpdate(diffs)) {
        VORN_THROW(CException, eUnknown, "Conflicts found");
    }
    // Additions are held back until the loop is done, so that a removal for a later difference
    // cannot hit a value just taken from the sample.
    std::vector<CRef<COrgMod>> new_mods;
    std::vector<CRef<CSubSource>> new_subs;
    for (const CRef<CFieldDiff>& diff : diffs) {
        const std::string& name = diff->GetFieldName();
        const std::string& src_val = diff->GetFirstValue();
        const std::string& sample_val = diff->GetSecondValue();
        if (EqualNocase(name, "Organism Name")) {
            SetOrg().SetTaxname(sample_val);
            // The structured name and the old-name modifier belong to the previous taxname, so
            // they are cleared along with it.
            if (GetOrg().IsSetOrgname() && GetOrg().GetOrgname().IsSetName()) {
                SetOrg().SetOrgname().ResetName();
            }
            RemoveOrgMod(COrgMod::eSubtype_old_name);
            continue;
        }
        if (EqualNocase(name, "Tax ID")) {
            try {
                SetOrg().SetTaxId(s_ReadTaxId(sample_val));
            } catch (const std::exception&) {
                VORN_THROW(CException, eUnknown, "Non-integer Tax ID value");
            }
            continue;
        }
        // a stop word stands for no value: the old one goes, none is added
        const std::string new_val = IsStopWord(sample_val) ? std::string() : sample_val;
        bool is_org_mod = false, is_sub_source = false;
        int subtype = 0;
        try {
            // Organism modifiers are tried first, so a name known to both vocabularies would be
            // treated as one of them. A name known to neither ends in the exception below.
            subtype = COrgMod::GetSubtypeValue(name, COrgMod::eVocabulary_asn1);
            is_org_mod = true;
        } catch (const CException&) {
            try {
                subtype = CSubSource::GetSubtypeValue(name, CSubSource::eVocabulary_asn1);
                is_sub_source = true;
            } catch (const CException&) {
            }
        }
        if (is_org_mod) {
            // The old value is passed along so that the removal is aimed at this value and not at
            // the subtype as a whole; a source may hold several entries of one subtype.
            if (!IsBlank(src_val)) {
                RemoveOrgMod(subtype, src_val);
            }
            if (!IsBlank(new_val)) {
                CRef<COrgMod> mod(new COrgMod);
                mod->SetSubtype(static_cast<COrgMod::TSubtype>(subtype));
                mod->SetSubname(new_val);
                new_mods.push_back(mod);
            }
        } else if (is_sub_source) {
            if (!IsBlank(src_val)) {
                RemoveSubSource(subtype, src_val);
            }
            if (!IsBlank(new_val)) {
                new_subs.push_back(CRef<CSubSource>(new CSubSource(subtype, new_val)));
            }
        } else {
            VORN_THROW(CException, eUnknown, "Unknown field name");
        }
    }
    if (!new_mods.empty()) {
        COrgName::TMod& mods = SetOrg().SetOrgname().SetMod();
        mods.insert(mods.end(), new_mods.begin(), new_mods.end());
    }
    if (!new_subs.empty()) {
        TSubtype& subs = SetSubtype();
        subs.insert(subs.end(), new_subs.begin(), new_subs.end());
    }
    // Runs over the whole source, so modifiers that were there before the update are fixed too,
    // and those without needed text are dropped.
    AutoFix();
}

void CBioSource::x_RemoveNameElementDiffs(const CBioSource& sample,
                                          TFieldDiffList& diffs) const
{
    const std::string src_name =
        IsSetOrg() && GetOrg().IsSetTaxname() ? GetOrg().GetTaxname() : std::string();
    const std::string sample_name = sample.IsSetOrg() && sample.GetOrg().IsSetTaxname()
        ? sample.GetOrg().GetTaxname() : std::string();
    diffs.erase(std::remove_if(diffs.begin(), diffs.end(),
        [&src_name, &sample_name](const CRef<CFieldDiff>& diff) {
            // For a name element missing on one side, the difference goes if that side's taxname
            // contains the other side's value. A source serovar "Typhi" is dropped when the sample
            // has no serovar but is named "Salmonella enterica serovar Typhi". The search is
            // case-sensitive, and two differing values that are both filled in stay.
            if (!s_IsTaxNameElement(diff->GetFieldName())) {
                return false;
            }
            const std::string& src_val = diff->GetFirstValue();
            const std::string& sample_val = diff->GetSecondValue();
            return (IsBlank(sample_val) && sample_name.find(src_val) != std::string::npos) ||
                   (IsBlank(src_val) && src_name.find(sample_val) != std::string::npos);
        }), diffs.end());
}

void CBioSource::x_ClearCoordinatedSorkwellSubSources(void)
{
    if (!IsSetSubtype()) {
        return;
    }
    TSubtype& subs = SetSubtype();
    subs.erase(std::remove_if(subs.begin(), subs.end(), [](const CRef<CSubSource>& sub) {
                   return s_MustCopy(sub->GetSubtype());
               }), subs.end());
}

// Builds a new source from what both have in common, without the organism. Modifiers are matched
// one by one regardless of position, while genome, origin and primers are taken whole or not at
// all.
CRef<CBioSource> CBioSource::MakeCommonExceptOrg(const CBioSource& other) const
{
    CRef<CBioSource> common(new CBioSource);
    if (IsSetSubtype() && other.IsSetSubtype()) {
        for (const CRef<CSubSource>& sub : GetSubtype()) {
            for (const CRef<CSubSource>& theirs : other.GetSubtype()) {
                if (sub->Equals(*theirs)) {
                    // A fresh object is filled with Assign, so later edits to the common source do
                    // not reach the modifiers of this one.
                    CRef<CSubSource> copy(new CSubSource);
                    copy->Assign(*sub);
                    common->SetSubtype().push_back(copy);
                    // Stops at the first match; otherwise a modifier repeated in the other source
                    // would be copied once for each repeat.
                    break;
                }
            }
        }
    }
    if (IsSetGenome() && other.IsSetGenome() && GetGenome() == other.GetGenome()) {
        common->SetGenome(GetGenome());
    }
    if (IsSetOrigin() && other.IsSetOrigin() && GetOrigin() == other.GetOrigin()) {
        common->SetOrigin(GetOrigin());
    }
    if (IsSetPcr_primers() && other.IsSetPcr_primers() &&
        GetPcr_primers().Equals(other.GetPcr_primers())) {
        common->SetPcr_primers().Assign(GetPcr_primers());
    }
    return common;
}

// Gives a null reference when either source lacks an organism or the two organisms yield no common
// part, so the caller must test the result before use. The organism is settled first because
// without it there is no common source to build.
CRef<CBioSource> CBioSource::MakeCommon(const CBioSource& other) const
{
    if (!IsSetOrg() || !other.IsSetOrg()) {
        return CRef<CBioSource>();
    }
    CRef<COrg_ref> org = GetOrg().MakeCommon(other.GetOrg());
    if (!org) {
        return CRef<CBioSource>();
    }
    CRef<CBioSource> common = MakeCommonExceptOrg(other);
    common->SetOrg().Assign(*org);
    return common;
}

} // namespace objects
} // namespace vorn
