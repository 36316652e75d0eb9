// The configuration switch of delayed member reading, decided once per
// process: this file runs in a process of its own.

#include "serial_test_util.hpp"

#include <cstdlib>

using namespace vorn;
using namespace vorn_test;

TEST(DelayBuffers, EnvironmentSwitchesThemOff)
{
    setenv("SERIAL_DISABLE_DELAY_BUFFERS", "yes", 1);
    auto c = std::unique_ptr<CClassTypeInfo>(new CClassTypeInfo(
        sizeof(SPoint), "Delayed", static_cast<const void*>(0), &s_CreatePoint,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    CMemberInfo* m = c->AddMember("x", MemberOffset(offsetof(SPoint, x)),
                                  CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    m->SetDelayBuffer(reinterpret_cast<CDelayBuffer*>(offsetof(SPoint, y)));
    EXPECT_FALSE(m->CanBeDelayed());
    EXPECT_FALSE(EnabledDelayBuffers());
    // decided once: a later change of the environment is not seen
    setenv("SERIAL_DISABLE_DELAY_BUFFERS", "0", 1);
    EXPECT_FALSE(EnabledDelayBuffers());
}
