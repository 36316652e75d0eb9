// The built-in code set and the residue coding service: conversion and
// packing with their wire forms, validation, and the table lookups with
// their failures.

#include <objects/seq/seqport_util.hpp>
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seq/VORN4na.hpp>
#include <objects/seq/VORN8na.hpp>
#include <objects/seq/VORNeaa.hpp>
#include <objects/seq/VORNpaa.hpp>
#include <objects/seq/VORNstdaa.hpp>
#include <objects/seq/Seq_gap.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <util/sequtil/sequtil_expt.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;
// Checks the residue coding service by converting, packing and validating short sequences and
// comparing counts, bytes, serialized forms and error texts. Small helpers build the inputs, turn
// byte vectors into strings, print them as hex and reduce a thrown exception to its message, so
// most tests are tables of cases run through one loop. Convert writes to a separate output, or to
// the input itself, while Pack works in place, so a packed object is no longer the original input.
// Where a call must refuse its input, the tests also look at the data afterwards, since a refusal
// may not leave a half-made result. The last tests read the built-in code tables directly and pin
// the failures of each lookup.
typedef CSeqportUtil U;

namespace {

std::string s_Write(const CSerialObject& obj, ESerialDataFormat format)
{
    std::ostringstream out;
    {
        // The writer lives in its own block so that it is destroyed, and its buffer flushed,
        // before the text is taken from out.
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(format, out));
        os->Write(&obj, obj.GetThisTypeInfo());
    }
    return out.str();
}

// Makes byte strings comparable in readable form, so a mismatch shows as "8F 50" instead of
// control characters, and zero bytes stay visible.
std::string s_Hex(const std::string& bytes)
{
    std::string s;
    // Room for exactly a space, two digits and the terminator.
    char buf[4];
    // Reading the bytes as unsigned char matters: a negative char such as 0xF5 would widen to
    // FFFFFFF5, which the buffer would cut off.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof(buf), "%s%02X", s.empty() ? "" : " ", c);
        s += buf;
    }
    return s;
}

// Returns a new object on each call, because Pack changes its argument and cases must not share
// one.
CRef<CSeq_data> s_Na(const std::string& text)
{
    CRef<CSeq_data> d(new CSeq_data);
    d->SetIupacna().Set(text);
    return d;
}

// Copies by range, so zero bytes are kept. An expected value with a zero byte therefore needs an
// explicit length, as in std::string("\x1B\x00", 2); a plain literal would end at the zero.
std::string s_Bytes(const std::vector<char>& v)
{
    return std::string(v.begin(), v.end());
}

// Runs f and returns the message of the std::exception it throws, or a fixed marker if it returns
// normally. The marker lets one comparison catch both a wrong message and a missing failure.
// Anything not derived from std::exception passes through.
template <class F>
std::string s_What(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

} // namespace

TEST(SeqportUtil, ConvertAndPackWithTheirWireForms)
{
    CRef<CSeq_data> acgt = s_Na("ACGT");
    // In BER, A0 80 opens choice variant 0 with an indefinite length, 41 04 announces a string of
    // four bytes, 41 43 47 54 are the letters ACGT, and 00 00 closes the choice.
    EXPECT_EQ(s_Hex(s_Write(*acgt, eSerial_AsnBinary)), "A0 80 41 04 41 43 47 54 00 00");

    CSeq_data out;
    EXPECT_EQ(U::Convert(*acgt, &out, CSeq_data::e_Vorn2na, 0, 0, false, 17734276), 4u);
    ASSERT_TRUE(out.IsVorn2na());
    EXPECT_EQ(s_Bytes(out.GetVorn2na().Get()), "\x1B");
    EXPECT_EQ(s_Write(out, eSerial_AsnText), "Seq-data ::= vorn2na '1B'H\n");
    // The same framing for variant 2, with 04 01 for an octet string of one byte: four residues
    // now take a single byte of content.
    EXPECT_EQ(s_Hex(s_Write(out, eSerial_AsnBinary)), "A2 80 04 01 1B 00 00");

    CRef<CSeq_data> acgn = s_Na("ACGN");
    // Pack picks the smallest coding that holds the residues. N does not fit in two bits, so ACGN
    // goes to vorn4na as 1, 2, 4, F; ACGT below goes to vorn2na.
    EXPECT_EQ(U::Pack(acgn.GetPointer()), 4u);
    ASSERT_TRUE(acgn->IsVorn4na());
    EXPECT_EQ(s_Bytes(acgn->GetVorn4na().Get()), "\x12\x4F");
    EXPECT_EQ(U::Pack(acgt.GetPointer()), 4u);
    EXPECT_TRUE(acgt->IsVorn2na());
}

TEST(SeqportUtil, ConversionRangesAndRoundTrips)
{
    // The case count is the number of residues Convert must return, not the number of bytes: three
    // residues in vorn4na take two bytes.
    struct SCase {
        CSeq_data::E_Choice to;
        TSeqPos start, length;
        TSeqPos count;
        std::string bytes;
    };
    CRef<CSeq_data> na = s_Na("ACGTNRYACG");
    // The input has ten residues, at positions 0 to 9. In vorn4na R is A or G, 1 + 4 = 5, and Y is
    // C or T, 2 + 8 = A, so N R gives F5 and Y A gives A1. For vorn2na from 1 for 4, C G T and the
    // N taken as A are 01 10 11 00, or 6C.
    const SCase cases[] = {
        { CSeq_data::e_Vorn4na, 0, 0, 10, "\x12\x48\xF5\xA1\x24" },
        { CSeq_data::e_Vorn4na, 3, 3, 3, "\x8F\x50" },      // odd count: low half 0
        { CSeq_data::e_Vorn2na, 1, 4, 4, "\x6C" },          // C G T N(as A)
        { CSeq_data::e_Vorn8na, 8, 0, 2, "\x02\x04" },      // to the end
        { CSeq_data::e_Iupacna, 10, 0, 0, "" },             // start at the end
        { CSeq_data::e_Iupacna, 2, 100, 8, "GTNRYACG" },    // length cut
    };
    for (const SCase& c : cases) {
        CSeq_data out;
        EXPECT_EQ(U::Convert(*na, &out, c.to, c.start, c.length), c.count) << c.to;
        // Reads the buffer of whichever coding came out; vorn8na is the last branch because no
        // other coding is asked for in the table.
        std::string got = out.IsIupacna() ? out.GetIupacna().Get()
            : out.IsVorn2na() ? s_Bytes(out.GetVorn2na().Get())
            : out.IsVorn4na() ? s_Bytes(out.GetVorn4na().Get())
            : s_Bytes(out.GetVorn8na().Get());
        EXPECT_EQ(s_Hex(got), s_Hex(c.bytes)) << c.to << " " << c.start;
    }

    // back from vorn4na, a gap becomes N; the output may be the input
    CSeq_data packed;
    // The half bytes are 1, 0, 0 and F: A, two gaps and N.
    packed.SetVorn4na().Set() = std::vector<char>{'\x10', '\x0F'};
    U::Convert(packed, &packed, CSeq_data::e_Iupacna);
    EXPECT_EQ(packed.GetIupacna().Get(), "ANNN");
    // from inside a packed byte, and a tail short of a whole byte
    CSeq_data four, two, text;
    // Six residues, ACGTAC. Starting at 1 means beginning in the low half of the first byte, and
    // stopping after 5 leaves the last low half unread.
    four.SetVorn4na().Set() = std::vector<char>{'\x12', '\x48', '\x12'};
    EXPECT_EQ(U::Convert(four, &text, CSeq_data::e_Iupacna, 1, 4), 4u);
    EXPECT_EQ(text.GetIupacna().Get(), "CGTA");
    EXPECT_EQ(U::Convert(four, &text, CSeq_data::e_Iupacna, 0, 5), 5u);
    EXPECT_EQ(text.GetIupacna().Get(), "ACGTA");
    two.SetVorn2na().Set() = std::vector<char>{'\x1B', '\x1B'};
    // Residue 3 is the last pair of the first byte, so this range crosses into the second: T, then
    // A and C.
    EXPECT_EQ(U::Convert(two, &text, CSeq_data::e_Iupacna, 3, 3), 3u);
    EXPECT_EQ(text.GetIupacna().Get(), "TAC");

    // amino acids: the letter codings keep stops and gaps between them
    CSeq_data aa, std, back;
    aa.SetVorneaa().Set("MK*-X");
    EXPECT_EQ(U::Convert(aa, &std, CSeq_data::e_Vornstdaa), 5u);
    // The gap is coded as 0, so the expected string needs its length of 5; otherwise it would end
    // after the stop, 0x19.
    EXPECT_EQ(s_Bytes(std.GetVornstdaa().Get()), std::string("\x0C\x0A\x19\x00\x15", 5));
    U::Convert(std, &back, CSeq_data::e_Vorneaa);
    EXPECT_EQ(back.GetVorneaa().Get(), "MK*-X");
    U::Convert(aa, &back, CSeq_data::e_Iupacaa);
    // The iupacaa result has no stop or gap, so both turn into X here, though the same two
    // residues coming from vornstdaa are refused.
    EXPECT_EQ(back.GetIupacaa().Get(), "MKXXX");
}

// Data of no residues has no buffer: a start past it converts nothing,
// whatever the coding checks of its residues (the sanitizers watch the
// arithmetic on the missing buffer).
TEST(SeqportUtil, EmptyDataConvertsToNothingFromAnyStart)
{
    CSeq_data empty[4];
    empty[0].SetVorn8na();
    empty[1].SetIupacna();
    empty[2].SetVornstdaa();
    empty[3].SetVorn8aa();
    const CSeq_data::E_Choice nucleotides[] = {CSeq_data::e_Iupacna, CSeq_data::e_Vorn4na};
    const CSeq_data::E_Choice proteins[] = {CSeq_data::e_Iupacaa, CSeq_data::e_Vorneaa};
    for (const CSeq_data& in : empty) {
        // Targets are chosen from the input's own kind, since crossing between nucleotides and
        // proteins raises an error of its own and would hide what is tested.
        const bool na = in.IsVorn8na()  ||  in.IsIupacna();
        for (CSeq_data::E_Choice to : na ? nucleotides : proteins) {
            // Start 0 is the end of the empty data; 1 and 100 lie past it, where an unsigned size
            // minus start would wrap around to a huge length.
            for (TSeqPos start : {0u, 1u, 100u}) {
                CSeq_data out;
                EXPECT_EQ(U::Convert(in, &out, to, start, 0), 0u) << in.Which() << " " << to;
            }
        }
    }
}

TEST(SeqportUtil, ConversionAndPackingFailures)
{
    CRef<CSeq_data> na = s_Na("ACGT");
    CSeq_data out, empty, paa;
    // Selects the coding without giving it data; the refusals below depend on the coding alone.
    paa.SetVornpaa();
    EXPECT_EQ(s_What([&] { U::Convert(*na, &out, CSeq_data::e_Gap); }),
              "Requested conversion not implemented");
    EXPECT_EQ(s_What([&] { U::Convert(*na, &out, CSeq_data::e_Vornpna); }),
              "Requested conversion not implemented");
    EXPECT_EQ(s_What([&] { U::Convert(paa, &out, CSeq_data::e_Iupacaa); }),
              "Requested conversion not implemented");
    // An unset choice on either side has its own message, distinct from a pair of codings that
    // cannot be converted.
    EXPECT_EQ(s_What([&] { U::Convert(empty, &out, CSeq_data::e_Iupacna); }),
              "to_code or from_code not set");
    EXPECT_EQ(s_What([&] { U::Convert(*na, &out, CSeq_data::e_not_set); }),
              "to_code or from_code not set");
    EXPECT_EQ(s_What([&] { U::Pack(&paa); }), "Unable tp pack requested coding");

    // the replacement flag matters only for vorn2na
    EXPECT_EQ(U::Convert(*na, &out, CSeq_data::e_Vorn4na, 0, 0, true), 4u);
    EXPECT_TRUE(out.IsVorn4na());

    // U and lower case are no iupacna residues: packing refuses them as
    // Validate reports them, and the data is left as it was
    for (const char* text : { "ACGU", "acgt" }) {
        // A fresh object per text, so that the check after the failed Pack sees exactly what that
        // call left.
        CRef<CSeq_data> bad = s_Na(text);
        EXPECT_NE(s_What([&] { U::Pack(bad.GetPointer()); }), "(no failure)") << text;
        EXPECT_EQ(bad->GetIupacna().Get(), text);
        EXPECT_FALSE(U::FastValidate(*bad));
    }
}

TEST(SeqportUtil, ConversionRefusesWhatTheLibraryWouldReplace)
{
    // The library turns such residues into a fallback (U to T, lower case
    // upper-cased, unknown bytes to N or 255); the service refuses them
    // and leaves the output as it was.
    struct SCase {
        // The bytes are a std::string so that cases can hold zero bytes, and what is only the
        // start of the expected message.
        CSeq_data::E_Choice from;
        std::string bytes;
        CSeq_data::E_Choice to;
        const char* what;
    };
    // Positions count from 0. The space after each number matters: without it "Residue 1" would
    // also match residue 10. In the numeric codings the limit is the last code: 0x1C is 28, one
    // past the top vornstdaa index 27, and 0x10 is 16, one past the highest four-bit value.
    const SCase cases[] = {
        { CSeq_data::e_Iupacna, "ACGU", CSeq_data::e_Vorn4na, "Residue 3 " },
        { CSeq_data::e_Iupacna, "ACgT", CSeq_data::e_Vorn2na, "Residue 2 " },
        { CSeq_data::e_Iupacna, "A-", CSeq_data::e_Vorn8na, "Residue 1 " },
        { CSeq_data::e_Iupacaa, "MkV", CSeq_data::e_Vornstdaa, "Residue 1 " },
        { CSeq_data::e_Vorneaa, "M+", CSeq_data::e_Iupacaa, "Residue 1 " },
        { CSeq_data::e_Vornstdaa, std::string("\x01\x1C", 2), CSeq_data::e_Vorneaa,
          "Residue 1 " },
        // a gap and a stop have no iupacaa letter
        { CSeq_data::e_Vornstdaa, std::string("\x01\x00", 2), CSeq_data::e_Iupacaa,
          "Residue 1 " },
        { CSeq_data::e_Vornstdaa, std::string("\x19", 1), CSeq_data::e_Iupacaa, "Residue 0 " },
        { CSeq_data::e_Vorn8na, std::string("\x01\x10", 2), CSeq_data::e_Iupacna,
          "Residue 1 " },
    };
    for (const SCase& c : cases) {
        CSeq_data in;
        in.Select(c.from);
        // The letter codings hold a string and the others a vector of char, so the same test bytes
        // have to be loaded in two ways.
        if (c.from == CSeq_data::e_Iupacna) {
            in.SetIupacna().Set(c.bytes);
        } else if (c.from == CSeq_data::e_Iupacaa) {
            in.SetIupacaa().Set(c.bytes);
        } else if (c.from == CSeq_data::e_Vorneaa) {
            in.SetVorneaa().Set(c.bytes);
        } else if (c.from == CSeq_data::e_Vornstdaa) {
            in.SetVornstdaa().Set().assign(c.bytes.begin(), c.bytes.end());
        } else {
            in.SetVorn8na().Set().assign(c.bytes.begin(), c.bytes.end());
        }
        CSeq_data out;
        // Filled beforehand so that a conversion that wrote or reselected the output before
        // finding the bad residue would be noticed.
        out.SetIupacna().Set("KEEP");
        std::string what = s_What([&] { U::Convert(in, &out, c.to); });
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(what.rfind(c.what, 0), 0u) << c.from << " " << what;
        EXPECT_TRUE(out.IsIupacna() && out.GetIupacna().Get() == "KEEP") << c.from;
    }

    // only the converted range counts
    CSeq_data out;
    // The two u at 0 and 4 lie outside the range. A C G is 00 01 10, and the zero pair after it
    // makes 0x18.
    EXPECT_EQ(U::Convert(*s_Na("uACGu"), &out, CSeq_data::e_Vorn2na, 1, 3), 3u);
    EXPECT_EQ(s_Bytes(out.GetVorn2na().Get()), "\x18");
    CSeq_data std;
    std.SetVornstdaa().Set() = std::vector<char>{0, 1, 25};
    EXPECT_EQ(U::Convert(std, &out, CSeq_data::e_Vorneaa), 3u);
    EXPECT_EQ(out.GetVorneaa().Get(), "-A*");

    // between a nucleotide and a protein coding the library's own error
    // comes through
    EXPECT_THROW(U::Convert(*s_Na("ACGT"), &out, CSeq_data::e_Iupacaa), CSeqUtilException);
    // The output from the conversion before must survive this failure too.
    EXPECT_EQ(out.GetVorneaa().Get(), "-A*");
}

TEST(SeqportUtil, PackOfOnePerByteAndHalfByteSources)
{
    struct SCase {
        CSeq_data::E_Choice from;
        std::vector<char> bytes;
        TSeqPos length;
        TSeqPos count;
        CSeq_data::E_Choice to;
        std::string packed;
    };
    // The largest TSeqPos; Pack cuts it to the residues present, so it stands for the whole data.
    const TSeqPos kAll = TSeqPos(-1);
    // Only residues within the length decide the coding. With 1, 2, 15 and length 2 the N is left
    // out, and A C packs to 00 01 00 00, or 0x10. Likewise 0x12 0x4F cut to three residues is ACG
    // and fits vorn2na, while its full four include N and stay in vorn4na.
    const SCase cases[] = {
        { CSeq_data::e_Vorn8na, { 1, 2, 4, 8, 1 }, kAll, 5, CSeq_data::e_Vorn2na,
          std::string("\x1B\x00", 2) },
        // a gap is no base
        { CSeq_data::e_Vorn8na, { 1, 0, 4 }, kAll, 3, CSeq_data::e_Vorn4na, "\x10\x40" },
        // the first residues only
        { CSeq_data::e_Vorn8na, { 1, 2, 15 }, 2, 2, CSeq_data::e_Vorn2na, "\x10" },
        // an odd count: the padding half of the last byte is no residue
        { CSeq_data::e_Vorn4na, { '\x12', '\x4F' }, 3, 3, CSeq_data::e_Vorn2na, "\x18" },
        { CSeq_data::e_Vorn4na, { '\x12', '\x4F' }, kAll, 4, CSeq_data::e_Vorn4na, "\x12\x4F" },
    };
    for (const SCase& c : cases) {
        CSeq_data data;
        if (c.from == CSeq_data::e_Vorn8na) {
            data.SetVorn8na().Set() = c.bytes;
        } else {
            data.SetVorn4na().Set() = c.bytes;
        }
        EXPECT_EQ(U::Pack(&data, c.length), c.count) << c.from << " " << c.length;
        // An ASSERT, because the code after it reads the buffer by coding and would make no sense
        // with another one selected.
        ASSERT_EQ(data.Which(), c.to) << c.from << " " << c.length;
        const std::vector<char>& got =
            data.IsVorn2na() ? data.GetVorn2na().Get() : data.GetVorn4na().Get();
        EXPECT_EQ(s_Hex(s_Bytes(got)), s_Hex(c.packed)) << c.from << " " << c.length;
    }

    CSeq_data wide;
    // 16 needs a fifth bit, so it is no vorn8na residue; Pack must fail without touching the valid
    // 1 before it.
    wide.SetVorn8na().Set() = std::vector<char>{1, 16};
    EXPECT_NE(s_What([&] { U::Pack(&wide); }), "(no failure)");
    EXPECT_EQ(wide.GetVorn8na().Get(), (std::vector<char>{1, 16}));
}

TEST(SeqportUtil, PackKeepsWhatNeedsNoPacking)
{
    CSeq_data aa;
    aa.SetIupacaa().Set("MKV");
    EXPECT_EQ(U::Pack(&aa), 3u);
    EXPECT_EQ(aa.GetIupacaa().Get(), "MKV");

    CSeq_data two;
    two.SetVorn2na().Set() = std::vector<char>{'\x1B', '\x00'};
    // Two bytes count as eight residues, since vorn2na data cannot tell padding from a real A.
    EXPECT_EQ(U::Pack(&two), 8u);
    EXPECT_EQ(U::Pack(&two, 8), 8u);
    EXPECT_EQ(two.GetVorn2na().Get().size(), 2u);
    // a shorter length keeps the first residues
    EXPECT_EQ(U::Pack(&two, 3), 3u);
    EXPECT_EQ(s_Bytes(two.GetVorn2na().Get()), "\x18");

    CRef<CSeq_data> na = s_Na("ACGT");
    // For Pack a length of 0 means no residues and leaves the data unpacked, whereas for Convert
    // it means up to the end.
    EXPECT_EQ(U::Pack(na.GetPointer(), 0), 0u);
    EXPECT_TRUE(na->IsIupacna());
}

TEST(SeqportUtil, Validation)
{
    std::vector<TSeqPos> bad;
    CRef<CSeq_data> acge = s_Na("ACGE");
    EXPECT_FALSE(U::FastValidate(*acge));
    U::Validate(*acge, &bad);
    EXPECT_EQ(bad, std::vector<TSeqPos>{3});
    // positions count from the sequence's start; the range is clamped
    CRef<CSeq_data> mixed = s_Na("EACGEa");
    // E at 0 is bad too but lies before the range; the length of 100 is cut to the four residues
    // from 2 on.
    U::Validate(*mixed, &bad, 2, 100);
    EXPECT_EQ(bad, (std::vector<TSeqPos>{4, 5}));
    EXPECT_TRUE(U::FastValidate(*mixed, 1, 3));
    // a start at or past the end gives true and an empty list
    EXPECT_TRUE(U::FastValidate(*acge, 4));
    // The list still holds 4 and 5 from the earlier call, so an empty one shows that Validate
    // clears it even with nothing to check.
    U::Validate(*acge, &bad, 9, 0);
    EXPECT_TRUE(bad.empty());

    CSeq_data std;
    // 27 is the last vornstdaa index and still valid; 28 is the first that is not.
    std.SetVornstdaa().Set() = std::vector<char>{0, 27, 28};
    EXPECT_FALSE(U::FastValidate(std));
    U::Validate(std, &bad);
    EXPECT_EQ(bad, std::vector<TSeqPos>{2});

    // the bit codings are always valid and leave the list alone
    CSeq_data two;
    two.SetVorn2na().Set() = std::vector<char>{'\xFF'};
    // Leaves a single 7 in the list as a marker; had Validate cleared or refilled it, the next
    // check would fail.
    bad.assign(1, 7);
    U::Validate(two, &bad);
    EXPECT_EQ(bad, std::vector<TSeqPos>{7});
    EXPECT_TRUE(U::FastValidate(two));

    CSeq_data gap;
    gap.SetGap();
    EXPECT_EQ(s_What([&] { U::FastValidate(gap); }), "Sequence could not be validated");
}

TEST(SeqportUtil, TheBuiltInTables)
{
    struct SRange { ESeq_code_type code; unsigned from, to; };
    // Both ends are inclusive. The letter codings are indexed by character code, so iupacna runs
    // from 65, 'A', to 89, 'Y', and vorneaa starts at 42, the '*' of a stop; the numeric codings
    // start at 0.
    const SRange ranges[] = {
        { eSeq_code_type_iupacna, 65, 89 }, { eSeq_code_type_iupacaa, 65, 90 },
        { eSeq_code_type_vorneaa, 42, 90 }, { eSeq_code_type_iupacaa3, 0, 27 },
        { eSeq_code_type_vornstdaa, 0, 27 }, { eSeq_code_type_vorn2na, 0, 3 },
        { eSeq_code_type_vorn4na, 0, 15 },
    };
    for (const SRange& r : ranges) {
        EXPECT_TRUE(U::IsCodeAvailable(r.code));
        EXPECT_EQ(U::GetCodeIndexFromTo(r.code), U::TPair(r.from, r.to)) << r.code;
    }
    for (ESeq_code_type code : { eSeq_code_type_vorn8na, eSeq_code_type_vornpna,
                                 eSeq_code_type_vorn8aa, eSeq_code_type_vornpaa }) {
        EXPECT_FALSE(U::IsCodeAvailable(code));
    }
    // An unset choice simply has no table, whereas e_Gap throws, as the lookup failures below
    // show.
    EXPECT_FALSE(U::IsCodeAvailable(CSeq_data::e_not_set));

    EXPECT_EQ(U::GetCode(eSeq_code_type_iupacna, 69), "");
    EXPECT_EQ(U::GetName(CSeq_data::e_Iupacna, 66), "G or T or C");
    EXPECT_EQ(U::GetName(eSeq_code_type_vornstdaa, 18), "Threoine");
    EXPECT_EQ(U::GetName(eSeq_code_type_iupacaa3, 18), "Threonine");
    EXPECT_EQ(U::GetIupacaa3(25), "Ter");
    EXPECT_EQ(U::GetIndex(eSeq_code_type_iupacna, ""), 69u);
    EXPECT_EQ(U::GetIndex(eSeq_code_type_vornstdaa, "*"), 25u);
    // The complement mirrors the four bits: 3 is A or C, whose partners T and G are 8 + 4 = 12.
    // Gap and N map to themselves.
    EXPECT_EQ(U::GetIndexComplement(eSeq_code_type_vorn4na, 3), 12u);
    EXPECT_EQ(U::GetIndexComplement(eSeq_code_type_vorn4na, 0), 0u);
    EXPECT_EQ(U::GetIndexComplement(eSeq_code_type_vorn4na, 15), 15u);
    // E is inside the table's range without being a base, and comes back unchanged instead of
    // failing.
    EXPECT_EQ(U::GetIndexComplement(CSeq_data::e_Iupacna, 'E'), unsigned('E'));
    for (unsigned i = 0;  i < 4;  ++i) {
        // A pairs with T and C with G, so in vorn2na the two indexes of a pair add up to 3.
        EXPECT_EQ(U::GetIndexComplement(eSeq_code_type_vorn2na, i), 3 - i);
    }
    // The map accepts 64, one below the first iupacna index, while GetCode rejects the same value.
    EXPECT_EQ(U::GetMapToIndex(eSeq_code_type_iupacna, eSeq_code_type_vorn4na, 64), 0u);
    // 255 marks an index that is in range but has no counterpart in the target coding, as for the
    // stop, 25, on the next line.
    EXPECT_EQ(U::GetMapToIndex(eSeq_code_type_iupacna, eSeq_code_type_vorn2na, 69), 255u);
    EXPECT_EQ(U::GetMapToIndex(CSeq_data::e_Vornstdaa, CSeq_data::e_Iupacaa, 25), 255u);
    EXPECT_EQ(U::GetMapToIndex(eSeq_code_type_iupacaa, eSeq_code_type_vornstdaa, 'J'), 27u);
}

TEST(SeqportUtil, LookupFailures)
{
    const std::string prefix = "CSeqportUtil::";
    // Each lambda has a type of its own, so std::function is what lets them share one table.
    const std::pair<std::function<void()>, std::string> cases[] = {
        { [] { U::GetCodeIndexFromTo(eSeq_code_type_vorn8na); },
          "GetCodeIndexFromTo -- specified code or code combination not supported" },
        { [] { U::GetCode(eSeq_code_type_iupacna, 64); },
          "GetCodeOrName -- bad index specified: 4294967295" },
        { [] { U::GetIupacaa3(28); }, "GetCodeOrName -- bad index specified: 28" },
        { [] { U::GetName(eSeq_code_type_vornpna, 0); },
          "GetCodeOrName -- specified code or code combination not supported" },
        { [] { U::GetIndex(eSeq_code_type_iupacna, "a"); },
          "GetIndex -- bad symbol specified: a" },
        { [] { U::GetIndex(eSeq_code_type_vorn8aa, "A"); },
          "GetIndex -- specified code or code combination not supported" },
        { [] { U::GetIndexComplement(eSeq_code_type_iupacaa, 65); },
          "GetIndexComplement -- specified code or code combination not supported" },
        { [] { U::GetIndexComplement(eSeq_code_type_vorn2na, 4); },
          "GetIndexComplement -- bad index specified: 4" },
        { [] { U::GetMapToIndex(eSeq_code_type_vorn2na, eSeq_code_type_vornstdaa, 0); },
          "GetMapToIndex -- specified code or code combination not supported" },
        { [] { U::GetMapToIndex(eSeq_code_type_vorn2na, eSeq_code_type_iupacna, 4); },
          "GetMapToIndex -- bad index specified: 4" },
        { [] { U::IsCodeAvailable(CSeq_data::e_Gap); },
          "EChoiceToESeq -- specified code or code combination not supported" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s_What(c.first), prefix + c.second);
    }
    // The messages alone do not fix the exception types, so one failure of each kind is repeated
    // here to pin the class a caller can catch.
    EXPECT_THROW(U::GetIndex(eSeq_code_type_iupacna, "a"), U::CBadSymbol);
    EXPECT_THROW(U::GetIupacaa3(28), U::CBadIndex);
    EXPECT_THROW(U::IsCodeAvailable(CSeq_data::e_Gap), U::CBadType);
}
