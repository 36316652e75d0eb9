// OID bit sets: special and explicit states, searching, set operations.

#include "seqdboidlist.hpp"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Checks OID bit sets by building small ones, running one operation and listing the members that
// result. s_Explicit makes a set with individual bits, s_Special one whose state alone says that
// its range is full or empty. s_Members reads either kind back through CheckOrFindBit, so most
// expectations depend on that search being right. Intersections and unions change the left set in
// place, so each case in the tables builds its own sets.
typedef CSeqDB_BitSet TSet;

CRef<TSet> s_Explicit(std::uint64_t start, std::uint64_t end, std::vector<std::uint64_t> members)
{
    CRef<TSet> set(new TSet(start, end));
    for (std::uint64_t m : members)
        set->SetBit(m);
    return set;
}

CRef<TSet> s_Special(std::uint64_t start, std::uint64_t end, TSet::ESpecialState state)
{
    return CRef<TSet>(new TSet(start, end, state));
}

// Members found by searching from 0 up to `limit`.
std::vector<std::uint64_t> s_Members(const TSet& set, std::uint64_t limit = 1000)
{
    std::vector<std::uint64_t> out;
    // CheckOrFindBit moves `i` forward to the member it finds, and ++i steps past it. For {3, 70}
    // the search goes 0 to 3, then 4 to 70, then fails at 71.
    for (std::uint64_t i = 0; i < limit && set.CheckOrFindBit(i); ++i)
        out.push_back(i);
    return out;
}

std::vector<std::uint64_t> s_Range(std::uint64_t a, std::uint64_t b)
{
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = a; i < b; ++i)
        out.push_back(i);
    return out;
}

}  // namespace

TEST(SeqDBBitSet, SearchAndBits)
{
    std::uint64_t i = 5;
    EXPECT_TRUE(s_Explicit(10, 20, {12})->CheckOrFindBit(i));
    EXPECT_EQ(12u, i);
    i = 5;
    EXPECT_FALSE(s_Explicit(10, 20, {})->CheckOrFindBit(i));
    // A failed search may move the index too, here up to the start of the range, so its value
    // counts as a member only when the call returns true.
    EXPECT_EQ(10u, i);
    CRef<TSet> full = s_Special(10, 20, TSet::eRangeFull);
    // The end of a range is exclusive: 19 is the last member of [10, 20).
    i = 20;
    EXPECT_FALSE(full->CheckOrFindBit(i));
    i = 3;
    EXPECT_TRUE(full->CheckOrFindBit(i));
    EXPECT_EQ(10u, i);
    EXPECT_FALSE(full->GetBit(20));
    EXPECT_TRUE(full->GetBit(19));
    // Past a run of zero bytes in one step; members in the last byte only.
    EXPECT_EQ((std::vector<std::uint64_t>{3, 70}), s_Members(*s_Explicit(0, 71, {3, 70})));

    CRef<TSet> ranged = s_Explicit(0, 50, {});
    ranged->AssignBitRange(3, 40, true);
    EXPECT_EQ(s_Range(3, 40), s_Members(*ranged));
    // Starts and ends inside a byte with whole bytes between, so the neighbours 3, 4, 38 and 39
    // must survive.
    ranged->AssignBitRange(5, 38, false);
    EXPECT_EQ((std::vector<std::uint64_t>{3, 4, 38, 39}), s_Members(*ranged));

    // The highest bit of a byte is the lowest OID: 0xA0 is 1010 0000, giving 0 and 2. OIDs beyond
    // the supplied byte are absent.
    const char one[] = {char(0xA0)};
    EXPECT_EQ((std::vector<std::uint64_t>{0, 2}), s_Members(TSet(0, 20, one, one + 1)));
    // 0x80 gives OID 0, and 0x10 in the third byte gives 16 + 3 = 19.
    const char four[] = {char(0x80), 0, char(0x10), char(0xFF)};
    // Three bytes cover [0, 20): the fourth is not copied.
    EXPECT_EQ((std::vector<std::uint64_t>{0, 19}), s_Members(TSet(0, 20, four, four + 4)));
    TSet big(0, 32, four, four + 4);
    // With 32 OIDs the fourth byte counts as well: 0, 19 and the eight from 24 to 31 make 10.
    EXPECT_EQ(10u, s_Members(big).size());
}

TEST(SeqDBBitSet, Intersections)
{
    const struct {
        CRef<TSet>                 a, b;
        std::vector<std::uint64_t> members;
    } cases[] = {
        {s_Special(0, 100, TSet::eRangeFull), s_Special(50, 150, TSet::eRangeFull), s_Range(50, 100)},
        {s_Special(0, 100, TSet::eRangeFull), s_Special(100, 150, TSet::eRangeFull), {}},
        {s_Explicit(0, 16, {1, 9}), s_Special(5, 16, TSet::eRangeFull), {9}},
        {s_Special(5, 16, TSet::eRangeFull), s_Explicit(0, 16, {1, 9}), {9}},
        {s_Explicit(0, 100, {10, 60}), s_Explicit(50, 100, {70}), {}},
        {s_Explicit(0, 100, {10, 60, 70}), s_Explicit(50, 100, {70}), {70}},
        {s_Explicit(0, 40, {1, 33}), s_Explicit(0, 40, {33, 34}), {33}},
        {s_Explicit(0, 40, {1}), s_Special(0, 40, TSet::eRangeEmpty), {}},
        {s_Special(0, 40, TSet::eRangeEmpty), s_Explicit(0, 40, {1}), {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The flag alternates between cases, and the expected members do not depend on it.
        c.a->IntersectWith(*c.b, n % 2 == 0);
        EXPECT_EQ(c.members, s_Members(*c.a)) << "case " << n;
        ++n;
    }
}

TEST(SeqDBBitSet, Unions)
{
    const struct {
        CRef<TSet>                 a, b;
        std::vector<std::uint64_t> members;
    } cases[] = {
        {s_Special(0, 10, TSet::eRangeEmpty), s_Explicit(0, 10, {3}), {3}},
        {s_Special(0, 10, TSet::eRangeFull), s_Explicit(2, 5, {3}), s_Range(0, 10)},
        {s_Explicit(2, 5, {3}), s_Special(0, 10, TSet::eRangeFull), s_Range(0, 10)},
        {s_Explicit(0, 8, {1}), s_Special(4, 20, TSet::eRangeFull), [] {
             std::vector<std::uint64_t> m = s_Range(4, 20);
             m.insert(m.begin(), 1);
             return m;
         }()},
        {s_Explicit(10, 20, {11}), s_Explicit(0, 12, {2}), {2, 11}},
        {s_Explicit(0, 10, {5}), s_Special(0, 10, TSet::eRangeEmpty), {5}},
    };
    int n = 0;
    for (const auto& c : cases) {
        c.a->UnionWith(*c.b, n % 2 == 1);
        EXPECT_EQ(c.members, s_Members(*c.a)) << "case " << n;
        ++n;
    }
    // Normalizing keeps the members and makes bits of them.
    CRef<TSet> full = s_Special(3, 9, TSet::eRangeFull);
    full->Normalize();
    // Without 4 the members no longer fill [3, 9), which the full state could not express.
    full->ClearBit(4);
    EXPECT_EQ((std::vector<std::uint64_t>{3, 5, 6, 7, 8}), s_Members(*full));
}
