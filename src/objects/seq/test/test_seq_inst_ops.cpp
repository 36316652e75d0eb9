// Molecule class names, deltas of literals made raw, Seq-data from text or
// bytes, and deltas built segment by segment.

#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seq/VORN4na.hpp>
#include <objects/seq/VORNeaa.hpp>
#include <objects/seq/VORNstdaa.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <util/sequtil/sequtil_expt.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// The tests build instances and deltas in memory and share no state with one another. s_Delta
// makes an empty delta instance, and s_Literal makes the segments pushed into it; a literal
// without data is a run of known length whose residues are unknown. ConvertDeltaToRaw works in
// place and reports through its return value, while the Seq-data and delta builders refuse a wrong
// coding or molecule by throwing. Where a throw is expected, ADD_FAILURE follows the call so that
// a silent return also fails the test.
CRef<CDelta_seq> s_Literal(TSeqPos len, CSeq_data* data)
{
    CRef<CDelta_seq> seg(new CDelta_seq);
    seg->SetLiteral().SetLength(len);
    if (data) {
        seg->SetLiteral().SetSeq_data(*data);
    }
    return seg;
}

// The length is whatever the caller passes and need not match the segments added later; the
// conversion test relies on this to show that the length is worked out anew.
CRef<CSeq_inst> s_Delta(CSeq_inst::EMol mol, TSeqPos length)
{
    CRef<CSeq_inst> inst(new CSeq_inst);
    inst->SetRepr(CSeq_inst::eRepr_delta);
    inst->SetMol(mol);
    inst->SetLength(length);
    inst->SetExt().SetDelta();
    return inst;
}

} // namespace

TEST(SeqInstOps, MoleculeClass)
{
    EXPECT_EQ("protein", CSeq_inst::GetMoleculeClass(CSeq_inst::eMol_aa));
    EXPECT_EQ("DNA", CSeq_inst::GetMoleculeClass(CSeq_inst::eMol_dna));
    EXPECT_EQ("nucleotide", CSeq_inst::GetMoleculeClass(CSeq_inst::eMol_na));
    EXPECT_EQ("other", CSeq_inst::GetMoleculeClass(CSeq_inst::eMol_other));
    EXPECT_EQ("", CSeq_inst::GetMoleculeClass(CSeq_inst::eMol_not_set));
    // A value outside the enumeration gives the empty name, just as eMol_not_set does, instead of
    // throwing.
    EXPECT_EQ("", CSeq_inst::GetMoleculeClass(CSeq_inst::EMol(7)));
}

TEST(SeqInstOps, ConvertDeltaToRaw)
{
    CRef<CSeq_inst> na = s_Delta(CSeq_inst::eMol_dna, 10);
    CDelta_ext& d = na->SetExt().SetDelta();
    // Three literals in different forms: four bases of text, a gap of three, and four bases packed
    // into one byte. Together they hold 4 + 3 + 4 = 11 residues, although the instance was
    // declared with 10.
    d.Set().push_back(s_Literal(4, new CSeq_data(std::string("ACGT"), CSeq_data::e_Iupacna)));
    d.Set().push_back(s_Literal(3, nullptr));
    d.Set().push_back(s_Literal(4, new CSeq_data(std::string("\x1b"), CSeq_data::e_Vorn2na)));
    ASSERT_TRUE(na->ConvertDeltaToRaw());
    EXPECT_EQ(CSeq_inst::eRepr_raw, na->GetRepr());
    EXPECT_EQ(11u, na->GetLength());
    EXPECT_FALSE(na->IsSetExt());
    // The gap is spelled out as one N per position, and the packed byte is unpacked to text before
    // it is joined on.
    EXPECT_EQ("ACGTNNNACGT", na->GetSeq_data().GetIupacna().Get());

    // The expected coding depends on the residues: '*' and '-' keep the result in Vorneaa, while
    // plain letters are stored as Iupacaa.
    struct { std::string text; bool vorneaa; } proteins[] = {{"MK*", true}, {"MK", false},
                                                              {"M-K", true}};
    for (const auto& p : proteins) {
        CRef<CSeq_inst> aa = s_Delta(CSeq_inst::eMol_aa, 0);
        aa->SetExt().SetDelta().Set().push_back(
            s_Literal(TSeqPos(p.text.size()), new CSeq_data(p.text, CSeq_data::e_Vorneaa)));
        aa->SetExt().SetDelta().Set().push_back(s_Literal(2, nullptr));
        ASSERT_TRUE(aa->ConvertDeltaToRaw());
        EXPECT_EQ(p.vorneaa, aa->GetSeq_data().IsVorneaa()) << p.text;
        const std::string got = p.vorneaa ? aa->GetSeq_data().GetVorneaa().Get()
                                          : aa->GetSeq_data().GetIupacaa().Get();
        // A protein gap is filled with X, so "MK" and a gap of 2 give "MKXX" with length 4.
        EXPECT_EQ(p.text + "XX", got);
        EXPECT_EQ(TSeqPos(p.text.size() + 2), aa->GetLength());
    }

    CRef<CSeq_inst> with_loc = s_Delta(CSeq_inst::eMol_dna, 5);
    CSeq_id id("lcl|x");
    with_loc->SetExt().SetDelta().AddSeqRange(id, 0, 4);
    // A segment that points at another sequence has no residues to copy. The conversion returns
    // false and must leave both the representation and the extension as they were.
    EXPECT_FALSE(with_loc->ConvertDeltaToRaw());
    EXPECT_EQ(CSeq_inst::eRepr_delta, with_loc->GetRepr());
    EXPECT_TRUE(with_loc->IsSetExt());

    CSeq_inst raw;
    raw.SetRepr(CSeq_inst::eRepr_raw);
    raw.SetMol(CSeq_inst::eMol_dna);
    EXPECT_FALSE(raw.ConvertDeltaToRaw());
}

TEST(SeqInstOps, SeqDataConstruction)
{
    CSeq_data text(std::string("ACGT"), CSeq_data::e_Iupacna);
    EXPECT_EQ("ACGT", text.GetIupacna().Get());
    CSeq_data bytes(std::string("\x01\x02", 2), CSeq_data::e_Vornstdaa);
    // Vornstdaa keeps its data as a vector of bytes, so the constructor carries the string over
    // byte by byte; below, a vector is turned into Iupacaa text the same way.
    EXPECT_EQ((std::vector<char>{1, 2}), bytes.GetVornstdaa().Get());
    CSeq_data from_vec(std::vector<char>{'M', 'K'}, CSeq_data::e_Iupacaa);
    EXPECT_EQ("MK", from_vec.GetIupacaa().Get());
    for (CSeq_data::E_Choice bad : {CSeq_data::e_not_set, CSeq_data::e_Gap}) {
        try {
            CSeq_data d(std::string("A"), bad);
            ADD_FAILURE();
        } catch (const CException& e) {
            EXPECT_EQ("CSeq_data constructor: Invalid E_Choice index", e.GetMsg());
        }
    }
    CSeq_data d;
    // DoConstruct may be called again on one object; the later call replaces both the choice and
    // the data.
    d.DoConstruct(std::string("AC"), CSeq_data::e_Iupacna);
    d.DoConstruct(std::vector<char>{0x1B}, CSeq_data::e_Vorn2na);
    EXPECT_EQ(std::vector<char>{0x1B}, d.GetVorn2na().Get());
    try {
        // Unlike the constructor, DoConstruct does not convert between containers: text goes only
        // with a text coding and a byte vector only with a byte coding, so both mismatched calls
        // throw.
        d.DoConstruct(std::string("AC"), CSeq_data::e_Vorn2na);
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ("CSeq_data::DoConstruct: Invalid E_Choice index", e.GetMsg());
    }
    EXPECT_THROW(d.DoConstruct(std::vector<char>{1}, CSeq_data::e_Iupacna), CException);
}

TEST(SeqInstOps, DeltaBuilding)
{
    CDelta_ext d;
    CDelta_seq& a = d.AddLiteral(5);
    CDelta_seq& b = d.AddLiteral(7);
    // Two literals without data in a row become one segment: the second call returns the first
    // segment, lengthened to 5 + 7 = 12.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(12u, b.GetLiteral().GetLength());
    d.AddLiteral("ACGT", CSeq_inst::eMol_dna, true);
    EXPECT_EQ(std::vector<char>{0x1B}, d.Get().back()->GetLiteral().GetSeq_data().GetVorn2na().Get());
    // A gap after a segment with data cannot be joined to it, so it starts the third segment.
    d.AddLiteral(3);
    EXPECT_EQ(3u, d.Get().size());
    d.AddLiteral("MK", CSeq_inst::eMol_aa, true);
    EXPECT_EQ("MK", d.Get().back()->GetLiteral().GetSeq_data().GetIupacaa().Get());
    try {
        d.AddLiteral("ACGT", CSeq_inst::eMol_other);
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ("CDelta_ext::AddLiteral(): unhandled mol type", e.GetMsg());
    }
    // The refused call leaves nothing behind; the four segments are the gap of 12, ACGT, the gap
    // of 3 and MK.
    EXPECT_EQ(4u, d.Get().size());

    CSeq_id id("lcl|x");
    CDelta_seq& r = d.AddSeqRange(id, 10, 20, eNa_strand_minus);
    EXPECT_EQ(10u, r.GetLoc().GetInt().GetFrom());
    EXPECT_EQ(eNa_strand_minus, r.GetLoc().GetInt().GetStrand());
    // The segment holds its own copy of the id, so the caller's id may sit on the stack.
    EXPECT_NE(&id, &r.GetLoc().GetInt().GetId());
}

TEST(SeqInstOps, PackTargetAndSplit)
{
    CDelta_ext d;
    CDelta_ext_PackTarget target(d, true);
    EXPECT_EQ(96u, target.GetOverhead(CSeqUtil::e_not_set));
    EXPECT_EQ(128u, target.GetOverhead(CSeqUtil::e_Vorn2na));
    EXPECT_EQ(128u, target.GetOverhead(CSeqUtil::e_Vornstdaa));
    target.NewSegment(CSeqUtil::e_Vorn2na, 5);
    // Buffers are sized in whole bytes, rounded up: 5 bases take 2 bytes at four per byte, and 3
    // bytes in Vorn4na at two per byte.
    EXPECT_EQ(2u, d.Get().back()->GetLiteral().GetSeq_data().GetVorn2na().Get().size());
    target.NewSegment(CSeqUtil::e_Vorn4na, 5);
    EXPECT_EQ(3u, d.Get().back()->GetLiteral().GetSeq_data().GetVorn4na().Get().size());
    // A segment of unknown residues has no buffer to fill, hence the null pointer.
    EXPECT_EQ(nullptr, target.NewSegment(CSeqUtil::e_not_set, 9));
    EXPECT_FALSE(d.Get().back()->GetLiteral().IsSetSeq_data());
    EXPECT_THROW(target.NewSegment(CSeqUtil::e_Vorn8na, 2), CSeqUtilException);
    EXPECT_EQ(4u, d.Get().size());

    // long stretches pay for their own segments; short ones stay inside
    std::string text = std::string(600, 'A') + std::string(500, 'N') + std::string(600, 'C');
    CDelta_ext split;
    split.AddAndSplit(text, CSeq_data::e_Iupacna, TSeqPos(text.size()), true);
    ASSERT_EQ(3u, split.Get().size());
    auto it = split.Get().begin();
    EXPECT_EQ(600u, (*it)->GetLiteral().GetLength());
    EXPECT_TRUE((*it)->GetLiteral().GetSeq_data().IsVorn2na());
    ++it;
    EXPECT_EQ(500u, (*it)->GetLiteral().GetLength());
    EXPECT_FALSE((*it)->GetLiteral().IsSetSeq_data());

    CDelta_ext short_run;
    short_run.AddAndSplit("ACGTNACGT", CSeq_data::e_Iupacna, 9, true);
    ASSERT_EQ(1u, short_run.Get().size());
    // A single N is too short to earn its own segment, and Vorn2na has no code for it, so all nine
    // bases go into one Vorn4na literal.
    EXPECT_TRUE(short_run.Get().front()->GetLiteral().GetSeq_data().IsVorn4na());

    CDelta_ext plain;
    plain.AddAndSplit("MKV", CSeq_data::e_Iupacaa, 3, false, false);
    EXPECT_EQ("MKV", plain.Get().front()->GetLiteral().GetSeq_data().GetIupacaa().Get());
}
