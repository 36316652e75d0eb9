/// @file stream_utils.cpp
/// Push-back stream buffer, Readsome and the reader/writer adapters.

#include <corelib/stream_utils.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornmtx.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <climits>
#include <cstring>

namespace vorn {

namespace {
// Read-ahead block size of a push-back buffer
const size_t kPushbackBlockSize = 4096;
} // namespace


/// Serves pushed-back bytes in front of the stream's previous buffer, then
/// reads on from that buffer.  It stays installed until absorbed by a
/// newer one or until the stream is destroyed.
class CPushback_Streambuf : public CVornStreambuf
{
    // CStreamUtils::x_Pushback moves the get area of an installed buffer directly, so it needs
    // access to the non-public members.
    friend class CStreamUtils;

public:
    CPushback_Streambuf(CVornIstream& is, const char* buf,
                        std::streamsize buf_size, void* del_ptr);
    virtual ~CPushback_Streambuf();

protected:
    virtual CVornStreambuf* setbuf(char* buf, std::streamsize buf_size);
    virtual std::streampos  seekoff(std::streamoff off, std::ios_base::seekdir whence,
                                    std::ios_base::openmode which =
                                    std::ios_base::in | std::ios_base::out);
    virtual std::streampos  seekpos(std::streampos pos,
                                    std::ios_base::openmode which =
                                    std::ios_base::in | std::ios_base::out);
    virtual int             sync(void);
    virtual std::streamsize showmanyc(void);
    virtual std::streamsize xsgetn(char* buf, std::streamsize n);
    virtual int_type        underflow(void);
    virtual int_type        pbackfail(int_type c = traits_type::eof());
    virtual std::streamsize xsputn(const char* buf, std::streamsize n);
    virtual int_type        overflow(int_type c = traits_type::eof());

private:
    void x_FillBuffer(std::streamsize max_size);
    void x_DropBuffer(void);
    // Take over the chain below `sb` and delete `sb`
    void x_Absorb(CPushback_Streambuf* sb);
    void x_Advance(size_t n);
    size_t x_Unread(void) const { return (size_t)(egptr() - gptr()); }

    static void x_Callback(std::ios_base::event event, std::ios_base& ios,
                           int index);

    CPushback_Streambuf(const CPushback_Streambuf&) = delete;
    CPushback_Streambuf& operator=(const CPushback_Streambuf&) = delete;

    CVornIstream&        m_Is;
    std::ios_base&       m_Ios;    // the same stream, for the slot at its end
    // The buffer to read from once this one runs dry, and the target of output. Null if the stream
    // had no buffer before.
    CVornStreambuf*      m_Sb;
    // Owned: the push-back buffer that was topmost before this one, deleted along with it. It is
    // kept apart from m_Sb, which may be a buffer that is not ours to delete.
    CPushback_Streambuf* m_Del;
    // Lowest address the get area may step back to. It can lie inside the allocation at m_DelPtr
    // rather than at its start.
    char*                m_Buf;
    size_t               m_BufSize;
    // Allocation made with new char[] that holds m_Buf, or null when the memory is borrowed.
    // Non-null also means that the bytes before the read position may be overwritten.
    void*                m_DelPtr;

    // Stream slot of the topmost push-back buffer; -1 until allocated
    static std::atomic<int> sm_Index;
};

std::atomic<int> CPushback_Streambuf::sm_Index(-1);

DEFINE_STATIC_FAST_MUTEX(s_PushbackIndexMutex);


// Installs the object on the stream as soon as it is built, so it must be created with new. A
// non-null del_ptr passes to this object.
CPushback_Streambuf::CPushback_Streambuf(CVornIstream& is, const char* buf,
                                         std::streamsize buf_size,
                                         void* del_ptr)
    : m_Is(is), m_Ios(is), m_Sb(0), m_Del(0),
      m_Buf(const_cast<char*>(buf)), m_BufSize((size_t) buf_size),
      m_DelPtr(del_ptr)
{
    // With no put area, output goes straight to overflow() and xsputn(), which forward it to the
    // buffer below.
    setp(0, 0);
    setg(m_Buf, m_Buf, m_Buf + m_BufSize);
    m_Sb = m_Is.rdbuf(this);
    // The stream already points at this object, so an exception must not leave the constructor:
    // new would then free memory that the stream still uses.
    try {
        // Above another push-back buffer the callback is already registered, and one is enough
        // because the slot leads to the whole chain.
        if ( !dynamic_cast<CPushback_Streambuf*>(m_Sb) ) {
            // The index is shared by all streams and must be allocated once. The check is repeated
            // under the mutex because another thread may have set it in between.
            if (sm_Index == -1) {
                CFastMutexGuard guard(s_PushbackIndexMutex);
                if (sm_Index == -1) {
                    sm_Index = std::ios_base::xalloc();
                }
            }
            m_Ios.register_callback(x_Callback, sm_Index);
        }
        void*& slot = m_Ios.pword(sm_Index);
        m_Del = static_cast<CPushback_Streambuf*>(slot);
        slot = this;
    }
    catch (std::exception& e) {
        ERR_POST(Error << "[CPushback_Streambuf::CPushback_Streambuf] Exception: "
                 << e.what());
    }
    catch (...) {
        ERR_POST(Error << "[CPushback_Streambuf::CPushback_Streambuf]"
                 " Unknown exception");
    }
}


// Deleting the topmost buffer deletes the chain below it through m_Del. A buffer that was absorbed
// has null in m_Del by then, so only that one goes.
CPushback_Streambuf::~CPushback_Streambuf()
{
    if (sm_Index >= 0) {
        void*& slot = m_Ios.pword(sm_Index);
        // The slot is cleared only if it names this object; when a lower buffer is deleted, the
        // slot holds a newer one and must stay.
        if (slot == this) {
            slot = 0;
        }
    }
    delete[] static_cast<char*>(m_DelPtr);
    delete m_Del;
}


// Frees the chain when the stream is destroyed. The slot is zeroed before the delete, so a
// repeated call finds null and does nothing.
void CPushback_Streambuf::x_Callback(std::ios_base::event event,
                                     std::ios_base& ios, int index)
{
    if (event == std::ios_base::erase_event) {
        void*& slot = ios.pword(index);
        CPushback_Streambuf* sb = static_cast<CPushback_Streambuf*>(slot);
        slot = 0;
        delete sb;
    }
}


// gbump() takes an int, so a larger step is split. With a 32-bit int, 3000000000 becomes
// 2147483647 and then 852516353.
void CPushback_Streambuf::x_Advance(size_t n)
{
    while (n > (size_t) INT_MAX) {
        gbump(INT_MAX);
        n -= (size_t) INT_MAX;
    }
    gbump((int) n);
}


// Both links of sb are cleared so that its destructor cannot delete the buffers this object has
// just taken over. Deleting sb is left to the caller, who may still need its data.
void CPushback_Streambuf::x_Absorb(CPushback_Streambuf* sb)
{
    m_Sb = sb->m_Sb;
    sb->m_Sb = 0;
    m_Del = sb->m_Del;
    sb->m_Del = 0;
}


// Refills an exhausted get area; the caller must have used up all unread bytes, since their memory
// may be freed or overwritten here. On end of data the get area stays empty, which is how
// underflow() and xsgetn() recognize it. A negative max_size asks for a whole block.
void CPushback_Streambuf::x_FillBuffer(std::streamsize max_size)
{
    // Zero comes from in_avail() when nothing is known to be ready. Asking for one byte makes the
    // read wait for data instead of looking like the end.
    if ( !max_size ) {
        max_size = 1;
    }
    CPushback_Streambuf* sb;
    while ((sb = dynamic_cast<CPushback_Streambuf*>(m_Sb)) != 0) {
        x_Absorb(sb);
        // Unread bytes of a lower push-back buffer come next in order. Their memory is taken over
        // without copying, and m_DelPtr is cleared in sb so that it is not freed twice.
        if (sb->gptr() < sb->egptr()) {
            delete[] static_cast<char*>(m_DelPtr);
            m_Buf     = sb->m_Buf;
            m_BufSize = sb->m_BufSize;
            m_DelPtr  = sb->m_DelPtr;
            sb->m_DelPtr = 0;
            setg(sb->gptr(), sb->gptr(), sb->egptr());
            delete sb;
            return;
        }
        delete sb;
    }
    if ( !m_Sb ) {
        // There was no buffer under the pushed-back data
        return;
    }

    char*  block;
    size_t block_size;
    char*  own = static_cast<char*>(m_DelPtr);
    // The room is counted from the start of the allocation, not from m_Buf. An own block of 100
    // bytes is too small and gets replaced; one of 4096 is used again.
    if (own  &&  (size_t)(m_Buf + m_BufSize - own) >= kPushbackBlockSize) {
        block      = own;
        block_size = (size_t)(m_Buf + m_BufSize - own);
    } else {
        block      = new char[kPushbackBlockSize];
        block_size = kPushbackBlockSize;
    }
    size_t want = max_size < 0 ? block_size
        : std::min((size_t) max_size, block_size);
    std::streamsize n;
    try {
        n = m_Sb->sgetn(block, (std::streamsize) want);
    } catch (...) {
        // A new block is not yet held by any member, so it must be freed here. The old one still
        // belongs to m_DelPtr.
        if (block != own) {
            delete[] block;
        }
        throw;
    }
    if (n <= 0) {
        if (block != own) {
            delete[] block;
        }
        return;
    }
    // The old allocation is freed only after the read has succeeded, so a failed read leaves the
    // members as they were.
    if (block != own) {
        delete[] own;
        m_DelPtr = block;
    }
    m_Buf     = block;
    // The full capacity is recorded, not the n bytes read, so that the next refill can reuse the
    // whole block.
    m_BufSize = block_size;
    setg(block, block, block + n);
}


// Discards unread pushed-back data at every level, leaving m_Sb as the first buffer that is not a
// push-back one. Seeks need this because the pushed-back bytes lose their meaning at a new
// position.
void CPushback_Streambuf::x_DropBuffer(void)
{
    CPushback_Streambuf* sb;
    while ((sb = dynamic_cast<CPushback_Streambuf*>(m_Sb)) != 0) {
        x_Absorb(sb);
        delete sb;
    }
    setg(m_Buf, m_Buf, m_Buf);
}


CPushback_Streambuf::int_type CPushback_Streambuf::underflow(void)
{
    if (gptr() >= egptr()) {
        // Only what the lower buffer reports as ready is requested, so a one-character read does
        // not wait for a full block.
        std::streamsize avail = m_Sb ? m_Sb->in_avail() : 1;
        x_FillBuffer(avail);
        if (gptr() >= egptr()) {
            return traits_type::eof();
        }
    }
    return traits_type::to_int_type(*gptr());
}


// Alternates between copying unread bytes and refilling until m bytes are delivered or a refill
// brings nothing. From a 4096-byte block and a source that delivers in full, 10000 bytes arrive as
// 4096, 4096 and 1808.
std::streamsize CPushback_Streambuf::xsgetn(char* buf, std::streamsize m)
{
    size_t n_total = 0;
    while (m > 0) {
        if (gptr() >= egptr()) {
            x_FillBuffer(m);
            if (gptr() >= egptr()) {
                break;
            }
        }
        size_t n = std::min((size_t) m, x_Unread());
        // The caller may read into the very memory that was pushed back; the bytes are then
        // already in place.
        if (buf != gptr()) {
            memcpy(buf, gptr(), n);
        }
        x_Advance(n);
        buf     += n;
        m       -= (std::streamsize) n;
        n_total += n;
    }
    return (std::streamsize) n_total;
}


std::streamsize CPushback_Streambuf::showmanyc(void)
{
    // in_avail() calls this only when the get area is empty, so there are no unread bytes of our
    // own to add.
    return m_Sb ? m_Sb->in_avail() : -1;
}


std::streampos CPushback_Streambuf::seekoff(std::streamoff off,
                                            std::ios_base::seekdir whence,
                                            std::ios_base::openmode which)
{
    const std::streampos kFail((std::streamoff)(-1));
    if (whence == std::ios_base::cur  &&  (which & std::ios_base::in)) {
        // Relative to the current position only a plain query of the read position is answered; a
        // real move is refused and the unread data stays.
        if (off != 0  ||  which != std::ios_base::in  ||  !m_Sb) {
            return kFail;
        }
        std::streampos pos = m_Sb->pubseekoff(0, std::ios_base::cur,
                                              std::ios_base::in);
        if (pos == kFail) {
            return kFail;
        }
        // The lower buffer is ahead by the bytes still unread here: at 100 with 30 unread, the
        // answer is 70. If more was pushed back than was ever read, the result is negative and the
        // query fails.
        std::streamoff p = (std::streamoff) pos - (std::streamoff) x_Unread();
        return p < 0 ? kFail : std::streampos(p);
    }
    x_DropBuffer();
    return m_Sb ? m_Sb->pubseekoff(off, whence, which) : kFail;
}


std::streampos CPushback_Streambuf::seekpos(std::streampos pos,
                                            std::ios_base::openmode which)
{
    x_DropBuffer();
    return m_Sb ? m_Sb->pubseekpos(pos, which)
        : std::streampos((std::streamoff)(-1));
}


CPushback_Streambuf::int_type CPushback_Streambuf::overflow(int_type c)
{
    if ( !m_Sb ) {
        return traits_type::eof();
    }
    if ( !traits_type::eq_int_type(c, traits_type::eof()) ) {
        return m_Sb->sputc(traits_type::to_char_type(c));
    }
    // An eof argument carries no character and is treated as a request to flush. not_eof() turns
    // it into a value that does not read as failure.
    return m_Sb->pubsync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
}


std::streamsize CPushback_Streambuf::xsputn(const char* buf, std::streamsize n)
{
    return m_Sb ? m_Sb->sputn(buf, n) : 0;
}


int CPushback_Streambuf::sync(void)
{
    return m_Sb ? m_Sb->pubsync() : -1;
}


CPushback_Streambuf::int_type CPushback_Streambuf::pbackfail(int_type /*c*/)
{
    // Putting back a character fails when there is no room before the read position or the
    // character differs; nothing is written into the buffer here.
    return traits_type::eof();
}


CVornStreambuf* CPushback_Streambuf::setbuf(char* /*buf*/,
                                            std::streamsize /*buf_size*/)
{
    // clear() throws if the exception mask includes badbit. That is swallowed so that callers get
    // the same CCoreException in either case.
    try {
        m_Is.clear(std::ios::badbit);
    } catch (...) {
    }
    VORN_THROW(CCoreException, eCore, "CPushback_Streambuf::setbuf: not allowed");
}


/////////////////////////////////////////////////////////////////////////////
// CStreamUtils

void CStreamUtils::x_Pushback(CVornIstream& is, const char* buf,
                              std::streamsize buf_size, void* del_ptr,
                              EPushback_How how)
{
    // del_ptr, when given, must come from new char[] and passes to this function, even if there is
    // nothing to push back.
    if (buf_size <= 0) {
        delete[] static_cast<char*>(del_ptr);
        return;
    }
    CPushback_Streambuf* sb = dynamic_cast<CPushback_Streambuf*>(is.rdbuf());
    if ( sb ) {
        switch (how) {
        case ePushback_Borrowed:
            // less_equal gives a total order even for pointers into unrelated arrays, where a
            // plain comparison would not be reliable.
            if (std::less_equal<const char*>()(sb->m_Buf, buf)
                &&  buf + buf_size == sb->gptr()) {
                // Already there: step back over it
                char* p = const_cast<char*>(buf);
                sb->setg(p, p, sb->egptr());
                return;
            }
            break;

        case ePushback_Reread: {
            // The bytes before the read position are taken to be the ones passed in, without
            // comparing them, so the caller must have just read exactly these.
            size_t room = (size_t)(sb->gptr() - sb->m_Buf);
            if ((size_t) buf_size <= room) {
                char* p = sb->gptr() - buf_size;
                sb->setg(p, p, sb->egptr());
                delete[] static_cast<char*>(del_ptr);
                return;
            }
            // The tail fits and the head does not: with 50 bytes and room for 30, the last 30 are
            // restored by stepping back and the first 20 go into a new buffer below.
            if ( room ) {
                sb->setg(sb->m_Buf, sb->m_Buf, sb->egptr());
                buf_size -= (std::streamsize) room;
            }
            break;
        }

        case ePushback_Copied: {
            // Large data is not copied into the current block. An allocation that came with it can
            // be chained as it is, and without one the limit is 256 bytes.
            if (( del_ptr  &&  buf_size > (std::streamsize) kPushbackBlockSize)
                ||  (!del_ptr  &&  buf_size > 256)) {
                break;
            }
            // Only a block of its own may be written into; borrowed memory
            // (the caller's) must stay untouched.
            size_t room = sb->m_DelPtr ? (size_t)(sb->gptr() - sb->m_Buf) : 0;
            if ((size_t) buf_size <= room) {
                char* p = sb->gptr() - buf_size;
                if (p != buf) {
                    // buf may overlap the block it is copied into, hence memmove.
                    memmove(p, buf, (size_t) buf_size);
                }
                sb->setg(p, p, sb->egptr());
                delete[] static_cast<char*>(del_ptr);
                return;
            }
            if ( room ) {
                // The last room bytes go directly before the unread data to keep the order; the
                // head that remains in buf will be read first from the new buffer.
                memmove(sb->m_Buf, buf + (size_t) buf_size - room, room);
                sb->setg(sb->m_Buf, sb->m_Buf, sb->egptr());
                buf_size -= (std::streamsize) room;
            }
            break;
        }

        default:
            break;
        }
    }

    // Without an allocation to take over, the caller may reuse buf after the call, so it is
    // copied. Only borrowed data is used in place and must then outlive its reading.
    if (!del_ptr  &&  how != ePushback_Borrowed) {
        char* copy = new char[(size_t) buf_size];
        memcpy(copy, buf, (size_t) buf_size);
        buf     = copy;
        del_ptr = copy;
    }
    // Installs itself; the stream owns it from now on
    new CPushback_Streambuf(is, buf, buf_size, del_ptr);
}


// Returns what is ready without waiting, and blocks for a single byte only if nothing is. Zero
// means the end of data or a failure, as the stream state tells.
std::streamsize CStreamUtils::Readsome(CVornIstream& is, char* buf,
                                       std::streamsize buf_size)
{
    if (buf_size <= 0) {
        return 0;
    }
    std::streamsize n = is.readsome(buf, buf_size);
    if (n > 0  ||  !is.good()) {
        return n;
    }

    // Nothing at hand: wait for one byte, with the end of data not
    // raising more than the caller's exception mask asks for
    std::ios::iostate mask = is.exceptions();
    // With the mask off, neither the read nor the state changes below can throw before failbit has
    // been removed.
    is.exceptions(std::ios::goodbit);
    is.clear();
    is.read(buf, 1);
    std::ios::iostate state = is.rdstate();
    // read() sets failbit along with eofbit when the byte is missing. Running out of data is not a
    // failure here, so only eofbit is kept.
    if (state & std::ios::eofbit) {
        state &= ~std::ios::failbit;
    }
    is.clear(state);
    // Restoring the mask checks the current state again and throws here if a remaining bit is in
    // it.
    is.exceptions(mask);
    if ( !is.good() ) {
        return 0;
    }
    if (buf_size == 1) {
        return 1;
    }
    return 1 + is.readsome(buf + 1, buf_size - 1);
}


/////////////////////////////////////////////////////////////////////////////
// Adapters

CStreamReader::~CStreamReader()
{
    if ( m_Own ) {
        delete m_Stream;
    }
}


// Works on the stream buffer directly, so the stream's state bits have to be set by hand. A short
// read counts as success; the end is reported by a call that gets no bytes.
ERW_Result CStreamReader::Read(void* buf, size_t count, size_t* bytes_read)
{
    std::streambuf* sb = m_Stream->rdbuf();
    size_t n = 0;
    ERW_Result result;
    if ( !sb ) {
        m_Stream->setstate(std::ios::badbit);
        result = eRW_Error;
    } else if ( !m_Stream->good() ) {
        m_Stream->setstate(std::ios::failbit);
        result = eRW_Error;
    } else {
        std::streamsize got = sb->sgetn(static_cast<char*>(buf),
                                        (std::streamsize) count);
        n = got > 0 ? (size_t) got : 0;
        if ( n ) {
            result = eRW_Success;
        } else {
            m_Stream->setstate(std::ios::eofbit);
            result = eRW_Eof;
        }
    }
    if ( bytes_read ) {
        *bytes_read = n;
    }
    return result;
}


ERW_Result CStreamReader::PendingCount(size_t* count)
{
    // Tested before eofbit, so a stream with both eofbit and failbit reports an error. The count
    // is written only on success.
    if (m_Stream->rdstate() & (std::ios::badbit | std::ios::failbit)) {
        return eRW_Error;
    }
    if (m_Stream->rdstate() & std::ios::eofbit) {
        return eRW_Eof;
    }
    std::streambuf* sb = m_Stream->rdbuf();
    if ( !sb ) {
        return eRW_Error;
    }
    // -1 (no more data) arrives as the largest size
    *count = (size_t) sb->in_avail();
    return eRW_Success;
}


ERW_Result CStreamReader::Pushback(const void* buf, size_t count, void* del_ptr)
{
    if ( m_Own ) {
        delete[] static_cast<char*>(del_ptr);
        return eRW_Success;
    }
    // With del_ptr the block is handed over and used in place; without it the data is copied, so
    // the caller's buffer is free again on return.
    CStreamUtils::x_Pushback(*m_Stream, static_cast<const char*>(buf),
                             (std::streamsize) count, del_ptr,
                             del_ptr ? CStreamUtils::ePushback_Borrowed
                                     : CStreamUtils::ePushback_Copied);
    return eRW_Success;
}


CStreamWriter::~CStreamWriter()
{
    if ( m_Own ) {
        delete m_Stream;
    }
}


ERW_Result CStreamWriter::Write(const void* buf, size_t count,
                                size_t* bytes_written)
{
    std::streambuf* sb = m_Stream->rdbuf();
    size_t n = 0;
    ERW_Result result;
    if ( !sb ) {
        m_Stream->setstate(std::ios::badbit);
        result = eRW_Error;
    } else if ( !m_Stream->good() ) {
        m_Stream->setstate(std::ios::failbit);
        result = eRW_Error;
    } else {
        std::streamsize put = sb->sputn(static_cast<const char*>(buf),
                                        (std::streamsize) count);
        n = put > 0 ? (size_t) put : 0;
        // A partial write is a success, and bytes_written tells how much went out.
        if ( n ) {
            result = eRW_Success;
        } else {
            m_Stream->setstate(std::ios::failbit);
            result = eRW_Error;
        }
    }
    if ( bytes_written ) {
        *bytes_written = n;
    }
    return result;
}


ERW_Result CStreamWriter::Flush(void)
{
    m_Stream->flush();
    // The state is tested as a whole, so a failure left from an earlier write is reported too.
    return m_Stream->rdstate() & (std::ios::badbit | std::ios::failbit)
        ? eRW_Error : eRW_Success;
}


ERW_Result CStringReader::Read(void* buf, size_t count, size_t* bytes_read)
{
    size_t n = std::min(count, m_String.size() - m_Position);
    if ( n ) {
        memcpy(buf, m_String.data() + m_Position, n);
    }
    m_Position += n;
    // Drop consumed data once half of the string is gone
    if (m_Position >= m_String.size() / 2) {
        m_String.erase(0, m_Position);
        m_Position = 0;
    }
    if ( bytes_read ) {
        *bytes_read = n;
    }
    // A request for zero bytes succeeds even at the end. The read that takes the last bytes is
    // also a success, and the next one gives eRW_Eof.
    return !count  ||  n ? eRW_Success : eRW_Eof;
}


ERW_Result CStringReader::PendingCount(size_t* count)
{
    *count = m_String.size() - m_Position;
    return *count ? eRW_Success : eRW_Eof;
}


// Appends to s until a read returns something other than eRW_Success, and returns that result, so
// eRW_Eof is the normal outcome. During the loop n is the valid length and the rest of s is spare
// room.
ERW_Result g_ExtractReaderContents(IReader& reader, std::string& s)
{
    size_t n = s.size();
    if (s.size() < 4096) {
        s.resize(4096);
    }
    ERW_Result result;
    do {
        // After 3500 bytes in a 4096-byte string only 596 are free, so it doubles to 8192.
        // Doubling keeps the number of reallocations low.
        if (s.size() - n < 1024) {
            s.resize(s.size() << 1);
        }
        size_t got = 0;
        try {
            result = reader.Read(&s[n], s.size() - n, &got);
        } catch (...) {
            // What was read before the exception stays in s, without the unused tail.
            s.resize(n);
            throw;
        }
        n += got;
    } while (result == eRW_Success);
    s.resize(n);
    return result;
}

} // namespace vorn
