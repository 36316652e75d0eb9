// Alignment vectors: row strings over the whole alignment and a range,
// insertions and line ends, columns, translation, and rows the scope
// cannot give.

#include "aln_fixtures.hpp"

#include <objects/seq/Seq_data.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::test;

namespace {

// Reads the rows of small two-row alignments as text and checks the letters, gaps, inserts, line
// ends and columns that come out. Each test fills a scope with sequences, builds a Dense-seg over
// q and s, or an unknown id in one case, and puts a CAlnVec on top. The starts are listed segment
// by segment, q before s, with -1 for a gap. Row 0 is therefore q and row 1 is s throughout.
const std::string kIds = "local str \"q\", local str \"s\"";

// q 0-4 | 5-7 | 8-11; s 10-14 | gap | 15-18.
CSeqScope ProteinScope(void)
{
    CSeqScope scope;
    // Ten A's push the aligned part of s to 10, so a read that ignored the start would show them.
    // With the S at 19 behind the alignment s has 20 residues.
    scope.Add("q", "MKTAYIAKQRQI").Add("s", "AAAAAAAAAAMKTAYQRQIS");
    return scope;
}

// s minus: 20-24 | gap | 16-19; q nucleotides.
CSeqScope NucleotideScope(void)
{
    CSeqScope scope;
    // CCGTA at 20 to 24 reads TACGG on the minus strand, and GCAT at 16 to 19 reads ATGC.
    scope.Add("q", "CCCAAAAAAAAA", "na").Add("s", "TTTTTTTTTTTTTTTTGCATCCGTA", "na");
    return scope;
}

// Gives the comparison macros a typed list, and its parentheses keep the commas within braces from
// splitting the macro arguments.
std::list<TSeqPos> L(std::initializer_list<TSeqPos> v) { return std::list<TSeqPos>(v); }

}

TEST(AlnVec, WholeRowStrings)
{
    CSeqScope prot = ProteinScope();
    CRef<CSeq_align> p = DensegAlign(kIds, "0, 10, 5, -1, 8, 15", "5, 3, 4", 3);
    CAlnVec vec(p->GetSegs().GetDenseg(), *prot);
    std::string row;
    EXPECT_EQ(vec.GetWholeAlnSeqString(0, row), "MKTAYIAKQRQI");
    // Without a gap character the coding's own: X for protein letters.
    EXPECT_EQ(vec.GetWholeAlnSeqString(1, row), "MKTAYXXXQRQI");
    vec.SetGapCharacter('-');
    EXPECT_EQ(vec.GetWholeAlnSeqString(1, row), "MKTAY---QRQI");
    CAlnVec eaa(p->GetSegs().GetDenseg(), *prot);
    // In this coding the gap letter is '-' itself, so no gap character has to be set.
    eaa.SetAaCodingChoice(CSeq_data::e_Vorneaa);
    EXPECT_EQ(eaa.GetWholeAlnSeqString(1, row), "MKTAY---QRQI");

    // The minus row reads the reverse complement.
    CSeqScope nuc = NucleotideScope();
    CRef<CSeq_align> m = DensegAlign(kIds, "0, 20, 5, -1, 8, 16", "5, 3, 4", 3,
                                     "plus, minus, plus, minus, plus, minus");
    CAlnVec minus(m->GetSegs().GetDenseg(), *nuc);
    EXPECT_EQ(minus.GetWholeAlnSeqString(1, row), "TACGGNNNATGC");

    // A row that starts in segment 1: the end character before it.
    CRef<CSeq_align> late = DensegAlign(kIds, "0, -1, 5, 10", "5, 3", 2);
    CAlnVec ends(late->GetSegs().GetDenseg(), *prot);
    EXPECT_EQ(ends.GetWholeAlnSeqString(1, row), "     MKT");
    ends.SetEndCharacter('.');
    EXPECT_EQ(ends.GetWholeAlnSeqString(1, row), ".....MKT");
}

TEST(AlnVec, InsertionsAgainstTheAnchor)
{
    CSeqScope scope;
    scope.Add("q", "MKTAYIA").Add("s", "MKTAGGYIA");
    // q 0-3 | gap | gap | 4-6; s 0-3 | 4 | 5 | 6-8: two contiguous insert segments.
    CRef<CSeq_align> a = DensegAlign(kIds, "0, 0, -1, 4, -1, 5, 4, 6", "4, 1, 1, 3", 4);
    // The second argument makes q the anchor: columns where q has a gap drop out of the row. G at
    // 4 and G at 5 are reported as one insert at column 4, start 4, length 2.
    CAlnVec vec(a->GetSegs().GetDenseg(), 0, *scope);
    std::string row;
    std::list<TSeqPos> aln_starts, starts, lens;
    vec.GetWholeAlnSeqString(1, row, &aln_starts, &starts, &lens);
    EXPECT_EQ(row, "MKTAYIA");
    EXPECT_EQ(aln_starts, L({4}));
    EXPECT_EQ(starts, L({4}));
    EXPECT_EQ(lens, L({2}));
}

TEST(AlnVec, LineEndsOfPlusAndMinusRows)
{
    CSeqScope scope;
    scope.Add("q", std::string(130, 'A'), "na").Add("s", std::string(140, 'C'), "na");
    struct SCase { const char* strands; std::list<TSeqPos> lefts, rights; };
    const SCase cases[] = {
        {"plus, plus", L({5, 65, 125}), L({64, 124, 134})},
        {"plus, minus", L({134, 74, 14}), L({75, 15, 5})},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_align> a = DensegAlign(kIds, "0, 5", "130", 1, c.strands);
        CAlnVec vec(a->GetSegs().GetDenseg(), *scope);
        std::string row;
        std::list<TSeqPos> lefts, rights;
        vec.GetWholeAlnSeqString(1, row, 0, 0, 0, 60, &lefts, &rights);
        EXPECT_EQ(row.size(), 130u);
        EXPECT_EQ(lefts, c.lefts) << c.strands;
        EXPECT_EQ(rights, c.rights) << c.strands;
    }
}

TEST(AlnVec, TranslatedRowAndItsColumns)
{
    CSeqScope scope;
    scope.Add("q", "MKTAYI").Add("s", "AAAATGAAAACCGCTTATATT", "na");
    // Lengths count amino acids: 4 of them take 12 bases of s, from 3 to 14, so the next segment
    // starts at 15.
    CRef<CSeq_align> a = DensegAlign(kIds, "0, 3, 4, 15", "4, 2", 2);
    CDense_seg& ds = a->SetSegs().SetDenseg();
    ds.SetWidths() = {1, 3};
    CAlnVec vec(ds, *scope);
    std::string row;
    EXPECT_EQ(vec.GetWholeAlnSeqString(1, row), "MKTAYI");
    // The end of the range is not included: columns 1 to 4 are returned.
    EXPECT_EQ(vec.GetAlnSeqString(row, 1, CRange<int>(1, 5)), "KTAY");
    // Column 2 is the codon at 9-11 (ACC), not the residues at 3 + 2.
    EXPECT_EQ(vec.GetColumnVector(row, 2), "TT");
    EXPECT_EQ(vec.GetColumnVector(row, 5), "II");

    std::string aa;
    // Ten bases do not divide into codons, and the last odd one is refused rather than dropped.
    EXPECT_EQ(AlnFailure([&] { CAlnVec::TranslateNAToAA("ATGAAAACCG", aa); }),
              CAlnException::eTranslateFailure);
    std::string na = "ATGTAA";
    // Input and output are the same string here, so the result must not be written over bases
    // still to be read.
    CAlnVec::TranslateNAToAA(na, na);
    EXPECT_EQ(na, "M*");
}

TEST(AlnVec, ColumnsAndResidueCounts)
{
    CSeqScope nuc = NucleotideScope();
    CRef<CSeq_align> m = DensegAlign(kIds, "0, 20, 5, -1, 8, 16", "5, 3, 4", 3,
                                     "plus, minus, plus, minus, plus, minus");
    CAlnVec vec(m->GetSegs().GetDenseg(), *nuc);
    // Sixteen slots, indexed by a base code in which A is 1, G is 4 and N is 15.
    std::vector<int> counts(16, 0);
    std::string col;
    EXPECT_EQ(vec.GetColumnVector(col, 3, &counts), "AG");
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[4], 1);
    EXPECT_EQ(vec.GetColumnVector(col, 6, &counts), "AN");
    // Counts add up over calls, since the vector is not cleared: A was seen in columns 3 and 6.
    // The gap, though shown as N, is left out unless the last argument asks for it.
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[15], 0);
    vec.GetColumnVector(col, 6, &counts, true);
    EXPECT_EQ(counts[15], 1);

    // Outside the row's sequence the end character stands in.
    CSeqScope prot = ProteinScope();
    CRef<CSeq_align> late = DensegAlign(kIds, "0, -1, 5, 10", "5, 3", 2);
    CAlnVec ends(late->GetSegs().GetDenseg(), *prot);
    EXPECT_EQ(ends.GetColumnVector(col, 1), "K ");
    // A column past the end is taken as the last one, here 7, with K in q and T in s.
    EXPECT_EQ(ends.GetColumnVector(col, 99), "KT");
    EXPECT_EQ(ends.GetAlnSeqString(col, 1, CRange<int>(3, 7)), "  MK");
}

TEST(AlnVec, RowsTheScopeCannotGive)
{
    CSeqScope prot = ProteinScope();
    CRef<CSeq_align> a = DensegAlign("local str \"q\", local str \"nosuch\"",
                                     "0, 10", "5", 1);
    CAlnVec vec(a->GetSegs().GetDenseg(), *prot);
    EXPECT_TRUE(vec.GetBioseqHandle(0));
    std::string what;
    EXPECT_EQ(AlnFailure([&] { vec.GetBioseqHandle(1); }, &what), CAlnException::eInvalidSeqId);
    EXPECT_EQ(what, "CAlnVec::GetBioseqHandle(): Seq-id cannot be resolved: lcl|nosuch");
    // Asking again after a failure fails in the same way.
    EXPECT_EQ(AlnFailure([&] { vec.GetBioseqHandle(1); }), CAlnException::eInvalidSeqId);

    // s has 20 residues; a row reaching 22 is refused before it is read.
    CRef<CSeq_align> past = DensegAlign(kIds, "0, 15", "8", 1);
    CAlnVec over(past->GetSegs().GetDenseg(), *prot);
    std::string row;
    EXPECT_EQ(AlnFailure([&] { over.GetWholeAlnSeqString(1, row); }),
              CAlnException::eInvalidDenseg);
    EXPECT_EQ(AlnFailure([&] { over.GetColumnVector(row, 0); }), CAlnException::eInvalidDenseg);
    // The refusal concerns row 1 alone; q has enough residues and can still be read.
    EXPECT_EQ(over.GetWholeAlnSeqString(0, row), "MKTAYIAK");
}
