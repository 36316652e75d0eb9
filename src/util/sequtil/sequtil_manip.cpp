// Reverse, complement and reverse complement of residue data.

#include <util/sequtil/sequtil_manip.hpp>
#include <util/sequtil/sequtil_expt.hpp>

#include "sequtil_bits.hpp"
#include "sequtil_convert_imp.hpp"
#include "sequtil_tables.hpp"

#include <algorithm>
#include <vector>

namespace vorn {

using namespace sequtil;

namespace {

typedef CSeqUtil C;

inline const Uint1* s_Bytes(const char* p) { return reinterpret_cast<const Uint1*>(p); }

/// The per-byte complement of a one-byte-per-residue coding, null for none.
const TByteTable* s_ByteComplement(C::TCoding coding)
{
    // A null result covers two cases: the packed codings, which have routines of their own, and
    // codings with no complement, so s_CheckComplement has to tell them apart. The two 4-bit
    // codings can share one table because its entries reverse each half of the byte separately,
    // and a value up to 15 keeps its zero high half.
    switch (coding) {
    case C::e_Iupacna:        return &CIupacnaCmp::scm_Table;
    case C::e_Vorn2na_expand: return &C2naExpandCmp::scm_Table;
    case C::e_Vorn4na_expand:
    case C::e_Vorn8na:        return &C8naCmp::scm_Table;
    default:                  return nullptr;
    }
}

[[noreturn]] void s_NoComplement(void)
{
    VORN_THROW(CSeqUtilException, eInvalidCoding,
               "There is no complement for the specified coding.");
}

/// Checks the coding has a complement before anything is written.
const TByteTable* s_CheckComplement(C::TCoding coding)
{
    const TByteTable* table = s_ByteComplement(coding);
    // Null is a valid answer for the two packed codings, so callers must still branch on the
    // coding before using the table.
    if (table == nullptr && coding != C::e_Vorn2na && coding != C::e_Vorn4na) {
        s_NoComplement();
    }
    return table;
}

/// The copy in reverse order through a table.
void copy_1_to_1_reverse(const Uint1* src, TSeqPos pos, TSeqPos length,
                         const TByteTable* table, char* dst)
{
    // The pointer starts one past the stretch and steps back before each read: pos 2 and length 3
    // read bytes 4, 3, 2. The output must not overlap the source, since early writes would destroy
    // bytes still to be read.
    const Uint1* p = src + pos + length;
    for (TSeqPos k = 0; k < length; ++k) {
        Uint1 b = *--p;
        dst[k] = char(table ? (*table)[b] : b);
    }
}

/// In place: swaps through the table from both ends, then moves the
/// region to the buffer start.
void revcmp(Uint1* buf, TSeqPos pos, TSeqPos length, const TByteTable& table)
{
    // Needs a length of at least 1, because the last byte is found by subtracting one; the callers
    // return early on zero.
    Uint1* first = buf + pos;
    Uint1* last = first + length - 1;
    for (; first < last; ++first, --last) {
        // The complemented first byte is held in t, since the next line overwrites its place.
        Uint1 t = table[*first];
        *first = table[*last];
        *last = t;
    }
    // An odd length leaves a middle byte that has no partner but still needs its complement. With
    // length 5 the swaps cover 0 with 4 and 1 with 3, and byte 2 is handled here.
    if (first == last) {
        *first = table[*first];
    }
    // The ranges may overlap, which a forward copy allows because the destination starts before
    // the source. Bytes past the moved result keep whatever they held.
    if (pos != 0) {
        std::copy(buf + pos, buf + pos + length, buf);
    }
}

/// Packed data (N residues a byte): out residue k is the source residue
/// pos + k, or pos + length - 1 - k when reversed, through cmp.
template <int N, class Cmp>
void s_Packed(const Uint1* src, TSeqPos pos, TSeqPos length, bool reverse, Cmp cmp,
              char* dst)
{
    // The sum is formed in SIZE_TYPE, not in TSeqPos. With pos 3 and length 5 last is 7, so
    // reversed output runs from residue 7 down to 3.
    const SIZE_TYPE last = SIZE_TYPE(pos) + length - 1;
    PackUnits<N>(length, [&](SIZE_TYPE k) {
        return cmp(GetUnit<N>(src, reverse ? last - k : pos + k));
    }, dst);
}

template <bool Cmp>
unsigned s_Flip2na(unsigned v)
{
    // The 2-bit bases are numbered A, C, G, T from 0, so subtracting from 3 pairs A with T and C
    // with G.
    return Cmp ? 3 - v : v;
}

template <bool Cmp>
unsigned s_Flip4na(unsigned v)
{
    // A 4-bit value is a set of bases with A, C, G, T as bits 1, 2, 4, 8, so reversing the bits
    // complements every member at once: R (5, A or G) becomes Y (10, C or T).
    return Cmp ? unsigned(Reverse4Bits(int(v))) : v;
}

/// 2-bit residues backwards: whole output bytes through the tables of the
/// last residue's place, the rest residue by residue.
template <bool Cmp>
void s_2naBackward(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst)
{
    // Output starts at the source's last residue, in byte lb, and walks down. With pos 1 and
    // length 6, last is 6 and lb is 1: the one whole output byte takes residues 6, 5, 4 from byte
    // 1 and residue 3 from byte 0, which leaves residues 2 and 1 for the tail.
    const SIZE_TYPE last = SIZE_TYPE(pos) + length - 1;
    const SIZE_TYPE whole = length / 4;
    const SIZE_TYPE lb = last / 4;
    const TMultiTable<2>& t =
        *(Cmp ? C2naRevCmp::scm_Tables : C2naReverse::scm_Tables)[last % 4];
    // When the stretch ends on a byte boundary each output byte comes from a single source byte.
    // This case must stay separate: the other loop also reads the byte before, which for pos 0 and
    // length 4 would lie in front of the buffer.
    if (last % 4 == 3) {
        for (SIZE_TYPE k = 0; k < whole; ++k) {
            dst[k] = char(t[src[lb - k]][0]);
        }
    } else {
        for (SIZE_TYPE k = 0; k < whole; ++k) {
            dst[k] = char(t[src[lb - k]][0] | t[src[lb - k - 1]][1]);
        }
    }
    // Going backwards, the residues left over are the first ones of the source stretch, so the
    // tail starts at pos itself.
    const TSeqPos rest = TSeqPos(length - whole * 4);
    if (rest != 0) {
        s_Packed<4>(src, pos, rest, true, s_Flip2na<Cmp>, dst + whole);
    }
}

/// 2-bit residues complemented in order: whole output bytes a source byte
/// at a time, the rest residue by residue.
void s_2naComplement(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst)
{
    const SIZE_TYPE whole = length / 4;
    const Uint1* p = src + pos / 4;
    // On a byte boundary, inverting all bits turns each 2-bit value v into 3 - v, four residues at
    // once: 0x1B becomes 0xE4.
    if (pos % 4 == 0) {
        for (SIZE_TYPE k = 0; k < whole; ++k) {
            dst[k] = char(~p[k]);
        }
    } else {
        // Each output byte straddles two source bytes; with pos % 4 equal to 1 it takes three
        // residues from p[k] and one from p[k + 1]. Entry 0 of the table list is null, so this
        // branch must not run for an aligned start.
        const TMultiTable<2>& t = *C2naCmp::scm_Tables[pos % 4];
        for (SIZE_TYPE k = 0; k < whole; ++k) {
            dst[k] = char(t[p[k]][0] | t[p[k + 1]][1]);
        }
    }
    // Order is kept here, so the tail is the end of the stretch: for length 10, two whole bytes
    // cover 8 residues and the last 2 are packed separately.
    const TSeqPos done = TSeqPos(whole * 4);
    if (done < length) {
        s_Packed<4>(src, pos + done, length - done, false, s_Flip2na<true>, dst + whole);
    }
}

/// 4-bit residues backwards, a source byte at a time.
template <bool Cmp>
void s_4naBackward(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst)
{
    const SIZE_TYPE last = SIZE_TYPE(pos) + length - 1;
    const SIZE_TYPE whole = length / 2;
    const SIZE_TYPE lb = last / 2;
    // With pos 1 and length 3 the last residue, 3, is a low half, so byte 1 alone gives residues 3
    // and 2, and residue 1 is left for the end.
    if (last % 2 == 1) {
        const TByteTable& t = Cmp ? C4naRevCmp::scm_Table1 : C4naReverse::scm_Table;
        for (SIZE_TYPE k = 0; k < whole; ++k) {
            dst[k] = char(t[src[lb - k]]);
        }
    } else if (Cmp) {
        const TMultiTable<2>& t = C4naRevCmp::scm_Table0;
        for (SIZE_TYPE k = 0; k < whole; ++k) {
            dst[k] = char(t[src[lb - k]][0] | t[src[lb - k - 1]][1]);
        }
    } else {
        // No shift is needed, because each half already sits where it must go. For bytes 0x12 0x34
        // with pos 0 and length 3, the first output byte is 0x30 | 0x02 = 0x32.
        for (SIZE_TYPE k = 0; k < whole; ++k) {
            dst[k] = char((src[lb - k] & 0xF0) | (src[lb - k - 1] & 0x0F));
        }
    }
    // The odd residue is the one at pos, which comes out last when going backwards.
    if (length % 2 != 0) {
        s_Packed<2>(src, pos, 1, true, s_Flip4na<Cmp>, dst + whole);
    }
}

/// 4-bit residues complemented in order, a source byte at a time.
void s_4naComplement(const Uint1* src, TSeqPos pos, TSeqPos length, char* dst)
{
    const SIZE_TYPE whole = length / 2;
    const Uint1* p = src + pos / 2;
    // An even start keeps both halves in place. An odd start joins the low half of one byte with
    // the high half of the next, so it reads p[k + 1].
    if (pos % 2 == 0) {
        const TByteTable& t = C4naCmp::scm_Table0;
        for (SIZE_TYPE k = 0; k < whole; ++k) {
            dst[k] = char(t[p[k]]);
        }
    } else {
        const TMultiTable<2>& t = C4naCmp::scm_Table1;
        for (SIZE_TYPE k = 0; k < whole; ++k) {
            dst[k] = char(t[p[k]][0] | t[p[k + 1]][1]);
        }
    }
    // Unlike the backward routine, the odd residue here is the last of the stretch.
    if (length % 2 != 0) {
        s_Packed<2>(src, pos + length - 1, 1, false, s_Flip4na<true>, dst + whole);
    }
}

// At least one of the two flags must be set. With neither, the packed codings would still be
// complemented and the byte loop would go through a null table. The range is used as given, so
// callers holding a container clip it first.
SIZE_TYPE s_Copy(const char* src, C::TCoding coding, TSeqPos pos, TSeqPos length, char* dst,
                 bool reverse, bool complement)
{
    // Comes before the coding check, so a zero length returns 0 even for a coding that has no
    // complement.
    if (length == 0) {
        return 0;
    }
    const Uint1* in = s_Bytes(src);
    const TByteTable* table = complement ? s_CheckComplement(coding) : nullptr;
    switch (coding) {
    case C::e_Vorn2na:
        if (!reverse) {
            s_2naComplement(in, pos, length, dst);
        } else if (complement) {
            s_2naBackward<true>(in, pos, length, dst);
        } else {
            s_2naBackward<false>(in, pos, length, dst);
        }
        break;
    case C::e_Vorn4na:
        if (!reverse) {
            s_4naComplement(in, pos, length, dst);
        } else if (complement) {
            s_4naBackward<true>(in, pos, length, dst);
        } else {
            s_4naBackward<false>(in, pos, length, dst);
        }
        break;
    // Handles one byte per residue. The table may be null only when reversing without complement,
    // which is how amino-acid codings can be reversed.
    default:
        if (reverse) {
            copy_1_to_1_reverse(in, pos, length, table, dst);
        } else {
            for (TSeqPos k = 0; k < length; ++k) {
                dst[k] = char((*table)[in[pos + k]]);
            }
        }
        break;
    }
    return length;
}

template <class Container>
SIZE_TYPE s_CopyForm(const Container& src, C::TCoding coding, TSeqPos pos, TSeqPos length,
                     Container& dst, bool reverse, bool complement)
{
    // Checked before clipping and resizing, so an unsupported coding throws with the destination
    // untouched. An empty source or zero length skips the check and returns 0 if ClipLength
    // refuses it.
    if (complement && src.size() != 0 && length != 0) {
        s_CheckComplement(coding);
    }
    // On this path dst is not resized and keeps its old contents.
    if (!ClipLength(src, coding, pos, length)) {
        return 0;
    }
    ResizeDst(dst, coding, length);
    return s_Copy(src.data(), coding, pos, length, dst.data(), reverse, complement);
}

template <class Container>
SIZE_TYPE s_InPlaceForm(Container& src, C::TCoding coding, TSeqPos pos, TSeqPos length)
{
    if (src.size() != 0 && length != 0) {
        s_CheckComplement(coding);
    }
    if (!ClipLength(src, coding, pos, length)) {
        return 0;
    }
    // The container is not shrunk: the result occupies its start and the returned length tells how
    // many residues are valid.
    return CSeqManip::ReverseComplement(src.data(), coding, pos, length);
}

} // namespace

// Asks for no complement, so no coding is rejected here.
SIZE_TYPE CSeqManip::Reverse(const char* src, TCoding coding, TSeqPos pos, TSeqPos length,
                             char* dst)
{
    return s_Copy(src, coding, pos, length, dst, true, false);
}

SIZE_TYPE CSeqManip::Reverse(const std::string& src, TCoding coding, TSeqPos pos,
                             TSeqPos length, std::string& dst)
{
    return s_CopyForm(src, coding, pos, length, dst, true, false);
}

SIZE_TYPE CSeqManip::Reverse(const std::vector<char>& src, TCoding coding, TSeqPos pos,
                             TSeqPos length, std::vector<char>& dst)
{
    return s_CopyForm(src, coding, pos, length, dst, true, false);
}

SIZE_TYPE CSeqManip::Complement(const char* src, TCoding coding, TSeqPos pos, TSeqPos length,
                                char* dst)
{
    return s_Copy(src, coding, pos, length, dst, false, true);
}

SIZE_TYPE CSeqManip::Complement(const std::string& src, TCoding coding, TSeqPos pos,
                                TSeqPos length, std::string& dst)
{
    return s_CopyForm(src, coding, pos, length, dst, false, true);
}

SIZE_TYPE CSeqManip::Complement(const std::vector<char>& src, TCoding coding, TSeqPos pos,
                                TSeqPos length, std::vector<char>& dst)
{
    return s_CopyForm(src, coding, pos, length, dst, false, true);
}

SIZE_TYPE CSeqManip::ReverseComplement(const char* src, TCoding coding, TSeqPos pos,
                                       TSeqPos length, char* dst)
{
    return s_Copy(src, coding, pos, length, dst, true, true);
}

SIZE_TYPE CSeqManip::ReverseComplement(const std::string& src, TCoding coding, TSeqPos pos,
                                       TSeqPos length, std::string& dst)
{
    return s_CopyForm(src, coding, pos, length, dst, true, true);
}

SIZE_TYPE CSeqManip::ReverseComplement(const std::vector<char>& src, TCoding coding,
                                       TSeqPos pos, TSeqPos length, std::vector<char>& dst)
{
    return s_CopyForm(src, coding, pos, length, dst, true, true);
}

// The result is written from residue 0 of the buffer, not at pos, in both the table path and the
// packed path.
SIZE_TYPE CSeqManip::ReverseComplement(char* src, TCoding coding, TSeqPos pos, TSeqPos length)
{
    if (length == 0) {
        return 0;
    }
    const TByteTable* table = s_CheckComplement(coding);
    Uint1* buf = reinterpret_cast<Uint1*>(src);
    if (table != nullptr) {
        revcmp(buf, pos, length, *table);
        return length;
    }
    // packed: through one 4-bit value a byte and back
    std::vector<char> tmp(length);
    // Unpacking to a separate buffer lets the result be written back over the source, whose
    // residues share bytes. It costs one temporary byte per residue.
    CSeqConvert_imp::Convert(src, coding, pos, length, tmp.data(), C::e_Vorn8na);
    // A 2-bit base survives the detour exactly: A goes from 0 to the set 1, is reversed to 8, and
    // packs again as 3, which is T.
    revcmp(reinterpret_cast<Uint1*>(tmp.data()), 0, length, C8naCmp::scm_Table);
    CSeqConvert_imp::Convert(tmp.data(), C::e_Vorn8na, 0, length, src, coding);
    return length;
}

SIZE_TYPE CSeqManip::ReverseComplement(std::string& src, TCoding coding, TSeqPos pos,
                                       TSeqPos length)
{
    return s_InPlaceForm(src, coding, pos, length);
}

SIZE_TYPE CSeqManip::ReverseComplement(std::vector<char>& src, TCoding coding, TSeqPos pos,
                                       TSeqPos length)
{
    return s_InPlaceForm(src, coding, pos, length);
}

} // namespace vorn
