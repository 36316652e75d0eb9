// The sequence view over a location in a scope: strands, gaps, and the
// reproducible resolution of ambiguous bases to 2-bit codes.

#include <algo/tovin/api/seqvector_om.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Seq_ext.hpp>

#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace tovin {
namespace {

using namespace objects;

std::vector<int> s_Plain2na(test::SScopeFixture& f, const std::string& id)
{
    CRef<CSeq_loc> loc = f.Whole(id);
    CTovinSeqVectorOM sv(*loc, *f.scope);
    sv.SetCoding(CSeq_data::e_Vorn4na);
    STovinSequence s = sv.GetCompressedPlusStrand();
    return std::vector<int>(s.data.get(), s.data.get() + s.length);
}

TEST(SeqVectorOM, UnambiguousBasesMapDirectlyAndAmbiguousOnesRepeat)
{
    test::SScopeFixture f;
    f.Add(test::MakeNucleotide("plain", "ACGTTGCA"));
    f.Add(test::MakeNucleotide("amb", "NNRRRRRRRRNNNNRRRRRRRRRRNN"));
    EXPECT_EQ(s_Plain2na(f, "plain"), (std::vector<int>{0, 1, 2, 3, 3, 2, 1, 0}));

    const std::vector<int> first = s_Plain2na(f, "amb");
    EXPECT_EQ(first, s_Plain2na(f, "amb"));
    const std::string bases = "NNRRRRRRRRNNNNRRRRRRRRRRNN";
    ASSERT_EQ(first.size(), bases.size());
    for (size_t i = 0; i < bases.size(); ++i) {
        EXPECT_LE(first[i], 3) << i;
        if (bases[i] == 'R') {
            EXPECT_TRUE(first[i] == 0 || first[i] == 2) << i;
        }
    }
}

TEST(SeqVectorOM, MinusOnAMinusLocationReadsTheViewInItsOwnOrder)
{
    test::SScopeFixture f;
    f.Add(test::MakeNucleotide("na", "AACGTT"));
    CRef<CSeq_loc> loc = f.Interval("na", 1, 4, eNa_strand_minus);
    CTovinSeqVectorOM sv(*loc, *f.scope);
    sv.SetCoding(CSeq_data::e_Vorn4na);
    ASSERT_EQ(sv.size(), 4u);
    // ACGT on the minus strand reads ACGT again: 1, 2, 4, 8.
    std::vector<Uint1> view;
    for (TSeqPos i = 0; i < sv.size(); ++i)
        view.push_back(sv[i]);
    EXPECT_EQ(view, (std::vector<Uint1>{1, 2, 4, 8}));
    std::vector<Uint1> buf(4);
    sv.GetStrandData(eNa_strand_minus, buf.data());
    EXPECT_EQ(buf, view);
}

TEST(SeqVectorOM, GapPositionsAreAnyBase)
{
    test::SScopeFixture f;
    CRef<CBioseq> seq = test::MakeRawBioseq("gapped", CSeq_inst::eMol_dna, 9);
    seq->SetInst().SetRepr(CSeq_inst::eRepr_delta);
    seq->SetInst().ResetSeq_data();
    CDelta_ext& delta = seq->SetInst().SetExt().SetDelta();
    delta.AddLiteral("AC", CSeq_inst::eMol_dna);
    delta.AddLiteral(3);
    delta.AddLiteral("GTTA", CSeq_inst::eMol_dna);
    f.Add(seq);

    CRef<CSeq_loc> loc = f.Whole("gapped");
    STovinSequence s = GetSequence(*loc, eTovinEncodingVorn4na, f.scope.GetPointer(),
                                   eNa_strand_plus, eWithSentinels);
    EXPECT_EQ(std::vector<int>(s.data.get(), s.data.get() + s.length),
              (std::vector<int>{15, 1, 2, 15, 15, 15, 4, 8, 8, 1, 15}));
}

TEST(SeqVectorOM, ProteinBufferAndFailures)
{
    test::SScopeFixture f;
    f.Add(test::MakeProtein("prot", "MOX"));
    CRef<CSeq_loc> loc = f.Whole("prot");
    std::string warnings;
    STovinSequence s = GetSequence(*loc, eTovinEncodingProtein, f.scope.GetPointer(),
                                   eNa_strand_unknown, eWithSentinels, &warnings);
    EXPECT_EQ(std::vector<int>(s.data.get(), s.data.get() + s.length),
              (std::vector<int>{0, 12, 21, 21, 0}));
    EXPECT_NE(warnings.find("positions 1"), std::string::npos);

    EXPECT_THROW(GetSequence(*loc, eTovinEncodingProtein, nullptr, eNa_strand_unknown,
                             eWithSentinels),
                 CCoreException);
    CTovinSeqVectorOM sv(*loc, *f.scope);
    EXPECT_THROW(sv[3], CException);
}

// The residues copied at once are those read one by one: across the
// pieces and gap of a delta protein, over the whole and over a part.
TEST(SeqVectorOM, ResiduesAtOnceAsOneByOne)
{
    test::SScopeFixture f;
    CRef<CBioseq> seq = test::MakeRawBioseq("pieces", CSeq_inst::eMol_aa, 12);
    seq->SetInst().SetRepr(CSeq_inst::eRepr_delta);
    seq->SetInst().ResetSeq_data();
    CDelta_ext& delta = seq->SetInst().SetExt().SetDelta();
    delta.AddLiteral("MKTA", CSeq_inst::eMol_aa);
    delta.AddLiteral(3);
    delta.AddLiteral("WCOXY", CSeq_inst::eMol_aa);
    f.Add(seq);
    f.Add(test::MakeProtein("plain", "MKTAYIAKQRQISFVKSHFSRQ"));
    const CRef<CSeq_loc> locs[] = {f.Whole("pieces"), f.Interval("pieces", 2, 9, eNa_strand_unknown),
                                   f.Whole("plain"), f.Interval("plain", 5, 5, eNa_strand_unknown)};
    for (const CRef<CSeq_loc>& loc : locs) {
        CTovinSeqVectorOM sv(*loc, *f.scope);
        sv.SetCoding(CSeq_data::e_Vornstdaa);
        const TSeqPos n = sv.size();
        std::vector<Uint1> one_by_one, at_once(n);
        for (TSeqPos i = 0; i < n; ++i)
            one_by_one.push_back(sv[i]);
        sv.GetResidues(n, at_once.data());
        EXPECT_EQ(at_once, one_by_one) << loc->GetStart(eExtreme_Positional);
    }
}

} // namespace
} // namespace tovin
} // namespace vorn
