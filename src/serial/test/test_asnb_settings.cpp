// The string-tag settings of the binary streams, set in the environment
// before the streams first read them (they are read once per process).

#include "asnb_test_util.hpp"

#include <serial/objistrasnb.hpp>
#include <serial/objostrasnb.hpp>

#include <cstdlib>

using namespace vorn;
using namespace vorn_test;

namespace {
// Checks that the binary streams obey the string-tag settings taken from the environment. The
// static object sets the variables during static initialization, ahead of the test body that
// creates the streams. Reading then refuses each string kind under the other's tag, and UTF-8 text
// is written with tag 0C.
struct SSetEnvironment
{
    SSetEnvironment(void)
    {
        setenv("SERIAL_READ_ANY_VISIBLESTRING_TAG", "0", 1);
        setenv("SERIAL_READ_ANY_UTF8STRING_TAG", "false", 1);
        setenv("SERIAL_WRITE_UTF8STRING_TAG", "yes", 1);
    }
} s_SetEnvironment;
} // namespace

TEST(AsnbSettings, StrictStringTags)
{
    std::string bytes = Bytes("0C 02 68 69 1A 02 68 69");
    std::string v;
    CObjectIStreamAsnBinary in(bytes.data(), bytes.size());
    try {
        in.ReadString(v, eStringTypeVisible);
        FAIL() << "UTF8String accepted for a VisibleString member";
    } catch (CSerialException& e) {
        EXPECT_NE(e.GetMsg().find("unexpected tag: UTF8String (12), should be: "
                                  "VisibleString (26)"), std::string::npos) << e.GetMsg();
    }
    // Each value takes four octets, tag, length and "hi", so offset 4 starts this stream at the
    // VisibleString.
    CObjectIStreamAsnBinary in2(bytes.data() + 4, 4);
    EXPECT_THROW(in2.ReadString(v, eStringTypeUTF8), CSerialException);

    std::ostringstream out;
    {
        CObjectOStreamAsnBinary os(out);
        os.WriteString("\xC3\xA9", eStringTypeUTF8);
        os.FlushBuffer();
    }
    EXPECT_EQ(Hex(out.str()), "0C 02 C3 A9");
}
