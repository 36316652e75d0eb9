// Any-content values in the JSON streams: keys from the value's name or
// from its member, attributes, containers whose elements are keys of the
// enclosing object, and reading and copying them back.

#include "serial_test_util.hpp"
#include <serial/objistrjson.hpp>
#include <serial/objostrjson.hpp>
#include <serial/serialobject.hpp>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

namespace {

// Sends any-content values through the JSON writer, reader, skipper and copier and compares the
// exact text or the names and values that come back. One C++ struct serves four type descriptions,
// which s_Holder builds on first use and keeps; they differ in whether the any content is one
// value or a list, and in the Notag mark. s_Write and s_Read each run one holder through a fresh
// stream with the description asked for. The kind given to s_Read must fit the text, since the
// type's name is the outermost key.
typedef std::vector<CAnyContentObject> TAnyList;

/// One of the holders below: an integer a, then either one any-content
/// value x or a list of them, item.
struct SHolder
{
    // Every text in these tests holds a value other than 0 for a, so a read that skips it shows
    // up.
    int               a = 0;
    CAnyContentObject x;
    TAnyList          item;
};

enum EHolder {
    eSingle,       ///< Single ::= { a, x } with x Notag and any content
    eSingleBare,   ///< Single-bare: x marked any content only
    eMany,         ///< Many ::= { a, item } with item Notag and any content
    eManyBare      ///< Many-bare: item marked any content only
};

// Returns the description of one kind, building it when first asked for. The enumerator is the
// index into both infos and names, so a new kind has to extend the enum and both arrays in the
// same order.
TTypeInfo s_Holder(EHolder kind)
{
    static TTypeInfo infos[4];
    // The lock is taken before the lookup, so two threads asking first cannot both build the
    // description.
    CMutexGuard guard(GetTypeInfoMutex());
    if (infos[kind]) {
        return infos[kind];
    }
    // A hyphen in a name becomes an underscore in the JSON key: "Single-bare" is written as
    // "Single_bare".
    static const char* names[] = {"Single", "Single-bare", "Many", "Many-bare"};
    CClassTypeInfo* c = new CClassTypeInfo(
        sizeof(SHolder), names[kind], static_cast<const void*>(0),
        [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SHolder; },
        typeid(SHolder), 0);
    c->AddMember("a", MemberOffsetOf(&SHolder::a),
                 CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    CMemberInfo* m = 0;
    // Only the member in use is described. The other field of SHolder is not written and keeps its
    // empty state when read.
    if (kind == eSingle  ||  kind == eSingleBare) {
        m = c->AddMember("x", MemberOffsetOf(&SHolder::x),
                         CTypeRef(CAnyContentObject::GetTypeInfo()));
    } else {
        m = c->AddMember("item", MemberOffsetOf(&SHolder::item),
                         CTypeRef(CStlClassInfo_vector<CAnyContentObject>::GetTypeInfo(
                                      CAnyContentObject::GetTypeInfo())));
    }
    m->SetAnyContent();
    // Notag is the sole difference between a kind and its bare form; the any-content mark is on
    // all four.
    if (kind == eSingle  ||  kind == eMany) {
        m->SetNotag();
    }
    // Stored only when complete, so a later caller cannot pick up a description without its
    // members.
    infos[kind] = c;
    return c;
}

CAnyContentObject s_Any(const std::string& name, const std::string& value)
{
    CAnyContentObject obj;
    obj.SetName(name);
    obj.SetValue(value);
    return obj;
}

// Puts the whole output on one line. Passing 0 instead gives line breaks and an indent of two
// spaces.
const TSerial_Format_Flags kOneLine = fFormat_NoEol | fFormat_NoIndentation;

std::string s_Write(const SHolder& h, EHolder kind, TSerial_Format_Flags flags = kOneLine)
{
    std::ostringstream sink;
    CObjectOStreamJson out(sink, false);
    out.SetFormattingFlags(flags);
    out.Write(&h, s_Holder(kind));
    return sink.str();
}

SHolder s_Read(const std::string& text, EHolder kind)
{
    CObjectIStreamJson in;
    in.OpenFromBuffer(text.data(), text.size());
    SHolder h;
    in.Read(&h, s_Holder(kind));
    return h;
}

// Flattens a list into "name=value;" for each element, in order, so one string comparison checks
// names, values, order and count. An empty list gives an empty string.
std::string s_Names(const TAnyList& list)
{
    std::string s;
    for (const CAnyContentObject& obj : list) {
        s += obj.GetName() + "=" + obj.GetValue() + ";";
    }
    return s;
}

} // namespace


TEST(JsonAnyContent, WrittenAsKeyAndValue)
{
    // With attributes the value becomes an object: each attribute is a key and the text goes under
    // "#" plus the name. The hyphen turns into an underscore in both places, giving n_1 and #n_1.
    CAnyContentObject attributed = s_Any("n-1", "t");
    attributed.AddAttribute("lang", "", "en");
    attributed.AddAttribute("q", "", "\"");
    struct {
        EHolder           kind;
        CAnyContentObject x;
        const char*       text;
    } cases[] = {
        {eSingle, s_Any("n1", "v"), "{\"Single\":{\"a\":1,\"n1\":\"v\"}}"},
        // a nameless value is keyed by its member
        {eSingle, s_Any("", "v"), "{\"Single\":{\"a\":1,\"x\":\"v\"}}"},
        {eSingle, s_Any("n1", "a\"\xC3\xA9\x01"),
         "{\"Single\":{\"a\":1,\"n1\":\"a\\\"\xC3\xA9\\u0001\"}}"},
        {eSingle, attributed,
         "{\"Single\":{\"a\":1,\"n_1\":{\"lang\":\"en\",\"q\":\"\\\"\",\"#n_1\":\"t\"}}}"},
        // without Notag the member still needs its comma
        {eSingleBare, s_Any("n1", "v"), "{\"Single_bare\":{\"a\":1,\"n1\":\"v\"}}"},
    };
    for (const auto& c : cases) {
        SHolder h;
        h.a = 1;
        h.x = c.x;
        EXPECT_EQ(s_Write(h, c.kind), c.text);
    }

    SHolder h;
    h.a = 1;
    h.x = attributed;
    // Flags 0 select the indented form. The single value's key follows the comma on the same line
    // as "a", while its attributes get lines of their own.
    EXPECT_EQ(s_Write(h, eSingle, 0),
              "{\n  \"Single\": {\n    \"a\": 1,\"n_1\": {\n"
              "      \"lang\": \"en\",\n      \"q\": \"\\\"\",\n      \"#n_1\": \"t\"\n"
              "    }\n  }\n}\n");
}

TEST(JsonAnyContent, ListsAreKeysOfTheEnclosingObject)
{
    SHolder two;
    two.a = 1;
    two.item = {s_Any("n1", "v1"), s_Any("n2", "v2")};
    SHolder none;
    none.a = 1;
    struct {
        EHolder               kind;
        // A pointer lets several cases share the same two holders.
        const SHolder*        h;
        TSerial_Format_Flags  flags;
        const char*           text;
    } cases[] = {
        {eMany, &two, kOneLine, "{\"Many\":{\"a\":1,\"n1\":\"v1\",\"n2\":\"v2\"}}"},
        {eMany, &two, 0,
         "{\n  \"Many\": {\n    \"a\": 1,\n    \"n1\": \"v1\",\n    \"n2\": \"v2\"\n  }\n}\n"},
        {eManyBare, &two, kOneLine, "{\"Many_bare\":{\"a\":1,\"n1\":\"v1\",\"n2\":\"v2\"}}"},
        // an empty list leaves no comma behind
        {eMany, &none, kOneLine, "{\"Many\":{\"a\":1}}"},
        {eMany, &none, 0, "{\n  \"Many\": {\n    \"a\": 1\n  }\n}\n"},
    };
    // Element names become keys beside "a"; the member's own name, item, does not appear, with or
    // without Notag.
    for (const auto& c : cases) {
        EXPECT_EQ(s_Write(*c.h, c.kind, c.flags), c.text);
    }

}

TEST(JsonAnyContent, ValueNeedsAName)
{
    // in a list there is no member to lend its name
    SHolder h;
    // The first element is valid, so the error comes from the nameless second one.
    h.item = {s_Any("n1", "v1"), s_Any("", "v2")};
    EXPECT_SERIAL_ERROR(s_Write(h, eMany), "AnyContent object must have name");

    std::ostringstream sink;
    CObjectOStreamJson out(sink, false);
    // Written as the top-level object it has no enclosing member either, so the same error is due.
    CAnyContentObject nameless = s_Any("", "v");
    EXPECT_SERIAL_ERROR(out.Write(&nameless, CAnyContentObject::GetTypeInfo()),
                     "AnyContent object must have name");
}

TEST(JsonAnyContent, ReadBack)
{
    // For the list kinds x is never touched, and its empty name and value join to "=". A value
    // under the key "x" comes back with the name "x", so a nameless value gains its member's name
    // on the way.
    struct {
        EHolder     kind;
        const char* text;
        const char* x;       // name=value of x
        const char* items;   // name=value; of every item
    } cases[] = {
        {eSingle, "{\"Single\":{\"a\":1,\"n1\":\"v\"}}", "n1=v", ""},
        {eSingle, "{\"Single\":{\"a\":1,\"x\":\"v\"}}", "x=v", ""},
        {eSingle, "{\"Single\":{\"n1\":\"a\\\"\\u00e9\",\"a\":1}}", "n1=a\"\xC3\xA9", ""},
        {eSingle, "{\"Single\":{\"a\":1,\"n1\": 12 }}", "n1=12", ""},
        {eSingleBare, "{\"Single_bare\":{\"a\":1,\"n1\":\"v\"}}", "n1=v", ""},
        {eMany, "{\"Many\":{\"a\":1,\"n1\":\"v1\",\"n2\":\"v2\"}}", "=", "n1=v1;n2=v2;"},
        {eMany, "{\"Many\" : {\n \"a\" : 1 ,\n \"n1\" : \"v1\" ,\n \"n2\" : \"v2\"\n}\n}",
         "=", "n1=v1;n2=v2;"},
        // elements named like their member keep their names
        {eMany, "{\"Many\":{\"a\":1,\"item\":\"v1\",\"item\":\"v2\"}}", "=",
         "item=v1;item=v2;"},
        {eManyBare, "{\"Many_bare\":{\"a\":1,\"n1\":\"v1\"}}", "=", "n1=v1;"},
    };
    // The cases include any content placed before "a", white space around keys and values, and the
    // bare number 12, which is kept as the text "12" without its spaces.
    for (const auto& c : cases) {
        SHolder h = s_Read(c.text, c.kind);
        EXPECT_EQ(h.a, 1) << c.text;
        EXPECT_EQ(h.x.GetName() + "=" + h.x.GetValue(), c.x) << c.text;
        EXPECT_EQ(s_Names(h.item), c.items) << c.text;
    }

    // what the writer writes reads back
    SHolder many;
    many.a = 3;
    // One value is not ASCII and one is empty; both must survive the round trip.
    many.item = {s_Any("n1", "\xC3\xA9"), s_Any("n2", "")};
    // The indented form is used, so the reader also has to get past line breaks and spaces.
    SHolder back = s_Read(s_Write(many, eMany, 0), eMany);
    EXPECT_EQ(back.a, 3);
    EXPECT_EQ(s_Names(back.item), s_Names(many.item));
}

TEST(JsonAnyContent, StructuredValuesAreNotRead)
{
    // One value is an object, of the form the writer gives a value with attributes, and the other
    // an array. The reader refuses both with an error and does not store part of them.
    for (const char* text : {"{\"Single\":{\"a\":1,\"n1\":{\"lang\":\"en\",\"#n1\":\"t\"}}}",
                             "{\"Single\":{\"a\":1,\"n1\":[1,2]}}"}) {
        EXPECT_SERIAL_ERROR(s_Read(text, eSingle), "line 1: Not Implemented");
    }
}

TEST(JsonAnyContent, SkippedAndCopied)
{
    // Skipping accepts what reading refuses. The brace inside the string "}" must not be taken for
    // the end of n2, and n3 shows that more keys may follow it.
    const std::string text = "{\"Many\":{\"a\":1,\"n1\":\"v1\",\"n2\":{\"z\":[\"}\"]},\"n3\":7}}";
    CObjectIStreamJson in;
    in.OpenFromBuffer(text.data(), text.size());
    EXPECT_NO_THROW(in.Skip(s_Holder(eMany)));

    // a copy through both streams gives the writer's own text
    SHolder h;
    h.a = 2;
    h.item = {s_Any("n1", "v1"), s_Any("n-2", "v2")};
    for (EHolder kind : {eMany, eManyBare}) {
        // The output stream below gets no flags, so its default layout has to equal the writer's
        // text for flags 0.
        std::string original = s_Write(h, kind, 0);
        CObjectIStreamJson from;
        from.OpenFromBuffer(original.data(), original.size());
        std::ostringstream sink;
        CObjectOStreamJson to(sink, false);
        CObjectStreamCopier copier(from, to);
        copier.Copy(s_Holder(kind));
        EXPECT_EQ(sink.str(), original);
    }
    SHolder single;
    single.a = 2;
    // The value has no name, so the original carries the key "x" and the copy must write the same
    // key.
    single.x = s_Any("", "v");
    std::string original = s_Write(single, eSingle);
    CObjectIStreamJson from;
    from.OpenFromBuffer(original.data(), original.size());
    std::ostringstream sink;
    CObjectOStreamJson to(sink, false);
    // The original is on one line, so the copy needs the same flags for the texts to be equal.
    to.SetFormattingFlags(kOneLine);
    CObjectStreamCopier copier(from, to);
    copier.Copy(s_Holder(eSingle));
    EXPECT_EQ(sink.str(), original);
}
