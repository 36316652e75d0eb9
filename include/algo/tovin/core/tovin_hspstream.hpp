#ifndef ALGO_TOVIN_CORE___TOVIN_HSPSTREAM__HPP
#define ALGO_TOVIN_CORE___TOVIN_HSPSTREAM__HPP

/// The HSP stream between the two search stages, its writer and pipe
/// plug-ins, and the collector writer that files lists per query.

#include <algo/tovin/core/tovin_hits.hpp>
#include <connect/vorn_core.hpp>

namespace vorn {

/// A writer files each written list; `init` and `final` receive the stream's
/// result set (the mapping results for the read-mapping writer).
struct TovinHSPWriter {
    void* state;
    int (*init)(void* state, void* results);
    int (*run)(void* state, TovinHSPList* hsp_list);
    int (*final)(void* state, void* results);
    int (*destroy)(TovinHSPWriter* writer);
};

struct TovinHSPWriterInfo {
    void* params;
    TovinHSPWriter* (*make)(void* params, TovinQueryInfo* query_info, TOVIN_SequenceBlk* query);
};

struct TovinHSPPipe {
    void* state;
    int (*run)(void* state, TovinHSPResults* results);
    int (*destroy)(TovinHSPPipe* pipe);
    TovinHSPPipe* next_pipe;
};

struct TovinHSPPipeInfo {
    void* params;
    TovinHSPPipe* (*make)(void* params, TovinQueryInfo* query_info);
    TovinHSPPipeInfo* next_info;
};

struct STovinHSPStreamScoreOrder {
    Boolean reverse_sort_on_close;
    int32_t next_query;
};

struct TovinHSPStream {
    ETovinProgramType          program;
    int32_t                    list_count;
    int32_t                    list_capacity;
    TovinHSPList**             sorted_lists;
    TovinHSPResults*           results;
    Boolean                    closed;
    STovinHSPStreamScoreOrder* score_order;
    MT_LOCK                    lock;
    TovinHSPWriter*            writer;
    Boolean                    writer_started;
    Boolean                    writer_done;
    TovinHSPPipe*              prelim_pipes;
    TovinHSPPipe*              traceback_pipes;
};

struct TovinHSPStreamResultBatch {
    int32_t        list_count;
    TovinHSPList** lists;
};

enum { kTovinHSPStreamSuccess = 0, kTovinHSPStreamEnd = 1, kTovinHSPStreamError = -1 };

TovinHSPStream* TovinHSPStreamNew(ETovinProgramType program,
                                  const TovinExtensionOptions* extn_opts, Boolean reverse_sort,
                                  int32_t num_queries, TovinHSPWriter* writer);
TovinHSPStream* TovinHSPStreamFree(TovinHSPStream* stream);
int TovinHSPStreamRegisterMTLock(TovinHSPStream* stream, MT_LOCK lock);
int TovinHSPStreamRegisterPipe(TovinHSPStream* stream, TovinHSPPipe* pipe, ETovinStage stage);
int TovinHSPStreamWrite(TovinHSPStream* stream, TovinHSPList** hsp_list);
void TovinHSPStreamClose(TovinHSPStream* stream);
void TovinHSPStreamSimpleClose(TovinHSPStream* stream);
void TovinHSPStreamMappingClose(TovinHSPStream* stream, void* mapping_results);
void TovinHSPStreamTBackClose(TovinHSPStream* stream, TovinHSPResults* results);
int TovinHSPStreamRead(TovinHSPStream* stream, TovinHSPList** hsp_list);
int TovinHSPStreamBatchRead(TovinHSPStream* stream, TovinHSPStreamResultBatch* batch);
int TovinHSPStreamMerge(SSplitQueryBlk* squery_blk, uint32_t chunk_num,
                        TovinHSPStream* stream, TovinHSPStream* combined);

TovinHSPStreamResultBatch* Tovin_HSPStreamResultBatchInit(int32_t num_queries);
TovinHSPStreamResultBatch* Tovin_HSPStreamResultBatchReset(TovinHSPStreamResultBatch* batch);
TovinHSPStreamResultBatch* Tovin_HSPStreamResultBatchFree(TovinHSPStreamResultBatch* batch);

TovinHSPWriter* TovinHSPWriterNew(TovinHSPWriterInfo** writer_info, TovinQueryInfo* query_info,
                                  TOVIN_SequenceBlk* query);
TovinHSPPipeInfo* TovinHSPPipeInfo_Add(TovinHSPPipeInfo** head, TovinHSPPipeInfo* node);
TovinHSPPipe* TovinHSPPipeNew(TovinHSPPipeInfo** pipe_info, TovinQueryInfo* query_info);

struct TovinHSPCollectorParams {
    int32_t program;
    int32_t hitlist_cap;
    int32_t hsp_cap;
};

TovinHSPCollectorParams* TovinHSPCollectorParamsNew(const TovinHitSavingOptions* hit_options,
                                                    int32_t compositionBasedStats,
                                                    Boolean gapped_calculation);
TovinHSPCollectorParams* TovinHSPCollectorParamsFree(TovinHSPCollectorParams* params);
TovinHSPWriterInfo* TovinHSPCollectorInfoNew(TovinHSPCollectorParams* params);

}  // namespace vorn

#endif
