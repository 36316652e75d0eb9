#ifndef CORELIB_TEST___RACE_HOOK__HPP
#define CORELIB_TEST___RACE_HOOK__HPP

// Wins the race between giving up a reserved temporary name and opening
// it again: when armed, the removal of a name that contains the armed
// marker plants a symbolic link to the victim there at once, as another
// process could.  Include in one source per test program only: it
// replaces the C library's remove() and unlink() for that program.

#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace vorn_test {

struct SRaceHook
{
    static std::string& Marker(void) { static std::string m; return m; }
    static std::string& Victim(void) { static std::string v; return v; }
    static int& Planted(void) { static int n = 0; return n; }

    static void Arm(const std::string& marker, const std::string& victim)
    {
        Marker() = marker;
        Victim() = victim;
        Planted() = 0;
    }
    static void Disarm(void) { Marker().clear(); }

    static void After(const char* path)
    {
        if (Marker().empty()  ||  !path)
            return;
        if (std::string(path).find(Marker()) == std::string::npos)
            return;
        if (symlink(Victim().c_str(), path) == 0)
            ++Planted();
    }
};

} // namespace vorn_test

extern "C" int remove(const char* path)
{
    typedef int (*TFunc)(const char*);
    static TFunc real = (TFunc) dlsym(RTLD_NEXT, "remove");
    int result = real(path);
    if (result == 0)
        vorn_test::SRaceHook::After(path);
    return result;
}

extern "C" int unlink(const char* path) noexcept
{
    typedef int (*TFunc)(const char*);
    static TFunc real = (TFunc) dlsym(RTLD_NEXT, "unlink");
    int result = real(path);
    if (result == 0)
        vorn_test::SRaceHook::After(path);
    return result;
}

#endif // CORELIB_TEST___RACE_HOOK__HPP
