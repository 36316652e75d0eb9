/*
 * Gives std::list, std::vector, std::set and CRef objects a run-time description by filling a
 * non-template description object with static functions instantiated for the concrete C++ type.
 * GetTypeInfo in a CStlClassInfo_ template passes its own creator to CStlClassInfoUtil; the
 * creator builds a CStlOneArgTemplate and installs the memory, add, count and iterator functions
 * before returning it. Callers then hold only untyped pointers, which the installed functions cast
 * back to the container. Iterators live on the heap behind the record's m_IteratorData, so a
 * record that was initialised must also be released. Sets build each element aside before
 * inserting it and refuse writable access to stored elements.
 */
#ifndef SERIAL___IMPL___STLTYPES__HPP
#define SERIAL___IMPL___STLTYPES__HPP

/// @file stltypes.hpp
/// Descriptions of the standard containers and of counted references.

#include <corelib/vornobj.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/memberid.hpp>
#include <serial/objistr.hpp>
#include <list>
#include <set>
#include <type_traits>
#include <vector>

namespace vorn {

// Holds what differs between containers as function pointers instead of template parameters, so
// one compiled class can describe a list, a vector or a set.
class CStlOneArgTemplate : public CContainerTypeInfo
{
public:
    // These two receive no description, unlike the create function, so the container type must be
    // fixed in the function itself; the templates below do that by instantiation.
    typedef bool (*TIsDefaultFunction)(TConstObjectPtr objectPtr);
    typedef void (*TSetDefaultFunction)(TObjectPtr objectPtr);

    // The creators below pass randomOrder as false for a plain list or vector, and as true for
    // std::set and for the set forms of list and vector.
    CStlOneArgTemplate(size_t size, TTypeInfo dataType, bool randomOrder);
    CStlOneArgTemplate(size_t size, const CTypeRef& dataType, bool randomOrder);
    CStlOneArgTemplate(size_t size, TTypeInfo dataType, bool randomOrder,
                       const string& name);

    const CMemberId& GetDataId(void) const { return m_DataId; }
    void SetDataId(const CMemberId& id) { m_DataId = id; }

    virtual bool IsDefault(TConstObjectPtr objectPtr) const;
    virtual void SetDefault(TObjectPtr objectPtr) const;

    // The creators below call this right after construction, so the description never leaves them
    // without its create, empty-test and clear functions.
    void SetMemFunctions(TTypeCreate create, TIsDefaultFunction isDefault,
                         TSetDefaultFunction setDefault);

private:
    CMemberId           m_DataId;
    TIsDefaultFunction  m_IsDefault;
    TSetDefaultFunction m_SetDefault;
};

// Adds a key and a value to the single element description of the base, each with its own id, type
// reference and offset.
class CStlTwoArgsTemplate : public CStlOneArgTemplate
{
public:
    CStlTwoArgsTemplate(size_t size, TTypeInfo keyType, TPointerOffsetType keyOffset,
                        TTypeInfo valueType, TPointerOffsetType valueOffset,
                        bool randomOrder);
    CStlTwoArgsTemplate(size_t size, const CTypeRef& keyType,
                        TPointerOffsetType keyOffset, const CTypeRef& valueType,
                        TPointerOffsetType valueOffset, bool randomOrder);

    const CMemberId& GetKeyId(void) const { return m_KeyId; }
    const CMemberId& GetValueId(void) const { return m_ValueId; }
    void SetKeyId(const CMemberId& id) { m_KeyId = id; }
    void SetValueId(const CMemberId& id) { m_ValueId = id; }

    /// The class of one stored element: key then value.
    static TTypeInfo CreateElementTypeInfo(TTypeInfo info);

private:
    CMemberId          m_KeyId;
    CTypeRef           m_KeyType;
    TPointerOffsetType m_KeyOffset;
    CMemberId          m_ValueId;
    CTypeRef           m_ValueType;
    TPointerOffsetType m_ValueOffset;
};


/// One shared description per element type and container kind.
class CStlClassInfoUtil
{
public:
    typedef CTypeInfo* (*TTypeInfoCreator1)(TTypeInfo);
    typedef CTypeInfo* (*TTypeInfoCreator2)(TTypeInfo, TTypeInfo);

    // List and vector have a Get_ and a GetSet_ entry because one C++ container serves two
    // descriptions that differ in randomOrder. The caller must pair each entry with the matching
    // creator, as CStlClassInfo_list does.
    static TTypeInfo Get_list(TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo GetSet_list(TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo Get_vector(TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo GetSet_vector(TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo Get_set(TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo Get_multiset(TTypeInfo arg, TTypeInfoCreator1 f);
    // Kept apart from Get_set although both describe std::set: their creators install different
    // insertion functions, so with a shared slot the first one created would decide how duplicates
    // are treated for both.
    static TTypeInfo Get_distinct_set(TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo Get_CRef(TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo Get_CConstRef(TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo Get_auto_ptr(TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo Get_AutoPtr(TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo Get_map(TTypeInfo arg1, TTypeInfo arg2, TTypeInfoCreator2 f);
    static TTypeInfo Get_multimap(TTypeInfo arg1, TTypeInfo arg2, TTypeInfoCreator2 f);

    /// The slot's description, created once under the type-information mutex.
    static TTypeInfo GetInfo(TTypeInfo& storage, TTypeInfo arg, TTypeInfoCreator1 f);
    static TTypeInfo GetInfo(TTypeInfo& storage, TTypeInfo arg1, TTypeInfo arg2,
                             TTypeInfoCreator2 f);

    [[noreturn]] static void ThrowDuplicateElementError(void);
    // The noreturn mark is what lets CStlClassInfoFunctionsI_set::GetElementPtr end without a
    // return statement.
    [[noreturn]] static void CannotGetElementOfSet(void);
};


/// Create, default and add functions of a sequence container.
template<class Container>
class CStlClassInfoFunctions
{
public:
    typedef Container TObjectType;
    typedef typename Container::value_type TElementType;

    // The cast checks nothing at run time, so the pointer must address an object of exactly this
    // container type.
    static TObjectType& Get(TObjectPtr p) { return *static_cast<TObjectType*>(p); }
    static const TObjectType& Get(TConstObjectPtr p)
    { return *static_cast<const TObjectType*>(p); }

    // The pool argument is ignored: the container comes from plain new even when the caller
    // supplies a pool.
    static TObjectPtr CreateContainer(TTypeInfo, CObjectMemoryPool*)
    { return new TObjectType(); }
    static bool IsDefault(TConstObjectPtr p) { return Get(p).empty(); }
    static void SetDefault(TObjectPtr p) { Get(p).clear(); }

    // Appends a default element first and assigns into it in place, which saves a temporary copy
    // of the source. With a null ePtr the default element simply stays. The returned address
    // points into the container; for a vector it holds only until the next reallocation.
    static TObjectPtr AddElement(const CContainerTypeInfo* cType, TObjectPtr cPtr,
                                 TConstObjectPtr ePtr, ESerialRecursionMode how)
    {
        TObjectType& c = Get(cPtr);
        c.push_back(TElementType());
        if (ePtr) {
            cType->GetElementType()->Assign(&c.back(), ePtr, how);
        }
        return &c.back();
    }
    // Reads straight into a new last element and takes it off again if the stream marks it as
    // discarded. With three elements held, a discarded fourth brings the size to 4 and then back
    // to 3, and the result is null.
    static TObjectPtr AddElementIn(const CContainerTypeInfo* cType,
                                   TObjectPtr cPtr, CObjectIStream& in)
    {
        TObjectType& c = Get(cPtr);
        c.push_back(TElementType());
        // Cleared before the read so that a flag left over from earlier input cannot drop this
        // element.
        in.SetDiscardCurrObject(false);
        cType->GetElementType()->ReadData(in, &c.back());
        if (in.GetDiscardCurrObject()) {
            c.pop_back();
            // Cleared again so that code reading the enclosing object does not take this element's
            // discard for its own.
            in.SetDiscardCurrObject(false);
            return 0;
        }
        return &c.back();
    }
    static size_t GetElementCount(const CContainerTypeInfo*, TConstObjectPtr cPtr)
    { return Get(cPtr).size(); }

    static void SetMemFunctions(CStlOneArgTemplate* info)
    {
        info->SetMemFunctions(&CreateContainer, &IsDefault, &SetDefault);
    }
    static void SetAddElementFunctions(CStlOneArgTemplate* info)
    {
        info->SetAddElementFunctions(&AddElement, &AddElementIn);
    }
    // The zero in second place means there is no reserve function; the vector variant replaces
    // this installer to supply one.
    static void SetCountFunctions(CStlOneArgTemplate* info)
    {
        info->SetCountFunctions(&GetElementCount, 0);
    }
};

template<class Container>
class CStlClassInfoFunctions_vec : public CStlClassInfoFunctions<Container>
{
    typedef CStlClassInfoFunctions<Container> CParent;
public:
    // The count is a total and not an increment: with 10 elements held, a count of 15 makes room
    // for 15, not 25. The size does not change.
    static void ReserveElements(const CContainerTypeInfo*, TObjectPtr cPtr,
                                size_t count)
    { CParent::Get(cPtr).reserve(count); }
    // Hides the parent's installer. The choice is made at compile time through TFunctions, so no
    // virtual call is involved.
    static void SetCountFunctions(CStlOneArgTemplate* info)
    {
        info->SetCountFunctions(&CParent::GetElementCount, &ReserveElements);
    }
};

/// Unique insertion: an element equal to one held is an error, or with
/// Collapse no change.
template<class Container, bool Collapse = false>
class CStlClassInfoFunctions_set : public CStlClassInfoFunctions<Container>
{
    // Naming this parent for std::set compiles because members of a class template are
    // instantiated only when used. The inherited AddElement needs push_back, which a set lacks,
    // and must stay unused here.
    typedef CStlClassInfoFunctions<Container> CParent;
public:
    typedef typename Container::value_type TElementType;

    static void Insert(Container& c, const TElementType& e)
    {
        // The insertion has to stay the left operand. With !Collapse first, a collapsing set would
        // short-circuit and never insert anything. Inserting 5, 7, 5 makes second false on the
        // third call: the plain set raises the duplicate error, the collapsing one keeps 5 and 7.
        if ( !c.insert(e).second  &&  !Collapse ) {
            CStlClassInfoUtil::ThrowDuplicateElementError();
        }
    }
    // Fills a local element and inserts it when complete, because its value decides its place in
    // the set and it is constant once stored. A null ePtr inserts the default value, which is
    // subject to the duplicate rule like any other.
    static TObjectPtr AddElement(const CContainerTypeInfo* cType, TObjectPtr cPtr,
                                 TConstObjectPtr ePtr, ESerialRecursionMode how)
    {
        TElementType e = TElementType();
        if (ePtr) {
            cType->GetElementType()->Assign(&e, ePtr, how);
        }
        Insert(CParent::Get(cPtr), e);
        // Null is returned even though the insertion succeeded, since there is no writable element
        // to hand out. Callers cannot read it as a failure.
        return 0;
    }
    static TObjectPtr AddElementIn(const CContainerTypeInfo* cType,
                                   TObjectPtr cPtr, CObjectIStream& in)
    {
        TElementType e = TElementType();
        in.SetDiscardCurrObject(false);
        cType->GetElementType()->ReadData(in, &e);
        // Tested before the insertion, so a discarded element never reaches the set and cannot
        // raise a duplicate error. Null therefore stands for both a discarded and an inserted
        // element.
        if (in.GetDiscardCurrObject()) {
            in.SetDiscardCurrObject(false);
            return 0;
        }
        Insert(CParent::Get(cPtr), e);
        return 0;
    }
    // Must be repeated in this class: the inherited installer would bind the unqualified names to
    // the parent's push_back versions.
    static void SetAddElementFunctions(CStlOneArgTemplate* info)
    {
        info->SetAddElementFunctions(&AddElement, &AddElementIn);
    }
};

/// Iteration over the native iterator, kept on the heap in the record.
template<class Container, class TRecord, class TIterator, class TElementPtr>
class CStlClassInfoFunctionsIBase
{
public:
    // A pointer to const as TElementPtr makes the container const too, so begin() and end() yield
    // const_iterator and match TIterator. Otherwise the container stays writable.
    typedef typename std::conditional<std::is_const<
        typename std::remove_pointer<TElementPtr>::type>::value,
        const Container, Container>::type TContainer;

    // Usable only between InitIterator and ReleaseIterator, while m_IteratorData points to a live
    // iterator.
    static TIterator& It(const TRecord& r) { return *static_cast<TIterator*>(r.m_IteratorData); }
    static TContainer& Get(const TRecord& r)
    { return *static_cast<TContainer*>(r.GetContainerPtr()); }

    // Returns whether there is a first element. The iterator is allocated for an empty container
    // as well, so ReleaseIterator is due even when the result is false.
    static bool InitIterator(TRecord& r)
    {
        TContainer& c = Get(r);
        TIterator* it = new TIterator(c.begin());
        r.m_IteratorData = it;
        return *it != c.end();
    }
    static void ReleaseIterator(TRecord& r)
    {
        delete static_cast<TIterator*>(r.m_IteratorData);
        // With the pointer nulled, a second release deletes null, which does nothing.
        r.m_IteratorData = 0;
    }
    static void CopyIterator(TRecord& dst, const TRecord& src)
    {
        // The copy is made before the old iterator is deleted, so copying a record onto itself
        // works, and dst keeps its iterator if the allocation throws. The pointer in dst must be
        // null or an iterator it owns.
        TIterator* it = new TIterator(It(src));
        delete static_cast<TIterator*>(dst.m_IteratorData);
        dst.m_IteratorData = it;
    }
    // Must not be called once the end is reached, because the increment comes before the
    // comparison. False means that no current element is left.
    static bool NextElement(TRecord& r)
    {
        return ++It(r) != Get(r).end();
    }
    static TElementPtr GetElementPtr(const TRecord& r)
    {
        // Dereferencing first and then taking the address turns any iterator class into a plain
        // element pointer. The iterator must not be at the end.
        return &*It(r);
    }
};

template<class Container>
class CStlClassInfoFunctionsCI
    : public CStlClassInfoFunctionsIBase<Container, CContainerTypeInfo::CConstIterator,
                                         typename Container::const_iterator,
                                         TConstObjectPtr>
{
    typedef CStlClassInfoFunctionsIBase<Container, CContainerTypeInfo::CConstIterator,
                                        typename Container::const_iterator,
                                        TConstObjectPtr> CParent;
public:
    static void SetIteratorFunctions(CStlOneArgTemplate* info)
    {
        info->SetConstIteratorFunctions(&CParent::InitIterator, &CParent::ReleaseIterator,
                                        &CParent::CopyIterator, &CParent::NextElement,
                                        &CParent::GetElementPtr);
    }
};

template<class Container>
class CStlClassInfoFunctionsI
    : public CStlClassInfoFunctionsIBase<Container, CContainerTypeInfo::CIterator,
                                         typename Container::iterator, TObjectPtr>
{
    typedef CStlClassInfoFunctionsIBase<Container, CContainerTypeInfo::CIterator,
                                        typename Container::iterator, TObjectPtr> CParent;
public:
    // Leaves the iterator on the element after the erased one, so the caller must not advance
    // again or it would skip one. Erasing 2 from 1, 2, 3 moves to 3 and returns true; erasing 3
    // next returns false.
    static bool EraseElement(CContainerTypeInfo::CIterator& r)
    {
        Container& c = CParent::Get(r);
        typename Container::iterator& it = CParent::It(r);
        // The iterator that erase returns is stored back through the reference, since the old one
        // is invalid after the call.
        it = c.erase(it);
        return it != c.end();
    }
    // Erases from the current position to the end, not the whole container: standing on the second
    // of five elements, it removes four and keeps the first.
    static void EraseAllElements(CContainerTypeInfo::CIterator& r)
    {
        Container& c = CParent::Get(r);
        typename Container::iterator& it = CParent::It(r);
        it = c.erase(it, c.end());
    }
    static void SetIteratorFunctions(CStlOneArgTemplate* info)
    {
        info->SetIteratorFunctions(&CParent::InitIterator, &CParent::ReleaseIterator,
                                   &CParent::CopyIterator, &CParent::NextElement,
                                   &CParent::GetElementPtr, &EraseElement,
                                   &EraseAllElements);
    }
};

/// Writable iteration of a set: elements cannot be changed in place.
template<class Container>
class CStlClassInfoFunctionsI_set : public CStlClassInfoFunctionsI<Container>
{
    // Taken from the common base to reach the functions that suit a set. The element access there
    // would have to turn the address of a constant set element into a writable pointer, so it is
    // replaced below.
    typedef CStlClassInfoFunctionsIBase<Container, CContainerTypeInfo::CIterator,
                                        typename Container::iterator, TObjectPtr> CBase;
public:
    static TObjectPtr GetElementPtr(const CContainerTypeInfo::CIterator&)
    {
        CStlClassInfoUtil::CannotGetElementOfSet();
    }
    static void SetIteratorFunctions(CStlOneArgTemplate* info)
    {
        // Erasing stays available, since removing an element does not alter the value of those
        // that remain.
        info->SetIteratorFunctions(&CBase::InitIterator, &CBase::ReleaseIterator,
                                   &CBase::CopyIterator, &CBase::NextElement,
                                   &GetElementPtr,
                                   &CStlClassInfoFunctionsI<Container>::EraseElement,
                                   &CStlClassInfoFunctionsI<Container>::EraseAllElements);
    }
};


/// A sequence description with the function sets of its container.
template<class Container, class TFunctions>
CTypeInfo* CreateStlSequenceTypeInfo(TTypeInfo elementType, bool randomOrder)
{
    CStlOneArgTemplate* info =
        new CStlOneArgTemplate(sizeof(Container), elementType, randomOrder);
    // These calls resolve in TFunctions, so a vector gets its reserving count functions here and a
    // list the plain ones.
    TFunctions::SetMemFunctions(info);
    TFunctions::SetAddElementFunctions(info);
    TFunctions::SetCountFunctions(info);
    // The read-only and the writable iterator functions are separate tables in the description,
    // and both have to be filled.
    CStlClassInfoFunctionsCI<Container>::SetIteratorFunctions(info);
    CStlClassInfoFunctionsI<Container>::SetIteratorFunctions(info);
    return info;
}

template<typename Data>
class CStlClassInfo_list
{
public:
    typedef std::list<Data> TObjectType;
    typedef CStlClassInfoFunctions<TObjectType> TFunctions;

    static TTypeInfo GetTypeInfo(TTypeInfo elementType)
    { return CStlClassInfoUtil::Get_list(elementType, &CreateTypeInfo); }
    static CTypeInfo* CreateTypeInfo(TTypeInfo elementType)
    { return CreateStlSequenceTypeInfo<TObjectType, TFunctions>(elementType, false); }
    // Same container and functions as GetTypeInfo, but stored in another slot and created with
    // randomOrder true.
    static TTypeInfo GetSetTypeInfo(TTypeInfo elementType)
    { return CStlClassInfoUtil::GetSet_list(elementType, &CreateSetTypeInfo); }
    static CTypeInfo* CreateSetTypeInfo(TTypeInfo elementType)
    { return CreateStlSequenceTypeInfo<TObjectType, TFunctions>(elementType, true); }
};

template<typename Data>
class CStlClassInfo_vector
{
public:
    // Data cannot be bool: std::vector<bool> packs its elements, and the add functions need the
    // address of a real one.
    typedef std::vector<Data> TObjectType;
    typedef CStlClassInfoFunctions_vec<TObjectType> TFunctions;

    static TTypeInfo GetTypeInfo(TTypeInfo elementType)
    { return CStlClassInfoUtil::Get_vector(elementType, &CreateTypeInfo); }
    static CTypeInfo* CreateTypeInfo(TTypeInfo elementType)
    { return CreateStlSequenceTypeInfo<TObjectType, TFunctions>(elementType, false); }
    static TTypeInfo GetSetTypeInfo(TTypeInfo elementType)
    { return CStlClassInfoUtil::GetSet_vector(elementType, &CreateSetTypeInfo); }
    static CTypeInfo* CreateSetTypeInfo(TTypeInfo elementType)
    { return CreateStlSequenceTypeInfo<TObjectType, TFunctions>(elementType, true); }
};

template<typename Data>
class CStlClassInfo_set
{
public:
    typedef std::set<Data> TObjectType;

    static TTypeInfo GetTypeInfo(TTypeInfo elementType)
    { return CStlClassInfoUtil::Get_set(elementType, &CreateTypeInfo); }
    static CTypeInfo* CreateTypeInfo(TTypeInfo elementType)
    {
        // Assembled by hand because CreateStlSequenceTypeInfo installs the writable element access
        // that a set cannot offer.
        CStlOneArgTemplate* info =
            new CStlOneArgTemplate(sizeof(TObjectType), elementType, true);
        typedef CStlClassInfoFunctions_set<TObjectType> TF;
        TF::SetMemFunctions(info);
        TF::SetAddElementFunctions(info);
        TF::SetCountFunctions(info);
        CStlClassInfoFunctionsCI<TObjectType>::SetIteratorFunctions(info);
        CStlClassInfoFunctionsI_set<TObjectType>::SetIteratorFunctions(info);
        return info;
    }
};

/// A std::set whose repeated values collapse on reading and assignment,
/// for lists that mean a set of distinct values.
template<typename Data>
class CStlClassInfo_distinct_set
{
public:
    typedef std::set<Data> TObjectType;

    static TTypeInfo GetTypeInfo(TTypeInfo elementType)
    { return CStlClassInfoUtil::Get_distinct_set(elementType, &CreateTypeInfo); }
    static CTypeInfo* CreateTypeInfo(TTypeInfo elementType)
    {
        CStlOneArgTemplate* info =
            new CStlOneArgTemplate(sizeof(TObjectType), elementType, true);
        // The second argument switches on Collapse; it is the only difference from the functions
        // CStlClassInfo_set installs.
        typedef CStlClassInfoFunctions_set<TObjectType, true> TF;
        TF::SetMemFunctions(info);
        TF::SetAddElementFunctions(info);
        TF::SetCountFunctions(info);
        CStlClassInfoFunctionsCI<TObjectType>::SetIteratorFunctions(info);
        CStlClassInfoFunctionsI_set<TObjectType>::SetIteratorFunctions(info);
        return info;
    }
};

/// A counted reference to a described object.
template<typename Data>
class CRefTypeInfo
{
public:
    typedef CRef<Data> TObjectType;

    static TTypeInfo GetTypeInfo(TTypeInfo dataType)
    { return CStlClassInfoUtil::Get_CRef(dataType, &CreateTypeInfo); }
    static CTypeInfo* CreateTypeInfo(TTypeInfo dataType)
    {
        // The size is that of the reference itself, while dataType describes the object it points
        // to.
        CPointerTypeInfo* info = new CPointerTypeInfo(sizeof(TObjectType), dataType);
        info->SetFunctions(&GetData, &SetData);
        return info;
    }
    // An empty reference yields null and not an exception, so callers have to test the result.
    static TObjectPtr GetData(const CPointerTypeInfo*, TObjectPtr objectPtr)
    {
        return static_cast<TObjectType*>(objectPtr)->GetPointerOrNull();
    }
    static void SetData(const CPointerTypeInfo*, TObjectPtr objectPtr,
                        TObjectPtr dataPtr)
    {
        TObjectType& ref = *static_cast<TObjectType*>(objectPtr);
        // Setting the object already held leaves the reference untouched. The cast below requires
        // dataPtr to be the address of a Data object, as nothing verifies it.
        if (ref.GetPointerOrNull() != dataPtr) {
            // the new object is referenced before the old one is released
            ref.Reset(static_cast<Data*>(dataPtr));
        }
    }
};

} // namespace vorn

#endif
