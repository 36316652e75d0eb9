// Feature subtypes: what data gives each one, its variant, its keys in the
// two vocabularies and its name, and the name and key lookups beside them.

#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Builds feature data of many kinds and checks the subtype, the variant, the two keys and the name
// that follow from it. The main table pairs a maker function with the expected answers; one test
// walks it, creates the data, calls the lookups and ticks off the subtypes it has seen. The other
// tests cover what a row can't: caching across changes, failed and concurrent requests, exact and
// loose spelling, and the fixed sets of subtypes. Makers that need a number take it as a template
// argument, so that a row can hold one pointer type.
typedef void (*TMaker)(CSeqFeatData& data, const char* key);

template<int Processed>
void s_Prot(CSeqFeatData& data, const char*)
{
    data.SetProt().SetProcessed(CProt_ref::EProcessed(Processed));
}

// Sets the type and no extension. That matters for types 255 and 10, which both end as subtype 16
// but have different full keys, RNA and misc_RNA.
template<int Type>
void s_Rna(CSeqFeatData& data, const char*)
{
    data.SetRna().SetType(CRNA_ref::EType(Type));
}

// Named arrays are needed because a string literal can't be a template argument.
const char kNcRNA[] = "ncRNA";
const char kTmRNA[] = "tmRNA";
// The blank at the end makes this a different name: the subtype becomes 16, not the 95 that ncRNA
// gives.
const char kOther[] = "ncRNA ";

// With an extension name the subtype can come from the name instead of the type: type 0 with ncRNA
// gives 95, and type 255 with tmRNA gives 96. The velbrin key is misc_RNA in both cases, unlike
// that of types 8 and 9, so this route needs rows of its own.
template<int Type, const char* Name>
void s_RnaNamed(CSeqFeatData& data, const char*)
{
    data.SetRna().SetType(CRNA_ref::EType(Type));
    data.SetRna().SetExt().SetName(Name);
}

// The one maker that uses its second argument. It receives the expected full key, so for import
// rows that column is both the input and the expected output.
void s_Imp(CSeqFeatData& data, const char* key)
{
    data.SetImp().SetKey(key);
}

// The site leaves the subtype at 86 and decides the velbrin key: eSite_np_binding gives
// protein_bind, while eSite_active gives misc_feature.
template<int Site>
void s_Site(CSeqFeatData& data, const char*)
{
    data.SetSite(CSeqFeatData::ESite(Site));
}

struct SCase {
    TMaker                 make;     // null: the variant selected empty
    int                    subtype;
    CSeqFeatData::E_Choice type;
    const char*            full;
    // Often equal to the full key, but several variants share misc_feature here, so this key can't
    // be turned back into a subtype.
    const char*            velbrin;
    // Empty where the subtype has no name; the lookup from name to number is then left out.
    const char*            name;
};

// Subtype 16 has three rows of its own because different data lead to it. Where a protein and an
// import feature share a key, the name keeps them apart: with the velbrin key mat_peptide, subtype
// 6 is named mat_peptide and subtype 36 mat_peptide_nt. An import key without a name, such as
// mutation, still has its own subtype, 45. A new subtype needs a row here, or the final check of
// the next test fails.
const SCase kCases[] = {
    { 0, 0, CSeqFeatData::e_not_set, "???", "misc_feature", "" },
    { 0, 1, CSeqFeatData::e_Gene, "Gene", "gene", "gene" },
    { 0, 2, CSeqFeatData::e_Org, "Org", "source", "" },
    { 0, 3, CSeqFeatData::e_Cdregion, "CDS", "CDS", "CDS" },
    { s_Prot<0>, 4, CSeqFeatData::e_Prot, "Prot", "Protein", "Protein" },
    { s_Prot<1>, 5, CSeqFeatData::e_Prot, "Prot", "proprotein", "proprotein" },
    { s_Prot<2>, 6, CSeqFeatData::e_Prot, "Prot", "mat_peptide", "mat_peptide" },
    { s_Prot<3>, 7, CSeqFeatData::e_Prot, "Prot", "sig_peptide", "sig_peptide" },
    { s_Prot<4>, 8, CSeqFeatData::e_Prot, "Prot", "transit_peptide", "transit_peptide" },
    { s_Prot<5>, 105, CSeqFeatData::e_Prot, "Prot", "propeptide", "propeptide" },
    { s_Rna<1>, 9, CSeqFeatData::e_Rna, "precursor_RNA", "precursor_RNA", "precursor_RNA" },
    { s_Rna<2>, 10, CSeqFeatData::e_Rna, "mRNA", "mRNA", "mRNA" },
    { s_Rna<3>, 11, CSeqFeatData::e_Rna, "tRNA", "tRNA", "tRNA" },
    { s_Rna<4>, 12, CSeqFeatData::e_Rna, "rRNA", "rRNA", "rRNA" },
    { s_Rna<5>, 13, CSeqFeatData::e_Rna, "snRNA", "snRNA", "snRNA" },
    { s_Rna<6>, 14, CSeqFeatData::e_Rna, "scRNA", "scRNA", "scRNA" },
    { s_Rna<7>, 15, CSeqFeatData::e_Rna, "snoRNA", "snoRNA", "snoRNA" },
    { s_Rna<8>, 95, CSeqFeatData::e_Rna, "ncRNA", "ncRNA", "ncRNA" },
    { s_Rna<9>, 96, CSeqFeatData::e_Rna, "tmRNA", "tmRNA", "tmRNA" },
    { s_Rna<255>, 16, CSeqFeatData::e_Rna, "RNA", "misc_RNA", "misc_RNA" },
    { s_Rna<10>, 16, CSeqFeatData::e_Rna, "misc_RNA", "misc_RNA", "misc_RNA" },
    { s_RnaNamed<0, kNcRNA>, 95, CSeqFeatData::e_Rna, "ncRNA", "misc_RNA", "ncRNA" },
    { s_RnaNamed<255, kTmRNA>, 96, CSeqFeatData::e_Rna, "tmRNA", "misc_RNA", "tmRNA" },
    { s_RnaNamed<0, kOther>, 16, CSeqFeatData::e_Rna, "misc_RNA", "misc_RNA", "misc_RNA" },
    { 0, 17, CSeqFeatData::e_Pub, "Cit", "misc_feature", "REFERENCE" },
    { 0, 18, CSeqFeatData::e_Seq, "Xref", "misc_feature", "Xref" },
    { s_Imp, 19, CSeqFeatData::e_Imp, "import", "import", "" },
    { s_Imp, 20, CSeqFeatData::e_Imp, "allele", "allele", "" },
    { s_Imp, 21, CSeqFeatData::e_Imp, "attenuator", "attenuator", "attenuator" },
    { s_Imp, 22, CSeqFeatData::e_Imp, "C_region", "C_region", "C_region" },
    { s_Imp, 23, CSeqFeatData::e_Imp, "CAAT_signal", "CAAT_signal", "CAAT_signal" },
    { s_Imp, 24, CSeqFeatData::e_Imp, "Imp_CDS", "Imp_CDS", "" },
    { s_Imp, 25, CSeqFeatData::e_Imp, "conflict", "conflict", "conflict" },
    { s_Imp, 26, CSeqFeatData::e_Imp, "D-loop", "D-loop", "D-loop" },
    { s_Imp, 27, CSeqFeatData::e_Imp, "D_segment", "D_segment", "D_segment" },
    { s_Imp, 28, CSeqFeatData::e_Imp, "enhancer", "enhancer", "enhancer" },
    { s_Imp, 29, CSeqFeatData::e_Imp, "exon", "exon", "exon" },
    { s_Imp, 31, CSeqFeatData::e_Imp, "GC_signal", "GC_signal", "GC_signal" },
    { s_Imp, 32, CSeqFeatData::e_Imp, "iDNA", "iDNA", "iDNA" },
    { s_Imp, 33, CSeqFeatData::e_Imp, "intron", "intron", "intron" },
    { s_Imp, 34, CSeqFeatData::e_Imp, "J_segment", "J_segment", "J_segment" },
    { s_Imp, 35, CSeqFeatData::e_Imp, "LTR", "LTR", "LTR" },
    { s_Imp, 36, CSeqFeatData::e_Imp, "mat_peptide", "mat_peptide", "mat_peptide_nt" },
    { s_Imp, 37, CSeqFeatData::e_Imp, "misc_binding", "misc_binding", "misc_binding" },
    { s_Imp, 38, CSeqFeatData::e_Imp, "misc_difference", "misc_difference", "misc_difference" },
    { s_Imp, 39, CSeqFeatData::e_Imp, "misc_feature", "misc_feature", "misc_feature" },
    { s_Imp, 40, CSeqFeatData::e_Imp, "misc_recomb", "misc_recomb", "misc_recomb" },
    { s_Imp, 41, CSeqFeatData::e_Imp, "misc_RNA", "misc_RNA", "" },
    { s_Imp, 42, CSeqFeatData::e_Imp, "misc_signal", "misc_signal", "misc_signal" },
    { s_Imp, 43, CSeqFeatData::e_Imp, "misc_structure", "misc_structure", "misc_structure" },
    { s_Imp, 44, CSeqFeatData::e_Imp, "modified_base", "modified_base", "modified_base" },
    { s_Imp, 45, CSeqFeatData::e_Imp, "mutation", "mutation", "" },
    { s_Imp, 46, CSeqFeatData::e_Imp, "N_region", "N_region", "N_region" },
    { s_Imp, 47, CSeqFeatData::e_Imp, "old_sequence", "old_sequence", "old_sequence" },
    { s_Imp, 48, CSeqFeatData::e_Imp, "polyA_signal", "polyA_signal", "polyA_signal" },
    { s_Imp, 49, CSeqFeatData::e_Imp, "polyA_site", "polyA_site", "polyA_site" },
    { s_Imp, 50, CSeqFeatData::e_Imp, "precursor_RNA", "precursor_RNA", "" },
    { s_Imp, 51, CSeqFeatData::e_Imp, "prim_transcript", "prim_transcript", "prim_transcript" },
    { s_Imp, 52, CSeqFeatData::e_Imp, "primer_bind", "primer_bind", "primer_bind" },
    { s_Imp, 53, CSeqFeatData::e_Imp, "promoter", "promoter", "promoter" },
    { s_Imp, 54, CSeqFeatData::e_Imp, "protein_bind", "protein_bind", "protein_bind" },
    { s_Imp, 55, CSeqFeatData::e_Imp, "RBS", "RBS", "RBS" },
    { s_Imp, 56, CSeqFeatData::e_Imp, "repeat_region", "repeat_region", "repeat_region" },
    { s_Imp, 57, CSeqFeatData::e_Imp, "repeat_unit", "repeat_unit", "repeat_unit" },
    { s_Imp, 58, CSeqFeatData::e_Imp, "rep_origin", "rep_origin", "rep_origin" },
    { s_Imp, 59, CSeqFeatData::e_Imp, "S_region", "S_region", "S_region" },
    { s_Imp, 60, CSeqFeatData::e_Imp, "satellite", "satellite", "satellite" },
    { s_Imp, 61, CSeqFeatData::e_Imp, "sig_peptide", "sig_peptide", "sig_peptide_nt" },
    { s_Imp, 62, CSeqFeatData::e_Imp, "source", "source", "" },
    { s_Imp, 63, CSeqFeatData::e_Imp, "stem_loop", "stem_loop", "stem_loop" },
    { s_Imp, 64, CSeqFeatData::e_Imp, "STS", "STS", "STS" },
    { s_Imp, 65, CSeqFeatData::e_Imp, "TATA_signal", "TATA_signal", "TATA_signal" },
    { s_Imp, 66, CSeqFeatData::e_Imp, "terminator", "terminator", "terminator" },
    { s_Imp, 67, CSeqFeatData::e_Imp, "transit_peptide", "transit_peptide", "transit_peptide_nt" },
    { s_Imp, 68, CSeqFeatData::e_Imp, "unsure", "unsure", "unsure" },
    { s_Imp, 69, CSeqFeatData::e_Imp, "V_region", "V_region", "V_region" },
    { s_Imp, 70, CSeqFeatData::e_Imp, "V_segment", "V_segment", "V_segment" },
    { s_Imp, 71, CSeqFeatData::e_Imp, "variation", "variation", "variation" },
    { s_Imp, 72, CSeqFeatData::e_Imp, "virion", "virion", "virion" },
    { s_Imp, 73, CSeqFeatData::e_Imp, "3'clip", "3'clip", "3'clip" },
    { s_Imp, 74, CSeqFeatData::e_Imp, "3'UTR", "3'UTR", "3'UTR" },
    { s_Imp, 75, CSeqFeatData::e_Imp, "5'clip", "5'clip", "5'clip" },
    { s_Imp, 76, CSeqFeatData::e_Imp, "5'UTR", "5'UTR", "5'UTR" },
    { s_Imp, 77, CSeqFeatData::e_Imp, "-10_signal", "-10_signal", "-10_signal" },
    { s_Imp, 78, CSeqFeatData::e_Imp, "-35_signal", "-35_signal", "-35_signal" },
    { s_Imp, 79, CSeqFeatData::e_Imp, "gap", "gap", "gap" },
    { s_Imp, 80, CSeqFeatData::e_Imp, "operon", "operon", "operon" },
    { s_Imp, 81, CSeqFeatData::e_Imp, "oriT", "oriT", "oriT" },
    { s_Imp, 82, CSeqFeatData::e_Imp, "site_ref", "site_ref", "Site-ref" },
    { s_Imp, 99, CSeqFeatData::e_Imp, "mobile_element", "mobile_element", "mobile_element" },
    { s_Imp, 100, CSeqFeatData::e_Imp, "centromere", "centromere", "centromere" },
    { s_Imp, 101, CSeqFeatData::e_Imp, "telomere", "telomere", "telomere" },
    { s_Imp, 102, CSeqFeatData::e_Imp, "assembly_gap", "assembly_gap", "assembly_gap" },
    { s_Imp, 103, CSeqFeatData::e_Imp, "regulatory", "regulatory", "regulatory" },
    { s_Imp, 104, CSeqFeatData::e_Imp, "propeptide", "propeptide", "propeptide_nt" },
    { 0, 83, CSeqFeatData::e_Region, "Region", "misc_feature", "Region" },
    { 0, 84, CSeqFeatData::e_Comment, "Comment", "misc_feature", "Comment" },
    { 0, 85, CSeqFeatData::e_Bond, "Bond", "misc_feature", "Bond" },
    { s_Site<CSeqFeatData::eSite_binding>, 86, CSeqFeatData::e_Site, "Site", "misc_binding", "Site" },
    { s_Site<CSeqFeatData::eSite_metal_binding>, 86, CSeqFeatData::e_Site, "Site", "misc_binding", "Site" },
    { s_Site<CSeqFeatData::eSite_lipid_binding>, 86, CSeqFeatData::e_Site, "Site", "misc_binding", "Site" },
    { s_Site<CSeqFeatData::eSite_np_binding>, 86, CSeqFeatData::e_Site, "Site", "protein_bind", "Site" },
    { s_Site<CSeqFeatData::eSite_dna_binding>, 86, CSeqFeatData::e_Site, "Site", "primer_bind", "Site" },
    { s_Site<CSeqFeatData::eSite_signal_peptide>, 86, CSeqFeatData::e_Site, "Site", "sig_peptide", "Site" },
    { s_Site<CSeqFeatData::eSite_transit_peptide>, 86, CSeqFeatData::e_Site, "Site", "transit_peptide", "Site" },
    { s_Site<CSeqFeatData::eSite_active>, 86, CSeqFeatData::e_Site, "Site", "misc_feature", "Site" },
    { s_Site<CSeqFeatData::eSite_other>, 86, CSeqFeatData::e_Site, "Site", "misc_feature", "Site" },
    { 0, 87, CSeqFeatData::e_Rsite, "Rsite", "misc_feature", "Rsite" },
    { 0, 88, CSeqFeatData::e_User, "User", "misc_feature", "User" },
    { 0, 89, CSeqFeatData::e_Txinit, "TxInit", "promoter", "TxInit" },
    { 0, 90, CSeqFeatData::e_Num, "Num", "misc_feature", "Num" },
    { 0, 91, CSeqFeatData::e_Psec_str, "SecStr", "SecStr", "SecStr" },
    { 0, 92, CSeqFeatData::e_Non_std_residue, "NonStdRes", "misc_feature", "NonStdRes" },
    { 0, 93, CSeqFeatData::e_Het, "Het", "Het", "Het" },
    { 0, 94, CSeqFeatData::e_Biosrc, "Src", "source", "source" },
    { 0, 97, CSeqFeatData::e_Clone, "CloneRef", "misc_feature", "CloneRef" },
    { 0, 98, CSeqFeatData::e_Variation, "Variation", "variation", "VariationRef" },
};

} // namespace

TEST(FeatureSubtypes, EveryDataKindItsSubtypeKeysAndName)
{
    std::set<int> seen;
    for (const SCase& c : kCases) {
        CSeqFeatData data;
        // A null maker means that selecting the variant empty is enough. The row for e_not_set
        // does not even do that: its data stays as constructed.
        if (c.make) {
            c.make(data, c.full);
        } else if (c.type != CSeqFeatData::e_not_set) {
            data.Select(c.type);
        }
        SCOPED_TRACE(std::string(c.full) + " " + std::to_string(c.subtype));
        CSeqFeatData::ESubtype subtype = data.GetSubtype();
        EXPECT_EQ(int(subtype), c.subtype);
        EXPECT_EQ(data.GetKey(), c.full);
        EXPECT_EQ(data.GetKey(CSeqFeatData::eVocabulary_full), c.full);
        EXPECT_EQ(data.GetKey(CSeqFeatData::eVocabulary_velbrin), c.velbrin);
        EXPECT_EQ(CSeqFeatData::GetTypeFromSubtype(subtype), c.type);
        EXPECT_EQ(CSeqFeatData::SubtypeValueToName(subtype), c.name);
        // Going back from the name must give the same number, so two subtypes can't share a name.
        if (*c.name) {
            EXPECT_EQ(int(CSeqFeatData::SubtypeNameToValue(c.name)), c.subtype);
        }
        seen.insert(c.subtype);
    }
    // every subtype but the unused 30 is produced by some data
    for (int s = 0; s < CSeqFeatData::eSubtype_max; ++s) {
        // A set counts a number as 0 or 1, so a subtype with several rows passes and one without a
        // row fails here.
        EXPECT_EQ(seen.count(s), s == 30 ? 0u : 1u) << s;
    }
}

TEST(FeatureSubtypes, ImportKeysAreExact)
{
    // the key's case matters; an unknown key keeps its text in both keys
    const struct { const char* key; int subtype; } cases[] = {
        { "mat_peptide", CSeqFeatData::eSubtype_mat_peptide_nt },
        { "Mat_peptide", CSeqFeatData::eSubtype_imp },
        { "misc_feature ", CSeqFeatData::eSubtype_imp },
        { "", CSeqFeatData::eSubtype_imp },
        { "CDS", CSeqFeatData::eSubtype_imp },
    };
    // The CDS row shows that import data stays import data: the key is that of a coding region,
    // yet the subtype is eSubtype_imp and not eSubtype_cdregion. The blank at the end of the third
    // key is not trimmed.
    for (const auto& c : cases) {
        CSeqFeatData data;
        data.SetImp().SetKey(c.key);
        EXPECT_EQ(int(data.GetSubtype()), c.subtype) << c.key;
        EXPECT_EQ(data.GetKey(), c.key);
        EXPECT_EQ(data.GetKey(CSeqFeatData::eVocabulary_velbrin), c.key);
    }
}

TEST(FeatureSubtypes, ClassificationIsCachedUntilTheDataChanges)
{
    CSeqFeatData data;
    // A question may leave a cached answer behind, so the next one is right only if the change
    // between them dropped it. The second key is set through SetImp on a variant that is already
    // chosen, and that call must clear the cache as well.
    EXPECT_EQ(data.GetSubtype(), CSeqFeatData::eSubtype_bad);
    data.SetImp().SetKey("exon");
    EXPECT_EQ(data.GetSubtype(), CSeqFeatData::eSubtype_exon);
    data.SetImp().SetKey("intron");
    EXPECT_EQ(data.GetSubtype(), CSeqFeatData::eSubtype_intron);
    EXPECT_EQ(data.GetKey(), "intron");

    CSeqFeatData gene;
    gene.SetGene();
    // Assign and Reset replace the data without a variant setter, so they have to clear the cache
    // too.
    data.Assign(gene);
    EXPECT_EQ(data.GetSubtype(), CSeqFeatData::eSubtype_gene);
    data.Reset();
    EXPECT_EQ(data.GetSubtype(), CSeqFeatData::eSubtype_bad);
}

TEST(FeatureSubtypes, UnsetMandatoryMembersThrowAndLeaveNothingCached)
{
    CSeqFeatData rna;
    rna.SetRna();
    // The reference is kept so that the type can be set later without passing through the data,
    // where a setter would clear the cache. If the failed request had cached an answer,
    // eSubtype_tRNA could not come back below.
    CRNA_ref& ref = rna.SetRna();
    ref.ResetType();
    EXPECT_THROW(rna.GetSubtype(), CUnassignedMember);
    ref.SetType(CRNA_ref::eType_tRNA);
    EXPECT_EQ(rna.GetSubtype(), CSeqFeatData::eSubtype_tRNA);

    CSeqFeatData imp;
    CImp_feat& feat = imp.SetImp();
    // GetKey depends on the key in the same way: it throws while the key is unset, and picks up
    // gap once that is set through the kept reference.
    EXPECT_THROW(imp.GetKey(), CUnassignedMember);
    feat.SetKey("gap");
    EXPECT_EQ(imp.GetSubtype(), CSeqFeatData::eSubtype_gap);
}

TEST(FeatureSubtypes, ConcurrentFirstRequestsAgree)
{
    CSeqFeatData data;
    // Nothing is asked before the threads start, so the first requests meet an empty cache and may
    // overlap while working out the answer.
    data.SetRna().SetType(CRNA_ref::eType_other);
    std::vector<std::thread> threads;
    std::vector<std::string> keys(8);
    for (size_t i = 0; i < keys.size(); ++i) {
        // The index is captured by value because the loop changes it. The strings were created
        // beforehand, so they stay in place and the threads write to separate ones.
        threads.emplace_back([&data, &keys, i] { keys[i] = data.GetKey(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const std::string& key : keys) {
        EXPECT_EQ(key, "RNA");
    }
}

// A name can change on the way there and back: pre_RNA gives 9, but 9 gives precursor_RNA.
TEST(FeatureSubtypes, NamesBothWays)
{
    const struct { const char* name; int subtype; } to_value[] = {
        { "source", 94 }, { "mat_peptide", 6 }, { "misc_RNA", 16 },
        { "cds", 3 }, { "SITE", 86 }, { "pre_RNA", 9 }, { "REFERENCE", 17 },
        { "site_ref", 0 }, { "import", 0 }, { "", 0 }, { "ncRNA ", 0 },
    };
    // Names are found without regard to case, as cds and SITE show, but must otherwise match in
    // full. Where import and other features share a key, the plain name goes to the other side:
    // mat_peptide is 6, not 36, and source is 94, not 62. An import key need not be a name:
    // site_ref gives 0 because subtype 82 is named Site-ref.
    for (const auto& c : to_value) {
        EXPECT_EQ(int(CSeqFeatData::SubtypeNameToValue(c.name)), c.subtype) << c.name;
    }
    // the later name of a subtype wins; subtypes without a name give ""
    EXPECT_EQ(CSeqFeatData::SubtypeValueToName(CSeqFeatData::eSubtype_pre_RNA), "precursor_RNA");
    EXPECT_EQ(CSeqFeatData::SubtypeValueToName(CSeqFeatData::eSubtype_pub), "REFERENCE");
    EXPECT_EQ(CSeqFeatData::SubtypeValueToName(CSeqFeatData::eSubtype_biosrc), "source");
    // The numbers up to 62 are subtypes without a name or the unused 30; 106, 200 and 255 lie past
    // those that data can produce.
    for (int s : { 0, 2, 19, 20, 24, 30, 41, 45, 50, 62, 106, 200, 255 }) {
        EXPECT_EQ(CSeqFeatData::SubtypeValueToName(CSeqFeatData::ESubtype(s)), "") << s;
    }
}

TEST(FeatureSubtypes, VariantOfSubtypesOutsideTheEnumeration)
{
    // No data produces 30, but it lies among the import subtypes and is answered like its
    // neighbours 29 and 31.
    EXPECT_EQ(CSeqFeatData::GetTypeFromSubtype(CSeqFeatData::ESubtype(30)), CSeqFeatData::e_Imp);
    for (int s : { 0, 106, 150, 254, 255 }) {
        EXPECT_EQ(CSeqFeatData::GetTypeFromSubtype(CSeqFeatData::ESubtype(s)),
                  CSeqFeatData::e_not_set) << s;
    }
}

TEST(FeatureSubtypes, ImportKeysToTheirCanonicalSpelling)
{
    const struct { const char* key; bool changed; const char* after; } cases[] = {
        { "Virion", true, "misc_feature" },
        { "import", true, "misc_feature" },
        { "MUTATION", true, "variation" },
        { "allele", true, "variation" },
        { "Repeat_Unit", true, "repeat_region" },
        { "misc_bind", true, "misc_binding" },
        { "Exon", true, "exon" },
        { "3'utr", true, "3'UTR" },
        { "exon", false, "exon" },
        { "CDS", false, "CDS" },
        { "", false, "" },
    };
    // The key is changed in place, so a copy is passed. The result can be more than a respelling:
    // Exon becomes exon, but Virion becomes misc_feature and Repeat_Unit becomes repeat_region.
    // True means that the text changed; a key already in its final form, like exon, gives false.
    for (const auto& c : cases) {
        std::string key = c.key;
        EXPECT_EQ(CSeqFeatData::FixImportKey(key), c.changed) << c.key;
        EXPECT_EQ(key, c.after);
    }
}

TEST(FeatureSubtypes, FixedSubtypeSets)
{
    typedef CSeqFeatData D;
    std::vector<int> gene, discouraged, regulatory, strand_both, adjacent;
    std::vector<int> by_location[4];
    // Numbers are collected in rising order, so the expected lists must be sorted. Running to 255
    // also fixes the answers for numbers that no data produces.
    for (int s = 0; s < 256; ++s) {
        D::ESubtype st = D::ESubtype(s);
        if (D::CanHaveGene(st)) gene.push_back(s);
        if (D::IsDiscouragedSubtype(st)) discouraged.push_back(s);
        if (D::IsRegulatory(st)) regulatory.push_back(s);
        if (D::AllowStrandBoth(st)) strand_both.push_back(s);
        if (D::AllowAdjacentIntervals(st)) adjacent.push_back(s);
        // The two questions are exact opposites over the whole range, so a change to the answer of
        // one needs the other changed with it.
        EXPECT_NE(D::AllowAdjacentIntervals(st), D::RequireLocationIntervalsInBiologicalOrder(st));
        // The answer is used as an index, so the location kinds must stay within 0 to 3; a fifth
        // kind needs a longer array.
        by_location[D::AllowedFeatureLocation(st)].push_back(s);
    }
    EXPECT_EQ(gene, (std::vector<int>{ 3, 10, 11, 12, 16, 95, 96 }));
    EXPECT_EQ(discouraged, (std::vector<int>{ 13, 14, 15, 20, 21, 23, 25, 28, 31, 35, 37, 45,
                                              48, 53, 55, 57, 60, 65, 66, 72, 77, 78, 82 }));
    // Of these 13 subtypes, all but 42 are also in the discouraged list above, so a change to one
    // list calls for a look at the other.
    EXPECT_EQ(regulatory, (std::vector<int>{ 21, 23, 28, 31, 35, 42, 48, 53, 55, 65, 66,
                                             77, 78 }));
    EXPECT_EQ(strand_both, (std::vector<int>{ 35, 37, 38, 39, 40, 43, 54, 56, 58, 59, 71,
                                              99, 100, 101, 102, 103 }));
    EXPECT_EQ(adjacent, (std::vector<int>{ 17, 40, 52, 93 }));
    EXPECT_EQ(by_location[D::eLocationAllowed_Any], (std::vector<int>{ 17, 83, 86 }));
    // Invalid covers these three numbers, not everything unknown: 150 or 200 falls to the
    // nucleotide kind.
    EXPECT_EQ(by_location[D::eLocationAllowed_Invalid], (std::vector<int>{ 0, 106, 255 }));
    EXPECT_EQ(by_location[D::eLocationAllowed_ProtOnly],
              (std::vector<int>{ 4, 5, 6, 7, 8, 85, 91, 105 }));
    // 14 is the size of the other three lists together, 3 + 3 + 8, so the four kinds cover the 256
    // numbers and 242 are left for this one.
    EXPECT_EQ(by_location[D::eLocationAllowed_NucOnly].size(), 256u - 14u);
}
