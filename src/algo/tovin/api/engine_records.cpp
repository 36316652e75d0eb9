/*
 * Writes the contents of the engine's C structures to a debug dump, one DebugDump method for each
 * wrapper class. Each method sets its frame name first, so even an empty wrapper shows up by name,
 * and reads fields only after checking the wrapped pointer. Some methods stop at the frame name.
 * Nested structures are followed only where a method does so itself, because the depth argument is
 * ignored. The dumps change nothing and can be called in any order.
 */
#include <algo/tovin/api/engine_records.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace tovin {

void CQuerySetUpOptions::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CQuerySetUpOptions");
    if (!m_Ptr)
        return;
    // The structured filter options take precedence: filter_string is logged only when
    // filtering_options is null, so a dump never shows both.
    if (const STovinFilterOptions* f = m_Ptr->filtering_options) {
        ddc.Log("mask_at_hash", f->mask_at_hash);
        // At most one filter is shown, in the order DUST, SEG, repeats. If both dust_options and
        // seg_options are set, only the DUST values appear.
        if (f->dust_options) {
            ddc.Log("dust_level", f->dust_options->dust_level);
            ddc.Log("dust_window", f->dust_options->dust_window);
            ddc.Log("dust_linker", f->dust_options->dust_linker);
        } else if (f->seg_options) {
            ddc.Log("seg_window", f->seg_options->seg_window);
            ddc.Log("seg_locut", f->seg_options->seg_locut);
            ddc.Log("seg_hicut", f->seg_options->seg_hicut);
        } else if (f->repeat_filter_options) {
            ddc.Log("repeat_database", f->repeat_filter_options->database);
        }
    } else if (m_Ptr->filter_string) {
        ddc.Log("filter_string", m_Ptr->filter_string);
    }
    // Logged as a plain number, so the dump shows the numeric value of the strand and not its
    // name.
    ddc.Log("strand_option", int(m_Ptr->strand_option));
    ddc.Log("genetic_code", m_Ptr->genetic_code);
}

void CLookupTableOptions::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CLookupTableOptions");
    if (!m_Ptr)
        return;
    ddc.Log("threshold", m_Ptr->threshold);
    ddc.Log("lut_type", m_Ptr->lut_type);
    ddc.Log("word_size", m_Ptr->word_size);
    ddc.Log("mq_template_length", m_Ptr->mq_template_length);
    ddc.Log("mq_template_type", m_Ptr->mq_template_type);
}

void CTovinInitialWordOptions::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("TovinInitialWordOptions");
    if (!m_Ptr)
        return;
    ddc.Log("window_size", m_Ptr->window_size);
    ddc.Log("x_dropoff", m_Ptr->x_dropoff);
}

void CTovinExtensionOptions::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinExtensionOptions");
    if (!m_Ptr)
        return;
    ddc.Log("gap_x_dropoff", m_Ptr->gap_x_dropoff);
    ddc.Log("gap_x_dropoff_final", m_Ptr->gap_x_dropoff_final);
    ddc.Log("ePrelimGapExt", m_Ptr->ePrelimGapExt);
    ddc.Log("eTbackExt", m_Ptr->eTbackExt);
}

void CTovinHitSavingOptions::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinHitSavingOptions");
    if (!m_Ptr)
        return;
    ddc.Log("hitlist_size", m_Ptr->hitlist_size);
    ddc.Log("hsp_num_max", m_Ptr->hsp_num_max);
    ddc.Log("max_hsps_per_subject", m_Ptr->max_hsps_per_subject);
    ddc.Log("total_hsp_limit", m_Ptr->total_hsp_limit);
    ddc.Log("culling_limit", m_Ptr->culling_limit);
    ddc.Log("expect_value", m_Ptr->expect_value);
    ddc.Log("cutoff_score", m_Ptr->cutoff_score);
    ddc.Log("percent_identity", m_Ptr->percent_identity);
    ddc.Log("do_sum_stats", m_Ptr->do_sum_stats);
    ddc.Log("longest_intron", m_Ptr->longest_intron);
    ddc.Log("min_hit_length", m_Ptr->min_hit_length);
    ddc.Log("min_diag_separation", m_Ptr->min_diag_separation);
    // These options are optional. Their labels spell out the access path, which keeps them apart
    // from the fields of the outer structure, such as culling_limit.
    if (const TovinHSPFilteringOptions* f = m_Ptr->hsp_filt_opt) {
        ddc.Log("hsp_filt_opt->best_hit_stage", f->best_hit_stage);
        // best_hit and culling_opts are tested separately, and the stage values are logged whether
        // or not the matching structure exists. With best_hit null and culling_opts set, the dump
        // holds best_hit_stage, culling_stage and max_hits.
        if (f->best_hit) {
            ddc.Log("hsp_filt_opt->best_hit->overhang", f->best_hit->overhang);
            ddc.Log("hsp_filt_opt->best_hit->score_edge", f->best_hit->score_edge);
        }
        ddc.Log("hsp_filt_opt->culling_stage", f->culling_stage);
        if (f->culling_opts)
            ddc.Log("hsp_filt_opt->culling_opts->max_hits", f->culling_opts->max_hits);
    }
}

void CZEVOvezoOptions::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CZEVOvezoOptions");
    if (!m_Ptr)
        return;
    ddc.Log("pseudo_count", m_Ptr->pseudo_count);
    ddc.Log("inclusion_ethresh", m_Ptr->inclusion_ethresh);
    ddc.Log("use_best_alignment", m_Ptr->use_best_alignment);
    ddc.Log("nsg_compatibility_mode", m_Ptr->nsg_compatibility_mode);
    ddc.Log("ombrax_scaling_factor", m_Ptr->ombrax_scaling_factor);
}

// Only the frame name is written. m_Ptr is not read, so no null check is needed.
void CTovinDatabaseOptions::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinDatabaseOptions");
}

void CTovinScoringOptions::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinScoringOptions");
    if (!m_Ptr)
        return;
    ddc.Log("matrix", m_Ptr->matrix);
    ddc.Log("reward", m_Ptr->reward);
    ddc.Log("penalty", m_Ptr->penalty);
    ddc.Log("gapped_calculation", m_Ptr->gapped_calculation);
    ddc.Log("gap_open", m_Ptr->gap_open);
    ddc.Log("gap_extend", m_Ptr->gap_extend);
    ddc.Log("shift_pen", m_Ptr->shift_pen);
    ddc.Log("is_ooframe", m_Ptr->is_ooframe);
}

void CTovinEffectiveLengthsOptions::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinEffectiveLengthsOptions");
    if (!m_Ptr)
        return;
    ddc.Log("db_length", long(m_Ptr->db_length));
    ddc.Log("dbseq_num", m_Ptr->dbseq_num);
    // The array pointer is tested in the loop condition, so a null searchsp logs no entries even
    // if num_searchsp is positive. With num_searchsp equal to 2, the labels are searchsp[0] and
    // searchsp[1].
    for (int i = 0; m_Ptr->searchsp && i < m_Ptr->num_searchsp; ++i)
        ddc.Log("searchsp[" + NStr::IntToString(i) + "]", long(m_Ptr->searchsp[i]));
}

void CTovinEffectiveLengthsParameters::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinEffectiveLengthsParameters");
    if (!m_Ptr)
        return;
    ddc.Log("real_db_length", long(m_Ptr->real_db_length));
    ddc.Log("real_num_seqs", m_Ptr->real_num_seqs);
}

// Logs descriptive values of the score block, such as its score limits and name. The scores of the
// matrix themselves are not printed.
void CTovinScoreBlk::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinScoreBlk");
    if (!m_Ptr)
        return;
    ddc.Log("protein_alphabet", m_Ptr->protein_alphabet);
    ddc.Log("alphabet_size", m_Ptr->alphabet_size);
    ddc.Log("alphabet_start", m_Ptr->alphabet_start);
    ddc.Log("loscore", m_Ptr->loscore);
    ddc.Log("hiscore", m_Ptr->hiscore);
    ddc.Log("penalty", m_Ptr->penalty);
    ddc.Log("reward", m_Ptr->reward);
    ddc.Log("scale_factor", m_Ptr->scale_factor);
    ddc.Log("read_in_matrix", m_Ptr->read_in_matrix);
    ddc.Log("number_of_contexts", m_Ptr->number_of_contexts);
    ddc.Log("name", m_Ptr->name);
    ddc.Log("ambig_size", m_Ptr->ambig_size);
    ddc.Log("ambig_occupy", m_Ptr->ambig_occupy);
}

// Five of these labels also occur in the dump of CTovinScoringOptions; the frame name tells the
// two apart. Only this one adds scale_factor.
void CTovinScoringParameters::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinScoringParameters");
    if (!m_Ptr)
        return;
    ddc.Log("reward", m_Ptr->reward);
    ddc.Log("penalty", m_Ptr->penalty);
    ddc.Log("gap_open", m_Ptr->gap_open);
    ddc.Log("gap_extend", m_Ptr->gap_extend);
    ddc.Log("shift_pen", m_Ptr->shift_pen);
    ddc.Log("scale_factor", m_Ptr->scale_factor);
}

// Uses the same two labels as the dump of CTovinExtensionOptions, so compare the frame names
// before comparing the values.
void CTovinExtensionParameters::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinExtensionParameters");
    if (!m_Ptr)
        return;
    ddc.Log("gap_x_dropoff", m_Ptr->gap_x_dropoff);
    ddc.Log("gap_x_dropoff_final", m_Ptr->gap_x_dropoff_final);
}

// Writes the frame name alone, so a filled wrapper and an empty one look the same in the dump.
void CTovinHitSavingParameters::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinHitSavingParameters");
}

void CTovinInitialWordParameters::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinInitialWordParameters");
}

void CTovin_ExtendWord::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovin_ExtendWord");
}

void CLookupTableWrap::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CLookupTableWrap");
}

void CTovinGapAlignStruct::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinGapAlignStruct");
}

void CTovinSeqSrc::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinSeqSrc");
}

void CTovinSeqSrcIterator::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinSeqSrcIterator");
    if (!m_Ptr)
        return;
    // Zero prints as oid_list and any other value as oid_range, so a further iterator type would
    // also show up as oid_range unless this test is extended.
    ddc.Log("itr_type", m_Ptr->itr_type == 0 ? "oid_list" : "oid_range");
    ddc.Log("current_pos", m_Ptr->current_pos);
    ddc.Log("chunk_sz", m_Ptr->chunk_sz);
}

void CTOVIN_SequenceBlk::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTOVIN_SequenceBlk");
    if (!m_Ptr)
        return;
    // The cast hands over the address instead of the bytes it points to, so no residues reach the
    // dump. The number of residues has to be read from length.
    ddc.Log("sequence", static_cast<const void*>(m_Ptr->sequence));
    ddc.Log("sequence_start", static_cast<const void*>(m_Ptr->sequence_start));
    ddc.Log("sequence_allocated", m_Ptr->sequence_allocated);
    ddc.Log("sequence_start_allocated", m_Ptr->sequence_start_allocated);
    ddc.Log("length", m_Ptr->length);
}

// Logs the totals first and then one group of lines for each context from first_context to
// last_context.
void CTovinQueryInfo::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinQueryInfo");
    if (!m_Ptr)
        return;
    ddc.Log("first_context", m_Ptr->first_context);
    ddc.Log("last_context", m_Ptr->last_context);
    // The label differs from the field: num_queries shows query_count. Below, query_length
    // likewise shows context_length, and frame shows reading_frame.
    ddc.Log("num_queries", m_Ptr->query_count);
    ddc.Log("max_length", m_Ptr->max_length);
    // last_context is inclusive, so 0 and 5 give six groups. A null context_array or a
    // last_context below first_context gives none.
    for (int i = m_Ptr->first_context; m_Ptr->context_array && i <= m_Ptr->last_context; ++i) {
        const TovinContextInfo& c = m_Ptr->context_array[i];
        // The prefix ties each line to its context, as in "context[2].query_offset".
        const std::string p = "context[" + NStr::IntToString(i) + "].";
        ddc.Log(p + "query_offset", c.query_offset);
        ddc.Log(p + "query_length", c.context_length);
        // This is the field that CEffectiveSearchSpaceCalculator::GetEffSearchSpaceForContext
        // returns, which makes the dump a way to check its results.
        ddc.Log(p + "eff_searchsp", long(c.eff_searchsp));
        ddc.Log(p + "length_adjustment", c.length_adjustment);
        ddc.Log(p + "query_index", c.query_index);
        ddc.Log(p + "frame", int(c.reading_frame));
        // Contexts that are not valid are logged like the others, so read this flag before relying
        // on the values above it.
        ddc.Log(p + "is_valid", c.is_valid);
    }
}

// Walks the linked list and logs a left and right pair for each node, in list order and in the
// caller's frame. The ranges 5..14 and 40..60 give left 5, right 14, left 40, right 60. A null
// list logs nothing.
static void s_LogRanges(CDebugDumpContext& ddc, const TovinSeqLoc* loc)
{
    for (; loc; loc = loc->next_loc) {
        // A node without a range is skipped, but the walk goes on to the nodes after it.
        if (!loc->seq_range)
            continue;
        ddc.Log("left", loc->seq_range->left);
        ddc.Log("right", loc->seq_range->right);
    }
}

void CTovinSeqLoc::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinSeqLoc");
    // No null check is needed here, because the helper's loop ends at once on a null list.
    s_LogRanges(ddc, m_Ptr);
}

void CTovinMaskLoc::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinMaskLoc");
    if (!m_Ptr)
        return;
    ddc.Log("total_size", m_Ptr->total_size);
    for (int i = 0; m_Ptr->context_masks && i < m_Ptr->total_size; ++i) {
        // The index is logged even when the context has no ranges, since the range lines carry no
        // index of their own. With total_size 2, nothing in context 0 and 10..20 in context 1, the
        // dump reads context 0, context 1, left 10, right 20.
        ddc.Log("context", i);
        s_LogRanges(ddc, m_Ptr->context_masks[i]);
    }
}

void CTovin_Message::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovin_Message");
    if (!m_Ptr)
        return;
    // The label severity shows the field level, as a number.
    ddc.Log("severity", int(m_Ptr->level));
    ddc.Log("message", m_Ptr->text);
}

// Gives only the number of queries; the hits found for them are not listed.
void CTovinHSPResults::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CTovinHSPResults");
    if (!m_Ptr)
        return;
    ddc.Log("num_queries", m_Ptr->num_queries);
}

void CPSIMsa::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CPSIMsa");
    // Both values are read through dimensions, so a structure without it is treated like an empty
    // wrapper. The aligned sequences themselves are not printed.
    if (!m_Ptr || !m_Ptr->dimensions)
        return;
    ddc.Log("dimensions::query_length", m_Ptr->dimensions->query_length);
    ddc.Log("dimensions::num_seqs", m_Ptr->dimensions->num_seqs);
}

// Logs the size of the matrix and three scalar values, but none of its cells.
void CPSIMatrix::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CPSIMatrix");
    if (!m_Ptr)
        return;
    ddc.Log("ncols", m_Ptr->ncols);
    ddc.Log("nrows", m_Ptr->nrows);
    ddc.Log("lambda", m_Ptr->lambda);
    ddc.Log("kappa", m_Ptr->kappa);
    ddc.Log("h", m_Ptr->h);
}

// Shows the settings of the request. The results have their own wrapper, CPSIDiagnosticsResponse,
// whose dump gives only alphabet_size.
void CPSIDiagnosticsRequest::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CPSIDiagnosticsRequest");
    if (!m_Ptr)
        return;
    ddc.Log("information_content", m_Ptr->information_content);
    ddc.Log("residue_frequencies", m_Ptr->residue_frequencies);
    ddc.Log("weighted_residue_frequencies", m_Ptr->weighted_residue_frequencies);
    ddc.Log("frequency_ratios", m_Ptr->frequency_ratios);
    ddc.Log("gapless_column_weights", m_Ptr->gapless_column_weights);
}

void CPSIDiagnosticsResponse::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("CPSIDiagnosticsResponse");
    if (!m_Ptr)
        return;
    ddc.Log("alphabet_size", m_Ptr->alphabet_size);
}

void CSTovinProgress::DebugDump(CDebugDumpContext ddc, unsigned int) const
{
    ddc.SetFrame("STovinProgress");
    if (!m_Ptr)
        return;
    ddc.Log("stage", m_Ptr->stage);
    // Only the address is logged; what the pointer refers to is not examined.
    ddc.Log("user_data", static_cast<const void*>(m_Ptr->user_data));
}

} // namespace tovin
} // namespace vorn
