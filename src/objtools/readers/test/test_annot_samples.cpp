// Real GFF2, GTF, GFF3 and VCF files from Debian's test-data packages, read
// to the end: the annotations, features and alignments they give, the
// messages, and a few features checked in detail.  The files come from
// scripts/annotation_samples.sh; a missing one fails.

#include <objtools/readers/gff3_reader.hpp>
#include <objtools/readers/vcf_reader.hpp>

#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Variation_ref.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <util/compress/stream_util.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Reads installed and unpacked sample files completely and compares the totals with a table, then
// looks closely at a few features. s_Path turns a root and a relative name into a path, and s_Read
// opens it, unpacks gzip when needed, runs the reader for the file kind and fills an SCounts.
// ReadToTheEnd checks those totals row by row against kSamples, or prints them in survey mode.
// SpotChecks uses the annotations kept in the same struct to check positions, strands and
// qualifiers.
enum ERoot { eBedtools, eHtslib, ePysam, eUnpacked };
enum EKind { eGff, eVcf };

std::string s_Path(ERoot root, const std::string& rel)
{
    switch (root) {
    case eBedtools: return "/usr/share/bedtools/" + rel;
    case eHtslib: return "/usr/share/htslib-test/" + rel;
    case ePysam: return "/usr/share/doc/python-pysam/" + rel;
    case eUnpacked: break;
    }
    // The test runs in <build>/src/objtools/readers.
    return "../../../annot_samples/" + rel;
}

struct SCounts {
    size_t annots = 0;
    size_t features = 0;
    size_t aligns = 0;
    size_t messages = 0;
    // Holds references to the annotations, so the features that SpotChecks looks at stay alive as
    // long as this struct does.
    std::list<CRef<CSeq_annot>> list;
};

// Returns false only when the file cannot be opened. Problems in the content show up in
// counts.messages instead, and a reader exception passes through to the test.
bool s_Read(EKind kind, const std::string& path, SCounts& counts)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    // Declared outside the branch because the line reader below goes on using the stream after the
    // branch ends.
    std::unique_ptr<std::istream> gunzip;
    std::istream* in = &file;
    // The length test comes first: for a path shorter than three characters, size() - 3 would wrap
    // around and compare would throw.
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) {
        gunzip.reset(new CDecompressIStream(file, CCompressStream::eGZipFile));
        in = gunzip.get();
    }
    CStreamLineReader lines(*in);
    CMessageListenerLenient listener;
    if (kind == eVcf) {
        CVcfReader reader(0);
        for (CRef<CSeq_annot> a = reader.ReadSeqAnnot(lines, &listener); a;
             a = reader.ReadSeqAnnot(lines, &listener)) {
            counts.list.push_back(a);
        }
    } else {
        CGff3Reader reader(0);
        reader.ReadSeqAnnots(counts.list, lines, &listener);
    }
    counts.annots = counts.list.size();
    for (const auto& a : counts.list) {
        if (a->IsFtable()) {
            counts.features += a->GetData().GetFtable().size();
        } else if (a->IsAlign()) {
            counts.aligns += a->GetData().GetAlign().size();
        }
    }
    counts.messages = listener.Count();
    return true;
}

struct SSample {
    ERoot root;
    const char* path;
    EKind kind;
    size_t annots;
    size_t features;
    size_t aligns;
    size_t messages;
};

#include "annot_samples_table.inc"

TEST(AnnotSamples, ReadToTheEnd)
{
    // With the variable set to anything, even an empty string, the test prints measured rows
    // instead of comparing them. The root and kind columns come out as enum numbers, such as 1 for
    // eHtslib.
    const bool survey = std::getenv("VORN_SAMPLE_SURVEY") != nullptr;
    for (const auto& s : kSamples) {
        SCOPED_TRACE(s.path);
        SCounts counts;
        // A missing file ends the whole test here, in survey mode too, so the rows after it are
        // not read.
        ASSERT_TRUE(s_Read(s.kind, s_Path(s.root, s.path), counts))
            << "missing sample; run scripts/annotation_samples.sh <build dir>";
        if (survey) {
            std::cout << "    {" << s.root << ", \"" << s.path << "\", " << s.kind << ", "
                      << counts.annots << ", " << counts.features << ", " << counts.aligns
                      << ", " << counts.messages << "},\n";
            continue;
        }
        EXPECT_EQ(s.annots, counts.annots);
        EXPECT_EQ(s.features, counts.features);
        EXPECT_EQ(s.aligns, counts.aligns);
        EXPECT_EQ(s.messages, counts.messages);
    }
}

} // namespace

namespace {

TEST(AnnotSamples, SpotChecks)
{
    SCounts genes;
    ASSERT_TRUE(s_Read(eGff, s_Path(eUnpacked, "usr/lib/R/site-library/rtracklayer/tests/genes.gff3"),
                       genes));
    const auto& features = genes.list.front()->GetData().GetFtable();
    const CSeq_feat& gene = *features.front();
    ASSERT_TRUE(gene.GetData().IsGene());
    // Positions are stored from 0 while GFF3 counts from 1, so this stands for 92828 in the file.
    // Both ends are inclusive, so the end 95503 stands for 95504.
    EXPECT_EQ(92827u, gene.GetLocation().GetInt().GetFrom());
    EXPECT_EQ(95503u, gene.GetLocation().GetInt().GetTo());
    EXPECT_EQ(eNa_strand_minus, gene.GetLocation().GetInt().GetStrand());
    EXPECT_EQ("tubulin, beta 8", gene.GetNamedQual("geneName"));
    std::vector<std::string> cds_parents;
    for (const auto& f : features) {
        if (f->GetData().IsCdregion()) {
            cds_parents.push_back(f->GetNamedQual("Parent"));
            EXPECT_TRUE(f->IsSetXref());
        }
    }
    // The comparison covers order as well as content: one entry for each coding region, in feature
    // table order.
    EXPECT_EQ((std::vector<std::string>{"872", "873", "4644"}), cds_parents);

    SCounts jim;
    ASSERT_TRUE(s_Read(eVcf, s_Path(eBedtools, "test/intersect/jim.vcf"), jim));
    const CSeq_feat& variant = *jim.list.front()->GetData().GetFtable().front();
    // VCF positions count from 1, so POS 1 becomes point 0.
    EXPECT_EQ(0u, variant.GetLocation().GetPnt().GetPoint());
    EXPECT_EQ(2u, variant.GetData().GetVariation().GetData().GetSet().GetVariations().size());
    EXPECT_EQ("RS=797045043", variant.GetExt().GetField("info").GetData().GetStr());
}

} // namespace
