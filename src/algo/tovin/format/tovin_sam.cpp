/*
 * Prints alignments as SAM by preparing them for CSAM_Formatter, which does the writing. The
 * constructor fixes the flags and, from a blank-separated specification, the target row. Print
 * then converts diagonals to dense segments where needed and hands over to x_Print, which sorts if
 * the target is row 1.
 */
#include <algo/tovin/format/tovin_sam.hpp>

#include <corelib/vornstr.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objtools/align_format/align_format_util.hpp>

#include <vector>

namespace vorn {

using namespace objects;
using align_format::CAlignFormatUtil;

CTovin_SAM_Formatter::CTovin_SAM_Formatter(std::ostream& out, CScope& scope,
                                           const std::string& custom_spec,
                                           const SProgramInfo& program_info)
    : CSAM_Formatter(out, scope, fSamTagAS | fSamTagEV | fSamTagNM | fSamTagPI | fSamTagBS),
      m_TargetRow(1),
      m_Flags(fSamTagAS | fSamTagEV | fSamTagNM | fSamTagPI | fSamTagBS | fSamPlainIds)
{
    SetFlags(m_Flags);
    x_ProcessCustomSpec(custom_spec, program_info);
}

void CTovin_SAM_Formatter::x_ProcessCustomSpec(const std::string& custom_spec,
                                               const SProgramInfo& info)
{
    std::vector<CTempString> words;
    NStr::Split(custom_spec, " ", words, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    SetProgramInfo(info);
    m_TargetRow = 1;
    // Matching is case-sensitive and unknown words are ignored. "SR SQ" selects row 0 and adds
    // sequence data.
    for (const CTempString& word : words) {
        if (word == "SR") {
            m_TargetRow = 0;
        } else if (word == "SQ") {
            m_Flags |= fSamSeqData;
        }
    }
    SetFlags(m_Flags);
    // The header announces coordinate order only for row 1, the one case in which x_Print sorts.
    if (m_TargetRow == 1) {
        SetSortOrder(eSO_Coordinate);
        SetGroupOrder(eGO_Reference);
    }
}

void CTovin_SAM_Formatter::Print(const CSeq_align_set& aln_set)
{
    // The set must not be empty, and its first alignment decides for all the others.
    if (aln_set.Get().front()->GetSegs().IsDendiag()) {
        CSeq_align_set dense;
        for (const CRef<CSeq_align>& aln : aln_set.Get()) {
            CRef<CSeq_align> converted = CAlignFormatUtil::CreateDensegFromDendiag(*aln);
            // The diagonals carry the scores; the alignment is to show them.
            converted->SetScore().swap(converted->SetSegs().SetDenseg().SetScores());
            dense.Set().push_back(converted);
        }
        x_Print(dense);
        return;
    }
    x_Print(aln_set);
}

void CTovin_SAM_Formatter::x_Print(const CSeq_align_set& aln_set)
{
    if (m_TargetRow == 1) {
        CSeq_align_set sorted;
        // This copies the list of references, so sorting leaves the caller's order alone.
        sorted.Set() = aln_set.Get();
        sorted.Set().sort(CAlignFormatUtil::SortHspByMasterStartAscending);
        CSAM_Formatter::Print(sorted, 1);
    } else {
        CSAM_Formatter::Print(aln_set, 0);
    }
}

}  // namespace vorn
