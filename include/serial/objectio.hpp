#ifndef SERIAL___OBJECTIO__HPP
#define SERIAL___OBJECTIO__HPP

/// @file objectio.hpp
/// Reading and writing a class or a container piece by piece, keeping the
/// stream's object stack in step.

#include <serial/objectinfo.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

namespace vorn {

class CObjectStreamCopier;
class COStreamContainer;

/// Removes a frame left open when an iterator dies in an exception.
class CIStreamFrame
{
public:
    explicit CIStreamFrame(CObjectIStream& stream)
        : m_Stream(stream), m_Depth(stream.GetStackDepth()) {}
    ~CIStreamFrame(void);

    CObjectIStream& GetStream(void) const { return m_Stream; }

protected:
    CObjectIStream& m_Stream;
    size_t          m_Depth;

private:
    CIStreamFrame(const CIStreamFrame&) = delete;
    CIStreamFrame& operator=(const CIStreamFrame&) = delete;
};

class COStreamFrame
{
public:
    explicit COStreamFrame(CObjectOStream& stream)
        : m_Stream(stream), m_Depth(stream.GetStackDepth()) {}
    ~COStreamFrame(void);

    CObjectOStream& GetStream(void) const { return m_Stream; }

protected:
    CObjectOStream& m_Stream;
    size_t          m_Depth;

private:
    COStreamFrame(const COStreamFrame&) = delete;
    COStreamFrame& operator=(const COStreamFrame&) = delete;
};


/// The members of a class as the stream presents them.
class CIStreamClassMemberIterator : public CIStreamFrame
{
public:
    CIStreamClassMemberIterator(CObjectIStream& in, const CObjectTypeInfo& classType);
    ~CIStreamClassMemberIterator(void);

    bool HaveMore(void) const { return m_MemberIndex != kNoItemIndex; }
    explicit operator bool(void) const { return HaveMore(); }
    TMemberIndex GetMemberIndex(void) const { return m_MemberIndex; }

    void NextClassMember(void);
    CIStreamClassMemberIterator& operator++(void)
    {
        NextClassMember();
        return *this;
    }

    /// Through the member's read function, hooks included.
    void ReadClassMember(const CObjectInfo& classObject);
    void SkipClassMember(const CObjectTypeInfo& memberType);
    void SkipClassMember(void);

private:
    const CClassTypeInfo* x_GetClassType(void) const
    { return m_ClassType.GetClassTypeInfo(); }
    void x_BeginNext(void);
    void x_CheckState(void);

    CObjectTypeInfo m_ClassType;
    TMemberIndex    m_MemberIndex;
};


/// The elements of a container as the stream presents them.
class CIStreamContainerIterator : public CIStreamFrame
{
public:
    enum EState {
        eElementBegin = 0,   ///< the next element is begun and not consumed
        eElementEnd   = 1,   ///< consumed; the following one is begun
        eNoMoreElements = 2, ///< no further element; frames closed
        eFinished     = 3,   ///< moved past the end
        eError        = 4    ///< misuse detected
    };

    /// `type` is a container, or a class wrapping one as its single member.
    CIStreamContainerIterator(CObjectIStream& in, const CObjectTypeInfo& type);
    ~CIStreamContainerIterator(void);

    EState GetState(void) const { return m_State; }
    bool HaveMore(void) const { return m_State == eElementBegin; }
    explicit operator bool(void) const { return HaveMore(); }
    const CObjectTypeInfo& GetContainerType(void) const { return m_ContainerType; }
    const CObjectTypeInfo& GetElementType(void) const { return m_ElementType; }

    /// Appends one element read from the stream to the container at the
    /// address (a wrapping class's object for a wrapping class); the new
    /// element, or an empty handle when it was discarded or cannot be
    /// addressed.
    CObjectInfo ReadElement(TObjectPtr containerPtr);
    void ReadElement(const CObjectInfo& element);
    void SkipElement(const CObjectTypeInfo& elementType);
    void SkipElement(void);
    void CopyElement(CObjectStreamCopier& copier, COStreamContainer& out);

    CIStreamContainerIterator& operator++(void);

private:
    void x_CheckElement(void);
    [[noreturn]] void x_IllegalCall(void);
    /// After an element: ends it and begins the next one if any.
    void x_NextElement(void);
    void x_Close(void);

    CObjectTypeInfo           m_ContainerType;
    CObjectTypeInfo           m_ElementType;
    EState                    m_State;
    const CContainerTypeInfo* m_Container;
    const CMemberInfo*        m_ContainerMember;
};


/// One member written inside a class being written.
class COStreamClassMember : public COStreamFrame
{
public:
    COStreamClassMember(CObjectOStream& out, const CObjectTypeInfoMI& member);
    ~COStreamClassMember(void);
};


/// A container written one element at a time.
class COStreamContainer : public COStreamFrame
{
public:
    /// `type` is a container, or a class wrapping one as its single member.
    COStreamContainer(CObjectOStream& out, const CObjectTypeInfo& type);
    ~COStreamContainer(void);

    const CObjectTypeInfo& GetContainerType(void) const { return m_ContainerType; }
    const CObjectTypeInfo& GetElementType(void) const { return m_ElementType; }

    void WriteElement(const CConstObjectInfo& element);
    void WriteElement(CObjectStreamCopier& copier, CObjectIStream& in);

private:
    CObjectTypeInfo m_ContainerType;
    CObjectTypeInfo m_ElementType;
};

} // namespace vorn

#endif
