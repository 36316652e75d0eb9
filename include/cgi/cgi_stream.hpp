#ifndef CGI___CGI_STREAM__HPP
#define CGI___CGI_STREAM__HPP

/// @file cgi_stream.hpp
/// The output stream a CGI response writes on: pass-through, blocked
/// (after a HEAD header or a finished chunked body) or chunked.

#include <corelib/rwstream.hpp>

#include <map>
#include <string>

#include <corelib/vornstr.hpp>

namespace vorn {

class CCgiStreamWrapperWriter;

class CCgiStreamWrapper : public CWStream
{
public:
    enum EStreamMode {
        eStreamMode_Normal  = 0,
        eStreamMode_Block   = 1,
        eStreamMode_Chunked = 2
    };
    typedef std::map<std::string, std::string, PNocase> TTrailer;

    explicit CCgiStreamWrapper(std::ostream& out);
    virtual ~CCgiStreamWrapper(void);

    EStreamMode GetWriterMode(void) const;
    /// Pending chunk data goes out before the switch.
    void SetWriterMode(EStreamMode mode);
    void FinishChunkedTransfer(const TTrailer* trailers);
    void AbortChunkedTransfer(void);
    /// Everything written from now on is copied into `cache` as well.
    void SetCacheStream(std::ostream& cache);

private:
    explicit CCgiStreamWrapper(CCgiStreamWrapperWriter* writer);

    CCgiStreamWrapperWriter* m_WriterRef;
};

} // namespace vorn

#endif // CGI___CGI_STREAM__HPP
