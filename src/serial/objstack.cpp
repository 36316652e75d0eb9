/*
 * Keeps the frames that tell a serial stream where it stands in the object tree, and derives from
 * them a trace, a dotted member path and the answers on namespace qualification and compression.
 * Slot 0 of the frame array is a sentinel, so the bottom frame is slot 1 and downward walks stop
 * at m_Stack. The path text is cached in m_MemberPath: while path hooks are watched,
 * x_PushStackPath extends it and x_PopStackPath trims it; otherwise they just mark it stale. Both
 * read the top frame, so a push must fill the frame first and a pop must still have it in place.
 */
#include <serial/impl/objstack.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/exception.hpp>
#include <corelib/vorndiag.hpp>
#include <cstring>

namespace vorn {

static const size_t kInitialStackSize = 16;

CObjectStack::CObjectStack(void)
    : m_WatchPathHooks(false), m_PathValid(false)
{
    m_Stack = new TFrame[kInitialStackSize];
    for (size_t i = 0;  i < kInitialStackSize;  ++i) {
        m_Stack[i].Reset();
    }
    // The pointer starts on the sentinel, which holds no live frame; this is the empty state.
    m_StackPtr = m_Stack;
    m_StackEnd = m_Stack + kInitialStackSize;
}

CObjectStack::~CObjectStack(void)
{
    delete[] m_Stack;
}

// Doubles the array and returns the slot above the current top. With 16 slots and depth 15 the top
// is slot 15, so 32 slots are made and the new frame is slot 16. The frames move to new memory, so
// references to them taken before the call no longer hold.
CObjectStack::TFrame& CObjectStack::PushFrameLong(void)
{
    size_t depth = GetStackDepth();
    size_t old_size = size_t(m_StackEnd - m_Stack);
    size_t new_size = old_size * 2;
    TFrame* new_stack = new TFrame[new_size];
    for (size_t i = 0;  i < old_size;  ++i) {
        new_stack[i] = m_Stack[i];
    }
    for (size_t i = old_size;  i < new_size;  ++i) {
        new_stack[i].Reset();
    }
    delete[] m_Stack;
    m_Stack = new_stack;
    m_StackEnd = new_stack + new_size;
    m_StackPtr = new_stack + depth + 1;
    return *m_StackPtr;
}

// Pops the frame whether or not UnendedFrame throws, so an error raised there still leaves the
// stack one frame shorter before it travels on.
void CObjectStack::PopErrorFrame(void)
{
    try {
        UnendedFrame();
    } catch (...) {
        PopFrame();
        throw;
    }
    PopFrame();
}

void CObjectStack::UnendedFrame(void)
{
}

// Marks the cached path stale but leaves the frames and the path text as they are.
void CObjectStack::ResetState(void)
{
    m_PathValid = false;
}


/////////////////////////////////////////////////////////////////////////////
// Frame texts

const char* CObjectStackFrame::GetFrameTypeName(void) const
{
    switch (m_FrameType) {
    case eFrameOther:         return "eFrameOther";
    case eFrameNamed:         return "eFrameNamed";
    case eFrameArray:         return "eFrameArray";
    case eFrameArrayElement:  return "eFrameArrayElement";
    case eFrameClass:         return "eFrameClass";
    case eFrameClassMember:   return "eFrameClassMember";
    case eFrameChoice:        return "eFrameChoice";
    case eFrameChoiceVariant: return "eFrameChoiceVariant";
    default:                  return "UNKNOWN";
    }
}

string CObjectStackFrame::GetFrameInfo(void) const
{
    string info(" Frame type= ");
    info += GetFrameTypeName();
    if (m_TypeInfo) {
        info += ", Object type= " + m_TypeInfo->GetName();
    }
    if (m_MemberId) {
        info += ", Member name= " + m_MemberId->GetName();
    }
    return info;
}

namespace {
/// ".name" or ".[tag]" of a member or variant.
string s_MemberComponent(const CMemberId& id, bool brackets)
{
    // Without a name the tag stands in: tag 3 gives ".[3]" with brackets, as in traces, and ".3"
    // without, as in paths.
    if ( !id.GetName().empty() ) {
        return '.' + id.GetName();
    }
    string tag = NStr::IntToString(id.GetTag());
    return brackets ? ".[" + tag + ']' : '.' + tag;
}
} // namespace

string CObjectStackFrame::GetFrameName(void) const
{
    switch (m_FrameType) {
    case eFrameNamed:
        return m_TypeInfo ? m_TypeInfo->GetName() : string();
    case eFrameArray:
    case eFrameArrayElement:
        return "[]";
    case eFrameClassMember:
    case eFrameChoiceVariant:
        return m_MemberId ? s_MemberComponent(*m_MemberId, true) : string();
    default:
        return string();
    }
}


/////////////////////////////////////////////////////////////////////////////
// Trace and path

string CObjectStack::GetStackTraceASN(void) const
{
    if (StackIsEmpty()) {
        return "stack is empty";
    }
    // The bottom frame gives the root name, or "?" when it has no type. Frames above it add a
    // component for an array element or a member, so type "Seq" with member "id" and an element on
    // top reads "Seq.id.E". Other frames add nothing.
    const TFrame& bottom = m_Stack[1];
    string trace = bottom.HasTypeInfo() ? bottom.GetTypeInfo()->GetName() : "?";
    for (const TFrame* f = m_Stack + 2;  f <= m_StackPtr;  ++f) {
        if (f->GetFrameType() == TFrame::eFrameArrayElement) {
            trace += ".E";
        } else if (f->HasMemberId()) {
            trace += s_MemberComponent(f->GetMemberId(), true);
        }
    }
    return trace;
}

// Attribute lists and members without a tag are levels of the object but not of the path, so
// building, pushing and popping must all skip them by this same test.
static bool s_InPath(const CMemberId& id)
{
    return !id.IsAttlist()  &&  !id.HasNotag();
}

// Needs at least one frame, since it reads slot 1 unchecked. Array elements leave no mark here,
// unlike in the trace, so elements of one container have the same path.
const string& CObjectStack::x_BuildStackPath(void) const
{
    const TFrame& bottom = m_Stack[1];
    m_MemberPath = bottom.HasTypeInfo() ? bottom.GetTypeInfo()->GetName() : "?";
    for (const TFrame* f = m_Stack + 2;  f <= m_StackPtr;  ++f) {
        if (f->HasMemberId()  &&  s_InPath(f->GetMemberId())) {
            m_MemberPath += s_MemberComponent(f->GetMemberId(), false);
        }
    }
    m_PathValid = true;
    return m_MemberPath;
}

// Rebuilds the text from the frames on each call, whatever m_PathValid says. With an empty stack
// it returns the text left from before.
const string& CObjectStack::GetStackPath(void) const
{
    if (StackIsEmpty()) {
        return m_MemberPath;
    }
    return x_BuildStackPath();
}

// Refreshing the path at once lets hooks be switched on in the middle of an object: later pushes
// can then append to a text that matches the frames.
void CObjectStack::WatchPathHooks(bool set)
{
    m_WatchPathHooks = set;
    m_PathValid = false;
    GetStackPath();
}

void CObjectStack::x_PushStackPath(void)
{
    if ( !m_WatchPathHooks ) {
        m_PathValid = false;
        return;
    }
    // A rebuild already includes the new top frame. The old state is remembered so that the
    // component is appended just when the text was valid before; otherwise it would appear twice.
    bool was_valid = m_PathValid;
    if ( !was_valid ) {
        x_BuildStackPath();
    }
    const TFrame& top = TopFrame();
    if ( !top.HasMemberId()  ||  !s_InPath(top.GetMemberId()) ) {
        return;
    }
    if (was_valid) {
        m_MemberPath += s_MemberComponent(top.GetMemberId(), false);
    }
    m_PathValid = true;
    // Runs after the path has its new last component, so the hooks are chosen for the member just
    // entered.
    x_SetPathHooks(true);
}

void CObjectStack::x_PopStackPath(void)
{
    if ( !m_WatchPathHooks ) {
        m_PathValid = false;
        return;
    }
    // The last frame is leaving, so no path remains to trim and the next push has to build a new
    // one.
    if (GetStackDepth() == 1) {
        x_SetPathHooks(false);
        m_PathValid = false;
        return;
    }
    const TFrame& top = TopFrame();
    if (top.HasMemberId()  &&  s_InPath(top.GetMemberId())) {
        // The hooks are switched off while the path still names the member being left; trimming
        // first would present the parent's path. Then "Seq.id" is cut at its last point to "Seq".
        x_SetPathHooks(false);
        size_t dot = m_MemberPath.rfind('.');
        if (dot != string::npos) {
            m_MemberPath.resize(dot);
        }
    }
}


/////////////////////////////////////////////////////////////////////////////
// Namespace and compression decisions

bool CObjectStack::IsNsQualified(void)
{
    if (StackIsEmpty()) {
        return true;
    }
    // A type with a module name is qualified whatever the frames below say, and this answer is not
    // stored in the frame.
    TFrame& top = TopFrame();
    if (top.HasTypeInfo()  &&  !top.GetTypeInfo()->GetModuleName().empty()) {
        return true;
    }
    // Walks from the top down to the nearest frame that decides. In a frame a stored mode goes
    // first, then the type's setting, then the member's, and an attribute list counts as
    // unqualified. The result is stored in the frame that gave it, so later calls stop there
    // sooner.
    for (TFrame* f = m_StackPtr;  f > m_Stack;  --f) {
        if (f->m_NsqMode != eNsQualifiedNotSet) {
            return f->m_NsqMode == eNsQualified;
        }
        if (f->HasTypeInfo()) {
            ENsQualifiedMode mode = f->GetTypeInfo()->IsNsQualified();
            if (mode != eNsQualifiedNotSet) {
                f->m_NsqMode = mode;
                return mode == eNsQualified;
            }
        }
        if (f->HasMemberId()) {
            const CMemberId& id = f->GetMemberId();
            ENsQualifiedMode mode = id.IsNsQualified();
            if (mode != eNsQualifiedNotSet) {
                f->m_NsqMode = mode;
                return mode == eNsQualified;
            }
            if (id.IsAttlist()) {
                f->m_NsqMode = eNsUnqualified;
                return false;
            }
        }
    }
    // Nothing decided, so the default is stored in the top frame to spare the next call the walk.
    top.m_NsqMode = eNsQualified;
    return true;
}

bool CObjectStack::IsCompressed(void) const
{
    // The nearest frame with a member decides, even when its answer is no; members further out are
    // not asked.
    for (const TFrame* f = m_StackPtr;  f > m_Stack;  --f) {
        if (f->HasMemberId()) {
            return f->GetMemberId().IsCompressed();
        }
    }
    return false;
}


/////////////////////////////////////////////////////////////////////////////
// Type functions for the format streams

TTypeInfo CObjectStack::GetRealTypeInfo(TTypeInfo typeInfo)
{
    // Looks through one pointer level; a pointer to a pointer gives the inner pointer type.
    if (typeInfo->GetTypeFamily() == eTypeFamilyPointer) {
        const CPointerTypeInfo* ptr =
            dynamic_cast<const CPointerTypeInfo*>(typeInfo);
        if (ptr) {
            return ptr->GetPointedType();
        }
    }
    return typeInfo;
}

ETypeFamily CObjectStack::GetRealTypeFamily(TTypeInfo typeInfo)
{
    return GetRealTypeInfo(typeInfo)->GetTypeFamily();
}

// The type must be a container, or a pointer to one, because the cast is not checked. Pointers are
// looked through on both the container and its element.
TTypeInfo CObjectStack::GetContainerElementTypeInfo(TTypeInfo typeInfo)
{
    const CContainerTypeInfo* cont =
        static_cast<const CContainerTypeInfo*>(GetRealTypeInfo(typeInfo));
    return GetRealTypeInfo(cont->GetElementType());
}

ETypeFamily CObjectStack::GetContainerElementTypeFamily(TTypeInfo typeInfo)
{
    return GetContainerElementTypeInfo(typeInfo)->GetTypeFamily();
}

// Returns "#" or throws, depending on the method. Values other than throw, abort and warn are
// replaced without a message. A null stack is allowed and leaves the trace and position out of the
// message.
char ReplaceVisibleChar(char c, EFixNonPrint method, const CObjectStack* stack,
                        const string& text)
{
    if (method == eFNP_Replace) {
        return '#';
    }
    if (method != eFNP_Throw  &&  method != eFNP_Abort  &&
        method != eFNP_ReplaceAndWarn) {
        return '#';
    }
    string message;
    if (stack) {
        message = stack->GetStackTrace() + "\n";
    }
    // The cast to unsigned char keeps the code within two hex digits: where char is signed, byte
    // 0xE9 would otherwise widen to a large number.
    message += "Bad char [0x" + NStr::UIntToString((unsigned char) c, 0, 16) +
        "] in string";
    if (stack) {
        message += " at " + stack->GetPosition();
    }
    if ( !text.empty() ) {
        message += "\n" + text;
    }
    if (method == eFNP_ReplaceAndWarn) {
        ERR_POST_XX(803, 7, Error << message);
        return '#';
    }
    // Abort too: bad input is the caller's failure to handle, never the end
    // of the process.
    VORN_THROW(CSerialException, eFormatError, message);
}

} // namespace vorn
