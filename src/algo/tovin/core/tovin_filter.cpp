/*
 * Turns filter settings into lists of masked ranges per query context, and uses those lists to
 * overwrite residues or to find the stretches left to search. Option text is parsed into an
 * options record, which can be printed back as text. TovinSetUp_GetFilteringLocations runs the
 * filters over the valid contexts and merges in the lower-case ranges; its result feeds
 * TovinSetUp_MaskQuery and TOVIN_ComplementMaskLocations. Ranges include both ends and count from
 * the start of their context, and those of nucleotide minus contexts are held in plus-strand
 * coordinates, so both consumers mirror them. Two converters move six-frame masks between DNA and
 * protein coordinates.
 */
#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_validate.hpp>
#include "tovin_text.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <algorithm>
#include "tovin_util_private.hpp"
#include <vector>

namespace vorn {

// Rewrites the ranges in place, from residues of a frame to bases of the query. The six frames of
// query q sit in contexts 6q to 6q + 5, in the order of kFrames.
int16_t TovinMaskLocProteinToDNA(TovinMaskLoc* mask, const TovinQueryInfo* query_info)
{
    if (!mask || !query_info)
        return 0;
    static const int kFrames[6] = {1, 2, 3, -1, -2, -3};
    for (int q = 0; q < query_info->query_count; ++q) {
        const int length = TovinQueryInfoGetQueryLength(query_info, eProgTovinx, q);
        for (int j = 0; j < 6; ++j) {
            const int c = 6 * q + j;
            if (c >= mask->total_size)
                break;
            const int f = kFrames[j];
            for (TovinSeqLoc* l = mask->context_masks[c]; l; l = l->next_loc) {
                SSeqRange* r = l->seq_range;
                int left, right;
                if (f > 0) {
                    // In frame 2, residues 10 to 20 become bases 31 to 61, the first base of the
                    // codon at either end.
                    left = f + 3 * r->left - 1;
                    right = f + 3 * r->right - 1;
                } else {
                    // Minus frames run backwards, so the right residue gives the left base. Both
                    // results go to locals first, because each assignment to r would otherwise
                    // destroy an input of the other.
                    left = f + length - 3 * r->right + 1;
                    right = f + length - 3 * r->left;
                }
                // Clamping keeps both ends inside 0 to length - 1 when a frame's arithmetic runs
                // past the query.
                r->left = std::max(0, std::min(left, length - 1));
                r->right = std::max(0, std::min(right, length - 1));
            }
        }
    }
    return 0;
}

// Replaces the DNA ranges of a query's six contexts with residue ranges, one new list per frame.
// It stops at the first query whose six slots do not fit in the mask.
int16_t TovinMaskLocDNAToProtein(TovinMaskLoc* mask, const TovinQueryInfo* query_info)
{
    if (!mask || !query_info || query_info->query_count == 0)
        return 0;
    static const int kFrames[6] = {1, 2, 3, -1, -2, -3};
    for (int q = 0; q < query_info->query_count; ++q) {
        const int first = 6 * q;
        if (first + 5 >= mask->total_size)
            break;
        const int length = TovinQueryInfoGetQueryLength(query_info, eProgTovinx, q);
        // The old lists are detached first and freed after the last frame, since old[0] may serve
        // as the source for several frames.
        TovinSeqLoc* old[6];
        for (int i = 0; i < 6; ++i) {
            old[i] = mask->context_masks[first + i];
            mask->context_masks[first + i] = nullptr;
        }
        for (int i = 0; i < 6; ++i) {
            const int f = kFrames[i];
            const int last = query_info->context_array[first + i].context_length - 1;
            // A frame without ranges of its own takes those of the first context, so a mask given
            // once for the query reaches all six frames.
            const TovinSeqLoc* src = old[i] ? old[i] : old[0];
            for (; src; src = src->next_loc) {
                int a = src->seq_range->left, b = src->seq_range->right, from, to;
                if (f > 0) {
                    // In frame 2, bases 31 to 61 give (31 - 2 + 1) / 3 = 10 and (61 - 2 + 1) / 3 =
                    // 20.
                    from = (a - f + 1) / 3;
                    to = (b - f + 1) / 3;
                } else {
                    // The ends swap again on the minus strand: with length 300 and frame -1, bases
                    // 237 to 269 give residues 10 to 20.
                    from = (length + f - b) / 3;
                    to = (length + f - a) / 3;
                }
                // The limit is the frame's last residue, since a base near the query's end may
                // belong to no full codon.
                from = std::max(0, std::min(from, last));
                to = std::max(0, std::min(to, last));
                if (!TovinSeqLocNew(&mask->context_masks[first + i], from, to))
                    break;
            }
        }
        for (int i = 0; i < 6; ++i)
            TovinSeqLocFree(old[i]);
    }
    return 0;
}

static bool s_IsNuclMinusContext(ETovinProgramType program, int context)
{
    // For these two programs the odd contexts are the minus strands; the frames of translated
    // queries are not covered by this test.
    return (program == eProgTovinn || program == eProgMapping) && (context & 1);
}

// Lists the unmasked stretches in offsets of the whole query buffer. For a context at 0 to 99 with
// masks 10 to 19 and 50 to 59 it gives 0 to 9, 20 to 49 and 60 to 99. The walk relies on mask
// lists sorted by position.
int16_t TOVIN_ComplementMaskLocations(ETovinProgramType program,
                                      const TovinQueryInfo* query_info,
                                      const TovinMaskLoc* mask, TovinSeqLoc** segments)
{
    if (!segments)
        return -1;
    *segments = nullptr;
    if (!query_info)
        return 0;
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        const TovinContextInfo& ctx = query_info->context_array[c];
        if (!ctx.is_valid)
            continue;
        const int s = ctx.query_offset;
        const int e = s + ctx.context_length - 1;
        TovinSeqLoc* list = (mask && c < mask->total_size) ? mask->context_masks[c] : nullptr;
        // A context without masks is searchable from end to end.
        if (!list) {
            TovinSeqLocNew(segments, s, e);
            continue;
        }
        const bool minus = s_IsNuclMinusContext(program, c);
        // Mirroring turns ascending ranges into descending ones, so the list is reversed to let
        // the walk go forward. This happens in the caller's mask, which keeps the new order.
        if (minus)
            TovinSeqLocListReverse(&mask->context_masks[c]);
        // The reversal changes the head of the list, so it has to be read again.
        list = mask->context_masks[c];
        int next_start = s;
        bool reached_end = false;
        for (const TovinSeqLoc* l = list; l; l = l->next_loc) {
            int a = l->seq_range->left, b = l->seq_range->right;
            // A minus context at 101 to 200 with mask 10 to 19 has its masked stretch at 181 to
            // 190.
            int from = minus ? e - b : s + a;
            int to = minus ? e - a : s + b;
            // A stretch that would end before it starts (touching masks) is dropped.
            if (from > next_start)
                TovinSeqLocNew(segments, next_start, from - 1);
            // The maximum matters when one mask lies inside another: after 10 to 40, a mask of 20
            // to 25 must leave the next start at 41, not 26.
            next_start = std::max(next_start, to + 1);
            if (to >= e) {
                reached_end = true;
                break;
            }
        }
        // Adds the tail after the last mask, unless a mask already reached the end of the context.
        if (!reached_end && next_start <= e)
            TovinSeqLocNew(segments, next_start, e);
    }
    return 0;
}

// Runs the filters chosen in the options over one sequence; here seg and read quality yield
// ranges, while dust, repeat and window masker options add none. The caller owns the list left in
// *locations.
int16_t TovinSetUp_Filter(ETovinProgramType program, const uint8_t* sequence, int length,
                          int offset, const STovinFilterOptions* filter_options,
                          TovinSeqLoc** locations, Tovin_Message** messages)
{
    if (!locations)
        return kTovinStatusInvalidArgument;
    *locations = nullptr;
    int16_t status = STovinFilterOptionsValidate(program, filter_options, messages);
    if (status)
        return status;
    if (filter_options->seg_options) {
        SegParameters* params = SegParametersNewAa();
        if (!params)
            return kTovinStatusOutOfMemory;
        params->merge_overlaps = true;
        const SSegOptions* seg = filter_options->seg_options;
        // A value of zero or below keeps the default from SegParametersNewAa.
        if (seg->seg_window > 0)
            params->window = seg->seg_window;
        if (seg->seg_locut > 0.0)
            params->low_cutoff = seg->seg_locut;
        if (seg->seg_hicut > 0.0)
            params->high_cutoff = seg->seg_hicut;
        status = static_cast<int16_t>(SeqBufferSeg(sequence, length, offset, params, locations));
        SegParametersFree(params);
    }
    if (filter_options->read_quality_options) {
        TovinSeqLoc* rq = nullptr;
        status = static_cast<int16_t>(FilterQueriesForMapping(
            sequence, length, offset, filter_options->read_quality_options, &rq));
        // Read-quality ranges take the place of the seg ranges and are not merged with them, so
        // the earlier list is freed.
        TovinSeqLocFree(*locations);
        *locations = rq;
    }
    return status;
}

// Builds one merged mask list per valid context. On a failure in the middle, *mask stays allocated
// with the contexts done so far, and the caller has to free it.
int16_t TovinSetUp_GetFilteringLocations(TOVIN_SequenceBlk* query_blk,
                                         const TovinQueryInfo* query_info,
                                         ETovinProgramType program,
                                         const STovinFilterOptions* filter_options,
                                         TovinMaskLoc** mask, Tovin_Message** messages)
{
    if (!query_blk || !query_info || !mask)
        return kTovinStatusInvalidArgument;
    *mask = TovinMaskLocNew(query_info->last_context + 1);
    // The mask has last_context + 1 slots, so it can be indexed directly by context number even
    // when first_context is not 0.
    if (!*mask)
        return kTovinStatusOutOfMemory;
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        const TovinContextInfo& ctx = query_info->context_array[c];
        if (!ctx.is_valid)
            continue;
        TovinSeqLoc* list = nullptr;
        if (filter_options) {
            int16_t status = TovinSetUp_Filter(program, query_blk->sequence + ctx.query_offset,
                                               ctx.context_length, 0, filter_options, &list,
                                               messages);
            if (status) {
                Tovin_MessageWrite(messages, eSeverityError, c, "Failure at filtering");
                return status;
            }
        }
        // The filter saw the minus strand's own residues, so its ranges are turned round. This has
        // to precede the append below, which adds lower-case ranges without turning them.
        if (s_IsNuclMinusContext(program, c))
            TovinSeqLocReverse(list, ctx.context_length);
        TovinMaskLoc* lcase = query_blk->lcase_mask;
        if (lcase && c < lcase->total_size && lcase->context_masks[c]) {
            TovinSeqLocAppend(&list, lcase->context_masks[c]);
            // The ranges now belong to list; clearing the slot prevents a double free, and a
            // second call will find no lower-case ranges here.
            lcase->context_masks[c] = nullptr;
        }
        // Combining comes last so that overlaps between filtered and lower-case ranges are merged
        // as well.
        TovinSeqLocCombine(&list, 0);
        (*mask)->context_masks[c] = list;
    }
    return 0;
}

// Overwrites the masked residues of one buffer. With reverse set, ranges are first mirrored within
// length, and then offset is subtracted to get buffer positions.
void Tovin_MaskTheResidues(uint8_t* buffer, int length, Boolean nucleotide,
                           const TovinSeqLoc* list, Boolean reverse, int offset)
{
    const uint8_t kMask = nucleotide ? 14 : 21;
    for (; list; list = list->next_loc) {
        int left = list->seq_range->left, right = list->seq_range->right;
        if (reverse) {
            // With length 100, the range 10 to 19 becomes 80 to 89.
            int l = length - 1 - right;
            right = length - 1 - left;
            left = l;
        }
        // Ranges are clipped to the buffer; a bad mask must not write outside it.
        int from = std::max(left - offset, 0);
        // With offset 25, the range 30 to 40 covers buffer positions 5 to 15. A range wholly
        // outside leaves from above to, and the loop does nothing.
        int to = std::min(right - offset, length - 1);
        for (int i = from; i <= to; ++i)
            buffer[i] = kMask;
    }
}

void TovinSetUp_MaskQuery(TOVIN_SequenceBlk* query_blk, const TovinQueryInfo* query_info,
                          const TovinMaskLoc* mask, ETovinProgramType program)
{
    if (!query_blk || !query_info || !mask)
        return;
    // Without a single masked range the query stays as it is, and no unmasked copy is made.
    bool any = false;
    for (int c = 0; c < mask->total_size && !any; ++c)
        any = mask->context_masks[c] != nullptr;
    if (!any || !query_blk->sequence)
        return;
    const TovinContextInfo& last = query_info->context_array[query_info->last_context];
    // The 2 counts one byte before the first residue and one after the last: a last context at
    // offset 101 with length 100 makes 203 bytes.
    const int total = last.query_offset + last.context_length + 2;
    const uint8_t* start = query_blk->sequence_start ? query_blk->sequence_start
                                                     : query_blk->sequence - 1;
    // The copy must be taken before the first residue is overwritten. A query that already has one
    // keeps it, as a later copy would contain masked residues.
    if (!query_blk->nomask_allocated) {
        uint8_t* copy = static_cast<uint8_t*>(TovinMemDup(start, total));
        if (copy) {
            query_blk->sequence_start_nomask = copy;
            // The copy begins one byte before the residues, so the residues themselves start at
            // copy + 1.
            query_blk->sequence_nomask = copy + 1;
            query_blk->nomask_allocated = true;
        }
    }
    const bool nucleotide = program == eProgTovinn || program == eProgMapping;
    for (int c = query_info->first_context; c <= query_info->last_context; ++c) {
        const TovinContextInfo& ctx = query_info->context_array[c];
        if (!ctx.is_valid || c >= mask->total_size)
            continue;
        // Passing the context's own start and length keeps a mask from spilling into the
        // neighbouring context.
        Tovin_MaskTheResidues(query_blk->sequence + ctx.query_offset, ctx.context_length,
                              nucleotide, mask->context_masks[c],
                              s_IsNuclMinusContext(program, c), 0);
    }
}

// ---------------------------------------------------------------------------
// Filter strings

static bool s_IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits at runs of blanks and tabs, so "20  64 1" gives three tokens and no empty ones.
static std::vector<std::string> s_Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && s_IsBlank(text[i]))
            ++i;
        size_t j = i;
        while (j < text.size() && !s_IsBlank(text[j]))
            ++j;
        if (j > i)
            tokens.push_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

// Accepts a token only if the whole of it is a number: "12" passes, "12x" and "" fail, and *value
// is then left alone.
static bool s_ParseInt(const std::string& token, int* value)
{
    // strtol sets errno on overflow but does not clear it on success, so an old error must be
    // wiped first.
    errno = 0;
    char* end = nullptr;
    long v = strtol(token.c_str(), &end, 10);
    // The range test matters where long is wider than int; there 3000000000 parses without error
    // but does not fit.
    if (errno || end == token.c_str() || *end || v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

static bool s_ParseDouble(const std::string& token, double* value)
{
    errno = 0;
    char* end = nullptr;
    double v = strtod(token.c_str(), &end);
    if (errno || end == token.c_str() || *end)
        return false;
    *value = v;
    return true;
}

// The text after `key` in `arg` with leading blanks skipped, or none.
static bool s_AfterKey(const std::string& arg, const char* key, std::string* rest)
{
    // The key is found anywhere in the argument, not just at a word's start. When it is missing,
    // *rest is left unchanged.
    size_t pos = arg.find(key);
    if (pos == std::string::npos)
        return false;
    pos += strlen(key);
    while (pos < arg.size() && s_IsBlank(arg[pos]))
        ++pos;
    *rest = arg.substr(pos);
    return true;
}

// Reports the bad argument and frees the options; callers then return 1. The text is built before
// the free, so if building it throws, the catch in s_OptionsFromString still frees the options
// once.
static STovinFilterOptions* s_ParseFail(STovinFilterOptions* parsed, const std::string& arg,
                                        Tovin_Message** messages)
{
    if (messages) {
        std::string text = "Error parsing filter string: " + arg;
        Tovin_MessageWrite(messages, eSeverityError, kTovinMessageNoContext, text.c_str());
    }
    return STovinFilterOptionsFree(parsed);
}

// Reads instructions letter by letter into a fresh options record. *options is set only on
// success, and *messages is nulled at the start, so the caller must not keep an earlier message
// there.
static int16_t s_OptionsFromString(ETovinProgramType program, const char* text,
                                   STovinFilterOptions** options,
                                   Tovin_Message** messages)
{
    if (!options)
        return kTovinStatusInvalidArgument;
    *options = nullptr;
    if (messages)
        *messages = nullptr;
    STovinFilterOptions* parsed = nullptr;
    int16_t status = STovinFilterOptionsNew(&parsed, eFilterNone);
    if (status)
        return status;
    // Null text and "F" in either case mean no filtering, which is still a valid options record
    // and not null.
    if (!text || strcasecmp(text, "F") == 0) {
        *options = parsed;
        return 0;
    }
    // The argument texts can fail to grow: the options made so far go with them.
    try {
        const size_t n = strlen(text);
        size_t i = 0;
        if (n >= 2 && text[0] == 'm' && text[1] == ' ') {
            parsed->mask_at_hash = true;
            i = 2;
        }
        const bool nucl_default = program == eProgTovinn || program == eProgMapping;
        for (; i < n; ++i) {
            const char c = text[i];
            // These letters stand for default settings, dust for nucleotide programs and seg for
            // the others. They replace earlier ones: for a protein program "S 10 1.8 2.1;L" ends
            // with the seg defaults.
            if (c == 'L' || c == 'T') {
                if (nucl_default) {
                    parsed->dust_options = SDustOptionsFree(parsed->dust_options);
                    status = SDustOptionsNew(&parsed->dust_options);
                } else {
                    parsed->seg_options = SSegOptionsFree(parsed->seg_options);
                    status = SSegOptionsNew(&parsed->seg_options);
                }
                // The comma expression frees the options first and then yields the status to
                // return.
                if (status)
                    return (STovinFilterOptionsFree(parsed), kTovinStatusOutOfMemory);
                continue;
            }
            if (c == 'm') {
                parsed->mask_at_hash = true;
                continue;
            }
            // Other characters, among them the ';' after an instruction without argument, are
            // skipped without an error.
            if (c != 'D' && c != 'S' && c != 'R' && c != 'W')
                continue;
            // The instruction's argument: up to the next ';', at most 128 characters kept.
            size_t j = i + 1;
            while (j < n && s_IsBlank(text[j]))
                ++j;
            size_t end = j;
            while (end < n && text[end] != ';')
                ++end;
            // For "D 20 64 1;L" the argument is "20 64 1", and reading goes on at L.
            std::string arg(text + j, std::min<size_t>(end - j, 128));
            while (!arg.empty() && s_IsBlank(arg.back()))
                arg.pop_back();
            // Skipping the argument also keeps letters inside it, such as an m in a database name,
            // from being read as instructions.
            i = end;  // the loop steps over the ';'

            if (c == 'D') {
                parsed->dust_options = SDustOptionsFree(parsed->dust_options);
                if (SDustOptionsNew(&parsed->dust_options))
                    return (STovinFilterOptionsFree(parsed), kTovinStatusOutOfMemory);
                // A bare D keeps the defaults; otherwise exactly three integers are required.
                if (!arg.empty()) {
                    std::vector<std::string> t = s_Tokens(arg);
                    SDustOptions* d = parsed->dust_options;
                    if (t.size() != 3 || !s_ParseInt(t[0], &d->dust_level)
                        || !s_ParseInt(t[1], &d->dust_window) || !s_ParseInt(t[2], &d->dust_linker))
                        return (s_ParseFail(parsed, arg, messages), 1);
                }
            } else if (c == 'S') {
                parsed->seg_options = SSegOptionsFree(parsed->seg_options);
                if (SSegOptionsNew(&parsed->seg_options))
                    return (STovinFilterOptionsFree(parsed), kTovinStatusOutOfMemory);
                if (!arg.empty()) {
                    std::vector<std::string> t = s_Tokens(arg);
                    SSegOptions* s = parsed->seg_options;
                    // A failure at a later token may leave earlier values already stored, which
                    // does no harm because the whole record is then freed.
                    if (t.size() != 3 || !s_ParseInt(t[0], &s->seg_window)
                        || !s_ParseDouble(t[1], &s->seg_locut) || !s_ParseDouble(t[2], &s->seg_hicut))
                        return (s_ParseFail(parsed, arg, messages), 1);
                }
            } else if (c == 'R') {
                parsed->repeat_filter_options = SRepeatFilterOptionsFree(parsed->repeat_filter_options);
                if (SRepeatFilterOptionsNew(&parsed->repeat_filter_options))
                    return (STovinFilterOptionsFree(parsed), kTovinStatusOutOfMemory);
                std::string db;
                // The database name is the rest of the argument, inner blanks included, unlike for
                // W, where it ends at the first blank.
                if (s_AfterKey(arg, "-d", &db)
                    && SRepeatFilterOptionsResetDB(&parsed->repeat_filter_options, db.c_str()))
                    return (STovinFilterOptionsFree(parsed), kTovinStatusOutOfMemory);
            } else {
                parsed->window_masker_options =
                    SWindowMaskerOptionsFree(parsed->window_masker_options);
                if (SWindowMaskerOptionsNew(&parsed->window_masker_options))
                    return (STovinFilterOptionsFree(parsed), kTovinStatusOutOfMemory);
                std::string rest;
                // -t is looked at only when the argument has no -d, so a database takes precedence
                // over a taxonomy number here.
                if (s_AfterKey(arg, "-d", &rest)) {
                    size_t stop = 0;
                    while (stop < rest.size() && !s_IsBlank(rest[stop]))
                        ++stop;
                    if (SWindowMaskerOptionsResetDB(&parsed->window_masker_options,
                                                    rest.substr(0, stop).c_str()))
                        return (STovinFilterOptionsFree(parsed), kTovinStatusOutOfMemory);
                } else if (s_AfterKey(arg, "-t", &rest)) {
                    // strtol gives 0 for text that is not a number, and the test below then leaves
                    // taxonomy_id as it was.
                    int taxid = static_cast<int>(strtol(rest.c_str(), nullptr, 10));
                    if (taxid != 0)
                        parsed->window_masker_options->taxonomy_id = taxid;
                }
            }
        }
    } catch (...) {
        // parsed is a plain pointer that no destructor frees; the exception goes on to
        // Tovin_GuardMemory in the public function.
        STovinFilterOptionsFree(parsed);
        throw;
    }
    *options = parsed;
    return 0;
}

int16_t TovinFilteringOptionsFromString(ETovinProgramType program, const char* text,
                                        STovinFilterOptions** options,
                                        Tovin_Message** messages)
{
    return Tovin_GuardMemory(int16_t(kTovinStatusOutOfMemory), [&] {
        return s_OptionsFromString(program, text, options, messages);
    });
}

// Text growing by doubling, as callers of the printer expect from the record form.
struct SGrowingText {
    // Grown with realloc and handed to the caller as the result, so it has to be released with
    // free.
    char*  data = nullptr;
    size_t length = 0;
    size_t capacity = 0;

    // Appends piece and keeps the text terminated. On failure it returns false and the earlier
    // text stays valid. piece must not point into data, which realloc may move.
    bool Add(const char* piece)
    {
        size_t n = strlen(piece);
        if (length + n + 1 > capacity) {
            size_t room = capacity == 0 ? 64 : 2 * std::max(length, n);
            // Doubling can still be too little for a long piece: an empty text and a piece of 100
            // characters need 101 bytes, not 64.
            room = std::max(room, length + n + 1);
            char* grown = static_cast<char*>(realloc(data, room));
            if (!grown)
                return false;
            data = grown;
            capacity = room;
        }
        // Copying n + 1 bytes brings the terminator along, while length counts the characters
        // without it.
        memcpy(data + length, piece, n + 1);
        length += n;
        return true;
    }
};

// Writes the options in the form TovinFilteringOptionsFromString reads. The caller owns the
// returned text; null means that memory ran out.
char* TovinFilteringOptionsToString(const STovinFilterOptions* options)
{
    SGrowingText text;
    // Adding an empty piece allocates the buffer, so data is non-null and terminated from here on.
    if (!text.Add(""))
        return nullptr;
    bool ok = true;
    if (options) {
        if (const SDustOptions* d = options->dust_options) {
            // These default values are shortened to "L;"; others are written out, such as "D 30 64
            // 1;". The reader takes L as dust only for the nucleotide programs.
            if (d->dust_level == 20 && d->dust_window == 64 && d->dust_linker == 1)
                ok = ok && text.Add("L;");
            else
                ok = ok && text.Add(TovinFormat("D %d %d %d;", d->dust_level, d->dust_window,
                                             d->dust_linker).c_str());
        }
        if (const SSegOptions* s = options->seg_options) {
            // The cutoffs are printed with one decimal, so 1.87 is written as 1.9 and does not
            // come back exactly.
            if (s->seg_window == 12 && s->seg_locut == 2.2 && s->seg_hicut == 2.5)
                ok = ok && text.Add("L;");
            else
                ok = ok && text.Add(TovinFormat("S %d %1.1f %1.1f;", s->seg_window, s->seg_locut,
                                             s->seg_hicut).c_str());
        }
        if (const SRepeatFilterOptions* r = options->repeat_filter_options) {
            if (r->database)
                ok = ok && text.Add("R -d ") && text.Add(r->database) && text.Add(";");
            else
                ok = ok && text.Add("R;");
        }
        if (const SWindowMaskerOptions* w = options->window_masker_options) {
            // A taxonomy number wins over a database name, and with neither set nothing is written
            // for this filter.
            if (w->taxonomy_id != 0)
                ok = ok && text.Add(TovinFormat("W -t %d;", w->taxonomy_id).c_str());
            else if (w->database)
                ok = ok && text.Add("W -d ") && text.Add(w->database) && text.Add(";");
        }
        if (options->mask_at_hash)
            ok = ok && text.Add("m;");
    }
    // Empty text means that no option wrote anything, and "F" is what the reader takes for no
    // filtering.
    if (ok && text.length == 0)
        ok = text.Add("F");
    // Once a piece fails, ok stays false and the && chains add nothing more, so an incomplete text
    // is dropped here.
    if (!ok) {
        free(text.data);
        return nullptr;
    }
    return text.data;
}

}  // namespace vorn
