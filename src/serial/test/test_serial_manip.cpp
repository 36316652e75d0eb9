// The serialization word of a standard stream as the manipulators leave it.

#include <serial/serial.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include "serial_test_util.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using namespace vorn;

TEST(SerialManip, FormatsAndFreshStream)
{
    std::ostringstream fresh;
    EXPECT_EQ(GetSerialDataFormat(fresh), eSerial_None);
    EXPECT_FALSE(MSerial_Flags::HasSerialFormatting(fresh));

    struct { ESerialDataFormat format; ESerialDataFormat back; } cases[] = {
        {eSerial_AsnText, eSerial_AsnText}, {eSerial_AsnBinary, eSerial_AsnBinary},
        {eSerial_Xml, eSerial_Xml}, {eSerial_Json, eSerial_Json},
        {ESerialDataFormat(7), eSerial_None},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        out << MSerial_Format(c.format, 0x5A);
        EXPECT_EQ(GetSerialDataFormat(out), c.back) << int(c.format);
        EXPECT_EQ(MSerial_Flags::HasSerialFormatting(out), c.back != eSerial_None);
        EXPECT_EQ(GetSerialFormatFlags(out), 0x5Au);
    }

    // two format bits at once name no format
    std::ostringstream both;
    both << MSerial_Flags(0xf, 0x5);
    EXPECT_EQ(GetSerialDataFormat(both), eSerial_None);
    EXPECT_FALSE(MSerial_Flags::HasSerialFormatting(both));
}

TEST(SerialManip, ReplacingKeepsOtherSettings)
{
    std::ostringstream out;
    out << MSerial_Format_Xml()(0x12) << MSerial_VerifyNo
        << MSerial_SkipUnknownMembers(eSerialSkipUnknown_Yes)
        << MSerial_SkipUnknownVariants(eSerialSkipUnknown_Never)
        << MSerialXml_DefaultStringEncoding(EEncoding(3));
    EXPECT_EQ(GetSerialDataFormat(out), eSerial_Xml);
    EXPECT_EQ(GetSerialFormatFlags(out), 0x12u);

    out << MSerial_Format_Json();
    EXPECT_EQ(GetSerialDataFormat(out), eSerial_Json);
    EXPECT_EQ(GetSerialFormatFlags(out), 0u);
    EXPECT_EQ(GetSerialVerifyData(out), eSerialVerifyData_No);
    EXPECT_EQ(GetSerialSkipUnknownMembers(out), eSerialSkipUnknown_Yes);
    EXPECT_EQ(GetSerialSkipUnknownVariants(out), eSerialSkipUnknown_No);
    EXPECT_EQ(GetSerialStringEncoding(out), 3);

    out << MSerial_None;
    EXPECT_EQ(GetSerialDataFormat(out), eSerial_None);
    EXPECT_EQ(GetSerialVerifyData(out), eSerialVerifyData_Default);
    EXPECT_EQ(GetSerialStringEncoding(out), 0);

    std::istringstream in;
    in >> MSerial_Format_AsnText() >> MSerial_VerifyDefValue;
    EXPECT_EQ(GetSerialDataFormat(in), eSerial_AsnText);
    EXPECT_EQ(GetSerialVerifyData(in), eSerialVerifyData_DefValue);
}

TEST(SerialManip, VerifyAndSkipValues)
{
    struct { ESerialVerifyData set; ESerialVerifyData back; } verify[] = {
        {eSerialVerifyData_No, eSerialVerifyData_No},
        {eSerialVerifyData_Never, eSerialVerifyData_No},
        {eSerialVerifyData_Yes, eSerialVerifyData_Yes},
        {eSerialVerifyData_Always, eSerialVerifyData_Yes},
        {eSerialVerifyData_DefValue, eSerialVerifyData_DefValue},
        {eSerialVerifyData_DefValueAlways, eSerialVerifyData_DefValue},
        {eSerialVerifyData_Default, eSerialVerifyData_Default},
        {ESerialVerifyData(7), eSerialVerifyData_Default},
    };
    for (const auto& c : verify) {
        std::ostringstream out;
        out << MSerial_VerifyYes << MSerial_VerifyData(c.set);
        EXPECT_EQ(GetSerialVerifyData(out), c.back) << int(c.set);
    }
    struct { ESerialSkipUnknown set; ESerialSkipUnknown back; } skip[] = {
        {eSerialSkipUnknown_No, eSerialSkipUnknown_No},
        {eSerialSkipUnknown_Never, eSerialSkipUnknown_No},
        {eSerialSkipUnknown_Yes, eSerialSkipUnknown_Yes},
        {eSerialSkipUnknown_Always, eSerialSkipUnknown_Yes},
        {ESerialSkipUnknown(5), eSerialSkipUnknown_Default},
    };
    for (const auto& c : skip) {
        std::ostringstream out;
        out << MSerial_SkipUnknownMembers(eSerialSkipUnknown_Yes)
            << MSerial_SkipUnknownVariants(eSerialSkipUnknown_Yes)
            << MSerial_SkipUnknownMembers(c.set);
        EXPECT_EQ(GetSerialSkipUnknownMembers(out), c.back) << int(c.set);
        // the variant bits are not touched by the member manipulator
        EXPECT_EQ(GetSerialSkipUnknownVariants(out), eSerialSkipUnknown_Yes);
    }
    std::ostringstream enc;
    enc << MSerialXml_DefaultStringEncoding(EEncoding(2))
        << MSerialXml_DefaultStringEncoding(EEncoding(9));
    EXPECT_EQ(GetSerialStringEncoding(enc), 0);
}

namespace {

// Point with an unknown member [7] between x and y.
const char kPointWithUnknown[] =
    "\x30\x80\xA0\x80\x02\x01\x05\x00\x00\xA7\x80\x05\x00\x00\x00"
    "\xA1\x80\x02\x01\x06\x00\x00\x00\x00";

std::string PointBytes(void)
{
    return std::string(kPointWithUnknown, sizeof(kPointWithUnknown) - 1);
}

} // namespace

TEST(SerialOperators, WriteAndReadThroughTheWord)
{
    vorn_test::SPoint p;
    p.x = 5;
    p.y = 300;
    std::ostringstream none;
    EXPECT_THROW(WriteObject(none, &p, vorn_test::GetPointTypeInfo()), CSerialException);

    std::ostringstream out;
    out << MSerial_Format(eSerial_AsnBinary);
    WriteObject(out, &p, vorn_test::GetPointTypeInfo());
    EXPECT_EQ(out.str().size(), 19u);
    // the setting stays for the next object
    WriteObject(out, &p, vorn_test::GetPointTypeInfo());
    EXPECT_EQ(out.str().size(), 38u);

    std::istringstream in(out.str());
    in >> MSerial_Format(eSerial_AsnBinary);
    vorn_test::SPoint q;
    ReadObject(in, &q, vorn_test::GetPointTypeInfo());
    EXPECT_EQ(q.x, 5);
    EXPECT_EQ(q.y, 300);
    // the first temporary stream leaves the second object to the next one
    vorn_test::SPoint r;
    ReadObject(in, &r, vorn_test::GetPointTypeInfo());
    EXPECT_EQ(r.y, 300);

    out << MSerial_None;
    EXPECT_THROW(WriteObject(out, &p, vorn_test::GetPointTypeInfo()), CSerialException);
}

TEST(SerialOperators, SkipSettingsOfTheWord)
{
    vorn_test::SPoint q;
    std::istringstream strict(PointBytes());
    strict >> MSerial_Format(eSerial_AsnBinary)
           >> MSerial_SkipUnknownMembers(eSerialSkipUnknown_No);
    EXPECT_THROW(ReadObject(strict, &q, vorn_test::GetPointTypeInfo()), CSerialException);

    std::istringstream lenient(PointBytes());
    lenient >> MSerial_Format(eSerial_AsnBinary)
            >> MSerial_SkipUnknownMembers(eSerialSkipUnknown_Yes);
    ReadObject(lenient, &q, vorn_test::GetPointTypeInfo());
    EXPECT_EQ(q.y, 6);

    // a thread that always skips keeps skipping whatever the word says
    std::thread t([&] {
        CObjectIStream::SetSkipUnknownThread(eSerialSkipUnknown_Always);
        std::istringstream in(PointBytes());
        in >> MSerial_Format(eSerial_AsnBinary)
           >> MSerial_SkipUnknownMembers(eSerialSkipUnknown_No);
        vorn_test::SPoint r;
        ReadObject(in, &r, vorn_test::GetPointTypeInfo());
        EXPECT_EQ(r.y, 6);
    });
    t.join();
}

// The word's default string encoding reaches the XML streams: a Latin-1 text
// goes out as UTF-8 and comes back as Latin-1.
TEST(SerialOperators, XmlDefaultStringEncodingOfTheWord)
{
    static CClassTypeInfo* const type = new CClassTypeInfo(
        sizeof(std::string), "Note", static_cast<const void*>(0),
        [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new std::string; },
        typeid(std::string), 0);
    type->AddMember(
        "text", static_cast<const void*>(0),
        CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()));
    const std::string latin1 = "caf\xE9";

    std::ostringstream out;
    out << MSerial_Format_Xml() << MSerialXml_DefaultStringEncoding(eEnc_Latin1);
    WriteObject(out, &latin1, type);
    EXPECT_NE(out.str().find("caf\xC3\xA9"), std::string::npos) << out.str();

    std::istringstream in(out.str());
    in >> MSerial_Format_Xml() >> MSerialXml_DefaultStringEncoding(eEnc_Latin1);
    std::string back;
    ReadObject(in, &back, type);
    EXPECT_EQ(back, latin1);

    std::ostringstream plain;
    plain << MSerial_Format_Xml();
    WriteObject(plain, &latin1, type);
    EXPECT_EQ(plain.str().find("caf\xC3\xA9"), std::string::npos) << plain.str();
}
