// Micro-array data lines.

#include <objtools/readers/microarray_reader.hpp>

#include <objtools/readers/message_listener.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <util/line_reader.hpp>

#include "read_all_util.hpp"
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Feeds 15-column micro-array text through the reader and checks the annotations and messages that
// come out. Read makes a new reader for each text, so no track settings or line counts carry over
// from one case to the next. Fields flattens a feature's display data into strings, which lets a
// single comparison cover labels, values and their order. Messages are compared as text with the
// line number in front.
typedef vorn_test::SReadAll SRead;

SRead Read(const std::string& text, int flags = 0)
{
    CMicroArrayReader reader(flags);
    return vorn_test::ReadAll(reader, text);
}

// The fields of a feature's display data, "label=value" each.
std::vector<std::string> Fields(const CSeq_feat& feat)
{
    std::vector<std::string> out;
    for (const auto& f : feat.GetData().GetUser().GetData()) {
        const CUser_field::C_Data& d = f->GetData();
        // A field that is not a string is read as an integer, so this helper suits only display
        // data made of those two kinds.
        out.push_back(f->GetLabel().GetStr() + "=" +
                      (d.IsStr() ? d.GetStr() : std::to_string(d.GetInt())));
    }
    return out;
}

const char kTrack[] = "track name=ma useScore=1 expScale=3.0 expStep=0.5 expNames=a,b\n";
// Fifteen columns; the commas in 1,000 and 2,000 are digit grouping, while those in the later
// columns separate list items.
const char kLine[] = "chr1 1,000 2,000 n1 500 - 100 150 0 2 10,20 0,80 2 0,1 -0.5,1.25\n";

TEST(MicroArrayReader, LinesAndFields)
{
    SRead r = Read(std::string(kTrack) + kLine);
    ASSERT_EQ(1u, r.annots.size());
    EXPECT_TRUE(r.messages.empty());
    const CSeq_feat& f = *r.annots[0]->GetData().GetFtable().front();
    const CSeq_interval& i = f.GetLocation().GetInt();
    EXPECT_EQ(1000u, i.GetFrom());
    // The end column is exclusive and the stored one inclusive, so 2,000 becomes 1999 while the
    // start stays 1000. The thick range follows the same rule: 100 and 150 give 100 and 149.
    EXPECT_EQ(1999u, i.GetTo());
    EXPECT_EQ(eNa_strand_minus, i.GetStrand());
    EXPECT_EQ("chr1", i.GetId().GetLocal().GetStr());
    EXPECT_EQ((std::vector<std::string>{"name=n1", "greylevel=500", "thickStart=100",
                                        "thickEnd=149", "itemRGB=0", "blockCount=2",
                                        "blockSizes=10,20", "blockStarts=0,80", "expCount=2",
                                        "expIds=0,1", "expStep=-0.5,1.25"}),
              Fields(f));
    const CAnnotdesc& last = *r.annots[0]->GetDesc().Get().back();
    EXPECT_EQ("VORN_BED_COLUMN_COUNT", last.GetUser().GetType().GetStr());

    // With fReadAsBed a track line without the exp parameters raises no message, and the fields
    // stop at blockStarts, the twelfth column.
    SRead bed = Read(std::string("track name=x\n") + kLine, CMicroArrayReader::fReadAsBed);
    ASSERT_EQ(1u, bed.annots.size());
    EXPECT_TRUE(bed.messages.empty());
    EXPECT_EQ("blockStarts=0,80",
              Fields(*bed.annots[0]->GetData().GetFtable().front()).back());
}

TEST(MicroArrayReader, ErrorsAndBoundaries)
{
    // An empty message marks a line that must be accepted: "chr 1" is split by a space, yet its 16
    // tokens still pass as 15 columns. The refused rows have 14 or 16 columns, a colour list, a
    // negative start, an end of 2^32 that overflows 32 bits, an empty range (10 to 10), and too
    // few columns to be a data line at all.
    struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"chr 1 0 10 n 5 + 1 2 0 1 1 0 1 0 1", ""},
        {"chr1 0 10 n 5 + 1 2 0 1 1 0 1 0", "Feature Processing: Bad column count. Should be 15."},
        {"chr1 0 10 n 5 + 1 2 0 1 1 0 1 0 1 x",
         "Feature Processing: Bad column count. Should be 15."},
        {"chr1 0 10 n 5 + 1 2 255,0,0 1 1 0 1 0 1", "Feature Processing: General Parse Error."},
        {"chr1 -5 10 n 5 + 1 2 0 1 1 0 1 0 1", "Feature Processing: General Parse Error."},
        {"chr1 0 4294967296 n 5 + 1 2 0 1 1 0 1 0 1",
         "Feature Processing: General Parse Error."},
        {"chr1 10 10 n 5 + 1 2 0 1 1 0 1 0 1", "Feature Processing: General Parse Error."},
        {"chr1 5", "Bad data line: Insufficient column count."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SRead r = Read(std::string(c.line) + "\n");
        if (!*c.message) {
            EXPECT_EQ(1u, r.annots.size());
            EXPECT_TRUE(r.messages.empty());
            continue;
        }
        EXPECT_TRUE(r.annots.empty());
        EXPECT_EQ(std::vector<std::string>{std::string("1: ") + c.message}, r.messages);
    }

    const std::string line2 = "chr2 0 10 n 5 + 1 2 0 1 1 0 1 0 1\n";
    // A new annotation starts when the chromosome changes and again at a track line, even though
    // chr2 continues after it. The two chr1 lines share the first annotation, which gives three in
    // all.
    SRead split = Read(std::string(kLine) + kLine + line2 + kTrack + line2);
    ASSERT_EQ(3u, split.annots.size());
    EXPECT_EQ(2u, split.annots[0]->GetData().GetFtable().size());

    // Three tokens are enough to get past the insufficient-column check that stopped "chr1 5", so
    // the second message is about the column count.
    SRead warned = Read("track name=x expNames=a\n" + line2);
    // The refused track line then goes on as a data line.
    EXPECT_EQ((std::vector<std::string>{
                  "1: Track Line Processing: Missing \"expScale\" parameter.",
                  "1: Feature Processing: Bad column count. Should be 15."}),
              warned.messages);
    EXPECT_TRUE(Read("track name=x\n# c\n").annots.empty());
    // A scale that is no 32-bit number counts as missing.
    EXPECT_EQ("1: Track Line Processing: Missing \"expScale\" parameter.",
              Read("track expNames=a expScale=1e300 expStep=1\n").messages.at(0));
}

} // namespace
