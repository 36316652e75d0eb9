/*
 * Lets calling code walk through a class or container on a serial stream one member or element at
 * a time, to read, skip, copy or write it. The guard objects push stack frames and open the class
 * or container in their constructors, then close them in the reverse order. After each step a
 * reader already stands on the next item or knows that there is none. Orderly closing needs a
 * stream in good state; frames left behind fall to the frame base class, which is destroyed last.
 * ReadContainer makes the same walk in one call and hands the elements to a hook.
 */
#include <serial/objectio.hpp>
#include <serial/objcopy.hpp>
#include <serial/objhook.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/member.hpp>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Frame guards

CIStreamFrame::~CIStreamFrame(void)
{
    // A base destructor runs after the derived one, and also when a derived constructor body
    // throws, so a depth other than m_Depth means frames were left on the stack. The exception
    // becomes a fail flag, since one leaving a destructor would end the program.
    if (m_Stream.GetStackDepth() != m_Depth) {
        try {
            m_Stream.PopErrorFrame();
        } catch (...) {
            m_Stream.SetFailFlags(CObjectIStream::fIllegalCall, "object stack frame error");
        }
    }
}

COStreamFrame::~COStreamFrame(void)
{
    if (m_Stream.GetStackDepth() != m_Depth) {
        try {
            m_Stream.PopErrorFrame();
        } catch (...) {
            m_Stream.SetFailFlags(CObjectOStream::fIllegalCall, "object stack frame error");
        }
    }
}


namespace {

/// The container type of `type`, or of the single member of a class that
/// wraps one; the member is returned for a wrapping class.
const CContainerTypeInfo* s_ContainerOf(const CObjectTypeInfo& type,
                                        const CMemberInfo*& member)
{
    // Stays null for a plain container. Callers test it to learn whether the wrapping class needs
    // a named-type frame and whether an object pointer must first be moved to the member.
    member = 0;
    if (type.GetTypeFamily() == eTypeFamilyClass) {
        const CClassTypeInfo* classType = type.GetClassTypeInfo();
        member = classType->GetMemberInfo(kFirstItemIndex);
        CObjectTypeInfo(member->GetTypeInfo()).CheckTypeFamily(eTypeFamilyContainer);
        return CObjectTypeInfo(member->GetTypeInfo()).GetContainerTypeInfo();
    }
    return type.GetContainerTypeInfo();
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Reading class members

CIStreamClassMemberIterator::CIStreamClassMemberIterator(CObjectIStream& in,
                                                         const CObjectTypeInfo& classType)
    : CIStreamFrame(in), m_ClassType(classType), m_MemberIndex(kNoItemIndex)
{
    const CClassTypeInfo* info = classType.GetClassTypeInfo();
    in.PushFrame(CObjectStackFrame::eFrameClass, info);
    in.BeginClass(info);
    // One member frame serves the whole class: x_BeginNext replaces the id on it for each member
    // instead of pushing a new frame.
    in.PushFrame(CObjectStackFrame::eFrameClassMember);
    x_BeginNext();
}

CIStreamClassMemberIterator::~CIStreamClassMemberIterator(void)
{
    // After a failure the place in the data is uncertain, so no closing marks are read and the
    // frames are left to the base destructor.
    if ( !m_Stream.InGoodState() ) {
        return;
    }
    try {
        // A member is still open if the caller stopped early; kNoItemIndex means there is none to
        // end. The pops then mirror the constructor: member frame, EndClass, class frame.
        if (m_MemberIndex != kNoItemIndex) {
            m_Stream.EndClassMember();
        }
        m_Stream.PopFrame();
        m_Stream.EndClass();
        m_Stream.PopFrame();
    } catch (...) {
        m_Stream.SetFailFlags(CObjectIStream::fIllegalCall, "class member iterator error");
    }
}

void CIStreamClassMemberIterator::x_BeginNext(void)
{
    const CClassTypeInfo* info = x_GetClassType();
    // In random order the whole class is searched. Otherwise the search starts one past the last
    // member, so after member 3 it starts at 4.
    m_MemberIndex = info->RandomOrder() ? m_Stream.BeginClassMember(info)
        : m_Stream.BeginClassMember(info, m_MemberIndex + 1);
    if (m_MemberIndex != kNoItemIndex) {
        m_Stream.SetTopMemberId(info->GetMemberInfo(m_MemberIndex)->GetId());
    }
}

void CIStreamClassMemberIterator::x_CheckState(void)
{
    if (m_MemberIndex == kNoItemIndex) {
        m_Stream.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fIllegalCall,
                             "bad CIStreamClassMemberIterator state");
    }
}

// Nothing here consumes the value of the current member, so it must have been read or skipped
// before this call.
void CIStreamClassMemberIterator::NextClassMember(void)
{
    x_CheckState();
    m_Stream.EndClassMember();
    x_BeginNext();
}

// The object pointer is passed on without a type check, so classObject has to be of the class the
// iterator was built for.
void CIStreamClassMemberIterator::ReadClassMember(const CObjectInfo& classObject)
{
    x_CheckState();
    x_GetClassType()->GetMemberInfo(m_MemberIndex)
        ->ReadMember(m_Stream, classObject.GetObjectPtr());
}

void CIStreamClassMemberIterator::SkipClassMember(const CObjectTypeInfo& memberType)
{
    x_CheckState();
    m_Stream.SkipObject(memberType.GetTypeInfo());
}

void CIStreamClassMemberIterator::SkipClassMember(void)
{
    x_CheckState();
    m_Stream.SkipObject(x_GetClassType()->GetMemberInfo(m_MemberIndex)->GetTypeInfo());
}


/////////////////////////////////////////////////////////////////////////////
// Reading container elements

CIStreamContainerIterator::CIStreamContainerIterator(CObjectIStream& in,
                                                     const CObjectTypeInfo& type)
    : CIStreamFrame(in), m_ContainerType(type), m_State(eNoMoreElements),
      m_Container(0), m_ContainerMember(0)
{
    m_Container = s_ContainerOf(type, m_ContainerMember);
    m_ElementType = CObjectTypeInfo(m_Container->GetElementType());
    // The frames nest as named type (for a wrapping class), container, element; x_Close undoes
    // them from the inside out.
    if (m_ContainerMember) {
        in.PushFrame(CObjectStackFrame::eFrameNamed, type.GetTypeInfo());
        in.BeginNamedType(type.GetTypeInfo());
    }
    in.PushFrame(CObjectStackFrame::eFrameArray, m_Container);
    in.BeginContainer(m_Container);
    in.PushFrame(CObjectStackFrame::eFrameArrayElement, m_ElementType.GetTypeInfo());
    // An empty container is closed at once, which leaves the stream behind it and the state at
    // eNoMoreElements.
    if (in.BeginContainerElement(m_ElementType.GetTypeInfo())) {
        m_State = eElementBegin;
    } else {
        x_Close();
    }
}

CIStreamContainerIterator::~CIStreamContainerIterator(void)
{
    // Both states mean that an element has been started but not consumed, so the stream still
    // stands inside the container. In the others either x_Close has been entered or an error was
    // raised.
    if (m_Stream.InGoodState()  &&
        (m_State == eElementBegin  ||  m_State == eElementEnd)) {
        m_State = eError;
        m_Stream.SetFailFlags(CObjectIStream::fIllegalCall, "not all elements read");
    }
}

void CIStreamContainerIterator::x_Close(void)
{
    // Set before the closing calls, so that if one of them throws the destructor does not also
    // report unread elements.
    m_State = eNoMoreElements;
    m_Stream.PopFrame();
    m_Stream.EndContainer();
    m_Stream.PopFrame();
    if (m_ContainerMember) {
        m_Stream.EndNamedType();
        m_Stream.PopFrame();
    }
}

void CIStreamContainerIterator::x_IllegalCall(void)
{
    // eError makes every later read, skip or ++ fail as well, and keeps the destructor from adding
    // a second complaint.
    m_State = eError;
    m_Stream.ThrowError1(DIAG_COMPILE_INFO, CObjectIStream::fIllegalCall,
                         "bad CIStreamContainerIterator state");
    throw;   // not reached: the flag is not zero
}

void CIStreamContainerIterator::x_CheckElement(void)
{
    if (m_State != eElementBegin) {
        x_IllegalCall();
    }
}

void CIStreamContainerIterator::x_NextElement(void)
{
    x_CheckElement();
    m_Stream.EndContainerElement();
    // The next element is begun here, ahead of the caller's operator++. Until that call the state
    // stays eElementEnd, so a second read without ++ is refused by x_CheckElement.
    m_State = eElementEnd;
    if ( !m_Stream.BeginContainerElement(m_ElementType.GetTypeInfo()) ) {
        x_Close();
    }
}

CObjectInfo CIStreamContainerIterator::ReadElement(TObjectPtr containerPtr)
{
    x_CheckElement();
    if (m_ContainerMember) {
        containerPtr = m_ContainerMember->GetItemPtr(containerPtr);
    }
    TObjectPtr element = m_Container->AddElement(containerPtr, m_Stream);
    x_NextElement();
    // A null pointer from AddElement gives an empty CObjectInfo; the stream has moved past the
    // element all the same.
    if ( !element ) {
        return CObjectInfo();
    }
    return CObjectInfo(element, m_ElementType.GetTypeInfo());
}

void CIStreamContainerIterator::ReadElement(const CObjectInfo& element)
{
    x_CheckElement();
    m_Stream.ReadSeparateObject(element);
    x_NextElement();
}

void CIStreamContainerIterator::SkipElement(const CObjectTypeInfo& elementType)
{
    x_CheckElement();
    m_Stream.SkipObject(elementType.GetTypeInfo());
    x_NextElement();
}

void CIStreamContainerIterator::SkipElement(void)
{
    SkipElement(m_ElementType);
}

void CIStreamContainerIterator::CopyElement(CObjectStreamCopier& copier,
                                            COStreamContainer& out)
{
    x_CheckElement();
    CObjectOStream& o = out.GetStream();
    // The output element is begun and ended here, while the input side is ended by x_NextElement
    // once the copier has taken the value.
    o.BeginContainerElement(m_ElementType.GetTypeInfo());
    m_ElementType.GetTypeInfo()->CopyData(copier);
    o.EndContainerElement();
    x_NextElement();
}

CIStreamContainerIterator& CIStreamContainerIterator::operator++(void)
{
    // An element the caller did not take is skipped first. With two elements the states run
    // eElementBegin, eElementEnd after a read, eElementBegin after ++, eNoMoreElements after the
    // second read and eFinished after the last ++. One more ++ is an illegal call.
    if (m_State == eElementBegin) {
        SkipElement();
    }
    switch (m_State) {
    case eNoMoreElements:
        m_State = eFinished;
        break;
    case eElementEnd:
        m_State = eElementBegin;
        break;
    default:
        x_IllegalCall();
    }
    return *this;
}


/////////////////////////////////////////////////////////////////////////////
// Writing

COStreamClassMember::COStreamClassMember(CObjectOStream& out,
                                         const CObjectTypeInfoMI& member)
    : COStreamFrame(out)
{
    const CMemberId& id = member.GetMemberInfo()->GetId();
    out.PushFrame(CObjectStackFrame::eFrameClassMember);
    // The id is put on the frame before anything is written, so an error in BeginClassMember can
    // already name the member.
    out.SetTopMemberId(id);
    out.BeginClassMember(id);
}

COStreamClassMember::~COStreamClassMember(void)
{
    if ( !m_Stream.InGoodState() ) {
        return;
    }
    try {
        m_Stream.EndClassMember();
        m_Stream.PopFrame();
    } catch (...) {
        m_Stream.SetFailFlags(CObjectOStream::fIllegalCall, "class member write error");
    }
}

COStreamContainer::COStreamContainer(CObjectOStream& out, const CObjectTypeInfo& type)
    : COStreamFrame(out), m_ContainerType(type)
{
    const CMemberInfo* member = 0;
    const CContainerTypeInfo* container = s_ContainerOf(type, member);
    m_ElementType = CObjectTypeInfo(container->GetElementType());
    if (member) {
        out.PushFrame(CObjectStackFrame::eFrameNamed, type.GetTypeInfo());
        out.BeginNamedType(type.GetTypeInfo());
    }
    out.PushFrame(CObjectStackFrame::eFrameArray, container);
    out.BeginContainer(container);
    // This frame stays for the life of the object; WriteElement adds just the begin and end of
    // each element inside it.
    out.PushFrame(CObjectStackFrame::eFrameArrayElement, m_ElementType.GetTypeInfo());
}

COStreamContainer::~COStreamContainer(void)
{
    if ( !m_Stream.InGoodState() ) {
        return;
    }
    try {
        m_Stream.PopFrame();
        m_Stream.EndContainer();
        m_Stream.PopFrame();
        // The wrapping member is not kept, so the family is tested again. The test has to agree
        // with s_ContainerOf, which returns a member for exactly this family.
        if (m_ContainerType.GetTypeFamily() == eTypeFamilyClass) {
            m_Stream.EndNamedType();
            m_Stream.PopFrame();
        }
    } catch (...) {
        m_Stream.SetFailFlags(CObjectOStream::fIllegalCall, "container write error");
    }
}

void COStreamContainer::WriteElement(const CConstObjectInfo& element)
{
    m_Stream.BeginContainerElement(m_ElementType.GetTypeInfo());
    m_Stream.WriteSeparateObject(element);
    m_Stream.EndContainerElement();
}

void COStreamContainer::WriteElement(CObjectStreamCopier& copier, CObjectIStream&)
{
    m_Stream.BeginContainerElement(m_ElementType.GetTypeInfo());
    m_ElementType.GetTypeInfo()->CopyData(copier);
    m_Stream.EndContainerElement();
}


/////////////////////////////////////////////////////////////////////////////
// A container read through an element hook

namespace {

/// Runs `body` in the frame on top of the stream's stack and pops it; an
/// exception on the way out names the frame.
template<class TBody>
void s_InTopFrame(CObjectIStream& in, TBody body)
{
    try {
        body();
    } catch (CSerialException& e) {
        // The name must be taken while the frame is still on the stack.
        e.AddFrameInfo(in.TopFrame().GetFrameName());
        in.PopFrame();
        throw;
    } catch (CEofException& e) {
        // HandleEOF pops the frame itself and leaves by throwing, so the PopFrame at the end is
        // not run a second time.
        in.HandleEOF(e);
    } catch (CException& e) {
        e.AddBacklog(DIAG_COMPILE_INFO, in.TopFrame().GetFrameInfo(), e.GetSeverity());
        in.PopFrame();
        throw;
    } catch (...) {
        in.PopFrame();
        throw;
    }
    in.PopFrame();
}

} // namespace

void CObjectInfo::ReadContainer(CObjectIStream& in, CReadContainerElementHook& hook) const
{
    const CContainerTypeInfo* container = GetContainerTypeInfo();
    TTypeInfo elementType = container->GetElementType();
    in.PushFrame(CObjectStackFrame::eFrameArray, container, GetObjectPtr());
    s_InTopFrame(in, [&] {
        in.BeginContainer(container);
        in.PushFrame(CObjectStackFrame::eFrameArrayElement, elementType);
        s_InTopFrame(in, [&] {
            while (in.BeginContainerElement(elementType)) {
                // The hook has to consume exactly one element per call, because the element is
                // ended right after it and the next one begun.
                hook.ReadContainerElement(in, *this);
                in.EndContainerElement();
            }
        });
        in.EndContainer();
    });
}

} // namespace vorn
