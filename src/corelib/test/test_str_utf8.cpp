// Character encodings, conversion to and from UTF-8, validation and UTF-8
// white space.

#include <corelib/vornstr.hpp>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// What a CStringException said.
struct SErr {
    // These defaults come back when f did not throw, so the checks after Thrown() still run on
    // defined values.
    int    code = -1;
    string msg;
    size_t pos  = 0;
    int    GetErrCode(void) const { return code; }
    const string& GetMsg(void) const { return msg; }
    size_t GetPos(void) const { return pos; }
};

// Runs f, which must throw CStringException.
template <class F>
SErr Thrown(F f)
{
    SErr err;
    try {
        f();
        // ADD_FAILURE marks the test as failed and goes on; FAIL() returns without a value and
        // would not compile in a function that has a result. An exception of another type is not
        // caught here and ends the calling test.
        ADD_FAILURE() << "no exception";
    } catch (const CStringException& e) {
        // The values are copied out because e lives just until the end of the handler.
        err.code = e.GetErrCode();
        err.msg  = e.GetMsg();
        err.pos  = e.GetPos();
    }
    return err;
}

TEST(StrUtf8, EncodingNames)
{
    // Case does not matter, but the whole name has to match: "UTF8" lacks the hyphen, "latin" is a
    // mere prefix and "latin1 " ends in a blank that is not trimmed, so these give eEnc_Unknown.
    struct {
        const char* name;
        EEncoding   enc;
    } cases[] = {
        { "UTF-8", eEnc_Utf8 }, { "utf-8", eEnc_Utf8 }, { "UTF8", eEnc_Unknown },
        { "latin1", eEnc_Latin1 }, { "Latin1", eEnc_Latin1 }, { "LATIN1", eEnc_Latin1 },
        { "ISO_8859-1:1987", eEnc_Latin1 }, { "csISOLatin1", eEnc_Latin1 },
        { "us", eEnc_Ascii }, { "US-ASCII", eEnc_Ascii }, { "cp367", eEnc_Ascii },
        { "Windows-1252", eEnc_Win1252 }, { "", eEnc_Unknown },
        { "latin", eEnc_Unknown }, { "latin1 ", eEnc_Unknown },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.enc, CUtf8::StringToEncoding(c.name)) << c.name;
    }
    EXPECT_EQ("UTF-8", CUtf8::EncodingToString(eEnc_Utf8));
    EXPECT_EQ("US-ASCII", CUtf8::EncodingToString(eEnc_Ascii));
    EXPECT_EQ("ISO-8859-1", CUtf8::EncodingToString(eEnc_Latin1));
    EXPECT_EQ("windows-1252", CUtf8::EncodingToString(eEnc_Win1252));
    // None of these values is one of the four encodings with a name, so the call throws instead of
    // returning an empty string.
    for (int bad : { 0, 5, -1 }) {
        SErr e = Thrown([&] { CUtf8::EncodingToString(EEncoding(bad)); });
        EXPECT_EQ(CStringException::eBadArgs, e.GetErrCode());
        EXPECT_EQ("Cannot convert encoding to string", e.GetMsg());
    }
    // every name given back is recognised
    for (EEncoding e : { eEnc_Utf8, eEnc_Ascii, eEnc_Latin1, eEnc_Win1252 }) {
        EXPECT_EQ(e, CUtf8::StringToEncoding(CUtf8::EncodingToString(e)));
    }
}

TEST(StrUtf8, CharAndSymbol)
{
    // Byte 0x80 is the euro sign U+20AC in Windows-1252. Byte 0x81 has no character there and
    // comes back as 0x3F, a question mark, without an exception.
    EXPECT_EQ(0x20ACu, CUtf8::CharToSymbol('\x80', eEnc_Win1252));
    EXPECT_EQ(0x3Fu,   CUtf8::CharToSymbol('\x81', eEnc_Win1252));
    EXPECT_EQ(0x178u,  CUtf8::CharToSymbol('\x9f', eEnc_Win1252));
    EXPECT_EQ(0xE9u,   CUtf8::CharToSymbol('\xe9', eEnc_Win1252));
    // eEnc_Ascii does not reject a byte above 0x7F: it keeps its number, as it would in Latin-1.
    EXPECT_EQ(0xE9u,   CUtf8::CharToSymbol('\xe9', eEnc_Ascii));
    EXPECT_EQ(0x80u,   CUtf8::CharToSymbol('\x80', eEnc_Latin1));

    EXPECT_EQ('\x80', CUtf8::SymbolToChar(0x20AC, eEnc_Win1252));
    // Symbol 0x99 passes through as byte 0x99, although that byte stands for U+2122 in
    // Windows-1252. Converting a symbol to a byte and back therefore need not return the same
    // symbol.
    EXPECT_EQ('\x99', CUtf8::SymbolToChar(0x99, eEnc_Win1252));
    EXPECT_EQ('\x96', CUtf8::SymbolToChar(0x2013, eEnc_Win1252));
    EXPECT_EQ('\xe9', CUtf8::SymbolToChar(0xE9, eEnc_Ascii));

    // The message tells two kinds of bad encoding apart: eEnc_Utf8 and eEnc_Unknown are known
    // values that do not name a single-byte set ("Unacceptable"), while a number outside the
    // enumeration is "Unsupported". A symbol without a place in the target set is eConvert
    // instead.
    struct {
        TUnicodeSymbol sym;     // for CharToSymbol, the low byte
        EEncoding      enc;
        bool           to_char; // else CharToSymbol
        CStringException::EErrCode code;
        const char*    msg;
    } errors[] = {
        { 0x20AC, eEnc_Latin1,   true,  CStringException::eConvert,
          "Failed to convert symbol to requested encoding" },
        { 0x10000, eEnc_Win1252, true,  CStringException::eConvert,
          "Failed to convert symbol to requested encoding" },
        { 0x41,   eEnc_Utf8,     true,  CStringException::eBadArgs,
          "Unacceptable character encoding" },
        { 0x41,   eEnc_Unknown,  false, CStringException::eBadArgs,
          "Unacceptable character encoding" },
        { 0x41,   eEnc_Utf8,     false, CStringException::eBadArgs,
          "Unacceptable character encoding" },
        { 0x41,   EEncoding(5),  false, CStringException::eBadArgs,
          "Unsupported character encoding" },
    };
    for (const auto& c : errors) {
        SErr e = Thrown([&] {
            if (c.to_char) CUtf8::SymbolToChar(c.sym, c.enc);
            else           CUtf8::CharToSymbol(char(c.sym), c.enc);
        });
        EXPECT_EQ(c.code, e.GetErrCode()) << c.msg;
        EXPECT_EQ(c.msg, e.GetMsg());
    }
}

TEST(StrUtf8, GuessAndMatch)
{
    // The guesses follow an order: ASCII, UTF-8, Latin-1, Windows-1252. C0 80 is not valid UTF-8,
    // its 0x80 lies in the 0x80 to 0x9F control range and rules out Latin-1, so Windows-1252 is
    // left. 0x81 fails there too and stays unknown. The literal "\xc3" "a" is split because 'a' is
    // a hex digit and would be read as part of the escape.
    struct {
        string    text;
        EEncoding guess;
    } cases[] = {
        { "", eEnc_Ascii },
        { "plain\x7f", eEnc_Ascii },
        { "\xc3\xa9", eEnc_Utf8 },
        { "\xe2\x82\xac", eEnc_Utf8 },          // continuation bytes in 128..159
        { "\xf0\x9f\x98\x80", eEnc_Utf8 },
        { "\xe9", eEnc_Latin1 },
        { "\x96", eEnc_Win1252 },
        { "\x81", eEnc_Unknown },
        { "\xc3", eEnc_Latin1 },                // cut-off symbol
        { "\xc0\x80", eEnc_Win1252 },           // overlong form
        { "\xc3\xa9\xe9", eEnc_Latin1 },
        { "\xc3" "a", eEnc_Latin1 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.guess, CUtf8::GuessEncoding(c.text)) << NStr::PrintableString(c.text);
    }

    EXPECT_TRUE(CUtf8::MatchEncoding("\xe9", eEnc_Win1252));
    EXPECT_TRUE(CUtf8::MatchEncoding("\xe9", eEnc_Latin1));
    EXPECT_FALSE(CUtf8::MatchEncoding("\xe9", eEnc_Utf8));
    // Both bytes exist in Latin-1, yet the match fails because the pair is a valid UTF-8 symbol. A
    // match thus depends on what the text would be guessed as, not just on the range of its bytes.
    EXPECT_FALSE(CUtf8::MatchEncoding("\xc3\xa9", eEnc_Latin1));
    EXPECT_FALSE(CUtf8::MatchEncoding("\x96", eEnc_Latin1));
    EXPECT_FALSE(CUtf8::MatchEncoding("\x81", eEnc_Win1252));
    // Plain ASCII matches even eEnc_Unknown, so a match alone does not show that an encoding is
    // known.
    for (EEncoding e : { eEnc_Unknown, eEnc_Utf8, eEnc_Ascii, eEnc_Latin1, eEnc_Win1252 }) {
        EXPECT_TRUE(CUtf8::MatchEncoding("abc", e));
    }
}

TEST(StrUtf8, ConvertToUtf8)
{
    // 0xE9 needs two bytes: 0xC0 | (0xE9 >> 6) is C3 and 0x80 | (0xE9 & 0x3F) is A9.
    EXPECT_EQ("caf\xc3\xa9", CUtf8::AsUTF8("caf\xe9", eEnc_Latin1));
    EXPECT_EQ("\xe9", CUtf8::AsUTF8("\xe9", eEnc_Ascii));     // copied as it is
    EXPECT_EQ("\xc3\xa9", CUtf8::AsUTF8("\xe9", eEnc_Unknown)); // guessed Latin-1
    EXPECT_EQ("\xc3\xa9", CUtf8::AsUTF8("\xc3\xa9", eEnc_Unknown));
    // The bytes go through the Windows-1252 table first: 0x80 becomes U+20AC (E2 82 AC) and 0x96
    // becomes U+2013 (E2 80 93).
    EXPECT_EQ("\xe2\x82\xac\xe2\x80\x93", CUtf8::AsUTF8("\x80\x96", eEnc_Win1252));
    EXPECT_EQ("", CUtf8::AsUTF8("", eEnc_Latin1));

    string dest = "x";
    // The "x" already in dest has to survive, as x_Append adds to the string and does not replace
    // it.
    CUtf8::x_Append(dest, "\xe9", eEnc_Latin1, CUtf8::eTrustInput);
    EXPECT_EQ("x\xc3\xa9", dest);

    SErr e = Thrown([] {
        // These are the same bytes that MatchEncoding refuses for Latin-1; eCheckInput turns that
        // refusal into an exception.
        CUtf8::AsUTF8("\xc3\xa9", eEnc_Latin1, CUtf8::eCheckInput);
    });
    EXPECT_EQ(CStringException::eBadArgs, e.GetErrCode());
    EXPECT_EQ("Source string does not match the declared encoding", e.GetMsg());
    e = Thrown([] { CUtf8::AsUTF8("\x81", eEnc_Unknown); });
    EXPECT_EQ("Unable to guess the source string encoding", e.GetMsg());

    // an unsupported encoding fails in the counting pass, before writing
    dest = "keep";
    e = Thrown([&] { CUtf8::x_Append(dest, "ab", EEncoding(7), CUtf8::eTrustInput); });
    EXPECT_EQ("Unsupported character encoding", e.GetMsg());
    EXPECT_EQ("keep", dest);
}

TEST(StrUtf8, AppendCharAndDecode)
{
    // The rows sit on both sides of each change in length: 7F/80, 7FF/800 and FFFF/10000, with
    // 10FFFF as the last code point.
    struct {
        TUnicodeSymbol sym;
        string         utf8;
    } cases[] = {
        { 0x41, "A" }, { 0x7F, "\x7f" }, { 0x80, "\xc2\x80" }, { 0x7FF, "\xdf\xbf" },
        { 0x800, "\xe0\xa0\x80" }, { 0xFFFF, "\xef\xbf\xbf" },
        { 0x10000, "\xf0\x90\x80\x80" }, { 0x10FFFF, "\xf4\x8f\xbf\xbf" },
    };
    for (const auto& c : cases) {
        string s;
        CUtf8::x_AppendChar(s, c.sym);
        EXPECT_EQ(c.utf8, s) << std::hex << c.sym;
        // The size computed beforehand has to agree with what x_AppendChar writes.
        EXPECT_EQ(c.utf8.size(), CUtf8::x_BytesNeeded(c.sym));
        // 99 is no possible count of further bytes, so a DecodeFirst that leaves the variable
        // untouched is caught below.
        size_t more = 99;
        TUnicodeSymbol sym = CUtf8::DecodeFirst(s[0], more);
        ASSERT_EQ(s.size() - 1, more);
        for (size_t k = 1;  k < s.size();  ++k) {
            // Each further byte adds six bits: DF BF is 0x1F, then (0x1F << 6) | 0x3F, which gives
            // 0x7FF.
            sym = CUtf8::DecodeNext(sym, s[k]);
        }
        EXPECT_EQ(c.sym, sym);
    }
    size_t more = 0;
    // 0x80 is a continuation byte and cannot start a symbol, and 0xF8 would start a five-byte
    // form, which UTF-8 does not have.
    EXPECT_THROW(CUtf8::DecodeFirst('\x80', more), CStringException);
    EXPECT_THROW(CUtf8::DecodeFirst('\xf8', more), CStringException);
    // C0 can start overlong forms only. GuessEncoding does not take C0 80 for UTF-8, so a caller
    // of DecodeFirst that needs strict input has to check it separately.
    EXPECT_NO_THROW(CUtf8::DecodeFirst('\xc0', more));   // decoding is lax
    EXPECT_THROW(CUtf8::DecodeNext(0x3, 'A'), CStringException);
}

TEST(StrUtf8, SymbolCountAndValidation)
{
    EXPECT_EQ(0u, CUtf8::GetSymbolCount(""));
    EXPECT_EQ(3u, CUtf8::GetSymbolCount("a\xc3\xa9\xe2\x82\xac"));
    EXPECT_EQ(3u, CUtf8::GetSymbolCount("abc\xc3"));   // a cut-off symbol is not counted

    string text(100, 'a');
    // The bad byte is far from both ends, so the message shows a cut fragment: 32 bytes before it,
    // the byte itself in octal and 15 bytes after it, although 59 follow.
    text[40] = '\xff';
    SErr e = Thrown([&] { CUtf8::GetSymbolCount(text); });
    EXPECT_EQ(CStringException::eFormat, e.GetErrCode());
    EXPECT_EQ(40u, e.GetPos());
    EXPECT_EQ("Source string is not in UTF8 format: " + string(32, 'a') + "\\377"
              + string(15, 'a'), e.GetMsg());

    // The position is the same as for GetSymbolCount, but the code is eBadArgs, not eFormat;
    // handlers that look at the code must know which call was made.
    e = Thrown([&] { CUtf8::x_Validate(text); });
    EXPECT_EQ(CStringException::eBadArgs, e.GetErrCode());
    EXPECT_EQ(40u, e.GetPos());

    // a bad continuation byte is reported at that byte
    e = Thrown([] { CUtf8::GetSymbolCount("ab\xc3(x"); });
    // C3 at index 2 promises one more byte, and '(' at index 3 is not a continuation byte. The
    // text is short enough to be shown whole.
    EXPECT_EQ(3u, e.GetPos());
    EXPECT_EQ("Source string is not in UTF8 format: ab\\303(x", e.GetMsg());

    EXPECT_NO_THROW(CUtf8::x_Validate("plain"));
    EXPECT_NO_THROW(CUtf8::x_Validate("\xc3\xa9"));
    EXPECT_EQ("", string(CUtf8::x_GetErrorFragment("\xc3\xa9")));
}

TEST(StrUtf8, ToSingleByte)
{
    // The substitute stands for a symbol, not for a byte: the three bytes of the euro sign give
    // one "?".
    EXPECT_EQ("?", CUtf8::AsSingleByteString("\xe2\x82\xac", eEnc_Latin1, "?"));
    EXPECT_EQ("[euro]x", CUtf8::AsSingleByteString("\xe2\x82\xac" "x", eEnc_Latin1, "[euro]"));
    // An empty substitute drops the symbol. That differs from passing none, which raises eConvert
    // below.
    EXPECT_EQ("x", CUtf8::AsSingleByteString("\xe2\x82\xac" "x", eEnc_Latin1, ""));
    EXPECT_EQ("\x80", CUtf8::AsSingleByteString("\xe2\x82\xac", eEnc_Win1252));
    EXPECT_EQ("caf\xe9", CUtf8::AsSingleByteString("caf\xc3\xa9", eEnc_Latin1));
    // With eEnc_Unknown even ASCII letters are replaced, one substitute for each.
    EXPECT_EQ("**", CUtf8::AsSingleByteString("ab", eEnc_Unknown, "*"));
    // For a UTF-8 target the bytes are copied without a check, even when they are not valid UTF-8;
    // it takes eCheckInput, as below, to have them refused with eBadArgs.
    EXPECT_EQ("\xff\xfe", CUtf8::AsSingleByteString("\xff\xfe", eEnc_Utf8));

    SErr e = Thrown([] {
        CUtf8::AsSingleByteString("\xe2\x82\xac", eEnc_Latin1);
    });
    EXPECT_EQ(CStringException::eConvert, e.GetErrCode());
    e = Thrown([] { CUtf8::AsSingleByteString("a\xff", eEnc_Latin1); });
    EXPECT_EQ(CStringException::eFormat, e.GetErrCode());
    e = Thrown([] {
        CUtf8::AsSingleByteString("a\xff", eEnc_Utf8, nullptr, CUtf8::eCheckInput);
    });
    EXPECT_EQ(CStringException::eBadArgs, e.GetErrCode());
    // a symbol cut off by the end is never read past
    e = Thrown([] { CUtf8::AsSingleByteString(CTempString("a\xc3\xa9", 2), eEnc_Latin1); });
    EXPECT_EQ("Source string is not in UTF8 format", e.GetMsg());
}

TEST(StrUtf8, WhiteSpace)
{
    for (TUnicodeSymbol c : { 0x09u, 0x0Au, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u,
                              0x2000u, 0x200Au, 0x2028u, 0x202Fu, 0x3000u }) {
        EXPECT_TRUE(CUtf8::IsWhiteSpace(c)) << std::hex << c;
    }
    // 0x84 and 0x200B lie right beside white space (0x85 and 0x200A) and guard the range ends.
    for (TUnicodeSymbol c : { 0x41u, 0x84u, 0x200Bu, 0xFEFFu, 0x10FFFFu }) {
        EXPECT_FALSE(CUtf8::IsWhiteSpace(c)) << std::hex << c;
    }

    // The blanks differ in length, two bytes in front (U+00A0) and three at the end (U+3000), so
    // trimming has to work by symbol and not by byte.
    const string text = "\xc2\xa0" "x y" "\xe3\x80\x80";
    CTempString t = CUtf8::TruncateSpaces_Unsafe(text);
    EXPECT_EQ("x y", string(t));
    // The view starts after the two bytes of U+00A0 and owns nothing, so text must outlive it and
    // stay unchanged.
    EXPECT_EQ(text.data() + 2, t.data());      // a view into the text
    EXPECT_EQ("x y\xe3\x80\x80",
              string(CUtf8::TruncateSpaces_Unsafe(text, NStr::eTrunc_Leading)));
    EXPECT_EQ("\xc2\xa0x y",
              string(CUtf8::TruncateSpaces_Unsafe(text, NStr::eTrunc_Trailing)));
    // ETrunc(3) trims neither end and does not throw.
    EXPECT_EQ(text, string(CUtf8::TruncateSpaces_Unsafe(text, NStr::ETrunc(3))));
    EXPECT_TRUE(CUtf8::TruncateSpaces_Unsafe(" \xe3\x80\x80\t").empty());
    // The letter ends in a continuation byte, so trimming from the back has to step to the start
    // of the symbol before judging it.
    EXPECT_EQ("\xc3\xa9", string(CUtf8::TruncateSpaces_Unsafe(" \xc3\xa9 ")));

    string s = text;
    CUtf8::TruncateSpacesInPlace(s);
    EXPECT_EQ("x y", s);
    s = "\xc2\xa0 ";
    CUtf8::TruncateSpacesInPlace(s);
    EXPECT_EQ("", s);

    // a cut-off symbol at either end fails without reading past the view
    EXPECT_THROW(CUtf8::TruncateSpaces_Unsafe(CTempString("\xc2\xa0", 1)),
                 CStringException);
    // The front has nothing to trim; it is the trailing end that meets E3 80, two bytes of a
    // three-byte symbol.
    EXPECT_THROW(CUtf8::TruncateSpaces_Unsafe(CTempString("x\xe3\x80", 3)),
                 CStringException);
}

TEST(StrUtf8, DeprecatedString)
{
    EXPECT_EQ("caf\xc3\xa9", string(CStringUTF8_DEPRECATED("caf\xe9")));
    // The cast gives the null pointer a type and so picks the const char* form, which yields an
    // empty string.
    EXPECT_EQ("", string(CStringUTF8_DEPRECATED(static_cast<const char*>(nullptr))));
    EXPECT_EQ("\xe2\x82\xac",
              string(CStringUTF8_DEPRECATED("\x80", eEnc_Win1252)));
    EXPECT_THROW(CStringUTF8_DEPRECATED("\xc3\xa9", eEnc_Latin1,
                                        CStringUTF8_DEPRECATED::eValidate),
                 CStringException);

    // Each 16-bit unit is encoded by itself, so a surrogate pair gives six bytes: D83D becomes ED
    // A0 BD and DE00 becomes ED B8 80. The same character as one char32_t gives the four bytes F0
    // 9F 98 80 further down.
    const char16_t pair[] = { 0xD83D, 0xDE00, 0 };
    EXPECT_EQ("\xed\xa0\xbd\xed\xb8\x80", string(CStringUTF8_DEPRECATED(pair)));
    // The zero in the middle tells the modes apart: eBufCounted with 3 keeps it, while
    // eBufZeroEnded stops there despite the count, and so does eBufCounted when the count is npos.
    const char16_t counted[] = { 65, 0, 66 };
    EXPECT_EQ(string("A\0B", 3),
              string(CStringUTF8_DEPRECATED(CStringUTF8_DEPRECATED::eBufCounted,
                                            counted, 3)));
    EXPECT_EQ("A", string(CStringUTF8_DEPRECATED(CStringUTF8_DEPRECATED::eBufZeroEnded,
                                                 counted, 3)));
    EXPECT_EQ("A", string(CStringUTF8_DEPRECATED(CStringUTF8_DEPRECATED::eBufCounted,
                                                 counted, NStr::npos)));
    EXPECT_EQ("\xf0\x9f\x98\x80", string(CStringUTF8_DEPRECATED(U"\U0001F600")));
    // U+00E9 fits one wchar_t whether that type has 16 or 32 bits, so the result does not depend
    // on the platform.
    EXPECT_EQ("\xc3\xa9", string(CStringUTF8_DEPRECATED(std::wstring(L"\u00e9"))));
    EXPECT_EQ("\xc3\xa9", string(CStringUTF8_DEPRECATED(std::u32string(U"\u00e9"))));
}

} // namespace
