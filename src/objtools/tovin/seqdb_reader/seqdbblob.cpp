// Blob encodings: big-endian fixed-width integers, the sign-and-magnitude
// variable-length integer, framed strings and '#' padding.

#include <objtools/tovin/seqdb_reader/seqdbblob.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <cstring>
#include <limits>

namespace vorn {

CTovinDbBlob::CTovinDbBlob(int size) : m_Owner(true), m_ReadOffset(0), m_WriteOffset(0)
{
    if (size)
        m_DataHere.reserve(static_cast<size_t>(size));
}

CTovinDbBlob::CTovinDbBlob(CTempString data, bool copy)
    : m_Owner(copy), m_ReadOffset(0), m_WriteOffset(0)
{
    if (copy)
        m_DataHere.assign(data.data(), data.data() + data.size());
    else
        m_DataRef = data;
}

void CTovinDbBlob::Clear(void)
{
    m_Owner = true;
    m_ReadOffset = m_WriteOffset = 0;
    m_DataHere.clear();
    m_DataRef = CTempString();
    m_Lifetime.Reset();
}

void CTovinDbBlob::ReferTo(CTempString data)
{
    m_Owner = false;
    m_DataRef = data;
    m_Lifetime.Reset();
}

void CTovinDbBlob::ReferTo(CTempString data, CRef<CObject> lifetime)
{
    m_Owner = false;
    m_DataRef = data;
    m_Lifetime = lifetime;
}

int CTovinDbBlob::Size(void) const
{
    return static_cast<int>(m_Owner ? m_DataHere.size() : m_DataRef.size());
}

CTempString CTovinDbBlob::Str(void) const
{
    if (!m_Owner)
        return m_DataRef.empty() ? CTempString("", 0) : m_DataRef;
    return m_DataHere.empty() ? CTempString("", 0)
                              : CTempString(m_DataHere.data(), m_DataHere.size());
}

// ---- reading ----------------------------------------------------------------

const char* CTovinDbBlob::x_ReadRaw(int size, int* offset) const
{
    const int begin = *offset;
    const Int8 end = Int8(begin) + size;
    if (begin < 0 || size < 0 || end > std::numeric_limits<int>::max() || end > Size())
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "CTovinDbBlob::x_ReadRaw: hit end of data");
    *offset = static_cast<int>(end);
    return Str().data() + begin;
}

int CTovinDbBlob::VarIntSize(Int8 value)
{
    std::uint64_t m = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    int bytes = 1;
    for (m >>= 6; m; m >>= 7)
        ++bytes;
    return bytes;
}

Int8 CTovinDbBlob::x_ReadVarInt(int* offset) const
{
    const CTempString data = Str();
    std::uint64_t value = 0;
    for (Int8 i = *offset; i >= 0 && i < Int8(data.size()); ++i) {
        const unsigned char ch = static_cast<unsigned char>(data[static_cast<size_t>(i)]);
        if (ch & 0x80) {
            value = (value << 7) | (ch & 0x7F);
            continue;
        }
        value = (value << 6) | (ch & 0x3F);
        *offset = static_cast<int>(i + 1);
        return (ch & 0x40) ? Int8(0 - value) : Int8(value);
    }
    SeqDB_ThrowException(CSeqDBException::eFileErr,
                         "CTovinDbBlob::ReadVarInt: eof while reading integer.");
}

Int8 CTovinDbBlob::x_ReadIntFixed(int size, int* offset) const
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(x_ReadRaw(size, offset));
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    // Sign-extend from the width read.
    const int shift = 64 - 8 * size;
    return static_cast<Int8>(v << shift) >> shift;
}

CTempString CTovinDbBlob::x_ReadString(EStringFormat fmt, int* offset) const
{
    int size = 0;
    switch (fmt) {
    case eStringLength4:
        size = static_cast<int>(x_ReadIntFixed(4, offset));
        break;
    case eStringLengthVar:
        size = static_cast<int>(x_ReadVarInt(offset));
        break;
    case eStringNulTerminated: {
        const CTempString data = Str();
        const int begin = *offset;
        const void* nul =
            begin >= 0 && begin < Size()
                ? memchr(data.data() + begin, 0, data.size() - static_cast<size_t>(begin))
                : nullptr;
        if (!nul)
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "CTovinDbBlob::ReadString: Unterminated string.");
        const int length = static_cast<int>(static_cast<const char*>(nul) - (data.data() + begin));
        *offset = begin + length + 1;
        return CTempString(data.data() + begin, static_cast<size_t>(length));
    }
    default:
        return CTempString();
    }
    const char* p = x_ReadRaw(size, offset);
    return CTempString(p, static_cast<size_t>(size));
}

Int8 CTovinDbBlob::ReadVarInt(void) { return x_ReadVarInt(&m_ReadOffset); }
Int8 CTovinDbBlob::ReadVarInt(int offset) const { return x_ReadVarInt(&offset); }
int  CTovinDbBlob::ReadInt1(void) { return static_cast<int>(x_ReadIntFixed(1, &m_ReadOffset)); }
int  CTovinDbBlob::ReadInt1(int offset) const { return static_cast<int>(x_ReadIntFixed(1, &offset)); }
int  CTovinDbBlob::ReadInt2(void) { return static_cast<int>(x_ReadIntFixed(2, &m_ReadOffset)); }
int  CTovinDbBlob::ReadInt2(int offset) const { return static_cast<int>(x_ReadIntFixed(2, &offset)); }
int  CTovinDbBlob::ReadInt4(void) { return static_cast<int>(x_ReadIntFixed(4, &m_ReadOffset)); }
int  CTovinDbBlob::ReadInt4(int offset) const { return static_cast<int>(x_ReadIntFixed(4, &offset)); }
Int8 CTovinDbBlob::ReadInt8(void) { return x_ReadIntFixed(8, &m_ReadOffset); }
Int8 CTovinDbBlob::ReadInt8(int offset) const { return x_ReadIntFixed(8, &offset); }
const char* CTovinDbBlob::ReadRaw(int size) { return x_ReadRaw(size, &m_ReadOffset); }

CTempString CTovinDbBlob::ReadString(EStringFormat fmt)
{
    return x_ReadString(fmt, &m_ReadOffset);
}

CTempString CTovinDbBlob::ReadString(EStringFormat fmt, int offset) const
{
    return x_ReadString(fmt, &offset);
}

void CTovinDbBlob::SkipPadBytes(int align, EPadding fmt)
{
    if (fmt == ePadHashNul) {
        x_ReadString(eStringNulTerminated, &m_ReadOffset);
        return;
    }
    const int r = align ? m_ReadOffset % align : 0;
    if (r == 0) {
        x_ReadRaw(0, &m_ReadOffset);
        return;
    }
    const int n = align - r;
    const char* tmp = x_ReadRaw(n, &m_ReadOffset);
    for (int i = 0; i < n; ++i)
        if (tmp[i] != '#')
            SeqDB_FileIntegrityAssert(__FILE__, __LINE__, "tmp[i] == '#'");
}

// ---- writing ----------------------------------------------------------------

void CTovinDbBlob::x_Copy(int need)
{
    const CTempString ref = m_DataRef;
    std::vector<char> copy;
    copy.reserve(std::max<size_t>(static_cast<size_t>(need), ref.size()));
    copy.assign(ref.data(), ref.data() + ref.size());
    m_DataHere.swap(copy);
    m_DataRef = CTempString();
    m_Lifetime.Reset();
    m_Owner = true;
}

void CTovinDbBlob::x_Reserve(int need)
{
    if (!m_Owner) {
        x_Copy(need);
        return;
    }
    if (m_DataHere.capacity() < static_cast<size_t>(need)) {
        size_t cap = 64;
        while (cap < static_cast<size_t>(need))
            cap *= 2;
        m_DataHere.reserve(cap);
    }
}

void CTovinDbBlob::x_WriteRaw(const char* data, int size, int* offset)
{
    const int at = *offset;
    x_Reserve(at + size);
    const int have = static_cast<int>(m_DataHere.size());
    if (at > have)
        m_DataHere.resize(static_cast<size_t>(at), '\0');
    const int overwrite = std::min(size, std::max(have - at, 0));
    if (overwrite > 0)
        memcpy(m_DataHere.data() + at, data, static_cast<size_t>(overwrite));
    m_DataHere.insert(m_DataHere.end(), data + overwrite, data + size);
    *offset = at + size;
}

int CTovinDbBlob::x_WriteVarInt(Int8 value, int* offset)
{
    std::uint64_t m = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    char bytes[16];
    int n = 0;
    bytes[15 - n++] = static_cast<char>((m & 0x3F) | (value < 0 ? 0x40 : 0));
    for (m >>= 6; m; m >>= 7)
        bytes[15 - n++] = static_cast<char>(0x80 | (m & 0x7F));
    x_WriteRaw(bytes + 16 - n, n, offset);
    return *offset;
}

void CTovinDbBlob::x_WriteIntFixed(Int8 value, int size, bool little_endian, int* offset)
{
    char bytes[8];
    for (int i = 0; i < size; ++i) {
        const char b = static_cast<char>((std::uint64_t(value) >> (8 * i)) & 0xFF);
        bytes[little_endian ? i : size - 1 - i] = b;
    }
    x_WriteRaw(bytes, size, offset);
}

int CTovinDbBlob::x_WriteString(CTempString str, EStringFormat fmt, int* offset)
{
    const int start = *offset;
    if (fmt == eStringLength4)
        x_WriteIntFixed(static_cast<Int8>(str.size()), 4, false, offset);
    else if (fmt == eStringLengthVar)
        x_WriteVarInt(static_cast<Int8>(str.size()), offset);
    x_WriteRaw(str.data(), static_cast<int>(str.size()), offset);
    if (fmt == eStringNulTerminated)
        x_WriteRaw("", 1, offset);
    return *offset - start;
}

int CTovinDbBlob::WriteVarInt(Int8 value) { return x_WriteVarInt(value, &m_WriteOffset); }

int CTovinDbBlob::WriteVarInt(Int8 value, int offset)
{
    // The offset after the integer, like the cursor form.
    return x_WriteVarInt(value, &offset);
}

void CTovinDbBlob::WriteInt1(int x) { x_WriteIntFixed(x, 1, false, &m_WriteOffset); }
void CTovinDbBlob::WriteInt1(int x, int offset) { x_WriteIntFixed(x, 1, false, &offset); }
void CTovinDbBlob::WriteInt2(int x) { x_WriteIntFixed(x, 2, false, &m_WriteOffset); }
void CTovinDbBlob::WriteInt2(int x, int offset) { x_WriteIntFixed(x, 2, false, &offset); }
void CTovinDbBlob::WriteInt4(int x) { x_WriteIntFixed(x, 4, false, &m_WriteOffset); }
void CTovinDbBlob::WriteInt4(int x, int offset) { x_WriteIntFixed(x, 4, false, &offset); }
void CTovinDbBlob::WriteInt8(Int8 x) { x_WriteIntFixed(x, 8, false, &m_WriteOffset); }
void CTovinDbBlob::WriteInt8(Int8 x, int offset) { x_WriteIntFixed(x, 8, false, &offset); }
void CTovinDbBlob::WriteInt1_LE(int x) { x_WriteIntFixed(x, 1, true, &m_WriteOffset); }
void CTovinDbBlob::WriteInt1_LE(int x, int offset) { x_WriteIntFixed(x, 1, true, &offset); }
void CTovinDbBlob::WriteInt2_LE(int x) { x_WriteIntFixed(x, 2, true, &m_WriteOffset); }
void CTovinDbBlob::WriteInt2_LE(int x, int offset) { x_WriteIntFixed(x, 2, true, &offset); }
void CTovinDbBlob::WriteInt4_LE(int x) { x_WriteIntFixed(x, 4, true, &m_WriteOffset); }
void CTovinDbBlob::WriteInt4_LE(int x, int offset) { x_WriteIntFixed(x, 4, true, &offset); }
void CTovinDbBlob::WriteInt8_LE(Int8 x) { x_WriteIntFixed(x, 8, true, &m_WriteOffset); }
void CTovinDbBlob::WriteInt8_LE(Int8 x, int offset) { x_WriteIntFixed(x, 8, true, &offset); }

int CTovinDbBlob::WriteString(CTempString str, EStringFormat fmt)
{
    return x_WriteString(str, fmt, &m_WriteOffset);
}

int CTovinDbBlob::WriteString(CTempString str, EStringFormat fmt, int offset)
{
    return x_WriteString(str, fmt, &offset);
}

void CTovinDbBlob::WriteRaw(const char* data, int size) { x_WriteRaw(data, size, &m_WriteOffset); }

void CTovinDbBlob::WriteRaw(const char* data, int size, int offset)
{
    x_WriteRaw(data, size, &offset);
}

void CTovinDbBlob::WritePadBytes(int align, EPadding fmt)
{
    if (fmt == ePadHashNul) {
        const int k = align ? align - m_WriteOffset % align : 1;
        for (int i = 0; i < k - 1; ++i)
            x_WriteRaw("#", 1, &m_WriteOffset);
        x_WriteRaw("", 1, &m_WriteOffset);
        return;
    }
    const int r = align ? m_WriteOffset % align : 0;
    for (int i = 0; r && i < align - r; ++i)
        x_WriteRaw("#", 1, &m_WriteOffset);
}

}  // namespace vorn
