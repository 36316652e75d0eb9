// Qualifiers of genes, coding regions, RNAs and gene-ontology terms in
// five-column feature tables.

#include "readfeat_imp.hpp"

#include <objtools/readers/message_listener.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Genetic_code.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/RNA_qual_set.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Trna_ext.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks the qualifier rules that depend on the kind of feature: tRNA products, anticodons and
// codons, other RNAs, genes, coding regions and gene-ontology terms. The tests go mostly through
// Add, which sends one qualifier to the implementation, and then read the typed fields back from
// the same feature. Two tRNA helpers are also called directly on plain strings. The fixture
// supplies a sequence id, which anticodon locations need, and gathers problems with their severity
// across all calls of a test.
typedef CFeature_table_reader_imp TImp;

struct SFixture {
    CMessageListenerLenient listener;
    TImp imp{nullptr, 1, &listener};

    // An anticodon is stored as a location on this sequence. Without the id it can't be placed, as
    // the end of TrnaQualifiers shows.
    SFixture() { imp.m_SeqId.Reset(new CSeq_id("lcl|seq1")); }

    CRef<CSeq_feat> Feat(const std::string& key)
    {
        CRef<CSeq_feat> feat(new CSeq_feat);
        EXPECT_TRUE(imp.x_SetupSeqFeat(feat, key, 0, nullptr)) << key;
        return feat;
    }

    // The key is passed as an empty string, so the feature's own data has to be enough to choose
    // the rule. With flags 0, unknown qualifiers are not reported.
    bool Add(CRef<CSeq_feat>& feat, const std::string& qual, const std::string& val)
    {
        return imp.x_AddQualifierToFeature(feat, "", qual, val, 0);
    }

    // Returns the severity along with the number, because problem 11 is expected both as a warning
    // and as an error.
    std::vector<std::pair<int, EDiagSev>> Problems()
    {
        std::vector<std::pair<int, EDiagSev>> out;
        for (size_t i = 0; i < listener.Count(); ++i) {
            out.emplace_back(listener.GetError(i).Problem(), listener.GetError(i).Severity());
        }
        return out;
    }
};

TEST(FeatureTableRules, TrnaProductNames)
{
    struct {
        const char* text;
        // The expected amino acid letter, or 0 when no name is recognised. Text in parentheses
        // after the name is ignored, so "Phe (pos:10..12)" gives F, while "tRNA-" has no name at
        // all and gives 0.
        int letter;
    } cases[] = {
        {"tRNA-Ala", 'A'}, {"Alanine", 'A'}, {"Phe (pos:10..12)", 'F'}, {"fMet", 'M'},
        {"tRNA-", 0},      {"Glu or Gln", 'Z'}, {"Unobtainium", 0},      {"tRNA-Ter", '*'},
        {"-Ala", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.letter, TImp::x_ParseTrnaString(c.text)) << c.text;
    }
    // Nesting counts: the parenthesis at index 4 closes the one at index 2, so the match for index
    // 0 is at index 6. An unclosed one gives npos.
    EXPECT_EQ(6u, TImp::x_MatchingParenPos("(a(b)c)d", 0));
    EXPECT_EQ(std::string::npos, TImp::x_MatchingParenPos("(a(b)c", 0));
}

TEST(FeatureTableRules, TrnaQualifiers)
{
    SFixture f;
    CRef<CSeq_feat> trna = f.Feat("tRNA");
    // An unknown amino acid still returns true. The text is not kept as a qualifier; the warning
    // in the problem list is what remains of it.
    EXPECT_TRUE(f.Add(trna, "product", "tRNA-Unobtainium"));
    EXPECT_FALSE(trna->IsSetQual());
    EXPECT_TRUE(f.Add(trna, "product", "tRNA-Ala"));
    // This reference points into the feature, so the checks below see the effect of each later
    // call.
    const CTrna_ext& ext = trna->GetData().GetRna().GetExt().GetTRNA();
    EXPECT_EQ('A', ext.GetAa().GetVorneaa());

    // The anticodon carries its own amino acid, and it replaces the A set by the product. The
    // positions 34..36 become the zero-based range 33..35.
    EXPECT_TRUE(f.Add(trna, "anticodon", "(pos:34..36,aa:Phe)"));
    EXPECT_EQ('F', ext.GetAa().GetVorneaa());
    ASSERT_TRUE(ext.IsSetAnticodon());
    EXPECT_EQ(33u, ext.GetAnticodon().GetInt().GetFrom());
    EXPECT_EQ(35u, ext.GetAnticodon().GetInt().GetTo());

    // The first value names an unknown amino acid and the second lacks its parentheses. Both calls
    // return true, and the list below expects errors after the warning from the product.
    EXPECT_TRUE(f.Add(trna, "anticodon", "(pos:34..36,aa:Unobtainium)"));
    EXPECT_TRUE(f.Add(trna, "anticodon", "pos:34..36"));

    // Y is the code for C or U, so UUY stands for the two codons UUC and UUU. The strict
    // comparison below also demands ascending order without duplicates.
    EXPECT_TRUE(f.Add(trna, "codon_recognized", "UUY"));
    ASSERT_EQ(2u, ext.GetCodon().size());
    EXPECT_LT(ext.GetCodon().front(), ext.GetCodon().back());
    // Both refused values must leave the two stored codons as they are, which the size check after
    // them confirms.
    EXPECT_FALSE(f.Add(trna, "codon_recognized", "uuy"));
    EXPECT_FALSE(f.Add(trna, "codon_recognized", "UUUU"));
    EXPECT_EQ(2u, ext.GetCodon().size());

    typedef std::pair<int, EDiagSev> P;
    EXPECT_EQ((std::vector<P>{{11, eDiag_Warning}, {11, eDiag_Error}, {11, eDiag_Error}}),
              f.Problems());

    // An anticodon that cannot be placed clears the amino acid.
    SFixture g;
    CRef<CSeq_feat> other = g.Feat("tRNA");
    CTrna_ext& oext = other->SetData().SetRna().SetExt().SetTRNA();
    // An amino acid is set beforehand so that its removal by the failed parse can be seen.
    oext.SetAa().SetVorneaa('G');
    g.imp.m_SeqId.Reset();
    EXPECT_FALSE(g.imp.x_ParseTrnaExtString(oext, "(pos:34..36)"));
    EXPECT_FALSE(oext.IsSetAa());
}

TEST(FeatureTableRules, OtherRnas)
{
    SFixture f;
    CRef<CSeq_feat> mrna = f.Feat("mRNA");
    EXPECT_TRUE(f.Add(mrna, "product", "globin"));
    // The place of the product depends on the RNA type: an mRNA keeps it as a plain name, while an
    // ncRNA keeps it next to its class. Setting it there must not drop the class set before.
    EXPECT_EQ("globin", mrna->GetData().GetRna().GetExt().GetName());
    CRef<CSeq_feat> nc = f.Feat("ncRNA");
    EXPECT_TRUE(f.Add(nc, "ncRNA_class", "lncRNA"));
    EXPECT_TRUE(f.Add(nc, "product", "thing"));
    EXPECT_EQ("lncRNA", nc->GetData().GetRna().GetExt().GetGen().GetClass());
    EXPECT_EQ("thing", nc->GetData().GetRna().GetExt().GetGen().GetProduct());
    CRef<CSeq_feat> tm = f.Feat("tmRNA");
    EXPECT_TRUE(f.Add(tm, "tag_peptide", "90..122"));
    EXPECT_EQ(1u, tm->GetData().GetRna().GetExt().GetGen().GetQuals().Get().size());
}

TEST(FeatureTableRules, GenesAndCodingRegions)
{
    SFixture f;
    CRef<CSeq_feat> gene = f.Feat("gene");
    EXPECT_TRUE(f.Add(gene, "gene", "abc"));
    EXPECT_TRUE(f.Add(gene, "allele", "a1"));
    EXPECT_TRUE(f.Add(gene, "map", "1p"));
    EXPECT_EQ("abc", gene->GetData().GetGene().GetLocus());
    EXPECT_EQ("1p", gene->GetData().GetGene().GetMaploc());
    // All three values have fields of their own in the gene data, so nothing may be left in the
    // free list.
    EXPECT_FALSE(gene->IsSetQual());

    CRef<CSeq_feat> cds = f.Feat("CDS");
    EXPECT_TRUE(f.Add(cds, "codon_start", "2"));
    EXPECT_EQ(CCdregion::eFrame_two, cds->GetData().GetCdregion().GetFrame());
    // 5 is a number but not a frame, so the earlier frame stays. The text "x" below is different:
    // it can't be converted, resets the frame to not set and gives problem 5.
    EXPECT_TRUE(f.Add(cds, "codon_start", "5"));
    EXPECT_EQ(CCdregion::eFrame_two, cds->GetData().GetCdregion().GetFrame());
    EXPECT_TRUE(f.Add(cds, "codon_start", "x"));
    EXPECT_EQ(CCdregion::eFrame_not_set, cds->GetData().GetCdregion().GetFrame());
    EXPECT_TRUE(f.Add(cds, "product", "kinase"));
    EXPECT_EQ("kinase", cds->GetProtXref()->GetName().front());
    EXPECT_TRUE(f.Add(cds, "translation", "MKV"));
    // A word, an unknown table number and a valid one follow each other. Together they leave a
    // single transl_table qualifier, and the genetic code comes from the valid value, 11.
    EXPECT_TRUE(f.Add(cds, "transl_table", "eleven"));
    EXPECT_TRUE(f.Add(cds, "transl_table", "99"));
    EXPECT_TRUE(f.Add(cds, "transl_table", "11"));
    ASSERT_EQ(1u, cds->GetQual().size());
    EXPECT_EQ("transl_table", cds->GetQual().front()->GetQual());
    EXPECT_EQ(11, cds->GetData().GetCdregion().GetCode().GetId());
    typedef std::pair<int, EDiagSev> P;
    EXPECT_EQ((std::vector<P>{{5, eDiag_Warning}, {11, eDiag_Error}}), f.Problems());
}

TEST(FeatureTableRules, GeneOntology)
{
    SFixture f;
    CRef<CSeq_feat> gene = f.Feat("gene");
    // Bars separate the term text, the term id, a reference and the evidence code. The GO: prefix
    // is dropped from the id, which is kept as text so that the leading zero in 0016049 survives.
    EXPECT_TRUE(f.Add(gene, "go_process", "cell growth|GO:0016049|12345|IEA"));
    // A reference starting with GO_REF: is stored under "go ref" without its prefix, and no
    // "lexmora id" field is made. The same slot holds a plain number in the line above.
    EXPECT_TRUE(f.Add(gene, "go_process", "division|0051301|GO_REF:0000024|"));
    EXPECT_TRUE(f.Add(gene, "go_function", "binding"));
    EXPECT_FALSE(f.imp.x_AddGeneOntologyToFeature(gene, "go_nothing", "x"));

    const CUser_object& ext = gene->GetExt();
    EXPECT_EQ("GeneOntology", ext.GetType().GetStr());
    const CUser_field& process = ext.GetField("Process");
    // Terms of the same kind collect as entries of one field, in the order added, so two
    // go_process calls give two entries under "Process".
    ASSERT_EQ(2u, process.GetData().GetFields().size());
    const CUser_field& first = *process.GetData().GetFields()[0];
    EXPECT_EQ(0, first.GetLabel().GetId());
    std::vector<std::string> labels;
    for (const auto& field : first.GetData().GetFields()) {
        labels.push_back(field->GetLabel().GetStr());
    }
    EXPECT_EQ((std::vector<std::string>{"text string", "go id", "lexmora id", "evidence"}),
              labels);
    EXPECT_EQ("0016049", first.GetField("go id").GetData().GetStr());
    EXPECT_EQ(12345, first.GetField("lexmora id").GetData().GetInt());
    const CUser_field& second = *process.GetData().GetFields()[1];
    EXPECT_EQ("0000024", second.GetField("go ref").GetData().GetStr());
    EXPECT_FALSE(second.HasField("lexmora id"));
    const CUser_field& function = ext.GetField("Function");
    // "binding" has no bars, so its entry holds the text alone and no empty fields for the parts
    // left out.
    EXPECT_EQ(1u, function.GetData().GetFields()[0]->GetData().GetFields().size());

    // The same kind of qualifier is accepted on a gene but refused on a misc_feature.
    CRef<CSeq_feat> misc = f.Feat("misc_feature");
    EXPECT_FALSE(f.Add(misc, "go_process", "x"));
}

} // namespace
