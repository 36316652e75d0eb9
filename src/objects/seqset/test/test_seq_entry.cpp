// Entry trees: parent links by Parentize and by copying, descriptors and
// annotations through an entry, the characteristic sequences of
// nucleotide-protein, segmented and gen-prod sets, and the labels.

#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

/// An entry holding a sequence with the id text (FASTA form), molecule and length.
CRef<CSeq_entry> s_Seq(const std::string& id, CSeq_inst::EMol mol, TSeqPos length)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    CBioseq& seq = entry->SetSeq();
    seq.SetId().push_back(CRef<CSeq_id>(new CSeq_id(id)));
    seq.SetInst().SetRepr(CSeq_inst::eRepr_raw);
    seq.SetInst().SetMol(mol);
    // No sequence data is set; the molecule and length are enough for the labels and lookups
    // tested here.
    seq.SetInst().SetLength(length);
    return entry;
}

// Members are added by reference, not copied, so one entry may sit in several sets, and its parent
// link follows whichever tree was linked last.
CRef<CSeq_entry> s_Set(CBioseq_set::EClass set_class,
                       std::initializer_list<CRef<CSeq_entry>> members)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    CBioseq_set& set = entry->SetSet();
    set.SetClass(set_class);
    // Marks the member list as present even when there are no members, which the round trip test
    // checks after reading back.
    set.SetSeq_set();
    for (const CRef<CSeq_entry>& m : members) {
        set.SetSeq_set().push_back(m);
    }
    return entry;
}

CRef<CSeqdesc> s_Title(const std::string& text)
{
    CRef<CSeqdesc> desc(new CSeqdesc);
    desc->SetTitle(text);
    return desc;
}

/// top (nuc-prot) -> [ nucleotide, inner (segset) -> [ master, part ] ]
struct STree {
    // Members are initialized in the order they are declared, so the sequences must stay above the
    // sets built from them. No parent links are set here; tests that need them call Parentize.
    CRef<CSeq_entry> nuc = s_Seq("NC_000001.1", CSeq_inst::eMol_dna, 300);
    CRef<CSeq_entry> master = s_Seq("lcl|master", CSeq_inst::eMol_dna, 50);
    CRef<CSeq_entry> part = s_Seq("lcl|part", CSeq_inst::eMol_dna, 20);
    CRef<CSeq_entry> inner = s_Set(CBioseq_set::eClass_segset, { master, part });
    CRef<CSeq_entry> top = s_Set(CBioseq_set::eClass_nuc_prot, { nuc, inner });
};

std::string s_Label(const CSeq_entry& entry, CSeq_entry::ELabelType type)
{
    std::string label;
    entry.GetLabel(&label, type);
    return label;
}

// Returns the message of the exception the call throws, so that exact texts can be compared.
// Exceptions not derived from CException pass through and fail the test.
template <class F>
std::string s_Failure(F call)
{
    try {
        call();
    } catch (const CException& e) {
        return e.GetMsg();
    }
    return "no failure";
}

} // namespace

TEST(SeqEntry, NewEntriesAndSets)
{
    CSeq_entry entry;
    EXPECT_EQ(entry.Which(), CSeq_entry::e_not_set);
    EXPECT_NE(s_Failure([&] { entry.GetSeq(); }).find("not set"), std::string::npos);
    EXPECT_THROW(entry.GetSeq(), CInvalidChoiceSelection);
    CBioseq_set& set = entry.SetSet();
    EXPECT_FALSE(set.IsSetClass());
    // Reading an unset class gives the not-set value instead of throwing, so only IsSetClass tells
    // whether one was assigned.
    EXPECT_EQ(set.GetClass(), CBioseq_set::eClass_not_set);
    EXPECT_TRUE(set.GetSeq_set().empty());
    EXPECT_EQ(set.GetParentEntry(), nullptr);
    EXPECT_EQ(int(CBioseq_set::eClass_other), 255);
    EXPECT_EQ(CSeq_entry::SelectionName(CSeq_entry::e_Set), "set");

    // SetSeq of the very bioseq held keeps it; another replaces the set
    CRef<CBioseq> seq(new CBioseq);
    // This drops the set from the entry, so the reference taken above is not used from here on.
    entry.SetSeq(*seq);
    entry.SetSeq(*seq);
    EXPECT_EQ(&entry.GetSeq(), seq.GetPointer());
    // Putting a bioseq into an entry does not link it; that takes one of the Parentize calls.
    EXPECT_EQ(seq->GetParentEntry(), nullptr);
}

TEST(SeqEntry, ParentizeLinksTheTree)
{
    STree t;
    // One level covers the top's own set object and its direct members, nothing deeper.
    t.top->ParentizeOneLevel();
    EXPECT_EQ(t.top->GetSet().GetParentEntry(), t.top.GetPointer());
    EXPECT_EQ(t.nuc->GetParentEntry(), t.top.GetPointer());
    EXPECT_EQ(t.inner->GetParentEntry(), t.top.GetPointer());
    // one level: the members' own sequence or set stays unlinked
    EXPECT_EQ(t.nuc->GetSeq().GetParentEntry(), nullptr);
    EXPECT_EQ(t.inner->GetSet().GetParentEntry(), nullptr);
    EXPECT_EQ(t.master->GetParentEntry(), nullptr);

    t.top->Parentize();
    // Linking works downward, so the entry it is called on gains no parent.
    EXPECT_EQ(t.top->GetParentEntry(), nullptr);
    EXPECT_EQ(t.inner->GetSet().GetParentEntry(), t.inner.GetPointer());
    EXPECT_EQ(t.master->GetParentEntry(), t.inner.GetPointer());
    EXPECT_EQ(t.part->GetSeq().GetParentEntry(), t.part.GetPointer());
    EXPECT_EQ(t.nuc->GetSeq().GetParentEntry(), t.nuc.GetPointer());

    // parent sets, from a sequence and from a set
    EXPECT_EQ(t.master->GetSeq().GetParentSet().GetPointer(), &t.inner->GetSet());
    EXPECT_EQ(t.nuc->GetSeq().GetParentSet().GetPointer(), &t.top->GetSet());
    EXPECT_EQ(t.inner->GetSet().GetParentSet().GetPointer(), &t.top->GetSet());
    EXPECT_TRUE(t.top->GetSet().GetParentSet().IsNull());
    // A sequence entry with nothing above it: before linking, the sequence has no parent entry,
    // and afterwards that entry has no parent of its own.
    CRef<CSeq_entry> lone = s_Seq("lcl|x", CSeq_inst::eMol_aa, 5);
    EXPECT_TRUE(lone->GetSeq().GetParentSet().IsNull());
    lone->Parentize();
    EXPECT_TRUE(lone->GetSeq().GetParentSet().IsNull());

    // a null member fails, with the earlier links left in place
    CRef<CSeq_entry> broken = s_Set(CBioseq_set::eClass_pop_set, { lone });
    // The valid member comes first and is linked before the loop reaches the null reference and
    // throws.
    broken->SetSet().SetSeq_set().push_back(CRef<CSeq_entry>());
    EXPECT_THROW(broken->Parentize(), CCoreException);
    EXPECT_EQ(lone->GetParentEntry(), broken.GetPointer());
}

TEST(SeqEntry, CopiesLinkThemselvesAndCompareWithoutLinks)
{
    STree t;
    t.top->Parentize();
    CSeq_entry copy;
    copy.Assign(*t.top);
    // A parent is planted on the copy so that the second Assign can show that it gets cleared.
    copy.SetParentEntry(t.top.GetPointer());
    copy.Assign(*t.top);
    EXPECT_EQ(copy.GetParentEntry(), nullptr);
    const CSeq_entry& inner = *copy.GetSet().GetSeq_set().back();
    const CSeq_entry& master = *inner.GetSet().GetSeq_set().front();
    // Each nested copy linked its own content while it was being assigned, so the links below
    // point into the copy and not into the source.
    EXPECT_EQ(copy.GetSet().GetParentEntry(), &copy);
    EXPECT_EQ(inner.GetParentEntry(), &copy);
    EXPECT_EQ(inner.GetSet().GetParentEntry(), &inner);
    EXPECT_EQ(master.GetParentEntry(), &inner);
    EXPECT_EQ(master.GetSeq().GetParentEntry(), &master);

    // the source keeps its links; only links differ, so the trees are equal
    EXPECT_EQ(t.master->GetParentEntry(), t.inner.GetPointer());
    EXPECT_TRUE(copy.Equals(*t.top));
    STree unlinked;
    // A separately built tree that was never linked also compares equal to a linked one.
    EXPECT_TRUE(unlinked.top->Equals(*t.top));
}

TEST(SeqEntry, DescriptorsAndAnnotationsThroughAnEntry)
{
    STree t;
    t.top->Parentize();
    CSeq_entry none;
    EXPECT_FALSE(none.IsSetDescr());
    EXPECT_FALSE(none.IsSetAnnot());
    EXPECT_EQ(s_Failure([&] { none.GetDescr(); }),
              "CSeq_entry::GetDescr: unsupported entry type not set");
    EXPECT_EQ(s_Failure([&] { none.SetDescr(); }),
              "CSeq_entry::SetDescr: unsupported entry type not set");
    EXPECT_EQ(s_Failure([&] { none.GetAnnot(); }),
              "CSeq_entry::GetAnnot: unsupported entry type not set");
    EXPECT_EQ(s_Failure([&] { none.SetAnnot(); }),
              "CSeq_entry::SetAnnot: unsupported entry type not set");

    EXPECT_FALSE(t.top->IsSetDescr());
    // Unset descriptors and unset annotations behave differently: GetDescr throws, while GetAnnot
    // further down returns an empty list.
    EXPECT_THROW(t.top->GetDescr(), CUnassignedMember);
    t.top->SetDescr().Set().push_back(s_Title("set title"));
    EXPECT_TRUE(t.top->GetSet().IsSetDescr());
    t.master->SetDescr().Set().push_back(s_Title("own title"));
    EXPECT_TRUE(t.master->GetSeq().IsSetDescr());

    EXPECT_FALSE(t.inner->IsSetAnnot());
    EXPECT_TRUE(t.inner->GetAnnot().empty());
    t.inner->SetAnnot().push_back(CRef<CSeq_annot>(new CSeq_annot));
    EXPECT_TRUE(t.inner->GetSet().IsSetAnnot());

    // the closest title: the sequence's own at level 0, else the top set's
    int level = -1;
    CConstRef<CSeqdesc> d =
        t.master->GetSeq().GetClosestDescriptor(CSeqdesc::e_Title, &level);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetTitle(), "own title");
    EXPECT_EQ(level, 0);
    // Neither the part nor inner has descriptors, so the search goes past levels 0 and 1 and finds
    // the title on the top set at level 2.
    d = t.part->GetSeq().GetClosestDescriptor(CSeqdesc::e_Title, &level);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetTitle(), "set title");
    EXPECT_EQ(level, 2);
    // The level is written on failure too: 2 for this sequence under the top, 0 for the unlinked
    // one below.
    d = t.nuc->GetSeq().GetClosestDescriptor(CSeqdesc::e_Comment, &level);
    EXPECT_FALSE(d);
    EXPECT_EQ(level, 2);
    CBioseq unlinked;
    EXPECT_FALSE(unlinked.GetClosestDescriptor(CSeqdesc::e_Title, &level));
    EXPECT_EQ(level, 0);
    EXPECT_TRUE(t.part->GetSeq().GetClosestDescriptor(CSeqdesc::e_Title, nullptr));
}

TEST(SeqEntry, CharacteristicSequences)
{
    STree t;
    const CBioseq_set& top = t.top->GetSet();
    // These lookups go down through the members, so the tree needs no parent links.
    EXPECT_EQ(&top.GetNucFromNucProtSet(), &t.nuc->GetSeq());
    EXPECT_EQ(&t.inner->GetSet().GetMasterFromSegSet(), &t.master->GetSeq());

    // a protein first, then a segset: the segset's first sequence
    CRef<CSeq_entry> prot = s_Seq("lcl|prot", CSeq_inst::eMol_aa, 80);
    // The protein is passed over and the segset after it answers with its master. The inner set is
    // shared with the first tree, not copied.
    CRef<CSeq_entry> np = s_Set(CBioseq_set::eClass_nuc_prot, { prot, t.inner });
    EXPECT_EQ(&np->GetSet().GetNucFromNucProtSet(), &t.master->GetSeq());
    CRef<CSeq_entry> only_prot = s_Set(CBioseq_set::eClass_nuc_prot, { prot });
    EXPECT_EQ(s_Failure([&] { only_prot->GetSet().GetNucFromNucProtSet(); }),
              "CBioseq_set::GetNucFromNucProtSet() :         nuc-prot set doesn't "
              "contain the nucleotide bioseq");
    // A nuc-prot set asked for a segset's master is rejected by its class, and the message names
    // the class it has.
    EXPECT_EQ(s_Failure([&] { top.GetMasterFromSegSet(); }),
              "CBioseq_set::GetMasterFromSegSet() : incompatible class (nuc-prot)");

    // gen-prod: sequences without a DNA molecule are passed over
    CRef<CSeq_entry> mrna = s_Seq("lcl|mrna", CSeq_inst::eMol_rna, 90);
    CRef<CSeq_entry> no_mol(new CSeq_entry);
    no_mol->SetSeq();
    CRef<CSeq_entry> genomic = s_Seq("NC_000002.1", CSeq_inst::eMol_dna, 1000);
    CRef<CSeq_entry> gp = s_Set(CBioseq_set::eClass_gen_prod_set, { mrna, no_mol, genomic });
    // The first member is RNA and the second has no molecule at all, so the third is chosen.
    EXPECT_EQ(&gp->GetSet().GetGenomicFromGenProdSet(), &genomic->GetSeq());
    CRef<CSeq_entry> gp_none = s_Set(CBioseq_set::eClass_gen_prod_set, { mrna });
    EXPECT_EQ(s_Failure([&] { gp_none->GetSet().GetGenomicFromGenProdSet(); }),
              "CBioseq_set::GetGenomicFromGenProdSet() :         gen-prod set doesn't "
              "contain the genomic bioseq");
    // the nucleotide lookup asks every sequence for its molecule
    CRef<CSeq_entry> np_no_mol = s_Set(CBioseq_set::eClass_nuc_prot, { no_mol });
    // The same entry that the gen-prod lookup passed over makes this one throw, so the two lookups
    // cannot be swapped for each other.
    EXPECT_THROW(np_no_mol->GetSet().GetNucFromNucProtSet(), CUnassignedMember);

    // the class name of a value outside the enumeration is empty
    CBioseq_set odd;
    odd.SetClass(CBioseq_set::EClass(100));
    EXPECT_EQ(s_Failure([&] { odd.GetGenomicFromGenProdSet(); }),
              "CBioseq_set::GetGenomicFromGenProdSet() : incompatible class ()");
    CBioseq_set unset;
    EXPECT_EQ(s_Failure([&] { unset.GetNucFromNucProtSet(); }),
              "CBioseq_set::GetNucFromNucProtSet() : incompatible class (not-set)");

    // The static form takes a class, the member form uses the set's own, and an unset class gives
    // false.
    EXPECT_TRUE(CBioseq_set::NeedsDocsumTitle(CBioseq_set::eClass_pop_set));
    EXPECT_FALSE(CBioseq_set::NeedsDocsumTitle(CBioseq_set::eClass_gen_prod_set));
    EXPECT_FALSE(unset.NeedsDocsumTitle());
    unset.SetClass(CBioseq_set::eClass_eco_set);
    EXPECT_TRUE(unset.NeedsDocsumTitle());
}

TEST(SeqEntry, SetLabels)
{
    STree t;
    CRef<CSeq_entry> prot = s_Seq("lcl|prot", CSeq_inst::eMol_aa, 80);
    CRef<CSeq_entry> np = s_Set(CBioseq_set::eClass_nuc_prot, { t.nuc, prot });
    // The full label is the class name, a colon and the content. The content is the accession of
    // one representative sequence, without its version, and the number of direct members.
    EXPECT_EQ(s_Label(*np, CSeq_entry::eBoth), "nuc-prot: NC_000001 (2 components)");
    EXPECT_EQ(s_Label(*np, CSeq_entry::eType), "nuc-prot");
    EXPECT_EQ(s_Label(*np, CSeq_entry::eContent), "NC_000001 (2 components)");

    CRef<CSeq_entry> empty = s_Set(CBioseq_set::eClass_nuc_prot, {});
    EXPECT_EQ(s_Label(*empty, CSeq_entry::eBoth), "nuc-prot: (No Bioseqs)");
    CRef<CSeq_entry> no_class(new CSeq_entry);
    no_class->SetSet().SetSeq_set().push_back(prot);
    EXPECT_EQ(s_Label(*no_class, CSeq_entry::eType), "");
    // Without a class the colon is left out as well, and a count of 1 takes the singular.
    EXPECT_EQ(s_Label(*no_class, CSeq_entry::eBoth), "prot (1 component)");
    EXPECT_EQ(s_Label(CSeq_entry(), CSeq_entry::eBoth), "???");

    // direct members are counted, not sequences
    CRef<CSeq_entry> five = s_Set(CBioseq_set::eClass_parts, {});
    for (int i = 0;  i < 5;  ++i) {
        five->SetSet().SetSeq_set().push_back(
            s_Seq("lcl|p" + std::to_string(i), CSeq_inst::eMol_dna, 10));
    }
    // Seven sequences lie in this set, but its direct members are three. The label names the part,
    // a nucleotide of length 20, while those in the nested set have length 10.
    CRef<CSeq_entry> three = s_Set(CBioseq_set::eClass_pop_set, { prot, five, t.part });
    EXPECT_EQ(s_Label(*three, CSeq_entry::eContent), "part (3 components)");
}

TEST(SeqEntry, LabelRepresentative)
{
    // an accession beats a longer nucleotide without one
    CRef<CSeq_entry> prot = s_Seq("XP_000100.1", CSeq_inst::eMol_aa, 80);
    CRef<CSeq_entry> long_nuc = s_Seq("lcl|long", CSeq_inst::eMol_dna, 9000);
    // Having an accession is decided before molecule and length, so a protein of 80 wins over a
    // nucleotide of 9000.
    EXPECT_EQ(s_Label(*s_Set(CBioseq_set::eClass_pop_set, { long_nuc, prot }),
                      CSeq_entry::eContent), "XP_000100 (2 components)");
    // between accessions the longer, and of equal length the first
    CRef<CSeq_entry> a = s_Seq("NC_000010.1", CSeq_inst::eMol_dna, 100);
    CRef<CSeq_entry> b = s_Seq("NC_000020.1", CSeq_inst::eMol_dna, 200);
    CRef<CSeq_entry> c = s_Seq("NC_000030.1", CSeq_inst::eMol_dna, 200);
    // The first loses with 100; the other two tie at 200, and the earlier one is named.
    EXPECT_EQ(s_Label(*s_Set(CBioseq_set::eClass_pop_set, { a, b, c }),
                      CSeq_entry::eContent), "NC_000020 (3 components)");
    // a nucleotide beats a protein when neither has an accession
    CRef<CSeq_entry> p = s_Seq("lcl|p", CSeq_inst::eMol_aa, 500);
    CRef<CSeq_entry> n = s_Seq("lcl|n", CSeq_inst::eMol_rna, 5);
    // Molecule is decided before length: the RNA wins with 5 against 500.
    EXPECT_EQ(s_Label(*s_Set(CBioseq_set::eClass_pop_set, { p, n }),
                      CSeq_entry::eContent), "n (2 components)");

    // a second sequence without a length fails after the kind part
    CRef<CSeq_entry> no_len = s_Seq("lcl|q", CSeq_inst::eMol_aa, 1);
    no_len->SetSeq().SetInst().ResetLength();
    std::string label;
    EXPECT_THROW(s_Set(CBioseq_set::eClass_pop_set, { a, no_len })->GetLabel(
                     &label, CSeq_entry::eBoth), CUnassignedMember);
    // The class part was appended before the throw and is not taken back, so a caller that catches
    // the exception is left with a partly written label.
    EXPECT_EQ(label, "pop-set: ");
}

TEST(SeqEntry, SequenceLabelsThroughAnEntry)
{
    CRef<CSeq_entry> e = s_Seq("lcl|seq1", CSeq_inst::eMol_dna, 120);
    // The type part gives representation, molecule and length. The content part keeps the lcl
    // prefix, which set labels drop.
    EXPECT_EQ(s_Label(*e, CSeq_entry::eBoth), "lcl|seq1: raw,dna len=120");
    EXPECT_EQ(s_Label(*e, CSeq_entry::eType), "raw,dna len=120");
    EXPECT_EQ(s_Label(*e, CSeq_entry::eContent), "lcl|seq1");
    std::string label = "x";
    // The separator appears because the string already has text; starting from an empty string,
    // the same part is written without one.
    e->GetSeq().GetLabel(&label, CBioseq::eLabel_Type);
    EXPECT_EQ(label, "x: raw,dna len=120");
}

TEST(SeqEntry, EmptySetAndOtherClassRoundTrip)
{
    CRef<CSeq_entry> e = s_Set(CBioseq_set::eClass_other, {});
    for (ESerialDataFormat f : { eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json }) {
        std::ostringstream out;
        {
            // The writer is destroyed at the end of this block, before the text is taken from the
            // stream.
            std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(f, out));
            os->Write(e.GetPointer(), e->GetThisTypeInfo());
        }
        CSeq_entry back;
        // Kept as a named string declared before the reader, which is given a pointer into it.
        std::string text = out.str();
        std::unique_ptr<CObjectIStream> is(CObjectIStream::CreateFromBuffer(f, text.data(),
                                                                            text.size()));
        is->Read(&back, back.GetThisTypeInfo());
        EXPECT_EQ(back.GetSet().GetClass(), CBioseq_set::eClass_other);
        // An empty member list has to come back as present and empty, not as absent.
        EXPECT_TRUE(back.GetSet().IsSetSeq_set());
        EXPECT_TRUE(back.GetSet().GetSeq_set().empty());
        if (f == eSerial_AsnText) {
            // The text form writes the class by its name, not as the number 255.
            EXPECT_NE(text.find("class other"), std::string::npos) << text;
        }
    }
}
