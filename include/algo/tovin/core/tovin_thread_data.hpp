#ifndef ALGO_TOVIN_CORE___TOVIN_THREAD_DATA__HPP
#define ALGO_TOVIN_CORE___TOVIN_THREAD_DATA__HPP

/// Private per-thread copies for the traceback threads, the merge of their
/// result sets, and the stream cut into one batch per subject.

#include <algo/tovin/core/tovin_gapalign.hpp>
#include <algo/tovin/core/tovin_hspstream.hpp>
#include <algo/tovin/core/tovin_setup.hpp>

namespace vorn {

/// One thread's copies; everything is owned except the workspace's score
/// block, which all threads share.
struct SThreadLocalData {
    TovinGapAlignStruct*             workspace;
    TovinScoringParameters*          scoring;
    TovinExtensionParameters*        extension;
    TovinHitSavingParameters*        hit_saving;
    TovinEffectiveLengthsParameters* eff_lengths;
    TovinQueryInfo*                  query_info_copy;
    TovinSeqSrc*                     seq_src_copy;
    TovinHSPResults*                 thread_results;
};

struct SThreadLocalDataArray {
    SThreadLocalData** threads;
    uint32_t           thread_count;
};

SThreadLocalData* SThreadLocalDataNew(void);
SThreadLocalData* SThreadLocalDataFree(SThreadLocalData* tld);
SThreadLocalDataArray* SThreadLocalDataArrayNew(uint32_t num_threads);
SThreadLocalDataArray* SThreadLocalDataArrayFree(SThreadLocalDataArray* array);
void SThreadLocalDataArrayTrim(SThreadLocalDataArray* array, uint32_t actual_num_threads);
int16_t SThreadLocalDataArraySetup(SThreadLocalDataArray* array, ETovinProgramType program,
                                   const TovinScoringOptions* score_options,
                                   const TovinEffectiveLengthsOptions* eff_len_options,
                                   const TovinExtensionOptions* ext_options,
                                   const TovinHitSavingOptions* hit_options,
                                   TovinQueryInfo* query_info, TovinScoreBlk* sbp,
                                   const TovinSeqSrc* seqsrc);
/// Moves every thread's non-empty lists into one new result set.
TovinHSPResults* SThreadLocalDataArrayConsolidateResults(SThreadLocalDataArray* array);

struct TovinHSPStreamResultsBatchArray {
    TovinHSPStreamResultBatch** batches;
    int32_t                     batch_count;
    uint32_t                    capacity;
};

TovinHSPStreamResultsBatchArray* TovinHSPStreamResultsBatchNew(void);
TovinHSPStreamResultsBatchArray* TovinHSPStreamResultsBatchArrayFree(
    TovinHSPStreamResultsBatchArray* batches);
/// Cuts the whole stream into batches, one per subject, in reading order.
int16_t TovinHSPStreamToHSPStreamResultsBatch(TovinHSPStream* stream,
                                              TovinHSPStreamResultsBatchArray** batches);

}  // namespace vorn

#endif
