/*
 * Describes choice types at run time, where an object holds one selected variant or none, and
 * reads, skips, writes, copies, compares and assigns such objects. The constructors store the
 * functions that get, set and reset the selection, and install the default stream functions. Those
 * cast the type description back to CChoiceTypeInfo and reach the data through its items. An
 * attribute list, when a choice has one, is the first item and is handled before the variant.
 * Items must be added before AdjustChoiceTypeInfoFunctions runs, because it picks functions from
 * them.
 */
#include "delayed_access.hpp"
#include "stream_guard.hpp"
#include <serial/impl/choice.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/member.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>

namespace vorn {

typedef CChoiceTypeInfoFunctions F;

CChoiceTypeInfo::CChoiceTypeInfo(size_t size, const char* name, const void* nonCObject,
                                 TTypeCreate createFunc, const std::type_info& ti,
                                 TWhichFunction whichFunc, TSelectFunction selectFunc,
                                 TResetFunction resetFunc)
    : CClassTypeInfoBase(eTypeFamilyChoice, size, name, nonCObject, createFunc, ti)
{
    x_Init(whichFunc, selectFunc, resetFunc);
}

CChoiceTypeInfo::CChoiceTypeInfo(size_t size, const char* name, const CObject* cObject,
                                 TTypeCreate createFunc, const std::type_info& ti,
                                 TWhichFunction whichFunc, TSelectFunction selectFunc,
                                 TResetFunction resetFunc)
    : CClassTypeInfoBase(eTypeFamilyChoice, size, name, cObject, createFunc, ti)
{
    x_Init(whichFunc, selectFunc, resetFunc);
}

CChoiceTypeInfo::CChoiceTypeInfo(size_t size, const string& name, const void* nonCObject,
                                 TTypeCreate createFunc, const std::type_info& ti,
                                 TWhichFunction whichFunc, TSelectFunction selectFunc,
                                 TResetFunction resetFunc)
    : CClassTypeInfoBase(eTypeFamilyChoice, size, name, nonCObject, createFunc, ti)
{
    x_Init(whichFunc, selectFunc, resetFunc);
}

CChoiceTypeInfo::CChoiceTypeInfo(size_t size, const string& name, const CObject* cObject,
                                 TTypeCreate createFunc, const std::type_info& ti,
                                 TWhichFunction whichFunc, TSelectFunction selectFunc,
                                 TResetFunction resetFunc)
    : CClassTypeInfoBase(eTypeFamilyChoice, size, name, cObject, createFunc, ti)
{
    x_Init(whichFunc, selectFunc, resetFunc);
}

CChoiceTypeInfo::~CChoiceTypeInfo(void)
{
}

void CChoiceTypeInfo::x_Init(TWhichFunction whichFunc, TSelectFunction selectFunc,
                             TResetFunction resetFunc)
{
    m_WhichFunction = whichFunc;
    m_SelectFunction = selectFunc;
    m_ResetFunction = resetFunc;
    InitChoiceTypeInfoFunctions();
}

// Starting state for a new description. AdjustChoiceTypeInfoFunctions may later replace the read
// and skip functions and set m_AllowEmpty; a null m_SelectDelayFunction makes SetDelayIndex throw
// until one is installed.
void CChoiceTypeInfo::InitChoiceTypeInfoFunctions(void)
{
    SetReadFunction(&F::ReadChoiceDefault);
    SetWriteFunction(&F::WriteChoiceDefault);
    SetCopyFunction(&F::CopyChoiceDefault);
    SetSkipFunction(&F::SkipChoiceDefault);
    m_SelectDelayFunction = 0;
    m_AllowEmpty = false;
}

CVariantInfo* CChoiceTypeInfo::AddVariant(const char* variantId, const void* variantPtr,
                                          const CTypeRef& variantType)
{
    return AddVariant(CMemberId(variantId), variantPtr, variantType);
}

// variantPtr carries an offset into the object, not an address to follow: a pointer value of 16
// becomes offset 16. The returned pointer is the item just put in the list, so a caller can set
// more properties on it.
CVariantInfo* CChoiceTypeInfo::AddVariant(const CMemberId& variantId,
                                          const void* variantPtr,
                                          const CTypeRef& variantType)
{
    CVariantInfo* variant = new CVariantInfo(
        this, variantId, TPointerOffsetType(reinterpret_cast<intptr_t>(variantPtr)),
        variantType);
    GetItems().AddItem(variant);
    return variant;
}

CVariantInfo* CChoiceTypeInfo::GetVariantInfo(const CTempString& name)
{
    TMemberIndex index = GetItems().Find(name);
    return index == kNoItemIndex ? 0 : GetVariantInfo(index);
}

// Looks at the first item only, which is the one s_Attlist returns. The Empty test comes first
// because an empty list has no first item to ask.
bool CChoiceTypeInfo::HasAttlist(void) const
{
    return !GetItems().Empty()  &&
        GetItems().GetItemInfo(kFirstItemIndex)->GetId().IsAttlist();
}

// Settles m_AllowEmpty and the functions from the items added so far. A choice may be empty when
// it has no items, or when its first item has no prefix and no mandatory item is found; both cases
// return early and keep the functions already installed. Otherwise a choice without an attribute
// list gets the simple read and skip functions.
void CChoiceTypeInfo::AdjustChoiceTypeInfoFunctions(void)
{
    if (GetItems().Empty()) {
        m_AllowEmpty = true;
        return;
    }
    const CItemInfo* first = GetItems().GetItemInfo(kFirstItemIndex);
    if (first->GetId().HaveNoPrefix()  &&
        !CItemsInfo::FindNextMandatory(this)) {
        m_AllowEmpty = true;
        return;
    }
    m_AllowEmpty = false;
    if ( !first->GetId().IsAttlist() ) {
        SetReadFunction(&F::ReadChoiceSimple);
        SetSkipFunction(&F::SkipChoiceSimple);
    }
}

void CChoiceTypeInfo::SetDelayIndex(TObjectPtr object, TMemberIndex index) const
{
    // A choice that can hold a delayed variant must say how it records one.
    if ( !m_SelectDelayFunction ) {
        VORN_THROW(CSerialException, eIllegalCall,
                   GetName() + ": delayed variant without a select-delay function");
    }
    m_SelectDelayFunction(this, object, index);
}

void CChoiceTypeInfo::SetGlobalHook(const CTempString& names,
                                    CReadChoiceVariantHook* hook)
{
    // Keeps the hook alive while the items are visited. If no item takes it and nobody else holds
    // it, it goes away with this reference.
    CRef<CReadChoiceVariantHook> keep(hook);
    ForEachItemNamed(GetItems(), names, [hook](CItemInfo* item) {
        static_cast<CVariantInfo*>(item)->SetGlobalReadHook(hook);
    });
}


/////////////////////////////////////////////////////////////////////////////
// Comparison and assignment

bool CChoiceTypeInfo::IsDefault(TConstObjectPtr object) const
{
    // Only the selection counts: a choice with nothing selected is default whatever its attribute
    // list holds.
    return GetIndex(object) == kNoItemIndex;
}

void CChoiceTypeInfo::SetDefault(TObjectPtr dst) const
{
    ResetIndex(dst);
}

namespace {
// The attribute list is stored as a CMemberInfo, unlike the variants, so the cast is valid only
// after HasAttlist has agreed. Null tells the caller that there is no list.
const CMemberInfo* s_Attlist(const CChoiceTypeInfo* choice)
{
    return choice->HasAttlist() ? static_cast<const CMemberInfo*>(
        choice->GetItems().GetItemInfo(kFirstItemIndex)) : 0;
}

// A member that can be delayed may have its data still waiting in a buffer, so this must run
// before the value is used through GetItemPtr.
void s_UpdateDelayed(const CMemberInfo* m, TConstObjectPtr object)
{
    if (m->CanBeDelayed()) {
        UpdateDelayBufferForConstAccess(DelayBufferAt(object, m->GetDelayOffset()));
    }
}
} // namespace

// Checks in turn the user's comparison, the attribute list, the selection and the selected value,
// and stops at the first difference. UserOp_Equals can only refuse here: when it returns true, the
// ordinary comparison still follows.
bool CChoiceTypeInfo::Equals(TConstObjectPtr object1, TConstObjectPtr object2,
                             ESerialRecursionMode how) const
{
    if (IsCObject()  &&  object1  &&  object2) {
        const CSerialUserOp* op1 = dynamic_cast<const CSerialUserOp*>(
            static_cast<const CObject*>(object1));
        const CSerialUserOp* op2 = dynamic_cast<const CSerialUserOp*>(
            static_cast<const CObject*>(object2));
        if (op1  &&  op2  &&  !op1->UserOp_Equals(*op2)) {
            return false;
        }
    }
    if (const CMemberInfo* a = s_Attlist(this)) {
        s_UpdateDelayed(a, object1);
        s_UpdateDelayed(a, object2);
        if ( !a->GetTypeInfo()->Equals(a->GetItemPtr(object1),
                                       a->GetItemPtr(object2), how) ) {
            return false;
        }
    }
    TMemberIndex index = GetIndex(object1);
    if (index != GetIndex(object2)) {
        return false;
    }
    if (index == kNoItemIndex) {
        return true;
    }
    const CVariantInfo* v = GetVariantInfo(index);
    return v->GetTypeInfo()->Equals(v->GetVariantPtr(object1),
                                    v->GetVariantPtr(object2), how);
}

void CChoiceTypeInfo::Assign(TObjectPtr dst, TConstObjectPtr src,
                             ESerialRecursionMode how) const
{
    F::AssignDefault(this, dst, src, how);
}

// Copies the selection and its value, and leaves the attribute list to AssignDefault.
void F::AssignSimple(TTypeInfo objectType, TObjectPtr dst, TConstObjectPtr src,
                     ESerialRecursionMode how)
{
    const CChoiceTypeInfo* choice = static_cast<const CChoiceTypeInfo*>(objectType);
    TMemberIndex index = choice->GetIndex(src);
    if (index == kNoItemIndex) {
        choice->ResetIndex(dst);
        return;
    }
    // The variant is selected first because GetVariantPtr(dst) must lead to storage for this
    // variant, and the destination may have held another one or none.
    choice->SetIndex(dst, index);
    const CVariantInfo* v = choice->GetVariantInfo(index);
    v->GetTypeInfo()->Assign(v->GetVariantPtr(dst), v->GetVariantPtr(src), how);
}

// Assigns the attribute list, then the selection, and calls UserOp_Assign last, so the user's code
// sees a destination whose described data is already in place. That call needs both objects to be
// CSerialUserOp; otherwise dynamic_cast gives null and it is left out.
void F::AssignDefault(TTypeInfo objectType, TObjectPtr dst, TConstObjectPtr src,
                      ESerialRecursionMode how)
{
    const CChoiceTypeInfo* choice = static_cast<const CChoiceTypeInfo*>(objectType);
    if (const CMemberInfo* a = s_Attlist(choice)) {
        s_UpdateDelayed(a, src);
        s_UpdateDelayed(a, dst);
        a->GetTypeInfo()->Assign(a->GetItemPtr(dst), a->GetItemPtr(src), how);
    }
    AssignSimple(objectType, dst, src, how);
    if (choice->IsCObject()  &&  src) {
        CSerialUserOp* op1 = dynamic_cast<CSerialUserOp*>(static_cast<CObject*>(dst));
        const CSerialUserOp* op2 = dynamic_cast<const CSerialUserOp*>(
            static_cast<const CObject*>(src));
        if (op1  &&  op2) {
            op1->UserOp_Assign(*op2);
        }
    }
}


/////////////////////////////////////////////////////////////////////////////
// Reading, skipping and writing

namespace {

/// An unrecognised variant: skipped when the settings allow it.
void s_UnknownVariant(CObjectIStream& in, const CChoiceTypeInfo* choice)
{
    // A choice that may be empty needs no permission to go on. For the others, a setting other
    // than Yes or Always ends in a format error before the content is skipped.
    if ( !choice->MayBeEmpty() ) {
        ESerialSkipUnknown skip = in.UpdateSkipUnknownVariants();
        if (skip != eSerialSkipUnknown_Yes  &&  skip != eSerialSkipUnknown_Always) {
            in.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fFormatError,
                           "choice variant id expected");
        }
    }
    in.SkipAnyContentVariant();
}

/// The common course of reading and skipping; `item` handles the
/// attribute list (an index of the first item) and the variant.
template<class TItem>
void s_ReadOrSkip(CObjectIStream& in, const CChoiceTypeInfo* choice,
                  TConstObjectPtr object, TItem item)
{
    CheckInputDepth(in);
    size_t depth = in.GetStackDepth();
    InChoiceFrames(in, depth, [&] {
        in.PushFrame(CObjectStackFrame::eFrameChoice, choice, object);
        in.BeginChoice(choice);
        in.PushFrame(CObjectStackFrame::eFrameChoiceVariant);
        TMemberIndex index = in.BeginChoiceVariant(choice);
        // An attribute list comes through the stream as a variant of its own. It is closed before
        // the second BeginChoiceVariant asks for the real one: a list at index 1 leads to item(1,
        // true), and a following index 3 to item(3, false).
        if (index != kNoItemIndex  &&
            choice->GetItems().GetItemInfo(index)->GetId().IsAttlist()) {
            item(index, true);
            in.EndChoiceVariant();
            index = in.BeginChoiceVariant(choice);
        }
        // No variant was begun on this path, so there is no EndChoiceVariant to match.
        if (index == kNoItemIndex) {
            s_UnknownVariant(in, choice);
        } else {
            in.SetTopMemberId(choice->GetItems().GetItemInfo(index)->GetId());
            item(index, false);
            in.EndChoiceVariant();
        }
        // Closes in the reverse order of opening: the variant frame, the choice, then the choice
        // frame.
        in.PopFrame();
        in.EndChoice();
        in.PopFrame();
    });
}

} // namespace

void F::ReadChoiceDefault(CObjectIStream& in, TTypeInfo objectType, TObjectPtr objectPtr)
{
    const CChoiceTypeInfo* choice = static_cast<const CChoiceTypeInfo*>(objectType);
    s_ReadOrSkip(in, choice, objectPtr, [&](TMemberIndex index, bool attlist) {
        if (attlist) {
            static_cast<const CMemberInfo*>(choice->GetItems().GetItemInfo(index))
                ->ReadMember(in, objectPtr);
        } else {
            choice->GetVariantInfo(index)->ReadVariant(in, objectPtr);
        }
    });
}

void F::SkipChoiceDefault(CObjectIStream& in, TTypeInfo objectType)
{
    const CChoiceTypeInfo* choice = static_cast<const CChoiceTypeInfo*>(objectType);
    // Skipping has no object, so the choice frame gets a null pointer and both branches call the
    // skip forms, which need only the stream.
    s_ReadOrSkip(in, choice, 0, [&](TMemberIndex index, bool attlist) {
        if (attlist) {
            static_cast<const CMemberInfo*>(choice->GetItems().GetItemInfo(index))
                ->SkipMember(in);
        } else {
            choice->GetVariantInfo(index)->SkipVariant(in);
        }
    });
}

// AdjustChoiceTypeInfoFunctions installs this for a choice that has no attribute list and may not
// be empty, so none of the list handling in s_ReadOrSkip is needed.
void F::ReadChoiceSimple(CObjectIStream& in, TTypeInfo objectType, TObjectPtr objectPtr)
{
    in.ReadChoiceSimple(static_cast<const CChoiceTypeInfo*>(objectType), objectPtr);
}

void F::SkipChoiceSimple(CObjectIStream& in, TTypeInfo objectType)
{
    in.SkipChoiceSimple(static_cast<const CChoiceTypeInfo*>(objectType));
}

void F::CopyChoiceDefault(CObjectStreamCopier& copier, TTypeInfo objectType)
{
    copier.Out().CopyChoice(static_cast<const CChoiceTypeInfo*>(objectType), copier);
}

// The output's copy of a choice: the variant found in the input is begun on
// both streams and copied through its current copy function.
void CObjectOStream::CopyChoice(const CChoiceTypeInfo* choice,
                                CObjectStreamCopier& copier)
{
    CObjectIStream& in = copier.In();
    CheckInputDepth(in);
    // Each stream has a frame stack of its own, so each depth is recorded separately, before
    // anything is pushed.
    size_t inDepth = in.GetStackDepth();
    size_t outDepth = GetStackDepth();
    InChoiceFrames(*this, outDepth, [&] {
        InChoiceFrames(in, inDepth, [&] {
            in.PushFrame(CObjectStackFrame::eFrameChoice, choice);
            PushFrame(CObjectStackFrame::eFrameChoice, choice);
            BeginChoice(choice);
            in.BeginChoice(choice);
            in.PushFrame(CObjectStackFrame::eFrameChoiceVariant);
            TMemberIndex index = in.BeginChoiceVariant(choice);
            if (index != kNoItemIndex  &&
                choice->GetItems().GetItemInfo(index)->GetId().IsAttlist()) {
                // CopyMember gets the copier and so has both streams at hand. Only the input's
                // variant is closed here, as none was begun on the output.
                static_cast<const CMemberInfo*>(choice->GetItems().GetItemInfo(index))
                    ->CopyMember(copier);
                in.EndChoiceVariant();
                index = in.BeginChoiceVariant(choice);
            }
            if (index == kNoItemIndex) {
                // the output is left marked when the input cannot go on
                TFailFlags before = SetFailFlagsNoError(fInvalidData);
                // Works on the input alone, so nothing of the unknown variant reaches the output,
                // which gets a choice without a variant.
                s_UnknownVariant(in, choice);
                // Clears the mark only if it was set here; a flag that was already up records an
                // earlier failure and must stay.
                if ( !(before & fInvalidData) ) {
                    ClearFailFlags(fInvalidData);
                }
            } else {
                const CVariantInfo* v = choice->GetVariantInfo(index);
                in.SetTopMemberId(v->GetId());
                // The output's variant frame is pushed only now that the variant is known, and is
                // popped inside this branch. The input's was pushed before BeginChoiceVariant and
                // is popped after both branches.
                PushFrame(CObjectStackFrame::eFrameChoiceVariant);
                SetTopMemberId(v->GetId());
                BeginChoiceVariant(choice, v->GetId());
                v->CopyVariant(copier);
                EndChoiceVariant();
                PopFrame();
                in.EndChoiceVariant();
            }
            in.PopFrame();
            EndChoice();
            in.EndChoice();
            PopFrame();
            in.PopFrame();
        });
    }, false);   // the input's frames name the place
}

void F::WriteChoiceDefault(CObjectOStream& out, TTypeInfo objectType,
                           TConstObjectPtr objectPtr)
{
    const CChoiceTypeInfo* choice = static_cast<const CChoiceTypeInfo*>(objectType);
    size_t depth = out.GetStackDepth();
    InChoiceFrames(out, depth, [&] {
        out.PushFrame(CObjectStackFrame::eFrameChoice, choice, objectPtr);
        out.BeginChoice(choice);
        // The list depends on the type, not on the selection, so it is written even when no
        // variant is selected.
        if (const CMemberInfo* a = s_Attlist(choice)) {
            a->WriteMember(out, objectPtr);
        }
        TMemberIndex index = choice->GetIndex(objectPtr);
        if (index == kNoItemIndex) {
            // An empty choice that is allowed gets just its opening, any attribute list and its
            // end. Otherwise the error comes after BeginChoice, so the output may already hold the
            // start of the choice.
            if ( !choice->MayBeEmpty() ) {
                out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fInvalidData,
                                "cannot write empty choice");
            }
        } else {
            const CVariantInfo* v = choice->GetVariantInfo(index);
            out.PushFrame(CObjectStackFrame::eFrameChoiceVariant);
            out.SetTopMemberId(v->GetId());
            out.BeginChoiceVariant(choice, v->GetId());
            v->WriteVariant(out, objectPtr);
            out.EndChoiceVariant();
            out.PopFrame();
        }
        out.EndChoice();
        out.PopFrame();
    });
}

} // namespace vorn
