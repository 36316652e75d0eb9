// Status texts, time-outs, log line composition, printable dumps and the
// small text, base64 and checksum utilities.

#include <connect/vorn_util.hpp>
#include <corelib/vornfile.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

using namespace vorn;

namespace {
std::string s_Compose(ELOG_Severity level, TLogFmtFlags flags, const char* text,
                      const char* module = nullptr, const char* func = nullptr,
                      const char* file = nullptr, int line = 0,
                      const void* raw = nullptr, size_t raw_size = 0)
{
    // All fields start as zero, so whatever is not set below counts as absent.
    SLOG_Message m{};
    m.level = level;
    m.message = text;
    m.module = module;
    m.func = func;
    m.file = file;
    m.line = line;
    m.raw_data = raw;
    m.raw_size = raw_size;
    char* s = LOG_ComposeMessage(&m, flags);
    // A null result turns into a visible marker, so the comparison in the test fails with a
    // readable text; a std::string must not be built from a null pointer. The composed line itself
    // is heap memory and is freed here.
    std::string r = s ? s : "<null>";
    std::free(s);
    return r;
}

// The output is sized by UTIL_PrintableStringSize and then cut to the end pointer that the
// conversion returns. The size thus has to be an upper bound, or the conversion would write past
// the string.
std::string s_Printable(const std::string& in, int full_octal = 0)
{
    std::string out(UTIL_PrintableStringSize(in.data(), in.size()) + 1, '\0');
    char* end = UTIL_PrintableString(in.data(), in.size(), &out[0], full_octal);
    out.resize(end - out.data());
    return out;
}
}  // namespace

TEST(Status, TextsAndTimeouts)
{
    EXPECT_STREQ(IO_StatusStr(eIO_Ok), "Success");
    EXPECT_STREQ(IO_StatusStr(eIO_InvalidArg), "Invalid argument");
    // A value outside the known statuses has no text, so callers have to be ready for a null
    // pointer.
    EXPECT_EQ(IO_StatusStr(static_cast<EIO_Status>(7)), nullptr);

    // Microseconds are rounded to the nearest millisecond: 499 gives 0 and 500 gives 1.
    STimeout t{0, 499};
    EXPECT_EQ(VornTimeoutToMs(&t), 0u);
    t.usec = 500;
    EXPECT_EQ(VornTimeoutToMs(&t), 1u);
    // A null time-out and kInfiniteMs stand for each other, in both directions.
    EXPECT_EQ(VornTimeoutToMs(nullptr), kInfiniteMs);
    // The result is the structure passed in: 1500 ms become 1 s and 500000 us.
    EXPECT_EQ(VornMsToTimeout(&t, 1500), &t);
    EXPECT_EQ(t.sec, 1u);
    EXPECT_EQ(t.usec, 500000u);
    EXPECT_EQ(VornMsToTimeout(&t, kInfiniteMs), nullptr);
}

TEST(Status, MessagePlusError)
{
    // The rows cover the trimming rules: a final dot is cut off the error text, but a text that is
    // only a dot keeps it after its trailing blanks are gone. Error number 0 and an empty text are
    // left out, and a null message leaves no blank in front.
    struct { const char* msg; int err; const char* text; const char* expect; } cases[] = {
        { "M", 2, "No such file or directory", "M {error=2,No such file or directory}" },
        { "M", 5, "", "M {error=5}" },
        { "M", 0, "Bad thing.", "M {error=Bad thing}" },
        { "M", 7, ".  ", "M {error=7,.}" },
        { nullptr, 3, "x", "{error=3,x}" },
    };
    for (auto& c : cases) {
        // On return the flag tells who owns the text: 1 means heap memory that the caller frees.
        int dyn = 0;
        const char* r = VornMessagePlusError(&dyn, c.msg, c.err, c.text);
        EXPECT_STREQ(r, c.expect);
        EXPECT_EQ(dyn, 1);
        std::free(const_cast<char*>(r));
    }
    // With nothing to say the result is an empty constant. The flag is reset to 0, although it was
    // 1 on entry, and the text must not be freed.
    int dyn = 1;
    EXPECT_STREQ(VornMessagePlusError(&dyn, nullptr, 0, nullptr), "");
    EXPECT_EQ(dyn, 0);
    // A dynamic message is grown in place.
    dyn = 1;
    // A flag of 1 on entry hands the message over to the function, so only the returned pointer is
    // freed and not the strdup copy.
    const char* r = VornMessagePlusError(&dyn, strdup("grown"), 1, "e");
    EXPECT_STREQ(r, "grown {error=1,e}");
    std::free(const_cast<char*>(r));
}

TEST(Status, ComposeMessage)
{
    EXPECT_EQ(s_Compose(eSev_Warning, 0, "x"), "WARNING: x");
    EXPECT_EQ(s_Compose(eSev_Warning, 0, nullptr), "WARNING: ");
    // This flag hides the level of notes only; a warning still shows its own.
    const TLogFmtFlags omit = fLogFmt_Level | fLogFmt_OmitNoteLevel;
    EXPECT_EQ(s_Compose(eSev_Note, omit, "bare"), "bare");
    EXPECT_EQ(s_Compose(eSev_Warning, omit, "w"), "WARNING: w");
    // Without a module the leading colons stay as given; with one, the module and function are
    // joined by "::". A function of just "::" has no name, and the brackets vanish.
    EXPECT_EQ(s_Compose(eSev_Error, fLogFmt_Function, "t", nullptr, "::f"), "[::f] t");
    EXPECT_EQ(s_Compose(eSev_Error, fLogFmt_Function | fLogFmt_Module, "t", "m", "f"),
              "[m::f] t");
    EXPECT_EQ(s_Compose(eSev_Error, fLogFmt_Function, "t", nullptr, "::"), "t");
    // TRACE adds file, module and level, but not the function.
    EXPECT_EQ(s_Compose(eSev_Trace, 0, "t", "mod", "fn", "a.c", 7),
              "\"a.c\", line 7: [mod] TRACE: t");
    // fLogFmt_None differs from 0: it asks for the bare text, so even TRACE adds nothing.
    EXPECT_EQ(s_Compose(eSev_Trace, fLogFmt_None, "t", "mod", "fn", "a.c", 7), "t");

    // One zero byte is enough to check the frame, the singular "byte" in the header and the
    // printable form of the data.
    const char zero = 0;
    EXPECT_EQ(s_Compose(eSev_Error, 0, "m", nullptr, nullptr, nullptr, 0, &zero, 1),
              "ERROR: m\n#################### [BEGIN] Raw Data (1 byte):\n\\0"
              "\n#################### [END] Raw Data\n");
}

TEST(Status, PrintableString)
{
    // An octal escape may be shortened only if no octal digit follows. Before "7" the byte 1 needs
    // all three digits, or it would read as another character; before "9" the short form is
    // unambiguous.
    EXPECT_EQ(s_Printable(std::string("\x01" "7", 2)), "\\0017");
    EXPECT_EQ(s_Printable(std::string("\x01" "9", 2)), "\\19");
    EXPECT_EQ(s_Printable("a\tb\"'\\"), "a\\tb\\\"\\'\\\\");
    // A line feed is written as an escape followed by a backslash and a real line break, so that
    // the dump stays a valid C string over several lines.
    EXPECT_EQ(s_Printable("a\nb"), "a\\n\\\nb");
    EXPECT_EQ(s_Printable("\x7f\xff"), "\\177\\377");
    EXPECT_EQ(s_Printable("\x01", 1), "\\001");
    EXPECT_EQ(s_Printable(std::string("\x08\x3f", 2)), "\\b?");
    char buf[4];
    // The return value is the end of the output: for empty input that is the start of the buffer,
    // while null data with a size gives null.
    EXPECT_EQ(UTIL_PrintableString("", 0, buf, 0), buf);
    EXPECT_EQ(UTIL_PrintableString(nullptr, 3, buf, 0), nullptr);
    EXPECT_EQ(UTIL_PrintableStringSize(nullptr, 0), 0u);
}

TEST(Util, SimpleFtoaAtof)
{
    char buf[64];
    // The rows show that the sign survives rounding to zero, that halves go up (2.5 gives 3), that
    // precision 9 is cut to 7 digits, and that a carry reaches the integer part (0.999 gives
    // 1.00).
    struct { double v; int p; const char* expect; } ftoa[] = {
        { -0.001, 2, "-0.00" }, { 2.5, 0, "3" }, { 1.25, 9, "1.2500000" },
        { 3.14159, 3, "3.142" }, { 0.999, 2, "1.00" },
    };
    for (auto& c : ftoa) {
        char* end = VORN_simple_ftoa(buf, c.v, c.p);
        EXPECT_EQ(std::string(buf, end), c.expect) << c.v;
    }

    // The last column is where parsing stopped: two blanks and "-.5" make 5, and a trailing dot
    // belongs to the number. A sign without digits is no number, so the end goes back to the
    // start.
    struct { const char* text; double v; size_t end; } atof[] = {
        { "  -.5x", -0.5, 5 }, { "12.", 12.0, 3 }, { "+x", 0.0, 0 },
        { "0.123456789", 0.123456789, 11 }, { "7", 7.0, 1 },
    };
    for (auto& c : atof) {
        char* e;
        EXPECT_DOUBLE_EQ(VORN_simple_atof(c.text, &e), c.v) << c.text;
        EXPECT_EQ(static_cast<size_t>(e - c.text), c.end) << c.text;
    }
}

TEST(Util, MemcchrAndStrncpy0)
{
    const char same[] = "aaaa";
    // The search is for the first byte that differs from the given one, so equal bytes throughout
    // give null.
    EXPECT_EQ(VORN_memcchr(same, 'a', 4), nullptr);
    EXPECT_EQ(VORN_memcchr(same, 'b', 4), same);
    // The copy takes up to 3 characters and adds a terminating zero, so the buffer needs one more
    // than the limit.
    char dst[4];
    EXPECT_STREQ(strncpy0(dst, "abcdef", 3), "abc");
}

TEST(Util, Base64Lines)
{
    std::string in(58, 'x');
    char out[200];
    size_t r, w;
    CONNECT_BASE64_Encode(in.data(), 57, &r, out, sizeof(out), &w, nullptr);
    EXPECT_EQ(r, 57u);
    // 57 bytes are 19 groups of 3 and give 19 * 4 = 76 characters, exactly one full line without a
    // line feed after it.
    EXPECT_EQ(w, 76u);
    EXPECT_EQ(std::strchr(out, '\n'), nullptr);
    CONNECT_BASE64_Encode(in.data(), 58, &r, out, sizeof(out), &w, nullptr);
    // One more byte starts a second line: 76 characters, 1 line feed and 4 for the padded last
    // group make 81.
    EXPECT_EQ(w, 81u);
    EXPECT_EQ(out[76], '\n');
    EXPECT_STREQ(out + 77, "eA==");

    // Decoding skips line feeds and stops at the pad.
    char dec[200];
    // The input size w is passed by value before the call stores the output size in the same
    // variable.
    EXPECT_TRUE(CONNECT_BASE64_Decode(out, w, &r, dec, sizeof(dec), &w));
    EXPECT_EQ(w, 58u);
    EXPECT_EQ(std::string(dec, w), in);
    const char tail[] = "YWJj\nZA==rest";
    EXPECT_TRUE(CONNECT_BASE64_Decode(tail, sizeof(tail) - 1, &r, dec, sizeof(dec), &w));
    EXPECT_EQ(std::string(dec, w), "abcd");
    // Nine characters are used up: 4, the line feed, and 4 with the padding. The text after the
    // pad is left for the caller.
    EXPECT_EQ(r, 9u);
    // Two characters without padding are an incomplete group and are refused here, unlike in the
    // URL variant below.
    EXPECT_FALSE(CONNECT_BASE64_Decode("YW", 2, &r, dec, sizeof(dec), &w));
}

TEST(Util, Base64Url)
{
    unsigned char in[3] = { 0xfb, 0xff, 0x01 };
    char out[8];
    size_t need;
    for (size_t n = 1; n <= 3; ++n) {
        EXPECT_EQ(CONNECT_base64url_encode(in, n, out, sizeof(out), &need), eBase64_Done);
        // There is no padding, so 1, 2 and 3 bytes need 2, 3 and 4 characters. The last round
        // leaves the form of all three bytes in the buffer.
        EXPECT_EQ(need, n + 1);
    }
    EXPECT_EQ(std::string(out, 4), "-_8B");
    unsigned char back[8];
    EXPECT_EQ(CONNECT_base64url_decode(out, 4, back, sizeof(back), &need), eBase64_Done);
    EXPECT_EQ(0, std::memcmp(back, in, 3));
    // Five characters are one full group and a single one left over, whose 6 bits cannot make up a
    // byte.
    EXPECT_EQ(CONNECT_base64url_decode("abcde", 5, back, sizeof(back), &need),
              eBase64_BadData);
    // The plus sign belongs to the ordinary base64 alphabet; the URL form has a minus sign in its
    // place.
    EXPECT_EQ(CONNECT_base64url_decode("ab+d", 4, back, sizeof(back), &need),
              eBase64_BadData);
    EXPECT_EQ(CONNECT_base64url_encode(in, 3, out, 3, &need), eBase64_ShortBuffer);
}

TEST(Util, Checksums)
{
    // The low half is 1 + 97 + 98 + 99 = 295 (0x127); the high half adds up the running sums 98 +
    // 196 + 295 = 589 (0x24D).
    EXPECT_EQ(UTIL_Adler32_Update(1, "abc", 3), 0x024D0127u);
    // CRC-32/MPEG-2 check value of "123456789" (start all ones, no inversion).
    EXPECT_EQ(UTIL_CRC32_Update(0xFFFFFFFFu, "123456789", 9), 0x0376E6E7u);
    EXPECT_EQ(UTIL_CRC32_Update(42, "x", 0), 42u);
    // The length matters: the plain sum of 100000 bytes of 255 is 25500000, far above the modulus
    // 65521, and the sum of sums would not fit in 32 bits without reductions on the way.
    std::string big(100000, '\xff');
    // Blocked reduction gives the same as the definition.
    unsigned int a = 1, b = 0;
    for (unsigned char c : big) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(UTIL_Adler32_Update(1, big.data(), big.size()), (b << 16) | a);
}

namespace {
// A toy hash (sum of bytes) is enough to check the HMAC framing.
int s_Init(void** ctx) { *ctx = std::calloc(1, sizeof(unsigned int)); return *ctx != nullptr; }
// The old state is multiplied by 31 before a byte is added, so the order of the input counts:
// bytes 1, 2 give 33 and bytes 2, 1 give 63. The state carries over between calls, so input in
// pieces hashes like the whole.
void s_Update(void* ctx, const void* d, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        *static_cast<unsigned int*>(ctx) = *static_cast<unsigned int*>(ctx) * 31
            + static_cast<const unsigned char*>(d)[i];
}
// The context is freed with the digest taken, so it must not be used again after this call.
void s_Fini(void* ctx, void* digest) { std::memcpy(digest, ctx, 4); std::free(ctx); }
}  // namespace

TEST(Util, HmacFraming)
{
    // The block size is 8 and the digest size 4. The 10-byte key below exceeds a block and is
    // hashed first, while its 4-byte hash fits and is used as it is.
    SHashDescriptor h{ 8, 4, s_Init, s_Update, s_Fini };
    unsigned char d1[4], d2[4];
    ASSERT_EQ(UTIL_GenerateHMAC(&h, "msg", 3, "k", 1, d1), d1);
    // A long key is hashed first: the same as giving its hash as key.
    const char longkey[] = "0123456789";
    unsigned char kh[4];
    void* c;
    s_Init(&c);
    s_Update(c, longkey, 10);
    s_Fini(c, kh);
    ASSERT_EQ(UTIL_GenerateHMAC(&h, "msg", 3, longkey, 10, d1), d1);
    ASSERT_EQ(UTIL_GenerateHMAC(&h, "msg", 3, kh, 4, d2), d2);
    EXPECT_EQ(0, std::memcmp(d1, d2, 4));
    // Null data with a nonzero length is refused, and null is returned in place of the digest
    // pointer.
    EXPECT_EQ(UTIL_GenerateHMAC(&h, nullptr, 3, "k", 1, d1), nullptr);
}

TEST(Util, MatchesMask)
{
    // The short form ignores case; the extended one with 0 as its last argument does not.
    EXPECT_TRUE(UTIL_MatchesMask("FILE.TXT", "*.txt"));
    EXPECT_FALSE(UTIL_MatchesMaskEx("FILE.TXT", "*.txt", 0));
    EXPECT_TRUE(UTIL_MatchesMask("abc", "a?c"));
    EXPECT_FALSE(UTIL_MatchesMask("ac", "a?c"));
    EXPECT_TRUE(UTIL_MatchesMask("abc", "a**"));
    EXPECT_TRUE(UTIL_MatchesMask("aXbXc", "a*b*c"));
    // The mask has to cover the whole text, so the trailing "d" is a mismatch.
    EXPECT_FALSE(UTIL_MatchesMask("abcd", "a*c"));
}

TEST(Util, ProcessInfo)
{
    char small[1];
    char name[256];
    // A system may have no name for the user, so the short-buffer case is tested only if the first
    // call found one. One byte holds just the terminating zero: the call fails with ERANGE and
    // leaves an empty string.
    if (CORE_GetUsernameEx(name, sizeof(name), eUserName_Effective) && *name) {
        EXPECT_EQ(CORE_GetUsernameEx(small, sizeof(small), eUserName_Effective), nullptr);
        EXPECT_EQ(small[0], '\0');
        EXPECT_EQ(errno, ERANGE);
    }
    EXPECT_EQ(CORE_GetUsernameEx(nullptr, 1, eUserName_Login), nullptr);
    EXPECT_GT(CORE_GetVMPageSize(), 0u);
    EXPECT_STREQ(CORE_GetAppName(), "");

    setenv("VORN_LOG_HIT_ID", "hit-1", 1);
    // The identifier is a heap copy that the caller frees.
    char* id = CORE_GetVornRequestID(eRequestId_Hit);
    ASSERT_NE(id, nullptr);
    EXPECT_STREQ(id, "hit-1");
    std::free(id);
    unsetenv("VORN_LOG_HIT_ID");
    EXPECT_EQ(CORE_GetVornRequestID(static_cast<ERequestIdKind>(9)), nullptr);

    char host[] = "box.intra.vorn.net";
    EXPECT_STREQ(UTIL_VornLocalHostName(host), "box");
    char other[] = "box.example.org";
    // A host in a foreign domain gives null, not the name unchanged.
    EXPECT_EQ(UTIL_VornLocalHostName(other), nullptr);
}

TEST(Log, FileLogWritesComposedLines)
{
    char path[] = "/tmp/vorn_logXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The two levels are the cut-off and the fatal level: the note falls below Warning and is
    // dropped, while the error is written without ending the program.
    ASSERT_TRUE(CORE_SetLOGFILE_NAME_Ex(path, eSev_Warning, eSev_Fatal));
    LOG_Write(CORE_GetLOG(), 1, 2, eSev_Note, nullptr, nullptr, nullptr, 0, "dropped",
              nullptr, 0);
    LOG_Write(CORE_GetLOG(), 1, 2, eSev_Error, nullptr, nullptr, nullptr, 0, "kept",
              nullptr, 0);
    // A failed switch to another file leaves the present log in use, so the complaint about it
    // lands in the first file, where it is looked for below.
    EXPECT_FALSE(CORE_SetLOGFILE_NAME("/nonexistent-dir/x.log"));
    // The log is taken down before the file is read back and removed.
    CORE_SetLOG(nullptr);
    FILE* fp = std::fopen(path, "r");
    ASSERT_NE(fp, nullptr);
    char line[256];
    std::string all;
    while (std::fgets(line, sizeof(line), fp))
        all += line;
    std::fclose(fp);
    std::remove(path);
    // "ERROR: kept" and its line feed are 12 characters, and no other line may come before them.
    EXPECT_EQ(all.substr(0, 12), "ERROR: kept\n");
    EXPECT_NE(all.find("Cannot open \"/nonexistent-dir/x.log\" {error=2,"),
              std::string::npos);
    EXPECT_EQ(all.find("dropped"), std::string::npos);
}

// One switch for both libraries: a file may include both, and a connection
// switch is passed where the toolkit's switch is asked for.
TEST(Switch, ConnectionSwitchIsTheToolkitSwitch)
{
    static_assert(std::is_same<ESwitch, EVornSwitch>::value, "one switch type");
    const ESwitch off = eOff;
    // An unscoped enumeration does not convert to a different one, so this call would not compile
    // if the switch types were distinct.
    CFileAPI::SetLogging(off);
    // The numeric values are fixed as well, for code that treats the switch as a number.
    EXPECT_EQ(int(eOff), 0);
    EXPECT_EQ(int(eOn), 1);
    EXPECT_EQ(int(eDefault), 2);
}
