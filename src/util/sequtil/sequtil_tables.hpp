#ifndef UTIL_SEQUTIL___SEQUTIL_TABLES__HPP
#define UTIL_SEQUTIL___SEQUTIL_TABLES__HPP

// Constant lookup tables of the residue conversions, all made at compile
// time from the few letter rows below.  Every table is indexed by a whole
// source byte, so no input byte reads outside a table.  Tables that turn
// one packed byte into several outputs hold all of them per entry.

#include <util/sequtil/sequtil_pos.hpp>

#include <array>

namespace vorn {
namespace sequtil {

// 4-bit value to letter, 0 (the gap) as N
constexpr char k4naLetters[] = "NACMGRSVTWYHKDBN";
// 4-bit value to the 2-bit base it resolves to; the gap resolves to T
constexpr Uint1 k4naTo2na[16] = {3, 0, 1, 1, 2, 2, 1, 0, 3, 3, 3, 0, 2, 2, 1, 0};
// amino-acid code to letter
constexpr char kStdaaLetters[] = "-ABCDEFGHIKLMNPQRSTVWXYZU*OJ";
constexpr int kStdaaCount = 28;
constexpr Uint1 kNone = 255;

constexpr bool IsLower(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr int ToUpper(int c) { return IsLower(c) ? c - 'a' + 'A' : c; }

/// The 4-bit value of a nucleotide letter in either case, 0 for no letter.
constexpr int LetterTo4na(int c)
{
    c = ToUpper(c);
    for (int v = 1; v < 16; ++v) {
        if (k4naLetters[v] == c) {
            return v;
        }
    }
    return 0;
}

constexpr int LetterToStdaa(int c)
{
    for (int v = 0; v < kStdaaCount; ++v) {
        if (kStdaaLetters[v] == c) {
            return v;
        }
    }
    return -1;
}

typedef std::array<Uint1, 256> TByteTable;
template <int N>
using TMultiTable = std::array<std::array<Uint1, N>, 256>;

template <class F>
constexpr TByteTable MakeTable(F f)
{
    TByteTable t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = Uint1(f(i));
    }
    return t;
}

/// Entry b holds the N residues of the packed byte b, each through f.
template <int N, class F>
constexpr TMultiTable<N> MakeUnpackTable(F f)
{
    TMultiTable<N> t{};
    constexpr int bits = 8 / N;
    for (int b = 0; b < 256; ++b) {
        for (int j = 0; j < N; ++j) {
            t[b][j] = Uint1(f((b >> (8 - bits * (j + 1))) & ((1 << bits) - 1)));
        }
    }
    return t;
}

/// Entry b, place j is f(b, j).
template <int N, class F>
constexpr TMultiTable<N> MakeMultiTable(F f)
{
    TMultiTable<N> t{};
    for (int b = 0; b < 256; ++b) {
        for (int j = 0; j < N; ++j) {
            t[b][j] = Uint1(f(b, j));
        }
    }
    return t;
}

// one byte per residue to one byte per residue

struct CIupacnaToIupacna {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return LetterTo4na(c) ? ToUpper(c) : kNone;
    });
};
// packing tables: entry c, place j holds the code of c already shifted to
// place j of the output byte, so an output byte is the OR of its entries
struct CIupacnaTo2na {
    static constexpr TMultiTable<4> scm_Table = MakeMultiTable<4>([](int c, int j) {
        int v = LetterTo4na(c);
        return (v ? k4naTo2na[v] : 3) << (6 - 2 * j);
    });
};
struct CIupacnaTo2naExpand {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        int v = LetterTo4na(c);
        return v ? k4naTo2na[v] : kNone;
    });
};
struct CIupacnaTo4na {
    static constexpr TMultiTable<2> scm_Table = MakeMultiTable<2>([](int c, int j) {
        int v = LetterTo4na(c);
        return (v ? v : 15) << (4 - 4 * j);
    });
};
struct CIupacnaTo8na {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        int v = LetterTo4na(c);
        return v ? v : kNone;
    });
};
struct C2naExpandToIupacna {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return c < 4 ? "ACGT"[c] : kNone;
    });
};
// A one-per-byte 2-bit value above 3 is outside the coding: it packs as T
// and widens to N (packed) or 255 (one per byte), never used as a shift.
struct C2naExpandTo2na {
    static constexpr TByteTable scm_Table = MakeTable([](int c) { return c < 4 ? c : 3; });
};
struct C2naExpandTo4na {
    static constexpr TByteTable scm_Table = MakeTable([](int c) { return c < 4 ? 1 << c : 15; });
};
struct C2naExpandTo8na {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return c < 4 ? 1 << c : kNone;
    });
};
struct C8naToIupacna {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return c < 16 ? k4naLetters[c] : kNone;
    });
};
struct C8naTo2na {
    static constexpr TMultiTable<4> scm_Table = MakeMultiTable<4>([](int c, int j) {
        return (c < 16 ? k4naTo2na[c] : 3) << (6 - 2 * j);
    });
};
// a value above 15 is outside the coding: N packed, 255 one per byte
struct C8naTo2naExpand {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return c < 16 ? k4naTo2na[c] : kNone;
    });
};
struct C8naTo4na {
    static constexpr TByteTable scm_Table = MakeTable([](int c) { return c < 16 ? c : 15; });
};

// packed bytes to one byte per residue

struct C2naToIupacna {
    static constexpr TMultiTable<4> scm_Table = MakeUnpackTable<4>([](int v) { return "ACGT"[v]; });
};
struct C2naTo2naExpand {
    static constexpr TMultiTable<4> scm_Table = MakeUnpackTable<4>([](int v) { return v; });
};
struct C2naTo8na {
    static constexpr TMultiTable<4> scm_Table = MakeUnpackTable<4>([](int v) { return 1 << v; });
};
struct C4naToIupacna {
    static constexpr TMultiTable<2> scm_Table =
        MakeUnpackTable<2>([](int v) { return k4naLetters[v]; });
};
struct C4naTo2naExpand {
    static constexpr TMultiTable<2> scm_Table =
        MakeUnpackTable<2>([](int v) { return k4naTo2na[v]; });
};
struct C4naTo8na {
    static constexpr TMultiTable<2> scm_Table = MakeUnpackTable<2>([](int v) { return v; });
};

// packed residue to packed residue, by residue value

struct C2naTo4na {
    static constexpr Uint1 scm_Table[4] = {1, 2, 4, 8};
    // a source that starts at an even residue: entry [0] is the output
    // byte of residues 0-1 of the source byte, [1] that of residues 2-3
    static constexpr TMultiTable<2> scm_Table0 = MakeMultiTable<2>([](int b, int j) {
        return (1 << (b >> (6 - 4 * j) & 3) << 4) | (1 << (b >> (4 - 4 * j) & 3));
    });
    // at an odd residue: [0] the output byte of residues 1-2, [1] residue 3
    // in the high half and [2] residue 0 in the low half, to be ORed
    static constexpr TMultiTable<3> scm_Table1 = MakeMultiTable<3>([](int b, int j) {
        return j == 0 ? (1 << (b >> 4 & 3) << 4) | (1 << (b >> 2 & 3))
             : j == 1 ? 1 << (b & 3) << 4
                      : 1 << (b >> 6 & 3);
    });
};
struct C4naTo2na {
    static constexpr const Uint1 (&scm_Table)[16] = k4naTo2na;
    // whole bytes of a source that starts at an even residue: an output
    // byte is entry [0] of one source byte OR entry [1] of the next
    static constexpr TMultiTable<2> scm_Table0 = MakeMultiTable<2>([](int b, int j) {
        return (k4naTo2na[b >> 4] << (6 - 4 * j)) | (k4naTo2na[b & 15] << (4 - 4 * j));
    });
    // at an odd residue: the low half of one byte, both halves of the next
    // and the high half of the third make an output byte
    static constexpr TMultiTable<3> scm_Table1 = MakeMultiTable<3>([](int b, int j) {
        return j == 0 ? k4naTo2na[b & 15] << 6
             : j == 1 ? (k4naTo2na[b >> 4] << 4) | (k4naTo2na[b & 15] << 2)
                      : k4naTo2na[b >> 4];
    });
};

// amino acids

struct CIupacaaToStdaa {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return IsUpper(ToUpper(c)) ? LetterToStdaa(ToUpper(c)) : kNone;
    });
};
struct CEaaToIupacaa {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return IsUpper(ToUpper(c)) ? ToUpper(c) : (c == '-' || c == '*') ? 'X' : kNone;
    });
};
struct CEaaToStdaa {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return (IsUpper(c) || c == '-' || c == '*') ? LetterToStdaa(c) : kNone;
    });
};
struct CStdaaToIupacaa {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return (c >= 1 && c < kStdaaCount && c != 25) ? kStdaaLetters[c] : kNone;
    });
};
struct CStdaaToEaa {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return c < kStdaaCount ? kStdaaLetters[c] : kNone;
    });
};
struct CToUpper {
    static constexpr TByteTable scm_Table = MakeTable([](int c) { return ToUpper(c); });
};

// non-zero for an unambiguous residue

struct CIupacnaAmbig {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        c = ToUpper(c);
        return c == 'A' || c == 'C' || c == 'G' || c == 'T';
    });
};
struct CVorn8naAmbig {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return c == 1 || c == 2 || c == 4 || c == 8;
    });
};
struct CVorn4naAmbig {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return CVorn8naAmbig::scm_Table[c >> 4] && CVorn8naAmbig::scm_Table[c & 15];
    });
};

// complements

constexpr int Reverse4Bits(int v)
{
    return ((v & 1) << 3) | ((v & 2) << 1) | ((v & 4) >> 1) | ((v & 8) >> 3);
}

constexpr int IupacnaComplement(int c)
{
    constexpr const char* kPairs = "ATCGMKRYBVDHUA";
    for (int k = 0; kPairs[k] != 0; k += 2) {
        for (int lower = 0; lower < 2; ++lower) {
            int a = kPairs[k] + lower * ('a' - 'A');
            int b = kPairs[k + 1] + lower * ('a' - 'A');
            if (c == a) {
                return b;
            }
            if (c == b && kPairs[k] != 'U') {
                return a;
            }
        }
    }
    return c;
}

struct CIupacnaCmp {
    static constexpr TByteTable scm_Table = MakeTable([](int c) { return IupacnaComplement(c); });
};
// both halves of a byte, each a 4-bit set of bases
struct C8naCmp {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return (Reverse4Bits(c >> 4) << 4) | Reverse4Bits(c & 15);
    });
};
// a one-per-byte 2-bit value above 3 is outside the coding and kept
struct C2naExpandCmp {
    static constexpr TByteTable scm_Table = MakeTable([](int c) { return c < 4 ? 3 - c : c; });
};

// packed reverse and complement, a source byte at a time

constexpr int Unit2na(int b, int j) { return (b >> (6 - 2 * j)) & 3; }
constexpr int Flip2na(int v, bool cmp) { return cmp ? 3 - v : v; }

/// Backwards from residue `last` of its byte: part [0] of byte b fills the
/// first last + 1 places of an output byte with b's residues last .. 0,
/// part [1] the remaining places of the output byte before it with b's
/// residues 3 .. last + 1.  For last 3 part [0] is the whole byte.
template <int Last, bool Cmp>
constexpr TMultiTable<2> Make2naBackward(void)
{
    return MakeMultiTable<2>([](int b, int j) {
        int out = 0;
        if (j == 0) {
            for (int i = 0; i <= Last; ++i) {
                out |= Flip2na(Unit2na(b, Last - i), Cmp) << (6 - 2 * i);
            }
        } else {
            for (int i = 0; i < 3 - Last; ++i) {
                out |= Flip2na(Unit2na(b, 3 - i), Cmp) << (6 - 2 * (Last + 1 + i));
            }
        }
        return out;
    });
}

/// Forwards from residue `first` (1 to 3) of its byte: part [0] of byte b
/// gives the first 4 - first places of an output byte, part [1] the last
/// `first` places of the output byte before it.
template <int First>
constexpr TMultiTable<2> Make2naForwardCmp(void)
{
    return MakeMultiTable<2>([](int b, int j) {
        int out = 0;
        if (j == 0) {
            for (int i = 0; i < 4 - First; ++i) {
                out |= (3 - Unit2na(b, First + i)) << (6 - 2 * i);
            }
        } else {
            for (int i = 0; i < First; ++i) {
                out |= (3 - Unit2na(b, i)) << (6 - 2 * (4 - First + i));
            }
        }
        return out;
    });
}

typedef std::array<const TMultiTable<2>*, 4> T2naTables;

/// Chosen by the place (0 to 3) of the last residue within its byte.
template <bool Cmp>
struct S2naBackwardTables {
    static constexpr TMultiTable<2> scm_Table0 = Make2naBackward<0, Cmp>();
    static constexpr TMultiTable<2> scm_Table1 = Make2naBackward<1, Cmp>();
    static constexpr TMultiTable<2> scm_Table2 = Make2naBackward<2, Cmp>();
    static constexpr TMultiTable<2> scm_Table3 = Make2naBackward<3, Cmp>();
    static constexpr T2naTables scm_Tables = {{&scm_Table0, &scm_Table1, &scm_Table2,
                                               &scm_Table3}};
};
struct C2naReverse : S2naBackwardTables<false> {};
struct C2naRevCmp : S2naBackwardTables<true> {};
/// Chosen by the place of the first residue within its byte; at place 0
/// every byte is complemented bitwise.
struct C2naCmp {
    static constexpr TMultiTable<2> scm_Table1 = Make2naForwardCmp<1>();
    static constexpr TMultiTable<2> scm_Table2 = Make2naForwardCmp<2>();
    static constexpr TMultiTable<2> scm_Table3 = Make2naForwardCmp<3>();
    static constexpr T2naTables scm_Tables = {{nullptr, &scm_Table1, &scm_Table2,
                                               &scm_Table3}};
};

/// The halves of a byte swapped, for a stretch that ends on a low half.
struct C4naReverse {
    static constexpr TByteTable scm_Table = MakeTable([](int c) {
        return ((c & 15) << 4) | (c >> 4);
    });
};
struct C4naCmp {
    /// A start on a high half: both halves complemented in place.
    static constexpr const TByteTable& scm_Table0 = C8naCmp::scm_Table;
    /// A start on a low half: [0] the low half into the high half of an
    /// output byte, [1] the high half into the low half of the one before.
    static constexpr TMultiTable<2> scm_Table1 = MakeMultiTable<2>([](int b, int j) {
        return j == 0 ? Reverse4Bits(b & 15) << 4 : Reverse4Bits(b >> 4);
    });
};
struct C4naRevCmp {
    /// An end on a high half: [0] the high half into the high half of an
    /// output byte, [1] the low half into the low half of the one before.
    static constexpr TMultiTable<2> scm_Table0 = MakeMultiTable<2>([](int b, int j) {
        return j == 0 ? Reverse4Bits(b >> 4) << 4 : Reverse4Bits(b & 15);
    });
    /// An end on a low half: the halves swapped and complemented.
    static constexpr TByteTable scm_Table1 = MakeTable([](int c) {
        return (Reverse4Bits(c & 15) << 4) | Reverse4Bits(c >> 4);
    });
};

} // namespace sequtil
} // namespace vorn

#endif
