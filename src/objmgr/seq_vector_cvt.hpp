/*
 * Reads residues whose first one sits in the highest bits of a byte and writes them one per byte.
 * The 4-bit and 2-bit copies without a table reuse the table loops with sm_TrivialTable, so each
 * width has one forward and one reverse loop to maintain. Positions and counts are in residues,
 * not bytes. The templates check no bounds: the caller must make sure that srcPos + count residues
 * are stored and that dst has room for count.
 */
#ifndef OBJMGR_SEQ_VECTOR_CVT__HPP
#define OBJMGR_SEQ_VECTOR_CVT__HPP

// Unpacking stored residues (one, two or four per byte) into one byte per
// residue, forwards or last-first, optionally through a 256-entry table.
// Whole bytes are unpacked in one step; only the edges go residue by
// residue.

#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

template<class DstIter, class SrcCont>
void copy_8bit(DstIter dst, size_t count, const SrcCont& srcCont, size_t srcPos)
{
    const char* src = &srcCont[0] + srcPos;
    for (size_t k = 0; k < count; ++k) {
        *dst++ = src[k];
    }
}

template<class DstIter, class SrcCont>
void copy_8bit_table(DstIter dst, size_t count, const SrcCont& srcCont, size_t srcPos,
                     const unsigned char* table)
{
    // The index is cast to unsigned char below because a byte of 128 or more would be negative
    // where char is signed.
    const char* src = &srcCont[0] + srcPos;
    for (size_t k = 0; k < count; ++k) {
        *dst++ = char(table[(unsigned char) src[k]]);
    }
}

template<class DstIter, class SrcCont>
void copy_8bit_reverse(DstIter dst, size_t count, const SrcCont& srcCont, size_t srcPos)
{
    // Starts one past the last residue, so the loop decrements before it reads.
    const char* src = &srcCont[0] + srcPos + count;
    for (size_t k = 0; k < count; ++k) {
        *dst++ = *--src;
    }
}

template<class DstIter, class SrcCont>
void copy_8bit_table_reverse(DstIter dst, size_t count, const SrcCont& srcCont,
                             size_t srcPos, const unsigned char* table)
{
    const char* src = &srcCont[0] + srcPos + count;
    for (size_t k = 0; k < count; ++k) {
        *dst++ = char(table[(unsigned char) *--src]);
    }
}

// Even positions are in the high half of the byte: 0x5A holds 5 at position 0 and 10 at position
// 1.
inline unsigned s_Get4bit(const char* src, size_t pos)
{
    unsigned char c = (unsigned char) src[pos >> 1];
    return (pos & 1) ? (c & 15) : (c >> 4);
}

// The shift runs 6, 4, 2, 0 over the four positions of a byte: 0x6C holds 1, 2, 3, 0.
inline unsigned s_Get2bit(const char* src, size_t pos)
{
    unsigned char c = (unsigned char) src[pos >> 2];
    return (c >> (6 - 2 * (pos & 3))) & 3;
}

template<class DstIter, class SrcCont>
void copy_4bit_table(DstIter dst, size_t count, const SrcCont& srcCont, size_t srcPos,
                     const unsigned char* table)
{
    const char* src = &srcCont[0];
    size_t pos = srcPos, end = srcPos + count;
    // Single steps up to a byte border. For srcPos 3 and count 6, residue 3 goes alone, then the
    // pairs 4-5 and 6-7, then 8 alone in the last loop.
    for (; pos < end && (pos & 1); ++pos) {
        *dst++ = char(table[s_Get4bit(src, pos)]);
    }
    for (; pos + 2 <= end; pos += 2) {
        unsigned char c = (unsigned char) src[pos >> 1];
        *dst++ = char(table[c >> 4]);
        *dst++ = char(table[c & 15]);
    }
    for (; pos < end; ++pos) {
        *dst++ = char(table[s_Get4bit(src, pos)]);
    }
}

template<class DstIter, class SrcCont>
void copy_4bit(DstIter dst, size_t count, const SrcCont& srcCont, size_t srcPos)
{
    copy_4bit_table(dst, count, srcCont, srcPos, CSeqVectorTypes::sm_TrivialTable);
}

template<class DstIter, class SrcCont>
void copy_4bit_table_reverse(DstIter dst, size_t count, const SrcCont& srcCont,
                             size_t srcPos, const unsigned char* table)
{
    const char* src = &srcCont[0];
    // pos is one past the next residue to read, so an odd pos means that the residue at pos - 1 is
    // the first half of its byte. For srcPos 3 and count 6 the order is 8, then 7-6 and 5-4, then
    // 3.
    size_t pos = srcPos + count;
    for (; pos > srcPos && (pos & 1); --pos) {
        *dst++ = char(table[s_Get4bit(src, pos - 1)]);
    }
    for (; pos >= srcPos + 2; pos -= 2) {
        // The byte that ends at pos, hence the - 1; its low half comes out first.
        unsigned char c = (unsigned char) src[(pos >> 1) - 1];
        *dst++ = char(table[c & 15]);
        *dst++ = char(table[c >> 4]);
    }
    for (; pos > srcPos; --pos) {
        *dst++ = char(table[s_Get4bit(src, pos - 1)]);
    }
}

template<class DstIter, class SrcCont>
void copy_4bit_reverse(DstIter dst, size_t count, const SrcCont& srcCont, size_t srcPos)
{
    copy_4bit_table_reverse(dst, count, srcCont, srcPos,
                            CSeqVectorTypes::sm_TrivialTable);
}

template<class DstIter, class SrcCont>
void copy_2bit_table(DstIter dst, size_t count, const SrcCont& srcCont, size_t srcPos,
                     const unsigned char* table)
{
    const char* src = &srcCont[0];
    size_t pos = srcPos, end = srcPos + count;
    // Same scheme with four to a byte: srcPos 6 and count 7 give 6 and 7 singly, 8 to 11 from one
    // byte, then 12.
    for (; pos < end && (pos & 3); ++pos) {
        *dst++ = char(table[s_Get2bit(src, pos)]);
    }
    for (; pos + 4 <= end; pos += 4) {
        unsigned char c = (unsigned char) src[pos >> 2];
        *dst++ = char(table[c >> 6]);
        *dst++ = char(table[(c >> 4) & 3]);
        *dst++ = char(table[(c >> 2) & 3]);
        *dst++ = char(table[c & 3]);
    }
    for (; pos < end; ++pos) {
        *dst++ = char(table[s_Get2bit(src, pos)]);
    }
}

template<class DstIter, class SrcCont>
void copy_2bit(DstIter dst, size_t count, const SrcCont& srcCont, size_t srcPos)
{
    copy_2bit_table(dst, count, srcCont, srcPos, CSeqVectorTypes::sm_TrivialTable);
}

template<class DstIter, class SrcCont>
void copy_2bit_table_reverse(DstIter dst, size_t count, const SrcCont& srcCont,
                             size_t srcPos, const unsigned char* table)
{
    const char* src = &srcCont[0];
    size_t pos = srcPos + count;
    for (; pos > srcPos && (pos & 3); --pos) {
        *dst++ = char(table[s_Get2bit(src, pos - 1)]);
    }
    // The bound is written as a sum because pos - 4 would wrap for a small pos. For srcPos 6 and
    // count 7, residue 12 goes singly, 11 to 8 come from one byte, and 7 and 6 are left for the
    // last loop.
    for (; pos >= srcPos + 4; pos -= 4) {
        unsigned char c = (unsigned char) src[(pos >> 2) - 1];
        *dst++ = char(table[c & 3]);
        *dst++ = char(table[(c >> 2) & 3]);
        *dst++ = char(table[(c >> 4) & 3]);
        *dst++ = char(table[c >> 6]);
    }
    for (; pos > srcPos; --pos) {
        *dst++ = char(table[s_Get2bit(src, pos - 1)]);
    }
}

template<class DstIter, class SrcCont>
void copy_2bit_reverse(DstIter dst, size_t count, const SrcCont& srcCont, size_t srcPos)
{
    copy_2bit_table_reverse(dst, count, srcCont, srcPos,
                            CSeqVectorTypes::sm_TrivialTable);
}

/// Stored bytes of one-per-byte, 4-bit or 2-bit Seq-data, with the number
/// of residues per byte; null bytes for codings that cannot be read.
struct SStoredResidues
{
    const char* bytes;
    // Counted in bytes; the data has room for size * per_byte residues.
    size_t      size;
    int         per_byte;
};

SStoredResidues GetStoredResidues(const CSeq_data& data);

/// Copies `count` residues from residue `pos` of `data` into `dst`,
/// last-first when `reverse`, through `table` when not null.
void CopyStoredResidues(char* dst, const CSeq_data& data, TSeqPos pos, TSeqPos count,
                        const unsigned char* table, bool reverse);

/// Appends `count` residues of `data` from `pos` to `dst`, one per byte.
void x_AppendAnyTo8(std::string& dst, const CSeq_data& data, TSeqPos pos,
                    TSeqPos count, const unsigned char* table, bool reverse);

} // namespace objects
} // namespace vorn

#endif
