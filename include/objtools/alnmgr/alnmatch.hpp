#ifndef OBJTOOLS_ALNMGR___ALNMATCH__HPP
#define OBJTOOLS_ALNMGR___ALNMATCH__HPP

/// @file alnmatch.hpp
/// The pairwise matches an alignment mix is merged from.

#include <objtools/alnmgr/alnseq.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CAlnMixMatch : public CObject
{
public:
    CAlnMixMatch(void)
        : m_Score(0), m_ChainScore(0), m_Seq1(0), m_Seq2(0), m_Start1(0), m_Start2(0),
          m_Length(0), m_OppositeStrands(false), m_InputNo(0), m_AddNo(0), m_AddSeq1(0),
          m_AddSeq2(0), m_AddStart1(0), m_AddStart2(0), m_AddLength(0)
    {}

    int                          m_Score;
    int                          m_ChainScore;
    CAlnMixSeq*                  m_Seq1;
    CAlnMixSeq*                  m_Seq2;
    TSeqPos                      m_Start1;
    TSeqPos                      m_Start2;
    TSeqPos                      m_Length;
    bool                         m_OppositeStrands;
    int                          m_InputNo;
    CAlnMixSeq::TMatchList::iterator m_QueuePos1;
    CAlnMixSeq::TMatchList::iterator m_QueuePos2;

    // As made, before a merge swapped, trimmed or moved it.
    size_t      m_AddNo;
    CAlnMixSeq* m_AddSeq1;
    CAlnMixSeq* m_AddSeq2;
    TSeqPos     m_AddStart1;
    TSeqPos     m_AddStart2;
    TSeqPos     m_AddLength;
};

class CAlnMixMatches : public CObject
{
public:
    typedef CAlnMixSequences::TAddFlags TAddFlags;
    /// Score of two residue strings: residues 1 and 2, whether each is a
    /// protein, and their genetic codes.
    typedef int (*TScoreFunc)(const std::string&, const std::string&, bool, bool, int, int);
    typedef std::vector<CRef<CAlnMixMatch>> TMatches;

    CAlnMixMatches(CRef<CAlnMixSequences>& sequences, TScoreFunc score_func);

    /// Follows CAlnMixSequences::Add of the same Dense-seg.
    void Add(const CDense_seg& ds, TAddFlags flags = 0);

    void SortByScore(void);
    void SortByChainScore(void);

    size_t                   m_InputTotal;
    TMatches                 m_AllMatches;
    CRef<CAlnMixSequences>   m_Sequences;
    CAlnMixSequences::TSeqs& m_Seqs;
    TScoreFunc               m_ScoreFunc;
    TAddFlags                m_LastAddFlags;
    bool&                    m_HasProtein;
    bool&                    m_HasNucleotide;
};

} // namespace objects
} // namespace vorn

#endif
