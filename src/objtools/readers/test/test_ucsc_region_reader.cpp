// Genome region lists.

#include <objtools/readers/ucsc_region_reader.hpp>

#include <objtools/readers/message_listener.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <util/line_reader.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Feeds region lines to the reader as text and compares the features and messages that come out,
// first case by case, then in bulk. Loc() turns a feature's location into one string, so a table
// row can state point or interval, strand and identifier at once; it handles just points and
// intervals. Lines go through a line reader with a listener that collects errors, and a row whose
// line is refused must give no annotation. The last check passes no listener, and the error is
// thrown instead.
std::string Loc(const CSeq_loc& loc)
{
    std::string text = loc.IsPnt() ? "pnt " + std::to_string(loc.GetPnt().GetPoint())
                                   : std::to_string(loc.GetInt().GetFrom()) + ".." +
                                         std::to_string(loc.GetInt().GetTo());
    // An unset strand prints nothing, which keeps it apart from an explicit "+".
    if (loc.IsSetStrand()) {
        text += loc.GetStrand() == eNa_strand_minus ? " -" : " +";
    }
    return text + " " + loc.GetId()->AsFastaString();
}

TEST(UcscRegionReader, Lines)
{
    // A row fills in either location or message. Input positions count from 1 and stored ones from
    // 0, so "chr1:1,000-2,000" gives 999..1999 and a start of 0 is refused. A start alone, or one
    // equal to the end, gives a point.
    struct {
        const char* line;
        const char* location;   // "" for no feature
        const char* message;
    } cases[] = {
        {"chr1:1,000-2,000", "999..1999 lcl|chr1", ""},
        {"chr1 1000 1000", "pnt 999 lcl|chr1", ""},
        {"chr1 1000", "pnt 999 lcl|chr1", ""},
        {"chr1 100 200 +", "99..199 + lcl|chr1", ""},
        {"chr1 100 200 -", "99..199 - lcl|chr1", ""},
        {"chr1:100-200-", "99..199 - lcl|chr1", ""},
        {"ctg7.2:100-200", "99..199 lcl|ctg7.2", ""},
        {"chr1 2000 1000", "", "Invalid data line: \"SeqStop\" less than \"SeqStart\"."},
        {"chr1 100 200 x", "", "Invalid data line: Invalid strand character."},
        {"chr1 x 200", "", "Invalid data line: Bad \"SeqStart\" value."},
        {"chr1 100 y", "", "Invalid data line: Bad \"SeqStop\" value."},
        // One field, a start of 0, positions beyond 32 bits.
        {"chr1", "", "Invalid data line: Bad \"SeqStart\" value."},
        {"chr1 0 10", "", "Invalid data line: Bad \"SeqStart\" value."},
        {"chr1 5 4294967297", "", "Invalid data line: Bad \"SeqStop\" value."},
        {"  #x", "", "Invalid data line: Bad \"SeqStart\" value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CUCSCRegionReader reader;
        std::istringstream in(std::string("\n# note\n") + c.line + "\n");
        CStreamLineReader lines(in);
        CMessageListenerLenient listener;
        CRef<CSeq_annot> annot = reader.ReadSeqAnnot(lines, &listener);
        if (!*c.location) {
            EXPECT_FALSE(annot);
            ASSERT_EQ(1u, listener.Count());
            EXPECT_EQ(c.message, listener.GetError(0).Message());
            EXPECT_EQ(3u, listener.GetError(0).Line());
            continue;
        }
        ASSERT_TRUE(annot);
        EXPECT_EQ(0u, listener.Count());
        const CSeq_feat& f = *annot->GetData().GetFtable().front();
        EXPECT_EQ(c.location, Loc(f.GetLocation()));
        EXPECT_EQ("region: 3", f.GetData().GetRegion());
        EXPECT_EQ("Line:3", f.GetTitle());
    }
}

TEST(UcscRegionReader, ManyLinesAndNoListener)
{
    std::string text;
    for (int i = 1; i <= 100000; ++i) {
        text += "c " + std::to_string(i) + "\n";
    }
    // With "c 1" now there twice, 100001 lines are readable and two are bad. The feature count
    // expected below is one fewer, 100000, while both bad lines are reported.
    text += "bad\nc 1\n";
    CUCSCRegionReader reader;
    std::istringstream in("bad\n" + text);
    CStreamLineReader lines(in);
    CMessageListenerLenient listener;
    CRef<CSeq_annot> annot = reader.ReadSeqAnnot(lines, &listener);
    ASSERT_TRUE(annot);
    EXPECT_EQ(100000u, annot->GetData().GetFtable().size());
    EXPECT_EQ(2u, listener.Count());

    CUCSCRegionReader strict;
    std::istringstream bad("chr1 x\n");
    EXPECT_THROW(strict.ReadSeqAnnot(bad, nullptr), CObjReaderLineException);
}

} // namespace
