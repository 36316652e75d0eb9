// The OID list of a filtered database.

#include "seqdboidlist.hpp"

namespace vorn {

// The one filter the OID list needs no bits for: an OID range of the one
// alias file under the top (the iteration range applies it).
static bool s_OnlyOneOidRange(const CSeqDB_FilterTree& tree)
{
    if (!tree.GetFilters().empty() || !tree.GetVolumes().empty() || tree.GetNodes().size() != 1)
        return false;
    const CSeqDB_FilterTree& node = *tree.GetNodes().front();
    if (node.GetFilters().size() != 1
        || node.GetFilters().front()->GetType() != CSeqDB_AliasMask::eOidRange)
        return false;
    for (const auto& sub : node.GetNodes())
        if (sub->HasFilter())
            return false;
    return true;
}

CSeqDBOIDList::CSeqDBOIDList(CSeqDBAtlas& /*atlas*/, const CSeqDBVolSet& volset,
                             CSeqDB_FilterTree& filters, CRef<CSeqDBGiList>& gi_list,
                             CRef<CSeqDBNegativeList>& neg_list, CSeqDBLockHold& /*locked*/)
    : m_NumOIDs(volset.GetNumOIDs())
{
    if (gi_list.NotEmpty() || neg_list.NotEmpty()
        || (filters.HasFilter() && !s_OnlyOneOidRange(filters)))
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: identifier lists, OID masks and membership bits "
                             "cannot be applied yet.");
}

void CSeqDBOIDList::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CSeqDBOIDList");
    CObject::DebugDump(ddc, depth);
    ddc.Log("m_NumOIDs", m_NumOIDs);
}

}  // namespace vorn
