// Entries: shared records, pending values, charsets and UTF-8 conversion.

#include <cgi/cgi_entry.hpp>
#include <cgi/cgi_exception.hpp>

#include <gtest/gtest.h>

#include <cstring>

using namespace vorn;

namespace {

// Hands out its text in small pieces and counts the reads.
class CPieceReader : public IReader
{
public:
    // The counter belongs to the test, which can still read it after the reader has been handed
    // over to an entry.
    CPieceReader(const std::string& text, int* reads) : m_Text(text), m_Reads(reads) {}
    ERW_Result Read(void* buf, size_t count, size_t* bytes_read) override
    {
        ++*m_Reads;
        // The smallest of the buffer size, 3 and what is left. "llo world" has 9 bytes, so with a
        // large enough buffer it takes three reads of 3 bytes and a fourth that returns none.
        const size_t n = std::min<size_t>({count, 3, m_Text.size() - m_Pos});
        std::memcpy(buf, m_Text.data() + m_Pos, n);
        m_Pos += n;
        if (bytes_read) *bytes_read = n;
        // End of file is reported only by a read that yields nothing; the last piece still counts
        // as a success.
        return n ? eRW_Success : eRW_Eof;
    }
    ERW_Result PendingCount(size_t* count) override
    {
        *count = m_Text.size() - m_Pos;
        return eRW_Success;
    }
    ERW_Result Pushback(const void*, size_t, void*) override { return eRW_NotImplemented; }
private:
    std::string m_Text;
    size_t      m_Pos = 0;
    int*        m_Reads;
};

} // namespace

TEST(CgiEntry, FieldsAndSharedPendingValue)
{
    const CCgiEntry plain("v");
    EXPECT_EQ("v", plain.GetValue());
    EXPECT_EQ("", plain.GetFilename());
    EXPECT_EQ(0u, plain.GetPosition());
    EXPECT_EQ("", plain.GetContentType());

    int reads = 0;
    CCgiEntry a("he", "f.txt", 4, "text/plain");
    // The entry already holds "he" and the reader supplies the rest, so the full value is "hello
    // world". The test does not delete the reader.
    a.AttachReader(new CPieceReader("llo world", &reads));
    const CCgiEntry b = a;
    EXPECT_EQ(0, reads);                 // nothing pulled before it is asked
    EXPECT_EQ("hello world", b.GetValue());
    // The exact number of reads is left open; what matters is that the second GetValue adds none.
    const int after = reads;
    EXPECT_EQ("hello world", a.GetValue());
    EXPECT_EQ(after, reads);             // completed once for both copies
    EXPECT_EQ("f.txt", a.GetFilename());
    EXPECT_EQ(4u, a.GetPosition());

    // Copy on write: a change through one handle leaves the other alone.
    CCgiEntry c = a;
    // Only the value is replaced; the file name is carried over into the separate record.
    c.SetValue("changed");
    EXPECT_EQ("hello world", a.GetValue());
    EXPECT_EQ("changed", c.GetValue());
    EXPECT_EQ("f.txt", c.GetFilename());

    EXPECT_EQ("", GetEmptyCgiEntry().GetValue());
    EXPECT_EQ(0u, GetEmptyCgiEntry().GetPosition());
}

TEST(CgiEntry, Charsets)
{
    // The form alone does not tell whether a charset is refused: an empty one and plain UTF-16 are
    // both unknown yet do not throw. The native and swapped rows hold on a little-endian machine.
    struct {
        const char*   type;
        const char*   charset;
        EEncodingForm form;
        bool          throws;
    } cases[] = {
        {"multipart/form-data; CHARSET=Latin1; x=y", "Latin1", eEncForm_Latin1, false},
        {"text/plain", "", eEncForm_Unknown, false},
        {"text/plain; charset= utf-8", " utf-8", eEncForm_Unknown, true},
        {"text/plain; charset=koi8-r", "koi8-r", eEncForm_Unknown, true},
        {"text/plain; charset=UTF-16", "UTF-16", eEncForm_Unknown, false},
        {"text/plain; charset=utf-16le", "utf-16le", eEncForm_Utf16Native, false},
        {"text/plain; charset=UTF-16BE", "UTF-16BE", eEncForm_Utf16Swapped, false},
        {"text/plain; charset=csisolatin1", "csisolatin1", eEncForm_Latin1, false},
        {"text/plain; charset=windows-1252", "windows-1252", eEncForm_Win1252, false},
        {"a; charset=\"utf-8\"", "\"utf-8\"", eEncForm_Unknown, true},
    };
    for (const auto& c : cases) {
        const CCgiEntry e("x", "", 1, c.type);
        // The charset is taken as written up to the next semicolon. The parameter name matches in
        // either case, but a leading space or quotes stay in the value, which is why " utf-8" is
        // unsupported.
        EXPECT_EQ(c.charset, e.x_GetCharset()) << c.type;
        EXPECT_EQ(c.form, GetCharsetEncodingForm(c.charset, eCharsetError_Ignore)) << c.type;
        if (c.throws) {
            try {
                GetCharsetEncodingForm(c.charset, eCharsetError_Throw);
                // Reached only when the call above did not throw.
                ADD_FAILURE() << c.type;
            } catch (const CCgiException& ex) {
                EXPECT_EQ(std::string("Unsupported charset: ") + c.charset, ex.GetMsg());
            }
        } else {
            EXPECT_EQ(c.form, GetCharsetEncodingForm(c.charset, eCharsetError_Throw));
        }
    }
}

TEST(CgiEntry, ValueAsUtf8)
{
    // Byte E9 in Latin-1 is code point U+00E9, which UTF-8 writes as the two bytes C3 A9.
    EXPECT_EQ("caf\xC3\xA9",
              CCgiEntry("caf\xE9", "", 1, "text/plain; charset=latin1").GetValueAsUTF8());
    // Without a content type there is no charset to convert from, so the byte comes back
    // unchanged.
    EXPECT_EQ("caf\xE9", CCgiEntry("caf\xE9").GetValueAsUTF8());   // raw
    const CCgiEntry bad("x", "", 1, "text/plain; charset=koi8-r");
    // With the error ignored, an unsupported charset also falls back to the bytes as they are.
    EXPECT_EQ("x", bad.GetValueAsUTF8(eCharsetError_Ignore));
    EXPECT_THROW(bad.GetValueAsUTF8(eCharsetError_Throw), CCgiException);
}
