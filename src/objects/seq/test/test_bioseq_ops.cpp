// A Bioseq's molecule, length, taxonomy id, chosen ids, construction
// along a location and packing as a delta.

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Textseq_id.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Each call makes a new object, so two ids of one name are equal in value but not in address; the
// pointer checks below therefore use ids taken from the sequence.
CRef<CSeq_id> s_Local(const std::string& name)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr(name);
    return id;
}

CRef<CSeq_id> s_Accession(const std::string& acc)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetVelbrin().SetAccession(acc);
    return id;
}

// The same "taxon" tag goes either into the organism inside a source descriptor or into a bare
// organism descriptor, so the tests can set the two kinds against each other.
CRef<CSeqdesc> s_Org(int taxid, bool as_source)
{
    CRef<CSeqdesc> desc(new CSeqdesc);
    COrg_ref& org = as_source ? desc->SetSource().SetOrg() : desc->SetOrg();
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb("taxon");
    tag->SetTag().SetId(taxid);
    org.SetDb().push_back(tag);
    return desc;
}

} // namespace

// Asking for the molecule or the length before it is set throws instead of giving a default. With
// eMol_other both IsAa and IsNa are false, so one is not the negation of the other.
TEST(BioseqOps, MoleculeAndLength)
{
    CBioseq seq;
    seq.SetInst().SetRepr(CSeq_inst::eRepr_raw);
    EXPECT_ANY_THROW(seq.IsAa());
    seq.SetInst().SetMol(CSeq_inst::eMol_aa);
    EXPECT_TRUE(seq.IsAa());
    EXPECT_FALSE(seq.IsNa());
    EXPECT_FALSE(seq.IsSetLength());
    EXPECT_ANY_THROW(seq.GetLength());
    seq.SetInst().SetLength(42);
    EXPECT_EQ(seq.GetLength(), 42u);
    seq.SetInst().SetMol(CSeq_inst::eMol_other);
    EXPECT_FALSE(seq.IsAa());
    EXPECT_FALSE(seq.IsNa());
}

TEST(BioseqOps, TaxId)
{
    CBioseq seq;
    EXPECT_EQ(seq.GetTaxId(), 0);
    seq.SetDescr().Set().push_back(s_Org(9606, false));
    seq.SetDescr().Set().push_back(s_Org(10090, false));
    // Of two bare organism descriptors the later one decides.
    EXPECT_EQ(seq.GetTaxId(), 10090);
    // Put in front on purpose: since the later descriptor won above, a source at the end would not
    // show that its kind outranks position.
    seq.SetDescr().Set().push_front(s_Org(7227, true));
    EXPECT_EQ(seq.GetTaxId(), 7227);
}

TEST(BioseqOps, ChosenIds)
{
    CBioseq seq;
    EXPECT_EQ(seq.GetFirstId(), nullptr);
    EXPECT_EQ(seq.GetLocalId(), nullptr);
    EXPECT_EQ(seq.GetNonLocalId(), nullptr);
    seq.SetId().push_back(s_Local("q1"));
    // Comparing addresses shows that the getter returns the sequence's own id and not a copy.
    EXPECT_EQ(seq.GetLocalId(), seq.GetId().front().GetPointer());
    EXPECT_EQ(seq.GetNonLocalId(), nullptr);

    // the history aligns the local id to an accession
    CRef<CSeq_align> hist(new CSeq_align);
    // One segment with two rows: the starts hold one entry per row, so positions 0..9 of AB123456
    // lie against 0..9 of q1.
    CDense_seg& ds = hist->SetSegs().SetDenseg();
    ds.SetNumseg(1);
    ds.SetIds() = {s_Accession("AB123456"), s_Local("q1")};
    ds.SetStarts() = {0, 0};
    ds.SetLens() = {10};
    seq.SetInst().SetHist().SetAssembly().push_back(hist);
    // ASSERT stops the test here, since the next check dereferences the pointer.
    ASSERT_NE(seq.GetNonLocalId(), nullptr);
    EXPECT_EQ(seq.GetNonLocalId()->GetVelbrin().GetAccession(), "AB123456");

    seq.SetId().push_back(s_Accession("XY000001"));
    EXPECT_EQ(seq.GetFirstId(), seq.GetId().front().GetPointer());
    // The sequence's own accession now takes precedence over the one found through the history.
    EXPECT_EQ(seq.GetNonLocalId(), seq.GetId().back().GetPointer());
    EXPECT_EQ(seq.GetLocalId(), seq.GetId().front().GetPointer());
}

TEST(BioseqOps, ConstructedAlongALocation)
{
    CSeq_loc loc;
    CRef<CSeq_loc> pnts(new CSeq_loc);
    pnts->SetPacked_pnt().SetId().Assign(*s_Local("a"));
    // Two points in one packed location become two delta parts, which with the interval makes the
    // three parts expected below. Each single point must keep the shared minus strand.
    pnts->SetPacked_pnt().SetPoints() = {3, 7};
    pnts->SetPacked_pnt().SetStrand(eNa_strand_minus);
    CRef<CSeq_loc> itv(new CSeq_loc);
    itv->SetInt().SetId().Assign(*s_Local("b"));
    itv->SetInt().SetFrom(10);
    itv->SetInt().SetTo(19);
    loc.SetMix().Set() = {pnts, itv};

    CBioseq named(loc, "mine");
    EXPECT_EQ(named.GetFirstId()->GetLocal().GetStr(), "mine");
    EXPECT_EQ(named.GetInst().GetRepr(), CSeq_inst::eRepr_const);
    EXPECT_EQ(named.GetInst().GetMol(), CSeq_inst::eMol_other);
    // The length stays unset even though the parts add up to 12 residues, 2 points and 10 in the
    // interval.
    EXPECT_FALSE(named.GetInst().IsSetLength());
    const CDelta_ext::Tdata& parts = named.GetInst().GetExt().GetDelta().Get();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts.front()->GetLoc().GetPnt().GetPoint(), 3u);
    EXPECT_EQ(parts.front()->GetLoc().GetPnt().GetStrand(), eNa_strand_minus);
    EXPECT_EQ(parts.back()->GetLoc().GetInt().GetTo(), 19u);

    // made-up ids differ even when built in several threads at once
    std::vector<std::string> names(8);
    std::vector<std::thread> threads;
    for (size_t i = 0;  i < names.size();  ++i) {
        // Each thread writes only its own slot of a vector sized beforehand, so no lock is needed;
        // i is captured by value because the loop goes on changing it.
        threads.emplace_back([&, i] {
            CBioseq seq(*itv);
            names[i] = seq.GetFirstId()->GetLocal().GetStr();
        });
    }
    // All threads must be joined before the names are read.
    for (auto& t : threads) {
        t.join();
    }
    // A set drops duplicates, so equal sizes mean that all eight names differ.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(names.front().rfind("constructed", 0), 0u);
}

TEST(BioseqOps, PackAsDeltaSeq)
{
    CBioseq seq;
    CSeq_inst& inst = seq.SetInst();
    inst.SetRepr(CSeq_inst::eRepr_raw);
    inst.SetMol(CSeq_inst::eMol_dna);
    std::string acgt;
    // 250 repeats of four letters give 1000 residues, so with the 1000 N in the middle the whole
    // is 3000 long.
    for (int i = 0;  i < 250;  ++i) {
        acgt += "ACGT";
    }
    const std::string residues = acgt + std::string(1000, 'N') + acgt;
    inst.SetLength(TSeqPos(residues.size()));
    inst.SetSeq_data().SetIupacna().Set(residues);
    seq.PackAsDeltaSeq(true);
    EXPECT_EQ(inst.GetRepr(), CSeq_inst::eRepr_delta);
    EXPECT_FALSE(inst.IsSetSeq_data());
    // Only a lower bound is checked, so the exact way the packer splits the runs is left open.
    EXPECT_GE(inst.GetExt().GetDelta().Get().size(), 2u);
    // inst still refers to the sequence's own instance after packing, and the total must remain
    // 3000.
    EXPECT_EQ(inst.GetLength(), residues.size());

    // one plain run stays raw
    CBioseq plain;
    plain.SetInst().SetRepr(CSeq_inst::eRepr_raw);
    plain.SetInst().SetMol(CSeq_inst::eMol_dna);
    plain.SetInst().SetLength(8);
    plain.SetInst().SetSeq_data().SetIupacna().Set("ACGTACGT");
    plain.PackAsDeltaSeq(false);
    EXPECT_EQ(plain.GetInst().GetRepr(), CSeq_inst::eRepr_raw);
    EXPECT_TRUE(plain.GetInst().IsSetSeq_data());
    EXPECT_FALSE(plain.GetInst().IsSetExt());

    // Protein data must come through unpacked even with the same true argument that split the
    // nucleotide sequence.
    CBioseq protein;
    protein.SetInst().SetMol(CSeq_inst::eMol_aa);
    protein.SetInst().SetSeq_data().SetIupacaa().Set("MKV");
    protein.PackAsDeltaSeq(true);
    EXPECT_TRUE(protein.GetInst().IsSetSeq_data());
}
