/*
 * Holds one sequence as a vector of CSegment entries and answers where a segment starts, how long
 * it is and what supplies its residues. The x_Add overloads append segments for data, locations,
 * literals and delta items, and the iterators then read them by index through the public x_
 * accessors. Starts and lengths can be filled in from const methods: an unresolved length is
 * kInvalidSeqPos, and m_ResolvedIndex marks how far the stored starts may be used. Code that edits
 * a segment therefore has to keep lengths, starts, m_ResolvedIndex and the outdated flag in step.
 */
#ifndef OBJMGR___SEQ_MAP__HPP
#define OBJMGR___SEQ_MAP__HPP

/// @file seq_map.hpp
/// How the residues of one sequence are obtained: a list of segments
/// (data, gaps, references, nested maps, parts a split chunk supplies).

#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornmtx.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CBioseq;
class CBioseq_Info;
class CSeq_inst;
class CSeq_loc;
class CSeq_id;
class CSeq_data;
class CSeq_literal;
class CDelta_seq;
class CSeq_interval;
class CPacked_seqint;
class CSeq_point;
class CPacked_seqpnt;
class CSeq_loc_mix;
class CSeq_loc_equiv;
class CScope;
class CTSE_Chunk_Info;
class CSeqMap_CI;
class CSeqMap_Delta_seqs;
struct SSeqMapSelector;

class CSeqMap : public CObject
{
public:
    enum ESegmentType {
        eSegGap = 0,
        eSegData,
        eSegSubMap,
        eSegRef,
        eSegEnd,
        eSegChunk,
        eSegLiteral
    };

    typedef CSeqMap_CI const_iterator;

    // Start and length can be written through a const segment, because a reader of a const map may
    // be the one that computes them. The remaining fields are plain, so they must not change while
    // another thread reads the segment.
    class CSegment
    {
    public:
        // The default arguments describe an end segment whose length is kInvalidSeqPos, the value
        // x_SegmentLength treats as not yet known.
        CSegment(ESegmentType seg_type = eSegEnd, TSeqPos length = kInvalidSeqPos,
                 bool unknown_len = false);

        // Lengths and starts are filled lazily by whichever thread reads
        // first; all compute the same value, so relaxed atomics suffice.
        TSeqPos GetStart(void) const { return __atomic_load_n(&m_Start, __ATOMIC_RELAXED); }
        // Relaxed order protects just this number. Readers in x_SegmentStart rely on the acquire
        // load of m_ResolvedIndex, so a start has to be stored before the index that covers it is
        // published.
        void SetStart(TSeqPos pos) const { __atomic_store_n(&m_Start, pos, __ATOMIC_RELAXED); }
        TSeqPos GetLen(void) const { return __atomic_load_n(&m_Len, __ATOMIC_RELAXED); }
        // Storing a value other than kInvalidSeqPos ends the lazy lookup: x_SegmentLength then
        // returns it without calling x_ResolveSegmentLength.
        void SetLen(TSeqPos len) const { __atomic_store_n(&m_Len, len, __ATOMIC_RELAXED); }

        // x_SegmentStart trusts this field just for indexes up to m_ResolvedIndex; beyond that it
        // may hold a stale or unset value.
        mutable TSeqPos     m_Start;
        mutable TSeqPos     m_Len;
        // Separate from the kInvalidSeqPos marker: x_SegmentLength does not look at this flag, so
        // a segment flagged here can still carry a usable number in m_Len.
        bool                m_UnknownLen;
        unsigned char       m_Type;
        unsigned char       m_ObjKind;
        bool                m_RefMinus;
        // x_GetRefPosition returns this unchanged, whatever m_RefMinus says, so callers have to
        // combine position and strand themselves.
        TSeqPos             m_RefStart;
        // One counted pointer of the base type serves the different kinds of segment, so the
        // accessors have to recover the concrete type. The segment shares ownership and keeps the
        // object alive.
        CConstRef<CObject>  m_Object;
    };

    CSeqMap(void);
    CSeqMap(CSeqMap* parent, size_t index);
    explicit CSeqMap(TSeqPos length);
    explicit CSeqMap(const CSeq_loc& loc);
    explicit CSeqMap(const CSeq_inst& inst);
    // Assignment is deleted, so a new map has to be built, by this constructor or by CloneFor,
    // where a separate copy is wanted.
    CSeqMap(const CSeqMap& src);
    ~CSeqMap(void) override;

    static CRef<CSeqMap> CreateSeqMapForBioseq(const CBioseq& seq);
    CRef<CSeqMap> CloneFor(const CBioseq& seq) const;

    static CRef<CSeqMap> CreateSeqMapForSeq_loc(const CSeq_loc& loc, CScope* scope);
    static CConstRef<CSeqMap> GetSeqMapForSeq_loc(const CSeq_loc& loc, CScope* scope);

    // Takes a scope because a segment whose length is still kInvalidSeqPos may have to be resolved
    // before the lengths can be added up.
    TSeqPos GetLength(CScope* scope) const;
    int GetMol(void) const { return m_MolType; }
    // The enum is stored as a plain int, which lets ResetMol put back 0 without needing an
    // enumerator for it.
    void SetMol(CSeq_inst::EMol mol) { m_MolType = mol; }
    void ResetMol(void) { m_MolType = 0; }
    // Ignores its argument, since no field of the map holds a representation; a call leaves the
    // segments as they were.
    void SetRepr(CSeq_inst::ERepr) {}
    void ResetRepr(void) {}

    // Edits, allowed only on maps of bioseqs of an editable entry.
    void SetSegmentGap(const CSeqMap_CI& seg, TSeqPos length);
    void SetSegmentGap(const CSeqMap_CI& seg, TSeqPos length, CSeq_data& gap_data);
    void SetSegmentData(const CSeqMap_CI& seg, TSeqPos length, CSeq_data& data);
    void SetSegmentRef(const CSeqMap_CI& seg, TSeqPos length, const CSeq_id_Handle& ref_id,
                       TSeqPos ref_pos, bool ref_minus_strand);
    // Continue with the returned iterator. An iterator stores a plain index into m_Segments, and
    // that index names a different entry once one is inserted or removed in front of it.
    CSeqMap_CI InsertSegmentGap(const CSeqMap_CI& seg, TSeqPos length);
    CSeqMap_CI RemoveSegment(const CSeqMap_CI& seg);

    // Split loading: the region's gaps wait for the chunk, which then
    // hands over the residues.
    void SetRegionInChunk(CTSE_Chunk_Info& chunk, TSeqPos pos, TSeqPos length);
    void LoadSeq_data(TSeqPos pos, TSeqPos length, const CSeq_data& data);

    // set by a loading thread, read by the owner's update
    bool x_IsInstOutdated(void) const
    {
        // Pairs with the release store in x_SetInstOutdated: a thread that reads true here also
        // sees the segment changes written before the flag was raised.
        return __atomic_load_n(&m_InstOutdated, __ATOMIC_ACQUIRE);
    }
    void x_SetInstOutdated(bool outdated)
    {
        // Raise the flag after changing the segments, not before; the release order covers just
        // the writes that precede it.
        __atomic_store_n(&m_InstOutdated, outdated, __ATOMIC_RELEASE);
    }
    /// Rewrites `inst` from the segments; the owner calls it.
    bool x_DoUpdateSeq_inst(CSeq_inst& inst);

    bool HasSegmentOfType(ESegmentType type) const;
    size_t CountSegmentsOfType(ESegmentType type) const;
    // A gap of length zero covers no residue, so stepping through residues cannot reveal it and
    // the map has to be asked about the position.
    bool HasZeroGapAt(TSeqPos pos, CScope* scope) const;

    bool CanResolveRange(CScope* scope, const SSeqMapSelector& sel) const;
    bool CanResolveRange(CScope* scope, TSeqPos from, TSeqPos length,
                         ENa_strand strand, size_t depth, int flags) const;

    CSeqMap_CI Begin(CScope* scope) const;
    CSeqMap_CI End(CScope* scope) const;
    CSeqMap_CI begin(CScope* scope) const;
    CSeqMap_CI end(CScope* scope) const;
    CSeqMap_CI FindSegment(TSeqPos pos, CScope* scope) const;
    CSeqMap_CI BeginResolved(CScope* scope) const;
    CSeqMap_CI EndResolved(CScope* scope) const;
    CSeqMap_CI BeginResolved(CScope* scope, const SSeqMapSelector& sel) const;
    CSeqMap_CI EndResolved(CScope* scope, const SSeqMapSelector& sel) const;
    CSeqMap_CI FindResolved(CScope* scope, TSeqPos pos,
                            const SSeqMapSelector& sel) const;
    CSeqMap_CI ResolvedRangeIterator(CScope* scope, TSeqPos from, TSeqPos length,
                                     ENa_strand strand, size_t depth, int flags) const;

    // Set by the owning bioseq record right after it builds the map.
    void x_SetOwnerBioseq(const CBioseq_Info* owner) { m_OwnerBioseq = owner; }
    const CBioseq_Info* x_GetOwnerBioseq(void) const { return m_OwnerBioseq; }

    // Segment access used by the iterators.
    size_t x_GetLastIndex(void) const { return m_Segments.size() - 1; }
    // Needs at least one segment: on an empty m_Segments the size() - 1 behind it would wrap to
    // the largest size_t.
    size_t x_LastIndex(void) const { return x_GetLastIndex(); }
    size_t x_GetSegmentsCount(void) const { return m_Segments.size(); }
    // The index is not checked, and the reference stays good just until m_Segments reallocates or
    // shifts its entries.
    const CSegment& x_GetSegment(size_t index) const { return m_Segments[index]; }
    const CSegment& x_SegmentAt(size_t index) const { return m_Segments[index]; }
    // Gives write access without touching m_ResolvedIndex or m_InstOutdated, so whoever changes a
    // length has to take care of both.
    CSegment& x_SetSegment(size_t index) { return m_Segments[index]; }
    TSeqPos x_SegmentLength(size_t index, CScope* scope) const
    {
        TSeqPos len = m_Segments[index].GetLen();
        // Zero is a known length and is returned as it stands; the resolving call, which may need
        // the scope, is made for kInvalidSeqPos alone.
        return len != kInvalidSeqPos ? len : x_ResolveSegmentLength(index, scope);
    }
    TSeqPos x_SegmentStart(size_t index, CScope* scope) const
    {
        // The index check comes first because its acquire load makes the stored start readable.
        // With m_ResolvedIndex at 4, index 3 returns m_Start at once, while index 6 goes through
        // x_ResolveSegmentPosition.
        return index <= x_GetResolvedIndex() ? m_Segments[index].GetStart()
            : x_ResolveSegmentPosition(index, scope);
    }
    TSeqPos x_SegmentEnd(size_t index, CScope* scope) const
    {
        // The end is exclusive: a segment starting at 100 with length 50 ends at 150, which is
        // where the next one starts.
        return x_SegmentStart(index, scope) + x_SegmentLength(index, scope);
    }
    size_t x_GetResolvedIndex(void) const
    {
        return __atomic_load_n(&m_ResolvedIndex, __ATOMIC_ACQUIRE);
    }

    TSeqPos x_ResolveSegmentLength(size_t index, CScope* scope) const;
    TSeqPos x_ResolveSegmentPosition(size_t index, CScope* scope) const;
    size_t x_FindSegment(TSeqPos pos, CScope* scope) const;
    const CBioseq_Info& x_GetBioseqInfo(const CSegment& seg, CScope* scope) const;
    CConstRef<CSeqMap> x_GetSubSeqMap(const CSegment& seg, CScope* scope,
                                      bool resolveExternal = false) const;
    // Marked noreturn, so a function that must return a value can finish with this call.
    [[noreturn]] void x_GetSegmentException(size_t index) const;

    const CObject* x_GetObject(const CSegment& seg) const;
    void x_LoadObject(const CSegment& seg) const;
    CConstRef<CTSE_Chunk_Info> x_GetChunk(const CSegment& seg) const;
    CConstRef<CTSE_Chunk_Info> x_GetChunkToLoad(const CSegment& seg) const;
    const CSeq_data& x_GetSeq_data(const CSegment& seg) const;
    CConstRef<CSeq_literal> x_GetSeq_literal(const CSegment& seg) const;
    TSeqPos x_GetRefPosition(const CSegment& seg) const { return seg.m_RefStart; }
    bool x_GetRefMinusStrand(const CSegment& seg) const { return seg.m_RefMinus; }
    const CSeq_id& x_GetQuorbelid(const CSegment& seg) const;
    int x_GetSequenceClass(void) const;

protected:
    void x_AddEnd(void);
    CSegment& x_AddSegment(ESegmentType type, TSeqPos len, const CObject* object);
    // The argument order differs from the overload above: the object comes second and refPos
    // stands before len. Both numbers are TSeqPos, so swapping them still compiles.
    CSegment& x_AddSegment(ESegmentType type, const CObject* object,
                           TSeqPos refPos, TSeqPos len,
                           ENa_strand strand = eNa_strand_plus);
    void x_AddGap(TSeqPos len, bool unknown_len);
    void x_AddGap(TSeqPos len, bool unknown_len, const CSeq_data& gap_data);
    void x_AddGap(TSeqPos len, bool unknown_len, const CSeq_literal& gap_literal);
    void x_Add(const CSeq_data& data, TSeqPos len);
    void x_AddUnloadedSeq_data(TSeqPos len);
    void x_Add(const CSeq_id& id);
    void x_Add(const CSeq_loc& loc);
    void x_Add(const CSeq_interval& ival);
    void x_Add(const CPacked_seqint& ivals);
    void x_Add(const CSeq_point& pnt);
    void x_Add(const CPacked_seqpnt& pnts);
    void x_Add(const CSeq_loc_mix& mix);
    void x_Add(const CSeq_loc_equiv& equiv);
    void x_Add(const CDelta_seq& seq);
    void x_Add(const CSeq_literal& literal);

    void x_SetSegmentGap(size_t index, TSeqPos length, CSeq_data* gap_data);
    void x_SetSegmentData(size_t index, TSeqPos length, CSeq_data& data);
    void x_SetSegmentRef(size_t index, TSeqPos length, const CSeq_id& ref_id,
                         TSeqPos ref_pos, bool ref_minus_strand);
    void x_SetSubSeqMap(size_t index, CSeqMap_Delta_seqs* subMap);
    void x_StartEditing(void) const;
    void x_SetChanged(size_t index);
    void x_SetChunk(CSegment& seg, CTSE_Chunk_Info& chunk);
    void x_SetObject(CSegment& seg, const CObject& object);
    void x_SetSeq_data(size_t index, CSeq_data& data);

    // Call it after the starts up to index are stored, because x_SegmentStart reads them without a
    // lock as soon as it sees the new index.
    void x_SetResolvedIndex(size_t index) const;
    TSeqPos x_NextStart(size_t k, CScope* scope) const;

    // A raw pointer that does not keep the owner alive, so it may be used just as long as the
    // owning record exists.
    const CBioseq_Info*     m_OwnerBioseq;
    std::vector<CSegment>   m_Segments;
    // Highest index whose m_Start may be used directly. After an edit it has to drop below the
    // first segment whose start has moved, or x_SegmentStart would return the old position.
    mutable size_t          m_ResolvedIndex;
    int                     m_MolType;
    mutable unsigned char   m_TypeMaskCache;
    // A plain bool shared between threads: go through x_IsInstOutdated and x_SetInstOutdated,
    // which supply the atomic access.
    bool                    m_InstOutdated;
    mutable TSeqPos         m_CachedLength;
    // Mutable so that const methods can lock it while they fill in cached values.
    mutable CMutex          m_MapMutex;

private:
    CSeqMap& operator=(const CSeqMap&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
