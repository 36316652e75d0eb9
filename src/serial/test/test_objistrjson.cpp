// The JSON input stream: what the writer produces reads back, members in
// any order and in either spelling, unknown members, strings and escapes,
// null, enumerations, binary forms, bit strings, and malformed input.

#include "json_test_types.hpp"
#include <serial/objistrjson.hpp>
#include <serial/objostrjson.hpp>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Expects a serialization failure whose text, backlog included, holds
/// `text`.
#define EXPECT_JSON_ERROR(statement, text)                              \
    do {                                                                \
        try {                                                           \
            statement;                                                  \
            ADD_FAILURE() << "no exception from " #statement;           \
        } catch (const ::vorn::CSerialException& e_) {                  \
            EXPECT_NE(std::string(e_.what()).find(text), std::string::npos) \
                << e_.what();                                           \
        }                                                               \
    } while (0)

std::string s_Write(const SRecord& rec, TSerial_Format_Flags flags,
                    CObjectOStreamJson::EBinaryDataFormat form)
{
    std::ostringstream sink;
    CObjectOStreamJson out(sink, false);
    out.SetFormattingFlags(flags);
    out.SetBinaryDataFormat(form);
    out.Write(&rec, GetRecordTypeInfo());
    // The text is taken while the writer still exists, so Write must already have passed all of it
    // to the sink.
    return sink.str();
}

/// Reads one record from the text with a stream set up by `setup`.
template<class TSetup>
SRecord s_Read(const std::string& text, TSetup setup)
{
    CObjectIStreamJson in;
    in.OpenFromBuffer(text.data(), text.size());
    // The settings are applied after the buffer is opened and before anything is read. The
    // caller's text must stay alive until this function returns.
    setup(in);
    SRecord rec;
    in.Read(&rec, GetRecordTypeInfo());
    return rec;
}

SRecord s_Read(const std::string& text)
{
    return s_Read(text, [](CObjectIStreamJson&) {});
}

/// A record document with the given members after a = 1.
std::string s_Doc(const std::string& members)
{
    return "{\"T-1\":{\"a\":1,\"b-c\":\"\"" + (members.empty() ? "" : "," + members) + "}}";
}

std::string s_Bits(const CBitString& bits)
{
    std::string s;
    // Comparing bits as text covers the length as well as the values, and a failure prints them
    // readably.
    for (size_t i = 0;  i < bits.size();  ++i) {
        s += bits.get_bit(i) ? '1' : '0';
    }
    return s;
}

void s_ExpectSame(const SRecord& got, const SRecord& want, const std::string& text)
{
    EXPECT_EQ(got.a, want.a) << text;
    EXPECT_EQ(got.b_c, want.b_c) << text;
    EXPECT_EQ(got.r, want.r) << text;
    EXPECT_EQ(got.f, want.f) << text;
    EXPECT_EQ(got.data, want.data) << text;
    EXPECT_EQ(s_Bits(got.bits), s_Bits(want.bits)) << text;
    EXPECT_EQ(got.color, want.color) << text;
    EXPECT_EQ(got.list, want.list) << text;
    EXPECT_EQ(got.u, want.u) << text;
    EXPECT_EQ(got.flag, want.flag) << text;
    EXPECT_EQ(got.ch, want.ch) << text;
    // A null member has no value to compare, so the flag that it was seen is all there is to
    // check.
    EXPECT_TRUE(got.nul_set) << text;
}

} // namespace


TEST(JsonInput, WhatTheWriterWritesReadsBack)
{
    const SRecord want = MakeFullRecord();
    for (TSerial_Format_Flags flags : {0u, unsigned(fFormat_NoEol),
                                       unsigned(fFormat_NoEol | fFormat_NoIndentation)}) {
        // The text does not say which binary form it uses, so the reader must be given the same
        // one. The casts rely on both enumerations using the same numbers from 0 to 7.
        for (int form = 0;  form <= 7;  ++form) {
            auto f = CObjectOStreamJson::EBinaryDataFormat(form);
            std::string text = s_Write(want, flags, f);
            SRecord got = s_Read(text, [&](CObjectIStreamJson& in) {
                in.SetBinaryDataFormat(CObjectIStreamJson::EBinaryDataFormat(form));
            });
            s_ExpectSame(got, want, text);
        }
    }

    // a long octet string crosses the reader's pieces in every form
    SRecord big;
    for (int i = 0;  i < 5000;  ++i) {
        // As 7 and 256 have no common factor, the bytes run through all 256 values before they
        // repeat, so no octet value is left untested in any form.
        big.data.push_back(char(i * 7));
    }
    // Marks the member as present; filling the vector alone does not set this flag.
    big.data_set = true;
    for (int form = 0;  form <= 7;  ++form) {
        std::string text = s_Write(big, 0, CObjectOStreamJson::EBinaryDataFormat(form));
        SRecord got = s_Read(text, [&](CObjectIStreamJson& in) {
            in.SetBinaryDataFormat(CObjectIStreamJson::EBinaryDataFormat(form));
        });
        EXPECT_EQ(got.data, big.data) << "form " << form;
    }
}

TEST(JsonInput, MembersInAnyOrderAndEitherSpelling)
{
    // The text begins with a UTF-8 byte order mark, mixes line ends and tabs between the tokens,
    // uses underscores where the type has hyphens, and gives b_c before a.
    SRecord rec = s_Read("\xEF\xBB\xBF{ \"T_1\" : {\r\n\t\"b_c\": \"x\",\n\"a\" : 5 } }\n");
    EXPECT_EQ(rec.a, 5);
    EXPECT_EQ(rec.b_c, "x");

    rec = s_Read("{\"T-1\":{\"b-c\":\"y\",\"a\":6}}");
    EXPECT_EQ(rec.b_c, "y");

    EXPECT_JSON_ERROR(s_Read("{\"T-1\":{\"a\":1,\"a\":2}}"), "duplicate member: a");
    // The key of the outer object has to name the type being read, so a wrong one fails before any
    // member is looked at.
    EXPECT_JSON_ERROR(s_Read("{\"Other\":{\"a\":1}}"), "incompatible type Other<>T-1");
    EXPECT_JSON_ERROR(s_Read("{\"T-1\":{\"b-c\":\"\"}}"), "a");
}

TEST(JsonInput, UnknownMembersFailOrAreSkipped)
{
    EXPECT_JSON_ERROR(
        s_Read(s_Doc("\"zz\":1")),
        "line 1: \"zz\": unexpected member, should be one of: \"a\" \"b-c\" \"r\" \"f\" ");

    // Brackets, braces and escaped quotes inside strings are the point of these values: a skipper
    // that counted them would stop too early or run on.
    const char* values[] = {
        "{\"k\":[1,{\"m\":\"}\"}],\"n\":null}",
        "[[[],[\"]\"]],{}]",
        "\"with \\\"quotes\\\" and } ]\"",
        "12",
    };
    for (const char* value : values) {
        std::string text = s_Doc(std::string("\"zz\":") + value + ",\"r\":1.5");
        CObjectIStreamJson in;
        in.OpenFromBuffer(text.data(), text.size());
        in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
        SRecord rec;
        in.Read(&rec, GetRecordTypeInfo());
        // The member after the unknown one must be read properly, which shows that the skip ended
        // exactly at the comma.
        EXPECT_EQ(rec.r, 1.5) << text;
        EXPECT_TRUE(in.GetFailFlags() & CObjectIStream::fUnknownValue) << text;
    }
    // a number directly followed by the end of the object
    SRecord rec = s_Read(s_Doc("\"zz\":12"), [](CObjectIStreamJson& in) {
        in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
    });
    EXPECT_EQ(rec.a, 1);
}

TEST(JsonInput, StringsAndEscapes)
{
    struct {
        EEncoding   encoding;
        const char* json;
        const char* value;
    } cases[] = {
        {eEnc_Utf8, "a\\nb\\t\\/\\\\\\\"", "a\nb\t/\\\""},
        {eEnc_Utf8, "\\u00e9\\u00C9", "\xC3\xA9\xC3\x89"},
        {eEnc_Utf8, "\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
        {eEnc_Utf8, "\xC3\xA9", "\xC3\xA9"},
        {eEnc_Latin1, "\xC3\xA9\\u00e9", "\xE9\xE9"},
        {eEnc_Unknown, "\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SRecord rec = s_Read(std::string("{\"T-1\":{\"a\":1,\"b-c\":\"") + c.json + "\"}}",
                             [&](CObjectIStreamJson& in) {
                                 in.SetDefaultStringEncoding(c.encoding);
                             });
        EXPECT_EQ(rec.b_c, c.value) << c.json;
    }

    struct {
        const char* json;
        const char* error;
    } bad[] = {
        {"{\"T-1\":{\"a\":1,\"b-c\":\"x\ry\"}}", "line 1: end of line: expected '\"'"},
        {"{\"T-1\":{\"a\":1,\"b-c\":\"\\u12g4\"}}", "invalid symbol in escape sequence"},
        {"{\"T-1\":{\"a\":1,\"b-c\":\"\\ud800\\u0041\"}}", "invalid symbol in escape sequence"},
    };
    for (const auto& b : bad) {
        EXPECT_JSON_ERROR(s_Read(b.json), b.error);
    }
    // FF can never occur in UTF-8. It is noticed here because storing the text as Latin-1 requires
    // it to be decoded first.
    EXPECT_JSON_ERROR(s_Read("{\"T-1\":{\"a\":1,\"b-c\":\"\xFF\"}}",
                               [](CObjectIStreamJson& in) {
                                   in.SetDefaultStringEncoding(eEnc_Latin1);
                               }),
                        "invalid UTF8 string");
}

TEST(JsonInput, ScalarsNullAndEnumerations)
{
    SRecord rec = s_Read(s_Doc("\"r\":1.5\t,\"color\":2,\"flag\":false,\"nul\":null"));
    EXPECT_EQ(rec.r, 1.5) << "a tab after a number is part of its token";
    EXPECT_EQ(rec.color, 2);
    // The value given is false, so the flag is what proves that the member was read at all.
    EXPECT_TRUE(rec.flag_set);
    EXPECT_TRUE(rec.nul_set);

    rec = s_Read("{\"T-1\":{\"a\":7\t,\"b-c\":\"\"}}");
    EXPECT_EQ(rec.a, 7);

    // An enumeration is accepted by name as well as by number: green is the 2 used above.
    rec = s_Read(s_Doc("\"color\":\"green\""));
    EXPECT_EQ(rec.color, 2);

    struct {
        // Held as a string, not a pointer, because s_Doc returns temporaries that would be gone
        // before the loop runs.
        std::string json;
        const char* error;
    } bad[] = {
        {"{\"T-1\":{\"a\":null,\"b-c\":\"\"}}", "line 1: "},
        {s_Doc("\"color\":\"purple\""), "invalid value of enumerated type: purple"},
        {s_Doc("\"flag\":maybe"), "bad boolean: maybe"},
        {"{\"T-1\":{\"a\":12x,\"b-c\":\"\"}}", "bad number: 12x"},
        {"{\"T-1\":{\"a\":99999999999,\"b-c\":\"\"}}", "line 1: "},
    };
    for (const auto& b : bad) {
        // A number is taken as a whole token, so 12x is refused rather than read as 12. The value
        // 99999999999 is well formed but does not fit the int member.
        EXPECT_JSON_ERROR(s_Read(b.json), b.error);
    }
    // The table above already shows that this input throws. Here only the error code is checked,
    // which lets a caller tell a null from other failures without reading the message.
    try {
        s_Read("{\"T-1\":{\"a\":null,\"b-c\":\"\"}}");
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.GetErrCode(), CSerialException::eNullValue);
    }
}

TEST(JsonInput, BinaryAndBitStrings)
{
    // Incomplete octets are filled with zero bits on the right: the hex text 0aF gives 0A F0,
    // seven bits 0000101 give 0A, and a single true gives 80. White space inside base64 text is
    // ignored, so the broken-up Cv8= still decodes to 0A FF.
    struct {
        CObjectIStreamJson::EBinaryDataFormat form;
        const char*       json;
        std::vector<char> octets;
    } cases[] = {
        {CObjectIStreamJson::eBinaryDefault, "\"0aF\"", {'\x0A', '\xF0'}},
        {CObjectIStreamJson::eBinaryByteArray, "[ 10 , 255 ]", {'\x0A', '\xFF'}},
        {CObjectIStreamJson::eBinaryByteArray, "[]", {}},
        {CObjectIStreamJson::eBinaryBitArray, "[0,0,0,0,1,0,1]", {'\x0A'}},
        {CObjectIStreamJson::eBinaryBoolArray, "[true]", {'\x80'}},
        {CObjectIStreamJson::eBinaryBitString, "\"000010101\"", {'\x0A', '\x80'}},
        {CObjectIStreamJson::eBinaryBitStringB, "\"00001010B\"", {'\x0A'}},
        {CObjectIStreamJson::eBinaryBase64String, "\"Cv\n 8=\"", {'\x0A', '\xFF'}},
    };
    for (const auto& c : cases) {
        SRecord rec = s_Read(s_Doc(std::string("\"data\":") + c.json),
                             [&](CObjectIStreamJson& in) { in.SetBinaryDataFormat(c.form); });
        EXPECT_EQ(rec.data, c.octets) << c.json;
    }

    // The closing B is a mark and not a bit, so "101B" has three bits and "B" alone is a valid
    // empty bit string.
    SRecord rec = s_Read(s_Doc("\"bits\":\"101B\""));
    EXPECT_EQ(s_Bits(rec.bits), "101");
    rec = s_Read(s_Doc("\"bits\":\"B\""));
    EXPECT_EQ(rec.bits.size(), 0u);

    // The refused inputs are a digit other than 0 or 1, a bare number where a string or array must
    // start, base64 text that goes on after its padding, and 256, one more than an octet holds.
    struct {
        CObjectIStreamJson::EBinaryDataFormat form;
        std::string json;
        const char* error;
    } bad[] = {
        {CObjectIStreamJson::eBinaryDefault, s_Doc("\"bits\":\"102B\""),
         "invalid char in bit string"},
        {CObjectIStreamJson::eBinaryDefault, s_Doc("\"data\":12"), "'\"' or '[' expected"},
        {CObjectIStreamJson::eBinaryBase64String, s_Doc("\"data\":\"Cv8=QQ\""),
         "error decoding base64Binary data"},
        {CObjectIStreamJson::eBinaryByteArray, s_Doc("\"data\":[256]"),
         "octet value out of range: 256"},
    };
    for (const auto& b : bad) {
        EXPECT_JSON_ERROR(
            s_Read(b.json, [&](CObjectIStreamJson& in) { in.SetBinaryDataFormat(b.form); }),
            b.error);
    }
}

TEST(JsonInput, ChoicesAndPointers)
{
    auto read = [](const std::string& text, SNumber& n) {
        CObjectIStreamJson in;
        in.OpenFromBuffer(text.data(), text.size());
        in.Read(&n, GetNumberType());
    };
    SNumber n;
    read("{\"Number\":{\"pt\":{\"x\":1,\"y\":2}}}", n);
    // These two checks stop the test, since the next one goes through the pointer.
    ASSERT_EQ(n.which, 3u);
    ASSERT_TRUE(n.pt);
    EXPECT_EQ(n.pt->y, 2);

    SNumber m;
    EXPECT_JSON_ERROR(read("{\"Number\":{\"q\":1}}", m),
                        "\"q\": unexpected member, should be one of: \"i\" \"s\" \"pt\" ");
    // An empty object is not an unset choice: exactly this form must fail because a variant name
    // is required.
    EXPECT_JSON_ERROR(read("{\"Number\":{}}", m), "choice variant id expected");

    std::string text = "{\"Node\":{\"next\":nope}}";
    CObjectIStreamJson in;
    in.OpenFromBuffer(text.data(), text.size());
    SNode node;
    // A pointer is given as an object or as null, so any other word in its place is an error.
    EXPECT_JSON_ERROR(in.Read(&node, GetNodeTypeInfo()), "line 1: null expected");

    // found by fuzzing: a read failing inside nested pointed objects frees
    // the objects made so far (a leak under the sanitizers otherwise)
    text = "{\"Node\":{\"next\":{\"next\":{\"nex\xC3\x8C\":null}}}}";
    CObjectIStreamJson nested;
    nested.OpenFromBuffer(text.data(), text.size());
    SNode top;
    EXPECT_JSON_ERROR(nested.Read(&top, GetNodeTypeInfo()), "unexpected member");
}

TEST(JsonInput, MalformedInputFailsWithItsLine)
{
    struct {
        std::string json;
        const char* error;
    } cases[] = {
        {"{\"T-1\":{\"a\" 1}}", "line 1: ':' expected"},
        {"{\"T-1\":{\"a\":1\n\"b-c\":\"\"}}", "line 2: ',' or '}' or ']' expected"},
        {"{\"T-1\":{\"a\":1,\"b-c\":\"\",\"list\":[1,2}}}", "']' expected"},
        {"{\"T-1\":{\"a\":1,\n\"b-c\":\"x", "line 2: "},
        {"[", "line 1: '{' expected"},
    };
    for (const auto& c : cases) {
        EXPECT_JSON_ERROR(s_Read(c.json), c.error);
    }
    // no input, or input that lacks only the closing brace of the document,
    // ends as a plain end of file at the top level
    for (const char* text : {"", "{\"T-1\":{\"a\":1,\"b-c\":\"\"}"}) {
        EXPECT_THROW(s_Read(text), CEofException) << text;
    }
}

TEST(JsonInput, NestingIsBounded)
{
    // an unknown value is passed over however deep it is
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    SRecord rec = s_Read(s_Doc("\"zz\":" + deep), [](CObjectIStreamJson& in) {
        in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
    });
    EXPECT_EQ(rec.a, 1);

    // a recursive type is read so far and no deeper
    auto nodes = [](int depth) {
        std::string text = "{\"Node\":";
        for (int i = 0;  i < depth;  ++i) {
            text += "{\"next\":";
        }
        text += "null";
        for (int i = 0;  i < depth;  ++i) {
            text += "}";
        }
        return text + "}";
    };
    std::string text = nodes(100);
    CObjectIStreamJson in;
    in.OpenFromBuffer(text.data(), text.size());
    SNode node;
    in.Read(&node, GetNodeTypeInfo());
    int depth = 0;
    for (SNode* p = node.next;  p;  p = p->next) {
        ++depth;
    }
    // The top node is one of the 100 objects and the innermost has a null next, which leaves 99
    // nodes to be reached through pointers.
    EXPECT_EQ(depth, 99);

    // Deep enough to pass the limit. The text is well formed, so depth is the only reason for it
    // to fail.
    text = nodes(5000);
    CObjectIStreamJson deepIn;
    deepIn.OpenFromBuffer(text.data(), text.size());
    SNode deepNode;
    EXPECT_JSON_ERROR(deepIn.Read(&deepNode, GetNodeTypeInfo()), "nesting too deep");
}

TEST(JsonInput, FactoryAndSettings)
{
    std::unique_ptr<CObjectIStream> in(CObjectIStream::Create(eSerial_Json));
    ASSERT_TRUE(dynamic_cast<CObjectIStreamJson*>(in.get()));
    EXPECT_EQ(in->GetDataFormat(), eSerial_Json);

    std::istringstream source("{\"T-1\":{\"a\":3,\"b-c\":\"\"}}{\"T-1\":{\"a\":4,\"b-c\":\"\"}}");
    // The source is a local variable, so the stream must not take ownership of it.
    CObjectIStreamJson json(source, eNoOwnership);
    EXPECT_EQ(json.GetDefaultStringEncoding(), eEnc_Utf8);
    EXPECT_EQ(json.GetBinaryDataFormat(), CObjectIStreamJson::eBinaryDefault);
    SRecord first, second;
    json.Read(&first, GetRecordTypeInfo());
    json.Read(&second, GetRecordTypeInfo());
    // The two documents touch with nothing between them, so the first read must stop right after
    // its closing brace.
    EXPECT_EQ(first.a + second.a, 7) << "documents follow one another";

    // what the writer leaves after its documents is no further document
    std::string text = s_Write(s_Read(s_Doc("")), 0, CObjectOStreamJson::eBinaryDefault);
    // The writer ends its text with a line end, so the doubled text has white space between the
    // documents and after the last one.
    text += text;
    CObjectIStreamJson two;
    two.OpenFromBuffer(text.data(), text.size());
    int documents = 0;
    // EndOfData has to look past that last white space; otherwise the loop would try to read a
    // third document and fail.
    for (;  !two.EndOfData();  ++documents) {
        SRecord rec;
        two.Read(&rec, GetRecordTypeInfo());
    }
    EXPECT_EQ(documents, 2);
}

TEST(JsonInput, UnnamedTypesAndCopies)
{
    // The braces of the document remain although there is no name to put in them, so the list
    // stands inside them without a key.
    std::string text = "{[1,2]}";
    CObjectIStreamJson in;
    in.OpenFromBuffer(text.data(), text.size());
    std::vector<int> list;
    in.Read(&list, GetIntVectorTypeInfo());
    EXPECT_EQ(list, (std::vector<int>{1, 2})) << "a type without a name has no key";

    // a copy through both streams gives the writer's own text
    for (int form : {0, 3, 7}) {
        auto f = CObjectOStreamJson::EBinaryDataFormat(form);
        std::string original = s_Write(MakeFullRecord(), 0, f);
        CObjectIStreamJson from;
        from.OpenFromBuffer(original.data(), original.size());
        from.SetBinaryDataFormat(CObjectIStreamJson::EBinaryDataFormat(form));
        std::ostringstream sink;
        CObjectOStreamJson to(sink, false);
        // The form must be set on both streams: the reader needs it to decode the octets and the
        // writer to spell them the same way again. The other settings stay at their defaults.
        to.SetBinaryDataFormat(f);
        CObjectStreamCopier copier(from, to);
        copier.Copy(GetRecordTypeInfo());
        EXPECT_EQ(sink.str(), original) << "form " << form;
    }
}

TEST(JsonInput, TypesFromJsonSchemasHaveNoHeader)
{
    static TTypeInfo plain = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SPoint), "Plain", static_cast<const void*>(0),
            &s_CreatePoint, typeid(SPoint), 0);
        // Only x is described to the serializer, so the other fields of the structure never appear
        // in the text.
        c->AddMember("x", MemberOffset(offsetof(SPoint, x)),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        // The type has a name, yet no "Plain" key is expected in the output below. This setting is
        // what marks it as a type without a header.
        c->SetDataSpec(4);
        return c;
    }();
    SPoint p;
    p.x = 6;
    std::ostringstream sink;
    CObjectOStreamJson out(sink, false);
    out.Write(&p, plain);
    // The exact text also fixes the default layout: two spaces of indentation and a line end after
    // the document.
    EXPECT_EQ(sink.str(), "{\n  \"x\": 6\n}\n");

    std::string text = sink.str();
    CObjectIStreamJson in;
    in.OpenFromBuffer(text.data(), text.size());
    SPoint q;
    // Reading must follow the same rule as writing and take the first key as a member, not as the
    // name of a type.
    in.Read(&q, plain);
    EXPECT_EQ(q.x, 6);
}
