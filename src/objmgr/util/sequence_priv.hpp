#ifndef OBJMGR_UTIL___SEQUENCE_PRIV__HPP
#define OBJMGR_UTIL___SEQUENCE_PRIV__HPP

// Shared by the location units: per-sequence range lists keyed by the
// representative id of each sequence met in one call.

#include <objmgr/util/sequence.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace sequence {

typedef CRange<TSeqPos> TRangeInfo;
typedef std::vector<TRangeInfo> TRangeInfoList;
typedef std::map<CSeq_id_Handle, CSeq_id_Handle> TSynMap;
typedef std::map<CSeq_id_Handle, TRangeInfoList> TRangeInfoMap;

/// Ranges by from, then by open end.
inline bool s_RangeLess(const TRangeInfo& a, const TRangeInfo& b)
{
    if (a.GetFrom() != b.GetFrom()) {
        return a.GetFrom() < b.GetFrom();
    }
    return a.GetToOpen() < b.GetToOpen();
}

/// The representative of the id's sequence: the first id met for it.
CSeq_id_Handle s_GetSynHandle(const CSeq_id_Handle& idh, TSynMap& syns, CScope* scope);

/// Ranges of the non-empty parts, a whole part as 0 up to its length,
/// every list sorted.
void s_SeqLocToRangeInfoMap(const CSeq_loc& loc, TRangeInfoMap& infos, TSynMap& syns,
                            CScope* scope);

/// The range of a part, a whole part measured in the scope.
TRangeInfo s_PartRange(const CSeq_loc_CI& it, CScope* scope);

inline bool s_IsReverse(ENa_strand s)
{
    return s == eNa_strand_minus || s == eNa_strand_both_rev;
}

} // namespace sequence
} // namespace objects
} // namespace vorn

#endif
