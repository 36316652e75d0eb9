// The editing iterator: parts changed, inserted and deleted, bonds and
// equiv sets formed, and locations rebuilt from the parts.

#include "seq_loc_desc.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using namespace vorn::objects;
using namespace seqloc_test;

namespace {

// Rebuilds without editing first, so the result depends on nothing but the parts and the requested
// form. The location is taken non-const because CSeq_loc_I can write into it.
std::string s_Rebuilt(CSeq_loc& loc, CSeq_loc_I::EMakeType type)
{
    CSeq_loc_I it(loc);
    return Desc(*it.MakeSeq_loc(type));
}

// The insert methods take handles where the location builders take id objects. The default "x" is
// left out of the descriptions, while other names show, as in "y:20..29".
CSeq_id_Handle s_Handle(const char* name = "x")
{
    return CSeq_id_Handle::GetHandle(*Id(name));
}

CRef<CSeq_loc> s_Equiv(std::initializer_list<CRef<CSeq_loc>> parts)
{
    CRef<CSeq_loc> loc(new CSeq_loc(CSeq_loc::e_Equiv));
    for (const CRef<CSeq_loc>& p : parts) {
        loc->SetEquiv().Set().push_back(p);
    }
    return loc;
}

} // namespace

// In the descriptions "@" marks a point, "pint" and "ppnt" packed intervals and points, "eq" an
// equiv set, and plain braces a mix. A trailing + or - is the strand.
TEST(SeqLocEdit, RebuildingChoosesTheForm)
{
    const ENa_strand P = eNa_strand_plus;
    // CRange has an exclusive end, so (3, 4) is the single position 3. That makes packed intervals
    // of length one, which the compact form turns into packed points and the preserving form
    // leaves as intervals.
    CRef<CSeq_loc> one_pos(new CSeq_loc(*Id(), CSeq_loc::TRanges{
        CRange<TSeqPos>(3, 4), CRange<TSeqPos>(8, 9) }, P));
    struct SCase { CRef<CSeq_loc> loc; const char* compact; const char* preserve; };
    // Packed points carry one strand for the whole list. Three plus points can be packed as
    // points, but a plus point beside an unstranded one falls back to packed intervals, "1..1+,
    // 4..4".
    const SCase cases[] = {
        { Mix({ Pnt(1, P), Pnt(4, P), Pnt(9, P) }), "ppnt+{1,4,9}", "{@1+, @4+, @9+}" },
        { Mix({ Pnt(1, P), Pnt(4) }), "pint{1..1+, 4..4}", "{@1+, @4}" },
        { CRef<CSeq_loc>(new CSeq_loc(*Id(), CSeq_loc::TRanges{
              CRange<TSeqPos>(0, 10), CRange<TSeqPos>(20, 25) })),
          "pint{0..9, 20..24}", "pint{0..9, 20..24}" },
        { one_pos, "ppnt+{3,8}", "pint{3..3+, 8..8+}" },
        { Int(5, 5), "@5", "5..5" },
        { CRef<CSeq_loc>(new CSeq_loc(*Id(), CSeq_loc::TPoints{ 2, 7 })), "ppnt{2,7}",
          "ppnt{2,7}" },
        { Whole(), "whole()", "whole()" },
        { Empty(), "empty()", "empty()" },
        { Null(), "null", "null" },
        { Mix({}), "{}", "{}" },
        { Mix({ Int(1, 5), Int(7, 9, P, "y") }), "pint{1..5, y:7..9+}", "{1..5, y:7..9+}" },
        { Mix({ Pnt(0), s_Equiv({ Int(1, 5), Int(7, 9) }) }), "{@0, eq{1..5, 7..9}}",
          "{@0, eq{1..5, 7..9}}" },
        { s_Equiv({ s_Equiv({ Pnt(1), Pnt(2) }), Int(5, 9) }), "eq{eq{@1, @2}, 5..9}",
          "eq{eq{@1, @2}, 5..9}" },
    };
    for (const SCase& c : cases) {
        // Taken before either rebuild and compared again afterwards, to show that making a new
        // location leaves the source as it was.
        std::string before = Desc(*c.loc);
        EXPECT_EQ(c.compact, s_Rebuilt(*c.loc, CSeq_loc_I::eMake_CompactType)) << before;
        EXPECT_EQ(c.preserve, s_Rebuilt(*c.loc, CSeq_loc_I::eMake_PreserveType)) << before;
        EXPECT_EQ(before, Desc(*c.loc));
    }
}

// Interval edits stay in the iterator until MakeSeq_loc() is called, while edits of a point part
// reach the source location at once. The expectations on loc and on the rebuilt result keep the
// two apart.
TEST(SeqLocEdit, ChangingParts)
{
    CRef<CSeq_loc> loc = Mix({ Int(10, 20), Pnt(5) });
    CSeq_loc_I it(*loc);
    EXPECT_FALSE(it.HasChanges());
    it.SetFrom(10);
    EXPECT_FALSE(it.HasChanges()) << "no change when the value is there already";
    it.SetFrom(12);
    EXPECT_TRUE(it.HasChanges());
    // Once the part has been changed, the iterator no longer offers an embedding location for it,
    // so asking throws. GetRangeAsSeq_loc() still works, building 12..20 from the changed values.
    EXPECT_EQ("CSeq_loc_CI::GetSeq_loc(): NULL seq-loc",
              Thrown([&]() { it.GetEmbeddingSeq_loc(); }));
    EXPECT_EQ("12..20", Desc(*it.GetRangeAsSeq_loc()));
    it.SetTo(30);
    it.SetFuzzFrom(*Lim(CInt_fuzz::eLim_lt));
    ++it;
    // a point part writes back into the point it came from
    it.SetStrand(eNa_strand_minus);
    it.SetPoint(7);
    // The source still has 10..20 although the iterator holds <12..30, whereas the point already
    // reads 7 on the minus strand.
    EXPECT_EQ("{10..20, @7-}", Desc(*loc));
    EXPECT_EQ("{<12..30, @7-}", Desc(*it.MakeSeq_loc(CSeq_loc_I::eMake_PreserveType)));
    EXPECT_EQ("pint{<12..30, 7..7-}", Desc(*it.MakeSeq_loc()));
    it.ResetStrand();
    it.SetSeq_id_Handle(s_Handle("y"));
    EXPECT_EQ("{10..20, y:@7}", Desc(*loc));
    it.SetFuzz(*Pm(2));
    EXPECT_EQ("{10..20, y:@7~}", Desc(*loc));
    it.ResetFuzz();
    EXPECT_EQ("{10..20, y:@7}", Desc(*loc));
    // Steps from the point at index 1 to the end, where the editing calls below must refuse to
    // work.
    ++it;
    EXPECT_EQ("CSeq_loc_I::SetFuzzFrom(): iterator is not valid",
              Thrown([&]() { it.SetFuzzFrom(*Pm(1)); }));
    EXPECT_EQ("CSeq_loc_I::Delete(): iterator is not valid", Thrown([&]() { it.Delete(); }));
}

// Inserts go before the current position. With the iterator at the end they append, and it stays
// at the end afterwards, so the calls that follow build up the list in the order written.
TEST(SeqLocEdit, InsertingAndDeleting)
{
    CRef<CSeq_loc> loc = Int(1, 5);
    CSeq_loc_I it(*loc);
    ++it;
    // The returned iterator stands on the new part, index 1, while the one used for inserting
    // remains past it.
    CSeq_loc_I null = it.InsertNull();
    EXPECT_TRUE(it.HasChanges());
    EXPECT_FALSE(it) << "still at the end";
    EXPECT_EQ(1u, null.GetPos());
    EXPECT_FALSE(null.GetSeq_id_Handle());
    // kInvalidSeqPos as the position gives an empty part that still has its id, not a point.
    CSeq_loc_I empty = it.InsertPoint(s_Handle(), kInvalidSeqPos);
    EXPECT_TRUE(empty.IsEmpty());
    it.InsertPoint(s_Handle(), 8, eNa_strand_plus);
    it.InsertInterval(s_Handle("y"), CRange<TSeqPos>(20, 30));
    it.InsertWhole(s_Handle());
    it.InsertEmpty(s_Handle("y"));
    EXPECT_EQ("{1..5, null, empty(), @8+, y:20..29, whole(), empty(y:)}",
              Desc(*it.MakeSeq_loc()));
    // A second iterator over the same parts: what it deletes is also gone from the first one's
    // result.
    CSeq_loc_I first(it, 0);
    first.Delete();
    // After a deletion the iterator stands on the part that followed. The first call removes 1..5,
    // this one the null, leaving five parts, which is the size named in the message below.
    first.Delete();
    EXPECT_EQ("{empty(), @8+, y:20..29, whole(), empty(y:)}", Desc(*it.MakeSeq_loc()));
    EXPECT_EQ("CSeq_loc_I::SetPos(): position is too big: 9 > 5",
              Thrown([&]() { CSeq_loc_I(it, 9); }));

    // An iterator made without a location has no parts and rebuilds as an empty mix, without an
    // error.
    CSeq_loc_I nothing;
    EXPECT_EQ("{}", Desc(*nothing.MakeSeq_loc()));
}

TEST(SeqLocEdit, EquivSets)
{
    // a new set of one alternative holding both inserted parts
    CRef<CSeq_loc> loc = Pnt(0);
    CSeq_loc_I it(*loc);
    ++it;
    // The mode holds for one insertion and then turns into append. That is why the second interval
    // joins the same alternative and doesn't open another set.
    it.SetEquivMode(CSeq_loc_I::eEquiv_new_equiv);
    it.InsertInterval(s_Handle(), CRange<TSeqPos>(10, 20));
    EXPECT_EQ(CSeq_loc_I::eEquiv_append, it.GetEquivMode());
    it.InsertInterval(s_Handle(), CRange<TSeqPos>(30, 40));
    EXPECT_EQ("{@0, eq{pint{10..19, 30..39}}}", Desc(*it.MakeSeq_loc()));

    // a new alternative at the end of a set, then extended
    CRef<CSeq_loc> eq = s_Equiv({ Int(1, 5), Int(7, 9) });
    CSeq_loc_I e(*eq);
    // Index 2 is the end of the two-part set, and new_part there opens a third alternative within
    // the set instead of adding a part after it.
    e.SetPos(2);
    e.SetEquivMode(CSeq_loc_I::eEquiv_new_part);
    e.InsertInterval(s_Handle(), CRange<TSeqPos>(20, 30));
    e.InsertInterval(s_Handle(), CRange<TSeqPos>(40, 50));
    EXPECT_EQ("eq{1..5, 7..9, pint{20..29, 40..49}}", Desc(*e.MakeSeq_loc()));
    // Index 3 is 40..49, the second half of the new alternative. Its part range is 2 to 4,
    // exclusive, so both inserted intervals belong to one alternative.
    CSeq_loc_I at(e, 3);
    EXPECT_EQ(1u, at.GetEquivSetsCount());
    EXPECT_EQ(2u, at.GetEquivPartRange().first.GetPos());
    EXPECT_EQ(4u, at.GetEquivPartRange().second.GetPos());

    // prepending to the first alternative
    e.SetPos(0);
    // Without prepend, the place before index 0 would be ambiguous: it may lie outside the set or
    // inside its first alternative. This mode picks the latter.
    e.SetEquivMode(CSeq_loc_I::eEquiv_prepend);
    e.InsertPoint(s_Handle(), 0);
    EXPECT_EQ("eq{pint{0..0, 1..5}, 7..9, pint{20..29, 40..49}}", Desc(*e.MakeSeq_loc()));
    EXPECT_EQ("eq{{@0, 1..5}, 7..9, {20..29, 40..49}}",
              Desc(*e.MakeSeq_loc(CSeq_loc_I::eMake_PreserveType)));

    // deleting the only part of an alternative drops it; of a set, the set
    CSeq_loc_I d(e, 2);
    d.Delete();
    EXPECT_EQ("eq{pint{0..0, 1..5}, pint{20..29, 40..49}}", Desc(*d.MakeSeq_loc()));
    CRef<CSeq_loc> single = Mix({ Pnt(1), s_Equiv({ Pnt(4) }), Pnt(9) });
    CSeq_loc_I s(*single);
    // Index 1 is point 4, the sole part of the set. With the set gone, points 1 and 9 are plain
    // neighbours and pack together as "ppnt{1,9}".
    s.SetPos(1);
    EXPECT_TRUE(s.IsInEquivSet());
    s.Delete();
    EXPECT_FALSE(s.HasEquivSets());
    EXPECT_EQ("ppnt{1,9}", Desc(*s.MakeSeq_loc()));
}

// A bond is kept as marks on neighbouring parts: MakeBondAB() joins the current part to the next,
// MakeBondB() the current part to the one before it.
TEST(SeqLocEdit, Bonds)
{
    CRef<CSeq_loc> loc = Mix({ Pnt(1), Pnt(5) });
    CSeq_loc_I it(*loc);
    it.MakeBondAB();
    EXPECT_TRUE(it.IsBondA());
    EXPECT_EQ("bond(@1=@5)", Desc(*it.MakeSeq_loc()));
    it.RemoveBond();
    EXPECT_EQ("ppnt{1,5}", Desc(*it.MakeSeq_loc()));
    EXPECT_EQ("{@1, @5}", Desc(*it.MakeSeq_loc(CSeq_loc_I::eMake_PreserveType)));

    // Both iterators work on the same parts, so a bond made through b at index 1 appears in what
    // the other one rebuilds.
    CSeq_loc_I b(it, 1);
    b.MakeBondB();
    EXPECT_EQ("bond(@1=@5)", Desc(*it.MakeSeq_loc()));
    EXPECT_EQ("CSeq_loc_I::MakeBondA(): current position is B part of other bond",
              Thrown([&]() { b.MakeBondA(); }));
    EXPECT_EQ("CSeq_loc_I::MakeBondAB(): no more parts in the location",
              Thrown([&]() { b.MakeBondAB(); }));
    // Marking point 1 as A alone releases point 5 from the bond; the missing partner is shown as
    // "?". That is also why b, standing on 5, has no bond left to remove below.
    it.MakeBondA();
    EXPECT_EQ("{bond(@1=?), @5}", Desc(*it.MakeSeq_loc()));
    EXPECT_EQ("CSeq_loc_I::MakeBondB(): no parts before current",
              Thrown([&]() { it.MakeBondB(); }));
    EXPECT_EQ("CSeq_loc_I::RemoveBond(): there is no bond at current position",
              Thrown([&]() { b.RemoveBond(); }));

    // a bond cut by the alternatives of an equiv set cannot be rebuilt
    CRef<CSeq_loc> eq = s_Equiv({ Pnt(1), Pnt(2) });
    CSeq_loc_I e(*eq);
    e.MakeBondAB();
    EXPECT_EQ("CSeq_loc_I::MakeSeq_loc: invalid bond", Thrown([&]() { e.MakeSeq_loc(); }));

    // a point inserted inside a bond has a location of its own and splits
    // the run; joining it to A then makes a run of three, which no bond holds
    CRef<CSeq_loc> three = Mix({ Pnt(1), Pnt(5) });
    CSeq_loc_I t(*three);
    t.MakeBondAB();
    CSeq_loc_I mid(t, 1);
    mid.InsertPoint(s_Handle(), 3);
    EXPECT_EQ("{bond(@1=?), @3, bond(@5=?)}", Desc(*t.MakeSeq_loc()));
    // The points are now 1, 3 and 5 at indexes 0, 1 and 2. Going to index 1 makes sure the
    // inserted 3, and not 5, is the one joined to 1.
    mid.SetPos(1);
    mid.MakeBondB();
    EXPECT_EQ("CSeq_loc_I::MakeSeq_loc: invalid bond", Thrown([&]() { t.MakeSeq_loc(); }));
}
