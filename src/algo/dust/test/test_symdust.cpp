// Symmetric DUST on short sequences with hand-worked answers.

#include <algo/dust/symdust.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include "scrambled_bases.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

typedef CSymDustMasker::TMaskList TList;

// The Iupac coding matters: x_Code compares letters, and numeric codes would fall into its default
// case and count as A.
CSeqVector Vector(const std::string& bases)
{
    CRef<CBioseq> seq(new CBioseq);
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr("q");
    seq->SetId().push_back(id);
    seq->SetInst().SetRepr(CSeq_inst::eRepr_raw);
    seq->SetInst().SetMol(CSeq_inst::eMol_dna);
    seq->SetInst().SetLength(TSeqPos(bases.size()));
    seq->SetInst().SetSeq_data().SetIupacna().Set(bases);
    return CSeqVector(*seq, nullptr, CBioseq_Handle::eVectorCoding_Iupac);
}

using vorn::dust_test::Scrambled;

TList Mask(CSymDustMasker& m, const std::string& bases)
{
    return *m(Vector(bases));
}

}  // namespace

TEST(SymDust, HandWorkedIntervals)
{
    // A run of one triplet is perfect throughout: the whole of it.
    CSymDustMasker m;
    EXPECT_EQ(Mask(m, std::string(100, 'A')), (TList{{0, 99}}));
    // Five equal triplets (seven bases) already exceed the level-20
    // threshold of the four-triplet suffix: 10 * 10 > 4 * 20.
    EXPECT_EQ(Mask(m, std::string(7, 'A')), (TList{{0, 6}}));
    // Four are not enough: 10 * 6 pairs does not exceed 80.
    EXPECT_EQ(Mask(m, std::string(6, 'A')), TList());
    // Equal triplets are too rare here to score: at most two pairs fall in one window, and 10 * 2
    // does not exceed 20, the lowest threshold a pair can meet at level 20.
    EXPECT_EQ(Mask(m, Scrambled(200)), TList());
}

TEST(SymDust, ShortOrEmptyGivesNothing)
{
    CSymDustMasker m;
    EXPECT_EQ(Mask(m, ""), TList());
    // Here stop is 2, and the masking loop needs start + 2 < stop, so it takes at least four bases
    // to enter it.
    EXPECT_EQ(Mask(m, "AAA"), TList());
    // Clipped to start + 2 >= stop.
    EXPECT_EQ(*m(Vector(std::string(50, 'A')), 10, 12), TList());
    // stop is clipped to 49. The run finds 0 to 9 in its own positions, and x_Save adds the origin
    // 40.
    EXPECT_EQ(*m(Vector(std::string(50, 'A')), 40, 1000), (TList{{40, 49}}));
}

TEST(SymDust, PolyAInsideScrambledSequence)
{
    CSymDustMasker m;
    // The tail begins with two more A, so the run of A covers 100 to 181 and the bounds below are
    // left loose. Its 80 triplets outnumber the 62 of a window, which takes the masker through the
    // single-triplet path and a second run.
    const std::string seq = Scrambled(100) + std::string(80, 'A') + Scrambled(100, 7);
    const TList res = Mask(m, seq);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_LE(res[0].first, 100u);
    EXPECT_GE(res[0].second, 179u);
    EXPECT_LT(res[0].second - res[0].first, 90u);
}

TEST(SymDust, LinkerJoinsOrSeparates)
{
    // Runs of ten A at 80 and of eleven at 109 (the gap's last base is an
    // A): nineteen bases apart, joined by a linker of 32 and kept apart by
    // a linker of 1.
    const std::string seq = Scrambled(80) + std::string(10, 'A') + Scrambled(20, 3) +
                            std::string(10, 'A') + Scrambled(80, 11);
    // The gap ends on kCycle[22], so the second interval starts at 109 and not at 110.
    ASSERT_EQ(seq[109], 'A');
    CSymDustMasker apart(20, 64, 1);
    // Intervals join when last + linker >= first: 89 + 1 = 90 falls short of 109, while 89 + 32 =
    // 121 reaches it.
    EXPECT_EQ(Mask(apart, seq), (TList{{80, 89}, {109, 119}}));
    CSymDustMasker joined(20, 64, 32);
    EXPECT_EQ(Mask(joined, seq), (TList{{80, 119}}));
}

TEST(SymDust, OutOfRangeSettingsFallBack)
{
    struct SCase {
        Uint4 level, window, linker;
        Uint4 want_level, want_window, want_linker;
    };
    // Six rows put one setting just outside its range, at either end; the last row sits on
    // accepted limits and must stay as given.
    const SCase cases[] = {
        {1, 64, 1, 20, 64, 1},  {65, 64, 1, 20, 64, 1}, {20, 7, 1, 20, 64, 1},
        {20, 65, 1, 20, 64, 1}, {20, 64, 0, 20, 64, 1}, {20, 64, 33, 20, 64, 1},
        {2, 8, 32, 2, 8, 32},
    };
    const std::string seq = Scrambled(70) + std::string(12, 'A') + "ACACACACACACACACAC" +
                            Scrambled(70, 5);
    for (const SCase& c : cases) {
        CSymDustMasker m(c.level, c.window, c.linker);
        EXPECT_EQ(m.GetLevel(), c.want_level);
        EXPECT_EQ(m.GetWindow(), c.want_window);
        EXPECT_EQ(m.GetLinker(), c.want_linker);
        // Equal masks show that the thresholds and the suffix limit also come from the replaced
        // settings, which the getters alone would not show.
        CSymDustMasker ref(c.want_level, c.want_window, c.want_linker);
        EXPECT_EQ(Mask(m, seq), Mask(ref, seq)) << c.level << " " << c.window;
    }
}

TEST(SymDust, AmbiguousBasesAreReproducible)
{
    std::string seq = Scrambled(60) + std::string(40, 'A') + Scrambled(60, 9);
    seq[120] = 'N';
    seq[121] = 'N';
    // Each masker draws bases for N from its own generator, so two new objects are compared. A
    // second pass with the same one would continue its random sequence.
    CSymDustMasker a, b;
    const TList first = Mask(a, seq);
    EXPECT_EQ(first, Mask(b, seq));
    EXPECT_FALSE(first.empty());
}

TEST(SymDust, LocationsAndPackedIntervals)
{
    CSymDustMasker m;
    CSeq_id id;
    id.SetLocal().SetStr("q");
    // Without an N no random base is drawn, so the three passes over v must agree.
    const CSeqVector v = Vector(Scrambled(50) + std::string(40, 'A') + Scrambled(50, 2));
    const TList res = *m(v);
    ASSERT_EQ(res.size(), 1u);

    CRef<CPacked_seqint> ints = m.GetMaskedInts(id, v);
    ASSERT_EQ(ints->Get().size(), 1u);
    EXPECT_EQ(ints->Get().front()->GetFrom(), res[0].first);
    EXPECT_EQ(ints->Get().front()->GetTo(), res[0].second);
    EXPECT_FALSE(ints->Get().front()->IsSetStrand());

    // Three entries are put in beforehand to show that GetMaskedLocs replaces the contents instead
    // of appending.
    CSymDustMasker::TLocs locs(3, CConstRef<CSeq_loc>(new CSeq_loc));
    m.GetMaskedLocs(id, v, locs);
    ASSERT_EQ(locs.size(), 1u);
    ASSERT_TRUE(locs[0]->IsInt());
    EXPECT_EQ(locs[0]->GetInt().GetFrom(), res[0].first);
    EXPECT_TRUE(locs[0]->GetInt().GetId().Equals(id));
}
