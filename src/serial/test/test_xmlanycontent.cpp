// Free XML content in the XML streams: the element written from a stored
// value, with and without attributes and namespaces, read back, copied, and
// malformed content refused.

#include "serial_test_xml.hpp"
#include <serial/objistrxml.hpp>
#include <serial/objostrxml.hpp>
#include <serial/objcopy.hpp>
#include <serial/serialobject.hpp>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

namespace {

// Checks free XML content held in a CAnyContentObject: its exact written text, its return through
// the reader, its copying, and the refusal of malformed input. s_Doc builds a value, s_Write turns
// it into text and s_Read parses text back, with s_DocType supplying the class description to both
// directions. The tests compare whole strings, so the formatting flags are part of each expected
// text. These flags leave out the prolog and the layout, which puts the output on one line.
const TSerial_Format_Flags kBare = kXmlFormatNoDeclaration | kXmlFormatNoDtdReference |
    kXmlFormatNoEol | kXmlFormatNoIndent;
// Line ends and indentation stay on here, so these cases show where layout may be added without
// changing the content.
const TSerial_Format_Flags kNoProlog = kXmlFormatNoDeclaration | kXmlFormatNoDtdReference;

/// Doc ::= SEQUENCE { id INTEGER, any <free content> } in the standard form.
struct SDoc
{
    int               id = 0;
    CAnyContentObject any;
};

TTypeInfo s_DocType(void)
{
    // The initializer runs once, on the first call, and later calls return the same description.
    // The type info mutex is held while it is being built.
    static TTypeInfo type = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        // not of standard layout, so the offsets come from an instance
        SDoc probe;
        // Gives a member's distance in bytes from the start of probe. The distance is the same in
        // any SDoc, so it stays valid after probe is destroyed.
        auto offset = [&probe](const void* member) {
            return size_t(static_cast<const char*>(member) -
                          reinterpret_cast<const char*>(&probe));
        };
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SDoc), "Doc", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SDoc; },
            typeid(SDoc), 0);
        // Without SetNoPrefix the element would carry the class name as well, as T_m does in the
        // default form tested further down; with it the tag is plain <id>.
        c->AddMember("id", MemberOffset(offset(&probe.id)),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))->SetNoPrefix();
        // SetAnyContent lets the content's own name become the element, so a value named note is
        // written as <note>. The member name any steps in when the content has no name.
        c->AddMember("any", MemberOffset(offset(&probe.any)),
                     CTypeRef(CAnyContentObject::GetTypeInfo()))
            ->SetNoPrefix()->SetAnyContent();
        c->SetModuleName("Test-Xml");
        return c;
    }();
    return type;
}

std::string s_Write(const SDoc& doc, TSerial_Format_Flags flags)
{
    std::ostringstream sink;
    CObjectOStreamXml out(sink, eNoOwnership);
    out.SetFormattingFlags(flags);
    // Set for all writes, but it shows up as xmlns="urn:doc" just in schema mode; the other
    // expected texts have no namespace.
    out.SetDefaultSchemaNamespace("urn:doc");
    out.Write(&doc, s_DocType());
    // The text may still sit in the stream's buffer, as out is alive when the sink is read, so it
    // must be flushed first.
    out.FlushBuffer();
    return sink.str();
}

// Parse failures leave as exceptions, which the tests for malformed and truncated text rely on.
SDoc s_Read(const std::string& text)
{
    SDoc doc;
    CObjectIStreamXml in;
    in.OpenFromBuffer(text.data(), text.size());
    in.Read(&doc, s_DocType());
    return doc;
}

SDoc s_Doc(const std::string& name, const std::string& value)
{
    SDoc doc;
    // This fixed number is the <id>1</id> found in the expected texts.
    doc.id = 1;
    doc.any.SetName(name);
    doc.any.SetValue(value);
    return doc;
}

} // namespace


TEST(XmlAnyContent, Writes)
{
    // One object serves two cases below, with and without schema mode, so the difference in their
    // texts comes from the flags alone.
    SDoc attributed = s_Doc("note", "<b>x</b>");
    attributed.any.SetNamespaceName("urn:n");
    attributed.any.SetNamespacePrefix("n");
    attributed.any.AddAttribute("lang", "urn:n", "en\"gb");
    // No prefix is given for urn:k, so the writer has to supply one: the expected text declares
    // xmlns:a and writes a:kind.
    attributed.any.AddAttribute("kind", "urn:k", "k");
    // Markup in a stored value is kept as elements, but an ampersand in its text is taken
    // literally: x &amp; y is written as x &amp;amp; y, which reads back as the stored x &amp; y.
    // Where text and elements mix, indentation would add to the text, so such content stays on one
    // line and its own line feed becomes &#xa;.
    struct SCase {
        const char*          what;
        SDoc                 doc;
        TSerial_Format_Flags flags;
        const char*          text;
    } cases[] = {
        { "nested elements", s_Doc("note", "<b>x &amp; y</b><c/>"), kBare,
          "<Doc><id>1</id><note><b>x &amp;amp; y</b><c/></note></Doc>" },
        { "an empty value", s_Doc("note", ""), kBare, "<Doc><id>1</id><note/></Doc>" },
        { "no name: the member's", s_Doc("", "t"), kBare, "<Doc><id>1</id><any>t</any></Doc>" },
        { "the nesting indented", s_Doc("note", "<a k='v'><b>x</b><c/></a>"), kNoProlog,
          "<Doc>\n"
          "  <id>1</id>\n"
          "  <note>\n"
          "    <a k='v'>\n"
          "      <b>x</b>\n"
          "      <c/>\n"
          "    </a>\n"
          "  </note>\n"
          "</Doc>\n" },
        { "text takes no line breaks", s_Doc("note", "line\n<i>it</i> end"),
          kNoProlog,
          "<Doc>\n  <id>1</id>\n  <note>line&#xa;<i>it</i> end</note>\n</Doc>\n" },
        { "attribute values escaped whole", s_Doc("note", "<a k=\"<&>\"/>"), kBare,
          "<Doc><id>1</id><note><a k=\"&lt;&amp;&gt;\"/></note></Doc>" },
        { "no attributes outside schema mode", attributed, kBare,
          "<Doc><id>1</id><note><b>x</b></note></Doc>" },
        { "namespace and attributes in schema mode", attributed,
          kBare | kXmlFormatSchemaReference | kXmlFormatNoSchemaLocation,
          "<Doc xmlns=\"urn:doc\"><id>1</id><n:note    xmlns:n=\"urn:n\"    n:lang=\"en&quot;gb\""
          "    xmlns:a=\"urn:k\"    a:kind=\"k\"><n:b>x</n:b></n:note></Doc>" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(s_Write(c.doc, c.flags), c.text) << c.what;
    }

    // Written on its own, the content has no member to lend it a name, so the empty name that
    // became <any> above is an error here.
    SDoc nameless = s_Doc("", "t");
    std::ostringstream sink;
    CObjectOStreamXml out(sink, eNoOwnership);
    EXPECT_SERIAL_ERROR(out.Write(&nameless.any, CAnyContentObject::GetTypeInfo()),
                        "AnyContent object must have name");
}

TEST(XmlAnyContent, ReadsBack)
{
    // what the writer wrote reads back equal, laid out or not
    const char* values[] = {
        "<b>x &amp; y</b><c/>", "", "text only", "<a k=\"v\"><b>x</b><c/></a>",
        "line\n<i>it</i> end", "<a k=\"&lt;\"/>",
    };
    // The values use double quotes around attributes because the reader rebuilds tags that way; a
    // single-quoted one would come back spelled differently and fail the comparison.
    for (const char* value : values) {
        SDoc doc = s_Doc("note", value);
        // The indented form also proves that whitespace added between elements is dropped on
        // reading and does not end up in the value.
        for (TSerial_Format_Flags flags : {kBare, kNoProlog}) {
            SDoc back = s_Read(s_Write(doc, flags));
            EXPECT_EQ(back.id, 1);
            EXPECT_TRUE(back.any == doc.any) << value << " read as " << back.any.GetValue();
        }
    }

    // namespace and attributes: the equality ignores the attributes
    SDoc doc = s_Read(
        "<Doc xmlns=\"urn:doc\"><id>1</id>"
        "<n:note xmlns:n=\"urn:n\" n:lang=\"en\" plain='p'>"
        "<n:b n:k=\"1\" o:k=\"2\" j=\"q&quot;\">x</n:b><!-- c --><![CDATA[<raw>]]></n:note></Doc>");
    EXPECT_EQ(doc.any.GetName(), "note");
    EXPECT_EQ(doc.any.GetNamespacePrefix(), "n");
    EXPECT_EQ(doc.any.GetNamespaceName(), "urn:n");
    // Traced from the input: n:b and n:k lose their prefix, o:k is left out, and j is put in
    // single quotes because its decoded value holds a double quote. The comment vanishes, and the
    // CDATA section joins the value as plain characters.
    EXPECT_EQ(doc.any.GetValue(), "<b k=\"1\" j='q\"'>x</b><raw>")
        << "an attribute of another namespace is dropped";
    const CAnyContentObject::TAttributes& attrs = doc.any.GetAttributes();
    // The tag carries three attributes, but xmlns:n is a declaration and is not counted. ASSERT
    // ends the test on a wrong size, before the indexing below.
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].GetName(), "lang");
    EXPECT_EQ(attrs[0].GetNamespaceName(), "urn:n");
    EXPECT_EQ(attrs[0].GetValue(), "en");
    EXPECT_EQ(attrs[1].GetName(), "plain");
    // An attribute without a prefix reports the default namespace, here the one declared on the
    // enclosing Doc.
    EXPECT_EQ(attrs[1].GetNamespaceName(), "urn:doc");
    EXPECT_EQ(attrs[1].GetValue(), "p");

    // attributes written in schema mode come back with their namespaces
    SDoc attributed = s_Doc("note", "<b/>");
    attributed.any.SetNamespaceName("urn:n");
    attributed.any.SetNamespacePrefix("n");
    attributed.any.AddAttribute("lang", "urn:n", "\xC3\xA9");
    // Schema mode is needed for this round trip, since the writer leaves out attributes and
    // namespaces without it.
    SDoc back = s_Read(s_Write(attributed, kXmlFormatSchemaReference | kXmlFormatNoDeclaration));
    EXPECT_TRUE(back.any == attributed.any) << back.any.GetValue();
    ASSERT_EQ(back.any.GetAttributes().size(), 1u);
    EXPECT_EQ(back.any.GetAttributes()[0].GetNamespaceName(), "urn:n");
    EXPECT_EQ(back.any.GetAttributes()[0].GetValue(), "\xC3\xA9");

    // the default form wraps the content's element in the member's
    TTypeInfo wrapped = OneMemberClass<CAnyContentObject>(
        "any", CAnyContentObject::GetTypeInfo(), [](CMemberInfo* m) { m->SetAnyContent(); });
    SHolderOf<CAnyContentObject> h;
    h.value.SetName("note");
    h.value.SetValue("<b>x</b>");
    std::ostringstream sink;
    {
        CObjectOStreamXml out(sink, eNoOwnership);
        out.SetFormattingFlags(kBare);
        out.Write(&h, wrapped);
    }
    // Nothing is flushed by hand here: the inner block destroys the output stream first, and that
    // brings the text into the sink.
    std::string text = sink.str();
    EXPECT_EQ(text, "<T><T_m><note><b>x</b></note></T_m></T>");
    SHolderOf<CAnyContentObject> hb;
    CObjectIStreamXml in;
    in.OpenFromBuffer(text.data(), text.size());
    in.Read(&hb, wrapped);
    EXPECT_TRUE(hb.value == h.value) << hb.value.GetName() << " " << hb.value.GetValue();

    // a list of free elements takes every element of the class
    typedef std::vector<CAnyContentObject> TItems;
    // SetNotag removes the list's own element, so the items stand directly inside <Bag>. The
    // reader then has to accept p and q as items although neither name is known to the class.
    TTypeInfo bag = OneMemberClass<TItems>(
        "bag", CStlClassInfo_vector<CAnyContentObject>::GetTypeInfo(
                   CAnyContentObject::GetTypeInfo()),
        [](CMemberInfo* m) { m->SetNoPrefix()->SetNotag(); }, "Bag");
    SHolderOf<TItems> items;
    items.value.resize(2);
    items.value[0].SetName("p");
    items.value[0].SetValue("one");
    items.value[1].SetName("q");
    items.value[1].SetValue("<r/>");
    std::ostringstream bagSink;
    {
        CObjectOStreamXml out(bagSink, eNoOwnership);
        out.SetFormattingFlags(kBare);
        out.Write(&items, bag);
    }
    std::string bagText = bagSink.str();
    EXPECT_EQ(bagText, "<Bag><p>one</p><q><r/></q></Bag>");
    SHolderOf<TItems> itemsBack;
    CObjectIStreamXml bagIn;
    bagIn.OpenFromBuffer(bagText.data(), bagText.size());
    bagIn.Read(&itemsBack, bag);
    EXPECT_TRUE(itemsBack.value == items.value);

    // a self-closed element and a member element of its own name
    EXPECT_EQ(s_Read("<Doc><id>2</id><any/></Doc>").any.GetValue(), "");
    // The name comes from the element read, so content written without a name returns named any,
    // not empty.
    EXPECT_EQ(s_Read("<Doc><id>2</id><any>v</any></Doc>").any.GetName(), "any");
}

TEST(XmlAnyContent, CopiesAndRefusesMalformedContent)
{
    std::string text = "<Doc><id>1</id><note k=\"v\"><b>x</b><c/></note></Doc>";
    std::ostringstream sink;
    {
        CObjectIStreamXml in;
        in.OpenFromBuffer(text.data(), text.size());
        CObjectOStreamXml out(sink, eNoOwnership);
        // Schema mode is off for the copy, so k="v" on note is read but not written, just as when
        // writing from an object.
        out.SetFormattingFlags(kBare);
        CObjectStreamCopier copier(in, out);
        copier.Copy(CObjectTypeInfo(s_DocType()));
    }
    EXPECT_EQ(sink.str(), "<Doc><id>1</id><note><b>x</b><c/></note></Doc>");

    // The cases cover a wrong end tag inside the content, a wrong end tag for the content's own
    // element, a declaration within the content, and an attribute value without quotes.
    struct SCase {
        const char* text;
        const char* message;
    } cases[] = {
        { "<Doc><id>1</id><note><b>x</c></note></Doc>", "tag 'b' expected: c" },
        { "<Doc><id>1</id><note><b>x</b></other></Doc>", "tag 'note' expected: other" },
        { "<Doc><id>1</id><note><!DOCTYPE x></note></Doc>", "unexpected '<!'" },
        { "<Doc><id>1</id><note><b a=1/></note></Doc>", "attribute value must start" },
    };
    for (const SCase& c : cases) {
        EXPECT_SERIAL_ERROR(s_Read(c.text), c.message);
    }
    // deep nesting inside the content needs no stack of its own
    std::string deep;
    for (int i = 0;  i < 20000;  ++i) {
        deep += "<a>";
    }
    deep += "x";
    for (int i = 0;  i < 20000;  ++i) {
        deep += "</a>";
    }
    // The value must come back whole: 20000 start tags of 3 characters, one x and 20000 end tags
    // of 4 make 140001 characters.
    EXPECT_EQ(s_Read("<Doc><id>1</id><note>" + deep + "</note></Doc>").any.GetValue(), deep);

    // The cuts fall in an element's text, within a tag's name, and right after the content's start
    // tag.
    const char* truncated[] = {
        "<Doc><id>1</id><note><b>x", "<Doc><id>1</id><note><b", "<Doc><id>1</id><note>",
    };
    for (const char* t : truncated) {
        // Any CException will do, and no message is compared; what matters is that a partial
        // document is not returned as a result.
        EXPECT_THROW(s_Read(t), CException) << t;
    }
}
