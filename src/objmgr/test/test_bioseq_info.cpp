// Changing a Bioseq node's instance: what drops the sequence map, the map
// attached from outside, and the history members.

#include "test_data_loader.hpp"

#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/objmgr_exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

TEST(BioseqInfo, InstanceSettersAndTheMap)
{
    CRef<CTSE_Info> tse(new CTSE_Info(*ReadEntry(SeqText("local str \"a\"", "MKLVMKLV")), 0));
    CBioseq_Info& seq = tse->x_GetBioseq(Id("lcl|a"));
    CConstRef<CSeqMap> first(&seq.GetSeqMap());
    EXPECT_EQ(8u, seq.GetInst_Length());

    // a length change drops the map; the next one is built anew
    seq.SetInst_Length(50);
    EXPECT_EQ(50u, seq.GetInst_Length());
    EXPECT_EQ(nullptr, first->x_GetOwnerBioseq());
    const CSeqMap& second = seq.GetSeqMap();
    EXPECT_EQ(&seq, second.x_GetOwnerBioseq());

    // a node with a map refuses another
    CRef<CSeq_entry> b = ReadEntry(SeqText("local str \"b\"", "MK"));
    CRef<CSeqMap> other = CSeqMap::CreateSeqMapForBioseq(b->SetSeq());
    try {
        seq.x_AttachMap(*other);
        FAIL() << "a second map was attached";
    }
    catch (const CObjMgrException& exc) {
        EXPECT_EQ(CObjMgrException::eAddDataError, exc.GetErrCode());
        EXPECT_EQ(&second, &seq.GetSeqMap());
    }
    seq.x_ResetSeqMap();
    seq.x_AttachMap(*other);
    EXPECT_EQ(other.GetPointer(), &seq.GetSeqMap());

    EXPECT_FALSE(seq.CanGetInst_Hist());
    EXPECT_FALSE(seq.IsSetInst_Hist_Assembly());
    CSeq_hist::TDeleted deleted;
    deleted.SetBool(true);
    seq.SetInst_Hist_Deleted(deleted);
    EXPECT_TRUE(seq.CanGetInst_Hist());
    EXPECT_FALSE(seq.IsSetInst_Hist_Assembly());

    seq.ResetInst();
    EXPECT_FALSE(seq.IsSetInst_Length());
}

TEST(BioseqInfo, RepresentationAndMoleculeReachTheMap)
{
    CRef<CTSE_Info> tse(new CTSE_Info(*ReadEntry(SeqText("local str \"a\"", "MKLVMKLV")), 0));
    CBioseq_Info& seq = tse->x_GetBioseq(Id("lcl|a"));
    const CSeqMap& map = seq.GetSeqMap();
    ASSERT_EQ(int(CSeq_inst::eMol_aa), map.GetMol());

    seq.SetInst_Mol(CSeq_inst::eMol_rna);
    EXPECT_EQ(CSeq_inst::eMol_rna, seq.GetInst_Mol());
    EXPECT_EQ(int(CSeq_inst::eMol_rna), map.GetMol());
    seq.ResetInst_Mol();
    EXPECT_FALSE(seq.IsSetInst_Mol());
    EXPECT_EQ(0, map.GetMol());
    seq.ResetInst_Mol();   // nothing to reset

    // setting them keeps the map; without a map only the Seq-inst changes
    seq.SetInst_Repr(CSeq_inst::eRepr_virtual);
    EXPECT_EQ(CSeq_inst::eRepr_virtual, seq.GetInst_Repr());
    EXPECT_EQ(&map, &seq.GetSeqMap());
    seq.ResetInst_Repr();
    EXPECT_FALSE(seq.IsSetInst_Repr());
    seq.x_ResetSeqMap();
    seq.SetInst_Mol(CSeq_inst::eMol_dna);
    EXPECT_EQ(int(CSeq_inst::eMol_dna), seq.GetSeqMap().GetMol());
}
