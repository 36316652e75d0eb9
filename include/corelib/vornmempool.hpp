#ifndef CORELIB___VORNMEMPOOL__HPP
#define CORELIB___VORNMEMPOOL__HPP

/// @file vornmempool.hpp
/// Memory pool for many small CObjects: they are carved from large chunks
/// instead of the general heap.  Place an object with
/// `new (pool) CMyObject(...)`; its last reference hands it back.

#include <corelib/vornobj.hpp>

#include <cstddef>

namespace vorn {

/// One block of pool memory.  Every object carved from it holds a reference
/// to it, and so does the pool while the chunk is current: the block goes
/// back to the heap when the pool has moved on and its last object is gone.
/// Space is never reused.
class CObjectMemoryPoolChunk : public CObject
{
public:
    /// A chunk with `size` data bytes, deletable by references.
    static CObjectMemoryPoolChunk* CreateChunk(std::size_t size);

    /// Carve a record of `size` bytes aligned to `align` (a power of two,
    /// at least 16); null when it does not fit.
    void* Allocate(std::size_t size, std::size_t align = 16);

    /// The chunk holding `ptr`, from the record in front of it, which is
    /// marked freed.  Null, with a report, when the record is not valid.
    static CObjectMemoryPoolChunk* GetChunk(const void* ptr);

    ~CObjectMemoryPoolChunk(void);

private:
    explicit CObjectMemoryPoolChunk(std::size_t size);
    CObjectMemoryPoolChunk(const CObjectMemoryPoolChunk&) = delete;
    CObjectMemoryPoolChunk& operator=(const CObjectMemoryPoolChunk&) = delete;

    char* x_GetData(void);

    char* m_CurPtr;   ///< next free byte
    char* m_EndPtr;   ///< end of the data area
};


/// The pool has no lock: one pool serves one thread at a time.  Objects
/// may be released from any thread.
class CObjectMemoryPool : public CObject
{
public:
    enum {
        kDefaultChunkSize = 8192,
        kMinChunkSize     = 128,
        kMinThreshold     = 4
    };

    /// 0 means the default chunk size.
    explicit CObjectMemoryPool(std::size_t chunk_size = 0);
    ~CObjectMemoryPool(void);

    std::size_t GetChunkSize(void) const      { return m_ChunkSize; }
    std::size_t GetMallocThreshold(void) const { return m_MallocThreshold; }

    /// 0 means the default; at least kMinChunkSize.  Resets the threshold
    /// to its default.
    void SetChunkSize(std::size_t chunk_size);
    /// The largest request served; 0 means chunk size / 16.  Kept between
    /// kMinThreshold and chunk size / 2.
    void SetMallocThreshold(std::size_t threshold);

    /// Memory for an object of `size` bytes aligned to `align` (a power of
    /// two, at least 16), or null when the pool declines (the caller then
    /// takes the plain heap).
    void* Allocate(std::size_t size, std::size_t align = 16);
    /// Give back memory whose object was never constructed.
    void Deallocate(void* ptr);

    /// Destroy a pool object and release its memory.  The CObject part
    /// need not start the object.
    static void Delete(const CObject* object);

private:
    CObjectMemoryPool(const CObjectMemoryPool&) = delete;
    CObjectMemoryPool& operator=(const CObjectMemoryPool&) = delete;

    std::size_t                  m_ChunkSize;
    std::size_t                  m_MallocThreshold;
    CRef<CObjectMemoryPoolChunk> m_CurrentChunk;
};

} // namespace vorn

#endif // CORELIB___VORNMEMPOOL__HPP
