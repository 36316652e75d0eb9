// Growing and reshaping locations: Add of one location to another, the
// rewrites into a mix or a packed-int, and what the mix, the equiv and the
// packed-int take in.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/general/Int_fuzz.hpp>
#include "seq_loc_util.hpp"

namespace vorn {
namespace objects {

namespace {

// Grows a location by another one and changes its type where the old type cannot hold the result.
// Add picks the narrowest form it knows: intervals gather in a packed-int, matching points in a
// packed-pnt, and other pairs usually end in a mix through x_ChangeToMix. The rewrites first copy
// or hold on to the old content, because selecting a new choice drops the old one. Mixes and
// equivs flatten a location of their own type when it is added, and the overloads differ in
// whether they copy or share what they take in.
[[noreturn]] void s_Incompatible(const char* what, CSeq_loc::E_Choice type)
{
    throw CSeqLocException(DIAG_COMPILE_INFO, 0, CSeqLocException::eIncomatible,
                           std::string(what) + CSeq_loc::SelectionName(type));
}

// An unset strand reads as unknown, so s_CanAdd treats a point without a strand and one explicitly
// marked unknown as alike.
template <class T>
ENa_strand s_StrandOf(const T& pnt)
{
    return pnt.IsSetStrand() ? pnt.GetStrand() : eNa_strand_unknown;
}

template <class T>
const CInt_fuzz* s_FuzzOf(const T& pnt)
{
    return pnt.IsSetFuzz() ? &pnt.GetFuzz() : nullptr;
}

// What a point and a packed-pnt have in common besides positions. The pointers lead into the
// examined location and are valid only while it is unchanged.
struct SPointLike
{
    ENa_strand      strand;
    const CSeq_id*  id;
    const CInt_fuzz* fuzz;
};

bool s_PointLike(const CSeq_loc& loc, SPointLike& p)
{
    if (loc.IsPnt()) {
        const CSeq_point& pnt = loc.GetPnt();
        p = SPointLike{s_StrandOf(pnt), &pnt.GetId(), s_FuzzOf(pnt)};
        return true;
    }
    if (loc.IsPacked_pnt()) {
        const CPacked_seqpnt& pnts = loc.GetPacked_pnt();
        p = SPointLike{s_StrandOf(pnts), &pnts.GetId(), s_FuzzOf(pnts)};
        return true;
    }
    return false;
}

/// Two point-like locations that one packed-pnt can hold.
bool s_CanAdd(const CSeq_loc& a, const CSeq_loc& b)
{
    SPointLike pa, pb;
    if (!s_PointLike(a, pa) || !s_PointLike(b, pb)) {
        return false;
    }
    if (pa.strand != pb.strand || pa.id->Compare(*pb.id) != CSeq_id::eSeqIdMatch_Yes) {
        return false;
    }
    // Fuzz must be absent on both sides or equal on both, since a packed-pnt has one fuzz for all
    // its points.
    if (!pa.fuzz || !pb.fuzz) {
        return !pa.fuzz && !pb.fuzz;
    }
    return pa.fuzz->Equals(*pb.fuzz);
}

// Copies positions only. Id, strand and fuzz of `other` are not looked at, so s_CanAdd must have
// accepted the pair before.
void s_AppendPoints(CPacked_seqpnt& dst, const CSeq_loc& other)
{
    if (other.IsPnt()) {
        dst.SetPoints().push_back(other.GetPnt().GetPoint());
    } else {
        const CPacked_seqpnt::TPoints& pts = other.GetPacked_pnt().GetPoints();
        dst.SetPoints().insert(dst.SetPoints().end(), pts.begin(), pts.end());
    }
}

CRef<CSeq_interval> s_CopyInterval(const CSeq_interval& src)
{
    CRef<CSeq_interval> itv(new CSeq_interval);
    itv->Assign(src);
    return itv;
}

/// The intervals `loc` turns into, appended to `out`; throws for a part
/// that has no interval form.
void s_CollectIntervals(const CSeq_loc& loc, CPacked_seqint::Tdata& out,
                        CSeq_loc::E_Choice reported)
{
    switch (loc.Which()) {
    // Null parts add nothing, so a gap inside a mix disappears in the packed-int.
    case CSeq_loc::e_not_set:
    case CSeq_loc::e_Null:
        break;
    case CSeq_loc::e_Int:
        out.push_back(s_CopyInterval(loc.GetInt()));
        break;
    case CSeq_loc::e_Packed_int:
        for (const CRef<CSeq_interval>& itv : loc.GetPacked_int().Get()) {
            out.push_back(s_CopyInterval(*itv));
        }
        break;
    // A point becomes an interval of length one: position 10 turns into 10..10.
    case CSeq_loc::e_Pnt: {
        const CSeq_point& pnt = loc.GetPnt();
        CRef<CSeq_interval> itv(new CSeq_interval);
        itv->SetId().Assign(pnt.GetId());
        itv->SetFrom(pnt.GetPoint());
        itv->SetTo(pnt.GetPoint());
        if (pnt.IsSetStrand()) {
            itv->SetStrand(pnt.GetStrand());
        }
        if (pnt.IsSetFuzz()) {
            const CInt_fuzz& f = pnt.GetFuzz();
            // A one-sided limit goes to one end only: "greater than" marks just the stop, "less
            // than" just the start. Any other fuzz goes to both ends, as separate copies, so a
            // later edit of one end leaves the other alone.
            bool gt = f.IsLim() && f.GetLim() == CInt_fuzz::eLim_gt;
            bool lt = f.IsLim() && f.GetLim() == CInt_fuzz::eLim_lt;
            if (!gt) {
                itv->SetFuzz_from(*g_CopyFuzz(f));
            }
            if (!lt) {
                itv->SetFuzz_to(*g_CopyFuzz(f));
            }
        }
        out.push_back(itv);
        break;
    }
    case CSeq_loc::e_Mix:
        for (const CRef<CSeq_loc>& part : loc.GetMix().Get()) {
            // The part's own type is handed down, so the error names the part that failed and not
            // the mix around it.
            s_CollectIntervals(*part, out, part->Which());
        }
        break;
    default:
        s_Incompatible("CSeq_loc::ChangeToPackedInt(): Can not convert location to packed-int: ",
                       reported);
    }
}

} // namespace

void CSeq_loc::Add(const CSeq_loc& other)
{
    // Marked before anything changes, since the branches below may edit the content in place.
    x_MarkCacheStale();
    switch (Which()) {
    case e_not_set:
        Assign(other);
        break;
    case e_Null:
    case e_Empty:
    case e_Whole:
    case e_Bond:
        x_ChangeToMix(other);
        break;
    case e_Int:
        // Ids are not compared here: intervals in a packed-int carry their own, so ones on
        // different sequences can be packed together.
        if (other.IsInt() || other.IsPacked_int()) {
            x_ChangeToPackedInt(other);
        } else {
            x_ChangeToMix(other);
        }
        break;
    case e_Packed_int:
        if (other.IsInt()) {
            SetPacked_int().AddInterval(other.GetInt());
        } else if (other.IsPacked_int()) {
            SetPacked_int().AddIntervals(other.GetPacked_int());
        } else {
            x_ChangeToMix(other);
        }
        break;
    case e_Pnt:
        // Points that differ in id, strand or fuzz cannot share a packed-pnt and go into a mix as
        // separate parts.
        if (s_CanAdd(*this, other)) {
            x_ChangeToPackedPnt(other);
        } else {
            x_ChangeToMix(other);
        }
        break;
    case e_Packed_pnt:
        if (s_CanAdd(*this, other)) {
            s_AppendPoints(SetPacked_pnt(), other);
        } else {
            x_ChangeToMix(other);
        }
        break;
    case e_Mix:
        SetMix().AddSeqLoc(other);
        break;
    case e_Equiv:
        SetEquiv().Add(other);
        break;
    default:
        s_Incompatible("CSeq_loc::Add(): cannot add sub-location to location of type: ", Which());
    }
}

void CSeq_loc::ChangeToMix(void)
{
    switch (Which()) {
    case e_not_set:
        SetMix();
        break;
    case e_Mix:
        break;
    case e_Packed_int: {
        // SetMix drops the packed-int, so its intervals are read from a copy. Each becomes a part
        // of its own; three intervals give a mix of three.
        CRef<CSeq_loc> old(new CSeq_loc);
        old->Assign(*this);
        CSeq_loc_mix::Tdata& mix = SetMix().Set();
        for (CRef<CSeq_interval>& itv : old->SetPacked_int().Set()) {
            CRef<CSeq_loc> part(new CSeq_loc);
            part->SetInt(*itv);
            mix.push_back(part);
        }
        break;
    }
    default: {
        // Other types, a packed-pnt or an equiv included, become the single first part of the mix,
        // unopened.
        CRef<CSeq_loc> old(new CSeq_loc);
        old->Assign(*this);
        SetMix().Set().push_back(old);
        break;
    }
    }
}

void CSeq_loc::ChangeToPackedInt(void)
{
    switch (Which()) {
    case e_not_set:
    case e_Null:
        SetPacked_int();
        return;
    case e_Packed_int:
        return;
    case e_Int:
    case e_Pnt:
    case e_Mix: {
        // collected aside, so a failing part leaves this location alone
        CPacked_seqint::Tdata itvs;
        s_CollectIntervals(*this, itvs, Which());
        // The source is dropped by SetPacked_int only here, after the whole list has been
        // collected.
        SetPacked_int().Set().swap(itvs);
        return;
    }
    default:
        s_Incompatible("CSeq_loc::ChangeToPackedInt(): Can not convert location to packed-int: ",
                       Which());
    }
}

void CSeq_loc::x_ChangeToMix(const CSeq_loc& other)
{
    ChangeToMix();
    SetMix().AddSeqLoc(other);
}

void CSeq_loc::x_ChangeToPackedInt(const CSeq_interval& ival)
{
    ChangeToPackedInt();
    SetPacked_int().AddInterval(ival);
}

// `other` must be an interval or a packed-int, as Add checks; this location must be convertible,
// or ChangeToPackedInt throws.
void CSeq_loc::x_ChangeToPackedInt(const CSeq_loc& other)
{
    ChangeToPackedInt();
    if (other.IsInt()) {
        SetPacked_int().AddInterval(other.GetInt());
    } else {
        SetPacked_int().AddIntervals(other.GetPacked_int());
    }
}

void CSeq_loc::x_ChangeToPackedPnt(const CSeq_loc& other)
{
    // The reference keeps the point alive, since SetPacked_pnt on the next line makes the location
    // let go of it. This location must be a point already. Its id and fuzz objects move over
    // without a copy, and its position comes first: 5 with 7 and 9 added gives 5, 7, 9.
    CRef<CSeq_point> pnt(&SetPnt());
    CPacked_seqpnt& pnts = SetPacked_pnt();
    if (pnt->IsSetStrand()) {
        pnts.SetStrand(pnt->GetStrand());
    }
    pnts.SetId(pnt->SetId());
    if (pnt->IsSetFuzz()) {
        pnts.SetFuzz(pnt->SetFuzz());
    }
    pnts.SetPoints().push_back(pnt->GetPoint());
    s_AppendPoints(pnts, other);
}

/////////////////////////////////////////////////////////////////////////////
// Members that take in locations

void CSeq_loc_mix::AddSeqLoc(const CSeq_loc& other)
{
    if (other.IsMix()) {
        for (const CRef<CSeq_loc>& part : other.GetMix().Get()) {
            // The cast picks this copying overload. A CRef to a non-const location would otherwise
            // select the one below, and the mix would share parts with a const argument.
            AddSeqLoc(static_cast<const CSeq_loc&>(*part));
        }
        return;
    }
    CRef<CSeq_loc> copy(new CSeq_loc);
    copy->Assign(other);
    Set().push_back(copy);
}

// Takes in the object itself and copies nothing, so later edits through `other` show in the mix.
// It must live on the heap, because the CRef shares its ownership. Nested mixes are opened to
// their parts at any depth.
void CSeq_loc_mix::AddSeqLoc(CSeq_loc& other)
{
    if (other.IsMix()) {
        for (CRef<CSeq_loc>& part : other.SetMix().Set()) {
            AddSeqLoc(*part);
        }
        return;
    }
    Set().push_back(CRef<CSeq_loc>(&other));
}

void CSeq_loc_mix::AddInterval(const CSeq_id& id, TSeqPos from, TSeqPos to, ENa_strand strand)
{
    CRef<CSeq_id> copy(new CSeq_id);
    copy->Assign(id);
    CRef<CSeq_loc> loc(new CSeq_loc);
    // A single position is stored as a point: 7..7 becomes point 7, while 7..8 stays an interval.
    // An unknown strand is left unset in both forms.
    if (from == to) {
        CSeq_point& pnt = loc->SetPnt();
        pnt.SetId(*copy);
        pnt.SetPoint(from);
        if (strand != eNa_strand_unknown) {
            pnt.SetStrand(strand);
        }
    } else {
        CSeq_interval& itv = loc->SetInt();
        itv.SetId(*copy);
        itv.SetFrom(from);
        itv.SetTo(to);
        if (strand != eNa_strand_unknown) {
            itv.SetStrand(strand);
        }
    }
    Set().push_back(loc);
}

// Members of another equiv are taken over by reference and stay shared with it; a location of
// another type is copied and becomes one new alternative.
void CSeq_loc_equiv::Add(const CSeq_loc& other)
{
    if (other.IsEquiv()) {
        for (const CRef<CSeq_loc>& part : other.GetEquiv().Get()) {
            Set().push_back(part);
        }
        return;
    }
    CRef<CSeq_loc> copy(new CSeq_loc);
    copy->Assign(other);
    Set().push_back(copy);
}

} // namespace objects
} // namespace vorn
