// Feature records and their payloads: the data choice and the points that
// forget its cached classification, the feature record and what it answers
// through its interface, evidence records, and the clone, restriction-site
// and transcription-initiation references.

#include "../../general/test/objects_test_util.hpp"
#include "../../seq/test/objects_fill.hpp"

#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Clone_ref.hpp>
#include <objects/seqfeat/Clone_seq.hpp>
#include <objects/seqfeat/Clone_seq_set.hpp>
#include <objects/seqfeat/EvidenceBasis.hpp>
#include <objects/seqfeat/EvidenceCategory_.hpp>
#include <objects/seqfeat/ExperimentSupport.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Genetic_code.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/InferenceSupport.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/Rsite_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatSupport.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Tx_evidence.hpp>
#include <objects/seqfeat/Txinit.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/pub/Pub_set.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <serial/enumvalues.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;

namespace {

// Takes feature records through set, reset, assign, write and read, and checks what they hold
// afterwards, which calls throw and which inner objects survive. Two of the tests send their
// objects through Write and Read in the four formats listed here and compare the result with the
// source. The tests share just this list and a probe class that reaches the inherited cache of the
// data, so they can run in any order. Fixed text and one altered byte string supply the input that
// has to be refused.
const ESerialDataFormat kFormats[] = {
    eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json
};

/// Shows the cached classification, and stands one in for it.
class CDataProbe : public CSeqFeatData
{
public:
    // Reads the field as it stands, without working out a subtype; 255 means that none is cached.
    Int4 Cached(void) const { return m_FeatDataInfo.m_Subtype; }
    // Plants a subtype, so that a later 255 proves the cache was cleared and not merely never
    // filled.
    void Pretend(void) { m_FeatDataInfo.m_Subtype = eSubtype_cdregion; }
};

} // namespace

TEST(FeatureRecords, DataForgetsItsClassification)
{
    CDataProbe data;
    EXPECT_EQ(data.Cached(), 255);
    EXPECT_EQ(data.Which(), CSeqFeatData::e_not_set);

    // after every read, in every format, whatever the object held before
    CSeqFeatData gene;
    gene.SetGene().SetLocus("thrA");
    for (ESerialDataFormat format : kFormats) {
        // The object starts with another variant and a planted subtype, so a read that left the
        // cache alone would show the subtype of a cdregion instead of 255.
        data.SetCdregion();
        data.Pretend();
        Read(Write(gene, format), data, format);
        EXPECT_EQ(data.Cached(), 255) << int(format);
        EXPECT_EQ(data.GetGene().GetLocus(), "thrA");
    }
    data.Pretend();
    data.Assign(gene);
    EXPECT_EQ(data.Cached(), 255);

    // and through every variant setter, selection and reset
    const std::function<void(CDataProbe&)> changes[] = {
        [](CDataProbe& d) { d.SetGene(); },
        [](CDataProbe& d) { d.SetGene(*new CGene_ref); },
        [](CDataProbe& d) { d.SetRna(); },
        [](CDataProbe& d) { d.SetImp(*new CImp_feat); },
        [](CDataProbe& d) { d.SetRegion("r"); },
        [](CDataProbe& d) { d.SetRegion(); },
        [](CDataProbe& d) { d.SetComment(); },
        [](CDataProbe& d) { d.SetSite(CSeqFeatData::eSite_blocked); },
        [](CDataProbe& d) { d.SetPsec_str(); },
        [](CDataProbe& d) { d.SetHet(CHeterogen("h")); },
        [](CDataProbe& d) { d.SetVariation(); },
        [](CDataProbe& d) { d.Select(CSeqFeatData::e_Prot); },
        [](CDataProbe& d) { d.DoSelect(CSeqFeatData::e_Bond); },
        [](CDataProbe& d) { d.Reset(); },
    };
    // A fresh probe is used for each change, so one that leaves the cache alone can't be hidden by
    // the next. The number in a failure message is the place in the list, counted from 0: 12 is
    // DoSelect. A new way to change the data needs an entry there.
    for (size_t i = 0;  i < sizeof(changes) / sizeof(changes[0]);  ++i) {
        CDataProbe d;
        d.Pretend();
        changes[i](d);
        EXPECT_EQ(d.Cached(), 255) << i;
    }
}

TEST(FeatureRecords, DataChoiceAndPayloads)
{
    CSeqFeatData data;
    data.SetBond();
    EXPECT_EQ(data.GetBond(), 0);
    data.SetSite();
    EXPECT_EQ(data.GetSite(), 0);
    data.SetPsec_str();
    EXPECT_EQ(data.GetPsec_str(), 0);
    data.SetComment();
    EXPECT_EQ(data.Which(), CSeqFeatData::e_Comment);
    EXPECT_THROW(data.GetCdregion(), CInvalidChoiceSelection);
    EXPECT_EQ(CSeqFeatData::SelectionName(CSeqFeatData::e_Non_std_residue), "non-std-residue");
    EXPECT_EQ(CSeqFeatData::GetTypeInfo_enum_ESite()->FindName(19, false), "blocked");
    EXPECT_EQ(CSeqFeatData::GetTypeInfo_enum_ESite()->FindName(20, false), "lipid-binding");

    CVb_qual qual;
    qual.SetQual("note");
    // Being set is kept apart from having text, so the val line must appear in the output; a
    // writer that skipped empty values would fail here.
    qual.SetVal("");
    EXPECT_TRUE(qual.IsSetVal());
    EXPECT_EQ(Write(qual), "Vb-qual ::= {\n  qual \"note\",\n  val \"\"\n}\n");

    CCdregion cds;
    Read("Cdregion ::= { orf TRUE }", cds);
    // A missing frame reads as its default while IsSetFrame stays false, which lets a caller tell
    // a default from a stated value.
    EXPECT_EQ(cds.GetFrame(), CCdregion::eFrame_not_set);
    EXPECT_FALSE(cds.IsSetFrame());
    EXPECT_EQ(cds.SetCode().Get().size(), 0u);
}

TEST(FeatureRecords, FeatureOfEveryDataVariantInEveryFormat)
{
    const CChoiceTypeInfo* choice =
        static_cast<const CChoiceTypeInfo*>(CSeqFeatData::GetTypeInfo());
    // Variants are numbered from 1 and the bound comes from the type description, so a variant
    // added to the choice is tested without an edit here.
    for (TMemberIndex v = 1;  v <= choice->GetVariants().LastIndex();  ++v) {
        CSeq_feat feat;
        feat.SetLocation().SetWhole().SetLocal().SetStr("q");
        objects_fill::CFiller(v).FillVariant(
            CObjectInfo(&feat.SetData(), CSeqFeatData::GetTypeInfo()), v);
        for (ESerialDataFormat format : kFormats) {
            CSeq_feat back;
            Read(Write(feat, format), back, format);
            EXPECT_TRUE(back.Equals(feat)) << "variant " << v << " format " << int(format);
            EXPECT_EQ(TMemberIndex(back.GetData().Which()), v);
        }
    }
}

TEST(FeatureRecords, FeatureRecord)
{
    CSeq_feat feat;
    EXPECT_EQ(feat.GetData().Which(), CSeqFeatData::e_not_set);
    EXPECT_EQ(feat.GetLocation().Which(), CSeq_loc::e_not_set);
    EXPECT_FALSE(feat.IsSetId() || feat.IsSetQual() || feat.IsSetSupport() || feat.IsSetIds());

    // The addresses are taken before the changes to show how Reset treats mandatory members: data
    // and location are emptied in place and keep their objects, whereas the optional members
    // become unset.
    const CSeqFeatData* data = &feat.GetData();
    const CSeq_loc* loc = &feat.GetLocation();
    feat.SetData().SetRegion("r");
    feat.SetLocation().SetWhole();
    feat.SetId().SetLocal().SetId(1);
    feat.SetProduct().SetWhole();
    feat.SetExt().SetType().SetStr("t");
    feat.SetCit();
    feat.SetSupport();
    feat.SetExts();
    feat.Reset();
    EXPECT_EQ(&feat.GetData(), data);
    EXPECT_EQ(&feat.GetLocation(), loc);
    EXPECT_EQ(feat.GetData().Which(), CSeqFeatData::e_not_set);
    EXPECT_FALSE(feat.IsSetId() || feat.IsSetProduct() || feat.IsSetExt() || feat.IsSetCit() ||
                 feat.IsSetSupport() || feat.IsSetExts());

    // Asking for the writable list already marks it as set, even with nothing in it, so ResetQual
    // is needed to undo the call.
    feat.SetQual();
    EXPECT_TRUE(feat.IsSetQual());
    feat.ResetQual();
    EXPECT_FALSE(feat.IsSetQual());

    CFeat_id id;
    id.SetGibb(5);
    id.SetLocal();
    EXPECT_EQ(id.GetLocal().Which(), CObject_id::e_not_set);
    EXPECT_THROW(id.GetGibb(), CInvalidChoiceSelection);

    CSeqFeatXref xref;
    Read("SeqFeatXref ::= { }", xref);
    EXPECT_FALSE(xref.IsSetId() || xref.IsSetData());
}

TEST(FeatureRecords, WhatAFeatureAnswers)
{
    CSeq_feat feat;
    const ISeq_feat& face = feat;
    EXPECT_EQ(face.GetGeneXref(), nullptr);
    EXPECT_EQ(face.GetNamedQual("note"), "");
    EXPECT_TRUE(face.GetNamedDbxref("taxon").Empty());

    CRef<CSeqFeatXref> bare(new CSeqFeatXref), prot(new CSeqFeatXref), gene(new CSeqFeatXref);
    prot->SetData().SetProt().SetName().push_back("RecA");
    gene->SetData().SetGene().SetLocus("recA");
    // The cross-reference without data goes in first, so the search has to step over it. The
    // results are compared by address: the feature hands out the gene and protein it holds, not
    // copies.
    feat.SetXref().push_back(bare);
    feat.SetXref().push_back(prot);
    feat.SetXref().push_back(gene);
    EXPECT_EQ(face.GetGeneXref(), &gene->GetData().GetGene());
    EXPECT_EQ(face.GetProtXref(), &prot->GetData().GetProt());

    const char* const quals[][2] = {
        { "note", 0 }, { "Note", "capital" }, { "note", "second" }, { "note", "third" },
    };
    for (const auto& q : quals) {
        CRef<CVb_qual> qual(new CVb_qual);
        qual->SetQual(q[0]);
        if (q[1]) {
            qual->SetVal(q[1]);
        }
        feat.SetQual().push_back(qual);
    }
    // The first note has no value and is passed over, Note differs in case, so second is the first
    // one that fits, ahead of third.
    EXPECT_EQ(face.GetNamedQual("note"), "second");
    EXPECT_EQ(face.GetNamedQual("NOTE"), "");

    for (const char* db : { "GeneID", "taxon", "taxon" }) {
        CRef<CDbtag> tag(new CDbtag);
        tag->SetDb(db);
        // The id is the place the tag is about to take, so it must be worked out before push_back:
        // GeneID gets 0 and the taxon tags 1 and 2. The answer 1 below therefore means the first
        // match.
        tag->SetTag().SetId(int(feat.IsSetDbxref() ? feat.GetDbxref().size() : 0));
        feat.SetDbxref().push_back(tag);
    }
    EXPECT_EQ(face.GetNamedDbxref("taxon")->GetTag().GetId(), 1);
    EXPECT_TRUE(face.GetNamedDbxref("Taxon").Empty());
}

TEST(FeatureRecords, Evidence)
{
    CInferenceSupport inference;
    Read("InferenceSupport ::= { basis { } }", inference);
    EXPECT_EQ(inference.GetType(), CInferenceSupport::eType_not_set);
    EXPECT_FALSE(inference.GetSame_species());
    EXPECT_FALSE(inference.IsSetType() || inference.IsSetSame_species());
    inference.SetBasis().SetPrograms();
    // The pointer outlives Reset because the basis is emptied in place, so its programs can still
    // be checked through it.
    const CEvidenceBasis* basis = &inference.GetBasis();
    inference.Reset();
    EXPECT_EQ(&inference.GetBasis(), basis);
    EXPECT_FALSE(basis->IsSetPrograms());

    const CEnumeratedTypeValues* types = CInferenceSupport::GetTypeInfo_enum_EType();
    EXPECT_EQ(types->FindName(6, false), "similiar-to-est");
    EXPECT_TRUE(types->IsInteger());
    EXPECT_TRUE(GetTypeInfo_enum_EEvidenceCategory()->IsInteger());

    CExperimentSupport experiment;
    EXPECT_THROW(Write(experiment), CSerialException);

    // SET OF keeps the order of reading
    CSeqFeatSupport support;
    Read("SeqFeatSupport ::= { experiment { { explanation \"b\" }, { explanation \"a\" } } }",
         support);
    EXPECT_EQ(support.GetExperiment().front()->GetExplanation(), "b");
    EXPECT_EQ(support.GetExperiment().back()->GetExplanation(), "a");
}

TEST(FeatureRecords, CloneSiteAndInitiation)
{
    CTx_evidence evidence;
    EXPECT_EQ(evidence.GetExpression_system(), CTx_evidence::eExpression_system_physiological);
    evidence.SetExpression_system(CTx_evidence::eExpression_system_unknown);
    EXPECT_TRUE(evidence.IsSetExpression_system());
    evidence.Reset();
    EXPECT_EQ(evidence.GetExpression_system(), CTx_evidence::eExpression_system_physiological);
    EXPECT_FALSE(evidence.IsSetExpression_system());

    CClone_seq seq;
    EXPECT_EQ(seq.GetLocation().Which(), CSeq_loc::e_not_set);
    // ResetLocation empties a mandatory member but does not take it away, so IsSetLocation is true
    // with nothing chosen.
    seq.ResetLocation();
    EXPECT_TRUE(seq.IsSetLocation());
    CClone_ref clone;
    CClone_seq_set* set = &clone.SetClone_seq();
    EXPECT_EQ(&clone.SetClone_seq(), set);
    EXPECT_TRUE(set->Get().empty());

    CRsite_ref site;
    // Caught by hand because EXPECT_THROW checks the type and not the message; ADD_FAILURE covers
    // the case where nothing is thrown.
    try {
        site.GetDb();
        ADD_FAILURE();
    } catch (const CInvalidChoiceSelection& e) {
        EXPECT_EQ(e.GetMsg(), "CRsite_ref::GetDb(): Invalid choice selection: "
                              "VORN-Rsite::Rsite-ref.not set");
    }
    site.SetStr("EcoRI");
    site.SetStr("BamHI");
    EXPECT_EQ(site.GetStr(), "BamHI");
    // Choosing the other variant drops the string, so GetStr throws until SetStr chooses it again.
    site.SetDb();
    EXPECT_THROW(site.GetStr(), CInvalidChoiceSelection);
    site.SetStr("");
    EXPECT_EQ(site.GetStr(), "");

    // unnamed numbers: kept for INTEGER enumerations, refused for ENUMERATED
    const std::string clone_text =
        "Clone-seq ::= { type insert, confidence 42, location whole local id 1 }";
    Read(clone_text, seq);
    EXPECT_EQ(seq.GetConfidence(), 42);
    CClone_seq back;
    Read(Write(seq, eSerial_AsnBinary), back, eSerial_AsnBinary);
    EXPECT_EQ(back.GetConfidence(), 42);
    EXPECT_NE(Write(back).find("confidence 42"), std::string::npos);

    CTxinit init;
    EXPECT_THROW(Read("Txinit ::= { name \"p\", txsystem 42 }", init), CSerialException);
    init.SetName("p");
    // The cast gets 42 past the compiler, so it is the writer that must refuse it, in text and in
    // binary.
    init.SetTxsystem(CTxinit::ETxsystem(42));
    EXPECT_THROW(Write(init), CSerialException);
    EXPECT_THROW(Write(init, eSerial_AsnBinary), CSerialException);
    init.SetTxsystem(CTxinit::eTxsystem_pol2);
    // In BER the bytes 0A 01 02 are the ENUMERATED tag, a length of 1 and the value, here 2 for
    // pol2. Overwriting the value byte alone keeps the record well formed, which leaves the number
    // 42 as the one reason to refuse it.
    std::string ber = Write(init, eSerial_AsnBinary);
    size_t value = ber.find(std::string("\x0A\x01\x02", 3));
    // Must stop the test on a miss: npos + 2 wraps round to index 1, and the wrong byte would be
    // changed.
    ASSERT_NE(value, std::string::npos);
    ber[value + 2] = 42;
    EXPECT_THROW(Read(ber, init, eSerial_AsnBinary), CSerialException);
    EXPECT_THROW(Read("Txinit ::= { name \"p\", txsystem pol9 }", init), CSerialException);
    // An unknown name is refused even in a record that takes an unnamed number, since a name
    // without an entry has no number to store.
    EXPECT_THROW(Read("Clone-seq ::= { type inside, location whole local id 1 }", seq),
                 CSerialException);
}
