// The repeat query filter: a local nucleotide search of the queries
// against a repeats database; every query stretch hit becomes mask.

#include <algo/tovin/api/filtered_frames.hpp>
#include <algo/tovin/api/local_tovin.hpp>
#include <algo/tovin/api/mask_locations.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/repeats_filter.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objmgr/util/sequence.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Two overloads do the masking, one for a TSeqLocVector and one for a CTovinQueryVector; a third
// reads the options and forwards to the first. Both run s_Search on queries stripped of their
// masks, then pair results with queries by index. For a query with hits, the old mask and the hit
// ranges go into one linked list, which is combined, turned back into the container's own mask
// form and freed. A query without hits keeps the mask it had.
const int kRepeatLink = 5;

CRef<CTovinOptionsHandle> s_RepeatOptions(void)
{
    CRef<CTovinNucleotideOptionsHandle> handle(new CTovinNucleotideOptionsHandle);
    // The defaults come first because the setters below override some of them; called later, they
    // could undo those choices.
    handle->SetTraditionalTovinnDefaults();
    CTovinOptions& opts = handle->SetOptions();
    opts.SetMismatchPenalty(-1);
    opts.SetMatchReward(1);
    // With a match worth 1 and a mismatch -1, 26 exact matches score 26, and so do 27 matches with
    // one mismatch.
    opts.SetCutoffScore(26);
    opts.SetGapXDropoffFinal(90.0);
    opts.SetXDropoff(40.0);
    opts.SetGapOpeningCost(2);
    opts.SetGapExtensionCost(1);
    opts.SetDustFiltering(false);
    opts.SetWordSize(11);
    // The new CRef takes its own reference, so the options outlive the local handle.
    return CRef<CTovinOptionsHandle>(handle.GetPointer());
}

/// The query range an alignment covers, whichever strand it hit.
void s_AddHit(const CSeq_align& align, TovinSeqLoc** head)
{
    // A discontinuous alignment is walked recursively and each part adds its own range, so query
    // stretches between parts are not added as hits.
    if (align.GetSegs().IsDisc()) {
        for (const CRef<CSeq_align>& part : align.GetSegs().GetDisc().Get())
            s_AddHit(*part, head);
        return;
    }
    const CDense_seg& seg = align.GetSegs().GetDenseg();
    const size_t n = size_t(seg.GetNumseg());
    // Must come before the n - 1 below, which would wrap around for an unsigned zero.
    if (n == 0)
        return;
    const CDense_seg::TStarts& starts = seg.GetStarts();
    const CDense_seg::TLens& lens = seg.GetLens();
    const CDense_seg::TStrands& strands = seg.GetStrands();
    // Starts and strands interleave the two rows, query first, so starts[2 * k] is the query start
    // of segment k. On equal strands the query ascends: starts 10 and 30 with lengths 20 and 15
    // give 10 to 30 + 15 - 1 = 44. Otherwise the segments are taken in descending query order:
    // starts 30 and 10 with lengths 15 and 20 give 10 to 44 again. Both ends are inclusive.
    const bool same = strands.size() >= 2 && strands[0] == strands[1];
    if (same)
        TovinSeqLocNew(head, starts[0], starts[2 * (n - 1)] + int(lens[n - 1]) - 1);
    else
        TovinSeqLocNew(head, starts[2 * (n - 1)], starts[0] + int(lens[0]) - 1);
}

// Dereferences the alignment set unchecked, so callers must test s_HasHits first.
void s_AddHits(const CSearchResults& result, TovinSeqLoc** head)
{
    for (const CRef<CSeq_align>& align : result.GetSeqAlign()->Get())
        s_AddHit(*align, head);
}

// A result may have no alignment set or an empty one; both count as no hits.
bool s_HasHits(const CSearchResults& result)
{
    return result.GetSeqAlign().NotEmpty() && !result.GetSeqAlign()->Get().empty();
}

// An empty list gives an empty reference, not an empty location. The list is only read, and the
// caller still has to free it.
CRef<CSeq_loc> s_RangesToLocation(const CSeq_loc& query, CScope* scope,
                                  const TovinSeqLoc* ranges)
{
    if (ranges == nullptr)
        return CRef<CSeq_loc>();
    if (scope == nullptr)
        CObject::ThrowNullPointerException();
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetNull();
    CSeq_id_Handle idh = sequence::GetId(*query.GetId(), *scope);
    CConstRef<CSeq_id> id = idh.GetSeqId();
    CPacked_seqint& ints = loc->SetPacked_int();
    for (const TovinSeqLoc* r = ranges; r != nullptr; r = r->next_loc)
        ints.AddInterval(*id, TSeqPos(r->seq_range->left), TSeqPos(r->seq_range->right));
    return loc;
}

CRef<CSearchResultSet> s_Search(CRef<IQueryFactory> factory, const char* repeats_db)
{
    CSearchDatabase db(repeats_db ? repeats_db : "", CSearchDatabase::eNucleotideDatabase);
    CRef<CLocalTovin> search(new CLocalTovin(factory, s_RepeatOptions(), db));
    return search->Run();
}

// Goes through a packed location because the conversion to masked regions takes one; loc_list
// stays the caller's to free.
TMaskedQueryRegions s_TovinSeqLoc2MaskedRegions(const CSeq_loc& query, CScope* scope,
                                                TovinSeqLoc* loc_list,
                                                ETovinProgramType program)
{
    CRef<CSeq_loc> loc = s_RangesToLocation(query, scope, loc_list);
    return PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(loc), program, false);
}

}  // namespace

void Tovin_FindRepeatFilterLoc(TSeqLocVector& queries, const char* repeats_db)
{
    // Existing masks would hide repeats from the search: set them aside.
    std::vector<CRef<CSeq_loc>> saved;
    for (SSeqLoc& q : queries) {
        if (q.seqloc.Empty() || q.scope.Empty())
            CObject::ThrowNullPointerException();
        saved.push_back(q.mask);
        q.mask.Reset();
    }
    CRef<CSearchResultSet> results;
    // The factory is built inside the try too, so a failure there or in the search puts the masks
    // back before rethrowing.
    try {
        results = s_Search(CRef<IQueryFactory>(new CObjMgr_QueryFactory(queries)), repeats_db);
    } catch (...) {
        for (size_t i = 0; i < queries.size(); ++i)
            queries[i].mask = saved[i];
        throw;
    }
    // The masks must be back before the merge below, which reads each one as the start of its
    // list.
    for (size_t i = 0; i < queries.size(); ++i)
        queries[i].mask = saved[i];

    for (size_t i = 0; i < queries.size() && i < results->size(); ++i) {
        const CSearchResults& result = (*results)[i];
        if (!s_HasHits(result))
            continue;
        SSeqLoc& q = queries[i];
        // Starting from the caller's mask makes the new mask an addition to it, not a replacement.
        TovinSeqLoc* ranges = CSeqLoc2TovinSeqLoc(q.mask.GetPointerOrNull());
        s_AddHits(result, &ranges);
        TovinSeqLocCombine(&ranges, kRepeatLink);
        CRef<CSeq_loc> loc = s_RangesToLocation(*q.seqloc, q.scope.GetPointer(), ranges);
        TovinSeqLocFree(ranges);
        q.mask = loc;
    }
}

void Tovin_FindRepeatFilterLoc(TSeqLocVector& queries, const CTovinOptionsHandle* options)
{
    // Null options, options of another kind or disabled repeat filtering leave the queries
    // untouched. The null test has to stay ahead of the dereference.
    if (options == nullptr ||
        dynamic_cast<const CTovinNucleotideOptionsHandle*>(options) == nullptr ||
        !options->GetOptions().GetRepeatFiltering())
        return;
    Tovin_FindRepeatFilterLoc(queries, options->GetOptions().GetRepeatFilteringDB());
}

void Tovin_FindRepeatFilterLoc(CTovinQueryVector& queries, const char* repeats_db)
{
    // The temporary queries carry only location and scope, so existing masks never reach the
    // search and the caller's vector needs no restoring if it throws.
    CTovinQueryVector temp;
    for (size_t i = 0; i < queries.Size(); ++i) {
        CConstRef<CSeq_loc> loc = queries.GetSeqLoc(i);
        CRef<CScope> scope = queries.GetScope(i);
        if (loc.Empty() || scope.Empty())
            CObject::ThrowNullPointerException();
        // Checked for every query before the search starts, so an unsupported location throws
        // while the caller's vector is still unchanged.
        if (!loc->IsWhole() && !loc->IsInt()) {
            VORN_THROW(CTovinException, eInvalidArgument,
                       "Only whole or int typed seq_loc is supported for CTovinQueryVector");
        }
        temp.AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*loc, *scope)));
    }
    CRef<CSearchResultSet> results =
        s_Search(CRef<IQueryFactory>(new CObjMgr_QueryFactory(temp)), repeats_db);

    for (size_t i = 0; i < queries.Size() && i < results->size(); ++i) {
        const CSearchResults& result = (*results)[i];
        if (!s_HasHits(result))
            continue;
        TMaskedQueryRegions regions = queries.GetMaskedRegions(i);
        CTovinQueryFilteredFrames frames(eProgTovinn, regions);
        TovinSeqLoc* ranges = nullptr;
        for (int frame : frames.ListFrames()) {
            // The pointer is read before Release gives up the frame's hold on it. The list then
            // belongs to ranges, which is freed below, so frames must not keep it as well.
            TovinSeqLoc* list = *frames[frame];
            frames.Release(frame);
            if (list != nullptr)
                TovinSeqLocAppend(&ranges, list);
        }
        s_AddHits(result, &ranges);
        TovinSeqLocCombine(&ranges, kRepeatLink);
        TMaskedQueryRegions masked = s_TovinSeqLoc2MaskedRegions(
            *queries.GetSeqLoc(i), queries.GetScope(i).GetPointer(), ranges, eProgTovinn);
        TovinSeqLocFree(ranges);
        // Replaces the query's regions; the earlier ones survive because their lists were joined
        // into ranges.
        queries.SetMaskedRegions(i, masked);
    }
}

}  // namespace tovin
}  // namespace vorn
