#ifndef ALGO_TOVIN_CORE___TOVIN_JUMPER_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_JUMPER_PRIVATE__HPP

/// Operations of the read mapper shared between its modules.

#include <algo/tovin/core/tovin_jumper.hpp>

namespace vorn {

/// Word length, lookup word length and scanner of a nucleotide table;
/// false for a wrapper without one.
bool s_MapperTableWords(const LookupTableWrap* wrap, int32_t* word_length,
                        int32_t* lut_word_length, TovinScanSubjectType* scan);

/// The 2-bit base at a position of a packed subject (first base high).
inline uint8_t s_PackedBase(const uint8_t* packed, int32_t pos)
{
    return (packed[pos >> 2] >> (2 * (3 - (pos & 3)))) & 3;
}

JumperPrelimEditBlock* s_JumperPrelimEditBlockNew(int32_t capacity);
JumperPrelimEditBlock* s_JumperPrelimEditBlockFree(JumperPrelimEditBlock* block);
void s_JumperPrelimEditBlockAdvance(const JumperPrelimEditBlock* block, int32_t n,
                                    int32_t* query_pos, int32_t* subject_pos);
int32_t s_JumperPrelimEditBlockScore(const JumperOpType* ops, int32_t count, int32_t match,
                                     int32_t mismatch, int32_t gap_open, int32_t gap_extend);
void s_JumperPrelimEditBlockTrimEnd(JumperPrelimEditBlock* block, int32_t min_tail,
                                    int32_t* query_pos, int32_t* subject_pos,
                                    int32_t* num_identical, int direction);
/// Moves gaps as far right as the bases allow and folds touching opposite
/// gaps into mismatches; the alignment is then in the right block alone.
int s_JumperShiftGaps(TovinGapAlignStruct* gap_align, const uint8_t* query,
                      const uint8_t* subject, int32_t mismatch_score, int32_t* num_identical);

/// Makes the mapped HSP of the alignment held in the workspace: edit script,
/// edits list and, for spliced searches, splice edges and overhangs.  The
/// gaps are shifted first unless switched off.  Null when memory runs out.
TovinHSP* s_MakeJumperHSP(TovinGapAlignStruct* gap_align, const uint8_t* read,
                          int32_t read_length, const TOVIN_SequenceBlk* subject,
                          int32_t context, int8_t frame, int32_t q_gapped, int32_t s_gapped,
                          int32_t num_identical, int32_t mismatch_score, Boolean splice);
int s_HSPSetSubjectOverhangs(TovinHSP* hsp, const uint8_t* subject, int32_t subject_length,
                             int32_t query_length);
TovinHSP* s_MakeUngappedMappedHSP(int32_t query_start, int32_t subject_start, int32_t length,
                                  int32_t context, const uint8_t* query,
                                  const TovinQueryInfo* query_info, const uint8_t* subject,
                                  int32_t subject_length, int32_t query_length);

/// Scoring values of the chain operations, taken from the writer's params.
struct SMapperScores {
    int32_t penalty;
    int32_t gap_open;
    int32_t gap_extend;
    int32_t no_splice_signal;
};

int32_t s_HSPScoreFromEdits(TovinHSP* hsp, int32_t penalty, int32_t gap_open,
                            int32_t gap_extend);
int s_HSPTrim(TovinHSP* hsp, int32_t count, Boolean query_bases, Boolean from_start,
              int32_t penalty, int32_t gap_open, int32_t gap_extend);
int s_HSPExtendIntoOverhang(TovinHSP* hsp, const uint8_t* query, int32_t query_from,
                            int32_t query_to, int32_t overhang_from, int32_t overhang_to,
                            const SMapperScores& scores, Boolean left);
int32_t s_ChainScore(HSPChain* chain, const SMapperScores& scores, int32_t query_length);
Boolean s_ChainPassesCutoffs(const HSPChain* chain, int32_t cutoff_score,
                             int32_t max_edit_distance);
int s_ChainListMerge(HSPChain** dest, HSPChain** source, int32_t min_score,
                     Boolean drop_duplicates);
int s_ChainListPrune(HSPChain** list, int32_t margin);
int s_ChainTrimSubjectEnd(HSPChain* chain, int32_t position, const SMapperScores& scores);
int s_ChainTrimSubjectStart(HSPChain* chain, int32_t position, const SMapperScores& scores);
int s_ChainFindSpliceSites(HSPChain* list, const uint8_t* query,
                           const TovinQueryInfo* query_info, const SMapperScores& scores);

/// Start of a poly-A tail at the end of the bases (A is 0), or -1.
int32_t s_FindPolyA(const uint8_t* bases, int32_t length);
Boolean s_IsMapperWriter(const TovinHSPWriter* writer);

/// The chains of the mapper writer behind a stream (the stream's lock held).
HSPChain* FindPartialyCoveredQueries(void* writer_state, int32_t oid, int32_t min_length);

}  // namespace vorn

#endif
