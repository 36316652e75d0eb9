// The binary writer against byte vectors worked out by hand.

#include "asnb_test_util.hpp"

#include <serial/objostrasnb.hpp>
#include <serial/objistrasnb.hpp>
#include <serial/impl/stltypes.hpp>
#include <serial/impl/aliasinfo.hpp>

#include <cmath>
#include <limits>
#include <list>

using namespace vorn;
using namespace vorn_test;

namespace {

// Writes one value through its standard type info and returns the bytes as hex text. The inner
// scope ends the writer before the sink is read, so callers need no flush of their own; the sink
// stands outside it because it has to outlive the writer.
template<class T>
std::string WriteValue(const T& value, EFixNonPrint fix = eFNP_Allow)
{
    std::ostringstream out;
    {
        CObjectOStreamAsnBinary os(out, fix);
        os.Write(&value, CStdTypeInfo<T>::GetTypeInfo());
    }
    return Hex(out.str());
}

// Does the same for an object whose type the caller names. The pointer carries no type, so the
// type info must describe exactly what it points to.
std::string WriteObject(TConstObjectPtr object, TTypeInfo type,
                        EFixNonPrint fix = eFNP_Allow)
{
    std::ostringstream out;
    {
        CObjectOStreamAsnBinary os(out, fix);
        os.Write(object, type);
    }
    return Hex(out.str());
}

} // namespace

TEST(AsnbWriter, PrimitiveValues)
{
    EXPECT_EQ(WriteValue(true), "01 01 01");
    EXPECT_EQ(WriteValue(false), "01 01 00");
    EXPECT_EQ(WriteValue(Int4(0)), "02 01 00");
    EXPECT_EQ(WriteValue(Int4(127)), "02 01 7F");
    // 128 is 80 in hex, whose top bit would read as a minus sign, so a 00 goes in front. -129
    // needs two bytes as well, since one holds only -128 to 127.
    EXPECT_EQ(WriteValue(Int4(128)), "02 02 00 80");
    EXPECT_EQ(WriteValue(Int4(-129)), "02 02 FF 7F");
    // With all 32 bits set, an unsigned value needs a fifth byte of 00 to stay positive; the
    // 64-bit case below needs a ninth.
    EXPECT_EQ(WriteValue(Uint4(0xFFFFFFFFu)), "02 05 00 FF FF FF FF");
    EXPECT_EQ(WriteValue(Uint8(~Uint8(0))), "02 09 00 FF FF FF FF FF FF FF FF");
    EXPECT_EQ(WriteValue(Int8(-1)), "02 01 FF");
    // A finite real is decimal text behind one 00 byte: 1.5 gives 31 2E 35, and the length 4
    // counts the 00 too. Zero takes the same form rather than an empty content.
    EXPECT_EQ(WriteValue(1.5), "09 04 00 31 2E 35");
    EXPECT_EQ(WriteValue(0.0), "09 02 00 30");
    EXPECT_EQ(WriteValue(100.0), "09 04 00 31 30 30");
    EXPECT_EQ(WriteValue(1e20), "09 06 00 31 65 2B 32 30");
    // Not-a-number and the infinities have no decimal text; a single content byte tells them
    // apart.
    EXPECT_EQ(WriteValue(std::numeric_limits<double>::quiet_NaN()), "09 01 42");
    EXPECT_EQ(WriteValue(std::numeric_limits<double>::infinity()), "09 01 40");
    EXPECT_EQ(WriteValue(-std::numeric_limits<double>::infinity()), "09 01 41");
    EXPECT_EQ(WriteValue(std::string()), "1A 00");
    EXPECT_EQ(WriteValue(std::string("hi")), "1A 02 68 69");
    // a long string takes a long-form length
    std::string text(200, 'x');
    // Lengths up to 127 fit in one byte. For 200, the 81 says that one length byte follows, and C8
    // is 200. Eleven characters of hex text cover four bytes.
    EXPECT_EQ(WriteValue(text).substr(0, 11), "1A 81 C8 78");
}

TEST(AsnbWriter, VisibleStringFixing)
{
    std::string s("a\tb");
    // The tab, 09, is the character to be fixed. Replacing puts 23 in its place, one byte for one,
    // so the length stays 3.
    EXPECT_EQ(WriteValue(s, eFNP_Replace), "1A 03 61 23 62");
    EXPECT_EQ(WriteValue(s, eFNP_Allow), "1A 03 61 09 62");
    EXPECT_THROW(WriteValue(s, eFNP_Throw), CSerialException);
}

TEST(AsnbWriter, ClassesAndContainers)
{
    SPoint p;
    p.x = 5;
    p.y = 300;
    // Each 80 opens an indefinite length that a 00 00 closes. Members are wrapped in A0, A1 and so
    // on by position, and 300 is 01 2C. The label is left out while label_set is false.
    EXPECT_EQ(WriteObject(&p, GetPointTypeInfo()),
              "30 80 A0 80 02 01 05 00 00 A1 80 02 02 01 2C 00 00 00 00");
    p.label = "hi";
    p.label_set = true;
    EXPECT_EQ(WriteObject(&p, GetPointTypeInfo()),
              "30 80 A0 80 02 01 05 00 00 A1 80 02 02 01 2C 00 00 "
              "A2 80 1A 02 68 69 00 00 00 00");

    std::list<int> ints{1, 300};
    TTypeInfo listType = CStlClassInfo_list<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
    // Elements follow each other with their own identifiers and no wrapping tags, so an empty list
    // is just the opening and the closing pair.
    EXPECT_EQ(WriteObject(&ints, listType), "30 80 02 01 01 02 02 01 2C 00 00");
    ints.clear();
    EXPECT_EQ(WriteObject(&ints, listType), "30 80 00 00");
}

TEST(AsnbWriter, MemberTags)
{
    // explicit numbers keep their place; the long form starts at 31
    CClassTypeInfo* longTags = MakeTripleType("LongTags", [](CClassTypeInfo* c) {
        // Tag 31 no longer fits in the five low bits of the identifier, so BF is followed by 1F.
        // 200 takes two bytes of seven bits each, 81 48, because 1 * 128 + 72 = 200. The first
        // member keeps its automatic tag 0.
        MemberIdOf(c, 2).SetTag(31);
        MemberIdOf(c, 3).SetTag(200);
    });
    STriple t;
    t.a = 1;
    t.b = 2;
    t.c = 3;
    EXPECT_EQ(WriteObject(&t, longTags),
              "30 80 A0 80 02 01 01 00 00 BF 1F 80 02 01 02 00 00 "
              "BF 81 48 80 02 01 03 00 00 00 00");

    // an implicit primitive tag replaces the value's own identifier
    CClassTypeInfo* implicitTag = MakeTripleType("ImplicitTag", [](CClassTypeInfo* c) {
        // Giving the class an explicit tag of its own turns automatic member tags off: the first
        // two members come out as bare integers. The third has 83, context class plus number 3,
        // where the 02 would stand.
        c->SetTag(16, CAsnBinaryDefs::eUniversal, CAsnBinaryDefs::eExplicit);
        MemberIdOf(c, 3).SetTag(3, CAsnBinaryDefs::eContextSpecific,
                                CAsnBinaryDefs::eImplicit);
    });
    t.c = 7;
    EXPECT_EQ(WriteObject(&t, implicitTag),
              "30 80 02 01 01 02 01 02 83 01 07 00 00");
}

TEST(AsnbWriter, TaggingErrors)
{
    // an untagged member under automatic tagging cannot be written
    CClassTypeInfo* untagged = MakeTripleType("Untagged");
    MemberIdOf(untagged, 2).SetTag(-1);
    STriple t;
    try {
        WriteObject(&t, untagged);
        // Reached only if the write does not throw; without it a silent success would pass the
        // test.
        FAIL() << "no error";
    } catch (CSerialException& e) {
        EXPECT_NE(std::string(e.what()).find("ASN TAGGING ERROR. Report immediately!"),
                  std::string::npos) << e.what();
    }

    std::ostringstream out;
    CObjectOStreamAsnBinary os(out);
    // Number 0 fits in the identifier byte itself, so asking for the long form with it is refused.
    EXPECT_THROW(os.WriteLongTag(CAsnBinaryDefs::eContextSpecific,
                                 CAsnBinaryDefs::eConstructed, 0),
                 CSerialException);
}

TEST(AsnbWriter, Utf8StringTagDefaultsToVisible)
{
    std::ostringstream out;
    {
        CObjectOStreamAsnBinary os(out);
        // Without further setup a UTF-8 string gets the visible string identifier 1A, while its
        // two bytes go out unchanged.
        os.WriteString("\xC3\xA9", eStringTypeUTF8);
        os.FlushBuffer();
    }
    EXPECT_EQ(Hex(out.str()), "1A 02 C3 A9");
}

TEST(AsnbWriter, CopiesStringsFromTheBinaryReader)
{
    struct { const char* in; EStringType type; const char* out; } cases[] = {
        // copied bytes are not fixed, and a UTF-8 string gets the writer's tag
        {"1A 03 61 07 62", eStringTypeVisible, "1A 03 61 07 62"},
        {"0C 02 C3 A9", eStringTypeUTF8, "1A 02 C3 A9"},
        {"1A 00", eStringTypeVisible, "1A 00"},
    };
    for (const auto& c : cases) {
        std::string bytes = Bytes(c.in);
        CObjectIStreamAsnBinary in(bytes.data(), bytes.size());
        std::ostringstream out;
        {
            // Replacement is switched on so that the 07 in the first case would show up changed if
            // copying went through the fixing step.
            CObjectOStreamAsnBinary os(out, eFNP_Replace);
            os.CopyString(in, c.type);
            os.FlushBuffer();
        }
        EXPECT_EQ(Hex(out.str()), c.out) << c.in;
        // The reader must stand exactly behind the string, or the next read on the same stream
        // would start in the wrong place.
        EXPECT_EQ(size_t(in.GetStreamPos()), bytes.size()) << c.in;
    }
    // The first copy takes the item tagged 41. The second meets an ordinary string, 1A, and must
    // throw rather than copy it as a string store.
    std::string store = Bytes("41 02 68 69 1A 00");
    CObjectIStreamAsnBinary in(store.data(), store.size());
    std::ostringstream out;
    CObjectOStreamAsnBinary os(out);
    os.CopyStringStore(in);
    EXPECT_THROW(os.CopyStringStore(in), CSerialException);
    os.FlushBuffer();
    // Only the first four bytes are compared, so the check does not depend on what the failed copy
    // left behind.
    EXPECT_EQ(Hex(out.str()).substr(0, 11), "41 02 68 69");
}

TEST(AsnbWriter, CopiesObjectsBetweenBinaryStreams)
{
    const char* forms[] = {
        "30 80 A0 80 02 01 05 00 00 A1 80 02 02 01 2C 00 00 A2 80 1A 02 68 69 00 00 00 00",
        // definite lengths come out in the writer's own form
        "30 11 A0 03 02 01 05 A1 04 02 02 01 2C A2 04 1A 02 68 69",
    };
    for (const char* hex : forms) {
        std::string bytes = Bytes(hex);
        CObjectIStreamAsnBinary in(bytes.data(), bytes.size());
        std::ostringstream out;
        {
            CObjectOStreamAsnBinary os(out);
            CObjectStreamCopier copier(in, os);
            copier.Copy(GetPointTypeInfo());
        }
        // Both inputs describe the same point, so both must give the first form. In the second
        // one, 11 is 17 bytes of content: 5 for x, 6 for y and 6 for the label.
        EXPECT_EQ(Hex(out.str()), forms[0]) << hex;
    }
}

TEST(AsnbWriter, TaggedNamedTypes)
{
    struct { CAsnBinaryDefs::ETagType mode; const char* bytes; } cases[] = {
        // an explicit tag wraps the value; an implicit one replaces its identifier
        {CAsnBinaryDefs::eExplicit, "65 80 02 01 05 00 00"},
        {CAsnBinaryDefs::eImplicit, "45 01 05"},
    };
    for (const auto& c : cases) {
        CAliasTypeInfo* alias = new CAliasTypeInfo("Id", CStdTypeInfo<int>::GetTypeInfo());
        // Application class and number 5 make 45; the explicit form adds the constructed bit and
        // becomes 65.
        alias->SetTag(5, CAsnBinaryDefs::eApplication, c.mode);
        int value = 5;
        EXPECT_EQ(WriteObject(&value, alias), c.bytes);

        std::string bytes = Bytes(c.bytes);
        CObjectIStreamAsnBinary in(bytes.data(), bytes.size());
        int back = 0;
        // Reading back through the same alias shows that both directions agree on the tag mode.
        in.Read(&back, alias);
        EXPECT_EQ(back, 5) << c.bytes;
        EXPECT_EQ(size_t(in.GetStreamPos()), bytes.size()) << c.bytes;
    }
    // a named type may not carry an automatic tag of its own
    CAliasTypeInfo* automatic = new CAliasTypeInfo("Auto", CStdTypeInfo<int>::GetTypeInfo());
    automatic->SetTag(5, CAsnBinaryDefs::eApplication, CAsnBinaryDefs::eAutomatic);
    int value = 5;
    EXPECT_THROW(WriteObject(&value, automatic), CSerialException);
}
