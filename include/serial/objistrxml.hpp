#ifndef SERIAL___OBJISTRXML__HPP
#define SERIAL___OBJISTRXML__HPP

/// @file objistrxml.hpp
/// The reader of XML text.

#include <serial/objistr.hpp>
#include <corelib/vornstr.hpp>
#include <map>

namespace vorn {

class CItemsInfo;
class CClassTypeInfoBase;

class CObjectIStreamXml : public CObjectIStream
{
public:
    enum ETagPosition {
        eOutsideTag,
        eInOpeningTag,
        eInClosingTag,
        eSelfClosedTag
    };

    /// Frames deeper than this are refused: nesting in the input would
    /// otherwise grow the call stack without bound.
    static const size_t kMaxStackDepth = 512;

    CObjectIStreamXml(void);
    CObjectIStreamXml(CVornIstream& in, EVornOwnership own);
    virtual ~CObjectIStreamXml(void);

    EEncoding GetEncoding(void) const { return m_Encoding; }
    void SetDefaultStringEncoding(EEncoding enc) { m_StringEncoding = enc; }
    EEncoding GetDefaultStringEncoding(void) const { return m_StringEncoding; }
    void SetEnforcedStdXml(bool set = true)
    {
        m_EnforcedStdXml = set;
        if (set) {
            m_StdXml = false;
        }
    }
    bool GetEnforcedStdXml(void) const { return m_EnforcedStdXml; }

    virtual string GetPosition(void) const;
    virtual void ResetState(void);
    virtual bool EndOfData(void);
    virtual string ReadFileHeader(void);
    virtual string PeekNextTypeName(void);

    virtual bool ReadBool(void);
    virtual void SkipBool(void);
    virtual char ReadChar(void);
    virtual void SkipChar(void);
    virtual Int1 ReadInt1(void);
    virtual Uint1 ReadUint1(void);
    virtual Int2 ReadInt2(void);
    virtual Uint2 ReadUint2(void);
    virtual Int4 ReadInt4(void);
    virtual Uint4 ReadUint4(void);
    virtual Int8 ReadInt8(void);
    virtual Uint8 ReadUint8(void);
    virtual void SkipSNumber(void);
    virtual void SkipUNumber(void);
    virtual float ReadFloat(void);
    virtual double ReadDouble(void);
    virtual long double ReadLDouble(void);
    virtual void SkipFNumber(void);
    virtual void ReadString(string& s, EStringType type = eStringTypeVisible);
    virtual void SkipString(EStringType type = eStringTypeVisible);
    virtual char* ReadCString(void);
    virtual void ReadNull(void);
    virtual void SkipNull(void);
    virtual void ReadAnyContentObject(CAnyContentObject& obj);
    virtual void SkipAnyContentObject(void);
    virtual void ReadBitString(CBitString& obj);
    virtual void SkipBitString(void);
    virtual void SkipByteBlock(void);
    virtual TEnumValueType ReadEnum(const CEnumeratedTypeValues& values);

    virtual void ReadNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                               TObjectPtr object);
    virtual void ReadContainer(const CContainerTypeInfo* containerType,
                               TObjectPtr containerPtr);
    virtual void SkipContainer(const CContainerTypeInfo* containerType);

    virtual void BeginNamedType(TTypeInfo namedTypeInfo);
    virtual void EndNamedType(void);
    virtual void BeginContainer(const CContainerTypeInfo* containerType);
    virtual void EndContainer(void);
    virtual bool BeginContainerElement(TTypeInfo elementType);
    virtual void EndContainerElement(void);
    virtual void BeginClass(const CClassTypeInfo* classInfo);
    virtual void EndClass(void);
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType);
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType,
                                          TMemberIndex pos);
    virtual void EndClassMember(void);
    virtual void UndoClassMember(void);
    virtual void BeginChoice(const CChoiceTypeInfo* choiceType);
    virtual void EndChoice(void);
    virtual TMemberIndex BeginChoiceVariant(const CChoiceTypeInfo* choiceType);
    virtual void EndChoiceVariant(void);
    virtual void BeginBytes(ByteBlock& block);
    virtual size_t ReadBytes(ByteBlock& block, char* dst, size_t length);
    virtual void BeginChars(CharBlock& block);
    virtual size_t ReadChars(CharBlock& block, char* dst, size_t length);
    virtual void StartDelayBuffer(void);
    virtual EPointerType ReadPointerType(void);
    virtual TObjectIndex ReadObjectPointer(void);
    virtual string ReadOtherPointer(void);

    // The lexical layer
    /// White space skipped; the next character, not taken (0 at the end).
    char SkipWS(void);
    char SkipWSAndComments(void);
    /// A name starting at the current character `c`; the local part.
    string ReadName(char c);
    void ReadAttributeValue(string& value);
    void SkipAttributeValue(char quote);
    /// Drops name and value pairs up to '>' or '/'; notes a nil attribute.
    void ReadUndefinedAttributes(void);
    bool HasAttlist(void);
    /// The character after '<'.
    char BeginOpeningTag(void);
    void BeginClosingTag(void);
    void EndTag(void);
    bool EndOpeningTagSelfClosed(void);
    bool ThisTagIsSelfClosed(void);
    bool NextIsTag(void);
    bool NextTagIsClosing(void);
    void ReadTagData(string& s, EStringType type = eStringTypeVisible);
    void ReadWord(string& s, EStringType type = eStringTypeVisible);
    void ReadCDSection(string& s);
    /// A character, -1 at the end mark or the end of the input.
    int ReadEscapedChar(char endChar, bool* fromReference);
    int x_ReadEncodedChar(char endChar, EStringType type, bool* fromReference);
    TUnicodeSymbol ReadUtf8Char(char first);
    /// Moves to the next '<', or to the next "<?xml"; false at the end.
    bool FindFileHeader(bool needDeclaration);
    /// True when the special case the member expects applies.
    bool UseSpecialCaseRead(void);
    string RejectedName(void);

private:
    void x_Init(void);
    template<class TBody> void x_InFrame(CObjectStackFrame::EFrameType type,
                                         TTypeInfo typeInfo, TObjectPtr object,
                                         TBody body);
    void x_CheckDepth(void);
    string x_ReadRawName(void);
    void x_SkipQDecl(void);
    void x_SkipDoctype(void);
    template<class T> bool x_ReadDefault(T& value);
    template<class T, class TGet> T x_ReadNumber(TGet get);
    void x_SkipNumber(bool allowMinus);
    /// Reads the attributes of the open start tag up to one named value.
    bool x_ReadValueAttribute(string& value);
    string x_ReadNextName(void);

    bool x_InStdOrEnforced(void) const { return m_StdXml  ||  m_EnforcedStdXml; }
    bool CheckStdXml(TTypeInfo type);
    static bool WillHaveName(TTypeInfo elementType);
    void OpenTag(const string& name);
    void CloseTag(const string& name);
    void OpenTagIfNamed(TTypeInfo type);
    void CloseTagIfNamed(TTypeInfo type);
    size_t SkipTagName(const string& text, size_t pos, const string& prefix);
    size_t SkipStackTagName(const string& text, size_t pos, size_t depth);
    size_t SkipStackTagName(const string& text, size_t pos, size_t depth, char c);
    void OpenStackTag(size_t depth);
    void CloseStackTag(size_t depth);
    void BeginArrayElement(TTypeInfo elementType);
    void EndArrayElement(void);
    bool HasMoreElements(TTypeInfo elementType);
    void ReadContainerContents(const CContainerTypeInfo* containerType,
                               TObjectPtr containerPtr);
    void SkipContainerContents(const CContainerTypeInfo* containerType);
    static TMemberIndex HasAnyContent(const CClassTypeInfoBase* classType,
                                      TMemberIndex pos = 0);
    [[noreturn]] void UnexpectedMember(const string& name, const CItemsInfo& items);
    TMemberIndex x_BeginClassMember(const CClassTypeInfo* classType,
                                    TMemberIndex pos, bool sequential);
    /// Skips an unknown member element whose name was read; false when the
    /// settings do not allow it.
    bool x_SkipUnknownMember(const string& name);
    void SkipAnyContent(void);
    /// The inner XML of the open element; true when its end tag follows.
    bool ReadAnyContent(const string& prefix, string& value);
    void x_SkipCharData(void);
    void x_EndTypeNamespace(void);
    size_t x_DefaultSize(void) const;

    ETagPosition m_TagState;
    string       m_LastTag;
    string       m_RejectedTag;
    const char*  m_TagStartPos;
    char         m_AttrQuote;
    bool         m_Attlist;
    bool         m_StdXml;
    bool         m_EnforcedStdXml;
    bool         m_DoctypeFound;
    bool         m_IsNil;
    bool         m_SkipNextTag;
    EEncoding    m_Encoding;
    EEncoding    m_StringEncoding;
    string       m_CurrNsPrefix;
    std::map<string, string> m_NsPrefixToName;
    std::map<string, string> m_NsNameToPrefix;
    string       m_LastPrimitive;
    string       m_Utf8Buf;
    size_t       m_Utf8Pos;
};

} // namespace vorn

#endif
