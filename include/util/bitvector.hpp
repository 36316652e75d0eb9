#ifndef UTIL___BITVECTOR__HPP
#define UTIL___BITVECTOR__HPP

/// @file bitvector.hpp
/// A bit vector of fixed size held as runs of set bits, so that its memory
/// follows the number of runs, not the size; with a compact serialized form
/// of its own.

#include <corelib/vornstr.hpp>

#include <cstddef>
#include <utility>
#include <vector>

namespace vorn {

class CBitVector
{
public:
    typedef Uint4 size_type;

    explicit CBitVector(size_type size = 0) : m_Size(size) {}

    size_type size(void) const { return m_Size; }
    /// Bits at or beyond the new size are dropped.
    void resize(size_type size);

    /// Setting a bit at or beyond the size grows the vector to hold it.
    void set_bit(size_type pos, bool value = true);
    bool get_bit(size_type pos) const;
    bool any(void) const { return !m_Runs.empty(); }
    size_type count(void) const;
    /// Set bits from `left` to `right`, both included.
    size_type count_range(size_type left, size_type right) const;
    /// The lowest set bit; false when none is set.
    bool find_first(size_type& pos) const;
    /// The lowest set bit after `prev`; false when there is none.
    bool find_next(size_type prev, size_type& pos) const;

    /// Gives back spare room.
    void optimize(void);

    struct SStatistics {
        size_t max_serialize_mem;   ///< room enough for serialize()
        size_t memory_used;
    };
    void calc_stat(SStatistics* stat) const;

    /// Writes the set bits into `buf`; returns the bytes written, 0 when
    /// `capacity` is too small.
    size_t serialize(unsigned char* buf, size_t capacity) const;
    /// Replaces the set bits by those of serialized data; the size stays.
    /// Data that is malformed or names a bit at or beyond the size throws
    /// CUtilException (eWrongData) and leaves the vector unchanged.
    void deserialize(const unsigned char* buf, size_t length);

    /// The number of set bits of a byte value.
    static unsigned BitCount(unsigned char byte) { return sm_BitCount[byte]; }

    bool operator==(const CBitVector& other) const
    {
        return m_Size == other.m_Size && m_Runs == other.m_Runs;
    }

private:
    // Sorted runs of set bits [first, second), neither touching nor
    // overlapping; m_Before[i] counts the set bits of the runs before run i.
    typedef std::pair<Uint8, Uint8> TRun;
    std::vector<TRun>  m_Runs;
    std::vector<Uint8> m_Before;
    size_type          m_Size;

    size_t x_FindRun(Uint8 pos) const;
    void x_Recount(size_t from);
    Uint8 x_CountBelow(Uint8 pos) const;

    static const unsigned char sm_BitCount[256];
};

} // namespace vorn

#endif
