#ifndef ALGO_TOVIN_CORE___TOVIN_HSPFILTER__HPP
#define ALGO_TOVIN_CORE___TOVIN_HSPFILTER__HPP

/// Filters that keep only the HSPs not outdone on their stretch of the
/// query: the best-hit filter and culling, each as a writer of the HSP
/// stream and as a pipe over a finished result set.  The writer or pipe
/// made from an info record owns the parameters handed to that record.

#include <algo/tovin/core/tovin_hspstream.hpp>

namespace vorn {

// ---- best hit -----------------------------------------------------------

struct TovinHSPBestHitParams {
    int32_t program;
    int32_t hitlist_cap;
    int32_t hsp_cap;
    double  overhang;
    double  score_edge;
};

struct TovinBestHitNode {
    TovinHSP*         hsp;
    int32_t           subject_id;
    int32_t           begin;  ///< query range widened by the overhang
    int32_t           end;
    int32_t           len;    ///< the HSP's own query span
    TovinBestHitNode* next;
};

struct TovinHSPBestHitData {
    TovinHSPBestHitParams* params;
    TovinQueryInfo*        query_info;
    TovinBestHitNode**     best_list;
    int32_t*               num_hsps;
    int32_t*               max_hsps;
    int32_t                num_queries;  ///< entries of the three arrays
};

TovinHSPBestHitParams* TovinHSPBestHitParamsNew(const TovinHitSavingOptions* hit_options,
                                                const TovinHSPBestHitOptions* best_hit_opts,
                                                int32_t compositionBasedStats,
                                                Boolean gapped_calculation);
TovinHSPBestHitParams* TovinHSPBestHitParamsFree(TovinHSPBestHitParams* params);
TovinHSPWriterInfo* TovinHSPBestHitInfoNew(TovinHSPBestHitParams* params);
TovinHSPPipeInfo* TovinHSPBestHitPipeInfoNew(TovinHSPBestHitParams* params);

// ---- culling ------------------------------------------------------------

struct TovinHSPCullingParams {
    int32_t program;
    int32_t hitlist_cap;
    int32_t hsp_cap;
    int32_t culling_max;
};

struct TovinCullingNode {
    TovinHSP*         hsp;
    int32_t           context_id;
    int32_t           subject_id;
    int32_t           begin;
    int32_t           end;
    int32_t           merit;
    TovinCullingNode* next;
};

struct TovinCullingTreeNode {
    int32_t               begin;
    int32_t               end;
    TovinCullingTreeNode* left;   ///< covers [begin, mid]
    TovinCullingTreeNode* right;  ///< covers [mid, end]
    TovinCullingNode*     hsps;
};

struct TovinHSPCullingData {
    TovinHSPCullingParams* params;
    TovinQueryInfo*        query_info;
    int32_t                num_contexts;
    TovinCullingTreeNode** trees;
};

TovinHSPCullingParams* TovinHSPCullingParamsNew(const TovinHitSavingOptions* hit_options,
                                                const TovinHSPCullingOptions* culling_opts,
                                                int32_t compositionBasedStats,
                                                Boolean gapped_calculation);
TovinHSPCullingParams* TovinHSPCullingParamsFree(TovinHSPCullingParams* params);
TovinHSPWriterInfo* TovinHSPCullingInfoNew(TovinHSPCullingParams* params);
TovinHSPPipeInfo* TovinHSPCullingPipeInfoNew(TovinHSPCullingParams* params);

}  // namespace vorn

#endif
