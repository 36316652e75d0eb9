#ifndef OBJECTS_SEQFEAT___PROT_REF__HPP
#define OBJECTS_SEQFEAT___PROT_REF__HPP

/// @file Prot_ref.hpp
/// A protein named by its names, description, EC numbers and database tags;
/// the status of an EC number in the process-wide EC tables.

#include <objects/seqfeat/Prot_ref_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CProt_ref : public CProt_ref_Base
{
    typedef CProt_ref_Base Tparent;
public:
    CProt_ref(void) {}
    ~CProt_ref(void) {}

    enum EECNumberStatus {
        eECStatus_specific  = 0,
        eECStatus_ambiguous = 1,
        eECStatus_replaced  = 2,
        eECStatus_deleted   = 3,
        eECStatus_unlisted  = 4   ///< in no table
    };
    /// Where one EC table was loaded from.
    enum EECNumberFileStatus {
        eECFileBuiltIn  = 0,   ///< built-in lines: no data directory was consulted
        eECFileNotFound = 1,   ///< built-in lines: the file did not open
        eECFileRead     = 3    ///< the table's file
    };

    /// Appends the first name, else the description, else the first tag's label.
    void GetLabel(std::string* label) const;
    /// Replaces each transferred number by its successors, several
    /// successors by several numbers.
    void AutoFixEC(void);
    /// AutoFixEC, then drops every number that is not specific or
    /// ambiguous; unsets "ec" when none is left.
    void RemoveBadEC(void);

    /// Whether the text has the form of an EC number: four fields of digits,
    /// a later field "-" or "n" for a whole field, "n" and digits for a
    /// preliminary last field.
    static bool IsValidECNumberFormat(const std::string& ec);
    /// Letter case is ignored.
    static EECNumberStatus GetECNumberStatus(const std::string& ec);
    /// The successor text of a replaced number (several separated by tabs);
    /// throws when the number, in this very case, has none.
    static const std::string& GetECNumberReplacement(const std::string& ec);
    /// Replaced by several numbers.
    static bool IsECNumberSplit(const std::string& ec);

    /// How each table was loaded; 0 before the first lookup.
    static EECNumberFileStatus GetECNumSpecificStatus(void);
    static EECNumberFileStatus GetECNumAmbiguousStatus(void);
    static EECNumberFileStatus GetECNumReplacedStatus(void);
    static EECNumberFileStatus GetECNumDeletedStatus(void);

private:
    CProt_ref(const CProt_ref&) = delete;
    CProt_ref& operator=(const CProt_ref&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
