/*
 * Declares sets of command-line arguments, parses word lists against them and compares values,
 * error messages, usage text and XML with the expected strings. A test hands its description and
 * the words to s_Parse(), which builds the argument vector and returns the parsed set;
 * s_ParseError() takes the same path and turns the exception into a message and a code. Where a
 * warning is expected, a diagnostic capture is installed just before the call that posts it, since
 * it insists on exactly one post. Expected text is mostly compared to the letter, so a changed
 * wording in the library has to be changed here too.
 */
#include <corelib/vornargs.hpp>
#include <corelib/vornenv.hpp>

#include <gtest/gtest.h>

#include "diag_test_util.hpp"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
typedef CArgDescriptions CD;

namespace {

// Puts "prog" in front as the program name, so the words of a test start at index 1 as on a real
// command line. The pointers borrow from words, which lives until CreateArgs() has returned. The
// caller owns the result.
std::unique_ptr<CArgs> s_Parse(const CD& desc, std::vector<std::string> words)
{
    std::vector<const char*> argv{"prog"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    CVornArguments args((int) argv.size(), argv.data());
    return std::unique_ptr<CArgs>(desc.CreateArgs(args));
}

/// The message of the argument error a parse raises ("" when none).
std::string s_ParseError(const CD& desc, std::vector<std::string> words,
                         int* code = nullptr)
{
    // A help request is reported as the text "help" with 100 added to its code, which keeps it
    // apart from the codes of real errors. When nothing is thrown, code is left as it was, so
    // callers preset it to -1.
    try {
        s_Parse(desc, words);
    }
    catch (CArgHelpException& e) {
        if (code) *code = 100 + e.GetErrCode();
        return "help";
    }
    catch (CArgException& e) {
        if (code) *code = e.GetErrCode();
        return e.GetMsg();
    }
    return std::string();
}

} // namespace


TEST(ArgDescriptions, Declaring)
{
    // With false the description has no -h, but -help and -xmlhelp are still declared.
    CD off(false);
    EXPECT_FALSE(off.Exist("h"));
    EXPECT_TRUE(off.Exist("help"));
    EXPECT_TRUE(off.Exist("xmlhelp"));

    CD d;
    d.AddOptionalKey("db", "name", "database", CD::eString);
    // An alias takes up a name like any argument, so a flag called "d" is refused below.
    d.AddAlias("d", "db");
    try {
        d.AddFlag("d", "again");
        // Reached only if the declaration was accepted; FAIL() then ends the test at once.
        FAIL();
    }
    catch (CArgException& e) {
        EXPECT_EQ("Argument with this name is already defined: d", e.GetMsg());
    }
    // The two numbers are the mandatory and the optional count of unnamed arguments. Zero for both
    // declares nothing and is refused, as is a mandatory count of 4097.
    EXPECT_THROW(d.AddExtra(0, 0, "x", CD::eString), CArgException);
    EXPECT_THROW(d.AddExtra(4097, 0, "x", CD::eString), CArgException);
    try {
        // A flag about opening files does not fit an integer. The message shows the flags as a
        // number, so it would change with the value of fPreOpen.
        d.AddKey("n", "num", "", CD::eInteger, CD::fPreOpen);
        FAIL();
    }
    catch (CArgException& e) {
        EXPECT_EQ("Argument \"n\". Argument type/flags mismatch:  `(type=Integer, flags=1)'",
                  e.GetMsg());
    }
    // Names may not contain a space, and the synopsis in the next line is refused for its hyphen.
    EXPECT_THROW(d.AddKey("bad name", "s", "", CD::eString), CArgException);
    EXPECT_THROW(d.AddKey("k", "not-alnum", "", CD::eString), CArgException);
    // A negated alias has to refer to a flag, and db is a key that takes a value.
    EXPECT_THROW(d.AddNegatedFlagAlias("nodb", "db"), CArgException);
    // A constraint needs an argument that is declared already; the built-in help flag in the next
    // line does not accept one either.
    EXPECT_THROW(d.SetConstraint("none", new CArgAllow_Integers(1, 2)), CArgException);
    EXPECT_THROW(d.SetConstraint("help", new CArgAllow_Integers(1, 2)), CArgException);

    // Mandatory positionals before optional ones, whatever the order.
    CD p;
    p.AddOptionalPositional("p1", "", CD::eString);
    p.AddPositional("p2", "", CD::eString);
    p.AddOptionalPositional("p3", "", CD::eString);
    p.AddPositional("p4", "", CD::eString);
    // Three words for four positionals: the mandatory p2 and p4 take "a" and "b" in the order of
    // their declaration, then p1, the first optional one, takes "c". Nothing is left for p3.
    std::unique_ptr<CArgs> a = s_Parse(p, {"a", "b", "c"});
    EXPECT_EQ("a", (*a)["p2"].AsString());
    EXPECT_EQ("b", (*a)["p4"].AsString());
    EXPECT_EQ("c", (*a)["p1"].AsString());
    EXPECT_FALSE((*a)["p3"].HasValue());
}

TEST(ArgParsing, KeysFlagsAndPositionals)
{
    CD d;
    d.AddKey("name", "text", "a name", CD::eString);
    // fOptionalSeparator lets the value follow the name directly, as in "-k5" below; "-k 6" is
    // still accepted.
    d.AddOptionalKey("k", "n", "one letter", CD::eInteger, CD::fOptionalSeparator);
    d.AddDefaultKey("multi", "s", "many", CD::eString, "none", CD::fAllowMultiple);
    d.AddFlag("foo", "a flag");
    d.AddNegatedFlagAlias("nofoo", "foo");
    d.AddOptionalKey("hex", "n", "", CD::eInt8);
    d.AddOptionalKey("real", "x", "", CD::eDouble);
    d.AddOptionalKey("when", "t", "", CD::eDateTime);
    d.AddExtra(0, 3, "rest", CD::eString);

    // One line with each way to pass a value: after an equals sign, joined to the name, and as the
    // next word. The first "--" ends the named arguments, so all that follows is taken as unnamed
    // values, even "-neg" and the second "--".
    std::unique_ptr<CArgs> a = s_Parse(d, {"-name=x", "-k5", "-multi", "a",
        "-multi", "b", "-multi=c", "-hex", "0X1f", "-real", "2.5",
        "-when", "2000-01-02T03:04:05Z", "--", "-neg", "-", "--"});
    EXPECT_EQ("x", (*a)["name"].AsString());
    EXPECT_EQ(5, (*a)["k"].AsInteger());
    EXPECT_EQ(std::vector<std::string>({"a", "b", "c"}), (*a)["multi"].GetStringList());
    // A key given several times returns its first value through AsString(); the whole list needs
    // GetStringList().
    EXPECT_EQ("a", (*a)["multi"].AsString());
    // Hexadecimal input is accepted with a capital X and small digits: 0X1f is 31.
    EXPECT_EQ(31, (*a)["hex"].AsInt8());
    EXPECT_DOUBLE_EQ(2.5, (*a)["real"].AsDouble());
    // Midnight of 2000-01-02 UTC is 946771200 seconds after the epoch; 3 h 4 min 5 s add 11045,
    // which gives 946782245.
    EXPECT_EQ(946782245, (long) (*a)["when"].AsDateTime().GetTimeT());
    // Unnamed values are numbered from 1 and can be reached as "#1" or by the plain number.
    EXPECT_EQ("-neg", (*a)["#1"].AsString());
    EXPECT_EQ("-", (*a)[2].AsString());
    EXPECT_EQ("--", (*a)["#3"].AsString());
    // A flag that was not given is still part of the set but has no value, so Exist() alone does
    // not tell whether it was used.
    EXPECT_TRUE(a->Exist("foo"));
    EXPECT_FALSE((*a)["foo"].HasValue());
    // A string value is not converted on request: the accessor has to match the declared type.
    EXPECT_THROW((*a)["name"].AsInteger(), CArgException);

    a = s_Parse(d, {"-name", "y", "-k", "6", "-nofoo"});
    EXPECT_EQ("y", (*a)["name"].AsString());
    EXPECT_EQ(6, (*a)["k"].AsInteger());
    EXPECT_TRUE(a->Exist("foo"));
    // The negated alias leaves the flag in the same state as if it had not been given.
    EXPECT_FALSE((*a)["foo"].HasValue());
    EXPECT_EQ("none", (*a)["multi"].AsString());
    unsigned int vflags = 0;
    (*a)["multi"].GetDefault(&vflags);
    // Both bits are expected: the argument has a default, and its current value was taken from it.
    EXPECT_EQ((unsigned) CArgValue::fHasDefault | CArgValue::fFromDefault, vflags);

    a = s_Parse(d, {"-name=", "-foo"});
    // Nothing after the equals sign is a valid empty value, not a missing one.
    EXPECT_EQ("", (*a)["name"].AsString());
    EXPECT_TRUE((*a)["foo"].AsBoolean());
    EXPECT_THROW((*a)["#0"], CArgException);
    std::string printed;
    a->Print(printed);
    // Print() puts values in quotes, so an empty one can be told from one that was not assigned.
    EXPECT_NE(std::string::npos, printed.find("name = `'\n"));
    EXPECT_NE(std::string::npos, printed.find("k:  <not assigned>\n"));
}

// The printed set of values is what the application logs: secrets stay out,
// whether given or taken from their default.
TEST(ArgParsing, PrintLeavesOutConfidentialValues)
{
    CD d;
    d.AddKey("user", "name", "", CD::eString);
    d.AddKey("pin", "v", "", CD::eString, CD::fConfidential);
    d.AddDefaultKey("token", "t", "", CD::eString, "dflt-s3cret", CD::fConfidential);
    // The confidential pin is passed as "-pin-verbatim", with its value in the next word.
    std::unique_ptr<CArgs> a = s_Parse(d, {"-user", "ann", "-pin-verbatim", "s3cret"});
    // The accessors still return the real values; hiding them is left to Print().
    EXPECT_EQ("s3cret", (*a)["pin"].AsString());
    EXPECT_EQ("dflt-s3cret", (*a)["token"].AsString());
    unsigned int vflags = 0;
    (*a)["token"].GetDefault(&vflags);
    EXPECT_EQ((unsigned) CArgValue::fHasDefault | CArgValue::fFromDefault, vflags);
    std::string printed;
    a->Print(printed);
    EXPECT_NE(std::string::npos, printed.find("user = `ann'\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("pin:  <confidential>\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("token:  <confidential>\n")) << printed;
    // The default "dflt-s3cret" contains "s3cret" as well, so this one search covers the given
    // secret and the default one.
    EXPECT_EQ(std::string::npos, printed.find("s3cret")) << printed;
}

TEST(ArgParsing, Errors)
{
    CD d;
    d.AddKey("name", "text", "", CD::eString);
    d.AddOptionalKey("int", "n", "", CD::eInteger);
    d.SetConstraint("int", new CArgAllow_Integers(1, 10));
    d.AddOptionalKey("real", "x", "", CD::eDouble);
    d.SetConstraint("real", new CArgAllow_Doubles(0, 10));
    d.AddOptionalKey("pin", "v", "", CD::eString, CD::fConfidential);
    d.SetConstraint("pin", new CArgAllow_String(CArgAllow_Symbols::eDigit));
    d.AddOptionalKey("code", "n", "", CD::eInteger, CD::fConfidential);
    d.AddOptionalKey("i8", "n", "", CD::eInt8);
    d.AddOptionalKey("sep", "v", "", CD::eString, CD::fMandatorySeparator);
    d.AddOptionalKey("pick", "v", "", CD::eString);
    // AllowValue() returns a reference to the object, so the calls can be chained, and the outer &
    // turns the result back into the pointer that SetConstraint() expects.
    d.SetConstraint("pick", &(*new CArgAllow_Strings).AllowValue("a").AllowValue("b"));
    d.AddOptionalKey("notx", "v", "", CD::eString);
    // The inverted constraint refuses what the plain one would accept: "xx" consists of the symbol
    // x alone and is therefore an error.
    d.SetConstraint("notx", new CArgAllow_String("x"), CD::eConstraintInvert);
    d.AddOptionalKey("a", "v", "", CD::eString);
    d.AddOptionalKey("b", "v", "", CD::eString);
    d.SetDependency("a", CD::eExcludes, "b");
    d.AddPositional("pos", "", CD::eString);

    // One description serves all rows. Those that test a key add "-name n" and a final "p" to
    // satisfy the mandatory arguments, so the fault under test is the one reported. 2147483648 is
    // one more than the largest 32-bit integer. "1F" fails because hexadecimal needs its prefix.
    // The confidential pin and code give messages that end without the refused value, where others
    // quote it.
    struct { std::vector<std::string> words; int code; const char* msg; } cases[] = {
        { {"-name", "n"}, CArgException::eNoArg,
          "Argument \"pos\". Mandatory value is missing:  `String'" },
        { {"p", "q"}, CArgException::eSynopsis,
          "Too many positional arguments (2), the offending value: q" },
        { {"-bogus", "p"}, CArgException::eInvalidArg, "Unknown argument: \"bogus\"" },
        { {"-name"}, CArgException::eNoArg, "Argument \"-name\". Value is missing" },
        { {"-name", "n", "-name", "m", "p"}, CArgException::eSynopsis,
          "Argument with this name is defined already: name" },
        { {"-name", "n", "-int", "2147483648", "p"}, CArgException::eConvert,
          "Argument \"int\". Integer value is out of range:  `2147483648'" },
        { {"-name", "n", "-i8", "1F", "p"}, CArgException::eConvert,
          "Argument \"i8\". Argument cannot be converted:  `1F'" },
        // Values and the Doubles constraint read the decimal point alike.
        { {"-name", "n", "-real", "1,5", "p"}, CArgException::eConvert,
          "Argument \"real\". Argument cannot be converted:  `1,5'" },
        { {"-name", "n", "-real", "10.5", "p"}, CArgException::eConstraint,
          "Argument \"real\". Illegal value, expected 0..10:  `10.5'" },
        // A refused secret is not shown.
        { {"-name", "n", "-pin-verbatim", "s3cret", "p"}, CArgException::eConstraint,
          "Argument \"pin\". Disallowed value" },
        { {"-name", "n", "-code-verbatim", "12x", "p"}, CArgException::eConvert,
          "Argument \"code\". Argument cannot be converted" },
        { {"-name", "n", "-code-verbatim", "99999999999", "p"}, CArgException::eConvert,
          "Argument \"code\". Integer value is out of range" },
        { {"-name", "n", "-sep", "v", "p"}, CArgException::eInvalidArg,
          "Invalid argument: -sep" },
        { {"-name", "n", "-pick", "c", "p"}, CArgException::eConstraint,
          "Argument \"pick\". Illegal value, expected `a', `b':  `c'" },
        { {"-name", "n", "-notx", "xx", "p"}, CArgException::eConstraint,
          "Argument \"notx\". Illegal value, unexpected to contain only symbols: 'x':  `xx'" },
        { {"-name", "n", "-a", "1", "-b", "2", "p"}, CArgException::eConstraint,
          "Argument \"b\". Incompatible with argument:  `a'" },
        { {"-h"}, 100 + CArgHelpException::eHelp, "help" },
        { {"-help", "-bogus"}, 100 + CArgHelpException::eHelpFull, "help" },
        { {"-xmlhelp"}, 100 + CArgHelpException::eHelpXml, "help" },
    };
    for (const auto& c : cases) {
        // Starts at -1, which no row expects, so a parse that throws nothing is noticed in the
        // code as well as in the message.
        int code = -1;
        EXPECT_EQ(c.msg, s_ParseError(d, c.words, &code)) << c.words[0];
        EXPECT_EQ(c.code, code) << c.words[0];
    }
    // The accepted counterparts of the rows above: 2147483648 fits the 64-bit argument, and 0x0A
    // is 10, the upper end of the range, which is included.
    std::unique_ptr<CArgs> a = s_Parse(d, {"-name", "n", "-i8", "2147483648",
                                           "-int", "0x0A", "-real", "2.5",
                                           "-pin-verbatim", "1234", "-a", "1", "p"});
    EXPECT_EQ(2147483648LL, (*a)["i8"].AsInt8());
    EXPECT_EQ(10, (*a)["int"].AsInteger());
    EXPECT_DOUBLE_EQ(2.5, (*a)["real"].AsDouble());
    EXPECT_EQ("1234", (*a)["pin"].AsString());
    // b was shut out by a but is still in the set; what differs is the code its accessors throw.
    EXPECT_TRUE(a->Exist("b"));

    // A missing or excluded value refuses its typed accessors; list access
    // is refused as for any value without a list.
    auto code_of = [](const std::function<void()>& op) {
        try {
            op();
        }
        catch (CArgException& e) {
            return (int) e.GetErrCode();
        }
        return -1;
    };
    // Two ways to have no value: b was excluded because a was given, while sep was simply left
    // out.
    const CArgValue& excluded = (*a)["b"];
    const CArgValue& missing  = (*a)["sep"];
    // The reason for the lack decides the code of the typed accessors and of CloseFile():
    // eExcludedValue or eNoValue. List access gives eInvalidArg in both cases, since neither
    // argument was declared to hold several values. SetStringList() changes the value, hence the
    // cast away from const.
    struct { const CArgValue* value; std::function<void(const CArgValue&)> op;
             int code; } access[] = {
        { &excluded, [](const CArgValue& v) { v.AsString(); },
          CArgException::eExcludedValue },
        { &excluded, [](const CArgValue& v) { v.CloseFile(); },
          CArgException::eExcludedValue },
        { &excluded, [](const CArgValue& v) { v.GetStringList(); },
          CArgException::eInvalidArg },
        { &missing, [](const CArgValue& v) { v.AsInteger(); },
          CArgException::eNoValue },
        { &missing, [](const CArgValue& v) { v.GetStringList(); },
          CArgException::eInvalidArg },
        { &missing, [](const CArgValue& v) {
              const_cast<CArgValue&>(v).SetStringList(); },
          CArgException::eInvalidArg },
    };
    for (size_t i = 0;  i < sizeof(access) / sizeof(access[0]);  ++i) {
        const auto& c = access[i];
        // The lambda refers to c of this round, which is fine because code_of() calls it before
        // returning.
        EXPECT_EQ(c.code, code_of([&c] { c.op(*c.value); })) << "case " << i;
    }
    // The table has already shown that this call throws; here the wording is compared, which must
    // name the argument.
    try {
        missing.GetStringList();
    }
    catch (CArgException& e) {
        EXPECT_EQ("Value lists not implemented for this argument: sep", e.GetMsg());
    }

    // A refused secret that is dropped is not written to the log either.
    CD ignore;
    ignore.AddOptionalKey("pin", "v", "", CD::eString,
                          CD::fConfidential | CD::fIgnoreInvalidValue);
    ignore.SetConstraint("pin", new CArgAllow_String(CArgAllow_Symbols::eDigit));
    // Has to be in place before the parse, which posts the warning. Info as post level lets a
    // warning through.
    vorn_test::CDiagCapture capture(eDiag_Info);
    a = s_Parse(ignore, {"-pin-verbatim", "s3cret"});
    // Either outcome is accepted: the argument is not in the set, or it is there without a value.
    EXPECT_FALSE(a->Exist("pin")  &&  (*a)["pin"].HasValue());
    capture.ExpectOne(eDiag_Warning, 102, 22,
                      "Invalid value for argument pin - argument will be ignored.");
}

TEST(ArgConstraints, VerifyAndUsage)
{
    // Accepts a string made of letters alone or of digits alone; the two classes are alternatives,
    // not a union.
    CArgAllow_String alnum(CArgAllow_Symbols::eAlpha);
    alnum.Allow(CArgAllow_Symbols::eDigit);
    // CArgAllow_Symbols is about a single character: "7" passes, while "77" and "" fail.
    // CArgAllow_String accepts the empty string.
    CArgAllow_Symbols digit(CArgAllow_Symbols::eDigit);
    CArgAllow_Int8s one_to_ten(1, 10);
    CArgAllow_Doubles percent(0, 100);
    // Text that is no number at all throws, and a number outside the range just fails. The bounds
    // belong to the range: 0x0A is 10 and 1e2 is 100, and both pass.
    struct { const CArgAllow* allow; const char* text; int result; } verify[] = {
        // 1 passes, 0 fails, -1 throws
        { &alnum, "abc", 1 }, { &alnum, "123", 1 }, { &alnum, "", 1 },
        { &alnum, "a1", 0 },      // one class must cover every character
        { &digit, "7", 1 }, { &digit, "77", 0 }, { &digit, "", 0 },
        { &one_to_ten, "0x0A", 1 }, { &one_to_ten, "0X1", 1 },
        { &one_to_ten, "11", 0 }, { &one_to_ten, "abc", -1 },
        { &percent, "1e2", 1 }, { &percent, "99.5", 1 }, { &percent, "101", 0 },
        { &percent, "1,5", -1 },
    };
    for (const auto& c : verify) {
        int result;
        try {
            result = c.allow->Verify(c.text) ? 1 : 0;
        }
        catch (CStringException&) {
            result = -1;
        }
        EXPECT_EQ(c.result, result) << c.allow->GetUsage() << " / " << c.text;
    }

    // Two ranges, each open at one end, to show that the wording for open ends is not used once
    // there is more than one range.
    CArgAllow_Int8s two_open(INT64_MIN, 0);
    two_open.AllowRange(5, INT64_MAX);
    CArgAllow_Int8s listed(5, 5);
    listed.AllowRange(7, 9);
    // The extreme values of the type stand for an open end: one of them gives "less" or "greater
    // or equal", both give an empty text. For doubles the lower mark is DBL_MIN, which is the
    // smallest positive normal number and not the most negative one. A reversed range is printed
    // as given, "5..1". The local objects are cloned because a CRef needs an object it can own.
    struct { CRef<CArgAllow> allow; const char* usage; } usage[] = {
        { CRef<CArgAllow>(new CArgAllow_Integers(INT_MIN, 100)), "less or equal to 100" },
        { CRef<CArgAllow>(new CArgAllow_Integers(5, INT_MAX)), "greater or equal to 5" },
        { CRef<CArgAllow>(new CArgAllow_Integers(INT_MIN, INT_MAX)), "" },
        { CRef<CArgAllow>(new CArgAllow_Int8s(INT64_MIN, INT64_MAX)), "" },
        { CRef<CArgAllow>(new CArgAllow_Int8s(5, 1)), "5..1" },
        { CRef<CArgAllow>(listed.Clone()), "5, 7..9" },
        // open-end words only for a single range
        { CRef<CArgAllow>(two_open.Clone()),
          "-9223372036854775808..0, 5..9223372036854775807" },
        { CRef<CArgAllow>(new CArgAllow_Doubles(0, 100)), "0..100" },
        { CRef<CArgAllow>(new CArgAllow_Doubles(2.5)), "2.5" },
        { CRef<CArgAllow>(new CArgAllow_Doubles(DBL_MIN, DBL_MAX)), "" },
        { CRef<CArgAllow>(new CArgAllow_Doubles(DBL_MIN, 5)), "less or equal to 5" },
        { CRef<CArgAllow>(new CArgAllow_Doubles(1, DBL_MAX)), "greater or equal to 1" },
    };
    for (const auto& c : usage) {
        EXPECT_EQ(c.usage, c.allow->GetUsage());
    }
}

TEST(ArgConstraints, XmlElementNamesTheRangeKind)
{
    // Integers and Int8s print the same bounds under different element names. The third row goes
    // through Clone(), so the copy has to keep the kind of the original; its single value 3
    // appears as both min and max.
    struct { CRef<CArgAllow> allow; const char* xml; } cases[] = {
        { CRef<CArgAllow>(new CArgAllow_Int8s(1, 2)),
          "<Int8s>\n<min>1</min>\n<max>2</max>\n</Int8s>\n" },
        { CRef<CArgAllow>(new CArgAllow_Integers(1, 2)),
          "<Integers>\n<min>1</min>\n<max>2</max>\n</Integers>\n" },
        { CRef<CArgAllow>(CArgAllow_Integers(3).Clone()),
          "<Integers>\n<min>3</min>\n<max>3</max>\n</Integers>\n" },
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        c.allow->PrintUsageXml(out);
        EXPECT_EQ(c.xml, out.str());
    }
}

TEST(ArgParsing, ExtrasOpeningsAndGroups)
{
    CD extra;
    // Two mandatory and no optional extra arguments: one word is too few, two are accepted.
    extra.AddExtra(2, 0, "two", CD::eString);
    EXPECT_EQ("Too few (1) unnamed positional arguments. Must define at least 2",
              s_ParseError(extra, {"one"}));
    EXPECT_EQ("", s_ParseError(extra, {"one", "two"}));

    CD open;
    open.AddOpening("cmd", "", CD::eString);
    open.AddFlag("v", "");
    // An opening argument takes the first word whatever it looks like, so "-dash" is its value and
    // not an unknown key. Named arguments may follow.
    std::unique_ptr<CArgs> a = s_Parse(open, {"-dash", "-v"});
    EXPECT_EQ("-dash", (*a)["cmd"].AsString());
    EXPECT_EQ("Opening argument not provided: cmd", s_ParseError(open, {}));

    CD usage;
    // Turns an empty command line into a help request, which arrives with the same code as -h.
    usage.PrintUsageIfNoArgs();
    int code = -1;
    EXPECT_EQ("help", s_ParseError(usage, {}, &code));
    EXPECT_EQ(100 + CArgHelpException::eHelp, code);

    CD g;
    g.AddOptionalKey("x", "v", "", CD::eString);
    g.AddOptionalKey("y", "v", "", CD::eString);
    g.AddOptionalKey("z", "v", "", CD::eString);
    CRef<CArgDependencyGroup> grp = CArgDependencyGroup::Create("xyz", "pick");
    // A minimum and a maximum of 1 mean exactly one of the three. The conflict message lists the
    // members that were set, x and y, and the message for none set lists all of them.
    grp->SetMinMembers(1).SetMaxMembers(1).Add("x").Add("y").Add("z");
    g.AddDependencyGroup(grp.GetPointer());
    EXPECT_EQ("Argument conflict: (x, y) may not be specified simultaneously",
              s_ParseError(g, {"-x", "1", "-y", "2"}));
    EXPECT_EQ("Argument has no value: one of (x | y | z) must be specified",
              s_ParseError(g, {}));
    EXPECT_EQ("", s_ParseError(g, {"-z", "3"}));

    CD conflict;
    // "-ab" could mean key a with the value "b" or the flag ab. Both declarations are accepted;
    // the conflict is reported when something is parsed, even an empty line.
    conflict.AddOptionalKey("a", "v", "", CD::eString, CD::fOptionalSeparator);
    conflict.AddFlag("ab", "");
    EXPECT_NE(std::string::npos,
              s_ParseError(conflict, {}).find("'a' argument allowed to contain no"
                                              " separator conflicts with 'ab'"));
    CD bad_default;
    // A default that does not fit its type, such as "abc" for an integer, is also found at the
    // parse and not at the declaration.
    bad_default.AddDefaultKey("n", "v", "", CD::eInteger, "abc");
    bad_default.AddDefaultKey("f", "v", "", CD::eInputFile, "/no/such/file");
    EXPECT_EQ("Invalid default argument value", s_ParseError(bad_default, {}));
}

TEST(ArgValues, OutputFiles)
{
    char tmpl[] = "/tmp/vorn_args_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    std::string dir = tmpl;
    CD d;
    d.AddOptionalKey("out", "f", "", CD::eOutputFile);
    d.AddOptionalKey("nc", "f", "", CD::eOutputFile, CD::fNoCreate);
    d.AddOptionalKey("mk", "f", "", CD::eOutputFile, CD::fCreatePath);
    d.AddOptionalKey("dir", "d", "", CD::eDirectory, CD::fCreatePath);
    // Parsing the paths does not open or create anything for these keys; that is left to the
    // accessors below.
    std::unique_ptr<CArgs> a = s_Parse(d, {"-out", dir + "/o.txt", "-nc",
                                           dir + "/missing", "-mk",
                                           dir + "/sub/dir/f.txt", "-dir",
                                           dir + "/made/here"});
    EXPECT_FALSE(CDir(dir + "/made/here").Exists());   // made on use only
    EXPECT_TRUE((*a)["dir"].AsDirectory().Exists());
    std::ostream& os = (*a)["out"].AsOutputFile();
    os << "data";
    // Repeated calls return the same open stream. The following call with fTruncate empties the
    // file again, so "data" is gone when the size is checked at the end.
    EXPECT_EQ(&os, &(*a)["out"].AsOutputFile());
    (*a)["out"].AsOutputFile(CD::fTruncate);
    (*a)["out"].CloseFile();
    // fNoCreate refuses a file that does not exist. The mk key after it goes the other way and
    // creates the missing directories sub/dir first.
    EXPECT_THROW((*a)["nc"].AsOutputFile(), CArgException);
    (*a)["mk"].AsOutputFile() << "x";
    (*a)["mk"].CloseFile();
    std::unique_ptr<CArgs> dash = s_Parse(d, {"-out", "-"});
    // A single dash stands for standard output, so the very object std::cout is returned.
    EXPECT_EQ(&std::cout, &(*dash)["out"].AsOutputFile());
    // The shell checks that f.txt was made and that o.txt holds no data, then removes the
    // directory. As the steps are joined by &&, a failed check leaves the files in place to look
    // at.
    EXPECT_EQ(0, std::system(("test -f " + dir + "/sub/dir/f.txt && test ! -s "
                              + dir + "/o.txt && rm -rf " + dir).c_str()));
}

TEST(ArgUsage, TextAndXml)
{
    CD d;
    d.SetUsageContext("prog", "");
    std::string s;
    d.PrintUsage(s);
    // An empty description is printed as "-- none", and the short usage ends with a pointer to
    // -help.
    EXPECT_EQ("USAGE\n  prog [-h] [-help] [-xmlhelp]\n\nDESCRIPTION    -- none\n\n"
              "Use '-help' to print detailed descriptions of command line arguments\n",
              s);

    d.SetUsageContext("prog", "Finds things.");
    d.AddDefaultKey("db", "name", "The database", CD::eString, "nr");
    d.AddAlias("d", "db");
    d.AddOptionalKey("hidden", "v", "", CD::eString, CD::fHidden);
    d.AddDefaultKey("num", "num", "How many", CD::eInteger, "10", CD::fAllowMultiple);
    d.SetConstraint("num", new CArgAllow_Integers(1, 100));
    d.SetCurrentGroup("Output");
    // The last argument is the value the flag gets when it is present, here false; the text and
    // the XML both have to say so.
    d.AddFlag("quiet", "Say nothing", false);
    // One mandatory and two optional extras. The usage text gives the total, "no more than 3",
    // while the XML gives the optional count alone, 2.
    d.AddExtra(1, 2, "Files", CD::eString);
    s.clear();
    // The second argument asks for the detailed form, which adds comments, defaults and groups.
    // The hidden key is left out even there.
    d.PrintUsage(s, true);
    EXPECT_EQ(std::string::npos, s.find("hidden"));
    EXPECT_NE(std::string::npos, s.find(" -db, -d <String>\n   The database\n"
                                        "   Default = `nr'\n")) << s;
    EXPECT_NE(std::string::npos, s.find(" *** Output\n -quiet\n   Say nothing\n"
                                        "   When the flag is present, its value is FALSE"))
        << s;
    EXPECT_NE(std::string::npos, s.find("   NOTE:  Specify at least 1, and no more"
                                        " than 3 arguments in \"....\"")) << s;

    std::ostringstream xml;
    d.PrintUsageXml(xml);
    std::string x = xml.str();
    // The whole element is compared, so the order of its parts counts too: description, synopsis,
    // constraint, flags, default. A key with a default is marked as optional.
    EXPECT_NE(std::string::npos, x.find("<key name=\"num\" type=\"Integer\" optional=\"true\">\n"
        "<description>How many</description>\n<synopsis>num</synopsis>\n"
        "<constraint>\n<description>1..100</description>\n<Integers>\n<min>1</min>\n"
        "<max>100</max>\n</Integers>\n</constraint>\n<flags><allowMultiple/></flags>\n"
        "<default>10</default>\n</key>")) << x;
    EXPECT_NE(std::string::npos, x.find("<alias>d</alias>"));
    EXPECT_NE(std::string::npos, x.find("<min_occurs>1</min_occurs>\n"
                                        "<max_occurs>2</max_occurs>"));
    EXPECT_NE(std::string::npos, x.find("<setvalue>false</setvalue>"));

    vorn_test::CDiagCapture capture(eDiag_Info);
    // A width below the minimum is raised to 30 with a warning. The capture starts just before, so
    // it sees the posts of this call alone.
    d.SetUsageContext("prog", "", false, 20);
    capture.ExpectOne(eDiag_Warning, 102, 23,
                      "CArgDescriptions::SetUsageContext() -- usage_width=20"
                      " adjusted to 30");
}

TEST(CommandArgs, CommandsAliasesAndUsage)
{
    // Builds the same two commands for each set of flags. The descriptions of the commands are
    // passed as plain pointers and are not deleted here.
    auto make = [](CCommandArgDescriptions::TCommandArgFlags flags) {
        std::unique_ptr<CCommandArgDescriptions> c(
            new CCommandArgDescriptions(true, nullptr, flags));
        c->SetUsageContext("tool", "A tool");
        CD* list = new CD;
        list->SetUsageContext("list", "List things");
        list->AddFlag("all", "everything");
        c->AddCommand("list", list);
        CD* load = new CD;
        load->SetUsageContext("load", "Load things");
        load->AddKey("file", "name", "what", CD::eString);
        c->AddCommand("load", load, "ld");
        return c;
    };
    std::unique_ptr<CCommandArgDescriptions> c = make(0);
    // A beginning is enough if it fits one command: "lo" can only be load. "l" fits both list and
    // load, so the result is empty, and parsing it below gives "not recognized".
    EXPECT_EQ("load", c->x_IdentifyCommand("lo"));
    EXPECT_EQ("load", c->x_IdentifyCommand("ld"));
    EXPECT_EQ("", c->x_IdentifyCommand("l"));
    std::unique_ptr<CArgs> a = s_Parse(*c, {"ld", "-file", "x"});
    // GetCommand() returns the full name even though the alias "ld" was typed.
    EXPECT_EQ("load", a->GetCommand());
    EXPECT_EQ("x", (*a)["file"].AsString());
    EXPECT_EQ("Command is required", s_ParseError(*c, {}));
    EXPECT_EQ("Command not recognized: l", s_ParseError(*c, {"l"}));
    int code = -1;
    EXPECT_EQ("help", s_ParseError(*c, {"-help", "list"}, &code));
    EXPECT_EQ(100 + CArgHelpException::eHelpFull, code);
    // A name made of spaces is no name.
    EXPECT_THROW(c->AddCommand("  ", new CD), CArgException);

    std::string usage;
    c->PrintUsage(usage);   // the last parse chose no command
    EXPECT_NE(std::string::npos, usage.find("  tool <command> [options]\n")) << usage;
    EXPECT_NE(std::string::npos, usage.find("AVAILABLE COMMANDS:\n"
                                            "  list       - List things\n"
                                            "  load (ld)  - Load things\n")) << usage;

    // With fCommandOptional the outer description can be used by itself: "-v" is parsed as its own
    // flag, and the command stays empty. The same empty line of commands was an error for the set
    // built with 0.
    std::unique_ptr<CCommandArgDescriptions> opt =
        make(CCommandArgDescriptions::fCommandOptional);
    opt->AddFlag("v", "own flag");
    a = s_Parse(*opt, {"-v"});
    EXPECT_EQ("", a->GetCommand());
    EXPECT_TRUE((*a)["v"].AsBoolean());

    std::ostringstream xml;
    c->PrintUsageXml(xml);
    EXPECT_NE(std::string::npos, xml.str().find("<command>\n<name>list</name>\n<arguments>"))
        << xml.str();
    // A new CD declares help flags by default; this checks that the arguments of load do not open
    // with one.
    EXPECT_EQ(std::string::npos, xml.str().find("<command>\n<name>load</name>\n"
                                                "<arguments>\n<flag name=\"help\""));
}

TEST(ArgUsage, DependencyGroups)
{
    // The rule depends on the limits and the number of members. A maximum of 0 sets no limit, so
    // two members give "0 to 2". A maximum equal to the member count adds nothing, hence 1 and 3
    // for three members read "at least 1". With a minimum of 2 for two members just "exactly 2" is
    // left.
    struct { std::vector<std::string> members; size_t min, max; const char* rule; } rules[] = {
        { {"query", "subject"}, 0, 0, "in which 0 to 2 elements must be set" },
        { {"query", "subject"}, 1, 0, "in which at least 1 element must be set" },
        { {"a", "b", "c"}, 1, 3, "in which at least 1 element must be set" },
        { {"query", "subject"}, 1, 1, "in which exactly 1 element must be set" },
        { {"query", "subject"}, 2, 0, "in which exactly 2 elements must be set" },
        { {"a", "b", "c"}, 0, 1, "in which no more than 1 element must be set" },
        { {"a", "b", "c"}, 1, 2, "in which 1 to 2 elements must be set" },
    };
    for (const auto& c : rules) {
        CRef<CArgDependencyGroup> g = CArgDependencyGroup::Create("input", "");
        g->SetMinMembers(c.min).SetMaxMembers(c.max);
        for (const std::string& m : c.members) g->Add(m);
        std::list<std::string> lines;
        g->PrintUsage(lines, 0);
        // A blank line, the members and the rule; the empty description adds no line of its own.
        ASSERT_EQ(3u, lines.size());
        EXPECT_EQ(c.rule, lines.back()) << c.min << " " << c.max;
    }

    // A group can be a member of another and counts as one element there: query, subject and this
    // one make "0 to 3". Its name contains an ampersand to test the escaping in the XML.
    CRef<CArgDependencyGroup> inner = CArgDependencyGroup::Create("in & out", "");
    inner->Add("o");
    CRef<CArgDependencyGroup> g = CArgDependencyGroup::Create("input", "<q>");
    g->Add("query", CArgDependencyGroup::eInstantSet).Add("subject")
      .Add(inner.GetPointer(), CArgDependencyGroup::eInstantSet);
    std::list<std::string> lines;
    g->PrintUsage(lines, 0);
    // The names are not escaped in the plain text. The inner group follows after a blank line,
    // indented by two spaces.
    EXPECT_EQ(std::list<std::string>({"", "input: {in & out,query,subject}", "<q>",
        "in which 0 to 3 elements must be set", "Instant set: in & out,query", "",
        "  in & out: {o}", "  in which 0 to 1 element must be set"}), lines);

    std::ostringstream xml;
    g->PrintUsageXml(xml);
    // The XML states the limits as they were set, so maxmembers is 0 where the text says 3.
    // Members added with eInstantSet carry the attribute, and the inner group is written in full
    // inside the outer one.
    EXPECT_EQ("<dependencygroup>\n<name>input</name>\n<description>&lt;q&gt;</description>\n"
              "<group instantset=\"true\">in &amp; out</group>\n"
              "<argument instantset=\"true\">query</argument>\n"
              "<argument>subject</argument>\n"
              "<minmembers>0</minmembers>\n<maxmembers>0</maxmembers>\n"
              "<dependencygroup>\n<name>in &amp; out</name>\n<description></description>\n"
              "<argument>o</argument>\n<minmembers>0</minmembers>\n"
              "<maxmembers>0</maxmembers>\n</dependencygroup>\n</dependencygroup>\n",
              xml.str());

    // The XML writer sends UTF-8: a Latin-1 comment is converted, then escaped.
    CD d;
    // \xe9 is an e with an acute accent in Latin-1 and two bytes in UTF-8, c3 a9. The space behind
    // it also ends the escape, which would otherwise take in any hexadecimal digit that follows.
    d.AddFlag("cafe", "caf\xe9 <&>\t");
    std::ostringstream out;
    d.PrintUsageXml(out);
    EXPECT_NE(std::string::npos, out.str().find(
        "<description>caf\xc3\xa9 &lt;&amp;&gt;&#x9;</description>")) << out.str();

    // A text of no known encoding stops the document, which is still closed.
    d.AddFlag("odd", "\x81\x8d\x8f");
    std::ostringstream cut;
    EXPECT_THROW(d.PrintUsageXml(cut), CStringException);
    // The output stops inside the element of the odd flag, whose end tag is missing, and the end
    // tag of the root follows directly.
    EXPECT_NE(std::string::npos, cut.str().find("<flag name=\"odd\" optional=\"true\">\n"
                                                 "</vorn_application>"));
    const std::string tail = "</vorn_application>\n";
    // Must stop the test if it fails: with a shorter output the unsigned subtraction below would
    // wrap to a huge position.
    ASSERT_LT(tail.size(), cut.str().size());
    EXPECT_EQ(tail, cut.str().substr(cut.str().size() - tail.size()));
}
