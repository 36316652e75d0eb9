// Memory-mapped files: whole files and segments of them.

#include <corelib/vornfile.hpp>

#include <corelib/vornerror.hpp>

#include "vornfile_impl.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vorn {

using file_impl::ReportErrno;

// What an open mapped file needs. hMap is a file descriptor; -1 stands for a file that is empty
// and so has nothing to map.
struct SMemoryFileHandle
{
    int         hMap;
    std::string sFileName;
};

struct SMemoryFileAttrs
{
    int map_protect;
    int map_access;
    int file_access;
};

// Zero means not yet determined, and the segment constructor refuses to work with it. Relaxed
// order is enough because no other data is published through this number.
static std::atomic<std::uint64_t> s_VirtualMemoryAllocationGranularity(0);

CMemoryFile_Base::CMemoryFile_Base(void)
{
    if (s_VirtualMemoryAllocationGranularity.load(std::memory_order_relaxed) == 0) {
        s_VirtualMemoryAllocationGranularity.store(
            GetVirtualMemoryAllocationGranularity(), std::memory_order_relaxed);
    }
}

// Builds the flags in two passes; the caller owns the result. ePrivate opens the file read-only
// even for writing, since changes go to private copies of the pages. For example, eShared with
// eProtReadWrite gives MAP_SHARED, O_RDWR and PROT_READ | PROT_WRITE.
static SMemoryFileAttrs* s_TranslateAttrs(CMemoryFile_Base::EMemMapProtect protect,
                                          CMemoryFile_Base::EMemMapShare share)
{
    SMemoryFileAttrs* attrs = new SMemoryFileAttrs;
    memset(attrs, 0, sizeof(*attrs));
    switch (share) {
    case CMemoryFile_Base::eShared:
        attrs->map_access  = MAP_SHARED;
        // mmap() needs a readable descriptor even for a write-only mapping, hence O_RDWR and not
        // O_WRONLY.
        attrs->file_access = O_RDWR;
        break;
    case CMemoryFile_Base::ePrivate:
        attrs->map_access  = MAP_PRIVATE;
        attrs->file_access = O_RDONLY;
        break;
    }
    switch (protect) {
    case CMemoryFile_Base::eProtRead:
        attrs->map_protect = PROT_READ;
        // Overrides the O_RDWR chosen for eShared, so a file without write permission can still be
        // mapped for reading. This is why protect is handled after share.
        attrs->file_access = O_RDONLY;
        break;
    case CMemoryFile_Base::eProtWrite:
        attrs->map_protect = PROT_WRITE;
        break;
    case CMemoryFile_Base::eProtReadWrite:
        attrs->map_protect = PROT_READ | PROT_WRITE;
        break;
    }
    return attrs;
}

[[noreturn]] static void s_ThrowMap(const std::string& message)
{
    VORN_THROW(CFileException, eMemoryMap, message);
}

// Grows the file to `length` bytes by writing its last byte; 0 or errno.
int s_FExtend(int fd, std::uint64_t length)
{
    // A length of 0 has no last byte to write. For 4096 the code seeks to 4095 and writes one zero
    // byte, and the system fills the gap with zeros. Since that byte is overwritten, length must
    // exceed the current size: x_Create starts from a truncated file, and x_Extend checks it.
    if (length == 0)
        return 0;
    off_t current = lseek(fd, 0, SEEK_CUR);
    if (current < 0)
        return errno;
    if (lseek(fd, (off_t) (length - 1), SEEK_SET) < 0)
        return errno;
    char zero = 0;
    ssize_t n;
    while ((n = write(fd, &zero, 1)) < 0  &&  errno == EINTR) {
    }
    if (n < 0)
        return errno;
    if (lseek(fd, current, SEEK_SET) < 0)
        return errno;
    return 0;
}


/////////////////////////////////////////////////////////////////////////////
// Segment

CMemoryFileSegment::CMemoryFileSegment(SMemoryFileHandle& handle,
                                       SMemoryFileAttrs& attrs,
                                       TOffsetType offset,
                                       std::uint64_t length)
    : m_DataPtr(0), m_Offset(offset), m_Length(length),
      m_DataPtrReal(0), m_OffsetReal(offset), m_LengthReal(length)
{
    if (offset < 0)
        s_ThrowMap("File offset may not be negative");
    if (length == 0)
        s_ThrowMap("File mapping region size must be greater than 0");
    std::uint64_t granularity =
        s_VirtualMemoryAllocationGranularity.load(std::memory_order_relaxed);
    if (granularity == 0)
        s_ThrowMap("Cannot determine virtual memory allocation granularity");

    // mmap() takes only offsets that are multiples of the page size, so the region is widened
    // downwards. With granularity 4096, offset 5000 and length 100, rem is 904, the real offset
    // 4096, the real length 1004, and the caller's pointer lies 904 bytes into the mapping.
    std::uint64_t rem = (std::uint64_t) offset % granularity;
    if (rem) {
        m_OffsetReal -= (TOffsetType) rem;
        m_LengthReal += rem;
    }
    errno = 0;
    std::string errmsg;
    void* ptr = mmap(0, (size_t) m_LengthReal, attrs.map_protect,
                     attrs.map_access, handle.hMap, (off_t) m_OffsetReal);
    if (ptr == MAP_FAILED) {
        // errno is turned into text at once, before the string building below can change it.
        errmsg = strerror(errno);
    } else {
        m_DataPtrReal = ptr;
        m_DataPtr = static_cast<char*>(ptr) + rem;
    }
    if (!m_DataPtr) {
        s_ThrowMap("Cannot map file '" + handle.sFileName
                   + "' to memory (offset=" + NStr::Int8ToString(m_Offset)
                   + ", length=" + NStr::UInt8ToString(m_Length) + "): "
                   + errmsg);
    }
}

CMemoryFileSegment::~CMemoryFileSegment(void)
{
    Unmap();
}

bool CMemoryFileSegment::Flush(void) const
{
    if (!m_DataPtr) {
        CVornError::Set(CVornError::eBadAddress);
        return false;
    }
    // The real start is used because msync() rejects an address off a page boundary. MS_SYNC waits
    // until the data is written.
    if (msync(m_DataPtrReal, (size_t) m_LengthReal, MS_SYNC) != 0) {
        return ReportErrno(87,
            "CMemoryFileSegment::Flush(): Cannot flush memory segment");
    }
    return true;
}

// m_DataPtr doubles as the mapped flag. It is cleared only after munmap() succeeds, so a failed
// call can be repeated, and a call on an unmapped segment succeeds without doing anything.
bool CMemoryFileSegment::Unmap(void)
{
    if (!m_DataPtr)
        return true;
    if (munmap(m_DataPtrReal, (size_t) m_LengthReal) != 0) {
        return ReportErrno(88,
            "CMemoryFileSegment::Unmap(): Cannot unmap memory segment");
    }
    m_DataPtr = 0;
    return true;
}

bool CMemoryFileSegment::Advise(EMemoryAdvise advise) const
{
    if (!m_DataPtr)
        return false;
    return MemoryAdvise(m_DataPtrReal, (size_t) m_LengthReal, advise);
}

void CMemoryFileSegment::x_Verify(void) const
{
    if (!m_DataPtr)
        s_ThrowMap("File not mapped");
}


/////////////////////////////////////////////////////////////////////////////
// Map of segments

CMemoryFileMap::CMemoryFileMap(const std::string& file_name,
                               EMemMapProtect protect, EMemMapShare share,
                               EOpenMode mode, std::uint64_t max_file_len)
    : m_FileName(file_name), m_Handle(0), m_Attrs(0)
{
    // x_Create and x_Open read m_Attrs, so it is translated first.
    m_Attrs = s_TranslateAttrs(protect, share);
    try {
        if (mode == eOpenCreate)
            x_Create(max_file_len);
        std::int64_t file_size = GetFileSize();
        if (file_size < 0) {
            s_ThrowMap("To be memory mapped the file must exist: "
                       + m_FileName);
        }
        // A 1000-byte file with max_file_len 4096 is grown to 4096 and opened; one that is already
        // long enough goes on to the plain open below.
        if (mode == eOpenExtend  &&  (std::uint64_t) file_size < max_file_len) {
            x_Extend((std::uint64_t) file_size, max_file_len);
            x_Open();
        } else if (file_size != 0) {
            x_Open();
        } else {
            // mmap() cannot map zero bytes, so an empty file gets a handle with hMap at -1 and is
            // not opened; Map() then returns null.
            m_Handle = new SMemoryFileHandle;
            m_Handle->hMap = -1;
            m_Handle->sFileName = m_FileName;
        }
    } catch (...) {
        // The destructor does not run after a throw from the constructor, so the members are
        // released here. x_Close may already have run inside x_Open; the second call finds nothing
        // left.
        x_Close();
        delete m_Attrs;
        m_Attrs = 0;
        throw;
    }
}

CMemoryFileMap::~CMemoryFileMap(void)
{
    x_Close();
    delete m_Attrs;
}

// A length of 0 means the rest of the file: with 10000 bytes and offset 4096 it becomes 5904. A
// negative offset skips the size check and is rejected by the segment constructor. If the size
// cannot be read, GetFileSize gives -1, which both branches below refuse.
void* CMemoryFileMap::Map(TOffsetType offset, std::uint64_t length)
{
    if (!m_Handle  ||  m_Handle->hMap == -1)
        return 0;
    if (offset >= 0) {
        // A region past the end would map, and its first read would kill
        // the process; refuse it here, naming the file.
        std::int64_t file_size = GetFileSize();
        if (length == 0) {
            if (file_size - offset <= 0) {
                s_ThrowMap("Mapping region offset specified beyond file size"
                           " (file \"" + m_FileName + "\", offset="
                           + NStr::Int8ToString(offset) + ", file size="
                           + NStr::Int8ToString(file_size) + ")");
            }
            length = (std::uint64_t) (file_size - offset);
        } else if (file_size < offset
                   ||  length > (std::uint64_t) (file_size - offset)) {
            // Comparing length with what is left avoids an overflow in offset + length. With 10000
            // bytes and offset 8192, 1808 are left, so a length of 2000 ends here.
            s_ThrowMap("Mapping region exceeds file size (file \""
                       + m_FileName + "\", offset="
                       + NStr::Int8ToString(offset) + ", length="
                       + NStr::UInt8ToString(length) + ", file size="
                       + NStr::Int8ToString(file_size) + ")");
        }
    }
    CMemoryFileSegment* segment =
        new CMemoryFileSegment(*m_Handle, *m_Attrs, offset, length);
    void* ptr = segment->GetPtr();
    if (!ptr) {
        delete segment;
        s_ThrowMap("Cannot map (file \"" + m_FileName + "\", offset="
                   + NStr::Int8ToString(offset) + ", length="
                   + NStr::UInt8ToString(length) + ")");
    }
    auto it = m_Segments.find(ptr);
    if (it != m_Segments.end()) {
        delete it->second;
        it->second = segment;
    } else {
        // The key is the pointer handed to the caller, not the page-aligned start, so Unmap and
        // the lookups need exactly that address.
        m_Segments[ptr] = segment;
    }
    return ptr;
}

bool CMemoryFileMap::Unmap(void* ptr)
{
    auto it = m_Segments.find(ptr);
    // The entry is dropped only after a successful munmap(). A segment that fails to unmap stays
    // registered and gets the same message as an unknown pointer.
    if (it != m_Segments.end()  &&  it->second->Unmap()) {
        delete it->second;
        m_Segments.erase(it);
        return true;
    }
    return ReportErrno(89, "CMemoryFileMap::Unmap(): Memory segment not found");
}

bool CMemoryFileMap::UnmapAll(void)
{
    bool status = true;
    // A segment that fails to unmap is kept, and the loop goes on with the rest.
    for (auto it = m_Segments.begin();  it != m_Segments.end(); ) {
        if (it->second->Unmap()) {
            delete it->second;
            it = m_Segments.erase(it);
        } else {
            status = false;
            ++it;
        }
    }
    return status;
}

// Asks the open descriptor when there is one, otherwise looks up the name, as for an empty file or
// before opening. A failed fstat() gives -1.
std::int64_t CMemoryFileMap::GetFileSize(void) const
{
    if (!m_Handle  ||  m_Handle->hMap == -1)
        return CFile(m_FileName).GetLength();
    struct stat st;
    if (fstat(m_Handle->hMap, &st) != 0) {
        CVornError::SetFromErrno();
        return -1;
    }
    return (std::int64_t) st.st_size;
}

CMemoryFileSegment* CMemoryFileMap::x_GetMemoryFileSegment(void* ptr) const
{
    if (!m_Handle  ||  m_Handle->hMap == -1)
        s_ThrowMap("CMemoryFileMap: File is not mapped");
    auto it = m_Segments.find(ptr);
    if (it == m_Segments.end()) {
        s_ThrowMap("CMemoryFileMap: Cannot find mapped file segment"
                   " with specified address");
    }
    return it->second;
}

void CMemoryFileMap::x_Open(void)
{
    // Allocates a new handle without freeing an old one, so x_Close must have run before a second
    // open.
    m_Handle = new SMemoryFileHandle;
    m_Handle->hMap = -1;
    m_Handle->sFileName = m_FileName;
    m_Handle->hMap = open(m_FileName.c_str(), m_Attrs->file_access | O_CLOEXEC);
    if (m_Handle->hMap < 0) {
        x_Close();
        s_ThrowMap("CMemoryFile: Cannot memory map file \"" + m_FileName + "\"");
    }
}

void CMemoryFileMap::x_Create(std::uint64_t size)
{
    // The mode is 0600 when the file will be opened O_RDWR and 0400 otherwise; the umask can
    // narrow both. creat() returns a writable descriptor for a new file even with 0400, and it
    // truncates an existing file.
    mode_t pmode = (m_Attrs->file_access & O_RDWR) ? 0600 : 0400;
    int fd = creat(m_FileName.c_str(), pmode);
    if (fd < 0)
        s_ThrowMap("CMemoryFileMap: Cannot create file \"" + m_FileName + "\"");
    int err = s_FExtend(fd, size);
    close(fd);
    if (err) {
        s_ThrowMap(std::string("CMemoryFileMap: Cannot create file with"
                               " specified size: ") + strerror(err));
    }
}

void CMemoryFileMap::x_Extend(std::uint64_t size, std::uint64_t new_size)
{
    if (size >= new_size)
        return;
    int fd = open(m_FileName.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        s_ThrowMap("CMemoryFileMap: Cannot open file \"" + m_FileName
                   + "\" to change its size");
    }
    int err = s_FExtend(fd, new_size);
    close(fd);
    if (err) {
        s_ThrowMap(std::string("CMemoryFileMap: Cannot extend file size: ")
                   + strerror(err));
    }
}

// Deleting a segment unmaps it. m_Handle is set to null so that the function can be called again
// without effect.
void CMemoryFileMap::x_Close(void)
{
    for (auto& seg : m_Segments)
        delete seg.second;
    m_Segments.clear();
    if (m_Handle) {
        if (m_Handle->hMap != -1)
            close(m_Handle->hMap);
        delete m_Handle;
        m_Handle = 0;
    }
}


/////////////////////////////////////////////////////////////////////////////
// One current segment

CMemoryFile::CMemoryFile(const std::string& file_name,
                         EMemMapProtect protect, EMemMapShare share,
                         TOffsetType offset, std::uint64_t length,
                         EOpenMode mode, std::uint64_t max_file_len)
    : CMemoryFileMap(file_name, protect, share, mode, max_file_len),
      m_Ptr(0)
{
    // An empty file leaves m_Ptr null instead of failing. If Map throws, the base destructor still
    // releases the file.
    if (m_Handle  &&  m_Handle->hMap != -1)
        Map(offset, length);
}

// Keeps a single segment: the previous one is gone even if the new mapping then throws, in which
// case m_Ptr stays null.
void* CMemoryFile::Map(TOffsetType offset, std::uint64_t length)
{
    if (m_Ptr)
        Unmap();
    m_Ptr = CMemoryFileMap::Map(offset, length);
    return m_Ptr;
}

bool CMemoryFile::Unmap(void)
{
    if (!m_Ptr)
        return true;
    bool status = CMemoryFileMap::Unmap(m_Ptr);
    // Forgotten even when unmapping failed; the segment then stays in m_Segments.
    m_Ptr = 0;
    return status;
}

// The offset is kept, and the region becomes `length` bytes from there, or the rest of the file
// for 0. Pointers obtained before must not be used afterwards.
void* CMemoryFile::Extend(std::uint64_t length)
{
    x_Verify();
    TOffsetType offset = x_GetMemoryFileSegment(m_Ptr)->GetOffset();
    std::int64_t size = GetFileSize();
    if (length == 0) {
        if (size - offset <= 0) {
            s_ThrowMap("Specified offset of the mapping region exceeds the"
                       " file size (file \"" + m_FileName + "\")");
        }
        length = (std::uint64_t) (size - offset);
    }
    // With a 4096-byte file, offset 0 and length 8192, the file is closed, grown to 8192 and
    // reopened. x_Close destroys the segments, so offset was read before it, and m_Ptr is cleared
    // to keep Map from unmapping a segment that is gone.
    if ((std::uint64_t) offset + length > (std::uint64_t) size) {
        x_Close();
        m_Ptr = 0;
        x_Extend((std::uint64_t) size, (std::uint64_t) offset + length);
        x_Open();
    }
    Map(offset, length);
    return m_Ptr;
}

std::uint64_t CMemoryFile::GetSize(void) const
{
    // An unmapped empty file has size 0; any other unmapped file makes x_Verify throw.
    if (!m_Ptr  &&  GetFileSize() == 0)
        return 0;
    x_Verify();
    return x_GetMemoryFileSegment(m_Ptr)->GetSize();
}

TOffsetType CMemoryFile::GetOffset(void) const
{
    x_Verify();
    return x_GetMemoryFileSegment(m_Ptr)->GetOffset();
}

bool CMemoryFile::Flush(void) const
{
    x_Verify();
    return x_GetMemoryFileSegment(m_Ptr)->Flush();
}

bool CMemoryFile::Advise(EMemoryAdvise advise) const
{
    x_Verify();
    return x_GetMemoryFileSegment(m_Ptr)->Advise(advise);
}

void CMemoryFile::x_Verify(void) const
{
    if (!m_Ptr)
        s_ThrowMap("CMemoryFile: File is not mapped");
}

} // namespace vorn
