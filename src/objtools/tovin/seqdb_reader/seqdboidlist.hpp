#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBOIDLIST__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBOIDLIST__HPP

// The OIDs of a database that pass its filters.

#include "seqdbalias.hpp"
#include "seqdbvolset.hpp"

#include <corelib/vornobj.hpp>

namespace vorn {

/// Built once, when a database with filters first needs it.  Until the
/// identifier lists, OID masks and membership bits are read, only a
/// database restricted by one alias-file OID range and nothing else opens
/// (the range itself narrows the iteration); any other filter is refused
/// rather than ignored.
class CSeqDBOIDList : public CObject
{
public:
    CSeqDBOIDList(CSeqDBAtlas& atlas, const CSeqDBVolSet& volset, CSeqDB_FilterTree& filters,
                  CRef<CSeqDBGiList>& gi_list, CRef<CSeqDBNegativeList>& neg_list,
                  CSeqDBLockHold& locked);

    /// The first included OID at or after `oid`; false when none is.
    bool CheckOrFindOID(int& oid) const { return oid < m_NumOIDs; }

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

private:
    int m_NumOIDs;
};

}  // namespace vorn

#endif
