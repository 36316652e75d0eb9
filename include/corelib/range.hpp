#ifndef CORELIB___RANGE__HPP
#define CORELIB___RANGE__HPP

/// @file range.hpp
/// Half-open ranges of positions.

namespace vorn {

/// A half-open range [from, to_open); the empty range is (max, max) and
/// the whole range (0, max).
template <class Position>
class CRange
{
public:
    typedef Position position_type;

    CRange(void) : m_From(GetEmptyFrom()), m_ToOpen(GetEmptyToOpen()) {}
    CRange(Position from, Position to_open) : m_From(from), m_ToOpen(to_open) {}

    static Position GetEmptyFrom(void) { return Position(~Position(0)); }
    static Position GetEmptyToOpen(void) { return Position(~Position(0)); }
    static Position GetWholeFrom(void) { return 0; }
    static Position GetWholeToOpen(void) { return Position(~Position(0)); }
    static CRange GetEmpty(void) { return CRange(); }
    static CRange GetWhole(void) { return CRange(0, GetWholeToOpen()); }

    Position GetFrom(void) const { return m_From; }
    Position GetToOpen(void) const { return m_ToOpen; }
    /// The last position, to_open - 1 in unsigned arithmetic.
    Position GetTo(void) const { return Position(m_ToOpen - 1); }
    void SetFrom(Position from) { m_From = from; }
    void SetToOpen(Position to_open) { m_ToOpen = to_open; }
    CRange& Set(Position from, Position to_open)
    { m_From = from; m_ToOpen = to_open; return *this; }

    bool Empty(void) const { return !(m_From < m_ToOpen); }
    bool NotEmpty(void) const { return m_From < m_ToOpen; }
    bool IsWhole(void) const { return m_From == 0 && m_ToOpen == GetWholeToOpen(); }
    Position GetLength(void) const { return m_From < m_ToOpen ? m_ToOpen - m_From : 0; }

    /// The smallest range holding both; an empty side drops out.
    CRange& CombineWith(const CRange& r)
    {
        if (r.Empty()) {
            return *this;
        }
        if (Empty()) {
            return *this = r;
        }
        if (r.m_From < m_From) m_From = r.m_From;
        if (m_ToOpen < r.m_ToOpen) m_ToOpen = r.m_ToOpen;
        return *this;
    }

    bool operator==(const CRange& r) const
    { return m_From == r.m_From && m_ToOpen == r.m_ToOpen; }
    bool operator!=(const CRange& r) const { return !(*this == r); }

private:
    Position m_From;
    Position m_ToOpen;
};

} // namespace vorn

#endif
