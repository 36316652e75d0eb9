#ifndef SERIAL___OBJISTR__HPP
#define SERIAL___OBJISTR__HPP

/// @file objistr.hpp
/// The abstract object input stream.

#include <serial/exception.hpp>
#include <serial/impl/objstack.hpp>
#include <serial/impl/hookdata.hpp>
#include <set>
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

// Seam: the input stream's frame, opening, settings, reading and skipping
// are not built yet.  This class holds what the type descriptions call: the
// typed operations (each fails as not implemented unless a format stream
// gives it), the fail flags and error function, the special-case records,
// the stream-local hook sets and the monitored types.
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

    explicit CObjectIStream(ESerialDataFormat format);
    virtual ~CObjectIStream(void);

    /// A new stream of the format, not yet opened; the caller owns it.
    static CObjectIStream* Create(ESerialDataFormat format);
    /// A new stream of the format reading the source.
    static CObjectIStream* Create(ESerialDataFormat format, CByteSource& source);

    /// The format's own flag word, handed on to the streams that parse
    /// delayed bytes.
    int GetFlags(void) const { return m_Flags; }
    void SetFlags(int flags) { m_Flags = flags; }

    ESerialDataFormat GetDataFormat(void) const { return m_DataFormat; }
    TFailFlags GetFailFlags(void) const { return m_Fail; }
    TFailFlags SetFailFlags(TFailFlags flags, const char* message = 0);
    void ClearFailFlags(TFailFlags flags) { m_Fail &= ~flags; }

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

    static void SetSkipUnknownVariantsThread(ESerialSkipUnknown skip);
    static void SetSkipUnknownVariantsGlobal(ESerialSkipUnknown skip);
    static ESerialSkipUnknown x_GetSkipUnknownVariantsDefault(void);

    EFixNonPrint GetFixNonPrint(void) const { return m_FixMethod; }
    void FixNonPrint(EFixNonPrint how) { m_FixMethod = how; }
    static EFixNonPrint x_GetFixCharsMethodDefault(void);

    /// A mandatory member is absent: an error, or under a lenient verify
    /// mode a recorded failure.  False when nothing mandatory is missing.
    bool ExpectedMember(const CMemberInfo* memberInfo);
    /// Skips through the type, or as any content when a monitored type
    /// cannot be inside.
    void SkipObject(TTypeInfo typeInfo);
    virtual void SkipAnyContentObject(void);

    /// Throws the failure: the message is the position, ": " and the text.
    [[noreturn]] void ThrowError1(const CDiagCompileInfo& info,
                                  TFailFlags flags, const string& message,
                                  CException* cause = 0);

    virtual string GetStackTrace(void) const;
    virtual string GetPosition(void) const;

    // Values
    virtual bool ReadBool(void);
    virtual char ReadChar(void);
    virtual Int1 ReadInt1(void);
    virtual Uint1 ReadUint1(void);
    virtual Int2 ReadInt2(void);
    virtual Uint2 ReadUint2(void);
    virtual Int4 ReadInt4(void);
    virtual Uint4 ReadUint4(void);
    virtual Int8 ReadInt8(void);
    virtual Uint8 ReadUint8(void);
    virtual float ReadFloat(void);
    virtual double ReadDouble(void);
    virtual long double ReadLDouble(void);
    virtual void ReadStd(long double& data) { data = ReadLDouble(); }
    virtual void ReadString(string& s, EStringType type = eStringTypeVisible);
    virtual void ReadStringStore(string& s);
    /// A string made to share its value with equal ones through the pool.
    virtual void ReadPackedString(string& s, CPackString& pack, EStringType type);
    /// A new text allocated with malloc; the caller owns it.
    virtual char* ReadCString(void);
    virtual void ReadBitString(CBitString& obj);
    virtual void ReadNull(void);
    virtual TEnumValueType ReadEnum(const CEnumeratedTypeValues& values);

    virtual void SkipBool(void);
    virtual void SkipChar(void);
    virtual void SkipInt1(void);
    virtual void SkipUint1(void);
    virtual void SkipInt2(void);
    virtual void SkipUint2(void);
    virtual void SkipInt4(void);
    virtual void SkipUint4(void);
    virtual void SkipInt8(void);
    virtual void SkipUint8(void);
    virtual void SkipFloat(void);
    virtual void SkipDouble(void);
    virtual void SkipLDouble(void);
    virtual void SkipStd(const long double&) { SkipLDouble(); }
    virtual void SkipString(EStringType type = eStringTypeVisible);
    virtual void SkipStringStore(void);
    virtual void SkipCString(void);
    virtual void SkipBitString(void);
    virtual void SkipNull(void);

    // Structures
    virtual void ReadClassSequential(const CClassTypeInfo* classType,
                                     TObjectPtr classPtr);
    virtual void ReadClassRandom(const CClassTypeInfo* classType,
                                 TObjectPtr classPtr);
    virtual void SkipClassSequential(const CClassTypeInfo* classType);
    virtual void SkipClassRandom(const CClassTypeInfo* classType);
    virtual void ReadAlias(const CAliasTypeInfo* aliasType, TObjectPtr aliasPtr);
    virtual void SkipAlias(const CAliasTypeInfo* aliasType);
    virtual void ReadNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                               TObjectPtr object);
    virtual void SkipNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo);
    virtual void ReadContainer(const CContainerTypeInfo* containerType,
                               TObjectPtr containerPtr);
    virtual void SkipContainer(const CContainerTypeInfo* containerType);
    /// A new object of the declared type (or of the type the data names).
    virtual TObjectPtr ReadPointer(TTypeInfo declaredType);
    virtual void SkipPointer(TTypeInfo declaredType);

    // Around a top-level object
    virtual void SkipFileHeader(TTypeInfo type);
    virtual void EndOfRead(void);

    // Choices
    virtual void BeginChoice(const CChoiceTypeInfo* choiceType);
    /// The index of the variant found in the data; 0 when none or unknown.
    virtual TMemberIndex BeginChoiceVariant(const CChoiceTypeInfo* choiceType);
    virtual void EndChoiceVariant(void);
    virtual void EndChoice(void);
    virtual void SkipAnyContentVariant(void);
    /// The whole choice at once, for formats that can do it more directly.
    virtual void ReadChoiceSimple(const CChoiceTypeInfo* choiceType,
                                  TObjectPtr choicePtr);
    virtual void SkipChoiceSimple(const CChoiceTypeInfo* choiceType);
    /// A value handled as an object of its own.
    void ReadExternalObject(TObjectPtr object, TTypeInfo typeInfo);
    void SkipExternalObject(TTypeInfo typeInfo);
    CObjectMemoryPool* GetMemoryPool(void) const { return 0; }

    ESerialSkipUnknown GetSkipUnknownVariants(void) const { return m_SkipUnknownVariants; }
    void SetSkipUnknownVariants(ESerialSkipUnknown skip);
    /// The setting with the default resolved.
    ESerialSkipUnknown UpdateSkipUnknownVariants(void);

    // Byte strings
    class ByteBlock
    {
    public:
        explicit ByteBlock(CObjectIStream& in);
        ~ByteBlock(void);
        bool KnownLength(void) const { return m_KnownLength; }
        size_t GetExpectedLength(void) const { return m_Length; }
        void SetLength(size_t length)
        {
            m_Length = length;
            m_KnownLength = true;
        }
        void EndOfBlock(void) { m_Length = 0; }
        /// Up to `length` bytes (fewer only when `forceLength` is false).
        size_t Read(void* dst, size_t length, bool forceLength = false);
        void End(void);
        CObjectIStream& GetStream(void) const { return m_Stream; }
    private:
        ByteBlock(const ByteBlock&) = delete;
        ByteBlock& operator=(const ByteBlock&) = delete;
        CObjectIStream& m_Stream;
        bool   m_KnownLength;
        bool   m_Ended;
        size_t m_Length;
    };
    virtual void BeginBytes(ByteBlock& block);
    virtual size_t ReadBytes(ByteBlock& block, char* dst, size_t length);
    virtual void EndBytes(const ByteBlock& block);
    virtual void SkipByteBlock(void);

    // What an element read from the stream asks of its container
    bool GetDiscardCurrObject(void) const { return m_DiscardCurrObject; }
    void SetDiscardCurrObject(bool discard = true) { m_DiscardCurrObject = discard; }

    // Types with a local skip hook
    void AddMonitorType(TTypeInfo type);
    bool IsMonitoredType(TTypeInfo type) const
    { return m_MonitorTypes.count(type) != 0; }

    // Path hooks of this stream: installed where the path leads
    void SetPathReadObjectHook(const string& path, CReadObjectHook* hook);
    void SetPathSkipObjectHook(const string& path, CSkipObjectHook* hook);
    void SetPathReadMemberHook(const string& path, CReadClassMemberHook* hook);
    void SetPathSkipMemberHook(const string& path, CSkipClassMemberHook* hook);

    // Object registry; collection is off in this system
    void RegisterObject(TTypeInfo /*typeInfo*/) {}
    void RegisterObject(TObjectPtr /*object*/, TTypeInfo /*typeInfo*/) {}

    // Special-case records of the value being read
    ESpecialCaseRead m_SpecialCaseUsed;
    int              m_SpecialCaseToExpect;
    TConstObjectPtr  m_MemberDefault;

    // Stream-local hook sets
    CLocalHookSetBase m_ObjectHookKey;
    CLocalHookSetBase m_ClassMemberHookKey;
    CLocalHookSetBase m_ObjectSkipHookKey;
    CLocalHookSetBase m_ClassMemberSkipHookKey;
    CLocalHookSetBase m_ChoiceVariantHookKey;
    CLocalHookSetBase m_ChoiceVariantSkipHookKey;

protected:
    virtual void x_SetPathHooks(bool set);
    virtual void UnendedFrame(void);

private:
    CStreamPathHookBase m_PathReadObjectHooks;
    CStreamPathHookBase m_PathSkipObjectHooks;
    CStreamPathHookBase m_PathReadMemberHooks;
    CStreamPathHookBase m_PathSkipMemberHooks;

    ESerialDataFormat   m_DataFormat;
    TFailFlags          m_Fail;
    ESerialVerifyData   m_VerifyData;
    bool                m_DiscardCurrObject;
    int                 m_Flags;
    ESerialSkipUnknown  m_SkipUnknown;
    ESerialSkipUnknown  m_SkipUnknownVariants;
    EFixNonPrint        m_FixMethod;
    std::set<TTypeInfo> m_MonitorTypes;
};

} // namespace vorn

#endif
