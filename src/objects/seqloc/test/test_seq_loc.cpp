// Locations: total range and id, strand, ends under both conventions,
// circular length, partial and truncated marks, strand and id changes and
// the deep copy.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/general/Int_fuzz.hpp>
#include "seqloc_test_util.hpp"

using namespace vorn;
using namespace vorn::objects;

namespace {

// Each call creates a new id object, so two locations built from the same text hold distinct
// objects that compare equal. Several tests rely on this to tell a shared id from a copied one by
// its address.
CRef<CSeq_id> s_Id(const char* text = "lcl|x")
{
    return CRef<CSeq_id>(new CSeq_id(text, 0x06));
}

// The end is inclusive here, while s_Range prints the open end: s_Int(10, 20) reads back as
// "10,21".
CRef<CSeq_loc> s_Int(TSeqPos from, TSeqPos to, ENa_strand strand = eNa_strand_unknown,
                     const char* id = "lcl|x")
{
    return CRef<CSeq_loc>(new CSeq_loc(*s_Id(id), from, to, strand));
}

CRef<CSeq_loc> s_Pnt(TSeqPos p, ENa_strand strand = eNa_strand_unknown,
                     const char* id = "lcl|x")
{
    return CRef<CSeq_loc>(new CSeq_loc(*s_Id(id), p, strand));
}

// The parts are pushed as references and not copied, so a later change to a part shows in the mix
// and a part can be reached from both sides. SetMix() runs inside the loop, so an empty list would
// give a location that is not set, not an empty mix.
CRef<CSeq_loc> s_Mix(std::initializer_list<CRef<CSeq_loc>> parts)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    for (const CRef<CSeq_loc>& p : parts) {
        loc->SetMix().Set().push_back(p);
    }
    return loc;
}

CRef<CSeq_loc> s_Null(void)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetNull();
    return loc;
}

// Prints the half-open total range as "from,open end", so 1..2 gives "1,3". An empty range prints
// 4294967295 twice, which is how the tables below recognise a location that covers nothing.
std::string s_Range(const CSeq_loc& loc)
{
    CSeq_loc::TRange r = loc.GetTotalRange();
    return std::to_string(r.GetFrom()) + "," + std::to_string(r.GetToOpen());
}

// Runs the call, checks the error code and hands the message back for comparison. The closing text
// can match no expected message, so a call that throws nothing fails the caller's comparison. An
// exception of another type is not caught here and fails the test itself.
std::string s_UnsupportedMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CSeqLocException& e) {
        EXPECT_EQ(CSeqLocException::eUnsupported, e.GetErrCode());
        return e.GetMsg();
    }
    return "(nothing thrown)";
}

} // namespace

// Runs the same seven reads over a table of variants, so that the answers of range, strand, the
// four ends and the id can be compared side by side. The case name is streamed into each check
// because the line number alone would not tell which row failed.
TEST(SeqLoc, ReadOperationsByVariant)
{
    CRef<CSeq_loc> whole(new CSeq_loc);
    whole->SetWhole(*s_Id());
    CRef<CSeq_loc> empty(new CSeq_loc);
    empty->SetEmpty(*s_Id());
    CRef<CSeq_loc> bond(new CSeq_loc);
    // Only A is filled and b stays unset. Repeated SetBond().SetA() calls go on working on the
    // same point, so position, id and strand add up.
    bond->SetBond().SetA().SetPoint(30);
    bond->SetBond().SetA().SetId(*s_Id());
    bond->SetBond().SetA().SetStrand(eNa_strand_plus);
    // The points are listed in descending order, the reading direction on the minus strand. The
    // biological start is thus the first point, 50, and the positional start is 30.
    CRef<CSeq_loc> packed_pnt(new CSeq_loc(*s_Id(), CSeq_loc::TPoints{ 50, 40, 30 },
                                           eNa_strand_minus));
    CRef<CSeq_loc> empty_packed(new CSeq_loc);
    empty_packed->SetPacked_int();
    const TSeqPos kI = kInvalidSeqPos;
    // The biological ends follow the strand and the positional ones do not: for 10..20 on minus,
    // bio_start is 20 and bio_stop 10, while pos_start is 10 and pos_stop 20.
    struct SCase {
        const char* name; CRef<CSeq_loc> loc; const char* range; ENa_strand strand;
        TSeqPos bio_start, bio_stop, pos_start, pos_stop; bool has_id;
    };
    // A whole location has the open end 4294967295, so its last position is one less, 0xFFFFFFFE.
    // A point at 4294967295 coincides with kInvalidSeqPos: its range and ends read like those of
    // an empty location, yet its id is still found. In the mix of null and int the null adds
    // nothing, so the interval alone sets the answers.
    const SCase cases[] = {
        { "not set", CRef<CSeq_loc>(new CSeq_loc), "4294967295,4294967295",
          eNa_strand_unknown, kI, kI, kI, kI, false },
        { "null", s_Null(), "4294967295,4294967295", eNa_strand_unknown, kI, kI, kI, kI, false },
        { "empty", empty, "4294967295,4294967295", eNa_strand_unknown, kI, kI, kI, kI, true },
        { "whole", whole, "0,4294967295", eNa_strand_both, 0, 0xFFFFFFFE, 0, 0xFFFFFFFE, true },
        { "int minus", s_Int(10, 20, eNa_strand_minus), "10,21", eNa_strand_minus,
          20, 10, 10, 20, true },
        { "pnt", s_Pnt(7), "7,8", eNa_strand_unknown, 7, 7, 7, 7, true },
        { "packed-pnt minus", packed_pnt, "30,51", eNa_strand_minus, 50, 30, 30, 50, true },
        { "empty packed-int", empty_packed, "4294967295,4294967295", eNa_strand_unknown,
          kI, kI, kI, kI, false },
        { "bond without b", bond, "30,31", eNa_strand_plus, 30, 30, 30, 30, true },
        { "mix of null and int", s_Mix({ s_Null(), s_Int(5, 9, eNa_strand_plus) }), "5,10",
          eNa_strand_plus, 5, 9, 5, 9, true },
        { "mix of nulls", s_Mix({ s_Null(), s_Null() }), "4294967295,4294967295",
          eNa_strand_unknown, kI, kI, kI, kI, false },
        { "point at the last position", s_Pnt(kI), "4294967295,4294967295",
          eNa_strand_unknown, kI, kI, kI, kI, true },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.range, s_Range(*c.loc)) << c.name;
        EXPECT_EQ(c.strand, c.loc->GetStrand()) << c.name;
        EXPECT_EQ(c.bio_start, c.loc->GetStart(eExtreme_Biological)) << c.name;
        EXPECT_EQ(c.bio_stop, c.loc->GetStop(eExtreme_Biological)) << c.name;
        EXPECT_EQ(c.pos_start, c.loc->GetStart(eExtreme_Positional)) << c.name;
        EXPECT_EQ(c.pos_stop, c.loc->GetStop(eExtreme_Positional)) << c.name;
        EXPECT_EQ(c.has_id, c.loc->GetId() != nullptr) << c.name;
    }
    // One end has a strand and b is absent, so "any" holds and "all" does not.
    EXPECT_FALSE(bond->IsSetStrand(eIsSetStrand_All));
    EXPECT_TRUE(bond->IsSetStrand(eIsSetStrand_Any));
    EXPECT_FALSE(CSeq_interval().IsSetStrand());
}

// Which reads are refused depends on both the variant and the operation. An equiv refuses strand
// and start but still has a total range, whereas a feat refuses the total range too. The message
// names the operation that was called, so each is compared in full.
TEST(SeqLoc, Unsupported)
{
    CRef<CSeq_loc> equiv(new CSeq_loc);
    equiv->SetEquiv().Set().push_back(s_Int(1, 2));
    CRef<CSeq_loc> feat(new CSeq_loc);
    feat->SetFeat().SetGibb(1);
    EXPECT_EQ("CSeq_loc::GetStrand(): unsupported location type: equiv",
              s_UnsupportedMessage([&]() { equiv->GetStrand(); }));
    EXPECT_EQ("CSeq_loc::GetStart(): unsupported location type: equiv",
              s_UnsupportedMessage([&]() { equiv->GetStart(eExtreme_Biological); }));
    EXPECT_EQ("CSeq_loc::GetStop(): unsupported location type: feat",
              s_UnsupportedMessage([&]() { feat->GetStop(eExtreme_Biological); }));
    EXPECT_EQ("CSeq_loc::CalculateTotalRange(): unsupported location type: feat",
              s_UnsupportedMessage([&]() { feat->GetTotalRange(); }));
    // The second argument of CheckId decides how an unsupported variant is reported: true throws,
    // false makes the same call on the same feat return false.
    const CSeq_id* id = nullptr;
    EXPECT_EQ("CSeq_loc::CheckId(): unsupported location type: feat",
              s_UnsupportedMessage([&]() { feat->CheckId(id, true); }));
    EXPECT_FALSE(feat->CheckId(id, false));
    EXPECT_EQ("1,3", s_Range(*equiv));
    // a mix holding an equiv passes its refusal on
    EXPECT_THROW(s_Mix({ equiv })->GetStrand(), CSeqLocException);
}

// Locations on two ids do not fail uniformly: the total range throws, GetId gives null, CheckId
// gives false and the strand is "other". A caller that needs to tell these cases apart cannot rely
// on an exception alone.
TEST(SeqLoc, SeveralIds)
{
    // Both parts are on plus, so the "other" strand expected below comes from the differing ids
    // and not from a clash of strands.
    CRef<CSeq_loc> mix = s_Mix({ s_Int(1, 5, eNa_strand_plus, "lcl|X"), s_Pnt(9, eNa_strand_plus, "lcl|Y") });
    try {
        mix->GetTotalRange();
        // Reached only when GetTotalRange returned normally. Without it a missing exception would
        // let the test pass, since the checks sit in the handler.
        FAIL();
    } catch (const CSeqLocException& e) {
        EXPECT_EQ(CSeqLocException::eMultipleId, e.GetErrCode());
        EXPECT_EQ("CSeq_loc::GetTotalRange() is not defined for seq-loc with several "
                  "different seq-ids", e.GetMsg());
    }
    EXPECT_EQ(nullptr, mix->GetId());
    const CSeq_id* id = nullptr;
    EXPECT_FALSE(mix->CheckId(id, false));
    EXPECT_EQ(eNa_strand_other, mix->GetStrand());
    // distinct but equal id objects are one id
    CRef<CSeq_loc> same = s_Mix({ s_Int(1, 5, eNa_strand_unknown, "lcl|X"), s_Pnt(9, eNa_strand_plus, "lcl|X") });
    // The range spans the gap between the parts: 1..5 and the point 9 give 1 to the open end 10.
    EXPECT_EQ("1,10", s_Range(*same));
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(nullptr, same->GetId());
    EXPECT_EQ("lcl|X", same->GetId()->AsFastaString());
    EXPECT_EQ(eNa_strand_plus, same->GetStrand());
}

// An unset strand goes together with plus but not with minus: unset and plus give plus, unset and
// minus give "other". Parts on different ids give "other" even if their strands agree.
TEST(SeqLoc, StrandsOfSeveralParts)
{
    struct SCase { CRef<CSeq_loc> loc; ENa_strand strand; };
    CRef<CSeq_loc> pi1(new CSeq_loc);
    pi1->SetPacked_int().AddInterval(*s_Id(), 0, 9, eNa_strand_plus);
    pi1->SetPacked_int().AddInterval(*s_Id(), 20, 29);
    CRef<CSeq_loc> pi2(new CSeq_loc);
    pi2->SetPacked_int().AddInterval(*s_Id(), 0, 9, eNa_strand_minus);
    pi2->SetPacked_int().AddInterval(*s_Id(), 20, 29);
    CRef<CSeq_loc> pi3(new CSeq_loc);
    pi3->SetPacked_int().AddInterval(*s_Id("vb|A1"), 0, 9, eNa_strand_plus);
    pi3->SetPacked_int().AddInterval(*s_Id("vb|A2"), 20, 29, eNa_strand_plus);
    // The packed intervals and the mixes are held to the same rule. The last row puts a minus
    // point in an inner mix next to a minus interval, which shows that nested parts count like
    // direct ones.
    const SCase cases[] = {
        { pi1, eNa_strand_plus },
        { pi2, eNa_strand_other },
        { pi3, eNa_strand_other },
        { s_Mix({ s_Int(1, 2), s_Int(3, 4, eNa_strand_plus) }), eNa_strand_plus },
        { s_Mix({ s_Int(1, 2), s_Int(3, 4, eNa_strand_minus) }), eNa_strand_other },
        { s_Mix({ s_Int(1, 2, eNa_strand_minus), s_Mix({ s_Pnt(5, eNa_strand_minus) }) }),
          eNa_strand_minus },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.strand, c.loc->GetStrand());
    }
    EXPECT_TRUE(pi1->IsSetStrand(eIsSetStrand_Any));
    EXPECT_FALSE(pi1->IsSetStrand(eIsSetStrand_All));
    // An interval whose end lies one before its start counts as zero long: 5 to 4 gives 4 - 5 + 1
    // = 0, so the sum stays at the 10 positions of 0..9.
    CPacked_seqint lengths;
    lengths.AddInterval(*s_Id(), 0, 9);
    lengths.AddInterval(*s_Id(), 5, 4);
    EXPECT_EQ(10u, lengths.GetLength());
}

// The length is counted along the reading direction and may pass the origin, so the order of the
// parts matters as well as their positions.
TEST(SeqLoc, CircularLength)
{
    struct SCase { const char* name; CRef<CSeq_loc> loc; TSeqPos seq_len; TSeqPos length; };
    CRef<CSeq_loc> whole(new CSeq_loc);
    whole->SetWhole(*s_Id());
    // Over the origin, 90..99 and 0..9 give 10 + 10 = 20. On minus the path runs from 10 down to 0
    // and from 99 down to 80, so 11 + 20 = 31. Going round to the starting position counts it
    // twice: 5..99 and 0..5 give 95 + 6 = 101, more than the circle. A whole location without a
    // known sequence length gives 0xFFFFFFFF.
    const SCase cases[] = {
        { "over the origin", s_Mix({ s_Int(90, 99, eNa_strand_plus), s_Int(0, 9, eNa_strand_plus) }),
          100, 20 },
        { "minus backwards", s_Mix({ s_Int(0, 10, eNa_strand_minus), s_Int(80, 99, eNa_strand_minus) }),
          100, 31 },
        { "plain", s_Int(10, 19, eNa_strand_plus), 100, 10 },
        { "minus", s_Int(10, 19, eNa_strand_minus), 100, 10 },
        // one position is one long, not the whole circle and one more
        { "plus point", s_Pnt(5, eNa_strand_plus), 100, 1 },
        { "interval of one", s_Int(5, 5), 100, 1 },
        { "round to where it began",
          s_Mix({ s_Int(5, 99, eNa_strand_plus), s_Int(0, 5, eNa_strand_plus) }), 100, 101 },
        { "no length", whole, kInvalidSeqPos, 0xFFFFFFFF },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.length, c.loc->GetCircularLength(c.seq_len)) << c.name;
    }
}

// A partial or truncated mark is stored as a limit fuzz on one end, and the strand decides which
// end that is when the biological convention is asked for.
TEST(SeqLoc, PartialAndTruncatedEnds)
{
    // On minus the biological start is the high end, so the mark lands on fuzz-to as "greater
    // than". The same mark then answers as the positional stop.
    CRef<CSeq_loc> minus = s_Int(10, 20, eNa_strand_minus);
    minus->SetPartialStart(true, eExtreme_Biological);
    ASSERT_TRUE(minus->GetInt().IsSetFuzz_to());
    EXPECT_EQ(CInt_fuzz::eLim_gt, minus->GetInt().GetFuzz_to().GetLim());
    EXPECT_TRUE(minus->IsPartialStart(eExtreme_Biological));
    EXPECT_TRUE(minus->IsPartialStop(eExtreme_Positional));
    // Without a strand the biological start is the low end, so the mark goes to fuzz-from as "less
    // than".
    CRef<CSeq_loc> plain = s_Int(10, 20);
    plain->SetPartialStart(true, eExtreme_Biological);
    EXPECT_EQ(CInt_fuzz::eLim_lt, plain->GetInt().GetFuzz_from().GetLim());

    // a range fuzz is no mark: clearing the mark leaves it
    CRef<CSeq_loc> ranged = s_Int(10, 20);
    ranged->SetInt().SetFuzz_from().SetRange().SetMin(8);
    ranged->SetInt().SetFuzz_from().SetRange().SetMax(10);
    ranged->SetPartialStart(false, eExtreme_Biological);
    EXPECT_TRUE(ranged->GetInt().IsSetFuzz_from());
    plain->SetPartialStart(false, eExtreme_Biological);
    EXPECT_FALSE(plain->GetInt().IsSetFuzz_from());

    CRef<CSeq_loc> pnt = s_Pnt(5);
    // A point has a single fuzz, so setting the truncated mark replaces the range that was there
    // before.
    pnt->SetPnt().SetFuzz().SetRange().SetMin(1);
    pnt->SetTruncatedStop(true, eExtreme_Positional);
    EXPECT_EQ(CInt_fuzz::eLim_tr, pnt->GetPnt().GetFuzz().GetLim());
    CSeq_point left;
    // Truncated and partial are separate marks: "tl" answers as left-of and as a truncated start,
    // but not as a partial one.
    left.SetFuzz().SetLim(CInt_fuzz::eLim_tl);
    EXPECT_TRUE(left.IsLeftOf());
    EXPECT_FALSE(left.IsRightOf());
    EXPECT_TRUE(left.IsTruncatedStart(eExtreme_Biological));
    EXPECT_FALSE(left.IsPartialStart(eExtreme_Biological));
    // Setting right-of overwrites the "tl" limit in the same fuzz; the two cannot stand together
    // on one point.
    left.SetRightOf(true);
    EXPECT_EQ(CInt_fuzz::eLim_tr, left.GetFuzz().GetLim());

    // A null location counts as partial at both ends by its nature and not through a stored mark,
    // so clearing the mark has nothing to remove and leaves the location null.
    CRef<CSeq_loc> null = s_Null();
    EXPECT_TRUE(null->IsPartialStart(eExtreme_Biological));
    EXPECT_TRUE(null->IsPartialStop(eExtreme_Biological));
    null->SetPartialStart(false, eExtreme_Biological);
    EXPECT_TRUE(null->IsNull());
    // A mix answers through its outer parts: the leading null makes the start partial, and the
    // unmarked last interval leaves the stop complete. Setting the stop writes the mark into that
    // last interval.
    CRef<CSeq_loc> mix = s_Mix({ s_Null(), s_Int(1, 9, eNa_strand_plus) });
    EXPECT_TRUE(mix->IsPartialStart(eExtreme_Biological));
    EXPECT_FALSE(mix->IsPartialStop(eExtreme_Biological));
    mix->SetPartialStop(true, eExtreme_Biological);
    EXPECT_EQ(CInt_fuzz::eLim_gt, mix->GetMix().Get().back()->GetInt().GetFuzz_to().GetLim());
}

TEST(SeqLoc, StrandChanges)
{
    // Flipping an unset strand gives minus and flipping again gives plus, so two flips do not
    // bring the unset state back.
    CRef<CSeq_loc> itv = s_Int(1, 2);
    itv->FlipStrand();
    EXPECT_EQ(eNa_strand_minus, itv->GetStrand());
    itv->FlipStrand();
    EXPECT_EQ(eNa_strand_plus, itv->GetStrand());
    struct SCase { ENa_strand from, to; };
    // The strand is set afresh for each row, so no result depends on the row before it. "Other"
    // has no opposite and stays as it is.
    for (SCase c : { SCase{ eNa_strand_both, eNa_strand_both_rev },
                     SCase{ eNa_strand_both_rev, eNa_strand_both },
                     SCase{ eNa_strand_other, eNa_strand_other },
                     SCase{ eNa_strand_unknown, eNa_strand_minus } }) {
        itv->SetStrand(c.from);
        itv->FlipStrand();
        EXPECT_EQ(c.to, itv->GetStrand());
    }
    // Setting and resetting the strand must reach parts inside an inner mix; the iterator walks
    // the pieces at both levels.
    CRef<CSeq_loc> nested = s_Mix({ s_Int(1, 2), s_Mix({ s_Pnt(5), s_Int(7, 8) }) });
    nested->SetStrand(eNa_strand_minus);
    for (CSeq_loc_CI it(*nested); it; ++it) {
        EXPECT_EQ(eNa_strand_minus, it.GetStrand());
    }
    nested->ResetStrand();
    EXPECT_FALSE(nested->IsSetStrand(eIsSetStrand_Any));

    // SetStrand passes over a bond without an effect: A has no strand before the call and none
    // after it.
    CRef<CSeq_loc> bond(new CSeq_loc);
    bond->SetBond().SetA().SetPoint(1);
    bond->SetStrand(eNa_strand_minus);
    EXPECT_FALSE(bond->GetBond().GetA().IsSetStrand());
}

// SetId stores the given object itself in the parts. One later change to the id is therefore seen
// by each piece at once, as the switch from gi 7 to gi 8 shows.
TEST(SeqLoc, SetIdSharesTheId)
{
    CRef<CSeq_loc> mix = s_Mix({ s_Int(1, 2, eNa_strand_unknown, "lcl|a"), s_Pnt(5, eNa_strand_unknown, "lcl|b") });
    CRef<CSeq_id> id = s_Id("gi|7");
    mix->SetId(*id);
    ASSERT_EQ(id.GetPointer(), mix->GetId());
    id->SetGi(8);
    for (CSeq_loc_CI it(*mix); it; ++it) {
        EXPECT_EQ(8, it.GetSeq_id().GetGi());
    }
    // The capture has to exist before SetId is called, since an unsupported variant is reported as
    // a diagnostic message here and not as an exception.
    vorn_test::CDiagCapture capture(eDiag_Warning);
    CRef<CSeq_loc> feat(new CSeq_loc);
    feat->SetFeat();
    feat->SetId(*id);
    capture.ExpectOne(eDiag_Error, 1307, 1, "unhandled loc type in CSeq_loc::SetId(): e_Feat");
}

// Assign builds separate objects at each nested level even when the shallow mode is passed. Equal
// content with different addresses for the part and for its id proves the copy.
TEST(SeqLoc, AssignCopiesEveryLevel)
{
    CRef<CSeq_loc> src = s_Mix({ s_Int(1, 2, eNa_strand_plus), s_Pnt(5) });
    src->SetMix().Set().front()->SetInt().SetFuzz_from().SetAlt().assign({ 1, 2, 3 });
    CSeq_loc copy;
    copy.Assign(*src, eRecursionShallow);
    EXPECT_TRUE(copy.Equals(*src));
    EXPECT_NE(src->GetMix().Get().front().GetPointer(), copy.GetMix().Get().front().GetPointer());
    EXPECT_NE(&src->GetMix().Get().front()->GetInt().GetId(),
              &copy.GetMix().Get().front()->GetInt().GetId());
    // the target's objects are reused: a shorter alt list is cut to size
    CRef<CSeq_loc> small = s_Int(1, 2);
    small->SetInt().SetFuzz_from().SetAlt().assign({ 9 });
    CRef<CSeq_loc> big = s_Int(1, 2);
    big->SetInt().SetFuzz_from().SetAlt().assign({ 4, 5, 6 });
    // The target starts with three alternatives and the source has one. Copying over the first
    // element without trimming would leave 5 and 6 behind.
    big->Assign(*small);
    EXPECT_EQ(1u, big->GetInt().GetFuzz_from().GetAlt().size());
}

// The total range and id are cached, and this test pins down which changes the cache notices by
// itself and which need an explicit mark.
TEST(SeqLoc, CacheFollowsChanges)
{
    CRef<CSeq_loc> loc = s_Int(1, 2);
    // The first read fills the cache. Without it the checks that follow would compute from scratch
    // and prove nothing about stale values.
    EXPECT_EQ("1,3", s_Range(*loc));
    CSeq_interval& itv = loc->SetInt();
    itv.SetTo(9);
    EXPECT_EQ("1,10", s_Range(*loc));
    // a change through a reference taken before the range was read shows too
    itv.SetFrom(4);
    EXPECT_EQ("4,10", s_Range(*loc));
    // and an id replaced that way is never left dangling
    const CSeq_id* before = loc->GetId();
    // The old pointer is checked only before the id is replaced, and it is not dereferenced
    // afterwards.
    ASSERT_NE(nullptr, before);
    itv.SetId(*s_Id("gi|3"));
    EXPECT_EQ("gi|3", loc->GetId()->AsFastaString());

    CRef<CSeq_loc> mix = s_Mix({ s_Int(1, 2), s_Int(5, 6) });
    EXPECT_EQ("1,7", s_Range(*mix));
    // The part is reached through the mix's own Set calls, and the next range read takes in the
    // new end: 20 becomes the open end 21.
    mix->SetMix().Set().back()->SetInt().SetTo(20);
    EXPECT_EQ("1,21", s_Range(*mix));
    // a replaced part's id stays alive for the cache until it is marked again
    CSeq_loc& part = *mix->SetMix().Set().front();
    // Reading the id here, after the reference to the part was taken, fills the cache again. The
    // replacement below then goes through that reference alone, and the mix is not told of it.
    const CSeq_id* cached = mix->GetId();
    part.SetInt().SetId(*s_Id("lcl|x"));
    EXPECT_EQ(cached, mix->GetId());
    EXPECT_EQ("lcl|x", mix->GetId()->AsFastaString());
    // Old and new id have the same text, so only the address shows which one is returned. After
    // the mark it is the part's current object.
    mix->x_MarkCacheStale();
    EXPECT_EQ(&part.GetInt().GetId(), mix->GetId());
}

// The list constructors choose the variant by the number of elements: one range gives an interval
// and one point a point, while two ranges, or none, give a packed-int.
TEST(SeqLoc, Constructors)
{
    CRef<CSeq_id> id = s_Id();
    // The ranges are half-open and the stored end is inclusive, so TRange(5, 10) becomes 5..9.
    // With a single range the caller's id object is used directly.
    CSeq_loc one(*id, CSeq_loc::TRanges{ CSeq_loc::TRange(5, 10) }, eNa_strand_plus);
    ASSERT_TRUE(one.IsInt());
    EXPECT_EQ(9u, one.GetInt().GetTo());
    EXPECT_EQ(id.GetPointer(), &one.GetInt().GetId());
    CSeq_loc two(*id, CSeq_loc::TRanges{ CSeq_loc::TRange(5, 10), CSeq_loc::TRange(20, 30) });
    ASSERT_TRUE(two.IsPacked_int());
    EXPECT_EQ(2u, two.GetPacked_int().Get().size());
    // With several ranges the first interval does not hold the caller's id object, so a later
    // change to that id must not be expected to reach it.
    EXPECT_NE(id.GetPointer(), &two.GetPacked_int().Get().front()->GetId());
    EXPECT_FALSE(two.GetPacked_int().Get().front()->IsSetStrand());
    CSeq_loc none(*id, CSeq_loc::TRanges{});
    EXPECT_TRUE(none.IsPacked_int());
    CSeq_loc pnt(*id, CSeq_loc::TPoints{ 3 });
    EXPECT_TRUE(pnt.IsPnt());
    // Choosing the variant alone leaves its content empty: the whole location exists, but its id
    // is not set.
    CSeq_loc by_choice(CSeq_loc::e_Whole);
    EXPECT_EQ(CSeq_id::e_not_set, by_choice.GetWhole().Which());
    CSeq_loc unset(CSeq_loc::e_not_set);
    EXPECT_EQ(CSeq_loc::e_not_set, unset.Which());
}
