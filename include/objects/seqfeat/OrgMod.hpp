#ifndef OBJECTS_SEQFEAT___ORGMOD__HPP
#define OBJECTS_SEQFEAT___ORGMOD__HPP

/// @file OrgMod.hpp
/// One modifier of an organism name: subtype names, subtype properties,
/// and checks and fixes of the values.

#include <objects/seqfeat/OrgMod_.hpp>

#include <string>

namespace vorn {
namespace objects {

class COrgMod : public COrgMod_Base
{
    typedef COrgMod_Base Tparent;
public:
    COrgMod(void) {}
    ~COrgMod(void) {}

    /// The written form of subtype names.
    enum EVocabulary {
        eVocabulary_asn1     = 0,   ///< the enumeration's names, with "-"
        eVocabulary_flatfile = 1    ///< the flat-file qualifier names, with "_"
    };

    /// The subtype of a name, written in either form, any case, "_" or a
    /// blank for "-"; throws the serial error for a name of no subtype.
    static int GetSubtypeValue(const std::string& name,
                               EVocabulary vocabulary = eVocabulary_asn1);
    static bool IsValidSubtypeName(const std::string& name,
                                   EVocabulary vocabulary = eVocabulary_asn1);
    /// Empty for a number of no subtype.
    static std::string GetSubtypeName(int subtype,
                                      EVocabulary vocabulary = eVocabulary_asn1);

    static bool IsMultipleValuesAllowed(int subtype);
    static bool IsDiscouraged(int subtype, bool metagenome_source_allowed = false);
    static bool HoldsInstitutionCode(int subtype);
    static bool IsUnexpectedViralOrgModQualifier(int subtype);
    bool IsUnexpectedViralOrgModQualifier(void) const;

    static bool IsStrainValid(const std::string& strain);
    static std::string FixHostCapitalization(const std::string& host);
    static std::string FixHost(const std::string& host);
    static std::string FixCapitalization(int subtype, const std::string& value);
    void FixCapitalization(void);
    /// "ATCC" and "DSM" numbers written the one way, in each ";" piece.
    static std::string FixStrain(const std::string& strain);
    /// Empty when the subtype has no fix.
    static std::string AutoFix(int subtype, const std::string& value);
    void AutoFix(void);
    /// Equal but for case, blanks and the separators "_", "-", ":", "/".
    static bool FuzzyStrainMatch(const std::string& strain1, const std::string& strain2);
    /// Drops a leading "serovar " of a serovar or "subsp. " of a subspecies.
    bool RemoveAbbreviation(void);
    /// Begins with one of the texts that may open a type-material value.
    static bool IsINSDCValidTypeMaterial(const std::string& type_material);
    /// True when the text starts with a known type-material term (exact
    /// case), a specimen term also after "culture from " or "ex-".
    static bool IsValidTypeMaterial(const std::string& type_material);

private:
    COrgMod(const COrgMod&) = delete;
    COrgMod& operator=(const COrgMod&) = delete;

    static const char* const sm_BadStrainValues[];
    static const char* const sm_KnownHostWords[];
};

} // namespace objects
} // namespace vorn

#endif
