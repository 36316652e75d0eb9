#ifndef ALGO_TOVIN_API___MASK_LOCATIONS__HPP
#define ALGO_TOVIN_API___MASK_LOCATIONS__HPP

/// @file mask_locations.hpp
/// Between the engine's range lists and the location objects: masked
/// regions to and from packed-interval locations, locations into range
/// lists, per-context masks back into regions per query,
/// ranges into a target range, and loading query sequences into a scope.

#include <algo/tovin/api/sseqloc.hpp>
#include <algo/tovin/core/tovin_seqloc.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objmgr/scope.hpp>
#include <corelib/range.hpp>
#include <vector>

namespace vorn {
namespace tovin {

/// Null for no location or one that covers nothing or everything; the
/// caller frees the list.
TovinSeqLoc* CSeqLoc2TovinSeqLoc(const objects::CSeq_loc* loc);

/// Null when there is nothing to convert.
CRef<objects::CSeq_loc>
MaskedQueryRegionsToPackedSeqLoc(const objects::TMaskedQueryRegions& sloc);

/// The entries share the location's intervals.
objects::TMaskedQueryRegions
PackedSeqLocToMaskedQueryRegions(CConstRef<objects::CSeq_loc> sloc, ETovinProgramType program,
                                 bool assume_both_strands);

/// Appends the masked regions of each query, in query order.
void Tovin_GetSeqLocInfoVector(ETovinProgramType program,
                               const objects::CPacked_seqint& queries,
                               const TovinMaskLoc* mask,
                               objects::TSeqLocInfoVector& mask_v);

/// A range given relative to the target's start, moved into the target
/// and clipped to its end; the whole target when it falls outside.
CRange<TSeqPos> Map(const CRange<TSeqPos>& target, const CRange<TSeqPos>& range);

/// The top-level entries of the queries' sequences; null when there are none.
CRef<objects::CBioseq_set> TSeqLocVector2Bioseqs(const TSeqLocVector& queries);

/// Loads the given ranges of many sequences into the scope in one pass.
void LoadSequencesToScope(std::vector<objects::CSeq_id_Handle>& ids,
                          std::vector<CRange<TSeqPos>>& ranges,
                          CRef<objects::CScope>& scope);

} // namespace tovin
} // namespace vorn

#endif
