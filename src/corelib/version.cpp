/*
 * Reads version texts into major, minor and patch numbers, compares them, and prints them as plain
 * text, XML or JSON. Parsing narrows down in steps: ParseVersionString() finds where the number
 * starts, FromStr() hands it to the strict converter, and malformed text ends in a
 * CStringException. CVersion gathers one version, a list of components and build data, and its
 * print methods build each section chosen by the flags from the output of those parts. A negative
 * number stands for "not set" throughout. The C functions at the end serve process-wide settings
 * kept in atomics.
 */
#include <corelib/version.hpp>
#include <corelib/vornstr.hpp>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef VORN_BUILD_RUNPATH
#  define VORN_BUILD_RUNPATH ""
#endif
#ifndef VORN_BUILD_SIGNATURE
#  define VORN_BUILD_SIGNATURE "unknown"
#endif
#ifndef VORN_PACKAGE_VERSION_MAJOR
// All three numbers hang on the MAJOR macro alone: a build that defines it must define MINOR and
// PATCH too, or GetPackageVersion() does not compile.
#  define VORN_PACKAGE_VERSION_MAJOR 1
#  define VORN_PACKAGE_VERSION_MINOR 0
#  define VORN_PACKAGE_VERSION_PATCH 0
#endif

namespace vorn {

// Does not return. Callers rely on that and carry on without a return of their own after a failed
// check.
static void s_ThrowFormat(const char* msg)
{
    throw CStringException(DIAG_COMPILE_INFO, 0, CStringException::eFormat,
                           msg, 0);
}

// One number of a version text: digits read by strtol, never negative.
static int s_ReadNumber(const char*& p)
{
    char* end = 0;
    errno = 0;
    long v = strtol(p, &end, 10);
    int n = (int) v;
    if (n < 0) {
        s_ThrowFormat("Invalid version format");
    }
    // Moves the caller's pointer to the first character not read, which is how the converter steps
    // from number to number. If there are no digits, strtol returns 0 and the pointer stays put.
    p = end;
    return n;
}

static void s_ConvertVersionInfo(const char* str, int& major, int& minor,
                                 int& patch)
{
    const char* p = str;
    // Also rejects an empty text, a leading blank and a sign, the last two of which strtol would
    // accept.
    if ( !isdigit((unsigned char) *p) ) {
        s_ThrowFormat("Invalid version format");
    }
    int ma = s_ReadNumber(p);
    // p[1] is read only when *p is a dot, so the check cannot run past the terminator.
    if (*p != '.'  ||  !isdigit((unsigned char) p[1])) {
        s_ThrowFormat("Invalid version format");
    }
    ++p;
    int mi = s_ReadNumber(p);
    int pa = 0;
    if (*p == '.') {
        ++p;
        // A missing number after the second dot counts as zero: "1.2." gives 1.2.0.
        pa = s_ReadNumber(p);
    } else if (*p != '\0') {
        s_ThrowFormat("Invalid version format");
    }
    // Written only after the whole text has passed, so the caller's values stay as they were when
    // parsing throws.
    major = ma;
    minor = mi;
    patch = pa;
}


//////////////////////////////////////////////////////////////////////////////
// CVersionInfo

CVersionInfo::CVersionInfo(void)
    : m_Major(-1), m_Minor(-1), m_PatchLevel(-1)
{
}

// The numbers are taken unchecked; a negative one means that part is not set.
CVersionInfo::CVersionInfo(int ver_major, int ver_minor, int patch_level,
                           const std::string& name)
    : m_Major(ver_major), m_Minor(ver_minor), m_PatchLevel(patch_level),
      m_Name(name)
{
}

CVersionInfo::CVersionInfo(const std::string& version, const std::string& name)
    : m_Major(-1), m_Minor(-1), m_PatchLevel(-1)
{
    // Sets the numbers only. A name inside the text, as in "1.2.3 (x)", is not picked up; it has
    // to come through `name`.
    FromStr(version);
    if ( !name.empty() ) {
        m_Name = name;
    }
}

CVersionInfo::CVersionInfo(EVersionFlags flags)
{
    // Any flag other than kVersionZero gives -1 in all three parts. IsBetterVersion() reads -1 in
    // the wanted major or minor as "no preference".
    int v = flags == kVersionZero ? 0 : -1;
    m_Major = m_Minor = m_PatchLevel = v;
}

CVersionInfo::CVersionInfo(const CVersionInfo& v)
    : m_Major(v.m_Major), m_Minor(v.m_Minor), m_PatchLevel(v.m_PatchLevel),
      m_Name(v.m_Name)
{
}

CVersionInfo& CVersionInfo::operator=(const CVersionInfo& v)
{
    m_Major = v.m_Major;
    m_Minor = v.m_Minor;
    m_PatchLevel = v.m_PatchLevel;
    return *this;
}

CVersionInfo::~CVersionInfo(void)
{
}

// Parses into locals first, so the object keeps its old numbers if the text is malformed. The name
// is not touched.
void CVersionInfo::FromStr(const std::string& version)
{
    int ma, mi, pa;
    s_ConvertVersionInfo(version.c_str(), ma, mi, pa);
    SetVersion(ma, mi, pa);
}

void CVersionInfo::SetVersion(int ver_major, int ver_minor, int patch_level)
{
    m_Major = ver_major;
    m_Minor = ver_minor;
    m_PatchLevel = patch_level;
}

// Without a major number the result is empty, even if a name is set. A missing minor prints as 0
// while a missing patch level is left out: 2, -1, -1 with the name "x" gives "2.0 (x)".
std::string CVersionInfo::Print(void) const
{
    if (m_Major < 0) {
        return std::string();
    }
    std::string s = NStr::IntToString(m_Major) + "."
        + NStr::IntToString(m_Minor < 0 ? 0 : m_Minor);
    if (m_PatchLevel >= 0) {
        s += "." + NStr::IntToString(m_PatchLevel);
    }
    if ( !m_Name.empty() ) {
        s += " (" + m_Name + ")";
    }
    return s;
}

// Starts with a blank so that attributes can be appended straight to a tag name or to each other.
// Only the value is escaped, so `name` must already be a valid attribute name.
static std::string s_XmlAttr(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + NStr::XmlEncode(value) + "\"";
}

// Writes the value as a quoted string, numbers included: "major": "2". Adds no separator; that is
// up to the caller.
static std::string s_JsonText(const char* name, const std::string& value)
{
    return std::string("\"") + name + "\": \"" + NStr::JsonEncode(value) + "\"";
}

std::string CVersionInfo::PrintXml(void) const
{
    std::string s = "<version_info";
    if (m_Major >= 0) {
        s += s_XmlAttr("major", NStr::IntToString(m_Major));
        s += s_XmlAttr("minor", NStr::IntToString(m_Minor < 0 ? 0 : m_Minor));
        if (m_PatchLevel >= 0) {
            s += s_XmlAttr("patch_level", NStr::IntToString(m_PatchLevel));
        }
    }
    // Unlike in Print(), a name is written even when there is no major number.
    if ( !m_Name.empty() ) {
        s += s_XmlAttr("name", m_Name);
    }
    return s + "/>\n";
}

std::string CVersionInfo::PrintJson(void) const
{
    // Collected in a list first so that Join() puts commas only between the members that are
    // present; with nothing set the result is "{}".
    std::vector<std::string> m;
    if (m_Major >= 0) {
        m.push_back(s_JsonText("major", NStr::IntToString(m_Major)));
        m.push_back(s_JsonText("minor",
                               NStr::IntToString(m_Minor < 0 ? 0 : m_Minor)));
        if (m_PatchLevel >= 0) {
            m.push_back(s_JsonText("patch_level",
                                   NStr::IntToString(m_PatchLevel)));
        }
    }
    if ( !m_Name.empty() ) {
        m.push_back(s_JsonText("name", m_Name));
    }
    return "{" + NStr::Join(m, ", ") + "}";
}

// Rates this version against the required one, `v`; names play no part. Against 2.3.4, version
// 2.5.0 is eMatch_Backward (newer minor), 2.3.1 is eMatch_Conditional (same minor, older patch),
// and 2.2.9 or 3.3.4 is eMatch_None.
CVersionInfo::EVersionMatch CVersionInfo::Match(const CVersionInfo& v) const
{
    if (m_Major != v.m_Major) {
        return eMatch_None;
    }
    if (m_Minor < v.m_Minor) {
        return eMatch_None;
    }
    if (m_Minor > v.m_Minor) {
        return eMatch_Backward;
    }
    if (m_PatchLevel == v.m_PatchLevel) {
        return eMatch_Full;
    }
    return m_PatchLevel > v.m_PatchLevel ? eMatch_Backward : eMatch_Conditional;
}

// The best_* arguments carry the best candidate so far from call to call. They are overwritten
// with the candidate's numbers exactly when the function returns true.
bool IsBetterVersion(const CVersionInfo& wanted, const CVersionInfo& cand,
                     int& best_major, int& best_minor, int& best_patch_level)
{
    int M = cand.GetMajor(), m = cand.GetMinor(), p = cand.GetPatchLevel();
    // Returns true so that each branch can record the candidate and leave in one statement.
    auto take = [&]() {
        best_major = M;
        best_minor = m;
        best_patch_level = p;
        return true;
    };
    if (wanted.GetMajor() == -1) {
        if (M > best_major) {
            return take();
        }
    } else if (M != wanted.GetMajor()) {
        return false;
    }
    if (wanted.GetMinor() == -1) {
        if (m > best_minor) {
            return take();
        }
    } else {
        if (m < wanted.GetMinor()) {
            return false;
        }
        if (m > wanted.GetMinor()) {
            return take();
        }
    }
    // Reached with an equal minor, for instance, where the patch level decides: wanted 2.3,
    // candidate 2.3.7 and a best patch level of 4 takes the candidate.
    return p > best_patch_level ? take() : false;
}

static bool s_IsSpace(char c)
{
    // The cast matters: isspace() is undefined for negative values, which a plain char above 127
    // can become.
    return isspace((unsigned char) c) != 0;
}

// The program name: the text before `pos` with trailing blanks dropped,
// taken only when at least two characters remain.
static void s_TakeName(const std::string& vstr, size_t pos, std::string* name)
{
    std::string n = NStr::TruncateSpaces(vstr.substr(0, pos), NStr::eTrunc_Trailing);
    if (n.size() >= 2  &&  name) {
        *name = n;
    }
}

// Tries the forms in a fixed order: a name in parentheses, a marker word, a bare number, and at
// last a text that is only a name. `program_name` may be null, `ver` may not.
void ParseVersionString(const std::string& vstr, std::string* program_name,
                        CVersionInfo* ver)
{
    if (vstr.empty()) {
        s_ThrowFormat("Version string is empty");
    }
    // Cleared up front, so a form that finds no usable name leaves it empty rather than stale.
    if (program_name) {
        program_name->clear();
    }
    // Used for searching only. Positions found here are applied to `vstr`, so both must match byte
    // for byte.
    std::string lower = vstr;
    NStr::ToLower(lower);
    size_t paren = vstr.find('(');
    if (paren != std::string::npos) {
        size_t close = vstr.find(')', paren);
        if (close == std::string::npos) {
            s_ThrowFormat("Version string format error");
        }
        if (program_name) {
            *program_name = NStr::TruncateSpaces(
                vstr.substr(paren + 1, close - paren - 1));
        }
        // Takes "1.2.3 (Tool)": the name was cut out above, and the converter reads the numbers
        // from the front and ignores what follows the patch level.
        ver->FromStr(vstr);
        return;
    }
    // "version" has to come before "ver", which would otherwise match its first letters and leave
    // "sion 1.2" to be parsed as a number.
    static const char* kMarkers[] = { "version", "v.", "ver" };
    for (const char* marker : kMarkers) {
        size_t pos = lower.find(marker);
        if (pos == std::string::npos) {
            continue;
        }
        s_TakeName(vstr, pos, program_name);
        size_t p = pos + strlen(marker);
        // Skips the dot and blanks behind the marker: "Foo ver. 2.1.0" yields the name "Foo" and
        // the text "2.1.0".
        while (p < vstr.size()  &&  (vstr[p] == '.'  ||  s_IsSpace(vstr[p]))) {
            ++p;
        }
        // If nothing follows the marker, this passes an empty text and FromStr() throws.
        ver->FromStr(vstr.substr(p));
        return;
    }
    size_t start = std::string::npos;
    // Leading digits count as the version only when a dot follows. In "2020 Tool 1.4" they do not,
    // so the search below goes on to "1.4" and the name becomes "2020 Tool".
    if (isdigit((unsigned char) vstr[0])) {
        size_t d = 0;
        while (d < vstr.size()  &&  isdigit((unsigned char) vstr[d])) ++d;
        if (d < vstr.size()  &&  vstr[d] == '.') {
            start = 0;
        }
    }
    if (start == std::string::npos) {
        // Starts at 1 because it looks back one character. The first digit after a blank wins:
        // "Tool 2.10.0" stops at index 5 and takes "Tool" as the name.
        for (size_t i = 1; i < vstr.size(); ++i) {
            if (isdigit((unsigned char) vstr[i])  &&  s_IsSpace(vstr[i - 1])) {
                start = i;
                s_TakeName(vstr, i - 1, program_name);
                break;
            }
        }
    }
    // No number at all: the whole text is the name, and the version becomes 0.0.0 rather than "not
    // set". A text of blanks only is an error.
    if (start == std::string::npos) {
        ver->SetVersion(0, 0, 0);
        std::string name = NStr::TruncateSpaces(vstr);
        if (name.empty()) {
            s_ThrowFormat("Version string is empty");
        }
        if (program_name) {
            *program_name = name;
        }
        return;
    }
    // The number still has to satisfy the converter, so "Tool 7" throws for want of a minor part.
    ver->FromStr(vstr.substr(start));
}


//////////////////////////////////////////////////////////////////////////////
// CComponentVersionInfo

CComponentVersionInfo::CComponentVersionInfo(const std::string& component,
                                             int ver_major, int ver_minor,
                                             int patch_level,
                                             const std::string& ver_name)
    : CVersionInfo(ver_major, ver_minor, patch_level, ver_name),
      m_ComponentName(component)
{
}

// Throws, through the base constructor, when `version` is malformed.
CComponentVersionInfo::CComponentVersionInfo(const std::string& component,
                                             const std::string& version,
                                             const std::string& ver_name)
    : CVersionInfo(version, ver_name), m_ComponentName(component)
{
}

CComponentVersionInfo::CComponentVersionInfo(const CComponentVersionInfo& v)
    : CVersionInfo(v), m_ComponentName(v.m_ComponentName)
{
}

CComponentVersionInfo&
CComponentVersionInfo::operator=(const CComponentVersionInfo& v)
{
    CVersionInfo::operator=(v);
    m_ComponentName = v.m_ComponentName;
    return *this;
}

std::string CComponentVersionInfo::Print(void) const
{
    return m_ComponentName + ": " + CVersionInfo::Print();
}

std::string CComponentVersionInfo::PrintXml(void) const
{
    // The base method is named explicitly, as a plain PrintXml() would call this one again without
    // end. The version element ends up nested inside the component element.
    return "<component" + s_XmlAttr("name", m_ComponentName) + ">\n"
        + CVersionInfo::PrintXml() + "</component>\n";
}

std::string CComponentVersionInfo::PrintJson(void) const
{
    return "{ " + s_JsonText("name", m_ComponentName)
        + ", \"version_info\": " + CVersionInfo::PrintJson() + "}";
}


//////////////////////////////////////////////////////////////////////////////
// SBuildInfo

SBuildInfo::SBuildInfo(void)
    : date(__DATE__ " " __TIME__)
{
}

// Empty fields are left out instead of being printed as empty attributes.
std::string SBuildInfo::PrintXml(void) const
{
    std::string s = "<build_info";
    if ( !date.empty() ) s += s_XmlAttr("date", date);
    if ( !tag.empty() )  s += s_XmlAttr("tag", tag);
    return s + "/>\n";
}

std::string SBuildInfo::PrintJson(void) const
{
    std::vector<std::string> m;
    if ( !date.empty() ) m.push_back(s_JsonText("date", date));
    if ( !tag.empty() )  m.push_back(s_JsonText("tag", tag));
    return "{" + NStr::Join(m, ", ") + "}";
}


//////////////////////////////////////////////////////////////////////////////
// CVersion

CVersion::CVersion(const SBuildInfo& build_info)
    : m_VersionInfo(new CVersionInfo(0, 0, 0)), m_OwnsVersion(true),
      m_BuildInfo(build_info)
{
}

// Works on its own heap copy, so the caller's object need not live on.
CVersion::CVersion(const CVersionInfo& version, const SBuildInfo& build_info)
    : m_VersionInfo(new CVersionInfo(version)), m_OwnsVersion(true),
      m_BuildInfo(build_info)
{
}

// Copies pointers, not objects, and moves ownership from the source to the copy. The flags are
// copied before the body clears them in the source, so each object keeps at most one owner. The
// source can still print its data afterwards, but only while the copy exists and still holds those
// objects.
CVersion::CVersion(const CVersion& v)
    : CObject(),
      m_VersionInfo(v.m_VersionInfo), m_OwnsVersion(v.m_OwnsVersion),
      m_Components(v.m_Components), m_BuildInfo(v.m_BuildInfo)
{
    // The cast is needed because the source, though passed as const, has to give up its ownership
    // flags.
    CVersion& src = const_cast<CVersion&>(v);
    src.m_OwnsVersion = false;
    for (auto& c : src.m_Components) {
        c.second = false;
    }
}

CVersion::~CVersion(void)
{
    // Frees only what is flagged as owned; entries handed over to a copy are deleted by that copy.
    for (auto& c : m_Components) {
        if (c.second) {
            delete c.first;
        }
    }
    if (m_OwnsVersion) {
        delete m_VersionInfo;
    }
}

void CVersion::SetVersionInfo(int ver_major, int ver_minor, int patch_level,
                              const std::string& ver_name)
{
    SetVersionInfo(new CVersionInfo(ver_major, ver_minor, patch_level,
                                    ver_name));
}

void CVersion::SetVersionInfo(int ver_major, int ver_minor, int patch_level,
                              const std::string& ver_name,
                              const SBuildInfo& build_info)
{
    SetVersionInfo(ver_major, ver_minor, patch_level, ver_name);
    m_BuildInfo = build_info;
}

// Takes ownership of `version`, which must come from new and must not be null, as the print
// methods dereference it unchecked. The former version is deleted if this object owned it.
void CVersion::SetVersionInfo(CVersionInfo* version)
{
    // Setting the current pointer again must not delete it, or the member would be left dangling;
    // only the ownership is taken on.
    if (version == m_VersionInfo) {
        m_OwnsVersion = true;
        return;
    }
    if (m_OwnsVersion) {
        delete m_VersionInfo;
    }
    m_VersionInfo = version;
    m_OwnsVersion = true;
}

void CVersion::SetVersionInfo(CVersionInfo* version,
                              const SBuildInfo& build_info)
{
    SetVersionInfo(version);
    m_BuildInfo = build_info;
}

void CVersion::AddComponentVersion(const std::string& component_name,
                                   int ver_major, int ver_minor,
                                   int patch_level, const std::string& ver_name)
{
    AddComponentVersion(new CComponentVersionInfo(component_name, ver_major,
                                                  ver_minor, patch_level,
                                                  ver_name));
}

// Takes ownership of `component`, which must not be null. Components are printed in the order they
// were added.
void CVersion::AddComponentVersion(CComponentVersionInfo* component)
{
    m_Components.push_back(std::make_pair(component, true));
}

std::string CVersion::GetPackageName(void)
{
    return "tovin";
}

CVersionInfo CVersion::GetPackageVersion(void)
{
    return CVersionInfo(VORN_PACKAGE_VERSION_MAJOR, VORN_PACKAGE_VERSION_MINOR,
                        VORN_PACKAGE_VERSION_PATCH);
}

std::string CVersion::GetPackageConfig(void)
{
    return std::string();
}

std::string CVersion::Print(const std::string& appname,
                            TPrintFlags flags) const
{
    std::string s;
    if (flags & fPrintVersion) {
        s += appname + ": " + m_VersionInfo->Print() + "\n";
    }
    if (flags & fPrintComponents) {
        for (const auto& c : m_Components) {
            s += " " + c.first->Print() + "\n";
        }
    }
    // Either package flag prints this line; the full flag adds the configuration line below.
    if (flags & (fPrintPackageShort | fPrintPackageFull)) {
        // A default SBuildInfo carries the date and time at which this source file was compiled,
        // unlike m_BuildInfo, which comes from the creator of the object.
        s += " Package: " + GetPackageName() + " "
            + GetPackageVersion().Print() + ", build " + SBuildInfo().date + "\n";
    }
    if (flags & fPrintPackageFull) {
        s += " Package-Config:  " + GetPackageConfig() + "\n";
    }
    if (flags & fPrintBuildSignature) {
        s += " Build-Signature:  " + std::string(VORN_BUILD_SIGNATURE) + "\n";
    }
    if (flags & fPrintBuildInfo) {
        if ( !m_BuildInfo.date.empty() ) {
            s += " Build-Date:  " + m_BuildInfo.date + "\n";
        }
        if ( !m_BuildInfo.tag.empty() ) {
            s += " Build-Tag:  " + m_BuildInfo.tag + "\n";
        }
    }
    return s;
}

std::string CVersion::PrintXml(const std::string& appname,
                               TPrintFlags flags) const
{
    std::string s = "<?xml version=\"1.0\"?>\n"
        "<vorn_version xmlns=\"vorn:version\"\n"
        "  xmlns:xs=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
        "  xs:schemaLocation=\"vorn:version vorn_version.xsd\">\n";
    if (flags & fPrintVersion) {
        if ( !appname.empty() ) {
            s += "<appname>" + NStr::XmlEncode(appname) + "</appname>\n";
        }
        s += m_VersionInfo->PrintXml();
    }
    if (flags & fPrintComponents) {
        for (const auto& c : m_Components) {
            s += c.first->PrintXml();
        }
    }
    if (flags & (fPrintPackageShort | fPrintPackageFull)) {
        s += "<package" + s_XmlAttr("name", GetPackageName()) + ">\n"
            + GetPackageVersion().PrintXml() + SBuildInfo().PrintXml();
        // Has to stay ahead of the closing package tag, since the configuration is a child of that
        // element.
        if (flags & fPrintPackageFull) {
            s += "<config>" + NStr::XmlEncode(GetPackageConfig())
                + "</config>\n";
        }
        s += "</package>\n";
    }
    if (flags & fPrintBuildSignature) {
        s += "<build_signature>" + NStr::XmlEncode(VORN_BUILD_SIGNATURE)
            + "</build_signature>\n";
    }
    if (flags & fPrintBuildInfo) {
        s += m_BuildInfo.PrintXml();
    }
    return s + "</vorn_version>\n";
}

std::string CVersion::PrintJson(const std::string& appname,
                                TPrintFlags flags) const
{
    // Each chosen section is one entry without a trailing comma or newline; Join() adds both
    // between entries, whatever the flags select.
    std::vector<std::string> parts;
    if (flags & fPrintVersion) {
        std::string p;
        if ( !appname.empty() ) {
            // The application name shares an entry with the version, so it brings its own comma.
            p += "    " + s_JsonText("appname", appname) + ",\n";
        }
        p += "    \"version_info\": " + m_VersionInfo->PrintJson();
        parts.push_back(p);
    }
    if (flags & fPrintComponents) {
        std::string p = "    \"components\": [";
        for (size_t i = 0; i < m_Components.size(); ++i) {
            // The first component gets only a line break, later ones a comma as well. Without
            // components the list is "[]".
            p += (i ? ",\n      " : "\n      ") + m_Components[i].first->PrintJson();
        }
        parts.push_back(p + "]");
    }
    if (flags & (fPrintPackageShort | fPrintPackageFull)) {
        std::string p = "    \"package\": {\n      "
            + s_JsonText("name", GetPackageName()) + ",\n"
            + "      \"version_info\": " + GetPackageVersion().PrintJson() + ",\n"
            + "      \"build_info\": " + SBuildInfo().PrintJson();
        if (flags & fPrintPackageFull) {
            p += ",\n      " + s_JsonText("config", GetPackageConfig());
        }
        // Closes the package object only here, after the optional configuration member.
        parts.push_back(p + "}");
    }
    if (flags & fPrintBuildSignature) {
        parts.push_back("    " + s_JsonText("build_signature",
                                            VORN_BUILD_SIGNATURE));
    }
    if (flags & fPrintBuildInfo) {
        parts.push_back("    \"build_info\": " + m_BuildInfo.PrintJson());
    }
    std::string s = "{\n  \"vorn_version\": {\n";
    s += NStr::Join(parts, ",\n");
    return s + "\n  }\n}\n";
}

} // namespace vorn


//////////////////////////////////////////////////////////////////////////////
// Build configuration

static std::atomic<const char*> s_Runpath(nullptr);
// The setters store bare pointers without copying the text, so a string passed in must stay valid
// as long as it can be read.
static std::atomic<const char*> s_SybasePath(nullptr);

extern "C" {

const char* VORN_GetDefaultRunpath(void)
{
    return VORN_BUILD_RUNPATH;
}

// Null means "not set", so VORN_SetRunpath(0) brings the default back.
const char* VORN_GetRunpath(void)
{
    const char* p = s_Runpath.load();
    return p ? p : VORN_GetDefaultRunpath();
}

void VORN_SetRunpath(const char* runpath)
{
    s_Runpath.store(runpath);
}

const char* VORN_GetDefaultSybasePath(void)
{
    return "No_Sybase";
}

const char* VORN_GetSybasePath(void)
{
    const char* p = s_SybasePath.load();
    if ( !p ) {
        p = VORN_GetDefaultSybasePath();
        // Remembers the default, so later calls find a pointer already set. Setting null makes the
        // next call choose the default again.
        s_SybasePath.store(p);
    }
    return p;
}

void VORN_SetSybasePath(const char* path)
{
    s_SybasePath.store(path);
}

const char* VORN_GetBuildFeatures(void)
{
    return "MT DLL -Sybase -FreeTDS";
}

// The first call fixes the result for the rest of the process; later changes to the environment
// variable have no effect. 0.0 marks "not determined yet" and is never stored as a result.
double VORN_GetCheckTimeoutMult(void)
{
    static std::atomic<double> s_Mult(0.0);
    double m = s_Mult.load();
    if (m != 0.0) {
        return m;
    }
    const char* env = getenv("VORN_CHECK_TIMEOUT_MULT");
    if (env) {
        double v = strtod(env, 0);
        if (v > 0  ||  v != v) {
            s_Mult.store(v);
            return v;
        }
    }
    // Reached when the variable is missing, zero, negative or not a number text: "2.5" gives 2.5,
    // while for "abc" strtod returns 0 and the multiplier becomes 1.
    s_Mult.store(1.0);
    return 1.0;
}

} // extern "C"
