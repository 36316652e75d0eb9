#ifndef CORELIB___VORN_OS_UNIX__HPP
#define CORELIB___VORN_OS_UNIX__HPP

/// @file vorn_os_unix.hpp
/// User and group names and ids through the system's user databases.

#include <string>
#include <sys/types.h>

namespace vorn {

/// Lookups by the re-entrant database calls; thread-safe, never throwing,
/// no cache.
class CUnixFeature
{
public:
    /// The user's name, or the empty string when there is none.
    static std::string GetUserNameByUID(uid_t uid);
    /// The user's id, or (uid_t)(-1) when there is none.
    static uid_t       GetUserUIDByName(const std::string& user);
    /// The group's name, or the empty string when there is none.
    static std::string GetGroupNameByGID(gid_t gid);
    /// The group's id, or (gid_t)(-1) when there is none.
    static gid_t       GetGroupGIDByName(const std::string& group);
};

} // namespace vorn

#endif // CORELIB___VORN_OS_UNIX__HPP
