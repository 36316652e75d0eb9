#ifndef ALGO_TOVIN_CORE___TOVIN_ENGINE_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_ENGINE_PRIVATE__HPP

/// The roads of the preliminary stage, one per kind of subject.

#include <algo/tovin/core/tovin_engine.hpp>

#include <cstddef>
#include <memory>

namespace vorn {

struct MapperWordHits;

/// The engine's gapped-score and read-mapping slots.
typedef int16_t (*TovinGappedScoreType)(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                        const TovinQueryInfo* query_info,
                                        TOVIN_SequenceBlk* subject,
                                        TovinGapAlignStruct* gap_align,
                                        const TovinScoringParameters* score_params,
                                        const TovinExtensionParameters* ext_params,
                                        const TovinHitSavingParameters* hit_params,
                                        TovinInitHitList* seeds, TovinHSPList** hsp_list_ptr,
                                        TovinGappedStats* gapped_counters, Boolean* fence);
typedef int16_t (*TovinMapReadsType)(const TOVIN_SequenceBlk* subject,
                                     const TOVIN_SequenceBlk* query,
                                     const TovinQueryInfo* query_info,
                                     LookupTableWrap* lookup_wrap,
                                     const TovinScoringParameters* score_params,
                                     const TovinHitSavingParameters* hit_params,
                                     TovinOffsetPair* hit_buffer, MapperWordHits* read_word_hits,
                                     int32_t hit_buffer_size, TovinGapAlignStruct* gap_align,
                                     TovinInitHitList* seeds, TovinHSPList** hsp_list_ptr,
                                     TovinUngappedStats* ungapped_counters,
                                     TovinGappedStats* gapped_counters);

/// The scanner's room for word hits.  It writes the hits it reports before
/// they are read, so the room is not zeroed: a batch of short queries never
/// touches it.
class CHitBuffer {
public:
    void Resize(size_t count)
    {
        m_Pairs.reset(count ? new TovinOffsetPair[count] : nullptr);
        m_Count = count;
    }
    TovinOffsetPair* data() { return m_Pairs.get(); }
    size_t size() const { return m_Count; }

private:
    std::unique_ptr<TovinOffsetPair[]> m_Pairs;
    size_t m_Count = 0;
};

/// The plug-ins of one search, chosen by the roads from the lookup table
/// kind and the preliminary gapped method, and the working records they
/// share from subject to subject.
struct TovinEngineAux {
    Tovin_ExtendWord*            word_state = nullptr;
    TovinWordFinderType          find_words = nullptr;
    TovinGappedScoreType         gapped_score = nullptr;
    TovinMapReadsType            map_reads = nullptr;
    TovinInitHitList*            seeds = nullptr;
    CHitBuffer                   hit_buffer;
    MapperWordHits*              read_word_hits = nullptr;

    TovinEngineAux() = default;
    ~TovinEngineAux();
    TovinEngineAux(const TovinEngineAux&) = delete;
    TovinEngineAux& operator=(const TovinEngineAux&) = delete;

    /// The seeds list, the hit buffer of the table and, given word
    /// parameters, the diagonal bookkeeping for a query of `query_length`:
    /// 0, or the status of what could not be made.
    int16_t Init(int32_t query_length, const TovinInitialWordParameters* word_params,
                 const LookupTableWrap* lookup_wrap);
};

/// The ordinary road for protein queries against protein subjects: every
/// subject of the source is scanned against the query table, extended and
/// scored, and its list written to the stream.  101 for searches this road
/// does not run (ungapped or linked ones, other tables).
int16_t TOVIN_ProteinRoadEngine(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                const TovinQueryInfo* query_info, const TovinSeqSrc* seq_src,
                                TovinGapAlignStruct* gap_align,
                                TovinScoringParameters* score_params,
                                LookupTableWrap* lookup_wrap,
                                TovinInitialWordParameters* word_params,
                                TovinExtensionParameters* ext_params,
                                TovinHitSavingParameters* hit_params,
                                TovinEffectiveLengthsParameters* eff_len_params,
                                TovinHSPStream* hsp_stream, TovinDiagnostics* diagnostics,
                                TInterruptFnPtr interrupt, STovinProgress* progress);

/// The ordinary road for every other search: nucleotide subjects,
/// translated queries or subjects, pattern, ungapped and linked searches.
int16_t TOVIN_OrdinaryRoadEngine(ETovinProgramType program, TOVIN_SequenceBlk* query,
                                 const TovinQueryInfo* query_info, const TovinSeqSrc* seq_src,
                                 TovinGapAlignStruct* gap_align,
                                 TovinScoringParameters* score_params,
                                 LookupTableWrap* lookup_wrap,
                                 TovinInitialWordParameters* word_params,
                                 TovinExtensionParameters* ext_params,
                                 TovinHitSavingParameters* hit_params,
                                 TovinEffectiveLengthsParameters* eff_len_params,
                                 const TovinDatabaseOptions* db_options,
                                 TovinHSPStream* hsp_stream, TovinDiagnostics* diagnostics,
                                 TInterruptFnPtr interrupt, STovinProgress* progress);

/// Reaps one subject's list after its statistics: by raw score when the
/// scores are plain match counts, otherwise by the preliminary e-value.
void TOVIN_ReapPrelim(TovinHSPList* list, const TovinScoreBlk* sbp,
                      const TovinHitSavingParameters* hit_params);

/// Ends one subject's search: a failed or empty list (null allowed) is freed,
/// a kept one is counted and handed out.  Returns `status`.
int16_t TOVIN_HandOutSubjectList(TovinHSPList* list, int16_t status,
                                 TovinDiagnostics* diagnostics, TovinHSPList** result);

/// The subject a road searches, fetched from the source and given back on
/// the next fetch or on every way out.
class CRoadSubject {
public:
    CRoadSubject(const TovinSeqSrc* src, int encoding) : m_Src(src), m_Encoding(encoding) {}
    ~CRoadSubject() { Release(); }
    CRoadSubject(const CRoadSubject&) = delete;
    CRoadSubject& operator=(const CRoadSubject&) = delete;
    /// Fetches subject `oid`, its ordinal id set; false when the source has
    /// none to give.
    bool Fetch(int32_t oid);
    TOVIN_SequenceBlk* Block() const { return m_Arg.seq_blk; }

private:
    void Release();
    const TovinSeqSrc*   m_Src;
    int                  m_Encoding;
    TovinSeqSrcGetSeqArg m_Arg{};
    bool                 m_Fetched = false;
};

/// The head of a road's subject loop: the next subject of `itr` that the
/// index lets through (`volume` follows the index's volumes) and that the
/// source gives.  False at the end of the subjects, or on the source's
/// error, which `*status` then tells.
bool TOVIN_NextSubject(const TovinSeqSrc* seq_src, TovinSeqSrcIterator* itr,
                       const LookupTableWrap* wrap, int* volume, CRoadSubject* subject,
                       int16_t* status);

/// Raises the per-query low-score bars from the hit lists that are full.
void TOVIN_RaiseLowScores(const TovinHSPStream* stream, const TovinHitSavingParameters* hit_params,
                          int32_t query_count);

/// Moves the HSPs of an ungapped search found on a subject whose data
/// starts b bases into its first packed byte back onto the subject.
void Tovin_HSPListShiftPackedStart(TovinHSPList* list, bool translated, int32_t subject_length,
                                   int32_t b);

}  // namespace vorn

#endif
