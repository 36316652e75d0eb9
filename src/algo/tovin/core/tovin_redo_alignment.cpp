// Composition-based rescoring of the traceback's hits: the scoring system is
// brought to a finer scale, every thread gets its own copies of the scoring
// records, the subjects are rescored in an OpenMP loop under matrices
// adjusted to each pair's compositions, and the best subjects of each query
// are kept.  The scoring system is restored at the end.
#include <algo/tovin/core/tovin_redo_alignment.hpp>

#include "tovin_compo_private.hpp"
#include "tovin_util_private.hpp"

#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_link_hsps.hpp>
#include <algo/tovin/core/tovin_math.hpp>
#include <algo/tovin/core/tovin_psi_priv.hpp>
#include <algo/tovin/core/tovin_stat.hpp>
#include <algo/tovin/core/tovin_traceback.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <algo/tovin/composition/compo_linalg.hpp>
#include <algo/tovin/composition/compo_pvalues.hpp>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#ifdef _OPENMP
#include <omp.h>
#endif

namespace vorn {

// Whether h lies inside g on the same frames and g scores at least as well.
static bool s_Contains(const TovinHSP* g, const TovinHSP* h)
{
    return h->query.frame == g->query.frame && h->subject.frame == g->subject.frame
           && h->query.offset >= g->query.offset && h->query.end <= g->query.end
           && h->subject.offset >= g->subject.offset && h->subject.end <= g->subject.end
           && g->score >= h->score;
}

// Removes HSPs that lie inside an earlier one of the same frames that
// scores at least as well.  A list of many HSPs has its kept ones filed in
// a grid over the positions, each under every square its box covers: an
// HSP inside a box starts in one of them, so only the boxes filed under
// its start square are asked.  A loose cutoff lets thousands through.
void s_RemoveContained(TovinHSPList* list)
{
    const int32_t n = list->hsp_count;
    int32_t kept = n > 0 ? 1 : 0;
    enum { kGridFrom = 64 };
    if (n < kGridFrom) {
        for (int32_t i = 1; i < n; ++i) {
            TovinHSP* h = list->hsps[i];
            bool contained = false;
            for (int32_t j = 0; j < kept && !contained; ++j)
                contained = s_Contains(list->hsps[j], h);
            if (contained)
                Tovin_HSPFree(h);
            else
                list->hsps[kept++] = h;
        }
    } else {
        int32_t q_lo = INT32_MAX, q_hi = INT32_MIN, s_lo = INT32_MAX, s_hi = INT32_MIN;
        for (int32_t i = 0; i < n; ++i) {
            const TovinHSP* h = list->hsps[i];
            q_lo = std::min(q_lo, h->query.offset);
            q_hi = std::max(q_hi, h->query.end);
            s_lo = std::min(s_lo, h->subject.offset);
            s_hi = std::max(s_hi, h->subject.end);
        }
        // About one square per HSP.
        const int64_t q_span = int64_t(q_hi) - q_lo + 1, s_span = int64_t(s_hi) - s_lo + 1;
        int shift = 0;
        while ((q_span >> shift) * (s_span >> shift) > n)
            ++shift;
        const int64_t q_cells = (q_span >> shift) + 1, s_cells = (s_span >> shift) + 1;
        std::vector<std::vector<int32_t>> grid(static_cast<size_t>(q_cells * s_cells));
        auto file = [&](int32_t at) {
            const TovinHSP* g = list->hsps[at];
            const int64_t q0 = (int64_t(g->query.offset) - q_lo) >> shift;
            const int64_t q1 = (int64_t(g->query.end) - q_lo) >> shift;
            const int64_t s0 = (int64_t(g->subject.offset) - s_lo) >> shift;
            const int64_t s1 = (int64_t(g->subject.end) - s_lo) >> shift;
            for (int64_t a = q0; a <= q1; ++a)
                for (int64_t b = s0; b <= s1; ++b)
                    grid[static_cast<size_t>(a * s_cells + b)].push_back(at);
        };
        file(0);
        for (int32_t i = 1; i < n; ++i) {
            TovinHSP* h = list->hsps[i];
            bool contained = false;
            // An HSP whose start is not inside its own box is asked of all.
            if (h->query.offset <= h->query.end && h->subject.offset <= h->subject.end) {
                const int64_t a = (int64_t(h->query.offset) - q_lo) >> shift;
                const int64_t b = (int64_t(h->subject.offset) - s_lo) >> shift;
                for (int32_t j : grid[static_cast<size_t>(a * s_cells + b)])
                    if ((contained = s_Contains(list->hsps[j], h)))
                        break;
            } else {
                for (int32_t j = 0; j < kept && !contained; ++j)
                    contained = s_Contains(list->hsps[j], h);
            }
            if (contained) {
                Tovin_HSPFree(h);
            } else {
                list->hsps[kept] = h;
                if (h->query.offset <= h->query.end && h->subject.offset <= h->subject.end)
                    file(kept);
                ++kept;
            }
        }
    }
    for (int32_t i = kept; i < n; ++i)
        list->hsps[i] = nullptr;
    list->hsp_count = std::min(kept, n);
}

namespace {

const double kDefaultInclusionEvalue = 0.002;
const double kNearIdenticalBits = 1.74;
const double kMinProb = 0.0001;
const int kLocalScale = 32;
const char* const kBlosum62_20 = "BLOSUM62_20";

int32_t s_GetSubjectLength(int32_t total_length, ETovinProgramType program)
{
    if (program == eProgRpsTtovinn)
        return ((total_length - 5) / 2 + 1) / 3;
    return total_length;
}

// ----- deep copy of the score block ------------------------------------------

/// The blocks of `from` into `to` (or a new array when it is null).
Tovin_KarlinBlk** s_KarlinArrayCopy(Tovin_KarlinBlk* const* from, int32_t n, bool* ok,
                                    Tovin_KarlinBlk** to)
{
    if (!from)
        return nullptr;
    if (!to && !(to = static_cast<Tovin_KarlinBlk**>(
                     calloc(n > 0 ? n : 1, sizeof(Tovin_KarlinBlk*))))) {
        *ok = false;
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i)
        if (from[i]) {
            if (!to[i] && !(to[i] = Tovin_KarlinBlkNew()))
                *ok = false;
            else
                *to[i] = *from[i];
        }
    return to;
}

Tovin_KarlinBlk** s_MatchingArray(Tovin_KarlinBlk** selector, const TovinScoreBlk* from,
                                  const TovinScoreBlk* to, bool pssm)
{
    if (selector == from->karlin_gap_psi) return to->karlin_gap_psi;
    if (selector == from->karlin_gap_std) return to->karlin_gap_std;
    if (selector == from->karlin_psi) return to->karlin_psi;
    if (selector == from->karlin_std) return to->karlin_std;
    return pssm ? to->karlin_gap_psi : to->karlin_gap_std;
}

/// A private score block's PSSM: its rows in one block each, not one
/// allocation a row as SZevOvezoScoreMatrixNew makes them.  Owned by the
/// thread's work, never by the score block.
struct SPssmCopy {
    SZevOvezoScoreMatrix  pssm{};
    STovinScoreMatrix     matrix{};
    Tovin_KarlinBlk       karlin{};
    std::vector<int*>     score_rows;
    std::vector<int>      scores;
    std::vector<double>   background;

    /// With `copy_rows` false the scores are left to the caller to copy
    /// (as a deferred copy does, row by row as they are read).
    bool Make(const SZevOvezoScoreMatrix* p, int32_t rows, bool copy_rows)
    {
        const size_t n = size_t(rows > 0 ? rows : 0);
        try {
            // Only grown: every pair writes its first n rows, and a longer
            // profile after a shorter one would clear the rest first.
            if (score_rows.size() < std::max<size_t>(n, 1))
                score_rows.resize(std::max<size_t>(n, 1));
            if (scores.size() < n * kTovinCompoAlphsize)
                scores.resize(n * kTovinCompoAlphsize);
            background.assign(n ? n : 1, 0.0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The pointers are taken once: the row copies could alias them.
        int** const to_rows = score_rows.data();
        int* const to_scores = scores.data();
        int* const* const from_rows = p->matrix->scores;
        for (size_t i = 0; i < n; ++i)
            to_rows[i] = to_scores + i * kTovinCompoAlphsize;
        if (copy_rows)
            for (size_t i = 0; i < n; ++i)
                memcpy(to_rows[i], from_rows[i], kTovinCompoAlphsize * sizeof(int));
        matrix.scores = score_rows.data();
        matrix.ncols = n;
        matrix.nrows = kTovinCompoAlphsize;
        matrix.background = background.data();
        matrix.lambda = p->matrix->lambda;
        if (p->karlin)
            karlin = *p->karlin;
        pssm.matrix = &matrix;
        // The ratios are only read, and their readers take a missing row
        // (or none at all) for zeros: the original's serve.
        pssm.frequency_ratios = p->frequency_ratios;
        pssm.karlin = &karlin;
        return true;
    }

    /// Takes the rows' storage of `from`, to be made again without
    /// allocating; `from` keeps none.
    void TakeStorage(SPssmCopy& from)
    {
        score_rows.swap(from.score_rows);
        scores.swap(from.scores);
        background.swap(from.background);
        from.pssm = SZevOvezoScoreMatrix{};
    }
};

/// Frees a private score block, whose PSSM is not its own.
TovinScoreBlk* s_ScoreBlkCopyFree(TovinScoreBlk* sbp)
{
    if (sbp)
        sbp->pssm = nullptr;
    return TovinScoreBlkFree(sbp);
}

/// Whether the arrays of `a` and `b` hold blocks at the same indices.
bool s_SameKarlinSlots(Tovin_KarlinBlk* const* a, Tovin_KarlinBlk* const* b, int32_t n)
{
    if (!a || !b)
        return !a && !b;
    for (int32_t i = 0; i < n; ++i)
        if (!a[i] != !b[i])
            return false;
    return true;
}

/// Whether a private score block made from another block has the
/// allocations a copy of `from` needs, and no others.
bool s_SameShape(const TovinScoreBlk* to, const TovinScoreBlk* from, int32_t n)
{
    if (to->number_of_contexts != n || !to->name != !from->name
        || (from->name && strcmp(to->name, from->name) != 0)
        || !to->score_matrix != !from->score_matrix
        || (from->score_matrix && (to->score_matrix->ncols != from->score_matrix->ncols
                                   || to->score_matrix->nrows != from->score_matrix->nrows))
        || !to->score_freqs != !from->score_freqs || !to->karlin_ideal != !from->karlin_ideal
        || !to->gumbel != !from->gumbel
        || (to->ambiguous_residues != nullptr) != (from->ambiguous_residues && from->ambig_size > 0)
        || (to->ambiguous_residues && to->ambig_size != from->ambig_size)
        || !s_SameKarlinSlots(to->karlin_std, from->karlin_std, n)
        || !s_SameKarlinSlots(to->karlin_psi, from->karlin_psi, n)
        || !s_SameKarlinSlots(to->karlin_gap_std, from->karlin_gap_std, n)
        || !s_SameKarlinSlots(to->karlin_gap_psi, from->karlin_gap_psi, n))
        return false;
    for (int32_t i = 0; from->score_freqs && i < n; ++i) {
        const Tovin_ScoreFreq *a = to->score_freqs[i], *b = from->score_freqs[i];
        if (!a != !b || (b && (a->score_min != b->score_min || a->score_max != b->score_max)))
            return false;
    }
    return true;
}

/// A private score block: `pssm_rows` rows of the PSSM (the query's length,
/// into `pssm_copy`) and the first `contexts` contexts, those of the call: a
/// profile search's block holds every user query's contexts, and copying
/// them all for each profile-query pair cost more than the rescoring.  The
/// comment list stays with the original; the scale factor is that of a new
/// block.  The allocations of `reuse`, an earlier call's block, serve when
/// they fit: a profile search makes one for every pair.  With
/// `copy_pssm_rows` false the PSSM's scores are left for the caller to copy.
/// Freed by s_ScoreBlkCopyFree.
TovinScoreBlk* s_ScoreBlkCopy(const TovinScoreBlk* from, int32_t pssm_rows, int32_t contexts,
                              SPssmCopy* pssm_copy, TovinScoreBlk* reuse, bool copy_pssm_rows)
{
    const int32_t n = std::min(from->number_of_contexts, contexts);
    if (reuse && !s_SameShape(reuse, from, n))
        reuse = s_ScoreBlkCopyFree(reuse);
    TovinScoreBlk* to =
        reuse ? reuse : static_cast<TovinScoreBlk*>(calloc(1, sizeof(TovinScoreBlk)));
    if (!to)
        return nullptr;
    const TovinScoreBlk owned = *to;
    *to = *from;
    to->name = owned.name;
    to->comment_list = nullptr;
    to->score_matrix = owned.score_matrix;
    to->pssm = nullptr;
    to->score_freqs = owned.score_freqs;
    to->karlin_std = owned.karlin_std;
    to->karlin_psi = owned.karlin_psi;
    to->karlin_gap_std = owned.karlin_gap_std;
    to->karlin_gap_psi = owned.karlin_gap_psi;
    to->karlin_ungapped = to->karlin_gapped = nullptr;
    to->karlin_ideal = owned.karlin_ideal;
    to->gumbel = owned.gumbel;
    to->ambiguous_residues = owned.ambiguous_residues;
    // The original's kept gap triggers are not the copy's to share.
    Tovin_GapTriggersFree(owned.gap_triggers);
    to->gap_triggers = nullptr;
    to->scale_factor = 1.0;
    bool ok = true;
    to->number_of_contexts = n;
    if (from->name && !to->name && !(to->name = strdup(from->name)))
        ok = false;
    if (from->score_matrix) {
        const STovinScoreMatrix* m = from->score_matrix;
        if (to->score_matrix || (to->score_matrix = STovinScoreMatrixNew(m->ncols, m->nrows))) {
            for (size_t i = 0; i < m->ncols; ++i)
                memcpy(to->score_matrix->scores[i], m->scores[i], m->nrows * sizeof(int));
            memcpy(to->score_matrix->background, m->background, m->ncols * sizeof(double));
            to->score_matrix->lambda = m->lambda;
        } else {
            ok = false;
        }
    }
    if (from->pssm && ok) {
        if (pssm_copy->Make(from->pssm, pssm_rows, copy_pssm_rows))
            to->pssm = &pssm_copy->pssm;
        else
            ok = false;
    }
    if (from->score_freqs) {
        if (!to->score_freqs)
            to->score_freqs =
                static_cast<Tovin_ScoreFreq**>(calloc(n > 0 ? n : 1, sizeof(Tovin_ScoreFreq*)));
        if (!to->score_freqs)
            ok = false;
        for (int32_t i = 0; ok && i < n; ++i) {
            const Tovin_ScoreFreq* s = from->score_freqs[i];
            if (!s)
                continue;
            Tovin_ScoreFreq* c = to->score_freqs[i];
            if (!c && !(c = to->score_freqs[i] = Tovin_ScoreFreqNew(s->score_min, s->score_max))) {
                ok = false;
                break;
            }
            c->observed_min = s->observed_min;
            c->observed_max = s->observed_max;
            c->mean_score = s->mean_score;
            for (int32_t v = s->score_min; v <= s->score_max; ++v)
                c->prob[v] = s->prob[v];
        }
    }
    to->karlin_std = s_KarlinArrayCopy(from->karlin_std, n, &ok, to->karlin_std);
    to->karlin_psi = s_KarlinArrayCopy(from->karlin_psi, n, &ok, to->karlin_psi);
    to->karlin_gap_std = s_KarlinArrayCopy(from->karlin_gap_std, n, &ok, to->karlin_gap_std);
    to->karlin_gap_psi = s_KarlinArrayCopy(from->karlin_gap_psi, n, &ok, to->karlin_gap_psi);
    const bool pssm = from->pssm != nullptr;
    to->karlin_gapped = s_MatchingArray(from->karlin_gapped, from, to, pssm);
    to->karlin_ungapped = from->karlin_ungapped == from->karlin_psi
                              ? to->karlin_psi
                              : from->karlin_ungapped == from->karlin_std
                                    ? to->karlin_std
                                    : pssm ? to->karlin_psi : to->karlin_std;
    if (from->karlin_ideal) {
        if (to->karlin_ideal || (to->karlin_ideal = Tovin_KarlinBlkNew()))
            *to->karlin_ideal = *from->karlin_ideal;
        else
            ok = false;
    }
    if (from->gumbel) {
        if (to->gumbel
            || (to->gumbel = static_cast<Tovin_GumbelBlk*>(malloc(sizeof(Tovin_GumbelBlk)))))
            *to->gumbel = *from->gumbel;
        else
            ok = false;
    }
    if (from->ambiguous_residues && from->ambig_size > 0) {
        if (to->ambiguous_residues
            || (to->ambiguous_residues = static_cast<uint8_t*>(malloc(from->ambig_size))))
            memcpy(to->ambiguous_residues, from->ambiguous_residues, from->ambig_size);
        else
            ok = false;
    }
    if (!ok)
        return s_ScoreBlkCopyFree(to);
    return to;
}

/// `ga`, made by TOVIN_GapAlignStructNew for the dynamic-programming
/// extension, as that would make it anew for `sbp`, its buffers kept;
/// false when it was made for another extension.
bool s_GapAlignReuse(TovinGapAlignStruct* ga, const TovinExtensionParameters* ext_params,
                     TovinScoreBlk* sbp)
{
    const TovinExtensionOptions* opts = ext_params->options;
    if ((opts ? opts->ePrelimGapExt : ePrelimGapDynProg) != ePrelimGapDynProg || !ga->dp_cells
        || ga->greedy_mem || ga->jumper_mem || !ga->forward_block || !ga->reverse_block)
        return false;
    GapEditScriptDelete(ga->script);
    GapPrelimEditBlockReset(ga->forward_block);
    GapPrelimEditBlockReset(ga->reverse_block);
    TovinGapAlignStruct fresh{};
    fresh.state_chunks = ga->state_chunks;
    fresh.forward_block = ga->forward_block;
    fresh.reverse_block = ga->reverse_block;
    fresh.dp_cells = ga->dp_cells;
    fresh.dp_cells_capacity = ga->dp_cells_capacity;
    fresh.band_cells = ga->band_cells;
    fresh.band_capacity = ga->band_capacity;
    fresh.band_columns = ga->band_columns;
    fresh.band_columns_capacity = ga->band_columns_capacity;
    fresh.score_block = sbp;
    fresh.x_drop = ext_params->gap_x_dropoff;
    if (opts) {
        fresh.mismatch_limit = opts->max_mismatches;
        fresh.mismatch_window = opts->mismatch_window;
    }
    fresh.uses_pssm = sbp->pssm != nullptr;
    *ga = fresh;
    return true;
}

// ----- per-thread working copies ---------------------------------------------

struct SThreadWork {
    TovinSeqSrc*                seq_src = nullptr;
    TovinScoreBlk*              sbp = nullptr;
    SPssmCopy                   pssm_copy;             // sbp's PSSM
    TovinGapAlignStruct*        gap_align = nullptr;
    TovinCompo_Heap*            heaps = nullptr;
    int32_t                     num_heaps = 0;
    TovinCompo_Alignment**      redone = nullptr;     // per context
    TovinCompo_Alignment**      incoming = nullptr;   // per frame
    int32_t*                    incoming_count = nullptr;
    TovinCompo_QueryRecord*     query_records = nullptr;
    bool                        words_borrowed = false;  // the records' keys are a memo's
    int32_t                     num_contexts = 0;
    int32_t                     num_frames = 0;
    Tovin_CompositionWorkspace* workspace = nullptr;
    TovinCompo_GappingContext   gap_context{};
    Tovin_RedoAlignParams*      redo_params = nullptr;
    int32_t**                   matrix = nullptr;
    Tovin_DeferredRows          deferred{};            // matrix's rows, as read
    Tovin_ForbiddenRanges       forbidden{};
    bool                        has_forbidden = false;
    int32_t                     composition_test_index = 0;
    std::vector<TovinHitList*>  hit_lists;             // per query, after the loop
    int16_t                     status = 0;
};

struct SWorkSpares;
void s_ThreadWorkFree(SThreadWork* w, SWorkSpares* keep = nullptr);

/// A finished call's score block, gap-alignment workspace and PSSM storage,
/// for the next call's thread to fill again, and its cleared work with the
/// per-context and per-frame arrays.
struct SWorkSpares {
    SPssmCopy            pssm;
    TovinScoreBlk*       sbp = nullptr;
    TovinGapAlignStruct* gap_align = nullptr;
    SThreadWork*         work = nullptr;
    TovinCompo_SavedSearch* saved = nullptr;  // the scores saved for the call

    SWorkSpares() = default;
    SWorkSpares(const SWorkSpares&) = delete;
    SWorkSpares& operator=(const SWorkSpares&) = delete;
    ~SWorkSpares()
    {
        s_ThreadWorkFree(work);
        s_SavedSearchFree(saved);
        TOVIN_GapAlignStructFree(gap_align);
        s_ScoreBlkCopyFree(sbp);
    }
};

/// Frees what `w` made for its call and leaves it as new but for its arrays,
/// emptied; its score block, gap-alignment workspace and PSSM storage go to
/// `keep` when given.
void s_ThreadWorkClear(SThreadWork* w, SWorkSpares* keep)
{
    TovinSeqSrcFree(w->seq_src);
    for (int32_t q = 0; w->heaps && q < w->num_heaps; ++q) {
        s_EmptyHeap(&w->heaps[q]);
        TovinCompo_HeapRelease(&w->heaps[q]);
    }
    for (int32_t c = 0; w->redone && c < w->num_contexts; ++c)
        TovinCompo_AlignmentsFree(&w->redone[c], s_FreeEditScript);
    for (int32_t f = 0; w->incoming && f < w->num_frames; ++f)
        TovinCompo_AlignmentsFree(&w->incoming[f], nullptr);
    if (w->incoming_count)
        memset(w->incoming_count, 0, w->num_frames * sizeof(int32_t));
    if (w->query_records) {
        for (int32_t c = 0; !w->words_borrowed && c < w->num_contexts; ++c)
            free(w->query_records[c].words);
        memset(w->query_records, 0, w->num_contexts * sizeof(TovinCompo_QueryRecord));
    }
    Tovin_CompositionWorkspaceFree(&w->workspace);
    Tovin_RedoAlignParamsFree(&w->redo_params);
    if (w->has_forbidden)
        Tovin_ForbiddenRangesRelease(&w->forbidden);
    for (TovinHitList* hl : w->hit_lists)
        Tovin_HitListFree(hl);
    if (keep && !keep->sbp && !keep->gap_align) {
        if (w->sbp)
            w->sbp->pssm = nullptr;  // w's, freed with it
        keep->sbp = w->sbp;
        keep->gap_align = w->gap_align;
        w->sbp = nullptr;
        w->gap_align = nullptr;
    }
    TOVIN_GapAlignStructFree(w->gap_align);
    s_ScoreBlkCopyFree(w->sbp);
    if (keep)
        keep->pssm.TakeStorage(w->pssm_copy);
    // The rest as new: only the emptied arrays, their shape and the list
    // vector's room stay for the next call.
    SThreadWork fresh;
    fresh.heaps = w->heaps;
    fresh.num_heaps = w->num_heaps;
    fresh.redone = w->redone;
    fresh.incoming = w->incoming;
    fresh.incoming_count = w->incoming_count;
    fresh.query_records = w->query_records;
    fresh.num_contexts = w->num_contexts;
    fresh.num_frames = w->num_frames;
    fresh.hit_lists = std::move(w->hit_lists);
    fresh.hit_lists.clear();
    *w = std::move(fresh);
}

/// Frees `w`; its score block, gap-alignment workspace and PSSM storage go
/// to `keep` when given.
void s_ThreadWorkFree(SThreadWork* w, SWorkSpares* keep)
{
    if (!w)
        return;
    s_ThreadWorkClear(w, keep);
    free(w->heaps);
    free(w->redone);
    free(w->incoming);
    free(w->incoming_count);
    free(w->query_records);
    delete w;
}

/// One query record per context, with the context's word keys.
/// The composition and word keys of the last one-context query, with its
/// residues: a profile's lists come one after the other, each a call.
struct SRecordMemo {
    std::vector<uint8_t>  sequence;
    Tovin_AaComposition   composition{};
    std::vector<uint64_t> words;
    bool                  valid = false;
};

int s_FillQueryRecords(SThreadWork* w, ETovinProgramType program, const TOVIN_SequenceBlk* query,
                       const TovinQueryInfo* query_info, SRecordMemo* memo)
{
    if (!w->query_records)  // else a cleared work's, zeroed
        w->query_records = static_cast<TovinCompo_QueryRecord*>(
            calloc(w->num_contexts, sizeof(TovinCompo_QueryRecord)));
    if (!w->query_records)
        return -1;
    for (int32_t c = 0; c < w->num_contexts; ++c) {
        const TovinContextInfo& ctx = query_info->context_array[c];
        TovinCompo_QueryRecord& r = w->query_records[c];
        r.origin = ctx.query_offset;
        r.sequence = query->sequence + ctx.query_offset;
        r.length = ctx.context_length;
        r.eff_search_space = static_cast<double>(ctx.eff_searchsp);
        const bool one = memo && w->num_contexts == 1 && program != eProgTovinx && r.length > 0;
        const size_t n_words =
            r.length >= kCompoWordLength ? size_t(r.length) - kCompoWordLength + 1 : 0;
        if (one && memo->valid && memo->sequence.size() == size_t(r.length)
            && memcmp(memo->sequence.data(), r.sequence, r.length) == 0) {
            r.composition = memo->composition;
            if (n_words) {
                // The memo's keys are read in place: the memo changes only
                // in a later call's set-up, after this call's work is freed.
                r.words = memo->words.data();
                w->words_borrowed = true;
            }
            continue;
        }
        if (program != eProgTovinx)
            Tovin_ReadAaComposition(&r.composition, kTovinCompoAlphsize, r.sequence, r.length);
        if (r.length >= kCompoWordLength) {
            const int32_t n = r.length - kCompoWordLength + 1;
            if (!(r.words = static_cast<uint64_t*>(malloc(n * sizeof(uint64_t)))))
                return -1;
            const uint64_t mask = (uint64_t(1) << 40) - 1;
            uint64_t key = s_CompoWordKey(r.sequence);
            r.words[0] = key;
            for (int32_t i = 1; i < n; ++i) {
                key = ((key << 5) & mask) + r.sequence[i + kCompoWordLength - 1];
                r.words[i] = key;
            }
        }
        if (one) {
            memo->valid = false;
            try {
                memo->sequence.assign(r.sequence, r.sequence + r.length);
                memo->words.assign(r.words, r.words + n_words);
            } catch (const std::bad_alloc&) {
                continue;  // the next call reads the query again
            }
            memo->composition = r.composition;
            memo->valid = true;
        }
    }
    return 0;
}

/// The start ratios of a position-based search: the PSSM's frequencies
/// over the standard probabilities, the matrix's own ratios where either is
/// too small.  info->start_freq_ratios holds the quotients of the
/// frequencies already, as the conversion to scores divided them, and
/// info->start_log_ratios their logs; where the matrix's ratios are taken,
/// so are their logs (as std::log, 0 for a zero ratio) from `std_logs`.
void s_StartFreqRatios(Tovin_MatrixInfo* info, const TovinScoreBlk* sbp,
                       const TOVIN_SequenceBlk* query, int32_t query_length,
                       const _PSIMatrixFrequencyRatios* std_ratios, const double* std_probs,
                       const double* std_logs)
{
    double** freqs = sbp->pssm->frequency_ratios;
    const double none[kTovinCompoAlphsize] = {};
    // The columns whose quotients may be taken; the rest of the test is the
    // row's residue and the frequency.  Selected without a jump: the
    // frequencies' test mispredicts.
    bool usable[kTovinCompoAlphsize];
    for (int j = 0; j < kTovinCompoAlphsize; ++j)
        usable[j] = j != kTovinCompoXCode && j != kTovinCompoStopCode && std_probs[j] > kMinProb;
    for (int32_t i = 0; i < query_length; ++i) {
        const uint8_t r = query->sequence[i];
        const double* row = freqs && freqs[i] ? freqs[i] : none;
        const double* matrix = std_ratios->ratios[r];
        const double* matrix_logs = std_logs + r * kTovinCompoAlphsize;
        double* out = info->start_freq_ratios[i];
        double* logs = info->start_log_ratios[i];
        if (!(std_probs[r] > kMinProb)) {
            // No quotient of the row is taken.
            memcpy(logs, matrix_logs, kTovinCompoAlphsize * sizeof(double));
            memcpy(out, matrix, kTovinCompoAlphsize * sizeof(double));
            continue;
        }
        for (int j = 0; j < kTovinCompoAlphsize; ++j) {
            const bool take = usable[j] & (row[j] > kMinProb);
            logs[j] = take ? logs[j] : matrix_logs[j];
            out[j] = take ? out[j] : matrix[j];
        }
    }
}

/// The start matrix of a position-based search: the PSSM's frequencies
/// turned into scores at the local scale, and the logs of the start ratios.
int s_PositionBasedStartMatrix(Tovin_MatrixInfo* info, TovinScoreBlk* sbp,
                               const TOVIN_SequenceBlk* query, int32_t query_length,
                               double factor, bool with_k,
                               const _PSIMatrixFrequencyRatios* std_ratios,
                               const double* std_probs, const double* std_logs)
{
    // Unzeroed: the frequencies are written whole below, the conversion
    // writes the scaled rows whole, and the scores are read only after the
    // scaling has copied them whole from those.
    _PSIInternalPssmData* data =
        _PSIInternalPssmDataNew(query_length, kTovinCompoAlphsize, false);
    int status = -1;
    double** freqs = sbp->pssm->frequency_ratios;
    if (!info->start_log_ratios)
        info->start_log_ratios = Qmv_DenseMatrixNew(info->rows, info->cols);
    if (std_ratios && std_probs && std_logs && data && info->start_log_ratios) {
        for (int32_t i = 0; i < query_length; ++i) {
            double* to = data->target_freqs[i];
            if (freqs && freqs[i])
                memcpy(to, freqs[i], kTovinCompoAlphsize * sizeof(double));
            else
                std::fill(to, to + kTovinCompoAlphsize, 0.0);
        }
        if (_PSIConvertFreqRatiosToPSSM(data, query->sequence, sbp, std_probs,
                                        info->start_log_ratios, info->start_freq_ratios) == 0
            && _OMBRAXScaleMatrix(query->sequence, data, sbp, factor, with_k) == 0) {
            s_StartFreqRatios(info, sbp, query, query_length, std_ratios, std_probs, std_logs);
            for (int32_t i = 0; i < query_length; ++i)
                memcpy(info->start_matrix[i], data->score_rows[i],
                       kTovinCompoAlphsize * sizeof(int32_t));
            status = 0;
        }
    }
    _PSIInternalPssmDataFree(data);
    return status;
}

/// A Karlin block of the score block, or its absence.
struct SKarlinSlot {
    bool            present = false;
    Tovin_KarlinBlk block{};

    static SKarlinSlot Of(Tovin_KarlinBlk* const* blocks)
    {
        SKarlinSlot s;
        if (blocks && blocks[0]) {
            s.present = true;
            s.block = *blocks[0];
        }
        return s;
    }
    bool operator==(const SKarlinSlot& o) const
    {
        return present == o.present
            && (!present
                || (block.lambda == o.block.lambda && block.k == o.block.k
                    && block.log_k == o.block.log_k && block.h == o.block.h
                    && block.pattern_c == o.block.pattern_c));
    }
    bool Restore(Tovin_KarlinBlk** blocks) const
    {
        if (!present)
            return true;
        if (!blocks || (!blocks[0] && !(blocks[0] = Tovin_KarlinBlkNew())))
            return false;
        *blocks[0] = block;
        return true;
    }
};

/// What the start matrix is made from besides the PSSM: the blocks the
/// scaling reads (the position-based ones it also rewrites, the first its
/// guess of lambda), and whether the scaling gives them their K.
struct SStartState {
    std::string matrix_name;
    double      factor = 0.0;
    int32_t     rows = 0;
    bool        with_k = true;
    SKarlinSlot psi, gap_psi, gap_std, ideal;

    bool operator==(const SStartState& o) const
    {
        return matrix_name == o.matrix_name && factor == o.factor && rows == o.rows
            && with_k == o.with_k && psi == o.psi && gap_psi == o.gap_psi
            && gap_std == o.gap_std && ideal == o.ideal;
    }
};

SStartState s_StartState(const char* matrix_name, double factor, int32_t rows, bool with_k,
                         const TovinScoreBlk* sbp)
{
    SStartState s;
    s.matrix_name = matrix_name;
    s.factor = factor;
    s.rows = rows;
    s.with_k = with_k;
    s.psi = SKarlinSlot::Of(sbp->karlin_psi);
    s.gap_psi = SKarlinSlot::Of(sbp->karlin_gap_psi);
    s.gap_std = SKarlinSlot::Of(sbp->karlin_gap_std);
    s.ideal = SKarlinSlot::Of(&sbp->karlin_ideal);
    return s;
}

/// The columns of a row of ratios that the profile's frequencies can give,
/// the standard residues: 1, 3 to 20, and 22.  A frequency's test or a
/// residue outside them leaves a cell the matrix's, which a store need
/// not keep.
constexpr int kOwnColumns = 20, kOwnRunFirst = 3, kOwnRunLength = 18, kOwnLast = 22;

void s_PackOwnColumns(const double* row, double* to)
{
    to[0] = row[1];
    memcpy(to + 1, row + kOwnRunFirst, kOwnRunLength * sizeof(double));
    to[kOwnColumns - 1] = row[kOwnLast];
}

/// The row of `from`'s own columns and `matrix_row`'s others (0, 2, 21
/// and from 23), each cell written once.
void s_UnpackOwnColumns(const double* from, const double* matrix_row, double* row)
{
    static_assert(kTovinCompoAlphsize == 28, "the others are 0, 2, 21 and 23 to 27");
    constexpr int kAfterRun = kOwnRunFirst + kOwnRunLength, kTail = kOwnLast + 1;
    row[0] = matrix_row[0];
    row[1] = from[0];
    row[2] = matrix_row[2];
    memcpy(row + kOwnRunFirst, from + 1, kOwnRunLength * sizeof(double));
    row[kAfterRun] = matrix_row[kAfterRun];
    row[kOwnLast] = from[kOwnColumns - 1];
    memcpy(row + kTail, matrix_row + kTail, (kTovinCompoAlphsize - kTail) * sizeof(double));
}

/// Whether `row` is, bit for bit, its own columns and `matrix_row`'s others.
bool s_OthersAreMatrix(const double* row, const double* matrix_row)
{
    double packed[kOwnColumns], back[kTovinCompoAlphsize];
    s_PackOwnColumns(row, packed);
    s_UnpackOwnColumns(packed, matrix_row, back);
    return memcmp(back, row, sizeof back) == 0;
}

/// A profile's start matrix with what it was made from and what making it
/// left in the score block; never changed once made, so that a store can
/// hand it to several threads.
struct SStartEntry {
    SStartState          before;
    SKarlinSlot          psi_after, gap_psi_after;
    // rows x kTovinCompoAlphsize: in 16 bits when every score fits, as
    // the store holds most of the profiles; else in 32.
    std::unique_ptr<int16_t[]> start_matrix_narrow;  // not zeroed: written whole
    std::vector<int32_t> start_matrix;
    // The logs and the ratios as a later pair's take them: of each row only
    // the standard residues' columns (kOwnColumns) when own_columns_only,
    // the rest being the matrix's of the row's residue; else every column.
    // ratio_cells of each, not zeroed: written whole.
    std::unique_ptr<double[]> start_log_ratios, start_freq_ratios;
    size_t               ratio_cells = 0;
    bool                 own_columns_only = false;
    double               ungapped_lambda = 0.0;
    int32_t              start_low = 0, start_high = 0;  // as the info keeps them
    // The rows of the info whose start lambda's bins the lanes are of.
    int32_t              bins_rows = 0;
    // The bins' cells in groups of lanes, made once the entry is found
    // again (a profile met once would not read them), or none.  The bins
    // are made for them and not kept: the lanes serve in their place.
    mutable std::once_flag        lanes_once;
    // Set, under the store's lock, once a pair has found the entry there.
    mutable bool                  found_again = false;
    mutable std::vector<uint8_t> start_lane_letters;
    mutable std::vector<int32_t> start_lane_groups;

    /// The lanes of `info`, which holds the entry's matrix, range and rows.
    void MakeLanes(const Tovin_MatrixInfo* info) const
    {
        std::call_once(lanes_once, [&] {
            try {
                std::vector<uint16_t> bins(size_t(info->rows) * kTovinCompoTrueAlphsize);
                if (Tovin_MakeStartBins(info, bins.data()))
                    Tovin_MakeStartBinLanes(info, bins.data(), &start_lane_letters,
                                            &start_lane_groups);
            } catch (const std::bad_alloc&) {
                start_lane_letters.clear();  // the histogram serves
                start_lane_groups.clear();
            }
        });
    }

    size_t Bytes() const
    {
        // The lanes as about the size of the bins' cells, made or not: the
        // store's count stays what it was when the entry came in.
        return sizeof(SStartEntry) + before.matrix_name.size()
               + size_t(bins_rows) * kTovinCompoTrueAlphsize
               + (start_matrix_narrow ? size_t(before.rows) * kTovinCompoAlphsize : 0)
                     * sizeof(int16_t)
               + start_matrix.size() * sizeof(int32_t)
               + 2 * ratio_cells * sizeof(double);
    }
};

using TStartEntry = std::shared_ptr<const SStartEntry>;

}  // namespace

struct TovinRedoStartStore {
    std::mutex                                lock;
    std::unordered_map<int64_t, TStartEntry> entries;
    size_t                                    bytes = 0;
    size_t                                    max_bytes = 0;
    // Past first_sight_bytes an entry comes in only when its profile is
    // made a second time: most profiles of a large database are met by one
    // query alone, and their entries held most of the memory unread.
    size_t                                    first_sight_bytes = 0;
    // The bytes of the entries found again: past first_sight_bytes the
    // store grows by no more than them.  Of the profiles made twice most
    // are not met a third time, and held unread they were most of a
    // search's memory beside the mapped files.
    size_t                                    found_again_bytes = 0;
    std::unordered_set<int64_t>               seen_once;
    // Caches of finished runs, taken by the next ones: their tables and
    // spare matrices would otherwise be made anew for every batch.
    std::vector<TovinRedoStartCache*>         spare_caches;
};

namespace {
// The store's share (one part in this many) open to profiles made once.
constexpr size_t kFirstSightShare = 64;
}  // namespace

TovinRedoStartStore* TovinRedoStartStoreNew(size_t max_bytes)
{
    TovinRedoStartStore* store = new (std::nothrow) TovinRedoStartStore;
    if (store) {
        store->max_bytes = max_bytes;
        store->first_sight_bytes = max_bytes / kFirstSightShare;
    }
    return store;
}


namespace {

TStartEntry s_StoreFind(TovinRedoStartStore* store, int64_t key)
{
    if (!store)
        return nullptr;
    std::lock_guard<std::mutex> guard(store->lock);
    const auto found = store->entries.find(key);
    if (found != store->entries.end() && !found->second->found_again) {
        found->second->found_again = true;
        store->found_again_bytes += found->second->Bytes();
    }
    return found == store->entries.end() ? nullptr : found->second;
}

/// Keeps `entry` under `key` while the store has room; the entries made
/// first stay, so that a run that walks the profiles over and over still
/// finds the same ones.
void s_StoreKeep(TovinRedoStartStore* store, int64_t key, const TStartEntry& entry)
{
    if (!store)
        return;
    const size_t bytes = entry->Bytes();
    std::lock_guard<std::mutex> guard(store->lock);
    const auto found = store->entries.find(key);
    const bool held = found != store->entries.end();
    const size_t replaced = held ? found->second->Bytes() : 0;
    if (store->bytes - replaced + bytes > store->max_bytes)
        return;
    if (!held && store->bytes + bytes > store->first_sight_bytes) {
        try {
            if (store->seen_once.insert(key).second)
                return;  // kept if it is made again
        } catch (const std::bad_alloc&) {
            return;
        }
        if (store->bytes + bytes > store->first_sight_bytes + store->found_again_bytes)
            return;  // still seen once: kept if made again when there is room
        store->seen_once.erase(key);
    }
    try {
        if (held)
            found->second = entry;
        else
            store->entries.emplace(key, entry);
    } catch (const std::bad_alloc&) {
        return;
    }
    store->bytes = store->bytes - replaced + bytes;
}

}  // namespace

struct TovinRedoStartCache {
    // The entry of the last profile, and the store behind it.
    int64_t              key = 0;
    TStartEntry          entry;
    TovinRedoStartStore* store = nullptr;
    // The matrix's standard ratios and the standard probabilities, read
    // once for all the profiles.
    std::string                tables_matrix;
    _PSIMatrixFrequencyRatios* std_ratios = nullptr;
    double*                    std_probs = nullptr;
    std::vector<double>        std_logs;  // of std_ratios, as the start ratios' logs
    // The last call's score block, workspace and PSSM storage, for the next.
    SWorkSpares                spares;
    // The last call's position-based matrix info, with room for
    // spare_info_rows rows: profile-sized tables zeroed anew for every pair
    // would cost more than the pair's rescoring.
    Tovin_MatrixInfo*          spare_info = nullptr;
    int32_t                    spare_info_rows = 0;
    // The entry whose rows the spare info holds, and the same for the info
    // taken by the call in progress: the lists come profile by profile, and
    // the next pair of the same profile need not copy them again.  Held, so
    // that no later entry takes its address.
    TStartEntry                spare_info_holds;
    Tovin_MatrixInfo*          taken_info = nullptr;
    TStartEntry                taken_holds;
    SRecordMemo                record_memo;

    TovinRedoStartCache() = default;
    TovinRedoStartCache(const TovinRedoStartCache&) = delete;
    TovinRedoStartCache& operator=(const TovinRedoStartCache&) = delete;
    ~TovinRedoStartCache()
    {
        Tovin_MatrixInfoFree(&spare_info);
        _PSIMatrixFrequencyRatiosFree(std_ratios);
        free(std_probs);
    }
};

TovinRedoStartStore* TovinRedoStartStoreFree(TovinRedoStartStore* store)
{
    if (store)
        for (TovinRedoStartCache* cache : store->spare_caches)
            delete cache;
    delete store;
    return nullptr;
}

TovinRedoStartCache* TovinRedoStartCacheNew(TovinRedoStartStore* store)
{
    if (store) {
        std::lock_guard<std::mutex> guard(store->lock);
        if (!store->spare_caches.empty()) {
            TovinRedoStartCache* cache = store->spare_caches.back();
            store->spare_caches.pop_back();
            return cache;
        }
    }
    TovinRedoStartCache* cache = new (std::nothrow) TovinRedoStartCache;
    if (cache)
        cache->store = store;
    return cache;
}

TovinRedoStartCache* TovinRedoStartCacheFree(TovinRedoStartCache* cache)
{
    if (!cache)
        return nullptr;
    // The last profile's entry is the store's to keep, not the next run's.
    cache->key = 0;
    cache->entry.reset();
    if (TovinRedoStartStore* store = cache->store) {
        enum { kSpareCachesMax = 64 };  // one for each thread searching at once
        std::lock_guard<std::mutex> guard(store->lock);
        if (store->spare_caches.size() < kSpareCachesMax) {
            try {
                store->spare_caches.push_back(cache);
                return nullptr;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    delete cache;
    return nullptr;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) static void s_WidenStartRowsAvx2(const int16_t* from,
                                                                 int32_t* const* to, int32_t rows)
{
    static_assert(kTovinCompoAlphsize == 28, "three groups of eight and one of four");
    for (int32_t i = 0; i < rows; ++i, from += kTovinCompoAlphsize) {
        int32_t* row = to[i];
        for (int j = 0; j < 24; j += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j),
                                _mm256_cvtepi16_epi32(_mm_loadu_si128(
                                    reinterpret_cast<const __m128i*>(from + j))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 24),
                         _mm_cvtepi16_epi32(_mm_loadl_epi64(
                             reinterpret_cast<const __m128i*>(from + 24))));
    }
}
#endif

bool Tovin_NarrowStartRow(const int32_t* from, int16_t* to, bool scalar_only)
{
#if defined(__SSE2__)
    static_assert(kTovinCompoAlphsize % 4 == 0, "whole groups of four");
    if (!scalar_only) {
        __m128i differ = _mm_setzero_si128();
        for (int j = 0; j < kTovinCompoAlphsize; j += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + j));
            const __m128i packed = _mm_packs_epi32(four, four);  // saturates what does not fit
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + j), packed);
            const __m128i back = _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
            differ = _mm_or_si128(differ, _mm_xor_si128(back, four));
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    bool fits = true;
    for (int j = 0; j < kTovinCompoAlphsize; ++j) {
        fits &= from[j] >= INT16_MIN && from[j] <= INT16_MAX;
        to[j] = static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(from[j], INT16_MIN),
                                                       INT16_MAX));
    }
    return fits;
}

void Tovin_WidenStartRows(const int16_t* from, int32_t* const* to, int32_t rows, bool scalar_only)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (!scalar_only && Tovin_CpuHasAvx2()) {
        s_WidenStartRowsAvx2(from, to, rows);
        return;
    }
#endif
    for (int32_t i = 0; i < rows; ++i, from += kTovinCompoAlphsize)
        for (int j = 0; j < kTovinCompoAlphsize; ++j)
            to[i][j] = from[j];
}

namespace {

bool s_StandardTables(TovinRedoStartCache* cache, const char* matrix_name);

/// The start matrix of `key` (whose profile is `query`) and its ratios from
/// the cache or its store, with the score block left as making it would
/// have left it; false when neither holds it.
bool s_StartFromCache(TovinRedoStartCache* cache, int64_t key, const SStartState& before,
                      const TOVIN_SequenceBlk* query, Tovin_MatrixInfo* info,
                      TovinScoreBlk* sbp)
{
    if (!cache)
        return false;
    if (!cache->entry || cache->key != key || !(cache->entry->before == before)) {
        TStartEntry stored = s_StoreFind(cache->store, key);
        if (!stored || !(stored->before == before))
            return false;
        cache->key = key;
        cache->entry = std::move(stored);
    }
    const SStartEntry& e = *cache->entry;
    if (e.own_columns_only && !s_StandardTables(cache, before.matrix_name.c_str()))
        return false;
    if (!e.psi_after.Restore(sbp->karlin_psi) || !e.gap_psi_after.Restore(sbp->karlin_gap_psi))
        return false;
    // Rows past the profile's keep zero ratios, whose logs are never read.
    if (!info->start_log_ratios
        && !(info->start_log_ratios = Qmv_DenseMatrixNew(info->rows, info->cols)))
        return false;
    const bool held = info == cache->taken_info && cache->taken_holds == cache->entry;
    if (info == cache->taken_info)
        cache->taken_holds = cache->entry;
    const bool narrow = e.start_matrix_narrow != nullptr;
    if (narrow && !held)
        Tovin_WidenStartRows(e.start_matrix_narrow.get(), info->start_matrix, before.rows, false);
    for (int32_t i = 0; i < before.rows && !held && !narrow; ++i)
        memcpy(info->start_matrix[i], &e.start_matrix[size_t(i) * kTovinCompoAlphsize],
               kTovinCompoAlphsize * sizeof(int32_t));
    if (!held && e.own_columns_only) {
        // In locals: the row copies could alias what holds them.
        const uint8_t* const residues = query->sequence;
        const double* const std_logs = cache->std_logs.data();
        const double* const* const std_ratios = cache->std_ratios->ratios;
        const double* logs = e.start_log_ratios.get();
        const double* ratios = e.start_freq_ratios.get();
        double* const* const to_logs = info->start_log_ratios;
        double* const* const to_ratios = info->start_freq_ratios;
        for (int32_t i = 0; i < before.rows; ++i, logs += kOwnColumns, ratios += kOwnColumns) {
            const uint8_t r = residues[i];
            s_UnpackOwnColumns(logs, std_logs + size_t(r) * kTovinCompoAlphsize, to_logs[i]);
            s_UnpackOwnColumns(ratios, std_ratios[r], to_ratios[i]);
        }
    }
    for (int32_t i = 0; i < before.rows && !held && !e.own_columns_only; ++i) {
        const size_t at = size_t(i) * kTovinCompoAlphsize;
        memcpy(info->start_log_ratios[i], &e.start_log_ratios[at],
               kTovinCompoAlphsize * sizeof(double));
        memcpy(info->start_freq_ratios[i], &e.start_freq_ratios[at],
               kTovinCompoAlphsize * sizeof(double));
    }
    info->ungapped_lambda = e.ungapped_lambda;
    info->start_low = e.start_low;
    info->start_high = e.start_high;
    info->start_range_kept = 1;
    info->start_bins = nullptr;
    const bool same_rows = e.bins_rows == info->rows;
    if (same_rows)
        e.MakeLanes(info);
    const bool lanes = same_rows && !e.start_lane_groups.empty();
    info->start_lane_letters = lanes ? e.start_lane_letters.data() : nullptr;
    info->start_lane_groups = lanes ? e.start_lane_groups.data() : nullptr;
    return true;
}

/// The cache's standard tables, made when it has none or another matrix's;
/// false when memory runs out.
bool s_StandardTables(TovinRedoStartCache* cache, const char* matrix_name)
{
    if (cache->std_ratios && cache->std_probs && !cache->std_logs.empty()
        && cache->tables_matrix == matrix_name)
        return true;
    _PSIMatrixFrequencyRatiosFree(cache->std_ratios);
    free(cache->std_probs);
    cache->std_ratios = _PSIMatrixFrequencyRatiosNew(matrix_name);
    cache->std_probs = TOVIN_GetStandardAaProbabilities();
    cache->tables_matrix = matrix_name;
    if (!cache->std_ratios || !cache->std_probs)
        return false;
    try {
        cache->std_logs.assign(size_t(kTovinCompoAlphsize) * kTovinCompoAlphsize, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int r = 0; r < kTovinCompoAlphsize; ++r)
        for (int j = 0; j < kTovinCompoAlphsize; ++j) {
            const double x = cache->std_ratios->ratios[r][j];
            cache->std_logs[size_t(r) * kTovinCompoAlphsize + j] = x == 0.0 ? 0.0 : std::log(x);
        }
    return true;
}

/// A position-based matrix info of `rows` rows, as Tovin_MatrixInfoNew
/// makes it but for its first `written` rows, which the caller writes whole:
/// the cache's spare when it has room, else a new one with room for more.
Tovin_MatrixInfo* s_TakeMatrixInfo(TovinRedoStartCache* cache, int32_t rows, int32_t written)
{
    Tovin_MatrixInfo* info = nullptr;
    int32_t room = rows;
    if (cache)
        cache->taken_holds.reset();
    if (cache && cache->spare_info && cache->spare_info_rows >= rows) {
        info = cache->spare_info;
        room = cache->spare_info_rows;
        cache->spare_info = nullptr;
        cache->taken_holds = std::move(cache->spare_info_holds);
    } else {
        if (cache) {
            Tovin_MatrixInfoFree(&cache->spare_info);
            cache->spare_info_holds.reset();
            room = std::max(rows, cache->spare_info_rows);
        }
        info = Tovin_MatrixInfoNew(room, kTovinCompoAlphsize, 1);
        if (!info)
            return nullptr;
    }
    // The logs get the same room, or a later, longer profile would
    // overrun the ones made for a shorter one.
    if (!info->start_log_ratios
        && !(info->start_log_ratios = Qmv_DenseMatrixNew(room + 1, kTovinCompoAlphsize))) {
        Tovin_MatrixInfoFree(&info);
        return nullptr;
    }
    if (cache) {
        cache->spare_info_rows = room;
        cache->taken_info = info;
    }
    free(info->matrix_name);
    info->matrix_name = nullptr;
    info->deferred_rows = nullptr;
    info->start_bins = nullptr;
    info->start_lane_letters = nullptr;
    info->start_lane_groups = nullptr;
    info->rows = rows;
    info->ungapped_lambda = 0.0;
    info->start_low = info->start_high = 0;
    info->start_range_kept = 0;
    const size_t ints = kTovinCompoAlphsize * sizeof(int32_t);
    const size_t doubles = kTovinCompoAlphsize * sizeof(double);
    // Rows past `rows` are never read; a later take zeroes what it reads.
    for (int32_t i = std::max(0, written); i < rows; ++i) {
        memset(info->start_matrix[i], 0, ints);
        memset(info->start_freq_ratios[i], 0, doubles);
        memset(info->start_log_ratios[i], 0, doubles);
    }
    for (int j = 0; j < kTovinCompoAlphsize; ++j) {
        info->start_matrix[rows][j] = kTovinCompoScoreMin;
        info->start_freq_ratios[rows][j] = kTovinCompoScoreMin;
    }
    return info;
}

/// Zeroes the first `rows` rows of `info`'s tables, as a new info has them.
void s_ZeroMatrixRows(Tovin_MatrixInfo* info, int32_t rows)
{
    for (int32_t i = 0; i < rows; ++i) {
        memset(info->start_matrix[i], 0, kTovinCompoAlphsize * sizeof(int32_t));
        memset(info->start_freq_ratios[i], 0, kTovinCompoAlphsize * sizeof(double));
        if (info->start_log_ratios)
            memset(info->start_log_ratios[i], 0, kTovinCompoAlphsize * sizeof(double));
    }
}

/// The lambda that composition scaling measures the profile against: the
/// start matrix's own, under the distribution the scaling itself uses (every
/// row alike, the standard probabilities), so that a query of standard
/// composition keeps its scores.  The profile's rounded lambda at scale 1
/// differs by about 1%, enough to lift every capped pair's score.
int s_StartMatrixLambda(Tovin_MatrixInfo* info, const TovinScoreBlk* sbp, double factor,
                        const double* std_probs)
{
    const Tovin_KarlinBlk* psi = sbp->karlin_psi ? sbp->karlin_psi[0] : nullptr;
    const double rounded = (psi && psi->lambda > 0 ? psi->lambda : sbp->karlin_ideal->lambda)
                           / factor;
    double lambda = 0.0;
    Tovin_MatrixInfoKeepScoreRange(info);
    if (Tovin_StartMatrixLambda(&lambda, info, nullptr, std_probs, s_CalcLambda, rounded))
        return -1;
    // No positive lambda (a matrix without positive scores): the rounded one.
    info->ungapped_lambda = lambda > 0 ? lambda : rounded;
    return 0;
}

/// Whether every row of `info`'s ratios and logs is its own columns and
/// the cache's standard tables' others, of the row's residue in `query`.
bool s_OnlyOwnColumns(const TovinRedoStartCache* cache, const SStartState& before,
                      const TOVIN_SequenceBlk* query, const Tovin_MatrixInfo* info)
{
    if (!cache->std_ratios || cache->std_logs.empty() || cache->tables_matrix != before.matrix_name)
        return false;
    for (int32_t i = 0; i < before.rows; ++i) {
        const uint8_t r = query->sequence[i];
        if (r >= kTovinCompoAlphsize
            || !s_OthersAreMatrix(info->start_log_ratios[i],
                                  &cache->std_logs[size_t(r) * kTovinCompoAlphsize])
            || !s_OthersAreMatrix(info->start_freq_ratios[i], cache->std_ratios->ratios[r]))
            return false;
    }
    return true;
}

void s_StartToCache(TovinRedoStartCache* cache, int64_t key, const SStartState& before,
                    const TOVIN_SequenceBlk* query, const Tovin_MatrixInfo* info,
                    const TovinScoreBlk* sbp)
{
    if (!cache)
        return;
    cache->entry.reset();
    std::shared_ptr<SStartEntry> e;
    const bool own = s_OnlyOwnColumns(cache, before, query, info);
    try {
        e = std::make_shared<SStartEntry>();
        // Room only: each row is copied in once, not zeroed first.
        const size_t cells = size_t(before.rows) * kTovinCompoAlphsize;
        const size_t ratios = size_t(before.rows) * (own ? kOwnColumns : kTovinCompoAlphsize);
        e->start_matrix_narrow.reset(new int16_t[cells]);
        e->start_log_ratios.reset(new double[ratios]);
        e->start_freq_ratios.reset(new double[ratios]);
        e->ratio_cells = ratios;
        e->own_columns_only = own;
        e->before = before;
    } catch (const std::bad_alloc&) {
        return;  // the next list of the profile makes it again
    }
    // The conversion's quotients are the divisions a pair finding the entry
    // would make of the same frequencies: the info's ratios serve as they are.
    bool narrow = true;
    for (int32_t i = 0; i < before.rows; ++i)
        narrow &= Tovin_NarrowStartRow(info->start_matrix[i],
                                       &e->start_matrix_narrow[size_t(i) * kTovinCompoAlphsize],
                                       false);
    if (!narrow) {
        e->start_matrix_narrow.reset();
        try {
            e->start_matrix.resize(size_t(before.rows) * kTovinCompoAlphsize);
        } catch (const std::bad_alloc&) {
            return;
        }
        for (int32_t i = 0; i < before.rows; ++i)
            memcpy(&e->start_matrix[size_t(i) * kTovinCompoAlphsize], info->start_matrix[i],
                   kTovinCompoAlphsize * sizeof(int32_t));
    }
    // Each row written once into the sized tables, from locals: a store
    // through the tables could otherwise be taken to move the rows.
    double* logs = e->start_log_ratios.get();
    double* freq = e->start_freq_ratios.get();
    double* const* const from_logs = info->start_log_ratios;
    double* const* const from_freq = info->start_freq_ratios;
    if (own)
        for (int32_t i = 0; i < before.rows; ++i, logs += kOwnColumns, freq += kOwnColumns) {
            s_PackOwnColumns(from_logs[i], logs);
            s_PackOwnColumns(from_freq[i], freq);
        }
    else
        for (int32_t i = 0; i < before.rows;
             ++i, logs += kTovinCompoAlphsize, freq += kTovinCompoAlphsize) {
            memcpy(logs, from_logs[i], kTovinCompoAlphsize * sizeof(double));
            memcpy(freq, from_freq[i], kTovinCompoAlphsize * sizeof(double));
        }
    e->ungapped_lambda = info->ungapped_lambda;
    e->start_low = info->start_low;
    e->start_high = info->start_high;
    e->bins_rows = info->rows;
    e->psi_after = SKarlinSlot::Of(sbp->karlin_psi);
    e->gap_psi_after = SKarlinSlot::Of(sbp->karlin_gap_psi);
    cache->key = key;
    cache->entry = e;
    s_StoreKeep(cache->store, key, cache->entry);
}

struct SShared {
    ETovinProgramType               program;
    const TOVIN_SequenceBlk*        query;
    const TovinQueryInfo*           query_info;
    TOVIN_SequenceBlk*              subject;
    const TovinScoringParameters*   scoring;
    const TovinHitSavingParameters* hit_params;
    TovinHSPList**                  lists;
    int32_t                         num_lists;
    double                          factor;
    int32_t                         num_queries;
    int32_t                         frames_per_query;
    const uint8_t*                  gen_code_string;
    bool                            smith_waterman;
    std::atomic<int>                interrupt{0};
};

void s_SetInterrupt(SShared* shared)
{
#ifdef _OPENMP
#pragma omp critical(intrpt)
#endif
    shared->interrupt.store(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

bool s_Interrupted(SShared* shared)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return shared->interrupt.load(std::memory_order_seq_cst) != 0;
}

/// Identities and positives of every HSP against the subject's residues in
/// the traceback encoding; a translated subject is translated in the HSP's
/// frame.  `subject_length` is in bases for a translated subject.
void s_ComputeIdentities(const SShared* sh, TovinHSPList* list, const uint8_t* subject_seq,
                         int32_t subject_length, const uint8_t* gen_code_string)
{
    const TovinScoringOptions* score_options = sh->scoring->options;
    for (int32_t i = 0; i < list->hsp_count; ++i) {
        TovinHSP* hsp = list->hsps[i];
        const TovinContextInfo& ctx = sh->query_info->context_array[hsp->context];
        const uint8_t* q;
        if (sh->program == eProgTovinx && score_options && score_options->is_ooframe)
            q = sh->query->oof_sequence
                + sh->query_info->context_array[3 * (hsp->context / 3)].query_offset + 3;
        else if (sh->program == eProgTtovinn)
            q = sh->query->sequence + ctx.query_offset;
        else
            q = (sh->query->sequence_nomask ? sh->query->sequence_nomask : sh->query->sequence)
                + ctx.query_offset;
        const uint8_t* s = subject_seq;
        uint8_t* translation = nullptr;
        if (sh->program == eProgTtovinn) {
            int32_t length = 0;
            if (!gen_code_string
                || Tovin_GetPartialTranslation(subject_seq, subject_length, hsp->subject.frame,
                                               gen_code_string, &translation, &length, nullptr))
                continue;
            s = translation + 1;
        }
        int32_t align_length = 0;
        Tovin_HSPGetNumIdentitiesAndPositives(q, s, hsp, score_options, &align_length, nullptr);
        free(translation);
    }
}

/// The rescoring of one HSP list; returns nonzero on a failure that stops
/// the loop.
int s_RescoreList(SShared* sh, SThreadWork* w, TovinHSPList* list, const TovinSeqSrc* seq_src)
{
    const int32_t frames = sh->frames_per_query;
    const bool with_source = seq_src != nullptr;
    double pvalue = -1.0;
    if (TovinCompo_EarlyTermination(list->best_evalue, w->heaps, sh->num_queries)) {
        if (!with_source)
            s_SetInterrupt(sh);
        return 1;  // the list is freed by the caller
    }
    const int32_t first_context = list->query_index * frames;
    TovinCompo_Subject subject{};
    TovinCompo_SubjectSource* source = nullptr;
    if (!with_source) {
        subject.length = sh->subject->length;
        subject.index = -1;
        subject.local_data = sh->subject;
    } else {
        if (TovinSeqSrcGetSupportsPartialFetching(w->seq_src))
            TOVIN_SetupPartialFetching(sh->program, w->seq_src,
                                       const_cast<const TovinHSPList**>(&list), 1);
        source = static_cast<TovinCompo_SubjectSource*>(calloc(1, sizeof *source));
        if (!source)
            return -1;
        source->program = sh->program;
        source->seq_src = w->seq_src;
        source->seq_arg.ordinal_id = list->oid;
        source->seq_arg.residue_encoding =
            sh->program == eProgTtovinn ? eTovinEncodingVorn4na : eTovinEncodingProtein;
        subject.index = list->oid;
        subject.local_data = source;
        if (TovinSeqSrcGetSequence(w->seq_src, &source->seq_arg) < 0 || !source->seq_arg.seq_blk
            || source->seq_arg.seq_blk->length <= 0) {
            // An unreachable or empty subject is dropped without error.
            subject.length = 0;
            s_SubjectRelease(&subject);
            return 1;
        }
        subject.length = source->seq_arg.seq_blk->length;
        if (sh->program == eProgTtovinn && !source->seq_arg.seq_blk->gen_code_string)
            source->seq_arg.seq_blk->gen_code_string = sh->gen_code_string;
    }

    int status = 0;
    for (int32_t f = 0; f < frames; ++f) {
        w->incoming_count[f] = 0;
        w->incoming[f] = nullptr;
    }
    std::vector<TovinCompo_Alignment*> tails(frames, nullptr);
    for (int32_t i = 0; i < list->hsp_count && !status; ++i) {
        TovinHSP* hsp = list->hsps[i];
        const int32_t f = hsp->context - first_context;
        if (f < 0 || f >= frames)
            continue;
        TovinCompo_Alignment* a = TovinCompo_AlignmentNew(
            static_cast<int>(hsp->score * sh->factor), eTovinRuleNone, hsp->query.offset,
            hsp->query.end, hsp->context, hsp->subject.offset, hsp->subject.end,
            hsp->subject.frame, hsp);
        if (!a) {
            status = -1;
            break;
        }
        if (tails[f])
            tails[f]->next = a;
        else
            w->incoming[f] = a;
        tails[f] = a;
        ++w->incoming_count[f];
    }

    TovinHSPList* out = status ? nullptr : Tovin_HSPListNew(0);
    if (!status && !out)
        status = -1;
    const Tovin_KarlinBlk* last_kbp = nullptr;
    for (int32_t f = 0; f < frames && !status; ++f) {
        if (!w->incoming[f])
            continue;
        const Tovin_KarlinBlk* kbp = w->sbp->karlin_gapped[first_context + f];
        if (!kbp) {
            status = -1;
            break;
        }
        last_kbp = kbp;
        double lambda_ratio = 1.0;
        if (sh->smith_waterman)
            status = Tovin_RedoOneMatchSmithWaterman(
                w->redone, w->redo_params, w->incoming[f], w->incoming_count[f], kbp->lambda,
                kbp->log_k, &subject, w->query_records, w->num_contexts, w->matrix,
                kTovinCompoAlphsize, w->workspace, &w->forbidden, w->heaps, &pvalue,
                w->composition_test_index, &lambda_ratio);
        else
            status = Tovin_RedoOneMatch(w->redone, w->redo_params, w->incoming[f],
                                        w->incoming_count[f], kbp->lambda, &subject, -1,
                                        w->query_records, w->num_contexts, w->matrix,
                                        kTovinCompoAlphsize, w->workspace, &pvalue,
                                        w->composition_test_index, &lambda_ratio);
        if (status)
            break;
        const int32_t c = first_context + f;
        for (TovinCompo_Alignment* a = w->redone[c]; a && !status; a = a->next) {
            int16_t qframe = static_cast<int16_t>(f);
            if (sh->program == eProgTovinx)
                qframe = static_cast<int16_t>(f < 3 ? f + 1 : 2 - f);
            GapEditScript* script = static_cast<GapEditScript*>(a->context);
            TovinHSP* hsp = nullptr;
            if (Tovin_HSPInit(a->query_start, a->query_end, a->match_start, a->match_end,
                              a->query_start, a->match_start, c, qframe,
                              static_cast<int16_t>(a->frame), a->score, &script, &hsp)) {
                status = -1;
                break;
            }
            a->context = nullptr;  // the HSP owns the edit script now
            hsp->comp_adjustment_method =
                a->matrix_adjust_rule == eTovinRuleNone
                    ? 0
                    : a->matrix_adjust_rule == eTovinRuleScaleOldMatrix ? 1 : 2;
            hsp->num_ident = 0;
            if (Tovin_HSPListSaveHSP(out, hsp)) {
                status = -1;
                break;
            }
        }
        TovinCompo_AlignmentsFree(&w->redone[c], s_FreeEditScript);
        TovinCompo_AlignmentsFree(&w->incoming[f], nullptr);
    }
    if (!status) {
        out->oid = list->oid;
        out->query_index = list->query_index;
        Tovin_HSPListSortByScore(out);
        if (out->hsp_count > 1)
            s_RemoveContained(out);
        const int32_t subject_length = s_GetSubjectLength(subject.length, sh->program);
        if (sh->hit_params->do_sum_stats)
            status = TOVIN_LinkHsps(sh->program, out, sh->query_info, subject_length, w->sbp,
                                    sh->hit_params->link_hsp_params, true);
        else
            status = Tovin_HSPListGetEvalues(sh->program, sh->query_info, subject_length, out,
                                             true, false, w->sbp, 0.0, 1.0);
    }
    if (!status && (sh->program == eProgTovinp || sh->program == eProgTovinx) && pvalue >= 0.0
        && pvalue <= 1.0) {
        // Each HSP's own context: the query's length and search space.
        out->best_evalue = DBL_MAX;
        const int32_t subject_length = s_GetSubjectLength(subject.length, sh->program);
        for (int32_t i = 0; i < out->hsp_count; ++i) {
            TovinHSP* hsp = out->hsps[i];
            const TovinContextInfo& ctx = sh->query_info->context_array[hsp->context];
            const double s_len = std::max(1, subject_length - ctx.length_adjustment);
            const double q_len = std::max(1, ctx.context_length - ctx.length_adjustment);
            const double r = s_len / (static_cast<double>(ctx.eff_searchsp) / q_len);
            const double p = TOVIN_KarlinEtoP(hsp->evalue * r);
            hsp->evalue = TOVIN_KarlinPtoE(Tovin_Overall_P_Value(pvalue, p)) / r;
            out->best_evalue = std::min(out->best_evalue, hsp->evalue);
        }
    }
    if (!status) {
        Tovin_HSPListReapByEvalue(out, sh->hit_params->options);
        const double best_evalue = out->hsp_count ? out->best_evalue : DBL_MAX;
        const int32_t best_score = out->hsp_count ? out->hsps[0]->score : 0;
        if (out->hsp_count) {
            // The best e-value after the reaping.
            double best = DBL_MAX;
            for (int32_t i = 0; i < out->hsp_count; ++i)
                best = std::min(best, out->hsps[i]->evalue);
            out->best_evalue = best;
        }
        if (sh->hit_params->options->expect_value >= best_evalue) {
            for (int32_t i = 0; i < out->hsp_count; ++i) {
                TovinHSP* hsp = out->hsps[i];
                hsp->score = static_cast<int32_t>(TOVIN_Nint(hsp->score / sh->factor));
                if (last_kbp)
                    hsp->bit_score =
                        (hsp->score * last_kbp->lambda * sh->factor - last_kbp->log_k) / M_LN2;
            }
            const TOVIN_SequenceBlk* blk = with_source ? source->seq_arg.seq_blk : sh->subject;
            s_ComputeIdentities(sh, out, blk->sequence, subject.length, blk->gen_code_string);
            if (with_source) {
                TovinCompo_Heap* heap = &w->heaps[list->query_index];
                if (TovinCompo_HeapWouldInsert(heap, out->best_evalue, best_score, list->oid)) {
                    void* discarded = nullptr;
                    if (TovinCompo_HeapInsert(heap, out, out->best_evalue, best_score,
                                              list->oid, &discarded)) {
                        status = -1;
                    } else {
                        out = nullptr;
                        Tovin_HSPListFree(static_cast<TovinHSPList*>(discarded));
                    }
                }
            }
        }
        if (!with_source && !status && out) {
            const int32_t oid = list->oid;
            Tovin_HSPListSwap(list, out);
            list->oid = oid;
        }
    }
    Tovin_HSPListFree(out);
    s_SubjectRelease(&subject);
    for (int32_t f = 0; f < frames; ++f)
        TovinCompo_AlignmentsFree(&w->incoming[f], nullptr);
    if (status) {
        for (int32_t c = 0; c < w->num_contexts; ++c)
            TovinCompo_AlignmentsFree(&w->redone[c], s_FreeEditScript);
        s_SetInterrupt(sh);
    } else if (!with_source) {
        s_SetInterrupt(sh);  // the only list
    }
    return status ? (status < 0 ? status : -status) : 0;
}

/// The rescoring; `cache` (may be null) keeps the start matrix of `key`,
/// made from the profile alone when `profile_alone`.
int16_t s_RedoAlignmentCore(ETovinProgramType program, uint32_t num_threads,
                            TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
                            TovinScoreBlk* sbp, TOVIN_SequenceBlk* subject,
                            const TovinSeqSrc* seq_src, int32_t gen_code,
                            TovinHSPList* this_match, TovinHSPStream* hsp_stream,
                            TovinScoringParameters* scoring_params,
                            const TovinExtensionParameters* ext_params,
                            const TovinHitSavingParameters* hit_params,
                            const ZEVOvezoOptions* psi_options, TovinHSPResults* results,
                            TovinRedoStartCache* cache, int64_t key, bool profile_alone,
                            FTovinProfileRatios ratios = nullptr,
                            void* ratios_context = nullptr)
{
    if (!query || !query_info || !sbp || !scoring_params || !ext_params || !ext_params->options
        || !hit_params || !hit_params->options || (!seq_src && (!subject || !this_match)))
        return -1;
    const TovinExtensionOptions* ext_options = ext_params->options;
    const int mode = ext_options->composition_based_stats;
    const bool smith_waterman = ext_options->eTbackExt == eTbackSmithWaterman;
    const int32_t hitlist_size = hit_params->options->hitlist_size;
    const bool position_based = sbp->pssm != nullptr;
    const char* matrix_name =
        scoring_params->options && scoring_params->options->matrix
            ? scoring_params->options->matrix
            : sbp->name;
    if (!matrix_name)
        return -1;
    const bool blosum62_20 = strcasecmp(matrix_name, kBlosum62_20) == 0;
    if (blosum62_20 && mode == 0)
        return -1;
    int working_mode = mode;
    if (position_based && mode > 1)
        working_mode = 1;
    else if (mode > 1 && !Tovin_FrequencyDataIsAvailable(matrix_name))
        return -1;
    const double inclusion = psi_options ? psi_options->inclusion_ethresh : kDefaultInclusionEvalue;
    const int32_t num_contexts = query_info->last_context + 1;
    const int32_t query_length = position_based ? static_cast<int32_t>(query->length) : 0;
    const int32_t frames = program == eProgTovinx ? 6 : 1;
    const int32_t num_queries = query_info->query_count;
    if (num_contexts <= 0 || sbp->number_of_contexts < num_contexts
        || (position_based && query_length <= 0))
        return -1;

    // The rescoring writes only the threads' copies of the scores: the
    // search's own are not saved and restored for every pair.
    const int saved_mode = 0;
    TovinCompo_SavedSearch* saved = nullptr;
    if (cache && saved_mode == 0 && cache->spares.saved
        && cache->spares.saved->num_contexts == num_contexts)
        std::swap(saved, cache->spares.saved);
    if (!saved)
        saved = s_SavedSearchNew(query_length, num_contexts, saved_mode, position_based);
    if (!saved || s_SaveInitialSearch(saved, sbp, scoring_params, query_length, saved_mode,
                                      position_based)) {
        s_SavedSearchFree(saved);
        return -1;
    }
    const double factor = working_mode == 0 ? 1.0 : blosum62_20 ? kLocalScale / 10 : kLocalScale;
    for (int32_t c = 0; c < num_contexts; ++c) {
        Tovin_KarlinBlk* kbp = sbp->karlin_gapped[c];
        if (!kbp)
            continue;
        kbp->lambda /= factor;
        kbp->log_k = log(kbp->k);
    }
    scoring_params->gap_open = static_cast<int>(TOVIN_Nint(saved->gap_open * factor));
    scoring_params->gap_extend = static_cast<int>(TOVIN_Nint(saved->gap_extend * factor));
    scoring_params->scale_factor = factor;

    int16_t status = 0;
    const int32_t max_subject = seq_src ? TovinSeqSrcGetMaxSeqLen(seq_src) : subject->length;
    const uint8_t* gen_code_string =
        Tovin_SubjectIsTranslated(program) ? Tovin_GenCodeOrStandard(gen_code) : nullptr;

    const uint32_t threads = std::max<uint32_t>(1, num_threads);
    // One thread's work and one list need no vector.
    SThreadWork* one_work = nullptr;
    std::vector<SThreadWork*> more_work(threads > 1 ? threads : 0, nullptr);
    SThreadWork** const work = threads > 1 ? more_work.data() : &one_work;
    // The X-drop passes make the PSSM's rows as they read them.
    const bool deferred_copy = position_based && !smith_waterman;
    // Smallest gapped lambda over the contexts, for the X-drop in bits.
    double min_lambda = DBL_MAX;
    for (int32_t c = 0; c < num_contexts; ++c)
        if (sbp->karlin_gapped[c] && sbp->karlin_gapped[c]->lambda > 0)
            min_lambda = std::min(min_lambda, sbp->karlin_gapped[c]->lambda);
    for (uint32_t t = 0; t < threads && !status; ++t) {
        // Thread 0 takes the last call's cleared work when it has the shape.
        SThreadWork* w = nullptr;
        if (cache && t == 0 && cache->spares.work) {
            std::swap(w, cache->spares.work);
            if (w->num_contexts != num_contexts || w->num_frames != frames
                || w->num_heaps != num_queries) {
                s_ThreadWorkFree(w);
                w = nullptr;
            }
        }
        if (!w) {
            w = new SThreadWork;
            w->num_contexts = num_contexts;
            w->num_frames = frames;
            w->num_heaps = num_queries;
        }
        work[t] = w;
        if (seq_src && !(w->seq_src = TovinSeqSrcCopy(seq_src))) {
            status = -1;
            break;
        }
        TovinScoreBlk* spare_sbp = nullptr;
        TovinGapAlignStruct* spare_ga = nullptr;
        if (cache && t == 0) {
            w->pssm_copy.TakeStorage(cache->spares.pssm);
            std::swap(spare_sbp, cache->spares.sbp);
            std::swap(spare_ga, cache->spares.gap_align);
        }
        w->sbp = s_ScoreBlkCopy(sbp, query_length, num_contexts, &w->pssm_copy, spare_sbp,
                                !deferred_copy);
        if (w->sbp && spare_ga && s_GapAlignReuse(spare_ga, ext_params, w->sbp))
            std::swap(w->gap_align, spare_ga);
        TOVIN_GapAlignStructFree(spare_ga);
        if (!w->sbp
            || (!w->gap_align
                && TOVIN_GapAlignStructNew(scoring_params, ext_params, std::max(1, max_subject),
                                           w->sbp, &w->gap_align))) {
            status = -1;
            break;
        }
        if (!w->heaps)
            w->heaps = static_cast<TovinCompo_Heap*>(calloc(num_queries, sizeof(TovinCompo_Heap)));
        if (!w->redone)
            w->redone = static_cast<TovinCompo_Alignment**>(
                calloc(num_contexts, sizeof(TovinCompo_Alignment*)));
        if (!w->incoming)
            w->incoming = static_cast<TovinCompo_Alignment**>(
                calloc(frames, sizeof(TovinCompo_Alignment*)));
        if (!w->incoming_count)
            w->incoming_count = static_cast<int32_t*>(calloc(frames, sizeof(int32_t)));
        if (!w->heaps || !w->redone || !w->incoming || !w->incoming_count) {
            status = -1;
            break;
        }
        for (int32_t q = 0; q < num_queries; ++q)
            if (TovinCompo_HeapInitialize(&w->heaps[q], hitlist_size, inclusion)) {
                status = -1;
                break;
            }
        if (status
            || s_FillQueryRecords(w, program, query, query_info,
                                  cache ? &cache->record_memo : nullptr)) {
            status = -1;
            break;
        }
        if (working_mode > 1 && !position_based) {
            if (!(w->workspace = Tovin_CompositionWorkspaceNew())
                || Tovin_CompositionWorkspaceInit(w->workspace, matrix_name)) {
                status = -1;
                break;
            }
        }
        if (smith_waterman) {
            if (Tovin_ForbiddenRangesInitialize(&w->forbidden,
                                                std::max<int>(1, query_info->max_length))) {
                status = -1;
                break;
            }
            w->has_forbidden = true;
        }
        w->gap_context.scoring_params = scoring_params;
        w->gap_context.gap_align = w->gap_align;
        w->gap_context.sbp = w->sbp;
        w->gap_context.local_scaling_factor = factor;
        w->gap_context.program = program;

        double near_identical_cutoff = 0.0;
        for (int32_t c = query_info->first_context; c <= query_info->last_context; ++c)
            if (query_info->context_array[c].is_valid) {
                const Tovin_KarlinBlk* kbp = w->sbp->karlin_gapped[c];
                if (kbp && kbp->lambda > 0)
                    near_identical_cutoff = kNearIdenticalBits * M_LN2 / kbp->lambda;
                break;
            }
        // The extension's X-drop is at the caller's scale (a profile
        // database's 100): unscaled first, or it spans three times the bits
        // at the rescoring's 32.
        int x_drop = static_cast<int>(ext_params->gap_x_dropoff_final
                                      / std::max(1.0, saved->scale_factor));
        if (min_lambda < DBL_MAX)
            x_drop = std::max(x_drop, static_cast<int>(ext_options->gap_x_dropoff_final * M_LN2
                                                       / min_lambda));
        w->gap_align->x_drop = x_drop;
        const int cutoff_s =
            hit_params->do_sum_stats ? static_cast<int>(hit_params->cutoff_score_min * factor) : 1;

        const int32_t rows = position_based ? static_cast<int32_t>(query_info->max_length)
                                            : kTovinCompoAlphsize;
        const int32_t start_rows = std::min(rows, query_length);
        Tovin_MatrixInfo* info =
            position_based ? s_TakeMatrixInfo(t == 0 ? cache : nullptr, rows, start_rows)
                           : Tovin_MatrixInfoNew(rows, kTovinCompoAlphsize, position_based);
        if (!info || !(info->matrix_name = strdup(matrix_name))) {
            Tovin_MatrixInfoFree(&info);
            status = -1;
            break;
        }
        if (position_based) {
            // A profile search's block holds the ungapped statistics of the
            // batch's first user query, which the scaling takes for its
            // first guess of lambda: a pair's start matrix then hung on the
            // queries that shared its batch.  The matrix's ideal statistics
            // make it the profile's alone, the same in every batch.
            if (profile_alone && w->sbp->karlin_psi && w->sbp->karlin_psi[0]
                && w->sbp->karlin_ideal)
                *w->sbp->karlin_psi[0] = *w->sbp->karlin_ideal;
            // The scaling's K of the position-based blocks is the dearest part
            // of a start matrix; it is made only for a search that reads
            // those blocks (not a profile search, whose blocks are the
            // standard ones).
            const bool with_k =
                w->sbp->karlin_gapped == w->sbp->karlin_psi
                || w->sbp->karlin_gapped == w->sbp->karlin_gap_psi
                || w->sbp->karlin_ungapped == w->sbp->karlin_psi
                || w->sbp->karlin_ungapped == w->sbp->karlin_gap_psi;
            const SStartState before =
                s_StartState(matrix_name, factor, start_rows, with_k, w->sbp);
            if (!s_StartFromCache(cache, key, before, query, info, w->sbp)) {
                if (cache && info == cache->taken_info)
                    cache->taken_holds.reset();
                if (ratios && !ratios(ratios_context, key)) {
                    Tovin_MatrixInfoFree(&info);
                    status = -1;
                    break;
                }
                TovinRedoStartCache own_tables;
                TovinRedoStartCache* tables = cache ? cache : &own_tables;
                s_ZeroMatrixRows(info, start_rows);
                if (!s_StandardTables(tables, matrix_name)
                    || s_PositionBasedStartMatrix(info, w->sbp, query, start_rows, factor,
                                                  with_k, tables->std_ratios, tables->std_probs,
                                                  tables->std_logs.data())
                    || s_StartMatrixLambda(info, w->sbp, factor, tables->std_probs)) {
                    Tovin_MatrixInfoFree(&info);
                    status = -1;
                    break;
                }
                s_StartToCache(cache, key, before, query, info, w->sbp);
            }
        } else {
            _PSIMatrixFrequencyRatios* std_ratios = _PSIMatrixFrequencyRatiosNew(matrix_name);
            if (!std_ratios || !w->sbp->karlin_ideal) {
                _PSIMatrixFrequencyRatiosFree(std_ratios);
                Tovin_MatrixInfoFree(&info);
                status = -1;
                break;
            }
            info->ungapped_lambda = w->sbp->karlin_ideal->lambda / factor;
            for (int i = 0; i < kTovinCompoAlphsize; ++i)
                memcpy(info->start_freq_ratios[i], std_ratios->ratios[i],
                       kTovinCompoAlphsize * sizeof(double));
            _PSIMatrixFrequencyRatiosFree(std_ratios);
            if (Tovin_Int4MatrixFromFreq(info->start_matrix, kTovinCompoAlphsize,
                                         info->start_freq_ratios, info->ungapped_lambda)) {
                Tovin_MatrixInfoFree(&info);
                status = -1;
                break;
            }
        }
        TovinCompo_GapParams* gp =
            static_cast<TovinCompo_GapParams*>(calloc(1, sizeof(TovinCompo_GapParams)));
        if (!gp) {
            Tovin_MatrixInfoFree(&info);
            status = -1;
            break;
        }
        gp->gap_open = scoring_params->gap_open;
        gp->gap_extend = scoring_params->gap_extend;
        gp->x_dropoff = x_drop;
        gp->context = &w->gap_context;
        w->redo_params = Tovin_RedoAlignParamsNew(
            &info, &gp, mode, position_based, program == eProgTovinx,
            program == eProgTtovinn || program == eProgRpsTtovinn,
            static_cast<int>(query_info->max_length), cutoff_s,
            hit_params->options->expect_value, hit_params->do_sum_stats, &kTovinCompoCallbacks,
            near_identical_cutoff);
        if (!w->redo_params) {
            status = -1;
            break;
        }
        w->matrix = position_based ? w->sbp->pssm->matrix->scores : w->sbp->score_matrix->scores;
        if (deferred_copy) {
            // The X-drop passes read the rows their bands reach; the
            // Smith-Waterman pass reads them all.  The caller's rows are
            // copied only where read before a rescaling, which makes its
            // own: a pair rescaled before its first alignment copies none.
            Tovin_DeferredRowsCopy(&w->deferred, w->matrix,
                                   const_cast<const int32_t* const*>(sbp->pssm->matrix->scores),
                                   query_length);
            w->redo_params->matrix_info->deferred_rows = &w->deferred;
            w->gap_align->deferred_rows = &w->deferred;
        }
        w->composition_test_index = ext_options->unified_p;
    }

    // The lists to rescore, in stream order.
    std::vector<TovinHSPList*> lists;
    TovinHSPList* one_list = nullptr;
    if (!status) {
        if (hsp_stream) {
            TovinHSPList* l = nullptr;
            while (TovinHSPStreamRead(hsp_stream, &l) == kTovinHSPStreamSuccess)
                if (l)
                    lists.push_back(l);
        } else if (this_match) {
            one_list = this_match;
        }
    }

    SShared sh;
    sh.program = program;
    sh.query = query;
    sh.query_info = query_info;
    sh.subject = subject;
    sh.scoring = scoring_params;
    sh.hit_params = hit_params;
    sh.lists = one_list ? &one_list : lists.data();
    sh.num_lists = one_list ? 1 : static_cast<int32_t>(lists.size());
    sh.factor = factor;
    sh.num_queries = num_queries;
    sh.frames_per_query = frames;
    sh.gen_code_string = gen_code_string;
    sh.smith_waterman = smith_waterman;

    if (!status) {
        const auto rescore = [&](uint32_t t, uint32_t nt) {
            // A contiguous block of lists per thread, in list order.
            const int32_t n = sh.num_lists;
            const int32_t base = n / static_cast<int32_t>(nt), extra = n % static_cast<int32_t>(nt);
            const int32_t ti = static_cast<int32_t>(t);
            const int32_t begin = ti * base + std::min(ti, extra);
            const int32_t end = begin + base + (ti < extra ? 1 : 0);
            SThreadWork* w = work[t];
            for (int32_t i = begin; i < end; ++i) {
                TovinHSPList* list = sh.lists[i];
                if (s_Interrupted(&sh))
                    break;
                if (!list->hsps || list->hsp_count == 0) {
                    if (!seq_src)
                        s_SetInterrupt(&sh);
                    continue;
                }
                const int r = s_RescoreList(&sh, w, list, seq_src);
                if (r < 0) {
                    w->status = static_cast<int16_t>(r);
                    break;
                }
                if (r > 0 && seq_src) {
                    // Skipped: it can reach no heap, or its subject is gone.
                    sh.lists[i] = Tovin_HSPListFree(list);
                }
            }
        };
        // One thread, as for every pair of a profile search, starts no team:
        // a team's set-up is dearer than a short list's rescoring.
        if (threads == 1) {
            rescore(0, 1);
        } else {
#ifdef _OPENMP
#pragma omp parallel num_threads(threads)
            rescore(static_cast<uint32_t>(omp_get_thread_num()),
                    static_cast<uint32_t>(omp_get_num_threads()));
#else
            rescore(0, 1);
#endif
        }
        for (uint32_t t = 0; t < threads; ++t)
            if (work[t] && work[t]->status)
                status = work[t]->status;
    }

    if (seq_src) {
        // Every list read from the stream that is still here was rescored
        // into a new one or dropped.
        for (int32_t i = 0; i < sh.num_lists; ++i)
            Tovin_HSPListFree(sh.lists[i]);
    }
    if (!status && seq_src && results) {
        for (uint32_t t = 0; t < threads; ++t) {
            SThreadWork* w = work[t];
            for (int32_t q = 0; q < num_queries && !status; ++q) {
                // Worst first out of the heap: reversed afterwards.
                std::vector<TovinHSPList*> kept;
                while (void* l = TovinCompo_HeapPop(&w->heaps[q]))
                    kept.push_back(static_cast<TovinHSPList*>(l));
                for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
                    if (!status && Tovin_HSPResultsInsertHSPList(results, *it, hitlist_size) == 0)
                        continue;
                    Tovin_HSPListFree(*it);
                    status = -1;
                }
            }
        }
    }
    if (hsp_stream)
        TovinHSPStreamTBackClose(hsp_stream, results);

    if (cache && position_based && work[0] && work[0]->redo_params
        && work[0]->redo_params->matrix_info && !cache->spare_info) {
        cache->spare_info = work[0]->redo_params->matrix_info;
        cache->spare_info->deferred_rows = nullptr;
        if (cache->spare_info == cache->taken_info)
            cache->spare_info_holds = std::move(cache->taken_holds);
        work[0]->redo_params->matrix_info = nullptr;
    }
    if (cache) {
        cache->taken_info = nullptr;
        cache->taken_holds.reset();
    }
    for (uint32_t t = 0; t < threads; ++t) {
        if (cache && t == 0 && work[0] && !cache->spares.work) {
            s_ThreadWorkClear(work[0], &cache->spares);
            cache->spares.work = work[0];
        } else {
            s_ThreadWorkFree(work[t], cache && t == 0 ? &cache->spares : nullptr);
        }
    }
    s_RestoreSearch(sbp, scoring_params, saved, query_length, saved_mode, position_based);
    if (cache && saved_mode == 0 && !cache->spares.saved)
        cache->spares.saved = saved;
    else
        s_SavedSearchFree(saved);
    return status ? -1 : 0;
}

}  // namespace

int16_t Tovin_RedoAlignmentCore_MT(ETovinProgramType program, uint32_t num_threads,
                                   TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
                                   TovinScoreBlk* sbp, TOVIN_SequenceBlk* subject,
                                   const TovinSeqSrc* seq_src, int32_t gen_code,
                                   TovinHSPList* this_match, TovinHSPStream* hsp_stream,
                                   TovinScoringParameters* scoring_params,
                                   const TovinExtensionParameters* ext_params,
                                   const TovinHitSavingParameters* hit_params,
                                   const ZEVOvezoOptions* psi_options, TovinHSPResults* results)
{
    // The threads' start matrices are one: made by the first, copied by the
    // others.
    TovinRedoStartCache cache;
    return s_RedoAlignmentCore(program, num_threads, query, query_info, sbp, subject, seq_src,
                               gen_code, this_match, hsp_stream, scoring_params, ext_params,
                               hit_params, psi_options, results, &cache, 0, false);
}

int16_t Tovin_RedoAlignmentCoreCached(
    ETovinProgramType program, TOVIN_SequenceBlk* query, const TovinQueryInfo* query_info,
    TovinScoreBlk* sbp, TOVIN_SequenceBlk* subject, TovinHSPList* this_match,
    TovinScoringParameters* scoring_params, const TovinExtensionParameters* ext_params,
    const TovinHitSavingParameters* hit_params, const ZEVOvezoOptions* psi_options,
    TovinRedoStartCache* cache, int64_t key, FTovinProfileRatios ratios, void* ratios_context)
{
    return s_RedoAlignmentCore(program, 1, query, query_info, sbp, subject, nullptr, 0,
                               this_match, nullptr, scoring_params, ext_params, hit_params,
                               psi_options, nullptr, cache, key, true, ratios, ratios_context);
}

int16_t Tovin_RedoAlignmentCore(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                const TovinQueryInfo* query_info, TovinScoreBlk* sbp,
                                TOVIN_SequenceBlk* subject, const TovinSeqSrc* seq_src,
                                int32_t gen_code, TovinHSPList* this_match,
                                TovinHSPStream* hsp_stream, TovinScoringParameters* scoring_params,
                                const TovinExtensionParameters* ext_params,
                                const TovinHitSavingParameters* hit_params,
                                const ZEVOvezoOptions* psi_options, TovinHSPResults* results)
{
    return Tovin_RedoAlignmentCore_MT(program, 1, query, query_info, sbp, subject, seq_src,
                                      gen_code, this_match, hsp_stream, scoring_params,
                                      ext_params, hit_params, psi_options, results);
}

}  // namespace vorn
