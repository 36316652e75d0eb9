/*
 * Runs two Base64 codecs through tables of fixed cases and round trips over generated bytes. The
 * BASE64 pair works piecemeal: a call reports how much it read and wrote, and the caller advances
 * by the read count and calls again. The base64url pair takes the whole input at once and returns
 * a status plus a length. The s_ helpers wrap the first pair and put a guard byte behind its
 * buffer.
 */
#include <corelib/vornstre.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using std::string;

namespace {

struct SEncoded {
    string text;
    size_t read;
    size_t written;
    bool   zero_after;
};

SEncoded s_Encode(const string& src, size_t dst_size, size_t* line_len)
{
    // One byte more than the codec is told about, so a changed '#' at index dst_size shows an
    // overrun.
    string dst(dst_size + 1, '#');
    SEncoded r;
    BASE64_Encode(src.data(), src.size(), &r.read, &dst[0], dst_size,
                  &r.written, line_len);
    r.text = dst.substr(0, r.written);
    // The size test must come first: in a full destination, dst[written] is the guard byte, not a
    // terminator.
    r.zero_after = r.written < dst_size  &&  dst[r.written] == '\0';
    EXPECT_EQ('#', dst[dst_size]) << "wrote past the destination";
    return r;
}

struct SDecoded {
    string data;
    size_t read;
    int    result;
};

SDecoded s_Decode(const string& src, size_t dst_size)
{
    string dst(dst_size + 1, '#');
    SDecoded r;
    // Odd starting values show whether a failing call stores its counts. Were written left at
    // 12345, substr would clamp and return '#' characters instead of the expected empty string.
    size_t written = 12345;
    r.read = 12345;
    r.result = BASE64_Decode(src.data(), src.size(), &r.read, &dst[0], dst_size,
                             &written);
    r.data = dst.substr(0, written);
    EXPECT_EQ('#', dst[dst_size]) << "wrote past the destination";
    return r;
}

} // namespace


TEST(Base64, Encode)
{
    // The line length goes in by pointer, so each value needs a variable. Null selects the default
    // width; 0 and SIZE_MAX both give unbroken text.
    size_t zero = 0, four = 4, huge = SIZE_MAX;
    struct {
        string src; size_t dst_size; size_t* line_len;
        const char* text; size_t read;
    } cases[] = {
        { "abc", 80, 0, "YWJj", 3 },
        { "ab", 80, 0, "YWI=", 2 },
        { "a", 80, 0, "YQ==", 1 },
        { "abcabc", 80, &four, "YWJj\nYWJj", 6 },
        { "abcab", 80, &four, "YWJj\nYWI=", 5 },
        { "abcabc", 80, &zero, "YWJjYWJj", 6 },
        { "abcabc", 80, &huge, "YWJjYWJj", 6 },
        { "abcdef", 4, 0, "YWJj", 3 },     // one group per call
        { "abcdef", 3, 0, "", 0 },         // no room for a group
        { "", 80, 0, "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src + " -> " + c.text);
        SEncoded r = s_Encode(c.src, c.dst_size, c.line_len);
        EXPECT_EQ(c.text, r.text);
        EXPECT_EQ(c.read, r.read);
        EXPECT_EQ(strlen(c.text), r.written);
        if (c.dst_size > r.written) {
            EXPECT_TRUE(r.zero_after);
        }
    }
}


TEST(Base64, EncodeLineBreaks)
{
    // 57 bytes are 19 groups of 3, giving 76 symbols: exactly one default line, with no break
    // after it.
    SEncoded r = s_Encode(string(57, 'x'), 100, 0);
    EXPECT_EQ(57u, r.read);
    EXPECT_EQ(76u, r.written);
    EXPECT_EQ(string::npos, r.text.find('\n'));

    // The 58th byte starts a second line: 76 symbols, one newline and 4 more make 81.
    r = s_Encode(string(58, 'x'), 100, 0);
    EXPECT_EQ(58u, r.read);
    EXPECT_EQ(81u, r.written);
    EXPECT_EQ(76u, r.text.find('\n'));
    EXPECT_EQ("eA==", r.text.substr(77));

    // A destination that is filled exactly gets no terminating zero
    SEncoded e = s_Encode("abc", 4, 0);
    EXPECT_EQ("YWJj", e.text);
    EXPECT_FALSE(e.zero_after);
}


TEST(Base64, EncodeStreamingRoundTrip)
{
    string data;
    for (int i = 0;  i < 1000;  ++i) {
        data += char(i * 7 + 3);
    }
    // Encode through a small buffer, decode the joined text
    string text;
    size_t pos = 0;
    while (pos < data.size()) {
        // 40 characters hold ten groups, so a call takes at most 30 bytes. That is a multiple of
        // 3, which leaves padding to the last piece.
        char buf[40];
        size_t read, written;
        BASE64_Encode(data.data() + pos, data.size() - pos, &read,
                      buf, sizeof(buf), &written, 0);
        ASSERT_GT(read, 0u);
        pos += read;
        text.append(buf, written);
        text += '\n';
    }
    string out;
    pos = 0;
    while (pos < text.size()) {
        char buf[64];
        size_t read, written;
        // The last piece ends in padding, after which the decoder reads nothing, so the final
        // newline is left over. One character is too few to decode, and the zero return ends the
        // loop.
        if ( !BASE64_Decode(text.data() + pos, text.size() - pos, &read,
                            buf, sizeof(buf), &written) ) {
            break;
        }
        pos += read;
        out.append(buf, written);
    }
    EXPECT_TRUE(out == data);
}


TEST(Base64, Decode)
{
    // The read count includes skipped characters, as in "***YWJj" with 7. Bits that do not fill a
    // byte are dropped: "YWJjYW" carries 36 bits, giving 4 bytes and 4 spare bits.
    struct {
        string src; size_t dst_size; const char* data; size_t read; bool ok;
    } cases[] = {
        { "YWJj", 3, "abc", 4, true },
        { "YWJj", 6, "abc", 4, true },
        { "YWJjYWJj", 6, "abc", 4, true },   // room left would be 3
        { "YWJjYWJj", 7, "abcabc", 8, true },
        { "YW\nJj", 10, "abc", 5, true },
        { "YWI=", 10, "ab", 4, true },
        { "YQ==", 10, "a", 4, true },
        { "YQ=\r\n=rest", 10, "a", 6, true },
        { "YQ=x", 10, "a", 3, true },        // padding ends at a stray character
        { "YWI=YWJj", 10, "ab", 4, true },   // nothing read after the padding
        { "====", 10, "", 0, false },
        { "YWJj====", 10, "abc", 4, true },
        { "YWJjY", 10, "abc", 5, true },     // lone last symbol gives nothing
        { "YWJjYW", 10, "abca", 6, true },
        { "***YWJj", 10, "abc", 7, true },
        { "YWJ", 10, "", 0, false },         // source below 4 characters
        { "YWJj", 2, "", 0, false },         // destination below 3 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.src));
        SDecoded r = s_Decode(c.src, c.dst_size);
        EXPECT_EQ(c.data, r.data);
        EXPECT_EQ(c.read, r.read);
        EXPECT_EQ(c.ok, r.result != 0);
    }
}


TEST(Base64, UrlSafe)
{
    char buf[16];
    size_t len = 0;
    // These bytes split into 62, 63 and 60, so the result holds both symbols in which the URL
    // alphabet differs from the ordinary one.
    const unsigned char fbff[] = { 0xFB, 0xFF };
    EXPECT_EQ(eB64U_Done, base64url_encode(fbff, 2, buf, sizeof(buf), &len));
    EXPECT_EQ(3u, len);
    EXPECT_EQ("-_8", string(buf, len));

    len = 0;
    EXPECT_EQ(eB64U_NoRoom, base64url_encode(fbff, 2, buf, 2, &len));
    EXPECT_EQ(3u, len);
    EXPECT_EQ(eB64U_Done, base64url_encode("abc", 3, buf, 4, 0));
    EXPECT_EQ("YWJj", string(buf, 4));

    struct { string src; int result; const char* data; } cases[] = {
        { "YWJj", eB64U_Done, "abc" },
        { "YQ", eB64U_Done, "a" },
        { "YWI", eB64U_Done, "ab" },
        { "-_8", eB64U_Done, "\xFB\xFF" },
        { "Y", eB64U_BadInput, "" },
        { "YQ==", eB64U_BadInput, "" },
        { "YW+j", eB64U_BadInput, "" },
        { "YW/j", eB64U_BadInput, "" },
        { "", eB64U_Done, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        size_t out_len = 99;
        char out[16];
        EXPECT_EQ(c.result, base64url_decode(c.src.data(), c.src.size(), out,
                                             sizeof(out), &out_len));
        // The length follows from the input size alone, even for rejected input: "YQ==" gives 3,
        // and a lone "Y" gives 3 / 4 = 0.
        EXPECT_EQ(c.src.size() * 3 / 4, out_len);
        if (c.result == eB64U_Done) {
            EXPECT_EQ(c.data, string(out, out_len));
        }
    }
    EXPECT_EQ(eB64U_NoRoom, base64url_decode("YWJj", 4, buf, 2, &len));
    EXPECT_EQ(3u, len);
}


TEST(Base64, UrlSafeRoundTrip)
{
    // Lengths 0 to 39 cover each remainder modulo 3; the longest encodes to 52 characters, within
    // the 64 available.
    for (size_t n = 0;  n < 40;  ++n) {
        string data;
        for (size_t i = 0;  i < n;  ++i) {
            data += char(255 - i * 13);
        }
        char enc[64], dec[64];
        size_t enc_len, dec_len;
        ASSERT_EQ(eB64U_Done, base64url_encode(data.data(), n, enc, sizeof(enc), &enc_len));
        ASSERT_EQ(eB64U_Done, base64url_decode(enc, enc_len, dec, sizeof(dec), &dec_len));
        EXPECT_EQ(data, string(dec, dec_len)) << n;
    }
}
