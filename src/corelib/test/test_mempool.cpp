#include <corelib/vornmempool.hpp>
#include <corelib/vorndiag.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using vorn_test::CDiagCapture;

namespace {

/// Counts live instances; its size is chosen by the template argument.
template <std::size_t Extra>
class CPooled : public CObjectEx
{
public:
    static int sm_Live;
    char m_Data[Extra];
    CPooled(void) { ++sm_Live; memset(m_Data, 0x5c, Extra); }
    ~CPooled(void) override { --sm_Live; }
};
template <std::size_t Extra> int CPooled<Extra>::sm_Live = 0;

typedef CPooled<8>    CSmall;
typedef CPooled<1000> CLarge;   // above the default threshold

struct SThrowing : CObject {
    char m_Data[16];
    SThrowing(void) { throw std::runtime_error("ctor"); }
};
struct SThrowingLarge : CObject {
    char m_Data[1000];
    SThrowingLarge(void) { throw std::runtime_error("ctor"); }
};
struct SWithArg : CObject {
    explicit SWithArg(int) {}
};
int s_ThrowingArg(void) { throw std::runtime_error("arg"); }

/// The chunk named by the record in front of `ptr` (16 bytes: chunk
/// address, then the marker).
CObjectMemoryPoolChunk* s_ChunkOf(const void* ptr)
{
    CObjectMemoryPoolChunk* chunk;
    memcpy(&chunk, static_cast<const char*>(ptr) - 16, sizeof(chunk));
    return chunk;
}

/// One post with this severity, error code, subcode and text.
void s_ExpectPosted(const CDiagCapture& capture, std::size_t index,
                    EDiagSev sev, int subcode, const std::string& text)
{
    ASSERT_LT(index, capture.Posted().size());
    const vorn_test::SCaptured& p = capture.Posted()[index];
    EXPECT_EQ(sev, p.severity);
    EXPECT_EQ(109, p.err_code);
    EXPECT_EQ(subcode, p.err_subcode);
    EXPECT_EQ(text, p.text);
}

class CMemPoolTest : public ::testing::Test
{
protected:
    void TearDown(void) override
    {
        EXPECT_EQ(0, CSmall::sm_Live);
        EXPECT_EQ(0, CLarge::sm_Live);
    }
};

} // namespace


TEST_F(CMemPoolTest, ChunkSizeAndThreshold)
{
    struct {
        std::size_t chunk, threshold;     // 0: leave the threshold default
        std::size_t want_chunk, want_threshold;
    } cases[] = {
        {     0,     0, 8192,  512 },
        {   100,     0,  128,    8 },
        {   128,     0,  128,    8 },
        { 10000,     0, 10000, 625 },
        {  8192,     1, 8192,    4 },
        {  8192, 10000, 8192, 4096 },
        {  8192,  4096, 8192, 4096 },
        {   128,    60,  128,   60 },
        {   128,    65,  128,   64 },
    };
    for (const auto& c : cases) {
        CObjectMemoryPool pool(c.chunk);
        if (c.threshold) {
            pool.SetMallocThreshold(c.threshold);
        }
        EXPECT_EQ(c.want_chunk, pool.GetChunkSize()) << c.chunk << "/" << c.threshold;
        EXPECT_EQ(c.want_threshold, pool.GetMallocThreshold())
            << c.chunk << "/" << c.threshold;
    }

    // A new chunk size resets the threshold to its default.
    CObjectMemoryPool pool(0);
    pool.SetMallocThreshold(100);
    pool.SetChunkSize(100);
    EXPECT_EQ(128u, pool.GetChunkSize());
    EXPECT_EQ(8u, pool.GetMallocThreshold());
}

TEST_F(CMemPoolTest, ThresholdDecidesWhatIsServed)
{
    CObjectMemoryPool pool(0);
    void* at = pool.Allocate(512);
    EXPECT_NE(nullptr, at);
    EXPECT_EQ(nullptr, pool.Allocate(513));
    EXPECT_EQ(nullptr, pool.Allocate(std::size_t(-1)));
    pool.Deallocate(at);
}

TEST_F(CMemPoolTest, RecordsAreAlignedAndPacked)
{
    CObjectMemoryPool pool(0);
    std::vector<void*> got;
    // Sizes 1 to 16 take one slot of 16, 17 takes two.
    std::size_t sizes[] = { 1, 16, 17, 40, 0 };
    for (std::size_t size : sizes) {
        got.push_back(pool.Allocate(size));
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(got.back()) % 16);
    }
    char* p = static_cast<char*>(got[0]);
    EXPECT_EQ(p + 32, got[1]);
    EXPECT_EQ(p + 64, got[2]);
    EXPECT_EQ(p + 112, got[3]);
    EXPECT_EQ(p + 176, got[4]);
    for (void* ptr : got) {
        EXPECT_EQ(s_ChunkOf(got[0]), s_ChunkOf(ptr));
        pool.Deallocate(ptr);
    }
}

TEST_F(CMemPoolTest, ObjectsGoBackWithTheirLastReference)
{
    CObjectMemoryPool pool(0);
    CRef<CSmall> small(new (&pool) CSmall);
    EXPECT_TRUE(small->CanBeDeleted());
    EXPECT_TRUE(small->IsAllocatedInPool());
    CObjectMemoryPoolChunk* chunk = s_ChunkOf(small.GetPointer());
    CRef<CObjectMemoryPoolChunk> hold(chunk);

    // Too big for the pool: plain heap.
    CRef<CLarge> large(new (&pool) CLarge);
    EXPECT_TRUE(large->CanBeDeleted());
    EXPECT_FALSE(large->IsAllocatedInPool());
    // No pool at all: plain heap too.
    CRef<CSmall> no_pool(new (static_cast<CObjectMemoryPool*>(0)) CSmall);
    EXPECT_FALSE(no_pool->IsAllocatedInPool());
    EXPECT_TRUE(no_pool->CanBeDeleted());

    // Weak references work for pool objects as for any other.
    CWeakRef<CSmall> weak(small);
    EXPECT_EQ(small, weak.Lock());

    EXPECT_EQ(3, CSmall::sm_Live + CLarge::sm_Live);
    small.Reset();
    large.Reset();
    no_pool.Reset();
    EXPECT_TRUE(weak.Lock().IsNull());
    // The pool and this test hold the chunk now; the object's count is gone.
    hold.Reset();
    EXPECT_TRUE(chunk->ReferencedOnlyOnce());
}

TEST_F(CMemPoolTest, FullChunkLivesUntilItsLastObjectGoes)
{
    // 128-byte chunks and an 8-byte threshold: four records of 32 bytes.
    CObjectMemoryPool pool(100);
    std::vector<void*> first;
    for (int i = 0;  i < 4;  ++i) {
        first.push_back(pool.Allocate(8));
    }
    CObjectMemoryPoolChunk* chunk1 = s_ChunkOf(first[0]);
    CRef<CObjectMemoryPoolChunk> hold(chunk1);
    for (void* ptr : first) {
        EXPECT_EQ(chunk1, s_ChunkOf(ptr));
    }
    void* next = pool.Allocate(8);
    CObjectMemoryPoolChunk* chunk2 = s_ChunkOf(next);
    EXPECT_NE(chunk1, chunk2);

    // Only the records and this test hold the first chunk now.
    for (void* ptr : first) {
        EXPECT_FALSE(chunk1->ReferencedOnlyOnce());
        pool.Deallocate(ptr);
    }
    EXPECT_TRUE(chunk1->ReferencedOnlyOnce());
    pool.Deallocate(next);
}

TEST_F(CMemPoolTest, ObjectsOutliveThePool)
{
    CRef<CSmall> survivor;
    {
        CObjectMemoryPool pool(0);
        survivor.Reset(new (&pool) CSmall);
    }
    EXPECT_EQ(1, CSmall::sm_Live);
    EXPECT_EQ(0x5c, survivor->m_Data[7]);
    survivor.Reset();
}

namespace {
struct IGetter {
    virtual ~IGetter(void) {}
    virtual int Get(void) const { return 0; }
};
/// CObject after another base, so it does not start the object.
struct SSecond : IGetter, CObject {
    static int sm_Live;
    SSecond(void) { ++sm_Live; }
    ~SSecond(void) override { --sm_Live; }
};
int SSecond::sm_Live = 0;
struct SSecondThrowing : IGetter, CObject {
    SSecondThrowing(void) { throw std::runtime_error("ctor"); }
};
struct alignas(64) SAligned : CObject {
    char m_Data[40];
};
struct alignas(128) SAlignedThrowing : IGetter, CObject {
    SAlignedThrowing(void) { throw std::runtime_error("ctor"); }
};
bool s_AlignedTo(const void* p, std::size_t align)
{
    return reinterpret_cast<std::uintptr_t>(p) % align == 0;
}
}

TEST_F(CMemPoolTest, FailedConstructionReturnsTheMemory)
{
    CDiagCapture capture;
    CRef<CObjectMemoryPoolChunk> chunk;
    {
        CObjectMemoryPool pool(0);
        CRef<CSmall> first(new (&pool) CSmall);
        chunk.Reset(s_ChunkOf(first.GetPointer()));

        // Pool memory, whether the CObject part was built or not.
        EXPECT_THROW(new (&pool) SThrowing, std::runtime_error);
        EXPECT_THROW(new (&pool) SWithArg(s_ThrowingArg()), std::runtime_error);
        EXPECT_THROW(new (&pool) SSecondThrowing, std::runtime_error);
        EXPECT_THROW(new (&pool) SAlignedThrowing, std::runtime_error);

        // Plain-heap memory behind the pool form goes back to the heap, not
        // to the pool.
        EXPECT_THROW(new (&pool) SThrowingLarge, std::runtime_error);
        EXPECT_THROW(new (static_cast<CObjectMemoryPool*>(0)) SThrowing,
                     std::runtime_error);
        EXPECT_THROW(new (static_cast<CObjectMemoryPool*>(0)) SAlignedThrowing,
                     std::runtime_error);
    }
    // Neither the pool nor any record holds the chunk any more.
    EXPECT_TRUE(chunk->ReferencedOnlyOnce());
    EXPECT_TRUE(capture.Posted().empty());

    // The allocation record is clean: a local is not taken for a pool
    // object.
    CSmall local;
    EXPECT_FALSE(local.CanBeDeleted());
}

TEST_F(CMemPoolTest, AlignmentAsked)
{
    CObjectMemoryPool pool(0);
    std::vector<void*> got;
    for (std::size_t align : { 16, 64, 32, 256, 16, 128 }) {
        got.push_back(pool.Allocate(24, align));
        ASSERT_NE(nullptr, got.back()) << align;
        EXPECT_TRUE(s_AlignedTo(got.back(), align)) << align;
        EXPECT_EQ(s_ChunkOf(got[0]), s_ChunkOf(got.back())) << align;
    }
    // Padding counts against the threshold (512 by default), and an
    // alignment that is not a power of two is declined.
    EXPECT_EQ(nullptr, pool.Allocate(500, 64));
    EXPECT_EQ(nullptr, pool.Allocate(8, 48));
    for (void* ptr : got) {
        pool.Deallocate(ptr);
    }
}

TEST_F(CMemPoolTest, AlignedAndSecondBaseObjects)
{
    CRef<CObjectMemoryPoolChunk> chunk;
    {
        CObjectMemoryPool pool(0);
        CRef<SAligned> aligned(new (&pool) SAligned);
        CRef<SSecond> second(new (&pool) SSecond);
        EXPECT_TRUE(s_AlignedTo(aligned.GetPointer(), 64));
        EXPECT_TRUE(aligned->IsAllocatedInPool());
        EXPECT_TRUE(second->IsAllocatedInPool());
        chunk.Reset(s_ChunkOf(aligned.GetPointer()));
        EXPECT_EQ(chunk.GetPointer(), s_ChunkOf(second.GetPointer()));
        EXPECT_EQ(1, SSecond::sm_Live);
    }
    EXPECT_EQ(0, SSecond::sm_Live);
    EXPECT_TRUE(chunk->ReferencedOnlyOnce());

    // Above the threshold: the aligned plain heap.
    CObjectMemoryPool small_pool(128);
    CRef<SAligned> declined(new (&small_pool) SAligned);
    EXPECT_TRUE(s_AlignedTo(declined.GetPointer(), 64));
    EXPECT_TRUE(declined->CanBeDeleted());
    EXPECT_FALSE(declined->IsAllocatedInPool());
}

TEST_F(CMemPoolTest, DoubleFreeAndForeignMemoryAreReported)
{
    CDiagCapture capture;
    CObjectMemoryPool pool(0);
    CRef<CObjectMemoryPoolChunk> chunk;
    {
        void* ptr = pool.Allocate(32);
        chunk.Reset(s_ChunkOf(ptr));
        pool.Deallocate(ptr);
        pool.Deallocate(ptr);
    }
    ASSERT_EQ(1u, capture.Posted().size());
    s_ExpectPosted(capture, 0, eDiag_Critical, 11,
                   "CObjectMemoryPoolChunk::GetChunk: "
                   "Bad chunk header magic: already freed");

    // An object that no pool made: reported, destroyed, memory kept.
    alignas(16) unsigned char buffer[16 + sizeof(CSmall)] = {};
    CSmall* foreign = new (static_cast<void*>(buffer + 16)) CSmall;
    EXPECT_EQ(1, CSmall::sm_Live);
    CObjectMemoryPool::Delete(foreign);
    EXPECT_EQ(0, CSmall::sm_Live);
    ASSERT_EQ(3u, capture.Posted().size());
    s_ExpectPosted(capture, 1, eDiag_Critical, 12,
                   "CObjectMemoryPoolChunk::GetChunk: Bad chunk header magic");
    s_ExpectPosted(capture, 2, eDiag_Critical, 15,
                   "CObjectMemoryPool::Delete(): cannot determine the chunk, "
                   "memory will not be released");
}

TEST_F(CMemPoolTest, RecordOutsideItsChunkIsReported)
{
    CDiagCapture capture;
    CRef<CObjectMemoryPoolChunk> chunk(CObjectMemoryPoolChunk::CreateChunk(256));
    // A record with the allocated marker that names the chunk, but lies
    // elsewhere.
    alignas(16) unsigned char buffer[32] = {};
    CObjectMemoryPoolChunk* chunk_ptr = chunk.GetPointer();
    const std::uint32_t kAllocated = 0x3f6345ad;
    memcpy(buffer, &chunk_ptr, sizeof(chunk_ptr));
    memcpy(buffer + 8, &kAllocated, sizeof(kAllocated));

    EXPECT_EQ(chunk_ptr, CObjectMemoryPoolChunk::GetChunk(buffer + 16));
    ASSERT_EQ(1u, capture.Posted().size());
    s_ExpectPosted(capture, 0, eDiag_Critical, 13,
                   "CObjectMemoryPoolChunk::GetChunk: Object is beyond chunk memory");
    // The record is marked freed all the same.
    EXPECT_EQ(nullptr, CObjectMemoryPoolChunk::GetChunk(buffer + 16));
    EXPECT_EQ(11, capture.Posted().back().err_subcode);

    // Inside the used area is fine; the free area beyond is not.
    void* inside = chunk->Allocate(16);
    EXPECT_EQ(chunk_ptr, CObjectMemoryPoolChunk::GetChunk(inside));
    EXPECT_EQ(2u, capture.Posted().size());
    chunk->RemoveReference();   // the record's
}
