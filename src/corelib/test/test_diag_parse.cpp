// Encoding of application-log pairs and reading log lines back.

#include "vorndiag_data.hpp"
#include "diag_test_util.hpp"

#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

using namespace vorn;

namespace {

string Decode(const char* text, IStringDecoder::EStringType type, size_t* err_pos = 0,
              string* err = 0)
{
    try {
        return CExtraDecoder().Decode(text, type);
    }
    catch (const CStringException& e) {
        if (err_pos) *err_pos = e.GetPos();
        if (err) *err = e.GetMsg();
        return "<error>";
    }
}

SDiagMessage::TExtraArgs Pairs(const char* text, bool* ok = 0)
{
    SDiagMessage msg(string(), nullptr);
    bool r = msg.x_ParseExtraArgs(text, 0);
    if (ok) *ok = r;
    return msg.m_ExtraPairs;
}

// A fully populated record written as a new-format line.
string WrittenLine(TDiagPostFlags flags, const char* text, int code, int subcode,
                   const char* err_text = nullptr)
{
    SDiagMessage m(eDiag_Warning, text, strlen(text), "src/util/worker.cpp", 120,
                   flags, nullptr, code, subcode, err_text, nullptr, "CWorker", "Run");
    m.m_Pid = 4321;
    m.m_Tid = 17;
    m.m_RequestId = 9;
    m.m_ProcessPostNumber = 55;
    m.m_ThreadPostNumber = 6;
    m.SetFormat(SDiagMessage::eFormat_New);
    string line;
    m.Write(line, SDiagMessage::fWrite_NoEndOfLine);
    return line;
}

} // namespace

TEST(DiagExtra, Encoding)
{
    CExtraEncoder checked(false), unchecked(true);
    EXPECT_EQ("a[INVALID_TALLOG_SYMBOL:%20]b", checked.Encode("a b", CExtraEncoder::eName));
    EXPECT_EQ("a+b", unchecked.Encode("a b", CExtraEncoder::eName));
    EXPECT_EQ("%25%26%2B%3D%0A%FF%7F", checked.Encode("%&+=\n\xff\x7f",
                                                     CExtraEncoder::eValue));
    EXPECT_EQ("x:/y~", checked.Encode("x:/y~", CExtraEncoder::eName));

    SDiagMessage m(string(), nullptr);
    m.m_ExtraPairs.push_back(SDiagMessage::TExtraArg("time", "1 2"));
    m.m_ExtraPairs.push_back(SDiagMessage::TExtraArg("q&a", "x=y"));
    EXPECT_EQ("time=1+2&q[INVALID_TALLOG_SYMBOL:%26]a=x%3Dy", m.FormatExtraMessage());
    m.SetAllowBadExtraNames(true);
    EXPECT_EQ("time=1+2&q%26a=x%3Dy", m.FormatExtraMessage());
}

TEST(DiagExtra, Decoding)
{
    const auto kName = IStringDecoder::eName;
    const auto kValue = IStringDecoder::eValue;
    EXPECT_EQ("A", Decode("%41", kName));
    EXPECT_EQ("\xff", Decode("%fF", kValue));
    EXPECT_EQ("a b", Decode("a+b", kValue));
    EXPECT_EQ("", Decode("", kValue));

    struct {
        const char* text;
        size_t      pos;
        const char* error;
    } cases[] = {
        { "",       0, "Empty name in extra-arg" },
        { "ab%4",   2, "Inavild char in extra arg" },
        { "ab%",    2, "Inavild char in extra arg" },
        { "%4g",    0, "Inavild char in extra arg" },
        { "x=y",    2, "Unencoded special char in extra arg" },
        { "a b",    2, "Unencoded special char in extra arg" },
        { "a\x80",  2, "Unencoded special char in extra arg" },
    };
    for (const auto& c : cases) {
        size_t pos = 99;
        string err;
        EXPECT_EQ("<error>", Decode(c.text, kName, &pos, &err)) << c.text;
        EXPECT_EQ(c.pos, pos) << c.text;
        EXPECT_EQ(c.error, err) << c.text;
    }

    // every byte survives an encode and decode
    string all;
    for (int c = 0;  c < 256;  ++c) all += (char)c;
    EXPECT_EQ(all, Decode(CExtraEncoder().Encode(all, CExtraEncoder::eValue).c_str(),
                          kValue));
}

TEST(DiagExtra, PairParsing)
{
    typedef SDiagMessage::TExtraArgs TArgs;
    typedef SDiagMessage::TExtraArg  TArg;
    EXPECT_EQ((TArgs{ TArg("a", "1"), TArg("b", "2") }), Pairs("&&a=1&&b=2&&"));
    EXPECT_EQ((TArgs{ TArg("a b", "x&y"), TArg("k", "") }), Pairs("a+b=x%26y&k"));
    bool ok = true;
    EXPECT_TRUE(Pairs("a", &ok).empty());
    EXPECT_FALSE(ok);
    // a raw '=' in a value: the whole rest is one pair, its value raw
    EXPECT_EQ((TArgs{ TArg("a", "b=c&d=%zz") }), Pairs("a=b=c&d=%zz", &ok));
    EXPECT_TRUE(ok);
    Pairs("a b=1&x", &ok);
    EXPECT_FALSE(ok);

    SDiagMessage typed(string(), nullptr);
    EXPECT_TRUE(typed.x_ParseExtraArgs("x=1&VORNEXTRATYPE=t", 0));
    EXPECT_TRUE(typed.m_ExtraIsTyped);
}

TEST(DiagParse, WrittenLineReadsBack)
{
    string line = WrittenLine(0, "first\nsecond", 305, 12);
    bool ok = false;
    SDiagMessage m(line, &ok);
    ASSERT_TRUE(ok) << line;
    EXPECT_EQ(SDiagMessage::eFormat_New, m.GetFormat());
    EXPECT_EQ(eDiag_Warning, m.m_Severity);
    EXPECT_EQ(4321u, m.m_Pid);
    EXPECT_EQ(17u, m.m_Tid);
    EXPECT_EQ(9u, m.m_RequestId);
    EXPECT_EQ(55u, m.m_ProcessPostNumber);
    EXPECT_EQ(6u, m.m_ThreadPostNumber);
    EXPECT_EQ(GetDiagContext().GetUID(), m.GetUID());
    EXPECT_EQ(GetDiagContext().GetEncodedHost(), m.GetHost());
    EXPECT_EQ("", m.GetClient());
    EXPECT_EQ(305, m.m_ErrCode);
    EXPECT_EQ(12, m.m_ErrSubCode);
    EXPECT_EQ(nullptr, m.m_ErrText);
    EXPECT_STREQ("UTIL", m.m_Module);
    EXPECT_STREQ("worker.cpp", m.m_File);
    EXPECT_EQ(120u, m.m_Line);
    EXPECT_STREQ("CWorker", m.m_Class);
    EXPECT_STREQ("Run", m.m_Function);
    // newlines stay escaped
    EXPECT_EQ("first\vsecond", string(m.m_Text, m.m_TextLength));
}

TEST(DiagParse, LineVariants)
{
    // error text in the module part, with blanks inside the brackets
    {
        SDiagMessage m(WrittenLine(0, "t", 0, 0, "CX::eY (a b)"), nullptr);
        EXPECT_STREQ("UTIL", m.m_Module);
        EXPECT_STREQ("CX::eY (a b)", m.m_ErrText);
        EXPECT_STREQ("CWorker", m.m_Class);
        EXPECT_EQ("t", string(m.m_Text, m.m_TextLength));
    }
    // a note, and the long file name
    {
        SDiagMessage m(WrittenLine(ePostFlag_IsNote | ePostFlag_LongFileName, "n", 0, 0),
                       nullptr);
        EXPECT_EQ(eDiag_Warning, m.m_Severity);
        EXPECT_TRUE(m.m_Flags & ePostFlag_IsNote);
        EXPECT_STREQ("src/util/worker.cpp", m.m_File);
    }
    // no separator: the location is one word
    {
        bool ok = false;
        SDiagMessage m(WrittenLine(ePostFlag_OmitSeparator, "a b", 0, 0), &ok);
        ASSERT_TRUE(ok);
        EXPECT_STREQ("Run", m.m_Function);
        EXPECT_EQ("a b", string(m.m_Text, m.m_TextLength));
    }
    const string prefix = "00012/003/0004/RB 0123456789ABCDEF 0001/0002 "
                          "2024-02-03T04:05:06.123456 h c s a ";
    struct {
        string      line;
        bool        ok;
    } cases[] = {
        { prefix + "Error: M \"f.cpp\", line 3: UNK_FUNC --- x", true },
        { prefix + "Error: M \"f.cpp\", line 3: C::Func --- x", false },   // no "()"
        { prefix + "Error: M \"f.cpp\" line 3: UNK_FUNC --- x", false },
        { prefix + "Bogus: text", false },
        // a location that ends the line leaves no place for the text
        { prefix + "Error: M \"f.cpp\", line 3: C::", false },
        { prefix + "Error: M C::Run()", false },
        { prefix + "Error: M UNK_FUNC", false },
        { prefix + "Error: M C::Run() ", true },
        { prefix + "start", true },
        { prefix + "nonsense", false },
        { "00012/003/0004/ 0123456789ABCDEF 0001/0002 2024-02-03T04:05:06 h c s a start",
          false },                                            // no state code
        { "00012/003/0004 0123456789ABCDEF 0001/0002 2024/02/03:04:05:06 h c s a stop",
          true },                                             // old time, no state
        { "00012/003/0004 0123456789ABCDE 0001/0002 2024-02-03T04:05:06 h c s a stop",
          false },                                            // short UID
        { "00012/003/0004 0123456789ABCDEF 0001/0002 2024-02-03T04:05:06.123456GMT h c s a stop",
          true },                                             // the writer's UTC stamp
        { "00012/003/0004 0123456789ABCDEF 0001/0002 2024-99-03T04:05:06 h c s a stop",
          false },
        { "", false },
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        SDiagMessage m(c.line, &ok);
        EXPECT_EQ(c.ok, ok) << c.line;
    }
}

TEST(DiagParse, EventLines)
{
    const string prefix = "00012/003/0004/R  0123456789ABCDEF 0001/0002 "
                          "2024-02-03T04:05:06.123456 UNK_HOST UNK_CLIENT s app ";
    {
        SDiagMessage m(prefix + "extra         a=1&b=x+y", nullptr);
        EXPECT_EQ(SDiagMessage::eEvent_Extra, m.m_Event);
        EXPECT_TRUE(m.m_Flags & ePostFlag_ApplicationLog);
        EXPECT_EQ(eAppState_RequestRunning, m.GetAppState());
        EXPECT_EQ("", m.GetHost());
        EXPECT_EQ(2u, m.m_ExtraPairs.size());
        EXPECT_EQ(0u, m.m_TextLength);
    }
    {
        SDiagMessage m(prefix + "perf          0 1.5 res=ok", nullptr);
        EXPECT_EQ(SDiagMessage::eEvent_Perf, m.m_Event);
        EXPECT_EQ("0 1.5", string(m.m_Text, m.m_TextLength));
        ASSERT_EQ(1u, m.m_ExtraPairs.size());
        EXPECT_EQ("ok", m.m_ExtraPairs.front().second);
    }
    {
        SDiagMessage m(prefix + "perf          0 1.5", nullptr);
        EXPECT_EQ("0 1.5", string(m.m_Text, m.m_TextLength));
        EXPECT_TRUE(m.m_ExtraPairs.empty());
    }
    {
        SDiagMessage m(prefix + "request-stop  200 0.1", nullptr);
        EXPECT_EQ(SDiagMessage::eEvent_RequestStop, m.m_Event);
        EXPECT_EQ("200 0.1", string(m.m_Text, m.m_TextLength));
    }
}

namespace {
struct SCollect : public INextDiagMessage
{
    std::vector<string> texts;
    void operator()(SDiagMessage& msg) override
    {
        texts.push_back(string(msg.m_Text ? msg.m_Text : "", msg.m_TextLength));
    }
};
} // namespace

TEST(DiagParse, Stream)
{
    string first = WrittenLine(0, "one", 0, 0);
    string second = WrittenLine(0, "two", 0, 0);
    std::istringstream in(first + "\ncontinued\n\n" + second + "\n");
    SCollect got;
    {
        vorn_test::CDiagCapture cap;
        SDiagMessage::ParseDiagStream(in, got);
        EXPECT_TRUE(cap.Posted().empty());
    }
    EXPECT_EQ((std::vector<string>{ "one\ncontinued", "two" }), got.texts);

    // garbage before any message is reported, then reading goes on
    std::istringstream bad("garbage\n" + first + "\n");
    SCollect got2;
    {
        vorn_test::CDiagCapture cap;
        SDiagMessage::ParseDiagStream(bad, got2);
        cap.ExpectOne(eDiag_Error, 107, 20, "Failed to parse message: garbage");
    }
    EXPECT_EQ((std::vector<string>{ "one" }), got2.texts);
}
