/*
 * Keeps the table of names and numbers of an enumeration, and the type description that stores
 * such a value as a plain integer. Values are added to a list first; two lookup maps, one in each
 * direction, are built from it on first use and dropped whenever a value is added. The type
 * description hands storage, comparison and assignment to the integer type of the same size and
 * sign, and turns to the table for names and for checking. Its static functions are registered as
 * the callbacks through which streams read, write, copy and skip a value.
 */
#include <serial/impl/enumerated.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>
#include <corelib/vornmtx.hpp>
#include <cctype>
#include <limits>
#include <memory>

namespace vorn {

// One lock serves all the tables. It is taken just to build a lookup map; once a map is published,
// lookups go without it.
DEFINE_STATIC_FAST_MUTEX(s_EnumValuesMutex);

/////////////////////////////////////////////////////////////////////////////
// CEnumeratedTypeValues

CEnumeratedTypeValues::CEnumeratedTypeValues(const char* name, bool isInteger)
    : m_Name(name), m_Integer(isInteger), m_IsBitset(false), m_IsInternal(false),
      m_NameToValue(0), m_ValueToName(0)
{
}

CEnumeratedTypeValues::CEnumeratedTypeValues(const string& name, bool isInteger)
    : m_Name(name), m_Integer(isInteger), m_IsBitset(false), m_IsInternal(false),
      m_NameToValue(0), m_ValueToName(0)
{
}

CEnumeratedTypeValues::~CEnumeratedTypeValues(void)
{
    x_ClearCaches();
}

// Each pointer is swapped for null before its map is deleted, so a later lookup builds a new map.
// References handed out earlier by NameToValue or ValueToName die here, so no lookup may be
// running on this table at that time.
void CEnumeratedTypeValues::x_ClearCaches(void)
{
    delete m_NameToValue.exchange(0);
    delete m_ValueToName.exchange(0);
}

// m_Name holds either the public or the internal name, and m_IsInternal tells which. The getter of
// the other kind gives an empty string; the module name works the same way.
const string& CEnumeratedTypeValues::GetName(void) const
{
    return m_IsInternal ? CVornEmptyString::Get() : m_Name;
}

const string& CEnumeratedTypeValues::GetModuleName(void) const
{
    return m_IsInternal ? CVornEmptyString::Get() : m_ModuleName;
}

const string& CEnumeratedTypeValues::GetInternalName(void) const
{
    return m_IsInternal ? m_Name : CVornEmptyString::Get();
}

const string& CEnumeratedTypeValues::GetInternalModuleName(void) const
{
    return m_IsInternal ? m_ModuleName : CVornEmptyString::Get();
}

// The module name can be set once. A second call throws even when it repeats the same name; an
// empty name leaves it still open to be set.
void CEnumeratedTypeValues::SetModuleName(const string& name)
{
    if ( !m_ModuleName.empty() ) {
        SERIAL_THROW(eFail, "cannot change module name: " + m_ModuleName +
                     " to " + name);
    }
    m_ModuleName = name;
}

// Works just on a table that has no name and no module yet, since the internal name takes the
// place of the public one in the same field.
void CEnumeratedTypeValues::SetInternalName(const string& name)
{
    if (m_IsInternal  ||  !m_Name.empty()  ||  !m_ModuleName.empty()) {
        SERIAL_THROW(eFail, "cannot change (internal) name to " + name);
    }
    m_IsInternal = true;
    m_Name = name;
}

// A repeated name is not noticed here; it makes the first NameToValue call throw. Two names may
// share a number, but flags are kept by number, so the flags given last apply to both.
void CEnumeratedTypeValues::AddValue(const string& name, TEnumValueType value,
                                     TValueFlags flags)
{
    if (name.empty()) {
        SERIAL_THROW(eInvalidData, "empty enum value name");
    }
    m_Values.push_back(TValues::value_type(name, value));
    m_ValueFlags[value] = flags;
    // ValueToName points at the strings inside m_Values, so the old maps must not outlive a change
    // to the list.
    x_ClearCaches();
}

void CEnumeratedTypeValues::AddValue(const char* name, TEnumValueType value,
                                     TValueFlags flags)
{
    AddValue(string(name), value, flags);
}

CEnumeratedTypeValues::TValueFlags
CEnumeratedTypeValues::GetValueFlags(TEnumValueType value) const
{
    auto it = m_ValueFlags.find(value);
    return it == m_ValueFlags.end() ? TValueFlags(eNone) : it->second;
}

// Builds the map on first use with double-checked locking. The release store pairs with the
// acquire load, so a thread that sees the pointer without taking the lock also sees a finished
// map.
const CEnumeratedTypeValues::TNameToValue&
CEnumeratedTypeValues::NameToValue(void) const
{
    TNameToValue* m = m_NameToValue.load(std::memory_order_acquire);
    if ( !m ) {
        CFastMutexGuard guard(s_EnumValuesMutex);
        // Another thread may have built the map between the first load and the lock; without this
        // second look it would be built twice and one copy lost.
        m = m_NameToValue.load(std::memory_order_acquire);
        if ( !m ) {
            // If a duplicate name throws, the half-built map is freed and the member stays null,
            // so later calls try again and throw again.
            std::unique_ptr<TNameToValue> keep(new TNameToValue);
            for (const auto& v : m_Values) {
                if ( !keep->insert(TNameToValue::value_type(v.first, v.second)).second ) {
                    SERIAL_THROW(eInvalidData,
                                 "duplicate enum value name: " + v.first);
                }
            }
            m = keep.release();
            m_NameToValue.store(m, std::memory_order_release);
        }
    }
    return *m;
}

// Follows the same locking scheme as NameToValue, but accepts duplicates: when two names share a
// number, the one added last is kept. With "one" = 1 and then "single" = 1, looking up 1 gives
// "single".
const CEnumeratedTypeValues::TValueToName&
CEnumeratedTypeValues::ValueToName(void) const
{
    TValueToName* m = m_ValueToName.load(std::memory_order_acquire);
    if ( !m ) {
        CFastMutexGuard guard(s_EnumValuesMutex);
        m = m_ValueToName.load(std::memory_order_acquire);
        if ( !m ) {
            std::unique_ptr<TValueToName> keep(new TValueToName);
            for (const auto& v : m_Values) {
                (*keep)[v.second] = &v.first;
            }
            m = keep.release();
            m_ValueToName.store(m, std::memory_order_release);
        }
    }
    return *m;
}

const string& CEnumeratedTypeValues::FindName(TEnumValueType value,
                                              bool allowBadValue) const
{
    const TValueToName& m = ValueToName();
    auto it = m.find(value);
    if (it == m.end()) {
        if (allowBadValue) {
            return CVornEmptyString::Get();
        }
        SERIAL_THROW(eInvalidData, "invalid value of enumerated type: " +
                     NStr::IntToString(value));
    }
    return *it->second;
}

// The hidden flag is tested before the lookup, so a hidden value yields an empty name and no
// exception even when allowBadValue is false.
const string& CEnumeratedTypeValues::FindNameEx(TEnumValueType value,
                                                bool allowBadValue) const
{
    if (GetValueFlags(value) & fHideName) {
        return CVornEmptyString::Get();
    }
    return FindName(value, allowBadValue);
}

// Tries the exact spelling, then the same name with its first letter raised: "red" finds "Red",
// but "Red" does not find "red". An empty name skips the second try, as it has no first letter to
// change.
TEnumValueType CEnumeratedTypeValues::FindValue(const CTempString& name) const
{
    const TNameToValue& m = NameToValue();
    auto it = m.find(name);
    if (it == m.end()  &&  !name.empty()) {
        // a name whose first letter lost its capital
        string alt(name.data(), name.size());
        alt[0] = (char) toupper((unsigned char) alt[0]);
        it = m.find(alt);
    }
    if (it == m.end()) {
        SERIAL_THROW(eInvalidData, "invalid value of enumerated type: " +
                     string(name.data(), name.size()));
    }
    return it->second;
}

// Stricter than FindValue: just the exact spelling counts, so a name may be refused here that
// FindValue would accept.
bool CEnumeratedTypeValues::IsValidName(const CTempString& name) const
{
    const TNameToValue& m = NameToValue();
    return m.find(name) != m.end();
}

// Never throws for an unnamed number: where no name is found, the result is the number in decimal.
string CEnumeratedTypeValues::GetDisplayName(TEnumValueType value) const
{
    string result;
    if ( !m_IsBitset ) {
        result = FindName(value, true);
    } else {
        const TValueToName& m = ValueToName();
        TEnumValueType rest = value;
        // Goes from the largest number down, so a name for a combination of bits is taken before
        // the names of its single bits. Each match is put in front, which leaves the names in
        // rising order. With read = 1 and write = 2, the value 7 gives "write", then "read,write",
        // and the remaining 4 is appended: "read,write,4".
        for (auto it = m.rbegin();  it != m.rend();  ++it) {
            TEnumValueType k = it->first;
            if (k == (rest & k)) {
                result = result.empty() ? *it->second
                                        : *it->second + "," + result;
                rest -= k;
            }
        }
        if (rest != 0) {
            if ( !result.empty() ) {
                result += ',';
            }
            result += NStr::IntToString(rest);
        }
    }
    if (result.empty()) {
        result = NStr::IntToString(value);
    }
    return result;
}


/////////////////////////////////////////////////////////////////////////////
// CEnumeratedTypeInfo

CEnumeratedTypeInfo::CEnumeratedTypeInfo(size_t size,
                                         const CEnumeratedTypeValues* values,
                                         bool sign)
    : CPrimitiveTypeInfo(size, values->GetName(), ePrimitiveValueEnum, sign),
      m_ValueType(static_cast<const CPrimitiveTypeInfo*>(
                      GetIntegerTypeInfo(size, sign))),
      m_Values(values)
{
    // Universal tag number 10 is ENUMERATED in ASN.1.
    SetTag(10, CAsnBinaryDefs::eUniversal);
    if (values->IsInternal()) {
        SetInternalName(values->GetInternalName());
    }
    if ( !values->GetAccessModuleName().empty() ) {
        SetModuleName(values->GetAccessModuleName());
    }
    SetCreateFunction(&CreateEnum);
    SetReadFunction(&ReadEnum);
    SetWriteFunction(&WriteEnum);
    SetCopyFunction(&CopyEnum);
    SetSkipFunction(&SkipEnum);
}

bool CEnumeratedTypeInfo::IsSigned(void) const
{
    return m_ValueType->IsSigned();
}

bool CEnumeratedTypeInfo::IsDefault(TConstObjectPtr object) const
{
    return m_ValueType->IsDefault(object);
}

bool CEnumeratedTypeInfo::Equals(TConstObjectPtr o1, TConstObjectPtr o2,
                                 ESerialRecursionMode how) const
{
    return m_ValueType->Equals(o1, o2, how);
}

void CEnumeratedTypeInfo::SetDefault(TObjectPtr dst) const
{
    m_ValueType->SetDefault(dst);
}

void CEnumeratedTypeInfo::Assign(TObjectPtr dst, TConstObjectPtr src,
                                 ESerialRecursionMode how) const
{
    m_ValueType->Assign(dst, src, how);
}

// Looks the name up just for the exception it throws when there is none. The cast narrows the
// value, so callers with wider or unsigned types check the range first.
void CEnumeratedTypeInfo::x_CheckValue(Int8 value) const
{
    Values().FindName(TEnumValueType(value), false);
}

static void s_ThrowOverflow(void)
{
    SERIAL_THROW(eOverflow, "overflow error");
}

Int4 CEnumeratedTypeInfo::GetValueInt4(TConstObjectPtr objectPtr) const
{
    return m_ValueType->GetValueInt4(objectPtr);
}

// A table marked as integer accepts numbers without a name; otherwise the number must have one,
// and a failed check leaves the object unchanged.
void CEnumeratedTypeInfo::SetValueInt4(TObjectPtr objectPtr, Int4 value) const
{
    if ( !Values().IsInteger() ) {
        x_CheckValue(value);
    }
    m_ValueType->SetValueInt4(objectPtr, value);
}

Uint4 CEnumeratedTypeInfo::GetValueUint4(TConstObjectPtr objectPtr) const
{
    return m_ValueType->GetValueUint4(objectPtr);
}

void CEnumeratedTypeInfo::SetValueUint4(TObjectPtr objectPtr, Uint4 value) const
{
    if ( !Values().IsInteger() ) {
        // Without this test a large number could wrap to a negative one that has a name:
        // 4294967295 would be looked up as -1.
        if (value > Uint4(std::numeric_limits<Int4>::max())) {
            s_ThrowOverflow();
        }
        x_CheckValue(value);
    }
    m_ValueType->SetValueUint4(objectPtr, value);
}

Int8 CEnumeratedTypeInfo::GetValueInt8(TConstObjectPtr objectPtr) const
{
    return m_ValueType->GetValueInt8(objectPtr);
}

void CEnumeratedTypeInfo::SetValueInt8(TObjectPtr objectPtr, Int8 value) const
{
    if ( !Values().IsInteger() ) {
        // Both ends are tested because narrowing could land on a valid name: 4294967297 would be
        // looked up as 1.
        if (value < Int8(std::numeric_limits<Int4>::min())  ||  value > Int8(std::numeric_limits<Int4>::max())) {
            s_ThrowOverflow();
        }
        x_CheckValue(value);
    }
    m_ValueType->SetValueInt8(objectPtr, value);
}

Uint8 CEnumeratedTypeInfo::GetValueUint8(TConstObjectPtr objectPtr) const
{
    return m_ValueType->GetValueUint8(objectPtr);
}

void CEnumeratedTypeInfo::SetValueUint8(TObjectPtr objectPtr, Uint8 value) const
{
    if ( !Values().IsInteger() ) {
        if (value > Uint8(std::numeric_limits<Int4>::max())) {
            s_ThrowOverflow();
        }
        x_CheckValue(Int8(value));
    }
    m_ValueType->SetValueUint8(objectPtr, value);
}

// Throws for a number without a name, even when the table is marked as integer and SetValueInt4
// would have accepted that number.
void CEnumeratedTypeInfo::GetValueString(TConstObjectPtr objectPtr,
                                         string& value) const
{
    value = Values().FindName(m_ValueType->GetValueInt4(objectPtr), false);
}

// Needs no x_CheckValue, as a number returned by FindValue comes from the table.
void CEnumeratedTypeInfo::SetValueString(TObjectPtr objectPtr,
                                         const string& value) const
{
    m_ValueType->SetValueInt4(objectPtr, Values().FindValue(value));
}

TObjectPtr CEnumeratedTypeInfo::CreateEnum(TTypeInfo objectType,
                                           CObjectMemoryPool* /*pool*/)
{
    return static_cast<const CEnumeratedTypeInfo*>(objectType)
        ->m_ValueType->Create();
}

namespace {

/// A failure inside an enumeration's stream function: a CException gets a
/// note and goes on; anything else becomes the stream's invalid-data error.
template<class TAction, class TOtherwise>
void s_EnumCall(TAction action, TOtherwise otherwise)
{
    try {
        action();
    } catch (CException& e) {
        VORN_RETHROW_SAME(e, "invalid enum value");
    } catch (...) {
        otherwise();
    }
}

const CEnumeratedTypeInfo* s_Enum(TTypeInfo objectType)
{
    return static_cast<const CEnumeratedTypeInfo*>(objectType);
}

} // namespace

// The number goes straight to the integer type, past the check in SetValueInt4; the stream gets
// the table of values instead. If the stream throws, nothing has been stored.
void CEnumeratedTypeInfo::ReadEnum(CObjectIStream& in, TTypeInfo objectType,
                                   TObjectPtr objectPtr)
{
    const CEnumeratedTypeInfo* enumType = s_Enum(objectType);
    s_EnumCall([&] {
        enumType->m_ValueType->SetValueInt4(objectPtr,
                                            in.ReadEnum(enumType->Values()));
    }, [&] {
        in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fInvalidData,
                       "invalid enum value");
    });
}

void CEnumeratedTypeInfo::WriteEnum(CObjectOStream& out, TTypeInfo objectType,
                                    TConstObjectPtr objectPtr)
{
    const CEnumeratedTypeInfo* enumType = s_Enum(objectType);
    s_EnumCall([&] {
        out.WriteEnum(enumType->Values(),
                      enumType->m_ValueType->GetValueInt4(objectPtr));
    }, [&] {
        out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fInvalidData,
                        "invalid enum value");
    });
}

// No object is involved: the output stream gets the table and takes the value directly from the
// input stream.
void CEnumeratedTypeInfo::CopyEnum(CObjectStreamCopier& copier,
                                   TTypeInfo objectType)
{
    const CEnumeratedTypeInfo* enumType = s_Enum(objectType);
    s_EnumCall([&] {
        copier.Out().CopyEnum(enumType->Values(), copier.In());
    }, [&] {
        copier.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fInvalidData,
                           "invalid enum value");
    });
}

// Reads the value as ReadEnum does and drops the result, so a value the stream rejects on reading
// is an error when skipped too.
void CEnumeratedTypeInfo::SkipEnum(CObjectIStream& in, TTypeInfo objectType)
{
    const CEnumeratedTypeInfo* enumType = s_Enum(objectType);
    s_EnumCall([&] {
        in.ReadEnum(enumType->Values());
    }, [&] {
        in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fInvalidData,
                       "invalid enum value");
    });
}

} // namespace vorn
