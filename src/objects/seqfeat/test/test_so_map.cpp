// Between Sequence Ontology terms and features, both ways, with the alias
// and identifier tables.

#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SoMap.hpp>
#include <objects/seqfeat/Vb_qual.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace vorn;
using namespace vorn::objects;

namespace {

typedef CSeqFeatData D;

/// The data key (Imp-feat key, or the subtype name) and qualifiers of the
/// feature made for a term.
std::string s_Made(const std::string& term, CSeq_feat& feat)
{
    // A fatal assertion cannot be used in a function that returns a value, so after a failure the
    // text is still built.
    EXPECT_TRUE(CSoMap::SoTypeToFeature(term, feat));
    const CSeqFeatData& data = feat.GetData();
    std::string text = data.IsImp() ? data.GetImp().GetKey()
                                    : D::SubtypeValueToName(data.GetSubtype());
    if (feat.IsSetQual()) {
        // Qualifiers are written in stored order with repeats kept, so the expected texts also pin
        // order and duplicates.
        for (const CRef<CVb_qual>& q : feat.GetQual()) {
            text += " " + q->GetQual() + "=" + q->GetVal();
        }
    }
    // A pseudo flag that is set to false adds nothing.
    if (feat.IsSetPseudo() && feat.GetPseudo()) {
        text += " pseudo";
    }
    return text;
}

// Uses a fresh feature, so no qualifier from an earlier term can show up in the text.
std::string s_Made(const std::string& term)
{
    CSeq_feat feat;
    return s_Made(term, feat);
}

} // namespace

TEST(SoMap, AliasesAndIdentifiers)
{
    // Aliases are found whatever their case, while a name without an alias comes back exactly as
    // given, so "Exon" keeps its capital.
    EXPECT_EQ(CSoMap::ResolveSoAlias("-10_signal"), "minus_10_signal");
    EXPECT_EQ(CSoMap::ResolveSoAlias("MISC_FEATURE"), "sequence_feature");
    EXPECT_EQ(CSoMap::ResolveSoAlias("3'utr"), "three_prime_UTR");
    EXPECT_EQ(CSoMap::ResolveSoAlias("Exon"), "Exon");
    EXPECT_EQ(CSoMap::SoIdToType("SO:0000704"), "gene");
    EXPECT_EQ(CSoMap::SoIdToType("so:0000147"), "exon");
    EXPECT_EQ(CSoMap::SoIdToType("SO:0000000"), "");
    // An unknown identifier gives an empty string, not an exception.
    EXPECT_EQ(CSoMap::SoIdToType("SO:9999999"), "");
    EXPECT_EQ(CSoMap::SoTypeToId("GENE"), "SO:0000704");
    EXPECT_EQ(CSoMap::SoTypeToId(""), "SO:0000000");
    EXPECT_EQ(CSoMap::SoTypeToId("matrix_attachment_region"), "");
    EXPECT_EQ(CSoMap::SoTypeToId("matrix_attachment_site"), "SO:0000036");
}

TEST(SoMap, TermToFeature)
{
    // A term without a mapping is not refused: it becomes a Region that keeps the term in SO_type.
    // Several terms can share one feature kind and differ by qualifier or flag, as snRNA and ncRNA
    // do through ncRNA_class. Aliases are followed first, so "-10_signal" ends as a regulatory
    // feature with the class minus_10_signal. Case can survive into the key: "EXON" stays "EXON",
    // while "D-LOOP" becomes "D-loop".
    const struct { const char* term; const char* made; } cases[] = {
        { "pseudogene", "gene pseudo" },
        { "Pseudogene", "gene" },
        { "D-LOOP", "D-loop" },
        { "misc_RNA", "misc_RNA" },
        { "precursor_RNA", "prim_transcript" },
        { "pre_RNA", "prim_transcript" },
        { "Protein", "Region SO_type=Protein" },
        { "Comment", "Region SO_type=Comment" },
        { "no_such_term", "Region SO_type=no_such_term" },
        { "5'UTR", "5'UTR" },
        { "EXON", "EXON" },
        { "snRNA", "ncRNA ncRNA_class=snRNA" },
        { "ncRNA", "ncRNA ncRNA_class=other" },
        { "pseudogenic_tRNA", "tRNA pseudo" },
        { "pseudogenic_CDS", "CDS pseudo" },
        { "satellite_DNA", "repeat_region satellite=satellite" },
        { "centromeric_repeat", "repeat_region rpt_type=centromeric_repeat" },
        { "tandem_repeat", "repeat_region rpt_type=tandem" },
        { "sequence_feature", "misc_feature" },
        { "nucleotide_motif", "misc_feature feat_class=nucleotide_motif" },
        { "recombination_feature", "misc_recomb recombination_class=other" },
        { "-10_signal", "regulatory regulatory_class=minus_10_signal" },
        { "RBS", "regulatory regulatory_class=ribosome_binding_site" },
        { "biological_region", "Region SO_type=biological_region" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s_Made(c.term), c.made) << c.term;
    }
    // a second call appends its class again and keeps the rest
    CSeq_feat feat;
    // A field that the conversion has no use for, set to show that the feature is changed in place
    // and not reset.
    feat.SetComment("kept");
    s_Made("snRNA", feat);
    EXPECT_EQ(s_Made("snRNA", feat), "ncRNA ncRNA_class=snRNA ncRNA_class=snRNA");
    EXPECT_EQ(feat.GetComment(), "kept");

    // Three old entries show that the list is replaced: appending would give 124 entries instead
    // of 121.
    std::vector<std::string> terms(3, "old");
    EXPECT_TRUE(CSoMap::GetSupportedSoTerms(terms));
    // The first and last elements are read below, so a wrong size ends the test.
    ASSERT_EQ(terms.size(), 121u);
    EXPECT_EQ(terms[0], "CAAT_signal");
    // Pins byte order: 'D' (68) sorts before '_' (95). An order that folded to lower case would
    // compare 'd' (100) and put C_gene_segment first.
    EXPECT_LT(std::find(terms.begin(), terms.end(), "CDS"),
              std::find(terms.begin(), terms.end(), "C_gene_segment"));
    EXPECT_EQ(terms.back(), "vault_RNA");
}

TEST(SoMap, FeatureToTerm)
{
    auto term = [](const CSeq_feat& feat) {
        // When a feature has no term the output string is left alone, and this start value makes
        // that visible in the cases below.
        std::string so = "untouched";
        CSoMap::FeatureToSoType(feat, so);
        return so;
    };
    CSeq_feat gene;
    gene.SetData().SetGene();
    EXPECT_EQ(term(gene), "gene");
    // The bare qualifier is enough to mark the gene; its value is empty and the pseudo flag is not
    // set.
    gene.AddQualifier("pseudo", "");
    EXPECT_EQ(term(gene), "pseudogene");

    CSeq_feat rrna;
    rrna.SetData().SetRna().SetType(CRNA_ref::eType_rRNA);
    // An explicit false flag outranks the qualifier. Only after the flag is reset below does the
    // qualifier make the term pseudogenic.
    rrna.SetPseudo(false);
    rrna.AddQualifier("pseudo", "");
    EXPECT_EQ(term(rrna), "rRNA");
    rrna.ResetPseudo();
    EXPECT_EQ(term(rrna), "pseudogenic_rRNA");

    CSeq_feat mrna;
    mrna.SetData().SetRna().SetType(CRNA_ref::eType_mRNA);
    // The flag has no effect on a messenger RNA, unlike on a ribosomal one.
    mrna.SetPseudo(true);
    EXPECT_EQ(term(mrna), "mRNA");

    CSeq_feat scrna;
    scrna.SetData().SetRna().SetType(CRNA_ref::eType_scRNA);
    EXPECT_EQ(term(scrna), "untouched");

    CSeq_feat ncrna;
    ncrna.SetData().SetRna().SetType(CRNA_ref::eType_ncRNA);
    EXPECT_EQ(term(ncrna), "ncRNA");
    ncrna.SetData().SetRna().SetExt().SetGen().SetClass("lncRNA");
    EXPECT_EQ(term(ncrna), "lnc_RNA");
    // The qualifier wins over the class in the extension, which still says lncRNA at this point.
    ncrna.AddQualifier("ncRNA_class", "snoRNA");
    EXPECT_EQ(term(ncrna), "snoRNA");

    // Most rows go from a key and one qualifier to a term. A class value may be matched with its
    // case: "meiotic" has its own term, "Meiotic" falls back to recombination_region. An unlisted
    // rpt_type such as "odd" passes through as the term, whereas the satellite value with a name
    // after the colon gives no term. The bare key "attenuator" gives none either.
    const struct { const char* key; const char* qual; const char* val; const char* so; } imps[] = {
        { "precursor_RNA", "", "", "primary_transcript" },
        { "prim_transcript", "", "", "primary_transcript" },
        { "source", "", "", "region" },
        { "attenuator", "", "", "untouched" },
        { "misc_recomb", "recombination_class", "chromosome_breakpoint", "chromosome_breakpoint" },
        { "misc_recomb", "recombination_class", "Meiotic", "recombination_region" },
        { "misc_recomb", "recombination_class", "meiotic", "meiotic_recombination_region" },
        { "regulatory", "regulatory_class", "silencer", "silencer" },
        { "regulatory", "regulatory_class", "GC_signal", "GC_rich_promoter_region" },
        { "regulatory", "", "", "regulatory_region" },
        { "repeat_region", "satellite", "microsatellite:ABC1", "untouched" },
        { "repeat_region", "satellite", "satellite", "satellite_DNA" },
        { "repeat_region", "rpt_type", "tandem", "tandem_repeat" },
        { "repeat_region", "rpt_type", "odd", "odd" },
        { "misc_feature", "feat_class", "transcription_start_site", "TSS" },
        { "misc_feature", "", "", "sequence_feature" },
    };
    for (const auto& c : imps) {
        CSeq_feat feat;
        feat.SetData().SetImp().SetKey(c.key);
        // An empty qualifier name marks a row that tests the key alone.
        if (*c.qual) {
            feat.AddQualifier(c.qual, c.val);
        }
        EXPECT_EQ(term(feat), c.so) << c.key << " " << c.val;
    }

    CSeq_feat bond;
    // The kind of bond stored in the data does not lead to a term; the bond_type qualifier added
    // next does.
    bond.SetData().SetBond(CSeqFeatData::eBond_disulfide);
    EXPECT_EQ(term(bond), "untouched");
    bond.AddQualifier("bond_type", "xlink");
    EXPECT_EQ(term(bond), "cross_link");

    // A feature without any data is accepted and has no term.
    CSeq_feat none;
    EXPECT_EQ(term(none), "untouched");
}

// A term through its feature and back gives the term again for every term
// whose maker writes all it reads back; the old -10_signal key joins the
// regulatory term its alias leads to.
TEST(SoMap, RoundTrips)
{
    for (const char* so : { "gene", "pseudogene", "CDS", "exon", "five_prime_UTR",
                            "pseudogenic_rRNA", "snoRNA", "tandem_repeat",
                            "microsatellite", "satellite_DNA", "TATA_box", "silencer",
                            "minus_10_signal", "meiotic_recombination_region",
                            "nucleotide_motif", "primary_transcript", "mRNA", "tmRNA",
                            "sequence_alteration", "biological_region" }) {
        CSeq_feat feat;
        // A failure here leaves the whole test, not just this term, since reading back a feature
        // that was not made would prove nothing.
        ASSERT_TRUE(CSoMap::SoTypeToFeature(so, feat));
        std::string back;
        EXPECT_TRUE(CSoMap::FeatureToSoType(feat, back)) << so;
        EXPECT_EQ(back, so);
    }
    CSeq_feat old;
    // The key is set by hand because SoTypeToFeature turns this name into a regulatory feature and
    // would not produce the old form.
    old.SetData().SetImp().SetKey("-10_signal");
    std::string so;
    ASSERT_TRUE(CSoMap::FeatureToSoType(old, so));
    EXPECT_EQ(so, "minus_10_signal");
    CSeq_feat made;
    // Going back from the term does not restore the old key, so this direction changes the form of
    // the feature.
    CSoMap::SoTypeToFeature(so, made);
    EXPECT_EQ(made.GetData().GetSubtype(), D::eSubtype_regulatory);
}

// Eight threads call the conversions and lookups at once, and each must get the same answer as a
// single caller would.
TEST(SoMap, ConcurrentFirstUse)
{
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes its own element, so no lock is needed as
    // long as the vector is not resized.
    std::vector<std::string> ids(8);
    for (size_t t = 0; t < ids.size(); ++t) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([t, &ids] {
            CSeq_feat feat;
            CSoMap::SoTypeToFeature("satellite_DNA", feat);
            CSoMap::SoTypeToFeature("snRNA", feat);
            // The last conversion decides the kind. What the satellite and snRNA calls left on the
            // shared feature must not alter the term read back, "exon".
            CSoMap::SoTypeToFeature("exon", feat);
            std::string so;
            CSoMap::FeatureToSoType(feat, so);
            ids[t] = CSoMap::SoTypeToId("exon") + so;
        });
    }
    for (std::thread& th : threads) {
        // Joining comes before the results are read, and a thread still joinable when the vector
        // is destroyed would end the program.
        th.join();
    }
    for (const std::string& id : ids) {
        EXPECT_EQ(id, "SO:0000147exon");
    }
}
