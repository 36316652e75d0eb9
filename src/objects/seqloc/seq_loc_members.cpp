// Ends, strands and the partial and truncated marks of the member
// location classes.

#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/general/Int_fuzz.hpp>
#include "seq_loc_util.hpp"

namespace vorn {
namespace objects {

namespace {

// Answers where member locations start and stop, which strand they are on, and whether an end is
// marked partial or truncated. A mark is no field of its own but a limit in the fuzz of one end:
// s_Place turns mark and direction into an end and a limit, and SEnds reads or writes it there for
// intervals, points and packed points. Packed intervals and mixes hold no marks; they pick the
// part at the wanted end and pass the question on. That pick depends on the combined strand, which
// CStrandMerger works out for both.
enum EMark { eMark_PartialStart, eMark_PartialStop, eMark_TruncStart, eMark_TruncStop };

// The strand counts only when set, so callers may pass any placeholder for an unset one.
bool s_IsMinus(bool is_set, ENa_strand strand)
{
    return is_set && (strand == eNa_strand_minus || strand == eNa_strand_both_rev);
}

/// Which end carries a mark, and the limit that stands for it.
struct SMarkPlace
{
    bool            higher;
    CInt_fuzz::ELim lim;
};

// On a reverse strand the start is the higher end, so both the end and the limit swap. A partial
// start is "lt" on the lower end going forward and "gt" on the higher end going backward. The
// default branch serves eMark_TruncStop.
SMarkPlace s_Place(EMark mark, bool bio_minus)
{
    switch (mark) {
    case eMark_PartialStart:
        return bio_minus ? SMarkPlace{true, CInt_fuzz::eLim_gt} : SMarkPlace{false, CInt_fuzz::eLim_lt};
    case eMark_PartialStop:
        return bio_minus ? SMarkPlace{false, CInt_fuzz::eLim_lt} : SMarkPlace{true, CInt_fuzz::eLim_gt};
    case eMark_TruncStart:
        return bio_minus ? SMarkPlace{true, CInt_fuzz::eLim_tr} : SMarkPlace{false, CInt_fuzz::eLim_tl};
    default:
        return bio_minus ? SMarkPlace{false, CInt_fuzz::eLim_tl} : SMarkPlace{true, CInt_fuzz::eLim_tr};
    }
}

// A fuzz of another kind, or with another limit, does not count as the mark.
bool s_IsLim(const CInt_fuzz* fuzz, CInt_fuzz::ELim lim)
{
    return fuzz && fuzz->IsLim() && fuzz->GetLim() == lim;
}

/// The marks of an object holding one fuzz for each end (the same one for
/// both ends of a point).
template <class TObject>
struct SEnds
{
    // These three are only declared here; each object type needs its own specializations, placed
    // before the first use of Is or Set for that type.
    static const CInt_fuzz* Get(const TObject& o, bool higher);
    static void Drop(TObject& o, bool higher);
    static CInt_fuzz& Make(TObject& o, bool higher);

    static bool Is(const TObject& o, EMark mark, ESeqLocExtremes ext)
    {
        // With positional extremes the strand is ignored and the start is the lower end. With
        // biological ones, a minus interval 10..19 has its start mark in the fuzz of 19.
        SMarkPlace p = s_Place(mark, ext == eExtreme_Biological && o.x_IsMinusStrand());
        return s_IsLim(Get(o, p.higher), p.lim);
    }
    static void Set(TObject& o, EMark mark, bool val, ESeqLocExtremes ext)
    {
        // This check also protects unrelated fuzz: clearing a mark that is not there returns
        // early, so Drop runs only when the fuzz is exactly the mark being cleared.
        if (val == Is(o, mark, ext)) {
            return;
        }
        SMarkPlace p = s_Place(mark, ext == eExtreme_Biological && o.x_IsMinusStrand());
        if (!val) {
            Drop(o, p.higher);
        } else {
            // Whatever the fuzz of that end said before is replaced by the limit. An end thus
            // carries one mark at a time, and partial and truncated exclude each other there.
            Make(o, p.higher).SetLim(p.lim);
        }
    }
};

template <>
const CInt_fuzz* SEnds<CSeq_interval>::Get(const CSeq_interval& o, bool higher)
{
    return higher ? (o.IsSetFuzz_to() ? &o.GetFuzz_to() : nullptr)
                  : (o.IsSetFuzz_from() ? &o.GetFuzz_from() : nullptr);
}
template <>
void SEnds<CSeq_interval>::Drop(CSeq_interval& o, bool higher)
{
    higher ? o.ResetFuzz_to() : o.ResetFuzz_from();
}
template <>
CInt_fuzz& SEnds<CSeq_interval>::Make(CSeq_interval& o, bool higher)
{
    return higher ? o.SetFuzz_to() : o.SetFuzz_from();
}

// Points and packed points have a single fuzz, so their specializations ignore which end is asked
// for, and the limit alone tells start from stop.
template <class TObject>
const CInt_fuzz* s_OneFuzz(const TObject& o)
{
    return o.IsSetFuzz() ? &o.GetFuzz() : nullptr;
}
template <>
const CInt_fuzz* SEnds<CSeq_point>::Get(const CSeq_point& o, bool) { return s_OneFuzz(o); }
template <>
void SEnds<CSeq_point>::Drop(CSeq_point& o, bool) { o.ResetFuzz(); }
template <>
CInt_fuzz& SEnds<CSeq_point>::Make(CSeq_point& o, bool) { return o.SetFuzz(); }
template <>
const CInt_fuzz* SEnds<CPacked_seqpnt>::Get(const CPacked_seqpnt& o, bool) { return s_OneFuzz(o); }
template <>
void SEnds<CPacked_seqpnt>::Drop(CPacked_seqpnt& o, bool) { o.ResetFuzz(); }
template <>
CInt_fuzz& SEnds<CPacked_seqpnt>::Make(CPacked_seqpnt& o, bool) { return o.SetFuzz(); }


/// The strand of several parts: unknown and plus blend into plus, any
/// other disagreement is "other".
class CStrandMerger
{
public:
    // m_Set tells "nothing added yet" from "unknown was added", which m_Strand alone cannot.
    // Without it, unknown followed by minus would give minus rather than other.
    CStrandMerger(void) : m_Strand(eNa_strand_unknown), m_Set(false) {}
    /// False once the answer is "other".
    bool Add(ENa_strand s)
    {
        // Plus takes over from unknown whether or not a part came before: unknown, plus, unknown
        // ends as plus, while unknown, minus ends as other.
        if (m_Strand == eNa_strand_unknown && s == eNa_strand_plus) {
            m_Strand = eNa_strand_plus;
            m_Set = true;
        } else if (m_Strand == eNa_strand_plus && s == eNa_strand_unknown) {
        } else if (!m_Set) {
            m_Strand = s;
            m_Set = true;
        } else if (s != m_Strand) {
            // No later part can change this answer, so callers stop adding once they get false.
            m_Strand = eNa_strand_other;
            return false;
        }
        return true;
    }
    ENa_strand Get(void) const { return m_Strand; }
private:
    ENa_strand m_Strand;
    bool       m_Set;
};

} // namespace

/////////////////////////////////////////////////////////////////////////////
// Interval

bool CSeq_interval::x_IsMinusStrand(void) const
{
    return s_IsMinus(IsSetStrand(), IsSetStrand() ? GetStrand() : eNa_strand_unknown);
}

// From and To keep their numeric roles on either strand; only biological extremes swap them. For
// 10..19 on minus, the biological start is 19 and the positional start is 10.
TSeqPos CSeq_interval::GetStart(ESeqLocExtremes ext) const
{
    return ext == eExtreme_Biological && x_IsMinusStrand() ? GetTo() : GetFrom();
}

TSeqPos CSeq_interval::GetStop(ESeqLocExtremes ext) const
{
    return ext == eExtreme_Biological && x_IsMinusStrand() ? GetFrom() : GetTo();
}

bool CSeq_interval::IsPartialStart(ESeqLocExtremes ext) const
{ return SEnds<CSeq_interval>::Is(*this, eMark_PartialStart, ext); }
bool CSeq_interval::IsPartialStop(ESeqLocExtremes ext) const
{ return SEnds<CSeq_interval>::Is(*this, eMark_PartialStop, ext); }
bool CSeq_interval::IsTruncatedStart(ESeqLocExtremes ext) const
{ return SEnds<CSeq_interval>::Is(*this, eMark_TruncStart, ext); }
bool CSeq_interval::IsTruncatedStop(ESeqLocExtremes ext) const
{ return SEnds<CSeq_interval>::Is(*this, eMark_TruncStop, ext); }
void CSeq_interval::SetPartialStart(bool val, ESeqLocExtremes ext)
{ SEnds<CSeq_interval>::Set(*this, eMark_PartialStart, val, ext); }
void CSeq_interval::SetPartialStop(bool val, ESeqLocExtremes ext)
{ SEnds<CSeq_interval>::Set(*this, eMark_PartialStop, val, ext); }
void CSeq_interval::SetTruncatedStart(bool val, ESeqLocExtremes ext)
{ SEnds<CSeq_interval>::Set(*this, eMark_TruncStart, val, ext); }
void CSeq_interval::SetTruncatedStop(bool val, ESeqLocExtremes ext)
{ SEnds<CSeq_interval>::Set(*this, eMark_TruncStop, val, ext); }

// Positions and fuzz stay as they are. A "lt" on the lower end that read as a biological partial
// start on plus therefore reads as a partial stop once the strand is minus.
void CSeq_interval::FlipStrand(void)
{
    SetStrand(g_FlippedStrand(IsSetStrand(), IsSetStrand() ? GetStrand() : eNa_strand_unknown));
}

/////////////////////////////////////////////////////////////////////////////
// Point

bool CSeq_point::x_IsMinusStrand(void) const
{
    return s_IsMinus(IsSetStrand(), IsSetStrand() ? GetStrand() : eNa_strand_unknown);
}

// One fuzz serves both ends, so "lt" means a partial start on a plus point and, with biological
// extremes, a partial stop on a minus point. Setting one of the marks overwrites the other.
bool CSeq_point::IsPartialStart(ESeqLocExtremes ext) const
{ return SEnds<CSeq_point>::Is(*this, eMark_PartialStart, ext); }
bool CSeq_point::IsPartialStop(ESeqLocExtremes ext) const
{ return SEnds<CSeq_point>::Is(*this, eMark_PartialStop, ext); }
bool CSeq_point::IsTruncatedStart(ESeqLocExtremes ext) const
{ return SEnds<CSeq_point>::Is(*this, eMark_TruncStart, ext); }
bool CSeq_point::IsTruncatedStop(ESeqLocExtremes ext) const
{ return SEnds<CSeq_point>::Is(*this, eMark_TruncStop, ext); }
void CSeq_point::SetPartialStart(bool val, ESeqLocExtremes ext)
{ SEnds<CSeq_point>::Set(*this, eMark_PartialStart, val, ext); }
void CSeq_point::SetPartialStop(bool val, ESeqLocExtremes ext)
{ SEnds<CSeq_point>::Set(*this, eMark_PartialStop, val, ext); }
void CSeq_point::SetTruncatedStart(bool val, ESeqLocExtremes ext)
{ SEnds<CSeq_point>::Set(*this, eMark_TruncStart, val, ext); }
void CSeq_point::SetTruncatedStop(bool val, ESeqLocExtremes ext)
{ SEnds<CSeq_point>::Set(*this, eMark_TruncStop, val, ext); }

// Left is meant along the strand, so the limit swaps on minus. The limits tested are the ones
// s_Place gives for a truncated start with biological extremes, and IsRightOf matches the
// truncated stop in the same way.
bool CSeq_point::IsLeftOf(void) const
{
    return s_IsLim(s_OneFuzz(*this), x_IsMinusStrand() ? CInt_fuzz::eLim_tr : CInt_fuzz::eLim_tl);
}

bool CSeq_point::IsRightOf(void) const
{
    return s_IsLim(s_OneFuzz(*this), x_IsMinusStrand() ? CInt_fuzz::eLim_tl : CInt_fuzz::eLim_tr);
}

void CSeq_point::SetLeftOf(bool val)
{
    // As in SEnds::Set, a fuzz that says something else survives a call with false, because it is
    // dropped only when it is this very mark.
    if (val == IsLeftOf()) {
        return;
    }
    if (!val) {
        ResetFuzz();
    } else {
        SetFuzz().SetLim(x_IsMinusStrand() ? CInt_fuzz::eLim_tr : CInt_fuzz::eLim_tl);
    }
}

void CSeq_point::SetRightOf(bool val)
{
    if (val == IsRightOf()) {
        return;
    }
    if (!val) {
        ResetFuzz();
    } else {
        // The point has one fuzz, so this replaces a left-of mark if there was one.
        SetFuzz().SetLim(x_IsMinusStrand() ? CInt_fuzz::eLim_tl : CInt_fuzz::eLim_tr);
    }
}

void CSeq_point::FlipStrand(void)
{
    SetStrand(g_FlippedStrand(IsSetStrand(), IsSetStrand() ? GetStrand() : eNa_strand_unknown));
}

/////////////////////////////////////////////////////////////////////////////
// Packed points

bool CPacked_seqpnt::x_IsMinusStrand(void) const
{
    return s_IsMinus(IsSetStrand(), IsSetStrand() ? GetStrand() : eNa_strand_unknown);
}

// The points are taken to be listed in biological order, which is not checked here. For 30, 20, 10
// on minus the biological start is 30 and the positional start is 10. An empty list gives
// kInvalidSeqPos.
TSeqPos CPacked_seqpnt::GetStart(ESeqLocExtremes ext) const
{
    const TPoints& p = GetPoints();
    if (p.empty()) {
        return kInvalidSeqPos;
    }
    return ext == eExtreme_Positional && x_IsMinusStrand() ? p.back() : p.front();
}

TSeqPos CPacked_seqpnt::GetStop(ESeqLocExtremes ext) const
{
    const TPoints& p = GetPoints();
    if (p.empty()) {
        return kInvalidSeqPos;
    }
    return ext == eExtreme_Positional && x_IsMinusStrand() ? p.front() : p.back();
}

bool CPacked_seqpnt::IsPartialStart(ESeqLocExtremes ext) const
{ return SEnds<CPacked_seqpnt>::Is(*this, eMark_PartialStart, ext); }
bool CPacked_seqpnt::IsPartialStop(ESeqLocExtremes ext) const
{ return SEnds<CPacked_seqpnt>::Is(*this, eMark_PartialStop, ext); }
bool CPacked_seqpnt::IsTruncatedStart(ESeqLocExtremes ext) const
{ return SEnds<CPacked_seqpnt>::Is(*this, eMark_TruncStart, ext); }
bool CPacked_seqpnt::IsTruncatedStop(ESeqLocExtremes ext) const
{ return SEnds<CPacked_seqpnt>::Is(*this, eMark_TruncStop, ext); }
void CPacked_seqpnt::SetPartialStart(bool val, ESeqLocExtremes ext)
{ SEnds<CPacked_seqpnt>::Set(*this, eMark_PartialStart, val, ext); }
void CPacked_seqpnt::SetPartialStop(bool val, ESeqLocExtremes ext)
{ SEnds<CPacked_seqpnt>::Set(*this, eMark_PartialStop, val, ext); }
void CPacked_seqpnt::SetTruncatedStart(bool val, ESeqLocExtremes ext)
{ SEnds<CPacked_seqpnt>::Set(*this, eMark_TruncStart, val, ext); }
void CPacked_seqpnt::SetTruncatedStop(bool val, ESeqLocExtremes ext)
{ SEnds<CPacked_seqpnt>::Set(*this, eMark_TruncStop, val, ext); }

void CPacked_seqpnt::FlipStrand(void)
{
    SetStrand(g_FlippedStrand(IsSetStrand(), IsSetStrand() ? GetStrand() : eNa_strand_unknown));
}

/////////////////////////////////////////////////////////////////////////////
// Packed intervals

CPacked_seqint::CPacked_seqint(CSeq_id& id, const std::vector<CRange<TSeqPos>>& ranges,
                               ENa_strand strand)
{
    // The ranges are added in the order given, whatever the strand, so for a minus strand the
    // caller lists them in biological order.
    for (const CRange<TSeqPos>& r : ranges) {
        AddInterval(id, r.GetFrom(), r.GetTo(), strand);
    }
}

// Sums the parts without merging them, so overlapping bases count more than once. Both ends are
// included: 10..19 adds 10.
TSeqPos CPacked_seqint::GetLength(void) const
{
    TSeqPos length = 0;
    for (const CRef<CSeq_interval>& itv : Get()) {
        // An interval whose end lies before its start adds nothing; the unsigned subtraction would
        // otherwise wrap round.
        if (!(itv->GetTo() < itv->GetFrom())) {
            length += itv->GetTo() - itv->GetFrom() + 1;
        }
    }
    return length;
}

bool CPacked_seqint::IsSetStrand(EIsSetStrand flag) const
{
    for (const CRef<CSeq_interval>& itv : Get()) {
        if (flag == eIsSetStrand_Any && itv->IsSetStrand()) {
            return true;
        }
        if (flag == eIsSetStrand_All && !itv->IsSetStrand()) {
            return false;
        }
    }
    // With no early answer, All holds and Any does not; an empty list therefore gives true for All
    // and false for Any.
    return flag == eIsSetStrand_All;
}

// Parts on different sequences have no common strand and give other, as do strands that disagree.
// An empty list gives unknown.
ENa_strand CPacked_seqint::GetStrand(void) const
{
    CStrandMerger merger;
    const CSeq_id* first = nullptr;
    for (const CRef<CSeq_interval>& itv : Get()) {
        if (!first) {
            first = &itv->GetId();
        } else if (first->Compare(itv->GetId()) != CSeq_id::eSeqIdMatch_Yes) {
            return eNa_strand_other;
        }
        if (!merger.Add(itv->IsSetStrand() ? itv->GetStrand() : eNa_strand_unknown)) {
            // Stopping before the remaining ids are compared loses nothing, since a mismatch among
            // them would give other too.
            break;
        }
    }
    return merger.Get();
}

void CPacked_seqint::SetStrand(ENa_strand strand)
{
    for (CRef<CSeq_interval>& itv : Set()) {
        itv->SetStrand(strand);
    }
}

void CPacked_seqint::ResetStrand(void)
{
    for (CRef<CSeq_interval>& itv : Set()) {
        itv->ResetStrand();
    }
}

void CPacked_seqint::FlipStrand(void)
{
    for (CRef<CSeq_interval>& itv : Set()) {
        itv->FlipStrand();
    }
}

namespace {

bool s_IsReverse(ENa_strand s)
{
    return s == eNa_strand_minus || s == eNa_strand_both_rev;
}

} // namespace

// Needs at least one interval; the callers below test for an empty list first. Intervals are taken
// in biological order, so only the positional start of a reverse list is at the back. A list of
// mixed strands is "other" and is read from the front.
const CSeq_interval& CPacked_seqint::GetStartInt(ESeqLocExtremes ext) const
{
    return ext == eExtreme_Positional && s_IsReverse(GetStrand()) ? *Get().back() : *Get().front();
}

const CSeq_interval& CPacked_seqint::GetStopInt(ESeqLocExtremes ext) const
{
    return ext == eExtreme_Positional && s_IsReverse(GetStrand()) ? *Get().front() : *Get().back();
}

CSeq_interval& CPacked_seqint::SetStartInt(ESeqLocExtremes ext)
{
    // The cast is sound because this object is not const here and its list refers to changeable
    // intervals.
    return const_cast<CSeq_interval&>(GetStartInt(ext));
}

CSeq_interval& CPacked_seqint::SetStopInt(ESeqLocExtremes ext)
{
    return const_cast<CSeq_interval&>(GetStopInt(ext));
}

// The direction is applied twice, once to choose the interval and once inside it. For 50..60,
// 10..20 on minus, the biological start is the To of the first, 60, and the positional start is
// the From of the last, 10.
TSeqPos CPacked_seqint::GetStart(ESeqLocExtremes ext) const
{
    return Get().empty() ? kInvalidSeqPos : GetStartInt(ext).GetStart(ext);
}

TSeqPos CPacked_seqint::GetStop(ESeqLocExtremes ext) const
{
    return Get().empty() ? kInvalidSeqPos : GetStopInt(ext).GetStop(ext);
}

bool CPacked_seqint::IsPartialStart(ESeqLocExtremes ext) const
{ return !Get().empty() && GetStartInt(ext).IsPartialStart(ext); }
bool CPacked_seqint::IsPartialStop(ESeqLocExtremes ext) const
{ return !Get().empty() && GetStopInt(ext).IsPartialStop(ext); }
bool CPacked_seqint::IsTruncatedStart(ESeqLocExtremes ext) const
{ return !Get().empty() && GetStartInt(ext).IsTruncatedStart(ext); }
bool CPacked_seqint::IsTruncatedStop(ESeqLocExtremes ext) const
{ return !Get().empty() && GetStopInt(ext).IsTruncatedStop(ext); }

// On an empty list the setters do nothing. The interval itself skips the change when the mark
// already has the wanted value.
void CPacked_seqint::SetPartialStart(bool val, ESeqLocExtremes ext)
{ if (!Get().empty()) SetStartInt(ext).SetPartialStart(val, ext); }
void CPacked_seqint::SetPartialStop(bool val, ESeqLocExtremes ext)
{ if (!Get().empty()) SetStopInt(ext).SetPartialStop(val, ext); }
void CPacked_seqint::SetTruncatedStart(bool val, ESeqLocExtremes ext)
{ if (!Get().empty()) SetStartInt(ext).SetTruncatedStart(val, ext); }
void CPacked_seqint::SetTruncatedStop(bool val, ESeqLocExtremes ext)
{ if (!Get().empty()) SetStopInt(ext).SetTruncatedStop(val, ext); }

// Stores a deep copy, so later changes to the argument do not reach this list.
void CPacked_seqint::AddInterval(const CSeq_interval& itv)
{
    CRef<CSeq_interval> copy(new CSeq_interval);
    copy->Assign(itv);
    Set().push_back(copy);
}

void CPacked_seqint::AddInterval(const CSeq_id& id, TSeqPos from, TSeqPos to, ENa_strand strand)
{
    CSeq_interval itv;
    itv.SetFrom(from);
    itv.SetTo(to);
    itv.SetId().Assign(id);
    // An unknown strand is left unset rather than stored as unknown, which keeps IsSetStrand false
    // for the new interval.
    if (strand != eNa_strand_unknown) {
        itv.SetStrand(strand);
    }
    AddInterval(itv);
}

// Unlike AddInterval, this copies the references only: both lists then share the interval objects,
// and a change made through one, such as FlipStrand, shows in the other.
void CPacked_seqint::AddIntervals(const Tdata& ivals)
{
    Set().insert(Set().end(), ivals.begin(), ivals.end());
}

void CPacked_seqint::AddIntervals(const CPacked_seqint& ivals)
{
    AddIntervals(ivals.Get());
}

/////////////////////////////////////////////////////////////////////////////
// Bond

TSeqPos CSeq_bond::GetStart(ESeqLocExtremes) const
{
    TSeqPos a = GetA().GetPoint();
    return IsSetB() ? std::min(a, GetB().GetPoint()) : a;
}

TSeqPos CSeq_bond::GetStop(ESeqLocExtremes) const
{
    TSeqPos a = GetA().GetPoint();
    return IsSetB() ? std::max(a, GetB().GetPoint()) : a;
}

bool CSeq_bond::IsSetStrand(EIsSetStrand flag) const
{
    bool a = GetA().IsSetStrand();
    bool b = IsSetB() && GetB().IsSetStrand();
    switch (flag) {
    case eIsSetStrand_Any: return a || b;
    case eIsSetStrand_All: return a && b;
    default:               return false;
    }
}

// An end without a strand gives way to the other end, even when that is minus; CStrandMerger would
// call unknown and minus other. Two known strands must be equal.
ENa_strand CSeq_bond::GetStrand(void) const
{
    ENa_strand a = GetA().IsSetStrand() ? GetA().GetStrand() : eNa_strand_unknown;
    ENa_strand b = IsSetB() && GetB().IsSetStrand() ? GetB().GetStrand() : eNa_strand_unknown;
    if (a == eNa_strand_unknown) {
        return b;
    }
    if (b == eNa_strand_unknown || a == b) {
        return a;
    }
    return eNa_strand_other;
}

/////////////////////////////////////////////////////////////////////////////
// Mix

const CSeq_loc* CSeq_loc_mix::GetFirstLoc(ENullSegType null_seg) const
{
    for (const CRef<CSeq_loc>& part : Get()) {
        if (null_seg == eNullSeg_Keep || !part->IsNull()) {
            return part.GetPointer();
        }
    }
    return nullptr;
}

const CSeq_loc* CSeq_loc_mix::GetLastLoc(ENullSegType null_seg) const
{
    for (auto it = Get().rbegin(); it != Get().rend(); ++it) {
        if (null_seg == eNullSeg_Keep || !(*it)->IsNull()) {
            return it->GetPointer();
        }
    }
    return nullptr;
}

// Set() is called for its effect on the object alone; the pointer itself comes from the const
// lookup.
CSeq_loc* CSeq_loc_mix::SetFirstLoc(ENullSegType null_seg)
{
    Set();
    return const_cast<CSeq_loc*>(GetFirstLoc(null_seg));
}

CSeq_loc* CSeq_loc_mix::SetLastLoc(ENullSegType null_seg)
{
    Set();
    return const_cast<CSeq_loc*>(GetLastLoc(null_seg));
}

// The parts follow biological order, so a reverse mix has its positional start in the last part.
// The combined strand is worked out only for positional extremes.
const CSeq_loc* CSeq_loc_mix::GetStartLoc(ESeqLocExtremes ext, ENullSegType null_seg) const
{
    return ext == eExtreme_Positional && s_IsReverse(GetStrand()) ? GetLastLoc(null_seg)
                                                                  : GetFirstLoc(null_seg);
}

const CSeq_loc* CSeq_loc_mix::GetStopLoc(ESeqLocExtremes ext, ENullSegType null_seg) const
{
    return ext == eExtreme_Positional && s_IsReverse(GetStrand()) ? GetFirstLoc(null_seg)
                                                                  : GetLastLoc(null_seg);
}

CSeq_loc* CSeq_loc_mix::SetStartLoc(ESeqLocExtremes ext, ENullSegType null_seg)
{
    Set();
    return const_cast<CSeq_loc*>(GetStartLoc(ext, null_seg));
}

CSeq_loc* CSeq_loc_mix::SetStopLoc(ESeqLocExtremes ext, ENullSegType null_seg)
{
    Set();
    return const_cast<CSeq_loc*>(GetStopLoc(ext, null_seg));
}

TSeqPos CSeq_loc_mix::GetStart(ESeqLocExtremes ext) const
{
    // Null parts have no position and are skipped; with no other part left the result is
    // kInvalidSeqPos.
    const CSeq_loc* part = Get().empty() ? nullptr : GetStartLoc(ext, eNullSeg_Skip);
    return part ? part->GetStart(ext) : kInvalidSeqPos;
}

TSeqPos CSeq_loc_mix::GetStop(ESeqLocExtremes ext) const
{
    const CSeq_loc* part = Get().empty() ? nullptr : GetStopLoc(ext, eNullSeg_Skip);
    return part ? part->GetStop(ext) : kInvalidSeqPos;
}

bool CSeq_loc_mix::IsPartialStart(ESeqLocExtremes ext) const
{ return !Get().empty() && GetStartLoc(ext)->IsPartialStart(ext); }
bool CSeq_loc_mix::IsPartialStop(ESeqLocExtremes ext) const
{ return !Get().empty() && GetStopLoc(ext)->IsPartialStop(ext); }
bool CSeq_loc_mix::IsTruncatedStart(ESeqLocExtremes ext) const
{ return !Get().empty() && GetStartLoc(ext)->IsTruncatedStart(ext); }
bool CSeq_loc_mix::IsTruncatedStop(ESeqLocExtremes ext) const
{ return !Get().empty() && GetStopLoc(ext)->IsTruncatedStop(ext); }

void CSeq_loc_mix::SetPartialStart(bool val, ESeqLocExtremes ext)
{
    // The mark is compared first, so a call that changes nothing does not touch the list through
    // Set(). An empty mix never reads as marked and stays empty even for a true value.
    if (val != IsPartialStart(ext) && !Set().empty()) {
        SetStartLoc(ext)->SetPartialStart(val, ext);
    }
}

void CSeq_loc_mix::SetPartialStop(bool val, ESeqLocExtremes ext)
{
    if (val != IsPartialStop(ext) && !Set().empty()) {
        SetStopLoc(ext)->SetPartialStop(val, ext);
    }
}

void CSeq_loc_mix::SetTruncatedStart(bool val, ESeqLocExtremes ext)
{
    if (val != IsTruncatedStart(ext) && !Set().empty()) {
        SetStartLoc(ext)->SetTruncatedStart(val, ext);
    }
}

void CSeq_loc_mix::SetTruncatedStop(bool val, ESeqLocExtremes ext)
{
    if (val != IsTruncatedStop(ext) && !Set().empty()) {
        SetStopLoc(ext)->SetTruncatedStop(val, ext);
    }
}

// Null and Empty parts have no say in the strand. Among the others, a part that yields no id, or
// one on a different sequence, settles the answer as other.
ENa_strand CSeq_loc_mix::GetStrand(void) const
{
    CStrandMerger merger;
    const CSeq_id* first = nullptr;
    for (const CRef<CSeq_loc>& part : Get()) {
        if (part->IsNull() || part->IsEmpty()) {
            continue;
        }
        const CSeq_id* id = part->GetId();
        if (!id) {
            return eNa_strand_other;
        }
        if (!first) {
            first = id;
        } else if (first->Compare(*id) != CSeq_id::eSeqIdMatch_Yes) {
            return eNa_strand_other;
        }
        if (!merger.Add(part->GetStrand())) {
            break;
        }
    }
    return merger.Get();
}

bool CSeq_loc_mix::IsSetStrand(EIsSetStrand flag) const
{
    for (const CRef<CSeq_loc>& part : Get()) {
        // A part counts as set when its strand is not unknown, so one explicitly set to unknown
        // counts as unset here, unlike in CPacked_seqint.
        bool set = part->GetStrand() != eNa_strand_unknown;
        if (flag == eIsSetStrand_Any && set) {
            return true;
        }
        if (flag == eIsSetStrand_All && !set) {
            return false;
        }
    }
    return flag == eIsSetStrand_All;
}

void CSeq_loc_mix::SetStrand(ENa_strand strand)
{
    for (CRef<CSeq_loc>& part : Set()) {
        part->SetStrand(strand);
    }
}

void CSeq_loc_mix::ResetStrand(void)
{
    for (CRef<CSeq_loc>& part : Set()) {
        part->ResetStrand();
    }
}

// The parts keep their order and only their strands change; GetReverseComplement is the one that
// also turns a list round.
void CSeq_loc_mix::FlipStrand(void)
{
    for (CRef<CSeq_loc>& part : Set()) {
        part->FlipStrand();
    }
}

} // namespace objects
} // namespace vorn
