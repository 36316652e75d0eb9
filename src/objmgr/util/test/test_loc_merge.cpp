// Synonyms reduced to the best id, merging and subtraction in a scope,
// id changes in place, and coverage.

#include "loc_test_util.hpp"

#include <objects/seq/Bioseq.hpp>
#include <serial/iterator.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

/// The id of the gi|42 sequence with the lowest rank of `rank`.
std::string s_Ranked(CScope& scope, int (*rank)(const CRef<CSeq_id>&))
{
    CConstRef<CBioseq> seq = scope.GetBioseqHandle(*SeqId("gi|42")).GetBioseqCore();
    CRef<CSeq_id> chosen;
    for (const CRef<CSeq_id>& id : seq->GetId()) {
        // Strictly lower wins, so of two ids with equal rank the earlier one in the sequence's
        // list stays. The null test lets the first id in before `chosen` is dereferenced.
        if (!chosen || rank(id) < rank(chosen)) {
            chosen = id;
        }
    }
    return chosen->AsFastaString();
}

} // namespace

TEST(LocMerge, BestSynonymForEveryNameOfASequence)
{
    SLocScope f;
    // Worked out from the ids of the sequence, so the expectation follows BestRank and no synonym
    // is named here as the winner.
    const std::string best = s_Ranked(*f.scope, CSeq_id::BestRank);
    CDefaultSynonymMapper mapper(f.Scope());
    EXPECT_EQ(best, mapper.GetBestSynonym(*SeqId("lcl|S1")).AsString());
    EXPECT_EQ(best, mapper.GetBestSynonym(*SeqId("gi|42")).AsString());
    EXPECT_EQ("lcl|A", mapper.GetBestSynonym(*SeqId("lcl|A")).AsString());

    // Without a scope there is nowhere to look synonyms up, so the id comes back as given.
    CDefaultSynonymMapper no_scope(nullptr);
    EXPECT_EQ("lcl|S1", no_scope.GetBestSynonym(*SeqId("lcl|S1")).AsString());
    // a sequence the scope cannot find keeps its own name
    EXPECT_EQ("lcl|nowhere", mapper.GetBestSynonym(*SeqId("lcl|nowhere")).AsString());
}

TEST(LocMerge, MergeAndSubtractTreatSynonymsAsOneSequence)
{
    SLocScope f;
    const int kMerge = CSeq_loc::fOpMergeContained | CSeq_loc::fOpMergeAbutting |
        CSeq_loc::fOpMergeOverlapping;
    // The intervals abut, 9 next to 10, but under two names of one sequence. They can join into
    // 0..19 once the scope has reduced both names to the same id.
    TLoc loc = Mix({Int("lcl|S1", 0, 9), Int("gi|42", 10, 19)});
    TLoc merged = sequence::Seq_loc_Merge(*loc, kMerge, f.Scope());
    ASSERT_TRUE(merged->IsInt()) << Label(*merged);
    EXPECT_EQ(0u, merged->GetInt().GetFrom());
    EXPECT_EQ(19u, merged->GetInt().GetTo());

    // With no scope the two names count as two sequences, so nothing joins and the length stays 10
    // + 10 = 20.
    TLoc apart = sequence::Seq_loc_Merge(*loc, kMerge, nullptr);
    EXPECT_FALSE(apart->IsInt()) << Label(*apart);
    EXPECT_EQ(20u, sequence::GetLength(*apart, nullptr));

    // 0..9 and 5..14 share 5..9, so the sum merges to 0..14, 15 positions. Kept apart they would
    // add up to 20.
    TLoc added = sequence::Seq_loc_Add(*Int("lcl|S1", 0, 9), *Int("gi|42", 5, 14), kMerge,
                                       f.Scope());
    EXPECT_EQ(15u, sequence::GetLength(*added, nullptr)) << Label(*added);

    // The whole location has to become an interval before anything can be cut from it, and its end
    // comes from the scope: 0..499 less 0..99 leaves 400. For an id the scope cannot find there is
    // no such end, hence the exception below.
    TLoc rest = sequence::Seq_loc_Subtract(*Whole("lcl|B"), *Int("lcl|B", 0, 99), 0, f.Scope());
    EXPECT_EQ(400u, sequence::GetLength(*rest, f.Scope())) << Label(*rest);
    try {
        sequence::Seq_loc_Subtract(*Whole("lcl|nowhere"), *Int("lcl|nowhere", 0, 9), 0,
                                   f.Scope());
        ADD_FAILURE() << "no throw";
    }
    catch (CException& e) {
        EXPECT_EQ("Can not get length of whole location", e.GetMsg());
    }
}

TEST(LocMerge, ChangeIdsInPlace)
{
    SLocScope f;
    const std::string best = s_Ranked(*f.scope, CSeq_id::BestRank);
    const std::string worst = s_Ranked(*f.scope, CSeq_id::WorstRank);

    // Holds five ids at different depths: one in the interval, one in the point, two in the
    // two-ended bond and one in the nested mix.
    TLoc loc = Mix({Int("gi|42", 0, 9), Pnt("lcl|S1", 3), Bond("gi|42", 1, true, 2),
                    Mix({Int("lcl|S1", 20, 29)})});
    // The second pass starts from ids already turned into the best one, so it also shows that a
    // changed location can be changed again.
    for (bool use_best : {true, false}) {
        sequence::ChangeSeqLocId(loc.GetPointer(), use_best, f.Scope());
        // Counted so that a walk that visits too few ids fails, even if each visited id matches.
        int ids = 0;
        for (CTypeConstIterator<CSeq_id> it{CBeginInfo(*loc)}; it; ++it) {
            EXPECT_EQ(use_best ? best : worst, it->AsFastaString());
            ++ids;
        }
        EXPECT_EQ(5, ids);
    }

    CRef<CSeq_id> id = SeqId("gi|42");
    sequence::ChangeSeqId(id.GetPointer(), true, nullptr);
    EXPECT_EQ("gi|42", id->AsFastaString());
    // A null id, and below a null scope, must simply be tolerated; there is no result to compare.
    sequence::ChangeSeqId(nullptr, true, f.Scope());
    sequence::ChangeSeqLocId(loc.GetPointer(), false, nullptr);
}

TEST(LocMerge, CoverageCountsDistinctPositions)
{
    SLocScope f;
    TLoc equiv(new CSeq_loc);
    equiv->SetEquiv().Set().push_back(Int("lcl|A", 0, 9));
    struct {
        const char* what;
        TLoc loc;
        // Positions covered at least once: 0..9 with 5..14 gives 0..14, so 15, and the reversed
        // interval 9..3 gives 0 instead of wrapping around. Synonyms are not reduced here, so the
        // same ten positions under two names give 20.
        TSeqPos coverage;
    } cases[] = {
        {"overlapping", Mix({Int("lcl|A", 0, 9), Int("lcl|A", 5, 14)}), 15},
        {"touching", Mix({Int("lcl|A", 0, 9), Int("lcl|A", 10, 19)}), 20},
        {"synonyms count twice", Mix({Int("lcl|S1", 0, 9), Int("gi|42", 0, 9)}), 20},
        {"repeated points", PackedPnt("lcl|A", {3, 3, 4}), 2},
        {"bond A only", Bond("lcl|A", 3, false), 1},
        {"bond on one point twice", Bond("lcl|A", 3, true, 3), 1},
        {"whole", Whole("lcl|B"), 500},
        {"whole in a mix", Mix({Whole("lcl|B"), Int("lcl|B", 0, 9)}), 500},
        {"interval to < from", Int("lcl|A", 9, 3), 0},
        {"packed", Packed({Int("lcl|A", 0, 9), Int("lcl|A", 8, 11)}), 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.coverage, sequence::GetCoverage(*c.loc, f.Scope())) << c.what;
    }
    // An equiv has no single length. Alone it fails with the length message, inside nested mixes
    // with the coverage message, both under the same error code.
    struct {
        TLoc loc;
        const char* msg;
    } bad[] = {
        {equiv, "Unable to determine length"},
        {Mix({Int("lcl|A", 0, 9), Mix({equiv})}), "Unable to determine coverage"},
    };
    for (const auto& b : bad) {
        ExpectUtilError([&] { sequence::GetCoverage(*b.loc, f.Scope()); },
                        CObjmgrUtilException::eUnknownLength, b.msg);
    }
}
