#ifndef OBJECTS_SEQFEAT___ORGMOD__HPP
#define OBJECTS_SEQFEAT___ORGMOD__HPP

/// @file OrgMod.hpp
/// One modifier of an organism name: subtype names, subtype properties,
/// and checks and fixes of the values.

#include <objects/seqfeat/OrgMod_.hpp>
#include <corelib/vornstr.hpp>

#include <map>
#include <vector>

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

    // Vouchers: institution[:collection]:identifier

    typedef std::map<std::string, std::string, PNocase> TInstCodeMap;

    /// False for a blank voucher, outputs untouched.
    static bool ParseStructuredVoucher(const std::string& voucher, std::string& inst,
                                       std::string& coll, std::string& id);
    static std::string MakeStructuredVoucher(const std::string& inst,
                                             const std::string& coll,
                                             const std::string& id);
    /// A message for two vouchers of one institution, else empty.
    static std::string CheckMultipleVouchers(const std::vector<std::string>& vouchers);
    /// The entry of the code, else of the code with a country qualifier or
    /// without its qualifier; sets (never clears) the flags.
    static TInstCodeMap::iterator FindInstitutionCode(const std::string& inst,
                                                      TInstCodeMap& code_map,
                                                      bool& case_differs,
                                                      std::string& code_as_listed,
                                                      bool& country_needed,
                                                      bool& country_bad);
    static bool IsInstitutionCodeValid(const std::string& inst, std::string& kinds,
                                       bool& case_differs, std::string& code_as_listed,
                                       bool& country_needed, bool& country_bad);
    /// Empty when valid, else the problem; `kind` is "s", "c" or "b".
    static std::string IsStructuredVoucherValid(const std::string& voucher,
                                                const std::string& kind);
    static std::string IsCultureCollectionValid(const std::string& value);
    static std::string IsSpecimenVoucherValid(const std::string& value);
    static std::string IsBiomaterialValid(const std::string& value);
    // Each returns true when it rewrote the voucher.
    static bool RescueInstFromParentheses(std::string& voucher, const std::string& kind);
    static bool AddStructureToVoucher(std::string& voucher, const std::string& kind);
    static bool FixStructuredVoucher(std::string& voucher, const std::string& kind);
    /// Empty when the code (or name) is not listed.
    static const std::string& GetInstitutionFullName(const std::string& code);
    static const std::string& GetInstitutionShortName(const std::string& full_name);

private:
    COrgMod(const COrgMod&) = delete;
    COrgMod& operator=(const COrgMod&) = delete;

    static const char* const sm_BadStrainValues[];
    static const char* const sm_KnownHostWords[];
};

/// "ABC 123" becomes "ABC:123" when "ABC" (three letters or more) is a key
/// of the map and the rest is digits.
bool FindInstCodeAndSpecID(COrgMod::TInstCodeMap& code_map, std::string& voucher);

} // namespace objects
} // namespace vorn

#endif
