#ifndef OBJMGR_IMPL___HANDLE_RANGE_MAP__HPP
#define OBJMGR_IMPL___HANDLE_RANGE_MAP__HPP

/// @file handle_range_map.hpp
/// What a location covers per sequence, and the segment table of an
/// assembled sequence that lets pieces jumping over segments stay joined.

#include <objmgr/impl/handle_range.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <corelib/vornobj.hpp>

#include <list>
#include <map>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_loc;
class CBioseq_Info;
class CSeqMap;

class CMasterSeqSegments : public CObject
{
public:
    CMasterSeqSegments(void) {}
    /// The segments of the master's map, each with every id of the
    /// segment's Bioseq when the master's entry holds it.
    explicit CMasterSeqSegments(const CBioseq_Info& master);

    /// The reference segments of the map, without following them.
    void AddSegments(const CSeqMap& seq);

    /// The index of the new segment.
    int AddSegment(const CSeq_id_Handle& id, bool minus);
    void AddSegmentId(int idx, const CSeq_id_Handle& id);
    void AddSegmentIds(int idx, const std::vector<CSeq_id_Handle>& ids);
    void AddSegmentIds(int idx, const std::list<CRef<CSeq_id>>& ids);
    /// Records all the ids under the segment of the first one that has one.
    void AddSegmentIds(const std::vector<CSeq_id_Handle>& ids);
    void AddSegmentIds(const std::list<CRef<CSeq_id>>& ids);

    int FindSeg(const CSeq_id_Handle& id) const;
    const CSeq_id_Handle& GetHandle(int seg) const { return m_SegSet[seg].first; }
    bool GetMinusStrand(int seg) const { return m_SegSet[seg].second; }
    int GetSegmentCount(void) const { return int(m_SegSet.size()); }

private:
    std::vector<std::pair<CSeq_id_Handle, bool>> m_SegSet;
    std::map<CSeq_id_Handle, int>                m_Id2Seg;
};

class CHandleRangeMap
{
public:
    typedef CHandleRange::TRange TRange;
    typedef std::map<CSeq_id_Handle, CHandleRange> TLocMap;
    typedef TLocMap::const_iterator const_iterator;

    enum ETransSplicing {
        eNoTransSplicing = 0,   ///< the pieces are one molecule
        eTransSplicing = 1      ///< pieces on different sequences are apart
    };

    struct SAddState {
        SAddState(ETransSplicing mode = eNoTransSplicing)
            : m_PrevStrand(eNa_strand_unknown), m_TransSplicing(mode) {}
        CSeq_id_Handle m_PrevId;
        ENa_strand     m_PrevStrand;
        ETransSplicing m_TransSplicing;
        TRange         m_PrevRange;
    };

    CHandleRangeMap(void) {}
    /// Entries only: a copy has no segment table.
    CHandleRangeMap(const CHandleRangeMap& rmap) : m_LocMap(rmap.m_LocMap) {}
    CHandleRangeMap& operator=(const CHandleRangeMap& rmap)
    {
        m_LocMap = rmap.m_LocMap;
        return *this;
    }
    ~CHandleRangeMap(void) {}

    void clear(void) { m_LocMap.clear(); }
    bool empty(void) const { return m_LocMap.empty(); }
    const_iterator begin(void) const { return m_LocMap.begin(); }
    const_iterator end(void) const { return m_LocMap.end(); }
    const_iterator find(const CSeq_id_Handle& id) const { return m_LocMap.find(id); }
    const TLocMap& GetMap(void) const { return m_LocMap; }

    const CRef<CMasterSeqSegments>& GetMasterSeq(void) const { return m_MasterSeq; }
    void SetMasterSeq(const CRef<CMasterSeqSegments>& master) { m_MasterSeq = master; }

    void AddLocation(const CSeq_loc& loc, ETransSplicing mode = eNoTransSplicing);
    void AddLocation(const CSeq_loc& loc, SAddState& state);

    void AddRange(const CSeq_id_Handle& id, const TRange& range, ENa_strand strand,
                  SAddState& state);
    void AddRange(const CSeq_id_Handle& id, const TRange& range, ENa_strand strand);
    void AddRange(const CSeq_id& id, const TRange& range, ENa_strand strand,
                  SAddState& state);
    void AddRange(const CSeq_id& id, const TRange& range, ENa_strand strand);
    /// to is inclusive.
    void AddRange(const CSeq_id& id, TSeqPos from, TSeqPos to, ENa_strand strand,
                  SAddState& state);
    void AddRange(const CSeq_id& id, TSeqPos from, TSeqPos to, ENa_strand strand);

    CHandleRange& AddRanges(const CSeq_id_Handle& id) { return m_LocMap[id]; }
    void AddRanges(const CSeq_id_Handle& id, const CHandleRange& hr);

    bool IntersectingWithMap(const CHandleRangeMap& rmap) const;
    bool TotalRangeIntersectingWith(const CHandleRangeMap& rmap) const;
    bool IntersectingWithLoc(const CSeq_loc& loc) const;

private:
    TLocMap                  m_LocMap;
    CRef<CMasterSeqSegments> m_MasterSeq;
};

} // namespace objects
} // namespace vorn

#endif
