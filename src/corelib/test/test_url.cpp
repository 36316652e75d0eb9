// URL parsing, composing and adjusting; query arguments.

#include <corelib/vorn_url.hpp>

#include <gtest/gtest.h>

#include <vector>

using namespace vorn;

namespace {

typedef std::vector<std::pair<string, string>> TPairs;

TPairs Pairs(const CUrlArgs& args)
{
    TPairs out;
    for (const auto& a : args.GetArgs()) {
        out.emplace_back(a.name, a.value);
    }
    return out;
}

// Position of the CUrlParserException that f must throw.
template <class F>
size_t ParserErrorPos(F f, const string& message)
{
    try {
        f();
    } catch (const CUrlParserException& e) {
        EXPECT_EQ(CUrlParserException::eBadUrlFormat, e.GetErrCode());
        EXPECT_EQ(message, e.GetMsg());
        EXPECT_STREQ("CUrlParserException", e.GetType());
        EXPECT_STREQ("Url format error", e.GetErrCodeString());
        return e.GetPos();
    }
    ADD_FAILURE() << "no exception for " << message;
    return NStr::npos;
}

// Message of the CUrlException (code eBadFlagSet unless said) f must throw.
template <class F>
string UrlErrorMsg(F f, CUrlException::EErrCode code = CUrlException::eBadFlagSet)
{
    try {
        f();
    } catch (const CUrlException& e) {
        EXPECT_EQ(code, e.GetErrCode());
        return e.GetMsg();
    }
    ADD_FAILURE() << "no exception";
    return string();
}

TEST(Url, ParseAndCompose)
{
    CUrl url("http://user@host:8080/a%20b/c+d?x=1&y=2#fr");
    EXPECT_EQ("http", url.GetScheme());
    EXPECT_TRUE(url.GetIsGeneric());
    EXPECT_EQ("user", url.GetUser());
    EXPECT_EQ("", url.GetPassword());
    EXPECT_EQ("host", url.GetHost());
    EXPECT_EQ("8080", url.GetPort());
    EXPECT_EQ("/a b/c d", url.GetPath());
    EXPECT_EQ("fr", url.GetFragment());
    EXPECT_EQ("x=1&y=2", url.GetOriginalArgsString());
    EXPECT_EQ((TPairs{ { "x", "1" }, { "y", "2" } }), Pairs(url.GetArgs()));
    EXPECT_EQ("http://user@host:8080/a%20b/c%20d?x=1&y=2#fr",
              url.ComposeUrl(CUrlArgs::eAmp_Bare));
    EXPECT_EQ("http://user@host:8080/a%20b/c%20d?x=1&amp;y=2#fr",
              url.ComposeUrl(CUrlArgs::eAmp_Entity));
}

TEST(Url, Forms)
{
    struct {
        const char* url;
        const char* scheme;
        const char* host;
        const char* service;
        const char* port;
        const char* path;
        const char* composed;
    } cases[] = {
        { "my%20svc",               "",       "",      "my svc", "", "",        "my+svc" },
        { "vornlb://my%20svc/p",    "vornlb", "",      "my svc", "", "/p",      "vornlb://my+svc/p" },
        { "VornLB://svc:1/",        "VornLB", "",      "svc",    "1", "/",      "VornLB://svc:1/" },
        { "host:80/x",              "host",   "",      "",       "", "80/x",    "host:80/x" },
        { "a/b?x=1",                "",       "",      "",       "", "a/b?x=1", "a/b%3Fx=1" },
        { "http://[::1]:8080/",     "http",   "[::1]", "",       "8080", "/",   "http://[::1]:8080/" },
        { "http://[::1]/",          "http",   "[::1]", "",       "", "/",       "http://[::1]/" },
        { "http://h:+80",           "http",   "h",     "",       "+80", "",     "http://h:+80" },
        { "//h/p",                  "",       "h",     "",       "", "/p",      "//h/p" },
        { "x//h",                   "",       "h",     "",       "", "",        "//h" },
        { "file:///etc/x",          "file",   "",      "",       "", "/etc/x",  "file:///etc/x" },
        { "mailto:a@b.c",           "mailto", "",      "",       "", "a@b.c",   "mailto:a@b.c" },
        { "http://h#a/b?c",         "http",   "h",     "",       "", "",        "http://h#a/b?c" },
    };
    for (const auto& c : cases) {
        CUrl url(c.url);
        EXPECT_EQ(c.scheme,  url.GetScheme())  << c.url;
        EXPECT_EQ(c.host,    url.GetHost())    << c.url;
        EXPECT_EQ(c.service, url.GetService()) << c.url;
        EXPECT_EQ(c.port,    url.GetPort())    << c.url;
        EXPECT_EQ(c.path,    url.GetPath())    << c.url;
        EXPECT_EQ(c.composed, url.ComposeUrl(CUrlArgs::eAmp_Bare)) << c.url;
    }

    CUrl empty_query("http://host?");
    EXPECT_TRUE(empty_query.HaveArgs());
    EXPECT_TRUE(empty_query.GetArgs().GetArgs().empty());
    EXPECT_EQ("http://host", empty_query.ComposeUrl(CUrlArgs::eAmp_Bare));

    CUrl no_query("a/b?x=1");
    EXPECT_FALSE(no_query.HaveArgs());
    EXPECT_EQ("The URL has no arguments",
              UrlErrorMsg([&] { no_query.GetArgs(); }, CUrlException::eNoArgList));
}

TEST(Url, UserInfo)
{
    CUrl url("ftp://us%3Aer:p%40ss:word@host/");
    EXPECT_EQ("us:er", url.GetUser());
    EXPECT_EQ("p@ss:word", url.GetPassword());   // only the first colon splits
    EXPECT_EQ("ftp://us%3Aer:p%40ss%3Aword@host/", url.ComposeUrl(CUrlArgs::eAmp_Bare));

    CUrl plus("http://a+b@h/");
    EXPECT_EQ("a+b", plus.GetUser());           // user info decodes strictly
}

TEST(Url, Errors)
{
    EXPECT_EQ(6u, ParserErrorPos([] { CUrl("http://[::1/"); },
                                 "Unmatched '[' in the URL: \"http://[::1/\""));
    EXPECT_EQ(7u, ParserErrorPos([] { CUrl("http://u@[::1/"); },
                                 "Unmatched '[' in the URL: \"http://u@[::1/\""));
    EXPECT_EQ(5u, ParserErrorPos([] { CUrl("http://host:8x/"); },
                                 "Invalid port value: \"http://host:8x/\""));
    EXPECT_EQ(5u, ParserErrorPos([] { CUrl("http://host:/"); },
                                 "Invalid port value: \"http://host:/\""));
    EXPECT_EQ(6u, ParserErrorPos([] { CUrl("http://[::1]:99999999999/"); },
                                 "Invalid port value: \"http://[::1]:99999999999/\""));
    EXPECT_EQ(4u, ParserErrorPos([] { CUrl("http://h/?a=1 2"); },
                                 "Space character in URL arguments: \"a=1 2\""));

    // a failed parse keeps what was set before the failure, nothing older
    CUrl url("http://old/path");
    EXPECT_THROW(url.SetUrl("http://u@h:x/"), CUrlParserException);
    EXPECT_EQ("u", url.GetUser());
    EXPECT_EQ("", url.GetPath());
}

TEST(Url, QueryString)
{
    CUrlArgs args("a=1&amp;b=2;c&=x&d=");
    EXPECT_EQ((TPairs{ { "a", "1" }, { "b", "2" }, { "c", "" }, { "d", "" } }),
              Pairs(args));
    EXPECT_FALSE(args.IsIndex());

    CUrlArgs semi;
    semi.SetSemicolonIsNotArgDelimiter();
    semi.SetQueryString("a=1&amp;b=2;c&=x&d=");
    EXPECT_EQ((TPairs{ { "a", "1" }, { "b", "2;c" }, { "d", "" } }), Pairs(semi));

    EXPECT_EQ((TPairs{ { "a b", "c d&" } }), Pairs(CUrlArgs("a+b=c+d%26")));
    EXPECT_EQ((TPairs{ { "a+b", "c+d" } }),
              Pairs(CUrlArgs("a+b=c+d", NStr::eUrlEnc_AllPercent)));
    EXPECT_EQ((TPairs{ { "x", "" } }), Pairs(CUrlArgs("x&AMP;=")));
    EXPECT_EQ((TPairs{ { "k", "v=w" } }), Pairs(CUrlArgs("=a&k=v=w&=")));
    EXPECT_TRUE(CUrlArgs("").GetArgs().empty());

    CUrlArgs index("x+y++z");
    EXPECT_TRUE(index.IsIndex());
    EXPECT_EQ((TPairs{ { "x", "" }, { "y", "" }, { "z", "" } }), Pairs(index));
    EXPECT_EQ("x+y+z", index.GetQueryString(CUrlArgs::eAmp_Bare));

    for (const char* bad : { "a=1 2", "a\t", "x\ny", "\r" }) {
        EXPECT_THROW(CUrlArgs a(bad), CUrlParserException) << bad;
    }
}

// Positions handed to AddArgument count parsed arguments from 1.
TEST(Url, ParserPositions)
{
    struct CRecorder : public CUrlArgs_Parser {
        std::vector<std::pair<unsigned, string>> seen;
        void AddArgument(unsigned int position, const string& name,
                         const string&, EArgType type) override
        {
            seen.emplace_back(position, name + (type == eArg_IndexWord ? "/i" : ""));
        }
    };
    CRecorder r;
    r.SetQueryString("a=1&amp;b=2;c&=x&d=");
    EXPECT_EQ((std::vector<std::pair<unsigned, string>>{
                  { 1, "a" }, { 2, "b" }, { 3, "c" }, { 4, "d" } }), r.seen);
    CRecorder i;
    i.SetQueryString("+x++y+");
    EXPECT_EQ((std::vector<std::pair<unsigned, string>>{ { 1, "x/i" }, { 2, "y/i" } }),
              i.seen);
}

TEST(Url, ArgsEditing)
{
    CUrlArgs args("x=1&b=2");
    bool found = false;
    EXPECT_EQ("1", args.GetValue("X", &found));
    EXPECT_TRUE(found);
    args.SetCase(NStr::eCaseExact);
    EXPECT_EQ("", args.GetValue("X", &found));
    EXPECT_FALSE(found);
    EXPECT_EQ("Argument not found: X",
              UrlErrorMsg([&] { args.GetValue("X"); }, CUrlException::eArgNotFound));

    CUrlArgs u("a=1&b=2&a=4");
    u.SetUniqueValue("a", "3");
    EXPECT_EQ((TPairs{ { "b", "2" }, { "a", "3" } }), Pairs(u));
    u.SetValue("B", "5");                  // names compare ignoring case
    u.AddValue("b", "6");
    EXPECT_EQ((TPairs{ { "b", "5" }, { "a", "3" }, { "b", "6" } }), Pairs(u));
    u.SetValue("new", "");
    EXPECT_EQ("b=5&amp;a=3&amp;b=6&amp;new=", u.GetQueryString(CUrlArgs::eAmp_Entity));
    // a value taken from the list itself
    u.SetUniqueValue("b", u.GetValue("b"));
    EXPECT_EQ((TPairs{ { "a", "3" }, { "new", "" }, { "b", "5" } }), Pairs(u));

    CUrlArgs idx("w1+w2");
    idx.AddValue("k", "v");                // editing leaves the index form
    EXPECT_FALSE(idx.IsIndex());
    EXPECT_EQ("w1=&w2=&k=v", idx.GetQueryString(CUrlArgs::eAmp_Bare));

    CUrlArgs enc;
    enc.AddValue("a b", "c&d=e");
    EXPECT_EQ("a+b=c%26d%3De", enc.GetQueryString(CUrlArgs::eAmp_Bare));
    EXPECT_EQ("a%20b=c%26d%3De",
              enc.GetQueryString(CUrlArgs::eAmp_Bare, NStr::eUrlEnc_AllPercent));
}

TEST(Url, Copy)
{
    CUrl a("http://h/p?x=1#f");
    CUrl b(a);
    b.GetArgs().SetValue("x", "2");
    EXPECT_EQ("1", a.GetArgs().GetValue("x"));   // the list is a deep copy
    auto& same = b;
    b = same;
    EXPECT_EQ("http://h/p?x=2#f", b.ComposeUrl(CUrlArgs::eAmp_Bare));
    a = CUrl();
    EXPECT_FALSE(a.HaveArgs());
    EXPECT_TRUE(a.IsEmpty());

    CUrlArgs src("k=v");
    src.SetCase(NStr::eCaseExact);
    src.SetSemicolonIsNotArgDelimiter();
    const CUrlArgs copy(src);
    EXPECT_EQ(NStr::eCaseExact, copy.GetCase());
    EXPECT_TRUE(copy.GetSemicolonIsNotArgDelimiter());
}

TEST(Url, Adjust)
{
    CUrl base("http://u@h/a/?x=1&y=2#f");
    const CUrl other("http://v:pw@o/b?y=3&z=4#g");

    CUrl url(base);
    EXPECT_EQ("Multiple fUser_* flags are set.",
              UrlErrorMsg([&] { url.Adjust(other, 0x3); }));
    EXPECT_EQ("u", url.GetUser());
    EXPECT_EQ("Multiple fArgs_* flags are set.",
              UrlErrorMsg([&] { url.Adjust(other, 0x321); }));
    EXPECT_EQ("v", url.GetUser());                  // applied before the failure
    EXPECT_EQ("/a/b", url.GetPath());
    EXPECT_EQ("Multiple fPassword_* flags are set.",
              UrlErrorMsg([&] { url.Adjust(other, 0xC); }));
    EXPECT_EQ("Multiple fPath_* flags are set.",
              UrlErrorMsg([&] { url.Adjust(other, 0x30); }));
    EXPECT_EQ("Multiple fFragment_* flags are set.",
              UrlErrorMsg([&] { url.Adjust(other, 0xC0); }));

    url = base;
    url.Adjust(other, CUrl::fUser_FillIfEmpty | CUrl::fPassword_FillIfEmpty
               | CUrl::fFragment_Overwrite | CUrl::fArgs_Concat);
    EXPECT_EQ("u", url.GetUser());
    EXPECT_EQ("pw", url.GetPassword());
    EXPECT_EQ("g", url.GetFragment());
    EXPECT_EQ("h", url.GetHost());                  // never changed
    EXPECT_EQ((TPairs{ { "x", "1" }, { "y", "2" }, { "y", "3" }, { "z", "4" } }),
              Pairs(url.GetArgs()));

    url = base;
    url.Adjust(other, CUrl::fArgs_Unique);
    EXPECT_EQ((TPairs{ { "x", "1" }, { "y", "3" }, { "z", "4" } }), Pairs(url.GetArgs()));

    url = base;
    url.Adjust(other, CUrl::fArgs_Overwrite | CUrl::fPath_Overwrite);
    EXPECT_EQ((TPairs{ { "y", "3" }, { "z", "4" } }), Pairs(url.GetArgs()));
    EXPECT_EQ("y=3&z=4", url.GetOriginalArgsString());
    EXPECT_EQ("/b", url.GetPath());
    url.Adjust(CUrl("http://h"), CUrl::fArgs_Overwrite | CUrl::fPath_Overwrite);
    EXPECT_FALSE(url.HaveArgs());
    EXPECT_EQ("", url.GetPath());                   // overwritten even when empty

    CUrl bare("http://h");
    bare.Adjust(other, CUrl::fArgs_Concat);
    EXPECT_EQ((TPairs{ { "y", "3" }, { "z", "4" } }), Pairs(bare.GetArgs()));
    CUrl none("http://h");
    none.Adjust(CUrl("http://o"), CUrl::fArgs_Unique);
    EXPECT_TRUE(none.HaveArgs());

    // concatenating a URL's arguments to themselves terminates
    url = base;
    url.Adjust(url, CUrl::fArgs_Concat);
    EXPECT_EQ(4u, url.GetArgs().GetArgs().size());

    struct {
        const char* path;
        const char* other;
        const char* result;
    } concat[] = {
        { "/a/", "/b", "/a/b" }, { "/a", "b", "/ab" }, { "", "/b", "/b" },
        { "/a/", "b", "/a/b" }, { "/a", "/b", "/a/b" }, { "/a", "", "/a" },
    };
    for (const auto& c : concat) {
        CUrl u, o;
        u.SetPath(c.path);
        o.SetPath(c.other);
        u.Adjust(o, CUrl::fPath_Concat);
        EXPECT_EQ(c.result, u.GetPath()) << c.path << " + " << c.other;
    }
}

TEST(Url, IsEmptyAndDefaultEncoder)
{
    CUrl url;
    url.SetScheme("http");
    url.SetFragment("f");
    EXPECT_TRUE(url.IsEmpty());
    url.SetService("s");
    EXPECT_FALSE(url.IsEmpty());

    IUrlEncoder* enc = CUrl::GetDefaultEncoder();
    ASSERT_NE(nullptr, enc);
    EXPECT_EQ(enc, CUrl::GetDefaultEncoder());
    EXPECT_EQ("a+b%2F", enc->EncodeArgValue("a b/"));
    EXPECT_EQ("a b", enc->DecodeArgValue("a+b"));
    EXPECT_EQ("a+b", CDefaultUrlEncoder(NStr::eUrlEnc_AllPercent).DecodeArgValue("a+b"));

    // an encoder of one's own is used for every part
    const CEmptyUrlEncoder verbatim;
    CUrl raw("http://h/a%20b?x=%41", &verbatim);
    EXPECT_EQ("/a%20b", raw.GetPath());
    EXPECT_EQ("%41", raw.GetArgs().GetValue("x"));
}

} // namespace
