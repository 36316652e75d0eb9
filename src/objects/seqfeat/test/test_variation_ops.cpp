// Variation records: the builders of each kind and the predicates that
// know them again, and the members that moved into the variant properties
// (refused, redirected, converted after every read).

#include "../../general/test/objects_test_util.hpp"
#include "../../../corelib/test/diag_test_util.hpp"

#include <objects/seqfeat/Delta_item.hpp>
#include <objects/seqfeat/VariantProperties.hpp>
#include <objects/seqfeat/Variation_inst.hpp>
#include <objects/seqfeat/Variation_ref.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;
using vorn_test::CDiagCapture;

namespace {

typedef CVariation_ref V;

/// The edit of an instance in short: one word per item.
std::string s_Delta(const CVariation_ref& ref)
{
    // Items are separated by blanks. "-" is an item without a sequence, "/" gives the literal's
    // length, "@" the action number and "*" the multiplier, so a deletion followed by one inserted
    // residue reads "-@2 aa:K/1".
    std::string out;
    for (const CRef<CDelta_item>& item : ref.GetData().GetInstance().GetDelta()) {
        if (!out.empty()) out += " ";
        if (!item->IsSetSeq()) {
            out += "-";
        } else if (item->GetSeq().IsThis()) {
            out += "this";
        } else if (item->GetSeq().IsLoc()) {
            out += "loc";
        } else {
            const CSeq_literal& lit = item->GetSeq().GetLiteral();
            // A literal is expected to carry its residues as IUPAC text, nucleotide or amino acid;
            // the tests build no other encoding.
            const CSeq_data& data = lit.GetSeq_data();
            out += data.IsIupacna() ? "na:" + data.GetIupacna().Get()
                                    : "aa:" + data.GetIupacaa().Get();
            out += "/" + std::to_string(lit.GetLength());
        }
        // An action of morph is left out, so an item that states it and one that leaves it unset
        // look the same here.
        if (item->IsSetAction() && item->GetAction() != CDelta_item::eAction_morph) {
            out += "@" + std::to_string(item->GetAction());
        }
        if (item->IsSetMultiplier()) out += "*" + std::to_string(item->GetMultiplier());
    }
    return out;
}

int s_Type(const CVariation_ref& ref)
{
    // Works only on a record that holds an instance; for one that holds a set, pass one of its
    // variations.
    return ref.GetData().GetInstance().GetType();
}

} // namespace

TEST(VariationOps, AlleleBuilders)
{
    V snv;
    // Alleles are trimmed and put in upper case before the literal is made, so " g " becomes G
    // with length 1, not 3.
    snv.SetSNV({ "a", " g " }, V::eSeqType_na);
    EXPECT_EQ(s_Type(snv), CVariation_inst::eType_snv);
    EXPECT_EQ(s_Delta(snv), "na:A/1 na:G/1");
    EXPECT_TRUE(snv.IsSNV());

    V mixed;
    // A "-" among the alleles stands for a deletion, which cannot share an instance with bases.
    // The builder makes a compound set instead, with the deletion in front whatever its place in
    // the list.
    mixed.SetSNV({ "A", "-" }, V::eSeqType_na);
    ASSERT_TRUE(mixed.GetData().IsSet());
    const V::TData::TSet& set = mixed.GetData().GetSet();
    EXPECT_EQ(set.GetType(), V::TData::TSet::eData_set_type_compound);
    ASSERT_EQ(set.GetVariations().size(), 2u);
    EXPECT_TRUE(set.GetVariations().front()->IsDeletion());
    EXPECT_EQ(s_Delta(*set.GetVariations().front()), "");
    EXPECT_EQ(s_Delta(*set.GetVariations().back()), "na:A/1");
    // A set is judged by its members: the SNV inside makes the whole record answer as an SNV,
    // while the deletion beside it does not make it a deletion.
    EXPECT_TRUE(mixed.IsSNV());
    EXPECT_FALSE(mixed.IsDeletion());

    V ins;
    ins.SetInsertion("acgt", V::eSeqType_na);
    EXPECT_TRUE(ins.IsInsertion());
    EXPECT_EQ(s_Delta(ins), "this na:ACGT/4");
    // An insertion of "-" has no residues, and the record is built anew: the items from the call
    // before are gone too.
    ins.SetInsertion("-", V::eSeqType_na);
    EXPECT_EQ(s_Delta(ins), "");

    V delins;
    delins.SetDeletionInsertion("K", V::eSeqType_aa);
    EXPECT_TRUE(delins.IsDeletionInsertion());
    EXPECT_EQ(s_Delta(delins), "-@2 aa:K/1");

    V mnp;
    // The type is a bare number here, not a named one. Items are still built, as amino acids.
    mnp.SetMNP({ "ac", "gt" }, V::ESeqType(7));
    EXPECT_TRUE(mnp.IsMNP());
    EXPECT_EQ(s_Delta(mnp), "aa:AC/2 aa:GT/2");
}

TEST(VariationOps, InstanceBuilders)
{
    V dup;
    // The two null references mean no offsets, so no items for them appear: the only item is the
    // sequence itself, taken twice.
    dup.SetDuplication(CRef<CDelta_item>(), CRef<CDelta_item>());
    EXPECT_TRUE(dup.IsInsertion());
    EXPECT_EQ(s_Delta(dup), "this*2");

    V cnv;
    cnv.SetCNV(2, 5);
    EXPECT_TRUE(cnv.IsCNV());
    EXPECT_FALSE(cnv.IsGain());
    EXPECT_FALSE(cnv.IsLoss());
    // The reference points into the current delta, so it is read before the next SetCNV rebuilds
    // that delta.
    const CInt_fuzz& range = cnv.GetData().GetInstance().GetDelta().front()->GetMultiplier_fuzz();
    EXPECT_EQ(range.GetRange().GetMax(), 5);
    EXPECT_EQ(range.GetRange().GetMin(), 2);
    // An empty list of counts is accepted for a copy number and leaves an empty list of
    // alternatives; a microsatellite refuses it below.
    cnv.SetCNV(std::vector<TSeqPos>());
    EXPECT_TRUE(cnv.GetData().GetInstance().GetDelta().front()->GetMultiplier_fuzz().IsAlt());
    // Gain and loss are told apart on the same record, so each setter has to undo the mark of the
    // other. The plain ranges above are neither.
    cnv.SetGain();
    EXPECT_TRUE(cnv.IsGain());
    EXPECT_FALSE(cnv.IsLoss());
    cnv.SetLoss();
    EXPECT_FALSE(cnv.IsGain());
    EXPECT_TRUE(cnv.IsLoss());

    V micro;
    // The lower count goes into the multiplier and the range into its fuzz, so a reader that
    // ignores the fuzz sees 10 repeats.
    micro.SetMicrosatellite("ca", 10, 20);
    EXPECT_TRUE(micro.IsMicrosatellite());
    EXPECT_EQ(s_Delta(micro), "na:CA/2*10");
    EXPECT_EQ(micro.GetData().GetInstance().GetDelta().front()->GetMultiplier_fuzz()
                  .GetRange().GetMax(), 20);
    // A single count is exact and leaves no fuzz behind from the earlier range. With several
    // counts the first becomes the multiplier and the complete list goes into the fuzz.
    micro.SetMicrosatellite("ca", std::vector<TSeqPos>{ 12 });
    EXPECT_EQ(s_Delta(micro), "na:CA/2*12");
    EXPECT_FALSE(micro.GetData().GetInstance().GetDelta().front()->IsSetMultiplier_fuzz());
    micro.SetMicrosatellite("ca", std::vector<TSeqPos>{ 12, 15 });
    EXPECT_EQ(micro.GetData().GetInstance().GetDelta().front()->GetMultiplier_fuzz().GetAlt(),
              (CInt_fuzz::TAlt{ 12, 15 }));
    // a unit that gives no item, or no count, is refused, not read past
    EXPECT_THROW(micro.SetMicrosatellite(" - ", 1, 2), CException);
    EXPECT_THROW(micro.SetMicrosatellite("ca", std::vector<TSeqPos>()), CException);
    // Both refused calls leave the record as it was: the multiplier is still the 12 from the last
    // call that succeeded.
    EXPECT_EQ(s_Delta(micro), "na:CA/2*12");

    CSeq_loc partner;
    partner.SetWhole().SetLocal().SetStr("p");
    V inv, inv2, ever, trans;
    inv.SetInversion(partner);
    EXPECT_TRUE(inv.IsInversion());
    // The type alone does not make an inversion: without the partner location the predicate says
    // no.
    inv2.SetData().SetInstance().SetType(CVariation_inst::eType_inv);
    EXPECT_FALSE(inv2.IsInversion());
    ever.SetEversion(partner);
    EXPECT_TRUE(ever.IsEversion());
    trans.SetTranslocation(partner);
    EXPECT_TRUE(trans.IsTranslocation());
    // A translocation is written as two items, removal of the sequence here and then the partner's
    // location in its place.
    EXPECT_EQ(s_Delta(trans), "-@2 loc");

    // the rest of an instance stays; a set is replaced
    V kept;
    // The observation is set before the builder runs, to show that SetDeletion changes the type
    // and the edit but not the other members of the instance.
    kept.SetData().SetInstance().SetObservation(CVariation_inst::eObservation_variant);
    kept.SetDeletion();
    EXPECT_TRUE(kept.IsDeletion());
    EXPECT_EQ(kept.GetData().GetInstance().GetObservation(),
              CVariation_inst::eObservation_variant);
    kept.SetOther();
    EXPECT_TRUE(kept.IsOther());
    kept.SetInsertion();
    // Without a sequence the insertion is one item with only its action, to say that something
    // unknown was inserted.
    EXPECT_EQ(s_Delta(kept), "-@3");

    V id;
    CRef<CSeq_literal> literal(new CSeq_literal);
    literal->SetLength(1);
    literal->SetSeq_data().SetIupacna(CIUPACna("A"));
    id.SetIdentity(literal, CRef<CDelta_item>(), CRef<CDelta_item>());
    EXPECT_EQ(id.GetData().GetInstance().GetObservation(), CVariation_inst::eObservation_asserted);

    V flags;
    flags.SetUnknown();
    EXPECT_TRUE(flags.IsUnknown());
    flags.SetComplex();
    EXPECT_TRUE(flags.IsComplex());
    flags.SetUniparentalDisomy();
    EXPECT_TRUE(flags.IsUniparentalDisomy());
    EXPECT_FALSE(flags.IsSNV());

    CDelta_item item;
    // A length of 0 means it is taken from the residues, 3 for "ACG"; any other value is stored as
    // given, even when it disagrees with the text, as 7 does next.
    item.SetInsertion(CIUPACna("ACG"), 0);
    EXPECT_EQ(item.GetSeq().GetLiteral().GetLength(), 3u);
    item.SetInsertion(CIUPACna("ACG"), 7);
    EXPECT_EQ(item.GetSeq().GetLiteral().GetLength(), 7u);
    EXPECT_EQ(item.GetAction(), CDelta_item::eAction_ins_before);
    item.SetDeletion();
    EXPECT_TRUE(item.GetSeq().IsThis());
    item.SetDuplication();
    EXPECT_EQ(item.GetMultiplier(), 2);
    EXPECT_EQ(item.GetAction(), CDelta_item::eAction_del_at);
}

TEST(VariationOps, DeprecatedMembersAfterReading)
{
    {
        // Each block has its own capture, so the message counts start from zero.
        CDiagCapture capture;
        V ref;
        Read("Variation-ref ::= { validated TRUE, data unknown NULL }", ref);
        ASSERT_TRUE(ref.IsSetVariant_prop());
        EXPECT_EQ(ref.GetVariant_prop().GetVersion(), 5);
        EXPECT_TRUE(ref.GetVariant_prop().GetOther_validation());
        // The base class call looks at the stored member itself, which the conversion has emptied.
        // The overriding accessor of the same name answers from the variant properties, so old
        // callers still see the value.
        EXPECT_FALSE(ref.CVariation_ref_Base::IsSetValidated());
        EXPECT_TRUE(ref.IsSetValidated());
        EXPECT_TRUE(ref.GetValidated());
        EXPECT_TRUE(capture.Posted().empty());
    }
    {
        CDiagCapture capture;
        V ref;
        // Both places hold an allele state and they disagree. The one in the variant properties
        // wins, the old one is dropped, and the loss is reported as an error.
        Read("Variation-ref ::= { variant-prop { version 5, resource-link 0, allele-state 1 },"
             " allele-state 2, data unknown NULL }", ref);
        EXPECT_EQ(ref.GetAllele_state(), 1);
        EXPECT_FALSE(ref.CVariation_ref_Base::IsSetAllele_state());
        ASSERT_EQ(capture.Posted().size(), 1u);
        EXPECT_EQ(capture.Posted()[0].severity, eDiag_Error);
    }
    {
        CDiagCapture capture;
        V ref;
        // These three members have no counterpart to move to, so they are dropped with one message
        // each, in the order checked below.
        Read("Variation-ref ::= { population-data { { population \"p\" } },"
             " clinical-test { { db \"d\", tag id 1 } }, pub gen { cit \"c\" },"
             " data unknown NULL }", ref);
        EXPECT_FALSE(ref.CVariation_ref_Base::IsSetPopulation_data());
        EXPECT_FALSE(ref.CVariation_ref_Base::IsSetClinical_test());
        EXPECT_FALSE(ref.CVariation_ref_Base::IsSetPub());
        ASSERT_EQ(capture.Posted().size(), 3u);
        EXPECT_NE(capture.Posted()[0].text.find("population-data"), std::string::npos);
        EXPECT_NE(capture.Posted()[1].text.find("clinical-test"), std::string::npos);
        EXPECT_NE(capture.Posted()[2].text.find("pub"), std::string::npos);
    }
}

TEST(VariationOps, DeprecatedAccessors)
{
    V ref;
    EXPECT_THROW(ref.IsSetPub(), CException);
    EXPECT_THROW(ref.SetPopulation_data(), CException);
    EXPECT_THROW(ref.GetClinical_test(), CException);
    EXPECT_FALSE(ref.IsSetExt());

    // Writing through the base class gives the state of an old record. The accessor falls back on
    // the old member only while there are no variant properties; once they exist, even empty, they
    // alone count.
    ref.CVariation_ref_Base::SetAllele_origin(V::eAllele_origin_somatic);
    EXPECT_TRUE(ref.IsSetAllele_origin());
    ref.SetVariant_prop();
    EXPECT_FALSE(ref.IsSetAllele_origin());

    V freq;
    freq.CVariation_ref_Base::SetAllele_frequency(0.5);
    // The new value replaces the old member instead of conflicting with it: the old one is
    // cleared, and the variant properties are created with version 5.
    freq.SetAllele_frequency(0.25);
    EXPECT_FALSE(freq.CVariation_ref_Base::IsSetAllele_frequency());
    EXPECT_EQ(freq.GetVariant_prop().GetVersion(), 5);
    EXPECT_EQ(freq.GetVariant_prop().GetAllele_frequency(), 0.25);

    V anc;
    anc.CVariation_ref_Base::SetIs_ancestral_allele(true);
    // The old value has to be moved across before the reference is handed out, otherwise it would
    // read false here. The reference leads to the stored member, so the assignment below changes
    // the record.
    bool& moved = anc.SetIs_ancestral_allele();
    EXPECT_TRUE(moved);
    EXPECT_FALSE(anc.CVariation_ref_Base::IsSetIs_ancestral_allele());
    moved = false;
    EXPECT_FALSE(anc.GetIs_ancestral_allele());
    anc.ResetIs_ancestral_allele();
    EXPECT_FALSE(anc.IsSetIs_ancestral_allele());

    CDiagCapture capture;
    V both;
    // The order matters: the first call creates the variant properties with state 1, and only then
    // is the old member filled behind their back. The call without an argument finds both, keeps
    // the homozygous state and reports the one it drops.
    both.SetAllele_state(1);
    both.CVariation_ref_Base::SetAllele_state(V::eAllele_state_heterozygous);
    EXPECT_EQ(both.SetAllele_state(), CVariantProperties::eAllele_state_homozygous);
    ASSERT_EQ(capture.Posted().size(), 1u);
    EXPECT_EQ(capture.Posted()[0].text,
              "Dropping deprecated conflicting data: Variation-ref.allele-state: "
              "Variation-ref.variant-prop.allele-state set");
}

// Built records and converted old ones through every format.
TEST(VariationOps, RoundTripInEveryFormat)
{
    V ref;
    ref.SetName("v");
    // The "-" makes this a compound set, so nested variations go through each format too, and the
    // frequency brings in the variant properties.
    ref.SetSNV({ "A", "-", "T" }, V::eSeqType_na);
    ref.SetAllele_frequency(0.5);
    for (ESerialDataFormat format :
         { eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json }) {
        V back;
        Read(Write(ref, format), back, format);
        // JSON writes a member at its default value, which then reads as set
        EXPECT_EQ(Write(back, format), Write(ref, format)) << format;
        EXPECT_TRUE(back.IsSNV());
        // Exact comparison is fair even after the text formats, since 0.5 has an exact binary
        // form.
        EXPECT_EQ(back.GetAllele_frequency(), 0.5);
    }
}
