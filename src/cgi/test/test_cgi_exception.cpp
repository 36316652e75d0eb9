// The CGI exception family: status codes, texts, positions, errno, clones.

#include <cgi/cgi_exception.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <sstream>

using namespace vorn;

namespace {

// Collects what the exception adds beyond its message, such as a position or an errno, as a string
// to compare.
std::string Extra(const CException& e)
{
    std::ostringstream os;
    e.ReportExtra(os);
    return os.str();
}

} // namespace

TEST(CgiException, StatusMessages)
{
    // Covers the unset status, standard codes, the two broken-connection codes with texts of their
    // own, and codes that fall back to the unknown text.
    struct {
        int         code;
        const char* text;
    } cases[] = {
        {0, "Status not set"}, {404, "Not Found"},
        {299, "Partial Content Broken Connection"}, {499, "Broken Connection"},
        {413, "Request Entity Too Large"}, {505, "HTTP Version Not Supported"},
        {306, "Unknown HTTP status code"}, {418, "Unknown HTTP status code"},
    };
    for (const auto& c : cases) {
        // The cast lets the table hold plain numbers, including ones such as 418 for which there
        // is no text.
        EXPECT_EQ(c.text, CCgiException::GetStdStatusMessage(
                              CCgiException::EStatusCode(c.code))) << c.code;
    }

    CCgiException e(DIAG_COMPILE_INFO, 0, CCgiException::eUnknown, "x");
    EXPECT_EQ(CCgiException::eNoStatus, e.GetCgiStatusCode());
    e.SetCgiStatus(CCgiException::e413_RequestEntityTooLarge);
    // Without a text of its own the status uses the standard one; the second call below replaces
    // it.
    EXPECT_EQ("Request Entity Too Large", e.GetCgiStatusText());
    e.SetCgiStatus(CCgiException::e413_RequestEntityTooLarge, "too big");
    EXPECT_EQ("too big", e.GetCgiStatusText());

    // A wrapper starts without status, whatever it wraps.
    CCgiRequestException outer(DIAG_COMPILE_INFO, &e,
                               CCgiRequestException::eBadData, "outer");
    EXPECT_EQ(CCgiException::eNoStatus, outer.GetCgiStatusCode());
}

TEST(CgiException, CodeTextsAndExactClass)
{
    CCgiRequestException req(DIAG_COMPILE_INFO, 0,
                             CCgiRequestException::eInconsistent, "m");
    // Each class maps its own codes to a text, so the same call gives a different kind of answer
    // per class.
    EXPECT_STREQ("Unexpected or inconsistent HTTP request", req.GetErrCodeString());
    EXPECT_STREQ("CCgiRequestException", req.GetType());
    CCgiSessionException ses(DIAG_COMPILE_INFO, 0,
                             CCgiSessionException::eNotYetLoaded, "m");
    EXPECT_STREQ("Session not loaded", ses.GetErrCodeString());
    CCgiCookieException ck(DIAG_COMPILE_INFO, 0,
                           CCgiCookieException::eBadCookieString, "m", 3);
    EXPECT_STREQ("Bad cookie string format", ck.GetErrCodeString());
    EXPECT_STREQ("CCgiCookieException", ck.GetType());

    CCgiException plain(DIAG_COMPILE_INFO, 0, CCgiException::eUnknown, "m");
    // For the base class even its own eUnknown code yields "eInvalid".
    EXPECT_STREQ("eInvalid", plain.GetErrCodeString());

    CCgiParseException parse(DIAG_COMPILE_INFO, 0, CCgiRequestException::eCgiArgs,
                             "bad header", 17);
    EXPECT_EQ("bad header", parse.GetMsg());
    // The position is reported as extra information and stays out of the message, which is still
    // just "bad header".
    EXPECT_EQ("m_Pos = 17", Extra(parse));
    // The code passed in belongs to CCgiRequestException, and the derived class does not give that
    // class's text for it.
    EXPECT_STREQ("eInvalid", parse.GetErrCodeString());
    EXPECT_EQ(17u, parse.GetPos());
    EXPECT_STREQ("CCgiParseException", parse.GetType());
}

TEST(CgiException, ErrnoAndClones)
{
    // The constructor has to save errno at once. Changing it to ENOENT afterwards proves that the
    // report uses the saved EACCES and not the current value.
    errno = EACCES;
    CCgiErrnoException err(DIAG_COMPILE_INFO, 0, CCgiErrnoException::eSystemError,
                           "failed");
    errno = ENOENT;
    // Position 0 means the report starts with this text. The system's wording after the colon
    // differs between platforms and is not compared.
    EXPECT_EQ(0u, Extra(err).find("errno = " + std::to_string(EACCES) + ": "));
    EXPECT_STREQ("System error", err.GetErrCodeString());

    err.SetCgiStatus(CCgiException::e500_InternalServerError, "boom");
    try {
        // Throw must raise the object's real class. The handler names that class, so a copy cut
        // down to a base would escape it, and the checks then show that status, text, errno and
        // code survived.
        err.Throw();
        ADD_FAILURE();
    } catch (const CCgiErrnoException& copy) {
        EXPECT_EQ(CCgiException::e500_InternalServerError, copy.GetCgiStatusCode());
        EXPECT_EQ("boom", copy.GetCgiStatusText());
        EXPECT_EQ(EACCES, copy.GetErrno());
        EXPECT_EQ(CCgiErrnoException::eSystemError, copy.GetErrCode());
    }

    CCgiParseException parse(DIAG_COMPILE_INFO, 0, CCgiRequestException::eBadData,
                             "p", 9);
    parse.SetCgiStatus(CCgiException::e400_BadRequest);
    CCgiRequestException outer(DIAG_COMPILE_INFO, &parse,
                               CCgiRequestException::eReceive, "outer");
    // The cast gives null if the wrapper kept its predecessor only as a base class, so it has to
    // be checked before the position is read.
    const CCgiParseException* prev =
        dynamic_cast<const CCgiParseException*>(outer.GetPredecessor());
    ASSERT_NE(nullptr, prev);
    EXPECT_EQ(9u, prev->GetPos());
    EXPECT_EQ(CCgiException::e400_BadRequest, prev->GetCgiStatusCode());
}
