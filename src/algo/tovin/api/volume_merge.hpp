#ifndef ALGO_TOVIN_API___VOLUME_MERGE__HPP
#define ALGO_TOVIN_API___VOLUME_MERGE__HPP

/// @file volume_merge.hpp
/// Folds the result sets of separately searched database volumes into one,
/// as if one search had covered them all.

#include <algo/tovin/api/tovin_results.hpp>

#include <cstdint>
#include <vector>

namespace vorn {
namespace tovin {

/// One result per query of the first set, in its order; the alignments are
/// shared with the input sets, which stay unchanged. Only messages of error
/// severity and above are kept, and no subject masks. A query that a later
/// set lacks contributes nothing from that set; queries with the same id
/// are matched by their rank among those of that id.
CRef<CSearchResultSet> s_MergeVolumeResults(const std::vector<CRef<CSearchResultSet>>& results,
                                            uint32_t count);

/// Merges `source` into `target`, both best first with the alignments to one
/// subject kept together: a subject's alignments move as one block, ordered
/// by the first alignment's e-value, then bit score, then subject.
void s_MergeAlignLists(objects::CSeq_align_set& target, const objects::CSeq_align_set& source);

/// The engine's mask-level filter over the merged hits of each query: a hit
/// is dropped when a kept hit scoring at least as high covers at least
/// `mask_level` percent of its query range, hits taken by descending raw
/// score. Volume by volume the engine only compares the hits of one volume.
/// A level of 101 or more keeps everything.
CRef<CSearchResultSet> s_ApplyMaskLevel(const CSearchResultSet& results, int mask_level);

/// The engine's culling over the merged hits of each query, taken in their
/// order with `limit` as the culling limit: volume by volume the engine
/// only culls the hits of one volume.
CRef<CSearchResultSet> s_ApplyCulling(const CSearchResultSet& results, int limit);

}  // namespace tovin
}  // namespace vorn

#endif
