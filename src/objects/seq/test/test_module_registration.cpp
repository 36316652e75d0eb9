// Each module's registration builds the descriptions of its types in the
// order of its list; a type left out of a list, or put in the wrong order,
// shows here.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The types in the order the generated registration of <dir>/<stem> visits them.
std::vector<std::string> s_Registered(const std::string& module)
{
    // The path is built from the VORN_OBJECTS_GEN macro, so the generated sources must exist under
    // that directory when the test runs. A file that cannot be opened makes the first getline fail
    // and gives an empty vector. None of the expected lists is empty, so that shows as a failed
    // comparison for the module and not as a silent pass.
    std::ifstream in(std::string(VORN_OBJECTS_GEN) + "/src/objects/" + module + "__.cpp");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        // The match needs the closing parenthesis and semicolon, so only a statement that ends its
        // call right after GetTypeInfo counts. Lines without that text give npos and are dropped
        // below.
        size_t end = line.find("::GetTypeInfo();");
        // Skips the indentation. On a blank line this is npos, which does no harm because the test
        // of end comes first in the condition and stops the line from being indexed.
        size_t start = line.find_first_not_of(' ');
        if (end != std::string::npos && line[start] == 'C') {
            // Cuts out the class name without its leading C. For "    CDense_seg::GetTypeInfo();"
            // start is 4 and end is 14, so nine characters are taken from position 5, which gives
            // "Dense_seg".
            names.push_back(line.substr(start + 1, end - start - 1));
        }
    }
    // Names stay in file order and repeats are kept, so a type registered twice is seen as well as
    // one that is left out or moved.
    return names;
}

struct SList
{
    // Directory and stem below src/objects, such as "seq/seqcode" for seq/seqcode__.cpp. It also
    // labels the failure message.
    const char* module;
    // Compared element by element with what s_Registered returns, so both the order and the number
    // of names count.
    std::vector<std::string> types;   ///< class names without the C
};

} // namespace

// Reads the generated sources as text and registers nothing itself. It therefore checks the order
// in which the calls are written, while the round-trip test checks that the registered types work.
TEST(ModuleRegistration, FollowsTheListsOfTypes)
{
    // The names follow the order of the registration calls, which is not always alphabetical:
    // Vb_qual stands between Feat_id and Genetic_code, and several tovin requests come at the end.
    // Sorting a list here would break the comparison. A type added to a module needs its name at
    // the matching place.
    const SList lists[] = {
        { "seqalign/seqalign",
          { "Dense_diag", "Dense_seg", "Packed_seg", "Product_pos", "Prot_pos", "Score",
            "Score_set", "Seq_align", "Seq_align_set", "Sparse_align", "Sparse_seg",
            "Sparse_seg_ext", "Splice_site", "Spliced_exon", "Spliced_exon_chunk",
            "Spliced_seg", "Spliced_seg_modifier", "Std_seg" } },
        { "seq/seq",
          { "Align_def", "Annot_descr", "Annot_id", "Annotdesc", "Bioseq", "Delta_ext",
            "Delta_seq", "Linkage_evidence", "Map_ext", "MolInfo", "Num_cont", "Num_enum",
            "Num_real", "Num_ref", "Numbering", "Pubdesc", "Seg_ext", "Seq_annot",
            "Seq_data", "Seq_descr", "Seq_ext", "Seq_gap", "Seq_hist", "Seq_hist_rec",
            "Seq_inst", "Seq_literal", "Seqdesc", "Textannot_id" } },
        { "seq/seqcode", { "Seq_code_set", "Seq_code_table", "Seq_map_table" } },
        { "seqres/seqres", { "Byte_graph", "Int_graph", "Real_graph", "Seq_graph" } },
        { "seqtable/seqtable",
          { "BVector_data", "CommonBytes_table", "CommonString_table",
            "Scaled_int_multi_data", "Scaled_real_multi_data", "SeqTable_column",
            "SeqTable_column_info", "SeqTable_multi_data", "SeqTable_single_data",
            "SeqTable_sparse_index", "Seq_table" } },
        { "seqblock/velbrin", { "VB_block" } },
        { "seqblock/embl", { "EMBL_block", "EMBL_dbname", "EMBL_xref" } },
        { "seqblock/sp", { "SP_block" } },
        { "seqblock/pir", { "PIR_block" } },
        { "seqblock/pdb", { "PDB_block", "PDB_replace" } },
        { "seqblock/prf", { "PRF_block", "PRF_ExtraSrc" } },
        { "seqfeat/seqfeat",
          { "Cdregion", "Clone_ref", "Clone_seq", "Clone_seq_set", "Code_break",
            "EvidenceBasis", "ExperimentSupport", "Feat_id", "Vb_qual", "Genetic_code",
            "Genetic_code_table", "Imp_feat", "InferenceSupport", "ModelEvidenceItem",
            "ModelEvidenceSupport", "Program_id", "SeqFeatData", "SeqFeatSupport",
            "SeqFeatXref", "Seq_feat" } },
        { "seqfeat/rsite", { "Rsite_ref" } },
        { "seqfeat/txinit", { "Tx_evidence", "Txinit" } },
        { "seqfeat/gene", { "Gene_nomenclature", "Gene_ref" } },
        { "seqfeat/protein", { "Prot_ref" } },
        { "seqfeat/rna", { "RNA_gen", "RNA_qual", "RNA_qual_set", "RNA_ref", "Trna_ext" } },
        { "seqfeat/variation",
          { "Delta_item", "Ext_loc", "Phenotype", "Population_data", "VariantProperties",
            "Variation_inst", "Variation_ref" } },
        { "seqfeat/organism",
          { "BinomialOrgName", "MultiOrgName", "OrgMod", "OrgName", "Org_ref",
            "PartialOrgName", "TaxElement" } },
        { "seqfeat/biosource",
          { "BioSource", "PCRPrimer", "PCRPrimerSet", "PCRReaction", "PCRReactionSet",
            "SubSource" } },
        { "seqset/seqset", { "Bioseq_set", "Seq_entry" } },
        { "submit/submit", { "Contact_info", "Seq_submit", "Submit_block" } },
        { "scoremat/scoremat",
          { "BlockProperty", "CoreBlock", "CoreDef", "FormatRpsDbParameters",
            "LoopConstraint", "Pssm", "PssmFinalData", "PssmIntermediateData",
            "PssmParameters", "PssmWithParameters", "Site_annot", "Site_annot_set" } },
        { "tovin/tovin",
          { "Tovin4_get_search_results_reply", "Tovin4_get_search_results_request",
            "Tovin4_get_search_status_reply", "Tovin4_get_search_status_request",
            "Tovin4_get_search_strategy_request", "Tovin4_get_windowmasked_taxids_reply",
            "Tovin4_alignments_for_query", "Tovin4_archive", "Tovin4_cutoff",
            "Tovin4_database", "Tovin4_database_info", "Tovin4_error",
            "Tovin4_get_databases_ex_reply", "Tovin4_get_databases_reply",
            "Tovin4_get_matrices_reply", "Tovin4_get_parameters_reply",
            "Tovin4_get_paramsets_reply", "Tovin4_get_programs_reply",
            "Tovin4_get_queries_reply", "Tovin4_get_seq_parts_reply",
            "Tovin4_get_sequences_request", "Tovin4_get_sequences_reply", "Tovin4_ka_block",
            "Tovin4_mask", "Tovin4_matrix_id", "Tovin4_parameter", "Tovin4_parameter_info",
            "Tovin4_parameters", "Tovin4_phi_alignments", "Tovin4_program_info",
            "Tovin4_queries", "Tovin4_queue_search_reply", "Tovin4_queue_search_request",
            "Tovin4_range", "Tovin4_reply", "Tovin4_reply_body", "Tovin4_request",
            "Tovin4_request_body", "Tovin4_seq_part_data", "Tovin4_simple_alignment",
            "Tovin4_simple_results", "Tovin4_subject", "Tovin4_task_info", "Tovin4_value",
            "Tovin4_finish_params_request", "Tovin4_get_databases_ex_request",
            "Tovin4_get_request_info_reply", "Tovin4_get_request_info_request",
            "Tovin4_get_search_info_reply", "Tovin4_get_search_info_request",
            "Tovin4_get_seq_parts_request" } },
    };
    for (const SList& l : lists) {
        // A non-fatal check, so one module that differs does not hide the others. On failure gtest
        // prints both vectors, and the module path tells which list to look at.
        EXPECT_EQ(s_Registered(l.module), l.types) << l.module;
    }
}
