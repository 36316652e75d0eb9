// Diagnostic filters: the filter text, the verdicts, and the posting road.

#include "vorndiag_p.hpp"
#include "diag_test_util.hpp"

#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;

namespace {

// Checks CDiagFilter from its text to its verdict, first with plain message data, then through an
// exception chain and finally through ERR_POST. An SMsg holds what a filter looks at, and Passes,
// Printed and FillError each fill a new filter and return its verdict, its parsed form or its
// error. Most tests are tables of filter texts run through these helpers. The last test changes
// the filter in global use and clears it again.
struct SMsg
{
    EDiagSev    sev;
    int         code;
    int         subcode;
    const char* file;
    const char* module;
    const char* nclass;
    const char* function;
};

bool Passes(const char* filter_text, const SMsg& m)
{
    CDiagFilter filter;
    filter.Fill(filter_text);
    // Anything other than eFilter_Reject counts as passing, so the helper does not tell the
    // non-rejecting verdicts apart.
    return filter.Check(m.sev, m.code, m.subcode, m.file, m.module,
                        m.nclass, m.function) != eFilter_Reject;
}

string Printed(const char* filter_text)
{
    CDiagFilter filter;
    filter.Fill(filter_text);
    std::ostringstream out;
    filter.Print(out);
    return out.str();
}

// The message of a failed fill, and whether the filter was left empty.
string FillError(const char* filter_text)
{
    CDiagFilter filter;
    // Starts from a valid filter, so the IsEmpty check shows that a failed fill clears the old
    // expressions and does not keep them.
    filter.Fill("corelib");
    try {
        filter.Fill(filter_text);
    }
    catch (const CCoreException& e) {
        EXPECT_EQ(CCoreException::eDiagFilter, e.GetErrCode());
        EXPECT_TRUE(filter.IsEmpty());
        return e.GetMsg();
    }
    ADD_FAILURE() << "no error for " << filter_text;
    // Reached only if no exception came; the empty result makes the caller's text check fail too.
    return string();
}

const SMsg kPlain    = { eDiag_Error, 0, 0, "src/corelib/a.cpp", "corelib", "", "" };
const SMsg kCoded    = { eDiag_Error, 1305, 31, "src/algo/x.cpp", "algo", "", "" };
// Differs from kCoded in the subcode alone, to show that "(1305.31)" compares both numbers.
const SMsg kCoded2   = { eDiag_Error, 1305, 30, "src/algo/x.cpp", "algo", "", "" };
const SMsg kNoModule = { eDiag_Error, 0, 0, "src/x.cpp", "", "", "" };
const SMsg kWarnCore = { eDiag_Warning, 0, 0, "src/corelib/a.cpp", "corelib", "", "" };
const SMsg kCritCore = { eDiag_Critical, 0, 0, "src/corelib/a.cpp", "corelib", "", "" };

} // namespace

TEST(DiagFilter, Verdicts)
{
    // With only rejecting expressions, messages that match none of them pass; once there is an
    // accepting one, a message must match it. "!(1305.31)" therefore lets kPlain through, while
    // "corelib" stops kCoded. A severity in brackets is a minimum, so "[Error]corelib" takes
    // Critical but not Warning. "?" stands for a message without a module.
    struct {
        const char* filter;
        SMsg        msg;
        bool        passes;
    } cases[] = {
        { "",           kPlain,    true  },
        { "!(1305.31)", kCoded,    false },
        { "!(1305.31)", kCoded2,   true  },
        { "!(1305.31)", kPlain,    true  },
        { "corelib",    kPlain,    true  },
        { "corelib",    kCoded,    false },
        { "corelib",    kNoModule, false },
        { "?",          kNoModule, true  },
        { "?",          kPlain,    false },
        { "[Error]corelib", kPlain,    true  },
        { "[Error]corelib", kCritCore, true  },
        { "[Error]corelib", kWarnCore, false },
        // rejecting expressions come first whatever the order in the text
        { "corelib !algo", kPlain,  true  },
        { "corelib !algo", kCoded,  false },
        { "!corelib",      kPlain,  false },
        { "!corelib",      kCoded,  true  },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.passes, Passes(c.filter, c.msg))
            << '"' << c.filter << "\" on " << c.msg.module << ' ' << c.msg.code;
    }
}

TEST(DiagFilter, ErrorCodeRanges)
{
    // The part before the dot limits the code and the part after it the subcode, and both must
    // match: 105.2 fails on the subcode, 111.1 on the code. A missing code matches any code. In
    // "(-5--2)" the second dash is the range sign and the third a minus, so the range runs from -5
    // to -2. The empty item in "(1,,2)" is skipped.
    struct {
        const char* filter;
        int         code, subcode;
        bool        passes;
    } cases[] = {
        { "(101-110.1,3)", 101, 1, true  },
        { "(101-110.1,3)", 110, 3, true  },
        { "(101-110.1,3)", 105, 2, false },
        { "(101-110.1,3)", 111, 1, false },
        { "(.5)",          7,   5, true  },
        { "(.5)",          7,   4, false },
        { "(-5--2)",       -3,  0, true  },
        { "(-5--2)",       -6,  0, false },
        { "(1,,2)",        2,   9, true  },
        { "(1,,2)",        3,   9, false },
    };
    for (const auto& c : cases) {
        SMsg m = { eDiag_Error, c.code, c.subcode, "", "", "", "" };
        EXPECT_EQ(c.passes, Passes(c.filter, m))
            << c.filter << " on " << c.code << '.' << c.subcode;
    }
    // The printed form keeps the code lists as written, and shows NULL for the parts the text does
    // not limit.
    EXPECT_EQ("\tFilter 0 - ErrCode(101-110.1,3) File(NULL) Module(NULL) "
              "Class(NULL) Function(NULL) \n", Printed("(101-110.1,3)"));
}

TEST(DiagFilter, PathMatching)
{
    // With the closing slash only files directly in the directory match; without it, files in its
    // subdirectories do too.
    CDiagStrPathMatcher in_dir("/corelib/"), below("/corelib");
    EXPECT_TRUE(in_dir.Match("src/corelib/a.cpp"));
    EXPECT_FALSE(in_dir.Match("src/corelib/sub/a.cpp"));
    EXPECT_TRUE(below.Match("src/corelib/a.cpp"));
    EXPECT_TRUE(below.Match("src/corelib/sub/a.cpp"));
    EXPECT_TRUE(below.Match("/x/include/corelib/a.hpp"));
    // The directory must come below "src" or "include"; under "lib" neither form matches.
    EXPECT_FALSE(in_dir.Match("lib/corelib/a.cpp"));
    EXPECT_FALSE(below.Match("lib/corelib/a.cpp"));
    EXPECT_FALSE(below.Match(nullptr));

    // a path expression ends at its one white-space character
    SMsg conn = { eDiag_Error, 0, 0, "src/connect/a.cpp", "corelib", "", "" };
    // The module would be accepted by "corelib", but the path matches the rejecting expression,
    // which decides. The next line has the same module with another path and passes.
    EXPECT_FALSE(Passes("!/connect/ corelib", conn));
    EXPECT_TRUE(Passes("!/connect/ corelib", kPlain));
}

TEST(DiagFilter, LocationShapes)
{
    // A single name before the function is taken as the module. A leading "::" leaves the module
    // open and makes it the class, and with two names the first is the module and the second the
    // class.
    EXPECT_EQ("\tFilter 0 - ErrCode(NULL) File(NULL) Module(Cls) Class(NULL) "
              "Function(Fn) \n", Printed("Cls::Fn()"));
    EXPECT_EQ("\tFilter 0 - ErrCode(NULL) File(NULL) Module(NULL) Class(Cls) "
              "Function(Fn) \n", Printed("::Cls::Fn()"));
    EXPECT_EQ("\tFilter 0 - ErrCode(NULL) File(NULL) Module(Mod) Class(Cls) "
              "Function(Fn) \n", Printed("Mod::Cls::Fn()"));
    // The rejecting expression is printed as filter 0 although it stands second in the text: it is
    // also checked first.
    EXPECT_EQ("\tFilter 0 - !ErrCode(NULL) File(NULL) Module(m) Class(NULL) "
              "Function(NULL) \n"
              "\tFilter 1 - ErrCode(NULL) File(NULL) Module(a) Class(b) "
              "Function(NULL) \n", Printed("a::b !m"));

    SMsg in_fn  = { eDiag_Error, 0, 0, "", "Mod", "Cls", "Fn" };
    SMsg out_fn = { eDiag_Error, 0, 0, "", "Mod", "Cls", "Other" };
    EXPECT_TRUE(Passes("Mod::Cls::Fn()", in_fn));
    EXPECT_FALSE(Passes("Mod::Cls::Fn()", out_fn));
    // Without a function in the filter, any function of the class passes, and the leading "::"
    // accepts any module.
    EXPECT_TRUE(Passes("::Cls", out_fn));
}

TEST(DiagFilter, BadTexts)
{
    const string head = "Syntax error in string \"";
    // Positions count from 0 and point at the offending character: "[Warning]" takes up 0 to 8, so
    // the blank is at 9. In the same way "(1.2)" takes up 0 to 4 and its blank is at 5.
    EXPECT_EQ(head + "[Warning] corelib\" at position:9 - "
              "'!' '::' '[]' or 'id' expected", FillError("[Warning] corelib"));
    EXPECT_EQ(head + " corelib\" at position:0 - '!' '::' '[]' or 'id' expected",
              FillError(" corelib"));
    EXPECT_EQ(head + "(1.2) corelib\" at position:5 - "
              "'!' '::' '[]' or 'id' expected", FillError("(1.2) corelib"));
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        { "[Trace]x",   "unexpected 'Trace' severity" },
        { "[Loud]x",    "Incorrect severity level" },
        { "[Error",     "unexpected end of input, ']' expected" },
        { "a::",        "'id' expected" },
        { "a:b",        "wrong symbol, expected :" },
        { "a:",         "unexpected end of input, ':' expected" },
        { "a(x)",       "wrong symbol, expected )" },
        { "a(",         "unexpected end of input, ')' expected" },
        { "!!a",        "'::' or 'id' expected" },
        { "#",          "wrong symbol" },
        { "(1.2.3)",    "wrong error code" },
    };
    for (const auto& c : cases) {
        string msg = FillError(c.text);
        // The " - " in front ties the match to the start of the explanation, so the filter text
        // quoted earlier in the message cannot satisfy it.
        EXPECT_NE(string::npos, msg.find(string(" - ") + c.error)) << msg;
    }
    // accepted: expressions right after a severity or a path's blank,
    // white space at the end, before '(' or '['
    for (const char* ok : { "[Warning]corelib", "!/connect/ corelib", "corelib  ",
                            "corelib (1.2)", "a [Error]b", "a !(3)" }) {
        // Printed fills a filter first, so a syntax error would surface here as an exception.
        EXPECT_NO_THROW(Printed(ok)) << ok;
    }
}

TEST(DiagFilter, ExceptionChain)
{
    // Three places with different modules are used: connect for the inner exception, algo for the
    // outer and app for the message. Only the inner one matches the filter "connect", so accepting
    // proves that the whole chain was searched.
    CDiagCompileInfo inner_loc("src/connect/c.cpp", 1, "void f()", "connect");
    CDiagCompileInfo outer_loc("src/algo/x.cpp", 2, "void g()", "algo");
    CException inner(inner_loc, 0, CException::eUnknown, "inner");
    CException outer(outer_loc, &inner, CException::eUnknown, "outer");

    CDiagFilter filter;
    filter.Fill("connect");
    CVornDiag diag(CDiagCompileInfo("src/app/m.cpp", 3, "int main()", "app"));
    // the message's own place does not match, the inner exception's does
    EXPECT_EQ(eFilter_Accept, filter.Check(diag, &outer));
    // The same message without its exception has only its own module, app, and is rejected.
    EXPECT_EQ(eFilter_Reject, filter.Check(diag, 0));

    filter.Fill("(5)");         // only error-code matchers: no chain walk
    EXPECT_EQ(eFilter_Reject, filter.Check(diag, &outer));
}

TEST(DiagFilter, PostingRoad)
{
    vorn_test::CDiagCapture cap(eDiag_Info);
    SetDiagFilter(eDiagFilter_Post, "!(1305.31)");
    ERR_POST_XX(1305, 31, "dropped");
    ERR_POST_XX(1305, 30, "kept coded");
    ERR_POST("kept plain");
    _TRACE("trace filter is empty");

    // A Fatal message gets through even though the filter rejects its code; lowered to Error, the
    // same message is stopped.
    CVornDiag fatal(DIAG_COMPILE_INFO, eDiag_Fatal);
    fatal << ErrCode(1305, 31);
    EXPECT_TRUE(fatal.CheckFilters());
    fatal.SetSeverity(eDiag_Error);
    EXPECT_FALSE(fatal.CheckFilters());
    fatal.x_ResetCodes();

    // An empty text removes the filter, so the code dropped at the start is posted now.
    SetDiagFilter(eDiagFilter_All, "");
    ERR_POST_XX(1305, 31, "passes again");

    std::vector<string> texts;
    for (const auto& p : cap.Posted()) {
        texts.push_back(p.text);
    }
    // Comparing the whole list shows that the rejected message is absent and that the others kept
    // their order.
    EXPECT_EQ((std::vector<string>{ "kept coded", "kept plain", "passes again" }),
              texts);

    EXPECT_THROW(SetDiagFilter(eDiagFilter_Post, "[Trace]x"), CCoreException);
    // After the failed call the stored text is empty and not the faulty one.
    EXPECT_EQ("", GetDiagFilter(eDiagFilter_Post));
}
