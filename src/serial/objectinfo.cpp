// Object information handles and their member, variant and element
// iterators.

#include <serial/objectinfo.hpp>
#include <serial/exception.hpp>
#include <serial/delaybuf.hpp>
#include <serial/objistr.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/enumerated.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/variant.hpp>

namespace vorn {

namespace {

// Shared error for a handle used as the wrong kind of type. Being noreturn, it lets the callers go
// on without a return value for the failing path.
[[noreturn]] void s_WrongFamily(void)
{
    SERIAL_THROW(eInvalidData, "wrong type family");
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// CObjectTypeInfo

ETypeFamily CObjectTypeInfo::GetTypeFamily(void) const
{
    // An empty handle is reported here as an illegal call, whereas CheckTypeFamily reports it as a
    // wrong family.
    if ( !m_TypeInfo ) {
        SERIAL_THROW(eIllegalCall, "empty object information");
    }
    return m_TypeInfo->GetTypeFamily();
}

// Guards the typed getters below. Their static_cast is valid only because the family has been
// compared first, so a new getter needs the same call before its cast. An empty handle fails the
// check too, so the getters do not return null.
void CObjectTypeInfo::CheckTypeFamily(ETypeFamily family) const
{
    if ( !m_TypeInfo  ||  m_TypeInfo->GetTypeFamily() != family ) {
        s_WrongFamily();
    }
}

const CPrimitiveTypeInfo* CObjectTypeInfo::GetPrimitiveTypeInfo(void) const
{
    CheckTypeFamily(eTypeFamilyPrimitive);
    return static_cast<const CPrimitiveTypeInfo*>(m_TypeInfo);
}

// Enumerations share the primitive family with numbers and strings, so the family check is not
// enough to tell them apart. The dynamic_cast does that, and a plain integer type ends in the same
// error as a wrong family.
const CEnumeratedTypeInfo* CObjectTypeInfo::GetEnumeratedTypeInfo(void) const
{
    CheckTypeFamily(eTypeFamilyPrimitive);
    const CEnumeratedTypeInfo* info =
        dynamic_cast<const CEnumeratedTypeInfo*>(m_TypeInfo);
    if ( !info ) {
        s_WrongFamily();
    }
    return info;
}

const CClassTypeInfo* CObjectTypeInfo::GetClassTypeInfo(void) const
{
    CheckTypeFamily(eTypeFamilyClass);
    return static_cast<const CClassTypeInfo*>(m_TypeInfo);
}

const CChoiceTypeInfo* CObjectTypeInfo::GetChoiceTypeInfo(void) const
{
    CheckTypeFamily(eTypeFamilyChoice);
    return static_cast<const CChoiceTypeInfo*>(m_TypeInfo);
}

const CContainerTypeInfo* CObjectTypeInfo::GetContainerTypeInfo(void) const
{
    CheckTypeFamily(eTypeFamilyContainer);
    return static_cast<const CContainerTypeInfo*>(m_TypeInfo);
}

const CPointerTypeInfo* CObjectTypeInfo::GetPointerTypeInfo(void) const
{
    CheckTypeFamily(eTypeFamilyPointer);
    return static_cast<const CPointerTypeInfo*>(m_TypeInfo);
}

// Goes through the checked getter, so a handle of another family throws instead of being read as a
// primitive.
EPrimitiveValueType CObjectTypeInfo::GetPrimitiveValueType(void) const
{
    return GetPrimitiveTypeInfo()->GetPrimitiveValueType();
}

bool CObjectTypeInfo::IsPrimitiveValueSigned(void) const
{
    return GetPrimitiveTypeInfo()->IsSigned();
}

const CEnumeratedTypeValues& CObjectTypeInfo::GetEnumeratedTypeValues(void) const
{
    return GetEnumeratedTypeInfo()->Values();
}

// The returned handle describes the type only; it is made from the container's type description
// and needs no container object.
CObjectTypeInfo CObjectTypeInfo::GetElementType(void) const
{
    return GetContainerTypeInfo()->GetElementType();
}

CObjectTypeInfo CObjectTypeInfo::GetPointedType(void) const
{
    return GetPointerTypeInfo()->GetPointedType();
}

CObjectTypeInfoMI CObjectTypeInfo::BeginMembers(void) const
{
    return CObjectTypeInfoMI(*this);
}

CObjectTypeInfoVI CObjectTypeInfo::BeginVariants(void) const
{
    return CObjectTypeInfoVI(*this);
}

TMemberIndex CObjectTypeInfo::FindMemberIndex(const string& name) const
{
    return GetClassTypeInfo()->GetMembers().Find(name);
}

// Looks the tag up in the context-specific class only. MatchPattern calls this with tags taken
// from its pattern and compares the result with kNoItemIndex to see whether there is such a
// member.
TMemberIndex CObjectTypeInfo::FindMemberIndex(int tag) const
{
    return GetClassTypeInfo()->GetMembers().Find(tag, CAsnBinaryDefs::eContextSpecific);
}

TMemberIndex CObjectTypeInfo::FindVariantIndex(const string& name) const
{
    return GetChoiceTypeInfo()->GetVariants().Find(name);
}

// The variant counterpart of the tag lookup for members, also limited to the context-specific
// class.
TMemberIndex CObjectTypeInfo::FindVariantIndex(int tag) const
{
    return GetChoiceTypeInfo()->GetVariants().Find(tag, CAsnBinaryDefs::eContextSpecific);
}

// Gives the tag number that MatchPattern compares with the third number of a pattern entry. Zero
// means that the type has no tag of its own, as with pointers and implicit classes, and that
// matching must go straight to what lies inside. An empty handle throws in GetTypeFamily.
int CObjectTypeInfo::GetASNTag(void) const
{
    switch ( GetTypeFamily() ) {
    case eTypeFamilyPrimitive:
    {
        const CPrimitiveTypeInfo* p = GetPrimitiveTypeInfo();
        switch ( p->GetPrimitiveValueType() ) {
        case ePrimitiveValueSpecial:     return 5;
        case ePrimitiveValueBool:        return 1;
        case ePrimitiveValueChar:        return 27;
        case ePrimitiveValueInteger:     return 2;
        case ePrimitiveValueReal:        return 9;
        case ePrimitiveValueString:
        {
            const CPrimitiveTypeInfoString* s =
                dynamic_cast<const CPrimitiveTypeInfoString*>(p);
            // The UTF8 test comes before the string store test, so a type that meets both gives
            // 12. A string type that is not described by CPrimitiveTypeInfoString falls through to
            // 26.
            if ( s  &&  s->GetStringType() == CPrimitiveTypeInfoString::eStringTypeUTF8 ) {
                return 12;
            }
            if ( s  &&  s->IsStringStore() ) {
                return 1;
            }
            return 26;
        }
        case ePrimitiveValueEnum:
            // An enumeration declared as an integer is tagged like a plain integer, 2, and only a
            // true enumeration gets 10.
            return GetEnumeratedTypeValues().IsInteger() ? 2 : 10;
        case ePrimitiveValueOctetString: return 4;
        case ePrimitiveValueBitString:   return 3;
        default:                         return 0;
        }
    }
    case eTypeFamilyClass:
    {
        const CClassTypeInfo* c = GetClassTypeInfo();
        // An implicit class is only a wrapper around its one implicit member, so it reports no tag
        // and the member's tag counts instead.
        if ( c->Implicit() ) return 0;
        return c->RandomOrder() ? 17 : 16;
    }
    case eTypeFamilyChoice:
        return 16;
    case eTypeFamilyContainer:
        // The same pair as for classes: 17 when the order of the elements is free, 16 when it is
        // fixed.
        return GetContainerTypeInfo()->RandomElementsOrder() ? 17 : 16;
    default:
        return 0;
    }
}

namespace {

/// The types that stand for an element of a container when matching.
TTypeInfo s_UnwrapElement(TTypeInfo type)
{
    // Peels pointers and implicit classes in whatever order they are nested. A pointer to an
    // implicit class whose member is a choice yields that choice, which lets MatchPattern see that
    // the container holds choices.
    for (;;) {
        if ( type->GetTypeFamily() == eTypeFamilyPointer ) {
            type = static_cast<const CPointerTypeInfo*>(type)->GetPointedType();
        } else if ( type->GetTypeFamily() == eTypeFamilyClass  &&
                    static_cast<const CClassTypeInfo*>(type)->Implicit() ) {
            type = static_cast<const CClassTypeInfo*>(type)
                ->GetImplicitMember()->GetTypeInfo();
        } else {
            return type;
        }
    }
}

} // namespace

// Matches the type against a flat list of triples: level, member or variant tag, and type tag. The
// position is shared by the whole recursion and moves by 3 for each triple used, so on success it
// stands at the first triple left for the caller. The type's own tag is compared first, then its
// family decides how to descend. A false result may leave the position moved, so a caller that
// wants to go on must restore it. The item is the member or variant that holds this type; only the
// container case looks at it.
bool CObjectTypeInfo::MatchPattern(const std::vector<int>& pattern,
                                   size_t& position, int depth,
                                   const CItemInfo* item) const
{
    // True while a whole triple is left. With 6 numbers, position 3 passes since 5 is below 6, and
    // position 6 does not; this must be asked before any read at the position.
    const auto complete = [&pattern, &position] {
        return position + 2 < pattern.size();
    };
    bool good = false;

    // Own tag
    const int tag = GetASNTag();
    // Types without a tag use up no triple here; they pass the current one on to the type they
    // wrap.
    if ( tag != 0 ) {
        if ( !complete() ) {
            return false;
        }
        const int level = pattern[position];
        const int universal = pattern[position + 2];
        if ( level == depth  &&  universal == tag ) {
            position += 3;
            // When the pattern ends with a type's own tag, the match is complete and its contents
            // are not examined.
            if ( !complete() ) return true;
            good = true;
        } else if ( tag == 16  &&  GetTypeFamily() == eTypeFamilyChoice ) {
            --depth;
            position += 3;
            // The level is compared with the lowered depth. For a choice expected at depth 3, the
            // triple 2, 1, 5 lowers the depth to 2 and matches at once.
            if ( level == depth  &&  universal == 5 ) return true;
            if ( !complete() ) return true;
            good = true;
        } else if ( tag == 16  ||  tag == 17 ) {
            // A class or container also accepts type tag 5 at its own level, and then nothing
            // inside it is matched.
            if ( level == depth  &&  universal == 5 ) {
                position += 3;
                return true;
            }
            return false;
        } else if ( tag == 12 ) {
            // A UTF8 string also accepts 26, the tag that GetASNTag gives for other strings,
            // provided that the level agrees.
            if ( level != depth  ||  universal != 26 ) return false;
            position += 3;
            if ( !complete() ) return true;
            good = true;
        } else {
            return false;
        }
    }

    // By family
    switch ( GetTypeFamily() ) {
    case eTypeFamilyPrimitive:
        return good;
    case eTypeFamilyPointer:
        // A pointer adds no level, so the pointed type gets the same depth, and the same item, so
        // that a container behind a pointer still knows its member.
        return GetPointedType().MatchPattern(pattern, position, depth, item);
    case eTypeFamilyChoice:
    {
        // Saved after the choice's own triple has been used, so a failed variant puts the position
        // back to the variant's triple and not to where this call began.
        const size_t start = position;
        if ( !complete() ) return false;
        const CChoiceTypeInfo* choice = GetChoiceTypeInfo();
        // The middle number of the next triple selects the variant, which is then matched two
        // levels deeper. With 0,0,16, 2,1,2 a choice at depth 0 uses the first triple, finds the
        // variant tagged 1 and matches an integer there at depth 2.
        TMemberIndex index = FindVariantIndex(pattern[position + 1]);
        if ( index == kNoItemIndex ) {
            return false;
        }
        const CVariantInfo* variant = choice->GetVariantInfo(index);
        if ( CObjectTypeInfo(variant->GetTypeInfo())
             .MatchPattern(pattern, position, depth + 2, variant) ) {
            return true;
        }
        position = start;
        return false;
    }
    case eTypeFamilyClass:
    {
        const CClassTypeInfo* c = GetClassTypeInfo();
        const size_t start = position;
        if ( c->Implicit() ) {
            // The wrapped member is expected at the wrapper's own depth. A triple of another level
            // belongs to some other type, so the member is not tried.
            if ( !complete()  ||  pattern[position] != depth ) {
                return good;
            }
            if ( CObjectTypeInfo(c->GetImplicitMember()->GetTypeInfo())
                 .MatchPattern(pattern, position, depth) ) {
                return true;
            }
            position = start;
            return false;
        }
        // Takes members for as long as the triples stay two levels below the class. With 0,0,16,
        // 2,0,2 and an ordered class at depth 0, the first triple matches the class, position 3
        // has level 2, tag 0 finds the member, and an integer member uses the second triple, which
        // ends the pattern. An unknown tag or a member that does not match fails the whole class.
        while ( complete()  &&  pattern[position] == depth + 2 ) {
            TMemberIndex index = FindMemberIndex(pattern[position + 1]);
            if ( index == kNoItemIndex ) {
                position = start;
                return false;
            }
            const CMemberInfo* member = c->GetMemberInfo(index);
            if ( !CObjectTypeInfo(member->GetTypeInfo())
                 .MatchPattern(pattern, position, depth + 2, member) ) {
                position = start;
                return false;
            }
            good = true;
            if ( !complete() ) return true;
        }
        // Reached when the next triple has another level. The position stays on it, so the
        // enclosing type can go on from there.
        return good;
    }
    case eTypeFamilyContainer:
    {
        const TTypeInfo element = GetElementType().GetTypeInfo();
        // Used only to find out whether the elements are choices; other elements are matched
        // through their declared type, wrappers included.
        const TTypeInfo unwrapped = s_UnwrapElement(element);
        // The place to return to when a later element fails: the position after the last element
        // that matched, or after the container's own triple when none did.
        size_t lastGood = position;
        size_t count = 0;
        bool failed = false;
        if ( unwrapped->GetTypeFamily() == eTypeFamilyChoice ) {
            const CObjectTypeInfo choice(unwrapped);
            while ( complete() ) {
                // For choice elements the variant is looked up here and its type matched directly
                // at depth plus 2, so the choice itself uses up no triple.
                TMemberIndex index = choice.FindVariantIndex(pattern[position + 1]);
                if ( index == kNoItemIndex ) {
                    failed = true;
                    break;
                }
                TTypeInfo variantType = static_cast<const CChoiceTypeInfo*>(unwrapped)
                    ->GetVariantInfo(index)->GetTypeInfo();
                if ( !CObjectTypeInfo(variantType)
                     .MatchPattern(pattern, position, depth + 2) ) {
                    failed = true;
                    break;
                }
                ++count;
                if ( !complete() ) break;
                lastGood = position;
            }
        } else {
            // Plain elements lie one level below the container. With 0,0,16, 1,0,2, 1,0,2 an
            // ordered container of integers at depth 0 uses the first triple itself, then matches
            // two elements at depth 1 and stops at position 9, where no triple is left.
            while ( complete() ) {
                if ( !CObjectTypeInfo(element).MatchPattern(pattern, position,
                                                            depth + 1) ) {
                    failed = true;
                    break;
                }
                lastGood = position;
                ++count;
                if ( !complete() ) break;
            }
        }
        // An element that fails ends the container without failing it. The triples it had used are
        // given back, because they may describe what follows the container.
        if ( failed  &&  complete() ) {
            position = lastGood;
        }
        // Having no matching element is a failure only when the item that holds the container must
        // not be empty. Without an item, a container with no elements matches.
        return !(item  &&  item->NonEmpty()  &&  count == 0);
    }
    default:
        return good;
    }
}

// Hooks of the type: the description's hook slots change under their own
// lock, so the handle's constant description may be used.
#define SERIAL_TYPE_HOOKS(THandle, target)                                      \
void THandle::SetLocalReadHook(CObjectIStream& in, CReadObjectHook* hook) const \
{ target->SetLocalReadHook(in, hook); }                                         \
void THandle::SetGlobalReadHook(CReadObjectHook* hook) const                    \
{ target->SetGlobalReadHook(hook); }                                            \
void THandle::ResetLocalReadHook(CObjectIStream& in) const                      \
{ target->ResetLocalReadHook(in); }                                             \
void THandle::ResetGlobalReadHook(void) const                                   \
{ target->ResetGlobalReadHook(); }                                              \
void THandle::SetPathReadHook(CObjectIStream* in, const string& path,           \
                              CReadObjectHook* hook) const                      \
{ target->SetPathReadHook(in, path, hook); }                                    \
void THandle::SetLocalWriteHook(CObjectOStream& out, CWriteObjectHook* hook) const \
{ target->SetLocalWriteHook(out, hook); }                                       \
void THandle::SetGlobalWriteHook(CWriteObjectHook* hook) const                  \
{ target->SetGlobalWriteHook(hook); }                                           \
void THandle::ResetLocalWriteHook(CObjectOStream& out) const                    \
{ target->ResetLocalWriteHook(out); }                                           \
void THandle::ResetGlobalWriteHook(void) const                                  \
{ target->ResetGlobalWriteHook(); }                                             \
void THandle::SetPathWriteHook(CObjectOStream* out, const string& path,         \
                               CWriteObjectHook* hook) const                    \
{ target->SetPathWriteHook(out, path, hook); }                                  \
void THandle::SetLocalCopyHook(CObjectStreamCopier& copier,                     \
                               CCopyObjectHook* hook) const                     \
{ target->SetLocalCopyHook(copier, hook); }                                     \
void THandle::SetGlobalCopyHook(CCopyObjectHook* hook) const                    \
{ target->SetGlobalCopyHook(hook); }                                            \
void THandle::ResetLocalCopyHook(CObjectStreamCopier& copier) const             \
{ target->ResetLocalCopyHook(copier); }                                         \
void THandle::ResetGlobalCopyHook(void) const                                   \
{ target->ResetGlobalCopyHook(); }                                              \
void THandle::SetPathCopyHook(CObjectStreamCopier* copier, const string& path,  \
                              CCopyObjectHook* hook) const                      \
{ target->SetPathCopyHook(copier, path, hook); }

// The hook goes to the type description and not to the handle, so it applies to the type for other
// handles as well. The handle must not be empty, because the type pointer is used without a check.
SERIAL_TYPE_HOOKS(CObjectTypeInfo, const_cast<CTypeInfo*>(m_TypeInfo))

#undef SERIAL_TYPE_HOOKS

void CObjectTypeInfo::SetLocalSkipHook(CObjectIStream& in, CSkipObjectHook* hook) const
{
    // Written out by hand because skip hooks have no global form here, only local and path ones,
    // so the macro above does not fit them.
    const_cast<CTypeInfo*>(m_TypeInfo)->SetLocalSkipHook(in, hook);
}

void CObjectTypeInfo::ResetLocalSkipHook(CObjectIStream& in) const
{
    const_cast<CTypeInfo*>(m_TypeInfo)->ResetLocalSkipHook(in);
}

void CObjectTypeInfo::SetPathSkipHook(CObjectIStream* in, const string& path,
                                      CSkipObjectHook* hook) const
{
    const_cast<CTypeInfo*>(m_TypeInfo)->SetPathSkipHook(in, path, hook);
}


/////////////////////////////////////////////////////////////////////////////
// CConstObjectInfo

CConstObjectInfo::CConstObjectInfo(TConstObjectPtr object, TTypeInfo type)
    : m_ObjectPtr(0)
{
    Set(object, type);
}

CConstObjectInfo::CConstObjectInfo(const TPair& object)
    : m_ObjectPtr(0)
{
    Set(object.first, object.second);
}

// Keeps the handle either complete or empty: if the object or its type is null, both are dropped.
// The reference in m_Ref is taken from whatever GetCObjectPtr finds for the object, so that such
// an object stays alive while the handle points into it.
void CConstObjectInfo::Set(TConstObjectPtr object, TTypeInfo type)
{
    if ( object  &&  type ) {
        SetTypeInfo(type);
        m_ObjectPtr = object;
        m_Ref.Reset(type->GetCObjectPtr(object));
    } else {
        Reset();
    }
}

void CConstObjectInfo::Reset(void)
{
    ResetTypeInfo();
    m_ObjectPtr = 0;
    m_Ref.Reset();
}

#define SERIAL_PRIMITIVE_GET(TValue, Name, Op)                          \
TValue CConstObjectInfo::GetPrimitiveValue##Name(void) const            \
{ return GetPrimitiveTypeInfo()->Op(GetObjectPtr()); }

// Each getter checks the family through GetPrimitiveTypeInfo before the object is read. Several
// names share one accessor: Int and Int4 both read through GetValueInt4, and Long and Int8 through
// GetValueInt8, so the width does not depend on the platform's int and long.
SERIAL_PRIMITIVE_GET(bool,   Bool,   GetValueBool)
SERIAL_PRIMITIVE_GET(char,   Char,   GetValueChar)
SERIAL_PRIMITIVE_GET(Int4,   Int,    GetValueInt4)
SERIAL_PRIMITIVE_GET(Uint4,  UInt,   GetValueUint4)
SERIAL_PRIMITIVE_GET(Int8,   Long,   GetValueInt8)
SERIAL_PRIMITIVE_GET(Uint8,  ULong,  GetValueUint8)
SERIAL_PRIMITIVE_GET(Int4,   Int4,   GetValueInt4)
SERIAL_PRIMITIVE_GET(Uint4,  Uint4,  GetValueUint4)
SERIAL_PRIMITIVE_GET(Int8,   Int8,   GetValueInt8)
SERIAL_PRIMITIVE_GET(Uint8,  Uint8,  GetValueUint8)
SERIAL_PRIMITIVE_GET(double, Double, GetValueDouble)

#undef SERIAL_PRIMITIVE_GET

void CConstObjectInfo::GetPrimitiveValueString(string& value) const
{
    GetPrimitiveTypeInfo()->GetValueString(GetObjectPtr(), value);
}

// Convenience form that returns a new string; the overload with a reference lets a caller reuse
// its own buffer.
string CConstObjectInfo::GetPrimitiveValueString(void) const
{
    string value;
    GetPrimitiveValueString(value);
    return value;
}

void CConstObjectInfo::GetPrimitiveValueOctetString(std::vector<char>& value) const
{
    GetPrimitiveTypeInfo()->GetValueOctetString(GetObjectPtr(), value);
}

void CConstObjectInfo::GetPrimitiveValueBitString(CBitString& value) const
{
    GetPrimitiveTypeInfo()->GetValueBitString(GetObjectPtr(), value);
}

void CConstObjectInfo::GetPrimitiveValueAnyContent(CAnyContentObject& value) const
{
    GetPrimitiveTypeInfo()->GetValueAnyContent(GetObjectPtr(), value);
}

// For a null pointer the result is an empty handle that has lost its type as well, because Set
// drops both. Use GetPointedType when the type is needed regardless of the value.
CConstObjectInfo CConstObjectInfo::GetPointedObject(void) const
{
    const CPointerTypeInfo* p = GetPointerTypeInfo();
    return CConstObjectInfo(p->GetObjectPointer(GetObjectPtr()), p->GetPointedType());
}

// Reads the index from the object itself, so the answer follows the variant selected at the time
// of the call.
TMemberIndex CConstObjectInfo::GetCurrentChoiceVariantIndex(void) const
{
    return GetChoiceTypeInfo()->GetIndex(GetObjectPtr());
}

CConstObjectInfoMI CConstObjectInfo::BeginMembers(void) const
{
    return CConstObjectInfoMI(*this);
}

// Starts the iterator at the given member instead of the first; the index is not checked until the
// member is asked for.
CConstObjectInfoMI CConstObjectInfo::GetClassMemberIterator(TMemberIndex index) const
{
    return CConstObjectInfoMI(*this, index);
}

CConstObjectInfoCV CConstObjectInfo::GetCurrentChoiceVariant(void) const
{
    return CConstObjectInfoCV(*this);
}

CConstObjectInfoEI CConstObjectInfo::BeginElements(void) const
{
    return CConstObjectInfoEI(*this);
}


/////////////////////////////////////////////////////////////////////////////
// CObjectInfo

#define SERIAL_PRIMITIVE_SET(TValue, Name, Op)                          \
void CObjectInfo::SetPrimitiveValue##Name(TValue value) const           \
{ GetPrimitiveTypeInfo()->Op(GetObjectPtr(), value); }

// The setters are const because the handle itself does not change, only the object it points to.
// As with the getters, a type that is not primitive throws before anything is written.
SERIAL_PRIMITIVE_SET(bool,   Bool,   SetValueBool)
SERIAL_PRIMITIVE_SET(char,   Char,   SetValueChar)
SERIAL_PRIMITIVE_SET(Int4,   Int,    SetValueInt4)
SERIAL_PRIMITIVE_SET(Uint4,  UInt,   SetValueUint4)
SERIAL_PRIMITIVE_SET(Int8,   Long,   SetValueInt8)
SERIAL_PRIMITIVE_SET(Uint8,  ULong,  SetValueUint8)
SERIAL_PRIMITIVE_SET(Int4,   Int4,   SetValueInt4)
SERIAL_PRIMITIVE_SET(Uint4,  Uint4,  SetValueUint4)
SERIAL_PRIMITIVE_SET(Int8,   Int8,   SetValueInt8)
SERIAL_PRIMITIVE_SET(Uint8,  Uint8,  SetValueUint8)
SERIAL_PRIMITIVE_SET(double, Double, SetValueDouble)
SERIAL_PRIMITIVE_SET(const string&, String, SetValueString)
SERIAL_PRIMITIVE_SET(const std::vector<char>&, OctetString, SetValueOctetString)
SERIAL_PRIMITIVE_SET(const CBitString&, BitString, SetValueBitString)
SERIAL_PRIMITIVE_SET(const CAnyContentObject&, AnyContent, SetValueAnyContent)

#undef SERIAL_PRIMITIVE_SET

CObjectInfo CObjectInfo::GetPointedObject(void) const
{
    const CPointerTypeInfo* p = GetPointerTypeInfo();
    return CObjectInfo(p->GetObjectPointer(GetObjectPtr()), p->GetPointedType());
}

// Unlike GetPointedObject, this fills a null pointer: an object of the pointed type is created and
// stored first, so the returned handle refers to the object that the pointer now holds. An
// existing object is kept as it is.
CObjectInfo CObjectInfo::SetPointedObject(void) const
{
    const CPointerTypeInfo* p = GetPointerTypeInfo();
    TObjectPtr data = p->GetObjectPointer(GetObjectPtr());
    if ( !data ) {
        data = p->GetPointedType()->Create();
        p->SetObjectPointer(GetObjectPtr(), data);
    }
    return CObjectInfo(data, p->GetPointedType());
}

// Passing a null source asks the container for a new element that is not copied from an existing
// one. If AddElement gives back no address, the returned handle is empty, as Set makes it.
CObjectInfo CObjectInfo::AddNewElement(void) const
{
    const CContainerTypeInfo* c = GetContainerTypeInfo();
    return CObjectInfo(c->AddElement(GetObjectPtr(), 0, eRecursionDeep),
                       c->GetElementType());
}

CObjectInfo CObjectInfo::AddNewPointedElement(void) const
{
    const CContainerTypeInfo* c = GetContainerTypeInfo();
    // Checks that the elements are pointers before the container is touched, so a container of
    // another kind throws and stays unchanged.
    const CPointerTypeInfo* p = CObjectTypeInfo(c->GetElementType()).GetPointerTypeInfo();
    TTypeInfo pointed = p->GetPointedType();
    // The element is added empty and then made to point at the new object,
    // which works for every kind of pointer element.
    TObjectPtr element = c->AddElement(GetObjectPtr(), 0, eRecursionDeep);
    // Without the address of the element there is no way to make it point at a new object, so this
    // must be tested before one is created.
    if ( !element ) {
        SERIAL_THROW(eIllegalCall, "cannot get pointer to element of set");
    }
    TObjectPtr data = pointed->Create();
    p->SetObjectPointer(element, data);
    return CObjectInfo(data, pointed);
}

// Marks the member as set even if the caller then writes nothing through the returned handle. To
// look at a member without changing its state, use the const iterators.
CObjectInfo CObjectInfo::SetClassMember(TMemberIndex index) const
{
    const CClassTypeInfo* c = GetClassTypeInfo();
    const CMemberInfo* m = c->GetMemberInfo(index);
    m->UpdateSetFlagYes(GetObjectPtr());
    return CObjectInfo(m->GetMemberPtr(GetObjectPtr()), m->GetTypeInfo());
}

// Selects the variant before asking for its address, because the address is only meaningful for
// the selected one. The index is used as given, so it must be one that the choice knows.
CObjectInfo CObjectInfo::SetChoiceVariant(TMemberIndex index) const
{
    const CChoiceTypeInfo* c = GetChoiceTypeInfo();
    c->SetIndex(GetObjectPtr(), index);
    const CVariantInfo* v = c->GetVariantInfo(index);
    return CObjectInfo(v->GetVariantPtr(GetObjectPtr()), v->GetTypeInfo());
}

CObjectInfoMI CObjectInfo::BeginMembers(void) const
{
    return CObjectInfoMI(*this);
}

CObjectInfoMI CObjectInfo::GetClassMemberIterator(TMemberIndex index) const
{
    return CObjectInfoMI(*this, index);
}

CObjectInfoCV CObjectInfo::GetCurrentChoiceVariant(void) const
{
    return CObjectInfoCV(*this);
}

CObjectInfoEI CObjectInfo::BeginElements(void) const
{
    return CObjectInfoEI(*this);
}


/////////////////////////////////////////////////////////////////////////////
// Item iterators

CObjectTypeInfoII::CObjectTypeInfoII(const CClassTypeInfoBase* owner,
                                     TMemberIndex index)
{
    Init(owner, index);
}

// The last index is read once and kept for the life of the iterator. A null owner gets
// kNoItemIndex as its last index, so an iterator can be built before it has a type.
void CObjectTypeInfoII::Init(const CClassTypeInfoBase* owner, TMemberIndex index)
{
    m_OwnerType = owner;
    m_ItemIndex = index;
    m_LastItemIndex = owner ? owner->GetItems().LastIndex() : kNoItemIndex;
}

void CObjectTypeInfoII::Init(const CClassTypeInfoBase* owner)
{
    Init(owner, kFirstItemIndex);
}

// The single check behind the member and variant getters: an iterator that has run past the last
// item throws here instead of reading outside the item list.
const CItemInfo* CObjectTypeInfoII::GetItemInfo(void) const
{
    if ( !Valid() ) {
        SERIAL_THROW(eIllegalCall, "no current member or variant");
    }
    return m_OwnerType->GetItems().GetItemInfo(m_ItemIndex);
}


// Accepts the common base of classes and choices, yet GetClassType casts the owner to
// CClassTypeInfo, so the owner passed here has to be a class. The constructor that takes a handle
// checks this.
CObjectTypeInfoMI::CObjectTypeInfoMI(const CClassTypeInfoBase* classType,
                                     TMemberIndex index)
    : CObjectTypeInfoII(classType, index)
{
}

CObjectTypeInfoMI::CObjectTypeInfoMI(const CObjectTypeInfo& info, TMemberIndex index)
    : CObjectTypeInfoII(info.GetClassTypeInfo(), index)
{
}

const CClassTypeInfo* CObjectTypeInfoMI::GetClassType(void) const
{
    return static_cast<const CClassTypeInfo*>(GetOwnerType());
}

const CMemberInfo* CObjectTypeInfoMI::GetMemberInfo(void) const
{
    return static_cast<const CMemberInfo*>(GetItemInfo());
}

// Drops const for the hook functions, which have to change the shared member description.
CMemberInfo* CObjectTypeInfoMI::GetNCMemberInfo(void) const
{
    return const_cast<CMemberInfo*>(GetMemberInfo());
}

CObjectTypeInfo CObjectTypeInfoMI::GetClassTypeInfo(void) const
{
    return GetOwnerType();
}

CObjectTypeInfo CObjectTypeInfoMI::GetMemberType(void) const
{
    return GetMemberInfo()->GetTypeInfo();
}

// Tells whether the member holds a value, using the most direct evidence first: the set flag, then
// a delayed buffer, then a comparison of the value itself. With a set flag, any state other than
// eSetNo counts as set, and the value is not looked at.
bool CObjectTypeInfoMI::IsSet(const CConstObjectInfo& object) const
{
    const CMemberInfo* m = GetMemberInfo();
    TConstObjectPtr classPtr = object.GetObjectPtr();
    if ( m->HaveSetFlag() ) {
        return m->GetSetFlag(classPtr) != CMemberInfo::eSetNo;
    }
    if ( m->CanBeDelayed() ) {
        // The buffer lies inside the object at a byte offset, hence the char pointer arithmetic. A
        // value still waiting there counts as set, and the function returns before comparing a
        // member that has not been parsed yet.
        const CDelayBuffer* buffer = reinterpret_cast<const CDelayBuffer*>(
            static_cast<const char*>(classPtr) + m->GetDelayOffset());
        if ( buffer->Delayed() ) {
            return true;
        }
    }
    TTypeInfo type = m->GetTypeInfo();
    TConstObjectPtr value = m->GetItemPtr(classPtr);
    TConstObjectPtr def = m->GetDefault();
    // Without a flag the value has to decide. A mandatory member with no default is always set.
    // Where a default is compared, a value equal to it counts as not set: with default 5, a stored
    // 5 gives false and a stored 7 gives true.
    if ( !m->Optional() ) {
        if ( m->GetId().HaveNoPrefix()  ||  !def ) {
            return true;
        }
        return !type->Equals(value, def, eRecursionDeep);
    }
    if ( def ) {
        return !type->Equals(value, def, eRecursionDeep);
    }
    // An optional member without a declared default is set when it differs from the default state
    // of its type.
    return !type->IsDefault(value);
}

// Hooks of an item: forwarded to the member or variant description.
#define SERIAL_ITEM_HOOKS(THandle, Target, TRead, TWrite, TCopy)                \
void THandle::SetLocalReadHook(CObjectIStream& in, TRead* hook) const           \
{ Target()->SetLocalReadHook(in, hook); }                                       \
void THandle::SetGlobalReadHook(TRead* hook) const                              \
{ Target()->SetGlobalReadHook(hook); }                                          \
void THandle::ResetLocalReadHook(CObjectIStream& in) const                      \
{ Target()->ResetLocalReadHook(in); }                                           \
void THandle::ResetGlobalReadHook(void) const                                   \
{ Target()->ResetGlobalReadHook(); }                                            \
void THandle::SetPathReadHook(CObjectIStream* in, const string& path,           \
                              TRead* hook) const                                \
{ Target()->SetPathReadHook(in, path, hook); }                                  \
void THandle::SetLocalWriteHook(CObjectOStream& out, TWrite* hook) const        \
{ Target()->SetLocalWriteHook(out, hook); }                                     \
void THandle::SetGlobalWriteHook(TWrite* hook) const                            \
{ Target()->SetGlobalWriteHook(hook); }                                         \
void THandle::ResetLocalWriteHook(CObjectOStream& out) const                    \
{ Target()->ResetLocalWriteHook(out); }                                         \
void THandle::ResetGlobalWriteHook(void) const                                  \
{ Target()->ResetGlobalWriteHook(); }                                           \
void THandle::SetPathWriteHook(CObjectOStream* out, const string& path,         \
                               TWrite* hook) const                              \
{ Target()->SetPathWriteHook(out, path, hook); }                                \
void THandle::SetLocalCopyHook(CObjectStreamCopier& copier, TCopy* hook) const  \
{ Target()->SetLocalCopyHook(copier, hook); }                                   \
void THandle::SetGlobalCopyHook(TCopy* hook) const                              \
{ Target()->SetGlobalCopyHook(hook); }                                          \
void THandle::ResetLocalCopyHook(CObjectStreamCopier& copier) const             \
{ Target()->ResetLocalCopyHook(copier); }                                       \
void THandle::ResetGlobalCopyHook(void) const                                   \
{ Target()->ResetGlobalCopyHook(); }                                            \
void THandle::SetPathCopyHook(CObjectStreamCopier* copier, const string& path,  \
                              TCopy* hook) const                                \
{ Target()->SetPathCopyHook(copier, path, hook); }

// Skip hooks also make the stream watch the owner type while it skips.
#define SERIAL_ITEM_SKIP_HOOKS(THandle, Target, TSkip)                          \
void THandle::SetLocalSkipHook(CObjectIStream& in, TSkip* hook) const           \
{                                                                               \
    Target()->SetLocalSkipHook(in, hook);                                       \
    in.AddMonitorType(GetOwnerType());                                          \
}                                                                               \
void THandle::ResetLocalSkipHook(CObjectIStream& in) const                      \
{ Target()->ResetLocalSkipHook(in); }                                           \
void THandle::SetPathSkipHook(CObjectIStream* in, const string& path,           \
                              TSkip* hook) const                                \
{ Target()->SetPathSkipHook(in, path, hook); }

// Each generated function finds its target through a checked getter, so an iterator with no
// current item throws before any hook is changed. The current variant handle gets no skip hooks,
// only read, write and copy ones.
SERIAL_ITEM_HOOKS(CObjectTypeInfoMI, GetNCMemberInfo, CReadClassMemberHook,
                  CWriteClassMemberHook, CCopyClassMemberHook)
SERIAL_ITEM_SKIP_HOOKS(CObjectTypeInfoMI, GetNCMemberInfo, CSkipClassMemberHook)
SERIAL_ITEM_HOOKS(CObjectTypeInfoVI, GetNCVariantInfo, CReadChoiceVariantHook,
                  CWriteChoiceVariantHook, CCopyChoiceVariantHook)
SERIAL_ITEM_SKIP_HOOKS(CObjectTypeInfoVI, GetNCVariantInfo, CSkipChoiceVariantHook)
SERIAL_ITEM_HOOKS(CObjectTypeInfoCV, GetNCVariantInfo, CReadChoiceVariantHook,
                  CWriteChoiceVariantHook, CCopyChoiceVariantHook)

#undef SERIAL_ITEM_SKIP_HOOKS
#undef SERIAL_ITEM_HOOKS


CObjectTypeInfoVI::CObjectTypeInfoVI(const CChoiceTypeInfo* choiceType,
                                     TMemberIndex index)
    : CObjectTypeInfoII(choiceType, index)
{
}

// The handle is checked to be a choice before the iterator starts, so a handle of another family
// throws in the constructor.
CObjectTypeInfoVI::CObjectTypeInfoVI(const CObjectTypeInfo& info, TMemberIndex index)
    : CObjectTypeInfoII(info.GetChoiceTypeInfo(), index)
{
}

const CChoiceTypeInfo* CObjectTypeInfoVI::GetChoiceType(void) const
{
    return static_cast<const CChoiceTypeInfo*>(GetOwnerType());
}

const CVariantInfo* CObjectTypeInfoVI::GetVariantInfo(void) const
{
    return static_cast<const CVariantInfo*>(GetItemInfo());
}

CVariantInfo* CObjectTypeInfoVI::GetNCVariantInfo(void) const
{
    return const_cast<CVariantInfo*>(GetVariantInfo());
}

CObjectTypeInfo CObjectTypeInfoVI::GetChoiceTypeInfo(void) const
{
    return GetOwnerType();
}

CObjectTypeInfo CObjectTypeInfoVI::GetVariantType(void) const
{
    return GetVariantInfo()->GetTypeInfo();
}


/////////////////////////////////////////////////////////////////////////////
// Member iterators over objects

CConstObjectInfoMI::CConstObjectInfoMI(const CConstObjectInfo& object,
                                       TMemberIndex index)
    : CObjectTypeInfoMI(object, index), m_Object(object)
{
}

// A member without a set flag can always be read, even if it only holds its default. This makes
// the test weaker than IsSet, which compares the value in that case.
bool CConstObjectInfoMI::CanGet(void) const
{
    const CMemberInfo* m = GetMemberInfo();
    return !m->HaveSetFlag()  ||
        m->GetSetFlag(m_Object.GetObjectPtr()) != CMemberInfo::eSetNo;
}

CConstObjectInfo::TPair CConstObjectInfoMI::GetMemberPair(void) const
{
    // Leaves the set flag alone, unlike the version for writable objects.
    const CMemberInfo* m = GetMemberInfo();
    return CConstObjectInfo::TPair(m->GetMemberPtr(m_Object.GetObjectPtr()),
                                   m->GetTypeInfo());
}

CObjectInfoMI::CObjectInfoMI(const CObjectInfo& object, TMemberIndex index)
    : CObjectTypeInfoMI(object, index), m_Object(object)
{
}

bool CObjectInfoMI::CanGet(void) const
{
    const CMemberInfo* m = GetMemberInfo();
    return !m->HaveSetFlag()  ||
        m->GetSetFlag(m_Object.GetObjectPtr()) != CMemberInfo::eSetNo;
}

// Hands out a writable address, so the member is marked as set beforehand, whether or not the
// caller goes on to write. Going through the members of an object with this iterator and taking
// each pair therefore changes their flags.
CObjectInfo::TPair CObjectInfoMI::GetMemberPair(void) const
{
    const CMemberInfo* m = GetMemberInfo();
    TObjectPtr classPtr = m_Object.GetObjectPtr();
    m->UpdateSetFlagYes(classPtr);
    return CObjectInfo::TPair(m->GetMemberPtr(classPtr), m->GetTypeInfo());
}

// Resets the member to the default state of its type and clears its set flag. A mandatory member
// needs eEraseMandatoryToo. A member with a declared default is refused whatever the flag, because
// the type's default state need not be the same as that declared value.
void CObjectInfoMI::Erase(EEraseFlag flag)
{
    const CMemberInfo* m = GetMemberInfo();
    if ( !(m->Optional()  ||  flag == eEraseMandatoryToo)  ||  m->GetDefault() ) {
        SERIAL_THROW(eIllegalCall, "cannot reset non OPTIONAL member");
    }
    TObjectPtr classPtr = m_Object.GetObjectPtr();
    // A member already marked as not set is left untouched, which makes a second call harmless.
    if ( m->HaveSetFlag()  &&  m->GetSetFlag(classPtr) == CMemberInfo::eSetNo ) {
        return;
    }
    // Through the access function, so that a delayed value is dropped too
    // instead of coming back on the next read.
    m->GetTypeInfo()->SetDefault(m->GetMemberPtr(classPtr));
    // Cleared last, after the value has been reset. An optional member without a flag needs no
    // more than the reset, because IsSet then finds the default state and answers false.
    if ( m->HaveSetFlag() ) {
        m->UpdateSetFlagNo(classPtr);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Variant iterators

void CObjectTypeInfoCV::Init(const CConstObjectInfo& object)
{
    // The index is a snapshot taken now; selecting another variant in the object later does not
    // change this handle.
    m_ChoiceTypeInfo = object.GetChoiceTypeInfo();
    m_VariantIndex = m_ChoiceTypeInfo->GetIndex(object.GetObjectPtr());
}

// Throws both for a handle never tied to a choice and for a choice in which nothing is selected,
// so the callers can use the result without a null test.
const CVariantInfo* CObjectTypeInfoCV::GetVariantInfo(void) const
{
    if ( !m_ChoiceTypeInfo  ||  !Valid() ) {
        SERIAL_THROW(eIllegalCall, "no variant selected");
    }
    return m_ChoiceTypeInfo->GetVariantInfo(m_VariantIndex);
}

CVariantInfo* CObjectTypeInfoCV::GetNCVariantInfo(void) const
{
    return const_cast<CVariantInfo*>(GetVariantInfo());
}

CObjectTypeInfo CObjectTypeInfoCV::GetChoiceTypeInfo(void) const
{
    // Not checked, so a handle without a choice gives an empty type handle here instead of
    // throwing.
    return m_ChoiceTypeInfo;
}

CObjectTypeInfo CObjectTypeInfoCV::GetVariantType(void) const
{
    return GetVariantInfo()->GetTypeInfo();
}

// The index comes from the caller and not from the object, so it may name a variant that is not
// the selected one.
CConstObjectInfoCV::CConstObjectInfoCV(const CConstObjectInfo& object,
                                       TMemberIndex index)
    : CObjectTypeInfoCV(object.GetChoiceTypeInfo(), index), m_Object(object)
{
}

// Only looks: the variant is not selected first, so the index should be that of the object's
// current variant for the address to be of use.
CConstObjectInfo::TPair CConstObjectInfoCV::GetVariantPair(void) const
{
    const CVariantInfo* v = GetVariantInfo();
    return CConstObjectInfo::TPair(v->GetVariantPtr(m_Object.GetObjectPtr()),
                                   v->GetTypeInfo());
}

CObjectInfoCV::CObjectInfoCV(const CObjectInfo& object, TMemberIndex index)
    : CObjectTypeInfoCV(object.GetChoiceTypeInfo(), index), m_Object(object)
{
}

// Makes the variant current in the object before handing out its address, since the caller may
// write to it. With an index other than the current one this switches the choice over, so the call
// is not a plain read. The variant is looked up first, so an invalid index throws before the
// object is changed.
CObjectInfo::TPair CObjectInfoCV::GetVariantPair(void) const
{
    const CVariantInfo* v = GetVariantInfo();
    TObjectPtr choicePtr = m_Object.GetObjectPtr();
    GetChoiceType()->SetIndex(choicePtr, GetVariantIndex());
    return CObjectInfo::TPair(v->GetVariantPtr(choicePtr), v->GetTypeInfo());
}


/////////////////////////////////////////////////////////////////////////////
// Element iterators

template<class TObjectInfo, class TRecord>
void CObjectInfoEITmpl<TObjectInfo, TRecord>::x_CheckValid(void) const
{
    // Stops use of an iterator that has passed the last element or was never started, before the
    // container is asked for anything.
    if ( !Valid() ) {
        SERIAL_THROW(eIllegalCall, "no current element");
    }
}

// x_CheckValid is defined in this source, so other sources cannot instantiate it themselves. These
// two lines provide it for the const and the writable iterator; another instance of the template
// would need its own line here.
template class CObjectInfoEITmpl<CConstObjectInfo, CContainerTypeInfo::CConstIterator>;
template class CObjectInfoEITmpl<CObjectInfo, CContainerTypeInfo::CIterator>;

// Removes the current element through the container type, which works on the iterator itself.
// After a false result the element index goes back to 0; after a true one it keeps its value, so
// erasing does not count as a step forward.
void CObjectInfoEI::Erase(void)
{
    x_CheckValid();
    if ( !m_Iterator.GetContainerType()->EraseElement(m_Iterator) ) {
        m_ElementIndex = 0;
    }
}

} // namespace vorn
