/*
 * Translates retry instructions between HTTP header lines and the fields of a retry context.
 * ParseHeader reads a server's answer into the fields, and GetValues writes them out under the
 * same header names. The bits in m_Flags tell which fields hold a value, and m_ContentMode tells
 * how the content is to be obtained.
 */
#include <corelib/http_retry_ctx.hpp>
#include <corelib/vornstr.hpp>

#include <cstdio>

namespace vorn {

const double CRetryContext::kMaxDelay = 60.0;
// The values are given in the class; these definitions provide storage for uses that need an
// address or reference.
const size_t CRetryContext::kMaxArgsSize;
const size_t CRetryContext::kMaxContentSize;

const char* CHttpRetryContext::kHeader_Stop          = "X-VORN-Retry-Stop";
const char* CHttpRetryContext::kHeader_Delay         = "X-VORN-Retry-Delay";
const char* CHttpRetryContext::kHeader_Args          = "X-VORN-Retry-Args";
const char* CHttpRetryContext::kHeader_Url           = "X-VORN-Retry-URL";
const char* CHttpRetryContext::kHeader_Content       = "X-VORN-Retry-Content";
const char* CHttpRetryContext::kContent_None         = "no_content";
const char* CHttpRetryContext::kContent_FromResponse = "from_response";
const char* CHttpRetryContext::kContent_Value        = "content:";

CHttpRetryContext& CHttpRetryContext::operator=(const CRetryContext& other)
{
    if (this != &other) {
        m_Flags = other.GetFlags();
        m_StopReason = other.GetStopReason();
        m_Delay = other.GetDelay();
        m_Args = other.GetArgs();
        m_Url = other.GetUrl();
        m_ContentMode = other.GetContentMode();
        m_Content = other.GetContent();
        m_RetryRequested = other.GetRetryRequested();
        m_ReconnectRequested = other.GetReconnectRequested();
    }
    return *this;
}

void CHttpRetryContext::ParseHeader(const char* http_header)
{
    // Content and the retry request start afresh with each header, while stop reason, delay,
    // arguments and URL keep earlier values unless a line replaces them. fContent with eNotSet
    // makes GetValues write no content entry.
    m_ContentMode = eNotSet;
    m_Flags |= fContent;
    m_Flags &= ~fContentData;
    m_Content.clear();
    m_RetryRequested = false;
    if ( !http_header ) {
        return;
    }
    std::vector<CTempString> lines;
    NStr::Split(http_header, "\r\n", lines,
                NStr::fSplit_Merge | NStr::fSplit_DropEmpty | NStr::fSplit_SkipLeading);
    for (const CTempString& line : lines) {
        size_t colon = line.find(':');
        // Skips lines without a name, such as the status line. Splitting at the first colon leaves
        // later ones, as in a URL, in the value.
        if (colon == CTempString::npos  ||  colon == 0) {
            continue;
        }
        string name(line.substr(0, colon));
        string value = NStr::TruncateSpaces(string(line.substr(colon + 1)));
        if (NStr::EqualNocase(name, kHeader_Stop)) {
            m_Flags |= fStop;
            m_StopReason = value;
            // Leaves before the lines that request a retry, so a stop instruction by itself does
            // not ask for one.
            continue;
        }
        // An instruction out of bounds is passed over, but the header still
        // asks for a retry.
        if (NStr::EqualNocase(name, kHeader_Delay)) {
            double sec = 0;
            bool number = true;
            try {
                sec = NStr::StringToDouble(value);
            }
            catch (const CException&) {
                number = false;   // the previous delay stays
            }
            // NaN is the value unequal to itself and is dropped here, as it would pass both
            // comparisons of the clamp.
            if (number  &&  sec == sec) {
                // the server may slow the client down, not stall it
                m_Flags |= fDelay;
                // With kMaxDelay at 60, "-5" becomes 0 and "300" becomes 60.
                m_Delay = CTimeSpan(sec < 0 ? 0.0 : sec > kMaxDelay ? kMaxDelay : sec);
            }
        } else if (NStr::EqualNocase(name, kHeader_Args)) {
            if (value.size() <= kMaxArgsSize) {
                m_Flags |= fArgs;
                m_Args = value;
            }
        } else if (NStr::EqualNocase(name, kHeader_Url)) {
            m_Flags |= fUrl;
            m_Url = value;
        } else if (NStr::EqualNocase(name, kHeader_Content)) {
            if (NStr::EqualNocase(value, kContent_None)) {
                m_Flags |= fContent;
                m_ContentMode = eNoContent;
            } else if (NStr::EqualNocase(value, kContent_FromResponse)) {
                m_Flags |= fContent;
                m_ContentMode = eFromResponse;
            } else if (value.size() >= 8
                       &&  NStr::EqualNocase(value.substr(0, 8), kContent_Value)) {
                // The 8 characters cut off are "content:". The size limit applies to the decoded
                // text, so escapes do not count against it.
                string content = NStr::URLDecode(value.substr(8));
                if (content.size() <= kMaxContentSize) {
                    m_Flags |= fContent | fContentData;
                    m_ContentMode = eData;
                    m_Content.swap(content);
                }
            }
        } else {
            // Unrelated headers must not reach the two assignments below, or an ordinary answer
            // would trigger a retry.
            continue;
        }
        m_RetryRequested = true;
        m_ReconnectRequested = true;
    }
}

void CHttpRetryContext::GetValues(TValues& values) const
{
    values.clear();
    if (m_Flags & fStop) {
        values[kHeader_Stop] = m_StopReason;
    }
    if (m_Flags & fDelay) {
        char buf[64];
        // Whole seconds and nanoseconds are joined into one number: 1 s and 500000000 ns are
        // written as "1.5".
        snprintf(buf, sizeof(buf), "%g", (double) m_Delay.GetCompleteSeconds()
                 + (double) m_Delay.GetNanoSecondsAfterSecond() / 1e9);
        values[kHeader_Delay] = buf;
    }
    if (m_Flags & fArgs) {
        values[kHeader_Args] = m_Args;
    }
    if (m_Flags & fUrl) {
        values[kHeader_Url] = m_Url;
    }
    if (m_Flags & fContent) {
        switch (m_ContentMode) {
        case eNoContent:
            values[kHeader_Content] = kContent_None;
            break;
        case eFromResponse:
            values[kHeader_Content] = kContent_FromResponse;
            break;
        case eData: {
            string v = kContent_Value;
            // Empty data is written as a bare "content:", which ParseHeader reads back as eData
            // with empty content.
            if ((m_Flags & fContentData)  &&  !m_Content.empty()) {
                v += NStr::URLEncode(m_Content);
            }
            values[kHeader_Content] = v;
            break;
        }
        default:
            break;
        }
    }
}

} // namespace vorn
