// BED files: columns, track lines, the three feature forms, display
// settings and raw reading.

#include <objtools/readers/bed_reader.hpp>

#include <objtools/readers/message_listener.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <util/line_reader.hpp>

#include "read_all_util.hpp"
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Runs short BED texts through CBedReader and compares features, locations, settings and messages
// with expected strings. Read collects the annotations and messages of one text into an SRead,
// whose accessors reach the feature tables. Loc, Ext and FieldText turn parts of a feature into
// short text, so that most tests can be tables of input and expected output. The cancel and raw
// reading tests drive the reader directly, since they depend on single calls and on batch sizes.
struct SRead : vorn_test::SReadAll {
    // The reference points into the annotation, so the SRead must outlive it. An index without an
    // annotation makes at() throw, which fails the test.
    const CSeq_annot::C_Data::TFtable& Ftable(size_t i = 0) const
    {
        return annots.at(i)->GetData().GetFtable();
    }
    // Copies the references into a vector, because the tests pick features by index. The features
    // themselves are shared, not copied.
    std::vector<CRef<CSeq_feat>> Feats(size_t i = 0) const
    {
        return std::vector<CRef<CSeq_feat>>(Ftable(i).begin(), Ftable(i).end());
    }
};

// The shared helper returns the base struct, so only the base part of out is assigned. SRead adds
// no data of its own, so nothing is left unset.
SRead Read(const std::string& text, int flags = 0)
{
    CBedReader reader(flags);
    SRead out;
    static_cast<vorn_test::SReadAll&>(out) = vorn_test::ReadAll(reader, text);
    return out;
}

// Writes a location as form, positions, strand and id, for example "int 100..199 lcl|chr1".
// Positions are printed as stored, from 0 and with an inclusive end. A packed location has no
// leading word, just its ranges.
std::string Loc(const CSeq_loc& loc)
{
    std::string text;
    switch (loc.Which()) {
    case CSeq_loc::e_Pnt:
        text = "pnt " + std::to_string(loc.GetPnt().GetPoint());
        break;
    case CSeq_loc::e_Int:
        text = "int " + std::to_string(loc.GetInt().GetFrom()) + ".." +
               std::to_string(loc.GetInt().GetTo());
        break;
    case CSeq_loc::e_Null:
        // Returns early, so a null location never shows a strand or an id.
        return "null";
    case CSeq_loc::e_Packed_int:
        // Ranges are printed in stored order and not sorted. The minus strand test relies on this
        // to see that the blocks are reversed.
        for (const auto& i : loc.GetPacked_int().Get()) {
            text += (text.empty() ? "" : ",") + std::to_string(i->GetFrom()) + ".." +
                    std::to_string(i->GetTo());
        }
        break;
    default:
        return "other";
    }
    // A missing strand and an unknown one both print nothing, so the expected strings cannot tell
    // them apart.
    const ENa_strand strand = loc.IsSetStrand() ? loc.GetStrand() : eNa_strand_unknown;
    text += strand == eNa_strand_minus ? " -" : strand == eNa_strand_plus ? " +" : "";
    const CSeq_id* id = loc.GetId();
    return text + (id ? " " + id->AsFastaString() : "");
}

// Returns the first extension of the given type. A missing one throws rather than returning null,
// so callers can use the reference without a check, and the test fails with the type's name.
const CUser_object& Ext(const CSeq_feat& feat, const char* type)
{
    for (const auto& ext : feat.GetExts()) {
        if (ext->GetType().GetStr() == type) {
            return *ext;
        }
    }
    throw std::runtime_error(std::string("no ") + type);
}

// Returns the first field with this label as text, with a prefix for its type: "i7" is the integer
// 7, "r12.5" a real number, and a string has no prefix. A missing field gives "-" and another type
// "?", so a change of type fails a test just as a change of value does.
std::string FieldText(const CUser_object& obj, const char* label)
{
    for (const auto& field : obj.GetData()) {
        if (field->GetLabel().GetStr() != label) {
            continue;
        }
        const CUser_field::C_Data& d = field->GetData();
        if (d.IsStr()) {
            return d.GetStr();
        }
        if (d.IsInt()) {
            return "i" + std::to_string(d.GetInt());
        }
        if (d.IsReal()) {
            std::ostringstream s;
            // Stream output keeps 12.5 short, where std::to_string would give 12.500000.
            s << "r" << d.GetReal();
            return s.str();
        }
        return "?";
    }
    return "-";
}

TEST(BedReader, ColumnsAndUserForm)
{
    // BED ranges exclude their end, so 100 200 becomes 100..199, and 100 101 is one base and
    // becomes a point. "chr 1" split by a blank is joined to chr1, but "chr 1000 2000" then lacks
    // a column. A lone strand in the fifth column is accepted. 3000000000 is rejected although it
    // would fit in 32 unsigned bits. Without a name, the title is made from the line number.
    struct {
        const char* line;
        const char* location;   // "" when the line is dropped
        const char* title;
        const char* message;
    } cases[] = {
        {"chr1 100 101 a", "pnt 100 lcl|chr1", "a", ""},
        {"chr1 100 200", "int 100..199 lcl|chr1", "line_1", ""},
        {"chr 1 1000 2000", "int 1000..1999 lcl|chr1", "line_1", ""},
        {"CHR 7 5 9", "int 5..8 lcl|CHR7", "line_1", ""},
        {"chr1 1,000 2,000", "int 1000..1999 lcl|chr1", "line_1", ""},
        {"chr 1000 2000", "", "", "1: Bad data line: Insufficient column count."},
        {"chr1 100 100", "", "", "1: Invalid data line: \"SeqStop\" less than \"SeqStart\"."},
        {"chr1 -5 10", "", "", "1: Invalid data line: Bad \"SeqStart\" value."},
        {"chr1 5 -10", "", "", "1: Invalid data line: Bad \"SeqStop\" value."},
        {"chr1 4294967296 4294967300", "", "", "1: Invalid data line: Bad \"SeqStart\" value."},
        {"chr1 1 3000000000", "", "", "1: Invalid data line: Bad \"SeqStop\" value."},
        {"chr1 1 10 n 0 .", "int 1..9 + lcl|chr1", "n", ""},
        {"chr1 1 10 n 0 -", "int 1..9 - lcl|chr1", "n", ""},
        {"chr1 1 10 n -", "int 1..9 - lcl|chr1", "n", ""},
        {"chr1 1 10 n 0 *", "", "", "1: Invalid data line: Invalid strand character."},
        {"chr1 1 10 n", "int 1..9 lcl|chr1", "n", ""},
        {"one", "", "", "1: Bad data line: Insufficient column count."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SRead r = Read(c.line);
        std::vector<std::string> expected;
        if (*c.message) {
            expected.push_back(c.message);
        }
        // Compares the whole list, so a row without a message also fails if the reader reports
        // something unexpected.
        EXPECT_EQ(expected, r.messages);
        if (!*c.location) {
            // When the only line is dropped, no annotation comes back, not even an empty one.
            EXPECT_TRUE(r.annots.empty());
            continue;
        }
        ASSERT_EQ(1u, r.annots.size());
        const CSeq_feat& f = *r.Ftable().front();
        EXPECT_EQ(c.location, Loc(f.GetLocation()));
        EXPECT_EQ(c.title, f.GetTitle());
    }

    SRead full = Read("chr1 10 20 nm 7x + 12 18 1,2,3 2 3,4 0,5\n");
    const CUser_object& data = full.Ftable().front()->GetData().GetUser();
    EXPECT_EQ("Display Data", data.GetType().GetStr());
    EXPECT_EQ("nm", FieldText(data, "name"));
    // The score column holds "7x", so the leading number is kept as an integer.
    EXPECT_EQ("i7", FieldText(data, "score"));
    EXPECT_EQ("i12", FieldText(data, "thickStart"));
    // thickEnd is stored inclusive, 18 becoming 17, while thickStart keeps its 12.
    EXPECT_EQ("i17", FieldText(data, "thickEnd"));
    EXPECT_EQ("1,2,3", FieldText(data, "itemRGB"));
    EXPECT_EQ("i2", FieldText(data, "blockCount"));
    EXPECT_EQ("0,5", FieldText(data, "blockStarts"));
}

TEST(BedReader, TracksAndColumnCounts)
{
    SRead r = Read("# comment\n"
                   "browser position chr1:1-100\n"
                   "track name=one\n"
                   "chr1 1 10 a\n"
                   "chr1 1 10 a\n"
                   "chr1 1 10 a 0 +\n"
                   "track name=two\n"
                   "chr2 1 10 b 5 -\n"
                   "track 100 200\n"
                   "chr3 1 10 c 5 -\n");
    ASSERT_EQ(3u, r.annots.size());
    // The first track has three data lines, but the third has six columns where the first had
    // four. It is reported and left out, which leaves two.
    EXPECT_EQ(2u, r.Ftable(0).size());
    EXPECT_EQ(1u, r.Ftable(1).size());
    EXPECT_EQ(1u, r.Ftable(2).size());
    // This is the only message, so "track 100 200" passes without one.
    EXPECT_EQ(std::vector<std::string>{"6: Bad data line: Inconsistent column count."},
              r.messages);
    // The column count closes the annotation's descriptors.
    const CAnnotdesc& last = *r.annots[0]->GetDesc().Get().back();
    EXPECT_EQ("VORN_BED_COLUMN_COUNT", last.GetUser().GetType().GetStr());
    // The value is the four columns of the first data line; the rejected six-column line does not
    // change it.
    EXPECT_EQ("i4", FieldText(last.GetUser(), "VORN_BED_COLUMN_COUNT"));

    // A track whose lines all failed keeps the count.
    SRead kept = Read("chr1 1 0\ntrack name=x\nchr1 1 10 a\n");
    EXPECT_TRUE(kept.annots.empty());
    // "chr1 1 0" fails because its stop lies before its start, but it has already fixed the count
    // at three. The four-column line after the track line then fails as well, which makes two
    // messages.
    EXPECT_EQ(2u, kept.messages.size());

    EXPECT_TRUE(Read("track name=a\nbrowser hide all\n# x\n").annots.empty());
    // Read as a data line, but taken by the track-line parser itself.
    struct CTrackParser : CBedReader {
        using CBedReader::xParseTrackLine;
    } parser;
    CMessageListenerLenient listener;
    // The result says whether the line was taken as a track line, not whether it was good: this
    // one is taken and reported. The call below returns false for "track 100 200", so the caller
    // must deal with that line.
    EXPECT_TRUE(parser.xParseTrackLine("trackline a=b", &listener));
    ASSERT_EQ(1u, listener.Count());
    EXPECT_EQ("Bad track line: Expected \"track key1=value1 key2=value2 ...\". Ignored.",
              listener.GetError(0).Message());
    EXPECT_FALSE(parser.xParseTrackLine("track 100 200", &listener));
}

TEST(BedReader, ThreeFeatureForm)
{
    // Each line gives a whole range, a thick range and the blocks. Block starts count from the
    // line's start at 50: size 10 at 0 gives 50..59, and size 20 at 80 gives 130..149. The
    // trailing commas are accepted.
    const std::string line = "chr1 50 150 nm 0 + 100 150 0 2 10,20, 0,80,\n";
    SRead r = Read(line + line, CBedReader::fThreeFeatFormat);
    ASSERT_EQ(1u, r.annots.size());
    std::vector<CRef<CSeq_feat>> f = r.Feats();
    ASSERT_EQ(6u, f.size());
    std::vector<int> ids;
    for (const auto& feat : f) {
        ids.push_back(feat->GetId().GetLocal().GetId());
    }
    // Ids run on across lines and do not restart, so the second copy of the line gets 4 to 6 and
    // no two features share an id.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), ids);
    // The first feature refers to the other two of its line by id.
    ASSERT_EQ(2u, f[0]->GetXref().size());
    EXPECT_EQ(2, f[0]->GetXref().front()->GetId().GetLocal().GetId());
    EXPECT_EQ(3, f[0]->GetXref().back()->GetId().GetLocal().GetId());
    EXPECT_EQ("int 100..149 + lcl|chr1", Loc(f[1]->GetLocation()));
    EXPECT_EQ("50..59,130..149 + lcl|chr1", Loc(f[2]->GetLocation()));
    EXPECT_EQ("nm", f[0]->GetData().GetRegion());
    EXPECT_EQ("block", FieldText(Ext(*f[2], "BED"), "location"));
    EXPECT_EQ("DisplaySettings", f[2]->GetExts().front()->GetType().GetStr());

    SRead minus = Read("chr1 50 150 . 0 - 100 150 0 2 10,20 0,80\n",
                       CBedReader::fThreeFeatFormat);
    // On the minus strand the blocks are stored from the highest position down, so 130..149 comes
    // first.
    EXPECT_EQ("130..149,50..59 - lcl|chr1", Loc(minus.Feats()[2]->GetLocation()));
    // The name column is ".", so the region text falls back to the sequence name.
    EXPECT_EQ("chr1", minus.Feats()[0]->GetData().GetRegion());

    SRead plain = Read("chr1 50 150 a 0 + 50 50\n", CBedReader::fThreeFeatFormat);
    // A thick range from 50 to 50 is empty and there are no blocks, so only the whole range
    // remains, with nothing to refer to.
    ASSERT_EQ(1u, plain.Ftable().size());
    EXPECT_FALSE(plain.Ftable().front()->IsSetXref());
    SRead null_thick = Read("chr1 50 150 a 0 + 120 100\n", CBedReader::fThreeFeatFormat);
    // A thick start of 120 after a thick end of 100 does not drop the line. The second feature is
    // still made, with a null location.
    EXPECT_EQ("null", Loc(null_thick.Feats()[1]->GetLocation()));
}

TEST(BedReader, BlockErrors)
{
    const int kThree = CBedReader::fThreeFeatFormat;
    // The number of sizes and starts must match the block count, and each block must end inside
    // the line's range. A start of 90 with size 20 would reach 50 + 90 + 20 = 160, past 150. The
    // start 4294967295 would wrap to a small number in 32-bit arithmetic, and it has to be refused
    // too.
    struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"chr1 50 150 a 0 + 50 50 0 3 10,,20 0,1,2", "Malformed \"blockSizes\" column."},
        {"chr1 50 150 a 0 + 50 50 0 3 10,20 0,1,2", "Bad value count in \"blockSizes\"."},
        {"chr1 50 150 a 0 + 50 50 0 2 10,20 0", "Bad value count in \"blockStarts\"."},
        {"chr1 50 150 a 0 + 50 50 0 2 10,20 0,x", "Malformed \"blockStarts\" column."},
        // Blocks of no length, blocks past the end, counts that do not read.
        {"chr1 50 150 a 0 + 50 50 0 2 0,20 0,10", "Malformed \"blockSizes\" column."},
        {"chr1 50 150 a 0 + 50 50 0 1 20 90", "Malformed \"blockStarts\" column."},
        {"chr1 50 150 a 0 + 50 50 0 1 20 4294967295", "Malformed \"blockStarts\" column."},
        {"chr1 50 150 a 0 + 50 50 0 x 20 0", "Bad value count in \"blockSizes\"."},
        {"chr1 50 150 a 0 + 50 50 0 99999999999 20 0", "Bad value count in \"blockSizes\"."},
        {"chr1 50 150 a 0 + x 50 0 1 20 0", "Bad \"Start/ThickStart/ThickStop\" values."},
    };
    // Both feature forms must report the same errors. The cast makes both elements int, since a
    // braced list in a range loop needs a single type.
    for (int flags : {kThree, int(CBedReader::fGeneModelFormat)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.line);
            SRead r = Read(c.line, flags);
            ASSERT_EQ(1u, r.messages.size());
            EXPECT_EQ(std::string("1: Invalid data line: ") + c.message, r.messages[0]);
            EXPECT_TRUE(r.annots.empty());  // the line is not counted
        }
    }
}

TEST(BedReader, GeneModelForm)
{
    SRead r = Read("chr1 50 150 nm 0 + 100 150 0 2 10,20, 0,80,\n",
                   CBedReader::fGeneModelFormat);
    std::vector<CRef<CSeq_feat>> f = r.Feats();
    ASSERT_EQ(3u, f.size());
    // The links differ from the three-feature form, where the first feature refers to the others.
    // Here it refers to none, the second refers to the third, and the third back to the first.
    EXPECT_FALSE(f[0]->IsSetXref());
    ASSERT_EQ(1u, f[1]->GetXref().size());
    EXPECT_EQ(3, f[1]->GetXref().front()->GetId().GetLocal().GetId());
    ASSERT_EQ(1u, f[2]->GetXref().size());
    EXPECT_EQ(1, f[2]->GetXref().front()->GetId().GetLocal().GetId());
}

TEST(BedReader, ScoreAndColour)
{
    // With useScore=1 the score becomes a grey level and is no longer stored: the rows fit 255 -
    // score / 4, so 1000 gives 5 and 500 gives 130, and 1001 is out of range. An RGB column wins
    // over the score. colorByStrand takes its first colour for "+" and ".", its second for "-",
    // and needs both. Without a strand column the colour stays 0 0 0.
    struct {
        const char* track;
        const char* line;
        const char* score;
        const char* color;   // "" for a failed feature
    } cases[] = {
        {"", "chr1 1 10 a 0 +", "i0", "0 0 0"},
        {"", "chr1 1 10 a 12 +", "i12", "0 0 0"},
        {"", "chr1 1 10 a 12.5 +", "r12.5", "0 0 0"},
        {"", "chr1 1 10 a -3 +", "", ""},
        {"", "chr1 1 10 a", "-", "0 0 0"},
        {"useScore=1", "chr1 1 10 a 1000 +", "-", "5 5 5"},
        {"useScore=1", "chr1 1 10 a 0 +", "-", "255 255 255"},
        {"useScore=1", "chr1 1 10 a 500 +", "-", "130 130 130"},
        {"useScore=1", "chr1 1 10 a 1001 +", "", ""},
        {"useScore=1", "chr1 1 10 a . + 1 1 1,2,3", "-", "1 2 3"},
        {"itemRgb=On", "chr1 1 10 a 0 + 1 1 255,0,0", "i0", "255 0 0"},
        {"itemRgb=On", "chr1 1 10 a 0 + 1 1 0", "i0", "0 0 0"},
        {"itemRgb=On", "chr1 1 10 a 0 + 1 1 256,0,0", "", ""},
        {"itemRgb=On", "chr1 1 10 a 0 + 1 1 255,0", "", ""},
        {"itemRgb=On", "chr1 1 10 a 0 + 1 1 255,0,0,", "", ""},
        {"itemRgb=On useScore=1", "chr1 1 10 a 0 + 1 1 9,9,9", "-", "9 9 9"},
        {"", "chr1 1 10 a 0 + 1 1 12,34,56", "i0", "12 34 56"},
        {"colorByStrand=\"255,0,0 0,0,255\"", "chr1 1 10 a 0 -", "i0", "0 0 255"},
        {"colorByStrand=\"255,0,0 0,0,255\"", "chr1 1 10 a 0 .", "i0", "255 0 0"},
        {"colorByStrand=\"255,0,0 0,0,255\"", "chr1 1 10 a 0", "i0", "0 0 0"},
        {"colorByStrand=255,0,0", "chr1 1 10 a 0 -", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.track) + " | " + c.line);
        SRead r = Read(std::string("track ") + c.track + "\n" + c.line + "\n",
                       CBedReader::fThreeFeatFormat);
        if (!*c.color) {
            // A bad score or colour drops the whole feature with one message, instead of falling
            // back to a default.
            EXPECT_TRUE(r.annots.empty());
            EXPECT_EQ(1u, r.messages.size());
            continue;
        }
        ASSERT_EQ(1u, r.annots.size());
        const CUser_object& settings = Ext(*r.Ftable().front(), "DisplaySettings");
        EXPECT_EQ(c.score, FieldText(settings, "score"));
        EXPECT_EQ(c.color, FieldText(settings, "color"));
    }
}

// Lets the first n polls pass and cancels from the next one on. With n = 2 the counter goes 1, 0,
// -1, so the third poll is the first to return true. The counter is mutable because the interface
// makes the poll const.
struct CCancelAfter : ICanceled {
    mutable int calls;
    explicit CCancelAfter(int n) : calls(n) {}
    bool IsCanceled(void) const override { return --calls < 0; }
};

TEST(BedReader, Cancelled)
{
    CBedReader reader;
    CCancelAfter cancel(2);
    reader.SetCanceler(&cancel);
    std::istringstream in("chr1 1 10\nchr1 1 10\nchr1 1 10\n");
    CStreamLineReader lines(in);
    CMessageListenerLenient listener;
    // Cancelling yields a null result, so the lines read before it are not handed out as a partial
    // annotation.
    EXPECT_FALSE(reader.ReadSeqAnnot(lines, &listener));
    ASSERT_EQ(1u, listener.Count());
    EXPECT_EQ("Reader stopped by user.", listener.GetError(0).Message());
    // A stop asked for by the user is reported as information, not as an error.
    EXPECT_EQ(eDiag_Info, listener.GetError(0).Severity());
}

TEST(BedReader, RawReading)
{
    std::string text;
    for (int i = 0; i < 25000; ++i) {
        text += "chr1 " + std::to_string(i) + " " + std::to_string(i + 5) + "\n";
    }
    {
        CBedReader reader;
        std::istringstream in(text);
        CStreamLineReader lines(in);
        CRawBedTrack track;
        std::vector<size_t> sizes;
        while (reader.ReadTrackData(lines, track)) {
            sizes.push_back(track.m_Records.size());
        }
        // A batch is capped at 10000 records, and the last one holds the rest. The call after that
        // returns false and ends the loop without adding an empty batch.
        EXPECT_EQ((std::vector<size_t>{10000, 10000, 5000}), sizes);
    }
    // Track and browser lines, with a blank or a tab, are skipped wherever
    // they stand (also right after a full batch) and end a batch they
    // interrupt; a bad data line is reported once and dropped.
    const std::string full = text.substr(0, text.find("chr1 10000 "));
    // full ends just before the record that starts at 10000, so it holds records 0 to 9999,
    // exactly one batch. That puts the next line right at the batch limit.
    struct {
        const char* name;
        std::string text;
        std::vector<size_t> batches;
        size_t messages;
    } cases[] = {
        {"track after a full batch", full + "track name=x\nchr1 1 2\n", {10000, 1}, 0},
        {"track and tab after a full batch", full + "track\tname=x\nchr1 1 2\n", {10000, 1},
         0},
        {"tab forms first", "track\tname=x\nbrowser\tposition c:1-9\nchr1 1 2\n", {1}, 0},
        {"track inside a batch", "chr1 1 2\ntrack\tname=y\nchr1 3 4\nchr1 5 6\n", {1, 2}, 0},
        {"bad line inside a batch", "chr1 1 2\nchr1 x 4\nchr1 5 6\n", {2}, 1},
        {"bad line first", "chr1 x 4\nchr1 5 6\n", {1}, 1},
        {"bad line, then a track", "chr1 x 4\ntrack\nchr1 5 6\n", {1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBedReader reader;
        std::istringstream in(c.text);
        CStreamLineReader lines(in);
        CRawBedTrack track;
        CMessageListenerLenient listener;
        std::vector<size_t> batches;
        // Allows one batch more than expected. A surplus batch then shows up as a mismatch, and a
        // reader that kept returning true could not loop forever.
        while (batches.size() <= c.batches.size() &&
               reader.ReadTrackData(lines, track, &listener)) {
            batches.push_back(track.m_Records.size());
        }
        EXPECT_EQ(c.batches, batches);
        EXPECT_EQ(c.messages, listener.Count());
    }

    CBedReader reader;
    std::istringstream in("browser x\nchr1 1 10 a . +\nchr1 1 10 a 7abc -\nchr1 1 10 a abc -\n"
                          "chr1 1 10 a 5 x\nchr1 4294967296 4294967300 a 5 +\n");
    CStreamLineReader lines(in);
    CRawBedTrack track;
    CMessageListenerLenient listener;
    ASSERT_TRUE(reader.ReadTrackData(lines, track, &listener));
    // Five of the six lines are data with readable starts or not; only the one starting at
    // 4294967296 is dropped, which leaves four records.
    ASSERT_EQ(4u, track.m_Records.size());
    // -1 marks a score of ".", which keeps it apart from a real 0. "7abc" gives its leading 7, and
    // "abc" has no leading number and gives 0.
    EXPECT_EQ(-1, track.m_Records[0].m_Score);
    EXPECT_EQ(7, track.m_Records[1].m_Score);
    EXPECT_EQ(eNa_strand_minus, track.m_Records[1].m_Interval->GetStrand());
    EXPECT_EQ(0, track.m_Records[2].m_Score);
    // Raw reading takes the unknown strand character "x" as plus, while ReadSeqAnnot rejects a
    // line with a bad strand.
    EXPECT_EQ(eNa_strand_plus, track.m_Records[3].m_Interval->GetStrand());
    EXPECT_EQ(9u, track.m_Records[3].m_Interval->GetTo());
    EXPECT_FALSE(reader.ReadTrackData(lines, track, &listener));
    // The count covers both calls, so the bad line is reported once and not again when the input
    // is read to its end.
    ASSERT_EQ(1u, listener.Count());
    EXPECT_EQ("Bad data line: Invalid \"SeqStart\" (column 2) value.",
              listener.GetError(0).Message());
}

} // namespace
