// Location conversions of one source range and sets of them: locations of
// every kind on both strands against hand-worked results, with the partial
// and foreign-id flags.

#include "loc_text.hpp"

#include <objmgr/impl/seq_loc_cvt.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/seq_loc_mapper_base.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace loc_text;

namespace {

typedef CRange<TSeqPos> TRange;
// The default of this parameter is process-wide state, which is why CNullSwitch below sets and
// resets it around single cases. Conversions built outside that guard run with the built-in
// default.
typedef VORN_PARAM_TYPE(Mapper, NonMapping_As_Null) TNullParam;

CSeq_id_Handle H(const std::string& name)
{
    return CSeq_id_Handle::GetHandle(CSeq_id("lcl|" + name));
}

/// Source "s" positions from `src` onto "d" at `dst_from`, `len` long.
CRef<CSeq_loc_Conversion> Cvt(TSeqPos src, TSeqPos dst_from, TSeqPos len, bool reverse)
{
    CRef<CSeq_loc> empty(new CSeq_loc);
    empty->SetEmpty().Assign(CSeq_id("lcl|d"));
    // TRange is half-open, so the end passed is one past the last position: Cvt(100, 1000, 100,
    // false) covers "d" 1000 to 1099. A `len` of 0 gives an empty destination, which
    // EmptyDestinationAcceptsNothing relies on.
    return CRef<CSeq_loc_Conversion>(
        new CSeq_loc_Conversion(*empty, H("d"), TRange(dst_from, dst_from + len), H("s"),
                                src, reverse, 0));
}

std::string Int(TSeqPos from, TSeqPos to, const std::string& extra = "",
                const std::string& id = "s")
{
    // The text must go on starting with the four characters "int ": CompoundForms cuts them off
    // with substr(4) to reuse the braces as an element of a packed-int.
    return "int { from " + std::to_string(from) + ", to " + std::to_string(to) +
           (extra.empty() ? "" : ", " + extra) + ", id local str \"" + id + "\" }";
}

/// Converts and writes the result, or "-" for none.
std::string Convert(CSeq_loc_Conversion& cvt, const std::string& loc,
                    EConvertFlag flag = eConvertMaterialize)
{
    // Starts null and is written by the conversion alone, so "-" shows that no location was made.
    // The return value of Convert is not looked at here; the partial flag is read from the
    // conversion by the callers.
    CRef<CSeq_loc> dst;
    cvt.Convert(*Loc(loc), &dst, flag);
    return dst ? Text(*dst) : "-";
}

// Scope guard for the NonMapping_As_Null default. The reset in the destructor runs at the end of
// each pass of a loop and also when a fatal assertion returns early, so one case cannot change the
// next.
class CNullSwitch
{
public:
    explicit CNullSwitch(bool on) { TNullParam::SetDefault(on); }
    ~CNullSwitch(void) { TNullParam::ResetDefault(); }
};

} // namespace

TEST(LocConversion, IntervalsAndPoints)
{
    struct SCase {
        bool reverse;
        std::string loc;
        std::string result;
        bool partial;
    };
    // [100, 199] onto [1000, 1100) forward (shift 900), onto [1100, 1200)
    // reversed (shift 1299)
    const SCase cases[] = {
        { false, Int(150, 250, "strand plus"), "d:1050-1099>+", true },
        { true, Int(150, 250, "strand plus"), "d:<1100-1149-", true },
        { false, Int(120, 130), "d:1020-1030", false },
        { true, Int(120, 130), "d:1169-1179-", false },
        { true, Int(120, 130, "strand other"), "d:1169-1179o", false },
        { false, Int(300, 400), "-", true },
        { false, Int(120, 130, "", "x"), "-", true },
        // a fuzz of choice range is shared as it is, in source coordinates
        { false, "int { from 120, to 130, id local str \"s\", "
                 "fuzz-from range { max 125, min 118 } }", "d:fz1020-1030", false },
        { false, "pnt { point 150, id local str \"s\", fuzz lim lt }", "d@<1050", false },
        { true, "pnt { point 150, id local str \"s\", fuzz lim gt }", "d@<1149-", false },
        { true, "pnt { point 150, id local str \"s\", fuzz lim lt }", "d@>1149-", false },
        { false, "whole local str \"x\"", "-", true },
        { false, "null NULL", "null", false },
        { false, "empty local str \"s\"", "empty d", false },
        { false, "feat local id 1", "-", false },
    };
    for (const SCase& c : cases) {
        // The partial flag is state of the conversion, so each case needs a fresh one. Forward
        // adds the shift: 100 - 1000 gives 900, and 150 becomes 1050. Reversed subtracts from the
        // shift, which is 100 + 1199 = 1299: 120 to 130 becomes 1169 to 1179 with the ends
        // swapped, and a point at 150 becomes 1149 with its limit fuzz turned round.
        CRef<CSeq_loc_Conversion> cvt = Cvt(100, c.reverse ? 1100 : 1000, 100, c.reverse);
        EXPECT_EQ(c.result, Convert(*cvt, c.loc)) << c.loc;
        // Having no result and being partial are separate outcomes: the interval 300 to 400 gives
        // "-" and sets the flag, while the feature location gives "-" and leaves it unset. An
        // interval cut at 199 gives a location and still sets the flag.
        EXPECT_EQ(c.partial, cvt->IsPartial()) << c.loc;
    }
}

TEST(LocConversion, RefusedIntervalKeepsPending)
{
    CRef<CSeq_loc_Conversion> cvt = Cvt(100, 1000, 100, false);
    // This leaves an interval pending in the conversion: 110 to 120 shifted by 900 is 1010 to
    // 1020.
    ASSERT_TRUE(cvt->ConvertInterval(110, 120, eNa_strand_plus));
    // The interval lies wholly outside source 100 to 199. The refusal sets the partial flag but
    // must not overwrite what is already pending.
    EXPECT_FALSE(cvt->ConvertInterval(300, 310, eNa_strand_plus));
    EXPECT_TRUE(cvt->IsPartial());
    EXPECT_EQ(CSeq_loc_Conversion::ePending_Interval, cvt->GetPendingKind());
    // The range is half-open, so the last converted position 1020 shows as an end of 1021.
    EXPECT_EQ(TRange(1010, 1021), cvt->GetPendingRange());
    try {
        // GetDstMix needs a pending simple mix. With an interval pending it throws, and the check
        // after the catch shows that the failed call does not use up the pending interval.
        cvt->GetDstMix();
        FAIL();
    }
    catch (CAnnotException& e) {
        EXPECT_EQ(CAnnotException::eBadLocation, e.GetErrCode());
        EXPECT_EQ("Wrong last location type", e.GetMsg());
    }
    EXPECT_EQ(CSeq_loc_Conversion::ePending_Interval, cvt->GetPendingKind());
}

TEST(LocConversion, EmptyDestinationAcceptsNothing)
{
    CRef<CSeq_loc_Conversion> cvt = Cvt(100, 1000, 0, false);
    // The last source position is start + length - 1, here 100 + 0 - 1 = 99. It lies below the
    // start, so even position 100 is refused.
    EXPECT_EQ(99u, cvt->GetSrcTo());
    EXPECT_FALSE(cvt->ConvertPoint(100, eNa_strand_plus));
}

TEST(LocConversion, GraphRanges)
{
    // Covers source 8 to 100 and keeps the numbers as they are, so the figures below come from
    // clipping and from the offset alone.
    CRef<CSeq_loc_Conversion> cvt = Cvt(8, 8, 93, false);
    CRef<CGraphRanges> ranges(new CGraphRanges);
    ranges->SetOffset(10);
    cvt->SetGraphRanges(ranges.GetPointer());
    EXPECT_TRUE(cvt->ConvertInterval(5, 14, eNa_strand_plus));
    ASSERT_EQ(1u, ranges->GetRanges().size());
    // The interval 5 to 14 is clipped to 8 to 14. Three leading positions are lost, so the
    // recorded range starts at offset 10 + 3 = 13 and is seven long, ending before 20.
    EXPECT_EQ(TRange(13, 20), ranges->GetRanges()[0]);
    // The offset moves on by the full ten positions of the unclipped interval, from 10 to 20. The
    // point that follows is therefore recorded at 20 and not straight after the clipped part.
    EXPECT_EQ(20, ranges->GetOffset());
    EXPECT_TRUE(cvt->ConvertPoint(50, eNa_strand_plus));
    EXPECT_EQ(TRange(20, 21), ranges->GetRanges()[1]);
}

TEST(LocConversion, Combine)
{
    CRef<CSeq_loc_Conversion> first = Cvt(0, 100, 10, false);
    CRef<CSeq_loc_Conversion> second = Cvt(100, 891, 10, true);
    // Source 100 to 109 goes onto 891 to 900 reversed, so the shift is 100 + 900 = 1000.
    ASSERT_EQ(1000u, second->GetShift());
    // Chains the two, the receiver being applied first: position p becomes p + 100, then 1000 - (p
    // + 100) = 900 - p. So 0 gives 900, 9 gives 891, and one reversal makes the whole reversed.
    first->CombineWith(*second);
    EXPECT_TRUE(first->IsReversed());
    EXPECT_EQ(900u, first->GetShift());
    EXPECT_EQ(900u, first->ConvertPos(0));
    EXPECT_EQ(891u, first->ConvertPos(9));
}

TEST(LocConversion, CompoundForms)
{
    struct SCase {
        bool null_switch;
        std::string loc;
        std::string result;
    };
    // The middle interval lies outside the source range. Without the switch it is dropped and its
    // neighbours are marked as cut off at that side; with the switch a null takes its place and
    // the result becomes a mix, since a packed-int has no room for a null.
    const std::string pi3 = "packed-int { " + Int(110, 120).substr(4) + ", " +
                            Int(300, 310).substr(4) + ", " + Int(130, 140).substr(4) + " }";
    const std::string pi_none = "packed-int { " + Int(300, 310).substr(4) + " }";
    const std::string pp = "packed-pnt { id local str \"s\", points { 110, 300, 120 } }";
    const std::string mix1 = "mix { " + Int(110, 120) + " }";
    // One end of the bond is outside the source range. The expected result keeps that end on "s"
    // at 300 beside the converted end.
    const std::string bond = "bond { a { point 110, id local str \"s\" }, "
                             "b { point 300, id local str \"s\" } }";
    const std::string equiv = "equiv { " + Int(110, 120) + ", " + Int(300, 310) + " }";
    const SCase cases[] = {
        { false, pi3, "pi(d:1010-1020>, d:<1030-1040)" },
        { true, pi3, "mix(d:1010-1020, null, d:1030-1040)" },
        { true, pi_none, "mix(null)" },
        { false, pi_none, "-" },
        { true, pp, "mix(d@1010, null, d@1020)" },
        { false, pp, "pp d(1010, 1020)" },
        { false, mix1, "mix(d:1010-1020)" },
        { false, bond, "bond(d@1010, s@300)" },
        { false, equiv, "eq(d:1010-1020)" },
        { true, equiv, "eq(d:1010-1020, null)" },
        { false, "whole local str \"s\"", "-" },
    };
    for (const SCase& c : cases) {
        // Set before the conversion is built and alive until the end of the pass, so building and
        // converting both see the same default.
        CNullSwitch sw(c.null_switch);
        CRef<CSeq_loc_Conversion> cvt = Cvt(100, 1000, 100, false);
        EXPECT_EQ(c.result, Convert(*cvt, c.loc)) << c.loc << " null " << c.null_switch;
    }
}

TEST(LocConversion, SimpleMix)
{
    struct SCase {
        std::string loc;
        bool accepted;
        bool foreign;
    };
    // A simple mix needs parts on one strand, in order along it and without overlap: minus-strand
    // parts therefore run from high to low positions. A part on another id is refused and also
    // sets the foreign flag, whereas wrong order or strand leaves that flag unset.
    const SCase cases[] = {
        { "mix { " + Int(110, 120) + ", " + Int(130, 140) + " }", true, false },
        // the second part starts before the first one ends
        { "mix { " + Int(110, 120) + ", " + Int(115, 140) + " }", false, false },
        { "mix { " + Int(110, 120, "strand plus") + ", " + Int(130, 140, "strand minus") +
          " }", false, false },
        { "mix { " + Int(110, 120) + ", " + Int(130, 140, "", "x") + " }", false, true },
        { "mix { " + Int(130, 140, "strand minus") + ", " + Int(110, 120, "strand minus") +
          " }", true, false },
    };
    for (const SCase& c : cases) {
        CRef<CSeq_loc_Conversion> cvt = Cvt(100, 1000, 100, true);
        EXPECT_EQ(c.accepted, cvt->ConvertSimpleMix(*Loc(c.loc))) << c.loc;
        EXPECT_EQ(c.foreign, cvt->HasForeignId()) << c.loc;
    }
    CRef<CSeq_loc_Conversion> cvt = Cvt(100, 1000, 100, true);
    std::string mix = "mix { " + Int(110, 120) + ", " + Int(130, 140) + " }";
    // Deferred conversion makes no location and leaves the mix pending, so the text is "-"
    // although the conversion succeeded. GetDstMix then builds the location from the pending
    // state.
    EXPECT_EQ("-", Convert(*cvt, mix, eConvertDeferred));
    EXPECT_EQ(CSeq_loc_Conversion::ePending_SimpleMix, cvt->GetPendingKind());
    EXPECT_EQ(eNa_strand_minus, cvt->GetPendingStrand());
    CRef<CSeq_loc_mix> dst = cvt->GetDstMix();
    CSeq_loc out;
    out.SetMix(*dst);
    // The shift is 100 + 1099 = 1199, so 110 to 120 becomes 1079 to 1089 and 130 to 140 becomes
    // 1059 to 1069. The parts keep their order, which is the right one for the minus strand.
    EXPECT_EQ("mix(d:1079-1089-, d:1059-1069-)", Text(out));
}

TEST(LocConversionSet, PiecesAndPartial)
{
    struct SCase {
        TSeqPos second_from;        // source start of the second conversion
        std::string loc;
        std::string result;
        bool partial;
    };
    const SCase cases[] = {
        // adjacent segments: no mark at the junction
        { 100, Int(50, 149), "pi(d:1050-1099, d:1100-1149)", false },
        { 100, Int(50, 149, "strand minus"), "pi(d:1100-1149-, d:1050-1099-)", false },
        { 100, Int(50, 249), "pi(d:1050-1099, d:1100-1199>)", true },
        // an uncovered stretch inside counts as well as one at the ends
        { 120, Int(50, 149), "pi(d:1050-1099>, d:<1120-1149)", true },
        { 100, Int(50, 60, "", "x"), "", true },
    };
    for (const SCase& c : cases) {
        CSeq_loc_Conversion_Set set{CHeapScope()};
        // The second conversion always ends at source 199. A start of 100 joins the first one; a
        // start of 120 makes it 80 long and leaves source 100 to 119 uncovered.
        TSeqPos len2 = 200 - c.second_from;
        set.Add(*Cvt(0, 1000, 100, false), 0);
        set.Add(*Cvt(c.second_from, 1000 + c.second_from, len2, false), 0);
        CRef<CSeq_loc> dst;
        set.Convert(*Loc(c.loc), &dst, 0);
        // The set may leave a location object with no choice made. Both that and a null reference
        // count as the empty text, and the test on Which keeps Text from being called on an unset
        // location.
        EXPECT_EQ(c.result, dst && dst->Which() != CSeq_loc::e_not_set ? Text(*dst) : "")
            << c.loc;
        EXPECT_EQ(c.partial, set.IsPartial()) << c.loc;
    }
}

TEST(LocConversionSet, IdenticalRangesAndIndexes)
{
    CSeq_loc_Conversion_Set set{CHeapScope()};
    // The first two conversions cover the same source range under the same index. The plus
    // location is expected through the first and the minus location through the second, so the
    // order of adding matters here.
    set.Add(*Cvt(0, 1000, 100, false), 0);
    set.Add(*Cvt(0, 5000, 100, false), 0);
    // Conversions added for every index are not mixed with those of index 0: neither result below
    // for index 0 contains a position from 7000 on.
    set.Add(*Cvt(0, 7000, 100, false), CSeq_loc_Conversion_Set::kAllIndexes);
    CRef<CSeq_loc> dst;
    set.Convert(*Loc(Int(10, 20, "strand plus")), &dst, 0);
    EXPECT_EQ("d:1010-1020+", Text(*dst));
    set.Convert(*Loc(Int(10, 20, "strand minus")), &dst, 0);
    EXPECT_EQ("d:5010-5020-", Text(*dst));
    // an index without conversions of its own uses those for every index
    set.Convert(*Loc(Int(10, 20)), &dst, 1);
    EXPECT_EQ("d:7010-7020", Text(*dst));
}
