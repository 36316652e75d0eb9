// The serialization word of a standard stream as the manipulators leave it.

#include <serial/serial.hpp>

#include <gtest/gtest.h>

#include <sstream>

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
        {ESerialVerifyData(9), eSerialVerifyData_Default},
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
