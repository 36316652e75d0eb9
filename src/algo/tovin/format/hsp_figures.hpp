#ifndef ALGO_TOVIN_FORMAT___HSP_FIGURES__HPP
#define ALGO_TOVIN_FORMAT___HSP_FIGURES__HPP

// What both XML reports write of one local alignment: its scores,
// coordinates, aligned texts and middle line.

#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/format/tovinfmtutil.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objmgr/scope.hpp>

#include <string>

namespace vorn {

struct SHspFigures {
    // From the alignment's scores; bit score and e-value to six digits.
    int score = 0;
    double bit_score = 0;
    double evalue = 0;
    int num_ident = 0;
    /// False when a sequence could not be read: nothing below is known.
    bool readable = false;
    bool query_is_na = false;
    bool subject_is_na = false;
    bool translated = false;
    /// Both sequences nucleic and the alignment not translated.
    bool na_to_na = false;
    /// Row 0 of an untranslated alignment is on the minus strand.
    bool minus_strand = false;
    // Counted from 1.
    int query_from = 0, query_to = 0, hit_from = 0, hit_to = 0;
    /// Set for translated rows of nucleic sequences only.
    int query_frame = 0, hit_frame = 0;
    int align_len = 0, gaps = 0;
    std::string qseq, masked_qseq, hseq, midline;
    int identities = 0, positives = 0;
};

/// Masked query residues are drawn by `mask_char` (for a nucleotide pair
/// `na_mask_char`); the masked text is made only with `masks`.
void ComputeHspFigures(const objects::CSeq_align& align, objects::CScope& scope,
                       const CTovinFormattingMatrix* matrix,
                       const objects::TMaskedQueryRegions* masks,
                       align_format::CDisplaySeqalign::SeqLocCharOption mask_char,
                       align_format::CDisplaySeqalign::SeqLocCharOption na_mask_char,
                       int query_genetic_code, int subject_genetic_code, SHspFigures& figures);

/// The subject id of a Dense-seg, Dense-diag or Std-seg alignment; null
/// for any other kind.
const objects::CSeq_id* s_GetSubjectId(const objects::CSeq_align& align);

/// The publication a report cites for a search task.
tovin::CReference::EPublication ReportPublication(tovin::EProgram task);

/// The title the reports show for a sequence.
std::string ReportTitle(const objects::CBioseq_Handle& handle);

}  // namespace vorn

#endif
