// The GFF2 reading loop, its annotation boundaries, and the feature-level
// helpers: merging by ID and Parent, cross-references between relatives.

#include <objtools/readers/gff2_reader.hpp>

#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annot_id.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <util/line_reader.hpp>

#include "feature_xrefs.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Makes one plain feature per line, so that the loop and the merging
// helpers can be watched without the GFF3 model.
class CTestGff2Reader : public CGff2Reader
{
public:
    // Flags of 0 are the plain case. AnnotationIdAndPostProcessing expects the conversion
    // descriptor and the parent-child links from such a reader and finds neither once a flag is
    // set.
    explicit CTestGff2Reader(int flags = 0) : CGff2Reader(flags) {}

    using CGff2Reader::m_FeaturesById;
    using CGff2Reader::m_pTrackDefaults;
    using CGff2Reader::x_FeatureTrimQualifiers;
    using CGff2Reader::x_ParseBrowserLineGff;
    using CGff2Reader::x_ParseTrackLineGff;
    using CGff2Reader::xAddFeatureToAnnot;
    using CGff2Reader::xGenerateParentChildXrefs;
    using CGff2Reader::xIsCurrentDataType;

protected:
    // Stands in for the model-specific step of the reading loop. Location, type, id and qualifiers
    // are all set before xAddFeatureToAnnot, because merging looks at the type and at the ID and
    // Parent qualifiers. Its result goes back to the loop unchanged.
    bool x_UpdateAnnotFeature(const CGff2Record& record, CRef<CSeq_annot> annot,
                              ILineErrorListener*) override
    {
        CRef<CSeq_feat> feature(new CSeq_feat);
        x_FeatureSetLocation(record, feature);
        if (record.Type() == "CDS") {
            feature->SetData().SetCdregion();
        } else {
            feature->SetData().SetImp().SetKey(record.Type());
        }
        // A number of its own for each feature, so that cross-references can name it. The textual
        // ID attribute serves as the map key below instead.
        feature->SetId().SetLocal().SetId(static_cast<int>(CGff2Record::NextId()));
        x_FeatureSetQualifiers(record, feature);
        std::string id;
        // The first feature with an ID keeps the map entry. A later line with the same ID must not
        // replace it, since pieces are merged into the feature the map holds.
        if (record.GetAttribute("ID", id) && !m_FeaturesById.count(id)) {
            m_FeaturesById[id] = feature;
        }
        return xAddFeatureToAnnot(feature, annot);
    }
};

// Asks for a stop at the first poll, so a read ends before a data line has been turned into a
// feature.
class CCancelAlways : public ICanceled
{
public:
    bool IsCanceled(void) const override { return true; }
};

// Builds a feature without going through a GFF line. The caller picks the local id, which is the
// number the cross-reference tests compare, and adds ID or Parent qualifiers itself where a test
// needs them.
CRef<CSeq_feat> s_Feature(int id, const std::string& key, TSeqPos from, TSeqPos to)
{
    CRef<CSeq_feat> feature(new CSeq_feat);
    feature->SetId().SetLocal().SetId(id);
    if (key == "CDS") {
        feature->SetData().SetCdregion();
    } else {
        feature->SetData().SetImp().SetKey(key);
    }
    CRef<CSeq_id> seq(new CSeq_id(CSeq_id::e_Local, "chr1"));
    feature->SetLocation().SetInt().SetId(*seq);
    feature->SetLocation().SetInt().SetFrom(from);
    feature->SetLocation().SetInt().SetTo(to);
    return feature;
}

// Reads the whole text in one call. The stream is local, but the annotations are held by
// reference-counted pointers in the returned list and outlive it.
std::list<CRef<CSeq_annot>> s_ReadAll(CGff2Reader& reader, const std::string& text,
                                      ILineErrorListener* listener)
{
    std::istringstream in(text);
    std::list<CRef<CSeq_annot>> annots;
    reader.ReadSeqAnnots(annots, in, listener);
    return annots;
}

const char* kGene = "chr1\tsrc\tgene\t1\t100\t.\t+\t.\tID=g1\n";
// Parent=g1 names the ID of kGene, so reading both lines gives one parent-child pair. Both strings
// end in a newline and can be joined directly with directives such as "###".
const char* kMrna = "chr1\tsrc\tmRNA\t1\t100\t.\t+\t.\tID=m1;Parent=g1\n";

TEST(Gff2Reader, NothingToRead)
{
    const char* inputs[] = {
        "",
        "# comment\n##gff-version 3\n",
        "track name=a\nbrowser position chr1:1-10\n##pragma\n###\n",
    };
    for (const char* text : inputs) {
        SCOPED_TRACE(text);
        CTestGff2Reader reader;
        CMessageListenerLenient listener;
        EXPECT_TRUE(s_ReadAll(reader, text, &listener).empty());
        // A fresh stream, as s_ReadAll used up its own. With nothing to wrap, ReadSeqEntry still
        // returns an entry, holding an empty set, where ReadSeqAnnots adds nothing to its list.
        std::istringstream in(text);
        CRef<CSeq_entry> entry = reader.ReadSeqEntry(in, &listener);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->GetSet().GetSeq_set().empty());
    }
    // The bare reader drops every feature line.
    CGff2Reader bare(0);
    std::istringstream in(std::string(kGene) + kMrna);
    // Both lines are well formed, so no exception comes although there is no listener. An
    // annotation that gathered nothing is returned as a null reference.
    EXPECT_FALSE(bare.ReadSeqAnnot(in));
}

TEST(Gff2Reader, AnnotationBoundaries)
{
    // Each %s stands for a feature line. In the first case the second track line closes the
    // annotation holding the gene and the mRNA, and the last mRNA opens another, which makes two.
    // A boundary before any feature adds none, as the cases with one annotation show.
    struct {
        const char* text;
        size_t annots;
        const char* lastTrackName;
    } cases[] = {
        {"track name=one\n%s%strack name=two\n%s", 2, "two"},
        {"%s###\n%s", 2, ""},
        {"%s##sequence-region chr1 1 100\n%s", 2, ""},
        {"###\n%s%s", 1, ""},
        {"track name=one\n###\n%s", 1, ""},
        // Three hash marks and more text are data, here a bad line.
        {"%s###x\n%s", 1, ""},
        {"##gff-version 2\n%s##other\n%s", 1, ""},
    };
    for (const auto& c : cases) {
        std::string text;
        for (const char* p = c.text; *p; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                // The first placeholder becomes the gene and later ones the mRNA, told apart by
                // whether "gene" is already in the text. A case must therefore not use that word
                // before its first %s.
                text += (text.find("gene") == std::string::npos) ? kGene : kMrna;
                ++p;
            } else {
                text += *p;
            }
        }
        SCOPED_TRACE(text);
        CTestGff2Reader reader;
        CMessageListenerLenient listener;
        auto annots = s_ReadAll(reader, text, &listener);
        EXPECT_EQ(c.annots, annots.size());
        // The track values belong to the annotation being read. In "track name=one", "###",
        // feature, the name is empty at the end, so "###" clears it even when no feature came
        // before it.
        EXPECT_EQ(c.lastTrackName, reader.m_pTrackDefaults->ValueOf("name"));
    }
}

TEST(Gff2Reader, AnnotationIdAndPostProcessing)
{
    const std::string text = std::string(kGene) + kMrna;
    {
        CTestGff2Reader reader;
        CMessageListenerLenient listener;
        // Put in before reading, so that there is a message to count when the conversion
        // descriptor is made.
        listener.PutError(CObjReaderLineException(eDiag_Warning, 0, "w"));
        auto annots = s_ReadAll(reader, text, &listener);
        ASSERT_EQ(1u, annots.size());
        const CSeq_annot& annot = *annots.front();
        ASSERT_TRUE(CGff2Reader::s_GetAnnotId(annot));
        EXPECT_EQ("chr1", *CGff2Reader::s_GetAnnotId(annot));
        ASSERT_TRUE(annot.IsSetDesc());
        EXPECT_EQ(1u, annot.GetDesc().Get().size());   // conversion info
        const auto& ftable = annot.GetData().GetFtable();
        ASSERT_EQ(2u, ftable.size());
        // The gene refers to the mRNA and the mRNA to the gene, one link each, both derived from
        // Parent=g1.
        EXPECT_EQ(1u, s_XrefIds(*ftable.front()).size());
        EXPECT_EQ(1u, s_XrefIds(*ftable.back()).size());
    }
    {
        // Any flag: an id, but neither counts nor cross-references.
        CTestGff2Reader reader(CReaderBase::fNumbersAsLocalIds);
        CMessageListenerLenient listener;
        // The same warning as above, so the missing descriptor comes from the flag and not from an
        // empty listener.
        listener.PutError(CObjReaderLineException(eDiag_Warning, 0, "w"));
        auto annots = s_ReadAll(reader, text, &listener);
        ASSERT_EQ(1u, annots.size());
        EXPECT_TRUE(CGff2Reader::s_GetAnnotId(*annots.front()));
        EXPECT_FALSE(annots.front()->IsSetDesc());
        EXPECT_TRUE(s_XrefIds(*annots.front()->GetData().GetFtable().back()).empty());
    }
}

TEST(Gff2Reader, BadLinesAndCancellation)
{
    const std::string text =
        std::string("chr1\tsrc\tgene\t0\t100\t.\t+\t.\tID=g0\n") + kGene +
        "chr1\tsrc\tgene\t1\t100\tabc\t+\t.\tID=g2\n";
    {
        CTestGff2Reader reader;
        CMessageListenerLenient listener;
        auto annots = s_ReadAll(reader, text, &listener);
        ASSERT_EQ(1u, annots.size());
        EXPECT_EQ(1u, annots.front()->GetData().GetFtable().size());
        // With a listener a bad line is reported and skipped, and reading goes on. The good line
        // still counts, so the second error carries line number 3.
        ASSERT_EQ(2u, listener.Count());
        EXPECT_EQ(1u, listener.GetError(0).Line());
        EXPECT_EQ(ILineError::eProblem_FeatureBadStartStop, listener.GetError(0).Problem());
        EXPECT_EQ(3u, listener.GetError(1).Line());
        EXPECT_EQ(ILineError::eProblem_InvalidScoreValue, listener.GetError(1).Problem());
    }
    {
        CTestGff2Reader reader;
        std::istringstream in(text);
        // Without a listener there is nowhere to report to, and the first bad line ends the read
        // with an exception.
        EXPECT_THROW(reader.ReadSeqAnnot(in), CObjReaderLineException);
    }
    {
        CTestGff2Reader reader;
        CCancelAlways cancel;
        // The reader gets the address of a local object, which has to stay alive for both reads
        // below.
        reader.SetCanceler(&cancel);
        CMessageListenerLenient listener;
        std::istringstream in(text);
        CRef<CSeq_annot> annot = reader.ReadSeqAnnot(in, &listener);
        ASSERT_TRUE(annot);
        EXPECT_FALSE(annot->IsFtable());
        ASSERT_EQ(1u, listener.Count());
        EXPECT_EQ(ILineError::eProblem_ProgressInfo, listener.GetError(0).Problem());
        EXPECT_EQ("Reader stopped by user.", listener.GetError(0).Message());

        std::istringstream again(text);
        EXPECT_THROW(reader.ReadSeqAnnot(again), CObjReaderLineException);
    }
}

TEST(Gff2Reader, SeqEntry)
{
    CTestGff2Reader reader;
    std::istringstream in(std::string(kGene) + "###\n" + kMrna);
    CMessageListenerLenient listener;
    CRef<CSeq_entry> entry = reader.ReadSeqEntry(in, &listener);
    const auto& members = entry->GetSet().GetSeq_set();
    ASSERT_EQ(2u, members.size());
    for (const auto& member : members) {
        const CBioseq& seq = member->GetSeq();
        // "###" splits the input into two annotations, and each is wrapped in a sequence of its
        // own. Both sequences carry the same local id, so it cannot be used to tell them apart.
        EXPECT_EQ("gff-import", seq.GetId().front()->GetLocal().GetStr());
        EXPECT_EQ(1u, seq.GetAnnot().size());
    }
}

TEST(Gff2Reader, DataLineKinds)
{
    // The test is case-sensitive and looks at the ends of the type: "mismatches" has "match" in
    // its middle and is no alignment, while "match_part" and "cDNA_match" are.
    struct {
        const char* type;
        bool alignment;
    } cases[] = {
        {"match", true}, {"match_part", true}, {"cDNA_match", true},
        {"translated_nucleotide_match", true}, {"matc", false}, {"_match", true},
        {"Match", false}, {"gene", false}, {"mismatches", false},
    };
    for (const auto& c : cases) {
        const std::string line =
            std::string("chr1\tsrc\t") + c.type + "\t1\t10\t.\t+\t.\tID=a";
        EXPECT_EQ(c.alignment, CGff2Reader::IsAlignmentData(line)) << c.type;
    }
    // Columns are separated by tabs, so a line with spaces has no type column to look at.
    EXPECT_FALSE(CGff2Reader::IsAlignmentData("chr1 src match 1 10"));

    // Before anything is collected, either kind fits; afterwards only the
    // kind being collected.
    CTestGff2Reader reader;
    const std::string match = "chr1\tsrc\tmatch\t1\t10\t.\t+\t.\tID=a";
    EXPECT_TRUE(reader.xIsCurrentDataType(match));
    std::istringstream in(std::string(kGene) + match + "\n" + kMrna);
    CMessageListenerLenient listener;
    CRef<CSeq_annot> first = reader.ReadSeqAnnot(in, &listener);
    ASSERT_TRUE(first);
    // The match line ends the annotation begun by the gene. The mRNA after it is therefore not
    // part of this result, although it is of the same kind as the gene.
    EXPECT_EQ(1u, first->GetData().GetFtable().size());
}

TEST(Gff2Reader, MergingById)
{
    CTestGff2Reader reader;
    CRef<CSeq_annot> annot(new CSeq_annot);

    // CDS pieces sharing an ID become one feature.
    CRef<CSeq_feat> cds = s_Feature(1, "CDS", 10, 20);
    cds->AddQualifier("ID", "c1");
    // The first piece is put into the map and the table by hand, so the pieces added below find it
    // under "c1". They extend it with 30 to 35 and 50 to 55, giving three intervals in the order
    // of arrival.
    reader.m_FeaturesById["c1"] = cds;
    annot->SetData().SetFtable().push_back(cds);
    for (TSeqPos from : {30u, 50u}) {
        CRef<CSeq_feat> piece = s_Feature(2, "CDS", from, from + 5);
        piece->AddQualifier("ID", "c1");
        reader.xAddFeatureToAnnot(piece, annot);
    }
    ASSERT_EQ(1u, annot->GetData().GetFtable().size());
    ASSERT_TRUE(cds->GetLocation().IsPacked_int());
    const auto& ivals = cds->GetLocation().GetPacked_int().Get();
    ASSERT_EQ(3u, ivals.size());
    EXPECT_EQ(10u, ivals.front()->GetFrom());
    EXPECT_EQ(50u, ivals.back()->GetFrom());

    // An exon merges into a known parent, and replaces a placeholder.
    CRef<CSeq_feat> mrna = s_Feature(3, "mRNA", 0, 1000);
    CRef<CUser_object> info(new CUser_object);
    info->SetType().SetStr("gff-info");
    // "false" marks the mRNA's location, 0 to 1000, as a placeholder. The first exon replaces it
    // and turns the mark to "true"; the second exon is added to the first.
    info->AddField("gff-cooked", "false");
    mrna->SetExts().push_back(info);
    reader.m_FeaturesById["m1"] = mrna;
    reader.xAddFeatureToAnnot(mrna, annot);
    struct {
        const char* parent;
        bool merged;
    } exons[] = {{"m1", true}, {"m1", true}, {"nope", false}, {"m1,c1", false}, {"", false}};
    // Starts at 2 for the CDS and the mRNA. The two merged exons leave it there, and the other
    // three bring it to 3, 4 and 5.
    size_t expected = 2;
    TSeqPos from = 100;
    for (const auto& e : exons) {
        CRef<CSeq_feat> exon = s_Feature(4, "exon", from, from + 10);
        from += 100;
        if (*e.parent) {
            exon->AddQualifier("Parent", e.parent);
        }
        reader.xAddFeatureToAnnot(exon, annot);
        expected += e.merged ? 0 : 1;
        EXPECT_EQ(expected, annot->GetData().GetFtable().size()) << e.parent;
    }
    EXPECT_EQ("true", info->GetField("gff-cooked").GetData().GetStr());
    ASSERT_TRUE(mrna->GetLocation().IsPacked_int());
    EXPECT_EQ(100u, mrna->GetLocation().GetPacked_int().Get().front()->GetFrom());
    // Two intervals, 100 to 110 and 200 to 210. A third would mean that the placeholder had been
    // kept.
    EXPECT_EQ(2u, mrna->GetLocation().GetPacked_int().Get().size());
}

TEST(Gff2Reader, ParentChildXrefs)
{
    CTestGff2Reader reader;
    CRef<CSeq_annot> annot(new CSeq_annot);
    CRef<CSeq_feat> g = s_Feature(1, "gene", 0, 100);
    CRef<CSeq_feat> m = s_Feature(2, "mRNA", 0, 100);
    CRef<CSeq_feat> x = s_Feature(3, "exon", 0, 10);
    CRef<CSeq_feat> orphan = s_Feature(4, "exon", 20, 30);
    m->AddQualifier("Parent", "G");
    x->AddQualifier("Parent", "M");
    orphan->AddQualifier("Parent", "unknown");
    reader.m_FeaturesById = {{"G", g}, {"M", m}, {"X", x}};
    annot->SetData().SetFtable() = {g, m, x, orphan};

    // The second pass runs on features that already have their links and must not add them again.
    for (int pass = 0; pass < 2; ++pass) {
        reader.xGenerateParentChildXrefs(annot);
        EXPECT_EQ((std::vector<int>{2, 3}), s_XrefIds(*g));
        EXPECT_EQ((std::vector<int>{1, 3}), s_XrefIds(*m));
        // Nearest relative first: the exon lists its mRNA, 2, before the gene, 1. Links span
        // generations, so the gene also lists the exon.
        EXPECT_EQ((std::vector<int>{2, 1}), s_XrefIds(*x));
        EXPECT_TRUE(s_XrefIds(*orphan).empty());
    }

    // Parent links in a cycle, and a feature its own parent: the walk ends.
    CRef<CSeq_feat> a = s_Feature(5, "gene", 0, 10);
    CRef<CSeq_feat> b = s_Feature(6, "gene", 0, 10);
    CRef<CSeq_feat> self = s_Feature(7, "gene", 0, 10);
    a->AddQualifier("Parent", "B");
    b->AddQualifier("Parent", "A");
    // Names itself and A. Its own id, 7, must not show up among its links, while B, 6, is reached
    // through A.
    self->AddQualifier("Parent", "S,A");
    reader.m_FeaturesById = {{"A", a}, {"B", b}, {"S", self}};
    annot->SetData().SetFtable() = {a, b, self};
    reader.xGenerateParentChildXrefs(annot);
    // B is both parent and child of A but is listed once.
    EXPECT_EQ((std::vector<int>{6, 7}), s_XrefIds(*a));
    EXPECT_EQ((std::vector<int>{5, 7}), s_XrefIds(*b));
    EXPECT_EQ((std::vector<int>{5, 6}), s_XrefIds(*self));
}

TEST(Gff2Reader, Dbtags)
{
    // A null str means that a numeric tag is expected, with its value in id. The text is split at
    // the first colon, so "a:b:c" gives "a" and "b:c". With no colon, or nothing after it, the
    // whole text becomes the tag of "unknown".
    struct {
        const char* text;
        const char* db;
        const char* str;
        int id;
    } cases[] = {
        {"GeneID:123", "GeneID", nullptr, 123},
        {"GeneID:007", "GeneID", nullptr, 7},
        {"VORN_gi:42", "GI", nullptr, 42},
        {"taxon:abc", "taxon", "abc", 0},
        {"a:b:c", "a", "b:c", 0},
        {"plain", "unknown", "plain", 0},
        {"ends:", "unknown", "ends:", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CRef<CDbtag> tag = CGff2Reader::x_ParseDbtag(c.text);
        EXPECT_EQ(c.db, tag->GetDb());
        if (c.str) {
            EXPECT_EQ(c.str, tag->GetTag().GetStr());
        } else {
            EXPECT_EQ(c.id, tag->GetTag().GetId());
        }
    }
    // All digits, but too large for a 32-bit int. The conversion error reaches the caller; the
    // value is not kept as a string instead.
    EXPECT_THROW(CGff2Reader::x_ParseDbtag("db:99999999999"), CStringException);
}

TEST(Gff2Reader, TrimQualifiers)
{
    CGff2Record record;
    ASSERT_TRUE(record.AssignFromGff("chr1\ts\tgene\t1\t2\t.\t+\t.\tnote=x;gene=g"));
    CTestGff2Reader reader;
    CRef<CSeq_feat> feature = s_Feature(1, "gene", 0, 1);
    // The record has note=x and gene=g. The matching note stays, as do gff_a and product, which
    // the record lacks. "gene=other" differs from the record's value and goes, and so does
    // "extra", which the record does not have.
    for (const char* qual : {"gff_a=1", "product=p", "note=x", "gene=other", "extra=1"}) {
        std::string name, value;
        NStr::SplitInTwo(qual, "=", name, value);
        feature->AddQualifier(name, value);
    }
    reader.x_FeatureTrimQualifiers(record, feature);
    std::vector<std::string> kept;
    for (const auto& q : feature->GetQual()) {
        kept.push_back(q->GetQual());
    }
    EXPECT_EQ((std::vector<std::string>{"gff_a", "product", "note"}), kept);
}

TEST(Gff2Reader, TrackAndBrowserDescriptors)
{
    CTestGff2Reader reader;
    CRef<CAnnotdesc> desc;
    EXPECT_FALSE(reader.x_ParseTrackLineGff("trac", desc));
    EXPECT_TRUE(reader.x_ParseTrackLineGff("track", desc));
    // The return value tells whether the line is a track line, not whether it gave a descriptor. A
    // bare "track" is accepted and leaves desc null.
    EXPECT_FALSE(desc);
    ASSERT_TRUE(reader.x_ParseTrackLineGff(
        "track name=\"my track\" description=\"a+b\" visibility=2", desc));
    ASSERT_TRUE(desc);
    const CUser_object& track = desc->GetUser();
    EXPECT_EQ("track", track.GetType().GetStr());
    EXPECT_EQ("my track", track.GetField("name").GetData().GetStr());
    // Quotes are stripped and a plus sign is read as a space. Values stay strings, even the number
    // below.
    EXPECT_EQ("a b", track.GetField("description").GetData().GetStr());
    EXPECT_EQ("2", track.GetField("visibility").GetData().GetStr());

    EXPECT_FALSE(reader.x_ParseBrowserLineGff("browse", desc));
    EXPECT_TRUE(reader.x_ParseBrowserLineGff("browser position chr1:1-10 hide", desc));
    // The three words after "browser" do not form name and value pairs, so no descriptor results.
    // desc held the track descriptor before, so null also shows that the old one is not left
    // behind.
    EXPECT_FALSE(desc);
    ASSERT_TRUE(reader.x_ParseBrowserLineGff("browser position chr1:1-10", desc));
    ASSERT_TRUE(desc);
    EXPECT_EQ("chr1:1-10", desc->GetUser().GetField("position").GetData().GetStr());
}

} // namespace
