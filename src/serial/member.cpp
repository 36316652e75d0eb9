/*
 * Describes one member of a serializable class and supplies the functions that fetch, read, write,
 * skip and copy it. The setters record facts such as a default, a set flag or a delay buffer, and
 * UpdateFunctions turns them into a choice of functions, stored as defaults in four hook data
 * objects. Their hooked counterparts look for a hook at call time and fall back to those defaults.
 * Reading, skipping and copying share the special-case fields of the input stream, which must not
 * leak from one member to the next. Functions set directly are replaced by a later
 * UpdateFunctions.
 */
#include <serial/impl/member.hpp>
#include <serial/impl/memberfunc.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/exception.hpp>
#include <serial/objhook.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vorndiag.hpp>
#include "delayed_access.hpp"
#include <cstdlib>

namespace vorn {

typedef CMemberInfoFunctions F;

/////////////////////////////////////////////////////////////////////////////
// Construction and configuration

CMemberInfo::CMemberInfo(const CClassTypeInfoBase* classType, const CMemberId& id,
                         TPointerOffsetType offset, const CTypeRef& type)
    : CItemInfo(id, offset, type),
      m_ReadHookData(&F::ReadSimpleMember, &F::ReadMissingSimpleMember,
                     &F::ReadHookedMember, &F::ReadMissingHookedMember),
      m_WriteHookData(&F::WriteSimpleMember, &F::WriteHookedMember),
      m_SkipHookData(&F::SkipSimpleMember, &F::SkipMissingSimpleMember,
                     &F::SkipHookedMember, &F::SkipMissingHookedMember),
      m_CopyHookData(&F::CopySimpleMember, &F::CopyMissingSimpleMember,
                     &F::CopyHookedMember, &F::CopyMissingHookedMember)
{
    // The function pointers given above suit a plain mandatory member. x_Init fills in the
    // matching state, and setters that change the picture call UpdateFunctions to choose again.
    x_Init(classType);
}

CMemberInfo::CMemberInfo(const CClassTypeInfoBase* classType, const CMemberId& id,
                         TPointerOffsetType offset, TTypeInfo type)
    : CMemberInfo(classType, id, offset, CTypeRef(type))
{
}

CMemberInfo::CMemberInfo(const CClassTypeInfoBase* classType, const char* id,
                         TPointerOffsetType offset, const CTypeRef& type)
    : CMemberInfo(classType, CMemberId(id), offset, type)
{
}

CMemberInfo::CMemberInfo(const CClassTypeInfoBase* classType, const char* id,
                         TPointerOffsetType offset, TTypeInfo type)
    : CMemberInfo(classType, CMemberId(id), offset, CTypeRef(type))
{
}

CMemberInfo::~CMemberInfo(void)
{
}

void CMemberInfo::x_Init(const CClassTypeInfoBase* classType)
{
    m_ClassType = classType;
    m_Default = 0;
    // The offsets start at -1 and not 0, because 0 is a real position within an object.
    m_SetFlagOffset = -1;
    m_BitSetMask = 0;
    m_DelayOffset = -1;
    m_ParentClass = false;
    x_SetGetFunctions(&F::GetConstSimpleMember, &F::GetSimpleMember);
}

void CMemberInfo::x_SetGetFunctions(TMemberGetConst getConst, TMemberGet get)
{
    m_GetConstFunction = getConst;
    m_GetFunction = get;
}

TObjectPtr CMemberInfo::CreateClass(void) const
{
    return m_ClassType->Create();
}

CMemberInfo* CMemberInfo::SetOptional(void)
{
    CItemInfo::SetOptional();
    UpdateFunctions();
    return this;
}

CMemberInfo* CMemberInfo::SetOptional(const bool* setFlag)
{
    CItemInfo::SetOptional();
    // SetSetFlag calls UpdateFunctions itself, so the optional mark made just above is taken into
    // account there.
    return SetSetFlag(setFlag);
}

CMemberInfo* CMemberInfo::SetNillable(void)
{
    GetId().SetNillable();
    UpdateFunctions();
    return this;
}

CMemberInfo* CMemberInfo::SetNoPrefix(void)
{
    GetId().SetNoPrefix();
    UpdateFunctions();
    return this;
}

CMemberInfo* CMemberInfo::SetDefault(TConstObjectPtr defaultValue)
{
    m_Default = defaultValue;
    UpdateFunctions();
    return this;
}

CMemberInfo* CMemberInfo::SetElementDefault(TConstObjectPtr defaultValue)
{
    return SetDefault(defaultValue);
}

CMemberInfo* CMemberInfo::SetSetFlag(const bool* setFlag)
{
    // The argument is not a pointer to a live flag. Its address value is taken as the distance of
    // the flag from the start of the class object. The zero mask marks the flag as a plain bool.
    m_SetFlagOffset = TPointerOffsetType(reinterpret_cast<intptr_t>(setFlag));
    m_BitSetMask = 0;
    UpdateFunctions();
    return this;
}

// Each member takes two bits, so one Uint4 serves 16 members. The position comes from the member's
// index, which starts at 1 and must be assigned before this call.
CMemberInfo* CMemberInfo::SetSetFlag(const Uint4* setFlags)
{
    size_t i = size_t(GetIndex() - 1);
    m_SetFlagOffset = TPointerOffsetType(reinterpret_cast<intptr_t>(setFlags)) +
        TPointerOffsetType(sizeof(Uint4) * (i / 16));
    // For index 18, i is 17: the word offset grows by 4 bytes, the shift is 2 and the mask is 0xC.
    m_BitSetMask = Uint4(3) << (2 * (i % 16));
    UpdateFunctions();
    return this;
}

CMemberInfo* CMemberInfo::SetDelayBuffer(CDelayBuffer* buffer)
{
    // When delay buffers are disabled the offset is left as it was and no functions are chosen
    // anew, so the member is read directly.
    if (EnabledDelayBuffers()) {
        m_DelayOffset = TPointerOffsetType(reinterpret_cast<intptr_t>(buffer));
        UpdateFunctions();
    }
    return this;
}

// These setters do not call UpdateFunctions, because of the id's properties it looks only at the
// nillable and no-prefix ones.
CMemberInfo* CMemberInfo::SetAttlist(void) { GetId().SetAttlist(); return this; }
CMemberInfo* CMemberInfo::SetNotag(void) { GetId().SetNotag(); return this; }
CMemberInfo* CMemberInfo::SetAnyContent(void) { GetId().SetAnyContent(); return this; }
CMemberInfo* CMemberInfo::SetCompressed(void) { GetId().SetCompressed(); return this; }
CMemberInfo* CMemberInfo::SetNsQualified(bool qualified)
{
    GetId().SetNsQualified(qualified);
    return this;
}

CMemberInfo* CMemberInfo::SetParentClass(void)
{
    GetId().SetParentTag();
    m_ParentClass = true;
    // A parent class has functions of its own, set here without UpdateFunctions. A later setter
    // that calls UpdateFunctions would replace them with those of an ordinary member, so this call
    // belongs after such setters.
    m_ReadHookData.SetDefaultMain(&F::ReadParentClass);
    m_ReadHookData.SetDefaultMissing(&F::ReadMissingParentClass);
    m_WriteHookData.SetDefaultFunction(&F::WriteParentClass);
    m_SkipHookData.SetDefaultMain(&F::SkipParentClass);
    m_SkipHookData.SetDefaultMissing(&F::SkipMissingParentClass);
    m_CopyHookData.SetDefaultMain(&F::CopyParentClass);
    m_CopyHookData.SetDefaultMissing(&F::CopyMissingParentClass);
    return this;
}

// Chooses the default functions from the member's present state. It may run many times while a
// member is being configured, and the last run decides. It replaces the defaults in the hook data.
void CMemberInfo::UpdateFunctions(void)
{
    bool delayed = CanBeDelayed();
    bool setFlag = HaveSetFlag();
    bool hasDefault = m_Default != 0;
    bool optional = Optional();
    bool nillable = GetId().IsNillable();
    bool noPrefix = GetId().HaveNoPrefix();

    TMemberReadFunction read;
    TMemberWriteFunction write;
    // Delay comes first: a member that can be delayed uses the long functions whether or not it
    // has a set flag, and those functions check the flag themselves.
    if (delayed) {
        x_SetGetFunctions(&F::GetConstDelayedMember, &F::GetDelayedMember);
        read = &F::ReadLongMember;
        write = &F::WriteLongMember;
    } else if ( !setFlag ) {
        x_SetGetFunctions(&F::GetConstSimpleMember, &F::GetSimpleMember);
        read = &F::ReadSimpleMember;
        write = hasDefault ? &F::WriteWithDefaultMember
            : (optional  ||  nillable) ? &F::WriteOptionalMember
            : &F::WriteSimpleMember;
    } else {
        x_SetGetFunctions(&F::GetConstSimpleMember, &F::GetWithSetFlagMember);
        // The X functions handle values that may appear in a special default or nil form. They
        // need a set flag to record which form was met, so they are chosen for reading and writing
        // only in this branch.
        if (noPrefix  &&  (hasDefault  ||  nillable)) {
            read = &F::ReadWithDefaultMemberX;
            write = &F::WriteWithDefaultMemberX;
        } else {
            read = &F::ReadWithSetFlagMember;
            write = &F::WriteWithSetFlagMember;
        }
    }

    // Skipping and copying store nothing in an object, so here the choice does not depend on the
    // set flag.
    bool special = noPrefix  &&  (hasDefault  ||  nillable);
    TMemberSkipFunction skip = special ? &F::SkipWithDefaultMemberX : &F::SkipSimpleMember;
    TMemberCopyFunction copy = special ? &F::CopyWithDefaultMemberX : &F::CopySimpleMember;

    // Decides whether absence from the input is acceptable. A member with a default but no
    // optional mark may be missing if it has a prefix; with no prefix its absence is reported
    // through ExpectedMember.
    bool omittable = optional  ||  (hasDefault  &&  !noPrefix);
    TMemberReadFunction readMissing = !omittable ? &F::ReadMissingSimpleMember
        : setFlag ? &F::ReadMissingWithSetFlagMember : &F::ReadMissingOptionalMember;
    TMemberSkipFunction skipMissing = omittable ? &F::SkipMissingOptionalMember
                                                : &F::SkipMissingSimpleMember;
    TMemberCopyFunction copyMissing = omittable ? &F::CopyMissingOptionalMember
                                                : &F::CopyMissingSimpleMember;

    m_ReadHookData.SetDefaultMain(read);
    m_ReadHookData.SetDefaultMissing(readMissing);
    m_WriteHookData.SetDefaultFunction(write);
    m_SkipHookData.SetDefaultMain(skip);
    m_SkipHookData.SetDefaultMissing(skipMissing);
    m_CopyHookData.SetDefaultMain(copy);
    m_CopyHookData.SetDefaultMissing(copyMissing);
}

void CMemberInfo::SetReadFunction(TMemberReadFunction func)
{ m_ReadHookData.SetDefaultMain(func); }
void CMemberInfo::SetReadMissingFunction(TMemberReadFunction func)
{ m_ReadHookData.SetDefaultMissing(func); }
void CMemberInfo::SetWriteFunction(TMemberWriteFunction func)
{ m_WriteHookData.SetDefaultFunction(func); }
void CMemberInfo::SetSkipFunction(TMemberSkipFunction func)
{ m_SkipHookData.SetDefaultMain(func); }
void CMemberInfo::SetSkipMissingFunction(TMemberSkipFunction func)
{ m_SkipHookData.SetDefaultMissing(func); }
void CMemberInfo::SetCopyFunction(TMemberCopyFunction func)
{ m_CopyHookData.SetDefaultMain(func); }
void CMemberInfo::SetCopyMissingFunction(TMemberCopyFunction func)
{ m_CopyHookData.SetDefaultMissing(func); }


/////////////////////////////////////////////////////////////////////////////
// Set flags

CMemberInfo::ESetFlag CMemberInfo::GetSetFlag(TConstObjectPtr object) const
{
    // The caller must know that the member has a set flag, since the offset is used here without a
    // check.
    const char* flag = static_cast<const char*>(object) + m_SetFlagOffset;
    if ( !m_BitSetMask ) {
        return *reinterpret_cast<const bool*>(flag) ? eSetYes : eSetNo;
    }
    // With mask 0xC, stored bits of 0xC mean yes, 0 means no, and 4 or 8 alone mean maybe. A bool
    // flag can tell only yes from no.
    Uint4 bits = *reinterpret_cast<const Uint4*>(flag) & m_BitSetMask;
    if (bits == 0) {
        return eSetNo;
    }
    return bits == m_BitSetMask ? eSetYes : eSetMaybe;
}

void CMemberInfo::UpdateSetFlag(TObjectPtr object, ESetFlag value) const
{
    if ( !HaveSetFlag() ) {
        return;
    }
    char* flag = static_cast<char*>(object) + m_SetFlagOffset;
    if ( !m_BitSetMask ) {
        *reinterpret_cast<bool*>(flag) = value != eSetNo;
        return;
    }
    Uint4& word = *reinterpret_cast<Uint4*>(flag);
    // Maybe is stored as the lower of the two bits: for mask 0xC, 0xC & 6 gives 4. In a bool flag
    // maybe becomes true and reads back as yes.
    Uint4 bits = value == eSetYes ? m_BitSetMask
        : value == eSetMaybe ? (m_BitSetMask & (m_BitSetMask >> 1)) : 0;
    // The word is shared with up to 15 other members, so just this member's two bits are replaced.
    word = (word & ~m_BitSetMask) | bits;
}

bool CMemberInfo::UpdateSetFlagNo(TObjectPtr object) const
{
    // The result tells whether the flag really changed. Read functions rely on it to reset the
    // value only when the member was marked as set before.
    if ( !HaveSetFlag()  ||  GetSetFlag(object) == eSetNo ) {
        return false;
    }
    UpdateSetFlag(object, eSetNo);
    return true;
}

bool CMemberInfo::CompareSetFlags(TConstObjectPtr object1,
                                  TConstObjectPtr object2) const
{
    return GetSetFlagNo(object1) == GetSetFlagNo(object2);
}


/////////////////////////////////////////////////////////////////////////////
// Hooks

void CMemberInfo::SetGlobalReadHook(CReadClassMemberHook* hook)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::SetGlobalHook, hook); }
void CMemberInfo::ResetGlobalReadHook(void)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::ResetGlobalHook); }
// Local hooks are registered under a key held by the stream, so the hook applies to that stream
// and the member info itself can be shared by others.
void CMemberInfo::SetLocalReadHook(CObjectIStream& in, CReadClassMemberHook* hook)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::SetLocalHook, in.m_ClassMemberHookKey, hook); }
void CMemberInfo::ResetLocalReadHook(CObjectIStream& in)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::ResetLocalHook, in.m_ClassMemberHookKey); }
void CMemberInfo::SetPathReadHook(CObjectIStream* in, const string& path,
                                  CReadClassMemberHook* hook)
{ ChangeHookData(m_ReadHookData, &CHookDataBase::SetPathHook, in, path, hook); }

void CMemberInfo::SetGlobalWriteHook(CWriteClassMemberHook* hook)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::SetGlobalHook, hook); }
void CMemberInfo::ResetGlobalWriteHook(void)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::ResetGlobalHook); }
void CMemberInfo::SetLocalWriteHook(CObjectOStream& out, CWriteClassMemberHook* hook)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::SetLocalHook, out.m_ClassMemberHookKey, hook); }
void CMemberInfo::ResetLocalWriteHook(CObjectOStream& out)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::ResetLocalHook, out.m_ClassMemberHookKey); }
void CMemberInfo::SetPathWriteHook(CObjectOStream* out, const string& path,
                                   CWriteClassMemberHook* hook)
{ ChangeHookData(m_WriteHookData, &CHookDataBase::SetPathHook, out, path, hook); }

// Skip hooks use a key of their own. Reading and skipping work on the same input stream, and a
// shared key would mix up the two kinds of local hook.
void CMemberInfo::SetLocalSkipHook(CObjectIStream& in, CSkipClassMemberHook* hook)
{ ChangeHookData(m_SkipHookData, &CHookDataBase::SetLocalHook, in.m_ClassMemberSkipHookKey, hook); }
void CMemberInfo::ResetLocalSkipHook(CObjectIStream& in)
{ ChangeHookData(m_SkipHookData, &CHookDataBase::ResetLocalHook, in.m_ClassMemberSkipHookKey); }
void CMemberInfo::SetPathSkipHook(CObjectIStream* in, const string& path,
                                  CSkipClassMemberHook* hook)
{ ChangeHookData(m_SkipHookData, &CHookDataBase::SetPathHook, in, path, hook); }

void CMemberInfo::SetGlobalCopyHook(CCopyClassMemberHook* hook)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::SetGlobalHook, hook); }
void CMemberInfo::ResetGlobalCopyHook(void)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::ResetGlobalHook); }
void CMemberInfo::SetLocalCopyHook(CObjectStreamCopier& copier, CCopyClassMemberHook* hook)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::SetLocalHook, copier.m_ClassMemberHookKey, hook); }
void CMemberInfo::ResetLocalCopyHook(CObjectStreamCopier& copier)
{ ChangeHookData(m_CopyHookData, &CHookDataBase::ResetLocalHook, copier.m_ClassMemberHookKey); }
// The copier may be null, in which case a null stack is passed on in place of the input stream.
void CMemberInfo::SetPathCopyHook(CObjectStreamCopier* copier, const string& path,
                                  CCopyClassMemberHook* hook)
{
    // copy paths are those of the copier's input stream
    ChangeHookData(m_CopyHookData, &CHookDataBase::SetPathHook,
             copier ? static_cast<CObjectStack*>(&copier->In()) : nullptr,
             path, hook);
}


/////////////////////////////////////////////////////////////////////////////
// Delay buffers

namespace {
enum EDelayBuffers { eDelay_Unknown, eDelay_Enabled, eDelay_Disabled };
// Holds one of the states above for the whole process. It starts as unknown and is settled by the
// first call of EnabledDelayBuffers, so later changes to the configuration or environment have no
// effect.
std::atomic<int> s_DelayBuffers(eDelay_Unknown);
} // namespace

bool EnabledDelayBuffers(void)
{
    // The acquire load lets calls after the first return without taking the mutex. It pairs with
    // the release store below.
    int state = s_DelayBuffers.load(std::memory_order_acquire);
    bool disabled_now = false;
    if (state == eDelay_Unknown) {
        // Posting takes the diagnostics lock, which is held around parameter
        // lookups that take the instance mutex: post only after releasing it.
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        // Another thread may have settled the state while this one waited for the mutex, so it is
        // read again before any lookup.
        state = s_DelayBuffers.load(std::memory_order_acquire);
        if (state == eDelay_Unknown) {
            string value;
            if (CVornApplication* app = CVornApplication::Instance()) {
                value = app->GetConfigEntry("SERIAL", "DISABLE_DELAY_BUFFERS");
            }
            // The environment is consulted only when the configuration gives no value. An explicit
            // configuration entry, even one that leaves the buffers enabled, therefore wins.
            if (value.empty()) {
                const char* env = getenv("SERIAL_DISABLE_DELAY_BUFFERS");
                if (env) value = env;
            }
            // Just "1" and "yes" in any letter case disable the buffers; other text, or no setting
            // at all, enables them.
            if (value == "1"  ||  NStr::EqualNocase(value, "YES")) {
                state = eDelay_Disabled;
                disabled_now = true;
            } else {
                state = eDelay_Enabled;
            }
            s_DelayBuffers.store(state, std::memory_order_release);
        }
    }
    // Only the thread that settled the state as disabled gets here with the mark set, so the
    // message is posted once per process.
    if (disabled_now) {
        ERR_POST_XX(805, 1, Info << "SERIAL: delay buffers are disabled");
    }
    return state == eDelay_Enabled;
}

void CMemberInfo::UpdateDelayedBuffer(CObjectIStream& in, TObjectPtr classPtr) const
{
    // Delayed data is parsed away from the object that held it, so the class and member frames of
    // a normal read are rebuilt first. Paths and error messages then name the member as usual.
    in.PushFrame(CObjectStackFrame::eFrameClass, m_ClassType, classPtr);
    in.PushFrame(CObjectStackFrame::eFrameClassMember);
    in.SetTopMemberId(GetId());
    try {
        GetTypeInfo()->ReadData(in, GetItemPtr(classPtr));
    } catch (CSerialException& e) {
        // The frame's name has to be taken before the pops, since afterwards the top of the stack
        // is no longer this member. Both frames are then removed so that the stack is as the
        // caller left it.
        e.AddFrameInfo(in.TopFrame().GetFrameName());
        in.PopFrame();
        in.PopFrame();
        throw;
    } catch (CException& e) {
        e.AddBacklog(DIAG_COMPILE_INFO, in.TopFrame().GetFrameInfo(),
                     e.GetSeverity());
        in.PopFrame();
        in.PopFrame();
        throw;
    }
    in.PopFrame();
    in.PopFrame();
}


/////////////////////////////////////////////////////////////////////////////
// Member access

TConstObjectPtr F::GetConstSimpleMember(const CMemberInfo* m, TConstObjectPtr c)
{
    return m->GetItemPtr(c);
}

TObjectPtr F::GetSimpleMember(const CMemberInfo* m, TObjectPtr c)
{
    return m->GetItemPtr(c);
}

TObjectPtr F::GetWithSetFlagMember(const CMemberInfo* m, TObjectPtr c)
{
    return m->GetItemPtr(c);
}

// Parsing on const access changes the object behind the caller's back, and several threads may
// read a const object at once. One mutex, shared by all buffers, makes these updates take turns.
void UpdateDelayBufferForConstAccess(CDelayBuffer& buffer)
{
    DEFINE_STATIC_MUTEX(s_ConstParseMutex);
    CMutexGuard guard(s_ConstParseMutex);
    buffer.Update();
}

namespace {
// Usable only for a member whose delay offset has been set; the functions that call it are those
// chosen for members that can be delayed.
CDelayBuffer& s_DelayBuffer(const CMemberInfo* m, TConstObjectPtr c)
{
    return DelayBufferAt(c, m->GetDelayOffset());
}
} // namespace

TConstObjectPtr F::GetConstDelayedMember(const CMemberInfo* m, TConstObjectPtr c)
{
    UpdateDelayBufferForConstAccess(s_DelayBuffer(m, c));
    return m->GetItemPtr(c);
}

TObjectPtr F::GetDelayedMember(const CMemberInfo* m, TObjectPtr c)
{
    // Unlike const access this takes no lock, so the caller needs the object to itself. The buffer
    // is parsed before the pointer is handed out, and the flag is set because the caller may
    // change the value through it.
    s_DelayBuffer(m, c).Update();
    m->UpdateSetFlagYes(c);
    return m->GetItemPtr(c);
}


/////////////////////////////////////////////////////////////////////////////
// Reading

namespace {

// These two are bits, combined in m_SpecialCaseToExpect: a nillable member that also has a default
// gives 3.
const int kExpectDefault = 1;
const int kExpectNil = 2;

// The three fields belong to the stream, not to a member. If they were left filled in, the next
// value read could be taken for the default or nil form of this one.
void s_ResetSpecialCase(CObjectIStream& in)
{
    in.m_MemberDefault = 0;
    in.m_SpecialCaseToExpect = 0;
    in.m_SpecialCaseUsed = CObjectIStream::eReadAsNormal;
}

/// What a member with a default or nil form tells the reader to expect.
void s_OfferDefault(CObjectIStream& in, const CMemberInfo* m)
{
    // The helper may return null although the member has a default, and then the default form is
    // not announced either.
    in.m_MemberDefault = F::x_GetMemberDefault(m);
    in.m_SpecialCaseToExpect = (in.m_MemberDefault ? kExpectDefault : 0) |
        (m->GetId().IsNillable() ? kExpectNil : 0);
    in.m_SpecialCaseUsed = CObjectIStream::eReadAsNormal;
}

/// A missing or null value reported by the reader of a member with a set
/// flag; other failures get a note and go on.
void s_HandleReadFailure(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c,
                         CSerialException& e, bool nullAllowed)
{
    switch (e.GetErrCode()) {
    case CSerialException::eNullValue:
        if (nullAllowed) {
            m->UpdateSetFlagNo(c);
            return;
        }
        // The original exception is passed along as the cause, so the new message adds the
        // member's name without losing the first report.
        throw CSerialException(DIAG_COMPILE_INFO, &e, CSerialException::eFormatError,
                               "null value " + m->GetId().GetName());
    case CSerialException::eMissingValue: {
        bool noPrefix = m->GetId().HaveNoPrefix();
        // A missing value is accepted only when a set flag can record it and the member is
        // optional, or has both a prefix and a default. A member with a default, no prefix and no
        // optional mark is therefore refused.
        if ( !m->HaveSetFlag()  ||  (noPrefix  &&  !m->Optional())  ||
             (!noPrefix  &&  !m->Optional()  &&  !m->GetDefault()) ) {
            throw CSerialException(DIAG_COMPILE_INFO, &e,
                                   CSerialException::eFormatError,
                                   "missing value " + m->GetId().GetName());
        }
        // The failed read has already marked the stream. As the missing value is accepted, the
        // marks have to go before the next read.
        in.ClearFailFlags(~CObjectIStream::TFailFlags(0));
        // The read functions set the flag to yes before reading, so this reports a change and
        // whatever was stored before the failure is cleared. The member's default, if it has one,
        // is then copied in deeply, so the default object itself is not shared.
        if (m->UpdateSetFlagNo(c)) {
            TTypeInfo type = m->GetTypeInfo();
            TObjectPtr value = m->GetItemPtr(c);
            type->SetDefault(value);
            if (m->GetDefault()) {
                type->Assign(value, m->GetDefault(), eRecursionDeep);
            }
        }
        return;
    }
    default:
        e.AddBacklog(DIAG_COMPILE_INFO, "error while reading " + m->GetId().GetName(),
                     e.GetSeverity());
        throw;
    }
}

} // namespace

// Finds the form of the default that can be offered to the stream, or null if there is none. A
// class or choice held by value gives null, even if the member has a default.
TConstObjectPtr F::x_GetMemberDefault(const CMemberInfo* m)
{
    TConstObjectPtr def = m->GetDefault();
    TTypeInfo type = m->GetTypeInfo();
    ETypeFamily family = type->GetTypeFamily();
    if (family == eTypeFamilyPrimitive  ||  family == eTypeFamilyContainer  ||  !def) {
        return def;
    }
    if (family != eTypeFamilyPointer) {
        return 0;
    }
    const CPointerTypeInfo* ptr = static_cast<const CPointerTypeInfo*>(type);
    TTypeInfo pointed = ptr->GetPointedType();
    ETypeFamily pf = pointed->GetTypeFamily();
    if (pf == eTypeFamilyPrimitive  ||  pf == eTypeFamilyContainer) {
        return def;
    }
    if (pf == eTypeFamilyClass) {
        const CClassTypeInfo* cls = static_cast<const CClassTypeInfo*>(pointed);
        // A class that merely wraps one primitive is looked through: the result points to the
        // primitive inside the pointed object. An unset pointer in the default gives null.
        if (cls->Implicit()  &&  cls->GetImplicitMember()->GetTypeInfo()
                ->GetTypeFamily() == eTypeFamilyPrimitive) {
            TConstObjectPtr object = ptr->GetObjectPointer(def);
            return object ? cls->GetImplicitMember()->GetItemPtr(object) : 0;
        }
    }
    return 0;
}

void F::ReadSimpleMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c)
{
    in.m_MemberDefault = 0;
    in.m_SpecialCaseUsed = CObjectIStream::eReadAsNormal;
    // Only the nil form is announced here. The default is not offered, since this function does
    // not record that it was used.
    in.m_SpecialCaseToExpect = m->GetId().IsNillable() ? kExpectNil : 0;
    try {
        m->GetTypeInfo()->ReadData(in, m->GetItemPtr(c));
    } catch (...) {
        // Whatever the exception, the stream's fields are cleared before it goes on, just as after
        // a successful read.
        s_ResetSpecialCase(in);
        throw;
    }
    s_ResetSpecialCase(in);
}

void F::ReadParentClass(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c)
{
    m->GetTypeInfo()->ReadData(in, m->GetItemPtr(c));
}

void F::ReadWithSetFlagMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c)
{
    // The flag is set before reading so that the failure handler, on taking the flag back, sees a
    // change and resets the partly read value.
    m->UpdateSetFlagYes(c);
    try {
        m->GetTypeInfo()->ReadData(in, m->GetItemPtr(c));
    } catch (CSerialException& e) {
        s_HandleReadFailure(in, m, c, e, m->HaveSetFlag());
    }
}

void F::ReadWithDefaultMemberX(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c)
{
    m->UpdateSetFlagYes(c);
    s_OfferDefault(in, m);
    try {
        m->GetTypeInfo()->ReadData(in, m->GetItemPtr(c));
    } catch (CSerialException& e) {
        // Cleared before the handler runs, because the handler may throw and the code below would
        // then not be reached.
        s_ResetSpecialCase(in);
        s_HandleReadFailure(in, m, c, e,
                            m->HaveSetFlag()  &&  m->GetId().IsNillable());
        return;
    }
    // Records which form the stream met. The default form becomes maybe, which lets the writer use
    // the default form again, and the nil form becomes no. A normally read value keeps the yes set
    // above.
    if (in.m_SpecialCaseUsed != CObjectIStream::eReadAsNormal  &&  m->HaveSetFlag()) {
        m->UpdateSetFlag(c, in.m_SpecialCaseUsed == CObjectIStream::eReadAsDefault
                         ? CMemberInfo::eSetMaybe : CMemberInfo::eSetNo);
    }
    s_ResetSpecialCase(in);
}

void F::ReadLongMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c)
{
    CDelayBuffer& buffer = s_DelayBuffer(m, c);
    // Bytes held from an earlier read are parsed first, and the new data is then read directly
    // into the member instead of replacing the buffer.
    if (buffer.Delayed()) {
        buffer.Update();
    } else if ( !in.ShouldParseDelayBuffer() ) {
        // keep the bytes unparsed until the value is used
        m->UpdateSetFlagYes(c);
        in.StartDelayBuffer();
        try {
            m->GetTypeInfo()->SkipData(in);
        } catch (...) {
            // Recording must be ended on failure as well, or the stream would go on collecting
            // bytes. This form takes no buffer, so nothing is kept for the member.
            in.EndDelayBuffer();
            throw;
        }
        in.EndDelayBuffer(buffer, m, c);
        return;
    }
    m->UpdateSetFlagYes(c);
    m->GetTypeInfo()->ReadData(in, m->GetItemPtr(c));
}

void F::ReadMissingSimpleMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c)
{
    // The report comes first: if it throws, neither the flag nor the value has been touched. If it
    // returns, the member is left unset with its type's default value.
    in.ExpectedMember(m);
    m->UpdateSetFlagNo(c);
    m->GetTypeInfo()->SetDefault(m->GetItemPtr(c));
}

void F::ReadMissingOptionalMember(CObjectIStream&, const CMemberInfo* m, TObjectPtr c)
{
    m->GetTypeInfo()->SetDefault(m->GetItemPtr(c));
}

void F::ReadMissingWithSetFlagMember(CObjectIStream&, const CMemberInfo* m, TObjectPtr c)
{
    // A member already marked as unset keeps its value, which saves the work of resetting it.
    // Otherwise the old value is cleared before the member's default is copied over it.
    if (m->UpdateSetFlagNo(c)) {
        TTypeInfo type = m->GetTypeInfo();
        TObjectPtr value = m->GetItemPtr(c);
        type->SetDefault(value);
        if (m->GetDefault()) {
            type->Assign(value, m->GetDefault(), eRecursionDeep);
        }
    }
}

void F::ReadMissingParentClass(CObjectIStream& in, const CMemberInfo* m, TObjectPtr)
{
    in.ExpectedMember(m);
}


/////////////////////////////////////////////////////////////////////////////
// Writing

namespace {

// These modes do not raise an error for an unassigned member. WriteWithSetFlagMember treats the
// two default-value modes apart: it writes the member's current value there, whereas under No and
// Never it writes nothing.
bool s_LenientVerify(ESerialVerifyData verify)
{
    return verify == eSerialVerifyData_No  ||  verify == eSerialVerifyData_Never  ||
        verify == eSerialVerifyData_DefValue  ||
        verify == eSerialVerifyData_DefValueAlways;
}

void s_Write(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c)
{
    out.WriteClassMember(m->GetId(), m->GetTypeInfo(), m->GetItemPtr(c));
}

void s_ThrowUnassigned(CObjectOStream& out, const CMemberInfo* m)
{
    out.ThrowError1(DIAG_COMPILE_INFO, CObjectOStream::fUnassigned,
                    m->GetId().GetName());
}

// Call only when the member has a default, since the pointer is passed on unchecked. Contents are
// compared deeply, not addresses.
bool s_EqualsDefault(const CMemberInfo* m, TConstObjectPtr c)
{
    return m->GetTypeInfo()->Equals(m->GetItemPtr(c), m->GetDefault(), eRecursionDeep);
}

} // namespace

void F::WriteSimpleMember(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c)
{
    s_Write(out, m, c);
}

void F::WriteParentClass(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c)
{
    s_Write(out, m, c);
}

void F::WriteOptionalMember(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c)
{
    TConstObjectPtr value = m->GetItemPtr(c);
    // With no set flag the type's default value stands for absence. A nillable member then appears
    // in its nil form; an optional one that is not nillable is left out.
    if (m->GetTypeInfo()->IsDefault(value)) {
        if (m->GetId().IsNillable()) {
            out.WriteClassMemberSpecialCase(m->GetId(), m->GetTypeInfo(), value,
                                            CObjectOStream::eSpecialCase_Nil);
        }
        return;
    }
    s_Write(out, m, c);
}

void F::WriteWithDefaultMember(CObjectOStream& out, const CMemberInfo* m,
                               TConstObjectPtr c)
{
    if ( !out.GetWriteDefaults()  &&  s_EqualsDefault(m, c) ) {
        return;
    }
    s_Write(out, m, c);
}

void F::WriteLongMember(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c)
{
    // The flag is tested before the buffer, so an unset member costs no parsing.
    if (m->GetSetFlagNo(c)) {
        return;
    }
    CDelayBuffer& buffer = s_DelayBuffer(m, c);
    if (buffer.Delayed()) {
        // bytes of the output's own format go out unparsed unless hooks
        // want to see the value
        if ( !out.ShouldParseDelayBuffer()  &&  out.WriteClassMember(m->GetId(), buffer) ) {
            return;
        }
        UpdateDelayBufferForConstAccess(buffer);
    }
    // A member without a set flag can only be judged by its value: it is compared with its own
    // default if there is one, else with the type's default. This needs the parsed value and so
    // must follow the buffer step.
    if ( !m->HaveSetFlag()  &&  m->CanBeOmitted() ) {
        bool isDefault = m->GetDefault() ? s_EqualsDefault(m, c)
                                         : m->GetTypeInfo()->IsDefault(m->GetItemPtr(c));
        if (isDefault) {
            return;
        }
    }
    s_Write(out, m, c);
}

void F::WriteWithSetFlagMember(CObjectOStream& out, const CMemberInfo* m,
                               TConstObjectPtr c)
{
    // When defaults are to be written, the set flag is not consulted. What goes out is the
    // member's own value, not a copy of m_Default.
    if (out.GetWriteDefaults()  &&  m->GetDefault()) {
        s_Write(out, m, c);
        return;
    }
    if (m->GetSetFlagNo(c)) {
        if (m->CanBeOmitted()) {
            return;
        }
        ESerialVerifyData verify = out.GetVerifyData();
        if (verify == eSerialVerifyData_No  ||  verify == eSerialVerifyData_Never) {
            return;
        }
        // Under the two default-value modes no error is raised and control goes on to write the
        // current value, although the member was never assigned.
        if ( !s_LenientVerify(verify) ) {
            s_ThrowUnassigned(out, m);
        }
    }
    // In strict XML output, a mandatory container without a prefix whose flag says maybe must have
    // at least one element. If not even a first element is found, the member counts as unassigned.
    // A bool flag cannot hold maybe, hence the test for a bit flag.
    if (m->GetId().HaveNoPrefix()  &&  !m->Optional()  &&
        out.GetDataFormat() == eSerial_Xml  &&  !s_LenientVerify(out.GetVerifyData())  &&
        m->GetTypeInfo()->GetTypeFamily() == eTypeFamilyContainer  &&
        m->IsBitSetFlag()  &&  m->GetSetFlag(c) == CMemberInfo::eSetMaybe) {
        const CContainerTypeInfo* cont =
            static_cast<const CContainerTypeInfo*>(m->GetTypeInfo());
        CContainerTypeInfo::CConstIterator i;
        if ( !cont->InitIterator(i, m->GetItemPtr(c)) ) {
            s_ThrowUnassigned(out, m);
        }
    }
    s_Write(out, m, c);
}

// Picks the written form from the flag. Yes writes the value, maybe writes the value or the
// default form, and no leads to omission, the nil form or an error. The flag is read unchecked,
// which is fine because UpdateFunctions chooses this function only for members that have one.
void F::WriteWithDefaultMemberX(CObjectOStream& out, const CMemberInfo* m,
                                TConstObjectPtr c)
{
    CMemberInfo::ESetFlag flag = m->GetSetFlag(c);
    if (flag == CMemberInfo::eSetYes) {
        s_Write(out, m, c);
        return;
    }
    bool forced = out.GetWriteDefaults()  &&  m->GetDefault();
    if (flag == CMemberInfo::eSetMaybe) {
        // The default form is used only for a value that still equals the default. Containers, and
        // members that have no default, are written out in full.
        if (forced  ||  m->GetTypeInfo()->GetTypeFamily() == eTypeFamilyContainer  ||
            !m->GetDefault()  ||  !s_EqualsDefault(m, c)) {
            s_Write(out, m, c);
        } else {
            out.WriteClassMemberSpecialCase(m->GetId(), m->GetTypeInfo(),
                                            m->GetItemPtr(c),
                                            CObjectOStream::eSpecialCase_Default);
        }
        return;
    }
    if (forced) {
        s_Write(out, m, c);
        return;
    }
    // Omission is tried before nil, so a nillable member that may be left out disappears from the
    // output and only one that must be present is written as nil.
    if (m->CanBeOmitted()) {
        return;
    }
    if (m->GetId().IsNillable()) {
        out.WriteClassMemberSpecialCase(m->GetId(), m->GetTypeInfo(), m->GetItemPtr(c),
                                        CObjectOStream::eSpecialCase_Nil);
        return;
    }
    // Under a lenient mode the function ends here with nothing written for the member.
    if ( !s_LenientVerify(out.GetVerifyData()) ) {
        s_ThrowUnassigned(out, m);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Skipping and copying

void F::SkipSimpleMember(CObjectIStream& in, const CMemberInfo* m)
{
    // Clears anything announced for another value, so that this one is skipped as a normal value.
    s_ResetSpecialCase(in);
    try {
        in.SkipObject(m->GetTypeInfo());
    } catch (...) {
        s_ResetSpecialCase(in);
        throw;
    }
    s_ResetSpecialCase(in);
}

void F::SkipWithDefaultMemberX(CObjectIStream& in, const CMemberInfo* m)
{
    // The forms are announced as for reading, so the skipper can recognize a default or nil form
    // in the input. Which one was met is not recorded, as there is no object.
    s_OfferDefault(in, m);
    try {
        in.SkipObject(m->GetTypeInfo());
    } catch (...) {
        s_ResetSpecialCase(in);
        throw;
    }
    s_ResetSpecialCase(in);
}

void F::SkipParentClass(CObjectIStream& in, const CMemberInfo* m)
{
    in.SkipObject(m->GetTypeInfo());
}

void F::SkipMissingSimpleMember(CObjectIStream& in, const CMemberInfo* m)
{
    in.ExpectedMember(m);
}

void F::SkipMissingParentClass(CObjectIStream& in, const CMemberInfo* m)
{
    in.ExpectedMember(m);
}

void F::SkipMissingOptionalMember(CObjectIStream&, const CMemberInfo*)
{
}

void F::CopySimpleMember(CObjectStreamCopier& copier, const CMemberInfo* m)
{
    // The special-case fields are those of the input side; the copier's output has no part in
    // them.
    s_ResetSpecialCase(copier.In());
    try {
        m->GetTypeInfo()->CopyData(copier);
    } catch (...) {
        s_ResetSpecialCase(copier.In());
        throw;
    }
    s_ResetSpecialCase(copier.In());
}

void F::CopyWithDefaultMemberX(CObjectStreamCopier& copier, const CMemberInfo* m)
{
    // Announces the same special forms as a read would, since the copier takes its data from the
    // same kind of input.
    s_OfferDefault(copier.In(), m);
    try {
        m->GetTypeInfo()->CopyData(copier);
    } catch (...) {
        s_ResetSpecialCase(copier.In());
        throw;
    }
    s_ResetSpecialCase(copier.In());
}

void F::CopyParentClass(CObjectStreamCopier& copier, const CMemberInfo* m)
{
    m->GetTypeInfo()->CopyData(copier);
}

namespace {
/// The output stays marked invalid exactly when a mandatory member is
/// missing from the copied data.
void s_CopyMissing(CObjectStreamCopier& copier, const CMemberInfo* m)
{
    CObjectOStream& out = copier.Out();
    bool wasInvalid = (out.GetFailFlags() & CObjectOStream::fInvalidData) != 0;
    // The flag is raised before the call because ExpectedMember may throw, and the output must
    // then already be marked. It is taken back only if the member was not mandatory and the output
    // was valid before, so an earlier mark survives.
    out.SetFailFlagsNoError(CObjectOStream::fInvalidData);
    if ( !copier.In().ExpectedMember(m)  &&  !wasInvalid ) {
        out.ClearFailFlags(CObjectOStream::fInvalidData);
    }
}
} // namespace

void F::CopyMissingSimpleMember(CObjectStreamCopier& copier, const CMemberInfo* m)
{
    s_CopyMissing(copier, m);
}

void F::CopyMissingParentClass(CObjectStreamCopier& copier, const CMemberInfo* m)
{
    s_CopyMissing(copier, m);
}

void F::CopyMissingOptionalMember(CObjectStreamCopier&, const CMemberInfo*)
{
}


/////////////////////////////////////////////////////////////////////////////
// Hook-aware functions: local, then global, then by path, else the default

namespace {

// Hooks receive the enclosing object and the index, not just the value, so a hook can reach the
// neighbouring members as well.
CObjectInfoMI s_MemberInfo(const CMemberInfo* m, TObjectPtr c)
{
    return CObjectInfoMI(CObjectInfo(c, m->GetClassType()), m->GetIndex());
}

} // namespace

void F::ReadHookedMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c)
{
    // The lookup happens on each call, so a hook set or removed between two objects takes effect
    // at once. The CRef holds the hook for the duration of the call, even if the hook removes
    // itself meanwhile.
    CRef<CReadClassMemberHook> hook = FindHook<CReadClassMemberHook>(
        m->m_ReadHookData, in.m_ClassMemberHookKey, in);
    if (hook) {
        hook->ReadClassMember(in, s_MemberInfo(m, c));
    } else {
        m->DefaultReadMember(in, c);
    }
}

void F::ReadMissingHookedMember(CObjectIStream& in, const CMemberInfo* m, TObjectPtr c)
{
    CRef<CReadClassMemberHook> hook = FindHook<CReadClassMemberHook>(
        m->m_ReadHookData, in.m_ClassMemberHookKey, in);
    if (hook) {
        // The value is reset before the hook runs, so a hook that does nothing does not leave old
        // data in the member. The set flag is left to the hook.
        m->GetTypeInfo()->SetDefault(m->GetItemPtr(c));
        hook->ReadMissingClassMember(in, s_MemberInfo(m, c));
    } else {
        m->DefaultReadMissingMember(in, c);
    }
}

void F::WriteHookedMember(CObjectOStream& out, const CMemberInfo* m, TConstObjectPtr c)
{
    CRef<CWriteClassMemberHook> hook = FindHook<CWriteClassMemberHook>(
        m->m_WriteHookData, out.m_ClassMemberHookKey, out);
    if (hook) {
        hook->WriteClassMember(out, CConstObjectInfoMI(
            CConstObjectInfo(c, m->GetClassType()), m->GetIndex()));
    } else {
        m->DefaultWriteMember(out, c);
    }
}

void F::SkipHookedMember(CObjectIStream& in, const CMemberInfo* m)
{
    // Looks under the skip key, matching SetLocalSkipHook; a read hook on the same stream is not
    // found here.
    CRef<CSkipClassMemberHook> hook = FindHook<CSkipClassMemberHook>(
        m->m_SkipHookData, in.m_ClassMemberSkipHookKey, in);
    if (hook) {
        // Nothing is stored while skipping, so the hook gets the class type and the index instead
        // of an object.
        hook->SkipClassMember(in, CObjectTypeInfoMI(m->GetClassType(), m->GetIndex()));
    } else {
        m->DefaultSkipMember(in);
    }
}

void F::SkipMissingHookedMember(CObjectIStream& in, const CMemberInfo* m)
{
    CRef<CSkipClassMemberHook> hook = FindHook<CSkipClassMemberHook>(
        m->m_SkipHookData, in.m_ClassMemberSkipHookKey, in);
    if (hook) {
        hook->SkipMissingClassMember(in, CObjectTypeInfoMI(m->GetClassType(),
                                                           m->GetIndex()));
    } else {
        m->DefaultSkipMissingMember(in);
    }
}

void F::CopyHookedMember(CObjectStreamCopier& copier, const CMemberInfo* m)
{
    // The local key belongs to the copier, but the stack used for the lookup is the input
    // stream's, in line with SetPathCopyHook.
    CRef<CCopyClassMemberHook> hook = FindHook<CCopyClassMemberHook>(
        m->m_CopyHookData, copier.m_ClassMemberHookKey, copier.In());
    if (hook) {
        hook->CopyClassMember(copier, CObjectTypeInfoMI(m->GetClassType(),
                                                        m->GetIndex()));
    } else {
        m->DefaultCopyMember(copier);
    }
}

void F::CopyMissingHookedMember(CObjectStreamCopier& copier, const CMemberInfo* m)
{
    CRef<CCopyClassMemberHook> hook = FindHook<CCopyClassMemberHook>(
        m->m_CopyHookData, copier.m_ClassMemberHookKey, copier.In());
    if (hook) {
        hook->CopyMissingClassMember(copier, CObjectTypeInfoMI(m->GetClassType(),
                                                               m->GetIndex()));
    } else {
        m->DefaultCopyMissingMember(copier);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Member hook interfaces

static const CMemberInfo* s_Member(const CClassTypeInfoBase* classType,
                                   TMemberIndex index)
{
    // The cast is unchecked: the index must be one of this class's members, because the items are
    // then known to be CMemberInfo.
    return static_cast<const CMemberInfo*>(classType->GetItems().GetItemInfo(index));
}

static const CClassTypeInfoBase* s_ClassOf(const CObjectInfo& object)
{
    // Also unchecked, so the object must be of a class type, as it is when it comes from a member
    // iterator.
    return static_cast<const CClassTypeInfoBase*>(object.GetTypeInfo());
}

CReadClassMemberHook::~CReadClassMemberHook(void)
{
}

void CReadClassMemberHook::ReadMissingClassMember(CObjectIStream& in,
                                                  const CObjectInfoMI& member)
{
    const CObjectInfo& object = member.GetClassObject();
    // Calls the default function, not the hooked one, which would find this hook again and never
    // end.
    s_Member(s_ClassOf(object), member.GetMemberIndex())
        ->DefaultReadMissingMember(in, object.GetObjectPtr());
}

void CReadClassMemberHook::DefaultRead(CObjectIStream& in, const CObjectInfoMI& member)
{
    in.ReadClassMember(member);
}

void CReadClassMemberHook::DefaultSkip(CObjectIStream& in, const CObjectInfoMI& member)
{
    const CObjectInfo& object = member.GetClassObject();
    // Consumes the value from the input by its type alone. The member in the object keeps what it
    // had.
    in.SkipObject(s_Member(s_ClassOf(object), member.GetMemberIndex())->GetTypeInfo());
}

void CReadClassMemberHook::ResetMember(const CObjectInfoMI& member,
                                       CObjectInfoMI::EEraseFlag flag)
{
    // Erase is called on a copy because the given member is const; the copy refers to the same
    // class object, so the erasure reaches the real member.
    CObjectInfoMI target(member);
    target.Erase(flag);
}

CPreReadClassMemberHook::~CPreReadClassMemberHook(void)
{
}

void CPreReadClassMemberHook::ReadClassMember(CObjectIStream& in,
                                              const CObjectInfoMI& member)
{
    // The preparation runs before any of the value is read, and the ordinary read always follows
    // unless the preparation throws.
    PreReadClassMember(in, member);
    DefaultRead(in, member);
}

CWriteClassMemberHook::~CWriteClassMemberHook(void)
{
}

void CWriteClassMemberHook::DefaultWrite(CObjectOStream& out,
                                         const CConstObjectInfoMI& member)
{
    const CConstObjectInfo& object = member.GetClassObject();
    const CMemberInfo* m = s_Member(
        static_cast<const CClassTypeInfoBase*>(object.GetTypeInfo()),
        member.GetMemberIndex());
    // Writes id and value directly, without the member's default write function. Set flags and
    // defaults are therefore not consulted, and a value that would normally be left out is
    // written.
    out.WriteClassMember(m->GetId(), m->GetTypeInfo(), m->GetItemPtr(object.GetObjectPtr()));
}

void CWriteClassMemberHook::CustomWrite(CObjectOStream& out,
                                        const CConstObjectInfoMI& member,
                                        TConstObjectPtr custom)
{
    const CConstObjectInfo& object = member.GetClassObject();
    const CMemberInfo* m = s_Member(
        static_cast<const CClassTypeInfoBase*>(object.GetTypeInfo()),
        member.GetMemberIndex());
    // The id and type are still the member's own, so the custom pointer must refer to a value of
    // that same type. The value inside the object is not used.
    out.WriteClassMember(m->GetId(), m->GetTypeInfo(), custom);
}

CSkipClassMemberHook::~CSkipClassMemberHook(void)
{
}

void CSkipClassMemberHook::SkipMissingClassMember(CObjectIStream& in,
                                                  const CObjectTypeInfoMI& member)
{
    s_Member(member.GetClassType(), member.GetMemberIndex())->DefaultSkipMissingMember(in);
}

void CSkipClassMemberHook::DefaultSkip(CObjectIStream& in,
                                       const CObjectTypeInfoMI& member)
{
    // Goes by the type of the value and not through the skip functions, so this hook is not looked
    // up a second time for the same member.
    in.SkipObject(s_Member(member.GetClassType(), member.GetMemberIndex())->GetTypeInfo());
}

CCopyClassMemberHook::~CCopyClassMemberHook(void)
{
}

void CCopyClassMemberHook::CopyMissingClassMember(CObjectStreamCopier& copier,
                                                  const CObjectTypeInfoMI& member)
{
    s_Member(member.GetClassType(), member.GetMemberIndex())
        ->DefaultCopyMissingMember(copier);
}

void CCopyClassMemberHook::DefaultCopy(CObjectStreamCopier& copier,
                                       const CObjectTypeInfoMI& member)
{
    // Runs the copy function chosen by UpdateFunctions or set by hand, so special default and nil
    // forms are still handled when a hook delegates to it.
    s_Member(member.GetClassType(), member.GetMemberIndex())->DefaultCopyMember(copier);
}

} // namespace vorn
