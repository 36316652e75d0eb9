#ifndef ALGO_TOVIN_DBINDEX___DBINDEX_SP__HPP
#define ALGO_TOVIN_DBINDEX___DBINDEX_SP__HPP

/// @file dbindex_sp.hpp
/// The sections of a loaded index volume: views into its image, never
/// copies.  Every section is checked against the end of the image.

#include <algo/tovin/dbindex/dbindex.hpp>

#include <corelib/vornfile.hpp>

#include <utility>

namespace vorn {
namespace tovindbindex {

/// A run of `count` elements inside the image.
template <typename T>
struct SView
{
    const T* data = nullptr;
    size_t   count = 0;

    const T& operator[](size_t i) const { return data[i]; }
    size_t size(void) const { return count; }
};

/// The bounds of an image, for the section readers.
struct SImage
{
    const Uint4* end = nullptr;

    /// The next `words` words at `cursor`; refuses a section past the end.
    SView<Uint4> Take(const Uint4*& cursor, std::uint64_t words) const;
    Uint4 Word(const Uint4*& cursor) const { return Take(cursor, 1)[0]; }
};

[[noreturn]] void ThrowCorruptIndex(void);

class COffsetData_Base
{
public:
    COffsetData_Base(const Uint4*& map, const SImage& image, std::uint64_t hkey_width,
                     std::uint64_t stride, std::uint64_t ws_hint);

    Uint4          total;
    std::uint64_t  hkey_width;
    std::uint64_t  stride;
    std::uint64_t  ws_hint;
    std::uint64_t  min_offset;
    SView<Uint4>   hash_table;
};

/// Reads the list of one hash key, from the values a large word size
/// needs down to those of the search's word size.
class CPreOrderedOffsetIterator
{
public:
    CPreOrderedOffsetIterator(const COffsetData_Base& data, const SView<Uint4>& offsets,
                              std::uint32_t key, std::uint64_t word_size);

    /// The next value (and, for a boundary marker, the offset after it);
    /// false at the end of the list.
    bool Next(Uint4& value, Uint4& marker);

private:
    const Uint4*  m_Cursor;
    std::uint64_t m_MinOffset;
    std::uint64_t m_Level;
    std::uint64_t m_Floor;
};

template <typename TIterator>
class COffsetData : public COffsetData_Base
{
public:
    COffsetData(const Uint4*& map, const SImage& image, std::uint64_t hkey_width,
                std::uint64_t stride, std::uint64_t ws_hint);

    SView<Uint4> offsets;
};

class CSubjectMap
{
public:
    CSubjectMap(const Uint4*& map, const SImage& image, const SIndexHeader& header);
    CSubjectMap(const Uint4*& map, const SImage& image, CDbIndex::TSeqNum start,
                CDbIndex::TSeqNum stop, std::uint64_t stride);

    void Load(const Uint4*& map, const SImage& image, CDbIndex::TSeqNum start,
              CDbIndex::TSeqNum stop, std::uint64_t stride);
    void SetSeqDataFromMap(const Uint4*& map, const SImage& image);

    /// The number of chunk groups.
    size_t NumGroups(void) const { return group_table.size() / 4; }

    SView<Uint4>  subjects;
    SView<Uint1>  seq_store;
    Uint4         seq_store_size = 0;
    std::uint64_t total_store_size = 0;
    SView<Uint4>  chunks;
    std::uint64_t stride = 0;
    std::uint64_t min_offset = 0;
    SView<Uint4>  lengths;
    SView<Uint4>  group_table;
    Uint1         group_bits = 0;
    Uint4         group_mask = 0;
    std::vector<std::pair<Uint4, Uint4>> chunk_subjects;
    std::uint64_t chunk_length = 0;
    std::uint64_t chunk_overlap_length = 0;

private:
    void x_ReadTables(const Uint4*& map, const SImage& image);
    void x_CheckValues(CDbIndex::TSeqNum n_subjects) const;
};

/// The whole file mapped read-only; null, with an error posted, on failure.
std::unique_ptr<CMemoryFile> MapFile(const std::string& fname);

template <bool LEGACY>
class CDbIndex_Impl : public CDbIndex
{
public:
    CDbIndex_Impl(std::unique_ptr<CMemoryFile> map, const SIndexHeader& hdr,
                  const std::vector<std::string>& idmap);
    CDbIndex_Impl(std::unique_ptr<Uint4[]> image, size_t size, const SIndexHeader& hdr,
                  const std::vector<std::string>& idmap);
    ~CDbIndex_Impl(void) override;

    TSeqPos GetSeqLen(TSeqNum oid) const override;
    const Uint1* GetSeqData(TSeqNum oid) const override;
    void Remap(void) override;
    virtual unsigned long Version(void) const { return version; }

    const COffsetData<CPreOrderedOffsetIterator>* GetOffsetData(void) const
    {
        return offset_data.get();
    }

private:
    void x_Parse(const Uint4* start, size_t size);

    std::unique_ptr<CMemoryFile> mapfile;
    const Uint4*                 map = nullptr;
    std::unique_ptr<Uint4[]>     map_start;
    std::unique_ptr<COffsetData<CPreOrderedOffsetIterator>> offset_data;
    std::uint64_t                subject_map_offset = 0;
    std::uint64_t                version = 5;
    std::uint64_t                stride;
};

} // namespace tovindbindex
} // namespace vorn

#endif
