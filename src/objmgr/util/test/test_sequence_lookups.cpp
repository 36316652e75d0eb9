// Lookups of a sequence's source, organism, molecule, parents and protein
// over a nucleotide-protein set, a segmented set and a loader.

#include "loc_test_util.hpp"

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

/// An mRNA nuc1 and its protein prot1 in a nucleotide-protein set, the
/// source on the set, an organism and a molecule on the protein itself;
/// nuc1 is the product of an mRNA on gen1, prot1 that of a coding region
/// on nuc1. A segmented master with two parts beside them.
const char* kNucProt =
    "Seq-entry ::= set { class nuc-prot, "
    "descr { source { org { taxname \"Homo sapiens\", db { { db \"taxon\", tag id 9606 } } } } }, "
    "seq-set { "
    "seq { id { local str \"nuc1\" }, descr { molinfo { biomol mRNA } }, "
    "      inst { repr raw, mol rna, length 300 } }, "
    "seq { id { local str \"prot1\" }, descr { org { taxname \"Other\" }, molinfo { biomol peptide } }, "
    "      inst { repr raw, mol aa, length 100 }, "
    "      annot { { data ftable { "
    "        { data prot { name { \"kinase A\" } }, location int { from 0, to 99, id local str \"prot1\" } }, "
    "        { data prot { name { \"short\" } }, location int { from 0, to 49, id local str \"prot1\" } } "
    "      } } } } }, "
    "annot { { data ftable { "
    "  { data cdregion { frame one }, product whole local str \"prot1\", "
    "    location int { from 0, to 299, id local str \"nuc1\" } }, "
    "  { data prot { name { \"from the set\" } }, product whole local str \"prot1\", "
    "    location int { from 0, to 299, id local str \"nuc1\" } }, "
    "  { data rna { type mRNA }, product whole local str \"nuc1\", "
    "    location int { from 100, to 399, id local str \"gen1\" } } "
    "} } } }";

const char* kSegset =
    "Seq-entry ::= set { class segset, seq-set { "
    "seq { id { local str \"master\" }, "
    "      inst { repr seg, mol dna, length 20, ext seg { whole local str \"part1\", "
    "             whole local str \"part2\" } } }, "
    "set { class parts, seq-set { "
    "  seq { id { local str \"part1\" }, inst { repr raw, mol dna, length 10 } }, "
    "  seq { id { local str \"part2\" }, inst { repr raw, mol dna, length 10 } } } } } }";

struct SLookupScope : SLocScope
{
    CRef<CSeq_entry> nuc_prot;

    SLookupScope(void)
        : nuc_prot(ReadEntry(kNucProt))
    {
        scope->AddTopLevelSeqEntry(*nuc_prot);
        scope->AddTopLevelSeqEntry(*ReadEntry(kSegset));
        Add("local str \"gen1\"", "dna", 1000);
        // a source without its organism, as a program may build one
        CRef<CSeq_entry> bare = ReadEntry(SeqText("local str \"bare_src\"", "ACGT", "dna"));
        CRef<CSeqdesc> desc(new CSeqdesc);
        desc->SetSource();
        bare->SetSeq().SetDescr().Set().push_back(desc);
        scope->AddTopLevelSeqEntry(*bare);
    }

    CBioseq_Handle Get(const std::string& id) { return scope->GetBioseqHandle(*SeqId(id)); }
};

} // namespace

TEST(SequenceLookups, SourceOrganismAndMolecule)
{
    SLookupScope f;
    CBioseq_Handle nuc = f.Get("lcl|nuc1"), prot = f.Get("lcl|prot1");

    ASSERT_NE(nullptr, sequence::GetBioSource(nuc));
    EXPECT_EQ("Homo sapiens", sequence::GetBioSource(nuc)->GetOrg().GetTaxname());
    // the bare bioseq has no source of its own
    EXPECT_EQ(nullptr, sequence::GetBioSource(*nuc.GetCompleteBioseq()));
    ASSERT_NE(nullptr, sequence::GetMolInfo(*nuc.GetCompleteBioseq()));
    EXPECT_EQ(CMolInfo::eBiomol_mRNA, sequence::GetMolInfo(nuc)->GetBiomol());
    EXPECT_EQ(CMolInfo::eBiomol_peptide, sequence::GetMolInfo(prot)->GetBiomol());

    // the nearest level wins: prot1's own organism before the set's source
    EXPECT_EQ("Other", sequence::GetOrg_ref(prot).GetTaxname());
    EXPECT_EQ("Homo sapiens", sequence::GetOrg_ref(nuc).GetTaxname());
    EXPECT_EQ(9606, sequence::GetTaxId(nuc));
    EXPECT_EQ(0, sequence::GetTaxId(prot));

    // a source without an organism gives an empty one
    const COrg_ref* empty = sequence::GetOrg_refOrNull(f.Get("lcl|bare_src"));
    ASSERT_NE(nullptr, empty);
    EXPECT_FALSE(empty->IsSetTaxname());

    CBioseq_Handle bare = f.Get("lcl|A");
    EXPECT_EQ(nullptr, sequence::GetOrg_refOrNull(bare));
    EXPECT_EQ(0, sequence::GetTaxId(bare));
    try {
        sequence::GetOrg_ref(bare);
        ADD_FAILURE() << "no throw";
    }
    catch (CException& e) {
        EXPECT_EQ("No organism set", e.GetMsg());
        EXPECT_EQ(eDiag_Error, e.GetSeverity());
    }
}

TEST(SequenceLookups, TransSplicingIsReadFromTheExceptionText)
{
    struct {
        const char* text;
        bool spliced;
    } cases[] = {
        {"ribosomal slippage; trans-splicing", true},
        {"Trans-Splicing", false},
        {"", false},
    };
    for (const auto& c : cases) {
        CSeq_feat feat;
        feat.SetExcept_text(c.text);
        EXPECT_EQ(c.spliced, sequence::IsTransSpliced(feat)) << c.text;
    }
    CSeq_feat flagged_only;
    flagged_only.SetExcept(true);
    EXPECT_FALSE(sequence::IsTransSpliced(flagged_only));
}

TEST(SequenceLookups, ParentsOfPartsAndProducts)
{
    SLookupScope f;
    CBioseq_Handle master = f.Get("lcl|master");
    EXPECT_EQ(master, sequence::GetParentForPart(f.Get("lcl|part2")));
    EXPECT_FALSE(sequence::GetParentForPart(f.Get("lcl|nuc1")));
    EXPECT_FALSE(sequence::GetParentForPart(CBioseq_Handle()));

    EXPECT_EQ(f.Get("lcl|nuc1"), sequence::GetNucleotideParent(f.Get("lcl|prot1")));
    EXPECT_EQ(f.Get("lcl|gen1"), sequence::GetNucleotideParent(f.Get("lcl|nuc1")));
    EXPECT_FALSE(sequence::GetNucleotideParent(f.Get("lcl|gen1")));
    CConstRef<CBioseq> prot = f.Get("lcl|prot1").GetCompleteBioseq();
    EXPECT_EQ(f.Get("lcl|nuc1").GetCompleteBioseq().GetPointer(),
              sequence::GetNucleotideParent(*prot, f.Scope()));
    EXPECT_EQ(nullptr, sequence::GetNucleotideParent(*prot, nullptr));

    const CSeq_feat* by_product = sequence::GetPROTForProduct(f.Get("lcl|prot1"));
    ASSERT_NE(nullptr, by_product);
    EXPECT_EQ("from the set", by_product->GetData().GetProt().GetName().front());
    EXPECT_EQ(nullptr, sequence::GetPROTForProduct(f.Get("lcl|nuc1")));
    EXPECT_EQ(nullptr, sequence::GetPROTForProduct(CBioseq_Handle()));
    EXPECT_EQ(by_product, sequence::GetPROTForProduct(*prot, f.Scope()));
}

TEST(SequenceLookups, FeaturesWhoseProductASequenceIs)
{
    SLookupScope f;
    const CSeq_feat* cds = sequence::GetCDSForProduct(f.Get("lcl|prot1"));
    ASSERT_NE(nullptr, cds);
    EXPECT_TRUE(cds->GetData().IsCdregion());
    EXPECT_EQ(cds, sequence::GetCDSForProduct(*f.Get("lcl|prot1").GetCompleteBioseq(), f.Scope()));
    EXPECT_TRUE(sequence::GetMappedCDSForProduct(f.Get("lcl|prot1")));
    EXPECT_EQ(nullptr, sequence::GetCDSForProduct(f.Get("lcl|nuc1")));
    EXPECT_EQ(nullptr, sequence::GetCDSForProduct(CBioseq_Handle()));

    const CSeq_feat* mrna = sequence::GetmRNAForProduct(f.Get("lcl|nuc1"));
    ASSERT_NE(nullptr, mrna);
    EXPECT_EQ(CRNA_ref::eType_mRNA, mrna->GetData().GetRna().GetType());
    EXPECT_EQ(nullptr, sequence::GetmRNAForProduct(f.Get("lcl|prot1")));
    EXPECT_FALSE(sequence::GetMappedmRNAForProduct(CBioseq_Handle()));

    // a coding region kept in another entry than its product is found there
    f.scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"lonely\" }, inst { repr raw, mol aa, length 10 } }"));
    f.scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"carrier\" }, inst { repr raw, mol dna, length 30 }, "
        "annot { { data ftable { { data cdregion { frame one }, product whole local str \"lonely\", "
        "location int { from 0, to 29, id local str \"carrier\" } } } } } }"));
    EXPECT_NE(nullptr, sequence::GetCDSForProduct(f.Get("lcl|lonely")));
}

TEST(SequenceLookups, ProteinNames)
{
    SLookupScope f;
    EXPECT_EQ("kinase A", sequence::GetProteinName(f.Get("lcl|prot1")));

    struct {
        CBioseq_Handle seq;
        const char* msg;
    } refused[] = {
        {CBioseq_Handle(), "GetProteinName: null handle"},
        {f.Get("lcl|nuc1"), "GetProteinName(lcl|nuc1): the sequence is not a protein"},
        {f.Get("lcl|P"), "GetProteinName(lcl|P): the sequence does't have prot feature"},
        // reached by its gi, named by its best id
        {f.Get("gi|42"), "GetProteinName(lcl|S1): the sequence is not a protein"},
    };
    for (const auto& r : refused) {
        try {
            sequence::GetProteinName(r.seq);
            ADD_FAILURE() << "no throw for " << r.msg;
        }
        catch (CObjMgrException& e) {
            EXPECT_EQ(r.msg, e.GetMsg());
        }
    }

    f.scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"twin\" }, inst { repr raw, mol aa, length 100 }, "
        "annot { { data ftable { "
        "{ data prot { name { \"one\" } }, location int { from 0, to 99, id local str \"twin\" } }, "
        "{ data prot { name { \"two\" } }, location int { from 0, to 120, id local str \"twin\" } } "
        "} } } }"));
    try {
        sequence::GetProteinName(f.Get("lcl|twin"));
        ADD_FAILURE() << "no throw";
    }
    catch (CObjMgrException& e) {
        EXPECT_EQ(CObjMgrException::eFindConflict, e.GetErrCode());
        EXPECT_EQ("GetProteinName(lcl|twin): the sequence have ambiguous prot feature",
                  e.GetMsg());
    }
}

TEST(SequenceLookups, BioseqOfALocation)
{
    SLookupScope f;
    CScope& s = *f.scope;
    EXPECT_EQ(f.Get("lcl|A"), sequence::GetBioseqFromSeqLoc(*Int("lcl|A", 0, 9), s));
    EXPECT_EQ(f.Get("lcl|S1"),
              sequence::GetBioseqFromSeqLoc(*Mix({Int("lcl|S1", 0, 9), Int("gi|42", 5, 6)}), s));
    // parts of a segmented sequence lead to the master
    EXPECT_EQ(f.Get("lcl|master"),
              sequence::GetBioseqFromSeqLoc(*Mix({Int("lcl|part1", 0, 9), Int("lcl|part2", 0, 9)}), s));
    // unrelated sequences: the first one the scope holds
    EXPECT_EQ(f.Get("lcl|B"), sequence::GetBioseqFromSeqLoc(
                                  *Mix({Int("lcl|nowhere", 0, 9), Int("lcl|B", 0, 9),
                                        Int("lcl|A", 0, 9)}), s));
    EXPECT_FALSE(sequence::GetBioseqFromSeqLoc(*Int("lcl|nowhere", 0, 9), s));
    EXPECT_FALSE(sequence::GetBioseqFromSeqLoc(*Null(), s));
}

TEST(SequenceLookups, BioseqOfALocationThroughALoader)
{
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    CRef<CTestDataLoader> loader(new CTestDataLoader("lookups_loader"));
    loader->AddBlob(1, SeqText("local str \"far1\"", "ACGT", "dna"));
    loader->AddBlob(2, SeqText("local str \"far2\"", "ACGT", "dna"));
    om->AcquireDataLoader(*loader);
    {
        CScope scope(*om);
        scope.AddDataLoader("lookups_loader");
        TLoc loc = Mix({Int("lcl|far1", 0, 1), Int("lcl|far2", 0, 1)});
        CBioseq_Handle found =
            sequence::GetBioseqFromSeqLoc(*loc, scope, CScope::eGetBioseq_LoadIfNeeded);
        ASSERT_TRUE(found);
        EXPECT_EQ("lcl|far1", found.GetSeq_id_Handle().AsString());
    }
    loader.Reset();
    om->RevokeDataLoader("lookups_loader");
}
