#ifndef ALGO_TOVIN_CORE___TOVIN_UNGAPPED_PRIVATE__HPP
#define ALGO_TOVIN_CORE___TOVIN_UNGAPPED_PRIVATE__HPP

/// The batch word finder's loop over a bucket's hits and its walks, for the
/// tests.

#include <cstdint>

namespace vorn {

/// Hits `from` on of a bucket's `used` (subject offset in the high 16 bits,
/// diagonal in the low 16) through a subject's ring of 16-bit entries (index
/// mask `mask`), up to the first that is extended: its index, or `used`.
/// The entries and rules are those of the batch finder's rings.  The loop
/// the finder uses; in assembly where it is built for x86-64.
int32_t s_RingRunNarrow(uint16_t* ring, int32_t mask, const uint32_t* hits, int32_t from,
                        int32_t used, int32_t word_length, int32_t window);

/// The same loop over a whole ring of 2^16 entries and a word of three,
/// for hits whose high half holds twice the offset plus 2 * window - 6, as
/// the range scan writes them for the finder; window >= 3.
int32_t s_RingRunLifted(uint16_t* ring, const uint32_t* hits, int32_t from, int32_t used,
                        int32_t window);

/// The same loop in plain C++, which the other must match.
int32_t s_RingRunNarrowPlain(uint16_t* ring, int32_t mask, const uint32_t* hits, int32_t from,
                             int32_t used, int32_t word_length, int32_t window);

/// The batch's walks over 16-bit rows laid out at `stride`, from (q, s) in
/// a subject of `subject_length` letters: left inclusive, right for at most
/// n positions; the best score, its length and (right) the subject offset
/// where the walk stopped.  In assembly on x86-64; `plain` takes the plain
/// C++ walks instead.
int32_t s_NarrowLeftWalk(const int16_t* rows, int32_t stride, const uint8_t* subject,
                         int32_t subject_length, int32_t q, int32_t s, int32_t dropoff,
                         int32_t start_score, int32_t* length, bool plain);
int32_t s_NarrowRightWalk(const int16_t* rows, int32_t stride, const uint8_t* subject,
                          int32_t subject_length, int32_t q, int32_t s, int32_t n,
                          int32_t dropoff, int32_t score, int32_t* length, int32_t* s_stop,
                          bool plain);

/// Where a two-hit extension went: its start, length and score, and whether
/// it went on right of the hit's word, to s_end.
struct STwoHitExtension {
    int32_t q_start;
    int32_t s_start;
    int32_t length;
    int32_t score;
    bool    right_extended;
    int32_t s_end;
};

/// The batch's two-hit extension over 16-bit rows of the hit at (q, s),
/// whose earlier hit's word ends at s_left, in rows of q_length positions:
/// the one in assembly on x86-64, or with `plain` the plain C++ one;
/// `word_known` takes the form whose word of three is known where it is made.
STwoHitExtension s_NarrowTwoHit(const int16_t* rows, int32_t stride, const uint8_t* subject,
                                int32_t subject_length, int32_t q_length, int32_t q, int32_t s,
                                int32_t s_left, int32_t word_length, int32_t dropoff, bool plain,
                                bool word_known = false);

}  // namespace vorn

#endif
