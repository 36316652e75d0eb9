// Orders of the hits of a query and of the HSPs inside a hit.

#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>

#include <algorithm>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

// The -1 values stand until GetAlnScores writes the fields.
struct SHspValues {
    double bits = -1;
    double evalue = -1;
    int    num_ident = -1;
};

// Nothing is cached: the comparisons below fetch the scores again each time, so a sort reads them
// many times per alignment.
SHspValues s_Values(const CSeq_align& aln)
{
    SHspValues v;
    int score = 0, sum_n = 0;
    std::list<TGi> gis;
    CAlignFormatUtil::GetAlnScores(aln, score, v.bits, v.evalue, sum_n, v.num_ident, gis);
    return v;
}

// Minus-strand rows start at their smaller end too.
int s_RowStart(const CSeq_align& aln, CSeq_align::TDim row)
{
    // Row 0 is the query and row 1 the subject. A row running from 120 down to 80 starts at 80.
    return int(std::min(aln.GetSeqStart(row), aln.GetSeqStop(row)));
}

bool s_EvalueFirst(const CSeq_align& aln1, const CSeq_align& aln2)
{
    // The strict comparison matters: list sorting requires that two equal alignments are not each
    // less than the other.
    return s_Values(aln1).evalue < s_Values(aln2).evalue;
}

// The first HSP of a hit; an empty hit is a caller's fault.
const CRef<CSeq_align>& s_First(const CRef<CSeq_align_set>& hit)
{
    // The returned reference belongs to one list element, so it must be taken after the HSPs are
    // sorted; a later sort may put another element in front.
    if (hit.Empty()  ||  !hit->IsSet()  ||  hit->Get().empty()) {
        CObject::ThrowNullPointerException();
    }
    return hit->Get().front();
}

template <class TLess>
void s_SortHsps(const CRef<CSeq_align_set>& hit, TLess less)
{
    if (hit.NotEmpty()  &&  hit->IsSet()) {
        // Reorders the list inside the hit itself, which everyone holding that hit will see, even
        // though the reference is const. HSPs that compare equal keep their order.
        hit->Set().sort(less);
    }
}

double s_TotalBits(const CRef<CSeq_align_set>& hit)
{
    double total = 0;
    if (hit.NotEmpty()  &&  hit->IsSet()) {
        for (const CRef<CSeq_align>& aln : hit->Get()) {
            total += s_Values(*aln).bits;
        }
    }
    return total;
}

void s_SortHitList(CAlignFormatUtil::THitList& hits, int hit_order, bool translated)
{
    // A number without a case leaves the hits in their incoming order. Only order 3 stores
    // translated in kTranslation.
    switch (hit_order) {
    case 1: hits.sort(CAlignFormatUtil::SortHitByScoreDescending); break;
    case 2: hits.sort(CAlignFormatUtil::SortHitByTotalScoreDescending); break;
    case 3: CAlignFormatUtil::SortHitByPercentIdentityDescending(hits, translated); break;
    case 4: hits.sort(CAlignFormatUtil::SortHitByMasterCoverageDescending); break;
    default: break;
    }
}

void s_SortHspsOf(const CRef<CSeq_align_set>& hit, int hsp_order)
{
    // Any other number keeps the HSPs as the hit sort left them. Hit orders 1 and 3 sort HSPs
    // while comparing hits, but a list of one hit is never compared and so keeps its original HSP
    // order.
    switch (hsp_order) {
    case 1: s_SortHsps(hit, CAlignFormatUtil::SortHspByScoreDescending); break;
    case 2: s_SortHsps(hit, CAlignFormatUtil::SortHspByMasterStartAscending); break;
    case 3: s_SortHsps(hit, CAlignFormatUtil::SortHspByPercentIdentityDescending); break;
    case 4: s_SortHsps(hit, CAlignFormatUtil::SortHspBySubjectStartAscending); break;
    default: break;
    }
}

} // namespace

bool CAlignFormatUtil::SortHspByScoreDescending(const CRef<CSeq_align>& info1,
                                                const CRef<CSeq_align>& info2)
{
    return s_Values(*info1).bits > s_Values(*info2).bits;
}

bool CAlignFormatUtil::SortHspByMasterStartAscending(const CRef<CSeq_align>& info1,
                                                     const CRef<CSeq_align>& info2)
{
    // Among HSPs that start at the same query position the smaller e-value goes first.
    const int start1 = s_RowStart(*info1, 0);
    const int start2 = s_RowStart(*info2, 0);
    if (start1 != start2) {
        return start1 < start2;
    }
    return s_EvalueFirst(*info1, *info2);
}

bool CAlignFormatUtil::SortHspBySubjectStartAscending(const CRef<CSeq_align>& info1,
                                                      const CRef<CSeq_align>& info2)
{
    const int start1 = s_RowStart(*info1, 1);
    const int start2 = s_RowStart(*info2, 1);
    if (start1 != start2) {
        return start1 < start2;
    }
    return s_EvalueFirst(*info1, *info2);
}

bool CAlignFormatUtil::SortHspByPercentIdentityDescending(const CRef<CSeq_align>& info1,
                                                          const CRef<CSeq_align>& info2)
{
    const SHspValues v1 = s_Values(*info1);
    const SHspValues v2 = s_Values(*info2);
    const int length1 = GetAlignmentLength(*info1, kTranslation);
    const int length2 = GetAlignmentLength(*info2, kTranslation);
    // Fractions are compared only when both sides have a length and identities, which also avoids
    // dividing by zero. Otherwise, and on equal fractions, the e-value decides. For example, 45 of
    // 50 (0.9) goes before 80 of 100 (0.8).
    if (length1 > 0  &&  length2 > 0  &&  v1.num_ident > 0  &&  v2.num_ident > 0) {
        const double f1 = double(v1.num_ident) / length1;
        const double f2 = double(v2.num_ident) / length2;
        if (f1 != f2) {
            return f1 > f2;
        }
    }
    return v1.evalue < v2.evalue;
}

bool CAlignFormatUtil::SortHitByTotalScoreDescending(const CRef<CSeq_align_set>& info1,
                                                     const CRef<CSeq_align_set>& info2)
{
    // Sums over all HSPs and leaves their order alone. A hit with 50 and 40 bits (90) goes before
    // a hit with a single 80, the reverse of the order by best score.
    return s_TotalBits(info1) > s_TotalBits(info2);
}

bool CAlignFormatUtil::SortHitByScoreDescending(const CRef<CSeq_align_set>& info1,
                                                const CRef<CSeq_align_set>& info2)
{
    // Sorting inside the comparison brings the best HSP to the front, where s_First reads it. This
    // repeats at each comparison, and the HSPs stay in that order after the hit sort.
    s_SortHsps(info1, SortHspByScoreDescending);
    s_SortHsps(info2, SortHspByScoreDescending);
    return SortHspByScoreDescending(s_First(info1), s_First(info2));
}

bool CAlignFormatUtil::SortHitByMasterStartAscending(const CRef<CSeq_align_set>& info1,
                                                     const CRef<CSeq_align_set>& info2)
{
    // Afterwards the front HSP is the one with the leftmost query start, so hits are ordered by
    // where they begin on the query.
    s_SortHsps(info1, SortHspByMasterStartAscending);
    s_SortHsps(info2, SortHspByMasterStartAscending);
    return SortHspByMasterStartAscending(s_First(info1), s_First(info2));
}

bool CAlignFormatUtil::SortHitByPercentIdentityDescendingEx(const CRef<CSeq_align_set>& info1,
                                                            const CRef<CSeq_align_set>& info2)
{
    // The lengths depend on kTranslation, so a caller must store it before sorting with this
    // function.
    s_SortHsps(info1, SortHspByPercentIdentityDescending);
    s_SortHsps(info2, SortHspByPercentIdentityDescending);
    return SortHspByPercentIdentityDescending(s_First(info1), s_First(info2));
}

bool CAlignFormatUtil::SortHitByMasterCoverageDescending(const CRef<CSeq_align_set>& info1,
                                                         const CRef<CSeq_align_set>& info2)
{
    // Fetching the first HSPs up front makes an empty hit throw before its coverage is computed.
    // They are taken in the present order, without a sort, and serve only to break ties.
    const CRef<CSeq_align>& first1 = s_First(info1);
    const CRef<CSeq_align>& first2 = s_First(info2);
    const int coverage1 = GetMasterCoverage(*info1);
    const int coverage2 = GetMasterCoverage(*info2);
    if (coverage1 != coverage2) {
        return coverage1 > coverage2;
    }
    return s_EvalueFirst(*first1, *first2);
}

// Returns 0 or 0x80, judged by the subject of the first HSP. Without a database all hits compare
// equal and a list sort keeps their order. The hit must not be empty.
int CSortHitByMolecularTypeEx::x_GenomicBit(const CSeq_align_set& hit) const
{
    if ( !m_LinkoutDB ) {
        return 0;
    }
    const CSeq_align& first = *hit.Get().front();
    return m_LinkoutDB->GetLinkoutBitsById(first.GetSeq_id(1), m_MapViewerBuildName) & 0x80;
}

bool CSortHitByMolecularTypeEx::operator()(const CRef<CSeq_align_set>& info1,
                                           const CRef<CSeq_align_set>& info2) const
{
    // Called only for the check: an empty hit throws here, before x_GenomicBit reads its front
    // element.
    s_First(info1);
    s_First(info2);
    // 0 sorts before 0x80, so genomic hits come last.
    return x_GenomicBit(*info1) < x_GenomicBit(*info2);
}

void CAlignFormatUtil::SortHitByPercentIdentityDescending(THitList& seqalign_hit_list,
                                                          bool do_translation)
{
    // Must be stored before the sort, since the comparison reads it, and it stays in force for
    // later percent filters.
    kTranslation = do_translation;
    seqalign_hit_list.sort(SortHitByPercentIdentityDescendingEx);
}

void CAlignFormatUtil::SortHitByMolecularType(THitList& seqalign_hit_list, CScope&,
                                              ILinkoutDB* linkoutdb,
                                              const std::string& mv_build_name)
{
    seqalign_hit_list.sort(CSortHitByMolecularTypeEx(linkoutdb, mv_build_name));
}

void CAlignFormatUtil::SortHit(THitList& seqalign_hit_list, bool do_translation,
                               CScope& scope, int sort_method, ILinkoutDB* linkoutdb,
                               const std::string& mv_build_name)
{
    // Stored for every method, even those whose comparison does not use it, because the percent
    // filters run afterwards read it.
    kTranslation = do_translation;
    switch (sort_method) {
    case 1: SortHitByMolecularType(seqalign_hit_list, scope, linkoutdb, mv_build_name); break;
    case 2: seqalign_hit_list.sort(SortHitByTotalScoreDescending); break;
    case 3: seqalign_hit_list.sort(SortHitByPercentIdentityDescendingEx); break;
    default: break;
    }
}

CRef<CSeq_align_set> CAlignFormatUtil::SortSeqalignForSortableFormat(
    CCgiContext& ctx, CScope& scope, CSeq_align_set& aln_set, bool nuc_protein,
    int db_order, int hit_order, int hsp_order, ILinkoutDB* linkoutdb,
    const std::string& mv_build_name)
{
    if (hit_order <= 0  &&  hsp_order <= 0  &&  db_order == 0) {
        // With no order requested the caller's own set is returned, not a copy.
        return CRef<CSeq_align_set>(&aln_set);
    }
    std::vector<CRef<CSeq_align_set>> parts;
    if (IsMixedDatabase(ctx)) {
        parts.emplace_back(new CSeq_align_set);
        parts.emplace_back(new CSeq_align_set);
        // Marks both parts as set, so a part that receives no alignment is an empty list.
        parts[0]->Set();
        parts[1]->Set();
        // The two parts are sorted separately and then joined, so hits of one part never mix with
        // those of the other. With db_order 2 the genomic part comes first, otherwise second.
        SplitSeqalignByMolecularType(parts, db_order, aln_set, scope, linkoutdb,
                                     mv_build_name);
    } else {
        parts.emplace_back(&aln_set);
    }
    THitList ordered;
    for (const CRef<CSeq_align_set>& part : parts) {
        THitList hits;
        // Grouping creates new hit sets, so the sorts below do not reorder aln_set itself, even
        // when it is the only part. Only adjacent alignments of a subject end up in one hit.
        HspListToHitList(hits, *part);
        s_SortHitList(hits, hit_order, nuc_protein);
        for (const CRef<CSeq_align_set>& hit : hits) {
            // Has to follow the hit sort: comparing hits may reorder the HSPs inside them and
            // would undo an HSP order applied earlier.
            s_SortHspsOf(hit, hsp_order);
            ordered.push_back(hit);
        }
    }
    return HitListToHspList(ordered);
}

} // namespace align_format
} // namespace vorn
