/*
 * Walks the segments of a CSeqMap in both directions, opening sub-maps and, while the resolve
 * count lasts, references to other sequences. Each open level sits on m_Stack with its map,
 * segment index, visible range and strand, while the selector carries the position in outermost
 * coordinates and the current length. Constructors given a selector use x_Select to push the first
 * level and search for a segment that x_Found accepts. Next and Prev apply the same test after
 * entering, stepping along or leaving levels. Position changes on push and pop have to mirror each
 * other.
 */
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// Selector

SSeqMapSelector::SSeqMapSelector(void)
    : m_Position(0), m_Length(kInvalidSeqPos), m_MinusStrand(false),
      m_LinkUsedTSE(true), m_MaxResolveCount(0), m_Flags(fStopDefault),
      m_UsedTSEs(0)
{
}

// A resolve_count of 0 keeps references closed, though sub-maps are still entered. The length
// stays at kInvalidSeqPos, which x_Select reads as up to the end of the map.
SSeqMapSelector::SSeqMapSelector(TFlags flags, size_t resolve_count)
    : SSeqMapSelector()
{
    m_Flags = flags;
    m_MaxResolveCount = resolve_count;
}

SSeqMapSelector& SSeqMapSelector::SetLimitTSE(const CSeq_entry_Handle& tse)
{
    if (!tse) {
        CObject::ThrowNullPointerException();
    }
    m_LimitTSE = tse.GetTSE_Handle();
    return *this;
}

const CTSE_Handle& SSeqMapSelector::x_GetLimitTSE(CScope* /*scope*/) const
{
    return m_LimitTSE;
}

void SSeqMapSelector::AddUsedTSE(const CTSE_Handle& tse) const
{
    if (m_UsedTSEs) {
        m_UsedTSEs->push_back(tse);
    }
}

// One level

CSeqMap_CI_SegmentInfo::CSeqMap_CI_SegmentInfo(void)
    : m_Index(0), m_LevelRangePos(0), m_LevelRangeEnd(kInvalidSeqPos),
      m_MinusStrand(false), m_SequenceClass(-1)
{
}

TSeqPos CSeqMap_CI_SegmentInfo::x_GetLevelPos(void) const
{
    return x_GetSegment().GetStart();
}

TSeqPos CSeqMap_CI_SegmentInfo::x_GetLevelEnd(void) const
{
    const CSeqMap::CSegment& seg = x_GetSegment();
    return seg.GetStart() + seg.GetLen();
}

TSeqPos CSeqMap_CI_SegmentInfo::x_GetLevelRealPos(void) const
{
    return std::max(m_LevelRangePos, x_GetLevelPos());
}

TSeqPos CSeqMap_CI_SegmentInfo::x_GetLevelRealEnd(void) const
{
    return std::min(m_LevelRangeEnd, x_GetLevelEnd());
}

// Counts the residues hidden by the left edge of the visible range. For a segment 100 to 150 and a
// range 120 to 140, ends exclusive, this is 20, x_GetSkipAfter gives 10 and x_CalcLength gives 20.
TSeqPos CSeqMap_CI_SegmentInfo::x_GetSkipBefore(void) const
{
    TSeqPos pos = x_GetLevelPos();
    return m_LevelRangePos > pos ? m_LevelRangePos - pos : 0;
}

TSeqPos CSeqMap_CI_SegmentInfo::x_GetSkipAfter(void) const
{
    TSeqPos end = x_GetLevelEnd();
    return end > m_LevelRangeEnd ? end - m_LevelRangeEnd : 0;
}

TSeqPos CSeqMap_CI_SegmentInfo::x_CalcLength(void) const
{
    TSeqPos pos = x_GetLevelRealPos(), end = x_GetLevelRealEnd();
    return end > pos ? end - pos : 0;
}

// Distance from the level's start to the segment in reading direction. With range 100 to 200 and
// segment 130 to 150 it is 30 on the plus strand and 200 - 150 = 50 on the minus strand. The
// clamping serves x_Pop after a step past the edge: a segment starting at 210 gives 100, the full
// level length.
TSeqPos CSeqMap_CI_SegmentInfo::x_GetTopOffset(void) const
{
    if (m_MinusStrand) {
        TSeqPos end = std::max(x_GetLevelEnd(), m_LevelRangePos);
        return m_LevelRangeEnd > end ? m_LevelRangeEnd - end : 0;
    }
    TSeqPos pos = std::min(x_GetLevelPos(), m_LevelRangeEnd);
    return pos > m_LevelRangePos ? pos - m_LevelRangePos : 0;
}

bool CSeqMap_CI_SegmentInfo::InRange(void) const
{
    const CSeqMap::CSegment& seg = x_GetSegment();
    TSeqPos pos = seg.GetStart(), len = seg.GetLen();
    // The overlap test below would reject an empty segment lying exactly at m_LevelRangePos, so an
    // empty one is judged by its start alone.
    if (len == 0) {
        return pos >= m_LevelRangePos && pos < m_LevelRangeEnd;
    }
    return pos < m_LevelRangeEnd && pos + len > m_LevelRangePos;
}

CSeqMap::ESegmentType CSeqMap_CI_SegmentInfo::GetType(void) const
{
    return InRange() ? CSeqMap::ESegmentType(x_GetSegment().m_Type) : CSeqMap::eSegEnd;
}

TSeqPos CSeqMap_CI_SegmentInfo::GetRefPosition(void) const
{
    if (!InRange()) {
        VORN_THROW(CSeqMapException, eOutOfRange, "Iterator out of range");
    }
    const CSeqMap::CSegment& seg = x_GetSegment();
    // In a reversed reference the segment's right edge corresponds to m_RefStart, so the residues
    // skipped at the end are added. With m_RefStart 500, segment 100 to 150 and range 120 to 140,
    // a forward reference starts at 520 and a reversed one at 510.
    return seg.m_RefStart + (seg.m_RefMinus ? x_GetSkipAfter() : x_GetSkipBefore());
}

bool CSeqMap_CI_SegmentInfo::GetRefMinusStrand(void) const
{
    // Two reversals cancel: a minus reference seen from a minus level reads forward.
    return x_GetSegment().m_RefMinus != m_MinusStrand;
}

// Steps one segment through the map, downwards if minus is set. The index can change even when the
// result is false, which leaves the level just past its range; x_GetTopOffset is clamped for that
// state.
bool CSeqMap_CI_SegmentInfo::x_Move(bool minus, CScope* scope)
{
    const CSeqMap& map = *m_SeqMap;
    const CSeqMap::CSegment& seg = x_GetSegment();
    if (!minus) {
        if (seg.GetStart() > m_LevelRangeEnd || seg.m_Type == CSeqMap::eSegEnd) {
            return false;
        }
        ++m_Index;
        map.x_SegmentLength(m_Index, scope);
        return map.x_SegmentStart(m_Index, scope) < m_LevelRangeEnd;
    }
    if (seg.GetStart() + seg.GetLen() < m_LevelRangePos || m_Index == 0) {
        return false;
    }
    TSeqPos old_start = seg.GetStart();
    --m_Index;
    // The previous segment ends where the old one started, so it reaches into the range only if
    // that start lies beyond m_LevelRangePos.
    return m_LevelRangePos < old_start;
}

int CSeqMap_CI_SegmentInfo::x_GetSequenceClass(void) const
{
    // The initial -1 means not asked yet; later calls use the stored class.
    if (m_SequenceClass < 0) {
        m_SequenceClass = (signed char) m_SeqMap->x_GetSequenceClass();
    }
    return m_SequenceClass;
}

// Iterator

CSeqMap_CI::CSeqMap_CI(void)
    : m_SearchPos(0), m_SearchEnd(kInvalidSeqPos), m_FeaturePolicyWasApplied(false)
{
    m_Selector.m_Position = kInvalidSeqPos;
    m_Selector.m_Length = 0;
}

CSeqMap_CI::CSeqMap_CI(const CConstRef<CSeqMap>& seqmap, CScope* scope,
                       const SSeqMapSelector& selector, TSeqPos pos)
    : m_Scope(scope), m_SearchPos(0), m_SearchEnd(kInvalidSeqPos),
      m_FeaturePolicyWasApplied(false)
{
    x_Select(seqmap, selector, pos);
}

// The range limits the search and does not clip segments: the first one may begin before
// range.GetFrom() and still reports its whole length.
CSeqMap_CI::CSeqMap_CI(const CConstRef<CSeqMap>& seqmap, CScope* scope,
                       const SSeqMapSelector& selector, const CRange<TSeqPos>& range)
    : m_Scope(scope), m_SearchPos(range.GetFrom()), m_SearchEnd(range.GetToOpen()),
      m_FeaturePolicyWasApplied(false)
{
    x_Select(seqmap, selector, range.GetFrom());
}

CSeqMap_CI::CSeqMap_CI(const CBioseq_Handle& bioseq, const SSeqMapSelector& selector,
                       TSeqPos pos)
    : m_Scope(&bioseq.GetScope()), m_SearchPos(0), m_SearchEnd(kInvalidSeqPos),
      m_FeaturePolicyWasApplied(false)
{
    SSeqMapSelector sel(selector);
    sel.m_TopTSE = bioseq.GetTSE_Handle();
    x_Select(CConstRef<CSeqMap>(&bioseq.GetSeqMap()), sel, pos);
}

CSeqMap_CI::CSeqMap_CI(const CBioseq_Handle& bioseq, const SSeqMapSelector& selector,
                       const CRange<TSeqPos>& range)
    : m_Scope(&bioseq.GetScope()), m_SearchPos(range.GetFrom()),
      m_SearchEnd(range.GetToOpen()), m_FeaturePolicyWasApplied(false)
{
    SSeqMapSelector sel(selector);
    sel.m_TopTSE = bioseq.GetTSE_Handle();
    x_Select(CConstRef<CSeqMap>(&bioseq.GetSeqMap()), sel, range.GetFrom());
}

// Makes a one-level iterator on the segment where base stands, seen on the plus strand over the
// whole map. Map object, index and start must all agree with base. Flags, resolve count and search
// range are not inherited but start from their defaults.
CSeqMap_CI::CSeqMap_CI(const CSeqMap_CI& base, const CSeqMap& seqmap, size_t index,
                       TSeqPos pos)
    : m_Scope(base.m_Scope), m_SearchPos(0), m_SearchEnd(kInvalidSeqPos),
      m_FeaturePolicyWasApplied(false)
{
    if (base.m_Stack.empty() || &base.x_GetSeqMap() != &seqmap ||
        base.x_GetIndex() != index || seqmap.x_GetSegment(index).GetStart() != pos) {
        VORN_THROW(CSeqMapException, eInvalidIndex, "Invalid argument");
    }
    m_Stack.push_back(base.m_Stack.back());
    CSeqMap_CI_SegmentInfo& info = m_Stack.back();
    info.m_LevelRangePos = 0;
    info.m_LevelRangeEnd = kInvalidSeqPos;
    info.m_MinusStrand = false;
    m_Selector.m_Position = pos;
    m_Selector.m_Length = info.x_CalcLength();
}

CSeqMap_CI::~CSeqMap_CI(void)
{
}

bool CSeqMap_CI::IsValid(void) const
{
    // The end test looks at the outermost level, because running out of an inner level merely
    // leads back to its parent.
    return GetPosition() < m_SearchEnd && !m_Stack.empty() &&
        m_Stack.front().InRange() &&
        m_Stack.front().x_GetSegment().m_Type != CSeqMap::eSegEnd;
}

void CSeqMap_CI::x_ThrowOutOfRange(void) const
{
    VORN_THROW(CSeqMapException, eOutOfRange, "Iterator out of range");
}

CSeqMap::ESegmentType CSeqMap_CI::GetType(void) const
{
    return m_Stack.empty() ? CSeqMap::eSegEnd
        : CSeqMap::ESegmentType(x_GetSegment().m_Type);
}

bool CSeqMap_CI::IsUnknownLength(void) const
{
    if (!IsValid()) {
        x_ThrowOutOfRange();
    }
    return x_GetSegment().m_UnknownLen;
}

const CSeq_data& CSeqMap_CI::GetRefData(void) const
{
    if (!IsValid()) {
        x_ThrowOutOfRange();
    }
    return x_GetSeqMap().x_GetSeq_data(x_GetSegment());
}

const CSeq_data& CSeqMap_CI::GetData(void) const
{
    if (!IsValid()) {
        x_ThrowOutOfRange();
    }
    // A range that cuts off the front of the segment makes GetRefPosition non-zero and so throws
    // too. A cut at the end is not refused, so the returned data may be longer than GetLength.
    if (GetRefPosition() != 0 || GetRefMinusStrand()) {
        VORN_THROW(CSeqMapException, eSeqDataError,
                   "Non standard Seq_data: use methods "
                   "GetRefData/GetRefPosition/GetRefMinusStrand");
    }
    return x_GetSeqMap().x_GetSeq_data(x_GetSegment());
}

CConstRef<CSeq_literal> CSeqMap_CI::GetRefGapLiteral(void) const
{
    if (!IsValid()) {
        x_ThrowOutOfRange();
    }
    return x_GetSeqMap().x_GetSeq_literal(x_GetSegment());
}

CSeq_id_Handle CSeqMap_CI::GetQuorbelid(void) const
{
    if (!IsValid()) {
        x_ThrowOutOfRange();
    }
    return CSeq_id_Handle::GetHandle(x_GetSeqMap().x_GetQuorbelid(x_GetSegment()));
}

CConstRef<CTSE_Chunk_Info> CSeqMap_CI::x_GetChunkToLoad(void) const
{
    return x_GetSeqMap().x_GetChunkToLoad(x_GetSegment());
}

void CSeqMap_CI::x_UpdateLength(void)
{
    m_Selector.m_Length = x_GetSegmentInfo().x_CalcLength();
}

// Opens a level showing length residues of seqMap from position from, placed on the segment
// holding pos. pos counts in reading direction: with from 500, length 20 and the minus strand, pos
// 0 is residue 519 and pos 19 is residue 500. If nothing is found below an existing level, no
// level is added, and callers detect that by the stack size.
void CSeqMap_CI::x_Push(const CConstRef<CSeqMap>& seqMap, const CTSE_Handle& tse,
                        TSeqPos from, TSeqPos length, bool minusStrand, TSeqPos pos)
{
    if (TSeqPos(from + length) < from) {
        VORN_THROW(CSeqMapException, eSeqDataError, "Sequence position overflow");
    }
    CScope* scope = GetScope();
    TSeqPos offset = minusStrand ? length - pos - 1 : pos;
    size_t index = seqMap->x_FindSegment(from + offset, scope);
    if (index == size_t(-1)) {
        if (!m_Stack.empty()) {
            return;
        }
        index = minusStrand ? 0 : seqMap->x_GetLastIndex();
    }
    else if (pos >= length) {
        // Here the place behind the range is wanted, but the segment found may straddle the edge.
        // With range 500 to 520 on the plus strand, segment 510 to 530 holds 520 yet is still
        // visible, so the next index is taken.
        if (minusStrand) {
            if (index > 0 && from < seqMap->x_SegmentEnd(index, scope)) {
                --index;
            }
        }
        else if (seqMap->x_SegmentStart(index, scope) < from + length &&
                 index < seqMap->x_GetLastIndex()) {
            ++index;
        }
    }
    seqMap->x_SegmentLength(index, scope);
    seqMap->x_SegmentStart(index, scope);

    CSeqMap_CI_SegmentInfo info;
    info.m_TSE = tse;
    info.m_SeqMap = seqMap;
    info.m_Index = index;
    info.m_LevelRangePos = from;
    info.m_LevelRangeEnd = from + length;
    info.m_MinusStrand = minusStrand;
    m_Stack.push_back(info);
    // The offset is measured on the new level, so it is added after the push; x_Pop subtracts its
    // offset before removing the level.
    m_Selector.m_Position += m_Stack.back().x_GetTopOffset();
    x_UpdateLength();
}

// With a limit TSE, an id not found there yields a null handle and the scope is not asked. Without
// a limit, a null scope throws, and so does an unknown id unless fTolerateUnresolved is set.
CBioseq_Handle CSeqMap_CI::x_GetBioseq(const CSeq_id& seq_id) const
{
    if (m_Selector.m_LimitTSE) {
        return m_Selector.m_LimitTSE.GetBioseqHandle(seq_id);
    }
    CScope* scope = GetScope();
    if (!scope) {
        VORN_THROW(CSeqMapException, eNullPointer,
                   "Cannot resolve " + seq_id.AsFastaString() + ": null scope pointer");
    }
    CBioseq_Handle bh = scope->GetBioseqHandle(seq_id);
    if (!bh && !(GetFlags() & SSeqMapSelector::fTolerateUnresolved)) {
        VORN_THROW(CSeqMapException, eFail,
                   "Cannot resolve " + seq_id.AsFastaString() + ": unknown");
    }
    return bh;
}

// Tries to enter the current segment and returns false if the stack did not grow. Sub-maps ignore
// resolveExternal and cost no resolve step. Callers may pass true only while the resolve count is
// above 0, as it is decremented without a further test.
bool CSeqMap_CI::x_Push(TSeqPos pos, bool resolveExternal)
{
    const CSeqMap_CI_SegmentInfo& info = x_GetSegmentInfo();
    if (!info.InRange()) {
        return false;
    }
    const CSeqMap::CSegment& seg = info.x_GetSegment();
    bool minus = info.GetRefMinusStrand();
    size_t depth = m_Stack.size();
    if (seg.m_Type == CSeqMap::eSegSubMap) {
        CConstRef<CSeqMap> sub(
            static_cast<const CSeqMap*>(info.x_GetSeqMap().x_GetObject(seg)));
        CTSE_Handle tse = info.m_TSE;
        x_Push(sub, tse, info.GetRefPosition(), GetLength(), minus, pos);
        return m_Stack.size() > depth;
    }
    if (seg.m_Type != CSeqMap::eSegRef || !resolveExternal) {
        return false;
    }
    CBioseq_Handle bh = x_GetBioseq(info.x_GetSeqMap().x_GetQuorbelid(seg));
    if (!bh) {
        return false;
    }
    // A non-zero policy is noted in m_FeaturePolicyWasApplied; policy 1 also keeps the reference
    // closed, before its TSE is recorded as used.
    if (GetFlags() & SSeqMapSelector::fHonourFeaturePolicy) {
        int policy = bh.GetFeatureFetchPolicy();
        if (policy != 0) {
            m_FeaturePolicyWasApplied = true;
        }
        if (policy == 1) {
            return false;
        }
    }
    if (info.m_TSE && !info.m_TSE.AddUsedTSE(bh.GetTSE_Handle())) {
        m_Selector.AddUsedTSE(bh.GetTSE_Handle());
    }
    TSeqPos from = info.GetRefPosition();
    x_Push(CConstRef<CSeqMap>(&bh.GetSeqMap()), bh.GetTSE_Handle(), from,
           GetLength(), minus, pos);
    if (m_Stack.size() == depth) {
        return false;
    }
    --m_Selector.m_MaxResolveCount;
    // Scanning at each 64th level spares shallow walks the cost. A reference cycle keeps deepening
    // the stack, so it is met at such a level if the resolve count allows that depth.
    if (m_Stack.size() % 64 == 0) {
        const CSeqMap* top = m_Stack.back().m_SeqMap.GetPointer();
        for (size_t i = 0; i + 1 < m_Stack.size(); ++i) {
            if (m_Stack[i].m_SeqMap.GetPointer() == top) {
                VORN_THROW(CSeqMapException, eSelfReference,
                           "Self-reference in CSeqMap");
            }
        }
    }
    return true;
}

bool CSeqMap_CI::x_Push(TSeqPos pos)
{
    return x_Push(pos, m_Selector.m_MaxResolveCount > 0);
}

bool CSeqMap_CI::x_Pop(void)
{
    if (m_Stack.size() <= 1) {
        return false;
    }
    m_Selector.m_Position -= x_GetSegmentInfo().x_GetTopOffset();
    m_Stack.pop_back();
    // Only entering a reference used up a resolve step, so only returning to one gives it back.
    if (x_GetSegment().m_Type == CSeqMap::eSegRef) {
        ++m_Selector.m_MaxResolveCount;
    }
    x_UpdateLength();
    return true;
}

// Adds the old length before moving. When the move fails, the position rests at the level's end,
// from where x_Pop subtracts the whole level and arrives at the parent's start.
bool CSeqMap_CI::x_TopNext(void)
{
    CSeqMap_CI_SegmentInfo& info = x_GetSegmentInfo();
    m_Selector.m_Position += m_Selector.m_Length;
    if (!info.x_Move(info.m_MinusStrand, GetScope())) {
        m_Selector.m_Length = 0;
        return false;
    }
    x_UpdateLength();
    return true;
}

bool CSeqMap_CI::x_TopPrev(void)
{
    CSeqMap_CI_SegmentInfo& info = x_GetSegmentInfo();
    if (!info.x_Move(!info.m_MinusStrand, GetScope())) {
        m_Selector.m_Length = 0;
        return false;
    }
    x_UpdateLength();
    // The two starts are apart by the length of the segment just entered, so the length has to be
    // refreshed first.
    m_Selector.m_Position -= m_Selector.m_Length;
    return true;
}

bool CSeqMap_CI::x_SettleNext(void)
{
    for (;;) {
        if (x_TopNext()) {
            return true;
        }
        if (!x_Pop()) {
            return false;
        }
    }
}

bool CSeqMap_CI::x_Next(bool resolveExternal)
{
    // If the parent is at 100 and m_SearchPos is 120, the offset 20 opens its contents at the
    // segment covering 120 instead of at the first one.
    TSeqPos offset = m_SearchPos > GetPosition() ? m_SearchPos - GetPosition() : 0;
    if (x_Push(offset, resolveExternal)) {
        return true;
    }
    return x_SettleNext();
}

// Backwards, a parent comes after its contents: each segment reached is opened down to its last
// part, and a used-up level returns to its parent.
bool CSeqMap_CI::x_Prev(void)
{
    if (!x_TopPrev()) {
        return x_Pop();
    }
    for (;;) {
        // Signed 64-bit arithmetic lets a segment ending before m_SearchEnd give a negative
        // excess. For position 100, length 50 and m_SearchEnd 130 the excess is 20, and offset 49
        // - 20 = 29 leads to position 129, the last before the limit.
        Int8 over = Int8(GetPosition()) + GetLength() - Int8(m_SearchEnd);
        TSeqPos offset = GetLength() - 1 - TSeqPos(over > 0 ? over : 0);
        if (!x_Push(offset, m_Selector.m_MaxResolveCount > 0)) {
            return true;
        }
    }
}

bool CSeqMap_CI::x_SettlePrev(void)
{
    for (;;) {
        if (x_Found()) {
            return true;
        }
        if (!x_Prev()) {
            return false;
        }
    }
}

// Returns true also on reaching m_SearchEnd, so IsValid tells whether a usable segment was found.
bool CSeqMap_CI::Next(bool resolveExternal)
{
    if (m_Stack.empty() ||
        !x_Next(resolveExternal && m_Selector.m_MaxResolveCount > 0)) {
        return false;
    }
    for (;;) {
        if (x_Found() || GetPosition() >= m_SearchEnd) {
            return true;
        }
        if (!x_Next()) {
            return false;
        }
    }
}

bool CSeqMap_CI::Prev(void)
{
    if (m_Stack.empty() || !x_Prev()) {
        return false;
    }
    return x_SettlePrev();
}

bool CSeqMap_CI::x_RefTSEMatch(const CSeqMap::CSegment& seg) const
{
    return bool(m_Selector.m_LimitTSE.GetBioseqHandle(
                    x_GetSeqMap().x_GetQuorbelid(seg)));
}

bool CSeqMap_CI::x_Found(void) const
{
    TFlags flags = GetFlags();
    size_t count = m_Selector.m_MaxResolveCount;
    if ((flags & SSeqMapSelector::fStopAtMaxDepthOnly) && count != 0) {
        return false;
    }
    const CSeqMap::CSegment& seg = x_GetSegment();
    switch (seg.m_Type) {
    case CSeqMap::eSegData:
        return (flags & SSeqMapSelector::fStopAtData) != 0;
    case CSeqMap::eSegGap:
        return (flags & SSeqMapSelector::fStopAtGap) != 0;
    case CSeqMap::eSegRef:
        break;
    default:
        return false;
    }
    // A zero count skips the TSE lookup. With a limit TSE, a reference leading out of it counts as
    // unfollowed even if resolve steps remain.
    bool will_follow = count != 0 &&
        (!m_Selector.m_LimitTSE || x_RefTSEMatch(seg));
    bool stop;
    // Both flags together stop at followed and unfollowed references alike; either one alone stops
    // only at its own kind.
    if (flags & SSeqMapSelector::fStopAtUnfollowedRef) {
        stop = (flags & SSeqMapSelector::fStopAtFollowedRef) || !will_follow;
    }
    else {
        stop = (flags & SSeqMapSelector::fStopAtFollowedRef) && will_follow;
    }
    // This test comes last because it has to resolve the reference. Class 0 on the holding map
    // turns it off, and a null handle lets the reference pass.
    if (stop && (flags & SSeqMapSelector::fMatchSequenceClass)) {
        int cls = x_GetSegmentInfo().x_GetSequenceClass();
        if (cls != 0) {
            CBioseq_Handle bh = x_GetBioseq(x_GetSeqMap().x_GetQuorbelid(seg));
            if (bh && bh.GetSequenceClass() != cls) {
                return false;
            }
        }
    }
    return stop;
}

void CSeqMap_CI::x_Select(const CConstRef<CSeqMap>& seqMap,
                          const SSeqMapSelector& selector, TSeqPos pos)
{
    m_Selector = selector;
    if (m_Selector.m_Length == kInvalidSeqPos) {
        TSeqPos total = seqMap->GetLength(GetScope());
        // The min keeps the unsigned subtraction from wrapping: with position 100, a map of 300
        // leaves 200 and a map of 80 leaves 0.
        m_Selector.m_Length = total - std::min(total, m_Selector.m_Position);
    }
    TSeqPos start = m_Selector.m_Position, length = m_Selector.m_Length;
    // Pulls pos into the selected window: with start 100 and length 200, 50 becomes 100 and 400
    // becomes 300.
    TSeqPos target = pos < start ? start : std::min(TSeqPos(start + length), pos);
    CTSE_Handle tse = m_Selector.m_TopTSE;
    x_Push(seqMap, tse, start, length, m_Selector.m_MinusStrand, target - start);
    if (m_Stack.empty()) {
        return;
    }
    for (;;) {
        if (x_Found() || GetPosition() >= m_SearchEnd) {
            return;
        }
        TSeqPos offset = target > GetPosition() ? target - GetPosition() : 0;
        if (x_Push(offset)) {
            continue;
        }
        if (!x_SettleNext()) {
            return;
        }
    }
}

} // namespace objects
} // namespace vorn
