#ifndef SERIAL___ITERATOR__HPP
#define SERIAL___ITERATOR__HPP

/// @file iterator.hpp
/// Depth-first walks over a whole data object through its descriptions:
/// every object, or only the objects of one wanted type.

#include <serial/objectinfo.hpp>
#include <serial/serialobject.hpp>
#include <serial/impl/stdtypes.hpp>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

namespace vorn {

class CItemInfo;

/// One nesting level of a read-only walk: the children of one object.
class CConstTreeLevelIterator
{
public:
    typedef CConstObjectInfo TObjectInfo;

    virtual ~CConstTreeLevelIterator(void);
    virtual bool Valid(void) const = 0;
    virtual TMemberIndex GetIndex(void) const { return 0; }
    virtual void Next(void) = 0;
    virtual bool CanGet(void) const { return true; }
    virtual TObjectInfo Get(void) const = 0;
    virtual const CItemInfo* GetItemInfo(void) const = 0;
    virtual void SetItemInfo(const CItemInfo* /*info*/) {}

    /// A level holding the one object.
    static CConstTreeLevelIterator* CreateOne(const TObjectInfo& object);
    /// The level of the object's children; null when it has none.
    static CConstTreeLevelIterator* Create(const TObjectInfo& object);
    static bool HaveChildren(const CConstObjectInfo& object);
};

/// One nesting level of a writable walk.
class CTreeLevelIterator
{
public:
    typedef CObjectInfo TObjectInfo;

    virtual ~CTreeLevelIterator(void);
    virtual bool Valid(void) const = 0;
    virtual TMemberIndex GetIndex(void) const { return 0; }
    virtual void Next(void) = 0;
    virtual bool CanGet(void) const { return true; }
    virtual TObjectInfo Get(void) const = 0;
    virtual const CItemInfo* GetItemInfo(void) const = 0;
    /// Removes the current child; fails with "cannot erase" by default.
    virtual void Erase(void);
    virtual void SetItemInfo(const CItemInfo* /*info*/) {}

    static CTreeLevelIterator* CreateOne(const TObjectInfo& object);
    static CTreeLevelIterator* Create(const TObjectInfo& object);
    static bool HaveChildren(const CConstObjectInfo& object);
};


/// Where a walk starts: the root object, its type and whether an object
/// reached from several parents is reported once only.  A writable start
/// also starts a read-only walk.
template<class TObjectInfo>
class CBeginInfo
{
public:
    typedef typename TObjectInfo::TObjectPtrType TObjectPtrType;
    // not deducible, so that only the guides below choose the form
    typedef typename std::common_type<TObjectInfo>::type TInfo;

    CBeginInfo(TObjectPtrType object, TTypeInfo type, bool detectLoops = false)
        : m_Object(object, type), m_DetectLoops(detectLoops) {}
    CBeginInfo(const TInfo& object, bool detectLoops = false)
        : m_Object(object), m_DetectLoops(detectLoops) {}
    template<class TSerial, class = typename std::enable_if<
                 std::is_base_of<CSerialObject, TSerial>::value>::type>
    CBeginInfo(TSerial& object, bool detectLoops = false)
        : m_Object(&object, object.GetThisTypeInfo()), m_DetectLoops(detectLoops) {}
    template<class TOther, class = typename std::enable_if<
                 std::is_convertible<TOther, TObjectInfo>::value>::type>
    CBeginInfo(const CBeginInfo<TOther>& other)
        : m_Object(other.GetObject()), m_DetectLoops(other.DetectLoops()) {}

    const TObjectInfo& GetObject(void) const { return m_Object; }
    bool DetectLoops(void) const { return m_DetectLoops; }

private:
    TObjectInfo m_Object;
    bool        m_DetectLoops;
};

// The start's form follows from what it is given.
CBeginInfo(TObjectPtr, TTypeInfo, bool = false) -> CBeginInfo<CObjectInfo>;
CBeginInfo(TConstObjectPtr, TTypeInfo, bool = false) -> CBeginInfo<CConstObjectInfo>;
CBeginInfo(const CObjectInfo&, bool = false) -> CBeginInfo<CObjectInfo>;
CBeginInfo(const CConstObjectInfo&, bool = false) -> CBeginInfo<CConstObjectInfo>;
template<class TSerial, class = typename std::enable_if<std::is_base_of<
             CSerialObject, typename std::remove_const<TSerial>::type>::value>::type>
CBeginInfo(TSerial&, bool = false) -> CBeginInfo<typename std::conditional<
    std::is_const<TSerial>::value, CConstObjectInfo, CObjectInfo>::type>;


/// The walk.  Objects are reported before their children; children in
/// member, variant or element order.  Derived iterators choose what is
/// reported (CanSelect) and what is entered (CanEnter).
template<class TLevelIterator>
class CTreeIteratorTmpl
{
public:
    typedef TLevelIterator                       TLevel;
    typedef typename TLevelIterator::TObjectInfo TObjectInfo;
    typedef CBeginInfo<TObjectInfo>              TBeginInfo;

    CTreeIteratorTmpl(void) {}
    explicit CTreeIteratorTmpl(const TBeginInfo& beginInfo) { Init(beginInfo); }
    CTreeIteratorTmpl(const TBeginInfo& beginInfo, const string& filter)
        : m_ContextFilter(filter)
    { Init(beginInfo); }
    virtual ~CTreeIteratorTmpl(void) {}

    /// Starts again from the begin info.  Derived iterators call it from
    /// their own constructors, once their selection is in place.
    void Init(const TBeginInfo& beginInfo);
    void Reset(void);

    bool IsValid(void) const { return static_cast<bool>(m_CurrentObject); }
    explicit operator bool(void) const { return IsValid(); }
    const TObjectInfo& Get(void) const { return m_CurrentObject; }
    const TObjectInfo& operator*(void) const { return m_CurrentObject; }
    const TObjectInfo* operator->(void) const { return &m_CurrentObject; }
    void Next(void);
    CTreeIteratorTmpl& operator++(void) { Next(); return *this; }

    /// Only objects whose dotted path (root type name, then member and
    /// variant names) matches the mask are reported.
    void SetContextFilter(const string& filter) { m_ContextFilter = filter; }
    const string& GetContextFilter(void) const { return m_ContextFilter; }
    /// The dotted path of the candidate at the top level.
    string GetContext(void) const;

protected:
    virtual bool CanSelect(const CConstObjectInfo& object);
    virtual bool CanEnter(const CConstObjectInfo& object);

    /// Finds the next object to report from the top level on.
    void Walk(void);
    /// Moves the top level on, popping exhausted levels; false when the
    /// walk is over.
    bool Step(void);

    std::vector<std::unique_ptr<TLevelIterator> > m_Stack;
    TObjectInfo                                   m_CurrentObject;

private:
    CTreeIteratorTmpl(const CTreeIteratorTmpl&) = delete;
    CTreeIteratorTmpl& operator=(const CTreeIteratorTmpl&) = delete;

    // Keyed by address and type: a plain class and its first member share
    // one address and are still two objects.
    typedef std::pair<TConstObjectPtr, TTypeInfo> TVisited;
    std::unique_ptr<std::set<TVisited> >        m_VisitedObjects;
    string                                      m_ContextFilter;
};

typedef CTreeIteratorTmpl<CConstTreeLevelIterator> CTreeConstIterator;

/// The writable walk, which can remove what it stands on.
class CTreeIterator : public CTreeIteratorTmpl<CTreeLevelIterator>
{
public:
    typedef CTreeIteratorTmpl<CTreeLevelIterator> TParent;

    CTreeIterator(void) {}
    explicit CTreeIterator(const TBeginInfo& beginInfo) : TParent(beginInfo) {}
    CTreeIterator(const TBeginInfo& beginInfo, const string& filter)
        : TParent(beginInfo, filter) {}

    /// Removes the current object from its parent and moves to the next.
    void Erase(void);
};


/// A walk that reports only objects of the wanted type and enters only
/// objects whose type may contain it.
template<class TParent>
class CTypeIteratorBase : public TParent
{
public:
    typedef typename TParent::TBeginInfo TBeginInfo;

    explicit CTypeIteratorBase(TTypeInfo needType) : m_NeedType(needType) {}
    CTypeIteratorBase(TTypeInfo needType, const TBeginInfo& beginInfo)
        : m_NeedType(needType)
    { this->Init(beginInfo); }
    CTypeIteratorBase(TTypeInfo needType, const TBeginInfo& beginInfo,
                      const string& filter)
        : m_NeedType(needType)
    {
        this->SetContextFilter(filter);
        this->Init(beginInfo);
    }

    TTypeInfo GetIteratorType(void) const { return m_NeedType; }

protected:
    virtual bool CanSelect(const CConstObjectInfo& object)
    {
        return TParent::CanSelect(object)  &&
            object.GetTypeInfo()->IsType(m_NeedType);
    }
    virtual bool CanEnter(const CConstObjectInfo& object)
    {
        return TParent::CanEnter(object)  &&
            object.GetTypeInfo()->GetMayContainType(m_NeedType) == eMayContainYes;
    }

private:
    TTypeInfo m_NeedType;
};

/// A walk over several wanted types; records which one matched.
template<class TParent>
class CTypesIteratorBase : public TParent
{
public:
    typedef typename TParent::TBeginInfo TBeginInfo;
    typedef std::vector<TTypeInfo>       TTypeList;

    CTypesIteratorBase(void) : m_MatchType(0) {}
    void AddType(TTypeInfo type) { m_TypeList.push_back(type); }
    const TTypeList& GetTypeList(void) const { return m_TypeList; }
    TTypeInfo GetMatchType(void) const { return m_MatchType; }

protected:
    virtual bool CanSelect(const CConstObjectInfo& object)
    {
        m_MatchType = 0;
        if ( !TParent::CanSelect(object) ) {
            return false;
        }
        for (TTypeInfo type : m_TypeList) {
            if ( object.GetTypeInfo()->IsType(type) ) {
                m_MatchType = type;
                return true;
            }
        }
        return false;
    }
    virtual bool CanEnter(const CConstObjectInfo& object)
    {
        if ( !TParent::CanEnter(object) ) {
            return false;
        }
        for (TTypeInfo type : m_TypeList) {
            if ( object.GetTypeInfo()->GetMayContainType(type) == eMayContainYes ) {
                return true;
            }
        }
        return false;
    }

private:
    TTypeList m_TypeList;
    TTypeInfo m_MatchType;
};

typedef CTypeIteratorBase<CTreeIterator>      CTreeTypeIterator;
typedef CTypeIteratorBase<CTreeConstIterator> CTreeConstTypeIterator;


/// The objects of class T (T::GetTypeInfo()) inside a walk.
template<class T>
class CTypeIterator : public CTreeTypeIterator
{
public:
    CTypeIterator(void) : CTreeTypeIterator(T::GetTypeInfo()) {}
    explicit CTypeIterator(const TBeginInfo& beginInfo)
        : CTreeTypeIterator(T::GetTypeInfo(), beginInfo) {}

    T& operator*(void) const { return *static_cast<T*>(Get().GetObjectPtr()); }
    T* operator->(void) const { return static_cast<T*>(Get().GetObjectPtr()); }
    CTypeIterator& operator++(void) { Next(); return *this; }
};

template<class T>
class CTypeConstIterator : public CTreeConstTypeIterator
{
public:
    CTypeConstIterator(void) : CTreeConstTypeIterator(T::GetTypeInfo()) {}
    explicit CTypeConstIterator(const TBeginInfo& beginInfo)
        : CTreeConstTypeIterator(T::GetTypeInfo(), beginInfo) {}

    const T& operator*(void) const
    { return *static_cast<const T*>(Get().GetObjectPtr()); }
    const T* operator->(void) const
    { return static_cast<const T*>(Get().GetObjectPtr()); }
    CTypeConstIterator& operator++(void) { Next(); return *this; }
};


/// Stands for every class derived from CObject when a type iterator asks
/// for CObject.
class CCObjectClassInfo : public CVoidTypeInfo
{
public:
    virtual bool IsParentClassOf(const CClassTypeInfo* classInfo) const;
};

class CObjectGetTypeInfo
{
public:
    /// The one process-wide instance, made on the first call.
    static TTypeInfo GetTypeInfo(void);
};


/// What typed iterator templates ask of the walks.
class CType_Base
{
public:
    template<class TTypesIterator>
    static bool Match(const TTypesIterator& iterator, TTypeInfo type)
    { return iterator.GetMatchType() == type; }
    template<class TTypesIterator>
    static void AddTo(TTypesIterator& iterator, TTypeInfo type)
    { iterator.AddType(type); }
    template<class TIterator>
    static TObjectPtr GetObjectPtr(const TIterator& iterator)
    { return const_cast<TObjectPtr>(iterator.Get().GetObjectPtr()); }
    static TObjectPtr GetParentObjectPtr(CObjectIStream& in, TTypeInfo type,
                                         size_t maxDepth, size_t minDepth);
};


struct SIteratorFunctions
{
    /// Whether the object, or anything inside it, is of the type.
    static bool s_ContainsType(const CConstObjectInfo& object, TTypeInfo type);
};

} // namespace vorn

#endif
