/*
 * Classifies sequence feature data: it derives a subtype and two key spellings from the chosen
 * variant and its contents, and answers questions about subtypes. x_InitFeatDataInfo does the
 * work, picking a sorted table by variant, and stores the result in the object under a mutex
 * shared by all objects; GetSubtype and GetKey read from such a record. The static methods need no
 * object: some look up name and variant tables, others encode per-subtype rules in switches.
 * Binary searches over the tables depend on their order, so a row in the wrong place may not be
 * found.
 */
#include <objects/seqfeat/SeqFeatData.hpp>
#include "import_keys.hpp"
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/RNA_ref.hpp>

#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {
namespace objects {

namespace {

/// One row of a classification table: a key of the data and what it gives.
struct SInfoRow {
    // What the key means depends on the table: a variant number, a protein processing state, a
    // site kind or an RNA type. Being a plain int lets s_FindRow serve them all.
    int                    m_Key;
    CSeqFeatData::ESubtype m_Subtype;
    // The two spellings GetKey chooses between by vocabulary. In the tables both point to string
    // literals, so a copy of the pointer stays valid for the life of the program.
    const char*            m_FullKey;
    const char*            m_VelbrinKey;
};

// Each table is sorted by its key for the binary search.
const SInfoRow kVariantTable[] = {
    { CSeqFeatData::e_Gene, CSeqFeatData::eSubtype_gene, "Gene", "gene" },
    { CSeqFeatData::e_Org, CSeqFeatData::eSubtype_org, "Org", "source" },
    { CSeqFeatData::e_Cdregion, CSeqFeatData::eSubtype_cdregion, "CDS", "CDS" },
    { CSeqFeatData::e_Pub, CSeqFeatData::eSubtype_pub, "Cit", "misc_feature" },
    { CSeqFeatData::e_Seq, CSeqFeatData::eSubtype_seq, "Xref", "misc_feature" },
    { CSeqFeatData::e_Region, CSeqFeatData::eSubtype_region, "Region", "misc_feature" },
    { CSeqFeatData::e_Comment, CSeqFeatData::eSubtype_comment, "Comment", "misc_feature" },
    { CSeqFeatData::e_Bond, CSeqFeatData::eSubtype_bond, "Bond", "misc_feature" },
    { CSeqFeatData::e_Rsite, CSeqFeatData::eSubtype_rsite, "Rsite", "misc_feature" },
    { CSeqFeatData::e_User, CSeqFeatData::eSubtype_user, "User", "misc_feature" },
    { CSeqFeatData::e_Txinit, CSeqFeatData::eSubtype_txinit, "TxInit", "promoter" },
    { CSeqFeatData::e_Num, CSeqFeatData::eSubtype_num, "Num", "misc_feature" },
    { CSeqFeatData::e_Psec_str, CSeqFeatData::eSubtype_psec_str, "SecStr", "SecStr" },
    { CSeqFeatData::e_Non_std_residue, CSeqFeatData::eSubtype_non_std_residue, "NonStdRes",
      "misc_feature" },
    { CSeqFeatData::e_Het, CSeqFeatData::eSubtype_het, "Het", "Het" },
    { CSeqFeatData::e_Biosrc, CSeqFeatData::eSubtype_biosrc, "Src", "source" },
    { CSeqFeatData::e_Clone, CSeqFeatData::eSubtype_clone, "CloneRef", "misc_feature" },
    { CSeqFeatData::e_Variation, CSeqFeatData::eSubtype_variation_ref, "Variation",
      "variation" },
};

// The rows share the full key "Prot" and differ in subtype and Velbrin key. A processing state
// with no row is handled in x_InitFeatDataInfo as eSubtype_prot with the Velbrin key "Protein".
const SInfoRow kProtTable[] = {
    { CProt_ref::eProcessed_preprotein, CSeqFeatData::eSubtype_proprotein, "Prot", "proprotein" },
    { CProt_ref::eProcessed_mature, CSeqFeatData::eSubtype_mat_peptide, "Prot", "mat_peptide" },
    { CProt_ref::eProcessed_signal_peptide, CSeqFeatData::eSubtype_sig_peptide, "Prot",
      "sig_peptide" },
    { CProt_ref::eProcessed_transit_peptide, CSeqFeatData::eSubtype_transit_peptide, "Prot",
      "transit_peptide" },
    { CProt_ref::eProcessed_propeptide, CSeqFeatData::eSubtype_propeptide, "Prot", "propeptide" },
};

// The rows differ only in site kind and Velbrin key. A site kind left out here still gets
// eSubtype_site and "Site", but keeps the default Velbrin key "misc_feature".
const SInfoRow kSiteTable[] = {
    { CSeqFeatData::eSite_binding, CSeqFeatData::eSubtype_site, "Site", "misc_binding" },
    { CSeqFeatData::eSite_metal_binding, CSeqFeatData::eSubtype_site, "Site", "misc_binding" },
    { CSeqFeatData::eSite_lipid_binding, CSeqFeatData::eSubtype_site, "Site", "misc_binding" },
    { CSeqFeatData::eSite_np_binding, CSeqFeatData::eSubtype_site, "Site", "protein_bind" },
    { CSeqFeatData::eSite_dna_binding, CSeqFeatData::eSubtype_site, "Site", "primer_bind" },
    { CSeqFeatData::eSite_signal_peptide, CSeqFeatData::eSubtype_site, "Site", "sig_peptide" },
    { CSeqFeatData::eSite_transit_peptide, CSeqFeatData::eSubtype_site, "Site",
      "transit_peptide" },
};

// eType_miscRNA and eType_other have no row, which sends them to the fallback in
// x_InitFeatDataInfo, where the extension name can still decide the subtype. A type added here no
// longer has its name looked at.
const SInfoRow kRnaTable[] = {
    { CRNA_ref::eType_premsg, CSeqFeatData::eSubtype_pre_RNA, "precursor_RNA", "precursor_RNA" },
    { CRNA_ref::eType_mRNA, CSeqFeatData::eSubtype_mRNA, "mRNA", "mRNA" },
    { CRNA_ref::eType_tRNA, CSeqFeatData::eSubtype_tRNA, "tRNA", "tRNA" },
    { CRNA_ref::eType_rRNA, CSeqFeatData::eSubtype_rRNA, "rRNA", "rRNA" },
    { CRNA_ref::eType_snRNA, CSeqFeatData::eSubtype_snRNA, "snRNA", "snRNA" },
    { CRNA_ref::eType_scRNA, CSeqFeatData::eSubtype_scRNA, "scRNA", "scRNA" },
    { CRNA_ref::eType_snoRNA, CSeqFeatData::eSubtype_snoRNA, "snoRNA", "snoRNA" },
    { CRNA_ref::eType_ncRNA, CSeqFeatData::eSubtype_ncRNA, "ncRNA", "ncRNA" },
    { CRNA_ref::eType_tmRNA, CSeqFeatData::eSubtype_tmRNA, "tmRNA", "tmRNA" },
};

// Returns the row whose key equals the one asked for, or null if there is none. N is deduced from
// the array, so the search bound follows the table as rows are added. lower_bound stops at the
// first row not below the key, which may be a larger one, hence the equality check.
template<size_t N>
const SInfoRow* s_FindRow(const SInfoRow (&table)[N], int key)
{
    const SInfoRow* end = table + N;
    const SInfoRow* it = std::lower_bound(table, end, key,
        [](const SInfoRow& row, int k) { return row.m_Key < k; });
    return it != end && it->m_Key == key ? it : 0;
}

// The same struct under another name, so that s_FindKey can search both name tables.
typedef SImpKey SSubtypeName;

// Both sorted byte-wise by their text.
const SImpKey kImpKeys[] = {
    { "-10_signal", CSeqFeatData::eSubtype_10_signal },
    { "-35_signal", CSeqFeatData::eSubtype_35_signal },
    { "3'UTR", CSeqFeatData::eSubtype_3UTR },
    { "3'clip", CSeqFeatData::eSubtype_3clip },
    { "5'UTR", CSeqFeatData::eSubtype_5UTR },
    { "5'clip", CSeqFeatData::eSubtype_5clip },
    { "CAAT_signal", CSeqFeatData::eSubtype_CAAT_signal },
    { "C_region", CSeqFeatData::eSubtype_C_region },
    { "D-loop", CSeqFeatData::eSubtype_D_loop },
    { "D_segment", CSeqFeatData::eSubtype_D_segment },
    { "GC_signal", CSeqFeatData::eSubtype_GC_signal },
    { "Imp_CDS", CSeqFeatData::eSubtype_Imp_CDS },
    { "J_segment", CSeqFeatData::eSubtype_J_segment },
    { "LTR", CSeqFeatData::eSubtype_LTR },
    { "N_region", CSeqFeatData::eSubtype_N_region },
    { "RBS", CSeqFeatData::eSubtype_RBS },
    { "STS", CSeqFeatData::eSubtype_STS },
    { "S_region", CSeqFeatData::eSubtype_S_region },
    { "TATA_signal", CSeqFeatData::eSubtype_TATA_signal },
    { "V_region", CSeqFeatData::eSubtype_V_region },
    { "V_segment", CSeqFeatData::eSubtype_V_segment },
    { "allele", CSeqFeatData::eSubtype_allele },
    { "assembly_gap", CSeqFeatData::eSubtype_assembly_gap },
    { "attenuator", CSeqFeatData::eSubtype_attenuator },
    { "centromere", CSeqFeatData::eSubtype_centromere },
    { "conflict", CSeqFeatData::eSubtype_conflict },
    { "enhancer", CSeqFeatData::eSubtype_enhancer },
    { "exon", CSeqFeatData::eSubtype_exon },
    { "gap", CSeqFeatData::eSubtype_gap },
    { "iDNA", CSeqFeatData::eSubtype_iDNA },
    { "import", CSeqFeatData::eSubtype_imp },
    { "intron", CSeqFeatData::eSubtype_intron },
    { "mat_peptide", CSeqFeatData::eSubtype_mat_peptide_nt },
    { "misc_RNA", CSeqFeatData::eSubtype_misc_RNA },
    { "misc_binding", CSeqFeatData::eSubtype_misc_binding },
    { "misc_difference", CSeqFeatData::eSubtype_misc_difference },
    { "misc_feature", CSeqFeatData::eSubtype_misc_feature },
    { "misc_recomb", CSeqFeatData::eSubtype_misc_recomb },
    { "misc_signal", CSeqFeatData::eSubtype_misc_signal },
    { "misc_structure", CSeqFeatData::eSubtype_misc_structure },
    { "mobile_element", CSeqFeatData::eSubtype_mobile_element },
    { "modified_base", CSeqFeatData::eSubtype_modified_base },
    { "mutation", CSeqFeatData::eSubtype_mutation },
    { "old_sequence", CSeqFeatData::eSubtype_old_sequence },
    { "operon", CSeqFeatData::eSubtype_operon },
    { "oriT", CSeqFeatData::eSubtype_oriT },
    { "polyA_signal", CSeqFeatData::eSubtype_polyA_signal },
    { "polyA_site", CSeqFeatData::eSubtype_polyA_site },
    { "precursor_RNA", CSeqFeatData::eSubtype_precursor_RNA },
    { "prim_transcript", CSeqFeatData::eSubtype_prim_transcript },
    { "primer_bind", CSeqFeatData::eSubtype_primer_bind },
    { "promoter", CSeqFeatData::eSubtype_promoter },
    { "propeptide", CSeqFeatData::eSubtype_propeptide_nt },
    { "protein_bind", CSeqFeatData::eSubtype_protein_bind },
    { "regulatory", CSeqFeatData::eSubtype_regulatory },
    { "rep_origin", CSeqFeatData::eSubtype_rep_origin },
    { "repeat_region", CSeqFeatData::eSubtype_repeat_region },
    { "repeat_unit", CSeqFeatData::eSubtype_repeat_unit },
    { "satellite", CSeqFeatData::eSubtype_satellite },
    { "sig_peptide", CSeqFeatData::eSubtype_sig_peptide_nt },
    { "site_ref", CSeqFeatData::eSubtype_site_ref },
    { "source", CSeqFeatData::eSubtype_source },
    { "stem_loop", CSeqFeatData::eSubtype_stem_loop },
    { "telomere", CSeqFeatData::eSubtype_telomere },
    { "terminator", CSeqFeatData::eSubtype_terminator },
    { "transit_peptide", CSeqFeatData::eSubtype_transit_peptide_nt },
    { "unsure", CSeqFeatData::eSubtype_unsure },
    { "variation", CSeqFeatData::eSubtype_variation },
    { "virion", CSeqFeatData::eSubtype_virion },
};
// Names for subtypes, as opposed to the keys of import features above. The same text can mean
// different subtypes in the two: "mat_peptide" is eSubtype_mat_peptide here but
// eSubtype_mat_peptide_nt in kImpKeys, and "source" is eSubtype_biosrc here but eSubtype_source
// there. A subtype may have two rows, such as "Cit" and "REFERENCE" for eSubtype_pub; both are
// then accepted as input, and the lower row is the one SubtypeValueToName returns.
const SSubtypeName kSubtypeNames[] = {
    { "-10_signal", CSeqFeatData::eSubtype_10_signal },
    { "-35_signal", CSeqFeatData::eSubtype_35_signal },
    { "3'UTR", CSeqFeatData::eSubtype_3UTR },
    { "3'clip", CSeqFeatData::eSubtype_3clip },
    { "5'UTR", CSeqFeatData::eSubtype_5UTR },
    { "5'clip", CSeqFeatData::eSubtype_5clip },
    { "Bond", CSeqFeatData::eSubtype_bond },
    { "CAAT_signal", CSeqFeatData::eSubtype_CAAT_signal },
    { "CDS", CSeqFeatData::eSubtype_cdregion },
    { "C_region", CSeqFeatData::eSubtype_C_region },
    { "Cit", CSeqFeatData::eSubtype_pub },
    { "CloneRef", CSeqFeatData::eSubtype_clone },
    { "Comment", CSeqFeatData::eSubtype_comment },
    { "D-loop", CSeqFeatData::eSubtype_D_loop },
    { "D_segment", CSeqFeatData::eSubtype_D_segment },
    { "GC_signal", CSeqFeatData::eSubtype_GC_signal },
    { "Het", CSeqFeatData::eSubtype_het },
    { "J_segment", CSeqFeatData::eSubtype_J_segment },
    { "LTR", CSeqFeatData::eSubtype_LTR },
    { "N_region", CSeqFeatData::eSubtype_N_region },
    { "NonStdRes", CSeqFeatData::eSubtype_non_std_residue },
    { "Num", CSeqFeatData::eSubtype_num },
    { "Protein", CSeqFeatData::eSubtype_prot },
    { "RBS", CSeqFeatData::eSubtype_RBS },
    { "REFERENCE", CSeqFeatData::eSubtype_pub },
    { "Region", CSeqFeatData::eSubtype_region },
    { "Rsite", CSeqFeatData::eSubtype_rsite },
    { "STS", CSeqFeatData::eSubtype_STS },
    { "S_region", CSeqFeatData::eSubtype_S_region },
    { "SecStr", CSeqFeatData::eSubtype_psec_str },
    { "Site", CSeqFeatData::eSubtype_site },
    { "Site-ref", CSeqFeatData::eSubtype_site_ref },
    { "Src", CSeqFeatData::eSubtype_biosrc },
    { "TATA_signal", CSeqFeatData::eSubtype_TATA_signal },
    { "TxInit", CSeqFeatData::eSubtype_txinit },
    { "User", CSeqFeatData::eSubtype_user },
    { "V_region", CSeqFeatData::eSubtype_V_region },
    { "V_segment", CSeqFeatData::eSubtype_V_segment },
    { "VariationRef", CSeqFeatData::eSubtype_variation_ref },
    { "Xref", CSeqFeatData::eSubtype_seq },
    { "assembly_gap", CSeqFeatData::eSubtype_assembly_gap },
    { "attenuator", CSeqFeatData::eSubtype_attenuator },
    { "centromere", CSeqFeatData::eSubtype_centromere },
    { "conflict", CSeqFeatData::eSubtype_conflict },
    { "enhancer", CSeqFeatData::eSubtype_enhancer },
    { "exon", CSeqFeatData::eSubtype_exon },
    { "gap", CSeqFeatData::eSubtype_gap },
    { "gene", CSeqFeatData::eSubtype_gene },
    { "iDNA", CSeqFeatData::eSubtype_iDNA },
    { "intron", CSeqFeatData::eSubtype_intron },
    { "mRNA", CSeqFeatData::eSubtype_mRNA },
    { "mat_peptide", CSeqFeatData::eSubtype_mat_peptide },
    { "mat_peptide_nt", CSeqFeatData::eSubtype_mat_peptide_nt },
    { "misc_RNA", CSeqFeatData::eSubtype_otherRNA },
    { "misc_binding", CSeqFeatData::eSubtype_misc_binding },
    { "misc_difference", CSeqFeatData::eSubtype_misc_difference },
    { "misc_feature", CSeqFeatData::eSubtype_misc_feature },
    { "misc_recomb", CSeqFeatData::eSubtype_misc_recomb },
    { "misc_signal", CSeqFeatData::eSubtype_misc_signal },
    { "misc_structure", CSeqFeatData::eSubtype_misc_structure },
    { "mobile_element", CSeqFeatData::eSubtype_mobile_element },
    { "modified_base", CSeqFeatData::eSubtype_modified_base },
    { "ncRNA", CSeqFeatData::eSubtype_ncRNA },
    { "old_sequence", CSeqFeatData::eSubtype_old_sequence },
    { "operon", CSeqFeatData::eSubtype_operon },
    { "oriT", CSeqFeatData::eSubtype_oriT },
    { "polyA_signal", CSeqFeatData::eSubtype_polyA_signal },
    { "polyA_site", CSeqFeatData::eSubtype_polyA_site },
    { "pre_RNA", CSeqFeatData::eSubtype_pre_RNA },
    { "precursor_RNA", CSeqFeatData::eSubtype_pre_RNA },
    { "prim_transcript", CSeqFeatData::eSubtype_prim_transcript },
    { "primer_bind", CSeqFeatData::eSubtype_primer_bind },
    { "promoter", CSeqFeatData::eSubtype_promoter },
    { "propeptide", CSeqFeatData::eSubtype_propeptide },
    { "propeptide_nt", CSeqFeatData::eSubtype_propeptide_nt },
    { "proprotein", CSeqFeatData::eSubtype_proprotein },
    { "protein_bind", CSeqFeatData::eSubtype_protein_bind },
    { "rRNA", CSeqFeatData::eSubtype_rRNA },
    { "regulatory", CSeqFeatData::eSubtype_regulatory },
    { "rep_origin", CSeqFeatData::eSubtype_rep_origin },
    { "repeat_region", CSeqFeatData::eSubtype_repeat_region },
    { "repeat_unit", CSeqFeatData::eSubtype_repeat_unit },
    { "satellite", CSeqFeatData::eSubtype_satellite },
    { "scRNA", CSeqFeatData::eSubtype_scRNA },
    { "sig_peptide", CSeqFeatData::eSubtype_sig_peptide },
    { "sig_peptide_nt", CSeqFeatData::eSubtype_sig_peptide_nt },
    { "snRNA", CSeqFeatData::eSubtype_snRNA },
    { "snoRNA", CSeqFeatData::eSubtype_snoRNA },
    { "source", CSeqFeatData::eSubtype_biosrc },
    { "stem_loop", CSeqFeatData::eSubtype_stem_loop },
    { "tRNA", CSeqFeatData::eSubtype_tRNA },
    { "telomere", CSeqFeatData::eSubtype_telomere },
    { "terminator", CSeqFeatData::eSubtype_terminator },
    { "tmRNA", CSeqFeatData::eSubtype_tmRNA },
    { "transit_peptide", CSeqFeatData::eSubtype_transit_peptide },
    { "transit_peptide_nt", CSeqFeatData::eSubtype_transit_peptide_nt },
    { "unsure", CSeqFeatData::eSubtype_unsure },
    { "variation", CSeqFeatData::eSubtype_variation },
    { "virion", CSeqFeatData::eSubtype_virion },
};

// Matches exactly, letter case included. The rows must be in strcmp order, where capitals come
// before '_' and '_' before small letters: "CAAT_signal" precedes "C_region" because 'A' is 65 and
// '_' is 95. Sorting a table without regard to case would make the search miss entries.
template<size_t N>
const SImpKey* s_FindKey(const SImpKey (&table)[N], const char* key)
{
    const SImpKey* end = table + N;
    const SImpKey* it = std::lower_bound(table, end, key,
        [](const SImpKey& row, const char* k) { return std::strcmp(row.m_Key, k) < 0; });
    return it != end && std::strcmp(it->m_Key, key) == 0 ? it : 0;
}

// One mutex for all CSeqFeatData objects, so filling the cache of one object briefly blocks
// filling that of another.
DEFINE_STATIC_FAST_MUTEX(s_FeatDataInfoMutex);

/// The variant of each subtype, built once at compile time.
struct SSubtypeVariants {
    // Indexed by subtype value and holding an E_Choice narrowed to a byte; the size must match the
    // bound tested in GetTypeFromSubtype.
    Uint1 m_Choice[256];
    constexpr SSubtypeVariants(void) : m_Choice()
    {
        typedef CSeqFeatData D;
        // Starts with no variant everywhere, so a subtype that no line below covers reads as
        // e_not_set.
        for (int s = 0; s < 256; ++s) {
            m_Choice[s] = D::e_not_set;
        }
        m_Choice[D::eSubtype_gene] = D::e_Gene;
        m_Choice[D::eSubtype_org] = D::e_Org;
        m_Choice[D::eSubtype_cdregion] = D::e_Cdregion;
        // The loops assign whole stretches of the enum, so they depend on its numeric order. A
        // subtype inserted between the two ends of a stretch takes that stretch's variant unless a
        // later line overwrites it, since the last assignment wins.
        for (int s = D::eSubtype_prot; s <= D::eSubtype_transit_peptide; ++s) {
            m_Choice[s] = D::e_Prot;
        }
        m_Choice[D::eSubtype_propeptide] = D::e_Prot;
        for (int s = D::eSubtype_pre_RNA; s <= D::eSubtype_otherRNA; ++s) {
            m_Choice[s] = D::e_Rna;
        }
        m_Choice[D::eSubtype_ncRNA] = D::e_Rna;
        m_Choice[D::eSubtype_tmRNA] = D::e_Rna;
        m_Choice[D::eSubtype_pub] = D::e_Pub;
        m_Choice[D::eSubtype_seq] = D::e_Seq;
        for (int s = D::eSubtype_imp; s <= D::eSubtype_site_ref; ++s) {
            m_Choice[s] = D::e_Imp;
        }
        for (int s = D::eSubtype_mobile_element; s <= D::eSubtype_propeptide_nt; ++s) {
            m_Choice[s] = D::e_Imp;
        }
        m_Choice[D::eSubtype_region] = D::e_Region;
        m_Choice[D::eSubtype_comment] = D::e_Comment;
        m_Choice[D::eSubtype_bond] = D::e_Bond;
        m_Choice[D::eSubtype_site] = D::e_Site;
        m_Choice[D::eSubtype_rsite] = D::e_Rsite;
        m_Choice[D::eSubtype_user] = D::e_User;
        m_Choice[D::eSubtype_txinit] = D::e_Txinit;
        m_Choice[D::eSubtype_num] = D::e_Num;
        m_Choice[D::eSubtype_psec_str] = D::e_Psec_str;
        m_Choice[D::eSubtype_non_std_residue] = D::e_Non_std_residue;
        m_Choice[D::eSubtype_het] = D::e_Het;
        m_Choice[D::eSubtype_biosrc] = D::e_Biosrc;
        m_Choice[D::eSubtype_clone] = D::e_Clone;
        m_Choice[D::eSubtype_variation_ref] = D::e_Variation;
    }
};

// built at compile time: nothing to lock, nothing to race on
constexpr SSubtypeVariants s_InitSubtypesTable(void)
{
    return SSubtypeVariants();
}

constexpr SSubtypeVariants kSubtypeVariants = s_InitSubtypesTable();

// sorted
const CSeqFeatData::ESubtype kRegulatorySubtypes[] = {
    CSeqFeatData::eSubtype_attenuator,
    CSeqFeatData::eSubtype_CAAT_signal,
    CSeqFeatData::eSubtype_enhancer,
    CSeqFeatData::eSubtype_GC_signal,
    CSeqFeatData::eSubtype_LTR,
    CSeqFeatData::eSubtype_misc_signal,
    CSeqFeatData::eSubtype_polyA_signal,
    CSeqFeatData::eSubtype_promoter,
    CSeqFeatData::eSubtype_RBS,
    CSeqFeatData::eSubtype_TATA_signal,
    CSeqFeatData::eSubtype_terminator,
    CSeqFeatData::eSubtype_10_signal,
    CSeqFeatData::eSubtype_35_signal,
};

} // namespace

// Gives other source files read access to kImpKeys, which has internal linkage. The array is
// static, so the pointer stays valid and must not be freed; count carries the length that a bare
// pointer loses.
const SImpKey* s_GetImportKeys(size_t& count)
{
    count = sizeof(kImpKeys) / sizeof(kImpKeys[0]);
    return kImpKeys;
}

void CSeqFeatData::Assign(const CSerialObject& source, ESerialRecursionMode how)
{
    // The cached classification belongs to the old contents, and for an import feature it points
    // into the old key string. It is dropped first so that it is gone even if the assignment
    // throws.
    x_ResetInfo();
    Tparent::Assign(source, how);
}

void CSeqFeatData::x_InitFeatDataInfo(void) const
{
    CFastMutexGuard guard(s_FeatDataInfoMutex);
    // Another thread may have filled the cache while this one waited for the mutex. A relaxed load
    // is enough, as the mutex already orders it after that thread's writes.
    if (m_FeatDataInfoReady.load(std::memory_order_relaxed)) {
        return;
    }
    // computed aside: a throw below leaves the cache not computed
    SFeatDataInfo info = { eSubtype_bad, "???", "misc_feature" };
    const SInfoRow* row = 0;
    switch (Which()) {
    case e_Prot:
        row = s_FindRow(kProtTable, GetProt().GetProcessed());
        if (!row) {
            info.m_Subtype = eSubtype_prot;
            info.m_FullKey = "Prot";
            info.m_VelbrinKey = "Protein";
        }
        break;
    case e_Rna: {
        const CRNA_ref& rna = GetRna();
        CRNA_ref::TType type = rna.GetType();
        row = s_FindRow(kRnaTable, type);
        if (!row) {
            // An RNA type without a row may still be named by its extension: a text name of
            // exactly "ncRNA" or "tmRNA" gives that subtype. The Velbrin key is "misc_RNA" in all
            // three cases below, unlike the table rows for ncRNA and tmRNA.
            const std::string* name = 0;
            // The extension is optional and may hold something other than a name, so both are
            // checked before the name is read.
            if (rna.IsSetExt() && rna.GetExt().IsName()) {
                name = &rna.GetExt().GetName();
            }
            if (name && *name == "ncRNA") {
                info.m_Subtype = eSubtype_ncRNA;
                info.m_FullKey = "ncRNA";
            } else if (name && *name == "tmRNA") {
                info.m_Subtype = eSubtype_tmRNA;
                info.m_FullKey = "tmRNA";
            } else {
                info.m_Subtype = eSubtype_otherRNA;
                info.m_FullKey = type == CRNA_ref::eType_other ? "RNA" : "misc_RNA";
            }
            info.m_VelbrinKey = "misc_RNA";
        }
        break;
    }
    case e_Imp: {
        const std::string& key = GetImp().GetKey();
        // The subtype needs an exact match, so "Exon" is not taken for "exon" and becomes
        // eSubtype_imp, as does any other key not in kImpKeys.
        const SImpKey* found = s_FindKey(kImpKeys, key.c_str());
        info.m_Subtype = found ? found->m_Subtype : eSubtype_imp;
        // Both keys are the import key itself, by pointer and not by copy. They hold only while
        // that string is neither changed nor destroyed, so the cache must be reset before the key
        // is altered.
        info.m_FullKey = key.c_str();
        info.m_VelbrinKey = key.c_str();
        break;
    }
    case e_Site:
        row = s_FindRow(kSiteTable, GetSite());
        if (!row) {
            info.m_Subtype = eSubtype_site;
            info.m_FullKey = "Site";
        }
        break;
    default:
        // Prot, Rna, Imp and Site have no row in this table because they have branches of their
        // own. e_Gene, for example, finds the row giving eSubtype_gene, "Gene" and "gene".
        row = s_FindRow(kVariantTable, Which());
        break;
    }
    if (row) {
        info.m_Subtype = row->m_Subtype;
        info.m_FullKey = row->m_FullKey;
        info.m_VelbrinKey = row->m_VelbrinKey;
    }
    // The order matters: the record is complete before the flag goes up, and the release store
    // lets a thread that sees the flag through an acquire load see the whole record too.
    m_FeatDataInfo = info;
    m_FeatDataInfoReady.store(true, std::memory_order_release);
}

CSeqFeatData::ESubtype CSeqFeatData::GetSubtype(void) const
{
    return x_GetFeatDataInfo().m_Subtype;
}

// Returns a string by value, so the caller's key does not depend on the cached pointers. An import
// feature gives the same key in both vocabularies.
std::string CSeqFeatData::GetKey(EVocabulary vocab) const
{
    const SFeatDataInfo& info = x_GetFeatDataInfo();
    return vocab == eVocabulary_velbrin ? info.m_VelbrinKey : info.m_FullKey;
}

// Tries the exact spelling by binary search first. If that misses, the table is scanned in order
// without regard to case, since its byte-wise order is no use for that: "cds" misses and is then
// found as "CDS", giving eSubtype_cdregion. A name found neither way gives eSubtype_bad.
CSeqFeatData::ESubtype CSeqFeatData::SubtypeNameToValue(const std::string& name)
{
    if (const SSubtypeName* found = s_FindKey(kSubtypeNames, name.c_str())) {
        return found->m_Subtype;
    }
    for (const SSubtypeName& row : kSubtypeNames) {
        if (NStr::EqualNocase(row.m_Key, name)) {
            return row.m_Subtype;
        }
    }
    return eSubtype_bad;
}

// The name list is built on the first call, indexed by subtype; the returned reference is into
// that static list and stays valid. eSubtype_pub gives "REFERENCE", as that row comes after "Cit".
// A subtype with no row gives an empty string.
const std::string& CSeqFeatData::SubtypeValueToName(ESubtype subtype)
{
    // a later name of the same subtype replaces an earlier one
    static const std::vector<std::string> s_Names = [] {
        std::vector<std::string> names(256);
        for (const SSubtypeName& row : kSubtypeNames) {
            names[row.m_Subtype] = row.m_Key;
        }
        return names;
    }();
    // The cast keeps the index within 0 to 255, matching the 256 names.
    return s_Names[Uint1(subtype)];
}

CSeqFeatData::E_Choice CSeqFeatData::GetTypeFromSubtype(ESubtype subtype)
{
    // a value outside the table has no variant rather than a stray read
    unsigned index = unsigned(subtype);
    // The conversion to unsigned turns a negative value into a large one, so one comparison covers
    // both ends.
    return index < 256 ? E_Choice(kSubtypeVariants.m_Choice[index]) : e_not_set;
}

const CSeqFeatData::TSubtypeSet& CSeqFeatData::GetSetOfRegulatorySubtypes(void)
{
    // Built once, from the same table that IsRegulatory searches, so the two agree.
    static const TSubtypeSet s_Set(std::begin(kRegulatorySubtypes),
                                   std::end(kRegulatorySubtypes));
    return s_Set;
}

// Only the listed subtypes pass, so a new one is refused until it is added here.
bool CSeqFeatData::CanHaveGene(ESubtype subtype)
{
    switch (subtype) {
    case eSubtype_cdregion:
    case eSubtype_mRNA:
    case eSubtype_tRNA:
    case eSubtype_rRNA:
    case eSubtype_otherRNA:
    case eSubtype_ncRNA:
    case eSubtype_tmRNA:
        return true;
    default:
        return false;
    }
}

// This list is separate from kRegulatorySubtypes, though many entries appear in both; a subtype
// added to one is not added to the other.
bool CSeqFeatData::IsDiscouragedSubtype(ESubtype subtype)
{
    switch (subtype) {
    case eSubtype_snRNA:
    case eSubtype_scRNA:
    case eSubtype_snoRNA:
    case eSubtype_allele:
    case eSubtype_attenuator:
    case eSubtype_CAAT_signal:
    case eSubtype_conflict:
    case eSubtype_enhancer:
    case eSubtype_GC_signal:
    case eSubtype_LTR:
    case eSubtype_misc_binding:
    case eSubtype_mutation:
    case eSubtype_polyA_signal:
    case eSubtype_promoter:
    case eSubtype_RBS:
    case eSubtype_repeat_unit:
    case eSubtype_satellite:
    case eSubtype_TATA_signal:
    case eSubtype_terminator:
    case eSubtype_virion:
    case eSubtype_10_signal:
    case eSubtype_35_signal:
    case eSubtype_site_ref:
        return true;
    default:
        return false;
    }
}

bool CSeqFeatData::IsRegulatory(ESubtype subtype)
{
    // binary_search compares numeric subtype values, so the table must follow the enum order, not
    // the alphabet.
    return std::binary_search(std::begin(kRegulatorySubtypes), std::end(kRegulatorySubtypes),
                              subtype);
}

CSeqFeatData::ELocationAllowed CSeqFeatData::AllowedFeatureLocation(ESubtype subtype)
{
    switch (subtype) {
    case eSubtype_pub:
    case eSubtype_region:
    case eSubtype_site:
        return eLocationAllowed_Any;
    case eSubtype_bad:
    case eSubtype_max:
    case eSubtype_any:
        return eLocationAllowed_Invalid;
    case eSubtype_prot:
    case eSubtype_proprotein:
    case eSubtype_mat_peptide:
    case eSubtype_sig_peptide:
    case eSubtype_transit_peptide:
    case eSubtype_bond:
    case eSubtype_psec_str:
    case eSubtype_propeptide:
        return eLocationAllowed_ProtOnly;
    default:
        // A subtype not listed above falls to nucleotide only, including new ones. That is what
        // separates the peptide pairs: eSubtype_sig_peptide is protein only, while
        // eSubtype_sig_peptide_nt ends up here.
        return eLocationAllowed_NucOnly;
    }
}

bool CSeqFeatData::AllowStrandBoth(ESubtype subtype)
{
    switch (subtype) {
    case eSubtype_LTR:
    case eSubtype_misc_binding:
    case eSubtype_misc_difference:
    case eSubtype_misc_feature:
    case eSubtype_misc_recomb:
    case eSubtype_misc_structure:
    case eSubtype_protein_bind:
    case eSubtype_repeat_region:
    case eSubtype_rep_origin:
    case eSubtype_S_region:
    case eSubtype_variation:
    case eSubtype_mobile_element:
    case eSubtype_centromere:
    case eSubtype_telomere:
    case eSubtype_assembly_gap:
    case eSubtype_regulatory:
        return true;
    default:
        return false;
    }
}

bool CSeqFeatData::AllowAdjacentIntervals(ESubtype subtype)
{
    return subtype == eSubtype_pub || subtype == eSubtype_misc_recomb ||
        subtype == eSubtype_primer_bind || subtype == eSubtype_het;
}

bool CSeqFeatData::RequireLocationIntervalsInBiologicalOrder(ESubtype subtype)
{
    // The exact opposite of AllowAdjacentIntervals, so adding a subtype there also lifts the order
    // requirement here: eSubtype_primer_bind gives true there and false here.
    return !AllowAdjacentIntervals(subtype);
}

// Rewrites key to its accepted spelling and returns true only if it changed. "ALLELE" becomes
// "variation" and "Exon" becomes "exon"; "exon" itself and unknown keys are left alone and give
// false.
bool CSeqFeatData::FixImportKey(std::string& key)
{
    const char* replacement = 0;
    // These names are tested before the table, because allele, mutation, import, virion and
    // repeat_unit are also in kImpKeys and the scan below would keep them. No replacement is
    // itself replaced, so a second call changes nothing.
    if (NStr::EqualNocase(key, "allele") || NStr::EqualNocase(key, "mutation")) {
        replacement = "variation";
    } else if (NStr::EqualNocase(key, "Import") || NStr::EqualNocase(key, "virion")) {
        replacement = "misc_feature";
    } else if (NStr::EqualNocase(key, "repeat_unit")) {
        replacement = "repeat_region";
    } else if (NStr::EqualNocase(key, "misc_bind")) {
        replacement = "misc_binding";
    }
    if (replacement) {
        key = replacement;
        return true;
    }
    for (const SImpKey& row : kImpKeys) {
        if (NStr::EqualNocase(row.m_Key, key)) {
            if (key == row.m_Key) {
                return false;
            }
            key = row.m_Key;
            return true;
        }
    }
    return false;
}

} // namespace objects
} // namespace vorn
