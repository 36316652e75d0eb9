#ifndef SERIAL___OBJOSTRXML__HPP
#define SERIAL___OBJOSTRXML__HPP

/// @file objostrxml.hpp
/// The output stream of XML text.

#include <serial/objostr.hpp>
#include <corelib/vornstr.hpp>
#include <map>
#include <vector>

namespace vorn {

class CItemInfo;

// Formatting bits of the XML writer
enum EXmlFormatFlags {
    kXmlFormatNoSchemaLocation = 0x04,
    kXmlFormatSchemaReference  = 0x08,
    kXmlFormatNoDtdReference   = 0x10,
    kXmlFormatNoDeclaration    = 0x20,
    kXmlFormatNoEol            = 0x40,
    kXmlFormatNoIndent         = 0x80
};

class CObjectOStreamXml : public CObjectOStream
{
public:
    enum ERealValueFormat {
        eRealFixedDigits = 0,
        eRealGeneral     = 1
    };

    CObjectOStreamXml(CVornOstream& out, bool deleteOut);
    CObjectOStreamXml(CVornOstream& out, EVornOwnership own);
    virtual ~CObjectOStreamXml(void);

    // Settings
    void SetEncoding(EEncoding enc) { m_Encoding = enc; }
    EEncoding GetEncoding(void) const { return m_Encoding; }
    void SetDefaultStringEncoding(EEncoding enc) { m_StringEncoding = enc; }
    EEncoding GetDefaultStringEncoding(void) const { return m_StringEncoding; }
    void SetReferenceDTD(bool use = true) { m_UseDTDRef = use; }
    bool GetReferenceDTD(void) const { return m_UseDTDRef; }
    void SetReferenceSchema(bool use = true) { m_UseSchemaRef = use; }
    bool GetReferenceSchema(void) const { return m_UseSchemaRef; }
    void SetUseSchemaLocation(bool use = true) { m_UseSchemaLoc = use; }
    bool GetUseSchemaLocation(void) const { return m_UseSchemaLoc; }
    void SetEnforcedStdXml(bool set = true)
    {
        m_EnforcedStdXml = set;
        if (set) {
            m_StdXml = false;
        }
    }
    bool GetEnforcedStdXml(void) const { return m_EnforcedStdXml; }
    void SetRealValueFormat(ERealValueFormat fmt) { m_RealFmt = fmt; }
    ERealValueFormat GetRealValueFormat(void) const { return m_RealFmt; }
    void SetUseXmlDecl(bool use = true) { m_UseXmlDecl = use; }
    bool GetUseXmlDecl(void) const { return m_UseXmlDecl; }
    void SetDTDPublicId(const string& id) { m_PublicId = id; }
    const string& GetDTDPublicId(void) const { return m_PublicId; }
    void SetUsePublicId(bool use = true) { m_UsePublicId = use; }
    bool GetUsePublicId(void) const { return m_UsePublicId; }
    /// An own prefix also stops the use of the process-wide one.
    void SetDTDFilePrefix(const string& prefix)
    {
        m_DTDFilePrefix = prefix;
        m_UseDefaultDTDFilePrefix = false;
    }
    const string& GetDTDFilePrefix(void) const
    {
        return m_UseDefaultDTDFilePrefix ? sm_DefaultDTDFilePrefix : m_DTDFilePrefix;
    }
    void SetDTDFileName(const string& name) { m_DTDFileName = name; }
    const string& GetDTDFileName(void) const { return m_DTDFileName; }
    void SetDefaultSchemaNamespace(const string& ns) { m_DefaultSchemaNamespace = ns; }
    const string& GetDefaultSchemaNamespace(void) const { return m_DefaultSchemaNamespace; }

    static string sm_DefaultDTDFilePrefix;
    static const char* const sm_DefaultSchemaNamespace;

    /// The DTD and schema file name of a type.
    string GetModuleName(TTypeInfo type) const;

    virtual string GetPosition(void) const;
    virtual void SetFormattingFlags(TSerial_Format_Flags flags);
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

    virtual void WriteNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                TConstObjectPtr object);
    virtual void WriteContainer(const CContainerTypeInfo* containerType,
                                TConstObjectPtr containerPtr);
    virtual void WriteClass(const CClassTypeInfo* classType, TConstObjectPtr classPtr);
    virtual void WriteClassMember(const CMemberId& memberId, TTypeInfo memberType,
                                  TConstObjectPtr memberPtr);
    using CObjectOStream::WriteClassMember;
    virtual void CopyNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                               CObjectStreamCopier& copier);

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

    virtual void WriteBytes(const ByteBlock& block, const char* bytes, size_t length);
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

    /// The selected variant inside a variant frame, without the choice's
    /// own element.
    void WriteChoiceContents(const CChoiceTypeInfo* choiceType,
                             TConstObjectPtr choicePtr);

private:
    enum ELastTag {
        eLastTagStarted,
        eLastTagClosed,
        eLastTagSelfClosed,
        eLastTagAttribute
    };

    void x_Init(void);
    /// Catches a failure under the frame pushed before: named and popped.
    template<class TBody> void x_InFrame(TBody body);

    void OpenTagStart(void);
    void OpenTagEnd(void);
    void OpenTagEndBack(void);
    void SelfCloseTagEnd(void);
    void CloseTagStart(void);
    void CloseTagEnd(void);
    void EolIfEmptyTag(void);
    void WriteTag(const string& name);
    void PrintTagName(size_t depth);
    void OpenStackTag(size_t depth);
    void CloseStackTag(size_t depth);
    void OpenTag(const string& name);
    void CloseTag(const string& name);
    /// Ends the element of the name, or else of the frame at the depth.
    void x_Close(const string* name, size_t depth);
    void x_BeginClassOrChoice(TTypeInfo type);
    void x_EndClassOrChoice(bool isClass);
    static bool WillHaveName(TTypeInfo elementType);
    bool CheckStdXml(TTypeInfo classType);
    bool x_SpecialCaseWrite(void);
    void WriteEscapedChar(char c);
    void WriteEncodedChar(const char*& pos, const char* end, EStringType type);
    void WriteBase64Bytes(const char* bytes, size_t length);
    void WriteBytes(const char* bytes, size_t length);
    void BeginArrayElement(TTypeInfo elementType);
    void EndArrayElement(void);
    void x_BeginClassMember(TTypeInfo memberType, const CMemberId& id);
    void WriteDouble2(double data, unsigned int digits);
    void x_WriteContents(const CContainerTypeInfo* containerType,
                         TConstObjectPtr containerPtr);
    void x_WriteEnum(const CEnumeratedTypeValues& values, TEnumValueType value,
                     const string& name);
    void x_WriteXmlns(const string& prefix, const string& name);
    bool x_CopyAnyContentValue(const string& value);
    bool x_InStdOrEnforced(void) const { return m_StdXml  ||  m_EnforcedStdXml; }

    // Namespaces
    void x_WriteClassNamespace(TTypeInfo type);
    bool x_ProcessTypeNamespace(TTypeInfo type);
    bool x_BeginNamespace(const string& name, const string& prefix);
    void x_EndNamespace(const string& name);
    void x_EndTypeNamespace(void);

    EEncoding        m_Encoding;
    EEncoding        m_StringEncoding;
    ERealValueFormat m_RealFmt;
    bool             m_UseXmlDecl;
    bool             m_UseDTDRef;
    bool             m_UseSchemaRef;
    bool             m_UseSchemaLoc;
    bool             m_EnforcedStdXml;
    bool             m_UsePublicId;
    bool             m_UseDefaultDTDFilePrefix;
    string           m_PublicId;
    string           m_DTDFilePrefix;
    string           m_DTDFileName;
    string           m_DefaultSchemaNamespace;

    ELastTag           m_LastTagAction;
    bool               m_EndTag;
    bool               m_SkipIndent;
    bool               m_SkipNextTag;
    bool               m_Attlist;
    bool               m_StdXml;
    string             m_CurrNsPrefix;
    std::map<string, string> m_NsNameToPrefix;
    std::map<string, string> m_NsPrefixToName;
    std::vector<string>      m_NsPrefixes;
};

} // namespace vorn

#endif
