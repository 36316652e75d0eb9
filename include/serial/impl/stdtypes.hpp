/*
 * Describes types whose value is handled as one unit, and gives generic code uniform typed access
 * to them. CPrimitiveTypeInfo declares accessors for every value kind, and its subclasses override
 * those that suit their value. Memory and stream operations can be set as plain functions, so a
 * type with another layout does not need its own class. CStdTypeInfo leads from a C++ type to its
 * shared description, with marker types and extra functions where the C++ type alone does not
 * decide.
 */
#ifndef SERIAL___IMPL___STDTYPES__HPP
#define SERIAL___IMPL___STDTYPES__HPP

/// @file stdtypes.hpp
/// Descriptions of single-value types: booleans, characters, integers,
/// reals, strings, zero-terminated texts, byte strings, bit strings and
/// any content.

#include <serial/impl/typeinfo.hpp>
#include <string>
#include <vector>

namespace vorn {

// Forward declarations are enough, because both types appear here just as references and template
// arguments.
class CAnyContentObject;
class CBitString;

// Integers of every size share one kind, and so do the real types. Code that depends on width or
// sign has to ask the description for more than its kind.
enum EPrimitiveValueType {
    ePrimitiveValueSpecial     = 0,
    ePrimitiveValueBool        = 1,
    ePrimitiveValueChar        = 2,
    ePrimitiveValueInteger     = 3,
    ePrimitiveValueReal        = 4,
    ePrimitiveValueString      = 5,
    ePrimitiveValueEnum        = 6,
    ePrimitiveValueOctetString = 7,
    ePrimitiveValueBitString   = 8,
    ePrimitiveValueAny         = 9
};

// The noreturn mark lets a function with a result end in one of these calls without a return
// statement.
[[noreturn]] void ThrowIncompatibleValue(void);
[[noreturn]] void ThrowIllegalCall(void);
[[noreturn]] void ThrowIntegerOverflow(void);


// Base of the single-value descriptions. Generic code picks the accessor pair by
// GetPrimitiveValueType() and calls it with the address of the value. The default test, resetting,
// comparison and assignment each have a function pointer, set together by SetMemFunctions, beside
// the virtual methods of the same purpose.
class CPrimitiveTypeInfo : public CTypeInfo
{
public:
    // These functions get a bare address and no description, so each one must know the C++ type of
    // the value by itself.
    typedef bool (*TIsDefaultFunction)(TConstObjectPtr object);
    typedef void (*TSetDefaultFunction)(TObjectPtr object);
    typedef bool (*TEqualsFunction)(TConstObjectPtr o1, TConstObjectPtr o2,
                                    ESerialRecursionMode how);
    typedef void (*TAssignFunction)(TObjectPtr dst, TConstObjectPtr src,
                                    ESerialRecursionMode how);

    CPrimitiveTypeInfo(size_t size, EPrimitiveValueType valueType,
                       bool isSigned = true);
    CPrimitiveTypeInfo(size_t size, const char* name,
                       EPrimitiveValueType valueType, bool isSigned = true);
    CPrimitiveTypeInfo(size_t size, const string& name,
                       EPrimitiveValueType valueType, bool isSigned = true);

    EPrimitiveValueType GetPrimitiveValueType(void) const { return m_ValueType; }
    // The constructors default this to true for any kind, so it is meaningful for integers and
    // says nothing about a string, for example.
    bool IsSigned(void) const { return m_Signed; }

    virtual bool IsDefault(TConstObjectPtr object) const;
    virtual bool Equals(TConstObjectPtr o1, TConstObjectPtr o2,
                        ESerialRecursionMode how = eRecursionDeep) const;
    virtual void SetDefault(TObjectPtr dst) const;
    virtual void Assign(TObjectPtr dst, TConstObjectPtr src,
                        ESerialRecursionMode how = eRecursionDeep) const;

    virtual bool GetValueBool(TConstObjectPtr object) const;
    virtual void SetValueBool(TObjectPtr object, bool value) const;
    virtual char GetValueChar(TConstObjectPtr object) const;
    virtual void SetValueChar(TObjectPtr object, char value) const;
    virtual Int4 GetValueInt4(TConstObjectPtr object) const;
    virtual void SetValueInt4(TObjectPtr object, Int4 value) const;
    virtual Uint4 GetValueUint4(TConstObjectPtr object) const;
    virtual void SetValueUint4(TObjectPtr object, Uint4 value) const;
    virtual Int8 GetValueInt8(TConstObjectPtr object) const;
    virtual void SetValueInt8(TObjectPtr object, Int8 value) const;
    virtual Uint8 GetValueUint8(TConstObjectPtr object) const;
    virtual void SetValueUint8(TObjectPtr object, Uint8 value) const;
    virtual double GetValueDouble(TConstObjectPtr object) const;
    virtual void SetValueDouble(TObjectPtr object, double value) const;
    virtual long double GetValueLDouble(TConstObjectPtr object) const;
    virtual void SetValueLDouble(TObjectPtr object, long double value) const;
    // The result goes into the caller's string, so one string can be reused for many values. The
    // byte string, bit string and any-content getters work the same way.
    virtual void GetValueString(TConstObjectPtr object, string& value) const;
    virtual void SetValueString(TObjectPtr object, const string& value) const;
    virtual void GetValueOctetString(TConstObjectPtr object,
                                     std::vector<char>& value) const;
    virtual void SetValueOctetString(TObjectPtr object,
                                     const std::vector<char>& value) const;
    virtual void GetValueBitString(TConstObjectPtr object,
                                   CBitString& value) const;
    virtual void SetValueBitString(TObjectPtr object,
                                   const CBitString& value) const;
    virtual void GetValueAnyContent(TConstObjectPtr object,
                                    CAnyContentObject& value) const;
    virtual void SetValueAnyContent(TObjectPtr object,
                                    const CAnyContentObject& value) const;

    // The five functions must agree on one C++ type, and a value reset by `setDefault` must pass
    // `isDefault`. Setting them in one call makes it harder to leave a mixed set.
    void SetMemFunctions(TTypeCreate create, TIsDefaultFunction isDefault,
                         TSetDefaultFunction setDefault, TEqualsFunction equals,
                         TAssignFunction assign);
    void SetIOFunctions(TTypeReadFunction read, TTypeWriteFunction write,
                        TTypeCopyFunction copy, TTypeSkipFunction skip);

    /// The shared description of the integer of `size` bytes.
    static TTypeInfo GetIntegerTypeInfo(size_t size, bool sign = true);

private:
    EPrimitiveValueType m_ValueType;
    bool                m_Signed;
    TIsDefaultFunction  m_IsDefault;
    TSetDefaultFunction m_SetDefault;
    TEqualsFunction     m_Equals;
    TAssignFunction     m_Assign;
};


class CPrimitiveTypeInfoBool : public CPrimitiveTypeInfo
{
public:
    CPrimitiveTypeInfoBool(void);
    virtual bool GetValueBool(TConstObjectPtr object) const;
    virtual void SetValueBool(TObjectPtr object, bool value) const;
};

// Besides the character pair it overrides the string pair, so generic code can treat a character
// as text. A string may hold any number of characters, so the string setter has more cases to deal
// with than the getter.
class CPrimitiveTypeInfoChar : public CPrimitiveTypeInfo
{
public:
    CPrimitiveTypeInfoChar(void);
    virtual char GetValueChar(TConstObjectPtr object) const;
    virtual void SetValueChar(TObjectPtr object, char value) const;
    virtual void GetValueString(TConstObjectPtr object, string& value) const;
    virtual void SetValueString(TObjectPtr object, const string& value) const;
};

// One class for integers of every size and sign. The accessor's type is the one the caller wants,
// while the stored type is known to the installed functions, which convert between the two. For a
// 2-byte field, the function behind GetValueInt8 has to read two bytes and widen them. In the
// other direction values may not fit: 70000 passes as an Int4 but exceeds any 2-byte integer.
class CPrimitiveTypeInfoInt : public CPrimitiveTypeInfo
{
public:
    typedef Int4 (*TGetInt4Function)(TConstObjectPtr objectPtr);
    typedef void (*TSetInt4Function)(TObjectPtr objectPtr, Int4 v);
    typedef Uint4 (*TGetUint4Function)(TConstObjectPtr objectPtr);
    typedef void (*TSetUint4Function)(TObjectPtr objectPtr, Uint4 v);
    typedef Int8 (*TGetInt8Function)(TConstObjectPtr objectPtr);
    typedef void (*TSetInt8Function)(TObjectPtr objectPtr, Int8 v);
    typedef Uint8 (*TGetUint8Function)(TConstObjectPtr objectPtr);
    typedef void (*TSetUint8Function)(TObjectPtr objectPtr, Uint8 v);

    // Takes just size and sign. The functions that know the field's C++ type come through
    // SetInt4Functions and SetInt8Functions, and both sets must be in place before the accessors
    // are used.
    CPrimitiveTypeInfoInt(size_t size, bool isSigned);

    // The order is signed get, signed set, unsigned get, unsigned set, as in SetInt8Functions.
    void SetInt4Functions(TGetInt4Function, TSetInt4Function,
                          TGetUint4Function, TSetUint4Function);
    void SetInt8Functions(TGetInt8Function, TSetInt8Function,
                          TGetUint8Function, TSetUint8Function);

    virtual Int4 GetValueInt4(TConstObjectPtr objectPtr) const;
    virtual void SetValueInt4(TObjectPtr objectPtr, Int4 value) const;
    virtual Uint4 GetValueUint4(TConstObjectPtr objectPtr) const;
    virtual void SetValueUint4(TObjectPtr objectPtr, Uint4 value) const;
    virtual Int8 GetValueInt8(TConstObjectPtr objectPtr) const;
    virtual void SetValueInt8(TObjectPtr objectPtr, Int8 value) const;
    virtual Uint8 GetValueUint8(TConstObjectPtr objectPtr) const;
    virtual void SetValueUint8(TObjectPtr objectPtr, Uint8 value) const;

private:
    TGetInt4Function  m_GetInt4;
    TSetInt4Function  m_SetInt4;
    TGetUint4Function m_GetUint4;
    TSetUint4Function m_SetUint4;
    TGetInt8Function  m_GetInt8;
    TSetInt8Function  m_SetInt8;
    TGetUint8Function m_GetUint8;
    TSetUint8Function m_SetUint8;
};

// Overrides the double pair only, as does the float description, so for both of them the long
// double accessors are those of the base class.
class CPrimitiveTypeInfoDouble : public CPrimitiveTypeInfo
{
public:
    CPrimitiveTypeInfoDouble(void);
    virtual double GetValueDouble(TConstObjectPtr objectPtr) const;
    virtual void SetValueDouble(TObjectPtr objectPtr, double value) const;
};

// Values are exchanged as double. Reading is exact, since every float is also a double, but
// setting rounds: 0.1 comes back as about 0.100000001.
class CPrimitiveTypeInfoFloat : public CPrimitiveTypeInfo
{
public:
    CPrimitiveTypeInfoFloat(void);
    virtual double GetValueDouble(TConstObjectPtr objectPtr) const;
    virtual void SetValueDouble(TObjectPtr objectPtr, double value) const;
};

// Overrides the double pair too, so code that knows only double can still use the field. Where
// long double is the wider type, that route loses digits, and the long double pair keeps them.
class CPrimitiveTypeInfoLongDouble : public CPrimitiveTypeInfo
{
public:
    CPrimitiveTypeInfoLongDouble(void);
    virtual double GetValueDouble(TConstObjectPtr objectPtr) const;
    virtual void SetValueDouble(TObjectPtr objectPtr, double value) const;
    virtual long double GetValueLDouble(TConstObjectPtr objectPtr) const;
    virtual void SetValueLDouble(TObjectPtr objectPtr, long double value) const;
};

// Serves visible and UTF-8 text alike. The two differ in GetStringType() and not in the value
// kind, so code that treats them differently must ask for the string type.
class CPrimitiveTypeInfoString : public CPrimitiveTypeInfo
{
public:
    enum EType {
        // The leading :: reaches the namespace's enumerators, which the class's own ones of the
        // same names hide. Taking their values keeps the two enumerations convertible by a cast.
        eStringTypeVisible = ::vorn::eStringTypeVisible,
        eStringTypeUTF8    = ::vorn::eStringTypeUTF8
    };
    explicit CPrimitiveTypeInfoString(EType type = eStringTypeVisible);

    EType GetStringType(void) const { return m_Type; }
    bool IsStringStore(void) const;
    virtual bool IsType(TTypeInfo type) const;

    virtual char GetValueChar(TConstObjectPtr objectPtr) const;
    virtual void SetValueChar(TObjectPtr objectPtr, char value) const;
    virtual void GetValueString(TConstObjectPtr objectPtr, string& value) const;
    virtual void SetValueString(TObjectPtr objectPtr, const string& value) const;

private:
    EType m_Type;
};

/// A zero-terminated text field (`char*` or `const char*`) owning its text,
/// allocated with malloc and released with free; null is the empty value.
template<typename T>
class CPrimitiveTypeInfoCharPtr : public CPrimitiveTypeInfo
{
public:
    CPrimitiveTypeInfoCharPtr(void);
    virtual char GetValueChar(TConstObjectPtr objectPtr) const;
    virtual void SetValueChar(TObjectPtr objectPtr, char value) const;
    // Null stands for the empty value, and building a string from a null pointer is undefined, so
    // null has to be told apart before any text is copied.
    virtual void GetValueString(TConstObjectPtr objectPtr, string& value) const;
    // The field owns its text, so whatever is stored must come from malloc, not from new. A zero
    // byte inside `value` ends the text early: from "ab", a zero and "c", just "ab" can be read
    // back.
    virtual void SetValueString(TObjectPtr objectPtr, const string& value) const;
};

// `Char` may be char, signed char or unsigned char. The byte string accessors use
// std::vector<char> for all three, so callers need one code path; vectors of the other two are
// unrelated types to the compiler, and their bytes have to be copied across.
template<typename Char>
class CCharVectorTypeInfo : public CPrimitiveTypeInfo
{
public:
    CCharVectorTypeInfo(void);
    virtual void GetValueString(TConstObjectPtr objectPtr, string& value) const;
    virtual void SetValueString(TObjectPtr objectPtr, const string& value) const;
    virtual void GetValueOctetString(TConstObjectPtr objectPtr,
                                     std::vector<char>& value) const;
    virtual void SetValueOctetString(TObjectPtr objectPtr,
                                     const std::vector<char>& value) const;
    /// A byte string made on the heap (an element of a list held by
    /// pointer) is freed here, also when reading it fails.
    virtual void Delete(TObjectPtr objectPtr) const;
};

class CPrimitiveTypeInfoBitString : public CPrimitiveTypeInfo
{
public:
    CPrimitiveTypeInfoBitString(void);
    virtual void GetValueBitString(TConstObjectPtr objectPtr,
                                   CBitString& value) const;
    virtual void SetValueBitString(TObjectPtr objectPtr,
                                   const CBitString& value) const;
};

/// Objects are CAnyContentObjects, reference counted.
class CPrimitiveTypeInfoAnyContent : public CPrimitiveTypeInfo
{
public:
    CPrimitiveTypeInfoAnyContent(void);
    // Gives access to the reference count of an object known by an untyped address, which is what
    // a holder needs to keep it alive.
    virtual const CObject* GetCObjectPtr(TConstObjectPtr objectPtr) const;
    virtual void GetValueAnyContent(TConstObjectPtr objectPtr,
                                    CAnyContentObject& value) const;
    virtual void SetValueAnyContent(TObjectPtr objectPtr,
                                    const CAnyContentObject& value) const;
};

// Adds no accessors of its own, so any attempt to get or set a value ends in the base class
// versions.
class CVoidTypeInfo : public CPrimitiveTypeInfo
{
public:
    CVoidTypeInfo(void);
};


/// The functions of types that cannot be created, read, written, copied or
/// skipped; they are also every description's defaults.
class CVoidTypeFunctions
{
public:
    // Static, with the same parameter lists as the function types of CPrimitiveTypeInfo, so these
    // can be stored in a description like any other handler.
    static bool IsDefault(TConstObjectPtr object);
    static bool Equals(TConstObjectPtr o1, TConstObjectPtr o2,
                       ESerialRecursionMode how);
    static void SetDefault(TObjectPtr dst);
    static void Assign(TObjectPtr dst, TConstObjectPtr src,
                       ESerialRecursionMode how);
    static void Read(CObjectIStream& in, TTypeInfo objectType, TObjectPtr objectPtr);
    static void Write(CObjectOStream& out, TTypeInfo objectType,
                      TConstObjectPtr objectPtr);
    static void Copy(CObjectStreamCopier& copier, TTypeInfo objectType);
    static void Skip(CObjectIStream& in, TTypeInfo objectType);
    static TObjectPtr Create(TTypeInfo objectType, CObjectMemoryPool* pool);
    // Being noreturn, it can be the last statement of a function such as Create that would
    // otherwise have to return a value.
    [[noreturn]] static void ThrowException(const char* operation,
                                            TTypeInfo objectType);
};

/// A bool field that stands for an ASN.1 NULL value.
class CNullBoolFunctions
{
public:
    // The set mirrors CVoidTypeFunctions operation by operation, so it can fill the same places in
    // a description.
    static TObjectPtr Create(TTypeInfo objectType, CObjectMemoryPool* pool);
    static bool IsDefault(TConstObjectPtr objectPtr);
    static void SetDefault(TObjectPtr objectPtr);
    static bool Equals(TConstObjectPtr o1, TConstObjectPtr o2,
                       ESerialRecursionMode how);
    static void Assign(TObjectPtr dst, TConstObjectPtr src,
                       ESerialRecursionMode how);
    // An ASN.1 NULL has no content, so the data cannot tell true from false; the information lies
    // in the value being there at all.
    static void Read(CObjectIStream& in, TTypeInfo objectType, TObjectPtr objectPtr);
    static void Write(CObjectOStream& out, TTypeInfo objectType,
                      TConstObjectPtr objectPtr);
    static void Copy(CObjectStreamCopier& copier, TTypeInfo objectType);
    static void Skip(CObjectIStream& in, TTypeInfo objectType);
};


/// Marker types selecting a description for a field of another type.
class bigint_type;        ///< a 64-bit signed integer written as a big integer
// An incomplete type is enough for a marker, as it serves as a template argument and no object of
// it is ever made.
class utf8_string_type;   ///< a standard string holding UTF-8 text

/// The shared description of each standard value type; the first call of
/// GetTypeInfo creates it, every call returns the same object.
template<typename T> class CStdTypeInfo;

// The primary template has no body, so asking for a type without a specialization fails at compile
// time instead of giving a wrong description. CreateTypeInfo returns a non-const pointer, which
// allows a description to be set up before it is shared; a later change to the shared one would
// reach every user of the type. The macro leaves out the final semicolon, which each use supplies.
#define VORN_SERIAL_DECLARE_STD_TYPE(T)                 \
template<> class CStdTypeInfo<T>                        \
{                                                       \
public:                                                 \
    static TTypeInfo GetTypeInfo(void);                 \
    static CTypeInfo* CreateTypeInfo(void);             \
}

// Plain, signed and unsigned char are three distinct types in C++, so each needs its own
// specialization even though plain char behaves like one of the others.
VORN_SERIAL_DECLARE_STD_TYPE(char);
VORN_SERIAL_DECLARE_STD_TYPE(signed char);
VORN_SERIAL_DECLARE_STD_TYPE(unsigned char);
VORN_SERIAL_DECLARE_STD_TYPE(short);
VORN_SERIAL_DECLARE_STD_TYPE(unsigned short);
VORN_SERIAL_DECLARE_STD_TYPE(int);
VORN_SERIAL_DECLARE_STD_TYPE(unsigned int);
// Distinct from int even where both have four bytes. Its size depends on the platform: 4 bytes on
// 64-bit Windows, 8 on 64-bit Linux.
VORN_SERIAL_DECLARE_STD_TYPE(long);
VORN_SERIAL_DECLARE_STD_TYPE(unsigned long);
// A marker is needed because the field is an ordinary 64-bit integer, and that C++ type can lead
// to only one description. The same goes for utf8_string_type and std::string.
VORN_SERIAL_DECLARE_STD_TYPE(bigint_type);
VORN_SERIAL_DECLARE_STD_TYPE(float);
VORN_SERIAL_DECLARE_STD_TYPE(double);
VORN_SERIAL_DECLARE_STD_TYPE(long double);
VORN_SERIAL_DECLARE_STD_TYPE(utf8_string_type);
// The pointer types with and without const are different template arguments, hence two entries;
// both descriptions follow the malloc ownership rule of CPrimitiveTypeInfoCharPtr.
VORN_SERIAL_DECLARE_STD_TYPE(char*);
VORN_SERIAL_DECLARE_STD_TYPE(const char*);
VORN_SERIAL_DECLARE_STD_TYPE(std::vector<char>);
VORN_SERIAL_DECLARE_STD_TYPE(std::vector<signed char>);
VORN_SERIAL_DECLARE_STD_TYPE(std::vector<unsigned char>);
VORN_SERIAL_DECLARE_STD_TYPE(CBitString);
VORN_SERIAL_DECLARE_STD_TYPE(CAnyContentObject);

#undef VORN_SERIAL_DECLARE_STD_TYPE

// Written out by hand because bool has two descriptions, a plain boolean and one for a field
// standing for NULL. The C++ type is the same for both, so the caller chooses by the function it
// calls.
template<> class CStdTypeInfo<bool>
{
public:
    static TTypeInfo GetTypeInfo(void);
    static CTypeInfo* CreateTypeInfo(void);
    static TTypeInfo GetTypeInfoNullBool(void);
    static CTypeInfo* CreateTypeInfoNullBool(void);
};

// A string likewise has a second description under the same C++ type, the string store, reached by
// its own pair of functions. UTF-8 text does not belong here but goes through its marker type.
template<> class CStdTypeInfo<std::string>
{
public:
    static TTypeInfo GetTypeInfo(void);
    static CTypeInfo* CreateTypeInfo(void);
    static TTypeInfo GetTypeInfoStringStore(void);
    static CTypeInfo* CreateTypeInfoStringStore(void);
};

} // namespace vorn

#endif
