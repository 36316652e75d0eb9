// Read word hits of one subject turned into mapped HSPs: each hit is
// verified over the full word, aligned with the jump-table extension and
// kept with its edits, splice edges and subject overhangs.
#include "tovin_jumper_private.hpp"

#include <algo/tovin/core/tovin_na_lookup.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vorn {

// Releases the two base arrays before the struct that points to them. Null is accepted, and so is
// a half-filled struct from a failed copy, because calloc left its missing pointers null and free
// ignores those.
int SequenceOverhangsFree(SequenceOverhangs* overhangs)
{
    if (overhangs) {
        free(overhangs->left);
        free(overhangs->right);
        free(overhangs);
    }
    return 0;
}

static bool s_IsSpliceDinucleotide(uint8_t code)
{
    switch (code) {
    case 1: case 2: case 4: case 7: case 8: case 11: case 13: case 14:
        return true;
    default:
        return false;
    }
}

// Packs two neighbouring subject bases into one number, first base times four plus the second, so
// bases 2 and 3 give 11, which is in the splice list and gets the kMapperEdgeSplice bit. The
// caller must make sure that first and first + 1 both lie in the subject.
static uint8_t s_EdgeByte(const uint8_t* subject, int32_t first)
{
    const uint8_t code =
        static_cast<uint8_t>(s_PackedBase(subject, first) * 4 + s_PackedBase(subject, first + 1));
    return s_IsSpliceDinucleotide(code) ? code | kMapperEdgeSplice : code;
}

// Records what borders the HSP on the subject at both ends. Returns -1 for missing input or failed
// allocation and 0 otherwise; finding no splice signal is not an error. Mapping info is created on
// demand and stays attached to the HSP.
int JumperFindSpliceSignals(TovinHSP* hsp, int32_t query_length, const uint8_t* subject,
                            int32_t subject_length)
{
    if (!hsp || !subject)
        return -1;
    if (!hsp->mapping_info && !(hsp->mapping_info = TovinHSPMappingInfoNew()))
        return -1;
    TovinHSPMappingInfo* info = hsp->mapping_info;
    const int32_t s = hsp->subject.offset;
    // The left edge is the two bases just before the HSP, at s - 2 and s - 1. It is marked outer
    // when the alignment already starts at read base 0, or when fewer than two subject bases
    // precede it.
    info->left_edge = hsp->query.offset != 0 && s > 1 ? s_EdgeByte(subject, s - 2)
                                                       : static_cast<uint8_t>(kMapperEdgeOuter);
    // Both bases after the HSP must lie in the subject.
    const int32_t e = hsp->subject.end;
    info->right_edge = hsp->query.end != query_length && e + 1 < subject_length
        ? s_EdgeByte(subject, e)
        : static_cast<uint8_t>(kMapperEdgeOuter);
    return 0;
}

// Unpacks n subject bases into a new array, one base per byte, which the caller must free. A count
// of zero or less succeeds with length 0 and leaves the pointer untouched, so a false result means
// that memory ran out.
static bool s_CopyBases(uint8_t** to, int32_t* len, const uint8_t* subject, int32_t from,
                        int32_t n)
{
    *len = 0;
    if (n <= 0)
        return true;
    *to = static_cast<uint8_t*>(malloc(n));
    if (!*to)
        return false;
    for (int32_t k = 0; k < n; ++k)
        (*to)[k] = s_PackedBase(subject, from + k);
    *len = n;
    return true;
}

// Stores the subject bases that flank the HSP, up to 20 on each side, sized by how much of the
// read is left unaligned there. Returns -1 on missing input or failed allocation.
int s_HSPSetSubjectOverhangs(TovinHSP* hsp, const uint8_t* subject, int32_t subject_length,
                             int32_t query_length)
{
    if (!hsp || !subject)
        return -1;
    if (!hsp->mapping_info && !(hsp->mapping_info = TovinHSPMappingInfoNew()))
        return -1;
    SequenceOverhangs* o = static_cast<SequenceOverhangs*>(calloc(1, sizeof *o));
    if (!o)
        return -1;
    const int32_t qo = hsp->query.offset, qe = hsp->query.end;
    const int32_t so = hsp->subject.offset, se = hsp->subject.end;
    bool ok = true;
    if (qo >= 0) {
        // At least two bases are wanted even when the read is aligned from its start, but no more
        // than 20 and no more than the subject has. With so = 100, an offset of 7 copies bases 93
        // to 99, an offset of 0 copies 98 and 99, and an offset of 50 copies 80 to 99.
        const int32_t n = std::min(std::max(qo, 2), std::min(20, so));
        ok = s_CopyBases(&o->left, &o->left_len, subject, so - n, n);
    }
    if (ok && query_length >= qe) {
        const int32_t tail = query_length - qe;
        // The right side takes one base more than the unaligned tail, within 2 to 20: a tail of 5
        // asks for 6 bases, a tail of 0 for 2, and a tail of 19 or more for 20.
        int32_t n = tail <= 0 ? 2 : tail >= 20 ? 20 : std::max(2, tail + 1);
        n = std::min(n, 20);
        // Only bases that the subject holds.
        n = std::min(n, subject_length - se);
        ok = s_CopyBases(&o->right, &o->right_len, subject, se, n);
    }
    if (!ok) {
        SequenceOverhangsFree(o);
        return -1;
    }
    // The old overhangs are released once the new ones are complete, so a failed copy leaves the
    // HSP with what it had before.
    SequenceOverhangsFree(hsp->mapping_info->subject_overhangs);
    hsp->mapping_info->subject_overhangs = o;
    return 0;
}

// Builds an HSP for a gapless stretch that the caller has already matched. Unambiguous read bases
// are not compared again here: they are counted as identities, and the score is simply the length.
// Returns null on failure.
TovinHSP* s_MakeUngappedMappedHSP(int32_t query_start, int32_t subject_start, int32_t length,
                                  int32_t context, const uint8_t* query,
                                  const TovinQueryInfo* query_info, const uint8_t* subject,
                                  int32_t subject_length, int32_t query_length)
{
    // One aligned run covers the whole stretch. After a successful init nothing here frees the
    // script any more; it goes with the HSP.
    GapEditScript* script = GapEditScriptNew(1);
    if (!script)
        return nullptr;
    script->kinds[0] = eGapOpAligned;
    script->lengths[0] = length;
    TovinHSP* hsp = nullptr;
    if (Tovin_HSPInit(query_start, query_start + length, subject_start, subject_start + length,
                      query_start, subject_start, context,
                      query_info->context_array[context].reading_frame, 1, length, &script,
                      &hsp)) {
        GapEditScriptDelete(script);
        return Tovin_HSPFree(hsp);
    }
    hsp->evalue = 0.0;
    // Ambiguous read bases, with codes above 3, are counted first so that the edits block has
    // exactly one slot for each of them; the loop below then fills the block in read order.
    int32_t ambiguous = 0;
    for (int32_t k = 0; k < length; ++k)
        ambiguous += query[query_start + k] > 3;
    TovinHSPMappingInfo* info = TovinHSPMappingInfoNew();
    // Attached before the null test, so that the failure paths from here on have just the HSP to
    // hand to Tovin_HSPFree.
    hsp->mapping_info = info;
    if (!info || !(info->edits = JumperEditsBlockNew(ambiguous)))
        return Tovin_HSPFree(hsp);
    for (int32_t k = 0; k < length; ++k) {
        if (query[query_start + k] <= 3)
            continue;
        JumperEdit& e = info->edits->edits[info->edits->num_edits++];
        e.query_pos = query_start + k;
        e.query_base = query[query_start + k];
        e.subject_base = s_PackedBase(subject, subject_start + k);
    }
    hsp->num_ident = length - ambiguous;
    if (JumperFindSpliceSignals(hsp, query_length, subject, subject_length)
        || s_HSPSetSubjectOverhangs(hsp, subject, subject_length, query_length))
        return Tovin_HSPFree(hsp);
    return hsp;
}

// Turns the traceback held in the gap-align struct into an HSP with edits and, when splice is set,
// edge signals and overhangs. Read positions count from the start of the context, so read must
// point to the context's first base. Returns null if a step fails.
TovinHSP* s_MakeJumperHSP(TovinGapAlignStruct* ga, const uint8_t* read, int32_t read_length,
                          const TOVIN_SequenceBlk* subject, int32_t context, int8_t frame,
                          int32_t q_gapped, int32_t s_gapped, int32_t num_identical,
                          int32_t mismatch_score, Boolean splice)
{
    const uint8_t* s = subject->sequence;
    // Gap shifting must run before the edit script is built, since the script is made from the
    // prelim blocks in the same struct. The identity count is passed by address so that the shift
    // can update it. Setting MAPPER_NO_GAP_SHIFT to whatever value turns the step off.
    if (!getenv("MAPPER_NO_GAP_SHIFT")
        && s_JumperShiftGaps(ga, read, s, mismatch_score, &num_identical))
        return nullptr;
    JumperGapAlign* jm = ga->jumper_mem;
    GapEditScript* script =
        JumperPrelimEditBlockToGapEditScript(jm->left_prelim_block, jm->right_prelim_block);
    if (!script)
        return nullptr;
    TovinHSP* hsp = nullptr;
    if (Tovin_HSPInit(ga->q_begin, ga->q_end, ga->s_begin, ga->s_end, q_gapped, s_gapped,
                      context, frame, subject->seq_frame ? subject->seq_frame : 1,
                      ga->best_score, &script, &hsp)) {
        GapEditScriptDelete(script);
        return Tovin_HSPFree(hsp);
    }
    hsp->evalue = 0.0;
    hsp->num_ident = num_identical;
    if (!(hsp->mapping_info = TovinHSPMappingInfoNew())
        || !(hsp->mapping_info->edits = JumperFindEdits(read, s, ga)))
        return Tovin_HSPFree(hsp);
    // Without splice the HSP keeps its mapping info and edits, but this function fills in no edge
    // bytes or overhangs.
    if (splice
        && (JumperFindSpliceSignals(hsp, read_length, s, subject->length)
            || s_HSPSetSubjectOverhangs(hsp, s, subject->length, read_length)))
        return Tovin_HSPFree(hsp);
    return hsp;
}

// Reads the full and lookup word lengths, and optionally the scan routine, from whichever table
// type the wrapper holds. The kind decides the cast, so it must agree with the real type of the
// table. Returns false for a missing table or a kind not handled here.
bool s_MapperTableWords(const LookupTableWrap* wrap, int32_t* word_length,
                        int32_t* lut_word_length, TovinScanSubjectType* scan)
{
    if (!wrap || !wrap->table)
        return false;
    TovinScanSubjectType routine = nullptr;
    switch (wrap->kind) {
    case eLookupSmallNa: {
        auto* t = static_cast<const TovinSmallNaLookupTable*>(wrap->table);
        *word_length = t->word_size;
        *lut_word_length = t->lookup_word_size;
        routine = t->scan_routine;
        break;
    }
    case eLookupNa: {
        auto* t = static_cast<const TovinNaLookupTable*>(wrap->table);
        *word_length = t->word_size;
        *lut_word_length = t->lookup_word_size;
        routine = t->scan_routine;
        break;
    }
    case eLookupMQ: {
        auto* t = static_cast<const TovinMQLookupTable*>(wrap->table);
        *word_length = t->word_size;
        *lut_word_length = t->lookup_word_size;
        routine = t->scan_routine;
        break;
    }
    case eLookupNaHash: {
        auto* t = static_cast<const TovinNaHashLookupTable*>(wrap->table);
        *word_length = t->word_size;
        *lut_word_length = t->lookup_word_size;
        routine = t->scan_routine;
        break;
    }
    default:
        return false;
    }
    if (scan)
        *scan = routine;
    // Callers subtract the lookup length from the full length and rely on a result of zero or
    // more, so lengths that break this are refused.
    return *lut_word_length > 0 && *word_length >= *lut_word_length;
}

// ---------------------------------------------------------------------------
// Subject index of 4-base words

SubjectIndex* SubjectIndexFree(SubjectIndex* index)
{
    // Also used on an index whose construction stopped halfway, hence the test for a null lookups
    // array. Returning null lets callers free and return in one statement.
    if (index) {
        for (int32_t i = 0; index->lookups && i < index->num_chunks; ++i)
            TovinNaLookupTableDestruct(index->lookups[i]);
        free(index->lookups);
        free(index);
    }
    return nullptr;
}

// Builds one lookup table of 4-base words per stretch of width subject bases, so that a search can
// begin near a given position instead of at the subject's start. Returns null on bad input or if a
// table can't be built; the caller frees the result with SubjectIndexFree.
SubjectIndex* SubjectIndexNew(const TOVIN_SequenceBlk* subject, int32_t width,
                              int32_t word_size)
{
    if (!subject || !subject->sequence || width <= 0 || subject->length <= 0)
        return nullptr;
    const int32_t L = subject->length;
    SubjectIndex* index = static_cast<SubjectIndex*>(calloc(1, sizeof(SubjectIndex)));
    if (!index)
        return nullptr;
    index->width = width;
    // The chunk that holds a position is position / width, so a partial last stretch needs its own
    // table: length 25 and width 10 give three chunks, starting at 0, 10 and 20.
    index->num_chunks = L / width + 1;
    index->lookups =
        static_cast<TovinNaLookupTable**>(calloc(index->num_chunks, sizeof(TovinNaLookupTable*)));
    // Every base is unpacked, the last partial byte's too.
    uint8_t* bases = static_cast<uint8_t*>(malloc(L));
    if (!index->lookups || !bases) {
        free(bases);
        return SubjectIndexFree(index);
    }
    for (int32_t i = 0; i < L; ++i)
        bases[i] = s_PackedBase(subject->sequence, i);
    TOVIN_SequenceBlk blk{};
    blk.sequence = bases;
    blk.length = L;
    LookupTableOptions opt;
    memset(&opt, 0, sizeof opt);
    opt.word_size = 4;
    opt.program_number = eProgMapping;
    bool ok = true;
    for (int32_t i = 0; i < index->num_chunks && ok; ++i) {
        TovinSeqLoc* range = nullptr;
        ok = TovinSeqLocNew(&range, i * width, std::min((i + 1) * width, L - 1)) != nullptr
            && TovinNaLookupTableNew(&blk, range, &index->lookups[i], &opt, nullptr, word_size)
                == 0;
        TovinSeqLocFree(range);
    }
    // The unpacked copy is needed just while the tables are built; lookups later read the tables'
    // own cells and offset pools.
    free(bases);
    return ok ? index : SubjectIndexFree(index);
}

/// Points the iterator at the word's positions in its current chunk.
static void s_IteratorLoadChunk(SubjectIndexIterator* it)
{
    const TovinNaLookupTable* t = it->index->lookups[it->chunk];
    const TovinNaLookupCell& cell = t->word_cells[it->word & t->index_mask];
    it->num_positions = cell.num_offsets;
    // Up to three positions sit in the cell itself. With more, the first payload value is instead
    // the place in the offset pool where the word's positions start.
    it->positions = cell.num_offsets > 3 ? t->offset_pool + cell.payload[0] : cell.payload;
}

/// Moves to the next chunk (step 1) or the previous one (step -1) holding
/// the word; false when there is none.
static bool s_IteratorMoveChunk(SubjectIndexIterator* it, int32_t step)
{
    for (int32_t c = it->chunk + step; c >= 0 && c < it->index->num_chunks; c += step) {
        // A chunk without a table ends the walk, while a chunk that merely lacks the word is
        // passed over. On false the iterator may be left on an empty chunk, so callers reset it
        // themselves.
        if (!it->index->lookups[c])
            return false;
        it->chunk = c;
        s_IteratorLoadChunk(it);
        if (it->num_positions > 0) {
            // Going forward starts at the chunk's first position and going backward at its last,
            // which keeps positions in order across the chunk border.
            it->current = step > 0 ? 0 : it->num_positions - 1;
            return true;
        }
    }
    return false;
}

// Starts at the first occurrence of the word at or after from, in that chunk or a later one. The
// limit is the highest position that Next returns or the lowest that Prev returns. The iterator
// points into the index's tables, so the index must outlive it. Returns null for an unusable index
// or start.
SubjectIndexIterator* SubjectIndexIteratorNew(const SubjectIndex* index, int32_t word,
                                              int32_t from, int32_t limit)
{
    if (!index || !index->lookups || !index->lookups[0] || from < 0
        || from / index->width >= index->num_chunks)
        return nullptr;
    SubjectIndexIterator* it =
        static_cast<SubjectIndexIterator*>(calloc(1, sizeof(SubjectIndexIterator)));
    if (!it)
        return nullptr;
    it->index = index;
    it->word = word;
    it->limit = limit;
    it->chunk = from / index->width;
    if (!index->lookups[it->chunk]) {
        free(it);
        return nullptr;
    }
    s_IteratorLoadChunk(it);
    while (it->current < it->num_positions && it->positions[it->current] < from)
        ++it->current;
    if (it->current >= it->num_positions && !s_IteratorMoveChunk(it, 1)) {
        // No occurrence is a valid, empty iterator rather than a failure: with zero positions Next
        // and Prev both return -1 at once.
        it->positions = nullptr;
        it->num_positions = 0;
        it->current = 0;
    }
    return it;
}

int SubjectIndexIteratorFree(SubjectIndexIterator* it)
{
    free(it);
    return 0;
}

// Returns the current position and then steps forward, loading the next chunk when this one is
// used up. Returns -1 at the end or once a position lies above the limit; the iterator doesn't
// move then, so repeated calls keep returning -1.
int32_t SubjectIndexIteratorNext(SubjectIndexIterator* it)
{
    if (!it || it->current < 0 || it->current >= it->num_positions)
        return -1;
    const int32_t pos = it->positions[it->current];
    if (pos > it->limit)
        return -1;
    if (++it->current >= it->num_positions && !s_IteratorMoveChunk(it, 1))
        it->num_positions = 0;
    return pos;
}

// Mirror of Next: steps to lower positions and treats the limit as a lower bound. Stepping below
// index 0 moves to the last position of an earlier chunk, or empties the iterator if there is
// none.
int32_t SubjectIndexIteratorPrev(SubjectIndexIterator* it)
{
    if (!it || it->current < 0 || it->current >= it->num_positions)
        return -1;
    const int32_t pos = it->positions[it->current];
    if (pos < it->limit)
        return -1;
    if (--it->current < 0 && !s_IteratorMoveChunk(it, -1))
        it->num_positions = 0;
    return pos;
}

// ---------------------------------------------------------------------------
// Short exons beyond an HSP's ends

namespace {

// Looks for short exact matches of the read ends that an HSP leaves unaligned, and saves them as
// separate HSPs in the list. It holds borrowed pointers for one context; read positions count from
// the context's start.
struct SExonSearch {
    const uint8_t*           read;
    int32_t                  read_length;
    int32_t                  context;
    const TovinQueryInfo*    query_info;
    const TOVIN_SequenceBlk* subject;
    const SubjectIndex*      index;
    // Mismatch score, expected to be negative: its negated value is compared with the length of
    // the unaligned end.
    int32_t                  mismatch;
    int32_t                  longest_intron;
    TovinHSPList*            list;

    uint8_t S(int32_t pos) const { return s_PackedBase(subject->sequence, pos); }
    /// Read bases equal subject bases; ambiguous read bases count as equal.
    bool Same(int32_t q, int32_t s) const { return read[q] > 3 || read[q] == S(s); }

    /// Saves the exon [q, q + n) at s, ambiguous ends dropped; -1 on failure.
    int Save(int32_t q, int32_t s, int32_t n) const
    {
        while (n > 0 && read[q] > 3) {
            ++q;
            ++s;
            --n;
        }
        while (n > 0 && read[q + n - 1] > 3)
            --n;
        // A stretch made up wholly of ambiguous bases counts as success with nothing saved.
        // Ambiguous bases inside the stretch stay and become edits.
        if (n <= 0)
            return 0;
        TovinHSP* h = s_MakeUngappedMappedHSP(q, s, n, context, read, query_info,
                                              subject->sequence, subject->length, read_length);
        if (!h || Tovin_HSPListSaveHSP(list, h))
            return -1;
        return 0;
    }

    /// The first unambiguous 4-base word of the read from `from` on.
    int32_t WordFrom(int32_t from, int32_t* code) const
    {
        for (int32_t p = from; p + 4 <= read_length; ++p) {
            bool ok = true;
            int32_t c = 0;
            for (int32_t k = 0; k < 4 && ok; ++k) {
                ok = read[p + k] <= 3;
                // Two bits per base with the first base highest, so bases 0, 1, 2, 3 give 27. The
                // mask keeps an ambiguous base within two bits, but such a word is dropped anyway.
                c = c << 2 | (read[p + k] & 3);
            }
            if (ok) {
                *code = c;
                return p;
            }
        }
        return -1;
    }

    // Searches for the unaligned tail of the read to the right of the HSP. Only tails of 4 to 15
    // bases are tried, and at least 100 subject bases must follow. Returns 0 whether or not an
    // exon was found and -1 if saving failed.
    int After(const TovinHSP* hsp) const
    {
        const int32_t e = hsp->query.end, f = hsp->subject.end;
        const int32_t t = read_length - e;
        if (t < 4 || t > 15 || f + 100 > subject->length)
            return 0;
        // When the tail is shorter than the mismatch penalty is large, the bases past a single
        // skipped base are tried on the same diagonal. With a tail of 6 and a score of -8, five
        // equal bases from e + 1 on bring k to 6, and a stretch of 5 is saved. The run must reach
        // the read end or have at least four bases.
        if (t < -mismatch) {
            int32_t k = 1;
            while (k < t && read[e + k] == S(f + k))
                ++k;
            if ((k > 4 || k == t) && k > 1 && Save(e + 1, f + 1, k - 1))
                return -1;
        }
        int32_t from = e;
        // Two words are tried, the second starting at least one base later, so a bad base at the
        // start of the first word doesn't end the search.
        for (int attempt = 0; attempt < 2; ++attempt) {
            int32_t code = 0;
            const int32_t w = WordFrom(from, &code);
            if (w < 0)
                return 0;
            from = w + 1;
            const int32_t rest = read_length - w;
            // The sum is made in 64 bits because a large intron limit could overflow 32. Capping
            // at length - rest keeps the comparison of the whole remaining read inside the
            // subject.
            const int32_t limit =
                std::min<int64_t>(static_cast<int64_t>(f) + longest_intron, subject->length - rest);
            SubjectIndexIterator* it = SubjectIndexIteratorNew(index, code, f, limit);
            if (!it)
                return 0;
            for (int32_t x; (x = SubjectIndexIteratorNext(it)) >= 0;) {
                bool all = true;
                for (int32_t k = 0; k < rest && all; ++k)
                    all = Same(w + k, x + k);
                if (!all)
                    continue;
                // The match is grown leftwards with plain equality, so an ambiguous read base
                // stops it here although Same accepted it to the right.
                int32_t j = 0;
                while (w - j - 1 >= 0 && x - j - 1 >= 0 && read[w - j - 1] == S(x - j - 1))
                    ++j;
                const int32_t qs = w - j;
                // The exon needs at least five bases, may leave at most one read base uncovered
                // after the HSP, and must start right of the HSP's own start. The first place that
                // passes is saved and ends the search.
                if (read_length - qs <= 4 || qs > e + 1 || qs <= hsp->query.offset)
                    continue;
                SubjectIndexIteratorFree(it);
                return Save(qs, x - j, read_length - qs);
            }
            SubjectIndexIteratorFree(it);
        }
        return 0;
    }

    // Counterpart of After for the read bases before the HSP, walking the subject leftwards. It
    // needs 4 to 15 unaligned bases and at least 100 subject bases before the HSP.
    int Before(const TovinHSP* hsp) const
    {
        const int32_t h = hsp->query.offset, g = hsp->subject.offset;
        if (h < 4 || h > 15 || g <= 99)
            return 0;
        // Skips the base next to the HSP and compares further left on the same diagonal. With h =
        // 6 and equal bases, k stops at 5 and the three bases 2 to 4 are saved.
        if (h < -mismatch && read[h - 2] == S(g - 2)) {
            int32_t k = 2;
            while (k < h - 1 && read[h - k] == S(g - k))
                ++k;
            // Only the compared bases, offsets 2 .. k - 1 before the HSP.
            if ((k > 4 || k == h - 1) && k > 2 && Save(h - k + 1, g - k + 1, k - 2))
                return -1;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The first word ends right at the HSP and the second one base earlier: for h = 10
            // they start at read bases 6 and 5.
            const int32_t w = h - 4 - attempt;
            if (w < 0)
                return 0;
            int32_t code = 0;
            bool ok = true;
            for (int32_t k = 0; k < 4 && ok; ++k) {
                ok = read[w + k] <= 3;
                code = code << 2 | (read[w + k] & 3);
            }
            if (!ok)
                continue;
            const int32_t top = g - 4;
            const int32_t limit = std::max(top - longest_intron, w + 1);
            SubjectIndexIterator* it = SubjectIndexIteratorNew(index, code, std::max(top, 0), limit);
            if (!it)
                return 0;
            for (int32_t x; (x = SubjectIndexIteratorPrev(it)) >= 0;) {
                const int32_t start = x - w;  // subject place of read base 0
                if (start < 0)
                    continue;
                bool all = true;
                for (int32_t k = 0; k < w + 4 && all; ++k)
                    all = Same(k, start + k);
                if (!all)
                    continue;
                int32_t end = w + 4;
                while (end < read_length && start + end < subject->length
                       && read[end] == S(start + end))
                    ++end;
                // The read must match from its first base, over at least five bases, and reach
                // base h - 2 or beyond, so at most one base stays uncovered before the HSP. The
                // exon must also start left of the HSP.
                if (end < 5 || start >= g || end < h - 1)
                    continue;
                SubjectIndexIteratorFree(it);
                return Save(0, start, end);
            }
            SubjectIndexIteratorFree(it);
        }
        return 0;
    }
};

}  // namespace

// Verifies, extends and saves the word hits of one subject. The pairs are sorted in place, so the
// caller's order is lost. Returns the number of hits extended, including those whose alignment was
// then rejected, or -1 on bad input or a failed step.
int32_t TovinNaExtendJumper(TovinOffsetPair* pairs, int32_t num_hits,
                            const TovinScoringParameters* score_params,
                            const TovinHitSavingParameters* hit_params,
                            const LookupTableWrap* lookup_wrap, const TOVIN_SequenceBlk* query,
                            const TOVIN_SequenceBlk* subject, const TovinQueryInfo* query_info,
                            TovinGapAlignStruct* gap_align, TovinHSPList* hsp_list,
                            uint32_t s_range_end, SubjectIndex* s_index)
{
    if (!pairs || !score_params || !hit_params || !query || !subject || !query_info
        || !gap_align || !hsp_list)
        return -1;
    int32_t word_length = 0, lut_word_length = 0;
    if (!s_MapperTableWords(lookup_wrap, &word_length, &lut_word_length, nullptr))
        return -1;
    const int32_t extra = word_length - lut_word_length;
    // Sorting by diagonal, then by read position, puts hits of the same match next to each other,
    // which lets the loop drop repeats by remembering just the last extension. The difference is
    // taken in 64 bits so that it can't overflow.
    std::sort(pairs, pairs + num_hits, [](const TovinOffsetPair& a, const TovinOffsetPair& b) {
        const int64_t da = static_cast<int64_t>(a.s_off) - a.q_off;
        const int64_t db = static_cast<int64_t>(b.s_off) - b.q_off;
        if (da != db)
            return da < db;
        if (a.q_off != b.q_off)
            return a.q_off < b.q_off;
        return a.s_off < b.s_off;
    });
    const uint8_t* q = query->sequence;
    const uint8_t* s = subject->sequence;
    const int32_t s_len = subject->length;
    const int32_t range_end = std::min<int64_t>(s_range_end, s_len);
    const TovinHitSavingOptions* hit_options = hit_params->options;
    const bool small_words = getenv("MAPPER_USE_SMALL_WORDS") != nullptr;
    int64_t prev_diag = INT64_MIN;
    int32_t prev_end = -1;
    int32_t count = 0;
    for (int32_t h = 0; h < num_hits; ++h) {
        const int32_t o = pairs[h].q_off, so = pairs[h].s_off;
        const int64_t diag = static_cast<int64_t>(so) - o;
        // A hit on the last extended diagonal that starts before the end of its ungapped stretch
        // would seed the same alignment again.
        if (diag == prev_diag && o < prev_end)
            continue;
        const int32_t ctx = BSearchContextInfo(o, query_info);
        const TovinContextInfo& ci = query_info->context_array[ctx];
        const int32_t ctx_start = ci.query_offset;
        const int32_t ctx_end = ctx_start + ci.context_length;
        // The lookup word is exact; the rest of the full word lies to its
        // left, to its right, or on both sides.
        int32_t i = 0;
        // Growing left stops at the subject start, at the context start, so that no base of a
        // neighbouring read is used, and once the missing bases are covered.
        const int32_t left_room = std::min({so, extra, o - ctx_start});
        while (i < left_room && q[o - 1 - i] == s_PackedBase(s, so - 1 - i))
            ++i;
        // What the left side didn't cover must match right of the lookup word. With a full word of
        // 18 and a lookup word of 12, four matches on the left leave two bases to check, at o + 12
        // and o + 13.
        if (i < extra) {
            const int32_t need = extra - i;
            const int32_t qa = o + lut_word_length, sa = so + lut_word_length;
            if (qa + need > ctx_end || sa + need > range_end)
                continue;
            bool ok = true;
            for (int32_t k = 0; k < need && ok; ++k)
                ok = q[qa + k] == s_PackedBase(s, sa + k);
            if (!ok)
                continue;
        }
        // The seed is the start of the verified word. It is in coordinates of the whole query
        // block, so the context start is subtracted wherever the read alone is passed on.
        const int32_t seed_q = o - i, seed_s = so - i;
        int32_t identities = 0, ungapped = 0;
        if (JumperGappedAlignmentCompressedWithTraceback(
                q + ctx_start, s, ci.context_length, s_len, seed_q - ctx_start, seed_s,
                gap_align, score_params, &identities, &ungapped))
            return -1;
        ++count;
        // Remembered even if the alignment is rejected below, so the other hits within that
        // stretch aren't extended again. The end is in whole-query coordinates, like the hit
        // offsets.
        prev_diag = diag;
        prev_end = seed_q + ungapped;
        if (!JumperGoodAlign(gap_align, hit_options, identities, &ci))
            continue;
        TovinHSP* hsp = s_MakeJumperHSP(gap_align, q + ctx_start, ci.context_length, subject,
                                        ctx, ci.reading_frame, seed_q - ctx_start, seed_s,
                                        identities, score_params->penalty, hit_options->splice);
        if (!hsp)
            return -1;
        const int32_t q_start = hsp->query.offset;
        const int32_t q_end = hsp->query.end;
        const int32_t s_start = hsp->subject.offset;
        const int32_t s_end = hsp->subject.end;
        if (Tovin_HSPListSaveHSP(hsp_list, hsp))
            return count;
        // Short exons are searched only when MAPPER_USE_SMALL_WORDS is set and the caller supplied
        // a subject index.
        if (small_words && s_index) {
            // The HSP may have gone into the list's heap: work on its bounds.
            TovinHSP bounds{};
            bounds.query.offset = q_start;
            bounds.query.end = q_end;
            bounds.subject.offset = s_start;
            bounds.subject.end = s_end;
            const SExonSearch exons{q + ctx_start, ci.context_length, ctx, query_info, subject,
                                    s_index, score_params->penalty,
                                    hit_options->longest_intron, hsp_list};
            if (exons.After(&bounds) || exons.Before(&bounds))
                return -1;
        }
    }
    return count;
}

}  // namespace vorn
