#ifndef SERIAL___OBJOSTRASN__HPP
#define SERIAL___OBJOSTRASN__HPP

/// @file objostrasn.hpp
/// The output stream of ASN.1 value notation text.

#include <serial/objostr.hpp>

namespace vorn {

class CObjectOStreamAsn : public CObjectOStream
{
public:
    /// `how` eFNP_Default keeps the configured method.
    CObjectOStreamAsn(CVornOstream& out, EFixNonPrint how = eFNP_Default);
    CObjectOStreamAsn(CVornOstream& out, bool deleteOut,
                      EFixNonPrint how = eFNP_Default);
    CObjectOStreamAsn(CVornOstream& out, EVornOwnership own,
                      EFixNonPrint how = eFNP_Default);
    virtual ~CObjectOStreamAsn(void);

    virtual string GetPosition(void) const;
    virtual void WriteFileHeader(TTypeInfo type);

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

    virtual void BeginContainer(const CContainerTypeInfo* containerType);
    virtual void EndContainer(void);
    virtual void BeginContainerElement(TTypeInfo elementType);
    virtual void BeginClass(const CClassTypeInfo* classInfo);
    virtual void EndClass(void);
    virtual void BeginClassMember(const CMemberId& id);
    virtual void BeginChoice(const CChoiceTypeInfo* choiceType);
    virtual void EndChoice(void);
    virtual void BeginChoiceVariant(const CChoiceTypeInfo* choiceType,
                                    const CMemberId& id);

    virtual void BeginBytes(const ByteBlock& block);
    virtual void WriteBytes(const ByteBlock& block, const char* bytes, size_t length);
    virtual void EndBytes(const ByteBlock& block);
    virtual void BeginChars(const CharBlock& block);
    virtual void WriteChars(const CharBlock& block, const char* chars, size_t length);
    virtual void EndChars(const CharBlock& block);

    virtual void WriteNullPointer(void);
    virtual void WriteObjectReference(TObjectIndex index);
    virtual void WriteOtherBegin(TTypeInfo typeInfo);
    virtual void WriteSeparator(void);

    /// A type name, in brackets when it holds a space, "<" or ":".
    void WriteId(const string& name);
    /// The member's name (or explicit tag) and a space.
    void WriteMemberId(const CMemberId& id);
    void StartBlock(void);
    void EndBlock(void);
    void NextElement(void);
    /// A quoted string under the stream's current fix method.
    void WriteString(const char* data, size_t length);
    void WriteBytes(const char* bytes, size_t length);
    void WriteEnum(const CEnumeratedTypeValues& values, TEnumValueType value,
                   const string& name);
    void WriteDouble2(double data, unsigned int digits);

private:
    void x_Init(EFixNonPrint how);
    /// A line end before the next character when the line is full.
    void x_WrapAt77(void)
    {
        if (m_Output.GetUseEol()  &&  m_Output.GetCurrentLineLength() > 77) {
            m_Output.PutEol(false);
        }
    }

    bool m_BlockStart;
};

} // namespace vorn

#endif
