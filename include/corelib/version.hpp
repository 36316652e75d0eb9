/*
 * Holds version triples with an optional name and gathers a program's own version, its components'
 * versions and its build details into one printable record. A triple comes from numbers or from
 * text and can be matched against another triple, where -1 stands for a number that was not given.
 * CComponentVersionInfo adds a component name to a triple and overrides its printing. CVersion
 * keeps its records by pointer, so a derived record prints in its own way, and a flag mask is
 * passed to each of its print calls. The C functions at the end handle build settings and paths
 * apart from these classes.
 */
#ifndef CORELIB___VERSION__HPP
#define CORELIB___VERSION__HPP

/// @file version.hpp
/// Version numbers: parsing, comparison and printing as text, XML or JSON.

#include <corelib/vornobj.hpp>

#include <string>
#include <vector>

namespace vorn {

/// A major, minor and patch number with an optional name; -1 means unset.
class CVersionInfo
{
public:
    enum EVersionFlags {
        kVersionZero     = 0,
        kVersionWildcard = 1
    };
    // The values rise from no match to a full one, so two results can be ranked with a plain
    // comparison; keep that order when adding a value.
    enum EVersionMatch {
        eMatch_None        = 0,
        eMatch_Conditional = 1,
        eMatch_Backward    = 2,
        eMatch_Full        = 3
    };

    CVersionInfo(void);
    // Leaving out the patch level means 0, not unset: (2, 3) is 2.3.0, while an open patch level
    // has to be passed as -1.
    CVersionInfo(int ver_major, int ver_minor, int patch_level = 0,
                 const std::string& name = std::string());
    /// Parses `version`; throws CStringException "Invalid version format".
    explicit CVersionInfo(const std::string& version,
                          const std::string& name = std::string());
    explicit CVersionInfo(EVersionFlags flags);
    CVersionInfo(const CVersionInfo& version);
    /// Copies the numbers; the name stays.
    CVersionInfo& operator=(const CVersionInfo& version);
    // Virtual because CVersion holds records through CVersionInfo pointers, and deleting a derived
    // record that way needs it.
    virtual ~CVersionInfo(void);

    void FromStr(const std::string& version);
    void SetVersion(int ver_major, int ver_minor, int patch_level = 0);

    virtual std::string Print(void) const;
    virtual std::string PrintXml(void) const;
    virtual std::string PrintJson(void) const;

    int GetMajor(void) const { return m_Major; }
    int GetMinor(void) const { return m_Minor; }
    int GetPatchLevel(void) const { return m_PatchLevel; }
    const std::string& GetName(void) const { return m_Name; }

    EVersionMatch Match(const CVersionInfo& version_info) const;
    // Looks at the major number alone: -1 there counts as any version whatever the others hold,
    // while 2 with minor and patch -1 does not.
    bool IsAny(void) const { return m_Major == -1; }

protected:
    // Signed, since -1 marks an unset number. In a plain comparison -1 sorts below 0, so test for
    // it before ranking two versions.
    int         m_Major;
    int         m_Minor;
    int         m_PatchLevel;
    std::string m_Name;
};

/// True (and the best numbers updated) when `candidate` beats them.
bool IsBetterVersion(const CVersionInfo& wanted, const CVersionInfo& candidate,
                     int& best_major, int& best_minor, int& best_patch_level);

/// Split a version line into the program name and its version.
void ParseVersionString(const std::string& vstr, std::string* program_name,
                        CVersionInfo* ver);


/// The version of a named component.
class CComponentVersionInfo : public CVersionInfo
{
public:
    CComponentVersionInfo(const std::string& component_name, int ver_major,
                          int ver_minor, int patch_level = 0,
                          const std::string& ver_name = std::string());
    CComponentVersionInfo(const std::string& component_name,
                          const std::string& version,
                          const std::string& ver_name = std::string());
    CComponentVersionInfo(const CComponentVersionInfo& version);
    CComponentVersionInfo& operator=(const CComponentVersionInfo& version);

    const std::string& GetComponentName(void) const { return m_ComponentName; }

    // These are reached through a base pointer or reference too, but copying a component into a
    // plain CVersionInfo by value loses them and the component name.
    std::string Print(void) const override;
    std::string PrintXml(void) const override;
    std::string PrintJson(void) const override;

private:
    std::string m_ComponentName;
};


/// Build date and tag.
struct SBuildInfo
{
    /// The date of this build, and no tag.
    SBuildInfo(void);
    std::string PrintXml(void) const;
    std::string PrintJson(void) const;

    std::string date;
    std::string tag;
};


/// A program's version with its components and build information.
class CVersion : public CObject
{
public:
    // Single bits to be joined with |, for example version and components give 0x03. The six named
    // bits add up to 0x3F; 0xFF also sets 0x40 and 0x80, so a new flag on either would be on by
    // default.
    enum EPrintFlags {
        fPrintVersion        = 0x01,
        fPrintComponents     = 0x02,
        fPrintPackageShort   = 0x04,
        fPrintPackageFull    = 0x08,
        fPrintBuildInfo      = 0x10,
        fPrintBuildSignature = 0x20,
        fPrintEverything     = 0xFF
    };
    typedef int TPrintFlags;

    CVersion(const SBuildInfo& build_info = SBuildInfo());
    CVersion(const CVersionInfo& version,
             const SBuildInfo& build_info = SBuildInfo());
    /// Takes over the source's version records.
    CVersion(const CVersion& version);
    ~CVersion(void);

    void SetVersionInfo(int ver_major, int ver_minor, int patch_level = 0,
                        const std::string& ver_name = std::string());
    // No default arguments here, so calls with two to four arguments still resolve to the overload
    // above.
    void SetVersionInfo(int ver_major, int ver_minor, int patch_level,
                        const std::string& ver_name,
                        const SBuildInfo& build_info);
    /// Takes ownership of `version`.
    void SetVersionInfo(CVersionInfo* version);
    void SetVersionInfo(CVersionInfo* version, const SBuildInfo& build_info);

    // Refers to the held record itself, not a copy, so the reference must not be used after that
    // record is deleted.
    const CVersionInfo& GetVersionInfo(void) const { return *m_VersionInfo; }
    const SBuildInfo& GetBuildInfo(void) const { return m_BuildInfo; }

    void AddComponentVersion(const std::string& component_name, int ver_major,
                             int ver_minor, int patch_level = 0,
                             const std::string& ver_name = std::string());
    /// Takes ownership of `component`.
    void AddComponentVersion(CComponentVersionInfo* component);

    static std::string  GetPackageName(void);
    static CVersionInfo GetPackageVersion(void);
    static std::string  GetPackageConfig(void);

    std::string Print(const std::string& appname,
                      TPrintFlags flags = fPrintEverything) const;
    std::string PrintXml(const std::string& appname,
                         TPrintFlags flags = fPrintEverything) const;
    std::string PrintJson(const std::string& appname,
                          TPrintFlags flags = fPrintEverything) const;

private:
    // Memberwise assignment would leave two objects pointing at the same records, with both
    // ownership flags copied.
    CVersion& operator=(const CVersion&) = delete;

    CVersionInfo* m_VersionInfo;
    bool          m_OwnsVersion;
    // The pointers are raw, so destroying or clearing the vector does not delete the components.
    std::vector<std::pair<CComponentVersionInfo*, bool> > m_Components;
    SBuildInfo    m_BuildInfo;
};

} // namespace vorn

/// Build-configuration texts.
extern "C" {
// C linkage gives these functions unmangled names, so none of them can be overloaded.
const char* VORN_GetDefaultRunpath(void);
const char* VORN_GetRunpath(void);
void        VORN_SetRunpath(const char* runpath);
const char* VORN_GetDefaultSybasePath(void);
const char* VORN_GetSybasePath(void);
void        VORN_SetSybasePath(const char* path);
const char* VORN_GetBuildFeatures(void);
double      VORN_GetCheckTimeoutMult(void);
}

#endif // CORELIB___VERSION__HPP
