#ifndef CORELIB___VORNDLL__HPP
#define CORELIB___VORNDLL__HPP

/// @file vorndll.hpp
/// Shared libraries loaded at run time, and a resolver that finds the
/// libraries holding given entry points.

#include <corelib/vornexpt.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct SDllHandle;

class CDll
{
public:
    enum EFlags {
        fLoadAtCreation  = 0x2,
        fLoadOnDemand    = 0x4,
        fUnloadOnDestroy = 0x8,
        fKeepLoaded      = 0x10,
        fCompleteName    = 0x20,
        fNameAsGiven     = 0x40,
        fGlobalSymbols   = 0x80,
        fLocalSymbols    = 0x100,
        fDefault         = fLoadOnDemand | fUnloadOnDestroy | fNameAsGiven
                           | fGlobalSymbols
    };
    typedef unsigned int TFlags;
    enum ELoad       { eLoadAtCreation = fLoadAtCreation, eLoadOnDemand = fLoadOnDemand };
    enum EAutoUnload { eUnloadOnDestroy = fUnloadOnDestroy, eKeepLoaded = fKeepLoaded };
    enum EBasename   { eCompleteName = fCompleteName, eNameAsGiven = fNameAsGiven };

    /// An entry point: a function or a data address; null when absent.
    union TEntryPoint {
        void (*func)(void);
        void* data;
    };

    explicit CDll(const std::string& name, TFlags flags = fDefault);
    CDll(const std::string& path, const std::string& name,
         TFlags flags = fDefault);
    CDll(const std::string& name, ELoad when_to_load,
         EAutoUnload auto_unload = eUnloadOnDestroy,
         EBasename treat_as = eNameAsGiven);
    CDll(const std::string& path, const std::string& name, ELoad when_to_load,
         EAutoUnload auto_unload = eUnloadOnDestroy,
         EBasename treat_as = eNameAsGiven);
    ~CDll(void);

    void Load(void);
    void Unload(void);
    bool IsLoaded(void) const { return m_Handle != 0; }
    TEntryPoint GetEntryPoint(const std::string& name);
    const std::string& GetName(void) const { return m_Name; }

private:
    CDll(const CDll&) = delete;
    CDll& operator=(const CDll&) = delete;
    void x_Init(const std::string& path, const std::string& name, TFlags flags);
    [[noreturn]] void x_ThrowException(const std::string& what);

    std::string m_Name;
    SDllHandle* m_Handle;
    TFlags      m_Flags;
};


class CDllResolver
{
public:
    struct SNamedEntryPoint {
        SNamedEntryPoint(const std::string& n, CDll::TEntryPoint ep)
            : name(n), entry_point(ep) {}
        std::string       name;
        CDll::TEntryPoint entry_point;
    };
    struct SResolvedEntry {
        explicit SResolvedEntry(CDll* dll_ptr = 0) : dll(dll_ptr) {}
        CDll*                         dll;
        std::vector<SNamedEntryPoint> entry_points;
    };
    typedef std::vector<SResolvedEntry> TEntries;
    enum EExtraPath {
        fExtraPathProgramDir  = 1,
        fExtraPathRunpath     = 2,
        fExtraPathLibraryPath = 4,
        fExtraPathAll         = 7
    };
    typedef int TExtraPathFlags;

    CDllResolver(const std::string& entry_point_name,
                 CDll::EAutoUnload unload = CDll::eKeepLoaded);
    CDllResolver(const std::vector<std::string>& entry_point_names,
                 CDll::EAutoUnload unload = CDll::eKeepLoaded);
    ~CDllResolver(void);

    bool TryCandidate(const std::string& file_name,
                      const std::string& driver_name = std::string());
    void FindCandidates(const std::vector<std::string>& paths,
                        const std::vector<std::string>& masks,
                        TExtraPathFlags extra_path = fExtraPathAll,
                        const std::string& driver_name = std::string());
    TEntries& GetResolvedEntries(void) { return m_ResolvedEntries; }
    const TEntries& GetResolvedEntries(void) const { return m_ResolvedEntries; }
    void Unload(void);

    /// Appends the directories the flags choose.
    static void x_AddExtraDllPath(std::vector<std::string>& paths,
                                  TExtraPathFlags which);

private:
    CDllResolver(const CDllResolver&) = delete;
    CDllResolver& operator=(const CDllResolver&) = delete;

    std::vector<std::string> m_EntryPointNames;
    TEntries                 m_ResolvedEntries;
    CDll::EAutoUnload        m_AutoUnloadDll;
};

} // namespace vorn

#endif // CORELIB___VORNDLL__HPP
