/*
 * Translates between user or group ids and names through the reentrant system database calls. Each
 * lookup hands LookupWithRetry() a lambda that runs s_Call() on the buffer it is given, and the
 * helper repeats it with a larger buffer on ERANGE. The wanted field is copied to a local inside
 * the call, and that local's initial value is the answer when nothing is found.
 */
#include <corelib/vorn_os_unix.hpp>

#include "vorn_os_unix_impl.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace vorn {

using unix_impl::LookupWithRetry;
using unix_impl::SWarnOnce;

static const size_t kPwStrings = 1024;
static const size_t kGrStrings = 4096;

// One per lookup, so that a warning about one function does not silence the others.
static SWarnOnce s_WarnPwUid, s_WarnPwNam, s_WarnGrGid, s_WarnGrNam;

// Each call places the record at the buffer's start and hands the rest to
// the database as its string area.
template <class TRecord, class TFunc, class TKey, class TTake>
static int s_Call(char* buf, size_t size, TFunc func, TKey key, TTake take)
{
    // `buf` must be aligned for TRecord and larger than it; the size passed on below is what
    // remains after the record.
    TRecord* rec = reinterpret_cast<TRecord*>(buf);
    TRecord* found = 0;
    int x_errno = func(key, rec, buf + sizeof(TRecord),
                       size - sizeof(TRecord), &found);
    if (x_errno == 0  &&  found) {
        // The entry's strings lie in `buf`, which is gone after the lookup, so they must be copied
        // here.
        take(*found);
        return 0;
    }
    if (x_errno != 0) {
        // These functions return the error number instead of setting errno, so it is stored there
        // for the callers.
        errno = x_errno;
        return x_errno;
    }
    return -1;
}

// Returns an empty string when there is no entry or the lookup fails.
std::string CUnixFeature::GetUserNameByUID(uid_t uid)
{
    std::string user;
    LookupWithRetry<sizeof(struct passwd), kPwStrings>(
        [&](char* buf, size_t size) {
            return s_Call<struct passwd>(buf, size, getpwuid_r, uid,
                [&](const struct passwd& pw) {
                    if (pw.pw_name) user = pw.pw_name;
                });
        },
        sysconf(_SC_GETPW_R_SIZE_MAX), "getpwuid_r", s_WarnPwUid);
    return user;
}

uid_t CUnixFeature::GetUserUIDByName(const std::string& user)
{
    // Stays (uid_t)(-1) when no user is found, so callers must compare with that value; 0 is a
    // real id.
    uid_t uid = (uid_t)(-1);
    LookupWithRetry<sizeof(struct passwd), kPwStrings>(
        [&](char* buf, size_t size) {
            return s_Call<struct passwd>(buf, size, getpwnam_r, user.c_str(),
                [&](const struct passwd& pw) { uid = pw.pw_uid; });
        },
        sysconf(_SC_GETPW_R_SIZE_MAX), "getpwnam_r", s_WarnPwNam);
    return uid;
}

std::string CUnixFeature::GetGroupNameByGID(gid_t gid)
{
    std::string group;
    LookupWithRetry<sizeof(struct group), kGrStrings>(
        [&](char* buf, size_t size) {
            return s_Call<struct group>(buf, size, getgrgid_r, gid,
                [&](const struct group& gr) {
                    if (gr.gr_name) group = gr.gr_name;
                });
        },
        sysconf(_SC_GETGR_R_SIZE_MAX), "getgrgid_r", s_WarnGrGid);
    return group;
}

gid_t CUnixFeature::GetGroupGIDByName(const std::string& group)
{
    gid_t gid = (gid_t)(-1);
    LookupWithRetry<sizeof(struct group), kGrStrings>(
        [&](char* buf, size_t size) {
            return s_Call<struct group>(buf, size, getgrnam_r, group.c_str(),
                [&](const struct group& gr) { gid = gr.gr_gid; });
        },
        sysconf(_SC_GETGR_R_SIZE_MAX), "getgrnam_r", s_WarnGrNam);
    return gid;
}

} // namespace vorn
