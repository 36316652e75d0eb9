// Ownership of the engine records of one search, and the index slots
// that a search without an index calls for nothing.

#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/tovin_dbindex.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// Follows an engine record through its wrapper to see when it is freed, then checks exception
// texts and the index callbacks. This counter is shared by s_CountingFree and the ownership test,
// which zeroes it before use.
int s_Freed = 0;

TovinDiagnostics* s_CountingFree(TovinDiagnostics* d)
{
    ++s_Freed;
    return Tovin_DiagnosticsFree(d);
}

}  // namespace

TEST(SearchRecords, WrapperFreesOnceAndOnlyWithAFreeFunction)
{
    s_Freed = 0;
    // This record is on the stack, so its wrapper gets a null free function and must leave it
    // alone when it goes.
    TovinDiagnostics borrowed{};
    {
        CRef<CStructWrapper<TovinDiagnostics>> none(
            new CStructWrapper<TovinDiagnostics>(&borrowed, nullptr));
        EXPECT_EQ(&borrowed, none->GetPointer());
    }
    {
        SInternalData data;
        data.m_EngineDiagnostics.Reset(
            new CStructWrapper<TovinDiagnostics>(Tovin_DiagnosticsInit(), s_CountingFree));
        // Copying SInternalData shares the wrapper, not a new record. Emptying the original drops
        // one reference and the count stays 0; the copy leaving scope drops the last, and the
        // count becomes 1.
        CRef<SInternalData> copy(new SInternalData(data));
        data = SInternalData();
        EXPECT_EQ(0, s_Freed) << "a copy still holds the record";
        EXPECT_NE(nullptr, copy->m_EngineDiagnostics->GetPointer());
        EXPECT_EQ(nullptr, copy->m_QueryBlock);
        EXPECT_EQ(nullptr, copy->m_InterruptCallback);
        EXPECT_TRUE(copy->m_ProfileData.Empty());
    }
    EXPECT_EQ(1, s_Freed);

    const SDatabaseScanData scan;
    EXPECT_EQ(-1, scan.m_NoPatternMark);
    EXPECT_EQ(-1, scan.m_PatternHitsInDb);
}

TEST(SearchRecords, IndexExceptionCodes)
{
    // Indexed by the numeric error code, so the order must match the enum values 0 to 2.
    const char* texts[] = {"eIndexInitError", "inconsistent database", "eInvalid"};
    for (int code = 0; code < 3; ++code) {
        CIndexedDbException e(DIAG_COMPILE_INFO, nullptr, CIndexedDbException::EErrCode(code),
                              "m");
        EXPECT_STREQ(texts[code], e.GetErrCodeString());
    }
    EXPECT_STREQ("CIndexedDbException",
                 CIndexedDbException(DIAG_COMPILE_INFO, nullptr,
                                     CIndexedDbException::eIndexInitError, "m")
                     .GetType());
}

TEST(SearchRecords, IndexSlotsDoNothingWithoutAnIndex)
{
    // Clearing first keeps callbacks set elsewhere in the process from being run here. The null
    // arguments below are acceptable only because the empty slots do nothing with them.
    ClearDbIndexCallbacks();
    GetDbIndexSetUsingThreadsFn()(true);
    GetDbIndexSetNumThreadsFn()(4);
    GetDbIndexSetQueryInfoFn()(nullptr, CRef<CTovinSeqLocWrap>(new CTovinSeqLocWrap(nullptr)));
    GetDbIndexRunSearchFn()(nullptr, nullptr, nullptr);
    EXPECT_EQ(16u, MinIndexWordSize());
}
