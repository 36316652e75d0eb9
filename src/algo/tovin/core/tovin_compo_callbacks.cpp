// The engine's records as the redo-alignment library sees them: windows of
// the query and subject cut out and copied, subjects masked with SEG before
// their composition is read (unless the pair is nearly identical), and
// alignments recomputed by the engine's gapped aligner.
#include "tovin_compo_private.hpp"

#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_stat.hpp>

#include <algo/tovin/composition/compo_heap.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {

namespace {

enum { kSelenocysteine = 24, kCysteine = 3 };
// Eight residues of 5 bits each.
const uint64_t kWordMask = (uint64_t(1) << 40) - 1;
const double kNearIdenticalFraction = 0.96;
const char* const kSubjectSegFilter = "S 10 1.8 2.1";

// query_extent and subject_extent are the residues walked over on each side, which
// s_IsNearIdentical uses to cut off what has been counted already.
struct SExtension {
    int identities = 0;
    int query_extent = 0;
    int subject_extent = 0;
    int length = 0;
};

// Walks from the starts (or, backward, from the ends) over runs of
// identities, hopping over short mismatched or gapped stretches that end in
// two identities.
template <bool kBackward>
SExtension s_Extend(const uint8_t* q, int q_len, const uint8_t* s, int s_len)
{
    // Reading through these lets one body serve both directions: backward, position 0 is the last
    // residue.
    auto Q = [=](int i) { return kBackward ? q[q_len - 1 - i] : q[i]; };
    auto S = [=](int j) { return kBackward ? s[s_len - 1 - j] : s[j]; };
    SExtension e;
    int i = 0, j = 0, query_gaps = 0, subject_gaps = 0;
    while (i < q_len && j < s_len) {
        while (i < q_len && j < s_len && Q(i) == S(j)) {
            ++i;
            ++j;
            ++e.identities;
        }
        if (i >= q_len || j >= s_len)
            break;
        bool anchored = false;
        for (int l = 2; l <= 8; ++l) {
            // Both anchor residues must lie inside the sequences; a longer hop would only reach
            // further out, so the search ends.
            if (i + l >= q_len || j + l >= s_len)
                break;
            // Equal hops on both sides are mismatches. With l = 2, one residue is passed over and
            // the two after it agree, so both positions move on by 3.
            if (Q(i + l - 1) == S(j + l - 1) && Q(i + l) == S(j + l)) {
                i += l + 1;
                j += l + 1;
            } else if (Q(i + l - 1) == S(j) && Q(i + l) == S(j + 1)) {
                // l - 1 query residues are skipped, and the two after them match the subject where
                // it stands.
                i += l + 1;
                j += 2;
                query_gaps += l - 1;
            } else if (S(j + l - 1) == Q(i) && S(j + l) == Q(i + 1)) {
                // The same with the roles exchanged: l - 1 subject residues have no partner.
                j += l + 1;
                i += 2;
                subject_gaps += l - 1;
            } else {
                continue;
            }
            // Only the two anchor residues count; what was hopped over adds nothing.
            e.identities += 2;
            anchored = true;
            break;
        }
        if (!anchored)
            break;
    }
    e.query_extent = i;
    e.subject_extent = j;
    e.length = j < i ? i + subject_gaps : j + query_gaps;
    return e;
}

}  // namespace

// Packs a word at 5 bits a residue, the first one highest, so residues 1 and 2 in a row give 34.
// Codes must be below 32. The rolling update in s_IsNearIdentical has to produce the same keys.
uint64_t s_CompoWordKey(const uint8_t* word)
{
    uint64_t key = 0;
    for (int k = 0; k < kCompoWordLength; ++k)
        key = (key << 5) + word[k];
    return key;
}

// probs[0] belongs to min_score and the array runs up to max_score. Returns -1.0 if the working
// storage cannot be obtained.
double s_CalcLambda(double* probs, int min_score, int max_score, double lambda0)
{
    // The Karlin routines want a range around 0; the observed ends are real.
    // Another range's storage is kept by the thread from one pair to the
    // next.
    Tovin_ScoreFreq sfp;
    if (min_score <= -1 && max_score >= 1 && min_score >= kScoreMin && max_score <= kScoreMax) {
        // The range is the one the storage would take: the probabilities
        // are read where they lie.
        sfp = Tovin_ScoreFreq{};
        sfp.score_min = sfp.observed_min = min_score;
        sfp.score_max = sfp.observed_max = max_score;
        sfp.prob_storage = probs;
        // Shifted so that it can be indexed by score: with a minimum of -4, prob[-4] is probs[0].
        // The array remains the caller's.
        sfp.prob = probs - min_score;
    } else {
        thread_local std::vector<double> storage;
        if (!Tovin_ScoreFreqInStorage(&sfp, &storage, min_score, max_score))
            return -1.0;
        for (int s = min_score; s <= max_score; ++s)
            sfp.prob[s] = probs[s - min_score];
    }
    // Taken from the caller's array, so it is the same sum whichever way sfp was filled.
    double mean = 0.0;
    for (int s = min_score; s <= max_score; ++s)
        mean += s * probs[s - min_score];
    sfp.mean_score = mean;
    return Tovin_KarlinLambdaNR(&sfp, lambda0);
}

// Estimates the identities without aligning: inward from both ends, then around shared words in
// what is left. The count is divided by the shorter of the two lengths, and the share must exceed
// the limit: of 100 residues, 97 identities pass and 96 do not.
bool s_IsNearIdentical(const TovinCompo_SeqData* subject_data, int subject_offset,
                       const TovinCompo_SeqData* query_data, int query_offset,
                       const uint64_t* query_words, const TovinCompo_Alignment* align)
{
    // The alignment is in full-sequence coordinates, while the data may begin at an offset, which
    // is taken off here.
    const int q_start = align->query_start - query_offset;
    const int s_start = align->match_start - subject_offset;
    const int q_len = align->query_end - align->query_start;
    const int s_len = align->match_end - align->match_start;
    const int aligned = std::min(q_len, s_len);
    // An empty range or one reaching outside the data counts as not near-identical, so
    // s_FetchRanges filters the subject as usual.
    if (aligned <= 0 || q_start < 0 || s_start < 0 || q_start + q_len > query_data->length
        || s_start + s_len > subject_data->length)
        return false;
    const uint8_t* q = query_data->data + q_start;
    const uint8_t* s = subject_data->data + s_start;

    const SExtension fwd = s_Extend<false>(q, q_len, s, s_len);
    int identities = fwd.identities;
    const uint8_t* q_mid = q + fwd.query_extent;
    const uint8_t* s_mid = s + fwd.subject_extent;
    int q_mid_len = q_len - fwd.query_extent, s_mid_len = s_len - fwd.subject_extent;
    if (q_mid_len > 0 && s_mid_len > 0) {
        // Only what the forward walk left over is searched, so no residue is counted twice.
        const SExtension back = s_Extend<true>(q_mid, q_mid_len, s_mid, s_mid_len);
        identities += back.identities;
        q_mid_len -= back.query_extent;
        s_mid_len -= back.subject_extent;
    }
    if (query_words && q_mid_len > kCompoWordLength - 1 && s_mid_len > kCompoWordLength - 1) {
        // The middle is anchored on shared 8-residue words; the query's keys
        // are indexed by position in its context.
        const uint64_t* q_keys = query_words + (query_offset + (q_mid - query_data->data));
        // In this loop i runs over the subject's middle and j over the query's; prev_i and prev_j
        // mark where the last matched part ended.
        int i = 0, j = 0, prev_i = 0, prev_j = 0;
        uint64_t key = s_CompoWordKey(s_mid);
        while (i < s_mid_len - kCompoWordLength) {
            int hit = -1;
            // The first equal key at or after j is taken. As j does not go back, the words found
            // stay in the same order in both sequences.
            for (int jj = j; jj < q_mid_len - kCompoWordLength; ++jj)
                if (q_keys[jj] == key) {
                    hit = jj;
                    break;
                }
            if (hit < 0) {
                ++i;
                // Moves the key on by one residue: the shift makes room, the mask drops the oldest
                // of the eight and the new one is added at the bottom.
                key = ((key << 5) & kWordMask) + s_mid[i + kCompoWordLength - 1];
                continue;
            }
            // Extends back from the word found, no further than the previous matched part, and
            // then forward from the word's end.
            const SExtension gap =
                s_Extend<true>(q_mid + prev_j, hit - prev_j, s_mid + prev_i, i - prev_i);
            const int after_q = hit + kCompoWordLength, after_s = i + kCompoWordLength;
            const SExtension next = s_Extend<false>(q_mid + after_q, q_mid_len - after_q,
                                                    s_mid + after_s, s_mid_len - after_s);
            identities += kCompoWordLength + gap.identities + next.identities;
            // The next word is sought behind the forward extension, so its residues are not
            // counted again.
            j = prev_j = after_q + next.query_extent;
            i = prev_i = after_s + next.subject_extent;
            // After a jump the key cannot be rolled on and is built anew, provided a whole word is
            // still left to read.
            if (i < s_mid_len - kCompoWordLength)
                key = s_CompoWordKey(s_mid + i);
        }
    }
    return static_cast<double>(identities) / aligned > kNearIdenticalFraction;
}

namespace {

/// The subject filter's options of the last program, parsed once a thread
/// rather than for every subject.
struct SSegOptions {
    STovinFilterOptions* options = nullptr;
    ETovinProgramType    program = eProgUndefined;
    // Runs as the thread ends, as the object is thread-local.
    ~SSegOptions() { STovinFilterOptionsFree(options); }
};

// Masks the residues in place and sets *is_biased if SEG reported any location. Both the locations
// and the messages are freed on every path.
int16_t s_SegFilterSubjectOnce(TovinCompo_SeqData* subject_data, ETovinProgramType program,
                               bool* is_biased)
{
    thread_local SSegOptions parsed;
    Tovin_Message* messages = nullptr;
    TovinSeqLoc* locations = nullptr;
    int16_t status = 0;
    // Parsed again only for a first call, a changed program or after a failed parse.
    if (!parsed.options || parsed.program != program) {
        parsed.options = STovinFilterOptionsFree(parsed.options);
        status = TovinFilteringOptionsFromString(program, kSubjectSegFilter, &parsed.options,
                                                 &messages);
        parsed.program = program;
        // Dropped, so that the next call parses afresh rather than using options from a failed
        // attempt.
        if (status)
            parsed.options = STovinFilterOptionsFree(parsed.options);
    }
    if (!status)
        status = TovinSetUp_Filter(program, subject_data->data, subject_data->length, 0,
                                   parsed.options, &locations, &messages);
    *is_biased = locations != nullptr;
    if (!status)
        Tovin_MaskTheResidues(subject_data->data, subject_data->length, false, locations, false,
                              0);
    TovinSeqLocFree(locations);
    Tovin_MessageFree(messages);
    return status;
}

/// A sequence as SEG left it, with whether it masked anything.
struct SSegMasked {
    std::string masked;
    bool        biased = false;
};

/// Residues (after the program) to their masking, per thread: the same
/// subject, or the profile search's query, comes back for every list it is
/// in.  Emptied when it grows past kSegMemoBytes: a batch of queries fits,
/// and subjects that never come back do not pile up in every thread.
struct SSegMemo {
    std::unordered_map<std::string, SSegMasked> masked;
    size_t                                      bytes = 0;
    std::string                                 key;  // reused for each look-up
};
const size_t kSegMemoBytes = size_t(4) << 20;

}  // namespace

// Gives the result of s_SegFilterSubjectOnce, from the thread's memo where the same residues were
// filtered before for the same program.
int16_t s_SegFilterSubject(TovinCompo_SeqData* subject_data, ETovinProgramType program,
                           bool* is_biased)
{
    thread_local SSegMemo memo;
    const size_t n = static_cast<size_t>(std::max(0, subject_data->length));
    std::string& key = memo.key;
    try {
        // The key has to be made before filtering, which overwrites the residues. The program's
        // bytes come first with a fixed size, so equal residues under two programs remain two
        // entries.
        const int32_t p = program;
        key.assign(reinterpret_cast<const char*>(&p), sizeof p);
        key.append(reinterpret_cast<const char*>(subject_data->data), n);
    } catch (const std::bad_alloc&) {
        // Without memory for a key the subject is still filtered, only not remembered.
        return s_SegFilterSubjectOnce(subject_data, program, is_biased);
    }
    const auto found = memo.masked.find(key);
    if (found != memo.masked.end()) {
        // An equal key means an equal number of residues, so the stored copy fits exactly.
        memcpy(subject_data->data, found->second.masked.data(), n);
        *is_biased = found->second.biased;
        return 0;
    }
    const int16_t status = s_SegFilterSubjectOnce(subject_data, program, is_biased);
    // Failures are not stored, so the same subject is tried again next time.
    if (status)
        return status;
    try {
        // Each entry is counted twice over, once for its key and once for the masked copy.
        // Subjects of 400 residues take 800 bytes by this count, so 5242 of them fit before the
        // memo is emptied.
        if (memo.bytes + 2 * n > kSegMemoBytes) {
            memo.masked.clear();
            memo.bytes = 0;
        }
        SSegMasked& m = memo.masked[key];
        m.masked.assign(reinterpret_cast<const char*>(subject_data->data), n);
        m.biased = *is_biased;
        memo.bytes += 2 * n;
    } catch (const std::bad_alloc&) {
        // The entry may already exist without its text, and a later look-up would then copy from a
        // string that is too short. Emptying the memo removes it. The subject itself is masked by
        // now, so the call still succeeds.
        memo.masked.clear();
        memo.bytes = 0;
    }
    return 0;
}

// Only `buffer` was allocated; `data` points into it and must not be freed.
static void s_SeqDataClear(TovinCompo_SeqData* d)
{
    free(d->buffer);
    d->buffer = d->data = nullptr;
    d->length = 0;
}

// A protein subject, or one frame of a caller's six-frame buffer, copied
// whole into its own buffer.
static int s_CopyProteinSubject(TovinCompo_SeqData* out, const uint8_t* residues, int length)
{
    // One zero byte in front of the residues and one behind them: s_XdropAlignmentFromStart points
    // one place before its start, which has to be inside the buffer even for a start of 0.
    out->buffer = static_cast<uint8_t*>(calloc(static_cast<size_t>(length) + 2, 1));
    if (!out->buffer)
        return -1;
    out->data = out->buffer + 1;
    memcpy(out->data, residues, length);
    out->length = length;
    return 0;
}

// Frame f of a buffer of six translated frames (+1, +2, +3, -1, -2, -3),
// each followed by a sentinel, over a subject of `length` bases.
static const uint8_t* s_FrameOfSixFrames(const uint8_t* sequence, int length, int frame,
                                         int* frame_length)
{
    // Recovers the number of bases from the length of the buffer. Twelve bases give frames of 4, 3
    // and 3 residues on each strand, 20 in all, and 25 with the five sentinels between them; (25 -
    // 5) / 2 + 2 is 12 again.
    const int m = (length - 5) / 2 + 2;
    // Frames 1, 2, 3 become 0, 1, 2 and frames -1, -2, -3 become 3, 4, 5.
    const int index = frame > 0 ? frame - 1 : 2 - frame;
    const uint8_t* p = sequence;
    // Steps over each earlier frame and its sentinel: with 12 bases the second frame starts at 4 +
    // 1 = 5.
    for (int i = 0; i < index; ++i)
        p += (m - (i % 3)) / 3 + 1;
    *frame_length = (m - (index % 3)) / 3;
    return p;
}

// Hands out a copy of the query window and of the subject, which the caller then owns through
// their buffers. If it fails, the buffers already filled are released and cleared. The order
// matters: the identity test needs the unmasked subject, and the masking needs the protein subject
// before it is cut down.
int s_FetchRanges(TovinCompo_Subject* subject, const TovinCompo_Range* subject_range,
                  TovinCompo_SeqData* subject_data, const uint8_t* query_sequence,
                  const TovinCompo_Range* query_range, TovinCompo_SeqData* query_data,
                  const uint64_t* query_words, const TovinCompo_Alignment* alignment,
                  bool test_identity, int compo_mode, bool /*is_smith_waterman*/,
                  bool* subject_maybe_biased)
{
    *subject_data = TovinCompo_SeqData{};
    *query_data = TovinCompo_SeqData{};
    if (!subject || !subject->local_data)
        return -1;

    const int q_len = query_range->end - query_range->begin;
    query_data->buffer = static_cast<uint8_t*>(calloc(static_cast<size_t>(q_len) + 2, 1));
    if (!query_data->buffer)
        return -1;
    query_data->data = query_data->buffer + 1;
    query_data->length = q_len;
    // Through locals: the byte stores could alias the records' fields.
    const uint8_t* const from = query_sequence + query_range->begin;
    uint8_t* const to = query_data->data;
    for (int i = 0; i < q_len; ++i) {
        const uint8_t r = from[i];
        to[i] = r == kSelenocysteine ? static_cast<uint8_t>(kCysteine) : r;
    }

    // A negative index means local_data is a bare sequence block; otherwise it is a source record.
    // s_SubjectRelease makes the same distinction.
    const TovinCompo_SubjectSource* source =
        subject->index >= 0 ? static_cast<const TovinCompo_SubjectSource*>(subject->local_data)
                            : nullptr;
    const bool translated = source && source->program == eProgTtovinn;
    int status = 0;
    if (translated) {
        const TOVIN_SequenceBlk* blk = source->seq_arg.seq_blk;
        const int f = subject_range->context;
        const int begin = subject_range->begin, end = subject_range->end;
        // Maps residues to bases, with the frame's shift left to the translation. Frame 2,
        // residues 10 to 20, takes 31 bases from 30. Frame -2, residues 0 to 10 of 100 bases,
        // takes 31 bases from 100 - 30 - 2 + 1 = 69, up to the subject's end.
        const int nucl_start = f > 0 ? 3 * begin : subject->length - 3 * end + f + 1;
        const int nucl_length = 3 * (end - begin) + std::abs(f) - 1;
        uint8_t* buffer = nullptr;
        int length = 0;
        if (nucl_start < 0 || nucl_start + nucl_length > subject->length)
            status = -1;
        else
            status = Tovin_GetPartialTranslation(blk->sequence + nucl_start, nucl_length,
                                                 static_cast<int16_t>(f), blk->gen_code_string,
                                                 &buffer, &length, nullptr);
        if (status) {
            s_SeqDataClear(query_data);
            return status;
        }
        subject_data->buffer = buffer;
        // The translation has a byte ahead of its residues, as the copies made here do.
        subject_data->data = buffer + 1;
        subject_data->length = length;
    } else {
        const TOVIN_SequenceBlk* blk =
            source ? source->seq_arg.seq_blk
                   : static_cast<const TOVIN_SequenceBlk*>(subject->local_data);
        const uint8_t* residues = blk->sequence;
        int length = subject->length;
        // A bare block with a frame set holds six translated frames, of which one is picked out.
        if (!source && alignment->frame != 0)
            residues = s_FrameOfSixFrames(blk->sequence, subject->length, alignment->frame,
                                          &length);
        // The whole sequence is copied, though only a window is wanted, so that SEG sees the
        // residues around the window and the masking does not touch the original.
        if (s_CopyProteinSubject(subject_data, residues, length)) {
            s_SeqDataClear(query_data);
            return -1;
        }
    }

    // No filtering without composition adjustment, nor when the flag passed in already says the
    // subject is not biased.
    bool filter = compo_mode != 0 && (!subject_maybe_biased || *subject_maybe_biased);
    if (filter && test_identity)
        filter = !s_IsNearIdentical(subject_data, translated ? subject_range->begin : 0,
                                    query_data, query_range->begin, query_words, alignment);
    if (filter) {
        bool biased = false;
        status = s_SegFilterSubject(subject_data, translated ? eProgTtovinn : eProgTovinp,
                                    &biased);
        // Written back, so a caller passing the flag in again for an unbiased subject skips SEG.
        if (subject_maybe_biased)
            *subject_maybe_biased = biased;
        if (status) {
            s_SeqDataClear(subject_data);
            s_SeqDataClear(query_data);
            return status;
        }
    }
    // A translated subject was cut to its range when it was fetched and needs no narrowing.
    if (!translated) {
        // Narrowed to the window; the byte before it stays inside the copy.
        const int begin = std::max(0, std::min(subject_range->begin, subject_data->length));
        // Clamped to the data, so a range reaching outside it yields a shorter or empty window.
        const int end = std::max(begin, std::min(subject_range->end, subject_data->length));
        subject_data->data += begin;
        // Puts a sentinel in front of the window, over a residue if the window does not begin at
        // 0; this needs the private copy.
        subject_data->data[-1] = 0;
        subject_data->length = end - begin;
    }
    return 0;
}

// Aligns the pair again from the gapped start of the HSP that the incoming alignment carries as
// its context. Positions are shifted into the windows for the aligner and back for the result.
// Null means that no alignment was made.
TovinCompo_Alignment* s_RedoAlignmentWithTraceback(
    const TovinCompo_Alignment* in_alignment, int rule, TovinCompo_SeqData* query_data,
    const TovinCompo_Range* query_range, int /*ccat_query_length*/,
    TovinCompo_SeqData* subject_data, const TovinCompo_Range* subject_range,
    int /*full_subject_length*/, TovinCompo_GapParams* gap_params)
{
    const TovinCompo_GappingContext* ctx =
        static_cast<const TovinCompo_GappingContext*>(gap_params->context);
    const TovinHSP* hsp = static_cast<const TovinHSP*>(in_alignment->context);
    TovinGapAlignStruct* ga = ctx->gap_align;
    // Stays set after the return; s_XdropAlignmentFromStart, by contrast, puts the old value back.
    ga->x_drop = gap_params->x_dropoff;
    const int q_start = hsp->query.gapped_start - query_range->begin;
    const int s_start = hsp->subject.gapped_start - subject_range->begin;
    // The start must lie inside both windows, as the aligner extends from it.
    if (q_start < 0 || q_start >= query_data->length || s_start < 0
        || s_start >= subject_data->length)
        return nullptr;
    if (TOVIN_GappedAlignmentWithTraceback(ctx->program, query_data->data, subject_data->data, ga,
                                           ctx->scoring_params, q_start, s_start,
                                           query_data->length, subject_data->length, nullptr))
        return nullptr;
    TovinCompo_Alignment* a = TovinCompo_AlignmentNew(
        ga->best_score, rule, ga->q_begin + query_range->begin, ga->q_end + query_range->begin,
        query_range->context, ga->s_begin + subject_range->begin,
        ga->s_end + subject_range->begin, subject_range->context, ga->script);
    // The new alignment owns the edit script now, so the shared structure must let go of it. If no
    // alignment was made, the script stays where it was.
    if (a)
        ga->script = nullptr;
    return a;
}

// Extends forward only, from a start already known. *query_end and *match_end come in as the last
// positions to use and go out as one past the last aligned.
int s_XdropAlignmentFromStart(TovinCompo_Alignment** out_alignment, int* query_end,
                              int* match_end, int query_start, int match_start, int score,
                              TovinCompo_SeqData* query_data, const TovinCompo_Range* query_range,
                              int /*ccat_query_length*/, TovinCompo_SeqData* subject_data,
                              const TovinCompo_Range* subject_range, int /*full_subject_length*/,
                              TovinCompo_GapParams* gap_params, int rule)
{
    *out_alignment = nullptr;
    const TovinCompo_GappingContext* ctx =
        static_cast<const TovinCompo_GappingContext*>(gap_params->context);
    TovinGapAlignStruct* ga = ctx->gap_align;
    const int saved_x_drop = ga->x_drop;
    // Both ends are inclusive here: from 10 to 29 are 20 residues.
    const int32_t q_extent = *query_end - query_start + 1;
    const int32_t s_extent = *match_end - match_start + 1;
    int32_t reached = 0, rows = 0, cols = 0;
    // The start came from a search that reached `score`; a small X-drop can
    // stop short of it, so it is doubled up to twice.
    int x_drop = gap_params->x_dropoff;
    for (int run = 0; run < 3; ++run, x_drop *= 2) {
        ga->x_drop = x_drop;
        // Each run starts with empty blocks, or the operations of a shorter attempt would end up
        // in the script. The reverse block stays empty, as nothing is extended backward.
        GapPrelimEditBlockReset(ga->forward_block);
        GapPrelimEditBlockReset(ga->reverse_block);
        // The pointers stand one before the first residue to align.
        reached = ALIGN_EX(query_data->data + query_start - 1,
                           subject_data->data + match_start - 1, q_extent, s_extent, &rows,
                           &cols, ga->forward_block, ga, ctx->scoring_params, query_start - 1,
                           false, false, nullptr);
        if (reached >= score)
            break;
    }
    // The aligner's structure is shared with the other callbacks, so its own X-drop is put back
    // before any return.
    ga->x_drop = saved_x_drop;
    if (ga->forward_block->failed)
        return -1;
    *query_end = query_start + rows;
    *match_end = match_start + cols;
    GapEditScript* script =
        Tovin_PrelimEditBlockToGapEditScript(ga->reverse_block, ga->forward_block);
    TovinCompo_Alignment* a = TovinCompo_AlignmentNew(
        reached, rule, query_start + query_range->begin, *query_end + query_range->begin,
        query_range->context, match_start + subject_range->begin,
        *match_end + subject_range->begin, subject_range->context, script);
    // The script has no owner until the alignment exists, so it is deleted here.
    if (!a) {
        GapEditScriptDelete(script);
        return -1;
    }
    *out_alignment = a;
    return 0;
}

void s_FreeEditScript(void* edit_script)
{
    if (edit_script)
        GapEditScriptDelete(static_cast<GapEditScript*>(edit_script));
}

// Initialised by position: the order must be that of the fields in TovinCompo_Callbacks.
const TovinCompo_Callbacks kTovinCompoCallbacks = {
    s_CalcLambda, s_FetchRanges, s_RedoAlignmentWithTraceback, s_XdropAlignmentFromStart,
    s_FreeEditScript};

// Allocates room for what s_SaveInitialSearch stores. Mode 0 needs no matrix, and `rows` counts
// only for a position-based search. A failure on the way releases the parts already made and
// returns null.
TovinCompo_SavedSearch* s_SavedSearchNew(int32_t rows, int32_t num_contexts, int mode,
                                         bool position_based)
{
    TovinCompo_SavedSearch* saved =
        static_cast<TovinCompo_SavedSearch*>(calloc(1, sizeof(TovinCompo_SavedSearch)));
    if (!saved)
        return nullptr;
    saved->num_contexts = num_contexts;
    // At least one entry, because calloc may return null for a size of zero, which would look like
    // a failure.
    saved->kbp_gap_orig = static_cast<Tovin_KarlinBlk**>(
        calloc(num_contexts > 0 ? num_contexts : 1, sizeof(Tovin_KarlinBlk*)));
    if (!saved->kbp_gap_orig)
        return s_SavedSearchFree(saved);
    if (mode != 0) {
        saved->rows = position_based ? rows : kTovinCompoAlphsize;
        // One block for the rows: a profile's are saved for every list.
        saved->orig_matrix = static_cast<int32_t**>(calloc(saved->rows, sizeof(int32_t*)));
        if (!saved->orig_matrix)
            return s_SavedSearchFree(saved);
        // Multiplied as size_t, so that a long profile does not overflow 32 bits. The contents are
        // undefined until the scores are saved.
        int32_t* block = static_cast<int32_t*>(
            malloc(size_t(saved->rows > 0 ? saved->rows : 1) * kTovinCompoAlphsize
                   * sizeof(int32_t)));
        if (!block)
            return s_SavedSearchFree(saved);
        for (int32_t i = 0; i < saved->rows; ++i)
            saved->orig_matrix[i] = block + size_t(i) * kTovinCompoAlphsize;
        // Without rows no pointer keeps the block, so it is freed at once.
        if (saved->rows <= 0)
            free(block);
    }
    return saved;
}

// Returns the live rows of the score block, not a copy: s_RestoreSearch writes through them.
static int32_t** s_ScoreRows(const TovinScoreBlk* sbp, bool position_based)
{
    return position_based ? sbp->pssm->matrix->scores : sbp->score_matrix->scores;
}

// Has to run before the scores or parameters are changed, as s_RestoreSearch brings back what is
// read here. The Karlin blocks are copied by value.
int s_SaveInitialSearch(TovinCompo_SavedSearch* saved, const TovinScoreBlk* sbp,
                        const TovinScoringParameters* scoring, int32_t query_length, int mode,
                        bool position_based)
{
    saved->gap_open = scoring->gap_open;
    saved->gap_extend = scoring->gap_extend;
    saved->scale_factor = scoring->scale_factor;
    for (int32_t c = 0; c < saved->num_contexts && c < sbp->number_of_contexts; ++c) {
        const Tovin_KarlinBlk* kbp = sbp->karlin_gapped ? sbp->karlin_gapped[c] : nullptr;
        if (!kbp) {
            // A null entry records that the context had no gapped block, and s_RestoreSearch then
            // passes over it. Freeing it matters when the record is used again, as an older block
            // would otherwise be restored.
            saved->kbp_gap_orig[c] = Tovin_KarlinBlkFree(saved->kbp_gap_orig[c]);
            continue;
        }
        // A saved search used again keeps its blocks.
        if (!saved->kbp_gap_orig[c] && !(saved->kbp_gap_orig[c] = Tovin_KarlinBlkNew()))
            return -1;
        *saved->kbp_gap_orig[c] = *kbp;
    }
    if (mode != 0) {
        int32_t** rows = s_ScoreRows(sbp, position_based);
        // The saved rows may be more or fewer than the query's positions; the smaller number stays
        // inside both.
        const int32_t n = position_based ? std::min(query_length, saved->rows) : saved->rows;
        for (int32_t i = 0; i < n; ++i)
            memcpy(saved->orig_matrix[i], rows[i], kTovinCompoAlphsize * sizeof(int32_t));
    }
    return 0;
}

// The counterpart of s_SaveInitialSearch, to be called with the same mode and position_based,
// which decide whether a matrix was saved and which one is written. Values go back into the
// existing blocks, so pointers to them held elsewhere remain valid.
void s_RestoreSearch(TovinScoreBlk* sbp, TovinScoringParameters* scoring,
                     const TovinCompo_SavedSearch* saved, int32_t query_length, int mode,
                     bool position_based)
{
    scoring->gap_open = saved->gap_open;
    scoring->gap_extend = saved->gap_extend;
    scoring->scale_factor = saved->scale_factor;
    for (int32_t c = 0; c < saved->num_contexts && c < sbp->number_of_contexts; ++c)
        if (saved->kbp_gap_orig[c] && sbp->karlin_gapped && sbp->karlin_gapped[c])
            *sbp->karlin_gapped[c] = *saved->kbp_gap_orig[c];
    if (mode != 0) {
        int32_t** rows = s_ScoreRows(sbp, position_based);
        const int32_t n = position_based ? std::min(query_length, saved->rows) : saved->rows;
        for (int32_t i = 0; i < n; ++i)
            memcpy(rows[i], saved->orig_matrix[i], kTovinCompoAlphsize * sizeof(int32_t));
    }
}

// Also takes a record that s_SavedSearchNew could not finish, whose missing parts are null.
TovinCompo_SavedSearch* s_SavedSearchFree(TovinCompo_SavedSearch* saved)
{
    if (!saved)
        return nullptr;
    if (saved->kbp_gap_orig)
        for (int32_t c = 0; c < saved->num_contexts; ++c)
            Tovin_KarlinBlkFree(saved->kbp_gap_orig[c]);
    free(saved->kbp_gap_orig);
    // The rows share one allocation, which starts at the first of them, so only that one is freed.
    if (saved->orig_matrix && saved->rows > 0)
        free(saved->orig_matrix[0]);
    free(saved->orig_matrix);
    free(saved);
    return nullptr;
}

// Only subjects with an index of 0 or more own their source record. For the others the block is
// the caller's, and just the pointer is dropped.
void s_SubjectRelease(TovinCompo_Subject* subject)
{
    if (subject->index >= 0 && subject->local_data) {
        TovinCompo_SubjectSource* source =
            static_cast<TovinCompo_SubjectSource*>(subject->local_data);
        // The sequence goes back to its source before the block is freed, as seq_arg still refers
        // to that block.
        if (subject->length > 0)
            TovinSeqSrcReleaseSequence(source->seq_src, &source->seq_arg);
        TovinSequenceBlkFree(source->seq_arg.seq_blk);
        free(source);
    }
    // Cleared so that a second call finds nothing to release.
    subject->local_data = nullptr;
}

// Each list popped belongs to this loop, which frees it; a null from the heap ends it.
void s_EmptyHeap(TovinCompo_Heap* heap)
{
    while (void* list = TovinCompo_HeapPop(heap))
        Tovin_HSPListFree(static_cast<TovinHSPList*>(list));
}

}  // namespace vorn
