/*
 * Models a mix as blocks of equal length across rows. A segment stores no start positions itself:
 * for each row it holds an iterator into that row's start map, and the entry found there points
 * back to the segment.
 */
#ifndef OBJTOOLS_ALNMGR___ALNSEGMENTS__HPP
#define OBJTOOLS_ALNMGR___ALNSEGMENTS__HPP

/// @file alnsegments.hpp
/// The segments of an alignment mix and their ordering into columns.

#include <objtools/alnmgr/alnmatch.hpp>

#include <list>
#include <map>

namespace vorn {
namespace objects {

class CAlnMixSegment : public CObject
{
public:
    // Orders rows by m_SeqOrder, then m_RowDepth, so (0, 1) comes before (1, 0). Rows equal in
    // both count as one key, and neither number may change while the row is in a map.
    struct SSeqComp {
        bool operator()(const CAlnMixSeq* a, const CAlnMixSeq* b) const
        {
            if (a->m_SeqOrder != b->m_SeqOrder) {
                return a->m_SeqOrder < b->m_SeqOrder;
            }
            return a->m_RowDepth < b->m_RowDepth;
        }
    };
    typedef std::map<CAlnMixSeq*, TSeqStarts::iterator, SSeqComp> TStartIterators;

    CAlnMixSegment(void) : m_Length(0), m_InputNo(0) {}

    /// Throws when the row's entry does not name this segment.
    void StartItsConsistencyCheck(const CAlnMixSeq& row, const TSeqPos& start,
                                  size_t match_idx) const;

    TSeqPos         m_Length;
    // Map iterators survive other insertions and erasures, but erasing the row's own entry leaves
    // this one dangling.
    TStartIterators m_RowStarts;
    unsigned int    m_InputNo;
};

class CAlnMixSegments : public CObject
{
public:
    typedef std::list<CRef<CAlnMixSegment>> TSegments;
    typedef CAlnMixMatches::TScoreFunc TScoreFunc;

    CAlnMixSegments(CRef<CAlnMixSequences>& sequences, TScoreFunc score_func);

    void Build(bool joinGapSegs = false, bool fewestGaps = false, bool dropEndGaps = false);
    void FillUnalignedRegions(void);

    TSegments                      m_SegmentList;
    CRef<CAlnMixSequences>         m_Sequences;
    // Members initialise in declaration order, so m_Sequences has to stay above any reference
    // bound through it.
    CAlnMixSequences::TSeqs&       m_OutRows;
    std::list<CRef<CAlnMixSeq>>&   m_MadeRows;
    TScoreFunc                     m_ScoreFunc;

private:
    void x_ConsolidateGaps(TSegments& gapped_segs);
    void x_MinimizeGaps(TSegments& gapped_segs);
};

} // namespace objects
} // namespace vorn

#endif
