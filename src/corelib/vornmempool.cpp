/*
 * Serves small objects from larger chunks, so that most requests cost a pointer move and not a
 * heap call. CObjectMemoryPool decides which requests are small enough and keeps one current
 * chunk; the chunk carves out the space and puts a record before each object, which leads back to
 * the chunk on release. Chunks are reference counted: the pool holds one reference to the current
 * chunk and each live object holds another, so a chunk goes as a whole after its last object.
 * Space of a single freed object is not reused. Nothing here locks, so threads sharing a pool must
 * serialise Allocate().
 */
#include <corelib/vornmempool.hpp>
#include <corelib/vorndiag.hpp>

#include <atomic>
#include <cstdint>
#include <new>

namespace vorn {

// Every object is preceded by a 16-byte record naming its chunk.
namespace {
// Lies directly below the object's address. m_Magic tells a live object from a released one and
// from memory that did not come from a chunk.
struct SChunkHeader
{
    CObjectMemoryPoolChunk* m_Chunk;
    std::uint32_t           m_Magic;
};
}

static const std::size_t   kHeaderSize     = 16;
static const std::size_t   kAlignment      = 16;
static const std::uint32_t kMagicAllocated = 0x3f6345ad;
static const std::uint32_t kMagicFreed     = 0x63d83644;

static_assert(sizeof(SChunkHeader) <= kHeaderSize, "chunk header too big");

// The data area starts aligned after the chunk object itself.
static const std::size_t kChunkDataOffset =
    (sizeof(CObjectMemoryPoolChunk) + kAlignment - 1) & ~(kAlignment - 1);

// ptr must be the address that Allocate() returned, and not null: the record is read from the 16
// bytes before it without a check.
static inline SChunkHeader* s_GetHeader(const void* ptr)
{
    return reinterpret_cast<SChunkHeader*>(
        const_cast<char*>(static_cast<const char*>(ptr)) - kHeaderSize);
}


//////////////////////////////////////////////////////////////////////////////
// CObjectMemoryPoolChunk

CObjectMemoryPoolChunk::CObjectMemoryPoolChunk(std::size_t size)
    : m_CurPtr(x_GetData()),
      m_EndPtr(x_GetData() + size)
{
}

CObjectMemoryPoolChunk::~CObjectMemoryPoolChunk(void)
{
}

char* CObjectMemoryPoolChunk::x_GetData(void)
{
    return reinterpret_cast<char*>(this) + kChunkDataOffset;
}

CObjectMemoryPoolChunk* CObjectMemoryPoolChunk::CreateChunk(std::size_t size)
{
    // One block for the chunk object and its data; CObject's operator new
    // makes the chunk deletable by references.
    void* mem = CObject::operator new(kChunkDataOffset + size);
    CObjectMemoryPoolChunk* chunk = ::new (mem) CObjectMemoryPoolChunk(size);
    try {
        chunk->DoDeleteThisObject();
    }
    catch (...) {
        delete chunk;
        throw;
    }
    return chunk;
}

void* CObjectMemoryPoolChunk::Allocate(std::size_t size, std::size_t align)
{
    // The alignment must be a power of two and at least 16. The mask test is zero only for powers
    // of two: 32 & 31 is 0, but 48 & 47 is 32.
    if (align < kAlignment  ||  (align & (align - 1)) != 0) {
        return 0;
    }
    // A size of 20 becomes (20 + 15) & ~15 = 32. A size near the maximum wraps round to a small
    // number, which the test rounded < size catches below.
    std::size_t rounded = (size + kAlignment - 1) & ~(kAlignment - 1);
    // The object starts at the first address so aligned with room for the
    // record in front of it.
    std::uintptr_t first = std::uintptr_t(m_CurPtr) + kHeaderSize;
    // With align 64 and first % 64 equal to 48, pad is 16. With a remainder of 0 the outer % turns
    // 64 into 0, so no space is lost.
    std::size_t pad = std::size_t((align - first % align) % align);
    std::size_t avail = std::size_t(m_EndPtr - m_CurPtr);
    // Compared as sizes, so that huge requests cannot wrap a pointer.
    if (rounded < size  ||  avail < kHeaderSize  ||
        pad > avail - kHeaderSize  ||  rounded > avail - kHeaderSize - pad) {
        // Nothing has been changed at this point, so the caller may simply try another chunk.
        return 0;
    }
    char* object = m_CurPtr + kHeaderSize + pad;
    SChunkHeader* header = s_GetHeader(object);
    header->m_Chunk = this;
    header->m_Magic = kMagicAllocated;
    m_CurPtr = object + rounded;
    // The object's own reference, given back by Deallocate() or Delete().
    AddReference();
    return object;
}

// Besides finding the chunk, this retires the record by marking it freed. It therefore succeeds
// once per object, and the caller has to drop the object's reference afterwards.
CObjectMemoryPoolChunk* CObjectMemoryPoolChunk::GetChunk(const void* ptr)
{
    SChunkHeader* header = s_GetHeader(ptr);
    if (header->m_Magic != kMagicAllocated) {
        if (header->m_Magic == kMagicFreed) {
            ERR_POST_XX(109, 11, Critical
                        << "CObjectMemoryPoolChunk::GetChunk: "
                        "Bad chunk header magic: already freed");
        } else {
            ERR_POST_XX(109, 12, Critical
                        << "CObjectMemoryPoolChunk::GetChunk: "
                        "Bad chunk header magic");
        }
        return 0;
    }
    CObjectMemoryPoolChunk* chunk = header->m_Chunk;
    const char* p = static_cast<const char*>(ptr);
    if ( !(p > chunk->x_GetData()  &&  p < chunk->m_CurPtr) ) {
        ERR_POST_XX(109, 13, Critical
                    << "CObjectMemoryPoolChunk::GetChunk: "
                    "Object is beyond chunk memory");
    }
    header->m_Magic = kMagicFreed;
    return chunk;
}


//////////////////////////////////////////////////////////////////////////////
// CObjectMemoryPool

CObjectMemoryPool::CObjectMemoryPool(std::size_t chunk_size)
    : m_ChunkSize(0), m_MallocThreshold(0)
{
    SetChunkSize(chunk_size);
}

CObjectMemoryPool::~CObjectMemoryPool(void)
{
}

void CObjectMemoryPool::SetChunkSize(std::size_t chunk_size)
{
    if (chunk_size == 0) {
        chunk_size = kDefaultChunkSize;
    }
    if (chunk_size < kMinChunkSize) {
        chunk_size = kMinChunkSize;
    }
    m_ChunkSize = chunk_size;
    // The threshold depends on the chunk size, so a new size discards a threshold set before.
    SetMallocThreshold(0);
}

void CObjectMemoryPool::SetMallocThreshold(std::size_t threshold)
{
    // The upper limit is applied last and so beats kMinThreshold. With chunks of 8192 bytes, zero
    // asks for 8192 / 16 = 512, and no threshold above 4096 is kept.
    if (threshold == 0) {
        threshold = m_ChunkSize / 16;
    }
    if (threshold < kMinThreshold) {
        threshold = kMinThreshold;
    }
    if (threshold > m_ChunkSize / 2) {
        threshold = m_ChunkSize / 2;
    }
    m_MallocThreshold = threshold;
}

void* CObjectMemoryPool::Allocate(std::size_t size, std::size_t align)
{
    // Padding for the alignment counts against the threshold too.
    if (size > m_MallocThreshold  ||  align > m_MallocThreshold - size + kAlignment) {
        // Null tells the caller to get the memory elsewhere. With a threshold of 512 and a size of
        // 500, the alignment may be at most 512 - 500 + 16 = 28, so 16 passes and 32 does not.
        // Testing the size first keeps the subtraction from wrapping.
        return 0;
    }
    // The first failure usually means that the current chunk is full; the second attempt runs on a
    // fresh one.
    for (int attempt = 0;  attempt < 2;  ++attempt) {
        if ( !m_CurrentChunk ) {
            m_CurrentChunk.Reset(CObjectMemoryPoolChunk::CreateChunk(m_ChunkSize));
        }
        if (void* ptr = m_CurrentChunk->Allocate(size, align)) {
            return ptr;
        }
        // Full: the chunk lives on while it has objects.
        m_CurrentChunk.Reset();
    }
    // Reported once per process.
    static std::atomic<int> s_DoubleFaultReports(1);
    // exchange() returns 1 to the first caller alone, even when several threads fail together.
    if (s_DoubleFaultReports.exchange(0) > 0) {
        ERR_POST_XX(109, 14, Error
                    << "CObjectMemoryPool::Allocate(" << size
                    << "): double fault in chunk allocator");
    }
    return 0;
}

void CObjectMemoryPool::Deallocate(void* ptr)
{
    // On null GetChunk() has already posted the reason, and no reference is dropped.
    if (CObjectMemoryPoolChunk* chunk = CObjectMemoryPoolChunk::GetChunk(ptr)) {
        chunk->RemoveReference();
    }
}

void CObjectMemoryPool::Delete(const CObject* object)
{
    // The cast to void* needs the object intact, so the chunk is looked up before the destructor
    // runs.
    CObject* obj = const_cast<CObject*>(object);
    // The record is in front of the whole object, not of its CObject part.
    CObjectMemoryPoolChunk* chunk =
        CObjectMemoryPoolChunk::GetChunk(dynamic_cast<void*>(obj));
    if ( !chunk ) {
        ERR_POST_XX(109, 15, Critical
                    << "CObjectMemoryPool::Delete(): "
                    "cannot determine the chunk, memory will not be released");
        obj->~CObject();
        return;
    }
    obj->~CObject();
    // Must come after the destructor: dropping the last reference frees the chunk with the
    // object's memory in it.
    chunk->RemoveReference();
}

} // namespace vorn
