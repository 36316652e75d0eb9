/*
 * Finds the directory that holds a scoring matrix or a search database by trying a fixed series of
 * places, where the first hit wins. Both lookups return the found path with the name cut off its
 * end, so the caller can put the name back after it. The matrix lookup gives a malloc'ed text or
 * null, while the database lookup gives a string that is empty on failure.
 */
#include <algo/tovin/api/path_lookup.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>
#include <util/util_misc.hpp>

#include <cstring>

namespace vorn {
namespace tovin {

static bool s_IsFile(const std::string& path)
{
    return CFile(path).Exists();
}

/// The path without the trailing name, as a malloc'ed text.
static char* s_DirOf(const std::string& path, const std::string& name)
{
    // The cut goes by length, so path must end in name. The separator stays: "data/ABC" with the
    // name "ABC" gives "data/". The caller has to release the result with free.
    return strdup(path.substr(0, path.size() - name.size()).c_str());
}

static char* s_FindMatrixPath(const char* matrix_name, bool is_protein)
{
    if (!matrix_name)
        return nullptr;
    const std::string name(matrix_name);
    std::string upper(name);
    NStr::ToUpper(upper);
    const std::string sep(1, CDirEntry::GetPathSeparator());

    // At each place the upper-case name is tried before the name as it was given.
    std::string found = g_FindDataFile(upper);
    if (!found.empty())
        return s_DirOf(found, upper);
    found = g_FindDataFile(name);
    if (!found.empty())
        return s_DirOf(found, name);

    // Without an application object the search ends here, and the "data" directory further down is
    // not tried either.
    CVornApplication* app = CVornApplication::Instance();
    if (!app)
        return nullptr;
    const std::string env = app->GetEnvironment().Get("TOVINMAT");
    if (!env.empty() && CDir(env).Exists()) {
        const std::string sub = env + sep + (is_protein ? "aa" : "nt") + sep;
        const std::string tries[] = {env + sep + upper, env + sep + name, sub + upper,
                                     sub + name};
        // Even entries of the list end in the upper-case name and odd ones in the given name, so i
        // = 2 is a hit for the upper-case name in the "aa" or "nt" subdirectory.
        for (int i = 0; i < 4; ++i)
            if (s_IsFile(tries[i]))
                return s_DirOf(tries[i], i % 2 == 0 ? upper : name);
    }
    const std::string data = "data" + sep;
    if (s_IsFile(data + upper))
        return s_DirOf(data + upper, upper);
    if (s_IsFile(data + name))
        return s_DirOf(data + name, name);
    return nullptr;
}

char* TovinFindMatrixPath(const char* matrix_name, bool is_protein)
{
    try {
        return s_FindMatrixPath(matrix_name, is_protein);
    } catch (...) {
        // The engine reports a matrix it cannot open; nothing more to say here.
        return nullptr;
    }
}

static bool s_DbExists(const std::string& path, bool is_protein)
{
    // One file with either suffix is enough for the database to count as present.
    return s_IsFile(path + (is_protein ? ".pal" : ".nal"))
        || s_IsFile(path + (is_protein ? ".pin" : ".nin"));
}

std::string FindTovinDbPath(const char* dbname, bool is_protein)
{
    if (!dbname)
        return std::string();
    const std::string name(dbname);
    // The name already works as it stands, so there is no directory to add; the result is the same
    // empty string as for a database that is not found.
    if (s_DbExists(name, is_protein))
        return std::string();

    std::string dir;
    if (CVornApplication* app = CVornApplication::Instance()) {
        const std::string env = app->GetEnvironment().Get("TOVINDB");
        if (!env.empty() && CDir(env).Exists()) {
            const std::string path = CDirEntry::MakePath(env, name);
            if (s_DbExists(path, is_protein))
                return path.substr(0, path.size() - name.size());
        }
        // Reached only when the environment's directory did not lead to the database, so the
        // environment takes precedence over the registry.
        const IRegistry& reg = app->GetRegistry();
        if (reg.HasEntry("TOVIN", "TOVINDB"))
            dir = CDirEntry::NormalizePath(reg.Get("TOVIN", "TOVINDB"), eLinks_Follow);
    }
    const std::string path = CDirEntry::MakePath(dir, name);
    if (s_DbExists(path, is_protein))
        return path.substr(0, path.size() - name.size());
    return std::string();
}

} // namespace tovin
} // namespace vorn
