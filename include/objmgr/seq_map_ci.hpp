/*
 * Steps through the segments of a CSeqMap and can go down into the maps that segments lead to.
 * CSeqMap_CI keeps a stack of CSeqMap_CI_SegmentInfo entries, whose back entry names the current
 * map and segment index. Position, length, flags and resolve count sit in the iterator's own
 * SSeqMapSelector, so the selector is first a request and then running state. CSeqMap_I builds on
 * this walk and adds edits through a modifiable reference to the map. Segment getters read the
 * back of the stack, so the iterator has to be positioned before they are called.
 */
#ifndef OBJMGR___SEQ_MAP_CI__HPP
#define OBJMGR___SEQ_MAP_CI__HPP

/// @file seq_map_ci.hpp
/// Walking a sequence map: the selector and the segment iterator.

#include <objmgr/seq_map.hpp>
#include <util/sequtil/sequtil.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objmgr/tse_handle.hpp>
#include <corelib/range.hpp>

#include <vector>

namespace vorn {
namespace objects {

class CBioseq_Handle;
class CSeq_entry_Handle;

struct SSeqMapSelector
{
    typedef int TFlags;
    enum EFlags {
        // Each flag is a separate bit, so they combine with | and a new one needs an unused power
        // of two.
        fStopAtData           = 0x01,
        fStopAtGap            = 0x02,
        fStopAtUnfollowedRef  = 0x04,
        fStopAtFollowedRef    = 0x08,
        fStopAtMaxDepthOnly   = 0x10,
        fTolerateUnresolved   = 0x20,
        fHonourFeaturePolicy  = 0x40,
        fMatchSequenceClass   = 0x80,
        // Works out to 0x01 | 0x02 | 0x04 = 0x07. Followed references (0x08) are left out, so a
        // caller who wants to stop at them has to add that bit.
        fStopDefault          = fStopAtData | fStopAtGap | fStopAtUnfollowedRef
    };
    typedef std::vector<CTSE_Handle> TUsedTSEs;

    SSeqMapSelector(void);
    SSeqMapSelector(TFlags flags, size_t resolve_count);

    // Like the other setters it returns the selector itself, so calls can be chained while a
    // request is put together.
    SSeqMapSelector& SetPosition(TSeqPos pos) { m_Position = pos; return *this; }
    SSeqMapSelector& SetLength(TSeqPos len) { m_Length = len; return *this; }
    SSeqMapSelector& SetRange(TSeqPos start, TSeqPos length)
    {
        m_Position = start;
        m_Length = length;
        return *this;
    }
    SSeqMapSelector& SetMinusStrand(bool minus) { m_MinusStrand = minus; return *this; }
    SSeqMapSelector& SetResolveCount(size_t count) { m_MaxResolveCount = count; return *this; }
    SSeqMapSelector& SetFlags(TFlags flags) { m_Flags = flags; return *this; }
    // Stores the address of the caller's vector, not a copy. The vector has to outlive this
    // selector and its copies, including the one inside an iterator.
    SSeqMapSelector& SetUsedTSEs(TUsedTSEs& used) { m_UsedTSEs = &used; return *this; }
    SSeqMapSelector& SetTopTSE(const CTSE_Handle& tse) { m_TopTSE = tse; return *this; }
    SSeqMapSelector& SetLimitTSE(const CSeq_entry_Handle& tse);
    SSeqMapSelector& SetLinkUsedTSE(bool link = true) { m_LinkUsedTSE = link; return *this; }

    TSeqPos GetPosition(void) const { return m_Position; }
    TSeqPos GetLength(void) const { return m_Length; }
    bool GetMinusStrand(void) const { return m_MinusStrand; }
    size_t GetResolveCount(void) const { return m_MaxResolveCount; }
    TFlags GetFlags(void) const { return m_Flags; }
    const CTSE_Handle& GetTopTSE(void) const { return m_TopTSE; }
    bool GetLinkUsedTSE(void) const { return m_LinkUsedTSE; }
    bool HasLimitTSE(void) const { return bool(m_LimitTSE); }
    const CTSE_Handle& x_GetLimitTSE(CScope* scope = 0) const;
    // Can be const because the list is not part of the selector: m_UsedTSEs just points to it.
    void AddUsedTSE(const CTSE_Handle& tse) const;

    // In an iterator's own selector this is where the current segment lies, which is what
    // CSeqMap_CI::GetPosition returns, and not the start that was asked for.
    TSeqPos         m_Position;
    // Likewise the length of the current segment once the selector belongs to an iterator;
    // GetEndPosition adds it to m_Position.
    TSeqPos         m_Length;
    bool            m_MinusStrand;
    bool            m_LinkUsedTSE;
    CTSE_Handle     m_TopTSE;
    size_t          m_MaxResolveCount;
    CTSE_Handle     m_LimitTSE;
    TFlags          m_Flags;
    // Not owned. Copying a selector copies this pointer, so the copies add to the same list.
    TUsedTSEs*      m_UsedTSEs;
};

// One level of the iterator's stack: a map, an index into it, the range used at that level and the
// strand. The CConstRef keeps the map alive while the level is on the stack, and the handle does
// the same service for the entry it came from.
class CSeqMap_CI_SegmentInfo
{
public:
    CSeqMap_CI_SegmentInfo(void);

    const CTSE_Handle& GetTSE_Handle(void) const { return m_TSE; }
    TSeqPos GetRefPosition(void) const;
    bool GetRefMinusStrand(void) const;
    // Dereferences m_SeqMap without a check, so it needs an entry that has been given a map.
    const CSeqMap& x_GetSeqMap(void) const { return *m_SeqMap; }
    size_t x_GetIndex(void) const { return m_Index; }
    const CSeqMap::CSegment& x_GetSegment(void) const
    {
        return m_SeqMap->x_GetSegment(m_Index);
    }
    const CSeqMap::CSegment& x_GetNextSegment(void) const
    {
        // Looks one past the current index without a bounds check, so the current segment must not
        // be the last entry of the map.
        return m_SeqMap->x_GetSegment(m_Index + 1);
    }
    bool InRange(void) const;
    CSeqMap::ESegmentType GetType(void) const;
    bool x_Move(bool minus, CScope* scope);
    TSeqPos x_GetLevelRealPos(void) const;
    TSeqPos x_GetLevelRealEnd(void) const;
    TSeqPos x_GetLevelPos(void) const;
    TSeqPos x_GetLevelEnd(void) const;
    TSeqPos x_GetSkipBefore(void) const;
    TSeqPos x_GetSkipAfter(void) const;
    TSeqPos x_CalcLength(void) const;
    TSeqPos x_GetTopOffset(void) const;
    int x_GetSequenceClass(void) const;

private:
    friend class CSeqMap_CI;

    CTSE_Handle         m_TSE;
    CConstRef<CSeqMap>  m_SeqMap;
    size_t              m_Index;
    TSeqPos             m_LevelRangePos;
    TSeqPos             m_LevelRangeEnd;
    bool                m_MinusStrand;
    // Mutable so that the const x_GetSequenceClass can keep its answer; signed char guarantees
    // room for a negative value, which plain char does not.
    mutable signed char m_SequenceClass;
};

class CSeqMap_CI
{
public:
    typedef SSeqMapSelector::TFlags TFlags;

    CSeqMap_CI(void);
    CSeqMap_CI(const CConstRef<CSeqMap>& seqmap, CScope* scope,
               const SSeqMapSelector& selector, TSeqPos pos = 0);
    CSeqMap_CI(const CConstRef<CSeqMap>& seqmap, CScope* scope,
               const SSeqMapSelector& selector, const CRange<TSeqPos>& range);
    CSeqMap_CI(const CBioseq_Handle& bioseq, const SSeqMapSelector& selector,
               TSeqPos pos = 0);
    CSeqMap_CI(const CBioseq_Handle& bioseq, const SSeqMapSelector& selector,
               const CRange<TSeqPos>& range);
    CSeqMap_CI(const CSeqMap_CI& base, const CSeqMap& seqmap, size_t index,
               TSeqPos pos);
    // Copying member by member gives an iterator with its own stack and position, so the two then
    // move independently. They still share the maps and the list behind m_UsedTSEs.
    CSeqMap_CI(const CSeqMap_CI&) = default;
    CSeqMap_CI& operator=(const CSeqMap_CI&) = default;
    ~CSeqMap_CI(void);

    bool IsValid(void) const;
    explicit operator bool(void) const { return IsValid(); }

    // The default is true, whereas the protected x_Next without arguments derives the value from
    // the resolve count.
    bool Next(bool resolveExternal = true);
    bool Prev(void);
    // The bool from Next is dropped, so a loop has to test the iterator itself after each step.
    CSeqMap_CI& operator++(void) { Next(); return *this; }
    CSeqMap_CI& operator--(void) { Prev(); return *this; }

    TFlags GetFlags(void) const { return m_Selector.m_Flags; }
    // Changes the stored flags and nothing else: the iterator stays on its segment even if the new
    // flags would not have stopped there.
    void SetFlags(TFlags flags) { m_Selector.m_Flags = flags; }

    // Zero means the stack is empty and no segment is current; the top map alone gives 1.
    size_t GetDepth(void) const { return m_Stack.size(); }
    TSeqPos GetPosition(void) const { return m_Selector.m_Position; }
    TSeqPos GetLength(void) const { return m_Selector.m_Length; }
    TSeqPos GetEndPosition(void) const
    {
        // The end is exclusive: position 200 and length 50 give 250.
        return m_Selector.m_Position + m_Selector.m_Length;
    }
    CSeqMap::ESegmentType GetType(void) const;
    bool IsUnknownLength(void) const;
    TSeqPos GetRefPosition(void) const { return x_GetSegmentInfo().GetRefPosition(); }
    // Adds this iterator's length, not the full length of the stored segment, and ignores the
    // strand: reference position 1000 with length 50 gives 1050 on either strand.
    TSeqPos GetRefEndPosition(void) const { return GetRefPosition() + GetLength(); }
    bool GetRefMinusStrand(void) const { return x_GetSegmentInfo().GetRefMinusStrand(); }
    const CSeq_data& GetData(void) const;
    const CSeq_data& GetRefData(void) const;
    CConstRef<CSeq_literal> GetRefGapLiteral(void) const;
    CSeq_id_Handle GetQuorbelid(void) const;
    const CTSE_Handle& GetTSE_Handle(void) const { return x_GetSegmentInfo().m_TSE; }
    CScope* GetScope(void) const { return m_Scope.GetScopeOrNull(); }
    bool FeaturePolicyApplied(void) const { return m_FeaturePolicyWasApplied; }
    size_t x_GetResolveCount(void) const { return m_Selector.m_MaxResolveCount; }

    // The chunk the current segment still waits for, if any.
    CConstRef<CTSE_Chunk_Info> x_GetChunkToLoad(void) const;
    const CSeqMap::CSegment& x_GetSegment(void) const
    {
        return x_GetSegmentInfo().x_GetSegment();
    }
    const CSeqMap_CI_SegmentInfo& x_GetSegmentInfo(void) const
    {
        // Calling back() on an empty vector is undefined, so GetDepth() has to be at least 1
        // before this or a getter built on it is used.
        return m_Stack.back();
    }
    const CSeqMap& x_GetSeqMap(void) const { return *m_Stack.back().m_SeqMap; }
    size_t x_GetIndex(void) const { return m_Stack.back().m_Index; }

protected:
    CSeqMap_CI_SegmentInfo& x_GetSegmentInfo(void) { return m_Stack.back(); }
    void x_Select(const CConstRef<CSeqMap>& seqMap,
                  const SSeqMapSelector& selector, TSeqPos pos);
    bool x_Push(TSeqPos offset, bool resolveExternal);
    bool x_Push(TSeqPos offset);
    void x_Push(const CConstRef<CSeqMap>& seqMap, const CTSE_Handle& tse,
                TSeqPos from, TSeqPos length, bool minusStrand, TSeqPos pos);
    bool x_Pop(void);
    bool x_Next(bool resolveExternal);
    // With a resolve count of 0 it passes false, so the step does not enter external references; a
    // count of 1 or more passes true.
    bool x_Next(void) { return x_Next(m_Selector.m_MaxResolveCount > 0); }
    bool x_Prev(void);
    bool x_TopNext(void);
    bool x_TopPrev(void);
    bool x_SettleNext(void);
    bool x_SettlePrev(void);
    bool x_Found(void) const;
    bool x_RefTSEMatch(const CSeqMap::CSegment& seg) const;
    CBioseq_Handle x_GetBioseq(const CSeq_id& seq_id) const;
    void x_UpdateLength(void);
    [[noreturn]] void x_ThrowOutOfRange(void) const;

    typedef std::vector<CSeqMap_CI_SegmentInfo> TStack;

    CHeapScope       m_Scope;
    TStack           m_Stack;
    SSeqMapSelector  m_Selector;
    // The search limits are kept apart from the selector because its position and length follow
    // the current segment.
    TSeqPos          m_SearchPos;
    TSeqPos          m_SearchEnd;
    bool             m_FeaturePolicyWasApplied;
};

class CBioseq_EditHandle;

/// The segment iterator that may change the map it walks.  It never enters
/// references, and every edit acts on the current segment of the edited
/// map, so an edit while the iterator stands inside a sub-map is refused.
class CSeqMap_I : public CSeqMap_CI
{
public:
    CSeqMap_I(void);
    CSeqMap_I(const CBioseq_EditHandle& bh, const SSeqMapSelector& sel, TSeqPos pos = 0);
    CSeqMap_I(const CBioseq_EditHandle& bh, const SSeqMapSelector& sel,
              const CRange<TSeqPos>& range);
    // The map comes in as a non-const reference to a CRef, so the caller's own pointer can be
    // redirected to another map.
    CSeqMap_I(CRef<CSeqMap>& map, CScope* scope, const SSeqMapSelector& sel, TSeqPos pos = 0);
    CSeqMap_I(CRef<CSeqMap>& map, CScope* scope, const SSeqMapSelector& sel,
              const CRange<TSeqPos>& range);
    ~CSeqMap_I(void);

    // the current segment changes in place; the iterator keeps its place
    // and takes the segment's new length
    void SetGap(TSeqPos length, CSeq_data* gapData = 0);
    // The order is refPos, then refLength, while CSeqMap::SetSegmentRef takes the length before
    // the id. Both are TSeqPos, so a mix-up when passing them on may compile.
    void SetRef(const CSeq_id_Handle& refId, TSeqPos refPos, TSeqPos refLength,
                bool refMinus = false);
    void SetSeq_data(TSeqPos length, CSeq_data& data);

    // a new segment before the current one, which the iterator stands on
    CSeqMap_I& InsertGap(TSeqPos length, CSeq_data* gapData = 0);
    CSeqMap_I& InsertRef(const CSeq_id_Handle& refId, TSeqPos refPos, TSeqPos refLength,
                         bool refMinus = false);
    CSeqMap_I& InsertData(TSeqPos length, CSeq_data& data);
    // The buffer carries its own residue count, so no length is passed. The two codings are
    // separate: one describes the buffer, the other the data to be stored.
    CSeqMap_I& InsertData(const std::string& buffer, CSeqUtil::ECoding bufferCoding,
                          CSeq_data::E_Choice dataCoding);
    /// The iterator then stands on the segment that followed.
    CSeqMap_I& Remove(void);

    void GetSequence(std::string& buffer, CSeqUtil::ECoding bufferCoding) const;
    void SetSequence(const std::string& buffer, CSeqUtil::ECoding bufferCoding,
                     CSeq_data::E_Choice dataCoding);

private:
    void x_CheckEditable(void) const;
    // Takes the base type, which is what CSeqMap's InsertSegmentGap and RemoveSegment hand back
    // after an edit.
    void x_TakeOver(const CSeqMap_CI& it);

    // The levels on the stack hold the map through CConstRef, which gives const access, so edits
    // need this modifiable reference to the same map.
    CRef<CSeqMap> m_SeqMap;
};

} // namespace objects
} // namespace vorn

#endif
