// Lengths, validity, single ids, strands and extremes of every location
// choice, in a scope and without one.

#include "loc_test_util.hpp"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

// Each location is measured twice, because a whole needs the scope to look up its sequence while
// intervals, points and bonds carry their own length. The two expected columns differ just where a
// whole of a known sequence takes part.
TEST(LocLength, EveryChoiceInAScopeAndWithout)
{
    SLocScope f;
    // Equiv is a choice that GetLength refuses with an exception, so it is kept out of the table
    // and used in the error cases below.
    TLoc equiv(new CSeq_loc);
    equiv->SetEquiv().Set().push_back(Int("lcl|A", 0, 9));
    // Parts are added up without merging: 0 to 9 and 5 to 9 give 10 + 5 = 15, and a point listed
    // twice counts twice. An interval whose end lies before its start counts as 0 instead of
    // wrapping round as an unsigned number. B has 500 residues, so the mix with it gives 10 + 500
    // = 510 in the scope and 10 without.
    struct {
        const char* what;
        TLoc loc;
        TSeqPos in_scope;
        TSeqPos no_scope;
    } cases[] = {
        {"null", Null(), 0, 0},
        {"whole known", Whole("lcl|A"), 1000, kInvalidSeqPos},
        {"whole unknown", Whole("lcl|nowhere"), kInvalidSeqPos, kInvalidSeqPos},
        {"interval", Int("lcl|A", 10, 19), 10, 10},
        {"interval to < from", Int("lcl|A", 20, 10), 0, 0},
        {"packed intervals", Packed({Int("lcl|A", 0, 9), Int("lcl|A", 5, 9)}), 15, 15},
        {"point", Pnt("lcl|A", 5), 1, 1},
        {"packed points", PackedPnt("lcl|A", {1, 1, 7}), 3, 3},
        {"bond A only", Bond("lcl|A", 3, false), 1, 1},
        {"bond A and B", Bond("lcl|A", 3, true, 9), 2, 2},
        // an unknown length is left out of the sum, not added as all ones
        {"mix with unknown whole", Mix({Int("lcl|A", 0, 9), Whole("lcl|nowhere")}), 10, 10},
        {"mix with known whole", Mix({Int("lcl|A", 0, 9), Whole("lcl|B")}), 510, 10},
        {"nested mix", Mix({Mix({Pnt("lcl|A", 1), Int("lcl|A", 0, 1)}), Null()}), 3, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.in_scope, sequence::GetLength(*c.loc, f.Scope())) << c.what;
        EXPECT_EQ(c.no_scope, sequence::GetLength(*c.loc, nullptr)) << c.what;
    }

    TLoc unset(new CSeq_loc);
    // The third location shows that an equiv inside a mix makes the whole call fail. That differs
    // from a whole of unknown length, which a mix passes over.
    for (const TLoc& bad : {unset, equiv, Mix({Int("lcl|A", 0, 9), equiv})}) {
        ExpectUtilError([&] { sequence::GetLength(*bad, f.Scope()); },
                          CObjmgrUtilException::eUnknownLength, "Unable to determine length");
    }
    EXPECT_EQ(100u, sequence::GetLength(*SeqId("gi|42"), f.Scope()));
    EXPECT_EQ(kInvalidSeqPos, sequence::GetLength(*SeqId("gi|42"), nullptr));
}

// B has 500 residues, so 499 is the last valid position. One bad point spoils a packed set, while
// a set with no points is valid because there is none to fail.
TEST(LocLength, ValidityAgainstTheSequenceLength)
{
    SLocScope f;
    CScope* s = f.Scope();
    EXPECT_TRUE(sequence::IsValid(Int("lcl|B", 0, 499)->GetInt(), s));
    EXPECT_FALSE(sequence::IsValid(Int("lcl|B", 0, 500)->GetInt(), s));
    EXPECT_FALSE(sequence::IsValid(Int("lcl|B", 20, 10)->GetInt(), s));
    EXPECT_TRUE(sequence::IsValid(Pnt("lcl|B", 499)->GetPnt(), s));
    EXPECT_FALSE(sequence::IsValid(Pnt("lcl|B", 500)->GetPnt(), s));
    EXPECT_TRUE(sequence::IsValid(PackedPnt("lcl|B", {})->GetPacked_pnt(), s));
    EXPECT_FALSE(sequence::IsValid(PackedPnt("lcl|B", {3, 500})->GetPacked_pnt(), s));
    // without a scope only the all-ones position fails
    EXPECT_TRUE(sequence::IsValid(Int("lcl|B", 0, 5000)->GetInt(), nullptr));
    EXPECT_FALSE(sequence::IsValid(Pnt("lcl|B", kInvalidSeqPos)->GetPnt(), nullptr));
}

TEST(LocLength, SingleIdAndSynonyms)
{
    SLocScope f;
    CScope* s = f.Scope();
    // lcl|S1 and gi|42 name the same sequence, which the scope alone can tell. With a null scope
    // the ids are compared as they are, and the same mix counts as lying on two sequences.
    TLoc syn_mix = Mix({Int("lcl|S1", 0, 9), Int("gi|42", 20, 29)});
    EXPECT_TRUE(sequence::IsOneBioseq(*syn_mix, s));
    EXPECT_FALSE(sequence::IsOneBioseq(*syn_mix, nullptr));
    EXPECT_TRUE(sequence::IsSameBioseq(*SeqId("lcl|S1"), *SeqId("gi|42"), s));
    EXPECT_FALSE(sequence::IsSameBioseq(*SeqId("lcl|S1"), *SeqId("gi|42"), nullptr));
    EXPECT_TRUE(sequence::IsSameBioseq(*SeqId("lcl|x"), *SeqId("lcl|x"), nullptr));

    // The returned id is a reference into the first part of the location, not a copy, so the
    // location must live as long as the id is used.
    const CSeq_id& id = sequence::GetId(*syn_mix, s);
    EXPECT_EQ(&syn_mix->GetMix().Get().front()->GetInt().GetId(), &id)
        << "the id is the one inside the location";

    TLoc two = Mix({Int("lcl|A", 0, 9), Int("lcl|B", 0, 9)});
    EXPECT_FALSE(sequence::IsOneBioseq(*two, s));
    // GetIdHandle answers with an empty handle when there is no single id, where GetId throws for
    // the same location. Null parts are skipped and do not stop the mix below from having one id.
    EXPECT_FALSE(sequence::GetIdHandle(*two, s));
    EXPECT_FALSE(sequence::GetIdHandle(*Null(), s));
    EXPECT_EQ(CSeq_id_Handle::GetHandle("lcl|A"),
              sequence::GetIdHandle(*Mix({Null(), Int("lcl|A", 1, 2)}), s));
    // Too many ids and no id at all share one error code; the message is what tells them apart.
    // GetStart and GetStop report the same two failures, since a position means nothing without a
    // single sequence.
    ExpectUtilError([&] { sequence::GetId(*two, s); }, CObjmgrUtilException::eNotUnique,
                      "Location contains segments on more than one bioseq.");
    ExpectUtilError([&] { sequence::GetId(*Null(), s); }, CObjmgrUtilException::eNotUnique,
                      "Location contains no IDs.");
    ExpectUtilError([&] { sequence::GetStart(*two, s); },
                      CObjmgrUtilException::eNotUnique,
                      "Location contains segments on more than one bioseq.");
    ExpectUtilError([&] { sequence::GetStop(*Null(), s); },
                      CObjmgrUtilException::eNotUnique, "Location contains no IDs.");
}

TEST(LocLength, StrandsOfEveryChoice)
{
    SLocScope f;
    const ENa_strand P = eNa_strand_plus, M = eNa_strand_minus, U = eNa_strand_unknown;
    const ENa_strand O = eNa_strand_other;
    // Both bonds join positions 1 and 5 of A. In the first the ends have opposite strands; in the
    // second end B has none set.
    TLoc bond_ab = Bond("lcl|A", 1, true, 5);
    bond_ab->SetBond().SetA().SetStrand(M);
    bond_ab->SetBond().SetB().SetStrand(P);
    TLoc bond_a = Bond("lcl|A", 1, true, 5);
    bond_a->SetBond().SetA().SetStrand(M);
    // An unset strand goes along with plus but not with minus: plus, unset, plus stays plus,
    // whereas minus and unset give other. A bond is more lenient, as its one known strand decides.
    // Parts on two different sequences give unknown even if their strands agree.
    struct {
        const char* what;
        TLoc loc;
        ENa_strand strand;
    } cases[] = {
        {"whole", Whole("lcl|A"), eNa_strand_both},
        {"interval unset", Int("lcl|A", 0, 9), U},
        {"interval minus", Int("lcl|A", 0, 9, M), M},
        {"point plus", Pnt("lcl|A", 3, P), P},
        {"packed plus unset plus",
         Packed({Int("lcl|A", 0, 9, P), Int("lcl|A", 20, 29), Int("lcl|A", 40, 49, P)}), P},
        {"packed plus minus", Packed({Int("lcl|A", 0, 9, P), Int("lcl|A", 20, 29, M)}), O},
        {"packed minus unset", Packed({Int("lcl|A", 0, 9, M), Int("lcl|A", 20, 29)}), O},
        {"mix skips null", Mix({Null(), Int("lcl|A", 0, 9, M), Int("lcl|A", 20, 29, M)}), M},
        {"mix on two sequences", Mix({Int("lcl|A", 0, 9, P), Int("lcl|B", 0, 9, P)}), U},
        {"mix of synonyms", Mix({Int("lcl|S1", 0, 9, M), Int("gi|42", 20, 29, M)}), M},
        {"empty mix", Mix({}), U},
        {"bond disagreeing", bond_ab, O},
        {"bond one unknown", bond_a, M},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.strand, sequence::GetStrand(*c.loc, f.Scope())) << c.what;
    }
}

TEST(LocLength, ExtremesAndTheWholeSequenceStop)
{
    SLocScope f;
    CScope* s = f.Scope();
    // On the minus strand the location is read from 59 down to 10. The biological start is
    // therefore 59 and the stop 10, while the positional extremes remain 10 and 59.
    TLoc minus = Mix({Int("lcl|A", 50, 59, eNa_strand_minus), Int("lcl|A", 10, 19, eNa_strand_minus)});
    EXPECT_EQ(10u, sequence::GetStart(*minus, s, eExtreme_Positional));
    EXPECT_EQ(59u, sequence::GetStart(*minus, s, eExtreme_Biological));
    EXPECT_EQ(59u, sequence::GetStop(*minus, s, eExtreme_Positional));
    EXPECT_EQ(10u, sequence::GetStop(*minus, s, eExtreme_Biological));
    // The stop of a whole is its length less one, 100 - 1 = 99, so the scope is needed to find it.
    // The start is 0.
    EXPECT_EQ(99u, sequence::GetStop(*Whole("gi|42"), s));
    EXPECT_EQ(0u, sequence::GetStart(*Whole("gi|42"), s));
    EXPECT_EQ(7u, sequence::GetStop(*PackedPnt("lcl|A", {2, 7}), s));
    EXPECT_EQ(5u, sequence::GetStop(*Bond("lcl|A", 1, true, 5), s));
}

TEST(LocLength, ReverseComplementAndOffsets)
{
    SLocScope f;
    CScope* s = f.Scope();
    // SeqLocRevCmpl hands back a new location that the caller owns, hence the unique_ptr. The
    // reverse complement of an interval changes its strand and leaves its ends where they are.
    std::unique_ptr<CSeq_loc> rc(sequence::SeqLocRevCmpl(*Int("lcl|A", 10, 19, eNa_strand_plus), s));
    EXPECT_EQ(eNa_strand_minus, rc->GetInt().GetStrand());
    EXPECT_EQ(10u, rc->GetInt().GetFrom());

    // The offset runs from the chosen end of `outer` to the nearer end of `inner`: 150 - 100 = 50
    // from the low end and 199 - 159 = 40 from the high end. On the plus strand these are also the
    // biological start and end.
    TLoc outer = Int("lcl|A", 100, 199, eNa_strand_plus);
    TLoc inner = Int("lcl|A", 150, 159);
    EXPECT_EQ(50u, sequence::LocationOffset(*outer, *inner, sequence::eOffsetFromBioStart, s));
    EXPECT_EQ(40u, sequence::LocationOffset(*outer, *inner, sequence::eOffsetFromBioEnd, s));
    EXPECT_EQ(50u, sequence::LocationOffset(*outer, *inner, sequence::eOffsetFromLowEnd, s));
    EXPECT_EQ(40u, sequence::LocationOffset(*outer, *inner, sequence::eOffsetFromHighEnd, s));
    // An inner location beyond the outer one, or on another sequence, has no offset;
    // kInvalidSeqPos stands for that, so callers must test for it before calculating.
    EXPECT_EQ(kInvalidSeqPos,
              sequence::LocationOffset(*outer, *Int("lcl|A", 300, 309), sequence::eOffsetFromBioStart, s));
    EXPECT_EQ(kInvalidSeqPos,
              sequence::LocationOffset(*outer, *Int("lcl|B", 150, 159), sequence::eOffsetFromBioStart, s));

    // on the minus strand the low end is the biological end
    TLoc outer_minus = Int("lcl|A", 100, 199, eNa_strand_minus);
    // The biological start is now 199, so the offset is 199 - 159 = 40. The low and high ends
    // ignore the strand and keep the 50 and 40 they had on plus.
    EXPECT_EQ(40u, sequence::LocationOffset(*outer_minus, *inner, sequence::eOffsetFromBioStart, s));
    EXPECT_EQ(50u, sequence::LocationOffset(*outer_minus, *inner, sequence::eOffsetFromLowEnd, s));
    EXPECT_EQ(40u, sequence::LocationOffset(*outer_minus, *inner, sequence::eOffsetFromHighEnd, s));
}
