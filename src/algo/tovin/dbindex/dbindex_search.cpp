// The sections of an index volume: offset lists and the subject map, read
// as views of the image, and the order in which a key's list is read.

#include <algo/tovin/dbindex/dbindex_sp.hpp>

#include <algorithm>

namespace vorn {
namespace tovindbindex {

// Reads an index volume as bounds-checked views of one memory image, then finds word hits between
// a query and the volume's subjects. Parsing moves a cursor through the offset lists and the
// subject map and throws on values that would lead outside them. A search rolls a hash key along
// the query, walks that key's offset list and buckets the results by chunk group. Each group's
// roots are then extended against the packed sequence store and tracked by diagonal, and the
// surviving seeds become hit lists per chunk. The views own no memory, so the image must outlive
// them; remapping drops the offset lists and with them the ability to search.
void ThrowCorruptIndex(void)
{
    VORN_THROW(CDbIndex_Exception, eCorruptIndex, "corrupt index data");
}

// Hands out the next words as a view and moves the caller's cursor past them, so successive calls
// read successive sections. Nothing is copied: the view lasts only as long as the image.
SView<Uint4> SImage::Take(const Uint4*& cursor, std::uint64_t words) const
{
    // The remaining length is compared as a 64-bit count before the cursor moves, so a huge size
    // read from the image cannot wrap a pointer. Zero words at the very end pass and give an empty
    // view.
    if (cursor == nullptr || cursor > end || words > std::uint64_t(end - cursor)) {
        ThrowCorruptIndex();
    }
    SView<Uint4> view;
    view.data = cursor;
    view.count = size_t(words);
    cursor += words;
    return view;
}


// Reads the offset count and then the hash table, which has one entry per key of hkey_width
// two-bit letters plus one more: a width of 12 gives 16777216 + 1 words. A null map leaves both
// empty.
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

// Continues from where the base constructor left the cursor, so the offset array must directly
// follow the hash table in the image.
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
        // Zero stands for a key without a list and needs no check. With a total of 0, a nonzero
        // entry is rejected here.
        if (hash_table[k] != 0 && hash_table[k] >= total) {
            ThrowCorruptIndex();
        }
    }
}

template class COffsetData<CPreOrderedOffsetIterator>;


// Positions the walk at the key's list. A key outside the table, a zero entry or a zero stride
// leaves the cursor null, and Next then reports an empty list.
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
    // Both levels count whole strides in the span a word leaves beyond its hash key. With a hint
    // of 28, a key width of 12 and a stride of 5 the walk starts at 17 / 5 = 3; a word size of 16
    // sets the floor at 5 / 5 = 1. Neither subtraction may go below zero: the parser checks the
    // hint, and Search checks the word size.
    m_Level = (data.ws_hint - data.hkey_width + 1) / data.stride;
    m_Floor = (word_size - data.hkey_width + 1) / data.stride;
}

// Returns the next offset, with its marker or 0, and false at the end of the part that matters for
// this word size. The list is expected to hold multiples of the highest level first, then those of
// lower levels, so the walk can stop early without reading the rest.
bool CPreOrderedOffsetIterator::Next(Uint4& value, Uint4& marker)
{
    marker = 0;
    // A level of 0 would be a zero divisor below, so it counts as an empty list.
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
            // The pair is consumed together. Reading one word ahead relies on the parser having
            // checked that an ordinary offset follows each marker.
            value = m_Cursor[1];
            m_Cursor += 2;
            return true;
        }
        if (v % m_Level == 0) {
            value = v;
            ++m_Cursor;
            return true;
        }
        // The value does not fit the current level. At the floor the rest of the list is of no use
        // to this word size; above it the same value is tried again one level lower. With start 3
        // and floor 1, a value of 10 fails at 3 and is returned at 2. Level 1 divides everything,
        // so the level never reaches 0.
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

// Used when remapping, where no header is at hand: the subject range and stride come from the
// caller, and the chunk lengths are not set here.
CSubjectMap::CSubjectMap(const Uint4*& map, const SImage& image, CDbIndex::TSeqNum start,
                         CDbIndex::TSeqNum stop, std::uint64_t stride_)
{
    x_ReadTables(map, image);
    Load(map, image, start, stop, stride_);
}

// Reads the subject lengths and the group table, each preceded by its size in bytes, hence the
// division by 4. It must run before Load, which starts at the word after the group table and
// checks values against both.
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
    // Splits a biased offset: the low group_bits give the position in the group, the bits above
    // them the group number. With 10 bits the mask is 1023.
    group_mask = (Uint4(1) << group_bits) - 1;
    lengths = image.Take(map, lengths_size / 4);
    const Uint4 group_size = image.Word(map);
    group_table = image.Take(map, group_size / 4);
}

// Reads the subject table, the chunk starts and the sequence store in image order, checks them,
// then builds the reverse table from chunk to subject and chunk number within that subject.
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
    // The table has one entry more than there are subjects; that last entry is neither checked
    // below nor used as a subject.
    const Uint4 n = stop - start + 1;
    subjects = image.Take(map, n);
    // The byte size covers both tables but is one word short of the chunk array. A size of 20 with
    // n = 3 leaves 8 bytes, so 2 + 1 = 3 chunks. A size below 4 * n wraps to a large count, which
    // Take measures against the image.
    chunks = image.Take(map, ((Uint4(size - 4 * n)) >> 2) + 1);
    SetSeqDataFromMap(map, image);
    // The checks come before the loops below, which rely on subject entries that are at least 1,
    // do not fall and stay within the chunk count.
    x_CheckValues(stop - start);

    chunk_subjects.clear();
    // With no subjects there is nobody to assign chunks to, and n - 2 below would wrap.
    if (n < 2) {
        return;
    }
    Uint4 c = 0;
    // Subject entries are 1-based chunk numbers, so a subject's chunks end where the next one's
    // begin. With entries 1, 3, 4 and five chunks, subject 0 gets chunks 0 and 1, subject 1 gets
    // chunk 2, and the loop after this one gives chunks 3 and 4 to subject 2.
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

// Views the packed sequence bytes in place. The section takes size / 4 + 1 words, so a size of 10
// moves the cursor by 3 words while the view still counts 10 bytes.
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

// Checks the values that are later used as indices: there must be a length per subject, ordered
// 1-based chunk numbers, and chunk starts and group ranges that stay within the store. The end
// bounds are exclusive, so a value equal to the size passes.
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


// Takes ownership of the mapped file and parses it from its start. The header argument is ignored,
// because parsing reads the header again from the image.
template <bool LEGACY>
CDbIndex_Impl<LEGACY>::CDbIndex_Impl(std::unique_ptr<CMemoryFile> file, const SIndexHeader&,
                                     const std::vector<std::string>& ids)
    : mapfile(std::move(file)), stride(0)
{
    idmap = ids;
    x_Parse(static_cast<const Uint4*>(mapfile->GetPtr()), size_t(mapfile->GetSize()));
}

// The same for an image held in memory. The size is in bytes, although the array is of words, and
// mapfile stays null, which makes Remap do nothing.
template <bool LEGACY>
CDbIndex_Impl<LEGACY>::CDbIndex_Impl(std::unique_ptr<Uint4[]> image, size_t size,
                                     const SIndexHeader&, const std::vector<std::string>& ids)
    : map_start(std::move(image)), stride(0)
{
    idmap = ids;
    x_Parse(map_start.get(), size);
}

// Reads the sections in image order and checks each against what came before, ending with the
// offset values, which can only be judged once the group table is known.
template <bool LEGACY>
void CDbIndex_Impl<LEGACY>::x_Parse(const Uint4* start, size_t size)
{
    // The sections start after 11 words of 4 bytes, so a shorter image has no room for the header.
    if (size < 44) {
        ThrowCorruptIndex();
    }
    header = ReadIndexHeader<LEGACY>(start);
    if (header.end_seq < header.first_seq) {
        ThrowCorruptIndex();
    }
    stride = GetIndexStride<LEGACY>(header);
    // The stride is a divisor later on, and the iterator subtracts the key width from the hint
    // plus one. For a key width of 12 a hint of 11 passes and gives level 0, that is, empty lists;
    // a hint of 10 would wrap and is rejected.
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
    // Reading the offset lists has moved map to the subject map. Its byte offset is kept so that
    // Remap can map the file from there.
    subject_map_offset = std::uint64_t(map - start) * 4;
    subject_map.reset(new CSubjectMap(map, image, header));
    // The hint names the longest word the lists were ordered for, and a
    // list's walk may step down from its level one unit at a time: a word
    // longer than all the bases the volume holds cannot have been indexed.
    if (!LEGACY && header.word_hint > 4 * std::uint64_t(subject_map->seq_store_size)) {
        ThrowCorruptIndex();
    }

    // Offset values name a group and a position inside it.
    const COffsetData<CPreOrderedOffsetIterator>& od = *offset_data;
    const CSubjectMap& sm = *subject_map;
    for (size_t i = 0; i < od.offsets.size(); ++i) {
        const Uint4 v = od.offsets[i];
        if (v == 0) {
            continue;
        }
        if (v < od.min_offset) {
            // The iterator returns a marker and the following word as one pair without testing the
            // second, so a marker before a zero, before another marker or at the end is refused.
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
        // The low bits count strides, so they are scaled to bases and compared with the group's
        // bytes at four bases each. With a stride of 5, low bits of 20 mean position 100, which a
        // group of 25 bytes (100 bases) rejects and one of 26 bytes accepts.
        const std::uint64_t pos = stride * (rel & sm.group_mask);
        const std::uint64_t bases =
            4 * std::uint64_t(sm.group_table[4 * group + 3] - sm.group_table[4 * group + 2]);
        if (pos >= bases) {
            ThrowCorruptIndex();
        }
    }
}

// The subject map and offset lists are views into the mapping, so they go before it is unmapped.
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

// Goes from subject to its first chunk and from there to a byte in the store; the minus one is
// there because subject entries count chunks from 1. The pointer refers into the image, and oid
// must lie within this volume.
template <bool LEGACY>
const Uint1* CDbIndex_Impl<LEGACY>::GetSeqData(TSeqNum oid) const
{
    const CSubjectMap& sm = *subject_map;
    return sm.seq_store.data + sm.chunks[sm.subjects[oid - first_seq] - 1];
}

// Replaces the whole mapping with one that starts at the subject map, giving up the offset lists.
// The old objects are dropped first, since they point into the mapping about to go. Pointers
// returned earlier by GetSeqData do not survive this.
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
    // The new mapping begins at the subject map, so only the rest of the file counts towards its
    // end.
    image.end = start + (file_size - subject_map_offset) / 4;
    map = start;
    subject_map.reset(new CSubjectMap(map, image, first_seq, end_seq, stride));
}

template class CDbIndex_Impl<true>;
template class CDbIndex_Impl<false>;

} // namespace tovindbindex
} // namespace vorn

// ---------------------------------------------------------------- search

#include <algo/tovin/core/tovin_encoding.hpp>
#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_seqloc.hpp>

#include <list>

namespace vorn {
namespace tovindbindex {

namespace {

const Uint4 kUnlimited = 0xFFFFFFFFu;
// Number of stored roots above which a batch is turned into seeds, to limit memory. It is tested
// between keys, so one key's list can carry the total past it.
const std::uint64_t kMaxRoots = 16777216;

} // namespace

// Starts with an empty slot per chunk and copies the subject table, so the results do not depend
// on the index image for it.
CDbIndex::CSearchResults::CSearchResults(std::uint64_t ws, std::uint32_t first,
                                         size_t n_chunks, const Uint4* subjects,
                                         size_t n_subjects)
    : word_size(ws), start(first), results(n_chunks, nullptr),
      map(subjects, subjects + n_subjects)
{
}

// The results own the hit lists placed in them.
CDbIndex::CSearchResults::~CSearchResults(void)
{
    for (TovinInitHitList*& list : results) {
        list = TOVIN_InitHitListFree(list);
    }
}

// Chunks are numbered from start + 1: with start 0, chunk 1 is slot 0. A number at or below start
// would wrap the index, so it is tested before the slot is read, and it yields null, as does one
// past the end.
TovinInitHitList* CDbIndex::CSearchResults::GetResults(std::uint32_t chunk) const
{
    const size_t i = size_t(chunk) - start - 1;
    return chunk > start && i < results.size() ? results[i] : nullptr;
}


/// One stored root: for an offset value the biased group position, for a
/// boundary marker the marker itself.
struct SSeedRoot
{
    Uint4 qoff;
    Uint4 soff;
    Uint4 qstart;
    Uint4 qstop;
};

/// Roots bucketed by chunk group: fixed slots first, a vector past them.
class CSeedRoots
{
public:
    // Starts at 128 slots per bucket and doubles until the array exceeds 4194303 bytes. Three
    // buckets begin with 384 roots of 16 bytes, 6144 bytes; ten doublings give 131072 slots each
    // and 6291456 bytes. The bucket count must be above zero, or the doubling would not end.
    explicit CSeedRoots(Uint4 n_buckets)
        : num_buckets(n_buckets), slot_bits(7), slots(128), total(0),
          capacity(std::uint64_t(Uint4(n_buckets << 7)))
    {
        if (capacity * sizeof(SSeedRoot) <= 4194303) {
            while (capacity * sizeof(SSeedRoot) <= 4194303) {
                capacity *= 2;
                ++slot_bits;
            }
            slots = std::uint64_t(1) << slot_bits;
        }
        Allocate();
    }

    // The root slots are left uninitialised; only those below a bucket's count are read. If either
    // allocation throws, both arrays are released before the exception goes on.
    void Allocate(void)
    {
        try {
            roots.reset(new SSeedRoot[size_t(capacity)]);
            buckets.reset(new SBucket[num_buckets]);
        } catch (...) {
            CleanUp();
            throw;
        }
    }

    // Frees the old arrays before allocating new ones, so the two sets never exist together. New
    // buckets start with count 0 and no overflow vector.
    void Reset(void)
    {
        CleanUp();
        total = 0;
        Allocate();
    }

    void CleanUp(void)
    {
        roots.reset();
        buckets.reset();
    }

    void Add(const SSeedRoot& r, Uint4 b)
    {
        SBucket& bucket = buckets[b];
        // The test is the same as in Add2, although a single root needs one slot. Once a bucket
        // turns to its vector its count no longer grows, so later roots all go there and At
        // returns them in the order they were added.
        if (bucket.count + 1 < slots) {
            roots[b * slots + bucket.count++] = r;
        } else {
            x_Extra(bucket).push_back(r);
        }
        ++total;
    }

    void Add2(const SSeedRoot& r1, const SSeedRoot& r2, Uint4 b)
    {
        SBucket& bucket = buckets[b];
        // Both roots of a pair go to the same place, next to each other. With 128 slots and 127 in
        // use there is room for one only, so both go to the vector.
        if (bucket.count + 1 < slots) {
            roots[b * slots + bucket.count++] = r1;
            roots[b * slots + bucket.count++] = r2;
        } else {
            std::vector<SSeedRoot>& extra = x_Extra(bucket);
            extra.push_back(r1);
            extra.push_back(r2);
        }
        total += 2;
    }

    size_t Count(Uint4 b) const
    {
        return buckets[b].count + (buckets[b].extra ? buckets[b].extra->size() : 0);
    }

    // The fixed slots hold the first count roots and the vector the later ones, so index i - count
    // continues the sequence. The caller keeps i below Count(b).
    const SSeedRoot& At(Uint4 b, size_t i) const
    {
        const SBucket& bucket = buckets[b];
        return i < bucket.count ? roots[b * slots + i] : (*bucket.extra)[i - bucket.count];
    }

    std::uint64_t Total(void) const { return total; }

private:
    struct SBucket
    {
        Uint4 count = 0;
        std::unique_ptr<std::vector<SSeedRoot>> extra;
    };

    std::vector<SSeedRoot>& x_Extra(SBucket& bucket)
    {
        if (!bucket.extra) {
            bucket.extra.reset(new std::vector<SSeedRoot>);
            bucket.extra->reserve(size_t(4 * slots));
        }
        return *bucket.extra;
    }

    Uint4                      num_buckets;
    std::uint64_t              slot_bits;
    std::uint64_t              slots;
    std::unique_ptr<SSeedRoot[]> roots;
    std::unique_ptr<SBucket[]> buckets;
    std::uint64_t              total;
    std::uint64_t              capacity;
};


// A match on one diagonal. qoff and soff are the last letters of the hash word in the query and in
// the group, and qright is the last matched query letter. A len of 0 marks a placeholder that
// covers its diagonal but is not saved.
template <unsigned long HIT_MODE>
struct STrackedSeed
{
    Uint4 qoff;
    Uint4 soff;
    Uint4 len;
    Uint4 qright;
    /// The last query position of an earlier seed on the diagonal (two-hit).
    Uint4 second_hit;
};

// Keeps one group's seeds in a list ordered by diagonal, soff - qoff. The cursor moves forward
// through it as roots arrive with rising subject offsets, and it is also the place where a new
// seed is inserted. Hit lists still held here are freed on destruction.
template <unsigned long HIT_MODE>
class CTrackedSeeds_Base
{
public:
    typedef STrackedSeed<HIT_MODE> TSeed;
    typedef std::list<TSeed> TSeeds;

    explicit CTrackedSeeds_Base(const CSubjectMap& map) : subject_map(&map), group(0)
    {
        cursor = seeds.begin();
    }
    CTrackedSeeds_Base(const CTrackedSeeds_Base& other)
        : hitlists(other.hitlists), seeds(other.seeds), subject_map(other.subject_map),
          group(other.group)
    {
        // An iterator belongs to the list it came from, so the copy points its cursor at the start
        // of its own list.
        cursor = seeds.begin();
    }
    ~CTrackedSeeds_Base(void)
    {
        for (TovinInitHitList*& list : hitlists) {
            list = TOVIN_InitHitListFree(list);
        }
    }

    void Reset(void) { cursor = seeds.begin(); }

    /// Saves seed s as an initial hit in the list of its chunk.
    void SaveSeed(const TSeed& s)
    {
        // Walks back along the diagonal to the first matched letter. With qoff 30, soff 100,
        // qright 35 and len 20, the query start is 16 and the subject start 100 - 30 + 16 = 86.
        const Uint4 qs = s.qright - s.len + 1;
        const Uint4 ss = s.soff - s.qoff + qs;
        const CSubjectMap& sm = *subject_map;
        const Uint4 first = sm.group_table[4 * group], stop = sm.group_table[4 * group + 1];
        const Uint4 start_byte = sm.group_table[4 * group + 2];
        const Uint4 byte = start_byte + (ss >> 2);
        // The first chunk of the group that starts above that byte, less one.
        Uint4 lo = first, hi = stop;
        while (lo < hi) {
            const Uint4 mid = lo + (hi - lo) / 2;
            if (sm.chunks[mid] <= byte) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        const Uint4 chunk = lo > first ? lo - 1 : first;
        // Turns the group position into one within the chunk. If the group starts at byte 1000 and
        // its chunks at 1000, 1015 and 1040, position 86 lies in byte 1021, so the second chunk is
        // chosen and the offset is 86 - 4 * 15 = 26.
        const Uint4 offset = ss - 4 * (sm.chunks[chunk] - start_byte);
        TovinInitHitList*& list = hitlists[chunk - first];
        if (list == nullptr) {
            list = TOVIN_InitHitListNew();
        }
        TOVIN_SaveInitialHit(list, int32_t(qs), int32_t(offset), nullptr);
    }

    std::vector<TovinInitHitList*> hitlists;
    TSeeds                         seeds;
    typename TSeeds::iterator      cursor;
    const CSubjectMap*             subject_map;
    Uint4                          group;
};

template <unsigned long HIT_MODE>
class CTrackedSeeds;

// One-hit tracking: a seed that was long enough to be inserted needs no partner, so each one with
// a nonzero length gets saved.
template <>
class CTrackedSeeds<0> : public CTrackedSeeds_Base<0>
{
public:
    CTrackedSeeds(const CSubjectMap& map, const CDbIndex::SSearchOptions&)
        : CTrackedSeeds_Base<0>(map) {}

    bool Qualified(const TSeed&) const { return true; }

    /// True when seed n is not covered by a live seed on its diagonal.
    bool EvalAndUpdate(TSeed& n)
    {
        while (cursor != seeds.end()) {
            const TSeed& s = *cursor;
            // The subject position at which the diagonal of s meets the new query offset. For s at
            // query 20, subject 50 and a new word at query 25 it is 55: a smaller n.soff lies on
            // an earlier diagonal, an equal one on the same.
            const Uint4 d = n.qoff + s.soff - s.qoff;
            if (n.soff < d) {
                return true;
            }
            if (s.qright >= n.qoff) {
                ++cursor;
                if (n.soff == d) {
                    return false;
                }
            } else {
                if (s.len != 0) {
                    SaveSeed(s);
                }
                cursor = seeds.erase(cursor);
            }
        }
        return true;
    }
};

// Two-hit tracking: a seed counts if an earlier one lies close behind it on the same diagonal, or
// if it is at least two words long by itself.
template <>
class CTrackedSeeds<1> : public CTrackedSeeds_Base<1>
{
public:
    CTrackedSeeds(const CSubjectMap& map, const CDbIndex::SSearchOptions& options)
        : CTrackedSeeds_Base<1>(map), window(options.two_hit_window),
          contig_len(2 * options.word_size), word_size(options.word_size), stride(map.stride)
    {
    }

    // The seed must start after the earlier hit ended, with at most window letters between. With
    // an earlier end at 40, a length of 12 and a window of 20, qright must lie from 52 to 72. A
    // second_hit of 0 means there was none.
    bool Qualified(const TSeed& s) const
    {
        return (s.second_hit != 0 && s.second_hit + s.len <= s.qright
                && s.qright <= s.second_hit + s.len + window)
            || s.len >= contig_len;
    }

    // Works as in one-hit mode, but a finished seed that does not yet qualify stays in the list as
    // a possible first hit for a later one.
    bool EvalAndUpdate(TSeed& n)
    {
        while (cursor != seeds.end()) {
            const TSeed& s = *cursor;
            const Uint4 d = n.qoff + s.soff - s.qoff;
            if (n.soff < d) {
                return true;
            }
            // Too far behind to serve as a first hit. The new seed is not extended yet, so its len
            // is the hash width: with 12, a window of 40 and a stride of 5, s expires once qright
            // + 67 is below the new qright.
            if (std::uint64_t(s.qright) + n.len + window + 3 * stride < n.qright) {
                if (Qualified(s) && s.len != 0) {
                    SaveSeed(s);
                }
                cursor = seeds.erase(cursor);
            } else if (s.qright >= n.qoff) {
                ++cursor;
                if (n.soff == d) {
                    return false;
                }
            } else if (Qualified(s)) {
                if (s.len != 0) {
                    SaveSeed(s);
                }
                cursor = seeds.erase(cursor);
            } else {
                const Uint4 qright = s.qright, len = s.len;
                ++cursor;
                if (n.soff == d && len != 0) {
                    // Seeds on one diagonal are inserted after the older ones, so if several
                    // match, the latest overwrites the earlier. Placeholders are left out because
                    // they are not hits.
                    n.second_hit = qright;
                }
            }
        }
        return true;
    }

    std::uint64_t window;
    std::uint64_t contig_len;
    std::uint64_t word_size;
    std::uint64_t stride;
};


// Runs one search: collects roots per group, turns them into tracked seeds in batches, and hands
// the hit lists over to the result. The seeds stay alive between batches, so a match can be
// tracked across them.
template <bool LEGACY, unsigned long HIT_MODE, typename TDerived>
class CSearch_Base
{
public:
    typedef CDbIndex_Impl<LEGACY>         TIndex;
    typedef CTrackedSeeds<HIT_MODE>       TTrackedSeeds;
    typedef STrackedSeed<HIT_MODE>        TSeed;

    CSearch_Base(const TIndex& index_, const TOVIN_SequenceBlk* query_, const TovinSeqLoc* locs_,
                 const CDbIndex::SSearchOptions& options_)
        : index(index_), query(query_), locs(locs_), options(options_),
          sm(index_.GetSubjectMap()), group(0), group_start(0), group_end(0), qoff(0),
          last_soff(0), qstart(0), qstop(0), roots(Uint4(sm.NumGroups() + 1)),
          code_bits(GetCodeBits(sm.stride)), min_offset(GetMinOffset(sm.stride))
    {
        const size_t n_groups = sm.NumGroups();
        // Reserving up front keeps the vector from copying trackers, with their lists and cursors,
        // while it grows.
        seeds.reserve(n_groups);
        for (size_t g = 0; g < n_groups; ++g) {
            seeds.emplace_back(sm, options);
            seeds.back().group = Uint4(g);
            seeds.back().hitlists.assign(sm.group_table[4 * g + 1] - sm.group_table[4 * g],
                                         nullptr);
        }
    }

    // Scans each query range, storing the roots of each full hash word by group and computing
    // seeds when too many pile up. Locations without a range or with a negative start are skipped.
    CRef<CDbIndex::CSearchResults> operator()(void)
    {
        const COffsetData<CPreOrderedOffsetIterator>& od = *index.GetOffsetData();
        const std::uint64_t hkey = od.hkey_width;
        const Uint4 key_mask = Uint4((std::uint64_t(1) << (2 * hkey)) - 1);
        const Uint1* letters = query->sequence;
        const Uint4 length = query->length > 0 ? Uint4(query->length) : 0;
        for (const TovinSeqLoc* loc = locs; loc; loc = loc->next_loc) {
            if (!loc->seq_range || loc->seq_range->left < 0) {
                continue;
            }
            qstart = Uint4(loc->seq_range->left);
            // The right end is inclusive, hence the plus one, and the range is cut to the query's
            // length.
            qstop = std::min<Uint4>(Uint4(loc->seq_range->right) + 1, length);
            Uint4 key = 0;
            std::uint64_t run = 0;
            for (Uint4 j = qstart; j < qstop; ++j) {
                const Uint1 c = letters[j];
                // A letter above 3 has no two-bit code, so no word may span it; the key starts
                // again after it.
                if (c > 3) {
                    key = 0;
                    run = 0;
                    continue;
                }
                // Drops the oldest letter and appends the new one. With a width of 2 the mask is
                // 15, and letters 1, 2, 3 give keys 1, 6 and (24 & 15) + 3 = 11.
                key = ((key << 2) & key_mask) + c;
                if (++run < hkey) {
                    continue;
                }
                qoff = j;
                CPreOrderedOffsetIterator it(od, od.offsets, key, options.word_size);
                Uint4 value = 0, marker = 0;
                while (it.Next(value, marker)) {
                    const Uint4 rel = Uint4(value - min_offset);
                    const Uint4 g = rel >> sm.group_bits;
                    // The bias is added back after scaling, so a position stays at or above
                    // min_offset and can be told from a marker, which lies below it. With 10 group
                    // bits and a stride of 5, a rel of 2051 is group 2, position 15 plus the bias.
                    const Uint4 pos = Uint4(min_offset + sm.stride * (rel & sm.group_mask));
                    if (marker) {
                        roots.Add2({j, marker, qstart, qstop}, {j, pos, qstart, qstop}, g);
                    } else {
                        roots.Add({j, pos, qstart, qstop}, g);
                    }
                }
                // Tested only after a key's whole list, so the roots of one query offset are not
                // split between two batches.
                if (roots.Total() > kMaxRoots) {
                    ComputeSeeds();
                    roots.Reset();
                }
            }
        }
        // Handles the roots gathered since the last full batch.
        ComputeSeeds();
        return x_Results();
    }

    // Replays each group's roots in the order stored. The group and query bounds are set as
    // members because the extension methods read them.
    void ComputeSeeds(void)
    {
        for (Uint4 g = 0; g < seeds.size(); ++g) {
            group = g;
            group_start = sm.group_table[4 * g + 2];
            group_end = sm.group_table[4 * g + 3];
            TTrackedSeeds& ts = seeds[g];
            const size_t n = roots.Count(g);
            if (n != 0) {
                qoff = 0;
                for (size_t i = 0; i < n; ++i) {
                    const SSeedRoot& r = roots.At(g, i);
                    // A new query offset starts again at the lowest diagonal. Within one offset
                    // the cursor only moves forward, so a subject offset that falls, as it can
                    // when the list changes level, needs a restart too.
                    if (r.qoff != qoff) {
                        ts.Reset();
                        qoff = r.qoff;
                    } else if (r.soff >= min_offset && r.soff < last_soff) {
                        ts.Reset();
                    }
                    qstart = r.qstart;
                    qstop = r.qstop;
                    if (r.soff >= min_offset) {
                        x_ProcessOffset(ts, r);
                        last_soff = r.soff;
                    } else if (i + 1 < n) {
                        // A marker was stored directly before its offset, so both are taken here
                        // and the index moves past the pair.
                        const SSeedRoot& r2 = roots.At(g, ++i);
                        x_ProcessBoundary(ts, r.soff, r2);
                        last_soff = r2.soff;
                    }
                }
            }
            ts.Reset();
        }
    }

    // Extends the match to the left, first within the word's first byte, then by whole bytes, then
    // by the letters left over. It changes len only; the start is later derived from qright and
    // len.
    void ExtendLeft(TSeed& seed, Uint4 budget) const
    {
        const Uint4 hkey = Uint4(index.GetOffsetData()->hkey_width);
        // To the left no more letters are taken than a hash word lacks to reach the word size: 16
        // for a word size of 28 and a width of 12.
        budget = Uint4(std::min<std::uint64_t>(options.word_size - hkey, budget));
        const Uint1* store = sm.seq_store.data;
        const Uint1* letters = query->sequence;
        const Uint4 f = seed.soff - hkey + 1;
        Uint4 b = group_start + (f >> 2);
        Uint4 k = f & 3;
        Uint4 q = seed.qoff - hkey + 1;
        if (budget != 0 && q > qstart && k > 0) {
            while (k > 0) {
                if (budget == 0 || q <= qstart) {
                    return;
                }
                // Four bases share a byte, the first in the highest bits. A word starting at base
                // 10 has k = 2 in byte 2, so base 9 is read with a shift of 4 and then base 8 with
                // a shift of 6.
                if (((store[b] >> (6 - 2 * (k - 1))) & 3) != letters[q - 1]) {
                    return;
                }
                ++seed.len;
                --q;
                --budget;
                --k;
            }
        }
        // Limits the rest by the budget, by the bases before this byte in the group and by the
        // start of the query range. If the loop above did not run because one of these was used
        // up, this is 0.
        Uint4 m = std::min<Uint4>(std::min<Uint4>(budget, 4 * (f >> 2)), q - qstart);
        while (m >= 4) {
            --b;
            Uint4 limit = 4;
            Uint1 packed = 0;
            for (Uint4 t = 1; t <= 4; ++t) {
                if (letters[q - t] > 3) {
                    limit = t - 1;
                    break;
                }
                // The nearest letter goes to the lowest bits, matching a stored byte read
                // backwards, so four letters are compared at once. A letter above 3 ends the
                // packing, and only the letters before it are compared one by one.
                packed = Uint1(packed | (letters[q - t] << (2 * (t - 1))));
            }
            if (limit == 4 && packed == store[b]) {
                seed.len += 4;
                q -= 4;
                m -= 4;
                continue;
            }
            x_LeftLetters(seed, store[b], q, std::min(m, limit));
            return;
        }
        if (m > 0) {
            x_LeftLetters(seed, store[b - 1], q, m);
        }
    }

    // The mirror of ExtendLeft, which also moves qright along with len. The budget is not cut to
    // the word size, so a match is followed to its end.
    void ExtendRight(TSeed& seed, Uint4 budget) const
    {
        const Uint1* store = sm.seq_store.data;
        const Uint1* letters = query->sequence;
        const Uint4 e = seed.soff;
        Uint4 b = group_start + (e >> 2);
        Uint4 q = seed.qoff + 1;
        // Finishes the byte that holds the word's last base. From base 9 it tests 10 and 11 and
        // stops at 12, where the next byte starts.
        for (Uint4 i = 1; ((e + i) & 3) != 0; ++i) {
            if (q >= qstop || budget == 0) {
                return;
            }
            if (((store[b] >> (6 - 2 * ((e + i) & 3))) & 3) != letters[q]) {
                return;
            }
            ++seed.len;
            ++seed.qright;
            ++q;
            --budget;
        }
        // Limited by the whole bytes left in the group after this one, the budget and the end of
        // the query range.
        Uint4 m = std::min<Uint4>(std::min<Uint4>(4 * (group_end - b - 1), budget), qstop - q);
        while (m >= 4) {
            ++b;
            Uint4 limit = 4;
            Uint1 packed = 0;
            for (Uint4 t = 0; t < 4; ++t) {
                if (letters[q + t] > 3) {
                    limit = t;
                    break;
                }
                packed = Uint1(packed | (letters[q + t] << (6 - 2 * t)));
            }
            if (limit == 4 && packed == store[b]) {
                seed.len += 4;
                seed.qright += 4;
                q += 4;
                m -= 4;
                continue;
            }
            x_RightLetters(seed, store[b], q, std::min(m, limit));
            return;
        }
        if (m > 0) {
            x_RightLetters(seed, store[b + 1], q, m);
        }
    }

private:
    // Letter by letter backwards from the byte's last base.
    void x_LeftLetters(TSeed& seed, Uint1 byte, Uint4 q, Uint4 count) const
    {
        for (Uint4 t = 0; t < count && t < 4; ++t) {
            if (((byte >> (2 * t)) & 3) != query->sequence[q - 1 - t]) {
                return;
            }
            ++seed.len;
        }
    }

    // Letter by letter forwards from the byte's first base.
    void x_RightLetters(TSeed& seed, Uint1 byte, Uint4 q, Uint4 count) const
    {
        for (Uint4 t = 0; t < count && t < 4; ++t) {
            if (((byte >> (6 - 2 * t)) & 3) != query->sequence[q + t]) {
                return;
            }
            ++seed.len;
            ++seed.qright;
        }
    }

    TSeed x_NewSeed(const SSeedRoot& r) const
    {
        TSeed seed;
        seed.qoff = r.qoff;
        // Removes the bias again, so soff is a plain base position within the group.
        seed.soff = Uint4(r.soff - min_offset);
        seed.len = Uint4(index.GetOffsetData()->hkey_width);
        seed.qright = r.qoff;
        seed.second_hit = 0;
        return seed;
    }

    // Skips a root already covered on its diagonal, which saves extending the same match again.
    // Otherwise the extended seed is inserted at the cursor, which EvalAndUpdate left at its place
    // in the order.
    void x_ProcessOffset(TTrackedSeeds& ts, const SSeedRoot& r)
    {
        TSeed seed = x_NewSeed(r);
        if (!ts.EvalAndUpdate(seed)) {
            return;
        }
        ExtendLeft(seed, kUnlimited);
        ExtendRight(seed, kUnlimited);
        if (seed.len >= options.word_size) {
            ts.seeds.insert(ts.cursor, seed);
        }
    }

    // Handles an offset whose marker limits extension. In either part a nonzero n allows n - 1
    // letters and 0 sets no limit. If code_bits is 3, marker 26 splits into left 3 and right 2,
    // allowing two letters to the left and one to the right.
    void x_ProcessBoundary(TTrackedSeeds& ts, Uint4 marker, const SSeedRoot& r2)
    {
        const Uint4 left = Uint4(marker >> code_bits);
        const Uint4 right = Uint4(marker & ((Uint4(1) << code_bits) - 1));
        TSeed seed = x_NewSeed(r2);
        // The result is ignored on purpose of the steps below: the call places the cursor, and
        // even a covered seed is needed to trim the earlier one.
        ts.EvalAndUpdate(seed);
        ExtendLeft(seed, left > 0 ? left - 1 : kUnlimited);
        if (right == 0) {
            ExtendRight(seed, kUnlimited);
        } else if (right > 1) {
            ExtendRight(seed, right - 1);
        }
        auto prev = ts.cursor;
        const bool has_prev = prev != ts.seeds.begin();
        if (has_prev) {
            --prev;
        }
        const bool on_diagonal =
            has_prev && seed.qoff + prev->soff - prev->qoff == seed.soff;
        // Limited on the left and too short: a placeholder of length 0 is stored. Later words on
        // this diagonal up to its qright then count as covered and are not extended.
        if (right == 0 && left > 0 && seed.len < options.word_size) {
            seed.len = 0;
            ts.seeds.insert(ts.cursor, seed);
            return;
        }
        if (on_diagonal) {
            // The earlier seed ran past the limit found here and is cut back to it. With qright 60
            // and len 30 against a new qright of 50 it keeps 20 letters; for a word size of 16 it
            // stays, for one of 24 it is erased. Erasing it leaves the cursor usable, as it points
            // to another list node.
            if (seed.qright < prev->qright) {
                if (prev->len != 0) {
                    prev->len -= prev->qright - seed.qright;
                }
                if (prev->len < options.word_size) {
                    ts.seeds.erase(prev);
                } else {
                    prev->qright = seed.qright;
                }
            }
            return;
        }
        if ((right == 0 && left > 0) || seed.len >= options.word_size) {
            ts.seeds.insert(ts.cursor, seed);
        }
    }

    // Saves the seeds still tracked, then moves the groups' hit lists into one array by chunk.
    // Numbers run on from group to group: groups of 3 and 2 chunks fill 1 to 3 and 4 to 5.
    CRef<CDbIndex::CSearchResults> x_Results(void)
    {
        const size_t n_subjects = index.StopSeq() - index.StartSeq();
        CRef<CDbIndex::CSearchResults> results(new CDbIndex::CSearchResults(
            options.word_size, 0, sm.chunks.size(), sm.subjects.data, n_subjects));
        Uint4 c = 1;
        for (TTrackedSeeds& ts : seeds) {
            for (const TSeed& s : ts.seeds) {
                if (s.len != 0 && ts.Qualified(s)) {
                    ts.SaveSeed(s);
                }
            }
            const Uint4 k = Uint4(ts.hitlists.size());
            for (Uint4 i = c; i < c + k; ++i) {
                const size_t at = size_t(i) - results->start - 1;
                if (at < results->results.size()) {
                    results->results[at] = ts.hitlists[i - c];
                    // The result owns the list now; clearing the pointer keeps the tracker from
                    // freeing it as well.
                    ts.hitlists[i - c] = nullptr;
                }
            }
            c += k;
        }
        return results;
    }

    const TIndex&               index;
    const TOVIN_SequenceBlk*    query;
    const TovinSeqLoc*          locs;
    CDbIndex::SSearchOptions    options;
    // Members are initialised in the order declared here. The roots, code_bits and min_offset are
    // computed from sm, so it must stay above them.
    const CSubjectMap&          sm;
    std::vector<TTrackedSeeds>  seeds;
    Uint4                       group;
    Uint4                       group_start;
    Uint4                       group_end;
    Uint4                       qoff;
    Uint4                       last_soff;
    Uint4                       qstart;
    Uint4                       qstop;
    CSeedRoots                  roots;
    std::uint64_t               code_bits;
    std::uint64_t               min_offset;
};

template <bool LEGACY, unsigned long HIT_MODE>
class CSearch : public CSearch_Base<LEGACY, HIT_MODE, CSearch<LEGACY, HIT_MODE>>
{
public:
    using CSearch_Base<LEGACY, HIT_MODE, CSearch<LEGACY, HIT_MODE>>::CSearch_Base;
};

namespace {

// Picks the tracking mode once per search: a window of 0 means one-hit, other values two-hit. The
// reference cast throws if the index is not of the chosen layout.
template <bool LEGACY>
CRef<CDbIndex::CSearchResults> s_Search(const CDbIndex& index, const TOVIN_SequenceBlk* query,
                                        const TovinSeqLoc* locs,
                                        const CDbIndex::SSearchOptions& options)
{
    const auto& impl = dynamic_cast<const CDbIndex_Impl<LEGACY>&>(index);
    if (options.two_hit_window == 0) {
        CSearch<LEGACY, 0> search(impl, query, locs, options);
        return search();
    }
    CSearch<LEGACY, 1> search(impl, query, locs, options);
    return search();
}

} // namespace

// Checks that the index can serve the request, then runs the search for its layout. The offset
// data is fetched through the concrete class, because the two layouts are separate template
// instances.
CRef<CDbIndex::CSearchResults> CDbIndex::Search(const TOVIN_SequenceBlk* query,
                                                const TovinSeqLoc* locs,
                                                const SSearchOptions& search_options)
{
    const COffsetData_Base* od = header.legacy_layout
        ? static_cast<const COffsetData_Base*>(
              dynamic_cast<const CDbIndex_Impl<true>&>(*this).GetOffsetData())
        : dynamic_cast<const CDbIndex_Impl<false>&>(*this).GetOffsetData();
    // Remap keeps only the subjects: nothing is left to search.
    if (od == nullptr) {
        VORN_THROW(CDbIndex_Exception, eWrongVersion,
                   "Search() is not supported on a remapped index.");
    }
    // The iterator and ExtendLeft subtract the key width from the word size without a sign, so a
    // smaller word size would wrap. Equal values are allowed.
    if (search_options.word_size < od->hkey_width) {
        VORN_THROW(CDbIndex_Exception, eCreationOption,
                   "word size " + std::to_string(search_options.word_size)
                       + " is below the index's hash key width "
                       + std::to_string(od->hkey_width));
    }
    return header.legacy_layout ? s_Search<true>(*this, query, locs, search_options)
                                : s_Search<false>(*this, query, locs, search_options);
}

} // namespace tovindbindex
} // namespace vorn
