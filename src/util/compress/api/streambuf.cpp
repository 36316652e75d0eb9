/*
 * Runs compression processors behind the std::streambuf interface, between a caller and an
 * underlying stream. A CCompressionStreamProcessor keeps the state of one direction: buffers, last
 * status, and a state that goes from eIdle through eActive and eFinishing to eDone. When reading,
 * raw bytes enter its input buffer and the results form the get area; when writing, the input
 * buffer is the put area and the results are sent on from the output buffer. Finish() ends the
 * data of a direction, and the destructor does it for a writer left open.
 */
#include <util/compress/streambuf.hpp>

#include <algorithm>
#include <cstring>

namespace vorn {

typedef CCompressionProcessor     CP;
typedef CCompressionStreamProcessor CSP;

// A processor that neither takes input nor gives output this many times
// in a row is stuck: the direction fails instead of looping.
static const int kMaxIdleSteps = 1000;

// Sizes below 2 give way to the default, because each buffer needs room for data besides one
// special byte: the byte kept for putting back after a read, or the spare one that overflow()
// fills.
CCompressionStreamProcessor::CCompressionStreamProcessor(
    CCompressionProcessor* processor, EDeleteProcessor need_delete,
    std::streamsize in_bufsize, std::streamsize out_bufsize)
    : m_Processor(processor), m_InBuf(0),
      m_InBufSize(in_bufsize < 2 ? std::streamsize(kDefaultBufSize) : in_bufsize),
      m_OutBuf(0),
      m_OutBufSize(out_bufsize < 2 ? std::streamsize(kDefaultBufSize) : out_bufsize),
      m_Begin(0), m_End(0), m_NeedDelete(need_delete),
      m_LastStatus(CP::eSuccess), m_State(eDone)
{
    // m_State starts as eDone so that this call starts the processor without ending it first.
    Init();
}

CCompressionStreamProcessor::~CCompressionStreamProcessor(void)
{
    if (m_Processor  &&  m_NeedDelete == eDelete) {
        delete m_Processor;
    }
    m_Processor = 0;
}

void CCompressionStreamProcessor::Init(void)
{
    if (m_Processor) {
        // A processor that is done, or new, is only started. One that already has buffers is ended
        // and started again. One that was started but has no buffers yet is left alone: the stream
        // buffer's constructor calls Init() a second time, and starting a busy processor twice
        // would throw.
        if (m_State == eDone) {
            m_LastStatus = m_Processor->Init();
        } else if (m_InBuf) {
            m_Processor->End(0);
            m_LastStatus = m_Processor->Init();
        } else {
            m_LastStatus = CP::eSuccess;
        }
    } else {
        m_LastStatus = CP::eSuccess;
    }
    // The memory belongs to the stream buffer, so the pointers are dropped, not freed.
    m_InBuf = m_OutBuf = m_Begin = m_End = 0;
    m_State = eIdle;
}


CCompressionStreambuf::CCompressionStreambuf(std::ios* stream,
                                             CCompressionStreamProcessor* read_sp,
                                             CCompressionStreamProcessor* write_sp)
    : m_Stream(stream), m_Reader(read_sp), m_Writer(write_sp), m_Buf(0)
{
    setg(0, 0, 0);
    setp(0, 0);
    if (!stream) {
        return;
    }
    // One allocation serves both directions, laid out as reader input, reader output, writer
    // input, writer output. At least one direction must have a processor; otherwise m_Buf stays
    // null.
    std::streamsize read_part = 0, write_part = 0;
    if (read_sp  &&  read_sp->m_Processor) {
        read_part = read_sp->m_InBufSize + read_sp->m_OutBufSize;
        if (write_sp) write_part = write_sp->m_InBufSize + write_sp->m_OutBufSize;
    } else if (write_sp  &&  write_sp->m_Processor) {
        write_part = write_sp->m_InBufSize + write_sp->m_OutBufSize;
        if (read_sp) read_part = read_sp->m_InBufSize + read_sp->m_OutBufSize;
    } else {
        return;
    }
    m_Buf = new char[size_t(read_part + write_part)];
    if (m_Reader) {
        // Init() clears the buffer pointers, so it has to run before they are set.
        m_Reader->Init();
        m_Reader->m_InBuf = m_Buf;
        m_Reader->m_OutBuf = m_Buf + m_Reader->m_InBufSize;
        // For the reader, m_Begin to m_End is raw input not yet processed.
        m_Reader->m_Begin = m_Reader->m_End = m_Reader->m_InBuf;
        // An empty get area makes the first read call underflow().
        setg(m_Reader->m_OutBuf, m_Reader->m_OutBuf, m_Reader->m_OutBuf);
    }
    if (m_Writer) {
        m_Writer->Init();
        m_Writer->m_InBuf = m_Buf + read_part;
        m_Writer->m_OutBuf = m_Writer->m_InBuf + m_Writer->m_InBufSize;
        // For the writer, the same two pointers mark processed output not yet sent.
        m_Writer->m_Begin = m_Writer->m_End = m_Writer->m_OutBuf;
        // The put area ends one byte early, so that overflow() has a place for its character. With
        // an input buffer of 8, seven characters fit, and the eighth goes into the spare byte
        // before all 8 are processed.
        setp(m_Writer->m_InBuf, m_Writer->m_InBuf + m_Writer->m_InBufSize - 1);
    }
}

CCompressionStreambuf::~CCompressionStreambuf(void)
{
    g_CompressionDtorGuard([this]() {
        if (m_Reader  &&  m_Reader->m_Processor) {
            // The argument is 1 once reading has begun, since the caller may have stopped in the
            // middle of the data.
            m_Reader->m_Processor->End(m_Reader->m_State != CSP::eIdle);
            m_Reader->m_State = CSP::eDone;
        }
        if (m_Writer  &&  m_Writer->m_Processor) {
            CCompressionProcessor* p = m_Writer->m_Processor;
            // The writer was not finalized, so the end of the data has to be produced now, while
            // the stream and buffers still exist. A destructor cannot return a result, so failures
            // are only logged.
            if (m_Writer->m_State == CSP::eIdle  ||  m_Writer->m_State == CSP::eActive) {
                Finish(eWrite);
                static const char kTitle[] = "CCompressionStreambuf::~CCompressionStreambuf: ";
                if (m_Writer->m_LastStatus == CP::eOverflow) {
                    ERR_POST_XX(210, 72, Error << kTitle
                                << "Overflow occurred, lost some processed data "
                                   "through call Finalize()");
                } else if (m_Writer->m_LastStatus == CP::eError) {
                    ERR_POST_XX(210, 73, Error << kTitle << "Finalize() failed");
                }
            }
            if (p->IsBusy()) {
                if (pptr() == pbase()) {
                    p->End(1);
                    m_Writer->m_State = CSP::eDone;
                } else {
                    p->End(0);
                    m_Writer->m_State = CSP::eDone;
                    WriteOutBufToStream(true);
                }
            }
            m_Writer->m_State = CSP::eDone;
        }
    }, 86, "CCompressionStreambuf::~CCompressionStreambuf: ");
    // Freed last, because the steps above still read and write these buffers.
    delete[] m_Buf;
}

std::streambuf* CCompressionStreambuf::setbuf(char*, std::streamsize)
{
    // Both processors point into the block allocated by the constructor, so it cannot be
    // exchanged.
    VORN_THROW(CCompressionException, eCompression,
               "CCompressionStreambuf::setbuf() not allowed");
}

// A failed decompression must not read like the end of the data: the
// exception makes the stream set its bad state (or reaches a caller that
// reads the stream buffer directly).
void CCompressionStreambuf::x_ThrowOnReadError(void) const
{
    if (m_Reader->m_LastStatus != CP::eError) {
        return;
    }
    std::string text = "Decompression failed";
    CCompression* c = dynamic_cast<CCompression*>(m_Reader->m_Processor);
    if (c  &&  !c->GetErrorDescription().empty()) {
        text += ": " + c->GetErrorDescription();
    }
    VORN_THROW(CCompressionException, eCompression, text);
}

CCompressionStreambuf::int_type CCompressionStreambuf::underflow(void)
{
    if (!x_Usable(m_Reader)  ||  m_Reader->m_State == CSP::eDone) {
        return traits_type::eof();
    }
    // All characters have been taken, so the get area restarts at the front and gives the
    // processor the whole output buffer.
    setg(m_Reader->m_OutBuf, m_Reader->m_OutBuf, m_Reader->m_OutBuf);
    // Success without any characters also happens, when finishing yields no more output; it counts
    // as the end.
    if (ProcessStreamRead()  &&  gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    x_ThrowOnReadError();
    return traits_type::eof();
}

std::streamsize CCompressionStreambuf::xsgetn(char* buf, std::streamsize count)
{
    if (!IsOkay()  ||  !m_Reader  ||  !m_Reader->m_Processor  ||  !buf  ||  count <= 0) {
        return 0;
    }
    std::streamsize done = 0;
    for (;;) {
        // What is already unpacked is used up before the processor is asked for more.
        std::streamsize n = std::min(count - done, std::streamsize(egptr() - gptr()));
        if (n > 0) {
            memcpy(buf + done, gptr(), size_t(n));
            done += n;
            if (gptr() + n == egptr()) {
                // keep the last byte so that it can be put back
                *m_Reader->m_OutBuf = buf[done - 1];
                // The put-back byte sits at the front with both pointers just behind it, so the
                // get area is empty and new output is appended after it.
                setg(m_Reader->m_OutBuf, m_Reader->m_OutBuf + 1, m_Reader->m_OutBuf + 1);
            } else {
                gbump(int(n));
            }
        }
        if (done == count  ||  m_Reader->m_State == CSP::eDone) {
            break;
        }
        // True without new bytes is no problem: the next pass takes nothing and calls again, until
        // the count is reached or the call returns false.
        if (!ProcessStreamRead()) {
            // a short count alone would read as a clean end of the data
            x_ThrowOnReadError();
            break;
        }
    }
    return done;
}

bool CCompressionStreambuf::ProcessStreamRead(void)
{
    CSP* sp = m_Reader;
    if (sp->m_LastStatus == CP::eEndOfData) {
        return false;
    }
    // The input has ended, but the output may not have fit in one go. Each further call gets the
    // next part through Flush().
    if (sp->m_State == CSP::eFinishing) {
        return Flush(eRead) == 0;
    }
    CCompressionProcessor* p = sp->m_Processor;
    char* out_end = sp->m_OutBuf + sp->m_OutBufSize;
    for (int idle = 0; idle < kMaxIdleSteps; ) {
        size_t room = out_end - egptr();
        size_t in_avail = 0, out_avail = 0;
        size_t offered = 0;
        // The processor still holds output that did not fit, so this is drawn out before any new
        // input is offered.
        if (sp->m_LastStatus == CP::eOverflow) {
            if (room == 0) {
                return false;
            }
            sp->m_LastStatus = p->Flush(egptr(), room, &out_avail);
        } else {
            // The underlying stream is read only when the previous input is used up, so a
            // processor may consume it in several passes.
            if (sp->m_Begin == sp->m_End) {
                std::streamsize n = m_Stream->rdbuf()->sgetn(sp->m_InBuf, sp->m_InBufSize);
                // No more input is the signal to finish: with the state set to eFinishing, Flush()
                // calls the processor's Finish().
                if (n <= 0) {
                    sp->m_State = CSP::eFinishing;
                    return Flush(eRead) == 0;
                }
                if (sp->m_State == CSP::eIdle) {
                    sp->m_State = CSP::eActive;
                }
                sp->m_Begin = sp->m_InBuf;
                sp->m_End = sp->m_InBuf + n;
            }
            offered = sp->m_End - sp->m_Begin;
            sp->m_LastStatus = p->Process(sp->m_Begin, offered, egptr(), room,
                                          &in_avail, &out_avail);
        }
        if (sp->m_LastStatus == CP::eError) {
            return false;
        }
        if (offered) {
            // in_avail is the part left unused: with 100 bytes offered and 30 left, m_Begin moves
            // on by 70. After a flush nothing was offered and the input stays where it is.
            sp->m_Begin += offered - in_avail;
        }
        // Only the end moves, so characters not yet read are kept.
        setg(sp->m_OutBuf, gptr(), egptr() + out_avail);
        if (sp->m_LastStatus == CP::eEndOfData) {
            sp->m_State = CSP::eFinishing;
            // The last bytes may arrive together with the end status; the caller must still get
            // them before a later call returns false.
            return out_avail > 0;
        }
        if (out_avail) {
            return true;
        }
        // Consumed input counts as progress even without output, since a processor may take in a
        // lot before it yields its first byte.
        idle = (offered && in_avail < offered) ? 0 : idle + 1;
    }
    return false;
}

CCompressionStreambuf::int_type CCompressionStreambuf::overflow(int_type c)
{
    if (!x_WriterUsable()) {
        return traits_type::eof();
    }
    // The character goes into the spare byte behind the put area, or to the next free place if the
    // area is not full. An eof argument only asks for processing.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    // not_eof() keeps success distinct from failure when c itself is eof.
    return ProcessStreamWrite() ? traits_type::not_eof(c) : traits_type::eof();
}

std::streamsize CCompressionStreambuf::xsputn(const char* buf, std::streamsize count)
{
    if (!x_WriterUsable()) {
        return -1;
    }
    if (!buf  ||  count < 1) {
        return 0;
    }
    std::streamsize done = 0;
    while (done < count) {
        // The 1 adds the spare byte: an empty put area over an 8-byte buffer takes 7 + 1 bytes at
        // once. The write pointer then lies past epptr(), so the data has to be processed before
        // anything else is stored.
        std::streamsize n = std::min(count - done, std::streamsize(epptr() - pptr() + 1));
        memcpy(pptr(), buf + done, size_t(n));
        pbump(int(n));
        if (pptr() >= epptr()) {
            if (!ProcessStreamWrite()) {
                // The current chunk is left out of the count, as it may have been processed only
                // in part.
                return done;
            }
        }
        done += n;
    }
    return count;
}

bool CCompressionStreambuf::ProcessStreamWrite(void)
{
    CSP* sp = m_Writer;
    size_t n = pptr() - pbase();
    // Once the data has ended no more input is accepted, and while finishing only the remaining
    // output is moved. An empty put area is fine for a writer that has already started.
    if (sp->m_State != CSP::eIdle) {
        if (sp->m_LastStatus == CP::eEndOfData) return false;
        if (sp->m_State == CSP::eFinishing) return Flush(eWrite) == 0;
        if (n == 0) return true;
    } else {
        if (n == 0) return false;
        sp->m_State = CSP::eActive;
        if (sp->m_LastStatus == CP::eEndOfData) return false;
    }
    CCompressionProcessor* p = sp->m_Processor;
    char* out_end = sp->m_OutBuf + sp->m_OutBufSize;
    size_t rest = n;
    int idle = 0;
    while (rest) {
        size_t in_avail = 0, out_avail = 0;
        // pptr() - rest is the first byte not yet processed. If 10 bytes are pending and 4 are
        // left over, the next pass starts at pptr() - 4.
        sp->m_LastStatus = p->Process(pptr() - rest, rest, sp->m_End,
                                      out_end - sp->m_End, &in_avail, &out_avail);
        if (sp->m_LastStatus == CP::eError) return false;
        if (sp->m_LastStatus == CP::eEndOfData) sp->m_State = CSP::eFinishing;
        sp->m_End += out_avail;
        // Not forced: small pieces of output collect until the buffer is full, the processor
        // overflows or the data ends.
        if (!WriteOutBufToStream(false)) return false;
        idle = (in_avail < rest  ||  out_avail) ? 0 : idle + 1;
        if (idle >= kMaxIdleSteps) return false;
        rest = in_avail;
        // Input left behind the end of the data is dropped with the reset of the put area below.
        if (sp->m_LastStatus == CP::eEndOfData) break;
    }
    // Moves the write pointer back to the start; without it the same bytes would be processed
    // again.
    setp(pbase(), epptr());
    return true;
}

bool CCompressionStreambuf::WriteOutBufToStream(bool force)
{
    CSP* sp = m_Writer;
    bool full = sp->m_End == sp->m_OutBuf + sp->m_OutBufSize;
    // With nothing to send, or no reason to send it yet, the call succeeds without touching the
    // stream.
    if ((force  ||  full  ||  sp->m_LastStatus == CP::eEndOfData
         ||  sp->m_LastStatus == CP::eOverflow)  &&  sp->m_Begin < sp->m_End) {
        if (!m_Stream->good()) {
            return false;
        }
        std::streamsize want = sp->m_End - sp->m_Begin;
        std::streamsize n = m_Stream->rdbuf()->sputn(sp->m_Begin, want);
        if (n == want) {
            // Everything went out, so the whole output buffer is free for the processor again.
            sp->m_Begin = sp->m_End = sp->m_OutBuf;
            return true;
        }
        // After a partial write only the rest stays pending: if 60 of 100 bytes were taken, the
        // next attempt sends the last 40.
        if (n > 0) sp->m_Begin += n;
        return false;
    }
    return true;
}

int CCompressionStreambuf::Flush(EDirection dir)
{
    CSP* sp = x_Sp(dir);
    CCompressionProcessor* p = sp->m_Processor;
    if (sp->m_LastStatus == CP::eError) {
        return -1;
    }
    // The processor has nothing more to give, but a writer may still hold output that was not
    // sent.
    if (sp->m_LastStatus == CP::eEndOfData) {
        if (dir == eWrite) return WriteOutBufToStream(true) ? 0 : -1;
        return 0;
    }
    size_t out_avail = 0;
    int idle = 0;
    // Goes on while the processor asks for another call, or while it keeps giving output with
    // success or overflow. A success without output means it is empty, and eEndOfData ends the
    // loop as well.
    do {
        char* out;
        size_t room;
        // New output goes behind what is already there: after the unread characters for a reader,
        // after the unsent bytes for a writer.
        if (dir == eRead) {
            out = egptr();
            room = sp->m_OutBuf + sp->m_OutBufSize - out;
        } else {
            out = sp->m_End;
            room = sp->m_OutBuf + sp->m_OutBufSize - out;
        }
        out_avail = 0;
        // The same loop serves flushing and finishing; the state alone decides which processor
        // call is made.
        if (sp->m_State == CSP::eFinishing) {
            sp->m_LastStatus = p->Finish(out, room, &out_avail);
        } else {
            sp->m_LastStatus = p->Flush(out, room, &out_avail);
            if (sp->m_LastStatus == CP::eEndOfData) sp->m_State = CSP::eFinishing;
        }
        if (sp->m_LastStatus == CP::eError) {
            return -1;
        }
        if (dir == eRead) {
            setg(sp->m_OutBuf, gptr(), egptr() + out_avail);
            if (out_avail  &&  egptr() == sp->m_OutBuf + sp->m_OutBufSize) {
                break;      // the reader takes these first
            }
        } else {
            sp->m_End += out_avail;
            if (!WriteOutBufToStream(false)) return -1;
        }
        idle = out_avail ? 0 : idle + 1;
        if (idle >= kMaxIdleSteps) return -1;
    } while (sp->m_LastStatus == CP::eCallAgain
             ||  (out_avail  &&  (sp->m_LastStatus == CP::eSuccess
                                  ||  sp->m_LastStatus == CP::eOverflow)));
    // A finished direction gets no later chance to fill its buffer, so a partly filled one is sent
    // now.
    if (dir == eWrite  &&  (sp->m_LastStatus == CP::eEndOfData
                            ||  sp->m_State == CSP::eFinishing)) {
        return WriteOutBufToStream(true) ? 0 : -1;
    }
    return 0;
}

int CCompressionStreambuf::Finish(EDirection dir)
{
    CSP* sp = x_Sp(dir);
    // An earlier processing error or a closed direction cannot be finished.
    if (!x_Usable(sp)  ||  sp->m_State == CSP::eDone  ||  sp->m_LastStatus == CP::eError) {
        return -1;
    }
    // Finishing is already under way, so a repeated call is harmless and reports success.
    if (sp->m_State == CSP::eFinishing) {
        return 0;
    }
    if (dir == eWrite) {
        // No input is pending, so the processor can be finished directly. This also covers a
        // writer that got no data, for which ProcessStreamWrite() would return false.
        if (pptr() == pbase()) {
            sp->m_State = CSP::eFinishing;
            return Flush(eWrite);
        }
        ProcessStreamWrite();
    } else {
        // Nothing has been read yet, so the direction is closed without taking input from the
        // underlying stream.
        if (sp->m_State == CSP::eIdle) {
            sp->m_State = CSP::eFinishing;
            return Flush(eRead);
        }
        ProcessStreamRead();
    }
    if (sp->m_LastStatus == CP::eError) {
        return -1;
    }
    // Must be set before Flush(), which would otherwise call the processor's Flush() and leave the
    // data without its end.
    sp->m_State = CSP::eFinishing;
    return Flush(dir);
}

int CCompressionStreambuf::Sync(EDirection dir)
{
    CSP* sp = x_Sp(dir);
    if (!x_Usable(sp)  ||  sp->m_State == CSP::eDone) {
        return -1;
    }
    if (sp->m_LastStatus == CP::eError) {
        return -1;
    }
    if (dir == eWrite) {
        // An empty put area means nothing to do, unless the last status was eOverflow: then the
        // processor still holds output that Flush() has to fetch.
        if (pptr() == pbase()  &&  sp->m_LastStatus != CP::eOverflow) return 0;
        if (!ProcessStreamWrite()) return -1;
    } else {
        if (sp->m_State == CSP::eIdle  &&  sp->m_LastStatus != CP::eOverflow) return 0;
        if (!ProcessStreamRead()) return -1;
    }
    // Unlike Finish(), the state is not set to eFinishing here, so a direction still active can
    // take more data afterwards.
    return Flush(dir);
}

int CCompressionStreambuf::sync(void)
{
    if (!IsOkay()) {
        return -1;
    }
    int r = 0;
    // A writer that is closed or has reached its end is skipped, as Sync() could return -1 for it.
    // This lets the flush() that follows Finalize() in the output streams succeed.
    if (m_Writer  &&  m_Writer->m_State != CSP::eDone
        &&  !(m_Writer->m_State == CSP::eFinishing
              &&  m_Writer->m_LastStatus == CP::eEndOfData)) {
        r = Sync(eWrite) ? -1 : 0;
    }
    // The sum is formed before the comparison, so a failure of either part gives -1. The
    // underlying buffer is synchronized even if the writer failed.
    return r + m_Stream->rdbuf()->pubsync() < 0 ? -1 : 0;
}

} // namespace vorn
