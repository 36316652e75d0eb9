// Subject ids, locations, lengths and masks by ordinal id, over a tiny
// profile database, over locations in a scope and over raw Bioseqs.

#include "seqdb_writer.hpp"

#include <algo/tovin/api/seqinfosrc.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/seqloc/Packed_seqint.hpp>

#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {
namespace {

using namespace objects;
using vorn::tovin_test::CTempDir;

// Builds one source from an open database and another from its name, and runs the same checks on
// both through the common interface.
TEST(SeqDbSeqInfoSrc, IdsLengthsAndNoMasksUntilAnAlgorithmIsSet)
{
    CTempDir dir;
    const std::vector<std::vector<std::uint8_t>> consensus = {{1, 4, 7, 10}, {3, 5, 9}};
    const std::string base = dir.Path() + "/dom";
    // The first sequence gets a description with an id of its own, so its id list has two entries;
    // the lengths 4 and 3 come from the consensus rows.
    seqdb_test::WriteProfileVolume(base, seqdb_test::ConsensusFixture(consensus), consensus,
                                   "profiles", seqdb_test::DefaultDate(),
                                   {{"first", {"gi|42"}}});
    CRef<CSeqDB> db(new CSeqDB(base, CSeqDB::eProtein));
    CSeqDbSeqInfoSrc src(db.GetPointer());
    CSeqDbSeqInfoSrc by_name(base, true);
    for (const ITovinSeqInfoSrc* s : {static_cast<ITovinSeqInfoSrc*>(&src),
                                      static_cast<ITovinSeqInfoSrc*>(&by_name)}) {
        EXPECT_EQ(s->Size(), 2u);
        EXPECT_EQ(s->GetLength(0), 4u);
        EXPECT_EQ(s->GetLength(1), 3u);
        ASSERT_EQ(s->GetId(0).size(), 2u);
        // The id built from the ordinal number stands first in the list, and the location is made
        // from that same kind of id.
        EXPECT_EQ(s->GetId(1).front()->AsFastaString(), "gnl|TV_ORD_ID|1");
        EXPECT_EQ(s->GetSeqLoc(0)->GetWhole().AsFastaString(), "gnl|TV_ORD_ID|0");
        EXPECT_FALSE(s->HasGiList());
        EXPECT_FALSE(s->CanReturnPartialSequence());
    }

    TMaskedSubjRegions out;
    // An entry is put in the list beforehand, so the calls below show that existing entries
    // neither turn the answer to true nor get removed while no algorithm is set.
    out.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(
        test::MakeInterval(*src.GetId(0).front(), 0, 1).GetPointer(), 0)));
    EXPECT_FALSE(src.GetMasks(0, TSeqRange(0, 4), out));
    EXPECT_FALSE(src.GetMasks(0, std::vector<TSeqRange>{TSeqRange(0, 4)}, out));
    EXPECT_EQ(out.size(), 1u);
    // With an algorithm the database does not carry there are no masks,
    // but entries already in the list count.
    src.SetFilteringAlgorithmId(11);
    // An empty target range answers false even though the list has an entry. With a real range
    // that entry alone makes the answer true, and the size stays 1.
    EXPECT_FALSE(src.GetMasks(0, TSeqRange::GetEmpty(), out));
    EXPECT_TRUE(src.GetMasks(0, TSeqRange(0, 4), out));
    EXPECT_EQ(out.size(), 1u);
}

TEST(SeqVecSeqInfoSrc, MasksThatMeetTheTargets)
{
    test::SScopeFixture f;
    f.Add(test::MakeNucleotide("n", std::string(600, 'A')));
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr("n");
    CRef<CSeq_loc> packed(new CSeq_loc);
    // These pairs are intervals with inclusive ends, while the target ranges below exclude their
    // end. The difference decides the border cases.
    for (const std::pair<TSeqPos, TSeqPos>& r :
         std::vector<std::pair<TSeqPos, TSeqPos>>{{100, 199}, {300, 399}, {500, 509}})
        packed->SetPacked_int().Set().push_back(test::MakeInterval(*id, r.first, r.second));
    TSeqLocVector v;
    // Both subjects use the same sequence, but only the first carries a mask, so subject 1 serves
    // as the case without masks.
    v.push_back(SSeqLoc(f.Whole("n").GetPointer(), f.scope.GetPointer(), packed.GetPointer()));
    v.push_back(SSeqLoc(f.Whole("n").GetPointer(), f.scope.GetPointer()));
    CSeqVecSeqInfoSrc src(v);

    // In the first row 350-360 and 390-500 both meet the mask at 300, which is listed once, and
    // 500 is excluded, so the mask starting there is not met. Target 199-200 covers position 199,
    // the last one of the first mask.
    const struct {
        std::vector<TSeqRange> targets;
        std::vector<TSeqPos> froms;
    } cases[] = {
        {{TSeqRange(150, 160), TSeqRange(350, 360), TSeqRange(390, 500)}, {100, 300}},
        {{TSeqRange(200, 300), TSeqRange(510, 600)}, {}},   // just after each interval
        {{TSeqRange(199, 200)}, {100}},
        {{TSeqRange::GetEmpty(), TSeqRange(0, 600)}, {100, 300, 500}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        TMaskedSubjRegions out;
        // The return value must agree with the list: true exactly when a mask was found.
        EXPECT_EQ(src.GetMasks(0, c.targets, out), !c.froms.empty());
        std::vector<TSeqPos> froms;
        for (const CRef<CSeqLocInfo>& m : out) {
            froms.push_back(m->GetInterval().GetFrom());
            EXPECT_EQ(m->GetFrame(), 0);
        }
        EXPECT_EQ(froms, c.froms);
    }
    TMaskedSubjRegions shared;
    ASSERT_TRUE(src.GetMasks(0, TSeqRange(100, 101), shared));
    // Comparing addresses shows that the result refers to the caller's own interval object and is
    // not a copy.
    EXPECT_EQ(&shared.front()->GetInterval(), packed->GetPacked_int().Get().front().GetPointer());
    // The list still holds the mask from the call before, yet the answer is false: unlike the
    // database source, this one does not count earlier entries.
    EXPECT_FALSE(src.GetMasks(0, TSeqRange::GetEmpty(), shared));
    EXPECT_FALSE(src.GetMasks(1, TSeqRange(0, 600), shared));

    EXPECT_EQ(src.Size(), 2u);
    EXPECT_EQ(src.GetLength(1), 600u);
    EXPECT_EQ(src.GetId(0).front()->AsFastaString(), "lcl|n");
    EXPECT_TRUE(src.CanReturnPartialSequence());

    // A whole location is neither an interval nor a packed set. The source can still be built from
    // it, and the failure comes when masks are asked for.
    v[0].mask = f.Whole("n");
    CSeqVecSeqInfoSrc whole_mask(v);
    // Index 2 is the first one past the two subjects, and the three getters each name what they
    // were asked for in the message.
    test::ExpectTovinFailures({
        {[&]() { TMaskedSubjRegions o; whole_mask.GetMasks(0, TSeqRange(0, 5), o); },
         "Type of mask not supported"},
        {[&]() { src.GetId(2); }, "Index out of range for id retrieval"},
        {[&]() { src.GetSeqLoc(2); }, "Index out of range for Seq-loc retrieval"},
        {[&]() { src.GetLength(2); }, "Index out of range for length retrieval"},
        {[&]() { CSeqVecSeqInfoSrc empty{TSeqLocVector()}; },
         "Empty sequence vector for id and length retrieval"},
    });
}

TEST(BioseqSeqInfoSrc, IdsAndLengthsWithoutMasks)
{
    CRef<CBioseq_set> set =
        test::MakeSet({test::MakeProtein("a", "MKV"), test::MakeProtein("b", "WWWW")});
    CBioseqSeqInfoSrc src(*set, true);
    EXPECT_EQ(src.Size(), 2u);
    EXPECT_EQ(src.GetLength(1), 4u);
    EXPECT_EQ(src.GetId(1).front()->AsFastaString(), "lcl|b");
    EXPECT_EQ(src.GetSeqLoc(0)->GetWhole().AsFastaString(), "lcl|a");
    TMaskedSubjRegions out;
    EXPECT_FALSE(src.GetMasks(0, TSeqRange(0, 3), out));

    // A single Bioseq is accepted as well and becomes a source of size 1 with ordinal id 0.
    CBioseqSeqInfoSrc one(*test::MakeProtein("c", "MK"), true);
    EXPECT_EQ(one.Size(), 1u);
    EXPECT_EQ(one.GetLength(0), 2u);
}

} // namespace
} // namespace tovin
} // namespace vorn
