#ifndef OBJECTS_SEQTABLE___SEQTABLE_SPARSE_INDEX__HPP
#define OBJECTS_SEQTABLE___SEQTABLE_SPARSE_INDEX__HPP

/// @file SeqTable_sparse_index.hpp
/// The rows of a column that have values, in four forms, with the mapping
/// from a row to its value and the walk over those rows.

#include <objects/seqtable/SeqTable_sparse_index_.hpp>

#include <vector>

namespace vorn {
namespace objects {

/// Running sums of row differences, by blocks of 128.
class CIndexDeltaSumCache : public CObject
{
public:
    enum { kBlockSize = 128 };
    static constexpr size_t kInvalidRow = size_t(-1);
    static constexpr size_t kBlockTooLow = size_t(-2);

    explicit CIndexDeltaSumCache(size_t size);
    ~CIndexDeltaSumCache(void);

    /// The row of value index `index`.
    size_t GetDeltaSum(const std::vector<unsigned>& deltas, size_t index);
    /// The value index whose row is `row`, or kInvalidRow.
    size_t FindDeltaSum(const std::vector<unsigned>& deltas, size_t row);

private:
    void x_Block(const std::vector<unsigned>& deltas, size_t block);
    size_t x_FindInBlock(size_t block, size_t count, size_t row) const;

    std::vector<size_t> m_Blocks;
    size_t              m_BlocksFilled;
    size_t              m_CacheBlockInfo[kBlockSize];
    size_t              m_CacheBlockIndex;
};

class CSeqTable_sparse_index : public CSeqTable_sparse_index_Base
{
    typedef CSeqTable_sparse_index_Base Tparent;
public:
    static constexpr size_t kSkipped = size_t(-1);
    static constexpr size_t kInvalidRow = size_t(-1);

    CSeqTable_sparse_index(void) {}
    ~CSeqTable_sparse_index(void) {}

    size_t GetSize(void) const;
    /// The value index of the row, or kSkipped.
    size_t GetIndexAt(size_t row) const;
    bool HasValueAt(size_t row) const;

    /// The rows with values, each once, with their value indexes.
    class const_iterator
    {
    public:
        const_iterator(void) : m_Row(kInvalidRow), m_ValueIndex(0) {}
        explicit operator bool(void) const { return m_Row != kInvalidRow; }
        size_t GetRow(void) const { return m_Row; }
        size_t GetValueIndex(void) const { return m_ValueIndex; }
        const_iterator& operator++(void)
        {
            m_Row = m_Index->x_GetNextRowWithValue(m_Row, m_ValueIndex);
            ++m_ValueIndex;
            return *this;
        }
    private:
        friend class CSeqTable_sparse_index;
        const_iterator(const CSeqTable_sparse_index* index)
            : m_Index(index), m_Row(index->x_GetFirstRowWithValue()), m_ValueIndex(0) {}
        CConstRef<CSeqTable_sparse_index> m_Index;
        size_t m_Row;
        size_t m_ValueIndex;
    };
    const_iterator begin(void) const { return const_iterator(this); }

    size_t x_GetFirstRowWithValue(void) const;
    size_t x_GetNextRowWithValue(size_t row, size_t value_index) const;

    void ChangeTo(E_Choice type);
    void ChangeToIndexes(void);
    void ChangeToBit_set(void);
    void ChangeToIndexes_delta(void);
    void ChangeToBit_set_bvector(void);

    void Reset(void) override;
    void PostRead(void) { m_Cache.Reset(); }

    /// Bit counts of the bit set, kept per block of 256 bytes.
    struct SBitsInfo : public CObject {
        enum { kBlockSize = 256 };
        SBitsInfo(void) : m_BlocksFilled(0), m_CacheBlockIndex(size_t(-1)) {}
        std::vector<size_t> m_Blocks;
        size_t              m_BlocksFilled;
        std::vector<size_t> m_CacheBlockInfo;
        size_t              m_CacheBlockIndex;
    };

    /// 1 bits in the first `byte_count` bytes of the bit set.
    size_t x_GetBitSetCache(size_t byte_count) const;
    CIndexDeltaSumCache& x_GetDeltaCache(void) const;

private:
    CSeqTable_sparse_index(const CSeqTable_sparse_index&) = delete;
    CSeqTable_sparse_index& operator=(const CSeqTable_sparse_index&) = delete;

    std::vector<Uint4> x_Rows(void) const;

    mutable CRef<CObject> m_Cache;
};

} // namespace objects
} // namespace vorn

#endif
