/*
 * Gives container descriptions their common behaviour on top of a table of function pointers. Each
 * constructor fills the table with defaults that mostly throw, and the Set...Functions calls
 * replace them with operations for a concrete container. Equals and Assign are written purely in
 * terms of those operations, walking elements through iterator records that have to be initialised
 * before use and released afterwards. Reading, writing, skipping and copying are passed on to the
 * stream objects, which receive the description as a container.
 */
#include <serial/impl/continfo.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objcopy.hpp>

namespace vorn {

namespace {

// Default for a description without iterators. Throwing here stops a caller before it gets to the
// next and get slots, which are null by default.
bool s_InitIteratorConst(CContainerTypeInfo::CConstIterator&)
{
    SERIAL_THROW(eFail, "cannot create iterator");
}

bool s_InitIterator(CContainerTypeInfo::CIterator&)
{
    SERIAL_THROW(eFail, "cannot create iterator");
}

// Release must be callable on any record the init left behind, also when
// the description has no iterators of its own.
void s_ReleaseIteratorConst(CContainerTypeInfo::CConstIterator&) {}
void s_ReleaseIterator(CContainerTypeInfo::CIterator&) {}

// The adding and counting defaults throw when called, so a container that lacks the operation
// reports it at the point of use and not when it is described.
TObjectPtr s_AddElement(const CContainerTypeInfo*, TObjectPtr, TConstObjectPtr,
                        ESerialRecursionMode)
{
    SERIAL_THROW(eFail, "illegal call");
}

TObjectPtr s_AddElementIn(const CContainerTypeInfo*, TObjectPtr, CObjectIStream&)
{
    SERIAL_THROW(eFail, "illegal call");
}

size_t s_GetElementCount(const CContainerTypeInfo*, TConstObjectPtr)
{
    SERIAL_THROW(eFail, "illegal call");
}

} // namespace

void CContainerTypeInfo::CConstIterator::Reset(void)
{
    if (m_ContainerType) {
        // Release comes first, because the function gets this record and may need the fields
        // cleared below. With m_ContainerType at 0 afterwards, a second Reset does nothing.
        m_ContainerType->ReleaseIterator(*this);
        m_ContainerType = 0;
        m_ContainerPtr = 0;
        m_IteratorData = 0;
    }
}

void CContainerTypeInfo::CIterator::Reset(void)
{
    if (m_ContainerType) {
        m_ContainerType->ReleaseIterator(*this);
        m_ContainerType = 0;
        m_ContainerPtr = 0;
        m_IteratorData = 0;
    }
}

CContainerTypeInfo::CContainerTypeInfo(size_t size, TTypeInfo elementType,
                                       bool randomOrder)
    : CTypeInfo(eTypeFamilyContainer, size),
      m_ElementType(elementType), m_RandomOrder(randomOrder)
{
    // Runs in the constructor body because it chooses the tag from m_RandomOrder, which must
    // already be set.
    InitContainerTypeInfoFunctions();
}

CContainerTypeInfo::CContainerTypeInfo(size_t size, const CTypeRef& elementType,
                                       bool randomOrder)
    : CTypeInfo(eTypeFamilyContainer, size),
      m_ElementType(elementType), m_RandomOrder(randomOrder)
{
    InitContainerTypeInfoFunctions();
}

CContainerTypeInfo::CContainerTypeInfo(size_t size, const char* name,
                                       TTypeInfo elementType, bool randomOrder)
    : CTypeInfo(eTypeFamilyContainer, size, name),
      m_ElementType(elementType), m_RandomOrder(randomOrder)
{
    InitContainerTypeInfoFunctions();
}

CContainerTypeInfo::CContainerTypeInfo(size_t size, const char* name,
                                       const CTypeRef& elementType,
                                       bool randomOrder)
    : CTypeInfo(eTypeFamilyContainer, size, name),
      m_ElementType(elementType), m_RandomOrder(randomOrder)
{
    InitContainerTypeInfoFunctions();
}

CContainerTypeInfo::CContainerTypeInfo(size_t size, const string& name,
                                       TTypeInfo elementType, bool randomOrder)
    : CTypeInfo(eTypeFamilyContainer, size, name),
      m_ElementType(elementType), m_RandomOrder(randomOrder)
{
    InitContainerTypeInfoFunctions();
}

CContainerTypeInfo::CContainerTypeInfo(size_t size, const string& name,
                                       const CTypeRef& elementType,
                                       bool randomOrder)
    : CTypeInfo(eTypeFamilyContainer, size, name),
      m_ElementType(elementType), m_RandomOrder(randomOrder)
{
    InitContainerTypeInfoFunctions();
}

void CContainerTypeInfo::InitContainerTypeInfoFunctions(void)
{
    // In ASN.1, universal tag 17 is SET OF and 16 is SEQUENCE OF, so a container without a fixed
    // order is tagged as a set.
    SetTag(m_RandomOrder ? 17 : 16, CAsnBinaryDefs::eUniversal,
           CAsnBinaryDefs::eAutomatic);
    SetReadFunction(&ReadContainer);
    SetWriteFunction(&WriteContainer);
    SetCopyFunction(&CopyContainer);
    SetSkipFunction(&SkipContainer);
    // Copy, next and get stay null, which holds only as long as init throws. Whoever installs a
    // working init has to supply these as well.
    SetConstIteratorFunctions(&s_InitIteratorConst, &s_ReleaseIteratorConst,
                              0, 0, 0);
    SetIteratorFunctions(&s_InitIterator, &s_ReleaseIterator, 0, 0, 0, 0, 0);
    SetAddElementFunctions(&s_AddElement, &s_AddElementIn);
    // The reserve slot is left null by default, unlike the count slot, which throws.
    SetCountFunctions(&s_GetElementCount, 0);
}

// Replaces the whole group at once; an argument of 0 clears its slot and does not keep the earlier
// function.
void CContainerTypeInfo::SetConstIteratorFunctions(TInitIteratorConst init,
                                                   TReleaseIteratorConst release,
                                                   TCopyIteratorConst copy,
                                                   TNextElementConst next,
                                                   TGetElementPtrConst get)
{
    m_InitIteratorConst = init;
    m_ReleaseIteratorConst = release;
    m_CopyIteratorConst = copy;
    m_NextElementConst = next;
    m_GetElementPtrConst = get;
}

// Separate from the const group: a container that is both read and changed needs both sets, since
// Assign walks its source with the const functions and its target with these.
void CContainerTypeInfo::SetIteratorFunctions(TInitIterator init,
                                              TReleaseIterator release,
                                              TCopyIterator copy,
                                              TNextElement next,
                                              TGetElementPtr get,
                                              TEraseElement erase,
                                              TEraseAllElements erase_all)
{
    m_InitIterator = init;
    m_ReleaseIterator = release;
    m_CopyIterator = copy;
    m_NextElement = next;
    m_GetElementPtr = get;
    m_EraseElement = erase;
    m_EraseAllElements = erase_all;
}

void CContainerTypeInfo::SetAddElementFunctions(TAddElement add,
                                                TAddElementIn add_in)
{
    m_AddElement = add;
    m_AddElementIn = add_in;
}

void CContainerTypeInfo::SetCountFunctions(TGetElementCount count,
                                           TReserveElements reserve)
{
    m_GetElementCount = count;
    m_ReserveElements = reserve;
}

// Nothing is cached or marked here. When types refer to each other in a loop, it is a class
// description on the loop that notices the second visit, and its recursion answer is passed
// through unchanged.
EMayContainType CContainerTypeInfo::GetMayContainType(TTypeInfo type) const
{
    TTypeInfo element = GetElementType();
    return element->IsType(type) ? eMayContainYes : element->GetMayContainType(type);
}

bool CContainerTypeInfo::Equals(TConstObjectPtr object1, TConstObjectPtr object2,
                                ESerialRecursionMode how) const
{
    // Children are outside the comparison in this mode, so two containers of different length also
    // count as equal.
    if (how == eRecursionShallowNoChildren) {
        return true;
    }
    TTypeInfo elementType = GetElementType();
    CConstIterator i1, i2;
    // Init reports whether there is a first element; GetElementPtr is used only after a true
    // result from init or next.
    bool more1 = InitIterator(i1, object1);
    bool more2 = InitIterator(i2, object2);
    if ( !more1 ) {
        return !more2;
    }
    for (;;) {
        if ( !more2 ) {
            return false;
        }
        if ( !elementType->Equals(GetElementPtr(i1), GetElementPtr(i2), how) ) {
            return false;
        }
        more1 = NextElement(i1);
        if ( !more1 ) {
            // The first container is used up, so they are equal only if the second ends here too.
            // With {1,2} and {1,2,3}, both pairs match, then i1 stops while i2 moves on to 3, and
            // the result is false.
            return !NextElement(i2);
        }
        more2 = NextElement(i2);
    }
}

// Makes dst a copy of src by overwriting, then appending or erasing. From {x,y} into {a,b,c}, a
// and b are overwritten and c is erased; into {a}, a is overwritten and y is added.
void CContainerTypeInfo::Assign(TObjectPtr dst, TConstObjectPtr src,
                                ESerialRecursionMode how) const
{
    if (how == eRecursionShallowNoChildren) {
        // With children left out, the target ends up in its default state and keeps none of its
        // old elements.
        SetDefault(dst);
        return;
    }
    TTypeInfo elementType = GetElementType();
    CIterator idst;
    CConstIterator isrc;
    bool more_dst = InitIterator(idst, dst);
    // existing target elements are reused in place
    for (bool more_src = InitIterator(isrc, src);  more_src;
         more_src = NextElement(isrc)) {
        if (more_dst) {
            elementType->Assign(GetElementPtr(idst), GetElementPtr(isrc), how);
            more_dst = NextElement(idst);
        } else {
            // Reached once the target has no elements left to reuse. idst is not touched again
            // after this, so adding may invalidate it.
            AddElement(dst, GetElementPtr(isrc), how);
        }
    }
    // The source was shorter. idst stands on the first surplus element, and the erase function has
    // to remove that one and everything behind it.
    if (more_dst) {
        EraseAllElements(idst);
    }
}

// The downcast holds because this function is installed only by InitContainerTypeInfoFunctions, on
// container descriptions. The same goes for the write, skip and copy functions below.
void CContainerTypeInfo::ReadContainer(CObjectIStream& in, TTypeInfo objectType,
                                       TObjectPtr objectPtr)
{
    in.ReadContainer(static_cast<const CContainerTypeInfo*>(objectType), objectPtr);
}

void CContainerTypeInfo::WriteContainer(CObjectOStream& out, TTypeInfo objectType,
                                        TConstObjectPtr objectPtr)
{
    out.WriteContainer(static_cast<const CContainerTypeInfo*>(objectType),
                       objectPtr);
}

void CContainerTypeInfo::SkipContainer(CObjectIStream& in, TTypeInfo objectType)
{
    in.SkipContainer(static_cast<const CContainerTypeInfo*>(objectType));
}

void CContainerTypeInfo::CopyContainer(CObjectStreamCopier& copier,
                                       TTypeInfo objectType)
{
    // The output side drives the copy and is given the copier.
    copier.Out().CopyContainer(static_cast<const CContainerTypeInfo*>(objectType),
                               copier);
}

} // namespace vorn
