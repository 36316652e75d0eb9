// File input and output through descriptors, readers and writers on files,
// the temporary directory and unique temporary names.

#include <corelib/vornfile.hpp>

#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornerror.hpp>

#include "vornfile_impl.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vorn {

// Does file input and output straight on POSIX descriptors, with no buffer of its own. CFileIO
// gets a descriptor from Open, CreateTemporary or SetFileHandle; the first two make the object its
// owner, the last leaves it with the caller, and the destructor closes only owned ones. CFileIO
// throws on failure, while the reader and writer classes wrap one and turn its errno exceptions
// into result codes plus the thread's last error. Temporary names come from really creating a
// file, in a directory taken from the caller, the TmpDir parameter, TMPDIR or /tmp, in that order.
VORN_PARAM_DECL(std::string, VORN, TmpDir);
VORN_PARAM_DEF(std::string, VORN, TmpDir, "");
typedef VORN_PARAM_TYPE(VORN, TmpDir) TTmpDirParam;

#define VORN_THROW_FILEIO(message) \
    VORN_THROW(CFileErrnoException, eFileIO, message)

// Truncates, retrying after signals; 0 or errno.
static int s_FTruncate(int fd, std::uint64_t length)
{
    int err;
    do {
        err = ftruncate(fd, (off_t) length) == 0 ? 0 : errno;
    } while (err == EINTR);
    return err;
}


/////////////////////////////////////////////////////////////////////////////
// CFileIO

CFileIO::CFileIO(void)
    : m_Handle(-1), m_AutoClose(false), m_AutoRemove(eNoAutoRemove)
{
}

CFileIO::~CFileIO(void)
{
    // A descriptor set through SetFileHandle is left open for whoever supplied it.
    if (m_Handle == -1  ||  !m_AutoClose)
        return;
    static const char kTitle[] = "Error while closing file [IGNORED]";
    // An exception leaving a destructor would end the program, so failures are only posted. Code
    // that must know whether the close worked has to call Close itself.
    try {
        Close();
    } catch (const CException& e) {
        CExceptionReporter::ReportDefault(DIAG_COMPILE_INFO, kTitle, e);
    } catch (const std::exception& e) {
        ERR_POST("[" << kTitle << "] Exception: " << e.what());
    } catch (...) {
        ERR_POST("[" << kTitle << "] Unknown exception");
    }
}

// Close any descriptor held before calling this, as m_Handle is simply overwritten. The share mode
// has no effect here.
void CFileIO::Open(const std::string& filename, EOpenMode open_mode,
                   EAccessMode access_mode, EShareMode /*share_mode*/)
{
    int flags = 0;
    bool exists = false;
    switch (open_mode) {
    case eCreateOrTruncate:
        flags = O_CREAT | O_TRUNC;
        break;
    case eCreateNew:
        // This test gives regular files a clear message. Something else at the name, such as a
        // directory, gets past it and is refused by O_EXCL.
        if (CDirEntry(filename).GetType(eLinks_Follow) == CDirEntry::eEntry_File) {
            VORN_THROW(CFileException, eFileIO,
                       "Open mode is eCreateNew but file already exists: "
                       + filename);
        }
        // exclusive: a file made between the test and the open, or a
        // dangling link at the name, is not written through
        flags = O_CREAT | O_EXCL;
        break;
    case eOpenFile:
        break;
    case eOpenOrCreate:
        exists = CDirEntry(filename).GetType(eLinks_Follow) == CDirEntry::eEntry_File;
        // There is no O_EXCL here, so a file that appears after the test is opened as it is, which
        // suits this mode.
        if (!exists)
            flags = O_CREAT;
        break;
    case eOpenTruncate:
        // Without O_CREAT a missing file is an error, as it is for eOpenFile.
        flags = O_TRUNC;
        break;
    }
    // Matters only when O_CREAT makes a new file, and the process umask can still take bits away.
    mode_t pmode = 0;
    switch (access_mode) {
    case eAccessRead:
        flags |= O_RDONLY;
        pmode = CDirEntry::MakeModeT(4, 4, 4, 0);
        break;
    case eAccessWrite:
        flags |= O_WRONLY;
        pmode = CDirEntry::MakeModeT(2, 2, 2, 0);
        break;
    case eAccessReadWrite:
        flags |= O_RDWR;
        pmode = CDirEntry::MakeModeT(6, 6, 6, 0);
        break;
    }
    // O_CLOEXEC keeps the descriptor from leaking into programs started by exec.
    int fd = open(filename.c_str(), flags | O_CLOEXEC, pmode);
    if (fd == -1)
        VORN_THROW_FILEIO("Cannot open file " + filename);
    // Members change only after a successful open, so a failed one leaves the object as it was.
    m_Handle    = fd;
    m_Pathname  = filename;
    m_AutoClose = true;
}

void CFileIO::CreateTemporary(const std::string& dir, const std::string& prefix,
                              EAutoRemove auto_remove)
{
    std::string x_dir = dir.empty() ? CDir::GetAppTmpDir() : dir;
    // For directory "/var/tmp" and prefix "ab" the pattern is "/var/tmp/abXXXXXX", and mkostemp()
    // replaces the six X's. If no directory is known, the name is relative to the current
    // directory.
    std::string pattern = x_dir.empty()
        ? prefix + "XXXXXX"
        : CDirEntry::AddTrailingPathSeparator(x_dir) + prefix + "XXXXXX";
    if (pattern.size() > 4096) {
        // The exception takes its code from errno, which no system call has set at this point.
        errno = ENAMETOOLONG;
        VORN_THROW_FILEIO("Too long pattern");
    }
    // Holds the longest accepted pattern, 4096 characters, and its terminating zero. A writable
    // copy is needed because mkostemp() puts the final name into it.
    char buf[4097];
    memcpy(buf, pattern.c_str(), pattern.size() + 1);
    int fd = mkostemp(buf, O_CLOEXEC);
    if (fd == -1)
        VORN_THROW_FILEIO("mkstemp(3) failed");
    m_Handle   = fd;
    m_Pathname = buf;
    // Removing the name leaves the open file usable; its space is given back once the last
    // descriptor is closed.
    if (auto_remove == eRemoveAtOnce)
        ::remove(buf);
    m_AutoClose  = true;
    m_AutoRemove = auto_remove;
}

// Closes the descriptor even when it came from SetFileHandle; m_AutoClose governs only the
// destructor and SetFileHandle. A second call does nothing.
void CFileIO::Close(void)
{
    if (m_Handle == -1)
        return;
    // On Linux the descriptor is gone even after EINTR. Trying again could close one that another
    // thread has just been given.
    if (close(m_Handle) != 0  &&  errno != EINTR)
        VORN_THROW_FILEIO("close() failed");
    m_Handle = -1;
    if (m_AutoRemove != eNoAutoRemove)
        ::remove(m_Pathname.c_str());
}

// Keeps reading until count bytes have arrived or the input ends, so a short result means end of
// file. If a pipe delivers 300 bytes, then 200, then ends, a request for 1000 returns 500. An
// error after some data throws, and the number of bytes read so far is lost.
size_t CFileIO::Read(void* buf, size_t count) const
{
    if (count == 0)
        return 0;
    char* ptr = static_cast<char*>(buf);
    size_t done = 0;
    while (done < count) {
        size_t want = count - done;
        // The result of read() is signed, so one call is never asked for more than that type can
        // report.
        if (want > (size_t) INT64_MAX)
            want = (size_t) INT64_MAX;
        ssize_t n = read(m_Handle, ptr + done, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            VORN_THROW_FILEIO("read() failed");
        }
        if (n == 0)
            break;
        done += (size_t) n;
    }
    return done;
}

// Either writes everything or throws: a short write is continued from where it stopped. After an
// exception some of the data may already be in the file.
size_t CFileIO::Write(const void* buf, size_t count) const
{
    if (count == 0)
        return 0;
    const char* ptr = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < count) {
        size_t want = count - done;
        if (want > (size_t) INT64_MAX)
            want = (size_t) INT64_MAX;
        ssize_t n = write(m_Handle, ptr + done, want);
        if (n < 0  &&  errno == EINTR)
            continue;
        // A zero result counts as failure too, otherwise the loop could run forever.
        if (n <= 0)
            VORN_THROW_FILEIO("write() failed");
        done += (size_t) n;
    }
    return count;
}

void CFileIO::Flush(void) const
{
    // Asks the system to bring the data to the device. Descriptors that cannot be synchronised,
    // such as pipes, make this throw.
    if (fsync(m_Handle) != 0)
        VORN_THROW_FILEIO("Cannot flush");
}

void CFileIO::SetFileHandle(int handle)
{
    // Only an owned descriptor is closed before being replaced; one that was set here earlier
    // stays open.
    if (m_AutoClose) {
        Close();
        m_AutoClose = false;
    }
    m_Handle = handle;
}

std::uint64_t CFileIO::GetFilePos(void) const
{
    // Moves by zero to learn the position. Pipes and terminals cannot seek, so they end in the
    // exception.
    off_t pos = lseek(m_Handle, 0, SEEK_CUR);
    if (pos == -1)
        VORN_THROW_FILEIO("Cannot get file position");
    return (std::uint64_t) pos;
}

void CFileIO::SetFilePos(std::uint64_t position) const
{
    if (lseek(m_Handle, (off_t) position, SEEK_SET) == -1) {
        VORN_THROW_FILEIO("Cannot change file positon (position="
                          + NStr::UInt8ToString(position) + ")");
    }
}

// A negative offset moves backwards: -10 with eFromEnd in a 100-byte file gives position 90.
// Methods other than eFromCurrent and eFromEnd count from the start.
void CFileIO::SetFilePos(std::int64_t offset, EPositionMoveMethod move_method) const
{
    int from = move_method == eFromCurrent ? SEEK_CUR
             : move_method == eFromEnd     ? SEEK_END : SEEK_SET;
    if (lseek(m_Handle, (off_t) offset, from) == -1) {
        VORN_THROW_FILEIO("Cannot change file positon (offset="
                          + NStr::Int8ToString(offset) + ", method="
                          + NStr::IntToString((int) move_method) + ")");
    }
}

std::uint64_t CFileIO::GetFileSize(void) const
{
    struct stat st;
    if (fstat(m_Handle, &st) != 0)
        VORN_THROW_FILEIO("Cannot get file size");
    return (std::uint64_t) st.st_size;
}

void CFileIO::SetFileSize(std::uint64_t length, EPositionMoveMethod pos) const
{
    std::uint64_t size = GetFileSize();
    int err = 0;
    if (length < size)
        err = s_FTruncate(m_Handle, length);
    else if (length > size)
        err = s_FExtend(m_Handle, length);
    if (err) {
        // Both helpers return the error as a value, so it is put back into errno for the exception
        // to pick up.
        errno = err;
        VORN_THROW_FILEIO("Cannot change file size (length="
                          + NStr::UInt8ToString(length) + ")");
    }
    // With eFromCurrent the position stays put, even past a new, shorter end. At position 80 in a
    // file cut to 50 bytes, the next write starts at 80 and leaves a gap of zeros.
    if (pos != eFromCurrent)
        SetFilePos(0, pos);
}


/////////////////////////////////////////////////////////////////////////////
// Readers and writers

static ERW_Result s_Read(const CFileIO& file, void* buf, size_t count,
                         size_t* bytes_read)
{
    // Cleared first, so the caller sees 0 on every path that does not succeed.
    if (bytes_read)
        *bytes_read = 0;
    // An empty request must not reach the test at the end, where 0 bytes would be taken for end of
    // file.
    if (count == 0)
        return eRW_Success;
    size_t n;
    try {
        n = file.Read(buf, count);
    } catch (const CFileErrnoException& e) {
        CVornError::SetErrno(e.GetErrno());
        return eRW_Error;
    }
    if (bytes_read)
        *bytes_read = n;
    // Data cut short by the end of the file is still a success; eRW_Eof comes with the following
    // call.
    return n == 0 ? eRW_Eof : eRW_Success;
}

// On an error bytes_written stays 0, even if part of the data has been written, because
// CFileIO::Write does not say how far it got.
static ERW_Result s_Write(const CFileIO& file, const void* buf, size_t count,
                          size_t* bytes_written)
{
    if (bytes_written)
        *bytes_written = 0;
    if (count == 0)
        return eRW_Success;
    size_t n;
    try {
        n = file.Write(buf, count);
    } catch (const CFileErrnoException& e) {
        CVornError::SetErrno(e.GetErrno());
        return eRW_Error;
    }
    if (bytes_written)
        *bytes_written = n;
    return eRW_Success;
}

// Throws if the file cannot be opened; only later reads report through result codes.
CFileReader::CFileReader(const std::string& filename, EShareMode share_mode)
{
    m_File.Open(filename, eOpenFile, eAccessRead, share_mode);
}

CFileReader::CFileReader(int fd)
{
    m_File.SetFileHandle(fd);
}

// The name "-" stands for standard input, which stays open when the reader is destroyed. A file
// really called "-" can be reached as "./-". The caller owns the returned object.
IReader* CFileReader::New(const std::string& filename, EShareMode share_mode)
{
    if (filename == "-")
        return new CFileReader(0);
    return new CFileReader(filename, share_mode);
}

ERW_Result CFileReader::Read(void* buf, size_t count, size_t* bytes_read)
{
    return s_Read(m_File, buf, count, bytes_read);
}

ERW_Result CFileReader::PendingCount(size_t*)
{
    return eRW_NotImplemented;
}

CFileWriter::CFileWriter(const std::string& filename, EOpenMode open_mode,
                         EShareMode share_mode)
{
    m_File.Open(filename, open_mode, eAccessWrite, share_mode);
}

CFileWriter::CFileWriter(int fd)
{
    m_File.SetFileHandle(fd);
}

// Here "-" stands for standard output, likewise left open, and open_mode is then ignored.
IWriter* CFileWriter::New(const std::string& filename, EOpenMode open_mode,
                          EShareMode share_mode)
{
    if (filename == "-")
        return new CFileWriter(1);
    return new CFileWriter(filename, open_mode, share_mode);
}

ERW_Result CFileWriter::Write(const void* buf, size_t count,
                              size_t* bytes_written)
{
    return s_Write(m_File, buf, count, bytes_written);
}

// Gives eRW_Error if the descriptor cannot be synchronised, for instance when standard output is a
// pipe.
ERW_Result CFileWriter::Flush(void)
{
    try {
        m_File.Flush();
    } catch (const CFileErrnoException& e) {
        CVornError::SetErrno(e.GetErrno());
        return eRW_Error;
    }
    return eRW_Success;
}

CFileReaderWriter::CFileReaderWriter(const std::string& filename,
                                     EOpenMode open_mode,
                                     EShareMode share_mode)
{
    m_File.Open(filename, open_mode, eAccessReadWrite, share_mode);
}

CFileReaderWriter::CFileReaderWriter(int fd)
{
    m_File.SetFileHandle(fd);
}

// The name "-" has no special meaning here, as no single standard stream serves both directions.
IReaderWriter* CFileReaderWriter::New(const std::string& filename,
                                      EOpenMode open_mode,
                                      EShareMode share_mode)
{
    return new CFileReaderWriter(filename, open_mode, share_mode);
}

ERW_Result CFileReaderWriter::Read(void* buf, size_t count, size_t* bytes_read)
{
    return s_Read(m_File, buf, count, bytes_read);
}

ERW_Result CFileReaderWriter::PendingCount(size_t*)
{
    return eRW_NotImplemented;
}

ERW_Result CFileReaderWriter::Write(const void* buf, size_t count,
                                    size_t* bytes_written)
{
    return s_Write(m_File, buf, count, bytes_written);
}

ERW_Result CFileReaderWriter::Flush(void)
{
    try {
        m_File.Flush();
    } catch (const CFileException&) {
        return eRW_Error;
    }
    return eRW_Success;
}


/////////////////////////////////////////////////////////////////////////////
// Temporary directory and names

std::string CDir::GetTmpDir(void)
{
    // A TMPDIR that is set but empty is returned as it is, and CreateTemporary then works in the
    // current directory.
    const char* tmpdir = getenv("TMPDIR");
    return tmpdir ? std::string(tmpdir) : std::string("/tmp");
}

std::string CDir::GetAppTmpDir(void)
{
    std::string dir = TTmpDirParam().Get();
    return dir.empty() ? GetTmpDir() : dir;
}

// The file is created to prove the name unique. With eTmpNameOnly it is removed again, so another
// process could take the name before the caller uses it. In other modes an empty file remains for
// the caller to use and delete.
std::string CDirEntry::GetTmpNameEx(const std::string& dir,
                                    const std::string& prefix,
                                    ETmpFileCreationMode mode)
{
    CFileIO temp;
    temp.CreateTemporary(dir, prefix, mode == eTmpNameOnly
                         ? CFileIO::eRemoveOnClose : CFileIO::eNoAutoRemove);
    // Closed explicitly so that a failure reaches the caller, where the destructor would only post
    // it. The path name outlives the close.
    temp.Close();
    return temp.GetPathname();
}

std::string CDirEntry::GetTmpName(ETmpFileCreationMode mode)
{
    return GetTmpNameEx(std::string(), std::string(), mode);
}

} // namespace vorn
