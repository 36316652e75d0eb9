#ifndef CORELIB___STREAM_UTILS__HPP
#define CORELIB___STREAM_UTILS__HPP

/// @file stream_utils.hpp
/// Pushing data back into input streams, reading what is available, and
/// reader/writer adapters over streams and strings.

#include <corelib/reader_writer.hpp>
#include <corelib/vornstre.hpp>

#include <string>

namespace vorn {

class CStreamUtils
{
public:
    enum EPushback_How {
        ePushback_Copied   = 0,  ///< copied unless the block is handed over
        ePushback_Borrowed = 1,  ///< used in place; must stay valid while needed
        ePushback_Reread   = 2   ///< exactly the bytes last read from the stream
    };

    /// Make `buf` the next bytes read from `is`, in front of anything
    /// pushed back before.  `del_ptr` is null or the array-allocated block
    /// holding the data, which is then owned (and freed) by the stream.
    static void x_Pushback(CVornIstream& is, const char* buf,
                           std::streamsize buf_size, void* del_ptr = 0,
                           EPushback_How how = ePushback_Copied);

    /// What the stream has at once, but at least one byte (blocking for
    /// it); 0 only at the end of the data or on failure.
    static std::streamsize Readsome(CVornIstream& is, char* buf,
                                    std::streamsize buf_size);
};


/// IReader over an input stream.
class CStreamReader : public IReader
{
public:
    /// With `own` set, the stream is deleted with the reader.
    explicit CStreamReader(CVornIstream& is, bool own = false)
        : m_Stream(&is), m_Own(own) {}
    virtual ~CStreamReader();

    virtual ERW_Result Read(void* buf, size_t count, size_t* bytes_read = 0);
    virtual ERW_Result PendingCount(size_t* count);
    virtual ERW_Result Pushback(const void* buf, size_t count, void* del_ptr = 0);

private:
    CStreamReader(const CStreamReader&) = delete;
    CStreamReader& operator=(const CStreamReader&) = delete;

    CVornIstream* m_Stream;
    bool          m_Own;
};


/// IWriter over an output stream.
class CStreamWriter : public IWriter
{
public:
    /// With `own` set, the stream is deleted with the writer.
    explicit CStreamWriter(CVornOstream& os, bool own = false)
        : m_Stream(&os), m_Own(own) {}
    virtual ~CStreamWriter();

    virtual ERW_Result Write(const void* buf, size_t count,
                             size_t* bytes_written = 0);
    virtual ERW_Result Flush(void);

private:
    CStreamWriter(const CStreamWriter&) = delete;
    CStreamWriter& operator=(const CStreamWriter&) = delete;

    CVornOstream* m_Stream;
    bool          m_Own;
};


/// IReader over its own copy of a string.
class CStringReader : public IReader
{
public:
    explicit CStringReader(const std::string& s) : m_String(s), m_Position(0) {}

    virtual ERW_Result Read(void* buf, size_t count, size_t* bytes_read = 0);
    virtual ERW_Result PendingCount(size_t* count);

private:
    std::string m_String;
    size_t      m_Position;
};


/// Append everything the reader gives to `s`.
ERW_Result g_ExtractReaderContents(IReader& reader, std::string& s);

} // namespace vorn

#endif // CORELIB___STREAM_UTILS__HPP
