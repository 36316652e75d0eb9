// Wiggle and bedGraph files: lines, blocks, graphs and tables.

#include <objtools/readers/wiggle_reader.hpp>

#include <objtools/readers/message_listener.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqres/Byte_graph.hpp>
#include <objects/seqres/Seq_graph.hpp>
#include <objects/seqtable/SeqTable_column.hpp>
#include <objects/seqtable/SeqTable_column_info.hpp>
#include <objects/seqtable/SeqTable_multi_data.hpp>
#include <objects/seqtable/SeqTable_single_data.hpp>
#include <objects/seqtable/Seq_table.hpp>
#include <util/line_reader.hpp>

#include "diag_test_util.hpp"
#include "read_all_util.hpp"
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Feeds short wiggle and bedGraph texts to CWiggleReader and compares the annotations and messages
// that come back with literal expectations. Most checks go through Read, which builds a new reader
// for the call, so no reader state passes from one check to the next; the raw track test instead
// keeps one reader and one line source over several calls. Column, Rows and Bytes flatten tables
// and graphs into plain values that a single expectation can compare. The flags passed to Read
// choose between table output, joined runs, byte values and graphs.
typedef vorn_test::SReadAll SRead;

// The reader lives for this one call, so limits and counters that it keeps start afresh with each
// text.
SRead Read(const std::string& text, int flags = 0)
{
    CWiggleReader reader(flags);
    return vorn_test::ReadAll(reader, text);
}

// Returns the first column whose field name matches, or null. The returned pointer is owned by the
// table and must not outlive it.
const CSeqTable_column* Column(const CSeq_table& table, const std::string& name)
{
    for (const auto& c : table.GetColumns()) {
        // Some columns carry no field name, so the set test has to come before the getter.
        if (c->GetHeader().IsSetField_name() && c->GetHeader().GetField_name() == name) {
            return c.GetPointer();
        }
    }
    return nullptr;
}

// Positions and values of a table's rows, "pos:value" each.
std::vector<std::string> Rows(const CSeq_table& table)
{
    std::vector<std::string> rows;
    // The start positions are found by index, not by name, so this helper depends on the column
    // order of the table. The values must be stored as reals: a table read with fByteValues does
    // not fit here.
    const auto& from = table.GetColumns()[2]->GetData().GetInt();
    const auto& values = Column(table, "values")->GetData().GetReal();
    for (size_t i = 0; i < from.size(); ++i) {
        std::ostringstream s;
        // Default stream formatting shortens the numbers, so an input value of 1e3 is expected as
        // "1000" and 1.5 as "1.5".
        s << from[i] << ":" << values[i];
        rows.push_back(s.str());
    }
    return rows;
}

typedef std::vector<std::string> TStrings;

TEST(WiggleReader, LinesAndBlocks)
{
    // Wiggle starts count from 1 and come out counted from 0, while bedGraph starts are kept:
    // start=1 step=10 gives rows 0 and 10, and "chr1 0 10" gives row 0. A message begins with the
    // number of its input line. A message does not imply a lost row: "12a 3" is reported and still
    // gives 11:3.
    struct {
        const char* text;
        TStrings rows;      // of the first table
        // In the order reported; an empty list demands that the text is read without any message.
        TStrings messages;
    } cases[] = {
        {"fixedStep chrom=chr1 start=1 step=10 span=5\n1.5\n2\n", {"0:1.5", "10:2"}, {}},
        {"variableStep chrom=chr1\n12a 3\n", {"11:3"}, {"2: Integer value expected"}},
        {"variableStep chrom=chr1\n5 15 extra\n6 1.5 x\n7 1e3\n8 abc\n",
         {"4:15", "5:1.5", "6:1000", "7:0"},
         {"2: Extra text on line", "5: Floating point value expected"}},
        {"fixedStep chrom=chr1 start=0 step=1\n1\n", {"0:1"},
         {"1: Bad start value: must be positive. Assuming \"start=1\"."}},
        {"fixedStep chrom=\"chr 1\" start=1 step=0 foo\n1\n", {"0:1"},
         {"1: \"=\" expected", "1: Bad parameter name", "1: Missing step value"}},
        {"track type=bedGraph\nchr1 0 10 2.5\nchr1 10 20 3 more\n", {"0:2.5", "10:3"},
         {"3: Extra text on line"}},
        {"chr1 0 10 2.5\n", {"0:2.5"}, {"1: Track \"type=bedGraph\" is required"}},
        // Hostile positions: 0 in variableStep, an end below the start,
        // values beyond 32 bits.
        {"variableStep chrom=c\n0 5\n1 6\n", {"0:6"}, {"2: Invalid data line: position 0"}},
        {"track type=bedGraph\nc 10 5 1\nc 1 2 1\n", {"1:1"},
         {"2: Invalid data line: end below start"}},
        {"track type=bedGraph\nc 4294967296 4294967297 1\nc 1 2 1\n", {"1:1"},
         {"2: Integer value expected", "2: Integer value expected"}},
        {"variableStep chrom=c span=4294967295\n5 1\n", {},
         {"2: Invalid data line: value beyond the position range"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SRead r = Read(c.text);
        // Checked before indexing. The last case expects no rows and still needs an annotation
        // whose table has its columns.
        ASSERT_FALSE(r.annots.empty());
        EXPECT_EQ(c.rows, Rows(r.annots[0]->GetData().GetSeq_table()));
        EXPECT_EQ(c.messages, r.messages);
    }
    // The line that ends a fixedStep block is read again as bedGraph.
    SRead pushed = Read("fixedStep chrom=chr1 start=1 step=1\n1\nx 1 2 3\n");
    // One annotation with two rows shows that the third line was neither lost nor given a table of
    // its own.
    ASSERT_EQ(1u, pushed.annots.size());
    EXPECT_EQ(2, pushed.annots[0]->GetData().GetSeq_table().GetNum_rows());

    // Input without a data line gives no annotation at all, whether it is empty, holds comments or
    // holds just a track line, and in table and graph mode alike.
    EXPECT_TRUE(Read("").annots.empty());
    EXPECT_TRUE(Read("# only\n\n").annots.empty());
    EXPECT_TRUE(Read("track type=wiggle_0\n").annots.empty());
    EXPECT_TRUE(Read("track type=wiggle_0\n", CWiggleReader::fGraphOutput).annots.empty());
}

TEST(WiggleReader, TracksChromosomesAndTables)
{
    // The second track line starts a new annotation, but the change from c1 to c2 inside the first
    // track does not.
    SRead two = Read("track type=bedGraph name=a\nc1 0 10 1\nc2 0 10 2\n"
                     "track type=bedGraph name=b\nc1 0 5 1\n");
    ASSERT_EQ(2u, two.annots.size());
    const CSeq_table& t = two.annots[0]->GetData().GetSeq_table();
    EXPECT_EQ(2, t.GetNum_rows());
    EXPECT_EQ(2u, t.GetColumns()[1]->GetData().GetId().size());  // per-row ids
    // Both rows span 10 positions, so the span is stored once as the column default.
    EXPECT_TRUE(Column(t, "span")->IsSetDefault());
    EXPECT_NE(nullptr, Column(t, "value_gap"));  // gaps compare positions alone
    const CSeq_table& single = two.annots[1]->GetData().GetSeq_table();
    // With a single chromosome the id column needs one default instead of a list of ids.
    EXPECT_TRUE(single.GetColumns()[1]->IsSetDefault());

    // Alternating chromosomes make one table, in time linear in the lines.
    std::string alternating = "track type=bedGraph\n";
    for (int i = 0; i < 20000; ++i) {
        alternating += (i % 2 ? "c1 " : "c2 ") + std::to_string(i) + " " +
                       std::to_string(i + 1) + " 1\n";
    }
    SRead alt = Read(alternating);
    ASSERT_EQ(1u, alt.annots.size());
    EXPECT_EQ(20000, alt.annots[0]->GetData().GetSeq_table().GetNum_rows());

    // A header naming another chromosome ends the annotation.
    SRead split = Read("variableStep chrom=c1\n1 1\nvariableStep chrom=c2\n1 2\n");
    // This differs from bedGraph lines, where a new chromosome stays in the same table.
    EXPECT_EQ(2u, split.annots.size());

    // Runs of equal values join when that saves a quarter.
    std::string run = "fixedStep chrom=c start=1 step=1\n";
    for (int i = 0; i < 1000; ++i) {
        run += "3\n";
    }
    // The capture must exist before the read, because the joined size is posted as a diagnostic
    // while reading and does not appear among the reader's messages.
    vorn_test::CDiagCapture capture;
    SRead joined = Read(run, CWiggleReader::fJoinRuns);
    const CSeq_table& jt = joined.annots.at(0)->GetData().GetSeq_table();
    // The 1000 lines cover positions 0 to 999 with the value 3 and no gap between them, so they
    // collapse to one row of span 1000.
    EXPECT_EQ(1, jt.GetNum_rows());
    // The braces make a vector with the one element 1000; parentheses would make 1000 zeros.
    EXPECT_EQ(std::vector<Int4>{1000}, Column(jt, "span")->GetData().GetInt());
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ("Joined size: 1", capture.Posted()[0].text);

    SRead bytes = Read("variableStep chrom=c span=5\n1 0\n21 1000\n", CWiggleReader::fByteValues);
    const CSeq_table& bt = bytes.annots.at(0)->GetData().GetSeq_table();
    // The values 0 and 1000 are spread over the bytes 0 to 255, so one byte step is worth
    // 1000/255, about 3.92.
    EXPECT_DOUBLE_EQ(1000.0 / 255, Column(bt, "value_step")->GetDefault().GetReal());
    EXPECT_EQ(0.0, Column(bt, "value_gap")->GetDefault().GetReal());
    const std::vector<char>& b = *Column(bt, "values")->GetData().GetBytes().front();
    // Plain char may be signed, and the byte 255 would then compare as -1; hence the casts.
    EXPECT_EQ(0, static_cast<unsigned char>(b[0]));
    EXPECT_EQ(255, static_cast<unsigned char>(b[1]));
}

// Gives the graph's bytes as integers from 0 to 255, or an empty vector when the graph has no
// values set, as for spans of 0.
std::vector<int> Bytes(const CSeq_graph& graph)
{
    std::vector<int> out;
    if (graph.GetGraph().GetByte().IsSetValues()) {
        for (char c : graph.GetGraph().GetByte().GetValues()) {
            out.push_back(static_cast<unsigned char>(c));
        }
    }
    return out;
}

TEST(WiggleReader, Graphs)
{
    const int kGraph = CWiggleReader::fGraphOutput;
    struct {
        const char* text;
        // Positions covered by one byte: the common span where the lines allow it, otherwise 1.
        unsigned comp;
        // Value of one byte step. The values 0.5 and 1.5 differ by 1, so their step is 1/255 and
        // their bytes are 0 and 255.
        double step;
        std::vector<int> bytes;
    } cases[] = {
        {"variableStep chrom=c\n1 0.5\n2 1.5\n", 1, 1.0 / 255, {0, 255}},
        {"variableStep chrom=c\n1 7\n2 7\n", 1, 1, {0, 0}},
        // Step 10, span 5: gaps hold the byte of 0.
        {"fixedStep chrom=c start=1 step=10 span=5\n2\n4\n", 5, 1, {2, 0, 4}},
        // Different spans fall back to single positions.
        {"track type=bedGraph\nc 0 2 1\nc 2 5 2\n", 1, 1, {0, 0, 1, 1, 1}},
        // Unsorted lines are sorted first.
        {"track type=bedGraph\nc 100 150 3\nc 0 50 1\nc 50 100 2\n", 50, 1, {0, 1, 2}},
        // Overlapping values stay inside the array; a slot keeps the first
        // value that covers it.
        {"track type=bedGraph\nc 0 10 1\nc 2 20 2\n", 1, 1,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"track type=bedGraph\nc 0 4 1\nc 1 2 2\n", 1, 1, {1, 1, 1, 1}},
        // Spans of 0 give no bytes.
        {"track type=bedGraph\nc 5 5 1\nc 7 7 2\n", 0, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SRead r = Read(c.text, kGraph);
        ASSERT_EQ(1u, r.annots.size());
        // All lines of a case name the same chromosome, so one graph is expected.
        ASSERT_EQ(1u, r.annots[0]->GetData().GetGraph().size());
        const CSeq_graph& g = *r.annots[0]->GetData().GetGraph().front();
        EXPECT_EQ(c.comp, g.GetComp());
        EXPECT_DOUBLE_EQ(c.step, g.GetA());
        EXPECT_EQ(c.bytes, Bytes(g));
        // The declared length must agree with the stored bytes, also when both are 0.
        EXPECT_EQ(c.bytes.size(), g.GetNumval());
    }

    std::string wide = "variableStep chrom=c\n";
    // Writes the values 0, 100, up to 1000 at the 1-based positions 1, 101, up to 1001. The graph
    // therefore has 1001 positions, and the largest value must land on byte 255.
    for (int v = 0; v <= 1000; v += 100) {
        wide += std::to_string(v + 1) + " " + std::to_string(v) + "\n";
    }
    SRead scaled = Read(wide, kGraph);
    const CSeq_graph& sg = *scaled.annots.at(0)->GetData().GetGraph().front();
    EXPECT_DOUBLE_EQ(1000.0 / 255, sg.GetA());
    EXPECT_EQ(255, Bytes(sg).back());
    EXPECT_EQ(1001u, sg.GetNumval());
    SRead r = Read("track type=bedGraph\nc1 0 1 1\nc2 0 1 2\n", kGraph);
    ASSERT_EQ(1u, r.annots.size());
    // A graph covers one chromosome, so two chromosomes give two graphs inside one annotation.
    EXPECT_EQ(2u, r.annots[0]->GetData().GetGraph().size());

    // A scale of infinite range saturates instead of overflowing.
    SRead huge = Read("variableStep chrom=c\n1 -1e308\n2 1e308\n3 nan\n", kGraph);
    // The range from -1e308 to 1e308 exceeds what a double can hold. The check asks for three
    // bytes and leaves their values open.
    EXPECT_EQ(3u, Bytes(*huge.annots.at(0)->GetData().GetGraph().front()).size());

    // Far-apart values would need gigabytes: refused, naming the chromosome.
    SRead far = Read("track type=bedGraph\nchrZ 0 1 1\nchrZ 4000000000 4000000001 1\n", kGraph);
    ASSERT_EQ(1u, far.messages.size());
    // Only the start of the message is compared: the line number and the chromosome.
    EXPECT_EQ(0u, far.messages[0].find("3: Graph of chrZ too long"));

    // All graphs of a read share the limit: after 10 positions on c1, c2 may
    // hold 2^30 - 10, in the same annotation or the next.
    struct {
        const char* text;
        // The bedGraph text stays in one annotation, while the second variableStep header opens
        // another.
        size_t annots;
    } shared[] = {
        {"track type=bedGraph\nc1 0 1 1\nc1 9 10 1\nc2 0 1 1\nc2 1073741814 1073741815 1\n",
         1},
        {"variableStep chrom=c1\n1 1\n10 1\nvariableStep chrom=c2\n1 1\n1073741815 1\n", 2},
    };
    for (const auto& c : shared) {
        SCOPED_TRACE(c.text);
        SRead r = Read(c.text, kGraph);
        ASSERT_EQ(c.annots, r.annots.size());
        size_t graphs = 0;
        for (const auto& annot : r.annots) {
            graphs += annot->GetData().GetGraph().size();
        }
        // The graph of c1 is kept and that of c2 refused. In the second text this leaves an
        // annotation without graphs, which is still returned.
        EXPECT_EQ(1u, graphs);
        ASSERT_EQ(1u, r.messages.size());
        // The graph of c1 takes 10 of the 1073741824 positions and leaves 1073741814. The graph of
        // c2 runs from 0 to 1073741814 inclusive, which is 1073741815 positions and so one too
        // many.
        EXPECT_NE(std::string::npos,
                  r.messages[0].find("Graph of c2 too long: 1073741815 positions; the graphs of "
                                     "one read hold at most 1073741824 positions together, "
                                     "1073741814 of them left"))
            << r.messages[0];
    }
}

TEST(WiggleReader, RawTracks)
{
    CWiggleReader reader;
    std::istringstream in("track type=wiggle_0\nvariableStep chrom=chr1 span=10\n1 5\n21 7\n"
                          "fixedStep chrom=chr2 start=3 step=4\n1\n2\n");
    // The reader and the line source are kept for all three calls below, since each call goes on
    // where the one before stopped.
    CStreamLineReader lines(in);
    CRawWiggleTrack track;
    ASSERT_TRUE(reader.ReadTrackData(lines, track));
    ASSERT_EQ(2u, track.m_Records.size());
    EXPECT_EQ(0u, track.m_Records[0].m_Interval->GetFrom());
    // The end is inclusive: start 1 with span 10 covers 0 to 9.
    EXPECT_EQ(9u, track.m_Records[0].m_Interval->GetTo());
    EXPECT_EQ(20u, track.m_Records[1].m_Interval->GetFrom());
    EXPECT_EQ(7.0, track.m_Records[1].m_Value);
    ASSERT_TRUE(reader.ReadTrackData(lines, track));
    // The second block starts at 3 with step 4, giving 2 and 6 counted from 0. Finding 6 at index
    // 1 also shows that the records of the first track were replaced, not added to.
    EXPECT_EQ(6u, track.m_Records[1].m_Interval->GetFrom());
    EXPECT_FALSE(reader.ReadTrackData(lines, track));
}

} // namespace
