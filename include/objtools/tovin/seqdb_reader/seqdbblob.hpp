/*
 * Stores and fetches integers, strings and padding at byte positions in one block of data. Integer
 * and string access comes in two forms: one works at the blob's own cursor, the other at an offset
 * the caller gives. The private workers take the position by pointer, so one routine can serve
 * both forms. Callers name the width or format on each call, so items must be read back in the
 * order and formats in which they were written.
 */
#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBBLOB__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBBLOB__HPP

// A byte buffer with read and write cursors and the record encodings of
// column and mask files.  It owns its bytes or refers to bytes elsewhere
// (a mapped file, kept alive by an optional lifetime object); the first
// write copies referred bytes.

#include <corelib/tempstr.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>

#include <vector>

namespace vorn {

class CTovinDbBlob : public CObject
{
public:
    enum EStringFormat {
        eStringRaw           = 0,
        eStringNulTerminated = 1,
        eStringLength4       = 2,
        eStringLengthVar     = 3
    };
    enum EPadding {
        ePadHash    = 0,
        ePadHashNul = 1
    };

    explicit CTovinDbBlob(int size = 0);
    // With `copy` false the blob only refers to `data`, so the caller must keep those bytes in
    // place while it does.
    CTovinDbBlob(CTempString data, bool copy);
    ~CTovinDbBlob(void) override {}

    void Clear(void);
    // Takes no lifetime object, so keeping the bytes alive is up to the caller; the overload below
    // holds a reference for that.
    void ReferTo(CTempString data);
    void ReferTo(CTempString data, CRef<CObject> lifetime);

    int         Size(void) const;
    CTempString Str(void) const;

    // Accepts any offset unchecked; a position outside the data is refused only when x_ReadRaw is
    // asked for bytes there.
    void SeekRead(int offset) { m_ReadOffset = offset; }
    void SeekWrite(int offset) { m_WriteOffset = offset; }
    int  GetReadOffset(void) const { return m_ReadOffset; }
    int  GetWriteOffset(void) const { return m_WriteOffset; }

    static int VarIntSize(Int8 value);

    Int8 ReadVarInt(void);
    // Const, so reading at a given offset leaves the read cursor where it was.
    Int8 ReadVarInt(int offset) const;
    int  ReadInt1(void);
    int  ReadInt1(int offset) const;
    int  ReadInt2(void);
    int  ReadInt2(int offset) const;
    int  ReadInt4(void);
    int  ReadInt4(int offset) const;
    Int8 ReadInt8(void);
    Int8 ReadInt8(int offset) const;
    const char* ReadRaw(int size);
    // The result is a view, not a copy: a later write that reallocates the buffer can leave it
    // dangling.
    CTempString ReadString(EStringFormat fmt);
    CTempString ReadString(EStringFormat fmt, int offset) const;
    // `align` and `fmt` must match those given to WritePadBytes.
    void SkipPadBytes(int align, EPadding fmt);

    int  WriteVarInt(Int8 value);
    int  WriteVarInt(Int8 value, int offset);
    void WriteInt1(int x);
    void WriteInt1(int x, int offset);
    void WriteInt2(int x);
    void WriteInt2(int x, int offset);
    void WriteInt4(int x);
    void WriteInt4(int x, int offset);
    void WriteInt8(Int8 x);
    void WriteInt8(Int8 x, int offset);
    // The _LE writers put the low byte first: 258 in 4 bytes is 02 01 00 00, against 00 00 01 02
    // from WriteInt4. The class has no matching _LE readers.
    void WriteInt1_LE(int x);
    void WriteInt1_LE(int x, int offset);
    void WriteInt2_LE(int x);
    void WriteInt2_LE(int x, int offset);
    void WriteInt4_LE(int x);
    void WriteInt4_LE(int x, int offset);
    void WriteInt8_LE(Int8 x);
    void WriteInt8_LE(Int8 x, int offset);
    int  WriteString(CTempString str, EStringFormat fmt);
    int  WriteString(CTempString str, EStringFormat fmt, int offset);
    void WriteRaw(const char* data, int size);
    void WriteRaw(const char* data, int size, int offset);
    void WritePadBytes(int align, EPadding fmt);

private:
    /// The `size` bytes at `*offset`, moving `*offset` past them; raises
    /// when they are not all inside the data.
    const char* x_ReadRaw(int size, int* offset) const;
    Int8        x_ReadVarInt(int* offset) const;
    Int8        x_ReadIntFixed(int size, int* offset) const;
    CTempString x_ReadString(EStringFormat fmt, int* offset) const;
    int         x_WriteVarInt(Int8 value, int* offset);
    void        x_WriteIntFixed(Int8 value, int size, bool little_endian, int* offset);
    int         x_WriteString(CTempString str, EStringFormat fmt, int* offset);
    void        x_WriteRaw(const char* data, int size, int* offset);
    void        x_Reserve(int need);
    void        x_Copy(int need);

    // Tells which holder has the data: m_DataHere when true, m_DataRef when false.
    bool              m_Owner;
    int               m_ReadOffset;
    int               m_WriteOffset;
    std::vector<char> m_DataHere;
    CTempString       m_DataRef;
    CRef<CObject>     m_Lifetime;
};

}  // namespace vorn

#endif
