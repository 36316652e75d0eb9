// The range list shared with the engine.

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <cstdlib>
#include <cstring>

namespace vorn {

CSeqDB::TSequenceRanges::TSequenceRanges(void) : m_NumUsed(0), m_NumAllocated(0), m_Buffer(nullptr)
{
    reserve(7);
}

CSeqDB::TSequenceRanges::~TSequenceRanges(void)
{
    free(m_Buffer);
}

void CSeqDB::TSequenceRanges::reserve(size_t n)
{
    if (n <= m_NumAllocated && m_Buffer)
        return;
    // One spare slot: the ranges start 4 bytes into the buffer.
    void* grown = realloc(m_Buffer, (n + 1) * sizeof(value_type));
    if (!grown)
        SeqDB_ThrowException(CSeqDBException::eAllocErr,
                             "Failed to allocate " + std::to_string(n + 1) + " elements");
    m_Buffer = grown;
    m_NumAllocated = n;
}

void CSeqDB::TSequenceRanges::push_back(const value_type& r)
{
    if (m_NumUsed == m_NumAllocated)
        reserve(m_NumAllocated * 2);
    x_Elements()[m_NumUsed++] = r;
}

}  // namespace vorn
