#ifndef SERIAL___OBJOSTRJSON__HPP
#define SERIAL___OBJOSTRJSON__HPP

/// @file objostrjson.hpp
/// The output stream of JSON text.

#include <serial/objostr.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {

class CObjectOStreamJson : public CObjectOStream
{
public:
    /// How octet strings are written.
    enum EBinaryDataFormat {
        eBinaryDefault      = 0,   ///< hex string; base64 for a compressed member
        eBinaryBoolArray    = 1,   ///< eight true/false per octet
        eBinaryBitArray     = 2,   ///< eight 0/1 numbers per octet
        eBinaryByteArray    = 3,   ///< one number per octet
        eBinaryHexString    = 4,   ///< two hex digits per octet
        eBinaryBitString    = 5,   ///< eight 0/1 characters per octet
        eBinaryBitStringB   = 6,   ///< the same with B at the end
        eBinaryBase64String = 7    ///< base64
    };

    CObjectOStreamJson(CVornOstream& out, bool deleteOut);
    CObjectOStreamJson(CVornOstream& out, EVornOwnership own);
    virtual ~CObjectOStreamJson(void);

    /// The encoding visible strings' characters from 0x80 up are taken in.
    void SetDefaultStringEncoding(EEncoding enc) { m_StringEncoding = enc; }
    EEncoding GetDefaultStringEncoding(void) const { return m_StringEncoding; }
    void SetBinaryDataFormat(EBinaryDataFormat fmt) { m_BinaryFormat = fmt; }
    EBinaryDataFormat GetBinaryDataFormat(void) const { return m_BinaryFormat; }
    /// The document is wrapped as name(...);
    void SetJsonpMode(const string& functionName);
    /// Either pointer may be null.
    void GetJsonpPadding(string* prefix, string* suffix) const;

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
    virtual void EndOfWrite(void);

    virtual void WriteClassMember(const CMemberId& memberId, TTypeInfo memberType,
                                  TConstObjectPtr memberPtr);
    virtual bool WriteClassMember(const CMemberId& memberId,
                                  const CDelayBuffer& buffer);

    virtual void BeginNamedType(TTypeInfo namedTypeInfo);
    virtual void EndNamedType(void);
    virtual void BeginContainer(const CContainerTypeInfo* containerType);
    virtual void EndContainer(void);
    virtual void BeginContainerElement(TTypeInfo elementType);
    virtual void EndContainerElement(void);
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
    virtual void EndBytes(const ByteBlock& block);
    virtual void WriteChars(const CharBlock& block, const char* chars, size_t length);

    virtual void WriteClassMemberSpecialCase(const CMemberId& memberId,
                                             TTypeInfo memberType,
                                             TConstObjectPtr memberPtr,
                                             ESpecialCaseWrite how);
    virtual void WriteNullPointer(void);
    virtual void WriteObjectReference(TObjectIndex index);
    virtual void WriteOtherBegin(TTypeInfo typeInfo);
    virtual void WriteOtherEnd(TTypeInfo typeInfo);
    virtual void WriteOther(TConstObjectPtr object, TTypeInfo typeInfo);
    virtual void WriteSeparator(void);

protected:
    void StartBlock(void);
    void EndBlock(void);
    void BeginArray(void);
    void EndArray(void);
    void NextElement(void);
    void NameSeparator(void);
    void WriteKey(const string& key);
    void WriteMemberId(const CMemberId& id);
    void WriteSkippedMember(void);
    void BeginValue(void);
    void WriteValue(const string& value, EStringType type = eStringTypeVisible);
    void WriteKeywordValue(const string& value);
    void WriteDouble2(double data, unsigned int digits);

private:
    void x_Init(void);
    void x_WriteString(const string& value, EStringType type = eStringTypeVisible);
    void x_WriteEncodedChar(const char*& src, const char* end, EStringType type);
    void x_WriteEscapedChar(char c, EEncoding encoding);
    void x_WriteHexBytes(const char* bytes, size_t length);
    void x_WriteBase64Bytes(const char* bytes, size_t length);
    void x_WriteCustomBytes(const char* bytes, size_t length);
    [[noreturn]] void x_NotImplemented(void);

    bool        m_FileHeader;
    bool        m_BlockStart;
    bool        m_ExpectValue;
    // the member of any-content elements wrote a comma before them
    bool        m_AnyContentComma;
    string      m_SkippedMemberId;
    EEncoding   m_StringEncoding;
    EBinaryDataFormat m_BinaryFormat;
    string      m_JsonpPrefix;
    string      m_JsonpSuffix;
    size_t      m_WrapAt;
};

} // namespace vorn

#endif
