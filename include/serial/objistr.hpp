#ifndef SERIAL___OBJISTR__HPP
#define SERIAL___OBJISTR__HPP

/// @file objistr.hpp
/// The abstract object input stream.

#include <serial/exception.hpp>
#include <serial/impl/objstack.hpp>
#include <serial/impl/hookdata.hpp>
#include <serial/impl/pathhook.hpp>
#include <serial/impl/objlist.hpp>
#include <util/strbuffer.hpp>
#include <util/util_exception.hpp>
#include <corelib/vorn_ownership.hpp>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vorn {

class CBitString;
class CEnumeratedTypeValues;
class CReadObjectList;
class CObjectInfo;
class CMemberInfo;
class CReadObjectHook;
class CSkipObjectHook;
class CReadClassMemberHook;
class CSkipClassMemberHook;
class CChoiceTypeInfo;
class CAliasTypeInfo;
class CPackString;
class CByteSource;
class CByteSourceReader;
class CAnyContentObject;
class CDelayBuffer;
class CItemInfo;
class CObjectTypeInfo;
class CObjectInfoMI;
class CObjectInfoCV;
class CReadChoiceVariantHook;
class CSkipChoiceVariantHook;
class CObjectMemoryPool;
class ICanceled;

/// The abstract reader of typed data objects.  The format streams supply
/// the encoding of each value; everything else is done here, driven by the
/// type descriptions.
class CObjectIStream : public CObjectStack
{
public:
    typedef unsigned int TFailFlags;
    enum EFailFlags {
        fNoError        = 0,
        fEOF            = 1 << 0,
        fReadError      = 1 << 1,
        fFormatError    = 1 << 2,
        fOverflow       = 1 << 3,
        fInvalidData    = 1 << 4,
        fIllegalCall    = 1 << 5,
        fFail           = 1 << 6,
        fNotOpen        = 1 << 7,
        fNotImplemented = 1 << 8,
        fMissingValue   = 1 << 9,
        fUnknownValue   = 1 << 10,
        fNullValue      = 1 << 11
    };
    enum ESpecialCaseRead {
        eReadAsNormal  = 0,
        eReadAsDefault = 1,
        eReadAsNil     = 2
    };
    enum EPointerType {
        eNullPointer   = 0,
        eObjectPointer = 1,
        eThisPointer   = 2,
        eOtherPointer  = 3
    };
    enum EDelayBufferParsing {
        eDelayBufferPolicyNotSet      = 0,
        eDelayBufferPolicyAlwaysParse = 1,
        eDelayBufferPolicyNeverParse  = 2
    };
    enum ENoFileHeader {
        eNoFileHeader
    };
    typedef std::pair<TObjectPtr, TTypeInfo> TObjectTypePair;
    typedef std::set<TTypeInfo> TTypeInfoSet;

    virtual ~CObjectIStream(void);

    // Creation and opening; every stream returned is the caller's.
    /// A new stream of the format, not yet opened.
    static CObjectIStream* Create(ESerialDataFormat format);
    static CObjectIStream* Create(ESerialDataFormat format, CByteSource& source);
    static CObjectIStream* Create(ESerialDataFormat format, CByteSourceReader& reader);
    /// The buffer must outlive the reading.
    static CObjectIStream* CreateFromBuffer(ESerialDataFormat format,
                                            const char* buffer, size_t size);
    static CObjectIStream* Open(ESerialDataFormat format, const string& fileName,
                                TSerialOpenFlags openFlags = 0);
    static CObjectIStream* Open(ESerialDataFormat format, CVornIstream& inStream,
                                EVornOwnership deleteInStream);
    static CObjectIStream* Open(ESerialDataFormat format, CVornIstream& inStream,
                                bool deleteInStream = false);
    // The formats' factories (each in its format's own file)
    static CObjectIStream* CreateObjectIStreamAsn(void);
    static CObjectIStream* CreateObjectIStreamAsnBinary(void);
    static CObjectIStream* CreateObjectIStreamXml(void);
    static CObjectIStream* CreateObjectIStreamJson(void);

    static CRef<CByteSource> GetSource(ESerialDataFormat format,
                                       const string& fileName,
                                       TSerialOpenFlags openFlags = 0);
    static CRef<CByteSource> GetSource(CVornIstream& inStream,
                                       bool deleteInStream = false);

    void Open(CByteSourceReader& reader);
    void Open(CByteSource& source);
    void Open(CVornIstream& inStream, bool deleteInStream = false);
    void Open(CVornIstream& inStream, EVornOwnership deleteInStream);
    void OpenFromBuffer(const char* buffer, size_t size);
    void Close(void);

    /// The format's own flag word, handed on to the streams that parse
    /// delayed bytes.
    int GetFlags(void) const { return m_Flags; }
    void SetFlags(int flags) { m_Flags = flags; }

    ESerialDataFormat GetDataFormat(void) const { return m_DataFormat; }

    // State, position and errors
    TFailFlags GetFailFlags(void) const { return m_Fail; }
    /// ORs the flags in (0 clears them all); returns the previous flags.
    TFailFlags SetFailFlags(TFailFlags flags, const char* message = 0);
    void ClearFailFlags(TFailFlags flags) { m_Fail &= ~flags; }
    bool fail(void) const { return m_Fail != 0; }
    bool InGoodState(void);
    Int8 GetStreamPos(void) const { return m_Input.GetStreamPosAsInt8(); }
    Int8 GetStreamOffset(void) const { return GetStreamPos(); }
    void SetStreamPos(Int8 pos);
    void SetStreamOffset(Int8 pos) { m_Input.SetStreamOffset(pos); }

    /// Throws the failure: the message is the position, ": " and the text.
    /// A zero flag only posts a trace and clears the flags.
    void ThrowError1(const CDiagCompileInfo& info, TFailFlags flags,
                     const string& message, CException* cause = 0);
    void ThrowError1(const CDiagCompileInfo& info, TFailFlags flags,
                     const char* message, CException* cause = 0);
    /// End of data met inside an object: a plain end of file between
    /// top-level objects, else an error naming the frame.
    [[noreturn]] void HandleEOF(CEofException& e);
    void Unended(const string& message);

    // Settings: Never, Always and DefValueAlways (verify) and Never and
    // Always (skip) stay in force against later setters.
    ESerialVerifyData GetVerifyData(void) const { return m_VerifyData; }
    void SetVerifyData(ESerialVerifyData verify);
    static void SetVerifyDataThread(ESerialVerifyData verify);
    static void SetVerifyDataGlobal(ESerialVerifyData verify);
    static ESerialVerifyData x_GetVerifyDataDefault(void);

    ESerialSkipUnknown GetSkipUnknownMembers(void) const { return m_SkipUnknown; }
    void SetSkipUnknownMembers(ESerialSkipUnknown skip);
    /// The setting with the default resolved.
    ESerialSkipUnknown UpdateSkipUnknownMembers(void);
    static void SetSkipUnknownThread(ESerialSkipUnknown skip);
    static void SetSkipUnknownGlobal(ESerialSkipUnknown skip);
    static ESerialSkipUnknown x_GetSkipUnknownDefault(void);

    ESerialSkipUnknown GetSkipUnknownVariants(void) const { return m_SkipUnknownVariants; }
    void SetSkipUnknownVariants(ESerialSkipUnknown skip);
    /// The setting with the default resolved.
    ESerialSkipUnknown UpdateSkipUnknownVariants(void);
    static void SetSkipUnknownVariantsThread(ESerialSkipUnknown skip);
    static void SetSkipUnknownVariantsGlobal(ESerialSkipUnknown skip);
    static ESerialSkipUnknown x_GetSkipUnknownVariantsDefault(void);

    EFixNonPrint GetFixNonPrint(void) const { return m_FixMethod; }
    void FixNonPrint(EFixNonPrint how) { m_FixMethod = how; }
    static EFixNonPrint x_GetFixCharsMethodDefault(void);

    // Other services
    void UseMemoryPool(void);
    CObjectMemoryPool* GetMemoryPool(void) const { return m_MemoryPool.GetPointerOrNull(); }
    void SetCanceledCallback(const ICanceled* callback);

    // Top-level reading
    void Read(TObjectPtr object, TTypeInfo type);
    void Read(TObjectPtr object, TTypeInfo type, ENoFileHeader);
    void Read(const CObjectInfo& object);
    void Read(const CObjectInfo& object, ENoFileHeader);
    CObjectInfo Read(TTypeInfo type);
    CObjectInfo Read(const CObjectTypeInfo& type);
    void Skip(TTypeInfo type);
    void Skip(TTypeInfo type, ENoFileHeader);
    void Skip(const CObjectTypeInfo& type);
    void SkipFileHeader(TTypeInfo type);
    /// An object of the class the header names; no end-of-read.
    CObjectInfo ReadObject(void);

    // Reading inside a value
    void ReadObject(const CObjectInfo& object);
    void ReadObject(TObjectPtr object, TTypeInfo type) { type->ReadData(*this, object); }
    void ReadSeparateObject(const CObjectInfo& object);
    void ReadExternalObject(TObjectPtr object, TTypeInfo type);
    void SkipExternalObject(TTypeInfo type);
    /// Skips through the type, or as any content when the monitored type
    /// cannot be inside.
    void SkipObject(TTypeInfo type);
    void SkipObject(const CObjectTypeInfo& type);
    void ReadClassMember(const CObjectInfoMI& member);
    void ReadChoiceVariant(const CObjectInfoCV& variant);
    void RegisterObject(TTypeInfo type);
    void RegisterObject(TObjectPtr object, TTypeInfo type);
    const CReadObjectInfo& GetRegisteredObject(TObjectIndex index);
    /// The object of the nearest enclosing class or choice frame of the type.
    TObjectPtr GetParentObjectPtr(TTypeInfo type, size_t max_depth = 1,
                                  size_t min_depth = 0) const;
    /// A bit string of a member marked compressed.
    void ReadCompressedBitString(CBitString& data);

    /// A mandatory member is absent: an error, or under a lenient verify
    /// mode a recorded failure.  False when nothing mandatory is missing.
    bool ExpectedMember(const CMemberInfo* memberInfo);
    [[noreturn]] void DuplicatedMember(const CMemberInfo* memberInfo);

    // Monitored types: skips parse only what may contain them
    void SetMonitorType(TTypeInfo type) { m_MonitorType = type; }
    void AddMonitorType(TTypeInfo type);
    void ResetMonitorType(void);
    /// Whether the type was asked to be watched on this stream.
    bool IsMonitoredType(TTypeInfo type) const;

    // Delayed reading
    void SetDelayBufferParsingPolicy(EDelayBufferParsing policy) { m_ParseDelayBuffers = policy; }
    EDelayBufferParsing GetDelayBufferParsingPolicy(void) const { return m_ParseDelayBuffers; }
    bool ShouldParseDelayBuffer(void) const;
    /// Stores the bytes recorded since StartDelayBuffer in the buffer.
    void EndDelayBuffer(CDelayBuffer& buffer, const CItemInfo* itemInfo,
                        TObjectPtr objectPtr);

    // What an element read from the stream asks of its container
    bool GetDiscardCurrObject(void) const { return m_DiscardCurrObject; }
    void SetDiscardCurrObject(bool discard = true) { m_DiscardCurrObject = discard; }

    // Path hooks of this stream: installed where the path leads
    void SetPathReadObjectHook(const string& path, CReadObjectHook* hook);
    void SetPathSkipObjectHook(const string& path, CSkipObjectHook* hook);
    void SetPathReadMemberHook(const string& path, CReadClassMemberHook* hook);
    void SetPathSkipMemberHook(const string& path, CSkipClassMemberHook* hook);
    void SetPathReadVariantHook(const string& path, CReadChoiceVariantHook* hook);
    void SetPathSkipVariantHook(const string& path, CSkipChoiceVariantHook* hook);
    bool x_HavePathHooks(void) const;
    void ResetLocalHooks(void);

    // Byte and character strings
    /// What a byte and a char block share: the stream, whether the format
    /// knows the length, and what remains (1 until a format says more).
    class CBlockBase
    {
    public:
        bool KnownLength(void) const { return m_KnownLength; }
        size_t GetExpectedLength(void) const { return m_Length; }
        void SetLength(size_t length)
        {
            m_Length = length;
            m_KnownLength = true;
        }
        /// A value of unknown length has ended.
        void EndOfBlock(void) { m_Length = 0; }
        CObjectIStream& GetStream(void) const { return m_Stream; }
    protected:
        explicit CBlockBase(CObjectIStream& in);
        ~CBlockBase(void) {}
        /// Reports a block dropped before its end.
        void x_Unended(const char* message, int subcode, const char* post);
        CObjectIStream& m_Stream;
        bool   m_KnownLength;
        bool   m_Ended;
        size_t m_Length;
    private:
        CBlockBase(const CBlockBase&) = delete;
        CBlockBase& operator=(const CBlockBase&) = delete;
    };
    class ByteBlock : public CBlockBase
    {
    public:
        explicit ByteBlock(CObjectIStream& in);
        ~ByteBlock(void);
        /// Up to `length` bytes; with `forceLength` exactly that many or a
        /// read fault.
        size_t Read(void* dst, size_t length, bool forceLength = false);
        void End(void);
    };
    class CharBlock : public CBlockBase
    {
    public:
        explicit CharBlock(CObjectIStream& in);
        ~CharBlock(void);
        size_t Read(char* dst, size_t length, bool forceLength = false);
        void End(void);
    };

    // The virtual interface, in slot order; pure ones are the formats'.
    virtual string GetStackTrace(void) const;
    virtual string GetPosition(void) const;
    virtual void ResetState(void);
    virtual bool EndOfData(void);
    /// The known types whose name the header gives; the position is kept.
    virtual TTypeInfoSet GuessDataType(const TTypeInfoSet& known_types,
                                       size_t max_length = 16,
                                       size_t max_bytes = 1024 * 1024);
    virtual string ReadFileHeader(void);
    virtual string PeekNextTypeName(void);

    virtual void ReadStd(long double& data) { data = ReadLDouble(); }
    virtual void SkipStd(const long double&) { SkipLDouble(); }
    virtual bool ReadBool(void) = 0;
    virtual void SkipBool(void) = 0;
    virtual char ReadChar(void) = 0;
    virtual void SkipChar(void) = 0;
    virtual Int1 ReadInt1(void);
    virtual Uint1 ReadUint1(void);
    virtual Int2 ReadInt2(void);
    virtual Uint2 ReadUint2(void);
    virtual Int4 ReadInt4(void);
    virtual Uint4 ReadUint4(void);
    virtual Int8 ReadInt8(void) = 0;
    virtual Uint8 ReadUint8(void) = 0;
    virtual void SkipInt1(void);
    virtual void SkipUint1(void);
    virtual void SkipInt2(void);
    virtual void SkipUint2(void);
    virtual void SkipInt4(void);
    virtual void SkipUint4(void);
    virtual void SkipInt8(void);
    virtual void SkipUint8(void);
    virtual void SkipSNumber(void) = 0;
    virtual void SkipUNumber(void) = 0;
    virtual float ReadFloat(void);
    virtual double ReadDouble(void) = 0;
    virtual void SkipFloat(void);
    virtual void SkipDouble(void);
    virtual long double ReadLDouble(void);
    virtual void SkipLDouble(void);
    virtual void SkipFNumber(void) = 0;
    virtual void ReadString(string& s, EStringType type = eStringTypeVisible) = 0;
    /// A string made to share its value with equal ones through the pool.
    virtual void ReadPackedString(string& s, CPackString& pack, EStringType type);
    virtual void SkipString(EStringType type = eStringTypeVisible) = 0;
    virtual void ReadStringStore(string& s);
    virtual void SkipStringStore(void);
    /// A new text allocated with malloc; the caller frees it.
    virtual char* ReadCString(void);
    virtual void SkipCString(void);
    virtual void ReadNull(void) = 0;
    virtual void SkipNull(void) = 0;
    virtual void ReadAnyContentObject(CAnyContentObject& obj) = 0;
    virtual void SkipAnyContentObject(void) = 0;
    virtual void SkipAnyContentVariant(void);
    virtual void ReadBitString(CBitString& obj) = 0;
    virtual void SkipBitString(void) = 0;
    virtual void SkipByteBlock(void) = 0;
    /// A new object of the declared type or of a class the data names,
    /// returned with the declared type.
    virtual TObjectTypePair ReadPointer(TTypeInfo declaredType);
    virtual void EndOfRead(void);
    virtual TEnumValueType ReadEnum(const CEnumeratedTypeValues& values) = 0;
    virtual void ReadNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                               TObjectPtr object);
    virtual void SkipNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo);
    virtual void ReadContainer(const CContainerTypeInfo* containerType,
                               TObjectPtr containerPtr);
    virtual void SkipContainer(const CContainerTypeInfo* containerType);
    virtual void ReadClassSequential(const CClassTypeInfo* classType,
                                     TObjectPtr classPtr);
    virtual void ReadClassRandom(const CClassTypeInfo* classType,
                                 TObjectPtr classPtr);
    virtual void SkipClassSequential(const CClassTypeInfo* classType);
    virtual void SkipClassRandom(const CClassTypeInfo* classType);
    virtual void ReadChoiceSimple(const CChoiceTypeInfo* choiceType,
                                  TObjectPtr choicePtr);
    virtual void SkipChoiceSimple(const CChoiceTypeInfo* choiceType);
    virtual void ReadAlias(const CAliasTypeInfo* aliasType, TObjectPtr aliasPtr);
    virtual void SkipAlias(const CAliasTypeInfo* aliasType);

    virtual void BeginNamedType(TTypeInfo namedTypeInfo);
    virtual void EndNamedType(void);
    virtual void BeginContainer(const CContainerTypeInfo* containerType) = 0;
    virtual void EndContainer(void) = 0;
    /// True while another element follows.
    virtual bool BeginContainerElement(TTypeInfo elementType) = 0;
    virtual void EndContainerElement(void);
    virtual void BeginClass(const CClassTypeInfo* classInfo) = 0;
    virtual void EndClass(void);
    /// The next member found (any order); 0 at the end of the class.
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType) = 0;
    /// The next member found, told the position expected next.
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType,
                                          TMemberIndex pos) = 0;
    virtual void EndClassMember(void);
    /// Puts back a member name that was looked at.
    virtual void UndoClassMember(void);
    virtual void BeginChoice(const CChoiceTypeInfo* choiceType);
    virtual void EndChoice(void);
    /// The index of the variant found; 0 when none.
    virtual TMemberIndex BeginChoiceVariant(const CChoiceTypeInfo* choiceType) = 0;
    virtual void EndChoiceVariant(void);
    virtual void BeginBytes(ByteBlock& block) = 0;
    virtual size_t ReadBytes(ByteBlock& block, char* dst, size_t length) = 0;
    virtual void EndBytes(const ByteBlock& block);
    virtual void BeginChars(CharBlock& block) = 0;
    virtual size_t ReadChars(CharBlock& block, char* dst, size_t length) = 0;
    virtual void EndChars(const CharBlock& block);
    virtual void StartDelayBuffer(void);
    virtual CRef<CByteSource> EndDelayBuffer(void);
    virtual EPointerType ReadPointerType(void) = 0;
    virtual TObjectIndex ReadObjectPointer(void) = 0;
    /// The class name of the object that follows.
    virtual string ReadOtherPointer(void) = 0;
    virtual void ReadOtherPointerEnd(void);
    virtual void SkipPointer(TTypeInfo declaredType);

    // Special-case records of the member being read
    ESpecialCaseRead m_SpecialCaseUsed;
    int              m_SpecialCaseToExpect;
    TConstObjectPtr  m_MemberDefault;

    // Stream-local hook sets
    CLocalHookSetBase m_ObjectHookKey;
    CLocalHookSetBase m_ClassMemberHookKey;
    CLocalHookSetBase m_ChoiceVariantHookKey;
    CLocalHookSetBase m_ObjectSkipHookKey;
    CLocalHookSetBase m_ClassMemberSkipHookKey;
    CLocalHookSetBase m_ChoiceVariantSkipHookKey;

protected:
    explicit CObjectIStream(ESerialDataFormat format);

    virtual void UnendedFrame(void);
    virtual void x_SetPathHooks(bool set);

    CIStreamBuffer m_Input;

private:
    /// The monitored type cannot be inside this type.
    bool x_SkipAsAnyContent(TTypeInfo type) const;
    TObjectPtr x_ReadNewObject(TTypeInfo type);

    bool                m_DiscardCurrObject;
    ESerialDataFormat   m_DataFormat;
    EDelayBufferParsing m_ParseDelayBuffers;
    EFixNonPrint        m_FixMethod;
    ESerialVerifyData   m_VerifyData;
    ESerialSkipUnknown  m_SkipUnknown;
    ESerialSkipUnknown  m_SkipUnknownVariants;
    std::unique_ptr<CReadObjectList> m_Objects;
    TFailFlags          m_Fail;
    int                 m_Flags;

    CStreamPathHookBase m_PathReadObjectHooks;
    CStreamPathHookBase m_PathSkipObjectHooks;
    CStreamPathHookBase m_PathReadMemberHooks;
    CStreamPathHookBase m_PathSkipMemberHooks;
    CStreamPathHookBase m_PathReadVariantHooks;
    CStreamPathHookBase m_PathSkipVariantHooks;

    CRef<CObjectMemoryPool> m_MemoryPool;
    TTypeInfo               m_MonitorType;
    std::vector<TTypeInfo>  m_ReqMonitorType;
};

} // namespace vorn

#endif
