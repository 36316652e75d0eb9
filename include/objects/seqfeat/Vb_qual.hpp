#ifndef OBJECTS_SEQFEAT___VB_QUAL__HPP
#define OBJECTS_SEQFEAT___VB_QUAL__HPP

/// @file Vb_qual.hpp
/// A feature qualifier as a name and a free-text value, with the checks and
/// repairs of the values whose form is fixed.

#include <objects/seqfeat/Vb_qual_.hpp>
#include <corelib/vornstr.hpp>

#include <set>
#include <string>

namespace vorn {
namespace objects {

class CVb_qual : public CVb_qual_Base
{
    typedef CVb_qual_Base Tparent;
public:
    CVb_qual(void) {}
    ~CVb_qual(void) {}

    /// Ordered and searched without regard to case.
    typedef std::set<std::string, PNocase> TLegalRecombinationClassSet;
    typedef std::set<std::string, PNocase> TLegalRepeatTypeSet;
    typedef std::set<std::string, PNocase> TLegalPseudogeneSet;

    static const TLegalRecombinationClassSet& GetSetOfLegalRecombinationClassValues(void);
    static bool FixRecombinationClassValue(std::string& value);

    static void ParseExperiment(const std::string& orig, std::string& category,
                                std::string& experiment, std::string& doi);
    static std::string BuildExperiment(const std::string& category,
                                       const std::string& experiment, const std::string& doi);
    static bool CleanupRptUnitSeq(std::string& val);
    static bool CleanupReplace(std::string& val);
    static bool CleanupRptUnitRange(std::string& val);
    static const TLegalRepeatTypeSet& GetSetOfLegalRepeatTypes(void);
    static bool IsValidRptTypeValue(const std::string& val);
    static bool FixRptTypeValue(std::string& val);
    static const TLegalPseudogeneSet& GetSetOfLegalPseudogenes(void);
    static bool IsValidPseudogeneValue(const std::string& val);
    static bool FixPseudogeneValue(std::string& val);
    static void GetMobileElementValueElements(const std::string& val, std::string& element_type,
                                              std::string& element_name);
    static bool IsLegalMobileElementValue(const std::string& val);
    /// Puts the type in the table's spelling; true when the value changed.
    static bool FixMobileElementValue(std::string& val);
    static bool IsIllegalQualName(const std::string& name);

    /// Splits an inference value; each of database to acc_list is set only
    /// by the branch of the value's type, so callers pass empty strings.
    static void ParseInferenceString(std::string val, std::string& category, std::string& type,
                                     bool& is_same_species, std::string& database,
                                     std::string& accession, std::string& program,
                                     std::string& version, std::string& acc_list);
    static std::string CleanupAndRepairInference(const std::string& orig);

private:
    CVb_qual(const CVb_qual&) = delete;
    CVb_qual& operator=(const CVb_qual&) = delete;

    static bool x_CleanupRptAndReplaceSeq(std::string& val);
};

/// The inference types a value may begin with.
class CInferencePrefixList
{
public:
    CInferencePrefixList(void) {}
    ~CInferencePrefixList(void) {}
    /// The type prefix found after an optional category (empty when none is
    /// known), and the trimmed rest of the text behind it.
    static void GetPrefixAndRemainder(const std::string& inference, std::string& prefix,
                                      std::string& remainder);
};

/// The database names of an inference, with the empty entry that ends them.
extern const size_t kNumInferenceDBChoices;

} // namespace objects
} // namespace vorn

#endif
