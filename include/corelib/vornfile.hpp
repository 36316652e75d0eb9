/*
 * Models a file-system entry as an object that holds a path string and default modes but no open
 * descriptor, so its path stays the same whatever happens on disk. The classes for files,
 * directories and links derive from it and override the operations whose work depends on the kind
 * of entry. A directory yields owned lists of entries, and the search template walks those lists,
 * joins names to full paths and passes each match to a caller's functor. Mapped files, descriptor
 * streams, temporary files and locks do hold system resources, so they release them in
 * destructors, and several of them forbid copying. File-system queries and the API switches are
 * static and need no object.
 */
#ifndef CORELIB___VORNFILE__HPP
#define CORELIB___VORNFILE__HPP

/// @file vornfile.hpp
/// File-system entries named by paths: path strings, entry attributes and
/// the exceptions of the file API.
///
/// Failures of the entry operations are return values (false, -1, an empty
/// string, eEntry_Unknown) with the reason in the thread's CVornError; only
/// the few operations that cannot go on throw.

#include <corelib/vorn_autoptr.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/reader_writer.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vorn_mask.hpp>
#include <corelib/vorn_switch.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vorntime.hpp>

#include <cstdint>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace vorn {

/// Examine a symbolic link itself, or what it points to.
enum EFollowLinks : int {
    eLinks_Ignore = 0,
    eLinks_Follow = 1
};

/// Signed 64-bit file offset.
typedef std::int64_t TOffsetType;


/////////////////////////////////////////////////////////////////////////////
// Exceptions

class CFileException : public CCoreException
{
public:
    // Codes are passed around as plain integers, so the gap matters: eNotExists is 2, eFileIO is
    // set to 4, and eTmpFile follows as 5.
    enum EErrCode : int {
        eMemoryMap,
        eRelativePath,
        eNotExists,
        // 3, without a name: the PanFS library could not measure a mount
        eFileIO = 4,
        eTmpFile
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CFileException, CCoreException);
};

class CFileErrnoException : public CErrnoTemplException<CFileException>
{
public:
    typedef CErrnoTemplException<CFileException> CParent;
    // This enum hides the one of CFileException. The same name can carry another number: eFileIO
    // counts up to 3 here but is 4 there, so compare a code with the enumerators of the class that
    // reported it.
    enum EErrCode : int {
        eFile,
        eFileSystemInfo,
        eFileLock,
        eFileIO
    };

    // The parent constructor accepts only codes of its own enum, so it is given CParent::eErrno
    // first.
    CFileErrnoException(const CDiagCompileInfo& info,
                        const CException* prev_exception,
                        EErrCode err_code, const std::string& message,
                        EDiagSev severity = eDiag_Error)
        : CParent(info, prev_exception, CParent::eErrno, message, severity)
    {
        // Replaces the parent's code with this class's own. It has to run after the base is built,
        // or the base would overwrite it; the cast goes through the common type that the base
        // stores.
        this->x_InitErrCode((CException::EErrCode) err_code);
    }
    CFileErrnoException(const CFileErrnoException& other)
        : CParent(other)
    {
        // Carries the error code over to the copy. Throw and x_Clone both work through this
        // constructor, so a rethrown or chained exception depends on it to keep its code.
        this->x_AssignErrCode(other);
    }
    virtual ~CFileErrnoException(void) noexcept {}

    const char* GetType(void) const override { return "CFileErrnoException"; }
    const char* GetErrCodeString(void) const override;
    EErrCode GetErrCode(void) const
    {
        // The code is meaningful only when the object is exactly of this class. An object of a
        // derived class may use another enum, where the same number means something else, so it
        // gets eInvalid here.
        return typeid(*this) == typeid(CFileErrnoException)
            ? (EErrCode) this->x_GetErrCode()
            : (EErrCode) CException::eInvalid;
    }
    // The throw expression copies the static type, so a derived class that inherits this method
    // would be cut down to CFileErrnoException. The check is therefore given the type that is
    // about to be thrown.
    void Throw(void) const override
    {
        this->x_ThrowSanityCheck(typeid(CFileErrnoException),
                                 "CFileErrnoException");
        throw CFileErrnoException(*this);
    }

protected:
    // Returns a heap copy of this static type, for use through a CException pointer. A derived
    // class needs its own override, or its clones lose the derived part.
    CException* x_Clone(void) const override
    {
        return new CFileErrnoException(*this);
    }
};


/////////////////////////////////////////////////////////////////////////////
// Directory entries

class CDir;
// Declared ahead because CreateTmpFile returns a pointer to it, while the class itself comes much
// further down.
class CTmpStream;

class CDirEntry
{
public:
    // The values double as row numbers of m_DefaultModeGlobal, whose row count is eEntry_Unknown.
    // A new type therefore needs a value below 8, and eEntry_Unknown itself is one past the last
    // row. No type has the value 5.
    enum EType : int {
        eEntry_File        = 0,
        eEntry_Dir         = 1,
        eEntry_Pipe        = 2,
        eEntry_Link        = 3,
        eEntry_Socket      = 4,
        eEntry_BlockDevice = 6,
        eEntry_CharDevice  = 7,
        eEntry_Unknown     = 8
    };

    // Permissions of one class of users
    enum EMode : unsigned int {
        // The first three match one octal digit of a POSIX mode, so read plus execute is 4 + 1 =
        // 5, the value of fModeNoWrite. Values from 8 up do not fit in such a digit and so cannot
        // be confused with a permission.
        fModeExecute  = 1,
        fModeWrite    = 2,
        fModeRead     = 4,
        fModeDefault  = 8,
        fModeAdd      = 16,
        fModeRemove   = 32,
        fModeNoChange = 64,
        fModeNoWrite  = fModeExecute | fModeRead
    };
    typedef unsigned int TMode;

    enum ESpecialModeBits : unsigned int {
        // These match the leading octal digit of a POSIX mode: the 2 in 2755 is the set-group-ID
        // bit.
        fSpecialSticky = 1,
        fSpecialSetGID = 2,
        fSpecialSetUID = 4
    };
    typedef unsigned int TSpecialModeBits;

    enum EWho : int {
        // Values 0 to 2 fit the three slots of m_DefaultModeLocal.
        eWho_User  = 0,
        eWho_Group = 1,
        eWho_Other = 2
    };

    enum EModeStringFormat : int {
        eModeStr_Octal    = 0,
        eModeStr_Symbolic = 1,
        eModeStr_List     = 2
    };

    enum ESetModeFlags : unsigned int {
        // fSetModeAll is 1 + 2 + 4 = 7 and leaves out fSetModeRecursive, unlike fRemoveTree, which
        // includes its recursive bit. Add 8 explicitly to ask for deeper levels.
        fSetModeEntry         = 1,
        fSetModeFiles         = 2,
        fSetModeSubdirs       = 4,
        fSetModeRecursive     = 8,
        fSetModeIgnoreMissing = 16,
        fSetModeAll           = fSetModeEntry | fSetModeFiles | fSetModeSubdirs,
        fSetModeDefault       = fSetModeEntry
    };
    typedef unsigned int TSetModeFlags;

    enum EIfEmptyPath : int {
        eEmptyPath_Empty   = 0,
        eEmptyPath_Current = 1
    };
    enum ERelativeToWhat : int {
        eRelativeTo_Cwd = 0,
        eRelativeTo_Exe = 1
    };
    enum ENormalizePath : int {
        ePath_Normalize = 0,
        ePath_AsIs      = 1
    };

    enum EIfAbsent : int {
        // Used when an entry is compared with a plain time. One entry is involved, so a single
        // choice covers its absence.
        eAbsent_Throw    = 0,
        eAbsent_Newer    = 1,
        eAbsent_NotNewer = 2
    };
    enum EIfAbsent2 : unsigned int {
        // Comparing two entries leaves three cases of absence, and each has a pair of bits. A
        // caller picks one bit of a pair: fOnlyThis_Newer | fOnlyOther_NotNewer is 1 + 8 = 9 and
        // leaves the case of both missing without a choice. Setting both bits of a pair
        // contradicts itself.
        fOnlyThis_Newer     = 1,
        fOnlyThis_NotNewer  = 2,
        fOnlyOther_Newer    = 4,
        fOnlyOther_NotNewer = 8,
        fNeither_Newer      = 16,
        fNeither_NotNewer   = 32
    };
    typedef unsigned int TIfAbsent2;

    /// Full status of an entry.
    struct SStat {
        // The system's own structure, which can be handed to the static GetType to classify the
        // entry without examining the file system again.
        struct stat  raw;
        std::int64_t mtime_ns;
        std::int64_t ctime_ns;
        std::int64_t atime_ns;
    };

    CDirEntry(void);
    // Not explicit, so a plain string converts silently wherever a CDirEntry is expected.
    CDirEntry(const std::string& path);
    CDirEntry(const CDirEntry& other);
    CDirEntry& operator=(const CDirEntry& other);
    // CreateObject and the directory lists hand out CDirEntry pointers that may refer to derived
    // objects, so deletion must go through a virtual destructor.
    virtual ~CDirEntry(void);

    /// Store a path; trailing separators go, except for a lone "/".
    void Reset(const std::string& path);
    // The reference points into the object and changes with Reset or a successful Rename. Copy the
    // string first if the old path is still needed, as FindFilesInDir does.
    const std::string& GetPath(void) const { return m_PathName; }
    const std::string& GetEntryPath(void) const { return m_PathName; }

    /// A new entry of the class for `type`, owned by the caller.
    static CDirEntry* CreateObject(EType type, const std::string& path);

    virtual bool  Exists(void) const;

    // Removal
    enum ERemoveFlags : unsigned int {
        // fRemoveTree is 1 + 2 + 4 + 8 = 15. It does not include fRemoveIgnoreMissing, which has
        // to be added separately.
        fRemoveEntry         = 1,
        fRemoveFiles         = 2,
        fRemoveSubdirs       = 4,
        fRemoveRecursive     = 8,
        fRemoveIgnoreMissing = 16,
        fRemoveTree          = fRemoveEntry | fRemoveFiles | fRemoveSubdirs
                               | fRemoveRecursive,
        fDefaultRemove       = fRemoveEntry
    };
    typedef unsigned int TRemoveFlags;

    // Copying
    enum ECopyFlags : unsigned int {
        // The default is fCopyRecursive alone, so overwriting, backup and attributes each have to
        // be requested. fCopyAttrs combines 0x400, 0x800 and 0x1000 into 0x1C00.
        fCopyOverwrite       = 0x2,
        fCopyUpdate          = 0x4,
        fCopyBackup          = 0x8,
        fCopyViaTemp         = 0x10,
        fCopyDirAsUnit       = 0x40,
        fCopySameTypeOnly    = 0x80,
        fCopyFollowLinks     = 0x100,
        fCopyVerify          = 0x200,
        fCopyOwner           = 0x400,
        fCopyPerm            = 0x800,
        fCopyTime            = 0x1000,
        fCopyAttrs           = fCopyOwner | fCopyPerm | fCopyTime,
        fCopyRecursive       = 0x4000,
        fCopySkipUnsupported = 0x8000,
        fDefaultCopy         = fCopyRecursive
    };
    typedef unsigned int TCopyFlags;

    // Renaming
    enum ERenameFlags : unsigned int {
        // Not interchangeable with the copy flags, though both are plain unsigned integers and the
        // compiler accepts either. The values 2, 4 and 8 agree, but 16 means same type only here
        // and a copy through a temporary there.
        fRenameOverwrite    = 2,
        fRenameUpdate       = 4,
        fRenameBackup       = 8,
        fRenameSameTypeOnly = 16,
        fRenameFollowLinks  = 32
    };
    typedef unsigned int TRenameFlags;

    enum EBackupMode : int {
        eBackupByCopy   = 2,
        eBackupByRename = 4
    };

    // Const, like Remove, because the work happens on disk and the stored path does not change.
    // Rename and Backup are not const.
    virtual bool  Copy(const std::string& new_path,
                       TCopyFlags flags = fDefaultCopy,
                       size_t buf_size = 0) const;
    // The default removes just the entry, while CDir declares fRemoveTree as its default. See the
    // note at CDir::Remove before calling this through a base pointer.
    virtual bool  Remove(TRemoveFlags flags = fDefaultRemove) const;
    // Tells the kind that the C++ class stands for, without looking at the disk. GetType tells
    // what the path really names, and the two can differ, as when a CFile holds the path of a
    // directory.
    virtual EType GetObjectType(void) const { return eEntry_Unknown; }

    /// On success the entry's path becomes `new_path`.
    bool Rename(const std::string& new_path, TRenameFlags flags = 0);
    /// An empty suffix means GetBackupSuffix().
    bool Backup(const std::string& suffix = std::string(),
                EBackupMode mode = eBackupByRename,
                TCopyFlags copy_flags = fDefaultCopy,
                size_t copy_buf_size = 0);
    static const char* GetBackupSuffix(void) { return m_BackupSuffix; }

    // Path strings
    static char GetPathSeparator(void) { return '/'; }
    // Only the slash counts; a backslash is an ordinary character in a name.
    static bool IsPathSeparator(const char c) { return c == '/'; }
    static std::string AddTrailingPathSeparator(const std::string& path);
    static std::string DeleteTrailingPathSeparator(const std::string& path);

    // The parts come back through pointers that default to null, so a caller can ask for just some
    // of them.
    static void SplitPath(const std::string& path, std::string* dir = 0,
                          std::string* base = 0, std::string* ext = 0);
    // The disk comes before the directory, so positional arguments written for SplitPath land one
    // place off here. All are string pointers, and the compiler will not notice.
    static void SplitPathEx(const std::string& path, std::string* disk = 0,
                            std::string* dir = 0, std::string* base = 0,
                            std::string* ext = 0);
    static std::string MakePath(const std::string& dir = std::string(),
                                const std::string& base = std::string(),
                                const std::string& ext = std::string());
    std::string GetDir(EIfEmptyPath mode = eEmptyPath_Current) const;
    std::string GetName(void) const;
    std::string GetBase(void) const;
    std::string GetExt(void) const;

    static std::string ConcatPath(const std::string& first,
                                  const std::string& second);
    static std::string ConcatPathEx(const std::string& first,
                                    const std::string& second);
    static bool IsAbsolutePath(const std::string& path);
    static bool IsAbsolutePathEx(const std::string& path);
    static std::string ConvertToOSPath(const std::string& path);

    static std::string NormalizePath(const std::string& path,
                                     EFollowLinks follow = eLinks_Ignore);
    static std::string CreateAbsolutePath(const std::string& path,
                                          ERelativeToWhat rtw = eRelativeTo_Cwd);
    static std::string CreateAbsolutePath(const std::string& path,
                                          const std::string& base_path);
    static std::string CreateRelativePath(const std::string& path_from,
                                          const std::string& path_to);
    static std::string GetNearestExistingParentDir(const std::string& path);

    // Links
    std::string LookupLink(void) const;
    // Returns nothing and is not const: the result goes into the entry's own path. LookupLink is
    // const and hands its result back as a string.
    void DereferenceLink(ENormalizePath normalize = ePath_Normalize);
    void DereferencePath(void);

    enum ETmpFileCreationMode : int {
        eTmpCreateFile = 0,   ///< a new empty file is created and stays
        eTmpNameOnly   = 1    ///< the name was free when returned; not safe
    };
    /// A unique name in the application's temporary directory.
    static std::string GetTmpName(ETmpFileCreationMode mode = eTmpNameOnly);
    // By default nothing reserves the name, so another process can take it before the caller
    // creates the file. eTmpCreateFile closes that gap by leaving a file in place.
    static std::string GetTmpNameEx(const std::string& dir = std::string(),
                                    const std::string& prefix = std::string(),
                                    ETmpFileCreationMode mode = eTmpNameOnly);

    enum ETextBinary : int { eTextMode = 0, eBinaryMode = 1 };
    enum EAllowRead  : int { eReadAndWrite = 0, eWriteOnlyMode = 1 };
    /// A stream on a file that has no name from the moment it is returned;
    /// an empty name means a new unique one.  Null on failure.
    static CTmpStream* CreateTmpFile(const std::string& filename = std::string(),
                                     ETextBinary text_binary = eBinaryMode,
                                     EAllowRead allow_read = eReadAndWrite);
    static CTmpStream* CreateTmpFileEx(const std::string& dir = std::string(),
                                       const std::string& prefix = std::string(),
                                       ETextBinary text_binary = eBinaryMode,
                                       EAllowRead allow_read = eReadAndWrite);

    static bool MatchesMask(const std::string& name,
                            const std::vector<std::string>& masks,
                            NStr::ECase use_case = NStr::eCaseExact);

    // Type, status and access
    static EType GetType(const struct stat& st);
    // Examines a link itself by default, whereas IsFile and IsDir follow links by default. For a
    // link to a directory, GetType() therefore gives eEntry_Link while IsDir() is true.
    EType GetType(EFollowLinks follow = eLinks_Ignore) const;
    bool  Stat(SStat* buffer, EFollowLinks follow = eLinks_Ignore) const;
    bool  CheckAccess(TMode access_mode) const;
    bool  IsIdentical(const std::string& entry_name,
                      EFollowLinks follow = eLinks_Ignore) const;

    // A link to a regular file counts as a file here. With eLinks_Ignore the same link has type
    // eEntry_Link and the answer is false.
    bool IsFile(EFollowLinks follow = eLinks_Follow) const
        { return GetType(follow) == eEntry_File; }
    bool IsDir(EFollowLinks follow = eLinks_Follow) const
        { return GetType(follow) == eEntry_Dir; }
    // Must not follow links: following would examine the target, and a link would then not be
    // recognised as one.
    bool IsLink(void) const
        { return GetType(eLinks_Ignore) == eEntry_Link; }

    // Modes
    static mode_t MakeModeT(TMode user, TMode group, TMode other,
                            TSpecialModeBits special);
    // The special bits come last in the arguments although they lead in octal notation: 02750
    // stands for user 7, group 5, other 0 and special 2.
    static void   ModeFromModeT(mode_t mode, TMode* user = 0,
                                TMode* group = 0, TMode* other = 0,
                                TSpecialModeBits* special = 0);
    static std::string ModeToString(TMode user, TMode group, TMode other,
                                    TSpecialModeBits special,
                                    EModeStringFormat format = eModeStr_Octal);
    static bool StringToMode(const CTempString& mode, TMode* user = 0,
                             TMode* group = 0, TMode* other = 0,
                             TSpecialModeBits* special = 0);

    // Static, so the change applies to the whole process, one row per entry type. SetDefaultMode
    // is the counterpart for a single object.
    static void SetDefaultModeGlobal(EType entry_type, TMode user = fModeDefault,
                                     TMode group = fModeDefault,
                                     TMode other = fModeDefault,
                                     TSpecialModeBits special = 0);
    static void GetDefaultModeGlobal(EType entry_type, TMode* user = 0,
                                     TMode* group = 0, TMode* other = 0,
                                     TSpecialModeBits* special = 0);
    // Virtual, unlike the global setter, so a derived class can react when the defaults of one
    // object change.
    virtual void SetDefaultMode(EType entry_type, TMode user = fModeDefault,
                                TMode group = fModeDefault,
                                TMode other = fModeDefault,
                                TSpecialModeBits special = 0);
    void GetDefaultMode(TMode* user = 0, TMode* group = 0, TMode* other = 0,
                        TSpecialModeBits* special = 0) const;

    bool GetMode(TMode* user = 0, TMode* group = 0, TMode* other = 0,
                 TSpecialModeBits* special = 0) const;
    // Const although it sets something, because the permissions belong to the entry on disk and
    // not to this object.
    virtual bool SetMode(TMode user = fModeDefault, TMode group = fModeDefault,
                         TMode other = fModeDefault,
                         TSpecialModeBits special = 0,
                         TSetModeFlags flags = fSetModeDefault) const;

    static void GetUmask(TMode* user = 0, TMode* group = 0, TMode* other = 0,
                         TSpecialModeBits* special = 0);
    // The umask belongs to the process, so a change also affects files that other threads create
    // at the same time.
    static void SetUmask(TMode user, TMode group = fModeDefault,
                         TMode other = fModeDefault,
                         TSpecialModeBits special = 0);

    // Times
    bool GetTime(CTime* modification, CTime* last_access = 0,
                 CTime* creation = 0) const;
    // The order is modification, access, creation, the same as in the setters. All three pointers
    // have one type, so swapped arguments still compile.
    bool GetTimeT(time_t* modification, time_t* last_access = 0,
                  time_t* creation = 0) const;
    bool SetTime(const CTime* modification = 0, const CTime* last_access = 0,
                 const CTime* creation = 0) const;
    bool SetTimeT(const time_t* modification = 0,
                  const time_t* last_access = 0,
                  const time_t* creation = 0) const;
    bool IsNewer(time_t tm, EIfAbsent if_absent) const;
    bool IsNewer(const CTime& tm, EIfAbsent if_absent) const;
    bool IsNewer(const std::string& entry_name, TIfAbsent2 if_absent) const;

    // Owner
    bool GetOwner(std::string* owner, std::string* group = 0,
                  EFollowLinks follow = eLinks_Follow,
                  unsigned int* uid = 0, unsigned int* gid = 0) const;
    bool SetOwner(const std::string& owner,
                  const std::string& group = std::string(),
                  EFollowLinks follow = eLinks_Follow,
                  unsigned int* uid = 0, unsigned int* gid = 0) const;

protected:
    static std::string x_ModeToSymbolicString(EWho who, TMode mode,
                                              bool special_bit, char filler);

    std::string      m_PathName;
    // Defaults of this one object for user, group and other. The special bits are kept apart in
    // the next field, while the global table has them in the same row.
    TMode            m_DefaultModeLocal[3];
    TSpecialModeBits m_DefaultModeSpecial;

private:
    // Eight rows, one for each type value from 0 to 7, with four numbers each. The table is shared
    // by every entry in the process.
    static TMode m_DefaultModeGlobal[eEntry_Unknown][4];
    static const char* m_BackupSuffix;
};


class CFile : public CDirEntry
{
public:
    CFile(void);
    CFile(const std::string& file);
    // Accepts any entry, whatever its class, so the path may name something other than a regular
    // file. GetLength then answers -1.
    CFile(const CDirEntry& file);
    virtual ~CFile(void);

    virtual bool  Exists(void) const;
    virtual EType GetObjectType(void) const { return eEntry_File; }

    /// The size in bytes, or -1 when it is not a file or cannot be examined.
    std::int64_t GetLength(void) const;

    // Default arguments are taken from the static type of the call, not from the override that
    // runs. These repeat the base's values, so a call through either class passes the same flags.
    virtual bool Copy(const std::string& new_path,
                      TCopyFlags flags = fDefaultCopy,
                      size_t buf_size = 0) const;

    /// Byte-for-byte equality of the two files.
    bool Compare(const std::string& file, size_t buf_size = 0) const;

    enum ECompareText : int {
        eIgnoreLineEnds  = 0,
        eIgnoreWhiteSpace = 1
    };
    bool CompareTextContents(const std::string& file, ECompareText mode,
                             size_t buf_size = 0) const;
};


class CDir : public CDirEntry
{
public:
    CDir(void);
    CDir(const std::string& dirname);
    CDir(const CDirEntry& dir);
    virtual ~CDir(void);

    virtual bool  Exists(void) const;
    virtual EType GetObjectType(void) const { return eEntry_Dir; }
    virtual bool  Copy(const std::string& new_path,
                       TCopyFlags flags = fDefaultCopy,
                       size_t buf_size = 0) const;
    // The default differs from the base class, and default arguments follow the static type. A
    // plain Remove() on a CDir passes fRemoveTree, 15, but the same call through a CDirEntry
    // pointer reaches this override with fRemoveEntry, 1. Pass the flags explicitly when the
    // static type may be the base.
    virtual bool  Remove(TRemoveFlags flags = fRemoveTree) const;

    enum ECreateFlags : unsigned int {
        fCreate_Default       = 0,
        fCreateUmaskOnly      = 2,
        fCreateModeOfParent   = 4,
        fCreateFailIfPresent  = 8,
        fCreateChmodIfPresent = 16
    };
    typedef unsigned int TCreateFlags;
    bool Create(TCreateFlags flags = fCreate_Default) const;
    /// Creates every missing directory of the path.
    bool CreatePath(TCreateFlags flags = fCreate_Default) const;

    // Listing
    typedef std::list<AutoPtr<CDirEntry> > TEntries;
    enum EGetEntriesFlags : int {
        fEntriesSkipDots     = 0x2,
        fEntriesMakeObjects  = 0x4,
        fEntriesNoCase       = 0x8,
        // Entries then hold a bare name instead of a path, and a bare name is resolved against the
        // current directory. Join it to the directory's path before asking anything about the
        // entry, as FindFilesInDir does.
        fEntriesNameOnly     = 0x10,
        fEntriesThrowOnError = 0x20
    };
    typedef int TGetEntriesFlags;

    /// A new list the caller owns, or null when the directory cannot be read.
    TEntries* GetEntriesPtr(const std::string& mask = std::string(),
                            TGetEntriesFlags flags = 0) const;
    TEntries* GetEntriesPtr(const std::vector<std::string>& masks,
                            TGetEntriesFlags flags = 0) const;
    TEntries* GetEntriesPtr(const CMask& mask, TGetEntriesFlags flags = 0) const;
    // Returns the list by value, so there is no null to tell an unreadable directory from an empty
    // one. Use GetEntriesPtr where that difference matters.
    TEntries  GetEntries(const std::string& mask = std::string(),
                         TGetEntriesFlags flags = 0) const;
    TEntries  GetEntries(const std::vector<std::string>& masks,
                         TGetEntriesFlags flags = 0) const;
    TEntries  GetEntries(const CMask& mask, TGetEntriesFlags flags = 0) const;

    virtual bool SetMode(TMode user = fModeDefault, TMode group = fModeDefault,
                         TMode other = fModeDefault,
                         TSpecialModeBits special = 0,
                         TSetModeFlags flags = fSetModeDefault) const;

    /// The home directory with a trailing separator, or the empty string.
    static std::string GetHome(void);
    /// The current directory, or the empty string.
    static std::string GetCwd(void);
    // The current directory belongs to the process. After a change, relative paths already stored
    // in entries name other places, and this affects every thread.
    static bool        SetCwd(const std::string& dir);
    /// TMPDIR when set (even empty), else "/tmp".
    static std::string GetTmpDir(void);
    /// The TmpDir setting of section VORN, else GetTmpDir().
    static std::string GetAppTmpDir(void);
};


class CSymLink : public CDirEntry
{
public:
    CSymLink(void);
    CSymLink(const std::string& link);
    CSymLink(const CDirEntry& link);
    virtual ~CSymLink(void);

    virtual bool  Exists(void) const;
    virtual EType GetObjectType(void) const { return eEntry_Link; }
    virtual bool  Copy(const std::string& new_path,
                       TCopyFlags flags = fDefaultCopy,
                       size_t buf_size = 0) const;

    /// Makes the path a link to `target`; true when it already is one.
    bool Create(const std::string& target) const;
};


/////////////////////////////////////////////////////////////////////////////
// Ordering and finding

/// Orders path strings by chosen parts of the path.
class SCompareDirEntries
{
public:
    // eSortNone is the largest 32-bit signed integer and marks an unused key, which leaves every
    // smaller number free for real keys.
    enum ESort : int {
        eSortPath = 0,
        eSortDir  = 1,
        eSortName = 2,
        eSortBase = 3,
        eSortExt  = 4,
        eSortNone = 2147483647
    };
    SCompareDirEntries(ESort s1, ESort s2 = eSortNone, ESort s3 = eSortNone);
    bool operator()(const std::string& p1, const std::string& p2) const;

private:
    // The keys in order of weight: a later one matters when the earlier ones are equal.
    ESort m_Sort[3];
};

enum EFindFiles : int {
    fFindFiles     = 1,
    fFindDirs      = 2,
    fFindAll       = fFindFiles | fFindDirs,
    fFindRecursive = 4,
    fFindNoCase    = 8
};
typedef int TFindFlags;

/// Appends the path of every entry it is given.
template <class TNames>
class CFindFileNamesFunc
{
public:
    // Keeps the address of the caller's container, which must outlive this functor. Any container
    // of strings with push_back will do.
    CFindFileNamesFunc(TNames& names) : m_FileNames(&names) {}
    void operator()(const CDirEntry& entry)
    {
        // Stores a copy of the string, because the entry is destroyed together with the directory
        // list. Duplicates are not filtered out.
        m_FileNames->push_back(entry.GetPath());
    }
protected:
    TNames* m_FileNames;
};

/// Calls `find_func` with each entry of `dir` whose name matches `masks`,
/// descending (with fFindRecursive) into subdirectories matching
/// `subdir_masks`.
template <class TFindFunc>
void FindFilesInDir(const CDir& dir, const std::vector<std::string>& masks,
                    const std::vector<std::string>& subdir_masks,
                    TFindFunc& find_func, TFindFlags flags = fFindAll)
{
    // The whole directory is read with no mask, because each name must be tested against two
    // separate mask lists below. Dot entries have to be left out, or the recursion would enter the
    // same directory again through "." and its parent through "..". The unique_ptr frees the list
    // on every way out, including an exception from find_func.
    std::unique_ptr<CDir::TEntries> contents(
        dir.GetEntriesPtr(std::string(),
                          CDir::fEntriesSkipDots | CDir::fEntriesNameOnly));
    // A directory that cannot be read is passed over quietly. In a recursive search its siblings
    // are still visited, so the caller may get a partial result without being told.
    if (!contents)
        return;
    // When no kind is requested, both are. A caller who passes just fFindRecursive, 4, gets 4 | 3
    // = 7.
    if ((flags & fFindAll) == 0)
        flags |= fFindAll;
    // With "/usr" the prefix is "/usr/", so a name becomes "/usr/a.txt". An empty path keeps an
    // empty prefix; adding a separator there would turn the relative name "a.txt" into "/a.txt".
    std::string prefix = dir.GetPath().empty()
        ? std::string() : CDirEntry::AddTrailingPathSeparator(dir.GetPath());
    NStr::ECase use_case = (flags & fFindNoCase) ? NStr::eCaseIgnore
                                                 : NStr::eCaseExact;
    const TFindFlags kinds = flags & fFindAll;
    for (auto& entry : *contents) {
        // Must be a copy: GetPath returns a reference to the very string that the following Reset
        // replaces. The masks below are compared with this bare name, not with the full path.
        std::string name = entry->GetPath();
        // The full path is needed before IsDir or find_func sees the entry, as a bare name would
        // be looked up in the current directory.
        entry->Reset(CDirEntry::MakePath(prefix, name));
        // Holds -1, 0 or 1, so the file system is asked at most once per entry. A search for all
        // kinds without recursion does not ask at all.
        int is_dir = -1;   // not looked up yet
        if (CDirEntry::MatchesMask(name, masks, use_case)) {
            // With both kinds requested no type check is needed, so every matching entry is
            // reported, sockets and pipes included.
            if (kinds == fFindAll) {
                find_func(*entry);
            } else {
                // Links are followed, so a link to a directory counts as one. Whatever is not a
                // directory, a pipe or a broken link for example, counts as a file.
                is_dir = entry->IsDir(eLinks_Follow) ? 1 : 0;
                // For kinds 2, directories only, and an entry that is not a directory, 2 & 1 is 0
                // and the entry is skipped.
                if ((kinds & (is_dir ? fFindDirs : fFindFiles)) != 0)
                    find_func(*entry);
            }
        }
        // Descent depends on subdir_masks alone. A directory whose name fails `masks` is not
        // reported, yet its contents are still searched; one that matches both is reported before
        // its contents.
        if ((flags & fFindRecursive)
            &&  CDirEntry::MatchesMask(name, subdir_masks, use_case)) {
            // When both kinds were requested, this lookup comes after find_func. If the functor
            // has removed the directory by then, the answer is 0 and there is no descent.
            if (is_dir < 0)
                is_dir = entry->IsDir(eLinks_Follow) ? 1 : 0;
            // The parent's list stays in memory while a subdirectory is searched, so memory use
            // grows with depth. The flags passed on already contain the kinds filled in above.
            if (is_dir)
                FindFilesInDir(CDir(entry->GetPath()), masks, subdir_masks,
                               find_func, flags);
        }
    }
}

/// Appends to `result` the full paths matching `pattern`, whose components
/// may hold wildcards.
void FindFiles(const std::string& pattern, std::list<std::string>& result,
               TFindFlags flags = fFindAll);


/////////////////////////////////////////////////////////////////////////////
// Memory-mapped files

struct SMemoryFileHandle;
// Left incomplete here, so the header shows no system details. Code that includes it can hold just
// pointers or references to these two structures.
struct SMemoryFileAttrs;

class CMemoryFile_Base
{
public:
    enum EMemMapProtect : int {
        eProtRead      = 0,
        eProtWrite     = 1,
        eProtReadWrite = 2
    };
    enum EMemMapShare : int {
        eShared  = 0,   ///< changes reach the file and other mappings
        ePrivate = 1    ///< copy on write, changes stay in the process
    };
    enum EOpenMode : int {
        eOpenCreate   = 0,   ///< create anew with the maximum length
        eOpenExisting = 1,
        eOpenExtend   = 2    ///< grow to the maximum length when shorter
    };

    CMemoryFile_Base(void);
    static bool IsSupported(void) { return true; }
};


/// One mapped region of one file.
class CMemoryFileSegment : public CMemoryFile_Base
{
public:
    // Takes the handle of a file that is already open; the map that creates the segment keeps that
    // handle.
    CMemoryFileSegment(SMemoryFileHandle& handle, SMemoryFileAttrs& attrs,
                       TOffsetType offset, std::uint64_t length);
    ~CMemoryFileSegment(void);

    // Becomes invalid once the segment is unmapped or destroyed, so do not keep it beyond that.
    void*         GetPtr(void)    const { return m_DataPtr; }
    TOffsetType   GetOffset(void) const { return m_Offset; }
    std::uint64_t GetSize(void)   const { return m_Length; }

    bool Flush(void) const;
    bool Unmap(void);
    bool Advise(EMemoryAdvise advise) const;
    void x_Verify(void) const;

private:
    // A copy would share the same region, and both objects would then unmap it.
    CMemoryFileSegment(const CMemoryFileSegment&) = delete;
    CMemoryFileSegment& operator=(const CMemoryFileSegment&) = delete;

    // The region as the caller asked for it. The three fields with Real in their names describe
    // the mapping behind it.
    void*         m_DataPtr;
    TOffsetType   m_Offset;
    std::uint64_t m_Length;
    // mmap accepts only file offsets that are multiples of the page size, so the real mapping may
    // have to start earlier. With 4096-byte pages, 100 bytes at offset 5000 need a mapping from
    // 4096 of 904 + 100 = 1004 bytes, and the caller's pointer lies 904 bytes into it.
    void*         m_DataPtrReal;
    TOffsetType   m_OffsetReal;
    std::uint64_t m_LengthReal;
};


/// One file with any number of mapped segments, found by their addresses.
class CMemoryFileMap : public CMemoryFile_Base
{
public:
    CMemoryFileMap(const std::string&  file_name,
                   EMemMapProtect      protect_attr = eProtRead,
                   EMemMapShare        share_attr   = eShared,
                   EOpenMode           mode         = eOpenExisting,
                   std::uint64_t       max_file_len = 0);
    ~CMemoryFileMap(void);

    /// A new segment; null when the file is empty.  A length of 0 maps up
    /// to the end of the file.
    void* Map(TOffsetType offset, std::uint64_t length);
    // Needs the exact address that Map returned. Segments are stored under their start address, so
    // a pointer into the middle of a region does not match one.
    bool  Unmap(void* ptr);
    bool  UnmapAll(void);

    /// The file's current length, or -1.
    std::int64_t GetFileSize(void) const;
    const std::string& GetFileName(void) const { return m_FileName; }

    CMemoryFileSegment* x_GetMemoryFileSegment(void* ptr) const;

protected:
    void x_Open(void);
    void x_Create(std::uint64_t size);
    void x_Extend(std::uint64_t size, std::uint64_t new_size);
    void x_Close(void);

    std::string        m_FileName;
    SMemoryFileHandle* m_Handle;
    SMemoryFileAttrs*  m_Attrs;
    // The key is the address given to the caller. The values are raw pointers, so erasing an
    // element does not release its region; the segment has to be deleted as well.
    std::map<void*, CMemoryFileSegment*> m_Segments;

private:
    // A copy would share the handle and the segments, and both destructors would try to release
    // them.
    CMemoryFileMap(const CMemoryFileMap&) = delete;
    CMemoryFileMap& operator=(const CMemoryFileMap&) = delete;
};


/// A map with one current segment: the simple way to map a file.
class CMemoryFile : public CMemoryFileMap
{
public:
    // Offset and length come before the open mode here, whereas the base constructor has the mode
    // in fourth place. Check positional arguments when changing from one class to the other.
    CMemoryFile(const std::string&  file_name,
                EMemMapProtect      protect_attr = eProtRead,
                EMemMapShare        share_attr   = eShared,
                TOffsetType         offset       = 0,
                std::uint64_t       length       = 0,
                EOpenMode           mode         = eOpenExisting,
                std::uint64_t       max_file_len = 0);

    // Hides the base method and is not virtual. A call through a CMemoryFileMap reference runs the
    // base version, which knows nothing of the current segment kept in m_Ptr.
    void* Map(TOffsetType offset = 0, std::uint64_t length = 0);
    // Hides the base Unmap(void*), so unmapping by address has to be written with the base class
    // name.
    bool  Unmap(void);
    /// Remaps the current segment with a new length, growing the file as
    /// needed.
    void* Extend(std::uint64_t length = 0);

    // Fetch it again after Extend: the segment is remapped and may land at another address, which
    // leaves older pointers dangling.
    void*         GetPtr(void) const { return m_Ptr; }
    std::uint64_t GetSize(void) const;
    TOffsetType   GetOffset(void) const;
    bool Flush(void) const;
    bool Advise(EMemoryAdvise advise) const;

private:
    void x_Verify(void) const;

    // Start address of the current segment, which is also its key in the inherited m_Segments.
    void* m_Ptr;
};


/////////////////////////////////////////////////////////////////////////////
// File input and output through descriptors

class CFileIO_Base
{
public:
    enum EOpenMode : int {
        eCreateOrTruncate = 0,
        eCreateNew        = 1,   ///< fails when a regular file exists
        eOpenFile         = 2,
        eOpenOrCreate     = 3,
        eOpenTruncate     = 4
    };
    enum EAccessMode : int {
        eAccessRead      = 0,
        eAccessWrite     = 1,
        eAccessReadWrite = 2
    };
    /// No effect on this platform.
    enum EShareMode : int {
        eShareRead      = 0,
        eShareWrite     = 1,
        eShare          = 2,
        eExclusive      = 3
    };
    enum EPositionMoveMethod : int {
        // The values coincide with SEEK_SET, SEEK_CUR and SEEK_END of lseek on Linux.
        eFromBegin   = 0,
        eFromCurrent = 1,
        eFromEnd     = 2
    };
};

/// Unbuffered access to a file through its descriptor.
class CFileIO : public CFileIO_Base
{
public:
    enum EAutoRemove : int {
        eNoAutoRemove  = 0,
        eRemoveOnClose = 1,
        eRemoveAtOnce  = 2   ///< no name from creation on
    };

    CFileIO(void);
    ~CFileIO(void);

    // Returns no status, unlike the operations of directory entries, so a caller has no result to
    // test for failure.
    void Open(const std::string& filename, EOpenMode open_mode,
              EAccessMode access_mode, EShareMode share_mode = eShare);
    /// A new file with a unique name, created and opened in one step.
    void CreateTemporary(const std::string& dir, const std::string& prefix,
                         EAutoRemove auto_remove = eRemoveOnClose);
    void Close(void);

    // Const because the read position belongs to the open descriptor in the kernel, not to this
    // object. Descriptors made with dup share that position. The count is unsigned, so it has no
    // room for -1 as a sign of failure.
    size_t Read(void* buf, size_t count) const;
    size_t Write(const void* buf, size_t count) const;
    void   Flush(void) const;

    const std::string& GetPathname(void) const { return m_Pathname; }
    // Lends the descriptor without giving it away; closing it outside would leave this object with
    // a stale number.
    int  GetFileHandle(void) const { return m_Handle; }
    /// Adopts a descriptor without owning it.
    void SetFileHandle(int handle);

    std::uint64_t GetFilePos(void) const;
    // Takes an unsigned absolute position, so a negative argument wraps to a huge one. Use the
    // overload with a move method to go backwards.
    void SetFilePos(std::uint64_t position) const;
    // The offset is signed so that it can point back: -10 with eFromEnd in a 100-byte file is
    // position 90.
    void SetFilePos(std::int64_t offset, EPositionMoveMethod move_method) const;
    std::uint64_t GetFileSize(void) const;
    void SetFileSize(std::uint64_t length,
                     EPositionMoveMethod pos = eFromBegin) const;

private:
    // Two copies would both close the same descriptor, and the second close could hit a file
    // opened in between under the same number.
    CFileIO(const CFileIO&) = delete;
    CFileIO& operator=(const CFileIO&) = delete;

    std::string m_Pathname;
    int         m_Handle;
    // Separates a descriptor this object owns from one adopted through SetFileHandle, which
    // belongs to someone else and must stay open.
    bool        m_AutoClose;
    EAutoRemove m_AutoRemove;
};

class CFileReaderWriter_Base : public CFileIO_Base
{
protected:
    // The single file behind the reader and writer classes. It cannot be copied, so neither can
    // they, and it is destroyed together with them.
    CFileIO m_File;
};

class CFileReader : public IReader, public CFileReaderWriter_Base
{
public:
    CFileReader(const std::string& filename, EShareMode share_mode = eShareRead);
    CFileReader(int fd);
    static IReader* New(const std::string& filename,
                        EShareMode share_mode = eShareRead);

    // The result is a status; the number of bytes goes through the pointer. A caller that leaves
    // it null cannot learn of a short read.
    virtual ERW_Result Read(void* buf, size_t count, size_t* bytes_read = 0);
    virtual ERW_Result PendingCount(size_t* count);
};

class CFileWriter : public IWriter, public CFileReaderWriter_Base
{
public:
    // The default mode truncates, so naming an existing file discards its contents.
    // CFileReaderWriter defaults to eOpenFile instead.
    CFileWriter(const std::string& filename,
                EOpenMode open_mode = eCreateOrTruncate,
                EShareMode share_mode = eShareRead);
    CFileWriter(int fd);
    static IWriter* New(const std::string& filename,
                        EOpenMode open_mode = eCreateOrTruncate,
                        EShareMode share_mode = eShareRead);

    virtual ERW_Result Write(const void* buf, size_t count,
                             size_t* bytes_written = 0);
    virtual ERW_Result Flush(void);
};

class CFileReaderWriter : public IReaderWriter, public CFileReaderWriter_Base
{
public:
    // Opens an existing file by default, unlike CFileWriter, which creates or truncates.
    CFileReaderWriter(const std::string& filename,
                      EOpenMode open_mode = eOpenFile,
                      EShareMode share_mode = eShareRead);
    CFileReaderWriter(int fd);
    static IReaderWriter* New(const std::string& filename,
                              EOpenMode open_mode = eOpenFile,
                              EShareMode share_mode = eShareRead);

    virtual ERW_Result Read(void* buf, size_t count, size_t* bytes_read = 0);
    virtual ERW_Result PendingCount(size_t* count);
    virtual ERW_Result Write(const void* buf, size_t count,
                             size_t* bytes_written = 0);
    virtual ERW_Result Flush(void);
};


/////////////////////////////////////////////////////////////////////////////
// Temporary files and delete-at-exit

/// A stream on a temporary file's descriptor; the file's name, when it has
/// one, is removed when the stream goes.
class CTmpStream : public std::iostream
{
public:
    /// Takes ownership of `fd`; `fd` -1 gives a stream in the fail state.
    /// The name is removed with the stream unless `name_removed` says it
    /// is gone already (a file of that name then is someone else's).
    CTmpStream(const std::string& file_name, int fd, std::ios::openmode mode,
               bool name_removed = false);
    ~CTmpStream(void);

    const std::string& GetFileName(void) const { return m_FileName; }

private:
    // A std::iostream keeps just a raw pointer to its buffer, so the buffer has to be owned here.
    // The base is constructed before this member exists, so the buffer can be attached only
    // afterwards.
    std::unique_ptr<std::streambuf> m_Buf;
    std::string m_FileName;
    bool        m_NameRemoved;
};

/// A named temporary file, created at once, removed when destroyed.
class CTmpFile : public CObject
{
public:
    enum ERemoveMode : int {
        eRemoveFile = 0,
        eKeepFile   = 1
    };
    enum EIfExists : int {
        eExistingThrow   = 0,
        eExistingReplace = 1,
        eExistingReuse   = 2
    };

    /// A new empty file with a unique name in the temporary directory.
    CTmpFile(ERemoveMode remove_file = eRemoveFile);
    /// The given name, taken as it is; nothing is created.
    CTmpFile(const std::string& file_name, ERemoveMode remove_file = eRemoveFile);
    virtual ~CTmpFile(void);

    const std::string& GetFileName(void) const { return m_FileName; }

    /// The stream's state shows a failure to open.
    std::istream& AsInputFile(EIfExists if_exists,
                              std::ios::openmode mode = std::ios::in);
    std::ostream& AsOutputFile(EIfExists if_exists,
                               std::ios::openmode mode = std::ios::out);

private:
    // Hands the new stream to the caller, which decides whether it becomes the input or the output
    // stream.
    std::unique_ptr<CTmpStream> x_Open(std::ios::openmode mode);

    std::string  m_FileName;
    ERemoveMode  m_RemoveMode;
    bool         m_Created;     // ours: opened only if still the same file
    // Device and inode together identify a file; an inode number alone can repeat on another file
    // system. The pair reveals when the same name has come to stand for a different file.
    dev_t        m_Dev;
    ino_t        m_Ino;
    // The streams behind the references returned by AsInputFile and AsOutputFile. Those references
    // must not outlive this object or a replacement of the stream.
    std::unique_ptr<CTmpStream> m_InFile;
    std::unique_ptr<CTmpStream> m_OutFile;
};

/// Paths removed, with their contents, when the list is destroyed.
class CFileDeleteList : public CObject
{
public:
    typedef std::list<std::string> TList;
    virtual ~CFileDeleteList(void);
    // Stores the string as given, with no check for existence or duplicates. A relative path is
    // resolved at removal time, so a change of the current directory in between makes it name
    // something else.
    void Add(const std::string& path) { m_Paths.push_back(path); }
    const TList& GetList(void) const { return m_Paths; }
    // Replaces the list instead of adding to it: earlier paths missing from the new list are no
    // longer removed.
    void SetList(const TList& list) { m_Paths = list; }
private:
    TList m_Paths;
};

/// The process-wide list removed at exit.
class CFileDeleteAtExit
{
public:
    // The removal depends on a normal exit. A process ended by a signal or by _exit does not
    // destroy its static objects, and the files remain.
    static void Add(const std::string& path);
    static const CFileDeleteList& GetDeleteList(void);
    static void SetDeleteList(CFileDeleteList& list);
};


/////////////////////////////////////////////////////////////////////////////
// File locks

/// An advisory record lock on a byte range of a file, between processes;
/// never waits.
class CFileLock
{
public:
    enum EType : int {
        eReadLock  = 0,   ///< shared
        eWriteLock = 1    ///< exclusive
    };
    enum EFlags : unsigned int {
        // Two separate choices, when to lock and what to do on destruction. The default is 2 + 8 =
        // 10. Flags passed by a caller replace the default, so fLockOnDemand alone drops
        // fUnlockOnDestroy too; combine one flag of each pair.
        fLockAtOnce        = 2,
        fLockOnDemand      = 4,
        fUnlockOnDestroy   = 8,
        fKeepLockOnDestroy = 16,
        fDefault           = fLockAtOnce | fUnlockOnDestroy
    };
    typedef unsigned int TFlags;

    CFileLock(const std::string& filename, TFlags flags = fDefault,
              EType type = eReadLock, TOffsetType offset = 0,
              std::uint64_t length = 0);
    CFileLock(const char* filename, TFlags flags = fDefault,
              EType type = eReadLock, TOffsetType offset = 0,
              std::uint64_t length = 0);
    /// The descriptor stays the caller's.
    CFileLock(int fd, TFlags flags = fDefault, EType type = eReadLock,
              TOffsetType offset = 0, std::uint64_t length = 0);
    ~CFileLock(void);

    /// Takes, or moves, the lock; a length of 0 reaches the end of the file.
    void Lock(EType type, TOffsetType offset = 0, std::uint64_t length = 0);
    void Unlock(void);

protected:
    void x_Init(const char* filename, EType type, TOffsetType offset,
                std::uint64_t length);

private:
    // Copies would share one descriptor and one lock, and destroying either could release it for
    // both.
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Remembers the locked range, because Unlock takes no arguments and must release the same
    // bytes that Lock took.
    struct SLock {
        TOffsetType   offset = 0;
        std::uint64_t length = 0;
    };

    int    m_Handle;
    // Distinguishes a file opened here by name from a descriptor passed in, which the caller goes
    // on using and closes.
    bool   m_CloseHandle;
    TFlags m_Flags;
    bool   m_IsLocked;
    std::unique_ptr<SLock> m_Lock;
};


/////////////////////////////////////////////////////////////////////////////
// File-system information

class CFileUtil
{
public:
    // The numbers are explicit and have gaps, such as 2, 6 and 8. Do not loop over them or use
    // them as indexes into a packed table.
    enum EFileSystemKind : int {
        eUnknown = 0,
        eADFS = 1, eAFFS = 3, eAFS = 4, eAUTOFS = 5, eBFS = 7, eECRYPTFS = 9,
        eISOFS = 10, eCIFS = 11, eCODA = 12, eCOH = 13, eCRAMFS = 14,
        eDEVFS = 16, eEFS = 18, eEXOFS = 19, eEXT = 20, eEXT2 = 21, eFAT = 23,
        eFUSE = 28, eFUSECTL = 29, eGFS2 = 30, eGPFS = 31, eHFS = 32,
        eHFSPLUS = 33, eHPFS = 34, eJFS = 36, eJFFS = 37, eJFFS2 = 38,
        eMINIX = 41, eMINIX2 = 42, eMINIX3 = 43, eNCPFS = 45, eNFS = 46,
        eNTFS = 47, eOCFS2 = 48, eOPENPROM = 49, ePANFS = 50, ePROC = 51,
        eMagic_20030528 = 52, eREISERFS = 53, eQNX4 = 55, eROMFS = 56,
        eSELINUX = 57, eSMBFS = 58, eSQUASHFS = 60, eSYSFS = 61, eSYSV2 = 62,
        eSYSV4 = 63, eTMPFS = 64, eUBIFS = 65, eUDF = 66, eUFS = 67,
        eUFS2 = 68, eUSBDEVICE = 69, eMagic_012FF7B8 = 70, eVXFS = 71,
        eVZFS = 72, eXENIX = 73, eXFS = 74, eXIAFS = 75
    };
    enum EFileSystemInfo : unsigned int {
        // Single bits to be combined. fInfo_All is 255, so it also covers bits that have no name
        // here.
        fInfo_Type      = 2,
        fInfo_DiskSpace = 4,
        fInfo_All       = 255
    };
    typedef unsigned int TFileSystemInfo;

    struct SFileSystemInfo {
        EFileSystemKind fs_type;
        // The sizes are 64 bits wide, so volumes beyond 4 GiB fit on every platform.
        std::uint64_t   total_space;
        std::uint64_t   free_space;
        std::uint64_t   used_space;
        std::uint64_t   block_size;
        std::uint64_t   filename_max;
    };

    static void GetFileSystemInfo(const std::string& path, SFileSystemInfo* info);
    // Gives one figure per call. Disk use can change between calls, so free and used space fetched
    // separately need not add up to the total.
    static std::uint64_t GetFreeDiskSpace(const std::string& path);
    static std::uint64_t GetUsedDiskSpace(const std::string& path);
    static std::uint64_t GetTotalDiskSpace(const std::string& path);
};


/// Switches of the file API, kept in configuration parameters of section
/// VORN.
class CFileAPI
{
public:
    /// Failures of file operations are also posted as errors.
    static void SetLogging(EVornSwitch on_off_default);
    /// Directory creation and copying apply the process umask.
    static void SetHonorUmask(EVornSwitch on_off_default);
    // Unlike the other two switches, this one has no getter in this class.
    static void SetDeleteReadOnlyFiles(EVornSwitch on_off_default);

    // Returns a plain yes or no, although the setter takes an EVornSwitch. The setting is not tied
    // to an object, so a change reaches every user of the file API.
    static bool GetLogging(void);
    static bool GetHonorUmask(void);
};

} // namespace vorn

#endif // CORELIB___VORNFILE__HPP
