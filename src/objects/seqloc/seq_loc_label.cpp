// Short texts of locations for messages and reports.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

namespace {

// Builds a one-line text for a location by appending to the caller's string. CSeq_loc::GetLabel
// enters the CSeq_loc overload of s_GetLabel, which picks a form by variant and calls itself
// through s_ListLabel for nested lists. The interval, point, location and list helpers return the
// id that now counts as printed, and the caller hands it to the next part, so a repeated id is
// left out. Those pointers refer into the location itself.
void s_GetLabel(const CSeq_id& id, std::string* label)
{
    *label += id.AsFastaString();
}

/// Nothing when the id repeats the one printed or implied just before.
void s_IdPrefix(const CSeq_id* last_id, const CSeq_id& id, std::string* label)
{
    // With no previous id, as at the start of a label, the id is always written.
    if (last_id && last_id->Compare(id) == CSeq_id::eSeqIdMatch_Yes) {
        return;
    }
    s_GetLabel(id, label);
    *label += ':';
}

// Positions are stored from zero and printed from one, so 10 prints as 11. A fuzz writes its own
// text instead, told which side of the range it is on.
void s_End(const CInt_fuzz* fuzz, TSeqPos pos, bool right, std::string* label)
{
    if (fuzz) {
        fuzz->GetLabel(label, pos, right);
    } else {
        *label += NStr::IntToString(int(pos + 1));
    }
}

const CSeq_id* s_GetLabel(const CSeq_interval& itv, const CSeq_id* last_id, std::string* label)
{
    s_IdPrefix(last_id, itv.GetId(), label);
    const CInt_fuzz* ff = itv.IsSetFuzz_from() ? &itv.GetFuzz_from() : nullptr;
    const CInt_fuzz* ft = itv.IsSetFuzz_to() ? &itv.GetFuzz_to() : nullptr;
    // A reverse interval is written from its high end down: from 10, to 19 gives "c20-11" after
    // the id. Each fuzz moves with its own position, so only the side flag differs between the
    // branches.
    if (itv.IsSetStrand() &&
        (itv.GetStrand() == eNa_strand_minus || itv.GetStrand() == eNa_strand_both_rev)) {
        *label += 'c';
        s_End(ft, itv.GetTo(), false, label);
        *label += '-';
        s_End(ff, itv.GetFrom(), true, label);
    } else {
        s_End(ff, itv.GetFrom(), false, label);
        *label += '-';
        s_End(ft, itv.GetTo(), true, label);
    }
    return &itv.GetId();
}

const CSeq_id* s_GetLabel(const CSeq_point& pnt, const CSeq_id* last_id, std::string* label)
{
    s_IdPrefix(last_id, pnt.GetId(), label);
    if (pnt.IsSetStrand()) {
        *label += GetTypeInfo_enum_ENa_strand()->FindName(pnt.GetStrand(), true);
    }
    s_End(pnt.IsSetFuzz() ? &pnt.GetFuzz() : nullptr, pnt.GetPoint(), true, label);
    return &pnt.GetId();
}

// Declared ahead because the location overload below and this template call each other.
template <class TList>
const CSeq_id* s_ListLabel(const TList& parts, const CSeq_id* last_id, std::string* label);

const CSeq_id* s_GetLabel(const CSeq_loc& loc, const CSeq_id* last_id, std::string* label,
                          bool first)
{
    // The only check for a null string; the other helpers append without one, so a label has to be
    // started here.
    if (!label) {
        return last_id;
    }
    if (!first) {
        *label += ", ";
    }
    switch (loc.Which()) {
    case CSeq_loc::e_Null:
        *label += '~';
        // Nothing was printed about a sequence, so the next part may still leave out the id used
        // before the gap.
        return last_id;
    case CSeq_loc::e_Empty:
        *label += '{';
        s_GetLabel(loc.GetEmpty(), label);
        *label += '}';
        return &loc.GetEmpty();
    case CSeq_loc::e_Whole:
        s_GetLabel(loc.GetWhole(), label);
        return &loc.GetWhole();
    case CSeq_loc::e_Int:
        return s_GetLabel(loc.GetInt(), last_id, label);
    case CSeq_loc::e_Packed_int: {
        *label += '(';
        bool any = false;
        for (const CRef<CSeq_interval>& itv : loc.GetPacked_int().Get()) {
            if (any) {
                *label += ", ";
            }
            any = true;
            last_id = s_GetLabel(*itv, last_id, label);
        }
        *label += ')';
        return last_id;
    }
    case CSeq_loc::e_Pnt:
        return s_GetLabel(loc.GetPnt(), last_id, label);
    case CSeq_loc::e_Packed_pnt: {
        const CPacked_seqpnt& pnts = loc.GetPacked_pnt();
        *label += '(';
        // This id is written even when it repeats the previous one.
        s_GetLabel(pnts.GetId(), label);
        *label += ':';
        bool any = false;
        for (TSeqPos p : pnts.GetPoints()) {
            if (any) {
                *label += ", ";
            }
            any = true;
            *label += NStr::IntToString(int(p + 1));
        }
        *label += ')';
        return &pnts.GetId();
    }
    case CSeq_loc::e_Mix:
        return s_ListLabel(loc.GetMix().Get(), last_id, label);
    case CSeq_loc::e_Equiv:
        return s_ListLabel(loc.GetEquiv().Get(), last_id, label);
    case CSeq_loc::e_Bond: {
        const CSeq_bond& bond = loc.GetBond();
        // End B gets the id of end A, so a bond within one sequence names it once; a bond without
        // B ends in "=?".
        last_id = s_GetLabel(bond.GetA(), last_id, label);
        *label += '=';
        if (bond.IsSetB()) {
            return s_GetLabel(bond.GetB(), last_id, label);
        }
        *label += '?';
        return last_id;
    }
    case CSeq_loc::e_Feat:
        *label += "(feat)";
        return last_id;
    default:
        *label += "(?" "?)";
        return last_id;
    }
}

template <class TList>
const CSeq_id* s_ListLabel(const TList& parts, const CSeq_id* last_id, std::string* label)
{
    *label += '[';
    // Each list starts its own comma count, while the last id carries on into nested lists and out
    // again.
    bool first = true;
    for (const CRef<CSeq_loc>& part : parts) {
        last_id = s_GetLabel(*part, last_id, label, first);
        first = false;
    }
    *label += ']';
    return last_id;
}

} // namespace

void CSeq_loc::GetLabel(std::string* label) const
{
    s_GetLabel(*this, nullptr, label, true);
}

} // namespace objects
} // namespace vorn
