// Variation records, organisms and biological sources: what their new
// objects hold, the numbers their enumerations name or do not, and how
// the implicit and nested types are written.

#include "../../general/test/objects_test_util.hpp"

#include <objects/seqfeat/BinomialOrgName.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Delta_item.hpp>
#include <objects/seqfeat/MultiOrgName.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/PCRReactionSet.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <objects/seqfeat/VariantProperties.hpp>
#include <objects/seqfeat/Variation_inst.hpp>
#include <objects/seqfeat/Variation_ref.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <serial/enumvalues.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;

TEST(VariationSource, VariationRecords)
{
    CDelta_item item;
    // The text gives only the multiplier, so the action must read as its default, morph, while
    // IsSetAction still reports false. Reading a default never marks the member as set here.
    Read("Delta-item ::= { multiplier 2 }", item);
    EXPECT_EQ(item.GetAction(), CDelta_item::eAction_morph);
    EXPECT_FALSE(item.IsSetAction());

    CVariation_ref var;
    EXPECT_EQ(var.GetData().Which(), CVariation_ref::C_Data::e_not_set);
    // The setter without an argument already makes the member count as present, even though
    // nothing was put into it.
    var.SetExt_locs();
    EXPECT_TRUE(var.IsSetExt_locs());
    EXPECT_TRUE(var.CanGetExt_locs());

    // the current version, until it is read or reset
    CVariantProperties& props = var.SetVariant_prop();
    // The 5 counts as set although the test never assigned it. Reading "version 3" replaces it
    // below, and Reset then clears the flag on this object.
    EXPECT_EQ(props.GetVersion(), 5);
    EXPECT_TRUE(props.IsSetVersion());
    CVariantProperties read;
    Read("VariantProperties ::= { version 3 }", read);
    EXPECT_EQ(read.GetVersion(), 3);
    props.Reset();
    EXPECT_FALSE(props.IsSetVersion());

    // project data: readers and writers carry it, the accessors refuse it
    Read("VariantProperties ::= { version 5, project-data { 7, 8 } }", read);
    EXPECT_TRUE(read.IsSetProject_data());
    EXPECT_NE(Write(read).find("project-data"), std::string::npos);
    // ADD_FAILURE comes after the call, so a getter that returns normally fails the test. The
    // message is compared as a whole, so a change of wording in the getter has to be made here
    // too.
    try {
        read.GetProject_data();
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ(e.GetErrCode(), CException::eUnknown);
        EXPECT_EQ(e.GetMsg(), "CVariantProperties::GetProject_data(): API should not be used");
    }
    EXPECT_THROW(read.SetProject_data(), CException);
    // Both forms of the setter have to throw, the one without an argument and the one that takes a
    // value.
    EXPECT_THROW(read.SetProject_data(CVariantProperties::TProject_data()), CException);

    // "not-reported" is a name of the properties' origins only
    EXPECT_EQ(CVariantProperties::GetTypeInfo_enum_EAllele_origin()->FindName(1024, false),
              "not-reported");
    // With true as the second argument, a number without a name comes back as an empty string,
    // which is what shows that this enumeration does not know 1024.
    EXPECT_TRUE(CVariation_ref::GetTypeInfo_enum_EAllele_origin()->FindName(1024, true).empty());
    Read("VariantProperties ::= { version 5, allele-origin not-reported }", read);
    EXPECT_EQ(read.GetAllele_origin(), 1024);
    CVariation_ref old;
    // A number without a name is still accepted when written as a plain number. The loop below
    // then sends 1024 through text and binary, since an unnamed value has to survive both.
    Read("Variation-ref ::= { allele-origin 1024, data unknown NULL }", old);
    EXPECT_EQ(old.GetAllele_origin(), 1024);
    for (ESerialDataFormat format : { eSerial_AsnText, eSerial_AsnBinary }) {
        CVariation_ref back;
        Read(Write(old, format), back, format);
        EXPECT_EQ(back.GetAllele_origin(), 1024);
    }

    // the edit keeps its order through a trip
    CVariation_inst inst;
    inst.SetType(CVariation_inst::eType_delins);
    // The multipliers 1, 2 and 3 double as positions, so a swapped or sorted list would show up
    // when they are read back.
    for (int i = 1;  i <= 3;  ++i) {
        CRef<CDelta_item> d(new CDelta_item);
        d->SetMultiplier(i);
        inst.SetDelta().push_back(d);
    }
    CVariation_inst back;
    Read(Write(inst, eSerial_Xml), back, eSerial_Xml);
    int expect = 1;
    // The expected value rises by one with each element, so the items have to arrive as 1, 2, 3.
    for (const CRef<CDelta_item>& d : back.GetDelta()) {
        EXPECT_EQ(d->GetMultiplier(), expect++);
    }
}

TEST(VariationSource, Organisms)
{
    COrgName name;
    EXPECT_FALSE(name.IsSetName());
    EXPECT_EQ(Write(name), "OrgName ::= {\n}\n");
    // Asking for the name to change it creates the choice object, but no variant is selected until
    // one of its own setters is called.
    EXPECT_EQ(name.SetName().Which(), COrgName::C_Name::e_not_set);

    // The extra reference keeps the binomial alive after the choice moves on to a virus name. Once
    // that has happened, ReferencedOnlyOnce proves that the choice let go of its own reference.
    CRef<CBinomialOrgName> binomial(&name.SetName().SetBinomial());
    binomial->SetGenus("Homo");
    name.SetName().SetVirus("phage");
    EXPECT_TRUE(binomial->ReferencedOnlyOnce());
    EXPECT_THROW(name.GetName().GetBinomial(), CInvalidChoiceSelection);
    // Going back to the binomial yields a new, empty object. The genus "Homo" stays with the old
    // one, still held by the local reference.
    EXPECT_FALSE(name.SetName().SetBinomial().IsSetGenus());

    COrgName hybrid;
    Read("OrgName ::= { name namedhybrid { genus \"Mentha\" } }", hybrid);
    // A named hybrid carries a genus just as a binomial does, yet it is a variant of its own,
    // number 4, so the binomial getter must refuse it.
    EXPECT_EQ(int(hybrid.GetName().Which()), 4);
    EXPECT_THROW(hybrid.GetName().GetBinomial(), CInvalidChoiceSelection);

    COrgMod mod;
    // Subtype 100 is read from a number and written back as that number, so values the enumeration
    // does not name are kept.
    Read("OrgMod ::= { subtype 100, subname \"x\" }", mod);
    EXPECT_EQ(int(mod.GetSubtype()), 100);
    EXPECT_EQ(Write(mod), "OrgMod ::= {\n  subtype 100,\n  subname \"x\"\n}\n");

    // the bare sequence, no wrapping member
    CMultiOrgName multi;
    // One empty name gives one inner pair of braces, and the outer pair belongs to the sequence
    // itself.
    multi.Set().push_back(CRef<COrgName>(new COrgName));
    EXPECT_EQ(Write(multi), "MultiOrgName ::= {\n  {\n  }\n}\n");
}

TEST(VariationSource, BiologicalSources)
{
    CBioSource source;
    // The address is kept to show further down that Reset empties the organism in place and does
    // not replace it, so a pointer obtained earlier still refers to the member.
    const COrg_ref* org = &source.GetOrg();
    EXPECT_EQ(source.GetGenome(), CBioSource::eGenome_unknown);
    EXPECT_FALSE(source.IsSetGenome() || source.IsSetOrigin());
    // The organism is written even when empty, whereas genome and origin, which only report
    // defaults, are left out.
    EXPECT_EQ(Write(source), "BioSource ::= {\n  org {\n  }\n}\n");
    source.SetOrg().SetTaxname("Homo sapiens");
    source.SetGenome(CBioSource::eGenome_plastid);
    source.Reset();
    EXPECT_EQ(&source.GetOrg(), org);
    EXPECT_FALSE(org->IsSetTaxname());
    EXPECT_FALSE(source.IsSetGenome());

    CBioSource read;
    Read("BioSource ::= { origin 255, org { } }", read);
    EXPECT_FALSE(read.IsSetPcr_primers());
    EXPECT_EQ(read.GetOrigin(), CBioSource::eOrigin_other);
    // An empty primer set that was asked for is not the same as an absent one: it is written as an
    // empty block.
    read.SetPcr_primers();
    EXPECT_NE(Write(read).find("pcr-primers {\n  }"), std::string::npos);
    // This member has no content beyond its presence, so setting it writes NULL and resetting it
    // removes the name from the output.
    read.SetIs_focus();
    EXPECT_NE(Write(read).find("is-focus NULL"), std::string::npos);
    read.ResetIs_focus();
    EXPECT_EQ(Write(read).find("is-focus"), std::string::npos);

    CSubSource sub;
    // Subtype 44 has to pass through the binary form as the same number, next to a name that is
    // present but empty.
    Read("SubSource ::= { subtype 44, name \"\" }", sub);
    EXPECT_EQ(int(sub.GetSubtype()), 44);
    CSubSource back;
    Read(Write(sub, eSerial_AsnBinary), back, eSerial_AsnBinary);
    EXPECT_EQ(int(back.GetSubtype()), 44);
}
