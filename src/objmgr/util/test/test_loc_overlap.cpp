// Overlap tests of the eight kinds: scores of location pairs on linear
// and circular sequences, and the refusals.

#include "loc_test_util.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using namespace vorn::objects::sequence;

namespace {

// Short names for the strands in the tables. An Int built without one has an unknown strand, which
// the tests below treat as a case of its own.
const ENa_strand P = eNa_strand_plus, M = eNa_strand_minus;

} // namespace

TEST(LocOverlap, ScoresOfEveryKind)
{
    SLocScope f;
    // Three blocks of 100 with gaps between them, used by the interval rows, where the inner block
    // ends have to agree.
    TLoc exons = Mix({Int("lcl|A", 0, 99), Int("lcl|A", 200, 299), Int("lcl|A", 400, 499)});
    struct {
        const char* what;
        TLoc a, b;
        EOverlapType type;
        // -1 means no overlap of the asked kind; otherwise lower is closer and 0 is a perfect
        // match. The extremes and within kinds add the distances between the ends: 100..199 with
        // 120..149 gives 20 + 50 = 70. The pair kind needs two parts that meet but scores by the
        // extremes too: 0..109 with 105..200 gives 105 + 91 = 196.
        Int8 score;
    } cases[] = {
        {"extremes overlap", Int("lcl|A", 100, 199), Int("lcl|A", 150, 249), eOverlapAnyExtremes, 100},
        {"second not within", Int("lcl|A", 100, 199), Int("lcl|A", 150, 249), eOverlapSecondWithin, -1},
        {"second within", Int("lcl|A", 100, 199), Int("lcl|A", 120, 149), eOverlapSecondWithin, 70},
        {"first not within", Int("lcl|A", 100, 199), Int("lcl|A", 120, 149), eOverlapFirstWithin, -1},
        {"first within", Int("lcl|A", 120, 149), Int("lcl|A", 100, 199), eOverlapFirstWithin, 70},
        {"disjoint extremes", Int("lcl|A", 0, 9), Int("lcl|A", 10, 19), eOverlapAnyExtremes, -1},
        // the gap between the parts counts for the extremes, not for pairs
        {"extremes across a gap", Mix({Int("lcl|A", 0, 9), Int("lcl|A", 100, 109)}),
         Int("lcl|A", 20, 30), eOverlapAnyExtremes, 99},
        {"no pair across a gap", Mix({Int("lcl|A", 0, 9), Int("lcl|A", 100, 109)}),
         Int("lcl|A", 20, 30), eOverlapAnyPair, -1},
        {"pair", Mix({Int("lcl|A", 0, 9), Int("lcl|A", 100, 109)}), Int("lcl|A", 105, 200),
         eOverlapAnyPair, 196},
        {"subset", Mix({Int("lcl|A", 0, 99), Int("lcl|A", 200, 299)}),
         Mix({Int("lcl|A", 10, 20), Int("lcl|A", 250, 260)}), eOverlapSecondSubset, 178},
        {"subset sticking out by one", Mix({Int("lcl|A", 0, 99), Int("lcl|A", 200, 299)}),
         Int("lcl|A", 10, 100), eOverlapSecondSubset, -1},
        {"first subset", Int("lcl|A", 10, 20), Int("lcl|A", 0, 99), eOverlapFirstSubset, 89},
        {"intervals line up", exons,
         Mix({Int("lcl|A", 50, 99), Int("lcl|A", 200, 299), Int("lcl|A", 400, 449)}),
         eOverlapSecondIntervals, 100},
        {"inner boundary differs", exons, Mix({Int("lcl|A", 50, 99), Int("lcl|A", 210, 299)}),
         eOverlapSecondIntervals, -1},
        {"intervals swapped", Mix({Int("lcl|A", 250, 299), Int("lcl|A", 400, 410)}), exons,
         eOverlapFirstIntervals, 239},
        {"intervals on minus", Mix({Int("lcl|A", 400, 499, M), Int("lcl|A", 200, 299, M)}),
         Mix({Int("lcl|A", 400, 449, M), Int("lcl|A", 250, 299, M)}), eOverlapSecondIntervals, 100},
        {"unknown kind", Int("lcl|A", 0, 9), Int("lcl|A", 0, 9), EOverlapType(8), -1},
        {"synonyms", Int("lcl|S1", 10, 20), Int("gi|42", 10, 20), eOverlapAnyExtremes, 0},
    };
    // The subset and interval kinds score the covering location's length less the other's, gaps
    // left out: 200 - 22 = 178 for the subset row, 300 - 61 = 239 for the swapped intervals.
    // Interval rows allow the outermost ends to fall short, as 50 for 0 does, but a start of 210
    // against 200 inside the chain gives -1.
    for (const auto& c : cases) {
        EXPECT_EQ(c.score, TestForOverlap64(*c.a, *c.b, c.type, kInvalidSeqPos, f.Scope()))
            << c.what;
    }
    // Same positions as the last row of the table, but without a scope the two names are not known
    // to be one sequence.
    EXPECT_EQ(-1, TestForOverlap64(*Int("lcl|S1", 10, 20), *Int("gi|42", 10, 20),
                                   eOverlapAnyExtremes, kInvalidSeqPos, nullptr));
}

TEST(LocOverlap, StrandsAndSequencesThatNeverMeet)
{
    SLocScope f;
    // Runs through the eight kinds, 0 to 7; the value 8 is the unknown kind in the table above.
    for (int type = 0; type < 8; ++type) {
        const EOverlapType t = EOverlapType(type);
        EXPECT_EQ(-1, TestForOverlap64(*Int("lcl|A", 100, 199, P), *Int("lcl|A", 100, 199, M), t,
                                       kInvalidSeqPos, f.Scope())) << type;
        // single mode settles definite strands without refusing
        EXPECT_EQ(-1, TestForOverlapEx(*Int("lcl|A", 100, 199, P), *Int("lcl|A", 100, 199, M), t,
                                       f.Scope(), fOvlRejectMultiStrand)) << type;
        // The reject flags look at each location by itself. Each of these lies on one sequence and
        // one strand, so the result is a plain -1 and no exception.
        EXPECT_EQ(-1, TestForOverlapEx(*Int("lcl|A", 0, 99), *Int("lcl|B", 0, 99), t, f.Scope(),
                                       fOvlRejectMultiSeq | fOvlRejectMultiStrand)) << type;
    }
    // unknown strand goes with plus and both-rev, not with minus
    EXPECT_EQ(0, TestForOverlap64(*Int("lcl|A", 0, 9), *Int("lcl|A", 0, 9, P), eOverlapAnyPair,
                                  kInvalidSeqPos, f.Scope()));
    // Identical positions score -1 here although the call above gives 0 for plus, so a caller that
    // leaves the strand unset gets no match on minus.
    EXPECT_EQ(-1, TestForOverlap64(*Int("lcl|A", 0, 9), *Int("lcl|A", 0, 9, M), eOverlapAnyPair,
                                   kInvalidSeqPos, f.Scope()));
}

TEST(LocOverlap, WholeLocationsAreUnbounded)
{
    SLocScope f;
    // The whole location is taken as a range of 0xFFFFFFFF positions, not as the length of lcl|A
    // in the scope, so the score is that number less the 100 positions of the interval.
    const Int8 score = TestForOverlap64(*Whole("lcl|A"), *Int("lcl|A", 100, 199),
                                        eOverlapAnyExtremes, kInvalidSeqPos, f.Scope());
    EXPECT_EQ(Int8(0xFFFFFFFF) - 100, score);
    // The int form caps what does not fit: 4294967295 - 100 is above the int maximum, so the
    // maximum comes back instead of a wrapped value.
    EXPECT_EQ(std::numeric_limits<int>::max(),
              TestForOverlap(*Whole("lcl|A"), *Int("lcl|A", 100, 199), eOverlapAnyExtremes,
                             kInvalidSeqPos, f.Scope()));
    // a whole range that nothing covers has no finite count
    EXPECT_EQ(std::numeric_limits<Int8>::max(),
              TestForOverlap64(*Mix({Whole("lcl|A"), Int("lcl|B", 0, 9)}), *Int("lcl|B", 0, 9),
                               eOverlapAnyExtremes, kInvalidSeqPos, f.Scope()));
}

TEST(LocOverlap, CircularSequencesSplitRunsAtTheOrigin)
{
    SLocScope f;
    // On the plus strand a step from 949 down to 50 can only mean passing the origin. The first
    // run is therefore stretched to the end at 1000 and the second back to 0, 200 positions in
    // all, and 900..999 leaves 100 of them uncovered.
    TLoc across = Mix({Int("lcl|C", 900, 949, P), Int("lcl|C", 50, 99, P)});
    // extremes [900, 1000) and [0, 100): the tail reaches the origin
    EXPECT_EQ(100, TestForOverlap64(*across, *Int("lcl|C", 900, 999, P), eOverlapSecondWithin,
                                    kInvalidSeqPos, f.Scope()));
    // on a linear sequence the runs are [900, 950) and [50, 100)
    TLoc linear = Mix({Int("lcl|A", 900, 949, P), Int("lcl|A", 50, 99, P)});
    // Without an origin to pass, the first run stops at 949, so 950..999 sticks out and the second
    // location is not within.
    EXPECT_EQ(-1, TestForOverlap64(*linear, *Int("lcl|A", 900, 999, P), eOverlapSecondWithin,
                                   kInvalidSeqPos, f.Scope()));
    // a circular length given by the caller makes it circular
    EXPECT_EQ(100, TestForOverlap64(*linear, *Int("lcl|A", 900, 999, P), eOverlapSecondWithin,
                                    1000, f.Scope()));
    // 0 means none
    EXPECT_EQ(-1, TestForOverlap64(*linear, *Int("lcl|A", 900, 999, P), eOverlapSecondWithin, 0,
                                   f.Scope()));
    // topology ignored on request
    EXPECT_EQ(-1, TestForOverlapEx(*across, *Int("lcl|C", 900, 999, P), eOverlapSecondWithin,
                                   f.Scope(), fOvlIgnoreTopology));

    // Both locations pass the origin: 950..999 with 0..49 lies inside 900..999 with 0..99. The
    // larger has 50 extra positions on each side, so the score is 100.
    TLoc small = Mix({Int("lcl|C", 950, 999, P), Int("lcl|C", 0, 49, P)});
    TLoc large = Mix({Int("lcl|C", 900, 999, P), Int("lcl|C", 0, 99, P)});
    EXPECT_EQ(100, TestForOverlap64(*small, *large, eOverlapFirstWithin, kInvalidSeqPos,
                                    f.Scope()));

    // minus strand running down through the origin: [0, 100) and [900, 1000)
    TLoc down = Mix({Int("lcl|C", 50, 99, M), Int("lcl|C", 900, 949, M)});
    // Each half of the stretched location is tried in turn. The location given second covers one
    // run of 100 completely and the other run of 100 remains as the score.
    EXPECT_EQ(100, TestForOverlap64(*down, *Int("lcl|C", 0, 99, M), eOverlapSecondWithin,
                                    kInvalidSeqPos, f.Scope()));
    EXPECT_EQ(100, TestForOverlap64(*down, *Int("lcl|C", 900, 999, M), eOverlapSecondWithin,
                                    kInvalidSeqPos, f.Scope()));
}

TEST(LocOverlap, Refusals)
{
    SLocScope f;
    // Spans two sequences, which some calls below refuse and others accept depending on the kind,
    // the flags and the circular length.
    TLoc two_seqs = Mix({Int("lcl|A", 0, 99), Int("lcl|B", 0, 99)});
    ExpectUtilError([&] {
        TestForOverlapEx(*two_seqs, *Int("lcl|A", 0, 9), eOverlapAnyPair, f.Scope(),
                         fOvlRejectMultiSeq);
    }, CObjmgrUtilException::eBadLocation, "Multi-bioseq locations are disabled by the flags.");
    // One circular length cannot describe two sequences, so the pair kind refuses it. The subset
    // kind below takes the same arguments and scores 200 - 10 = 190.
    ExpectUtilError([&] {
        TestForOverlap64(*two_seqs, *Int("lcl|A", 0, 9), eOverlapAnyPair, 1000, f.Scope());
    }, CObjmgrUtilException::eBadLocation,
       "Circular bioseq length can not be specified for multi-bioseq locations.");
    // the subset test takes a circular length on several sequences
    EXPECT_EQ(190, TestForOverlap64(*two_seqs, *Int("lcl|A", 0, 9), eOverlapSecondSubset, 1000,
                                    f.Scope()));
    // without the flag parts on unrelated ids simply do not meet: all of A
    // is left uncovered
    EXPECT_EQ(100, TestForOverlap64(*two_seqs, *Int("lcl|B", 0, 99), eOverlapAnyPair,
                                    kInvalidSeqPos, f.Scope()));

    // a location on both strands is refused only when asked
    TLoc both = Mix({Int("lcl|A", 0, 9, P), Int("lcl|A", 20, 29, M)});
    // The flag is checked against the first location, which has a plus and a minus part; the
    // second one lies on a single strand.
    ExpectUtilError([&] {
        TestForOverlapEx(*both, *Int("lcl|A", 0, 9, M), eOverlapAnyPair, f.Scope(),
                         fOvlRejectMultiStrand);
    }, CObjmgrUtilException::eBadLocation, "Multi-strand locations are disabled by the flags.");
    // With no flags the minus parts match exactly and the plus part 0..9 meets nothing, which
    // leaves its 10 positions as the score.
    EXPECT_EQ(10, TestForOverlapEx(*both, *Int("lcl|A", 20, 29, M), eOverlapAnyPair, f.Scope(), 0));
}
