/*
 * Folds bytes into a running checksum of one selectable method and counts characters and lines
 * alongside. Input can come as raw bytes, lines, streams or whole files, and the result can be
 * read as a number, as hex text or written to a stream. CChecksumStreamWriter puts the same object
 * behind IWriter, so code that writes to an IWriter can be summed without knowing it.
 */
#ifndef UTIL___CHECKSUM__HPP
#define UTIL___CHECKSUM__HPP

/// @file checksum.hpp
/// CRC-32 variants, CRC-32C, Adler-32 and MD5 over bytes, lines, streams
/// and files.

#include <corelib/vornexpt.hpp>
#include <corelib/reader_writer.hpp>
#include <util/md5.hpp>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace vorn {

class CChecksumException : public CCoreException
{
public:
    enum EErrCode : int {
        eStreamError,
        eFileError
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CChecksumException, CCoreException);
};

class CChecksum
{
public:
    enum EMethod {
        eNone = 0,
        eCRC32,
        eCRC32Reflected,
        eCRC32ReflectedRaw,
        eMD5,
        eAdler32,
        eCRC32Cksum,
        eCRC32C
    };
    typedef std::uint32_t TCRC32Table[256];

    explicit CChecksum(EMethod method = eCRC32);
    // Written out because the unique_ptr in m_MD5 cannot be copied; a copy needs an MD5 state of
    // its own to go on independently.
    CChecksum(const CChecksum& other);
    CChecksum& operator=(const CChecksum& other);
    ~CChecksum(void);

    EMethod GetMethod(void) const { return m_Method; }
    size_t GetChecksumSize(void) const;
    std::uint64_t GetLineCount(void) const { return m_LineCount; }
    std::uint64_t GetCharCount(void) const { return m_CharCount; }

    /// Restarts; eNone keeps the current method.
    void Reset(EMethod method = eNone);

    void AddBytes(const char* data, size_t length)
    {
        x_Update(data, length);
        m_CharCount += length;
    }
    // The line feed enters the checksum but not the character count: adding "ACGT" folds 5 bytes,
    // yet raises m_CharCount by 4 and m_LineCount by 1.
    void AddLine(const char* line, size_t length) { AddBytes(line, length); NextLine(); }
    void AddLine(const std::string& line) { AddLine(line.data(), line.size()); }
    void AddTextLine(const std::string& line) { AddLine(line); }
    /// Folds a line feed and counts a line, not a byte.
    void NextLine(void);
    void AddStream(std::istream& is);
    void AddFile(const std::string& file_path);

    // An MD5 digest has 128 bits and does not fit this type; GetHexSum() returns text and has no
    // such limit.
    std::uint32_t GetChecksum(void) const;
    std::string GetHexSum(void) const;
    std::ostream& WriteHexSum(std::ostream& out) const;
    std::ostream& WriteChecksumData(std::ostream& out) const;
    std::ostream& WriteChecksum(std::ostream& out) const;
    bool ValidChecksumLineLong(const char* line, size_t length) const;

    static void PrintTables(std::ostream& out);
    // Has an empty body, so no set-up call is needed before computing a checksum.
    static void InitTables(void) {}

    /// The portable CRC-32C, which the processor instructions must match.
    static std::uint32_t CRC32C_Reference(std::uint32_t crc, const char* data, size_t length);
    static bool HaveCRC32CInstructions(void);

private:
    void x_Update(const char* data, size_t length);
    void x_Free(void);

    std::uint64_t m_LineCount;
    std::uint64_t m_CharCount;
    EMethod       m_Method;
    std::uint32_t m_Value;
    // finalising reads the digest; the checksum stays logically const
    mutable std::unique_ptr<CMD5> m_MD5;
};

CChecksum& ComputeFileChecksum_deprecated(const std::string& path, CChecksum& checksum);
CChecksum ComputeFileChecksum(const std::string& path, CChecksum::EMethod method);
CChecksum& ComputeFileChecksum(const std::string& path, CChecksum& checksum);
std::uint32_t ComputeFileCRC32(const std::string& path);

class CChecksumStreamWriter : public IWriter
{
public:
    explicit CChecksumStreamWriter(CChecksum::EMethod method) : m_Checksum(method) {}
    virtual ~CChecksumStreamWriter(void) {}
    // `bytes_written` is null by default, so it must be tested before the count is stored.
    ERW_Result Write(const void* buf, size_t count, size_t* bytes_written = 0) override;
    // The writer holds only the checksum and no pending bytes, so there is nothing to flush.
    ERW_Result Flush(void) override { return eRW_Success; }
    const CChecksum& GetChecksum(void) const { return m_Checksum; }
private:
    CChecksum m_Checksum;
};

} // namespace vorn

#endif // UTIL___CHECKSUM__HPP
