#ifndef OBJECTS_SEQLOC___SEQ_POS__HPP
#define OBJECTS_SEQLOC___SEQ_POS__HPP

/// @file seq_pos.hpp
/// Positions on a sequence and half-open ranges of them.

#include <serial/serialdef.hpp>

#include <cstddef>

namespace vorn {

/// A sequence position, counted from 0.
typedef Uint4 TSeqPos;
/// No position.
const TSeqPos kInvalidSeqPos = TSeqPos(0xFFFFFFFF);
/// A count of things, such as residues or ids.
typedef std::size_t SIZE_TYPE;

namespace objects {

/// A gi number, and the integer of the numeric id variants.
typedef Int4 TGi;
typedef Int4 TIntId;

/// The end convention of every start, stop, partial and truncated question:
/// biologically the start of a minus-strand part is its higher end.
enum ESeqLocExtremes {
    eExtreme_Biological = 0,
    eExtreme_Positional = 1
};

/// What IsSetStrand asks of a location of several parts.
enum EIsSetStrand {
    eIsSetStrand_Any = 0,
    eIsSetStrand_All = 1
};

} // namespace objects

// Seam: the core runtime's range class; only what the locations use.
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
