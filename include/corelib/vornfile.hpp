#ifndef CORELIB___VORNFILE__HPP
#define CORELIB___VORNFILE__HPP

/// @file vornfile.hpp
/// File-system entries named by paths: path strings, entry attributes and
/// the exceptions of the file API.
///
/// Failures of the entry operations are return values (false, -1, an empty
/// string, eEntry_Unknown) with the reason in the thread's CVornError; only
/// the few operations that cannot go on throw.

#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorntime.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace vorn {

/// Seam: the core runtime's three-valued switch; stands here until the
/// runtime has one of its own.
enum EVornSwitch : int {
    eOff     = 0,
    eOn      = 1,
    eDefault = 2
};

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
    enum EErrCode : int {
        eMemoryMap,
        eRelativePath,
        eNotExists,
        eFileSystemInfo_PanFS_Unused_ = 3,   // file-system info of a PanFS mount
        eFileIO,
        eTmpFile
    };
    virtual const char* GetErrCodeString(void) const;
    VORN_EXCEPTION_DEFAULT(CFileException, CCoreException);
};

class CFileErrnoException : public CErrnoTemplException<CFileException>
{
public:
    typedef CErrnoTemplException<CFileException> CParent;
    enum EErrCode : int {
        eFile,
        eFileSystemInfo,
        eFileLock,
        eFileIO
    };

    CFileErrnoException(const CDiagCompileInfo& info,
                        const CException* prev_exception,
                        EErrCode err_code, const std::string& message,
                        EDiagSev severity = eDiag_Error)
        : CParent(info, prev_exception, CParent::eErrno, message, severity)
    {
        this->x_InitErrCode((CException::EErrCode) err_code);
    }
    CFileErrnoException(const CFileErrnoException& other)
        : CParent(other)
    {
        this->x_AssignErrCode(other);
    }
    virtual ~CFileErrnoException(void) noexcept {}

    virtual const char* GetType(void) const { return "CFileErrnoException"; }
    virtual const char* GetErrCodeString(void) const;
    EErrCode GetErrCode(void) const
    {
        return typeid(*this) == typeid(CFileErrnoException)
            ? (EErrCode) this->x_GetErrCode()
            : (EErrCode) CException::eInvalid;
    }
    virtual void Throw(void) const
    {
        this->x_ThrowSanityCheck(typeid(CFileErrnoException),
                                 "CFileErrnoException");
        throw CFileErrnoException(*this);
    }

protected:
    virtual CException* x_Clone(void) const
    {
        return new CFileErrnoException(*this);
    }
};


/////////////////////////////////////////////////////////////////////////////
// Directory entries

class CDir;

class CDirEntry
{
public:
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
        fSpecialSticky = 1,
        fSpecialSetGID = 2,
        fSpecialSetUID = 4
    };
    typedef unsigned int TSpecialModeBits;

    enum EWho : int {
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
        eAbsent_Throw    = 0,
        eAbsent_Newer    = 1,
        eAbsent_NotNewer = 2
    };
    enum EIfAbsent2 : unsigned int {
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
        struct stat  raw;
        std::int64_t mtime_ns;
        std::int64_t ctime_ns;
        std::int64_t atime_ns;
    };

    CDirEntry(void);
    CDirEntry(const std::string& path);
    CDirEntry(const CDirEntry& other);
    CDirEntry& operator=(const CDirEntry& other);
    virtual ~CDirEntry(void);

    /// Store a path; trailing separators go, except for a lone "/".
    void Reset(const std::string& path);
    const std::string& GetPath(void) const { return m_PathName; }
    const std::string& GetEntryPath(void) const { return m_PathName; }

    /// A new entry of the class for `type`, owned by the caller.
    static CDirEntry* CreateObject(EType type, const std::string& path);

    virtual bool  Exists(void) const;
    virtual EType GetObjectType(void) const { return eEntry_Unknown; }

    // Path strings
    static char GetPathSeparator(void) { return '/'; }
    static bool IsPathSeparator(const char c) { return c == '/'; }
    static std::string AddTrailingPathSeparator(const std::string& path);
    static std::string DeleteTrailingPathSeparator(const std::string& path);

    static void SplitPath(const std::string& path, std::string* dir = 0,
                          std::string* base = 0, std::string* ext = 0);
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
    void DereferenceLink(ENormalizePath normalize = ePath_Normalize);
    void DereferencePath(void);

    static bool MatchesMask(const std::string& name,
                            const std::vector<std::string>& masks,
                            NStr::ECase use_case = NStr::eCaseExact);

    // Type, status and access
    static EType GetType(const struct stat& st);
    EType GetType(EFollowLinks follow = eLinks_Ignore) const;
    bool  Stat(SStat* buffer, EFollowLinks follow = eLinks_Ignore) const;
    bool  CheckAccess(TMode access_mode) const;
    bool  IsIdentical(const std::string& entry_name,
                      EFollowLinks follow = eLinks_Ignore) const;

    bool IsFile(EFollowLinks follow = eLinks_Follow) const
        { return GetType(follow) == eEntry_File; }
    bool IsDir(EFollowLinks follow = eLinks_Follow) const
        { return GetType(follow) == eEntry_Dir; }
    bool IsLink(void) const
        { return GetType(eLinks_Ignore) == eEntry_Link; }

    // Modes
    static mode_t MakeModeT(TMode user, TMode group, TMode other,
                            TSpecialModeBits special);
    static void   ModeFromModeT(mode_t mode, TMode* user = 0,
                                TMode* group = 0, TMode* other = 0,
                                TSpecialModeBits* special = 0);
    static std::string ModeToString(TMode user, TMode group, TMode other,
                                    TSpecialModeBits special,
                                    EModeStringFormat format = eModeStr_Octal);
    static bool StringToMode(const CTempString& mode, TMode* user = 0,
                             TMode* group = 0, TMode* other = 0,
                             TSpecialModeBits* special = 0);

    static void SetDefaultModeGlobal(EType entry_type, TMode user = fModeDefault,
                                     TMode group = fModeDefault,
                                     TMode other = fModeDefault,
                                     TSpecialModeBits special = 0);
    static void GetDefaultModeGlobal(EType entry_type, TMode* user = 0,
                                     TMode* group = 0, TMode* other = 0,
                                     TSpecialModeBits* special = 0);
    virtual void SetDefaultMode(EType entry_type, TMode user = fModeDefault,
                                TMode group = fModeDefault,
                                TMode other = fModeDefault,
                                TSpecialModeBits special = 0);
    void GetDefaultMode(TMode* user = 0, TMode* group = 0, TMode* other = 0,
                        TSpecialModeBits* special = 0) const;

    bool GetMode(TMode* user = 0, TMode* group = 0, TMode* other = 0,
                 TSpecialModeBits* special = 0) const;
    virtual bool SetMode(TMode user = fModeDefault, TMode group = fModeDefault,
                         TMode other = fModeDefault,
                         TSpecialModeBits special = 0,
                         TSetModeFlags flags = fSetModeDefault) const;

    static void GetUmask(TMode* user = 0, TMode* group = 0, TMode* other = 0,
                         TSpecialModeBits* special = 0);
    static void SetUmask(TMode user, TMode group = fModeDefault,
                         TMode other = fModeDefault,
                         TSpecialModeBits special = 0);

    // Times
    bool GetTime(CTime* modification, CTime* last_access = 0,
                 CTime* creation = 0) const;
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
    TMode            m_DefaultModeLocal[3];
    TSpecialModeBits m_DefaultModeSpecial;

private:
    static TMode m_DefaultModeGlobal[eEntry_Unknown][4];
};


class CFile : public CDirEntry
{
public:
    CFile(void);
    CFile(const std::string& file);
    CFile(const CDirEntry& file);
    virtual ~CFile(void);

    virtual bool  Exists(void) const;
    virtual EType GetObjectType(void) const { return eEntry_File; }

    /// The size in bytes, or -1 when it is not a file or cannot be examined.
    std::int64_t GetLength(void) const;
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

    virtual bool SetMode(TMode user = fModeDefault, TMode group = fModeDefault,
                         TMode other = fModeDefault,
                         TSpecialModeBits special = 0,
                         TSetModeFlags flags = fSetModeDefault) const;

    /// The home directory with a trailing separator, or the empty string.
    static std::string GetHome(void);
    /// The current directory, or the empty string.
    static std::string GetCwd(void);
    static bool        SetCwd(const std::string& dir);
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
    static void SetDeleteReadOnlyFiles(EVornSwitch on_off_default);

    static bool GetLogging(void);
    static bool GetHonorUmask(void);
};

} // namespace vorn

#endif // CORELIB___VORNFILE__HPP
