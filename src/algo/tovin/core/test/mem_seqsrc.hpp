/*
 * Serves protein sequences from memory to the engine through its table of source callbacks. The
 * constructor pads the sequences once; NewSource then passes the object's own address along, and
 * the callbacks turn that pointer back into the object. Sources made from one object therefore
 * share its residues, its recorded ranges and its set of fetching threads, the last two behind a
 * mutex. The position of an iteration lives in the caller's iterator instead, so separate
 * iterators do not disturb one another.
 */
#ifndef ALGO_TOVIN_CORE_TEST___MEM_SEQSRC__HPP
#define ALGO_TOVIN_CORE_TEST___MEM_SEQSRC__HPP

// Test tooling: a sequence source over protein sequences held in memory,
// through the engine's callback table.

#include <algo/tovin/core/tovin_seqsrc.hpp>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vorn {
namespace tovin_test {

/// Sequences kept with a sentinel byte on both sides; the source borrows
/// their residues, so this object must outlive every source made from it.
class CMemorySequences {
public:
    /// `totals_known` false makes the source report a total length of 0,
    /// as a source over given sequences (not a database) does.
    explicit CMemorySequences(const std::vector<std::vector<uint8_t>>& seqs,
                              bool totals_known = true)
        : m_TotalsKnown(totals_known)
    {
        // Three residues become five bytes, a zero on either side. The total and the maximum count
        // residues alone, so code reading m_Seqs must subtract 2 from a size.
        for (const auto& s : seqs) {
            std::vector<uint8_t> padded(1, 0);
            padded.insert(padded.end(), s.begin(), s.end());
            padded.push_back(0);
            m_Seqs.push_back(padded);
            m_Total += s.size();
            m_Max = std::max<int>(m_Max, s.size());
        }
    }

    /// A new source; the caller frees it with TovinSeqSrcFree.
    TovinSeqSrc* NewSource()
    {
        // Passes this object itself, not a copy, as the argument that reaches s_Construct.
        TovinSeqSrcNewInfo info = {&s_Construct, this};
        return TovinSeqSrcNew(&info);
    }

    int Count() const { return static_cast<int>(m_Seqs.size()); }
    // Gives the true sum even when the source is told to report 0.
    int64_t Total() const { return m_Total; }
    /// Lets the source report partial fetching and keep the ranges asked for.
    void EnablePartialFetching() { m_Partial = true; }
    /// The (begin, end) ranges last asked for one ordinal.
    std::vector<std::pair<int, int>> RangesOf(int oid)
    {
        // Returns a copy made under the lock, as another thread may replace the ranges meanwhile.
        // An ordinal out of range, or a call before any request, gives an empty list.
        std::lock_guard<std::mutex> guard(m_Lock);
        return oid >= 0 && oid < static_cast<int>(m_Ranges.size()) ? m_Ranges[oid]
                                                                 : std::vector<std::pair<int, int>>();
    }

    /// Distinct threads that fetched sequences so far.
    size_t FetchThreads()
    {
        // A thread that fetches many sequences counts once, since its id goes into a set.
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Threads.size();
    }

private:
    // The pointer must be the one stored by s_Construct; the cast cannot check it.
    static CMemorySequences* s_Self(void* data) { return static_cast<CMemorySequences*>(data); }

    // The callbacks are lambdas without captures, so they convert to plain function pointers and
    // must get all their state through the data pointer.
    static TovinSeqSrc* s_Construct(TovinSeqSrc* src, void* arg)
    {
        _TovinSeqSrcImpl_SetDataStructure(src, arg);
        _TovinSeqSrcImpl_SetGetNumSeqs(src, [](void* d, void*) { return s_Self(d)->Count(); });
        _TovinSeqSrcImpl_SetGetNumSeqsStats(src,
                                            [](void* d, void*) { return s_Self(d)->Count(); });
        _TovinSeqSrcImpl_SetGetMaxSeqLen(src, [](void* d, void*) { return s_Self(d)->m_Max; });
        _TovinSeqSrcImpl_SetGetMinSeqLen(src, [](void* d, void*) {
            // INT32_MAX marks that no sequence was seen, so an empty collection reports 0.
            int m = INT32_MAX;
            for (const auto& s : s_Self(d)->m_Seqs)
                m = std::min<int>(m, s.size() - 2);
            return m == INT32_MAX ? 0 : m;
        });
        _TovinSeqSrcImpl_SetGetAvgSeqLen(src, [](void* d, void*) {
            const CMemorySequences* m = s_Self(d);
            // Rounds down, so lengths 10 and 5 give 7, and avoids dividing by zero when there are
            // no sequences. It uses the real total even if totals are reported as unknown.
            return m->Count() ? static_cast<int>(m->m_Total / m->Count()) : 0;
        });
        _TovinSeqSrcImpl_SetGetTotLen(src, [](void* d, void*) -> int64_t {
            return s_Self(d)->m_TotalsKnown ? s_Self(d)->m_Total : 0;
        });
        _TovinSeqSrcImpl_SetGetTotLenStats(src, [](void* d, void*) -> int64_t {
            return s_Self(d)->m_TotalsKnown ? s_Self(d)->m_Total : 0;
        });
        _TovinSeqSrcImpl_SetGetName(src, [](void*, void*) { return "memory"; });
        _TovinSeqSrcImpl_SetGetIsProt(src, [](void*, void*) -> Boolean { return true; });
        _TovinSeqSrcImpl_SetGetSeqLen(src, [](void* d, void* oid) {
            const int i = *static_cast<int*>(oid);
            const CMemorySequences* m = s_Self(d);
            // The ordinal arrives as a pointer to int; one out of range gives -1, which no real
            // length can be.
            return i >= 0 && i < m->Count() ? static_cast<int>(m->m_Seqs[i].size() - 2) : -1;
        });
        _TovinSeqSrcImpl_SetGetSequence(src, [](void* d, TovinSeqSrcGetSeqArg* arg) {
            CMemorySequences* m = s_Self(d);
            if (!arg || arg->ordinal_id < 0 || arg->ordinal_id >= m->Count())
                return static_cast<int>(kTovinSeqSrcError);
            // A block is made when the caller brings none; otherwise the caller's block is filled
            // again.
            if (!arg->seq_blk && TovinSeqBlkNew(&arg->seq_blk) != 0)
                return static_cast<int>(kTovinSeqSrcError);
            std::vector<uint8_t>& s = m->m_Seqs[arg->ordinal_id];
            // Lends the stored bytes without copying. sequence_start is the leading sentinel and
            // sequence the first residue.
            arg->seq_blk->sequence_start = s.data();
            arg->seq_blk->sequence = s.data() + 1;
            arg->seq_blk->length = static_cast<int>(s.size() - 2);
            arg->seq_blk->ordinal_id = arg->ordinal_id;
            // The lock covers just the thread record; the sequences do not change after
            // construction and need none.
            std::lock_guard<std::mutex> guard(m->m_Lock);
            m->m_Threads.insert(std::this_thread::get_id());
            return 0;
        });
        _TovinSeqSrcImpl_SetReleaseSequence(src, [](void*, TovinSeqSrcGetSeqArg* arg) {
            // The residues belong to m_Seqs, so release drops the pointers and leaves the block
            // itself in place.
            if (arg && arg->seq_blk) {
                arg->seq_blk->sequence = nullptr;
                arg->seq_blk->sequence_start = nullptr;
            }
        });
        _TovinSeqSrcImpl_SetIterNext(src, [](void* d, TovinSeqSrcIterator* itr) {
            // current_pos holds the ordinal to give next. With two sequences the calls return 0, 1
            // and then the end mark.
            const int next = itr->current_pos < 0 ? 0 : itr->current_pos;  // -1: not started
            if (next >= s_Self(d)->Count())
                return static_cast<int>(kTovinSeqSrcIterEnd);
            itr->current_pos = next + 1;
            return next;
        });
        // Nothing to reset, because the source keeps no position of its own.
        _TovinSeqSrcImpl_SetResetChunkIterator(src, [](void*) {});
        _TovinSeqSrcImpl_SetGetSupportsPartialFetching(
            src, [](void* d, void*) -> Boolean { return s_Self(d)->m_Partial; });
        _TovinSeqSrcImpl_SetSetSeqRange(src, [](void* d, TovinSeqSrcSetRangesArg* arg) {
            CMemorySequences* m = s_Self(d);
            std::lock_guard<std::mutex> guard(m->m_Lock);
            if (arg->ordinal_id < 0 || arg->ordinal_id >= m->Count())
                return;
            // Sized on the first request; later calls leave the other ordinals' ranges alone.
            m->m_Ranges.resize(m->Count());
            auto& r = m->m_Ranges[arg->ordinal_id];
            // A new request replaces the earlier one. The values come as a flat list of pairs:
            // with num_values 2, the values 5, 20, 40, 60 are kept as (5, 20) and (40, 60). They
            // are recorded for the tests, and sequences are still served whole.
            r.clear();
            for (int i = 0; i < arg->num_values; ++i)
                r.emplace_back(arg->range_values[2 * i], arg->range_values[2 * i + 1]);
        });
        return src;
    }

    // Blocks point into these buffers, so they must not be resized while a source is in use.
    std::vector<std::vector<uint8_t>> m_Seqs;
    int64_t m_Total = 0;
    int     m_Max = 0;
    bool    m_TotalsKnown;
    // Read without the lock, so switch it on before other threads use a source.
    bool                      m_Partial = false;
    std::vector<std::vector<std::pair<int, int>>> m_Ranges;
    // Guards m_Ranges and m_Threads.
    std::mutex                m_Lock;
    std::set<std::thread::id> m_Threads;
};

}  // namespace tovin_test
}  // namespace vorn

#endif
