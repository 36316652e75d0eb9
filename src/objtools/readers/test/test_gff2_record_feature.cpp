// GFF records made into features: data kind, location updates and frames,
// and the attributes carried into fields and qualifiers.

#include <objtools/readers/gff2_record.hpp>
#include <objtools/readers/line_error.hpp>

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Genetic_code.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Runs one GFF line at a time through AssignFromGff and InitializeFeature and checks where its
// contents end up in the feature. s_Make builds the feature, s_Update applies a second line to it
// through UpdateFeature, and s_Quals flattens its qualifiers for comparison. An attribute lands in
// a field of the feature, in the data of its kind or in a qualifier, and which one it is depends
// on the feature type as well as the key. Each feature takes the next number of a class-wide
// counter, so a test that compares ids resets it first.
CRef<CSeq_feat> s_Make(const std::string& type, const std::string& attrs,
                       const std::string& place = "101\t200\t.\t+\t0")
{
    CGff2Record record;
    // The place argument fills columns four to eight: start, stop, score, strand and phase. A
    // fatal ASSERT is not possible here, since the function returns a value.
    EXPECT_TRUE(record.AssignFromGff("chr1\tsrc\t" + type + "\t" + place + "\t" + attrs));
    CRef<CSeq_feat> feature(new CSeq_feat);
    EXPECT_TRUE(record.InitializeFeature(0, feature));
    return feature;
}

void s_Update(CRef<CSeq_feat> feature, const std::string& type, const std::string& place)
{
    CGff2Record record;
    // A failed ASSERT leaves this helper but not the test that called it. The ID is x whichever
    // feature is passed in, so the caller alone decides what gets updated.
    ASSERT_TRUE(record.AssignFromGff("chr1\tsrc\t" + type + "\t" + place + "\tID=x"));
    ASSERT_TRUE(record.UpdateFeature(0, feature));
}

std::vector<std::string> s_Quals(const CSeq_feat& feature)
{
    std::vector<std::string> quals;
    // A feature without qualifiers gives an empty list, which is what the {} cases expect.
    if (feature.IsSetQual()) {
        for (const auto& q : feature.GetQual()) {
            quals.push_back(q->GetQual() + "=" + q->GetVal());
        }
    }
    return quals;
}

TEST(Gff2RecordFeature, DataKindAndId)
{
    // Makes the ids of the next two features 1 and 2.
    CGff2Record::ResetId();
    CRef<CSeq_feat> src = s_Make("gene", "vbkey=Src");
    // The vbkey value outranks the type column, which says gene.
    EXPECT_TRUE(src->GetData().IsBiosrc());
    EXPECT_EQ(1, src->GetId().GetLocal().GetId());
    EXPECT_EQ(2, s_Make("gene", "ID=g")->GetId().GetLocal().GetId());

    // The class tRNA moves an ncRNA line to the tRNA subtype. The other classes here, and a
    // missing one, leave it an ncRNA.
    struct {
        const char* type;
        const char* attrs;
        int subtype;
    } cases[] = {
        {"ncRNA", "ncrna_class=other", CSeqFeatData::eSubtype_ncRNA},
        {"ncRNA", "ncrna_class=snoRNA", CSeqFeatData::eSubtype_ncRNA},
        {"ncRNA", "ncrna_class=tRNA", CSeqFeatData::eSubtype_tRNA},
        {"ncRNA", "ID=n", CSeqFeatData::eSubtype_ncRNA},
        {"gene", "ID=g", CSeqFeatData::eSubtype_gene},
        {"CDS", "ID=c", CSeqFeatData::eSubtype_cdregion},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.subtype, s_Make(c.type, c.attrs)->GetData().GetSubtype())
            << c.type << " " << c.attrs;
    }
    // A new coding region without a phase starts in frame one.
    EXPECT_EQ(CCdregion::eFrame_one,
              s_Make("CDS", "ID=c", "101\t200\t.\t+\t.")->GetData().GetCdregion().GetFrame());
    EXPECT_EQ(CCdregion::eFrame_three,
              s_Make("CDS", "ID=c", "101\t200\t.\t+\t2")->GetData().GetCdregion().GetFrame());
}

TEST(Gff2RecordFeature, UpdateLocationAndFrame)
{
    // The frame comes from the piece where translation starts: the lowest on the plus strand, the
    // highest on the minus strand. With 101-200 phase 0 and 301-400 phase 1, minus gives frame
    // two, from the second line. The order of the lines does not matter, as the first two cases
    // show. If the deciding piece of an update has no phase, the frame becomes unset, unlike in a
    // new feature.
    struct {
        const char* first;
        const char* second;
        size_t pieces;
        CCdregion::EFrame frame;
    } cases[] = {
        {"101\t200\t.\t+\t0", "301\t400\t.\t+\t2", 2, CCdregion::eFrame_one},
        {"301\t400\t.\t+\t2", "101\t200\t.\t+\t0", 2, CCdregion::eFrame_one},
        {"101\t200\t.\t-\t0", "301\t400\t.\t-\t1", 2, CCdregion::eFrame_two},
        {"101\t200\t.\t-\t0", "301\t400\t.\t-\t.", 2, CCdregion::eFrame_not_set},
        {"101\t200\t.\t-\t0", "1\t50\t.\t-\t1", 2, CCdregion::eFrame_one},
        // Abutting pieces merge into one interval, kept as a mix.
        {"101\t200\t.\t+\t0", "201\t300\t.\t+\t1", 1, CCdregion::eFrame_one},
        // A piece inside the first interval replaces it.
        {"101\t500\t.\t+\t0", "201\t300\t.\t+\t1", 1, CCdregion::eFrame_two},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        CRef<CSeq_feat> cds = s_Make("CDS", "ID=c", c.first);
        s_Update(cds, "CDS", c.second);
        // An updated coding region is a mix even when one piece is left, so code that reads it
        // must not expect a plain interval.
        ASSERT_TRUE(cds->GetLocation().IsMix());
        EXPECT_EQ(c.pieces, cds->GetLocation().GetMix().Get().size());
        EXPECT_EQ(c.frame, cds->GetData().GetCdregion().GetFrame());
    }
    // A gene is not extended by a second line. The update reports success, yet the end stays at
    // 199, which is 200 in the file.
    CRef<CSeq_feat> gene = s_Make("gene", "ID=g");
    s_Update(gene, "gene", "301\t400\t.\t+\t.");
    EXPECT_TRUE(gene->GetLocation().IsInt());
    EXPECT_EQ(199u, gene->GetLocation().GetInt().GetTo());

    // Frames one and three trade places while two and unset stay, so applying the function twice
    // gives back the start.
    EXPECT_EQ(CCdregion::eFrame_three, FramePlusToMinus(CCdregion::eFrame_one));
    EXPECT_EQ(CCdregion::eFrame_two, FramePlusToMinus(CCdregion::eFrame_two));
    EXPECT_EQ(CCdregion::eFrame_one, FramePlusToMinus(CCdregion::eFrame_three));
    EXPECT_EQ(CCdregion::eFrame_not_set, FramePlusToMinus(CCdregion::eFrame_not_set));
}

TEST(Gff2RecordFeature, AttributesToQualifiers)
{
    // Commas split a value before percent codes are decoded, so "a%2Cb" stays one value while "a,
    // b" in quotes becomes two. Parent on an exon is kept whole, and an empty value leaves no
    // qualifier. The same key can go two ways: codon_start is used up by a CDS but is a plain
    // qualifier on a gene, and description is a field on a gene but a qualifier on an mRNA. The
    // long stock phrase for experiment leaves no qualifier, while free text does.
    struct {
        const char* type;
        const char* attrs;
        std::vector<std::string> quals;
    } cases[] = {
        {"gene", "Note=hello%2C world", {}},
        {"mRNA", "gene=abc,def,ghi", {"gene=abc", "gene=def", "gene=ghi"}},
        {"gene", "map=12q3", {"map=12q3"}},
        {"CDS", "Parent=tx1", {}},
        {"exon", "Parent=a,b", {"Parent=a,b"}},
        {"mRNA", "Name=x", {}},
        {"CDS", "Name=x", {}},
        {"gene", "Name=x", {"Name=x"}},
        {"CDS", "codon_start=5", {}},
        {"gene", "codon_start=2", {"codon_start=2"}},
        {"exon", "exon_number=\"3\"", {"number=\"3\""}},
        {"gene", "experiment=experimental evidence, no additional details recorded", {}},
        {"gene", "experiment=seen", {"experiment=seen"}},
        {"gene", "inference=guess", {"inference=guess"}},
        {"gene", "foo=\"a, b\"", {"foo=a", "foo=b"}},
        {"gene", "foo=a%2Cb", {"foo=a,b"}},
        {"gene", "foo=", {}},
        {"gene", "vbkey=x;locus_tag=L;gene_synonym=s", {}},
        {"mRNA", "locus_tag=L;gene_synonym=s;description=d", {"description=d"}},
        {"gene", ".", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.attrs);
        EXPECT_EQ(c.quals, s_Quals(*s_Make(c.type, c.attrs)));
    }
}

TEST(Gff2RecordFeature, AttributesToFields)
{
    // Empty pieces are treated differently by key. Dbxref and gene_synonym drop them, while gene
    // takes its first piece as the locus and passes the others on as synonyms, the empty one
    // included. That gives "", b, then c and d.
    CRef<CSeq_feat> gene = s_Make(
        "gene", "Note=hello%2C world;Dbxref=dbA:123,,dbB:456;gene=a,,b;gene_synonym=c,,d;"
                "locus_tag=L1;description=%22desc%22;map=12q3;partial=false;pseudo=no;"
                "exception=ribosomal slippage;inference=non-experimental evidence, no "
                "additional details recorded");
    EXPECT_EQ("hello, world", gene->GetComment());
    ASSERT_EQ(2u, gene->GetDbxref().size());
    EXPECT_EQ("dbB", gene->GetDbxref().back()->GetDb());
    // A tag made of digits is stored as a number, so it is read with GetId.
    EXPECT_EQ(456, gene->GetDbxref().back()->GetTag().GetId());
    const CGene_ref& ref = gene->GetData().GetGene();
    EXPECT_EQ("a", ref.GetLocus());
    EXPECT_EQ((std::list<std::string>{"", "b", "c", "d"}), ref.GetSyn());
    EXPECT_EQ("L1", ref.GetLocus_tag());
    EXPECT_EQ("\"desc\"", ref.GetDesc());
    EXPECT_EQ("12q3", ref.GetMaploc());
    // The keys partial and pseudo set their flags by being there: "false" and "no" do not clear
    // them.
    EXPECT_TRUE(gene->GetPartial());
    EXPECT_TRUE(gene->GetPseudo());
    EXPECT_TRUE(gene->GetExcept());
    EXPECT_EQ("ribosomal slippage", gene->GetExcept_text());
    EXPECT_EQ(CSeq_feat::eExp_ev_not_experimental, gene->GetExp_ev());

    CRef<CSeq_feat> rna = s_Make("ncRNA", "ncrna_class=snoRNA");
    EXPECT_EQ("snoRNA", rna->GetData().GetRna().GetExt().GetGen().GetClass());
}

TEST(Gff2RecordFeature, CodingRegionAttributes)
{
    // Bare commas part the entries, so the comma inside an entry has to be written %2C. Three of
    // the seven survive. Dropped without an error are the unknown residue Zzz, the entry with a
    // bare comma, the single position and the range starting at 0. Residues may be given by one
    // letter or three.
    CRef<CSeq_feat> cds = s_Make(
        "CDS", "codon_start=2;transl_table=11;transl_except=(pos:100..102%2Caa:Sec),"
               "(pos:complement(400..402)%2Caa:W),(pos:7..9%2Caa:Trp),(pos:1..3%2Caa:Zzz),"
               "(pos:100..102,aa:Sec),(pos:100%2Caa:Sec),(pos:0..2%2Caa:M)");
    const CCdregion& region = cds->GetData().GetCdregion();
    // The default place has phase 0, which is frame one, so codon_start overrides the phase
    // column.
    EXPECT_EQ(CCdregion::eFrame_two, region.GetFrame());
    ASSERT_EQ(1u, region.GetCode().Get().size());
    EXPECT_EQ(11, region.GetCode().Get().front()->GetId());
    // Fatal, because the loop below indexes breaks by position and would run past its three rows.
    ASSERT_EQ(3u, region.GetCode_break().size());
    struct {
        TSeqPos from;
        ENa_strand strand;
        char aa;
    } breaks[] = {{99, eNa_strand_plus, 'U'}, {399, eNa_strand_minus, 'W'},
                  {6, eNa_strand_plus, 'W'}};
    size_t i = 0;
    for (const auto& code_break : region.GetCode_break()) {
        EXPECT_EQ(breaks[i].from, code_break->GetLoc().GetInt().GetFrom());
        // Each break covers one codon with both ends included: 100..102 becomes 99 to 101.
        EXPECT_EQ(breaks[i].from + 2, code_break->GetLoc().GetInt().GetTo());
        EXPECT_EQ(breaks[i].strand, code_break->GetLoc().GetInt().GetStrand());
        EXPECT_EQ(breaks[i].aa, code_break->GetAa().GetVorneaa());
        ++i;
    }

    // A number that is not one drops the line with a line error.
    for (const char* attrs : {"codon_start=x", "transl_table=11b"}) {
        CGff2Record record;
        // The line itself is accepted. The number is checked when the attribute is applied in
        // InitializeFeature, so the throw is expected there.
        ASSERT_TRUE(record.AssignFromGff(std::string("chr1\ts\tCDS\t1\t9\t.\t+\t0\t") + attrs));
        CRef<CSeq_feat> feature(new CSeq_feat);
        try {
            record.InitializeFeature(0, feature);
            ADD_FAILURE() << attrs;
        } catch (const CObjReaderLineException& e) {
            EXPECT_EQ(ILineError::eProblem_GeneralParsingError, e.Problem()) << attrs;
        }
    }
}

TEST(Gff2RecordFeature, BiosourceAttributes)
{
    // Here vbkey outranks the region type. Modifiers come out in byte order of their keys, not in
    // line order, so Is_circular with its capital precedes clone, country and note. The country
    // loses its quotes and the strain keeps them.
    CRef<CSeq_feat> src = s_Make(
        "region", "vbkey=Src;strain=\"K-12\";country=\"USA\";dosage=2;forma_specialis=x;"
                  "genome=mitochondrion;note=n;Is_circular=true;clone=c1");
    const CBioSource& source = src->GetData().GetBiosrc();
    EXPECT_EQ(CBioSource::eGenome_mitochondrion, source.GetGenome());
    std::vector<std::string> subs;
    for (const auto& sub : source.GetSubtype()) {
        subs.push_back(std::to_string(sub->GetSubtype()) + ":" + sub->GetName());
    }
    EXPECT_EQ((std::vector<std::string>{"255:is_circular", "3:c1", "23:USA", "255:n"}), subs);
    std::vector<std::string> mods;
    for (const auto& mod : source.GetOrg().GetOrgname().GetMod()) {
        mods.push_back(std::to_string(mod->GetSubtype()) + ":" + mod->GetSubname());
    }
    EXPECT_EQ((std::vector<std::string>{"20:2", "26:x", "2:\"K-12\""}), mods);
    // Is_circular is recorded twice, as a source subtype and as a qualifier. The other keys are
    // used up by the source.
    EXPECT_EQ((std::vector<std::string>{"Is_circular=true"}), s_Quals(*src));

    // Genome names match by exact case, and an unmatched name gives the unknown genome instead of
    // an error.
    EXPECT_EQ(CBioSource::eGenome_unknown, s_StringToGenome("Mitochondrion", 0));
    EXPECT_EQ(CBioSource::eGenome_chromatophore, s_StringToGenome("chromatophore", 0));
}

} // namespace
