// Values of user fields and fields reached by dotted paths.

#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/general/Object_id.hpp>
#include "user_field_util.hpp"

#include <cstdint>
#include <cstring>

namespace vorn {
namespace objects {

namespace {

// Stores typed values in user fields, and finds, creates, deletes and lists nested fields by
// delimited path. The setters pick the data choice from the type or size of the value, and the
// AddField overloads use them to append a labelled child. GetField and HasField rest on
// GetFieldRef, which changes nothing, while SetField rests on SetFieldRef, which creates what is
// absent. Labels need not be unique, so path lookups take the first suitable sibling.
typedef std::vector<CTempString> TNames;

bool s_HoldsFields(const CUser_field& field)
{
    return field.IsSetData() && field.GetData().IsFields();
}

CUser_field::C_Data::E_Choice s_Which(const CUser_field& field)
{
    return field.IsSetData() ? field.GetData().Which() : CUser_field::C_Data::e_not_set;
}

[[noreturn]] void s_TooManyParts(const std::string& path)
{
    throw CException(DIAG_COMPILE_INFO, 0, CException::eUnknown,
                     "Too many parts in key: \"" + path + "\"");
}

// Integers of up to fifteen digits stay below 2^53, so a double holds them exactly. SetInt8 and
// GetInt8 share the bound, so what one writes as a real the other accepts.
const Int8 kLargestExactReal = 999999999999999LL;

} // namespace

/////////////////////////////////////////////////////////////////////////////
// Values

CUser_field& CUser_field::SetValue(const std::string& value, EParseField parse)
{
    if (parse == eParseAsNumber) {
        // Tries the narrowest form first: "42" becomes an int, "3.5" is refused by StringToInt and
        // becomes a real, and "abc" fails both and is kept as a string. The empty handlers only
        // pass control to the next attempt.
        try {
            SetData().SetInt(NStr::StringToInt(value));
            return *this;
        } catch (const CStringException&) {
        }
        try {
            SetData().SetReal(NStr::StringToDouble(value));
            return *this;
        } catch (const CStringException&) {
        }
    }
    SetData().SetStr(value);
    return *this;
}

CUser_field& CUser_field::SetValue(const char* value, EParseField parse)
{
    return SetValue(std::string(value), parse);
}

CUser_field& CUser_field::SetString(const char* value)
{
    return SetValue(std::string(value), eParseAsString);
}

CUser_field& CUser_field::SetValue(CUser_object& value)
{
    SetData().SetObject(value);
    return *this;
}

CUser_field& CUser_field::SetValue(const std::vector<int>& value)
{
    SetNum(int(value.size()));
    SetData().SetInts() = value;
    return *this;
}

CUser_field& CUser_field::SetValue(const std::vector<double>& value)
{
    SetNum(int(value.size()));
    SetData().SetReals() = value;
    return *this;
}

CUser_field& CUser_field::SetValue(const std::vector<std::string>& value)
{
    SetNum(int(value.size()));
    SetData().SetStrs() = value;
    return *this;
}

CUser_field& CUser_field::SetValue(const std::vector<CRef<CUser_field>>& value)
{
    // Copying the vector copies references, so the caller's child fields themselves become part of
    // this field and later edits to them show here.
    SetNum(int(value.size()));
    SetData().SetFields() = value;
    return *this;
}

CUser_field& CUser_field::SetValue(const std::vector<CRef<CUser_object>>& value)
{
    SetNum(int(value.size()));
    SetData().SetObjects() = value;
    return *this;
}

CUser_field& CUser_field::SetInt8(Int8 value)
{
    // 3000000000 exceeds a 32-bit int and is stored as a real; 1000000000000000 has sixteen digits
    // and is stored as text, so no value is rounded.
    if (value >= INT32_MIN && value <= INT32_MAX) {
        SetData().SetInt(Int4(value));
    } else if (value >= -kLargestExactReal && value <= kLargestExactReal) {
        SetData().SetReal(double(value));
    } else {
        SetData().SetStr(NStr::Int8ToString(value));
    }
    return *this;
}

Int8 CUser_field::GetInt8(void) const
{
    const C_Data& data = GetData();
    switch (data.Which()) {
    case C_Data::e_Int:
        return data.GetInt();
    case C_Data::e_Real: {
        double v = data.GetReal();
        // Reals past the bound, and NaN, which fails both comparisons, go on to the throw below.
        // The cast drops a fraction, so 2.9 reads as 2.
        if (v >= -double(kLargestExactReal) && v <= double(kLargestExactReal)) {
            return Int8(v);
        }
        break;
    }
    case C_Data::e_Str:
        return NStr::StringToInt8(data.GetStr());
    default:
        break;
    }
    data.ThrowInvalidSelection(C_Data::e_Str);
}

/////////////////////////////////////////////////////////////////////////////
// Adding fields

namespace {

CRef<CUser_field> s_NewField(const std::string& label)
{
    CRef<CUser_field> field(new CUser_field);
    field->SetLabel().SetStr(label);
    return field;
}

} // namespace

// Store is an expression over value that runs on the new child before it is appended. Nothing
// looks for an existing label, so adding the same one twice leaves two children.
#define VORN_USER_FIELD_ADD(Type, Store)                                      \
CUser_field& CUser_field::AddField(const std::string& label, Type value)       \
{                                                                             \
    CRef<CUser_field> field = s_NewField(label);                               \
    field->Store;                                                             \
    SetData().SetFields().push_back(field);                                   \
    return *this;                                                             \
}

VORN_USER_FIELD_ADD(int, SetData().SetInt(value))
VORN_USER_FIELD_ADD(Int8, SetInt8(value))
VORN_USER_FIELD_ADD(double, SetData().SetReal(value))
VORN_USER_FIELD_ADD(bool, SetData().SetBool(value))
VORN_USER_FIELD_ADD(const std::vector<std::string>&, SetValue(value))
VORN_USER_FIELD_ADD(const std::vector<int>&, SetValue(value))
VORN_USER_FIELD_ADD(const std::vector<double>&, SetValue(value))
VORN_USER_FIELD_ADD(CUser_object&, SetValue(value))
VORN_USER_FIELD_ADD(const std::vector<CRef<CUser_field>>&, SetValue(value))
VORN_USER_FIELD_ADD(const std::vector<CRef<CUser_object>>&, SetValue(value))

#undef VORN_USER_FIELD_ADD

CUser_field& CUser_field::AddField(const std::string& label, const std::string& value,
                                   EParseField parse)
{
    CRef<CUser_field> field = s_NewField(label);
    field->SetValue(value, parse);
    SetData().SetFields().push_back(field);
    return *this;
}

CUser_field& CUser_field::AddField(const std::string& label, const char* value,
                                   EParseField parse)
{
    // Needed beside the bool overload: a literal converts to bool in preference to std::string and
    // would be stored as true.
    return AddField(label, std::string(value), parse);
}

/////////////////////////////////////////////////////////////////////////////
// Paths

CConstRef<CUser_field> CUser_field::GetFieldRef(const std::string& path,
                                                const std::string& delim,
                                                NStr::ECase use_case) const
{
    TNames names = g_SplitFieldPath(path, delim);
    // With no children to search, a path of one name can still match this field's own label. Once
    // the field holds children, its own label is not compared.
    if (!s_HoldsFields(*this)) {
        if (names.size() == 1 && g_FieldLabelIs(*this, names[0], use_case)) {
            return CConstRef<CUser_field>(this);
        }
        return CConstRef<CUser_field>();
    }
    const CUser_field* cur = this;
    for (size_t i = 0; i < names.size(); ++i) {
        const CUser_field* found = nullptr;
        bool last = i + 1 == names.size();
        for (const CRef<CUser_field>& f : cur->GetData().GetFields()) {
            // A field on the way must hold children, so if a string "a" stands before an "a" that
            // has fields, "a.b" passes over the first. The choice is then final: if "b" is absent
            // there, no later "a" is tried.
            if (g_FieldLabelIs(*f, names[i], use_case) && (last || s_HoldsFields(*f))) {
                found = f.GetPointer();
                break;
            }
        }
        if (!found) {
            return CConstRef<CUser_field>();
        }
        cur = found;
    }
    return CConstRef<CUser_field>(cur);
}

const CUser_field& CUser_field::GetField(const std::string& path, const std::string& delim,
                                         NStr::ECase use_case) const
{
    CConstRef<CUser_field> field = GetFieldRef(path, delim, use_case);
    if (!field) {
        throw CException(DIAG_COMPILE_INFO, 0, CException::eUnknown,
                         "failed to find field named " + path);
    }
    return *field;
}

bool CUser_field::HasField(const std::string& path, const std::string& delim,
                           NStr::ECase use_case) const
{
    return GetFieldRef(path, delim, use_case).NotNull();
}

CRef<CUser_field> CUser_field::SetFieldRef(const std::string& path, const std::string& delim,
                                           NStr::ECase use_case)
{
    TNames names = g_SplitFieldPath(path, delim);
    C_Data::E_Choice which = s_Which(*this);
    // Children never overwrite a plain value: the path is refused when this field, or one on the
    // way, already holds something other than fields.
    if (which != C_Data::e_not_set && which != C_Data::e_Fields) {
        s_TooManyParts(path);
    }
    CRef<CUser_field> cur(this);
    for (size_t i = 0; i < names.size(); ++i) {
        C_Data::TFields& fields = cur->SetData().SetFields();
        CRef<CUser_field> found;
        for (const CRef<CUser_field>& f : fields) {
            // a numeric label on the way is an invalid selection
            if (NStr::Equal(f->GetLabel().GetStr(), names[i], use_case)) {
                found = f;
                break;
            }
        }
        // The last name is exempt, since the caller may replace its value. A throw here comes
        // before any child is added, because a newly made field has no children in which the next
        // name could be found.
        if (found && i + 1 < names.size()) {
            which = s_Which(*found);
            if (which != C_Data::e_not_set && which != C_Data::e_Fields) {
                s_TooManyParts(path);
            }
        }
        if (!found) {
            // On an empty field "a.b" makes "a" and then "b" inside it; the returned "b" has a
            // label but no data yet.
            found = s_NewField(names[i]);
            fields.push_back(found);
        }
        cur = found;
    }
    return cur;
}

CUser_field& CUser_field::SetField(const std::string& path, const std::string& delim,
                                   NStr::ECase use_case)
{
    return *SetFieldRef(path, delim, use_case);
}

bool CUser_field::DeleteField(const std::string& path, const std::string& delim,
                              NStr::ECase use_case)
{
    TNames names = g_SplitFieldPath(path, delim);
    CUser_field* cur = this;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!s_HoldsFields(*cur)) {
            return false;
        }
        C_Data::TFields& fields = cur->SetData().SetFields();
        bool last = i + 1 == names.size();
        auto it = fields.begin();
        for (; it != fields.end(); ++it) {
            // Same matching rule as in GetFieldRef, except that this field's own label is not
            // considered.
            if (g_FieldLabelIs(**it, names[i], use_case) && (last || s_HoldsFields(**it))) {
                break;
            }
        }
        if (it == fields.end()) {
            return false;
        }
        if (last) {
            // Removes the first match alone; a parent left with an empty list stays in place.
            fields.erase(it);
            return true;
        }
        cur = it->GetPointer();
    }
    // Reached only when the path splits into no names.
    return false;
}

void CUser_field::GetFieldsMap(TFieldsMap& out, TFieldsMapFlags flags,
                               const SFieldNameChain& parent) const
{
    // A field without a text label has no name for the chain, so it and everything below it are
    // left out.
    if (!IsSetLabel() || !GetLabel().IsStr()) {
        return;
    }
    SFieldNameChain chain = parent;
    // Skipping self leaves the name out of the chain as well: for "a" holding "b" the keys are {a}
    // and {a,b} without the flag, and {b} alone with it.
    if (!(flags & fFieldMap_SkipSelf)) {
        chain.m_Chain.push_back(CTempString(GetLabel().GetStr()));
        out.insert(TFieldsMap::value_type(chain, CConstRef<CUser_field>(this)));
    }
    if (s_HoldsFields(*this)) {
        for (const CRef<CUser_field>& child : GetData().GetFields()) {
            // The flags are not passed on, so only the starting field can be skipped.
            child->GetFieldsMap(out, 0, chain);
        }
    }
}

void CUser_field::SFieldNameChain::Join(std::ostream& out, const std::string& delim) const
{
    for (size_t i = 0; i < m_Chain.size(); ++i) {
        if (i > 0) {
            out << delim;
        }
        out.write(m_Chain[i].data(), std::streamsize(m_Chain[i].size()));
    }
}

bool CUser_field::SFieldNameChain::operator<(const SFieldNameChain& other) const
{
    // Orders chains name by name, first by bytes, then by length, and puts a chain before its own
    // extensions. {a,b} and {ab} stay different keys, with {a,b} first because a is shorter than
    // ab.
    size_t n = std::min(m_Chain.size(), other.m_Chain.size());
    for (size_t i = 0; i < n; ++i) {
        const CTempString& a = m_Chain[i];
        const CTempString& b = other.m_Chain[i];
        int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
        if (c != 0) {
            return c < 0;
        }
        if (a.size() != b.size()) {
            return a.size() < b.size();
        }
    }
    return m_Chain.size() < other.m_Chain.size();
}

} // namespace objects
} // namespace vorn
