// Symmetric DUST: a window of triplets scored by pairs of equal triplets,
// "perfect" intervals found in the window's low-repeat suffix, merged with
// the linker as they leave the window.

#include <algo/dust/symdust.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <algorithm>
#include <cstring>

namespace vorn {

using namespace objects;

namespace {

const Uint4 kDefaultLevel = 20;
const Uint4 kDefaultWindow = 64;
const Uint4 kDefaultLinker = 1;

}  // namespace

/// The state of one run: the window as a fixed ring (no allocation per
/// base), newest triplet at index 0.
class CSymDustMasker::triplets
{
public:
    // A window of n bases holds n - 2 overlapping triplets, so 64 bases give a max_size of 62,
    // which fits the ring.
    triplets(Uint4 window, Uint1 low_k, TPerfectList& perfects, const TThresholds& thresholds)
        : m_Head(0), m_Size(0), start(0), stop(0), max_size(window - 2), low_k(low_k),
          L(0), P(perfects), thresholds(thresholds), r_w(0), r_v(0), num_diff(0)
    {
        std::memset(c_w, 0, sizeof c_w);
        std::memset(c_v, 0, sizeof c_v);
    }

    bool shift_window(Uint1 t);
    // Tells whether find_perfect can succeed. An interval reaching back past the suffix has at
    // most r_w pairs and a threshold no smaller than thresholds[count], so if r_w fails here, none
    // can pass. count < m_Size also means L > start, which keeps L - 1 in find_perfect from
    // wrapping.
    bool needs_processing(void) const
    {
        const Uint4 count = stop - L;
        return count < m_Size && 10 * r_w > thresholds[count];
    }
    void find_perfect(void);
    Uint4 start_pos(void) const { return start; }

private:
    static const Uint4 kRing = 64;

    Uint1 at(Uint4 i) const { return m_Ring[(m_Head + i) % kRing]; }
    void push_front(Uint1 t)
    {
        m_Head = (m_Head + kRing - 1) % kRing;
        m_Ring[m_Head] = t;
        ++m_Size;
    }
    Uint1 pop_back(void)
    {
        --m_Size;
        return m_Ring[(m_Head + m_Size) % kRing];
    }
    // A triplet already seen c times adds c new pairs: a fifth AAA raises r from 6 to 10.
    // rem_triplet_info reverses this, so it must lower the count before subtracting it.
    static void add_triplet_info(Uint4& r, Uint1* c, Uint1 t)
    {
        r += c[t];
        ++c[t];
    }
    static void rem_triplet_info(Uint4& r, Uint1* c, Uint1 t)
    {
        --c[t];
        r -= c[t];
    }
    bool shift_high(Uint1 t);

    Uint1 m_Ring[kRing];
    Uint4 m_Head;
    Uint4 m_Size;

    Uint4 start;
    Uint4 stop;
    Uint4 max_size;
    Uint1 low_k;
    // Position of the suffix's first triplet, counted from the start of the run. c_v and r_v
    // describe the triplets from L up to, but not including, stop.
    Uint4 L;
    TPerfectList& P;
    const TThresholds& thresholds;
    Uint1 c_w[64];
    Uint1 c_v[64];
    Uint4 r_w;
    Uint4 r_v;
    Uint4 num_diff;
};

// Slides a full window that held one distinct triplet. L, c_v and r_v are not updated, so
// needs_processing and find_perfect must not follow: on true the caller ends the run and starts
// another with fresh counts.
bool CSymDustMasker::triplets::shift_high(Uint1 t)
{
    const Uint1 s = pop_back();
    rem_triplet_info(r_w, c_w, s);
    if (c_w[s] == 0)
        --num_diff;
    ++start;
    push_front(t);
    if (c_w[t] == 0)
        ++num_diff;
    add_triplet_info(r_w, c_w, t);
    ++stop;
    if (num_diff <= 1) {
        // The last triplet is at stop - 1 and covers two more bases, so the inclusive end is stop
        // + 1.
        P.push_front(perfect(start, stop + 1, 0, 0));
        return false;
    }
    return true;
}

bool CSymDustMasker::triplets::shift_window(Uint1 t)
{
    if (m_Size >= max_size) {
        if (num_diff <= 1)
            return shift_high(t);
        const Uint1 s = pop_back();
        rem_triplet_info(r_w, c_w, s);
        if (c_w[s] == 0)
            --num_diff;
        if (L == start) {
            ++L;
            rem_triplet_info(r_v, c_v, s);
        }
        ++start;
    }
    push_front(t);
    if (c_w[t] == 0)
        ++num_diff;
    add_triplet_info(r_w, c_w, t);
    add_triplet_info(r_v, c_v, t);
    // Drops the suffix's oldest triplets until one t goes, so that no triplet occurs in it more
    // than low_k times. At level 20, low_k is 4: no interval inside such a suffix can exceed its
    // threshold, and find_perfect need only try longer ones.
    if (c_v[t] > low_k) {
        // The newest triplet sits at position stop, index 0.
        Uint1 removed;
        do {
            removed = at(stop - L);
            rem_triplet_info(r_v, c_v, removed);
            ++L;
        } while (removed != t);
    }
    ++stop;
    if (m_Size >= max_size && num_diff <= 1) {
        P.clear();
        P.push_front(perfect(start, stop + 1, 0, 0));
        return false;
    }
    return true;
}

// Extends a copy of the suffix counts leftwards, one triplet at a time, and records an interval if
// its score exceeds the threshold and its ratio is no lower than that of any recorded interval
// inside it. count is one less than the interval's triplets: seven A give score 10 and count 4.
void CSymDustMasker::triplets::find_perfect(void)
{
    Uint1 counts[64];
    std::memcpy(counts, c_v, sizeof counts);
    Uint4 score = r_v;
    Uint4 count = stop - L;
    Uint4 pos = L - 1;
    Uint4 best_s = 0;
    Uint4 best_l = 0;
    TPerfectList::iterator cursor = P.begin();
    // The newest triplet (position stop - 1) is at index 0.
    for (Uint4 i = stop - L; i < m_Size; ++i, ++count, --pos) {
        const Uint1 u = at(i);
        const Uint4 c = counts[u];
        score += c;
        ++counts[u];
        if (c > 0 && 10 * score > thresholds[count]) {
            // The list runs from the latest start to the earliest, so cursor only moves forward.
            // Ratios score / len are compared by cross-multiplying.
            for (; cursor != P.end() && cursor->bounds.first >= pos; ++cursor) {
                if (best_s == 0 || best_l * cursor->score > best_s * cursor->len) {
                    best_s = cursor->score;
                    best_l = cursor->len;
                }
            }
            if (best_s == 0 || score * best_l >= best_s * count) {
                // This goes behind entries with the same start, so the longest of them is nearest
                // the back, where x_Save takes it.
                cursor = P.insert(cursor, perfect(pos, stop + 1, score, count));
                best_s = score;
                best_l = count;
            }
        }
    }
}

CSymDustMasker::CSymDustMasker(Uint4 level, Uint4 window, Uint4 linker)
    : m_Level(level < 2 || level > 64 ? kDefaultLevel : level),
      m_Window(window < 8 || window > 64 ? kDefaultWindow : window),
      m_Linker(linker < 1 || linker > 32 ? kDefaultLinker : linker),
      m_LowK(Uint1(m_Level / 5)),
      m_Thresholds(m_Window - 2)
{
    m_Thresholds[0] = 1;
    for (Uint4 i = 1; i < m_Window - 2; ++i)
        m_Thresholds[i] = i * m_Level;
}

// A and unlisted letters give 0. An N is drawn from m_Random, so reading it again, in the next run
// or call, can give another base.
Uint1 CSymDustMasker::x_Code(const CSeqVector& seq, TSeqPos pos)
{
    switch (seq[pos]) {
    case 'C':
        return 1;
    case 'G':
        return 2;
    case 'T':
        return 3;
    case 'N':
        return Uint1((m_Random.GetRand() >> 1) & 3);
    default:
        return 0;
    }
}

// Moves intervals that start before the window into res, adding origin to turn run positions into
// sequence positions. window_start must grow by at most one between calls: then the intervals
// dropped here share one start, and saving the back one, the longest, covers the rest.
void CSymDustMasker::x_Save(Uint4 window_start, TSeqPos origin, TMaskList& res)
{
    if (!m_PerfectList.empty() && m_PerfectList.back().bounds.first < window_start) {
        const perfect& b = m_PerfectList.back();
        const TSeqPos first = b.bounds.first + origin;
        const TSeqPos last = b.bounds.second + origin;
        // A linker of 1 joins touching intervals, such as 0-5 and 6-9. The max is needed because a
        // later start can have an earlier end.
        if (!res.empty() && res.back().second + m_Linker >= first)
            res.back().second = std::max(res.back().second, last);
        else
            res.push_back(TMaskedInterval(first, last));
    }
    while (!m_PerfectList.empty() && m_PerfectList.back().bounds.first < window_start)
        m_PerfectList.pop_back();
}

std::unique_ptr<CSymDustMasker::TMaskList>
CSymDustMasker::operator()(const CSeqVector& seq, Uint4 start, Uint4 stop)
{
    std::unique_ptr<TMaskList> res(new TMaskList);
    if (seq.empty())
        return res;
    if (stop >= seq.size())
        stop = seq.size() - 1;
    if (start >= stop)
        start = stop;

    while (start + 2 < stop) {
        m_PerfectList.clear();
        triplets tr(m_Window, m_LowK, m_PerfectList, m_Thresholds);
        Uint1 t = Uint1(4 * x_Code(seq, start) + x_Code(seq, start + 1));
        TSeqPos p = start + 2;
        bool done = false;
        while (!done && p <= stop) {
            x_Save(tr.start_pos(), start, *res);
            t = Uint1(((4 * t) & 63) + x_Code(seq, p));
            ++p;
            if (tr.shift_window(t)) {
                if (tr.needs_processing())
                    tr.find_perfect();
                continue;
            }
            // A run of one triplet: follow it with the cheap shift until it ends.
            while (p <= stop) {
                x_Save(tr.start_pos(), start, *res);
                t = Uint1(((4 * t) & 63) + x_Code(seq, p));
                if (tr.shift_window(t)) {
                    done = true;
                    break;
                }
                ++p;
            }
        }
        Uint4 w = tr.start_pos();
        // Raising w by one at a time keeps to the single steps x_Save relies on.
        while (!m_PerfectList.empty()) {
            x_Save(w, start, *res);
            ++w;
        }
        // Zero means the window never slid, so this run read up to stop and nothing is left.
        if (tr.start_pos() == 0)
            break;
        // The next run reads the last window again with fresh counts.
        start += tr.start_pos();
    }
    return res;
}

std::unique_ptr<CSymDustMasker::TMaskList> CSymDustMasker::operator()(const CSeqVector& seq)
{
    return (*this)(seq, 0, seq.empty() ? 0 : seq.size() - 1);
}

CRef<CPacked_seqint> CSymDustMasker::GetMaskedInts(CSeq_id& id, const CSeqVector& seq)
{
    CRef<CPacked_seqint> ints(new CPacked_seqint);
    std::unique_ptr<TMaskList> res = (*this)(seq);
    for (const TMaskedInterval& r : *res)
        ints->AddInterval(id, r.first, r.second);
    return ints;
}

void CSymDustMasker::GetMaskedLocs(CSeq_id& id, const CSeqVector& seq, TLocs& locs)
{
    locs.clear();
    std::unique_ptr<TMaskList> res = (*this)(seq);
    for (const TMaskedInterval& r : *res) {
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetInt().SetId().Assign(id);
        loc->SetInt().SetFrom(r.first);
        loc->SetInt().SetTo(r.second);
        locs.push_back(CConstRef<CSeq_loc>(loc));
    }
}

}  // namespace vorn
