#ifndef CORELIB___RANGE_COLL__HPP
#define CORELIB___RANGE_COLL__HPP

/// @file range_coll.hpp
/// A sorted set of disjoint half-open ranges.

#include <corelib/range.hpp>

#include <algorithm>
#include <vector>

namespace vorn {

/// Ranges kept sorted, disjoint and apart: adding a range unites it with
/// every stored range it overlaps or abuts.
template <class Position>
class CRangeCollection
{
public:
    typedef CRange<Position> TRange;
    typedef std::vector<TRange> TRanges;
    typedef typename TRanges::const_iterator const_iterator;

    CRangeCollection(void) {}
    explicit CRangeCollection(const TRange& r) { Add(r); }

    const_iterator begin(void) const { return m_Ranges.begin(); }
    const_iterator end(void) const { return m_Ranges.end(); }
    bool empty(void) const { return m_Ranges.empty(); }
    size_t size(void) const { return m_Ranges.size(); }
    const TRange& operator[](size_t i) const { return m_Ranges[i]; }

    /// Unites `r` with the stored ranges; an empty range adds nothing.
    void Add(const TRange& r)
    {
        if (r.Empty()) {
            return;
        }
        Position from = r.GetFrom(), to_open = r.GetToOpen();
        // the first range that overlaps `r` or ends exactly at its start
        auto it = std::lower_bound(m_Ranges.begin(), m_Ranges.end(), from,
                                   [](const TRange& x, Position p) { return x.GetToOpen() < p; });
        if (it == m_Ranges.end() || to_open < it->GetFrom()) {
            m_Ranges.insert(it, r);
            return;
        }
        it->SetFrom(std::min(it->GetFrom(), from));
        it->SetToOpen(std::max(it->GetToOpen(), to_open));
        auto next = it + 1;
        auto last = next;
        while (last != m_Ranges.end() && !(it->GetToOpen() < last->GetFrom())) {
            it->SetToOpen(std::max(it->GetToOpen(), last->GetToOpen()));
            ++last;
        }
        m_Ranges.erase(next, last);
    }

    /// Takes every range of `other` away from this collection.
    void Remove(const CRangeCollection& other)
    {
        for (const TRange& r : other.m_Ranges) {
            x_Remove(r);
        }
    }

    /// Whether some stored range shares a position with `r`.
    bool Overlaps(const TRange& r) const
    {
        if (r.Empty()) {
            return false;
        }
        auto it = std::upper_bound(m_Ranges.begin(), m_Ranges.end(), r.GetFrom(),
                                   [](Position p, const TRange& x) { return p < x.GetToOpen(); });
        return it != m_Ranges.end() && it->GetFrom() < r.GetToOpen();
    }

private:
    void x_Remove(const TRange& r)
    {
        Position f = r.GetFrom(), t = r.GetToOpen();
        auto it = std::upper_bound(m_Ranges.begin(), m_Ranges.end(), f,
                                   [](Position p, const TRange& x) { return p < x.GetToOpen(); });
        if (it == m_Ranges.end()) {
            return;
        }
        if (it->GetFrom() < f) {
            if (it->GetToOpen() > t) {
                TRange tail(t, it->GetToOpen());
                it->SetToOpen(f);
                m_Ranges.insert(it + 1, tail);
                return;
            }
            it->SetToOpen(f);
            ++it;
        }
        auto last = it;
        while (last != m_Ranges.end() && !(t < last->GetToOpen())) {
            ++last;
        }
        it = m_Ranges.erase(it, last);
        if (it != m_Ranges.end() && it->GetFrom() < t) {
            it->SetFrom(t);
        }
    }

    TRanges m_Ranges;
};

} // namespace vorn

#endif
