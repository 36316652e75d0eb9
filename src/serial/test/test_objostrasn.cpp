// The ASN.1 text output stream: layout of blocks, members and choices,
// the text of each kind of value, line wrapping and bad characters.

#include "serial_test_util.hpp"
#include "../../corelib/test/diag_test_util.hpp"
#include <serial/objostrasn.hpp>
#include <serial/objistrasn.hpp>
#include <serial/impl/stltypes.hpp>
#include <serial/impl/enumerated.hpp>
#include <cmath>
#include <limits>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Text of one value written by `write` on a fresh stream.
template<class TWrite>
std::string s_Text(TWrite write, EFixNonPrint how = eFNP_Default)
{
    // The sink and the stream are new for each call, so no flags, indentation or column carry over
    // between cases. The stream is the concrete ASN.1 type: a lambda may take it as
    // CObjectOStream& for the general interface, or as CObjectOStreamAsn& to reach calls such as
    // WriteId.
    std::ostringstream sink;
    CObjectOStreamAsn out(sink, how);
    write(out);
    // The stream is still alive here and may hold text in its own buffer, so it has to be flushed
    // before the sink is read.
    out.FlushBuffer();
    return sink.str();
}

/// Each line of a text, without the line feeds.
std::vector<std::string> s_Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A line feed at the very end adds no empty line, and a last line without one still counts.
    // Empty text gives an empty vector.
    for (std::string line;  std::getline(in, line);  ) {
        lines.push_back(line);
    }
    return lines;
}

/// Holder ::= SEQUENCE { n CHOICE { i INTEGER, s VisibleString } }
struct SHolder
{
    // Index of the chosen variant: 0 for none, 1 for i, 2 for s. The numbers follow the order of
    // the AddVariant calls in s_HolderInfo.
    TMemberIndex which = 0;
    int          i = 0;
    std::string  s;
};

TTypeInfo s_HolderInfo(void)
{
    // The description is built once, on first use, with the type info mutex held, and is kept for
    // the rest of the run. Later calls return the same pointer.
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        // The choice and the class around it both describe one and the same SHolder. That is why
        // the choice is given sizeof(SHolder), creates an SHolder, and has callbacks that cast the
        // object pointer straight to SHolder to read, set or reset `which`.
        CChoiceTypeInfo* n = new CChoiceTypeInfo(
            sizeof(SHolder), "Holder.n", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SHolder; },
            typeid(SHolder),
            [](const CChoiceTypeInfo*, TConstObjectPtr c) {
                return static_cast<const SHolder*>(c)->which;
            },
            [](const CChoiceTypeInfo*, TObjectPtr c, TMemberIndex index,
               CObjectMemoryPool*) { static_cast<SHolder*>(c)->which = index; },
            [](const CChoiceTypeInfo*, TObjectPtr c) {
                static_cast<SHolder*>(c)->which = 0;
            });
        // Variant offsets count from the start of the choice object, which is the SHolder itself.
        // The first variant added gets index 1, so swapping these two calls would change what
        // `which` means.
        n->AddVariant("i", MemberOffset(offsetof(SHolder, i)),
                      CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        n->AddVariant("s", MemberOffset(offsetof(SHolder, s)),
                      CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()));
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SHolder), "Holder", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SHolder; },
            typeid(SHolder), 0);
        // Offset 0 makes the address of member n equal to that of the holder; any other offset
        // would make the casts in the callbacks read the wrong memory.
        c->AddMember("n", MemberOffset(0), CTypeRef(n));
        return c;
    }();
    return info;
}

TTypeInfo s_PointVector(void)
{
    return CStlClassInfo_vector<SPoint>::GetTypeInfo(GetPointTypeInfo());
}

typedef std::vector< std::vector<int> > TGrid;

TTypeInfo s_Grid(void)
{
    return CStlClassInfo_vector< std::vector<int> >::GetTypeInfo(
        CStlClassInfo_vector<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo()));
}

} // namespace


// Checks where line feeds, commas and indentation go. Each nested block adds two spaces, a comma
// follows every element but the last, and the named type stands only in the header of the
// document. The vectors have no name, so their text starts with the space before "::=".
TEST(AsnTextOutput, BlockLayoutOfClassesContainersAndChoices)
{
    SPoint p;
    p.x = 2024;
    p.y = 5;
    EXPECT_EQ(s_Text([&](CObjectOStream& out) { out.Write(&p, GetPointTypeInfo()); }),
              "Point ::= {\n  x 2024,\n  y 5\n}\n");

    // Setting the flag is what makes the optional label appear; in the first case above it was
    // left out because label_set was false.
    p.label = "a";
    p.label_set = true;
    std::vector<SPoint> points{p};
    EXPECT_EQ(s_Text([&](CObjectOStream& out) { out.Write(&points, s_PointVector()); }),
              " ::= {\n  {\n    x 2024,\n    y 5,\n    label \"a\"\n  }\n}\n");

    // The first row is empty and the second is not, so the comma after an empty block is covered
    // as well.
    TGrid grid{{}, {1, 2}};
    EXPECT_EQ(s_Text([&](CObjectOStream& out) { out.Write(&grid, s_Grid()); }),
              " ::= {\n  {\n  },\n  {\n    1,\n    2\n  }\n}\n")
        << "an empty block closes at its own indentation";

    SHolder h;
    // Index 2 selects s. The variant name follows the member name on the same line, and the choice
    // opens no braces of its own.
    h.which = 2;
    h.s = "x";
    EXPECT_EQ(s_Text([&](CObjectOStream& out) { out.Write(&h, s_HolderInfo()); }),
              "Holder ::= {\n  n s \"x\"\n}\n");
}

TEST(AsnTextOutput, ClassWithNoWrittenMember)
{
    // A second description of SPoint that knows only the optional label. With label_set false, no
    // member is left to write, which gives a class block with nothing in it.
    static TTypeInfo labelOnly = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SPoint), "Label", static_cast<const void*>(0),
            &s_CreatePoint, typeid(SPoint), 0);
        c->AddMember("label", MemberOffset(offsetof(SPoint, label)),
                     CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()))
            ->SetOptional()
            ->SetSetFlag(OffsetAs<bool>(offsetof(SPoint, label_set)));
        return c;
    }();
    SPoint p;
    std::vector<SPoint> one(1);
    TTypeInfo list = CStlClassInfo_vector<SPoint>::GetTypeInfo(labelOnly);
    EXPECT_EQ(s_Text([&](CObjectOStream& out) { out.Write(&p, labelOnly); }),
              "Label ::= {\n}\n");
    EXPECT_EQ(s_Text([&](CObjectOStream& out) { out.Write(&one, list); }),
              " ::= {\n  {\n  }\n}\n");
}

TEST(AsnTextOutput, DocumentsAndFormattingFlags)
{
    SPoint p;
    p.x = 1;
    p.y = 2;
    // Two objects on one stream: each gets its own header and ends with a line feed, so the second
    // starts at column 0.
    EXPECT_EQ(s_Text([&](CObjectOStream& out) {
                  out.Write(&p, GetPointTypeInfo());
                  out.Write(&p, GetPointTypeInfo());
              }),
              "Point ::= {\n  x 1,\n  y 2\n}\nPoint ::= {\n  x 1,\n  y 2\n}\n");
    EXPECT_EQ(s_Text([&](CObjectOStream& out) {
                  out.SetFormattingFlags(fFormat_NoIndentation);
                  out.Write(&p, GetPointTypeInfo());
              }),
              "Point ::= {\nx 1,\ny 2\n}\n");
}

// A finite real is written as { mantissa, base, exponent }, with trailing zeros moved out of the
// mantissa. So 1.5 is 15 * 10^-1, and 100 is 1 * 10^2 rather than 100 * 10^0. Zero keeps its sign,
// and the values without a finite form are written as words.
TEST(AsnTextOutput, Reals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct SCase {
        double      value;
        bool        single;
        const char* text;
    } cases[] = {
        { 1.5,    false, "{ 15, 10, -1 }" },
        { 100,    false, "{ 1, 10, 2 }" },
        { -0.25,  false, "{ -25, 10, -2 }" },
        { -2.5,   false, "{ -25, 10, -1 }" },
        { 1e300,  false, "{ 1, 10, 300 }" },
        { 0.1,    true,  "{ 1, 10, -1 }" },
        { 0.0,    false, "{ 0, 10, 0 }" },
        { -0.0,   false, "{ -0, 10, 0 }" },
        { nan,    false, "NOT-A-NUMBER" },
        { inf,    false, "PLUS-INFINITY" },
        { -inf,   false, "MINUS-INFINITY" },
    };
    // The two ways of formatting a double must give identical text, so every case runs through
    // both.
    for (bool fast : {true, false}) {
        for (const SCase& c : cases) {
            EXPECT_EQ(s_Text([&](CObjectOStream& out) {
                          out.SetFastWriteDouble(fast);
                          if (c.single) {
                              out.WriteFloat(float(c.value));
                          } else {
                              out.WriteDouble(c.value);
                          }
                      }),
                      c.text) << c.value << (fast ? " fast" : " formatted");
        }
    }
}

TEST(AsnTextOutput, SimpleValuesAndNames)
{
    EXPECT_EQ(s_Text([](CObjectOStream& out) { out.WriteBool(true); }), "TRUE");
    EXPECT_EQ(s_Text([](CObjectOStream& out) { out.WriteBool(false); }), "FALSE");
    EXPECT_EQ(s_Text([](CObjectOStream& out) { out.WriteChar('a'); }), "'a'");
    EXPECT_EQ(s_Text([](CObjectOStream& out) { out.WriteInt8(-9000000000LL); }),
              "-9000000000");
    EXPECT_EQ(s_Text([](CObjectOStream& out) { out.WriteCString(0); }), "NULL");
    EXPECT_EQ(s_Text([](CObjectOStream& out) { out.WriteNullPointer(); }), "NULL");
    EXPECT_EQ(s_Text([](CObjectOStream& out) { out.WriteObjectReference(3); }), "@3");

    // The second argument tells whether the type is an integer with named values. If false, a
    // value without a name is an error; if true, it is written as a plain number, as 4 is below.
    // In the text a name starts with a lower case letter, so "Abc-def" becomes "abc-def".
    CEnumeratedTypeValues values("Kind", false);
    values.AddValue("Abc-def", 1);
    CEnumeratedTypeValues named("Level", true);
    named.AddValue("high", 9);
    EXPECT_EQ(s_Text([&](CObjectOStream& out) { out.WriteEnum(values, 1); }), "abc-def");
    EXPECT_EQ(s_Text([&](CObjectOStream& out) { out.WriteEnum(named, 9); }), "high");
    EXPECT_EQ(s_Text([&](CObjectOStream& out) { out.WriteEnum(named, 4); }), "4");
    EXPECT_EQ(s_Text([&](CObjectOStream& out) {
                  out.WriteNamedIntegersByValue(true);
                  out.WriteEnum(named, 9);
              }),
              "9");
    EXPECT_SERIAL_ERROR(s_Text([&](CObjectOStream& out) { out.WriteEnum(values, 2); }),
                        "invalid value of enumerated type");

    struct SId {
        CMemberId   id;
        const char* text;
    };
    // Four kinds of member id: a name is written followed by a space, a no-prefix name has its
    // first letter lowered, an explicit tag without a name appears in brackets, and a tag set with
    // the default arguments writes nothing at all.
    CMemberId noPrefix("Upper");
    noPrefix.SetNoPrefix();
    CMemberId explicitTag;
    explicitTag.SetTag(3, CAsnBinaryDefs::eContextSpecific, CAsnBinaryDefs::eExplicit);
    CMemberId automaticTag;
    automaticTag.SetTag(3);
    SId ids[] = {
        { CMemberId("name"), "name " },
        { noPrefix,          "upper " },
        { explicitTag,       "[3] " },
        { automaticTag,      "" },
    };
    for (const SId& c : ids) {
        EXPECT_EQ(s_Text([&](CObjectOStreamAsn& out) { out.WriteMemberId(c.id); }), c.text);
    }
    // An id with characters such as '<', ',', a space or ':' is put in brackets; letters and a
    // hyphen need none.
    EXPECT_EQ(s_Text([](CObjectOStreamAsn& out) { out.WriteId("Pair<int, int>"); }),
              "[Pair<int, int>]");
    EXPECT_EQ(s_Text([](CObjectOStreamAsn& out) { out.WriteId("a:b"); }), "[a:b]");
    EXPECT_EQ(s_Text([](CObjectOStreamAsn& out) { out.WriteId("Plain-Name"); }),
              "Plain-Name");
    EXPECT_EQ(s_Text([](CObjectOStreamAsn& out) {
                  out.WriteOtherBegin(GetPointTypeInfo());
              }),
              ": Point ");
}

TEST(AsnTextOutput, StringsQuotesWrappingAndBadCharacters)
{
    // A quote inside a string is doubled, and one more pair encloses the whole. The three quotes
    // at the end are the doubled one after hi and the closing one.
    EXPECT_EQ(s_Text([](CObjectOStream& out) { out.WriteString("say \"hi\""); }),
              "\"say \"\"hi\"\"\"");

    // opening quote at column 8: 69 letters fill the first line to 78
    std::string letters(200, 'q');
    std::string text = s_Text([&](CObjectOStreamAsn& out) {
        out.WriteId("12345678");
        out.WriteString(letters);
    });
    std::vector<std::string> lines = s_Lines(text);
    ASSERT_EQ(lines.size(), 3u) << text;
    // 8 columns of id, the quote and 69 letters make 78. The second line takes 78 more letters,
    // which leaves 200 - 69 - 78 = 53, and the closing quote makes 54.
    EXPECT_EQ(lines[0].size(), 78u);
    EXPECT_EQ(lines[1].size(), 78u);
    EXPECT_EQ(lines[2].size(), 54u);
    EXPECT_EQ(lines[2].back(), '"');

    std::string words;
    for (int i = 0;  i < 20;  ++i) {
        words += "word ";
    }
    // 20 words of 5 characters plus two quotes are 102 characters, so one line of 78 cannot hold
    // them. Here the break falls before a space instead of inside a word.
    lines = s_Lines(s_Text([&](CObjectOStream& out) { out.WriteString(words); }));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LE(lines[0].size(), 78u);
    EXPECT_EQ(lines[1][0], ' ') << "the space begins the continuation line";
    // Joining the lines gives the input back, so wrapping neither drops nor adds a character other
    // than the line feed.
    EXPECT_EQ(lines[0] + lines[1], "\"" + words + "\"");

    // The capture must exist before the strings are written, as the checks below count the
    // messages posted. In the literals, z ends the hex escape because it is not a hex digit; a
    // letter from a to f would be taken as part of the number.
    CDiagCapture capture(eDiag_Info);
    // 0xC3 followed by z is not valid UTF-8, yet a string written as UTF-8 passes through
    // unchanged and posts nothing.
    EXPECT_EQ(s_Text([](CObjectOStream& out) {
                  out.WriteString("a\xC3z", eStringTypeUTF8);
              }),
              "\"a\xC3z\"");
    EXPECT_TRUE(capture.Posted().empty());
    // The same bytes without the UTF-8 type: the bad one is replaced by '#', and exactly one
    // message is posted.
    EXPECT_EQ(s_Text([](CObjectOStream& out) { out.WriteString("a\xC3z"); }), "\"a#z\"");
    ASSERT_EQ(capture.Posted().size(), 1u);
    EXPECT_NE(capture.Posted()[0].text.find("Bad char [0xC3] in string at line 1"),
              std::string::npos) << capture.Posted()[0].text;

    EXPECT_EQ(s_Text([](CObjectOStream& out) { out.WriteString("a\x01z"); }, eFNP_Allow),
              "\"a\x01z\"");
    EXPECT_SERIAL_ERROR(s_Text([](CObjectOStream& out) { out.WriteString("a\x01z"); },
                               eFNP_Throw),
                        "Bad char [0x1] in string");
    // pieces are always made printable, without a message under ALLOW
    EXPECT_EQ(s_Text([](CObjectOStream& out) {
                  // The block is told its full length first, and End writes the closing quote.
                  // Unlike WriteString above, it replaces the control character even under
                  // eFNP_Allow.
                  CObjectOStream::CharBlock block(out, 3);
                  block.Write("a\x01z", 3);
                  block.End();
              }, eFNP_Allow),
              "\"a#z\"");
}

TEST(AsnTextOutput, OctetAndBitStrings)
{
    std::vector<char> bytes(100, char(0xAB));
    std::string text = s_Text([&](CObjectOStreamAsn& out) {
        out.WriteId("1234567");
        CObjectOStream::ByteBlock block(out, bytes.size());
        block.Write(bytes.data(), bytes.size());
        block.End();
    });
    std::vector<std::string> lines = s_Lines(text);
    ASSERT_EQ(lines.size(), 3u) << text;
    std::string first35;
    for (int i = 0;  i < 35;  ++i) {
        first35 += "AB";
    }
    // The id and the quote take 8 columns, so 35 bytes of two digits reach column 78. The next
    // line holds 39 bytes, and the remaining 100 - 35 - 39 = 26 bytes make 52 digits, followed by
    // the closing quote and H.
    EXPECT_EQ(lines[0], "1234567'" + first35);
    EXPECT_EQ(lines[1].size(), 78u);
    EXPECT_EQ(lines[2].size(), 26u * 2 + 2);
    EXPECT_EQ(lines[2].substr(lines[2].size() - 2), "'H");

    // The number of bits picks the form. 8 and 16 bits are written in hex, while 12 bits stay
    // binary although they would fill three hex digits. Bit 0 is the highest bit of the first
    // digit: 1000 0100 0010 0001 gives 8421. An empty string is written as hex without digits.
    struct SCase {
        std::string bits;
        const char* text;
    } cases[] = {
        { "",                 "''H" },
        { "101000000001",     "'101000000001'B" },
        { "1000010000100001", "'8421'H" },
        { "11111111",         "'FF'H" },
    };
    for (const SCase& c : cases) {
        CBitString b;
        b.resize(c.bits.size());
        for (size_t i = 0;  i < c.bits.size();  ++i) {
            b.set_bit(i, c.bits[i] == '1');
        }
        EXPECT_EQ(s_Text([&](CObjectOStream& out) { out.WriteBitString(b); }), c.text)
            << c.bits;
    }
}

TEST(AsnTextOutput, FailuresCarryTheLine)
{
    // only null elements: the pointed type is never reached
    TTypeInfo refList = CStlClassInfo_vector< CRef<CObject> >::GetTypeInfo(
        CRefTypeInfo<CObject>::GetTypeInfo(GetPointTypeInfo()));
    std::vector< CRef<CObject> > nulls(1);
    std::ostringstream sink;
    CObjectOStreamAsn out(sink);
    // With verification on, the null element raises CUnassignedMember instead of being written.
    out.SetVerifyData(eSerialVerifyData_Yes);
    try {
        out.Write(&nulls, refList);
        ADD_FAILURE() << "null element written";
    } catch (const CUnassignedMember& e) {
        // 66 is the length of the expected text, 39 characters in the first literal and 27 in the
        // second. Whatever the message says after "while writing " is not compared.
        EXPECT_EQ(e.GetMsg().substr(0, 66),
                  "line 1: cannot write unassigned member "
                  "NULL element while writing ");
    }
    // The stream is still alive and the test has not flushed it, so the text must have reached the
    // sink during the failed Write. It stops right after the opening brace, before the line feed
    // of the first element.
    EXPECT_EQ(sink.str(), " ::= {") << "what was written before is flushed";

    CLogIStream in;
    std::ostringstream sink2;
    CObjectOStreamAsn out2(sink2);
    EXPECT_SERIAL_ERROR(out2.CopyAnyContentObject(in),
                        "CObjectOStreamAsn::CopyAnyContentObject: "
                        "unable to copy AnyContent object in ASN");
}

TEST(AsnTextOutput, CopiedChoiceWithAnUnknownVariant)
{
    for (ESerialSkipUnknown skip : {eSerialSkipUnknown_Yes, eSerialSkipUnknown_No}) {
        CLogIStream in;
        in.SetSkipUnknownVariants(skip);
        // Scripted input: member n, then variant zz, which s_HolderInfo does not have, then its
        // content and the end of the class.
        for (const char* t : {"n", "zz", "content", "end"}) {
            in.Add(t);
        }
        std::ostringstream sink;
        CObjectOStreamAsn out(sink);
        CObjectStreamCopier copier(in, out);
        if (skip == eSerialSkipUnknown_Yes) {
            // The script holds no type name to read, hence eNoFileHeader; the output still begins
            // with its own "Holder ::= ".
            copier.Copy(s_HolderInfo(), CObjectStreamCopier::eNoFileHeader);
            // The member name and its space are written before the variant is known to be missing,
            // which is why "n " stands there with no value after it.
            EXPECT_EQ(sink.str(), "Holder ::= {\n  n \n}\n") << "nothing for the variant";
            EXPECT_EQ(out.GetFailFlags(), 0u);
        } else {
            try {
                copier.Copy(s_HolderInfo(), CObjectStreamCopier::eNoFileHeader);
                ADD_FAILURE() << "unknown variant copied";
            } catch (const CSerialException& e) {
                EXPECT_NE(std::string(e.what()).find("choice variant id expected"),
                          std::string::npos) << e.what();
            }
            // The unknown name comes from the input, but the failed copy marks the output stream
            // as well.
            EXPECT_NE(out.GetFailFlags() & CObjectOStream::fInvalidData, 0u);
        }
        // Both streams must have dropped all their stack frames, whether the copy finished or was
        // left by an exception.
        EXPECT_TRUE(in.StackIsEmpty());
        EXPECT_TRUE(out.StackIsEmpty());
    }
}

TEST(AsnTextOutput, WrittenTextReadsBackTheSameObject)
{
    // About 270 characters with many spaces, so it wraps at spaces, whereas the 200 letters
    // without any wrap inside the word. The reader has to undo both kinds of break.
    const std::string long_words = [] {
        std::string s;
        for (int i = 0;  i < 40;  ++i) {
            s += "word" + std::to_string(i) + " ";
        }
        return s;
    }();
    const char* labels[] = { "plain", "say \"hi\"", "", "\"\"", "x" };
    std::vector<std::string> values(std::begin(labels), std::end(labels));
    values.push_back(std::string(200, 'q'));
    values.push_back(long_words);
    for (const std::string& label : values) {
        SPoint p;
        p.x = -7;
        p.y = 123456;
        p.label = label;
        p.label_set = true;
        std::ostringstream sink;
        {
            // The inner scope destroys the stream before sink.str() is read, which flushes it;
            // there is no FlushBuffer call here.
            CObjectOStreamAsn out(sink);
            out.Write(&p, GetPointTypeInfo());
        }
        std::istringstream text(sink.str());
        CObjectIStreamAsn in(text);
        SPoint back;
        in.Read(&back, GetPointTypeInfo());
        EXPECT_EQ(back.x, p.x);
        EXPECT_EQ(back.y, p.y);
        EXPECT_EQ(back.label, label) << sink.str();
    }

    // containers, empty ones included, and copying text to text
    TGrid grid{{}, {1, -2, 3}, {}};
    std::ostringstream sink;
    {
        CObjectOStreamAsn out(sink);
        out.Write(&grid, s_Grid());
    }
    std::istringstream text(sink.str());
    CObjectIStreamAsn in(text);
    std::ostringstream copied;
    {
        CObjectOStreamAsn out(copied);
        CObjectStreamCopier copier(in, out);
        // Here the header is part of the text, so the copier reads it from the input, unlike the
        // scripted case above.
        copier.Copy(CObjectTypeInfo(s_Grid()));
    }
    EXPECT_EQ(copied.str(), sink.str());

    // The list mixes values that 15 digits hold exactly, such as 1.5 and 0.1, with 1/3, which they
    // do not, and adds negative zero and numbers near both ends of the exponent range.
    std::vector<double> reals{1.5, 0.1, -0.0, 1e300, -2.2250738585072014e-308, 1.0 / 3};
    TTypeInfo realList = CStlClassInfo_vector<double>::GetTypeInfo(
        CStdTypeInfo<double>::GetTypeInfo());
    std::ostringstream realText;
    {
        CObjectOStreamAsn out(realText);
        out.Write(&reals, realList);
    }
    std::istringstream realIn(realText.str());
    CObjectIStreamAsn rin(realIn);
    std::vector<double> back;
    rin.Read(&back, realList);
    ASSERT_EQ(back.size(), reals.size()) << realText.str();
    for (size_t i = 0;  i < reals.size();  ++i) {
        // 15 significant digits: exact where the value has no more
        EXPECT_NEAR(back[i], reals[i], std::fabs(reals[i]) * 1e-15) << i;
        EXPECT_EQ(std::signbit(back[i]), std::signbit(reals[i])) << i;
    }
}
