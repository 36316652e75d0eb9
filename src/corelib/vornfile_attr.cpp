// Attributes of directory entries: type, status, modes, times, owner, the
// special directories and the file API switches.

#include <corelib/vornfile.hpp>

#include <corelib/vorn_os_unix.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornerror.hpp>

#include "vornfile_impl.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

namespace vorn {

// Each of the three switches is a bool parameter with a built-in default of false, which CFileAPI
// changes through SetDefault().
VORN_PARAM_DECL(bool, VORN, FileAPILogging);
VORN_PARAM_DEF_EX(bool, VORN, FileAPILogging, false, fParam_Default,
                  VORN_CONFIG__FILEAPILOGGING);
typedef VORN_PARAM_TYPE(VORN, FileAPILogging) TFileAPILogging;

VORN_PARAM_DECL(bool, VORN, FileAPIHonorUmask);
VORN_PARAM_DEF_EX(bool, VORN, FileAPIHonorUmask, false, fParam_Default,
                  VORN_CONFIG__FILEAPIHONORUMASK);
typedef VORN_PARAM_TYPE(VORN, FileAPIHonorUmask) TFileAPIHonorUmask;

VORN_PARAM_DECL(bool, VORN, DeleteReadOnlyFiles);
VORN_PARAM_DEF_EX(bool, VORN, DeleteReadOnlyFiles, false, fParam_Default,
                  VORN_CONFIG__DELETEREADONLYFILES);
typedef VORN_PARAM_TYPE(VORN, DeleteReadOnlyFiles) TDeleteReadOnlyFiles;

// Any value other than eOn turns the switch off; the same holds for the two setters below.
void CFileAPI::SetLogging(EVornSwitch on_off_default)
{
    TFileAPILogging::SetDefault(on_off_default == eOn);
}

void CFileAPI::SetHonorUmask(EVornSwitch on_off_default)
{
    TFileAPIHonorUmask::SetDefault(on_off_default == eOn);
}

void CFileAPI::SetDeleteReadOnlyFiles(EVornSwitch on_off_default)
{
    TDeleteReadOnlyFiles::SetDefault(on_off_default == eOn);
}

bool CFileAPI::GetLogging(void)
{
    return TFileAPILogging::GetDefault();
}

bool CFileAPI::GetHonorUmask(void)
{
    return TFileAPIHonorUmask::GetDefault();
}


namespace file_impl {

// Common exit for failed calls. The error is stored in CVornError whether or not logging is on,
// and the result is a constant false so that callers can return the call directly.
bool ReportErrnoValue(int subcode, int err, const std::string& message)
{
    if (CFileAPI::GetLogging()) {
        ERR_POST_EX(108, subcode, message << ": " << strerror(err));
    }
    CVornError::SetErrno(err, message);
    // Logging and storing the error may change errno themselves, so it is put back last and the
    // caller still sees the value of the failed call.
    errno = err;
    return false;
}

// Reads the current errno, so nothing that changes it may run between the failing call and this
// one. ReportErrnoValue() serves cases where no system call has set it, such as the null buffer in
// Stat().
bool ReportErrno(int subcode, const std::string& message)
{
    return ReportErrnoValue(subcode, errno, message);
}

} // namespace file_impl

using file_impl::ReportErrno;
using file_impl::ReportErrnoValue;


/////////////////////////////////////////////////////////////////////////////
// Type, status and access

CDirEntry::EType CDirEntry::GetType(const struct stat& st)
{
    // S_IFMT masks off the permission bits and leaves the type. eEntry_Link can come only from
    // lstat() data, since stat() has already gone on to the target.
    switch (st.st_mode & S_IFMT) {
    case S_IFIFO:  return eEntry_Pipe;
    case S_IFCHR:  return eEntry_CharDevice;
    case S_IFDIR:  return eEntry_Dir;
    case S_IFBLK:  return eEntry_BlockDevice;
    case S_IFREG:  return eEntry_File;
    case S_IFLNK:  return eEntry_Link;
    case S_IFSOCK: return eEntry_Socket;
    default:       return eEntry_Unknown;
    }
}

static int s_Stat(const std::string& path, struct stat* st, EFollowLinks follow)
{
    return follow == eLinks_Follow ? stat(path.c_str(), st)
                                   : lstat(path.c_str(), st);
}

// Every failure gives eEntry_Unknown, a denied directory as well as a missing entry, with the
// reason left in CVornError. The Exists() methods and the searches for existing paths are built on
// this result.
CDirEntry::EType CDirEntry::GetType(EFollowLinks follow) const
{
    struct stat st;
    if (s_Stat(GetPath(), &st, follow) != 0) {
        CVornError::SetFromErrno(GetPath());
        return eEntry_Unknown;
    }
    return GetType(st);
}

bool CDirEntry::Stat(SStat* buffer, EFollowLinks follow) const
{
    if (!buffer) {
        return ReportErrnoValue(16, EFAULT,
            "CDirEntry::Stat(): NULL stat buffer passed for " + GetPath());
    }
    if (s_Stat(GetPath(), &buffer->raw, follow) != 0) {
        CVornError::SetFromErrno(GetPath());
        return false;
    }
    // The fractions are kept beside raw, so that GetTime() can take whole seconds from raw and
    // nanoseconds from these fields.
    buffer->mtime_ns = buffer->raw.st_mtim.tv_nsec;
    buffer->ctime_ns = buffer->raw.st_ctim.tv_nsec;
    buffer->atime_ns = buffer->raw.st_atim.tv_nsec;
    return true;
}

bool CDirEntry::CheckAccess(TMode access_mode) const
{
    // F_OK adds no bits, so an empty access_mode tests only that the entry exists. euidaccess()
    // judges by the effective user and group, where access() would use the real ones.
    int amode = F_OK;
    if (access_mode & fModeRead)    amode |= R_OK;
    if (access_mode & fModeWrite)   amode |= W_OK;
    if (access_mode & fModeExecute) amode |= X_OK;
    if (euidaccess(GetPath().c_str(), amode) != 0) {
        CVornError::SetFromErrno(GetPath());
        return false;
    }
    return true;
}

bool CDirEntry::IsIdentical(const std::string& entry_name,
                            EFollowLinks follow) const
{
    SStat st1, st2;
    if (!Stat(&st1, follow)) {
        return ReportErrno(23, "CDirEntry::IsIdentical(): Cannot find "
                           + GetPath());
    }
    if (!CDirEntry(entry_name).Stat(&st2, follow)) {
        return ReportErrno(23, "CDirEntry::IsIdentical(): Cannot find "
                           + entry_name);
    }
    // Both numbers are needed, because an inode number is unique only within its device. Two hard
    // links compare equal, and with eLinks_Follow so do a symbolic link and its target.
    return st1.raw.st_dev == st2.raw.st_dev  &&  st1.raw.st_ino == st2.raw.st_ino;
}

// Links are followed. Failure is -1 because 0 is the valid length of an empty file; a directory is
// reported as EISDIR and other entries that are not regular files as EINVAL.
std::int64_t CFile::GetLength(void) const
{
    struct stat st;
    if (stat(GetPath().c_str(), &st) != 0) {
        CVornError::SetFromErrno(GetPath());
        return -1;
    }
    if (GetType(st) != eEntry_File) {
        CVornError::SetErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, GetPath());
        return -1;
    }
    return (std::int64_t) st.st_size;
}


/////////////////////////////////////////////////////////////////////////////
// Modes

CDirEntry::TMode CDirEntry::m_DefaultModeGlobal[eEntry_Unknown][4] = {
    { 6, 4, 4, 0 },   // file
    { 7, 5, 5, 0 },   // directory
    { 6, 4, 4, 0 },
    { 6, 4, 4, 0 },
    { 6, 4, 4, 0 },
    { 6, 4, 4, 0 },
    { 6, 4, 4, 0 },
    { 6, 4, 4, 0 }
};

// Packs one octal digit per argument: 6, 4, 4 and 0 give (6 << 6) | (4 << 3) | 4, that is 0644.
// The & 7 drops anything an argument carries above its three permission bits.
mode_t CDirEntry::MakeModeT(TMode user, TMode group, TMode other,
                            TSpecialModeBits special)
{
    return (mode_t) (((user & 7) << 6) | ((group & 7) << 3) | (other & 7)
                     | ((special & 7) << 9));
}

// Inverse of MakeModeT(): 04755 gives 7, 5, 5 and special 4. The file type bits of st_mode lie
// above these twelve bits and are masked away, so a raw st_mode may be passed.
void CDirEntry::ModeFromModeT(mode_t mode, TMode* user, TMode* group,
                              TMode* other, TSpecialModeBits* special)
{
    if (user)    *user    = (mode >> 6) & 7;
    if (group)   *group   = (mode >> 3) & 7;
    if (other)   *other   = mode & 7;
    if (special) *special = (mode >> 9) & 7;
}

// A filler of 0 leaves absent permissions out, as in "u=rw", while '-' keeps the width of three
// that the list form needs. The special bit shares the place of execute: with read and write set,
// "rws" means execute is set as well and "rwS" that it is not.
std::string CDirEntry::x_ModeToSymbolicString(EWho who, TMode mode,
                                              bool special_bit, char filler)
{
    std::string out;
    if (mode & fModeRead)   out += 'r';  else if (filler) out += filler;
    if (mode & fModeWrite)  out += 'w';  else if (filler) out += filler;
    if (special_bit) {
        char c = who == eWho_Other ? 't' : 's';
        out += (mode & fModeExecute) ? c : (char) toupper(c);
    } else if (mode & fModeExecute) {
        out += 'x';
    } else if (filler) {
        out += filler;
    }
    return out;
}

std::string CDirEntry::ModeToString(TMode user, TMode group, TMode other,
                                    TSpecialModeBits special,
                                    EModeStringFormat format)
{
    std::string out;
    switch (format) {
    case eModeStr_Octal:
        // The special digit is written only when it is not zero: 7, 5, 5 gives "755", and with
        // special 4 it gives "4755".
        if (special)
            out += char('0' + (special & 7));
        out += char('0' + (user & 7));
        out += char('0' + (group & 7));
        out += char('0' + (other & 7));
        break;
    case eModeStr_Symbolic:
        out  = "u=" + x_ModeToSymbolicString(eWho_User, user,
                                             (special & fSpecialSetUID) != 0, 0);
        out += ",g=" + x_ModeToSymbolicString(eWho_Group, group,
                                              (special & fSpecialSetGID) != 0, 0);
        out += ",o=" + x_ModeToSymbolicString(eWho_Other, other,
                                              (special & fSpecialSticky) != 0, 0);
        break;
    case eModeStr_List:
        out  = x_ModeToSymbolicString(eWho_User, user,
                                      (special & fSpecialSetUID) != 0, '-');
        out += x_ModeToSymbolicString(eWho_Group, group,
                                      (special & fSpecialSetGID) != 0, '-');
        out += x_ModeToSymbolicString(eWho_Other, other,
                                      (special & fSpecialSticky) != 0, '-');
        break;
    default:
        break;
    }
    return out;
}

static bool s_ModeError(const CTempString& text)
{
    CVornError::Set(CVornError::eInvalidArgument, std::string(text));
    return false;
}

// The text itself selects the form: a leading digit means octal, nine characters without '=' the
// list form, the rest the symbolic form. An octal failure leaves the outputs alone; the other
// forms clear them first, so a failure there can leave them zero or partly filled.
bool CDirEntry::StringToMode(const CTempString& mode, TMode* user,
                             TMode* group, TMode* other,
                             TSpecialModeBits* special)
{
    if (mode.empty()) {
        CVornError::Set(CVornError::eInvalidArgument);
        return false;
    }
    if (isdigit((unsigned char) mode[0])) {
        int saved = errno;
        errno = 0;
        unsigned int value = NStr::StringToUInt(mode, NStr::fS2N_NoThrow, 8);
        // A zero with errno set marks a failed conversion, which is why errno was cleared
        // beforehand; a plain "0" passes. 07777 is the largest value that four octal digits can
        // hold.
        bool ok = value <= 07777  &&  (value != 0  ||  errno == 0);
        errno = saved;
        if (!ok)
            return s_ModeError(mode);
        ModeFromModeT((mode_t) value, user, group, other, special);
        return true;
    }

    if (user)    *user = 0;
    if (group)   *group = 0;
    if (other)   *other = 0;
    if (special) *special = 0;

    static const TSpecialModeBits kSpecial[3] =
        { fSpecialSetUID, fSpecialSetGID, fSpecialSticky };
    TMode* outputs[3] = { user, group, other };

    // The test for '=' is needed because a symbolic mode can be nine characters long too, as
    // "u=rwx,g=r" is.
    if (mode.find('=') == CTempString::npos  &&  mode.size() == 9) {
        // list form: "rwxr-xr-x"
        for (int i = 0;  i < 3;  ++i) {
            const char* t = mode.data() + 3 * i;
            TMode bits = 0;
            if      (t[0] == 'r') bits |= fModeRead;
            else if (t[0] != '-') return s_ModeError(mode);
            if      (t[1] == 'w') bits |= fModeWrite;
            else if (t[1] != '-') return s_ModeError(mode);
            bool special_bit = false;
            switch (t[2]) {
            case '-': break;
            case 'x': bits |= fModeExecute;  break;
            // Both letters are accepted in every triple; the position, not the letter, selects the
            // bit from kSpecial. "rwsr-xr-x" gives 7, 5, 5 and fSpecialSetUID.
            case 's': case 't': bits |= fModeExecute;  special_bit = true;  break;
            case 'S': case 'T': special_bit = true;  break;
            default:  return s_ModeError(mode);
            }
            if (outputs[i])
                *outputs[i] = bits;
            if (special_bit  &&  special)
                *special |= kSpecial[i];
        }
        return true;
    }

    // symbolic form: "u=rwx,go=rx"
    std::vector<std::string> clauses;
    NStr::Split(mode, ",", clauses,
                NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    if (clauses.empty())
        return s_ModeError(mode);
    // Each class may be assigned once; naming it a second time makes the whole string invalid.
    bool seen[3] = { false, false, false };
    for (const std::string& clause : clauses) {
        std::string who, perm;
        // Only assignment is understood, so a clause without '=', such as "u+x", is rejected.
        if (!NStr::SplitInTwo(clause, "=", who, perm))
            return s_ModeError(mode);
        TMode bits = 0;
        bool special_bit = false;
        for (char c : perm) {
            switch (c) {
            case 'r': bits |= fModeRead;     break;
            case 'w': bits |= fModeWrite;    break;
            case 'x': bits |= fModeExecute;  break;
            case 's': case 't': bits |= fModeExecute;  special_bit = true;  break;
            case 'S': case 'T': special_bit = true;  break;
            default:  return s_ModeError(mode);
            }
        }
        // A clause may name several classes, all of which get the same bits: "go=rx" writes 5 to
        // group and to other.
        for (char c : who) {
            int idx;
            switch (c) {
            case 'u': idx = 0;  break;
            case 'g': idx = 1;  break;
            case 'o': idx = 2;  break;
            case 'a':
                // 'a' must come before any other class and without a special letter, which would
                // not tell whose bit is meant. It marks all three as seen, so "a=r,u=rw" fails at
                // 'u'.
                if (seen[0]  ||  seen[1]  ||  seen[2]  ||  special_bit)
                    return s_ModeError(mode);
                for (int i = 0;  i < 3;  ++i) {
                    seen[i] = true;
                    if (outputs[i])
                        *outputs[i] = bits;
                }
                // Goes on to the next letter of who and skips the code below, which needs an idx
                // that this case does not set.
                continue;
            default:
                return s_ModeError(mode);
            }
            if (seen[idx])
                return s_ModeError(mode);
            seen[idx] = true;
            if (outputs[idx])
                *outputs[idx] = bits;
            if (special_bit  &&  special)
                *special |= kSpecial[idx];
        }
    }
    return true;
}

// Gives 755 for a directory, where the execute bit permits searching it, and 644 for the rest.
// These equal the initial rows of m_DefaultModeGlobal, so a change to one belongs in the other
// too.
static void s_BuiltInMode(CDirEntry::EType type, CDirEntry::TMode mode[3])
{
    bool dir = type == CDirEntry::eEntry_Dir;
    mode[0] = dir ? 7 : 6;
    mode[1] = dir ? 5 : 4;
    mode[2] = dir ? 5 : 4;
}

void CDirEntry::SetDefaultModeGlobal(EType entry_type, TMode user,
                                     TMode group, TMode other,
                                     TSpecialModeBits special)
{
    // eEntry_Unknown is the number of rows, so it has no row itself. The cast makes a negative
    // value large, and one comparison catches both ends.
    if ((unsigned) entry_type >= (unsigned) eEntry_Unknown)
        return;
    TMode builtin[3];
    s_BuiltInMode(entry_type, builtin);
    TMode* row = m_DefaultModeGlobal[entry_type];
    // fModeDefault brings back the built-in value, not the one the row holds now. A special of 0
    // leaves the special bits of the row as they are.
    row[0] = user  == fModeDefault ? builtin[0] : user;
    row[1] = group == fModeDefault ? builtin[1] : group;
    row[2] = other == fModeDefault ? builtin[2] : other;
    if (special != 0)
        row[3] = special;
}

void CDirEntry::GetDefaultModeGlobal(EType entry_type, TMode* user,
                                     TMode* group, TMode* other,
                                     TSpecialModeBits* special)
{
    // Without a row the outputs stay unwritten. SetDefaultMode() therefore has to map such a type
    // to eEntry_File before it reads into its uninitialised row.
    if ((unsigned) entry_type >= (unsigned) eEntry_Unknown)
        return;
    const TMode* row = m_DefaultModeGlobal[entry_type];
    if (user)    *user    = row[0];
    if (group)   *group   = row[1];
    if (other)   *other   = row[2];
    if (special) *special = row[3];
}

void CDirEntry::SetDefaultMode(EType entry_type, TMode user, TMode group,
                               TMode other, TSpecialModeBits special)
{
    TMode row[3];
    TSpecialModeBits row_special = 0;
    // a type without a row of its own takes the file row
    if ((unsigned) entry_type >= (unsigned) eEntry_Unknown)
        entry_type = eEntry_File;
    GetDefaultModeGlobal(entry_type, &row[0], &row[1], &row[2], &row_special);
    // Unlike in SetDefaultModeGlobal(), fModeDefault takes the current global value here, so an
    // earlier change of the global defaults counts.
    m_DefaultModeLocal[0] = user  == fModeDefault ? row[0] : user;
    m_DefaultModeLocal[1] = group == fModeDefault ? row[1] : group;
    m_DefaultModeLocal[2] = other == fModeDefault ? row[2] : other;
    m_DefaultModeSpecial  = special == 0 ? row_special : special;
}

void CDirEntry::GetDefaultMode(TMode* user, TMode* group, TMode* other,
                               TSpecialModeBits* special) const
{
    if (user)    *user    = m_DefaultModeLocal[0];
    if (group)   *group   = m_DefaultModeLocal[1];
    if (other)   *other   = m_DefaultModeLocal[2];
    if (special) *special = m_DefaultModeSpecial;
}

bool CDirEntry::GetMode(TMode* user, TMode* group, TMode* other,
                        TSpecialModeBits* special) const
{
    struct stat st;
    // stat() follows links, so for a link this is the mode of its target, the same one that
    // chmod() in SetMode() changes.
    if (stat(GetPath().c_str(), &st) != 0) {
        return ReportErrno(5, "CDirEntry::GetMode(): stat() failed for "
                           + GetPath());
    }
    ModeFromModeT(st.st_mode, user, group, other, special);
    return true;
}

bool CDirEntry::SetMode(TMode user, TMode group, TMode other,
                        TSpecialModeBits special, TSetModeFlags flags) const
{
    // Links are not followed in this test, so a link to a directory is handled below as a single
    // entry. The temporary CDir starts from the directory defaults; modes set on this object with
    // SetDefaultMode() are not handed over.
    if ((flags & 0xF) != fSetModeEntry  &&  GetType(eLinks_Ignore) == eEntry_Dir)
        return CDir(GetPath()).SetMode(user, group, other, special, flags);

    if (user  & fModeDefault) user  = m_DefaultModeLocal[0];
    if (group & fModeDefault) group = m_DefaultModeLocal[1];
    if (other & fModeDefault) other = m_DefaultModeLocal[2];
    // A special of 0 means the default of this object, which must be filled in before the test for
    // relative modes below looks at the value.
    if (special == 0)         special = m_DefaultModeSpecial;

    const TMode kRelative = fModeAdd | fModeRemove | fModeNoChange;
    TMode cur[3] = { 0, 0, 0 };
    // The present mode matters only when some part is given relative to it, so absolute modes do
    // without the stat().
    if ((user | group | other | special) & kRelative) {
        struct stat st;
        if (stat(GetPath().c_str(), &st) != 0) {
            // With this flag an entry that is already gone counts as done, while other errors
            // still fail. The test is repeated after chmod(), because the entry can vanish between
            // the two calls.
            if ((flags & fSetModeIgnoreMissing)  &&  errno == ENOENT)
                return true;
            return ReportErrno(6, "CDirEntry::SetMode(): stat() failed for "
                               + GetPath());
        }
        ModeFromModeT(st.st_mode, &cur[0], &cur[1], &cur[2]);
    }
    TMode wanted[3] = { user, group, other };
    for (int i = 0;  i < 3;  ++i) {
        TMode m = wanted[i];
        // The flags take precedence in this order. An entry at 6 with fModeAdd and 1 becomes 7;
        // one at 7 with fModeRemove and 2 becomes 7 & ~2, that is 5. With fModeNoChange the given
        // digit is ignored.
        if (m & fModeNoChange)     wanted[i] = cur[i];
        else if (m & fModeAdd)     wanted[i] = (m & 7) | cur[i];
        else if (m & fModeRemove)  wanted[i] = cur[i] & ~m & 7;
        else                       wanted[i] = m & 7;
    }
    // the special bits are never read back from the entry
    TSpecialModeBits sp = (special & (fModeNoChange | fModeRemove)) ? 0 : special & 7;

    if (chmod(GetPath().c_str(),
              MakeModeT(wanted[0], wanted[1], wanted[2], sp)) != 0) {
        if ((flags & fSetModeIgnoreMissing)  &&  errno == ENOENT)
            return true;
        return ReportErrno(7, "CDirEntry::SetMode(): chmod() failed for "
                           + GetPath());
    }
    return true;
}

void CDirEntry::GetUmask(TMode* user, TMode* group, TMode* other,
                         TSpecialModeBits* special)
{
    // umask() returns the old mask only by installing a new one, so the second call has to put the
    // old one back.
    mode_t mask = umask(0);
    umask(mask);
    ModeFromModeT(mask, user, group, other, special);
}

void CDirEntry::SetUmask(TMode user, TMode group, TMode other,
                         TSpecialModeBits special)
{
    // A umask lists the permissions to take away, so the default here is 0, nothing masked, and
    // not a default file mode.
    if (user  == fModeDefault) user  = 0;
    if (group == fModeDefault) group = 0;
    if (other == fModeDefault) other = 0;
    umask(MakeModeT(user, group, other, special));
}


/////////////////////////////////////////////////////////////////////////////
// Times

// The time of `sec`, kept in the zone the caller's object is in.
static void s_SetTime(CTime* t, time_t sec, std::int64_t nsec)
{
    // The assignment below replaces the zone together with the time, so the zone is remembered
    // first and local time is restored afterwards.
    CTime::ETimeZone tz = t->GetTimeZone();
    *t = CTime(sec);
    if (tz == CTime::eZoneLocal)
        t->ToLocalTime();
    if (nsec != 0)
        t->SetNanoSecond((long) nsec);
}

bool CDirEntry::GetTime(CTime* modification, CTime* last_access,
                        CTime* creation) const
{
    SStat st;
    // For a link these are the times of the link itself, whereas GetTimeT() reads those of the
    // target. The creation output is filled from st_ctime, which on Unix is the time of the last
    // status change.
    if (!Stat(&st, eLinks_Ignore)) {
        return ReportErrno(8, "CDirEntry::GetTime(): Cannot get time for "
                           + GetPath());
    }
    if (modification)
        s_SetTime(modification, st.raw.st_mtime, st.mtime_ns);
    if (last_access)
        s_SetTime(last_access, st.raw.st_atime, st.atime_ns);
    if (creation)
        s_SetTime(creation, st.raw.st_ctime, st.ctime_ns);
    return true;
}

bool CDirEntry::GetTimeT(time_t* modification, time_t* last_access,
                         time_t* creation) const
{
    struct stat st;
    if (stat(GetPath().c_str(), &st) != 0) {
        return ReportErrno(13, "CDirEntry::GetTimeT(): stat() failed for "
                           + GetPath());
    }
    if (modification) *modification = st.st_mtime;
    if (last_access)  *last_access  = st.st_atime;
    if (creation)     *creation     = st.st_ctime;
    return true;
}

bool CDirEntry::SetTime(const CTime* modification, const CTime* last_access,
                        const CTime* /*creation*/) const
{
    // With nothing to set the call succeeds without looking at the entry, even if it does not
    // exist. A creation time is ignored.
    if (!modification  &&  !last_access)
        return true;
    CTime mod_time, acc_time;
    if (!modification  ||  !last_access) {
        // The system call below writes both times at once, so the one not given is read here and
        // written back. The null argument skips the one that the caller supplies.
        if (!GetTime(modification ? 0 : &mod_time, last_access ? 0 : &acc_time))
            return false;
    }
    if (modification) mod_time = *modification;
    if (last_access)  acc_time = *last_access;

    struct timeval tvp[2];
    // The array order is fixed by lutimes(): access time first, then modification. Nanoseconds are
    // cut to microseconds, 123456789 becoming 123456. The call changes a link itself, which
    // matches what GetTime() reads.
    tvp[0].tv_sec  = acc_time.GetTimeT();
    tvp[0].tv_usec = acc_time.NanoSecond() / 1000;
    tvp[1].tv_sec  = mod_time.GetTimeT();
    tvp[1].tv_usec = mod_time.NanoSecond() / 1000;
    if (lutimes(GetPath().c_str(), tvp) != 0) {
        return ReportErrno(12, "CDirEntry::SetTime(): Cannot change time for "
                           + GetPath());
    }
    return true;
}

bool CDirEntry::SetTimeT(const time_t* modification,
                         const time_t* last_access,
                         const time_t* /*creation*/) const
{
    if (!modification  &&  !last_access)
        return true;
    time_t mod_time = 0, acc_time = 0;
    if (!modification  ||  !last_access) {
        if (!GetTimeT(&mod_time, &acc_time))
            return false;
    }
    if (modification) mod_time = *modification;
    if (last_access)  acc_time = *last_access;

    // utime() follows links as GetTimeT() does, so reading and writing concern the same file. It
    // takes whole seconds, so a time that is read and written back loses its fraction.
    struct utimbuf times;
    times.modtime = mod_time;
    times.actime  = acc_time;
    if (utime(GetPath().c_str(), &times) != 0) {
        return ReportErrno(15, "CDirEntry::SetTimeT(): Cannot change time for "
                           + GetPath());
    }
    return true;
}

// The noreturn attribute lets s_IfAbsent() and IsNewer() end with this call instead of a return
// value.
[[noreturn]] static void s_ThrowNotExists(void)
{
    VORN_THROW(CFileException, eNotExists, "Directory entry does not exist");
}

// Turns the policy of the caller into an answer; a value other than the two named ones throws. It
// is consulted after any failed reading of the time, not only for a missing entry.
static bool s_IfAbsent(CDirEntry::EIfAbsent if_absent)
{
    switch (if_absent) {
    case CDirEntry::eAbsent_Newer:    return true;
    case CDirEntry::eAbsent_NotNewer: return false;
    default:                          s_ThrowNotExists();
    }
}

bool CDirEntry::IsNewer(time_t tm, EIfAbsent if_absent) const
{
    time_t current = 0;
    if (!GetTimeT(&current))
        return s_IfAbsent(if_absent);
    // Equal times do not count as newer. This overload compares whole seconds and follows links,
    // while the one for CTime includes nanoseconds and looks at a link itself.
    return current > tm;
}

bool CDirEntry::IsNewer(const CTime& tm, EIfAbsent if_absent) const
{
    CTime current;
    if (!GetTime(&current))
        return s_IfAbsent(if_absent);
    return current > tm;
}

bool CDirEntry::IsNewer(const std::string& entry_name,
                        TIfAbsent2 if_absent) const
{
    CDirEntry other(entry_name);
    CTime this_time, other_time;
    bool this_ok  = GetTime(&this_time);
    bool other_ok = other.GetTime(&other_time);
    if (this_ok  &&  other_ok)
        return this_time > other_time;

    // Three situations remain, each with its own pair of bits, so one if_absent value can hold an
    // answer for all of them. If only the other entry can be read, just the fOnlyOther pair is
    // looked at. Newer wins when both bits are set; when neither is, the call throws.
    TIfAbsent2 newer, not_newer;
    if (this_ok) {
        newer = fOnlyThis_Newer;   not_newer = fOnlyThis_NotNewer;
    } else if (other_ok) {
        newer = fOnlyOther_Newer;  not_newer = fOnlyOther_NotNewer;
    } else {
        newer = fNeither_Newer;    not_newer = fNeither_NotNewer;
    }
    if (if_absent & newer)
        return true;
    if (if_absent & not_newer)
        return false;
    s_ThrowNotExists();
}


/////////////////////////////////////////////////////////////////////////////
// Owner

bool CDirEntry::GetOwner(std::string* owner, std::string* group,
                         EFollowLinks follow, unsigned int* uid,
                         unsigned int* gid) const
{
    // At least one of the two names must be asked for; uid and gid alone are not enough.
    if (!owner  &&  !group) {
        CVornError::Set(CVornError::eInvalidArgument);
        return false;
    }
    struct stat st;
    if (s_Stat(GetPath(), &st, follow) != 0) {
        return ReportErrno(24, "CDirEntry::GetOwner(): stat() failed for "
                           + GetPath());
    }
    if (uid) *uid = st.st_uid;
    if (gid) *gid = st.st_gid;
    if (owner) {
        *owner = CUnixFeature::GetUserNameByUID(st.st_uid);
        // An id without a name in the database is returned as digits, 1234 as "1234". SetOwner()
        // accepts that form again.
        if (owner->empty())
            *owner = NStr::UIntToString(st.st_uid);
    }
    if (group) {
        *group = CUnixFeature::GetGroupNameByGID(st.st_gid);
        if (group->empty())
            *group = NStr::UIntToString(st.st_gid);
    }
    return true;
}

// A name from the database, else a number; false when neither.
template <class TId, class TLookup>
static bool s_ResolveId(const std::string& name, TLookup lookup, TId* id)
{
    // The name lookup goes first, so an account whose name consists of digits wins over the id
    // with that number. The lookup reports an unknown name as -1.
    TId found = lookup(name);
    if (found != (TId)(-1)) {
        *id = found;
        return true;
    }
    int saved = errno;
    errno = 0;
    unsigned int value = NStr::StringToUInt(name, NStr::fS2N_NoThrow, 0);
    // A zero with errno set is a failed conversion, while a plain "0" is a valid id. On failure
    // errno is not restored, so that ReportErrno() in SetOwner() reports the reason.
    bool ok = !(value == 0  &&  errno != 0);
    if (ok)
        errno = saved;
    *id = (TId) value;
    return ok;
}

bool CDirEntry::SetOwner(const std::string& owner, const std::string& group,
                         EFollowLinks follow, unsigned int* uid,
                         unsigned int* gid) const
{
    if (uid) *uid = 0;
    if (gid) *gid = 0;

    // chown() leaves an id of -1 unchanged, so an empty owner or group name keeps the present one.
    // Both names are resolved before the call, and an invalid group therefore does not leave a
    // changed owner behind.
    uid_t temp_uid = (uid_t)(-1);
    if (!owner.empty()) {
        if (!s_ResolveId(owner, CUnixFeature::GetUserUIDByName, &temp_uid)) {
            return ReportErrno(25, "CDirEntry::SetOwner(): Invalid owner name "
                               + owner);
        }
        if (uid) *uid = temp_uid;
    }
    if (owner.empty()  &&  group.empty()) {
        CVornError::Set(CVornError::eInvalidArgument);
        return false;
    }
    gid_t temp_gid = (gid_t)(-1);
    if (!group.empty()) {
        if (!s_ResolveId(group, CUnixFeature::GetGroupGIDByName, &temp_gid)) {
            return ReportErrno(26, "CDirEntry::SetOwner(): Invalid group name "
                               + group);
        }
        if (gid) *gid = temp_gid;
    }

    // The two calls differ only for symbolic links, so lchown() is kept for an entry that is a
    // link and must not be followed.
    if (follow == eLinks_Follow  ||  !IsLink()) {
        if (chown(GetPath().c_str(), temp_uid, temp_gid) != 0) {
            return ReportErrno(27, "CDirEntry::SetOwner(): Cannot change owner for "
                               + GetPath());
        }
    } else if (lchown(GetPath().c_str(), temp_uid, temp_gid) != 0) {
        return ReportErrno(28,
            "CDirEntry::SetOwner(): Cannot change symlink owner for " + GetPath());
    }
    return true;
}


/////////////////////////////////////////////////////////////////////////////
// Special directories

// The home directory of a password entry, looked up re-entrantly.
template <class TLookup>
static bool s_HomeFromPasswd(TLookup lookup, std::string* home)
{
    // The hint may be -1, and 16384 bytes are used then. On ERANGE the buffer doubles, so the four
    // attempts run with 16384, 32768, 65536 and 131072 bytes.
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(hint > 0 ? (size_t) hint : 16384);
    struct passwd pw, *found = 0;
    for (int attempt = 0;  attempt < 4;  ++attempt) {
        int err = lookup(&pw, buf.data(), buf.size(), &found);
        if (err != ERANGE)
            break;
        buf.resize(buf.size() * 2);
    }
    // found is null both for an unknown user and after an error. pw_dir points into buf, so the
    // text must be copied before this function returns.
    if (!found  ||  !found->pw_dir)
        return false;
    *home = found->pw_dir;
    return true;
}

std::string CDir::GetHome(void)
{
    std::string home;
    // The environment takes precedence over the password database, so a changed HOME takes effect
    // without touching the account.
    if (const char* env = getenv("HOME")) {
        home = env;
        return AddTrailingPathSeparator(home);
    }
    uid_t uid = getuid();
    if (s_HomeFromPasswd([uid](struct passwd* pw, char* b, size_t n,
                               struct passwd** res) {
                             return getpwuid_r(uid, pw, b, n, res);
                         }, &home)) {
        return AddTrailingPathSeparator(home);
    }
    ReportErrno(48, "s_GetHomeByUID(): getpwuid() failed");

    // Reached only when the user id gave no password entry. The sources are tried in this order,
    // and the resulting name is then looked up in the same database.
    const char* login = getenv("USER");
    if (!login) login = getenv("LOGNAME");
    if (!login) login = getlogin();
    if (!login) {
        ReportErrno(49, "s_GetHomeByLOGIN(): Unable to get user name");
        return std::string();
    }
    std::string name = login;
    if (s_HomeFromPasswd([&name](struct passwd* pw, char* b, size_t n,
                                 struct passwd** res) {
                             return getpwnam_r(name.c_str(), pw, b, n, res);
                         }, &home)  &&  !home.empty()) {
        return AddTrailingPathSeparator(home);
    }
    ReportErrno(50, "s_GetHomeByLOGIN(): getpwnam() failed");
    return std::string();
}

std::string CDir::GetCwd(void)
{
    char buf[4096];
    // A path too long for buf fails as well. The empty string marks failure, and the reason is
    // left in CVornError.
    if (!getcwd(buf, sizeof(buf))) {
        CVornError::SetFromErrno();
        return std::string();
    }
    return buf;
}

bool CDir::SetCwd(const std::string& dir)
{
    // The current directory belongs to the whole process, so this changes what relative paths mean
    // in every thread and what GetCwd() returns.
    if (chdir(dir.c_str()) != 0) {
        return ReportErrno(51, "CDir::SetCwd(): Cannot change directory to "
                           + dir);
    }
    return true;
}

} // namespace vorn
