/// @file cgi_response.cpp
/// The HTTP response of one CGI request.

#include <cgi/cgi_response.hpp>
#include <cgi/cgi_exception.hpp>
#include <cgi/cgi_session.hpp>
#include <cgi/user_agent.hpp>

#include <corelib/http_retry_ctx.hpp>
#include <corelib/request_ctx.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornexpt.hpp>

#include "cgi_params.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace vorn {

// Collects the headers, cookies, multipart framing and chunked-transfer choices for a reply, then
// writes them to an output stream. Setters fill m_Headers, m_Trailers and the cookies.
// WriteHeader() turns them into the header block and may switch the stream wrapper's mode. The
// body follows through out(), with BeginPart(), EndPart() and EndLastPart() framing multipart
// content. Headers and announced trailer names must be set before WriteHeader(); trailer values
// may follow until FinishChunkedTransfer(), and Finalize() comes after the body. Configuration
// parameters defined first supply defaults and can override the caller's choice of chunked
// transfer.
VORN_PARAM_ENUM_ARRAY(ECgiChunkedTransfer, CGI, ChunkedTransfer) = {
    { "Disable", eChunkedTransfer_Disable },
    { "Enable", eChunkedTransfer_Enable }
};
// The default value has no entry in the name table above. It means that nothing was configured,
// and leaves the decision to SetChunkedTransferEnabled().
VORN_PARAM_ENUM_DEF_EX(ECgiChunkedTransfer, CGI, ChunkedTransfer,
                       eChunkedTransfer_Default, fParam_NoThread, CGI_CHUNKED_TRANSFER);

VORN_PARAM_DEF_EX(Uint8, CGI, ChunkSize, 4096, fParam_NoThread, CGI_CHUNK_SIZE);

// Governs both the exception mask put on the output stream and the bad-state report in
// GetOutput().
VORN_PARAM_DEF_EX(bool, CGI, ThrowOnBadOutput, true, fParam_Default, );

VORN_PARAM_DEF_EX(bool, CGI, ExceptionAfterHEAD, false, fParam_Default, );

// When true, GetOutput() hands out the stream without looking at its state, so a dropped client is
// not reported.
VORN_PARAM_DEF_EX(bool, CGI, Client_Connection_Interruption_Okay, false,
                  fParam_NoThread, CGI_CLIENT_CONNECTION_INTERRUPTION_OKAY);
VORN_PARAM_ENUM_ARRAY(EDiagSev, CGI, Client_Connection_Interruption_Severity) = {
    { "Info", eDiag_Info }, { "Warning", eDiag_Warning },
    { "Error", eDiag_Error }, { "Critical", eDiag_Critical },
    { "Fatal", eDiag_Fatal }, { "Trace", eDiag_Trace }
};
VORN_PARAM_ENUM_DEF_EX(EDiagSev, CGI, Client_Connection_Interruption_Severity,
                       eDiag_Critical, fParam_NoThread,
                       CGI_CLIENT_CONNECTION_INTERRUPTION_SEVERITY);

// Name of the response header that carries the tracking cookie's value; WriteHeader() adds it only
// when a tracking cookie is in use.
VORN_PARAM_DEF_EX(std::string, CGI, TrackingTagName, "VORN-SID", fParam_NoThread, );

const std::string CCgiResponse::sm_ContentTypeName    = "Content-Type";
const std::string CCgiResponse::sm_ContentTypeDefault = "text/html";
const std::string CCgiResponse::sm_ContentTypeMixed   = "multipart/mixed";
const std::string CCgiResponse::sm_ContentTypeRelated = "multipart/related";
const std::string CCgiResponse::sm_ContentTypeXMR     = "multipart/x-mixed-replace";
const std::string CCgiResponse::sm_ContentDispoName   = "Content-Disposition";
// Ends with an open quote, so code that appends a file name must also add the closing quote.
const std::string CCgiResponse::sm_FilenamePrefix     = "attachment; filename=\"";
const std::string CCgiResponse::sm_HTTPStatusName     = "Status";
const std::string CCgiResponse::sm_HTTPStatusDefault  = "200 OK";
const std::string CCgiResponse::sm_BoundaryPrefix     = "VORN_CGI_Boundary_";
const std::string CCgiResponse::sm_CacheControl       = "Cache-Control";
const std::string CCgiResponse::sm_AcceptRanges       = "Accept-Ranges";
const std::string CCgiResponse::sm_AcceptRangesBytes  = "bytes";
const std::string CCgiResponse::sm_ContentRange       = "Content-Range";
const std::string CCgiResponse::sm_LocationName       = "Location";

namespace {

// Stands for "no date". A real date cannot equal it, because tm_mday counts from 1.
const struct tm s_ZeroTime = {};

bool s_IsZeroTime(const struct tm& t)
{
    return std::memcmp(&t, &s_ZeroTime, sizeof(t)) == 0;
}

// The token characters of an HTTP field name.
bool s_IsTokenChar(unsigned char c)
{
    // Rejects controls, space, DEL and non-ASCII bytes. The parameter is unsigned so that bytes
    // from 0x80 up compare as large values, not negative ones. "X-Id" passes, while "X Id" fails
    // here and "X:Id" fails on the separator list below.
    if (c <= 0x20 || c >= 0x7f) {
        return false;
    }
    return std::strchr("\"(),/:;<=>?@[\\]{}", c) == 0;
}

// A plain substring search: the word is found anywhere in the text, with no check of what stands
// next to it.
bool s_HasWordNocase(const std::string& text, const char* word)
{
    return NStr::FindNoCase(text, word) != std::string::npos;
}

// Shared by all responses in the process, so that the 'public' to 'private' warning in
// WriteHeader() is logged once, not per request. It is atomic because responses may be written
// from several threads.
std::atomic<int> s_PublicWarningCount(0);

} // namespace


CCgiResponse::CCgiResponse(std::ostream* out, int ofd)
{
    m_BadOutputCheck = TCGI_ThrowOnBadOutput().Get();
    m_BadOutputCheckFixed = true;
    m_HeadException = TCGI_ExceptionAfterHEAD().Get();
    m_HeadExceptionFixed = true;
    // A null stream selects standard output with descriptor 1, and the passed descriptor is then
    // ignored.
    SetOutput(out ? out : &std::cout, out ? ofd : 1);
}

CCgiResponse::~CCgiResponse(void)
{
    // The stream is not owned here and may outlive the response, so its own exception mask is put
    // back.
    x_RestoreOutputExceptions();
}

bool CCgiResponse::x_BadOutputCheck(void) const
{
    // The parameter is read on first use and then kept, so a later configuration change does not
    // affect a response that already has its answer.
    if ( !m_BadOutputCheckFixed ) {
        m_BadOutputCheck = TCGI_ThrowOnBadOutput().Get();
        m_BadOutputCheckFixed = true;
    }
    return m_BadOutputCheck;
}

bool CCgiResponse::x_HeadException(void) const
{
    if ( !m_HeadExceptionFixed ) {
        m_HeadException = TCGI_ExceptionAfterHEAD().Get();
        m_HeadExceptionFixed = true;
    }
    return m_HeadException;
}

void CCgiResponse::x_RestoreOutputExceptions(void)
{
    // The mask was replaced only if the check was on, so it is restored under the same condition.
    // Once GetOutput() has reported a failure the check is off, and the restore is skipped.
    if (m_OutStream && x_BadOutputCheck()) {
        m_OutStream->exceptions(m_SavedExceptionMask);
    }
}

void CCgiResponse::x_InstallOutputExceptions(void)
{
    // The old mask must be saved before the next statement overwrites it, or there would be
    // nothing to restore.
    m_SavedExceptionMask = m_OutStream->exceptions();
    // A write after the client went away then throws to the body writer.
    m_OutStream->exceptions(std::ios_base::failbit | std::ios_base::badbit);
}

void CCgiResponse::SetOutput(std::ostream* out, int ofd)
{
    // Must run while m_OutStream still points to the old stream, since the saved mask belongs to
    // that one.
    x_RestoreOutputExceptions();
    // A new stream has had no header yet, so WriteHeader() may be called again after the switch.
    m_HeaderSent = false;
    m_OutStream = out;
    m_OutFd = ofd;
    if (m_OutStream && x_BadOutputCheck()) {
        x_InstallOutputExceptions();
    }
}

// Returns the current stream, possibly null, and reports a failed one on the way. The early
// returns are the cases where a failed stream is accepted silently; the report itself does not
// stop the caller from getting the stream.
std::ostream* CCgiResponse::GetOutput(void) const
{
    if (TClientConnIntOk::GetDefault()) {
        return m_OutStream;
    }
    // A reply that offers byte ranges but is not itself a range is exempt from the report.
    if (AcceptRangesBytes() && !HaveContentRange()) {
        return m_OutStream;
    }
    if ( !m_OutStream ) {
        return 0;
    }
    // After the header of a HEAD reply there is no body to lose, so a failed stream is not worth
    // reporting.
    if (m_Method == CCgiRequest::eMethod_HEAD && m_HeaderSent) {
        return m_OutStream;
    }
    if ( !(m_OutStream->rdstate() & (std::ios_base::failbit | std::ios_base::badbit)) ) {
        return m_OutStream;
    }
    if ( !x_BadOutputCheck() ) {
        return m_OutStream;
    }
    CVornDiag(DIAG_COMPILE_INFO, TClientConnIntSeverity::GetDefault()).GetRef()
        << ErrCode(503, 1)
        << "CCgiResponse::GetOutput() -- output stream is in bad state" << Endm;
    // Once per response; the installed mask stays on the failed stream.
    m_BadOutputCheck = false;
    m_BadOutputCheckFixed = true;
    return m_OutStream;
}

std::ostream& CCgiResponse::out(void) const
{
    // Going through GetOutput() means each call also checks the stream state and may log its
    // failure.
    std::ostream* os = GetOutput();
    if ( !os ) {
        throw std::runtime_error("CCgiResponse::out() on NULL out.stream");
    }
    return *os;
}

void CCgiResponse::Flush(void) const
{
    std::ostream* os = GetOutput();
    // Flushing is skipped on a null or failed stream, so a caller may flush without checking
    // first.
    if (os && os->good()) {
        os->flush();
    }
}

void CCgiResponse::SetThrowOnBadOutput(bool throw_on_bad_output)
{
    m_BadOutputCheck = throw_on_bad_output;
    m_BadOutputCheckFixed = true;
    if (throw_on_bad_output && m_OutStream) {
        x_InstallOutputExceptions();
    }
}

void CCgiResponse::SetExceptionAfterHEAD(bool expt_after_head)
{
    m_HeadException = expt_after_head;
    m_HeadExceptionFixed = true;
}

bool CCgiResponse::x_ValidateHeader(const std::string& name, const std::string& value) const
{
    // Refusing every line break and control byte keeps outside text
    // (an echoed Origin, a file name) from adding header lines.
    if (name.empty()) {
        return false;
    }
    for (unsigned char c : name) {
        if ( !s_IsTokenChar(c) ) {
            return false;
        }
    }
    // The name is checked here character by character; the rule for values is shared with the
    // request context.
    return CRequestContext::IsValidHeaderValue(value);
}

// An empty value removes the header, so m_Headers gets no empty entry through this method. Other
// values are checked before they are stored, and a bad one throws and leaves the old value in
// place.
void CCgiResponse::SetHeaderValue(const std::string& name, const std::string& value)
{
    if (value.empty()) {
        RemoveHeaderValue(name);
        return;
    }
    if ( !x_ValidateHeader(name, value) ) {
        VORN_THROW(CCgiResponseException, eBadHeaderText,
                   "CCgiResponse::SetHeaderValue() -- invalid header name or value: "
                   + name + "=" + value);
    }
    m_Headers[name] = value;
}

void CCgiResponse::SetHeaderValue(const std::string& name, const struct tm& date)
{
    if (s_IsZeroTime(date)) {
        RemoveHeaderValue(name);
        return;
    }
    // The text has 29 characters in the C locale, such as "Mon, 01 Jan 2024 00:00:00 GMT". No time
    // zone conversion is done, so the caller must pass GMT, and must fill in tm_wday because the
    // day name is taken from it.
    char buf[64];
    if (std::strftime(buf, sizeof(buf), "%a, %d %b %Y %H:%M:%S GMT", &date) == 0) {
        VORN_THROW(CCgiErrnoException, eSystemError,
                   "CCgiResponse::SetHeaderValue() -- strftime() failed");
    }
    SetHeaderValue(name, std::string(buf));
}

void CCgiResponse::SetHeaderValue(const std::string& name, const CTime& date)
{
    if (date.IsEmpty()) {
        RemoveHeaderValue(name);
        return;
    }
    // Unlike the struct tm overload, this one converts to universal time itself before adding the
    // GMT suffix.
    SetHeaderValue(name, date.GetUniversalTime().AsString("w, D b Y h:m:s") + " GMT");
}

void CCgiResponse::RemoveHeaderValue(const std::string& name)
{
    m_Headers.erase(name);
}

bool CCgiResponse::HaveHeaderValue(const std::string& name) const
{
    return m_Headers.find(name) != m_Headers.end();
}

std::string CCgiResponse::GetHeaderValue(const std::string& name) const
{
    TMap::const_iterator it = m_Headers.find(name);
    return it == m_Headers.end() ? std::string() : it->second;
}

// Accepts three-digit codes, 100 to 999, and throws on others. An empty reason is replaced by the
// standard text for the code; SetStatus(404, "No such id") stores "404 No such id".
void CCgiResponse::SetStatus(unsigned int code, const std::string& reason)
{
    if (code < 100) {
        throw std::runtime_error("CCgiResponse::SetStatus() -- code too small, below 100");
    }
    if (code > 999) {
        throw std::runtime_error("CCgiResponse::SetStatus() -- code too big, exceeds 999");
    }
    const std::string text = reason.empty()
        ? CCgiException::GetStdStatusMessage(CCgiException::EStatusCode(code)) : reason;
    SetHeaderValue(sm_HTTPStatusName, NStr::UIntToString(code) + " " + text);
    // Done after the header is stored, so a reason refused by SetHeaderValue() leaves the logged
    // status unchanged. WriteHeader() reads this status back to recognize 204.
    GetDiagContext().GetRequestContext().SetRequestStatus(int(code));
}

void CCgiResponse::SetFilename(const std::string& name, size_t size)
{
    // For the name a.txt and size 12 the value becomes: attachment; filename="a.txt"; size=12. A
    // size of 0 means unknown and is left out.
    std::string value = sm_FilenamePrefix + NStr::PrintableString(name) + "\"";
    if (size != 0) {
        value += "; size=" + NStr::UInt8ToString(Uint8(size));
    }
    SetHeaderValue(sm_ContentDispoName, value);
}

void CCgiResponse::SetRetryContext(const CRetryContext& ctx)
{
    CRetryContext::TValues values;
    ctx.GetValues(values);
    // Each pair goes through SetHeaderValue(): an empty value removes that header, and an invalid
    // one throws with the earlier pairs already set.
    for (const auto& v : values) {
        SetHeaderValue(v.first, v.second);
    }
}

void CCgiResponse::BeginPart(const std::string& name, const std::string& type,
                             std::ostream& os, size_t size)
{
    // A pending delimiter was already written by EndPart(), and writing it again would produce an
    // empty part. Without a preceding EndPart() the delimiter is written here.
    if ( !m_DelimiterPending ) {
        os << "\r\n--" << m_MultipartBoundary << "\r\n";
    }
    m_DelimiterPending = false;
    std::string part_type = type;
    // The part type falls back first to the response's Content-Type and then to text/html.
    if (part_type.empty()) {
        part_type = GetHeaderValue(sm_ContentTypeName);
        if (part_type.empty()) {
            part_type = sm_ContentTypeDefault;
        }
    }
    os << sm_ContentTypeName << ": " << part_type << "\r\n";
    if ( !name.empty() ) {
        os << sm_ContentDispoName << ": " << sm_FilenamePrefix
           << NStr::PrintableString(name) << '"';
        if (size > 0) {
            os << "; size=" << size;
        }
        // A missing name is logged as a warning, except for x-mixed-replace, where nameless parts
        // are normal.
        os << "\r\n";
    } else if (m_Multipart != eMultipartXMixedReplace) {
        ERR_POST_XX(503, 2, Warning << "multipart content contains anonymous part");
    }
    os << "\r\n";
}

void CCgiResponse::EndPart(std::ostream& os)
{
    // Writes the delimiter for the next part at once and flushes, so the client can tell that this
    // part is complete without waiting for the next. A repeated call writes nothing.
    if ( !m_DelimiterPending ) {
        os << "\r\n--" << m_MultipartBoundary << "\r\n" << std::flush;
    }
    m_DelimiterPending = true;
}

// Writes the closing delimiter, with its trailing "--". Use it instead of EndPart() for the last
// part, since EndPart() would already have opened another one.
void CCgiResponse::EndLastPart(std::ostream& os)
{
    os << "\r\n--" << m_MultipartBoundary << "--\r\n" << std::flush;
    m_Multipart = eMultipartNone;
}

bool CCgiResponse::AcceptRangesBytes(void) const
{
    // Case and surrounding spaces are ignored, so " Bytes " counts, while "none" does not.
    return NStr::EqualNocase(NStr::TruncateSpaces(GetHeaderValue(sm_AcceptRanges)),
                             sm_AcceptRangesBytes);
}

bool CCgiResponse::HaveContentRange(void) const
{
    return HaveHeaderValue(sm_ContentRange);
}

void CCgiResponse::SetTrackingCookie(const std::string& name, const std::string& value,
                                     const std::string& domain, const std::string& path,
                                     const CTime& exp_time)
{
    // The cookie is only kept here; WriteHeader() sends it, so this must be called earlier. With
    // an empty expiration time the cookie lasts 12 months from now.
    m_TrackCookie.reset(new CCgiCookie(name, value, domain, path));
    if ( !exp_time.IsEmpty() ) {
        m_TrackCookie->SetExpTime(exp_time);
    } else {
        CTime expires(CTime::eInitCurrent, CTime::eZoneUniversal);
        expires.AddMonth(12);
        m_TrackCookie->SetExpTime(expires);
    }
}

void CCgiResponse::InitCORSHeaders(const std::string&, const std::string&)
{
}

void CCgiResponse::x_WriteHeaderLine(std::ostream& os, const std::string& name,
                                     const std::string& value) const
{
    os << name << ": " << value << "\r\n";
}

// Writes the whole header block in a fixed order: status line, content type, cookies, other
// headers, transfer coding, first part header, blank line. The steps that change m_Headers or the
// cookies must stay ahead of the loops that print them.
std::ostream& CCgiResponse::WriteHeader(std::ostream& os) const
{
    // Only the response's own stream counts as sending the header; writing to another stream can
    // be repeated. The flag is set before any output, so a write that fails halfway cannot be
    // followed by a second header.
    if (&os == m_OutStream) {
        if (m_HeaderSent) {
            VORN_THROW(CCgiResponseException, eHeaderRepeated,
                       "CCgiResponse::WriteHeader() -- called more than once");
        }
        m_HeaderSent = true;
    }

    bool skip_status = false;
    // In raw mode the status goes out as an HTTP status line. A Status header that was set is then
    // skipped in the loop below, so that it is not sent twice.
    if (m_RawCgi) {
        std::string status = GetHeaderValue(sm_HTTPStatusName);
        if (status.empty()) {
            status = sm_HTTPStatusDefault;
        } else {
            skip_status = true;
        }
        os << "HTTP/1.1 " << status << "\r\n";
    }

    if (m_Multipart != eMultipartNone) {
        const CCgiUserAgent agent = m_RequestRef
            ? CCgiUserAgent(m_RequestRef->GetRandomProperty("USER_AGENT", true), 0)
            : CCgiUserAgent(CCgiUserAgent::TParseFlags(0));
        if (agent.GetEngineKind() == CCgiUserAgent::eEngineTrident) {
            os << sm_ContentTypeName << ": message/rfc822\r\n\r\n"
               << "Mime-Version: 1.0\r\n";
        }
        // A script call cannot wrap multipart content. Clearing the callback suppresses both the
        // opening text written below and the closing parenthesis in Finalize().
        m_JsonpCallback.clear();
        switch (m_Multipart) {
        case eMultipartMixed:
            x_WriteHeaderLine(os, sm_ContentTypeName,
                              sm_ContentTypeMixed + "; boundary=" + m_MultipartBoundary);
            break;
        case eMultipartRelated: {
            // The type parameter repeats the response's own content type: with text/xml set, the
            // line starts with "multipart/related; type=text/xml; boundary=".
            const std::string type = HaveHeaderValue(sm_ContentTypeName)
                ? GetHeaderValue(sm_ContentTypeName) : sm_ContentTypeDefault;
            x_WriteHeaderLine(os, sm_ContentTypeName,
                              sm_ContentTypeRelated + "; type=" + type
                              + "; boundary=" + m_MultipartBoundary);
            break;
        }
        case eMultipartXMixedReplace:
            x_WriteHeaderLine(os, sm_ContentTypeName,
                              sm_ContentTypeXMR + "; boundary=" + m_MultipartBoundary);
            break;
        default:
            break;
        }
    } else {
        // A JSONP reply is a script, so this replaces whatever content type the caller set.
        if ( !m_JsonpCallback.empty() ) {
            m_Headers[sm_ContentTypeName] = "text/javascript";
        }
        if ( !HaveHeaderValue(sm_ContentTypeName) ) {
            const CRequestContext& rctx = GetDiagContext().GetRequestContext();
            // A 204 reply has no body, so it gets no default content type.
            if ( !(rctx.IsSetRequestStatus() && rctx.GetRequestStatus() == 204) ) {
                x_WriteHeaderLine(os, sm_ContentTypeName, sm_ContentTypeDefault);
            }
        }
    }

    if (m_SessionRef) {
        if (const CCgiCookie* cookie = m_SessionRef->GetSessionCookie()) {
            m_ResponseCookies.Add(*cookie);
        }
    }

    if ( !m_TrackCookieOff && m_TrackCookie ) {
        m_ResponseCookies.Add(*m_TrackCookie);
        // Both values may have come with the request: a line that fails the
        // check is left out rather than failing the whole response.
        const std::pair<std::string, std::string> ids[] = {
            { TCGI_TrackingTagName::GetDefault(), m_TrackCookie->GetValue() },
            { "VORN-PHID", GetDiagContext().GetRequestContext().GetNextSubHitID("m_") } };
        for (const auto& id : ids) {
            if (x_ValidateHeader(id.first, id.second)) {
                m_Headers[id.first] = id.second;
            }
        }
        // A reply with a tracking cookie belongs to one client and must not be kept by shared
        // caches. "public, max-age=60" becomes "private, max-age=60", "max-age=60" becomes
        // "max-age=60, private", and "no-cache" is left as it is.
        std::string cc = GetHeaderValue(sm_CacheControl);
        if (cc.empty()) {
            cc = "private";
        } else if (s_HasWordNocase(cc, "private")) {
            // already private
        } else if (s_HasWordNocase(cc, "public")) {
            // fetch_add() returns the old value, so exactly one caller sees 0 and logs, even when
            // several threads arrive together.
            if (s_PublicWarningCount.fetch_add(1) == 0) {
                ERR_POST_XX(503, 3, Warning
                            << "Cache-Control already set to 'public', switching to 'private'");
            }
            // The 6 is the length of "public"; the rest of the value is kept.
            cc.replace(NStr::FindNoCase(cc, "public"), 6, "private");
        } else if ( !s_HasWordNocase(cc, "no-cache") ) {
            cc += ", private";
        }
        m_Headers[sm_CacheControl] = cc;
    }

    if ( !m_ResponseCookies.Empty() ) {
        m_ResponseCookies.Write(os, CCgiCookie::eWriteAsResponse);
    }

    // Header names are case-insensitive, so "content-range" must match too. The prefix has 8
    // characters, including the hyphen.
    auto is_content_name = [](const std::string& name) {
        return name.size() >= 8 && NStr::EqualNocase(name.substr(0, 8), "Content-");
    };
    for (const auto& h : m_Headers) {
        if (skip_status && NStr::EqualNocase(h.first, sm_HTTPStatusName)) {
            continue;
        }
        // In a multipart reply these headers describe a part, not the whole message. They are held
        // back here and written after the first delimiter below.
        if (m_Multipart != eMultipartNone && is_content_name(h.first)) {
            continue;
        }
        x_WriteHeaderLine(os, h.first, h.second);
    }

    const bool chunked = GetChunkedTransferEnabled();
    if (chunked) {
        os << "Transfer-Encoding: chunked\r\n";
        // Only the names are announced here; the values are sent by FinishChunkedTransfer() after
        // the body.
        if ( !m_Trailers.empty() ) {
            os << "Trailer: ";
            bool first = true;
            for (const auto& t : m_Trailers) {
                os << (first ? "" : ", ") << t.first;
                first = false;
            }
            os << "\r\n";
        }
    }

    // Opens the first part, so its body can be written directly after WriteHeader() returns.
    if (m_Multipart != eMultipartNone) {
        os << "\r\n--" << m_MultipartBoundary << "\r\n";
        if ( !HaveHeaderValue(sm_ContentTypeName) ) {
            x_WriteHeaderLine(os, sm_ContentTypeName, sm_ContentTypeDefault);
        }
        for (const auto& h : m_Headers) {
            if (is_content_name(h.first)) {
                x_WriteHeaderLine(os, h.first, h.second);
            }
        }
    }

    // The blank line ends the header block, or the first part's headers in a multipart reply.
    os << "\r\n";

    // Opens the script call around the body; Finalize() writes the matching parenthesis.
    if ( !m_JsonpCallback.empty() ) {
        os << m_JsonpCallback << "(";
    }

    // Output modes exist only on the stream wrapper. For another kind of stream, or a null one,
    // the cast gives null and both the mode switch and the HEAD exception are skipped.
    if (CCgiStreamWrapper* wrapper = dynamic_cast<CCgiStreamWrapper*>(m_OutStream)) {
        if (m_Method == CCgiRequest::eMethod_HEAD && &os == m_OutStream) {
            // Changing the mode may touch a stream whose client has gone. That failure is
            // swallowed so that it does not replace the normal outcome below.
            try {
                wrapper->SetWriterMode(CCgiStreamWrapper::eStreamMode_Block);
            } catch (std::ios_base::failure&) {
            }
            // If configured, ends HEAD processing by unwinding the caller, so no body is
            // generated. It carries status 200 and is not an error, so callers must be ready for
            // WriteHeader() to throw here.
            if (x_HeadException()) {
                CCgiHeadException ex(DIAG_COMPILE_INFO, 0, CCgiHeadException::eHeaderDone,
                                     "HEAD response sent.");
                ex.SetCgiStatus(CCgiException::e200_Ok, std::string());
                throw ex;
            }
        } else if (chunked) {
            try {
                wrapper->SetWriterMode(CCgiStreamWrapper::eStreamMode_Chunked);
            } catch (std::ios_base::failure&) {
            }
        }
    }
    return os;
}

// Meant to be called after the body. It logs an error if a required header was not written, and
// closes the JSONP call only if the header was sent, since the opening parenthesis goes out with
// it.
void CCgiResponse::Finalize(void) const
{
    if (m_HeaderRequired && !m_HeaderSent) {
        ERR_POST_XX(503, 5, Error << "CCgiResponse::WriteHeader() has not been called - "
                    "HTTP header can be missing.");
    }
    if ( !m_JsonpCallback.empty() && m_OutStream && m_HeaderSent ) {
        *m_OutStream << ")";
    }
}

void CCgiResponse::SetChunkedTransferEnabled(bool value)
{
    // The header has already told the client how the body is framed, so a later change is refused
    // and logged.
    if (m_HeaderSent) {
        ERR_POST_XX(503, 6, Error << "Attempt to enable chunked transfer after writing HTTP header");
        return;
    }
    m_ChunkedWanted = value;
}

// Configuration comes first: Disable always wins, Enable ignores the caller's wish, and only the
// default consults m_ChunkedWanted. In the last two cases a request whose client supports chunking
// is still needed.
bool CCgiResponse::GetChunkedTransferEnabled(void) const
{
    switch (TCGI_ChunkedTransfer::GetDefault()) {
    case eChunkedTransfer_Default:
        if ( !m_ChunkedWanted ) {
            return false;
        }
        break;
    case eChunkedTransfer_Disable:
        return false;
    case eChunkedTransfer_Enable:
        break;
    }
    return m_RequestRef && x_ClientSupportsChunkedTransfer(m_RequestRef->GetEnvironment());
}

bool CCgiResponse::x_ClientSupportsChunkedTransfer(const CVornEnvironment& env)
{
    // An unknown protocol counts as unsupported, as does HTTP/1.0, which has no chunked coding.
    // "HTTP/1.1" gives true.
    const std::string protocol = env.Get("SERVER_PROTOCOL");
    if (protocol.empty()) {
        return false;
    }
    return protocol.size() < 8 || !NStr::EqualNocase(protocol.substr(0, 8), "HTTP/1.0");
}

size_t CCgiResponse::GetChunkSize(void)
{
    return size_t(TCGI_ChunkSize::GetDefault());
}

bool CCgiResponse::CanSendTrailer(void) const
{
    // Trailers need chunked coding and must be announced in the header. A true result from
    // GetChunkedTransferEnabled() also guarantees that m_RequestRef is set, which the code below
    // relies on.
    if (m_HeaderSent || !GetChunkedTransferEnabled()) {
        return false;
    }
    // The TE header is parsed once and the answer kept. "gzip, trailers" splits into two tokens,
    // and the second one allows trailers.
    if ( !m_TrailersAccepted ) {
        m_TrailersAccepted.reset(new bool(false));
        std::vector<std::string> pieces;
        NStr::Split(m_RequestRef->GetRandomProperty("TE", true), " ,", pieces,
                    NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
        for (const std::string& p : pieces) {
            if (NStr::EqualNocase(p, "trailers")) {
                *m_TrailersAccepted = true;
                break;
            }
        }
    }
    return *m_TrailersAccepted;
}

// Reserves the name with an empty value so that WriteHeader() can announce it. If trailers cannot
// be sent the call does nothing, and a caller can find out with HaveTrailer().
void CCgiResponse::AddTrailer(const std::string& name)
{
    if (CanSendTrailer()) {
        m_Trailers[name] = std::string();
    }
}

void CCgiResponse::SetTrailerValue(const std::string& name, const std::string& value)
{
    // The client was told the trailer names in the header, so a value for any other name is logged
    // and dropped. The value itself may be set after the header is sent, for example a checksum of
    // the body.
    if ( !HaveTrailer(name) ) {
        ERR_POST_XX(503, 7, Error << "Can not set trailer not announced in HTTP header: "
                    << name);
        return;
    }
    if ( !x_ValidateHeader(name, value) ) {
        VORN_THROW(CCgiResponseException, eBadHeaderText,
                   "CCgiResponse::SetTrailerValue() -- invalid trailer name or value: "
                   + name + "=" + value);
    }
    m_Trailers[name] = value;
}

bool CCgiResponse::HaveTrailer(const std::string& name) const
{
    return m_Trailers.find(name) != m_Trailers.end();
}

std::string CCgiResponse::GetTrailerValue(const std::string& name) const
{
    TMap::const_iterator it = m_Trailers.find(name);
    return it == m_Trailers.end() ? std::string() : it->second;
}

void CCgiResponse::RemoveTrailer(const std::string& name)
{
    m_Trailers.erase(name);
}

void CCgiResponse::FinishChunkedTransfer(void)
{
    CCgiStreamWrapper* wrapper = dynamic_cast<CCgiStreamWrapper*>(m_OutStream);
    if (wrapper && wrapper->GetWriterMode() == CCgiStreamWrapper::eStreamMode_Chunked) {
        // Ends the chunked body and passes the trailers, so their values must be final by now. The
        // mode change that follows makes a second call, or a later AbortChunkedTransfer(), do
        // nothing.
        wrapper->FinishChunkedTransfer(&m_Trailers);
        wrapper->SetWriterMode(CCgiStreamWrapper::eStreamMode_Block);
    }
}

// The alternative to FinishChunkedTransfer() for a body that could not be completed; no trailers
// are passed on. It has no effect unless the wrapper is in chunked mode.
void CCgiResponse::AbortChunkedTransfer(void)
{
    CCgiStreamWrapper* wrapper = dynamic_cast<CCgiStreamWrapper*>(m_OutStream);
    if (wrapper && wrapper->GetWriterMode() == CCgiStreamWrapper::eStreamMode_Chunked) {
        wrapper->AbortChunkedTransfer();
    }
}

} // namespace vorn
