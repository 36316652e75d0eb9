/*
 * Converts sequence locations between the object model and the engine's linked lists of ranges,
 * and gets query or subject sequences into the form a search needs. Engine masks are offsets
 * within a query; they are shifted onto the query's interval by Map and collected per query, in
 * query order. Two further functions work on the object manager: one gathers the entries that hold
 * the queries, the other makes a scope fetch many sequences at once by way of a temporary delta
 * sequence. Engine ranges include both ends, while CRange is built here with an open end, which
 * accounts for the many steps of one.
 */
#include <algo/tovin/api/mask_locations.hpp>
#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/tse_handle.hpp>

#include <stdexcept>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// The first node goes into the list's own slot and later ones are attached at the tail, so the
// chain need not be walked from its head. The caller keeps tail between calls and starts it as
// null.
void s_Append(CTovinSeqLoc& list, TovinSeqLoc*& tail, TSeqPos from, TSeqPos to)
{
    TovinSeqLoc* node = TovinSeqLocNew(tail ? &tail : &list.Slot(), int(from), int(to));
    if (node == nullptr)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Range list");
    tail = node;
}

} // namespace

// Gives null for a location that names no particular range, including a whole one, and for a
// packed or mixed location without usable parts. A point counts as a range of length one, but only
// inside a mix; a bare point is refused with eNotSupported. The caller takes over the returned
// chain.
TovinSeqLoc* CSeqLoc2TovinSeqLoc(const CSeq_loc* loc)
{
    if (loc == nullptr || loc->IsNull() || loc->IsEmpty() || loc->IsWhole())
        return nullptr;
    // Owns the nodes until Release, so an exception halfway through does not leave them behind.
    CTovinSeqLoc list;
    TovinSeqLoc* tail = nullptr;
    if (loc->IsInt()) {
        s_Append(list, tail, loc->GetInt().GetFrom(), loc->GetInt().GetTo());
    } else if (loc->IsPacked_int()) {
        for (const CRef<CSeq_interval>& itv : loc->GetPacked_int().Get())
            s_Append(list, tail, itv->GetFrom(), itv->GetTo());
    } else if (loc->IsMix()) {
        for (const CRef<CSeq_loc>& part : loc->GetMix().Get()) {
            if (part->IsInt())
                s_Append(list, tail, part->GetInt().GetFrom(), part->GetInt().GetTo());
            else if (part->IsPnt())
                s_Append(list, tail, part->GetPnt().GetPoint(), part->GetPnt().GetPoint());
        }
    } else {
        VORN_THROW(CTovinException, eNotSupported, "Unsupported CSeq_loc type");
    }
    return list.Release();
}

// Shifts a range given relative to target into target's coordinates and cuts it at target's end.
// With target 100 to 199, range 10 to 19 becomes 110 to 119, and 90 to 120 becomes 190 to 199. A
// range that is empty or starts beyond the end yields the whole target, which s_AddRegion takes as
// a sign to drop it.
CRange<TSeqPos> Map(const CRange<TSeqPos>& target, const CRange<TSeqPos>& range)
{
    if (target.Empty())
        throw std::runtime_error("Target range is empty");
    const TSeqPos last = target.GetTo();
    // The sum is unsigned and can wrap round to a small number for a huge start; the separate test
    // of the start alone catches that.
    if (range.Empty() || range.GetFrom() + target.GetFrom() > last || range.GetFrom() > last)
        return target;
    const TSeqPos from = target.GetFrom() + range.GetFrom();
    const TSeqPos to = std::min(target.GetFrom() + range.GetTo(), last);
    // The constructor takes an open end, hence the step of one past the last position.
    return CRange<TSeqPos>(from, to + 1);
}

namespace {

/// Adds the region of one engine range, unless it falls outside the query
/// or covers all of it.
void s_AddRegion(TMaskedQueryRegions& regions, const CSeq_interval& query,
                 const CRange<TSeqPos>& query_range, const SSeqRange& r, int frame)
{
    CRange<TSeqPos> mapped = Map(query_range, CRange<TSeqPos>(TSeqPos(r.left),
                                                              TSeqPos(r.right) + 1));
    if (mapped.Empty() || mapped == query_range)
        return;
    CRef<CSeq_interval> itv(new CSeq_interval);
    itv->SetId().Assign(query.GetId());
    itv->SetFrom(mapped.GetFrom());
    itv->SetTo(mapped.GetToOpen() - 1);
    regions.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(itv.GetPointer(), frame)));
}

} // namespace

// Appends one entry to mask_v per query, even when nothing is masked, so that entries line up with
// the queries. The masks lie query after query with n contexts each: with n = 6, context 2 of
// query 1 is at index 1 * 6 + 2 = 8.
void Tovin_GetSeqLocInfoVector(ETovinProgramType program, const CPacked_seqint& queries,
                               const TovinMaskLoc* mask, TSeqLocInfoVector& mask_v)
{
    const unsigned int n = GetNumberOfContexts(program);
    const size_t num_in_mask = size_t(mask->total_size) / n;
    const size_t num_ids = queries.Get().size();
    // Checked before the loop because j indexes context_masks without any further bound.
    if (num_in_mask != num_ids) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Tovin_GetSeqLocInfoVector: number of query ids " +
                   std::to_string(num_ids) + " not equal to number of queries in mask " +
                   std::to_string(num_in_mask));
    }
    const bool nucleotide = program == eProgTovinn || program == eProgMapping;
    size_t j = 0;
    for (const CRef<CSeq_interval>& query : queries.Get()) {
        const CRange<TSeqPos> query_range(query->GetFrom(), query->GetTo() + 1);
        TMaskedQueryRegions regions;
        if (nucleotide) {
            // Nucleotide queries have two contexts, and only one list is used, since taking both
            // could report a region twice. The second serves when the first is empty; its regions
            // are then reversed, and the frame is 0 in either case.
            const TovinSeqLoc* list = mask->context_masks[2 * j];
            bool reversed = false;
            if (list == nullptr) {
                list = mask->context_masks[2 * j + 1];
                reversed = true;
            }
            for (; list != nullptr; list = list->next_loc)
                s_AddRegion(regions, *query, query_range, *list->seq_range, 0);
            if (reversed)
                regions.reverse();
        } else {
            for (unsigned int k = 0; k < n; ++k) {
                const TovinSeqLoc* list = mask->context_masks[j * n + k];
                if (list == nullptr)
                    continue;
                const int frame = TOVIN_ContextToFrame(program, k);
                // The value 127 marks a context that has no frame.
                if (frame == 127) {
                    VORN_THROW(CTovinException, eCoreTovinError,
                               "Conversion from context to frame failed for '" +
                               Tovin_ProgramNameFromType(program) + "'");
                }
                for (; list != nullptr; list = list->next_loc)
                    s_AddRegion(regions, *query, query_range, *list->seq_range, frame);
            }
        }
        mask_v.push_back(regions);
        ++j;
    }
}

// Returns a null reference for no queries at all. A query whose location has no single id is
// skipped, so positions in the result need not match those in queries, and two queries from one
// top-level entry add that entry twice.
CRef<CBioseq_set> TSeqLocVector2Bioseqs(const TSeqLocVector& queries)
{
    CRef<CBioseq_set> out;
    if (queries.empty())
        return out;
    out.Reset(new CBioseq_set);
    for (const SSeqLoc& query : queries) {
        const CSeq_id* id = query.seqloc->GetId();
        if (id == nullptr)
            continue;
        CBioseq_Handle bh = query.scope->GetBioseqHandle(*id);
        CConstRef<CSeq_entry> top = bh.GetTSE_Handle().GetCompleteTSE();
        // The set refers to the scope's own entry, not to a copy, and the cast drops its const.
        // Changing an entry through the result would change what the scope holds.
        out->SetSeq_set().push_back(CRef<CSeq_entry>(const_cast<CSeq_entry*>(top.GetPointer())));
    }
    return out;
}

namespace {

/// Resolving the virtual sequence's map over every segment makes the
/// object manager fetch every referenced sequence.
void s_ResolveVirtualSequence(CScope& scope, const CBioseq_Handle& virtual_seq)
{
    // The largest possible resolve count leaves the depth of nested references unrestricted.
    SSeqMapSelector sel(7, size_t(-1));
    sel.SetTopTSE(virtual_seq.GetTSE_Handle());
    virtual_seq.GetSeqMap().CanResolveRange(&scope, sel);
}

} // namespace

// Builds a virtual sequence whose delta parts point at the wanted ranges, adds it to the scope and
// resolves its map, instead of fetching the sequences one by one. ids and ranges are matched by
// position, and the surplus of the longer one is ignored. The virtual sequence is still in the
// scope on return.
void LoadSequencesToScope(std::vector<CSeq_id_Handle>& ids,
                          std::vector<CRange<TSeqPos>>& ranges, CRef<CScope>& scope)
{
    CScope::TBioseqHandles handles = scope->GetBioseqHandles(ids);
    CRef<CBioseq> seq(new CBioseq);
    CSeq_inst& inst = seq->SetInst();
    inst.SetRepr(CSeq_inst::eRepr_virtual);
    inst.SetMol(CSeq_inst::eMol_not_set);
    CDelta_ext& delta = inst.SetExt().SetDelta();
    for (size_t i = 0; i < handles.size() && i < ranges.size(); ++i) {
        // An id the scope could not find has no handle, and a delta part for it would have nothing
        // to refer to.
        if (!handles[i])
            continue;
        const CRange<TSeqPos>& r = ranges[i];
        // The open end becomes an inclusive one: a range from 100 with open end 200 is stored as
        // 100 to 199.
        TSeqPos from = r.GetFrom(), to = r.GetToOpen() - 1;
        if (r.GetToOpen() < r.GetFrom()) {
            const TSeqPos length = handles[i].GetBioseqLength();
            from = length - r.GetFrom();
            to = length - r.GetToOpen() + 1;
        }
        CRef<CDelta_seq> part(new CDelta_seq);
        CSeq_interval& itv = part->SetLoc().SetInt();
        itv.SetId().Assign(*handles[i].GetSeq_id_Handle().GetSeqId());
        itv.SetFrom(from);
        itv.SetTo(to);
        delta.Set().push_back(part);
    }
    CBioseq_Handle added = scope->AddBioseq(*seq);
    s_ResolveVirtualSequence(*scope, added);
    handles.clear();
}

} // namespace tovin
} // namespace vorn
