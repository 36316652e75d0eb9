// Small in-memory nucleotide queries and packed subjects for the tests of
// the nucleotide tables, scanners and extensions.
#ifndef ALGO_TOVIN_CORE_TEST___NA_FIXTURE__HPP
#define ALGO_TOVIN_CORE_TEST___NA_FIXTURE__HPP

#include <algo/tovin/core/tovin_na_lookup.hpp>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vorn {
namespace tovin_test {

// Anything but the four capitals becomes 14, lower-case letters included.
inline uint8_t NaCode(char c)
{
    switch (c) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    default: return 14;  // N
    }
}

// Characters other than the four bases come out as N: GATN becomes NATC.
inline std::string RevComp(const std::string& s)
{
    std::string r(s.rbegin(), s.rend());
    for (char& c : r)
        c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : 'N';
    return r;
}

// The low two bits of one draw pick a base, so a seed always yields the same string.
inline std::string RandomDna(std::mt19937& rng, size_t n)
{
    static const char kBases[] = "ACGT";
    std::string s(n, 'A');
    for (char& c : s)
        c = kBases[rng() & 3];
    return s;
}

/// Queries as the engine lays them out: per query its plus strand then its
/// minus strand, one base a byte, sentinels around every context.
struct SNaQuery {
    TOVIN_SequenceBlk* blk = nullptr;
    TovinQueryInfo*    info = nullptr;
    TovinSeqLoc*       segments = nullptr;

    // Lays all contexts out in one buffer and records a segment over the whole of each, for the
    // lookup table to index.
    explicit SNaQuery(const std::vector<std::string>& queries, bool both_strands = true)
    {
        std::vector<uint8_t> buffer(1, kNuclSentinel);
        const int per_query = both_strands ? 2 : 1;
        info = TovinQueryInfoNew(eProgTovinn, static_cast<int>(queries.size()));
        // Set by hand to fit the number of strands: three queries end at context 5 with both
        // strands, at 2 with one.
        info->last_context = per_query * static_cast<int>(queries.size()) - 1;
        int context = 0;
        for (const std::string& q : queries)
            for (int strand = 0; strand < per_query; ++strand, ++context) {
                const std::string text = strand ? RevComp(q) : q;
                TovinContextInfo& c = info->context_array[context];
                // Offsets count from the base after the leading sentinel, hence the - 1. For a
                // query of 10 bases the contexts start at 0 and 11, with the sentinel between them
                // at 10.
                c.query_offset = static_cast<int32_t>(buffer.size()) - 1;
                c.context_length = static_cast<int32_t>(text.size());
                c.reading_frame = strand ? -1 : 1;
                c.is_valid = true;
                TovinSeqLocNew(&segments, c.query_offset, c.query_offset + c.context_length - 1);
                for (char ch : text)
                    buffer.push_back(NaCode(ch));
                buffer.push_back(kNuclSentinel);
            }
        // The vector dies with this constructor, so the bases move to a malloc buffer that goes to
        // the block. The length passed leaves out the two outer sentinels.
        uint8_t* own = static_cast<uint8_t*>(malloc(buffer.size()));
        memcpy(own, buffer.data(), buffer.size());
        TovinSetUp_SeqBlkNew(own, static_cast<int>(buffer.size()) - 2, &blk, true);
    }
    ~SNaQuery()
    {
        TovinSequenceBlkFree(blk);
        TovinQueryInfoFree(info);
        TovinSeqLocFree(segments);
    }
    SNaQuery(const SNaQuery&) = delete;
    SNaQuery& operator=(const SNaQuery&) = delete;
};

/// A subject packed four bases a byte, first base in the highest bits.
struct SPackedSubject {
    TOVIN_SequenceBlk* blk = nullptr;
    std::string        text;

    // Two bits cannot hold an N: its code 14 is masked to 2, which is G. text keeps the original
    // letters, so the two differ at such a base.
    explicit SPackedSubject(const std::string& s) : text(s)
    {
        std::vector<uint8_t> codes;
        for (char c : s)
            codes.push_back(NaCode(c) & 3);
        uint8_t* packed = nullptr;
        TOVIN_PackDNA(codes.data(), static_cast<int>(codes.size()), eTovinEncodingNucleotide,
                      &packed);
        TovinSeqBlkNew(&blk);
        blk->sequence = packed;
        // Marks the packed buffer as the block's own; the destructor frees nothing but the block.
        blk->sequence_allocated = true;
        // Counts bases, not packed bytes.
        blk->length = static_cast<int>(s.size());
    }
    ~SPackedSubject() { TovinSequenceBlkFree(blk); }
    SPackedSubject(const SPackedSubject&) = delete;
    SPackedSubject& operator=(const SPackedSubject&) = delete;
};

inline LookupTableOptions NaLookupOptions(int word_size, ETovinProgramType program = eProgTovinn)
{
    LookupTableOptions o;
    // Fields not set below stay zero.
    memset(&o, 0, sizeof o);
    o.lut_type = eLookupMQ;
    o.word_size = word_size;
    o.program_number = program;
    return o;
}

/// Builds the table through the lookup wrapper, as a search would.
inline LookupTableWrap* NaWrap(SNaQuery& q, const LookupTableOptions& o,
                               const QuerySetUpOptions* qs = nullptr,
                               TovinSeqSrc* src = nullptr, int16_t* status_out = nullptr)
{
    // Stays null unless the call makes a table. The caller owns the result, as SNaQuery's
    // destructor does not free it.
    LookupTableWrap* wrap = nullptr;
    const int16_t status = LookupTableWrapInit_MT(q.blk, &o, qs, q.segments, nullptr, &wrap,
                                                  nullptr, nullptr, src, 1);
    // The status is passed on only if asked for, so a test of a failing build should supply
    // status_out.
    if (status_out)
        *status_out = status;
    return wrap;
}

}  // namespace tovin_test
}  // namespace vorn

#endif
