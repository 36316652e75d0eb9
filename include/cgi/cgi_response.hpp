/*
 * Collects the status, header fields and cookies of one HTTP response in memory and sends them
 * ahead of the body on a borrowed output stream. The usual path is to set the output and the
 * modes, fill in the fields, call WriteHeader, write the body through out(), and close any
 * multipart or chunked body. Header fields and cookies have to be complete before WriteHeader,
 * since HTTP puts them in front of the body. The request and session are attached as plain
 * pointers. Much of the state is mutable, so const methods can change it too.
 */
#ifndef CGI___CGI_RESPONSE__HPP
#define CGI___CGI_RESPONSE__HPP

/// @file cgi_response.hpp
/// The HTTP response of one CGI request: status, header block, cookies,
/// chunked transfer with trailers, JSONP wrapping and HEAD handling.

#include <cgi/cgi_cookie.hpp>
#include <cgi/cgi_request.hpp>
#include <cgi/cgi_stream.hpp>

#include <corelib/vorntime.hpp>

#include <ctime>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace vorn {

class CCgiSession;
class CRetryContext;

/// Configuration word of CGI/ChunkedTransfer.
enum ECgiChunkedTransfer {
    // Also the zero value; the wish it refers to is held for each response in m_ChunkedWanted,
    // which starts as false.
    eChunkedTransfer_Default = 0,   ///< the response's own wish decides
    eChunkedTransfer_Disable = 1,
    eChunkedTransfer_Enable  = 2
};

class CCgiResponse
{
public:
    enum EMultipartStyle {
        eMultipartNone          = 0,
        eMultipartMixed         = 1,
        eMultipartRelated       = 2,
        eMultipartXMixedReplace = 3
    };
    // A name has one value at most, whatever its letter case: "Content-Type" and "content-type"
    // are the same key. Iteration follows the sorted names, not the order in which they were set.
    typedef std::map<std::string, std::string, PNocase> TMap;

    // These strings are objects with their own initialization, so static initializers in other
    // source files must not count on them being ready.
    static const std::string sm_ContentTypeName;
    static const std::string sm_ContentTypeDefault;
    static const std::string sm_ContentTypeMixed;
    static const std::string sm_ContentTypeRelated;
    static const std::string sm_ContentTypeXMR;
    static const std::string sm_ContentDispoName;
    static const std::string sm_FilenamePrefix;
    static const std::string sm_HTTPStatusName;
    static const std::string sm_HTTPStatusDefault;
    static const std::string sm_BoundaryPrefix;
    static const std::string sm_CacheControl;
    static const std::string sm_AcceptRanges;
    static const std::string sm_AcceptRangesBytes;
    static const std::string sm_ContentRange;
    static const std::string sm_LocationName;

    /// A null `out` means standard output (descriptor 1).
    explicit CCgiResponse(std::ostream* out = 0, int ofd = -1);
    ~CCgiResponse(void);

    // Output.
    void SetOutput(std::ostream* out, int ofd);
    /// The stream, after the check for a client that went away.
    std::ostream* GetOutput(void) const;
    std::ostream& out(void) const;
    void Flush(void) const;
    void SetThrowOnBadOutput(bool throw_on_bad_output);
    void SetExceptionAfterHEAD(bool expt_after_head);
    int GetOutputFD(void) const { return m_OutFd; }

    // Header fields; names compare without regard to letter case.
    void SetHeaderValue(const std::string& name, const std::string& value);
    void SetHeaderValue(const std::string& name, const struct tm& date);
    void SetHeaderValue(const std::string& name, const CTime& date);
    void RemoveHeaderValue(const std::string& name);
    bool HaveHeaderValue(const std::string& name) const;
    std::string GetHeaderValue(const std::string& name) const;
    /// An empty reason takes the standard phrase of the code.
    void SetStatus(unsigned int code, const std::string& reason = std::string());
    void SetFilename(const std::string& name, size_t size = 0);
    void SetRetryContext(const CRetryContext& ctx);
    bool AcceptRangesBytes(void) const;
    bool HaveContentRange(void) const;

    // Request, session, cookies and modes.
    void SetRawMode(bool raw) { m_RawCgi = raw; }
    bool IsRawMode(void) const { return m_RawCgi; }
    void SetHeaderRequired(bool required) { m_HeaderRequired = required; }
    // Independent of AttachRequest, which stores the pointer and does not take the method from the
    // request; a caller that needs both has to make both calls.
    void SetMethod(CCgiRequest::ERequestMethod method) { m_Method = method; }
    // Keeps the address alone, so the request must stay alive for as long as this response may use
    // it. The same holds for AttachSession.
    void AttachRequest(const CCgiRequest* request) { m_RequestRef = request; }
    void AttachSession(const CCgiSession* session) { m_SessionRef = session; }
    void SetJsonpCallback(const std::string& callback) { m_JsonpCallback = callback; }
    const std::string& GetJsonpCallback(void) const { return m_JsonpCallback; }
    void SelectMultipart(EMultipartStyle style, const std::string& boundary)
    {
        m_Multipart = style;
        m_MultipartBoundary = boundary;
    }
    /// Opens the next part, with a delimiter unless one was just written.
    void BeginPart(const std::string& name, const std::string& type,
                   std::ostream& os, size_t size = 0);
    // With MIME boundary "abc", parts are separated by "--abc" and the body ends with "--abc--".
    // Finish the last part with EndLastPart, therefore, or the reader cannot tell that no part
    // follows.
    void EndPart(std::ostream& os);
    /// Closes the body and leaves multipart mode.
    void EndLastPart(std::ostream& os);
    const CCgiCookies& Cookies(void) const { return m_ResponseCookies; }
    // Cookies travel in the header block, so changes made after it was sent no longer reach the
    // client.
    CCgiCookies& Cookies(void) { return m_ResponseCookies; }
    /// An empty `exp_time` means a year from now.
    void SetTrackingCookie(const std::string& name, const std::string& value,
                           const std::string& domain, const std::string& path,
                           const CTime& exp_time = CTime());
    // Sets a flag and leaves a cookie already held in m_TrackCookie where it is.
    void DisableTrackingCookie(void) { m_TrackCookieOff = true; }
    void InitCORSHeaders(const std::string& origin, const std::string& callback);

    // Writing.
    std::ostream& WriteHeader(std::ostream& os) const;
    std::ostream& WriteHeader(void) const { return WriteHeader(out()); }
    bool IsHeaderWritten(void) const { return m_HeaderSent; }
    void Finalize(void) const;

    // Chunked transfer and trailers.
    void SetChunkedTransferEnabled(bool value);
    bool GetChunkedTransferEnabled(void) const;
    static size_t GetChunkSize(void);
    bool CanSendTrailer(void) const;
    // HTTP announces trailer names in the header block, so name them before WriteHeader. The
    // values may come later, up to FinishChunkedTransfer, because trailers follow the last chunk.
    void AddTrailer(const std::string& name);
    void SetTrailerValue(const std::string& name, const std::string& value);
    bool HaveTrailer(const std::string& name) const;
    std::string GetTrailerValue(const std::string& name) const;
    void RemoveTrailer(const std::string& name);
    void FinishChunkedTransfer(void);
    void AbortChunkedTransfer(void);

    static bool x_ClientSupportsChunkedTransfer(const CVornEnvironment& env);

protected:
    bool x_ValidateHeader(const std::string& name, const std::string& value) const;

private:
    // A copy would share the stream but carry its own m_HeaderSent, so the two could each write a
    // header to the same client.
    CCgiResponse(const CCgiResponse&) = delete;
    CCgiResponse& operator=(const CCgiResponse&) = delete;

    void x_RestoreOutputExceptions(void);
    void x_InstallOutputExceptions(void);
    void x_WriteHeaderLine(std::ostream& os, const std::string& name,
                           const std::string& value) const;
    bool x_BadOutputCheck(void) const;
    bool x_HeadException(void) const;

    bool                     m_RawCgi = false;
    EMultipartStyle          m_Multipart = eMultipartNone;
    bool                     m_DelimiterPending = false;
    std::string              m_MultipartBoundary;
    mutable TMap             m_Headers;
    TMap                     m_Trailers;
    mutable CCgiCookies      m_ResponseCookies;
    std::ostream*            m_OutStream = 0;
    int                      m_OutFd = -1;
    mutable bool             m_HeaderSent = false;
    bool                     m_HeaderRequired = true;
    // Starts as goodbit, the empty mask under which a stream throws nothing. A saved mask belongs
    // to one particular stream and makes no sense for another.
    std::ios_base::iostate   m_SavedExceptionMask = std::ios_base::goodbit;
    CCgiRequest::ERequestMethod m_Method = CCgiRequest::eMethod_Other;
    const CCgiSession*       m_SessionRef = 0;
    std::unique_ptr<CCgiCookie> m_TrackCookie;
    bool                     m_TrackCookieOff = false;
    // Per-response copies of two parameters: fixed once read or set.
    mutable bool             m_BadOutputCheck = true;
    // Tells a settled m_BadOutputCheck from its initial true, which by itself does not show
    // whether the parameter was read. m_HeadExceptionFixed does the same for m_HeadException.
    mutable bool             m_BadOutputCheckFixed = false;
    mutable bool             m_HeadException = false;
    mutable bool             m_HeadExceptionFixed = false;
    const CCgiRequest*       m_RequestRef = 0;
    bool                     m_ChunkedWanted = false;
    // A pointer gives three states: null while there is no answer, then a stored true or false.
    // Test the pointer before the value, as a stored false is an answer too.
    mutable std::unique_ptr<bool> m_TrailersAccepted;
    mutable std::string      m_JsonpCallback;
};

} // namespace vorn

#endif // CGI___CGI_RESPONSE__HPP
