// The JSON output stream: document layout under the formatting switches,
// keys, strings and encodings, numbers, binary data forms, bit strings,
// padding, and what JSON cannot show.

#include "json_test_types.hpp"
#include <serial/objostrjson.hpp>
#include <serial/objistrjson.hpp>
#include <serial/delaybuf.hpp>
#include <cmath>
#include <limits>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

namespace {

/// The text of one object written on a fresh stream set up by `setup`.
template<class TSetup>
std::string s_Json(TConstObjectPtr object, TTypeInfo type, TSetup setup)
{
    // The text is taken while the stream is still alive and without a flush, so these tests count
    // on Write having handed its output to the sink by the time it returns.
    std::ostringstream sink;
    CObjectOStreamJson out(sink, false);
    // Settings go in before the first byte is written, since they shape the opening of the
    // document as well.
    setup(out);
    out.Write(object, type);
    return sink.str();
}

// Shorthand for tests that need only flags. The argument should have the flags type itself:
// another integer type would match the template above better, and that calls its argument as a
// function.
std::string s_Json(TConstObjectPtr object, TTypeInfo type,
                   TSerial_Format_Flags flags = 0)
{
    return s_Json(object, type,
                  [&](CObjectOStreamJson& out) { out.SetFormattingFlags(flags); });
}

// Both switches are needed for compact text. Without line ends alone, a space still follows each
// colon, as the layout test shows.
const TSerial_Format_Flags kOneLine = fFormat_NoEol | fFormat_NoIndentation;

// Sets only the two members that are always written. An optional member set on top of these
// becomes the last one, which lets tests match its value together with the closing brace.
SRecord s_Simple(void)
{
    SRecord rec;
    rec.a = 5;
    rec.b_c = "x";
    return rec;
}

} // namespace


TEST(JsonOutput, LayoutUnderTheFormattingSwitches)
{
    SRecord rec = s_Simple();
    SEmpty empty;
    struct {
        TTypeInfo            type;
        const void*          object;
        TSerial_Format_Flags flags;
        const char*          text;
    } cases[] = {
        {GetRecordTypeInfo(), &rec, 0,
         "{\n  \"T_1\": {\n    \"a\": 5,\n    \"b_c\": \"x\"\n  }\n}\n"},
        {GetRecordTypeInfo(), &rec, kOneLine, "{\"T_1\":{\"a\":5,\"b_c\":\"x\"}}"},
        {GetRecordTypeInfo(), &rec, fFormat_NoEol, "{\"T_1\": {\"a\": 5,\"b_c\": \"x\"}}"},
        {GetRecordTypeInfo(), &rec, fFormat_NoIndentation,
         "{\n\"T_1\":{\n\"a\":5,\n\"b_c\":\"x\"\n}\n}\n"},
        {GetEmptyTypeInfo(), &empty, kOneLine, "{\"Empty\":{}}"},
        {GetEmptyTypeInfo(), &empty, 0, "{\n  \"Empty\": {\n  }\n}\n"},
    };
    for (const auto& c : cases) {
        // The whole document is compared, final line end included. An empty class keeps its braces
        // on separate lines when line ends are on, and closes up to {} when they are off.
        EXPECT_EQ(s_Json(c.object, c.type, c.flags), c.text) << c.text;
    }
}

TEST(JsonOutput, ValuesOfEveryKind)
{
    SRecord rec = MakeFullRecord();
    EXPECT_EQ(s_Json(&rec, GetRecordTypeInfo(), kOneLine),
              "{\"T_1\":{\"a\":-7,\"b_c\":\"say \\\"hi\\\"\\\\\\u0001\","
              "\"r\":0.1,\"f\":2.5,\"data\":\"0AFF007F\",\"bits\":\"101B\","
              "\"color\":\"blue\",\"list\":[1,-2,3],\"u\":\"\xC3\xA9t\xC3\xA9\","
              "\"flag\":true,\"nul\":null,\"ch\":\"q\"}}");

    std::vector<int> empty;
    // The outer braces stay even though there is no key to put in them.
    EXPECT_EQ(s_Json(&empty, GetIntVectorTypeInfo(), kOneLine), "{[]}")
        << "a type without a name has no key";

    SNumber number;
    // The selector decides which variant is written: 2 stands for s, so the choice becomes an
    // object with that single key.
    number.which = 2;
    number.s = "v";
    EXPECT_EQ(s_Json(&number, GetNumberType(), kOneLine), "{\"Number\":{\"s\":\"v\"}}");
}

TEST(JsonOutput, RealsAndTheirFailures)
{
    struct {
        double      r;
        bool        asFloat;
        const char* text;
    } cases[] = {
        {0.1, false, "0.1"},
        {0.1, true, "0.1"},
        {1e20, false, "1e+20"},
        {-2.5e-7, false, "-2.5e-07"},
        {123456789012345678.0, false, "1.23456789012346e+17"},
    };
    // A double is written with 15 significant digits, so 123456789012345678 ends in ...346e+17. A
    // float gets fewer: 0.1 stored as a float and shown with 15 digits would be 0.100000001490116.
    for (const auto& c : cases) {
        SRecord rec = s_Simple();
        if (c.asFloat) {
            rec.f = float(c.r);
            rec.f_set = true;
        } else {
            rec.r = c.r;
            rec.r_set = true;
        }
        std::string text = s_Json(&rec, GetRecordTypeInfo(), kOneLine);
        std::string key = c.asFloat ? "\"f\":" : "\"r\":";
        // The closing brace is part of the search, so a number with extra digits after the
        // expected ones does not match.
        EXPECT_NE(text.find(key + c.text + "}"), std::string::npos) << text;
    }

    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        SRecord rec = s_Simple();
        rec.r = bad;
        rec.r_set = true;
        // The default layout matters here, because the message counts output lines: the brace, the
        // type key, a and b_c take four, and r fails on the fifth.
        EXPECT_SERIAL_ERROR(s_Json(&rec, GetRecordTypeInfo()),
                            std::isnan(bad) ? "line 5: invalid double: not a number"
                                            : "line 5: invalid double: infinite");
    }
}

TEST(JsonOutput, TextIsWrittenAsUtf8Once)
{
    const std::string kFffd = "\xEF\xBF\xBD";
    // Each byte that cannot be part of a valid sequence gives one replacement character. The
    // overlong C0 AF gives two, the surrogate ED A0 80 three, and F4 90 80 80, beyond the last
    // code point, four. A lead byte cut off by the end of the text gives one.
    struct {
        const char* text;
        std::string written;
    } cases[] = {
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\xFFz", "a" + kFffd + "z"},
        {"\x80", kFffd},
        {"\xC0\xAF", kFffd + kFffd},
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"x\xC3", "x" + kFffd},
    };
    for (const auto& c : cases) {
        // Visible strings of the ASCII default as the reports write them,
        // and UTF-8 strings.
        SRecord rec;
        // The same bytes go through a plain string and a UTF-8 string, which must come out alike
        // although the default encoding is ASCII.
        rec.b_c = c.text;
        rec.u = c.text;
        rec.u_set = true;
        std::string text = s_Json(&rec, GetRecordTypeInfo(), [&](CObjectOStreamJson& out) {
            out.SetFormattingFlags(kOneLine);
            out.SetDefaultStringEncoding(eEnc_Ascii);
        });
        EXPECT_NE(text.find("\"b_c\":\"" + c.written + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"u\":\"" + c.written + "\""), std::string::npos) << text;
    }
}

TEST(JsonOutput, VisibleStringsFollowTheDefaultEncoding)
{
    struct {
        EEncoding   encoding;
        const char* text;
    } cases[] = {
        // A byte that is not UTF-8 is replaced, not passed on.
        {eEnc_Utf8, "\"\xEF\xBF\xBD\""},
        {eEnc_Latin1, "\"\xC3\xA9\""},
        {eEnc_Unknown, "\"\xEF\xBF\xBD\""},
        {eEnc_Ascii, "\"\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        SRecord rec;
        // E9 alone is a letter in Latin-1 but an unfinished sequence in UTF-8. Only the Latin-1
        // setting may therefore turn it into C3 A9; the other three give the replacement
        // character.
        rec.b_c = "\xE9";
        rec.u = "\xC3\xA9";
        rec.u_set = true;
        std::string text = s_Json(&rec, GetRecordTypeInfo(), [&](CObjectOStreamJson& out) {
            out.SetFormattingFlags(kOneLine);
            out.SetDefaultStringEncoding(c.encoding);
        });
        EXPECT_NE(text.find(std::string("\"b_c\":") + c.text), std::string::npos) << text;
        EXPECT_NE(text.find("\"u\":\"\xC3\xA9\""), std::string::npos)
            << "UTF-8 strings go out as they are: " << text;
    }

    SRecord rec;
    // The explicit length 5 keeps the NUL and what follows inside the string; built from the
    // literal alone, it would already end at ab.
    rec.b_c = std::string("ab\0cd", 5);
    EXPECT_NE(s_Json(&rec, GetRecordTypeInfo(), kOneLine).find("\"b_c\":\"ab\""),
              std::string::npos) << "a string ends at its first NUL";
}

TEST(JsonOutput, BinaryDataForms)
{
    // The octets 0A and FF show the bit order: 0A gives 00001010, highest bit first. The default
    // form matches the hex string, and the empty case shows that a set member with no octets still
    // appears, as [].
    struct {
        CObjectOStreamJson::EBinaryDataFormat form;
        std::vector<char> octets;
        const char*       text;
    } cases[] = {
        {CObjectOStreamJson::eBinaryDefault, {'\x0A', '\xFF'}, "\"0AFF\""},
        {CObjectOStreamJson::eBinaryBoolArray, {'\x0A', '\xFF'},
         "[false,false,false,false,true,false,true,false,"
         "true,true,true,true,true,true,true,true]"},
        {CObjectOStreamJson::eBinaryBitArray, {'\x0A', '\xFF'},
         "[0,0,0,0,1,0,1,0,1,1,1,1,1,1,1,1]"},
        {CObjectOStreamJson::eBinaryByteArray, {'\x0A', '\xFF'}, "[10,255]"},
        {CObjectOStreamJson::eBinaryByteArray, {}, "[]"},
        {CObjectOStreamJson::eBinaryHexString, {'\x0A', '\xFF'}, "\"0AFF\""},
        {CObjectOStreamJson::eBinaryBitString, {'\x0A', '\xFF'}, "\"0000101011111111\""},
        {CObjectOStreamJson::eBinaryBitStringB, {'\x0A', '\xFF'}, "\"0000101011111111B\""},
        {CObjectOStreamJson::eBinaryBase64String, {'\x0A', '\xFF'}, "\"Cv8=\""},
    };
    for (const auto& c : cases) {
        SRecord rec = s_Simple();
        rec.data = c.octets;
        rec.data_set = true;
        std::string text = s_Json(&rec, GetRecordTypeInfo(), [&](CObjectOStreamJson& out) {
            out.SetFormattingFlags(kOneLine);
            out.SetBinaryDataFormat(c.form);
        });
        // The data member comes last, so the brace in the search proves that nothing follows the
        // expected value, such as a stray B after the plain bit string.
        EXPECT_NE(text.find(std::string("\"data\":") + c.text + "}"), std::string::npos)
            << "form " << int(c.form) << ": " << text;
    }
}

TEST(JsonOutput, ArrayFormsWrapAtColumn78)
{
    SRecord rec = s_Simple();
    // Each octet prints as "1," and takes two columns, so a line holds 39 items in its 78 columns.
    // 100 octets make two full lines and a third with 22.
    rec.data.assign(100, '\x01');
    rec.data_set = true;
    std::string text = s_Json(&rec, GetRecordTypeInfo(), [](CObjectOStreamJson& out) {
        out.SetBinaryDataFormat(CObjectOStreamJson::eBinaryByteArray);
    });
    // "data": [ then lines of items from column 0, then the bracket indented
    size_t open = text.find("\"data\": [\n");
    ASSERT_NE(open, std::string::npos) << text;
    // The ten characters skipped are the key, the colon, the space, the bracket and the line end,
    // so reading starts at the first line of items.
    std::istringstream lines(text.substr(open + 10));
    std::vector<std::string> items;
    for (std::string line;  std::getline(lines, line)  &&  line.find(']') == std::string::npos;  ) {
        items.push_back(line);
    }
    // Has to stop the test on failure, because the checks below index the three lines.
    ASSERT_EQ(items.size(), 3u) << text;
    std::string full;
    for (int i = 0;  i < 39;  ++i) {
        full += "1,";
    }
    EXPECT_EQ(items[0], full);
    EXPECT_EQ(items[1], full);
    EXPECT_EQ(items[2], full.substr(0, 21 * 2) + "1") << "the last comma is taken back";
    // The bracket goes on its own line at the indentation of the member, unlike the items, which
    // start at column 0.
    EXPECT_NE(text.find(items[2] + "\n    ]\n"), std::string::npos) << text;

    // With no octets there is no line of items and no comma to take back; the bracket simply moves
    // to the next line.
    rec.data.clear();
    text = s_Json(&rec, GetRecordTypeInfo(), [](CObjectOStreamJson& out) {
        out.SetBinaryDataFormat(CObjectOStreamJson::eBinaryByteArray);
    });
    EXPECT_NE(text.find("\"data\": [\n    ]"), std::string::npos) << text;
}

TEST(JsonOutput, PaddingModeAndSettings)
{
    SRecord rec = s_Simple();
    std::string text = s_Json(&rec, GetRecordTypeInfo(), [](CObjectOStreamJson& out) {
        out.SetJsonpMode("cb");
    });
    // The function name and parenthesis come before the document's own brace, and the closing part
    // comes before the final line end.
    EXPECT_EQ(text.substr(0, 4), "cb({");
    EXPECT_EQ(text.substr(text.size() - 4), "});\n");

    std::ostringstream sink;
    CObjectOStreamJson out(sink, eNoOwnership);
    string prefix, suffix;
    out.GetJsonpPadding(&prefix, &suffix);
    // Padding is empty until the mode is set. Setting it with an empty name still gives the
    // parentheses, so the name does not act as the switch.
    EXPECT_EQ(prefix + suffix, "");
    out.SetJsonpMode("");
    // Either pointer may be null when only one half is wanted.
    out.GetJsonpPadding(&prefix, 0);
    out.GetJsonpPadding(0, &suffix);
    EXPECT_EQ(prefix, "(");
    EXPECT_EQ(suffix, ");");
    EXPECT_EQ(out.GetDefaultStringEncoding(), eEnc_Utf8);
    EXPECT_EQ(out.GetBinaryDataFormat(), CObjectOStreamJson::eBinaryDefault);
    EXPECT_TRUE(out.GetWriteNamedIntegersByValue());
    EXPECT_TRUE(out.GetWriteDefaults());
}

TEST(JsonOutput, FactoryAndWhatJsonCannotShow)
{
    std::ostringstream sink;
    std::unique_ptr<CObjectOStream> out(
        CObjectOStream::Open(eSerial_Json, sink, eNoOwnership));
    // Stops the test if the factory returned another class or nothing, since the pointer is used
    // right after.
    ASSERT_TRUE(dynamic_cast<CObjectOStreamJson*>(out.get()));
    EXPECT_EQ(out->GetDataFormat(), eSerial_Json);

    // Raw character blocks have no JSON form here. Nothing has been written yet, so the error
    // names the first line.
    EXPECT_SERIAL_ERROR({
        CObjectOStream::CharBlock block(*out, 1);
        block.Write("a", 1);
    }, "line 1: Not Implemented");

    // 3 is not among the colour values, and an enumerated type has no number form to fall back on,
    // so the write fails.
    EXPECT_SERIAL_ERROR(out->WriteEnum(*GetColorValues(), 3),
                        "invalid value of enumerated type: 3");
}

namespace {

/// Holder-d ::= SEQUENCE { p Point, z INTEGER } with p kept unparsed.
struct SDelayed
{
    SPoint       p;
    // Holds the text of p as it was read, for as long as nobody needs p itself parsed.
    CDelayBuffer pBuffer;
    int          z = 0;
};

TTypeInfo s_DelayedInfo(void)
{
    // Built once, on the first call, and then shared: later calls return the same type info.
    static TTypeInfo info = [] {
        // The type is registered and filled under the type info lock, which is held until the
        // lambda returns.
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SDelayed), "Holder-d", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SDelayed; },
            typeid(SDelayed), 0);
        // No SDelayed object exists at this point: both MemberOffsetOf results are positions
        // inside the struct in pointer form, not addresses to be read. The cast back from const is
        // there only because SetDelayBuffer takes a plain pointer.
        c->AddMember("p", MemberOffsetOf(&SDelayed::p), CTypeRef(GetPointTypeInfo()))
            ->SetDelayBuffer(const_cast<CDelayBuffer*>(
                static_cast<const CDelayBuffer*>(MemberOffsetOf(&SDelayed::pBuffer))));
        c->AddMember("z", MemberOffsetOf(&SDelayed::z),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        return c;
    }();
    return info;
}

} // namespace

TEST(JsonOutput, UnparsedMembersAreCopiedAsTheyWereRead)
{
    // The input is already compact, so the bytes saved for p fit the one-line output without any
    // reformatting. The hyphen of the type name appears as an underscore in the key.
    const std::string text = "{\"Holder_d\":{\"p\":{\"x\":1,\"y\":2},\"z\":3}}";
    CObjectIStreamJson in;
    in.OpenFromBuffer(text.data(), text.size());
    SDelayed d;
    in.Read(&d, s_DelayedInfo());
    // Without this check the test could pass by parsing p and writing it out again, and the
    // copying path would go unnoticed.
    ASSERT_TRUE(d.pBuffer.Delayed());
    EXPECT_EQ(s_Json(&d, s_DelayedInfo(), kOneLine), text)
        << "the member after the saved bytes has its comma and key";
}
