// The CGI response: header rules, status, dates, the header block and its
// order, chunked transfer and trailers, JSONP, HEAD, broken output.

#include <cgi/cgi_response.hpp>
#include <cgi/cgi_exception.hpp>

#include <corelib/request_ctx.hpp>
#include <corelib/vorndiag.hpp>

#include "cgi_params.hpp"
#include "cgi_test_env.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

using namespace vorn;
using cgi_test::CTestEnvironment;
using cgi_test::TVars;
using vorn_test::CDiagCapture;

namespace {

// Bundles a request with the input stream it points to. Members are built in the order of
// declaration, so "in" must stay above "request": it then exists before the request receives its
// address and is destroyed after it.
struct SRequest
{
    explicit SRequest(const TVars& vars)
        : request(nullptr, new CTestEnvironment(vars), &in,
                  CCgiRequest::fTakeEnvironment)
    {}
    std::istringstream in;
    CCgiRequest        request;
};

// Sets the process-wide chunked transfer setting for a scope. The destructor returns to the
// parameter's own default and not to a value set earlier, so these scopes are not meant to be
// nested.
class ChunkedScope
{
public:
    explicit ChunkedScope(ECgiChunkedTransfer v) { TCGI_ChunkedTransfer::SetDefault(v); }
    ~ChunkedScope(void) { TCGI_ChunkedTransfer::ResetDefault(); }
};

// The request status lives in the shared diagnostic context and influences the header: with 204
// there, the default Content-Type is dropped. It is cleared on both sides of a test so that one
// test's status does not alter the next one's header.
class CgiResponse : public ::testing::Test
{
protected:
    void SetUp(void) override
    {
        GetDiagContext().GetRequestContext().UnsetRequestStatus();
    }
    void TearDown(void) override
    {
        GetDiagContext().GetRequestContext().UnsetRequestStatus();
    }
    // Writes to a separate stream, which does not count as sending the response's own header, so a
    // test may call it again after changing the response.
    std::string Header(CCgiResponse& resp)
    {
        std::ostringstream os;
        resp.WriteHeader(os);
        return os.str();
    }
    std::ostringstream sink;   // body of responses whose output is not looked at
};

} // namespace

// The second call replaces the value but keeps the spelling "x-a" of the first. Lookup and removal
// ignore case too.
TEST_F(CgiResponse, HeaderNamesKeepFirstSpellingAndEmptyRemoves)
{
    CCgiResponse resp(&sink, -1);
    resp.SetHeaderValue("x-a", "1");
    resp.SetHeaderValue("X-A", "2");
    std::ostringstream os;
    resp.WriteHeader(os);
    EXPECT_EQ("Content-Type: text/html\r\nx-a: 2\r\n\r\n", os.str());
    resp.SetHeaderValue("X-a", "");
    EXPECT_FALSE(resp.HaveHeaderValue("x-A"));
}

// Tabs and bytes above 0x7F pass; other control characters, DEL and line breaks do not, wherever
// they stand in the value. Names are stricter: a space, a colon or an empty name is refused as
// well.
TEST_F(CgiResponse, HeaderValidationRefusesLineBreaksAndControls)
{
    // The value with a zero byte needs an explicit length of 3, since a plain literal would end at
    // "a" and be accepted.
    struct SCase { const char* name; std::string value; bool ok; } cases[] = {
        { "X-Ok", "plain value\twith tab", true },
        { "X-Ok", "caf\xc3\xa9", true },
        { "X-Fold", "a\n b", false },             // no folded lines
        { "X-Lf", "a\nSet-Cookie: x=1", false },
        { "X-Trail", "a\n", false },
        { "X-Cr", "a\rb", false },
        { "X-Nul", std::string("a\0b", 3), false },
        { "X-Del", "a\x7f", false },
        { "Bad\nName", "v", false },
        { "Bad Name", "v", false },
        { "Bad:Name", "v", false },
        { "", "v", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + NStr::PrintableString(c.value));
        CCgiResponse resp(&sink, -1);
        if (c.ok) {
            resp.SetHeaderValue(c.name, c.value);
            EXPECT_EQ(c.value, resp.GetHeaderValue(c.name));
        } else {
            // Written out instead of EXPECT_THROW in order to look at the error code.
            try {
                resp.SetHeaderValue(c.name, c.value);
                ADD_FAILURE() << "accepted";
            } catch (const CCgiResponseException& e) {
                EXPECT_EQ(CCgiResponseException::eBadHeaderText, e.GetErrCode());
            }
            // A refused value must leave no trace: the check comes before anything is stored.
            EXPECT_FALSE(resp.HaveHeaderValue(c.name));
        }
    }
}

// 99 and 1000 lie on either side of the three-digit codes and are refused without setting a
// header. A valid code goes to two places, the Status header and the request context. A custom
// reason passes the same text check as any other header.
TEST_F(CgiResponse, StatusCodesAndReasons)
{
    CCgiResponse resp(&sink, -1);
    EXPECT_THROW(resp.SetStatus(99), std::runtime_error);
    EXPECT_THROW(resp.SetStatus(1000), std::runtime_error);
    EXPECT_FALSE(resp.HaveHeaderValue("Status"));
    resp.SetStatus(404);
    EXPECT_EQ("404 Not Found", resp.GetHeaderValue("Status"));
    EXPECT_EQ(404, GetDiagContext().GetRequestContext().GetRequestStatus());
    resp.SetStatus(200, "Fine");
    EXPECT_EQ("200 Fine", resp.GetHeaderValue("Status"));
    EXPECT_THROW(resp.SetStatus(200, "Fine\r\nX-Evil: 1"), CCgiResponseException);
}

TEST_F(CgiResponse, HttpDatesAndFilename)
{
    CCgiResponse resp(&sink, -1);
    struct tm t = {};
    // In struct tm years count from 1900, months from 0 and weekdays from Sunday as 0, so this is
    // Sunday, 6 November 1994. CTime below takes the same moment with plain year and month
    // numbers.
    t.tm_year = 94; t.tm_mon = 10; t.tm_mday = 6;
    t.tm_hour = 8; t.tm_min = 49; t.tm_sec = 37; t.tm_wday = 0;
    resp.SetHeaderValue("Date", t);
    EXPECT_EQ("Sun, 06 Nov 1994 08:49:37 GMT", resp.GetHeaderValue("Date"));
    resp.SetHeaderValue("Expires", CTime(1994, 11, 6, 8, 49, 37, 0, CTime::eZoneUniversal));
    EXPECT_EQ("Sun, 06 Nov 1994 08:49:37 GMT", resp.GetHeaderValue("Expires"));
    // An all-zero time stands for "no date" and removes the header set above.
    const struct tm zero = {};
    resp.SetHeaderValue("Date", zero);
    EXPECT_FALSE(resp.HaveHeaderValue("Date"));

    // The quote is escaped with a backslash. The size is added when it is not 0; the next call
    // passes 0 and gets no size field.
    resp.SetFilename("a\"b", 10);
    EXPECT_EQ("attachment; filename=\"a\\\"b\"; size=10", resp.GetHeaderValue("Content-Disposition"));
    resp.SetFilename("x\ny", 0);   // the control byte is escaped, not refused
    EXPECT_EQ("attachment; filename=\"x\\ny\"", resp.GetHeaderValue("Content-Disposition"));
}

// In raw mode the block opens with a full status line, 200 OK unless a status was set. Without raw
// mode and with status 204, no Content-Type is added and just the empty line remains.
TEST_F(CgiResponse, RawModeAndContentTypeRules)
{
    {
        CCgiResponse resp(&sink, -1);
        resp.SetRawMode(true);
        EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", Header(resp));
        resp.SetStatus(404);
        EXPECT_EQ("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n", Header(resp));
    }
    // Set here because SetStatus(404) above has changed the status in the shared context.
    GetDiagContext().GetRequestContext().SetRequestStatus(204);
    CCgiResponse resp(&sink, -1);
    EXPECT_EQ("\r\n", Header(resp));
}

// "public" is replaced in place, "no-cache" and an existing "Private" in any letter case are left
// as they are, and other directives get "private" appended. The empty case removes the header, so
// "private" stands alone.
TEST_F(CgiResponse, TrackingCookieMakesThePagePrivate)
{
    struct SCase { const char* before; const char* after; } cases[] = {
        { "", "private" },
        { "public, max-age=60", "private, max-age=60" },
        { "no-cache", "no-cache" },
        { "max-age=60", "max-age=60, private" },
        { "Private", "Private" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        CDiagCapture capture;
        CCgiResponse resp(&sink, -1);
        resp.SetHeaderValue("Cache-Control", c.before);
        resp.SetTrackingCookie("vorn_sid", "SID1", "", "/");
        // The header is written before the values are checked, so that changes made while writing
        // are seen as well.
        const std::string head = Header(resp);
        EXPECT_EQ(c.after, resp.GetHeaderValue("Cache-Control"));
        EXPECT_EQ("SID1", resp.GetHeaderValue("VORN-SID"));
        EXPECT_NE(std::string::npos, head.find("Set-Cookie: vorn_sid=SID1"));
        EXPECT_NE(std::string::npos, head.find("\r\nVORN-PHID: "));
        // The cookie must follow directly after Content-Type.
        EXPECT_EQ(0u, head.find("Content-Type: text/html\r\nSet-Cookie: "));
    }
    CCgiResponse resp(&sink, -1);
    resp.SetHeaderValue("Cache-Control", "public");
    resp.SetTrackingCookie("vorn_sid", "SID1", "", "/");
    // Disabling the cookie after it was set also leaves Cache-Control at "public": a page without
    // the cookie keeps its caching rules.
    resp.DisableTrackingCookie();
    EXPECT_EQ("Content-Type: text/html\r\nCache-Control: public\r\n\r\n", Header(resp));
}

// The limit applies to the response's own output, where a second header would land in the body.
// Other streams can take the header repeatedly.
TEST_F(CgiResponse, HeaderOnceOnItsOwnStream)
{
    std::ostringstream out;
    CCgiResponse resp(&out, 1);
    resp.WriteHeader(resp.out());
    try {
        resp.WriteHeader(resp.out());
        ADD_FAILURE();
    } catch (const CCgiResponseException& e) {
        EXPECT_EQ(CCgiResponseException::eHeaderRepeated, e.GetErrCode());
    }
    std::ostringstream other;
    resp.WriteHeader(other);
    resp.WriteHeader(other);
    EXPECT_EQ("Content-Type: text/html\r\n\r\n", out.str());
}

// Disable and a client below HTTP/1.1 win over everything: "HTTP/1.0" in either case or an empty
// protocol means no chunks. Otherwise Enable turns chunks on even when the program did not ask,
// and Default follows the program's wish.
TEST_F(CgiResponse, ChunkedDecision)
{
    struct SCase {
        ECgiChunkedTransfer setting; const char* protocol; bool wanted; bool chunked;
    } cases[] = {
        { eChunkedTransfer_Enable, "HTTP/1.1", false, true },
        { eChunkedTransfer_Enable, "HTTP/1.0", true, false },
        { eChunkedTransfer_Enable, "http/1.0", true, false },
        { eChunkedTransfer_Enable, "", true, false },
        { eChunkedTransfer_Enable, "HTTP/2", false, true },
        { eChunkedTransfer_Default, "HTTP/1.1", false, false },
        { eChunkedTransfer_Default, "HTTP/1.1", true, true },
        { eChunkedTransfer_Disable, "HTTP/1.1", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + std::to_string(c.setting));
        ChunkedScope scope(c.setting);
        SRequest req(TVars{ { "SERVER_PROTOCOL", c.protocol } });
        CCgiResponse resp(&sink, -1);
        // The protocol is taken from the attached request, so the decision cannot be made without
        // it.
        resp.AttachRequest(&req.request);
        resp.SetChunkedTransferEnabled(c.wanted);
        EXPECT_EQ(c.chunked, resp.GetChunkedTransferEnabled());
        // The getter and the header must agree, or the client would read the body in the wrong
        // framing.
        EXPECT_EQ(c.chunked,
                  Header(resp).find("Transfer-Encoding: chunked\r\n") != std::string::npos);
    }
}

// Trailers have a fixed order: announced before the header is written, given a value while the
// body is sent, and written after the closing chunk. "Hello" becomes a chunk of size 5, then comes
// the 0 chunk, the trailer and an empty line.
TEST_F(CgiResponse, ChunkedBodyWithTrailers)
{
    std::ostringstream target;
    CCgiStreamWrapper wrapper(target);
    SRequest req(TVars{ { "SERVER_PROTOCOL", "HTTP/1.1" }, { "HTTP_TE", "deflate, trailers" } });
    CCgiResponse resp(&wrapper, 1);
    resp.AttachRequest(&req.request);
    resp.SetChunkedTransferEnabled(true);
    resp.AddTrailer("X-Sum");
    resp.WriteHeader(resp.out());
    resp.out() << "Hello";
    resp.SetTrailerValue("X-Sum", "abc");
    // The refused value does not disturb the one set before it; "abc" is still what is sent.
    EXPECT_THROW(resp.SetTrailerValue("X-Sum", "a\r\nb"), CCgiResponseException);
    resp.Finalize();
    resp.FinishChunkedTransfer();
    EXPECT_EQ("Content-Type: text/html\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n\r\n"
              "5\r\nHello\r\n0\r\nX-Sum: abc\r\n\r\n", target.str());
    {
        CDiagCapture capture;
        // Writing after the last chunk is reported once instead of passing unnoticed.
        resp.out() << "late";
        EXPECT_EQ(1u, capture.Posted().size());
    }
    CDiagCapture capture;
    resp.SetChunkedTransferEnabled(true);
    capture.ExpectOne(eDiag_Error, 503, 6, "Attempt to enable chunked transfer after writing HTTP header");
}

// The TE header lists "deflate" but not "trailers", so the announcement is dropped. Setting a
// value later is an error post and not an exception.
TEST_F(CgiResponse, TrailersNeedTheClientsConsent)
{
    SRequest req(TVars{ { "SERVER_PROTOCOL", "HTTP/1.1" }, { "HTTP_TE", "deflate" } });
    CCgiResponse resp(&sink, -1);
    resp.AttachRequest(&req.request);
    resp.SetChunkedTransferEnabled(true);
    resp.AddTrailer("X-Sum");
    EXPECT_FALSE(resp.HaveTrailer("X-Sum"));
    CDiagCapture capture;
    resp.SetTrailerValue("X-Sum", "abc");
    capture.ExpectOne(eDiag_Error, 503, 7, "Can not set trailer not announced in HTTP header: X-Sum");
}

// The callback turns the type into text/javascript and puts the body between "cb(" and ")". For a
// multipart body it is ignored, as a call cannot be wrapped around several parts.
TEST_F(CgiResponse, JsonpWrapsASinglePartBodyOnly)
{
    std::ostringstream out;
    {
        CCgiResponse resp(&out, 1);
        resp.SetHeaderValue("Content-Type", "application/json");
        resp.SetJsonpCallback("cb");
        resp.WriteHeader(resp.out());
        resp.out() << "{}";
        resp.Finalize();
    }
    EXPECT_EQ("Content-Type: text/javascript\r\n\r\ncb({})", out.str());

    std::ostringstream multi;
    CCgiResponse resp(&multi, 1);
    resp.SetJsonpCallback("cb");
    resp.SelectMultipart(CCgiResponse::eMultipartMixed, "B");
    resp.WriteHeader(resp.out());
    resp.Finalize();
    EXPECT_EQ("Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n"
              "Content-Type: text/html\r\n\r\n", multi.str());
}

// After the header nothing more reaches the target. With the exception option WriteHeader() also
// throws, once the header is out, so that the program can skip making the body; the status in the
// exception is still 200.
TEST_F(CgiResponse, HeadRequestBlocksTheBody)
{
    for (bool expt : { false, true }) {
        SCOPED_TRACE(expt);
        CDiagCapture capture;
        std::ostringstream target;
        CCgiStreamWrapper wrapper(target);
        CCgiResponse resp(&wrapper, 1);
        resp.SetMethod(CCgiRequest::eMethod_HEAD);
        resp.SetExceptionAfterHEAD(expt);
        if (expt) {
            try {
                resp.WriteHeader(resp.out());
                ADD_FAILURE();
            } catch (const CCgiHeadException& e) {
                EXPECT_EQ(CCgiException::e200_Ok, e.GetCgiStatusCode());
            }
        } else {
            resp.WriteHeader(resp.out());
        }
        // Written in both rounds: the body stays blocked even when a program catches the exception
        // and carries on.
        resp.out() << "body";
        EXPECT_EQ("Content-Type: text/html\r\n\r\n", target.str());
    }
}

TEST_F(CgiResponse, BrokenOutputThrowsAndIsReportedOnce)
{
    CDiagCapture capture;
    std::ostringstream target;
    CCgiResponse resp(&target, 1);
    // The client went away: the write throws to the body writer.
    EXPECT_THROW(target.setstate(std::ios_base::failbit), std::ios_base::failure);
    // Called twice to show that the same bad stream gives one post and not one per call.
    resp.GetOutput();
    resp.GetOutput();
    capture.ExpectOne(eDiag_Critical, 503, 1, "CCgiResponse::GetOutput() -- output stream is in bad state");

    std::ostringstream failed;
    // No exceptions are enabled yet, so this just sets the bit. Constructing a response on a
    // stream that is already bad then throws at once.
    failed.setstate(std::ios_base::badbit);
    EXPECT_THROW(CCgiResponse(&failed, 1), std::ios_base::failure);
}

// The header block already contains the first part's header, so text can follow it directly.
// EndPart() writes a delimiter, BeginPart() adds one only if a part is still open, and
// EndLastPart() writes the closing "--B--". Parts without a name warn in the mixed style, hence 2
// for the second case, but not in server push.
TEST_F(CgiResponse, MultipartBodyLayout)
{
    struct SCase {
        const char* name;
        CCgiResponse::EMultipartStyle style;
        std::function<void(CCgiResponse&, std::ostream&)> body;
        const char* expected;       // after the header block's own first part header
        int warnings;
    } cases[] = {
        { "three parts", CCgiResponse::eMultipartMixed,
          [](CCgiResponse& r, std::ostream& os) {
              os << "one";
              r.EndPart(os);
              // The given size, 12, is copied into the header as it is and is not compared with
              // the 3 bytes that follow.
              r.BeginPart("a\"b.txt", "text/plain", os, 12);
              os << "two";
              r.EndPart(os);
              // The part is already closed, so this second call writes nothing.
              r.EndPart(os);
              r.BeginPart("c", "", os);
              os << "three";
              r.EndLastPart(os);
          },
          "one\r\n--B\r\nContent-Type: text/plain\r\n"
          "Content-Disposition: attachment; filename=\"a\\\"b.txt\"; size=12\r\n\r\n"
          "two\r\n--B\r\nContent-Type: text/html\r\n"
          "Content-Disposition: attachment; filename=\"c\"\r\n\r\n"
          "three\r\n--B--\r\n", 0 },
        { "part right after the header, closing after a delimiter",
          CCgiResponse::eMultipartMixed,
          [](CCgiResponse& r, std::ostream& os) {
              // The first part is still open, though empty, so BeginPart() has to close it with a
              // delimiter of its own.
              r.BeginPart("", "", os);
              os << "x";
              r.EndPart(os);
              r.BeginPart("", "", os);
              r.EndPart(os);
              r.EndLastPart(os);
          },
          "\r\n--B\r\nContent-Type: text/html\r\n\r\nx\r\n--B\r\nContent-Type: text/html\r\n\r\n"
          "\r\n--B\r\n\r\n--B--\r\n", 2 },
        { "server push parts need no name", CCgiResponse::eMultipartXMixedReplace,
          [](CCgiResponse& r, std::ostream& os) {
              r.EndPart(os);
              r.BeginPart("", "image/png", os);
              r.EndLastPart(os);
          },
          "\r\n--B\r\nContent-Type: image/png\r\n\r\n\r\n--B--\r\n", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDiagCapture capture(eDiag_Warning);
        std::ostringstream out;
        CCgiResponse resp(&out, 1);
        resp.SelectMultipart(c.style, "B");
        resp.WriteHeader(resp.out());
        // Marks where the header block ends, so that the comparison covers just what the case
        // wrote.
        const size_t header_end = out.str().size();
        c.body(resp, resp.out());
        EXPECT_EQ(c.expected, out.str().substr(header_end));
        int warnings = 0;
        for (const auto& p : capture.Posted()) {
            warnings += p.err_code == 503 && p.err_subcode == 2;
        }
        EXPECT_EQ(c.warnings, warnings);
    }
}

// An empty part type takes the response's own Content-Type, here text/csv, before falling back to
// text/html.
TEST_F(CgiResponse, PartTypeFallsBackToTheResponseType)
{
    std::ostringstream out;
    CCgiResponse resp(&out, 1);
    resp.SetHeaderValue("Content-Type", "text/csv");
    resp.SelectMultipart(CCgiResponse::eMultipartMixed, "B");
    resp.WriteHeader(resp.out());
    const size_t header_end = out.str().size();
    resp.BeginPart("f", "", resp.out());
    resp.EndLastPart(resp.out());
    EXPECT_EQ("\r\n--B\r\nContent-Type: text/csv\r\n"
              "Content-Disposition: attachment; filename=\"f\"\r\n\r\n\r\n--B--\r\n",
              out.str().substr(header_end));
    // After the closing delimiter the response is single-part again.
    std::ostringstream again;
    resp.WriteHeader(again);
    EXPECT_EQ(0u, again.str().find("Content-Type: text/csv\r\n"));
}
