#ifndef ALGO_TOVIN_CORE___TOVIN_UNGAPPED__HPP
#define ALGO_TOVIN_CORE___TOVIN_UNGAPPED__HPP

/// Word finders: seed hits of one subject turned into scored ungapped
/// alignments, saved into the initial hit list.

#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>

namespace vorn {

/// The engine's word-finder slot.
typedef int16_t (*TovinWordFinderType)(const TOVIN_SequenceBlk* subject,
                                       const TOVIN_SequenceBlk* query,
                                       const TovinQueryInfo* query_info,
                                       const LookupTableWrap* lookup_wrap, int32_t** matrix,
                                       const TovinInitialWordParameters* word_params,
                                       Tovin_ExtendWord* ewp, TovinOffsetPair* offset_pairs,
                                       int32_t max_hits, TovinInitHitList* init_hitlist,
                                       TovinUngappedStats* ungapped_stats);

/// Profile word finder: the subject is the user's query, the query side the
/// concatenated profiles whose rows are `matrix`.  0, or 50 when the
/// scanner's buckets cannot grow.
int16_t TovinRPSWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                           const TovinQueryInfo* query_info, const LookupTableWrap* lookup_wrap,
                           int32_t** matrix, const TovinInitialWordParameters* word_params,
                           Tovin_ExtendWord* ewp, TovinOffsetPair* offset_pairs,
                           int32_t max_hits, TovinInitHitList* init_hitlist,
                           TovinUngappedStats* ungapped_stats);

/// The profile word finder for `count` subjects at once (at most
/// kRPSBatchSize), bucket by bucket; each subject's seeds go to its own list
/// of `init_hitlists`, the same as TovinRPSWordFinder saves them searching
/// the subjects one after another.  0, 1 for more than kRPSBatchSize
/// subjects, or 50 when buckets cannot be made or grow.
int16_t TovinRPSBatchWordFinder(const TOVIN_SequenceBlk* const* subjects, int32_t count,
                                const TOVIN_SequenceBlk* query,
                                const LookupTableWrap* lookup_wrap, int32_t** matrix,
                                const TovinInitialWordParameters* word_params,
                                Tovin_ExtendWord* ewp, TovinInitHitList* const* init_hitlists,
                                TovinUngappedStats* ungapped_stats);

/// Protein word finder over a table built from the query (either alphabet);
/// score-matrix rows by letter, or query PSSM rows when the table is
/// PSSM-based.  0, or 101 for a table of another kind.
int16_t TovinAaWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                          const TovinQueryInfo* query_info, const LookupTableWrap* lookup_wrap,
                          int32_t** matrix, const TovinInitialWordParameters* word_params,
                          Tovin_ExtendWord* ewp, TovinOffsetPair* offset_pairs, int32_t max_hits,
                          TovinInitHitList* init_hitlist, TovinUngappedStats* ungapped_stats);

}  // namespace vorn

#endif
