// Incremental body reading: URL-encoded chunks, multipart parts read part by
// part, and the failures of broken bodies.

#include "cgi_entry_reader.hpp"

#include <cgi/cgi_exception.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;

namespace {

// Feeds URL-encoded and multipart bodies from strings to CCgiEntryReaderContext and checks the
// entries, diagnostics and exceptions that result. With this type a part opens with the line
// "--XyZ" and the body closes with "--XyZ--". s_FormField builds one such part, and ReadAll drains
// a body and prints its entries as one string. PartByPart drives the context by hand instead,
// because it mixes reading values with moving to the next part.
const char* const kType = "multipart/form-data; boundary=XyZ";

// "name=value@position" of every entry read, in map order, and the end.
std::string ReadAll(const std::string& body, const std::string& type,
                    size_t length = size_t(-1))
{
    // The context works on both the stream and the entries, so they are declared first and are
    // destroyed after it.
    std::istringstream in(body);
    TCgiEntries entries;
    CCgiEntryReaderContext ctx(in, entries, type, length);
    // Values are looked at only after this loop, so the reader must have kept the content of parts
    // it has already passed.
    while (ctx.GetNextEntry() != entries.end()) {
    }
    std::string out;
    for (const auto& e : entries) {
        if ( !out.empty() ) out += ' ';
        // The position counts entries in order of arrival from 1, while the map sorts by name, so
        // both orders can be checked. PrintableString turns CR and LF into visible "\r\n".
        out += e.first + "=" + NStr::PrintableString(e.second.GetValue()) + "@"
            + std::to_string(e.second.GetPosition());
    }
    return out;
}

// The extra text follows the closing quote of the name directly: "; filename=..." adds a
// parameter, while text starting with CRLF adds a separate header line. The final CRLF belongs to
// the boundary that follows, not to the content.
std::string s_FormField(const std::string& name, const std::string& content,
                 const std::string& extra = std::string())
{
    return "--XyZ\r\nContent-Disposition: form-data; name=\"" + name + "\""
        + extra + "\r\n\r\n" + content + "\r\n";
}

} // namespace

TEST(CgiEntryReader, UrlEncoded)
{
    // "a=1&&b" gives three entries: the empty chunk is number 2 but sorts first. "1%2B2+3" decodes
    // to "1+2 3", and the line end after it is dropped. A control byte ends the parsing, so
    // neither b nor c is entered. Malformed escapes such as "%zz" stay as they are.
    struct {
        std::string body;
        size_t      length;
        const char* entries;
    } cases[] = {
        {"a=1&b=2", 7, "a=1@1 b=2@2"},
        {"a=1&b=2&c=3", 7, "a=1@1 b=2@2"},         // stops at the length
        {"a=1&&b", size_t(-1), "=@2 a=1@1 b=@3"},
        {"a=1%2B2+3\r\n", size_t(-1), "a=1+2 3@1"},
        {"a=1&b=\x01&c=3", size_t(-1), "a=1@1"},
        {"", 0, ""},
        {"x=%zz%4", size_t(-1), "x=%zz%4@1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entries, ReadAll(c.body, "application/x-www-form-urlencoded",
                                     c.length)) << NStr::PrintableString(c.body);
    }
    // The binary warning only when a content type was declared.
    {
        // Each capture lives in its own block, so the two message counts cannot mix.
        vorn_test::CDiagCapture capture(eDiag_Info);
        ReadAll("b=\x01", "application/x-www-form-urlencoded");
        EXPECT_EQ(1u, capture.Posted().size());
    }
    {
        vorn_test::CDiagCapture capture(eDiag_Info);
        ReadAll("b=\x01", "");
        EXPECT_EQ(0u, capture.Posted().size());
    }
}

TEST(CgiEntryReader, MultipartBodies)
{
    // An empty line before the opening boundary is skipped, and the closing one needs no line end.
    // Without a closing boundary, the CRLF after "cut" cannot be told from content and stays in
    // the value.
    struct {
        std::string type;
        std::string body;
        const char* entries;
    } cases[] = {
        {kType, s_FormField("a", "1") + s_FormField("b", "two\r\nlines") + "--XyZ--\r\n",
         "a=1@1 b=two\\r\\nlines@2"},
        {kType, "\r\n" + s_FormField("a", "x") + "--XyZ--", "a=x@1"},
        {kType, "--XyZ--\r\n", ""},
        // a line that only starts like the boundary is content
        {kType, s_FormField("a", "x\r\n--XyZabc\r\ny") + "--XyZ--\r\n", "a=x\\r\\n--XyZabc\\r\\ny@1"},
        {kType, s_FormField("a", "lone\rCR") + "--XyZ--\r\n", "a=lone\\rCR@1"},
        // no closing boundary: what there is
        {kType, s_FormField("a", "cut") , "a=cut\\r\\n@1"},
        // quoted boundary, and a parameter after it
        {"multipart/form-data; boundary=\"XyZ\"", s_FormField("q", "1") + "--XyZ--", "q=1@1"},
        {"multipart/form-data; boundary=XyZ; charset=utf-8", s_FormField("q", "2") + "--XyZ--", "q=2@1"},
        {kType, s_FormField("f", "data", "; filename=\"a.txt\"") + "--XyZ--", "f=data@1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entries, ReadAll(c.body, c.type)) << NStr::PrintableString(c.body);
    }
}

TEST(CgiEntryReader, PartByPart)
{
    // Three parts: a file of 10000 bytes, a text in latin1, and a part whose Content-Type header
    // and content are both empty.
    const std::string body =
        s_FormField("f", std::string(10000, 'x'), "; filename=\"big.bin\"")
        + "--XyZ\r\nContent-Disposition: form-data; name=\"t\"\r\n"
          "Content-Type: text/plain; charset=latin1\r\n\r\ncaf\xE9\r\n"
        + "--XyZ\r\nContent-Disposition: form-data; name=\"e\"\r\nContent-Type:\r\n\r\n\r\n"
        + "--XyZ--\r\n";
    std::istringstream in(body);
    TCgiEntries entries;
    CCgiEntryReaderContext ctx(in, entries, kType, body.size());

    TCgiEntries::iterator f = ctx.GetNextEntry();
    ASSERT_NE(entries.end(), f);
    EXPECT_EQ("big.bin", f->second.GetFilename());
    // The caller streams the part through the entry's value.
    EXPECT_EQ(10000u, f->second.GetValue().size());

    // The value of t is deliberately not read yet; the iterator is kept until the parser has
    // reached the end.
    TCgiEntries::iterator t = ctx.GetNextEntry();
    ASSERT_NE(entries.end(), t);
    EXPECT_EQ("text/plain; charset=latin1", t->second.GetContentType());
    TCgiEntries::iterator e = ctx.GetNextEntry();
    ASSERT_NE(entries.end(), e);
    // A Content-Type header without a value gives an empty type and is not an error.
    EXPECT_EQ("", e->second.GetContentType());
    EXPECT_EQ(entries.end(), ctx.GetNextEntry());
    // Read after the parser moved on: the whole content is still there.
    EXPECT_EQ("caf\xC3\xA9", t->second.GetValueAsUTF8());
    EXPECT_EQ("", e->second.GetValue());
}

TEST(CgiEntryReader, BrokenBodies)
{
    // A body that ends right after its opening boundary gets the same message as a wrong opening
    // line, so the text shows the boundary twice. The long header is 8 + 9000 = 9008 bytes, above
    // the limit of 8192.
    struct {
        std::string type;
        std::string body;
        const char* message;
        int         code;
    } cases[] = {
        {"multipart/form-data; charset=x", "", "CCgiEntryReader: no boundary field in "
         "multipart/form-data; charset=x", CCgiRequestException::eBadData},
        {kType, "--XyZ\r\n", "CCgiEntryReader: multipart opening line --XyZ differs "
         "from declared boundary --XyZ", CCgiRequestException::eBadData},
        {kType, "hello\r\n", "CCgiEntryReader: multipart opening line hello differs "
         "from declared boundary --XyZ", CCgiRequestException::eBadData},
        {kType, "--XyZ\r\nContent-Disposition: form-data; x=\"1\"\r\n\r\n",
         "CCgiEntryReader: part header lacks required attribute name: "
         "Content-Disposition: form-data; x=\"1\"", CCgiRequestException::ePartAttribute},
        {kType, "--XyZ\r\nContent-Disposition: form-data; name=\"a\r\n\r\n",
         "CCgiEntryReader: part header contains unterminated attribute name: ; name=\"a",
         CCgiRequestException::ePartAttribute},
        {kType, "--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\n",
         "CCgiEntryReader: malformatted Content-Disposition header: "
         "Content-Disposition: attachment; name=\"a\"", CCgiRequestException::eCgiArgs},
        {kType, "--XyZ\r\nno colon\r\n\r\n", "CCgiEntryReader: part header lacks colon: "
         "no colon", CCgiRequestException::eCgiArgs},
        {kType, "--XyZ\r\nContent-Disposition: form-data; name=\"a\"",
         "CCgiEntryReader: Hit end of input while reading part headers",
         CCgiRequestException::eCgiArgs},
        {kType, "--XyZ\r\nX-A: b\rc\r\n\r\n",
         "CCgiEntryReader: CR in part header not followed by LF", CCgiRequestException::eCgiArgs},
        {kType, "--XyZ\r\nX-Long: " + std::string(9000, 'h') + "\r\n\r\n",
         "CCgiEntryReader: part header line longer than 8192 bytes",
         CCgiRequestException::eCgiArgs},
    };
    for (const auto& c : cases) {
        vorn_test::CDiagCapture capture(eDiag_Info);
        try {
            ReadAll(c.body, c.type);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << c.message;
        } catch (const CCgiParseException& e) {
            EXPECT_EQ(c.message, e.GetMsg());
            EXPECT_EQ(c.code, e.GetErrCode());
            // the header line after the opening boundary, or inside it
            EXPECT_LE(7u, e.GetPos());
        } catch (const CCgiRequestException& e) {
            EXPECT_EQ(c.message, e.GetMsg());
            EXPECT_EQ(c.code, e.GetErrCode());
        }
    }

    // An unknown part header is skipped with a warning.
    vorn_test::CDiagCapture capture(eDiag_Info);
    // The extra text starts with CRLF, which makes X-Other a header of its own. The entry must
    // come out as if it were not there.
    EXPECT_EQ("a=1@1", ReadAll(s_FormField("a", "1", "\r\nX-Other: y") + "--XyZ--", kType));
    capture.ExpectOne(eDiag_Warning, 501, 4,
                      "CCgiEntryReader: ignoring unrecognized part header: X-Other: y");
}
