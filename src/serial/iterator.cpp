// Tree iterators: the level iterators, the walk and the type iterators.

#include <serial/iterator.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/memberid.hpp>
#include <serial/impl/variant.hpp>
#include <serial/impl/pathhook.hpp>

namespace vorn {

namespace {

// Reached through the base CTreeLevelIterator::Erase, so a writable level that does not override
// Erase refuses with this exception.
[[noreturn]] void s_CannotErase(void)
{
    SERIAL_THROW(eIllegalCall, "cannot erase");
}

/// A level standing on a single child: the root, a choice's variant or a
/// pointed object.
template<class TBase>
class CLevelOne : public TBase
{
public:
    typedef typename TBase::TObjectInfo TObjectInfo;

    // The item is given for a choice's variant. For the root and for a pointed object it stays
    // null, which makes GetIndex return 0 and tells GetContext that the level has no name of its
    // own.
    CLevelOne(const TObjectInfo& object, const CItemInfo* item = 0)
        : m_Object(object), m_ItemInfo(item) {}

    virtual bool Valid(void) const { return static_cast<bool>(m_Object); }
    virtual TMemberIndex GetIndex(void) const
    { return m_ItemInfo ? m_ItemInfo->GetIndex() : 0; }
    // Dropping the object is what ends the level: Valid tests the object, so it turns false after
    // a single Next.
    virtual void Next(void) { m_Object.Reset(); }
    virtual TObjectInfo Get(void) const { return m_Object; }
    virtual const CItemInfo* GetItemInfo(void) const { return m_ItemInfo; }
    virtual void SetItemInfo(const CItemInfo* info) { m_ItemInfo = info; }

private:
    TObjectInfo      m_Object;
    const CItemInfo* m_ItemInfo;
};

/// The members of a class object.
template<class TBase, class TMemberIterator>
class CLevelMembersBase : public TBase
{
public:
    typedef typename TBase::TObjectInfo TObjectInfo;

    explicit CLevelMembersBase(const TObjectInfo& object)
        : m_Iterator(object.BeginMembers()) {}

    virtual bool Valid(void) const { return m_Iterator.Valid(); }
    virtual TMemberIndex GetIndex(void) const { return m_Iterator.GetMemberIndex(); }
    virtual void Next(void) { m_Iterator.Next(); }
    // Valid says that a member is left, while CanGet says whether its value can be fetched. Walk
    // asks both and steps past a member that cannot be fetched without calling Get.
    virtual bool CanGet(void) const { return m_Iterator.CanGet(); }
    virtual TObjectInfo Get(void) const { return *m_Iterator; }
    virtual const CItemInfo* GetItemInfo(void) const
    { return m_Iterator.GetMemberInfo(); }

protected:
    TMemberIterator m_Iterator;
};


/// The elements of a container object.
template<class TBase, class TElementIterator>
class CLevelElementsBase : public TBase
{
public:
    typedef typename TBase::TObjectInfo TObjectInfo;

    explicit CLevelElementsBase(const TObjectInfo& object)
        : m_Iterator(object.BeginElements()) {}

    virtual bool Valid(void) const { return m_Iterator.Valid(); }
    virtual TMemberIndex GetIndex(void) const { return m_Iterator.GetIndex(); }
    virtual void Next(void) { m_Iterator.Next(); }
    virtual TObjectInfo Get(void) const { return *m_Iterator; }
    // Elements carry no item info, so a container level adds nothing to the path and its elements
    // share the path of the member that holds the container.
    virtual const CItemInfo* GetItemInfo(void) const { return 0; }

protected:
    TElementIterator m_Iterator;
};

typedef CLevelOne<CConstTreeLevelIterator> CConstTreeLevelIteratorOne;
typedef CLevelOne<CTreeLevelIterator>      CTreeLevelIteratorOne;

/// The children a member or element iterator walks.
template<class TIterator> class CConstTreeLevelIteratorMany;
// Both templates are declared without a body. The specializations below supply one for member and
// element iterators, and using another iterator type fails to compile.
template<class TIterator> class CTreeLevelIteratorMany;

template<>
class CConstTreeLevelIteratorMany<CConstObjectInfoMI>
    : public CLevelMembersBase<CConstTreeLevelIterator, CConstObjectInfoMI>
{
public:
    explicit CConstTreeLevelIteratorMany(const CConstObjectInfo& object)
        : CLevelMembersBase<CConstTreeLevelIterator, CConstObjectInfoMI>(object) {}
};

template<>
class CConstTreeLevelIteratorMany<CConstObjectInfoEI>
    : public CLevelElementsBase<CConstTreeLevelIterator, CConstObjectInfoEI>
{
public:
    explicit CConstTreeLevelIteratorMany(const CConstObjectInfo& object)
        : CLevelElementsBase<CConstTreeLevelIterator, CConstObjectInfoEI>(object) {}
};

template<>
class CTreeLevelIteratorMany<CObjectInfoMI>
    : public CLevelMembersBase<CTreeLevelIterator, CObjectInfoMI>
{
public:
    explicit CTreeLevelIteratorMany(const CObjectInfo& object)
        : CLevelMembersBase<CTreeLevelIterator, CObjectInfoMI>(object) {}
    // The flag limits erasing to optional members, whereas the element version below passes no
    // such limit.
    virtual void Erase(void) { m_Iterator.Erase(CObjectInfoMI::eEraseOptionalOnly); }
};

template<>
class CTreeLevelIteratorMany<CObjectInfoEI>
    : public CLevelElementsBase<CTreeLevelIterator, CObjectInfoEI>
{
public:
    explicit CTreeLevelIteratorMany(const CObjectInfo& object)
        : CLevelElementsBase<CTreeLevelIterator, CObjectInfoEI>(object) {}
    virtual void Erase(void) { m_Iterator.Erase(); }
};

// Builds the level for the children of an object, with the concrete level classes given as
// template arguments so that const and writable walks share the code. The caller owns the result.
// Null means that there is nothing to walk, as for a primitive or a choice with no variant
// selected. A level that is not null can still be invalid, for example for an empty container, so
// callers test both.
template<class TBase, class TOne, class TMembers, class TElements>
TBase* s_CreateLevel(const typename TBase::TObjectInfo& object)
{
    typedef typename TBase::TObjectInfo TObjectInfo;
    switch ( object.GetTypeFamily() ) {
    case eTypeFamilyClass:
        return new TMembers(object);
    case eTypeFamilyChoice:
    {
        // Read through the variant's own access, so that walking a
        // writable object does not select anything anew.
        TMemberIndex index = object.GetCurrentChoiceVariantIndex();
        if ( index == kNoItemIndex ) {
            return 0;
        }
        const CVariantInfo* v = object.GetChoiceTypeInfo()->GetVariantInfo(index);
        return new TOne(
            TObjectInfo(v->GetVariantPtr(object.GetObjectPtr()), v->GetTypeInfo()), v);
    }
    case eTypeFamilyContainer:
        return new TElements(object);
    case eTypeFamilyPointer:
        // If the pointed object is empty, the new level is invalid from the start and the callers
        // discard it.
        return new TOne(object.GetPointedObject());
    default:
        return 0;
    }
}

// Answers from the type family alone, so an empty container or a choice with nothing selected also
// gives true. It is a quick test before Create; whether a child really exists is known only from
// the level that Create returns.
bool s_HaveChildren(const CConstObjectInfo& object)
{
    if ( !object ) {
        return false;
    }
    switch ( object.GetTypeFamily() ) {
    case eTypeFamilyClass:
    case eTypeFamilyChoice:
    case eTypeFamilyContainer:
    case eTypeFamilyPointer:
        return true;
    default:
        return false;
    }
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Level iterators

CConstTreeLevelIterator::~CConstTreeLevelIterator(void)
{
}

// The level stands on the object itself, while the level from Create stands on its children. Init
// starts from this one, which is why the root is a candidate for selection too.
CConstTreeLevelIterator* CConstTreeLevelIterator::CreateOne(const TObjectInfo& object)
{
    return new CConstTreeLevelIteratorOne(object);
}

CConstTreeLevelIterator* CConstTreeLevelIterator::Create(const TObjectInfo& object)
{
    return s_CreateLevel<CConstTreeLevelIterator, CConstTreeLevelIteratorOne,
                         CConstTreeLevelIteratorMany<CConstObjectInfoMI>,
                         CConstTreeLevelIteratorMany<CConstObjectInfoEI> >(object);
}

bool CConstTreeLevelIterator::HaveChildren(const CConstObjectInfo& object)
{
    return s_HaveChildren(object);
}

CTreeLevelIterator::~CTreeLevelIterator(void)
{
}

void CTreeLevelIterator::Erase(void)
{
    s_CannotErase();
}

CTreeLevelIterator* CTreeLevelIterator::CreateOne(const TObjectInfo& object)
{
    return new CTreeLevelIteratorOne(object);
}

CTreeLevelIterator* CTreeLevelIterator::Create(const TObjectInfo& object)
{
    return s_CreateLevel<CTreeLevelIterator, CTreeLevelIteratorOne,
                         CTreeLevelIteratorMany<CObjectInfoMI>,
                         CTreeLevelIteratorMany<CObjectInfoEI> >(object);
}

bool CTreeLevelIterator::HaveChildren(const CConstObjectInfo& object)
{
    return s_HaveChildren(object);
}


/////////////////////////////////////////////////////////////////////////////
// The walk

template<class TLevelIterator>
void CTreeIteratorTmpl<TLevelIterator>::Reset(void)
{
    m_CurrentObject.Reset();
    m_Stack.clear();
    // Without the set CanSelect accepts repeated objects, so this also turns loop detection off
    // until Init asks for it again.
    m_VisitedObjects.reset();
}

template<class TLevelIterator>
void CTreeIteratorTmpl<TLevelIterator>::Init(const TBeginInfo& beginInfo)
{
    Reset();
    if ( beginInfo.DetectLoops() ) {
        m_VisitedObjects.reset(new std::set<TVisited>);
    }
    // Because Reset has already run, an empty start object leaves the iterator with no levels and
    // no current object, not with those of an earlier walk.
    if ( !beginInfo.GetObject() ) {
        return;
    }
    m_Stack.emplace_back(TLevelIterator::CreateOne(beginInfo.GetObject()));
    Walk();
}

template<class TLevelIterator>
bool CTreeIteratorTmpl<TLevelIterator>::CanSelect(const CConstObjectInfo& object)
{
    if ( !object ) {
        return false;
    }
    // The insert both tests and records: for the same object the first call gives true and the
    // second false, so call it once per candidate. The type is part of the key because an object
    // and its first member can share one address.
    return !m_VisitedObjects  ||
        m_VisitedObjects->insert(TVisited(object.GetObjectPtr(),
                                          object.GetTypeInfo())).second;
}

template<class TLevelIterator>
bool CTreeIteratorTmpl<TLevelIterator>::CanEnter(const CConstObjectInfo& object)
{
    return TLevelIterator::HaveChildren(object);
}

template<class TLevelIterator>
string CTreeIteratorTmpl<TLevelIterator>::GetContext(void) const
{
    string path;
    // Joins the names from the root to the current level with dots. With a root of type Entry
    // whose member names holds a container, the root level gives "Entry", the member level makes
    // it "Entry.names", and the element level, having no item, leaves it unchanged.
    for (const auto& level : m_Stack) {
        const CItemInfo* item = level->GetItemInfo();
        if ( item ) {
            const CMemberId& id = item->GetId();
            // Attribute lists and untagged items are passed over, so their children appear
            // directly under the enclosing name.
            if ( id.IsAttlist()  ||  id.HasNotag() ) {
                continue;
            }
            if ( !path.empty() ) {
                path += '.';
            }
            path += id.GetName();
        } else if ( path.empty() ) {
            TObjectInfo object = level->Get();
            if ( object ) {
                path = object.GetTypeInfo()->GetName();
            }
        }
    }
    return path;
}

template<class TLevelIterator>
bool CTreeIteratorTmpl<TLevelIterator>::Step(void)
{
    // Moves to the next sibling, or to that of the nearest ancestor that has one. After a pop the
    // loop calls Next on the parent, because the parent still stands on the child just finished.
    // False means that the stack is now empty; the stack must not be empty on entry.
    for (;;) {
        m_Stack.back()->Next();
        if ( m_Stack.back()->Valid() ) {
            return true;
        }
        m_Stack.pop_back();
        if ( m_Stack.empty() ) {
            return false;
        }
    }
}

template<class TLevelIterator>
void CTreeIteratorTmpl<TLevelIterator>::Walk(void)
{
    // Depth-first search for the next object to select, beginning with the current position
    // itself. The stack must be non-empty and its top level valid on entry, and each pass restores
    // that state before looping.
    for (;;) {
        TLevelIterator& level = *m_Stack.back();
        if ( level.CanGet() ) {
            TObjectInfo candidate = level.Get();
            // CanSelect comes first, so with loop detection on a candidate is recorded as visited
            // even if the path filter then rejects it. The path is built only when there is a
            // filter to match.
            if ( CanSelect(candidate)  &&
                 (m_ContextFilter.empty()  ||
                  CPathHook::Match(m_ContextFilter, GetContext())) ) {
                m_CurrentObject = candidate;
                return;
            }
            if ( CanEnter(candidate) ) {
                std::unique_ptr<TLevelIterator> child(TLevelIterator::Create(candidate));
                // Pushing only valid levels lets the next pass use the top of the stack without
                // testing it. A rejected level is freed by the unique_ptr.
                if ( child  &&  child->Valid() ) {
                    m_Stack.push_back(std::move(child));
                    continue;
                }
            }
        }
        // When the stack runs out, m_CurrentObject is not touched here. Callers clear it before
        // the walk, and that is how the end shows.
        if ( !Step() ) {
            return;
        }
    }
}

template<class TLevelIterator>
void CTreeIteratorTmpl<TLevelIterator>::Next(void)
{
    if ( !IsValid() ) {
        return;
    }
    // The copy is needed because the current object is cleared before its children are looked up.
    // Those children are visited ahead of the siblings, so a parent comes before its contents.
    TObjectInfo child = m_CurrentObject;
    m_CurrentObject.Reset();
    if ( CanEnter(child) ) {
        std::unique_ptr<TLevelIterator> level(TLevelIterator::Create(child));
        if ( level  &&  level->Valid() ) {
            m_Stack.push_back(std::move(level));
            Walk();
            return;
        }
    }
    if ( Step() ) {
        Walk();
    }
}

// The template's methods are defined in this source file, so both versions have to be instantiated
// here for other sources to link against them.
template class CTreeIteratorTmpl<CConstTreeLevelIterator>;
template class CTreeIteratorTmpl<CTreeLevelIterator>;

void CTreeIterator::Erase(void)
{
    if ( !IsValid() ) {
        SERIAL_THROW(eIllegalCall, "cannot erase");
    }
    // The level erases first: when it refuses, the walk still stands on
    // the object.
    CTreeLevelIterator& level = *m_Stack.back();
    level.Erase();
    m_CurrentObject.Reset();
    // While the level is still valid, Walk examines its present position with no Next in between,
    // so whatever now stands there is not passed over.
    if ( level.Valid()  ||  Step() ) {
        Walk();
    }
}


/////////////////////////////////////////////////////////////////////////////
// Type helpers

bool CCObjectClassInfo::IsParentClassOf(const CClassTypeInfo* classInfo) const
{
    // No list of derived classes is searched: any class type that reports itself as a CObject
    // counts as a child of this one.
    return classInfo->IsCObject();
}

TTypeInfo CObjectGetTypeInfo::GetTypeInfo(void)
{
    // Created on the first call and kept until the program ends, so the returned pointer stays
    // usable. The language makes the initialization of a local static happen once even with
    // several threads.
    static const CCObjectClassInfo* info = new CCObjectClassInfo;
    return info;
}

TObjectPtr CType_Base::GetParentObjectPtr(CObjectIStream& in, TTypeInfo type,
                                          size_t maxDepth, size_t minDepth)
{
    return in.GetParentObjectPtr(type, maxDepth, minDepth);
}

namespace {
/// An item of `itemType` can be or hold an object of `type`.  "May contain"
/// alone speaks only of what is inside, so an item that is itself of the
/// type has to be let through too.
bool s_MayHold(TTypeInfo itemType, TTypeInfo type)
{
    return itemType->IsType(type)  ||
        itemType->GetMayContainType(type) == eMayContainYes;
}
} // namespace

// Searches the actual values, not just the declared types, and stops at the first match. An empty
// object, such as one reached through an unset pointer, contains nothing.
bool SIteratorFunctions::s_ContainsType(const CConstObjectInfo& object,
                                        TTypeInfo type)
{
    if ( !object ) {
        return false;
    }
    if ( object.GetTypeInfo()->IsType(type) ) {
        return true;
    }
    switch ( object.GetTypeFamily() ) {
    case eTypeFamilyClass:
        for (CConstObjectInfoMI i = object.BeginMembers();  i.Valid();  ++i) {
            // The declared type is tested before the member is fetched, which prunes branches that
            // cannot hold the wanted type. Container elements below are searched without this
            // filter.
            if ( s_MayHold(i.GetMemberInfo()->GetTypeInfo(), type)  &&
                 s_ContainsType(*i, type) ) {
                return true;
            }
        }
        return false;
    case eTypeFamilyChoice:
    {
        CConstObjectInfoCV variant = object.GetCurrentChoiceVariant();
        return variant.Valid()  &&
            s_MayHold(variant.GetVariantInfo()->GetTypeInfo(), type)  &&
            s_ContainsType(*variant, type);
    }
    case eTypeFamilyContainer:
        for (CConstObjectInfoEI i = object.BeginElements();  i.Valid();  ++i) {
            if ( s_ContainsType(*i, type) ) {
                return true;
            }
        }
        return false;
    case eTypeFamilyPointer:
        return s_ContainsType(object.GetPointedObject(), type);
    default:
        return false;
    }
}

} // namespace vorn
