// Write-side settings of the output streams.  The settings are
// process-wide: each test runs in a process of its own.

#include "serial_test_util.hpp"
#include "../../corelib/test/diag_test_util.hpp"
#include <cstdlib>
#include <thread>

using namespace vorn;
using namespace vorn_test;

TEST(OStreamSettings, DefaultsWithoutConfiguration)
{
    unsetenv("SERIAL_VERIFY_DATA_WRITE");
    CLogOStream out;
    EXPECT_EQ(out.GetVerifyData(), eSerialVerifyData_Yes);
    EXPECT_EQ(out.GetFixNonPrint(), eFNP_ReplaceAndWarn);
    EXPECT_TRUE(out.GetFastWriteDouble());
}

TEST(OStreamSettings, OlderEnvironmentVariable)
{
    setenv("SERIAL_VERIFY_DATA_WRITE", "defvalue", 1);
    EXPECT_EQ(CObjectOStream::x_GetVerifyDataDefault(), eSerialVerifyData_DefValue);
    setenv("SERIAL_VERIFY_DATA_WRITE", "maybe", 1);
    EXPECT_EQ(CObjectOStream::x_GetVerifyDataDefault(), eSerialVerifyData_Yes);
    unsetenv("SERIAL_VERIFY_DATA_WRITE");
}

TEST(OStreamSettings, FastWriteDoubleSwitchedOff)
{
    for (const char* word : {"0", "false"}) {
        setenv("VORN_CONFIG__SERIAL__FASTWRITEDOUBLE", word, 1);
        CLogOStream out;
        EXPECT_FALSE(out.GetFastWriteDouble()) << word;
    }
    unsetenv("VORN_CONFIG__SERIAL__FASTWRITEDOUBLE");
}

TEST(OStreamSettings, GlobalDisablingWarnsOnceAndNeverSticks)
{
    CDiagCapture capture(eDiag_Info);
    CObjectOStream::SetVerifyDataGlobal(eSerialVerifyData_No);
    CObjectOStream::SetVerifyDataGlobal(eSerialVerifyData_Never);
    CObjectOStream::SetVerifyDataGlobal(eSerialVerifyData_Yes);
    capture.ExpectOne(eDiag_Warning, 802, 3,
                      "CObjectOStream::SetVerifyDataGlobal: data verification disabled");
    CLogOStream out;
    EXPECT_EQ(out.GetVerifyData(), eSerialVerifyData_Never);
}

TEST(OStreamSettings, ThreadValueKeepsItsThreadVerifying)
{
    ESerialVerifyData other = eSerialVerifyData_Default;
    CObjectOStream::SetVerifyDataThread(eSerialVerifyData_Always);
    std::thread t([&] {
        CLogOStream out;
        other = out.GetVerifyData();
    });
    t.join();
    EXPECT_EQ(other, eSerialVerifyData_Yes);
    CLogOStream out;
    out.SetVerifyData(eSerialVerifyData_No);
    EXPECT_EQ(out.GetVerifyData(), eSerialVerifyData_Always);
    CObjectOStream::SetVerifyDataThread(eSerialVerifyData_No);
    EXPECT_EQ(CObjectOStream::x_GetVerifyDataDefault(), eSerialVerifyData_Always);
}

TEST(OStreamSettings, StreamDefaultReResolves)
{
    CDiagCapture capture(eDiag_Info);
    setenv("SERIAL_VERIFY_DATA_WRITE", "no", 1);
    CLogOStream out;      // built while "no" was in force: no post for that
    out.SetVerifyData(eSerialVerifyData_Yes);
    out.SetVerifyData(eSerialVerifyData_Default);
    EXPECT_EQ(out.GetVerifyData(), eSerialVerifyData_No);
    out.SetVerifyData(eSerialVerifyData_Yes);
    out.SetVerifyData(eSerialVerifyData_No);
    capture.ExpectOne(eDiag_Info, 802, 1,
                      "CObjectOStream::SetVerifyData: data verification disabled");
    unsetenv("SERIAL_VERIFY_DATA_WRITE");
}
