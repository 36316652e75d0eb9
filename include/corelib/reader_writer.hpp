#ifndef CORELIB___READER_WRITER__HPP
#define CORELIB___READER_WRITER__HPP

/// @file reader_writer.hpp
/// Abstract byte sources and sinks that can be plugged under the standard
/// streams (see CRWStreambuf).

#include <cstddef>

namespace vorn {

/// Result of every reader and writer operation.
enum ERW_Result {
    eRW_NotImplemented = -1,
    eRW_Success        =  0,
    eRW_Timeout        =  1,
    eRW_Error          =  2,
    eRW_Eof            =  3
};

/// The enumerator's name ("eRW_Success" ...); "eRW_Unknown" outside the range.
const char* g_RW_ResultToString(ERW_Result result);


class IReader
{
public:
    /// Read up to `count` bytes; `*bytes_read` (when given) receives the
    /// number placed in `buf`.
    virtual ERW_Result Read(void* buf, size_t count, size_t* bytes_read = 0) = 0;

    /// With eRW_Success, `*count` is the number of bytes readable at once.
    virtual ERW_Result PendingCount(size_t* count) = 0;

    /// Return `buf` to the reader so that it is read first.  `del_ptr` is
    /// null or the array-allocated block holding the data: on eRW_Success
    /// the reader owns it; with a null block the reader must copy.
    virtual ERW_Result Pushback(const void* buf, size_t count, void* del_ptr = 0)
    {
        (void) buf;  (void) count;  (void) del_ptr;
        return eRW_NotImplemented;
    }

    virtual ~IReader() {}
};


class IWriter
{
public:
    /// Write up to `count` bytes; `*bytes_written` (when given) receives
    /// the number taken.
    virtual ERW_Result Write(const void* buf, size_t count,
                             size_t* bytes_written = 0) = 0;
    virtual ERW_Result Flush(void) = 0;
    virtual ~IWriter() {}
};


/// One object with one reader and one writer part.
class IReaderWriter : public virtual IReader, public virtual IWriter
{
public:
    virtual ~IReaderWriter() {}
};

} // namespace vorn

#endif // CORELIB___READER_WRITER__HPP
