#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBOIDLIST__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBOIDLIST__HPP

// The OIDs of a database that pass its filters.

#include "seqdbalias.hpp"
#include "seqdbgilistset.hpp"
#include "seqdbvolset.hpp"

#include <corelib/vornobj.hpp>

#include <cstdint>
#include <vector>

namespace vorn {

/// A set of OIDs over [start, end): explicit bits (most significant bit
/// first, as in OID mask files), or all of the range, or none of it.
class CSeqDB_BitSet : public CObject
{
public:
    enum ESpecialState {
        eBitsExplicit = 0,
        eRangeFull    = 1,
        eRangeEmpty   = 2
    };

    CSeqDB_BitSet(std::uint64_t start, std::uint64_t end, ESpecialState sp = eBitsExplicit);
    /// Explicit bits over [start, end) copied from [p1, p2).
    CSeqDB_BitSet(std::uint64_t start, std::uint64_t end, const char* p1, const char* p2);

    // Explicit sets and indices inside the range only.
    void SetBit(std::uint64_t index)
    {
        m_Bits[(index - m_Start) / 8] |= static_cast<unsigned char>(0x80 >> ((index - m_Start) & 7));
    }
    void ClearBit(std::uint64_t index)
    {
        m_Bits[(index - m_Start) / 8] &=
            static_cast<unsigned char>(~(0x80 >> ((index - m_Start) & 7)));
    }
    void AssignBit(std::uint64_t index, bool value)
    {
        if (value)
            SetBit(index);
        else
            ClearBit(index);
    }
    void AssignBitRange(std::uint64_t first, std::uint64_t last, bool value);

    bool GetBit(std::uint64_t index) const;
    /// The first member at or after `index`; false when there is none.
    bool CheckOrFindBit(std::uint64_t& index) const;

    void IntersectWith(CSeqDB_BitSet& other, bool consume);
    void UnionWith(CSeqDB_BitSet& other, bool consume);
    void Normalize(void) { x_Normalize(m_Start, m_End); }
    void Swap(CSeqDB_BitSet& other);

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

private:
    void x_Copy(CSeqDB_BitSet& src, bool consume);
    void x_CopyBits(const CSeqDB_BitSet& src);
    void x_CopyBits(const CSeqDB_BitSet& src, std::uint64_t start, std::uint64_t end);
    void x_Normalize(std::uint64_t start, std::uint64_t end);

    std::uint64_t              m_Start;
    std::uint64_t              m_End;
    ESpecialState              m_Special;
    std::vector<unsigned char> m_Bits;
};

/// The OIDs of the whole database that pass every filter of its alias
/// tree and the caller's identifier lists, built once when a database with
/// filters first needs it.
class CSeqDBOIDList : public CObject
{
public:
    CSeqDBOIDList(CSeqDBAtlas& atlas, CSeqDBVolSet& volset, CSeqDB_FilterTree& filters,
                  CRef<CSeqDBGiList>& gi_list, CRef<CSeqDBNegativeList>& neg_list,
                  CSeqDBLockHold& locked);

    /// The first included OID at or after `oid`; false when none is.
    bool CheckOrFindOID(int& oid) const
    {
        std::uint64_t index = static_cast<std::uint64_t>(oid);
        const bool found = m_AllBits->CheckOrFindBit(index);
        oid = static_cast<int>(index);
        return found;
    }

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

private:
    void x_Setup(CSeqDBVolSet& volset, CSeqDB_FilterTree& filters, CRef<CSeqDBGiList>& gi_list,
                 CRef<CSeqDBNegativeList>& neg_list, CSeqDBLockHold& locked);
    /// The included OIDs of one volume under one level of the tree.
    CRef<CSeqDB_BitSet> x_ComputeFilters(const CSeqDB_FilterTree& filters,
                                         const CSeqDBVolEntry& vol, CSeqDBGiListSet& gis,
                                         CSeqDBLockHold& locked);
    CRef<CSeqDB_BitSet> x_IdsToBitSet(const CSeqDBGiList& gilist, int oid_start, int oid_end);
    CRef<CSeqDB_BitSet> x_GetOidMask(const CSeqDB_Path& fn, int vol_start, int vol_end);
    void x_ApplyUserGiList(CSeqDBGiList& gis);
    void x_ApplyNegativeList(CSeqDBNegativeList& nlist);

    CSeqDBAtlas&        m_Atlas;
    int                 m_NumOIDs;
    CRef<CSeqDB_BitSet> m_AllBits;
};

}  // namespace vorn

#endif
