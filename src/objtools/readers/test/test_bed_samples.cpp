// BED files as real tools write them: the sample data of the bedtools test
// package, which the test command installs when it is missing.

#include <objtools/readers/bed_reader.hpp>

#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include "read_all_util.hpp"
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Reads BED files from the bedtools test data and checks the number of features and one chosen
// feature in each. Slurp loads a file as text, the shared ReadAll helper runs the reader with the
// row's flags, and Loc writes the chosen location as a string to compare. The same gene file is
// read in the plain and the three-feature form, so the rows also show how the flags change the
// count.
const char kData[] = "/usr/share/bedtools/";

// A file that cannot be opened gives an empty string, which the test reports as a missing sample.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Loc(const CSeq_loc& loc)
{
    if (loc.IsNull()) {
        return "null";
    }
    // Positional extremes give the lowest and highest position whatever the strand. For packed
    // locations the first stored range is added, which on the minus strand is the rightmost block.
    std::string text = std::to_string(loc.GetStart(eExtreme_Positional)) + ".." +
                       std::to_string(loc.GetStop(eExtreme_Positional));
    if (loc.IsPacked_int()) {
        const CSeq_interval& first = *loc.GetPacked_int().Get().front();
        text += " first " + std::to_string(first.GetFrom()) + ".." +
                std::to_string(first.GetTo()) + " of " +
                std::to_string(loc.GetPacked_int().Get().size());
    }
    return text + (loc.GetStrand() == eNa_strand_minus ? " -" : " +");
}

TEST(BedSamples, BedtoolsData)
{
    const int kThree = CBedReader::fThreeFeatFormat;
    // The 828 features of the plain form become 2280, not 828 * 3 = 2484, because lines without a
    // thick range or blocks give fewer than three.
    struct {
        const char* file;
        int flags;
        size_t features;
        size_t spot;           // the feature spot-checked
        const char* location;  // its 0-based location and strand
        const char* region;    // its region text ("" for the user form)
    } cases[] = {
        {"data/knownGene.hg18.chr21.bed", 0, 828, 0, "9928613..10012790 -", ""},
        {"data/knownGene.hg18.chr21.bed", kThree, 2280, 1, "9928775..9995603 -", "uc002yip.1"},
        {"data/knownGene.hg18.chr21.bed", kThree, 2280, 2,
         "9928613..10012790 first 10012633..10012790 of 24 -", "uc002yip.1"},
        {"test/bed12tobed6/one_blocks.bed", kThree, 2, 1, "0..49 first 0..49 of 1 +",
         "one_blocks_match"},
        {"test/bed12tobed6/two_blocks.bed", kThree, 2, 1, "0..49 first 0..9 of 2 +",
         "two_blocks_match"},
        {"test/bed12tobed6/three_blocks.bed", CBedReader::fGeneModelFormat, 2, 1,
         "0..49 first 0..9 of 3 +", "three_blocks_match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = Slurp(std::string(kData) + c.file);
        ASSERT_FALSE(text.empty()) << "missing sample; install bedtools-test";
        CBedReader reader(c.flags);
        vorn_test::SReadAll r = vorn_test::ReadAll(reader, text);
        // front() is evaluated only when the check fails, and then the list has an element.
        EXPECT_TRUE(r.messages.empty()) << r.messages.front();
        ASSERT_EQ(1u, r.annots.size());
        const auto& ftable = r.annots[0]->GetData().GetFtable();
        EXPECT_EQ(c.features, ftable.size());
        // Must stop the test before std::next could step past the end of the table.
        ASSERT_LT(c.spot, ftable.size());
        const CSeq_feat& feat = **std::next(ftable.begin(), c.spot);
        EXPECT_EQ(c.location, Loc(feat.GetLocation()));
        if (*c.region) {
            EXPECT_EQ(c.region, feat.GetData().GetRegion());
        }
    }
}

} // namespace
