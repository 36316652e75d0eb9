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

#include <fstream>
#include <iostream>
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
        {st + "bedcov/bedcov.bed", eBed, 0, 0, 0, ""},
        {st + "bedcov/bedcov_gG.bed", eBed, 0, 0, 0, ""},
        {st + "dat/view.001.01.bed", eBed, 0, 0, 0, ""},
        {st + "dat/view.001.02.bed", eBed, 0, 0, 0, ""},
        {st + "dat/view.002.01.bed", eBed, 0, 0, 0, ""},
        {st + "dat/view.002.02.bed", eBed, 0, 0, 0, ""},
        {st + "merge/merge.bed", eBed, 0, 0, 0, ""},
        {st + "large_pos/test.bed", eBed, 0, 0, 0, ""},
        {rt + "test.bed", eBed, 0, 0, 0, ""},
        {rt + "test.bed15", eBed15, 0, 0, 0, ""},
        {rt + "step.wig", eWiggle, 0, 0, 0, ""},
        {rt + "variableStep.wig", eWiggle, 0, 0, 0, ""},
        {rt + "multi.wig", eWiggle, 0, 0, 0, ""},
        {rt + "bed.wig", eWiggle, 0, 0, 0, ""},
        {rt + "test.bedGraph", eWiggle, 0, 0, 0, ""},
        {rt + "step.wig", eWiggleGraphs, 0, 0, 0, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string text;
        ASSERT_TRUE(s_Slurp(s_Path(c.file), text)) << "missing sample; run scripts/annotation_samples.sh";
        const vorn_test::SReadAll r = s_Read(c.reader, text);
        std::cerr << "CASE " << c.file << " " << c.reader << " " << r.annots.size() << " " << s_Items(r) << " " << r.messages.size() << " [" << (r.messages.empty() ? s_FirstLoc(r) : r.messages.front()) << "]\n";
        for (auto& m : r.messages) std::cerr << "   " << m << "\n";
        EXPECT_EQ(c.annots, r.annots.size());
        EXPECT_EQ(c.items, s_Items(r));
        EXPECT_EQ(c.messages, r.messages.size());
        const std::string first = r.messages.empty() ? s_FirstLoc(r) : r.messages.front();
        EXPECT_EQ(c.first, first);
    }
}
