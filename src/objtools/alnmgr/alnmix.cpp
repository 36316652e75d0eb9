// The mixer: takes the inputs in, widens them for translation, and drives
// the sequences, matches and merger of the mix.

#include <objtools/alnmgr/alnmix.hpp>
#include <objtools/alnmgr/alnvec.hpp>
#include <objects/seqalign/Seq_align_set.hpp>

namespace vorn {
namespace objects {

// Gathers input alignments, reduces them to Dense-segs and drives their merge. Each Dense-seg goes
// first to the sequences, which resolve its rows, and then to the matches; Merge sorts the
// matches, and the sequences if asked, before running the merger that the result getters read
// from. Inputs accumulate across Add calls: adding one resets the merger but keeps the sequences
// and matches gathered before.
CAlnMix::CAlnMix(void) : m_ScoreFunc(0), m_LastAddFlags(0)
{
    x_Init();
}

// A null score_func falls back to CAlnVec::CalculateScore, so a mix built with a scope scores its
// input even without fCalculateScore.
CAlnMix::CAlnMix(CScope& scope, TScoreFunc score_func)
    : m_Scope(&scope), m_ScoreFunc(score_func ? score_func
                             : static_cast<TScoreFunc>(&CAlnVec::CalculateScore)),
      m_LastAddFlags(0)
{
    x_Init();
}

CAlnMix::~CAlnMix(void)
{
}

// The order matters: the match set is built on the sequences, and the merger on the match set.
void CAlnMix::x_Init(void)
{
    m_Sequences.Reset(m_Scope ? new CAlnMixSequences(*m_Scope) : new CAlnMixSequences);
    m_MatchSet.Reset(new CAlnMixMatches(m_Sequences, m_ScoreFunc));
    m_Merger.Reset(new CAlnMixMerger(m_MatchSet, m_ScoreFunc));
}

void CAlnMix::x_Reset(void)
{
    m_Merger->Reset();
}

void CAlnMix::Add(const CSeq_align& aln, TAddFlags flags)
{
    // Duplicates are told by address, not by content. The stored reference keeps the object alive,
    // so its address cannot come back as a different alignment.
    if ( !m_AlignSeen.emplace(&aln, CConstRef<CSeq_align>(&aln)).second ) {
        return;
    }
    m_AlignInputs.emplace_back(&aln);
    const CSeq_align::TSegs& segs = aln.GetSegs();
    if (segs.IsDenseg()) {
        Add(segs.GetDenseg(), flags);
    } else if (segs.IsStd()) {
        // ChooseSeqId resolves ids through the scope, so this object is offered as the id chooser
        // only when there is one.
        CRef<CSeq_align> converted = aln.CreateDensegFromStdseg(m_Scope ? this : 0);
        Add(*converted, flags);
    } else if (segs.IsDisc()) {
        for (const CRef<CSeq_align>& sub : segs.GetDisc().Get()) {
            Add(*sub, flags);
        }
    }
}

void CAlnMix::Add(const CDense_seg& ds, TAddFlags flags)
{
    if (m_DensegSeen.count(&ds)) {
        return;
    }
    x_Reset();
    CConstRef<CDense_seg> input(&ds);
    // Widths already present win over the flag; the input is then used as it stands.
    if ((flags & fForceTranslation)  &&  !ds.IsSetWidths()) {
        if ( !m_Scope ) {
            VORN_THROW(CAlnException, eMergeFailure,
                       "CAlnMix::Add(): Cannot force translation for Dense_seg " +
                       std::to_string(m_DensegInputs.size() + 1) +
                       ". Neither CDense_seg::m_Widths are supplied, "
                       "nor OM is used to identify molecule type.");
        }
        input = x_ExtendDSWithWidths(ds);
    }
    // The counted reference keeps a widened copy alive after this call; the sequences file its
    // rows under its address.
    m_DensegInputs.push_back(input);
    if ((flags & fCalculateScore)  &&  !m_ScoreFunc) {
        m_ScoreFunc = static_cast<TScoreFunc>(&CAlnVec::CalculateScore);
        m_MatchSet->m_ScoreFunc = m_ScoreFunc;
    }
    if ( !m_Scope  &&  m_ScoreFunc ) {
        VORN_THROW(CAlnException, eMergeFailure,
                   "CAlnMix::Add(): Score calculation requested without providing a scope "
                   "in the CAlnMix constructor.");
    }
    m_LastAddFlags = flags;
    // Keyed by the caller's object rather than the widened copy, so adding the same Dense-seg
    // again is recognized.
    m_DensegSeen.emplace(&ds, CConstRef<CDense_seg>(&ds));
    // Sequences go first because they check the shape of the Dense-seg, whose vectors the matches
    // then walk by dim and numseg.
    m_Sequences->Add(*input, flags);
    m_MatchSet->Add(*input, flags);
}

// Works on a copy, leaving the caller's Dense-seg untouched. Nucleotide rows get width 3 and
// lengths counted in codons, so lens 30 and 12 become 10 and 4; protein rows get width 1 and keep
// their lengths. Starts stay in residues in both cases.
CRef<CDense_seg> CAlnMix::x_ExtendDSWithWidths(const CDense_seg& ds)
{
    if (ds.IsSetWidths()) {
        VORN_THROW(CAlnException, eMergeFailure,
                   "CAlnMix::x_ExtendDSWithWidths(): "
                   "Widths already exist for the input alignment");
    }
    bool protein = false, nucleotide = false;
    for (const CRef<CSeq_id>& id : ds.GetIds()) {
        CRef<CAlnMixSeq> seq;
        // Also registers the sequence if it is new; the later Add then finds the same entry.
        m_Sequences->x_IdentifyAlnMixSeq(seq, *id);
        (seq->m_IsProtein ? protein : nucleotide) = true;
    }
    if (protein  &&  nucleotide) {
        VORN_THROW(CAlnException, eMergeFailure,
                   "CAlnMix::x_ExtendDSWithWidths(): Incorrect input Dense-seg: "
                   "Contains both AAs and NAs but widths do not exist!");
    }
    CRef<CDense_seg> copy(new CDense_seg);
    copy->Assign(ds);
    if (nucleotide) {
        CDense_seg::TLens& lens = copy->SetLens();
        for (size_t s = 0;  s < lens.size();  ++s) {
            if (lens[s] % 3 != 0) {
                VORN_THROW(CAlnException, eMergeFailure,
                           "CAlnMix::x_ExtendDSWithWidths(): Length of segment " +
                           std::to_string(s) + " is not divisible by 3.");
            }
            lens[s] /= 3;
        }
    }
    copy->SetWidths().assign(ds.GetIds().size(), nucleotide ? 3 : 1);
    return copy;
}

void CAlnMix::Merge(TMergeFlags flags)
{
    x_ReportTaskName("Sorting");
    // The sort works in place, so without fSortSeqs the sequences keep the order of adding or of
    // an earlier Merge.
    if (flags & CAlnMixMerger::fSortSeqs) {
        if (flags & CAlnMixMerger::fSortByChainScore) {
            m_Sequences->SortByChainScore();
        } else {
            m_Sequences->SortByScore();
        }
    }
    if (flags & CAlnMixMerger::fSortByChainScore) {
        m_MatchSet->SortByChainScore();
    } else {
        m_MatchSet->SortByScore();
    }
    x_ReportTaskName("Merging");
    m_Merger->SetProgressSink(GetProgressSink());
    m_Merger->Merge(flags);
}

const CDense_seg& CAlnMix::GetDenseg(void) const
{
    return m_Merger->GetDenseg();
}

const CSeq_align& CAlnMix::GetSeqAlign(void) const
{
    return m_Merger->GetSeqAlign();
}

void CAlnMix::ChooseSeqId(CSeq_id& id1, const CSeq_id& id2)
{
    CRef<CAlnMixSeq> seq1, seq2;
    m_Sequences->x_IdentifyAlnMixSeq(seq1, id1);
    m_Sequences->x_IdentifyAlnMixSeq(seq2, id2);
    // Comparing addresses is enough: each m_Handle points at a map key, and there is one key per
    // bioseq.
    if (seq1->m_Handle != seq2->m_Handle) {
        VORN_THROW(CAlnException, eInvalidSeqId,
                   "CAlnMix::ChooseSeqId(CSeq_id& id1, const CSeq_id& id2): Seq-ids: " +
                   id1.AsFastaString() + " and " + id2.AsFastaString() +
                   " do not resolve to the same bioseq handle, but are used on the same "
                   "'row' in different segments. This is legally allowed in a Std-seg, "
                   "but conversion to Dense-seg cannot be performed.");
    }
    // Ranked through copies: id1 may not be held by a counted reference.
    CRef<CSeq_id> ref1(new CSeq_id), ref2(new CSeq_id);
    ref1->Assign(id1);
    ref2->Assign(id2);
    // A lower rank is better; on a tie id1 keeps its value.
    if (CSeq_id::BestRank(ref2) < CSeq_id::BestRank(ref1)) {
        id1.Reset();
        id1.Assign(id2);
    }
}

} // namespace objects
} // namespace vorn
