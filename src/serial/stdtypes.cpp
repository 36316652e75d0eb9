/*
 * Builds the type descriptions through which generic code creates, compares, copies, reads and
 * writes scalars, bit strings and any content behind untyped pointers. A description holds
 * replaceable function pointers for memory and stream work; the templates and function structs
 * here supply typed versions, and the CStdTypeInfo factories join the two and share one
 * description per type. Typed value access takes another path, through the getters and setters of
 * the description classes, which for integers forward to range-checked conversions. Constructors
 * of scalar descriptions install placeholders first, so the factory must set the real functions
 * before the description is handed out.
 */
#include <serial/impl/stdtypes.hpp>
#include <serial/bitstring.hpp>
#include <serial/impl/choiceptr.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>
#include <serial/serialobject.hpp>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vorn {

// Must not return: the non-void getters below end with this call and have no return statement, so
// returning would run off their end, which is undefined behaviour.
void ThrowIncompatibleValue(void)
{
    SERIAL_THROW(eInvalidData, "incompatible value");
}

// CVoidTypeFunctions::Equals relies in the same way on this call not returning.
void ThrowIllegalCall(void)
{
    SERIAL_THROW(eIllegalCall, "illegal call");
}

// s_Convert relies on the throw to keep an out-of-range value from reaching its cast.
void ThrowIntegerOverflow(void)
{
    SERIAL_THROW(eOverflow, "integer overflow");
}


/////////////////////////////////////////////////////////////////////////////
// CPrimitiveTypeInfo

CPrimitiveTypeInfo::CPrimitiveTypeInfo(size_t size, EPrimitiveValueType valueType,
                                       bool isSigned)
    : CTypeInfo(eTypeFamilyPrimitive, size),
      m_ValueType(valueType), m_Signed(isSigned)
{
    // Marks the BER encoding as primitive: contents follow directly, not as nested encoded
    // elements.
    SetTagConstructed(CAsnBinaryDefs::ePrimitive);
    // Placeholders, so that the pointers are not left unset. With them IsDefault answers true and
    // SetDefault does nothing, while Create, Equals and Assign throw until a later SetMemFunctions
    // call replaces them.
    SetMemFunctions(&CVoidTypeFunctions::Create, &CVoidTypeFunctions::IsDefault,
                    &CVoidTypeFunctions::SetDefault, &CVoidTypeFunctions::Equals,
                    &CVoidTypeFunctions::Assign);
}

CPrimitiveTypeInfo::CPrimitiveTypeInfo(size_t size, const char* name,
                                       EPrimitiveValueType valueType,
                                       bool isSigned)
    : CTypeInfo(eTypeFamilyPrimitive, size, name),
      m_ValueType(valueType), m_Signed(isSigned)
{
    SetMemFunctions(&CVoidTypeFunctions::Create, &CVoidTypeFunctions::IsDefault,
                    &CVoidTypeFunctions::SetDefault, &CVoidTypeFunctions::Equals,
                    &CVoidTypeFunctions::Assign);
}

CPrimitiveTypeInfo::CPrimitiveTypeInfo(size_t size, const string& name,
                                       EPrimitiveValueType valueType,
                                       bool isSigned)
    : CTypeInfo(eTypeFamilyPrimitive, size, name),
      m_ValueType(valueType), m_Signed(isSigned)
{
    SetMemFunctions(&CVoidTypeFunctions::Create, &CVoidTypeFunctions::IsDefault,
                    &CVoidTypeFunctions::SetDefault, &CVoidTypeFunctions::Equals,
                    &CVoidTypeFunctions::Assign);
}

// Replaces the five functions together, so a caller that wants to change one must pass the others
// again. The pointers are not checked for null; a null one would fail later, when IsDefault,
// Equals or another method calls through it.
void CPrimitiveTypeInfo::SetMemFunctions(TTypeCreate create,
                                         TIsDefaultFunction isDefault,
                                         TSetDefaultFunction setDefault,
                                         TEqualsFunction equals,
                                         TAssignFunction assign)
{
    SetCreateFunction(create);
    m_IsDefault = isDefault;
    m_SetDefault = setDefault;
    m_Equals = equals;
    m_Assign = assign;
}

// Also a complete set: the big integer factory passes the reading and skipping functions of long
// again just to change the other two.
void CPrimitiveTypeInfo::SetIOFunctions(TTypeReadFunction read,
                                        TTypeWriteFunction write,
                                        TTypeCopyFunction copy,
                                        TTypeSkipFunction skip)
{
    SetReadFunction(read);
    SetWriteFunction(write);
    SetCopyFunction(copy);
    SetSkipFunction(skip);
}

bool CPrimitiveTypeInfo::IsDefault(TConstObjectPtr object) const
{
    return m_IsDefault(object);
}

bool CPrimitiveTypeInfo::Equals(TConstObjectPtr o1, TConstObjectPtr o2,
                                ESerialRecursionMode how) const
{
    return m_Equals(o1, o2, how);
}

void CPrimitiveTypeInfo::SetDefault(TObjectPtr dst) const
{
    m_SetDefault(dst);
}

void CPrimitiveTypeInfo::Assign(TObjectPtr dst, TConstObjectPtr src,
                                ESerialRecursionMode how) const
{
    m_Assign(dst, src, how);
}

// The base answer to typed access is an exception. A description class defines the pairs that suit
// its value, so asking a bool description for a string, for example, ends here.
bool CPrimitiveTypeInfo::GetValueBool(TConstObjectPtr) const { ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueBool(TObjectPtr, bool) const { ThrowIncompatibleValue(); }
char CPrimitiveTypeInfo::GetValueChar(TConstObjectPtr) const { ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueChar(TObjectPtr, char) const { ThrowIncompatibleValue(); }
Int4 CPrimitiveTypeInfo::GetValueInt4(TConstObjectPtr) const { ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueInt4(TObjectPtr, Int4) const { ThrowIncompatibleValue(); }
Uint4 CPrimitiveTypeInfo::GetValueUint4(TConstObjectPtr) const { ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueUint4(TObjectPtr, Uint4) const { ThrowIncompatibleValue(); }
Int8 CPrimitiveTypeInfo::GetValueInt8(TConstObjectPtr) const { ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueInt8(TObjectPtr, Int8) const { ThrowIncompatibleValue(); }
Uint8 CPrimitiveTypeInfo::GetValueUint8(TConstObjectPtr) const { ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueUint8(TObjectPtr, Uint8) const { ThrowIncompatibleValue(); }
double CPrimitiveTypeInfo::GetValueDouble(TConstObjectPtr) const { ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueDouble(TObjectPtr, double) const { ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::GetValueString(TConstObjectPtr, string&) const { ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueString(TObjectPtr, const string&) const { ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::GetValueOctetString(TConstObjectPtr, std::vector<char>&) const
{ ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueOctetString(TObjectPtr, const std::vector<char>&) const
{ ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::GetValueBitString(TConstObjectPtr, CBitString&) const
{ ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueBitString(TObjectPtr, const CBitString&) const
{ ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::GetValueAnyContent(TConstObjectPtr, CAnyContentObject&) const
{ ThrowIncompatibleValue(); }
void CPrimitiveTypeInfo::SetValueAnyContent(TObjectPtr, const CAnyContentObject&) const
{ ThrowIncompatibleValue(); }

// Goes through double instead of throwing at once, so a class that defines GetValueDouble also
// answers for long double. Without that definition the call still ends in the incompatible value
// exception.
long double CPrimitiveTypeInfo::GetValueLDouble(TConstObjectPtr objectPtr) const
{
    return GetValueDouble(objectPtr);
}

void CPrimitiveTypeInfo::SetValueLDouble(TObjectPtr objectPtr,
                                         long double value) const
{
    // Converting a finite value beyond the range of double is undefined, so it is refused first.
    // Infinities are refused too, since they compare greater than DBL_MAX or less than its
    // negative; NaN fails both comparisons and passes. Values in range may still be rounded by the
    // cast.
    if (value < -DBL_MAX  ||  value > DBL_MAX) {
        ThrowIncompatibleValue();
    }
    SetValueDouble(objectPtr, (double) value);
}


/////////////////////////////////////////////////////////////////////////////
// Memory and stream functions of the scalar types

namespace {

/// Whether `v` is representable in `To`.
template<class To, class From>
bool s_Fits(From v)
{
    typedef std::numeric_limits<To> TLim;
    // The signedness of both types is known at compile time and picks one branch. With equal
    // signedness the plain comparison is exact: 300 into signed char fails, because 300 <= 127 is
    // false.
    if constexpr (std::is_signed<From>::value == std::is_signed<To>::value) {
        return v >= TLim::min()  &&  v <= TLim::max();
    } else if constexpr (std::is_signed<From>::value) {
        // The sign test must come before the cast to unsigned. Otherwise Int4 -1 would turn into
        // 4294967295 and seem to fit into Uint4.
        return v >= 0  &&
            (typename std::make_unsigned<From>::type) v <= TLim::max();
    } else {
        // An unsigned source has no lower limit to check. The upper limit is cast to unsigned so
        // that both sides compare as unsigned: 3000000000 into Int4 fails against 2147483647.
        return v <= (typename std::make_unsigned<To>::type) TLim::max();
    }
}

// Converts without changing the value, or throws. For example, 70000 into a 16-bit short exceeds
// 32767 and throws, where a bare cast would yield 4464.
template<class To, class From>
To s_Convert(From v)
{
    if ( !s_Fits<To>(v) ) {
        ThrowIntegerOverflow();
    }
    return (To) v;
}

/// Stream operations of one scalar type.
template<class T> struct SScalarIO;

// Each use defines one specialization. The general template has no body, so using a scalar type
// that is not listed fails at compile time rather than choosing some stream call by implicit
// conversion.
#define VORN_SCALAR_IO(T, ReadOp, WriteOp, WriteT, SkipOp)              \
template<> struct SScalarIO<T>                                          \
{                                                                       \
    static T Read(CObjectIStream& in) { return in.ReadOp(); }           \
    static void Write(CObjectOStream& out, T v) { out.WriteOp((WriteT) v); } \
    static void Skip(CObjectIStream& in) { in.SkipOp(); }               \
}

VORN_SCALAR_IO(bool, ReadBool, WriteBool, bool, SkipBool);
VORN_SCALAR_IO(char, ReadChar, WriteChar, char, SkipChar);
// Integers narrower than int are read and skipped by calls of their own width but written through
// the 32-bit ones. Widening keeps the value: signed char -5 goes out as Int4 -5.
VORN_SCALAR_IO(signed char, ReadInt1, WriteInt4, Int4, SkipInt1);
VORN_SCALAR_IO(unsigned char, ReadUint1, WriteUint4, Uint4, SkipUint1);
VORN_SCALAR_IO(short, ReadInt2, WriteInt4, Int4, SkipInt2);
VORN_SCALAR_IO(unsigned short, ReadUint2, WriteUint4, Uint4, SkipUint2);
VORN_SCALAR_IO(int, ReadInt4, WriteInt4, Int4, SkipInt4);
VORN_SCALAR_IO(unsigned int, ReadUint4, WriteUint4, Uint4, SkipUint4);
// Uses the 64-bit calls and returns the result as long, so long must have 64 bits for large values
// to survive. The static_assert in the big integer factory holds the build to that.
VORN_SCALAR_IO(long, ReadInt8, WriteInt8, Int8, SkipInt8);
VORN_SCALAR_IO(unsigned long, ReadUint8, WriteUint8, Uint8, SkipUint8);
VORN_SCALAR_IO(float, ReadFloat, WriteFloat, float, SkipFloat);
VORN_SCALAR_IO(double, ReadDouble, WriteDouble, double, SkipDouble);
#undef VORN_SCALAR_IO

// Written out by hand because ReadStd fills an argument instead of returning a value, which the
// macro cannot express. The zero given to SkipStd only carries the type that selects the overload.
template<> struct SScalarIO<long double>
{
    static long double Read(CObjectIStream& in)
    {
        long double v;
        in.ReadStd(v);
        return v;
    }
    static void Write(CObjectOStream& out, long double v) { out.WriteLDouble(v); }
    static void Skip(CObjectIStream& in) { in.SkipStd((long double) 0); }
};

/// The special case the input recorded travels to the output for one write.
template<class TValue, class TWrite>
void s_CopyValue(CObjectStreamCopier& copier, const TValue& value,
                 const TWrite& write)
{
    // The value must already have been read from copier.In(), since the mark taken here is the one
    // that read left behind. The cast passes it on by number, so the enumerators of the two
    // streams have to correspond.
    CObjectOStream& out = copier.Out();
    out.SetSpecialCaseWrite(
        (CObjectOStream::ESpecialCaseWrite) copier.In().m_SpecialCaseUsed);
    // Cleared after it was passed on, not before, or the output would see a normal value. Left in
    // place, it could be applied to a later value that was read normally.
    copier.In().m_SpecialCaseUsed = CObjectIStream::eReadAsNormal;
    write(out, value);
    // The output mark is dropped as well, so the next value is written normally.
    out.SetSpecialCaseWrite(CObjectOStream::eSpecialCase_None);
}

/// The memory and stream functions of one scalar type.
template<class T>
class CPrimitiveTypeFunctions
{
public:
    // The pointer must address a live T. Nothing here checks its type or tests it for null, so
    // pairing a description with the wrong object is undefined behaviour.
    static const T& Get(TConstObjectPtr p) { return *static_cast<const T*>(p); }
    static T& Get(TObjectPtr p) { return *static_cast<T*>(p); }

    // Ignores the memory pool and returns a zero-valued object from the ordinary heap.
    static TObjectPtr Create(TTypeInfo, CObjectMemoryPool*) { return new T(0); }
    // Zero is the default of each scalar type: false for bool, 0 for numbers. For reals, -0.0
    // counts as default too, because it compares equal to 0.0.
    static bool IsDefault(TConstObjectPtr p) { return Get(p) == T(0); }
    static void SetDefault(TObjectPtr p) { Get(p) = T(0); }
    static bool Equals(TConstObjectPtr a, TConstObjectPtr b, ESerialRecursionMode)
    { return Get(a) == Get(b); }
    static void Assign(TObjectPtr dst, TConstObjectPtr src, ESerialRecursionMode)
    { Get(dst) = Get(src); }

    static void Read(CObjectIStream& in, TTypeInfo, TObjectPtr p)
    { Get(p) = SScalarIO<T>::Read(in); }
    static void Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr p)
    { SScalarIO<T>::Write(out, Get(p)); }
    static void Skip(CObjectIStream& in, TTypeInfo) { SScalarIO<T>::Skip(in); }
    static void Copy(CObjectStreamCopier& copier, TTypeInfo)
    {
        // Goes through a local variable, so no object of the described type has to be created. The
        // read comes first because it also sets the special case that s_CopyValue passes on.
        T value = SScalarIO<T>::Read(copier.In());
        s_CopyValue(copier, value,
                    [](CObjectOStream& out, T v) { SScalarIO<T>::Write(out, v); });
    }
};

/// Reals are equal within an epsilon relative to their magnitude.
template<class T, class TEps>
class CRealFunctions : public CPrimitiveTypeFunctions<T>
{
public:
    static bool Equals(TConstObjectPtr pa, TConstObjectPtr pb, ESerialRecursionMode)
    {
        T a = CPrimitiveTypeFunctions<T>::Get(pa);
        T b = CPrimitiveTypeFunctions<T>::Get(pb);
        // The exact test is needed for two zeros: there the formula below would ask whether 0 > 0
        // and call them different. It also accepts equal infinities, whose difference is NaN.
        if (a == b) {
            return true;
        }
        // The sum is about twice the magnitude, so the tolerance is about two epsilons. For
        // double, 1 and 1 + 2.2e-16 give 4.4e-16 > 2.2e-16 and are equal; 1 and 1.001 are not.
        // Values of opposite sign stay different: 1 and -1 give 0 > 2. Zero equals no nonzero
        // value, however small, and NaN equals nothing.
        return std::fabs(a + b) * T(std::numeric_limits<TEps>::epsilon())
            > std::fabs(a - b);
    }
};

// Adds conversions between the stored T and the fixed-width integers. A setter converts before it
// stores, so a failed call leaves the old value: setting an unsigned char to 300 throws and the
// byte is unchanged. Getters can fail as well: a stored signed char of -1 throws when read as
// Uint4.
template<class T>
class CPrimitiveTypeInfoIntFunctions : public CPrimitiveTypeFunctions<T>
{
    typedef CPrimitiveTypeFunctions<T> TBase;
public:
    static Int4 GetInt4(TConstObjectPtr p) { return s_Convert<Int4>(TBase::Get(p)); }
    static Uint4 GetUint4(TConstObjectPtr p) { return s_Convert<Uint4>(TBase::Get(p)); }
    static Int8 GetInt8(TConstObjectPtr p) { return s_Convert<Int8>(TBase::Get(p)); }
    static Uint8 GetUint8(TConstObjectPtr p) { return s_Convert<Uint8>(TBase::Get(p)); }
    static void SetInt4(TObjectPtr p, Int4 v) { TBase::Get(p) = s_Convert<T>(v); }
    static void SetUint4(TObjectPtr p, Uint4 v) { TBase::Get(p) = s_Convert<T>(v); }
    static void SetInt8(TObjectPtr p, Int8 v) { TBase::Get(p) = s_Convert<T>(v); }
    static void SetUint8(TObjectPtr p, Uint8 v) { TBase::Get(p) = s_Convert<T>(v); }
};

template<class T, class TFunctions>
void s_SetScalarFunctions(CPrimitiveTypeInfo* info)
{
    // Names are looked up in TFunctions, so for reals the tolerant Equals of CRealFunctions hides
    // the exact one it inherits. The remaining memory functions are the inherited ones.
    info->SetMemFunctions(&TFunctions::Create, &TFunctions::IsDefault,
                          &TFunctions::SetDefault, &TFunctions::Equals,
                          &TFunctions::Assign);
    // Stream functions come from the common template whatever TFunctions is; a type with its own
    // stream form has to replace them afterwards.
    typedef CPrimitiveTypeFunctions<T> TIO;
    info->SetIOFunctions(&TIO::Read, &TIO::Write, &TIO::Copy, &TIO::Skip);
}

template<class T>
CTypeInfo* s_CreateIntTypeInfo(void)
{
    // The new description is incomplete until the three calls below have run: they replace the
    // placeholders and fill the conversion pointers, which start as null.
    CPrimitiveTypeInfoInt* info =
        new CPrimitiveTypeInfoInt(sizeof(T), std::is_signed<T>::value);
    s_SetScalarFunctions<T, CPrimitiveTypeInfoIntFunctions<T> >(info);
    info->SetInt4Functions(&CPrimitiveTypeInfoIntFunctions<T>::GetInt4, &CPrimitiveTypeInfoIntFunctions<T>::SetInt4,
                           &CPrimitiveTypeInfoIntFunctions<T>::GetUint4, &CPrimitiveTypeInfoIntFunctions<T>::SetUint4);
    info->SetInt8Functions(&CPrimitiveTypeInfoIntFunctions<T>::GetInt8, &CPrimitiveTypeInfoIntFunctions<T>::SetInt8,
                           &CPrimitiveTypeInfoIntFunctions<T>::GetUint8, &CPrimitiveTypeInfoIntFunctions<T>::SetUint8);
    return info;
}

/// The big integer is written in its own special case.
struct SBigIntStream
{
    static void Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr p)
    {
        // The mark surrounds a single write. Without the reset, an ordinary integer written next
        // would be treated as a big one.
        out.SetSpecialCaseWrite(CObjectOStream::eSpecialCase_BigInt);
        out.WriteInt8(*static_cast<const Int8*>(p));
        out.SetSpecialCaseWrite(CObjectOStream::eSpecialCase_None);
    }
    static void Copy(CObjectStreamCopier& copier, TTypeInfo)
    {
        Int8 value = copier.In().ReadInt8();
        // The input mark is discarded rather than passed on, unlike in s_CopyValue: the output
        // always gets the big integer case, however the value was marked on input.
        copier.In().m_SpecialCaseUsed = CObjectIStream::eReadAsNormal;
        CObjectOStream& out = copier.Out();
        out.SetSpecialCaseWrite(CObjectOStream::eSpecialCase_BigInt);
        out.WriteInt8(value);
        out.SetSpecialCaseWrite(CObjectOStream::eSpecialCase_None);
    }
};

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Scalar descriptions

CPrimitiveTypeInfoBool::CPrimitiveTypeInfoBool(void)
    : CPrimitiveTypeInfo(sizeof(bool), ePrimitiveValueBool)
{
    // Universal tag 1 is BOOLEAN in ASN.1. The integer, bit string and real descriptions below use
    // the universal tags 2, 3 and 9 in the same way.
    SetTag(1, CAsnBinaryDefs::eUniversal);
}

bool CPrimitiveTypeInfoBool::GetValueBool(TConstObjectPtr object) const
{
    return *static_cast<const bool*>(object);
}

void CPrimitiveTypeInfoBool::SetValueBool(TObjectPtr object, bool value) const
{
    *static_cast<bool*>(object) = value;
}

CPrimitiveTypeInfoChar::CPrimitiveTypeInfoChar(void)
    : CPrimitiveTypeInfo(sizeof(char), ePrimitiveValueChar)
{
}

char CPrimitiveTypeInfoChar::GetValueChar(TConstObjectPtr object) const
{
    return *static_cast<const char*>(object);
}

void CPrimitiveTypeInfoChar::SetValueChar(TObjectPtr object, char value) const
{
    *static_cast<char*>(object) = value;
}

void CPrimitiveTypeInfoChar::GetValueString(TConstObjectPtr object,
                                            string& value) const
{
    // The length is given explicitly, so a zero character also yields a string of length 1, not an
    // empty one.
    value.assign(1, *static_cast<const char*>(object));
}

void CPrimitiveTypeInfoChar::SetValueString(TObjectPtr object,
                                            const string& value) const
{
    // Exactly one character is accepted: "A" is stored, while "" and "AB" throw. The test comes
    // before value[0] is stored, so the object keeps its old character on failure.
    if (value.size() != 1) {
        ThrowIncompatibleValue();
    }
    *static_cast<char*>(object) = value[0];
}

// Leaves the eight conversion pointers null. SetInt4Functions and SetInt8Functions must both be
// called before typed access, because the getters and setters call through the pointers without a
// check.
CPrimitiveTypeInfoInt::CPrimitiveTypeInfoInt(size_t size, bool isSigned)
    : CPrimitiveTypeInfo(size, ePrimitiveValueInteger, isSigned),
      m_GetInt4(0), m_SetInt4(0), m_GetUint4(0), m_SetUint4(0),
      m_GetInt8(0), m_SetInt8(0), m_GetUint8(0), m_SetUint8(0)
{
    SetTag(2, CAsnBinaryDefs::eUniversal);
}

void CPrimitiveTypeInfoInt::SetInt4Functions(TGetInt4Function getInt4,
                                             TSetInt4Function setInt4,
                                             TGetUint4Function getUint4,
                                             TSetUint4Function setUint4)
{
    m_GetInt4 = getInt4;
    m_SetInt4 = setInt4;
    m_GetUint4 = getUint4;
    m_SetUint4 = setUint4;
}

void CPrimitiveTypeInfoInt::SetInt8Functions(TGetInt8Function getInt8,
                                             TSetInt8Function setInt8,
                                             TGetUint8Function getUint8,
                                             TSetUint8Function setUint8)
{
    m_GetInt8 = getInt8;
    m_SetInt8 = setInt8;
    m_GetUint8 = getUint8;
    m_SetUint8 = setUint8;
}

// These forwarders do no checking themselves; the installed functions do, for descriptions made by
// s_CreateIntTypeInfo. A value that does not fit is therefore reported as integer overflow, not as
// an incompatible value. On unsigned char, for instance, a stored 200 reads as Int4 200, but
// setting -1 throws.
Int4 CPrimitiveTypeInfoInt::GetValueInt4(TConstObjectPtr p) const { return m_GetInt4(p); }
void CPrimitiveTypeInfoInt::SetValueInt4(TObjectPtr p, Int4 v) const { m_SetInt4(p, v); }
Uint4 CPrimitiveTypeInfoInt::GetValueUint4(TConstObjectPtr p) const { return m_GetUint4(p); }
void CPrimitiveTypeInfoInt::SetValueUint4(TObjectPtr p, Uint4 v) const { m_SetUint4(p, v); }
Int8 CPrimitiveTypeInfoInt::GetValueInt8(TConstObjectPtr p) const { return m_GetInt8(p); }
void CPrimitiveTypeInfoInt::SetValueInt8(TObjectPtr p, Int8 v) const { m_SetInt8(p, v); }
Uint8 CPrimitiveTypeInfoInt::GetValueUint8(TConstObjectPtr p) const { return m_GetUint8(p); }
void CPrimitiveTypeInfoInt::SetValueUint8(TObjectPtr p, Uint8 v) const { m_SetUint8(p, v); }

CPrimitiveTypeInfoDouble::CPrimitiveTypeInfoDouble(void)
    : CPrimitiveTypeInfo(sizeof(double), ePrimitiveValueReal)
{
    SetTag(9, CAsnBinaryDefs::eUniversal);
}

double CPrimitiveTypeInfoDouble::GetValueDouble(TConstObjectPtr p) const
{
    return *static_cast<const double*>(p);
}

void CPrimitiveTypeInfoDouble::SetValueDouble(TObjectPtr p, double v) const
{
    *static_cast<double*>(p) = v;
}

CPrimitiveTypeInfoFloat::CPrimitiveTypeInfoFloat(void)
    : CPrimitiveTypeInfo(sizeof(float), ePrimitiveValueReal)
{
    SetTag(9, CAsnBinaryDefs::eUniversal);
}

double CPrimitiveTypeInfoFloat::GetValueDouble(TConstObjectPtr p) const
{
    // Widening float to double is exact, so reading adds no rounding of its own.
    return *static_cast<const float*>(p);
}

void CPrimitiveTypeInfoFloat::SetValueDouble(TObjectPtr p, double v) const
{
    // Tested before the narrowing cast: 1e39 is above FLT_MAX, about 3.4e38, and throws, leaving
    // the object unchanged. Infinities are refused and NaN passes, as in SetValueLDouble. A value
    // such as 0.1 is accepted but rounded to the nearest float.
    if (v < -FLT_MAX  ||  v > FLT_MAX) {
        ThrowIncompatibleValue();
    }
    *static_cast<float*>(p) = (float) v;
}

CPrimitiveTypeInfoLongDouble::CPrimitiveTypeInfoLongDouble(void)
    : CPrimitiveTypeInfo(sizeof(long double), ePrimitiveValueReal)
{
    SetTag(9, CAsnBinaryDefs::eUniversal);
}

double CPrimitiveTypeInfoLongDouble::GetValueDouble(TConstObjectPtr p) const
{
    // May lose digits where long double is wider than double; GetValueLDouble returns the stored
    // value unrounded.
    return (double) *static_cast<const long double*>(p);
}

void CPrimitiveTypeInfoLongDouble::SetValueDouble(TObjectPtr p, double v) const
{
    *static_cast<long double*>(p) = v;
}

// Defined for this class together with its setter because the base versions go through double.
// That would round the value, and would refuse values beyond DBL_MAX that this object can store.
long double CPrimitiveTypeInfoLongDouble::GetValueLDouble(TConstObjectPtr p) const
{
    return *static_cast<const long double*>(p);
}

void CPrimitiveTypeInfoLongDouble::SetValueLDouble(TObjectPtr p,
                                                   long double v) const
{
    *static_cast<long double*>(p) = v;
}

// Has size 0 and keeps the placeholder memory functions from the base constructor, so creating,
// comparing or assigning through it throws unless the functions are replaced.
CVoidTypeInfo::CVoidTypeInfo(void)
    : CPrimitiveTypeInfo(0, ePrimitiveValueSpecial)
{
}


/////////////////////////////////////////////////////////////////////////////
// Void and null-bool functions

bool CVoidTypeFunctions::IsDefault(TConstObjectPtr)
{
    // There is no value that could differ from a default, so SetDefault below can do nothing and
    // still agree with this answer.
    return true;
}

bool CVoidTypeFunctions::Equals(TConstObjectPtr, TConstObjectPtr,
                                ESerialRecursionMode)
{
    ThrowIllegalCall();
}

void CVoidTypeFunctions::SetDefault(TObjectPtr)
{
}

void CVoidTypeFunctions::Assign(TObjectPtr, TConstObjectPtr, ESerialRecursionMode)
{
    ThrowIllegalCall();
}

// The four stream operations raise the error through the stream or copier they were given, so the
// failure is reported by that object rather than by a plain SERIAL_THROW.
void CVoidTypeFunctions::Read(CObjectIStream& in, TTypeInfo, TObjectPtr)
{
    in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fIllegalCall,
                   "CVoidTypeFunctions::Read cannot read");
}

void CVoidTypeFunctions::Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr)
{
    out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fIllegalCall,
                    "CVoidTypeFunctions::Write cannot write");
}

void CVoidTypeFunctions::Copy(CObjectStreamCopier& copier, TTypeInfo)
{
    copier.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fIllegalCall,
                       "CVoidTypeFunctions::Copy cannot copy");
}

void CVoidTypeFunctions::Skip(CObjectIStream& in, TTypeInfo)
{
    in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fIllegalCall,
                   "CVoidTypeFunctions::Skip cannot skip");
}

TObjectPtr CVoidTypeFunctions::Create(TTypeInfo objectType, CObjectMemoryPool*)
{
    // This function has no return statement, so ThrowException must always throw. It also reads
    // the type's name for the message and therefore needs a valid objectType.
    ThrowException("CVoidTypeFunctions::Create cannot create", objectType);
}

void CVoidTypeFunctions::ThrowException(const char* operation,
                                        TTypeInfo objectType)
{
    SERIAL_THROW(eIllegalCall, string("cannot ") + operation +
                 " object of type: " + objectType->GetName());
}

// NULL has no storage of its own, so there is nothing to create, yet it can be read and written.
// The functions below accordingly leave their object pointers untouched.
TObjectPtr CNullBoolFunctions::Create(TTypeInfo, CObjectMemoryPool*)
{
    SERIAL_THROW(eIllegalCall, "Cannot create NULL object");
}

bool CNullBoolFunctions::IsDefault(TConstObjectPtr)
{
    // The opposite of the void answer. NULL carries its meaning by being present, so a caller that
    // leaves out default values must not take it for one.
    return false;
}

void CNullBoolFunctions::SetDefault(TObjectPtr)
{
}

bool CNullBoolFunctions::Equals(TConstObjectPtr, TConstObjectPtr,
                                ESerialRecursionMode)
{
    // NULL has a single possible value, so two of them are equal without looking at either
    // pointer.
    return true;
}

void CNullBoolFunctions::Assign(TObjectPtr, TConstObjectPtr, ESerialRecursionMode)
{
}

void CNullBoolFunctions::Read(CObjectIStream& in, TTypeInfo, TObjectPtr)
{
    in.ReadNull();
}

void CNullBoolFunctions::Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr)
{
    out.WriteNull();
}

void CNullBoolFunctions::Copy(CObjectStreamCopier& copier, TTypeInfo)
{
    // Reading first means that, if the input holds no NULL and the read throws, none has been
    // written to the output.
    copier.In().ReadNull();
    copier.Out().WriteNull();
}

void CNullBoolFunctions::Skip(CObjectIStream& in, TTypeInfo)
{
    in.SkipNull();
}


/////////////////////////////////////////////////////////////////////////////
// Shared scalar descriptions

TTypeInfo CStdTypeInfo<bool>::GetTypeInfo(void)
{
    // The static is initialized once, on the first call, and C++ makes that safe for concurrent
    // callers. Later calls return the same pointer, so code may compare descriptions by address.
    // The other GetTypeInfo functions here follow this pattern.
    static TTypeInfo info = CreateTypeInfo();
    return info;
}

CTypeInfo* CStdTypeInfo<bool>::CreateTypeInfo(void)
{
    CPrimitiveTypeInfo* info = new CPrimitiveTypeInfoBool;
    s_SetScalarFunctions<bool, CPrimitiveTypeFunctions<bool> >(info);
    return info;
}

TTypeInfo CStdTypeInfo<bool>::GetTypeInfoNullBool(void)
{
    // A static of its own keeps the NULL description distinct from the one for ordinary bool,
    // although both belong to the same C++ type.
    static TTypeInfo info = CreateTypeInfoNullBool();
    return info;
}

CTypeInfo* CStdTypeInfo<bool>::CreateTypeInfoNullBool(void)
{
    CVoidTypeInfo* info = new CNullTypeInfo;
    // Replaces the void functions, most of which throw, with the NULL ones. After this, comparing,
    // assigning and streaming work, while Create still throws.
    info->SetMemFunctions(&CNullBoolFunctions::Create, &CNullBoolFunctions::IsDefault,
                          &CNullBoolFunctions::SetDefault, &CNullBoolFunctions::Equals,
                          &CNullBoolFunctions::Assign);
    info->SetIOFunctions(&CNullBoolFunctions::Read, &CNullBoolFunctions::Write,
                         &CNullBoolFunctions::Copy, &CNullBoolFunctions::Skip);
    return info;
}

TTypeInfo CStdTypeInfo<char>::GetTypeInfo(void)
{
    static TTypeInfo info = CreateTypeInfo();
    return info;
}

CTypeInfo* CStdTypeInfo<char>::CreateTypeInfo(void)
{
    CPrimitiveTypeInfo* info = new CPrimitiveTypeInfoChar;
    s_SetScalarFunctions<char, CPrimitiveTypeFunctions<char> >(info);
    return info;
}

// Defines both functions for one integer type, so each expansion has its own static description.
// The expansion ends with a function body, which is why the uses below need no semicolon.
#define VORN_SERIAL_INT_TYPE(T)                                 \
TTypeInfo CStdTypeInfo<T>::GetTypeInfo(void)                    \
{                                                               \
    static TTypeInfo info = CreateTypeInfo();                   \
    return info;                                                \
}                                                               \
CTypeInfo* CStdTypeInfo<T>::CreateTypeInfo(void)                \
{                                                               \
    return s_CreateIntTypeInfo<T>();                            \
}

// Signed char and unsigned char are small integers here, while plain char was described above as a
// character; C++ treats the three as distinct types.
VORN_SERIAL_INT_TYPE(signed char)
VORN_SERIAL_INT_TYPE(unsigned char)
VORN_SERIAL_INT_TYPE(short)
VORN_SERIAL_INT_TYPE(unsigned short)
VORN_SERIAL_INT_TYPE(int)
VORN_SERIAL_INT_TYPE(unsigned int)
VORN_SERIAL_INT_TYPE(long)
VORN_SERIAL_INT_TYPE(unsigned long)
#undef VORN_SERIAL_INT_TYPE

TTypeInfo CStdTypeInfo<bigint_type>::GetTypeInfo(void)
{
    static TTypeInfo info = CreateTypeInfo();
    return info;
}

CTypeInfo* CStdTypeInfo<bigint_type>::CreateTypeInfo(void)
{
    // The description is built from the functions of long, while SBigIntStream accesses the same
    // memory as Int8. The build stops where long has 32 bits, as on 64-bit Windows.
    static_assert(sizeof(long) == sizeof(Int8), "64-bit long expected");
    // The factory returns the base type, but the object it makes is a CPrimitiveTypeInfoInt, so
    // the downcast is valid.
    CPrimitiveTypeInfo* info =
        static_cast<CPrimitiveTypeInfo*>(s_CreateIntTypeInfo<long>());
    // Has to follow s_CreateIntTypeInfo, which installed the plain stream functions of long.
    // Reading and skipping stay the same; writing and copying now mark the value as a big integer.
    info->SetIOFunctions(&CPrimitiveTypeFunctions<long>::Read, &SBigIntStream::Write,
                         &SBigIntStream::Copy, &CPrimitiveTypeFunctions<long>::Skip);
    return info;
}

// EPS names the type whose epsilon sets the tolerance of Equals, separately from the stored type
// T.
#define VORN_SERIAL_REAL_TYPE(T, CLASS, EPS)                            \
TTypeInfo CStdTypeInfo<T>::GetTypeInfo(void)                            \
{                                                                       \
    static TTypeInfo info = CreateTypeInfo();                           \
    return info;                                                        \
}                                                                       \
CTypeInfo* CStdTypeInfo<T>::CreateTypeInfo(void)                        \
{                                                                       \
    CPrimitiveTypeInfo* info = new CLASS;                               \
    s_SetScalarFunctions<T, CRealFunctions<T, EPS> >(info);             \
    return info;                                                        \
}

VORN_SERIAL_REAL_TYPE(float, CPrimitiveTypeInfoFloat, float)
VORN_SERIAL_REAL_TYPE(double, CPrimitiveTypeInfoDouble, double)
// The double epsilon also for long double: values that went through a
// double on the way compare equal.
VORN_SERIAL_REAL_TYPE(long double, CPrimitiveTypeInfoLongDouble, double)
#undef VORN_SERIAL_REAL_TYPE


/////////////////////////////////////////////////////////////////////////////
// Integer descriptions by size

TTypeInfo CPrimitiveTypeInfo::GetIntegerTypeInfo(size_t size, bool sign)
{
    // Picks a shared description by width in bytes: size 2 without sign gives the one for unsigned
    // short. The widths assume a 4-byte int and an 8-byte long. Other sizes, such as 0 or 3,
    // throw.
    switch (size) {
    case 1:
        return sign ? CStdTypeInfo<signed char>::GetTypeInfo()
                    : CStdTypeInfo<unsigned char>::GetTypeInfo();
    case 2:
        return sign ? CStdTypeInfo<short>::GetTypeInfo()
                    : CStdTypeInfo<unsigned short>::GetTypeInfo();
    case 4:
        return sign ? CStdTypeInfo<int>::GetTypeInfo()
                    : CStdTypeInfo<unsigned int>::GetTypeInfo();
    case 8:
        return sign ? CStdTypeInfo<long>::GetTypeInfo()
                    : CStdTypeInfo<unsigned long>::GetTypeInfo();
    default:
        SERIAL_THROW(eInvalidData, "Illegal enum size: " + NStr::SizetToString(size));
    }
}


/////////////////////////////////////////////////////////////////////////////
// Bit strings

namespace {

// The counterpart of CPrimitiveTypeFunctions for a class type. Equality is decided by compare()
// returning 0, and the default is a newly constructed bit string instead of zero.
struct CBitStringFunctions
{
    static const CBitString& Get(TConstObjectPtr p)
    { return *static_cast<const CBitString*>(p); }
    static CBitString& Get(TObjectPtr p) { return *static_cast<CBitString*>(p); }

    static TObjectPtr Create(TTypeInfo, CObjectMemoryPool*) { return new CBitString(); }
    static bool IsDefault(TConstObjectPtr p) { return Get(p).compare(CBitString()) == 0; }
    static void SetDefault(TObjectPtr p) { Get(p) = CBitString(); }
    static bool Equals(TConstObjectPtr a, TConstObjectPtr b, ESerialRecursionMode)
    { return Get(a).compare(Get(b)) == 0; }
    static void Assign(TObjectPtr dst, TConstObjectPtr src, ESerialRecursionMode)
    { Get(dst) = Get(src); }

    static void Read(CObjectIStream& in, TTypeInfo, TObjectPtr p)
    { in.ReadBitString(Get(p)); }
    static void Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr p)
    { out.WriteBitString(Get(p)); }
    static void Copy(CObjectStreamCopier& copier, TTypeInfo)
    {
        // As with scalars, the value passes through a local object, and s_CopyValue carries over
        // the special case the read recorded.
        CBitString value;
        copier.In().ReadBitString(value);
        s_CopyValue(copier, value,
                    [](CObjectOStream& out, const CBitString& v) { out.WriteBitString(v); });
    }
    static void Skip(CObjectIStream& in, TTypeInfo) { in.SkipBitString(); }
};

} // namespace

CPrimitiveTypeInfoBitString::CPrimitiveTypeInfoBitString(void)
    : CPrimitiveTypeInfo(sizeof(CBitString), ePrimitiveValueBitString)
{
    typedef CBitStringFunctions TF;
    SetTag(3, CAsnBinaryDefs::eUniversal);
    // Installed in the constructor, so this description is complete once constructed and its
    // factory has nothing to add.
    SetMemFunctions(&TF::Create, &TF::IsDefault, &TF::SetDefault,
                    &TF::Equals, &TF::Assign);
    SetIOFunctions(&TF::Read, &TF::Write, &TF::Copy, &TF::Skip);
}

void CPrimitiveTypeInfoBitString::GetValueBitString(TConstObjectPtr p,
                                                    CBitString& value) const
{
    value = CBitStringFunctions::Get(p);
}

void CPrimitiveTypeInfoBitString::SetValueBitString(TObjectPtr p,
                                                    const CBitString& value) const
{
    // Assigns into the existing object, so pointers to it stay valid; p must already address a
    // constructed CBitString.
    CBitStringFunctions::Get(p) = value;
}

TTypeInfo CStdTypeInfo<CBitString>::GetTypeInfo(void)
{
    static TTypeInfo info = CreateTypeInfo();
    return info;
}

CTypeInfo* CStdTypeInfo<CBitString>::CreateTypeInfo(void)
{
    return new CPrimitiveTypeInfoBitString;
}



/////////////////////////////////////////////////////////////////////////////
// Any content

namespace {

struct CAnyContentFunctions
{
    static const CAnyContentObject& Get(TConstObjectPtr p)
    { return *static_cast<const CAnyContentObject*>(p); }
    static CAnyContentObject& Get(TObjectPtr p)
    { return *static_cast<CAnyContentObject*>(p); }

    // a plain heap object, deleted by its last reference
    static TObjectPtr Create(TTypeInfo, CObjectMemoryPool*)
    { return new CAnyContentObject(); }
    // Compares with a newly constructed object, the same state that SetDefault assigns, so
    // IsDefault and SetDefault agree.
    static bool IsDefault(TConstObjectPtr p) { return Get(p) == CAnyContentObject(); }
    static void SetDefault(TObjectPtr p) { Get(p) = CAnyContentObject(); }
    static bool Equals(TConstObjectPtr a, TConstObjectPtr b, ESerialRecursionMode)
    { return Get(a) == Get(b); }
    static void Assign(TObjectPtr dst, TConstObjectPtr src, ESerialRecursionMode)
    { Get(dst) = Get(src); }

    static void Read(CObjectIStream& in, TTypeInfo, TObjectPtr p)
    { in.ReadAnyContentObject(Get(p)); }
    static void Write(CObjectOStream& out, TTypeInfo, TConstObjectPtr p)
    { out.WriteAnyContentObject(Get(p)); }
    // Hands the input stream to the output instead of reading into a local object first, so
    // s_CopyValue is not involved.
    static void Copy(CObjectStreamCopier& copier, TTypeInfo)
    { copier.Out().CopyAnyContentObject(copier.In()); }
    static void Skip(CObjectIStream& in, TTypeInfo) { in.SkipAnyContentObject(); }
};

} // namespace

CPrimitiveTypeInfoAnyContent::CPrimitiveTypeInfoAnyContent(void)
    : CPrimitiveTypeInfo(sizeof(CAnyContentObject), ePrimitiveValueAny)
{
    typedef CAnyContentFunctions TF;
    // Declares the value to be a CObject. This must stay in step with GetCObjectPtr below, which
    // supplies the counted part of such a value.
    SetCObject(true);
    SetMemFunctions(&TF::Create, &TF::IsDefault, &TF::SetDefault,
                    &TF::Equals, &TF::Assign);
    SetIOFunctions(&TF::Read, &TF::Write, &TF::Copy, &TF::Skip);
}

// The stream holds a reference while it reads a new object, so the counted
// part must be reachable, as it is for classes.
const CObject* CPrimitiveTypeInfoAnyContent::GetCObjectPtr(TConstObjectPtr p) const
{
    // The pointer becomes a CAnyContentObject first, and the compiler then converts it to its
    // CObject base. Casting the untyped pointer straight to CObject would be wrong if that base
    // did not start at the same address.
    return &CAnyContentFunctions::Get(p);
}

void CPrimitiveTypeInfoAnyContent::GetValueAnyContent(TConstObjectPtr p,
                                                      CAnyContentObject& value) const
{
    value = CAnyContentFunctions::Get(p);
}

void CPrimitiveTypeInfoAnyContent::SetValueAnyContent(TObjectPtr p,
                                                      const CAnyContentObject& value) const
{
    CAnyContentFunctions::Get(p) = value;
}

TTypeInfo CStdTypeInfo<CAnyContentObject>::GetTypeInfo(void)
{
    static TTypeInfo info = CreateTypeInfo();
    return info;
}

CTypeInfo* CStdTypeInfo<CAnyContentObject>::CreateTypeInfo(void)
{
    // No further setup is needed, because the constructor has installed both the memory and the
    // stream functions.
    return new CPrimitiveTypeInfoAnyContent;
}

} // namespace vorn
