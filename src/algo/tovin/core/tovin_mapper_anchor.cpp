// Reads whose chain on a subject leaves a long end unaligned are searched
// again near the chain's anchor: a few long read words, a sparse scan of
// the subject within the longest intron, and the jump-table alignment.
#include "tovin_jumper_private.hpp"

#include <algorithm>

namespace vorn {

namespace {

// Both limits bound the work for one read end: the first sizes the stack array of words, the
// second ends the subject scan after that many alignments, even if none improved the result.
const int32_t kMaxWords = 10;
const int32_t kMaxAlignments = 11;

// Only the first 12 bases fit the comparison key; the bases of a longer word are compared one by
// one after the key has matched.
struct SWord {
    int32_t  read_pos;
    uint32_t key;  // the first 12 bases, 2 bits each, first base highest
};

// Every base must be 0 to 3, since a larger code would spill into the bits of its neighbour. Both
// callers therefore test the word with s_LastAmbiguous first.
inline uint32_t s_ReadKey(const uint8_t* read, int32_t pos)
{
    uint32_t key = 0;
    for (int32_t k = 0; k < 12; ++k)
        key = key << 2 | read[pos + k];
    return key;
}

// Packs in the same order as s_ReadKey, so equal bases give equal keys. The caller makes sure that
// pos + 12 does not pass the subject's end.
inline uint32_t s_SubjectKey(const uint8_t* packed, int32_t pos)
{
    uint32_t key = 0;
    for (int32_t k = 0; k < 12; ++k)
        key = key << 2 | s_PackedBase(packed, pos + k);
    return key;
}

/// Position of the last ambiguous base in read[from, from + n), or -1.
inline int32_t s_LastAmbiguous(const uint8_t* read, int32_t from, int32_t n)
{
    for (int32_t k = n - 1; k >= 0; --k)
        if (read[from + k] > 3)
            return from + k;
    return -1;
}

// A longer unaligned part gets longer words and a sparser scan. With 20 unaligned bases the length
// is 15 and the step 4; the tail then has six word starts, more than the step, so an exact copy of
// the tail cannot fall between two sampled subject positions.
void s_WordShape(int32_t unaligned, int32_t* length, int32_t* step)
{
    if (unaligned <= 16) {
        *length = 12;
        *step = 1;
    } else if (unaligned < 30) {
        *length = unaligned - 5;
        *step = unaligned - 16;
    } else {
        *length = 24;
        *step = 13;
    }
}

}  // namespace

/// Looks for one read end near the anchor; 1 when an HSP was saved.
static int s_AnchoredSearchEnd(const uint8_t* read, int32_t read_length, int32_t start,
                        int32_t context, const TOVIN_SequenceBlk* subject, int32_t from,
                        int32_t to, const TovinQueryInfo* query_info, TovinGapAlignStruct* ga,
                        const TovinScoringParameters* score_params,
                        const TovinHitSavingParameters* hit_params, TovinHSPList* list)
{
    const int32_t S = subject->length;
    const uint8_t* s = subject->sequence;
    // The order of from and to gives the direction: ascending searches the read's right end,
    // otherwise the left end. The bound is inclusive and clamped to the subject.
    const bool tail = from < to;
    const int32_t bound = tail ? std::min(to, S - 1) : std::max(to, 0);
    SWord words[kMaxWords];
    int32_t num_words = 0, length = 0, step = 0;
    if (tail) {
        const int32_t u = read_length - start;
        s_WordShape(u, &length, &step);
        if (u + 1 < length || bound - from < length)
            return 0;
        // Words start at consecutive read positions beginning next to the aligned part, so when
        // the cap is reached it is the outermost words that are missing.
        for (int32_t p = start; p + length <= read_length && num_words < kMaxWords; ++p)
            if (s_LastAmbiguous(read, p, length) < 0)
                words[num_words++] = SWord{p, s_ReadKey(read, p)};
    } else {
        s_WordShape(start, &length, &step);
        step = -step;
        if (start < length || from - bound < length)
            return 0;
        // Runs outward from the aligned part; a word covers [p, p + length) and the first one ends
        // just before start.
        for (int32_t p = start - length; p >= 0 && num_words < kMaxWords;) {
            const int32_t amb = s_LastAmbiguous(read, p, length);
            if (amb >= 0) {
                // Jumps to the word that ends just before the ambiguous base, as each start in
                // between would still contain it. With length 12 and the base at 15, the next
                // start is 3, covering 3 to 14.
                p = amb - length;
                continue;
            }
            words[num_words++] = SWord{p, s_ReadKey(read, p)};
            --p;
        }
    }
    if (num_words == 0)
        return 0;
    const TovinContextInfo& ctx = query_info->context_array[context];
    const Boolean splice = hit_params->options->splice;
    TovinHSP* best = nullptr;
    int32_t alignments = 0;
    // Scans from the anchor outward, so nearer placements are aligned first.
    for (int32_t x = from; (tail ? x <= bound : x >= bound) && alignments < kMaxAlignments;
         x += step) {
        // Skips instead of stopping, because a leftward scan that begins too close to the
        // subject's end can still reach positions with 12 bases.
        if (x < 0 || x + 12 > S)
            continue;
        const uint32_t key = s_SubjectKey(s, x);
        const SWord* w = nullptr;
        // The first word with this key is the only one verified at this position.
        for (int32_t k = 0; k < num_words && !w; ++k)
            if (words[k].key == key)
                w = &words[k];
        if (!w)
            continue;
        // The key proves 12 bases only. The length test comes first so that the comparison never
        // unpacks bases past the subject's end.
        bool rest = x + length <= S;
        for (int32_t k = 12; k < length && rest; ++k)
            rest = read[w->read_pos + k] == s_PackedBase(s, x + k);
        if (!rest)
            continue;
        int32_t identities = 0;
        if (JumperGappedAlignmentCompressedWithTraceback(read, s, read_length, S, w->read_pos, x,
                                                         ga, score_params, &identities, nullptr))
            break;
        ++alignments;
        // Needs a strictly better score, so on a tie the placement nearer to the anchor stays.
        if (best && ga->best_score <= best->score)
            continue;
        TovinHSP* hsp = s_MakeJumperHSP(ga, read, read_length, subject, context,
                                        ctx.reading_frame, ga->q_begin, ga->s_begin, identities,
                                        score_params->penalty, splice);
        if (!hsp)
            break;
        Tovin_HSPFree(best);
        best = hsp;
        if (best->score >= read_length - start)
            break;
    }
    if (!best)
        return 0;
    Tovin_HSPListSaveHSP(list, best);
    return 1;
}

// Returns -1 for a missing argument and 0 otherwise, also when nothing was found, apart from the
// out-of-memory status. Old and new HSPs of a chain go to the stream in one list.
int DoAnchoredSearch(const TOVIN_SequenceBlk* query, const TOVIN_SequenceBlk* subject,
                     int32_t word_size, const TovinQueryInfo* query_info,
                     TovinGapAlignStruct* gap_align, const TovinScoringParameters* score_params,
                     const TovinHitSavingParameters* hit_params, TovinHSPStream* hsp_stream)
{
    if (!query || !subject || !query_info || !gap_align || !score_params || !hit_params
        || !hit_params->options || !hsp_stream)
        return -1;
    TovinHSPList* list = Tovin_HSPListNew(std::max(query_info->query_count, 100));
    if (!list)
        return kTovinStatusOutOfMemory;
    list->oid = subject->ordinal_id;
    HSPChain* chains = nullptr;
    // The lock covers only the lookup in the writer's state; the alignments below run without it,
    // so other threads need not wait for them.
    if (hsp_stream->lock)
        MT_LOCK_DoInternal(hsp_stream->lock, eMT_WriteLock);
    if (s_IsMapperWriter(hsp_stream->writer))
        chains = FindPartialyCoveredQueries(hsp_stream->writer->state, list->oid, word_size);
    if (hsp_stream->lock)
        MT_LOCK_DoInternal(hsp_stream->lock, eMT_Release);
    const int32_t intron = hit_params->options->longest_intron;
    for (HSPChain* c = chains; c; c = c->next) {
        const TovinHSP* first = c->hsps->hsp;
        // The first container serves the read's left end and the last one its right end, which
        // relies on the chain being in read order.
        const TovinHSP* last = first;
        for (const HSPContainer* h = c->hsps; h; h = h->next)
            last = h->hsp;
        const TovinContextInfo& ctx = query_info->context_array[first->context];
        const uint8_t* read = query->sequence + ctx.query_offset;
        const int32_t n = ctx.context_length;
        int found = 0;
        // The left search starts one base before the HSP on both sequences. With a query offset of
        // 30 it gets start 29 and scans down by at most one longest intron.
        if (first->query.offset >= word_size) {
            const int32_t from = first->subject.offset - 1;
            found |= s_AnchoredSearchEnd(read, n, first->query.offset - 1, first->context,
                                         subject, from, from - intron, query_info, gap_align,
                                         score_params, hit_params, list);
        }
        // Ends are exclusive, so query.end is already the first unaligned base. A read of 100
        // aligned up to 70 leaves 30 bases, which gives words of 24 and a step of 13.
        if (n - last->query.end > word_size) {
            const int32_t from = last->subject.end;
            found |= s_AnchoredSearchEnd(read, n, last->query.end, first->context, subject,
                                         from, from + intron, query_info, gap_align,
                                         score_params, hit_params, list);
        }
        if (!found)
            continue;
        // The chain's own HSPs are sent along only if an end was found; otherwise they are freed
        // with the chain.
        for (HSPContainer* h = c->hsps; h; h = h->next) {
            Tovin_HSPListSaveHSP(list, h->hsp);
            // The list holds the HSP now, and HSPChainFree would free it a second time if the
            // pointer stayed.
            h->hsp = nullptr;
        }
    }
    HSPChainFree(chains);
    TovinHSPStreamWrite(hsp_stream, &list);
    Tovin_HSPListFree(list);
    return 0;
}

}  // namespace vorn
