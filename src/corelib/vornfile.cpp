// Directory entries and path strings.

#include <corelib/vornfile.hpp>
#include <corelib/vornapp.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornerror.hpp>

#include "vornfile_impl.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <list>

#include <unistd.h>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Exceptions

const char* CFileException::GetErrCodeString(void) const
{
    // Codes that belong to this class are named here and the rest fall through to the base class,
    // so a new code needs its own case to be reported by name.
    switch (GetErrCode()) {
    case eMemoryMap:    return "eMemoryMap";
    case eRelativePath: return "eRelativePath";
    case eNotExists:    return "eNotExists";
    case eFileIO:       return "eFileIO";
    case eTmpFile:      return "eTmpFile";
    default:            return CException::GetErrCodeString();
    }
}

const char* CFileErrnoException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eFile:           return "eFile";
    case eFileSystemInfo: return "eFileSystemInfo";
    case eFileLock:       return "eFileLock";
    case eFileIO:         return "eFileIO";
    default:              return CException::GetErrCodeString();
    }
}


/////////////////////////////////////////////////////////////////////////////
// Construction

CDirEntry::CDirEntry(void)
{
    // A new entry starts with the global defaults for a file, whatever it later turns out to name.
    // The values are copied, so a later SetDefaultModeGlobal() does not reach this object.
    GetDefaultModeGlobal(eEntry_File, &m_DefaultModeLocal[0],
                         &m_DefaultModeLocal[1], &m_DefaultModeLocal[2],
                         &m_DefaultModeSpecial);
}

CDirEntry::CDirEntry(const std::string& path)
{
    Reset(path);
    GetDefaultModeGlobal(eEntry_File, &m_DefaultModeLocal[0],
                         &m_DefaultModeLocal[1], &m_DefaultModeLocal[2],
                         &m_DefaultModeSpecial);
}

CDirEntry::CDirEntry(const CDirEntry& other)
    : m_PathName(other.m_PathName),
      m_DefaultModeSpecial(other.m_DefaultModeSpecial)
{
    for (int i = 0;  i < 3;  ++i)
        m_DefaultModeLocal[i] = other.m_DefaultModeLocal[i];
}

CDirEntry& CDirEntry::operator=(const CDirEntry& other)
{
    if (this != &other) {
        m_PathName = other.m_PathName;
        for (int i = 0;  i < 3;  ++i)
            m_DefaultModeLocal[i] = other.m_DefaultModeLocal[i];
        m_DefaultModeSpecial = other.m_DefaultModeSpecial;
    }
    return *this;
}

CDirEntry::~CDirEntry(void)
{
}

// Stores the path without trailing separators, so that SplitPath() finds the last name and not an
// empty one: "/a/b/" becomes "/a/b". The root would be stripped to nothing, hence its own branch.
void CDirEntry::Reset(const std::string& path)
{
    if (path.size() == 1  &&  path[0] == '/')
        m_PathName = path;
    else
        m_PathName = DeleteTrailingPathSeparator(path);
}

// The type argument alone picks the class; the disk is not consulted. The object comes from new
// and belongs to the caller.
CDirEntry* CDirEntry::CreateObject(EType type, const std::string& path)
{
    switch (type) {
    case eEntry_File: return new CFile(path);
    case eEntry_Dir:  return new CDir(path);
    case eEntry_Link: return new CSymLink(path);
    default:          return new CDirEntry(path);
    }
}

// Looks at the entry itself, so a link whose target is gone still exists here, while CFile and
// CDir follow the link and need a target of their own type.
bool CDirEntry::Exists(void) const
{
    return GetType(eLinks_Ignore) != eEntry_Unknown;
}

CFile::CFile(void) { SetDefaultMode(eEntry_File, fModeDefault, fModeDefault, fModeDefault, 0); }
CFile::CFile(const std::string& file) : CDirEntry(file)
{
    SetDefaultMode(eEntry_File, fModeDefault, fModeDefault, fModeDefault, 0);
}
CFile::CFile(const CDirEntry& file) : CDirEntry(file) {}
CFile::~CFile(void) {}
bool CFile::Exists(void) const { return GetType(eLinks_Follow) == eEntry_File; }

// The base constructor has loaded the file row, so the directory row must be applied after it;
// fModeDefault in each place asks for that row.
CDir::CDir(void) { SetDefaultMode(eEntry_Dir, fModeDefault, fModeDefault, fModeDefault, 0); }
CDir::CDir(const std::string& dirname) : CDirEntry(dirname)
{
    SetDefaultMode(eEntry_Dir, fModeDefault, fModeDefault, fModeDefault, 0);
}
// The modes come from the copied entry and are not reset to the directory row, unlike in the
// constructor from a string.
CDir::CDir(const CDirEntry& dir) : CDirEntry(dir) {}
CDir::~CDir(void) {}
bool CDir::Exists(void) const { return GetType(eLinks_Follow) == eEntry_Dir; }

CSymLink::CSymLink(void) {}
CSymLink::CSymLink(const std::string& link) : CDirEntry(link) {}
CSymLink::CSymLink(const CDirEntry& link) : CDirEntry(link) {}
CSymLink::~CSymLink(void) {}
bool CSymLink::Exists(void) const { return GetType(eLinks_Ignore) == eEntry_Link; }


/////////////////////////////////////////////////////////////////////////////
// Separators, splitting and joining

std::string CDirEntry::AddTrailingPathSeparator(const std::string& path)
{
    // An empty path stays empty, since adding a separator would turn it into the root.
    // ConcatPath() relies on this to return the second part alone.
    if (path.empty()  ||  path.back() == '/')
        return path;
    return path + '/';
}

// Removes the whole run of separators at the end, "/a//" giving "/a". A string of separators only
// yields an empty one, which NormalizePath() takes as the root.
std::string CDirEntry::DeleteTrailingPathSeparator(const std::string& path)
{
    size_t end = path.find_last_not_of('/');
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// The extension starts at the last dot and keeps it: "b.tar.gz" gives "b.tar" and ".gz",
// ".profile" gives an empty base. Base plus extension restores the name, which GetName() and
// CreateRelativePath() depend on.
static void s_SplitName(const std::string& name, std::string* base,
                        std::string* ext)
{
    size_t dot = name.rfind('.');
    if (base)
        *base = dot == std::string::npos ? name : name.substr(0, dot);
    if (ext)
        *ext = dot == std::string::npos ? std::string() : name.substr(dot);
}

// The directory part keeps its final separator, so the three parts put together restore the path:
// "/a/b.c" gives "/a/", "b" and ".c". A null output is skipped.
void CDirEntry::SplitPath(const std::string& path, std::string* dir,
                          std::string* base, std::string* ext)
{
    size_t sep = path.rfind('/');
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    if (dir)
        *dir = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    s_SplitName(name, base, ext);
}

// Here ':', '/' and '\' all separate. With disk requested, "C:\d\f.txt" gives "C:", "\d\", "f" and
// ".txt"; with a null disk the drive is not cut off and dir becomes "C:\d\".
void CDirEntry::SplitPathEx(const std::string& path, std::string* disk,
                            std::string* dir, std::string* base,
                            std::string* ext)
{
    size_t start = 0;
    if (disk) {
        if (path.size() >= 2  &&  isalpha((unsigned char) path[0])
            &&  path[1] == ':') {
            *disk = path.substr(0, 2);
            start = 2;
        } else {
            disk->clear();
        }
    }
    size_t sep = path.find_last_of(":/\\");
    // In "C:f" the last separator is the drive's colon at 1, before start at 2. It already went to
    // disk, so it must not end a directory part as well.
    if (sep != std::string::npos  &&  sep < start)
        sep = std::string::npos;
    std::string name = sep == std::string::npos
        ? path.substr(start) : path.substr(sep + 1);
    if (dir) {
        *dir = sep == std::string::npos
            ? std::string() : path.substr(start, sep + 1 - start);
    }
    s_SplitName(name, base, ext);
}

std::string CDirEntry::MakePath(const std::string& dir,
                                const std::string& base,
                                const std::string& ext)
{
    std::string path;
    if (!dir.empty())
        path = AddTrailingPathSeparator(dir);
    path += base;
    if (!ext.empty()) {
        // The dot is added only when missing, so both "txt" and the ".txt" that SplitPath()
        // returns will do.
        if (ext[0] != '.')
            path += '.';
        path += ext;
    }
    return path;
}

std::string CDirEntry::GetDir(EIfEmptyPath mode) const
{
    std::string dir;
    SplitPath(m_PathName, &dir);
    // A bare name such as "f" has no directory part and gives "./" on request. An empty path stays
    // empty in both modes, which is how GetNearestExistingParentDir() notices that nothing is
    // left.
    if (dir.empty()  &&  mode == eEmptyPath_Current  &&  !m_PathName.empty())
        return std::string(".") + '/';
    return dir;
}

std::string CDirEntry::GetName(void) const
{
    std::string base, ext;
    SplitPath(m_PathName, 0, &base, &ext);
    return base + ext;
}

std::string CDirEntry::GetBase(void) const
{
    std::string base;
    SplitPath(m_PathName, 0, &base);
    return base;
}

std::string CDirEntry::GetExt(void) const
{
    std::string ext;
    SplitPath(m_PathName, 0, 0, &ext);
    return ext;
}

std::string CDirEntry::ConcatPath(const std::string& first,
                                  const std::string& second)
{
    std::string path = AddTrailingPathSeparator(NStr::TruncateSpaces(first));
    std::string part = NStr::TruncateSpaces(second);
    // One leading '/' is dropped, and only behind a non-empty first part: "/a" and "/b" join to
    // "/a/b", while an empty first part leaves "/b" absolute.
    if (!path.empty()  &&  !part.empty()  &&  part[0] == '/')
        part.erase(0, 1);
    return path + part;
}

std::string CDirEntry::ConcatPathEx(const std::string& first,
                                    const std::string& second)
{
    std::string path = NStr::TruncateSpaces(first);
    std::string part = NStr::TruncateSpaces(second);
    if (!path.empty()  &&  std::strchr(":/\\", path.back()) == 0) {
        size_t last = path.find_last_of(":/\\");
        // The separator follows the style of the first part: "a\b" is extended with '\', a part
        // without separators with '/'.
        path += last == std::string::npos ? '/' : path[last];
    }
    if (!part.empty()  &&  std::strchr(":/\\", part[0]) != 0)
        part.erase(0, 1);
    return path + part;
}

bool CDirEntry::IsAbsolutePath(const std::string& path)
{
    return !path.empty()  &&  path[0] == '/';
}

static bool s_IsSep(char c)
{
    return c == '/'  ||  c == '\\';
}

// Accepts a drive followed by a separator, two leading separators, or a leading '/'. "C:x" and
// "\x" do not count as absolute, so ConvertToOSPath() rewrites their separators.
bool CDirEntry::IsAbsolutePathEx(const std::string& path)
{
    if (path.empty())
        return false;
    if (path.size() >= 3  &&  isalpha((unsigned char) path[0])
        &&  path[1] == ':'  &&  s_IsSep(path[2]))
        return true;
    if (path.size() >= 2  &&  s_IsSep(path[0])  &&  s_IsSep(path[1]))
        return true;
    return path[0] == '/';
}

std::string CDirEntry::ConvertToOSPath(const std::string& path)
{
    if (path.empty()  ||  IsAbsolutePathEx(path))
        return path;
    std::string xpath = path;
    for (char& c : xpath) {
        if (c == ':'  ||  c == '\\')
            c = '/';
    }
    return NormalizePath(xpath, eLinks_Ignore);
}


/////////////////////////////////////////////////////////////////////////////
// Normalisation

static std::string s_ReadLink(const std::string& path, bool* is_link = 0)
{
    // readlink() adds no terminating zero, so the string is built from the returned length.
    // is_link lets NormalizePath() tell a failed read from an empty target.
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof(buf));
    if (is_link)
        *is_link = n >= 0;
    return n < 0 ? std::string() : std::string(buf, (size_t) n);
}

// An empty first element stands for the root: {"", "a"} becomes "/a". The root alone would give an
// empty string, so NormalizePath() handles that case before it calls this.
static std::string s_Join(const std::list<std::string>& parts)
{
    std::string path;
    bool first = true;
    for (const std::string& p : parts) {
        if (!first)
            path += '/';
        path += p;
        first = false;
    }
    return path;
}

std::string CDirEntry::NormalizePath(const std::string& path,
                                     EFollowLinks follow)
{
    if (path.empty())
        return path;
    std::string work = DeleteTrailingPathSeparator(path);
    if (work.empty())
        return "/";

    // head holds the accepted components, tail those still to be examined, and work the text not
    // yet split: first the path, later link targets. An absolute path has an empty first
    // component, which stays at the bottom of head as the root.
    std::list<std::string> head, tail;
    int link_count = 0;
    bool follow_links = follow == eLinks_Follow;

    for (;;) {
        if (!work.empty()) {
            std::list<std::string> parts;
            size_t start = 0;
            for (;;) {
                size_t sep = work.find('/', start);
                parts.push_back(work.substr(start, sep == std::string::npos
                                                   ? std::string::npos
                                                   : sep - start));
                if (sep == std::string::npos)
                    break;
                start = sep + 1;
            }
            work.clear();
            // Text that begins with '/' starts again from the root, so what was resolved before no
            // longer counts: "/a/l/x" with l pointing to "/c" continues as "/c/x".
            if (parts.front().empty())
                head.clear();
            // The new pieces go in front, because a link target takes the place of the link and
            // the rest of the path comes after it.
            tail.splice(tail.begin(), parts);
        }
        if (tail.empty())
            break;
        std::string current = std::move(tail.front());
        tail.pop_front();

        if (!head.empty()) {
            const std::string& last = head.back();
            // A leading "." is only a provisional start and gives way to the next non-empty
            // component, so "./a" becomes "a".
            if (last == ".") {
                if (!current.empty())
                    head.pop_back();
            } else if (current == "."  ||  current.empty()) {
                continue;
            } else if (current == "..") {
                // There is nothing above the root, so "/.." stays "/".
                if (last.empty())
                    continue;
                // A ".." cancels the name before it, but has to be kept behind another "..", since
                // "../.." cannot be shortened.
                if (last != "..") {
                    head.pop_back();
                    continue;
                }
            }
        }
        // accept current
        if (follow_links) {
            std::string candidate = head.empty()
                ? current : s_Join(head) + '/' + current;
            bool is_link = false;
            // The components in head have been looked up already, so one readlink() on the next is
            // enough. A link is replaced by its target: in "/a/l/x" with l pointing to "../b", the
            // ".." removes "a" and the result is "/b/x".
            std::string target = s_ReadLink(candidate, &is_link);
            if (is_link) {
                work = target;
                // The 1024th link turns lookups off. Its target is still substituted, but what
                // follows is taken as plain text, which ends the loop for links that form a
                // circle.
                if (++link_count > 1023) {
                    ERR_POST_EX(108, 1,
                               "CDirEntry::NormalizePath(): Reached symlink"
                               " depth limit " << link_count
                               << " when resolving " << path);
                    CVornError::Set(CVornError::eTooManySymbolicLinkLevels);
                    follow_links = false;
                }
                if (!work.empty())
                    continue;
                // an empty target names nothing: keep the component
            }
        }
        head.push_back(current);
    }

    // Everything cancelled out, as in "a/..", which leaves the current directory.
    if (head.empty())
        return ".";
    if (head.size() == 2  &&  head.front() == "."  &&  head.back().empty())
        return ".";
    if (head.size() == 1  &&  head.front().empty())
        return "/";
    return s_Join(head);
}

static std::string s_GetExePath(bool real_path)
{
    return CVornApplication::GetAppName(real_path ? CVornApplication::eAppName_RealPath
                                                  : CVornApplication::eAppName_Path);
}

std::string CDirEntry::CreateAbsolutePath(const std::string& path,
                                          ERelativeToWhat rtw)
{
    if (IsAbsolutePath(path))
        return NormalizePath(path, eLinks_Ignore);
    std::string result;
    switch (rtw) {
    case eRelativeTo_Cwd:
        result = ConcatPath(CDir::GetCwd(), path);
        break;
    case eRelativeTo_Exe: {
        std::string dir;
        SplitPath(s_GetExePath(false), &dir);
        result = ConcatPath(dir, path);
        // The second candidate, from the real path of the program, is used only when nothing
        // exists at the first. It is returned without a check that it exists.
        if (CDirEntry(result).GetType(eLinks_Ignore) == eEntry_Unknown) {
            SplitPath(s_GetExePath(true), &dir);
            result = ConcatPath(dir, path);
        }
        break;
    }
    default:
        return std::string();
    }
    return NormalizePath(result, eLinks_Ignore);
}

// base_path is checked only when it is needed; with an absolute path it is ignored.
std::string CDirEntry::CreateAbsolutePath(const std::string& path,
                                          const std::string& base_path)
{
    if (IsAbsolutePath(path))
        return NormalizePath(path, eLinks_Ignore);
    if (!IsAbsolutePath(base_path)) {
        VORN_THROW(CFileException, eRelativePath,
                   "2nd parameter must represent absolute path: " + base_path);
    }
    return NormalizePath(ConcatPath(base_path, path), eLinks_Ignore);
}

// Components of a directory part: a leading '/' is the root "/", the final
// separator ends the list.
static std::vector<std::string> s_DirComponents(const std::string& dir)
{
    std::vector<std::string> parts;
    size_t start = 0;
    if (!dir.empty()  &&  dir[0] == '/') {
        parts.push_back("/");
        start = 1;
    }
    while (start < dir.size()) {
        size_t sep = dir.find('/', start);
        // Text behind the last separator is dropped, so callers must pass a directory part ending
        // in '/'.
        if (sep == std::string::npos)
            break;
        parts.push_back(dir.substr(start, sep - start));
        start = sep + 1;
    }
    return parts;
}

// path_from is taken as a directory, hence the added separator. From "/a/b" to "/a/c/d.txt" the
// common start is "/" and "a"; one "../" leaves "b", and the rest gives "../c/d.txt". Components
// are compared as text, so "." and ".." are not resolved.
std::string CDirEntry::CreateRelativePath(const std::string& path_from,
                                          const std::string& path_to)
{
    if (!IsAbsolutePath(path_from))
        VORN_THROW(CFileException, eRelativePath, "path_from is not absolute path");
    if (!IsAbsolutePath(path_to))
        VORN_THROW(CFileException, eRelativePath, "path_to is not absolute path");

    std::string from_dir, to_dir, to_base, to_ext;
    SplitPath(AddTrailingPathSeparator(path_from), &from_dir);
    SplitPath(path_to, &to_dir, &to_base, &to_ext);

    std::vector<std::string> from = s_DirComponents(from_dir);
    std::vector<std::string> to   = s_DirComponents(to_dir);
    if (from.empty())
        VORN_THROW(CFileException, eRelativePath, "path_from is empty path");
    if (to.empty())
        VORN_THROW(CFileException, eRelativePath, "path_to is empty path");
    if (from[0] != to[0])
        VORN_THROW(CFileException, eRelativePath, "roots of input paths are different");

    size_t common = 0;
    while (common < from.size()  &&  common < to.size()
           &&  from[common] == to[common])
        ++common;

    std::string result;
    for (size_t i = common;  i < from.size();  ++i)
        result += "../";
    for (size_t i = common;  i < to.size();  ++i)
        result += to[i] + '/';
    return result + to_base + to_ext;
}

// Climbs one directory at a time until something exists. "x/y" goes through "x" to ".", so a
// relative path ends at the current directory. A path that exists is itself the result, whatever
// its type.
std::string CDirEntry::GetNearestExistingParentDir(const std::string& path)
{
    CDirEntry entry(NormalizePath(path, eLinks_Ignore));
    while (entry.GetType(eLinks_Ignore) == eEntry_Unknown) {
        std::string dir = entry.GetDir(eEmptyPath_Current);
        if (dir.empty()) {
            VORN_THROW(CFileException, eNotExists,
                       "Failed to find existing containing directory for: "
                       + entry.GetPath());
        }
        entry.Reset(dir);
    }
    return entry.GetPath();
}


/////////////////////////////////////////////////////////////////////////////
// Links

std::string CDirEntry::LookupLink(void) const
{
    return s_ReadLink(GetPath());
}

// Resolves links in the last component only. The loop ends at a non-link, at an empty target, or
// when two targets in a row have the same text, as with a link that points to itself.
void CDirEntry::DereferenceLink(ENormalizePath normalize)
{
    std::string prev;
    while (IsLink()) {
        std::string target = LookupLink();
        if (target.empty()  ||  target == prev)
            break;
        prev = target;
        if (IsAbsolutePath(target)) {
            Reset(target);
        } else {
            // A relative target counts from the directory of the link: "/a/l" pointing to "../b"
            // becomes "/a/../b", or "/b" once normalised.
            std::string joined = MakePath(GetDir(eEmptyPath_Current), target);
            Reset(normalize == ePath_Normalize
                  ? NormalizePath(joined, eLinks_Ignore) : joined);
        }
    }
}

void CDirEntry::DereferencePath(void)
{
    CDirEntry entry(*this);
    // The target is kept as it stands, because ".." must not be collapsed as text while a
    // directory before it may still be a link. Normalising waits until the recursion has resolved
    // the parents.
    entry.DereferenceLink(ePath_AsIs);
    const std::string& path = entry.GetPath();
    size_t sep = path.rfind('/');
    if (sep != std::string::npos  &&  sep != 0) {
        std::string name = path.substr(sep + 1);
        // For "/l/f" with l pointing to "/d", "f" is no link, the recursion turns "/l" into "/d",
        // and the result is "/d/f". It ends at a path with no separator beyond a leading one.
        CDirEntry dir(path.substr(0, sep));
        dir.DereferencePath();
        entry.Reset(MakePath(dir.GetPath(), name));
    }
    Reset(NormalizePath(entry.GetPath(), eLinks_Ignore));
}

bool CDirEntry::MatchesMask(const std::string& name,
                            const std::vector<std::string>& masks,
                            NStr::ECase use_case)
{
    // No masks means no restriction, so an empty list accepts every name.
    if (masks.empty())
        return true;
    for (const std::string& mask : masks) {
        if (NStr::MatchesMask(name, mask, use_case))
            return true;
    }
    return false;
}

} // namespace vorn
