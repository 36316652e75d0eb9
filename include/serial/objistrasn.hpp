#ifndef SERIAL___OBJISTRASN__HPP
#define SERIAL___OBJISTRASN__HPP

/// @file objistrasn.hpp
/// The reader of ASN.1 value notation text.

#include <serial/objistr.hpp>

namespace vorn {

class CItemsInfo;

class CObjectIStreamAsn : public CObjectIStream
{
public:
    /// With eFNP_Default the configured method for bad characters is kept.
    explicit CObjectIStreamAsn(EFixNonPrint how = eFNP_Default);
    /// Reads the stream, which stays the caller's.
    explicit CObjectIStreamAsn(CVornIstream& in, EFixNonPrint how = eFNP_Default);
    CObjectIStreamAsn(CVornIstream& in, bool deleteIn,
                      EFixNonPrint how = eFNP_Default);
    CObjectIStreamAsn(CVornIstream& in, EVornOwnership deleteIn,
                      EFixNonPrint how = eFNP_Default);
    /// The buffer must outlive the reading.
    CObjectIStreamAsn(const char* buffer, size_t size,
                      EFixNonPrint how = eFNP_Default);
    virtual ~CObjectIStreamAsn(void);

    virtual string GetPosition(void) const;
    virtual bool EndOfData(void);
    virtual string ReadFileHeader(void);

    virtual bool ReadBool(void);
    virtual void SkipBool(void);
    virtual char ReadChar(void);
    virtual void SkipChar(void);
    virtual Int4 ReadInt4(void);
    virtual Uint4 ReadUint4(void);
    virtual Int8 ReadInt8(void);
    virtual Uint8 ReadUint8(void);
    virtual void SkipSNumber(void);
    virtual void SkipUNumber(void);
    virtual double ReadDouble(void);
    virtual void SkipFNumber(void);
    virtual void ReadString(string& s, EStringType type = eStringTypeVisible);
    virtual void SkipString(EStringType type = eStringTypeVisible);
    virtual void ReadNull(void);
    virtual void SkipNull(void);
    virtual void ReadAnyContentObject(CAnyContentObject& obj);
    virtual void SkipAnyContentObject(void);
    virtual void ReadBitString(CBitString& obj);
    virtual void SkipBitString(void);
    virtual void SkipByteBlock(void);
    virtual TEnumValueType ReadEnum(const CEnumeratedTypeValues& values);

    virtual void BeginContainer(const CContainerTypeInfo* containerType);
    virtual void EndContainer(void);
    virtual bool BeginContainerElement(TTypeInfo elementType);
    virtual void BeginClass(const CClassTypeInfo* classInfo);
    virtual void EndClass(void);
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType);
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType,
                                          TMemberIndex pos);
    virtual void BeginChoice(const CChoiceTypeInfo* choiceType);
    virtual void EndChoice(void);
    virtual TMemberIndex BeginChoiceVariant(const CChoiceTypeInfo* choiceType);
    virtual void BeginBytes(ByteBlock& block);
    virtual size_t ReadBytes(ByteBlock& block, char* dst, size_t length);
    virtual void EndBytes(const ByteBlock& block);
    virtual void BeginChars(CharBlock& block);
    virtual size_t ReadChars(CharBlock& block, char* dst, size_t length);
    virtual void StartDelayBuffer(void);
    virtual EPointerType ReadPointerType(void);
    virtual TObjectIndex ReadObjectPointer(void);
    virtual string ReadOtherPointer(void);

    // Scanning
    /// Skips white space and comments; the next character, not consumed.
    char SkipWhiteSpace(void);
    /// The rest of a comment after its opening "--".
    void SkipComments(void);
    void Expect(char c, bool skipWhiteSpace = false);
    /// True for `choiceTrue`, false for `choiceFalse`; anything else fails.
    bool Expect(char choiceTrue, char choiceFalse, bool skipWhiteSpace = false);
    /// The identifier starting at the current character when `isId` says
    /// that character may start one; empty otherwise (nothing consumed).
    string ScanEndOfId(bool isId);
    string ReadTypeId(char firstChar);
    string ReadMemberId(char firstChar);

    TMemberIndex GetMemberIndex(const CClassTypeInfo* classType, const string& id);
    TMemberIndex GetMemberIndex(const CClassTypeInfo* classType, const string& id,
                                TMemberIndex pos);
    TMemberIndex GetChoiceIndex(const CChoiceTypeInfo* choiceType, const string& id);
    /// A no-prefix item written with a lower-case first letter.
    TMemberIndex GetAltItemIndex(const CClassTypeInfoBase* classType,
                                 const string& id, TMemberIndex pos = 0);
    [[noreturn]] void UnexpectedMember(const string& id, const CItemsInfo& items);
    [[noreturn]] void UnendedString(size_t startLine);

    /// The text of an any-content value, kept as it stands but for runs of
    /// white space, which become one space.
    void ReadAnyContent(string& value);
    void SkipAnyContent(void);

private:
    void x_Init(EFixNonPrint how);
    /// White space and comments; the end of data goes on as it is.
    char x_SkipWhiteSpace(void);
    bool x_Keyword(const char* word);
    void x_ReadStringValue(string& s, EFixNonPrint how);
    /// Passes over a string's bytes, reporting bad ones as `how` says.
    void x_SkipStringValue(EFixNonPrint how);
    void x_AppendStringData(string& s, const char* data, size_t count,
                            EFixNonPrint how);
    /// The next hexadecimal digit; -1 at the closing apostrophe.
    int x_GetHexChar(void);
    void x_StartBlock(void);
    bool x_NextElement(void);
    void x_EndBlock(void);
    void x_AnyContent(string* value);
    TMemberIndex x_BeginClassMember(const CClassTypeInfo* classType,
                                    TMemberIndex pos, bool positional);

    bool m_BlockStart;
};

} // namespace vorn

#endif
