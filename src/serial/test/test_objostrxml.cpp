// The XML output stream: the prolog, element names of the default and the
// standard forms, the text of each kind of value, special cases, layout
// switches and namespaces.

#include "serial_test_xml.hpp"
#include "../../corelib/test/diag_test_util.hpp"
#include <serial/objostrxml.hpp>
#include <cmath>
#include <limits>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

namespace {

// Leaves nothing but the elements, on one line, so that expected texts hold only what a test is
// about.
const TSerial_Format_Flags kBare = kXmlFormatNoDeclaration | kXmlFormatNoDtdReference |
    kXmlFormatNoEol | kXmlFormatNoIndent;

/// Text of writing `object` of `type`, after `configure` set the stream up.
std::string s_Xml(TConstObjectPtr object, TTypeInfo type, TSerial_Format_Flags flags,
                  std::function<void(CObjectOStreamXml&)> configure = nullptr)
{
    std::ostringstream sink;
    CObjectOStreamXml out(sink, eNoOwnership);
    // Flags are set before the callback runs, so a callback can still change what they
    // established.
    out.SetFormattingFlags(flags);
    if (configure) {
        configure(out);
    }
    out.Write(object, type);
    // The stream is still alive when the text is taken, so its buffer has to be emptied into the
    // sink first.
    out.FlushBuffer();
    return sink.str();
}

// Turns a text of 0 and 1 into bits, the first character becoming bit 0. For "0010" the result has
// four bits and only bit 2 set; any character other than 1 counts as a clear bit.
CBitString s_Bits(const std::string& bits)
{
    CBitString b;
    b.resize(bits.size());
    for (size_t i = 0;  i < bits.size();  ++i) {
        b.set_bit(i, bits[i] == '1');
    }
    return b;
}

} // namespace


TEST(XmlOutput, PrologAndLayout)
{
    SPoint p;
    p.x = 1;
    p.y = -2;
    // With no flags the full prolog appears. Members are named after class and member together,
    // and the declaration has no encoding attribute, because none was set.
    EXPECT_EQ(s_Xml(&p, GetPointTypeInfo(), 0),
              "<?xml version=\"1.0\"?>\n"
              "<!DOCTYPE Point PUBLIC \"-//VORN//Test Geometry/EN\" \"Test_Geometry.dtd\">\n"
              "<Point>\n"
              "  <Point_x>1</Point_x>\n"
              "  <Point_y>-2</Point_y>\n"
              "</Point>\n");
    EXPECT_EQ(s_Xml(&p, GetPointTypeInfo(), kXmlFormatNoDtdReference,
                    [](CObjectOStreamXml& out) { out.SetEncoding(eEnc_Utf8); }),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Point>\n  <Point_x>1</Point_x>\n  <Point_y>-2</Point_y>\n</Point>\n");
    EXPECT_EQ(s_Xml(&p, GetPointTypeInfo(), kXmlFormatNoDeclaration,
                    [](CObjectOStreamXml& out) {
                        // Without the public identifier the reference changes from PUBLIC to
                        // SYSTEM, and the prefix goes in front of the file name. The 52 characters
                        // compared are exactly that DOCTYPE line without its line end.
                        out.SetUsePublicId(false);
                        out.SetDTDFilePrefix("http://x/");
                    }).substr(0, 52),
              "<!DOCTYPE Point SYSTEM \"http://x/Test_Geometry.dtd\">");
    EXPECT_EQ(s_Xml(&p, GetPointTypeInfo(),
                    kXmlFormatNoDeclaration | kXmlFormatNoDtdReference),
              "<Point>\n  <Point_x>1</Point_x>\n  <Point_y>-2</Point_y>\n</Point>\n")
        << "with no prolog the root element is the first byte";
    EXPECT_EQ(s_Xml(&p, GetPointTypeInfo(), kBare),
              "<Point><Point_x>1</Point_x><Point_y>-2</Point_y></Point>");
    // Indentation and line ends are separate switches: here the lines stay, but each starts at
    // column 0.
    EXPECT_EQ(s_Xml(&p, GetPointTypeInfo(),
                    kXmlFormatNoDeclaration | kXmlFormatNoDtdReference | kXmlFormatNoIndent),
              "<Point>\n<Point_x>1</Point_x>\n<Point_y>-2</Point_y>\n</Point>\n");

    // a container of a named type writes each element under the type's name
    std::vector<SPoint> points(2, p);
    TTypeInfo list = CStlClassInfo_vector<SPoint>::GetTypeInfo(GetPointTypeInfo());
    // The name passed here does not appear in the output; the helper's class shows up as T and its
    // member as m.
    TTypeInfo holder = OneMemberClass<std::vector<SPoint> >("points", list);
    SHolderOf<std::vector<SPoint> > h;
    h.value = points;
    EXPECT_EQ(s_Xml(&h, holder, kBare),
              "<T><T_m><Point><Point_x>1</Point_x><Point_y>-2</Point_y></Point>"
              "<Point><Point_x>1</Point_x><Point_y>-2</Point_y></Point></T_m></T>");

    // an unnamed container of integers names its elements after the member
    SHolderOf<std::vector<int> > ints;
    // Integers have no type name to offer, so _E is added to the member's element name for each of
    // them.
    ints.value = {3, 4};
    EXPECT_EQ(s_Xml(&ints, OneMemberClass<std::vector<int> >("ints", GetIntVectorTypeInfo()),
                    kXmlFormatNoDeclaration | kXmlFormatNoDtdReference),
              "<T>\n  <T_m>\n    <T_m_E>3</T_m_E>\n    <T_m_E>4</T_m_E>\n  </T_m>\n</T>\n");
}

TEST(XmlOutput, Values)
{
    // Cuts the member element out of the document, from its start tag to the end tag of the class,
    // so that the cases below show only the value's own form. If no member element is found, the
    // whole text comes back and the failure message shows it.
    auto text = [](TTypeInfo type, TConstObjectPtr object,
                   std::function<void(CObjectOStreamXml&)> configure = nullptr) {
        std::string all = s_Xml(object, type, kBare, configure);
        // the member element alone
        size_t from = all.find("<T_m");
        size_t to = all.rfind("</T>");
        return from == std::string::npos ? all : all.substr(from, to - from);
    };
    SHolderOf<int> i;
    i.value = -5;
    EXPECT_EQ(text(OneMemberClass<int>("int", CStdTypeInfo<int>::GetTypeInfo()), &i),
              "<T_m>-5</T_m>");
    SHolderOf<bool> b;
    b.value = true;
    // A boolean is carried by an attribute in the default form, and the element stays empty.
    EXPECT_EQ(text(OneMemberClass<bool>("bool", CStdTypeInfo<bool>::GetTypeInfo()), &b),
              "<T_m value=\"true\"/>");

    TTypeInfo str = OneMemberClass<std::string>("str", CStdTypeInfo<std::string>::GetTypeInfo());
    SHolderOf<std::string> s;
    // Covers the five markup characters together with a line end and a tab, which become character
    // references so that a parser does not alter them.
    s.value = "a\nb<&\"'>\tc";
    EXPECT_EQ(text(str, &s), "<T_m>a&#xa;b&lt;&amp;&quot;&apos;&gt;&#x9;c</T_m>");
    // Five bytes with a control character before the NUL and a letter after it. Under Allow the 1F
    // is written as a reference; under Throw the same value must fail on it.
    s.value = std::string("x\x1fy\0z", 5);
    EXPECT_EQ(text(str, &s, [](CObjectOStreamXml& out) { out.FixNonPrint(eFNP_Allow); }),
              "<T_m>x&#x1f;y</T_m>") << "the text ends at its first NUL";
    EXPECT_SERIAL_ERROR(text(str, &s, [](CObjectOStreamXml& out) {
                            out.FixNonPrint(eFNP_Throw);
                        }),
                        "Bad char [0x1F]");
    // The two UTF-8 bytes are one character, which a Latin-1 document holds in the single byte E9.
    s.value = "\xC3\xA9";   // e acute in UTF-8
    EXPECT_EQ(text(str, &s, [](CObjectOStreamXml& out) { out.SetEncoding(eEnc_Latin1); }),
              "<T_m>\xE9</T_m>");
    EXPECT_EQ(text(str, &s, [](CObjectOStreamXml& out) {
                  // Now the input is read as Latin-1, so C3 and A9 count as two characters, and
                  // each takes two bytes in the UTF-8 output.
                  out.SetDefaultStringEncoding(eEnc_Latin1);
                  out.SetEncoding(eEnc_Utf8);
              }),
              "<T_m>\xC3\x83\xC2\xA9</T_m>") << "plain strings are taken as Latin-1";

    SHolderOf<std::vector<char> > o;
    o.value = {char(0x00), char(0xAB)};
    TTypeInfo octets = CStdTypeInfo<std::vector<char> >::GetTypeInfo();
    EXPECT_EQ(text(OneMemberClass<std::vector<char> >("oct", octets), &o), "<T_m>00AB</T_m>");
    // The compressed setting on the member, not the type, switches its octets from hex to Base64:
    // 00 AB becomes AKs=.
    EXPECT_EQ(text(OneMemberClass<std::vector<char> >(
                       "oct64", octets, [](CMemberInfo* m) { m->SetCompressed(); }), &o),
              "<T_m>AKs=</T_m>");

    TTypeInfo bits = OneMemberClass<CBitString>("bits", CStdTypeInfo<CBitString>::GetTypeInfo());
    SHolderOf<CBitString> bs;
    // Bits are written in index order without a closing letter. An empty bit string still gets a
    // start and an end tag rather than the short empty form.
    bs.value = s_Bits("0010");
    EXPECT_EQ(text(bits, &bs), "<T_m>0010</T_m>");
    bs.value = CBitString();
    EXPECT_EQ(text(bits, &bs), "<T_m></T_m>");

    SHolderOf<int> e;
    e.value = 2;
    // An enumerated value shows only its name, in the attribute.
    EXPECT_EQ(text(OneMemberClass<int>("kind", GetKindTypeInfo()), &e), "<T_m value=\"aa\"/>");
    e.value = 9;
    TTypeInfo level = OneMemberClass<int>("level", GetLevelTypeInfo());
    // A named integer shows both the name and the number, since the number is its real content.
    // Writing by value drops the name, and a number without a name has no attribute to begin with.
    EXPECT_EQ(text(level, &e), "<T_m value=\"high\">9</T_m>");
    EXPECT_EQ(text(level, &e, [](CObjectOStreamXml& out) {
                  out.WriteNamedIntegersByValue(true);
              }),
              "<T_m>9</T_m>");
    e.value = 4;
    EXPECT_EQ(text(level, &e), "<T_m>4</T_m>") << "a value without a name";
}

TEST(XmlOutput, TextIsWrittenAsUtf8Once)
{
    // An ASCII document refers to what it cannot hold; a UTF-8 one holds
    // it; neither passes on bytes that are not UTF-8.
    const std::string kFffd = "\xEF\xBF\xBD";
    // Bad input is replaced byte by byte, so the three bytes of an encoded surrogate give three
    // replacements. In ASCII output the replacement itself does not fit, so it too appears as a
    // reference, &#xfffd;.
    struct {
        const char* text;
        std::string ascii;
        std::string utf8;
    } cases[] = {
        {"\xC3\xA9", "&#xe9;", "\xC3\xA9"},
        {"\xE2\x82\xAC", "&#x20ac;", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "&#x1f600;", "\xF0\x9F\x98\x80"},
        {"a\xFFz", "a&#xfffd;z", "a" + kFffd + "z"},
        {"\x80", "&#xfffd;", kFffd},
        {"\xC0\xAF", "&#xfffd;&#xfffd;", kFffd + kFffd},
        {"\xED\xA0\x80", "&#xfffd;&#xfffd;&#xfffd;", kFffd + kFffd + kFffd},
        {"x\xC3", "x&#xfffd;", "x" + kFffd},
    };
    TTypeInfo str = OneMemberClass<std::string>("str", CStdTypeInfo<std::string>::GetTypeInfo());
    for (const auto& c : cases) {
        SHolderOf<std::string> s;
        s.value = c.text;
        // The same value is written under both encodings, so any difference comes from the output
        // side alone.
        for (EEncoding encoding : {eEnc_Ascii, eEnc_Utf8}) {
            const std::string all = s_Xml(&s, str, kBare, [&](CObjectOStreamXml& out) {
                out.SetEncoding(encoding);
            });
            const std::string& want = encoding == eEnc_Ascii ? c.ascii : c.utf8;
            // Both tags are part of the search, so no extra character can hide before or after the
            // expected text.
            EXPECT_NE(all.find("<T_m>" + want + "</T_m>"), std::string::npos) << all;
        }
    }
}

TEST(XmlOutput, Reals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // In the fixed form there is no exponent and no padding with zeros: 100 stays 100, 1e20 is
    // written out in full, and 1e-300 is too small for the digits kept and becomes 0. Minus zero
    // keeps its sign.
    struct SCase {
        double      value;
        bool        fixed;
        const char* text;
    } cases[] = {
        { 0.1,     false, "0.1" },
        { -2.5,    false, "-2.5" },
        { nan,     false, "NaN" },
        { inf,     false, "INF" },
        { -inf,    false, "-INF" },
        { 100.0,   true,  "100" },
        { 1e-300,  true,  "0" },
        { 0.125,   true,  "0.125" },
        { 1e20,    true,  "100000000000000000000" },
        { -0.0,    true,  "-0" },
    };
    TTypeInfo type = OneMemberClass<double>("double", CStdTypeInfo<double>::GetTypeInfo());
    // The fast and the ordinary conversion have to agree on each case, so the table is run through
    // both.
    for (bool fast : {true, false}) {
        for (const SCase& c : cases) {
            SHolderOf<double> d;
            d.value = c.value;
            std::string all = s_Xml(&d, type, kBare, [&](CObjectOStreamXml& out) {
                out.SetFastWriteDouble(fast);
                out.SetRealValueFormat(c.fixed ? CObjectOStreamXml::eRealFixedDigits
                                               : CObjectOStreamXml::eRealGeneral);
            });
            EXPECT_EQ(all, std::string("<T><T_m>") + c.text + "</T_m></T>")
                << c.value << (fast ? " fast" : "");
        }
    }
}

TEST(XmlOutput, SpecialCasesAndPointers)
{
    // a member holding its default is an empty element
    std::ostringstream sink;
    {
        // The members are written by direct calls, without Write, so the stream's scope has to end
        // before the sink is read.
        CObjectOStreamXml out(sink, eNoOwnership);
        out.SetFormattingFlags(kBare);
        SPoint p;
        // Member element names are built from the class on the frame stack. Pushing the frame by
        // hand supplies the Point in Point_x, and it has to be popped again before the stream goes
        // away.
        out.PushFrame(CObjectStackFrame::eFrameClass, GetPointTypeInfo(), &p);
        out.WriteClassMemberSpecialCase(CMemberId("x"), CStdTypeInfo<int>::GetTypeInfo(),
                                        &p.x, CObjectOStream::eSpecialCase_Default);
        // Nil is stated by an attribute, while a default is shown by emptiness alone. In neither
        // case does the member's number appear.
        out.WriteClassMemberSpecialCase(CMemberId("y"), CStdTypeInfo<int>::GetTypeInfo(),
                                        &p.y, CObjectOStream::eSpecialCase_Nil);
        out.PopFrame();
    }
    EXPECT_EQ(sink.str(), "<Point_x/><Point_y nil=\"true\"/>");

    TTypeInfo ptr = CPointerTypeInfo::GetTypeInfo(GetPointTypeInfo());
    TTypeInfo nillable = OneMemberClass<SPoint*>("nil", ptr, [](CMemberInfo* m) {
        m->SetNillable();
    });
    // The same null pointer is written through both types, so the nillable setting on the member
    // is the only difference between the two results.
    SHolderOf<SPoint*> n;
    EXPECT_EQ(s_Xml(&n, nillable, kBare), "<T><T_m nil=\"true\"/></T>");
    TTypeInfo plain = OneMemberClass<SPoint*>("nullptr", ptr);
    EXPECT_EQ(s_Xml(&n, plain, kBare), "<T><T_m/></T>");

    // a null element of a container fails unless verification is off
    TTypeInfo list = CStlClassInfo_vector<SPoint*>::GetTypeInfo(ptr);
    // One element, initialised to a null pointer.
    std::vector<SPoint*> nulls(1);
    try {
        s_Xml(&nulls, list, kBare,
              [](CObjectOStreamXml& out) { out.SetVerifyData(eSerialVerifyData_Yes); });
        ADD_FAILURE() << "null element written";
    } catch (const CUnassignedMember& e) {
        // The type of the exception alone would also fit an unset member, so the text is checked
        // too.
        EXPECT_NE(e.GetMsg().find("NULL element while writing container"),
                  std::string::npos) << e.GetMsg();
    }
}

TEST(XmlOutput, StandardFormAttributesAndFlags)
{
    TTypeInfo type = GetTaggedTypeInfo();
    STagged t;
    t.attr.id = 4;
    t.count = 2;
    t.flag = true;
    // In this type's form the attribute sits in the start tag, members carry no class prefix, and
    // the boolean is text content instead of a value attribute.
    EXPECT_EQ(s_Xml(&t, type, kXmlFormatNoDeclaration | kXmlFormatNoDtdReference),
              "<Tagged id=\"4\">\n  <count>2</count>\n  <flag>true</flag>\n</Tagged>\n");

    // the enforced form names members alone and writes booleans as content
    SPoint p;
    p.x = 1;
    EXPECT_EQ(s_Xml(&p, GetPointTypeInfo(), kBare,
                    [](CObjectOStreamXml& out) { out.SetEnforcedStdXml(); }),
              "<Point><x>1</x><y>0</y></Point>");

    // Has to be in place before the first write with an unknown flag, because the warning comes
    // only once. If an earlier test in the same process had already used such a flag, the count
    // below would be 0.
    CDiagCapture capture(eDiag_Info);
    // The extra bit is one the stream does not know. It must cause a warning but leave the
    // document as it is.
    EXPECT_EQ(s_Xml(&p, GetPointTypeInfo(), kBare | 0x01),
              "<Point><Point_x>1</Point_x><Point_y>0</Point_y></Point>");
    s_Xml(&p, GetPointTypeInfo(), kBare | 0x01);
    size_t warnings = 0;
    for (const auto& post : capture.Posted()) {
        // Adds 1 for each captured message that contains the text, and 0 for the others.
        warnings += post.text.find("ignoring unknown formatting flags") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1u) << "the warning is posted once per process";
}

TEST(XmlOutput, SchemaReference)
{
    SPoint p;
    p.x = 1;
    std::ostringstream sink;
    {
        CObjectOStreamXml out(sink, eNoOwnership);
        // The DTD reference is not switched off here, yet no DOCTYPE is expected: the schema
        // reference takes its place.
        out.SetFormattingFlags(kXmlFormatSchemaReference | kXmlFormatNoDeclaration);
        out.SetDefaultSchemaNamespace("urn:t");
        out.Write(&p, GetPointTypeInfo());
        // The second write has to use the same stream, since that is where it is remembered that
        // the namespace is already declared.
        out.Write(&p, GetPointTypeInfo());
    }
    EXPECT_EQ(sink.str(),
              "<Point\n"
              "    xmlns=\"urn:t\"\n"
              "    xmlns:xs=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
              "    xs:schemaLocation=\"urn:t Test_Geometry.xsd\"\n"
              ">\n"
              "  <Point_x>1</Point_x>\n"
              "  <Point_y>0</Point_y>\n"
              "</Point>\n"
              "<Point>\n"
              "  <Point_x>1</Point_x>\n"
              "  <Point_y>0</Point_y>\n"
              "</Point>\n")
        << "a second object does not repeat the namespace attributes";
    // With line ends off the attribute stays on the tag's own line, and without a namespace set
    // the built-in one is used. The 60 characters compared stop inside the end tag of the first
    // member.
    EXPECT_EQ(s_Xml(&p, GetPointTypeInfo(),
                    kXmlFormatSchemaReference | kXmlFormatNoSchemaLocation | kBare).substr(0, 60),
              "<Point xmlns=\"http://www.vorn.example.org\"><Point_x>1</Point")
        << "no DOCTYPE and no schema location";
}
