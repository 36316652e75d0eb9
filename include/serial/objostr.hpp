#ifndef SERIAL___OBJOSTR__HPP
#define SERIAL___OBJOSTR__HPP

/// @file objostr.hpp
/// The abstract object output stream.

#include <serial/exception.hpp>
#include <serial/impl/objstack.hpp>
#include <serial/impl/hookdata.hpp>

namespace vorn {

class CBitString;
class CEnumeratedTypeValues;
class CObjectStreamCopier;
class CWriteObjectHook;
class CWriteClassMemberHook;
class CChoiceTypeInfo;
class CAliasTypeInfo;

// Seam: the output stream's frame, opening, settings and writing are not
// built yet.  This class holds what the type descriptions call: the typed
// operations (each fails as not implemented unless a format stream gives
// it), the fail flags and error function, the special-case write mode, the
// verify-data setting and the stream-local hook set.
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
    enum ESpecialCaseWrite {
        eSpecialCase_None    = 0,
        eSpecialCase_Default = 1,
        eSpecialCase_Nil     = 2,
        eSpecialCase_BigInt  = 3
    };

    explicit CObjectOStream(ESerialDataFormat format);
    virtual ~CObjectOStream(void);

    ESerialDataFormat GetDataFormat(void) const { return m_DataFormat; }
    TFailFlags GetFailFlags(void) const { return m_Fail; }
    TFailFlags SetFailFlags(TFailFlags flags, const char* message = 0);
    /// Marks a failed copy step without a diagnostic.
    TFailFlags SetFailFlagsNoError(TFailFlags flags) { return SetFailFlags(flags); }
    void ClearFailFlags(TFailFlags flags) { m_Fail &= ~flags; }

    /// Set by formats that write members holding their default value.
    bool GetWriteDefaults(void) const { return m_WriteDefaults; }
    void SetWriteDefaults(bool write) { m_WriteDefaults = write; }

    /// Throws the failure (an unassigned member as CUnassignedMember); the
    /// message is the position, ": " and the text.
    [[noreturn]] void ThrowError1(const CDiagCompileInfo& info,
                                  TFailFlags flags, const string& message,
                                  CException* cause = 0);

    virtual string GetStackTrace(void) const;
    virtual string GetPosition(void) const;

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
    bool GetFastWriteDouble(void) const { return m_FastWriteDouble; }
    ESpecialCaseWrite GetSpecialCaseWrite(void) const { return m_SpecialCaseMode; }
    void SetSpecialCaseWrite(ESpecialCaseWrite how) { m_SpecialCaseMode = how; }

    // Values
    virtual void WriteBool(bool data);
    virtual void WriteChar(char data);
    virtual void WriteInt4(Int4 data);
    virtual void WriteUint4(Uint4 data);
    virtual void WriteInt8(Int8 data);
    virtual void WriteUint8(Uint8 data);
    virtual void WriteFloat(float data);
    virtual void WriteDouble(double data);
    virtual void WriteLDouble(long double data);
    virtual void WriteString(const string& s, EStringType type = eStringTypeVisible);
    virtual void WriteStringStore(const string& s);
    virtual void WriteCString(const char* s);
    virtual void WriteBitString(const CBitString& obj);
    virtual void WriteNull(void);
    virtual void WriteEnum(const CEnumeratedTypeValues& values,
                           TEnumValueType value);

    virtual void CopyString(CObjectIStream& in, EStringType type = eStringTypeVisible);
    virtual void CopyStringStore(CObjectIStream& in);
    virtual void CopyBitString(CObjectIStream& in);
    virtual void CopyEnum(const CEnumeratedTypeValues& values,
                          CObjectIStream& in);

    // Structures
    virtual void WriteClass(const CClassTypeInfo* classType,
                            TConstObjectPtr classPtr);
    virtual void CopyClassRandom(const CClassTypeInfo* classType,
                                 CObjectStreamCopier& copier);
    virtual void CopyClassSequential(const CClassTypeInfo* classType,
                                     CObjectStreamCopier& copier);
    virtual void WriteAlias(const CAliasTypeInfo* aliasType, TConstObjectPtr aliasPtr);
    virtual void CopyAlias(const CAliasTypeInfo* aliasType, CObjectStreamCopier& copier);
    virtual void WriteNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                                TConstObjectPtr object);
    virtual void CopyNamedType(TTypeInfo namedTypeInfo, TTypeInfo typeInfo,
                               CObjectStreamCopier& copier);
    virtual void WriteClassMember(const CMemberId& memberId, TTypeInfo memberType,
                                  TConstObjectPtr memberPtr);
    virtual void WriteClassMemberSpecialCase(const CMemberId& memberId,
                                             TTypeInfo memberType,
                                             TConstObjectPtr memberPtr,
                                             ESpecialCaseWrite how);
    virtual void WriteContainer(const CContainerTypeInfo* containerType,
                                TConstObjectPtr containerPtr);
    virtual void CopyContainer(const CContainerTypeInfo* containerType,
                               CObjectStreamCopier& copier);
    virtual void WritePointer(TConstObjectPtr object, TTypeInfo declaredType);
    virtual void WriteNullPointer(void) { WriteNull(); }

    // Around a top-level object
    virtual void WriteFileHeader(TTypeInfo type);
    virtual void WriteSeparator(void);
    virtual void EndOfWrite(void);

    // Choices
    virtual void BeginChoice(const CChoiceTypeInfo* choiceType);
    virtual void BeginChoiceVariant(const CChoiceTypeInfo* choiceType,
                                    const CMemberId& id);
    virtual void EndChoiceVariant(void);
    virtual void EndChoice(void);
    virtual void CopyChoice(const CChoiceTypeInfo* choiceType,
                            CObjectStreamCopier& copier);
    // Object registry; collection is off in this system
    void RegisterObject(TTypeInfo /*typeInfo*/) {}

    /// A value handled as an object of its own.
    void WriteExternalObject(TConstObjectPtr object, TTypeInfo typeInfo);

    // Byte strings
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
    virtual void BeginBytes(const ByteBlock& block);
    virtual void WriteBytes(const ByteBlock& block, const char* bytes,
                            size_t length);
    virtual void EndBytes(const ByteBlock& block);

    // Stream-local hook sets
    CLocalHookSetBase m_ObjectHookKey;
    CLocalHookSetBase m_ClassMemberHookKey;
    CLocalHookSetBase m_ChoiceVariantHookKey;

    // Path hooks of this stream: installed where the path leads
    void SetPathWriteObjectHook(const string& path, CWriteObjectHook* hook);
    void SetPathWriteMemberHook(const string& path, CWriteClassMemberHook* hook);

protected:
    virtual void x_SetPathHooks(bool set);
    virtual void UnendedFrame(void);

private:
    CStreamPathHookBase m_PathWriteObjectHooks;
    CStreamPathHookBase m_PathWriteMemberHooks;
    ESerialDataFormat m_DataFormat;
    TFailFlags        m_Fail;
    ESerialVerifyData m_VerifyData;
    EFixNonPrint      m_FixMethod;
    bool              m_FastWriteDouble;
    ESpecialCaseWrite m_SpecialCaseMode;
    bool              m_WriteDefaults;
};

} // namespace vorn

#endif
