// The feature tree: parents by cross-reference and by the best overlap
// of the subtype one step up the chain, genes inherited or found by
// overlap, each assigned lazily for the features added since the last pass.

#include <objmgr/util/feature.hpp>
#include <objmgr/impl/handle_range_map.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <serial/objostr.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <sstream>

namespace vorn {
namespace objects {
namespace feature {

typedef CSeqFeatData::ESubtype TSubtype;
typedef CFeatTree::CFeatInfo CFeatInfo;

namespace {

const TSubtype kNoType = CSeqFeatData::eSubtype_bad;
const TSubtype kGene = CSeqFeatData::eSubtype_gene;
const TSubtype kCds = CSeqFeatData::eSubtype_cdregion;
const TSubtype kMrna = CSeqFeatData::eSubtype_mRNA;

/// The order of handles: by annotation, then by feature index.
bool s_HandleLess(const CSeq_feat_Handle& a, const CSeq_feat_Handle& b)
{
    const CSeq_annot_Info* ia = a.GetAnnot() ? &a.GetAnnot().x_GetInfo() : nullptr;
    const CSeq_annot_Info* ib = b.GetAnnot() ? &b.GetAnnot().x_GetInfo() : nullptr;
    if (ia != ib) {
        // Unrelated pointers have a dependable order only through std::less. The order follows
        // addresses, so it holds within one run but need not repeat in the next.
        return std::less<const CSeq_annot_Info*>()(ia, ib);
    }
    const unsigned kIndexBits = 0x7fffffffu;
    return (unsigned(a.x_GetFeatSlot()) & kIndexBits) < (unsigned(b.x_GetFeatSlot()) & kIndexBits);
}

TSubtype s_Subtype(const CMappedFeat& feat)
{
    return TSubtype(feat.GetFeatSubtype());
}

// Defines one step up the chain. Subtypes without a case of their own go to the gene, a gene goes
// to the operon, and kNoType ends the chain. Only a protein feature is tied to its parent by
// product, because it lies on the sequence that the coding region produces.
TSubtype s_FirstParentType(TSubtype subtype, bool* by_product = nullptr)
{
    bool product = false;
    TSubtype parent = kGene;
    switch (subtype) {
    case CSeqFeatData::eSubtype_bad:
    case CSeqFeatData::eSubtype_gap:
    case CSeqFeatData::eSubtype_operon:
    case CSeqFeatData::eSubtype_max:
        parent = kNoType;
        break;
    case CSeqFeatData::eSubtype_gene:
        parent = CSeqFeatData::eSubtype_operon;
        break;
    case CSeqFeatData::eSubtype_cdregion:
        parent = kMrna;
        break;
    case CSeqFeatData::eSubtype_prot:
        parent = kCds;
        product = true;
        break;
    case CSeqFeatData::eSubtype_mat_peptide_nt:
    case CSeqFeatData::eSubtype_sig_peptide_nt:
        parent = CSeqFeatData::eSubtype_prot;
        break;
    case CSeqFeatData::eSubtype_ncRNA:
        parent = CSeqFeatData::eSubtype_pre_RNA;
        break;
    default:
        break;
    }
    if (by_product) {
        *by_product = product;
    }
    return parent;
}

/// The number of subtypes from this one up the first parents; 0 for none.
int s_Depth(TSubtype subtype)
{
    if (subtype == kNoType) {
        return 0;
    }
    // Counts the steps on the way up: operon 1, gene 2, mRNA 3, coding region 4, protein 5.
    // x_LookupParentByRef compares these depths to tell whether a reference points up the chain.
    // The loop ends only because the first parents form no ring, which a new case must respect.
    int depth = 1;
    for (TSubtype t = s_FirstParentType(subtype); t != kNoType; t = s_FirstParentType(t)) {
        ++depth;
    }
    return depth;
}

// Follows STypeLink and not the bare first parents, so the answer matches the steps the tree
// really takes. A coding region reaches the gene after its two mRNA steps; a protein feature stops
// at the coding region and does not.
bool s_ReachesGene(TSubtype subtype)
{
    for (STypeLink link(subtype); link; link.Next()) {
        if (link.m_ParentType == kGene) {
            return true;
        }
    }
    return false;
}

// kInvalidSeqPos stands for "not circular" and also for a sequence that could not be found. The
// overlap tests receive this value as it is.
TSeqPos s_CircularLength(const CBioseq_Handle& bsh)
{
    if (bsh && bsh.IsSetInst_Topology() &&
        bsh.GetInst_Topology() == CSeq_inst::eTopology_circular) {
        return bsh.GetBioseqLength();
    }
    return kInvalidSeqPos;
}

// The qualifiers that tie transcripts and coding regions together, in the
// order in which a match ranks them.
const char* const kMatchQuals[] = {"transcript_id", "orig_transcript_id", "orig_protein_id"};
const size_t kMatchQualCount = sizeof(kMatchQuals) / sizeof(kMatchQuals[0]);

// Evaluated once per feature when it joins the tree. A true result also promises that the
// qualifier list is set, which s_MatchQualValues relies on when it reads the list without a check.
// Table SNPs are turned away before their Seq-feat is asked for.
bool s_CanMatchByQual(const CMappedFeat& feat)
{
    if (feat.IsTableSNP()) {
        return false;
    }
    switch (feat.GetFeatSubtype()) {
    case CSeqFeatData::eSubtype_cdregion:
    case CSeqFeatData::eSubtype_mRNA:
    case CSeqFeatData::eSubtype_C_region:
    case CSeqFeatData::eSubtype_D_segment:
    case CSeqFeatData::eSubtype_J_segment:
    case CSeqFeatData::eSubtype_V_segment:
        break;
    default:
        return false;
    }
    CConstRef<CSeq_feat> sf = feat.GetSeq_feat();
    if (!sf->IsSetQual()) {
        return false;
    }
    for (const CRef<CVb_qual>& qual : sf->GetQual()) {
        if (qual->IsSetQual() && qual->IsSetVal()) {
            for (const char* name : kMatchQuals) {
                if (qual->GetQual() == name) {
                    return true;
                }
            }
        }
    }
    return false;
}

/// The last value of each matching qualifier, null when absent.
void s_MatchQualValues(const CMappedFeat& feat, const std::string* values[kMatchQualCount])
{
    // The pointers refer to strings inside the feature, so they are good only while the feature
    // lives. Slots are cleared first because a feature may carry just one of the names.
    std::fill(values, values + kMatchQualCount, nullptr);
    CConstRef<CSeq_feat> sf = feat.GetSeq_feat();
    for (const CRef<CVb_qual>& qual : sf->GetQual()) {
        if (!qual->IsSetQual() || !qual->IsSetVal()) {
            continue;
        }
        for (size_t i = 0; i < kMatchQualCount; ++i) {
            if (qual->GetQual() == kMatchQuals[i]) {
                values[i] = &qual->GetVal();
            }
        }
    }
}

// Gives 0 when the two features share no value and a positive number when they do.
// SBestParentMatch compares this number before the overlap, so a shared qualifier outranks any
// closer overlap without one.
int s_QualQuality(const CFeatInfo& child, const CFeatInfo& parent)
{
    if (!child.m_CanMatchByQual || !parent.m_CanMatchByQual) {
        return 0;
    }
    const std::string* cv[kMatchQualCount];
    const std::string* pv[kMatchQualCount];
    s_MatchQualValues(child.m_Feat, cv);
    s_MatchQualValues(parent.m_Feat, pv);
    for (size_t i = 0; i < kMatchQualCount; ++i) {
        // Values are compared under the same name only: a transcript_id equal to the other
        // feature's orig_transcript_id is no match.
        if (cv[i] && pv[i] && *cv[i] == *pv[i]) {
            return int(i + 1);
        }
    }
    return 0;
}

// The best parent seen so far for one child. The starting quality is the lowest an Int1 can hold,
// so the first real offer wins even with the reduced quality of -1 that a change of strand can
// give.
struct SBestParentMatch
{
    Int1       m_Quality = std::numeric_limits<Int1>::min();
    Int8       m_Value = std::numeric_limits<Int8>::max();
    CFeatInfo* m_Parent = nullptr;

    /// An equal candidate never replaces the one held.
    void Offer(int quality, Int8 value, CFeatInfo* parent)
    {
        // Quality decides first and the smaller overlap value breaks a tie. With quality 0 and
        // value 50 held, an offer of 1 and 900 takes over, while one of -1 and 0 is refused.
        if (quality > m_Quality || (quality == m_Quality && value < m_Value)) {
            m_Quality = Int1(quality);
            m_Value = value;
            m_Parent = parent;
        }
    }
    void Offer(const SBestParentMatch& other)
    {
        if (other.m_Parent) {
            Offer(other.m_Quality, other.m_Value, other.m_Parent);
        }
    }
};

// One feature's range on one sequence, used for parents and children alike. A feature on several
// sequences has several entries that share its info and, for a child, its result slot.
struct SFeatRangeEntry
{
    CSeq_id_Handle          m_Id;
    CRange<TSeqPos>         m_Range;
    CFeatInfo*              m_Info;
    // Set for parents during the scan: the smallest start among this entry and the later ones on
    // the same sequence.
    TSeqPos                 m_MinFrom;
    // Points to the child's slot in the caller's list of matches, so that list must not be resized
    // during the scan. It is null for parent entries.
    SBestParentMatch*       m_Best;
};

typedef std::vector<SFeatRangeEntry> TRangeEntries;
typedef std::vector<SBestParentMatch> TBestMatches;

// Sorting by end lets the scan drop parents that finish before the current child starts. Since
// later children start no earlier, a dropped parent is never needed again.
bool s_ParentEntryLess(const SFeatRangeEntry& a, const SFeatRangeEntry& b)
{
    if (a.m_Id != b.m_Id) {
        return a.m_Id < b.m_Id;
    }
    if (a.m_Range.GetToOpen() != b.m_Range.GetToOpen()) {
        return a.m_Range.GetToOpen() < b.m_Range.GetToOpen();
    }
    return a.m_Range.GetFrom() < b.m_Range.GetFrom();
}

// Sorting by start is what allows the first candidate parent to move forward only. The id comes
// first in both orders, so that the two lists can be merged sequence by sequence.
bool s_ChildEntryLess(const SFeatRangeEntry& a, const SFeatRangeEntry& b)
{
    if (a.m_Id != b.m_Id) {
        return a.m_Id < b.m_Id;
    }
    if (a.m_Range.GetFrom() != b.m_Range.GetFrom()) {
        return a.m_Range.GetFrom() < b.m_Range.GetFrom();
    }
    return a.m_Range.GetToOpen() < b.m_Range.GetToOpen();
}

/// The tree features of one subtype, by location or by product.
class CFeatTreeParentTypeIndex : public CObject
{
public:
    CFeatTreeParentTypeIndex(int subtype, bool by_product)
        : m_Subtype(subtype), m_ByProduct(by_product), m_IndexedCount(0) {}

    TRangeEntries& GetIndex(CFeatTreeIndex& index, const std::vector<CFeatInfo*>& infos);

private:
    int           m_Subtype;
    bool          m_ByProduct;
    size_t        m_IndexedCount;
    TRangeEntries m_Entries;
};

} // namespace

// Keeps the sorted parent ranges between passes, one list for each pair of subtype and way of
// linking, along with the ids already resolved. Entries point at the tree's own feature records,
// so the tree discards this object when it is assigned anew.
class CFeatTreeIndex : public CObject
{
public:
    TRangeEntries& GetRangeIndex(TSubtype subtype, bool by_product,
                                       const std::vector<CFeatInfo*>& infos)
    {
        // Location and product lists are separate because the same coding region has a range on
        // the genome and another on its protein.
        CRef<CFeatTreeParentTypeIndex>& index = m_Index[std::make_pair(int(subtype), by_product)];
        if (!index) {
            index.Reset(new CFeatTreeParentTypeIndex(subtype, by_product));
        }
        return index->GetIndex(*this, infos);
    }

    /// One id per sequence, so that features on synonyms meet.
    const CSeq_id_Handle& GetCanonicalId(const CSeq_id_Handle& id, CScope& scope)
    {
        // Resolving an id goes through the scope, so each answer is kept. An id that has no
        // canonical form stands for itself, which still lets features with that same id meet.
        auto it = m_Ids.find(id);
        if (it == m_Ids.end()) {
            CSeq_id_Handle canonical = sequence::GetId(id, scope, sequence::eGetId_Canonical);
            it = m_Ids.emplace(id, canonical ? canonical : id).first;
        }
        return it->second;
    }

private:
    std::map<std::pair<int, bool>, CRef<CFeatTreeParentTypeIndex>> m_Index;
    std::map<CSeq_id_Handle, CSeq_id_Handle> m_Ids;
};

namespace {

/// One entry per sequence of a location on several.
void s_AddSplitRanges(CFeatTreeIndex& index, CFeatInfo& info, SBestParentMatch* best,
                      const CSeq_loc& loc, TRangeEntries& entries)
{
    // The mark tells the scan that this feature can meet another one on more than one sequence.
    // Each entry spans everything the location covers on its sequence, gaps included; the exact
    // overlap is measured later.
    info.m_MultiId = true;
    CHandleRangeMap rmap;
    rmap.AddLocation(loc);
    for (const auto& it : rmap) {
        entries.push_back({index.GetCanonicalId(it.first, info.m_Feat.GetScope()),
                           it.second.GetOverlappingRange(), &info, 0, best});
    }
}

TRangeEntries& CFeatTreeParentTypeIndex::GetIndex(CFeatTreeIndex& index,
                                                        const std::vector<CFeatInfo*>& infos)
{
    // The list of features only grows between calls, so a count is enough to know what has been
    // indexed. Features beyond it are added and the old entries are kept.
    if (m_IndexedCount == infos.size()) {
        return m_Entries;
    }
    for (size_t i = m_IndexedCount; i < infos.size(); ++i) {
        CFeatInfo& info = *infos[i];
        const CMappedFeat& feat = info.m_Feat;
        if (feat.GetFeatSubtype() != m_Subtype) {
            continue;
        }
        CSeq_id_Handle id;
        CRange<TSeqPos> range;
        const CSeq_loc* loc;
        if (m_ByProduct) {
            // Without a product there is nothing to place in a product list. Table SNPs are tested
            // first, before their Seq-feat is asked for.
            if (feat.IsTableSNP() || !feat.GetSeq_feat()->IsSetProduct()) {
                continue;
            }
            id = feat.GetProductId();
            range = feat.GetProductTotalRange();
            loc = &feat.GetProduct();
        }
        else {
            id = feat.GetLocationId();
            range = feat.GetRange();
            loc = &feat.GetLocation();
        }
        // A location on more than one sequence has no single id and is broken up into one entry
        // per sequence.
        if (!id) {
            s_AddSplitRanges(index, info, nullptr, *loc, m_Entries);
        }
        else {
            m_Entries.push_back({index.GetCanonicalId(id, feat.GetScope()), range, &info, 0,
                                 nullptr});
        }
    }
    // New entries were appended at the end, so the whole list is sorted again. The count is
    // updated after that and the next call can return at once.
    std::sort(m_Entries.begin(), m_Entries.end(), s_ParentEntryLess);
    m_IndexedCount = infos.size();
    return m_Entries;
}

// Says whether a failed overlap test may be repeated with the child moved to the parent's strand.
enum EStrandRule {
    eStrand_None,
    eStrand_MixedOnly,   ///< retried only for a child on both strands
    eStrand_Forced
};

struct SOverlapRule
{
    sequence::EOverlapType m_Test;
    EStrandRule            m_Strand;
};

SOverlapRule s_OverlapRule(const STypeLink& link, const CFeatInfo& child,
                           CFeatTree::ESNPStrandMode snp_mode)
{
    // A coding region must fit the intervals of its transcript and not just its extent, or it
    // could be placed under a splice variant whose exons differ.
    if (link.m_StartType == kCds && link.m_CurrentType == kCds && link.m_ParentType == kMrna) {
        return {sequence::eOverlapSecondIntervals, eStrand_None};
    }
    if (link.m_ParentType != kGene) {
        return {sequence::eOverlapSecondWithin, eStrand_None};
    }
    const CMappedFeat& feat = child.m_Feat;
    // In this mode a variation may belong to a gene on either strand, so a failed test is repeated
    // on the gene's strand.
    if (link.m_StartType == CSeqFeatData::eSubtype_variation &&
        snp_mode == CFeatTree::eSNPStrandMode_either) {
        return {sequence::eOverlapSecondSubset, eStrand_Forced};
    }
    // A trans-spliced feature can have pieces on both strands, which no gene on one strand would
    // contain. Only such a mixed location gets the second test; the same exception text on a
    // single-strand feature changes nothing.
    if (!feat.IsTableSNP() && feat.IsSetExcept_text() &&
        feat.GetExcept_text().find("trans-splicing") != std::string::npos) {
        return {sequence::eOverlapSecondSubset, eStrand_MixedOnly};
    }
    return {sequence::eOverlapSecondSubset, eStrand_None};
}

/// Offers every parent entry whose range meets a child's to the child's
/// slot; parents sorted by end and children by start, so the scan of one
/// child stops at the first parent starting at or past its end.
void s_CollectBestParents(CFeatTreeIndex& index, const std::vector<CFeatInfo*>& children,
                          TBestMatches& bests, const STypeLink& link,
                          TRangeEntries& parents, bool check_genes,
                          CFeatTree::ESNPStrandMode snp_mode)
{
    // Every child gets a fresh slot at its own index, so callers can read the matches in parallel
    // with the list they passed. A slot whose parent stays null means that nothing fitted.
    bests.assign(children.size(), SBestParentMatch());
    TRangeEntries child_entries;
    child_entries.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        CFeatInfo& child = *children[i];
        CSeq_id_Handle id = child.m_Feat.GetLocationId();
        if (id) {
            child_entries.push_back({index.GetCanonicalId(id, child.m_Feat.GetScope()),
                                     child.m_Feat.GetRange(), &child, 0, &bests[i]});
        }
        else {
            s_AddSplitRanges(index, child, &bests[i], child.m_Feat.GetLocation(), child_entries);
        }
    }
    std::sort(child_entries.begin(), child_entries.end(), s_ChildEntryLess);

    // Two features that both lie on several sequences can meet on more than one of them. The pair
    // is measured over the complete locations, so one test is enough.
    std::set<std::pair<const CFeatInfo*, const CFeatInfo*>> multi_pairs;
    auto pi = parents.begin();
    auto ci = child_entries.begin();
    while (pi != parents.end() && ci != child_entries.end()) {
        // Both lists are ordered by id, so the smaller id has no partner in the other list and is
        // passed over. Work is done only on sequences that carry parents as well as children.
        if (pi->m_Id < ci->m_Id) {
            ++pi;
            continue;
        }
        if (ci->m_Id < pi->m_Id) {
            ++ci;
            continue;
        }
        const CSeq_id_Handle id = pi->m_Id;
        auto pend = pi;
        while (pend != parents.end() && pend->m_Id == id) {
            ++pend;
        }
        auto cend = ci;
        while (cend != child_entries.end() && cend->m_Id == id) {
            ++cend;
        }
        const TSeqPos circular_len =
            s_CircularLength(pi->m_Info->m_Feat.GetScope().GetBioseqHandle(id));
        // Filled from the back of the group. Parents [10,20), [30,40) and [25,90) get 10, 25 and
        // 25. For a child on [5,22) the scan tests the first and stops at the second, because no
        // parent from there on starts before 22.
        TSeqPos min_from = kInvalidSeqPos;
        for (auto p = pend; p != pi;) {
            --p;
            min_from = std::min(min_from, p->m_Range.GetFrom());
            p->m_MinFrom = min_from;
        }
        auto first = pi;
        for (; ci != cend; ++ci) {
            CFeatInfo& child = *ci->m_Info;
            const CSeq_loc& child_loc = child.m_Feat.GetLocation();
            const SOverlapRule rule = s_OverlapRule(link, child, snp_mode);
            const CRange<TSeqPos>& crange = ci->m_Range;
            // Moves forward only and is shared by all children of the group. A parent that ends
            // exactly where the child starts is kept here and skipped by the overlap check below.
            while (first != pend && first->m_Range.GetToOpen() < crange.GetFrom()) {
                ++first;
            }
            CRef<CSeq_loc> restranded;
            ENa_strand restranded_to = eNa_strand_unknown;
            for (auto p = first; p != pend && p->m_MinFrom < crange.GetToOpen(); ++p) {
                // An early stop is possible only on the smallest remaining start, so parents that
                // miss the child can still turn up in between. This check skips them without the
                // costly location test.
                if (std::max(p->m_Range.GetFrom(), crange.GetFrom()) >=
                    std::min(p->m_Range.GetToOpen(), crange.GetToOpen())) {
                    continue;
                }
                CFeatInfo& parent = *p->m_Info;
                // Two features without a gene compare equal here and may still be paired. A child
                // with a gene is refused by a parent without one.
                if (check_genes && child.m_Gene != parent.m_Gene) {
                    continue;
                }
                if (child.m_MultiId && parent.m_MultiId &&
                    !multi_pairs.emplace(&child, &parent).second) {
                    continue;
                }
                // For a product link the child lies on the parent's product, so that is the
                // location to measure against; the parent's own location is on another sequence.
                const CSeq_loc& parent_loc =
                    link.m_ByProduct ? parent.m_Feat.GetProduct() : parent.m_Feat.GetLocation();
                CScope& scope = parent.m_Feat.GetScope();
                const int quality = s_QualQuality(child, parent);
                Int8 value = sequence::TestForOverlap64(parent_loc, child_loc, rule.m_Test,
                                                        circular_len, &scope);
                // A negative value means that the test failed. From zero up, smaller is better.
                if (value >= 0) {
                    ci->m_Best->Offer(quality, value, &parent);
                    continue;
                }
                // Moving a child to another strand is tried only when both features lie on one
                // sequence each.
                if (rule.m_Strand == eStrand_None || child.m_MultiId || parent.m_MultiId) {
                    continue;
                }
                ENa_strand strand = sequence::GetStrand(parent_loc, &scope);
                if (strand == eNa_strand_other) {
                    continue;
                }
                // An unset strand is read as plus. A parent on mixed strands was passed over just
                // above, as there is no single strand to move the child to.
                if (strand == eNa_strand_unknown) {
                    strand = eNa_strand_plus;
                }
                if (rule.m_Strand == eStrand_MixedOnly &&
                    sequence::GetStrand(child_loc, &scope) != eNa_strand_other) {
                    continue;
                }
                // The child's location is copied at the first parent that needs it and reused for
                // later ones. The strand is rewritten only when the next parent has a different
                // one, and the child itself is not altered.
                if (!restranded) {
                    restranded.Reset(new CSeq_loc);
                    restranded->Assign(child_loc);
                }
                if (restranded_to != strand) {
                    restranded->SetStrand(strand);
                    restranded_to = strand;
                }
                value = sequence::TestForOverlap64(parent_loc, *restranded, rule.m_Test,
                                                   circular_len, &scope);
                if (value >= 0) {
                    // The match is one step weaker than one on the child's own strand: with no
                    // shared qualifier it offers -1, so any parent that passed the first test with
                    // 0 wins, however large its value.
                    ci->m_Best->Offer(quality - 1, value, &parent);
                }
            }
        }
        // All children of this sequence are done and ci already stands at the next id, so the
        // parents move on to theirs.
        pi = pend;
    }
}

} // namespace

/////////////////////////////////////////////////////////////////////////////
// STypeLink

STypeLink::STypeLink(CSeqFeatData::ESubtype subtype, CSeqFeatData::ESubtype start)
    : m_StartType(start != kNoType ? start : subtype),
      m_CurrentType(subtype),
      m_ParentType(s_FirstParentType(subtype, &m_ByProduct))
{
}

// Moves to the next kind of parent to try. A coding region goes through mRNA by location, mRNA by
// product and then the gene. The gene always ends the walk, and so does the step that leaves a
// protein feature. Other subtypes restart from their parent with the first subtype remembered.
void STypeLink::Next(void)
{
    if (m_CurrentType == CSeqFeatData::eSubtype_prot || m_ParentType == kGene) {
        m_ParentType = kNoType;
    }
    else if (m_ParentType == kMrna) {
        if (!m_ByProduct) {
            m_ByProduct = true;
        }
        else {
            m_ByProduct = false;
            m_ParentType = kGene;
        }
    }
    else {
        *this = STypeLink(m_ParentType, m_StartType);
    }
}

// A coding region placed by location may sit under an immunoglobulin-type segment as well as under
// an mRNA. The list ends with kNoType and mRNA comes first, which matters to callers that take the
// earliest answer or keep the earlier one on a tie. Null means that m_ParentType alone applies.
const CSeqFeatData::ESubtype* STypeLink::GetMultiParentTypes(void) const
{
    static const CSeqFeatData::ESubtype kCdsParents[] = {
        kMrna, CSeqFeatData::eSubtype_C_region, CSeqFeatData::eSubtype_V_segment,
        CSeqFeatData::eSubtype_D_segment, CSeqFeatData::eSubtype_J_segment, kNoType};
    if (!m_ByProduct && m_StartType == kCds && m_CurrentType == kCds && m_ParentType == kMrna) {
        return kCdsParents;
    }
    return nullptr;
}

/////////////////////////////////////////////////////////////////////////////
// CFeatTree

const CTSE_Handle& CFeatTree::CFeatInfo::GetTSE(void) const
{
    // The root record has no feature and therefore no annotation, so asking it for its TSE is an
    // error.
    if (!m_Feat.GetAnnot()) {
        VORN_THROW(CCoreException, eNullPtr, "CFeatTree: node without a feature");
    }
    return m_Feat.GetAnnot().GetTSE_Handle();
}

bool CFeatTree::SHandleLess::operator()(const CSeq_feat_Handle& a,
                                        const CSeq_feat_Handle& b) const
{
    return s_HandleLess(a, b);
}

CFeatTree::CFeatTree(void)
{
    x_Init();
}

CFeatTree::CFeatTree(CFeat_CI it)
{
    x_Init();
    AddFeatures(it);
}

CFeatTree::CFeatTree(const CSeq_annot_Handle& annot)
{
    x_Init();
    AddFeatures(CFeat_CI(annot));
}

CFeatTree::CFeatTree(const CSeq_entry_Handle& entry)
{
    x_Init();
    AddFeatures(CFeat_CI(entry));
}

CFeatTree::CFeatTree(const CFeatTree& tree)
    : CObject()
{
    x_Init();
    *this = tree;
}

// Copies the features and the modes but not the links. Parent, child and gene pointers refer to
// records inside the other tree, so they are worked out again here at the first query.
CFeatTree& CFeatTree::operator=(const CFeatTree& tree)
{
    if (this == &tree) {
        return *this;
    }
    m_AssignedParents = 0;
    m_AssignedGenes = 0;
    m_InfoArray.clear();
    m_InfoMap.clear();
    m_RootInfo = CFeatInfo();
    m_FeatIdMode = tree.m_FeatIdMode;
    m_GeneRefMode = tree.m_GeneRefMode;
    m_GeneCheckMode = tree.m_GeneCheckMode;
    m_SNPStrandMode = tree.m_SNPStrandMode;
    m_Index.Reset();
    m_InfoArray.reserve(tree.m_InfoArray.size());
    // Follows the order of addition, so each feature gets the same index as in the source tree.
    for (const CFeatInfo* info : tree.m_InfoArray) {
        AddFeature(info->m_Feat);
    }
    return *this;
}

CFeatTree::~CFeatTree(void)
{
}

void CFeatTree::x_Init(void)
{
    m_AssignedParents = 0;
    m_AssignedGenes = 0;
    m_FeatIdMode = eFeatIdMode_ranked;
    m_GeneRefMode = 1;
    m_GeneCheckMode = eGeneCheckMode_same_gene;
    m_SNPStrandMode = eSNPStrandMode_either;
}

void CFeatTree::AddFeature(const CMappedFeat& feat)
{
    if (!feat) {
        VORN_THROW(CObjMgrException, eInvalidHandle, "CFeatTree: feature is null");
    }
    // The size is taken before the lookup below can add an entry, which makes it the new feature's
    // position in m_InfoArray.
    const size_t count = m_InfoMap.size();
    CFeatInfo& info = m_InfoMap[feat];
    // A record that already has its feature was added before. The second copy is ignored and the
    // first one, with its mapping, stays.
    if (info.m_Feat) {
        return;
    }
    // The array and the links between features hold addresses of records inside the map, so the
    // map must not move its elements while it grows.
    m_InfoArray.push_back(&info);
    info.m_AddIndex = count;
    info.m_Feat = feat;
    info.m_CanMatchByQual = s_CanMatchByQual(feat);
}

void CFeatTree::AddFeatures(CFeat_CI it)
{
    for (; it; ++it) {
        AddFeature(*it);
    }
}

CFeatInfo* CFeatTree::x_FindInfo(const CSeq_feat_Handle& feat)
{
    auto it = m_InfoMap.find(feat);
    return it == m_InfoMap.end() ? nullptr : &it->second;
}

// For features that the caller must have added: a missing one throws. x_FindInfo is the quiet
// variant for references that may lead out of the tree.
CFeatInfo& CFeatTree::x_GetInfo(const CSeq_feat_Handle& feat)
{
    CFeatInfo* info = x_FindInfo(feat);
    if (!info) {
        VORN_THROW(CObjMgrException, eFindFailed, "CFeatTree: feature not found");
    }
    return *info;
}

const CMappedFeat& CFeatTree::GetMappedFeat(const CSeq_feat_Handle& feat) const
{
    auto it = m_InfoMap.find(feat);
    if (it == m_InfoMap.end()) {
        VORN_THROW(CObjMgrException, eFindFailed, "CFeatTree: feature not found");
    }
    return it->second.m_Feat;
}

// The parent takes the child at the end of its list, so children come in the order in which they
// were placed. The root state is copied from the parent and may still be unknown if the parent has
// not been placed yet.
void CFeatTree::x_SetParent(CFeatInfo& info, CFeatInfo& parent)
{
    parent.m_Children.push_back(&info);
    info.m_Parent = &parent;
    info.m_IsSetParent = true;
    info.m_IsLinkedToRoot = parent.m_IsLinkedToRoot;
}

// A top feature appears among the root's children but keeps a null m_Parent. m_IsSetParent is what
// tells it apart from a feature still waiting for its turn.
void CFeatTree::x_SetNoParent(CFeatInfo& info)
{
    m_RootInfo.m_Children.push_back(&info);
    info.m_IsSetParent = true;
    info.m_IsLinkedToRoot = 1;
}

// Finds the feature this one refers to, within the same TSE and among those in the tree, and rates
// the reference. Above 500 it points up the chain; at 500 or below it points sideways or down. A
// quality of 0 comes with a null parent.
std::pair<int, CFeatInfo*> CFeatTree::x_LookupParentByRef(CFeatInfo& info,
                                                          CSeqFeatData::ESubtype parent_type)
{
    std::pair<int, CFeatInfo*> best(0, nullptr);
    const CMappedFeat& feat = info.m_Feat;
    if (feat.IsTableSNP()) {
        return best;
    }
    CConstRef<CSeq_feat> sf = feat.GetSeq_feat();
    if (!sf->IsSetXref()) {
        return best;
    }
    const CTSE_Handle& tse = info.GetTSE();
    const TSubtype subtype = s_Subtype(feat);
    const int depth = s_Depth(subtype);
    for (const CRef<CSeqFeatXref>& xref : sf->GetXref()) {
        if (!xref->IsSetId() || !xref->GetId().IsLocal()) {
            continue;
        }
        for (const CSeq_feat_Handle& h : tse.GetFeaturesWithId(parent_type,
                                                               xref->GetId().GetLocal())) {
            CFeatInfo* parent = x_FindInfo(h);
            if (!parent) {
                continue;
            }
            const TSubtype psubtype = s_Subtype(parent->m_Feat);
            // The nearest level above wins: a coding region of depth 4 naming an mRNA of depth 3
            // scores 999, and naming a gene of depth 2 scores 998. An mRNA naming its coding
            // region scores 499, and two features of equal depth score 500. The first reference
            // wins a tie.
            int quality = 500;
            if (subtype != kNoType || psubtype != kNoType) {
                const int pdepth = s_Depth(psubtype);
                quality = depth > pdepth ? 1000 - (depth - pdepth) : 500 - (pdepth - depth);
            }
            if (quality > best.first) {
                best = std::make_pair(quality, parent);
            }
        }
    }
    // Any id reference up the chain lies above 750 and settles the matter.
    if (best.first > 750) {
        return best;
    }
    // A reference by gene data ranks at 750: below an id that points up, above one that points
    // sideways or down. It is followed only when a gene is acceptable and the feature's own chain
    // leads to one.
    if ((parent_type == kGene || parent_type == CSeqFeatData::eSubtype_any) &&
        subtype != kGene && s_ReachesGene(subtype)) {
        for (const CRef<CSeqFeatXref>& xref : sf->GetXref()) {
            if (!xref->IsSetData() || !xref->GetData().IsGene()) {
                continue;
            }
            for (const CSeq_feat_Handle& h : tse.GetGenesByRef(xref->GetData().GetGene())) {
                if (CFeatInfo* gene = x_FindInfo(h)) {
                    return std::make_pair(750, gene);
                }
            }
        }
    }
    return best;
}

// Returns true once the parent is set. On false the feature goes on to placement by overlap,
// possibly with its gene already noted.
bool CFeatTree::x_AssignParentByRef(CFeatInfo& info)
{
    std::pair<int, CFeatInfo*> ref = x_LookupParentByRef(info, CSeqFeatData::eSubtype_any);
    CFeatInfo* parent = ref.second;
    if (!parent) {
        return false;
    }
    if (ref.first <= 500) {
        // the referenced feature is not above this one in the chain
        if (m_FeatIdMode == eFeatIdMode_ranked) {
            return false;
        }
        // Guards against two features naming each other. The first of two equals becomes the child
        // of the second; when the second is handled, it finds itself to be the parent and is
        // refused.
        if (parent->m_IsSetParent && parent->m_Parent == &info) {
            return false;
        }
        // Where the other feature refers back with a better rating, its view prevails. An mRNA
        // naming its coding region has 499 against 999 for the way back, so it steps aside and
        // lets the coding region become the child.
        std::pair<int, CFeatInfo*> back =
            x_LookupParentByRef(*parent, CSeqFeatData::eSubtype_any);
        if (back.second == &info && ref.first < back.first) {
            return false;
        }
    }
    // A gene becomes the direct parent only of features whose first step leads to a gene. A coding
    // region that names its gene should still find its mRNA, and the gene noted here narrows that
    // search.
    if (s_Subtype(parent->m_Feat) == kGene) {
        if (m_GeneRefMode == 0) {
            return false;
        }
        if (s_FirstParentType(s_Subtype(info.m_Feat)) != kGene) {
            // placed by overlap, with this gene as its gene
            info.m_Gene = parent;
            return false;
        }
    }
    x_SetParent(info, *parent);
    return true;
}

void CFeatTree::x_AssignParents(void)
{
    if (m_AssignedParents >= m_InfoArray.size()) {
        return;
    }
    // one list per subtype value; a subtype is a byte at most
    std::vector<TInfoArray> by_type(256);
    // References are resolved for all new features before any overlap is tested. Earlier features
    // are not revisited: one that was put at the top stays there even if a fitting parent is added
    // later.
    for (size_t i = m_AssignedParents; i < m_InfoArray.size(); ++i) {
        CFeatInfo& info = *m_InfoArray[i];
        if (info.m_IsSetParent) {
            continue;
        }
        if (m_FeatIdMode != eFeatIdMode_none && x_AssignParentByRef(info)) {
            continue;
        }
        const TSubtype subtype = s_Subtype(info.m_Feat);
        if (!STypeLink(subtype)) {
            x_SetNoParent(info);
        }
        else {
            by_type[subtype & 0xff].push_back(&info);
        }
    }
    for (size_t t = 0; t < by_type.size(); ++t) {
        TInfoArray& features = by_type[t];
        if (features.empty()) {
            continue;
        }
        // Takes all features of one subtype up the chain together. Each step removes those it
        // could place, so a feature receives the nearest kind of parent that fits, and what
        // remains after the last step goes to the top.
        for (STypeLink link{TSubtype(t)}; link; link.Next()) {
            x_AssignParentsByOverlap(features, link);
            if (features.empty()) {
                break;
            }
        }
        for (CFeatInfo* info : features) {
            x_SetNoParent(*info);
        }
    }
    // Ranked references and overlap links climb in depth and cannot close a ring. This mode also
    // accepts references that point sideways or down, so each new feature is followed to its top.
    if (m_FeatIdMode == eFeatIdMode_all) {
        for (size_t i = m_AssignedParents; i < m_InfoArray.size(); ++i) {
            x_VerifyLinkedToRoot(*m_InfoArray[i]);
        }
    }
    // Set last on purpose: if the check above throws, the pass still counts as pending. Features
    // placed in it are skipped in a repeat because m_IsSetParent is already true.
    m_AssignedParents = m_InfoArray.size();
}

void CFeatTree::x_AssignParentsByOverlap(TInfoArray& features, const STypeLink& link)
{
    if (features.empty()) {
        return;
    }
    // At the gene step a gene found earlier is taken over directly, without measuring overlap, so
    // the parent and the assigned gene agree. Only features without one need the search below.
    if (m_GeneCheckMode == eGeneCheckMode_same_gene && link.m_ParentType == kGene) {
        bool left = false;
        for (CFeatInfo* info : features) {
            if (info->m_IsSetParent) {
                continue;
            }
            if (info->m_Gene) {
                x_SetParent(*info, *info->m_Gene);
            }
            else {
                left = true;
            }
        }
        if (!left) {
            features.clear();
            return;
        }
    }
    if (!m_Index) {
        // Created at the first overlap step, so a tree whose links all come from references never
        // builds an index.
        m_Index.Reset(new CFeatTreeIndex);
    }
    // A child on its parent's product lies on another sequence than the
    // parent's gene: comparing their genes would refuse every such link.
    const bool check_genes = m_GeneCheckMode == eGeneCheckMode_same_gene &&
                             link.m_ParentType != kNoType && link.m_ParentType != kGene &&
                             link.m_CurrentType != kGene && !link.m_ByProduct;
    TBestMatches bests;
    if (const CSeqFeatData::ESubtype* types = link.GetMultiParentTypes()) {
        bests.assign(features.size(), SBestParentMatch());
        TBestMatches type_bests;
        for (; *types != kNoType; ++types) {
            TRangeEntries& parents =
                m_Index->GetRangeIndex(*types, link.m_ByProduct, m_InfoArray);
            if (parents.empty()) {
                continue;
            }
            // The scan compares m_Gene of child and parent, so genes must be known before it
            // starts. Repeated calls return at once when no feature was added.
            if (check_genes) {
                x_AssignGenes();
            }
            s_CollectBestParents(*m_Index, features, type_bests, link, parents, check_genes,
                                 m_SNPStrandMode);
            // Merges the matches of all accepted parent types into one per child. On equal quality
            // and value the earlier type stays, so an mRNA is preferred to a segment that fits
            // just as well.
            for (size_t i = 0; i < features.size(); ++i) {
                bests[i].Offer(type_bests[i]);
            }
        }
    }
    else {
        TRangeEntries& parents =
            m_Index->GetRangeIndex(link.m_ParentType, link.m_ByProduct, m_InfoArray);
        if (parents.empty()) {
            return;
        }
        if (check_genes) {
            x_AssignGenes();
        }
        s_CollectBestParents(*m_Index, features, bests, link, parents, check_genes,
                             m_SNPStrandMode);
    }
    TInfoArray left;
    for (size_t i = 0; i < features.size(); ++i) {
        CFeatInfo& info = *features[i];
        // Features that received their gene at the top of this method are still in the list and
        // were measured again. They must be skipped, or they would be entered under a second
        // parent.
        if (info.m_IsSetParent) {
            continue;
        }
        if (bests[i].m_Parent) {
            x_SetParent(info, *bests[i].m_Parent);
        }
        else {
            left.push_back(&info);
        }
    }
    // The caller's list now holds only the features still without a parent, which is what the next
    // link works on.
    features.swap(left);
}

// Notes a gene for each new feature in order of trust: from its parent, from its own reference and
// last by overlap. It can run in the middle of parent assignment, so it uses whatever parents are
// set by then.
void CFeatTree::x_AssignGenes(void)
{
    if (m_AssignedGenes >= m_InfoArray.size()) {
        return;
    }
    for (size_t i = m_AssignedGenes; i < m_InfoArray.size(); ++i) {
        CFeatInfo& info = *m_InfoArray[i];
        if (info.m_Gene || !info.m_Parent) {
            continue;
        }
        // The gene of the parent comes before the parent itself, and a gene that is the parent
        // counts as the gene. Either is passed down to all descendants in one go.
        if (info.m_Parent->m_Gene) {
            x_SetGeneRecursive(info, *info.m_Parent->m_Gene);
        }
        else if (s_Subtype(info.m_Parent->m_Feat) == kGene) {
            x_SetGeneRecursive(info, *info.m_Parent);
        }
    }
    bool has_genes = false;
    TInfoArray features;
    for (size_t i = m_AssignedGenes; i < m_InfoArray.size(); ++i) {
        CFeatInfo& info = *m_InfoArray[i];
        const TSubtype subtype = s_Subtype(info.m_Feat);
        if (subtype == kGene) {
            has_genes = true;
            continue;
        }
        if (info.m_Gene || !STypeLink(subtype)) {
            continue;
        }
        // A feature that names its gene is settled without a search by range.
        if (m_GeneRefMode == 1) {
            if (CFeatInfo* gene = x_LookupParentByRef(info, kGene).second) {
                info.m_Gene = gene;
                continue;
            }
        }
        features.push_back(&info);
    }
    if (has_genes && !features.empty()) {
        x_AssignGenesByOverlap(features);
    }
    m_AssignedGenes = m_InfoArray.size();
}

void CFeatTree::x_AssignGenesByOverlap(TInfoArray& features)
{
    if (!m_Index) {
        m_Index.Reset(new CFeatTreeIndex);
    }
    TRangeEntries& genes = m_Index->GetRangeIndex(kGene, false, m_InfoArray);
    if (genes.empty()) {
        return;
    }
    TBestMatches bests;
    // The imp subtype serves as a plain feature whose first parent is a gene by location, which
    // gives every feature the gene test whatever its real subtype. Genes are not compared, since
    // they are just being found.
    s_CollectBestParents(*m_Index, features, bests, STypeLink(CSeqFeatData::eSubtype_imp),
                         genes, false, m_SNPStrandMode);
    for (size_t i = 0; i < features.size(); ++i) {
        if (!features[i]->m_Gene && bests[i].m_Parent) {
            features[i]->m_Gene = bests[i].m_Parent;
        }
    }
}

// Overwrites a different gene further down, so a whole branch agrees. A child that already has
// this gene is not entered, which saves a walk but also leaves its descendants as they are.
void CFeatTree::x_SetGeneRecursive(CFeatInfo& info, CFeatInfo& gene)
{
    info.m_Gene = &gene;
    for (CFeatInfo* child : info.m_Children) {
        if (child->m_Gene != &gene) {
            x_SetGeneRecursive(*child, gene);
        }
    }
}

void CFeatTree::x_VerifyLinkedToRoot(CFeatInfo& info)
{
    if (info.m_IsLinkedToRoot == 2) {
        // Standard output carries the report: the features go with the
        // failure to the diagnostic stream.
        std::ostringstream text;
        {
            std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnText, text));
            const CSeq_feat& feat = info.m_Feat.GetOriginalFeature();
            out->Write(&feat, feat.GetThisTypeInfo());
            if (info.m_Parent) {
                const CSeq_feat& parent = info.m_Parent->m_Feat.GetOriginalFeature();
                out->Write(&parent, parent.GetThisTypeInfo());
            }
        }
        ERR_POST_EX(1210, 20, "CFeatTree: cycle in xrefs to parent feature:\n" << text.str());
        VORN_THROW(CObjMgrException, eFindConflict,
                   "CFeatTree: cycle in xrefs to parent feature");
    }
    // State 2 marks the features on the way up, and meeting one again means that the links form a
    // ring. For two features that are each other's parent, the third call finds the mark of the
    // first. On success each mark turns into 1 as the calls return.
    if (info.m_Parent) {
        info.m_IsLinkedToRoot = 2;
        x_VerifyLinkedToRoot(*info.m_Parent);
        info.m_IsLinkedToRoot = 1;
    }
}

CFeatInfo* CFeatTree::x_GetParent(CFeatInfo& info)
{
    // Also while a pass is pending: after a cycle failure every parent
    // query fails again instead of walking the ring.
    if (!info.m_IsSetParent || m_AssignedParents < m_InfoArray.size()) {
        x_AssignParents();
    }
    return info.m_Parent;
}

const std::vector<CFeatInfo*>& CFeatTree::x_GetChildren(CFeatInfo& info)
{
    // Returns at once when nothing is pending. The list belongs to the record and can grow when
    // more features are added and assigned.
    x_AssignParents();
    return info.m_Children;
}

CMappedFeat CFeatTree::GetParent(const CMappedFeat& feat)
{
    CFeatInfo* parent = x_GetParent(x_GetInfo(feat));
    return parent ? parent->m_Feat : CMappedFeat();
}

// Climbs from the parent on, so a feature of the wanted type is not its own answer. Null means
// that the top was reached.
CMappedFeat CFeatTree::GetParent(const CMappedFeat& feat, CSeqFeatData_Base::E_Choice type)
{
    CMappedFeat parent = GetParent(feat);
    while (parent && parent.GetFeatType() != type) {
        parent = GetParent(parent);
    }
    return parent ? parent : CMappedFeat();
}

CMappedFeat CFeatTree::GetParent(const CMappedFeat& feat, CSeqFeatData::ESubtype subtype)
{
    CMappedFeat parent = GetParent(feat);
    while (parent && parent.GetFeatSubtype() != subtype) {
        parent = GetParent(parent);
    }
    return parent ? parent : CMappedFeat();
}

std::vector<CMappedFeat> CFeatTree::GetChildren(const CMappedFeat& feat)
{
    std::vector<CMappedFeat> children;
    GetChildrenTo(feat, children);
    return children;
}

void CFeatTree::GetChildrenTo(const CMappedFeat& feat, std::vector<CMappedFeat>& children)
{
    // The list is emptied before feat is read, so feat must not be an element of it. GetChildren
    // uses a vector of its own and has no such limit.
    children.clear();
    // A null feature asks for the top level of the tree.
    CFeatInfo& info = feat ? x_GetInfo(feat) : m_RootInfo;
    for (const CFeatInfo* child : x_GetChildren(info)) {
        children.push_back(child->m_Feat);
    }
}

// Two sources are combined. The tree parent is a gene found by climbing; the assigned one may come
// from a reference or overlap although another feature is the parent. The two narrower lookup
// types use one source each, otherwise the tree comes first and the assigned gene fills in.
CMappedFeat CFeatTree::GetBestGene(const CMappedFeat& feat, EBestGeneType lookup_type)
{
    CFeatInfo& info = x_GetInfo(feat);
    CMappedFeat gene;
    if (lookup_type != eBestGene_AssignedOnly) {
        gene = GetParent(feat, kGene);
    }
    if (!gene && lookup_type != eBestGene_TreeParent) {
        x_AssignGenes();
        if (info.m_Gene) {
            gene = info.m_Gene->m_Feat;
        }
    }
    return gene;
}

/////////////////////////////////////////////////////////////////////////////
// Filling a tree from a location

namespace {

/// Drops every kind the selector was given; only a change of annotation
/// type clears the selector's set of kinds.
void s_ResetKinds(SAnnotSelector& sel)
{
    // The type is switched to whichever of the two it is not, so the call is a change whatever the
    // selector held. The base part is then put back to its default state.
    sel.ForceAnnotType(sel.GetAnnotType() == CSeq_annot::C_Data::e_Align
                           ? CSeq_annot::C_Data::e_Graph : CSeq_annot::C_Data::e_Align);
    static_cast<SAnnotTypeSelector&>(sel) = SAnnotTypeSelector();
}

SAnnotSelector s_MakeSelector(const SAnnotSelector* base_sel)
{
    // The caller's selector is copied, so later changes of kind and overlap do not reach it.
    if (base_sel) {
        return *base_sel;
    }
    SAnnotSelector sel;
    sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_All);
    sel.SetAdaptiveDepth(true);
    return sel;
}

} // namespace

// Searches the location for the bottom subtype and for each kind of parent on the way up to
// top_type, so the tree can link them through the levels in between. A top type that is not on the
// chain takes in the whole chain.
void CFeatTree::AddFeaturesFor(CScope& scope, const CSeq_loc& loc,
                               CSeqFeatData::ESubtype bottom_type,
                               CSeqFeatData::ESubtype top_type,
                               const SAnnotSelector* base_sel, bool skip_bottom)
{
    SAnnotSelector sel = s_MakeSelector(base_sel);
    if (!base_sel) {
        sel.SetOverlapType(SAnnotSelector::eOverlapByTotalRange);
    }
    if (skip_bottom) {
        // the caller added the bottom feature itself
        if (sel.GetAnnotType() != 0) {
            s_ResetKinds(sel);
        }
    }
    else {
        s_ResetKinds(sel);
        sel.SetFeatSubtype(bottom_type);
    }
    // From coding region to gene this asks for mRNA, the four segment types and the gene. The
    // second mRNA step, by product, names a subtype that is already included.
    if (bottom_type != top_type) {
        for (STypeLink link(bottom_type); link; link.Next()) {
            if (const CSeqFeatData::ESubtype* types = link.GetMultiParentTypes()) {
                for (; *types != kNoType; ++types) {
                    sel.IncludeFeatSubtype(*types);
                }
            }
            else {
                sel.IncludeFeatSubtype(link.m_ParentType);
            }
            if (link.m_ParentType == top_type) {
                break;
            }
        }
    }
    AddFeatures(CFeat_CI(scope, loc, sel));
}

void CFeatTree::AddFeaturesFor(const CMappedFeat& feat, CSeqFeatData::ESubtype bottom_type,
                               CSeqFeatData::ESubtype top_type,
                               const SAnnotSelector* base_sel)
{
    // Added before the search, so the caller's own mapping of the feature is the one kept when the
    // search finds it again. Neighbours of the top type are collected too, so a child goes to its
    // best parent and not automatically to this one.
    AddFeature(feat);
    AddFeaturesFor(feat.GetScope(), feat.GetLocation(), bottom_type, top_type, base_sel,
                   false);
}

void CFeatTree::AddFeaturesFor(const CMappedFeat& feat, CSeqFeatData::ESubtype top_type,
                               const SAnnotSelector* base_sel)
{
    AddFeature(feat);
    // The starting subtype is read from the feature, so the search covers what lies above it and
    // the feature itself need not be found again.
    AddFeaturesFor(feat.GetScope(), feat.GetLocation(), s_Subtype(feat), top_type, base_sel,
                   true);
}

void CFeatTree::AddCdsForMrna(const CMappedFeat& mrna_feat, const SAnnotSelector* base_sel)
{
    AddFeaturesFor(mrna_feat, kCds, kMrna, base_sel);
}

void CFeatTree::AddMrnasForGene(const CMappedFeat& gene_feat, const SAnnotSelector* base_sel)
{
    AddFeaturesFor(gene_feat, kMrna, kGene, base_sel);
}

// Also brings in the transcripts between the two, because a coding region normally hangs below its
// mRNA and would otherwise sit directly under the gene.
void CFeatTree::AddCdsForGene(const CMappedFeat& gene_feat, const SAnnotSelector* base_sel)
{
    AddFeaturesFor(gene_feat, kCds, kGene, base_sel);
}

void CFeatTree::AddGenesForMrna(const CMappedFeat& mrna_feat, const SAnnotSelector* base_sel)
{
    AddFeaturesFor(mrna_feat, kGene, base_sel);
}

// The gene search reads the subtype from the feature it is given, so the same call serves coding
// regions, transcripts and other features.
void CFeatTree::AddGenesForCds(const CMappedFeat& cds_feat, const SAnnotSelector* base_sel)
{
    AddGenesForMrna(cds_feat, base_sel);
}

void CFeatTree::AddGenesForFeat(const CMappedFeat& feat, const SAnnotSelector* base_sel)
{
    AddGenesForMrna(feat, base_sel);
}

void CFeatTree::AddMrnasForCds(const CMappedFeat& cds_feat, const SAnnotSelector* base_sel)
{
    AddFeaturesFor(cds_feat, kMrna, base_sel);
}

/////////////////////////////////////////////////////////////////////////////
// Questions answered from a tree

const char kRearrangementRequiredText[] = "rearrangement required for product";

namespace {

// A subtype of kNoType asks only for a feature that is not null. The test for null comes first, as
// a null feature has no subtype to read.
void s_CheckFeat(const CMappedFeat& feat, int subtype, const char* message)
{
    if (!feat || (subtype != kNoType && feat.GetFeatSubtype() != subtype)) {
        VORN_THROW(CObjmgrUtilException, eBadFeature, message);
    }
}

/// The caller's tree, or a temporary one filled by `fill`.
template <class TFill, class TAsk>
auto s_WithTree(CFeatTree* feat_tree, TFill fill, TAsk ask)
{
    // A tree given by the caller is used as it stands and fill is not run, so it must already
    // contain the feature asked about, or the question throws. The temporary tree dies on return,
    // so answers have to be values and not references into it.
    if (feat_tree) {
        return ask(*feat_tree);
    }
    CFeatTree tree;
    fill(tree);
    return ask(tree);
}

bool s_IsPseudo(const CMappedFeat& feat)
{
    return feat.IsSetPseudo() && feat.GetPseudo();
}

} // namespace

CMappedFeat GetBestMrnaForCds(const CMappedFeat& cds_feat, CFeatTree* feat_tree,
                              const SAnnotSelector* base_sel)
{
    s_CheckFeat(cds_feat, kCds, "GetBestMrnaForCds: cds_feat is not a cdregion");
    return s_WithTree(
        feat_tree, [&](CFeatTree& t) { t.AddMrnasForCds(cds_feat, base_sel); },
        [&](CFeatTree& t) { return t.GetParent(cds_feat, kMrna); });
}

CMappedFeat GetBestCdsForMrna(const CMappedFeat& mrna_feat, CFeatTree* feat_tree,
                              const SAnnotSelector* base_sel)
{
    s_CheckFeat(mrna_feat, kMrna, "GetBestCdsForMrna: mrna_feat is not a mRNA");
    return s_WithTree(
        feat_tree, [&](CFeatTree& t) { t.AddCdsForMrna(mrna_feat, base_sel); },
        [&](CFeatTree& t) {
            // Takes the first coding region in child order when the mRNA has several. Only direct
            // children count.
            for (const CMappedFeat& child : t.GetChildren(mrna_feat)) {
                if (child.GetFeatSubtype() == kCds) {
                    return child;
                }
            }
            return CMappedFeat();
        });
}

void GetMrnasForGene(const CMappedFeat& gene_feat, std::list<CMappedFeat>& mrna_feats,
                     CFeatTree* feat_tree, const SAnnotSelector* base_sel)
{
    s_CheckFeat(gene_feat, kGene, "GetMrnasForGene: gene_feat is not a gene");
    s_WithTree(
        feat_tree, [&](CFeatTree& t) { t.AddMrnasForGene(gene_feat, base_sel); },
        [&](CFeatTree& t) {
            // Results are appended and the caller's list is not emptied first. An mRNA in the
            // neighbourhood that the tree gave to another gene is left out.
            for (const CMappedFeat& child : t.GetChildren(gene_feat)) {
                if (child.GetFeatSubtype() == kMrna) {
                    mrna_feats.push_back(child);
                }
            }
            return true;
        });
}

void GetCdssForGene(const CMappedFeat& gene_feat, std::list<CMappedFeat>& cds_feats,
                    CFeatTree* feat_tree, const SAnnotSelector* base_sel)
{
    s_CheckFeat(gene_feat, kGene, "GetCdssForGene: gene_feat is not a gene");
    s_WithTree(
        feat_tree, [&](CFeatTree& t) { t.AddCdsForGene(gene_feat, base_sel); },
        [&](CFeatTree& t) {
            for (const CMappedFeat& child : t.GetChildren(gene_feat)) {
                // Coding regions are collected from two places: below an mRNA of this gene and
                // directly below the gene, where those without a fitting transcript end up.
                if (child.GetFeatSubtype() == kMrna) {
                    for (const CMappedFeat& cds : t.GetChildren(child)) {
                        if (cds.GetFeatSubtype() == kCds) {
                            cds_feats.push_back(cds);
                        }
                    }
                }
                else if (child.GetFeatSubtype() == kCds) {
                    cds_feats.push_back(child);
                }
            }
            return true;
        });
}

CMappedFeat GetBestGeneForMrna(const CMappedFeat& mrna_feat, CFeatTree* feat_tree,
                               const SAnnotSelector* base_sel,
                               CFeatTree::EBestGeneType lookup_type)
{
    s_CheckFeat(mrna_feat, kMrna, "GetBestGeneForMrna: mrna_feat is not a mRNA");
    return s_WithTree(
        feat_tree, [&](CFeatTree& t) { t.AddGenesForMrna(mrna_feat, base_sel); },
        [&](CFeatTree& t) { return t.GetBestGene(mrna_feat, lookup_type); });
}

CMappedFeat GetBestGeneForCds(const CMappedFeat& cds_feat, CFeatTree* feat_tree,
                              const SAnnotSelector* base_sel,
                              CFeatTree::EBestGeneType lookup_type)
{
    s_CheckFeat(cds_feat, kCds, "GetBestGeneForCds: cds_feat is not a cdregion");
    return s_WithTree(
        feat_tree, [&](CFeatTree& t) { t.AddGenesForCds(cds_feat, base_sel); },
        [&](CFeatTree& t) { return t.GetBestGene(cds_feat, lookup_type); });
}

CMappedFeat GetBestGeneForFeat(const CMappedFeat& feat, CFeatTree* feat_tree,
                               const SAnnotSelector* base_sel,
                               CFeatTree::EBestGeneType lookup_type)
{
    s_CheckFeat(feat, kNoType, "GetBestGeneForFeat: feat is null");
    return s_WithTree(
        feat_tree, [&](CFeatTree& t) { t.AddGenesForFeat(feat, base_sel); },
        [&](CFeatTree& t) { return t.GetBestGene(feat, lookup_type); });
}

CMappedFeat GetBestParentForFeat(const CMappedFeat& feat, CSeqFeatData::ESubtype parent_type,
                                 CFeatTree* feat_tree, const SAnnotSelector* base_sel)
{
    s_CheckFeat(feat, kNoType, "GetBestParentForFeat: feat is null");
    return s_WithTree(
        feat_tree, [&](CFeatTree& t) { t.AddFeaturesFor(feat, parent_type, base_sel); },
        [&](CFeatTree& t) { return t.GetParent(feat, parent_type); });
}

namespace {

typedef std::vector<std::pair<Int8, CMappedFeat>> TOverlapCandidates;

void s_CollectOverlapCandidates(CScope& scope, const CSeq_loc& loc, TSubtype need_subtype,
                                sequence::EOverlapType overlap_type,
                                const SAnnotSelector* base_sel,
                                TOverlapCandidates& candidates)
{
    SAnnotSelector::EOverlapType sel_overlap = SAnnotSelector::eOverlapByIntervals;
    bool candidate_first = true;
    // The comparisons cover ranges of enumerators, so this relies on their order of declaration.
    // The first range widens the search to total ranges; the second swaps the arguments so that
    // loc goes first in the overlap test.
    if (overlap_type >= sequence::eOverlapAnyExtremes &&
        overlap_type <= sequence::eOverlapFirstWithin) {
        sel_overlap = SAnnotSelector::eOverlapByTotalRange;
    }
    else if (overlap_type >= sequence::eOverlapSecondSubset &&
             overlap_type <= sequence::eOverlapAnyPair) {
        candidate_first = false;
    }
    CBioseq_Handle bsh;
    CRange<TSeqPos> range = CRange<TSeqPos>::GetWhole();
    ENa_strand strand = eNa_strand_unknown;
    // A simple location is searched directly by sequence, range and strand. Any other form leaves
    // bsh null and is passed to the iterator whole.
    if (loc.IsWhole()) {
        bsh = scope.GetBioseqHandle(loc.GetWhole());
    }
    else if (loc.IsInt()) {
        const CSeq_interval& ival = loc.GetInt();
        bsh = scope.GetBioseqHandle(ival.GetId());
        range = CRange<TSeqPos>(ival.GetFrom(), ival.GetTo() + 1);
        if (ival.IsSetStrand()) {
            strand = ival.GetStrand();
        }
    }
    TSeqPos circular_len = kInvalidSeqPos;
    if (bsh) {
        circular_len = s_CircularLength(bsh);
    }
    else {
        // No single sequence can be named for a location on several, and the lookup may then
        // throw. The length stays at kInvalidSeqPos and the tests treat the sequence as linear.
        try {
            circular_len = s_CircularLength(scope.GetBioseqHandle(sequence::GetId(loc, &scope)));
        }
        catch (CException&) {
        }
    }
    // A failure in the search is not passed on: candidates found before it are kept, and none at
    // all looks the same as no overlap.
    try {
        SAnnotSelector sel = s_MakeSelector(base_sel);
        s_ResetKinds(sel);
        sel.SetFeatSubtype(need_subtype);
        sel.SetOverlapType(sel_overlap);
        std::unique_ptr<CFeat_CI> it(bsh ? new CFeat_CI(bsh, range, strand, sel)
                                         : new CFeat_CI(scope, loc, sel));
        for (; *it; ++*it) {
            const CSeq_loc& cand = (*it)->GetLocation();
            const Int8 value =
                candidate_first
                    ? sequence::TestForOverlap64(cand, loc, overlap_type, circular_len, &scope)
                    : sequence::TestForOverlap64(loc, cand, overlap_type, circular_len, &scope);
            if (value >= 0) {
                candidates.emplace_back(value, **it);
            }
        }
    }
    catch (CException&) {
    }
}

bool s_OnChain(TSubtype subtype, TSubtype parent_type)
{
    for (STypeLink link(subtype); link; link.Next()) {
        if (link.m_ParentType == parent_type) {
            return true;
        }
    }
    return false;
}

} // namespace

// Pairs that are related through the type chain are answered from the tree, where references and
// the other features take part; overlap_type is not used for them. Only unrelated pairs, equal
// subtypes and a gene sought for a gene or an operon reach the plain overlap search.
CMappedFeat GetBestOverlappingFeat(const CMappedFeat& feat, CSeqFeatData::ESubtype need_subtype,
                                   sequence::EOverlapType overlap_type,
                                   CFeatTree* feat_tree, const SAnnotSelector* base_sel)
{
    const TSubtype subtype = s_Subtype(feat);
    if (need_subtype == kCds && subtype == kMrna) {
        return GetBestCdsForMrna(feat, feat_tree, base_sel);
    }
    if (need_subtype == kMrna && subtype == kCds) {
        return GetBestMrnaForCds(feat, feat_tree, base_sel);
    }
    if (need_subtype == kGene) {
        if (subtype == kCds) {
            return GetBestGeneForCds(feat, feat_tree, base_sel, CFeatTree::eBestGene_TreeParent);
        }
        if (subtype == kMrna) {
            return GetBestGeneForMrna(feat, feat_tree, base_sel,
                                      CFeatTree::eBestGene_TreeParent);
        }
        if (subtype != kGene && subtype != CSeqFeatData::eSubtype_operon) {
            return GetBestGeneForFeat(feat, feat_tree, base_sel,
                                      CFeatTree::eBestGene_TreeParent);
        }
    }
    else if (need_subtype != subtype && s_OnChain(subtype, need_subtype)) {
        return GetBestParentForFeat(feat, need_subtype, feat_tree, base_sel);
    }
    TOverlapCandidates candidates;
    s_CollectOverlapCandidates(feat.GetScope(), feat.GetLocation(), need_subtype, overlap_type,
                               base_sel, candidates);
    CMappedFeat best;
    Int8 best_value = 0;
    for (const auto& cand : candidates) {
        // The smallest value wins, and equal values are decided by the order of handles and not by
        // the order of the search. Values of 40, 25 and 25 leave the two last ones, of which the
        // lesser handle is taken.
        if (!best || cand.first < best_value ||
            (cand.first == best_value && s_HandleLess(cand.second, best))) {
            best = cand.second;
            best_value = cand.first;
        }
    }
    return best;
}

// Finds a parent without building a tree. It takes the same chain of links and at each one tries
// references before overlap, so a nearer kind found by overlap comes before a more distant one
// named by reference.
CMappedFeat GetParentFeature(const CMappedFeat& feat)
{
    CScope& scope = feat.GetScope();
    const CSeq_loc& loc = feat.GetLocation();
    TSeqPos circular_len = kInvalidSeqPos;
    try {
        circular_len = s_CircularLength(scope.GetBioseqHandle(sequence::GetId(loc, &scope)));
    }
    catch (CException&) {
    }
    CConstRef<CSeq_feat> sf = feat.GetSeq_feat();
    const bool by_ref = !feat.IsTableSNP() && sf->IsSetXref();
    CMappedFeat answer;
    for (STypeLink link(s_Subtype(feat)); link && !answer; link.Next()) {
        const CSeqFeatData::ESubtype* types = link.GetMultiParentTypes();
        // Wraps the single parent type in a list with the same end mark, so the loops below need
        // not tell the two cases apart.
        const CSeqFeatData::ESubtype single[] = {link.m_ParentType, kNoType};
        if (!types) {
            types = single;
        }
        if (by_ref) {
            const CTSE_Handle& tse = feat.GetAnnot().GetTSE_Handle();
            for (const CRef<CSeqFeatXref>& xref : sf->GetXref()) {
                if (xref->IsSetId() && xref->GetId().IsLocal()) {
                    // Types are tried in list order and the first hit ends the search, so an id
                    // carried by an mRNA and by a segment gives the mRNA.
                    for (const CSeqFeatData::ESubtype* t = types; *t != kNoType && !answer; ++t) {
                        answer = tse.GetFeatureWithId(*t, xref->GetId().GetLocal());
                    }
                }
                if (!answer && link.m_ParentType == kGene && xref->IsSetData() &&
                    xref->GetData().IsGene()) {
                    answer = tse.GetGeneByRef(xref->GetData().GetGene());
                }
                if (answer) {
                    break;
                }
            }
            if (answer) {
                break;
            }
        }
        SAnnotSelector sel(link.m_ParentType);
        for (const CSeqFeatData::ESubtype* t = types; *t != kNoType; ++t) {
            sel.IncludeFeatSubtype(*t);
        }
        // A product step searches for features whose product lies on loc. The overlap tests chosen
        // next are those of s_OverlapRule without its second try on another strand.
        sel.SetByProduct(link.m_ByProduct);
        sequence::EOverlapType test = sequence::eOverlapSecondWithin;
        if (link.m_StartType == kCds && link.m_CurrentType == kCds && link.m_ParentType == kMrna) {
            test = sequence::eOverlapSecondIntervals;
        }
        else if (link.m_ParentType == kGene) {
            test = sequence::eOverlapSecondSubset;
        }
        Int8 best_value = -1;
        for (CFeat_CI it(scope, loc, sel); it; ++it) {
            // found by its product, the candidate is measured by it too
            const CSeq_loc& cand = link.m_ByProduct ? it->GetProduct() : it->GetLocation();
            const Int8 value = sequence::TestForOverlap64(cand, loc, test, circular_len, &scope);
            // The value -1 means that nothing has been found yet. The comparison is strict, so the
            // first of several equal candidates stays.
            if (value >= 0 && (best_value < 0 || value < best_value)) {
                best_value = value;
                answer = *it;
            }
        }
    }
    return answer ? answer : CMappedFeat();
}

// Searches all levels below feat and appends what it finds. It does not look below a match, so a
// feature of the same subtype nested inside another is not reported.
bool sFeatureGetChildrenOfSubtypeFaster(CMappedFeat feat, CSeqFeatData::ESubtype subtype,
                                        std::vector<CMappedFeat>& children,
                                        CFeatTree& feat_tree)
{
    for (const CMappedFeat& child : feat_tree.GetChildren(feat)) {
        if (child.GetFeatSubtype() == subtype) {
            children.push_back(child);
        }
        else {
            sFeatureGetChildrenOfSubtypeFaster(child, subtype, children, feat_tree);
        }
    }
    return true;
}

bool sFeatureGetChildrenOfSubtype(CMappedFeat feat, CSeqFeatData::ESubtype subtype,
                                  std::vector<CMappedFeat>& children)
{
    CFeatTree tree;
    // first, so that an empty feature fails before its subtype is read
    tree.AddFeature(feat);
    // The wanted subtype is the bottom and the feature's own the top, so the search takes in the
    // levels between them and the recursive walk can pass through.
    tree.AddFeaturesFor(feat, subtype, s_Subtype(feat), nullptr);
    return sFeatureGetChildrenOfSubtypeFaster(feat, subtype, children, tree);
}

namespace {

std::string s_NcRnaClass(const CMappedFeat& feat)
{
    const CSeqFeatData& data = feat.GetData();
    if (data.IsRna() && data.GetRna().IsSetExt() && data.GetRna().GetExt().IsGen() &&
        data.GetRna().GetExt().GetGen().IsSetClass()) {
        const std::string& rna_class = data.GetRna().GetExt().GetGen().GetClass();
        // The class "other" says nothing more than the subtype does and is reported as plain
        // ncRNA, as is a feature without a class.
        return rna_class == "other" ? "ncRNA" : rna_class;
    }
    return "ncRNA";
}

} // namespace

// Rules are tried in a fixed order and the first that fits decides: a working coding region, then
// other products of a single subtype, then what the remaining coding regions say. A feature that
// is not a gene returns false and leaves biotype untouched.
bool sGetFeatureGeneBiotypeWrapper(CFeatTree& feat_tree, CMappedFeat feat,
                                   std::string& biotype, bool use_tree)
{
    if (feat.GetFeatSubtype() != kGene) {
        return false;
    }
    auto collect = [&](TSubtype subtype, std::vector<CMappedFeat>& out) {
        // The caller's tree is walked directly. The other way builds a temporary tree for each
        // subtype asked for, which takes a search every time but needs no prepared tree.
        if (use_tree) {
            sFeatureGetChildrenOfSubtypeFaster(feat, subtype, out, feat_tree);
        }
        else {
            sFeatureGetChildrenOfSubtype(feat, subtype, out);
        }
    };
    const bool gene_pseudo = s_IsPseudo(feat);
    std::vector<CMappedFeat> cdss;
    collect(kCds, cdss);
    // One coding region that is neither pseudo nor in need of rearrangement makes the gene protein
    // coding, whatever else lies below it. A pseudo gene skips this even if its coding regions are
    // not marked.
    if (!gene_pseudo) {
        for (const CMappedFeat& cds : cdss) {
            if (!s_IsPseudo(cds) &&
                (!cds.IsSetExcept_text() ||
                 cds.GetExcept_text() != kRearrangementRequiredText)) {
                biotype = "protein_coding";
                return true;
            }
        }
    }
    static const TSubtype kOtherTypes[] = {
        CSeqFeatData::eSubtype_V_region,  CSeqFeatData::eSubtype_C_region,
        CSeqFeatData::eSubtype_V_segment, CSeqFeatData::eSubtype_D_segment,
        CSeqFeatData::eSubtype_J_segment, CSeqFeatData::eSubtype_tRNA,
        CSeqFeatData::eSubtype_rRNA,      CSeqFeatData::eSubtype_snRNA,
        CSeqFeatData::eSubtype_snoRNA,    CSeqFeatData::eSubtype_tmRNA,
        CSeqFeatData::eSubtype_otherRNA,  CSeqFeatData::eSubtype_ncRNA};
    std::vector<CMappedFeat> others;
    for (TSubtype subtype : kOtherTypes) {
        collect(subtype, others);
    }
    if (!others.empty()) {
        const TSubtype subtype = s_Subtype(others.front());
        bool same = true;
        // Mixed subtypes give no single name. A gene with a tRNA and an rRNA falls through to the
        // coding region rules and becomes "other" if it has none and is not pseudo.
        for (const CMappedFeat& other : others) {
            same = same && s_Subtype(other) == subtype;
        }
        if (same) {
            // Holds a product that is not pseudo, the last one if there are several. It stays null
            // for a pseudo gene, and this choice separates the plain names from the pseudogene
            // names below.
            CMappedFeat real;
            if (!gene_pseudo) {
                for (const CMappedFeat& other : others) {
                    if (!s_IsPseudo(other)) {
                        real = other;
                    }
                }
            }
            if (subtype == CSeqFeatData::eSubtype_ncRNA && real) {
                biotype = s_NcRnaClass(real);
            }
            else if (real) {
                biotype = CSeqFeatData::SubtypeValueToName(subtype);
            }
            else if (subtype == CSeqFeatData::eSubtype_otherRNA) {
                biotype = "transcribed_pseudogene";
            }
            else {
                biotype = CSeqFeatData::SubtypeValueToName(subtype) + "_pseudogene";
            }
            return true;
        }
    }
    // With no coding region and no uniform product left, only the gene's own flag can decide.
    if (cdss.empty()) {
        biotype = gene_pseudo ? "pseudogene" : "other";
        return true;
    }
    // The coding regions left here are pseudo, need rearrangement or belong to a pseudo gene. The
    // first with the rearrangement text makes the gene a segment, and whether that one is pseudo
    // picks the name.
    for (const CMappedFeat& cds : cdss) {
        if (cds.IsSetExcept_text() && cds.GetExcept_text() == kRearrangementRequiredText) {
            biotype = s_IsPseudo(cds) ? "segment_pseudogene" : "segment";
            return true;
        }
    }
    biotype = "pseudogene";
    return true;
}

bool GetFeatureGeneBiotypeFaster(CFeatTree& feat_tree, CMappedFeat feat, std::string& biotype)
{
    return sGetFeatureGeneBiotypeWrapper(feat_tree, feat, biotype, true);
}

bool GetFeatureGeneBiotype(CFeatTree& feat_tree, CMappedFeat feat, std::string& biotype)
{
    return sGetFeatureGeneBiotypeWrapper(feat_tree, feat, biotype, false);
}

} // namespace feature
} // namespace objects
} // namespace vorn
