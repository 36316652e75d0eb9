// Cross-references added to a feature.

#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

// Adds cross-references to one feature and checks that an equal pair is appended again rather than
// merged.
TEST(FeatureDbxref, AppendsEveryTime)
{
    CSeq_feat feat;
    feat.AddDbxref("taxon", 9606);
    feat.AddDbxref("taxon", 9606);
    feat.AddDbxref("GeneID", "abc");
    ASSERT_TRUE(feat.IsSetDbxref());
    ASSERT_EQ(feat.GetDbxref().size(), 3u);
    EXPECT_EQ(feat.GetDbxref()[1]->GetDb(), "taxon");
    // The type of the second argument picks the form of the tag: a number is stored as an id, text
    // as a string.
    EXPECT_TRUE(feat.GetDbxref()[1]->GetTag().IsId());
    EXPECT_EQ(feat.GetDbxref()[1]->GetTag().GetId(), 9606);
    EXPECT_TRUE(feat.GetDbxref()[2]->GetTag().IsStr());
    EXPECT_EQ(feat.GetDbxref()[2]->GetTag().GetStr(), "abc");
}
