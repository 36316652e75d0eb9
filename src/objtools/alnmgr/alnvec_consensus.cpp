/*
 * Derives a consensus row from the alignment and scores how well rows agree. For each segment the
 * rows' residues are fetched, turned into columns and counted, and a letter is chosen for each
 * column; segments with too many gaps get none. The pieces are joined into a new Bioseq, and a
 * Dense-seg with one more row maps them to the alignment. The CreateConsensus() overloads build on
 * each other, from a default id down to the letters per segment. Scoring compares strings
 * directly, after translation where a nucleotide meets a protein.
 */
#include <objtools/alnmgr/alnvec.hpp>
#include <objtools/alnmgr/letter_score_table.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <algorithm>
#include <numeric>

namespace vorn {
namespace objects {

namespace {

// The index is a set of bases as bits, A 1, C 2, G 4, T 8: A with G is 5, which gives R. The order
// must match the bits in CollectNucleotideFrequences().
const char kNaLetters[] = "-ACMGRSVTWYHKDBN";

// The BLOSUM62 scores by residue letter, filled on first need; callers run
// on one thread.
const CLetterScoreTable::TTable& s_Blosum62(void)
{
    static CLetterScoreTable::TTable table;
    static bool filled = false;
    if ( !filled ) {
        CLetterScoreTable::Fill(table, 128, 0, VORNSM_Blosum62, 0);
        // Set only after Fill() returns, so a fill that throws is tried again at the next call.
        filled = true;
    }
    return table;
}

int s_ProteinScore(const std::string& a, const std::string& b)
{
    const CLetterScoreTable::TTable& table = s_Blosum62();
    int score = 0;
    for (size_t i = 0;  i < a.size()  &&  i < b.size();  ++i) {
        // As unsigned char, a byte above 127 cannot become a negative index; such bytes score as X
        // against X.
        const unsigned char x = a[i], y = b[i];
        score += x < 128 && y < 128 ? table(x, y) : table('X', 'X');
    }
    return score;
}

bool s_IsNucleotide(CSeq_inst::TMol mol)
{
    return mol == CSeq_inst::eMol_dna  ||  mol == CSeq_inst::eMol_rna
        ||  mol == CSeq_inst::eMol_na;
}

}

// Replaces the rows by their columns. Empty strings, which stand for gapped rows, are left out,
// and the first string that is not empty sets the length: "ACG", "" and "AT" become "AA", "CT" and
// "G-". If all are empty, the result is empty.
void TransposeSequences(std::vector<std::string>& strings)
{
    size_t length = 0;
    for (const std::string& s : strings) {
        if ( !s.empty() ) {
            length = s.size();
            break;
        }
    }
    std::vector<std::string> columns(length);
    for (size_t k = 0;  k < length;  ++k) {
        for (const std::string& s : strings) {
            if ( !s.empty() ) {
                columns[k] += k < s.size() ? s[k] : '-';
            }
        }
    }
    strings.swap(columns);
}

// An ambiguous letter adds one to each base it stands for, so R raises both A and G and the counts
// may add up to more than the number of rows. Gaps add nothing. The array freq must hold
// base_count elements.
void CollectNucleotideFrequences(const std::string& column, int* freq, int base_count)
{
    std::fill(freq, freq + base_count, 0);
    // Bases of each letter as bits A 1, C 2, G 4, T 8.
    for (char c : column) {
        int bits = 0;
        switch (c) {
        case 'A': bits = 1;  break;
        case 'C': bits = 2;  break;
        case 'G': bits = 4;  break;
        case 'T': bits = 8;  break;
        case 'M': bits = 3;  break;
        case 'R': bits = 5;  break;
        case 'W': bits = 9;  break;
        case 'S': bits = 6;  break;
        case 'Y': bits = 10; break;
        case 'K': bits = 12; break;
        case 'V': bits = 7;  break;
        case 'H': bits = 11; break;
        case 'D': bits = 13; break;
        case 'B': bits = 14; break;
        case 'N': bits = 15; break;
        default:  break;
        }
        for (int base = 0;  base < 4  &&  base < base_count;  ++base) {
            if (bits & (1 << base)) {
                ++freq[base];
            }
        }
    }
}

// Counter i belongs to the letter 'A' + i, so 26 counters cover A to Z, ambiguity letters
// included. Other characters are ignored.
void CollectProteinFrequences(const std::string& column, int* freq, int base_count)
{
    std::fill(freq, freq + base_count, 0);
    for (char c : column) {
        if (c >= 'A'  &&  c < 'A' + base_count) {
            ++freq[c - 'A'];
        }
    }
}

// The buffer must have an element for each row. Gapped rows are skipped without touching theirs,
// so the caller has to pass empty strings for TransposeSequences() to leave those rows out.
void CAlnVec::RetrieveSegmentSequences(size_t segment, std::vector<std::string>& buffer) const
{
    const TNumseg seg = TNumseg(segment);
    const TSeqPos len = m_SegLens[seg];
    for (TNumrow row = 0;  row < m_RowCount;  ++row) {
        const TSignedSeqPos start = x_GetRawStart(row, seg);
        if (start == -1) {
            continue;
        }
        if (IsRowPlusStrand(row)) {
            x_GetSeqData(row, TSeqPos(start), TSeqPos(start) + len, buffer[row]);
        } else {
            const TSeqPos size = x_GetSeqLength(row);
            // Flips the range onto the minus strand: with size 100, start 20 and len 5 it is
            // 75..80.
            x_GetSeqData(row, size - TSeqPos(start) - len, size - TSeqPos(start), buffer[row]);
        }
    }
}

// Fills one string per segment; consens must come with m_SegCount empty strings, as an empty one
// afterwards means that the segment has no consensus. Row 0 decides for all rows whether the
// letters are bases or amino acids.
void CAlnVec::CreateConsensus(std::vector<std::string>& consens) const
{
    const int n = m_RowCount;
    const bool nucleotide = s_IsNucleotide(GetBioseqHandle(0).GetInst_Mol());
    const int base_count = nucleotide ? 4 : 26;
    std::vector<int> freq(base_count);
    std::vector<int> order(base_count);
    for (TNumseg seg = 0;  seg < m_SegCount;  ++seg) {
        int gapped = 0;
        for (TNumrow row = 0;  row < n;  ++row) {
            if (x_GetRawStart(row, seg) == -1) {
                ++gapped;
            }
        }
        // Gaps may reach half the rows, rounded up: of 5 rows 3 may be gapped, and 4 skip the
        // segment.
        if (gapped > n - n / 2) {
            continue;
        }
        // 70 percent of the rows with residues, rounded to the nearest whole number: 4 of 5, 3 of
        // 4, 2 of 3.
        const int threshold = (7 * (n - gapped) + 5) / 10;
        consens[seg].resize(m_SegLens[seg]);
        std::vector<std::string> columns(n);
        RetrieveSegmentSequences(size_t(seg), columns);
        TransposeSequences(columns);
        for (size_t k = 0;  k < columns.size()  &&  k < consens[seg].size();  ++k) {
            if (nucleotide) {
                CollectNucleotideFrequences(columns[k], freq.data(), base_count);
            } else {
                CollectProteinFrequences(columns[k], freq.data(), base_count);
            }
            std::iota(order.begin(), order.end(), 0);
            // The stable sort keeps equal counts in letter order, so the result does not depend on
            // the sort's implementation.
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return freq[a] > freq[b]; });
            auto letter = [&](int counter) {
                return nucleotide ? kNaLetters[1 << counter] : char('A' + counter);
            };
            char c;
            // One letter wins outright only if it reaches the threshold and no other ties with it.
            // Ties can occur even there: four rows of R give A and G 4 each, and the other branch
            // turns them back into R.
            if (freq[order[0]] >= threshold  &&  (base_count < 2 || freq[order[1]] < freq[order[0]])) {
                c = letter(order[0]);
            } else {
                int taken = 0, sum = 0;
                // Takes letters from the most frequent down until they reach the threshold
                // together. For A, A, A, C, C the threshold is 4, so A and C are taken and the
                // bits 1 and 2 give M. A column without counted letters takes all counters and
                // ends as N or X.
                while (taken < base_count  &&  sum < threshold) {
                    sum += freq[order[taken++]];
                }
                // Letters tied with the last one taken come along, so that letter order does not
                // decide between them. With A 2, C 1 and G 1 the threshold 3 is met by A and C,
                // but G ties with C and the result is N.
                while (taken > 0  &&  taken < base_count
                       &&  freq[order[taken]] == freq[order[taken - 1]]) {
                    ++taken;
                }
                if (taken > 2) {
                    c = nucleotide ? 'N' : 'X';
                } else if (nucleotide) {
                    int bits = 0;
                    for (int i = 0;  i < taken;  ++i) {
                        bits |= 1 << order[i];
                    }
                    c = kNaLetters[bits];
                } else if (taken == 1) {
                    c = letter(order[0]);
                } else {
                    // Sorting the pair lets each two-letter code be tested once, whichever letter
                    // was more frequent. Pairs without a code of their own become X.
                    const char a = std::min(letter(order[0]), letter(order[1]));
                    const char b = std::max(letter(order[0]), letter(order[1]));
                    c = (a == 'D' && b == 'N') ? 'B' : (a == 'E' && b == 'Q') ? 'Z'
                        : (a == 'I' && b == 'L') ? 'J' : 'X';
                }
            }
            consens[seg][k] = c;
        }
    }
}

// Copies the alignment and appends the consensus as its last row, with its residues in
// consensus_seq. Without a Dense-seg or rows it returns null, leaving consensus_seq reset and
// consensus_row unset.
CRef<CDense_seg> CAlnVec::CreateConsensus(int& consensus_row, CBioseq& consensus_seq,
                                          const CSeq_id& consensus_id) const
{
    consensus_seq.Reset();
    if ( !m_DenseSeg  ||  m_RowCount == 0 ) {
        return CRef<CDense_seg>();
    }
    std::vector<std::string> consens(m_SegCount);
    CreateConsensus(consens);
    const bool nucleotide = s_IsNucleotide(GetBioseqHandle(0).GetInst_Mol());

    CRef<CDense_seg> ds(new CDense_seg);
    ds->SetDim(m_RowCount + 1);
    ds->SetNumseg(m_SegCount);
    ds->SetLens() = m_SegLens;
    std::string data;
    for (TNumseg seg = 0;  seg < m_SegCount;  ++seg) {
        for (TNumrow row = 0;  row < m_RowCount;  ++row) {
            ds->SetStarts().push_back(x_GetRawStart(row, seg));
        }
        // Must run before this segment's letters are added, since data.size() is where they will
        // begin. Pieces of length 10, 0 and 8 give the starts 0, -1 and 10.
        ds->SetStarts().push_back(consens[seg].empty() ? -1 : TSignedSeqPos(data.size()));
        // Strands are written for all rows or for none, so the consensus gets an entry only if the
        // source rows have them.
        if ( !m_RowStrands.empty() ) {
            for (TNumrow row = 0;  row < m_RowCount;  ++row) {
                ds->SetStrands().push_back(m_RowStrands[size_t(row) + size_t(seg) * m_RowCount]);
            }
            ds->SetStrands().push_back(eNa_strand_unknown);
        }
        data += consens[seg];
    }
    for (const CRef<CSeq_id>& id : m_RowIds) {
        // The new Dense-seg shares the id objects of this alignment; only the consensus id is a
        // fresh copy, and the Bioseq shares that one.
        ds->SetIds().push_back(id);
    }
    CRef<CSeq_id> id(new CSeq_id);
    id->Assign(consensus_id);
    ds->SetIds().push_back(id);
    consensus_seq.SetId().push_back(id);

    CRef<CSeqdesc> comment(new CSeqdesc);
    comment->SetComment("This is a generated consensus sequence");
    consensus_seq.SetDescr().Set().push_back(comment);
    CSeq_inst& inst = consensus_seq.SetInst();
    inst.SetRepr(CSeq_inst::eRepr_raw);
    inst.SetMol(nucleotide ? CSeq_inst::eMol_na : CSeq_inst::eMol_aa);
    inst.SetLength(TSeqPos(data.size()));
    if (nucleotide) {
        inst.SetSeq_data().SetIupacna().Set(data);
    } else {
        inst.SetSeq_data().SetIupacaa().Set(data);
    }
    consensus_row = int(ds->GetIds().size()) - 1;
    return ds;
}

// Also adds the new Bioseq to the scope, so that the consensus row's id can be resolved there like
// those of the other rows.
CRef<CDense_seg> CAlnVec::CreateConsensus(int& consensus_row, const CSeq_id& consensus_id) const
{
    if ( !m_ScopeRef ) {
        CObject::ThrowNullPointerException();
    }
    CRef<CBioseq> bioseq(new CBioseq);
    CRef<CDense_seg> ds = CreateConsensus(consensus_row, *bioseq, consensus_id);
    CRef<CSeq_entry> entry(new CSeq_entry);
    entry->SetSeq(*bioseq);
    m_ScopeRef->AddTopLevelSeqEntry(*entry);
    return ds;
}

CRef<CDense_seg> CAlnVec::CreateConsensus(int& consensus_row) const
{
    // This local id is the same at each call; pass an id to the other overload to tell several
    // consensus sequences apart.
    CSeq_id id("lcl|consensus", CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi);
    return CreateConsensus(consensus_row, id);
}

// Two proteins score by BLOSUM62. Two nucleotide strings score 1 per match and -3 per mismatch, so
// "ACGT" against "ACGA" gives 0. In a mixed pair the nucleotide string must be three times as
// long, and it is translated with its own genetic code before the protein scoring.
int CAlnVec::CalculateScore(const std::string& s1, const std::string& s2, bool s1_is_prot,
                            bool s2_is_prot, int gen_code1, int gen_code2)
{
    if (s1_is_prot == s2_is_prot) {
        if (s1.size() != s2.size()) {
            VORN_THROW(CAlnException, eInvalidRequest,
                       "CAlnVec::CalculateScore(): Strings should have equal lenghts.");
        }
        if (s1_is_prot) {
            return s_ProteinScore(s1, s2);
        }
        int score = 0;
        for (size_t i = 0;  i < s1.size();  ++i) {
            score += s1[i] == s2[i] ? 1 : -3;
        }
        return score;
    }
    const std::string& prot = s1_is_prot ? s1 : s2;
    const std::string& na = s1_is_prot ? s2 : s1;
    if (na.size() != 3 * prot.size()) {
        VORN_THROW(CAlnException, eInvalidRequest,
                   "CAlnVec::CalculateScore(): Strings lengths do not match.");
    }
    std::string translated;
    TranslateNAToAA(na, translated, s1_is_prot ? gen_code2 : gen_code1);
    return s_ProteinScore(prot, translated);
}

// Adds up the scores of the segments where both rows have residues. A segment with a gap in either
// row is passed over and costs nothing.
int CAlnVec::CalculateScore(TNumrow row1, TNumrow row2) const
{
    const bool prot1 = GetBioseqHandle(row1).GetBioseqCore()->GetInst().GetMol()
        == CSeq_inst::eMol_aa;
    const bool prot2 = GetBioseqHandle(row2).GetBioseqCore()->GetInst().GetMol()
        == CSeq_inst::eMol_aa;
    // A nucleotide row against a protein row covers three residues a column.
    const TSeqPos factor1 = !prot1 && prot2 ? 3 : 1;
    const TSeqPos factor2 = prot1 && !prot2 ? 3 : 1;
    int score = 0;
    std::string s1, s2;
    for (TNumseg seg = 0;  seg < m_SegCount;  ++seg) {
        const TSignedSeqPos t1 = x_GetRawStart(row1, seg);
        const TSignedSeqPos t2 = x_GetRawStart(row2, seg);
        if (t1 < 0  ||  t2 < 0) {
            continue;
        }
        auto take = [&](TNumrow row, TSignedSeqPos start, TSeqPos len, std::string& out) {
            if (IsRowPlusStrand(row)) {
                x_GetSeqData(row, TSeqPos(start), TSeqPos(start) + len, out);
            } else {
                const TSeqPos size = x_GetSeqLength(row);
                x_GetSeqData(row, size - len - TSeqPos(start), size - TSeqPos(start), out);
            }
        };
        // Against a protein row, a segment of length 10 reads 30 bases, the ratio that the string
        // overload demands.
        take(row1, t1, m_SegLens[seg] * factor1, s1);
        take(row2, t2, m_SegLens[seg] * factor2, s2);
        score += CalculateScore(s1, s2, prot1, prot2, x_GetGenCode(row1), x_GetGenCode(row2));
    }
    return score;
}

// Share of the most frequent slot among the rows with residues, rounded down: A, A, G and a gap
// give 200 / 3, which is 66. A column of gaps alone gives 0 and avoids dividing by zero.
int CAlnVec::CalculatePercentIdentity(TSeqPos aln_pos) const
{
    std::string column;
    std::vector<int> counts(16, 0);
    GetColumnVector(column, aln_pos, &counts, false);
    const int total = std::accumulate(counts.begin(), counts.end(), 0);
    if (total == 0) {
        return 0;
    }
    return *std::max_element(counts.begin(), counts.end()) * 100 / total;
}

} // namespace objects
} // namespace vorn
