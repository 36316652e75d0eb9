/*
 * Checks how text of unknown encoding is recognised on a stream and turned into UTF-8.
 * GetTextEncodingForm looks at the first bytes, then either takes a byte order mark off or leaves
 * the input as it was; s_Rest reads what remains to show which of the two happened. ReadIntoUtf8
 * goes further and converts the whole stream, led by the mark, by the form the caller names or by
 * a guess. The expected values for UTF-16 take the host to be little-endian, where FF FE is the
 * native mark.
 */
#include <corelib/vornstre.hpp>
#include <corelib/stream_utils.hpp>
#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace vorn;
using std::string;

namespace {

// Reads with get() and not with >>, which would skip white space. It uses up the stream and leaves
// its end and fail bits set, so it comes last in a check.
string s_Rest(std::istream& is)
{
    std::ostringstream os;
    char c;
    while (is.get(c)) {
        os.put(c);
    }
    return os.str();
}

} // namespace


TEST(StreamEncoding, ByteOrderMarkDetection)
{
    // A mark counts only when complete: FE BB BF and EF BB "A" share bytes with real marks but
    // give eEncForm_Unknown, and their bytes come back even under eBOM_Remove.
    struct {
        string input; EBOMDiscard discard; EEncodingForm form; string rest;
    } cases[] = {
        { "\xEF\xBB\xBF" "A", eBOM_Remove, eEncForm_Utf8, "A" },
        { "\xEF\xBB\xBF" "A", eBOM_Retain, eEncForm_Utf8, "\xEF\xBB\xBF" "A" },
        { "\xFF\xFE" "A", eBOM_Remove, eEncForm_Utf16Native, "A" },
        { "\xFF\xFE" "A", eBOM_Retain, eEncForm_Utf16Native, "\xFF\xFE" "A" },
        { "\xFE\xFF", eBOM_Remove, eEncForm_Utf16Swapped, "" },
        { "\xFE\xFF" "B", eBOM_Retain, eEncForm_Utf16Swapped, "\xFE\xFF" "B" },
        { "\xFE\xBB\xBF", eBOM_Remove, eEncForm_Unknown, "\xFE\xBB\xBF" },
        { "\xFF\xBB", eBOM_Remove, eEncForm_Unknown, "\xFF\xBB" },
        { "\xEF" "A", eBOM_Remove, eEncForm_Unknown, "\xEF" "A" },
        { "\xEF\xBB" "A", eBOM_Remove, eEncForm_Unknown, "\xEF\xBB" "A" },
        { "A", eBOM_Remove, eEncForm_Unknown, "A" },
        { "", eBOM_Remove, eEncForm_Unknown, "" },
        // The input ends inside a possible mark: the bytes come again
        { "\xEF", eBOM_Remove, eEncForm_Unknown, "\xEF" },
        { "\xFE", eBOM_Retain, eEncForm_Unknown, "\xFE" },
        { "\xEF\xBB", eBOM_Remove, eEncForm_Unknown, "\xEF\xBB" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        std::istringstream is(c.input);
        EXPECT_EQ(c.form, GetTextEncodingForm(is, c.discard));
        // For input that ends inside a possible mark this also shows that the end of file met
        // during detection does not stop later reads.
        EXPECT_EQ(c.rest, s_Rest(is));
    }
}


TEST(StreamEncoding, DetectionOnPushbackStream)
{
    // The stream already runs over a push-back buffer: bytes go back in place
    std::istringstream is("tail");
    // EF BB looks like the start of the UTF-8 mark until 'x' breaks it, so detection has to return
    // bytes that were themselves pushed back, in the same order and ahead of "tail".
    CStreamUtils::x_Pushback(is, "\xEF\xBB" "x", 3);
    EXPECT_EQ(eEncForm_Unknown, GetTextEncodingForm(is, eBOM_Remove));
    EXPECT_EQ("\xEF\xBB" "xtail", s_Rest(is));

    std::istringstream is2("");
    is2.setstate(std::ios::eofbit);
    EXPECT_EQ(eEncForm_Unknown, GetTextEncodingForm(is2, eBOM_Remove));
    // The whole state is compared, so detection on a stream already at its end must not add the
    // fail bit either.
    EXPECT_EQ(std::ios::eofbit, is2.rdstate());
}


TEST(StreamEncoding, WriteByteOrderMark)
{
    // Forms without a mark write nothing and raise no error. The "x" written afterwards shows that
    // the stream stays usable.
    struct { EEncodingForm form; string bytes; } cases[] = {
        { eEncForm_Utf16Native, "\xFF\xFE" },
        { eEncForm_Utf16Swapped, "\xFE\xFF" },
        { eEncForm_Utf8, "\xEF\xBB\xBF" },
        { eEncForm_Latin1, "" },
        { eEncForm_Win1252, "" },
        { eEncForm_Unknown, "" },
    };
    for (const auto& c : cases) {
        std::ostringstream os;
        os << CByteOrderMark(c.form) << "x";
        EXPECT_EQ(c.bytes + "x", os.str()) << c.form;
    }
}


TEST(StreamEncoding, ReadIntoUtf8)
{
    struct {
        // A form named by the caller wins over the mark: EF BB BF read as Latin-1 is converted
        // like any other text. no_bom matters when there is neither a mark nor a named form.
        string input; EEncodingForm form; EReadUnknownNoBOM no_bom;
        // ret is the form of the mark that was found, not the form used: input named as Latin-1
        // without a mark still returns eEncForm_Unknown. As an example of result, the units E9 00
        // and AC 20 become U+00E9 and U+20AC.
        string result; EEncodingForm ret;
    } cases[] = {
        { string("\xFF\xFE" "A\0B\0", 6), eEncForm_Unknown, eNoBOM_Guess,
          "AB", eEncForm_Utf16Native },
        { string("\xFE\xFF\0A", 4), eEncForm_Unknown, eNoBOM_Guess,
          "A", eEncForm_Utf16Swapped },
        // one code point per unit, odd last byte dropped
        { string("\xFF\xFE\xE9\0\xAC\x20" "Z", 7), eEncForm_Unknown, eNoBOM_Raw,
          "\xC3\xA9\xE2\x82\xAC", eEncForm_Utf16Native },
        { "\xEF\xBB\xBF" "A", eEncForm_Latin1, eNoBOM_Guess,
          "\xC3\xAF\xC2\xBB\xC2\xBF" "A", eEncForm_Utf8 },
        { "\xEF\xBB\xBF" "A\xC3\xA9", eEncForm_Unknown, eNoBOM_Guess,
          "A\xC3\xA9", eEncForm_Utf8 },
        { "\xEF\xBB\xBF" "A", eEncForm_Utf8, eNoBOM_Guess, "A", eEncForm_Utf8 },
        { "abc", eEncForm_Unknown, eNoBOM_Guess, "abc", eEncForm_Unknown },
        { "\xC3\xA9", eEncForm_Unknown, eNoBOM_Guess, "\xC3\xA9", eEncForm_Unknown },
        { "caf\xE9", eEncForm_Unknown, eNoBOM_Guess, "caf\xC3\xA9", eEncForm_Unknown },
        { "x\x96y", eEncForm_Unknown, eNoBOM_Guess, "x\xE2\x80\x93y", eEncForm_Unknown },
        { "\xE9\x81\xFF", eEncForm_Unknown, eNoBOM_Raw, "\xE9\x81\xFF", eEncForm_Unknown },
        { "\xE9", eEncForm_Latin1, eNoBOM_Raw, "\xC3\xA9", eEncForm_Unknown },
        { "\x80", eEncForm_Win1252, eNoBOM_Raw, "\xE2\x82\xAC", eEncForm_Unknown },
        { string("\0A\0B", 4), eEncForm_Utf16Swapped, eNoBOM_Raw, "AB", eEncForm_Unknown },
        { "", eEncForm_Unknown, eNoBOM_Guess, "", eEncForm_Unknown },
        { "\xFF", eEncForm_Unknown, eNoBOM_Raw, "\xFF", eEncForm_Unknown },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        std::istringstream is(c.input);
        // The old content has to be gone afterwards, even for empty input.
        CStringUTF8 result("stale");
        EXPECT_EQ(c.ret, ReadIntoUtf8(is, &result, c.form, c.no_bom));
        EXPECT_EQ(c.result, result);
        EXPECT_TRUE(is.eof());
    }

    std::istringstream bad("abc");
    bad.setstate(std::ios::failbit);
    CStringUTF8 result("stale");
    // Nothing can be read from a failed stream, yet the result is still cleared.
    EXPECT_EQ(eEncForm_Unknown, ReadIntoUtf8(bad, &result, eEncForm_Unknown, eNoBOM_Raw));
    EXPECT_EQ("", result);
}


TEST(StreamEncoding, ReadIntoUtf8LargeInput)
{
    // Spans many 4096-byte chunks, with a UTF-16 mark
    string text;
    for (int i = 0;  i < 10000;  ++i) {
        text += char('a' + i % 26);
    }
    // Builds 20,002 bytes: the mark, then each letter as its low byte followed by a zero.
    string utf16("\xFF\xFE", 2);
    for (char c : text) {
        utf16 += c;
        utf16 += '\0';
    }
    std::istringstream is(utf16);
    CStringUTF8 result;
    EXPECT_EQ(eEncForm_Utf16Native, ReadIntoUtf8(is, &result, eEncForm_Unknown, eNoBOM_Guess));
    // A plain comparison keeps 10,000 characters out of the failure message.
    EXPECT_TRUE(result == text);

    // Guessed chunk by chunk: Latin-1 in a later chunk is converted too
    string mixed = text + "\xE9";
    std::istringstream is2(mixed);
    EXPECT_EQ(eEncForm_Unknown, ReadIntoUtf8(is2, &result, eEncForm_Unknown, eNoBOM_Guess));
    EXPECT_TRUE(result == text + "\xC3\xA9");

    // Once guessed as UTF-8, later chunks are taken as they are
    string utf8 = "\xC3\xA9" + text + "\xE9";
    std::istringstream is3(utf8);
    ReadIntoUtf8(is3, &result, eEncForm_Unknown, eNoBOM_Guess);
    EXPECT_TRUE(result == utf8);
}


TEST(StreamEncoding, ReadIntoUtf8CannotGuess)
{
    // 0x81 is a lone continuation byte in UTF-8, a control code in Latin-1 and unassigned in
    // Windows-1252, so no guess is left. ASCII in front of it does not help.
    for (const char* input : { "\x81", "ab\x81" }) {
        SCOPED_TRACE(::testing::PrintToString(string(input)));
        std::istringstream is(input);
        CStringUTF8 result;
        try {
            ReadIntoUtf8(is, &result, eEncForm_Unknown, eNoBOM_Guess);
            // FAIL() leaves the whole test, so a missing exception for the first input skips the
            // second.
            FAIL() << "no exception";
        } catch (const CCoreException& e) {
            EXPECT_EQ(CCoreException::eCore, e.GetErrCode());
            EXPECT_EQ("ReadIntoUtf8: cannot guess text encoding", e.GetMsg());
        }
    }
}
