/*
 * Describes classes at run time: it sets defaults, compares and assigns objects member by member,
 * finds the real type of an object, and picks the stream functions for the kind of class.
 * m_ClassType decides which read, write, copy and skip functions are installed, so UpdateFunctions
 * must follow each change to it. Sequential and random classes are passed on to the streams, while
 * the special cases of an implicit class, where one member takes the place of the whole, are
 * handled here. Delayed members are brought up to date before they are compared or assigned.
 */
#include "delayed_access.hpp"
#include <serial/impl/classinfo.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>
#include <serial/objhook.hpp>

namespace vorn {

CClassTypeInfo::CClassTypeInfo(size_t size, const char* name,
                               const void* nonCObject, TTypeCreate createFunc,
                               const std::type_info& ti, TGetTypeIdFunction idFunc)
    : CClassTypeInfoBase(eTypeFamilyClass, size, name, nonCObject, createFunc, ti)
{
    InitClassTypeInfo(idFunc);
}

CClassTypeInfo::CClassTypeInfo(size_t size, const char* name,
                               const CObject* cObject, TTypeCreate createFunc,
                               const std::type_info& ti, TGetTypeIdFunction idFunc)
    : CClassTypeInfoBase(eTypeFamilyClass, size, name, cObject, createFunc, ti)
{
    InitClassTypeInfo(idFunc);
}

CClassTypeInfo::CClassTypeInfo(size_t size, const string& name,
                               const void* nonCObject, TTypeCreate createFunc,
                               const std::type_info& ti, TGetTypeIdFunction idFunc)
    : CClassTypeInfoBase(eTypeFamilyClass, size, name, nonCObject, createFunc, ti)
{
    InitClassTypeInfo(idFunc);
}

CClassTypeInfo::CClassTypeInfo(size_t size, const string& name,
                               const CObject* cObject, TTypeCreate createFunc,
                               const std::type_info& ti, TGetTypeIdFunction idFunc)
    : CClassTypeInfoBase(eTypeFamilyClass, size, name, cObject, createFunc, ti)
{
    InitClassTypeInfo(idFunc);
}

CClassTypeInfo::~CClassTypeInfo(void)
{
}

// A null idFunc is allowed and makes GetRealTypeInfo return this type.
void CClassTypeInfo::InitClassTypeInfo(TGetTypeIdFunction idFunc)
{
    m_GetTypeIdFunction = idFunc;
    m_ClassType = eSequentialClass;
    m_ParentClassInfo = 0;
    UpdateFunctions();
}

// Replaces all four functions together, so one set by hand before a change of kind is lost.
void CClassTypeInfo::UpdateFunctions(void)
{
    switch (m_ClassType) {
    case eSequentialClass:
        SetReadFunction(&ReadClassSequential);
        SetWriteFunction(&WriteClassSequential);
        SetCopyFunction(&CopyClassSequential);
        SetSkipFunction(&SkipClassSequential);
        break;
    case eRandomClass:
        SetReadFunction(&ReadClassRandom);
        SetWriteFunction(&WriteClassRandom);
        SetCopyFunction(&CopyClassRandom);
        SetSkipFunction(&SkipClassRandom);
        break;
    case eImplicitClass:
        SetReadFunction(&ReadImplicitMember);
        SetWriteFunction(&WriteImplicitMember);
        SetCopyFunction(&CopyImplicitMember);
        SetSkipFunction(&SkipImplicitMember);
        break;
    }
}

CClassTypeInfo* CClassTypeInfo::SetRandomOrder(bool random)
{
    // In ASN.1 the universal tag 16 is SEQUENCE and 17 is SET, so the tag has to follow the order:
    // SetRandomOrder(true) gives 17. A tag from another tag class is kept.
    if (GetTagClass() == CAsnBinaryDefs::eUniversal) {
        SetTag(random ? 17 : 16, CAsnBinaryDefs::eUniversal, GetTagType());
    }
    m_ClassType = random ? eRandomClass : eSequentialClass;
    UpdateFunctions();
    return this;
}

CClassTypeInfo* CClassTypeInfo::SetImplicit(void)
{
    m_ClassType = eImplicitClass;
    if (GetTagClass() == CAsnBinaryDefs::eUniversal) {
        SetTag(-1, CAsnBinaryDefs::eUniversal, CAsnBinaryDefs::eAutomatic);
    }
    UpdateFunctions();
    return this;
}

void CClassTypeInfo::SetParentClass(TTypeInfo parentType)
{
    if (parentType->GetTypeFamily() != eTypeFamilyClass) {
        SERIAL_THROW(eInvalidData,
                     "invalid parent class type: " + parentType->GetName());
    }
    m_ParentClassInfo = static_cast<const CClassTypeInfo*>(parentType);
    // The parent also becomes a nameless member at offset 0, so the loops over the items in
    // Equals, Assign and SetDefault cover inherited members too. This needs the parent part to lie
    // at the start of the object. m_ParentClassInfo serves the ancestry checks instead.
    AddMember(CMemberId(string()), 0, CTypeRef(parentType))->SetParentClass();
}

void CClassTypeInfo::AddSubClass(const CMemberId& id, const CTypeRef& type)
{
    // A null m_SubClasses means that no subclass was added, and other methods test for that, so
    // the list is made only with the first entry. Entries keep their order, and duplicates are not
    // looked for.
    if ( !m_SubClasses ) {
        m_SubClasses.reset(new TSubClasses);
    }
    m_SubClasses->push_back(TSubClasses::value_type(id, type));
}

void CClassTypeInfo::AddSubClass(const char* id, TTypeInfoGetter getter)
{
    AddSubClass(CMemberId(id), CTypeRef(getter));
}

// Adds an entry whose type is null. Code that walks the list must test the type before using it,
// as RegisterSubClasses does.
void CClassTypeInfo::AddSubClassNull(const CMemberId& id)
{
    AddSubClass(id, CTypeRef(TTypeInfo(0)));
}

void CClassTypeInfo::AddSubClassNull(const char* id)
{
    AddSubClassNull(CMemberId(id));
}

// Resolves the subclass references, level by level, so that GetRealTypeInfo can then look a class
// up by its type id. The recursion ends where a class has no subclasses of its own.
void CClassTypeInfo::RegisterSubClasses(void) const
{
    if ( !m_SubClasses ) {
        return;
    }
    for (const auto& sub : *m_SubClasses) {
        // a null entry's reference resolves to no type
        TTypeInfo type = sub.second.Get();
        if (type  &&  type->GetTypeFamily() == eTypeFamilyClass) {
            static_cast<const CClassTypeInfo*>(type)->RegisterSubClasses();
        }
    }
}

void CClassTypeInfo::SetGlobalHook(const CTempString& names,
                                   CReadClassMemberHook* hook)
{
    CRef<CReadClassMemberHook> keep(hook);
    ForEachItemNamed(GetItems(), names, [hook](CItemInfo* item) {
        static_cast<CMemberInfo*>(item)->SetGlobalReadHook(hook);
    });
}

// A class object never counts as default, even when each of its members does, so
// AssignMemberDefault calls SetDefault on a class member that has no default value.
bool CClassTypeInfo::IsDefault(TConstObjectPtr /*object*/) const
{
    return false;
}

namespace {
void s_UpdateDelayed(const CMemberInfo* member, TConstObjectPtr object)
{
    if (member->CanBeDelayed()) {
        UpdateDelayBufferForConstAccess(DelayBufferAt(object, member->GetDelayOffset()));
    }
}
} // namespace

bool CClassTypeInfo::Equals(TConstObjectPtr object1, TConstObjectPtr object2,
                            ESerialRecursionMode how) const
{
    for (CItemsInfo::CIterator i(GetItems());  i.Valid();  ++i) {
        const CMemberInfo* m = GetMemberInfo(*i);
        s_UpdateDelayed(m, object1);
        s_UpdateDelayed(m, object2);
        if ( !m->GetTypeInfo()->Equals(m->GetItemPtr(object1),
                                       m->GetItemPtr(object2), how) ) {
            return false;
        }
        // Equal values are not enough: the flags that tell whether the member was set must agree
        // as well.
        if (m->HaveSetFlag()  &&  !m->CompareSetFlags(object1, object2)) {
            return false;
        }
    }
    // Only object1 is tested for null, since dynamic_cast turns a null object2 into a null op2.
    // Once the members agree, the user's comparison has the last word.
    if (IsCObject()  &&  object1) {
        const CSerialUserOp* op1 = dynamic_cast<const CSerialUserOp*>(
            static_cast<const CObject*>(object1));
        const CSerialUserOp* op2 = dynamic_cast<const CSerialUserOp*>(
            static_cast<const CObject*>(object2));
        if (op1  &&  op2) {
            return op1->UserOp_Equals(*op2);
        }
    }
    return true;
}

void CClassTypeInfo::SetDefault(TObjectPtr dst) const
{
    for (CItemsInfo::CIterator i(GetItems());  i.Valid();  ++i) {
        AssignMemberDefault(dst, *i);
    }
}

void CClassTypeInfo::AssignMemberDefault(TObjectPtr object,
                                         TMemberIndex index) const
{
    AssignMemberDefault(object, GetMemberInfo(index));
}

void CClassTypeInfo::AssignMemberDefault(TObjectPtr object,
                                         const CMemberInfo* m) const
{
    // A flag that already says not set means there is nothing to put back. For other members the
    // flag is cleared at the end, once the default is in place.
    if (m->GetSetFlagNo(object)) {
        return;
    }
    s_UpdateDelayed(m, object);
    TTypeInfo type = m->GetTypeInfo();
    TObjectPtr member = m->GetItemPtr(object);
    if (m->GetDefault()) {
        // A deep copy, so the object does not share data with the stored default.
        type->Assign(member, m->GetDefault(), eRecursionDeep);
    } else if ( !type->IsDefault(member) ) {
        type->SetDefault(member);
    }
    m->UpdateSetFlagNo(object);
}

void CClassTypeInfo::Assign(TObjectPtr dst, TConstObjectPtr src,
                            ESerialRecursionMode how) const
{
    for (CItemsInfo::CIterator i(GetItems());  i.Valid();  ++i) {
        const CMemberInfo* m = GetMemberInfo(*i);
        s_UpdateDelayed(m, src);
        s_UpdateDelayed(m, dst);
        m->GetTypeInfo()->Assign(m->GetItemPtr(dst), m->GetItemPtr(src), how);
        // Without this step a copied member could look unset, or an unset one look set.
        if (m->HaveSetFlag()) {
            m->UpdateSetFlag(dst, m->GetSetFlag(src));
        }
    }
    if (IsCObject()  &&  src) {
        CSerialUserOp* op1 = dynamic_cast<CSerialUserOp*>(
            static_cast<CObject*>(dst));
        const CSerialUserOp* op2 = dynamic_cast<const CSerialUserOp*>(
            static_cast<const CObject*>(src));
        if (op1  &&  op2) {
            op1->UserOp_Assign(*op2);
        }
    }
}

TTypeInfo CClassTypeInfo::GetRealTypeInfo(TConstObjectPtr object) const
{
    if ( !m_SubClasses  ||  !m_GetTypeIdFunction ) {
        return this;
    }
    const std::type_info* id = m_GetTypeIdFunction(object);
    // An object of exactly this class, or one that gives no type id, needs no search. For the rest
    // the subclasses are registered first, so that GetClassInfoById can find them.
    if ( !id  ||  id == &GetId() ) {
        return this;
    }
    RegisterSubClasses();
    return GetClassInfoById(*id);
}

// Walks up from the parent of classInfo, so a class is not a parent of itself; IsType adds that
// case.
bool CClassTypeInfo::IsParentClassOf(const CClassTypeInfo* classInfo) const
{
    for (const CClassTypeInfo* c = classInfo->m_ParentClassInfo;  c;
         c = c->m_ParentClassInfo) {
        if (c == this) {
            return true;
        }
    }
    return false;
}

// Asks whether this class is typeInfo or derives from it: if B has parent A, B.IsType(A) is true
// and A.IsType(B) is false.
bool CClassTypeInfo::IsType(TTypeInfo typeInfo) const
{
    return typeInfo == this  ||  typeInfo->IsParentClassOf(this);
}

EMayContainType CClassTypeInfo::CalcMayContainType(TTypeInfo typeInfo) const
{
    EMayContainType ret = eMayContainNo;
    if (m_ParentClassInfo) {
        ret = m_ParentClassInfo->GetMayContainType(typeInfo);
        if (ret == eMayContainYes) {
            return ret;
        }
    }
    // The parent did not answer yes. The members' answer wins unless it is no; then the parent's
    // is returned, which may be neither yes nor no.
    EMayContainType members = CClassTypeInfoBase::CalcMayContainType(typeInfo);
    return members != eMayContainNo ? members : ret;
}


/////////////////////////////////////////////////////////////////////////////
// Stream functions

static const CClassTypeInfo* s_Class(TTypeInfo type)
{
    return static_cast<const CClassTypeInfo*>(type);
}

void CClassTypeInfo::ReadClassSequential(CObjectIStream& in, TTypeInfo objectType,
                                         TObjectPtr objectPtr)
{
    in.ReadClassSequential(s_Class(objectType), objectPtr);
}

void CClassTypeInfo::ReadClassRandom(CObjectIStream& in, TTypeInfo objectType,
                                     TObjectPtr objectPtr)
{
    in.ReadClassRandom(s_Class(objectType), objectPtr);
}

void CClassTypeInfo::SkipClassSequential(CObjectIStream& in, TTypeInfo objectType)
{
    in.SkipClassSequential(s_Class(objectType));
}

void CClassTypeInfo::SkipClassRandom(CObjectIStream& in, TTypeInfo objectType)
{
    in.SkipClassRandom(s_Class(objectType));
}

// Sequential and random classes are written by the same call; the split matters only to reading,
// skipping and copying.
void CClassTypeInfo::WriteClassSequential(CObjectOStream& out, TTypeInfo objectType,
                                          TConstObjectPtr objectPtr)
{
    out.WriteClass(s_Class(objectType), objectPtr);
}

void CClassTypeInfo::WriteClassRandom(CObjectOStream& out, TTypeInfo objectType,
                                      TConstObjectPtr objectPtr)
{
    out.WriteClass(s_Class(objectType), objectPtr);
}

void CClassTypeInfo::CopyClassSequential(CObjectStreamCopier& copier,
                                         TTypeInfo objectType)
{
    // JSON members may come in any order
    if (copier.In().GetDataFormat() == eSerial_Json) {
        copier.Out().CopyClassRandom(s_Class(objectType), copier);
    } else {
        copier.Out().CopyClassSequential(s_Class(objectType), copier);
    }
}

void CClassTypeInfo::CopyClassRandom(CObjectStreamCopier& copier,
                                     TTypeInfo objectType)
{
    copier.Out().CopyClassRandom(s_Class(objectType), copier);
}

// Joined with |=, so bits already in m_SpecialCaseToExpect stay: 1 becomes 3.
static const int kNillableBit = 2;

// These records live in the stream, so if they stayed they could affect the next value read from
// it.
static void s_ClearSpecialCase(CObjectIStream& in)
{
    in.m_MemberDefault = 0;
    in.m_SpecialCaseToExpect = 0;
    in.m_SpecialCaseUsed = CObjectIStream::eReadAsNormal;
}

void CClassTypeInfo::ReadImplicitMember(CObjectIStream& in, TTypeInfo objectType,
                                        TObjectPtr objectPtr)
{
    const CClassTypeInfo* classType = s_Class(objectType);
    const CMemberInfo* m = classType->GetImplicitMember();
    // The flag is raised first and taken back below if the input turns out to hold nil.
    if (m->HaveSetFlag()) {
        m->UpdateSetFlagYes(objectPtr);
    }
    bool nillable = m->GetId().IsNillable();
    if (nillable) {
        in.m_SpecialCaseToExpect |= kNillableBit;
    }
    in.ReadNamedType(classType, m->GetTypeInfo(), m->GetItemPtr(objectPtr));
    // Must come before s_ClearSpecialCase, which sets m_SpecialCaseUsed back to eReadAsNormal and
    // would hide the nil.
    if (m->HaveSetFlag()  &&  in.m_SpecialCaseUsed == CObjectIStream::eReadAsNil) {
        m->UpdateSetFlagNo(objectPtr);
    }
    if (nillable) {
        s_ClearSpecialCase(in);
    }
}

/// Runs a skip or copy of the implicit member with the nil expectation set;
/// the special-case records are cleared afterwards in every case.
template<class TAction>
static void s_WithImplicitMember(CObjectIStream& in, const CMemberInfo* m,
                                 TAction action)
{
    if (m->GetId().IsNillable()) {
        in.m_SpecialCaseToExpect |= kNillableBit;
    }
    try {
        action();
    } catch (...) {
        s_ClearSpecialCase(in);
        throw;
    }
    s_ClearSpecialCase(in);
}

void CClassTypeInfo::SkipImplicitMember(CObjectIStream& in, TTypeInfo objectType)
{
    const CClassTypeInfo* classType = s_Class(objectType);
    const CMemberInfo* m = classType->GetImplicitMember();
    s_WithImplicitMember(in, m, [&] {
        in.SkipNamedType(classType, m->GetTypeInfo());
    });
}

void CClassTypeInfo::CopyImplicitMember(CObjectStreamCopier& copier,
                                        TTypeInfo objectType)
{
    const CClassTypeInfo* classType = s_Class(objectType);
    const CMemberInfo* m = classType->GetImplicitMember();
    // The nil expectation belongs to the input, though the output stream runs the copy.
    s_WithImplicitMember(copier.In(), m, [&] {
        copier.Out().CopyNamedType(classType, m->GetTypeInfo(), copier);
    });
}

void CClassTypeInfo::WriteImplicitMember(CObjectOStream& out, TTypeInfo objectType,
                                         TConstObjectPtr objectPtr)
{
    const CClassTypeInfo* classType = s_Class(objectType);
    const CMemberInfo* m = classType->GetImplicitMember();
    // A member without a set flag, or one that is set, goes straight to the write at the end. The
    // checks inside settle what becomes of an unset member.
    if (m->HaveSetFlag()  &&  m->GetSetFlagNo(objectPtr)) {
        if (m->CanBeOmitted()) {
            return;
        }
        if (m->GetId().IsNillable()) {
            // The ASN.1 formats get no nil here; they go on to the write at the end and output the
            // member's current value.
            if (out.GetDataFormat() != eSerial_AsnText  &&
                out.GetDataFormat() != eSerial_AsnBinary) {
                out.WriteClassMemberSpecialCase(CMemberId(classType->GetName()),
                                                m->GetTypeInfo(),
                                                m->GetItemPtr(objectPtr),
                                                CObjectOStream::eSpecialCase_Nil);
                return;
            }
        } else if (m->NonEmpty()  ||
                   m->GetTypeInfo()->GetTypeFamily() != eTypeFamilyContainer) {
            // Reached by an unset member that is neither omittable nor nillable; a container that
            // may be empty skips this check and is written as it is. An unset integer, for
            // example, is left out under eSerialVerifyData_No, written with its current value
            // under eSerialVerifyData_DefValue, and reported as unassigned under the settings not
            // listed.
            switch (out.GetVerifyData()) {
            case eSerialVerifyData_No:
            case eSerialVerifyData_Never:
                return;
            case eSerialVerifyData_DefValue:
            case eSerialVerifyData_DefValueAlways:
                break;
            default:
                out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fUnassigned,
                                "implicit " + classType->GetName());
            }
        }
    }
    out.WriteNamedType(classType, m->GetTypeInfo(), m->GetItemPtr(objectPtr));
}

} // namespace vorn
