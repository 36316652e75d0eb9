#ifndef OBJTOOLS_ALIGN_FORMAT___SHOWALIGN__HPP
#define OBJTOOLS_ALIGN_FORMAT___SHOWALIGN__HPP

/// @file showalign.hpp
/// The alignment view of one query's alignments: its options and settings,
/// and the preparation of ungapped alignments for every report.

#include <corelib/vornobj.hpp>
#include <objects/seqalign/Seq_align_set.hpp>

#include <string>

namespace vorn {
namespace align_format {

class CDisplaySeqalign
{
public:
    enum ViewOption {
        eHtmlView            = 0x1,
        eLinkouts            = 0x2,
        eSeqRetrieval        = 0x4,
        eQueryAnchored       = 0x8,
        eMiddleLine          = 0x10,
        eShowGi              = 0x40,
        eIdentityDots        = 0x80,
        eAlignInfo           = 0x100,
        eGenericRowIds       = 0x200,
        eNewWindowLinks      = 0x400,
        eCdsFeatures         = 0x800,
        eGeneFeatures        = 0x1000,
        eQueryInserts        = 0x2000,
        eColorMismatches     = 0x4000,
        eTranslatedFrames    = 0x8000,
        eTwoSeqLink          = 0x10000,
        eDynamicFeatures     = 0x20000,
        eTwoSeqMode          = 0x40000,
        eSubjectIdAnchors    = 0x80000,
        eQueryIdAnchor       = 0x100000,
        eIdMouseOverInfo     = 0x400000,
        eSortControls        = 0x800000,
        eGeneInfo            = 0x1000000,
        eRowCheckboxes       = 0x2000000,
        eEndGapDashes        = 0x4000000,
        eAllRowsEachLine     = 0x8000000,
        eRawScoreOnly        = 0x10000000,
        eLocalSeqTranslation = 0x20000000,
        eAlignStatsColumn    = 0x40000000,
        eSeqPropertyLabels   = int(0x80000000u)
    };

    enum SeqLocCharOption {
        eMaskAsX       = 0,
        eMaskAsN       = 1,
        eMaskLowerCase = 2
    };

    enum MaskColor {
        eMaskBlack = 0,
        eMaskGrey  = 1,
        eMaskRed   = 2
    };

    enum AlignKind {
        eAlignKindNotSet = 0,
        eNucleotideAlign = 1,
        eProteinAlign    = 2
    };

    enum MiddleLineStyle {
        eMiddleLineChars = 0,
        eMiddleLineBars  = 1
    };

    // Every packed Dense-diag or Std-seg segment of an ungapped search
    // becomes an alignment of its own; segments and scores are shared.

    /// Lists of more than one segment are split.
    static CRef<objects::CSeq_align_set> PrepareTovinUngappedSeqalign(
        const objects::CSeq_align_set& alnset);
    /// Every list is split, also a single segment; no type is carried.
    static CRef<objects::CSeq_align_set> PrepareTovinUngappedSeqalignEx(
        const objects::CSeq_align_set& alnset);
    /// As the Ex form; the first piece with scores also takes the parent's
    /// named scores it lacks.
    static CRef<objects::CSeq_align_set> PrepareTovinUngappedSeqalignEx2(
        objects::CSeq_align_set& alnset);
};

}  // namespace align_format
}  // namespace vorn

#endif
