// Chunked memory buffer and reading up to a pattern.

#include <connect/vorn_buffer.hpp>
#include "vorn_priv.hpp"

#include <cstdlib>
#include <cstring>

namespace vorn {

// Unread bytes run from data + skip up to data + size. BUF_Read frees a chunk once it is drained,
// and the handle's size is the sum of size - skip over the list.
struct SBufferChunk {
    SBufferChunk* next;
    size_t        extent;   // room from data start (0: caller's, read-only)
    size_t        skip;     // bytes already read
    size_t        size;     // end of the written data
    void*         base;     // freed with the chunk
    char*         data;
};

static const size_t kDefaultUnit = 1024;

static size_t s_Round(size_t n, size_t unit)
{
    // Rounds up to a multiple of unit, which must not be zero: 1025 with unit 1024 gives 2048.
    return (n + unit - 1) / unit * unit;
}

static bool s_Init(BUF* pbuf)
{
    if (*pbuf)
        return true;
    BUF b = static_cast<BUF>(std::malloc(sizeof(*b)));
    if (!b)
        return false;
    b->list = b->last = nullptr;
    b->unit = kDefaultUnit;
    b->size = 0;
    *pbuf = b;
    return true;
}

/// One allocation of header and room for at least size bytes.
static SBufferChunk* s_AllocChunk(size_t size, size_t unit)
{
    // A size of 0 still gets one unit of room, since an extent of 0 would mark the chunk as the
    // caller's read-only data.
    size_t extent = s_Round(size ? size : 1, unit);
    SBufferChunk* c = static_cast<SBufferChunk*>(std::malloc(sizeof(*c) + extent));
    if (!c)
        return nullptr;
    c->next = nullptr;
    c->extent = extent;
    c->skip = c->size = 0;
    c->base = nullptr;
    c->data = reinterpret_cast<char*>(c + 1);
    return c;
}

static void s_FreeChunk(SBufferChunk* c)
{
    std::free(c->base);
    std::free(c);
}

// Sets the unit for chunks allocated from now on. It is rounded up to a multiple of 8, so 10 gives
// 16, and 0 restores the default. Returns the unit in force, or 0 if the handle cannot be
// allocated.
size_t BUF_SetChunkSize(BUF* pbuf, size_t chunk_size)
{
    if (!s_Init(pbuf))
        return 0;
    (*pbuf)->unit = chunk_size ? s_Round(chunk_size, 8) : kDefaultUnit;
    return (*pbuf)->unit;
}

size_t BUF_Size(BUF buf)
{
    return buf ? buf->size : 0;
}

// Links the caller's memory without copying it. On success base is freed with the chunk, or at
// once if size is 0; on failure it remains the caller's to free.
static int s_Link(BUF* pbuf, void* base, size_t alloc_size, void* data, size_t size,
                  bool front)
{
    if (!size) {
        std::free(base);
        return 1;
    }
    if (!data || !s_Init(pbuf))
        return 0;
    SBufferChunk* c = static_cast<SBufferChunk*>(std::malloc(sizeof(*c)));
    if (!c)
        return 0;
    BUF b = *pbuf;
    c->extent = alloc_size;
    c->skip = 0;
    c->size = size;
    c->base = base;
    c->data = static_cast<char*>(data);
    if (front) {
        c->next = b->list;
        b->list = c;
        if (!b->last)
            b->last = c;
    } else {
        c->next = nullptr;
        if (b->last)
            b->last->next = c;
        else
            b->list = c;
        b->last = c;
    }
    b->size += size;
    return 1;
}

int BUF_AppendEx(BUF* pbuf, void* base, size_t alloc_size, void* data, size_t size)
{
    return s_Link(pbuf, base, alloc_size, data, size, false);
}

int BUF_Append(BUF* pbuf, const void* data, size_t size)
{
    // The extent of 0 keeps BUF_Write and BUF_Pushback from storing into these bytes although
    // const is cast away. The data must outlive its chunk.
    return BUF_AppendEx(pbuf, nullptr, 0, const_cast<void*>(data), size);
}

int BUF_PrependEx(BUF* pbuf, void* base, size_t alloc_size, void* data, size_t size)
{
    return s_Link(pbuf, base, alloc_size, data, size, true);
}

int BUF_Prepend(BUF* pbuf, const void* data, size_t size)
{
    return BUF_PrependEx(pbuf, nullptr, 0, const_cast<void*>(data), size);
}

// Fills the spare room of the last chunk and puts the rest into one new chunk. With 1000 of 1024
// bytes used, writing 100 puts 24 in the old chunk and 76 in the new one.
int BUF_Write(BUF* pbuf, const void* data, size_t size)
{
    if (!size)
        return 1;
    if (!data || !s_Init(pbuf))
        return 0;
    BUF b = *pbuf;
    SBufferChunk* tail = b->last;
    size_t n = 0;
    if (tail && tail->extent > tail->size) {
        n = tail->extent - tail->size;
        if (n > size)
            n = size;
    }
    if (size > n) {
        // The new chunk is allocated and filled before the tail is touched, so running out of
        // memory leaves the stored data as it was.
        SBufferChunk* c = s_AllocChunk(size - n, b->unit);
        if (!c)
            return 0;
        std::memcpy(c->data, static_cast<const char*>(data) + n, size - n);
        c->size = size - n;
        if (tail)
            tail->next = c;
        else
            b->list = c;
        b->last = c;
    }
    if (n) {
        char* room = tail->data + tail->size;
        // The data may already lie in the room: CORE_StripToPattern reads straight into a block it
        // has handed over, and then just the size has to grow.
        if (room != data)
            std::memmove(room, data, n);
        tail->size += n;
    }
    b->size += size;
    return 1;
}

int BUF_Pushback(BUF* pbuf, const void* data, size_t size)
{
    if (!size)
        return 1;
    if (!data || !s_Init(pbuf))
        return 0;
    BUF b = *pbuf;
    const char* src = static_cast<const char*>(data);
    SBufferChunk* h = b->list;
    // Bytes already read leave room before the unread data, and it is reused if the whole of size
    // fits. A read-only head, with extent 0, is not overwritten.
    if (h && h->extent && h->skip >= size) {
        h->skip -= size;
        if (h->data + h->skip != src)
            std::memmove(h->data + h->skip, src, size);
        b->size += size;
        return 1;
    }
    size_t k = h && h->extent ? h->skip : 0;  // read room of the head
    SBufferChunk* c = s_AllocChunk(size - k, b->unit);
    if (!c)
        return 0;
    if (k) {
        // The end of the pushed data goes into the head's read room and the start into the new
        // chunk. With size 10 and k = 4, bytes 6 to 9 go here and bytes 0 to 5 there.
        std::memmove(h->data, src + size - k, k);
        h->skip = 0;
    }
    // The data sits at the end of the new chunk so that the room before it serves later pushbacks:
    // 10 bytes in a chunk of 1024 start at 1014.
    c->skip = c->size = c->extent;
    c->skip -= size - k;
    std::memcpy(c->data + c->skip, src, size - k);
    c->next = h;
    b->list = c;
    if (!b->last)
        b->last = c;
    b->size += size;
    return 1;
}

// Offers up to size bytes from offset pos to the callback, chunk by chunk, without consuming them,
// and stops when it takes less than offered. With no callback the result is just the number of
// bytes available.
size_t BUF_PeekAtCB(BUF buf, size_t pos, FBufPeekCallback callback, void* cbdata,
                    size_t size)
{
    if (!buf || !size || pos >= buf->size)
        return 0;
    if (!callback) {
        size_t avail = buf->size - pos;
        return avail < size ? avail : size;
    }
    SBufferChunk* c;
    size_t tail_avail = buf->last->size - buf->last->skip;
    // Finds a position in the last chunk without walking the list. With 10, 20 and 5 unread bytes
    // in three chunks, pos 32 is past 30 and becomes offset 2 in the last one.
    if (pos >= buf->size - tail_avail) {
        c = buf->last;
        pos -= buf->size - tail_avail;
    } else {
        for (c = buf->list; pos >= c->size - c->skip; c = c->next)
            pos -= c->size - c->skip;
    }
    size_t done = 0;
    for (; c && done < size; c = c->next, pos = 0) {
        size_t avail = c->size - c->skip - pos;
        size_t want = size - done < avail ? size - done : avail;
        size_t took = callback(cbdata, c->data + c->skip + pos, want);
        done += took;
        if (took < want)
            break;
    }
    return done;
}

static size_t s_CopyCB(void* data, const void* buf, size_t n)
{
    char** dst = static_cast<char**>(data);
    std::memcpy(*dst, buf, n);
    *dst += n;
    return n;
}

size_t BUF_PeekAt(BUF buf, size_t pos, void* dst, size_t size)
{
    char* p = static_cast<char*>(dst);
    return BUF_PeekAtCB(buf, pos, dst ? s_CopyCB : nullptr, &p, size);
}

size_t BUF_Peek(BUF buf, void* dst, size_t size)
{
    return BUF_PeekAt(buf, 0, dst, size);
}

size_t BUF_Read(BUF buf, void* dst, size_t size)
{
    if (!buf || !buf->size)
        return 0;
    if (dst)
        size = BUF_Peek(buf, dst, size);
    else if (size > buf->size)
        size = buf->size;
    size_t left = size;
    while (left) {
        SBufferChunk* c = buf->list;
        size_t avail = c->size - c->skip;
        // A partly read chunk stays with a larger skip; one read to its end is unlinked and freed.
        // Reading 15 from chunks of 10 and 20 frees the first and leaves skip at 5 in the second.
        if (left < avail) {
            c->skip += left;
            break;
        }
        left -= avail;
        buf->list = c->next;
        if (!buf->list)
            buf->last = nullptr;
        s_FreeChunk(c);
    }
    buf->size -= size;
    return size;
}

void BUF_Erase(BUF buf)
{
    if (!buf)
        return;
    while (SBufferChunk* c = buf->list) {
        buf->list = c->next;
        s_FreeChunk(c);
    }
    buf->last = nullptr;
    buf->size = 0;
}

// Moves the chunks of src behind those of *dst without copying. src stays a valid, empty handle
// that still has to be destroyed.
int BUF_Splice(BUF* dst, BUF src)
{
    if (!src || !src->size)
        return 1;
    if (!s_Init(dst))
        return 0;
    BUF d = *dst;
    if (d->last)
        d->last->next = src->list;
    else
        d->list = src->list;
    d->last = src->last;
    d->size += src->size;
    src->list = src->last = nullptr;
    src->size = 0;
    return 1;
}

void BUF_Destroy(BUF buf)
{
    if (!buf)
        return;
    BUF_Erase(buf);
    std::free(buf);
}

// ---------------------------------------------------------------------------
// Reading up to a pattern
// ---------------------------------------------------------------------------

EIO_Status CORE_StripToPattern(void* stream, FStripReader reader, FStripPushback pushback,
                               const void* pattern, size_t pattern_size,
                               BUF* discard, size_t* n_discarded)
{
    if (n_discarded)
        *n_discarded = 0;
    if (!stream)
        return eIO_InvalidArg;

    char stack[4096];
    bool store = discard != nullptr;   // best effort: stop storing after a failure
    auto keep = [&](const void* data, size_t n) {
        // A failed store does not stop the stripping. Counting goes on but nothing more is stored,
        // so what discard received has no gap.
        if (store && !BUF_Write(discard, data, n))
            store = false;
        if (n_discarded)
            *n_discarded += n;
    };

    EIO_Status status;
    if (!pattern) {
        if (!pattern_size) {
            size_t n;
            do {
                n = 0;
                status = reader(stream, stack, sizeof(stack), &n);
                if (n)
                    keep(stack, n);
            } while (n && status == eIO_Ok);
            return status;
        }
        char* block = static_cast<char*>(std::malloc(pattern_size));
        if (!block)
            return eIO_Unknown;
        size_t got = 0;
        bool handed = false;
        do {
            size_t n = 0;
            status = reader(stream, block + got, pattern_size - got, &n);
            if (!n)
                break;
            if (store && !handed) {
                // The block is handed over with the first portion, while got is still 0, so the
                // extent covers the whole block and later reads fill room the chunk already has.
                if (BUF_AppendEx(discard, block, pattern_size, block + got, n))
                    handed = true;
                else
                    store = false;
            } else if (store && !BUF_Write(discard, block + got, n)) {
                store = false;
            }
            got += n;
            if (n_discarded)
                *n_discarded += n;
        } while (got < pattern_size && status == eIO_Ok);
        if (!handed)
            std::free(block);
        return status;
    }

    const char* pat = static_cast<const char*>(pattern);
    // Twice the pattern size lets a match be found across two reads. After a round without one,
    // the last pattern_size - 1 bytes are kept, as a match may begin there: for a pattern of 4, 3
    // bytes stay and up to 5 are read.
    size_t area_size = 2 * pattern_size;
    char* area = area_size <= sizeof(stack)
        ? stack : static_cast<char*>(std::malloc(area_size));
    if (!area)
        return eIO_Unknown;
    size_t have = 0;   // bytes kept from the last round
    for (;;) {
        size_t n = 0;
        status = reader(stream, area + have, area_size - have, &n);
        if (!n)
            break;
        // Bytes before fresh_from were counted and stored in an earlier round. They are too few to
        // hold a match, so end lies beyond them.
        size_t fresh_from = have;
        have += n;
        if (have >= pattern_size) {
            const char* hit = nullptr;
            for (size_t i = 0; i + pattern_size <= have; ++i) {
                if (area[i] == pat[0] && std::memcmp(area + i, pat, pattern_size) == 0) {
                    hit = area + i;
                    break;
                }
            }
            if (hit) {
                size_t end = static_cast<size_t>(hit - area) + pattern_size;
                keep(area + fresh_from, end - fresh_from);
                // The pattern itself counts as discarded; what was read behind it goes back to the
                // stream. The result of the pushback becomes the function's status.
                status = pushback(stream, area + end, have - end);
                break;
            }
        }
        keep(area + fresh_from, have - fresh_from);
        if (have >= pattern_size) {
            std::memmove(area, area + have - (pattern_size - 1), pattern_size - 1);
            have = pattern_size - 1;
        }
    }
    if (area != stack)
        std::free(area);
    return status;
}

static EIO_Status s_BufReader(void* stream, void* buf, size_t size, size_t* n_read)
{
    *n_read = BUF_Read(static_cast<BUF>(stream), buf, size);
    return *n_read ? eIO_Ok : eIO_Closed;
}

static EIO_Status s_BufPushback(void* stream, const void* buf, size_t size)
{
    BUF b = static_cast<BUF>(stream);
    return BUF_Pushback(&b, buf, size) ? eIO_Ok : eIO_Unknown;
}

// If the pattern is absent, the whole buffer is consumed and the result is eIO_Closed. A null
// buffer gives eIO_InvalidArg.
EIO_Status BUF_StripToPattern(BUF buffer, const void* pattern, size_t pattern_size,
                              BUF* discard, size_t* n_discarded)
{
    return CORE_StripToPattern(buffer, s_BufReader, s_BufPushback, pattern, pattern_size,
                               discard, n_discarded);
}

}  // namespace vorn
