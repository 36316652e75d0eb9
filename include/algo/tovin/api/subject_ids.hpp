#ifndef ALGO_TOVIN_API___SUBJECT_IDS__HPP
#define ALGO_TOVIN_API___SUBJECT_IDS__HPP

/// @file subject_ids.hpp
/// The id, length and redundant ids of a subject, by ordinal id.

#include <algo/tovin/api/seqinfosrc.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace tovin {

/// `seqid` becomes a copy of the best-ranked id.  When the source gives
/// none, a set `seqid` is left as it was and an empty one becomes the
/// ordinal id of `oid`.
void GetSequenceLengthAndId(const ITovinSeqInfoSrc* seqinfo_src, int oid,
                            CRef<objects::CSeq_id>& seqid, unsigned int* length);

/// "gi:" or "seqid:" strings, only for a database restricted by an id list.
void GetFilteredRedundantSeqids(const ITovinSeqInfoSrc& seqinfo_src, int oid,
                                std::vector<std::string>& seqids, bool use_gis);

/// The GIs, ascending, only for a database restricted by an id list.
void GetFilteredRedundantGis(const ITovinSeqInfoSrc& seqinfo_src, int oid,
                             std::vector<int>& gis);

}  // namespace tovin
}  // namespace vorn

#endif
