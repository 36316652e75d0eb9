/*
 * Loads shared libraries through dlopen and searches directories for libraries that export wanted
 * entry points. The CDll constructors go through x_Init, which settles the flags and the file
 * name; the library is opened there or at the first GetEntryPoint call. CDllResolver builds on
 * this: FindCandidates gathers files, and TryCandidate loads each one and keeps those in which an
 * entry point resolves. The resolver owns the kept CDll objects until its Unload deletes them. A
 * failed open or close is thrown as a CCoreException with code eDll, which TryCandidate reports
 * and treats as a rejected file.
 */
#include <corelib/vorndll.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/version.hpp>

#include <algorithm>
#include <cstdlib>

#include <dlfcn.h>

#include "appfw_paths.hpp"

namespace vorn {

// Allocated only after a successful dlopen, so a null m_Handle in CDll means that the library is
// not loaded.
struct SDllHandle {
    void* handle;
};

// Settles contradictory flags: fLoadAtCreation together with fLoadOnDemand, for example, loads at
// once.
static CDll::TFlags s_Normalize(CDll::TFlags flags)
{
    if (flags & CDll::fLoadAtCreation)   flags &= ~CDll::fLoadOnDemand;
    if (flags & CDll::fKeepLoaded)       flags &= ~CDll::fUnloadOnDestroy;
    if (flags & CDll::fCompleteName)     flags &= ~CDll::fNameAsGiven;
    if (flags & CDll::fGlobalSymbols)    flags &= ~CDll::fLocalSymbols;
    return flags;
}

CDll::CDll(const std::string& name, TFlags flags)
{
    x_Init(std::string(), name, flags);
}

CDll::CDll(const std::string& path, const std::string& name, TFlags flags)
{
    x_Init(path, name, flags);
}

// The enumerators are combined directly into a flag word, so their values must be the matching
// TFlags bits.
CDll::CDll(const std::string& name, ELoad when_to_load,
           EAutoUnload auto_unload, EBasename treat_as)
{
    x_Init(std::string(), name, when_to_load | auto_unload | treat_as);
}

CDll::CDll(const std::string& path, const std::string& name,
           ELoad when_to_load, EAutoUnload auto_unload, EBasename treat_as)
{
    x_Init(path, name, when_to_load | auto_unload | treat_as);
}

void CDll::x_Init(const std::string& path, const std::string& name,
                  TFlags flags)
{
    m_Flags = s_Normalize(flags);
    // Must be cleared before Load, which returns at once when the handle is not null.
    m_Handle = 0;
    std::string n = name;
    // Only a bare name is completed: "foo" becomes "libfoo-dll.so", while "libfoo.so.1" and names
    // containing a path or a colon stay as they are.
    if ((m_Flags & fCompleteName)  &&  n.find_first_of(":/\\") == std::string::npos
        &&  !NStr::MatchesMask(n, "lib*.so*")) {
        n = "lib" + n + "-dll.so";
    }
    m_Name = path.empty() ? n : CDirEntry::ConcatPath(path, n);
    if (m_Flags & fLoadAtCreation) {
        Load();
    }
}

CDll::~CDll(void)
{
    if (m_Flags & fUnloadOnDestroy) {
        // An exception leaving a destructor could end the program, so a failed close is only
        // reported.
        try {
            Unload();
        }
        catch (CException& e) {
            CExceptionReporter::ReportDefaultEx(118, 1, DIAG_COMPILE_INFO,
                                                "CDll destructor", e);
        }
    }
    // Frees just the wrapper; without fUnloadOnDestroy the library itself stays loaded. The
    // pointer is also still set after a failed close.
    delete m_Handle;
}

void CDll::x_ThrowException(const std::string& what)
{
    // dlerror clears its message when read and may return null, so it is called once and the
    // result tested.
    const char* err = dlerror();
    VORN_THROW(CCoreException, eDll, what + " [" + m_Name + "]: "
               + (err ? err : "unknown reason"));
}

void CDll::Load(void)
{
    if (m_Handle) {
        return;
    }
    // Lazy binding puts off resolving functions until they are first called. Symbols are global
    // unless fLocalSymbols is set.
    int mode = RTLD_LAZY | ((m_Flags & fLocalSymbols) ? RTLD_LOCAL : RTLD_GLOBAL);
    void* handle = dlopen(m_Name.c_str(), mode);
    if ( !handle ) {
        x_ThrowException("CDll::Load");
    }
    m_Handle = new SDllHandle;
    m_Handle->handle = handle;
}

void CDll::Unload(void)
{
    if ( !m_Handle ) {
        return;
    }
    // On failure the exception leaves m_Handle set, so the object still counts as loaded.
    if (dlclose(m_Handle->handle) != 0) {
        x_ThrowException("CDll::Unload");
    }
    delete m_Handle;
    m_Handle = 0;
}

// Loads the library first if needed, so it can throw. A missing symbol does not throw but gives
// null data, which TryCandidate tests.
CDll::TEntryPoint CDll::GetEntryPoint(const std::string& name)
{
    Load();
    TEntryPoint ep;
    ep.data = dlsym(m_Handle->handle, name.c_str());
    return ep;
}


//////////////////////////////////////////////////////////////////////////////
// CDllResolver

CDllResolver::CDllResolver(const std::string& entry_point_name,
                           CDll::EAutoUnload unload)
    : m_EntryPointNames(1, entry_point_name), m_AutoUnloadDll(unload)
{
}

CDllResolver::CDllResolver(const std::vector<std::string>& entry_point_names,
                           CDll::EAutoUnload unload)
    : m_EntryPointNames(entry_point_names), m_AutoUnloadDll(unload)
{
}

CDllResolver::~CDllResolver(void)
{
    try {
        Unload();
    }
    catch (CException& e) {
        CExceptionReporter::ReportDefaultEx(118, 3, DIAG_COMPILE_INFO,
                                            "CDllResolver destructor", e);
    }
}

// Returns true if at least one entry point name resolves in the file, and then records all that
// did.
bool CDllResolver::TryCandidate(const std::string& file_name,
                                const std::string& driver_name)
{
    try {
        // Without fCompleteName the file name is used as given. With fKeepLoaded, destroying the
        // CDll does not close the library, so each close has to be explicit.
        std::unique_ptr<CDll> dll(new CDll(file_name, CDll::fLoadAtCreation
                                           | CDll::fKeepLoaded));
        SResolvedEntry entry(dll.get());
        std::string base;
        CDirEntry::SplitPath(dll->GetName(), 0, &base, 0);
        for (const std::string& tmpl : m_EntryPointNames) {
            // For "/opt/libfoo.so" the template "Init_${basename}" gives "Init_libfoo". With no
            // driver name, "${driver}" stays in the text as it is.
            std::string name = NStr::Replace(tmpl, "${basename}", base);
            if ( !driver_name.empty() ) {
                name = NStr::Replace(name, "${driver}", driver_name);
            }
            if (name.empty()) {
                continue;
            }
            CDll::TEntryPoint ep = dll->GetEntryPoint(name);
            if (ep.data) {
                entry.entry_points.push_back(SNamedEntryPoint(name, ep));
            }
        }
        if (entry.entry_points.empty()) {
            dll->Unload();
            return false;
        }
        // Ownership passes to m_ResolvedEntries through the raw pointer stored in the entry.
        dll.release();
        m_ResolvedEntries.push_back(entry);
        return true;
    }
    catch (CCoreException& e) {
        // Only library errors reject the candidate; other core errors go on to the caller.
        if (e.GetErrCode() != CCoreException::eDll) {
            throw;
        }
        CExceptionReporter::ReportDefaultEx(118, 2, DIAG_COMPILE_INFO,
                                            "CDllResolver::TryCandidate() failed",
                                            e);
        return false;
    }
}

void CDllResolver::x_AddExtraDllPath(std::vector<std::string>& paths,
                                     TExtraPathFlags which)
{
    // Worked out whatever the flags are, because "$ORIGIN" in the run path needs it too.
    std::string app_dir;
    {
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        CVornApplication* app = CVornApplication::Instance();
        if (app) {
            CDirEntry::SplitPath(app->GetArguments().GetProgramName(eLinks_Ignore),
                                 &app_dir, 0, 0);
        }
    }
    if ((which & fExtraPathProgramDir)  &&  !app_dir.empty()) {
        paths.push_back(app_dir);
    }
    if (which & fExtraPathLibraryPath) {
        const char* lib = getenv("LD_LIBRARY_PATH");
        if (lib  &&  *lib) {
            NStr::Split(lib, ":", paths, 0);
        }
    }
    if (which & fExtraPathRunpath) {
        const char* runpath = VORN_GetRunpath();
        if (runpath  &&  *runpath) {
            std::vector<std::string> pieces;
            NStr::Split(runpath, ":", pieces, 0);
            for (const std::string& p : pieces) {
                // "$ORIGIN/../lib" with the program in "/opt/app/bin/" becomes
                // "/opt/app/bin/../lib". Such a piece is dropped when the program directory is
                // unknown.
                if (p.find("$ORIGIN") == std::string::npos) {
                    paths.push_back(p);
                } else if ( !app_dir.empty() ) {
                    paths.push_back(NStr::Replace(
                        p, "$ORIGIN", CDirEntry::DeleteTrailingPathSeparator(app_dir)));
                }
            }
        }
    }
}

void CDllResolver::FindCandidates(const std::vector<std::string>& paths,
                                  const std::vector<std::string>& masks,
                                  TExtraPathFlags extra_path,
                                  const std::string& driver_name)
{
    // The caller's directories come first, so their libraries are tried and recorded before those
    // from the extra paths.
    std::vector<std::string> all(paths);
    x_AddExtraDllPath(all, extra_path);
    std::vector<std::string> dirs;
    for (const std::string& d : all) {
        if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) {
            dirs.push_back(CDirEntry::DeleteTrailingPathSeparator(d));
        }
    }
    std::vector<std::string> candidates;
    for (const std::string& d : dirs) {
        for (const auto& e : CDir(d).GetEntries(masks, CDir::fEntriesSkipDots)) {
            // Links are followed, so a link to a directory is skipped while a link to a library
            // file is kept.
            if ( !e->IsDir(eLinks_Follow) ) {
                candidates.push_back(e->GetPath());
            }
        }
    }
    for (const std::string& c : candidates) {
        // The result is ignored on purpose: one rejected file does not end the search.
        TryCandidate(c, driver_name);
    }
}

void CDllResolver::Unload(void)
{
    while ( !m_ResolvedEntries.empty() ) {
        CDll* dll = m_ResolvedEntries.front().dll;
        // The entry is removed before the close, so if that throws, no entry is left pointing to
        // the CDll that the unique_ptr deletes.
        m_ResolvedEntries.erase(m_ResolvedEntries.begin());
        std::unique_ptr<CDll> owned(dll);
        if (m_AutoUnloadDll == CDll::eUnloadOnDestroy) {
            dll->Unload();
        }
    }
}

} // namespace vorn
