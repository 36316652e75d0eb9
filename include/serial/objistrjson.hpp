#ifndef SERIAL___OBJISTRJSON__HPP
#define SERIAL___OBJISTRJSON__HPP

/// @file objistrjson.hpp
/// The reader of JSON text.

#include <serial/objistr.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {

class CItemsInfo;

class CObjectIStreamJson : public CObjectIStream
{
public:
    /// How octet strings are expected; the same values as the writer's.
    enum EBinaryDataFormat {
        eBinaryDefault      = 0,
        eBinaryBoolArray    = 1,
        eBinaryBitArray     = 2,
        eBinaryByteArray    = 3,
        eBinaryHexString    = 4,
        eBinaryBitString    = 5,
        eBinaryBitStringB   = 6,
        eBinaryBase64String = 7
    };

    CObjectIStreamJson(void);
    CObjectIStreamJson(CVornIstream& in, EVornOwnership deleteIn);
    virtual ~CObjectIStreamJson(void);

    /// The encoding visible strings are converted to.
    void SetDefaultStringEncoding(EEncoding enc) { m_StringEncoding = enc; }
    EEncoding GetDefaultStringEncoding(void) const { return m_StringEncoding; }
    void SetBinaryDataFormat(EBinaryDataFormat fmt) { m_BinaryFormat = fmt; }
    EBinaryDataFormat GetBinaryDataFormat(void) const { return m_BinaryFormat; }

    /// Objects and arrays open at once beyond this fail as too deep.
    static const size_t kMaxStackDepth = 1024;

    virtual string GetPosition(void) const;
    virtual void ResetState(void);
    /// Also true when only white space is left.
    virtual bool EndOfData(void);
    virtual string ReadFileHeader(void);

    virtual bool ReadBool(void);
    virtual void SkipBool(void);
    virtual char ReadChar(void);
    virtual void SkipChar(void);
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
    virtual void EndOfRead(void);
    virtual TEnumValueType ReadEnum(const CEnumeratedTypeValues& values);

    virtual void ReadClassSequential(const CClassTypeInfo* classType,
                                     TObjectPtr classPtr);
    virtual void SkipClassSequential(const CClassTypeInfo* classType);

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
    virtual void EndBytes(const ByteBlock& block);
    virtual void BeginChars(CharBlock& block);
    virtual size_t ReadChars(CharBlock& block, char* dst, size_t length);
    virtual EPointerType ReadPointerType(void);
    virtual TObjectIndex ReadObjectPointer(void);
    virtual string ReadOtherPointer(void);

protected:
    /// Skips spaces, tabs and line ends; the next character, not consumed.
    char SkipWhiteSpace(void);
    char PeekChar(bool skipWhiteSpace = false);
    char GetChar(bool skipWhiteSpace = false);
    /// Takes the next character only when it is `c`.
    bool GetChar(char c, bool skipWhiteSpace = false);
    void Expect(char c, bool skipWhiteSpace = false);
    void StartBlock(char c);
    void EndBlock(char c);
    /// True when another element follows in the block.
    bool NextElement(void);
    string ReadKey(void);
    string ReadValue(EStringType type = eStringTypeVisible);
    /// Finds a key among the items, also inside Notag and Attlist members
    /// (then `deep` is set and the outer item is returned).
    TMemberIndex FindDeep(const CItemsInfo& items, const string& key,
                          bool& deep) const;
    [[noreturn]] void UnexpectedMember(const string& key, const CItemsInfo& items);
    /// Passes over one value of any kind, without recursion.
    void SkipAnyContent(void);

private:
    void x_Init(void);
    string x_ReadString(EStringType type);
    /// Appends the next character of a string; false at its closing quote.
    bool ReadEncodedChar(EStringType type, string& out);
    /// One character or escape; `escaped` tells which.
    TUnicodeSymbol ReadEscapedChar(bool& escaped);
    Uint4 x_ReadHex4(void);
    TUnicodeSymbol ReadUtf8Char(char first);
    string x_ReadData(void);
    /// A bare token; empty for null read where nil is allowed.
    string x_ReadDataAndCheck(void);
    void x_SkipData(void);
    void x_SkipStringBody(void);
    [[noreturn]] void x_NotImplemented(void);
    [[noreturn]] void x_BadNumber(const string& token);
    TMemberIndex x_BeginClassMember(const CClassTypeInfo* classType,
                                    TMemberIndex pos, bool positional);
    /// Skips white space and takes the character after it.
    char SkipWhiteSpaceAndGetChar(void);
    /// The value of the next character when it is a hex digit, taken;
    /// otherwise -1 and the character stays unread.
    int GetHexChar(void);
    /// The next base64 character after any white space, taken; otherwise
    /// -1 and the character stays unread.
    int GetBase64Char(void);
    size_t ReadHexBytes(ByteBlock& block, char* dst, size_t length);
    size_t ReadBase64Bytes(ByteBlock& block, char* dst, size_t length);
    size_t ReadCustomBytes(ByteBlock& block, char* dst, size_t length);

    bool        m_FileHeader;
    bool        m_BlockStart;
    bool        m_ExpectValue;
    bool        m_GotHashKey;
    char        m_Closing;
    EEncoding   m_StringEncoding;
    EBinaryDataFormat m_BinaryFormat;
    string      m_LastTag;
    string      m_RejectedTag;
    // decoded base64 octets not yet handed out
    string      m_Base64Octets;
    size_t      m_Base64Pos;
    bool        m_Base64End;
};

} // namespace vorn

#endif
