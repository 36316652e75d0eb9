// The volume set: opening the volumes in order and finding an OID's volume.

#include "seqdbvolset.hpp"

namespace vorn {

// Chains the volumes' ranges: each starts at the end of the last entry so far, so volumes of 5 and
// 3 sequences cover OIDs 0 to 4 and 5 to 7. The order of vol_names therefore fixes the global
// numbering.
CSeqDBVolSet::CSeqDBVolSet(CSeqDBAtlas& atlas, const std::vector<std::string>& vol_names,
                           char prot_nucl, CSeqDBGiList* user_list,
                           CSeqDBNegativeList* neg_list)
    : m_RecentVol(0)
{
    CSeqDBLockHold locked(atlas);
    try {
        for (const std::string& name : vol_names) {
            const int start = GetNumOIDs();
            std::unique_ptr<CSeqDBVol> vol(
                new CSeqDBVol(atlas, name, prot_nucl, user_list, neg_list, start, locked));
            m_VolList.emplace_back(std::move(vol), start);
        }
    } catch (CSeqDBException&) {
        atlas.Unlock(locked);
        m_VolList.clear();
        throw;
    } catch (...) {
        m_VolList.clear();
        // Failures of other types leave as a CSeqDBException with eFileErr, while a
        // CSeqDBException is rethrown unchanged.
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: Could not construct all volumes.");
    }
}

CSeqDBVolSet::~CSeqDBVolSet(void)
{
    // In list order, as they were opened.
    for (CSeqDBVolEntry& e : m_VolList)
        e.Free();
}

// Tries the volume used last, then scans from the first. With ranges [0,5) and [5,8), OID 6 gives
// vol_idx 1 and vol_oid 1. On null, both output arguments are left untouched.
const CSeqDBVol* CSeqDBVolSet::FindVol(int oid, int& vol_oid, int& vol_idx) const
{
    const int recent = m_RecentVol.load(std::memory_order_relaxed);
    // The range check must come before the hint is used as an index.
    if (recent >= 0 && recent < GetNumVols()) {
        const CSeqDBVolEntry& e = m_VolList[recent];
        if (e.OIDStart() <= oid && oid < e.OIDEnd()) {
            vol_oid = oid - e.OIDStart();
            vol_idx = recent;
            return e.Vol();
        }
    }
    for (int i = 0; i < GetNumVols(); ++i) {
        const CSeqDBVolEntry& e = m_VolList[i];
        if (e.OIDStart() <= oid && oid < e.OIDEnd()) {
            m_RecentVol.store(i, std::memory_order_relaxed);
            vol_oid = oid - e.OIDStart();
            vol_idx = i;
            return e.Vol();
        }
    }
    return nullptr;
}

}  // namespace vorn
