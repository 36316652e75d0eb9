// Ungapped X-drop extension of seed hits and the profile word finder.
#include <algo/tovin/core/tovin_ungapped.hpp>

#include <algorithm>

namespace vorn {

namespace {

/// Score of a query-side position against a subject position, read from
/// position-specific rows.  The walks below take it as a template argument
/// so the loops stay free of indirect calls.
struct SPssmScore {
    int32_t* const* rows;
    const uint8_t*  subject;
    int32_t operator()(int32_t q, int32_t s) const { return rows[q][subject[s]]; }
};

struct SExtension {
    int32_t q_start;
    int32_t s_start;
    int32_t length;
    int32_t score;
    bool    right_extended;
    int32_t s_end;
};

}  // namespace

// Walks left from (q, s) inclusive; returns the best score and its length.
template <class TScore>
static int32_t s_ExtendLeft(const TScore& score_of, int32_t q, int32_t s, int32_t dropoff,
                            int32_t start_score, int32_t* length)
{
    const int32_t n = std::min(q, s);
    int32_t score = start_score, best = start_score;
    *length = 0;
    for (int32_t k = 0; k <= n; ++k) {
        score += score_of(q - k, s - k);
        if (score > best) {
            best = score;
            *length = k + 1;
        } else if (best - score >= dropoff) {
            break;
        }
    }
    return best;
}

// Walks right from (q, s) for at most n positions starting at score `score`;
// returns the best and stores its length and where the walk stopped.
template <class TScore>
static int32_t s_ExtendRight(const TScore& score_of, int32_t q, int32_t s, int32_t n,
                             int32_t dropoff, int32_t score, int32_t* length, int32_t* s_stop)
{
    int32_t best = score, best_i = -1, i = 0;
    for (; i < n; ++i) {
        score += score_of(q + i, s + i);
        if (score > best) {
            best = score;
            best_i = i;
        } else if (score <= 0 || best - score >= dropoff) {
            break;
        }
    }
    *length = best_i + 1;
    *s_stop = s + i;
    return best;
}

// The hit at (q, s) pairs with an earlier hit whose word ends at s_left.
template <class TScore>
static SExtension s_ExtendTwoHit(const TScore& score_of, int32_t q_length, int32_t s_length,
                                 int32_t q, int32_t s, int32_t s_left, int32_t word_length,
                                 int32_t dropoff)
{
    int32_t sum = 0, top = 0, f = 0;
    for (int32_t i = 0; i < word_length; ++i) {
        sum += score_of(q + i, s + i);
        if (sum > top) {
            top = sum;
            f = i + 1;
        }
    }
    SExtension ext;
    int32_t left_length;
    const int32_t left = s_ExtendLeft(score_of, q + f - 1, s + f - 1, dropoff, 0, &left_length);
    ext.q_start = q + f - left_length;
    ext.s_start = s + f - left_length;
    if (left_length < (s + f) - s_left) {
        ext.length = left_length;
        ext.score = std::max(left, 0);
        ext.right_extended = false;
        ext.s_end = s + f;
        return ext;
    }
    const int32_t n = std::min(q_length - (q + f), s_length - (s + f));
    int32_t right_length;
    ext.score = s_ExtendRight(score_of, q + f, s + f, n, dropoff, left, &right_length, &ext.s_end);
    ext.length = left_length + right_length;
    ext.right_extended = true;
    return ext;
}

template <class TScore>
static SExtension s_ExtendOneHit(const TScore& score_of, int32_t q_length, int32_t s_length,
                                 int32_t q, int32_t s, int32_t word_length, int32_t dropoff)
{
    int32_t sum = 0, top = 0, start = 0, end = word_length - 1, current = 0;
    for (int32_t i = 0; i < word_length; ++i) {
        sum += score_of(q + i, s + i);
        if (sum > top) {
            top = sum;
            start = current;
            end = i;
        } else if (sum <= 0) {
            sum = 0;
            current = i + 1;
        }
    }
    SExtension ext;
    int32_t left_length, right_length;
    const int32_t left =
        s_ExtendLeft(score_of, q + start - 1, s + start - 1, dropoff, top, &left_length);
    const int32_t n = std::min(q_length - (q + end + 1), s_length - (s + end + 1));
    ext.score = s_ExtendRight(score_of, q + end + 1, s + end + 1, n, dropoff, left,
                              &right_length, &ext.s_end);
    ext.q_start = q + start - left_length;
    ext.s_start = s + start - left_length;
    ext.length = end - start + 1 + left_length + right_length;
    ext.right_extended = true;
    return ext;
}

static int s_RPSContext(const TOVIN_SequenceBlk* subject,
                        const TovinInitialWordParameters* word_params)
{
    const ETovinProgramType program = word_params->options->program_number;
    if (subject->seq_frame != 0 && program == eProgRpsTtovinn)
        return subject->ordinal_id * 6 + TOVIN_FrameToContext(subject->seq_frame, program);
    return subject->ordinal_id;
}

int16_t TovinRPSWordFinder(const TOVIN_SequenceBlk* subject, const TOVIN_SequenceBlk* query,
                           const TovinQueryInfo*, const LookupTableWrap* lookup_wrap,
                           int32_t** matrix, const TovinInitialWordParameters* word_params,
                           Tovin_ExtendWord* ewp, TovinOffsetPair*, int32_t,
                           TovinInitHitList* init_hitlist, TovinUngappedStats* ungapped_stats)
{
    const RPSLookupTable* lut = static_cast<const RPSLookupTable*>(lookup_wrap->table);
    DiagonalTable* diag = ewp->diagonals;
    DiagStruct* const entries = diag->entries;
    const int32_t word_length = lut->word_size;
    const int32_t window = diag->window_size;
    const int32_t shift = diag->position_shift;
    const int32_t mask = diag->size_mask;
    const bool two_hit = diag->two_hit;
    const TovinUngappedCutoffs& cutoffs = word_params->cutoffs[s_RPSContext(subject, word_params)];
    const int32_t dropoff = cutoffs.x_dropoff;
    const int32_t cutoff = cutoffs.cutoff_score;
    const int32_t q_length = query->length;
    const int32_t s_length = subject->length;
    const SPssmScore score_of{matrix, subject->sequence};

    int16_t status = 0;
    int32_t hits_total = 0, extended = 0, saved = 0;
    int32_t offset = 0;
    while (offset <= s_length - word_length) {
        const int32_t found = TovinRPSScanSubject(lookup_wrap, subject, &offset);
        if (found < 0) {
            status = kTovinStatusOutOfMemory;
            break;
        }
        hits_total += found;
        for (int32_t b = 0; b < lut->bucket_count; ++b) {
            const RPSBucket& bucket = lut->buckets[b];
            for (int32_t i = 0; i < bucket.used; ++i) {
                const int32_t q = bucket.pairs[i].q_off;
                const int32_t s = bucket.pairs[i].s_off;
                const int32_t s_shifted = s + shift;
                if (two_hit) {
                    DiagStruct& e = entries[(q - s) & mask];
                    const int32_t last = e.last_position;
                    if (e.extended_flag) {
                        if (s_shifted >= last) {
                            e.last_position = s_shifted;
                            e.extended_flag = 0;
                        }
                        continue;
                    }
                    const int32_t distance = s_shifted - last;
                    if (distance >= window) {
                        e.last_position = s_shifted;
                        continue;
                    }
                    if (distance < word_length)
                        continue;
                    const SExtension ext =
                        s_ExtendTwoHit(score_of, q_length, s_length, q, s,
                                       last - shift + word_length, word_length, dropoff);
                    ++extended;
                    if (ext.score >= cutoff
                        && TovinSaveInitHsp(init_hitlist, ext.q_start, ext.s_start, q, s,
                                            ext.length, ext.score))
                        ++saved;
                    if (ext.right_extended) {
                        e.last_position = ext.s_end - word_length + 1 + shift;
                        e.extended_flag = 1;
                    } else {
                        e.last_position = s_shifted;
                    }
                } else {
                    DiagStruct& e = entries[(s - q) & mask];
                    if (s_shifted < e.last_position)
                        continue;
                    const SExtension ext = s_ExtendOneHit(score_of, q_length, s_length, q, s,
                                                          word_length, dropoff);
                    ++extended;
                    if (ext.score >= cutoff
                        && TovinSaveInitHsp(init_hitlist, ext.q_start, ext.s_start, q, s,
                                            ext.length, ext.score))
                        ++saved;
                    e.last_position = ext.s_end - word_length + 1 + shift;
                }
            }
        }
    }
    Tovin_ExtendWordExit(ewp, s_length);
    Tovin_UngappedStatsUpdate(ungapped_stats, hits_total, extended, saved);
    Tovin_InitHitListSortByScore(init_hitlist);
    return status;
}

}  // namespace vorn
