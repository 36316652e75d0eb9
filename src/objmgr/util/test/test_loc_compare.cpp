// Location comparison: containment, identity, overlap and adjacency of
// location pairs, with synonyms that only the scope can relate.

#include "loc_test_util.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using namespace vorn::objects::sequence;

// The result is always read from the first location: eLocInsideOther means that `a` lies in `b`.
// Swapping the two turns inside into holds, as the paired rows show.
TEST(LocCompare, PairsByOverlap)
{
    SLocScope f;
    const ENa_strand M = eNa_strand_minus;
    // Ends are inclusive, so 10 to 20 and 21 to 30 share nothing, while 10 to 20 and 15 to 30
    // share 15 to 20. Containment needs each piece covered: 10 to 20 fits in 0 to 30 but 40 to 50
    // does not, which leaves just an overlap. A location without parts has no piece that could
    // stick out, so it lies inside any other here, and two of them are identical.
    struct {
        const char* what;
        TLoc a, b;
        ELocCompare result;
    } cases[] = {
        {"same", Int("lcl|A", 10, 20), Int("lcl|A", 10, 20), eLocIdentical},
        {"inside", Int("lcl|A", 10, 20), Int("lcl|A", 5, 30), eLocInsideOther},
        {"holds", Int("lcl|A", 5, 30), Int("lcl|A", 10, 20), eLocHoldsOther},
        {"overlapping", Int("lcl|A", 10, 20), Int("lcl|A", 15, 30), eLocOverlapping},
        {"disjoint", Int("lcl|A", 10, 20), Int("lcl|A", 21, 30), eLocDisjoint},
        {"other sequence", Int("lcl|A", 10, 20), Int("lcl|B", 10, 20), eLocDisjoint},
        {"two wholes", Whole("lcl|A"), Whole("lcl|A"), eLocIdentical},
        {"whole holds interval", Whole("lcl|A"), Int("lcl|A", 0, 9), eLocHoldsOther},
        {"synonyms in the scope", Int("lcl|S1", 10, 20), Int("gi|42", 5, 30), eLocInsideOther},
        {"two ids against one", Mix({Int("lcl|A", 0, 50), Int("lcl|B", 0, 9)}),
         Int("lcl|A", 10, 20), eLocHoldsOther},
        {"one id against two", Int("lcl|A", 10, 20),
         Mix({Int("lcl|A", 0, 50), Int("lcl|B", 0, 9)}), eLocInsideOther},
        // holding is decided before lying inside
        {"both hold", Mix({Int("lcl|A", 0, 9), Int("lcl|A", 2, 4)}), Int("lcl|A", 0, 9),
         eLocHoldsOther},
        {"no parts first", Null(), Int("lcl|A", 0, 9), eLocInsideOther},
        {"no parts second", Int("lcl|A", 0, 9), Null(), eLocHoldsOther},
        {"no parts both", Null(), Mix({}), eLocIdentical},
        {"strands do not matter", Int("lcl|A", 10, 20, M), Int("lcl|A", 10, 20), eLocIdentical},
        {"piece outside", Mix({Int("lcl|A", 10, 20), Int("lcl|A", 40, 50)}),
         Int("lcl|A", 0, 30), eLocOverlapping},
    };
    // Each pair runs twice, once without flags and once with fCmpOverlap, and must give the same
    // result. This ties the default of Compare to the overlap test; adjacency has to be asked for.
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, Compare(*c.a, *c.b, f.Scope())) << c.what;
        EXPECT_EQ(c.result, Compare(*c.a, *c.b, f.Scope(), fCmpOverlap)) << c.what;
    }
    // without the scope the two names are two sequences
    EXPECT_EQ(eLocDisjoint, Compare(*Int("lcl|S1", 10, 20), *Int("gi|42", 5, 30), nullptr));
}

// Two locations are adjacent when the last part of the first ends right before the first part of
// the second begins. The order of the arguments therefore matters: 21 to 30 followed by 10 to 20
// on the plus strand is disjoint.
TEST(LocCompare, Adjacency)
{
    SLocScope f;
    const ENa_strand P = eNa_strand_plus, M = eNa_strand_minus;
    // Without fCmpPositional the direction of the strand counts. On the minus strand 21 to 30 is
    // read downwards and ends at 21, and 10 to 20 begins at 20, so they abut. By position alone
    // the first ends at 30 and the second would have to begin at 31, so they do not.
    const int kBio = fCmpAdjacent, kPos = fCmpAdjacent | fCmpPositional;
    const int kBoth = fCmpAdjacent | fCmpOverlap;
    // In the row that is both, the last part of `a`, 40 to 49, abuts 50 to 59, while its first
    // part, 50 to 55, lies inside it. With no flag set nothing is tested, and even two equal
    // intervals come out as disjoint.
    struct {
        const char* what;
        TLoc a, b;
        int flags;
        ELocCompare result;
    } cases[] = {
        {"plus abutting", Int("lcl|A", 10, 20, P), Int("lcl|A", 21, 30, P), kBio, eLocAdjacent},
        {"with overlap test", Int("lcl|A", 10, 20, P), Int("lcl|A", 21, 30, P), kBoth,
         eLocAdjacent},
        {"gap of one", Int("lcl|A", 10, 20, P), Int("lcl|A", 22, 30, P), kBio, eLocDisjoint},
        {"wrong order", Int("lcl|A", 21, 30, P), Int("lcl|A", 10, 20, P), kBio, eLocDisjoint},
        {"minus biological", Int("lcl|A", 21, 30, M), Int("lcl|A", 10, 20, M), kBio,
         eLocAdjacent},
        {"minus positional", Int("lcl|A", 21, 30, M), Int("lcl|A", 10, 20, M), kPos,
         eLocDisjoint},
        {"mixed strands", Int("lcl|A", 10, 20, P), Int("lcl|A", 21, 30, M), kBio, eLocDisjoint},
        {"whole never adjacent", Whole("lcl|A"), Int("lcl|A", 0, 9), kBio, eLocDisjoint},
        {"other sequence", Int("lcl|A", 10, 20), Int("lcl|B", 21, 30), kBio, eLocDisjoint},
        {"synonyms", Int("lcl|S1", 10, 20), Int("gi|42", 21, 30), kBio, eLocAdjacent},
        {"last part ends where first begins",
         Mix({Int("lcl|A", 0, 5), Int("lcl|A", 40, 49)}),
         Mix({Int("lcl|A", 50, 59), Int("lcl|A", 70, 79)}), kBoth, eLocAdjacent},
        {"adjacent and overlapping",
         Mix({Int("lcl|A", 50, 55), Int("lcl|A", 40, 49)}),
         Mix({Int("lcl|A", 50, 59)}), kBoth, eLocAdjacentOverlapping},
        {"neither flag", Int("lcl|A", 10, 20), Int("lcl|A", 10, 20), 0, eLocDisjoint},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, Compare(*c.a, *c.b, f.Scope(), c.flags)) << c.what;
    }
    // adjacency asks for parts; a location without any is refused
    EXPECT_THROW(Compare(*Mix({}), *Int("lcl|A", 0, 9), f.Scope(), kBio), CSeqLocException);
}
