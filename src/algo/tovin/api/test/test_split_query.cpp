// The split decision and chunk geometry; the profile search is never split.

#include <algo/tovin/api/split_query.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;
using namespace vorn::tovin;

namespace {

// Sets or clears the two variables for one test and restores them after.
struct SEnv {
    // A null argument clears the variable instead of setting it, so a test that asks for the
    // defaults does not depend on the caller's environment.
    SEnv(const char* chunk, const char* overlap)
    {
        Set("CHUNK_SIZE", chunk);
        Set("OVERLAP_CHUNK_SIZE", overlap);
    }
    // Both variables end up unset, so the next SEnv in the same test starts without them.
    ~SEnv()
    {
        unsetenv("CHUNK_SIZE");
        unsetenv("OVERLAP_CHUNK_SIZE");
    }
    static void Set(const char* name, const char* value)
    {
        // The final 1 makes setenv overwrite a value that is already there.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
};

}  // namespace

TEST(SplitQuery, ProgramsThatAreNeverSplit)
{
    // With chunks of 300 and a length of 1000000 a split would give thousands of chunks, so the
    // single chunk expected below can only come from the program type.
    SEnv env("300", "10");
    for (ETovinProgramType p : {eProgRpsTovin, eProgRpsTtovinn, eProgPhiTovinp, eProgPhiTovinn,
                                eProgMapping}) {
        size_t chunk = 300;
        EXPECT_FALSE(SplitQuery_ShouldSplit(p, chunk, 1000000, 1)) << p;
        EXPECT_EQ(1u, SplitQuery_CalculateNumChunks(p, &chunk, 1000000, 1)) << p;
        EXPECT_EQ(300u, chunk) << p;
    }
    // The last argument decides for eProgTovinx: 2 forbids the split and 1 allows it, while
    // eProgTtovinx is split even with 5.
    EXPECT_FALSE(SplitQuery_ShouldSplit(eProgTovinx, 0, 0, 2));
    EXPECT_TRUE(SplitQuery_ShouldSplit(eProgTovinx, 0, 0, 1));
    EXPECT_TRUE(SplitQuery_ShouldSplit(eProgTtovinx, 0, 0, 5));
}

TEST(SplitQuery, ChunkSizeAndOverlap)
{
    {
        // The defaults for eTovinx and eProgTovinx are whole codons: 10002 is 3 * 3334 and 297 is
        // 3 * 99.
        SEnv env(nullptr, nullptr);
        EXPECT_EQ(10000u, SplitQuery_GetChunkSize(eRPSTovin));
        EXPECT_EQ(1000000u, SplitQuery_GetChunkSize(eTovinn));
        EXPECT_EQ(10002u, SplitQuery_GetChunkSize(eTovinx));
        EXPECT_EQ(5000000u, SplitQuery_GetChunkSize(eMapper));
        EXPECT_EQ(10000u, SplitQuery_GetChunkSize(eTovinNotSet));
        EXPECT_EQ(297u, SplitQuery_GetOverlapChunkSize(eProgTovinx));
        EXPECT_EQ(100u, SplitQuery_GetOverlapChunkSize(eProgTovinp));
    }
    {
        // A value of nothing but blanks counts as unset, so the defaults come back.
        SEnv env("  ", "\t");
        EXPECT_EQ(20000u, SplitQuery_GetChunkSize(eTTovinn));
        EXPECT_EQ(100u, SplitQuery_GetOverlapChunkSize(eProgTovinn));
    }
    {
        SEnv env("10000", "42");
        // 10000 leaves a remainder of 1 when divided by 3, which eTovinx refuses; eRPSTTovinn
        // takes the same value unchanged.
        EXPECT_THROW(SplitQuery_GetChunkSize(eTovinx), CTovinException);
        EXPECT_EQ(10000u, SplitQuery_GetChunkSize(eRPSTTovinn));
        EXPECT_EQ(42u, SplitQuery_GetOverlapChunkSize(eProgTovinx));
    }
    {
        // A negative number wraps to the largest size_t instead of failing, while text that is no
        // number throws.
        SEnv env("-1", "x");
        EXPECT_EQ(SIZE_MAX, SplitQuery_GetChunkSize(eTovinp));
        EXPECT_ANY_THROW(SplitQuery_GetOverlapChunkSize(eProgTovinp));
    }
}

TEST(SplitQuery, NumberOfChunks)
{
    struct SCase {
        ETovinProgramType program;
        const char*       overlap;   // null: the default
        size_t            chunk, length;
        uint32_t          chunks;
        size_t            chunk_after;
    };
    // First row: each chunk advances 100 - 10 = 90, 250 / 90 gives 2 chunks, and (250 + 10) / 2 +
    // 1 = 131. Last row: 10001 drops to 9999, the advance is 9999 - 297 = 9702, and 40000 / 9702
    // gives 4.
    const SCase cases[] = {
        {eProgTovinn, "10", 100, 250, 2, 131},           // evened out, then one more
        {eProgTovinn, "10", 100, 180, 2, 96},            // 190 / 2, and one more
        {eProgTovinn, nullptr, 1, 5000, 1, 5000},         // overlap not below the chunk
        {eProgTovinn, nullptr, 1000, 1500, 1, 1500},      // one chunk long
        {eProgTovinp, nullptr, SIZE_MAX, 5000, 1, 5000},  // negative CHUNK_SIZE
        {eProgTovinx, nullptr, 10001, 40000, 4, 9999},    // lowered to codons, kept
    };
    for (const SCase& c : cases) {
        SEnv env(nullptr, c.overlap);
        // The call rewrites the chunk size through its pointer, so it gets a copy of the table's
        // constant value.
        size_t chunk = c.chunk;
        EXPECT_EQ(c.chunks, SplitQuery_CalculateNumChunks(c.program, &chunk, c.length, 1))
            << c.chunk << " " << c.length;
        EXPECT_EQ(c.chunk_after, chunk) << c.chunk << " " << c.length;
    }
}
