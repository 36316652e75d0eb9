/*
 * Decodes binary ASN.1, where each value is an identifier, a length and content, for the
 * type-driven reading of CObjectIStream. The base walks the type descriptions and calls the Begin,
 * Read, Skip and End operations overridden here, which in turn rest on the octet-level tag and
 * length methods. Looking at a tag and consuming its value are separate calls, so the fields at
 * the end of the class carry the decoding state between them. The Begin and End operations
 * therefore have to be called in matching, properly nested pairs.
 */
#ifndef SERIAL___OBJISTRASNB__HPP
#define SERIAL___OBJISTRASNB__HPP

/// @file objistrasnb.hpp
/// The object input stream of the binary ASN.1 encoding.

#include <serial/objistr.hpp>
#include <serial/impl/typeinfo.hpp>

#include <set>
#include <vector>

namespace vorn {

class CItemsInfo;

// Overrides the pure operations of CObjectIStream, so it can be created directly. A new pure
// operation in the base has to be added here too, or the class becomes abstract.
class CObjectIStreamAsnBinary : public CObjectIStream, public CAsnBinaryDefs
{
public:
    // Unsigned, because plain char may be signed: octet 0x80 would then turn negative and fail
    // comparisons with tag and length constants.
    typedef Uint1 TByte;
    // Wider than an octet, since the five low bits of an identifier octet hold tag numbers only up
    // to 30; larger ones follow in further octets.
    typedef int   TLongTag;

    // Names no input, so one of the base's opening methods has to supply it before the first read.
    explicit CObjectIStreamAsnBinary(EFixNonPrint how = eFNP_Default);
    CObjectIStreamAsnBinary(CVornIstream& in, EFixNonPrint how = eFNP_Default);
    CObjectIStreamAsnBinary(CVornIstream& in, bool deleteIn,
                            EFixNonPrint how = eFNP_Default);
    CObjectIStreamAsnBinary(CVornIstream& in, EVornOwnership deleteIn,
                            EFixNonPrint how = eFNP_Default);
    CObjectIStreamAsnBinary(CByteSourceReader& reader,
                            EFixNonPrint how = eFNP_Default);
    /// Reads the memory in place; the caller keeps it alive.
    CObjectIStreamAsnBinary(const char* buffer, size_t size,
                            EFixNonPrint how = eFNP_Default);
    virtual ~CObjectIStreamAsnBinary(void);

    virtual void ResetState(void);

    // Values
    virtual bool ReadBool(void);
    virtual void SkipBool(void);
    virtual char ReadChar(void);
    virtual void SkipChar(void);
    virtual Int4 ReadInt4(void);
    virtual Uint4 ReadUint4(void);
    virtual Int8 ReadInt8(void);
    virtual Uint8 ReadUint8(void);
    // An encoded integer carries its own length, so skips of all widths share one path for signed
    // and one for unsigned values. The declared width is not passed on: 300, encoded as 02 02 01
    // 2C, takes the same path under SkipInt1 as under SkipInt8.
    virtual void SkipInt1(void) { SkipSNumber(); }
    virtual void SkipUint1(void) { SkipUNumber(); }
    virtual void SkipInt2(void) { SkipSNumber(); }
    virtual void SkipUint2(void) { SkipUNumber(); }
    virtual void SkipInt4(void) { SkipSNumber(); }
    virtual void SkipUint4(void) { SkipUNumber(); }
    virtual void SkipInt8(void) { SkipSNumber(); }
    virtual void SkipUint8(void) { SkipUNumber(); }
    virtual void SkipSNumber(void);
    virtual void SkipUNumber(void);
    virtual double ReadDouble(void);
    // The three floating-point widths share one skip for the same reason as the integers: the
    // encoding gives the length, not the C++ type.
    virtual void SkipFloat(void) { SkipFNumber(); }
    virtual void SkipDouble(void) { SkipFNumber(); }
    virtual void SkipLDouble(void) { SkipFNumber(); }
    virtual void SkipFNumber(void);
    virtual void ReadString(string& s, EStringType type = eStringTypeVisible);
    virtual void ReadPackedString(string& s, CPackString& pack, EStringType type);
    virtual void SkipString(EStringType type = eStringTypeVisible);
    virtual void ReadStringStore(string& s);
    virtual void SkipStringStore(void);
    virtual char* ReadCString(void);
    // Skips as a visible string and hands back nothing to free, unlike ReadCString.
    virtual void SkipCString(void) { SkipString(eStringTypeVisible); }
    virtual void ReadNull(void);
    virtual void SkipNull(void);
    virtual void SkipAnyContentObject(void);
    virtual void SkipAnyContentVariant(void);
    virtual void ReadBitString(CBitString& obj);
    virtual void SkipBitString(void);
    virtual void SkipByteBlock(void);
    virtual TEnumValueType ReadEnum(const CEnumeratedTypeValues& values);

    virtual void ReadAnyContentObject(CAnyContentObject& obj);

    // Structures: the base's course over the operations below
    virtual void ReadNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                               TObjectPtr object);

    virtual void BeginNamedType(TTypeInfo namedTypeInfo);
    virtual void EndNamedType(void);
    virtual void BeginContainer(const CContainerTypeInfo* containerType);
    virtual void EndContainer(void);
    virtual bool BeginContainerElement(TTypeInfo elementType);
    virtual void BeginClass(const CClassTypeInfo* classInfo);
    virtual void EndClass(void);
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType);
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType,
                                          TMemberIndex pos);
    virtual void EndClassMember(void);
    virtual void BeginChoice(const CChoiceTypeInfo* choiceType);
    virtual void EndChoice(void);
    virtual TMemberIndex BeginChoiceVariant(const CChoiceTypeInfo* choiceType);
    virtual void EndChoiceVariant(void);
    virtual void ReadChoiceSimple(const CChoiceTypeInfo* choiceType,
                                  TObjectPtr choicePtr);
    virtual void SkipChoiceSimple(const CChoiceTypeInfo* choiceType);

    virtual void BeginBytes(ByteBlock& block);
    virtual size_t ReadBytes(ByteBlock& block, char* dst, size_t length);
    virtual void EndBytes(const ByteBlock& block);
    virtual void BeginChars(CharBlock& block);
    virtual size_t ReadChars(CharBlock& block, char* dst, size_t length);
    virtual void EndChars(const CharBlock& block);
    virtual EPointerType ReadPointerType(void);
    virtual TObjectIndex ReadObjectPointer(void);
    virtual string ReadOtherPointer(void);
    virtual void ReadOtherPointerEnd(void);

    /// The known types whose shape matches the data ahead; consumes
    /// nothing.
    virtual TTypeInfoSet GuessDataType(const TTypeInfoSet& known_types,
                                       size_t max_length = 16,
                                       size_t max_bytes = 1024 * 1024);

    // Octet-level operations, also used by the binary writer's copying
    TByte PeekTagByte(size_t index = 0)
    { return TByte(m_Input.PeekChar(index)); }
    TByte PeekAnyTagFirstByte(void);
    // Tag numbers above 30 are encoded in base-128 groups, with the high bit set on each octet but
    // the last. For example, BF 81 48 carries 1 * 128 + 72 = 200.
    TLongTag PeekLongTag(void);
    string PeekClassTag(void);
    void ExpectSysTagByte(TByte byte);
    /// Checks the identifier of a string value under the two settings.
    void ExpectStringTag(EStringType type);
    // A first length octet below 0x80 is the length itself, and 0x80 alone announces content of
    // indefinite length.
    size_t ReadLength(void);
    size_t ReadLengthInlined(void) { return ReadLength(); }
    // In the long form the low seven bits of the first octet count the length octets that follow:
    // 82 01 2C gives 1 * 256 + 44 = 300.
    size_t ReadLengthLong(TByte byte);
    void ExpectIndefiniteLength(void);
    // Content of indefinite length is closed by two zero octets, the counterpart of the 0x80
    // length octet.
    void ExpectEndOfContent(void);
    /// Whether the innermost open constructed value has more content.
    bool HaveMoreElements(void);
    void ReadStringValue(size_t length, string& s, EFixNonPrint fix_method);
    void ReadBytes(char* buffer, size_t count);
    void ReadBytes(string& str, size_t count);
    // Only forgets the peeked identifier and does not move the input. Left nonzero, the length
    // would still describe the old tag when the next value is reached.
    void EndOfTag(void) { m_PeekedTagLength = 0; }
    // Not virtual, so a derived class that overrides ResetState does not change what this call
    // does.
    void ResetThisState(void);

    /// Passes over one complete value of any shape.
    void SkipAnyContent(void);
    /// One complete value, or false at an end-of-contents marker.
    bool SkipRealValue(void);
    /// Triples (level, wrapper tag, universal tag) of the value ahead.
    void GetTagPattern(std::vector<int>& pattern, size_t max_length);

    static string TagToString(TByte byte);

    // This and the following reports are declared noreturn, so callers need no return value or
    // fallback after them. An implementation that returned would be undefined behaviour.
    [[noreturn]] void UnexpectedTagClassByte(TByte found, TByte expected);
    [[noreturn]] void UnexpectedTagValue(ETagClass tagClass, TLongTag found,
                                         TLongTag expected);
    [[noreturn]] void UnexpectedSysTagByte(TByte expected);
    [[noreturn]] void UnexpectedShortLength(size_t found, size_t expected);
    [[noreturn]] void UnexpectedLongLength(void);
    [[noreturn]] void UnexpectedFixedLength(void);
    [[noreturn]] void UnexpectedContinuation(void);
    [[noreturn]] void UnexpectedByte(TByte byte);
    [[noreturn]] void UnexpectedMember(TLongTag tag, const CItemsInfo& items);

    /// Most constructed values open at once; deeper input is refused
    /// before the reader's recursion can exhaust the stack.
    static constexpr size_t kMaxNesting = 1024;

protected:
    Int8 x_StreamPos(void) const { return m_Input.GetStreamPosAsInt8(); }

private:
    void x_ExpectTag(TByte expected, TLongTag tag, bool checkConstructed = true);
    void x_ExpectSysTag(TByte byte);
    void x_ExpectIntegerTag(void);
    TLongTag x_PeekTag(TByte first);
    size_t x_ReadShortLength(void);
    void x_ExpectShortLength(size_t expected);
    // Content is two's complement and the result is always an Int8, so narrow values need their
    // sign extended: FF is -1, while 00 FF is 255.
    Int8 x_ReadStdSigned(size_t width);
    // A leading zero octet keeps a large unsigned value positive, so content can be one octet
    // longer than the type: the largest Uint4 is 00 FF FF FF FF.
    Uint8 x_ReadStdUnsigned(size_t width);
    void x_SkipBytes(size_t count);
    // The callable supplies what is done with the chosen variant. As a member template, its
    // definition must be visible wherever it is instantiated.
    template<class TVariant>
    void x_ChoiceSimple(const CChoiceTypeInfo* choiceType, TConstObjectPtr choicePtr,
                        TVariant variant);
    void x_ReadChunked(string& s, size_t length);
    void x_FixChars(char* p, size_t n, EFixNonPrint method);
    // Serves class members and choice variants alike, with the flag telling them apart.
    TMemberIndex x_BeginItem(const CItemsInfo& items, ETagType tagType,
                             TMemberIndex pos, bool choice);
    void x_SkipLengthAndContent(void);
    bool x_BeginNamed(TTypeInfo namedTypeInfo);
    void x_BeginStructure(TTypeInfo type);
    void x_EndFrame(void);
    [[noreturn]] void x_Fail(TFailFlags flags, const string& message);

private:
    size_t            m_PeekedTagLength;
    // An implicit tag replaces the value's own identifier: INTEGER 5 under implicit tag 0 is 80 01
    // 05, without the usual 02. The value methods take no tagging argument, so this has to be kept
    // as state.
    bool              m_ImplicitTagPending;
    // Has the type of x_StreamPos, so the two compare directly without narrowing in inputs over 2
    // GB.
    Int8              m_EndLimit;
    // Constructed values nest, so an outer limit has to be kept while an inner one is in force.
    std::vector<Int8> m_SavedLimits;
};

} // namespace vorn

#endif
