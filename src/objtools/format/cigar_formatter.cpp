/*
 * Turns sequence alignments into CIGAR strings, one for each pairing of a fixed row with another
 * row. The FormatBy methods choose whether the reference or the target is fixed, by id or by row
 * number, and then walk the alignment. Disc alignments are visited member by member, and Std and
 * Spliced ones are converted first, so the work ends at Dense-segs. For each Dense-seg,
 * x_FormatDensegRows sets up the map and finds the fixed row, and x_FormatLine builds the string
 * and passes it to AddRow. Ids, rows, ranges, signs and widths are shared through members, so the
 * Start, End and Add calls must keep their order.
 */
#include <objtools/format/cigar_formatter.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objmgr/util/sequence.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <exception>
#include <sstream>

namespace vorn {
namespace objects {

namespace {

// The largest 32-bit int marks a range that has no position yet.
const int kNoPos = 2147483647;

void s_Widen(CCIGAR_Formatter::SRange& range, int start, int stop)
{
    // An unset range has to be replaced and not widened: std::max with kNoPos would keep the stop
    // at kNoPos for good. Otherwise the range grows to cover both, so {10, 20} widened by 5 and 12
    // becomes {5, 20}.
    if (range.start == kNoPos  &&  range.stop == kNoPos) {
        range.start = start;
        range.stop = stop;
    } else {
        range.start = std::min(range.start, start);
        range.stop = std::max(range.stop, stop);
    }
}

}

const char* CFlatException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eNotSupported:  return "eNotSupported";
    case eInternal:      return "eInternal";
    case eInvalidParam:  return "eInvalidParam";
    case eHaltRequested: return "eHaltRequested";
    case eUnknown:       return "eUnknown";
    default:             return CException::GetErrCodeString();
    }
}

CCIGAR_Formatter::CCIGAR_Formatter(const CSeq_align& aln, CScope* scope, TCIGARFlags flags)
    : m_Alignment(aln),
      m_SubAlignment(0),
      m_Scope(scope),
      m_CigarFlags(flags),
      m_ReferenceRow(-1),
      m_ReferenceRange{kNoPos, kNoPos},
      m_ReferenceSign(1),
      m_ReferenceWidth(1),
      m_TargetRow(-1),
      m_TargetRange{kNoPos, kNoPos},
      m_TargetSign(1),
      m_TargetWidth(1),
      m_Mode(0)
{
}

CCIGAR_Formatter::~CCIGAR_Formatter(void)
{
}

void CCIGAR_Formatter::AddSegment(std::ostream& cigar, char seg_type, unsigned int seg_len)
{
    cigar << seg_len << seg_type;
}

void CCIGAR_Formatter::FormatByReferenceId(const CSeq_id& ref_id)
{
    // Mode 1 fixes the reference and mode 2 the target. Each FormatBy method also clears the ids
    // and rows it does not set, because x_FormatDensegRows takes a non-empty id as the sign that
    // the row must be looked up by id.
    m_Mode = 1;
    m_ReferenceId.Reset(&ref_id);
    m_TargetId.Reset();
    m_ReferenceRow = m_TargetRow = -1;
    x_FormatAlignmentRows();
}

void CCIGAR_Formatter::FormatByTargetId(const CSeq_id& target_id)
{
    m_Mode = 2;
    m_ReferenceId.Reset();
    m_TargetId.Reset(&target_id);
    m_ReferenceRow = m_TargetRow = -1;
    x_FormatAlignmentRows();
}

void CCIGAR_Formatter::FormatByReferenceRow(int ref_row)
{
    m_Mode = 1;
    m_ReferenceId.Reset();
    m_TargetId.Reset();
    m_ReferenceRow = ref_row;
    m_TargetRow = -1;
    x_FormatAlignmentRows();
}

void CCIGAR_Formatter::FormatByTargetRow(int target_row)
{
    m_Mode = 2;
    m_ReferenceId.Reset();
    m_TargetId.Reset();
    m_TargetRow = target_row;
    m_ReferenceRow = -1;
    x_FormatAlignmentRows();
}

void CCIGAR_Formatter::x_FormatAlignmentRows(void)
{
    StartAlignment();
    x_FormatAlignmentRows(m_Alignment, false);
    EndAlignment();
}

void CCIGAR_Formatter::x_FormatAlignmentRows(const CSeq_align& sa, bool width_inverted)
{
    const CSeq_align::TSegs& segs = sa.GetSegs();
    switch (segs.Which()) {
    case CSeq_align::TSegs::e_Denseg:
        x_FormatDensegRows(segs.GetDenseg(), width_inverted);
        return;
    case CSeq_align::TSegs::e_Disc:
        for (const CRef<CSeq_align>& member : segs.GetDisc().Get()) {
            m_SubAlignment = member.GetPointer();
            StartSubAlignment();
            x_FormatAlignmentRows(*member, width_inverted);
            EndSubAlignment();
            m_SubAlignment = 0;
        }
        return;
    case CSeq_align::TSegs::e_Std:
    case CSeq_align::TSegs::e_Spliced:
        break;
    default:
        VORN_THROW(CFlatException, eNotSupported,
                   "Conversion of alignments of type dendiag and packed not supported in "
                   "current CIGAR output");
    }
    CRef<CSeq_align> converted;
    try {
        // A failed conversion is logged and gives no rows, but it does not end the run: the
        // remaining members of an enclosing Disc alignment are still formatted.
        if (segs.IsStd()) {
            converted = sa.CreateDensegFromStdseg();
        } else {
            converted = segs.GetSpliced().AsDiscSeg();
            if (sa.IsSetScore()) {
                for (const auto& score : sa.GetScore()) {
                    converted->SetScore().push_back(score);
                }
            }
        }
    } catch (const std::exception& e) {
        ERR_POST(Error << "[CCIGAR_Formatter::x_FormatAlignmentRows] Exception: " << e.what());
        return;
    } catch (...) {
        ERR_POST(Error << "[CCIGAR_Formatter::x_FormatAlignmentRows] Unknown exception");
        return;
    }
    if (segs.IsStd()) {
        if (converted->GetSegs().IsDenseg()) {
            x_FormatDensegRows(converted->GetSegs().GetDenseg(), width_inverted);
        }
    } else {
        // The true flag tells x_FormatDensegRows to build its map without widths and lets
        // x_FormatLine accept widths other than 1, which it otherwise refuses.
        x_FormatAlignmentRows(*converted, true);
    }
}

int CCIGAR_Formatter::x_GetRowById(const CSeq_id& id)
{
    // The first matching row wins. The -1 for no match fails the range check in
    // x_FormatDensegRows, so that Dense-seg gets no lines.
    for (int row = 0;  row < m_Map->GetRowCount();  ++row) {
        if (sequence::IsSameBioseq(m_Map->GetSeqId(row), id, m_Scope.GetPointerOrNull())) {
            return row;
        }
    }
    ERR_POST(Error << "CCIGAR_Formatter::x_GetRowById: no row with a matching ID found: "
             << id.AsFastaString());
    return -1;
}

void CCIGAR_Formatter::x_ResetDenseg(void)
{
    m_DenseSegment.Reset();
    m_Map.Reset();
    m_ReferenceRange = SRange{kNoPos, kNoPos};
    m_TargetRange = SRange{kNoPos, kNoPos};
    m_ReferenceSign = m_TargetSign = 1;
}

void CCIGAR_Formatter::x_FormatDensegRows(const CDense_seg& ds, bool width_inverted)
{
    m_DenseSegment.Reset(&ds);
    CRef<CDense_seg> plain;
    // The map is built on a copy without widths, while m_DenseSegment keeps pointing to the
    // original, from which x_FormatLine still reads them.
    if (width_inverted) {
        plain.Reset(new CDense_seg);
        plain->Assign(ds);
        plain->ResetWidths();
        m_Map.Reset(new CAlnMap(*plain));
    } else {
        m_Map.Reset(new CAlnMap(ds));
    }
    const int rows = m_Map->GetRowCount();
    StartRows();
    if (m_Mode == 1) {
        const bool by_id = m_ReferenceId.NotEmpty();
        if (by_id) {
            m_ReferenceRow = x_GetRowById(*m_ReferenceId);
        } else if (m_ReferenceRow >= 0  &&  m_ReferenceRow < rows) {
            m_ReferenceId.Reset(&m_Map->GetSeqId(m_ReferenceRow));
        }
        // A reference that is no row of this Dense-seg pairs with nothing.
        if (m_ReferenceRow >= 0  &&  m_ReferenceRow < rows) {
            for (int row = 0;  row < rows;  ++row) {
                m_TargetRow = row;
                x_FormatLine(width_inverted);
                // x_FormatLine fills in an id only if it is empty, so without this reset the next
                // row would be labelled with the previous row's id.
                m_TargetId.Reset();
            }
        }
        m_TargetRow = -1;
        // Restores what the caller chose, an id or a row number, and drops what was derived from
        // this Dense-seg. The next Disc member may hold the same id in another row, or another id
        // in the same row.
        if (by_id) {
            m_ReferenceRow = -1;
        } else {
            m_ReferenceId.Reset();
        }
    } else if (m_Mode == 2) {
        const bool by_id = m_TargetId.NotEmpty();
        if (by_id) {
            m_TargetRow = x_GetRowById(*m_TargetId);
        } else if (m_TargetRow >= 0  &&  m_TargetRow < rows) {
            CConstRef<CSeq_id> id(&m_Map->GetSeqId(m_TargetRow));
            AdjustSeqIdType(id);
            m_TargetId = id;
        }
        if (m_TargetRow >= 0  &&  m_TargetRow < rows) {
            for (int row = 0;  row < rows;  ++row) {
                m_ReferenceRow = row;
                x_FormatLine(width_inverted);
                m_ReferenceId.Reset();
            }
        }
        m_ReferenceRow = -1;
        if (by_id) {
            m_TargetRow = -1;
        } else {
            m_TargetId.Reset();
        }
    }
    EndRows();
    x_ResetDenseg();
}

void CCIGAR_Formatter::x_FormatLine(bool width_inverted)
{
    // The loops in x_FormatDensegRows run over every row, the fixed one included, and a row is not
    // paired with itself.
    if (m_ReferenceRow == m_TargetRow) {
        return;
    }
    if ( !m_ReferenceId ) {
        CConstRef<CSeq_id> id(&m_Map->GetSeqId(m_ReferenceRow));
        AdjustSeqIdType(id);
        m_ReferenceId = id;
    }
    if ( !m_TargetId ) {
        CConstRef<CSeq_id> id(&m_Map->GetSeqId(m_TargetRow));
        AdjustSeqIdType(id);
        m_TargetId = id;
    }
    const CDense_seg::TWidths& widths = m_DenseSegment->GetWidths();
    // Rows without an entry in the widths list count as width 1.
    m_ReferenceWidth = size_t(m_ReferenceRow) < widths.size() ? widths[m_ReferenceRow] : 1;
    m_TargetWidth = size_t(m_TargetRow) < widths.size() ? widths[m_TargetRow] : 1;
    const bool strands = m_DenseSegment->IsSetStrands()  &&  !m_DenseSegment->GetStrands().empty();
    m_ReferenceSign = strands && !m_Map->IsRowPlusStrand(m_ReferenceRow) ? -1 : 1;
    m_TargetSign = strands && !m_Map->IsRowPlusStrand(m_TargetRow) ? -1 : 1;
    if ( !width_inverted  &&  (m_ReferenceWidth != 1  ||  m_TargetWidth != 1) ) {
        VORN_THROW(CFlatException, eNotSupported,
                   "Widths in alignments do not have clear semantics, and thus are not "
                   "supported in current CIGAR output");
    }
    StartRow();
    // Operation lengths are counted in units of the larger width, so with widths 1 and 3 a segment
    // of length 9 counts as 3.
    const unsigned int w = unsigned(std::max(m_ReferenceWidth, m_TargetWidth));
    m_Map->x_SetRawSegTypes(m_ReferenceRow);
    m_Map->x_SetRawSegTypes(m_TargetRow);

    std::ostringstream cigar;
    char op = 0;
    unsigned int count = 0;
    int remainder = 0;
    const int segs = m_Map->GetSegCount();
    for (int k = 0;  k < segs;  ++k) {
        // On a minus-strand reference the segments are taken from last to first, so the operations
        // follow the reference's own direction.
        const int seg = m_ReferenceSign > 0 ? k : segs - 1 - k;
        const bool ref_seq = m_Map->x_GetRawSegType(m_ReferenceRow, seg) & CAlnMap::fSegHasSeq;
        const bool tgt_seq = m_Map->x_GetRawSegType(m_TargetRow, seg) & CAlnMap::fSegHasSeq;
        const unsigned int len = m_Map->GetDenseg().GetLens()[seg];
        const int ref_start = m_Map->x_GetRawStart(m_ReferenceRow, seg);
        const int tgt_start = m_Map->x_GetRawStart(m_TargetRow, seg);
        char seg_op;
        unsigned int seg_count;
        int seg_rest;
        if (ref_seq && tgt_seq) {
            seg_op = 'M';
            seg_count = len / w;
            seg_rest = 0;
        } else if (tgt_seq) {
            seg_op = 'I';
            seg_count = len / w;
            seg_rest = -int(len % w);
        } else if (ref_seq) {
            seg_op = 'D';
            seg_count = len / w;
            seg_rest = int(len % w);
        } else {
            seg_op = 'X';
            seg_count = 0;
            seg_rest = 0;
        }
        if (ref_seq) {
            // The range is half-open and in units of the row's width. A start of 3 with length 6
            // and width 3 gives 3/3 = 1 and (3+6-1)/3 + 1 = 3, two units in all.
            s_Widen(m_ReferenceRange, ref_start / m_ReferenceWidth,
                    (ref_start + int(len) - 1) / m_ReferenceWidth + 1);
        }
        if (tgt_seq) {
            s_Widen(m_TargetRange, tgt_start / m_TargetWidth,
                    (tgt_start + int(len) - 1) / m_TargetWidth + 1);
        }
        if (op == seg_op) {
            count += seg_count;
            remainder += seg_rest;
            continue;
        }
        if (op != 0) {
            // An X segment has count 0 and writes nothing here, but it still ends the run before
            // it, so 5 matches, a gap in both rows and 5 matches give 5M5M. The sign of the rest
            // picks the letter: a D of length 7 at width 3 becomes 2D1R.
            if (count != 0) {
                AddSegment(cigar, op, count);
            }
            if (remainder < 0) {
                AddSegment(cigar, 'F', unsigned(-remainder));
            } else if (remainder > 0) {
                AddSegment(cigar, 'R', unsigned(remainder));
            }
        }
        op = seg_op;
        count = seg_count;
        remainder = seg_rest;
    }
    // The last operation; a row pair with segments always has one.
    if (op != 0) {
        AddSegment(cigar, op, count);
    }
    AddRow(cigar.str());
    EndRow();
}

} // namespace objects
} // namespace vorn
