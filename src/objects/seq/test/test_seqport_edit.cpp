// Residue editing of Seq-data: copy, keep, append, complement and reverse.

#include <objects/seq/seqport_util.hpp>
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seq/VORN4na.hpp>
#include <objects/seq/VORNstdaa.hpp>
#include <util/sequtil/sequtil_expt.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Runs the residue editing calls of CSeqportUtil on small inputs and compares both the returned
// residue count and the bytes left behind. The helpers build a fresh object for each input, so
// calls that edit in place cannot disturb another case. The calls with a separate output mostly
// reuse one object named out, which also shows that a result replaces whatever coding and content
// was there before. Start and length count residues, not bytes, and a length of 0 runs to the end
// of the data.
typedef std::vector<char> TBytes;

// Four residues share a byte, the first in the top two bits, with A, C, G, T as 0 to 3: 0x1B is 00
// 01 10 11, or ACGT. The data holds no residue count, so its length is a multiple of four.
CRef<CSeq_data> s_2na(TBytes b)
{
    CRef<CSeq_data> d(new CSeq_data);
    d->SetVorn2na().Set() = b;
    return d;
}

// Two residues share a byte, the first in the high half, one bit per base: A 1, C 2, G 4, T 8. So
// 0x12 is AC, and F stands for N.
CRef<CSeq_data> s_4na(TBytes b)
{
    CRef<CSeq_data> d(new CSeq_data);
    d->SetVorn4na().Set() = b;
    return d;
}

CRef<CSeq_data> s_Na(const std::string& t)
{
    CRef<CSeq_data> d(new CSeq_data);
    d->SetIupacna().Set() = t;
    return d;
}

CRef<CSeq_data> s_Std(TBytes b)
{
    CRef<CSeq_data> d(new CSeq_data);
    d->SetVornstdaa().Set() = b;
    return d;
}

} // namespace

TEST(SeqportEdit, Keep)
{
    CRef<CSeq_data> d = s_2na({0x1B, 0x1B});
    // From ACGTACGT this keeps CGT, shifted to the front of the byte: 01 10 11 and a zero pair
    // give 0x6C.
    EXPECT_EQ(3u, CSeqportUtil::Keep(d.GetPointer(), 1, 3));
    EXPECT_EQ(TBytes{0x6C}, d->GetVorn2na().Get());

    d = s_2na({0x1B, 0x1B});
    EXPECT_EQ(8u, CSeqportUtil::Keep(d.GetPointer(), 0, 0));
    EXPECT_EQ((TBytes{0x1B, 0x1B}), d->GetVorn2na().Get());
    // A start at the end empties the data but keeps its coding selected.
    EXPECT_EQ(0u, CSeqportUtil::Keep(d.GetPointer(), 8, 1));
    EXPECT_TRUE(d->IsVorn2na());
    EXPECT_TRUE(d->GetVorn2na().Get().empty());

    d = s_4na({0x12, 0x48, char(0xF1)});
    // The six residues are ACGTNA. The length is cut to the three left from 3, TNA, and the unused
    // last half byte is 0.
    EXPECT_EQ(3u, CSeqportUtil::Keep(d.GetPointer(), 3, 100));
    EXPECT_EQ((TBytes{char(0x8F), 0x10}), d->GetVorn4na().Get());

    d = s_Na("ACGTAC");
    EXPECT_EQ(2u, CSeqportUtil::Keep(d.GetPointer(), 2, 2));
    EXPECT_EQ("GT", d->GetIupacna().Get());

    CSeq_data none;
    none.SetVorn8na();
    EXPECT_THROW(CSeqportUtil::Keep(&none, 0, 1), std::runtime_error);
}

TEST(SeqportEdit, GetCopy)
{
    CSeq_data out;
    EXPECT_EQ(3u, CSeqportUtil::GetCopy(*s_4na({0x12, 0x48}), &out, 1, 3));
    EXPECT_EQ((TBytes{0x24, char(0x80)}), out.GetVorn4na().Get());

    // With nothing to copy, out still takes over the input's coding, replacing the vorn4na data of
    // the call before.
    EXPECT_EQ(0u, CSeqportUtil::GetCopy(*s_Std({1, 2}), &out, 2, 1));
    EXPECT_TRUE(out.IsVornstdaa());
    EXPECT_TRUE(out.GetVornstdaa().Get().empty());

    EXPECT_EQ(2u, CSeqportUtil::GetCopy(*s_Na("ACGT"), &out, 2, 0));
    EXPECT_EQ("GT", out.GetIupacna().Get());

    CSeq_data gap;
    gap.SetGap();
    try {
        CSeqportUtil::GetCopy(gap, &out, 0, 1);
        // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("GetCopy() is not implemented for the requested sequence type", e.what());
    }
}

TEST(SeqportEdit, Append)
{
    CSeq_data out;
    // A C G from the first, T T from the second (0xF0)
    EXPECT_EQ(5u, CSeqportUtil::Append(&out, *s_2na({0x1B}), 0, 3, *s_2na({char(0xF0)}), 0, 2));
    ASSERT_EQ(2u, out.GetVorn2na().Get().size());
    EXPECT_EQ(0x1B, Uint1(out.GetVorn2na().Get()[0]));
    // Only the fifth residue is checked here; the mask leaves out the three pairs after it, which
    // hold no residue.
    EXPECT_EQ(0xC0, Uint1(out.GetVorn2na().Get()[1]) & 0xC0);

    // unaligned on both sides: C G from 1B, then G T A from 1B at 2
    EXPECT_EQ(5u, CSeqportUtil::Append(&out, *s_2na({0x1B}), 1, 2, *s_2na({0x1B, 0x1B}), 2, 3));
    // C G G T is 01 10 10 11, so 0x6B; the fifth residue, A, is the 00 checked next.
    EXPECT_EQ(0x6B, Uint1(out.GetVorn2na().Get()[0]));
    EXPECT_EQ(0x00, Uint1(out.GetVorn2na().Get()[1]) & 0xC0);

    // the first start past its input: a copy of the second range
    EXPECT_EQ(3u, CSeqportUtil::Append(&out, *s_4na({0x12}), 5, 1, *s_4na({0x12, 0x48}), 1, 3));
    EXPECT_EQ((TBytes{0x24, char(0x80)}), out.GetVorn4na().Get());

    EXPECT_EQ(5u, CSeqportUtil::Append(&out, *s_Na("ACGT"), 1, 2, *s_Na("TTT"), 0, 0));
    EXPECT_EQ("CGTTT", out.GetIupacna().Get());
    EXPECT_EQ(2u, CSeqportUtil::Append(&out, *s_Na("ACGT"), 4, 0, *s_Na("TTT"), 1, 0));
    EXPECT_EQ("TT", out.GetIupacna().Get());
    // For the letter codings a start equal to the size takes nothing, but one beyond it throws,
    // unlike the packed and vornstdaa cases, which then just skip that input.
    EXPECT_THROW(CSeqportUtil::Append(&out, *s_Na("ACGT"), 5, 0, *s_Na("TTT"), 1, 0),
                 std::out_of_range);
    EXPECT_EQ(0u, CSeqportUtil::Append(&out, *s_Na("ACGT"), 4, 0, *s_Na("TTT"), 3, 0));

    // vornstdaa: a start past one input takes nothing from it
    EXPECT_EQ(2u, CSeqportUtil::Append(&out, *s_Std({1, 2, 3}), 9, 0, *s_Std({4, 5}), 0, 0));
    EXPECT_EQ((TBytes{4, 5}), out.GetVornstdaa().Get());
    EXPECT_EQ(4u, CSeqportUtil::Append(&out, *s_Std({1, 2, 3}), 1, 0, *s_Std({4, 5}), 0, 0));
    EXPECT_EQ((TBytes{2, 3, 4, 5}), out.GetVornstdaa().Get());

    CSeq_data aa;
    aa.SetIupacaa().Set() = "MK";
    try {
        CSeqportUtil::Append(&out, *s_Na("AC"), 0, 0, aa, 0, 0);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Append in_seq types do not match.", e.what());
    }
    EXPECT_EQ(0u, CSeqportUtil::Append(nullptr, *s_Na("AC"), 0, 0, *s_Na("G"), 0, 0));
    CSeq_data p1, p2;
    p1.SetVorn8na();
    p2.SetVorn8na();
    try {
        // Both inputs have the same coding, so the type comparison passes and the unsupported
        // coding itself is what gets reported.
        CSeqportUtil::Append(&out, p1, 0, 0, p2, 0, 0);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Append for in_seq type not supported.", e.what());
    }
}

TEST(SeqportEdit, ComplementAndReverse)
{
    CRef<CSeq_data> d = s_Na("ACGT");
    // Only the chosen range survives: CG is reversed to GC and the outer A and T are dropped.
    EXPECT_EQ(2u, CSeqportUtil::Reverse(d.GetPointer(), 1, 2));
    EXPECT_EQ("GC", d->GetIupacna().Get());

    d = s_Na("ACGT");
    EXPECT_EQ(4u, CSeqportUtil::ReverseComplement(d.GetPointer(), 0, 4));
    EXPECT_EQ("ACGT", d->GetIupacna().Get());

    d = s_Na("AACG");
    EXPECT_EQ(4u, CSeqportUtil::Complement(d.GetPointer(), 0, 0));
    EXPECT_EQ("TTGC", d->GetIupacna().Get());

    CSeq_data out;
    EXPECT_EQ(4u, CSeqportUtil::Complement(*s_2na({0x1B}), &out, 0, 0));
    EXPECT_EQ(TBytes{char(0xE4)}, out.GetVorn2na().Get());
    // CGT becomes ACG, 00 01 10 and a zero pair, hence 0x18.
    EXPECT_EQ(3u, CSeqportUtil::ReverseComplement(*s_2na({0x1B}), &out, 1, 3));
    EXPECT_EQ(TBytes{0x18}, out.GetVorn2na().Get());

    // an amino-acid coding has no complement; nothing changes
    CRef<CSeq_data> aa(new CSeq_data);
    aa->SetIupacaa().Set() = "MKV";
    EXPECT_THROW(CSeqportUtil::Complement(aa.GetPointer(), 0, 3), CSeqUtilException);
    EXPECT_EQ("MKV", aa->GetIupacaa().Get());
    EXPECT_EQ(3u, CSeqportUtil::Reverse(aa.GetPointer(), 0, 0));
    EXPECT_EQ("VKM", aa->GetIupacaa().Get());

    // without residues: nothing happens, the data keeps its selection
    CSeq_data gapped;
    gapped.SetVornpna();
    EXPECT_EQ(0u, CSeqportUtil::Reverse(&gapped, 0, 4));
    EXPECT_TRUE(gapped.IsVornpna());
    EXPECT_EQ(0u, CSeqportUtil::Complement(&gapped, 0, 4));
    EXPECT_TRUE(gapped.IsVornpna());
    EXPECT_EQ(0u, CSeqportUtil::ReverseComplement(&gapped, 0, 4));
    EXPECT_TRUE(gapped.IsVornpna());
    out.SetIupacna().Set() = "kept";
    // Unlike GetCopy with an empty range, this leaves the output's coding and content untouched.
    EXPECT_EQ(0u, CSeqportUtil::Complement(gapped, &out, 0, 4));
    EXPECT_EQ("kept", out.GetIupacna().Get());
}
