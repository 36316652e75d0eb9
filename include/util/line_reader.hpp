#ifndef UTIL___LINE_READER__HPP
#define UTIL___LINE_READER__HPP

/// @file line_reader.hpp
/// Reading a text input one line at a time, without the line ends.

#include <corelib/vornobj.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/reader_writer.hpp>
#include <corelib/vornstre.hpp>
#include <util/ownership.hpp>

#include <cstdint>
#include <string>

namespace vorn {

class ILineReader : public CObject
{
public:
    /// A memory-mapped reader for a file, a buffered one for "-"
    /// (standard input) or when the file cannot be mapped.
    static CRef<ILineReader> New(const std::string& filename);
    static CRef<ILineReader> New(CVornIstream& is,
                                 EVornOwnership ownership = eNoOwnership);

    virtual bool AtEOF(void) const = 0;
    /// The first character of the next line (NUL for an empty one).
    virtual char PeekChar(void) const = 0;
    virtual ILineReader& operator++(void) = 0;
    void ReadLine(void) { ++*this; }
    /// Holds the current line back once; the next ++ presents it again.
    virtual void UngetLine(void) = 0;
    /// Valid until the next ++.
    virtual CTempString operator*(void) const = 0;
    CTempString GetCurrentLine(void) const { return **this; }
    virtual std::streampos GetPosition(void) const = 0;
    virtual std::uint32_t GetLineNumber(void) const = 0;
};


class CStreamLineReader : public ILineReader
{
public:
    enum EEOLStyle {
        eEOL_unknown = 0,   ///< decided from the first line
        eEOL_cr      = 1,
        eEOL_lf      = 2,
        eEOL_crlf    = 3,
        eEOL_mixed   = 4    ///< any of CR, LF, CR LF
    };

    explicit CStreamLineReader(CVornIstream& is,
                               EVornOwnership ownership = eNoOwnership);
    CStreamLineReader(CVornIstream& is, EEOLStyle eol_style,
                      EVornOwnership ownership = eNoOwnership);
    ~CStreamLineReader(void);

    bool AtEOF(void) const override;
    char PeekChar(void) const override;
    CStreamLineReader& operator++(void) override;
    void UngetLine(void) override;
    CTempString operator*(void) const override;
    std::streampos GetPosition(void) const override;
    std::uint32_t GetLineNumber(void) const override { return m_LineNumber; }

private:
    CStreamLineReader(const CStreamLineReader&) = delete;
    CStreamLineReader& operator=(const CStreamLineReader&) = delete;

    void x_ReadLine(void);
    EEOLStyle x_AdvanceEOLUnknown(void);
    EEOLStyle x_AdvanceEOLSimple(char eol, char alt_eol);
    EEOLStyle x_AdvanceEOLCRLF(void);
    void x_ReadUntilCrLf(void);
    bool x_TakeLfAfterCr(void);
    /// Appends to the line up to a character of `delims` (1 or 2 of
    /// them), which is consumed and returned; 0 at the end of the input.
    char x_ReadUntil(const char* delims, size_t ndelims);
    /// More bytes in the read-ahead block; false at the end of the input.
    bool x_Fill(void) const;
    bool x_AtEOF(void) const
    {
        return !m_UngetLine  &&  m_Pos >= m_Buf.size()  &&  !x_Fill();
    }

    CVornIstream*  m_Stream;
    bool           m_OwnStream;
    // The current line: a view into the read-ahead block, or into the own
    // text for lines that cross blocks (or outlive their block).
    mutable std::string m_Line;
    mutable CTempString m_View;
    std::uint32_t  m_LineNumber;
    size_t         m_LastReadSize;
    bool           m_UngetLine;
    bool           m_AutoEOL;
    EEOLStyle      m_EOLStyle;
    // Read ahead from the stream in blocks of what it has at once; the
    // unread rest goes back to the stream when the reader is destroyed.
    mutable std::string  m_Buf;
    mutable size_t       m_Pos;
    mutable std::int64_t m_StreamPos;   // input offset of m_Buf's end
    mutable bool         m_AtStart;     // nothing read yet: a byte-order mark may come
};


/// Over memory (normally a mapped file), without copying.
class CMemoryLineReader : public ILineReader
{
public:
    CMemoryLineReader(const char* start, size_t length);
    /// `mapping` keeps the memory alive (null: the caller does).
    CMemoryLineReader(const char* start, size_t length, CObject* mapping);
    ~CMemoryLineReader(void);

    bool AtEOF(void) const override { return m_Pos >= m_End  &&  !m_UngetLine; }
    char PeekChar(void) const override;
    CMemoryLineReader& operator++(void) override;
    void UngetLine(void) override;
    CTempString operator*(void) const override;
    std::streampos GetPosition(void) const override;
    std::uint32_t GetLineNumber(void) const override { return m_LineNumber; }

private:
    const char*   m_Start;
    const char*   m_End;
    const char*   m_Pos;
    CTempString   m_Line;
    CRef<CObject> m_MemFile;
    bool          m_UngetLine;
    std::uint32_t m_LineNumber;
};


/// Over a byte reader, in blocks of 32768 bytes.
class CBufferedLineReader : public ILineReader
{
public:
    CBufferedLineReader(IReader* reader, EVornOwnership ownership = eNoOwnership);
    CBufferedLineReader(CVornIstream& is, EVornOwnership ownership = eNoOwnership);
    /// "-" is standard input.
    explicit CBufferedLineReader(const std::string& filename);
    ~CBufferedLineReader(void);

    bool AtEOF(void) const override;
    char PeekChar(void) const override;
    CBufferedLineReader& operator++(void) override;
    void UngetLine(void) override;
    CTempString operator*(void) const override;
    std::streampos GetPosition(void) const override;
    std::uint32_t GetLineNumber(void) const override { return m_LineNumber; }

private:
    CBufferedLineReader(const CBufferedLineReader&) = delete;
    CBufferedLineReader& operator=(const CBufferedLineReader&) = delete;

    void x_ReadBuffer(void);
    void x_ReadLine(void);
    void x_LoadLong(void);
    void x_AfterLineEnd(bool cr);
    void x_KeepLine(void);

    IReader*       m_Reader;
    bool           m_OwnReader;
    bool           m_Eof;
    bool           m_UngetLine;
    size_t         m_LastReadSize;
    size_t         m_BufferSize;
    char*          m_Buffer;
    const char*    m_Pos;
    const char*    m_End;
    CTempString    m_Line;
    std::string    m_String;
    std::int64_t   m_InputPos;
    std::uint32_t  m_LineNumber;
};

} // namespace vorn

#endif // UTIL___LINE_READER__HPP
