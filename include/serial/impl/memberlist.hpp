/*
 * Keeps the items of a class or choice in order and finds them by name, tag or offset. The vector
 * owns the items, and positions are passed around as indexes starting at one, with kNoItemIndex
 * for a failed search. The lookup maps are derived from the items on first use and cached in
 * atomics, so const lookups can share them between threads. ForEachItemNamed builds on these
 * lookups to apply a function to a list of items.
 */
#ifndef SERIAL___IMPL___MEMBERLIST__HPP
#define SERIAL___IMPL___MEMBERLIST__HPP

/// @file memberlist.hpp
/// The ordered items of a class or choice with lookups by name, tag and
/// offset.

#include <serial/impl/item.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/vornstr.hpp>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace vorn {

class CItemsInfo
{
public:
    // The keys are views that do not own their characters, so the item names they point at must
    // stay in place as long as the map exists.
    typedef std::map<CTempString, TMemberIndex, PQuickStringLess> TItemsByName;
    // The class is part of the key, so the same number in two tag classes gives two separate
    // entries.
    typedef std::pair<CMemberId::TTag, CAsnBinaryDefs::ETagClass> TTagAndClass;
    typedef std::map<TTagAndClass, TMemberIndex> TItemsByTag;
    typedef std::map<TPointerOffsetType, TMemberIndex> TItemsByOffset;

    // Takes the last index once, at construction, so items added later are not visited. For an
    // empty list that index is 0, below the first one, and Valid() is false from the start.
    class CIterator
    {
    public:
        explicit CIterator(const CItemsInfo& items)
            : m_CurrentIndex(kFirstItemIndex), m_LastIndex(items.LastIndex()) {}
        CIterator(const CItemsInfo& items, TMemberIndex index)
            : m_CurrentIndex(index), m_LastIndex(items.LastIndex()) {}
        bool Valid(void) const { return m_CurrentIndex <= m_LastIndex; }
        void Next(void) { ++m_CurrentIndex; }
        TMemberIndex GetIndex(void) const { return m_CurrentIndex; }
        TMemberIndex operator*(void) const { return m_CurrentIndex; }
        CIterator& operator++(void) { Next(); return *this; }
    private:
        TMemberIndex m_CurrentIndex;
        TMemberIndex m_LastIndex;
    };

    CItemsInfo(void);
    virtual ~CItemsInfo(void);

    bool Empty(void) const { return m_Items.empty(); }
    size_t Size(void) const { return m_Items.size(); }
    static TMemberIndex FirstIndex(void) { return kFirstItemIndex; }
    TMemberIndex LastIndex(void) const { return m_Items.size(); }

    // Index 1 reads slot 0. The range is not checked, so compare a search result with kNoItemIndex
    // before passing it here. The pointer is borrowed; the list keeps ownership.
    const CItemInfo* GetItemInfo(TMemberIndex index) const
    { return m_Items[index - 1].get(); }
    CItemInfo* GetItemInfo(TMemberIndex index)
    { return m_Items[index - 1].get(); }
    const CItemInfo* GetItemInfo(const CIterator& i) const
    { return GetItemInfo(i.GetIndex()); }

    void AddItem(CItemInfo* item);

    TMemberIndex Find(const CTempString& name) const;
    TMemberIndex Find(const CTempString& name, TMemberIndex pos) const;
    TMemberIndex FindDeep(const CTempString& name, bool search_attlist = false,
                          const CClassTypeInfoBase** classInfo = 0) const;
    TMemberIndex Find(CMemberId::TTag tag, CAsnBinaryDefs::ETagClass tagclass) const;
    TMemberIndex Find(CMemberId::TTag tag, CAsnBinaryDefs::ETagClass tagclass,
                      TMemberIndex pos) const;

    TTagAndClass GetTagAndClass(const CIterator& i) const;

    const TItemsByName& GetItemsByName(void) const;
    /// The zero-tag offset, or the map: exactly one of them is set.
    std::pair<TMemberIndex, const TItemsByTag*> GetItemsByTagInfo(void) const;
    const TItemsByOffset& GetItemsByOffset(void) const;

    void AssignItemsTags(CAsnBinaryDefs::ETagType tagType);

    static TTypeInfo FindRealTypeInfo(TTypeInfo info);
    static const CItemInfo* FindNextMandatory(TTypeInfo info);
    static const CItemInfo* FindNextMandatory(const CItemInfo* item);
    TMemberIndex FindEmpty(void) const;

private:
    CItemsInfo(const CItemsInfo&) = delete;
    CItemsInfo& operator=(const CItemsInfo&) = delete;

    void x_DiscardIndexes(void);
    TTagAndClass x_GetTagAndClass(const CItemInfo* item) const;

    // Holding pointers keeps an item's address stable when the vector grows.
    std::vector<std::unique_ptr<CItemInfo> > m_Items;
    // Built once on first lookup under the item-index mutex, published with
    // release and read with acquire.
    mutable std::atomic<TItemsByName*>   m_ItemsByName;
    mutable std::atomic<TMemberIndex>    m_ZeroTagIndex;
    mutable std::atomic<TItemsByTag*>    m_ItemsByTag;
    mutable std::atomic<TItemsByOffset*> m_ItemsByOffset;
};

/// Calls `func` with each item named in `names` (comma-separated), or with
/// every item for "*"; names that are no item are passed over.
template<class TFunc>
void ForEachItemNamed(CItemsInfo& items, const CTempString& names, TFunc func)
{
    // The star counts only as the whole text; in "a,*" it is looked up as a name.
    if (names == "*") {
        for (CItemsInfo::CIterator i(items);  i.Valid();  ++i) {
            func(items.GetItemInfo(*i));
        }
        return;
    }
    // The parts are views into `names`, which is enough because they are used only during this
    // call.
    std::vector<CTempString> parts;
    NStr::Split(names, ",", parts, 0);
    for (const CTempString& name : parts) {
        TMemberIndex index = items.Find(name);
        if (index != kNoItemIndex) {
            func(items.GetItemInfo(index));
        }
    }
}

} // namespace vorn


#endif
