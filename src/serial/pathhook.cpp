/*
 * Finds the hook that applies to a stream's current member path, which the object stack supplies
 * as text such as "Seq.id". One table serves many streams, keyed by stack with a null key for
 * hooks common to them; the other serves a single stream and can also name the type or member on
 * top of the stack. Both try the "?" hook first, then the exact path, then wildcard masks. Flags
 * raised in SetHook let a lookup skip the kinds that were not registered.
 */
#include <serial/impl/pathhook.hpp>
#include <serial/impl/objstack.hpp>
#include <serial/impl/classinfob.hpp>
#include <serial/impl/member.hpp>

namespace vorn {

namespace {

/// The flags a pattern raises: regular, all ("?" alone), wildcard.
void s_RaiseFlags(const string& path, bool& regular, bool& all, bool& wildcard)
{
    // Flags are raised but not lowered when a hook is removed. A stale flag costs a search that
    // finds nothing, while clearing it would hide other hooks of the same kind.
    bool wild = path.find_first_of("?*") != string::npos;
    if ( !wild ) {
        regular = true;
    } else if (path == "?") {
        all = true;
    } else {
        wildcard = true;
    }
}

/// Common step of both tables: true when the number of hooks changed.
template<class TMap, class TIter, class THookOf, class TInsert>
bool s_SetEntry(TMap& entries, TIter found, THookOf hookOf, CObject* hook,
                TInsert insert)
{
    // Adding to a free place or removing an entry changes the number and gives true. Setting the
    // same hook again, or removing one that is absent, gives false.
    bool changed = false;
    if (found != entries.end()) {
        if (hookOf(found) == hook) {
            return false;
        }
        entries.erase(found);
        changed = true;
    }
    if (hook) {
        insert();
        // A replacement has already set the flag through the erase, and the insert flips it back:
        // one out and one in leave the number as it was.
        changed = !changed;
    }
    return changed;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// CPathHook

CPathHook::CPathHook(void)
    : m_Empty(true), m_Regular(false), m_All(false), m_Wildcard(false)
{
}

CPathHook::~CPathHook(void)
{
}

// A null stack registers the hook for streams in general, and a null hook removes the entry.
// Several paths can share a stack, so the range for that key is searched for the same path.
bool CPathHook::SetHook(CObjectStack* stk, const string& path, CObject* hook)
{
    TEntries::iterator found = m_Entries.end();
    for (auto range = m_Entries.equal_range(stk);  range.first != range.second;
         ++range.first) {
        if (range.first->second.first == path) {
            found = range.first;
            break;
        }
    }
    bool changed = s_SetEntry(
        m_Entries, found,
        [](TEntries::iterator it) { return it->second.second.GetPointerOrNull(); },
        hook,
        [&] {
            m_Entries.insert(TEntries::value_type(
                stk, std::make_pair(path, CRef<CObject>(hook))));
        });
    s_RaiseFlags(path, m_Regular, m_All, m_Wildcard);
    m_Empty = m_Entries.empty();
    return changed;
}

// Entries for this stack win over those under the null key. The second call passes null itself, so
// the recursion ends there.
CObject* CPathHook::x_Get(CObjectStack* stk, const string& path) const
{
    for (auto range = m_Entries.equal_range(stk);  range.first != range.second;
         ++range.first) {
        if (range.first->second.first == path) {
            return range.first->second.second.GetPointerOrNull();
        }
    }
    return stk ? x_Get(nullptr, path) : nullptr;
}

// Equal keys keep insertion order, so the mask registered first wins. A replaced hook moves to the
// end of that order.
CObject* CPathHook::x_Match(CObjectStack* stk, const string& path) const
{
    for (auto range = m_Entries.equal_range(stk);  range.first != range.second;
         ++range.first) {
        if (Match(range.first->second.first, path)) {
            return range.first->second.second.GetPointerOrNull();
        }
    }
    return stk ? x_Match(nullptr, path) : nullptr;
}

CObject* CPathHook::GetHook(CObjectStack& stk) const
{
    if (m_Empty) {
        return 0;
    }
    CObject* hook = 0;
    // Tested before the path is built, which saves that work. A "?" hook therefore outranks an
    // exact one, even when it is registered under the null key.
    if (m_All  &&  (hook = x_Get(&stk, "?")) != 0) {
        return hook;
    }
    const string& path = stk.GetStackPath();
    if (m_Regular  &&  (hook = x_Get(&stk, path)) != 0) {
        return hook;
    }
    if (m_Wildcard) {
        return x_Match(&stk, path);
    }
    return 0;
}

// Compares from the end, because paths differ mostly in their last components. "?" stands for one
// component and "*" for one or more, so "?" alone matches "Seq" but not "Seq.id"; its meaning of
// everything exists just in GetHook.
bool CPathHook::Match(const string& mask, const string& path)
{
    // Both are compared from their ends; a position of -1 is before the start.
    typedef long TPos;
    // The cast comes before the subtraction, so an empty string gives -1 instead of wrapping to a
    // huge unsigned value.
    TPos m = TPos(mask.size()) - 1;
    TPos p = TPos(path.size()) - 1;
    while (m >= 0  &&  p >= 0) {
        char c = mask[m];
        if (c == '?') {
            // one whole path component
            size_t dot = mask.rfind('.', size_t(m));
            m = dot == string::npos ? -1 : TPos(dot) - 1;
            // A point here means an empty component, so just that point is consumed. Otherwise the
            // step goes past the component and its point: for "A.?" and "A.b" both positions land
            // on the "A".
            if (path[p] == '.') {
                --p;
            } else {
                size_t pdot = path.rfind('.', size_t(p));
                p = pdot == string::npos ? -1 : TPos(pdot) - 1;
            }
        } else if (c == '*') {
            size_t dot = m > 0 ? mask.rfind('.', size_t(m - 1)) : string::npos;
            // No point before the "*" means it begins the mask, so whatever is left of the path is
            // accepted: "*.id" matches "Seq.x.id".
            if (dot == string::npos) {
                return true;
            }
            // the components before the "*" with their points, e.g. ".seq."
            size_t prev = dot > 0 ? mask.rfind('.', dot - 1) : string::npos;
            size_t start = prev == string::npos ? 0 : prev;
            string before = mask.substr(start, dot - start + 1);
            // The component at p is given to the "*", which is why it takes at least one. For mask
            // "A.seq.*.id" and path "A.seq.x.y.id", ".id" is matched first, then ".seq." is
            // searched to the left of "x.y" and found at position 1, leaving "A" to compare.
            size_t pdot = path.rfind('.', size_t(p));
            if (pdot == string::npos) {
                return false;
            }
            TPos q = TPos(pdot) - 1;
            bool found = false;
            for ( ;  q >= 0;  --q) {
                if (path[q] == '.'  &&
                    path.compare(size_t(q), before.size(), before) == 0) {
                    found = true;
                    break;
                }
            }
            if ( !found ) {
                // In a mask like "Seq.*.id" the part before the "*" is "Seq." without a leading
                // point, which the loop cannot find. It can match just at the very start of the
                // path.
                if (path.compare(0, before.size(), before) != 0) {
                    return false;
                }
                q = 0;
            }
            m = TPos(start) - 1;
            p = q - 1;
        } else {
            if (c != path[p]) {
                return false;
            }
            --m;
            --p;
        }
    }
    // Both must be used up, so the mask "id" does not match "Seq.id".
    return m < 0  &&  p < 0;
}


/////////////////////////////////////////////////////////////////////////////
// CStreamPathHookBase

CStreamPathHookBase::CStreamPathHookBase(void)
    : m_Empty(true), m_Regular(false), m_All(false), m_Wildcard(false)
{
}

CStreamPathHookBase::~CStreamPathHookBase(void)
{
}

// Holds at most one hook for a path; a null hook removes it.
bool CStreamPathHookBase::SetHook(const string& path, CObject* hook)
{
    typedef std::map<string, CRef<CObject> >::iterator TIter;
    bool changed = s_SetEntry(
        m_Entries, m_Entries.find(path),
        [](TIter it) { return it->second.GetPointerOrNull(); },
        hook,
        [&] { m_Entries[path].Reset(hook); });
    s_RaiseFlags(path, m_Regular, m_All, m_Wildcard);
    m_Empty = m_Entries.empty();
    return changed;
}

CObject* CStreamPathHookBase::x_Get(const string& path) const
{
    auto it = m_Entries.find(path);
    return it == m_Entries.end() ? 0 : it->second.GetPointerOrNull();
}

CObject* CStreamPathHookBase::GetHook(CObjectStack& stk) const
{
    if (m_Empty) {
        return 0;
    }
    CObject* hook = 0;
    if (m_All  &&  (hook = x_Get("?")) != 0) {
        return hook;
    }
    const string& path = stk.GetStackPath();
    if (m_Regular  &&  (hook = x_Get(path)) != 0) {
        return hook;
    }
    if (m_Wildcard) {
        // The map is sorted by mask text, so of several matching masks the first in that order
        // wins, whatever the order of registration.
        for (const auto& e : m_Entries) {
            if (CPathHook::Match(e.first, path)) {
                return e.second.GetPointerOrNull();
            }
        }
    }
    return 0;
}

// Resolves the member on the top frame to its description in the owning class or choice. Returns
// null when the stack is empty, the top has no member, or no such owner is found.
const CItemInfo* CStreamPathHookBase::FindItem(const CObjectStack& stk)
{
    if (stk.StackIsEmpty()) {
        return 0;
    }
    const CObjectStackFrame& top = stk.TopFrame();
    if ( !top.HasMemberId() ) {
        return 0;
    }
    TTypeInfo owner = top.GetTypeInfo();
    // A member frame may carry no type itself, so the nearest frame below that has one supplies
    // the owner.
    for (size_t i = 1;  !owner  &&  i < stk.GetStackDepth();  ++i) {
        const CObjectStackFrame& f = stk.FetchFrameFromTop(i);
        if (f.HasTypeInfo()) {
            owner = f.GetTypeInfo();
        }
    }
    // The family check is what makes the unchecked cast below valid.
    if ( !owner  ||  (owner->GetTypeFamily() != eTypeFamilyClass  &&
                      owner->GetTypeFamily() != eTypeFamilyChoice) ) {
        return 0;
    }
    const CClassTypeInfoBase* classInfo =
        static_cast<const CClassTypeInfoBase*>(owner);
    const string& name = top.GetMemberId().GetName();
    const CClassTypeInfoBase* where = 0;
    TMemberIndex index = classInfo->GetItems().FindDeep(name, true, &where);
    if (index == kNoItemIndex) {
        return 0;
    }
    // The name was found inside a nested class, so its index is looked up again in that class's
    // own items.
    if (where) {
        index = where->GetItems().Find(name);
        return index == kNoItemIndex ? 0 : where->GetItems().GetItemInfo(index);
    }
    return classInfo->GetItems().GetItemInfo(index);
}

// The hook and the type come together or not at all: a hook whose item cannot be resolved is not
// reported.
CObject* CStreamPathHookBase::FindHook(CObjectStack& stk, const CTypeInfo*& type) const
{
    type = 0;
    CObject* hook = GetHook(stk);
    if (hook) {
        type = FindType(stk);
    }
    return type ? hook : 0;
}

CObject* CStreamPathHookBase::FindHook(CObjectStack& stk,
                                             const CMemberInfo*& member) const
{
    member = 0;
    CObject* hook = GetHook(stk);
    if (hook) {
        // An item that is not a CMemberInfo gives null here, and then the hook is withheld as
        // well.
        member = dynamic_cast<const CMemberInfo*>(FindItem(stk));
    }
    return member ? hook : 0;
}

TTypeInfo CStreamPathHookBase::FindType(const CObjectStack& stk)
{
    const CItemInfo* item = FindItem(stk);
    return item ? item->GetTypeInfo() : 0;
}

} // namespace vorn
