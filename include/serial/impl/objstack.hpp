/*
 * Records where in an object a stream is, using an array of frames as a stack. A stream pushes a
 * frame on entering a level, names the current member with SetTopMemberId and pops the frame on
 * leaving. While path hooks are watched, pops and member changes also update the path through
 * x_PushStackPath and x_PopStackPath. Stream classes derive from the stack and supply the trace,
 * the position and the installing of path hooks.
 */
#ifndef SERIAL___IMPL___OBJSTACK__HPP
#define SERIAL___IMPL___OBJSTACK__HPP

/// @file objstack.hpp
/// The stack of what an object stream is inside: one frame per level.

#include <serial/impl/typeinfo.hpp>
#include <serial/impl/memberid.hpp>

namespace vorn {

class CObjectStackFrame
{
public:
    enum EFrameType {
        eFrameOther         = 0,
        eFrameNamed         = 1,
        eFrameArray         = 2,
        eFrameArrayElement  = 3,
        eFrameClass         = 4,
        eFrameClassMember   = 5,
        eFrameChoice        = 6,
        eFrameChoiceVariant = 7
    };

    // PopFrame calls this before giving up a slot. PushFrame(type) fills in just the frame type,
    // so without it a reused slot would still show the earlier member, object and format flags.
    void Reset(void)
    {
        m_TypeInfo = 0;
        m_MemberId = 0;
        m_ObjectPtr = 0;
        m_FrameType = eFrameOther;
        m_NsqMode = eNsQualifiedNotSet;
        m_Notag = false;
        m_AutoSeparator = false;
    }

    EFrameType GetFrameType(void) const { return m_FrameType; }
    // A variant frame answers false even when m_TypeInfo is set, while a member frame with a type
    // answers true. GetTypeInfo makes no such distinction and returns the raw field, which may be
    // null.
    bool HasTypeInfo(void) const
    {
        return m_FrameType != eFrameOther  &&
            m_FrameType != eFrameChoiceVariant  &&  m_TypeInfo != 0;
    }
    TTypeInfo GetTypeInfo(void) const { return m_TypeInfo; }
    bool HasMemberId(void) const
    {
        return (m_FrameType == eFrameClassMember  ||
                m_FrameType == eFrameChoiceVariant)  &&  m_MemberId != 0;
    }
    // Check HasMemberId() first, since a member frame has a null id between its push and
    // SetTopMemberId.
    const CMemberId& GetMemberId(void) const { return *m_MemberId; }
    TConstObjectPtr GetObjectPtr(void) const { return m_ObjectPtr; }

    const char* GetFrameTypeName(void) const;
    string GetFrameInfo(void) const;
    string GetFrameName(void) const;

    // The two format flags are the format streams' own.
    bool GetNotag(void) const { return m_Notag; }
    void SetNotag(bool set = true) { m_Notag = set; }
    bool GetAutoSeparator(void) const { return m_AutoSeparator; }
    void SetAutoSeparator(bool set = true) { m_AutoSeparator = set; }

private:
    friend class CObjectStack;

    TTypeInfo        m_TypeInfo;
    // Borrowed: it is the address of the id given to SetTopMemberId, which must outlive its use in
    // the frame.
    const CMemberId* m_MemberId;
    TConstObjectPtr  m_ObjectPtr;
    EFrameType       m_FrameType;
    ENsQualifiedMode m_NsqMode;
    bool             m_Notag;
    bool             m_AutoSeparator;
};


/// Base of the input and output object streams.
class CObjectStack
{
public:
    typedef CObjectStackFrame TFrame;
    typedef TFrame::EFrameType EFrameType;

    CObjectStack(void);
    virtual ~CObjectStack(void);

    // The pointer stands on the top frame, and on m_Stack itself when the stack is empty, so slot
    // 0 is never filled by a push. After two pushes the pointer is at slot 2 and the depth is 2.
    size_t GetStackDepth(void) const { return size_t(m_StackPtr - m_Stack); }
    bool StackIsEmpty(void) const { return m_StackPtr == m_Stack; }
    void ClearStack(void) { m_StackPtr = m_Stack; }

    TFrame& PushFrame(EFrameType type, TTypeInfo typeInfo,
                      TConstObjectPtr object = 0)
    {
        TFrame& frame = PushFrame(type);
        frame.m_TypeInfo = typeInfo;
        frame.m_ObjectPtr = object;
        return frame;
    }
    TFrame& PushFrame(EFrameType type)
    {
        TFrame* frame = m_StackPtr + 1;
        if (frame >= m_StackEnd) {
            // No slot is left in the array. This branch does not move m_StackPtr, so PushFrameLong
            // has to do that too, and the frame to fill is the one it returns.
            frame = &PushFrameLong();
        } else {
            m_StackPtr = frame;
        }
        frame->m_FrameType = type;
        return *frame;
    }
    void PopFrame(void)
    {
        // Must come before Reset(), which clears the member id that the path's last part belongs
        // to. The stack must not be empty here, as nothing checks it.
        if (m_WatchPathHooks) {
            x_PopStackPath();
        }
        m_StackPtr->Reset();
        --m_StackPtr;
    }
    /// Removes the frame of an operation left without its end call; the
    /// frame goes even when UnendedFrame throws.
    void PopErrorFrame(void);

    void SetTopMemberId(const CMemberId& memberid)
    {
        // The old id's part leaves the path before the pointer changes and the new one is added
        // after, so both calls find the matching id in the top frame.
        if (m_WatchPathHooks) {
            x_PopStackPath();
            m_StackPtr->m_MemberId = &memberid;
            x_PushStackPath();
        } else {
            m_StackPtr->m_MemberId = &memberid;
        }
    }

    TFrame& TopFrame(void) const { return *m_StackPtr; }
    // Index 0 is the top frame and 1 the one below it. The cast comes before the minus because
    // negating an unsigned index would wrap to a huge number. The index is not checked against the
    // depth.
    TFrame& FetchFrameFromTop(size_t index) const { return m_StackPtr[-(ptrdiff_t)index]; }

    virtual string GetStackTrace(void) const = 0;
    virtual string GetPosition(void) const = 0;
    string GetStackTraceASN(void) const;
    const string& GetStackPath(void) const;

    bool IsNsQualified(void);
    bool IsCompressed(void) const;

    void WatchPathHooks(bool set = true);
    bool IsWatchingPathHooks(void) const { return m_WatchPathHooks; }

    static TTypeInfo GetRealTypeInfo(TTypeInfo typeInfo);
    static ETypeFamily GetRealTypeFamily(TTypeInfo typeInfo);
    static TTypeInfo GetContainerElementTypeInfo(TTypeInfo typeInfo);
    static ETypeFamily GetContainerElementTypeFamily(TTypeInfo typeInfo);

    virtual void ResetState(void);

protected:
    virtual void UnendedFrame(void);
    virtual void x_SetPathHooks(bool set) = 0;

    void x_PushStackPath(void);
    void x_PopStackPath(void);

private:
    CObjectStack(const CObjectStack&) = delete;
    CObjectStack& operator=(const CObjectStack&) = delete;

    TFrame& PushFrameLong(void);
    const string& x_BuildStackPath(void) const;

    TFrame* m_Stack;
    TFrame* m_StackPtr;
    TFrame* m_StackEnd;
    mutable string m_MemberPath;
    bool           m_WatchPathHooks;
    mutable bool   m_PathValid;
};

/// Reports a character a format does not accept in a visible string, as the
/// method says, and returns its replacement '#'.  `stack` may be null; `text`
/// is extra context.
char ReplaceVisibleChar(char c, EFixNonPrint method, const CObjectStack* stack,
                        const string& text);

} // namespace vorn

#endif
