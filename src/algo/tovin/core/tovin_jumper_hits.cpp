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

static uint8_t s_EdgeByte(const uint8_t* subject, int32_t first)
{
    const uint8_t code =
        static_cast<uint8_t>(s_PackedBase(subject, first) * 4 + s_PackedBase(subject, first + 1));
    return s_IsSpliceDinucleotide(code) ? code | kMapperEdgeSplice : code;
}

int JumperFindSpliceSignals(TovinHSP* hsp, int32_t query_length, const uint8_t* subject,
                            int32_t subject_length)
{
    if (!hsp || !subject)
        return -1;
    if (!hsp->mapping_info && !(hsp->mapping_info = TovinHSPMappingInfoNew()))
        return -1;
    TovinHSPMappingInfo* info = hsp->mapping_info;
    const int32_t s = hsp->subject.offset;
    info->left_edge = hsp->query.offset != 0 && s > 1 ? s_EdgeByte(subject, s - 2)
                                                       : static_cast<uint8_t>(kMapperEdgeOuter);
    // Both bases after the HSP must lie in the subject.
    const int32_t e = hsp->subject.end;
    info->right_edge = hsp->query.end != query_length && e + 1 < subject_length
        ? s_EdgeByte(subject, e)
        : static_cast<uint8_t>(kMapperEdgeOuter);
    return 0;
}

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
        const int32_t n = std::min(std::max(qo, 2), std::min(20, so));
        ok = s_CopyBases(&o->left, &o->left_len, subject, so - n, n);
    }
    if (ok && query_length >= qe) {
        const int32_t tail = query_length - qe;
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
    SequenceOverhangsFree(hsp->mapping_info->subject_overhangs);
    hsp->mapping_info->subject_overhangs = o;
    return 0;
}

TovinHSP* s_MakeUngappedMappedHSP(int32_t query_start, int32_t subject_start, int32_t length,
                                  int32_t context, const uint8_t* query,
                                  const TovinQueryInfo* query_info, const uint8_t* subject,
                                  int32_t subject_length, int32_t query_length)
{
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
    int32_t ambiguous = 0;
    for (int32_t k = 0; k < length; ++k)
        ambiguous += query[query_start + k] > 3;
    TovinHSPMappingInfo* info = TovinHSPMappingInfoNew();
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

TovinHSP* s_MakeJumperHSP(TovinGapAlignStruct* ga, const uint8_t* read, int32_t read_length,
                          const TOVIN_SequenceBlk* subject, int32_t context, int8_t frame,
                          int32_t q_gapped, int32_t s_gapped, int32_t num_identical,
                          int32_t mismatch_score, Boolean splice)
{
    const uint8_t* s = subject->sequence;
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
    if (splice
        && (JumperFindSpliceSignals(hsp, read_length, s, subject->length)
            || s_HSPSetSubjectOverhangs(hsp, s, subject->length, read_length)))
        return Tovin_HSPFree(hsp);
    return hsp;
}

bool s_MapperTableWords(const LookupTableWrap* wrap, int32_t* word_length,
                        int32_t* lut_word_length, TovinScanSubjectType* scan)
{
    if (!wrap || !wrap->table)
        return false;
    TovinScanSubjectType routine = nullptr;
    switch (wrap->kind) {
    case eSmallNaLookupTable: {
        auto* t = static_cast<const TovinSmallNaLookupTable*>(wrap->table);
        *word_length = t->word_size;
        *lut_word_length = t->lookup_word_size;
        routine = t->scan_routine;
        break;
    }
    case eNaLookupTable: {
        auto* t = static_cast<const TovinNaLookupTable*>(wrap->table);
        *word_length = t->word_size;
        *lut_word_length = t->lookup_word_size;
        routine = t->scan_routine;
        break;
    }
    case eMBLookupTable: {
        auto* t = static_cast<const TovinMQLookupTable*>(wrap->table);
        *word_length = t->word_size;
        *lut_word_length = t->lookup_word_size;
        routine = t->scan_routine;
        break;
    }
    case eNaHashLookupTable: {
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
    return *lut_word_length > 0 && *word_length >= *lut_word_length;
}

int32_t TovinNaExtendJumper(TovinOffsetPair* pairs, int32_t num_hits,
                            const TovinScoringParameters* score_params,
                            const TovinHitSavingParameters* hit_params,
                            const LookupTableWrap* lookup_wrap, const TOVIN_SequenceBlk* query,
                            const TOVIN_SequenceBlk* subject, const TovinQueryInfo* query_info,
                            TovinGapAlignStruct* gap_align, TovinHSPList* hsp_list,
                            uint32_t s_range_end, SubjectIndex* s_index)
{
    (void)s_index;
    if (!pairs || !score_params || !hit_params || !query || !subject || !query_info
        || !gap_align || !hsp_list)
        return -1;
    int32_t word_length = 0, lut_word_length = 0;
    if (!s_MapperTableWords(lookup_wrap, &word_length, &lut_word_length, nullptr))
        return -1;
    const int32_t extra = word_length - lut_word_length;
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
    int64_t prev_diag = INT64_MIN;
    int32_t prev_end = -1;
    int32_t count = 0;
    for (int32_t h = 0; h < num_hits; ++h) {
        const int32_t o = pairs[h].q_off, so = pairs[h].s_off;
        const int64_t diag = static_cast<int64_t>(so) - o;
        if (diag == prev_diag && o < prev_end)
            continue;
        const int32_t ctx = BSearchContextInfo(o, query_info);
        const TovinContextInfo& ci = query_info->context_array[ctx];
        const int32_t ctx_start = ci.query_offset;
        const int32_t ctx_end = ctx_start + ci.context_length;
        // The lookup word is exact; the rest of the full word lies to its
        // left, to its right, or on both sides.
        int32_t i = 0;
        const int32_t left_room = std::min({so, extra, o - ctx_start});
        while (i < left_room && q[o - 1 - i] == s_PackedBase(s, so - 1 - i))
            ++i;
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
        const int32_t seed_q = o - i, seed_s = so - i;
        int32_t identities = 0, ungapped = 0;
        if (JumperGappedAlignmentCompressedWithTraceback(
                q + ctx_start, s, ci.context_length, s_len, seed_q - ctx_start, seed_s,
                gap_align, score_params, &identities, &ungapped))
            return -1;
        ++count;
        prev_diag = diag;
        prev_end = seed_q + ungapped;
        if (!JumperGoodAlign(gap_align, hit_options, identities, &ci))
            continue;
        TovinHSP* hsp = s_MakeJumperHSP(gap_align, q + ctx_start, ci.context_length, subject,
                                        ctx, ci.reading_frame, seed_q - ctx_start, seed_s,
                                        identities, score_params->penalty, hit_options->splice);
        if (!hsp)
            return -1;
        if (Tovin_HSPListSaveHSP(hsp_list, hsp))
            return count;
    }
    return count;
}

}  // namespace vorn
