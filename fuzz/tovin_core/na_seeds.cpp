// Nucleotide seeding over database subjects: any packed subject bytes
// against a table built from any query, the fast scanners held to the
// generic ones, the word finder and the greedy extension run on the hits.
// Subjects get exactly the bytes that hold their bases, so a read past
// them shows.
#include <algo/tovin/core/tovin_greedy.hpp>
#include <algo/tovin/core/tovin_na_lookup.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace vorn;

// Turns the input into a nucleotide query, a lookup table and a packed subject, then scans the
// subject with the table's own routine and the generic one in step and traps on a difference. The
// last batch of offsets only lends its buffer to the word finder, whose seeds go on to the greedy
// extension. The first four bytes choose the settings, the next ones give the query, and the rest
// is the subject.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    // Word sizes run from 4 to 28: a byte of 27 gives 4 + 2 = 6.
    const int word_size = 4 + data[0] % 25;
    static const int kTemplateLengths[3] = {16, 18, 21};
    // A template is used only when both low bits are set, and the bits above them pick its length:
    // 7 has both, and 7 >> 2 = 1 picks 18.
    const int template_length = (data[1] & 3) == 3 ? kTemplateLengths[(data[1] >> 2) % 3] : 0;
    const size_t qlen = std::min<size_t>(data[2] + 1, size - 4);
    const uint8_t* q = data + 4;
    const uint8_t* s = q + qlen;
    const size_t sbytes = size - 4 - qlen;
    if (qlen < 2 || sbytes == 0)
        return 0;

    // Bases start at index 1, with a sentinel on either side. Byte 9 gives 9 % 5 = 4 and so the
    // code 14, which is no plain base; byte 10 gives 10 % 4 = 2.
    std::vector<uint8_t> qbuf(qlen + 2, kNuclSentinel);
    for (size_t i = 0; i < qlen; ++i)
        qbuf[i + 1] = q[i] % 5 == 4 ? 14 : q[i] % 4;
    TOVIN_SequenceBlk* query = nullptr;
    TovinSetUp_SeqBlkNew(qbuf.data(), static_cast<int>(qlen), &query, true);
    // The vector owns this buffer, so the block must not claim it as its own allocation.
    query->sequence_start_allocated = false;
    TovinQueryInfo* info = TovinQueryInfoNew(eProgTovinn, 1);
    info->last_context = 0;
    info->context_array[0].query_offset = 0;
    info->context_array[0].context_length = static_cast<int32_t>(qlen);
    TovinSeqLoc* segments = nullptr;
    // The segment's right end is inclusive, hence the length minus one.
    TovinSeqLocNew(&segments, 0, static_cast<int>(qlen) - 1);

    LookupTableOptions o;
    memset(&o, 0, sizeof o);
    o.lut_type = eLookupMQ;
    // With a template the word size is 11 or 12, from the top bit of the second byte, and the size
    // computed above is ignored.
    o.word_size = template_length ? 11 + (data[1] >> 7) : word_size;
    o.mq_template_length = template_length;
    o.mq_template_type = (data[3] >> 4) % 3;
    o.program_number = eProgTovinn;
    LookupTableWrap* wrap = nullptr;
    LookupTableWrapInit(query, &o, nullptr, segments, nullptr, &wrap, nullptr, nullptr);

    // Only the bytes that hold the bases: the length's remainder picks how
    // many bases the last byte has.
    const int32_t slen = static_cast<int32_t>(4 * sbytes - (data[3] & 3));
    uint8_t* packed = static_cast<uint8_t*>(malloc(sbytes));
    memcpy(packed, s, sbytes);
    TOVIN_SequenceBlk* subject = nullptr;
    TovinSeqBlkNew(&subject);
    subject->sequence = packed;
    subject->length = slen;

    if (wrap && wrap->table) {
        TovinScanSubjectType generic = TovinChooseNucleotideScanSubjectAny(wrap);
        TovinScanSubjectType fast = nullptr;
        // Number of subject bases a hit spans. For a discontiguous table that is the template
        // length, not the number of bases compared, so the last valid start is slen - width.
        int32_t width = 0;
        if (wrap->kind == eLookupSmallNa) {
            fast = static_cast<TovinSmallNaLookupTable*>(wrap->table)->scan_routine;
            width = static_cast<TovinSmallNaLookupTable*>(wrap->table)->lookup_word_size;
        } else if (wrap->kind == eLookupNa) {
            fast = static_cast<TovinNaLookupTable*>(wrap->table)->scan_routine;
            width = static_cast<TovinNaLookupTable*>(wrap->table)->lookup_word_size;
        } else if (wrap->kind == eLookupMQ) {
            auto* t = static_cast<TovinMQLookupTable*>(wrap->table);
            fast = t->scan_routine;
            width = t->is_discontiguous ? t->template_length : t->lookup_word_size;
        }
        const int32_t max_hits = GetOffsetArraySize(wrap);
        std::vector<TovinOffsetPair> a(max_hits), b(max_hits);
        if (fast) {
            // Element 1 is the next start to scan and element 2 the last one allowed. Each scanner
            // advances its own copy. A subject of 10 bases with a width of 12 gives a last start
            // of -2, so the loop never runs.
            int32_t ra[3] = {0, 0, slen - width}, rb[3] = {0, 0, slen - width};
            while (ra[1] <= ra[2]) {
                // Both calls get the same hit limit, so a full buffer must make them stop at the
                // same place. The counts are compared before the memcmp, which therefore covers
                // only entries both have written.
                const int32_t na = fast(wrap, subject, a.data(), max_hits, ra);
                const int32_t nb = generic(wrap, subject, b.data(), max_hits, rb);
                if (na != nb || ra[1] != rb[1]
                    || memcmp(a.data(), b.data(), na * sizeof(TovinOffsetPair)))
                    __builtin_trap();  // the fast scanner strays from the generic one
                for (int32_t i = 0; i < na; ++i)
                    if (a[i].q_off < 0 || a[i].q_off >= static_cast<int32_t>(qlen)
                        || a[i].s_off < 0 || a[i].s_off > slen - width)
                        __builtin_trap();
                // A batch without hits ends the scan, so a call that does not advance cannot loop
                // forever.
                if (na <= 0)
                    break;
            }

            int32_t cells[16][16];
            int32_t* rows[16];
            for (int i = 0; i < 16; ++i) {
                rows[i] = cells[i];
                // Only codes 0 to 3 score as bases, 1 for a match and -3 for a mismatch; the code
                // 14 gets -100 against everything.
                for (int j = 0; j < 16; ++j)
                    cells[i][j] = i < 4 && j < 4 ? (i == j ? 1 : -3) : -100;
            }
            TovinInitialWordOptions wo{};
            // The last settings byte is shared: its low two bits shorten the subject, 0x4 and 0x8
            // set word finder options, and 0x40 sets the gap costs while also being part of the
            // template type.
            wo.window_size = data[3] & 0x8 ? 40 : 0;
            wo.program_number = eProgTovinn;
            TovinUngappedCutoffs cut{10, 10, 12, 9};
            TovinInitialWordParameters wp{};
            wp.options = &wo;
            wp.cutoffs = &cut;
            wp.container_type = (data[3] >> 2) & 1;
            wp.ungapped_extension = true;
            // Scores four bases at once: each zero bit pair of the index is a match, as in the XOR
            // of two packed bytes. Index 0 scores 4, index 1 scores 3 - 3 = 0, and 255 scores -12.
            // The rewards must agree with the matrix above.
            for (int j = 0; j < 256; ++j) {
                int score = 0;
                for (int f = 0; f < 4; ++f)
                    score += ((j >> (2 * f)) & 3) == 0 ? 1 : -3;
                wp.nucl_score_table[j] = score;
            }
            Tovin_ExtendWord* ewp = nullptr;
            TovinInitHitList* list = TOVIN_InitHitListNew();
            if (TovinExtendWordNew(static_cast<uint32_t>(qlen), &wp, &ewp) == 0 && list) {
                TovinNaWordFinder(subject, query, info, wrap, rows, &wp, ewp, a.data(), max_hits,
                                  list, nullptr);
                TovinScoringOptions so{};
                TovinScoringParameters sp{};
                sp.options = &so;
                sp.reward = 1;
                sp.penalty = -3;
                sp.gap_open = data[3] & 0x40 ? 5 : 0;
                sp.gap_extend = data[3] & 0x40 ? 2 : 0;
                TovinGapAlignStruct ga{};
                ga.x_drop = 20;
                ga.forward_block = GapPrelimEditBlockNew();
                ga.reverse_block = GapPrelimEditBlockNew();
                // Eight seeds at most keep a run short. The same ga serves each of them, so its
                // script, blocks and greedy memory are released once, after the loop.
                for (int32_t i = 0; i < list->hit_count && i < 8; ++i) {
                    const TovinSeedHit& h = list->hits_array[i];
                    if (TOVIN_GreedyGappedAlignment(query->sequence, packed,
                                                    static_cast<int32_t>(qlen), slen, &ga, &sp,
                                                    h.seed_q, h.seed_s, true, i & 1, nullptr))
                        break;
                    // Ends are exclusive, so they may equal the lengths.
                    if (ga.q_begin < 0 || ga.q_end > static_cast<int32_t>(qlen) || ga.s_begin < 0
                        || ga.s_end > slen)
                        __builtin_trap();
                }
                GapEditScriptDelete(ga.script);
                GapPrelimEditBlockFree(ga.forward_block);
                GapPrelimEditBlockFree(ga.reverse_block);
                s_GreedyAlignMemFree(ga.greedy_mem);
            }
            TOVIN_InitHitListFree(list);
            TovinExtendWordFree(ewp);
        }
    }
    LookupTableWrapFree(wrap);
    TovinSequenceBlkFree(subject);
    // The bytes were attached to the subject by hand and are released here, after the block that
    // points to them.
    free(packed);
    TovinSequenceBlkFree(query);
    TovinSeqLocFree(segments);
    TovinQueryInfoFree(info);
    return 0;
}
