#ifndef ALGO_TOVIN_CORE___TOVIN_HSPFILTER_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_HSPFILTER_PRIVATE__HPP

/// The plumbing the HSP filters share: writer and pipe records around a
/// filter state, and the pass of a pipe over a finished result set.

#include <algo/tovin/core/tovin_hspstream.hpp>

#include "tovin_hits_private.hpp"

namespace vorn {
namespace hsp_filter {

/// The program and the bounds of the hit lists and HSP lists a filter
/// files into, as the collector writer sets them.
template <class TParams>
TParams* ParamsNew(const TovinHitSavingOptions* hit_options, int32_t compositionBasedStats,
                   Boolean gapped_calculation)
{
    TParams* p = static_cast<TParams*>(calloc(1, sizeof(TParams)));
    if (!p)
        return nullptr;
    p->program = static_cast<int32_t>(hit_options->program_number);
    p->hitlist_cap = s_PrelimHitlistSize(hit_options->hitlist_size, compositionBasedStats != 0,
                                         gapped_calculation);
    p->hsp_cap = TovinHspNumMax(gapped_calculation, hit_options);
    return p;
}

/// Releases a filter state with its parameters; null allowed.
typedef void (*TFreeState)(void* state);

template <TFreeState FreeState>
int DestroyWriter(TovinHSPWriter* writer)
{
    if (writer) {
        FreeState(writer->state);
        free(writer);
    }
    return 0;
}

template <TFreeState FreeState>
int DestroyPipe(TovinHSPPipe* pipe)
{
    if (pipe) {
        FreeState(pipe->state);
        free(pipe);
    }
    return 0;
}

/// A writer over `state`, or null (the state freed) when out of memory.
template <TFreeState FreeState>
TovinHSPWriter* WriterNew(void* state, int (*init)(void*, void*),
                          int (*run)(void*, TovinHSPList*), int (*final)(void*, void*))
{
    TovinHSPWriter* w =
        state ? static_cast<TovinHSPWriter*>(calloc(1, sizeof(TovinHSPWriter))) : nullptr;
    if (!w) {
        FreeState(state);
        return nullptr;
    }
    w->state = state;
    w->init = init;
    w->run = run;
    w->final = final;
    w->destroy = DestroyWriter<FreeState>;
    return w;
}

template <TFreeState FreeState>
TovinHSPPipe* PipeNew(void* state, int (*run)(void*, TovinHSPResults*))
{
    TovinHSPPipe* p =
        state ? static_cast<TovinHSPPipe*>(calloc(1, sizeof(TovinHSPPipe))) : nullptr;
    if (!p) {
        FreeState(state);
        return nullptr;
    }
    p->state = state;
    p->run = run;
    p->destroy = DestroyPipe<FreeState>;
    return p;
}

inline TovinHSPWriterInfo* WriterInfoNew(void* params,
                                         TovinHSPWriter* (*make)(void*, TovinQueryInfo*,
                                                                 TOVIN_SequenceBlk*))
{
    TovinHSPWriterInfo* info =
        static_cast<TovinHSPWriterInfo*>(calloc(1, sizeof(TovinHSPWriterInfo)));
    if (info) {
        info->params = params;
        info->make = make;
    }
    return info;
}

inline TovinHSPPipeInfo* PipeInfoNew(void* params,
                                     TovinHSPPipe* (*make)(void*, TovinQueryInfo*))
{
    TovinHSPPipeInfo* info = static_cast<TovinHSPPipeInfo*>(calloc(1, sizeof(TovinHSPPipeInfo)));
    if (info) {
        info->params = params;
        info->make = make;
    }
    return info;
}

/// Hands every HSP list of every query, in hit-list order, to `run` (which
/// takes it over) and frees the emptied hit lists.  Non-zero when a run
/// failed.
inline int FeedResults(TovinHSPResults* results, void* state,
                       int (*run)(void*, TovinHSPList*))
{
    int status = 0;
    for (int32_t q = 0; q < results->num_queries; ++q) {
        TovinHitList* hl = results->hit_lists[q];
        if (!hl)
            continue;
        for (int32_t i = 0; i < hl->list_count; ++i) {
            if (run(state, hl->lists[i]))
                status = kTovinStatusOutOfMemory;
            hl->lists[i] = nullptr;
        }
        hl->list_count = 0;
        results->hit_lists[q] = Tovin_HitListFree(hl);
    }
    return status;
}

}  // namespace hsp_filter
}  // namespace vorn

#endif
