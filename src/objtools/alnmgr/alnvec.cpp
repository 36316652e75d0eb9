/*
 * Turns the rows of a pairwise or multiple alignment into text: a whole row, a range of it, or one
 * column across the rows. A row's Seq-id is resolved to a handle through the scope, its residues
 * are read once in the row's coding and strand, and the segment starts then pick the pieces to
 * copy. Rows of width 3 hold nucleotides shown as protein, so their pieces are translated before
 * they are used. Segments without residues are filled with the gap or end character. Handles and
 * residues stay in two caches that const methods write to, so reading a row changes shared state.
 */
#include <objtools/alnmgr/alnvec.hpp>
#include <objmgr/seq_vector.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqfeat/Gen_code_table.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <algorithm>
#include <string>

namespace vorn {
namespace objects {

// No anchor is set, so every segment takes up alignment columns. A coding choice of 0 means none
// was made, and x_GetRowCoding() then falls back on IUPAC letters.
CAlnVec::CAlnVec(const CDense_seg& ds, CScope& scope)
    : CAlnMap(ds),
      m_ScopeRef(&scope),
      m_GapCharacter(0), m_HasGapCharacter(false),
      m_EndCharacter(0), m_HasEndCharacter(false),
      m_NaCodingChoice(0), m_AaCodingChoice(0)
{
}

// With an anchor, only segments where that row has residues take up columns; the rest are inserts.
CAlnVec::CAlnVec(const CDense_seg& ds, TNumrow anchor, CScope& scope)
    : CAlnMap(ds, anchor),
      m_ScopeRef(&scope),
      m_GapCharacter(0), m_HasGapCharacter(false),
      m_EndCharacter(0), m_HasEndCharacter(false),
      m_NaCodingChoice(0), m_AaCodingChoice(0)
{
}

CAlnVec::~CAlnVec(void)
{
}

// The reference returned points into m_HandleCache. A row that fails to resolve throws before
// anything is stored, so the next call tries again.
const CBioseq_Handle& CAlnVec::GetBioseqHandle(TNumrow row) const
{
    auto found = m_HandleCache.find(row);
    if (found != m_HandleCache.end()) {
        return found->second;
    }
    if ( !m_ScopeRef  ||  !m_RowIds[row] ) {
        CObject::ThrowNullPointerException();
    }
    CBioseq_Handle handle = m_ScopeRef->GetBioseqHandle(*m_RowIds[row]);
    if ( !handle ) {
        VORN_THROW(CAlnException, eInvalidSeqId,
                   std::string("CAlnVec::GetBioseqHandle(): ") +
                   "Seq-id cannot be resolved: " + m_RowIds[row]->AsFastaString());
    }
    return m_HandleCache.insert(std::make_pair(row, handle)).first->second;
}

int CAlnVec::x_GetGenCode(TNumrow row) const
{
    // Rows without an entry use genetic code 1, the standard code.
    if (m_RowGenCodes.empty()  ||  size_t(row) >= m_RowGenCodes.size()) {
        return 1;
    }
    return m_RowGenCodes[row];
}

// The user's choice counts only for protein and for the three nucleotide types; a molecule of
// another type is read as IUPAC nucleotide whatever was chosen.
int CAlnVec::x_GetRowCoding(TNumrow row) const
{
    const CSeq_inst::TMol mol = GetBioseqHandle(row).GetInst_Mol();
    if (mol == CSeq_inst::eMol_aa) {
        return m_AaCodingChoice == 0 ? CSeq_data::e_Iupacaa : m_AaCodingChoice;
    }
    if (mol == CSeq_inst::eMol_dna  ||  mol == CSeq_inst::eMol_rna
        ||  mol == CSeq_inst::eMol_na) {
        return m_NaCodingChoice == 0 ? CSeq_data::e_Iupacna : m_NaCodingChoice;
    }
    return CSeq_data::e_Iupacna;
}

// The gap character of the row's coding, as its sequence vector gives it.
char CAlnVec::x_GetGapChar(TNumrow row) const
{
    // A gap character set by the user wins over the one that belongs to the coding.
    if (m_HasGapCharacter) {
        return m_GapCharacter;
    }
    return char(CSeqVectorTypes::sx_GetGapChar(CSeq_data::E_Choice(x_GetRowCoding(row)),
                                               CSeqVectorTypes::eCase_Keep));
}

// Tells gaps inside a row from the space beyond its ends. With left segment 1 and right segment 3,
// segment 2 gets the gap character, segments 0 and 4 the end character.
char CAlnVec::x_GetFillChar(TNumrow row, TNumseg seg) const
{
    if (seg < x_GetSeqLeftSeg(row)  ||  seg > x_GetSeqRightSeg(row)) {
        return x_GetEndChar();
    }
    return x_GetGapChar(row);
}

// Returns the length only after checking that the row fits its sequence: with length 100 a stop of
// 99 passes and a stop of 100 throws.
TSeqPos CAlnVec::x_GetSeqLength(TNumrow row) const
{
    const TSeqPos length = GetBioseqHandle(row).GetBioseqLength();
    // Starts past the end of the sequence would read outside its residues.
    if (GetSeqStop(row) >= TSignedSeqPos(length)) {
        VORN_THROW(CAlnException, eInvalidDenseg,
                   "CAlnVec: Invalid Dense-seg: Row " + std::to_string(row) +
                   " reaches position " + std::to_string(GetSeqStop(row)) +
                   " of a sequence of length " + std::to_string(length));
    }
    return length;
}

// The whole sequence in one coding and strand, through its sequence vector.
void GetSeqResidues(const CBioseq_Handle& handle, int coding, bool minus, std::string& residues)
{
    residues.clear();
    // On the minus strand the vector runs over the reverse complement, so its position 0 is the
    // last base of the plus strand. Callers must flip their coordinates to match.
    CSeqVector vec = handle.GetSeqVector(minus ? eNa_strand_minus : eNa_strand_plus);
    vec.SetCoding(CSeq_data::E_Choice(coding));
    vec.GetSeqData(0, vec.size(), residues);
}

// Copies the half-open range from..to, counted along the row's own strand. For a minus row the
// caller passes size - stop and size - start: with size 10, plus positions 2..5 become 5..8. The
// part of a range past the end is cut off, and an empty or reversed range gives an empty buffer.
void CAlnVec::x_GetSeqData(TNumrow row, TSeqPos from, TSeqPos to, std::string& buffer) const
{
    buffer.clear();
    // Called for its check alone, so a row that overruns its sequence throws before residues are
    // read.
    x_GetSeqLength(row);
    const int coding = x_GetRowCoding(row);
    auto cached = m_ResidueCache.find(row);
    // The cache keeps one coding per row. After the coding choice changes, the stored one no
    // longer matches and the residues are read again.
    if (cached == m_ResidueCache.end()  ||  cached->second.first != coding) {
        std::string residues;
        GetSeqResidues(GetBioseqHandle(row), coding, !IsRowPlusStrand(row), residues);
        cached = m_ResidueCache.insert_or_assign(row, std::make_pair(coding, residues)).first;
    }
    const std::string& residues = cached->second.second;
    if (from < to  &&  from < residues.size()) {
        buffer.assign(residues, from, std::min<size_t>(to, residues.size()) - from);
    }
}

// Writes one amino acid per codon, so "ATGGCC" gives "MA" in the standard code. Both arguments may
// be the same string: codon i is read from 3 * i onwards before aa[i] is written, so no unread
// base is overwritten.
void CAlnVec::TranslateNAToAA(const std::string& na, std::string& aa, int gencode)
{
    if (na.size() % 3 != 0) {
        VORN_THROW(CAlnException, eTranslateFailure,
                   "CAlnVec::TranslateNAToAA(): NA size expected to be divisible by 3");
    }
    const CTrans_table& table = CGen_code_table::GetTransTable(gencode);
    const size_t codons = na.size() / 3;
    // Sizing the output first is right only for a separate string; in place it would cut off bases
    // still to be read, so that case shrinks after the loop.
    if (&aa != &na) {
        aa.resize(codons);
        if (na.empty()) {
            return;
        }
    }
    int state = 0;
    for (size_t i = 0;  i < codons;  ++i) {
        for (size_t k = 0;  k < 3;  ++k) {
            state = CTrans_table::AdvanceState(state, (unsigned char) na[3 * i + k]);
        }
        aa[i] = table.ResidueOfState(state);
    }
    if (&aa == &na) {
        aa.resize(codons);
    }
}

// Builds the row segment by segment and can also report inserts and the sequence coordinates at
// both ends of each screen line. Inserts are reported only if starts and lengths are both given,
// and then insert_aln_starts must not be null. Screen lines need both of their lists and a width
// other than 0. Results are appended to the lists, which are not cleared first.
std::string& CAlnVec::GetWholeAlnSeqString(TNumrow row, std::string& buffer,
                                           std::list<TSeqPos>* insert_aln_starts,
                                           std::list<TSeqPos>* insert_starts,
                                           std::list<TSeqPos>* insert_lens,
                                           unsigned int scrn_width,
                                           std::list<TSeqPos>* scrn_lefts,
                                           std::list<TSeqPos>* scrn_rights) const
{
    const long long w = GetRowWidth(row);
    const bool plus = IsRowPlusStrand(row);
    const size_t aln_len = size_t(GetAlnStop() + 1);
    const long long width = (long long) scrn_width * w;
    const bool record_inserts = insert_starts  &&  insert_lens;
    if (record_inserts  &&  !insert_aln_starts) {
        CObject::ThrowNullPointerException();
    }
    const bool record_lines = scrn_lefts  &&  scrn_rights  &&  width != 0;
    // A row made only of gaps is refused here.
    x_GetSeqLeftSeg(row);
    x_GetSeqRightSeg(row);

    std::string work;
    work.reserve(aln_len);
    std::string residues;
    // Both pos and lines count residues, that is columns times w: pos is how far the row has come,
    // lines is where the open screen line began. A left_coord of -1 means that the open line has
    // no left coordinate yet.
    long long pos = 0, lines = 0;
    long long left_coord = -1, last_coord = -1;
    long long ins_aln = -1, ins_start = -1, ins_len = 0, ins_total = 0;
    const TSeqPos size = x_GetSeqLength(row);

    for (TNumseg seg = 0;  seg < m_SegCount;  ++seg) {
        const long long len = m_SegLens[seg];
        const long long lw = len * w;
        const TSignedSeqPos t = x_GetRawStart(row, seg);
        if ( !IsSetAnchor()  ||  x_HasSeq(m_AnchorRow, seg) ) {
            // A gap only moves pos on. Screen lines that end inside it are written by the next
            // segment with residues, or after the loop.
            if (t < 0) {
                work.append(size_t(len), x_GetFillChar(row, seg));
                pos += lw;
                continue;
            }
            const long long stop = t + lw;
            if (plus) {
                x_GetSeqData(row, TSeqPos(t), TSeqPos(stop), residues);
            } else {
                x_GetSeqData(row, TSeqPos(size - stop), TSeqPos(size - t), residues);
            }
            if (w == 3) {
                // TranslateNAToAA() throws on a broken codon, so leftover bases are dropped first.
                residues.resize(residues.size() - residues.size() % 3);
                TranslateNAToAA(residues, residues, x_GetGenCode(row));
            }
            const size_t take = std::min<size_t>(residues.size(), size_t(len));
            work.append(residues, 0, take);
            // Padding keeps the segment at len columns when fewer residues came back, so later
            // segments stay in their columns.
            if (take < size_t(len)) {
                work.append(size_t(len) - take, x_GetGapChar(row));
            }
            if ( !record_lines ) {
                pos += lw;
                continue;
            }
            const long long top = stop - 1;
            const long long open_coord = plus ? t : top;
            if (left_coord < 0) {
                left_coord = open_coord;
                if (last_coord < 0) {
                    last_coord = left_coord;
                }
            }
            // Closes the lines that ended in gaps before this segment. With 10 columns a line,
            // residues 0-3, a gap of 20 and residues 4-9, k1 is 2 and the pairs are 0,3 and 4,3: a
            // line of gaps alone has its left one past its right.
            const long long k1 = (pos - lines) / width;
            for (long long k = 0;  k < k1;  ++k) {
                scrn_lefts->push_back(TSeqPos(left_coord));
                scrn_rights->push_back(TSeqPos(last_coord));
                lines += width;
                left_coord = open_coord;
            }
            const long long end = pos + lw;
            const long long k2 = (end - lines) / width;
            for (long long k = 0;  k < k2;  ++k) {
                const long long g = plus ? lines + width - pos : pos - lines - width;
                const long long h = plus ? std::max<long long>(t, left_coord) + g
                                         : std::min(top, left_coord) + g;
                scrn_lefts->push_back(TSeqPos(left_coord));
                scrn_rights->push_back(TSeqPos(plus ? h - 1 : h + 1));
                left_coord = h;
                lines += width;
                pos = lines;
            }
            // The line ended exactly with the segment, so the next segment with residues must
            // supply the left coordinate.
            if (end <= lines) {
                left_coord = -1;
            }
            pos = end;
            last_coord = plus ? top : t;
        } else if (t >= 0  &&  record_inserts) {
            const long long a = pos / w;
            // Neighbouring insert segments at one column are merged if they also adjoin in the
            // sequence. On the plus strand, inserts at 10 of length 3 and at 13 of length 2 become
            // one at 10 of length 5. On the minus strand starts fall, so the stored start moves
            // down as well.
            const bool continues = plus ? t == ins_start + ins_len : t == ins_start - lw;
            if (a == ins_aln  &&  continues) {
                ins_total += lw;
                insert_lens->back() = TSeqPos(ins_total);
                ins_start = t;
                ins_len = lw;
                if ( !plus ) {
                    insert_starts->back() = TSeqPos(t);
                }
            } else {
                insert_starts->push_back(TSeqPos(t));
                insert_aln_starts->push_back(TSeqPos(a));
                insert_lens->push_back(TSeqPos(lw));
                ins_total = lw;
                ins_aln = a;
                ins_start = t;
                ins_len = lw;
            }
        }
    }
    if (record_lines  &&  pos != lines) {
        // Rounds up so that a last, shorter line gets its pair too.
        const long long k = (pos - lines + width - 1) / width;
        for (long long j = 0;  j < k;  ++j) {
            scrn_lefts->push_back(TSeqPos(left_coord));
            scrn_rights->push_back(TSeqPos(last_coord));
            left_coord = last_coord;
        }
    }
    if (work.size() > aln_len) {
        work.resize(aln_len);
    }
    // The result is built apart, so an exception on the way leaves the caller's buffer unchanged.
    buffer = work;
    return buffer;
}

// Joins the row's chunks over the range. The flags leave out inserts, which have no column of
// their own. A chunk with residues is flipped and translated as in GetWholeAlnSeqString().
std::string& CAlnVec::GetAlnSeqString(std::string& buffer, TNumrow row,
                                      const CRange<int>& aln_range) const
{
    buffer.clear();
    CRef<CAlnChunkVec> chunks =
        GetAlnChunks(row, aln_range, fChunkSkipInserts | fChunkSkipUnalignedGaps);
    std::string residues;
    TSeqPos size = 0;
    bool have_size = false;
    for (int i = 0;  i < chunks->size();  ++i) {
        CConstRef<CAlnChunk> chunk = (*chunks)[i];
        if (chunk->GetChunkType() & fSegHasSeq) {
            // The length is fetched at the first chunk with residues, so a range of gaps alone
            // does not need it.
            if ( !have_size ) {
                size = x_GetSeqLength(row);
                have_size = true;
            }
            const TSignedRange& span = chunk->GetSeqSpan();
            if (IsRowPlusStrand(row)) {
                x_GetSeqData(row, span.GetFrom(), span.GetToOpen(), residues);
            } else {
                x_GetSeqData(row, size - span.GetToOpen(), size - span.GetFrom(), residues);
            }
            if (GetRowWidth(row) == 3) {
                residues.resize(residues.size() - residues.size() % 3);
                TranslateNAToAA(residues, residues, x_GetGenCode(row));
            }
            buffer += residues;
        } else {
            const TSignedSeqPos len = chunk->GetAlnSpan().GetLength();
            const char fill = (chunk->GetChunkType() & (fSegNoSeqRight | fSegNoSeqLeft))
                ? x_GetEndChar() : x_GetGapChar(row);
            buffer.append(size_t(len), fill);
        }
    }
    return buffer;
}

// Puts one character per row into buffer, indexed by row. A position past the end is moved to the
// last column, and an empty alignment gives end characters only. Slots run up to 15, so
// residue_count needs at least 16 elements; counts are added to what it already holds.
std::string& CAlnVec::GetColumnVector(std::string& buffer, TSeqPos aln_pos,
                                      std::vector<int>* residue_count,
                                      bool gaps_in_count) const
{
    // The 4-bit nucleotide code of the letters A to Y; others count in slot 0.
    static const int kSlot[25] = {
        1, 14, 2, 13, 0, 0, 4, 11, 0, 0, 12, 0, 3, 15, 0, 0, 0, 5, 6, 8, 0, 7, 9, 0, 10 };
    buffer.assign(size_t(m_RowCount), x_GetEndChar());
    const TSignedSeqPos stop = GetAlnStop();
    if (stop < 0) {
        return buffer;
    }
    const TSeqPos p = std::min<TSeqPos>(aln_pos, TSeqPos(stop));
    const TNumseg aln_seg = GetSeg(p);
    const TSignedSeqPos delta = TSignedSeqPos(p) - m_AlnSegStarts[aln_seg];
    const TSignedSeqPos len = TSignedSeqPos(m_SegLens[x_GetRawSegFromSeg(aln_seg)]);
    const TNumseg seg = x_GetRawSegFromSeg(aln_seg);
    auto count = [&](char c) {
        if ( !residue_count ) {
            return;
        }
        const int slot = (c >= 'A' && c <= 'Y') ? kSlot[c - 'A'] : 0;
        (*residue_count)[slot]++;
    };
    std::string residues;
    for (TNumrow row = 0;  row < m_RowCount;  ++row) {
        const TSignedSeqPos t = x_GetRawStart(row, seg);
        char c;
        if (t < 0) {
            c = x_GetGapChar(row);
            // Segment types matter only when the two characters differ, and they must be set
            // before they are read.
            if (c != x_GetEndChar()) {
                x_SetRawSegTypes(row);
                if (x_GetRawSegType(row, seg) & (fSegNoSeqLeft | fSegNoSeqRight)) {
                    c = x_GetEndChar();
                }
            }
            buffer[row] = c;
            if (gaps_in_count) {
                count(c);
            }
            continue;
        }
        const TSeqPos size = x_GetSeqLength(row);
        const bool plus = IsRowPlusStrand(row);
        if (GetRowWidth(row) != 3) {
            // Minus rows run backwards through the segment: with t 100, len 10 and delta 3, q is
            // 103 on plus and 106 on minus. For a sequence of 200 the minus strand position v is
            // then 93.
            const TSignedSeqPos q = plus ? t + delta : t + len - 1 - delta;
            const TSeqPos v = plus ? TSeqPos(q) : size - 1 - TSeqPos(q);
            x_GetSeqData(row, v, v + 1, residues);
            c = residues.empty() ? x_GetGapChar(row) : residues[0];
        } else {
            // The codon the column stands for, as position mapping sees it.
            const TSignedSeqPos q = GetSeqPosFromAlnPos(row, p);
            const TSeqPos v = plus ? TSeqPos(q) : size - 1 - TSeqPos(q);
            x_GetSeqData(row, v, v + 3, residues);
            // Fewer than three bases are left at the end of the sequence, so no codon can be
            // translated and the gap character stands in.
            if (residues.size() == 3) {
                TranslateNAToAA(residues, residues, x_GetGenCode(row));
                c = residues[0];
            } else {
                c = x_GetGapChar(row);
            }
        }
        buffer[row] = c;
        count(c);
    }
    return buffer;
}

} // namespace objects
} // namespace vorn
