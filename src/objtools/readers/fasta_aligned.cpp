// FASTA files of aligned rows: the rows become sequences, their gap
// columns a dense-seg alignment.

#include <objtools/readers/fasta.hpp>

#include <objects/seq/Seq_annot.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// Reads the rows first, then builds alignments from the breakpoints that x_ReadSeqsToAlign leaves
// in m_Starts. A negative reference_row gives one alignment of all rows; otherwise each other row
// gets its own pairwise alignment with the row at that zero-based index.
CRef<CSeq_entry> CFastaReader::ReadAlignedSet(int reference_row, ILineErrorListener* listener)
{
    TIds ids;
    CRef<CSeq_entry> entry = x_ReadSeqsToAlign(ids, listener);
    // The reference row must itself be among the rows read, and two is the least that can be
    // aligned: reference_row 4 needs 5 rows, while 0, 1 and negative values need 2.
    const size_t needed = size_t(std::max(reference_row + 1, 2));
    if (!entry->IsSet() || entry->GetSet().GetSeq_set().size() < needed) {
        throw CObjReaderParseException(
            DIAG_COMPILE_INFO, 0, CObjReaderParseException::eEOF,
            "CFastaReader::ReadAlignedSet: not enough input sequences.", LineNumber(),
            eDiag_Error);
    }
    CRef<CSeq_annot> annot(new CSeq_annot);
    if (reference_row < 0) {
        x_AddMultiwayAlignment(*annot, ids);
    } else {
        x_AddPairwiseAlignments(*annot, ids, reference_row);
    }
    entry->SetSet().SetAnnot().push_back(annot);
    entry->Parentize();
    return entry;
}

// Fills m_Starts, which maps an alignment column to the rows that change there: a sequence
// position where residues begin, -1 where a gap begins or the row ends. If m_gapNmin is at most 2
// and m_Offset starts at 0, the row AC--GT gives 0:0, 2:-1, 4:2 and 6:-1.
CRef<CSeq_entry> CFastaReader::x_ReadSeqsToAlign(TIds& ids, ILineErrorListener* listener)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    std::vector<TSeqPos> lengths;
    // With fReadingAlignment, x_CloseGap records gaps in m_Starts instead of m_Gaps. Both ways out
    // of the function pop these flags, so the caller's settings return even after an exception.
    m_Flags.push(GetFlags() | fGapsAsDelta | fReadingAlignment);
    m_Row = 0;
    m_Starts.clear();
    try {
        while (!m_LineReader->AtEOF()) {
            try {
                // Must come before the read: a row that opens with a gap has this entry
                // overwritten with -1 by x_CloseGap.
                m_Starts[0][m_Row] = 0;
                CRef<CSeq_entry> row = ReadOneSeq(listener);
                entry->SetSet().SetSeq_set().push_back(row);
                ids.push_back(CRef<CSeq_id>(new CSeq_id));
                ids.back()->Assign(*m_BestID);
                // Residues plus gap columns make the row's width in the alignment. The -1 stored
                // at that column ends the row, replacing the position that a trailing gap has just
                // put there.
                const TSeqPos length = m_CurrentPos + m_Offset;
                lengths.push_back(length);
                m_Starts[length][m_Row] = -1;
            } catch (const CObjReaderParseException& e) {
                // Only a failure at the end of input is forgiven. ReadOneSeq throws before the
                // entry, ids and lengths are extended, so those three still agree on the number of
                // rows.
                if (!m_LineReader->AtEOF()) {
                    throw;
                }
                // The row is not counted, but the caller learns of it.
                m_Starts[0].erase(m_Row);
                if (m_Starts[0].empty()) {
                    m_Starts.erase(0);
                }
                PostWarning(listener, eDiag_Warning, LineNumber(),
                            "CFastaReader::ReadAlignedSet: Row dropped at end of input around line "
                            + std::to_string(LineNumber()) + ": " + e.GetMsg(),
                            CObjReaderParseException::eFormat,
                            ILineError::eProblem_GeneralParsingError);
                break;
            }
            ++m_Row;
        }
        // Rows are compared with the first one only, so widths 6, 6 and 5 give a single message.
        if (lengths.size() >= 2 && (GetFlags() & fStrictResidues)) {
            const std::uint32_t line = LineNumber();
            for (size_t i = 1; i < lengths.size(); ++i) {
                if (lengths[i] != lengths[0]) {
                    PostWarning(listener, eDiag_Error, line,
                                "CFastaReader::ReadAlignedSet: Rows have different lengths. "
                                "For example, look around line " + std::to_string(line),
                                CObjReaderParseException::eFormat,
                                ILineError::eProblem_GeneralParsingError);
                }
            }
        }
    } catch (...) {
        m_Flags.pop();
        throw;
    }
    m_Flags.pop();
    return entry;
}

// Turns each pair of neighbouring breakpoints into one segment. For AC--GT over ACGTGT the
// breakpoints 0, 2, 4 and 6 give three segments of length 2, with starts (0, 0), (-1, 2) and (2,
// 4).
void CFastaReader::x_AddMultiwayAlignment(CSeq_annot& annot, const TIds& ids)
{
    const int rows = int(ids.size());
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_not_set);
    align->SetDim(rows);
    CDense_seg& ds = align->SetSegs().SetDenseg();
    ds.SetDim(rows);
    for (const auto& id : ids) {
        ds.SetIds().push_back(id);
    }
    CDense_seg::TStarts& starts = ds.SetStarts();
    CDense_seg::TLens& lens = ds.SetLens();
    if (!m_Starts.empty()) {
        // One segment fewer than breakpoints; the emptiness test keeps the unsigned subtraction
        // from wrapping round.
        starts.reserve(size_t(rows) * (m_Starts.size() - 1));
    }
    auto prev = m_Starts.begin();
    for (auto it = prev; it != m_Starts.end(); prev = it) {
        if (++it == m_Starts.end()) {
            break;
        }
        const size_t seg = lens.size();
        // Taken before the new length is pushed, since afterwards lens.back() would be the current
        // segment's own.
        const TSeqPos prev_len = seg ? TSeqPos(lens.back()) : 0;
        lens.push_back(int(it->first - prev->first));
        for (int r = 0; r < rows; ++r) {
            const auto found = prev->second.find(r);
            if (found != prev->second.end()) {
                starts.push_back(found->second);
            } else if (seg == 0) {
                starts.push_back(-1);
            } else {
                // Starts are stored segment by segment, one per row. A row with no breakpoint here
                // carries on: a gap stays a gap, and residues move on by the previous segment's
                // length.
                const int last = starts[(seg - 1) * size_t(rows) + size_t(r)];
                starts.push_back(last == -1 ? -1 : last + int(prev_len));
            }
        }
    }
    ds.SetNumseg(int(lens.size()));
    annot.SetData().SetAlign().push_back(align);
}

// Needs reference_row to be a valid index into ids, which ReadAlignedSet checks beforehand.
// Builders are indexed by row, and the reference row's own slot stays null, so each loop has to
// step round it.
void CFastaReader::x_AddPairwiseAlignments(CSeq_annot& annot, const TIds& ids, int reference_row)
{
    const int rows = int(ids.size());
    const std::vector<CRef<CSeq_id>> row_ids(ids.begin(), ids.end());
    std::vector<CRef<CFastaAlignmentBuilder>> builders;
    builders.resize(row_ids.size());
    for (int r = 0; r < rows; ++r) {
        if (r != reference_row) {
            builders[size_t(r)].Reset(new CFastaAlignmentBuilder(row_ids[size_t(reference_row)],
                                                                 row_ids[size_t(r)]));
        }
    }
    for (const auto& column : m_Starts) {
        const TSeqPos pos = column.first;
        const auto& present = column.second;
        const auto ref = present.find(reference_row);
        // A change in the reference concerns every pair, so all builders hear of it, with -2
        // standing for a row that has no breakpoint here. Otherwise only the rows that change are
        // told.
        if (ref != present.end()) {
            for (int r = 0; r < rows; ++r) {
                if (r == reference_row) {
                    continue;
                }
                const auto other = present.find(r);
                builders[size_t(r)]->AddData(pos, ref->second,
                                             other == present.end() ? -2 : other->second);
            }
        } else {
            for (const auto& row : present) {
                // A row dropped at the end of input can still have breakpoints beyond column 0.
                // Its index equals rows, for which there is no builder.
                if (row.first >= 0 && row.first < rows && row.first != reference_row) {
                    builders[size_t(row.first)]->AddData(pos, -2, row.second);
                }
            }
        }
    }
    annot.SetData().SetAlign();
    for (int r = 0; r < rows; ++r) {
        if (r != reference_row) {
            annot.SetData().SetAlign().push_back(builders[size_t(r)]->GetCompletedAlignment());
        }
    }
}


CFastaAlignmentBuilder::CFastaAlignmentBuilder(CRef<CSeq_id> reference_id,
                                               CRef<CSeq_id> other_id)
    : m_DS(new CDense_seg), m_LastAlignmentPos(0), m_LastReferencePos(-1),
      m_LastOtherPos(-1), m_LastState(eNone), m_LastNonEmptyState(eNone)
{
    m_DS->SetIds().push_back(reference_id);
    m_DS->SetIds().push_back(other_id);
}

// Takes breakpoints in ascending column order. A segment is opened with length 0 and grows on
// later calls, so the last segment gets its full length only from the breakpoint that ends it.
void CFastaAlignmentBuilder::AddData(TSeqPos alignment_pos, int reference_pos, int other_pos)
{
    const int passed = int(alignment_pos - m_LastAlignmentPos);
    // -2 means no change at this column: a gap goes on as -1, and a position advances by the
    // columns passed, so 0 at column 0 becomes 2 at column 2.
    if (reference_pos == -2) {
        reference_pos = m_LastReferencePos == -1 ? -1 : m_LastReferencePos + passed;
    }
    if (other_pos == -2) {
        other_pos = m_LastOtherPos == -1 ? -1 : m_LastOtherPos + passed;
    }
    const EState state = EState((reference_pos != -1 ? eReferenceOnly : eNone)
                                | (other_pos != -1 ? eOtherOnly : eNone));
    if (m_LastState != eNone && !m_DS->GetLens().empty()) {
        m_DS->SetLens().back() += passed;
    }
    // Columns where both rows have gaps are left out. Neither row advances across them, so if the
    // earlier state returns, the open segment simply continues.
    if (state != eNone && state != m_LastNonEmptyState) {
        m_DS->SetStarts().push_back(reference_pos);
        m_DS->SetStarts().push_back(other_pos);
        m_DS->SetLens().push_back(0);
        m_LastNonEmptyState = state;
    }
    m_LastAlignmentPos = alignment_pos;
    m_LastState = state;
    m_LastReferencePos = reference_pos;
    m_LastOtherPos = other_pos;
}

// Call it after the last AddData, because the segment count is taken from the lengths gathered so
// far.
CRef<CSeq_align> CFastaAlignmentBuilder::GetCompletedAlignment(void)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_not_set);
    align->SetDim(2);
    m_DS->SetDim(2);
    m_DS->SetNumseg(int(m_DS->GetLens().size()));
    align->SetSegs().SetDenseg(*m_DS);
    return align;
}

} // namespace objects
} // namespace vorn
