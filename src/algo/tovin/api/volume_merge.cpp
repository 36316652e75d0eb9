/*
 * Joins the per-volume results of a search into one result set, then filters the joined hits
 * again. Each query of the first set is paired with its counterpart in the other sets, and the
 * sorted alignment lists are merged pairwise into a fresh list, so the input sets stay as they
 * were. Culling and mask level run on that merged set, because they compare hits that may come
 * from different volumes. Both filters return new sets whose alignments are shared with their
 * input and keep its order.
 */
#include "volume_merge.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_hspfilter.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

typedef CSeq_align_set::Tdata TAligns;

// A missing score compares as unordered, so the alignment carrying it never
// overtakes another.
double s_Score(const CSeq_align& align, const char* name)
{
    double value = 0.0;
    if (align.GetNamedScore(name, value))
        return value;
    int ivalue = 0;
    if (align.GetNamedScore(name, ivalue))
        return ivalue;
    return std::numeric_limits<double>::quiet_NaN();
}

// Row 0 of an alignment is the query and row 1 the subject. The filters below read the query range
// from row 0.
const CSeq_id& s_Subject(const CSeq_align& align)
{
    return align.GetSeq_id(1);
}

// Sets `oid` and returns true only for a general id with the database tag TV_ORD_ID and a numeric
// tag. Otherwise `oid` is left untouched.
bool s_Ordinal(const CSeq_id& id, int64_t& oid)
{
    if (!id.IsGeneral())
        return false;
    const CDbtag& tag = id.GetGeneral();
    if (tag.GetDb() != "TV_ORD_ID" || !tag.GetTag().IsId())
        return false;
    oid = tag.GetTag().GetId();
    return true;
}

// Ties in e-value and bit score are broken by the subject, never by the set
// an alignment came from: how volumes are spread over workers must not
// change the order. Database ordinals go higher first, as one search over
// the whole database orders them.
int s_SubjectOrder(const CSeq_id& a, const CSeq_id& b)
{
    int64_t oa = 0, ob = 0;
    if (s_Ordinal(a, oa) && s_Ordinal(b, ob))
        return oa == ob ? 0 : (oa > ob ? -1 : 1);
    return a.CompareOrdered(b);
}

// True only if the source is strictly better, so on a full tie the target's alignment stays in
// front. With equal e-values of 1e-20, bit scores of 95 for the source and 90 for the target let
// the source win.
bool s_SourceWins(const CSeq_align& target, const CSeq_align& source)
{
    const double et = s_Score(target, "e_value");
    const double es = s_Score(source, "e_value");
    if (es != et)
        return es < et;
    const double bt = s_Score(target, "bit_score");
    const double bs = s_Score(source, "bit_score");
    if (bs != bt)
        return bs > bt;
    if (std::isnan(es) || std::isnan(bs))
        return false;
    return s_SubjectOrder(s_Subject(source), s_Subject(target)) < 0;
}

// Finds the end of the block of neighbouring alignments to the same subject, starting at `it`,
// which must not be `end`. Each alignment is compared with the one just before it, so a subject
// that turns up again further on starts a new run.
template <class TIter>
TIter s_RunEnd(TIter it, TIter end)
{
    TIter prev = it;
    for (++it; it != end; prev = it, ++it)
        if (s_Subject(**it).Compare(s_Subject(**prev)) != CSeq_id::eSeqIdMatch_Yes)
            break;
    return it;
}

// Every volume searched the same batch, so position i normally holds the
// same query in every set. When it does not, the k-th query of an id in the
// first set is paired with the k-th of that id in the other; a query the
// other set lacks is paired with nothing.
std::vector<const CSearchResults*> s_MatchQueries(const CSearchResultSet& first,
                                                  const CSearchResultSet& other)
{
    if (other.GetResultType() != ePerQuery)
        VORN_THROW(CTovinException, eNotSupported, "Invalid method accessed");
    const size_t n = first.size();
    // The quick pass fills this by position and stops at the first mismatch, an empty entry or a
    // different size. The slower pass then sets every entry anew, so nothing from a broken quick
    // pass survives.
    std::vector<const CSearchResults*> match(n, nullptr);
    bool aligned = other.size() == n;
    for (size_t i = 0; aligned && i < n; ++i) {
        const CRef<CSearchResults>& r = other.begin()[i];
        aligned = r.NotEmpty()
                  && first.begin()[i]->GetSeqId()->Compare(*r->GetSeqId())
                         == CSeq_id::eSeqIdMatch_Yes;
        match[i] = r.GetPointerOrNull();
    }
    if (aligned)
        return match;
    // Marks results already handed out, so that repeated ids pair up by rank. With ids A, A, B in
    // the first set and B, A, A in the other, the matches are positions 1, 2 and 0.
    std::vector<bool> used(other.size(), false);
    for (size_t i = 0; i < n; ++i) {
        match[i] = nullptr;
        const CSeq_id& id = *first.begin()[i]->GetSeqId();
        for (size_t j = 0; j < other.size(); ++j) {
            const CRef<CSearchResults>& r = other.begin()[j];
            if (!used[j] && r.NotEmpty()
                && id.Compare(*r->GetSeqId()) == CSeq_id::eSeqIdMatch_Yes) {
                used[j] = true;
                match[i] = r.GetPointer();
                break;
            }
        }
    }
    return match;
}

}  // namespace

// Walks both lists run by run, comparing only the first alignments of the current runs. With
// target e-values 1e-50 and 1e-10 and source e-values 1e-30 and 1e-5, the first target run is
// passed, 1e-30 goes in before 1e-10, and 1e-5 is appended at the end. Only references are copied,
// so the alignments belong to both lists afterwards.
void s_MergeAlignLists(CSeq_align_set& target, const CSeq_align_set& source)
{
    TAligns&       dst = target.Set();
    const TAligns& src = source.Get();
    if (dst.empty()) {
        dst.insert(dst.end(), src.begin(), src.end());
        return;
    }
    TAligns::iterator       t = dst.begin();
    TAligns::const_iterator s = src.begin();
    while (s != src.end()) {
        if (s_SourceWins(**t, **s)) {
            const TAligns::const_iterator run_end = s_RunEnd(s, src.end());
            // `t` keeps pointing at the same target run and is used again after the insertion, so
            // the container must keep iterators valid across inserts, as a linked list does.
            dst.insert(t, s, run_end);
            s = run_end;
        } else {
            t = s_RunEnd(t, dst.end());
            if (t == dst.end()) {
                // No target run is left to compare with, so the rest of the source, already in
                // order, follows as it is.
                dst.insert(t, s, src.end());
                return;
            }
        }
    }
}

// Uses only the first `count` sets. The first set decides which queries appear and in what order,
// and it supplies the ids, ancillary data, query masks and RID. If it has no queries, the result
// is empty and the other sets are not looked at.
CRef<CSearchResultSet> s_MergeVolumeResults(const std::vector<CRef<CSearchResultSet>>& results,
                                            uint32_t count)
{
    if (count > results.size())
        VORN_THROW(CTovinException, eInvalidArgument,
                   "More result sets counted than given to the merge");
    CRef<CSearchResultSet> merged(new CSearchResultSet(ePerQuery));
    if (count == 0)
        return merged;
    const CSearchResultSet& first = *results[0];
    if (first.GetNumQueries() == 0 || first.empty())
        return merged;

    // Slot 0 stays empty, since the first set is its own match and is read directly below.
    std::vector<std::vector<const CSearchResults*>> per_set(count);
    for (uint32_t d = 1; d < count; ++d)
        per_set[d] = s_MatchQueries(first, *results[d]);

    for (size_t i = 0; i < first.size(); ++i) {
        const CSearchResults& r0 = *first.begin()[i];
        // Starting from an empty list keeps the inputs unchanged: the first set's alignments are
        // copied in as references, and later sets are merged into this list.
        CRef<CSeq_align_set> aligns(new CSeq_align_set);
        TQueryMessages       errors;
        for (uint32_t d = 0; d < count; ++d) {
            const CSearchResults* r = d == 0 ? &r0 : per_set[d][i];
            if (!r)
                continue;
            if (r->HasAlignments())
                s_MergeAlignLists(*aligns, *r->GetSeqAlign());
            errors.Combine(r->GetErrors(eSeverityError));
        }
        TMaskedQueryRegions masks;
        r0.GetMaskedQueryRegions(masks);
        merged->push_back(CRef<CSearchResults>(
            new CSearchResults(r0.GetSeqId(), aligns, errors, r0.GetAncillaryData(), &masks,
                               r0.GetRID(), nullptr)));
    }
    return merged;
}

namespace {

/// The result `r` with only the alignments `aligns`.
CRef<CSearchResults> s_WithAligns(const CSearchResults& r, CRef<CSeq_align_set> aligns)
{
    TMaskedQueryRegions masks;
    r.GetMaskedQueryRegions(masks);
    return CRef<CSearchResults>(new CSearchResults(r.GetSeqId(), aligns, r.GetErrors(),
                                                   r.GetAncillaryData(), &masks, r.GetRID(),
                                                   nullptr));
}

/// Which of one query's alignments the engine's culling keeps, taken in
/// their order, each as its own subject.
std::vector<char> s_CullingSurvivors(const TAligns& aligns, int limit)
{
    std::vector<char> keep(aligns.size(), 0);
    TovinQueryInfo* query_info = TovinQueryInfoNew(eProgTovinp, 1);
    TovinHSPResults* results = Tovin_HSPResultsNew(1);
    TovinHSPCullingParams* params =
        static_cast<TovinHSPCullingParams*>(calloc(1, sizeof(TovinHSPCullingParams)));
    // One slot more than there are alignments, so the hit list itself has room for all of them.
    TovinHitList* hits = Tovin_HitListNew(static_cast<int32_t>(aligns.size()) + 1);
    TovinHSPPipe* pipe = nullptr;
    int status = query_info && results && params && hits ? 0 : kTovinStatusOutOfMemory;
    if (!status) {
        params->program = eProgTovinp;
        params->culling_max = limit;
        int32_t length = 1, oid = 0;
        for (const CRef<CSeq_align>& a : aligns) {
            const TSeqRange range = a->GetSeqRange(0);
            TovinHSPList* list = Tovin_HSPListNew(0);
            TovinHSP* hsp = Tovin_HSPNew();
            if (!list || !hsp || Tovin_HSPListSaveHSP(list, hsp)) {
                Tovin_HSPFree(hsp);
                Tovin_HSPListFree(list);
                status = kTovinStatusOutOfMemory;
                break;
            }
            list->oid = oid++;
            hsp->score = static_cast<int32_t>(s_Score(*a, "score"));
            hsp->evalue = s_Score(*a, "e_value");
            hsp->query.offset = static_cast<int32_t>(range.GetFrom());
            hsp->query.end = static_cast<int32_t>(range.GetToOpen());
            // The query length is not at hand, so the furthest query end stands in for it. Query
            // ranges ending at 80 and 240 give a context length of 240, and 1 is the minimum.
            length = std::max(length, hsp->query.end);
            if (Tovin_HitListUpdate(hits, list)) {
                Tovin_HSPListFree(list);
                status = kTovinStatusOutOfMemory;
                break;
            }
        }
        query_info->context_array[0].context_length = length;
        results->hit_lists[0] = hits;
        // The results own the hit list from here on. Clearing the pointer keeps the cleanup below
        // from freeing it twice.
        hits = nullptr;
        TovinHSPPipeInfo* info = TovinHSPCullingPipeInfoNew(params);
        // A pipe info that was made has taken over the parameters. Only if making it failed are
        // they still ours to free.
        params = info ? nullptr : params;
        pipe = TovinHSPPipeNew(&info, query_info);
        if (!status && (!pipe || pipe->run(pipe->state, results)))
            status = kTovinStatusOutOfMemory;
    }
    if (!status && results->hit_lists[0]) {
        const TovinHitList* kept = results->hit_lists[0];
        for (int32_t i = 0; i < kept->list_count; ++i)
            keep[kept->lists[i]->oid] = 1;
    }
    if (pipe)
        pipe->destroy(pipe);
    TovinHSPCullingParamsFree(params);
    Tovin_HitListFree(hits);
    Tovin_HSPResultsFree(results);
    TovinQueryInfoFree(query_info);
    if (status)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Culling the merged hits failed");
    return keep;
}

}  // namespace

// Queries without alignments still get an entry, so the output matches the input position by
// position.
CRef<CSearchResultSet> s_ApplyCulling(const CSearchResultSet& results, int limit)
{
    CRef<CSearchResultSet> out(new CSearchResultSet(ePerQuery));
    for (const CRef<CSearchResults>& r : results) {
        CRef<CSeq_align_set> aligns(new CSeq_align_set);
        if (r->HasAlignments()) {
            const TAligns& all = r->GetSeqAlign()->Get();
            const std::vector<char> keep = s_CullingSurvivors(all, limit);
            size_t i = 0;
            for (const CRef<CSeq_align>& a : all)
                if (keep[i++])
                    aligns->Set().push_back(a);
        }
        out->push_back(s_WithAligns(*r, aligns));
    }
    return out;
}

// Hits are judged from the highest raw score down, each against those already kept, but they are
// written out in their original order. A hit on query positions 10 to 110 (open end) and a better
// one on 30 to 200 share 80 positions, or 80 percent: it is dropped at level 80 and kept at level
// 90.
CRef<CSearchResultSet> s_ApplyMaskLevel(const CSearchResultSet& results, int mask_level)
{
    CRef<CSearchResultSet> out(new CSearchResultSet(ePerQuery));
    for (const CRef<CSearchResults>& r : results) {
        CRef<CSeq_align_set> aligns(new CSeq_align_set);
        if (r->HasAlignments()) {
            struct SHit {
                // Points into the alignment list of `r`, which outlives the hits.
                const CRef<CSeq_align>* align;
                TSeqRange               range;
                int                     score;
            };
            std::vector<SHit> hits;
            for (const CRef<CSeq_align>& a : r->GetSeqAlign()->Get()) {
                // An alignment without a raw score keeps 0 and so is judged after those with
                // positive scores.
                int score = 0;
                a->GetNamedScore("score", score);
                hits.push_back({&a, a->GetSeqRange(0), score});
            }
            std::vector<size_t> by_score(hits.size());
            for (size_t i = 0; i < by_score.size(); ++i)
                by_score[i] = i;
            // The stable sort leaves equal scores in merged order, so of two equal hits that cover
            // each other the better-ranked one is kept.
            std::stable_sort(by_score.begin(), by_score.end(),
                             [&](size_t a, size_t b) { return hits[a].score > hits[b].score; });
            std::vector<char> keep(hits.size(), 0);
            std::vector<size_t> kept;
            for (size_t i : by_score) {
                const SHit& p = hits[i];
                const int64_t length = int64_t(p.range.GetToOpen()) - p.range.GetFrom();
                bool masked = false;
                for (size_t k : kept) {
                    const SHit& t = hits[k];
                    // 64-bit arithmetic lets the difference go negative when the ranges are apart,
                    // and keeps the product with 100 from overflowing.
                    const int64_t covered =
                        int64_t(std::min(p.range.GetToOpen(), t.range.GetToOpen()))
                        - std::max(p.range.GetFrom(), t.range.GetFrom());
                    if (t.score < p.score || covered < 0)
                        continue;
                    // The division rounds down: 2 of 3 positions count as 66 percent. A hit with
                    // an empty range counts as fully covered, which also avoids dividing by zero.
                    if (length <= 0 ? 100 >= mask_level : covered * 100 / length >= mask_level) {
                        masked = true;
                        break;
                    }
                }
                if (!masked) {
                    keep[i] = 1;
                    kept.push_back(i);
                }
            }
            for (size_t i = 0; i < hits.size(); ++i)
                if (keep[i])
                    aligns->Set().push_back(*hits[i].align);
        }
        out->push_back(s_WithAligns(*r, aligns));
    }
    return out;
}

}  // namespace tovin
}  // namespace vorn
