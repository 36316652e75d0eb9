// Line problems, their renderings, and the storing listeners.

#include <objtools/readers/line_error.hpp>
#include <objtools/readers/message_listener.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks how a line problem becomes text and how listeners store it. The same data reaches the
// tests as a plain CLineError or as a throwable CObjReaderLineException; both answer ProblemStr
// and Message, but they differ in when a custom message wins over the text looked up from the
// problem code. The later tests hand both kinds to storing listeners and read back counts, copies,
// progress XML and posted diagnostics.
TEST(LineError, ProblemTexts)
{
    // Codes are plain ints so that values outside the known set can be cast too: 0 and 41 sit just
    // beyond the ends, 33 and 34 fall in a gap, and all four must give the fallback text.
    const struct { int code; const char* text; } cases[] = {
        {0, "Unknown problem"},
        {1, "Unset"},
        {14, "Bad track line: Expected \"track key1=value1 key2=value2 ...\""},
        {23, "Invalid residue(s)"},
        {32, "An invalid residue has been ignored"},
        {33, "Unknown problem"},
        {34, "Unknown problem"},
        {35, "Invalid qualifier for feature"},
        {39, "Just a progress info message (no error)"},
        {40, "General parsing error"},
        {41, "Unknown problem"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, ILineError::ProblemStr(ILineError::EProblem(c.code))) << c.code;
    }
}

TEST(LineError, ProblemStrPrefersTheMessage)
{
    // A plain problem shows its message only for the catch-all code.
    EXPECT_EQ("custom", CLineError(ILineError::eProblem_GeneralParsingError, eDiag_Error, "",
                                   1, "", "", "", "custom").ProblemStr());
    EXPECT_EQ("Invalid residue(s)", CLineError(ILineError::eProblem_InvalidResidue, eDiag_Error,
                                               "", 1, "", "", "", "custom").ProblemStr());
    EXPECT_EQ("General parsing error",
              CLineError(ILineError::eProblem_GeneralParsingError, eDiag_Error, "", 1)
                  .ProblemStr());
    // An exception shows its message whatever the code.
    CObjReaderLineException ex(eDiag_Warning, 3, "custom", ILineError::eProblem_InvalidResidue);
    EXPECT_EQ("custom", ex.ProblemStr());
    // With text of its own an exception's Message() returns just that; with empty text it composes
    // the full sentence, as the next test shows.
    EXPECT_EQ("custom", ex.Message());
}

TEST(LineError, ComposedMessage)
{
    CLineError err(ILineError::eProblem_InvalidResidue, eDiag_Warning, "lcl|x", 12);
    EXPECT_EQ("On SeqId 'lcl|x', line 12, severity Warning: 'Invalid residue(s)'", err.Message());
    // The empty message makes the exception compose its sentence from the code and the fields.
    // Feature, qualifier and other-line parts appear only when filled, which is why the sentence
    // above stops after the problem.
    CObjReaderLineException ex(eDiag_Error, 7, "", ILineError::eProblem_BadQualifierValue,
                               "id", "gene", "note", "v<1", CObjReaderParseException::eFormat,
                               {4, 5});
    EXPECT_EQ("On SeqId 'id', line 7, severity Error: 'Qualifier had bad value', with feature "
              "name 'gene', with qualifier name 'note', with qualifier value 'v<1', with other "
              "possibly relevant line(s): 4 5", ex.Message());
}

TEST(LineError, DumpAndXml)
{
    std::ostringstream dump;
    CLineError(ILineError::eProblem_Unset, eDiag_Error, "", 9).Dump(dump);
    // Labels are padded so that values start after 16 characters, the empty SeqId gets no row, and
    // a blank line ends the record.
    EXPECT_EQ("                Error:\nProblem:        Unset\nLine:           9\n\n", dump.str());

    std::ostringstream xml;
    // The catch-all code lets the message fill the problem attribute, so one call covers the
    // escaping of both '<' and '&'.
    CLineError(ILineError::eProblem_GeneralParsingError, eDiag_Warning, "a&b", 2, "", "", "",
               "x < y", {8}).DumpAsXML(xml);
    EXPECT_EQ("<message severity=\"Warning\" problem=\"x &lt; y\" seqid=\"a&amp;b\" line=\"2\" >"
              "<other_line>8</other_line></message>\n", xml.str());
}

TEST(LineError, ThrownAsParseException)
{
    std::unique_ptr<CObjReaderLineException> err(CObjReaderLineException::Create(
        eDiag_Warning, 17, "bad thing", ILineError::eProblem_GeneralParsingError, "", "", "",
        "", CObjReaderParseException::eNoIDs));
    try {
        err->Throw();
        FAIL() << "not thrown";
    } catch (const CObjReaderParseException& e) {
        EXPECT_EQ("bad thing", e.GetMsg());
        EXPECT_EQ(eDiag_Warning, e.GetSeverity());
        EXPECT_EQ(17u, e.GetPos());
        // The code name reads eInvalid although the exception was made with eNoIDs; the code
        // passed to Create comes back through RawCode.
        EXPECT_STREQ("eInvalid", e.GetErrCodeString());
        // This cast succeeds only if the thrown object kept its full type, so it catches a Throw
        // that slices it down to the parse exception.
        const ILineError* line = dynamic_cast<const ILineError*>(&e);
        ASSERT_NE(nullptr, line);
        EXPECT_EQ(CObjReaderParseException::eNoIDs,
                  dynamic_cast<const CObjReaderLineException&>(e).RawCode());
    }
}

TEST(LineError, InterfaceCloneFails)
{
    // Overrides the accessors but not Clone, so the call below reaches the base version. The
    // accessors return references, hence the members s and l.
    struct SBare : public ILineError {
        EProblem Problem(void) const override { return eProblem_Unset; }
        const std::string& SeqId(void) const override { return s; }
        std::uint32_t Line(void) const override { return 0; }
        const TVecOfLines& OtherLines(void) const override { return l; }
        const std::string& FeatureName(void) const override { return s; }
        const std::string& QualifierName(void) const override { return s; }
        const std::string& QualifierValue(void) const override { return s; }
        std::string s;
        TVecOfLines l;
    } bare;
    try {
        // Clone must throw before the delete runs; should it return, the copy is freed and FAIL
        // reports it.
        delete bare.Clone();
        FAIL() << "cloned";
    } catch (const CException& e) {
        EXPECT_EQ("not implemented: ILineError::Clone", e.GetMsg());
    }
}

TEST(MessageListener, CountsAndDumps)
{
    CMessageListenerLenient listener;
    std::ostringstream empty;
    listener.Dump(empty);
    EXPECT_EQ("(( no errors ))\n", empty.str());

    EXPECT_TRUE(listener.PutError(CLineError(ILineError::eProblem_Unset, eDiag_Warning, "", 1)));
    listener.PutError(CLineError(ILineError::eProblem_Unset, eDiag_Error, "", 2));
    listener.Post(CObjReaderLineException(eDiag_Error, 3, "posted"));
    // A message that is no ILineError is left out of the counts, so the three counted are two from
    // PutError and one posted exception.
    listener.Post(CMessage_Basic("not a line problem", eDiag_Error));
    EXPECT_EQ(3u, listener.Count());
    EXPECT_EQ(1u, listener.LevelCount(eDiag_Warning));
    EXPECT_EQ(2u, listener.LevelCount(eDiag_Error));
    EXPECT_EQ("posted", listener.GetError(2).ErrorMessage());
    listener.ClearAll();
    EXPECT_EQ(0u, listener.Count());
}

TEST(MessageListener, Progress)
{
    CMessageListenerLenient listener;
    listener.PutProgress("ignored", 1, 2);   // no stream: nothing happens
    std::ostringstream out;
    listener.SetProgressOstream(&out);
    listener.PutProgress("two\nlines", 0, 0);
    // Counts of 0 drop their attributes but leave the spaces, and the newline is escaped so that
    // the record stays on one line.
    EXPECT_EQ("<message severity=\"INFO\"  >two&#xA;lines</message>\n", out.str());
    out.str("");
    listener.PutProgress("", 5, 0);
    EXPECT_EQ("<message severity=\"INFO\" num_done=\"5\"  />", out.str());
    out.str("");
    listener.PostProgress(CProgressMessage_Basic("a<b", 1, 9));
    EXPECT_EQ("<message severity=\"INFO\" num_done=\"1\" num_total=\"9\"  >a&lt;b</message>\n",
              out.str());
    // An owned stream handed back without ownership stays alive.
    std::ostringstream* owned = new std::ostringstream;
    listener.SetProgressOstream(owned, eTakeOwnership);
    listener.SetProgressOstream(owned, eNoOwnership);
    listener.PutProgress("still here", 0, 0);
    EXPECT_NE(std::string::npos, owned->str().find("still here"));
    // Detaches the stream before the delete, so the listener is not left with a dangling pointer.
    listener.SetProgressOstream(nullptr);
    delete owned;
}

TEST(MessageListener, WithLogPostsEachProblem)
{
    // The capture has to exist before PutError, because the listener posts its diagnostic during
    // that call besides storing the problem.
    vorn_test::CDiagCapture capture(eDiag_Info);
    CMessageListenerWithLog listener(DIAG_COMPILE_INFO);
    EXPECT_TRUE(listener.PutError(CLineError(ILineError::eProblem_InvalidResidue, eDiag_Warning,
                                             "lcl|x", 4)));
    EXPECT_EQ(1u, listener.Count());
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ(eDiag_Warning, capture.Posted()[0].severity);
    EXPECT_EQ("On SeqId 'lcl|x', line 4, severity Warning: 'Invalid residue(s)'",
              capture.Posted()[0].text);
}

TEST(MessageListener, AcceptsFatalAndKeepsCopies)
{
    CMessageListenerLenient listener;
    {
        // The block ends the exception's life before GetError reads it, so the checks further down
        // pass only if the listener stored its own copy.
        CObjReaderLineException fatal(eDiag_Fatal, 7, "gone");
        EXPECT_TRUE(listener.PutError(fatal));
    }
    vorn_test::CDiagCapture capture(eDiag_Info);
    CMessageListenerWithLog logged(DIAG_COMPILE_INFO);
    EXPECT_TRUE(logged.PutError(CObjReaderLineException(eDiag_Critical, 1, "stop")));
    ASSERT_EQ(1u, listener.Count());
    EXPECT_EQ("gone", listener.GetError(0).ErrorMessage());
    EXPECT_EQ(7u, listener.GetError(0).Line());
    EXPECT_EQ(1u, logged.LevelCount(eDiag_Critical));
    ASSERT_EQ(1u, capture.Posted().size());
    // An exception with its own text is posted as that text, where the CLineError in the test
    // above gave the composed sentence.
    EXPECT_EQ("stop", capture.Posted()[0].text);
}

} // namespace
