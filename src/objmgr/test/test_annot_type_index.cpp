// Annotation type slots: ranges per kind, the slot of every subtype, and
// the tables built once when many threads ask first.

#include <objmgr/impl/annot_type_index.hpp>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

typedef CAnnotType_Index::TIndexRange TRange;

// A subtype wins over feat_type, so a call never sets both. kAnySubtype, not 0, means no subtype,
// since 0 is a real subtype with a slot of its own.
SAnnotTypeSelector s_Sel(Uint1 annot, Uint1 feat_type = 0,
                         Uint2 subtype = SAnnotTypeSelector::kAnySubtype)
{
    SAnnotTypeSelector sel(annot);
    if (subtype != SAnnotTypeSelector::kAnySubtype) {
        sel.SetFeatSubtype(subtype);
    }
    else if (feat_type != 0) {
        sel.SetFeatType(feat_type);
    }
    return sel;
}

TEST(AnnotTypeIndex, RangesOfKinds)
{
    // Ranges are half-open: slots 0, 1 and 2 belong to alignments, graphs and seq-tables, and
    // features fill 3 to 108, one slot for each subtype from 0 to 105 (3 + 106 = 109). A kind
    // without slots, or a type or subtype past the last, gives the empty range 0, 0.
    struct {
        const char* name;
        SAnnotTypeSelector sel;
        TRange range;
    } cases[] = {
        {"any annotation", s_Sel(0), TRange(0, 109)},
        {"all features", s_Sel(1), TRange(3, 109)},
        {"alignments", s_Sel(2), TRange(0, 1)},
        {"graphs", s_Sel(3), TRange(1, 2)},
        {"ids", s_Sel(4), TRange(0, 0)},
        {"locs", s_Sel(5), TRange(0, 0)},
        {"seq-tables", s_Sel(6), TRange(2, 3)},
        {"annotation type past the last", s_Sel(7), TRange(0, 0)},
        {"feature type past the last", s_Sel(1, 23), TRange(0, 0)},
        {"subtype 0 takes the first feature slot", s_Sel(1, 0, 0), TRange(3, 4)},
        {"subtype past the last", s_Sel(1, 0, 106), TRange(0, 0)},
        {"gene type is the gene subtype alone", s_Sel(1, 1), TRange(4, 5)},
        {"RNA type: ten subtypes", s_Sel(1, 5), TRange(13, 23)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CAnnotType_Index::GetIndexRange(c.sel), c.range) << c.name;
    }
}

TEST(AnnotTypeIndex, EverySubtypeInsideItsType)
{
    std::vector<int> seen(CAnnotType_Index::kAnnotIndex_size, 0);
    for (unsigned int s = 0; s <= CAnnotType_Index::kFeatSubtype_max; ++s) {
        SCOPED_TRACE(s);
        size_t slot = CAnnotType_Index::GetSubtypeIndex(s);
        ASSERT_GE(slot, 3u);
        ASSERT_LT(slot, 109u);
        ++seen[slot];
        EXPECT_EQ(CAnnotType_Index::GetSubtypeForIndex(slot), s);
        SAnnotTypeSelector back = CAnnotType_Index::GetTypeSelector(slot);
        EXPECT_EQ(back.GetFeatSubtype(), s);
        EXPECT_EQ(back.GetAnnotType(), 1);
        // Subtype 0 comes back with feature type 0, for which s_Sel sets no type, so slot 3 is
        // checked against the range of all features.
        TRange type_range = CAnnotType_Index::GetIndexRange(s_Sel(1, back.GetFeatType()));
        EXPECT_LE(type_range.first, slot);
        EXPECT_LT(slot, type_range.second);
    }
    // With 106 subtypes for 106 slots, a slot shared by two subtypes would count 2 here and leave
    // another at 0.
    for (size_t slot = 3; slot < 109; ++slot) {
        EXPECT_EQ(seen[slot], 1) << slot;
    }
    // A subtype out of range gets 0, which lies below the feature slots.
    EXPECT_EQ(CAnnotType_Index::GetSubtypeIndex(255), 0u);
}

TEST(AnnotTypeIndex, SelectorsOfSlots)
{
    // Slot 200, past the end, gets the same answer as slot 3: a feature of subtype 0.
    struct {
        size_t slot;
        Uint1 annot_type;
        Uint2 subtype;
    } cases[] = {
        {0, 2, SAnnotTypeSelector::kAnySubtype},
        {1, 3, SAnnotTypeSelector::kAnySubtype},
        {2, 6, SAnnotTypeSelector::kAnySubtype},
        {3, 1, 0},
        {200, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        SAnnotTypeSelector sel = CAnnotType_Index::GetTypeSelector(c.slot);
        EXPECT_EQ(sel.GetAnnotType(), c.annot_type);
        EXPECT_EQ(sel.GetFeatSubtype(), c.subtype);
        EXPECT_EQ(sel.GetFeatType(), 0);
    }
}

// Runs in its own process under the test driver, so the threads race for
// the first build of the tables.
TEST(AnnotTypeIndex, FirstUseFromManyThreads)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element without a lock.
    std::vector<size_t> slots(8);
    for (size_t i = 0; i < slots.size(); ++i) {
        threads.emplace_back([&slots, i] {
            slots[i] = CAnnotType_Index::GetSubtypeIndex(94) +
                CAnnotType_Index::GetIndexRange(s_Sel(0)).second;
        });
    }
    // The slots may be read only after the joins, and a std::thread must be joined before it is
    // destroyed.
    for (std::thread& t : threads) {
        t.join();
    }
    size_t expected = CAnnotType_Index::GetSubtypeIndex(94) + 109;
    for (size_t s : slots) {
        EXPECT_EQ(s, expected);
    }
}

} // namespace
