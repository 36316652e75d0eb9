// The isolation-source fixes without a data file: the built-in lines.

#include "source_table_test.hpp"

#include <objects/seqfeat/SubSource.hpp>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks the capitalization fixes for isolation sources. The static local performs the load once,
// on the first call, using a fix of "x" to trigger it, and keeps the result for the log check. The
// test asks for it before trying its cases.
const source_table_test::SFirstLoad& s_Load(void)
{
    static const source_table_test::SFirstLoad s_Loaded = source_table_test::Load(
        {}, [] { CSubSource::FixIsolationSourceCapitalization("x"); });
    return s_Loaded;
}

} // namespace

TEST(IsolationSourcesBuiltin, FallsBackWithItsLogLine)
{
    source_table_test::ExpectLogLine(s_Load(),
                                     "Falling back on built-in data for isolation sources");
    struct { const char* value; const char* fixed; } cases[] = {
        {"blood", "blood"}, {"BLOOD", "blood"}, {"bovine (FECES)", "bovine feces"},
        {"Rock Pool", "Rock Pool"}, {"MALE", "male"}, {"Larva", "larva"},
        {"LYMPHOCYTE", "lymphocyte"}, {"Cattle", "cattle"},
    };
    // Both entry points must agree, FixCapitalization with 28 and the direct call. "bovine
    // (FECES)" loses its parentheses as well as its capitals.
    for (const auto& c : cases) {
        EXPECT_EQ(CSubSource::FixIsolationSourceCapitalization(c.value), c.fixed) << c.value;
        EXPECT_EQ(CSubSource::FixCapitalization(28, c.value), c.fixed) << c.value;
    }
    EXPECT_EQ(CSubSource::FixCapitalization(10, "WOUND"), "wound");
}
