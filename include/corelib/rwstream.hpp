#ifndef CORELIB___RWSTREAM__HPP
#define CORELIB___RWSTREAM__HPP

/// @file rwstream.hpp
/// Input and output streams over an IReader and an IWriter.

#include <corelib/rwstreambuf.hpp>

#include <istream>
#include <ostream>

namespace vorn {

/// Destroying the stream destroys its buffer and, with
/// CRWStreambuf::fOwnsWriter, the writer.
class CWStream : public std::ostream
{
public:
    CWStream(IWriter* writer, std::streamsize buf_size = 0, char* buf = 0,
             CRWStreambuf::TFlags flags = 0)
        : std::ostream(0),
          m_Sb(writer ? new CRWStreambuf(0, writer, buf_size, buf, flags) : 0)
    {
        init(m_Sb);
        if ( !writer ) {
            setstate(std::ios_base::badbit);
        }
    }
    virtual ~CWStream(void)
    {
        rdbuf(0);
        delete m_Sb;
    }

private:
    CWStream(const CWStream&) = delete;
    CWStream& operator=(const CWStream&) = delete;

    CRWStreambuf* m_Sb;
};

/// Destroying the stream destroys its buffer and, with
/// CRWStreambuf::fOwnsReader, the reader.
class CRStream : public std::istream
{
public:
    CRStream(IReader* reader, std::streamsize buf_size = 0, char* buf = 0,
             CRWStreambuf::TFlags flags = 0)
        : std::istream(0),
          m_Sb(reader ? new CRWStreambuf(reader, 0, buf_size, buf, flags) : 0)
    {
        init(m_Sb);
        if ( !reader ) {
            setstate(std::ios_base::badbit);
        }
    }
    virtual ~CRStream(void)
    {
        rdbuf(0);
        delete m_Sb;
    }

private:
    CRStream(const CRStream&) = delete;
    CRStream& operator=(const CRStream&) = delete;

    CRWStreambuf* m_Sb;
};

} // namespace vorn

#endif // CORELIB___RWSTREAM__HPP
