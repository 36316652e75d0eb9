// Location algebra: growing and reshaping locations, the set operations
// (merge, add, subtract, intersect) under their flags, the working records
// beneath them, and the comparisons.

#include "seq_loc_desc.hpp"
#include "../seq_loc_ranges.hpp"
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/general/Object_id.hpp>
#include <corelib/range_coll.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace seqloc_test;

namespace {

// Changes the given interval in place and returns the same object, so calls can be nested in a
// table row. A null fuzz leaves that end untouched.
CRef<CSeq_loc> s_Fuzzed(CRef<CSeq_loc> loc, CRef<CInt_fuzz> from, CRef<CInt_fuzz> to)
{
    if (from) {
        loc->SetInt().SetFuzz_from(*from);
    }
    if (to) {
        loc->SetInt().SetFuzz_to(*to);
    }
    return loc;
}

/// Maps every id to the handle of lcl|x.
class CAllToX : public ISynonymMapper
{
public:
    // The argument is ignored, so ids that differ become the same one for an operation that asks
    // this mapper.
    CSeq_id_Handle GetBestSynonym(const CSeq_id&) override
    {
        return CSeq_id_Handle::GetHandle(*Id("x"));
    }
};

class CLength : public ILengthGetter
{
public:
    // Reports one fixed length whatever the id, which gives a whole location a finite end in the
    // subtraction test.
    explicit CLength(TSeqPos len) : m_Len(len) {}
    TSeqPos GetLength(const CSeq_id&) override { return m_Len; }

private:
    TSeqPos m_Len;
};

} // namespace

/////////////////////////////////////////////////////////////////////////////
// Composition

TEST(SeqLocCompose, AddPicksTheSmallestForm)
{
    // This point has the same id and strand as its partner in the table; only the fuzz keeps the
    // two from being packed together.
    CRef<CSeq_loc> fuzzed = Pnt(7);
    fuzzed->SetPnt().SetFuzz(*Lim(CInt_fuzz::eLim_lt));
    CRef<CSeq_loc> feat(new CSeq_loc);
    feat->SetFeat().SetGibb(1);
    struct SCase { CRef<CSeq_loc> loc; CRef<CSeq_loc> other; const char* result; };
    // Two intervals become a packed-int, and two points become packed points only if id and strand
    // agree and neither has a fuzz. Other pairs become a mix. Mixes being added are flattened at
    // each level, so {3..4, {5..6}} adds two direct parts and no inner mix. A location that is not
    // set simply takes over the content.
    const SCase cases[] = {
        { CRef<CSeq_loc>(new CSeq_loc), Int(1, 10), "1..10" },
        { Int(1, 10), Int(20, 30), "pint{1..10, 20..30}" },
        { Int(1, 10), Pnt(5), "{1..10, @5}" },
        { Pnt(5), Pnt(7), "ppnt{5,7}" },
        { Pnt(5, eNa_strand_plus), Pnt(7, eNa_strand_plus), "ppnt+{5,7}" },
        { Pnt(5), Pnt(7, eNa_strand_minus), "{@5, @7-}" },
        { Pnt(5), fuzzed, "{@5, @7<}" },
        { Pnt(5), Pnt(7, eNa_strand_unknown, "y"), "{@5, y:@7}" },
        { Mix({ Int(1, 2) }), Mix({ Int(3, 4), Mix({ Int(5, 6) }) }), "{1..2, 3..4, 5..6}" },
        { Int(1, 2), Mix({ Int(3, 4), Int(5, 6) }), "{1..2, 3..4, 5..6}" },
        { Null(), Int(1, 2), "{null, 1..2}" },
        { Whole(), Pnt(3), "{whole(), @3}" },
    };
    for (const SCase& c : cases) {
        // The text is taken before the call because Add changes its target in place; comparing
        // again afterwards shows that the argument was left alone.
        std::string before = Desc(*c.other);
        c.loc->Add(*c.other);
        EXPECT_EQ(c.result, Desc(*c.loc)) << before;
        EXPECT_EQ(before, Desc(*c.other));
    }
    // Packed points accept both a single plain point and another packed list and stay in the same
    // form.
    CRef<CSeq_loc> pnts(new CSeq_loc(*Id(), CSeq_loc::TPoints{ 1, 2 }));
    pnts->Add(*Pnt(3));
    pnts->Add(*CRef<CSeq_loc>(new CSeq_loc(*Id(), CSeq_loc::TPoints{ 4, 5 })));
    EXPECT_EQ("ppnt{1,2,3,4,5}", Desc(*pnts));

    // A feat can take no sub-location. The error code comes back through the pointer, and the
    // final check shows that the refused call left the target unchanged.
    int code = 0;
    EXPECT_EQ("CSeq_loc::Add(): cannot add sub-location to location of type: feat",
              Thrown([&]() { feat->Add(*Int(1, 2)); }, &code));
    EXPECT_EQ(CSeqLocException::eIncomatible, code);
    EXPECT_EQ("feat", Desc(*feat));
}

// Whether a later change to the source shows in the target depends on the variants and on the
// constness of the argument. Each block changes a source after adding it and looks at the target.
TEST(SeqLocCompose, AddCopiesOrSharesAsDocumented)
{
    CRef<CSeq_loc> first = Int(1, 10);
    CRef<CSeq_loc> other = Int(20, 30);
    CRef<CSeq_loc> empty(new CSeq_loc);
    // Adding to a location that is not set copies the content, so moving the source's start to 5
    // does not show.
    empty->Add(*first);
    first->SetInt().SetFrom(5);
    EXPECT_EQ("1..10", Desc(*empty));

    // packed-int into packed-int shares the intervals
    CRef<CSeq_loc> packed(new CSeq_loc(*Id(), CSeq_loc::TRanges{
        CRange<TSeqPos>(0, 5), CRange<TSeqPos>(6, 8) }));
    CRef<CSeq_loc> more(new CSeq_loc(*Id(), CSeq_loc::TRanges{
        CRange<TSeqPos>(10, 15), CRange<TSeqPos>(20, 25) }));
    packed->Add(*more);
    // The third interval of the target is the same object as the first one here, so 10..14 turns
    // into 10..99 there.
    more->SetPacked_int().Set().front()->SetTo(99);
    EXPECT_EQ("pint{0..4, 6..7, 10..99, 20..24}", Desc(*packed));

    CRef<CSeq_loc> mix(new CSeq_loc(CSeq_loc::e_Mix));
    // The cast selects the const overload, which copies, while the plain call below it shares.
    // After both sources are changed, the copied part still reads 20..30 and the shared one has
    // moved from 5..10 to 5..7.
    mix->SetMix().AddSeqLoc(static_cast<const CSeq_loc&>(*other));
    mix->SetMix().AddSeqLoc(*first);
    other->SetInt().SetTo(40);
    first->SetInt().SetTo(7);
    EXPECT_EQ("{20..30, 5..7}", Desc(*mix));

    CRef<CSeq_loc> points(new CSeq_loc(CSeq_loc::e_Mix));
    // An interval with equal ends is added as a point, while 4..8 stays an interval.
    points->SetMix().AddInterval(*Id(), 4, 4, eNa_strand_plus);
    points->SetMix().AddInterval(*Id(), 4, 8);
    EXPECT_EQ("{@4+, 4..8}", Desc(*points));

    CRef<CSeq_loc> equiv(new CSeq_loc(CSeq_loc::e_Equiv));
    CRef<CSeq_loc> inner(new CSeq_loc(CSeq_loc::e_Equiv));
    inner->SetEquiv().Set().push_back(Int(1, 2));
    // Adding an equiv takes over its members and does not nest it. The members are shared: the
    // first one has the same address in both.
    equiv->SetEquiv().Add(*inner);
    equiv->SetEquiv().Add(*Pnt(9));
    EXPECT_EQ(inner->GetEquiv().Get().front().GetPointer(),
              equiv->GetEquiv().Get().front().GetPointer());
    EXPECT_EQ("eq{1..2, @9}", Desc(*equiv));
}

TEST(SeqLocCompose, ChangeToMixAndPackedInt)
{
    // The ranges are half-open, so (30, 31) is the single position 30. It stays an interval in the
    // mix and is not turned into a point.
    CRef<CSeq_loc> packed(new CSeq_loc(*Id(), CSeq_loc::TRanges{
        CRange<TSeqPos>(0, 10), CRange<TSeqPos>(20, 25), CRange<TSeqPos>(30, 31) }));
    packed->ChangeToMix();
    EXPECT_EQ("{0..9, 20..24, 30..30}", Desc(*packed));
    CRef<CSeq_loc> pnt = Pnt(5);
    pnt->ChangeToMix();
    EXPECT_EQ("{@5}", Desc(*pnt));
    // A location that is already a mix is left as it is and not wrapped in a second one.
    CRef<CSeq_loc> mix = Mix({ Int(1, 2) });
    mix->ChangeToMix();
    EXPECT_EQ("{1..2}", Desc(*mix));

    struct SCase { CInt_fuzz::ELim lim; const char* result; };
    // When a point becomes an interval its one fuzz has to be assigned to ends: "lt" goes to the
    // start only, "gt" to the end only, and a circle limit to both.
    const SCase fuzz_cases[] = {
        { CInt_fuzz::eLim_lt, "pint{<5..5}" },
        { CInt_fuzz::eLim_gt, "pint{5..5>}" },
        { CInt_fuzz::eLim_circle, "pint{~5..5~}" },
    };
    for (const SCase& c : fuzz_cases) {
        CRef<CSeq_loc> p = Pnt(5);
        p->SetPnt().SetFuzz(*Lim(c.lim));
        p->ChangeToPackedInt();
        EXPECT_EQ(c.result, Desc(*p));
    }
    // Nulls are dropped and inner mixes flattened, since a packed-int can hold only intervals.
    CRef<CSeq_loc> nested = Mix({ Int(0, 9), Null(), Mix({ Int(20, 29) }) });
    nested->ChangeToPackedInt();
    EXPECT_EQ("pint{0..9, 20..29}", Desc(*nested));

    // A whole location has no interval form, so the conversion throws. The first part could have
    // been converted, yet the location keeps its old content after the failure.
    CRef<CSeq_loc> with_whole = Mix({ Int(0, 9), Whole() });
    EXPECT_EQ("CSeq_loc::ChangeToPackedInt(): Can not convert location to packed-int: whole",
              Thrown([&]() { with_whole->ChangeToPackedInt(); }));
    EXPECT_EQ("{0..9, whole()}", Desc(*with_whole));
    CRef<CSeq_loc> null = Null();
    null->ChangeToPackedInt();
    EXPECT_EQ("pint{}", Desc(*null));
}

/////////////////////////////////////////////////////////////////////////////
// Working records

namespace {

// Turns a fuzz into text with its kind and value, so that one string comparison covers both.
// Limits are printed by their enum number, for instance lim1 for eLim_gt and lim2 for eLim_lt. The
// comma after each alternative keeps 1,2 apart from 12.
std::string s_FuzzText(const CInt_fuzz* f)
{
    if (!f) {
        return "null";
    }
    switch (f->Which()) {
    case CInt_fuzz::e_P_m: return "pm" + std::to_string(f->GetP_m());
    case CInt_fuzz::e_Pct: return "pct" + std::to_string(f->GetPct());
    case CInt_fuzz::e_Lim: return "lim" + std::to_string(int(f->GetLim()));
    case CInt_fuzz::e_Range:
        return "range" + std::to_string(f->GetRange().GetMin()) + "-" +
            std::to_string(f->GetRange().GetMax());
    case CInt_fuzz::e_Alt: {
        std::string s = "alt";
        for (TSeqPos p : f->GetAlt()) {
            s += std::to_string(p) + ",";
        }
        return s;
    }
    default: return "unset";
    }
}

CRef<CInt_fuzz> s_Pct(int v)
{
    CRef<CInt_fuzz> f(new CInt_fuzz);
    f->SetPct(v);
    return f;
}

CRef<CInt_fuzz> s_FRange(TSeqPos min, TSeqPos max)
{
    CRef<CInt_fuzz> f(new CInt_fuzz);
    f->SetRange().SetMin(min);
    f->SetRange().SetMax(max);
    return f;
}

CRef<CInt_fuzz> s_Alt(std::initializer_list<TSeqPos> v)
{
    CRef<CInt_fuzz> f(new CInt_fuzz);
    f->SetAlt().assign(v);
    return f;
}

} // namespace

// Checks both the combined value and the identity of the object holding it. Fuzz objects are
// shared between locations, so a new value must go into a new object, and an unchanged one may
// stay where it is.
TEST(SeqLocRanges, CombiningFuzz)
{
    typedef CInt_fuzz F;
    struct SCase {
        // The strand of each side is part of the input because the same limit can mean opposite
        // directions: "gt" with "tr" stays "gt" when both are on plus, but becomes unknown, lim0,
        // when the second is on minus.
        CRef<CInt_fuzz> end; ENa_strand own; CRef<CInt_fuzz> other; ENa_strand other_strand;
        const char* result; bool same_object;
    };
    const ENa_strand P = eNa_strand_plus, M = eNa_strand_minus;
    // The larger plus-minus or percent value wins, and ranges widen to cover both: 10-20 with 5-15
    // gives 5-20. Different kinds give an unknown limit, lim0. Alternatives are appended without
    // removing duplicates. The value 0x80000000 must compare as unsigned, since as a signed number
    // it would lose to 5, whereas percent is signed, so 2 wins over -1.
    const SCase cases[] = {
        { CRef<F>(), P, CRef<F>(), P, "null", true },
        { CRef<F>(), P, Pm(5), P, "pm5", false },
        { Pm(3), P, Pm(7), P, "pm7", false },
        { Pm(7), P, Pm(3), P, "pm7", true },
        { Pm(5), P, Pm(0x80000000u), P, "pm2147483648", false },
        { s_Pct(-1), P, s_Pct(2), P, "pct2", false },
        { s_Pct(2), P, s_Pct(-1), P, "pct2", true },
        { s_FRange(10, 20), P, s_FRange(5, 15), P, "range5-20", false },
        { s_FRange(10, 20), P, s_FRange(12, 18), P, "range10-20", true },
        { Pm(5), P, Lim(F::eLim_gt), P, "lim0", false },
        { Pm(5), P, CRef<F>(), P, "pm5", true },
        { Lim(F::eLim_gt), P, Lim(F::eLim_tr), P, "lim1", true },
        { Lim(F::eLim_gt), P, Lim(F::eLim_tr), M, "lim0", false },
        { Lim(F::eLim_tl), M, Lim(F::eLim_gt), P, "lim4", true },
        { Lim(F::eLim_lt), P, Lim(F::eLim_tl), P, "lim2", true },
        { Lim(F::eLim_circle), P, Lim(F::eLim_circle), P, "lim5", true },
        { Lim(F::eLim_circle), P, Lim(F::eLim_unk), P, "lim0", false },
        { Lim(F::eLim_unk), P, Lim(F::eLim_gt), P, "lim0", false },
        { s_Alt({ 1, 2 }), P, s_Alt({ 2, 3 }), P, "alt1,2,2,3,", false },
    };
    for (const SCase& c : cases) {
        CRangeWithFuzz rec;
        rec.m_Strand = c.own;
        // The record refers to the very object of the table row, so the address comparison below
        // can tell an untouched fuzz from a replaced one.
        rec.m_Fuzz_from.Reset(c.end.GetPointerOrNull());
        std::string before = s_FuzzText(c.other.GetPointerOrNull());
        rec.x_AddFuzz(rec.m_Fuzz_from, CConstRef<CInt_fuzz>(c.other.GetPointerOrNull()),
                      c.other_strand);
        std::string label = s_FuzzText(c.end.GetPointerOrNull()) + " + " + before;
        EXPECT_EQ(c.result, s_FuzzText(rec.m_Fuzz_from.GetPointerOrNull())) << label;
        // Two null pointers also count as the same object, which is what the first row expects.
        EXPECT_EQ(c.same_object, rec.m_Fuzz_from.GetPointerOrNull() == c.end.GetPointerOrNull())
            << label;
        EXPECT_FALSE(c.other && rec.m_Fuzz_from.GetPointerOrNull() == c.other.GetPointer())
            << label << ": the other's object is never taken over";
        // shared objects stay as they were
        EXPECT_EQ(before, s_FuzzText(c.other.GetPointerOrNull())) << label;
    }
}

// The function tries to extend the first range by the next and reports whether it did. The flags
// decide which relation between the two is enough: touching, overlapping or containment.
TEST(SeqLocRanges, JoiningTwoRanges)
{
    typedef CRange<TSeqPos> R;
    const ENa_strand P = eNa_strand_plus, M = eNa_strand_minus;
    struct SCase { R acc; ENa_strand as; R next; ENa_strand ns; int flags; const char* result; };
    // With 0x04 touching ranges join, but only in reading order: on plus the next one follows
    // above, on minus below, so 10,20 then 20,30 fails on minus. With 0x08 overlaps join, and with
    // 0x02 a range inside the other, whichever comes first. Opposite strands block the join unless
    // 0x01 is added. A partial overlap is neither touching nor contained, so 0x06 refuses it.
    const SCase cases[] = {
        { R(10, 20), P, R(20, 30), P, 0x04, "10,30" },
        { R(10, 20), M, R(20, 30), M, 0x04, "-" },
        { R(20, 30), M, R(10, 20), M, 0x04, "10,30" },
        { R(10, 20), P, R(15, 25), M, 0x08, "-" },
        { R(10, 20), P, R(15, 25), M, 0x09, "10,25" },
        { R(10, 20), P, R(12, 15), P, 0x08, "10,20" },
        { R(10, 20), P, R(12, 15), P, 0x02, "10,20" },
        { R(12, 15), P, R(10, 20), P, 0x02, "10,20" },
        { R(10, 20), P, R(20, 30), P, 0x0A, "-" },
        { R(10, 20), P, R(15, 25), P, 0x06, "-" },
        { R(10, 20), P, R(15, 25), P, 0, "-" },
    };
    for (const SCase& c : cases) {
        // Fresh records are built for each row because a successful join rewrites the first one.
        CRangeWithFuzz acc(c.acc), next(c.next);
        bool joined = x_TryMergeRange(acc, c.as, next, c.ns, c.flags);
        std::string got = joined ? std::to_string(acc.m_Range.GetFrom()) + "," +
            std::to_string(acc.m_Range.GetToOpen()) : "-";
        EXPECT_EQ(c.result, got) << c.acc.GetFrom() << " " << c.next.GetFrom() << " flags "
                                 << c.flags;
        // A refused join must leave the range as it was, so that the caller can go on and store it
        // as a separate piece.
        if (!joined) {
            EXPECT_TRUE(acc.m_Range == c.acc);
        }
    }

    // a contained range keeps the outer fuzz; a wider one brings its own
    CRangeWithFuzz outer(R(5, 30)), inner(R(10, 20));
    // The temporary reference lives to the end of the statement, so the record takes its own hold
    // on the fuzz before the temporary lets go.
    inner.m_Fuzz_from.Reset(Lim(CInt_fuzz::eLim_lt).GetPointer());
    ASSERT_TRUE(x_TryMergeRange(outer, P, inner, P, 0x02));
    EXPECT_EQ("null", s_FuzzText(outer.m_Fuzz_from.GetPointerOrNull()));

    // Both ranges begin at 10, so the start ends up with the larger of pm3 and pm7. The end moves
    // from 20 to 30 and therefore takes the fuzz object of the longer range itself; the pm1 at the
    // old end is gone.
    CRangeWithFuzz shorter(R(10, 20)), longer(R(10, 30));
    shorter.m_Fuzz_from.Reset(Pm(3).GetPointer());
    shorter.m_Fuzz_to.Reset(Pm(1).GetPointer());
    longer.m_Fuzz_from.Reset(Pm(7).GetPointer());
    longer.m_Fuzz_to.Reset(Pm(9).GetPointer());
    ASSERT_TRUE(x_TryMergeRange(shorter, P, longer, P, 0x02));
    EXPECT_TRUE(shorter.m_Range == R(10, 30));
    EXPECT_EQ("pm7", s_FuzzText(shorter.m_Fuzz_from.GetPointerOrNull()));
    EXPECT_EQ(longer.m_Fuzz_to.GetPointer(), shorter.m_Fuzz_to.GetPointer());
}

// The two orders decide in which sequence ranges are met during sorted merging, so ties on one end
// must be settled by the other.
TEST(SeqLocRanges, OrdersAndKeys)
{
    typedef CRange<TSeqPos> R;
    std::vector<CRangeWithFuzz> recs = {
        CRangeWithFuzz(R(7, 8)), CRangeWithFuzz(R(5, 12)), CRangeWithFuzz(R()),
        CRangeWithFuzz(R(5, 10)), CRangeWithFuzz(R::GetWhole()), CRangeWithFuzz(R(7, 12)),
    };
    auto text = [](const std::vector<CRangeWithFuzz>& v) {
        std::string s;
        for (const CRangeWithFuzz& r : v) {
            s += r.m_Range.IsWhole() ? "whole " : r.m_Range.Empty() ? "empty "
                : std::to_string(r.m_Range.GetFrom()) + "," +
                  std::to_string(r.m_Range.GetToOpen()) + " ";
        }
        return s;
    };
    // Sorts by start and then by end, with whole and empty ranges ahead of the rest: 5,10 comes
    // before 5,12.
    std::sort(recs.begin(), recs.end(), CRange_Less());
    EXPECT_EQ("whole empty 5,10 5,12 7,8 7,12 ", text(recs));
    // Sorts by end from high to low and, for equal ends, by start from low to high: 5,12 comes
    // before 7,12. Whole and empty keep their place in front.
    std::sort(recs.begin(), recs.end(), CRange_ReverseLess());
    EXPECT_EQ("whole empty 5,12 7,12 5,10 7,8 ", text(recs));

    CRef<CSeq_id> str_local = Id("name");
    CRef<CSeq_id> num_local(new CSeq_id);
    num_local->SetLocal().SetId(5);
    CRef<CSeq_id> gi(new CSeq_id("gi|77"));
    for (CRef<CSeq_id> id : { str_local, num_local, gi }) {
        CSeq_id_Handle_Wrapper w(CSeq_id_Handle::GetHandle(*id), *id);
        // The wrapper returns the original id object only for the local id with a string name. For
        // the numeric local id and the gi it returns another object with equal content, so callers
        // must compare by value.
        EXPECT_EQ(id == str_local, w.GetSeqId().GetPointer() == id.GetPointer())
            << id->AsFastaString();
        EXPECT_TRUE(w.GetSeqId()->Equals(*id));
    }
}

// The collection keeps its ranges sorted, apart and not touching, whatever the order in which they
// are added.
TEST(SeqLocRanges, RangeCollection)
{
    typedef CRange<TSeqPos> R;
    CRangeCollection<TSeqPos> coll;
    auto text = [](const CRangeCollection<TSeqPos>& c) {
        std::string s;
        for (const R& r : c) {
            s += std::to_string(r.GetFrom()) + "," + std::to_string(r.GetToOpen()) + " ";
        }
        return s;
    };
    coll.Add(R(20, 30));
    coll.Add(R(0, 5));
    coll.Add(R(40, 50));
    EXPECT_EQ("0,5 20,30 40,50 ", text(coll));
    coll.Add(R(30, 40));          // abutting on both sides joins three
    EXPECT_EQ("0,5 20,50 ", text(coll));
    coll.Add(R(5, 5));            // empty adds nothing
    // 3,21 overlaps 0,5 at the low end and 20,50 at the high end, so it bridges the gap and a
    // single range is left.
    coll.Add(R(3, 21));
    EXPECT_EQ("0,50 ", text(coll));

    // Each cut splits or trims what is left: 10,20 and 30,40 leave 0,10 and 20,30, and 95,200
    // trims the tail to 95. The part of the cut beyond 100 has nothing to remove.
    CRangeCollection<TSeqPos> pieces(R(0, 100));
    CRangeCollection<TSeqPos> cut;
    cut.Add(R(10, 20));
    cut.Add(R(30, 40));
    cut.Add(R(95, 200));
    pieces.Remove(cut);
    EXPECT_EQ("0,10 20,30 40,95 ", text(pieces));
    CRangeCollection<TSeqPos> all(R(0, 100));
    pieces.Remove(all);
    EXPECT_TRUE(pieces.empty());
    // Ranges are half-open: 19,21 shares position 19 with 10,20, whereas 20,30 lies exactly
    // between two members, touches both and shares no position with either.
    EXPECT_TRUE(cut.Overlaps(R(19, 21)));
    EXPECT_FALSE(cut.Overlaps(R(20, 30)));
}

/////////////////////////////////////////////////////////////////////////////
// Merge and add

TEST(SeqLocSetOps, MergeUnderEachFlagCombination)
{
    // With 0x20 the parts are sorted, plus before minus, and unstranded or two-stranded parts come
    // out as plus; adding 0x01 drops the strand from the result. Without 0x20 the input order is
    // kept, so {20..29, 10..19} does not join under 0x0E but does under 0x2E.
    const ENa_strand P = eNa_strand_plus, M = eNa_strand_minus;
    // With 0x10 the result is one range from the lowest to the highest position, gaps included:
    // 10..19 and 30..39 give 10..39. It carries the strand of the first part, even if a later part
    // lies on the other one.
    struct SCase { CRef<CSeq_loc> loc; int flags; const char* result; };
    // A one-position interval becomes a point, except under 0x10, which keeps 5..5. Neighbouring
    // nulls shrink to one under 0x02 but stay separate under 0x00. A whole location passes through
    // unchanged, except under 0x10, where it turns into an interval up to 4294967294. Parts on
    // different ids do not join under 0x04.
    const SCase cases[] = {
        { Mix({ Int(10, 19), Int(20, 29) }), 0x00, "{10..19, 20..29}" },
        { Mix({ Int(10, 19), Int(20, 29) }), 0x02, "{10..19, 20..29}" },
        { Mix({ Int(10, 19), Int(20, 29) }), 0x08, "{10..19, 20..29}" },
        { Mix({ Int(10, 19), Int(20, 29) }), 0x04, "10..29" },
        { Mix({ Int(10, 19), Int(20, 29) }), 0x24, "10..29+" },
        { Mix({ Int(10, 19), Int(20, 29) }), 0x25, "10..29" },
        { Mix({ Int(10, 19), Int(20, 29) }), 0x10, "10..29" },
        { Mix({ Int(20, 29), Int(10, 19) }), 0x0E, "{20..29, 10..19}" },
        { Mix({ Int(20, 29), Int(10, 19) }), 0x2E, "10..29+" },
        { Mix({ Int(20, 29), Int(10, 19) }), 0x2F, "10..29" },
        { Mix({ Int(10, 19, M), Int(15, 25, P) }), 0x0E, "{10..19-, 15..25+}" },
        { Mix({ Int(10, 19, M), Int(15, 25, P) }), 0x0F, "10..25-" },
        { Mix({ Int(10, 19, M), Int(15, 25, P) }), 0x2E, "{15..25+, 10..19-}" },
        { Mix({ Int(10, 19, M), Int(15, 25, P) }), 0x2F, "10..25" },
        { Mix({ Int(10, 19, M), Int(15, 25, P) }), 0x10, "10..25-" },
        { Mix({ Int(20, 29, M), Int(10, 19, M) }), 0x04, "10..29-" },
        { Mix({ Int(10, 19, M), Int(20, 29, M) }), 0x04, "{10..19-, 20..29-}" },
        { Mix({ Int(10, 19, M), Int(20, 29, M) }), 0x24, "10..29-" },
        { Mix({ Int(5, 9, eNa_strand_both) }), 0x2E, "5..9+" },
        { Mix({ Int(10, 29), Int(12, 15) }), 0x02, "10..29" },
        { Mix({ Int(10, 29), Int(12, 15) }), 0x04, "{10..29, 12..15}" },
        { Mix({ Int(10, 19), Int(30, 39), Int(15, 34) }), 0x28, "10..39+" },
        { Mix({ Int(10, 19, eNa_strand_unknown, "y"), Int(20, 29) }), 0x04,
          "{y:10..19, 20..29}" },
        { Int(5, 5), 0x00, "@5" },
        { Int(5, 5), 0x2F, "@5" },
        { Int(5, 5), 0x10, "5..5" },
        { Mix({ Int(10, 19), Int(30, 39) }), 0x10, "10..39" },
        { Mix({ Null(), Int(10, 19), Null(), Int(30, 39) }), 0x10, "10..39" },
        { Mix({ Null(), Null() }), 0x10, "null" },
        { Mix({ Null(), Int(5, 9), Null() }), 0x20, "{null, 5..9+}" },
        { Mix({ Null(), Null() }), 0x00, "{null, null}" },
        { Mix({ Null(), Null() }), 0x02, "null" },
        { Whole(), 0x00, "whole()" },
        { Whole(), 0x2F, "whole()" },
        { Whole(), 0x10, "0..4294967294" },
        { Empty(), 0x00, "empty()" },
        { Empty(), 0x20, "empty()" },
        // nothing left on the sequence: empty, not an interval past its end
        { Empty(), 0x10, "empty()" },
        { CRef<CSeq_loc>(new CSeq_loc), 0x2F, "null" },
    };
    // The source is described before and after the call, since Merge returns a new location and
    // must leave the old one alone.
    for (const SCase& c : cases) {
        std::string before = Desc(*c.loc);
        CRef<CSeq_loc> merged = c.loc->Merge(c.flags, nullptr);
        EXPECT_EQ(c.result, Desc(*merged)) << before << " flags " << c.flags;
        EXPECT_EQ(before, Desc(*c.loc));
    }
    // the result is rebuilt, never sharing the input's objects
    CRef<CSeq_loc> one = Int(1, 5);
    CRef<CSeq_loc> merged = one->Merge(0, nullptr);
    // Even with no flags and nothing to join, the id in the result is a new object, so the result
    // can be changed without affecting the source.
    EXPECT_NE(&one->GetInt().GetId(), &merged->GetInt().GetId());
}

TEST(SeqLocSetOps, MergeKeepsFuzzAndThrowsOnTwoIdsInOneRange)
{
    // a one-position range whose ends differ stays an interval
    CRef<CSeq_loc> split = s_Fuzzed(Int(5, 5), Lim(CInt_fuzz::eLim_lt), Lim(CInt_fuzz::eLim_gt));
    EXPECT_EQ("<5..5>", Desc(*split->Merge(0, nullptr)));
    // With the same fuzz at both ends nothing is lost by writing the range as a point, which has
    // room for one fuzz only.
    CRef<CSeq_loc> same = s_Fuzzed(Int(5, 5), Pm(2), Pm(2));
    EXPECT_EQ("@5~", Desc(*same->Merge(0, nullptr)));

    // Joining keeps the fuzz of the outer ends; the inner ends at 19 and 20 have none and vanish.
    // Touching ranges and the single covering range give the same result.
    CRef<CSeq_loc> fuzzy = Mix({ s_Fuzzed(Int(10, 19), Lim(CInt_fuzz::eLim_lt), CRef<CInt_fuzz>()),
                                 s_Fuzzed(Int(20, 29), CRef<CInt_fuzz>(), Lim(CInt_fuzz::eLim_gt)) });
    EXPECT_EQ("<10..29>", Desc(*fuzzy->Merge(0x04, nullptr)));
    EXPECT_EQ("<10..29>", Desc(*fuzzy->Merge(0x10, nullptr)));

    // One range can carry only one id, so 0x10 refuses two. With a mapper that sends both ids to x
    // the same call succeeds and covers 10..39.
    CRef<CSeq_loc> two = Mix({ Int(10, 19), Int(30, 39, eNa_strand_unknown, "y") });
    int code = 0;
    EXPECT_EQ("Can not merge multi-id seq-loc",
              Thrown([&]() { two->Merge(0x10, nullptr); }, &code));
    EXPECT_EQ(CSeqLocException::eMultipleId, code);
    CAllToX to_x;
    EXPECT_EQ("10..39", Desc(*two->Merge(0x10, &to_x)));
    // a string local id keeps its own spelling whatever the mapper says
    EXPECT_EQ("y:10..19", Desc(*Int(10, 19, eNa_strand_unknown, "y")->Merge(0x10, &to_x)));
}

// This form of Add takes flags and returns a new location made of the parts of both sides, unlike
// the form that changes its target.
TEST(SeqLocSetOps, AddTakesThePartsOfBoth)
{
    struct SCase { CRef<CSeq_loc> a; CRef<CSeq_loc> b; int flags; const char* result; };
    // The combined list follows the merge rules: 1..5 and 3..8 stay two parts under 0x00 and
    // become 1..8 under 0x08. In the last row sorting puts the plus part first although the minus
    // part was given first.
    const SCase cases[] = {
        { Int(1, 5), Int(3, 8), 0x00, "{1..5, 3..8}" },
        { Int(1, 5), Int(3, 8), 0x08, "1..8" },
        { Int(3, 8), Int(1, 5), 0x2F, "1..8" },
        { Mix({ Int(1, 5), Int(20, 30) }), Int(6, 10), 0x2E, "{1..10+, 20..30+}" },
        { Int(1, 5, eNa_strand_minus), Int(7, 9), 0x2E, "{7..9+, 1..5-}" },
    };
    for (const SCase& c : cases) {
        std::string before = Desc(*c.a) + " + " + Desc(*c.b);
        EXPECT_EQ(c.result, Desc(*c.a->Add(*c.b, c.flags, nullptr))) << before;
        EXPECT_EQ(before, Desc(*c.a) + " + " + Desc(*c.b));
    }
}

/////////////////////////////////////////////////////////////////////////////
// Subtract and intersect

TEST(SeqLocSetOps, SubtractUnderEachFlagCombination)
{
    // A cut applies only where the id agrees and, unless 0x01 is set, the strand as well. The
    // flags then shape what is left in the same way as in a merge, even if nothing was cut away.
    const ENa_strand P = eNa_strand_plus, M = eNa_strand_minus;
    struct SCase { CRef<CSeq_loc> a; CRef<CSeq_loc> b; int flags; const char* result; };
    // Pieces of a minus interval come out in reading order, so 20..29 precedes 10..14. Under 0x10
    // the pieces are covered by one range again, so cutting 15..19 from 10..29 gives back 10..29.
    // Cuts at 10..14 and 15..19 act together and leave 5..9 and 20..24. The pieces 10..14 and
    // 16..19 do not join under 0x04, because position 15 lies between them.
    const SCase cases[] = {
        { Int(10, 29), Int(15, 19), 0x00, "{10..14, 20..29}" },
        { Int(10, 29), Int(15, 19), 0x20, "{10..14+, 20..29+}" },
        { Int(10, 29), Int(15, 19), 0x2F, "{10..14, 20..29}" },
        { Int(10, 29), Int(15, 19), 0x10, "10..29" },
        { Int(10, 29, M), Int(15, 19, M), 0x00, "{20..29-, 10..14-}" },
        { Int(10, 29, M), Int(15, 19, M), 0x20, "{20..29-, 10..14-}" },
        { Int(10, 29, P), Int(15, 19, M), 0x00, "10..29+" },
        { Int(10, 29, P), Int(15, 19, M), 0x01, "{10..14+, 20..29+}" },
        { Int(10, 29, P), Int(15, 19, M), 0x2F, "{10..14, 20..29}" },
        { Int(10, 29), Int(15, 19, eNa_strand_unknown, "y"), 0x00, "10..29" },
        { Int(5, 24), Mix({ Int(10, 14), Int(15, 19) }), 0x00, "{5..9, 20..24}" },
        { Int(10, 29), Int(10, 29), 0x00, "null" },
        { Int(10, 29), Int(10, 29), 0x20, "null" },
        // nothing left on the sequence: empty, not an interval past its end
        { Int(10, 29), Int(10, 29), 0x10, "empty()" },
        { Whole(), Int(10, 19), 0x00, "{0..9, 20..4294967294}" },
        { Mix({ Int(10, 19), Int(20, 29) }), Int(1, 5, P, "y"), 0x04, "10..29" },
        { Mix({ Int(10, 29), Int(12, 15) }), Int(1, 5, P, "y"), 0x02, "10..29" },
        { Mix({ Int(10, 19), Int(30, 39) }), Int(15, 34), 0x10, "10..39" },
        { Mix({ Int(30, 39), Int(10, 19) }), Int(15, 34), 0x20, "{10..14+, 35..39+}" },
        { Mix({ Int(30, 39), Int(10, 19) }), Int(15, 34), 0x24, "{10..14+, 35..39+}" },
        { Mix({ Int(10, 14), Int(16, 19) }), Int(15, 15), 0x04, "{10..14, 16..19}" },
        { Mix({ Null(), Int(10, 19) }), Int(12, 14), 0x20, "{null, 10..11+, 15..19+}" },
    };
    for (const SCase& c : cases) {
        std::string before = Desc(*c.a) + " - " + Desc(*c.b);
        EXPECT_EQ(c.result, Desc(*c.a->Subtract(*c.b, c.flags, nullptr, nullptr)))
            << before << " flags " << c.flags;
        EXPECT_EQ(before, Desc(*c.a) + " - " + Desc(*c.b));
    }
    // Without the mapper, y would not touch a location on x, as the table shows; mapped to the
    // same id, it cuts.
    CAllToX to_x;
    EXPECT_EQ("{10..14, 20..29}",
              Desc(*Int(10, 29)->Subtract(*Int(15, 19, eNa_strand_unknown, "y"), 0, &to_x,
                                          nullptr)));
    // With a known length of 100 the last piece of the whole location ends at 99 and not at
    // 4294967294.
    CLength hundred(100);
    EXPECT_EQ("{0..9, 20..99}", Desc(*Whole()->Subtract(*Int(10, 19), 0, nullptr, &hundred)));
}

TEST(SeqLocSetOps, SubtractLendsTheCutFuzzToThePieces)
{
    // The piece to the left ends where the cut begins, so it takes the cut's start fuzz on its own
    // end, and the right piece takes the cut's end fuzz on its start. The limits are passed on as
    // they are and not turned round, hence "lt" after 14 and "gt" before 20.
    CRef<CSeq_loc> cut = s_Fuzzed(Int(15, 19), Lim(CInt_fuzz::eLim_lt), Lim(CInt_fuzz::eLim_gt));
    EXPECT_EQ("{10..14<, >20..29}", Desc(*Int(10, 29)->Subtract(*cut, 0, nullptr, nullptr)));
    // The outer ends keep the fuzz of the original interval, and the new inner ends have none
    // because the cut had none to lend.
    CRef<CSeq_loc> own = s_Fuzzed(Int(10, 29), Lim(CInt_fuzz::eLim_lt), Lim(CInt_fuzz::eLim_gt));
    EXPECT_EQ("{<10..14, 20..29>}", Desc(*own->Subtract(*Int(15, 19), 0, nullptr, nullptr)));
    EXPECT_EQ("{0..9<, >20..4294967294}",
              Desc(*Whole()->Subtract(*s_Fuzzed(Int(10, 19), Lim(CInt_fuzz::eLim_lt),
                                                Lim(CInt_fuzz::eLim_gt)),
                                      0, nullptr, nullptr)));
}

TEST(SeqLocSetOps, Intersect)
{
    struct SCase { CRef<CSeq_loc> a; CRef<CSeq_loc> b; int flags; const char* result; };
    // The result consists of the positions both sides share; no overlap gives null. A minus
    // interval and an unstranded one do not meet unless 0x01 is set, and then the result carries
    // the first side's strand. Under 0x10 the pieces 12..14 and 20..22 are covered by 12..22.
    const SCase cases[] = {
        { Int(10, 29), Int(20, 39), 0x00, "20..29" },
        { Whole(), Int(5, 9), 0x00, "5..9" },
        { Int(10, 29), Int(40, 49), 0x00, "null" },
        { Int(10, 29), Mix({ Int(12, 14), Int(20, 22) }), 0x00, "{12..14, 20..22}" },
        { Int(10, 29), Mix({ Int(12, 14), Int(20, 22) }), 0x10, "12..22" },
        { Int(10, 29, eNa_strand_minus), Int(20, 39), 0x00, "null" },
        { Int(10, 29, eNa_strand_minus), Int(20, 39), 0x01, "20..29-" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.result, Desc(*c.a->Intersect(*c.b, c.flags, nullptr)))
            << Desc(*c.a) << " & " << Desc(*c.b) << " flags " << c.flags;
    }
}

/////////////////////////////////////////////////////////////////////////////
// Comparison

TEST(SeqLocCompare, Compare)
{
    // The start comes from the first part and the stop from the last, 900 and 100. The assertion
    // makes sure that this really is a location running over the origin, otherwise the two rows
    // using it would test nothing special.
    CRef<CSeq_loc> wraps = Mix({ Int(900, 999), Int(0, 100) });
    ASSERT_GT(wraps->GetStart(eExtreme_Positional), wraps->GetStop(eExtreme_Positional));
    // The order of the two ids is asked for and not assumed. It must not be zero, or the row that
    // uses it could not tell an id difference from equality.
    int xy = Id("x")->CompareOrdered(*Id("y"));
    ASSERT_NE(0, xy);
    struct SCase { CRef<CSeq_loc> a; CRef<CSeq_loc> b; int result; };
    // The lower start comes first; for equal starts the longer location does, so 10..30 precedes
    // 10..20. With several ids the comparison goes id by id, and the side with an id left over
    // comes last. Nulls are skipped, and parts on the same id count by their span: 1..5 and 7..9
    // equal 1..9.
    const SCase cases[] = {
        { Int(10, 20), Int(10, 30), 1 },
        { Int(10, 30), Int(10, 20), -1 },
        { Int(5, 9), Int(10, 12), -1 },
        { Int(5, 9), Int(5, 9), 0 },
        { Int(5, 9), Int(1, 2, eNa_strand_unknown, "y"), xy },
        { wraps, Int(0, 5), -1 },
        { Int(0, 5), wraps, 1 },
        { Mix({ Int(1, 5), Int(1, 5, eNa_strand_unknown, "y") }), Int(1, 5), 1 },
        { Int(1, 5), Mix({ Int(1, 5), Int(1, 5, eNa_strand_unknown, "y") }), -1 },
        { Mix({ Int(1, 5), Int(1, 5, eNa_strand_unknown, "y") }),
          Mix({ Int(1, 5), Int(1, 4, eNa_strand_unknown, "y") }), -1 },
        { Mix({ Null(), Int(1, 5) }), Int(1, 5), 0 },
        { Mix({ Int(1, 5), Null(), Int(7, 9), Int(1, 2, eNa_strand_unknown, "y") }),
          Mix({ Int(1, 9), Int(1, 2, eNa_strand_unknown, "y") }), 0 },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.result, c.a->Compare(*c.b)) << Desc(*c.a) << " vs " << Desc(*c.b);
    }
    // Null ids are passed on purpose, since both locations here have just one id and the refusal
    // depends on the arguments.
    EXPECT_EQ("CSeq_loc::Compare(): cannot compare locations with several different seq-ids",
              Thrown([]() { Int(1, 2)->x_CompareSingleId(*Int(1, 2), nullptr, nullptr); }));
}

namespace {

class COnlyY : public CSeq_loc::ISubLocFilter
{
public:
    bool IsSelected(const CSeq_id* id) const override
    {
        // The null test comes first because the pointer may be absent; a part without an id is
        // then not selected.
        return id && id->Equals(*Id("y"));
    }
};

} // namespace

TEST(SeqLocCompare, CompareSubLoc)
{
    // The half-open ranges (1, 6) and (7, 10) are the intervals 1..5 and 7..9, so a packed-int can
    // be compared with a mix of the same parts.
    CRef<CSeq_loc> packed(new CSeq_loc(*Id(), CSeq_loc::TRanges{
        CRange<TSeqPos>(1, 6), CRange<TSeqPos>(7, 10) }));
    const ENa_strand P = eNa_strand_plus, M = eNa_strand_minus;
    struct SCase { CRef<CSeq_loc> a; CRef<CSeq_loc> b; ENa_strand s; int result; };
    // Parts are compared pair by pair and the first difference decides; if one list runs out, it
    // comes first. The strand reverses the order of differing starts: 10..20 against 12..20 gives
    // -1 on plus and 1 on minus. Two plain intervals give 0 whatever their positions, since
    // neither has parts to compare. A plain interval comes before a mix on plus and after it on
    // minus.
    const SCase cases[] = {
        { Mix({ Int(1, 5), Int(7, 9) }), Mix({ Int(1, 5), Int(7, 9) }), P, 0 },
        { Mix({ Int(1, 5), Int(7, 9) }), Mix({ Int(1, 5) }), P, 1 },
        { Mix({ Int(1, 5) }), Mix({ Int(1, 5), Int(7, 9) }), P, -1 },
        { Mix({ Int(1, 5), Int(10, 20) }), Mix({ Int(1, 5), Int(12, 20) }), P, -1 },
        { Mix({ Int(1, 5), Int(10, 20) }), Mix({ Int(1, 5), Int(12, 20) }), M, 1 },
        { Int(1, 5), Mix({ Int(1, 5) }), P, -1 },
        { Int(1, 5), Mix({ Int(1, 5) }), M, 1 },
        { Mix({ Int(1, 5) }), Int(1, 5), P, 1 },
        { Int(1, 5), Int(7, 9), P, 0 },
        { packed, Mix({ Int(1, 5), Int(7, 9) }), P, 0 },
        { packed, Mix({ Int(1, 5), Int(8, 9) }), P, -1 },
        { Mix({ Int(1, 5), Int(8, 9) }), packed, P, 1 },
        { Mix({}), Mix({ Int(1, 5) }), P, -1 },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.result, c.a->CompareSubLoc(*c.b, c.s))
            << Desc(*c.a) << " vs " << Desc(*c.b) << " strand " << int(c.s);
    }
    COnlyY only_y;
    CRef<CSeq_loc> a = Mix({ Int(1, 5), Int(7, 9, eNa_strand_unknown, "y") });
    CRef<CSeq_loc> b = Mix({ Int(7, 9, eNa_strand_unknown, "y") });
    // The filter removes 1..5 on x from the first side, which leaves y:7..9 on both. Without it
    // the first pair is 1..5 against y:7..9, and that difference decides before the extra part
    // counts.
    EXPECT_EQ(0, a->CompareSubLoc(*b, P, &only_y));
    EXPECT_EQ(-1, a->CompareSubLoc(*b, P));
}
