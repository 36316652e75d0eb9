/*
 * Maps global OIDs to volumes through a list of entries, each owning a volume and holding its
 * half-open OID range. The list is filled in order by the constructor, which keeps the ranges
 * adjoining, and lookups return raw pointers that the set still owns. Lookups by OID or by index
 * also update a shared atomic hint, even through const methods.
 */
#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBVOLSET__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBVOLSET__HPP

// The volumes of one database in OID order.

#include <objtools/tovin/seqdb_reader/impl/seqdbvol.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CSeqDBVolEntry
{
public:
    // m_OIDEnd reads the count through m_Vol, as the parameter is already moved from; m_Vol must
    // therefore stay declared before it.
    CSeqDBVolEntry(std::unique_ptr<CSeqDBVol> vol, int start)
        : m_Vol(std::move(vol)), m_OIDStart(start), m_OIDEnd(start + m_Vol->GetNumOIDs()) {}

    CSeqDBVol* Vol(void) const { return m_Vol.get(); }
    int        OIDStart(void) const { return m_OIDStart; }
    int        OIDEnd(void) const { return m_OIDEnd; }
    // Drops the volume but keeps the OID range; Vol() returns null afterwards.
    void       Free(void) { m_Vol.reset(); }

private:
    std::unique_ptr<CSeqDBVol> m_Vol;
    int                        m_OIDStart;
    int                        m_OIDEnd;
};

class CSeqDBVolSet
{
public:
    CSeqDBVolSet(void) : m_RecentVol(0) {}
    CSeqDBVolSet(CSeqDBAtlas& atlas, const std::vector<std::string>& vol_names,
                 char prot_nucl, CSeqDBGiList* user_list, CSeqDBNegativeList* neg_list);
    ~CSeqDBVolSet(void);
    CSeqDBVolSet(const CSeqDBVolSet&) = delete;
    CSeqDBVolSet& operator=(const CSeqDBVolSet&) = delete;

    /// The volume holding global OID `oid`, or null.
    const CSeqDBVol* FindVol(int oid, int& vol_oid, int& vol_idx) const;
    CSeqDBVol* FindVol(int oid, int& vol_oid, int& vol_idx)
    {
        return const_cast<CSeqDBVol*>(static_cast<const CSeqDBVolSet*>(this)->FindVol(oid, vol_oid, vol_idx));
    }

    int GetNumVols(void) const { return static_cast<int>(m_VolList.size()); }
    const CSeqDBVol* GetVol(int i) const
    {
        // The index is not checked, so i must be from 0 to GetNumVols() - 1.
        m_RecentVol.store(i, std::memory_order_relaxed);
        return m_VolList[i].Vol();
    }
    CSeqDBVol* GetVol(int i)
    {
        m_RecentVol.store(i, std::memory_order_relaxed);
        return m_VolList[i].Vol();
    }
    int GetVolOIDStart(int i) const { return m_VolList[i].OIDStart(); }
    const CSeqDBVolEntry& GetVolEntry(int i) const { return m_VolList[i]; }
    // Ranges adjoin from 0, so the last end is also the total.
    int GetNumOIDs(void) const { return m_VolList.empty() ? 0 : m_VolList.back().OIDEnd(); }

private:
    std::vector<CSeqDBVolEntry> m_VolList;
    // Only a hint: a stale value costs one scan.
    mutable std::atomic<int>    m_RecentVol;
};

}  // namespace vorn

#endif
