#ifndef OBJECTS_GENERAL___OBJECT_ID__HPP
#define OBJECTS_GENERAL___OBJECT_ID__HPP

/// @file Object_id.hpp
/// A thing named by an integer or a text.

#include <objects/general/Object_id_.hpp>

#include <ostream>

namespace vorn {
namespace objects {

class CObject_id : public CObject_id_Base
{
    typedef CObject_id_Base Tparent;
public:
    typedef Int8 TId8;

    CObject_id(void) {}
    ~CObject_id(void) {}

    /// e_Id when the id stands for a number (an integer, or a canonical
    /// decimal text within 64 bits), with `value` set; e_Str for any other
    /// text and e_not_set for no variant, with `value` 0.
    E_Choice GetIdType(TId8& value) const;
    /// The 64-bit value; throws CSerialException (eInvalidData) otherwise.
    TId8 GetId8(void) const;
    /// "id" when the value fits in 32 bits, else its decimal text in "str".
    void SetId8(TId8 value);

    /// Numbers equal, or texts equal ignoring case.
    bool Match(const CObject_id& other) const;
    /// Not set < numbers < texts; a canonical numeric text is a number.
    int Compare(const CObject_id& other) const;
    bool operator<(const CObject_id& other) const { return Compare(other) < 0; }

    std::ostream& AsString(std::ostream& out) const;

private:
    CObject_id(const CObject_id&) = delete;
    CObject_id& operator=(const CObject_id&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
