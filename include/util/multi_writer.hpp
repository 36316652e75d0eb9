#ifndef UTIL___MULTI_WRITER__HPP
#define UTIL___MULTI_WRITER__HPP

/// @file multi_writer.hpp
/// A writer that copies everything onto several output streams.

#include <corelib/reader_writer.hpp>

#include <list>
#include <ostream>

namespace vorn {

class CMultiWriter : public IWriter
{
public:
    /// The streams are not owned.
    explicit CMultiWriter(const std::list<std::ostream*>& streams) : m_Streams(streams) {}
    virtual ~CMultiWriter(void) {}

    /// A failing stream neither stops the others nor changes the result.
    ERW_Result Write(const void* buf, size_t count, size_t* bytes_written = 0) override
    {
        for (std::ostream* os : m_Streams) {
            os->write(static_cast<const char*>(buf), std::streamsize(count));
        }
        if (bytes_written) {
            *bytes_written = count;
        }
        return eRW_Success;
    }
    ERW_Result Flush(void) override
    {
        for (std::ostream* os : m_Streams) {
            os->flush();
        }
        return eRW_Success;
    }

private:
    std::list<std::ostream*> m_Streams;
};

} // namespace vorn

#endif // UTIL___MULTI_WRITER__HPP
