/*
 * Gives access to data whose C++ type is known only at run time, by pairing a description with an
 * address. The handles build on each other: a description alone, then a read-only object, then a
 * writable one. A handle hands out iterators over members, variants or elements, and dereferencing
 * these gives new handles, so a caller can descend through a whole object without knowing its
 * classes. Member and variant iterators are an index into a description, while element iterators
 * carry a container record. Constness of a writable handle does not protect the object, since its
 * setters are const methods.
 */
#ifndef SERIAL___OBJECTINFO__HPP
#define SERIAL___OBJECTINFO__HPP

/// @file objectinfo.hpp
/// Handles that pair a type description with an object in memory, and the
/// iterators over members, variants and elements built on them.

#include <corelib/vornobj.hpp>
#include <serial/impl/typeinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <utility>
#include <vector>

namespace vorn {

class CEnumeratedTypeValues;
class CClassTypeInfoBase;
class CClassTypeInfo;
class CChoiceTypeInfo;
class CContainerTypeInfo;
class CPointerTypeInfo;
class CItemInfo;
class CMemberInfo;
class CVariantInfo;
class CBitString;
class CAnyContentObject;
// Handles return these iterators by value and the iterators store handles by value, so neither
// group can be completed first. Declarations suffice here because a method may be declared with an
// incomplete return type.
class CObjectTypeInfoMI;
class CObjectTypeInfoVI;
class CConstObjectInfoMI;
class CObjectInfoMI;
class CConstObjectInfoCV;
class CObjectInfoCV;
class CConstObjectInfoEI;
class CObjectInfoEI;
class CReadObjectHook;
class CWriteObjectHook;
class CSkipObjectHook;
class CCopyObjectHook;
class CReadClassMemberHook;
class CWriteClassMemberHook;
class CSkipClassMemberHook;
class CCopyClassMemberHook;
class CReadChoiceVariantHook;
class CWriteChoiceVariantHook;
class CSkipChoiceVariantHook;
class CCopyChoiceVariantHook;
class CEnumeratedTypeInfo;

/// A type description alone.  Family accessors fail with "wrong type
/// family" when the type is of another family.
class CObjectTypeInfo
{
public:
    // Not explicit, so a bare description pointer can be passed wherever a handle is expected.
    // Without an argument the handle is empty and tests false.
    CObjectTypeInfo(TTypeInfo type = 0) : m_TypeInfo(type) {}

    TTypeInfo GetTypeInfo(void) const { return m_TypeInfo; }
    ETypeFamily GetTypeFamily(void) const;
    // Asks only whether there is a description. CConstObjectInfo hides this with a test of its
    // object, so a handle with a type and a null object is true when seen as a CObjectTypeInfo and
    // false as a CConstObjectInfo.
    explicit operator bool(void) const { return m_TypeInfo != 0; }
    // Compares the addresses of the descriptions, not their contents. The object handles inherit
    // this operator unchanged, so two handles to different objects of one type compare equal.
    bool operator==(const CObjectTypeInfo& type) const
    { return m_TypeInfo == type.m_TypeInfo; }
    bool operator!=(const CObjectTypeInfo& type) const
    { return m_TypeInfo != type.m_TypeInfo; }

    /// Fails with "wrong type family" unless the type is of `family`.
    void CheckTypeFamily(ETypeFamily family) const;

    const CPrimitiveTypeInfo* GetPrimitiveTypeInfo(void) const;
    const CEnumeratedTypeInfo* GetEnumeratedTypeInfo(void) const;
    const CClassTypeInfo* GetClassTypeInfo(void) const;
    const CChoiceTypeInfo* GetChoiceTypeInfo(void) const;
    const CContainerTypeInfo* GetContainerTypeInfo(void) const;
    const CPointerTypeInfo* GetPointerTypeInfo(void) const;

    EPrimitiveValueType GetPrimitiveValueType(void) const;
    bool IsPrimitiveValueSigned(void) const;
    const CEnumeratedTypeValues& GetEnumeratedTypeValues(void) const;
    CObjectTypeInfo GetElementType(void) const;
    CObjectTypeInfo GetPointedType(void) const;

    CObjectTypeInfoMI BeginMembers(void) const;
    CObjectTypeInfoVI BeginVariants(void) const;
    TMemberIndex FindMemberIndex(const string& name) const;
    TMemberIndex FindMemberIndex(int tag) const;
    TMemberIndex FindVariantIndex(const string& name) const;
    TMemberIndex FindVariantIndex(int tag) const;

    /// The universal tag number the type carries of itself; 0 when none.
    int GetASNTag(void) const;
    /// Whether the type can have produced the tag pattern: triples of
    /// (level, context tag, universal tag) read from `position` on, which
    /// it advances.
    bool MatchPattern(const std::vector<int>& pattern, size_t& position,
                      int depth, const CItemInfo* item = 0) const;

    // Hooks of the type
    void SetLocalReadHook(CObjectIStream& in, CReadObjectHook* hook) const;
    // The setters are const because the handle itself stays as it is. The hook concerns the type,
    // so it also acts on work started through other handles of that type.
    void SetGlobalReadHook(CReadObjectHook* hook) const;
    void ResetLocalReadHook(CObjectIStream& in) const;
    void ResetGlobalReadHook(void) const;
    void SetPathReadHook(CObjectIStream* in, const string& path,
                         CReadObjectHook* hook) const;
    void SetLocalWriteHook(CObjectOStream& out, CWriteObjectHook* hook) const;
    void SetGlobalWriteHook(CWriteObjectHook* hook) const;
    void ResetLocalWriteHook(CObjectOStream& out) const;
    void ResetGlobalWriteHook(void) const;
    void SetPathWriteHook(CObjectOStream* out, const string& path,
                          CWriteObjectHook* hook) const;
    // Skip hooks exist in local and path form only. The member and variant iterators below have no
    // global skip hook either.
    void SetLocalSkipHook(CObjectIStream& in, CSkipObjectHook* hook) const;
    void ResetLocalSkipHook(CObjectIStream& in) const;
    void SetPathSkipHook(CObjectIStream* in, const string& path,
                         CSkipObjectHook* hook) const;
    void SetLocalCopyHook(CObjectStreamCopier& copier, CCopyObjectHook* hook) const;
    void SetGlobalCopyHook(CCopyObjectHook* hook) const;
    void ResetLocalCopyHook(CObjectStreamCopier& copier) const;
    void ResetGlobalCopyHook(void) const;
    void SetPathCopyHook(CObjectStreamCopier* copier, const string& path,
                         CCopyObjectHook* hook) const;

protected:
    // Protected together with SetTypeInfo: in a derived handle the type describes the object held
    // there, and outside code changing one without the other would have the memory read as the
    // wrong type.
    void ResetTypeInfo(void) { m_TypeInfo = 0; }
    void SetTypeInfo(TTypeInfo type) { m_TypeInfo = type; }

private:
    // Not owned. The description has to outlive the handle.
    TTypeInfo m_TypeInfo;
};


/// A type and a read-only object.  The handle keeps a reference-counted
/// object alive while it exists; a null object makes an empty handle.
class CConstObjectInfo : public CObjectTypeInfo
{
public:
    // Templates use this name to take the pointer type that fits the handle, as CBeginInfo does
    // for its root object. CObjectInfo redefines it with the writable pointer.
    typedef TConstObjectPtr TObjectPtrType;
    // A bare address and description. Unlike a handle, a pair does not keep the object alive, so
    // it should not outlast whatever does.
    typedef std::pair<TConstObjectPtr, TTypeInfo> TPair;

    CConstObjectInfo(void) : m_ObjectPtr(0) {}
    CConstObjectInfo(TConstObjectPtr object, TTypeInfo type);
    CConstObjectInfo(const TPair& object);

    TConstObjectPtr GetObjectPtr(void) const { return m_ObjectPtr; }
    // Hides the test of the base class: here the object counts, not the type. A pointer member
    // that is null thus gives a handle that tests false.
    explicit operator bool(void) const { return m_ObjectPtr != 0; }
    void Reset(void);

    // Primitive values
    bool GetPrimitiveValueBool(void) const;
    char GetPrimitiveValueChar(void) const;
    Int4 GetPrimitiveValueInt(void) const;
    Uint4 GetPrimitiveValueUInt(void) const;
    Int8 GetPrimitiveValueLong(void) const;
    Uint8 GetPrimitiveValueULong(void) const;
    Int4 GetPrimitiveValueInt4(void) const;
    Uint4 GetPrimitiveValueUint4(void) const;
    Int8 GetPrimitiveValueInt8(void) const;
    Uint8 GetPrimitiveValueUint8(void) const;
    double GetPrimitiveValueDouble(void) const;
    void GetPrimitiveValueString(string& value) const;
    string GetPrimitiveValueString(void) const;
    void GetPrimitiveValueOctetString(std::vector<char>& value) const;
    void GetPrimitiveValueBitString(CBitString& value) const;
    void GetPrimitiveValueAnyContent(CAnyContentObject& value) const;

    /// The pointed object with the declared pointed type; empty when null.
    CConstObjectInfo GetPointedObject(void) const;
    // Gives an index, which is meaningful only together with this choice's own description.
    TMemberIndex GetCurrentChoiceVariantIndex(void) const;

    CConstObjectInfoMI BeginMembers(void) const;
    CConstObjectInfoMI GetClassMemberIterator(TMemberIndex index) const;
    CConstObjectInfoCV GetCurrentChoiceVariant(void) const;
    CConstObjectInfoEI BeginElements(void) const;

protected:
    // Type, address and m_Ref have to change together. A new address beside an old m_Ref would
    // keep the former object alive and leave the new one without a reference.
    void Set(TConstObjectPtr object, TTypeInfo type);

private:
    // The address alone extends no lifetime. For an object without a reference count, the caller
    // has to keep it in existence while the handle is in use.
    TConstObjectPtr    m_ObjectPtr;
    // Needed beside m_ObjectPtr because an untyped address cannot count references.
    CConstRef<CObject> m_Ref;
};


/// A type and a writable object.
class CObjectInfo : public CConstObjectInfo
{
public:
    // Both typedefs replace those of the base, so that code written for either kind of handle gets
    // a writable address from this one.
    typedef TObjectPtr TObjectPtrType;
    typedef std::pair<TObjectPtr, TTypeInfo> TPair;

    CObjectInfo(void) {}
    CObjectInfo(TObjectPtr object, TTypeInfo type)
        : CConstObjectInfo(object, type) {}
    CObjectInfo(const TPair& object)
        : CConstObjectInfo(object.first, object.second) {}

    // The base stores the address as const. The cast gives back what was passed in, because the
    // constructors of this class that take an object accept writable pointers only.
    TObjectPtr GetObjectPtr(void) const
    { return const_cast<TObjectPtr>(CConstObjectInfo::GetObjectPtr()); }

    // Const because the object changes and the handle does not. A const CObjectInfo& therefore
    // still permits writing; code that must only read should be given a CConstObjectInfo.
    void SetPrimitiveValueBool(bool value) const;
    void SetPrimitiveValueChar(char value) const;
    void SetPrimitiveValueInt(Int4 value) const;
    void SetPrimitiveValueUInt(Uint4 value) const;
    void SetPrimitiveValueLong(Int8 value) const;
    void SetPrimitiveValueULong(Uint8 value) const;
    void SetPrimitiveValueInt4(Int4 value) const;
    void SetPrimitiveValueUint4(Uint4 value) const;
    void SetPrimitiveValueInt8(Int8 value) const;
    void SetPrimitiveValueUint8(Uint8 value) const;
    void SetPrimitiveValueDouble(double value) const;
    void SetPrimitiveValueString(const string& value) const;
    void SetPrimitiveValueOctetString(const std::vector<char>& value) const;
    void SetPrimitiveValueBitString(const CBitString& value) const;
    void SetPrimitiveValueAnyContent(const CAnyContentObject& value) const;

    // Leaves a null pointer as it is, while SetPointedObject fills it. Use this one to look
    // without changing the object.
    CObjectInfo GetPointedObject(void) const;
    /// The pointed object, created first when the pointer is null.
    CObjectInfo SetPointedObject(void) const;

    /// Appends a default element; empty when elements cannot be addressed
    /// (sets).
    CObjectInfo AddNewElement(void) const;
    /// Appends an element pointing to a new object of the pointed type and
    /// returns that object.
    CObjectInfo AddNewPointedElement(void) const;

    /// Marks the member set and returns it.
    CObjectInfo SetClassMember(TMemberIndex index) const;
    /// Selects the variant and returns its data.
    CObjectInfo SetChoiceVariant(TMemberIndex index) const;

    // These four hide the base methods and are not virtual, so the static type of the handle
    // decides. Called through a CConstObjectInfo&, the same object gives read-only iterators.
    CObjectInfoMI BeginMembers(void) const;
    CObjectInfoMI GetClassMemberIterator(TMemberIndex index) const;
    CObjectInfoCV GetCurrentChoiceVariant(void) const;
    CObjectInfoEI BeginElements(void) const;
};


/////////////////////////////////////////////////////////////////////////////
// Iterators over the items of a class or choice description

class CObjectTypeInfoII
{
public:
    // The description whose items are being walked; m_ItemIndex has no meaning apart from it.
    const CClassTypeInfoBase* GetOwnerType(void) const { return m_OwnerType; }
    TMemberIndex GetItemIndex(void) const { return m_ItemIndex; }
    TMemberIndex GetLastItemIndex(void) const { return m_LastItemIndex; }
    // Both tests are needed. In a default-constructed iterator the two indexes are equal, so the
    // range test alone would accept it. The last index is included: with a last index of 3, index
    // 3 is valid and 4 is not.
    bool Valid(void) const
    { return m_ItemIndex != kNoItemIndex  &&  m_ItemIndex <= m_LastItemIndex; }
    explicit operator bool(void) const { return Valid(); }
    // Does not stop at the end: from a last index of 3 it moves to 4, where Valid turns false.
    // Callers have to test Valid before they use the item.
    void Next(void) { ++m_ItemIndex; }
    const CItemInfo* GetItemInfo(void) const;
    // Only the owner and the position are compared. Iterators derived from this one that stand on
    // different objects of the same class are therefore equal when they are at the same member.
    bool operator==(const CObjectTypeInfoII& i) const
    { return m_OwnerType == i.m_OwnerType  &&  m_ItemIndex == i.m_ItemIndex; }
    bool operator!=(const CObjectTypeInfoII& i) const { return !(*this == i); }

protected:
    // Sets both indexes to kNoItemIndex, the state that Valid rejects by its first test.
    CObjectTypeInfoII(void)
        : m_OwnerType(0), m_ItemIndex(kNoItemIndex), m_LastItemIndex(kNoItemIndex) {}
    CObjectTypeInfoII(const CClassTypeInfoBase* owner, TMemberIndex index);
    void Init(const CClassTypeInfoBase* owner, TMemberIndex index);
    void Init(const CClassTypeInfoBase* owner);

private:
    const CClassTypeInfoBase* m_OwnerType;
    TMemberIndex              m_ItemIndex;
    // Kept here so that Valid needs no access to the owner. It names the last item itself, not the
    // place after it.
    TMemberIndex              m_LastItemIndex;
};


/// The members of a class description.
class CObjectTypeInfoMI : public CObjectTypeInfoII
{
public:
    CObjectTypeInfoMI(void) {}
    // An index other than the default starts the walk at that member, and stepping then continues
    // to the last one.
    CObjectTypeInfoMI(const CClassTypeInfoBase* classType,
                      TMemberIndex index = kFirstItemIndex);
    CObjectTypeInfoMI(const CObjectTypeInfo& info,
                      TMemberIndex index = kFirstItemIndex);

    const CClassTypeInfo* GetClassType(void) const;
    TMemberIndex GetMemberIndex(void) const { return GetItemIndex(); }
    const CMemberInfo* GetMemberInfo(void) const;
    CObjectTypeInfo GetClassTypeInfo(void) const;
    CObjectTypeInfo GetMemberType(void) const;
    // Each derived iterator defines its own increment so that the result keeps the derived type
    // and can be dereferenced as such.
    CObjectTypeInfoMI& operator++(void) { Next(); return *this; }

    /// Whether the member holds a value in the class object (set flag,
    /// occupied delay buffer, or a value that differs from the default).
    bool IsSet(const CConstObjectInfo& object) const;

    // Hooks of the member
    void SetLocalReadHook(CObjectIStream& in, CReadClassMemberHook* hook) const;
    // Set on the member's description, so it concerns this member in every object of the class,
    // whichever iterator was used to set it.
    void SetGlobalReadHook(CReadClassMemberHook* hook) const;
    void ResetLocalReadHook(CObjectIStream& in) const;
    void ResetGlobalReadHook(void) const;
    void SetPathReadHook(CObjectIStream* in, const string& path,
                         CReadClassMemberHook* hook) const;
    void SetLocalWriteHook(CObjectOStream& out, CWriteClassMemberHook* hook) const;
    void SetGlobalWriteHook(CWriteClassMemberHook* hook) const;
    void ResetLocalWriteHook(CObjectOStream& out) const;
    void ResetGlobalWriteHook(void) const;
    void SetPathWriteHook(CObjectOStream* out, const string& path,
                          CWriteClassMemberHook* hook) const;
    /// Also makes the stream watch the class while it skips.
    void SetLocalSkipHook(CObjectIStream& in, CSkipClassMemberHook* hook) const;
    void ResetLocalSkipHook(CObjectIStream& in) const;
    void SetPathSkipHook(CObjectIStream* in, const string& path,
                         CSkipClassMemberHook* hook) const;
    void SetLocalCopyHook(CObjectStreamCopier& copier,
                          CCopyClassMemberHook* hook) const;
    void SetGlobalCopyHook(CCopyClassMemberHook* hook) const;
    void ResetLocalCopyHook(CObjectStreamCopier& copier) const;
    void ResetGlobalCopyHook(void) const;
    void SetPathCopyHook(CObjectStreamCopier* copier, const string& path,
                         CCopyClassMemberHook* hook) const;

protected:
    // The iterator holds its owner as const, while installing a hook alters the member's
    // description. This supplies the writable form for such changes.
    CMemberInfo* GetNCMemberInfo(void) const;
};


/// The variants of a choice description.
class CObjectTypeInfoVI : public CObjectTypeInfoII
{
public:
    CObjectTypeInfoVI(void) {}
    // As with members, a start index lets the walk begin in the middle. All variants from there on
    // are visited, whichever one an object has selected; for the selected one use
    // CObjectTypeInfoCV.
    CObjectTypeInfoVI(const CChoiceTypeInfo* choiceType,
                      TMemberIndex index = kFirstItemIndex);
    CObjectTypeInfoVI(const CObjectTypeInfo& info,
                      TMemberIndex index = kFirstItemIndex);

    const CChoiceTypeInfo* GetChoiceType(void) const;
    TMemberIndex GetVariantIndex(void) const { return GetItemIndex(); }
    const CVariantInfo* GetVariantInfo(void) const;
    CObjectTypeInfo GetChoiceTypeInfo(void) const;
    CObjectTypeInfo GetVariantType(void) const;
    CObjectTypeInfoVI& operator++(void) { Next(); return *this; }

    void SetLocalReadHook(CObjectIStream& in, CReadChoiceVariantHook* hook) const;
    void SetGlobalReadHook(CReadChoiceVariantHook* hook) const;
    void ResetLocalReadHook(CObjectIStream& in) const;
    void ResetGlobalReadHook(void) const;
    void SetPathReadHook(CObjectIStream* in, const string& path,
                         CReadChoiceVariantHook* hook) const;
    void SetLocalWriteHook(CObjectOStream& out, CWriteChoiceVariantHook* hook) const;
    void SetGlobalWriteHook(CWriteChoiceVariantHook* hook) const;
    void ResetLocalWriteHook(CObjectOStream& out) const;
    void ResetGlobalWriteHook(void) const;
    void SetPathWriteHook(CObjectOStream* out, const string& path,
                          CWriteChoiceVariantHook* hook) const;
    /// Also makes the stream watch the choice while it skips.
    void SetLocalSkipHook(CObjectIStream& in, CSkipChoiceVariantHook* hook) const;
    void ResetLocalSkipHook(CObjectIStream& in) const;
    void SetPathSkipHook(CObjectIStream* in, const string& path,
                         CSkipChoiceVariantHook* hook) const;
    void SetLocalCopyHook(CObjectStreamCopier& copier,
                          CCopyChoiceVariantHook* hook) const;
    void SetGlobalCopyHook(CCopyChoiceVariantHook* hook) const;
    void ResetLocalCopyHook(CObjectStreamCopier& copier) const;
    void ResetGlobalCopyHook(void) const;
    void SetPathCopyHook(CObjectStreamCopier* copier, const string& path,
                         CCopyChoiceVariantHook* hook) const;

private:
    // Serves changes to the variant's description, which the iterator otherwise reaches only as
    // const.
    CVariantInfo* GetNCVariantInfo(void) const;
};


/// The members of a class object.
class CConstObjectInfoMI : public CObjectTypeInfoMI
{
public:
    CConstObjectInfoMI(void) {}
    // Takes a handle, so the iterator has both the description to walk and the object to read
    // from.
    CConstObjectInfoMI(const CConstObjectInfo& object,
                       TMemberIndex index = kFirstItemIndex);

    const CConstObjectInfo& GetClassObject(void) const { return m_Object; }
    /// True when the member has no set flag, else the flag's state.
    bool CanGet(void) const;
    // Hides the base method of the same name and supplies the object held here, so the caller does
    // not have to pass one that might not match.
    bool IsSet(void) const { return CObjectTypeInfoMI::IsSet(m_Object); }
    CConstObjectInfo::TPair GetMemberPair(void) const;
    // Builds a new handle from the pair on each call, so the result stays usable after the
    // iterator has moved on.
    CConstObjectInfo GetMember(void) const { return CConstObjectInfo(GetMemberPair()); }
    CConstObjectInfo operator*(void) const { return GetMember(); }
    CConstObjectInfoMI& operator++(void) { Next(); return *this; }

private:
    // A copy of the handle, not a reference to the caller's. It keeps a reference-counted class
    // object alive for the life of the iterator, so a temporary handle may be passed in.
    CConstObjectInfo m_Object;
};


/// The members of a writable class object.
class CObjectInfoMI : public CObjectTypeInfoMI
{
public:
    enum EEraseFlag {
        eEraseOptionalOnly = 0,
        // Lifts only the demand that the member be optional. A member with a default value still
        // does not qualify for erasing.
        eEraseMandatoryToo = 1
    };

    CObjectInfoMI(void) {}
    // Starting at a given index allows one member to be handled without walking the others.
    CObjectInfoMI(const CObjectInfo& object, TMemberIndex index = kFirstItemIndex);

    const CObjectInfo& GetClassObject(void) const { return m_Object; }
    bool CanGet(void) const;
    bool IsSet(void) const { return CObjectTypeInfoMI::IsSet(m_Object); }
    /// Marks the member set, then gives its storage.
    CObjectInfo::TPair GetMemberPair(void) const;
    // Has a side effect: through GetMemberPair the member is marked set, even if the caller only
    // reads it. To inspect an object without altering it, test IsSet first or walk it with
    // CConstObjectInfoMI.
    CObjectInfo GetMember(void) const { return CObjectInfo(GetMemberPair()); }
    // Marks the member set just as GetMember does, so even a plain dereference in a loop changes
    // the object.
    CObjectInfo operator*(void) const { return GetMember(); }
    CObjectInfoMI& operator++(void) { Next(); return *this; }

    /// Resets the member to its default and clears its set flag; only
    /// members without a default value, and unless the flag says so only
    /// optional ones.
    void Erase(EEraseFlag flag = eEraseOptionalOnly);

private:
    // Writable, unlike the handle in CConstObjectInfoMI, because getting or erasing a member
    // changes the class object.
    CObjectInfo m_Object;
};


/// The variant selected in one choice object.
class CObjectTypeInfoCV
{
public:
    CObjectTypeInfoCV(void) : m_ChoiceTypeInfo(0), m_VariantIndex(kNoItemIndex) {}
    // Stores the index as given, without comparing it to the variants of the choice.
    CObjectTypeInfoCV(const CChoiceTypeInfo* choiceType, TMemberIndex index)
        : m_ChoiceTypeInfo(choiceType), m_VariantIndex(index) {}
    // The selection is taken when the iterator is built. If the object later selects another
    // variant, the stored index does not follow.
    explicit CObjectTypeInfoCV(const CConstObjectInfo& object) { Init(object); }

    const CChoiceTypeInfo* GetChoiceType(void) const { return m_ChoiceTypeInfo; }
    TMemberIndex GetVariantIndex(void) const { return m_VariantIndex; }
    // Tells only whether an index is held; it does not check that the index is within the choice's
    // range. There is no step to a next variant, as an object has one selected at a time.
    bool Valid(void) const { return m_VariantIndex != kNoItemIndex; }
    explicit operator bool(void) const { return Valid(); }
    const CVariantInfo* GetVariantInfo(void) const;
    CObjectTypeInfo GetChoiceTypeInfo(void) const;
    CObjectTypeInfo GetVariantType(void) const;

    void SetLocalReadHook(CObjectIStream& in, CReadChoiceVariantHook* hook) const;
    void SetGlobalReadHook(CReadChoiceVariantHook* hook) const;
    void ResetLocalReadHook(CObjectIStream& in) const;
    void ResetGlobalReadHook(void) const;
    void SetPathReadHook(CObjectIStream* in, const string& path,
                         CReadChoiceVariantHook* hook) const;
    void SetLocalWriteHook(CObjectOStream& out, CWriteChoiceVariantHook* hook) const;
    void SetGlobalWriteHook(CWriteChoiceVariantHook* hook) const;
    void ResetLocalWriteHook(CObjectOStream& out) const;
    void ResetGlobalWriteHook(void) const;
    void SetPathWriteHook(CObjectOStream* out, const string& path,
                          CWriteChoiceVariantHook* hook) const;
    // Unlike CObjectTypeInfoVI, this class has no skip hooks. To set one for the same variant, use
    // that iterator with GetVariantIndex as its start.
    void SetLocalCopyHook(CObjectStreamCopier& copier,
                          CCopyChoiceVariantHook* hook) const;
    void SetGlobalCopyHook(CCopyChoiceVariantHook* hook) const;
    void ResetLocalCopyHook(CObjectStreamCopier& copier) const;
    void ResetGlobalCopyHook(void) const;
    void SetPathCopyHook(CObjectStreamCopier* copier, const string& path,
                         CCopyChoiceVariantHook* hook) const;

protected:
    void Init(const CConstObjectInfo& object);

private:
    // Gives the hook setters a description they can change, since m_ChoiceTypeInfo is const.
    CVariantInfo* GetNCVariantInfo(void) const;

    const CChoiceTypeInfo* m_ChoiceTypeInfo;
    // A copy of the selection, not a live view of it.
    TMemberIndex           m_VariantIndex;
};

// Joins the index of the selected variant with the choice object, so that the variant's data can
// be read as well as its description.
class CConstObjectInfoCV : public CObjectTypeInfoCV
{
public:
    CConstObjectInfoCV(void) {}
    // The object is used twice: the base takes the selected index from it, and m_Object keeps it
    // so that the data can be found later.
    explicit CConstObjectInfoCV(const CConstObjectInfo& object)
        : CObjectTypeInfoCV(object), m_Object(object) {}
    CConstObjectInfoCV(const CConstObjectInfo& object, TMemberIndex index);

    const CConstObjectInfo& GetChoiceObject(void) const { return m_Object; }
    CConstObjectInfo::TPair GetVariantPair(void) const;
    // Wraps the pair in a handle, which again has type and address and can be descended into.
    CConstObjectInfo GetVariant(void) const { return CConstObjectInfo(GetVariantPair()); }
    CConstObjectInfo operator*(void) const { return GetVariant(); }

private:
    CConstObjectInfo m_Object;
};

// The writable counterpart. Asking it for the data is not a pure read, because the variant is
// selected in the object first.
class CObjectInfoCV : public CObjectTypeInfoCV
{
public:
    CObjectInfoCV(void) {}
    explicit CObjectInfoCV(const CObjectInfo& object)
        : CObjectTypeInfoCV(object), m_Object(object) {}
    // The caller names the index here, so nothing requires it to be the variant currently
    // selected. That makes this a way to switch the choice by way of GetVariant.
    CObjectInfoCV(const CObjectInfo& object, TMemberIndex index);

    const CObjectInfo& GetChoiceObject(void) const { return m_Object; }
    /// Selects the variant in the object, then gives its data.
    CObjectInfo::TPair GetVariantPair(void) const;
    // Selects the variant as GetVariantPair does. If the choice was switched to another variant
    // after this iterator was built, the call switches it back to the stored index.
    CObjectInfo GetVariant(void) const { return CObjectInfo(GetVariantPair()); }
    CObjectInfo operator*(void) const { return GetVariant(); }

private:
    CObjectInfo m_Object;
};


/////////////////////////////////////////////////////////////////////////////
// Element iterators: they own their container iterator record.

template<class TObjectInfo, class TRecord>
class CObjectInfoEITmpl
{
public:
    CObjectInfoEITmpl(void) : m_ElementIndex(0) {}
    // Not explicit, so a container handle converts to an iterator. The index is set before the
    // assignment runs; a handle that is not a container fails with "wrong type family" and no
    // iterator results.
    CObjectInfoEITmpl(const TObjectInfo& object) : m_ElementIndex(0) { *this = object; }
    // Goes through the assignment, because the container record must be duplicated by its
    // container type and not field by field.
    CObjectInfoEITmpl(const CObjectInfoEITmpl& iter) : m_ElementIndex(0) { *this = iter; }

    CObjectInfoEITmpl& operator=(const TObjectInfo& object)
    {
        // Fetched first, so that a handle of the wrong family fails while the iterator is still on
        // its former container.
        const CContainerTypeInfo* c = object.GetContainerTypeInfo();
        // The record may still belong to the previous container and has to be released before it
        // is filled for the new one.
        m_Iterator.Reset();
        m_ElementType = c->GetElementType();
        // InitIterator reports whether there is a first element. A container with three elements
        // starts at index 1, an empty one at 0, which Valid takes as the end.
        m_ElementIndex = c->InitIterator(m_Iterator, object.GetObjectPtr()) ? 1 : 0;
        return *this;
    }
    CObjectInfoEITmpl& operator=(const CObjectInfoEITmpl& iter)
    {
        // With the same object on both sides, the reset below would destroy the position that is
        // about to be copied.
        if ( this != &iter ) {
            m_Iterator.Reset();
            // An iterator that was never given a container has no container type to do the
            // copying. The target then simply stays reset.
            if ( iter.m_Iterator.m_ContainerType ) {
                // Type and container are filled in before CopyIterator, because that call is made
                // through this record's own m_ContainerType.
                m_Iterator.m_ContainerType = iter.m_Iterator.m_ContainerType;
                m_Iterator.m_ContainerPtr = iter.m_Iterator.m_ContainerPtr;
                m_Iterator.m_ContainerType->CopyIterator(m_Iterator, iter.m_Iterator);
            }
            m_ElementType = iter.m_ElementType;
            // Copied in both cases, so a copy of an empty or exhausted iterator is invalid too.
            m_ElementIndex = iter.m_ElementIndex;
        }
        return *this;
    }

    /// 1-based; 0 when the container is empty or exhausted.
    size_t GetIndex(void) const { return m_ElementIndex; }
    bool Valid(void) const { return m_ElementIndex != 0; }
    explicit operator bool(void) const { return Valid(); }
    void Next(void)
    {
        // At the end this does nothing, so extra calls are harmless to the index. The member and
        // variant iterators differ: their Next keeps counting.
        if ( Valid() ) {
            // With two elements the index runs 1, 2, 0. Falling back to 0 is what marks the end,
            // so the index cannot be used afterwards to learn the number of elements.
            m_ElementIndex = m_Iterator.GetContainerType()->NextElement(m_Iterator)
                ? m_ElementIndex + 1 : 0;
        }
    }
    CObjectInfoEITmpl& operator++(void) { Next(); return *this; }
    CObjectTypeInfo GetElementType(void) const { return m_ElementType; }
    TObjectInfo GetElement(void) const
    {
        // Comes before any use of the record, since an exhausted or unassigned iterator has no
        // element to address.
        x_CheckValid();
        return TObjectInfo(m_Iterator.GetContainerType()->GetElementPtr(m_Iterator),
                           m_ElementType.GetTypeInfo());
    }
    TObjectInfo operator*(void) const { return GetElement(); }

protected:
    void x_CheckValid(void) const;

    // Taken from the container when it is assigned, and used as the type of each element handle.
    CObjectTypeInfo m_ElementType;
    // Private to this iterator, which is why copying needs CopyIterator and every new assignment
    // begins with a reset.
    TRecord         m_Iterator;
    // Serves as both position and validity flag, so counting has to start at 1.
    size_t          m_ElementIndex;
};

// Pairs the read-only handle with the container's const record; the two template arguments must
// agree on constness, because GetElement builds the handle from the pointer the record yields.
class CConstObjectInfoEI
    : public CObjectInfoEITmpl<CConstObjectInfo, CContainerTypeInfo::CConstIterator>
{
public:
    typedef CObjectInfoEITmpl<CConstObjectInfo, CContainerTypeInfo::CConstIterator> TParent;
    CConstObjectInfoEI(void) {}
    CConstObjectInfoEI(const CConstObjectInfo& object) : TParent(object) {}
};

// Erase already brings the iterator to the following element, so a loop should call Next only when
// it has not erased. On the second of three elements, Erase leaves it at index 2 on the former
// third; a further Next would pass over that one.
class CObjectInfoEI
    : public CObjectInfoEITmpl<CObjectInfo, CContainerTypeInfo::CIterator>
{
public:
    typedef CObjectInfoEITmpl<CObjectInfo, CContainerTypeInfo::CIterator> TParent;
    CObjectInfoEI(void) {}
    CObjectInfoEI(const CObjectInfo& object) : TParent(object) {}

    /// Removes the current element; the iterator then stands on the one
    /// that followed, under the same index, or is exhausted.
    void Erase(void);
};

} // namespace vorn

#endif
