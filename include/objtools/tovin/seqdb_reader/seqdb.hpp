#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDB__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDB__HPP

// The database reader's public face.  So far it holds only the range list
// that carries masks between the reader and the engine.

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace vorn {

class CSeqDB
{
public:
    /// Ranges (start, end exclusive) of one sequence.  They are stored 4
    /// bytes into the buffer, so that the buffer read as pairs from its
    /// very start lists the stretches between the ranges.
    class TSequenceRanges
    {
    public:
        typedef std::pair<std::uint32_t, std::uint32_t> value_type;

        TSequenceRanges(void);
        ~TSequenceRanges(void);
        TSequenceRanges(const TSequenceRanges&) = delete;
        TSequenceRanges& operator=(const TSequenceRanges&) = delete;

        size_t size(void) const { return m_NumUsed; }
        size_t capacity(void) const { return m_NumAllocated; }
        bool   empty(void) const { return m_NumUsed == 0; }
        void   clear(void) { m_NumUsed = 0; }
        /// Grows the capacity to at least `n` ranges, keeping the ranges.
        void   reserve(size_t n);
        void   push_back(const value_type& r);

        const value_type& operator[](size_t i) const { return x_Elements()[i]; }
        const value_type* begin(void) const { return x_Elements(); }
        const value_type* end(void) const { return x_Elements() + m_NumUsed; }
        /// The whole buffer, from before the first range.
        const void*       get_data(void) const { return m_Buffer; }

    private:
        value_type* x_Elements(void) const
        {
            return reinterpret_cast<value_type*>(static_cast<char*>(m_Buffer) + 4);
        }

        size_t m_NumUsed;
        size_t m_NumAllocated;
        void*  m_Buffer;
    };
};

}  // namespace vorn

#endif
