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

namespace vorn {
namespace objects {

class COrgName;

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

private:
    CBioSource(const CBioSource&) = delete;
    CBioSource& operator=(const CBioSource&) = delete;

    /// Drops a scientific name and organism modifiers that are stop words.
    static void x_RemoveStopWords(COrg_ref& org_ref);
};

} // namespace objects
} // namespace vorn

#endif
