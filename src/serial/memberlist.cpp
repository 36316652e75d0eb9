/*
 * Keeps the ordered items of a class or choice type and finds them by name, tag or offset. The
 * index getters build their maps on first use under one mutex and publish them through atomics;
 * x_DiscardIndexes drops them when AddItem or AssignItemsTags changes the items. Tag lookup uses
 * plain arithmetic instead of a map when the tags run consecutively. Other searches look through
 * containers, pointers and nested classes to reach the type that matters. Adding items and
 * assigning tags take no lock, so finish both before threads share the list.
 */
#include <serial/impl/memberlist.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/classinfob.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/exception.hpp>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// CItemInfo

CItemInfo::CItemInfo(const CMemberId& id, TPointerOffsetType offset,
                     TTypeInfo type)
    : m_Id(id), m_Index(kNoItemIndex), m_Offset(offset), m_Type(type),
      m_NonEmpty(false), m_Optional(false)
{
}

// m_Index stays kNoItemIndex until CItemsInfo::AddItem gives the item its position.
CItemInfo::CItemInfo(const CMemberId& id, TPointerOffsetType offset,
                     const CTypeRef& type)
    : m_Id(id), m_Index(kNoItemIndex), m_Offset(offset), m_Type(type),
      m_NonEmpty(false), m_Optional(false)
{
}

CItemInfo::CItemInfo(const char* id, TPointerOffsetType offset, TTypeInfo type)
    : m_Id(id), m_Index(kNoItemIndex), m_Offset(offset), m_Type(type),
      m_NonEmpty(false), m_Optional(false)
{
}

CItemInfo::CItemInfo(const char* id, TPointerOffsetType offset,
                     const CTypeRef& type)
    : m_Id(id), m_Index(kNoItemIndex), m_Offset(offset), m_Type(type),
      m_NonEmpty(false), m_Optional(false)
{
}

CItemInfo::~CItemInfo(void)
{
}


/////////////////////////////////////////////////////////////////////////////
// CItemsInfo

DEFINE_STATIC_FAST_MUTEX(s_ItemsMapMutex);

// For tags, the "not built yet" state is the pair of kNoItemIndex and a null map;
// GetItemsByTagInfo tests both together.
CItemsInfo::CItemsInfo(void)
    : m_ItemsByName(0), m_ZeroTagIndex(kNoItemIndex), m_ItemsByTag(0),
      m_ItemsByOffset(0)
{
}

CItemsInfo::~CItemsInfo(void)
{
    x_DiscardIndexes();
}

// Returns the lookup state to "not built" so that the next getter rebuilds it from the current
// items. References and pointers handed out earlier by the getters dangle after this call, so no
// other thread may be searching the list meanwhile.
void CItemsInfo::x_DiscardIndexes(void)
{
    delete m_ItemsByName.exchange(0);
    m_ZeroTagIndex.store(kNoItemIndex);
    delete m_ItemsByTag.exchange(0);
    delete m_ItemsByOffset.exchange(0);
}

void CItemsInfo::AddItem(CItemInfo* item)
{
    x_DiscardIndexes();
    m_Items.emplace_back(item);
    // Taken after the append, so indexes count from 1: the first item gets 1, the third gets 3.
    // The tag arithmetic in GetItemsByTagInfo relies on this numbering.
    item->m_Index = m_Items.size();
}

const CItemsInfo::TItemsByName& CItemsInfo::GetItemsByName(void) const
{
    TItemsByName* items = m_ItemsByName.load(std::memory_order_acquire);
    if ( !items ) {
        CFastMutexGuard guard(s_ItemsMapMutex);
        // Second check under the lock: another thread may have built the map between the first
        // load and the lock. The mutex is shared by all lists in this file, so code under the
        // guard must not call another index getter that would lock it again.
        items = m_ItemsByName.load(std::memory_order_acquire);
        if ( !items ) {
            std::unique_ptr<TItemsByName> keep(new TItemsByName);
            for (CIterator i(*this);  i.Valid();  ++i) {
                const string& name = GetItemInfo(i)->GetId().GetName();
                // insert keeps the earlier entry on a clash. Unnamed items may repeat, with the
                // first one holding the empty key, but a repeated real name throws.
                if ( !keep->insert(TItemsByName::value_type(name, *i)).second
                     &&  !name.empty() ) {
                    SERIAL_THROW(eInvalidData, "duplicate member name: " + name);
                }
            }
            // The map is published only when complete. If the loop throws, keep frees the partial
            // map and the member stays null, so a later call tries again.
            items = keep.release();
            m_ItemsByName.store(items, std::memory_order_release);
        }
    }
    return *items;
}

// Returns one of two forms. If first is not kNoItemIndex, it is an offset to add to a tag to get
// the item index, and second must not be used. Otherwise second points to a map from tag and class
// to index, which is empty for an empty list.
std::pair<TMemberIndex, const CItemsInfo::TItemsByTag*>
CItemsInfo::GetItemsByTagInfo(void) const
{
    typedef std::pair<TMemberIndex, const TItemsByTag*> TReturn;
    TMemberIndex zero = m_ZeroTagIndex.load(std::memory_order_acquire);
    TItemsByTag* items = m_ItemsByTag.load(std::memory_order_acquire);
    if (zero == kNoItemIndex  &&  !items) {
        CFastMutexGuard guard(s_ItemsMapMutex);
        zero = m_ZeroTagIndex.load(std::memory_order_acquire);
        items = m_ItemsByTag.load(std::memory_order_acquire);
        if (zero == kNoItemIndex  &&  !items) {
            // Consecutive context tags need no map.
            if ( !Empty() ) {
                CIterator i(*this);
                const CMemberId& first = GetItemInfo(i)->GetId();
                if (first.HasTag()  &&
                    first.GetTagClass() == CAsnBinaryDefs::eContextSpecific) {
                    CMemberId::TTag t0 = first.GetTag();
                    bool consecutive = true;
                    for (++i;  i.Valid();  ++i) {
                        const CMemberId& id = GetItemInfo(i)->GetId();
                        // Item n must carry the first tag plus n - 1: if the first tag is 4, item
                        // 3 needs 4 + 3 - 1 = 6. One gap, reordering or other tag class sends the
                        // list to the map.
                        if (id.GetTag() != t0 + CMemberId::TTag(*i) - 1  ||
                            id.GetTagClass() != CAsnBinaryDefs::eContextSpecific) {
                            consecutive = false;
                            break;
                        }
                    }
                    if (consecutive) {
                        // This is the index that tag 0 would have. Tags 0, 1, 2 give 1 - 0 = 1, so
                        // tag 2 maps to 2 + 1 = 3. Should the result equal kNoItemIndex, it cannot
                        // serve as a marker, and the map is built below instead.
                        zero = TMemberIndex(1) - TMemberIndex(Int8(t0));
                    }
                }
            }
            if (zero != kNoItemIndex) {
                m_ZeroTagIndex.store(zero, std::memory_order_release);
            } else {
                std::unique_ptr<TItemsByTag> keep(new TItemsByTag);
                for (CIterator i(*this);  i.Valid();  ++i) {
                    TTagAndClass tc = GetTagAndClass(i);
                    // Neither the item nor its type supplies a tag, so there is no key to store;
                    // such an item cannot be found through the map.
                    if (tc.first < 0) {
                        continue;
                    }
                    // A clash throws only if the later item carries its own tag. An item whose tag
                    // comes from its type may repeat one, and the map then keeps the earlier
                    // index.
                    if ( !keep->insert(TItemsByTag::value_type(tc, *i)).second
                         &&  GetItemInfo(i)->GetId().HasTag() ) {
                        SERIAL_THROW(eInvalidData, "duplicate member tag");
                    }
                }
                items = keep.release();
                m_ItemsByTag.store(items, std::memory_order_release);
            }
        }
    }
    return TReturn(zero, items);
}

const CItemsInfo::TItemsByOffset& CItemsInfo::GetItemsByOffset(void) const
{
    TItemsByOffset* items = m_ItemsByOffset.load(std::memory_order_acquire);
    if ( !items ) {
        CFastMutexGuard guard(s_ItemsMapMutex);
        items = m_ItemsByOffset.load(std::memory_order_acquire);
        if ( !items ) {
            std::unique_ptr<TItemsByOffset> keep(new TItemsByOffset);
            for (CIterator i(*this);  i.Valid();  ++i) {
                TPointerOffsetType offset = GetItemInfo(i)->GetOffset();
                // Unlike names and tags, offsets have no tolerated duplicates: two items at the
                // same offset throw.
                if ( !keep->insert(TItemsByOffset::value_type(offset, *i)).second ) {
                    SERIAL_THROW(eInvalidData, "conflict member offset");
                }
            }
            items = keep.release();
            m_ItemsByOffset.store(items, std::memory_order_release);
        }
    }
    return *items;
}

TMemberIndex CItemsInfo::Find(const CTempString& name) const
{
    const TItemsByName& items = GetItemsByName();
    auto it = items.find(name);
    return it == items.end() ? kNoItemIndex : it->second;
}

// Scans from pos onwards instead of using the map, so a match before pos is ignored. The map could
// not answer this, as it holds one index for each name.
TMemberIndex CItemsInfo::Find(const CTempString& name, TMemberIndex pos) const
{
    for (CIterator i(*this, pos);  i.Valid();  ++i) {
        if (name == GetItemInfo(i)->GetId().GetName()) {
            return *i;
        }
    }
    return kNoItemIndex;
}

// Looks for a direct item first, then inside items that add no tag of their own (HasNotag) and, on
// request, attribute lists. The index returned belongs to this list, naming the item that leads to
// the match, not the match itself. classInfo receives the type of that item, and is left untouched
// on a direct hit or a failure, so callers should initialize it.
TMemberIndex CItemsInfo::FindDeep(const CTempString& name, bool search_attlist,
                                  const CClassTypeInfoBase** classInfo) const
{
    TMemberIndex ind = Find(name);
    if (ind != kNoItemIndex) {
        return ind;
    }
    for (CIterator i(*this);  i.Valid();  ++i) {
        const CItemInfo* item = GetItemInfo(i);
        const CMemberId& id = item->GetId();
        bool examine = id.IsAttlist() ? search_attlist : id.HasNotag();
        if ( !examine ) {
            continue;
        }
        TTypeInfo type = FindRealTypeInfo(item->GetTypeInfo());
        if (type->GetTypeFamily() == eTypeFamilyClass  ||
            type->GetTypeFamily() == eTypeFamilyChoice) {
            const CClassTypeInfoBase* cls =
                static_cast<const CClassTypeInfoBase*>(type);
            if (cls->GetItems().FindDeep(name, search_attlist) != kNoItemIndex) {
                if (classInfo) {
                    *classInfo = cls;
                }
                return *i;
            }
        }
    }
    return kNoItemIndex;
}

// The item's own tag takes precedence; otherwise the pointer chain is followed until a type with a
// tag turns up. If the chain ends at an untagged non-pointer type, the tag is -1, which
// GetItemsByTagInfo treats as absent.
CItemsInfo::TTagAndClass CItemsInfo::x_GetTagAndClass(const CItemInfo* item) const
{
    const CMemberId& id = item->GetId();
    if (id.HasTag()) {
        return TTagAndClass(id.GetTag(), id.GetTagClass());
    }
    TTypeInfo type = item->GetTypeInfo();
    for (;;) {
        if (type->HasTag()) {
            return TTagAndClass(type->GetTag(), type->GetTagClass());
        }
        if (type->GetTypeFamily() != eTypeFamilyPointer) {
            return TTagAndClass(-1, id.GetTagClass());
        }
        const CPointerTypeInfo* ptr = dynamic_cast<const CPointerTypeInfo*>(type);
        if ( !ptr ) {
            SERIAL_THROW(eInvalidData, "invalid type info: " + id.GetName());
        }
        type = ptr->GetPointedType();
    }
}

CItemsInfo::TTagAndClass CItemsInfo::GetTagAndClass(const CIterator& i) const
{
    return x_GetTagAndClass(GetItemInfo(i));
}

TMemberIndex CItemsInfo::Find(CMemberId::TTag tag,
                              CAsnBinaryDefs::ETagClass tagclass) const
{
    std::pair<TMemberIndex, const TItemsByTag*> info = GetItemsByTagInfo();
    if (info.first != kNoItemIndex) {
        // With tags 0, 1, 2 the offset is 1: tag 1 gives index 2, while tag 3 gives 4, which is
        // past the last index and so not found.
        TMemberIndex index = TMemberIndex(Int8(tag)) + info.first;
        return index <= LastIndex() ? index : kNoItemIndex;
    }
    auto it = info.second->find(TTagAndClass(tag, tagclass));
    return it == info.second->end() ? kNoItemIndex : it->second;
}

// Finds a tag at or after pos. In the consecutive case the computed index only needs a range
// check; otherwise the items are scanned, because the map may hold an earlier item with the same
// tag.
TMemberIndex CItemsInfo::Find(CMemberId::TTag tag,
                              CAsnBinaryDefs::ETagClass tagclass,
                              TMemberIndex pos) const
{
    std::pair<TMemberIndex, const TItemsByTag*> info = GetItemsByTagInfo();
    if (info.first != kNoItemIndex) {
        TMemberIndex index = TMemberIndex(Int8(tag)) + info.first;
        return (index >= pos  &&  index <= LastIndex()) ? index : kNoItemIndex;
    }
    for (CIterator i(*this, pos);  i.Valid();  ++i) {
        if (GetTagAndClass(i) == TTagAndClass(tag, tagclass)) {
            return *i;
        }
    }
    // The range check must come before GetItemInfo(pos), since pos may lie past the end. The cast
    // gives null for items that are not CMemberInfo, and these never match here.
    if (pos >= kFirstItemIndex  &&  pos <= LastIndex()) {
        const CItemInfo* item = GetItemInfo(pos);
        const CMemberInfo* member = dynamic_cast<const CMemberInfo*>(item);
        // the tag starts the content of an untagged mandatory member
        if (member  &&  !item->GetId().HasTag()  &&  member->Mandatory()) {
            return pos;
        }
    }
    return kNoItemIndex;
}

// In automatic mode, untagged items are numbered from 0 and an existing tag restarts the count
// after itself: items with no tag, tag 5 and no tag end up with 0, 5 and 6. Parent-tag items are
// skipped without using a number.
void CItemsInfo::AssignItemsTags(CAsnBinaryDefs::ETagType tagType)
{
    if (tagType == CAsnBinaryDefs::eAutomatic) {
        CMemberId::TTag next = 0;
        for (CIterator i(*this);  i.Valid();  ++i) {
            CMemberId& id = GetItemInfo(*i)->GetId();
            if (id.IsParentTag()) {
                continue;
            }
            if ( !id.HasTag() ) {
                id.SetTag(next, CAsnBinaryDefs::eContextSpecific,
                          CAsnBinaryDefs::eAutomatic);
                ++next;
            } else {
                next = id.GetTag() + 1;
            }
        }
    } else {
        for (CIterator i(*this);  i.Valid();  ++i) {
            CItemInfo* item = GetItemInfo(*i);
            CMemberId& id = item->GetId();
            // An implicit tag replaces the type's own tag, so the constructed flag has to come
            // from the type underneath.
            if (id.HasTag()  &&  id.GetTagType() == CAsnBinaryDefs::eImplicit) {
                id.SetTagConstructed(item->GetTypeInfo()->GetTagConstructed());
            }
        }
    }
    // Needed because the tag index may have been built from the old tags.
    x_DiscardIndexes();
}

// Strips containers and pointers in whatever order they nest: a list of pointers to a class yields
// the class. The static casts rely on the type family matching the actual type object.
TTypeInfo CItemsInfo::FindRealTypeInfo(TTypeInfo info)
{
    for (;;) {
        if (info->GetTypeFamily() == eTypeFamilyContainer) {
            info = static_cast<const CContainerTypeInfo*>(info)->GetElementType();
        } else if (info->GetTypeFamily() == eTypeFamilyPointer) {
            info = static_cast<const CPointerTypeInfo*>(info)->GetPointedType();
        } else {
            return info;
        }
    }
}

const CItemInfo* CItemsInfo::FindNextMandatory(const CItemInfo* item)
{
    const CMemberId& id = item->GetId();
    // An ordinary item answers for itself. Notag and attribute-list items are judged by the
    // contents of their type, through the overload below, which calls back here for each nested
    // item it examines.
    if ( !id.HasNotag()  &&  !id.IsAttlist() ) {
        return item->Optional() ? 0 : item;
    }
    return FindNextMandatory(item->GetTypeInfo());
}

const CItemInfo* CItemsInfo::FindNextMandatory(TTypeInfo info)
{
    TTypeInfo type = FindRealTypeInfo(info);
    ETypeFamily family = type->GetTypeFamily();
    if (family != eTypeFamilyClass  &&  family != eTypeFamilyChoice) {
        return 0;
    }
    bool is_choice = family == eTypeFamilyChoice;
    const CItemsInfo& items =
        static_cast<const CClassTypeInfoBase*>(type)->GetItems();
    const CItemInfo* result = 0;
    const CItemInfo* first = 0;
    for (CIterator i(items);  i.Valid();  ++i) {
        const CItemInfo* item = items.GetItemInfo(i);
        TTypeInfo item_type = item->GetTypeInfo();
        ETypeFamily item_family = item_type->GetTypeFamily();
        if (item_family == eTypeFamilyPointer) {
            item_family = static_cast<const CPointerTypeInfo*>(item_type)
                ->GetPointedType()->GetTypeFamily();
        }
        // A container that may be empty, held directly or behind one pointer, demands nothing, so
        // its elements are not searched.
        if ( !(item_family == eTypeFamilyContainer  &&  !item->NonEmpty()) ) {
            result = FindNextMandatory(item);
        }
        // In a class the first mandatory member settles the search. A choice goes on through its
        // variants, since a null result means it can be satisfied without mandatory content; if
        // none occurs, the first item found is returned.
        if (is_choice) {
            if ( !result ) {
                return 0;
            }
            if ( !first ) {
                first = result;
            }
        } else if (result) {
            return result;
        }
    }
    return is_choice ? first : 0;
}

// Returns the first item that may legitimately be an empty container, looking through pointers to
// find the container. Items flagged NonEmpty and attribute lists do not qualify.
TMemberIndex CItemsInfo::FindEmpty(void) const
{
    for (CIterator i(*this);  i.Valid();  ++i) {
        const CItemInfo* item = GetItemInfo(i);
        if (item->NonEmpty()  ||  item->GetId().IsAttlist()) {
            continue;
        }
        TTypeInfo type = item->GetTypeInfo();
        while (type->GetTypeFamily() == eTypeFamilyPointer) {
            type = static_cast<const CPointerTypeInfo*>(type)->GetPointedType();
        }
        if (type->GetTypeFamily() == eTypeFamilyContainer) {
            return *i;
        }
    }
    return kNoItemIndex;
}

} // namespace vorn
