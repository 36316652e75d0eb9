// Feature keys and the qualifiers of five-column feature tables.

#include "readfeat_imp.hpp"

#include <objtools/readers/message_listener.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Vb_qual.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks how the table reader implementation turns a feature key into typed feature data, and
// where each qualifier then ends up: in a typed field, in the free qualifier list, in the comment,
// or only in a reported problem. A test builds a fixture, makes features through Feat, passes
// qualifiers to x_AddQualifierToFeature and inspects the feature and the problem numbers. The
// listener keeps collecting for the life of its fixture, so an expected problem list depends on
// the order of the calls before it. Table-driven tests build a new fixture for each row to keep
// rows apart.
typedef CFeature_table_reader_imp TImp;

// Members are constructed in declaration order, so the listener exists before imp receives its
// address and is destroyed after it. Keep the two in this order.
struct SFixture {
    CMessageListenerLenient listener;
    TImp imp{nullptr, 1, &listener};

    // Sets up a new feature from the key and returns it even when the setup was refused. A
    // non-fatal EXPECT is needed here because the ASSERT macros of GoogleTest can't be used in a
    // function that returns a value.
    CRef<CSeq_feat> Feat(const std::string& key, TImp::TFlags flags = 0)
    {
        CRef<CSeq_feat> feat(new CSeq_feat);
        EXPECT_TRUE(imp.x_SetupSeqFeat(feat, key, flags, nullptr)) << key;
        return feat;
    }

    // Returns the problem numbers in the order they were reported, since the fixture was built.
    // Nothing is cleared between calls, so a second call repeats the earlier entries.
    std::vector<int> Problems()
    {
        std::vector<int> out;
        for (size_t i = 0; i < listener.Count(); ++i) {
            out.push_back(listener.GetError(i).Problem());
        }
        return out;
    }
};

// Flattens the free qualifiers to text in list order, for example "function=binds;". A feature
// with no qualifier list gives the empty string, while a qualifier with an empty value still shows
// up, as "standard_name=;".
std::string Quals(const CSeq_feat& feat)
{
    std::string out;
    if (feat.IsSetQual()) {
        for (const auto& q : feat.GetQual()) {
            out += q->GetQual() + "=" + q->GetVal() + ";";
        }
    }
    return out;
}

TEST(FeatureTableKeys, DataFromKeys)
{
    SFixture f;
    // The key decides more than the data type: mat_peptide has to give a protein that is also
    // marked as a mature product.
    EXPECT_EQ(CProt_ref::eProcessed_mature,
              f.Feat("mat_peptide")->GetData().GetProt().GetProcessed());
    // A snoRNA is stored as an ncRNA whose class holds the key, unlike mRNA and tmRNA below, which
    // have RNA types of their own.
    CRef<CSeq_feat> sno = f.Feat("snoRNA");
    EXPECT_EQ(CRNA_ref::eType_ncRNA, sno->GetData().GetRna().GetType());
    EXPECT_EQ("snoRNA", sno->GetData().GetRna().GetExt().GetGen().GetClass());
    EXPECT_EQ(CRNA_ref::eType_mRNA, f.Feat("mRNA")->GetData().GetRna().GetType());
    EXPECT_EQ(CRNA_ref::eType_tmRNA, f.Feat("tmRNA")->GetData().GetRna().GetType());
    // A key kept as an import feature carries its own name, so the key can be read back from the
    // data.
    EXPECT_EQ("repeat_region", f.Feat("repeat_region")->GetData().GetImp().GetKey());
    EXPECT_TRUE(f.Feat("CDS")->GetData().IsCdregion());
    EXPECT_TRUE(f.Problems().empty());

    // An empty key and an unknown key are both refused, and without flags the refusal is silent.
    // The caller learns of it from the return value alone.
    CRef<CSeq_feat> feat(new CSeq_feat);
    EXPECT_FALSE(f.imp.x_SetupSeqFeat(feat, "", 0, nullptr));
    EXPECT_FALSE(f.imp.x_SetupSeqFeat(feat, "no_such_key", 0, nullptr));
    EXPECT_TRUE(f.Problems().empty());
    // fReportUnrecognized adds a report but does not change the result, which is still false. The
    // list below holds one entry because the two refusals above left none.
    EXPECT_FALSE(f.imp.x_SetupSeqFeat(feat, "no_such_key", CFeature_table_reader::fReportUnrecognized,
                                      nullptr));
    EXPECT_EQ((std::vector<int>{2}), f.Problems());

    // With fKeepUnrecognized the setup succeeds, which Feat itself checks, and the unknown key
    // survives as the key of an import feature.
    CRef<CSeq_feat> kept = f.Feat("no_such_key", CFeature_table_reader::fKeepUnrecognized);
    EXPECT_EQ("no_such_key", kept->GetData().GetImp().GetKey());
    // With both flags the key is replaced by misc_feature, and the original spelling moves to a
    // standard_name qualifier so that it is not lost.
    CRef<CSeq_feat> misc =
        f.Feat("no_such_key", CFeature_table_reader::fKeepUnrecognized | CFeature_table_reader::fUnrecognizedToMiscFeature);
    EXPECT_EQ("misc_feature", misc->GetData().GetImp().GetKey());
    EXPECT_EQ("standard_name=no_such_key;", Quals(*misc));
}

TEST(FeatureTableKeys, Filter)
{
    // A minimal filter with one key for each outcome: gene is accepted, CDS is accepted with a
    // warning, and every other key is rejected.
    struct CFilter : ITableFilter {
        EAction GetFeatAction(const std::string& key) const override
        {
            return key == "gene" ? eAction_Accept
                                 : key == "CDS" ? eAction_Warn : eAction_Reject;
        }
    } filter;
    SFixture f;
    CRef<CSeq_feat> feat(new CSeq_feat);
    EXPECT_TRUE(f.imp.x_SetupSeqFeat(feat, "gene", 0, &filter));
    // A warned key is still set up and returns true, while the rejected mRNA returns false.
    // Problem 6 stands for both outcomes, so the return value is what tells them apart.
    EXPECT_TRUE(f.imp.x_SetupSeqFeat(feat, "CDS", 0, &filter));
    EXPECT_FALSE(f.imp.x_SetupSeqFeat(feat, "mRNA", 0, &filter));
    EXPECT_EQ((std::vector<int>{6, 6}), f.Problems());
}

TEST(FeatureTableQualifiers, GeneralRules)
{
    // Each row applies one qualifier to a fresh feature and lists everything it may leave behind.
    // The rows with "Function" and "Strain" form a contrast: the first matches despite its capital
    // letter, the second is refused on a source feature although "strain" is accepted in
    // SourceFeatures.
    struct {
        const char* key;
        const char* qual;
        const char* val;
        // The expected return value, which means that the qualifier was dealt with, not that it
        // was stored. "guesswork" as inference returns true, stores nothing and reports problem
        // 11; "bogus" returns false and, with flags 0, reports nothing.
        bool applied;
        // The expected result of Quals, which also shows normalised text: the replace value "ACGT"
        // comes back as "acgt", and a value of two quote characters is stored as an empty value.
        const char* quals;
        const char* comment;
        // The exact list of problems, so an empty list demands silence and doesn't merely leave
        // the matter open.
        std::vector<int> problems;
    } cases[] = {
        {"misc_feature", "note", "x", true, "", "x", {}},
        {"misc_feature", "function", "binds", true, "function=binds;", "", {}},
        {"misc_feature", "replace", "ACGT", true, "replace=acgt;", "", {}},
        {"misc_feature", "standard_name", "\"\"", true, "standard_name=;", "", {}},
        {"misc_feature", "translation", "MKV", false, "", "", {}},
        {"misc_feature", "nomenclature", "x", true, "", "", {}},
        {"misc_feature", "bogus", "x", false, "", "", {}},
        {"misc_feature", "inference", "similar to DNA sequence:INSD:AY411252.1", true,
         "inference=similar to DNA sequence:INSD:AY411252.1;", "", {}},
        {"misc_feature", "inference", "guesswork", true, "", "", {11}},
        {"misc_feature", "protein_id", "gb|AAA1|", true, "", "", {11}},
        {"regulatory", "regulatory_class", "other", true, "regulatory_class=other;", "", {}},
        {"regulatory", "regulatory_class", "not_a_class", true, "", "", {11}},
        {"source", "note", "x", false, "", "", {}},
        {"source", "Strain", "x", false, "", "", {}},
        {"misc_feature", "Function", "y", true, "function=y;", "", {}},
    };
    for (const auto& c : cases) {
        // A new fixture and feature for each row keep the qualifiers and problems of one row out
        // of the checks of the next.
        SFixture f;
        CRef<CSeq_feat> feat = f.Feat(c.key);
        EXPECT_EQ(c.applied, f.imp.x_AddQualifierToFeature(feat, c.key, c.qual, c.val, 0))
            << c.key << " " << c.qual;
        EXPECT_EQ(c.quals, Quals(*feat)) << c.key << " " << c.qual;
        // An unset comment is compared as an empty string, so these rows do not tell an unset
        // comment from one that is set but empty.
        EXPECT_EQ(c.comment, feat->IsSetComment() ? feat->GetComment() : "") << c.qual;
        EXPECT_EQ(c.problems, f.Problems()) << c.key << " " << c.qual;
    }
}

TEST(FeatureTableQualifiers, FeatureFields)
{
    SFixture f;
    // One feature takes all the qualifiers of this test, so each check also shows that earlier
    // values survive the later calls.
    CRef<CSeq_feat> feat = f.Feat("misc_feature");
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "note", "x", 0);
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "note", "y", 0);
    // A blank note has to add neither text nor separator; otherwise the comment would end in a
    // stray "; " after "y".
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "note", "  ", 0);
    EXPECT_EQ("x; y", feat->GetComment());
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "evidence", "not-experimental", 0);
    EXPECT_EQ(CSeq_feat::eExp_ev_not_experimental, feat->GetExp_ev());
    // This qualifier has no value. It sets the exception flag and puts its own name into the
    // exception text.
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "ribosomal_slippage", "", 0);
    EXPECT_TRUE(feat->GetExcept());
    EXPECT_EQ("ribosomal_slippage", feat->GetExcept_text());
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "pseudo", "", 0);
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "partial", "", 0);
    EXPECT_TRUE(feat->GetPseudo());
    EXPECT_TRUE(feat->GetPartial());

    // db_xref: numeric, text, too large for a number, no colon.
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "db_xref", "taxon:9606", 0);
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "db_xref", "GeneID:abc1", 0);
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "db_xref", "GeneID:99999999999999999999",
                                  0);
    // Nothing after the colon still makes a cross-reference, with an empty text tag. This is the
    // fourth entry counted below.
    f.imp.x_AddQualifierToFeature(feat, "misc_feature", "db_xref", "GeneID:", 0);
    // Without a colon there is no database name to split off. The call returns true, yet no entry
    // is added and no problem is reported.
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(feat, "misc_feature", "db_xref", "nocolon", 0));
    const auto& xrefs = feat->GetDbxref();
    // Five calls give four entries, since "nocolon" adds none. The fatal ASSERT protects the
    // indexed reads that follow.
    ASSERT_EQ(4u, xrefs.size());
    EXPECT_EQ(9606, xrefs[0]->GetTag().GetId());
    EXPECT_EQ("abc1", xrefs[1]->GetTag().GetStr());
    // The value has twenty digits and does not fit a 64-bit integer, so it is kept as text with
    // all its digits, neither cut nor wrapped.
    EXPECT_EQ("99999999999999999999", xrefs[2]->GetTag().GetStr());
    EXPECT_EQ("", xrefs[3]->GetTag().GetStr());
    EXPECT_TRUE(f.Problems().empty());
}

TEST(FeatureTableQualifiers, GeneXrefsAndNotes)
{
    SFixture f;
    CRef<CSeq_feat> cds = f.Feat("CDS");
    // A lone "-" creates the gene cross-reference but leaves its locus empty. The locus tag and
    // the synonym added next go into that same cross-reference.
    f.imp.x_AddQualifierToFeature(cds, "CDS", "gene", "-", 0);
    f.imp.x_AddQualifierToFeature(cds, "CDS", "locus_tag", "LT_1", 0);
    f.imp.x_AddQualifierToFeature(cds, "CDS", "gene_synonym", "s1", 0);
    // Stops the test before the pointer is dereferenced in case no gene cross-reference was made.
    ASSERT_NE(nullptr, cds->GetGeneXref());
    EXPECT_EQ("", cds->GetGeneXref()->GetLocus());
    EXPECT_EQ("LT_1", cds->GetGeneXref()->GetLocus_tag());
    EXPECT_EQ(1u, cds->GetGeneXref()->GetSyn().size());

    CRef<CSeq_feat> site = f.Feat("source");
    site = f.Feat("gap");
    // The conversion to a note below applies to features that cannot have a gene, so this
    // precondition is checked first.
    ASSERT_FALSE(CSeqFeatData::CanHaveGene(site->GetData().GetSubtype()));
    // The call returns true because the value is saved as a note. Just the value "abc" reaches the
    // comment, without the qualifier name.
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(site, "gap", "gene", "abc", 0));
    EXPECT_EQ("abc", site->GetComment());
    // The CDS calls above reported nothing, so this problem is the first in the list. The ASSERT
    // also guards the read of error 0.
    ASSERT_EQ((std::vector<int>{35}), f.Problems());
    EXPECT_EQ("gene is not a valid qualifier for this feature. Converting to note.",
              f.listener.GetError(0).ErrorMessage());
}

TEST(FeatureTableQualifiers, SourceFeatures)
{
    SFixture f;
    CRef<CSeq_feat> src = f.Feat("source");
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(src, "source", "organism", "Homo sapiens", 0));
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(src, "source", "organelle",
                                              "mitochondrion:kinetoplast", 0));
    // An unknown organelle returns true and reports problem 11. The genome is checked after this
    // call, so the value 4 also proves that the bad name did not overwrite the good one.
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(src, "source", "organelle", "nowhere", 0));
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(src, "source", "tissue_lib", "lib1", 0));
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(src, "source", "strain", "K12", 0));
    // The leading digits are used: "11x" gives the genetic code 11 together with problem 4 for the
    // trailing text.
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(src, "source", "gcode", "11x", 0));
    const CBioSource& bio = src->GetData().GetBiosrc();
    EXPECT_EQ("Homo sapiens", bio.GetOrg().GetTaxname());
    EXPECT_EQ(4, bio.GetGenome());
    // The two names go to different lists: tissue_lib becomes a subtype entry of the source
    // itself, while strain becomes a modifier inside the organism name.
    ASSERT_EQ(1u, bio.GetSubtype().size());
    EXPECT_EQ(18, bio.GetSubtype().front()->GetSubtype());
    EXPECT_EQ("lib1", bio.GetSubtype().front()->GetName());
    ASSERT_EQ(1u, bio.GetOrg().GetOrgname().GetMod().size());
    EXPECT_EQ(2, bio.GetOrg().GetOrgname().GetMod().front()->GetSubtype());
    EXPECT_EQ(11, bio.GetOrg().GetOrgname().GetGcode());
    // The order follows the calls: 11 for the organelle, then 4 for the genetic code.
    EXPECT_EQ((std::vector<int>{11, 4}), f.Problems());
    EXPECT_EQ(eDiag_Error, f.listener.GetError(0).Severity());
}

TEST(FeatureTableQualifiers, ProteinsBondsAndFreeQualifiers)
{
    SFixture f;
    CRef<CSeq_feat> prot = f.Feat("Protein");
    // The capital in "Product" is deliberate test input: the name is matched without regard to
    // case and the value still reaches the protein name list.
    f.imp.x_AddQualifierToFeature(prot, "Protein", "Product", "kinase", 0);
    f.imp.x_AddQualifierToFeature(prot, "Protein", "ec_number", "1.1.1.1", 0);
    EXPECT_EQ("kinase", prot->GetData().GetProt().GetName().front());
    EXPECT_EQ("1.1.1.1", prot->GetData().GetProt().GetEc().front());

    CRef<CSeq_feat> bond = f.Feat("Bond");
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(bond, "Bond", "bond_type", "disulfide", 0));
    EXPECT_EQ(CSeqFeatData::eBond_disulfide, bond->GetData().GetBond());
    // An unknown bond type returns false, whereas an unknown organelle on a source feature returns
    // true.
    EXPECT_FALSE(f.imp.x_AddQualifierToFeature(bond, "Bond", "bond_type", "glue", 0));

    EXPECT_FALSE(f.imp.x_AddVBQualToFeature(prot, "", "x"));
    // Blanks and both kinds of quote may be mixed, and an empty string counts too. One other
    // character, such as the letter in the third check, makes the result false.
    EXPECT_TRUE(TImp::x_StringIsJustQuotes(" \"'\" "));
    EXPECT_TRUE(TImp::x_StringIsJustQuotes(""));
    EXPECT_FALSE(TImp::x_StringIsJustQuotes("\"a\""));
    EXPECT_TRUE(TImp::IsValuelessQualifier("pseudo"));
    EXPECT_FALSE(TImp::IsValuelessQualifier("note"));
}

} // namespace

namespace {

TEST(FeatureTableQualifiers, ImportFeatureExtensions)
{
    // Each row gives the expected type of the extension field. The type follows the value as well
    // as the name: weight "0.5" is stored as a real number, and "heavy" falls back to text instead
    // of being refused.
    struct {
        const char* key;
        const char* qual;
        const char* val;
        bool applied;
        CUser_field::C_Data::E_Choice kind;
    } cases[] = {
        {"STS", "weight", "0.5", true, CUser_field::C_Data::e_Real},
        {"STS", "weight", "heavy", true, CUser_field::C_Data::e_Str},
        {"STS", "sts_aliases", "12", true, CUser_field::C_Data::e_Int},
        {"misc_feature", "clone_id", "c1", true, CUser_field::C_Data::e_Str},
        {"misc_feature", "snp_class", "x", false, CUser_field::C_Data::e_not_set},
    };
    for (const auto& c : cases) {
        SFixture f;
        CRef<CSeq_feat> feat = f.Feat(c.key);
        EXPECT_EQ(c.applied, f.imp.x_AddQualifierToFeature(feat, c.key, c.qual, c.val, 0))
            << c.key << " " << c.qual << " " << c.val;
        // A refused qualifier must not leave an extension behind, and with no extension there is
        // no field to look at, so the row ends here.
        if (!c.applied) {
            EXPECT_FALSE(feat->IsSetExt());
            continue;
        }
        const CUser_object& ext = feat->GetExt();
        EXPECT_EQ("", ext.GetType().GetStr());
        // The field is named after the qualifier. This ASSERT is fatal for the whole test, so the
        // rows after a failing one do not run.
        ASSERT_TRUE(ext.HasField(c.qual)) << c.qual;
        EXPECT_EQ(c.kind, ext.GetField(c.qual).GetData().Which()) << c.val;
    }
}

} // namespace

namespace {

TEST(FeatureTableQualifiers, ProteinIds)
{
    SFixture f;
    CRef<CSeq_feat> cds = f.Feat("CDS");
    // The value holds two ids, a local one and a vb one. The product becomes a whole location on
    // the vb id, while the qualifier keeps the full text.
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(cds, "CDS", "protein_id",
                                              "lcl|p1|vb|AAA12345.1|", 0));
    ASSERT_TRUE(cds->IsSetProduct());
    EXPECT_TRUE(cds->GetProduct().GetWhole().IsVelbrin());
    EXPECT_EQ("protein_id=lcl|p1|vb|AAA12345.1|;", Quals(*cds));

    // On an mRNA the same qualifier is kept as plain text and the product stays unset, so setting
    // the product depends on the feature type.
    CRef<CSeq_feat> mrna = f.Feat("mRNA");
    EXPECT_TRUE(f.imp.x_AddQualifierToFeature(mrna, "mRNA", "protein_id", "lcl|p2", 0));
    EXPECT_FALSE(mrna->IsSetProduct());
    EXPECT_EQ("protein_id=lcl|p2;", Quals(*mrna));
    EXPECT_TRUE(f.Problems().empty());
}

} // namespace
