#include "tovin_aux_priv.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_interval.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

std::string TovinErrorCode2String(int16_t error_code)
{
    Tovin_Message* msg = nullptr;
    Tovin_PerrorEx(&msg, error_code, __FILE__, 115, -1);
    std::string text = msg && msg->text ? msg->text : "";
    Tovin_MessageFree(msg);
    return text;
}

void Tovin_Message2TSearchMessages(const Tovin_Message* msgs, const TovinQueryInfo* query_info,
                                   TSearchMessages& messages)
{
    if (!msgs || !query_info)
        return;
    messages.resize(static_cast<size_t>(query_info->query_count));
    for (const Tovin_Message* m = msgs; m; m = m->next_message) {
        const std::string text = m->text ? m->text : "";
        if (m->context_index == -1) {
            CRef<CSearchMessage> all(new CSearchMessage(m->level, -1, text));
            for (TQueryMessages& q : messages)
                q.push_back(all);
            continue;
        }
        const int query = query_info->context_array[m->context_index].query_index;
        messages[static_cast<size_t>(query)].push_back(
            CRef<CSearchMessage>(new CSearchMessage(m->level, query, text)));
    }
    messages.RemoveDuplicates();
}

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

CRef<CSeq_loc> CreateWholeSeqLocFromIds(const std::list<CRef<CSeq_id>> seqids)
{
    if (seqids.empty())
        CObject::ThrowNullPointerException();
    CRef<CSeq_loc> retval(new CSeq_loc);
    retval->SetWhole().Assign(*seqids.front());
    return retval;
}

TMaskedQueryRegions PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc> sloc,
                                                     ETovinProgramType program,
                                                     bool assume_both_strands)
{
    TMaskedQueryRegions retval;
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

}  // namespace tovin
}  // namespace vorn
