// The reader of ASN.1 value notation text.

#include "serial_test_util.hpp"
#include <serial/objistrasn.hpp>
#include <serial/serialobject.hpp>
#include <serial/impl/stltypes.hpp>
#include <util/util_exception.hpp>

#include <cfloat>
#include <cmath>
#include <functional>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

namespace {

/// The message of the failure of `call` (any exception of the system),
/// or "no exception".
std::string s_Failure(const std::function<void()>& call)
{
    // Handlers are tried in order: a serial error gives its bare message, which tests can match
    // from the first character, while another CException gives the full report. An exception of
    // neither type passes through to the test.
    try {
        call();
    } catch (const CSerialException& e) {
        return e.GetMsg();
    } catch (const CException& e) {
        return e.ReportAll();   // the frames passed added their notes
    }
    return "no exception";
}

/// A Tree value nested `depth` levels.
std::string s_Nested(size_t depth)
{
    // The result has depth + 1 nodes, since the innermost one is always there: depth 0 gives "{
    // kids { } }" and depth 1 gives "{ kids { { kids { } } } }". Each level opens two braces, so
    // the closing loop adds two.
    std::string text;
    for (size_t i = 0;  i < depth;  ++i) text += "{ kids { ";
    text += "{ kids { } }";
    for (size_t i = 0;  i < depth;  ++i) text += " } }";
    return text;
}

// Keeps the text and the stream reading it together, so a test can pass a temporary string. m_Text
// must stay declared before m_In: members are built in declaration order, and m_In is given the
// address and size of m_Text.
struct SText
{
    explicit SText(const std::string& text, EFixNonPrint how = eFNP_Default)
        : m_Text(text), m_In(m_Text.data(), m_Text.size(), how) {}
    std::string       m_Text;
    CObjectIStreamAsn m_In;
};

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Primitive values

TEST(AsnTextIn, KeywordsAndIntegers)
{
    // For a case that succeeds, result is the value as text; for one that fails, it is a piece of
    // the expected message.
    struct SCase { const char* text; std::function<std::string(CObjectIStream&)> read; const char* result; };
    // A keyword must end where an identifier would: "TRUE," passes and "TRUE_" does not.
    // 4294967296 is 2^32, one past the largest 32-bit unsigned value. A sign must touch its
    // digits, and a leading newline moves the reported line to 2. An enumerated value may come as
    // a name or a number, but 7 is refused as not belonging to the type.
    const SCase cases[] = {
        { " TRUE,",   [](CObjectIStream& in) { return in.ReadBool() ? "t" : "f"; }, "t" },
        { "FALSE}",   [](CObjectIStream& in) { return in.ReadBool() ? "t" : "f"; }, "f" },
        { "TRUE_",    [](CObjectIStream& in) { return in.ReadBool() ? "t" : "f"; },
          "line 1: TRUE or FALSE expected" },
        { "NULL,",    [](CObjectIStream& in) { in.ReadNull(); return "null"; }, "null" },
        { "NULLX",    [](CObjectIStream& in) { in.ReadNull(); return "null"; },
          "line 1: 'NULL' expected" },
        { "NULLX",    [](CObjectIStream& in) { in.SkipNull(); return "null"; },
          "line 1: NULL expected" },
        { " +5",      [](CObjectIStream& in) { return std::to_string(in.ReadInt4()); }, "5" },
        { "\n-7",     [](CObjectIStream& in) { return std::to_string(in.ReadInt8()); }, "-7" },
        { "x",        [](CObjectIStream& in) { return std::to_string(in.ReadInt4()); },
          "bad number in line 1" },
        { "4294967296", [](CObjectIStream& in) { return std::to_string(in.ReadUint4()); },
          "number overflow in line 1" },
        { "-3",       [](CObjectIStream& in) { in.SkipSNumber(); return "ok"; }, "ok" },
        { "- 3",      [](CObjectIStream& in) { in.SkipSNumber(); return "ok"; },
          "line 1: bad signed integer in line 1" },
        { "\n-3",     [](CObjectIStream& in) { in.SkipUNumber(); return "ok"; },
          "line 2: bad unsigned integer in line 2" },
        { "red",      [](CObjectIStream& in) { return std::to_string(in.ReadEnum(*GetColorValues())); }, "1" },
        { "4",        [](CObjectIStream& in) { return std::to_string(in.ReadEnum(*GetColorValues())); }, "4" },
        { "7",        [](CObjectIStream& in) { return std::to_string(in.ReadEnum(*GetColorValues())); },
          "invalid value of enumerated type: 7" },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        SText t(c.text);
        std::string got;
        std::string failure = s_Failure([&] { got = c.read(t.m_In); });
        // The outcome picks the comparison. If a case meant to fail reads a value instead, that
        // value is compared with the expected message and the mismatch is reported.
        if (failure == "no exception") {
            EXPECT_EQ(got, c.result);
        } else {
            EXPECT_NE(failure.find(c.result), std::string::npos) << failure;
        }
    }
}

TEST(AsnTextIn, Reals)
{
    struct SCase { const char* text; double value; };
    // The braced form is mantissa, base, exponent: { 15, 10, -1 } is 15 * 10^-1 = 1.5 and { 3, 2,
    // -1 } is 3 * 2^-1 = 1.5. Values out of range are clamped to the smallest normal or the
    // largest finite double, not turned into zero or infinity. The comparison is exact, so
    // rounding must not differ between notations.
    const SCase cases[] = {
        { "{ 15, 10, -1 }", 1.5 }, { "1.5", 1.5 }, { "15e-1", 1.5 },
        { "{ 3, 2, -1 }", 1.5 }, { "{1,10,2}", 100 }, { "{ -25, 10, -2 }", -0.25 },
        { "{ 1, 10, -400 }", 2.2250738585072014e-308 },
        { "{ 1, 10, 400 }", 1.7976931348623157e308 },
        { "1e999", 1.7976931348623157e308 },
        { "plus-infinity", HUGE_VAL }, { "MINUS-INFINITY", -HUGE_VAL },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        SText t(c.text);
        EXPECT_EQ(t.m_In.ReadDouble(), c.value);
    }
    SText negativeZero("{ -0, 10, 0 }");
    double z = negativeZero.m_In.ReadDouble();
    EXPECT_EQ(z, 0.0);
    // -0.0 == 0.0 holds, so only the sign bit shows that the minus of the mantissa survived.
    EXPECT_TRUE(std::signbit(z));
    SText nan("NOT-A-NUMBER");
    // NaN compares unequal even to itself, so it can't be a row of the table above.
    EXPECT_TRUE(std::isnan(nan.m_In.ReadDouble()));

    struct SBad { std::string text; const char* message; int code; };
    // A mantissa of 127 digits is refused as an overflow, with its own error code, while the other
    // rows are format errors. That is why both the message and the code are compared.
    const SBad bad[] = {
        { "{ 1, 16, 0 }", "line 1: illegal REAL base (must be 2 or 10)",
          CSerialException::eFormatError },
        { "{ x, 10, 0 }", "line 1: invalid number", CSerialException::eFormatError },
        { "{ " + std::string(127, '1') + ", 10, 0 }", "line 1: buffer overflow",
          CSerialException::eOverflow },
        { "{ 1 10, 0 }", "line 1: ',' expected", CSerialException::eFormatError },
    };
    for (const SBad& c : bad) {
        SCOPED_TRACE(c.text);
        SText t(c.text);
        try {
            t.m_In.ReadDouble();
            ADD_FAILURE() << "no exception";
        } catch (const CSerialException& e) {
            EXPECT_EQ(e.GetMsg(), c.message);
            EXPECT_EQ(e.GetErrCode(), c.code);
        }
    }
    // The first skip must stop right after its closing brace for the second to find its value.
    // Skipping still checks the base, so 3 is refused.
    SText skip("{ 15, 10, -1 } {1,3,0}");
    EXPECT_NO_THROW(skip.m_In.SkipFNumber());
    EXPECT_SERIAL_ERROR(skip.m_In.SkipFNumber(), "illegal REAL base");
}

TEST(AsnTextIn, Strings)
{
    struct SCase { const char* text; const char* value; };
    // A doubled quote stands for one quote. A line break inside the string is dropped, as LF or as
    // CR LF, but the spaces that follow it are kept, so "ab", newline, two spaces, "cd" gives "ab
    // cd".
    const SCase cases[] = {
        { "\"a\"\"b\"", "a\"b" },
        { "\"ab\n  cd\"", "ab  cd" },
        { "\"ab\r\ncd\"", "abcd" },
        { "  \"\"", "" },
        { "\"x\x07y\"", "x#y" },          // replaced under the default method
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        SText t(c.text);
        std::string s;
        t.m_In.ReadString(s, eStringTypeVisible);
        EXPECT_EQ(s, c.value);
    }
    // long strings come in pieces
    std::string longText(1000, 'z');
    SText longString("\"" + longText + "\"");
    std::string s;
    longString.m_In.ReadString(s, eStringTypeVisible);
    EXPECT_EQ(s, longText);

    SText utf8("\"\xC3\xA9\"");
    utf8.m_In.ReadString(s, eStringTypeUTF8);
    EXPECT_EQ(s, "\xC3\xA9");
    // The same bytes as the last table row: the method given to the constructor decides between
    // replacing the bad character with '#' and throwing.
    SText strict("\"x\x07y\"", eFNP_Throw);
    EXPECT_SERIAL_ERROR(strict.m_In.ReadString(s, eStringTypeVisible), "Bad char [0x7]");

    SText unclosed("\n\n \"abc\n def");
    EXPECT_SERIAL_ERROR(unclosed.m_In.ReadString(s, eStringTypeVisible),
                        "unclosed string starts at line 3");
    EXPECT_NE(unclosed.m_In.GetFailFlags() & CObjectIStream::fEOF, 0u);

    SText one("\"a\"");
    EXPECT_EQ(one.m_In.ReadChar(), 'a');
    SText two("\"ab\"");
    EXPECT_SERIAL_ERROR(two.m_In.ReadChar(), "\"ab\": one char string expected");

    // in pieces: line ends dropped, doubled quotes kept once, bad bytes fixed
    SText pieces("\"ab\"\"c\n d\x01" "e\" 5");
    {
        CObjectIStream::CharBlock block(pieces.m_In);
        std::string got;
        // The decoded text has eight characters, so a buffer of three needs at least three reads,
        // and the block has to keep its place in the string between them.
        char buffer[3];
        for (size_t n;  (n = block.Read(buffer, sizeof(buffer))) != 0;  ) {
            got.append(buffer, n);
        }
        // End comes after Read has returned 0 and before the next value is read from the stream;
        // the 5 read below shows that the closing quote was consumed.
        block.End();
        EXPECT_EQ(got, "ab\"c d#e");
    }
    EXPECT_EQ(pieces.m_In.ReadInt4(), 5);

    // Skipping must also take the doubled quote as content. Stopping there would leave the stream
    // at b instead of at 5.
    SText skipped("\"a\"\"b\n c\" 5");
    skipped.m_In.SkipString(eStringTypeVisible);
    EXPECT_EQ(skipped.m_In.ReadInt4(), 5);
}

TEST(AsnTextIn, OctetAndBitStrings)
{
    // Collects a whole octet string through a block, where a read of 0 bytes marks the end. When
    // Read throws, End is not reached and the block is left by unwinding.
    auto bytes = [](CObjectIStream& in) {
        CObjectIStream::ByteBlock block(in);
        char buffer[16];
        std::string got;
        for (size_t n;  (n = block.Read(buffer, sizeof(buffer))) != 0;  ) {
            got.append(buffer, n);
        }
        block.End();
        return got;
    };
    // An odd last digit becomes the high half of a byte whose low half is zero: 0A1 gives 0A 10.
    SText odd("'0A1'H");
    EXPECT_EQ(bytes(odd.m_In), std::string("\x0A\x10", 2));
    SText wrapped("'0a\n1B'H");
    EXPECT_EQ(bytes(wrapped.m_In), std::string("\x0A\x1B", 2));
    // A line break between hex digits is accepted, as in the case above, but a space (character
    // 32) is not.
    SText space("'0A 1'H");
    EXPECT_SERIAL_ERROR(bytes(space.m_In), "line 1: bad char in octet string: #32");
    // The message prints the byte as a signed char: 0xC3 is 195, and 195 - 256 = -61.
    SText high("'0A\xC3'H");
    EXPECT_SERIAL_ERROR(bytes(high.m_In), "bad char in octet string: #-61");
    SText noH("'0A' H");
    EXPECT_SERIAL_ERROR(bytes(noH.m_In), "line 1: 'H' expected");

    struct SBits { const char* text; size_t size; std::vector<size_t> set; };
    // Bit 0 is the leftmost one. In the H form each digit gives four bits, highest first: 1F is
    // 0001 1111, which sets bits 3 to 7. The same digits 0101 give 4 bits with B and 16 with H.
    const SBits bits[] = {
        { "'0101'B", 4, { 1, 3 } },
        { "'01'H", 8, { 7 } },
        { "'0101'H", 16, { 7, 15 } },
        { "'1F'H", 8, { 3, 4, 5, 6, 7 } },
        { "''H", 0, { } },
    };
    for (const SBits& c : bits) {
        SCOPED_TRACE(c.text);
        SText t(c.text);
        CBitString b;
        t.m_In.ReadBitString(b);
        ASSERT_EQ(b.size(), c.size);
        std::vector<size_t> set;
        for (size_t i = 0;  i < b.size();  ++i) {
            if (b.get_bit(i)) set.push_back(i);
        }
        EXPECT_EQ(set, c.set);
    }
    SText binaryNeedsB("'0101'X");
    CBitString b;
    EXPECT_SERIAL_ERROR(binaryNeedsB.m_In.ReadBitString(b), "'B' expected");
    // Skipping an octet string allows a space before H, which reading refuses above. The final 5
    // shows that both skips stopped at the end of their values.
    SText skip("'0101'B '1F' H 5");
    skip.m_In.SkipBitString();
    skip.m_In.SkipByteBlock();
    EXPECT_EQ(skip.m_In.ReadInt4(), 5);
}


/////////////////////////////////////////////////////////////////////////////
// Documents, blocks and members

TEST(AsnTextIn, DocumentsWithHeadersAndComments)
{
    // A comment ends at the line end or at the next "--", so y 2 after the inline one is still
    // data. The type name in the header may be plain or in brackets.
    SText t("Point ::= -- the first\n{ x 1, -- inline -- y 2 }\n"
            "[Point] ::= { x 3, y 4, label \"p\" } -- the end\n  ");
    SPoint p;
    t.m_In.Read(&p, GetPointTypeInfo());
    EXPECT_EQ(p.y, 2);
    EXPECT_FALSE(t.m_In.EndOfData());
    t.m_In.Read(&p, GetPointTypeInfo());
    EXPECT_EQ(p.label, "p");
    // The trailing comment and blanks don't count as data, so a loop over documents can end on
    // this test.
    EXPECT_TRUE(t.m_In.EndOfData());

    SText other("Seq-entry ::= { x 1, y 2 }");
    EXPECT_SERIAL_ERROR(other.m_In.Read(&p, GetPointTypeInfo()),
                        "line 1: incompatible type Seq-entry<>Point");
    SText noAssign("Point := { x 1, y 2 }");
    EXPECT_SERIAL_ERROR(noAssign.m_In.Read(&p, GetPointTypeInfo()), "'::=' expected");
    SText bracket("[Point\n] ::= {}");
    EXPECT_SERIAL_ERROR(bracket.m_In.Read(&p, GetPointTypeInfo()),
                        "end of line: expected ']'");
}

TEST(AsnTextIn, EndOfDataInsideABlockIsAnError)
{
    SText empty("  -- nothing but a comment");
    EXPECT_TRUE(empty.m_In.EndOfData());
    SPoint p;
    // Running out before a document starts is a CEofException. Running out inside a block, as
    // below, is a CSerialException with code eEOF and a line number, so a caller can tell a
    // finished input from a truncated one.
    EXPECT_THROW(empty.m_In.Read(&p, GetPointTypeInfo()), CEofException);

    SText cut("Point ::= {\n x 1,\n y");
    try {
        cut.m_In.Read(&p, GetPointTypeInfo());
        ADD_FAILURE() << "no exception";
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.GetErrCode(), CSerialException::eEOF);
        EXPECT_EQ(e.GetMsg().find("line 3: "), 0u) << e.GetMsg();
    }
    // The frames pushed for the open block must be popped when the error passes through.
    EXPECT_TRUE(cut.m_In.StackIsEmpty());
}

TEST(AsnTextIn, Containers)
{
    struct SCase { const char* text; const char* result; };
    const SCase cases[] = {
        { "{ }", "" }, { "{}", "" }, { "{ 1, 2,\n 3 }", "1 2 3 " },
        { "{1,2,}", "bad number in line 1" },
        { "{ 1, 2 3 }", "line 1: ',' or '}' expected" },
        { "{ 1,", "line 1: " },   // the end of the data inside the block
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        SText t(c.text);
        // The old element 9 shows that reading replaces the contents: "{ }" must leave the vector
        // empty. After a comma an element is required, so "{1,2,}" fails on '}' as a bad number.
        std::vector<int> v = { 9 };
        std::string failure = s_Failure([&] {
            t.m_In.Read(&v, GetIntVectorTypeInfo(), CObjectIStream::eNoFileHeader);
        });
        std::string got;
        for (int i : v) got += std::to_string(i) + " ";
        if (failure == "no exception") {
            EXPECT_EQ(got, c.result);
        } else {
            EXPECT_NE(failure.find(c.result), std::string::npos) << failure;
        }
    }
}

TEST(AsnTextIn, MembersByNameTagAndOrder)
{
    struct SCase { TTypeInfo type; const char* text; const char* result; };
    TTypeInfo point = GetPointTypeInfo();
    TTypeInfo anyOrder = GetAnyOrderPointTypeInfo();
    // A number in brackets selects a member by tag, and other text in brackets is a name that may
    // hold a space. A bare name can't start with a capital, so X is reported as an empty name.
    // Only the any-order type takes y before x, and it has to detect repeats itself.
    const SCase cases[] = {
        { point, "{ x 1, y 2 }", "1,2" },
        { point, "{ [0] 4, [1] 5 }", "4,5" },
        // y is missing (tolerated here), and no longer looked for after label
        { point, "{ x 1, label \"a\", y 2 }",
          "line 1: \"y\": unexpected member, should be one of: \"x\" \"y\" \"label\" " },
        { anyOrder, "{ y 2, x 1 }", "1,2" },
        { anyOrder, "{ y 2, x 1, y 3 }", "line 1: duplicate member: y" },
        { point, "{ X 1 }", "line 1: \"\": unexpected member" },
        { point, "{ [zz top] 1 }", "line 1: \"zz top\": unexpected member" },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        SText t(c.text);
        t.m_In.SetVerifyData(eSerialVerifyData_No);
        SPoint p;
        std::string failure = s_Failure([&] {
            t.m_In.Read(&p, c.type, CObjectIStream::eNoFileHeader);
        });
        std::string got = failure == "no exception"
            ? std::to_string(p.x) + "," + std::to_string(p.y) : failure;
        // Matching at position 0 fixes the start of the message, including the line, and leaves
        // its tail free.
        EXPECT_EQ(got.find(c.result), 0u) << got;
    }
}

TEST(AsnTextIn, UnknownMembersAreSkippedWhenAsked)
{
    // The braces and comma inside the quoted string must not count as structure, or the skip would
    // end early and y would not be found. The skipped value may be a nested block or a single
    // word.
    SText t("{ x 1, extra { a \"}{ ,\", b { c 2 } }, more oops, y 2 }");
    t.m_In.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
    SPoint p;
    t.m_In.Read(&p, GetPointTypeInfo(), CObjectIStream::eNoFileHeader);
    EXPECT_EQ(p.y, 2);
    // The read succeeds, so this flag is what tells the caller that data was dropped.
    EXPECT_NE(t.m_In.GetFailFlags() & CObjectIStream::fUnknownValue, 0u);
}

TEST(AsnTextIn, Choices)
{
    const CChoiceTypeInfo* number = GetNumberType();
    {
        SText t("i 5");
        SNumber n;
        number->ReadData(t.m_In, &n);
        EXPECT_EQ(n.which, 1u);
        EXPECT_EQ(n.i, 5);
    }
    {
        SText t("pt { x 1, y 2 }");
        SNumber n;
        number->ReadData(t.m_In, &n);
        // Stops the test before n.pt is dereferenced if another variant was selected. Variants
        // count from 1 in the order i, s, pt.
        ASSERT_EQ(n.which, 3u);
        EXPECT_EQ(n.pt->y, 2);
    }
    SNumber n;
    SText noId("Q 5");
    EXPECT_SERIAL_ERROR(number->ReadData(noId.m_In, &n), "choice variant id expected");
    SText unknown("zz 5");
    EXPECT_SERIAL_ERROR(number->ReadData(unknown.m_In, &n),
                        "\"zz\": unexpected member, should be one of: \"i\" \"s\" \"pt\" ");
    SText skipped("zz { 1, 2 } 7");
    skipped.m_In.SetSkipUnknownVariants(eSerialSkipUnknown_Yes);
    number->ReadData(skipped.m_In, &n);
    // The whole block of the unknown variant must be consumed, not just its name, for 7 to come
    // next.
    EXPECT_EQ(skipped.m_In.ReadInt4(), 7);
    EXPECT_NE(skipped.m_In.GetFailFlags() & CObjectIStream::fUnknownValue, 0u);
}

TEST(AsnTextIn, AnyContentKeepsTheShapeOfTheValue)
{
    struct SCase { const char* text; const char* value; const char* rest; };
    // Outside quotes a run of blanks and line ends becomes one space. A braced or quoted value
    // ends at its own closing character; bare words end at a comma or a line end, which stays in
    // the stream.
    const SCase cases[] = {
        { "{ a  \"x}\" ,\n b }, 1", "{ a \"x}\" , b }", ", 1" },
        { "word more,2", "word more", ",2" },
        { "\"quoted { text\" 3", "\"quoted { text\"", " 3" },
        { "last\n4", "last", "\n4" },
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        SText t(c.text);
        std::string value;
        t.m_In.ReadAnyContent(value);
        EXPECT_EQ(value, c.value);
        // The stream position serves as an offset into the text, so the rest is exactly what the
        // reader has not consumed.
        std::string rest(t.m_Text.substr(size_t(t.m_In.GetStreamPos())));
        EXPECT_EQ(rest, c.rest);
    }
    // the object form takes the name by the member-id rule, the value as read
    {
        SText t("note { a, \"b\" }, 5");
        CAnyContentObject obj;
        obj.AddAttribute("old", "", "1");
        CAnyContentObject::GetTypeInfo()->ReadData(t.m_In, &obj);
        EXPECT_EQ(obj.GetName(), "note");
        EXPECT_EQ(obj.GetValue(), "{ a, \"b\" }");
        std::string rest(t.m_Text.substr(size_t(t.m_In.GetStreamPos())));
        EXPECT_EQ(rest, ", 5");
    }
    // nesting deep enough to break a recursive reader
    std::string deep = std::string(100000, '{') + std::string(100000, '}');
    SText t(deep);
    // Skipping untyped content has no nesting limit at this depth, unlike the typed reading in the
    // last test.
    EXPECT_NO_THROW(t.m_In.SkipAnyContentObject());
    EXPECT_TRUE(t.m_In.EndOfData());
}

TEST(AsnTextIn, PointersAndTheFactory)
{
    GetPointTypeInfo();
    std::istringstream text("Point ::= { x 7, y 8 }");
    std::unique_ptr<CObjectIStream> in(CObjectIStream::Open(eSerial_AsnText, text));
    SPoint p;
    in->Read(&p, GetPointTypeInfo());
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(in->GetDataFormat(), eSerial_AsnText);

    TTypeInfo point = GetPointTypeInfo();
    SText null("NULL");
    EXPECT_EQ(null.m_In.ReadPointer(point).first, nullptr);
    SText other(": Point { x 1, y 2 }");
    // The caller owns the object ReadPointer returns. The text after the colon names its type
    // explicitly.
    std::unique_ptr<SPoint> q(static_cast<SPoint*>(other.m_In.ReadPointer(point).first));
    EXPECT_EQ(q->y, 2);
    SText ref("@3");
    EXPECT_SERIAL_ERROR(ref.m_In.ReadPointer(point),
                        "invalid object index: NO_COLLECT defined");
}

TEST(AsnTextIn, NestingIsBoundedNotACrash)
{
    SText fine(s_Nested(200));
    SNestedTree node;
    fine.m_In.Read(&node, GetNestedTreeType(), CObjectIStream::eNoFileHeader);
    ASSERT_EQ(node.kids.size(), 1u);

    // The limit must turn deep input into an exception before recursion uses up the call stack;
    // 200 levels still have to pass.
    SText deep(s_Nested(100000));
    EXPECT_SERIAL_ERROR(deep.m_In.Read(&node, GetNestedTreeType(), CObjectIStream::eNoFileHeader),
                        "data nested too deeply");
    EXPECT_TRUE(deep.m_In.StackIsEmpty());
    // Skip walks the same nested type without building objects, so the limit is checked on that
    // path too.
    SText skipped(s_Nested(100000));
    EXPECT_SERIAL_ERROR(skipped.m_In.Skip(GetNestedTreeType(), CObjectIStream::eNoFileHeader),
                        "data nested too deeply");
}
