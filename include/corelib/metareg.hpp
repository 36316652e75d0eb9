#ifndef CORELIB___METAREG__HPP
#define CORELIB___METAREG__HPP

/// @file metareg.hpp
/// Finding configuration files and a process-wide cache of those loaded.

#include <corelib/vornreg.hpp>

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace vorn {

class CMetaRegistry
{
public:
    enum ENameStyle {
        eStyle_Exact    = 0,   ///< the name as given
        eStyle_IniFile  = 1,   ///< name.ini, then with extensions stripped
        eStyle_HiddenRc = 2    ///< .namerc
    };
    enum EFlags {
        fNoCache       = 0x1,
        fForceReload   = 0x6,   ///< both bits are needed
        fMergeContents = 0x8
    };
    typedef int TFlags;
    typedef IRegistry::TFlags TRegFlags;

    struct SEntry {
        SEntry(void) : flags(0), registry_flags(0), mod_time(0), size(0) {}
        /// Re-read the file when it changed (or always with fForceReload).
        bool Reload(TFlags reload_flags = 0);

        std::string       file_path;     ///< absolute path; empty: not found
        TFlags            flags;
        TRegFlags         registry_flags;
        CRef<IRWRegistry> registry;      ///< null: not loaded
        std::time_t       mod_time;
        std::int64_t      size;

    private:
        void x_Read(std::istream& ifs, TFlags reload_flags,
                    const std::string& dir);
    };

    static CMetaRegistry& Instance(void);

    /// Find `name` and read it into `reg` (a new application registry when
    /// null); `path` is a directory tried first for a relative name.
    static SEntry Load(const std::string& name, ENameStyle style = eStyle_IniFile,
                       TFlags flags = 0, TRegFlags reg_flags = 0,
                       IRWRegistry* reg = 0,
                       const std::string& path = std::string());

    static bool Reload(const std::string& path, IRWRegistry& reg,
                       TFlags flags = 0, TRegFlags reg_flags = 0);

    /// The default directories searched for a bare name.
    static void GetDefaultSearchPath(std::vector<std::string>& path);

    /// The absolute path of the file found, or empty.
    std::string x_FindRegistry(const std::string& name, ENameStyle style,
                               const std::string& path = std::string()) const;

    CMetaRegistry(void);
    ~CMetaRegistry(void);

private:
    struct SKey {
        SKey(const std::string& n, ENameStyle s, TFlags f, TRegFlags rf)
            : name(n), style(s), flags(f), reg_flags(rf) {}
        bool operator<(const SKey& k) const;
        std::string name;
        ENameStyle  style;
        TFlags      flags;
        TRegFlags   reg_flags;
    };

    const SEntry& x_Load(const std::string& name, ENameStyle style,
                         TFlags flags, TRegFlags reg_flags, IRWRegistry* reg,
                         const std::string& name0, ENameStyle style0,
                         SEntry& scratch_entry, const std::string& path);
    bool x_Reload(const std::string& path, IRWRegistry& reg, TFlags flags,
                  TRegFlags reg_flags);

    std::vector<SEntry>    m_Contents;
    std::vector<std::string> m_SearchPath;
    std::map<SKey, size_t> m_Index;
    mutable CMutex         m_Mutex;

    friend struct SEntry;
};

} // namespace vorn

#endif // CORELIB___METAREG__HPP
