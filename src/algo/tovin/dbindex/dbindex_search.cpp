// The sections of an index volume: offset lists and the subject map, read
// as views of the image, and the order in which a key's list is read.

#include <algo/tovin/dbindex/dbindex_sp.hpp>

#include <algorithm>

namespace vorn {
namespace tovindbindex {

void ThrowCorruptIndex(void)
{
    VORN_THROW(CDbIndex_Exception, eCorruptIndex, "corrupt index data");
}

SView<Uint4> SImage::Take(const Uint4*& cursor, std::uint64_t words) const
{
    if (cursor == nullptr || cursor > end || words > std::uint64_t(end - cursor)) {
        ThrowCorruptIndex();
    }
    SView<Uint4> view;
    view.data = cursor;
    view.count = size_t(words);
    cursor += words;
    return view;
}


COffsetData_Base::COffsetData_Base(const Uint4*& map, const SImage& image,
                                   std::uint64_t hkey_width_, std::uint64_t stride_,
                                   std::uint64_t ws_hint_)
    : total(0), hkey_width(hkey_width_), stride(stride_), ws_hint(ws_hint_),
      min_offset(GetMinOffset(stride_))
{
    if (map == nullptr) {
        return;
    }
    total = image.Word(map);
    hash_table = image.Take(map, (std::uint64_t(1) << (2 * hkey_width)) + 1);
}

template <typename TIterator>
COffsetData<TIterator>::COffsetData(const Uint4*& map, const SImage& image,
                                    std::uint64_t hkey_width_, std::uint64_t stride_,
                                    std::uint64_t ws_hint_)
    : COffsetData_Base(map, image, hkey_width_, stride_, ws_hint_)
{
    if (map == nullptr) {
        return;
    }
    offsets = image.Take(map, total);
    // Every list must end inside the array, and start inside it.
    if (total > 0 && offsets[total - 1] != 0) {
        ThrowCorruptIndex();
    }
    for (size_t k = 0; k < hash_table.size(); ++k) {
        if (hash_table[k] != 0 && hash_table[k] >= total) {
            ThrowCorruptIndex();
        }
    }
}

template class COffsetData<CPreOrderedOffsetIterator>;


CPreOrderedOffsetIterator::CPreOrderedOffsetIterator(const COffsetData_Base& data,
                                                     const SView<Uint4>& offsets,
                                                     std::uint32_t key, std::uint64_t word_size)
    : m_Cursor(nullptr), m_MinOffset(data.min_offset), m_Level(0), m_Floor(0)
{
    if (key >= data.hash_table.size()) {
        return;
    }
    const Uint4 entry = data.hash_table[key];
    if (entry == 0 || data.stride == 0) {
        return;
    }
    m_Cursor = offsets.data + entry;
    m_Level = (data.ws_hint - data.hkey_width + 1) / data.stride;
    m_Floor = (word_size - data.hkey_width + 1) / data.stride;
}

bool CPreOrderedOffsetIterator::Next(Uint4& value, Uint4& marker)
{
    marker = 0;
    if (m_Cursor == nullptr || m_Level == 0) {
        return false;
    }
    for (;;) {
        const Uint4 v = *m_Cursor;
        if (v == 0) {
            m_Cursor = nullptr;
            return false;
        }
        if (v < m_MinOffset) {
            // A marker qualifies the offset after it, which is not tested.
            marker = v;
            value = m_Cursor[1];
            m_Cursor += 2;
            return true;
        }
        if (v % m_Level == 0) {
            value = v;
            ++m_Cursor;
            return true;
        }
        if (m_Level <= m_Floor) {
            m_Cursor = nullptr;
            return false;
        }
        --m_Level;
    }
}


CSubjectMap::CSubjectMap(const Uint4*& map, const SImage& image, const SIndexHeader& header)
{
    x_ReadTables(map, image);
    Load(map, image, header.first_seq, header.end_seq, header.stride_length);
    chunk_length = header.chunk_length;
    chunk_overlap_length = header.chunk_overlap_length;
}

CSubjectMap::CSubjectMap(const Uint4*& map, const SImage& image, CDbIndex::TSeqNum start,
                         CDbIndex::TSeqNum stop, std::uint64_t stride_)
{
    x_ReadTables(map, image);
    Load(map, image, start, stop, stride_);
}

void CSubjectMap::x_ReadTables(const Uint4*& map, const SImage& image)
{
    if (map == nullptr) {
        return;
    }
    const Uint4 lengths_size = image.Word(map);
    const Uint4 bits = image.Word(map);
    // A shift of 32 or more has no mask.
    if (bits >= 32) {
        ThrowCorruptIndex();
    }
    group_bits = Uint1(bits & 0xFF);
    group_mask = (Uint4(1) << group_bits) - 1;
    lengths = image.Take(map, lengths_size / 4);
    const Uint4 group_size = image.Word(map);
    group_table = image.Take(map, group_size / 4);
}

void CSubjectMap::Load(const Uint4*& map, const SImage& image, CDbIndex::TSeqNum start,
                       CDbIndex::TSeqNum stop, std::uint64_t stride_)
{
    if (map == nullptr) {
        return;
    }
    if (stop < start) {
        ThrowCorruptIndex();
    }
    stride = stride_;
    min_offset = GetMinOffset(stride_);
    const Uint4 size = image.Word(map);
    const Uint4 n = stop - start + 1;
    subjects = image.Take(map, n);
    chunks = image.Take(map, ((Uint4(size - 4 * n)) >> 2) + 1);
    SetSeqDataFromMap(map, image);
    x_CheckValues(stop - start);

    chunk_subjects.clear();
    if (n < 2) {
        return;
    }
    Uint4 c = 0;
    for (Uint4 s = 1; s < n - 1; ++s) {
        const Uint4 f = subjects[s];
        for (Uint4 j = c; j + 1 < f; ++j) {
            chunk_subjects.emplace_back(s - 1, j - c);
        }
        c = std::max(c, f - 1);
    }
    for (Uint4 j = c; j < chunks.size(); ++j) {
        chunk_subjects.emplace_back(n - 2, j - c);
    }
}

void CSubjectMap::SetSeqDataFromMap(const Uint4*& map, const SImage& image)
{
    if (map == nullptr) {
        return;
    }
    const Uint4 size = image.Word(map);
    const Uint4* store = map;
    image.Take(map, std::uint64_t(size) / 4 + 1);
    seq_store.data = reinterpret_cast<const Uint1*>(store);
    seq_store.count = size;
    seq_store_size = size;
    total_store_size = size;
}

void CSubjectMap::x_CheckValues(CDbIndex::TSeqNum n_subjects) const
{
    if (lengths.size() < n_subjects) {
        ThrowCorruptIndex();
    }
    const size_t n_chunks = chunks.size();
    Uint4 previous = 1;
    for (size_t i = 0; i < n_subjects; ++i) {
        const Uint4 first = subjects[i];
        if (first < previous || first > n_chunks) {
            ThrowCorruptIndex();
        }
        previous = first;
    }
    for (size_t c = 0; c < n_chunks; ++c) {
        if (chunks[c] > seq_store_size) {
            ThrowCorruptIndex();
        }
    }
    for (size_t g = 0; g < NumGroups(); ++g) {
        const Uint4 first = group_table[4 * g], stop = group_table[4 * g + 1];
        const Uint4 start_byte = group_table[4 * g + 2], end_byte = group_table[4 * g + 3];
        if (first > stop || stop > n_chunks || start_byte > end_byte
            || end_byte > seq_store_size) {
            ThrowCorruptIndex();
        }
    }
}


template <bool LEGACY>
CDbIndex_Impl<LEGACY>::CDbIndex_Impl(std::unique_ptr<CMemoryFile> file, const SIndexHeader&,
                                     const std::vector<std::string>& ids)
    : mapfile(std::move(file)), stride(0)
{
    idmap = ids;
    x_Parse(static_cast<const Uint4*>(mapfile->GetPtr()), size_t(mapfile->GetSize()));
}

template <bool LEGACY>
CDbIndex_Impl<LEGACY>::CDbIndex_Impl(std::unique_ptr<Uint4[]> image, size_t size,
                                     const SIndexHeader&, const std::vector<std::string>& ids)
    : map_start(std::move(image)), stride(0)
{
    idmap = ids;
    x_Parse(map_start.get(), size);
}

template <bool LEGACY>
void CDbIndex_Impl<LEGACY>::x_Parse(const Uint4* start, size_t size)
{
    if (size < 44) {
        ThrowCorruptIndex();
    }
    header = ReadIndexHeader<LEGACY>(start);
    if (header.end_seq < header.first_seq) {
        ThrowCorruptIndex();
    }
    stride = GetIndexStride<LEGACY>(header);
    if (stride == 0 || GetIndexWSHint<LEGACY>(header) + 1 < header.hash_width) {
        ThrowCorruptIndex();
    }
    first_seq = header.first_seq;
    first_chunk = header.first_chunk;
    end_seq = header.end_seq;
    end_chunk = header.end_chunk;

    SImage image;
    image.end = start + size / 4;
    map = start + 11;
    offset_data.reset(new COffsetData<CPreOrderedOffsetIterator>(
        map, image, header.hash_width, stride, GetIndexWSHint<LEGACY>(header)));
    subject_map_offset = std::uint64_t(map - start) * 4;
    subject_map.reset(new CSubjectMap(map, image, header));

    // Offset values name a group and a position inside it.
    const COffsetData<CPreOrderedOffsetIterator>& od = *offset_data;
    const CSubjectMap& sm = *subject_map;
    for (size_t i = 0; i < od.offsets.size(); ++i) {
        const Uint4 v = od.offsets[i];
        if (v == 0) {
            continue;
        }
        if (v < od.min_offset) {
            if (i + 1 >= od.offsets.size() || od.offsets[i + 1] < od.min_offset) {
                ThrowCorruptIndex();
            }
            continue;
        }
        const Uint4 rel = Uint4(v - od.min_offset);
        const size_t group = rel >> sm.group_bits;
        if (group >= sm.NumGroups()) {
            ThrowCorruptIndex();
        }
        const std::uint64_t pos = stride * (rel & sm.group_mask);
        const std::uint64_t bases =
            4 * std::uint64_t(sm.group_table[4 * group + 3] - sm.group_table[4 * group + 2]);
        if (pos >= bases) {
            ThrowCorruptIndex();
        }
    }
}

template <bool LEGACY>
CDbIndex_Impl<LEGACY>::~CDbIndex_Impl(void)
{
    subject_map.reset();
    offset_data.reset();
    if (mapfile) {
        mapfile->Unmap();
    }
}

template <bool LEGACY>
TSeqPos CDbIndex_Impl<LEGACY>::GetSeqLen(TSeqNum oid) const
{
    return subject_map->lengths[oid - first_seq];
}

template <bool LEGACY>
const Uint1* CDbIndex_Impl<LEGACY>::GetSeqData(TSeqNum oid) const
{
    const CSubjectMap& sm = *subject_map;
    return sm.seq_store.data + sm.chunks[sm.subjects[oid - first_seq] - 1];
}

template <bool LEGACY>
void CDbIndex_Impl<LEGACY>::Remap(void)
{
    if (!mapfile) {
        return;
    }
    subject_map.reset();
    offset_data.reset();
    const std::uint64_t file_size = mapfile->GetFileSize();
    mapfile->Unmap();
    const Uint4* start = static_cast<const Uint4*>(
        mapfile->Map(subject_map_offset, file_size - subject_map_offset));
    if (start == nullptr) {
        ThrowCorruptIndex();
    }
    SImage image;
    image.end = start + (file_size - subject_map_offset) / 4;
    map = start;
    subject_map.reset(new CSubjectMap(map, image, first_seq, end_seq, stride));
}

template class CDbIndex_Impl<true>;
template class CDbIndex_Impl<false>;

} // namespace tovindbindex
} // namespace vorn
