// The pairwise matches of an alignment mix.

#include <objtools/alnmgr/alnmix.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// Matches hold plain pointers to the sequence objects kept here, so the rows of a Dense-seg must
// be in the sequences before Add() is called for it. Inputs are numbered from 1, since Add()
// raises the count before using it; the merger reads 0 on a row as not yet claimed.
CAlnMixMatches::CAlnMixMatches(CRef<CAlnMixSequences>& sequences, TScoreFunc score_func)
    : m_InputTotal(0), m_Sequences(sequences), m_Seqs(sequences.GetObject().m_AllSeqs),
      m_ScoreFunc(score_func), m_LastAddFlags(0),
      m_HasProtein(sequences->m_HasProtein), m_HasNucleotide(sequences->m_HasNucleotide)
{
}

// Pairs the first non-gap row of each segment with the other non-gap rows. Rows A, B and C give
// the matches A-B and A-C but not B-C, although B-C still counts in the scores. A segment with
// gaps alone gives nothing.
void CAlnMixMatches::Add(const CDense_seg& ds, TAddFlags flags)
{
    ++m_InputTotal;
    // The latest call decides for the whole mix: the merger reads fForceTranslation from here.
    m_LastAddFlags = flags;
    const int dim = ds.GetDim();
    const int numseg = ds.GetNumseg();
    const CDense_seg::TStarts& starts = ds.GetStarts();
    const CDense_seg::TLens& lens = ds.GetLens();
    // A strand list of the wrong size is treated as absent, and then every row counts as plus.
    const bool has_strands = ds.IsSetStrands()  &&
        ds.GetStrands().size() == size_t(numseg) * size_t(dim);
    auto minus = [&](int seg, int row) {
        return has_strands  &&  ds.GetStrands()[size_t(seg) * dim + row] == eNa_strand_minus;
    };
    // The lookup goes by the address of ds, so an equal copy of the added object finds no rows.
    const CAlnMixSequences::TSeqs& row_seqs = m_Sequences->m_InputRowSeqs[&ds];
    if (row_seqs.size() < size_t(dim)) {
        VORN_THROW(CAlnException, eMergeFailure,
                   "CAlnMixMatches::Add(): the rows of the Dense-seg were not added to "
                   "the sequences first");
    }
    const bool calc_score = (flags & CAlnMix::fCalculateScore)  &&  m_ScoreFunc;
    const bool translate = (flags & CAlnMix::fForceTranslation) != 0;
    const size_t first_new = m_AllMatches.size();
    std::string residues1, residues2;
    int total = 0;
    for (int s = 0;  s < numseg;  ++s) {
        const TSeqPos len = lens[s];
        const size_t base = size_t(s) * dim;
        int first_row = -1;
        int rows_with_seq = 0;
        for (int r1 = 0;  r1 < dim;  ++r1) {
            if (starts[base + r1] < 0) {
                continue;
            }
            ++rows_with_seq;
            if (first_row < 0) {
                first_row = r1;
            }
            CAlnMixSeq& seq1 = *row_seqs[r1];
            const bool minus1 = minus(s, r1);
            const TSeqPos start1 = TSeqPos(starts[base + r1]);
            for (int r2 = r1 + 1;  r2 < dim;  ++r2) {
                if (starts[base + r2] < 0) {
                    continue;
                }
                CAlnMixSeq& seq2 = *row_seqs[r2];
                const bool minus2 = minus(s, r2);
                const TSeqPos start2 = TSeqPos(starts[base + r2]);
                int score = int(len);
                if (calc_score) {
                    // Lengths count units of m_Width residues: a row of width 3 reads 30 residues
                    // for a length of 10.
                    seq1.GetSeqString(residues1, start1, len * seq1.m_Width, !minus1);
                    seq2.GetSeqString(residues2, start2, len * seq2.m_Width, !minus2);
                    score = m_ScoreFunc(residues1, residues2, seq1.m_IsProtein,
                                        seq2.m_IsProtein, 1, 1);
                }
                seq1.m_Score += score;
                seq2.m_Score += score;
                total += score;
                if (translate) {
                    auto mixed = [](const CAlnMixSeq& seq, bool is_minus) {
                        return (seq.m_StrandBalance > 0  &&  is_minus)  ||
                               (seq.m_StrandBalance < 0  &&  !is_minus);
                    };
                    // The balance shows the strand used so far; at 0, as before the first match,
                    // either strand is accepted.
                    if (mixed(seq1, minus1)  ||  mixed(seq2, minus2)) {
                        VORN_THROW(CAlnException, eMergeFailure,
                                   "CAlnMixMatches::Add(): "
                                   "Unable to mix strands when forcing translation!");
                    }
                }
                seq1.m_StrandBalance += minus1 ? -score : score;
                seq2.m_StrandBalance += minus2 ? -score : score;
                if (r1 == first_row) {
                    CRef<CAlnMixMatch> match(new CAlnMixMatch);
                    match->m_Score = score;
                    match->m_Seq1 = &seq1;
                    match->m_Start1 = start1;
                    match->m_Seq2 = &seq2;
                    match->m_Start2 = start2;
                    match->m_Length = len;
                    match->m_InputNo = int(m_InputTotal);
                    // An end iterator means that the match is in no pending list; the merger tests
                    // for it before erasing.
                    match->m_QueuePos1 = seq1.m_PendingMatches.end();
                    match->m_QueuePos2 = seq2.m_PendingMatches.end();
                    match->m_OppositeStrands = has_strands  &&  minus1 != minus2;
                    m_AllMatches.push_back(match);
                }
            }
        }
        // With no partner, m_Seq2 is left unset, and the merger just lays the first row.
        if (rows_with_seq == 1) {
            CAlnMixSeq& seq1 = *row_seqs[first_row];
            CRef<CAlnMixMatch> match(new CAlnMixMatch);
            match->m_Seq1 = &seq1;
            match->m_Start1 = TSeqPos(starts[base + first_row]);
            match->m_Length = len;
            match->m_InputNo = int(m_InputTotal);
            match->m_QueuePos1 = seq1.m_PendingMatches.end();
            m_AllMatches.push_back(match);
        }
    }
    // The total is known after the last segment, hence this second loop. The m_Add values are what
    // a later merge restores, because merging swaps, trims and redirects matches in place.
    for (size_t i = first_new;  i < m_AllMatches.size();  ++i) {
        CAlnMixMatch& m = *m_AllMatches[i];
        m.m_ChainScore = total;
        m.m_AddNo = i;
        m.m_AddSeq1 = m.m_Seq1;
        m.m_AddSeq2 = m.m_Seq2;
        m.m_AddStart1 = m.m_Start1;
        m.m_AddStart2 = m.m_Start2;
        m.m_AddLength = m.m_Length;
    }
    for (const CRef<CAlnMixSeq>& seq : row_seqs) {
        seq->m_ChainScore += total;
    }
}

// The order matters because the merger takes matches in list order, and earlier ones claim their
// place first. Equal scores keep the order they had.
void CAlnMixMatches::SortByScore(void)
{
    std::stable_sort(m_AllMatches.begin(), m_AllMatches.end(),
                     [](const CRef<CAlnMixMatch>& a, const CRef<CAlnMixMatch>& b) {
                         return a->m_Score > b->m_Score;
                     });
}

// The total of the input comes first: with totals of 90 and 50, a match of 5 from the first input
// precedes one of 40 from the second.
void CAlnMixMatches::SortByChainScore(void)
{
    std::stable_sort(m_AllMatches.begin(), m_AllMatches.end(),
                     [](const CRef<CAlnMixMatch>& a, const CRef<CAlnMixMatch>& b) {
                         if (a->m_ChainScore != b->m_ChainScore) {
                             return a->m_ChainScore > b->m_ChainScore;
                         }
                         return a->m_Score > b->m_Score;
                     });
}

} // namespace objects
} // namespace vorn
