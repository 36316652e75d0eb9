// Reads and subjects for the read-mapper tests: random bases, planted
// copies with edits, packed subjects and the mapper's option records.
#ifndef TOVIN_TEST_MAPPER_FIXTURE_HPP
#define TOVIN_TEST_MAPPER_FIXTURE_HPP

#include "tovin_jumper_private.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace mapper_test {

using namespace vorn;

// Any other character, lower-case letters included, becomes 14. Pack later masks codes to two
// bits, so such a base turns into 2, a G, in a packed subject.
inline uint8_t Code(char c)
{
    switch (c) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    default: return 14;
    }
}

// Gives one base a byte, without sentinels or packing.
inline std::vector<uint8_t> Bases(const std::string& s)
{
    std::vector<uint8_t> v;
    for (char c : s)
        v.push_back(Code(c));
    return v;
}

// Draws once per base from the caller's generator, so the order of calls decides what a seed
// produces.
inline std::string RandomDna(std::mt19937& rng, int n)
{
    static const char kBases[] = "ACGT";
    std::string s(n, 'A');
    for (auto& c : s)
        c = kBases[rng() % 4];
    return s;
}

// Characters other than the four bases pass through unchanged at their mirrored place: ACGN
// becomes NCGT.
inline std::string RevComp(const std::string& s)
{
    std::string r(s.rbegin(), s.rend());
    for (auto& c : r)
        c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : c;
    return r;
}

// Four bases go into a byte with the first in the highest bits: ACGT packs to binary 00011011. The
// size is rounded up and one zero byte added, so five bases take three bytes.
inline std::vector<uint8_t> Pack(const std::vector<uint8_t>& bases)
{
    std::vector<uint8_t> p((bases.size() + 3) / 4 + 1, 0);
    for (size_t i = 0; i < bases.size(); ++i)
        p[i / 4] |= static_cast<uint8_t>((bases[i] & 3) << (2 * (3 - i % 4)));
    return p;
}

/// A packed subject block over its own storage.
struct Subject {
    // blk points into this storage, so the object must live as long as anything that uses the
    // block.
    std::vector<uint8_t> packed;
    TOVIN_SequenceBlk    blk{};
    explicit Subject(const std::string& s, int oid = 0)
    {
        packed = Pack(Bases(s));
        blk.sequence = packed.data();
        blk.sequence_start = packed.data();
        // Counts bases, not packed bytes.
        blk.length = static_cast<int>(s.size());
        blk.seq_frame = 1;
        blk.ordinal_id = oid;
    }
};

/// Reads as the mapper holds them: each read as a plus and a minus context,
/// separated by sentinel bases.
struct Reads {
    // The sentinels are part of this buffer, which the block borrows.
    std::vector<uint8_t> bases;
    TOVIN_SequenceBlk    blk{};
    TovinQueryInfo*      info = nullptr;

    // Writes a sentinel, then for each read its plus strand, a sentinel, its reverse complement
    // and a sentinel. One read of 4 bases makes 11 bytes: contexts at final offsets 0 and 5, and a
    // block length of 9.
    explicit Reads(const std::vector<std::string>& reads, bool paired = false)
    {
        info = TovinQueryInfoNew(eProgMapping, static_cast<int>(reads.size()));
        bases.push_back(kNuclSentinel);
        // Starting from the largest value lets the first read set the minimum.
        uint32_t max_len = 0, shortest = ~0u;
        for (size_t r = 0; r < reads.size(); ++r) {
            for (int strand = 0; strand < 2; ++strand) {
                const std::string s = strand ? RevComp(reads[r]) : reads[r];
                // Even contexts are plus strands and odd ones minus strands; Table relies on this
                // parity.
                TovinContextInfo& c = info->context_array[2 * r + strand];
                c.query_offset = static_cast<int32_t>(bases.size());
                c.context_length = static_cast<int32_t>(s.size());
                c.query_index = static_cast<int32_t>(r);
                c.reading_frame = strand ? -1 : 1;
                // With paired reads, 0 and 1 are mates, then 2 and 3, and so on. The first mate
                // gets 1 and the second 2, on the plus context alone.
                c.mapper_flags = paired && strand == 0 ? (r % 2 == 0 ? 1u : 2u) : 0u;
                for (char ch : s)
                    bases.push_back(Code(ch));
                bases.push_back(kNuclSentinel);
                max_len = std::max<uint32_t>(max_len, s.size());
                shortest = std::min<uint32_t>(shortest, s.size());
            }
        }
        info->max_length = max_len;
        info->shortest_context = shortest;
        // Taken after the last push_back, since growing the vector may move its storage.
        blk.sequence = bases.data() + 1;
        blk.sequence_start = bases.data();
        // Leaves out the two outer sentinels but counts those between contexts.
        blk.length = static_cast<int>(bases.size()) - 2;
        // Context offsets count from the first base after the leading
        // sentinel, as in the engine's query block.
        for (int c = 0; c <= info->last_context; ++c)
            info->context_array[c].query_offset -= 1;
    }
    // The bases belong to the vector; the compressed copy was allocated separately and needs its
    // own free. Without a call to Table that pointer is null, which free accepts.
    ~Reads()
    {
        free(blk.compressed_nuc_seq_start);  // made by the table builder
        TovinQueryInfoFree(info);
        TovinSeqLocFree(segments);
        LookupTableWrapFree(wrap);
    }

    /// Builds a nucleotide lookup table of the reads' words, leaving out
    /// read bases [from, to) of every read (counted on its plus strand).
    LookupTableWrap* Table(int word_size, int from = 0, int to = 0)
    {
        // Turns each context into the stretches to be indexed, with inclusive ends, then builds
        // the table over them. The table stays owned by this object.
        for (int c = 0; c <= info->last_context; ++c) {
            const TovinContextInfo& ci = info->context_array[c];
            const int L = ci.context_length;
            // The excluded range is mirrored on the minus strand: for a read of 50, leaving out 10
            // to 20 becomes 30 to 40.
            const int a = c % 2 ? L - to : from, b = c % 2 ? L - from : to;
            const int off = ci.query_offset;
            // With the default 0, 0 the range is empty on both strands, so the whole context is
            // indexed.
            if (a >= b) {
                TovinSeqLocNew(&segments, off, off + L - 1);
                continue;
            }
            // A range touching either end of the read leaves one stretch instead of two; these
            // tests keep out empty segments.
            if (a > 0)
                TovinSeqLocNew(&segments, off, off + a - 1);
            if (b < L)
                TovinSeqLocNew(&segments, off + b, off + L - 1);
        }
        LookupTableOptions o;
        // Options not set below must read as zero.
        memset(&o, 0, sizeof o);
        o.lut_type = eLookupMQ;
        o.word_size = word_size;
        o.program_number = eProgMapping;
        LookupTableWrapInit_MT(&blk, &o, nullptr, segments, nullptr, &wrap, nullptr, nullptr,
                               nullptr, 1);
        return wrap;
    }

    TovinSeqLoc*     segments = nullptr;
    LookupTableWrap* wrap = nullptr;
    Reads(const Reads&) = delete;
    Reads& operator=(const Reads&) = delete;

    // Works because offsets count from blk.sequence. The byte just before the returned pointer is
    // a sentinel, and so is the one after the context's last base.
    const uint8_t* Context(int c) const
    {
        return blk.sequence + info->context_array[c].query_offset;
    }
};

/// Options, parameters and a workspace of a mapping search.
struct Mapper {
    // The parameter records point at the option records in this same object, which is why copying
    // is disabled.
    TovinScoringOptions     scoring{};
    TovinHitSavingOptions   hits{};
    TovinScoringParameters  score_params{};
    TovinHitSavingParameters hit_params{};
    TovinGapAlignStruct     ga{};

    // Scores are set twice, in the options and in the parameters, and the two must agree. Opening
    // a gap is free and each gap base costs 4, so a gap of three costs 12, as much as three
    // mismatches.
    Mapper()
    {
        scoring.reward = 1;
        scoring.penalty = -4;
        scoring.gap_open = 0;
        scoring.gap_extend = 4;
        scoring.program_number = eProgMapping;
        score_params.options = &scoring;
        score_params.reward = 1;
        score_params.penalty = -4;
        score_params.gap_open = 0;
        score_params.gap_extend = 4;
        hits.cutoff_score = 20;
        hits.max_edit_distance = 100;
        hits.hitlist_size = 10;
        hits.hsp_num_max = 100;
        hits.longest_intron = 1000;
        hits.program_number = eProgMapping;
        hit_params.options = &hits;
        ga.x_drop = 20;
        ga.mismatch_limit = 5;
        ga.mismatch_window = 10;
        ga.jumper_mem = JumperGapAlignNew(200);
    }
    // ga is held by value, so the things it points to are freed one by one.
    ~Mapper()
    {
        JumperGapAlignFree(ga.jumper_mem);
        GapEditScriptDelete(ga.script);
    }
    Mapper(const Mapper&) = delete;
    Mapper& operator=(const Mapper&) = delete;
};

/// The runs of a script as text, e.g. "A6 S1 A4" (aligned, gap in subject,
/// gap in query).
inline std::string Runs(const GapEditScript* s)
{
    // A null script gives an empty string. MakeHSP reads the same notation, so the two must change
    // together.
    std::string out;
    for (int i = 0; s && i < s->run_count; ++i) {
        if (!out.empty())
            out += ' ';
        out += s->kinds[i] == eGapOpAligned ? 'A' : s->kinds[i] == eGapOpGapInSubject ? 'S' : 'Q';
        out += std::to_string(s->lengths[i]);
    }
    return out;
}

// Copies the operations as plain ints, so a test can compare them with a literal list.
inline std::vector<int> Ops(const JumperPrelimEditBlock* b)
{
    return std::vector<int>(b->ops, b->ops + b->num_ops);
}

// Replaces whatever the block held. ASSERT_EQ needs a void function and returns from this one
// alone, so the caller carries on after a failure.
inline void SetOps(JumperPrelimEditBlock* b, const std::vector<int>& ops)
{
    b->num_ops = 0;
    for (int op : ops)
        ASSERT_EQ(0, JumperPrelimEditBlockAdd(b, static_cast<JumperOpType>(op)));
}

/// A mapped HSP made by hand: runs as in Runs() ("A40 Q1 A3"), edits as
/// given, edges and overhangs left empty.
inline TovinHSP* MakeHSP(int context, int q_off, int q_end, int s_off, int s_end,
                         const std::string& runs, const std::vector<JumperEdit>& edits = {},
                         int score = 0)
{
    // Reads a letter, then digits up to the next space: "A40 Q1 A3" gives aligned 40, query gap 1,
    // aligned 3. A letter other than A or S counts as a query gap.
    std::vector<std::pair<EGapOpType, int>> r;
    for (size_t i = 0; i < runs.size();) {
        const char k = runs[i++];
        size_t j = i;
        while (j < runs.size() && runs[j] != ' ')
            ++j;
        r.push_back({k == 'A' ? eGapOpAligned : k == 'S' ? eGapOpGapInSubject : eGapOpGapInQuery,
                     std::stoi(runs.substr(i, j - i))});
        i = j + 1;
    }
    GapEditScript* s = GapEditScriptNew(static_cast<int>(r.size()));
    for (size_t i = 0; i < r.size(); ++i) {
        s->kinds[i] = r[i].first;
        s->lengths[i] = r[i].second;
    }
    TovinHSP* h = nullptr;
    // The strand follows from the context's parity, as in Reads, and the alignment's start doubles
    // as its gapped start.
    Tovin_HSPInit(q_off, q_end, s_off, s_end, q_off, s_off, context, context % 2 ? -1 : 1, 1,
                  score, &s, &h);
    h->mapping_info = TovinHSPMappingInfoNew();
    h->mapping_info->edits = JumperEditsBlockNew(static_cast<int>(edits.size()));
    for (const JumperEdit& e : edits)
        h->mapping_info->edits->edits[h->mapping_info->edits->num_edits++] = e;
    // A score of 0 means work it out from the edits, with the same costs as Mapper but negative. A
    // literal score of 0 therefore cannot be asked for.
    if (score == 0)
        s_HSPScoreFromEdits(h, -4, 0, -4);
    return h;
}

/// A chain over the given HSPs (taken), scored as their sum.
inline HSPChain* MakeChain(std::vector<TovinHSP*> hsps, int oid = 0)
{
    // Needs at least one HSP, because the chain takes its context from the first.
    HSPChain* c = HSPChainNew(hsps[0]->context);
    c->oid = oid;
    // Points at the empty slot where the next container goes, so the HSPs keep the order given
    // without a special case for the first.
    HSPContainer** link = &c->hsps;
    for (TovinHSP* h : hsps) {
        // Read before the HSP is handed over to its container.
        c->score += h->score;
        *link = HSPContainerNew(&h);
        link = &(*link)->next;
    }
    return c;
}

// Follows the list order; a null list gives an empty vector.
inline std::vector<int> Scores(const HSPChain* list)
{
    std::vector<int> v;
    for (; list; list = list->next)
        v.push_back(list->score);
    return v;
}

// The first base takes the higher two bits: GT is 2 * 4 + 3 = 11. Both characters must be among A,
// C, G and T for the result to stay within 0 to 15.
inline uint8_t Dinuc(const char* two)
{
    return static_cast<uint8_t>(Code(two[0]) * 4 + Code(two[1]));
}

}  // namespace mapper_test

#endif
