/*
 * Both classes work on a window of bytes in memory: the inline methods compare and move
 * m_CurrentPos, and the out-of-line FillBuffer or DoReserve is called when the window runs short.
 * On the reading side, peeking looks ahead without consuming, and the Skip and Get methods then
 * advance. On the writing side, Reserve finds room, Skip claims it, and the Put methods fill it
 * while keeping the line length that indentation and line breaks rely on. Each class derives its
 * stream position from the window's offset plus the cursor, and records a failure as a text
 * pointer that is null while there is none.
 */
#ifndef UTIL___STRBUFFER__HPP
#define UTIL___STRBUFFER__HPP

/// @file strbuffer.hpp
/// The buffered character reader and writer under the object streams.

#include <corelib/vornobj.hpp>
#include <corelib/vornstre.hpp>
#include <util/bytesrc.hpp>
#include <util/icanceled.hpp>

#include <cstdint>
#include <cstring>
#include <string>

namespace vorn {

class CIStreamBuffer
{
public:
    CIStreamBuffer(void);
    /// Reads the caller's bytes, which must outlive the buffer's use.
    CIStreamBuffer(const char* buffer, size_t size);
    ~CIStreamBuffer(void);

    void Open(CByteSourceReader& reader);
    void Open(const char* buffer, size_t size);
    /// Unconsumed bytes go back to the reader.
    void Close(void);

    void SetCanceledCallback(const ICanceled* callback);

    bool fail(void) const { return m_Error != 0; }
    void ResetFail(void) { m_Error = 0; }
    const char* GetError(void) const { return m_Error; }

    // Looks `offset` characters past the current one and consumes nothing. Only a position at or
    // beyond m_DataEndPos takes the slow path, and the pointer FillBuffer returns then replaces
    // `pos`, since the old one lies outside the loaded data.
    char PeekChar(size_t offset = 0)
    {
        const char* pos = m_CurrentPos + offset;
        if (pos >= m_DataEndPos) {
            pos = FillBuffer(pos);
        }
        return *pos;
    }
    /// As PeekChar, with NUL at the end of the input instead of a failure.
    char PeekCharNoEOF(size_t offset = 0)
    {
        const char* pos = m_CurrentPos + offset;
        if (pos >= m_DataEndPos) {
            return FillBufferNoEOF(pos);
        }
        return *pos;
    }
    // Loaded characters answer at once; the source is asked only when the window is used up.
    bool HasMore(void)
    {
        return m_CurrentPos < m_DataEndPos  ||  TryToFillBuffer();
    }
    // The cursor moves only after FillBuffer has returned, so an exception from the refill leaves
    // it where FillBuffer put it, not one character further.
    char GetChar(void)
    {
        const char* pos = m_CurrentPos;
        if (pos >= m_DataEndPos) {
            pos = FillBuffer(pos);
        }
        m_CurrentPos = pos + 1;
        return *pos;
    }
    /// Only right after a GetChar.
    void UngetChar(void) { --m_CurrentPos; }
    // Has no bounds check and no refill, so the character must already have been peeked.
    void SkipChar(void) { ++m_CurrentPos; }
    /// Only after the characters were peeked.
    void SkipChars(size_t count) { m_CurrentPos += count; }

    /// Consumes a second line-end character that pairs with `lastChar`
    /// (CR LF or LF CR) and counts one line.
    void SkipEndOfLine(char lastChar)
    {
        // The line is counted before looking for the partner, so a lone CR or LF counts as well as
        // a pair.
        ++m_Line;
        // The variant without a failure is needed because the line end may be the last character
        // of the input.
        char c = PeekCharNoEOF();
        // CR is 13 and LF is 10, so only a mixed pair sums to 23 when `lastChar` is one of them.
        // LF LF gives 20 and CR CR gives 26, which leaves the second character to count as a line
        // of its own.
        if ((unsigned char) c + (unsigned char) lastChar == '\r' + '\n') {
            SkipChar();
        }
    }

    char SkipSpaces(void);
    char SkipWs(void);
    void FindChar(char c);
    size_t PeekFindChar(char c, size_t limit);
    // Treat the pointer as stale after any call that may refill, because FillBuffer hands back a
    // position to use in its place.
    const char* GetCurrentPos(void) const { return m_CurrentPos; }
    bool TrySetCurrentPos(const char* pos);

    size_t GetLine(void) const { return m_Line; }
    std::int64_t GetStreamPosAsInt8(void) const
    {
        // With the window starting at stream offset 4096 and the cursor 10 bytes into it, the
        // position is 4106.
        return m_BufferPos + (m_CurrentPos - m_Buffer);
    }
    std::streampos GetStreamPos(void) const
    {
        return std::streampos(std::streamoff(GetStreamPosAsInt8()));
    }
    void SetStreamPos(std::int64_t pos);
    void SetStreamOffset(std::int64_t pos) { SetStreamPos(pos); }

    void GetChars(char* buffer, size_t count);
    void GetChars(std::string& str, size_t count);
    void GetChars(size_t count);
    /// Stores characters up to `size` or a line end (stored as one LF).
    size_t ReadLine(char* buff, size_t size);

    void StartSubSource(void);
    CRef<CByteSource> EndSubSource(void);

    std::int32_t  GetInt4(void);
    std::uint32_t GetUint4(void);
    std::int64_t  GetInt8(void);
    std::uint64_t GetUint8(void);
    [[noreturn]] void BadNumber(void);
    [[noreturn]] void NumberOverflow(void);

    /// Keeps everything from the current position on (up to `size` more
    /// bytes) in the window; returns the offset to rewind to.
    size_t SetBufferLock(size_t size);
    void ResetBufferLock(size_t pos);

    const char* FillBuffer(const char* pos, bool noEOF = false);
    char FillBufferNoEOF(const char* pos);
    bool TryToFillBuffer(void);

private:
    CIStreamBuffer(const CIStreamBuffer&) = delete;
    CIStreamBuffer& operator=(const CIStreamBuffer&) = delete;

    template<class TUnsigned>
    TUnsigned x_GetMagnitude(bool allow_sign, bool* negative,
                             TUnsigned limit, unsigned last_digit);
    [[noreturn]] void x_EndOfFile(void);

    CRef<CByteSourceReader>   m_Input;
    const char*               m_Error;
    // Stream offset of m_Buffer[0]; it has to change together with the window's contents, or every
    // reported position is wrong.
    std::int64_t              m_BufferPos;
    size_t                    m_BufferSize;   // 0: the caller's memory
    char*                     m_Buffer;
    const char*               m_CurrentPos;
    const char*               m_DataEndPos;
    size_t                    m_Line;
    const char*               m_CollectPos;
    CRef<CSubSourceCollector> m_Collector;
    CConstRef<ICanceled>      m_CanceledCallback;
    size_t                    m_BufferLockSize;
};


class COStreamBuffer
{
public:
    COStreamBuffer(CVornOstream& out, bool deleteOut = false);
    ~COStreamBuffer(void);

    void SetCanceledCallback(const ICanceled* callback);

    bool fail(void) const { return m_Error != 0; }
    void ResetFail(void) { m_Error = 0; }
    const char* GetError(void) const { return m_Error; }

    std::int64_t GetStreamPosAsInt8(void) const
    {
        return m_BufferPos + (m_CurrentPos - m_Buffer);
    }
    std::streampos GetStreamPos(void) const
    {
        return std::streampos(std::streamoff(GetStreamPosAsInt8()));
    }
    size_t GetLine(void) const { return m_Line; }
    size_t GetCurrentLineLength(void) const { return m_LineLength; }
    void SetLineLength(size_t len) { m_LineLength = len; }

    size_t GetIndentLevel(void) const { return m_IndentLevel; }
    void IncIndentLevel(size_t step = 2) { m_IndentLevel += step; }
    // Stops at 0 because the level is unsigned: level 4 with step 2 gives 2, while level 1 with
    // step 2 gives 0 instead of wrapping to a huge indent.
    void DecIndentLevel(size_t step = 2)
    {
        m_IndentLevel = m_IndentLevel > step ? m_IndentLevel - step : 0;
    }
    void SetBackLimit(size_t limit) { m_BackLimit = limit; }
    void SetUseIndentation(bool set) { m_UseIndentation = set; }
    bool GetUseIndentation(void) const { return m_UseIndentation; }
    void SetUseEol(bool set) { m_UseEol = set; }
    bool GetUseEol(void) const { return m_UseEol; }

    void FlushBuffer(bool fullBuffer = true);
    void Flush(void);
    void Close(void);

    // Claims `count` bytes and returns where they start. The caller must fill all of them, as they
    // already count as output, and must update the line length itself.
    char* Skip(size_t count)
    {
        char* pos = Reserve(count);
        m_CurrentPos = pos + count;
        return pos;
    }
    // Ensures room without moving the cursor. DoReserve's result replaces the old position, so
    // pointers obtained before a call must not be used after it.
    char* Reserve(size_t count)
    {
        char* pos = m_CurrentPos;
        if (size_t(m_BufferEnd - pos) < count) {
            pos = DoReserve(count);
        }
        return pos;
    }
    // A '\n' sent this way counts as one more column and leaves m_Line alone; PutEol is the method
    // that keeps both counts right.
    void PutChar(char c)
    {
        *Skip(1) = c;
        ++m_LineLength;
    }
    // Can take back only a character still in the buffer; with an empty buffer or a different last
    // character it does nothing.
    void BackChar(char c)
    {
        if (m_CurrentPos > m_Buffer  &&  m_CurrentPos[-1] == c) {
            --m_CurrentPos;
        }
    }
    void PutString(const char* str, size_t length)
    {
        // A text of 1023 bytes is copied into the buffer, one of 1024 goes to Write.
        if (length < 1024) {
            memcpy(Skip(length), str, length);
            m_LineLength += length;
        } else {
            Write(str, length);
        }
    }
    void PutString(const char* str) { PutString(str, strlen(str)); }
    void PutString(const std::string& str) { PutString(str.data(), str.size()); }
    void PutIndent(void)
    {
        if (m_UseIndentation) {
            size_t n = m_IndentLevel;
            memset(Skip(n), ' ', n);
            // Assigned rather than added, so this belongs at the start of a line.
            m_LineLength = n;
        }
    }
    void PutEol(bool indent = true)
    {
        // With line ends switched off, the line count and the indentation are skipped too.
        if (!m_UseEol) {
            return;
        }
        PutChar('\n');
        ++m_Line;
        // Must follow PutChar, which has just counted the '\n' as a column, and precede PutIndent,
        // which sets the length to the indent.
        m_LineLength = 0;
        if (indent) {
            PutIndent();
        }
    }
    void PutEolAtWordEnd(size_t lineLength);

    void PutInt4(std::int32_t v);
    void PutUint4(std::uint32_t v);
    void PutInt8(std::int64_t v);
    void PutUint8(std::uint64_t v);

    void Write(const char* data, size_t dataLength);
    void Write(CByteSourceReader& reader);

    char* DoReserve(size_t count = 0);

private:
    COStreamBuffer(const COStreamBuffer&) = delete;
    COStreamBuffer& operator=(const COStreamBuffer&) = delete;

    // Held by reference, so the stream must stay alive while the buffer uses it.
    CVornOstream&        m_Output;
    bool                 m_DeleteOutput;
    const char*          m_Error;
    size_t               m_IndentLevel;
    std::int64_t         m_BufferPos;
    char*                m_Buffer;
    char*                m_CurrentPos;
    char*                m_BufferEnd;
    size_t               m_Line;
    size_t               m_LineLength;
    size_t               m_BackLimit;
    bool                 m_UseIndentation;
    bool                 m_UseEol;
    CConstRef<ICanceled> m_CanceledCallback;
};

} // namespace vorn

#endif // UTIL___STRBUFFER__HPP
