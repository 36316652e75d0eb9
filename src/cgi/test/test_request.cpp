// Requests built from an environment, a command line and an input stream:
// properties, entries, cookies, bodies, context set-up and the entry log.

#include <cgi/cgi_request.hpp>
#include <cgi/cgi_exception.hpp>

#include "cgi_params.hpp"
#include "cgi_test_env.hpp"
#include "diag_test_util.hpp"

#include <corelib/request_ctx.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vorn_url.hpp>

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

using namespace vorn;
using cgi_test::CTestEnvironment;
using cgi_test::TVars;

namespace {

// Builds requests from faked environment variables, a command line or a string body, and checks
// what the request object and the shared request context then hold. SRequest sets up one such
// request, while Entries and Indexes flatten its contents into strings for comparison. This
// context is common to the whole program, and building a request writes the client address, hit ID
// and Dtab into it. SRequest resets it first, so a test must read the context before it builds its
// next request.
CRequestContext& Ctx(void)
{
    return GetDiagContext().GetRequestContext();
}

// One request together with the stream it reads from.
struct SRequest
{
    explicit SRequest(const TVars& vars, const std::string& body = std::string(),
             CCgiRequest::TFlags flags = 0, const CVornArguments* args = nullptr)
        : in(body)
    {
        // Must precede the construction below, which fills the context; a reset afterwards would
        // wipe what the tests look at.
        Ctx().Reset();
        // The added flag hands the new environment object to the request, so nothing here deletes
        // it.
        request.reset(new CCgiRequest(args, new CTestEnvironment(vars), &in,
                                      flags | CCgiRequest::fTakeEnvironment));
    }
    // Declared before the request, which holds a pointer to it: members are built in this order
    // and destroyed in reverse.
    std::istringstream           in;
    std::unique_ptr<CCgiRequest> request;
};

// "name=value" of every entry but the image entry, in map order.
std::string Entries(const CCgiRequest& req)
{
    std::string out;
    for (const auto& e : req.GetEntries()) {
        // The image entry has an empty name and position 0 and is present even without image
        // input. A body chunk like "=5" also has an empty name but a position above 0, so it is
        // still listed.
        if (e.first.empty()  &&  e.second.GetPosition() == 0) continue;
        if ( !out.empty() ) out += ' ';
        out += e.first + "=" + e.second.GetValue();
    }
    return out;
}

// Joins the index words in their stored order; stays empty unless the words were kept apart from
// the entries.
std::string Indexes(const CCgiRequest& req)
{
    std::string out;
    for (const std::string& w : req.GetIndexes()) {
        out += (out.empty() ? "" : " ") + w;
    }
    return out;
}

} // namespace

TEST(CgiRequest, QueryStrings)
{
    const int kApart = CCgiRequest::fKeepIndexesApart;
    // Equal names stay in order of arrival, so "a=1&b=2&a=3" lists both a before b. "&amp;" counts
    // as one separator. Words without "=", as in "foo+bar", become entries with empty values, or
    // index words under fKeepIndexesApart. A chunk without a name, "=5", is dropped from a query.
    struct {
        const char* query;
        int         flags;
        const char* entries;
        const char* indexes;
    } cases[] = {
        {"a=1&b=2&a=3", 0, "a=1 a=3 b=2", ""},
        {"a=1;b=2", 0, "a=1 b=2", ""},
        {"a=1;b=2", CCgiRequest::fNoSemicolonSeparator, "a=1;b=2", ""},
        {"x&amp;y=2", 0, "x= y=2", ""},
        {"foo+bar", 0, "bar= foo=", ""},
        {"foo+bar", kApart, "", "foo bar"},
        {"=5&a=1", 0, "a=1", ""},
        {"A=1&a=2", 0, "A=1 a=2", ""},
        {"", 0, "", ""},
        {"q=%41%zz", CCgiRequest::fSkipQueryString, "", ""},
    };
    for (const auto& c : cases) {
        SRequest r(TVars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", c.query}}, "", c.flags);
        EXPECT_EQ(c.entries, Entries(*r.request)) << c.query;
        EXPECT_EQ(c.indexes, Indexes(*r.request)) << c.query;
    }

    SRequest r(TVars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "a=1&b=2&a=3"}});
    // Of several entries with the same name the first is returned.
    EXPECT_EQ("1", r.request->GetEntry("a").GetValue());
    // Positions run over the whole query, so the second a is number 3, after b.
    EXPECT_EQ(3u, std::next(r.request->GetEntries().find("a"))->second.GetPosition());
    // Starts as true so that the check proves the call itself cleared it.
    bool found = true;
    EXPECT_EQ("", r.request->GetEntry("A", &found).GetValue());
    EXPECT_FALSE(found);
    SRequest nocase(TVars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "a=1"}}, "",
                    CCgiRequest::fNocaseEntryNames);
    // The flag still holds false from the failed lookup above, so true can only come from this
    // call.
    EXPECT_EQ("1", nocase.request->GetEntry("A", &found).GetValue());
    EXPECT_TRUE(found);

    SRequest apart(TVars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "foo+bar"}}, "", kApart);
    // Index words are joined with "+" again when the entries are written as a string.
    EXPECT_EQ("foo+bar", apart.request->GetCGIEntriesStr());

    // A raw blank is not valid in a query, and the exception leaves the constructor.
    EXPECT_THROW(SRequest(TVars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "a=b c"}}),
                 CUrlParserException);

    // Without a method the query comes from a lone command-line argument.
    const char* one[] = {"prog", "x=1"};
    // The count includes the program name, so 2 means one real argument. With two real arguments
    // neither is taken as a query.
    const CVornArguments args1(2, one, "prog");
    EXPECT_EQ("x=1", Entries(*SRequest(TVars{}, "", 0, &args1).request));
    const char* two[] = {"prog", "x=1", "y=2"};
    const CVornArguments args2(3, two, "prog");
    EXPECT_EQ("", Entries(*SRequest(TVars{}, "", 0, &args2).request));
}

TEST(CgiRequest, Bodies)
{
    const std::string form = "application/x-www-form-urlencoded";
    const std::string multipart = "multipart/form-data; boundary=B";
    const std::string mbody = "--B\r\nContent-Disposition: form-data; name=\"m\"\r\n\r\n"
                              "v\r\n--B--\r\n";
    // A null left means that the request offers no stream. The method ignores case, but the
    // content type does not: the mixed-case form type is not parsed and the body stays with the
    // application. With an empty type the body is both parsed and still readable in full. The body
    // of a GET is neither parsed nor offered.
    struct {
        const char* method;
        std::string type;
        std::string body;
        int         flags;
        const char* entries;
        const char* left;      // what the application can still read
    } cases[] = {
        {"POST", form, "a=1&b=x+y", 0, "a=1 b=x y", nullptr},
        {"post", form + "; charset=UTF-8", "a=1", 0, "a=1", nullptr},
        {"POST", "Application/X-WWW-Form-UrlEncoded", "a=1", 0, "", "a=1"},
        {"POST", "text/plain", "a=1", 0, "", "a=1"},
        {"POST", "", "a=1&b=2", 0, "a=1 b=2", "a=1&b=2"},
        {"PUT", multipart, mbody, 0, "m=v", nullptr},
        {"POST", form, "a=1", CCgiRequest::fLeaveContentUnparsed, "", "a=1"},
        {"GET", form, "a=1", 0, "", nullptr},
    };
    for (const auto& c : cases) {
        SRequest r(TVars{{"REQUEST_METHOD", c.method}, {"CONTENT_TYPE", c.type}}, c.body, c.flags);
        EXPECT_EQ(c.entries, Entries(*r.request)) << c.method << " " << c.type;
        CVornIstream* in = r.request->GetInputStream();
        if ( !c.left ) {
            EXPECT_EQ(nullptr, in) << c.type;
        } else {
            ASSERT_NE(nullptr, in) << c.type;
            // Stream buffer iterators copy the bytes without skipping white space. The extra
            // parentheses keep the line from being read as a function declaration.
            std::string rest((std::istreambuf_iterator<char>(*in)),
                             std::istreambuf_iterator<char>());
            EXPECT_EQ(c.left, rest) << c.type;
        }
    }

    // With this flag a copy of the body survives the parsing. The next request shows the same for
    // a type that is not parsed, and the last one that without the flag asking for the content
    // throws.
    SRequest kept(TVars{{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", form}}, "a=1&b=2",
                  CCgiRequest::fKeepRequestContent);
    EXPECT_EQ("a=1&b=2", kept.request->GetContent());
    SRequest kept2(TVars{{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "text/plain"}}, "raw",
                   CCgiRequest::fKeepRequestContent);
    EXPECT_EQ("raw", kept2.request->GetContent());
    SRequest none(TVars{{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", form}}, "a=1");
    EXPECT_THROW(none.request->GetContent(), CCgiRequestException);
}

TEST(CgiRequest, BodyReadOnDemand)
{
    const std::string body =
        "--B\r\nContent-Disposition: form-data; name=\"first\"\r\n\r\n1\r\n"
        "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n\r\n"
        "contents\r\n"
        "--B\r\nContent-Disposition: form-data; name=\"last\"\r\n\r\n3\r\n--B--\r\n";
    // The stream belongs to the fixture, so the test can watch with tellg how far the request has
    // read.
    SRequest r(TVars{{"REQUEST_METHOD", "POST"},
                {"CONTENT_TYPE", "multipart/form-data; boundary=B"}},
               body, CCgiRequest::fParseContentOnDemand | CCgiRequest::fNocaseEntryNames);
    CCgiRequest& req = *r.request;
    // No stream is offered to the application while the parser still needs it.
    EXPECT_EQ(nullptr, req.GetInputStream());
    // only the opening boundary line is read yet
    EXPECT_EQ(5u, size_t(r.in.tellg()));
    // The search parses past "first" and stops at the part it wants; the upper-case name matches
    // because of fNocaseEntryNames.
    const CCgiEntry* file = req.GetPossiblyUnparsedEntry("FILE");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("f", file->GetFilename());
    // Finding the entry must not read the body to its end.
    EXPECT_LT(size_t(r.in.tellg()), body.size());
    // Moving on to this part forces the reader to keep the unread content of "file", and the
    // pointer to that entry must stay usable.
    const CCgiEntry* last = req.GetPossiblyUnparsedEntry("last");
    ASSERT_NE(nullptr, last);
    EXPECT_EQ("contents", file->GetValue());
    EXPECT_EQ("3", last->GetValue());
    // A name that does not occur costs a read through the rest of the body and then gives null.
    EXPECT_EQ(nullptr, req.GetPossiblyUnparsedEntry("none"));
    EXPECT_TRUE(req.GetNextEntry() == req.GetEntries().end());
}

TEST(CgiRequest, PropertiesMethodAndLength)
{
    EXPECT_EQ("HTTP_USER_AGENT", CCgiRequest::GetPropertyName(eCgiProp_HttpUserAgent));
    // A number without a property name throws instead of giving an empty string.
    EXPECT_THROW(CCgiRequest::GetPropertyName(ECgiProp(22)), CCgiException);

    // Known methods are matched without regard to case; an unlisted or empty one falls back to
    // eMethod_Other.
    struct {
        const char*                 method;
        CCgiRequest::ERequestMethod kind;
    } methods[] = {
        {"post", CCgiRequest::eMethod_POST}, {"GET", CCgiRequest::eMethod_GET},
        {"Connect", CCgiRequest::eMethod_CONNECT}, {"PATCH", CCgiRequest::eMethod_Other},
        {"", CCgiRequest::eMethod_Other},
    };
    for (const auto& m : methods) {
        SRequest r(TVars{{"REQUEST_METHOD", m.method}});
        EXPECT_EQ(m.kind, r.request->GetRequestMethod()) << m.method;
    }

    // An empty value means unknown, not 0. The largest accepted length is 4294967295, or 2^32 - 1,
    // and one more fails even where size_t is wider. Signs, trailing blanks and hex prefixes are
    // refused.
    struct {
        const char* text;
        size_t      length;
        bool        fails;
    } lengths[] = {
        {"", CCgiRequest::kContentLengthUnknown, false}, {"0", 0, false},
        {"4294967295", 4294967295u, false}, {"4294967296", 0, true},
        {"-1", 0, true}, {"12 ", 0, true}, {"0x10", 0, true},
    };
    for (const auto& l : lengths) {
        // Built outside the try block: a bad length must not stop the construction and shows up
        // only when it is asked for.
        SRequest r(TVars{{"CONTENT_LENGTH", l.text}});
        if (l.fails) {
            try {
                r.request->GetContentLength();
                ADD_FAILURE() << l.text;
            } catch (const CCgiRequestException& e) {
                EXPECT_EQ(std::string("Malformed Content-Length value in HTTP request: ")
                          + l.text, e.GetMsg());
            }
        } else {
            EXPECT_EQ(l.length, r.request->GetContentLength()) << l.text;
        }
    }

    SRequest r(TVars{{"HTTP_Accept-Language", "en"}, {"SERVER_NAME", "h"}});
    // The lookup adds the "HTTP_" prefix itself, so the caller passes the bare header name.
    EXPECT_EQ("en", r.request->GetRandomProperty("Accept-Language"));
    EXPECT_EQ("h", r.request->GetProperty(eCgiProp_ServerName));
    EXPECT_EQ("", r.request->GetProperty(eCgiProp_ServerPort));

    SRequest t(TVars{{"REMOTE_ADDR", "1.2.3.4"}, {"HTTP_X_FORWARDED_FOR", "5.6.7.8"},
                {"PROXIED_IP", ""}});
    // The list holds "NAME=value" strings and ends with a null pointer. PROXIED_IP is set but
    // empty, so it is left out and the null follows the two filled variables.
    const char* const* env = t.request->GetClientTrackingEnv();
    ASSERT_NE(nullptr, env);
    EXPECT_STREQ("HTTP_X_FORWARDED_FOR=5.6.7.8", env[0]);
    EXPECT_STREQ("REMOTE_ADDR=1.2.3.4", env[1]);
    EXPECT_EQ(nullptr, env[2]);
}

TEST(CgiRequest, CookiesAndContext)
{
    SRequest r(TVars{{"HTTP_COOKIE", "a=1; b=x%20y"}});
    ASSERT_NE(nullptr, r.request->GetCookies().Find("b"));
    // The stored "%20" comes back as a blank, so cookie values are decoded during parsing.
    EXPECT_EQ("x y", r.request->GetCookies().Find("b")->GetValue());

    // This default applies to requests built later as well, hence the reset after the block.
    TCGI_OnBadCookie::SetDefault(CCgiCookies::eOnBadCookie_Throw);
    try {
        // The quote is never closed, which makes the cookie malformed.
        SRequest bad(TVars{{"HTTP_COOKIE", "a=\"open"}});
        ADD_FAILURE();
    } catch (const CCgiRequestException& e) {
        EXPECT_EQ(CCgiRequestException::eBadCookieHeader, e.GetErrCode());
        EXPECT_EQ("Error in parsing HTTP request cookies", e.GetMsg());
        // The cookie error is wrapped, not replaced, so its details can still be reached through
        // the predecessor.
        EXPECT_NE(nullptr, dynamic_cast<const CCgiCookieException*>(e.GetPredecessor()));
    }
    TCGI_OnBadCookie::ResetDefault();

    const std::string v6a = "2001:db8::1", v6b = "2001:db8::2";
    // For an external request the last address of the IPv6 list wins, here "2001:db8::2". The
    // second list mixes in an IPv4 address without a comma, and PROXIED_IP is used instead.
    // HTTP_CLIENT_HOST goes before REMOTE_ADDR, but HTTP_X_FORWARDED_FOR alone does not.
    struct {
        TVars       vars;
        const char* client;
    } clients[] = {
        {{{"HTTP_DUV_EXTERNAL", "1"}, {"HTTP_X_FORWARDED_FOR_IPV6", v6a + ", " + v6b},
          {"REMOTE_ADDR", "9.9.9.9"}}, "2001:db8::2"},
        {{{"HTTP_DUV_EXTERNAL", "1"}, {"HTTP_X_FORWARDED_FOR_IPV6", "1.2.3.4 " + v6b},
          {"PROXIED_IP", "8.8.8.8"}, {"REMOTE_ADDR", "9.9.9.9"}}, "8.8.8.8"},
        {{{"HTTP_CLIENT_HOST", "7.7.7.7"}, {"REMOTE_ADDR", "9.9.9.9"}}, "7.7.7.7"},
        {{{"HTTP_X_FORWARDED_FOR", "6.6.6.6"}, {"REMOTE_ADDR", "9.9.9.9"}}, "9.9.9.9"},
        {{}, ""},
    };
    for (const auto& c : clients) {
        // The reset in SRequest matters most for the last case, which would otherwise still see
        // the address of the one before.
        SRequest req(c.vars);
        EXPECT_EQ(c.client, Ctx().GetClientIP());
        EXPECT_EQ(*c.client != 0, Ctx().IsSetClientIP());
    }

    SRequest phid(TVars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "vorn_phid=HIT1"}});
    // Has to be read now, because building the next request resets the context.
    EXPECT_EQ("HIT1", Ctx().GetHitID());
    SRequest hdr(TVars{{"HTTP_VORN_PHID", "A B"}, {"HTTP_DTAB_LOCAL", "/s=>/t"}});
    // Of several words in the header value the last one is taken.
    EXPECT_EQ("B", Ctx().GetHitID());
    EXPECT_EQ("/s=>/t", Ctx().GetDtab());
    SRequest gen(TVars{});
    // With no ID supplied one is still set, unless fNoPageHitId turns that off as below.
    EXPECT_TRUE(Ctx().IsSetHitID());
    SRequest no(TVars{}, "", CCgiRequest::fNoPageHitId);
    EXPECT_FALSE(Ctx().IsSetHitID());
}

TEST(CgiRequest, ImageEntry)
{
    // "img.x" and "img.y" together give an entry with an empty name and the value "img". Without
    // coordinates that entry exists with an empty value. Two images, or a body chunk that already
    // holds the empty name, leave no image entry and post one error.
    struct {
        const char* query;
        const char* image;      // null: no image entry
        size_t      posts;
    } cases[] = {
        {"img.x=1&img.y=2", "img", 0},
        {"a=1", "", 0},
        {"a.x=1&a.y=1&b.x=1&b.y=1", nullptr, 1},
        // a body chunk "=5" is an entry with an empty name
        {"=5&a.x=1&a.y=1", nullptr, 1},
    };
    for (const auto& c : cases) {
        vorn_test::CDiagCapture capture(eDiag_Info);
        SRequest r(TVars{{"REQUEST_METHOD", "POST"},
                         {"CONTENT_TYPE", "application/x-www-form-urlencoded"}},
                   c.query, CCgiRequest::fNoPageHitId);
        bool found = false;
        const CCgiEntry& image = r.request->GetEntry("", &found);
        if (c.image) {
            EXPECT_TRUE(found) << c.query;
            EXPECT_EQ(c.image, image.GetValue());
            EXPECT_EQ(0u, image.GetPosition());
        } else {
            // Either nothing has the empty name, or the entry found is the "=5" chunk, whose
            // position is above 0.
            EXPECT_TRUE( !found  ||  image.GetPosition() != 0) << c.query;
        }
        size_t errors = 0;
        for (const auto& p : capture.Posted()) {
            // The comparison adds 1 or 0, so diagnostics with other codes do not count.
            errors += p.err_code == 501;
        }
        EXPECT_EQ(c.posts, errors) << c.query;
    }
}

TEST(CgiRequest, EntryLog)
{
    // The values decode to "a b", "1&2" and "s".
    SRequest r(TVars{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "q=a+b&x=1%262&pwd=s"}});
    // Entries come out in map order and are encoded again, with a blank as "%20" instead of "+".
    EXPECT_EQ("pwd=s&q=a%20b&x=1%262", r.request->GetCGIEntriesStr());

    // Limits count decoded characters: "*:2" cuts "1&2" to "1&", written "1%26". A limit set for a
    // name goes before "*". With 0 the name stays and its value goes, -1 sets no limit, and -2
    // drops the entry. Empty pieces are ignored, but ":5" and "q" are malformed and post one
    // diagnostic each.
    struct {
        const char* limit;
        const char* exclude;
        const char* text;
        size_t      posts;
    } cases[] = {
        {"*:3&q:1", "", "pwd=s&q=a&x=1%262", 0},
        {"*:2", "", "pwd=s&q=a%20&x=1%26", 0},
        {"&&", "pwd", "q=a%20b&x=1%262", 0},
        {"", "*", "", 0},
        {"x:-2", "", "pwd=s&q=a%20b", 0},
        {"q:0", "", "pwd=s&q=&x=1%262", 0},
        {":5&q&*:-1", "", "pwd=s&q=a%20b&x=1%262", 2},
    };
    for (const auto& c : cases) {
        vorn_test::CDiagCapture capture(eDiag_Info);
        // Both settings are read at each call, which is why one request can serve all cases.
        TCGI_LogLimitArgs::SetDefault(c.limit);
        TCGI_LogExcludeArgs::SetDefault(c.exclude);
        EXPECT_EQ(c.text, r.request->GetCGIEntriesStr()) << c.limit << " " << c.exclude;
        EXPECT_EQ(c.posts, capture.Posted().size()) << c.limit;
    }
    TCGI_LogLimitArgs::SetDefault("q:x");
    // A limit that is not a number throws, unlike the malformed pieces above, which only post.
    EXPECT_THROW(r.request->GetCGIEntriesStr(), CStringException);
    TCGI_LogLimitArgs::ResetDefault();
    TCGI_LogExcludeArgs::ResetDefault();
}
