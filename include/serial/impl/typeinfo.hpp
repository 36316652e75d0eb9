/*
 * Defines the common base through which a value of any described type is created, compared,
 * assigned, read, written, skipped and copied by code that does not know its C++ type. Value
 * operations are virtual, while stream operations go through four slots that each offer a default
 * and a current function. ReadData, WriteData, SkipData and CopyData call the current function,
 * and the Default forms call the default one. Objects travel as untyped pointers, so each must be
 * passed to the description of its own type. Lazy creation and hook changes are guarded by one
 * recursive mutex.
 */
#ifndef SERIAL___IMPL___TYPEINFO__HPP
#define SERIAL___IMPL___TYPEINFO__HPP

/// @file typeinfo.hpp
/// The root of every run-time type description.

#include <corelib/vornmtx.hpp>
#include <serial/serialdef.hpp>
#include <serial/impl/hookdata.hpp>
#include <memory>

namespace vorn {

class CReadObjectHook;
class CWriteObjectHook;
class CSkipObjectHook;
class CCopyObjectHook;
class CObject;

enum ETypeFamily {
    eTypeFamilyPrimitive = 0,
    eTypeFamilyClass     = 1,
    eTypeFamilyChoice    = 2,
    eTypeFamilyContainer = 3,
    eTypeFamilyPointer   = 4
};

// Three answers are needed because types can refer to themselves. When a node type points to its
// own type, the search meets the node again before the first question is settled; answering no
// there would present an unfinished search as a result.
enum EMayContainType {
    eMayContainNo        = 0,
    /// Undecided: the same question is being answered further up.
    eMayContainRecursion = 1,
    eMayContainYes       = 2
};

// A separate unset value distinguishes a type for which nothing was chosen from one explicitly
// made unqualified, which a bool could not do.
enum ENsQualifiedMode {
    eNsQualifiedNotSet = 0,
    eNsUnqualified     = 1,
    eNsQualified       = 2
};

class CAsnBinaryDefs
{
public:
    // The class fills the top two bits of a BER identifier byte and the constructed flag the next
    // one, so the values combine by OR with a small tag number. A constructed context-specific tag
    // 3 gives 0x80 + 0x20 + 3 = 0xA3.
    enum ETagClass {
        eUniversal       = 0x00,
        eApplication     = 0x40,
        eContextSpecific = 0x80,
        ePrivate         = 0xC0
    };
    enum ETagType {
        eExplicit  = 0,
        eImplicit  = 1,
        eAutomatic = 2
    };
    enum ETagConstructed {
        ePrimitive   = 0x00,
        eConstructed = 0x20
    };
    typedef int TLongTag;
};

// Receives the description as well, so one function can serve several types. The pool may be null,
// as it is by default in CTypeInfo::Create.
typedef TObjectPtr (*TTypeCreate)(TTypeInfo type, CObjectMemoryPool* pool);
typedef void (*TTypeReadFunction)(CObjectIStream& in, TTypeInfo type,
                                  TObjectPtr object);
typedef void (*TTypeWriteFunction)(CObjectOStream& out, TTypeInfo type,
                                   TConstObjectPtr object);
// Takes no object, because skipping consumes input without storing a value. The copy function
// likewise works only from its copier.
typedef void (*TTypeSkipFunction)(CObjectIStream& in, TTypeInfo type);
typedef void (*TTypeCopyFunction)(CObjectStreamCopier& copier,
                                  TTypeInfo type);


/// XML namespace data of a description.
class CNamespaceInfoItem
{
public:
    CNamespaceInfoItem(void) : m_NsPrefixSet(false), m_NsQualified(eNsQualifiedNotSet) {}
    virtual ~CNamespaceInfoItem(void) {}

    bool HasNamespaceName(void) const { return !m_NsName.empty(); }
    const string& GetNamespaceName(void) const { return m_NsName; }
    void SetNamespaceName(const string& name) { m_NsName = name; }
    bool HasNamespacePrefix(void) const { return m_NsPrefixSet; }
    const string& GetNamespacePrefix(void) const { return m_NsPrefix; }
    void SetNamespacePrefix(const string& prefix)
    {
        m_NsPrefix = prefix;
        // An empty prefix counts as none: after setting "" HasNamespacePrefix returns false again.
        m_NsPrefixSet = !prefix.empty();
    }
    ENsQualifiedMode IsNsQualified(void) const { return m_NsQualified; }
    // Once called, the mode is one of the two explicit values; this setter cannot bring back
    // eNsQualifiedNotSet.
    void SetNsQualified(bool qualified)
    { m_NsQualified = qualified ? eNsQualified : eNsUnqualified; }

private:
    string           m_NsName;
    string           m_NsPrefix;
    bool             m_NsPrefixSet;
    ENsQualifiedMode m_NsQualified;
};


class CTypeInfo
{
protected:
    CTypeInfo(ETypeFamily family, size_t size);
    CTypeInfo(ETypeFamily family, size_t size, const char* name);
    CTypeInfo(ETypeFamily family, size_t size, const string& name);
public:
    typedef CAsnBinaryDefs::ETagClass       ETagClass;
    typedef CAsnBinaryDefs::ETagType        ETagType;
    typedef CAsnBinaryDefs::ETagConstructed ETagConstructed;

    virtual ~CTypeInfo(void);

    ETypeFamily GetTypeFamily(void) const { return m_TypeFamily; }
    // The size of the C++ object itself, such as sizeof of a container, without what it holds on
    // the heap.
    size_t GetSize(void) const { return m_Size; }

    // Names
    const string& GetName(void) const;
    virtual const string& GetModuleName(void) const;
    const string& GetInternalName(void) const;
    const string& GetInternalModuleName(void) const;
    // This and the next accessor return the stored strings without looking at the internal flag.
    const string& GetAccessName(void) const { return m_Name; }
    const string& GetAccessModuleName(void) const { return m_ModuleName; }
    void SetModuleName(const string& name);
    void SetModuleName(const char* name);
    void SetInternalName(const string& name);
    bool IsInternal(void) const { return m_IsInternal; }

    // XML namespace; changeable through a constant description
    bool HasNamespaceName(void) const;
    const string& GetNamespaceName(void) const;
    // Constant because it changes only the mutable namespace item. The returned description allows
    // calls to be chained.
    const CTypeInfo* SetNamespaceName(const string& name) const;
    bool HasNamespacePrefix(void) const;
    const string& GetNamespacePrefix(void) const;
    void SetNamespacePrefix(const string& prefix) const;
    ENsQualifiedMode IsNsQualified(void) const;
    const CTypeInfo* SetNsQualified(bool qualified) const;

    Int8 GetCodeVersion(void) const { return m_CodeVersion; }
    void SetCodeVersion(Int8 version) { m_CodeVersion = version; }
    Uint4 GetDataSpec(void) const { return m_DataSpec; }
    void SetDataSpec(Uint4 spec) { m_DataSpec = spec; }

    bool IsCObject(void) const { return m_IsCObject; }

    // Tags
    int GetTag(void) const { return m_Tag; }
    // Zero is a valid tag, so only a negative number means that no tag is set.
    bool HasTag(void) const { return m_Tag >= 0; }
    ETagClass GetTagClass(void) const { return m_TagClass; }
    ETagType GetTagType(void) const { return m_TagType; }
    ETagConstructed GetTagConstructed(void) const { return m_TagConstructed; }
    // True for eImplicit alone; eAutomatic, the default in SetTag, does not count as implicit.
    bool IsTagImplicit(void) const { return m_TagType == CAsnBinaryDefs::eImplicit; }
    bool IsTagConstructed(void) const
    { return m_TagConstructed == CAsnBinaryDefs::eConstructed; }
    virtual const CTypeInfo* SetTag(int tag,
                                    ETagClass tagclass = CAsnBinaryDefs::eUniversal,
                                    ETagType tagtype = CAsnBinaryDefs::eAutomatic);

    // Objects
    TObjectPtr Create(CObjectMemoryPool* pool = 0) const
    { return m_CreateFunction(this, pool); }
    virtual void Delete(TObjectPtr object) const;
    virtual void DeleteExternalObjects(TObjectPtr object) const;
    virtual bool IsDefault(TConstObjectPtr object) const = 0;
    virtual bool Equals(TConstObjectPtr a, TConstObjectPtr b,
                        ESerialRecursionMode how = eRecursionDeep) const = 0;
    virtual void SetDefault(TObjectPtr dst) const = 0;
    virtual void Assign(TObjectPtr dst, TConstObjectPtr src,
                        ESerialRecursionMode how = eRecursionDeep) const = 0;
    virtual const CObject* GetCObjectPtr(TConstObjectPtr object) const;
    virtual TTypeInfo GetRealTypeInfo(TConstObjectPtr object) const;
    virtual bool IsParentClassOf(const CClassTypeInfo* classInfo) const;
    virtual bool IsType(TTypeInfo type) const;
    virtual EMayContainType GetMayContainType(TTypeInfo type) const;
    // Folds the undecided answer into false. Code that takes part in the recursion must call
    // GetMayContainType instead, or it loses the difference between no and not yet known.
    bool MayContainType(TTypeInfo type) const
    { return GetMayContainType(type) == eMayContainYes; }

    // Function table
    void SetCreateFunction(TTypeCreate func) { m_CreateFunction = func; }
    void SetReadFunction(TTypeReadFunction func);
    void SetWriteFunction(TTypeWriteFunction func);
    void SetSkipFunction(TTypeSkipFunction func);
    void SetCopyFunction(TTypeCopyFunction func);
    // Returns the default function although its name does not say so; GetCurrentReadFunction gives
    // the one that ReadData calls.
    TTypeReadFunction GetReadFunction(void) const
    { return m_ReadHookData.GetDefaultFunction(); }
    TTypeReadFunction GetCurrentReadFunction(void) const
    { return m_ReadHookData.GetCurrentFunction(); }
    TTypeWriteFunction GetCurrentWriteFunction(void) const
    { return m_WriteHookData.GetCurrentFunction(); }
    TTypeSkipFunction GetCurrentSkipFunction(void) const
    { return m_SkipHookData.GetCurrentFunction(); }
    TTypeCopyFunction GetCurrentCopyFunction(void) const
    { return m_CopyHookData.GetCurrentFunction(); }

    // The function is looked up on each call, so a change of the slot takes effect with the next
    // object and callers need not keep a function pointer.
    void ReadData(CObjectIStream& in, TObjectPtr object) const
    { m_ReadHookData.GetCurrentFunction()(in, this, object); }
    void WriteData(CObjectOStream& out, TConstObjectPtr object) const
    { m_WriteHookData.GetCurrentFunction()(out, this, object); }
    void SkipData(CObjectIStream& in) const
    { m_SkipHookData.GetCurrentFunction()(in, this); }
    void CopyData(CObjectStreamCopier& copier) const
    { m_CopyHookData.GetCurrentFunction()(copier, this); }
    // Passes over the current function, which lets a read hook do the ordinary reading without
    // entering itself again. Only the slot of this description is bypassed. The other three
    // Default methods work in the same way.
    void DefaultReadData(CObjectIStream& in, TObjectPtr object) const
    { m_ReadHookData.GetDefaultFunction()(in, this, object); }
    void DefaultWriteData(CObjectOStream& out, TConstObjectPtr object) const
    { m_WriteHookData.GetDefaultFunction()(out, this, object); }
    void DefaultSkipData(CObjectIStream& in) const
    { m_SkipHookData.GetDefaultFunction()(in, this); }
    void DefaultCopyData(CObjectStreamCopier& copier) const
    { m_CopyHookData.GetDefaultFunction()(copier, this); }

    // Type-level hooks
    void SetGlobalReadHook(CReadObjectHook* hook);
    void ResetGlobalReadHook(void);
    // A local hook belongs to the one stream given, while the global form names no stream.
    void SetLocalReadHook(CObjectIStream& in, CReadObjectHook* hook);
    void ResetLocalReadHook(CObjectIStream& in);
    void SetPathReadHook(CObjectIStream* in, const string& path,
                         CReadObjectHook* hook);

    void SetGlobalWriteHook(CWriteObjectHook* hook);
    void ResetGlobalWriteHook(void);
    void SetLocalWriteHook(CObjectOStream& out, CWriteObjectHook* hook);
    void ResetLocalWriteHook(CObjectOStream& out);
    void SetPathWriteHook(CObjectOStream* out, const string& path,
                          CWriteObjectHook* hook);

    // Skipping has local and path hooks but no global setter, unlike reading, writing and copying.
    void SetLocalSkipHook(CObjectIStream& in, CSkipObjectHook* hook);
    void ResetLocalSkipHook(CObjectIStream& in);
    void SetPathSkipHook(CObjectIStream* in, const string& path,
                         CSkipObjectHook* hook);

    void SetGlobalCopyHook(CCopyObjectHook* hook);
    void ResetGlobalCopyHook(void);
    void SetLocalCopyHook(CObjectStreamCopier& copier, CCopyObjectHook* hook);
    void ResetLocalCopyHook(CObjectStreamCopier& copier);
    void SetPathCopyHook(CObjectStreamCopier* copier, const string& path,
                         CCopyObjectHook* hook);

protected:
    void SetTagConstructed(ETagConstructed constructed)
    { m_TagConstructed = constructed; }
    void SetCObject(bool is_cobject) { m_IsCObject = is_cobject; }

private:
    // Descriptions are shared by pointer, and a copy would be a second description of the same
    // type with hook slots of its own.
    CTypeInfo(const CTypeInfo&) = delete;
    CTypeInfo& operator=(const CTypeInfo&) = delete;

    void x_Init(void);
    CNamespaceInfoItem& x_CreateInfoItemIfNeeded(void) const;

    ETypeFamily m_TypeFamily;
    size_t      m_Size;
    string      m_Name;
    string      m_ModuleName;
    // Mutable so that the constant namespace setters can create and fill it; the description owns
    // the item.
    mutable std::unique_ptr<CNamespaceInfoItem> m_InfoItem;
    Int8        m_CodeVersion;
    Uint4       m_DataSpec;
    bool        m_IsCObject;
    bool        m_IsInternal;
    int             m_Tag;
    ETagClass       m_TagClass;
    ETagType        m_TagType;
    ETagConstructed m_TagConstructed;

    // A bare pointer and not a hook slot, so creation has no hooks. Create calls it without a null
    // check, which means it must be set before the first object is made.
    TTypeCreate                    m_CreateFunction;
    // Each slot keeps a default and a current function. Replacing the current one leaves the
    // default reachable through the Default methods.
    CHookData<TTypeReadFunction>   m_ReadHookData;
    CHookData<TTypeWriteFunction>  m_WriteHookData;
    CHookData<TTypeSkipFunction>   m_SkipHookData;
    CHookData<TTypeCopyFunction>   m_CopyHookData;

    // Gives the hook-aware functions access to the private slots above.
    friend class CTypeInfoFunctions;
};


/// The hook-aware functions of the type-level slots.
class CTypeInfoFunctions
{
public:
    // The signatures match the slot function types, so these can stand in a slot as its function.
    // They are static and get the description as an argument, through which they reach its hooks.
    static void ReadWithHook(CObjectIStream& in, TTypeInfo type,
                             TObjectPtr object);
    static void WriteWithHook(CObjectOStream& out, TTypeInfo type,
                              TConstObjectPtr object);
    static void SkipWithHook(CObjectIStream& in, TTypeInfo type);
    static void CopyWithHook(CObjectStreamCopier& copier, TTypeInfo type);
};


/// The process-wide recursive mutex that guards lazy creation of
/// descriptions, resolution of type references and every hook change.
SSystemMutex& GetTypeInfoMutex(void);

} // namespace vorn

#endif
