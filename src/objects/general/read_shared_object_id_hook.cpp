// One shared Object-id per distinct value read from a stream.

#include <objects/general/read_shared_object_id_hook.hpp>
#include <serial/objistr.hpp>
#include <corelib/vornmtx.hpp>

namespace vorn {
namespace objects {

namespace {

// One lock for all hooks in the process, not one for each.
DEFINE_STATIC_FAST_MUTEX(s_ReadSharedMutex);

template <class TMap, class TKey, class TSet>
CObject_id& s_Shared(TMap& ids, const TKey& key, TSet set)
{
    auto it = ids.find(key);
    if (it == ids.end()) {
        // At the limit the map is emptied whole before the new key goes in. Equal values read
        // before and after that get different objects; those still referenced elsewhere live on.
        if (ids.size() >= CReadSharedObjectIdHookBase::kMaxSharedIds) {
            ids.clear();
        }
        it = ids.emplace(key, CRef<CObject_id>()).first;
    }
    // True for an entry just added, whose reference is still null.
    if (!it->second) {
        it->second.Reset(new CObject_id);
        set(*it->second);
    }
    return *it->second;
}

} // namespace

CObject_id& CReadSharedObjectIdHookBase::GetSharedObject_id(const std::string& id)
{
    return s_Shared(m_MapByStr, id, [&](CObject_id& o) { o.SetStr(id); });
}

CObject_id& CReadSharedObjectIdHookBase::GetSharedObject_id(int id)
{
    return s_Shared(m_MapByInt, id, [&](CObject_id& o) { o.SetId(id); });
}

CObject_id& CReadSharedObjectIdHookBase::ReadSharedObject_id(CObjectIStream& in)
{
    // Held over both the read into the reused m_Id and the map lookup that follows.
    CFastMutexGuard guard(s_ReadSharedMutex);
    in.ReadObject(&m_Id, CObject_id::GetTypeInfo());
    if (m_Id.IsStr()) {
        return GetSharedObject_id(m_Id.GetStr());
    }
    return GetSharedObject_id(m_Id.GetId());
}

} // namespace objects
} // namespace vorn
