#ifndef SERIAL___OBJOSTRASNB__HPP
#define SERIAL___OBJOSTRASNB__HPP

/// @file objostrasnb.hpp
/// The object output stream of the binary ASN.1 encoding.

#include <serial/objostr.hpp>
#include <serial/impl/typeinfo.hpp>

namespace vorn {

class CObjectIStreamAsnBinary;

class CObjectOStreamAsnBinary : public CObjectOStream, public CAsnBinaryDefs
{
public:
    typedef Uint1 TByte;
    typedef int   TLongTag;

    CObjectOStreamAsnBinary(CVornOstream& out, EFixNonPrint how = eFNP_Default);
    CObjectOStreamAsnBinary(CVornOstream& out, bool deleteOut,
                            EFixNonPrint how = eFNP_Default);
    CObjectOStreamAsnBinary(CVornOstream& out, EVornOwnership deleteOut,
                            EFixNonPrint how = eFNP_Default);
    virtual ~CObjectOStreamAsnBinary(void);

    virtual void WriteBool(bool data);
    virtual void WriteChar(char data);
    virtual void WriteInt4(Int4 data);
    virtual void WriteUint4(Uint4 data);
    virtual void WriteInt8(Int8 data);
    virtual void WriteUint8(Uint8 data);
    virtual void WriteFloat(float data);
    virtual void WriteDouble(double data);
    virtual void WriteString(const string& s, EStringType type = eStringTypeVisible);
    virtual void CopyString(CObjectIStream& in, EStringType type = eStringTypeVisible);
    virtual void WriteStringStore(const string& s);
    virtual void CopyStringStore(CObjectIStream& in);
    virtual void WriteCString(const char* s);
    virtual void WriteNull(void);
    virtual void WriteEnum(const CEnumeratedTypeValues& values, TEnumValueType value);
    virtual void CopyEnum(const CEnumeratedTypeValues& values, CObjectIStream& in);
    virtual void WriteAnyContentObject(const CAnyContentObject& obj);
    virtual void CopyAnyContentObject(CObjectIStream& in);
    virtual void WriteBitString(const CBitString& obj);
    virtual void CopyBitString(CObjectIStream& in);

    virtual void WriteNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                TConstObjectPtr object);

    virtual void BeginNamedType(TTypeInfo namedTypeInfo);
    virtual void EndNamedType(void);
    virtual void BeginContainer(const CContainerTypeInfo* containerType);
    virtual void EndContainer(void);
    virtual void BeginClass(const CClassTypeInfo* classInfo);
    virtual void EndClass(void);
    virtual void BeginClassMember(const CMemberId& id);
    virtual void EndClassMember(void);
    virtual void BeginChoice(const CChoiceTypeInfo* choiceType);
    virtual void EndChoice(void);
    virtual void BeginChoiceVariant(const CChoiceTypeInfo* choiceType,
                                    const CMemberId& id);
    virtual void EndChoiceVariant(void);

    virtual void BeginBytes(const ByteBlock& block);
    virtual void WriteBytes(const ByteBlock& block, const char* bytes, size_t length);
    virtual void BeginChars(const CharBlock& block);
    virtual void WriteChars(const CharBlock& block, const char* chars, size_t length);

    virtual void WriteNullPointer(void);
    virtual void WriteObjectReference(TObjectIndex index);
    virtual void WriteOtherBegin(TTypeInfo typeInfo);
    virtual void WriteOtherEnd(TTypeInfo typeInfo);
    virtual void WriteOther(TConstObjectPtr object, TTypeInfo typeInfo);

    // Octet-level operations
    void WriteLongTag(ETagClass tagClass, ETagConstructed constructed, TLongTag tag);
    void WriteLongLength(size_t length);
    void WriteNumberValue(Int4 data);
    void WriteNumberValue(Int8 data);
    void WriteNumberValue(Uint4 data);
    void WriteNumberValue(Uint8 data);
    void WriteDouble2(double data, unsigned digits);
    void WriteClassTag(TTypeInfo typeInfo);
    /// Length and bytes of a string whose identifier `in` has just taken.
    void CopyStringValue(CObjectIStreamAsnBinary& in, bool checkVisible = false);

    /// The identifier of UTF-8 strings: 0C when the setting asks for it,
    /// else the visible-string identifier 1A.
    static TByte MakeUTF8StringTag(void);

private:
    void x_WriteSysTag(TByte byte);
    void x_WriteTag(ETagClass tagClass, ETagConstructed constructed, TLongTag tag);
    void x_WriteLength(size_t length);
    void x_WriteShortLength(size_t length) { m_Output.PutChar(char(length)); }
    void x_WriteIndefiniteLength(void) { m_Output.PutChar(char(0x80)); }
    void x_WriteEndOfContent(void);
    void x_WriteBytes(const char* bytes, size_t length);
    void x_WriteVisible(const char* s, size_t length);
    void x_BeginItem(const CMemberId& id);
    void x_EndItem(const CMemberId& id);
    bool x_BeginNamed(TTypeInfo namedTypeInfo);
    void x_BeginStructure(TTypeInfo type);
    void x_EndFrame(void);
    [[noreturn]] void x_Fail(TFailFlags flags, const string& message);
    [[noreturn]] void x_TaggingError(void);

    bool m_SkipNextTag;
    bool m_AutomaticTagging;
};

} // namespace vorn

#endif
