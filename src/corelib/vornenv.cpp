/*
 * Gives the program access to its environment and command line. CVornEnvironment keeps a locked
 * cache of variables: a read that misses falls back to getenv, while Set and Unset change the
 * process environment first and the cache second. CAutoEnvironmentVariable builds on that to
 * change one variable and put it back in its destructor, and CEnvironmentCleaner unsets a list of
 * names. CVornArguments stores the arguments and derives the program name, resolving the real
 * executable path on first request.
 */
#include <corelib/vornenv.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>

#include "appfw_paths.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <new>
#include <set>
#include <unistd.h>

extern char** environ;

namespace vorn {

static const int kEnvErrCode = 101;

// The name=value texts handed to putenv stay referenced by the process
// environment; this never-destroyed list keeps them reachable and lets
// Set and Unset free the ones the environment no longer uses.
DEFINE_STATIC_FAST_MUTEX(s_PutenvMutex);
static std::set<const char*>* s_PutenvStrings = 0;

static void s_KeepPutenvString(const char* str)
{
    CFastMutexGuard guard(s_PutenvMutex);
    if ( !s_PutenvStrings ) {
        s_PutenvStrings = new std::set<const char*>;
    }
    s_PutenvStrings->insert(str);
}

// The text must come from strdup and must already be out of the environment, or getenv would read
// freed memory. The lock covers just the set, so free runs after it is released.
static void s_FreePutenvString(const char* str)
{
    {
        CFastMutexGuard guard(s_PutenvMutex);
        if (s_PutenvStrings) {
            s_PutenvStrings->erase(str);
        }
    }
    free(const_cast<char*>(str));
}

// Get hands out this one lasting object for empty values, so such a reference does not depend on a
// map entry staying in place.
static const std::string& s_EmptyEnvStr(void)
{
    static const std::string* s_Str = new std::string;
    return *s_Str;
}


//////////////////////////////////////////////////////////////////////////////
// CVornEnvironment

CVornEnvironment::CVornEnvironment(void)
{
    Reset(environ);
}

CVornEnvironment::CVornEnvironment(const char* const* envp)
{
    Reset(envp);
}

CVornEnvironment::~CVornEnvironment(void)
{
    // The putenv texts stay: the process environment still points at them.
}

void CVornEnvironment::Reset(const char* const* envp)
{
    // A null list leaves the cache as it was. For a new object that means an empty cache, which
    // then asks getenv for each name on first use.
    if ( !envp ) {
        return;
    }
    CFastMutexGuard guard(m_ValuesLock);
    m_Values.clear();
    for ( ;  *envp;  ++envp) {
        const char* eq = strchr(*envp, '=');
        if ( !eq ) {
            ERR_POST_XX(kEnvErrCode, 3, "CVornEnvironment: bad string '"
                        << *envp << "'");
            continue;
        }
        // The split is at the first '=', so "A=b=c" gives name "A" and value "b=c"; a repeated
        // name keeps its last value. kEmptyCStr marks a variable that exists but whose text was
        // not allocated by Set; it is compared by address and must not be freed.
        m_Values[std::string(*envp, eq)] = SEnvValue(eq + 1, kEmptyCStr);
    }
}

// The returned reference points into the cache unless the value is empty, so it is good only until
// that name is set or unset again or the cache is reset.
const std::string& CVornEnvironment::Get(const std::string& name,
                                         bool* found) const
{
    CFastMutexGuard guard(m_ValuesLock);
    TMap::const_iterator it = m_Values.find(name);
    if (it != m_Values.end()) {
        // An entry with a null env_string and an empty value records a name that was looked up and
        // not there. A variable that exists with an empty value has a non-null env_string and
        // counts as found.
        if (found) {
            *found = it->second.env_string != 0  ||  !it->second.value.empty();
        }
        return it->second.value.empty() ? s_EmptyEnvStr() : it->second.value;
    }
    // Misses are cached as well, so a second Get for the same absent name does not reach getenv,
    // nor does it notice a direct setenv made in between.
    bool loaded = false;
    std::string value = Load(name, loaded);
    it = m_Values.insert(std::make_pair(name,
                                       SEnvValue(value, loaded ? kEmptyCStr : 0)))
        .first;
    if (found) {
        *found = loaded;
    }
    return it->second.value.empty() ? s_EmptyEnvStr() : it->second.value;
}

std::string CVornEnvironment::Load(const std::string& name, bool& found) const
{
    const char* value = getenv(name.c_str());
    found = value != 0;
    return value ? std::string(value) : std::string();
}

void CVornEnvironment::Set(const std::string& name, const std::string& value)
{
    // putenv stores the pointer itself rather than a copy, so the text has to be on the heap and
    // outlive this call.
    char* str = strdup((name + "=" + value).c_str());
    if ( !str ) {
        throw std::bad_alloc();
    }
    s_KeepPutenvString(str);
    if (putenv(str) != 0) {
        s_FreePutenvString(str);
        VORN_THROW(CErrnoTemplException<CCoreException>, eErrno,
                   "failed to set environment variable " + name);
    }
    CFastMutexGuard guard(m_ValuesLock);
    TMap::iterator it = m_Values.find(name);
    // The previous text can be freed only here, after putenv has swapped the new one in. The
    // kEmptyCStr marker is excluded because it never came from strdup.
    if (it != m_Values.end()  &&  it->second.env_string
        &&  it->second.env_string != kEmptyCStr) {
        s_FreePutenvString(it->second.env_string);
    }
    m_Values[name] = SEnvValue(value, str);
}

void CVornEnvironment::Unset(const std::string& name)
{
    // The variable leaves the process environment before its text is freed below. This also works
    // for names the cache has never seen.
    unsetenv(name.c_str());
    CFastMutexGuard guard(m_ValuesLock);
    TMap::iterator it = m_Values.find(name);
    if (it != m_Values.end()) {
        if (it->second.env_string  &&  it->second.env_string != kEmptyCStr) {
            s_FreePutenvString(it->second.env_string);
        }
        m_Values.erase(it);
    }
}

void CVornEnvironment::Enumerate(std::list<std::string>& names,
                                 const std::string& prefix) const
{
    names.clear();
    CFastMutexGuard guard(m_ValuesLock);
    // Keys sharing a prefix are adjacent in the sorted map, so the scan can stop at the first
    // mismatch: with AA, AB1, ABC and B, prefix AB visits AB1 and ABC and ends at B.
    for (TMap::const_iterator it = m_Values.lower_bound(prefix);
         it != m_Values.end()  &&  it->first.compare(0, prefix.size(), prefix) == 0;  ++it) {
        // Skips the entries that Get stored for absent names.
        if ( !it->second.value.empty()  ||  it->second.env_string == kEmptyCStr ) {
            names.push_back(it->first);
        }
    }
}


//////////////////////////////////////////////////////////////////////////////
// CAutoEnvironmentVariable, CEnvironmentCleaner

CAutoEnvironmentVariable::CAutoEnvironmentVariable(const CTempString& var_name,
                                                   const CTempString& value,
                                                   CVornEnvironment* env)
    : m_Target(env), m_OwnsTarget(false), m_VarName(var_name),
      m_HadValue(false)
{
    // An explicit environment wins, then the application's, then a private one that the destructor
    // deletes. A target passed in must outlive this object.
    if ( !m_Target ) {
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        CVornApplication* app = CVornApplication::Instance();
        if (app) {
            m_Target = &app->GetEnvironment();
        } else {
            m_Target = new CVornEnvironment(static_cast<const char* const*>(0));
            m_OwnsTarget = true;
        }
    }
    // The old state has to be read before the change. m_HadValue tells an existing empty variable,
    // restored with Set, from an absent one, restored with Unset.
    m_SavedValue = m_Target->Get(m_VarName, &m_HadValue);
    if (value.empty()) {
        m_Target->Unset(m_VarName);
    } else {
        m_Target->Set(m_VarName, value);
    }
}

CAutoEnvironmentVariable::~CAutoEnvironmentVariable(void)
{
    // Set can throw, and an exception must not leave a destructor, so a failed restore is only
    // logged. The private target is deleted last because the restore uses it.
    try {
        if (m_HadValue) {
            m_Target->Set(m_VarName, m_SavedValue);
        } else {
            m_Target->Unset(m_VarName);
        }
    }
    catch (std::exception& ex) {
        ERR_POST(Warning << "CAutoEnvironmentVariable: " << ex.what());
    }
    if (m_OwnsTarget) {
        delete m_Target;
    }
}

// The list must end with a null const char*, since that is the only thing that stops the loop. A
// null first name means an empty list.
CEnvironmentCleaner::CEnvironmentCleaner(const char* s, ...)
{
    if ( !s ) {
        return;
    }
    Clean(s);
    va_list ap;
    va_start(ap, s);
    for (const char* p = va_arg(ap, const char*);  p;
         p = va_arg(ap, const char*)) {
        Clean(p);
    }
    va_end(ap);
}

void CEnvironmentCleaner::Clean(const std::string& name)
{
    CMutexGuard guard(CVornApplication::GetInstanceMutex());
    CVornApplication* app = CVornApplication::Instance();
    // Going through the application's environment drops the cached entry too; a bare unsetenv
    // would leave Get returning the old value.
    if (app) {
        app->GetEnvironment().Unset(name);
    } else {
        unsetenv(name.c_str());
    }
}


//////////////////////////////////////////////////////////////////////////////
// CVornArguments

const char* CArgumentsException::GetErrCodeString(void) const
{
    switch ( GetErrCode() ) {
    case eNegativeArgc: return "eNegativeArgc";
    case eNoArgs:       return "eNoArgs";
    default:            return CException::GetErrCodeString();
    }
}

CVornArguments::CVornArguments(int argc, const char* const* argv,
                               const std::string& program_name,
                               const std::string& real_name)
{
    Reset(argc, argv, program_name, real_name);
}

CVornArguments::~CVornArguments(void)
{
}

CVornArguments::CVornArguments(const CVornArguments& args)
    : m_GivenName(args.m_GivenName),
      m_Items(args.m_Items)
{
    // GetProgramName may fill m_RealPath on a const object in another thread, so the source's lock
    // is needed to copy it.
    CFastMutexGuard guard(args.m_RealPathLock);
    m_RealPath = args.m_RealPath;
}

CVornArguments& CVornArguments::operator=(const CVornArguments& args)
{
    if (&args != this) {
        m_GivenName = args.m_GivenName;
        m_Items = args.m_Items;
    }
    return *this;
}

void CVornArguments::Reset(int argc, const char* const* argv,
                           const std::string& program_name,
                           const std::string& real_name)
{
    // Both checks throw before m_Items is cleared, so a rejected call leaves the old arguments
    // intact.
    if (argc < 0) {
        VORN_THROW(CArgumentsException, eNegativeArgc,
                   "Negative number of command-line arguments");
    }
    if (argc > 0  &&  !argv) {
        VORN_THROW(CArgumentsException, eNoArgs,
                   "Command-line arguments are absent");
    }
    if (argc == 0  &&  argv) {
        ERR_POST_XX(kEnvErrCode, 4,
                    Info << "CVornArguments(): zero \"argc\", non-zero \"argv\"");
    }
    m_Items.clear();
    for (int i = 0;  i < argc;  ++i) {
        // Null arguments are dropped and later ones move down: {"a", null, "b"} is stored as two
        // items, with "b" at index 1.
        if ( !argv[i] ) {
            ERR_POST_XX(kEnvErrCode, 5, Warning
                        << "CVornArguments() -- NULL cmd.-line arg #" << i);
            continue;
        }
        m_Items.push_back(argv[i]);
    }
    SetProgramName(program_name, real_name);
}

void CVornArguments::SetProgramName(const std::string& program_name,
                                    const std::string& real_name)
{
    m_GivenName = program_name;
    CFastMutexGuard guard(m_RealPathLock);
    m_RealPath = real_name;
}

const std::string& CVornArguments::GetProgramName(EFollowLinks follow) const
{
    if (follow == eLinks_Follow) {
        CFastMutexGuard guard(m_RealPathLock);
        // The lookup runs once and its result is kept, unless it came back empty or SetProgramName
        // stored a new path. For process 42 it resolves "/proc/42/exe".
        if (m_RealPath.empty()) {
            m_RealPath = appfw_paths::ResolvePath(
                "/proc/" + NStr::IntToString((int) getpid()) + "/exe");
        }
        return m_RealPath;
    }
    if ( !m_GivenName.empty() ) {
        return m_GivenName;
    }
    if ( !m_Items.empty() ) {
        return m_Items[0];
    }
    static const std::string* s_Default = new std::string("vorn");
    return *s_Default;
}

std::string CVornArguments::GetProgramBasename(EFollowLinks follow) const
{
    const std::string& name = GetProgramName(follow);
    std::string::size_type pos = name.find_last_of("/\\:");
    return pos == std::string::npos ? name : name.substr(pos + 1);
}

// The separator is kept: "/usr/bin/tool" has its last one at index 8, so the first 9 characters,
// "/usr/bin/", are returned. A bare "tool" gives an empty string.
std::string CVornArguments::GetProgramDirname(EFollowLinks follow) const
{
    const std::string& name = GetProgramName(follow);
    std::string::size_type pos = name.find_last_of("/\\:");
    return pos == std::string::npos ? std::string() : name.substr(0, pos + 1);
}

void CVornArguments::Shift(int n)
{
    while (n-- > 0) {
        // Item 0, the program name, stays: {"prog", "a", "b"} becomes {"prog", "b"} after
        // Shift(1). Asking for more than there is removes just what is left.
        if (m_Items.size() > 1) {
            m_Items.erase(m_Items.begin() + 1);
        }
    }
}

} // namespace vorn
