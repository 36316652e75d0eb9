/*
 * Answers questions about feature qualifiers from typed-in tables: how qualifiers and names
 * convert into each other, which qualifiers a subtype may or must carry, which subtypes may refer
 * to each other, and which class names go with regulatory and recombination features. The raw rows
 * sit in the unnamed namespace; the first query that needs a lookup table builds it from them,
 * sorts it where binary search needs that, and keeps it in a function-local static. Later queries
 * search that finished table. The qualifier name rows are also searched directly, so their order
 * in the source matters, while the order inside the other rows does not.
 */
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Vb_qual.hpp>

#include <corelib/vornstr.hpp>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>

namespace vorn {
namespace objects {

// Short alias that keeps the tables readable. It stands outside the unnamed namespace, but a
// typedef has no linkage, so it cannot clash with another source file at link time.
typedef CSeqFeatData D;

namespace {

// One row of the qualifier name table, used in both directions: GetQualifierAsString searches by
// value, and s_QualMap turns the same rows into a lookup by name. A qualifier added here is
// therefore known to both at once.
struct SQualName {
    // The sort key of the table. GetQualifierAsString runs a binary search on it, so a new row has
    // to go where its enum value belongs, not where its name would sort.
    D::EQualifier m_Qual;
    // Points to a string literal, so it stays valid for the whole run and needs no owner. The
    // letter case is the official one: it is handed out as written and is what an exact-case
    // lookup compares with.
    const char*   m_Name;
};

// sorted by value, one row per value
const SQualName kQualNames[] = {
    { CSeqFeatData::eQual_bad, "bad" },
    { CSeqFeatData::eQual_allele, "allele" },
    { CSeqFeatData::eQual_altitude, "altitude" },
    { CSeqFeatData::eQual_anticodon, "anticodon" },
    { CSeqFeatData::eQual_artificial_location, "artificial_location" },
    { CSeqFeatData::eQual_bio_material, "bio_material" },
    { CSeqFeatData::eQual_bond_type, "bond_type" },
    { CSeqFeatData::eQual_bound_moiety, "bound_moiety" },
    { CSeqFeatData::eQual_calculated_mol_wt, "calculated_mol_wt" },
    { CSeqFeatData::eQual_cell_line, "cell_line" },
    { CSeqFeatData::eQual_cell_type, "cell_type" },
    { CSeqFeatData::eQual_chloroplast, "chloroplast" },
    { CSeqFeatData::eQual_chromoplast, "chromoplast" },
    { CSeqFeatData::eQual_chromosome, "chromosome" },
    { CSeqFeatData::eQual_citation, "citation" },
    { CSeqFeatData::eQual_clone, "clone" },
    { CSeqFeatData::eQual_clone_lib, "clone_lib" },
    { CSeqFeatData::eQual_coded_by, "coded_by" },
    { CSeqFeatData::eQual_codon, "codon" },
    { CSeqFeatData::eQual_codon_start, "codon_start" },
    { CSeqFeatData::eQual_collected_by, "collected_by" },
    { CSeqFeatData::eQual_collection_date, "collection_date" },
    { CSeqFeatData::eQual_compare, "compare" },
    { CSeqFeatData::eQual_cons_splice, "cons_splice" },
    { CSeqFeatData::eQual_country, "country" },
    { CSeqFeatData::eQual_cultivar, "cultivar" },
    { CSeqFeatData::eQual_culture_collection, "culture_collection" },
    { CSeqFeatData::eQual_cyanelle, "cyanelle" },
    { CSeqFeatData::eQual_db_xref, "db_xref" },
    { CSeqFeatData::eQual_derived_from, "derived_from" },
    { CSeqFeatData::eQual_dev_stage, "dev_stage" },
    { CSeqFeatData::eQual_direction, "direction" },
    { CSeqFeatData::eQual_EC_number, "EC_number" },
    { CSeqFeatData::eQual_ecotype, "ecotype" },
    { CSeqFeatData::eQual_environmental_sample, "environmental_sample" },
    { CSeqFeatData::eQual_estimated_length, "estimated_length" },
    { CSeqFeatData::eQual_evidence, "evidence" },
    { CSeqFeatData::eQual_exception, "exception" },
    { CSeqFeatData::eQual_experiment, "experiment" },
    { CSeqFeatData::eQual_focus, "focus" },
    { CSeqFeatData::eQual_frequency, "frequency" },
    { CSeqFeatData::eQual_function, "function" },
    { CSeqFeatData::eQual_gap_type, "gap_type" },
    { CSeqFeatData::eQual_gdb_xref, "gdb_xref" },
    { CSeqFeatData::eQual_gene, "gene" },
    { CSeqFeatData::eQual_gene_synonym, "gene_synonym" },
    { CSeqFeatData::eQual_germline, "germline" },
    { CSeqFeatData::eQual_haplogroup, "haplogroup" },
    { CSeqFeatData::eQual_haplotype, "haplotype" },
    { CSeqFeatData::eQual_heterogen, "heterogen" },
    { CSeqFeatData::eQual_host, "host" },
    { CSeqFeatData::eQual_identified_by, "identified_by" },
    { CSeqFeatData::eQual_inference, "inference" },
    { CSeqFeatData::eQual_insertion_seq, "insertion_seq" },
    { CSeqFeatData::eQual_isolate, "isolate" },
    { CSeqFeatData::eQual_isolation_source, "isolation_source" },
    { CSeqFeatData::eQual_kinetoplast, "kinetoplast" },
    { CSeqFeatData::eQual_lab_host, "lab_host" },
    { CSeqFeatData::eQual_label, "label" },
    { CSeqFeatData::eQual_lat_lon, "lat_lon" },
    { CSeqFeatData::eQual_linkage_evidence, "linkage_evidence" },
    { CSeqFeatData::eQual_linkage_group, "linkage_group" },
    { CSeqFeatData::eQual_locus_tag, "locus_tag" },
    { CSeqFeatData::eQual_macronuclear, "macronuclear" },
    { CSeqFeatData::eQual_map, "map" },
    { CSeqFeatData::eQual_mating_type, "mating_type" },
    { CSeqFeatData::eQual_metagenomic, "metagenomic" },
    { CSeqFeatData::eQual_mitochondrion, "mitochondrion" },
    { CSeqFeatData::eQual_mobile_element, "mobile_element" },
    { CSeqFeatData::eQual_mobile_element_type, "mobile_element_type" },
    { CSeqFeatData::eQual_mod_base, "mod_base" },
    { CSeqFeatData::eQual_mol_type, "mol_type" },
    { CSeqFeatData::eQual_name, "name" },
    { CSeqFeatData::eQual_nomenclature, "nomenclature" },
    { CSeqFeatData::eQual_ncRNA_class, "ncRNA_class" },
    { CSeqFeatData::eQual_note, "note" },
    { CSeqFeatData::eQual_number, "number" },
    { CSeqFeatData::eQual_old_locus_tag, "old_locus_tag" },
    { CSeqFeatData::eQual_operon, "operon" },
    { CSeqFeatData::eQual_organelle, "organelle" },
    { CSeqFeatData::eQual_organism, "organism" },
    { CSeqFeatData::eQual_partial, "partial" },
    { CSeqFeatData::eQual_PCR_conditions, "PCR_conditions" },
    { CSeqFeatData::eQual_PCR_primers, "PCR_primers" },
    { CSeqFeatData::eQual_phenotype, "phenotype" },
    { CSeqFeatData::eQual_plasmid, "plasmid" },
    { CSeqFeatData::eQual_pop_variant, "pop_variant" },
    { CSeqFeatData::eQual_product, "product" },
    { CSeqFeatData::eQual_protein_id, "protein_id" },
    { CSeqFeatData::eQual_proviral, "proviral" },
    { CSeqFeatData::eQual_pseudo, "pseudo" },
    { CSeqFeatData::eQual_pseudogene, "pseudogene" },
    { CSeqFeatData::eQual_rearranged, "rearranged" },
    { CSeqFeatData::eQual_recombination_class, "recombination_class" },
    { CSeqFeatData::eQual_region_name, "region_name" },
    { CSeqFeatData::eQual_regulatory_class, "regulatory_class" },
    { CSeqFeatData::eQual_replace, "replace" },
    { CSeqFeatData::eQual_ribosomal_slippage, "ribosomal_slippage" },
    { CSeqFeatData::eQual_rpt_family, "rpt_family" },
    { CSeqFeatData::eQual_rpt_type, "rpt_type" },
    { CSeqFeatData::eQual_rpt_unit, "rpt_unit" },
    { CSeqFeatData::eQual_rpt_unit_range, "rpt_unit_range" },
    { CSeqFeatData::eQual_rpt_unit_seq, "rpt_unit_seq" },
    { CSeqFeatData::eQual_satellite, "satellite" },
    { CSeqFeatData::eQual_sec_str_type, "sec_str_type" },
    { CSeqFeatData::eQual_segment, "segment" },
    { CSeqFeatData::eQual_sequenced_mol, "sequenced_mol" },
    { CSeqFeatData::eQual_serotype, "serotype" },
    { CSeqFeatData::eQual_serovar, "serovar" },
    { CSeqFeatData::eQual_sex, "sex" },
    { CSeqFeatData::eQual_site_type, "site_type" },
    { CSeqFeatData::eQual_specimen_voucher, "specimen_voucher" },
    { CSeqFeatData::eQual_standard_name, "standard_name" },
    { CSeqFeatData::eQual_strain, "strain" },
    { CSeqFeatData::eQual_sub_clone, "sub_clone" },
    { CSeqFeatData::eQual_sub_species, "sub_species" },
    { CSeqFeatData::eQual_sub_strain, "sub_strain" },
    { CSeqFeatData::eQual_tag_peptide, "tag_peptide" },
    { CSeqFeatData::eQual_tissue_lib, "tissue_lib" },
    { CSeqFeatData::eQual_tissue_type, "tissue_type" },
    { CSeqFeatData::eQual_trans_splicing, "trans_splicing" },
    { CSeqFeatData::eQual_transcript_id, "transcript_id" },
    { CSeqFeatData::eQual_transgenic, "transgenic" },
    { CSeqFeatData::eQual_translation, "translation" },
    { CSeqFeatData::eQual_transl_except, "transl_except" },
    { CSeqFeatData::eQual_transl_table, "transl_table" },
    { CSeqFeatData::eQual_transposon, "transposon" },
    { CSeqFeatData::eQual_type_material, "type_material" },
    { CSeqFeatData::eQual_UniProtKB_evidence, "UniProtKB_evidence" },
    { CSeqFeatData::eQual_usedin, "usedin" },
    { CSeqFeatData::eQual_variety, "variety" },
    { CSeqFeatData::eQual_virion, "virion" },
    { CSeqFeatData::eQual_whole_replicon, "whole_replicon" },
};


// PNocase makes keys that differ just in letter case equal, so "ec_number" finds the entry stored
// as "EC_number". The stored key keeps its own case, which GetQualifierType relies on when the
// caller wants an exact match.
typedef std::map<std::string, D::EQualifier, PNocase> TQualMap;

// Gives the name lookup, built from kQualNames on the first call and unchanged afterwards. The
// reference stays valid until static objects are destroyed at exit.
const TQualMap& s_QualMap(void)
{
    // The lambda fills a local map and returns it, so the static can be const and is complete
    // before a second thread can get hold of it.
    static const TQualMap s_Map = [] {
        TQualMap m;
        for (const SQualName& row : kQualNames) {
            // emplace does not overwrite. If two rows had names that differ just in case, the one
            // nearer the top would win and the other could no longer be reached by name.
            m.emplace(row.m_Name, row.m_Qual);
        }
        return m;
    }();
    return s_Map;
}

/// The qualifiers of one subtype, as the tables are typed in.
struct SSubtypeQuals {
    // The key of the built table. Rows that repeat a subtype are merged by s_BuildQualTable rather
    // than replacing each other.
    D::ESubtype                     m_Subtype;
    // An initializer_list does not own its elements. For the namespace-scope arrays below, the
    // element storage lives as long as the array itself; a row made inside a function and returned
    // from it would refer to elements that are gone.
    std::initializer_list<D::EQualifier> m_Quals;
};

// Pastes the qualifier name onto the enumerator prefix, so Q(gene) becomes D::eQual_gene. A
// misspelled name thus fails to compile instead of entering the table. The macro is undefined
// after the last table that uses it, to keep so short a name from reaching later code.
#define Q(name) D::eQual_##name

// The qualifiers each subtype may carry. The order inside a row and any repeats do not matter,
// since s_BuildQualTable sorts and removes duplicates. A subtype without a row gets an empty list,
// which makes every qualifier illegal for it. For example, the eSubtype_assembly_gap row has
// estimated_length, exception, gap_type and linkage_evidence, so IsLegalQualifier gives false for
// eQual_note there.
const SSubtypeQuals kLegalQuals[] = {
    { D::eSubtype_gene, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(nomenclature), Q(note),
          Q(old_locus_tag), Q(operon), Q(phenotype), Q(product), Q(pseudo),
          Q(pseudogene), Q(trans_splicing), Q(usedin), } },
    { D::eSubtype_cdregion, {
          Q(allele), Q(artificial_location), Q(citation), Q(coded_by), Q(codon),
          Q(codon_start), Q(db_xref), Q(EC_number), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gdb_xref), Q(gene), Q(gene_synonym),
          Q(inference), Q(locus_tag), Q(map), Q(note), Q(number),
          Q(old_locus_tag), Q(operon), Q(partial), Q(product), Q(protein_id),
          Q(pseudo), Q(pseudogene), Q(ribosomal_slippage), Q(standard_name), Q(trans_splicing),
          Q(translation), Q(transl_except), Q(transl_table), Q(usedin), } },
    { D::eSubtype_prot, {
          Q(allele), Q(calculated_mol_wt), Q(citation), Q(db_xref), Q(derived_from),
          Q(EC_number), Q(exception), Q(experiment), Q(function), Q(gene),
          Q(gene_synonym), Q(inference), Q(label), Q(locus_tag), Q(map),
          Q(name), Q(note), Q(old_locus_tag), Q(product), Q(protein_id),
          Q(pseudo), Q(pseudogene), Q(standard_name), Q(UniProtKB_evidence), Q(usedin), } },
    { D::eSubtype_proprotein, {
          Q(allele), Q(calculated_mol_wt), Q(citation), Q(db_xref), Q(EC_number),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(label), Q(locus_tag), Q(map), Q(name),
          Q(note), Q(old_locus_tag), Q(product), Q(protein_id), Q(pseudo),
          Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_mat_peptide, {
          Q(allele), Q(calculated_mol_wt), Q(citation), Q(db_xref), Q(derived_from),
          Q(EC_number), Q(evidence), Q(exception), Q(experiment), Q(function),
          Q(gene), Q(gene_synonym), Q(inference), Q(label), Q(locus_tag),
          Q(map), Q(name), Q(note), Q(old_locus_tag), Q(product),
          Q(protein_id), Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_propeptide_nt, {
          Q(allele), Q(calculated_mol_wt), Q(citation), Q(db_xref), Q(derived_from),
          Q(EC_number), Q(evidence), Q(exception), Q(experiment), Q(function),
          Q(gene), Q(gene_synonym), Q(inference), Q(label), Q(locus_tag),
          Q(map), Q(name), Q(note), Q(old_locus_tag), Q(product),
          Q(protein_id), Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_propeptide, {
          Q(allele), Q(calculated_mol_wt), Q(citation), Q(db_xref), Q(derived_from),
          Q(EC_number), Q(evidence), Q(exception), Q(experiment), Q(function),
          Q(gene), Q(gene_synonym), Q(inference), Q(label), Q(locus_tag),
          Q(map), Q(name), Q(note), Q(old_locus_tag), Q(product),
          Q(protein_id), Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_sig_peptide, {
          Q(allele), Q(calculated_mol_wt), Q(citation), Q(db_xref), Q(derived_from),
          Q(EC_number), Q(exception), Q(experiment), Q(function), Q(gene),
          Q(gene_synonym), Q(inference), Q(label), Q(locus_tag), Q(map),
          Q(name), Q(note), Q(old_locus_tag), Q(product), Q(protein_id),
          Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_transit_peptide, {
          Q(allele), Q(calculated_mol_wt), Q(citation), Q(db_xref), Q(derived_from),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(label), Q(locus_tag), Q(map), Q(name),
          Q(note), Q(old_locus_tag), Q(product), Q(protein_id), Q(pseudo),
          Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_pre_RNA, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(operon),
          Q(product), Q(pseudo), Q(pseudogene), Q(standard_name), Q(trans_splicing),
          Q(usedin), } },
    { D::eSubtype_mRNA, {
          Q(allele), Q(artificial_location), Q(citation), Q(db_xref), Q(evidence),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(operon), Q(partial), Q(product), Q(pseudo), Q(pseudogene),
          Q(standard_name), Q(trans_splicing), Q(transcript_id), Q(usedin), } },
    { D::eSubtype_tRNA, {
          Q(allele), Q(anticodon), Q(citation), Q(db_xref), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(operon), Q(product), Q(pseudo), Q(pseudogene), Q(standard_name),
          Q(trans_splicing), Q(usedin), } },
    { D::eSubtype_rRNA, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(operon), Q(product), Q(pseudo), Q(pseudogene), Q(standard_name),
          Q(usedin), } },
    { D::eSubtype_snRNA, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(product), Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_scRNA, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(product), Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_snoRNA, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(product), Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_sig_peptide_nt, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(product), Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_otherRNA, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(ncRNA_class), Q(note),
          Q(old_locus_tag), Q(operon), Q(product), Q(pseudo), Q(pseudogene),
          Q(standard_name), Q(trans_splicing), Q(usedin), } },
    { D::eSubtype_ncRNA, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(ncRNA_class), Q(note),
          Q(old_locus_tag), Q(operon), Q(product), Q(pseudo), Q(pseudogene),
          Q(standard_name), Q(trans_splicing), Q(usedin), } },
    { D::eSubtype_tmRNA, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(operon), Q(product), Q(pseudo), Q(pseudogene), Q(standard_name),
          Q(tag_peptide), Q(usedin), } },
    { D::eSubtype_attenuator, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(operon),
          Q(phenotype), Q(pseudo), Q(pseudogene), Q(regulatory_class), Q(usedin), } },
    { D::eSubtype_C_region, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(product),
          Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_D_segment, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(product),
          Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_J_segment, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(product),
          Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_N_region, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(product),
          Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_S_region, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(product),
          Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_V_region, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(gene), Q(gene_synonym), Q(inference), Q(label), Q(locus_tag),
          Q(map), Q(note), Q(old_locus_tag), Q(product), Q(pseudo),
          Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_V_segment, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(gene), Q(gene_synonym), Q(inference), Q(label), Q(locus_tag),
          Q(map), Q(note), Q(old_locus_tag), Q(product), Q(pseudo),
          Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_CAAT_signal, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(pseudo),
          Q(pseudogene), Q(regulatory_class), Q(usedin), } },
    { D::eSubtype_GC_signal, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(pseudo),
          Q(pseudogene), Q(regulatory_class), Q(usedin), } },
    { D::eSubtype_polyA_signal, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(pseudo),
          Q(pseudogene), Q(regulatory_class), Q(usedin), } },
    { D::eSubtype_TATA_signal, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(gene), Q(gene_synonym), Q(inference), Q(label), Q(locus_tag),
          Q(map), Q(note), Q(old_locus_tag), Q(pseudo), Q(pseudogene),
          Q(regulatory_class), Q(usedin), } },
    { D::eSubtype_10_signal, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(gene), Q(gene_synonym), Q(inference), Q(label), Q(locus_tag),
          Q(map), Q(note), Q(old_locus_tag), Q(operon), Q(pseudo),
          Q(pseudogene), Q(regulatory_class), Q(standard_name), Q(usedin), } },
    { D::eSubtype_35_signal, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(gene), Q(gene_synonym), Q(inference), Q(label), Q(locus_tag),
          Q(map), Q(note), Q(old_locus_tag), Q(operon), Q(pseudo),
          Q(pseudogene), Q(regulatory_class), Q(standard_name), Q(usedin), } },
    { D::eSubtype_RBS, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(pseudo),
          Q(pseudogene), Q(regulatory_class), Q(standard_name), Q(usedin), } },
    { D::eSubtype_terminator, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(operon),
          Q(pseudo), Q(pseudogene), Q(regulatory_class), Q(standard_name), Q(usedin), } },
    { D::eSubtype_enhancer, {
          Q(allele), Q(bound_moiety), Q(citation), Q(db_xref), Q(evidence),
          Q(exception), Q(experiment), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(pseudo), Q(pseudogene), Q(regulatory_class), Q(standard_name), Q(usedin), } },
    { D::eSubtype_promoter, {
          Q(allele), Q(bound_moiety), Q(citation), Q(db_xref), Q(evidence),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(label), Q(locus_tag), Q(map), Q(note),
          Q(old_locus_tag), Q(operon), Q(phenotype), Q(pseudo), Q(pseudogene),
          Q(regulatory_class), Q(standard_name), Q(usedin), } },
    { D::eSubtype_misc_signal, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(operon), Q(phenotype), Q(pseudo), Q(pseudogene), Q(regulatory_class),
          Q(standard_name), Q(usedin), } },
    { D::eSubtype_regulatory, {
          Q(allele), Q(bound_moiety), Q(citation), Q(db_xref), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(operon), Q(phenotype), Q(pseudo), Q(pseudogene), Q(regulatory_class),
          Q(standard_name), } },
    { D::eSubtype_Imp_CDS, {
          Q(allele), Q(artificial_location), Q(citation), Q(codon), Q(codon_start),
          Q(db_xref), Q(EC_number), Q(evidence), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(number), Q(old_locus_tag),
          Q(operon), Q(product), Q(protein_id), Q(pseudo), Q(pseudogene),
          Q(standard_name), Q(translation), Q(transl_except), Q(transl_table), Q(usedin), } },
    { D::eSubtype_conflict, {
          Q(allele), Q(citation), Q(compare), Q(db_xref), Q(evidence),
          Q(exception), Q(experiment), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(replace), Q(usedin), } },
    { D::eSubtype_old_sequence, {
          Q(allele), Q(citation), Q(compare), Q(db_xref), Q(evidence),
          Q(exception), Q(experiment), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(replace), Q(usedin), } },
    { D::eSubtype_unsure, {
          Q(allele), Q(citation), Q(compare), Q(db_xref), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(replace),
          Q(usedin), } },
    { D::eSubtype_variation, {
          Q(allele), Q(citation), Q(compare), Q(db_xref), Q(exception),
          Q(experiment), Q(frequency), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(phenotype), Q(product), Q(replace), Q(standard_name), Q(usedin), } },
    { D::eSubtype_variation_ref, {
          Q(allele), Q(citation), Q(compare), Q(db_xref), Q(exception),
          Q(experiment), Q(frequency), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(phenotype), Q(product), Q(replace), Q(standard_name), Q(usedin), } },
    { D::eSubtype_misc_difference, {
          Q(allele), Q(citation), Q(clone), Q(compare), Q(db_xref),
          Q(evidence), Q(exception), Q(experiment), Q(gene), Q(gene_synonym),
          Q(inference), Q(label), Q(locus_tag), Q(map), Q(note),
          Q(old_locus_tag), Q(phenotype), Q(replace), Q(standard_name), Q(usedin), } },
    { D::eSubtype_D_loop, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(usedin), } },
    { D::eSubtype_polyA_site, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(usedin), } },
    { D::eSubtype_exon, {
          Q(allele), Q(citation), Q(db_xref), Q(EC_number), Q(evidence),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(locus_tag), Q(map), Q(note), Q(number),
          Q(old_locus_tag), Q(partial), Q(product), Q(pseudo), Q(pseudogene),
          Q(standard_name), Q(trans_splicing), Q(usedin), } },
    { D::eSubtype_intron, {
          Q(allele), Q(citation), Q(cons_splice), Q(db_xref), Q(evidence),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(locus_tag), Q(map), Q(note), Q(number),
          Q(old_locus_tag), Q(partial), Q(pseudo), Q(pseudogene), Q(standard_name),
          Q(trans_splicing), Q(usedin), } },
    { D::eSubtype_iDNA, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(number),
          Q(old_locus_tag), Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_LTR, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(standard_name), Q(usedin), } },
    { D::eSubtype_misc_structure, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(standard_name), Q(usedin), } },
    { D::eSubtype_mat_peptide_nt, {
          Q(allele), Q(citation), Q(db_xref), Q(EC_number), Q(evidence),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(label), Q(locus_tag), Q(map), Q(note),
          Q(old_locus_tag), Q(product), Q(pseudo), Q(pseudogene), Q(standard_name),
          Q(usedin), } },
    { D::eSubtype_transit_peptide_nt, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(product),
          Q(pseudo), Q(pseudogene), Q(standard_name), Q(usedin), } },
    { D::eSubtype_misc_binding, {
          Q(allele), Q(bound_moiety), Q(citation), Q(db_xref), Q(evidence),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(label), Q(locus_tag), Q(map), Q(note),
          Q(old_locus_tag), Q(usedin), } },
    { D::eSubtype_protein_bind, {
          Q(allele), Q(bound_moiety), Q(citation), Q(db_xref), Q(evidence),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(label), Q(locus_tag), Q(map), Q(note),
          Q(old_locus_tag), Q(operon), Q(standard_name), Q(usedin), } },
    { D::eSubtype_misc_feature, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(number),
          Q(old_locus_tag), Q(phenotype), Q(product), Q(pseudo), Q(pseudogene),
          Q(standard_name), Q(usedin), } },
    { D::eSubtype_misc_recomb, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(recombination_class),
          Q(standard_name), Q(usedin), } },
    { D::eSubtype_misc_RNA, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(operon), Q(product), Q(standard_name), Q(usedin), } },
    { D::eSubtype_precursor_RNA, {
          Q(allele), Q(citation), Q(db_xref), Q(derived_from), Q(evidence),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(label), Q(locus_tag), Q(map), Q(note),
          Q(old_locus_tag), Q(operon), Q(product), Q(standard_name), Q(trans_splicing),
          Q(usedin), } },
    { D::eSubtype_prim_transcript, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(operon), Q(standard_name), Q(usedin), } },
    { D::eSubtype_modified_base, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(mod_base), Q(note), Q(old_locus_tag),
          Q(usedin), } },
    { D::eSubtype_primer_bind, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(PCR_conditions),
          Q(standard_name), Q(usedin), } },
    { D::eSubtype_repeat_region, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(insertion_seq), Q(label), Q(locus_tag), Q(map), Q(mobile_element),
          Q(note), Q(old_locus_tag), Q(partial), Q(rpt_family), Q(rpt_type),
          Q(rpt_unit), Q(rpt_unit_range), Q(rpt_unit_seq), Q(satellite), Q(standard_name),
          Q(transposon), Q(usedin), } },
    { D::eSubtype_repeat_unit, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(rpt_family), Q(rpt_type), Q(rpt_unit), Q(rpt_unit_range), Q(rpt_unit_seq),
          Q(usedin), } },
    { D::eSubtype_satellite, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(rpt_family),
          Q(rpt_type), Q(rpt_unit), Q(rpt_unit_range), Q(rpt_unit_seq), Q(standard_name),
          Q(usedin), } },
    { D::eSubtype_mobile_element, {
          Q(allele), Q(citation), Q(db_xref), Q(evidence), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(insertion_seq), Q(label), Q(locus_tag), Q(map), Q(mobile_element_type),
          Q(note), Q(old_locus_tag), Q(rpt_family), Q(rpt_type), Q(standard_name),
          Q(transposon), Q(usedin), } },
    { D::eSubtype_rep_origin, {
          Q(allele), Q(citation), Q(db_xref), Q(direction), Q(evidence),
          Q(exception), Q(experiment), Q(function), Q(gene), Q(gene_synonym),
          Q(inference), Q(label), Q(locus_tag), Q(map), Q(note),
          Q(old_locus_tag), Q(standard_name), Q(usedin), } },
    { D::eSubtype_oriT, {
          Q(allele), Q(bound_moiety), Q(citation), Q(db_xref), Q(direction),
          Q(exception), Q(experiment), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(old_locus_tag),
          Q(rpt_type), Q(rpt_unit), Q(rpt_unit_range), Q(rpt_unit_seq), Q(standard_name),
          Q(usedin), } },
    { D::eSubtype_stem_loop, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(operon),
          Q(standard_name), Q(usedin), } },
    { D::eSubtype_STS, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(gene), Q(gene_synonym), Q(inference), Q(label), Q(locus_tag),
          Q(map), Q(note), Q(old_locus_tag), Q(standard_name), Q(usedin), } },
    { D::eSubtype_3clip, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(standard_name),
          Q(trans_splicing), Q(usedin), } },
    { D::eSubtype_3UTR, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(standard_name),
          Q(trans_splicing), Q(usedin), } },
    { D::eSubtype_5clip, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(standard_name),
          Q(trans_splicing), Q(usedin), } },
    { D::eSubtype_5UTR, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(old_locus_tag), Q(standard_name),
          Q(trans_splicing), Q(usedin), } },
    { D::eSubtype_source, {
          Q(altitude), Q(bio_material), Q(cell_line), Q(cell_type), Q(chloroplast),
          Q(chromoplast), Q(chromosome), Q(citation), Q(clone), Q(clone_lib),
          Q(collected_by), Q(collection_date), Q(country), Q(cultivar), Q(culture_collection),
          Q(cyanelle), Q(db_xref), Q(dev_stage), Q(ecotype), Q(environmental_sample),
          Q(exception), Q(focus), Q(frequency), Q(germline), Q(haplogroup),
          Q(haplotype), Q(host), Q(identified_by), Q(isolate), Q(isolation_source),
          Q(kinetoplast), Q(lab_host), Q(label), Q(lat_lon), Q(linkage_group),
          Q(macronuclear), Q(map), Q(mating_type), Q(metagenomic), Q(mitochondrion),
          Q(mol_type), Q(note), Q(organelle), Q(organism), Q(PCR_primers),
          Q(plasmid), Q(pop_variant), Q(proviral), Q(rearranged), Q(segment),
          Q(sequenced_mol), Q(serotype), Q(serovar), Q(sex), Q(specimen_voucher),
          Q(strain), Q(sub_clone), Q(sub_species), Q(sub_strain), Q(tissue_lib),
          Q(tissue_type), Q(transgenic), Q(transposon), Q(type_material), Q(usedin),
          Q(variety), Q(virion), Q(whole_replicon), } },
    { D::eSubtype_biosrc, {
          Q(altitude), Q(bio_material), Q(cell_line), Q(cell_type), Q(chloroplast),
          Q(chromoplast), Q(chromosome), Q(citation), Q(clone), Q(clone_lib),
          Q(collected_by), Q(collection_date), Q(country), Q(cultivar), Q(culture_collection),
          Q(cyanelle), Q(db_xref), Q(dev_stage), Q(ecotype), Q(environmental_sample),
          Q(exception), Q(focus), Q(frequency), Q(germline), Q(haplogroup),
          Q(haplotype), Q(host), Q(identified_by), Q(isolate), Q(isolation_source),
          Q(kinetoplast), Q(lab_host), Q(label), Q(lat_lon), Q(linkage_group),
          Q(macronuclear), Q(map), Q(mating_type), Q(metagenomic), Q(mitochondrion),
          Q(mol_type), Q(note), Q(organelle), Q(organism), Q(PCR_primers),
          Q(plasmid), Q(pop_variant), Q(proviral), Q(rearranged), Q(segment),
          Q(sequenced_mol), Q(serotype), Q(serovar), Q(sex), Q(specimen_voucher),
          Q(strain), Q(sub_clone), Q(sub_species), Q(sub_strain), Q(tissue_lib),
          Q(tissue_type), Q(transgenic), Q(transposon), Q(type_material), Q(usedin),
          Q(variety), Q(virion), Q(whole_replicon), } },
    { D::eSubtype_gap, {
          Q(estimated_length), Q(exception), Q(experiment), Q(inference), Q(map),
          Q(note), } },
    { D::eSubtype_assembly_gap, {
          Q(estimated_length), Q(exception), Q(gap_type), Q(linkage_evidence), } },
    { D::eSubtype_operon, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(inference), Q(label), Q(map), Q(note),
          Q(operon), Q(phenotype), Q(pseudo), Q(pseudogene), Q(standard_name),
          Q(usedin), } },
    { D::eSubtype_centromere, {
          Q(citation), Q(db_xref), Q(exception), Q(experiment), Q(inference),
          Q(note), Q(standard_name), } },
    { D::eSubtype_telomere, {
          Q(citation), Q(db_xref), Q(exception), Q(experiment), Q(inference),
          Q(note), Q(rpt_type), Q(rpt_unit_range), Q(rpt_unit_seq), Q(standard_name), } },
    { D::eSubtype_region, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(number), Q(old_locus_tag),
          Q(phenotype), Q(product), Q(pseudo), Q(pseudogene), Q(region_name),
          Q(standard_name), Q(usedin), } },
    { D::eSubtype_comment, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(number), Q(old_locus_tag),
          Q(phenotype), Q(product), Q(pseudo), Q(pseudogene), Q(standard_name),
          Q(usedin), } },
    { D::eSubtype_bond, {
          Q(allele), Q(bond_type), Q(citation), Q(db_xref), Q(exception),
          Q(experiment), Q(function), Q(gene), Q(gene_synonym), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(number),
          Q(old_locus_tag), Q(phenotype), Q(product), Q(pseudo), Q(pseudogene),
          Q(standard_name), Q(usedin), } },
    { D::eSubtype_site, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(number), Q(phenotype),
          Q(pseudo), Q(pseudogene), Q(site_type), Q(standard_name), Q(usedin), } },
    { D::eSubtype_psec_str, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(inference), Q(label),
          Q(locus_tag), Q(map), Q(note), Q(number), Q(old_locus_tag),
          Q(phenotype), Q(product), Q(pseudo), Q(pseudogene), Q(sec_str_type),
          Q(standard_name), Q(usedin), } },
    { D::eSubtype_het, {
          Q(allele), Q(citation), Q(db_xref), Q(exception), Q(experiment),
          Q(function), Q(gene), Q(gene_synonym), Q(heterogen), Q(inference),
          Q(label), Q(locus_tag), Q(map), Q(note), Q(number),
          Q(old_locus_tag), Q(phenotype), Q(product), Q(pseudo), Q(pseudogene),
          Q(standard_name), Q(usedin), } },
};

// The qualifiers a subtype must carry; a subtype without a row has none. Each entry here also
// stands in the same subtype's row of kLegalQuals. Nothing in the code checks that, so when a
// mandatory qualifier is added, the legal row has to be extended by hand too, or the qualifier
// would be both required and illegal.
const SSubtypeQuals kMandatoryQuals[] = {
    { D::eSubtype_assembly_gap, { Q(estimated_length), Q(gap_type) } },
    { D::eSubtype_conflict, { Q(citation) } },
    { D::eSubtype_gap, { Q(estimated_length) } },
    { D::eSubtype_misc_binding, { Q(bound_moiety) } },
    { D::eSubtype_protein_bind, { Q(bound_moiety) } },
    { D::eSubtype_modified_base, { Q(mod_base) } },
    { D::eSubtype_old_sequence, { Q(citation) } },
    { D::eSubtype_operon, { Q(operon) } },
    { D::eSubtype_source, { Q(organism) } },
    { D::eSubtype_ncRNA, { Q(ncRNA_class) } },
    { D::eSubtype_regulatory, { Q(regulatory_class) } },
    { D::eSubtype_mobile_element, { Q(mobile_element_type) } },
};

#undef Q

// The form the queries use. After s_BuildQualTable every list in it is ascending by enum value and
// free of duplicates, and IsLegalQualifier depends on the ascending order.
typedef std::map<D::ESubtype, D::TQualifiers> TQualTable;

// Turns typed-in rows into a lookup table in two passes: first collect all qualifiers per subtype,
// then sort and trim each list. count is the number of rows, not of qualifiers, and rows must
// point to at least that many; a count of 0 gives an empty table.
TQualTable s_BuildQualTable(const SSubtypeQuals* rows, size_t count)
{
    TQualTable table;
    for (size_t i = 0; i < count; ++i) {
        // operator[] creates an empty list the first time a subtype is met and returns the
        // existing one later, so a second row for the same subtype adds to the first. The
        // reference is used up within the same loop step.
        D::TQualifiers& quals = table[rows[i].m_Subtype];
        quals.insert(quals.end(), rows[i].m_Quals.begin(), rows[i].m_Quals.end());
    }
    // Done after all rows are in, because a later row may still append to a list that an earlier
    // one started.
    for (auto& it : table) {
        // Enum order is what the binary search in IsLegalQualifier expects. On an unsorted list it
        // could miss a qualifier that is present.
        std::sort(it.second.begin(), it.second.end());
        // unique drops just neighbouring repeats, so it has to follow the sort; erase then cuts
        // off the leftover tail. With values 3, 1, 3 the sort gives 1, 3, 3 and this line leaves
        // 1, 3.
        it.second.erase(std::unique(it.second.begin(), it.second.end()), it.second.end());
    }
    return table;
}

// Each table is built once by its first query; the function-local static
// publishes it to every thread complete.
const TQualTable& s_InitLegalQuals(void)
{
    // Dividing the two sizes gives the row count because kLegalQuals is a real array at this
    // point. Passed through a pointer, the same expression would no longer count rows, which is
    // why s_BuildQualTable takes the count as an argument.
    static const TQualTable s_Table =
        s_BuildQualTable(kLegalQuals, sizeof(kLegalQuals) / sizeof(kLegalQuals[0]));
    return s_Table;
}

// The counterpart of s_InitLegalQuals with a static of its own, so each of the two tables is built
// just when it is first asked for, and neither needs the other.
const TQualTable& s_InitMandatoryQuals(void)
{
    // The array passed and the array measured must be the same one. If they differ, the builder
    // reads past the end of the shorter table or ignores rows of the longer one.
    static const TQualTable s_Table =
        s_BuildQualTable(kMandatoryQuals, sizeof(kMandatoryQuals) / sizeof(kMandatoryQuals[0]));
    return s_Table;
}

// Looks up the list for a subtype without copying it and without failing: a subtype that has no
// row yields an empty list. The result refers into the table, so the table has to outlive it. The
// callers pass the two function-local statics; a temporary table would leave the reference
// dangling.
const D::TQualifiers& s_Find(const TQualTable& table, D::ESubtype subtype)
{
    // One empty list shared by all misses. It has to be static because the function returns a
    // reference to it.
    static const D::TQualifiers s_Empty;
    // find is used rather than operator[], which is not available on a const table and would add a
    // row for every unknown subtype asked about.
    TQualTable::const_iterator it = table.find(subtype);
    // Both branches are const lists of the same type that already exist, so the expression yields
    // a reference to one of them and no temporary is made.
    return it == table.end() ? s_Empty : it->second;
}

// The subtypes the cross-reference rules speak of.
const D::ESubtype kXrefSubtypes[] = {
    D::eSubtype_gene,
    D::eSubtype_cdregion,
    D::eSubtype_pre_RNA,
    D::eSubtype_mRNA,
    D::eSubtype_tRNA,
    D::eSubtype_rRNA,
    D::eSubtype_otherRNA,
    D::eSubtype_C_region,
    D::eSubtype_D_segment,
    D::eSubtype_enhancer,
    D::eSubtype_exon,
    D::eSubtype_intron,
    D::eSubtype_J_segment,
    D::eSubtype_misc_RNA,
    D::eSubtype_N_region,
    D::eSubtype_polyA_signal,
    D::eSubtype_polyA_site,
    D::eSubtype_promoter,
    D::eSubtype_S_region,
    D::eSubtype_TATA_signal,
    D::eSubtype_V_region,
    D::eSubtype_V_segment,
    D::eSubtype_3UTR,
    D::eSubtype_5UTR,
    D::eSubtype_10_signal,
    D::eSubtype_35_signal,
    D::eSubtype_ncRNA,
    D::eSubtype_tmRNA,
    D::eSubtype_regulatory
};

// One subtype with the subtypes it may be linked to. s_BuildAllowed enters every pair in both
// directions, so listing a pair in the row of just one side is enough to allow it both ways.
struct SXrefRow {
    // Should be one of kXrefSubtypes, as all present rows are. The automatic gene link and the
    // prohibited table are made from that array alone, so a subtype named just here would get
    // neither.
    D::ESubtype                        m_Subtype;
    // As in SSubtypeQuals, the elements belong to the static array and not to this member. No
    // present row names its own subtype as a partner, so links between two features of the same
    // subtype are not allowed.
    std::initializer_list<D::ESubtype> m_Partners;
};

// Every subtype of the set may point to a gene; the other allowed pairs,
// each entered once per side as typed in.
const SXrefRow kXrefAllowed[] = {
    { D::eSubtype_cdregion, { D::eSubtype_gene, D::eSubtype_mRNA, D::eSubtype_C_region, D::eSubtype_D_segment, D::eSubtype_J_segment, D::eSubtype_N_region, D::eSubtype_S_region, D::eSubtype_V_region, D::eSubtype_V_segment, D::eSubtype_tmRNA } },
    { D::eSubtype_pre_RNA, { D::eSubtype_gene, D::eSubtype_mRNA, D::eSubtype_tRNA, D::eSubtype_rRNA, D::eSubtype_otherRNA, D::eSubtype_C_region, D::eSubtype_D_segment, D::eSubtype_exon, D::eSubtype_intron, D::eSubtype_J_segment, D::eSubtype_misc_RNA, D::eSubtype_N_region, D::eSubtype_polyA_signal, D::eSubtype_polyA_site, D::eSubtype_S_region, D::eSubtype_TATA_signal, D::eSubtype_V_region, D::eSubtype_V_segment, D::eSubtype_3UTR, D::eSubtype_5UTR, D::eSubtype_ncRNA, D::eSubtype_tmRNA } },
    { D::eSubtype_mRNA, { D::eSubtype_gene, D::eSubtype_cdregion, D::eSubtype_pre_RNA, D::eSubtype_C_region, D::eSubtype_D_segment, D::eSubtype_exon, D::eSubtype_intron, D::eSubtype_J_segment, D::eSubtype_N_region, D::eSubtype_polyA_signal, D::eSubtype_polyA_site, D::eSubtype_S_region, D::eSubtype_V_region, D::eSubtype_V_segment, D::eSubtype_3UTR, D::eSubtype_5UTR, D::eSubtype_tmRNA, D::eSubtype_regulatory } },
    { D::eSubtype_tRNA, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_exon, D::eSubtype_intron, D::eSubtype_tmRNA } },
    { D::eSubtype_rRNA, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_otherRNA, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_exon, D::eSubtype_intron, D::eSubtype_polyA_signal, D::eSubtype_polyA_site } },
    { D::eSubtype_misc_RNA, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_exon, D::eSubtype_intron, D::eSubtype_polyA_signal, D::eSubtype_polyA_site } },
    { D::eSubtype_ncRNA, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_exon, D::eSubtype_intron, D::eSubtype_polyA_signal, D::eSubtype_polyA_site } },
    { D::eSubtype_C_region, { D::eSubtype_gene, D::eSubtype_cdregion, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_D_segment, { D::eSubtype_gene, D::eSubtype_cdregion, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_J_segment, { D::eSubtype_gene, D::eSubtype_cdregion, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_N_region, { D::eSubtype_gene, D::eSubtype_cdregion, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_S_region, { D::eSubtype_gene, D::eSubtype_cdregion, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_V_region, { D::eSubtype_gene, D::eSubtype_cdregion, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_V_segment, { D::eSubtype_gene, D::eSubtype_cdregion, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_enhancer, { D::eSubtype_gene } },
    { D::eSubtype_promoter, { D::eSubtype_gene } },
    { D::eSubtype_10_signal, { D::eSubtype_gene } },
    { D::eSubtype_35_signal, { D::eSubtype_gene } },
    { D::eSubtype_exon, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_tRNA, D::eSubtype_rRNA, D::eSubtype_otherRNA, D::eSubtype_C_region, D::eSubtype_D_segment, D::eSubtype_J_segment, D::eSubtype_misc_RNA, D::eSubtype_N_region, D::eSubtype_S_region, D::eSubtype_V_region, D::eSubtype_V_segment, D::eSubtype_3UTR, D::eSubtype_5UTR, D::eSubtype_ncRNA, D::eSubtype_tmRNA } },
    { D::eSubtype_intron, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_tRNA, D::eSubtype_rRNA, D::eSubtype_otherRNA, D::eSubtype_C_region, D::eSubtype_D_segment, D::eSubtype_J_segment, D::eSubtype_misc_RNA, D::eSubtype_N_region, D::eSubtype_S_region, D::eSubtype_V_region, D::eSubtype_V_segment, D::eSubtype_3UTR, D::eSubtype_5UTR, D::eSubtype_ncRNA, D::eSubtype_tmRNA } },
    { D::eSubtype_polyA_signal, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_otherRNA, D::eSubtype_misc_RNA, D::eSubtype_ncRNA } },
    { D::eSubtype_polyA_site, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_otherRNA, D::eSubtype_misc_RNA, D::eSubtype_ncRNA } },
    { D::eSubtype_TATA_signal, { D::eSubtype_gene, D::eSubtype_pre_RNA } },
    { D::eSubtype_3UTR, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_5UTR, { D::eSubtype_gene, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_tmRNA, { D::eSubtype_gene, D::eSubtype_cdregion, D::eSubtype_pre_RNA, D::eSubtype_mRNA, D::eSubtype_tRNA, D::eSubtype_exon, D::eSubtype_intron } },
    { D::eSubtype_regulatory, { D::eSubtype_gene, D::eSubtype_mRNA } },
};

// Maps a subtype to the subtypes it is paired with. The allowed and the prohibited pairs share
// this form, and in both each pair is stored under each of its two sides, so either argument of a
// query can be the one that selects the row.
typedef std::map<D::ESubtype, std::vector<D::ESubtype>> TXrefTable;

// Brings each partner list into the form s_InTable searches: ascending and without repeats. It has
// to run once all pairs are in, since a later push_back would break the order.
void s_SortTable(TXrefTable& table)
{
    for (auto& it : table) {
        std::sort(it.second.begin(), it.second.end());
        // Repeats are the normal case in the allowed table. The cdregion row lists mRNA and the
        // mRNA row lists cdregion, and each row enters both directions, so each of the two lists
        // holds the other subtype twice until this line.
        it.second.erase(std::unique(it.second.begin(), it.second.end()), it.second.end());
    }
}

// Builds the allowed pairs from two sources, first the general rule that links the gene subtype
// with the others, then the rows of kXrefAllowed, and sorts at the end. The rows may repeat what
// the general rule has already entered; the duplicates vanish in s_SortTable.
TXrefTable s_BuildAllowed(void)
{
    TXrefTable table;
    for (D::ESubtype s : kXrefSubtypes) {
        // Leaves out the pair of gene with itself. As no row adds it either, AllowXref gives false
        // for two genes, and the pair ends up in the prohibited table.
        if (s != D::eSubtype_gene) {
            // Entered from both sides, so after sorting the gene list holds the 28 other members
            // of kXrefSubtypes, and each of those lists holds the gene.
            table[D::eSubtype_gene].push_back(s);
            table[s].push_back(D::eSubtype_gene);
        }
    }
    for (const SXrefRow& row : kXrefAllowed) {
        for (D::ESubtype p : row.m_Partners) {
            // The pair goes under the row's subtype and, on the next line, under the partner. This
            // keeps the table symmetric even if one side of a pair was not typed in; without the
            // second entry the answer would depend on the order of the arguments.
            table[row.m_Subtype].push_back(p);
            table[p].push_back(row.m_Subtype);
        }
    }
    // The pairs arrive in the order of the typed-in rows, not in enum order, so the sort is needed
    // before s_InTable may search the lists.
    s_SortTable(table);
    return table;
}

// Tells whether b is among the partners of a. The first argument picks the row and the second is
// searched in it, which takes logarithmic time in both steps. The lists must have gone through
// s_SortTable. With a symmetric table, swapping a and b gives the same answer.
bool s_InTable(const TXrefTable& table, D::ESubtype a, D::ESubtype b)
{
    TXrefTable::const_iterator it = table.find(a);
    // The test for a missing row comes first, because the iterator may not be dereferenced at the
    // end. A subtype with no row counts as having no partners, so the answer is false rather than
    // an error.
    return it != table.end() && std::binary_search(it->second.begin(), it->second.end(), b);
}

// Gives the allowed pairs, built on the first call. The prohibited table is derived from this one,
// so this function must not call back into s_InitXrefProhibitedSubtypesTable: entering a static's
// initialization again while it is still running is undefined behaviour.
const TXrefTable& s_InitXrefAllowedSubtypesTable(void)
{
    static const TXrefTable s_Table = s_BuildAllowed();
    return s_Table;
}

// Gives the prohibited pairs, which are not typed in anywhere: they are the pairs within
// kXrefSubtypes that the allowed table lacks. A change to kXrefAllowed thus moves a pair from one
// table to the other by itself.
const TXrefTable& s_InitXrefProhibitedSubtypesTable(void)
{
    static const TXrefTable s_Table = [] {
        // The first call here also builds the allowed table if nobody has asked for it yet. It is
        // complete when the reference is returned, so the loops below never see a half-filled
        // table.
        const TXrefTable& allowed = s_InitXrefAllowedSubtypesTable();
        TXrefTable table;
        // Walks all 29 by 29 ordered pairs, including each subtype with itself. Subtypes outside
        // the array never come up, so pairs with such a subtype are not prohibited.
        for (D::ESubtype a : kXrefSubtypes) {
            for (D::ESubtype b : kXrefSubtypes) {
                // Since b also runs over the whole array, the mirrored pair gets its own turn and
                // one push_back is enough. Example: the enhancer is allowed with the gene alone,
                // so its row here receives the other 28 subtypes, the enhancer itself among them.
                if (!s_InTable(allowed, a, b)) {
                    table[a].push_back(b);
                }
            }
        }
        // The loops add partners in the order of kXrefSubtypes, which need not be enum order, so
        // the lists still have to be sorted before they are searched. There are no repeats to
        // remove as long as that array has none.
        s_SortTable(table);
        return table;
    }();
    return s_Table;
}

// The accepted values of the regulatory class, in their official letter case, which is mixed:
// CAAT_signal and LTR next to promoter. FixRegulatoryClassValue copies the spelling from here, and
// the class names set by hand in s_ClassOfSubtype have to match these entries letter for letter.
const char* const kRegulatoryClasses[] = {
    "promoter", "ribosome_binding_site", "attenuator", "CAAT_signal",
    "DNase_I_hypersensitive_site", "enhancer", "enhancer_blocking_element", "GC_signal",
    "imprinting_control_region", "insulator", "locus_control_region", "LTR",
    "matrix_attachment_region", "minus_10_signal", "minus_35_signal", "polyA_signal_sequence",
    "recoding_stimulatory_region", "replication_regulatory_region", "response_element",
    "riboswitch", "silencer", "TATA_box", "terminator",
    "transcriptional_cis_regulatory_region",
};

// The accepted recombination classes, the one source for both the list and the set handed out
// below. All are in lower case, which FixRecombinationClassValue relies on, and its short forms
// must be spelled as they are here.
const char* const kRecombinationClasses[] = {
    "meiotic", "mitotic", "non_allelic_homologous", "chromosome_breakpoint",
};

// Maps a subtype to the class name it stands for. It owns its strings, since SubtypeValueToName
// supplies some of them at run time and GetRegulatoryClass hands out references to them.
typedef std::map<D::ESubtype, std::string> TClassOfSubtype;

// Gives the class name of each regulatory subtype. By default the class is named like the subtype;
// the few that are named differently are corrected after the loop. Both overloads of
// GetRegulatoryClass draw on this map, so a correction made here takes effect in both directions.
const TClassOfSubtype& s_ClassOfSubtype(void)
{
    static const TClassOfSubtype s_Map = [] {
        TClassOfSubtype m;
        // Which subtypes count as regulatory is decided by GetSetOfRegulatorySubtypes, so a
        // subtype added to that set gets an entry without a change here. Its class name is then
        // the subtype name, which is right just where kRegulatoryClasses has the same word.
        for (D::ESubtype s : D::GetSetOfRegulatorySubtypes()) {
            m[s] = D::SubtypeValueToName(s);
        }
        // These five classes are not spelled like their subtypes, for instance RBS against
        // ribosome_binding_site. The assignments must follow the loop, which would otherwise write
        // the subtype names over them. They also add the entry if the set did not contain the
        // subtype.
        m[D::eSubtype_polyA_signal] = "polyA_signal_sequence";
        m[D::eSubtype_RBS] = "ribosome_binding_site";
        m[D::eSubtype_TATA_signal] = "TATA_box";
        m[D::eSubtype_35_signal] = "minus_35_signal";
        m[D::eSubtype_10_signal] = "minus_10_signal";
        return m;
    }();
    return s_Map;
}

} // namespace

// Converts a qualifier to its official name by binary search in kQualNames, with no map built for
// this direction. A value without a row gives an empty string, while eQual_bad has a row and gives
// "bad". The caller gets its own copy of the text.
std::string CSeqFeatData::GetQualifierAsString(EQualifier qual)
{
    const SQualName* end = std::end(kQualNames);
    // Finds the first row whose value is not below qual. This holds just while the rows ascend by
    // enum value; a row in the wrong place could make its own name, or those of its neighbours,
    // impossible to find.
    const SQualName* it = std::lower_bound(std::begin(kQualNames), end, qual,
        [](const SQualName& row, EQualifier q) { return row.m_Qual < q; });
    // lower_bound may stop at the end or at the next larger value when qual has no row, so both
    // must be ruled out, and the end check has to come first because the end may not be
    // dereferenced.
    return it != end && it->m_Qual == qual ? it->m_Name : std::string();
}

// Converts a name to its qualifier. The map itself ignores case, so one map serves both modes, and
// an exact-case request is settled by a second comparison with the stored spelling. Names are
// taken as they are, with no trimming. Anything not recognized gives eQual_bad.
CSeqFeatData::EQualifier CSeqFeatData::GetQualifierType(const std::string& name,
                                                        NStr::ECase mode)
{
    const TQualMap& m = s_QualMap();
    TQualMap::const_iterator it = m.find(name);
    // Any mode but eCaseIgnore demands the official spelling. "ec_number" finds the "EC_number"
    // row either way; with eCaseIgnore that is the answer, otherwise the stored key differs from
    // the name and the search goes on to the alias below and ends in eQual_bad.
    if (it != m.end() && (mode == NStr::eCaseIgnore || it->first == name)) {
        return it->second;
    }
    // An extra name for the host qualifier that has no row in kQualNames. It works in one
    // direction: "specific_host" is read as eQual_host, but GetQualifierAsString writes eQual_host
    // as "host". The case rule of the caller applies here as well.
    if (mode == NStr::eCaseIgnore ? NStr::EqualNocase(name, "specific_host")
                              : name == "specific_host") {
        return eQual_host;
    }
    // The name "bad" also leads to eQual_bad, through the table, so the result alone does not tell
    // that word from an unknown one.
    return eQual_bad;
}

// Names the qualifiers whose use is discouraged, whatever the subtype. This is separate from
// legality: the repeat_region row of kLegalQuals still has all four, so IsLegalQualifier accepts
// them there. A caller that cares about both has to ask both questions.
bool CSeqFeatData::IsDiscouragedQual(EQualifier qual)
{
    return qual == eQual_insertion_seq || qual == eQual_mobile_element ||
        qual == eQual_rpt_unit || qual == eQual_transposon;
}

// Decides whether a qualifier of a feature of this subtype belongs in a CVb_qual. It is a chain of
// rules in which the first match answers: qualifiers settled at once, then the gene, then a
// general exclusion list, then further exclusions for the coding region, then map and operon, and
// finally yes. The order carries meaning, because later rules contradict earlier ones for some
// subtypes. Whether the qualifier is legal for the subtype is not looked at.
bool CSeqFeatData::ShouldRepresentAsVbqual(ESubtype subtype, EQualifier qual)
{
    switch (qual) {
    // These four are refused for every subtype, whatever the rules below say.
    case eQual_experiment:
    case eQual_inference:
    case eQual_pseudo:
    case eQual_pseudogene:
        return false;
    // The product is settled completely here, since both branches of the inner switch return; no
    // later rule sees it. It is accepted for the listed subtypes alone: eSubtype_exon gives true,
    // eSubtype_mRNA gives false.
    case eQual_product:
        switch (subtype) {
        case eSubtype_C_region:
        case eSubtype_D_segment:
        case eSubtype_exon:
        case eSubtype_J_segment:
        case eSubtype_mat_peptide_nt:
        case eSubtype_misc_feature:
        case eSubtype_N_region:
        case eSubtype_S_region:
        case eSubtype_sig_peptide_nt:
        case eSubtype_transit_peptide_nt:
        case eSubtype_V_region:
        case eSubtype_V_segment:
        case eSubtype_variation:
        case eSubtype_propeptide_nt:
            return true;
        // A subtype newly added to the enum lands here and has its product refused until it is put
        // in the list above.
        default:
            return false;
        }
    default:
        break;
    }
    // The gene has a closed list: what is not named here is refused, while for other subtypes the
    // final answer is yes. The test must stand before the next switch and the map rule, which
    // would refuse gene_synonym, locus_tag and map. Example: locus_tag gives true for a gene and
    // false for an mRNA.
    if (subtype == eSubtype_gene) {
        return qual == eQual_allele || qual == eQual_gene_synonym ||
            qual == eQual_locus_tag || qual == eQual_map;
    }
    // Refused for every subtype except the gene, which has been answered above. Qualifiers not
    // listed go on to the rules for single subtypes.
    switch (qual) {
    case eQual_citation:
    case eQual_db_xref:
    case eQual_evidence:
    case eQual_exception:
    case eQual_gene:
    case eQual_gene_synonym:
    case eQual_insertion_seq:
    case eQual_label:
    case eQual_locus_tag:
    case eQual_note:
    case eQual_partial:
    case eQual_ribosomal_slippage:
    case eQual_rpt_unit:
    case eQual_standard_name:
    case eQual_trans_splicing:
    case eQual_transposon:
    case eQual_usedin:
        return false;
    default:
        break;
    }
    // The coding region refuses more qualifiers than other subtypes do. Example: codon_start gives
    // false for eSubtype_cdregion, but for eSubtype_Imp_CDS no rule matches and the result is
    // true.
    if (subtype == eSubtype_cdregion) {
        switch (qual) {
        case eQual_allele:
        case eQual_codon:
        case eQual_codon_start:
        case eQual_EC_number:
        case eQual_function:
        case eQual_gdb_xref:
        case eQual_number:
        case eQual_old_locus_tag:
        case eQual_protein_id:
        case eQual_translation:
        case eQual_transl_table:
            return false;
        // This leaves just the inner switch, so a qualifier not listed here still has to pass the
        // map and operon rules. An operon on a coding region is refused there, not here.
        default:
            break;
        }
    }
    // Besides the gene, which was answered earlier, just these two subtypes keep a map in this
    // form.
    if (qual == eQual_map) {
        return subtype == eSubtype_repeat_region || subtype == eSubtype_gap;
    }
    // Accepted just on the operon feature itself, where kMandatoryQuals also requires it; other
    // subtypes that may legally carry an operon qualifier, such as the promoter, get false.
    if (qual == eQual_operon) {
        return subtype == eSubtype_operon;
    }
    // Whatever no rule has refused is accepted. That includes eQual_bad, so for all subtypes but
    // the gene an unknown qualifier gives true.
    return true;
}

// The same decision for a qualifier object. Just its name counts; the value is not examined. The
// name is read without regard to case, so "Specific_Host" is treated as eQual_host, and an
// unrecognized name is judged as eQual_bad: true for any subtype except the gene, where it is
// false.
bool CSeqFeatData::ShouldRepresentAsVbqual(ESubtype subtype, const CVb_qual& qual)
{
    // Without a name there is nothing to look up, so the answer is false. This differs from an
    // unknown name, and the check comes before GetQual is called.
    if (!qual.IsSetQual()) {
        return false;
    }
    return ShouldRepresentAsVbqual(subtype, GetQualifierType(qual.GetQual(), NStr::eCaseIgnore));
}

// Tells whether the subtype's row in kLegalQuals has the qualifier. The binary search works
// because s_BuildQualTable has sorted the list. A subtype with no row has an empty list, so the
// answer is false and no special case is needed.
bool CSeqFeatData::IsLegalQualifier(ESubtype subtype, EQualifier qual)
{
    const TQualifiers& quals = GetLegalQualifiers(subtype);
    return std::binary_search(quals.begin(), quals.end(), qual);
}

// Gives all legal qualifiers of a subtype, ascending by enum value rather than in the order typed
// in or by name. The reference points into a static table, or to a shared empty list, and stays
// valid for the rest of the run, so callers need not copy it.
const CSeqFeatData::TQualifiers& CSeqFeatData::GetLegalQualifiers(ESubtype subtype)
{
    return s_Find(s_InitLegalQuals(), subtype);
}

// Gives the qualifiers that must be present, in the same form and with the same lifetime as the
// legal ones. An empty list means that nothing is required, which is the case for any subtype not
// in kMandatoryQuals, such as the gene.
const CSeqFeatData::TQualifiers& CSeqFeatData::GetMandatoryQualifiers(ESubtype subtype)
{
    return s_Find(s_InitMandatoryQuals(), subtype);
}

// Tells whether features of the two subtypes may refer to each other. The order of the arguments
// does not matter. For example, cdregion with mRNA gives true and cdregion with exon gives false.
// A false answer does not yet mean that the link is prohibited.
bool CSeqFeatData::AllowXref(ESubtype subtype1, ESubtype subtype2)
{
    return s_InTable(s_InitXrefAllowedSubtypesTable(), subtype1, subtype2);
}

// Tells whether a link is expressly ruled out; this is not simply the opposite of AllowXref. The
// two are opposites just when both subtypes are in kXrefSubtypes. If one is outside, both methods
// give false: gene with misc_feature is neither allowed nor prohibited, and the caller has to
// decide what that means.
bool CSeqFeatData::ProhibitXref(ESubtype subtype1, ESubtype subtype2)
{
    return s_InTable(s_InitXrefProhibitedSubtypesTable(), subtype1, subtype2);
}

// Returns a fresh copy on each call, in the order of the table, so the caller may change or sort
// it without affecting anyone else.
std::vector<std::string> CSeqFeatData::GetRegulatoryClassList(void)
{
    return std::vector<std::string>(std::begin(kRegulatoryClasses), std::end(kRegulatoryClasses));
}

// Corrects the letter case of a regulatory class in place and returns whether the text was
// changed. "tata_box" becomes "TATA_box" with true. False has two meanings: the value was already
// right, or it matches no class and was left alone, so the result cannot be used as a test of
// validity.
bool CSeqFeatData::FixRegulatoryClassValue(std::string& value)
{
    // Kept in a static so that the list is copied once and not on every call.
    static const std::vector<std::string> s_List = GetRegulatoryClassList();
    // Kept for the comparison at the end, since the loop may overwrite value.
    const std::string orig = value;
    for (const std::string& v : s_List) {
        // Just case is forgiven; a space or dash in place of an underscore does not match. No two
        // classes are equal when case is ignored, so the first match is the only one.
        if (NStr::EqualNocase(v, value)) {
            value = v;
            break;
        }
    }
    // This comparison does respect case. A value that matched but was already spelled correctly
    // was overwritten with the same text, and so reports no change.
    return value != orig;
}

// Gives the class name for a subtype as a reference to a string that lives for the rest of the
// run. Subtypes that are not regulatory share the CVornEmptyString result, so callers need no
// separate check beforehand.
const std::string& CSeqFeatData::GetRegulatoryClass(ESubtype subtype)
{
    // Answered before the map is consulted, because misc_signal stands for no particular class:
    // kRegulatoryClasses has no such entry. If the set of regulatory subtypes contains it, the map
    // would otherwise offer the subtype name as a class.
    if (subtype == eSubtype_misc_signal) {
        return CVornEmptyString::Get();
    }
    const TClassOfSubtype& m = s_ClassOfSubtype();
    TClassOfSubtype::const_iterator it = m.find(subtype);
    return it == m.end() ? CVornEmptyString::Get() : it->second;
}

// The reverse direction, from class name to subtype. The lookup respects letter case, so a value
// in doubt should first go through FixRegulatoryClassValue: "tata_box" is not found, "TATA_box"
// can be. A class that no subtype in the regulatory set stands for gives eSubtype_bad, even if the
// class itself is in kRegulatoryClasses.
CSeqFeatData::ESubtype CSeqFeatData::GetRegulatoryClass(const std::string& class_value)
{
    static const std::map<std::string, ESubtype> s_Map = [] {
        std::map<std::string, ESubtype> m;
        for (ESubtype s : GetSetOfRegulatorySubtypes()) {
            // The argument is a subtype, so this calls the other overload and not the function
            // being initialized, which would be a forbidden re-entry. Filling the map through that
            // overload keeps both directions in step. If two subtypes shared a class, the one
            // visited later would win.
            m[GetRegulatoryClass(s)] = s;
        }
        return m;
    }();
    // find leaves the map unchanged for unknown names, as its const type requires.
    auto it = s_Map.find(class_value);
    return it == s_Map.end() ? eSubtype_bad : it->second;
}

// Returns a new vector in table order, taken from the same array as the set in CVb_qual, so the
// two offer the same values.
std::vector<std::string> CSeqFeatData::GetRecombinationClassList(void)
{
    return std::vector<std::string>(std::begin(kRecombinationClasses),
                                    std::end(kRecombinationClasses));
}

// The same classes in the set type of CVb_qual, suited to membership tests. Unlike the list above
// it is built once and returned by reference, so it stays valid and callers share one object.
const CVb_qual::TLegalRecombinationClassSet& CVb_qual::GetSetOfLegalRecombinationClassValues(void)
{
    static const TLegalRecombinationClassSet s_Set(std::begin(kRecombinationClasses),
                                                   std::end(kRecombinationClasses));
    return s_Set;
}

// Normalizes a recombination class in place in three steps: lower the case, drop a leading
// "other:", and replace a long form by its short one. "Other:Mitotic_recombination" turns into
// "other:mitotic_recombination", then "mitotic_recombination", then "mitotic". Each step needs the
// result of the one before, so their order is fixed.
bool CVb_qual::FixRecombinationClassValue(std::string& value)
{
    // Long spellings and the class each stands for. The left side must be in lower case and
    // without the prefix, as it is compared after both steps; the right side must be an entry of
    // kRecombinationClasses.
    static const std::pair<const char*, const char*> kLongForms[] = {
        { "meiotic_recombination", "meiotic" },
        { "mitotic_recombination", "mitotic" },
        { "non_allelic_homologous_recombination", "non_allelic_homologous" },
    };
    // Taken before any step touches value, so that a mere change of case also counts as a change
    // in the result.
    const std::string orig = value;
    // Comes first because the prefix and the long forms are written in lower case and compared
    // exactly. It also suits the accepted classes, which are all in lower case.
    NStr::ToLower(value);
    // Compares at most the first 6 characters, the length of "other:". A shorter or empty value is
    // simply unequal; position 0 is valid for any string, so nothing is thrown.
    if (value.compare(0, 6, "other:") == 0) {
        // Removes exactly those 6 characters and does so once. The rest is not trimmed, so a space
        // after the colon would remain in the value.
        value.erase(0, 6);
    }
    for (const auto& form : kLongForms) {
        // The whole value has to match, so a long form with further text behind it stays as it is.
        if (value == form.first) {
            value = form.second;
            // One replacement is enough, as no short form is itself the left side of another
            // entry.
            break;
        }
    }
    // Reports that the text changed, not that it is now a legal class. An unknown "Foo" comes back
    // as "foo" with true, whereas FixRegulatoryClassValue leaves unknown values untouched. To test
    // for legality, look the result up in GetSetOfLegalRecombinationClassValues.
    return value != orig;
}

} // namespace objects
} // namespace vorn
