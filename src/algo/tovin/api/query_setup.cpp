/*
 * Turns a source of queries into the two structures the engine reads: the table of contexts and
 * the block with residues and masks. SetupQueryInfo_OMF must run first, because it fixes the
 * length and offset of each context, and SetupQueries_OMF then writes residues at those offsets.
 * Both choose strands with ChooseQueryStrand and must agree, or the copied residues would not fit
 * the layout. A query that fails with a CException does not stop the others: the first step gives
 * it length zero, the second records a message and marks its contexts invalid.
 */
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/filtered_frames.hpp>
#include <algo/tovin/api/gencode_singleton.hpp>
#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/core/tovin_setup.hpp>
#include <algo/tovin/core/tovin_util.hpp>
#include "strand_choice.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace vorn {
namespace tovin {

using namespace objects;

unsigned int GetNumberOfContexts(ETovinProgramType program)
{
    // A count of zero marks a program type the engine does not know. Callers use the count as the
    // stride from one query's contexts to the next, so it has to be positive.
    unsigned int n = TOVIN_GetNumberOfContexts(program);
    if (n == 0) {
        VORN_THROW(CTovinException, eNotSupported,
                   "Cannot get number of contexts for invalid program "
                   "type: " + Tovin_ProgramNameFromType(program) + " (" +
                   std::to_string(unsigned(program)) + ")");
    }
    return n;
}

namespace {

bool s_IsNucleotideUntranslated(ETovinProgramType program)
{
    // Mapping is laid out like eProgTovinn, with one context for each strand.
    return program == eProgTovinn || program == eProgMapping;
}

/// Sets a context's length; its offset follows the context before it,
/// past the sentinel they share when that one is not empty.
void s_SetContext(TovinQueryInfo* qinfo, int index, uint32_t length)
{
    // Reads the context before this one, so contexts have to be set in ascending order. Lengths
    // 10, 0 and 5 give offsets 0, 11 and 11: the empty context takes no room and adds no sentinel.
    TovinContextInfo* ctx = qinfo->context_array;
    int32_t offset = 0;
    if (index > 0) {
        const TovinContextInfo& prev = ctx[index - 1];
        offset = prev.query_offset + prev.context_length + (prev.context_length ? 1 : 0);
    }
    ctx[index].query_offset = offset;
    ctx[index].context_length = int32_t(length);
    // The flag is only ever cleared here; a context with residues keeps the value it already had.
    if (length == 0)
        ctx[index].is_valid = false;
}

void s_CheckStrand(ENa_strand s)
{
    if (s != eNa_strand_unknown && s != eNa_strand_plus && s != eNa_strand_minus &&
        s != eNa_strand_both)
        std::abort();   // the strand choice never produces another value
}

} // namespace

void SetupQueryInfo_OMF(const ITovinQuerySource& queries, ETovinProgramType program,
                        ENa_strand strand_option, TovinQueryInfo** qinfo)
{
    const int num_queries = int(queries.Size());
    // The holder frees the structure if anything below throws; *qinfo is written only on success,
    // at the end.
    CTovinQueryInfo holder(TovinQueryInfoNew(program, num_queries));
    if (holder.Get() == nullptr)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Query info");
    TovinQueryInfo* info = holder.Get();

    const unsigned int n = GetNumberOfContexts(program);
    const bool nucleotide = s_IsNucleotideUntranslated(program);
    const bool translated = Tovin_QueryIsTranslated(program) != 0;

    if (nucleotide || translated) {
        // The first query alone decides where the contexts in use begin. If it is searched on the
        // minus strand only, its plus contexts are empty: three frames when translated, one strand
        // otherwise.
        ENa_strand s = ChooseQueryStrand(queries.GetStrand(0), program, strand_option);
        if (s == eNa_strand_minus)
            info->first_context = translated ? 3 : 1;
    }

    uint32_t longest = 0;
    uint32_t shortest = INT_MAX;
    for (int j = 0; j < num_queries; ++j) {
        const int c = j * int(n);
        TSeqPos length = 0;
        try {
            length = queries.GetLength(j);
        } catch (const CException&) {
            length = 0;   // query setup reports this query's failure
        }
        const ENa_strand s = ChooseQueryStrand(queries.GetStrand(j), program, strand_option);
        if (translated) {
            s_CheckStrand(s);
            for (unsigned int i = 0; i < n; ++i) {
                uint32_t p = uint32_t(TOVIN_GetTranslatedProteinLength(int(length), i));
                // Both extremes are taken before unused frames are set to zero, so longest also
                // counts frames of a strand that is not searched. The zero lengths enter shortest
                // further down.
                longest = std::max(longest, p);
                shortest = std::min(shortest, p);
                // Frames 0 to 2 belong to the plus strand and 3 to 5 to the minus strand. Unused
                // frames keep their place with length zero, so frame i of query j is still context
                // j * n + i.
                if ((s == eNa_strand_plus && i >= 3) || (s == eNa_strand_minus && i < 3))
                    p = 0;
                s_SetContext(info, c + int(i), p);
            }
        } else if (nucleotide) {
            s_CheckStrand(s);
            longest = std::max(longest, uint32_t(length));
            shortest = std::min(shortest, uint32_t(length));
            // For 100 bases on both strands the contexts start at offsets 0 and 101. With the
            // minus strand alone the first has length zero and the second starts at 0.
            s_SetContext(info, c, s == eNa_strand_minus ? 0 : length);
            s_SetContext(info, c + 1, s == eNa_strand_plus ? 0 : length);
        } else {
            longest = std::max(longest, uint32_t(length));
            shortest = std::min(shortest, uint32_t(length));
            s_SetContext(info, c, length);
        }
        // A query searched on one strand has empty contexts, so the shortest length is zero, and
        // std::min keeps it there for the queries that follow.
        if ((translated || nucleotide) && (s == eNa_strand_plus || s == eNa_strand_minus))
            shortest = 0;
        if (program == eProgMapping) {
            const uint32_t flags = uint32_t(queries.GetSegmentInfo(j));
            info->context_array[c].mapper_flags = flags;
            info->context_array[c + 1].mapper_flags = flags;
        }
    }
    info->max_length = longest;
    info->shortest_context = shortest;
    *qinfo = holder.Release();
}

// The caller owns the returned structure.
TovinQueryInfo* SafeSetupQueryInfo(const ITovinQuerySource& queries,
                                   const CTovinOptions* options)
{
    TovinQueryInfo* qinfo = nullptr;
    SetupQueryInfo_OMF(queries, options->GetProgramType(), options->GetStrandOption(), &qinfo);
    if (qinfo == nullptr)
        VORN_THROW(CTovinException, eInvalidArgument, "tovin::SetupQueryInfo failed");
    return qinfo;
}

namespace {

/// A residue buffer must cover exactly the contexts it is copied over.
void s_CheckSpan(const STovinSequence& seq, TSeqPos expected)
{
    // The copies below take their size from seq.length, so a longer sequence would run into the
    // next query's residues or past the buffer.
    if (seq.length != expected) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Query residues do not match the query length");
    }
}

/// The engine's table of a genetic code, added to its store when missing.
const Uint1* s_FindGeneticCodeTable(Uint4 id)
{
    const Uint1* table = GenCodeSingletonFind(id);
    if (table == nullptr) {
        std::unique_ptr<unsigned char[]> built = FindGeneticCode(int(id));
        if (built)
            GenCodeSingletonAdd(id, built.get());
        // Looked up again rather than returning built, whose memory is freed at the end of the
        // block above; the pointer handed out must be the store's own.
        table = GenCodeSingletonFind(id);
    }
    if (table == nullptr) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Failed to load genetic code " + std::to_string(id));
    }
    return table;
}

/// Moves a frame's list into a mask slot; the frames container forgets it.
void s_MoveFrame(CTovinQueryFilteredFrames& frames, int frame, TovinMaskLoc* mask, int slot)
{
    TovinSeqLoc** head = frames[frame];
    // The slot takes over the list, and the old head is cleared before the release so that the
    // list has a single owner.
    mask->context_masks[slot] = *head;
    *head = nullptr;
    frames.Release(frame);
}

} // namespace

// Needs the qinfo that SetupQueryInfo_OMF made from the same queries, program and strand option.
// It changes qinfo as well, clearing is_valid for queries that fail.
void SetupQueries_OMF(ITovinQuerySource& queries, TovinQueryInfo* qinfo,
                      TOVIN_SequenceBlk** seqblk, ETovinProgramType program,
                      ENa_strand strand_option, TSearchMessages& messages)
{
    const int num_queries = int(queries.Size());
    // One list for each query, so that messages[i] below is always in range.
    if (messages.size() != size_t(num_queries))
        messages.resize(num_queries);

    const unsigned int n = GetNumberOfContexts(program);
    const bool translated = Tovin_QueryIsTranslated(program) != 0;
    const bool nucleotide = s_IsNucleotideUntranslated(program);
    const ETovinEncoding encoding = GetQueryEncoding(program);

    const uint32_t engine_length = QueryInfo_GetSeqBufLen(qinfo);
    // The buffer starts zeroed, so a query that fails before its copy leaves zeros in its stretch
    // instead of stray bytes.
    STovinSequence::TBuffer buffer(
        static_cast<Uint1*>(std::calloc(size_t(engine_length) + 1, 1)));
    if (!buffer)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Query sequence buffer");

    // One slot for each context of each query, addressed as i * n plus the context's number within
    // the query.
    CTovinMaskLoc mask(TovinMaskLocNew(num_queries * int(n)));
    if (mask.Get() == nullptr)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Query masks");

    TovinContextInfo* ctx = qinfo->context_array;
    for (int i = 0; i < num_queries; ++i) {
        const int c = i * int(n);
        try {
            ENa_strand s = ChooseQueryStrand(queries.GetStrand(i), program, strand_option);
            // An unknown strand was laid out with both strands filled, so it is treated as both
            // here; the strand checks further down abort on any value other than plus, minus or
            // both.
            if ((translated || nucleotide) && s == eNa_strand_unknown)
                s = eNa_strand_both;

            CRef<CTovinQueryFilteredFrames> frames(
                new CTovinQueryFilteredFrames(program, queries.GetMaskedRegions(i)));
            // Masks are clipped to the query's own interval. This has to happen before
            // UseProteinCoords below, because from and to are positions on the query's location,
            // not on its translation.
            if (!frames->Empty()) {
                CConstRef<CSeq_loc> loc = queries.GetSeqLoc(i);
                const int from = int(loc->GetStart(eExtreme_Positional));
                const int to = int(loc->GetStop(eExtreme_Positional));
                if (frames->QueryHasMultipleFrames()) {
                    for (int f : frames->ListFrames()) {
                        for (int k = c; k < c + int(n); ++k) {
                            // Only frames that belong to a context of this query are clipped; the
                            // search stops at the first match, so no list is clipped twice.
                            if (ctx[k].reading_frame == f) {
                                TovinSeqLoc_RestrictToInterval((*frames)[f], from, to);
                                break;
                            }
                        }
                    }
                } else {
                    TovinSeqLoc_RestrictToInterval((*frames)[0], from, to);
                }
            }

            if (const CSeq_id* id = queries.GetSeqId(i)) {
                if (id->Which() == CSeq_id::e_not_set) {
                    std::string query_id = id->AsFastaString();
                    const std::string title = queries.GetTitle(i);
                    if (!title.empty())
                        query_id += " " + title;
                    messages[i].SetQueryId(query_id);
                } else {
                    // Read only with a message of the query; the text of an
                    // id of a kind is never empty.
                    messages[i].SetQueryIdMaker(
                        [held = CConstRef<CSeq_id>(id),
                         title_of = queries.GetTitleMaker(i)]() -> std::string {
                            // This may run long after the loop has moved on, so it uses its own
                            // reference to the id and its own title maker and does not touch
                            // queries.
                            const std::string query_id = held->AsFastaString();
                            const std::string title = title_of();
                            return title.empty() ? query_id : query_id + " " + title;
                        });
                }
            }

            Uint1* out = buffer.get();
            if (translated) {
                const Uint1* gc = s_FindGeneticCodeTable(queries.GetGeneticCodeId(i));
                STovinSequence seq =
                    queries.GetTovinSequence(i, encoding, s, eWithSentinels);
                const TSeqPos L = queries.GetLength(i);
                s_CheckSpan(seq, CalculateSeqBufferLength(L, encoding, s, eWithSentinels));
                // The strands lie one after the other with a shared sentinel between them. For L =
                // 100 on both strands the plus residues fill bytes 1 to 100, and minus points at
                // the sentinel in byte 101, one before its first residue. With the minus strand
                // alone that sentinel is byte 0, and plus goes unused because the plus contexts
                // are empty.
                const Uint1* plus = seq.data.get() + 1;
                const Uint1* minus = nullptr;
                if (s == eNa_strand_both)
                    minus = seq.data.get() + L + 1;
                else if (s == eNa_strand_minus)
                    minus = seq.data.get();
                for (int k = c; k < c + int(n); ++k) {
                    // Contexts of length zero, such as those of a strand not searched, have no
                    // room in the buffer.
                    if (ctx[k].context_length <= 0)
                        continue;
                    TOVIN_GetTranslation(plus, minus, int(L), ctx[k].reading_frame,
                                         out + ctx[k].query_offset, gc);
                }
            } else if (nucleotide) {
                STovinSequence seq =
                    queries.GetTovinSequence(i, encoding, s, eWithSentinels);
                const int k = s == eNa_strand_minus ? c + 1 : c;
                // One strand needs its residues and a sentinel at each end; the second adds its
                // residues and one more sentinel. For 100 bases that is 102, or 203 with both
                // strands.
                TSeqPos span = TSeqPos(ctx[k].context_length) + 2;
                if (s == eNa_strand_both)
                    span += TSeqPos(ctx[c + 1].context_length) + 1;
                s_CheckSpan(seq, span);
                // The copy begins on the sentinel shared with the context before it. The 203 bytes
                // above end at byte 202, which is also the offset of the next query.
                std::memcpy(out + ctx[k].query_offset, seq.data.get(), seq.length);
            } else {
                std::string warnings;
                STovinSequence seq = queries.GetTovinSequence(i, encoding, eNa_strand_unknown,
                                                              eWithSentinels, &warnings);
                s_CheckSpan(seq, TSeqPos(ctx[c].context_length) + 2);
                std::memcpy(out + ctx[c].query_offset, seq.data.get(), seq.length);
                // Warnings about residues become a message, but the query stays valid.
                if (!warnings.empty()) {
                    messages[i].push_back(
                        CRef<CSearchMessage>(new CSearchMessage(eSeverityWarning, i, warnings)));
                }
            }

            const TSeqPos query_length =
                TSeqPos(TovinQueryInfoGetQueryLength(qinfo, program, i));
            if (translated) {
                int first = 0, last = 5;
                if (s == eNa_strand_minus)
                    first = 3;
                else if (s == eNa_strand_plus)
                    last = 2;
                else if (s != eNa_strand_both)
                    std::abort();
                frames->UseProteinCoords(query_length);
                // k counts within the query, so the slot is c + k. For the third query, minus
                // strand only, c is 12 and slots 15 to 17 are filled.
                for (int k = first; k <= last; ++k) {
                    const int f = TOVIN_ContextToFrame(eProgTovinx, unsigned(k));
                    s_MoveFrame(*frames, f, mask.Get(), c + k);
                }
            } else if (Tovin_QueryIsNucleotide(program) && !Tovin_ProgramIsPhiTovin(program)) {
                if (s != eNa_strand_plus && s != eNa_strand_minus && s != eNa_strand_both)
                    std::abort();
                if (s == eNa_strand_plus || s == eNa_strand_both)
                    s_MoveFrame(*frames, 1, mask.Get(), c);
                if (s == eNa_strand_minus || s == eNa_strand_both)
                    s_MoveFrame(*frames, -1, mask.Get(), c + 1);
            } else {
                s_MoveFrame(*frames, 0, mask.Get(), i);
            }
        } catch (const CException& e) {
            // Masks and residues already stored for this query stay where they are; clearing
            // is_valid is what takes its contexts out of use.
            messages[i].push_back(
                CRef<CSearchMessage>(new CSearchMessage(eSeverityWarning, i, e.GetMsg())));
            for (int k = qinfo->first_context; k <= qinfo->last_context; ++k) {
                if (ctx[k].query_index == i)
                    ctx[k].is_valid = false;
            }
        }
    }

    CTOVIN_SequenceBlk blk;
    if (TovinSeqBlkNew(&blk.Slot()) != 0 || blk.Get() == nullptr)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Query sequence block");

    // Failures of single queries were only recorded so far. The whole batch is refused only if
    // validation fails too and there is text to report; the caller's messages keep the separate
    // lists.
    if (TovinSetup_Validate(qinfo, nullptr) != 0 && messages.HasMessages()) {
        VORN_THROW(CTovinException, EErrCode(7), messages.ToString());
    }

    // The block takes over the buffer. The length it is told leaves out the sentinels at the two
    // ends.
    TovinSeqBlkSetSequence(blk.Get(), buffer.release(), int(engine_length) - 2);
    blk->lcase_mask = mask.Release();
    blk->lcase_mask_allocated = true;
    *seqblk = blk.Release();
}

TOVIN_SequenceBlk* SafeSetupQueries(ITovinQuerySource& queries, const CTovinOptions* options,
                                    TovinQueryInfo* qinfo, TSearchMessages& messages)
{
    // The holder frees the block if the setup throws; on success the caller owns the result.
    CTOVIN_SequenceBlk blk;
    SetupQueries_OMF(queries, qinfo, &blk.Slot(), options->GetProgramType(),
                     options->GetStrandOption(), messages);
    return blk.Release();
}

} // namespace tovin
} // namespace vorn
