#ifndef OBJECTS_GENERAL___READ_SHARED_OBJECT_ID_HOOK__HPP
#define OBJECTS_GENERAL___READ_SHARED_OBJECT_ID_HOOK__HPP

/// @file read_shared_object_id_hook.hpp
/// The base of read hooks that give every distinct Object-id read from a
/// stream one shared instance.

#include <objects/general/Object_id.hpp>
#include <serial/objhook.hpp>

#include <map>
#include <string>

namespace vorn {
class CObjectIStream;

namespace objects {

class CReadSharedObjectIdHookBase : public CReadClassMemberHook
{
public:
    /// The distinct texts, and the distinct numbers, a hook keeps at most;
    /// one more starts that map afresh, so a hostile stream cannot make it
    /// grow without end.
    static const size_t kMaxSharedIds = 65536;

    /// The shared id with that text or number.  The reference stays valid
    /// while the hook keeps the id: take a reference to keep it longer.
    CObject_id& GetSharedObject_id(const std::string& id);
    CObject_id& GetSharedObject_id(int id);
    /// Reads one Object-id from `in` and gives its shared instance;
    /// serialized across every hook.
    CObject_id& ReadSharedObject_id(CObjectIStream& in);

private:
    CObject_id                               m_Id;
    std::map<std::string, CRef<CObject_id>> m_MapByStr;
    std::map<int, CRef<CObject_id>>         m_MapByInt;
};

} // namespace objects
} // namespace vorn

#endif
