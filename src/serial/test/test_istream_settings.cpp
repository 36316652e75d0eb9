// Read-side settings of the input streams and the bad-character report.
// The settings are process-wide: this file runs in a process of its own,
// and the sticky process value is set last.

#include "serial_test_util.hpp"
#include "../../corelib/test/diag_test_util.hpp"
#include <corelib/vorn_param.hpp>
#include <cstdlib>

using namespace vorn;
using namespace vorn_test;

// Checks which source wins when an input stream picks its settings, and what a bad character does
// under each replacement mode. The first three tests resolve settings from the built-in defaults
// and two environment variables, the next from thread values and the stream's own setters, the
// last from the process value. Each environment test unsets its variable before it ends, because a
// leftover would change the defaults the other tests expect. The sticky values cannot be taken
// back, so a test added later must allow for them.
TEST(IStreamSettings, DefaultsWithoutConfiguration)
{
    // A value inherited from the shell would override the built-in Yes expected below.
    unsetenv("SERIAL_VERIFY_DATA_READ");
    CLogIStream in;
    EXPECT_EQ(in.GetVerifyData(), eSerialVerifyData_Yes);
    // The getter returns the stored Default as it is; the Update call resolves it, here to No.
    EXPECT_EQ(in.GetSkipUnknownMembers(), eSerialSkipUnknown_Default);
    EXPECT_EQ(in.UpdateSkipUnknownMembers(), eSerialSkipUnknown_No);
    EXPECT_EQ(in.UpdateSkipUnknownVariants(), eSerialSkipUnknown_No);
    EXPECT_EQ(in.GetFixNonPrint(), eFNP_ReplaceAndWarn);
}

TEST(IStreamSettings, OlderEnvironmentVariable)
{
    struct SCase { const char* value; ESerialVerifyData verify; };
    const SCase cases[] = {
        { "never", eSerialVerifyData_Never },
        { "DefValue_Always", eSerialVerifyData_DefValueAlways },
        { "no", eSerialVerifyData_No },
        { "sometimes", eSerialVerifyData_Yes },
    };
    // The older variable is lenient: "sometimes" is no known word and gives the built-in Yes,
    // while the same word in the parameter variable makes the next test's call throw.
    for (const SCase& c : cases) {
        // The last argument 1 makes setenv replace the value of the round before.
        setenv("SERIAL_VERIFY_DATA_READ", c.value, 1);
        EXPECT_EQ(CObjectIStream::x_GetVerifyDataDefault(), c.verify) << c.value;
    }
    unsetenv("SERIAL_VERIFY_DATA_READ");
}

TEST(IStreamSettings, UnknownParameterWordFails)
{
    setenv("VORN_CONFIG__SERIAL__VERIFY_DATA_READ", "sometimes", 1);
    try {
        CObjectIStream::x_GetVerifyDataDefault();
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_NE(std::string(e.what()).find("Can not initialize enum from string: "),
                  std::string::npos) << e.what();
    }
    unsetenv("VORN_CONFIG__SERIAL__VERIFY_DATA_READ");
    // The failed attempt leaves nothing behind: with the variable gone the default resolves to Yes
    // again.
    EXPECT_EQ(CObjectIStream::x_GetVerifyDataDefault(), eSerialVerifyData_Yes);
}

TEST(IStreamSettings, ThreadValuesAndStreamSetters)
{
    // Yes is not sticky, so the Default set below replaces it and the result returns to No. Each
    // stream is built after the change it is meant to show.
    CObjectIStream::SetSkipUnknownThread(eSerialSkipUnknown_Yes);
    {
        CLogIStream in;
        EXPECT_EQ(in.UpdateSkipUnknownMembers(), eSerialSkipUnknown_Yes);
    }
    CObjectIStream::SetSkipUnknownThread(eSerialSkipUnknown_Default);
    {
        CLogIStream in;
        EXPECT_EQ(in.UpdateSkipUnknownMembers(), eSerialSkipUnknown_No);
    }
    // Always is sticky: the stream built from it ignores its own setter, and this thread keeps the
    // value from here on.
    CObjectIStream::SetSkipUnknownVariantsThread(eSerialSkipUnknown_Always);
    {
        CLogIStream in;
        in.SetSkipUnknownVariants(eSerialSkipUnknown_No);   // sticky
        EXPECT_EQ(in.GetSkipUnknownVariants(), eSerialSkipUnknown_Always);
    }
    // a sticky thread value refuses a later thread setter
    CObjectIStream::SetSkipUnknownVariantsThread(eSerialSkipUnknown_No);
    EXPECT_EQ(CObjectIStream::x_GetSkipUnknownVariantsDefault(), eSerialSkipUnknown_Always);

    CLogIStream in;
    // Never is sticky on the stream as well, so the Yes after it has no effect.
    in.SetVerifyData(eSerialVerifyData_Never);
    in.SetVerifyData(eSerialVerifyData_Yes);
    EXPECT_EQ(in.GetVerifyData(), eSerialVerifyData_Never);
}

TEST(IStreamSettings, BadCharacterReport)
{
    {
        CDiagCapture capture(eDiag_Info);
        EXPECT_EQ(ReplaceVisibleChar('\x07', eFNP_ReplaceAndWarn, 0, ""), '#');
        capture.ExpectOne(eDiag_Error, 803, 7, "Bad char [0x7] in string");
    }
    {
        CDiagCapture capture(eDiag_Info);
        // These two modes replace without posting; even eFNP_Allow gives '#' when the function is
        // called directly.
        EXPECT_EQ(ReplaceVisibleChar('\xC3', eFNP_Replace, 0, ""), '#');
        EXPECT_EQ(ReplaceVisibleChar('\xC3', eFNP_Allow, 0, ""), '#');
        EXPECT_TRUE(capture.Posted().empty());
    }
    CLogIStream in;
    // The frame gives the stream a stack trace for the messages below; it is popped at the end to
    // keep the stack balanced.
    in.PushFrame(CObjectStackFrame::eFrameNamed, GetPointTypeInfo());
    // As a signed char this byte is negative, yet it must print as 0xFF without sign extension.
    EXPECT_SERIAL_ERROR(ReplaceVisibleChar('\xFF', eFNP_Throw, &in, "context"),
                        "Bad char [0xFF] in string at byte 0\ncontext");
    // abort is refused: one bad byte must not end the process
    EXPECT_SERIAL_ERROR(ReplaceVisibleChar('\x01', eFNP_Abort, &in, ""),
                        "Bad char [0x1] in string at byte 0");
    try {
        ReplaceVisibleChar('\x01', eFNP_Throw, &in, "");
    } catch (const CSerialException& e) {
        // The extra 1 takes in the newline that parts the stack trace from the rest of the
        // message.
        EXPECT_EQ(e.GetMsg().substr(0, in.GetStackTrace().size() + 1),
                  in.GetStackTrace() + "\n");
    }
    in.PopFrame();
}

TEST(IStreamSettings, StickyProcessValue)
{
    // Always sticks at process level, so neither the second process setter nor the thread setter
    // can lower it to No.
    CObjectIStream::SetVerifyDataGlobal(eSerialVerifyData_Always);
    CObjectIStream::SetVerifyDataGlobal(eSerialVerifyData_No);
    CObjectIStream::SetVerifyDataThread(eSerialVerifyData_No);
    CLogIStream in;
    EXPECT_EQ(in.GetVerifyData(), eSerialVerifyData_Always);
}
