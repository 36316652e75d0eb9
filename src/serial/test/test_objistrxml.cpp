// The XML reader: documents written by the XML writer read back, what the
// reader accepts beyond that (prolog forms, references, CDATA, comments,
// encodings), element matching and unknown members, and malformed input
// refused with its line.

#include "serial_test_xml.hpp"
#include <serial/objistrxml.hpp>
#include <serial/objostrxml.hpp>
#include <serial/objectinfo.hpp>
#include <limits>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Reads one object of `type` from `text` into `object`.
void s_Read(const std::string& text, TObjectPtr object, TTypeInfo type,
            std::function<void(CObjectIStreamXml&)> configure = nullptr)
{
    // The stream gets a bare pointer and length, so the text has to stay alive while it reads; the
    // caller's string does, as it outlives this function. A failure in Read leaves here as an
    // exception, and the object may then be partly filled.
    CObjectIStreamXml in;
    in.OpenFromBuffer(text.data(), text.size());
    // The hook runs after the buffer is opened and before the first read, so a setting such as
    // SetEnforcedStdXml governs the whole document. Calling an empty std::function would throw
    // std::bad_function_call, hence the test.
    if (configure) {
        configure(in);
    }
    in.Read(object, type);
}

// With flags 0 the text carries an XML declaration, which PrologForms later searches for with
// FindFileHeader. With 0xF0 the tests expect bare elements without line breaks, so the result can
// be compared as one literal.
std::string s_Write(TConstObjectPtr object, TTypeInfo type, TSerial_Format_Flags flags = 0)
{
    std::ostringstream sink;
    CObjectOStreamXml out(sink, eNoOwnership);
    out.SetFormattingFlags(flags);
    out.FixNonPrint(eFNP_Allow);
    out.Write(object, type);
    // The writer is still alive when the sink is read, so text left in its buffer has to be pushed
    // out first; otherwise the returned string could be cut short.
    out.FlushBuffer();
    return sink.str();
}

/// A string read as the member of "T".
std::string s_String(const std::string& content,
                     std::function<void(CObjectIStreamXml&)> configure = nullptr,
                     bool utf8 = false)
{
    // Both branches describe a std::string member and differ in the type info that converts the
    // characters. In this file the key changes wherever the member type or its settings change, as
    // with "oct" and "oct64" below.
    TTypeInfo type = utf8
        ? OneMemberClass<std::string>("utf8", CStdTypeInfo<utf8_string_type>::GetTypeInfo())
        : OneMemberClass<std::string>("str", CStdTypeInfo<std::string>::GetTypeInfo());
    SHolderOf<std::string> h;
    // The content is spliced in as raw markup, not escaped, so a caller can pass references, CDATA
    // sections or broken bytes and have the reader meet them as they stand.
    s_Read("<T><T_m>" + content + "</T_m></T>", &h, type, configure);
    return h.value;
}

/// Reads `text` into a fresh object of the holder of `V`.
template<class V>
std::function<void(const std::string&)> s_Reader(TTypeInfo type)
{
    // The type is captured by value and a new holder is made on each call, so one failed read
    // leaves nothing behind for the next. The value read is dropped: the malformed cases care
    // about the exception alone.
    return [type](const std::string& text) {
        SHolderOf<V> h;
        s_Read(text, &h, type);
    };
}

} // namespace


// Round trips: each value goes through s_Write and s_Read with the same type info, so the writer
// and the reader are tested against each other rather than against a fixed text.
TEST(XmlInput, ReadsWhatTheWriterWrote)
{
    SPoint p;
    p.x = -7;
    p.y = 12;
    // The label mixes characters that XML has to escape in content, < and &, with quotes and a
    // line end. A reader that failed to undo an escape, or trimmed the value, would change it.
    p.label = "a<b & \"c\"\n";
    p.label_set = true;
    for (TSerial_Format_Flags flags : {TSerial_Format_Flags(0), TSerial_Format_Flags(0xF0)}) {
        SPoint q;
        s_Read(s_Write(&p, GetPointTypeInfo(), flags), &q, GetPointTypeInfo());
        EXPECT_EQ(q.x, -7);
        EXPECT_EQ(q.y, 12);
        EXPECT_EQ(q.label, p.label);
        EXPECT_TRUE(q.label_set);
    }

    // The middle element lacks its optional label while its neighbours have one, so a label
    // carried over from element 0 to element 1, or a missing one that shifts element 2, would
    // show.
    std::vector<SPoint> points(3, p);
    points[1].label_set = false;
    TTypeInfo list = OneMemberClass<std::vector<SPoint> >(
        "points", CStlClassInfo_vector<SPoint>::GetTypeInfo(GetPointTypeInfo()));
    SHolderOf<std::vector<SPoint> > h, back;
    h.value = points;
    back.value.resize(5);   // reading overwrites, and drops what is left
    s_Read(s_Write(&h, list), &back, list);
    ASSERT_EQ(back.value.size(), 3u);
    EXPECT_FALSE(back.value[1].label_set);
    EXPECT_EQ(back.value[2].label, p.label);

    SHolderOf<std::vector<int> > ints, intsBack;
    ints.value = {1, -2, 3};
    TTypeInfo intList = OneMemberClass<std::vector<int> >("ints", GetIntVectorTypeInfo());
    s_Read(s_Write(&ints, intList), &intsBack, intList);
    EXPECT_EQ(intsBack.value, ints.value);

    SHolderOf<double> d, dBack;
    TTypeInfo real = OneMemberClass<double>("double", CStdTypeInfo<double>::GetTypeInfo());
    // The comparison is exact, so the written text needs enough digits for 0.1 to come back as the
    // same double. Infinity has no digits at all and must survive as a special value.
    for (double v : {0.1, -1e300, std::numeric_limits<double>::infinity()}) {
        d.value = v;
        s_Read(s_Write(&d, real), &dBack, real);
        EXPECT_EQ(dBack.value, v);
    }

    SHolderOf<std::vector<char> > o, oBack;
    // 200 octets make 400 hexadecimal digits or 268 base64 characters. As 200 is 66 * 3 + 2, the
    // last base64 group is incomplete and needs padding. The zero at index 7 would cut the value
    // short if it were handled as a C string.
    o.value.assign(200, char(0xAB));
    o.value[7] = 0;
    for (bool compressed : {false, true}) {
        TTypeInfo octets = OneMemberClass<std::vector<char> >(
            compressed ? "oct64" : "oct", CStdTypeInfo<std::vector<char> >::GetTypeInfo(),
            [compressed](CMemberInfo* m) { if (compressed) m->SetCompressed(); });
        s_Read(s_Write(&o, octets), &oBack, octets);
        EXPECT_EQ(oBack.value, o.value) << (compressed ? "base64" : "hex");
    }

    SHolderOf<CBitString> b, bBack;
    // Five bits do not fill a byte, so a reader that rounded the length up to whole bytes would
    // return 8. Bit 3 is set and bit 2 is not, which also catches a shifted bit order.
    b.value.resize(5);
    b.value.set_bit(3, true);
    TTypeInfo bits = OneMemberClass<CBitString>("bits", CStdTypeInfo<CBitString>::GetTypeInfo());
    s_Read(s_Write(&b, bits), &bBack, bits);
    EXPECT_EQ(bBack.value.size(), 5u);
    EXPECT_TRUE(bBack.value.get_bit(3));
    EXPECT_FALSE(bBack.value.get_bit(2));

    SHolderOf<int> e, eBack;
    // Both enumerated types are held in a plain int. The key is a const char*, so it is turned
    // into a std::string before == to compare the characters and not the pointers.
    for (const char* key : {"kind", "level"}) {
        TTypeInfo type = OneMemberClass<int>(key, std::string(key) == "kind"
                                                  ? GetKindTypeInfo() : GetLevelTypeInfo());
        e.value = std::string(key) == "kind" ? 2 : 9;
        s_Read(s_Write(&e, type), &eBack, type);
        EXPECT_EQ(eBack.value, e.value) << key;
    }

    SHolderOf<bool> f, fBack;
    f.value = true;
    TTypeInfo flag = OneMemberClass<bool>("bool", CStdTypeInfo<bool>::GetTypeInfo());
    s_Read(s_Write(&f, flag), &fBack, flag);
    EXPECT_TRUE(fBack.value);
}

TEST(XmlInput, ChoicesAttributeListsAndImplicitClasses)
{
    SNumber n;
    // The variant index counts from 1 in the order that the error message below lists them: 1 is i
    // and 3 is pt.
    n.which = 1;
    n.i = 42;
    std::string text = s_Write(&n, GetNumberType(), 0xF0);
    EXPECT_EQ(text, "<Number><Number_i>42</Number_i></Number>");
    SNumber back;
    s_Read(text, &back, GetNumberType());
    EXPECT_EQ(back.which, 1u);
    EXPECT_EQ(back.i, 42);

    n.which = 3;
    n.pt = new SPoint;
    n.pt->x = 5;
    // The target still holds variant 1 with 42 from the read above, so this also tests that
    // reading switches an object from one variant to another. The index is asserted before pt is
    // dereferenced.
    s_Read(s_Write(&n, GetNumberType()), &back, GetNumberType());
    ASSERT_EQ(back.which, 3u);
    EXPECT_EQ(back.pt->x, 5);

    // an unknown variant is skipped only when the settings ask for it
    std::string unknown = "<Number><Number_q><deep/></Number_q></Number>";
    EXPECT_SERIAL_ERROR(s_Read(unknown, &back, GetNumberType()),
                        "\"Number_q\": unexpected member, should be one of: "
                        "\"i\" \"s\" \"pt\" ");
    // s_Read destroys its stream on return, so a stream of the test's own is needed to look at the
    // fail flags afterwards. Skipping is not silent: the read succeeds, yet fUnknownValue stays
    // recorded.
    CObjectIStreamXml in;
    in.OpenFromBuffer(unknown.data(), unknown.size());
    in.SetSkipUnknownVariants(eSerialSkipUnknown_Yes);
    in.Read(&back, GetNumberType());
    EXPECT_NE(in.GetFailFlags() & CObjectIStream::fUnknownValue, 0u);

    STagged t;
    t.attr.id = 4;
    t.count = 2;
    t.flag = true;
    STagged tBack;
    s_Read(s_Write(&t, GetTaggedTypeInfo()), &tBack, GetTaggedTypeInfo());
    EXPECT_EQ(tBack.attr.id, 4);
    EXPECT_EQ(tBack.count, 2);
    EXPECT_TRUE(tBack.flag);
    // This start tag is written by hand because the writer gives a plainer form. The namespace
    // declaration and the foreign q:other are passed over, and id is still found despite its
    // single quotes, the spaces around = and the space before >.
    s_Read("<Tagged xmlns:q=\"urn:q\" q:other='x' id = '7' >"
           "<count>3</count><flag>false</flag></Tagged>", &tBack, GetTaggedTypeInfo());
    EXPECT_EQ(tBack.attr.id, 7);
    EXPECT_EQ(tBack.count, 3);
    EXPECT_FALSE(tBack.flag);

    std::vector<int> ints{1, 2}, intsBack;
    // Here the container itself is the top-level type, so there is no T wrapper and the elements
    // take their name from it, as Ints_E.
    text = s_Write(&ints, GetIntsTypeInfo(), 0xF0);
    EXPECT_EQ(text, "<Ints><Ints_E>1</Ints_E><Ints_E>2</Ints_E></Ints>");
    s_Read(text, &intsBack, GetIntsTypeInfo());
    EXPECT_EQ(intsBack, ints);
    // An empty Ints is refused in both directions, by the reader for an element without children
    // and by the writer for a vector of size 0.
    EXPECT_SERIAL_ERROR(s_Read("<Ints/>", &intsBack, GetIntsTypeInfo()),
                        "container is empty");
    std::vector<int> none;
    EXPECT_SERIAL_ERROR(s_Write(&none, GetIntsTypeInfo()), "container is empty");
}

TEST(XmlInput, CopiesToTheWriterUnchanged)
{
    // The texts are both input and expected output, so they must be in exactly the form that the
    // writer gives: no declaration, no spaces between elements, and &amp; for an ampersand.
    struct SCase {
        TTypeInfo   type;
        const char* text;
    } cases[] = {
        { GetPointTypeInfo(),
          "<Point><Point_x>1</Point_x><Point_y>2</Point_y><Point_label>a&amp;</Point_label></Point>" },
        { GetNumberType(),
          "<Number><Number_pt><Point><Point_x>1</Point_x><Point_y>2</Point_y></Point>"
          "</Number_pt></Number>" },
        { OneMemberClass<std::vector<int> >("ints", GetIntVectorTypeInfo()),
          "<T><T_m><T_m_E>1</T_m_E><T_m_E>2</T_m_E></T_m></T>" },
        { GetTaggedTypeInfo(), "<Tagged id=\"4\"><count>2</count><flag>true</flag></Tagged>" },
    };
    for (const SCase& c : cases) {
        std::string text = c.text;
        std::ostringstream sink;
        {
            // No flush is called here. The inner scope destroys the writer before the sink is
            // compared, and the copier needs only the type, with no object in memory between the
            // two streams.
            CObjectIStreamXml in;
            in.OpenFromBuffer(text.data(), text.size());
            CObjectOStreamXml out(sink, eNoOwnership);
            out.SetFormattingFlags(0xF0);
            CObjectStreamCopier copier(in, out);
            copier.Copy(CObjectTypeInfo(c.type));
        }
        EXPECT_EQ(sink.str(), text);
    }
}

TEST(XmlInput, PrologForms)
{
    // the factories of the base streams give the XML streams for format 3
    std::ostringstream sink;
    {
        // The inner scope deletes the stream before its text is taken from the sink. The reader
        // then gets a pointer into written, which therefore has to outlive it.
        std::unique_ptr<CObjectOStream> out(
            CObjectOStream::Open(eSerial_Xml, sink, eNoOwnership, kXmlFormatNoEol));
        SPoint p;
        p.x = 8;
        out->Write(&p, GetPointTypeInfo());
    }
    std::string written = sink.str();
    std::unique_ptr<CObjectIStream> reader(
        CObjectIStream::CreateFromBuffer(eSerial_Xml, written.data(), written.size()));
    SPoint p;
    // The value 8 read here is used to the end of the test: the p inside the loop below is another
    // variable, so both the joined text and the broken one are written from this point.
    reader->Read(&p, GetPointTypeInfo());
    EXPECT_EQ(p.x, 8);

    struct SCase {
        std::string text;
        EEncoding   encoding;
    } cases[] = {
        { "\xEF\xBB\xBF<Point><Point_x>1</Point_x><Point_y>2</Point_y></Point>", eEnc_Utf8 },
        { "<?xml version='1.0' encoding='iso-8859-1'?><?other stuff?>\n"
          "<!-- before -->\n<!DOCTYPE Point PUBLIC \"-//x//y/EN\" \"a>b.dtd\" [<!ENTITY e 'x'>]>\n"
          "<Point ><Point_x> 1 </Point_x>\n<!-- c --><Point_y>2</Point_y></Point>",
          eEnc_Latin1 },
        { "<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?><Point><Point_x>1</Point_x>"
          "<Point_y>2</Point_y></Point>", eEnc_Win1252 },
    };
    // The second prolog holds a > inside the quoted file name and another in the internal subset,
    // so skipping DOCTYPE to the first > would go wrong. Encoding names match in either case, as
    // lower and upper case both occur. The blanks in " 1 " are dropped around the number.
    for (const SCase& c : cases) {
        CObjectIStreamXml in;
        in.OpenFromBuffer(c.text.data(), c.text.size());
        SPoint p;
        in.Read(&p, GetPointTypeInfo());
        EXPECT_EQ(p.x, 1) << c.text;
        EXPECT_EQ(p.y, 2) << c.text;
        EXPECT_EQ(in.GetEncoding(), c.encoding) << c.text;
        EXPECT_TRUE(in.EndOfData());
    }
    // two objects one after the other
    std::string two = s_Write(&p, GetPointTypeInfo()) + s_Write(&p, GetPointTypeInfo());
    CObjectIStreamXml in;
    in.OpenFromBuffer(two.data(), two.size());
    in.Read(&p, GetPointTypeInfo());
    // After the first object the stream still has the second one, with its own declaration, so
    // EndOfData must tell "one document finished" from "input finished".
    EXPECT_FALSE(in.EndOfData());
    in.Read(&p, GetPointTypeInfo());
    EXPECT_TRUE(in.EndOfData());

    // past a broken document to the next declaration
    std::string broken = "<Point><Point_x>oops\n" + s_Write(&p, GetPointTypeInfo());
    CObjectIStreamXml again;
    again.OpenFromBuffer(broken.data(), broken.size());
    // "oops" is not an integer, so the read fails with the stream standing inside the broken
    // document. ResetState has to come next, before the search for a header, to put the failure
    // behind.
    EXPECT_THROW(again.Read(&p, GetPointTypeInfo()), CException);
    again.ResetState();
    ASSERT_TRUE(again.FindFileHeader(true));
    // The failed read may have left anything in p. Setting 99 makes sure that the 8 expected below
    // comes from the second document.
    p.x = 99;
    again.Read(&p, GetPointTypeInfo());
    EXPECT_EQ(p.x, 8);
    EXPECT_FALSE(again.FindFileHeader(true));
}

TEST(XmlInput, CharacterData)
{
    struct SCase {
        const char* content;
        const char* text;
    } cases[] = {
        { "a\r\nb",                      "a\nb" },
        { "a\rb",                        "a\nb" },
        { "<![CDATA[x<y&z]]>!",          "x<y&z!" },
        { "&lt;&gt;&amp;&apos;&quot;",   "<>&'\"" },
        { "&#65;&#x42;&#x63;",           "ABc" },
        { "",                            "" },
    };
    // Traced by hand: a carriage return, alone or before a line feed, becomes one line feed; CDATA
    // keeps < and & as they are and joins the "!" after it; decimal 65 gives A, and hexadecimal 42
    // and 63 give B and c.
    for (const SCase& c : cases) {
        EXPECT_EQ(s_String(c.content), c.text) << c.content;
    }
    // 8364 is the code point U+20AC. As UTF-8 it takes three bytes, E2 82 AC; in Windows-1252 the
    // same character is the single byte 80, so the result depends on the string type and the
    // default string encoding.
    EXPECT_EQ(s_String("&#8364;", nullptr, true), "\xE2\x82\xAC");
    EXPECT_EQ(s_String("&#8364;", [](CObjectIStreamXml& in) {
                  in.SetDefaultStringEncoding(eEnc_Win1252);
              }),
              "\x80");
    SHolderOf<std::string> h;
    TTypeInfo str = OneMemberClass<std::string>("str", CStdTypeInfo<std::string>::GetTypeInfo());
    // The self-closed form is read directly because s_String writes both a start and an end tag.
    s_Read("<T><T_m/></T>", &h, str);
    EXPECT_EQ(h.value, "");
    // Latin-1 document delivered as UTF-8
    s_Read("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><T><T_m>\xE9</T_m></T>", &h,
           OneMemberClass<std::string>("utf8", CStdTypeInfo<utf8_string_type>::GetTypeInfo()));
    // Byte E9 in Latin-1 is code point U+00E9, which UTF-8 spells C3 A9.
    EXPECT_EQ(h.value, "\xC3\xA9");

    // an odd count of hexadecimal digits keeps the last as a high nibble
    SHolderOf<std::vector<char> > o;
    s_Read("<T><T_m>0A 1</T_m></T>", &o,
           OneMemberClass<std::vector<char> >("oct", CStdTypeInfo<std::vector<char> >::GetTypeInfo()));
    // 0A gives the first octet, the space is skipped, and the lone 1 becomes 10 in hexadecimal.
    EXPECT_EQ(o.value, (std::vector<char>{char(0x0A), char(0x10)}));

    SHolderOf<bool> b;
    TTypeInfo flag = OneMemberClass<bool>("bool", CStdTypeInfo<bool>::GetTypeInfo());
    for (const char* text : {"<T><T_m>1</T_m></T>", "<T><T_m value=\"true\"></T_m></T>",
                             "<T><T_m> true </T_m></T>"}) {
        // The holder is shared by the three texts, so without this reset the true from one pass
        // would hide a failure in the next.
        b.value = false;
        s_Read(text, &b, flag);
        EXPECT_TRUE(b.value) << text;
    }
}

TEST(XmlInput, MembersDefaultsAndUnknownElements)
{
    // members in another order than declared, for a class read in any order
    SPoint p;
    s_Read("<Any-order-point><Any-order-point_y>2</Any-order-point_y>"
           "<Any-order-point_x>1</Any-order-point_x></Any-order-point>",
           &p, GetAnyOrderPointTypeInfo());
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);

    // an empty element of a member with a default reads as the default
    static const int kSeven = 7;
    TTypeInfo def = OneMemberClass<int>("std-default", CStdTypeInfo<int>::GetTypeInfo(),
                                        [](CMemberInfo* m) {
        // SetNoPrefix makes the element name plain m instead of T_m. The default is passed by
        // address, so kSeven is static and outlives the type info's use of it. The set flag is
        // kept in the holder's words field.
        m->SetNoPrefix()->SetDefault(&kSeven)
            ->SetSetFlag(OffsetAs<Uint4>(offsetof(SHolderOf<int>, words)));
    });
    SHolderOf<int> d;
    s_Read("<T><m>5</m></T>", &d, def);
    EXPECT_EQ(d.value, 5);
    for (const char* text : {"<T><m/></T>", "<T><m></m></T>"}) {
        SCOPED_TRACE(text);
        // Zero differs from the default, so the 7 has to come from reading the empty element and
        // not from an earlier pass.
        d.value = 0;
        s_Read(text, &d, def);
        EXPECT_EQ(d.value, 7) << text;
    }

    // a nillable member without a value, written and read back as nil
    TTypeInfo nilString = OneMemberClass<std::string>(
        "std-nil", CStdTypeInfo<std::string>::GetTypeInfo(), [](CMemberInfo* m) {
            m->SetNoPrefix()->SetNillable()
                ->SetSetFlag(OffsetAs<Uint4>(offsetof(SHolderOf<std::string>, words)));
        });
    SHolderOf<std::string> ns;
    std::string nilText = s_Write(&ns, nilString, 0xF0);
    EXPECT_EQ(nilText, "<T><m nil=\"true\"/></T>");
    ns.value = "x";
    // The low two bits of words are this member's set state, and 3 marks it as set. Reading nil
    // has to clear them; the old value "x" is not examined.
    ns.words = 3;
    s_Read(nilText, &ns, nilString);
    EXPECT_EQ(ns.words & 3, 0u) << "read as nil, the member is not set";
    s_Read("<T><m>y</m></T>", &ns, nilString);
    EXPECT_EQ(ns.value, "y");
    EXPECT_EQ(ns.words & 3, 3u);

    TTypeInfo nillable = OneMemberClass<SPoint*>(
        "nil", CPointerTypeInfo::GetTypeInfo(GetPointTypeInfo()),
        [](CMemberInfo* m) { m->SetNillable(); });
    SHolderOf<SPoint*> n;
    s_Read("<T><T_m nil=\"true\"/></T>", &n, nillable);
    EXPECT_EQ(n.value, nullptr);
    s_Read("<T><T_m><Point><Point_x>3</Point_x><Point_y>4</Point_y></Point></T_m></T>",
           &n, nillable);
    // Reading allocated the point and the holder has a raw pointer, so the test deletes it below.
    // The assertion stops before a null pointer is dereferenced.
    ASSERT_NE(n.value, nullptr);
    EXPECT_EQ(n.value->y, 4);
    delete n.value;

    // an unknown member with children is skipped whole when asked for
    std::string text = "<Point><Point_x>1</Point_x><Point_z a=\"1\"><q><r/>t</q>"
                       "<!-- c --></Point_z><Point_y>2</Point_y></Point>";
    CObjectIStreamXml in;
    in.OpenFromBuffer(text.data(), text.size());
    in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
    SPoint q;
    // Point_z carries an attribute, a nested empty element, text and a comment. Finding y equal to
    // 2 shows that reading went on right after its end tag.
    in.Read(&q, GetPointTypeInfo());
    EXPECT_EQ(q.y, 2);
    EXPECT_NE(in.GetFailFlags() & CObjectIStream::fUnknownValue, 0u);

    // the enforced form: members named alone, a list ends at another name
    TTypeInfo strings = CStlClassInfo_vector<std::string>::GetTypeInfo(
        CStdTypeInfo<std::string>::GetTypeInfo());
    struct SLists { std::vector<std::string> x; std::string y; };
    // The type info is built once and kept for the life of the program. The static initializer
    // runs the lambda immediately, holding the type info mutex while the class and its members are
    // put together.
    static TTypeInfo lists = [strings] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SLists), "Lists", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SLists; },
            typeid(SLists), 0);
        c->AddMember("x", MemberOffset(offsetof(SLists, x)), CTypeRef(strings));
        c->AddMember("y", MemberOffset(offsetof(SLists, y)),
                     CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()));
        return c;
    }();
    SLists l;
    s_Read("<Lists><x>a</x><x>b</x><y>c</y></Lists>", &l, lists,
           [](CObjectIStreamXml& in) { in.SetEnforcedStdXml(); });
    EXPECT_EQ(l.x, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(l.y, "c");
}

TEST(XmlInput, MalformedInputFailsWithItsLine)
{
    auto point = [](const std::string& text) {
        SPoint p;
        s_Read(text, &p, GetPointTypeInfo());
    };
    auto str = s_Reader<std::string>(
        OneMemberClass<std::string>("str", CStdTypeInfo<std::string>::GetTypeInfo()));
    auto flag = s_Reader<bool>(OneMemberClass<bool>("bool", CStdTypeInfo<bool>::GetTypeInfo()));
    auto kind = s_Reader<int>(OneMemberClass<int>("kind", GetKindTypeInfo()));
    auto level = s_Reader<int>(OneMemberClass<int>("level", GetLevelTypeInfo()));
    auto octets = s_Reader<std::vector<char> >(OneMemberClass<std::vector<char> >(
        "oct", CStdTypeInfo<std::vector<char> >::GetTypeInfo()));
    auto bits = s_Reader<CBitString>(
        OneMemberClass<CBitString>("bits", CStdTypeInfo<CBitString>::GetTypeInfo()));
    auto real = s_Reader<double>(
        OneMemberClass<double>("double", CStdTypeInfo<double>::GetTypeInfo()));
    struct SCase {
        std::function<void(const std::string&)> read;
        std::string text;
        const char* message;
    } cases[] = {
        { point, "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><Point/>",
          "line 1: unsupported encoding: US-ASCII" },
        { point, "<!ELEMENT x><Point/>", "unknown tag in file header: ELEMENT" },
        { point, "<!----><Point/>", "double-hyphen '--' is not allowed in XML comments" },
        { point, "\n<!-- a -- b --><Point/>", "line 2: double-hyphen" },
        { point, "<Other/>", "line 1: incompatible type Other<>Point" },
        { point, "<Point><x>1</x></Point>", "invalid tag name: x" },
        { point, "<Point><Point_z>1</Point_z></Point>",
          "\"Point_z\": unexpected member, should be one of: \"x\" \"y\" \"label\" " },
        { point, "<Point><Point_x>1</Point_y></Point>", "invalid tag name: y" },
        { point, "<Point><Point_x>1</Point_xx></Point>", "unexpected tag: Point_xxx" },
        { point, "<Point><1/></Point>", "Name begins with an invalid character: #49" },
        { point, "<Point>\n\n<Point_x>1</Point_x>", "line 3" },
        { str, "<T><T_m>&foo;</T_m></T>", "unknown entity name: foo" },
        { str, "<T><T_m>&;</T_m></T>", "invalid entity reference" },
        { str, "<T><T_m>&#;</T_m></T>", "invalid char reference" },
        { str, "<T><T_m>&#x1G;</T_m></T>", "invalid symbol in char reference" },
        { str, "<T><T_m>&#99999999;</T_m></T>", "invalid char reference" },
        { str, "<T><T_m>&" + std::string(32, 'a') + ";</T_m></T>",
          "entity reference is too long" },
        { str, "<T><T_m><!x></T_m></T>", "CDATA section expected" },
        { str, "<T><T_m a=1>x</T_m></T>", "attribute value must start with ' or \"" },
        { str, "<T><T_m a>x</T_m></T>", "'=' expected" },
        { flag, "<T><T_m>yes</T_m></T>", "'true' or 'false' value expected: yes" },
        { flag, "<T><T_m value=\"true\">x</T_m></T>", "boolean tag must have empty contents" },
        { kind, "<T><T_m/></T>", "attribute 'value' expected" },
        { kind, "<T><T_m other=\"1\"/></T>", "attribute 'value' is missing" },
        { kind, "<T><T_m value=\"bb\"/></T>", "invalid value of enumerated type: bb" },
        { level, "<T><T_m value=\"high\">3</T_m></T>",
          "incompatible name and value of named integer" },
        { octets, "<T><T_m>0Z</T_m></T>", "invalid char in octet string" },
        { bits, "<T><T_m>012</T_m></T>", "invalid char in bit string" },
        { real, "<T><T_m>1.5x</T_m></T>", "invalid float number" },
    };
    for (const SCase& c : cases) {
        // A case that does not throw, or has the wrong message, is reported and the loop goes on.
        // An exception of a type other than CSerialException is not caught here and ends the test.
        try {
            c.read(c.text);
            ADD_FAILURE() << "no exception from " << c.text;
        } catch (const CSerialException& e) {
            // the message or one of the failures it was raised from
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.text << ": " << e.what();
        }
    }
    // C3 opens a two-byte UTF-8 sequence whose second byte must lie between 80 and BF, but "(" is
    // 28. The bracket also ends the hexadecimal escape in the literal.
    EXPECT_SERIAL_ERROR(s_String("\xC3(", [](CObjectIStreamXml& in) {
                            in.SetDefaultStringEncoding(eEnc_Latin1);
                        }),
                        "line 1: invalid UTF8 string");
}

TEST(XmlInput, DeepNestingIsRefused)
{
    // Tree ::= SEQUENCE { sub SEQUENCE OF Tree }
    struct STree { std::vector<STree> sub; };
    // Tree contains a list of itself, so the member's type is made from the local pointer c.
    // Naming the static tree inside its own initializer would enter that initialization again,
    // which is undefined.
    static TTypeInfo tree = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(STree), "Tree", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new STree; },
            typeid(STree), 0);
        c->AddMember("sub", MemberOffset(offsetof(STree, sub)),
                     CTypeRef(CStlClassInfo_vector<STree>::GetTypeInfo(c)));
        return c;
    }();
    std::string text;
    // This opens 10000 elements and closes none. The expected message is about nesting, so the
    // refusal has to come before the reader reaches the end of the input.
    for (int i = 0;  i < 5000;  ++i) {
        text += "<Tree><Tree_sub>";
    }
    STree t;
    EXPECT_SERIAL_ERROR(s_Read(text, &t, tree), "nesting too deep");
    // Ordinary nesting still works into the same object: the outer Tree gets one child, whose own
    // list is empty, so sub has size 1.
    EXPECT_NO_THROW(s_Read("<Tree><Tree_sub><Tree><Tree_sub/></Tree></Tree_sub></Tree>",
                           &t, tree));
    ASSERT_EQ(t.sub.size(), 1u);

    // skipped content nests without limit and without recursion
    std::string deep = "<Point><Point_x>1</Point_x><Point_q>";
    for (int i = 0;  i < 100000;  ++i) {
        deep += "<a>";
    }
    CObjectIStreamXml in;
    in.OpenFromBuffer(deep.data(), deep.size());
    in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
    SPoint p;
    // The elements are left open, so the skip must run through all 100000 start tags and then fail
    // at the end of the input. Using a call frame per level could exhaust the stack first, which
    // would crash instead of throwing.
    EXPECT_THROW(in.Read(&p, GetPointTypeInfo()), CException) << "the input ends inside";
}
