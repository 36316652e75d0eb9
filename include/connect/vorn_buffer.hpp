#ifndef CONNECT___VORN_BUFFER__HPP
#define CONNECT___VORN_BUFFER__HPP

/// BUF: the byte queue of the connection core, a singly linked list of
/// chunks.  Operations that add data take the address of the handle and
/// create the buffer on first use, so an empty buffer costs nothing.

#include <connect/vorn_util.hpp>

namespace vorn {

struct SBufferChunk;
struct SVornBuf {
    SBufferChunk* list;
    SBufferChunk* last;
    size_t        unit;
    size_t        size;
};
typedef SVornBuf* BUF;

/// Bytes taken by the callback (at most n).
typedef size_t (*FBufPeekCallback)(void* data, const void* buf, size_t n);

size_t BUF_SetChunkSize(BUF* pbuf, size_t chunk_size);
size_t BUF_Size(BUF buf);
/// Links caller memory at the end without copying; base (if any) is freed
/// with the chunk.  alloc_size is the room after data that writes may fill.
int    BUF_AppendEx(BUF* pbuf, void* base, size_t alloc_size, void* data, size_t size);
int    BUF_Append(BUF* pbuf, const void* data, size_t size);
int    BUF_PrependEx(BUF* pbuf, void* base, size_t alloc_size, void* data, size_t size);
int    BUF_Prepend(BUF* pbuf, const void* data, size_t size);
int    BUF_Write(BUF* pbuf, const void* data, size_t size);
int    BUF_Pushback(BUF* pbuf, const void* data, size_t size);
size_t BUF_PeekAtCB(BUF buf, size_t pos, FBufPeekCallback callback, void* cbdata,
                    size_t size);
size_t BUF_PeekAt(BUF buf, size_t pos, void* dst, size_t size);
size_t BUF_Peek(BUF buf, void* dst, size_t size);
size_t BUF_Read(BUF buf, void* dst, size_t size);
void   BUF_Erase(BUF buf);
int    BUF_Splice(BUF* dst, BUF src);
void   BUF_Destroy(BUF buf);

/// Reads buf up to and including the first occurrence of pattern (or, with
/// no pattern, up to size bytes / to the end), appending what was read to
/// *discard (when given) and pushing back what follows the pattern.
EIO_Status BUF_StripToPattern(BUF buffer, const void* pattern, size_t pattern_size,
                              BUF* discard, size_t* n_discarded);

}  // namespace vorn

#endif  // CONNECT___VORN_BUFFER__HPP
