// Numbers stored as texts, comparison and text of object ids.

#include <objects/general/Object_id.hpp>
#include <corelib/vornstr.hpp>
#include <serial/exception.hpp>

#include <cerrno>
#include <limits>

namespace vorn {
namespace objects {

// Treats an id as a number whether it is stored as one or as decimal text. GetIdType makes that
// decision, and GetId8 and Compare rely on it, while Match looks at the stored form.
CObject_id::E_Choice CObject_id::GetIdType(TId8& value) const
{
    value = 0;
    switch (Which()) {
    case e_Id:
        value = GetId();
        return e_Id;
    case e_Str: {
        const std::string& s = GetStr();
        // Cleared so that an error left by an earlier call is not taken for a failed conversion.
        errno = 0;
        TId8 v = NStr::StringToInt8(s, NStr::fS2N_NoThrow);
        if (v == 0) {
            // only the text "0" is the number 0 ("00", "+0", "-0" are texts)
            if (errno != 0 || s.size() != 1) {
                return e_Str;
            }
            return e_Id;
        }
        // only canonical decimal text counts as a number
        if (v > 0 ? (s[0] == '+' || s[0] == '0') : (s.size() > 1 && s[1] == '0')) {
            return e_Str;
        }
        value = v;
        return e_Id;
    }
    default:
        return e_not_set;
    }
}

CObject_id::TId8 CObject_id::GetId8(void) const
{
    TId8 value;
    if (GetIdType(value) != e_Id) {
        VORN_THROW(CSerialException, eInvalidData, "CObject_id doesn't have Int8 value");
    }
    return value;
}

void CObject_id::SetId8(TId8 value)
{
    // Values beyond Int4 are kept as text, which GetIdType reads back as a number; 5000000000 is
    // such a case.
    if (value >= std::numeric_limits<Int4>::min() && value <= std::numeric_limits<Int4>::max()) {
        SetId(TId(value));
    } else {
        SetStr(NStr::Int8ToString(value));
    }
}

bool CObject_id::Match(const CObject_id& other) const
{
    if (Which() != other.Which()) {
        return false;
    }
    switch (Which()) {
    case e_Id:
        return GetId() == other.GetId();
    case e_Str:
        return NStr::EqualNocase(GetStr(), other.GetStr());
    default:
        // Two distinct ids without a value do not match, although Compare returns 0 for them.
        return this == &other;
    }
}

int CObject_id::Compare(const CObject_id& other) const
{
    TId8 v1, v2;
    E_Choice t1 = GetIdType(v1);
    E_Choice t2 = other.GetIdType(v2);
    // Ids of different kinds are ordered by kind; "007" counts as text here because of its leading
    // zeros.
    if (t1 != t2) {
        return int(t1) - int(t2);
    }
    switch (t1) {
    case e_Id:
        return v1 < v2 ? -1 : (v1 > v2 ? 1 : 0);
    case e_Str:
        return NStr::CompareNocase(GetStr(), other.GetStr());
    default:
        return 0;
    }
}

std::ostream& CObject_id::AsString(std::ostream& out) const
{
    switch (Which()) {
    case e_Id:
        out << GetId();
        break;
    case e_Str:
        out << GetStr();
        break;
    default:
        break;
    }
    return out;
}

} // namespace objects
} // namespace vorn
