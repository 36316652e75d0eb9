#ifndef ALGO_TOVIN_CORE___TOVIN_REDO_ALIGNMENT__HPP
#define ALGO_TOVIN_CORE___TOVIN_REDO_ALIGNMENT__HPP

/// Composition-based rescoring: the hits of the traceback are aligned again
/// under score matrices adjusted to the compositions of each pair, given new
/// e-values, and the best subjects per query are kept.

#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_hspstream.hpp>
#include <algo/tovin/core/tovin_psi.hpp>
#include <algo/tovin/core/tovin_seqsrc.hpp>

#include <cstddef>

namespace vorn {

/// Database setting: `seq_src` and `hsp_stream` given, every list of the
/// stream is rescored and the survivors go into `results`.  Single-list
/// setting: no source and no stream, `subject` and `this_match` given, and
/// the rescored list replaces `this_match` in place.  The score block and
/// the scoring parameters are restored before returning.  0, or -1.
int16_t Tovin_RedoAlignmentCore_MT(ETovinProgramType program, uint32_t num_threads,
                                   TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
                                   TovinScoreBlk* sbp, TOVIN_SequenceBlk* subject,
                                   const TovinSeqSrc* seq_src, int32_t gen_code,
                                   TovinHSPList* this_match, TovinHSPStream* hsp_stream,
                                   TovinScoringParameters* scoring_params,
                                   const TovinExtensionParameters* ext_params,
                                   const TovinHitSavingParameters* hit_params,
                                   const ZEVOvezoOptions* psi_options, TovinHSPResults* results);

/// The same with one thread.
int16_t Tovin_RedoAlignmentCore(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                const TovinQueryInfo* query_info, TovinScoreBlk* sbp,
                                TOVIN_SequenceBlk* subject, const TovinSeqSrc* seq_src,
                                int32_t gen_code, TovinHSPList* this_match,
                                TovinHSPStream* hsp_stream, TovinScoringParameters* scoring_params,
                                const TovinExtensionParameters* ext_params,
                                const TovinHitSavingParameters* hit_params,
                                const ZEVOvezoOptions* psi_options, TovinHSPResults* results);

/// The start matrix of a position-based rescoring, kept from one call to the
/// next: it depends on the PSSM alone, and making it costs more than the
/// rescoring of a pair.  The caller names the PSSM by a key of its own and
/// gives another key whenever the PSSM or the score block changes.
struct TovinRedoStartCache;

/// Start matrices kept across searches of one profile database, keyed as
/// the cache's, up to `max_bytes`; shared by the caches of every thread.
/// Its keys must name the same PSSMs for as long as it lives.
struct TovinRedoStartStore;
TovinRedoStartStore* TovinRedoStartStoreNew(size_t max_bytes);
TovinRedoStartStore* TovinRedoStartStoreFree(TovinRedoStartStore* store);

/// A cache that looks in `store` (may be null) for what it does not hold
/// and leaves there what it makes.
TovinRedoStartCache* TovinRedoStartCacheNew(TovinRedoStartStore* store);
TovinRedoStartCache* TovinRedoStartCacheFree(TovinRedoStartCache* cache);

/// Fills the frequency ratios of the score block's PSSM for the profile
/// named `key`; false when they are unusable.
typedef bool (*FTovinProfileRatios)(void* context, int64_t key);

/// Tovin_RedoAlignmentCore of a profile-query pair that takes the start
/// matrix of the profile named `key` from `cache` when it holds it, and
/// leaves it there otherwise.  The matrix is the profile's alone: the score
/// block's ungapped statistics, those of some user query, are not read.
/// Only a start matrix made anew reads the PSSM's frequency ratios: when
/// `ratios` is given, they are filled by it then, and a failure fails the
/// call.
int16_t Tovin_RedoAlignmentCoreCached(
    ETovinProgramType program, TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
    TovinScoreBlk* sbp, TOVIN_SequenceBlk* subject, TovinHSPList* this_match,
    TovinScoringParameters* scoring_params, const TovinExtensionParameters* ext_params,
    const TovinHitSavingParameters* hit_params, const ZEVOvezoOptions* psi_options,
    TovinRedoStartCache* cache, int64_t key, FTovinProfileRatios ratios = nullptr,
    void* ratios_context = nullptr);

}  // namespace vorn

#endif
