// Subjects as one engine sequence block each: residues, packing, empty
// subjects and the stretches searched around masks.

#include <gtest/gtest.h>

#include <algo/tovin/api/gencode_singleton.hpp>
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include "query_fixture.hpp"

#include <vector>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;
using namespace vorn::tovin::test;

namespace {

// Owns the blocks that a setup call appends and frees them when the test leaves its scope, also
// after a failed assertion. A copy would free the same blocks twice.
struct SBlocks {
    std::vector<TOVIN_SequenceBlk*> blocks;
    unsigned int max_length = 0;
    ~SBlocks()
    {
        for (TOVIN_SequenceBlk* b : blocks)
            TovinSequenceBlkFree(b);
    }
};

// Gives the stretches as (left, right) pairs; a block without any gives an empty vector.
std::vector<std::pair<int, int>> Stretches(const TOVIN_SequenceBlk* blk)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < blk->num_seq_ranges; ++i)
        out.emplace_back(blk->seq_ranges[i].left, blk->seq_ranges[i].right);
    return out;
}

} // namespace

TEST(SubjectSetup, ProteinSubjectsFramedBySentinels)
{
    CRef<CBioseq_set> set = MakeSet({MakeProtein("a", std::string(50, 'A')),
                                     MakeProtein("b", std::string(80, 'W'))});
    CBentQuerySource src(*set, true);
    SBlocks out;
    SetupSubjects_OMF(src, eProgTovinp, &out.blocks, &out.max_length);
    ASSERT_EQ(2u, out.blocks.size());
    EXPECT_EQ(50, out.blocks[0]->length);
    EXPECT_EQ(80, out.blocks[1]->length);
    // Position 0 is a sentinel, the 80 residues follow at 1 to 80, and 81 is the closing sentinel;
    // the length counts neither of them.
    EXPECT_EQ(0, out.blocks[1]->sequence_start[0]);
    EXPECT_EQ(20, out.blocks[1]->sequence_start[80]);
    EXPECT_EQ(0, out.blocks[1]->sequence_start[81]);
    EXPECT_EQ(80u, out.max_length);
    // A subject without masks has no stretches listed, not one that covers it all.
    EXPECT_EQ(0, out.blocks[0]->num_seq_ranges);
}

TEST(SubjectSetup, TranslatedSubjectsBareAndPacked)
{
    // Stays alive to the end of the test, where the block's genetic code string is checked.
    CAutomaticGenCodeSingleton registry;
    CRef<CBioseq_set> set = MakeSet({MakeNucleotide("n", std::string(28, 'C') + "GT", 1)});
    CBentQuerySource src(*set, false);
    SBlocks out;
    SetupSubjects_OMF(src, eProgTtovinn, &out.blocks, &out.max_length);
    ASSERT_EQ(1u, out.blocks.size());
    const TOVIN_SequenceBlk* blk = out.blocks[0];
    EXPECT_EQ(30, blk->length);
    EXPECT_EQ(2, blk->sequence_start[0]);    // vorn4na C, no sentinel before it
    // Without a leading sentinel the 30 bases sit at 0 to 29, so the last one is at length - 1.
    EXPECT_EQ(8, blk->sequence_start[29]);   // T
    // 30 / 4 + 1 bytes: seven of CCCC, then C C G T... as 0x55 and the last
    // byte holding G T and the count 2.
    ASSERT_NE(nullptr, blk->sequence);
    EXPECT_EQ(0x55, blk->sequence[0]);
    EXPECT_EQ(0x55, blk->sequence[6]);
    // 28 bases fill bytes 0 to 6; the two left over give 128 + 48 + 2 = 178.
    EXPECT_EQ((2 << 6) | (3 << 4) | 2, blk->sequence[7]);
    EXPECT_NE(nullptr, blk->gen_code_string);
}

TEST(SubjectSetup, EmptySubjectKeepsItsPlace)
{
    CRef<CBioseq> empty = MakeRawBioseq("e", CSeq_inst::eMol_aa, 0);
    empty->SetInst().SetSeq_data().SetIupacaa().Set("");
    CRef<CBioseq_set> set = MakeSet({empty, MakeProtein("a", "MKV")});
    CBentQuerySource src(*set, true);
    SBlocks out;
    SetupSubjects_OMF(src, eProgTovinp, &out.blocks, &out.max_length);
    ASSERT_EQ(2u, out.blocks.size());
    // The empty subject still gets a block, with no sequence, so a block's index remains the
    // subject's index.
    EXPECT_EQ(nullptr, out.blocks[0]->sequence);
    EXPECT_EQ(3, out.blocks[1]->length);
    EXPECT_EQ(3u, out.max_length);
}

TEST(SubjectSetup, MasksBecomeTheStretchesBetweenThem)
{
    CRef<CBioseq_set> set = MakeSet({MakeProtein("s", std::string(300, 'A'))});
    CBentQuerySource src(*set, true);
    const CSeq_id& id = *src.GetSeqId(0);
    CRef<CSeq_loc> range(new CSeq_loc);
    // Both ends are included, so the range has 100 positions; the length set below has to agree
    // with it.
    range->SetInt(*MakeInterval(id, 100, 199));
    src.locations[0] = range;
    src.lengths[0] = 100;
    CRef<CSeq_loc> mask(new CSeq_loc);
    CRef<CSeq_loc> m1(new CSeq_loc), m2(new CSeq_loc), m3(new CSeq_loc);
    m1->SetInt(*MakeInterval(id, 90, 120));
    m2->SetInt(*MakeInterval(id, 150, 160));
    m3->SetInt(*MakeInterval(id, 10, 20));   // before the range: not used
    // The masks are listed out of order on purpose, with the one outside the range in the middle.
    mask->SetMix().Set() = {m1, m3, m2};
    src.mask_locations[0] = mask;

    SBlocks out;
    SetupSubjects_OMF(src, eProgTovinp, &out.blocks, &out.max_length);
    ASSERT_EQ(1u, out.blocks.size());
    // Positions count from the range's start at 100. The first mask covers that start, which
    // leaves the empty stretch (0, 0). The next stretch runs from 120 - 100 = 20 to 150 - 100 =
    // 50, and the last from 160 - 100 = 60 to the length, 100.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {20, 50}, {60, 100}}),
              Stretches(out.blocks[0]));
    EXPECT_EQ(1, out.blocks[0]->masking_type);

    // A mask given as a whole sequence is neither an interval nor a mix of intervals, and it is
    // refused.
    CRef<CSeq_loc> whole(new CSeq_loc);
    whole->SetWhole().Assign(id);
    src.mask_locations[0] = whole;
    SBlocks refused;
    try {
        SetupSubjects_OMF(src, eProgTovinp, &refused.blocks, &refused.max_length);
        ADD_FAILURE();
    } catch (const CTovinException& e) {
        EXPECT_EQ("Unsupported CSeq_loc type", e.GetMsg());
    }
    // The failed call hands out no blocks, so the caller has nothing to free.
    EXPECT_TRUE(refused.blocks.empty());
}
