#ifndef SERIAL___SERIAL__HPP
#define SERIAL___SERIAL__HPP

/// @file serial.hpp
/// Manipulators that choose a serialization format and its settings on a
/// standard stream, and the operators that write and read data objects
/// there through a temporary object stream.

#include <serial/serialdef.hpp>
#include <serial/serialobject.hpp>
#include <serial/impl/typeinfo.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>

#include <iosfwd>
#include <ios>

namespace vorn {

class CSerialObject;
class CConstObjectInfo;
class CObjectInfo;

/// Replaces the masked bits of the stream's serialization word by value.
class MSerial_Flags
{
public:
    MSerial_Flags(unsigned long mask, unsigned long value)
        : m_Mask(mask), m_Value(value) {}

    void SetFlags(std::ios& io) const;
    /// Replaces the format-specific flags (bits 24-31) of the value.
    void SetFormatFlags(unsigned long flags);
    /// True when the word names exactly one format.
    static bool HasSerialFormatting(std::ios& io);

protected:
    unsigned long m_Mask;
    unsigned long m_Value;
};

std::ostream& operator<<(std::ostream& out, const MSerial_Flags& obj);
std::istream& operator>>(std::istream& in, const MSerial_Flags& obj);

class MSerial_Format : public MSerial_Flags
{
public:
    explicit MSerial_Format(ESerialDataFormat format, unsigned int flags = 0);
};

class MSerial_Format_AsnText : public MSerial_Format
{
public:
    MSerial_Format_AsnText(void) : MSerial_Format(eSerial_AsnText) {}
    MSerial_Format_AsnText& operator()(unsigned int flags)
    {
        SetFormatFlags(flags);
        return *this;
    }
};

class MSerial_Format_Xml : public MSerial_Format
{
public:
    MSerial_Format_Xml(void) : MSerial_Format(eSerial_Xml) {}
    MSerial_Format_Xml& operator()(unsigned int flags)
    {
        SetFormatFlags(flags);
        return *this;
    }
};

class MSerial_Format_Json : public MSerial_Format
{
public:
    MSerial_Format_Json(void) : MSerial_Format(eSerial_Json) {}
    MSerial_Format_Json& operator()(unsigned int flags)
    {
        SetFormatFlags(flags);
        return *this;
    }
};

class MSerial_VerifyData : public MSerial_Flags
{
public:
    explicit MSerial_VerifyData(ESerialVerifyData verify);
};

class MSerial_SkipUnknownMembers : public MSerial_Flags
{
public:
    explicit MSerial_SkipUnknownMembers(ESerialSkipUnknown skip);
};

class MSerial_SkipUnknownVariants : public MSerial_Flags
{
public:
    explicit MSerial_SkipUnknownVariants(ESerialSkipUnknown skip);
};

class MSerialXml_DefaultStringEncoding : public MSerial_Flags
{
public:
    explicit MSerialXml_DefaultStringEncoding(EEncoding encoding);
};

std::ios& MSerial_None(std::ios& io);
std::ios& MSerial_VerifyDefault(std::ios& io);
std::ios& MSerial_VerifyNo(std::ios& io);
std::ios& MSerial_VerifyYes(std::ios& io);
std::ios& MSerial_VerifyDefValue(std::ios& io);

/// The settings a stream's word holds, decoded.
ESerialDataFormat  GetSerialDataFormat(std::ios& io);
ESerialVerifyData  GetSerialVerifyData(std::ios& io);
ESerialSkipUnknown GetSerialSkipUnknownMembers(std::ios& io);
ESerialSkipUnknown GetSerialSkipUnknownVariants(std::ios& io);
/// An EEncoding from 1 to 4, else 0.
int                GetSerialStringEncoding(std::ios& io);
unsigned int       GetSerialFormatFlags(std::ios& io);

/// Writes or reads one object through a temporary object stream of the
/// format the stream's word names (none is an unsupported-format error).
std::ostream& WriteObject(std::ostream& out, TConstObjectPtr object, TTypeInfo type);
std::istream& ReadObject(std::istream& in, TObjectPtr object, TTypeInfo type);

std::ostream& operator<<(std::ostream& out, const CSerialObject& obj);
std::ostream& operator<<(std::ostream& out, const CConstObjectInfo& obj);
std::istream& operator>>(std::istream& in, CSerialObject& obj);
std::istream& operator>>(std::istream& in, const CObjectInfo& obj);

/// Makes `dest` a copy of `src`; objects of differing types raise the
/// serialization error of CSerialObject::Assign and leave `dest` unchanged.
template<class C>
C& SerialAssign(C& dest, const C& src, ESerialRecursionMode how = eRecursionDeep)
{
    dest.Assign(src, how);
    return dest;
}

/// A new object made by the source's own type description, holding a copy
/// of the source.
template<class C>
CRef<C> SerialClone(const C& src, ESerialRecursionMode how = eRecursionDeep)
{
    CRef<C> made(static_cast<C*>(src.GetThisTypeInfo()->Create()));
    made->Assign(src, how);
    return made;
}

template<class C>
bool SerialEquals(const C& a, const C& b, ESerialRecursionMode how = eRecursionDeep)
{
    return a.Equals(b, how);
}

} // namespace vorn

#endif
