// Entry points of the engine whose standard containers cannot grow: the
// caller gets the engine's out-of-memory status, never an exception.
#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_message.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_seqloc.hpp>
#include <algo/tovin/core/tovin_stat.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<bool> s_FailNew{false};

}  // namespace

// Every operator new of this program fails while s_FailNew is set.
void* operator new(std::size_t size)
{
    if (s_FailNew.load())
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Kept out of line: inlined beside a new-expression, the pair looks
// mismatched to the compiler.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace vorn;

namespace {

/// Runs `call` with operator new failing and answers its result.
template <class T>
T s_WithoutMemory(const std::function<T()>& call)
{
    s_FailNew = true;
    T result{};
    try {
        result = call();
    } catch (...) {
        s_FailNew = false;
        throw;
    }
    s_FailNew = false;
    return result;
}

TEST(EngineOutOfMemory, EntryPointsAnswerTheStatus)
{
    struct SCase {
        const char*              name;
        std::function<int()>     call;
        int                      status;
    };
    STovinFilterOptions* filter = nullptr;
    Tovin_Message* messages = nullptr;
    SegParameters* seg = SegParametersNewAa();
    const std::string residues(120, '\x05');
    TovinSeqLoc* seg_locs = nullptr;
    Tovin_KarlinBlk* kbp = Tovin_KarlinBlkNew();
    Tovin_KarlinBlk* ungapped = Tovin_KarlinBlkNew();
    ungapped->lambda = 1.28;
    ungapped->k = 0.46;
    ungapped->h = 0.85;
    Boolean round_down = false;
    const std::vector<SCase> cases = {
        {"filter string",
         [&] {
             STovinFilterOptionsFree(filter);
             filter = nullptr;
             return int(TovinFilteringOptionsFromString(eProgTovinp, "S 12 2.2 2.5", &filter,
                                                        &messages));
         },
         kTovinStatusOutOfMemory},
        {"low-complexity filter",
         [&] {
             return SeqBufferSeg(reinterpret_cast<const uint8_t*>(residues.data()),
                                 static_cast<int>(residues.size()), 0, seg, &seg_locs);
         },
         -1},
        {"nucleotide gapped statistics",
         [&] {
             return int(Tovin_KarlinBlkNuclGappedCalc(kbp, 5, 2, 1, -3, ungapped, &round_down,
                                                      &messages));
         },
         kTovinStatusOutOfMemory},
    };
    for (const SCase& c : cases) {
        int status = 0;
        EXPECT_NO_THROW(status = s_WithoutMemory<int>(c.call)) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        // With memory the same call succeeds.
        EXPECT_EQ(c.call(), 0) << c.name;
    }
    STovinFilterOptionsFree(filter);
    Tovin_MessageFree(messages);
    TovinSeqLocFree(seg_locs);
    SegParametersFree(seg);
    Tovin_KarlinBlkFree(kbp);
    Tovin_KarlinBlkFree(ungapped);
}

// A list of locations is left whole when there is no room to merge it.
TEST(EngineOutOfMemory, LocationListsStayWhole)
{
    for (const bool restrict : {false, true}) {
        TovinSeqLoc* head = nullptr;
        TovinSeqLocNew(&head, 50, 60);
        TovinSeqLocNew(&head, 10, 20);
        TovinSeqLocNew(&head, 15, 30);
        EXPECT_NO_THROW(s_WithoutMemory<bool>([&] {
            if (restrict)
                TovinSeqLoc_RestrictToInterval(&head, 12, 55);
            else
                TovinSeqLocCombine(&head, 0);
            return true;
        }));
        std::vector<std::pair<int, int>> ranges;
        for (const TovinSeqLoc* n = head; n; n = n->next_loc)
            ranges.emplace_back(n->seq_range->left, n->seq_range->right);
        const std::vector<std::pair<int, int>> whole = {{50, 60}, {10, 20}, {15, 30}};
        EXPECT_EQ(ranges, whole) << restrict;
        TovinSeqLocFree(head);
    }
}

}  // namespace
