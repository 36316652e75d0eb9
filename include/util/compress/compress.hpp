/*
 * Sets the contracts for compression methods and holds the state they share. ICompression covers
 * operations on whole buffers and files, and CCompression adds level, flags and last error to it.
 * CCompressionProcessor handles data in pieces, and CCompressionFile handles a compressed file; a
 * concrete method can inherit one of these beside its CCompression part. The helpers at the end
 * store integers in a fixed byte order and keep exceptions from leaving destructors.
 */
#ifndef UTIL_COMPRESS___COMPRESS__HPP
#define UTIL_COMPRESS___COMPRESS__HPP

/// @file compress.hpp
/// The interfaces every compression method implements: whole buffers and
/// files, a streaming processor and a compressed file.

#include <corelib/version.hpp>
#include <corelib/vornexpt.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

class CCompressionException : public CCoreException
{
public:
    enum EErrCode : int {
        eCompression,
        eCompressionFile
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CCompressionException, CCoreException);
};

class ICompression
{
public:
    typedef int ELevel;
    // ELevel is a plain int and these are only named points on its scale, so the type itself keeps
    // no value out.
    enum {
        eLevelDefault = -1,
        eLevel_NoCompression = 0,
        eLevel_Lowest = 1,
        eLevel_Best = 9
    };
    typedef unsigned int TFlags;
    enum EFlags {
        fTransparentRead  = 1 << 0,
        fEmptyDataAllowed = 1 << 1,
        fCheckGZipHeader  = 1 << 2,
        fWriteGZipFormat  = 1 << 3,
        fConcatenatedGZip = 1 << 4,
        fRestoreFileInfo  = 1 << 5,
        // Combines three bits, 4 + 8 + 16 = 28; transparent reading, empty data and restoring file
        // information must be asked for separately.
        fGZipAll          = fCheckGZipHeader | fWriteGZipFormat | fConcatenatedGZip
    };

    virtual ~ICompression(void) {}
    virtual CVersionInfo GetVersion(void) const = 0;
    virtual void SetLevel(ELevel level) = 0;
    virtual ELevel GetLevel(void) const = 0;
    virtual ELevel GetDefaultLevel(void) const = 0;
    virtual int GetErrorCode(void) const = 0;
    virtual std::string GetErrorDescription(void) const = 0;
    virtual TFlags GetFlags(void) const = 0;
    virtual void SetFlags(TFlags flags) = 0;

    virtual bool CompressBuffer(const void* src_buf, size_t src_len,
                                void* dst_buf, size_t dst_size,
                                size_t* dst_len_out) = 0;
    virtual bool DecompressBuffer(const void* src_buf, size_t src_len,
                                  void* dst_buf, size_t dst_size,
                                  size_t* dst_len_out) = 0;
    virtual bool CompressFile(const std::string& src_file,
                              const std::string& dst_file,
                              size_t file_io_bufsize) = 0;
    virtual bool DecompressFile(const std::string& src_file,
                                const std::string& dst_file,
                                size_t file_io_bufsize) = 0;
};

class CCompressionFile;

class CCompression : public ICompression
{
public:
    enum EDecompressMode {
        eModeUnknown     = 0,
        eModeDecompress  = 1,
        eModeTransparent = 2
    };

    explicit CCompression(ELevel level = eLevelDefault);
    virtual ~CCompression(void);

    // Stores the value unchecked, eLevelDefault included. Turning it into a level the method
    // accepts is left to later code.
    void SetLevel(ELevel level) override { m_Level = level; }
    ELevel GetLevel(void) const override;
    int GetErrorCode(void) const override { return m_ErrorCode; }
    std::string GetErrorDescription(void) const override { return m_ErrorMsg; }
    TFlags GetFlags(void) const override { return m_Flags; }
    void SetFlags(TFlags flags) override { m_Flags = flags; }

protected:
    void SetError(int errcode, const char* description);
    void SetError(int errcode, const std::string& description);

    // One side is a plain file name and the other an abstract CCompressionFile, so the same
    // copying code can serve different methods; the caller supplies the concrete file object.
    virtual bool x_CompressFile(const std::string& src_file,
                                CCompressionFile& dst_file, size_t file_io_bufsize);
    virtual bool x_DecompressFile(CCompressionFile& src_file,
                                  const std::string& dst_file, size_t file_io_bufsize);
    /// The end of a file-to-file operation on `file` (whose compression
    /// part is `file_comp`): closes it and takes its error over.
    bool x_EndFileCopy(CCompression& file_comp, CCompressionFile& file, bool copied);

    EDecompressMode m_DecompressMode;

private:
    ELevel      m_Level;
    int         m_ErrorCode;
    std::string m_ErrorMsg;
    TFlags      m_Flags;
};


// A run goes Init(), Process() as often as needed, Finish() and then End(). Process() may leave
// input behind: given 100 bytes with `in_avail` coming back as 30, it took 70, and the next call
// must start at in_buf + 70.
class CCompressionProcessor
{
public:
    // Success is 0, so a status has to be compared by name; used as a plain condition it would
    // read the wrong way round.
    enum EStatus {
        eSuccess   = 0,
        eEndOfData = 1,
        eError     = 2,
        eOverflow  = 3,
        eCallAgain = 4,
        eUnknown   = 5
    };

    CCompressionProcessor(void);
    virtual ~CCompressionProcessor(void);

    bool IsBusy(void) const { return m_Busy; }
    std::uint64_t GetProcessedSize(void) const { return m_ProcessedSize; }
    std::uint64_t GetOutputSize(void) const { return m_OutputSize; }

    virtual EStatus Init(void) = 0;
    /// `in_avail` receives the input NOT consumed; `out_avail` the output written.
    virtual EStatus Process(const char* in_buf, size_t in_len,
                            char* out_buf, size_t out_size,
                            size_t* in_avail, size_t* out_avail) = 0;
    virtual EStatus Flush(char* out_buf, size_t out_size, size_t* out_avail) = 0;
    // Takes no input, so all data must have gone through Process() first.
    virtual EStatus Finish(char* out_buf, size_t out_size, size_t* out_avail) = 0;
    virtual EStatus End(int abandon = 0) = 0;

protected:
    // Clears the busy mark as well as the counters, so a SetBusy() that follows does not throw.
    void Reset(void) { m_ProcessedSize = 0; m_OutputSize = 0; m_Busy = false; }
    /// Throws when the processor is busy already and `busy` is set.
    void SetBusy(bool busy = true);
    // Expects the bytes actually consumed, not those offered, or input handed in again would be
    // counted twice.
    void IncreaseProcessedSize(std::uint64_t n) { m_ProcessedSize += n; }
    void IncreaseOutputSize(std::uint64_t n) { m_OutputSize += n; }
    /// Copies what fits unchanged and counts it.
    EStatus x_CopyThrough(const char* in_buf, size_t in_len, char* out_buf,
                          size_t out_size, size_t* in_avail, size_t* out_avail);

private:
    // The totals are 64 bits wide whatever size_t is, so they can pass 4 GB on a 32-bit platform.
    std::uint64_t m_ProcessedSize;
    std::uint64_t m_OutputSize;
    bool          m_Busy;
};


class CCompressionFile
{
public:
    enum EMode {
        eReadMode  = 0,
        eWriteMode = 1
    };
    CCompressionFile(void) : m_File(0), m_Mode(eReadMode) {}
    virtual ~CCompressionFile(void) {}
    virtual bool Open(const std::string& file_name, EMode mode) = 0;
    /// Bytes read, 0 at the end of the data, -1 on error.
    virtual long Read(void* buf, size_t len) = 0;
    /// Bytes taken, -1 on error.
    virtual long Write(const void* buf, size_t len) = 0;
    // The result matters when writing, since compressed data may still be completed here and an
    // error can show up this late.
    virtual bool Close(void) = 0;
protected:
    // Untyped so that this interface needs no header of a compression library; a derived class
    // must cast it back to the type it stored. Null from construction until something is assigned.
    void* m_File;
    EMode m_Mode;
};


/// Little-endian integers, as in the gzip header and trailer.
class CCompressionUtil
{
public:
    // Fills 4 bytes, lowest first: 0x12345678 becomes 78 56 34 12. Where unsigned long has 64
    // bits, the upper half has no room and is lost.
    static void StoreUI4(void* buffer, unsigned long value);
    static std::uint32_t GetUI4(const void* buffer);
    // Fills 2 bytes, so values above 65535 do not survive; 0x1234 becomes 34 12.
    static void StoreUI2(void* buffer, unsigned long value);
    static std::uint16_t GetUI2(const void* buffer);
};

/// Destructors that finish something report what escapes instead of
/// passing it on (error code 210 and the given subcode).
template<class TWork>
void g_CompressionDtorGuard(TWork work, int subcode, const char* title);
// At most one of `ex` and `vex` is non-null in the calls from the guard below; both are null for
// an exception of unknown type.
void g_CompressionReport(int subcode, const char* title, const std::exception* ex,
                         const CException* vex);

// An exception leaving a destructor normally ends the program, so the closing work runs in here as
// a callable. The report is made from inside the handlers, where this try block no longer catches,
// so it must not throw itself.
template<class TWork>
void g_CompressionDtorGuard(TWork work, int subcode, const char* title)
{
    try {
        work();
    } catch (CException& e) {
        // This handler comes before the one for std::exception, so a CException is reported with
        // its own type even if it is also a std::exception.
        g_CompressionReport(subcode, title, 0, &e);
    } catch (std::exception& e) {
        g_CompressionReport(subcode, title, &e, 0);
    } catch (...) {
        g_CompressionReport(subcode, title, 0, 0);
    }
}

} // namespace vorn

#endif // UTIL_COMPRESS___COMPRESS__HPP
