#ifndef OBJECTS_GENERAL___PERSON_ID__HPP
#define OBJECTS_GENERAL___PERSON_ID__HPP

/// @file Person_id.hpp
/// A person: a database entry, a structured name or a free text.

#include <objects/general/Person_id_.hpp>

namespace vorn {
namespace objects {

class CPerson_id : public CPerson_id_Base
{
    typedef CPerson_id_Base Tparent;
public:
    /// 0 puts a comma between last name and initials, any other value a
    /// space; 1 also writes the commas of the text forms as spaces.
    enum ETypeLabel : int {
        eLastCommaInitials = 0,
        eLastSpaceInitials = 1
    };

    CPerson_id(void) {}
    ~CPerson_id(void) {}

    /// Appends the person's label; nothing when `label` is null.
    void GetLabel(std::string* label, ETypeLabel type = eLastCommaInitials) const;

private:
    CPerson_id(const CPerson_id&) = delete;
    CPerson_id& operator=(const CPerson_id&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
