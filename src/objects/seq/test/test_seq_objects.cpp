// The sequence classes beyond what the generator writes: the Bioseq's link
// to its entry, kept out of copies and comparisons, and the defaults and
// choices of the instance and its data.

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_gap.hpp>
#include <objects/general/Date.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Ref_ext.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

// Builds sequence objects in memory and checks what assignment, reset, reselecting a choice and
// writing leave behind. The tests share no objects, so they can run in any order. Within a test
// the order of calls matters, because later checks rely on the state earlier calls left, such as a
// parent link set before Assign or a variant filled before it is selected again.
TEST(SeqObjects, BioseqEntryLinkStaysOutOfCopies)
{
    CBioseq a, b;
    CSeq_entry* entry = reinterpret_cast<CSeq_entry*>(&a);   // only the address counts
    a.SetParentEntry(entry);
    a.SetId().push_back(CRef<CSeq_id>(new CSeq_id("lcl|q1")));
    a.SetInst().SetRepr(CSeq_inst::eRepr_raw);
    b.Assign(a);
    // Assign leaves the target's own link alone: b started with none and still has none, though a
    // carries one.
    EXPECT_EQ(b.GetParentEntry(), nullptr);
    EXPECT_EQ(a.GetParentEntry(), entry);
    EXPECT_TRUE(a.Equals(b));
    b.SetParentEntry(entry);
    CBioseq c;
    c.Assign(a);
    EXPECT_TRUE(c.Equals(b));
    // The opposite case: b has a link and c has none, so an Assign that cleared the target's link
    // would show here.
    b.Assign(c);
    EXPECT_EQ(b.GetParentEntry(), entry);
}

TEST(SeqObjects, InstanceDefaultsAndReset)
{
    CBioseq seq;
    const CSeq_inst* inst = &seq.GetInst();
    EXPECT_FALSE(inst->IsSetRepr());
    EXPECT_FALSE(inst->IsSetMol());
    EXPECT_EQ(inst->GetTopology(), CSeq_inst::eTopology_linear);
    EXPECT_FALSE(inst->IsSetTopology());
    seq.SetInst().SetTopology(CSeq_inst::eTopology_circular);
    seq.Reset();
    // Reset works on the instance in place, so a pointer taken before it, like inst, still leads
    // to the live object.
    EXPECT_EQ(&seq.GetInst(), inst);
    EXPECT_EQ(seq.GetInst().GetTopology(), CSeq_inst::eTopology_linear);
    EXPECT_FALSE(seq.GetInst().IsSetTopology());
    EXPECT_EQ(int(CSeq_inst::eRepr_other), 255);
    EXPECT_EQ(int(CSeq_inst::eMol_other), 255);
}

TEST(SeqObjects, DataAndHistoryChoices)
{
    CSeq_data data;
    data.SetIupacna().Set("ACGT");
    // Selecting the variant already in place must keep its content; a reselection that started
    // afresh would lose ACGT.
    data.SetIupacna();
    EXPECT_EQ(data.GetIupacna().Get(), "ACGT");
    data.SetVorn2na();
    EXPECT_TRUE(data.GetVorn2na().Get().empty());
    CRef<CSeq_gap> gap(new CSeq_gap);
    data.SetGap(*gap);
    // Storing the object the choice already holds must leave that same object in place.
    data.SetGap(*gap);
    EXPECT_EQ(&data.GetGap(), gap.GetPointer());

    CSeq_hist hist;
    hist.SetDeleted().SetBool();
    EXPECT_FALSE(hist.GetDeleted().GetBool());
    hist.SetDeleted().SetDate();
    EXPECT_EQ(hist.GetDeleted().GetDate().Which(), CDate::e_not_set);
}

TEST(SeqObjects, RefExtIsALocation)
{
    CSeq_ext ext;
    CRef_ext& ref = ext.SetRef();
    ref.SetWhole(*new CSeq_id("lcl|x"));
    EXPECT_EQ(ref.GetThisTypeInfo()->GetName(), "Ref-ext");
    const CSeq_loc& loc = ref;
    EXPECT_TRUE(loc.IsWhole());

    std::ostringstream text;
    {
        // The inner block destroys the writer before text is read, so whatever it still buffers is
        // flushed first.
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnText, text));
        out->Write(&ext, ext.GetThisTypeInfo());
    }
    EXPECT_EQ(text.str(), "Seq-ext ::= ref whole local str \"x\"\n");
    CSeq_ext back;
    // The reader gets a bare pointer and size, so the string needs a name and must outlive it; s
    // is declared first and so destroyed after in.
    std::string s = text.str();
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, s.data(), s.size()));
    in->Read(&back, back.GetThisTypeInfo());
    EXPECT_TRUE(back.GetRef().IsWhole());
    EXPECT_TRUE(back.Equals(ext));
}

TEST(SeqObjects, IdsOfASequenceAsText)
{
    struct SCase {
        std::vector<const char*> ids;
        CSeq_inst::EMol mol;
        const char* fasta;
        const char* gi;
        const char* best;
    };
    // The accession wins over the gi as best id and loses its version, .2. Without a gi the gi
    // text is empty, and a sequence without ids gives empty text in each format.
    const SCase cases[] = {
        { { "gi|12345", "vb|AC000001.2|" }, CSeq_inst::eMol_dna,
          "gi|12345|vb|AC000001.2|", "gi|12345", "vb|AC000001" },
        { { "lcl|1" }, CSeq_inst::eMol_aa, "lcl|1", "", "lcl|1" },
        { {}, CSeq_inst::eMol_aa, "", "", "" },
    };
    for (const SCase& c : cases) {
        CBioseq seq;
        for (const char* id : c.ids) {
            seq.SetId().push_back(CRef<CSeq_id>(new CSeq_id(id)));
        }
        seq.SetInst().SetMol(c.mol);
        std::ostringstream out;
        CSeq_id::WriteAsFasta(out, seq);
        EXPECT_EQ(out.str(), c.fasta);
        EXPECT_EQ(CSeq_id::GetStringDescr(seq, CSeq_id::eStringFormat_Fasta), c.fasta);
        EXPECT_EQ(CSeq_id::GetStringDescr(seq, CSeq_id::eStringFormat_Gi), c.gi);
        EXPECT_EQ(CSeq_id::GetStringDescr(seq, CSeq_id::eStringFormat_BestNoVersion), c.best);
    }
}
