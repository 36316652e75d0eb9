// Cookies: Cookie header parsing under every policy, order, written forms.

#include <cgi/cgi_cookie.hpp>
#include <cgi/cgi_exception.hpp>

#include "cgi_params.hpp"
#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace vorn;

namespace {

// name=value|flags for each cookie in set order, joined by spaces.
std::string Dump(const CCgiCookies& cookies)
{
    std::string out;
    for (const CCgiCookie* ck : cookies.GetAll()) {
        if ( !out.empty() ) out += ' ';
        // The value is escaped for printing but the name is not: a stored q"r shows as q\"r, while
        // a control character in a name comes out raw.
        out += ck->GetName() + "=" + NStr::PrintableString(ck->GetValue());
        // The flags are appended just when they are not zero; in the tables below 1 marks a bad
        // name and 2 a bad value.
        if (ck->IsInvalid()) out += "|" + std::to_string(ck->IsInvalid());
    }
    return out;
}

// The request form puts all cookies on one line as name=value pairs, without attributes, which
// makes it handy for checking order.
std::string AsRequest(const CCgiCookies& cookies)
{
    std::ostringstream os;
    cookies.Write(os, CCgiCookie::eWriteAsRequest);
    return os.str();
}

const CCgiCookies::EOnBadCookie kThrow = CCgiCookies::eOnBadCookie_Throw;
const CCgiCookies::EOnBadCookie kSkipErr = CCgiCookies::eOnBadCookie_SkipAndError;
const CCgiCookies::EOnBadCookie kSkip = CCgiCookies::eOnBadCookie_Skip;
const CCgiCookies::EOnBadCookie kStoreErr = CCgiCookies::eOnBadCookie_StoreAndError;
const CCgiCookies::EOnBadCookie kStore = CCgiCookies::eOnBadCookie_Store;

} // namespace

TEST(CgiCookies, ParseHeader)
{
    // Results come in name order, not header order, so n precedes q. Names ignore case: A=2
    // replaces the value of a, and the first spelling stays. Quoted values are unescaped but not
    // URL-decoded, so "%41" stays as it is while a bare %41 becomes A. A plus turns into a space
    // in the form mode only. A blank before a semicolon belongs to the value, whereas blanks at
    // the end of the header are dropped. A missing closing quote swallows the rest of the header,
    // b=1 included.
    struct {
        const char*               header;
        CCgiCookies::EOnBadCookie policy;
        NStr::EUrlEncode          mode;
        const char*               cookies;   // Dump() of the result
        // Number of diagnostics posted. Storing with an error posts two for the same bad cookie,
        // skipping with an error posts one, and the quiet policies post none.
        size_t                    posts;
    } cases[] = {
        {"a=1; b=2", kStore, NStr::eUrlEnc_FormKeepMarks, "a=1 b=2", 0},
        {"a=1;b", kStore, NStr::eUrlEnc_FormKeepMarks, "a=1 b=", 0},
        {" \t a=x%20y+z", kStore, NStr::eUrlEnc_FormKeepMarks, "a=x y z", 0},
        {"a=x%20y+z", kStore, NStr::eUrlEnc_AllPercent, "a=x y+z", 0},
        {"q=\"q\\\"r\"; n=%41", kStore, NStr::eUrlEnc_FormKeepMarks, "n=A q=q\\\"r", 0},
        {"q=\"%41\"", kStore, NStr::eUrlEnc_FormKeepMarks, "q=%41", 0},
        {"a=\"x\"y; b=1", kSkip, NStr::eUrlEnc_FormKeepMarks, "", 0},
        {"a=\"unterminated; b=1", kStore, NStr::eUrlEnc_FormKeepMarks,
         "a=\\\"unterminated; b=1|2", 0},
        {"a=\"unterminated; b=1", kStoreErr, NStr::eUrlEnc_FormKeepMarks,
         "a=\\\"unterminated; b=1|2", 2},
        {"a=\"unterminated; b=1", kSkip, NStr::eUrlEnc_FormKeepMarks, "", 0},
        {"z=0; a=\"unterminated; b=1", kSkipErr, NStr::eUrlEnc_FormKeepMarks, "z=0", 1},
        {"a b=1", kStore, NStr::eUrlEnc_FormKeepMarks, "a b=1|1", 0},
        {"a b=1", kSkipErr, NStr::eUrlEnc_FormKeepMarks, "", 1},
        {"=5", kStore, NStr::eUrlEnc_FormKeepMarks, "", 0},
        {"=5", kSkipErr, NStr::eUrlEnc_FormKeepMarks, "", 1},
        {"a=1,\r\nb=2", kStore, NStr::eUrlEnc_FormKeepMarks, "a=1", 0},
        {"a=1 ; b=2", kStore, NStr::eUrlEnc_FormKeepMarks, "a=1  b=2", 0},
        {"a=1; b=2  ", kStore, NStr::eUrlEnc_FormKeepMarks, "a=1 b=2", 0},
        {"a=1; A=2", kStore, NStr::eUrlEnc_FormKeepMarks, "a=2", 0},
        {"x\x01=1", kStore, NStr::eUrlEnc_FormKeepMarks, "x\x01=1|1", 0},
        {"", kThrow, NStr::eUrlEnc_FormKeepMarks, "", 0},
    };
    for (const auto& c : cases) {
        // Created anew for each case and before Add, so the count covers this header alone.
        vorn_test::CDiagCapture capture(eDiag_Info);
        CCgiCookies cookies(c.mode);
        cookies.Add(std::string(c.header), c.policy);
        EXPECT_EQ(c.cookies, Dump(cookies)) << c.header << " " << c.policy;
        EXPECT_EQ(c.posts, capture.Posted().size()) << c.header << " " << c.policy;
    }
}

TEST(CgiCookies, ParseFailures)
{
    struct {
        const char* header;
        const char* message_start;
        // Offset of the offending character, counted from the start of the header and not of the
        // pair: in a=x;b=" the quote of the second cookie is at 6. For an unescaped quote it is
        // the opening one that is reported, at 3 in ab="x" y.
        size_t      pos;
    } cases[] = {
        {"a=\"unterminated; b=1", "Missing closing quote in cookie value (name: a): ", 2},
        {"ab=\"x\" y", "Unescaped quote in cookie value (name: ab): ", 3},
        {"=5", "Empty cookie name", 0},
        {"a b=1", "Banned symbol ' ' in the cookie name: a b", 1},
        {"a=x;b=\"", "Missing closing quote in cookie value (name: b): ", 6},
    };
    for (const auto& c : cases) {
        CCgiCookies cookies;
        try {
            cookies.Add(std::string(c.header), kThrow);
            ADD_FAILURE() << c.header;
        } catch (const CCgiCookieException& e) {
            // Position 0 means the message begins with the expected text; what follows the prefix
            // is left unchecked.
            EXPECT_EQ(0u, e.GetMsg().find(c.message_start)) << e.GetMsg();
            EXPECT_EQ(c.pos, e.GetPos()) << c.header;
            EXPECT_EQ(CCgiCookieException::eBadCookie, e.GetErrCode());
        }
    }

    // Posted problems carry the subcodes of their step.
    vorn_test::CDiagCapture capture(eDiag_Info);
    CCgiCookies cookies;
    cookies.Add(std::string("a=\"unterminated; b=1"), kStoreErr);
    // One bad value gives two posts: the parser's complaint about the quote first, then the one
    // for the store policy.
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ(501, capture.Posted()[0].err_code);
    EXPECT_EQ(10, capture.Posted()[0].err_subcode);
    EXPECT_EQ(3, capture.Posted()[1].err_subcode);
    EXPECT_EQ(eDiag_Error, capture.Posted()[1].severity);

    // Writing a cookie stored with a mark fails.
    std::ostringstream os;
    EXPECT_THROW(cookies.Write(os), CCgiCookieException);
}

TEST(CgiCookies, FieldChecksAndOrder)
{
    const std::string name = "x";
    try {
        // The third argument is the set of banned characters. The first hit is reported, here
        // index 1 of a;b, and the name is passed just to appear in the message.
        CCgiCookie::x_CheckField("a;b", CCgiCookie::eField_Value, ";,", &name);
        ADD_FAILURE();
    } catch (const CCgiCookieException& e) {
        EXPECT_EQ("Banned symbol ';' in the cookie value (name: 'x'): a;b", e.GetMsg());
        EXPECT_EQ(1u, e.GetPos());
    }
    // The constructor rejects a bad domain or path and an empty name. A bad non-empty name or a
    // bad value gets through it and is refused when the cookie is written, as the last test relies
    // on.
    EXPECT_THROW(CCgiCookie("n", "v", "a b.org"), CCgiCookieException);
    EXPECT_THROW(CCgiCookie("n", "v", "", "/a,b"), CCgiCookieException);
    EXPECT_THROW(CCgiCookie("n", "v", "x\ny"), CCgiCookieException);
    EXPECT_THROW(CCgiCookie("", "v"), CCgiCookieException);

    CCgiCookies cookies;
    // Sorting ignores case, so a comes before B although B is lower in ASCII. Among cookies of the
    // same name the longer path goes first, so /x/y with 3 precedes /x with 2.
    cookies.Add("B", "1");
    cookies.Add("a", "2", "", "/x");
    cookies.Add("a", "3", "", "/x/y");
    EXPECT_EQ("a=3; a=2; B=1", AsRequest(cookies));
    // Without a policy argument a rejected cookie is reported by a null result, so callers that
    // chain on the returned pointer must be sure of their input; with kThrow the exception gets
    // out.
    EXPECT_EQ(nullptr, cookies.Add("a", "4", "bad domain", ""));
    EXPECT_THROW(cookies.Add("a", "4", "bad domain", "", kThrow), CCgiCookieException);

    CCgiCookies::TRange range;
    ASSERT_NE(nullptr, cookies.Find("A", &range));
    EXPECT_EQ(2, std::distance(range.first, range.second));
    EXPECT_EQ(nullptr, cookies.Find("zz", &range));
    EXPECT_TRUE(range.first == range.second);
    EXPECT_EQ("2", cookies.Find("a", "", "/x")->GetValue());
    // The failed search for zz left the range empty, so it has to be filled again before it can be
    // used for removal.
    cookies.Find("a", &range);
    EXPECT_EQ(2u, cookies.Remove(range));
    EXPECT_EQ("B=1", AsRequest(cookies));
}

TEST(CgiCookies, WrittenForms)
{
    CCgiCookie ck("id", "a b", "", "/");
    tm exp;
    std::memset(&exp, 0, sizeof(exp));
    // Years count from 1900, so 115 is 2015, and the zeroed month is January. The weekday is
    // filled in by hand: 1 January 2015 was a Thursday, day 4 with Sunday as 0.
    exp.tm_year = 115; exp.tm_mday = 1; exp.tm_hour = 10; exp.tm_wday = 4;
    ck.SetExpDate(exp);
    ck.SetSecure(true);
    ck.SetHttpOnly(true);
    std::ostringstream os;
    ck.Write(os);
    EXPECT_EQ("Set-Cookie: id=a+b; path=/; expires=Thu, 01 Jan 2015 10:00:00 GMT;"
              " secure; HttpOnly\r\n", os.str());
    EXPECT_EQ("Thu, 01 Jan 2015 10:00:00 GMT", ck.GetExpDate());
    EXPECT_THROW(ck.GetExpDate(nullptr), CCgiException);

    // Year 10000 needs a fifth digit. Setting such a date is accepted; the failure comes when the
    // date is formatted.
    exp.tm_year = 10000 - 1900;
    ck.SetExpDate(exp);
    EXPECT_THROW(ck.GetExpDate(), CCgiErrnoException);
    EXPECT_EQ("", CCgiCookie("n", "v").GetExpDate());

    // Secure cookies only over a secure connection, always in a request.
    CCgiCookies cookies;
    // Add returns the cookie held by the collection, so setting the attribute through the pointer
    // changes what is written later.
    cookies.Add("s", "1")->SetSecure(true);
    cookies.Add("p", "2");
    std::ostringstream resp;
    cookies.Write(resp);
    EXPECT_EQ("Set-Cookie: p=2\r\n", resp.str());
    // The secure connection is a property of the collection, not of the cookie, so the same
    // cookies can be written again with a different result. The order is by name, so p comes
    // before s although it was added second.
    cookies.SetSecureConnection(true);
    std::ostringstream resp2;
    cookies.Write(resp2);
    EXPECT_EQ("Set-Cookie: p=2\r\nSet-Cookie: s=1; secure\r\n", resp2.str());
    EXPECT_EQ("p=2; s=1", AsRequest(cookies));

    // The mode given to the collection also governs writing: the blank and the slash become %20
    // and %2F here, and the verbatim mode below leaves the blank alone.
    CCgiCookies percent(NStr::eUrlEnc_AllPercent);
    percent.Add("k", "a b/c");
    EXPECT_EQ("k=a%20b%2Fc", AsRequest(percent));
    CCgiCookies none(NStr::eUrlEnc_Verbatim);
    none.Add("k", "a b");
    EXPECT_EQ("k=a b", AsRequest(none));
}

TEST(CgiCookies, QuoteEncodingAndHeaderInjection)
{
    // This default is static and shared by all cookies, so it must be put back at the end of the
    // test.
    TCGI_CookieEncoding::SetDefault(CCgiCookie::eCookieEnc_Quote);
    CCgiCookies cookies;
    cookies.Add("k", "a \"b\"");
    // With quote encoding the value is wrapped in quotes and inner quotes get a backslash, instead
    // of being URL-encoded.
    EXPECT_EQ("k=\"a \\\"b\\\"\"", AsRequest(cookies));

    // No encoding mode lets a name or value end the line or the pair.
    struct {
        // A std::string and not a char pointer, because one value contains a NUL, which would cut
        // a C string short at "v".
        std::string name;
        std::string value;
    } bad[] = {
        {"k", "v\r\nSet-Cookie: evil=1"}, {"k", "v\n"}, {"k", std::string("v\0", 2)},
        {"a b", "v"}, {"a;b", "v"}, {"a\r\n", "v"}, {"a=b", "v"},
    };
    const NStr::EUrlEncode modes[] = {
        NStr::eUrlEnc_FormKeepMarks, NStr::eUrlEnc_AllPercent, NStr::eUrlEnc_Verbatim
    };
    // The cast covers encoding values 0 and 1; with three modes and seven bad pairs that makes 42
    // writes.
    for (int enc = 0;  enc < 2;  ++enc) {
        TCGI_CookieEncoding::SetDefault(CCgiCookie::ECookieEncoding(enc));
        for (NStr::EUrlEncode mode : modes) {
            for (const auto& b : bad) {
                // Construction has to succeed for these pairs; the exception is expected from
                // Write, even in modes that could have encoded the character.
                const CCgiCookie ck(b.name, b.value);
                std::ostringstream os;
                EXPECT_THROW(ck.Write(os, CCgiCookie::eWriteAsResponse, mode),
                             CCgiCookieException)
                    << NStr::PrintableString(b.name) << " " << enc << " " << mode;
                // The checks must finish before the first output, so that a refused cookie leaves
                // no partial header line in the stream.
                EXPECT_EQ("", os.str());
            }
        }
    }
    // EXPECT checks carry on after a mismatch, so the default is restored even when a case fails.
    TCGI_CookieEncoding::ResetDefault();
}
