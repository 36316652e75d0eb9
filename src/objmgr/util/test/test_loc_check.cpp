// Location checks: soundness against the sequences, partial ends from
// fuzz and molecule completeness, and the order of the parts.

#include "loc_test_util.hpp"

#include <objects/seq/Bioseq.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using namespace vorn::objects::sequence;

namespace {

const ENa_strand P = eNa_strand_plus, M = eNa_strand_minus;

/// An interval on lcl|S1 (100 residues) with limit fuzz at either end;
/// eLim_other stands for none.
TLoc s_Fuzzy(TSeqPos from, TSeqPos to, ENa_strand strand, CInt_fuzz::ELim at_from,
             CInt_fuzz::ELim at_to)
{
    TLoc loc = Int("lcl|S1", from, to, strand);
    // eLim_other is a marker here and is never written into the interval; the fuzz field stays
    // unset. The fuzz belongs to the stored ends, not the biological ones, so on the minus strand
    // `at_from` describes the stop.
    if (at_from != CInt_fuzz::eLim_other) {
        loc->SetInt().SetFuzz_from(*Lim(at_from));
    }
    if (at_to != CInt_fuzz::eLim_other) {
        loc->SetInt().SetFuzz_to(*Lim(at_to));
    }
    return loc;
}

// Adds three sequences of 50 bases to those of the base scope, differing in the completeness of
// their molinfo. A whole location has no fuzz, so for these the partial bits must come from the
// descriptor, which is why the check needs a scope.
struct SCheckScope : SLocScope
{
    SCheckScope(void)
    {
        Add("local str \"no_ends\"", "dna", 50, "linear", "descr { molinfo { completeness no-ends } }, ");
        Add("local str \"no_left\"", "dna", 50, "linear", "descr { molinfo { completeness no-left } }, ");
        Add("local str \"partial\"", "dna", 50, "linear", "descr { molinfo { completeness partial } }, ");
    }
};

} // namespace

// The expected values are sums of bits: 1 for a partial start, 2 for a partial stop, 4 for a
// partial inside, 8 for other. A further 16, 32 or 64 says that the partial start, stop or inner
// end is not at the end of the sequence, and 128 that a limit points the wrong way.
TEST(LocCheck, PartialEnds)
{
    SCheckScope f;
    const CInt_fuzz::ELim lt = CInt_fuzz::eLim_lt, gt = CInt_fuzz::eLim_gt;
    const CInt_fuzz::ELim none = CInt_fuzz::eLim_other;
    TLoc pnt = Pnt("lcl|S1", 5);
    // An unknown limit has no direction, and the table expects just the start bit for it, without
    // 16, although position 5 is not the sequence start.
    pnt->SetPnt().SetFuzz(*Lim(CInt_fuzz::eLim_unk));
    TLoc packed = Packed({s_Fuzzy(0, 9, P, lt, none), s_Fuzzy(20, 99, P, none, gt)});
    // On S1, of 100 residues, the minus interval 10 to 99 starts at 99, a true sequence end, which
    // gives 1. It stops at 10, which is not one, giving 2 + 32, so 35 in all. In the mix with
    // inner fuzz, 49 and 60 face each other inside the location, so they give 4 + 64 = 68. A whole
    // without a left end gives 1 alone but 4 as a second part, since its start is then an inner
    // end.
    struct {
        const char* what;
        TLoc loc;
        int bits;
    } cases[] = {
        {"both ends at the sequence ends", s_Fuzzy(0, 99, P, lt, gt), 3},
        {"start not at the sequence start", s_Fuzzy(10, 99, P, lt, gt), 19},
        {"neither end at a sequence end", s_Fuzzy(10, 90, P, lt, gt), 51},
        {"minus: ends swap", s_Fuzzy(0, 99, M, lt, gt), 3},
        {"minus: from end is the stop", s_Fuzzy(10, 99, M, lt, gt), 35},
        {"minus: to end is the start", s_Fuzzy(10, 90, M, lt, gt), 51},
        {"gt at from", s_Fuzzy(0, 99, P, gt, none), 128},
        {"lt at to", s_Fuzzy(0, 99, P, none, lt), 128},
        {"outer ends of a mix", Mix({s_Fuzzy(0, 49, P, lt, none), s_Fuzzy(60, 99, P, none, gt)}), 3},
        {"inner ends of a mix", Mix({s_Fuzzy(0, 49, P, none, gt), s_Fuzzy(60, 99, P, lt, none)}), 68},
        {"packed intervals", packed, 3},
        {"null inside a mix", Mix({Int("lcl|S1", 0, 9), Null(), Int("lcl|S1", 20, 29)}), 4},
        {"fuzzy point", pnt, 1},
        {"whole with no ends", Whole("lcl|no_ends"), 3},
        {"whole with no left end", Whole("lcl|no_left"), 1},
        {"no left end after another part", Mix({Int("lcl|S1", 0, 9), Whole("lcl|no_left")}), 4},
        {"whole partial", Whole("lcl|partial"), 8},
        {"no fuzz", Int("lcl|S1", 0, 9, P), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bits, SeqLocPartialCheck(*c.loc, f.Scope())) << c.what;
    }
    // The same interval gives 51 with a scope. Without one the answer is 0, so 0 does not prove
    // that a location is complete.
    EXPECT_EQ(0, SeqLocPartialCheck(*s_Fuzzy(10, 90, P, lt, gt), nullptr));
    EXPECT_EQ(0, SeqLocPartialCheck(*Null(), f.Scope()));

    // bits are only ever added to what the caller passes in
    unsigned int bits = fLocPartialOther;
    // The interval is passed as both first and last part, so its limit counts as an outer start
    // and not as an inner end. The bit 8 already present is kept and 1 is added.
    SeqIntPartialCheck(s_Fuzzy(0, 99, P, lt, none)->GetInt(), bits, true, true, *f.scope);
    EXPECT_EQ(unsigned(fLocPartialOther | fLocPartialStart), bits);
}

TEST(LocCheck, Soundness)
{
    SLocScope f;
    // B has 500 residues, so 499 is the last good position and an interval ending at 500 is an
    // error. A missing strand or a mix of strands gives a warning, while a whole location passes
    // without any strand. One bad part is enough for an error, however deeply it is nested.
    struct {
        const char* what;
        TLoc loc;
        ELocCheckResult result;
    } cases[] = {
        {"beyond the end", Int("lcl|B", 490, 500, P), eLocCheckError},
        {"within, plus", Int("lcl|B", 0, 499, P), eLocCheckOk},
        {"within, no strand", Int("lcl|B", 0, 499), eLocCheckWarning},
        {"plus and minus parts", Mix({Int("lcl|B", 0, 9, P), Int("lcl|B", 20, 29, M)}),
         eLocCheckWarning},
        {"bad part deep in a mix", Mix({Int("lcl|B", 0, 9, P), Mix({Pnt("lcl|B", 500, P)})}),
         eLocCheckError},
        {"packed with a bad interval", Packed({Int("lcl|B", 0, 9, P), Int("lcl|B", 9, 5, P)}),
         eLocCheckError},
        {"packed points past the end", PackedPnt("lcl|B", {3, 600}), eLocCheckError},
        {"whole", Whole("lcl|B"), eLocCheckOk},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, SeqLocCheck(*c.loc, f.Scope())) << c.what;
    }
}

// Parts on the plus strand must ascend and parts on the minus strand descend; the same two
// intervals are therefore bad in one order and good in the other, depending on the strand.
TEST(LocCheck, SortOrderOfTheParts)
{
    SLocScope f;
    CBioseq_Handle a = f.scope->GetBioseqHandle(*SeqId("lcl|A"));
    // In the row with B, the part 0 to 1 stands between 5 to 8 and 10 to 20 on A. If it were
    // compared too, it would look like a step back; skipping it leaves A's parts in order. A
    // location with no part on A has nothing out of order.
    struct {
        const char* what;
        TLoc loc;
        bool bad;
    } cases[] = {
        {"plus stepping back", Mix({Int("lcl|A", 10, 20, P), Int("lcl|A", 5, 8, P)}), true},
        {"plus in order", Mix({Int("lcl|A", 5, 8, P), Int("lcl|A", 10, 20, P)}), false},
        {"minus stepping up", Mix({Int("lcl|A", 5, 8, M), Int("lcl|A", 10, 20, M)}), true},
        {"minus in order", Mix({Int("lcl|A", 10, 20, M), Int("lcl|A", 5, 8, M)}), false},
        {"other sequences left out",
         Mix({Int("lcl|A", 5, 8, P), Int("lcl|B", 0, 1, P), Int("lcl|A", 10, 20, P)}), false},
        {"nothing on the bioseq", Int("lcl|B", 0, 9), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bad, BadSeqLocSortOrder(a, *c.loc)) << c.what;
    }
    // This overload takes the bioseq itself and needs the scope as a separate argument. With a
    // null scope it returns false even for parts that are out of order, so false then says nothing
    // about them.
    CConstRef<CBioseq> seq = a.GetCompleteBioseq();
    TLoc back = Mix({Int("lcl|A", 10, 20, P), Int("lcl|A", 5, 8, P)});
    EXPECT_TRUE(BadSeqLocSortOrder(*seq, *back, f.Scope()));
    EXPECT_FALSE(BadSeqLocSortOrder(*seq, *back, nullptr));
}
