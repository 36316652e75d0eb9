// Residue conversion between codings, a byte at a time through the
// constant tables.  Packed output always starts at the first destination
// byte with the first residue in the top bits; the bits after the last
// residue are zero and no byte past the last one is written.

#include "sequtil_convert_imp.hpp"
#include "sequtil_bits.hpp"
#include "sequtil_tables.hpp"

#include <util/sequtil/sequtil_expt.hpp>

#include <cstring>

namespace vorn {

using namespace sequtil;

namespace {

typedef CSeqUtil C;

// Plain char may be signed, and a byte such as 0xFF has to index a table as 255, not as -1.
inline const Uint1* s_Bytes(const char* p) { return reinterpret_cast<const Uint1*>(p); }

/// Unpacks residues pos .. pos + length - 1 through a per-byte table: the
/// partial first byte residue by residue, then whole bytes, then the rest.
template <int N>
void s_Unpack(const Uint1* src, TSeqPos pos, TSeqPos length, const TMultiTable<N>& table,
              char* dst)
{
    SIZE_TYPE i = pos;
    // The sum is formed in SIZE_TYPE so that it is not limited to the range of TSeqPos. With N =
    // 4, pos 3 and length 6 it is 9: residue 3 goes alone, 4 to 7 as one whole byte, and 8 alone.
    const SIZE_TYPE end = SIZE_TYPE(pos) + length;
    // The test against end matters when the range stops inside its first byte, as with pos 1 and
    // length 1.
    for (; i < end && i % N != 0; ++i) {
        *dst++ = char(table[src[i / N]][i % N]);
    }
    for (; i + N <= end; i += N) {
        // Copies a whole table row, so a row has to be N adjacent one-byte entries, in residue
        // order.
        std::memcpy(dst, table[src[i / N]].data(), N);
        dst += N;
    }
    for (; i < end; ++i) {
        *dst++ = char(table[src[i / N]][i % N]);
    }
}

void s_Map(const Uint1* src, TSeqPos pos, TSeqPos length, const TByteTable& table, char* dst)
{
    // One residue fills one byte here, so pos is also the byte offset.
    src += pos;
    for (TSeqPos k = 0; k < length; ++k) {
        dst[k] = char(table[src[k]]);
    }
}

/// One byte a residue through table into N residues a byte.
template <int N>
void s_MapPack(const Uint1* src, TSeqPos pos, TSeqPos length, const TByteTable& table,
               char* dst)
{
    src += pos;
    // PackUnits() shifts the values without masking them, so the entries of table must fit in 8 /
    // N bits; a larger one would spill into the residue before it.
    PackUnits<N>(length, [&](SIZE_TYPE k) { return table[src[k]]; }, dst);
}

/// The output byte of N whole residues; written out, as the compiler keeps
/// a loop here and runs at half the speed.
inline unsigned s_Placed(const TMultiTable<2>& t, const Uint1* s)
{
    // The second index is the place within the output byte, and each column holds its values
    // already shifted there, so the parts can be combined without further shifts.
    return t[s[0]][0] | t[s[1]][1];
}

inline unsigned s_Placed(const TMultiTable<4>& t, const Uint1* s)
{
    return t[s[0]][0] | t[s[1]][1] | t[s[2]][2] | t[s[3]][3];
}

/// One byte a residue into N residues a byte through a table whose entries
/// are already shifted to their place: an output byte is the OR of N.
template <int N>
void s_PlacePack(const Uint1* src, TSeqPos pos, TSeqPos length, const TMultiTable<N>& table,
                 char* dst)
{
    src += pos;
    const SIZE_TYPE whole = length / N;
    for (SIZE_TYPE k = 0; k < whole; ++k) {
        dst[k] = char(s_Placed(table, src + N * k));
    }
    // With N = 4 and length 10, two whole bytes are written and the last 2 residues go to the top
    // half of a third. Only rest source bytes are read, which is why s_Placed() cannot be used for
    // it.
    const int rest = int(length % N);
    if (rest != 0) {
        const Uint1* s = src + N * whole;
        unsigned b = 0;
        for (int j = 0; j < rest; ++j) {
            b |= table[s[j]][j];
        }
        dst[whole] = char(b);
    }
}

/// Packed residues (NIn a byte) through a per-value table into NOut a byte.
template <int NIn, int NOut, class Table>
void s_Repack(const Uint1* src, TSeqPos pos, TSeqPos length, const Table& table, char* dst)
{
    // Source and destination may be out of step: residue pos + k is extracted from wherever it
    // lies and placed as number k, so the output is realigned to its first byte.
    PackUnits<NOut>(length, [&](SIZE_TYPE k) { return table[GetUnit<NIn>(src, pos + k)]; }, dst);
}

/// 4-bit residues to 2-bit ones, whole output bytes through the two-place
/// tables of the source's parity, the short rest residue by residue.
void s_4naTo2na(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst)
{
    const SIZE_TYPE whole = length / 4;
    const Uint1* p = src + pos / 2;
    // Four 4-bit residues fill two source bytes, hence the step of 2. From an odd pos they spread
    // over three: with pos 3 they are the low half of byte 1, all of byte 2 and the high half of
    // byte 3. That takes the three-column table, and neighbouring steps share a source byte.
    if (pos % 2 == 0) {
        const TMultiTable<2>& t = C4naTo2na::scm_Table0;
        for (SIZE_TYPE k = 0; k < whole; ++k, p += 2) {
            dst[k] = char(t[p[0]][0] | t[p[1]][1]);
        }
    } else {
        const TMultiTable<3>& t = C4naTo2na::scm_Table1;
        for (SIZE_TYPE k = 0; k < whole; ++k, p += 2) {
            dst[k] = char(t[p[0]][0] | t[p[1]][1] | t[p[2]][2]);
        }
    }
    const TSeqPos done = TSeqPos(whole * 4);
    // Going residue by residue keeps the short rest from reading source bytes beyond its last
    // residue, as a full table step could.
    if (done < length) {
        s_Repack<2, 4>(src, pos + done, length - done, C4naTo2na::scm_Table, dst + whole);
    }
}

/// 2-bit residues to 4-bit ones, a pair of residues (one output byte) at
/// a time through the table of the source's parity.
void s_2naTo4na(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst)
{
    const SIZE_TYPE pairs = length / 2;
    SIZE_TYPE r = pos / 2;   // the pair of residues 2r (or 2r + 1) and on
    if (pos % 2 == 0) {
        const TMultiTable<2>& t = C2naTo4na::scm_Table0;
        for (SIZE_TYPE k = 0; k < pairs; ++k, ++r) {
            // A source byte holds two pairs: r >> 1 picks the byte and r & 1 the half. With pos 6,
            // r starts at 3, the second half of byte 1.
            dst[k] = char(t[src[r >> 1]][r & 1]);
        }
        if (length % 2 != 0) {
            // The table gives a full pair, so the mask drops the residue after the end of the
            // range and leaves the low half zero.
            dst[pairs] = char(t[src[r >> 1]][r & 1] & 0xF0);
        }
    } else {
        const TMultiTable<3>& t = C2naTo4na::scm_Table1;
        for (SIZE_TYPE k = 0; k < pairs; ++k, ++r) {
            const Uint1* b = src + (r >> 1);
            // From an odd pos, a pair with even r lies in the middle of one byte, while one with
            // odd r straddles two: with pos 3 it is the last residue of byte 0 and the first of
            // byte 1. b[1] is read only in the straddling case, so a range ending inside b[0] does
            // not touch the next byte.
            dst[k] = char((r & 1) == 0 ? t[b[0]][0] : t[b[0]][1] | t[b[1]][2]);
        }
        if (length % 2 != 0) {
            // Looked up by value and moved to the high half, because a pair lookup might need a
            // source byte past the range.
            dst[pairs] = char(C2naTo4na::scm_Table[GetUnit<4>(src, pos + length - 1)] << 4);
        }
    }
}

// Stands in for a table in s_Repack() when residues are to be moved but not changed.
struct SIdentity {
    unsigned operator[](unsigned v) const { return v; }
};

// Both codings carry the same values one to a byte, so s_FromProtein() copies between them and
// shares their tables.
bool s_IsStdaa(C::TCoding c)
{
    return c == C::e_Vornstdaa || c == C::e_Vorn8aa;
}

[[noreturn]] void s_Unknown(void)
{
    VORN_THROW(CSeqUtilException, eInvalidCoding, "Unknown conversion.");
}

// One function per source coding picks the routine by the shape of the target: a byte map for one
// residue a byte, a packing loop otherwise. The source coding itself is not a case, since
// Convert() sends equal codings to Subseq(); any target not listed throws.
void s_FromIupacna(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst, C::TCoding to)
{
    switch (to) {
    case C::e_Vorn2na:
        s_PlacePack<4>(src, pos, length, CIupacnaTo2na::scm_Table, dst);
        break;
    case C::e_Vorn2na_expand: s_Map(src, pos, length, CIupacnaTo2naExpand::scm_Table, dst); break;
    case C::e_Vorn4na:
        s_PlacePack<2>(src, pos, length, CIupacnaTo4na::scm_Table, dst);
        break;
    case C::e_Vorn4na_expand:
    case C::e_Vorn8na:        s_Map(src, pos, length, CIupacnaTo8na::scm_Table, dst); break;
    default:                  s_Unknown();
    }
}

// Packed sources are expanded with s_Unpack<4>, where pos may fall inside a byte; only the packed
// target needs its own routine.
void s_From2na(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst, C::TCoding to)
{
    switch (to) {
    case C::e_Iupacna:        s_Unpack<4>(src, pos, length, C2naToIupacna::scm_Table, dst); break;
    case C::e_Vorn2na_expand: s_Unpack<4>(src, pos, length, C2naTo2naExpand::scm_Table, dst); break;
    case C::e_Vorn4na:        s_2naTo4na(src, pos, length, dst); break;
    case C::e_Vorn4na_expand:
    case C::e_Vorn8na:        s_Unpack<4>(src, pos, length, C2naTo8na::scm_Table, dst); break;
    default:                  s_Unknown();
    }
}

void s_From2naExpand(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst, C::TCoding to)
{
    switch (to) {
    case C::e_Iupacna: s_Map(src, pos, length, C2naExpandToIupacna::scm_Table, dst); break;
    // These two tables hold plain values, not shifted ones, so s_MapPack() does the placing; using
    // s_PlacePack() here would need tables of another layout.
    case C::e_Vorn2na: s_MapPack<4>(src, pos, length, C2naExpandTo2na::scm_Table, dst); break;
    case C::e_Vorn4na: s_MapPack<2>(src, pos, length, C2naExpandTo4na::scm_Table, dst); break;
    case C::e_Vorn4na_expand:
    case C::e_Vorn8na: s_Map(src, pos, length, C2naExpandTo8na::scm_Table, dst); break;
    default:           s_Unknown();
    }
}

void s_From4na(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst, C::TCoding to)
{
    switch (to) {
    case C::e_Iupacna:        s_Unpack<2>(src, pos, length, C4naToIupacna::scm_Table, dst); break;
    case C::e_Vorn2na:        s_4naTo2na(src, pos, length, dst); break;
    case C::e_Vorn2na_expand: s_Unpack<2>(src, pos, length, C4naTo2naExpand::scm_Table, dst); break;
    case C::e_Vorn4na_expand:
    case C::e_Vorn8na:        s_Unpack<2>(src, pos, length, C4naTo8na::scm_Table, dst); break;
    default:                  s_Unknown();
    }
}

void s_From8na(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst, C::TCoding to)
{
    switch (to) {
    case C::e_Iupacna:        s_Map(src, pos, length, C8naToIupacna::scm_Table, dst); break;
    case C::e_Vorn2na:        s_PlacePack<4>(src, pos, length, C8naTo2na::scm_Table, dst); break;
    case C::e_Vorn2na_expand: s_Map(src, pos, length, C8naTo2naExpand::scm_Table, dst); break;
    case C::e_Vorn4na:        s_MapPack<2>(src, pos, length, C8naTo4na::scm_Table, dst); break;
    case C::e_Vorn4na_expand:
    // The two codings differ in name only here, so crossing between them is a copy.
    case C::e_Vorn8na:        std::memcpy(dst, src + pos, length); break;
    default:                  s_Unknown();
    }
}

// Picks a table by the pair of codings. A pointer left null means there is no such conversion, as
// for a nucleotide target, and ends in the throw below before dst is written.
void s_FromProtein(const Uint1* src, C::TCoding from, TSeqPos pos, TSeqPos length, char* dst,
                   C::TCoding to)
{
    const TByteTable* table = nullptr;
    if (from == C::e_Iupacaa) {
        table = to == C::e_Vorneaa  ? &CToUpper::scm_Table
              : s_IsStdaa(to)       ? &CIupacaaToStdaa::scm_Table : nullptr;
    } else if (from == C::e_Vorneaa) {
        table = to == C::e_Iupacaa  ? &CEaaToIupacaa::scm_Table
              : s_IsStdaa(to)       ? &CEaaToStdaa::scm_Table : nullptr;
    } else if (s_IsStdaa(from)) {
        if (s_IsStdaa(to)) {
            std::memcpy(dst, src + pos, length);
            return;
        }
        table = to == C::e_Iupacaa  ? &CStdaaToIupacaa::scm_Table
              : to == C::e_Vorneaa  ? &CStdaaToEaa::scm_Table : nullptr;
    }
    if (table == nullptr) {
        s_Unknown();
    }
    s_Map(src, pos, length, *table, dst);
}

} // namespace

SIZE_TYPE CSeqConvert_imp::Convert(const char* src, TCoding src_coding, TSeqPos pos,
                                   TSeqPos length, char* dst, TCoding dst_coding)
{
    // Returns ahead of the checks on the codings, so an impossible pair with length 0 gives 0
    // instead of throwing.
    if (length == 0) {
        return 0;
    }
    if (src_coding == dst_coding) {
        return Subseq(src, src_coding, pos, length, dst);
    }
    const Uint1* in = s_Bytes(src);
    switch (src_coding) {
    case C::e_Iupacna:        s_FromIupacna(in, pos, length, dst, dst_coding); break;
    case C::e_Vorn2na:        s_From2na(in, pos, length, dst, dst_coding); break;
    case C::e_Vorn2na_expand: s_From2naExpand(in, pos, length, dst, dst_coding); break;
    case C::e_Vorn4na:        s_From4na(in, pos, length, dst, dst_coding); break;
    case C::e_Vorn4na_expand:
    case C::e_Vorn8na:        s_From8na(in, pos, length, dst, dst_coding); break;
    case C::e_Iupacaa:
    case C::e_Vorneaa:
    case C::e_Vorn8aa:
    case C::e_Vornstdaa:      s_FromProtein(in, src_coding, pos, length, dst, dst_coding); break;
    default:                  s_Unknown();
    }
    return length;
}

SIZE_TYPE CSeqConvert_imp::Subseq(const char* src, TCoding coding, TSeqPos pos,
                                  TSeqPos length, char* dst)
{
    if (length == 0) {
        return 0;
    }
    const Uint1* in = s_Bytes(src);
    switch (coding) {
    case C::e_Iupacna:
        // Letter codings pass through a table even though the coding does not change, so the
        // result need not equal the source bytes; a plain copy would skip that step.
        s_Map(in, pos, length, CIupacnaToIupacna::scm_Table, dst);
        break;
    case C::e_Vorn2na:
        // A byte copy would keep the offset of pos within its byte. With pos 1 and length 3,
        // residues 1 to 3 must move up to the top six bits of dst[0], with the last two bits zero.
        s_Repack<4, 4>(in, pos, length, SIdentity(), dst);
        break;
    case C::e_Vorn4na:
        s_Repack<2, 2>(in, pos, length, SIdentity(), dst);
        break;
    case C::e_Iupacaa:
    case C::e_Vorneaa:
        s_Map(in, pos, length, CToUpper::scm_Table, dst);
        break;
    default:
        std::memcpy(dst, in + pos, length);
        break;
    }
    return length;
}

// Tells whether a residue from 0 to length - 1 needs more than the four-residues-a-byte coding can
// express. In the tables a zero entry marks an ambiguous byte. Codings without a case here report
// false, and Pack() then leaves it to Convert() to accept or refuse them.
bool CSeqConvert_imp::x_HasAmbig(const char* src, TCoding coding, TSeqPos length)
{
    if (length == 0) {
        return false;
    }
    const Uint1* in = s_Bytes(src);
    const TByteTable* table = nullptr;
    SIZE_TYPE bytes = length;
    switch (coding) {
    case C::e_Iupacna:
        table = &CIupacnaAmbig::scm_Table;
        break;
    case C::e_Vorn4na:
        table = &CVorn4naAmbig::scm_Table;
        bytes = length / 2;
        // The pair table judges both halves of a byte, so an odd last residue is tested alone by
        // its high half; the low half is not part of the data. Length 5 gives 2 whole bytes and
        // then in[2] >> 4.
        if (length % 2 != 0 && !CVorn8naAmbig::scm_Table[in[bytes] >> 4]) {
            return true;
        }
        break;
    case C::e_Vorn4na_expand:
    case C::e_Vorn8na:
        table = &CVorn8naAmbig::scm_Table;
        break;
    default:
        return false;
    }
    for (SIZE_TYPE i = 0; i < bytes; ++i) {
        if (!(*table)[in[i]]) {
            return true;
        }
    }
    return false;
}

SIZE_TYPE CSeqConvert_imp::Pack(const char* src, TSeqPos length, TCoding src_coding,
                                char* dst, TCoding& dst_coding)
{
    // The whole source may be scanned before anything is written, as one ambiguous residue decides
    // the coding of the entire result. dst_coding is already set if Convert() then throws, which
    // it does for protein sources of nonzero length.
    dst_coding = x_HasAmbig(src, src_coding, length) ? C::e_Vorn4na : C::e_Vorn2na;
    return Convert(src, src_coding, 0, length, dst, dst_coding);
}

} // namespace vorn
