// Error-code explanations: the message file and what the writers add.

#include "diag_test_util.hpp"

#include <corelib/vorndiag.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using vorn_test::CDiagCapture;

namespace {
// Feeds one message file, with good and bad entries, to CDiagErrCodeInfo and checks both the
// descriptions it yields and the use the message writers make of them. A "$$" line opens a code
// and a "$^" line a subcode under it; the lines that follow are the explanation. The reports
// expected by the first test name lines of this text by number, so adding or removing a line here
// shifts them.
const char* const kFile =
    "# explanations\n"
    "$$ NO_DATA, 12, Error : Data not found\n"
    "Explanation text,\n"
    "\n"
    "possibly on several lines.\n"
    "$^ NO_FILE, 3 : File is missing\n"
    "$^ NO_ACCESS, 4, Warning : Access denied\n"
    "$^ BAD_SEV, 5, Loud : Odd severity\n"
    "$$ X : text\n"
    "ignored explanation\n"
    "$$ Y, twelve : not a number\n"
    "$$ LAST, 20, Critical : Last one\n"
    "no line feed at the end";
} // namespace

TEST(DiagErrCode, MessageFile)
{
    CDiagCapture cap(eDiag_Info);
    CDiagErrCodeInfo info;
    std::istringstream in(kFile);
    // Bad entries do not make the read fail: it returns true and the three faulty lines are only
    // reported.
    EXPECT_TRUE(info.Read(in));
    SDiagErrCodeDescription d;
    ASSERT_TRUE(info.GetDescription(ErrCode(12, 0), &d));
    EXPECT_EQ("Data not found", d.m_Message);
    // The empty line between the two explanation lines is dropped, and no line feed is left at the
    // end.
    EXPECT_EQ("Explanation text,\npossibly on several lines.", d.m_Explanation);
    EXPECT_EQ(eDiag_Error, d.m_Severity);
    ASSERT_TRUE(info.GetDescription(ErrCode(12, 3), &d));
    EXPECT_EQ("File is missing", d.m_Message);
    EXPECT_EQ("", d.m_Explanation);
    EXPECT_EQ(eDiag_Error, d.m_Severity);          // from the code line
    ASSERT_TRUE(info.GetDescription(ErrCode(12, 4), &d));
    EXPECT_EQ(eDiag_Warning, d.m_Severity);
    ASSERT_TRUE(info.GetDescription(ErrCode(12, 5), &d));
    EXPECT_EQ(eDiag_Error, d.m_Severity);          // bad severity: inherited
    ASSERT_TRUE(info.GetDescription(ErrCode(20, 0), &d));
    // The final line counts as explanation even though the input stops without a line feed.
    EXPECT_EQ("no line feed at the end", d.m_Explanation);
    // With a null description the call only answers whether the code is known.
    EXPECT_FALSE(info.GetDescription(ErrCode(12, 9), 0));
    EXPECT_FALSE(info.Read("/nonexistent/messages.txt"));

    std::vector<std::pair<int, string>> reports;
    for (const auto& p : cap.Posted()) {
        reports.push_back(std::make_pair(p.err_subcode, p.text));
    }
    ASSERT_EQ(3u, reports.size());
    EXPECT_EQ(12, reports[0].first);
    EXPECT_EQ("Error message file parsing: Incorrect severity level in the verbose "
              "message file, line 8", reports[0].second);
    EXPECT_EQ(11, reports[1].first);
    EXPECT_EQ("Error message file parsing: Incorrect file format , line 9",
              reports[1].second);
    EXPECT_EQ(13, reports[2].first);
    EXPECT_EQ(0u, reports[2].second.find("Error message file parsing: "));
    EXPECT_NE(string::npos, reports[2].second.find(", line 11"));
}

TEST(DiagErrCode, WritersAddTheExplanation)
{
    CDiagCapture cap(eDiag_Info);
    CDiagErrCodeInfo* info = new CDiagErrCodeInfo;
    std::istringstream in(kFile);
    info->Read(in);
    // Ownership passes on here, so the test must not delete info.
    SetDiagErrCodeInfo(info, true);
    EXPECT_TRUE(IsSetDiagErrCodeInfo());

    string text = "lookup failed";
    // Posted as Info with code 12.4, whose entry says Warning; ePostFlag_ErrCodeUseSeverity lets
    // the entry win.
    SDiagMessage m(eDiag_Info, text.data(), text.size(), "src/a/b.cpp", 7,
                   ePostFlag_Severity | ePostFlag_ErrorId | ePostFlag_ErrCodeMessage
                   | ePostFlag_ErrCodeExplanation | ePostFlag_ErrCodeUseSeverity,
                   0, 12, 4);
    std::ostringstream old_line;
    m.x_OldWrite(old_line, SDiagMessage::fWrite_NoEndOfLine);
    // The entry for 12.4 has a message but no explanation, so nothing follows "Access denied".
    EXPECT_EQ("Warning: (12.4) lookup failed\nAccess denied",
              old_line.str());
    // Writing changes the message itself, not just the output: its severity is now the entry's.
    EXPECT_EQ(eDiag_Warning, m.m_Severity);

    SDiagMessage n(eDiag_Info, text.data(), text.size(), "src/a/b.cpp", 7,
                   ePostFlag_ErrCodeMessage | ePostFlag_ErrCodeExplanation
                   | ePostFlag_ErrCodeUseSeverity, 0, 12, 0);
    std::ostringstream new_line;
    n.x_NewWrite(new_line, SDiagMessage::fWrite_NoPrefix | SDiagMessage::fWrite_NoEndOfLine);
    // This format keeps everything on one line: the line feed inside the explanation becomes "\v",
    // as do the breaks before the added parts. The severity is that of entry 12.0, Error.
    EXPECT_EQ("Error: (12.0) \"b.cpp\", line 7: UNK_FUNC --- lookup failed"
              "\vData not found \vExplanation text,\vpossibly on several lines.",
              new_line.str());
}
