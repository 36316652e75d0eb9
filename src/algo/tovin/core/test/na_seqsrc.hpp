/*
 * Serves nucleotide sequences from memory through the engine's sequence source interface. The
 * constructor encodes every text in three forms up front, and a source made later answers its
 * callbacks from those buffers. A fetch lends pointers into them instead of copying, and a release
 * only clears those pointers. Sources keep a raw pointer to the object that made them, so it must
 * outlive them and stay at its address.
 */
#ifndef ALGO_TOVIN_CORE_TEST___NA_SEQSRC__HPP
#define ALGO_TOVIN_CORE_TEST___NA_SEQSRC__HPP

// Test tooling: a sequence source over nucleotide texts held in memory,
// handing out each in the form asked for (packed four bases a byte as
// stored, one base a byte, or one bit a base).

#include "na_fixture.hpp"

#include <algo/tovin/core/tovin_seqsrc.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace tovin_test {

class CMemoryNucleotides {
public:
    explicit CMemoryNucleotides(const std::vector<std::string>& texts) : m_Texts(texts)
    {
        for (const std::string& t : texts) {
            // Rounds up to whole bytes: 5 bases take (5 + 3) / 4 = 2.
            std::vector<uint8_t> packed((t.size() + 3) / 4, 0);
            // Both unpacked forms start and end with a guard byte, so the first base sits at index
            // 1.
            std::vector<uint8_t> plain(1, kNuclSentinel), bits(1, 0);
            for (size_t i = 0; i < t.size(); ++i) {
                // The first base of a byte takes its top two bits: base 5 goes into byte 1,
                // shifted by 6 - 2 * 1 = 4. The mask keeps a larger code from spilling into its
                // neighbours.
                packed[i / 4] |= static_cast<uint8_t>((NaCode(t[i]) & 3) << (6 - 2 * (i % 4)));
                plain.push_back(NaCode(t[i]));
                // Anything but a capital A, C, G or T, lower case included, sets all four bits.
                bits.push_back(t[i] == 'A' ? 1 : t[i] == 'C' ? 2 : t[i] == 'G' ? 4 : t[i] == 'T' ? 8 : 15);
            }
            plain.push_back(kNuclSentinel);
            bits.push_back(0);
            m_Packed.push_back(packed);
            m_Plain.push_back(plain);
            m_Bits.push_back(bits);
            m_Total += t.size();
        }
    }

    /// A new source; the caller frees it with TovinSeqSrcFree.
    TovinSeqSrc* NewSource()
    {
        TovinSeqSrcNewInfo info = {&s_Construct, this};
        return TovinSeqSrcNew(&info);
    }

private:
    static CMemoryNucleotides* s_Self(void* d) { return static_cast<CMemoryNucleotides*>(d); }
    int Count() const { return static_cast<int>(m_Texts.size()); }

    static TovinSeqSrc* s_Construct(TovinSeqSrc* src, void* arg)
    {
        _TovinSeqSrcImpl_SetDataStructure(src, arg);
        // The callbacks capture nothing and reach the object only through `d`, the pointer set
        // above.
        _TovinSeqSrcImpl_SetGetNumSeqs(src, [](void* d, void*) { return s_Self(d)->Count(); });
        _TovinSeqSrcImpl_SetGetNumSeqsStats(src,
                                            [](void* d, void*) { return s_Self(d)->Count(); });
        _TovinSeqSrcImpl_SetGetMaxSeqLen(src, [](void* d, void*) {
            size_t m = 0;
            for (const auto& t : s_Self(d)->m_Texts)
                m = std::max(m, t.size());
            return static_cast<int>(m);
        });
        _TovinSeqSrcImpl_SetGetAvgSeqLen(src, [](void* d, void*) {
            const CMemoryNucleotides* m = s_Self(d);
            // Truncates: lengths 5 and 8 average 6. No sequences give 0 instead of a division by
            // zero.
            return m->Count() ? static_cast<int>(m->m_Total / m->Count()) : 0;
        });
        _TovinSeqSrcImpl_SetGetTotLen(src, [](void* d, void*) { return s_Self(d)->m_Total; });
        _TovinSeqSrcImpl_SetGetTotLenStats(src,
                                           [](void* d, void*) { return s_Self(d)->m_Total; });
        _TovinSeqSrcImpl_SetGetName(src, [](void*, void*) { return "memory"; });
        _TovinSeqSrcImpl_SetGetIsProt(src, [](void*, void*) -> Boolean { return false; });
        _TovinSeqSrcImpl_SetGetSeqLen(src, [](void* d, void* oid) {
            const int i = *static_cast<int*>(oid);
            const CMemoryNucleotides* m = s_Self(d);
            return i >= 0 && i < m->Count() ? static_cast<int>(m->m_Texts[i].size()) : -1;
        });
        _TovinSeqSrcImpl_SetGetSequence(src, [](void* d, TovinSeqSrcGetSeqArg* arg) {
            CMemoryNucleotides* m = s_Self(d);
            if (!arg || arg->ordinal_id < 0 || arg->ordinal_id >= m->Count())
                return static_cast<int>(kTovinSeqSrcError);
            // Allocates a block only when the caller brings none, so one block can serve many
            // fetches.
            if (!arg->seq_blk && TovinSeqBlkNew(&arg->seq_blk) != 0)
                return static_cast<int>(kTovinSeqSrcError);
            const int i = arg->ordinal_id;
            TOVIN_SequenceBlk* blk = arg->seq_blk;
            // The protein encoding selects the packed form, which has no guard byte and hence no
            // start pointer.
            if (arg->residue_encoding == eTovinEncodingProtein) {
                blk->sequence_start = nullptr;
                blk->sequence = m->m_Packed[i].data();
            } else {
                std::vector<uint8_t>& s =
                    arg->residue_encoding == eTovinEncodingVorn4na ? m->m_Bits[i] : m->m_Plain[i];
                blk->sequence_start = s.data();
                blk->sequence = s.data() + 1;
            }
            // Counted in bases in every form, so 5 packed bases report 5, not 2.
            blk->length = static_cast<int>(m->m_Texts[i].size());
            blk->ordinal_id = i;
            return 0;
        });
        _TovinSeqSrcImpl_SetReleaseSequence(src, [](void*, TovinSeqSrcGetSeqArg* arg) {
            if (arg && arg->seq_blk) {
                arg->seq_blk->sequence = nullptr;
                arg->seq_blk->sequence_start = nullptr;
            }
        });
        _TovinSeqSrcImpl_SetIterNext(src, [](void* d, TovinSeqSrcIterator* itr) {
            // `current_pos` holds the next id to hand out, and a negative one starts at 0: two
            // sequences give 0, 1, then the end.
            const int next = itr->current_pos < 0 ? 0 : itr->current_pos;
            if (next >= s_Self(d)->Count())
                return static_cast<int>(kTovinSeqSrcIterEnd);
            itr->current_pos = next + 1;
            return next;
        });
        // Nothing to reset, as the position lives in the caller's iterator.
        _TovinSeqSrcImpl_SetResetChunkIterator(src, [](void*) {});
        return src;
    }

    std::vector<std::string>          m_Texts;
    // Indexed by ordinal id, in step with `m_Texts`.
    std::vector<std::vector<uint8_t>> m_Packed, m_Plain, m_Bits;
    int64_t                           m_Total = 0;
};

}  // namespace tovin_test
}  // namespace vorn

#endif
