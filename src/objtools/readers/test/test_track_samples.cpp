// Real BED, BED15, wiggle and bedGraph files from Debian's test-data
// packages, read to the end: the annotations, features or graphs they give
// and their messages.  scripts/annotation_samples.sh installs or unpacks the
// packages; a missing file fails.

#include <objtools/readers/bed_reader.hpp>
#include <objtools/readers/microarray_reader.hpp>
#include <objtools/readers/wiggle_reader.hpp>

#include <objects/seq/Seq_annot.hpp>
#include <objects/seqtable/Seq_table.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include "read_all_util.hpp"
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

enum EReader { eBed, eBed15, eWiggle, eWiggleGraphs };

std::string s_Path(const std::string& rel)
{
    if (rel[0] == '/') {
        return rel;
    }
    // The test runs in <build>/src/objtools/readers.
    return "../../../annot_samples/" + rel;
}

bool s_Slurp(const std::string& path, std::string& text)
{
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

vorn_test::SReadAll s_Read(EReader kind, const std::string& text)
{
    switch (kind) {
    case eBed: {
        CBedReader reader;
        return vorn_test::ReadAll(reader, text);
    }
    case eBed15: {
        CMicroArrayReader reader;
        return vorn_test::ReadAll(reader, text);
    }
    case eWiggle: {
        CWiggleReader reader;
        return vorn_test::ReadAll(reader, text);
    }
    case eWiggleGraphs: {
        CWiggleReader reader(CWiggleReader::fGraphOutput);
        return vorn_test::ReadAll(reader, text);
    }
    }
    return vorn_test::SReadAll();
}

// Features, graphs or table rows of the annotations, summed.
size_t s_Items(const vorn_test::SReadAll& r)
{
    size_t n = 0;
    for (const auto& annot : r.annots) {
        const CSeq_annot::TData& data = annot->GetData();
        if (data.IsFtable()) {
            n += data.GetFtable().size();
        } else if (data.IsGraph()) {
            n += data.GetGraph().size();
        } else if (data.IsSeq_table()) {
            n += size_t(data.GetSeq_table().GetNum_rows());
        }
    }
    return n;
}

std::string s_FirstLoc(const vorn_test::SReadAll& r)
{
    for (const auto& annot : r.annots) {
        if (annot->GetData().IsFtable()  &&  !annot->GetData().GetFtable().empty()) {
            const CSeq_loc& loc = annot->GetData().GetFtable().front()->GetLocation();
            return std::to_string(loc.GetStart(eExtreme_Positional)) + ".." +
                   std::to_string(loc.GetStop(eExtreme_Positional)) +
                   (loc.GetStrand() == eNa_strand_minus ? " -" : " +");
        }
    }
    return "";
}

} // namespace

TEST(TrackSamples, ReadToTheEnd)
{
    const std::string rt = "usr/lib/R/site-library/rtracklayer/tests/";
    const std::string bo = "usr/share/doc/bedops/tests/conversion/data/";
    const std::string st = "/usr/share/samtools/test/";
    struct SCase {
        std::string file;
        EReader reader;
        size_t annots;
        size_t items;           // features, graphs or table rows
        size_t messages;
        const char* first;      // the first message, or the first feature's location
    };
    const SCase cases[] = {
        {st + "bedcov/bedcov.bed", eBed, 1, 1, 0, "12209228..12209245 +"},
        {st + "bedcov/bedcov_gG.bed", eBed, 1, 1, 0, "12209200..12209245 +"},
        // a 3-column and a 2-column line after a 12-column one
        {st + "dat/view.001.01.bed", eBed, 1, 1, 2,
         "26: Bad data line: Inconsistent column count."},
        {st + "dat/view.001.02.bed", eBed, 1, 1, 0, "5..19 +"},
        {st + "dat/view.002.01.bed", eBed, 1, 1, 0, "19..39 +"},
        {st + "dat/view.002.02.bed", eBed, 1, 4, 2,
         "26: Bad data line: Insufficient column count."},
        {st + "merge/merge.bed", eBed, 1, 4, 0, "1..3 +"},
        // positions past 2^32 are reported, never wrapped
        {st + "large_pos/test.bed", eBed, 0, 0, 1, "1: Invalid data line: Bad \"SeqStart\" value."},
        // its "##" heading is a data line, and its column count is then the
        // track's: every real line is refused
        {rt + "test.bed", eBed, 0, 0, 6, "1: Invalid data line: Bad \"SeqStop\" value."},
        {rt + "test.bed15", eBed15, 1, 2, 0, "159639972..159640030 -"},
        // one table per chromosome, one row per value
        {rt + "step.wig", eWiggle, 2, 19, 0, ""},
        {rt + "variableStep.wig", eWiggle, 3, 12, 0, ""},
        // BED-form lines under a track that is not a bedGraph track
        {rt + "multi.wig", eWiggle, 3, 28, 9, "6: Track \"type=bedGraph\" is required"},
        {rt + "bed.wig", eWiggle, 1, 9, 9, "2: Track \"type=bedGraph\" is required"},
        {rt + "test.bedGraph", eWiggle, 1, 9, 0, ""},
        {rt + "step.wig", eWiggleGraphs, 2, 2, 0, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string text;
        ASSERT_TRUE(s_Slurp(s_Path(c.file), text)) << "missing sample; run scripts/annotation_samples.sh";
        const vorn_test::SReadAll r = s_Read(c.reader, text);
        EXPECT_EQ(c.annots, r.annots.size());
        EXPECT_EQ(c.items, s_Items(r));
        EXPECT_EQ(c.messages, r.messages.size());
        const std::string first = r.messages.empty() ? s_FirstLoc(r) : r.messages.front();
        EXPECT_EQ(c.first, first);
    }
}

// The converter's expected output beside each wiggle file has one line per
// value: so many table rows must come out.
TEST(TrackSamples, WiggleValuesAgainstTheConvertersOutput)
{
    const std::string dir = "usr/share/doc/bedops/tests/conversion/data/";
    const char* const files[] = {
        "001.wig2bed_with_chr_prefix_no_header.001",
        "002.wig2bed_no_chr_prefix_no_header.001",
        "003.wig2bed_fixedStep_with_chr_prefix_no_header.001",
        "003.wig2bed_fixedStep_with_chr_prefix_no_header.002",
        "004.wig2bed_fixedStep_no_chr_prefix_no_header.001",
        "004.wig2bed_fixedStep_no_chr_prefix_no_header.002",
        "005.wig2bed_variableStep_with_chr_prefix_no_header.001",
        "005.wig2bed_variableStep_with_chr_prefix_no_header.002",
        "006.wig2bed_variableStep_no_chr_prefix_no_header.001",
        "006.wig2bed_variableStep_no_chr_prefix_no_header.002",
        "007.wig2bed_multipleTracks_with_chr_prefix_with_header.001",
        "008.wig2bed_multipleTracks_no_chr_prefix_with_header.001",
    };
    for (const char* f : files) {
        SCOPED_TRACE(f);
        std::string text, expected;
        ASSERT_TRUE(s_Slurp(s_Path(dir + f + ".wig"), text)) << "missing sample";
        ASSERT_TRUE(s_Slurp(s_Path(dir + f + ".expected"), expected)) << "missing sample";
        const size_t values = size_t(std::count(expected.begin(), expected.end(), '\n'));
        EXPECT_EQ(values, s_Items(s_Read(eWiggle, text)));
        // overlapping values (the first file) fill each graph slot once
        const vorn_test::SReadAll graphs = s_Read(eWiggleGraphs, text);
        EXPECT_FALSE(graphs.annots.empty());
    }
}

// Every data line of a BED file becomes a feature or a message: nothing is
// dropped unsaid.
TEST(TrackSamples, EveryBedLineIsReadOrReported)
{
    const std::string dir = "usr/lib/python3/dist-packages/pybedtools/test/data/";
    const char* const files[] = {
        "BEAF_Kc_Bushey_2009.bed", "BEAF_Mbn2_Bushey_2009.bed", "CTCF_Kc_Bushey_2009.bed",
        "CTCF_Mbn2_Bushey_2009.bed", "Cp190_Kc_Bushey_2009.bed", "Cp190_Mbn2_Bushey_2009.bed",
        "SuHw_Kc_Bushey_2009.bed", "SuHw_Mbn2_Bushey_2009.bed", "a.bed", "b.bed", "bedpe.bed",
        "bedpe2.bed", "expand_test.bed", "gdc.bed", "hg38-base.bed", "hg38-problem.bed",
        "issue319.bed", "issue319.out.bed", "m1.bed", "multibamcov_test.bed",
        "rmsk.hg18.chr21.small.bed", "tag_test1.bed", "tag_test2.bed", "test_bedpe.bed",
        "test_peaks.bed", "test_tsses.bed", "vcf-stderr-test.bed", "venn.b.bed", "venn.c.bed",
        "x.bed",
    };
    for (const char* f : files) {
        SCOPED_TRACE(f);
        std::string text;
        ASSERT_TRUE(s_Slurp(s_Path(dir + f), text)) << "missing sample";
        size_t data_lines = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line); ) {
            const size_t at = line.find_first_not_of(" \t\r");
            if (at == std::string::npos  ||  line.compare(at, 1, "#") == 0  ||
                line.compare(at, 5, "track") == 0  ||  line.compare(at, 7, "browser") == 0) {
                continue;
            }
            ++data_lines;
        }
        const vorn_test::SReadAll r = s_Read(eBed, text);
        EXPECT_GE(s_Items(r) + r.messages.size(), data_lines);
    }
}
