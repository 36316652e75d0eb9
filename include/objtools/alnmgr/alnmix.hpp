/*
 * Takes in Seq-aligns and Dense-segs that share sequences and gives the merged alignment back in
 * either form. The work is passed down a chain: a match set is constructed on a sequence set, and
 * a merger on that match set. Alignments are added first, then merged, and the result is read
 * last.
 */
#ifndef OBJTOOLS_ALNMGR___ALNMIX__HPP
#define OBJTOOLS_ALNMGR___ALNMIX__HPP

/// @file alnmix.hpp
/// Merging of several alignments that share sequences into one.

#include <objtools/alnmgr/alnmerger.hpp>
#include <objtools/alnmgr/task_progress.hpp>
#include <objmgr/scope.hpp>
#include <objects/seqalign/Seq_align.hpp>

#include <map>
#include <vector>

namespace vorn {
namespace objects {

class CAlnMix : public CSeq_align::SSeqIdChooser, public CTaskProgressReporter
{
public:
    typedef CAlnMixSequences::TAddFlags TAddFlags;
    enum EAddFlags {
        fCalculateScore   = 0x1,
        fForceTranslation = 0x2,
        fKeepInputRows    = 0x4
    };
    typedef CAlnMixMerger::TMergeFlags TMergeFlags;
    typedef CAlnMixMatches::TScoreFunc TScoreFunc;

    CAlnMix(void);
    /// A null callback scores with the alignment vector's CalculateScore.
    CAlnMix(CScope& scope, TScoreFunc score_func = 0);
    ~CAlnMix(void) override;

    void Add(const CSeq_align& aln, TAddFlags flags = 0);
    void Add(const CDense_seg& ds, TAddFlags flags = 0);
    void Merge(TMergeFlags flags = 0);

    const CDense_seg& GetDenseg(void) const;
    const CSeq_align& GetSeqAlign(void) const;

    void ChooseSeqId(CSeq_id& id1, const CSeq_id& id2) override;

    CRef<CDense_seg> x_ExtendDSWithWidths(const CDense_seg& ds);

private:
    void x_Init(void);
    void x_Reset(void);

    CRef<CScope>                               m_Scope;
    TScoreFunc                                 m_ScoreFunc;
    std::vector<CConstRef<CDense_seg>>         m_DensegInputs;
    std::vector<CConstRef<CSeq_align>>         m_AlignInputs;
    // Keys here and in the next map are bare addresses, which keep nothing alive. A key identifies
    // an input only while that object exists, since a later one may get the same address.
    std::map<const void*, CConstRef<CDense_seg>> m_DensegSeen;
    std::map<const void*, CConstRef<CSeq_align>> m_AlignSeen;
    TAddFlags                                  m_LastAddFlags;
    // The match set and the merger hold C++ references, which cannot be rebound, so a new sequence
    // set needs a new match set and then a new merger.
    CRef<CAlnMixSequences>                     m_Sequences;
    CRef<CAlnMixMatches>                       m_MatchSet;
    CRef<CAlnMixMerger>                        m_Merger;
};

} // namespace objects
} // namespace vorn

#endif
