/*
 * Reads and writes compressed files through a compression stream layered over an fstream, and
 * builds whole-file compression and decompression on top of that. Open() creates the file and then
 * the stream, Read() or Write() moves data through the stream, and Close() finalizes the stream
 * before closing the file. The mode recorded by Open() decides which direction the later calls
 * accept and query for errors. The chunk scanner at the end stands apart: it drives zlib directly
 * to find where each gzip member starts.
 */
#include <util/compress/zlib.hpp>
#include <util/compress/stream.hpp>

#include <corelib/vornfile.hpp>

#include <limits>
#include <memory>

#include <zlib.h>
#include <cstring>

namespace vorn {

CZipCompressionFile::CZipCompressionFile(ELevel level, int window_bits,
                                         int mem_level, int strategy)
    : CZipCompression(level, window_bits, mem_level, strategy)
{
    // ORed in, so the flags set by the base class stay. The constructor that opens a file
    // delegates here and gets the same flags.
    SetFlags(GetFlags() | fGZipAll);
}

CZipCompressionFile::CZipCompressionFile(const std::string& file_name, EMode mode,
                                         ELevel level, int window_bits,
                                         int mem_level, int strategy)
    : CZipCompressionFile(level, window_bits, mem_level, strategy)
{
    // The delegated constructor has already finished, so the object counts as constructed and a
    // throw from here still runs the destructor.
    if (!Open(file_name, mode)) {
        VORN_THROW(CCompressionException, eCompressionFile,
                   "[CZipCompressionFile]  Cannot open file '" + file_name
                   + "' for " + (mode == eWriteMode ? "writing" : "reading") + ".");
    }
}

CZipCompressionFile::~CZipCompressionFile(void)
{
    // The result of Close() is dropped here. A caller that must know whether the end of a
    // compressed file was written has to call Close() itself.
    g_CompressionDtorGuard([this]() { Close(); }, 92,
                           "CZipCompressionFile::~CZipCompressionFile");
}

bool CZipCompressionFile::Open(const std::string& file_name, EMode mode)
{
    return Open(file_name, mode, 0);
}

bool CZipCompressionFile::Open(const std::string& file_name, EMode mode,
                               SFileInfo* info)
{
    // Set before anything else, because Close() and GetStreamError() choose the stream direction
    // from it, even when opening fails.
    m_Mode = mode;
    if (mode == eWriteMode) {
        m_File.reset(new std::fstream(file_name.c_str(), std::ios::out
                                      | std::ios::binary | std::ios::trunc));
        if (m_File->good()) {
            CZipCompressor* c = new CZipCompressor(GetLevel(), m_WindowBits,
                                                   m_MemLevel, m_Strategy, GetFlags());
            // The file details go in before the compressor is handed to the stream, since a gzip
            // header precedes the data.
            if ((GetFlags() & fWriteGZipFormat)  &&  info) {
                c->SetFileInfo(*info);
            }
            CCompressionStreamProcessor* sp = new CCompressionStreamProcessor(
                c, CCompressionStreamProcessor::eDelete);
            // Only the write side gets a processor; the read side is 0, so Close() must finalize
            // just the direction in use.
            m_Zip.reset(new CCompressionIOStream(*m_File, 0, sp,
                                                 CCompressionStream::fOwnWriter));
        }
    } else {
        m_File.reset(new std::fstream(file_name.c_str(), std::ios::in | std::ios::binary));
        if (m_File->good()) {
            if ((GetFlags() & fCheckGZipHeader)  &&  info) {
                char buf[4096];
                m_File->read(buf, sizeof(buf));
                size_t n = size_t(m_File->gcount());
                // A file shorter than the buffer, say 100 bytes, leaves eofbit and failbit set
                // after the read. Without clear() the rewind would fail, and the decompressor has
                // to start at byte 0.
                m_File->clear();
                m_File->seekg(0);
                if (!m_File->good()) {
                    SetError(-1, "Cannot read file header '" + file_name + "'");
                    return false;
                }
                // The fixed part of a gzip header is 10 bytes; with less than that, info keeps the
                // values it came with.
                if (n >= 10) {
                    CheckGZipHeader(buf, n, info);
                }
            }
            CZipDecompressor* d = new CZipDecompressor(m_WindowBits, GetFlags());
            CCompressionStreamProcessor* sp = new CCompressionStreamProcessor(
                d, CCompressionStreamProcessor::eDelete);
            m_Zip.reset(new CCompressionIOStream(*m_File, sp, 0,
                                                 CCompressionStream::fOwnReader));
        }
    }
    if (!m_File->good()) {
        // Close() may record an error of its own through GetStreamError(), so SetError() comes
        // after it and the open failure is what the caller sees.
        Close();
        SetError(-1, "Cannot open file '" + file_name + "'");
        return false;
    }
    // The file is good here, so one of the branches above has created m_Zip.
    if (m_Zip->good()) {
        return true;
    }
    Close();
    SetError(-1, "Cannot create compression stream");
    return false;
}

void CZipCompressionFile::GetStreamError(void)
{
    int code;
    std::string text;
    if (m_Zip  &&  m_Zip->GetError(m_Mode == eReadMode ? CCompressionStream::eRead
                                                        : CCompressionStream::eWrite,
                                   code, text)) {
        SetError(code, text);
    }
}

long CZipCompressionFile::Read(void* buf, size_t len)
{
    if (!m_Zip  ||  m_Mode != eReadMode) {
        VORN_THROW(CCompressionException, eCompressionFile,
                   "[CZipCompressionFile::Read]  File must be opened for reading");
    }
    if (!m_Zip->good()) {
        return 0;
    }
    // The count is returned as a long, so the request is capped to fit. Where long has 32 bits,
    // asking for 3000000000 bytes reads at most 2147483647.
    len = std::min(len, size_t(std::numeric_limits<long>::max()));
    m_Zip->read(static_cast<char*>(buf), std::streamsize(len));
    long n = long(m_Zip->gcount());
    if (m_Zip->GetStatus(CCompressionStream::eRead) == CCompressionProcessor::eError) {
        GetStreamError();
        return -1;
    }
    return n;
}

long CZipCompressionFile::Write(const void* buf, size_t len)
{
    if (!m_Zip  ||  m_Mode != eWriteMode) {
        VORN_THROW(CCompressionException, eCompressionFile,
                   "[CZipCompressionFile::Write]  File must be opened for writing");
    }
    if (len == 0) {
        return 0;
    }
    // Same cap as in Read(): a very large buffer may be accepted only in part, so callers must go
    // by the returned count.
    len = std::min(len, size_t(std::numeric_limits<long>::max()));
    m_Zip->write(static_cast<const char*>(buf), std::streamsize(len));
    if (m_Zip->good()) {
        return long(len);
    }
    GetStreamError();
    return -1;
}

bool CZipCompressionFile::Close(void)
{
    bool ok = true;
    if (m_Zip) {
        // only the direction in use: the other one has no processor
        m_Zip->Finalize(m_Mode == eReadMode ? CCompressionStream::eRead
                                            : CCompressionStream::eWrite);
        // Fetched while the stream still exists, as its error text is out of reach after the reset
        // below.
        GetStreamError();
        // a compressed file whose end could not be written is not good
        ok = !m_Zip->bad()  ||  m_Mode == eReadMode;
        // The stream works on *m_File, so it has to go before the file does.
        m_Zip.reset();
    }
    if (m_File) {
        m_File->close();
        // Closing flushes what the fstream still buffers, so a failed last write can first show up
        // here.
        ok = ok  &&  !m_File->fail();
        m_File.reset();
    }
    return ok;
}


namespace {
std::string s_BaseName(const std::string& path)
{
    std::string base, ext;
    CDirEntry::SplitPath(path, 0, &base, &ext);
    return base + ext;
}

bool s_GetMTime(const std::string& path, std::int64_t* mtime)
{
    // On failure *mtime is left untouched; CompressFile() ignores the result and then keeps the
    // initial value in its SFileInfo.
    time_t t;
    if (!CDirEntry(path).GetTimeT(&t)) return false;
    *mtime = t;
    return true;
}

void s_SetMTime(const std::string& path, std::int64_t mtime)
{
    time_t t = time_t(mtime);
    CDirEntry(path).SetTimeT(&t, &t);
}
} // namespace

bool CZipCompression::CompressFile(const std::string& src_file,
                                   const std::string& dst_file, size_t buf_size)
{
    CZipCompressionFile cf(GetLevel(), m_WindowBits, m_MemLevel, m_Strategy);
    // Merges this object's flags with those the file object set for itself, rather than replacing
    // them.
    cf.SetFlags(cf.GetFlags() | GetFlags());
    SFileInfo info;
    info.name = s_BaseName(src_file);
    s_GetMTime(src_file, &info.mtime);
    if (!cf.Open(dst_file, CCompressionFile::eWriteMode, &info)) {
        // The failure was recorded in the local cf, so it is copied to this object, where the
        // caller can read it.
        SetError(cf.GetErrorCode(), cf.GetErrorDescription());
        return false;
    }
    bool ok = x_EndFileCopy(cf, cf, x_CompressFile(src_file, cf, buf_size));
    return ok;
}

bool CZipCompression::DecompressFile(const std::string& src_file,
                                     const std::string& dst_file, size_t buf_size)
{
    return x_DecompressFileTo(src_file, &dst_file, 0, buf_size);
}

bool CZipCompression::DecompressFileIntoDir(const std::string& src_file,
                                            const std::string& dst_dir, size_t buf_size)
{
    return x_DecompressFileTo(src_file, 0, &dst_dir, buf_size);
}

// To `*dst_file`, or into `*dst_dir` under the stored or derived name.
bool CZipCompression::x_DecompressFileTo(const std::string& src_file,
                                         const std::string* dst_file_in,
                                         const std::string* dst_dir, size_t buf_size)
{
    // When dst_file_in is null, dst_dir must not be, as it is dereferenced below.
    CZipCompressionFile cf(GetLevel(), m_WindowBits, m_MemLevel, m_Strategy);
    cf.SetFlags(cf.GetFlags() | GetFlags());
    SFileInfo info;
    bool restore = (GetFlags() & fRestoreFileInfo) != 0;
    if (!cf.Open(src_file, CCompressionFile::eReadMode, restore ? &info : 0)) {
        SetError(cf.GetErrorCode(), cf.GetErrorDescription());
        return false;
    }
    // Open() may have filled info from the header. With no stored name, neither name nor time is
    // restored.
    restore = restore  &&  !info.name.empty();
    std::string dst_file;
    if (dst_file_in) {
        dst_file = *dst_file_in;
    } else if (restore) {
        // only the last part of a stored name: it must not lead elsewhere
        dst_file = CDirEntry::MakePath(*dst_dir, s_BaseName(info.name));
    } else {
        std::string base;
        // The extension is not requested, so "logs.gz" is unpacked as "logs".
        CDirEntry::SplitPath(src_file, 0, &base);
        dst_file = CDirEntry::MakePath(*dst_dir, base);
    }
    bool ok = x_EndFileCopy(cf, cf, x_DecompressFile(cf, dst_file, buf_size));
    // Done after the copy, because writing to the file would change its time again. An explicit
    // target name still gets the stored time.
    if (ok  &&  restore) {
        s_SetMTime(dst_file, info.mtime);
    }
    return ok;
}


void g_GZip_ScanForChunks(std::istream& is, IChunkHandler& handler)
{
    const size_t kInSize = 16384, kOutSize = 32768;
    std::unique_ptr<char[]> in(new char[kInSize]), out(new char[kOutSize]);
    z_stream s;
    // Zeroed allocator fields make zlib use its default memory functions.
    memset(&s, 0, sizeof(s));
    std::uint64_t raw_pos = 0, data_pos = 0;
    bool start = true, open = false, stop = false;
    while (!stop  &&  !is.fail()) {
        is.read(in.get(), kInSize);
        size_t n = size_t(is.gcount());
        if (n == 0) break;
        s.next_in = (Bytef*) in.get();
        s.avail_in = uInt(n);
        while (s.avail_in  &&  !stop) {
            if (start) {
                // Asked only while input remains, so the end of the data is not reported as a
                // chunk. It precedes inflateInit2(), so stopping here leaves no zlib state to
                // release.
                if (handler.OnChunk(raw_pos, data_pos) == IChunkHandler::eStop) {
                    stop = true;
                    break;
                }
                // 31 is 15 for the largest window plus 16 for accepting the gzip wrapper only.
                int rc = inflateInit2(&s, 31);
                if (rc != Z_OK) {
                    VORN_THROW(CCompressionException, eCompression,
                               std::string("inflateInit2() failed: ") + zError(rc));
                }
                open = true;
                start = false;
            }
            uInt ai = s.avail_in;
            // The same buffer is reused for each call: the unpacked bytes are discarded and only
            // their number counts.
            s.next_out = (Bytef*) out.get();
            s.avail_out = uInt(kOutSize);
            int rc = inflate(&s, Z_SYNC_FLUSH);
            if (rc != Z_OK  &&  rc != Z_STREAM_END) {
                inflateEnd(&s);
                VORN_THROW(CCompressionException, eCompression,
                           std::string("inflate() failed: ") + zError(rc));
            }
            // Both positions advance by what this call used. If a first member takes 1000 bytes
            // and unpacks to 5000, the handler is called with (0, 0) and then, if more input
            // follows, with (1000, 5000).
            data_pos += kOutSize - s.avail_out;
            raw_pos += ai - s.avail_in;
            if (rc == Z_STREAM_END) {
                // next_in and avail_in survive this call, so the next member starts right behind
                // this one, even in the middle of the input buffer.
                inflateEnd(&s);
                open = false;
                start = true;
            }
        }
    }
    if (open) {
        // Frees the zlib state when the input ends inside a member.
        inflateEnd(&s);
    }
}

} // namespace vorn
