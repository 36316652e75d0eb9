#ifndef SERIAL___OBJOSTR__HPP
#define SERIAL___OBJOSTR__HPP

/// @file objostr.hpp
/// The abstract object output stream: the frame every format stream
/// derives from, with the default writing and copying operations.

#include <serial/exception.hpp>
#include <serial/impl/objstack.hpp>
#include <serial/impl/hookdata.hpp>
#include <serial/impl/objlist.hpp>
#include <corelib/vorn_ownership.hpp>
#include <util/strbuffer.hpp>
#include <memory>

namespace vorn {

class CBitString;
class CEnumeratedTypeValues;
class CAnyContentObject;
class CObjectStreamCopier;
class CWriteObjectHook;
class CWriteClassMemberHook;
class CWriteChoiceVariantHook;
class CChoiceTypeInfo;
class CAliasTypeInfo;
class CDelayBuffer;
class CByteSource;
class CConstObjectInfo;
class CConstObjectInfoMI;
class CConstObjectInfoCV;
class ICanceled;
class CEofException;
class CTypeRef;

/// Formatting bits the base stream knows; other bits belong to formats.
typedef unsigned int TSerial_Format_Flags;
enum ESerial_Format_Flags {
    fFormat_NoEol         = 1 << 6,
    fFormat_NoIndentation = 1 << 7
};

class CObjectOStream : public CObjectStack
{
public:
    typedef unsigned int TFailFlags;
    enum EFailFlags {
        fNoError        = 0,
        fWriteError     = 1 << 1,
        fOverflow       = 1 << 3,
        fInvalidData    = 1 << 4,
        fIllegalCall    = 1 << 5,
        fFail           = 1 << 6,
        fNotOpen        = 1 << 7,
        fNotImplemented = 1 << 8,
        fUnassigned     = 1 << 9
    };
    enum EFlags {
        fFlagNone    = 0,
        fNoAutoFlush = 1 << 1
    };
    enum EDelayBufferParsing {
        eDelayBufferPolicyNotSet      = 0,
        eDelayBufferPolicyAlwaysParse = 1,
        eDelayBufferPolicyNeverParse  = 2
    };
    enum ESpecialCaseWrite {
        eSpecialCase_None    = 0,
        eSpecialCase_Default = 1,
        eSpecialCase_Nil     = 2,
        eSpecialCase_BigInt  = 3
    };

    virtual ~CObjectOStream(void);

    // Creation: each returns a new stream that the caller deletes.
    static CObjectOStream* Open(ESerialDataFormat format, CVornOstream& out,
                                bool deleteOut = false);
    static CObjectOStream* Open(ESerialDataFormat format, CVornOstream& out,
                                EVornOwnership own,
                                TSerial_Format_Flags formatFlags = 0);
    static CObjectOStream* Open(ESerialDataFormat format, const string& fileName,
                                TSerialOpenFlags openFlags = 0,
                                TSerial_Format_Flags formatFlags = 0);

    // The format streams' factories
    static CObjectOStream* OpenObjectOStreamAsn(CVornOstream& out, EVornOwnership own);
    static CObjectOStream* OpenObjectOStreamAsnBinary(CVornOstream& out,
                                                      EVornOwnership own);
    static CObjectOStream* OpenObjectOStreamXml(CVornOstream& out, EVornOwnership own);
    static CObjectOStream* OpenObjectOStreamJson(CVornOstream& out, EVornOwnership own);

    ESerialDataFormat GetDataFormat(void) const { return m_DataFormat; }

    // Closing and flushing
    void Close(void);
    void DefaultFlush(void);
    void FlushBuffer(void) { m_Output.FlushBuffer(true); }
    /// Appends the bytes unchanged.
    void Write(const char* bytes, size_t count) { m_Output.Write(bytes, count); }
    void SetCanceledCallback(const ICanceled* callback);

    // State, position and diagnostics
    TFailFlags GetFailFlags(void) const { return m_Fail; }
    bool fail(void) const { return m_Fail != fNoError; }
    /// The first failure of the stream is posted; later ones only add bits.
    TFailFlags SetFailFlags(TFailFlags flags, const char* message);
    /// Marks a failed copy step without a diagnostic.
    TFailFlags SetFailFlagsNoError(TFailFlags flags);
    /// Lets member copying undo the mark of a member found not missing.
    void ClearFailFlags(TFailFlags flags) { m_Fail &= ~flags; }
    bool InGoodState(void);
    Int8 GetStreamPos(void) const { return m_Output.GetStreamPosAsInt8(); }
    Int8 GetStreamOffset(void) const { return GetStreamPos(); }

    /// Throws the failure (an unassigned member as CUnassignedMember); the
    /// message is the position, ": " and the text.  Flag 0 only posts.
    void ThrowError1(const CDiagCompileInfo& info, TFailFlags flags,
                     const string& message, CException* previous = 0);
    void ThrowError1(const CDiagCompileInfo& info, TFailFlags flags,
                     const char* message, CException* previous = 0);
    [[noreturn]] void HandleEOF(CEofException& e);
    void Unended(const string& message);

    // Formatting, hooks and delay buffers
    int GetFlags(void) const { return m_Flags; }
    void SetFlags(int flags) { m_Flags = flags; }
    void SetPathWriteObjectHook(const string& path, CWriteObjectHook* hook);
    void SetPathWriteMemberHook(const string& path, CWriteClassMemberHook* hook);
    void SetPathWriteVariantHook(const string& path, CWriteChoiceVariantHook* hook);
    void ResetLocalHooks(void);
    void SetDelayBufferParsingPolicy(EDelayBufferParsing policy)
    { m_ParseDelayBuffers = policy; }
    EDelayBufferParsing GetDelayBufferParsingPolicy(void) const
    { return m_ParseDelayBuffers; }
    bool ShouldParseDelayBuffer(void) const;

    // Members the format streams set and read
    const string& GetSeparator(void) const { return m_Separator; }
    void SetSeparator(const string& separator) { m_Separator = separator; }
    bool GetAutoSeparator(void) const { return m_AutoSeparator; }
    void SetAutoSeparator(bool set) { m_AutoSeparator = set; }
    bool GetWriteNamedIntegersByValue(void) const { return m_NamedIntegersByValue; }
    void WriteNamedIntegersByValue(bool set) { m_NamedIntegersByValue = set; }
    /// Members holding their default value are written even when not set.
    bool GetWriteDefaults(void) const { return m_ForceWriteDefaults; }
    void SetWriteDefaults(bool write) { m_ForceWriteDefaults = write; }
    bool GetFastWriteDouble(void) const { return m_FastWriteDouble; }
    void SetFastWriteDouble(bool set) { m_FastWriteDouble = set; }
    ESpecialCaseWrite GetSpecialCaseWrite(void) const { return m_SpecialCaseMode; }
    void SetSpecialCaseWrite(ESpecialCaseWrite how) { m_SpecialCaseMode = how; }

    // Settings: Never, Always and DefValueAlways stay in force against
    // later setters.
    ESerialVerifyData GetVerifyData(void) const { return m_VerifyData; }
    void SetVerifyData(ESerialVerifyData verify);
    static void SetVerifyDataThread(ESerialVerifyData verify);
    static void SetVerifyDataGlobal(ESerialVerifyData verify);
    static ESerialVerifyData x_GetVerifyDataDefault(void);
    EFixNonPrint GetFixNonPrint(void) const { return m_FixMethod; }
    void FixNonPrint(EFixNonPrint how) { m_FixMethod = how; }
    static EFixNonPrint x_GetFixCharsMethodDefault(void);

    // Top-level writing: one complete object with its file header
    void Write(TConstObjectPtr object, TTypeInfo type);
    void Write(TConstObjectPtr object, const CTypeRef& type);
    void Write(const CConstObjectInfo& object);

    // Writing inside an object
    void WriteObject(const CConstObjectInfo& object);
    void WriteObject(TConstObjectPtr object, TTypeInfo type);
    void WriteSeparateObject(const CConstObjectInfo& object);
    void WriteExternalObject(TConstObjectPtr object, TTypeInfo type);
    const CWriteObjectInfo* RegisterObject(TConstObjectPtr object, TTypeInfo type);
    void RegisterObject(TTypeInfo type);
    void WriteClassMember(const CConstObjectInfoMI& member);
    void WriteChoiceVariant(const CConstObjectInfoCV& variant);
    void WriteContainerElement(const CConstObjectInfo& element);
    void WritePointer(TConstObjectPtr object, TTypeInfo declaredType);

    // Virtual operations in the order the format streams see them; the
    // pure ones every format supplies.
    virtual string GetStackTrace(void) const;
    virtual string GetPosition(void) const;
    virtual void SetFormattingFlags(TSerial_Format_Flags flags);
    virtual void WriteFileHeader(TTypeInfo type);

    virtual void WriteBool(bool data) = 0;
    virtual void WriteChar(char data) = 0;
    virtual void WriteInt4(Int4 data) = 0;
    virtual void WriteUint4(Uint4 data) = 0;
    virtual void WriteInt8(Int8 data) = 0;
    virtual void WriteUint8(Uint8 data) = 0;
    virtual void WriteFloat(float data);
    virtual void WriteDouble(double data) = 0;
    virtual void WriteLDouble(long double data);
    virtual void WriteString(const string& s,
                             EStringType type = eStringTypeVisible) = 0;
    virtual void CopyString(CObjectIStream& in,
                            EStringType type = eStringTypeVisible) = 0;
    virtual void WriteStringStore(const string& s) = 0;
    virtual void CopyStringStore(CObjectIStream& in) = 0;
    virtual void WriteCString(const char* s) = 0;
    virtual void WriteNull(void) = 0;
    virtual void WriteEnum(const CEnumeratedTypeValues& values,
                           TEnumValueType value) = 0;
    virtual void CopyEnum(const CEnumeratedTypeValues& values,
                          CObjectIStream& in) = 0;
    virtual void WriteAnyContentObject(const CAnyContentObject& obj) = 0;
    virtual void CopyAnyContentObject(CObjectIStream& in) = 0;
    virtual void WriteBitString(const CBitString& obj) = 0;
    virtual void CopyBitString(CObjectIStream& in) = 0;
    /// Copies the source's bytes unchanged: they are already in this format.
    virtual void Write(CByteSource& source);
    virtual void EndOfWrite(void);

    virtual void WriteNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                TConstObjectPtr object);
    virtual void WriteContainer(const CContainerTypeInfo* containerType,
                                TConstObjectPtr containerPtr);
    virtual void WriteClass(const CClassTypeInfo* classType,
                            TConstObjectPtr classPtr);
    virtual void WriteClassMember(const CMemberId& memberId, TTypeInfo memberType,
                                  TConstObjectPtr memberPtr);
    /// False, writing nothing, when the buffer holds no bytes of this
    /// format: the caller then parses it and writes the member normally.
    virtual bool WriteClassMember(const CMemberId& memberId,
                                  const CDelayBuffer& buffer);
    virtual void WriteAlias(const CAliasTypeInfo* aliasType, TConstObjectPtr aliasPtr);

    virtual void CopyNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                               CObjectStreamCopier& copier);
    virtual void CopyContainer(const CContainerTypeInfo* containerType,
                               CObjectStreamCopier& copier);
    virtual void CopyClassRandom(const CClassTypeInfo* classType,
                                 CObjectStreamCopier& copier);
    virtual void CopyClassSequential(const CClassTypeInfo* classType,
                                     CObjectStreamCopier& copier);
    virtual void CopyChoice(const CChoiceTypeInfo* choiceType,
                            CObjectStreamCopier& copier);
    virtual void CopyAlias(const CAliasTypeInfo* aliasType, CObjectStreamCopier& copier);

    virtual void BeginNamedType(TTypeInfo namedTypeInfo);
    virtual void EndNamedType(void);
    virtual void BeginContainer(const CContainerTypeInfo* containerType) = 0;
    virtual void EndContainer(void);
    virtual void BeginContainerElement(TTypeInfo elementType);
    virtual void EndContainerElement(void);
    virtual void BeginClass(const CClassTypeInfo* classInfo) = 0;
    virtual void EndClass(void);
    virtual void BeginClassMember(const CMemberId& id) = 0;
    virtual void EndClassMember(void);
    virtual void BeginChoice(const CChoiceTypeInfo* choiceType);
    virtual void EndChoice(void);
    virtual void BeginChoiceVariant(const CChoiceTypeInfo* choiceType,
                                    const CMemberId& id) = 0;
    virtual void EndChoiceVariant(void);

    /// One octet string written in pieces.
    class ByteBlock
    {
    public:
        ByteBlock(CObjectOStream& out, size_t length);
        ~ByteBlock(void);
        size_t GetLength(void) const { return m_Length; }
        void Write(const void* bytes, size_t length);
        void End(void);
        CObjectOStream& GetStream(void) const { return m_Stream; }
    private:
        ByteBlock(const ByteBlock&) = delete;
        ByteBlock& operator=(const ByteBlock&) = delete;
        CObjectOStream& m_Stream;
        size_t m_Length;
        bool   m_Ended;
    };
    /// One character string written in pieces.
    class CharBlock
    {
    public:
        CharBlock(CObjectOStream& out, size_t length);
        ~CharBlock(void);
        size_t GetLength(void) const { return m_Length; }
        void Write(const char* chars, size_t length);
        void End(void);
        CObjectOStream& GetStream(void) const { return m_Stream; }
    private:
        CharBlock(const CharBlock&) = delete;
        CharBlock& operator=(const CharBlock&) = delete;
        CObjectOStream& m_Stream;
        size_t m_Length;
        bool   m_Ended;
    };
    virtual void BeginBytes(const ByteBlock& block);
    virtual void WriteBytes(const ByteBlock& block, const char* bytes,
                            size_t length) = 0;
    virtual void EndBytes(const ByteBlock& block);
    virtual void BeginChars(const CharBlock& block);
    virtual void WriteChars(const CharBlock& block, const char* chars,
                            size_t length) = 0;
    virtual void EndChars(const CharBlock& block);

    virtual void WriteClassMemberSpecialCase(const CMemberId& memberId,
                                             TTypeInfo memberType,
                                             TConstObjectPtr memberPtr,
                                             ESpecialCaseWrite how);
    virtual void WriteNullPointer(void) = 0;
    virtual void WriteObjectReference(TObjectIndex index) = 0;
    virtual void WriteThis(TConstObjectPtr object, TTypeInfo typeInfo);
    virtual void WriteOtherBegin(TTypeInfo typeInfo) = 0;
    virtual void WriteOtherEnd(TTypeInfo typeInfo);
    virtual void WriteOther(TConstObjectPtr object, TTypeInfo typeInfo);
    virtual void WriteSeparator(void);

    // Stream-local write hooks of the types, members and variants
    CLocalHookSetBase m_ObjectHookKey;
    CLocalHookSetBase m_ClassMemberHookKey;
    CLocalHookSetBase m_ChoiceVariantHookKey;

protected:
    /// Only the format streams construct: the stream is open from here on.
    CObjectOStream(ESerialDataFormat format, CVornOstream& out,
                   EVornOwnership own = eNoOwnership);

    virtual void UnendedFrame(void);
    virtual void x_SetPathHooks(bool set);

    /// Runs `body` under a frame pushed here: on the way out of an
    /// exception the frame is named in it and popped.
    template<class TBody>
    void x_InFrame(const CDiagCompileInfo& info, TBody body);
    /// The same for one step of a copy, with the copier's input frames.
    template<class TBody>
    void x_InCopyFrames(CObjectStreamCopier& copier, const CDiagCompileInfo& info,
                        TBody body);
    void x_OnException(const CDiagCompileInfo& info);
    void x_OnCopyException(CObjectStreamCopier& copier, const CDiagCompileInfo& info);

    COStreamBuffer m_Output;
    TFailFlags     m_Fail;
    int            m_Flags;
    std::unique_ptr<CWriteObjectList> m_Objects;
    string         m_Separator;
    ESerialDataFormat   m_DataFormat;
    EDelayBufferParsing m_ParseDelayBuffers;
    ESpecialCaseWrite   m_SpecialCaseMode;
    bool           m_AutoSeparator;
    bool           m_NamedIntegersByValue;
    bool           m_FastWriteDouble;
    bool           m_ForceWriteDefaults;
    EFixNonPrint   m_FixMethod;
    ESerialVerifyData m_VerifyData;

private:
    CStreamPathHookBase m_PathWriteObjectHooks;
    CStreamPathHookBase m_PathWriteMemberHooks;
    CStreamPathHookBase m_PathWriteVariantHooks;
};


} // namespace vorn

#endif
