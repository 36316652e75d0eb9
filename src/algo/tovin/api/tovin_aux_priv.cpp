/*
 * Translates between the C structures of the search core and the C++ objects of the API, and
 * assembles finished results. Core messages are spread over the queries, and mask locations are
 * converted to per-strand entries and back. TovinBuildSearchResultSet is the final step: it lines
 * up ids, alignments, messages and the data made by BuildTovinAncillaryData by position. With
 * per-subject results both functions rely on the same order, with the sets of the first query
 * first, then those of the second, so a change to that order has to be made in both.
 */
#include "tovin_aux_priv.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_interval.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

// Lets the core build a message for the code and returns its text, or an empty string if there is
// no message or no text. The text is copied into a std::string before the message is freed.
std::string TovinErrorCode2String(int16_t error_code)
{
    Tovin_Message* msg = nullptr;
    Tovin_PerrorEx(&msg, error_code, __FILE__, 115, -1);
    std::string text = msg && msg->text ? msg->text : "";
    Tovin_MessageFree(msg);
    return text;
}

// Sorts the core's linked list into one message list per query. If either pointer is null,
// `messages` is left as it was.
void Tovin_Message2TSearchMessages(const Tovin_Message* msgs, const TovinQueryInfo* query_info,
                                   TSearchMessages& messages)
{
    if (!msgs || !query_info)
        return;
    messages.resize(static_cast<size_t>(query_info->query_count));
    for (const Tovin_Message* m = msgs; m; m = m->next_message) {
        const std::string text = m->text ? m->text : "";
        // Index -1 means the message is tied to no single context, so one shared object is put on
        // the list of every query.
        if (m->context_index == -1) {
            CRef<CSearchMessage> all(new CSearchMessage(m->level, -1, text));
            for (TQueryMessages& q : messages)
                q.push_back(all);
            continue;
        }
        // Contexts are finer than queries: the table maps, for example, both strands of a
        // nucleotide query to the same query. The index must be valid for the table, as it is not
        // checked here.
        const int query = query_info->context_array[m->context_index].query_index;
        messages[static_cast<size_t>(query)].push_back(
            CRef<CSearchMessage>(new CSearchMessage(m->level, query, text)));
    }
    // Several contexts of one query can report the same text, so this comes after the whole list
    // has been distributed.
    messages.RemoveDuplicates();
}

// Gives a null reference, not an empty location, when there is nothing to mask; callers have to
// test for it.
CRef<CSeq_loc> MaskedQueryRegionsToPackedSeqLoc(const TMaskedQueryRegions& sloc)
{
    if (sloc.empty())
        return CRef<CSeq_loc>();
    CRef<CPacked_seqint> packed = sloc.ConvertToCPacked_seqint();
    if (packed.Empty())
        return CRef<CSeq_loc>();
    CRef<CSeq_loc> retval(new CSeq_loc);
    retval->SetPacked_int(*packed);
    return retval;
}

// Uses the first id of the list and ignores the others. An empty list throws, since there is no id
// to refer to.
CRef<CSeq_loc> CreateWholeSeqLocFromIds(const std::list<CRef<CSeq_id>> seqids)
{
    if (seqids.empty())
        CObject::ThrowNullPointerException();
    CRef<CSeq_loc> retval(new CSeq_loc);
    retval->SetWhole().Assign(*seqids.front());
    return retval;
}

// Turns a mask into entries with a frame: 0 for protein queries, 1 and -1 for the strands of
// nucleotide queries. An interval with no strand gives two entries, a plus interval gives one, or
// two if both strands are assumed.
TMaskedQueryRegions PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc> sloc,
                                                     ETovinProgramType program,
                                                     bool assume_both_strands)
{
    TMaskedQueryRegions retval;
    // The null test has to come first, because the other conditions dereference the location.
    // Having no mask is normal and yields an empty list.
    if (sloc.Empty() || sloc->IsNull() || sloc->IsEmpty()
        || sloc->Which() == CSeq_loc::e_not_set)
        return retval;

    // The entries share the intervals; the location is never changed
    // through them.
    std::list<CRef<CSeq_interval>> intervals;
    if (sloc->IsInt())
        intervals.push_back(CRef<CSeq_interval>(const_cast<CSeq_interval*>(&sloc->GetInt())));
    else if (sloc->IsPacked_int())
        for (const CRef<CSeq_interval>& itv : sloc->GetPacked_int().Get())
            intervals.push_back(itv);
    else
        VORN_THROW(CTovinException, eNotSupported, "Unsupported Seq-loc type used for mask");

    const bool protein = Tovin_QueryIsProtein(program);
    for (const CRef<CSeq_interval>& itv : intervals) {
        CSeq_interval* interval = itv.GetNonNullPointer();
        if (protein) {
            retval.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(interval, 0)));
            continue;
        }
        // An unset strand means both. A set strand switches the opposite one off unless
        // `assume_both_strands` keeps it; strand values other than plus, minus and both are
        // refused.
        bool plus = true, minus = true;
        if (interval->IsSetStrand()) {
            switch (interval->GetStrand()) {
            case eNa_strand_plus:  minus = assume_both_strands; break;
            case eNa_strand_minus: plus = assume_both_strands;  break;
            case eNa_strand_both:  break;
            default:
                VORN_THROW(CTovinException, eNotSupported,
                           "Unsupported strand type used for query");
            }
        }
        if (plus)
            retval.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(interval, 1)));
        if (minus)
            retval.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(interval, -1)));
    }
    return retval;
}

// Fills `retval` with one entry per alignment set, since the result set pairs them by position.
// Entries that belong to the same query share one object.
void BuildTovinAncillaryData(ETovinProgramType program,
                             const std::vector<CConstRef<CSeq_id>>& query_ids,
                             const TovinScoreBlk* sbp, const TovinQueryInfo* qinfo,
                             const std::vector<CRef<CSeq_align_set>>& alignments,
                             const EResultType result_type,
                             std::vector<CRef<CTovinAncillaryData>>& retval)
{
    retval.clear();
    const size_t count = alignments.size();
    if (Tovin_ProgramIsPhiTovin(program)) {
        // Pattern searches have a single query, so the data of query 0 serves all the sets.
        CRef<CTovinAncillaryData> data(new CTovinAncillaryData(program, 0, sbp, qinfo));
        retval.assign(count, data);
        return;
    }
    if (result_type == ePerQuerySubject) {
        if (count == 0)
            return;
        // Guards the division below against zero queries. With fewer sets than queries the
        // quotient would be 0, and the loop that follows would never end.
        if (query_ids.empty() || count < query_ids.size())
            VORN_THROW(CTovinException, eInvalidArgument,
                       "Fewer alignment sets than queries in a per-subject result set");
        // The number of sets must be a multiple of the number of queries. With 2 queries and 6
        // sets there are 3 subjects, and the entries run 0 0 0 1 1 1 by query.
        const size_t subjects = count / query_ids.size();
        for (size_t q = 0; q * subjects < count; ++q) {
            CRef<CTovinAncillaryData> data(
                new CTovinAncillaryData(program, static_cast<int>(q), sbp, qinfo));
            retval.insert(retval.end(), subjects, data);
        }
        return;
    }
    retval.reserve(count);
    for (size_t i = 0; i < count; ++i)
        retval.push_back(CRef<CTovinAncillaryData>(
            new CTovinAncillaryData(program, static_cast<int>(i), sbp, qinfo)));
}

// Makes the ids, messages and ancillary data parallel to `alignments` before they go into the
// result set. `messages` is in and out: the caller's list may come back longer.
CRef<CSearchResultSet>
TovinBuildSearchResultSet(const std::vector<CConstRef<CSeq_id>>& query_ids,
                          const TovinScoreBlk* sbp, const TovinQueryInfo* qinfo,
                          ETovinProgramType program,
                          const std::vector<CRef<CSeq_align_set>>& alignments,
                          TSearchMessages& messages,
                          const std::vector<std::vector<TMaskedQueryRegions>>& subj_masks,
                          const TSeqLocInfoVector* query_masks, const EResultType result_type)
{
    const size_t count = alignments.size();
    const bool is_phi = Tovin_ProgramIsPhiTovin(program);
    std::vector<CConstRef<CSeq_id>> ids;
    if (is_phi || result_type == ePerQuerySubject) {
        if (query_ids.empty())
            VORN_THROW(CTovinException, eInvalidArgument, "No query ids for the result set");
        if (is_phi) {
            ids.assign(count, query_ids.front());
        } else {
            // Repeats each id once per subject: ids A and B with 6 sets become A A A B B B, the
            // order that BuildTovinAncillaryData uses. The empty id list was ruled out above, so
            // the division is defined.
            const size_t subjects = count / query_ids.size();
            for (const CConstRef<CSeq_id>& id : query_ids)
                ids.insert(ids.end(), subjects, id);
        }
    } else {
        ids = query_ids;
    }

    std::vector<CRef<CTovinAncillaryData>> ancillary;
    BuildTovinAncillaryData(program, query_ids, sbp, qinfo, alignments, result_type, ancillary);
    // Pads with empty lists for sets that had no message; a longer list is not cut.
    if (messages.size() < count)
        messages.resize(count);
    const SPHIQueryInfo* phi_info = is_phi && qinfo ? qinfo->pattern_hits : nullptr;

    CRef<CSearchResultSet> retval(new CSearchResultSet(ids, alignments, messages, ancillary,
                                                       query_masks, result_type, phi_info));
    // Subject masks are attached by position, so they are used only if there is one element per
    // result. On a mismatch they are left off without an error.
    if (!subj_masks.empty() && subj_masks.size() == retval->GetNumResults())
        for (size_t i = 0; i < subj_masks.size(); ++i)
            (*retval)[i].SetSubjectMasks(subj_masks[i]);
    return retval;
}

}  // namespace tovin
}  // namespace vorn
