// Identifier lists of the caller and of alias nodes, translated to OIDs.

#include "seqdbgilistset.hpp"

#include "seqdbadvance.hpp"

#include <algorithm>
#include <vector>

namespace vorn {

// Reads the identifier lists named by alias nodes and gives their entries OIDs, reusing the
// caller's list where possible. The set's constructor first translates the caller's list through
// the volumes, since node lists later copy OIDs from it. GetNodeIdList then loads a file on first
// use, caches it by path, merges in the caller's OIDs, looks up what remains in the given volume
// and attaches the list to that volume.
CSeqDBNodeFileIdList::CSeqDBNodeFileIdList(CSeqDBAtlas& atlas, const CSeqDB_Path& fname,
                                           CSeqDBGiListSet::EGiListType list_type,
                                           CSeqDBLockHold& locked)
    : m_Atlas(atlas)
{
    const std::string& path = fname.GetPathStr();
    std::int64_t length = 0;
    m_Atlas.GetFileSizeL(path, length);
    // The mapping lasts only for this constructor, so the readers fill the list's own arrays from
    // it.
    CSeqDBFileMemMap lease(m_Atlas, path);
    lease.Init();
    const char* begin = lease.GetFileDataPtr(path, 0);
    const char* end = begin + length;
    bool in_order = false;
    switch (list_type) {
    case CSeqDBGiListSet::eGiIds:
        SeqDB_ReadMemoryGiList(begin, end, m_GisOids, &in_order);
        break;
    case CSeqDBGiListSet::eTiIds:
        SeqDB_ReadMemoryTiList(begin, end, m_TisOids, &in_order);
        break;
    case CSeqDBGiListSet::eSeqIdStrings:
        SeqDB_ReadMemorySiList(begin, end, m_SisOids, &in_order);
        break;
    }
    // Recorded only when the reader found the ids sorted; the merges below ask for this order
    // through InsureOrder.
    if (in_order)
        m_CurrentOrder = eIdOrder;
    const std::int32_t bytes = static_cast<std::int32_t>(m_GisOids.size() * sizeof(SGiOid)
                                                         + m_TisOids.size() * sizeof(STiOid));
    m_Atlas.RegisterExternal(m_MemReg, static_cast<size_t>(bytes), locked);
}

// Gives back the registration made at the end of the constructor, so the atlas stops counting this
// list.
CSeqDBNodeFileIdList::~CSeqDBNodeFileIdList(void)
{
    m_Atlas.UnregisterExternal(m_MemReg);
}

CSeqDBGiListSet::CSeqDBGiListSet(CSeqDBAtlas& atlas, const CSeqDBVolSet& volset,
                                 CRef<CSeqDBGiList> user_list, CRef<CSeqDBNegativeList> neg_list,
                                 CSeqDBLockHold& locked)
    : m_Atlas(atlas), m_PositiveList(user_list), m_NegativeList(neg_list)
{
    // A positive list with at least one id takes precedence; an empty one falls through to the
    // negative list.
    if (m_PositiveList.NotEmpty()
        && (m_PositiveList->GetGiCount() || m_PositiveList->GetTiCount()
            || m_PositiveList->GetSiCount())) {
        // Largest volumes first: they resolve most ids, which the later
        // volumes then skip.
        std::vector<SSeqDB_IndexCountPair> order;
        for (int i = 0; i < volset.GetNumVols(); ++i) {
            const CSeqDBVolEntry& entry = volset.GetVolEntry(i);
            order.push_back({i, entry.OIDEnd() - entry.OIDStart()});
        }
        // The pair's operator compares counts in reverse, so an ascending sort puts the largest
        // first: volumes of 100, 500 and 300 OIDs are visited as 1, 2, 0.
        std::sort(order.begin(), order.end());
        for (const SSeqDB_IndexCountPair& p : order)
            volset.GetVolEntry(p.m_Index).Vol()->IdsToOids(*m_PositiveList, locked);
    } else if (m_NegativeList.NotEmpty()
               && (m_NegativeList->GetNumGis() || m_NegativeList->GetNumTis()
                   || m_NegativeList->GetNumSis())) {
        for (int i = 0; i < volset.GetNumVols(); ++i)
            volset.GetVolEntry(i).Vol()->IdsToOids(*m_NegativeList, locked);
    }
}

CRef<CSeqDBGiList> CSeqDBGiListSet::GetNodeIdList(const CSeqDB_Path& fname, CSeqDBVol* volume,
                                                  EGiListType list_type, CSeqDBLockHold& locked)
{
    // One cache per kind keeps a path read as GIs from being returned when the same path is asked
    // for as TIs.
    TListMap& cache =
        list_type == eGiIds ? m_GiCache : list_type == eTiIds ? m_TiCache : m_SiCache;
    // A reference into the map, so the assignment below fills the cache entry itself.
    CRef<CSeqDBGiList>& node_list = cache[fname.GetPathStr()];
    if (node_list.Empty()) {
        // A failed read leaves the entry empty, so a later call tries again.
        CRef<CSeqDBGiList> fresh(new CSeqDBNodeFileIdList(m_Atlas, fname, list_type, locked));
        // Done once per file, before caching; later calls for other volumes find these OIDs
        // already in place.
        if (m_PositiveList.NotEmpty())
            x_TranslateFromUserList(*fresh);
        node_list = fresh;
    }

    // The caller's list already gave its OIDs to node ids of its own kind;
    // every other combination is looked up in the volume.  A seq-id list is
    // always looked up: the caller's GIs and TIs cannot resolve it.
    bool translate = true;
    if (m_PositiveList.NotEmpty() && !m_PositiveList->GetSiCount()
        && list_type != eSeqIdStrings) {
        const bool user_gis = m_PositiveList->GetGiCount() != 0;
        const bool user_tis = m_PositiveList->GetTiCount() != 0;
        const bool node_gis = node_list->GetGiCount() != 0;
        const bool node_tis = node_list->GetTiCount() != 0;
        // With a GI-only caller's list, a GI node list gives false and skips the lookup, while a
        // TI node list gives true. Without a caller's list this block is not entered and the
        // lookup takes place.
        translate = (user_tis && node_gis) || (user_gis && node_tis);
    }
    if (translate)
        volume->IdsToOids(*node_list, locked);
    // Needed on every call, cached list or not, because each volume keeps its own attachment.
    volume->AppendVolumeGiList(*node_list);
    return node_list;
}

void CSeqDBGiListSet::x_TranslateFromUserList(CSeqDBGiList& node_list)
{
    // Both passes can run for any list: the merge ends at once when either side has no entries of
    // that kind.
    x_TranslateGisFromUserList(node_list);
    x_TranslateTisFromUserList(node_list);
}

namespace {

// Gives node entries the OIDs of equal entries of the caller's list; both
// are sorted by id.  `user_at` and `node_at` give an entry by position,
// `key` the id of an entry.
template <class TUserAt, class TNodeAt, class TKey, class TSet>
void s_MergeOids(int nu, int nn, TUserAt user_at, TNodeAt node_at, TKey key, TSet set_node_oid)
{
    int i = 0, j = 0;
    // The side with the smaller id moves forward until it reaches the other's id. For caller ids
    // 10, 50 and node ids 20, 50, i passes 10, then j passes 20, and the two meet at 50.
    while (i < nu && j < nn) {
        const auto u = key(user_at(i));
        const auto v = key(node_at(j));
        if (u == v) {
            // -1 marks an entry without an OID; one that is already set is kept.
            if (node_at(j).oid == -1)
                set_node_oid(j, user_at(i).oid);
            ++i;
            ++j;
        } else if (v < u) {
            j = SeqDB_Advance(j, nn, [&](int k) { return key(node_at(k)) < u; });
        } else {
            i = SeqDB_Advance(i, nu, [&](int k) { return key(user_at(k)) < v; });
        }
    }
}

}  // namespace

void CSeqDBGiListSet::x_TranslateGisFromUserList(CSeqDBGiList& node_list)
{
    CSeqDBGiList& user = *m_PositiveList;
    // The merge needs both lists ascending by id. This sorts the caller's list in place, so
    // positions in it may change for its other users.
    user.InsureOrder(CSeqDBGiList::eIdOrder);
    node_list.InsureOrder(CSeqDBGiList::eIdOrder);
    s_MergeOids(
        user.GetGiCount(), node_list.GetGiCount(),
        [&](int k) -> const CSeqDBGiList::SGiOid& { return user.GetGiEntry(k); },
        [&](int k) -> const CSeqDBGiList::SGiOid& { return node_list.GetGiEntry(k); },
        [](const CSeqDBGiList::SGiOid& e) { return e.gi; },
        [&](int k, int oid) { node_list.SetGiOid(k, oid); });
}

void CSeqDBGiListSet::x_TranslateTisFromUserList(CSeqDBGiList& node_list)
{
    CSeqDBGiList& user = *m_PositiveList;
    // Order is requested again here so that this pass does not depend on the GI pass having run
    // first.
    user.InsureOrder(CSeqDBGiList::eIdOrder);
    node_list.InsureOrder(CSeqDBGiList::eIdOrder);
    s_MergeOids(
        user.GetTiCount(), node_list.GetTiCount(),
        [&](int k) -> const CSeqDBGiList::STiOid& { return user.GetTiEntry(k); },
        [&](int k) -> const CSeqDBGiList::STiOid& { return node_list.GetTiEntry(k); },
        [](const CSeqDBGiList::STiOid& e) { return e.ti; },
        [&](int k, int oid) { node_list.SetTiOid(k, oid); });
}

}  // namespace vorn
