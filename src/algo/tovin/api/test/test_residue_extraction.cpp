// Residue buffers as the engine reads them, byte for byte: buffer lengths,
// sentinels, strands, protein checks and 2-bit packing.

#include <gtest/gtest.h>

#include <algo/tovin/api/bioseq_set_source.hpp>
#include <algo/tovin/api/query_source.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include "query_fixture.hpp"

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;
using namespace vorn::tovin::test;

namespace {

// Copies exactly s.length bytes, a length that counts sentinels too, as the three-residue proteins
// below with their five bytes show. The bytes are widened to int so that a failed comparison
// prints numbers.
std::vector<int> Bytes(const STovinSequence& s)
{
    std::vector<int> out;
    for (TSeqPos i = 0; i < s.length; ++i)
        out.push_back(s.data.get()[i]);
    return out;
}

CRef<CSeq_data> Iupacna(const std::string& bases)
{
    CRef<CSeq_data> d(new CSeq_data);
    d->SetIupacna().Set(bases);
    return d;
}

// Takes raw residue codes instead of letters, so a test can also hand over codes that stand for no
// residue, such as 30.
CRef<CSeq_data> Codes(const std::vector<char>& codes)
{
    CRef<CSeq_data> d(new CSeq_data);
    d->SetVornstdaa().Set() = codes;
    return d;
}

// Runs the callable and returns the text of the exception it throws. Success gives a text of its
// own, so a missing exception fails the comparison with a readable message; exceptions not derived
// from CException pass through.
template <class F>
std::string FailureText(F f)
{
    try {
        f();
    } catch (const CException& e) {
        return e.GetMsg();
    }
    return "no failure";
}

} // namespace

TEST(BufferRules, LengthsPerEncodingStrandAndSentinels)
{
    // Packed bases take n / 4 + 1 bytes, so 4 bases need 2 bytes and 3 need 1. Unpacked
    // nucleotides take n bytes a strand, plus a sentinel at each end and one between the strands:
    // 2 * 10 + 3 = 23 for both, 10 + 2 = 12 for one. A protein has its two sentinels even when
    // none are asked for, and the strand does not double it. No residues need no buffer, sentinels
    // or not.
    struct SCase {
        TSeqPos n;
        ETovinEncoding enc;
        ENa_strand strand;
        ESentinelType sentinel;
        TSeqPos expected;
    } cases[] = {
        {0, eTovinEncodingVorn2na, eNa_strand_plus, eWithSentinels, 0},
        {0, eTovinEncodingProtein, eNa_strand_unknown, eWithSentinels, 0},
        {0, eTovinEncodingNucleotide, eNa_strand_both, eWithSentinels, 0},
        {4, eTovinEncodingVorn2na, eNa_strand_plus, eWithoutSentinels, 2},
        {3, eTovinEncodingVorn2na, eNa_strand_plus, eWithoutSentinels, 1},
        {10, eTovinEncodingNucleotide, eNa_strand_both, eWithSentinels, 23},
        {10, eTovinEncodingNucleotide, eNa_strand_plus, eWithSentinels, 12},
        {10, eTovinEncodingVorn4na, eNa_strand_both, eWithoutSentinels, 20},
        {10, eTovinEncodingVorn4na, eNa_strand_minus, eWithoutSentinels, 10},
        {10, eTovinEncodingProtein, eNa_strand_both, eWithoutSentinels, 12},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.expected, CalculateSeqBufferLength(c.n, c.enc, c.strand, c.sentinel))
            << "n=" << c.n << " encoding=" << c.enc << " strand=" << c.strand;
    }
    // Strand and sentinels are left to their defaults; the encoding alone must be enough for a
    // refusal.
    EXPECT_THROW(CalculateSeqBufferLength(5, ETovinEncoding(4)), CTovinException);
}

TEST(BufferRules, SentinelBytesAndEncodings)
{
    EXPECT_EQ(0, GetSentinelByte(eTovinEncodingProtein));
    EXPECT_EQ(15, GetSentinelByte(eTovinEncodingNucleotide));
    EXPECT_EQ(15, GetSentinelByte(eTovinEncodingVorn4na));
    // Packed bases have no sentinel: with two bits a base, every value is already a base.
    EXPECT_EQ("Unsupported encoding",
              FailureText([] { GetSentinelByte(eTovinEncodingVorn2na); }));
    EXPECT_EQ(eTovinEncodingProtein, GetQueryEncoding(eProgRpsTovin));
    EXPECT_EQ(eTovinEncodingVorn4na, GetQueryEncoding(eProgRpsTtovinn));
    EXPECT_EQ(eTovinEncodingNucleotide, GetQueryEncoding(eProgTovinn));
    EXPECT_EQ(eTovinEncodingVorn4na, GetSubjectEncoding(eProgTtovinn));
    // This call has to end the process, not throw, which is why FailureText is not used. The empty
    // pattern accepts any output of the dying child process.
    EXPECT_DEATH(GetSubjectEncoding(eProgRpsTovin), "");
}

TEST(BufferRules, StrandChoice)
{
    // For a protein query the result is unknown, whatever the location and the option say. For
    // nucleotides an option other than unknown wins over the location, so plus with the option
    // minus gives minus. With the option unknown the location's strand counts, and if that is
    // missing too, both strands are searched.
    struct SCase {
        ETovinProgramType program;
        ENa_strand location;
        ENa_strand option;
        ENa_strand expected;
    } cases[] = {
        {eProgRpsTovin, eNa_strand_minus, eNa_strand_plus, eNa_strand_unknown},
        {eProgRpsTovin, eNa_strand_both, eNa_strand_both, eNa_strand_unknown},
        {eProgTovinn, eNa_strand_unknown, eNa_strand_both, eNa_strand_both},
        {eProgTovinn, eNa_strand_plus, eNa_strand_minus, eNa_strand_minus},
        {eProgTovinn, eNa_strand_minus, eNa_strand_unknown, eNa_strand_minus},
        {eProgTovinx, eNa_strand_unknown, eNa_strand_unknown, eNa_strand_both},
    };
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr("q");
    for (const SCase& c : cases) {
        CSeq_loc loc;
        loc.SetInt(*MakeInterval(*id, 0, 9));
        // An unknown strand is left unset, so those rows test a location that carries no strand at
        // all.
        if (c.location != eNa_strand_unknown)
            loc.SetStrand(c.location);
        EXPECT_EQ(c.expected, TovinSetup_GetStrand(loc, c.program, c.option))
            << "program " << c.program << " location " << c.location;
    }
}

TEST(ProteinExtraction, PyrrolysineBecomesXWithAWarning)
{
    CTovinSeqVectorFromCSeq_data sv(MakeProtein("p", "MOX")->GetInst().GetSeq_data(), 3);
    std::string warnings = "before;";
    // Both strands and no sentinels are asked for, yet the protein comes out once and framed by
    // zeros, as the length rules say.
    STovinSequence s = GetSequence_OMF(sv, eTovinEncodingProtein, eNa_strand_both,
                                       eWithoutSentinels, &warnings);
    EXPECT_EQ((std::vector<int>{0, 12, 21, 21, 0}), Bytes(s));
    // The warning is added behind the text already in the string, so callers can collect several.
    // Position 1 counts residues from 0 and leaves the sentinel out; in the buffer the O sits at
    // index 2.
    EXPECT_EQ("before;One or more O characters replaced by X for alignment score "
              "calculations at positions 1",
              warnings);
}

TEST(ProteinExtraction, SelenocysteineAndJPassWithoutWarning)
{
    // Codes 24 and 27 lie on either side of 26, the O that gets replaced, so a check that took in
    // a neighbour of that code would be caught here.
    CTovinSeqVectorFromCSeq_data sv(*Codes({24, 27, 1}), 3);
    std::string warnings;
    STovinSequence s = GetSequence_OMF(sv, eTovinEncodingProtein, eNa_strand_unknown,
                                       eWithSentinels, &warnings);
    EXPECT_EQ((std::vector<int>{0, 24, 27, 1, 0}), Bytes(s));
    EXPECT_EQ("", warnings);
}

// Long queries are checked eight residues at a time: an O or an invalid code
// is found at any place, beside the largest valid code and beside bytes
// whose top bit is set, and nothing else is changed.
TEST(ProteinExtraction, OddResiduesAreFoundAnywhereInALongQuery)
{
    // One string carries either the warning or the text of the exception, so the cases below need
    // only one comparison. A successful result holds at least the two sentinels, so an empty
    // vector means that the extraction threw. Both returns must have the same type for the lambda
    // to compile.
    auto extract = [](const std::vector<char>& codes, std::string* warnings) {
        CTovinSeqVectorFromCSeq_data sv(*Codes(codes), TSeqPos(codes.size()));
        try {
            STovinSequence s = GetSequence_OMF(sv, eTovinEncodingProtein, eNa_strand_unknown,
                                               eWithSentinels, warnings);
            return Bytes(s);
        } catch (const CTovinException& e) {
            *warnings = e.GetMsg();
            return std::vector<int>();
        }
    };
    // The lengths lie around the step of eight: one short of it, exact, one over, two full steps,
    // two steps with seven left, and eight steps.
    for (size_t length : {7, 8, 9, 16, 23, 64}) {
        const std::vector<char> plain(length, 27);   // the largest valid code
        std::string warnings;
        std::vector<int> expected(1, 0);
        expected.insert(expected.end(), plain.begin(), plain.end());
        expected.push_back(0);
        EXPECT_EQ(expected, extract(plain, &warnings)) << length;
        EXPECT_EQ("", warnings) << length;
        // First, middle and last residue: for length 9 these are 0, 4 and 8, where 8 is the one
        // left after a full step of eight.
        for (size_t at : {size_t(0), length / 2, length - 1}) {
            std::vector<char> with_o = plain;
            with_o[at] = 26;
            // The string is shared by all the cases and warnings are appended, so it must be
            // emptied before each extraction.
            warnings.clear();
            std::vector<int> x = expected;
            // One further on than in the query, because the leading sentinel takes index 0.
            x[at + 1] = 21;
            EXPECT_EQ(x, extract(with_o, &warnings)) << length << " " << at;
            EXPECT_EQ("One or more O characters replaced by X for alignment score "
                      "calculations at positions " + std::to_string(at),
                      warnings);
            // 28 is the first code past the valid ones and 0x7f the largest without the top bit.
            // 0x80 and 0xff have it set and are negative where char is signed, so a signed
            // comparison would take them for small codes.
            for (char bad : {char(28), char(0x7f), char(0x80), char(0xff)}) {
                std::vector<char> with_bad = plain;
                with_bad[at] = bad;
                warnings.clear();
                EXPECT_TRUE(extract(with_bad, &warnings).empty());
                EXPECT_EQ("Invalid residues found at positions " + std::to_string(at), warnings)
                    << length << " " << at << " " << int(bad);
            }
        }
    }
}

TEST(ProteinExtraction, InvalidCodesListAtMostTwentyPositions)
{
    // No string for warnings is passed, so this also covers the call without one. The literal at
    // the end is wrapped in std::string because both returns of the lambda must have one type.
    auto fail = [](const std::vector<char>& codes) {
        CTovinSeqVectorFromCSeq_data sv(*Codes(codes), TSeqPos(codes.size()));
        try {
            GetSequence_OMF(sv, eTovinEncodingProtein, eNa_strand_unknown, eWithSentinels);
        } catch (const CTovinException& e) {
            EXPECT_EQ(CTovinException::eInvalidCharacter, e.GetErrCode());
            return e.GetMsg();
        }
        return std::string("no failure");
    };
    // Positions count from 0: the two codes of 30 are the fourth and the eighth residue.
    EXPECT_EQ("Invalid residues found at positions 3, 7",
              fail({1, 2, 3, 30, 4, 5, 6, 30, 7}));

    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += (i ? ", " : "") + std::to_string(i);
    // Exactly twenty bad residues are all listed without the closing note; the note appears only
    // when some are left out, as with the 25 below.
    EXPECT_EQ("Invalid residues found at positions " + twenty,
              fail(std::vector<char>(20, 30)));
    EXPECT_EQ("Invalid residues found at positions " + twenty +
                  ",... (only first 20 shown)",
              fail(std::vector<char>(25, 30)));
}

TEST(NucleotideExtraction, SingleStrandFramedBySentinels)
{
    CTovinSeqVectorFromCSeq_data sv(*Iupacna("ACGTN"), 5);
    STovinSequence s = GetSequence_OMF(sv, eTovinEncodingVorn4na, eNa_strand_plus,
                                       eWithSentinels);
    // Each base has a bit of its own here, 1, 2, 4 and 8, and N has all four, which makes it equal
    // to the sentinel. The last two values are therefore the N and then the closing sentinel.
    EXPECT_EQ((std::vector<int>{15, 1, 2, 4, 8, 15, 15}), Bytes(s));

    CTovinSeqVectorFromCSeq_data minus(*Iupacna("ACGTN"), 5);
    STovinSequence m = GetSequence_OMF(minus, eTovinEncodingNucleotide, eNa_strand_minus,
                                       eWithSentinels);
    // NACGT in the engine's letter codes.
    EXPECT_EQ((std::vector<int>{15, 14, 0, 1, 2, 3, 15}), Bytes(m));
}

TEST(NucleotideExtraction, BothStrands)
{
    CTovinSeqVectorFromCSeq_data sv(*Iupacna("ACGTN"), 5);
    // Without sentinels nothing separates the strands: the five bases are followed at once by
    // their reverse complement, so the N that ends the first half, 14, meets the N that begins the
    // second.
    STovinSequence bare = GetSequence_OMF(sv, eTovinEncodingNucleotide, eNa_strand_both,
                                          eWithoutSentinels);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 14, 14, 0, 1, 2, 3}), Bytes(bare));

    CTovinSeqVectorFromCSeq_data sv2(*Iupacna("AAC"), 3);
    STovinSequence framed = GetSequence_OMF(sv2, eTovinEncodingVorn4na, eNa_strand_both,
                                            eWithSentinels);
    // One sentinel between the strands serves both, which makes 2 * 3 + 3 = 9 bytes. The minus
    // strand of AAC is GTT: 4, 8, 8.
    EXPECT_EQ((std::vector<int>{15, 1, 1, 2, 15, 4, 8, 8, 15}), Bytes(framed));
}

TEST(NucleotideExtraction, PackedTwoBitsPerBase)
{
    auto pack = [](const std::vector<Uint1>& bases) {
        STovinSequence src(TSeqPos(bases.size()));
        for (size_t i = 0; i < bases.size(); ++i)
            src.data.get()[i] = bases[i];
        return Bytes(CompressVorn2na(src));
    };
    // The first four bases give 0 * 64 + 1 * 16 + 2 * 4 + 3 = 27. The fifth goes to the top of the
    // last byte, whose low bits count the bases left over: 3 * 64 + 1 = 193. With nothing left
    // over that byte is still there, as 0.
    EXPECT_EQ((std::vector<int>{27, 193}), pack({0, 1, 2, 3, 3}));
    EXPECT_EQ((std::vector<int>{27, 0}), pack({0, 1, 2, 3}));
    EXPECT_EQ((std::vector<int>{0xE0 | 2}), pack({3, 2}));

    // The minus strand and the sentinels asked for have no effect on packed output. The reverse
    // complement, AACGT, would start with 6 instead of 27.
    CTovinSeqVectorFromCSeq_data sv(*Iupacna("ACGTT"), 5);
    EXPECT_EQ((std::vector<int>{27, 193}),
              Bytes(GetSequence_OMF(sv, eTovinEncodingVorn2na, eNa_strand_minus,
                                    eWithSentinels)));
}

TEST(NucleotideExtraction, EmptyAndUnsupported)
{
    // An empty sequence is an error for each of the four encodings, although
    // CalculateSeqBufferLength answers 0 for it without complaint.
    CTovinSeqVectorFromCSeq_data empty(*Iupacna(""), 0);
    for (ETovinEncoding e : {eTovinEncodingProtein, eTovinEncodingNucleotide,
                             eTovinEncodingVorn4na, eTovinEncodingVorn2na}) {
        EXPECT_EQ("Sequence contains no data", FailureText([&] {
                      GetSequence_OMF(empty, e, eNa_strand_plus, eWithSentinels);
                  })) << e;
    }
    // Has residues, so that the encoding is what gets refused and not the missing data.
    CTovinSeqVectorFromCSeq_data sv(*Iupacna("ACGT"), 4);
    EXPECT_EQ("Unsupported encoding", FailureText([&] {
                  GetSequence_OMF(sv, ETovinEncoding(9), eNa_strand_plus, eWithSentinels);
              }));
}

TEST(SeqVectorFromSeqData, CodingsAndStrands)
{
    CTovinSeqVectorFromCSeq_data sv(*Iupacna("ACGT"), 4);
    // No coding was set yet, so this is the one a new vector starts with.
    EXPECT_EQ((std::vector<int>{1, 2, 4, 8}),
              (std::vector<int>{sv[0], sv[1], sv[2], sv[3]}));
    // The index equal to the length is already out of range and throws, so a loop must stop before
    // it.
    EXPECT_THROW(sv[4], CCoreException);
    sv.SetCoding(CSeq_data::e_Vorn2na);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}),
              (std::vector<int>{sv[0], sv[1], sv[2], sv[3]}));
    EXPECT_EQ("Requesting invalid encoding, only Vornstdaa, Vorn4na, and Vorn2na are "
              "supported",
              FailureText([&] { sv.SetCoding(CSeq_data::e_Iupacna); }));

    // Minus twice complements once; plus gives back the residues as built.
    CTovinSeqVectorFromCSeq_data strands(*Iupacna("AACG"), 4);
    // The vector remembers which strand it holds. The first call turns AACG into CGTT, which is 2,
    // 4, 8, 8, and the second finds it turned already and gives the same; a second turn would
    // bring back 1, 1, 2, 4.
    std::vector<unsigned char> buf(4);
    strands.GetStrandData(eNa_strand_minus, buf.data());
    strands.GetStrandData(eNa_strand_minus, buf.data());
    EXPECT_EQ((std::vector<unsigned char>{2, 4, 8, 8}), buf);
    // Despite its name the result is neither packed nor turned back: it has one two-bit code in
    // each byte and follows the strand last asked for.
    STovinSequence packed = strands.GetCompressedPlusStrand();
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3}), Bytes(packed));   // CGTT, still minus
    // This call turns the strand back, but its output is overwritten unread. The coding is then
    // set to Vorn4na before the second call, whose bytes are the ones compared.
    strands.GetStrandData(eNa_strand_plus, buf.data());
    strands.SetCoding(CSeq_data::e_Vorn4na);
    strands.GetStrandData(eNa_strand_plus, buf.data());
    EXPECT_EQ((std::vector<unsigned char>{1, 1, 2, 4}), buf);
}

TEST(SeqVectorFromSeqData, KindsNotHandled)
{
    CSeq_data d;
    d.SetVorn8na().Set() = std::vector<char>{1, 2};
    std::string text = FailureText([&] { CTovinSeqVectorFromCSeq_data sv(d, 2); });
    // The expected text holds the full signature of the constructor, so renaming a namespace or
    // changing a parameter type changes this message too.
    EXPECT_EQ("Encoding not handled in "
              "vorn::tovin::CTovinSeqVectorFromCSeq_data::CTovinSeqVectorFromCSeq_data("
              "const vorn::objects::CSeq_data&, vorn::TSeqPos) 5",
              text);
}
