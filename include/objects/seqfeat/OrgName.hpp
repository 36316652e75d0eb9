#ifndef OBJECTS_SEQFEAT___ORGNAME__HPP
#define OBJECTS_SEQFEAT___ORGNAME__HPP

/// @file OrgName.hpp
/// The structured name block of an organism: flags and values kept in its
/// attribute text, its printable name, the common part of two blocks.

#include <objects/seqfeat/OrgName_.hpp>

#include <string>

namespace vorn {
namespace objects {

class COrgName : public COrgName_Base
{
    typedef COrgName_Base Tparent;
public:
    COrgName(void) {}
    ~COrgName(void) {}

    /// "specified": the name is a formal scientific name.
    bool IsFormalName(void) const;
    void SetFormalNameFlag(bool value);
    bool IsUncultured(void) const;
    void SetUncultured(bool value);
    bool IsModifierForwardingDisabled(void) const;
    void DisableModifierForwarding(void);
    void EnableModifierForwarding(void);

    /// The nomenclature code (letters of B, P, V, Z) of "nomenclature=...".
    bool GetNomenclature(std::string& code) const;
    /// False, with nothing changed, for a code of other letters.
    bool SetNomenclature(const std::string& code);
    void ResetNomenclature(void);

    /// The name as one line of text; false when there is no name to give.
    /// An empty `lineage` given receives the block's lineage.
    bool GetFlatName(std::string& name, std::string* lineage = 0) const;

    /// What both blocks hold alike; null when nothing.
    CRef<COrgName> MakeCommon(const COrgName& other) const;

private:
    COrgName(const COrgName&) = delete;
    COrgName& operator=(const COrgName&) = delete;

    // The attribute text is a list of ";"-separated tokens, compared with
    // names without regard to case.
    bool x_GetAttribFlag(const std::string& name, bool is_prefix) const;
    void x_SetAttribFlag(const std::string& name, bool is_prefix);
    void x_ResetAttribFlag(const std::string& name, bool is_prefix);
    bool x_GetAttribValue(const std::string& name, std::string& value) const;
};

} // namespace objects
} // namespace vorn

#endif
