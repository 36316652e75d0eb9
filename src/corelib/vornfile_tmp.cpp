// Temporary files and the list of paths removed at exit.
//
// Temporary files are created and opened in one step and reached through
// their descriptors afterwards: a name given up and opened again could be
// taken over in between by a link planted there.

#include <corelib/vornfile.hpp>

#include <corelib/vorn_safe_static.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornerror.hpp>

#include "vornfile_impl.hpp"

#include <cerrno>
#include <cstring>
#include <functional>
#include <ext/stdio_filebuf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

// libstdc++'s buffer for a descriptor that is already open. Standard file streams open by name
// only, so they could not take over a descriptor.
typedef __gnu_cxx::stdio_filebuf<char> TFdBuf;

// The base starts with a null buffer because m_Buf is not built before it. rdbuf() installs the
// buffer afterwards and clears the error state that the null buffer caused. A negative fd leaves
// no buffer and a bad stream, so callers test the stream and not the descriptor. The buffer takes
// over fd and closes it.
CTmpStream::CTmpStream(const std::string& file_name, int fd,
                       std::ios::openmode mode, bool name_removed)
    : std::iostream(0), m_FileName(file_name), m_NameRemoved(name_removed)
{
    if (fd >= 0) {
        m_Buf.reset(new TFdBuf(fd, mode));
        rdbuf(m_Buf.get());
    } else {
        setstate(std::ios::badbit);
    }
}

CTmpStream::~CTmpStream(void)
{
    if (m_Buf) {
        // The cast is needed because close() belongs to the file buffer, not to std::streambuf.
        // Closing here writes out what is still buffered before the name is dealt with.
        TFdBuf* buf = static_cast<TFdBuf*>(m_Buf.get());
        if (!buf->close())
            setstate(std::ios::failbit);
    }
    // An empty name means that the file belongs to someone else, as with the streams made by
    // CTmpFile::x_Open(). A name already removed is left alone, since another file may carry it by
    // now.
    if (!m_FileName.empty()  &&  !m_NameRemoved)
        CDirEntry(m_FileName).Remove(CDirEntry::fRemoveTree);
}

// open() flags for a stream mode
static int s_OpenFlags(std::ios::openmode mode)
{
    bool in  = (mode & std::ios::in) != 0;
    bool out = (mode & (std::ios::out | std::ios::app)) != 0;
    // app counts as output even without out. A mode with neither direction ends up as O_RDONLY.
    int flags = in && out ? O_RDWR : out ? O_WRONLY : O_RDONLY;
    if (out) {
        // Appending wins over truncation. Otherwise out alone empties the file, while in with out
        // keeps the contents unless trunc is given. For example, s_TmpMode() with reading allowed
        // gives in, out and trunc, hence O_RDWR | O_TRUNC.
        if (mode & std::ios::app)
            flags |= O_APPEND;
        else if ((mode & std::ios::trunc)  ||  !in)
            flags |= O_TRUNC;
    }
    // Close-on-exec keeps programs started later from inheriting the descriptor.
    return flags | O_CLOEXEC;
}


/////////////////////////////////////////////////////////////////////////////
// Temporary streams

static std::ios::openmode s_TmpMode(CDirEntry::ETextBinary text_binary,
                                    CDirEntry::EAllowRead allow_read)
{
    std::ios::openmode mode = std::ios::out | std::ios::trunc;
    if (text_binary == CDirEntry::eBinaryMode)
        mode |= std::ios::binary;
    if (allow_read == CDirEntry::eReadAndWrite)
        mode |= std::ios::in;
    return mode;
}

// The stream on `fd`, whose file loses its name at once; null on failure.
static CTmpStream* s_NamelessStream(const std::string& name, int fd,
                                    std::ios::openmode mode)
{
    // The name goes before the stream is built, so that the result can tell the stream's
    // destructor whether that is already done.
    bool removed = fd >= 0  &&  CFile(name).Remove(CDirEntry::fRemoveTree);
    CTmpStream* stream = new CTmpStream(name, fd, mode, removed);
    if (stream->good())
        return stream;
    delete stream;
    CVornError::Set(CVornError::eNoSuchFileOrDirectory, name);
    return 0;
}

CTmpStream* CDirEntry::CreateTmpFile(const std::string& filename,
                                     ETextBinary text_binary,
                                     EAllowRead allow_read)
{
    std::ios::openmode mode = s_TmpMode(text_binary, allow_read);
    std::string name = filename;
    int fd = -1;
    if (name.empty()) {
        CFileIO tmp;
        try {
            // The file must outlast tmp, as it is removed later by s_NamelessStream().
            tmp.CreateTemporary(std::string(), std::string(), CFileIO::eNoAutoRemove);
            name = tmp.GetPathname();
            // tmp ends with this block, so the stream gets a duplicate that refers to the same
            // open file. If dup() fails, no stream will take the file over and it is removed right
            // here.
            fd = dup(tmp.GetFileHandle());
            if (fd < 0)
                CDirEntry(name).Remove(fRemoveTree);
        } catch (const CFileErrnoException&) {
        }
        // A creation error swallowed above and a failed dup() both arrive here with fd still
        // negative.
        if (fd < 0) {
            static const char kMsg[] =
                "CDirEntry::CreateTmpFile(): Cannot get temporary file name";
            file_impl::ReportErrno(29, kMsg);
            CVornError::Set(CVornError::eNoSuchFileOrDirectory, kMsg);
            return 0;
        }
    } else {
        fd = open(name.c_str(), s_OpenFlags(mode) | O_CREAT, 0666);
    }
    // the file has no name from here on; its data lives on in the stream
    return s_NamelessStream(name, fd, mode);
}

// Unlike in CreateTmpFile(), an error while creating the file is not caught and reaches the caller
// as an exception. Null is returned only when no good stream could be made on the file.
CTmpStream* CDirEntry::CreateTmpFileEx(const std::string& dir,
                                       const std::string& prefix,
                                       ETextBinary text_binary,
                                       EAllowRead allow_read)
{
    CFileIO tmp;
    tmp.CreateTemporary(dir, prefix, CFileIO::eNoAutoRemove);
    return s_NamelessStream(tmp.GetPathname(), dup(tmp.GetFileHandle()),
                            s_TmpMode(text_binary, allow_read));
}


/////////////////////////////////////////////////////////////////////////////
// Named temporary files

CTmpFile::CTmpFile(ERemoveMode remove_file)
    : m_RemoveMode(remove_file), m_Created(true), m_Dev(0), m_Ino(0)
{
    CFileIO tmp;
    try {
        tmp.CreateTemporary(std::string(), std::string(), CFileIO::eNoAutoRemove);
    } catch (const CFileException& e) {
        VORN_THROW_EX(&e, CFileException, eTmpFile,
                      "Cannot generate temporary file name", eDiag_Error);
    }
    struct stat st;
    // Device and inode identify the file independently of its name, and x_Open() compares them
    // later. Read through the descriptor, they belong to the file created here whatever happens to
    // the name meanwhile.
    if (fstat(tmp.GetFileHandle(), &st) == 0) {
        m_Dev = st.st_dev;
        m_Ino = st.st_ino;
    }
    m_FileName = tmp.GetPathname();
}

// Nothing is touched on disk until a stream is asked for, so the file need not exist yet.
CTmpFile::CTmpFile(const std::string& file_name, ERemoveMode remove_file)
    : m_FileName(file_name), m_RemoveMode(remove_file), m_Created(false),
      m_Dev(0), m_Ino(0)
{
}

CTmpFile::~CTmpFile(void)
{
    // Both streams close first, so that their buffered output is written while the file still has
    // its name.
    m_InFile.reset();
    m_OutFile.reset();
    if (m_RemoveMode == eRemoveFile)
        unlink(m_FileName.c_str());
}

// The result is never null: a failed or refused open gives a stream with badbit set, which the
// user of the stream has to test. The empty name passed on leaves removal to ~CTmpFile().
std::unique_ptr<CTmpStream> CTmpFile::x_Open(std::ios::openmode mode)
{
    int fd;
    if (m_Created) {
        // Our own file only: no link is followed, and a file put in its
        // place is refused.
        fd = open(m_FileName.c_str(), s_OpenFlags(mode) | O_NOFOLLOW);
        struct stat st;
        if (fd >= 0  &&  (fstat(fd, &st) != 0  ||  st.st_dev != m_Dev
                          ||  st.st_ino != m_Ino  ||  st.st_uid != geteuid()
                          ||  !S_ISREG(st.st_mode))) {
            close(fd);
            fd = -1;
        }
    } else {
        int flags = s_OpenFlags(mode);
        // Opening for input alone does not create the file, so reading a missing one fails.
        if (mode & (std::ios::out | std::ios::app))
            flags |= O_CREAT;
        fd = open(m_FileName.c_str(), flags, 0666);
    }
    return std::unique_ptr<CTmpStream>(new CTmpStream(std::string(), fd, mode));
}

// The stream in `slot`: kept, refused or replaced by a new one
template <class TStream>
static TStream& s_Stream(std::unique_ptr<CTmpStream>& slot, CTmpFile::EIfExists if_exists,
                         const char* already, std::function<std::unique_ptr<CTmpStream>()> open)
{
    if (slot) {
        if (if_exists == CTmpFile::eExistingThrow)
            VORN_THROW(CFileException, eTmpFile, already);
        if (if_exists == CTmpFile::eExistingReuse)
            return *slot;
    }
    // Reached for an empty slot or when an existing stream is to be replaced. Replacing destroys
    // the old stream, so references handed out for it earlier must not be used any more.
    slot = open();
    return *slot;
}

// in is added whatever mode the caller passes. Input and output have separate slots and separate
// opens, so both can be in use at once, each with its own file position.
std::istream& CTmpFile::AsInputFile(EIfExists if_exists, std::ios::openmode mode)
{
    return s_Stream<std::istream>(m_InFile, if_exists, "AsInputFile() is already called",
                                  [&] { return x_Open(mode | std::ios::in); });
}

std::ostream& CTmpFile::AsOutputFile(EIfExists if_exists, std::ios::openmode mode)
{
    return s_Stream<std::ostream>(m_OutFile, if_exists, "AsOutputFile() is already called",
                                  [&] { return x_Open(mode | std::ios::out); });
}


/////////////////////////////////////////////////////////////////////////////
// Delete at exit

CFileDeleteList::~CFileDeleteList(void)
{
    // A path that cannot be removed is posted and the loop goes on with the next one.
    for (const std::string& path : m_Paths) {
        if (!CDirEntry(path).Remove(CDirEntry::fRemoveTree
                                    | CDirEntry::fRemoveIgnoreMissing)) {
            ERR_POST_EX(108, 5, "CFileDeleteList: failed to remove path: " << path);
        }
    }
}

// Removal is the work of this object's destructor, so it happens when the safe static is torn down
// at exit.
static CSafeStatic<CFileDeleteList> s_DeleteAtExitFileList;

void CFileDeleteAtExit::Add(const std::string& path)
{
    // The path is made absolute now because the current directory may be a different one at exit.
    s_DeleteAtExitFileList->Add(
        CDirEntry::NormalizePath(CDirEntry::CreateAbsolutePath(path),
                                 eLinks_Ignore));
}

const CFileDeleteList& CFileDeleteAtExit::GetDeleteList(void)
{
    return *s_DeleteAtExitFileList;
}

void CFileDeleteAtExit::SetDeleteList(CFileDeleteList& list)
{
    CFileDeleteList& own = *s_DeleteAtExitFileList;
    // A caller may pass in the very list kept here; that case changes nothing.
    if (&own != &list)
        own.SetList(list.GetList());
}

} // namespace vorn
