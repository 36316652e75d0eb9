#ifndef UTIL___RANGE_MULTIMAP__HPP
#define UTIL___RANGE_MULTIMAP__HPP

/// @file range_multimap.hpp
/// A multimap keyed by ranges that finds every entry intersecting a range
/// without scanning the others.

#include <corelib/range.hpp>
#include <util/util_exception.hpp>

#include <cstdint>
#include <map>
#include <utility>

namespace vorn {

/// Entries are grouped by size class (the smallest 2^k - 1 that is at least
/// the length and at least 63); within a class they are ordered by range,
/// so an intersection search looks only at a window of each class.
template <class Mapped, class Position = std::uint32_t>
class CRangeMultimap
{
public:
    typedef CRange<Position> range_type;

    struct SRangeLess
    {
        bool operator()(const range_type& a, const range_type& b) const
        {
            return a.GetFrom() != b.GetFrom() ? a.GetFrom() < b.GetFrom()
                                              : a.GetToOpen() < b.GetToOpen();
        }
    };
    typedef std::multimap<range_type, Mapped, SRangeLess> TLevel;
    typedef std::map<std::uint64_t, TLevel>               TLevels;
    typedef typename TLevel::value_type                    value_type;

    /// Visits the entries intersecting a range; false when done.
    class const_iterator
    {
    public:
        const_iterator(void) : m_Levels(0) {}
        const_iterator(const TLevels* levels, const range_type& range)
            : m_Levels(levels), m_Range(range)
        {
            m_Level = m_Levels->begin();
            x_StartLevel();
        }

        explicit operator bool(void) const { return m_Levels != 0; }
        const value_type& operator*(void) const { return *m_Entry; }
        const value_type* operator->(void) const { return &*m_Entry; }
        const_iterator& operator++(void)
        {
            ++m_Entry;
            x_Settle();
            return *this;
        }

    private:
        void x_StartLevel(void)
        {
            for ( ; m_Level != m_Levels->end(); ++m_Level) {
                // an entry of this class starting this far left cannot reach
                std::uint64_t from = m_Range.GetFrom();
                std::uint64_t low = from >= m_Level->first ? from - m_Level->first : 0;
                m_Entry = m_Level->second.lower_bound(
                    range_type(Position(low), Position(0)));
                if (x_SettleInLevel()) {
                    return;
                }
            }
            m_Levels = 0;
        }
        void x_Settle(void)
        {
            if ( !x_SettleInLevel() ) {
                ++m_Level;
                x_StartLevel();
            }
        }
        bool x_SettleInLevel(void)
        {
            for ( ; m_Entry != m_Level->second.end(); ++m_Entry) {
                const range_type& r = m_Entry->first;
                if ( !(r.GetFrom() <= m_Range.GetTo()) ) {
                    return false;
                }
                if (r.GetTo() >= m_Range.GetFrom()) {
                    return true;
                }
            }
            return false;
        }

        const TLevels*                    m_Levels;
        range_type                        m_Range;
        typename TLevels::const_iterator  m_Level;
        typename TLevel::const_iterator   m_Entry;
    };

    bool empty(void) const { return m_Levels.empty(); }

    void insert(const range_type& range, const Mapped& value)
    {
        if (range.Empty()) {
            VORN_THROW(CUtilException, eWrongData, "empty key range");
        }
        m_Levels[s_SizeClass(range.GetLength())].insert(
            value_type(range, value));
    }

    /// Every entry whose range intersects `range`.
    const_iterator begin(const range_type& range) const
    {
        return m_Levels.empty() ? const_iterator()
                                : const_iterator(&m_Levels, range);
    }
    /// Every entry.
    const_iterator begin(void) const { return begin(range_type::GetWhole()); }
    const_iterator end(void) const { return const_iterator(); }

private:
    static std::uint64_t s_SizeClass(std::uint64_t length)
    {
        std::uint64_t c = 63;
        while (c < length) {
            c = c * 2 + 1;
        }
        return c;
    }

    TLevels m_Levels;
};

} // namespace vorn

#endif
