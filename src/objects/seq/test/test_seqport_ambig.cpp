// Ambiguous bases replaced from a seeded generator on the way to vorn2na,
// the record of what they were, and the extraction of ambiguous residues.

#include <objects/seq/seqport_util.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seq/VORN4na.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

const CSeq_data& s_Na(const std::string& t)
{
    static CSeq_data d;   // each test reads it before the next call
    d.SetIupacna().Set() = t;
    return d;
}

/// Base i of vorn2na data as a letter.
char s_Base(const CSeq_data& d, size_t i)
{
    unsigned b = Uint1(d.GetVorn2na().Get()[i / 4]);
    return "ACGT"[(b >> (6 - 2 * (i % 4))) & 3];
}

std::string s_Bases(const CSeq_data& d, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += s_Base(d, i);
    }
    return s;
}

/// The bases an iupacna letter allows.
std::string s_Allowed(char c)
{
    switch (c) {
    case 'R': return "AG";
    case 'Y': return "CT";
    case 'N': return "ACGT";
    case 'M': return "AC";
    case 'B': return "CGT";
    default:  return std::string(1, c);
    }
}

} // namespace

TEST(SeqportAmbig, ReplacementIsSeededAndStaysInTheSet)
{
    const std::string text = "ACGTRYNNMBACGTNRYA";
    CSeq_data a, b;
    TSeqPos ca = 0, cb = 0;
    EXPECT_EQ(18u, CSeqportUtil::ConvertWithTovinAmbig(s_Na(text), &a, 0, 0, 18, &ca, nullptr));
    CSeqportUtil::ConvertWithTovinAmbig(s_Na(text), &b, 0, 0, 18, &cb, nullptr);
    EXPECT_EQ(a.GetVorn2na().Get(), b.GetVorn2na().Get());
    EXPECT_EQ(5u, a.GetVorn2na().Get().size());
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_NE(std::string::npos, s_Allowed(text[i]).find(s_Base(a, i))) << i;
    }

    CSeq_data plain;
    TSeqPos c = 0;
    EXPECT_EQ(4u, CSeqportUtil::ConvertWithTovinAmbig(s_Na("ACGT"), &plain, 0, 0, 4, &c,
                                                      nullptr));
    EXPECT_EQ(std::vector<char>{0x1B}, plain.GetVorn2na().Get());

    // the conversion service replaces the same way from the same seed
    CSeq_data conv;
    CSeqportUtil::Convert(s_Na(text), &conv, CSeq_data::e_Vorn2na, 0, 0, true, 17734276);
    EXPECT_EQ(a.GetVorn2na().Get(), conv.GetVorn2na().Get());
    // and in place
    CSeq_data self;
    self.SetIupacna().Set() = text;
    CSeqportUtil::Convert(self, &self, CSeq_data::e_Vorn2na, 0, 0, true, 17734276);
    EXPECT_EQ(a.GetVorn2na().Get(), self.GetVorn2na().Get());
}

TEST(SeqportAmbig, Record)
{
    CSeq_data out;
    TSeqPos counter = 0;
    std::vector<Uint4> record;
    EXPECT_EQ(6u, CSeqportUtil::ConvertWithTovinAmbig(s_Na("ACNNNG"), &out, 0, 0, 6, &counter,
                                                      &record));
    EXPECT_EQ(6u, counter);
    ASSERT_EQ(2u, record.size());
    EXPECT_EQ(1u, record[0]);
    EXPECT_EQ((15u << 28) | (2u << 24) | 2u, record[1]);
    EXPECT_EQ("AC", s_Bases(out, 2));
    EXPECT_EQ('G', s_Base(out, 5));

    // a second piece goes after the sixth residue, its runs counted from there
    EXPECT_EQ(3u, CSeqportUtil::ConvertWithTovinAmbig(s_Na("TRA"), &out, 0, 0, 9, &counter,
                                                      &record));
    EXPECT_EQ(9u, counter);
    ASSERT_EQ(3u, record.size());
    EXPECT_EQ(2u, record[0]);
    EXPECT_EQ((5u << 28) | 7u, record[2]);   // R, one residue, at 7
    EXPECT_EQ(3u, out.GetVorn2na().Get().size());
    EXPECT_EQ("AC", s_Bases(out, 2));
    EXPECT_EQ('G', s_Base(out, 5));
    EXPECT_EQ('T', s_Base(out, 6));
    EXPECT_EQ('A', s_Base(out, 8));

    // seventeen N: runs of 16 and 1
    record.clear();
    counter = 0;
    CSeqportUtil::ConvertWithTovinAmbig(s_Na(std::string(17, 'N')), &out, 0, 0, 17, &counter,
                                        &record);
    ASSERT_EQ(3u, record.size());
    EXPECT_EQ(2u, record[0]);
    EXPECT_EQ((15u << 28) | (15u << 24) | 0u, record[1]);
    EXPECT_EQ((15u << 28) | 16u, record[2]);

    // the long format from a total of 16777215 on
    record.clear();
    counter = 0;
    CSeqportUtil::ConvertWithTovinAmbig(s_Na("AYYA"), &out, 0, 0, 16777215, &counter, &record);
    ASSERT_EQ(3u, record.size());
    EXPECT_EQ(0x80000002u, record[0]);
    EXPECT_EQ((10u << 28) | (1u << 16), record[1]);
    EXPECT_EQ(1u, record[2]);

    // a start past the end: nothing written, the counter kept
    record.clear();
    counter = 0;
    EXPECT_EQ(0u, CSeqportUtil::ConvertWithTovinAmbig(s_Na("AC"), &out, 2, 0, 2, &counter,
                                                      &record));
    EXPECT_EQ(0u, counter);
    EXPECT_TRUE(record.empty());
}

TEST(SeqportAmbig, Vorn4naInput)
{
    // A, gap, C, N, G, T: the gap becomes T and is not recorded
    CSeq_data in;
    in.SetVorn4na().Set() = {0x10, 0x2F, 0x48};
    CSeq_data out;
    TSeqPos counter = 0;
    std::vector<Uint4> record;
    EXPECT_EQ(6u, CSeqportUtil::ConvertWithTovinAmbig(in, &out, 0, 0, 6, &counter, &record));
    EXPECT_EQ("ATC", s_Bases(out, 3));
    EXPECT_EQ("GT", s_Bases(out, 6).substr(4));
    ASSERT_EQ(2u, record.size());
    EXPECT_EQ((15u << 28) | 3u, record[1]);

    // an odd start drops the residue the byte brought along; positions hold
    record.clear();
    counter = 0;
    EXPECT_EQ(3u, CSeqportUtil::ConvertWithTovinAmbig(in, &out, 1, 3, 3, &counter, &record));
    EXPECT_EQ("TC", s_Bases(out, 2));
    EXPECT_EQ(1u, out.GetVorn2na().Get().size());
    ASSERT_EQ(2u, record.size());
    EXPECT_EQ((15u << 28) | 2u, record[1]);

    std::vector<TSeqPos> positions;
    CSeq_data ambig;
    EXPECT_EQ(2u, CSeqportUtil::GetAmbigs(in, &ambig, &positions));
    EXPECT_EQ((std::vector<TSeqPos>{1, 3}), positions);
    EXPECT_EQ(std::vector<char>{0x0F}, ambig.GetVorn4na().Get());
}

TEST(SeqportAmbig, GetAmbigs)
{
    std::vector<TSeqPos> positions = {99};
    CSeq_data out;
    EXPECT_EQ(3u, CSeqportUtil::GetAmbigs(s_Na("ACNTRY"), &out, &positions));
    EXPECT_EQ("NRY", out.GetIupacna().Get());
    EXPECT_EQ((std::vector<TSeqPos>{2, 4, 5}), positions);

    // N N A N from 1 for 2: the N at 1 only
    CSeq_data packed;
    packed.SetVorn4na().Set() = {char(0xFF), 0x1F};
    EXPECT_EQ(1u, CSeqportUtil::GetAmbigs(packed, &out, &positions, CSeq_data::e_Vorn2na, 1, 2));
    EXPECT_EQ(std::vector<char>{char(0xF0)}, out.GetVorn4na().Get());
    EXPECT_EQ(std::vector<TSeqPos>{1}, positions);

    CSeq_data kept;
    kept.SetIupacna().Set() = "kept";
    EXPECT_EQ(0u, CSeqportUtil::GetAmbigs(packed, &kept, &positions, CSeq_data::e_Iupacna));
    EXPECT_EQ("kept", kept.GetIupacna().Get());
    EXPECT_EQ(0u, CSeqportUtil::GetAmbigs(s_Na("AC"), &out, &positions, CSeq_data::e_Vorn2na,
                                          2, 0));
}
