/*
 * Runs the same expectations over four ways of reading lines: from a stream, from memory, through
 * a buffer and from a file opened by name. s_Make builds the reader for a kind together with the
 * input it depends on, and s_Lines walks it to the end while checking the line numbers. The
 * parameterized tests fix what the kinds share, such as line ends, held-back lines, positions and
 * a leading byte-order mark. The later tests cover single readers, with block edges, read errors
 * and data returned to the stream.
 */
#include <util/line_reader.hpp>
#include <util/util_exception.hpp>

#include "../../corelib/test/diag_test_util.hpp"

#include "util_test_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace vorn;

using vorn_test::CTempFile;

namespace {

// Each reader kind over the same text.
enum EKind { eStream, eMemory, eBuffered, eMapped };

// Keeps the input alive for as long as the reader. The order of the members matters: they are
// destroyed from last to first, so the reader goes before the stream or file it uses. Holding the
// stream by pointer keeps its address unchanged when the struct is moved.
struct SReader
{
    std::unique_ptr<std::istringstream> in;
    std::unique_ptr<CTempFile> file;
    CRef<ILineReader> r;
};

// The memory kind reads straight from text, so the caller must pass a string that outlives the
// result; a temporary would leave the reader with dangling data.
SReader s_Make(EKind kind, const std::string& text)
{
    SReader s;
    s.in.reset(new std::istringstream(text));
    switch (kind) {
    case eStream:   s.r.Reset(new CStreamLineReader(*s.in)); break;
    case eMemory:   s.r.Reset(new CMemoryLineReader(text.data(), text.size()));
                    s.in.reset(new std::istringstream(text)); break;
    case eBuffered: s.r.Reset(new CBufferedLineReader(*s.in)); break;
    // The file must exist before the reader is made, as New opens it by name and chooses the
    // reader itself.
    case eMapped:   s.file.reset(new CTempFile(text));
                    s.r = ILineReader::New(s.file->Name()); break;
    }
    return s;
}

std::vector<std::string> s_Lines(ILineReader& r)
{
    std::vector<std::string> out;
    // The end is tested before each step, because advancing at the end gives an empty line that
    // would be collected as data.
    while (!r.AtEOF()) {
        ++r;
        EXPECT_EQ(out.size() + 1, r.GetLineNumber());
        // Each line is copied into its own string, so the list does not depend on the reader
        // afterwards.
        out.push_back(std::string(*r));
    }
    return out;
}

typedef std::vector<std::string> TLines;

class LineReaders : public ::testing::TestWithParam<EKind> {};

} // namespace

TEST_P(LineReaders, CommonCases)
{
    struct SCase { std::string text; TLines lines; };
    const std::string longLine(70000, 'q');
    // An empty text has no lines, and a break at the very end opens no further one: "a\nb\n" gives
    // two lines. An empty line in the middle does count. The line of 70000 characters is meant to
    // outgrow a reader's block.
    const SCase cases[] = {
        { "", {} },
        { "a\r\nb", {"a", "b"} },
        { "a\rb\rc\r", {"a", "b", "c"} },
        { "a\nb\n", {"a", "b"} },
        { "a\n\nb", {"a", "", "b"} },
        { "x\n" + longLine + "\ny", {"x", longLine, "y"} },
    };
    // the memory reader starts in the data; keep the text alive
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        std::string text = c.text;
        SReader s = s_Make(GetParam(), text);
        EXPECT_EQ(c.lines, s_Lines(*s.r));
        EXPECT_TRUE(s.r->AtEOF());
        // Advancing past the end is allowed: the current line becomes empty and the line number
        // stays.
        ++*s.r;
        EXPECT_TRUE((**s.r).empty());
        EXPECT_EQ(c.lines.size(), s.r->GetLineNumber());
    }
}

TEST_P(LineReaders, UngetLine)
{
    std::string text = "first\nsecond\n";
    SReader s = s_Make(GetParam(), text);
    s.r->UngetLine();                 // nothing to hold back yet
    ++*s.r;
    ++*s.r;
    EXPECT_EQ("second", std::string(**s.r));
    // "first" and "second" with their line feeds take 6 + 7 = 13 bytes.
    EXPECT_EQ(std::streampos(13), s.r->GetPosition());
    // Holding a line back returns the number to 1 and the position to 6, where "second" begins,
    // and leaves the current line empty. The next step delivers the held line once more.
    s.r->UngetLine();
    EXPECT_EQ(1u, s.r->GetLineNumber());
    EXPECT_TRUE((**s.r).empty());
    EXPECT_EQ('s', s.r->PeekChar());
    EXPECT_FALSE(s.r->AtEOF());
    EXPECT_EQ(std::streampos(6), s.r->GetPosition());
    ++*s.r;
    EXPECT_EQ("second", std::string(**s.r));
    EXPECT_EQ(2u, s.r->GetLineNumber());
    EXPECT_TRUE(s.r->AtEOF());
}

TEST_P(LineReaders, PeekChar)
{
    std::string text = "a\n\nb";
    SReader s = s_Make(GetParam(), text);
    EXPECT_EQ('a', s.r->PeekChar());
    ++*s.r;
    EXPECT_EQ('\0', s.r->PeekChar());   // empty next line
    ++*s.r;
    EXPECT_EQ('b', s.r->PeekChar());
}

// A byte-order mark opens no line; only the first one is skipped.
TEST_P(LineReaders, LeadingByteOrderMark)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct SCase { std::string text; TLines lines; char first; };
    // In the row with two marks the second one belongs to the line. A mark after the first line is
    // plain data, and so are two of its three bytes alone.
    const SCase cases[] = {
        { bom + ">q1\nAC\n", {">q1", "AC"}, '>' },
        { bom, {}, '\0' },
        { bom + bom + "x", {bom + "x"}, '\xEF' },
        { "x\n" + bom + "y", {"x", bom + "y"}, 'x' },
        { "\xEF\xBB", {"\xEF\xBB"}, '\xEF' },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        SReader s = s_Make(GetParam(), text);
        // Peeking comes before the first step, so the mark has to be skipped by then and not just
        // when a line is read.
        EXPECT_EQ(c.first, s.r->PeekChar());
        EXPECT_EQ(c.lines, s_Lines(*s.r));
        EXPECT_TRUE(s.r->AtEOF());
    }
    // Positions stay those of the input.
    std::string text = bom + "ab\ncd\n";
    SReader s = s_Make(GetParam(), text);
    ++*s.r;
    // The skipped mark still counts: 3 bytes for it and 3 for "ab" with its line feed make 6.
    EXPECT_EQ(std::streampos(6), s.r->GetPosition());
}

// Each parameterized test runs once per kind, so a new kind must be added here as well as in
// s_Make.
INSTANTIATE_TEST_SUITE_P(All, LineReaders,
                         ::testing::Values(eStream, eMemory, eBuffered, eMapped));

TEST(StreamLineReader, LoneCrInsideLfLinesSplits)
{
    std::istringstream in("one\ntw\ro\nthree\n");
    CStreamLineReader r(in);
    EXPECT_EQ(TLines({"one", "tw", "o", "three"}), s_Lines(r));

    std::istringstream in2("a\r\nb\r\nc\r\n");
    CStreamLineReader r2(in2);
    EXPECT_EQ(TLines({"a", "b", "c"}), s_Lines(r2));

    // a fixed CR LF style keeps lone LFs inside lines
    std::istringstream in3("a\nb\r\nc");
    // With the style given, just the CR LF pair ends a line, whereas the readers above work the
    // style out from the text.
    CStreamLineReader r3(in3, CStreamLineReader::eEOL_crlf);
    EXPECT_EQ(TLines({"a\nb", "c"}), s_Lines(r3));
}

TEST(StreamLineReader, StreamGoesOnAfterTheLinesRead)
{
    std::string text = "one\ntwo\nthree\n" + std::string(100000, 'x') + "\nlast\n";
    std::istringstream in(text);
    {
        // The inner scope ends the reader's life before the stream is read again below, since
        // unused input goes back when the reader is destroyed.
        CStreamLineReader r(in);
        ++r;
        ++r;
        EXPECT_EQ("two", std::string(*r));
        EXPECT_EQ(std::streampos(8), r.GetPosition());
        ++r;
        ++r;
        EXPECT_EQ(100000u, (*r).size());
    }
    // a line that ends with its block stays valid while the next is read
    std::string first(32767, 'y');
    std::istringstream in2(first + "\nnext\n");
    CStreamLineReader r2(in2);
    ++r2;
    // Peeking has to load the following block, yet the current line must still read as before.
    EXPECT_EQ('n', r2.PeekChar());
    EXPECT_FALSE(r2.AtEOF());
    EXPECT_EQ(first, std::string(*r2));
    ++r2;
    EXPECT_EQ("next", std::string(*r2));

    // what the reader read ahead went back to the stream
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("last\n", rest);
}

namespace {
// Hands out the text in pieces of the given sizes.
class CPieceReader : public IReader
{
public:
    CPieceReader(std::string t, std::vector<size_t> sizes)
        : m_Text(std::move(t)), m_Sizes(std::move(sizes)) {}
    ERW_Result Read(void* buf, size_t count, size_t* n) override
    {
        size_t want = m_Next < m_Sizes.size() ? m_Sizes[m_Next++] : count;
        // The piece is limited by the planned size, the caller's buffer and the text that is left.
        // Once the sizes are used up, the caller gets as much as it asks for; a piece of 0 bytes
        // is reported as the end.
        size_t k = std::min({want, count, m_Text.size() - m_Pos});
        memcpy(buf, m_Text.data() + m_Pos, k);
        m_Pos += k;
        *n = k;
        return k ? eRW_Success : eRW_Eof;
    }
    ERW_Result PendingCount(size_t* c) override { *c = 0; return eRW_Success; }
    std::string m_Text;
    std::vector<size_t> m_Sizes;
    size_t m_Pos = 0, m_Next = 0;
};
// Fails on the first read, without delivering a byte.
class CErrorReader : public IReader
{
public:
    ERW_Result Read(void*, size_t, size_t* n) override { *n = 0; return eRW_Error; }
    ERW_Result PendingCount(size_t* c) override { *c = 0; return eRW_Success; }
};
} // namespace

TEST(BufferedLineReader, BlockBoundaries)
{
    // CR LF split across two reads; a line ending at a block's end
    CPieceReader* pr = new CPieceReader("ab\r\ncd\nef", {3, 4, 2});
    // The pieces are "ab\r", "\ncd\n" and "ef". The line feed that opens the second belongs to the
    // CR before it; taken alone, it would add an empty line. The reader was made with new, so
    // ownership passes here.
    CBufferedLineReader r(pr, eTakeOwnership);
    EXPECT_EQ(TLines({"ab", "cd", "ef"}), s_Lines(r));
    EXPECT_EQ(std::streampos(9), r.GetPosition());
}

TEST(BufferedLineReader, ReadErrorAndMissingFile)
{
    CErrorReader er;
    // The declaration itself must throw, which means the first block is read during construction.
    EXPECT_THROW(CBufferedLineReader r(&er), CIOException);
    EXPECT_THROW(ILineReader::New("/nonexistent/dir/file"), CException);
}

TEST(LineReaderFactory, FallsBackForUnmappableFiles)
{
    // The capture threshold is lowered to info, the severity of the message expected here. That
    // message is posted when mapping the file fails; the call still throws, because the file
    // cannot be opened the ordinary way either.
    vorn_test::CDiagCapture cap(eDiag_Info);
    EXPECT_THROW(ILineReader::New("/nonexistent/dir/file"), CException);
    // A fatal check is needed, as the next lines index the first message.
    ASSERT_FALSE(cap.Posted().empty());
    EXPECT_EQ(215, cap.Posted()[0].err_code);
    EXPECT_EQ(eDiag_Info, cap.Posted()[0].severity);
}
