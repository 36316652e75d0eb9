// The isolation-source fixes read from "isolation_sources.txt".

#include "source_table_test.hpp"

#include <objects/seqfeat/SubSource.hpp>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Feeds a small tab-separated isolation-source table to the lookups and checks what they answer.
// The static holds the result of the load, so the table is supplied once and later calls get the
// same record. A test calls this before its first lookup, because the lookup in the lambda has to
// run while the file is in place.
const source_table_test::SFirstLoad& s_Load(void)
{
    static const source_table_test::SFirstLoad s_Loaded = source_table_test::Load(
        {{"isolation_sources.txt",
          "Pond Water\tpond water\textra\n"
          "short line\n"
          "POND WATER\tpond-water\n"
          "\tempty key\n"
          "Sea Floor\t\n"}},
        [] { CSubSource::FixIsolationSourceCapitalization("x"); });
    return s_Loaded;
}

} // namespace

TEST(IsolationSourcesFile, ReadsTheFileAlone)
{
    const source_table_test::SFirstLoad& load = s_Load();
    source_table_test::ExpectLogLine(load, "Reading from " + load.dir +
                                     "/isolation_sources.txt for isolation sources");
    // a later line with the same key in another case replaces the value
    EXPECT_EQ(CSubSource::FixIsolationSourceCapitalization("pond water"), "pond-water");
    // The tissue-type fix is expected to answer from the same table.
    EXPECT_EQ(CSubSource::FixTissueTypeCapitalization("POND water"), "pond-water");
    // A key with an empty value gives the empty text, not the input back.
    EXPECT_EQ(CSubSource::FixIsolationSourceCapitalization("sea floor"), "");
    EXPECT_EQ(CSubSource::FixIsolationSourceCapitalization(""), "empty key");
    EXPECT_EQ(CSubSource::FixIsolationSourceCapitalization("short line"), "short line");
    // no built-in line is mixed in
    EXPECT_EQ(CSubSource::FixIsolationSourceCapitalization("BLOOD"), "BLOOD");
}
