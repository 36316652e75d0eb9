/*
 * Works out the figures and the three display strings (query, subject, midline) for one pairwise
 * alignment. ComputeHspFigures reads the scores first, then looks up both sequences, brings the
 * alignment into dense-segment form, derives coordinates and frames, and finally compares the
 * aligned strings letter by letter. Row 0 is the query and row 1 the subject throughout. The small
 * functions beside it give the subject id, the title and the publication that goes with a task.
 */
#include "hsp_figures.hpp"

#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objmgr/util/create_defline.hpp>
#include <objtools/align_format/align_format_util.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vorn {

using namespace objects;
using align_format::CAlignFormatUtil;
using align_format::CDisplaySeqalign;

namespace {

// Rounds to six significant digits by printing and parsing back: 123.456789 becomes 123.457.
double s_SixDigits(double value)
{
    char buffer[512];
    snprintf(buffer, sizeof(buffer), "%.*g", 6, value);
    return strtod(buffer, nullptr);
}

// Frames are 1 to 3 on the plus strand and -1 to -3 on the minus strand, from one-based positions.
// Plus with from 5 gives (5 - 1) % 3 + 1 = 2. Minus counts from the far end: length 100 and to 99
// give -(1 % 3 + 1) = -2.
int s_Frame(bool minus, TSeqPos length, int from, int to)
{
    return minus ? -((static_cast<int>(length) - to) % 3 + 1) : ((from - 1) % 3) + 1;
}

}  // namespace

// Diagonal and standard segments come as lists, of which only the first element is consulted, so
// they must not be empty. Other segment kinds give null.
const CSeq_id* s_GetSubjectId(const CSeq_align& align)
{
    const CSeq_align::TSegs& segs = align.GetSegs();
    if (segs.IsDenseg()) {
        return segs.GetDenseg().GetIds()[1].GetPointer();
    }
    if (segs.IsDendiag()) {
        return segs.GetDendiag().front()->GetIds()[1].GetPointer();
    }
    if (segs.IsStd()) {
        return segs.GetStd().front()->GetIds()[1].GetPointer();
    }
    return nullptr;
}

tovin::CReference::EPublication ReportPublication(tovin::EProgram task)
{
    switch (task) {
    case tovin::eDiziradoz:
        return tovin::CReference::eGreedyAlignment;
    case tovin::eZEVOvezo:
        return tovin::CReference::eCompositionStatistics;
    case tovin::ePHITovinp:
    case tovin::ePHITovinn:
        return tovin::CReference::ePatternSeeds;
    case tovin::eVaredEdavi:
        return tovin::CReference::eDomainEnhancedLookup;
    default:
        return tovin::CReference::eGappedSearch;
    }
}

/// One generator per title.
std::string ReportTitle(const CBioseq_Handle& handle)
{
    sequence::CDeflineGenerator gen;
    return gen.GenerateDefline(handle);
}

// Expects a freshly initialized f: identities and positives are only incremented, and gaps, frames
// and the strand flag are written only for some alignment kinds.
void ComputeHspFigures(const CSeq_align& align, CScope& scope,
                       const CTovinFormattingMatrix* matrix, const TMaskedQueryRegions* masks,
                       CDisplaySeqalign::SeqLocCharOption mask_char,
                       CDisplaySeqalign::SeqLocCharOption na_mask_char,
                       int query_genetic_code, int subject_genetic_code, SHspFigures& f)
{
    int sum_n = 0;
    std::list<TGi> use_this_gi;
    CAlignFormatUtil::GetAlnScores(align, f.score, f.bit_score, f.evalue, sum_n, f.num_ident,
                                   use_this_gi);
    f.bit_score = s_SixDigits(f.bit_score);
    f.evalue = s_SixDigits(f.evalue);

    TSeqPos query_length = 0, subject_length = 0;
    // If either sequence cannot be loaded, f keeps its scores, readable becomes false and the rest
    // is not computed. Callers have to test readable before using coordinates or strings.
    try {
        for (int row = 0; row < 2; ++row) {
            CBioseq_Handle handle = scope.GetBioseqHandle(align.GetSeq_id(row));
            if ( !handle ) {
                VORN_THROW(CException, eUnknown, "no sequence");
            }
            (row == 0 ? f.query_is_na : f.subject_is_na) = handle.IsNa();
            (row == 0 ? query_length : subject_length) = handle.GetBioseqLength();
        }
    } catch (const CException&) {
        f.readable = false;
        return;
    }
    f.readable = true;

    f.translated = align.GetSegs().IsStd();
    // Two nucleotide sequences in standard segments were compared as translations, so they do not
    // count as nucleotide to nucleotide.
    f.na_to_na = f.query_is_na  &&  f.subject_is_na  &&  !f.translated;
    CRef<CSeq_align> converted;
    if (f.translated) {
        converted = align.CreateDensegFromStdseg();
        if (f.query_is_na  &&  f.subject_is_na) {
            converted = converted->CreateTranslatedDensegFromNADenseg();
        }
    } else if (align.GetSegs().IsDendiag()) {
        converted = CAlignFormatUtil::CreateDensegFromDendiag(align);
    }
    const CDense_seg& own_ds =
        converted ? converted->GetSegs().GetDenseg() : align.GetSegs().GetDenseg();
    CConstRef<CDense_seg> ds(&own_ds);
    if ( !f.translated  &&  own_ds.IsSetStrands()  &&  !own_ds.GetStrands().empty()  &&
         own_ds.GetStrands().front() == eNa_strand_minus ) {
        // The query is shown on its plus strand.
        CRef<CDense_seg> reversed(new CDense_seg);
        // align is const, so a copy is reversed. Reversing flips both rows: minus/plus becomes
        // plus/minus.
        reversed->Assign(own_ds);
        reversed->Reverse();
        ds = reversed;
    }

    // Diagonals are read through their converted form. Translated alignments keep the coordinates
    // of the original, not those of the conversion.
    const CSeq_align& rows = align.GetSegs().IsDendiag() ? *converted : align;
    // Positions are zero-based in the alignment and one-based in the report: 0 to 99 becomes 1 to
    // 100.
    f.query_from = rows.GetSeqStart(0) + 1;
    f.query_to = rows.GetSeqStop(0) + 1;
    f.hit_from = rows.GetSeqStart(1) + 1;
    f.hit_to = rows.GetSeqStop(1) + 1;
    if (align.GetSegs().IsDendiag()) {
        f.align_len = static_cast<int>(converted->GetAlignLength(true));
    } else if ( !f.translated ) {
        f.gaps = static_cast<int>(align.GetTotalGapCount());
        f.align_len = static_cast<int>(align.GetAlignLength(true));
        f.minus_strand = align.GetSeqStrand(0) == eNa_strand_minus;
    } else {
        f.align_len = static_cast<int>(converted->GetAlignLength(true));
        f.gaps = static_cast<int>(converted->GetTotalGapCount());
        if (f.query_is_na) {
            f.query_frame = s_Frame(converted->GetSeqStrand(0) == eNa_strand_minus,
                                    query_length, f.query_from, f.query_to);
        }
        if (f.subject_is_na) {
            f.hit_frame = s_Frame(converted->GetSeqStrand(1) == eNa_strand_minus,
                                  subject_length, f.hit_from, f.hit_to);
        }
    }

    // Must come after the frames are set, because the masking call takes f.query_frame.
    if (masks) {
        CTovinFormatUtil::GetWholeAlnSeqStrings(
            f.qseq, f.masked_qseq, f.hseq, *ds, scope, query_genetic_code,
            subject_genetic_code, *masks, f.na_to_na ? na_mask_char : mask_char,
            f.query_frame);
    } else {
        CTovinFormatUtil::GetWholeAlnSeqStrings(f.qseq, f.hseq, *ds, scope, query_genetic_code,
                                                subject_genetic_code);
    }

    // Starting from the query string means that identical residues in a protein comparison already
    // show their letter. Only nucleotide matches are overwritten with a bar.
    f.midline = f.qseq;
    const size_t common = std::min(f.qseq.size(), f.hseq.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char q = f.qseq[i];
        const unsigned char s = f.hseq[i];
        if (q == s) {
            ++f.identities;
            ++f.positives;
            if (f.na_to_na) {
                f.midline[i] = '|';
            }
        } else if (matrix  &&  !f.na_to_na  &&  (*matrix)(q, s) > 0) {
            // Different residues count as positive only with a score above 0, so a score of 0
            // leaves a blank. Without a matrix, positives equals identities.
            ++f.positives;
            f.midline[i] = '+';
        } else {
            f.midline[i] = ' ';
        }
    }
}

}  // namespace vorn
