// The core of a location: construction, total range and id, strand, ends,
// changes of strand and id, and the deep copy.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <corelib/vorndiag.hpp>
#include "seq_loc_util.hpp"

namespace vorn {
namespace objects {

namespace {

typedef CSeq_loc::TRange TRange;

// A position becomes a range of length one. Positions are inclusive while TRange is built from a
// start and an open end, so the end goes through g_ToOpen: position 7 gives a range that covers 7
// and nothing else.
TRange s_PointRange(TSeqPos p)
{
    return TRange(p, g_ToOpen(p));
}

// The two strand values that run from high positions to low. Unknown, plus, both and the rest
// count as forward.
bool s_IsReverse(ENa_strand s)
{
    return s == eNa_strand_minus || s == eNa_strand_both_rev;
}

// Must keep throwing and stay noreturn: GetStrand(), GetStart() and GetStop() end in a default
// branch that calls this and have no return after the switch, so coming back from here would run
// off the end of a function that owes a value.
[[noreturn]] void s_Unsupported(const std::string& where, CSeq_loc::E_Choice type)
{
    throw CSeqLocException(DIAG_COMPILE_INFO, 0, CSeqLocException::eUnsupported,
                           where + ": " + CSeq_loc::SelectionName(type));
}

/// Whether the cache serves the variant: only the locations of several
/// parts are worth it, and only their members can change unseen.
bool s_Cached(CSeq_loc::E_Choice type)
{
    return type == CSeq_loc::e_Packed_int || type == CSeq_loc::e_Mix ||
        type == CSeq_loc::e_Equiv;
}

} // namespace

// Codes not listed here fall through to the base class, so a new enumerator needs its own case to
// be reported by name.
const char* CSeqLocException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eNotSet:      return "eNotSet";
    case eMultipleId:  return "eMultipleId";
    case eUnsupported: return "eUnsupported";
    case eBadLocation: return "eBadLocation";
    case eBadIterator: return "eBadIterator";
    case eIncomatible: return "eIncomatible";
    case eOutOfRange:  return "eOutOfRange";
    case eOtherError:  return "eOtherError";
    default:           return CException::GetErrCodeString();
    }
}

/////////////////////////////////////////////////////////////////////////////
// Construction

CSeq_loc::CSeq_loc(void)
    : m_CachedId(nullptr)
{
}

// An index of e_not_set, or one at or beyond e_MaxChoice, is ignored without an error and leaves
// the location with no variant selected.
CSeq_loc::CSeq_loc(E_Choice index)
    : m_CachedId(nullptr)
{
    if (index > e_not_set && int(index) < int(e_MaxChoice)) {
        Select(index);
    }
}

CSeq_loc::CSeq_loc(CSeq_id& id, TSeqPos point, ENa_strand strand)
    : m_CachedId(nullptr)
{
    CSeq_point& pnt = SetPnt();
    pnt.SetPoint(point);
    pnt.SetId(id);
    // An unknown strand is left unset rather than stored, so IsSetStrand() answers false for a
    // location built without one. The other constructors do the same for an interval and for
    // points.
    if (strand != eNa_strand_unknown) {
        pnt.SetStrand(strand);
    }
}

// Both ends are inclusive: from 10 to 19 is ten positions. They are stored as given, with no check
// of their order.
CSeq_loc::CSeq_loc(CSeq_id& id, TSeqPos from, TSeqPos to, ENa_strand strand)
    : m_CachedId(nullptr)
{
    CSeq_interval& itv = SetInt();
    itv.SetFrom(from);
    itv.SetTo(to);
    itv.SetId(id);
    if (strand != eNa_strand_unknown) {
        itv.SetStrand(strand);
    }
}

// Picks the simplest variant for the list: exactly one range becomes a plain interval, anything
// else a Packed_int. An empty list therefore gives a Packed_int too, not a Null or an unset
// location.
CSeq_loc::CSeq_loc(CSeq_id& id, TRanges ranges, ENa_strand strand)
    : m_CachedId(nullptr)
{
    if (ranges.size() == 1) {
        CSeq_interval& itv = SetInt();
        itv.SetFrom(ranges.front().GetFrom());
        itv.SetTo(ranges.front().GetTo());
        itv.SetId(id);
        if (strand != eNa_strand_unknown) {
            itv.SetStrand(strand);
        }
    } else {
        CRef<CPacked_seqint> packed(new CPacked_seqint(id, ranges, strand));
        SetPacked_int(*packed);
    }
}

// Same choice as for ranges: a single point becomes a Pnt, while several points, or none, become a
// Packed_pnt, which holds one id and one strand for all its points.
CSeq_loc::CSeq_loc(CSeq_id& id, const TPoints& points, ENa_strand strand)
    : m_CachedId(nullptr)
{
    if (points.size() == 1) {
        CSeq_point& pnt = SetPnt();
        pnt.SetPoint(points.front());
        pnt.SetId(id);
        if (strand != eNa_strand_unknown) {
            pnt.SetStrand(strand);
        }
    } else {
        CPacked_seqpnt& pnts = SetPacked_pnt();
        pnts.SetId(id);
        pnts.SetPoints() = points;
        if (strand != eNa_strand_unknown) {
            pnts.SetStrand(strand);
        }
    }
}

// The cache holds a counted reference to its id in a raw atomic pointer, so nothing releases it
// unless it is done here.
CSeq_loc::~CSeq_loc(void)
{
    x_SetCachedId(nullptr);
}

// Swaps the cached id and keeps the reference counts right; null just empties the cache. Const
// because the cache is filled from const getters, possibly by several threads at once.
void CSeq_loc::x_SetCachedId(const CSeq_id* id) const
{
    // The new reference is taken before the old one is dropped. When both are the same object the
    // count goes up and then down, and so cannot touch zero in between.
    if (id) {
        id->AddReference();
    }
    // The atomic exchange hands each old pointer to exactly one caller, so two threads filling the
    // cache together still release each reference once.
    const CSeq_id* old = m_CachedId.exchange(id, std::memory_order_acq_rel);
    if (old) {
        old->RemoveReference();
    }
}

// Drops both halves of the cache. Storing kDirtyCache in from is enough to void the range, since
// x_UpdateTotalRange() looks at from before it reads to_open. The id is voided apart, because
// CheckId() reads it without looking at the range.
void CSeq_loc::x_MarkCacheStale(void) const
{
    m_CachedRange.from.store(kDirtyCache, std::memory_order_release);
    // The plain load spares the locations that have no cached id, the usual case for single-part
    // variants, an atomic exchange on every setter call.
    if (m_CachedId.load(std::memory_order_relaxed)) {
        x_SetCachedId(nullptr);
    }
}

// Reading in new content can replace the data without passing through the setters below, so
// whatever was cached before is dropped here.
void CSeq_loc::PostRead(void) const
{
    x_MarkCacheStale();
}

// Defines both setters of a variant, the one that takes a value and the one that returns a
// reference for editing. Each marks the cache stale before it hands over to Tparent, because the
// caller may change ids or positions through the reference it gets.
#define VORN_SEQ_LOC_SETTERS(Variant)                                           \
void CSeq_loc::Set##Variant(T##Variant& v)                                      \
{                                                                               \
    x_MarkCacheStale();                                                         \
    Tparent::Set##Variant(v);                                                   \
}                                                                               \
CSeq_loc::T##Variant& CSeq_loc::Set##Variant(void)                              \
{                                                                               \
    x_MarkCacheStale();                                                         \
    return Tparent::Set##Variant();                                             \
}

// A variant missing from this list would be changed with the cached range and id still standing.
// Null is written out by hand below, as it carries no value.
VORN_SEQ_LOC_SETTERS(Empty)
VORN_SEQ_LOC_SETTERS(Whole)
VORN_SEQ_LOC_SETTERS(Int)
VORN_SEQ_LOC_SETTERS(Packed_int)
VORN_SEQ_LOC_SETTERS(Pnt)
VORN_SEQ_LOC_SETTERS(Packed_pnt)
VORN_SEQ_LOC_SETTERS(Mix)
VORN_SEQ_LOC_SETTERS(Equiv)
VORN_SEQ_LOC_SETTERS(Bond)
VORN_SEQ_LOC_SETTERS(Feat)

#undef VORN_SEQ_LOC_SETTERS

void CSeq_loc::SetNull(void)
{
    x_MarkCacheStale();
    Tparent::SetNull();
}

/////////////////////////////////////////////////////////////////////////////
// Ids and total range

bool CSeq_loc::x_UpdateId(const CSeq_id*& id, const CSeq_id* other, bool may_throw)
{
    if (other == id || !other) {
        return true;
    }
    if (!id) {
        id = other;
        return true;
    }
    if (id->Equals(*other)) {
        return true;
    }
    if (may_throw) {
        throw CSeqLocException(DIAG_COMPILE_INFO, 0, CSeqLocException::eMultipleId,
                               "CSeq_loc::GetTotalRange() is not defined for seq-loc with "
                               "several different seq-ids");
    }
    return false;
}

// Walks the whole location, carrying a single id through the recursion so that parts are compared
// across all levels of nesting. Any second id throws eMultipleId. The result spans the gaps: a Mix
// of 10 to 19 and 30 to 39 combines the ranges [10, 20) and [30, 40) into [10, 40).
CSeq_loc::TRange CSeq_loc::x_CalculateTotalRangeCheckId(const CSeq_id*& id) const
{
    TRange total;
    switch (Which()) {
    case e_not_set:
    // Neither variant has an id or a position, so inside a Mix they leave both the running id and
    // the combined range as they were.
    case e_Null:
        break;
    // Empty names a sequence but covers none of it: its id takes part in the check, while the
    // range stays as constructed.
    case e_Empty:
        x_UpdateId(id, &GetEmpty(), true);
        break;
    case e_Whole:
        x_UpdateId(id, &GetWhole(), true);
        // The real length of the sequence is not known here, so the widest range stands in for it
        // and swallows the other parts when combined in a Mix.
        total = TRange::GetWhole();
        break;
    case e_Int: {
        const CSeq_interval& itv = GetInt();
        x_UpdateId(id, &itv.GetId(), true);
        total = TRange(itv.GetFrom(), g_ToOpen(itv.GetTo()));
        break;
    }
    case e_Packed_int:
        for (const CRef<CSeq_interval>& itv : GetPacked_int().Get()) {
            x_UpdateId(id, &itv->GetId(), true);
            total.CombineWith(TRange(itv->GetFrom(), g_ToOpen(itv->GetTo())));
        }
        break;
    case e_Pnt:
        x_UpdateId(id, &GetPnt().GetId(), true);
        total = s_PointRange(GetPnt().GetPoint());
        break;
    case e_Packed_pnt: {
        const CPacked_seqpnt& pnts = GetPacked_pnt();
        x_UpdateId(id, &pnts.GetId(), true);
        for (TSeqPos p : pnts.GetPoints()) {
            total.CombineWith(s_PointRange(p));
        }
        break;
    }
    case e_Mix:
        // Parts are computed afresh instead of through their own cached ranges, since the id has
        // to be passed along and checked with each one.
        for (const CRef<CSeq_loc>& part : GetMix().Get()) {
            total.CombineWith(part->x_CalculateTotalRangeCheckId(id));
        }
        break;
    case e_Equiv:
        for (const CRef<CSeq_loc>& part : GetEquiv().Get()) {
            total.CombineWith(part->x_CalculateTotalRangeCheckId(id));
        }
        break;
    case e_Bond: {
        const CSeq_bond& bond = GetBond();
        x_UpdateId(id, &bond.GetA().GetId(), true);
        total = s_PointRange(bond.GetA().GetPoint());
        // The second point of a bond is optional. When present it must be on the same id as the
        // first, or this throws.
        if (bond.IsSetB()) {
            x_UpdateId(id, &bond.GetB().GetId(), true);
            total.CombineWith(s_PointRange(bond.GetB().GetPoint()));
        }
        break;
    }
    default:
        s_Unsupported("CSeq_loc::CalculateTotalRange(): unsupported location type", Which());
    }
    return total;
}

// Serves the total range from the cache, or computes it and fills the cache. If the calculation
// throws because of differing ids, nothing has been stored and the next call computes and throws
// again.
CSeq_loc::TRange CSeq_loc::x_UpdateTotalRange(void) const
{
    // This acquire load pairs with the release store of from below. A reader that sees a real
    // start therefore also sees the end written before it, which is why to_open can be read
    // relaxed.
    TSeqPos from = m_CachedRange.from.load(std::memory_order_acquire);
    if (from != kDirtyCache) {
        return TRange(from, m_CachedRange.to_open.load(std::memory_order_relaxed));
    }
    const CSeq_id* id = nullptr;
    TRange range = x_CalculateTotalRangeCheckId(id);
    // For the other variants from stays at kDirtyCache, so their range is worked out on every
    // call, straight from the current data.
    if (s_Cached(Which())) {
        // the id first, then the end, and the start last
        x_SetCachedId(id);
        m_CachedRange.to_open.store(range.GetToOpen(), std::memory_order_relaxed);
        m_CachedRange.from.store(range.GetFrom(), std::memory_order_release);
    }
    return range;
}

// The same walk as for the total range, but for ids alone, and with a choice between throwing and
// returning false. It stops at the first mismatch. Nested locations go through CheckId(), so their
// cached ids are used and filled on the way.
bool CSeq_loc::x_CheckId(const CSeq_id*& id, bool may_throw) const
{
    switch (Which()) {
    case e_not_set:
    // Having no id is not a conflict: the answer is true and id stays as it was.
    case e_Null:
        return true;
    case e_Empty:
        return x_UpdateId(id, &GetEmpty(), may_throw);
    case e_Whole:
        return x_UpdateId(id, &GetWhole(), may_throw);
    case e_Int:
        return x_UpdateId(id, &GetInt().GetId(), may_throw);
    case e_Packed_int:
        for (const CRef<CSeq_interval>& itv : GetPacked_int().Get()) {
            if (!x_UpdateId(id, &itv->GetId(), may_throw)) {
                return false;
            }
        }
        return true;
    case e_Pnt:
        return x_UpdateId(id, &GetPnt().GetId(), may_throw);
    case e_Packed_pnt:
        return x_UpdateId(id, &GetPacked_pnt().GetId(), may_throw);
    case e_Mix:
        for (const CRef<CSeq_loc>& part : GetMix().Get()) {
            if (!part->CheckId(id, may_throw)) {
                return false;
            }
        }
        return true;
    case e_Equiv:
        for (const CRef<CSeq_loc>& part : GetEquiv().Get()) {
            if (!part->CheckId(id, may_throw)) {
                return false;
            }
        }
        return true;
    case e_Bond: {
        const CSeq_bond& bond = GetBond();
        if (!x_UpdateId(id, &bond.GetA().GetId(), may_throw)) {
            return false;
        }
        return !bond.IsSetB() || x_UpdateId(id, &bond.GetB().GetId(), may_throw);
    }
    // Feat and unknown variants have no id to offer. They fail the check even where may_throw is
    // false, so GetId() gives null for them.
    default:
        if (may_throw) {
            s_Unsupported("CSeq_loc::CheckId(): unsupported location type", Which());
        }
        return false;
    }
}

// Checks that this location has a single id and that it agrees with the one passed in. A null id
// is filled in; one already set acts as a demand, so passing A to a location on B gives false or
// throws, and id still points to A.
bool CSeq_loc::CheckId(const CSeq_id*& id, bool may_throw) const
{
    const CSeq_id* mine = m_CachedId.load(std::memory_order_acquire);
    if (!mine) {
        // The location is first checked against a fresh local pointer and not against the caller's
        // id. Otherwise the caller's object could end up in the cache of a location that has no id
        // of its own, and a failed check could leave a half-found id with the caller.
        const CSeq_id* local = nullptr;
        if (!x_CheckId(local, may_throw)) {
            return false;
        }
        mine = local;
        // Only an id that was found is cached; a Mix made of Null parts is walked again each time.
        // The range is not touched here, so the id can be cached while from is still kDirtyCache.
        if (mine && s_Cached(Which())) {
            x_SetCachedId(mine);
        }
    }
    return x_UpdateId(id, mine, may_throw);
}

// Null has two meanings here: the location has no id, or its parts have different ones. Call
// CheckId() to tell them apart.
const CSeq_id* CSeq_loc::GetId(void) const
{
    const CSeq_id* id = nullptr;
    return CheckId(id, false) ? id : nullptr;
}

/////////////////////////////////////////////////////////////////////////////
// Strand and ends

ENa_strand CSeq_loc::GetStrand(void) const
{
    switch (Which()) {
    case e_not_set:
    case e_Null:
    case e_Empty:
        return eNa_strand_unknown;
    case e_Whole:
        return eNa_strand_both;
    case e_Int:
        return GetInt().IsSetStrand() ? GetInt().GetStrand() : eNa_strand_unknown;
    case e_Packed_int:
        return GetPacked_int().GetStrand();
    case e_Pnt:
        return GetPnt().IsSetStrand() ? GetPnt().GetStrand() : eNa_strand_unknown;
    case e_Packed_pnt:
        return GetPacked_pnt().IsSetStrand() ? GetPacked_pnt().GetStrand() : eNa_strand_unknown;
    case e_Mix:
        return GetMix().GetStrand();
    case e_Bond:
        return GetBond().GetStrand();
    default:
        s_Unsupported("CSeq_loc::GetStrand(): unsupported location type", Which());
    }
}

// Unlike GetStrand() this does not throw. Whole answers false here although GetStrand() reports
// both for it, since that strand is implied and not stored.
bool CSeq_loc::IsSetStrand(EIsSetStrand flag) const
{
    switch (Which()) {
    case e_Int:        return GetInt().IsSetStrand();
    case e_Packed_int: return GetPacked_int().IsSetStrand(flag);
    case e_Pnt:        return GetPnt().IsSetStrand();
    case e_Packed_pnt: return GetPacked_pnt().IsSetStrand();
    case e_Mix:        return GetMix().IsSetStrand(flag);
    case e_Bond:       return GetBond().IsSetStrand(flag);
    default:           return false;
    }
}

// Locations without positions give kInvalidSeqPos, so callers must test for it before doing
// arithmetic with the result. Equiv and Feat throw. GetStop() follows the same rules.
TSeqPos CSeq_loc::GetStart(ESeqLocExtremes ext) const
{
    switch (Which()) {
    case e_not_set:
    case e_Null:
    case e_Empty:
        return kInvalidSeqPos;
    case e_Whole:      return 0;
    case e_Int:        return GetInt().GetStart(ext);
    case e_Packed_int: return GetPacked_int().GetStart(ext);
    case e_Pnt:        return GetPnt().GetPoint();
    case e_Packed_pnt: return GetPacked_pnt().GetStart(ext);
    case e_Mix:        return GetMix().GetStart(ext);
    case e_Bond:       return GetBond().GetStart(ext);
    default:
        s_Unsupported("CSeq_loc::GetStart(): unsupported location type", Which());
    }
}

TSeqPos CSeq_loc::GetStop(ESeqLocExtremes ext) const
{
    switch (Which()) {
    case e_not_set:
    case e_Null:
    case e_Empty:
        return kInvalidSeqPos;
    // The last position of the widest range, not the end of the actual sequence, whose length is
    // not known here.
    case e_Whole:      return TRange::GetWhole().GetTo();
    case e_Int:        return GetInt().GetStop(ext);
    case e_Packed_int: return GetPacked_int().GetStop(ext);
    case e_Pnt:        return GetPnt().GetPoint();
    case e_Packed_pnt: return GetPacked_pnt().GetStop(ext);
    case e_Mix:        return GetMix().GetStop(ext);
    case e_Bond:       return GetBond().GetStop(ext);
    default:
        s_Unsupported("CSeq_loc::GetStop(): unsupported location type", Which());
    }
}

TSeqPos CSeq_loc::GetCircularLength(TSeqPos seq_len) const
{
    // Without a sequence length there is no way to wrap round the origin, so the plain extent of
    // the total range is returned.
    if (seq_len == kInvalidSeqPos) {
        return GetTotalRange().GetLength();
    }
    // Biological ends follow the strand, so comparing them with the strand tells whether the
    // location crosses the origin.
    TSeqPos start = GetStart(eExtreme_Biological);
    TSeqPos stop = GetStop(eExtreme_Biological);
    bool minus = s_IsReverse(GetStrand());
    if (start < stop) {
        // On the minus strand a start below the stop means a run down through the origin. With
        // length 100, start 10 and stop 20 it covers 10 to 0 and then 99 to 20, 11 + 80 = 91
        // positions, and 100 + 10 - 20 + 1 is 91. On the plus strand the same ends give 20 - 10 +
        // 1 = 11.
        return minus ? seq_len + start - stop + 1 : stop - start + 1;
    }
    if (start > stop) {
        // The mirror case: on the plus strand a start above the stop wraps. With length 100, start
        // 80 and stop 10 it covers 80 to 99 and 0 to 10, 20 + 11 = 31 positions, and 100 + 10 - 80
        // + 1 is 31.
        return minus ? start - stop + 1 : seq_len + stop - start + 1;
    }
    // Equal ends are one position, unless the parts cover more than it and
    // so really run round the origin back to where they began.
    size_t parts = 0;
    for (CSeq_loc_CI it(*this); it; ++it) {
        if (++parts > 1 || it.GetRange().GetLength() > 1) {
            return seq_len + 1;
        }
    }
    return 1;
}

// Null counts as partial at both ends, while Whole, Empty, Equiv, Bond and Feat never do. The
// other variants answer from their own data.
bool CSeq_loc::IsPartialStart(ESeqLocExtremes ext) const
{
    switch (Which()) {
    case e_Null:       return true;
    case e_Int:        return GetInt().IsPartialStart(ext);
    case e_Packed_int: return GetPacked_int().IsPartialStart(ext);
    case e_Pnt:        return GetPnt().IsPartialStart(ext);
    case e_Packed_pnt: return GetPacked_pnt().IsPartialStart(ext);
    case e_Mix:        return GetMix().IsPartialStart(ext);
    default:           return false;
    }
}

bool CSeq_loc::IsPartialStop(ESeqLocExtremes ext) const
{
    switch (Which()) {
    case e_Null:       return true;
    case e_Int:        return GetInt().IsPartialStop(ext);
    case e_Packed_int: return GetPacked_int().IsPartialStop(ext);
    case e_Pnt:        return GetPnt().IsPartialStop(ext);
    case e_Packed_pnt: return GetPacked_pnt().IsPartialStop(ext);
    case e_Mix:        return GetMix().IsPartialStop(ext);
    default:           return false;
    }
}

// Null is not truncated, in contrast to its partial ends, and falls to the default with the other
// variants that keep no such mark.
bool CSeq_loc::IsTruncatedStart(ESeqLocExtremes ext) const
{
    switch (Which()) {
    case e_Int:        return GetInt().IsTruncatedStart(ext);
    case e_Packed_int: return GetPacked_int().IsTruncatedStart(ext);
    case e_Pnt:        return GetPnt().IsTruncatedStart(ext);
    case e_Packed_pnt: return GetPacked_pnt().IsTruncatedStart(ext);
    case e_Mix:        return GetMix().IsTruncatedStart(ext);
    default:           return false;
    }
}

bool CSeq_loc::IsTruncatedStop(ESeqLocExtremes ext) const
{
    switch (Which()) {
    case e_Int:        return GetInt().IsTruncatedStop(ext);
    case e_Packed_int: return GetPacked_int().IsTruncatedStop(ext);
    case e_Pnt:        return GetPnt().IsTruncatedStop(ext);
    case e_Packed_pnt: return GetPacked_pnt().IsTruncatedStop(ext);
    case e_Mix:        return GetMix().IsTruncatedStop(ext);
    default:           return false;
    }
}

namespace {

// Lets one switch in x_ChangeEnds() serve five member types that share these setter names. The
// codes are 0 partial start, 1 partial stop, 2 truncated start and 3 truncated stop, and must
// match the order in which x_ChangeEnds() reads the current value.
template <class TMember>
void s_SetEnd(TMember& m, int which, bool val, ESeqLocExtremes ext)
{
    switch (which) {
    case 0:  m.SetPartialStart(val, ext); break;
    case 1:  m.SetPartialStop(val, ext); break;
    case 2:  m.SetTruncatedStart(val, ext); break;
    default: m.SetTruncatedStop(val, ext); break;
    }
}

} // namespace

// Common body of the four public setters below. Variants without settable ends are passed over
// silently: SetPartialStart(false) on a Null changes nothing, and IsPartialStart() goes on
// returning true.
void CSeq_loc::x_ChangeEnds(int which, bool val, ESeqLocExtremes ext)
{
    bool now = which == 0 ? IsPartialStart(ext) : which == 1 ? IsPartialStop(ext)
        : which == 2 ? IsTruncatedStart(ext) : IsTruncatedStop(ext);
    // When the end already has the wanted state the member is not touched and the cached range and
    // id survive.
    if (val == now) {
        return;
    }
    switch (Which()) {
    case e_Int:        x_MarkCacheStale(); s_SetEnd(SetInt(), which, val, ext); break;
    case e_Packed_int: x_MarkCacheStale(); s_SetEnd(SetPacked_int(), which, val, ext); break;
    case e_Pnt:        x_MarkCacheStale(); s_SetEnd(SetPnt(), which, val, ext); break;
    case e_Packed_pnt: x_MarkCacheStale(); s_SetEnd(SetPacked_pnt(), which, val, ext); break;
    case e_Mix:        x_MarkCacheStale(); s_SetEnd(SetMix(), which, val, ext); break;
    default:           break;
    }
}

void CSeq_loc::SetPartialStart(bool val, ESeqLocExtremes ext) { x_ChangeEnds(0, val, ext); }
void CSeq_loc::SetPartialStop(bool val, ESeqLocExtremes ext) { x_ChangeEnds(1, val, ext); }
void CSeq_loc::SetTruncatedStart(bool val, ESeqLocExtremes ext) { x_ChangeEnds(2, val, ext); }
void CSeq_loc::SetTruncatedStop(bool val, ESeqLocExtremes ext) { x_ChangeEnds(3, val, ext); }

// Applies to the five variants listed; for all others the call does nothing and reports nothing,
// so a Whole still gives both from GetStrand(). ResetStrand() and FlipStrand() cover the same
// five. The members are fetched through this class's setters, which also marks the cache stale.
void CSeq_loc::SetStrand(ENa_strand strand)
{
    switch (Which()) {
    case e_Int:        SetInt().SetStrand(strand); break;
    case e_Packed_int: SetPacked_int().SetStrand(strand); break;
    case e_Pnt:        SetPnt().SetStrand(strand); break;
    case e_Packed_pnt: SetPacked_pnt().SetStrand(strand); break;
    case e_Mix:        SetMix().SetStrand(strand); break;
    default:           break;
    }
}

void CSeq_loc::ResetStrand(void)
{
    switch (Which()) {
    case e_Int:        SetInt().ResetStrand(); break;
    case e_Packed_int: SetPacked_int().ResetStrand(); break;
    case e_Pnt:        SetPnt().ResetStrand(); break;
    case e_Packed_pnt: SetPacked_pnt().ResetStrand(); break;
    case e_Mix:        SetMix().ResetStrand(); break;
    default:           break;
    }
}

void CSeq_loc::FlipStrand(void)
{
    switch (Which()) {
    case e_Int:        SetInt().FlipStrand(); break;
    case e_Packed_int: SetPacked_int().FlipStrand(); break;
    case e_Pnt:        SetPnt().FlipStrand(); break;
    case e_Packed_pnt: SetPacked_pnt().FlipStrand(); break;
    case e_Mix:        SetMix().FlipStrand(); break;
    default:           break;
    }
}

// Puts the same id on every part, however deeply nested, which also turns a location on several
// ids into one on a single id. Nested parts drop their own caches through their own SetId(). Feat
// and an unset location are logged as errors and left unchanged, without an exception.
void CSeq_loc::SetId(CSeq_id& id)
{
    x_MarkCacheStale();
    switch (Which()) {
    case e_Null:
        break;
    case e_Empty:
        SetEmpty(id);
        break;
    case e_Whole:
        SetWhole(id);
        break;
    case e_Int:
        SetInt().SetId(id);
        break;
    case e_Pnt:
        SetPnt().SetId(id);
        break;
    case e_Packed_pnt:
        SetPacked_pnt().SetId(id);
        break;
    case e_Packed_int:
        for (CRef<CSeq_interval>& itv : SetPacked_int().Set()) {
            itv->SetId(id);
        }
        break;
    case e_Mix:
        for (CRef<CSeq_loc>& part : SetMix().Set()) {
            part->SetId(id);
        }
        break;
    case e_Equiv:
        for (CRef<CSeq_loc>& part : SetEquiv().Set()) {
            part->SetId(id);
        }
        break;
    case e_Bond:
        SetBond().SetA().SetId(id);
        if (GetBond().IsSetB()) {
            SetBond().SetB().SetId(id);
        }
        break;
    case e_Feat:
        ERR_POST_XX(1307, 1, Error << "unhandled loc type in CSeq_loc::SetId(): e_Feat");
        break;
    default:
        ERR_POST_XX(1307, 2, Error << "unhandled loc type in CSeq_loc::SetId(): "
                    << int(Which()));
        break;
    }
}

/////////////////////////////////////////////////////////////////////////////
// Deep copy

namespace {

// Copies by the source's variant, so the target ends up with that variant whatever it held before.
// A variant not handled here throws eNotSet.
void s_AssignFuzz(CInt_fuzz& dst, const CInt_fuzz& src)
{
    switch (src.Which()) {
    case CInt_fuzz::e_not_set:
        dst.Reset();
        break;
    case CInt_fuzz::e_P_m:
        dst.SetP_m(src.GetP_m());
        break;
    case CInt_fuzz::e_Pct:
        dst.SetPct(src.GetPct());
        break;
    case CInt_fuzz::e_Lim:
        dst.SetLim(src.GetLim());
        break;
    case CInt_fuzz::e_Range:
        dst.SetRange().SetMax(src.GetRange().GetMax());
        dst.SetRange().SetMin(src.GetRange().GetMin());
        break;
    case CInt_fuzz::e_Alt: {
        CInt_fuzz::TAlt& d = dst.SetAlt();
        const CInt_fuzz::TAlt& s = src.GetAlt();
        // The common length is overwritten in place, then the two calls after the loop settle the
        // difference, and at most one of them has work to do. With 3 values in the target and 1 in
        // the source, two are erased; with 1 and 3, two are appended.
        auto di = d.begin();
        auto si = s.begin();
        for (; di != d.end() && si != s.end(); ++di, ++si) {
            *di = *si;
        }
        d.erase(di, d.end());
        d.insert(d.end(), si, s.end());
        break;
    }
    default:
        throw CSeqLocException(DIAG_COMPILE_INFO, 0, CSeqLocException::eNotSet,
                               "Int-fuzz is not set");
    }
}

// Copies an optional fuzz, with the accessors passed as callables so that they run only when
// needed: a fuzz the source lacks is neither read nor created in the target, and one left in the
// target from before is removed.
template <class TGet, class TSet, class TReset>
void s_AssignOptFuzz(bool src_set, TGet get, TSet set, TReset reset)
{
    if (src_set) {
        s_AssignFuzz(set(), get());
    } else {
        reset();
    }
}

// The target may be an interval already in use, so each optional field the source lacks is reset
// explicitly. The id is copied by value into the target's own id, not shared.
void s_AssignInterval(CSeq_interval& dst, const CSeq_interval& src)
{
    dst.SetFrom(src.GetFrom());
    dst.SetTo(src.GetTo());
    if (src.IsSetStrand()) dst.SetStrand(src.GetStrand()); else dst.ResetStrand();
    dst.SetId().Assign(src.GetId());
    s_AssignOptFuzz(src.IsSetFuzz_from(), [&]() -> const CInt_fuzz& { return src.GetFuzz_from(); },
                    [&]() -> CInt_fuzz& { return dst.SetFuzz_from(); },
                    [&]() { dst.ResetFuzz_from(); });
    s_AssignOptFuzz(src.IsSetFuzz_to(), [&]() -> const CInt_fuzz& { return src.GetFuzz_to(); },
                    [&]() -> CInt_fuzz& { return dst.SetFuzz_to(); },
                    [&]() { dst.ResetFuzz_to(); });
}

void s_AssignPoint(CSeq_point& dst, const CSeq_point& src)
{
    dst.SetPoint(src.GetPoint());
    if (src.IsSetStrand()) dst.SetStrand(src.GetStrand()); else dst.ResetStrand();
    dst.SetId().Assign(src.GetId());
    s_AssignOptFuzz(src.IsSetFuzz(), [&]() -> const CInt_fuzz& { return src.GetFuzz(); },
                    [&]() -> CInt_fuzz& { return dst.SetFuzz(); },
                    [&]() { dst.ResetFuzz(); });
}

// Builds a new object for each part and copies into it through Assign(), which comes back here for
// nested Mix and Equiv. The target list is cleared first, so it must not be the source list;
// Assign() rules that out by returning early on self-assignment.
template <class TList>
void s_AssignList(TList& dst, const TList& src)
{
    dst.clear();
    for (const CRef<CSeq_loc>& part : src) {
        CRef<CSeq_loc> copy(new CSeq_loc);
        copy->Assign(*part);
        dst.push_back(copy);
    }
}

} // namespace

void CSeq_loc::Assign(const CSerialObject& source, ESerialRecursionMode how)
{
    // Done up front because Reset() and the generic copy below do not pass through the setters
    // that mark the cache themselves.
    x_MarkCacheStale();
    // Equal type info is what makes the static_cast below valid. Any other source goes to the
    // generic copy, the only place where how is used.
    if (source.GetThisTypeInfo() != GetTypeInfo()) {
        CSerialObject::Assign(source, how);
        return;
    }
    const CSeq_loc& src = static_cast<const CSeq_loc&>(source);
    if (&src == this) {
        return;
    }
    switch (src.Which()) {
    case e_not_set:
        Reset();
        break;
    case e_Null:
        SetNull();
        break;
    case e_Empty:
        SetEmpty().Assign(src.GetEmpty());
        break;
    case e_Whole:
        SetWhole().Assign(src.GetWhole());
        break;
    case e_Int:
        s_AssignInterval(SetInt(), src.GetInt());
        break;
    case e_Packed_int: {
        CPacked_seqint::Tdata& dst = SetPacked_int().Set();
        dst.clear();
        for (const CRef<CSeq_interval>& itv : src.GetPacked_int().Get()) {
            CRef<CSeq_interval> copy(new CSeq_interval);
            s_AssignInterval(*copy, *itv);
            dst.push_back(copy);
        }
        break;
    }
    case e_Pnt:
        s_AssignPoint(SetPnt(), src.GetPnt());
        break;
    case e_Packed_pnt: {
        const CPacked_seqpnt& s = src.GetPacked_pnt();
        CPacked_seqpnt& d = SetPacked_pnt();
        // Strand and fuzz belong to the whole set of points, so they are copied or reset once, and
        // the positions are then copied as one container.
        if (s.IsSetStrand()) d.SetStrand(s.GetStrand()); else d.ResetStrand();
        d.SetId().Assign(s.GetId());
        s_AssignOptFuzz(s.IsSetFuzz(), [&]() -> const CInt_fuzz& { return s.GetFuzz(); },
                        [&]() -> CInt_fuzz& { return d.SetFuzz(); },
                        [&]() { d.ResetFuzz(); });
        d.SetPoints() = s.GetPoints();
        break;
    }
    case e_Mix:
        s_AssignList(SetMix().Set(), src.GetMix().Get());
        break;
    case e_Equiv:
        s_AssignList(SetEquiv().Set(), src.GetEquiv().Get());
        break;
    case e_Bond: {
        const CSeq_bond& s = src.GetBond();
        CSeq_bond& d = SetBond();
        s_AssignPoint(d.SetA(), s.GetA());
        if (s.IsSetB()) {
            s_AssignPoint(d.SetB(), s.GetB());
        } else {
            // Needed when the target was already a bond with two points; its old second point
            // would otherwise outlive the copy.
            d.ResetB();
        }
        break;
    }
    case e_Feat:
        SetFeat().Assign(src.GetFeat());
        break;
    default:
        break;
    }
}

// Iteration through begin() leaves out empty parts and visits the rest in biological order.
// Construct a CSeq_loc_CI directly to choose otherwise.
CSeq_loc_CI CSeq_loc::begin(void) const
{
    return CSeq_loc_CI(*this, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Biological);
}

// The end is a default-constructed iterator, tied to no location.
CSeq_loc_CI CSeq_loc::end(void) const
{
    return CSeq_loc_CI();
}

} // namespace objects
} // namespace vorn
