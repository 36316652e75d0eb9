// Reverse, complement and reverse complement in every coding, copying and
// in place.

#include <util/sequtil/sequtil_manip.hpp>
#include <util/sequtil/sequtil_expt.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;

namespace {

typedef CSeqUtil C;

// Bytes are taken as unsigned so that values from 0x80 up still index kDigits within 0 to 15. Two
// digits and a space a byte make a wrong byte easy to find in a failure message.
std::string s_Hex(const std::string& s)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) {
            out += ' ';
        }
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// The first three write to a separate destination; eInPlace stands for the reverse complement
// within the source buffer.
enum EOp { eRev, eCmp, eRevCmp, eInPlace };

// Copying operations return only the bytes of their result, as dst starts empty. eInPlace returns
// the whole buffer, including what lies behind the result.
std::string s_Run(EOp op, const std::string& src, C::TCoding coding, TSeqPos pos,
                  TSeqPos length)
{
    std::string dst;
    switch (op) {
    case eRev:    CSeqManip::Reverse(src, coding, pos, length, dst); break;
    case eCmp:    CSeqManip::Complement(src, coding, pos, length, dst); break;
    case eRevCmp: CSeqManip::ReverseComplement(src, coding, pos, length, dst); break;
    case eInPlace:
        // The in-place form overwrites its argument, so it works on a copy and the case table
        // stays intact.
        dst = src;
        CSeqManip::ReverseComplement(dst, coding, pos, length);
        break;
    }
    return dst;
}

} // namespace

TEST(SeqManip, Cases)
{
    // Complementing keeps case and turns U into A, while A becomes T, so "acgu" gives "acgt". In
    // packed results the spare bits of the last byte are zero. In place, the result always moves
    // to the front: for AACGTT from 2 for 3, CGT turns into ACG, making AAACGT, and copying ACG to
    // the start leaves ACGCGT.
    struct {
        EOp op;
        C::TCoding coding;
        std::string src;
        // Both count residues, not bytes, so a packed case may start or end inside a byte.
        TSeqPos pos, length;
        std::string dst;   // hex
    } cases[] = {
        // letters: A C G R -> Y C G T; lower case and U
        {eRevCmp, C::e_Iupacna, "ACGR", 0, 4, "59 43 47 54"},
        {eRevCmp, C::e_Iupacna, "acgu", 0, 4, "61 63 67 74"},
        {eCmp, C::e_Iupacna, "MKBVDHSWN-9", 0, 11, "4B 4D 56 42 48 44 53 57 4E 2D 39"},
        {eRev, C::e_Iupacna, "ACGT", 1, 2, "47 43"},
        // 2-bit packed
        {eCmp, C::e_Vorn2na, "\x1b", 0, 4, "E4"},
        {eRevCmp, C::e_Vorn2na, "\x1b", 0, 4, "1B"},
        {eRev, C::e_Vorn2na, "\x1b", 0, 4, "E4"},
        {eRevCmp, C::e_Vorn2na, "\x1b", 1, 3, "18"},   // C G T -> A C G, last two bits zero
        {eCmp, C::e_Vorn2na, "\x1b\xe4", 3, 3, "04"},  // T T G -> A A C
        {eRev, C::e_Vorn2na, "\x1b\xe4", 2, 5, "6F 80"},  // G T T G C -> C G T T G
        // 4-bit packed, S (6) and W (9) stay
        {eCmp, C::e_Vorn4na, "\x12\x40", 0, 3, "84 20"},
        {eCmp, C::e_Vorn4na, "\x69", 0, 2, "69"},
        {eRevCmp, C::e_Vorn4na, "\x69", 0, 2, "96"},
        {eRevCmp, C::e_Vorn4na, "\x12\x4f", 1, 3, "F2 40"},
        {eRev, C::e_Vorn4na, "\x12\x48", 1, 2, "42"},
        // one per byte
        {eCmp, C::e_Vorn8na, std::string("\x01\x06\x09\x00\x0f", 5), 0, 5, "08 06 09 00 0F"},
        {eRevCmp, C::e_Vorn4na_expand, std::string("\x01\x02\x05", 3), 0, 3, "0A 04 08"},
        {eRevCmp, C::e_Vorn2na_expand, std::string("\x00\x01\x02", 3), 0, 3, "01 02 03"},
        // protein: reversed bytes only
        {eRev, C::e_Vornstdaa, "\x01\x02\x03", 0, 3, "03 02 01"},
        {eRev, C::TCoding(42), "ab", 0, 2, "62 61"},
        // in place
        // the region after the first length bytes holds what the swap left
        {eInPlace, C::e_Iupacna, "AACGTT", 2, 3, "41 43 47 43 47 54"},
        {eInPlace, C::e_Iupacna, "ACGTA", 0, 5, "54 41 43 47 54"},
        {eInPlace, C::e_Vorn2na, "\x1b\xff", 1, 3, "18 FF"},
        {eInPlace, C::e_Vorn4na, std::string("\x12\x46\x90", 3), 1, 3, "62 40 90"},
        {eInPlace, C::e_Vorn8na, std::string("\x01\x09\x06\x04", 4), 1, 3, "02 06 09 09"},
    };
    for (const auto& c : cases) {
        // Hex on both sides compares length and content together, so a result that is a byte too
        // long fails as well.
        EXPECT_EQ(c.dst, s_Hex(s_Run(c.op, c.src, c.coding, c.pos, c.length)))
            << int(c.op) << " coding " << int(c.coding) << " of " << s_Hex(c.src);
    }
}

TEST(SeqManip, NoComplement)
{
    // Protein codings, the unset one and a number that is no coding must all give the same error;
    // plain Reverse is left out because it needs no complement.
    for (C::TCoding coding : {C::e_Vornstdaa, C::e_Iupacaa, C::e_not_set, C::TCoding(11)}) {
        for (EOp op : {eCmp, eRevCmp, eInPlace}) {
            std::string src = "\x01\x02";
            try {
                s_Run(op, src, coding, 0, 2);
                ADD_FAILURE() << int(coding) << " op " << int(op);
            } catch (const CSeqUtilException& e) {
                EXPECT_EQ(CSeqUtilException::eInvalidCoding, e.GetErrCode());
                EXPECT_EQ("There is no complement for the specified coding.", e.GetMsg());
            }
        }
        // The raw forms have to throw before they touch the buffer, so its first byte must keep
        // its value after both calls.
        char buf[2] = {'x', 'y'};
        EXPECT_THROW(CSeqManip::ReverseComplement(buf, coding, 0, 2), CSeqUtilException);
        EXPECT_EQ('x', buf[0]);
        EXPECT_THROW(CSeqManip::Complement("ab", coding, 0, 2, buf), CSeqUtilException);
        EXPECT_EQ('x', buf[0]);
    }
}

TEST(SeqManip, RawAndContainerLimits)
{
    // raw: nothing past the last output byte, a length of 0 writes nothing
    char dst[3] = {'x', 'x', 'x'};
    // C G T becomes A C G, 00 01 10 and two zero bits = 18, and the next two bytes keep their
    // fill.
    EXPECT_EQ(3u, CSeqManip::ReverseComplement("\x1b", C::e_Vorn2na, 1, 3, dst));
    EXPECT_EQ("18 78 78", s_Hex(std::string(dst, 3)));
    // A protein coding would throw for any other length; here the zero length is checked first.
    // The in-place form on the next line follows the same order.
    EXPECT_EQ(0u, CSeqManip::Complement("A", C::e_Vornstdaa, 0, 0, dst));
    EXPECT_EQ(0u, CSeqManip::ReverseComplement(dst, C::e_Vornstdaa, 0, 0));

    // containers clip the length; a start past the end does nothing
    std::vector<char> src = {'A', 'C', 'G'};
    std::vector<char> out;
    // Only C and G are left from position 1, and their reverse complement is CG again.
    EXPECT_EQ(2u, CSeqManip::ReverseComplement(src, C::e_Iupacna, 1, 50, out));
    EXPECT_EQ((std::vector<char>{'C', 'G'}), out);
    std::vector<char> keep(2, 'x');
    // A start equal to the size already counts as past the end, and keep is neither written nor
    // resized.
    EXPECT_EQ(0u, CSeqManip::Reverse(src, C::e_Iupacna, 3, 2, keep));
    EXPECT_EQ(0u, CSeqManip::ReverseComplement(src, C::e_Iupacna, 7, 2));
    EXPECT_EQ(std::vector<char>(2, 'x'), keep);
    EXPECT_EQ((std::vector<char>{'A', 'C', 'G'}), src);
    std::string empty;
    // With nothing to do, the missing complement of a protein coding does not matter and no
    // exception comes.
    EXPECT_EQ(0u, CSeqManip::ReverseComplement(empty, C::e_Vornstdaa, 0, 3));
    // in place never resizes
    std::string packed("\x1b\x00", 2);
    // Four residues fill only the first byte, yet the string must still be two bytes long
    // afterwards.
    EXPECT_EQ(4u, CSeqManip::ReverseComplement(packed, C::e_Vorn2na, 0, 4));
    EXPECT_EQ("1B 00", s_Hex(packed));
}

namespace {

/// Residue by residue: the packed result that the byte-at-a-time forms
/// must match.
std::string s_PackedReference(EOp op, const std::string& src, int per_byte, TSeqPos pos,
                              TSeqPos length)
{
    const int bits = 8 / per_byte;
    // Two bits give a mask of 3 and four bits a mask of 15.
    const unsigned mask = (1u << bits) - 1;
    // Fetches residue i, counting from the high bits. The shift binds tighter than &, so the
    // residue is moved down first and its neighbours are masked off after. In 1B at four a byte, i
    // = 2 shifts by 2 to 6 and the mask leaves 2.
    auto unit = [&](TSeqPos i) {
        return (unsigned char)(src[i / per_byte]) >> (8 - bits * (i % per_byte + 1)) & mask;
    };
    // Two-bit codes run A, C, G, T, so the partner is 3 - v. Four-bit codes are sets and have
    // their bit order mirrored: 1 swaps with 8 and 2 with 4, so 5 (A or G) becomes 10 (C or T),
    // while 6 and 9 stay.
    auto complement = [&](unsigned v) {
        if (per_byte == 4) {
            return 3 - v;
        }
        return ((v & 1) << 3) | ((v & 2) << 1) | ((v & 4) >> 1) | ((v & 8) >> 3);
    };
    std::string out((length + per_byte - 1) / per_byte, '\0');
    for (TSeqPos k = 0; k < length; ++k) {
        // Only the plain complement reads forwards. The others start at the last residue of the
        // stretch, and as k stays below length the unsigned index cannot drop below pos.
        unsigned v = unit(op == eCmp ? pos + k : pos + length - 1 - k);
        if (op != eRev) {
            v = complement(v);
        }
        out[k / per_byte] = char(out[k / per_byte] | v << (8 - bits * (k % per_byte + 1)));
    }
    return out;
}

} // namespace

TEST(SeqManip, PackedFormsMatchResidueByResidue)
{
    // every start within a byte and every length up to a few whole bytes
    std::string src;
    // Nine bytes of mixed bits, cut to eight bits by char, give 36 residues in the 2-bit coding
    // and 18 in the 4-bit one.
    for (int i = 0; i < 9; ++i) {
        src += char(0x1b * (i + 3) ^ (i * 0x55));
    }
    const struct { C::TCoding coding; int per_byte; } kCodings[] = {
        { C::e_Vorn2na, 4 }, { C::e_Vorn4na, 2 } };
    for (const auto& c : kCodings) {
        for (EOp op : {eRev, eCmp, eRevCmp}) {
            // Eight starts cover two whole bytes at four a byte and four at two a byte, so starts
            // beyond the first byte are met too.
            for (TSeqPos pos = 0; pos < 8; ++pos) {
                const TSeqPos most = TSeqPos(src.size()) * c.per_byte - pos;
                for (TSeqPos length = 1; length <= most; ++length) {
                    const std::string want =
                        s_PackedReference(op, src, c.per_byte, pos, length);
                    // One spare byte behind the result acts as a guard. The same fill under the
                    // result also shows spare bits that were not cleared.
                    std::string dst(want.size() + 1, '\x5a');
                    const SIZE_TYPE n =
                        op == eRev ? CSeqManip::Reverse(src.data(), c.coding, pos, length,
                                                        &dst[0])
                      : op == eCmp ? CSeqManip::Complement(src.data(), c.coding, pos, length,
                                                           &dst[0])
                                   : CSeqManip::ReverseComplement(src.data(), c.coding, pos,
                                                                  length, &dst[0]);
                    // An assertion stops at the first mismatch; expectations here could print
                    // thousands of failures with one cause.
                    ASSERT_EQ(length, n);
                    ASSERT_EQ(s_Hex(want + '\x5a'), s_Hex(dst))
                        << "coding " << int(c.coding) << " op " << int(op)
                        << " pos " << pos << " length " << length;
                }
            }
        }
    }
}
