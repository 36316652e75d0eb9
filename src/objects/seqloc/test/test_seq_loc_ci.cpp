// Locations read as flat lists of parts: order, bonds, equivalent sets,
// rebuilt parts and the errors of an iterator used wrongly.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/general/Int_fuzz.hpp>
#include "seqloc_test_util.hpp"

using namespace vorn;
using namespace vorn::objects;

namespace {

// Creates a new CSeq_id on each call, so two locations on the same sequence hold distinct id
// objects. Compare ids by value or through a handle, never by pointer.
CRef<CSeq_id> s_Id(const char* text = "lcl|x")
{
    return CRef<CSeq_id>(new CSeq_id(text, 0x06));
}

// Both ends are inclusive, so s_Int(3, 4) covers two positions and prints as "3..5" in s_Parts.
// The ends aren't checked or swapped: s_Int(20, 10) is passed on as it stands, and one test relies
// on that.
CRef<CSeq_loc> s_Int(TSeqPos from, TSeqPos to, ENa_strand strand = eNa_strand_unknown)
{
    return CRef<CSeq_loc>(new CSeq_loc(*s_Id(), from, to, strand));
}

CRef<CSeq_loc> s_Pnt(TSeqPos p, ENa_strand strand = eNa_strand_unknown)
{
    return CRef<CSeq_loc>(new CSeq_loc(*s_Id(), p, strand));
}

// The list must be the one inside loc, since loc is returned as the finished result. Taking both
// lets one helper serve the mix and the equiv containers. The parts are added in the order given.
template <class TList>
CRef<CSeq_loc> s_List(CRef<CSeq_loc> loc, TList& list, std::initializer_list<CRef<CSeq_loc>> parts)
{
    for (const CRef<CSeq_loc>& p : parts) {
        list.push_back(p);
    }
    return loc;
}

CRef<CSeq_loc> s_Mix(std::initializer_list<CRef<CSeq_loc>> parts)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    // SetMix() selects the variant before the list is filled, so even an empty argument list gives
    // a mix and not an unset location.
    return s_List(loc, loc->SetMix().Set(), parts);
}

CRef<CSeq_loc> s_Equiv(std::initializer_list<CRef<CSeq_loc>> parts)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    return s_List(loc, loc->SetEquiv().Set(), parts);
}

/// Each part as "from..to_open" with its strand byte.
std::string s_Parts(const CSeq_loc& loc, CSeq_loc_CI::EEmptyFlag empty = CSeq_loc_CI::eEmpty_Skip,
                    CSeq_loc_CI::ESeqLocOrder order = CSeq_loc_CI::eOrder_Biological)
{
    // The end printed is exclusive, so the point 5 reads "5..6". Strand values follow the enum: 0
    // is unknown, 1 plus, 2 minus. An empty part that is allowed through shows kInvalidSeqPos,
    // 4294967295, at both ends.
    std::string s;
    for (CSeq_loc_CI it(loc, empty, order); it; ++it) {
        s += (s.empty() ? "" : " ") + std::to_string(it.GetRange().GetFrom()) + ".." +
            std::to_string(it.GetRange().GetToOpen()) + "/" + std::to_string(int(it.GetStrand()));
    }
    return s;
}

// Lets a test compare the exact message. When f throws nothing, the fixed text returned matches no
// expected message, so the comparison fails. Exceptions of other types aren't caught here and end
// the test.
std::string s_Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CSeqLocException& e) {
        return e.GetMsg();
    }
    return "(nothing thrown)";
}

} // namespace

// Runs each kind of location through s_Parts twice, once skipping empty parts and once allowing
// them, then looks at single iterators for what the strings can't show, such as ids.
TEST(SeqLocCI, PartsOfEachVariant)
{
    CRef<CSeq_loc> null(new CSeq_loc);
    null->SetNull();
    CRef<CSeq_loc> whole(new CSeq_loc);
    whole->SetWhole(*s_Id());
    CRef<CSeq_loc> empty(new CSeq_loc);
    empty->SetEmpty(*s_Id());
    // Given out of order on purpose: the expected "5..6/1 3..4/1" shows that the points keep their
    // stored order and aren't sorted.
    CRef<CSeq_loc> pnts(new CSeq_loc(*s_Id(), CSeq_loc::TPoints{ 5, 3 }, eNa_strand_plus));
    CRef<CSeq_loc> bond(new CSeq_loc);
    bond->SetBond().SetA().SetPoint(4);
    bond->SetBond().SetA().SetId(*s_Id());
    bond->SetBond().SetB().SetPoint(8);
    bond->SetBond().SetB().SetId(*s_Id());
    CRef<CSeq_loc> packed(new CSeq_loc);
    packed->SetPacked_int().AddInterval(*s_Id(), 1, 2);
    packed->SetPacked_int().AddInterval(*s_Id(), 7, 9, eNa_strand_minus);
    // The skip column is the expected text with empty parts left out, allow the text with them
    // kept. The two differ just for null, unset and empty locations, alone or inside a mix.
    struct SCase { const char* name; CRef<CSeq_loc> loc; const char* skip; const char* allow; };
    const SCase cases[] = {
        { "null", null, "", "4294967295..4294967295/0" },
        { "not set", CRef<CSeq_loc>(new CSeq_loc), "", "4294967295..4294967295/0" },
        { "empty", empty, "", "4294967295..4294967295/0" },
        { "whole", whole, "0..4294967295/0", "0..4294967295/0" },
        { "packed points", pnts, "5..6/1 3..4/1", "5..6/1 3..4/1" },
        { "bond", bond, "4..5/0 8..9/0", "4..5/0 8..9/0" },
        { "packed intervals", packed, "1..3/0 7..10/2", "1..3/0 7..10/2" },
        { "mix with null", s_Mix({ s_Pnt(1), null, s_Int(3, 4) }), "1..2/0 3..5/0",
          "1..2/0 4294967295..4294967295/0 3..5/0" },
        { "reversed interval", s_Int(20, 10), "20..11/0", "20..11/0" },
        // the last position cannot be followed by one more
        { "end of the sequence", s_Int(5, kInvalidSeqPos), "5..4294967295/0",
          "5..4294967295/0" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.skip, s_Parts(*c.loc)) << c.name;
        EXPECT_EQ(c.allow, s_Parts(*c.loc, CSeq_loc_CI::eEmpty_Allow)) << c.name;
    }
    // With empty parts skipped, a null location has nothing to visit, so its begin is already its
    // end.
    EXPECT_TRUE(null->begin() == null->end());
    // Allowing empty parts gives the null location one part, but that part names no sequence: the
    // id is unset and the handle tests false. The empty location further down differs, as its part
    // keeps the id it was given.
    CSeq_loc_CI blank(*null, CSeq_loc_CI::eEmpty_Allow);
    EXPECT_EQ(CSeq_id::e_not_set, blank.GetSeq_id().Which());
    EXPECT_FALSE(blank.GetSeq_id_Handle());
    CSeq_loc_CI w(*whole);
    EXPECT_TRUE(w.IsWhole());
    // Being empty by range isn't the same as being skipped. The reversed interval reports
    // IsEmpty(), yet the table above shows it listed as "20..11/0" even with eEmpty_Skip.
    EXPECT_TRUE(CSeq_loc_CI(*s_Int(20, 10)).IsEmpty());
    CSeq_loc_CI e(*empty, CSeq_loc_CI::eEmpty_Allow);
    EXPECT_EQ(CSeq_id_Handle::GetHandle(*s_Id()), e.GetSeq_id_Handle());
}

// Biological order keeps the parts as stored, here 10..21 before 5..6 on the minus strand.
// Positional order lists the same parts from low to high coordinates.
TEST(SeqLocCI, PositionalOrderOfMinusLocations)
{
    CRef<CSeq_loc> mix = s_Mix({ s_Int(10, 20, eNa_strand_minus), s_Pnt(5, eNa_strand_minus) });
    EXPECT_EQ("10..21/2 5..6/2", s_Parts(*mix));
    EXPECT_EQ("5..6/2 10..21/2",
              s_Parts(*mix, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Positional));
    CRef<CSeq_loc> equiv = s_Equiv({ s_Int(1, 2) });
    // The constructor itself throws, so the refusal comes before the first part is read. One
    // alternative is enough to cause it.
    EXPECT_THROW(CSeq_loc_CI(*equiv, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Positional),
                 CSeqLocException);
}

// The mix flattens to point 1 at index 0, bond member A (4) at index 1 and member B (8) at index
// 2.
TEST(SeqLocCI, Bonds)
{
    CRef<CSeq_loc> bond(new CSeq_loc);
    bond->SetBond().SetA().SetPoint(4);
    bond->SetBond().SetA().SetId(*s_Id());
    bond->SetBond().SetB().SetPoint(8);
    bond->SetBond().SetB().SetId(*s_Id());
    CRef<CSeq_loc> mix = s_Mix({ s_Pnt(1), bond });
    CSeq_loc_CI it(*mix);
    EXPECT_FALSE(it.IsInBond());
    ++it;
    EXPECT_TRUE(it.IsInBond());
    EXPECT_TRUE(it.IsBondA());
    EXPECT_FALSE(it.IsBondB());
    // The range is half-open over part indexes: first stands on A at 1, second one past B at 3,
    // which here is also the end of the location.
    CSeq_loc_CI::TIteratorRange range = it.GetBondRange();
    EXPECT_EQ(1u, range.first.GetPos());
    EXPECT_EQ(3u, range.second.GetPos());
    ++it;
    EXPECT_TRUE(it.IsBondB());
    // a bond member stands as a point of its own
    CConstRef<CSeq_loc> part = it.GetRangeAsSeq_loc();
    ASSERT_TRUE(part->IsPnt());
    EXPECT_EQ(8u, part->GetPnt().GetPoint());
}

TEST(SeqLocCI, EquivSets)
{
    // Flat indexes are 0 for the point, 1 for 5..9 and 2 for 6..8. The set therefore spans 1 to 3
    // and its second alternative 2 to 3, both with an exclusive end.
    CRef<CSeq_loc> loc = s_Mix({ s_Pnt(1), s_Equiv({ s_Int(5, 9), s_Int(6, 8) }) });
    CSeq_loc_CI it(*loc);
    // HasEquivSets() speaks for the whole location, IsInEquivSet() for the current part, so they
    // disagree while the iterator stands on the leading point.
    EXPECT_TRUE(it.HasEquivSets());
    EXPECT_FALSE(it.IsInEquivSet());
    it.SetPos(2);
    EXPECT_EQ(1u, it.GetEquivSetsCount());
    CSeq_loc_CI::TIteratorRange set = it.GetEquivSetRange(0);
    EXPECT_EQ(1u, set.first.GetPos());
    EXPECT_EQ(3u, set.second.GetPos());
    CSeq_loc_CI::TIteratorRange alt = it.GetEquivPartRange(0);
    EXPECT_EQ(2u, alt.first.GetPos());
    EXPECT_EQ(3u, alt.second.GetPos());
    // Levels count from 0, so with a single set around this part level 1 is already out of range.
    EXPECT_EQ("CSeq_loc_CI: bad equiv set level: 1",
              s_Message([&]() { it.GetEquivSetRange(1); }));

    // an inner set stands before the set holding it; level 0 is the inner one
    CRef<CSeq_loc> nested = s_Equiv({ s_Equiv({ s_Pnt(1), s_Pnt(2) }), s_Pnt(3) });
    // Points 1, 2 and 3 take indexes 0, 1 and 2. The first part lies in both sets: the inner one
    // ends at 2, the outer one at 3.
    CSeq_loc_CI n(*nested);
    ASSERT_EQ(2u, n.GetEquivSetsCount());
    EXPECT_EQ(2u, n.GetEquivSetRange(0).second.GetPos());
    EXPECT_EQ(3u, n.GetEquivSetRange(1).second.GetPos());
    CRef<CSeq_loc> nulls(new CSeq_loc);
    nulls->SetNull();
    // The lone null alternative leaves no part behind, and a set without parts isn't recorded.
    EXPECT_FALSE(CSeq_loc_CI(*s_Equiv({ nulls })).HasEquivSets());
}

TEST(SeqLocCI, RangeAsLocation)
{
    CRef<CSeq_loc> itv = s_Int(3, 7);
    CSeq_loc_CI it(*itv);
    // A part that is a whole location by itself comes back as the same object, not a copy.
    EXPECT_EQ(itv.GetPointer(), it.GetRangeAsSeq_loc().GetPointer());
    CRef<CSeq_loc> packed(new CSeq_loc);
    packed->SetPacked_int().AddInterval(*s_Id(), 1, 2, eNa_strand_plus);
    packed->SetPacked_int().Set().front()->SetFuzz_from().SetLim(CInt_fuzz::eLim_lt);
    // An interval in a packed list has no CSeq_loc of its own, so one is built. The returned
    // reference keeps it alive after the temporary iterator is gone.
    CConstRef<CSeq_loc> rebuilt = CSeq_loc_CI(*packed).GetRangeAsSeq_loc();
    ASSERT_TRUE(rebuilt->IsInt());
    EXPECT_EQ(2u, rebuilt->GetInt().GetTo());
    EXPECT_EQ(eNa_strand_plus, rebuilt->GetInt().GetStrand());
    // Compares addresses: the rebuilt interval shares the fuzz object with the packed one, so
    // changing it through either would show in both.
    EXPECT_EQ(&packed->GetPacked_int().Get().front()->GetFuzz_from(),
              &rebuilt->GetInt().GetFuzz_from());
    CRef<CSeq_loc> pnts(new CSeq_loc(*s_Id(), CSeq_loc::TPoints{ 5, 3 }));
    EXPECT_TRUE(CSeq_loc_CI(*pnts).GetRangeAsSeq_loc()->IsPnt());
}

TEST(SeqLocCI, Positions)
{
    CRef<CSeq_loc> loc = s_Mix({ s_Pnt(1), s_Pnt(2) });
    CSeq_loc_CI it(*loc);
    EXPECT_EQ(2u, it.GetSize());
    // An index equal to the size is valid for SetPos() and means the end; one more, 3 for two
    // parts, throws.
    it.SetPos(2);
    EXPECT_FALSE(it);
    EXPECT_TRUE(it == loc->end());
    // past the end, iterators of different locations are equal
    EXPECT_TRUE(CSeq_loc_CI(CSeq_loc_CI(*s_Pnt(9)), 1) == CSeq_loc_CI(CSeq_loc_CI(*s_Pnt(8)), 1));
    EXPECT_EQ("CSeq_loc_CI::SetPos(): position is too big: 3 > 2",
              s_Message([&]() { it.SetPos(3); }));
    // The iterator still stands at the end after the failed SetPos(3), which these two accessors
    // need in order to throw.
    EXPECT_EQ("CSeq_loc_CI::GetSeq_id(): iterator is not valid",
              s_Message([&]() { it.GetSeq_id(); }));
    EXPECT_EQ("CSeq_loc_CI::GetRange(): iterator is not valid",
              s_Message([&]() { it.GetRange(); }));
    // Copying with an index gives an independent position over the same parts: copy is usable at 0
    // while the original stays at the end.
    CSeq_loc_CI copy(it, 0);
    EXPECT_TRUE(copy);
    EXPECT_FALSE(copy == it);
    CRef<CSeq_loc> feat(new CSeq_loc);
    feat->SetFeat();
    // Construction is what throws here, so no iterator over a feat location ever exists.
    EXPECT_EQ("CSeq_loc_CI: unsupported location type: feat",
              s_Message([&]() { CSeq_loc_CI f(*feat); }));
}
