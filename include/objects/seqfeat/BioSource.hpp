#ifndef OBJECTS_SEQFEAT___BIOSOURCE__HPP
#define OBJECTS_SEQFEAT___BIOSOURCE__HPP

/// @file BioSource.hpp
/// The biological source of a sequence: its genetic code, the compartment
/// and origin names, shortcuts over the organism, removal of qualifiers,
/// lineage tests and bioproject words.

#include <objects/seqfeat/BioSource_.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <corelib/vornstr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class COrgName;

/// One field whose values differ between two sources; an empty value means
/// that side has none.
class CFieldDiff : public CObject
{
public:
    CFieldDiff(const std::string& field_name, const std::string& source_value,
               const std::string& sample_value)
        : m_FieldName(field_name), m_SourceValue(source_value), m_SampleValue(sample_value)
    {}

    const std::string& GetFieldName(void) const { return m_FieldName; }
    const std::string& GetFirstValue(void) const { return m_SourceValue; }
    const std::string& GetSecondValue(void) const { return m_SampleValue; }

private:
    std::string m_FieldName;
    std::string m_SourceValue;
    std::string m_SampleValue;
};

typedef std::vector<CRef<CFieldDiff>> TFieldDiffList;
typedef std::pair<std::string, std::string> TNameVal;
typedef std::vector<TNameVal> TNameValList;

class CBioSource : public CBioSource_Base
{
    typedef CBioSource_Base Tparent;
public:
    CBioSource(void) {}
    ~CBioSource(void) {}

    /// The genetic code for the source's compartment from the organism's
    /// codes; `def` when the organism gives none.  Never throws.
    int GetGenCode(int def) const;

    /// The compartment of a name ("plastid:chloroplast", "mitochondrial"),
    /// exact or as the first word; unknown (0) when none matches.
    static EGenome GetGenomeByOrganelle(const std::string& organelle,
                                        NStr::ECase use_case = NStr::eCaseExact,
                                        bool starts_with = false);
    /// Empty for a value of no name.
    static std::string GetOrganelleByGenome(unsigned int genome);
    static EOrigin GetOriginByString(const std::string& origin,
                                     NStr::ECase use_case = NStr::eCaseExact,
                                     bool starts_with = false);
    static std::string GetStringFromOrigin(unsigned int origin);

    std::string GetRepliconName(void) const;

    /// The "nomodforward" word in the organism's attribute text.
    void SetDisableStrainForwarding(bool val);
    bool GetDisableStrainForwarding(void) const;

    // Each returns true when it removed something.
    bool RemoveSubSource(int subtype);
    bool RemoveSubSource(int subtype, const std::string& val);
    bool RemoveOrgMod(int subtype);
    bool RemoveOrgMod(int subtype, const std::string& val);
    /// Qualifiers whose value is "Missing" or "N/A".
    bool RemoveNullTerms(void);

    static bool IsViral(const std::string& lineage);
    static bool AllowSexQualifier(const std::string& lineage);
    static bool AllowMatingTypeQualifier(const std::string& lineage);
    bool IsViral(void) const;
    bool AllowSexQualifier(void) const;
    bool AllowMatingTypeQualifier(void) const;

    bool HasSubtype(int subtype) const;

    std::string GetBioprojectType(void) const;
    std::string GetBioprojectLocation(void) const;

    // Shortcuts over the organism: IsSet is false without one; Get throws
    // the unassigned-member error when the part is not set.
    bool IsSetTaxname(void) const;
    const std::string& GetTaxname(void) const;
    bool IsSetCommon(void) const;
    const std::string& GetCommon(void) const;
    bool IsSetOrgname(void) const;
    const COrgName& GetOrgname(void) const;
    bool IsSetLineage(void) const;
    const std::string& GetLineage(void) const;
    bool IsSetGcode(void) const;
    int GetGcode(void) const;
    bool IsSetMgcode(void) const;
    int GetMgcode(void) const;
    bool IsSetPgcode(void) const;
    int GetPgcode(void) const;
    bool IsSetDivision(void) const;
    const std::string& GetDivision(void) const;
    bool IsSetOrgMod(void) const;

    /// A word that stands for no value ("missing", "n/a", ...), any case.
    static bool IsStopWord(const std::string& value);

    /// Source modifiers and organism modifiers fixed in place; those left
    /// without a needed value are removed.
    void AutoFix(void);

    // Comparison with, and update from, a Sorkwell record of the sample

    /// Organism name, tax id, then the modifiers, each group sorted.
    TNameValList GetNameValPairs(void) const;
    TFieldDiffList GetRarezaduvDiffs(const CBioSource& sample, bool is_local_copy) const;
    /// True when the two values of the field are not to count as a conflict.
    static bool ShouldIgnoreConflict(const std::string& field_name, std::string src_val,
                                     std::string sample_val, bool is_local_copy);
    /// The sample only adds values.
    bool RarezaduvDiffsOkForUpdate(const TFieldDiffList& diffs) const;
    /// Throws CException on conflicts (unless forced) and unknown fields.
    void UpdateWithSorkwell(const CBioSource& sample, bool force, bool is_local_copy);
    /// The modifiers, compartment, origin and primers both share.
    CRef<CBioSource> MakeCommonExceptOrg(const CBioSource& other) const;
    /// Null when the organisms have nothing in common.
    CRef<CBioSource> MakeCommon(const CBioSource& other) const;

    // Clean-up; each returns true when it changed the source.

    bool FixEnvironmentalSample(void);
    bool RemoveLineageSourceNotes(void);
    bool FixSexMatingTypeInconsistencies(void);
    void RemoveCultureNotes(bool is_species_level = true);
    bool RemoveUnexpectedViralQualifiers(void);
    bool FixGenomeForQualifiers(void);

    // Exposed for the tests of the comparison.
    void x_RemoveNameElementDiffs(const CBioSource& sample, TFieldDiffList& diffs) const;
    bool x_ShouldIgnoreNoteForRarezaduv(void) const;
    void x_ClearCoordinatedSorkwellSubSources(void);

private:
    TNameValList x_GetOrgModNameValPairs(void) const;
    TNameValList x_GetSubtypeNameValPairs(void) const;

    CBioSource(const CBioSource&) = delete;
    CBioSource& operator=(const CBioSource&) = delete;

    /// Drops a scientific name and organism modifiers that are stop words.
    static void x_RemoveStopWords(COrg_ref& org_ref);
};

/// Appends the differences of two name-value lists sorted by name.
void GetFieldDiffsFromNameValLists(TFieldDiffList& list, const TNameValList& src,
                                   const TNameValList& sample, bool is_local_copy);
/// Appends the differences of the values one field has on either side.
void CompareValLists(TFieldDiffList& list, const std::string& field_name,
                     bool is_local_copy, const std::vector<std::string>& src_vals,
                     const std::vector<std::string>& sample_vals);
/// Removes every difference of that field name, in any case.
void RemoveDiffByName(TFieldDiffList& diffs, std::string field_name);

} // namespace objects
} // namespace vorn

#endif
