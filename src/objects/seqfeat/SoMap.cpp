/*
 * Translates between Sequence Ontology terms and sequence features in both directions. Going
 * forward, an alias is first replaced by its term, the term picks a maker from a table, and the
 * maker sets the feature's data and any qualifiers that carry the finer distinction; a term with
 * no maker becomes a region. Going back, the feature's subtype picks a mapper, which may read the
 * pseudo state or a class qualifier to name the term. The lookup tables shared by both directions
 * are static, built on first use and only read afterwards, so the calls need no set-up and no
 * particular order.
 */
#include <objects/seqfeat/SoMap.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Vb_qual.hpp>

#include <algorithm>
#include <cctype>

namespace vorn {
namespace objects {

// Orders strings by their lower-case form, so a map using it treats "mRNA" and "MRNA" as one key,
// while the stored key keeps its spelling. Folding also moves punctuation: '_' is 95, after 'D' at
// 68 but before 'd' at 100, so "C_region" sorts before "CDS" here and after it in a plain
// comparison.
bool CSoMap::CompareNoCase::operator()(const std::string& a, const std::string& b) const
{
    // Only the common length is compared character by character, which keeps both indexes in
    // range; an empty string gives n = 0 and goes straight to the length test.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast is needed because std::tolower is undefined for negative values other than EOF,
        // and a plain char above 127 may be negative.
        int x = std::tolower((unsigned char) a[i]);
        int y = std::tolower((unsigned char) b[i]);
        // The first differing character decides. Equal ones must go on to the next, since
        // answering true for equal strings would break the strict ordering std::map relies on.
        if (x != y) {
            return x < y;
        }
    }
    // With the shared part equal, the shorter string comes first: "exon" before "exons". Equal
    // lengths give false both ways, which is how a map recognises the same key.
    return a.size() < b.size();
}

namespace {

// Plain character pointers let the tables below be constant arrays; s_Fill turns the rows into map
// entries later.
typedef std::pair<const char*, const char*> TTextPair;

// The table is read in both directions: as written by SoIdToType and inverted by SoTypeToId. An
// identifier listed twice would keep its first row, while a term listed under two identifiers
// would keep the one the inversion visits last. A term absent here has no identifier, even when a
// maker or mapper uses it.
const TTextPair kSoIds[] = {
    { "SO:0000001", "region" },
    { "SO:0000002", "sequence_secondary_structure" },
    { "SO:0000005", "satellite_DNA" },
    { "SO:0000013", "scRNA" },
    { "SO:0000035", "riboswitch" },
    { "SO:0000036", "matrix_attachment_site" },
    { "SO:0000037", "locus_control_region" },
    { "SO:0000104", "polypeptide" },
    { "SO:0000110", "sequence_feature" },
    { "SO:0000139", "ribosome_entry_site" },
    { "SO:0000140", "attenuator" },
    { "SO:0000141", "terminator" },
    { "SO:0000147", "exon" },
    { "SO:0000165", "enhancer" },
    { "SO:0000167", "promoter" },
    { "SO:0000172", "CAAT_signal" },
    { "SO:0000173", "GC_rich_promoter_region" },
    { "SO:0000174", "TATA_box" },
    { "SO:0000175", "minus_10_signal" },
    { "SO:0000176", "minus_35_signal" },
    { "SO:0000178", "operon" },
    { "SO:0000185", "primary_transcript" },
    { "SO:0000188", "intron" },
    { "SO:0000204", "five_prime_UTR" },
    { "SO:0000205", "three_prime_UTR" },
    { "SO:0000234", "mRNA" },
    { "SO:0000252", "rRNA" },
    { "SO:0000253", "tRNA" },
    { "SO:0000274", "snRNA" },
    { "SO:0000275", "snoRNA" },
    { "SO:0000276", "miRNA" },
    { "SO:0000286", "long_terminal_repeat" },
    { "SO:0000289", "microsatellite" },
    { "SO:0000294", "inverted_repeat" },
    { "SO:0000296", "origin_of_replication" },
    { "SO:0000297", "D_loop" },
    { "SO:0000298", "recombination_feature" },
    { "SO:0000305", "modified_DNA_base" },
    { "SO:0000313", "stem_loop" },
    { "SO:0000314", "direct_repeat" },
    { "SO:0000315", "TSS" },
    { "SO:0000316", "CDS" },
    { "SO:0000330", "conserved_region" },
    { "SO:0000331", "STS" },
    { "SO:0000336", "pseudogene" },
    { "SO:0000374", "ribozyme" },
    { "SO:0000380", "hammerhead_ribozyme" },
    { "SO:0000385", "RNase_MRP_RNA" },
    { "SO:0000386", "RNase_P_RNA" },
    { "SO:0000404", "vault_RNA" },
    { "SO:0000405", "Y_RNA" },
    { "SO:0000409", "binding_site" },
    { "SO:0000410", "protein_binding_site" },
    { "SO:0000413", "sequence_difference" },
    { "SO:0000418", "signal_peptide" },
    { "SO:0000419", "mature_protein_region" },
    { "SO:0000433", "non_LTR_retrotransposon_polymeric_tract" },
    { "SO:0000454", "rasiRNA" },
    { "SO:0000458", "D_gene_segment" },
    { "SO:0000466", "V_gene_segment" },
    { "SO:0000470", "J_gene_segment" },
    { "SO:0000478", "C_gene_segment" },
    { "SO:0000516", "pseudogenic_transcript" },
    { "SO:0000551", "polyA_signal_sequence" },
    { "SO:0000553", "polyA_site" },
    { "SO:0000577", "centromere" },
    { "SO:0000584", "tmRNA" },
    { "SO:0000588", "autocatalytically_spliced_intron" },
    { "SO:0000590", "SRP_RNA" },
    { "SO:0000602", "guide_RNA" },
    { "SO:0000624", "telomere" },
    { "SO:0000625", "silencer" },
    { "SO:0000627", "insulator" },
    { "SO:0000644", "antisense_RNA" },
    { "SO:0000646", "siRNA" },
    { "SO:0000655", "ncRNA" },
    { "SO:0000657", "repeat_region" },
    { "SO:0000658", "dispersed_repeat" },
    { "SO:0000673", "transcript" },
    { "SO:0000685", "DNaseI_hypersensitive_site" },
    { "SO:0000704", "gene" },
    { "SO:0000705", "tandem_repeat" },
    { "SO:0000714", "nucleotide_motif" },
    { "SO:0000723", "iDNA" },
    { "SO:0000724", "oriT" },
    { "SO:0000725", "transit_peptide" },
    { "SO:0000730", "gap" },
    { "SO:0000777", "pseudogenic_rRNA" },
    { "SO:0000778", "pseudogenic_tRNA" },
    { "SO:0001021", "chromosome_breakpoint" },
    { "SO:0001035", "piRNA" },
    { "SO:0001037", "mobile_genetic_element" },
    { "SO:0001055", "transcriptional_cis_regulatory_region" },
    { "SO:0001059", "sequence_alteration" },
    { "SO:0001062", "propeptide" },
    { "SO:0001086", "sequence_uncertainty" },
    { "SO:0001087", "cross_link" },
    { "SO:0001088", "disulfide_bond" },
    { "SO:0001268", "recoding_stimulatory_region" },
    { "SO:0001411", "biological_region" },
    { "SO:0001484", "X_element_combinatorial_repeat" },
    { "SO:0001485", "Y_prime_element" },
    { "SO:0001496", "telomeric_repeat" },
    { "SO:0001649", "nested_repeat" },
    { "SO:0001682", "replication_regulatory_region" },
    { "SO:0001797", "centromeric_repeat" },
    { "SO:0001833", "V_region" },
    { "SO:0001835", "N_region" },
    { "SO:0001836", "S_region" },
    { "SO:0001877", "lnc_RNA" },
    { "SO:0001917", "CAGE_cluster" },
    { "SO:0002020", "boundary_element" },
    { "SO:0002072", "sequence_comparison" },
    { "SO:0002087", "pseudogenic_CDS" },
    { "SO:0002094", "non_allelic_homologous_recombination_region" },
    { "SO:0002154", "mitotic_recombination_region" },
    { "SO:0002155", "meiotic_recombination_region" },
    { "SO:0005836", "regulatory_region" },
    { "SO:0005850", "primary_binding_site" },
    { "SO:0000000", "" },
};

// Other names on the left, such as feature keys, lead to the term on the right. Several may share
// one target: "RBS" and "Shine_Dalgarno_sequence" both give "ribosome_entry_site". The right side
// is taken as final and is not looked up again, so it must be the term itself and not another
// alias.
const TTextPair kSoAliases[] = {
    { "-10_signal", "minus_10_signal" },
    { "-35_signal", "minus_35_signal" },
    { "3'UTR", "three_prime_UTR" },
    { "3'clip", "three_prime_clip" },
    { "5'UTR", "five_prime_UTR" },
    { "5'clip", "five_prime_clip" },
    { "C_region", "C_gene_segment" },
    { "D-loop", "D_loop" },
    { "D_segment", "D_gene_segment" },
    { "GC_signal", "GC_rich_promoter_region" },
    { "J_segment", "J_gene_segment" },
    { "LTR", "long_terminal_repeat" },
    { "RBS", "ribosome_entry_site" },
    { "TATA_signal", "TATA_box" },
    { "V_segment", "V_gene_segment" },
    { "assembly_gap", "gap" },
    { "Comment", "remark" },
    { "conflict", "sequence_conflict" },
    { "mat_peptide_nt", "mature_protein_region" },
    { "mat_peptide", "mature_protein_region" },
    { "misc_binding", "binding_site" },
    { "misc_difference", "sequence_difference" },
    { "misc_feature", "sequence_feature" },
    { "misc_recomb", "recombination_feature" },
    { "misc_signal", "regulatory_region" },
    { "misc_structure", "sequence_secondary_structure" },
    { "mobile_element", "mobile_genetic_element" },
    { "modified_base", "modified_DNA_base" },
    { "misc_RNA", "transcript" },
    { "polyA_signal", "polyA_signal_sequence" },
    { "pre_RNA", "primary_transcript" },
    { "precursor_RNA", "primary_transcript" },
    { "proprotein", "immature_peptide_region" },
    { "prim_transcript", "primary_transcript" },
    { "primer_bind", "primer_binding_site" },
    { "Protein", "polypeptide" },
    { "protein_bind", "protein_binding_site" },
    { "SecStr", "sequence_secondary_structure" },
    { "rep_origin", "origin_of_replication" },
    { "Rsite", "restriction_enzyme_cut_site" },
    { "satellite", "satellite_DNA" },
    { "Shine_Dalgarno_sequence", "ribosome_entry_site" },
    { "sig_peptide_nt", "signal_peptide" },
    { "sig_peptide", "signal_peptide" },
    { "Site", "site" },
    { "Site-ref", "site" },
    { "transit_peptide_nt", "transit_peptide" },
    { "unsure", "sequence_uncertainty" },
    { "variation", "sequence_alteration" },
    { "VariationRef", "sequence_alteration" },
    { "virion", "viral_sequence" },
};

// Builds a map from an array of pairs, with N deduced from the array, so no end marker or count is
// needed. emplace ignores a key already present, so the first of two rows with equal keys wins.
// What counts as equal is up to the comparator of TMap.
template<class TMap, class TRow, size_t N>
TMap s_Fill(const TRow (&rows)[N])
{
    TMap m;
    for (const TRow& row : rows) {
        m.emplace(row.first, row.second);
    }
    return m;
}

/// A text table of a maker, built once on its first call.
typedef std::map<std::string, std::string, CSoMap::CompareNoCase> TMakerTable;

// Returns a pointer into the table, or null when the key is absent, so callers can tell a missing
// row from an empty value. The pointer is good only while the table lives. Matching ignores case
// because of the comparator in TMakerTable.
const std::string* s_Find(const TMakerTable& table, const std::string& key)
{
    TMakerTable::const_iterator it = table.find(key);
    return it == table.end() ? 0 : &it->second;
}

/// The same for a mapper: exact keys.
const std::string* s_FindExact(const std::map<std::string, std::string>& table,
                               const std::string& key)
{
    // The default ordering of std::map applies here, so "Tandem" does not find "tandem".
    auto it = table.find(key);
    return it == table.end() ? 0 : &it->second;
}

// The makers attach their qualifiers through here, name first and value second; both are strings,
// so swapped arguments would still compile.
void s_AddQual(CSeq_feat& feature, const std::string& name, const std::string& value)
{
    feature.AddQualifier(name, value);
}

// Looks only at qualifier names, compared with case; the value plays no part, so a "pseudogene"
// qualifier counts whatever text it holds. It is the second source of pseudo status beside the
// feature's own pseudo member, and xMapRna weighs the two differently from xMapGene and xMapCds.
bool s_HasPseudoQual(const CSeq_feat& feature)
{
    if (feature.IsSetQual()) {
        for (const CRef<CVb_qual>& qual : feature.GetQual()) {
            if (qual->GetQual() == "pseudo" || qual->GetQual() == "pseudogene") {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// The function-local static is built on the first call, which C++11 makes thread-safe, so the
// table is ready even when another static initialiser asks for it. Callers get a reference to the
// one shared map and no copy.
const CSoMap::TTypeMap& CSoMap::mMapSoIdToType(void)
{
    static const TTypeMap s_Map = s_Fill<TTypeMap>(kSoIds);
    return s_Map;
}

// Built the same way as the identifier map, but from the alias rows, so its keys are alternative
// names and its values are terms.
const CSoMap::TTypeMap& CSoMap::mMapSoAliases(void)
{
    static const TTypeMap s_Map = s_Fill<TTypeMap>(kSoAliases);
    return s_Map;
}

namespace {
// Makers take a term and fill a feature, and the mappers in the next type do the reverse; both
// report success as a bool. A function listed in a row must have the signature given here.
typedef std::pair<const char*, bool (*)(const std::string&, CSeq_feat&)> TMakerRow;
// The key is the feature's subtype, so the mapper is chosen before any qualifier is read.
typedef std::pair<CSeqFeatData::ESubtype, bool (*)(const CSeq_feat&, std::string&)> TMapperRow;
} // namespace

// The rows name the private makers and mappers, so they are members' work.
const CSoMap::TFeatFuncMap& CSoMap::mMapFeatFunc(void)
{
    // A maker may serve many terms and receives the term as an argument, so it can still tell them
    // apart: "gene" and "pseudogene" share xFeatureMakeGene, which raises the pseudo flag for the
    // second. Keys must be resolved terms, because SoTypeToFeature replaces aliases before it
    // searches; a row keyed by an alias such as "RBS" would not be reached.
    static const TFeatFuncMap s_Map = [] {
        const TMakerRow rows[] = {
            { "gene", &CSoMap::xFeatureMakeGene },
            { "pseudogene", &CSoMap::xFeatureMakeGene },
            { "CDS", &CSoMap::xFeatureMakeCds },
            { "pseudogenic_CDS", &CSoMap::xFeatureMakeCds },
            { "pseudogenic_transcript", &CSoMap::xFeatureMakeMiscRna },
            { "transcript", &CSoMap::xFeatureMakeMiscRna },
            { "mRNA", &CSoMap::xFeatureMakeRna },
            { "pseudogenic_rRNA", &CSoMap::xFeatureMakeRna },
            { "pseudogenic_tRNA", &CSoMap::xFeatureMakeRna },
            { "rRNA", &CSoMap::xFeatureMakeRna },
            { "tRNA", &CSoMap::xFeatureMakeRna },
            { "tmRNA", &CSoMap::xFeatureMakeRna },
            { "RNase_MRP_RNA", &CSoMap::xFeatureMakeNcRna },
            { "RNase_P_RNA", &CSoMap::xFeatureMakeNcRna },
            { "SRP_RNA", &CSoMap::xFeatureMakeNcRna },
            { "Y_RNA", &CSoMap::xFeatureMakeNcRna },
            { "antisense_RNA", &CSoMap::xFeatureMakeNcRna },
            { "autocatalytically_spliced_intron", &CSoMap::xFeatureMakeNcRna },
            { "guide_RNA", &CSoMap::xFeatureMakeNcRna },
            { "hammerhead_ribozyme", &CSoMap::xFeatureMakeNcRna },
            { "lnc_RNA", &CSoMap::xFeatureMakeNcRna },
            { "miRNA", &CSoMap::xFeatureMakeNcRna },
            { "ncRNA", &CSoMap::xFeatureMakeNcRna },
            { "piRNA", &CSoMap::xFeatureMakeNcRna },
            { "rasiRNA", &CSoMap::xFeatureMakeNcRna },
            { "ribozyme", &CSoMap::xFeatureMakeNcRna },
            { "scRNA", &CSoMap::xFeatureMakeNcRna },
            { "siRNA", &CSoMap::xFeatureMakeNcRna },
            { "snRNA", &CSoMap::xFeatureMakeNcRna },
            { "snoRNA", &CSoMap::xFeatureMakeNcRna },
            { "telomerase_RNA", &CSoMap::xFeatureMakeNcRna },
            { "vault_RNA", &CSoMap::xFeatureMakeNcRna },
            { "CAGE_cluster", &CSoMap::xFeatureMakeMiscFeature },
            { "conserved_region", &CSoMap::xFeatureMakeMiscFeature },
            { "nucleotide_motif", &CSoMap::xFeatureMakeMiscFeature },
            { "nucleotide_cleavage_site", &CSoMap::xFeatureMakeMiscFeature },
            { "nucleotide_site", &CSoMap::xFeatureMakeMiscFeature },
            { "repeat_instability_region", &CSoMap::xFeatureMakeMiscFeature },
            { "replication_start_site", &CSoMap::xFeatureMakeMiscFeature },
            { "sequence_comparison", &CSoMap::xFeatureMakeMiscFeature },
            { "sequence_feature", &CSoMap::xFeatureMakeMiscFeature },
            { "transcription_start_site", &CSoMap::xFeatureMakeMiscFeature },
            { "chromosome_breakpoint", &CSoMap::xFeatureMakeMiscRecomb },
            { "meiotic_recombination_region", &CSoMap::xFeatureMakeMiscRecomb },
            { "mitotic_recombination_region", &CSoMap::xFeatureMakeMiscRecomb },
            { "non_allelic_homologous_recombination", &CSoMap::xFeatureMakeMiscRecomb },
            { "recombination_feature", &CSoMap::xFeatureMakeMiscRecomb },
            { "C_gene_segment", &CSoMap::xFeatureMakeImp },
            { "D_loop", &CSoMap::xFeatureMakeImp },
            { "D_gene_segment", &CSoMap::xFeatureMakeImp },
            { "J_gene_segment", &CSoMap::xFeatureMakeImp },
            { "N_region", &CSoMap::xFeatureMakeImp },
            { "STS", &CSoMap::xFeatureMakeImp },
            { "S_region", &CSoMap::xFeatureMakeImp },
            { "V_gene_segment", &CSoMap::xFeatureMakeImp },
            { "V_region", &CSoMap::xFeatureMakeImp },
            { "binding_site", &CSoMap::xFeatureMakeImp },
            { "centromere", &CSoMap::xFeatureMakeImp },
            { "exon", &CSoMap::xFeatureMakeImp },
            { "five_prime_UTR", &CSoMap::xFeatureMakeImp },
            { "gap", &CSoMap::xFeatureMakeImp },
            { "iDNA", &CSoMap::xFeatureMakeImp },
            { "intron", &CSoMap::xFeatureMakeImp },
            { "mature_protein_region", &CSoMap::xFeatureMakeImp },
            { "mobile_genetic_element", &CSoMap::xFeatureMakeImp },
            { "modified_DNA_base", &CSoMap::xFeatureMakeImp },
            { "operon", &CSoMap::xFeatureMakeImp },
            { "oriT", &CSoMap::xFeatureMakeImp },
            { "origin_of_replication", &CSoMap::xFeatureMakeImp },
            { "polyA_site", &CSoMap::xFeatureMakeImp },
            { "primary_transcript", &CSoMap::xFeatureMakeImp },
            { "primer_binding_site", &CSoMap::xFeatureMakeImp },
            { "protein_binding_site", &CSoMap::xFeatureMakeImp },
            { "region", &CSoMap::xFeatureMakeImp },
            { "sequence_alteration", &CSoMap::xFeatureMakeImp },
            { "sequence_difference", &CSoMap::xFeatureMakeImp },
            { "sequence_secondary_structure", &CSoMap::xFeatureMakeImp },
            { "sequence_uncertainty", &CSoMap::xFeatureMakeImp },
            { "signal_peptide", &CSoMap::xFeatureMakeImp },
            { "stem_loop", &CSoMap::xFeatureMakeImp },
            { "telomere", &CSoMap::xFeatureMakeImp },
            { "transit_peptide", &CSoMap::xFeatureMakeImp },
            { "three_prime_UTR", &CSoMap::xFeatureMakeImp },
            { "CAAT_signal", &CSoMap::xFeatureMakeRegulatory },
            { "DNaseI_hypersensitive_site", &CSoMap::xFeatureMakeRegulatory },
            { "GC_rich_promoter_region", &CSoMap::xFeatureMakeRegulatory },
            { "TATA_box", &CSoMap::xFeatureMakeRegulatory },
            { "attenuator", &CSoMap::xFeatureMakeRegulatory },
            { "boundary_element", &CSoMap::xFeatureMakeRegulatory },
            { "enhancer", &CSoMap::xFeatureMakeRegulatory },
            { "insulator", &CSoMap::xFeatureMakeRegulatory },
            { "locus_control_region", &CSoMap::xFeatureMakeRegulatory },
            { "matrix_attachment_region", &CSoMap::xFeatureMakeRegulatory },
            { "minus_10_signal", &CSoMap::xFeatureMakeRegulatory },
            { "minus_35_signal", &CSoMap::xFeatureMakeRegulatory },
            { "polyA_signal_sequence", &CSoMap::xFeatureMakeRegulatory },
            { "promoter", &CSoMap::xFeatureMakeRegulatory },
            { "recoding_stimulatory_region", &CSoMap::xFeatureMakeRegulatory },
            { "regulatory_region", &CSoMap::xFeatureMakeRegulatory },
            { "replication_regulatory_region", &CSoMap::xFeatureMakeRegulatory },
            { "ribosome_entry_site", &CSoMap::xFeatureMakeRegulatory },
            { "riboswitch", &CSoMap::xFeatureMakeRegulatory },
            { "silencer", &CSoMap::xFeatureMakeRegulatory },
            { "terminator", &CSoMap::xFeatureMakeRegulatory },
            { "transcriptional_cis_regulatory_region", &CSoMap::xFeatureMakeRegulatory },
            { "X_element_combinatorial_repeat", &CSoMap::xFeatureMakeRepeatRegion },
            { "Y_prime_element", &CSoMap::xFeatureMakeRepeatRegion },
            { "centromeric_repeat", &CSoMap::xFeatureMakeRepeatRegion },
            { "direct_repeat", &CSoMap::xFeatureMakeRepeatRegion },
            { "dispersed_repeat", &CSoMap::xFeatureMakeRepeatRegion },
            { "inverted_repeat", &CSoMap::xFeatureMakeRepeatRegion },
            { "long_terminal_repeat", &CSoMap::xFeatureMakeRepeatRegion },
            { "microsatellite", &CSoMap::xFeatureMakeRepeatRegion },
            { "minisatellite", &CSoMap::xFeatureMakeRepeatRegion },
            { "nested_repeat", &CSoMap::xFeatureMakeRepeatRegion },
            { "non_LTR_retrotransposon_polymeric_tract", &CSoMap::xFeatureMakeRepeatRegion },
            { "repeat_region", &CSoMap::xFeatureMakeRepeatRegion },
            { "satellite_DNA", &CSoMap::xFeatureMakeRepeatRegion },
            { "tandem_repeat", &CSoMap::xFeatureMakeRepeatRegion },
            { "telomeric_repeat", &CSoMap::xFeatureMakeRepeatRegion },
            { "biological_region", &CSoMap::xFeatureMakeRegion },
        };
        // The row array is needed only while s_Fill copies it into the map, so it can be local to
        // the lambda. The order of the rows has no effect, as long as no key is repeated.
        return s_Fill<CSoMap::TFeatFuncMap>(rows);
    }();
    return s_Map;
}

const CSoMap::TTypeFuncMap& CSoMap::mMapTypeFunc(void)
{
    // A subtype without a row makes FeatureToSoType return false. Subtypes whose term depends on
    // the pseudo state or on a qualifier go to a dedicated mapper. Those sent to xMapGeneric have
    // one fixed term and need a row in that function's own table as well to get it.
    static const TTypeFuncMap s_Map = [] {
        const TMapperRow rows[] = {
            { CSeqFeatData::eSubtype_gene, &CSoMap::xMapGene },
            { CSeqFeatData::eSubtype_cdregion, &CSoMap::xMapCds },
            { CSeqFeatData::eSubtype_misc_RNA, &CSoMap::xMapRna },
            { CSeqFeatData::eSubtype_rRNA, &CSoMap::xMapRna },
            { CSeqFeatData::eSubtype_tRNA, &CSoMap::xMapRna },
            { CSeqFeatData::eSubtype_ncRNA, &CSoMap::xMapNcRna },
            { CSeqFeatData::eSubtype_snRNA, &CSoMap::xMapNcRna },
            { CSeqFeatData::eSubtype_snoRNA, &CSoMap::xMapNcRna },
            { CSeqFeatData::eSubtype_misc_feature, &CSoMap::xMapMiscFeature },
            { CSeqFeatData::eSubtype_misc_recomb, &CSoMap::xMapMiscRecomb },
            { CSeqFeatData::eSubtype_regulatory, &CSoMap::xMapRegulatory },
            { CSeqFeatData::eSubtype_repeat_region, &CSoMap::xMapRepeatRegion },
            { CSeqFeatData::eSubtype_region, &CSoMap::xMapRegion },
            { CSeqFeatData::eSubtype_bond, &CSoMap::xMapBond },
            { CSeqFeatData::eSubtype_3UTR, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_5UTR, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_assembly_gap, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_C_region, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_centromere, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_conflict, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_D_loop, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_D_segment, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_exon, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_gap, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_iDNA, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_intron, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_J_segment, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_LTR, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_mat_peptide_nt, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_misc_binding, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_misc_difference, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_misc_structure, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_mobile_element, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_modified_base, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_mRNA, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_N_region, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_operon, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_oriT, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_otherRNA, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_polyA_site, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_pre_RNA, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_precursor_RNA, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_prim_transcript, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_primer_bind, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_propeptide_nt, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_protein_bind, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_rep_origin, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_S_region, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_sig_peptide_nt, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_source, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_stem_loop, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_STS, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_telomere, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_tmRNA, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_transit_peptide_nt, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_unsure, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_V_region, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_V_segment, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_variation, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_attenuator, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_enhancer, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_promoter, &CSoMap::xMapGeneric },
            { CSeqFeatData::eSubtype_terminator, &CSoMap::xMapGeneric },
            // an old -10_signal key names the term its forward map reads
            { CSeqFeatData::eSubtype_10_signal, &CSoMap::xMapGeneric },
        };
        return s_Fill<CSoMap::TTypeFuncMap>(rows);
    }();
    return s_Map;
}

const CSoMap::TTypeMap& CSoMap::mMapSoTypeToId(void)
{
    // built once from the identifier table, complete before any lookup
    static const TTypeMap s_Map = [] {
        TTypeMap m;
        // Calling mMapSoIdToType() here forces that map to be built first, so it does not matter
        // which of the two is asked for first.
        for (const auto& entry : mMapSoIdToType()) {
            // Assignment overwrites, unlike the emplace in s_Fill: if two identifiers shared a
            // term, the one later in the map's order would remain.
            m[entry.second] = entry.first;
        }
        return m;
    }();
    return s_Map;
}

// Returns the term for an alias, or the input unchanged when it is not one, so callers may pass
// either. "TATA_signal" gives "TATA_box", while "gene" comes back as "gene". Unknown names also
// come back as they are, so the result is no proof that the term exists.
std::string CSoMap::ResolveSoAlias(const std::string& alias)
{
    TTypeMap::const_iterator it = mMapSoAliases().find(alias);
    // Comparing with end() from a second call is valid because both calls return the same static
    // map.
    return it == mMapSoAliases().end() ? alias : it->second;
}

// An unknown identifier gives an empty string and no error, so callers must test for it. The
// identifier is needed in full, with its prefix: "SO:0000704" gives "gene", but "0000704" finds
// nothing.
std::string CSoMap::SoIdToType(const std::string& so_id)
{
    TTypeMap::const_iterator it = mMapSoIdToType().find(so_id);
    return it == mMapSoIdToType().end() ? std::string() : it->second;
}

// The reverse of SoIdToType, with an empty string for a term that has no identifier. Aliases are
// not resolved here: "TATA_signal" finds nothing until ResolveSoAlias has turned it into
// "TATA_box", which gives "SO:0000174".
std::string CSoMap::SoTypeToId(const std::string& so_type)
{
    const TTypeMap& m = mMapSoTypeToId();
    TTypeMap::const_iterator it = m.find(so_type);
    return it == m.end() ? std::string() : it->second;
}

// Fills the feature from a term or an alias. For "mat_peptide" the alias table gives
// "mature_protein_region", the maker table gives xFeatureMakeImp, and that maker writes the key
// "mat_peptide". The makers and the fallback all return true, so an unknown term is not reported
// as a failure; it ends up as a region feature.
bool CSoMap::SoTypeToFeature(const std::string& so_type, CSeq_feat& feature)
{
    std::string resolved = ResolveSoAlias(so_type);
    TFeatFuncMap::const_iterator it = mMapFeatFunc().find(resolved);
    if (it != mMapFeatFunc().end()) {
        // The maker gets the resolved name, not the caller's, because its own tables and
        // comparisons are written in terms.
        return it->second(resolved, feature);
    }
    // The fallback passes the name as the caller wrote it, so the SO_type qualifier keeps that
    // text. "Rsite" resolves to "restriction_enzyme_cut_site", which has no maker, and the region
    // then carries "Rsite".
    return xFeatureMakeRegion(so_type, feature);
}

// Writes so_type only on success: a missing mapper returns false here, and the mappers that can
// fail return before assigning it. A caller that ignores the result may therefore read an old
// value.
bool CSoMap::FeatureToSoType(const CSeq_feat& feature, std::string& so_type)
{
    TTypeFuncMap::const_iterator it = mMapTypeFunc().find(feature.GetData().GetSubtype());
    if (it == mMapTypeFunc().end()) {
        return false;
    }
    return it->second(feature, so_type);
}

// Replaces the contents of terms with the terms that have a maker. Aliases are left out, and so
// are names that SoTypeToFeature accepts only through its region fallback, so absence from the
// list does not mean that a conversion fails.
bool CSoMap::GetSupportedSoTerms(std::vector<std::string>& terms)
{
    terms.clear();
    for (const auto& entry : mMapFeatFunc()) {
        terms.push_back(entry.first);
    }
    // Sorting by std::string's own order makes the result independent of the map's comparator.
    // That order goes by character value, so upper case comes first: "STS" stands before
    // "binding_site".
    std::sort(terms.begin(), terms.end());
    return true;
}

// For "pseudogene" the data is the same as for "gene", and only the pseudo flag, which xMapGene
// reads back, differs. The flag is raised but never cleared, so a reused feature whose flag is
// already true stays pseudo even for "gene".
bool CSoMap::xFeatureMakeGene(const std::string& so_type, CSeq_feat& feature)
{
    feature.SetData().SetGene();
    if (so_type == "pseudogene") {
        feature.SetPseudo(true);
    }
    return true;
}

// Works like the gene maker: "pseudogenic_CDS" and "CDS" give the same data and differ only in the
// pseudo flag, from which xMapCds recovers the term.
bool CSoMap::xFeatureMakeCds(const std::string& so_type, CSeq_feat& feature)
{
    feature.SetData().SetCdregion();
    if (so_type == "pseudogenic_CDS") {
        feature.SetPseudo(true);
    }
    return true;
}

// Transcripts are written as an Imp feature with the key "misc_RNA", not as RNA data, and the
// pseudo flag alone keeps the two terms apart. The alias "misc_RNA" also leads here, since it
// resolves to "transcript" first.
bool CSoMap::xFeatureMakeMiscRna(const std::string& so_type, CSeq_feat& feature)
{
    feature.SetData().SetImp().SetKey("misc_RNA");
    if (so_type == "pseudogenic_transcript") {
        feature.SetPseudo(true);
    }
    return true;
}

// Handles the RNAs that are told apart by their CRNA_ref type. The term picks the type and its
// prefix decides the pseudo flag, so "pseudogenic_tRNA" becomes eType_tRNA with pseudo set, and
// "tRNA" the same type without it.
bool CSoMap::xFeatureMakeRna(const std::string& so_type, CSeq_feat& feature)
{
    // Each pseudogenic term needs its own row, since the prefix is not removed before the search.
    // The keys are the same six terms that mMapFeatFunc routes here.
    static const std::map<std::string, CRNA_ref::EType, CompareNoCase> s_Types = {
        { "mRNA", CRNA_ref::eType_mRNA },
        { "rRNA", CRNA_ref::eType_rRNA },
        { "pseudogenic_rRNA", CRNA_ref::eType_rRNA },
        { "tRNA", CRNA_ref::eType_tRNA },
        { "pseudogenic_tRNA", CRNA_ref::eType_tRNA },
        { "tmRNA", CRNA_ref::eType_tmRNA },
    };
    auto it = s_Types.find(so_type);
    CRNA_ref& rna = feature.SetData().SetRna();
    // A term missing from the table would get RNA data with no type set here and still return
    // true, so a new term routed to this maker needs a row above.
    if (it != s_Types.end()) {
        rna.SetType(it->second);
    }
    // The 12 is the length of "pseudogenic_". A shorter term such as "mRNA" is compared over its 4
    // characters only and comes out unequal; it cannot throw, because position 0 is valid in any
    // string.
    if (so_type.compare(0, 12, "pseudogenic_") == 0) {
        feature.SetPseudo(true);
    }
    return true;
}

// Stores these RNAs under one RNA type and puts the distinction in the ncRNA_class qualifier.
// "miRNA" gives the class "miRNA", while the general term "ncRNA" gives "other"; xMapNcRna reads
// the same qualifier to go back.
bool CSoMap::xFeatureMakeNcRna(const std::string& so_type, CSeq_feat& feature)
{
    // Only exceptions need a row; a term not found here serves as its own class.
    static const TMakerTable s_Classes = { { "ncRNA", "other" } };
    feature.SetData().SetRna().SetType(CRNA_ref::eType_ncRNA);
    const std::string* cls = s_Find(s_Classes, so_type);
    s_AddQual(feature, "ncRNA_class", cls ? *cls : so_type);
    return true;
}

// "CAGE_cluster" becomes the key "misc_feature" with feat_class "CAGE_cluster", which
// xMapMiscFeature returns as the term again.
bool CSoMap::xFeatureMakeMiscFeature(const std::string& so_type, CSeq_feat& feature)
{
    feature.SetData().SetImp().SetKey("misc_feature");
    // The general term needs no qualifier, because xMapMiscFeature reads a missing feat_class as
    // "sequence_feature".
    if (so_type != "sequence_feature") {
        s_AddQual(feature, "feat_class", so_type);
    }
    return true;
}

// These terms share the key "misc_recomb" and differ in recombination_class.
// "meiotic_recombination_region" is shortened to "meiotic"; a term without a row, such as
// "chromosome_breakpoint", is written as it stands.
bool CSoMap::xFeatureMakeMiscRecomb(const std::string& so_type, CSeq_feat& feature)
{
    static const TMakerTable s_Classes = {
        { "meiotic_recombination_region", "meiotic" },
        { "mitotic_recombination_region", "mitotic" },
        { "non_allelic_homologous_recombination", "non_allelic_homologous" },
        { "recombination_feature", "other" },
    };
    feature.SetData().SetImp().SetKey("misc_recomb");
    const std::string* cls = s_Find(s_Classes, so_type);
    // s_Find returns null for a missing row, so the pointer is tested before it is read.
    s_AddQual(feature, "recombination_class", cls ? *cls : so_type);
    return true;
}

// Covers features told apart by their key alone, with no class qualifier. The table is for terms
// whose key is spelled differently: "five_prime_UTR" becomes "5'UTR", while "exon" has no row and
// is its own key. A missing row raises no error, so a new term with a different key must be added
// here as well as in mMapFeatFunc.
bool CSoMap::xFeatureMakeImp(const std::string& so_type, CSeq_feat& feature)
{
    static const TMakerTable s_Keys = {
        { "C_gene_segment", "C_region" },
        { "D_gene_segment", "D_segment" },
        { "D_loop", "D-loop" },
        { "J_gene_segment", "J_segment" },
        { "V_gene_segment", "V_segment" },
        { "binding_site", "misc_binding" },
        { "five_prime_UTR", "5'UTR" },
        { "long_terminal_repeat", "LTR" },
        { "mature_protein_region", "mat_peptide" },
        { "mobile_genetic_element", "mobile_element" },
        { "modified_DNA_base", "modified_base" },
        { "origin_of_replication", "rep_origin" },
        { "primary_transcript", "prim_transcript" },
        { "primer_binding_site", "primer_bind" },
        { "protein_binding_site", "protein_bind" },
        { "region", "source" },
        { "sequence_alteration", "variation" },
        { "sequence_difference", "misc_difference" },
        { "sequence_secondary_structure", "misc_structure" },
        { "sequence_uncertainty", "unsure" },
        { "signal_peptide", "sig_peptide" },
        { "three_prime_UTR", "3'UTR" },
    };
    const std::string* key = s_Find(s_Keys, so_type);
    feature.SetData().SetImp().SetKey(key ? *key : so_type);
    return true;
}

// These terms share the key "regulatory" and keep their identity in regulatory_class.
// "ribosome_entry_site" is stored as "ribosome_binding_site" and "promoter" as itself.
// "boundary_element" and "insulator" both end as "insulator", so the class no longer shows which
// of them was given.
bool CSoMap::xFeatureMakeRegulatory(const std::string& so_type, CSeq_feat& feature)
{
    static const TMakerTable s_Classes = {
        { "DNaseI_hypersensitive_site", "DNase_I_hypersensitive_site" },
        { "GC_rich_promoter_region", "GC_signal" },
        { "boundary_element", "insulator" },
        { "regulatory_region", "other" },
        { "ribosome_entry_site", "ribosome_binding_site" },
    };
    feature.SetData().SetImp().SetKey("regulatory");
    const std::string* cls = s_Find(s_Classes, so_type);
    s_AddQual(feature, "regulatory_class", cls ? *cls : so_type);
    return true;
}

// One call writes one of two qualifiers, not both: satellite terms set satellite, and the others
// set rpt_type. "satellite_DNA" gives satellite "satellite", "tandem_repeat" gives rpt_type
// "tandem", and "telomeric_repeat", having no row, gives rpt_type "telomeric_repeat".
bool CSoMap::xFeatureMakeRepeatRegion(const std::string& so_type, CSeq_feat& feature)
{
    static const TMakerTable s_Satellites = {
        { "microsatellite", "microsatellite" },
        { "minisatellite", "minisatellite" },
        { "satellite_DNA", "satellite" },
    };
    // The values on the right are in lower case, and xMapRepeatRegion matches them exactly, so a
    // change of spelling here must be made there too.
    static const TMakerTable s_Types = {
        { "tandem_repeat", "tandem" },
        { "inverted_repeat", "inverted" },
        { "direct_repeat", "direct" },
        { "nested_repeat", "nested" },
        { "non_LTR_retrotransposon_polymeric_tract", "non_ltr_retrotransposon_polymeric_tract" },
        { "X_element_combinatorial_repeat", "x_element_combinatorial_repeat" },
        { "Y_prime_element", "y_prime_element" },
        { "repeat_region", "other" },
    };
    feature.SetData().SetImp().SetKey("repeat_region");
    // The satellite test comes first, matching the order in which xMapRepeatRegion reads the two
    // qualifiers.
    if (const std::string* sat = s_Find(s_Satellites, so_type)) {
        s_AddQual(feature, "satellite", *sat);
    } else {
        const std::string* type = s_Find(s_Types, so_type);
        s_AddQual(feature, "rpt_type", type ? *type : so_type);
    }
    return true;
}

// Serves "biological_region" and, through the fallback in SoTypeToFeature, names without a maker.
// The name is kept in the SO_type qualifier, since the region data itself is given no text here.
bool CSoMap::xFeatureMakeRegion(const std::string& so_type, CSeq_feat& feature)
{
    feature.SetData().SetRegion();
    s_AddQual(feature, "SO_type", so_type);
    return true;
}

// Answers for subtypes that have one fixed term whatever their qualifiers say. Different subtypes
// may share a term: pre_RNA, precursor_RNA and prim_transcript all give "primary_transcript",
// which the forward direction turns into the key "prim_transcript" alone.
bool CSoMap::xMapGeneric(const CSeq_feat& feature, std::string& so_type)
{
    static const std::map<CSeqFeatData::ESubtype, std::string> s_Types = {
        { CSeqFeatData::eSubtype_3UTR, "three_prime_UTR" },
        { CSeqFeatData::eSubtype_5UTR, "five_prime_UTR" },
        { CSeqFeatData::eSubtype_assembly_gap, "assembly_gap" },
        { CSeqFeatData::eSubtype_C_region, "C_gene_segment" },
        { CSeqFeatData::eSubtype_centromere, "centromere" },
        { CSeqFeatData::eSubtype_conflict, "sequence_conflict" },
        { CSeqFeatData::eSubtype_D_loop, "D_loop" },
        { CSeqFeatData::eSubtype_D_segment, "D_gene_segment" },
        { CSeqFeatData::eSubtype_exon, "exon" },
        { CSeqFeatData::eSubtype_enhancer, "enhancer" },
        { CSeqFeatData::eSubtype_gap, "gap" },
        { CSeqFeatData::eSubtype_iDNA, "iDNA" },
        { CSeqFeatData::eSubtype_intron, "intron" },
        { CSeqFeatData::eSubtype_J_segment, "J_gene_segment" },
        { CSeqFeatData::eSubtype_LTR, "long_terminal_repeat" },
        { CSeqFeatData::eSubtype_mat_peptide_nt, "mature_protein_region" },
        { CSeqFeatData::eSubtype_misc_binding, "binding_site" },
        { CSeqFeatData::eSubtype_misc_difference, "sequence_difference" },
        { CSeqFeatData::eSubtype_misc_structure, "sequence_secondary_structure" },
        { CSeqFeatData::eSubtype_mobile_element, "mobile_genetic_element" },
        { CSeqFeatData::eSubtype_modified_base, "modified_DNA_base" },
        { CSeqFeatData::eSubtype_mRNA, "mRNA" },
        { CSeqFeatData::eSubtype_N_region, "N_region" },
        { CSeqFeatData::eSubtype_operon, "operon" },
        { CSeqFeatData::eSubtype_oriT, "oriT" },
        { CSeqFeatData::eSubtype_otherRNA, "transcript" },
        { CSeqFeatData::eSubtype_polyA_site, "polyA_site" },
        { CSeqFeatData::eSubtype_precursor_RNA, "primary_transcript" },
        { CSeqFeatData::eSubtype_pre_RNA, "primary_transcript" },
        { CSeqFeatData::eSubtype_prim_transcript, "primary_transcript" },
        { CSeqFeatData::eSubtype_primer_bind, "primer_binding_site" },
        { CSeqFeatData::eSubtype_promoter, "promoter" },
        { CSeqFeatData::eSubtype_propeptide_nt, "propeptide" },
        { CSeqFeatData::eSubtype_protein_bind, "protein_binding_site" },
        { CSeqFeatData::eSubtype_rep_origin, "origin_of_replication" },
        { CSeqFeatData::eSubtype_S_region, "S_region" },
        { CSeqFeatData::eSubtype_sig_peptide_nt, "signal_peptide" },
        { CSeqFeatData::eSubtype_source, "region" },
        { CSeqFeatData::eSubtype_stem_loop, "stem_loop" },
        { CSeqFeatData::eSubtype_STS, "STS" },
        { CSeqFeatData::eSubtype_telomere, "telomere" },
        { CSeqFeatData::eSubtype_terminator, "terminator" },
        { CSeqFeatData::eSubtype_tmRNA, "tmRNA" },
        { CSeqFeatData::eSubtype_transit_peptide_nt, "transit_peptide" },
        { CSeqFeatData::eSubtype_unsure, "sequence_uncertainty" },
        { CSeqFeatData::eSubtype_V_region, "V_region" },
        { CSeqFeatData::eSubtype_V_segment, "V_gene_segment" },
        { CSeqFeatData::eSubtype_variation, "sequence_alteration" },
        { CSeqFeatData::eSubtype_10_signal, "minus_10_signal" },
    };
    auto it = s_Types.find(feature.GetData().GetSubtype());
    // A subtype sent here by mMapTypeFunc but missing from this table counts as a failure, and
    // so_type keeps its old content.
    if (it == s_Types.end()) {
        return false;
    }
    so_type = it->second;
    return true;
}

// Either sign is enough: a pseudo member that is true, or a qualifier named pseudo or pseudogene.
// A member set to false does not overrule the qualifier, so false together with a pseudogene
// qualifier still gives "pseudogene".
bool CSoMap::xMapGene(const CSeq_feat& feature, std::string& so_type)
{
    bool pseudo = (feature.IsSetPseudo() && feature.GetPseudo()) || s_HasPseudoQual(feature);
    so_type = pseudo ? "pseudogene" : "gene";
    return true;
}

// Uses the either-or rule of xMapGene, so a coding region whose only sign is a pseudo qualifier
// gives "pseudogenic_CDS".
bool CSoMap::xMapCds(const CSeq_feat& feature, std::string& so_type)
{
    bool pseudo = (feature.IsSetPseudo() && feature.GetPseudo()) || s_HasPseudoQual(feature);
    so_type = pseudo ? "pseudogenic_CDS" : "CDS";
    return true;
}

// Picks the row of the subtype and then the plain or pseudogenic half of its pair. An rRNA with
// the pseudo member set to false and a pseudo qualifier present gives "rRNA", where the rule in
// xMapGene would choose the pseudo form.
bool CSoMap::xMapRna(const CSeq_feat& feature, std::string& so_type)
{
    // In each pair the first term is the plain one and the second the pseudogenic one; the
    // selection at the end relies on that order.
    static const std::map<CSeqFeatData::ESubtype, std::pair<const char*, const char*>> s_Types = {
        { CSeqFeatData::eSubtype_misc_RNA, { "transcript", "pseudogenic_transcript" } },
        { CSeqFeatData::eSubtype_rRNA, { "rRNA", "pseudogenic_rRNA" } },
        { CSeqFeatData::eSubtype_tRNA, { "tRNA", "pseudogenic_tRNA" } },
    };
    // a pseudo member that is set decides alone
    bool pseudo = feature.IsSetPseudo() ? feature.GetPseudo() : s_HasPseudoQual(feature);
    auto it = s_Types.find(feature.GetData().GetSubtype());
    // The rows match the three subtypes that mMapTypeFunc sends here, so this fails only if
    // another subtype is routed here without a row.
    if (it == s_Types.end()) {
        return false;
    }
    so_type = pseudo ? it->second.second : it->second.first;
    return true;
}

// Looks for a class in three places, in falling order of precedence: the ncRNA_class qualifier,
// the class in the RNA's Gen extension, and the name of the RNA type. The first non-empty one is
// translated, and a class that is missing or unknown gives "ncRNA", so this mapper does not return
// false.
bool CSoMap::xMapNcRna(const CSeq_feat& feature, std::string& so_type)
{
    // Classes that equal their term are added by the loop, so the initialiser holds only the two
    // that differ. The map is also a filter: a class outside it is not passed on as a term.
    static const std::map<std::string, std::string> s_Classes = [] {
        std::map<std::string, std::string> m = {
            { "lncRNA", "lnc_RNA" },
            { "other", "ncRNA" },
        };
        for (const char* same : { "antisense_RNA", "autocatalytically_spliced_intron",
                                  "guide_RNA", "hammerhead_ribozyme", "miRNA", "piRNA",
                                  "rasiRNA", "ribozyme", "RNase_MRP_RNA", "RNase_P_RNA",
                                  "scRNA", "siRNA", "snRNA", "snoRNA", "SRP_RNA",
                                  "telomerase_RNA", "vault_RNA", "Y_RNA" }) {
            m[same] = same;
        }
        return m;
    }();
    // A copy is taken, not a reference, because the fallbacks below assign to cls and edit it.
    std::string cls = feature.GetNamedQual("ncRNA_class");
    const CSeqFeatData& data = feature.GetData();
    // The tests run from outer to inner, and each guards the next access: RNA data, extension set,
    // extension of the Gen kind, class set. Short-circuiting stops at the first that fails.
    if (cls.empty() && data.IsRna() && data.GetRna().IsSetExt() &&
        data.GetRna().GetExt().IsGen() && data.GetRna().GetExt().GetGen().IsSetClass()) {
        cls = data.GetRna().GetExt().GetGen().GetClass();
        // A class "classRNA" becomes "ncRNA" here; that name has no row in the map, so it ends in
        // the default, which is also "ncRNA".
        NStr::ReplaceInPlace(cls, "classRNA", "ncRNA");
    }
    // The last resort is the name of the RNA type; it yields a more specific term only if that
    // name has a row above.
    if (cls.empty() && data.IsRna() && data.GetRna().IsSetType()) {
        cls = CRNA_ref::GetRnaTypeName(data.GetRna().GetType());
    }
    const std::string* found = cls.empty() ? 0 : s_FindExact(s_Classes, cls);
    so_type = found ? *found : "ncRNA";
    return true;
}

// A missing class and "other" both mean the general term. "transcription_start_site" is renamed to
// "TSS", the spelling that has an identifier in kSoIds. Another class is returned as it stands,
// with no check against a list, unlike in the recombination and regulatory mappers.
bool CSoMap::xMapMiscFeature(const CSeq_feat& feature, std::string& so_type)
{
    const std::string& cls = feature.GetNamedQual("feat_class");
    if (cls.empty() || cls == "other") {
        so_type = "sequence_feature";
    } else if (cls == "transcription_start_site") {
        so_type = "TSS";
    } else {
        so_type = cls;
    }
    return true;
}

// Tries the renaming table first, then the list of valid classes, then the general term. "meiotic"
// and "meiotic_recombination" both give "meiotic_recombination_region"; a class found only in the
// list is returned unchanged; a missing or unlisted one gives "recombination_region".
bool CSoMap::xMapMiscRecomb(const CSeq_feat& feature, std::string& so_type)
{
    const std::map<std::string, std::string> classes = {
        { "meiotic", "meiotic_recombination_region" },
        { "meiotic_recombination", "meiotic_recombination_region" },
        { "mitotic", "mitotic_recombination_region" },
        { "mitotic_recombination", "mitotic_recombination_region" },
        { "non_allelic_homologous", "non_allelic_homologous_recombination_region" },
        { "non_allelic_homologous_recombination", "non_allelic_homologous_recombination_region" },
        { "other", "recombination_region" },
    };
    const std::string& cls = feature.GetNamedQual("recombination_class");
    // The pointer refers to the local map, so the text is copied into so_type before the function
    // returns and the map is destroyed.
    if (const std::string* found = s_FindExact(classes, cls)) {
        so_type = *found;
        return true;
    }
    std::vector<std::string> valid = CSeqFeatData::GetRecombinationClassList();
    // The list decides whether the class text may serve as a term, which keeps free text in the
    // qualifier out of the result.
    bool listed = !cls.empty() && std::find(valid.begin(), valid.end(), cls) != valid.end();
    so_type = listed ? cls : "recombination_region";
    return true;
}

// Follows the same three steps as xMapMiscRecomb, with its own table and list. Some classes fold
// into the general term: "response_element" gives "regulatory_region", just as "other" does, while
// "GC_signal" gives "GC_rich_promoter_region".
bool CSoMap::xMapRegulatory(const CSeq_feat& feature, std::string& so_type)
{
    const std::map<std::string, std::string> classes = {
        { "DNase_I_hypersensitive_site", "DNaseI_hypersensitive_site" },
        { "GC_signal", "GC_rich_promoter_region" },
        { "enhancer_blocking_element", "regulatory_region" },
        { "imprinting_control_region", "regulatory_region" },
        { "response_element", "regulatory_region" },
        { "other", "regulatory_region" },
        { "matrix_attachment_region", "matrix_attachment_site" },
        { "ribosome_binding_site", "ribosome_entry_site" },
    };
    const std::string& cls = feature.GetNamedQual("regulatory_class");
    if (const std::string* found = s_FindExact(classes, cls)) {
        so_type = *found;
        return true;
    }
    // Reached only by classes without a renaming row, so a class whose term has the same name
    // needs to be in the list alone.
    std::vector<std::string> valid = CSeqFeatData::GetRegulatoryClassList();
    bool listed = !cls.empty() && std::find(valid.begin(), valid.end(), cls) != valid.end();
    so_type = listed ? cls : "regulatory_region";
    return true;
}

// The satellite qualifier takes precedence: once it is non-empty, rpt_type is not read. Three
// exact values are accepted there, and another one makes the mapper return false. Without it,
// rpt_type is translated if it has a row, used as the term if it has none, and taken as
// "repeat_region" if empty.
bool CSoMap::xMapRepeatRegion(const CSeq_feat& feature, std::string& so_type)
{
    const std::string& satellite = feature.GetNamedQual("satellite");
    if (!satellite.empty()) {
        if (satellite == "satellite") {
            so_type = "satellite_DNA";
        } else if (satellite == "microsatellite" || satellite == "minisatellite") {
            so_type = satellite;
        } else {
            return false;
        }
        return true;
    }
    // "flanking" and "terminal" fall to the general term, as "other" does. The last three rows
    // restore the capitals that xFeatureMakeRepeatRegion drops.
    const std::map<std::string, std::string> types = {
        { "tandem", "tandem_repeat" },
        { "inverted", "inverted_repeat" },
        { "direct", "direct_repeat" },
        { "dispersed", "dispersed_repeat" },
        { "nested", "nested_repeat" },
        { "flanking", "repeat_region" },
        { "terminal", "repeat_region" },
        { "other", "repeat_region" },
        { "non_ltr_retrotransposon_polymeric_tract", "non_LTR_retrotransposon_polymeric_tract" },
        { "x_element_combinatorial_repeat", "X_element_combinatorial_repeat" },
        { "y_prime_element", "Y_prime_element" },
    };
    const std::string& type = feature.GetNamedQual("rpt_type");
    if (type.empty()) {
        so_type = "repeat_region";
    } else {
        const std::string* found = s_FindExact(types, type);
        // The pass-through serves types that the maker wrote as the bare term: "telomeric_repeat"
        // has no row in either table and comes back unchanged.
        so_type = found ? *found : type;
    }
    return true;
}

// The feature parameter has no name because nothing in it is read: region features give this one
// term, whatever their SO_type qualifier holds.
bool CSoMap::xMapRegion(const CSeq_feat&, std::string& so_type)
{
    so_type = "biological_region";
    return true;
}

// There is no general term to fall back on here, so a missing bond_type returns false. "disulfide"
// and "xlink" are renamed to the terms listed in kSoIds; another type is returned as written.
bool CSoMap::xMapBond(const CSeq_feat& feature, std::string& so_type)
{
    const std::string& type = feature.GetNamedQual("bond_type");
    if (type.empty()) {
        return false;
    }
    if (type == "disulfide") {
        so_type = "disulfide_bond";
    } else if (type == "xlink") {
        so_type = "cross_link";
    } else {
        so_type = type;
    }
    return true;
}

} // namespace objects
} // namespace vorn
