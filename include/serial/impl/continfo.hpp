/*
 * Describes a container of one element type and lets the library walk, fill and empty it without
 * knowing the real container class. All access goes through function pointers that are installed
 * by setters after construction, one set for const and one for writable iteration. An iterator
 * record carries the container type and address, so the installed functions can find both from the
 * record alone. InitIterator binds a record to a container, NextElement advances it, GetElementPtr
 * gives the current element, and Reset ends its use. The static stream functions work on any
 * container described this way.
 */
#ifndef SERIAL___IMPL___CONTINFO__HPP
#define SERIAL___IMPL___CONTINFO__HPP

/// @file continfo.hpp
/// Description of containers: sequences and sets of one element type.

#include <serial/impl/typeinfo.hpp>
#include <serial/impl/typeref.hpp>

namespace vorn {

class CContainerTypeInfo : public CTypeInfo
{
public:
    // The six constructors combine three ways of naming the type (none, C string, string) with an
    // element given directly or by reference. None takes access functions, so the description is
    // not usable for iteration until the setters have run.
    CContainerTypeInfo(size_t size, TTypeInfo elementType, bool randomOrder);
    CContainerTypeInfo(size_t size, const CTypeRef& elementType, bool randomOrder);
    CContainerTypeInfo(size_t size, const char* name, TTypeInfo elementType,
                       bool randomOrder);
    CContainerTypeInfo(size_t size, const char* name,
                       const CTypeRef& elementType, bool randomOrder);
    CContainerTypeInfo(size_t size, const string& name, TTypeInfo elementType,
                       bool randomOrder);
    CContainerTypeInfo(size_t size, const string& name,
                       const CTypeRef& elementType, bool randomOrder);

    // Goes through the reference on each call, so the element description need not be available
    // when the container's is constructed.
    TTypeInfo GetElementType(void) const { return m_ElementType.Get(); }
    bool RandomElementsOrder(void) const { return m_RandomOrder; }

    virtual EMayContainType GetMayContainType(TTypeInfo type) const;
    virtual bool Equals(TConstObjectPtr object1, TConstObjectPtr object2,
                        ESerialRecursionMode how = eRecursionDeep) const;
    virtual void Assign(TObjectPtr dst, TConstObjectPtr src,
                        ESerialRecursionMode how = eRecursionDeep) const;

    /// Iterator records: the container type, the container and one word
    /// that only the container's own functions interpret.
    class CConstIterator
    {
    public:
        // All fields null marks a record bound to no container. The destructor calls Reset even
        // then, so Reset has to accept a record that was never initialised.
        CConstIterator(void) : m_ContainerType(0), m_ContainerPtr(0), m_IteratorData(0) {}
        ~CConstIterator(void) { Reset(); }
        void Reset(void);
        const CContainerTypeInfo* GetContainerType(void) const { return m_ContainerType; }
        TConstObjectPtr GetContainerPtr(void) const { return m_ContainerPtr; }
        // Public because the installed functions are free to be plain functions outside this
        // class, and they read and update the record directly.
        const CContainerTypeInfo* m_ContainerType;
        TConstObjectPtr           m_ContainerPtr;
        // May stand for state that has to be released, so do not overwrite it without going
        // through Reset or the container's functions.
        void*                     m_IteratorData;
    private:
        // A member-wise copy would put the same data word into two records, and both destructors
        // would then release it. Use CopyIterator, which lets the container duplicate its own
        // state.
        CConstIterator(const CConstIterator&) = delete;
        CConstIterator& operator=(const CConstIterator&) = delete;
    };
    // The writable twin of CConstIterator: it holds a non-const container address, which erasing
    // elements requires. The two are unrelated types, so one cannot be passed for the other.
    class CIterator
    {
    public:
        CIterator(void) : m_ContainerType(0), m_ContainerPtr(0), m_IteratorData(0) {}
        ~CIterator(void) { Reset(); }
        void Reset(void);
        const CContainerTypeInfo* GetContainerType(void) const { return m_ContainerType; }
        TObjectPtr GetContainerPtr(void) const { return m_ContainerPtr; }
        const CContainerTypeInfo* m_ContainerType;
        TObjectPtr                m_ContainerPtr;
        void*                     m_IteratorData;
    private:
        CIterator(const CIterator&) = delete;
        CIterator& operator=(const CIterator&) = delete;
    };

    // Takes no container argument: the function finds the type and the address in the record,
    // which is why InitIterator fills those in before the call.
    typedef bool (*TInitIteratorConst)(CConstIterator&);
    typedef void (*TReleaseIteratorConst)(CConstIterator&);
    typedef void (*TCopyIteratorConst)(CConstIterator&, const CConstIterator&);
    typedef bool (*TNextElementConst)(CConstIterator&);
    typedef TConstObjectPtr (*TGetElementPtrConst)(const CConstIterator&);

    typedef bool (*TInitIterator)(CIterator&);
    typedef void (*TReleaseIterator)(CIterator&);
    typedef void (*TCopyIterator)(CIterator&, const CIterator&);
    typedef bool (*TNextElement)(CIterator&);
    typedef TObjectPtr (*TGetElementPtr)(const CIterator&);
    // Works at the record's current position, so the function must also leave the record fit for
    // further use after the element is gone.
    typedef bool (*TEraseElement)(CIterator&);
    typedef void (*TEraseAllElements)(CIterator&);

    // Unlike the iterator functions, these work without a record, so the container type and
    // address are passed explicitly.
    typedef TObjectPtr (*TAddElement)(const CContainerTypeInfo* cType,
                                      TObjectPtr cPtr, TConstObjectPtr ePtr,
                                      ESerialRecursionMode how);
    typedef TObjectPtr (*TAddElementIn)(const CContainerTypeInfo* cType,
                                        TObjectPtr cPtr, CObjectIStream& in);
    typedef size_t (*TGetElementCount)(const CContainerTypeInfo* cType,
                                       TConstObjectPtr containerPtr);
    typedef void (*TReserveElements)(const CContainerTypeInfo* cType,
                                     TObjectPtr cPtr, size_t new_count);

    // The order matters. Reset comes first because it must see the old binding: when a record used
    // on container A is started on B, A's state is given up before the fields name B. The
    // installed function runs last, since it reads the new fields, and its result is returned
    // unchanged.
    bool InitIterator(CConstIterator& it, TConstObjectPtr containerPtr) const
    {
        it.Reset();
        it.m_ContainerType = this;
        it.m_ContainerPtr = containerPtr;
        return m_InitIteratorConst(it);
    }
    // Calls the installed function and nothing more; the type and address fields are not cleared
    // here. Reset is the usual way to end a record's use.
    void ReleaseIterator(CConstIterator& it) const { m_ReleaseIteratorConst(it); }
    // The destination comes first, and the installed function is responsible for whatever the
    // record held before.
    void CopyIterator(CConstIterator& dst, const CConstIterator& src) const
    { m_CopyIteratorConst(dst, src); }
    bool NextElement(CConstIterator& it) const { return m_NextElementConst(it); }
    TConstObjectPtr GetElementPtr(const CConstIterator& it) const
    { return m_GetElementPtrConst(it); }

    // Same sequence as the const form, but it uses the writable function set, so both sets must be
    // installed for a container that is read and modified.
    bool InitIterator(CIterator& it, TObjectPtr containerPtr) const
    {
        it.Reset();
        it.m_ContainerType = this;
        it.m_ContainerPtr = containerPtr;
        return m_InitIterator(it);
    }
    void ReleaseIterator(CIterator& it) const { m_ReleaseIterator(it); }
    void CopyIterator(CIterator& dst, const CIterator& src) const
    { m_CopyIterator(dst, src); }
    bool NextElement(CIterator& it) const { return m_NextElement(it); }
    TObjectPtr GetElementPtr(const CIterator& it) const { return m_GetElementPtr(it); }
    // Offered for writable records only, as is EraseAllElements; no const counterpart exists.
    bool EraseElement(CIterator& it) const { return m_EraseElement(it); }
    void EraseAllElements(CIterator& it) const { m_EraseAllElements(it); }

    // Adds an element from memory; how says how deeply it is copied. The overload below takes a
    // stream instead, so the element can be read straight into the container.
    TObjectPtr AddElement(TObjectPtr containerPtr, TConstObjectPtr elementPtr,
                          ESerialRecursionMode how = eRecursionDeep) const
    { return m_AddElement(this, containerPtr, elementPtr, how); }
    TObjectPtr AddElement(TObjectPtr containerPtr, CObjectIStream& in) const
    { return m_AddElementIn(this, containerPtr, in); }
    size_t GetElementCount(TConstObjectPtr containerPtr) const
    { return m_GetElementCount(this, containerPtr); }
    // The one call with a null test: reserving is merely a hint, so a container without the
    // function ignores it. The other pointers are called unchecked and must be set before use.
    void ReserveElements(TObjectPtr containerPtr, size_t count) const
    {
        if (m_ReserveElements) m_ReserveElements(this, containerPtr, count);
    }

    // Installs the five functions together, since they share one meaning of the iterator word;
    // mixing functions from different containers would misread it.
    void SetConstIteratorFunctions(TInitIteratorConst, TReleaseIteratorConst,
                                   TCopyIteratorConst, TNextElementConst,
                                   TGetElementPtrConst);
    void SetIteratorFunctions(TInitIterator, TReleaseIterator, TCopyIterator,
                              TNextElement, TGetElementPtr, TEraseElement,
                              TEraseAllElements);
    void SetAddElementFunctions(TAddElement, TAddElementIn);
    // The second argument may be null, for containers that cannot reserve space; the first may
    // not, because GetElementCount calls it directly.
    void SetCountFunctions(TGetElementCount, TReserveElements);

protected:
    // Protected and static: derived descriptions can refer to these functions, and the container
    // description comes in as objectType.
    static void ReadContainer(CObjectIStream& in, TTypeInfo objectType,
                              TObjectPtr objectPtr);
    static void WriteContainer(CObjectOStream& out, TTypeInfo objectType,
                               TConstObjectPtr objectPtr);
    static void SkipContainer(CObjectIStream& in, TTypeInfo objectType);
    static void CopyContainer(CObjectStreamCopier& copier, TTypeInfo objectType);

private:
    void InitContainerTypeInfoFunctions(void);

    CTypeRef m_ElementType;
    // Fixed by the constructor, with no setter here; true means the order of elements carries no
    // meaning.
    bool     m_RandomOrder;

    // Const iteration has no erase functions, so this set is smaller than the writable one: five
    // pointers against seven.
    TInitIteratorConst    m_InitIteratorConst;
    TReleaseIteratorConst m_ReleaseIteratorConst;
    TCopyIteratorConst    m_CopyIteratorConst;
    TNextElementConst     m_NextElementConst;
    TGetElementPtrConst   m_GetElementPtrConst;

    TInitIterator     m_InitIterator;
    TReleaseIterator  m_ReleaseIterator;
    TCopyIterator     m_CopyIterator;
    TNextElement      m_NextElement;
    TGetElementPtr    m_GetElementPtr;
    TEraseElement     m_EraseElement;
    TEraseAllElements m_EraseAllElements;

    TAddElement      m_AddElement;
    TAddElementIn    m_AddElementIn;
    TGetElementCount m_GetElementCount;
    // May be null, as ReserveElements tests for that.
    TReserveElements m_ReserveElements;
};

} // namespace vorn

#endif
