/*
 * Wraps the engine's C-style set-up calls in two owning structs, so that a test can run a search
 * in a few steps. SQueryBatch packs the encoded queries into one sequence block plus a table of
 * contexts, and SSearch holds the options and what SetUp derives from them and the batch. The
 * order is SetUp, NewStream, Preliminary, then Traceback on the same stream. Pass the same batch
 * throughout, since the score block and lookup table are built from it. SetUp reports failure by
 * throwing, whereas the two search steps hand back the engine's status for the caller to check.
 */
#ifndef ALGO_TOVIN_CORE_TEST___SEARCH_FIXTURE__HPP
#define ALGO_TOVIN_CORE_TEST___SEARCH_FIXTURE__HPP

// Test tooling: the records a search driver builds around the engine (the
// concatenated queries, the options, the score block, the lookup table and
// the stream), for protein searches and the profile search.

#include "mem_seqsrc.hpp"

#include <algo/tovin/core/tovin_setup.hpp>
#include <algo/tovin/core/tovin_traceback.hpp>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace tovin_test {

/// The user's queries concatenated with sentinels between them.
struct SQueryBatch {
    TOVIN_SequenceBlk* blk = nullptr;
    TovinQueryInfo*    info = nullptr;

    // Query i becomes context i, so this layout fits only programs with one context per query.
    SQueryBatch(ETovinProgramType program, const std::vector<std::vector<uint8_t>>& queries)
    {
        // The buffer opens with a sentinel and gains another after each query, so neighbouring
        // queries share one zero byte.
        std::vector<uint8_t> buffer(1, 0);
        info = TovinQueryInfoNew(program, static_cast<int>(queries.size()));
        for (size_t i = 0; i < queries.size(); ++i) {
            // Offsets count from the byte after the leading sentinel, hence the minus one. Queries
            // of 3 and 5 residues get offsets 0 and 4: the buffer holds 1 byte before the first
            // and 5 before the second.
            info->context_array[i].query_offset = static_cast<int>(buffer.size()) - 1;
            info->context_array[i].context_length = static_cast<int>(queries[i].size());
            info->context_array[i].query_index = static_cast<int>(i);
            info->context_array[i].is_valid = true;
            // The explicit uint32_t is needed because size() yields a size_t, and std::max cannot
            // deduce one type from two.
            info->max_length = std::max<uint32_t>(info->max_length, queries[i].size());
            buffer.insert(buffer.end(), queries[i].begin(), queries[i].end());
            buffer.push_back(0);
        }
        // The block needs storage that outlives the local vector, so the bytes move to the heap.
        // The destructor releases only blk and info, never this pointer separately.
        uint8_t* own = static_cast<uint8_t*>(malloc(buffer.size()));
        memcpy(own, buffer.data(), buffer.size());
        // The length leaves out the two outer sentinels but counts the inner ones: for 3 and 5
        // residues the buffer has 11 bytes and the length is 9. A batch needs at least one query,
        // or the length would be negative.
        TovinSetUp_SeqBlkNew(own, static_cast<int>(buffer.size()) - 2, &blk, true);
    }
    ~SQueryBatch()
    {
        TovinSequenceBlkFree(blk);
        TovinQueryInfoFree(info);
    }
    // Both pointers are freed by the destructor, so a copy would free them twice.
    SQueryBatch(const SQueryBatch&) = delete;
    SQueryBatch& operator=(const SQueryBatch&) = delete;
};

/// Options with the program's defaults (no composition-based statistics),
/// the score block after set-up and the lookup table.
struct SSearch {
    ETovinProgramType             program;
    QuerySetUpOptions*            qsup = nullptr;
    TovinScoringOptions*          scoring = nullptr;
    LookupTableOptions*           lookup = nullptr;
    TovinInitialWordOptions*      word = nullptr;
    TovinExtensionOptions*        extension = nullptr;
    TovinHitSavingOptions*        hit_saving = nullptr;
    TovinEffectiveLengthsOptions* eff_lengths = nullptr;
    // This and the next three pointers stay null until SetUp fills them.
    TovinScoreBlk*                sbp = nullptr;
    TovinSeqLoc*                  segments = nullptr;
    TovinMaskLoc*                 mask = nullptr;
    LookupTableWrap*              wrap = nullptr;
    TovinDatabaseOptions          db{1};  // genetic code of translated subjects

    explicit SSearch(ETovinProgramType p) : program(p)
    {
        TovinQuerySetUpOptionsNew(&qsup);
        TovinScoringOptionsNew(p, &scoring);
        LookupTableOptionsNew(p, &lookup);
        TovinInitialWordOptionsNew(p, &word);
        TovinExtensionOptionsNew(p, &extension, true);
        TovinHitSavingOptionsNew(p, &hit_saving, true);
        TovinEffectiveLengthsOptionsNew(&eff_lengths);
        // Must follow TovinExtensionOptionsNew, which creates the struct. NewStream reads this
        // field again for the collector's parameters.
        extension->composition_based_stats = 0;
    }
    ~SSearch()
    {
        // Released in the reverse of the order of creation, starting with the table that was built
        // from the segments and the score block.
        LookupTableWrapFree(wrap);
        TovinSeqLocFree(segments);
        TovinMaskLocFree(mask);
        TovinScoreBlkFree(sbp);
        TovinEffectiveLengthsOptionsFree(eff_lengths);
        TovinHitSavingOptionsFree(hit_saving);
        TovinExtensionOptionsFree(extension);
        TovinInitialWordOptionsFree(word);
        LookupTableOptionsFree(lookup);
        TovinScoringOptionsFree(scoring);
        TovinQuerySetUpOptionsFree(qsup);
    }
    SSearch(const SSearch&) = delete;
    SSearch& operator=(const SSearch&) = delete;

    /// Score block, masks and lookup table for the batch (profile search:
    /// the table over the profile files, with their score scale; with
    /// `prepared`, a share of that table made once for the files).
    template <class TBatch>
    void SetUp(TBatch& q, const TovinRPSInfo* rps_info = nullptr, double scale = 1.0,
               const RPSLookupTable* prepared = nullptr)
    {
        // Call once per object: results of an earlier call are not released here before their
        // pointers are passed again.
        Tovin_Message* msgs = nullptr;
        if (TOVIN_MainSetUp(program, qsup, scoring, q.blk, q.info, scale, &segments, &mask, &sbp,
                            &msgs, nullptr)) {
            // The text is copied before the message that holds it is freed.
            const std::string why = msgs && msgs->text ? msgs->text : "";
            Tovin_MessageFree(msgs);
            throw std::runtime_error("search set-up failed: " + why);
        }
        // Messages can be dropped on success too, so warnings from a set-up that worked are not
        // shown.
        Tovin_MessageFree(msgs);
        // Has to be set before LookupTableWrapInit, which receives these options.
        if (rps_info)
            lookup->lut_type = eLookupRps;
        // A prepared table takes precedence: the lookup options, segments, score block and
        // rps_info are then not used to build one.
        const int16_t status =
            prepared ? RPSLookupTableWrapShare(q.blk, prepared, &wrap, nullptr)
                     : LookupTableWrapInit(q.blk, lookup, qsup, segments, sbp, &wrap, rps_info,
                                           nullptr);
        if (status)
            throw std::runtime_error("lookup table failed");
    }

    /// A stream with the collector writer for the batch.
    template <class TBatch>
    TovinHSPStream* NewStream(TBatch& q) const
    {
        // Reads the options as they stand now, so change hit_saving, extension or scoring before
        // asking for a stream.
        TovinHSPWriterInfo* info = TovinHSPCollectorInfoNew(
            TovinHSPCollectorParamsNew(hit_saving, extension->composition_based_stats,
                                       scoring->gapped_calculation));
        // The stream is not kept in SSearch and its destructor does not free it, so that falls to
        // the caller.
        return TovinHSPStreamNew(program, extension, false, q.info->query_count,
                                 TovinHSPWriterNew(&info, q.info, q.blk));
    }

    // Needs SetUp first, for sbp and wrap. Hits go into the given stream, which Traceback then
    // reads.
    template <class TBatch>
    int16_t Preliminary(TBatch& q, const TovinSeqSrc* src, TovinHSPStream* stream,
                        TInterruptFnPtr interrupt = nullptr, STovinProgress* progress = nullptr,
                        TovinDiagnostics* diagnostics = nullptr)
    {
        return Tovin_RunPreliminarySearchWithInterrupt(
            program, q.blk, q.info, src, scoring, sbp, wrap, word, extension, hit_saving,
            eff_lengths, nullptr, &db, stream, diagnostics, interrupt, progress);
    }
    // Works from the stream's hits without the lookup table or word options. The profile data is
    // passed again because SetUp does not store it, and the results belong to the caller, as
    // nothing here keeps or frees them.
    template <class TBatch>
    int16_t Traceback(TBatch& q, const TovinSeqSrc* src, TovinHSPStream* stream,
                      const TovinRPSInfo* rps_info, TovinHSPResults** results, size_t threads,
                      TInterruptFnPtr interrupt = nullptr, STovinProgress* progress = nullptr)
    {
        return Tovin_RunTracebackSearchWithInterrupt(
            program, q.blk, q.info, src, scoring, extension, hit_saving, eff_lengths, &db,
            nullptr, sbp, stream, rps_info, nullptr, results, interrupt, progress, threads);
    }
};

}  // namespace tovin_test
}  // namespace vorn

#endif
