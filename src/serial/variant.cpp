/*
 * Describes one variant of a choice type and supplies the functions that find, read, write, skip
 * and copy its value. The value may lie inside the choice, behind a pointer, in a sub class
 * object, or be held as unparsed bytes in a delay buffer; UpdateFunctions() picks the functions
 * that fit. Stream calls enter through the hooked functions, which run a hook if one is found and
 * otherwise the chosen default. The default read functions select the variant in the choice before
 * they touch its value. The storage kind must be set before custom functions are installed,
 * because UpdateFunctions() overwrites them.
 */
#include <serial/impl/variant.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/choiceptr.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/member.hpp>
#include <serial/exception.hpp>
#include <serial/objhook.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>
#include "delayed_access.hpp"

namespace vorn {

/// The functions that fill the slots of variant descriptions.
class CVariantInfoFunctions
{
public:
    // In these functions v is the variant description and c the choice object, not the value. The
    // result is the address of the value itself, also when the choice stores only a pointer to it.
    static TConstObjectPtr GetConstInlineVariant(const CVariantInfo* v, TConstObjectPtr c);
    static TObjectPtr GetInlineVariant(const CVariantInfo* v, TObjectPtr c);
    static TConstObjectPtr GetConstPointerVariant(const CVariantInfo* v, TConstObjectPtr c);
    static TObjectPtr GetPointerVariant(const CVariantInfo* v, TObjectPtr c);
    static TConstObjectPtr GetConstDelayedVariant(const CVariantInfo* v, TConstObjectPtr c);
    static TObjectPtr GetDelayedVariant(const CVariantInfo* v, TObjectPtr c);
    static TConstObjectPtr GetConstSubclassVariant(const CVariantInfo* v, TConstObjectPtr c);
    static TObjectPtr GetSubclassVariant(const CVariantInfo* v, TObjectPtr c);

    // The unhooked read functions make the variant the selected one, so the caller need not do so
    // first.
    static void ReadInlineVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c);
    static void ReadPointerVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c);
    static void ReadObjectPointerVariant(CObjectIStream& in, const CVariantInfo* v,
                                         TObjectPtr c);
    static void ReadSubclassVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c);
    static void ReadDelayedVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c);
    static void ReadHookedVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c);

    // Writing takes the choice as it is: these functions neither check nor change which variant is
    // selected.
    static void WriteInlineVariant(CObjectOStream& out, const CVariantInfo* v,
                                   TConstObjectPtr c);
    static void WritePointerVariant(CObjectOStream& out, const CVariantInfo* v,
                                    TConstObjectPtr c);
    static void WriteObjectPointerVariant(CObjectOStream& out, const CVariantInfo* v,
                                          TConstObjectPtr c);
    static void WriteSubclassVariant(CObjectOStream& out, const CVariantInfo* v,
                                     TConstObjectPtr c);
    static void WriteDelayedVariant(CObjectOStream& out, const CVariantInfo* v,
                                    TConstObjectPtr c);
    static void WriteHookedVariant(CObjectOStream& out, const CVariantInfo* v,
                                   TConstObjectPtr c);

    // Skipping and copying have no choice object to work on, so they depend only on the type and
    // on whether the value counts as an object.
    static void SkipNonObjectVariant(CObjectIStream& in, const CVariantInfo* v);
    static void SkipObjectPointerVariant(CObjectIStream& in, const CVariantInfo* v);
    static void SkipHookedVariant(CObjectIStream& in, const CVariantInfo* v);

    static void CopyNonObjectVariant(CObjectStreamCopier& copier, const CVariantInfo* v);
    static void CopyObjectPointerVariant(CObjectStreamCopier& copier, const CVariantInfo* v);
    static void CopyHookedVariant(CObjectStreamCopier& copier, const CVariantInfo* v);
};

// A typedef names the same class, so the definitions written as F::Name are members of
// CVariantInfoFunctions.
typedef CVariantInfoFunctions F;


/////////////////////////////////////////////////////////////////////////////
// Construction and configuration

CVariantInfo::CVariantInfo(const CChoiceTypeInfo* choiceType, const CMemberId& id,
                           TPointerOffsetType offset, const CTypeRef& type)
    : CItemInfo(id, offset, type),
      m_ReadHookData(&F::ReadInlineVariant, &F::ReadHookedVariant),
      m_WriteHookData(&F::WriteInlineVariant, &F::WriteHookedVariant),
      m_SkipHookData(&F::SkipNonObjectVariant, &F::SkipHookedVariant),
      m_CopyHookData(&F::CopyNonObjectVariant, &F::CopyHookedVariant)
{
    // The slots above already hold the functions for an inline variant; x_Init() sets the matching
    // storage kind and access functions.
    x_Init(choiceType);
}

CVariantInfo::CVariantInfo(const CChoiceTypeInfo* choiceType, const CMemberId& id,
                           TPointerOffsetType offset, TTypeInfo type)
    : CVariantInfo(choiceType, id, offset, CTypeRef(type))
{
}

CVariantInfo::CVariantInfo(const CChoiceTypeInfo* choiceType, const char* id,
                           TPointerOffsetType offset, const CTypeRef& type)
    : CVariantInfo(choiceType, CMemberId(id), offset, type)
{
}

CVariantInfo::CVariantInfo(const CChoiceTypeInfo* choiceType, const char* id,
                           TPointerOffsetType offset, TTypeInfo type)
    : CVariantInfo(choiceType, CMemberId(id), offset, CTypeRef(type))
{
}

CVariantInfo::~CVariantInfo(void)
{
}

// Has to agree with the hook slots set up by the constructor, as UpdateFunctions() is not called
// for a variant that stays inline.
void CVariantInfo::x_Init(const CChoiceTypeInfo* choiceType)
{
    m_ChoiceType = choiceType;
    m_VariantType = eVariantInline;
    // Holds -1 until SetDelayBuffer() supplies an offset.
    m_DelayOffset = -1;
    m_GetConstFunction = &F::GetConstInlineVariant;
    m_GetFunction = &F::GetInlineVariant;
}

TObjectPtr CVariantInfo::CreateChoice(void) const
{
    return m_ChoiceType->Create();
}

namespace {
// The storage kind can be chosen once. The message names the calling setter, since the check
// itself cannot tell which one failed.
void s_ExpectInline(const CVariantInfo* v, const char* message)
{
    if ( !v->IsInline() ) {
        VORN_THROW(CSerialException, eIllegalCall, message);
    }
}
} // namespace

// From here on the item slot in the choice holds the address of the value rather than the value. A
// delay buffer may be set before or after, because UpdateFunctions() looks at both settings.
CVariantInfo* CVariantInfo::SetPointer(void)
{
    s_ExpectInline(this, "SetPointer() is not first call");
    m_VariantType = eVariantPointer;
    UpdateFunctions();
    return this;
}

// Unlike SetPointer(), this sends reads and writes through ReadExternalObject() and
// WriteExternalObject(), and UpdateDelayedBuffer() takes a reference on the object it creates.
CVariantInfo* CVariantInfo::SetObjectPointer(void)
{
    s_ExpectInline(this, "SetObjectPointer() is not first call");
    m_VariantType = eVariantObjectPointer;
    UpdateFunctions();
    return this;
}

CVariantInfo* CVariantInfo::SetSubClass(void)
{
    s_ExpectInline(this, "SetSubClass() is not first call");
    // SetDelayBuffer() makes the opposite check, so the two settings exclude each other in
    // whichever order they are called.
    if (CanBeDelayed()) {
        VORN_THROW(CSerialException, eIllegalCall, "sub class cannot be delayed");
    }
    m_VariantType = eVariantSubClass;
    UpdateFunctions();
    return this;
}

// When delay buffers are not enabled the call leaves the variant as it was, and its values are
// parsed at once.
CVariantInfo* CVariantInfo::SetDelayBuffer(CDelayBuffer* buffer)
{
    if (IsSubClass()) {
        VORN_THROW(CSerialException, eIllegalCall, "sub class cannot be delayed");
    }
    if (EnabledDelayBuffers()) {
        // The pointer is not followed: its numeric value is the offset of the buffer within the
        // choice. A buffer argument with the value 24 gives m_DelayOffset 24, which
        // s_DelayBuffer() later combines with the address of a real choice.
        m_DelayOffset = TPointerOffsetType(reinterpret_cast<intptr_t>(buffer));
        UpdateFunctions();
    }
    return this;
}

// Derives all functions from the storage kind and the delay setting. It must run after either
// changes, or the access functions would treat a stored pointer as the value, or the reverse.
void CVariantInfo::UpdateFunctions(void)
{
    TVariantReadFunction read;
    TVariantWriteFunction write;
    switch (m_VariantType) {
    case eVariantPointer:
        m_GetConstFunction = &F::GetConstPointerVariant;
        m_GetFunction = &F::GetPointerVariant;
        read = &F::ReadPointerVariant;
        write = &F::WritePointerVariant;
        break;
    case eVariantObjectPointer:
        m_GetConstFunction = &F::GetConstPointerVariant;
        m_GetFunction = &F::GetPointerVariant;
        read = &F::ReadObjectPointerVariant;
        write = &F::WriteObjectPointerVariant;
        break;
    case eVariantSubClass:
        m_GetConstFunction = &F::GetConstSubclassVariant;
        m_GetFunction = &F::GetSubclassVariant;
        read = &F::ReadSubclassVariant;
        write = &F::WriteSubclassVariant;
        break;
    // Inline variants come here, so read and write are set on every path.
    default:
        m_GetConstFunction = &F::GetConstInlineVariant;
        m_GetFunction = &F::GetInlineVariant;
        read = &F::ReadInlineVariant;
        write = &F::WriteInlineVariant;
        break;
    }
    // Comes after the switch because delay overrides the functions of any storage kind. The
    // delayed functions do not lose the distinction: they ask IsPointer() and IsObjectPointer()
    // when they run.
    if (CanBeDelayed()) {
        m_GetConstFunction = &F::GetConstDelayedVariant;
        m_GetFunction = &F::GetDelayedVariant;
        read = &F::ReadDelayedVariant;
        write = &F::WriteDelayedVariant;
    }
    // Any function installed earlier with SetReadFunction() or its siblings is replaced here, so
    // custom functions have to be set after the storage kind and the delay buffer.
    m_ReadHookData.SetDefaultFunction(read);
    m_WriteHookData.SetDefaultFunction(write);
    // Delay plays no part here, since skipping and copying never fill a choice object.
    m_SkipHookData.SetDefaultFunction(IsObject() ? &F::SkipObjectPointerVariant
                                                 : &F::SkipNonObjectVariant);
    m_CopyHookData.SetDefaultFunction(IsObject() ? &F::CopyObjectPointerVariant
                                                 : &F::CopyNonObjectVariant);
}

void CVariantInfo::SetReadFunction(TVariantReadFunction func)
{ m_ReadHookData.SetDefaultFunction(func); }
void CVariantInfo::SetWriteFunction(TVariantWriteFunction func)
{ m_WriteHookData.SetDefaultFunction(func); }
void CVariantInfo::SetSkipFunction(TVariantSkipFunction func)
{ m_SkipHookData.SetDefaultFunction(func); }
void CVariantInfo::SetCopyFunction(TVariantCopyFunction func)
{ m_CopyHookData.SetDefaultFunction(func); }


/////////////////////////////////////////////////////////////////////////////
// Hooks

void CVariantInfo::SetGlobalReadHook(CReadChoiceVariantHook* hook)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::SetGlobalHook, hook); }
void CVariantInfo::ResetGlobalReadHook(void)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::ResetGlobalHook); }
// The key is m_ChoiceVariantHookKey, not the object key of the stream, so hooks on variants stay
// apart from hooks on whole types. ReadHookedVariant() looks under the same key.
void CVariantInfo::SetLocalReadHook(CObjectIStream& in, CReadChoiceVariantHook* hook)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::SetLocalHook, in.m_ChoiceVariantHookKey, hook); }
void CVariantInfo::ResetLocalReadHook(CObjectIStream& in)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::ResetLocalHook, in.m_ChoiceVariantHookKey); }
void CVariantInfo::SetPathReadHook(CObjectIStream* in, const string& path,
                                   CReadChoiceVariantHook* hook)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::SetPathHook, in, path, hook); }

void CVariantInfo::SetGlobalWriteHook(CWriteChoiceVariantHook* hook)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::SetGlobalHook, hook); }
void CVariantInfo::ResetGlobalWriteHook(void)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::ResetGlobalHook); }
void CVariantInfo::SetLocalWriteHook(CObjectOStream& out, CWriteChoiceVariantHook* hook)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::SetLocalHook, out.m_ChoiceVariantHookKey, hook); }
void CVariantInfo::ResetLocalWriteHook(CObjectOStream& out)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::ResetLocalHook, out.m_ChoiceVariantHookKey); }
void CVariantInfo::SetPathWriteHook(CObjectOStream* out, const string& path,
                                    CWriteChoiceVariantHook* hook)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::SetPathHook, out, path, hook); }

// Skip hooks have a key of their own, which SkipHookedVariant() uses, so read and skip hooks can
// be active on one stream side by side.
void CVariantInfo::SetLocalSkipHook(CObjectIStream& in, CSkipChoiceVariantHook* hook)
{ ChangeHookData(m_SkipHookData, &CHookDataBase::SetLocalHook, in.m_ChoiceVariantSkipHookKey, hook); }
void CVariantInfo::ResetLocalSkipHook(CObjectIStream& in)
{ ChangeHookData(m_SkipHookData, &CHookDataBase::ResetLocalHook, in.m_ChoiceVariantSkipHookKey); }
void CVariantInfo::SetPathSkipHook(CObjectIStream* in, const string& path,
                                   CSkipChoiceVariantHook* hook)
{ ChangeHookData(m_SkipHookData, &CHookDataBase::SetPathHook, in, path, hook); }

void CVariantInfo::SetGlobalCopyHook(CCopyChoiceVariantHook* hook)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::SetGlobalHook, hook); }
void CVariantInfo::ResetGlobalCopyHook(void)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::ResetGlobalHook); }
// The key is that of the copier, whereas path hooks are matched against its input stream.
void CVariantInfo::SetLocalCopyHook(CObjectStreamCopier& copier, CCopyChoiceVariantHook* hook)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::SetLocalHook, copier.m_ChoiceVariantHookKey, hook); }
void CVariantInfo::ResetLocalCopyHook(CObjectStreamCopier& copier)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::ResetLocalHook, copier.m_ChoiceVariantHookKey); }
// A null copier becomes a null stack, as In() cannot be called on it.
void CVariantInfo::SetPathCopyHook(CObjectStreamCopier* copier, const string& path,
                                   CCopyChoiceVariantHook* hook)
{
    // copy paths are those of the copier's input stream
    ChangeHookData(m_CopyHookData, &CHookDataBase::SetPathHook,
             copier ? static_cast<CObjectStack*>(&copier->In()) : nullptr,
             path, hook);
}


/////////////////////////////////////////////////////////////////////////////
// Delayed values

void CVariantInfo::UpdateDelayedBuffer(CObjectIStream& in, TObjectPtr choicePtr) const
{
    // Parses a held value into the choice. Here the stream supplies the held bytes, and the value
    // goes where the normal access functions will look for it.
    TObjectPtr value = GetItemPtr(choicePtr);
    // A pointer slot has no object to read into yet, so one is created and stored first; from then
    // on value means the new object instead of the slot.
    if (IsPointer()) {
        TObjectPtr created = GetTypeInfo()->Create();
        *static_cast<TObjectPtr*>(value) = created;
        if (IsObjectPointer()) {
            // The slot counts as an owner of the object. Without this reference the count would be
            // too low by one when the choice later gives the object up. The cast needs the CObject
            // part to lie at the start of the created object.
            static_cast<CObject*>(created)->AddReference();
        }
        value = created;
    }
    // Rebuilds the two stack levels that a direct read of the choice would have, so that path
    // hooks and error messages see the choice and the variant. The id is set on the upper frame,
    // so it must follow the second push.
    in.PushFrame(CObjectStackFrame::eFrameChoice, m_ChoiceType, choicePtr);
    in.PushFrame(CObjectStackFrame::eFrameChoiceVariant);
    in.SetTopMemberId(GetId());
    try {
        GetTypeInfo()->ReadData(in, value);
    } catch (CSerialException& e) {
        // The frame name has to be taken before the pops, after which the top frame would be a
        // different one.
        e.AddFrameInfo(in.TopFrame().GetFrameName());
        in.PopFrame();
        in.PopFrame();
        throw;
    } catch (CException& e) {
        e.AddBacklog(DIAG_COMPILE_INFO, in.TopFrame().GetFrameInfo(),
                     e.GetSeverity());
        // One pop for each frame pushed above; the stack must be back at its old depth before the
        // exception leaves.
        in.PopFrame();
        in.PopFrame();
        throw;
    }
    in.PopFrame();
    in.PopFrame();
}


/////////////////////////////////////////////////////////////////////////////
// Value access

namespace {
// Reads the address out of the pointer slot, so it is valid only for variants stored by pointer.
// The result is not const even for a const choice, because the constness of the slot does not
// extend to the object behind it.
TObjectPtr s_Stored(const CVariantInfo* v, TConstObjectPtr c)
{
    return *static_cast<const TObjectPtr*>(v->GetItemPtr(c));
}

/// A sub-class variant lives in a choice over a pointer.
const CPointerTypeInfo* s_ChoicePointer(const CVariantInfo* v)
{
    // The cast is unchecked: the function may be used only for variants marked with SetSubClass()
    // whose choice type really is a CChoicePointerTypeInfo.
    return static_cast<const CChoicePointerTypeInfo*>(v->GetChoiceType())
        ->GetPointerTypeInfo();
}
} // namespace

// The value lies within the choice, so its address is valid only as long as the choice object is.
TConstObjectPtr F::GetConstInlineVariant(const CVariantInfo* v, TConstObjectPtr c)
{
    return v->GetItemPtr(c);
}

TObjectPtr F::GetInlineVariant(const CVariantInfo* v, TObjectPtr c)
{
    return v->GetItemPtr(c);
}

// Follows the slot once, so the caller gets the address of the value just as with an inline
// variant.
TConstObjectPtr F::GetConstPointerVariant(const CVariantInfo* v, TConstObjectPtr c)
{
    return s_Stored(v, c);
}

TObjectPtr F::GetPointerVariant(const CVariantInfo* v, TObjectPtr c)
{
    return s_Stored(v, c);
}

namespace {
CDelayBuffer& s_DelayBuffer(const CVariantInfo* v, TConstObjectPtr c)
{
    // The offset is the one stored by SetDelayBuffer(), so the variant must have been given a
    // buffer.
    return DelayBufferAt(c, v->GetDelayOffset());
}

// Gives the address of the value for either storage kind. For pointer variants it must be called
// after the buffer is updated, because UpdateDelayedBuffer() puts a new address into the slot.
TObjectPtr s_DelayedValue(const CVariantInfo* v, TConstObjectPtr c)
{
    return v->IsPointer() ? s_Stored(v, c) : const_cast<TObjectPtr>(v->GetItemPtr(c));
}
} // namespace

TConstObjectPtr F::GetConstDelayedVariant(const CVariantInfo* v, TConstObjectPtr c)
{
    // Even const access may have to parse the held bytes. This goes through a helper of its own,
    // while GetDelayedVariant() calls Update() directly.
    UpdateDelayBufferForConstAccess(s_DelayBuffer(v, c));
    return s_DelayedValue(v, c);
}

TObjectPtr F::GetDelayedVariant(const CVariantInfo* v, TObjectPtr c)
{
    // Held bytes are turned into a value first; an address taken before that could belong to an
    // empty slot.
    s_DelayBuffer(v, c).Update();
    return s_DelayedValue(v, c);
}

TConstObjectPtr F::GetConstSubclassVariant(const CVariantInfo* v, TConstObjectPtr c)
{
    // The pointer type of the choice finds the object: the choice itself is the pointer, so the
    // item offset of the variant is not used.
    return s_ChoicePointer(v)->GetObjectPointer(c);
}

TObjectPtr F::GetSubclassVariant(const CVariantInfo* v, TObjectPtr c)
{
    return s_ChoicePointer(v)->GetObjectPointer(c);
}


/////////////////////////////////////////////////////////////////////////////
// Reading

namespace {
// Makes v the current variant of the choice, handing the memory pool of the stream to SetIndex().
// Read functions call this before asking for the address of the value, as the storage belongs to
// the selected variant.
void s_Select(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c)
{
    v->GetChoiceType()->SetIndex(c, v->GetIndex(), in.GetMemoryPool());
}
} // namespace

void F::ReadInlineVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c)
{
    s_Select(in, v, c);
    v->GetTypeInfo()->ReadData(in, v->GetItemPtr(c));
}

void F::ReadPointerVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c)
{
    s_Select(in, v, c);
    // The slot is read only after the selection, and ReadData() fills the object it points to. No
    // object is created here, so SetIndex() has to have provided one.
    v->GetTypeInfo()->ReadData(in, s_Stored(v, c));
}

void F::ReadObjectPointerVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c)
{
    s_Select(in, v, c);
    // Goes through the stream rather than straight to ReadData(), so the stream can treat the
    // value as an external object.
    in.ReadExternalObject(s_Stored(v, c), v->GetTypeInfo());
}

void F::ReadSubclassVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c)
{
    s_Select(in, v, c);
    // The object is looked up after the selection, because before it the pointer may be null or
    // refer to an object of another variant.
    in.ReadExternalObject(s_ChoicePointer(v)->GetObjectPointer(c), v->GetTypeInfo());
}

// Holds the bytes back when the variant is not yet selected and its buffer is not already delayed;
// in the other cases it parses at once. Reading the same variant again therefore fills the
// existing value.
void F::ReadDelayedVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c)
{
    const CChoiceTypeInfo* choice = v->GetChoiceType();
    if (choice->GetIndex(c) != v->GetIndex()) {
        // The old variant is dropped before the buffer is examined, so what the buffer reports
        // belongs to the state after the reset.
        choice->ResetIndex(c);
        CDelayBuffer& buffer = s_DelayBuffer(v, c);
        if (buffer.Delayed()) {
            // The buffer cannot take new bytes while it still holds others, so these are settled
            // first and the incoming value is then parsed directly.
            buffer.Update();
        } else {
            // a variant not yet selected is always kept unparsed
            in.StartDelayBuffer();
            // Skipping moves the stream past the value while the stream records what it passes.
            // The kind of skip must match the kind of read used later in this function, since
            // external objects have their own form of call.
            try {
                if (v->IsObjectPointer()) {
                    in.SkipExternalObject(v->GetTypeInfo());
                } else {
                    in.SkipObject(v->GetTypeInfo());
                }
            } catch (...) {
                // Ends the recording without filling a buffer; otherwise the stream would go on
                // collecting after the failure.
                in.EndDelayBuffer();
                throw;
            }
            // The buffer receives the bytes together with the variant and the choice, which are
            // what UpdateDelayedBuffer() needs to parse them later.
            in.EndDelayBuffer(buffer, v, c);
            // Marks the variant as chosen although no value exists yet, so the delay index is set
            // instead of going through s_Select().
            choice->SetDelayIndex(c, v->GetIndex());
            return;
        }
    }
    s_Select(in, v, c);
    // Taken after the selection, for the same reason as in the functions for variants without
    // delay.
    TObjectPtr value = s_DelayedValue(v, c);
    if (v->IsObjectPointer()) {
        in.ReadExternalObject(value, v->GetTypeInfo());
    } else {
        v->GetTypeInfo()->ReadData(in, value);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Writing

void F::WriteInlineVariant(CObjectOStream& out, const CVariantInfo* v, TConstObjectPtr c)
{
    // Assumes that the variant is the selected one; otherwise the bytes in the choice would be
    // taken for the wrong type.
    v->GetTypeInfo()->WriteData(out, v->GetItemPtr(c));
}

void F::WritePointerVariant(CObjectOStream& out, const CVariantInfo* v, TConstObjectPtr c)
{
    v->GetTypeInfo()->WriteData(out, s_Stored(v, c));
}

void F::WriteObjectPointerVariant(CObjectOStream& out, const CVariantInfo* v,
                                  TConstObjectPtr c)
{
    // The counterpart of ReadObjectPointerVariant(): both sides use the external object calls, so
    // the written form and the expected form agree.
    out.WriteExternalObject(s_Stored(v, c), v->GetTypeInfo());
}

void F::WriteSubclassVariant(CObjectOStream& out, const CVariantInfo* v,
                             TConstObjectPtr c)
{
    out.WriteExternalObject(s_ChoicePointer(v)->GetObjectPointer(c), v->GetTypeInfo());
}

// Held bytes of the output's own format are written unchanged, unless hooks
// on the output want to see the value; other bytes are parsed first.
void F::WriteDelayedVariant(CObjectOStream& out, const CVariantInfo* v,
                            TConstObjectPtr c)
{
    CDelayBuffer& buffer = s_DelayBuffer(v, c);
    // The buffer matters only if it belongs to this variant. Otherwise the value is already in
    // place and is written from there.
    if (buffer.GetIndex() == v->GetIndex()) {
        // All three conditions are needed for copying raw bytes: they are still unparsed, they are
        // in the format of the output, and the output does not ask for parsing. Bytes held from a
        // binary stream, for example, are parsed before they go to an XML output.
        if (buffer.Delayed()  &&  buffer.GetDataFormat() == out.GetDataFormat()  &&
            !out.ShouldParseDelayBuffer()) {
            out.Write(buffer.GetSource());
            return;
        }
        UpdateDelayBufferForConstAccess(buffer);
    }
    // Read after the update, so that a pointer variant gives the object just created.
    TConstObjectPtr value = s_DelayedValue(v, c);
    if (v->IsObjectPointer()) {
        out.WriteExternalObject(value, v->GetTypeInfo());
    } else {
        v->GetTypeInfo()->WriteData(out, value);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Skipping and copying

void F::SkipNonObjectVariant(CObjectIStream& in, const CVariantInfo* v)
{
    // Skips through the stream rather than by calling the type directly, so that the stream
    // handles this value like any other skipped object.
    in.SkipObject(v->GetTypeInfo());
}

void F::SkipObjectPointerVariant(CObjectIStream& in, const CVariantInfo* v)
{
    in.SkipExternalObject(v->GetTypeInfo());
}

void F::CopyNonObjectVariant(CObjectStreamCopier& copier, const CVariantInfo* v)
{
    v->GetTypeInfo()->CopyData(copier);
}

void F::CopyObjectPointerVariant(CObjectStreamCopier& copier, const CVariantInfo* v)
{
    // Both streams register the object before its content is copied, so an object nested in the
    // content is registered after the one that contains it, on either side.
    copier.In().RegisterObject(v->GetTypeInfo());
    copier.Out().RegisterObject(v->GetTypeInfo());
    v->GetTypeInfo()->CopyData(copier);
}


/////////////////////////////////////////////////////////////////////////////
// Hook-aware functions: local, then global, then by path, else the default

namespace {

// Gives the index that hooks are told. Indexes up to the last listed variant pass unchanged and
// higher ones become kNoItemIndex: with a last index of 4, index 4 stays 4 and index 5 is
// replaced.
TMemberIndex s_HookIndex(const CVariantInfo* v)
{
    TMemberIndex index = v->GetIndex();
    return index > v->GetChoiceType()->GetVariants().LastIndex() ? kNoItemIndex
                                                                 : index;
}

} // namespace

// The hook is called before the variant is selected. A hook that does not call DefaultRead()
// therefore has to set the choice itself, or the choice keeps its former selection.
void F::ReadHookedVariant(CObjectIStream& in, const CVariantInfo* v, TObjectPtr c)
{
    CRef<CReadChoiceVariantHook> hook = FindHook<CReadChoiceVariantHook>(
        v->m_ReadHookData, in.m_ChoiceVariantHookKey, in);
    if (hook) {
        // The hook is given the choice and an index rather than the address of the value, because
        // that address may not be usable before the selection.
        hook->ReadChoiceVariant(in, CObjectInfoCV(CObjectInfo(c, v->GetChoiceType()),
                                                  s_HookIndex(v)));
    } else {
        v->DefaultReadVariant(in, c);
    }
}

// When a hook is found nothing else is written for the variant, so the hook must write a complete
// value, for example through DefaultWrite().
void F::WriteHookedVariant(CObjectOStream& out, const CVariantInfo* v, TConstObjectPtr c)
{
    CRef<CWriteChoiceVariantHook> hook = FindHook<CWriteChoiceVariantHook>(
        v->m_WriteHookData, out.m_ChoiceVariantHookKey, out);
    if (hook) {
        hook->WriteChoiceVariant(out, CConstObjectInfoCV(
            CConstObjectInfo(c, v->GetChoiceType()), s_HookIndex(v)));
    } else {
        v->DefaultWriteVariant(out, c);
    }
}

// Uses the skip key, the one under which SetLocalSkipHook() stores its hook.
void F::SkipHookedVariant(CObjectIStream& in, const CVariantInfo* v)
{
    CRef<CSkipChoiceVariantHook> hook = FindHook<CSkipChoiceVariantHook>(
        v->m_SkipHookData, in.m_ChoiceVariantSkipHookKey, in);
    if (hook) {
        hook->SkipChoiceVariant(in, CObjectTypeInfoCV(v->GetChoiceType(),
                                                      s_HookIndex(v)));
    } else {
        v->DefaultSkipVariant(in);
    }
}

// Looks up the local hook by the key of the copier and the path hook on its input stream.
void F::CopyHookedVariant(CObjectStreamCopier& copier, const CVariantInfo* v)
{
    CRef<CCopyChoiceVariantHook> hook = FindHook<CCopyChoiceVariantHook>(
        v->m_CopyHookData, copier.m_ChoiceVariantHookKey, copier.In());
    if (hook) {
        hook->CopyChoiceVariant(copier, CObjectTypeInfoCV(v->GetChoiceType(),
                                                          s_HookIndex(v)));
    } else {
        v->DefaultCopyVariant(copier);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Variant hook interfaces

namespace {
const CVariantInfo* s_Variant(const CChoiceTypeInfo* choiceType, TMemberIndex index)
{
    return choiceType->GetVariantInfo(index);
}

// The cast is unchecked, so the object must describe a choice.
const CChoiceTypeInfo* s_ChoiceOf(const CObjectTypeInfo& object)
{
    return static_cast<const CChoiceTypeInfo*>(object.GetTypeInfo());
}
} // namespace

CReadChoiceVariantHook::~CReadChoiceVariantHook(void)
{
}

// Lets a hook have the variant read in the usual way. It calls the default function directly and
// not the hooked one, which would find the same hook again and never end.
void CReadChoiceVariantHook::DefaultRead(CObjectIStream& in,
                                         const CObjectInfoCV& variant)
{
    const CObjectInfo& choice = variant.GetChoiceObject();
    s_Variant(s_ChoiceOf(choice), variant.GetVariantIndex())
        ->DefaultReadVariant(in, choice.GetObjectPtr());
}

// Lets a read hook pass over the value instead of storing it. The skip is the default one, so skip
// hooks set on this variant do not run.
void CReadChoiceVariantHook::DefaultSkip(CObjectIStream& in,
                                         const CObjectTypeInfoCV& variant)
{
    s_Variant(variant.GetChoiceType(), variant.GetVariantIndex())->DefaultSkipVariant(in);
}

CPreReadChoiceVariantHook::~CPreReadChoiceVariantHook(void)
{
}

// The preparation comes first, so it sees the choice as it was before the variant is selected. If
// it throws, the variant is not read.
void CPreReadChoiceVariantHook::ReadChoiceVariant(CObjectIStream& in,
                                                  const CObjectInfoCV& variant)
{
    PreReadChoiceVariant(in, variant);
    DefaultRead(in, variant);
}

CWriteChoiceVariantHook::~CWriteChoiceVariantHook(void)
{
}

// The variant description is found from the choice type and the index, so a hook needs to keep
// nothing but the object it was given.
void CWriteChoiceVariantHook::DefaultWrite(CObjectOStream& out,
                                           const CConstObjectInfoCV& variant)
{
    const CConstObjectInfo& choice = variant.GetChoiceObject();
    s_Variant(s_ChoiceOf(choice), variant.GetVariantIndex())
        ->DefaultWriteVariant(out, choice.GetObjectPtr());
}

CSkipChoiceVariantHook::~CSkipChoiceVariantHook(void)
{
}

// Reaches the default function of the variant without another hook lookup, so a skip hook can call
// it from within SkipChoiceVariant().
void CSkipChoiceVariantHook::DefaultSkip(CObjectIStream& in,
                                         const CObjectTypeInfoCV& variant)
{
    s_Variant(variant.GetChoiceType(), variant.GetVariantIndex())->DefaultSkipVariant(in);
}

CCopyChoiceVariantHook::~CCopyChoiceVariantHook(void)
{
}

// Copies the value from input to output as if no hook were set; a hook that only observes can call
// it once to keep both streams in step.
void CCopyChoiceVariantHook::DefaultCopy(CObjectStreamCopier& copier,
                                         const CObjectTypeInfoCV& variant)
{
    s_Variant(variant.GetChoiceType(), variant.GetVariantIndex())
        ->DefaultCopyVariant(copier);
}

} // namespace vorn
