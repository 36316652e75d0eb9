/*
 * Answers which rows of a sparse column have a value and at which position that value is stored,
 * for an index kept as a row list, row differences, a bit set or a bit vector. Lookups switch on
 * the stored form; for differences and bit sets they also use m_Cache, running totals by block
 * that are filled on demand under a mutex. x_GetFirstRowWithValue and x_GetNextRowWithValue step
 * through the filled rows, and conversions rebuild from x_Rows or work in place. A conversion
 * drops m_Cache, since its totals describe the old form.
 */
#include <objects/seqtable/SeqTable_sparse_index.hpp>
#include <objects/seqtable/BVector_data.hpp>
#include <objects/seqtable/seqtable_exception.hpp>
#include <corelib/vornmtx.hpp>

#include <algorithm>
#include <memory>

namespace vorn {
namespace objects {

// Shared by the caches of every sparse index. Const lookups fill m_Cache, so two threads reading
// one object could otherwise write its totals at the same time. x_GetDeltaCache relies on its
// caller to hold the lock, while x_GetBitSetCache takes it itself.
DEFINE_STATIC_MUTEX(s_SparseIndexMutex);

namespace {

unsigned s_Bits(char byte)
{
    // The cast keeps a byte such as 0x80, negative where char is signed, from widening with extra
    // one bits.
    return CBitVector::BitCount(Uint1(byte));
}

/// The first row of a byte's set bits at or after bit `from`, or 8.
unsigned s_FirstBit(Uint1 byte, unsigned from)
{
    // Rows run from the high bit down: 0x80 is row 0 of the byte and 0x01 is row 7. For 0x24 and
    // from 3, row 2 is passed over and 5 is returned.
    for (unsigned j = from; j < 8; ++j) {
        if (byte & (0x80 >> j)) {
            return j;
        }
    }
    return 8;
}

/// The first byte at or after `from` that is not zero, or the end.
size_t s_NextByte(const std::vector<char>& bytes, size_t from)
{
    size_t i = from;
    // whole zero words skipped eight bytes at a time from a word boundary
    while (i < bytes.size() && i % 8 != 0 && bytes[i] == 0) {
        ++i;
    }
    while (i + 8 <= bytes.size()) {
        Uint8 word = 0;
        // Copied rather than read through a cast pointer, which could break alignment and aliasing
        // rules. Only a test for zero follows, so byte order does not matter; the last loop finds
        // the byte within the word.
        std::copy(bytes.begin() + i, bytes.begin() + i + 8, reinterpret_cast<char*>(&word));
        if (word != 0) {
            break;
        }
        i += 8;
    }
    while (i < bytes.size() && bytes[i] == 0) {
        ++i;
    }
    return i;
}

} // namespace

// ---- the running sums of row differences

CIndexDeltaSumCache::CIndexDeltaSumCache(size_t size)
    : m_Blocks((size + kBlockSize - 1) / kBlockSize), m_BlocksFilled(0),
      m_CacheBlockIndex(size_t(-1))
{
}

CIndexDeltaSumCache::~CIndexDeltaSumCache(void)
{
}

// Puts the running sums of one block into m_CacheBlockInfo, starting from the total of the block
// before, which must already be in m_Blocks. Differences 3, 2, 4 give 3, 5, 9, the rows
// themselves. In a short last block the entries past its count are stale and must not be read.
void CIndexDeltaSumCache::x_Block(const std::vector<unsigned>& deltas, size_t block)
{
    size_t n = deltas.size();
    size_t c = n > kBlockSize * block ? std::min<size_t>(kBlockSize, n - kBlockSize * block) : 0;
    size_t s = block == 0 ? 0 : m_Blocks[block - 1];
    for (size_t j = 0; j < c; ++j) {
        s += deltas[kBlockSize * block + j];
        m_CacheBlockInfo[j] = s;
    }
    m_CacheBlockIndex = block;
    // Totals are added strictly in block order; working out an earlier block again only changes
    // which block is cached.
    if (block == m_BlocksFilled) {
        m_Blocks[block] = s;
        m_BlocksFilled = block + 1;
    }
}

// Returns the row of the value at index, the sum of differences 0 to index. The index must be
// below deltas.size(), because m_Blocks has no room for later blocks.
size_t CIndexDeltaSumCache::GetDeltaSum(const std::vector<unsigned>& deltas, size_t index)
{
    size_t b = index / kBlockSize;
    while (m_BlocksFilled <= b) {
        x_Block(deltas, m_BlocksFilled);
    }
    if (m_CacheBlockIndex != b) {
        x_Block(deltas, b);
    }
    return m_CacheBlockInfo[index % kBlockSize];
}

// Needs block to be the one now held in m_CacheBlockInfo. Clipping to count keeps the search out
// of the unused tail of a short last block.
size_t CIndexDeltaSumCache::x_FindInBlock(size_t block, size_t count, size_t row) const
{
    size_t c = std::min<size_t>(kBlockSize, count - kBlockSize * block);
    const size_t* begin = m_CacheBlockInfo;
    const size_t* it = std::lower_bound(begin, begin + c, row);
    if (it != begin + c && *it == row) {
        return kBlockSize * block + (it - begin);
    }
    return kInvalidRow;
}

size_t CIndexDeltaSumCache::FindDeltaSum(const std::vector<unsigned>& deltas, size_t row)
{
    size_t n = deltas.size();
    // The last stored total is the highest row reached so far. A row above it can lie only further
    // on, so blocks are added until a total reaches it or the differences run out; an empty list
    // gives kInvalidRow at once.
    if (m_BlocksFilled == 0 || m_Blocks[m_BlocksFilled - 1] < row) {
        for (;;) {
            if (kBlockSize * m_BlocksFilled >= n) {
                return kInvalidRow;
            }
            x_Block(deltas, m_BlocksFilled);
            if (row <= m_Blocks[m_BlocksFilled - 1]) {
                return x_FindInBlock(m_BlocksFilled - 1, n, row);
            }
        }
    }
    // The first block whose total is not below the row is the only one that can hold it: with
    // totals 90, 200, 310 and row 150, block 1.
    size_t b = std::lower_bound(m_Blocks.begin(), m_Blocks.begin() + m_BlocksFilled, row) -
        m_Blocks.begin();
    if (m_CacheBlockIndex != b) {
        x_Block(deltas, b);
    }
    return x_FindInBlock(b, n, row);
}

// ---- lookups

size_t CSeqTable_sparse_index::GetSize(void) const
{
    switch (Which()) {
    case e_Indexes:
        // One past the last row with a value, so rows 2, 5, 9 give 10. The bit set instead counts
        // all bits of its bytes, with any unused ones at the end.
        return GetIndexes().empty() ? 0 : size_t(GetIndexes().back()) + 1;
    case e_Bit_set:
        return GetBit_set().size() * 8;
    case e_Indexes_delta: {
        const TIndexes_delta& deltas = GetIndexes_delta();
        if (deltas.empty()) {
            return 0;
        }
        CMutexGuard guard(s_SparseIndexMutex);
        return x_GetDeltaCache().GetDeltaSum(deltas, deltas.size() - 1) + 1;
    }
    case e_Bit_set_bvector:
        return GetBit_set_bvector().GetSize();
    default:
        return 0;
    }
}

// Call with s_SparseIndexMutex held. A cache of another kind is replaced, but one of the right
// kind is taken as it is, so m_Cache must be dropped whenever the differences change.
CIndexDeltaSumCache& CSeqTable_sparse_index::x_GetDeltaCache(void) const
{
    if (CIndexDeltaSumCache* cache = dynamic_cast<CIndexDeltaSumCache*>(m_Cache.GetPointerOrNull())) {
        return *cache;
    }
    const TIndexes_delta& deltas = GetIndexes_delta();
    CRef<CIndexDeltaSumCache> cache(new CIndexDeltaSumCache(deltas.size()));
    m_Cache.Reset(cache.GetPointer());
    return *cache;
}

// Counts the set bits in the first byte_count bytes, whole blocks from m_Blocks and the rest from
// the cached block. byte_count must not exceed the size of the bit set.
size_t CSeqTable_sparse_index::x_GetBitSetCache(size_t byte_count) const
{
    CMutexGuard guard(s_SparseIndexMutex);
    const TBit_set& bytes = GetBit_set();
    if (!m_Cache) {
        m_Cache.Reset(new SBitsInfo);
    }
    SBitsInfo& info = dynamic_cast<SBitsInfo&>(*m_Cache);
    const size_t kBlock = SBitsInfo::kBlockSize;
    size_t b = byte_count / kBlock;
    while (info.m_BlocksFilled < b) {
        if (info.m_Blocks.empty()) {
            // Only whole blocks get a total; a partial last block is served from m_CacheBlockInfo
            // alone.
            info.m_Blocks.resize(bytes.size() / kBlock);
        }
        size_t f = info.m_BlocksFilled;
        size_t count = f == 0 ? 0 : info.m_Blocks[f - 1];
        for (size_t i = kBlock * f; i < kBlock * (f + 1); ++i) {
            count += s_Bits(bytes[i]);
        }
        info.m_Blocks[f] = count;
        info.m_BlocksFilled = f + 1;
    }
    size_t result = b == 0 ? 0 : info.m_Blocks[b - 1];
    if (byte_count % kBlock != 0) {
        // Entry j counts the bits in bytes 0 to j of block b, hence the - 1 when it is read below.
        if (info.m_CacheBlockIndex != b) {
            info.m_CacheBlockInfo.resize(kBlock);
            size_t c = std::min(kBlock, bytes.size() - kBlock * b);
            size_t count = 0;
            for (size_t j = 0; j < c; ++j) {
                count += s_Bits(bytes[kBlock * b + j]);
                info.m_CacheBlockInfo[j] = count;
            }
            info.m_CacheBlockIndex = b;
        }
        result += info.m_CacheBlockInfo[byte_count % kBlock - 1];
    }
    return result;
}

size_t CSeqTable_sparse_index::GetIndexAt(size_t row) const
{
    switch (Which()) {
    case e_Indexes: {
        const TIndexes& rows = GetIndexes();
        TIndexes::const_iterator it = std::lower_bound(rows.begin(), rows.end(), row,
            [](Uint4 r, size_t x) { return size_t(r) < x; });
        return it != rows.end() && *it == row ? size_t(it - rows.begin()) : kSkipped;
    }
    case e_Bit_set: {
        const TBit_set& bytes = GetBit_set();
        size_t byte = row / 8;
        if (byte >= bytes.size()) {
            return kSkipped;
        }
        Uint1 b = Uint1(bytes[byte]);
        unsigned m = unsigned(row % 8);
        if (!(b & (0x80 >> m))) {
            return kSkipped;
        }
        // The shift leaves the bits of the m rows that come before this one in its byte. For row
        // 10, m is 2 and rows 8 and 9 remain; the bits of byte 0 are then added from the cache.
        size_t index = m == 0 ? 0 : CBitVector::BitCount(Uint1(b >> (8 - m)));
        if (row >= 8) {
            index += x_GetBitSetCache(byte);
        }
        return index;
    }
    case e_Indexes_delta: {
        CMutexGuard guard(s_SparseIndexMutex);
        return x_GetDeltaCache().FindDeltaSum(GetIndexes_delta(), row);
    }
    case e_Bit_set_bvector: {
        const CBitVector& bv = GetBit_set_bvector().GetBitVector();
        if (row >= bv.size() || !bv.get_bit(CBitVector::size_type(row))) {
            return kSkipped;
        }
        // The value index is the number of filled rows before this one. Row 0 has none, and row -
        // 1 would wrap there.
        return row == 0 ? 0 : bv.count_range(0, CBitVector::size_type(row - 1));
    }
    default:
        return kSkipped;
    }
}

bool CSeqTable_sparse_index::HasValueAt(size_t row) const
{
    switch (Which()) {
    case e_Indexes:
        return std::binary_search(GetIndexes().begin(), GetIndexes().end(), row,
                                  [](size_t a, size_t b) { return a < b; });
    case e_Bit_set:
        return row / 8 < GetBit_set().size() &&
            (Uint1(GetBit_set()[row / 8]) & (0x80 >> (row % 8)));
    case e_Indexes_delta: {
        CMutexGuard guard(s_SparseIndexMutex);
        return x_GetDeltaCache().FindDeltaSum(GetIndexes_delta(), row) != kInvalidRow;
    }
    case e_Bit_set_bvector: {
        const CBitVector& bv = GetBit_set_bvector().GetBitVector();
        return row < bv.size() && bv.get_bit(CBitVector::size_type(row));
    }
    default:
        return false;
    }
}

size_t CSeqTable_sparse_index::x_GetFirstRowWithValue(void) const
{
    switch (Which()) {
    case e_Indexes:
        return GetIndexes().empty() ? kInvalidRow : GetIndexes()[0];
    case e_Indexes_delta:
        return GetIndexes_delta().empty() ? kInvalidRow : GetIndexes_delta()[0];
    case e_Bit_set: {
        const TBit_set& bytes = GetBit_set();
        size_t byte = s_NextByte(bytes, 0);
        return byte == bytes.size() ? kInvalidRow : 8 * byte + s_FirstBit(Uint1(bytes[byte]), 0);
    }
    case e_Bit_set_bvector: {
        CBitVector::size_type pos;
        return GetBit_set_bvector().GetBitVector().find_first(pos) ? pos : kInvalidRow;
    }
    default:
        return kInvalidRow;
    }
}

// The row must have a value and value_index must be its position. The list and the differences
// step by value_index, while both bit forms search after row and ignore value_index.
size_t CSeqTable_sparse_index::x_GetNextRowWithValue(size_t row, size_t value_index) const
{
    switch (Which()) {
    case e_Indexes:
        return value_index + 1 < GetIndexes().size() ? GetIndexes()[value_index + 1]
                                                     : kInvalidRow;
    case e_Indexes_delta:
        return value_index + 1 < GetIndexes_delta().size()
            ? row + GetIndexes_delta()[value_index + 1] : kInvalidRow;
    case e_Bit_set: {
        const TBit_set& bytes = GetBit_set();
        size_t byte = row / 8;
        // When row is the last of its byte the search starts at 8 and returns 8, which leads on to
        // the next byte that is not zero.
        unsigned bit = s_FirstBit(Uint1(bytes[byte]), unsigned(row % 8) + 1);
        if (bit < 8) {
            return 8 * byte + bit;
        }
        byte = s_NextByte(bytes, byte + 1);
        return byte == bytes.size() ? kInvalidRow : 8 * byte + s_FirstBit(Uint1(bytes[byte]), 0);
    }
    case e_Bit_set_bvector: {
        CBitVector::size_type pos;
        if (row >= 4294967294u) {
            return kInvalidRow;
        }
        return GetBit_set_bvector().GetBitVector().find_next(CBitVector::size_type(row), pos)
            ? pos : kInvalidRow;
    }
    default:
        return kInvalidRow;
    }
}

// ---- representation changes

std::vector<Uint4> CSeqTable_sparse_index::x_Rows(void) const
{
    std::vector<Uint4> rows;
    for (const_iterator it = begin(); it; ++it) {
        rows.push_back(Uint4(it.GetRow()));
    }
    return rows;
}

namespace {

/// A list of rows must climb: differences or bits made from one that does
/// not would describe other rows.
void s_CheckIncreasing(const std::vector<Uint4>& rows)
{
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i] <= rows[i - 1]) {
            VORN_THROW(CSeqTableException, eIncompatibleValueType,
                       "CSeqTable_sparse_index: indexes are not strictly increasing");
        }
    }
}

} // namespace

void CSeqTable_sparse_index::ChangeTo(E_Choice type)
{
    if (type == Which()) {
        return;
    }
    switch (type) {
    case e_Indexes:         ChangeToIndexes(); break;
    case e_Bit_set:         ChangeToBit_set(); break;
    case e_Indexes_delta:   ChangeToIndexes_delta(); break;
    case e_Bit_set_bvector: ChangeToBit_set_bvector(); break;
    default:
        VORN_THROW(CSeqTableException, eIncompatibleValueType,
                   "CSeqTable_sparse_index::ChangeTo(): requested sparse index type is invalid");
    }
}

void CSeqTable_sparse_index::ChangeToIndexes(void)
{
    if (IsIndexes()) {
        return;
    }
    TIndexes rows;
    if (IsIndexes_delta()) {
        // The differences are taken over and summed in place, so 3, 2, 4 becomes 3, 5, 9.
        rows.swap(SetIndexes_delta());
        for (size_t i = 1; i < rows.size(); ++i) {
            rows[i] += rows[i - 1];
        }
    } else {
        rows = x_Rows();
    }
    m_Cache.Reset();
    SetIndexes().swap(rows);
}

void CSeqTable_sparse_index::ChangeToIndexes_delta(void)
{
    if (IsIndexes_delta()) {
        return;
    }
    TIndexes_delta deltas;
    if (IsIndexes()) {
        // Checked before the rows are taken out, so a throw leaves the index as it was.
        s_CheckIncreasing(GetIndexes());
        deltas.swap(SetIndexes());
        // From the back, so that each subtraction still finds the original row before it: 3, 5, 9
        // becomes 3, 2, 4.
        for (size_t i = deltas.size(); i-- > 1; ) {
            deltas[i] -= deltas[i - 1];
        }
    } else {
        Uint4 prev = 0;
        for (Uint4 row : x_Rows()) {
            deltas.push_back(row - prev);
            prev = row;
        }
    }
    m_Cache.Reset();
    SetIndexes_delta().swap(deltas);
}

void CSeqTable_sparse_index::ChangeToBit_set(void)
{
    if (IsBit_set()) {
        return;
    }
    if (IsIndexes()) {
        s_CheckIncreasing(GetIndexes());
    }
    TBit_set bytes;
    // This only saves reallocations. The bytes grow as far as the last filled row, so empty rows
    // after it are not kept.
    bytes.reserve((GetSize() + 7) / 8);
    for (Uint4 row : x_Rows()) {
        size_t byte = row / 8;
        if (byte >= bytes.size()) {
            bytes.resize(byte + 1);
        }
        // Row 10 sets 0x20 in byte 1.
        bytes[byte] = char(Uint1(bytes[byte]) | (0x80 >> (row % 8)));
    }
    // GetSize may just have built a cache of differences, so the reset must follow the reads. If
    // that cache stayed, the dynamic_cast in x_GetBitSetCache would throw.
    m_Cache.Reset();
    SetBit_set().swap(bytes);
}

void CSeqTable_sparse_index::ChangeToBit_set_bvector(void)
{
    if (IsBit_set_bvector()) {
        return;
    }
    if (IsIndexes()) {
        s_CheckIncreasing(GetIndexes());
    }
    // Owned here until release() hands it over, so it is freed if collecting the rows throws.
    std::unique_ptr<CBitVector> bv(new CBitVector(CBitVector::size_type(GetSize())));
    for (Uint4 row : x_Rows()) {
        bv->set_bit(row);
    }
    bv->optimize();
    m_Cache.Reset();
    SetBit_set_bvector().SetBitVector(bv.release());
}

void CSeqTable_sparse_index::Reset(void)
{
    // Totals left behind would be used to answer for whatever is stored next.
    m_Cache.Reset();
    Tparent::Reset();
}

} // namespace objects
} // namespace vorn
