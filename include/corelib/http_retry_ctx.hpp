#ifndef CORELIB___HTTP_RETRY_CTX__HPP
#define CORELIB___HTTP_RETRY_CTX__HPP

/// @file http_retry_ctx.hpp
/// Retry instructions of a service's reply, carried in its HTTP headers.

#include <corelib/vornobj.hpp>
#include <corelib/vorntime.hpp>

#include <map>
#include <string>

namespace vorn {

/// A server's instructions for the next try of a request.  It lives here,
/// below the serialization library's request-reply clients, so that the
/// HTTP form can derive from it.
class CRetryContext : public CObject
{
public:
    enum EFlags {
        fStop           = 0x01,
        fDelay          = 0x02,
        fArgs           = 0x04,
        fUrl            = 0x08,
        fContent        = 0x10,
        fContentData    = 0x20
    };
    enum EContentMode {
        eNotSet      = 0,
        eNoContent   = 1,   ///< send no content
        eFromResponse = 2,  ///< send the content of the reply
        eData        = 3    ///< send the content given here
    };
    typedef std::map<std::string, std::string> TValues;

    /// The most a server's instructions may ask: the pause before the next
    /// try, the size of the arguments and of the content to send.
    static const double kMaxDelay;
    static const size_t kMaxArgsSize = 2047;
    static const size_t kMaxContentSize = 1024 * 1024;

    CRetryContext(void)
        : m_Flags(0), m_ContentMode(eNotSet), m_RetryRequested(false),
          m_ReconnectRequested(false) {}
    virtual ~CRetryContext(void) {}
    virtual void GetValues(TValues& /*values*/) const {}

    int                GetFlags(void) const { return m_Flags; }
    const std::string& GetStopReason(void) const { return m_StopReason; }
    const CTimeSpan&   GetDelay(void) const { return m_Delay; }
    const std::string& GetArgs(void) const { return m_Args; }
    const std::string& GetUrl(void) const { return m_Url; }
    EContentMode       GetContentMode(void) const { return m_ContentMode; }
    const std::string& GetContent(void) const { return m_Content; }
    bool GetRetryRequested(void) const { return m_RetryRequested; }
    bool GetReconnectRequested(void) const { return m_ReconnectRequested; }
    void ResetReconnect(void) { m_ReconnectRequested = false; }
    /// No flag set, strings empty, no delay, no content mode, no retry.
    void Reset(void)
    {
        m_Flags = 0;
        m_StopReason.clear();
        m_Delay.Clear();
        m_Args.clear();
        m_Url.clear();
        m_ContentMode = eNotSet;
        m_Content.clear();
        m_RetryRequested = false;
        m_ReconnectRequested = false;
    }
    /// Keeps the content of a reply for resending; the mode stays.
    void SetContentFromResponse(const std::string& content)
    {
        m_Flags |= fContentData;
        m_Content = content;
    }

    void SetStop(const std::string& reason) { m_Flags |= fStop; m_StopReason = reason; }
    void SetDelay(const CTimeSpan& delay) { m_Flags |= fDelay; m_Delay = delay; }
    void SetArgs(const std::string& args) { m_Flags |= fArgs; m_Args = args; }
    void SetUrl(const std::string& url) { m_Flags |= fUrl; m_Url = url; }
    void SetContentMode(EContentMode mode) { m_Flags |= fContent; m_ContentMode = mode; }
    void SetContent(const std::string& content)
    {
        m_Flags |= fContent | fContentData;
        m_ContentMode = eData;
        m_Content = content;
    }

protected:
    int          m_Flags;
    std::string  m_StopReason;
    CTimeSpan    m_Delay;
    std::string  m_Args;
    std::string  m_Url;
    EContentMode m_ContentMode;
    std::string  m_Content;
    bool         m_RetryRequested;
    bool         m_ReconnectRequested;
};

class CHttpRetryContext : public CRetryContext
{
public:
    CHttpRetryContext(void) {}
    CHttpRetryContext(const CRetryContext& other) { *this = other; }
    CHttpRetryContext& operator=(const CRetryContext& other);

    /// One block of reply headers (null: an empty block).  A delay is held
    /// to 0 .. kMaxDelay; arguments or content beyond their bounds, and a
    /// delay that is no number, are passed over.
    void ParseHeader(const char* http_header);
    /// The headers that express the instructions.
    void GetValues(TValues& values) const override;

    static const char* kHeader_Stop;
    static const char* kHeader_Delay;
    static const char* kHeader_Args;
    static const char* kHeader_Url;
    static const char* kHeader_Content;
    static const char* kContent_None;
    static const char* kContent_FromResponse;
    static const char* kContent_Value;
};

} // namespace vorn

#endif // CORELIB___HTTP_RETRY_CTX__HPP
