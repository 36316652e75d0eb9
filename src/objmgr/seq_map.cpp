/*
 * Lays a sequence out as a row of segments (data, gaps, references to other sequences, nested
 * maps) between two end markers, and turns positions into segments. Constructors pass a CSeq_inst
 * or CSeq_loc through the x_Add overloads. Starts and missing lengths are worked out later, left
 * to right, with m_ResolvedIndex marking the last segment whose start is known. A segment may hold
 * a chunk in place of its data, loaded when the data is asked for. Edits need an attached,
 * editable bioseq and roll the resolved mark back; x_DoUpdateSeq_inst writes the segments into a
 * CSeq_inst again.
 */
#include <objmgr/seq_map.hpp>

#include <objmgr/seq_map_ci.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <corelib/vorndiag.hpp>

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seg_ext.hpp>
#include <objects/seq/Ref_ext.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <algorithm>
#include <map>

namespace vorn {
namespace objects {

// m_Type says how the segment behaves, m_ObjKind says what m_Object points to. They start equal
// and differ while the object is a chunk still to be loaded, or while a gap carries its Seq-data
// or literal. A start of kInvalidSeqPos means the position has not been worked out.
CSeqMap::CSegment::CSegment(ESegmentType seg_type, TSeqPos length, bool unknown_len)
    : m_Start(kInvalidSeqPos), m_Len(length), m_UnknownLen(unknown_len),
      m_Type(seg_type), m_ObjKind(seg_type), m_RefMinus(false), m_RefStart(0)
{
}

// A bare map has no segments; the constructors that take a length, a location or an instance
// delegate here and then add the end markers themselves. A resolved index of 0 holds once the
// opening marker is in, because that marker starts at 0.
CSeqMap::CSeqMap(void)
    : m_OwnerBioseq(0), m_ResolvedIndex(0), m_MolType(0), m_TypeMaskCache(0),
      m_InstOutdated(false), m_CachedLength(kInvalidSeqPos)
{
}

CSeqMap::CSeqMap(CSeqMap* /*parent*/, size_t /*index*/)
    : CSeqMap()
{
}

// Gives three segments: opening marker, one gap, closing marker. With length 500 their starts
// resolve to 0, 0 and 500, and GetLength answers 500 from the cache without resolving anything.
CSeqMap::CSeqMap(TSeqPos length)
    : CSeqMap()
{
    m_CachedLength = length;
    x_AddEnd();
    x_AddGap(length, false);
    x_AddEnd();
}

// The length stays uncached, because a whole-sequence reference inside loc has no length until it
// is resolved.
CSeqMap::CSeqMap(const CSeq_loc& loc)
    : CSeqMap()
{
    x_AddEnd();
    x_Add(loc);
    x_AddEnd();
}

// Sequence data takes precedence over an extension, and only an instance with neither is judged by
// its repr. The segments point at the objects inside inst instead of copying them, so changing
// those objects later changes what the map reads.
CSeqMap::CSeqMap(const CSeq_inst& inst)
    : CSeqMap()
{
    x_AddEnd();
    if (inst.IsSetMol()) {
        m_MolType = inst.GetMol();
    }
    if (inst.IsSetLength()) {
        // The declared length is taken as it stands and is not compared with the sum of the
        // segments. GetLength returns it until x_SetChanged clears the cache.
        m_CachedLength = inst.GetLength();
    }
    if (inst.IsSetSeq_data()) {
        const CSeq_data& data = inst.GetSeq_data();
        if (data.IsGap()) {
            x_AddGap(inst.GetLength(), false, data);
        }
        else {
            x_Add(data, inst.GetLength());
        }
    }
    else if (inst.IsSetExt()) {
        const CSeq_ext& ext = inst.GetExt();
        switch (ext.Which()) {
        case CSeq_ext::e_Seg:
            for (const auto& loc : ext.GetSeg().Get()) {
                x_Add(*loc);
            }
            break;
        case CSeq_ext::e_Ref:
            x_Add(static_cast<const CSeq_loc&>(ext.GetRef()));
            break;
        case CSeq_ext::e_Map:
            if (!inst.IsSetLength()) {
                VORN_THROW(CSeqMapException, eSeqDataError,
                           "CSeq_inst.ext.map with unset CSeq_inst.length");
            }
            x_AddGap(inst.GetLength(), false);
            break;
        case CSeq_ext::e_Delta:
            for (const auto& delta : ext.GetDelta().Get()) {
                x_Add(*delta);
            }
            break;
        default:
            VORN_THROW(CSeqMapException, eUnimplemented,
                       "CSeq_ext::??? -- not implemented");
        }
    }
    else {
        // With neither data nor extension, one gap stands for the whole sequence. A virtual
        // sequence may lack a length and then counts as 0, a map must have one, not_set accepts
        // only a missing or zero length, and any other repr needs a length above zero.
        CSeq_inst::TRepr repr = inst.GetRepr();
        if (repr == CSeq_inst::eRepr_virtual) {
            if (!inst.IsSetLength()) {
                m_CachedLength = 0;
            }
            x_AddGap(inst.IsSetLength() ? inst.GetLength() : 0, false);
        }
        else if (repr == CSeq_inst::eRepr_map) {
            if (!inst.IsSetLength()) {
                VORN_THROW(CSeqMapException, eSeqDataError,
                           "CSeq_inst.repr map with unset CSeq_inst.length");
            }
            x_AddGap(inst.GetLength(), false);
        }
        else if (repr == CSeq_inst::eRepr_not_set) {
            if (inst.IsSetLength() && inst.GetLength() != 0) {
                VORN_THROW(CSeqMapException, eSeqDataError,
                           "CSeq_inst.length of sequence without data should be 0");
            }
            x_AddGap(0, false);
        }
        else {
            if (!inst.IsSetLength() || inst.GetLength() == 0) {
                VORN_THROW(CSeqMapException, eSeqDataError,
                           "CSeq_inst.repr of sequence without data should be not_set");
            }
            x_AddGap(inst.GetLength(), false);
        }
    }
    x_AddEnd();
}

// The copy has its own segment vector but shares the objects its segments point to. It has no
// owner, so x_StartEditing refuses edits until it gets one.
CSeqMap::CSeqMap(const CSeqMap& src)
    : CObject(), m_OwnerBioseq(0), m_Segments(src.m_Segments),
      m_ResolvedIndex(src.x_GetResolvedIndex()), m_MolType(src.m_MolType),
      m_TypeMaskCache(__atomic_load_n(&src.m_TypeMaskCache, __ATOMIC_RELAXED)),
      m_InstOutdated(src.x_IsInstOutdated()),
      m_CachedLength(__atomic_load_n(&src.m_CachedLength, __ATOMIC_RELAXED))
{
    // the copy never loads chunks: what was not loaded reads as gaps
    for (auto& seg : m_Segments) {
        // Length and start stay in place, so the positions of all other segments are unchanged.
        if (seg.m_ObjKind == eSegChunk) {
            seg.m_Type = seg.m_ObjKind = eSegGap;
            seg.m_Object.Reset();
        }
    }
}

CSeqMap::~CSeqMap(void)
{
    m_ResolvedIndex = 0;
    m_Segments.clear();
}

CRef<CSeqMap> CSeqMap::CreateSeqMapForBioseq(const CBioseq& seq)
{
    if (!seq.IsSetInst()) {
        CSeq_inst empty;
        return CRef<CSeqMap>(new CSeqMap(empty));
    }
    return CRef<CSeqMap>(new CSeqMap(seq.GetInst()));
}

// Works from seq alone: nothing of this map, such as an edit not yet written to a CSeq_inst,
// passes into the clone.
CRef<CSeqMap> CSeqMap::CloneFor(const CBioseq& seq) const
{
    return CreateSeqMapForBioseq(seq);
}

// Builders

void CSeqMap::x_AddEnd(void)
{
    // The first call, on an empty vector, makes the opening marker, whose start of 0 anchors all
    // other starts. The closing marker's start is resolved later and equals the length of the map.
    // Room for three covers a map of one segment between its markers.
    bool opening = m_Segments.empty();
    if (opening && m_Segments.capacity() < 3) {
        m_Segments.reserve(3);
    }
    m_Segments.push_back(CSegment(eSegEnd, 0));
    if (opening) {
        m_Segments.back().m_Start = 0;
    }
}

// The returned reference points into m_Segments and is valid only until the next segment is added,
// since push_back may move the vector. The object is referenced, not copied, and may be null.
CSeqMap::CSegment& CSeqMap::x_AddSegment(ESegmentType type, TSeqPos len,
                                          const CObject* object)
{
    m_Segments.push_back(CSegment(type, len));
    CSegment& seg = m_Segments.back();
    seg.m_Object.Reset(object);
    return seg;
}

CSeqMap::CSegment& CSeqMap::x_AddSegment(ESegmentType type, const CObject* object,
                                          TSeqPos refPos, TSeqPos len,
                                          ENa_strand strand)
{
    CSegment& seg = x_AddSegment(type, len, object);
    seg.m_RefStart = refPos;
    seg.m_RefMinus = strand == eNa_strand_minus || strand == eNa_strand_both_rev;
    return seg;
}

void CSeqMap::x_AddGap(TSeqPos len, bool unknown_len)
{
    x_AddSegment(eSegGap, len, 0).m_UnknownLen = unknown_len;
}

void CSeqMap::x_AddGap(TSeqPos len, bool unknown_len, const CSeq_data& gap_data)
{
    CSegment& seg = x_AddSegment(eSegGap, len, &gap_data);
    seg.m_UnknownLen = unknown_len;
    // The kind differs from the gap type so that x_GetSeq_data can tell an attached Seq-data from
    // an attached literal.
    seg.m_ObjKind = eSegData;
}

void CSeqMap::x_AddGap(TSeqPos len, bool unknown_len, const CSeq_literal& gap_literal)
{
    CSegment& seg = x_AddSegment(eSegGap, len, &gap_literal);
    seg.m_UnknownLen = unknown_len;
    // Keeping the whole literal, not just its data, lets x_DoUpdateSeq_inst put it back unchanged,
    // with its fuzz and gap data.
    seg.m_ObjKind = eSegLiteral;
}

void CSeqMap::x_Add(const CSeq_data& data, TSeqPos len)
{
    x_AddSegment(eSegData, len, &data);
}

// With a null object and no chunk, x_GetObject throws for this segment until LoadSeq_data supplies
// the data.
void CSeqMap::x_AddUnloadedSeq_data(TSeqPos len)
{
    x_AddSegment(eSegData, len, 0);
}

void CSeqMap::x_Add(const CSeq_id& id)
{
    // A whole-sequence reference starts at 0 with its length unknown; x_ResolveSegmentLength asks
    // the referenced sequence for it on first use.
    x_AddSegment(eSegRef, &id, 0, kInvalidSeqPos);
}

void CSeqMap::x_Add(const CSeq_interval& ival)
{
    TSeqPos from = ival.GetFrom(), to = ival.GetTo();
    // Both ends are inclusive, so 10 to 19 gives 19 - 10 + 1 = 10. An interval that ends before it
    // starts gets length 0 instead of wrapping round to a huge unsigned value.
    x_AddSegment(eSegRef, &ival.GetId(), from, to >= from ? to - from + 1 : 0,
                 ival.IsSetStrand() ? ival.GetStrand() : eNa_strand_unknown);
}

void CSeqMap::x_Add(const CPacked_seqint& ivals)
{
    for (const auto& ival : ivals.Get()) {
        x_Add(*ival);
    }
}

void CSeqMap::x_Add(const CSeq_point& pnt)
{
    x_AddSegment(eSegRef, &pnt.GetId(), pnt.GetPoint(), 1,
                 pnt.IsSetStrand() ? pnt.GetStrand() : eNa_strand_unknown);
}

void CSeqMap::x_Add(const CPacked_seqpnt& pnts)
{
    ENa_strand strand = pnts.IsSetStrand() ? pnts.GetStrand() : eNa_strand_unknown;
    for (TSeqPos pnt : pnts.GetPoints()) {
        x_AddSegment(eSegRef, &pnts.GetId(), pnt, 1, strand);
    }
}

void CSeqMap::x_Add(const CSeq_loc_mix& mix)
{
    for (const auto& loc : mix.Get()) {
        x_Add(*loc);
    }
}

void CSeqMap::x_Add(const CSeq_loc_equiv& equiv)
{
    for (const auto& loc : equiv.Get()) {
        x_Add(*loc);
    }
}

void CSeqMap::x_Add(const CSeq_loc& loc)
{
    switch (loc.Which()) {
    case CSeq_loc::e_not_set:
    case CSeq_loc::e_Null:
    case CSeq_loc::e_Empty:
        // A location without coordinates still leaves a mark, a gap of length 0. It shifts no
        // position, and HasZeroGapAt can find it.
        x_AddGap(0, false);
        break;
    case CSeq_loc::e_Whole:
        x_Add(loc.GetWhole());
        break;
    case CSeq_loc::e_Int:
        x_Add(loc.GetInt());
        break;
    case CSeq_loc::e_Packed_int:
        x_Add(loc.GetPacked_int());
        break;
    case CSeq_loc::e_Pnt:
        x_Add(loc.GetPnt());
        break;
    case CSeq_loc::e_Packed_pnt:
        x_Add(loc.GetPacked_pnt());
        break;
    case CSeq_loc::e_Mix:
        x_Add(loc.GetMix());
        break;
    case CSeq_loc::e_Equiv:
        x_Add(loc.GetEquiv());
        break;
    case CSeq_loc::e_Bond:
        VORN_THROW(CSeqMapException, eSeqDataError,
                   "e_Bond is not allowed as a reference type");
    case CSeq_loc::e_Feat:
        VORN_THROW(CSeqMapException, eSeqDataError,
                   "e_Feat is not allowed as a reference type");
    default:
        VORN_THROW(CSeqMapException, eSeqDataError, "invalid reference type");
    }
}

void CSeqMap::x_Add(const CDelta_seq& seq)
{
    switch (seq.Which()) {
    case CDelta_seq::e_Loc:
        x_Add(seq.GetLoc());
        break;
    case CDelta_seq::e_Literal:
        x_Add(seq.GetLiteral());
        break;
    default:
        VORN_THROW(CSeqMapException, eSeqDataError, "Can not add empty Delta-seq");
    }
}

void CSeqMap::x_Add(const CSeq_literal& literal)
{
    // Only the fuzz limit unk marks the length as unknown. The literal's own number still counts
    // for the layout, so a gap of 100 with unknown length takes up 100 positions. For real data
    // the flag is dropped.
    bool unknown_len = literal.IsSetFuzz() && literal.GetFuzz().IsLim() &&
        literal.GetFuzz().GetLim() == CInt_fuzz::eLim_unk;
    if (literal.IsSetSeq_data()) {
        const CSeq_data& data = literal.GetSeq_data();
        if (data.IsGap()) {
            x_AddGap(literal.GetLength(), unknown_len, literal);
        }
        else {
            x_Add(data, literal.GetLength());
        }
    }
    else {
        x_AddGap(literal.GetLength(), unknown_len);
    }
}

// Resolution

void CSeqMap::x_SetResolvedIndex(size_t index) const
{
    // The index only grows here; the test under the mutex stops a thread that resolved fewer
    // segments from pulling it back. The release store makes the starts written beforehand visible
    // to a thread that reads the new index with acquire.
    CMutexGuard guard(m_MapMutex);
    if (m_ResolvedIndex < index) {
        __atomic_store_n(&m_ResolvedIndex, index, __ATOMIC_RELEASE);
    }
}

void CSeqMap::x_GetSegmentException(size_t /*index*/) const
{
    VORN_THROW(CSeqMapException, eInvalidIndex, "Invalid segment index");
}

// A missing length is looked up once and then stored in the segment. A nested map gives its total;
// a reference gives the length of the whole referenced sequence, which fits because among the
// builders only the one for a bare id leaves a reference without a length.
TSeqPos CSeqMap::x_ResolveSegmentLength(size_t index, CScope* scope) const
{
    const CSegment& seg = m_Segments[index];
    TSeqPos len = seg.GetLen();
    if (len != kInvalidSeqPos) {
        return len;
    }
    if (seg.m_Type == eSegSubMap) {
        len = x_GetSubSeqMap(seg, scope)->GetLength(scope);
    }
    else if (seg.m_Type == eSegRef) {
        // The entry that owns this map is searched first, which needs no scope. Only without a
        // match there does the lookup go on to x_GetBioseqInfo, which throws if it cannot resolve
        // the id.
        if (m_OwnerBioseq && m_OwnerBioseq->HasTSE_Info()) {
            CSeq_id_Handle idh = CSeq_id_Handle::GetHandle(x_GetQuorbelid(seg));
            CConstRef<CBioseq_Info> info =
                m_OwnerBioseq->GetTSE_Info().FindMatchingBioseq(idh);
            if (info) {
                len = info->GetBioseqLength();
            }
        }
        if (len == kInvalidSeqPos) {
            len = x_GetBioseqInfo(seg, scope).GetBioseqLength();
        }
    }
    // kInvalidSeqPos is also the sign for a length not yet known, so it cannot be stored as a
    // result.
    if (len == kInvalidSeqPos) {
        VORN_THROW(CSeqMapException, eSeqDataError, "Invalid sequence length");
    }
    seg.SetLen(len);
    return len;
}

// One step of the left-to-right walk. The start of segment k must already be known, and k must be
// below the last index because segment k + 1 is written. A start of 100 and a length of 50 put the
// next start at 150.
TSeqPos CSeqMap::x_NextStart(size_t k, CScope* scope) const
{
    TSeqPos start = m_Segments[k].GetStart();
    TSeqPos end = start + x_SegmentLength(k, scope);
    // Unsigned addition wraps on overflow, which shows as an end below the start. An end equal to
    // kInvalidSeqPos is refused too, since it would read as an unresolved start.
    if (end < start || end == kInvalidSeqPos) {
        VORN_THROW(CSeqMapException, eSeqDataError, "Sequence position overflow");
    }
    m_Segments[k + 1].SetStart(end);
    return end;
}

TSeqPos CSeqMap::x_ResolveSegmentPosition(size_t index, CScope* scope) const
{
    if (index > x_GetLastIndex()) {
        x_GetSegmentException(index);
    }
    size_t resolved = x_GetResolvedIndex();
    if (index <= resolved) {
        return m_Segments[index].GetStart();
    }
    TSeqPos end = 0;
    // A start depends on all lengths to its left, so the walk goes on from the last resolved
    // segment. The index is published only after the loop: if a length cannot be found and throws,
    // the old value stands and the next call repeats the walk.
    for (size_t k = resolved; k < index; ++k) {
        end = x_NextStart(k, scope);
    }
    x_SetResolvedIndex(index);
    return end;
}

// Finds the segment that contains pos, or returns size_t(-1) when pos is at or past the end.
// Resolved ground is searched by halving. Beyond it, segments are resolved one by one and the walk
// stops at the first that ends after pos, so references further right are not looked up.
size_t CSeqMap::x_FindSegment(TSeqPos pos, CScope* scope) const
{
    size_t resolved = x_GetResolvedIndex();
    if (pos < m_Segments[resolved].GetStart()) {
        // first segment ending after pos; zero-length ones never qualify
        size_t lo = 0, hi = resolved;
        // Take lengths 0, 10, 0 and 5, with ends 0, 10, 10 and 15, resolved index 4 and pos 10.
        // Index 2 ends at 10, so lo becomes 3; index 3 ends at 15, so hi becomes 3, and the answer
        // is 3, past the empty segment that also starts at 10.
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            const CSegment& seg = m_Segments[mid];
            if (seg.GetStart() + seg.GetLen() > pos) {
                hi = mid;
            }
            else {
                lo = mid + 1;
            }
        }
        return lo == resolved ? size_t(-1) : lo;
    }
    size_t last = x_GetLastIndex();
    for (size_t k = resolved; k < last; ++k) {
        TSeqPos end = x_NextStart(k, scope);
        if (end > pos) {
            x_SetResolvedIndex(k + 1);
            return k;
        }
    }
    x_SetResolvedIndex(last);
    return size_t(-1);
}

// The total is the start of the closing marker, so finding it resolves every segment unless the
// cache already holds the number. References without a length may need the scope for that.
TSeqPos CSeqMap::GetLength(CScope* scope) const
{
    TSeqPos len = __atomic_load_n(&m_CachedLength, __ATOMIC_RELAXED);
    if (len == kInvalidSeqPos) {
        size_t last = x_GetLastIndex();
        len = x_GetResolvedIndex() < last ? x_ResolveSegmentPosition(last, scope)
            : m_Segments[last].GetStart();
        __atomic_store_n(&m_CachedLength, len, __ATOMIC_RELAXED);
    }
    return len;
}

const CBioseq_Info& CSeqMap::x_GetBioseqInfo(const CSegment& seg, CScope* scope) const
{
    CSeq_id_Handle idh = CSeq_id_Handle::GetHandle(x_GetQuorbelid(seg));
    // A given scope decides alone: if it does not know the id the call throws, and the owner's
    // entry is not tried. Without a scope, only sequences in the owner's own entry can be found.
    if (scope) {
        CBioseq_Handle bh = scope->GetBioseqHandle(idh);
        if (!bh) {
            VORN_THROW(CSeqMapException, eFail,
                       "Cannot resolve " + idh.AsString() + ": unknown");
        }
        // the scope keeps the entry, so the record outlives the handle
        return bh.x_GetInfo();
    }
    if (m_OwnerBioseq && m_OwnerBioseq->HasTSE_Info()) {
        CConstRef<CBioseq_Info> info = m_OwnerBioseq->GetTSE_Info().FindBioseq(idh);
        if (info) {
            return *info;
        }
    }
    VORN_THROW(CSeqMapException, eNullPointer,
               "Cannot resolve " + idh.AsString() + ": null scope pointer");
}

// Returns null for segments that are neither nested maps nor references, and for references when
// resolveExternal is false. A nested map is read through x_GetObject, so asking for it may load a
// chunk.
CConstRef<CSeqMap> CSeqMap::x_GetSubSeqMap(const CSegment& seg, CScope* scope,
                                           bool resolveExternal) const
{
    CConstRef<CSeqMap> ret;
    if (seg.m_Type == eSegSubMap) {
        ret.Reset(static_cast<const CSeqMap*>(x_GetObject(seg)));
    }
    else if (seg.m_Type == eSegRef && resolveExternal) {
        ret.Reset(&x_GetBioseqInfo(seg, scope).GetSeqMap());
    }
    return ret;
}

// Segment content

// A segment's object is set once, under the map mutex, by the thread that
// loads its chunk while others may be reading: read it under the mutex, and
// never hold the mutex across a chunk load (the loading thread needs it).
const CObject* CSeqMap::x_GetObject(const CSegment& seg) const
{
    {
        CMutexGuard guard(m_MapMutex);
        if (seg.m_ObjKind == seg.m_Type && seg.m_Object) {
            return seg.m_Object.GetPointer();
        }
    }
    x_LoadObject(seg);
    CMutexGuard guard(m_MapMutex);
    // Tested again after the load, because x_LoadObject does nothing for a segment without a
    // chunk, and a load may leave the segment unfilled. In both cases the caller gets an
    // exception, not a null pointer.
    if (seg.m_ObjKind != seg.m_Type || !seg.m_Object) {
        VORN_THROW(CSeqMapException, eNullPointer, "null object pointer");
    }
    return seg.m_Object.GetPointer();
}

void CSeqMap::x_LoadObject(const CSegment& seg) const
{
    CConstRef<CTSE_Chunk_Info> chunk = x_GetChunk(seg);
    if (chunk) {
        chunk->Load();
    }
}

// Hands out a counted reference taken under the lock, because loading puts the data in the chunk's
// place and the segment then no longer holds the chunk.
CConstRef<CTSE_Chunk_Info> CSeqMap::x_GetChunk(const CSegment& seg) const
{
    CMutexGuard guard(m_MapMutex);
    if (seg.m_ObjKind != seg.m_Type && seg.m_ObjKind == eSegChunk && seg.m_Object) {
        return CConstRef<CTSE_Chunk_Info>(
            static_cast<const CTSE_Chunk_Info*>(seg.m_Object.GetPointer()));
    }
    return CConstRef<CTSE_Chunk_Info>();
}

// Null has two causes: the segment is not waiting on a chunk, or its chunk is loaded already.
// CanResolveRange relies on this to collect only the loads still to be done.
CConstRef<CTSE_Chunk_Info> CSeqMap::x_GetChunkToLoad(const CSegment& seg) const
{
    CConstRef<CTSE_Chunk_Info> chunk = x_GetChunk(seg);
    if (chunk && chunk->IsLoaded()) {
        chunk.Reset();
    }
    return chunk;
}

// A data segment may load its chunk here. A gap has a Seq-data to return only if one was attached
// directly or inside a literal; a plain gap throws.
const CSeq_data& CSeqMap::x_GetSeq_data(const CSegment& seg) const
{
    if (seg.m_Type == eSegData) {
        return *static_cast<const CSeq_data*>(x_GetObject(seg));
    }
    if (seg.m_Type == eSegGap) {
        if (seg.m_ObjKind == eSegData && seg.m_Object) {
            return *static_cast<const CSeq_data*>(seg.m_Object.GetPointer());
        }
        if (seg.m_ObjKind == eSegLiteral && seg.m_Object) {
            return static_cast<const CSeq_literal*>(seg.m_Object.GetPointer())
                ->GetSeq_data();
        }
    }
    VORN_THROW(CSeqMapException, eSegmentTypeError, "Invalid segment type");
}

CConstRef<CSeq_literal> CSeqMap::x_GetSeq_literal(const CSegment& seg) const
{
    if (seg.m_ObjKind == eSegLiteral) {
        return CConstRef<CSeq_literal>(
            static_cast<const CSeq_literal*>(seg.m_Object.GetPointer()));
    }
    return CConstRef<CSeq_literal>();
}

const CSeq_id& CSeqMap::x_GetQuorbelid(const CSegment& seg) const
{
    if (seg.m_Type == eSegRef) {
        return *static_cast<const CSeq_id*>(x_GetObject(seg));
    }
    VORN_THROW(CSeqMapException, eSegmentTypeError, "Invalid segment type");
}

int CSeqMap::x_GetSequenceClass(void) const
{
    return m_OwnerBioseq ? m_OwnerBioseq->GetSequenceClass() : 0;
}

// Queries

bool CSeqMap::HasSegmentOfType(ESegmentType type) const
{
    unsigned char mask = __atomic_load_n(&m_TypeMaskCache, __ATOMIC_RELAXED);
    // Bit n of the mask stands for segment type n. Zero means not computed yet, which cannot clash
    // with a real result once the map has its end markers, as they set a bit of their own.
    // x_SetChanged zeroes the mask after an edit.
    if (mask == 0) {
        for (const auto& seg : m_Segments) {
            mask |= (unsigned char) (1 << seg.m_Type);
        }
        __atomic_store_n(&m_TypeMaskCache, mask, __ATOMIC_RELAXED);
    }
    return (mask >> type) & 1;
}

size_t CSeqMap::CountSegmentsOfType(ESegmentType type) const
{
    size_t count = 0;
    for (const auto& seg : m_Segments) {
        count += seg.m_Type == type;
    }
    return count;
}

// Tells whether a gap of length 0 lies exactly at pos. x_FindSegment never returns such a segment,
// so it is sought by looking back from the segment that starts at pos.
bool CSeqMap::HasZeroGapAt(TSeqPos pos, CScope* scope) const
{
    size_t i = x_FindSegment(pos, scope);
    if (i == size_t(-1)) {
        if (pos != GetLength(scope)) {
            return false;
        }
        // A zero-length gap can also stand at the very end, where no segment contains pos; the
        // search then looks back from the closing marker.
        i = x_GetLastIndex();
    }
    TSeqPos off = pos - x_SegmentStart(i, scope);
    if (off == 0) {
        // Segments before i that share its start have length 0. With starts 0, 0, 50, 50 and pos
        // 50, i is 3: index 2 is tested for being a gap, and index 1, which starts at 0, ends the
        // search.
        for (size_t k = i; k-- > 0; ) {
            const CSegment& seg = m_Segments[k];
            if (seg.GetStart() < pos) {
                return false;
            }
            if (seg.m_Type == eSegGap) {
                return true;
            }
        }
        return false;
    }
    const CSegment& seg = m_Segments[i];
    if (seg.m_Type != eSegRef) {
        return false;
    }
    CConstRef<CSeqMap> sub = x_GetSubSeqMap(seg, scope, true);
    TSeqPos len = x_SegmentLength(i, scope);
    // Inside a reference the question passes to the referenced map. For start 100, length 50 and
    // offset 10 the forward position is 110. Read backwards, offset 9 is base 140 and offset 10 is
    // base 139, so the boundary between them is 100 + 50 - 10 = 140.
    TSeqPos ref_pos = seg.m_RefMinus ? seg.m_RefStart + len - off : seg.m_RefStart + off;
    return sub->HasZeroGapAt(ref_pos, scope);
}

// Maps for locations

namespace {
// Takes the molecule type from the first reference the scope can resolve. References it does not
// know are passed over, and 0 comes back if none resolves. The loop bounds leave out both end
// markers.
int s_MolOfFirstRef(const CSeqMap& map, CScope& scope)
{
    for (size_t i = 1; i < map.x_GetLastIndex(); ++i) {
        const CSeqMap::CSegment& seg = map.x_GetSegment(i);
        if (seg.m_Type != CSeqMap::eSegRef) {
            continue;
        }
        CBioseq_Handle bh = scope.GetBioseqHandle(map.x_GetQuorbelid(seg));
        if (bh) {
            return bh.GetInst_Mol();
        }
    }
    return 0;
}
}

CRef<CSeqMap> CSeqMap::CreateSeqMapForSeq_loc(const CSeq_loc& loc, CScope* scope)
{
    CRef<CSeqMap> ret(new CSeqMap(loc));
    if (scope && ret->m_MolType == 0) {
        ret->m_MolType = s_MolOfFirstRef(*ret, *scope);
    }
    return ret;
}

// When loc covers a whole sequence on the forward strand, the sequence's own map is returned,
// which saves building and resolving a second one. The result may therefore be shared and is
// handed out as const.
CConstRef<CSeqMap> CSeqMap::GetSeqMapForSeq_loc(const CSeq_loc& loc, CScope* scope)
{
    int mol = 0;
    if (scope) {
        if (loc.IsInt()) {
            const CSeq_interval& ival = loc.GetInt();
            ENa_strand strand = ival.IsSetStrand() ? ival.GetStrand()
                : eNa_strand_unknown;
            if (ival.GetFrom() == 0 && (strand == eNa_strand_unknown ||
                                        strand == eNa_strand_plus ||
                                        strand == eNa_strand_both)) {
                CBioseq_Handle bh = scope->GetBioseqHandle(ival.GetId());
                if (bh) {
                    // The end is inclusive: 0 to 999 on a sequence of 1000 gives 999 + 1 = 1000
                    // and matches.
                    if (bh.GetBioseqLength() == ival.GetTo() + 1) {
                        return CConstRef<CSeqMap>(&bh.GetSeqMap());
                    }
                    mol = bh.GetInst_Mol();
                }
            }
        }
        else if (loc.IsWhole()) {
            CBioseq_Handle bh = scope->GetBioseqHandle(loc.GetWhole());
            if (bh) {
                return CConstRef<CSeqMap>(&bh.GetSeqMap());
            }
        }
    }
    CRef<CSeqMap> ret(new CSeqMap(loc));
    if (scope && ret->m_MolType == 0) {
        ret->m_MolType = mol ? mol : s_MolOfFirstRef(*ret, *scope);
    }
    return CConstRef<CSeqMap>(ret.GetPointer());
}

// Range check

namespace {
// Address order has no meaning of its own; it brings equal pointers together so that std::unique
// can drop the duplicates.
bool s_ChunkBefore(const CConstRef<CTSE_Chunk_Info>& a, const CConstRef<CTSE_Chunk_Info>& b)
{
    return a.GetPointer() < b.GetPointer();
}

// Chunks of one split entry load through one grouped loader call.
void s_LoadChunks(const std::vector<CConstRef<CTSE_Chunk_Info>>& chunks)
{
    std::map<const CTSE_Split_Info*, CTSE_Split_Info::TChunkIds> by_split;
    for (const auto& chunk : chunks) {
        if (!chunk->IsLoaded()) {
            by_split[&chunk->GetSplitInfo()].push_back(chunk->GetChunkId());
        }
    }
    for (const auto& group : by_split) {
        group.first->x_LoadChunks(group.second);
    }
}
}

// Walks the range and adds up the lengths the iterator reports; the range resolves if they fill it
// exactly. Standard exceptions raised on the way, for example by a reference that cannot be
// resolved, turn into false.
bool CSeqMap::CanResolveRange(CScope* scope, const SSeqMapSelector& sel) const
{
    try {
        // Without a scope the total is unknown, and an open range keeps kInvalidSeqPos as its end.
        // The last test of the single-pass branch accepts that case without comparing the sum.
        TSeqPos total = scope ? GetLength(scope) : kInvalidSeqPos;
        TSeqPos from = sel.GetPosition();
        if (from >= total) {
            return false;
        }
        TSeqPos end = total;
        if (sel.GetLength() != kInvalidSeqPos) {
            end = from + sel.GetLength();
            // The addition may wrap, which an end below from gives away. With a total of 1000,
            // from 900 and length 200 reach 1100 and are refused.
            if (end < from || end > total) {
                return false;
            }
        }
        TSeqPos sum = 0;
        CConstRef<CSeqMap> self(this);
        bool bulk = scope && sel.GetLinkUsedTSE() && sel.GetTopTSE() && !sel.HasLimitTSE();
        if (!bulk) {
            CSeqMap_CI it(self, scope, sel, 0);
            for (; it; it.Next(true)) {
                sum += it.GetLength();
            }
            if (it.GetPosition() < end) {
                return false;
            }
            return end == kInvalidSeqPos || end - from == sum;
        }
        // one pass per depth: segments count only at their own depth, and
        // the references met there are resolved together for the next pass
        SSeqMapSelector local(sel);
        std::vector<CTSE_Handle> held;
        // With a resolve count of at least 1, take 300 bases of data plus a reference to 200 bases
        // of data. Pass 0 adds 300 and collects the reference; pass 1 goes one level down and adds
        // 200, giving 500.
        for (size_t depth = 0; ; ++depth) {
            local.SetFlags(SSeqMapSelector::fStopDefault);
            local.SetResolveCount(depth);
            CScope::TSeq_id_Handles ids;
            std::vector<CTSE_Handle> tses;
            std::vector<CConstRef<CTSE_Chunk_Info>> chunks;
            CSeqMap_CI it(self, scope, local, 0);
            for (; it; it.Next(true)) {
                // A count still left means the segment lies above the current depth and was
                // handled by an earlier pass; adding it again would make sum too large.
                if (it.x_GetResolveCount() != 0) {
                    continue;
                }
                const CSeqMap_CI_SegmentInfo& info =
                    static_cast<const CSeqMap_CI&>(it).x_GetSegmentInfo();
                if (info.x_GetSegment().m_Type == eSegRef && info.InRange()) {
                    ids.push_back(it.GetQuorbelid());
                    tses.push_back(info.GetTSE_Handle());
                }
                else {
                    sum += it.GetLength();
                    CConstRef<CTSE_Chunk_Info> chunk = it.x_GetChunkToLoad();
                    if (chunk) {
                        chunks.push_back(chunk);
                    }
                }
            }
            if (it.GetPosition() < end) {
                return false;
            }
            std::sort(chunks.begin(), chunks.end(), s_ChunkBefore);
            // One chunk can cover several segments, as in SetRegionInChunk, so it may have been
            // collected more than once.
            chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
            s_LoadChunks(chunks);
            if (ids.empty()) {
                break;
            }
            // Results are matched to tses by position, so ids and tses must be filled in pairs.
            CScope::TBioseqHandles found = scope->GetBioseqHandles(ids);
            for (size_t k = 0; k < found.size(); ++k) {
                if (!found[k]) {
                    return false;
                }
                // held is declared outside the loop, so handles to entries found in one pass last
                // through the later passes.
                held.push_back(found[k].GetTSE_Handle());
                // The entry found is recorded with the entry that refers to it. If there is no
                // such handle, or it does not accept the link, the caller's selector records it
                // instead.
                if (!tses[k] || !tses[k].AddUsedTSE(found[k].GetTSE_Handle())) {
                    sel.AddUsedTSE(found[k].GetTSE_Handle());
                }
            }
            if (depth + 1 > sel.GetResolveCount()) {
                break;
            }
        }
        return end - from == sum;
    }
    catch (std::exception&) {
        return false;
    }
}

bool CSeqMap::CanResolveRange(CScope* scope, TSeqPos from, TSeqPos length,
                              ENa_strand strand, size_t depth, int flags) const
{
    SSeqMapSelector sel;
    sel.SetRange(from, length);
    sel.SetMinusStrand(strand == eNa_strand_minus || strand == eNa_strand_both_rev);
    sel.SetResolveCount(depth);
    sel.SetFlags(flags);
    return CanResolveRange(scope, sel);
}

// Iterator factories

CSeqMap_CI CSeqMap::Begin(CScope* scope) const
{
    return CSeqMap_CI(CConstRef<CSeqMap>(this), scope, SSeqMapSelector(), 0);
}

CSeqMap_CI CSeqMap::End(CScope* scope) const
{
    return CSeqMap_CI(CConstRef<CSeqMap>(this), scope, SSeqMapSelector(), kInvalidSeqPos);
}

CSeqMap_CI CSeqMap::begin(CScope* scope) const
{
    return Begin(scope);
}

CSeqMap_CI CSeqMap::end(CScope* scope) const
{
    return End(scope);
}

CSeqMap_CI CSeqMap::FindSegment(TSeqPos pos, CScope* scope) const
{
    return CSeqMap_CI(CConstRef<CSeqMap>(this), scope, SSeqMapSelector(), pos);
}

CSeqMap_CI CSeqMap::BeginResolved(CScope* scope) const
{
    SSeqMapSelector sel;
    // This is the largest 32-bit unsigned value, so the depth of nested references sets no
    // practical limit.
    sel.SetResolveCount(4294967295u);
    return CSeqMap_CI(CConstRef<CSeqMap>(this), scope, sel, 0);
}

CSeqMap_CI CSeqMap::EndResolved(CScope* scope) const
{
    SSeqMapSelector sel;
    sel.SetResolveCount(4294967295u);
    return CSeqMap_CI(CConstRef<CSeqMap>(this), scope, sel, kInvalidSeqPos);
}

CSeqMap_CI CSeqMap::BeginResolved(CScope* scope, const SSeqMapSelector& sel) const
{
    return CSeqMap_CI(CConstRef<CSeqMap>(this), scope, sel, 0);
}

CSeqMap_CI CSeqMap::EndResolved(CScope* scope, const SSeqMapSelector& sel) const
{
    return CSeqMap_CI(CConstRef<CSeqMap>(this), scope, sel, kInvalidSeqPos);
}

CSeqMap_CI CSeqMap::FindResolved(CScope* scope, TSeqPos pos,
                                 const SSeqMapSelector& sel) const
{
    return CSeqMap_CI(CConstRef<CSeqMap>(this), scope, sel, pos);
}

CSeqMap_CI CSeqMap::ResolvedRangeIterator(CScope* scope, TSeqPos from, TSeqPos length,
                                          ENa_strand strand, size_t depth,
                                          int flags) const
{
    SSeqMapSelector sel;
    sel.SetRange(from, length);
    sel.SetMinusStrand(strand == eNa_strand_minus || strand == eNa_strand_both_rev);
    sel.SetResolveCount(depth);
    sel.SetFlags(flags);
    return CSeqMap_CI(CConstRef<CSeqMap>(this), scope, sel, 0);
}

// Edits

void CSeqMap::x_StartEditing(void) const
{
    // An edit changes the segment vector in place, so it is allowed only on a map that belongs to
    // a bioseq whose data source has neither a loader nor a shared object behind it.
    if (!m_OwnerBioseq) {
        VORN_THROW(CSeqMapException, eSegmentTypeError,
                   "Cannot edit unattached sequence map");
    }
    const CDataSource& ds = m_OwnerBioseq->GetDataSource();
    if (ds.GetDataLoader() || ds.GetSharedObject()) {
        VORN_THROW(CSeqMapException, eSegmentTypeError, "Bioseq is not in edit state");
    }
}

void CSeqMap::x_SetChanged(size_t index)
{
    // The changed segment keeps its start, because a change moves only what follows it. With
    // m_ResolvedIndex 5 and index 2, the starts of 5, 4 and 3 are cleared and the index ends at 2.
    while (m_ResolvedIndex > index) {
        m_Segments[m_ResolvedIndex].SetStart(kInvalidSeqPos);
        __atomic_store_n(&m_ResolvedIndex, m_ResolvedIndex - 1, __ATOMIC_RELEASE);
    }
    __atomic_store_n(&m_CachedLength, kInvalidSeqPos, __ATOMIC_RELAXED);
    __atomic_store_n(&m_TypeMaskCache, (unsigned char) 0, __ATOMIC_RELAXED);
    // The owner is told only when the flag turns from clear to set, not again on each further
    // edit.
    if (!x_IsInstOutdated()) {
        x_SetInstOutdated(true);
        if (m_OwnerBioseq) {
            const_cast<CBioseq_Info*>(m_OwnerBioseq)->x_SetChangedSeqMap();
        }
    }
}

void CSeqMap::x_SetSegmentGap(size_t index, TSeqPos length, CSeq_data* gap_data)
{
    // Checked before anything is touched, so wrong data leaves the segment as it was.
    if (gap_data && !gap_data->IsGap()) {
        VORN_THROW(CSeqMapException, eSegmentTypeError,
                   "SetSegmentGap: Seq-data is not gap");
    }
    CMutexGuard guard(m_MapMutex);
    x_StartEditing();
    CSegment& seg = x_SetSegment(index);
    seg.m_Type = seg.m_ObjKind = eSegGap;
    seg.m_Object.Reset();
    if (gap_data) {
        seg.m_ObjKind = eSegData;
        seg.m_Object.Reset(gap_data);
    }
    seg.SetLen(length);
    x_SetChanged(index);
}

void CSeqMap::x_SetSegmentData(size_t index, TSeqPos length, CSeq_data& data)
{
    CMutexGuard guard(m_MapMutex);
    x_StartEditing();
    CSegment& seg = x_SetSegment(index);
    seg.m_ObjKind = eSegData;
    // The type follows the data, so gap data makes a gap segment. The kind is eSegData in both
    // cases, which is how x_GetSeq_data finds the object.
    seg.m_Type = data.IsGap() ? eSegGap : eSegData;
    seg.m_Object.Reset(&data);
    seg.SetLen(length);
    x_SetChanged(index);
}

void CSeqMap::x_SetSegmentRef(size_t index, TSeqPos length, const CSeq_id& ref_id,
                              TSeqPos ref_pos, bool ref_minus_strand)
{
    CMutexGuard guard(m_MapMutex);
    x_StartEditing();
    CSegment& seg = x_SetSegment(index);
    // The id is copied, so later changes to the caller's object do not reach the map.
    CRef<CSeq_id> id(new CSeq_id);
    id->Assign(ref_id);
    seg.m_Type = seg.m_ObjKind = eSegRef;
    seg.m_Object.Reset(id.GetPointer());
    seg.m_RefStart = ref_pos;
    seg.m_RefMinus = ref_minus_strand;
    seg.SetLen(length);
    x_SetChanged(index);
}

void CSeqMap::x_SetSubSeqMap(size_t /*index*/, CSeqMap_Delta_seqs* /*subMap*/)
{
    VORN_THROW(CSeqMapException, eSeqDataError, "Invalid parent map");
}

void CSeqMap::SetSegmentGap(const CSeqMap_CI& seg, TSeqPos length)
{
    x_SetSegmentGap(seg.x_GetIndex(), length, 0);
}

void CSeqMap::SetSegmentGap(const CSeqMap_CI& seg, TSeqPos length, CSeq_data& gap_data)
{
    x_SetSegmentGap(seg.x_GetIndex(), length, &gap_data);
}

void CSeqMap::SetSegmentData(const CSeqMap_CI& seg, TSeqPos length, CSeq_data& data)
{
    x_SetSegmentData(seg.x_GetIndex(), length, data);
}

void CSeqMap::SetSegmentRef(const CSeqMap_CI& seg, TSeqPos length,
                            const CSeq_id_Handle& ref_id, TSeqPos ref_pos,
                            bool ref_minus_strand)
{
    x_SetSegmentRef(seg.x_GetIndex(), length, *ref_id.GetSeqId(), ref_pos,
                    ref_minus_strand);
}

CSeqMap_CI CSeqMap::InsertSegmentGap(const CSeqMap_CI& seg, TSeqPos length)
{
    size_t index = seg.x_GetIndex();
    // Worked out before the vector changes: the new gap takes over the start of the segment now at
    // index, which itself moves to index + 1.
    TSeqPos pos = x_SegmentStart(index, 0);
    CMutexGuard guard(m_MapMutex);
    x_StartEditing();
    m_Segments.insert(m_Segments.begin() + index, CSegment(eSegGap, length));
    // The segments from index on have moved up by one, and the last resolved one with them.
    // Inserting at 2 with 4 resolved gives 5; x_SetChanged then clears the starts of 5, 4 and 3
    // and stops at 2, the new gap.
    __atomic_store_n(&m_ResolvedIndex, m_ResolvedIndex + 1, __ATOMIC_RELEASE);
    m_Segments[index].SetStart(pos);
    x_SetChanged(index);
    return CSeqMap_CI(seg, *this, index, pos);
}

CSeqMap_CI CSeqMap::RemoveSegment(const CSeqMap_CI& seg)
{
    size_t index = seg.x_GetIndex();
    TSeqPos pos = x_SegmentStart(index, 0);
    CMutexGuard guard(m_MapMutex);
    x_StartEditing();
    // Both markers must survive, since lookups rely on a start of 0 at the front and the total
    // length at the back. It also means that a removed segment has a successor.
    if (m_Segments[index].m_Type == eSegEnd) {
        VORN_THROW(CSeqMapException, eSegmentTypeError, "cannot remove end segment");
    }
    m_Segments.erase(m_Segments.begin() + index);
    if (index < m_ResolvedIndex) {
        __atomic_store_n(&m_ResolvedIndex, m_ResolvedIndex - 1, __ATOMIC_RELEASE);
    }
    // After the erase, index names the former successor, which slides into the freed position.
    // With starts 0, 0, 50 and 80, removing index 1 moves the segment that began at 50 to 0.
    m_Segments[index].SetStart(pos);
    x_SetChanged(index);
    return CSeqMap_CI(seg, *this, index, pos);
}

// Split loading

void CSeqMap::SetRegionInChunk(CTSE_Chunk_Info& chunk, TSeqPos pos, TSeqPos length)
{
    if (length == kInvalidSeqPos) {
        length = __atomic_load_n(&m_CachedLength, __ATOMIC_RELAXED);
    }
    // x_FindSegment passes over empty segments, so first names one with a length. For a position
    // past the end it is size_t(-1), which the index test in the loop turns into an exception.
    size_t first = x_FindSegment(pos, 0);
    CMutexGuard guard(m_MapMutex);
    if (length == 0) {
        return;
    }
    // check the whole region before converting any of it, so that a
    // region that does not match leaves the map as it was
    size_t last = x_GetLastIndex();
    size_t index = first;
    TSeqPos check_pos = pos, left = length;
    for (;; ++index) {
        if (index > last) {
            x_GetSegmentException(index);
        }
        CSegment& seg = m_Segments[index];
        if (x_GetResolvedIndex() < index) {
            // Segments past the resolved mark take their start from the running position, which is
            // known because the lengths before them have just been added up.
            seg.SetStart(check_pos);
            __atomic_store_n(&m_ResolvedIndex, index, __ATOMIC_RELEASE);
        }
        TSeqPos seg_len = seg.GetLen();
        // The region must begin and end on segment borders. For a region of 100, gaps of 60 and 40
        // fit, as 40 is what is left after the first. Gaps of 60 and 50 throw, as 50 is more than
        // 40.
        if (seg.GetStart() != check_pos || seg_len > left) {
            VORN_THROW(CSeqMapException, eSeqDataError,
                       "SeqMap segment crosses split chunk boundary");
        }
        if (seg.m_Type != eSegGap) {
            VORN_THROW(CSeqMapException, eSeqDataError,
                       "split chunk covers bad SeqMap segment");
        }
        // what x_SetChunk refuses once the gap has become a data segment
        if (seg_len != 0 && (seg.m_ObjKind == eSegChunk ||
                             (seg.m_Object && seg.m_ObjKind == eSegData))) {
            VORN_THROW(CSeqMapException, eSeqDataError, "object already set");
        }
        if (seg_len == left) {
            break;
        }
        check_pos += seg_len;
        left -= seg_len;
    }
    for (size_t i = first; i <= index; ++i) {
        CSegment& seg = m_Segments[i];
        // Empty gaps inside the region stay gaps, since they have no data to load. For the others
        // the type has to change first, because x_SetChunk compares the object kind with it.
        if (seg.GetLen() != 0) {
            seg.m_Type = eSegData;
            x_SetChunk(seg, chunk);
        }
    }
}

// Makes the chunk the segment's object until the data arrives. An object of the segment's own kind
// is never overwritten, but a gap literal on a segment just turned into data is replaced, because
// its kind differs from the type.
void CSeqMap::x_SetChunk(CSegment& seg, CTSE_Chunk_Info& chunk)
{
    if (seg.m_ObjKind == eSegChunk) {
        VORN_THROW(CSeqMapException, eSeqDataError, "object already set");
    }
    if (seg.m_Object) {
        if (seg.m_ObjKind == seg.m_Type) {
            VORN_THROW(CSeqMapException, eSeqDataError, "object already set");
        }
        if (seg.m_Object.GetPointer() == &chunk) {
            seg.m_ObjKind = eSegChunk;
            return;
        }
    }
    seg.m_Object.Reset(&chunk);
    seg.m_ObjKind = eSegChunk;
}

void CSeqMap::LoadSeq_data(TSeqPos pos, TSeqPos length, const CSeq_data& data)
{
    size_t index = x_FindSegment(pos, 0);
    // The data must fit one segment exactly: a block of 60 at position 0 is refused if the segment
    // there is 100 long. Zero-length data is refused too, since x_FindSegment does not return
    // empty segments.
    if (index == size_t(-1) || m_Segments[index].GetStart() != pos ||
        m_Segments[index].GetLen() != length) {
        VORN_THROW(CSeqMapException, eSeqDataError, "Invalid segment size");
    }
    x_SetSeq_data(index, const_cast<CSeq_data&>(data));
}

void CSeqMap::x_SetSeq_data(size_t index, CSeq_data& data)
{
    CMutexGuard guard(m_MapMutex);
    CSegment& seg = x_SetSegment(index);
    if (seg.m_Type != eSegData) {
        VORN_THROW(CSeqMapException, eSegmentTypeError, "Invalid segment type");
    }
    if (data.IsGap()) {
        ERR_POST("CSeqMap: gap Seq-data was split as real data");
        seg.m_Type = eSegGap;
    }
    // x_SetObject locks m_MapMutex again while it is held here, so it must be a mutex that one
    // thread can lock twice.
    x_SetObject(seg, data);
}

void CSeqMap::x_SetObject(CSegment& seg, const CObject& object)
{
    CMutexGuard guard(m_MapMutex);
    if (seg.m_Object && seg.m_ObjKind == seg.m_Type) {
        VORN_THROW(CSeqMapException, eSeqDataError, "object already set");
    }
    if (seg.m_Object.GetPointer() != &object) {
        seg.m_Object.Reset(&object);
    }
    // Making the kind equal to the type marks the segment as loaded: x_GetObject now returns the
    // object, and x_GetChunk no longer reports a chunk.
    seg.m_ObjKind = seg.m_Type;
    x_SetInstOutdated(true);
}

// Write-back

namespace {
void s_SetInterval(CSeq_loc& loc, const CSeqMap& map, const CSeqMap::CSegment& seg,
                   TSeqPos length)
{
    CSeq_interval& ival = loc.SetInt();
    ival.SetId(const_cast<CSeq_id&>(map.x_GetQuorbelid(seg)));
    ival.SetFrom(seg.m_RefStart);
    // The end is inclusive, so start 100 and length 50 give 149.
    ival.SetTo(seg.m_RefStart + length - 1);
    if (seg.m_RefMinus) {
        ival.SetStrand(eNa_strand_minus);
    }
    else {
        ival.ResetStrand();
    }
    // loc may be an entry reused from the old list, so fuzz left from its former content has to
    // go, as does an old strand above.
    ival.ResetFuzz_from();
    ival.ResetFuzz_to();
}
}

// Chooses the form from the segment types. A lone data or gap segment, with no extension present,
// is written as plain data or as a virtual sequence. References alone give a segmented list unless
// another kind of extension is there. Other mixtures become a delta.
bool CSeqMap::x_DoUpdateSeq_inst(CSeq_inst& inst)
{
    inst.SetLength(GetLength(0));
    size_t last = x_GetLastIndex();
    bool single = last == 2;
    if (HasSegmentOfType(eSegData)) {
        if (single && !inst.IsSetExt()) {
            inst.SetSeq_data(const_cast<CSeq_data&>(x_GetSeq_data(m_Segments[1])));
            inst.ResetExt();
            return true;
        }
    }
    else if (HasSegmentOfType(eSegGap)) {
        if (single && !inst.IsSetExt()) {
            inst.SetRepr(CSeq_inst::eRepr_virtual);
            inst.ResetSeq_data();
            inst.ResetExt();
            return true;
        }
    }
    else if (!inst.IsSetExt() || inst.GetExt().IsSeg()) {
        CSeg_ext::Tdata& list = inst.SetExt().SetSeg().Set();
        auto entry = list.begin();
        // List entries are overwritten in place, missing ones are added, and those left over are
        // erased after the loop. Three old entries and two segments leave two.
        for (size_t i = 1; i < last; ++i) {
            if (entry == list.end()) {
                entry = list.insert(entry, CRef<CSeq_loc>());
            }
            if (!*entry) {
                entry->Reset(new CSeq_loc);
            }
            s_SetInterval(**entry, *this, m_Segments[i], x_SegmentLength(i, 0));
            ++entry;
        }
        list.erase(entry, list.end());
        return true;
    }
    CDelta_ext::Tdata& list = inst.SetExt().SetDelta().Set();
    inst.SetRepr(CSeq_inst::eRepr_delta);
    auto entry = list.begin();
    for (size_t i = 1; i < last; ++i) {
        if (entry == list.end()) {
            entry = list.insert(entry, CRef<CDelta_seq>());
        }
        // Each entry gets a new object, because segments may still point at literals inside the
        // old ones. Filling an old entry in place could overwrite a literal that a later segment
        // needs.
        CRef<CDelta_seq> delta(new CDelta_seq);
        const CSegment& seg = m_Segments[i];
        TSeqPos length = x_SegmentLength(i, 0);
        if (seg.m_Type == eSegData) {
            CSeq_literal& lit = delta->SetLiteral();
            lit.SetLength(length);
            // Fetching the data loads the chunk if the segment still waits on one, so writing out
            // a split sequence can read in all of it.
            lit.SetSeq_data(const_cast<CSeq_data&>(x_GetSeq_data(seg)));
        }
        else if (seg.m_Type == eSegGap && seg.m_ObjKind == eSegLiteral) {
            delta->SetLiteral(const_cast<CSeq_literal&>(*x_GetSeq_literal(seg)));
        }
        else if (seg.m_Type != eSegGap) {
            s_SetInterval(delta->SetLoc(), *this, seg, length);
        }
        else {
            CSeq_literal& lit = delta->SetLiteral();
            lit.SetLength(length);
            if (seg.m_UnknownLen) {
                lit.SetFuzz().SetLim(CInt_fuzz::eLim_unk);
            }
        }
        *entry = delta;
        ++entry;
    }
    list.erase(entry, list.end());
    // An instance that held plain data before its map was cut into pieces would otherwise carry
    // both the data and the delta.
    inst.ResetSeq_data();
    return true;
}

} // namespace objects
} // namespace vorn
