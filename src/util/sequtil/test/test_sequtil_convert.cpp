// Residue conversion between codings, copies of a stretch, packing and
// the size rules of the codings.

#include <util/sequtil/sequtil_convert.hpp>
#include <util/sequtil/sequtil_expt.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;

namespace {

typedef CSeqUtil C;

// Writes each byte as two upper-case digits with one space between, so 0x1B 0x00 gives "1B 00" and
// an empty string gives "". Expected values can then show zero and unprintable bytes in readable
// form.
std::string s_Hex(const std::string& s)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Reading as unsigned keeps c >> 4 within 0 to 15; where char is signed, a byte such as 0xE4
    // would otherwise index before kDigits.
    for (unsigned char c : s) {
        if (!out.empty()) {
            out += ' ';
        }
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Takes integers so that zero bytes are kept, where a plain literal would end at the first one.
// char(b) keeps the low eight bits, so 0xE4 can be listed as it is.
std::string s_Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) {
        s += char(b);
    }
    return s;
}

// Goes through the container form, which grows dst from empty and clips the length to what the
// source holds. The default of 1000 therefore means the whole source in the table below, and the
// size of the result is checked along with its bytes.
std::string s_Convert(const std::string& src, C::TCoding from, C::TCoding to,
                      TSeqPos pos = 0, TSeqPos length = 1000)
{
    std::string dst;
    CSeqConvert::Convert(CTempString(src), from, pos, length, dst, to);
    return dst;
}

} // namespace

TEST(SeqConvert, Pairs)
{
    // Packed codings fill a byte from its high bits. ACGT in 2 bits is 0, 1, 2, 3, or 00 01 10 11
    // = 1B, and N resolves to 0 in a second byte padded with zeros. In 4 bits each base is one
    // bit, A 1, C 2, G 4, T 8, and N is all four, hence 12 48 F0.
    struct {
        C::TCoding from, to;
        std::string src, dst;   // dst in hex
    } cases[] = {
        {C::e_Iupacna, C::e_Vorn2na, "ACGTN", "1B 00"},
        {C::e_Iupacna, C::e_Vorn4na, "ACGTN", "12 48 F0"},
        {C::e_Iupacna, C::e_Vorn4na, "-", "F0"},
        {C::e_Iupacna, C::e_Vorn8na, "-a", "FF 01"},
        {C::e_Iupacna, C::e_Vorn2na_expand, "MRWSYKVHDBN-", "01 02 03 01 03 02 00 00 02 01 00 FF"},
        // U is no nucleotide letter in this system: T when resolved, N as a set
        {C::e_Iupacna, C::e_Vorn2na, "UUUU", "FF"},
        {C::e_Iupacna, C::e_Vorn4na, "uA", "F1"},
        {C::e_Iupacna, C::e_Iupacna, "acgu-n", "41 43 47 FF FF 4E"},
        {C::e_Vorn2na, C::e_Iupacna, s_Bytes({0x1B, 0xE4}), "41 43 47 54 54 47 43 41"},
        {C::e_Vorn2na, C::e_Vorn4na, s_Bytes({0x1B}), "12 48"},
        {C::e_Vorn2na, C::e_Vorn8na, s_Bytes({0x1B}), "01 02 04 08"},
        {C::e_Vorn2na_expand, C::e_Iupacna, s_Bytes({0, 3, 4}), "41 54 FF"},
        {C::e_Vorn2na_expand, C::e_Vorn2na, s_Bytes({0, 1, 2, 3, 3}), "1B C0"},
        {C::e_Vorn4na, C::e_Iupacna, s_Bytes({0x0F, 0x12}), "4E 4E 41 43"},
        {C::e_Vorn4na, C::e_Vorn2na, s_Bytes({0x35, 0x6A, 0xFE}), "67 10"},
        {C::e_Vorn4na, C::e_Vorn2na_expand, s_Bytes({0x0F}), "03 00"},
        {C::e_Vorn4na, C::e_Vorn8na, s_Bytes({0x0F}), "00 0F"},
        {C::e_Vorn8na, C::e_Iupacna, s_Bytes({0, 15, 16}), "4E 4E FF"},
        {C::e_Vorn8na, C::e_Vorn2na, s_Bytes({1, 2, 4, 16, 8}), "1B C0"},
        {C::e_Vorn8na, C::e_Vorn4na, s_Bytes({1, 2, 4}), "12 40"},
        {C::e_Vorn8na, C::e_Vorn4na_expand, s_Bytes({1, 200}), "01 C8"},
        {C::e_Iupacaa, C::e_Vornstdaa, "Aa-*zJ", "01 01 FF FF 17 1B"},
        {C::e_Iupacaa, C::e_Vorneaa, "ab-", "41 42 2D"},
        {C::e_Vorneaa, C::e_Iupacaa, "a-*?", "41 58 58 FF"},
        {C::e_Vorneaa, C::e_Vornstdaa, "A-*a", "01 00 19 FF"},
        {C::e_Vornstdaa, C::e_Iupacaa, s_Bytes({0, 1, 24, 25, 26, 27, 28}), "FF 41 55 FF 4F 4A FF"},
        {C::e_Vornstdaa, C::e_Vorneaa, s_Bytes({0, 25, 28}), "2D 2A FF"},
        {C::e_Vorn8aa, C::e_Vornstdaa, s_Bytes({0, 99}), "00 63"},
    };
    // No length is passed, so a packed source is read to the end of its last byte. The 4-bit
    // source 35 6A FE holds 3, 5, 6, 10, which resolve to 1, 2, 1, 3 = 67, then 15 and 14, which
    // resolve to 0 and 1 and leave two zero pairs = 10.
    for (const auto& c : cases) {
        EXPECT_EQ(c.dst, s_Hex(s_Convert(c.src, c.from, c.to)))
            << int(c.from) << " -> " << int(c.to) << " of " << s_Hex(c.src);
    }
}

TEST(SeqConvert, RawForm)
{
    // The fill shows up as 78 in hex, so a write beyond the result would be seen.
    char dst[4] = {'x', 'x', 'x', 'x'};
    // The return value counts residues, not bytes: five residues land in two bytes.
    EXPECT_EQ(5u, CSeqConvert::Convert("ACGTN", C::e_Iupacna, 0, 5, dst, C::e_Vorn2na));
    EXPECT_EQ("1B 00 78 78", s_Hex(std::string(dst, 4)));   // nothing past the last byte
    // a length of 0 does not look at the codings
    EXPECT_EQ(0u, CSeqConvert::Convert("A", C::e_Vorn2na, 0, 0, dst, C::e_Vornstdaa));

    // Nucleotide to protein, protein to nucleotide, an unset source and a number that is no coding
    // all have to be refused in the same way.
    struct { C::TCoding from, to; } unknown[] = {
        {C::e_Vorn2na, C::e_Vornstdaa}, {C::e_Iupacaa, C::e_Iupacna},
        {C::e_not_set, C::e_Iupacna}, {C::e_Iupacna, C::TCoding(11)},
    };
    for (const auto& u : unknown) {
        char out[2] = {'x', 'x'};
        try {
            CSeqConvert::Convert("AC", u.from, 0, 2, out, u.to);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // pairs run.
            ADD_FAILURE() << int(u.from) << " -> " << int(u.to);
        } catch (const CSeqUtilException& e) {
            EXPECT_EQ(CSeqUtilException::eInvalidCoding, e.GetErrCode());
            EXPECT_EQ("Unknown conversion.", e.GetMsg());
            EXPECT_STREQ("Invalid coding", e.GetErrCodeString());
        }
        // The fill must survive, which shows that the pair is refused before the first byte is
        // written.
        EXPECT_EQ("xx", std::string(out, 2));
    }
}

TEST(SeqConvert, ContainerFormsClip)
{
    std::string twenty(20, 'A');
    std::string dst;
    // Ten of the twenty residues remain after position 10, so the length of 100 is cut to 10, and
    // at two a byte the destination grows to 5.
    EXPECT_EQ(10u, CSeqConvert::Convert(CTempString(twenty), C::e_Iupacna, 10, 100, dst,
                                        C::e_Vorn4na));
    EXPECT_EQ(5u, dst.size());
    // a start at or past the end converts nothing and leaves the destination alone
    std::vector<char> out(3, 'x');
    EXPECT_EQ(0u, CSeqConvert::Convert(twenty, C::e_Iupacna, 20, 5, out, C::e_Vorn2na));
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps round to 16, which is less than 20. A bounds check on the
    // sum would let this start through, so the start has to be compared on its own.
    EXPECT_EQ(0u, CSeqConvert::Convert(twenty, C::e_Iupacna, 0xFFFFFFF0u, 0x20, out,
                                       C::e_Vorn2na));
    EXPECT_EQ(std::vector<char>(3, 'x'), out);
    EXPECT_EQ(0u, CSeqConvert::Subseq(std::string(), C::e_Iupacna, 0, 5, dst));
    // packed sources count four or two residues a byte
    std::vector<char> packed = {0x1B, 0x1B};
    std::string letters;
    // Two bytes hold eight residues, ACGTACGT, and from position 5 only CGT is left of the ten
    // asked for.
    EXPECT_EQ(3u, CSeqConvert::Convert(packed, C::e_Vorn2na, 5, 10, letters, C::e_Iupacna));
    EXPECT_EQ("CGT", letters);
}

TEST(SeqConvert, Subseq)
{
    // 2-bit data ACGT TGCA from residue 3: TTGCA, the last six bits zero
    std::vector<char> src = {0x1B, char(0xE4)};
    std::vector<char> dst(3, 'x');
    // TTGC is 11 11 10 01 = F9 and the final A gives 00. The third byte keeps its fill, since a
    // destination that is already large enough is not cut down.
    EXPECT_EQ(5u, CSeqConvert::Subseq(src, C::e_Vorn2na, 3, 5, dst));
    EXPECT_EQ("F9 00 78", s_Hex(std::string(dst.begin(), dst.end())));

    std::string four;
    // The halves are 1, 2, 4, 8; from position 1 they shift up by half a byte to 24, and the 8 is
    // followed by a zero half.
    EXPECT_EQ(3u, CSeqConvert::Subseq(std::string("\x12\x48", 2), C::e_Vorn4na, 1, 3, four));
    EXPECT_EQ("24 80", s_Hex(four));

    // Copying within one coding still tidies letters: lower case becomes upper and an unknown
    // nucleotide letter becomes FF. Values of e_Vornstdaa pass unchecked, such as 63, and so do
    // the bytes of an unknown coding, which Convert would refuse.
    struct { C::TCoding coding; std::string src, dst; } cases[] = {
        {C::e_Iupacna, "acgtux", "41 43 47 54 FF FF"},
        {C::e_Iupacaa, "ab*", "41 42 2A"},
        {C::e_Vorneaa, "z-", "5A 2D"},
        {C::e_Vornstdaa, "\x1b\x63", "1B 63"},
        {C::TCoding(11), "ab", "61 62"},
        // no coding takes no bytes, so nothing is copied
        {C::e_not_set, "ab", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        CSeqConvert::Subseq(c.src, c.coding, 0, TSeqPos(c.src.size()), out);
        EXPECT_EQ(c.dst, s_Hex(out)) << int(c.coding);
    }
}

TEST(SeqConvert, Pack)
{
    // The result is 2-bit when each residue within the length is a single base, and 4-bit as soon
    // as one is not. ACGR holds R, the set 5, so it becomes 12 45. Residues after the length have
    // no say: 12 4F cut to three is 1, 2, 4, giving 00 01 10 and zero bits = 18.
    struct {
        C::TCoding from;
        std::string src;
        TSeqPos length;
        C::TCoding chosen;
        std::string dst;
    } cases[] = {
        {C::e_Iupacna, "ACGT", 4, C::e_Vorn2na, "1B"},
        {C::e_Iupacna, "acgtA", 5, C::e_Vorn2na, "1B 00"},
        {C::e_Iupacna, "ACGR", 4, C::e_Vorn4na, "12 45"},
        {C::e_Iupacna, "ACGU", 4, C::e_Vorn4na, "12 4F"},
        {C::e_Vorn4na, s_Bytes({0x12, 0x4F}), 3, C::e_Vorn2na, "18"},   // N after the end
        {C::e_Vorn4na, s_Bytes({0x12, 0xF0}), 3, C::e_Vorn4na, "12 F0"},
        {C::e_Vorn4na, s_Bytes({0x12, 0x40}), 3, C::e_Vorn2na, "18"},
        {C::e_Vorn8na, s_Bytes({1, 2, 0}), 3, C::e_Vorn4na, "12 00"},
        {C::e_Vorn2na_expand, s_Bytes({0, 1, 2, 3, 0}), 5, C::e_Vorn2na, "1B 00"},
        {C::e_Vorn2na, s_Bytes({0x1B}), 4, C::e_Vorn2na, "1B"},
    };
    for (const auto& c : cases) {
        std::vector<char> dst;
        // Starting from e_not_set proves that Pack sets the coding, as no case expects that value.
        C::TCoding chosen = C::e_not_set;
        EXPECT_EQ(c.length, CSeqConvert::Pack(c.src, c.from, dst, chosen, c.length));
        EXPECT_EQ(c.chosen, chosen) << s_Hex(c.src);
        EXPECT_EQ(c.dst, s_Hex(std::string(dst.begin(), dst.end()))) << s_Hex(c.src);
    }
    std::vector<char> dst;
    C::TCoding chosen;
    // This form chooses between nucleotide codings only, so a protein source is an error, not a
    // plain copy.
    EXPECT_THROW(CSeqConvert::Pack(std::string("MKV"), C::e_Iupacaa, dst, chosen, 3),
                 CSeqUtilException);
    EXPECT_EQ(0u, CSeqConvert::Pack(std::string("ACGT"), C::e_Iupacna, dst, chosen, 0));
}

TEST(SeqUtil, SizesAndTypes)
{
    // A part-filled last byte counts in full: five residues need 2 bytes at four a byte and 3 at
    // two a byte.
    EXPECT_EQ(2u, GetBytesNeeded(C::e_Vorn2na, 5));
    EXPECT_EQ(3u, GetBytesNeeded(C::e_Vorn4na, 5));
    EXPECT_EQ(0u, GetBytesNeeded(C::e_not_set, 5));
    EXPECT_EQ(5u, GetBytesNeeded(C::e_Vornstdaa, 5));
    // 4294967295 / 4 has to round up. Adding 3 before the division would wrap to 2 in 32 bits and
    // give 0.
    EXPECT_EQ(1073741824u, GetBytesNeeded(C::e_Vorn2na, 0xFFFFFFFFu));
    EXPECT_EQ(4u, GetBasesPerByte(C::e_Vorn2na));
    // One, not zero, although e_not_set needs no bytes, so the result can serve as a divisor or
    // factor.
    EXPECT_EQ(1u, GetBasesPerByte(C::e_not_set));

    std::string s = "abcd";
    // Three 4-bit residues need 2 bytes, fewer than the 4 already there.
    ResizeDst(s, C::e_Vorn4na, 3);
    EXPECT_EQ("abcd", s);   // never shrinks
    // Growing keeps the old bytes and fills the new ones with zero.
    ResizeDst(s, C::e_Iupacna, 6);
    EXPECT_EQ(std::string("abcd\0\0", 6), s);

    EXPECT_EQ(C::eCodingType_Nucleotide, C::GetCodingType(C::e_Iupacna));
    EXPECT_EQ(C::eCodingType_Nucleotide, C::GetCodingType(C::e_Vorn8na));
    EXPECT_EQ(C::eCodingType_Protein, C::GetCodingType(C::e_Iupacaa));
    EXPECT_EQ(C::eCodingType_Protein, C::GetCodingType(C::e_Vornstdaa));
    // Values that are no coding throw eBadParameter here, unlike the eInvalidCoding of a refused
    // conversion, and carry an empty message.
    for (int bad : {0, 11, -1}) {
        try {
            C::GetCodingType(C::TCoding(bad));
            ADD_FAILURE() << bad;
        } catch (const CSeqUtilException& e) {
            EXPECT_EQ(CSeqUtilException::eBadParameter, e.GetErrCode());
            EXPECT_EQ("", e.GetMsg());
            EXPECT_STREQ("CSeqUtilException", e.GetType());
        }
    }
}

// The packing paths go a whole output byte at a time and finish the rest
// residue by residue; every start and length of a small fixture is checked
// against residues packed one by one here.
TEST(SeqConvert, PackedOutputAtEveryStartAndLength)
{
    // 4-bit values and letters with their 2-bit resolution
    static const int k4naTo2na[16] = {3, 0, 1, 1, 2, 2, 1, 0, 3, 3, 3, 0, 2, 2, 1, 0};
    // Nineteen values, an odd count, so the last byte of src4 is half filled. The seventeen values
    // of the next fixture likewise leave one residue alone in its last byte.
    const std::vector<int> four = {1, 2, 4, 8, 15, 3, 5, 0, 9, 14, 8, 4, 2, 1, 6, 10, 12, 7, 11};
    const std::vector<int> two = {0, 1, 2, 3, 3, 2, 1, 0, 2, 2, 0, 1, 3, 0, 1, 3, 2};
    const std::string letters = "ACGTNTGCAANCGTTGCAN";

    // Packs values, per to a byte, with the first in the high bits and unused low bits left zero.
    // The byte count rounds up, so 5 values at 4 a byte take 2 bytes.
    auto pack = [](const std::vector<int>& values, int per) {
        std::string out((values.size() + per - 1) / per, '\0');
        const int bits = 8 / per;
        for (size_t i = 0; i < values.size(); ++i) {
            // With per 4 and i 5 the value goes into byte 1 at shift 8 - 2 * 2 = 4, the second
            // pair from the top.
            out[i / per] = char(out[i / per] | values[i] << (8 - bits * (int(i % per) + 1)));
        }
        return out;
    };
    // Does no bounds check; the loops keep pos + n within the fixture.
    auto range = [](const auto& all, size_t pos, size_t n) {
        return std::vector<int>(all.begin() + pos, all.begin() + pos + n);
    };
    const std::string src4 = pack(four, 2), src2 = pack(two, 4);

    // Starts in either half of a source byte meet each possible remainder of the output byte, so
    // both the whole-byte path and the tail are reached from each alignment.
    for (size_t pos = 0; pos < four.size(); ++pos) {
        for (size_t n = 1; pos + n <= four.size(); ++n) {
            std::vector<int> want;
            for (int v : range(four, pos, n)) {
                want.push_back(k4naTo2na[v]);
            }
            EXPECT_EQ(s_Hex(s_Convert(src4, C::e_Vorn4na, C::e_Vorn2na, TSeqPos(pos), TSeqPos(n))),
                      s_Hex(pack(want, 4))) << "4na " << pos << " " << n;
        }
    }
    for (size_t pos = 0; pos < two.size(); ++pos) {
        for (size_t n = 1; pos + n <= two.size(); ++n) {
            std::vector<int> want;
            for (int v : range(two, pos, n)) {
                // A 2-bit value is the number of the bit set in 4-bit form: 0 becomes 1 and 3
                // becomes 8.
                want.push_back(1 << v);
            }
            EXPECT_EQ(s_Hex(s_Convert(src2, C::e_Vorn2na, C::e_Vorn4na, TSeqPos(pos), TSeqPos(n))),
                      s_Hex(pack(want, 2))) << "2na " << pos << " " << n;
        }
    }
    for (size_t pos = 0; pos < letters.size(); ++pos) {
        for (size_t n = 1; pos + n <= letters.size(); ++n) {
            std::vector<int> want2, want4;
            for (size_t i = pos; i < pos + n; ++i) {
                // Both expected results come from this one 4-bit value. N falls through to 15,
                // which the table resolves to 0, the same as A.
                int v = letters[i] == 'A' ? 1 : letters[i] == 'C' ? 2 : letters[i] == 'G' ? 4
                      : letters[i] == 'T' ? 8 : 15;
                want2.push_back(k4naTo2na[v]);
                want4.push_back(v);
            }
            EXPECT_EQ(s_Hex(s_Convert(letters, C::e_Iupacna, C::e_Vorn2na, TSeqPos(pos),
                                      TSeqPos(n))),
                      s_Hex(pack(want2, 4))) << "iupacna " << pos << " " << n;
            EXPECT_EQ(s_Hex(s_Convert(letters, C::e_Iupacna, C::e_Vorn4na, TSeqPos(pos),
                                      TSeqPos(n))),
                      s_Hex(pack(want4, 2))) << "iupacna " << pos << " " << n;
        }
    }
}
