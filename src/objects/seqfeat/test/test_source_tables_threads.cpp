// The source tables (isolation sources, cell lines, institution codes and
// the latitude-longitude maps) first used from many threads at once: each
// is loaded once and every thread reads the same answers; meant for the
// ThreadSanitizer build as much as for the others.

#include "../../../corelib/test/diag_test_util.hpp"

#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <util/util_misc.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

TEST(SourceTablesThreads, LoadedOnceForAll)
{
    VORN_PARAM_TYPE(VORN, DataPath)::SetDefault("");
    VORN_PARAM_TYPE(VORN, Data)::SetDefault("");
    vorn_test::CDiagCapture capture;
    const int kThreads = 8;
    std::vector<std::string> answers(kThreads);
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
                std::this_thread::yield();
            }
            std::string lat_lon = "10.00 S 60.00 E";
            CSubSource::ELatLonCountryErr error;
            answers[t] = CSubSource::FixIsolationSourceCapitalization("BLOOD") + "|" +
                CSubSource::CheckCellLine("C13", "Homo sapiens") + "|" +
                COrgMod::GetInstitutionFullName("AM") + "|" +
                CSubSource::ValidateLatLonCountry("Brazil", lat_lon, true, error) + "|" +
                lat_lon;
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_NE(answers[0].find("blood|The International"), std::string::npos);
    EXPECT_NE(answers[0].find("|Australian Museum|Longitude should be set to W"),
              std::string::npos);
    for (const std::string& answer : answers) {
        EXPECT_EQ(answer, answers[0]);
    }
    int fallbacks = 0;
    for (const auto& post : capture.Posts()) {
        fallbacks += post.text.compare(0, 34, "Falling back on built-in data for ") == 0;
    }
    // isolation sources, institution codes, land and water
    EXPECT_EQ(fallbacks, 4);
}
