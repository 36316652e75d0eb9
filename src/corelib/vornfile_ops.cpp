// Creating, removing, renaming, listing, finding and copying entries.

#include <corelib/vornfile.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornerror.hpp>
#include <corelib/vornstre.hpp>

#include "vornfile_impl.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace vorn {

using file_impl::ReportErrno;

const char* CDirEntry::m_BackupSuffix = ".bak";

// A failure without the system's text: posted when logging is on, nothing
// stored.
static bool s_Post(int subcode, const std::string& message)
{
    if (CFileAPI::GetLogging())
        ERR_POST_EX(108, subcode, message);
    return false;
}

// The same, also storing `code` with the message as the last error.
static bool s_PostCode(int subcode, CVornError::ECode code,
                       const std::string& message)
{
    s_Post(subcode, message);
    CVornError::Set(code, message);
    return false;
}

static std::string s_NameOf(const std::string& path)
{
    // SplitPath delivers the extension apart from the base, so the two are joined again to give
    // the full last component.
    std::string base, ext;
    CDirEntry::SplitPath(path, 0, &base, &ext);
    return base + ext;
}


/////////////////////////////////////////////////////////////////////////////
// Creating directories

static bool s_DirCreate(const std::string& path, CDir::TCreateFlags flags,
                        mode_t mode)
{
    // mkdir() is tried first and the path examined only on EEXIST, so a directory that another
    // process makes at the same moment counts as present rather than as an error. Links are not
    // followed: a symbolic link to a directory ends in the default case.
    errno = 0;
    if (mkdir(path.c_str(), mode) != 0) {
        if (errno != EEXIST) {
            return ReportErrno(52, "CDir::Create(): Cannot create directory "
                               + path);
        }
        switch (CDirEntry(path).GetType(eLinks_Ignore)) {
        case CDirEntry::eEntry_Unknown:
            return s_Post(52, "CDir::Create(): Cannot create directory " + path);
        case CDirEntry::eEntry_Dir:
            if (flags & CDir::fCreateFailIfPresent)
                return s_Post(54, "CDir::Create(): Directory already exist " + path);
            if (!(flags & CDir::fCreateChmodIfPresent))
                return true;
            break;
        default:
            return s_Post(53, "CDir::Create(): Path already exist and is not"
                          " a directory " + path);
        }
    }
    // mkdir() has already applied the umask: mode 0777 under umask 022 gives 0755. The chmod()
    // below sets the full mode. It is reached without fCreateUmaskOnly, and then only if the
    // parent's mode was asked for or the umask is not to be honoured.
    if (flags & CDir::fCreateUmaskOnly)
        return true;
    if (!(flags & CDir::fCreateModeOfParent)  &&  CFileAPI::GetHonorUmask())
        return true;
    if (chmod(path.c_str(), mode) != 0) {
        return ReportErrno(55, "CDir::Create(): Cannot set mode for directory "
                           + path);
    }
    return true;
}

bool CDir::Create(TCreateFlags flags) const
{
    if (GetPath().empty())
        return s_Post(56, "CDir::Create(): Path is empty");
    mode_t mode = MakeModeT(m_DefaultModeLocal[0], m_DefaultModeLocal[1],
                            m_DefaultModeLocal[2], m_DefaultModeSpecial);
    if (flags & fCreateModeOfParent) {
        // A relative name such as "logs" shows its parent only after it is made absolute. The root
        // has no parent other than itself and is refused.
        std::string abs_path = CreateAbsolutePath(GetPath());
        std::string parent = CDir(abs_path).GetDir(eEmptyPath_Current);
        if (parent.empty()  ||  parent == abs_path) {
            return ReportErrno(57, "CDir::Create(): Cannot get parent directory for "
                               + GetPath());
        }
        struct stat st;
        if (stat(parent.c_str(), &st) != 0) {
            return ReportErrno(58, "CDir::Create(): Cannot get permissions for"
                               " parent directory of " + GetPath());
        }
        mode = st.st_mode;
    }
    return s_DirCreate(GetPath(), flags, mode);
}

bool CDir::CreatePath(TCreateFlags flags) const
{
    if (GetPath().empty())
        return s_Post(59, "CDir::CreatePath(): Path is empty");
    std::string path = CreateAbsolutePath(GetPath());
    if (path.empty()) {
        return s_Post(60, "CDir::CreatePath(): Cannot create absolute path from "
                      + GetPath());
    }
    // With a trailing slash, the first cut below would yield an empty component.
    if (path.size() > 1  &&  path.back() == '/')
        path.pop_back();

    // the nearest existing ancestor, and the components missing below it
    std::string prefix = path;
    // With /a/b/c where only /a exists, the loop cuts off c, then b, leaving prefix /a and missing
    // {b, c}. If not even the first component exists, prefix ends up empty, which stands for the
    // root. A dangling link counts as existing because links are not followed.
    std::list<std::string> missing;
    while (!prefix.empty()  &&  prefix != "/"
           &&  CDirEntry(prefix).GetType(eLinks_Ignore) == eEntry_Unknown) {
        size_t sep = prefix.rfind('/');
        if (sep == std::string::npos)
            break;
        missing.push_front(prefix.substr(sep + 1));
        prefix.erase(sep);
    }

    mode_t mode = MakeModeT(m_DefaultModeLocal[0], m_DefaultModeLocal[1],
                            m_DefaultModeLocal[2], m_DefaultModeSpecial);
    if (flags & fCreateModeOfParent) {
        // The new directories take the mode of the nearest existing ancestor; if none is missing,
        // the mode comes from the path's own parent.
        std::string from = missing.empty()
            ? CDir(path).GetDir(eEmptyPath_Current)
            : (prefix.empty() ? std::string("/") : prefix);
        struct stat st;
        if (stat(from.c_str(), &st) != 0) {
            return ReportErrno(61, "CDir::CreatePath(): Cannot get permissions for "
                               + from);
        }
        mode = st.st_mode;
    }
    if (missing.empty())
        return s_DirCreate(path, flags, mode);
    // Works from the top down, since mkdir() needs the parent to exist. A failure stops the loop
    // and leaves the directories made so far.
    for (const std::string& part : missing) {
        prefix += '/';
        prefix += part;
        if (!s_DirCreate(prefix, flags, mode))
            return false;
    }
    return true;
}


/////////////////////////////////////////////////////////////////////////////
// Removing

bool CDirEntry::Remove(TRemoveFlags flags) const
{
    // Flags whose low four bits hold just fRemoveEntry, and anything that is not a directory, go
    // to remove(), which deletes a file or an empty directory. Since links are not followed, a
    // link to a directory is removed and its target kept. A missing path is not a directory
    // either, so it reaches the ENOENT test.
    if ((flags & 0xF) == fRemoveEntry  ||  GetType(eLinks_Ignore) != eEntry_Dir) {
        if (remove(GetPath().c_str()) == 0)
            return true;
        if (errno == ENOENT  &&  (flags & fRemoveIgnoreMissing))
            return true;
        return ReportErrno(22, "CDirEntry::Remove(): remove() failed for "
                           + GetPath());
    }
    return CDir(GetPath()).Remove(flags);
}

// Deletes the contents first and the directory last, since rmdir() takes only empty directories.
// The first failure ends the work, and what was deleted up to then stays deleted.
bool CDir::Remove(TRemoveFlags flags) const
{
    if ((flags & 0xF) == fRemoveEntry) {
        if (rmdir(GetPath().c_str()) == 0)
            return true;
        if (errno == ENOENT  &&  (flags & fRemoveIgnoreMissing))
            return true;
        return ReportErrno(71, "CDir::Remove(): Cannot remove (by implication"
                           " empty) directory " + GetPath());
    }
    // removing the contents needs write permission on the directory
    SetMode(fModeAdd | fModeWrite, fModeNoChange, fModeNoChange, 0, fSetModeEntry);

    std::unique_ptr<TEntries> contents(GetEntriesPtr());
    if (!contents) {
        // the flag's promise holds for a whole tree too
        if (errno == ENOENT  &&  (flags & fRemoveIgnoreMissing))
            return true;
        return ReportErrno(72, "CDir::Remove(): Cannot get content of " + GetPath());
    }
    for (const auto& entry : *contents) {
        std::string name = s_NameOf(entry->GetPath());
        if (name == "."  ||  name == ".."  ||  name == "/")
            continue;
        CDirEntry item(GetPath() + '/' + name);
        if (flags & fRemoveRecursive) {
            TRemoveFlags f = flags;
            // Adding fRemoveEntry makes a subdirectory go along with its contents instead of
            // merely being emptied.
            if (flags & fRemoveSubdirs)
                f |= fRemoveEntry;
            if (!item.Remove(f))
                return false;
        } else if (item.GetType(eLinks_Ignore) == eEntry_Dir) {
            // Without recursion a subdirectory is removed as a bare entry: the low three bits give
            // way to fRemoveEntry, so its contents are not visited. Without fRemoveSubdirs it is
            // skipped.
            if ((flags & fRemoveSubdirs)
                &&  !item.Remove((flags & ~7u) | fRemoveEntry))
                return false;
        } else if (!item.Remove(flags)) {
            return false;
        }
    }
    // Without fRemoveEntry the directory itself is kept.
    if (!(flags & fRemoveEntry))
        return true;
    if (rmdir(GetPath().c_str()) == 0)
        return true;
    if (errno == ENOENT  &&  (flags & fRemoveIgnoreMissing))
        return true;
    return ReportErrno(73, "CDir::Remove(): Cannot remove directory " + GetPath());
}


/////////////////////////////////////////////////////////////////////////////
// Renaming and backups

bool CDirEntry::Rename(const std::string& new_path, TRenameFlags flags)
{
    // Work is done on copies so that following links does not change this object; Reset() takes
    // over the new path only once the move has succeeded.
    CDirEntry src(*this);
    CDirEntry dst(new_path);
    if (flags & fRenameFollowLinks) {
        src.DereferenceLink();
        dst.DereferenceLink();
    }
    EType src_type = src.GetType(eLinks_Ignore);
    if (src_type == eEntry_Unknown) {
        return s_PostCode(17, CVornError::eNoSuchFileOrDirectory,
                          "CDirEntry::Rename(): Source path does not exist: "
                          + src.GetPath());
    }
    // link() fails if the destination exists, and checks this in one step with the creation, so
    // nothing that appears meanwhile is overwritten. The file has both names until the source is
    // removed. When linking fails, as for an existing destination or another file system, the
    // general way below is taken.
    if (src_type == eEntry_File
        &&  link(src.GetPath().c_str(), dst.GetPath().c_str()) == 0) {
        if (src.Remove(fRemoveTree)) {
            Reset(new_path);
            return true;
        }
    }
    EType dst_type = dst.GetType(eLinks_Ignore);
    if (dst_type != eEntry_Unknown) {
        if ((flags & fRenameSameTypeOnly)  &&  src_type != dst_type) {
            return s_PostCode(18, CVornError::eOperationNotPermitted,
                              "CDirEntry::Rename(): Both source and destination"
                              " exist and have different types: "
                              + src.GetPath() + " and " + dst.GetPath());
        }
        if (!(flags & fRenameOverwrite)) {
            return s_PostCode(19, CVornError::eOperationNotPermitted,
                              "CDirEntry::Rename(): Destination path already exists: "
                              + dst.GetPath());
        }
        // A source that is not newer is discarded, and this counts as success.
        if ((flags & fRenameUpdate)  &&  !src.IsNewer(dst.GetPath(), 0))
            return src.Remove(fRemoveTree);
        if (flags & fRenameBackup) {
            // Backup() by rename resets the object it is called on to the new name, so a copy is
            // used and dst keeps the path that has to become free.
            CDirEntry backup(dst);
            if (!backup.Backup(GetBackupSuffix(), eBackupByRename,
                               fCopyRecursive | fCopyFollowLinks, 0)) {
                return s_Post(20, "CDirEntry::Rename(): Cannot backup "
                              + dst.GetPath());
            }
        }
        // After a backup the name is already free; otherwise the old entry is deleted here. The
        // result is not tested, because the check that follows looks at the path itself.
        if (dst.GetType(eLinks_Ignore) != eEntry_Unknown)
            dst.Remove(fRemoveTree);
    }
    if (dst.GetType(eLinks_Ignore) != eEntry_Unknown) {
        return s_Post(21, "CDirEntry::Rename(): Destination path exists: "
                      + dst.GetPath());
    }
    if (rename(src.GetPath().c_str(), dst.GetPath().c_str()) == 0) {
        Reset(new_path);
        return true;
    }
    // rename() cannot cross file systems, so the entry is copied with its attributes and the
    // source removed afterwards. If the copy fails, the partial result is deleted and the source
    // stays.
    if (errno == EXDEV) {
        std::unique_ptr<CDirEntry> from(CreateObject(src_type, src.GetPath()));
        if (from->Copy(dst.GetPath(), fCopyRecursive | fCopyAttrs, 0)) {
            if (!from->Remove(fRemoveTree))
                return false;
            Reset(new_path);
            return true;
        }
        std::unique_ptr<CDirEntry> to(CreateObject(src_type, dst.GetPath()));
        to->Remove(fRemoveTree);
        return false;
    }
    return ReportErrno(21, "CDirEntry::Rename(): rename() failed for " + GetPath());
}

bool CDirEntry::Backup(const std::string& suffix, EBackupMode mode,
                       TCopyFlags copy_flags, size_t copy_buf_size)
{
    // With the suffix .bak and the separator left on, "dir/" would give "dir/.bak", a name inside
    // the directory, and not "dir.bak".
    std::string backup_name = DeleteTrailingPathSeparator(GetPath())
        + (suffix.empty() ? std::string(GetBackupSuffix()) : suffix);
    switch (mode) {
    case eBackupByCopy: {
        // The caller's flags must not keep the backup from being made: fCopyUpdate could skip it
        // because of an existing backup, and fCopyBackup would make a backup of the backup.
        // Overwriting and treating a directory as one unit are then forced.
        TCopyFlags flags = copy_flags & ~(fCopyOverwrite | fCopyUpdate | fCopyBackup);
        return Copy(backup_name, flags | fCopyOverwrite | fCopyDirAsUnit,
                    copy_buf_size);
    }
    case eBackupByRename:
        // Replaces an earlier backup and leaves this object pointing to the new one, since
        // Rename() resets the path.
        return Rename(backup_name, fRenameOverwrite);
    default:
        CVornError::Set(CVornError::eInvalidArgument, std::string());
        return false;
    }
}


/////////////////////////////////////////////////////////////////////////////
// Listing

// Reads the directory, keeping the names `keep` accepts.
template <class TKeep>
static CDir::TEntries* s_GetEntries(const CDir& dir, CDir::TGetEntriesFlags flags,
                                    TKeep keep)
{
    // An empty path means the current directory. The trailing separator lets names be appended
    // directly.
    std::string path = CDirEntry::AddTrailingPathSeparator(
        dir.GetPath().empty() ? std::string(".") : dir.GetPath());
    DIR* d = opendir(path.c_str());
    if (!d) {
        if (flags & CDir::fEntriesThrowOnError) {
            VORN_THROW(CFileErrnoException, eFile,
                       "Cannot read directory " + path);
        }
        return 0;
    }
    std::unique_ptr<CDir::TEntries> contents(new CDir::TEntries);
    NStr::ECase use_case = (flags & CDir::fEntriesNoCase) ? NStr::eCaseIgnore
                                                          : NStr::eCaseExact;
    while (struct dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if ((flags & CDir::fEntriesSkipDots)
            &&  (strcmp(name, ".") == 0  ||  strcmp(name, "..") == 0))
            continue;
        if (!keep(name, use_case))
            continue;
        std::string full = path + name;
        std::string entry_path = (flags & CDir::fEntriesNameOnly)
            ? std::string(name) : full;
        if (flags & CDir::fEntriesMakeObjects) {
            CDirEntry::EType type = CDirEntry::eEntry_Unknown;
            // The type delivered by readdir() saves a stat per entry. File systems may leave it as
            // DT_UNKNOWN, and then the type is looked up by path. DTTOIF turns it into mode bits;
            // st_mode is the one field set here.
            if (e->d_type != DT_UNKNOWN) {
                struct stat st;
                st.st_mode = DTTOIF(e->d_type);
                type = CDirEntry::GetType(st);
            }
            // The full path is needed here: under fEntriesNameOnly, entry_path would be looked up
            // in the current directory.
            if (type == CDirEntry::eEntry_Unknown)
                type = CDirEntry(full).GetType(eLinks_Ignore);
            contents->emplace_back(CDirEntry::CreateObject(type, entry_path));
        } else {
            contents->emplace_back(new CDirEntry(entry_path));
        }
    }
    closedir(d);
    // The caller must delete the list; s_Take does so for the by-value variants.
    return contents.release();
}

CDir::TEntries* CDir::GetEntriesPtr(const CMask& mask,
                                    TGetEntriesFlags flags) const
{
    const CMaskFileName* names = dynamic_cast<const CMaskFileName*>(&mask);
    return s_GetEntries(*this, flags, [&](const char* name, NStr::ECase use_case) {
        return names ? names->CMaskFileName::Match(name, use_case)
                     : mask.Match(name, use_case);
    });
}

CDir::TEntries* CDir::GetEntriesPtr(const std::string& mask,
                                    TGetEntriesFlags flags) const
{
    CMaskFileName masks;
    if (!mask.empty())
        masks.Add(mask);
    return GetEntriesPtr(masks, flags);
}

CDir::TEntries* CDir::GetEntriesPtr(const std::vector<std::string>& masks,
                                    TGetEntriesFlags flags) const
{
    if (masks.empty())
        return GetEntriesPtr(std::string(), flags);
    return s_GetEntries(*this, flags, [&](const char* name, NStr::ECase use_case) {
        // One matching mask is enough, and an empty mask in the list accepts any name.
        for (const std::string& mask : masks) {
            if (mask.empty()  ||  NStr::MatchesMask(name, mask, use_case))
                return true;
        }
        return false;
    });
}

static CDir::TEntries s_Take(CDir::TEntries* contents)
{
    CDir::TEntries result;
    if (contents) {
        // splice() moves the list nodes without copying the entries. A null list becomes an empty
        // one, so callers of the by-value GetEntries can tell a failure from an empty result only
        // with fEntriesThrowOnError.
        result.splice(result.end(), *contents);
        delete contents;
    }
    return result;
}

CDir::TEntries CDir::GetEntries(const std::string& mask,
                                TGetEntriesFlags flags) const
{
    return s_Take(GetEntriesPtr(mask, flags));
}

CDir::TEntries CDir::GetEntries(const std::vector<std::string>& masks,
                                TGetEntriesFlags flags) const
{
    return s_Take(GetEntriesPtr(masks, flags));
}

CDir::TEntries CDir::GetEntries(const CMask& mask, TGetEntriesFlags flags) const
{
    return s_Take(GetEntriesPtr(mask, flags));
}

bool CDir::SetMode(TMode user, TMode group, TMode other,
                   TSpecialModeBits special, TSetModeFlags flags) const
{
    // Low four bits holding just fSetModeEntry mean the directory alone, without its contents.
    if ((flags & 0xF) == fSetModeEntry)
        return CDirEntry::SetMode(user, group, other, special, flags);

    // The contents are handled before the directory itself, because the new mode may take away the
    // access needed to list it and reach its entries.
    std::unique_ptr<TEntries> contents(GetEntriesPtr());
    if (!contents) {
        return ReportErrno(74, "CDir::SetMode(): Cannot get content of "
                           + GetPath());
    }
    for (const auto& e : *contents) {
        std::string name = s_NameOf(e->GetPath());
        if (name == "."  ||  name == ".."  ||  name == "/")
            continue;
        CDirEntry entry(GetPath() + '/' + name);
        bool ok;
        if (flags & fSetModeRecursive) {
            TSetModeFlags f = flags;
            if (flags & fSetModeSubdirs)
                f |= fSetModeEntry;
            ok = entry.CDirEntry::SetMode(user, group, other, special, f);
        } else if (entry.GetType(eLinks_Ignore) == eEntry_Dir) {
            if (!(flags & fSetModeSubdirs))
                continue;
            ok = entry.CDirEntry::SetMode(user, group, other, special,
                (flags & fSetModeIgnoreMissing) | fSetModeEntry);
        } else {
            ok = entry.CDirEntry::SetMode(user, group, other, special, flags);
        }
        if (!ok)
            return false;
    }
    if (flags & fSetModeEntry) {
        return CDirEntry::SetMode(user, group, other, special,
                                  fSetModeEntry | (flags & fSetModeIgnoreMissing));
    }
    return true;
}


/////////////////////////////////////////////////////////////////////////////
// Ordering and finding

SCompareDirEntries::SCompareDirEntries(ESort s1, ESort s2, ESort s3)
{
    // The first key decides, and each later one breaks the ties left by those before it.
    m_Sort[0] = s1;
    m_Sort[1] = s2;
    m_Sort[2] = s3;
}

bool SCompareDirEntries::operator()(const std::string& p1,
                                    const std::string& p2) const
{
    if (m_Sort[0] == eSortPath)
        return p1 < p2;
    std::string d1, b1, e1, d2, b2, e2;
    CDirEntry::SplitPath(p1, &d1, &b1, &e1);
    CDirEntry::SplitPath(p2, &d2, &b2, &e2);
    for (ESort key : m_Sort) {
        int cmp;
        switch (key) {
        case eSortPath: return p1 < p2;
        case eSortDir:  cmp = NStr::CompareCase(d1, d2);  break;
        case eSortName: cmp = NStr::CompareCase(b1 + e1, b2 + e2);  break;
        case eSortBase: cmp = NStr::CompareCase(b1, b2);  break;
        case eSortExt:  cmp = NStr::CompareCase(e1, e2);  break;
        // Entries tied up to this key are treated as equivalent. Equal paths give false too, as
        // the strict ordering expected by the standard algorithms demands.
        case eSortNone: return false;
        default:
            VORN_THROW(CCoreException, eInvalidArg, "Unknown sorting mode");
        }
        if (cmp != 0)
            return cmp < 0;
    }
    return false;
}

static void s_Glob(const std::string& path, const std::list<std::string>& parts,
                   std::list<std::string>::const_iterator next_part,
                   std::list<std::string>& result, TFindFlags flags)
{
    std::vector<std::string> masks(1, *next_part);
    ++next_part;
    bool last = next_part == parts.end();
    // Components before the last one can match only directories. Recursion is kept for the last
    // one; otherwise a middle mask would match at any depth.
    TFindFlags ff = last ? flags
                         : ((flags & ~(fFindFiles | fFindRecursive)) | fFindDirs);
    std::list<std::string> found;
    CFindFileNamesFunc<std::list<std::string> > func(found);
    FindFilesInDir(CDir(path), masks, std::vector<std::string>(), func, ff);
    if (last) {
        result.splice(result.end(), found);
    } else if (!found.empty()) {
        for (const std::string& dir : found)
            s_Glob(CDirEntry::AddTrailingPathSeparator(dir), parts, next_part,
                   result, flags);
    } else {
        // a literal component may lie inside a directory that cannot be listed
        s_Glob(path + masks[0] + '/', parts, next_part, result, flags);
    }
}

// Appends to result without clearing it. The pattern is made absolute so that the search can start
// at the root; a pattern of just "/" has no components and finds nothing.
void FindFiles(const std::string& pattern, std::list<std::string>& result,
               TFindFlags flags)
{
    std::string abs_path = CDirEntry::CreateAbsolutePath(pattern);
    std::list<std::string> parts;
    NStr::Split(abs_path, "/", parts,
                NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    if (parts.empty())
        return;
    // When no bit of fFindAll is set, the whole of it is meant.
    if ((flags & fFindAll) == 0)
        flags |= fFindAll;
    s_Glob("/", parts, parts.begin(), result, flags);
}


/////////////////////////////////////////////////////////////////////////////
// Copying

static bool s_CopyAttrs(const char* from, const char* to,
                        CDirEntry::EType type, CDirEntry::TCopyFlags flags)
{
    static const std::string kWho = "CDirEntry::s_CopyAttrs():";
    CDirEntry::SStat st;
    if (!CDirEntry(from).Stat(&st, eLinks_Ignore))
        return ReportErrno(30, kWho + " stat() failed for " + from);
    if (flags & CDirEntry::fCopyTime) {
        struct timeval tvp[2];
        tvp[0].tv_sec  = st.raw.st_atime;
        // Nanoseconds are cut to the microseconds that timeval holds: 123456789 becomes 123456.
        // lutimes() sets the times of a link itself, not of its target.
        tvp[0].tv_usec = (suseconds_t) (st.atime_ns / 1000);
        tvp[1].tv_sec  = st.raw.st_mtime;
        tvp[1].tv_usec = (suseconds_t) (st.mtime_ns / 1000);
        if (lutimes(to, tvp) != 0)
            return ReportErrno(31, kWho + " lutimes() failed for " + to);
    }
    mode_t mode = st.raw.st_mode;
    // Ownership goes before the mode because chown() can clear the set-user-ID and set-group-ID
    // bits, which the chmod() below then sets again.
    if (flags & CDirEntry::fCopyOwner) {
        if (type == CDirEntry::eEntry_Link) {
            if (lchown(to, st.raw.st_uid, st.raw.st_gid) != 0  &&  errno != EPERM)
                return ReportErrno(34, kWho + " lchown() failed for " + to);
            return true;
        }
        if (chown(to, st.raw.st_uid, st.raw.st_gid) != 0) {
            if (errno != EPERM)
                return ReportErrno(35, kWho + " chown() failed for " + to);
            // Ordinary users may not give files away, so EPERM is tolerated. The set-ID bits are
            // then dropped, since they would grant the rights of an owner other than the source's:
            // 04755 becomes 0755.
            mode &= ~(S_ISUID | S_ISGID);
        }
    }
    // A link is left out because chmod() would follow it and change its target.
    if ((flags & CDirEntry::fCopyPerm)  &&  type != CDirEntry::eEntry_Link) {
        if (chmod(to, mode) != 0)
            return ReportErrno(36, kWho + " chmod() failed for " + to);
    }
    return true;
}

bool CDirEntry::Copy(const std::string& new_path, TCopyFlags flags,
                     size_t buf_size) const
{
    // The entry's actual type picks the class that does the work. Under fCopyFollowLinks a link to
    // a file or directory is copied as that file or directory.
    EType type = GetType((flags & fCopyFollowLinks) ? eLinks_Follow : eLinks_Ignore);
    switch (type) {
    case eEntry_File: return CFile(GetPath()).Copy(new_path, flags, buf_size);
    case eEntry_Dir:  return CDir(GetPath()).Copy(new_path, flags, buf_size);
    case eEntry_Link: return CSymLink(GetPath()).Copy(new_path, flags, buf_size);
    case eEntry_Unknown:
        CVornError::Set(CVornError::eNoSuchFileOrDirectory, GetPath());
        return false;
    default:
        CVornError::Set(CVornError::eNotSupported, GetPath());
        return (flags & fCopySkipUnsupported) != 0;
    }
}

// The destination is the existing file; the checks and the backup common
// to the three copies.  Returns 1 to go on, 0 for success without copying,
// -1 for failure.
static int s_CheckDestination(const CDirEntry& src, const CDirEntry& dst,
                              CDirEntry::TCopyFlags flags, int backup_subcode,
                              const std::string& backup_message)
{
    // Tested before the backup, so that a destination that stays is not renamed away.
    if ((flags & CDirEntry::fCopyUpdate)  &&  !src.IsNewer(dst.GetPath(), 0))
        return 0;
    if (flags & CDirEntry::fCopyBackup) {
        CDirEntry backup(dst);
        if (!backup.Backup(CDirEntry::GetBackupSuffix(), CDirEntry::eBackupByRename,
                           CDirEntry::fCopyRecursive | CDirEntry::fCopyFollowLinks, 0)) {
            s_Post(backup_subcode, backup_message + dst.GetPath());
            return -1;
        }
    }
    return 1;
}

// The prefix of a temporary beside `dest` and the directory it goes in.
static std::string s_TmpPrefix(const std::string& dest, std::string* dir)
{
    // Being in the same directory keeps the temporary on the destination's file system, so the
    // final rename need not copy it. For a.txt the prefix is "a.txt.tmp.".
    std::string base, ext;
    CDirEntry::SplitPath(dest, dir, &base, &ext);
    if (dir->empty())
        *dir = CDir::GetCwd();
    return base + ext + ".tmp.";
}

// Copies the bytes of `src_fd` to `dst_fd`; 0 or errno.
static int s_CopyBytes(int src_fd, int dst_fd, std::int64_t size, size_t buf_size)
{
    // Up to 12288 bytes go through the 4096-byte stack buffer. Above that, with buf_size 0, a file
    // of 20000 bytes gets a 20000-byte buffer and one of 1000000 gets 65536. A buf_size of 100000
    // for the 20000-byte file is cut to 20000.
    char stack_buf[4096];
    std::unique_ptr<char[]> heap_buf;
    char* buf = stack_buf;
    size_t len = sizeof(stack_buf);
    if (size > 12288) {
        if (buf_size == 0)
            len = size < 65536 ? (size_t) size : 65536;
        else if ((std::int64_t) buf_size > size)
            len = (size_t) size;
        else
            len = buf_size;
        if (len > sizeof(stack_buf)) {
            heap_buf.reset(new char[len]);
            buf = heap_buf.get();
        }
    }
    // The size only chooses the buffer; the loop runs until read() reports the end, so bytes added
    // to the file meanwhile are copied too.
    for (;;) {
        ssize_t n = read(src_fd, buf, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        size_t done = 0;
        // write() may take fewer bytes than offered, so the rest is offered again.
        while (done < (size_t) n) {
            ssize_t w = write(dst_fd, buf + done, (size_t) n - done);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (w == 0)
                return EINVAL;
            if ((size_t) w > (size_t) n - done)
                return EIO;
            done += (size_t) w;
        }
    }
}

bool CFile::Copy(const std::string& new_path, TCopyFlags flags,
                 size_t buf_size) const
{
    CFile src(*this);
    CFile dst(new_path);
    if (flags & fCopyFollowLinks) {
        src.DereferenceLink();
        dst.DereferenceLink();
    }
    if (src.GetType(eLinks_Ignore) != eEntry_File) {
        return s_PostCode(41, CVornError::eNoSuchFileOrDirectory,
                          "CFile::Copy(): Source is not a file: " + GetPath());
    }
    EType dst_type = dst.GetType(eLinks_Ignore);
    if (dst_type != eEntry_Unknown) {
        // Must come before the destination is opened: truncating it would erase the source when
        // both are the same file.
        if (src.IsIdentical(dst.GetPath(), eLinks_Ignore)) {
            CVornError::Set(CVornError::eInvalidArgument,
                            new_path + ": cannot copy into itself");
            return false;
        }
        if ((flags & fCopySameTypeOnly)  &&  dst_type != eEntry_File) {
            return s_PostCode(41, CVornError::eOperationNotPermitted,
                              "CFile::Copy(): Destination is not a file: "
                              + dst.GetPath());
        }
        if (!(flags & fCopyOverwrite)) {
            return s_PostCode(42, CVornError::eOperationNotPermitted,
                              "CFile::Copy(): Destination file exists: "
                              + dst.GetPath());
        }
        int go_on = s_CheckDestination(src, dst, flags, 43,
                                       "CFile::Copy(): Cannot backup ");
        // 0 means the destination is already up to date, which is success; -1 means the backup
        // failed.
        if (go_on <= 0)
            return go_on == 0;
    }

    int src_fd = open(src.GetPath().c_str(), O_RDONLY | O_CLOEXEC);
    std::string dst_path;       // the real destination when a temporary is used
    int dst_fd = -1;
    bool copied = false;
    struct stat st;
    if (src_fd < 0) {
        CVornError::SetFromErrno(src.GetPath());
    } else if (fstat(src_fd, &st) != 0) {
        int err = errno;
        close(src_fd);
        CVornError::SetErrno(err, src.GetPath());
        src_fd = -1;
    } else {
        if ((flags & fCopyViaTemp)  &&  (flags & fCopyOverwrite)) {
            // Made and opened in one step: a name chosen first and opened
            // later could be taken over by a planted link in between.
            std::string dir;
            std::string prefix = s_TmpPrefix(dst.GetPath(), &dir);
            // dst points at the temporary from here on, while dst_path keeps the final name; an
            // empty dst_path later means that no temporary was used.
            dst_path = dst.GetPath();
            CFileIO tmp;
            try {
                tmp.CreateTemporary(dir, prefix, CFileIO::eNoAutoRemove);
            } catch (const CFileErrnoException&) {
                close(src_fd);
                throw;
            }
            dst.Reset(tmp.GetPathname());
            // The duplicate stays open after tmp.Close(), so the bytes go to the very file just
            // created, not to whatever its name refers to later.
            dst_fd = dup(tmp.GetFileHandle());
            int saved = dst_fd < 0 ? errno : 0;
            tmp.Close();
            if (dst_fd >= 0) {
                // The umask can be read only by setting it, so it is put back at once. Unlike
                // open(), fchmod() ignores it, so it is applied by hand: a source with mode 0664
                // under umask 022 gives 0644.
                mode_t mask = umask(0);
                umask(mask);
                if (fchmod(dst_fd, st.st_mode & 0777 & ~mask) != 0)
                    saved = errno;
            } else {
                remove(dst.GetPath().c_str());
            }
            if (saved) {
                if (dst_fd >= 0) close(dst_fd);
                dst_fd = -1;
                // The calls since the failure may have changed errno, which the test of dst_fd
                // below reads.
                errno = saved;
            }
        } else {
            dst_fd = open(dst.GetPath().c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          st.st_mode & 0777);
        }
        if (dst_fd < 0) {
            int err = errno;
            close(src_fd);
            CVornError::SetErrno(err, src.GetPath());
        } else {
            int err = s_CopyBytes(src_fd, dst_fd, st.st_size, buf_size);
            close(src_fd);
            // Some file systems report a failed write only at close(), so its result counts unless
            // an earlier error is already held.
            if (close(dst_fd) != 0  &&  errno != EINTR  &&  err == 0)
                err = errno;
            if (err) {
                CVornError::SetErrno(err, src.GetPath());
                errno = err;
            } else {
                copied = true;
            }
        }
    }
    if (!copied) {
        // A valid dst_fd shows that the destination was opened here; without one, a file at that
        // path may be the old one and must not be deleted.
        if (dst_fd >= 0)
            dst.Remove(fRemoveTree);
        return s_Post(44, "CFile::Copy(): Cannot copy " + src.GetPath() + " to "
                      + dst.GetPath());
    }
    if (!dst_path.empty()) {
        // A successful Rename() also resets dst to the final name, so verification and attributes
        // below work on it.
        if (!dst.Rename(dst_path, fRenameOverwrite)) {
            dst.Remove(fRemoveTree);
            return s_PostCode(45, CVornError::eIOError,
                              "CFile:Copy(): Cannot rename temporary file "
                              + dst.GetPath() + " to " + dst_path);
        }
    }
    // Done before the attributes, since reading the file afterwards could change the access time
    // just copied.
    if ((flags & fCopyVerify)  &&  !src.Compare(dst.GetPath())) {
        return s_PostCode(46, CVornError::eIOError,
                          "CFile::Copy(): Copy verification for " + src.GetPath()
                          + " and " + dst.GetPath() + " failed");
    }
    if (flags & fCopyAttrs)
        return s_CopyAttrs(src.GetPath().c_str(), dst.GetPath().c_str(),
                           eEntry_File, flags);
    return true;
}

bool CDir::Copy(const std::string& new_path, TCopyFlags flags,
                size_t buf_size) const
{
    CDir src(*this);
    CDir dst(new_path);
    if (flags & fCopyFollowLinks) {
        src.DereferenceLink();
        dst.DereferenceLink();
    }
    if (src.GetType(eLinks_Ignore) != eEntry_Dir) {
        return s_PostCode(62, CVornError::eNoSuchFileOrDirectory,
                          "CDir::Copy(): Source is not a directory: " + src.GetPath());
    }
    const TCopyFlags kUnit = fCopyViaTemp | fCopyDirAsUnit | fCopyOverwrite;
    // A temporary directory is used only when the tree replaces the old one as a unit; merging has
    // to write into the existing directory.
    bool need_tmp = (flags & kUnit) == kUnit;
    bool create = true;

    EType dst_type = dst.GetType(eLinks_Ignore);
    if (dst_type != eEntry_Unknown) {
        if (src.IsIdentical(dst.GetPath(), eLinks_Ignore)) {
            return s_PostCode(63, CVornError::eOperationNotPermitted,
                              "CDir::Copy(): Source and destination are the same: "
                              + src.GetPath());
        }
        if ((flags & fCopySameTypeOnly)  &&  dst_type != eEntry_Dir) {
            return s_PostCode(64, CVornError::eOperationNotPermitted,
                              "CDir::Copy(): Destination is not a directory: "
                              + dst.GetPath());
        }
        if (!(flags & fCopyDirAsUnit)) {
            create = false;   // merge into it
            need_tmp = false;
        } else if (!(flags & fCopyOverwrite)) {
            return s_PostCode(65, CVornError::eOperationNotPermitted,
                              "CDir::Copy(): Destination directory already exists: "
                              + dst.GetPath());
        } else {
            int go_on = s_CheckDestination(src, dst, flags, 66,
                "CDir::Copy(): Cannot backup destination directory: ");
            if (go_on <= 0)
                return go_on == 0;
            // without a backup the old tree is merged into
            create = (flags & fCopyBackup) != 0  ||  need_tmp;
            // These two concern the top directory alone. Left set, they would be passed on to the
            // copying of each entry and act again on nested ones.
            flags &= ~(fCopyBackup | fCopyDirAsUnit);
        }
    }

    std::string dst_path;
    if (need_tmp) {
        // A unique directory made in one step, as for files
        std::string dir;
        std::string prefix = s_TmpPrefix(dst.GetPath(), &dir);
        // mkdtemp() writes the chosen characters over the six X's, so it gets the string's own
        // buffer, and tmpl afterwards holds the real name.
        std::string tmpl = AddTrailingPathSeparator(dir) + prefix + "XXXXXX";
        if (!mkdtemp(&tmpl[0])) {
            return s_Post(67, "CDir::Copy(): Cannot create temporary directory: "
                          + tmpl);
        }
        dst_path = dst.GetPath();
        dst.Reset(tmpl);
        // The new directory is empty, so nothing in it needs overwriting or a temporary of its
        // own; the rename at the end puts the whole tree in place.
        flags &= ~(fCopyOverwrite | fCopyViaTemp);
        create = false;
    }
    if (create  &&  !dst.CreatePath()) {
        return s_Post(67, std::string("CDir::Copy(): Cannot create ")
                      + (need_tmp ? "temporary" : "target") + " directory: "
                      + dst.GetPath());
    }

    std::unique_ptr<TEntries> contents(src.GetEntriesPtr(std::string(),
                                                         fEntriesSkipDots));
    if (!contents)
        return s_Post(68, "CDir::Copy(): Cannot get content of " + src.GetPath());
    for (const auto& entry : *contents) {
        // Without recursion subdirectories are passed over. Whether a link to a directory counts
        // as one depends on fCopyFollowLinks, just as in CDirEntry::Copy().
        if (!(flags & fCopyRecursive)
            &&  entry->IsDir((flags & fCopyFollowLinks) ? eLinks_Follow
                                                        : eLinks_Ignore))
            continue;
        std::string target = MakePath(dst.GetPath(), s_NameOf(entry->GetPath()));
        if (!entry->Copy(target, flags, buf_size)) {
            return s_Post(69, "CDir::Copy(): Cannot copy " + entry->GetPath()
                          + " to directory " + dst.GetPath());
        }
    }
    // The finished tree takes the final name, and dst then carries that name for the steps below.
    if (!dst_path.empty()  &&  !dst.Rename(dst_path, fRenameOverwrite)) {
        dst.Remove(fRemoveTree);
        return s_Post(70, "CDir:Copy(): Cannot rename temporary directory "
                      + dst.GetPath() + " to " + dst_path);
    }
    // The attributes come last because creating entries changes the directory's modification time,
    // and a read-only mode set earlier could block them.
    if (flags & fCopyAttrs)
        return s_CopyAttrs(src.GetPath().c_str(), dst.GetPath().c_str(),
                           eEntry_Dir, flags);
    if (CFileAPI::GetHonorUmask())
        return true;
    return dst.SetMode(fModeDefault, fModeDefault, fModeDefault, 0, fSetModeEntry);
}

bool CSymLink::Copy(const std::string& new_path, TCopyFlags flags,
                    size_t buf_size) const
{
    // Following means copying what the link points to, so the work goes to the class of the
    // target. A copy of the link itself is made only without this flag.
    if (flags & fCopyFollowLinks) {
        switch (GetType(eLinks_Follow)) {
        case eEntry_Dir:  return CDir(GetPath()).Copy(new_path, flags, buf_size);
        case eEntry_File: return CFile(GetPath()).Copy(new_path, flags, buf_size);
        default:          return CDirEntry(GetPath()).Copy(new_path, flags, buf_size);
        }
    }
    EType src_type = GetType(eLinks_Ignore);
    if (src_type == eEntry_Unknown) {
        return s_PostCode(77, CVornError::eNoSuchFileOrDirectory,
                          "CSymLink::Copy(): Unknown entry type " + GetPath());
    }
    CSymLink dst(new_path);
    EType dst_type = dst.GetType(eLinks_Ignore);
    if (dst_type != eEntry_Unknown) {
        if (IsIdentical(dst.GetPath(), eLinks_Ignore)) {
            return s_PostCode(78, CVornError::eInvalidArgument,
                              "CSymLink::Copy(): Source and destination are the same: "
                              + GetPath());
        }
        if ((flags & fCopySameTypeOnly)  &&  src_type != dst_type) {
            return s_PostCode(79, CVornError::eOperationNotPermitted,
                              "CSymLink::Copy(): Cannot copy entries with"
                              " different types: " + GetPath());
        }
        if (!(flags & fCopyOverwrite)) {
            return s_PostCode(80, CVornError::eOperationNotPermitted,
                              "CSymLink::Copy(): Destination already exists: "
                              + dst.GetPath());
        }
        int go_on = s_CheckDestination(*this, dst, flags, 81,
                                       "CSymLink::Copy(): Cannot backup destination: ");
        if (go_on <= 0)
            return go_on == 0;
        // symlink() refuses an existing name, so the old entry must go. After a backup by rename
        // the name is already free.
        dst.Remove(fRemoveTree);
    }

    char buf[4096];
    // readlink() does not add a terminator, so one byte of the buffer is kept for it.
    ssize_t len = readlink(GetPath().c_str(), buf, sizeof(buf) - 1);
    if (len < 1)
        return ReportErrno(82, "CSymLink::Copy(): Cannot read symbolic link " + GetPath());
    buf[len] = '\0';

    std::string dst_path;
    bool via_tmp = (flags & fCopyViaTemp)  &&  (flags & fCopyOverwrite);
    // symlink() never follows or replaces what is at the name, so a name
    // taken in between only makes the attempt fail; try a few.
    for (int attempt = 0;  ;  ++attempt) {
        if (via_tmp) {
            std::string dir;
            std::string prefix = s_TmpPrefix(new_path, &dir);
            dst_path = new_path;
            // A new name is asked for on each attempt, since the one just found taken would fail
            // again.
            dst.Reset(GetTmpNameEx(dir, prefix, eTmpNameOnly));
        }
        if (symlink(buf, dst.GetPath().c_str()) == 0)
            break;
        // Attempts run from 0 to 8, so at most nine names are tried. Without a temporary the name
        // is fixed, and the first failure is final.
        if (!via_tmp  ||  errno != EEXIST  ||  attempt == 8) {
            return ReportErrno(83, "CSymLink::Copy(): Cannot create symbolic link to "
                               + dst.GetPath() + " to " + buf);
        }
    }
    if (via_tmp  &&  !dst.Rename(dst_path, fRenameOverwrite)) {
        dst.Remove(fRemoveTree);
        return s_PostCode(84, CVornError::eIOError,
                          "CSymLink:Copy(): Cannot rename temporary symlink "
                          + dst.GetPath() + " to " + dst_path);
    }
    if (flags & fCopyAttrs)
        return s_CopyAttrs(GetPath().c_str(), new_path.c_str(), eEntry_Link, flags);
    return true;
}

bool CSymLink::Create(const std::string& target) const
{
    char buf[4096];
    ssize_t len = readlink(GetPath().c_str(), buf, sizeof(buf));
    // A link that already points to target counts as created. For a missing path readlink() gives
    // -1 and the link is made below; an entry of another kind, or a link to another target, makes
    // symlink() fail with EEXIST.
    if (len >= 0  &&  std::string(buf, (size_t) len) == target)
        return true;
    if (symlink(target.c_str(), GetPath().c_str()) == 0)
        return true;
    return ReportErrno(75, "CSymLink::Create(): failed: " + target);
}


/////////////////////////////////////////////////////////////////////////////
// Comparing

bool CFile::Compare(const std::string& file, size_t buf_size) const
{
    try {
        CFileIO f1, f2;
        f1.Open(GetPath(), CFileIO::eOpenFile, CFileIO::eAccessRead, CFileIO::eShare);
        f2.Open(file, CFileIO::eOpenFile, CFileIO::eAccessRead, CFileIO::eShare);
        // Different sizes settle the matter without reading, and two empty files are equal.
        std::uint64_t size = f1.GetFileSize();
        if (size != f2.GetFileSize())
            return false;
        if (size == 0)
            return true;

        // The chunk is 4096 for up to 12288 bytes. For 20000 bytes, rounded is 20000 / 8 * 8 + 8 =
        // 20008, so one chunk can hold the whole file; from 65536 bytes on the default is 65536.
        // For the 20000-byte file a buf_size of 8192 is used as given, but 30000 is cut to 20008.
        size_t chunk = 4096;
        if (size > 12288) {
            size_t rounded = (size_t) (size / 8 * 8 + 8);
            if (buf_size == 0)
                chunk = size > 65535 ? 65536 : rounded;
            else
                chunk = size >= buf_size ? buf_size : rounded;
        }
        char stack_buf[2 * 4096];
        std::unique_ptr<char[]> heap_buf;
        char* buf1 = stack_buf;
        // Both buffers share one block: they lie 4096 bytes apart on the stack or `chunk` bytes
        // apart on the heap.
        if (chunk > 4096) {
            heap_buf.reset(new char[2 * chunk]);
            buf1 = heap_buf.get();
        }
        char* buf2 = buf1 + (chunk > 4096 ? chunk : 4096);

        // Reads may return different amounts, so have1 and have2 count the bytes not yet matched.
        // If one file gives 4096 and the other 1000, the first 1000 are compared and the remaining
        // 3096 move to the front, where the next read adds to them.
        std::uint64_t total = 0;
        size_t have1 = 0, have2 = 0;
        for (;;) {
            size_t n1 = have1 < chunk ? f1.Read(buf1 + have1, chunk - have1) : 0;
            if (n1 == 0  &&  have1 == 0)
                break;
            have1 += n1;
            size_t n2 = have2 < chunk ? f2.Read(buf2 + have2, chunk - have2) : 0;
            if (n2 == 0  &&  have2 == 0)
                break;
            have2 += n2;
            size_t n = have1 < have2 ? have1 : have2;
            if (memcmp(buf1, buf2, n) != 0)
                break;
            total += n;
            memmove(buf1, buf1 + n, have1 - n);
            memmove(buf2, buf2 + n, have2 - n);
            have1 -= n;
            have2 -= n;
            if (n1 == 0  &&  n2 == 0)
                break;
        }
        // Leaving the loop on a mismatch or an early end leaves total below size, so this one test
        // covers those cases too.
        return total == size;
    } catch (const CFileErrnoException& e) {
        // False here means that the files could not be compared, not that they differ. The code to
        // store comes from the exception, because errno may have changed since the throw.
        std::string text = "Error comparing file " + GetPath() + " and " + file
            + " : " + e.what();
        ReportErrno(47, text);
        CVornError::SetErrno(e.GetErrno(), text);
        return false;
    }
}

bool CFile::CompareTextContents(const std::string& file, ECompareText mode,
                                size_t buf_size) const
{
    std::ifstream f1(GetPath().c_str(), std::ios::in);
    std::ifstream f2(file.c_str(), std::ios::in);
    // The cast relies on ECompareText and ECompareTextMode having matching values. A buf_size of 0
    // means 65536.
    return VornStreamCompareText(f1, f2, (ECompareTextMode) mode,
                                 buf_size ? (std::streamsize) buf_size : 65536);
}

} // namespace vorn
