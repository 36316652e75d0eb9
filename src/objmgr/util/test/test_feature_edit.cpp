// Coding regions kept in step with their proteins, and feature edits
// through edit handles.

#include "loc_test_util.hpp"

#include <objmgr/util/feature.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/scope_transaction.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_annot_ci.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/general/Object_id.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// ATG AAA CCC TAA on the nucleotide, its coding region on the set, and a
// protein MK (too short, to be retranslated) with a protein feature
const char* kNucProt =
    "Seq-entry ::= set { class nuc-prot, seq-set {"
    " seq { id { local str \"nuc\" }, inst { repr raw, mol dna, length 12,"
    "   seq-data iupacna \"ATGAAACCCTAA\" },"
    "   annot { { data ftable { { data cdregion { frame one },"
    "     product whole local str \"prot\","
    "     location int { from 0, to 11, id local str \"nuc\" } } } } } },"
    " seq { id { local str \"prot\" }, inst { repr raw, mol aa, length 2,"
    "   seq-data iupacaa \"MK\" },"
    "   annot { { data ftable { { data prot { name { \"p\" } },"
    "     location int { from 0, to 1, id local str \"prot\" } } } } } } } }";

// The feature carries no id, partial flag or product, so whatever a test later finds in those
// fields was put there by the test itself or by the call it checks.
CRef<CSeq_feat> Feat(const TLoc& loc)
{
    CRef<CSeq_feat> feat(new CSeq_feat);
    feat->SetData().SetRegion("r");
    feat->SetLocation(*loc);
    return feat;
}

// The mark goes on the biological end, which on a minus strand is the lower coordinate. The
// location is returned so that calls can be nested: PartialStop(PartialStart(loc)) is partial at
// both ends.
TLoc PartialStop(TLoc loc)
{
    loc->SetPartialStop(true, eExtreme_Biological);
    return loc;
}

TLoc PartialStart(TLoc loc)
{
    loc->SetPartialStart(true, eExtreme_Biological);
    return loc;
}

// Each instance parses the text anew into its own scope, so a test may edit its entry freely, and
// two instances give two separate entries with equal content.
struct SNucProt {
    CRef<CScope> scope;
    CSeq_entry_Handle top;
    SNucProt(void) : scope(new CScope(*CObjectManager::GetInstance()))
    {
        top = scope->AddTopLevelSeqEntry(*ReadEntry(kNucProt));
    }
    // Searches on each call, so it returns the region as it is in the scope at that moment. The
    // iterator is dereferenced unchecked, which relies on the nucleotide having a coding region.
    CMappedFeat Cds(void)
    {
        return *CFeat_CI(scope->GetBioseqHandle(Id("lcl|nuc")),
                         SAnnotSelector(CSeqFeatData::e_Cdregion));
    }
    CBioseq_Handle Prot(void) { return scope->GetBioseqHandle(Id("lcl|prot")); }
};

} // namespace

TEST(FeatureEdit, PartialFlagFollowsLocation)
{
    // partial flag: -1 absent, 0 explicit false, 1 true
    struct SCase {
        int flag;
        bool partial_loc;
        // The expected return value, which is true exactly when the flag differs afterwards.
        bool changed;
        int after;
    } cases[] = {
        {-1, true, true, 1}, {1, true, false, 1}, {1, false, true, -1},
        {0, false, false, 0}, {-1, false, false, -1}, {0, true, true, 1},
    };
    // A true flag on a complete location is removed, not set to false: {1, false} ends at -1. An
    // explicit false survives there, as {0, false} stays 0, but a partial location turns it into
    // true.
    for (const auto& c : cases) {
        CRef<CSeq_feat> feat = Feat(c.partial_loc ? PartialStop(Int("lcl|a", 0, 9))
                                    : Int("lcl|a", 0, 9));
        // Absent and false are different states, so -1 must leave the field untouched.
        if (c.flag >= 0) {
            feat->SetPartial(c.flag == 1);
        }
        EXPECT_EQ(feature::AdjustFeaturePartialFlagForLocation(*feat), c.changed)
            << c.flag << c.partial_loc;
        int after = feat->IsSetPartial() ? int(feat->GetPartial()) : -1;
        EXPECT_EQ(after, c.after) << c.flag << c.partial_loc;
    }
    // copying agreeing ends reports only the flag
    CRef<CSeq_feat> src = Feat(PartialStart(Int("lcl|a", 0, 9)));
    // Both starts are already partial but neither feature has the flag set. The first copy
    // therefore returns true for the flag alone, and the second finds nothing left to change.
    CRef<CSeq_feat> dst = Feat(PartialStart(Int("lcl|b", 0, 3)));
    EXPECT_TRUE(feature::CopyFeaturePartials(*dst, *src));
    EXPECT_FALSE(feature::CopyFeaturePartials(*dst, *src));
    // Here the start is complete as well, so one call has to bring over both the partial start and
    // the flag.
    CRef<CSeq_feat> whole = Feat(Int("lcl|b", 0, 3));
    EXPECT_TRUE(feature::CopyFeaturePartials(*whole, *src));
    EXPECT_TRUE(whole->GetLocation().IsPartialStart(eExtreme_Biological));
    EXPECT_TRUE(whole->GetPartial());
}

TEST(FeatureEdit, MolInfoMatchesCds)
{
    // A partial start gives 3, a partial stop 4 and both together 5, while a complete location
    // accepts 1 and clears 3. The first row expects true with completeness absent both before and
    // after, so a true result does not imply a different completeness value.
    struct SCase {
        TLoc loc;
        int completeness;  // -1 absent
        bool changed;
        int after;
    } cases[] = {
        {Int("lcl|a", 0, 8), -1, true, -1},
        {Int("lcl|a", 0, 8), 1, false, 1},
        {Int("lcl|a", 0, 8), 3, true, -1},
        {PartialStart(Int("lcl|a", 0, 8)), -1, true, 3},
        {PartialStop(Int("lcl|a", 0, 8)), 4, false, 4},
        {PartialStop(PartialStart(Int("lcl|a", 0, 8))), 1, true, 5},
    };
    for (const auto& c : cases) {
        CMolInfo mol;
        // Set in advance so that the rows depend on completeness only; the empty object after the
        // loop covers a missing biomol.
        mol.SetBiomol(CMolInfo::eBiomol_peptide);
        if (c.completeness >= 0) {
            mol.SetCompleteness(CMolInfo::ECompleteness(c.completeness));
        }
        EXPECT_EQ(feature::AdjustProteinMolInfoToMatchCDS(mol, *Feat(c.loc)), c.changed)
            << c.completeness;
        EXPECT_EQ(mol.IsSetCompleteness() ? int(mol.GetCompleteness()) : -1, c.after);
    }
    CMolInfo empty;
    EXPECT_TRUE(feature::AdjustProteinMolInfoToMatchCDS(empty, *Feat(PartialStop(
        Int("lcl|a", 0, 8)))));
    EXPECT_EQ(empty.GetBiomol(), CMolInfo::eBiomol_peptide);
}

TEST(FeatureEdit, LocationInFrame)
{
    SNucProt s;
    CMappedFeat cds = s.Cds();
    // The region covers 0 to 11 in frame one, so codons start at 0, 3, 6 and 9 and end at 2, 5, 8
    // and 11. Thus 3 to 8 is two whole codons, 1 to 5 starts inside a codon, and 3 to 7 stops
    // inside one. A partial start excuses the start at 1.
    struct SCase {
        TLoc loc;
        feature::EFrameCheck result;
    } cases[] = {
        {Int("lcl|nuc", 3, 8), feature::eFrameCheck_InFrame},
        {Int("lcl|nuc", 1, 5), feature::eFrameCheck_BadStart},
        {PartialStart(Int("lcl|nuc", 1, 5)), feature::eFrameCheck_InFrame},
        {Int("lcl|nuc", 3, 7), feature::eFrameCheck_BadStop},
        {Int("lcl|nuc", 1, 7), feature::eFrameCheck_BadStartAndStop},
        {Int("lcl|prot", 0, 1), feature::eFrameCheck_NotInCds},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(feature::IsLocationInFrame(cds, *c.loc), c.result)
            << c.loc->GetStart(eExtreme_Biological);
    }
}

TEST(FeatureEdit, MapperOnlyForPlainProducts)
{
    SNucProt s;
    CRef<CSeq_feat> cds(new CSeq_feat);
    // Works on a copy, so the exception fields and the partial start set below never reach the
    // feature in the scope.
    cds->Assign(*s.Cds().GetSeq_feat());
    // An exception blocks the mapper when either the flag is true or a text is present: "other"
    // blocks it even with the flag false. The two mismatch texts are let through although the flag
    // is true.
    struct SCase {
        const char* except_text;
        int except;  // -1 absent
        bool mapper;
    } cases[] = {
        {0, -1, true}, {0, 1, false}, {0, 0, true},
        {"mismatches in translation", 1, true}, {"mismatches in transcription", 1, true},
        {"other", 0, false},
    };
    for (const auto& c : cases) {
        CRef<CSeq_feat> f(new CSeq_feat);
        // A fresh copy for each row keeps one row's exception text or flag from leaking into the
        // next.
        f->Assign(*cds);
        if (c.except_text) {
            f->SetExcept_text(c.except_text);
        }
        if (c.except >= 0) {
            f->SetExcept(c.except == 1);
        }
        EXPECT_EQ(bool(feature::CreateSeqLocMapperFromFeat(
                      *f, CSeq_loc_Mapper::eFeatMap_LocToProduct, s.scope.GetPointer())),
                  c.mapper) << (c.except_text ? c.except_text : "-") << c.except;
    }
    // Comes after the loop because it alters the feature the rows are copied from. The first row
    // showed that the same region with a complete start does get a mapper.
    cds->SetLocation().SetPartialStart(true, eExtreme_Biological);
    EXPECT_FALSE(feature::CreateSeqLocMapperFromFeat(
        *cds, CSeq_loc_Mapper::eFeatMap_LocToProduct, s.scope.GetPointer()));
}

TEST(FeatureEdit, RetranslateAndAdjustPartials)
{
    SNucProt s;
    CRef<CSeq_feat> cds(new CSeq_feat);
    cds->Assign(*s.Cds().GetSeq_feat());
    // ATG AAA CCC TAA reads as M, K, P and a stop, and the stop adds no residue. The protein grows
    // from two residues to three, and its feature must grow from 0 to 1 into 0 to 2.
    EXPECT_TRUE(feature::RetranslateCDS(*cds, *s.scope));
    CBioseq_Handle prot = s.Prot();
    std::string residues;
    prot.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac).GetSeqData(0, 3, residues);
    EXPECT_EQ(residues, "MKP");
    CMappedFeat pfeat = *CFeat_CI(prot, SAnnotSelector(CSeqFeatData::eSubtype_prot));
    EXPECT_EQ(pfeat.GetLocation().GetInt().GetTo(), 2u);
    // the protein got a molecule information matching the complete region
    bool molinfo = false;
    // The entry text has no descriptors at all, so any molecule information found here came from
    // the retranslation.
    for (const auto& d : prot.GetDescr().Get()) {
        molinfo = molinfo || d->IsMolinfo();
    }
    EXPECT_TRUE(molinfo);
    // a partial end reaches the protein feature
    cds->SetLocation().SetPartialStop(true, eExtreme_Biological);
    EXPECT_TRUE(feature::AdjustForCDSPartials(*cds, s.top));
    // Searched again so that the check sees the protein feature as it stands after the adjustment.
    pfeat = *CFeat_CI(prot, SAnnotSelector(CSeqFeatData::eSubtype_prot));
    EXPECT_TRUE(pfeat.GetLocation().IsPartialStop(eExtreme_Biological));
    // An empty entry handle gives false, not an exception.
    EXPECT_FALSE(feature::AdjustForCDSPartials(*cds, CSeq_entry_Handle()));
    // a region is no coding region to translate
    EXPECT_FALSE(feature::RetranslateCDS(*Feat(Int("lcl|nuc", 0, 2)), *s.scope));
}

TEST(FeatureEdit, IdRemapper)
{
    SNucProt s;
    SNucProt other;
    CTSE_Handle e = s.top.GetTSE_Handle();
    CTSE_Handle f = other.top.GetTSE_Handle();
    CRef<feature::CFeatIdRemapper> remapper(new feature::CFeatIdRemapper);
    // New ids count up from 1, and one is used for each new pair of old id and entry. So 7 in the
    // first entry keeps 1 when asked again, while 7 in the second entry gets 3.
    EXPECT_EQ(remapper->RemapId(7, e), 1);
    EXPECT_EQ(remapper->RemapId(3, e), 2);
    EXPECT_EQ(remapper->RemapId(7, e), 1);
    EXPECT_EQ(remapper->RemapId(7, f), 3);
    EXPECT_EQ(remapper->GetFeatIdsCount(), 3u);
    // Forgets the pairs and restarts the numbering. Without it, id 1 in this entry would be a new
    // pair and become 4.
    remapper->Reset();
    CFeat_id id;
    id.SetLocal().SetId(1);
    // False means the id kept its value: 1 is the first number handed out, so it maps to itself.
    // The text id below is left alone and uses up no number.
    EXPECT_FALSE(remapper->RemapId(id, e));
    id.SetLocal().SetStr("text");
    EXPECT_FALSE(remapper->RemapId(id, e));
    CRef<CSeq_feat> feat = Feat(Int("lcl|nuc", 0, 2));
    feat->SetId().SetLocal().SetId(9);
    CRef<CSeqFeatXref> xref(new CSeqFeatXref);
    xref->SetId().SetLocal().SetId(1);
    feat->SetXref().push_back(xref);
    // The cross-reference to 1 is already known and stays 1, so the feature's own 9 takes the next
    // number, 2.
    EXPECT_TRUE(remapper->RemapIds(*feat, e));
    EXPECT_EQ(feat->GetId().GetLocal().GetId(), 2);
}

TEST(FeatureEdit, ReassignIdsByTree)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CSeq_entry_Handle top = scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"g\" }, inst { repr raw, mol dna, length 100 },"
        " annot { { data ftable {"
        "  { id local id 40, data gene { locus \"a\" }, location int { from 0, to 50,"
        "    id local str \"g\" } },"
        "  { id local id 41, data rna { type mRNA }, location int { from 5, to 40,"
        "    id local str \"g\" } },"
        "  { data cdregion { }, location int { from 10, to 30, id local str \"g\" },"
        "    xref { { id local id 99 } } },"
        "  { data gene { locus \"b\" }, location int { from 60, to 90,"
        "    id local str \"g\" } } } } } }"));
    // Ids 40 and 41 are replaced, and the two features without an id receive one. The coding
    // region's reference to 99, which no feature has, gives way to mutual references between it
    // and the mRNA around it.
    feature::ReassignFeatureIds(scope->GetEditHandle(top));
    std::vector<int> ids;
    std::vector<std::vector<int> > xrefs;
    for (CFeat_CI it(top); it; ++it) {
        CConstRef<CSeq_feat> f = it->GetSeq_feat();
        ids.push_back(f->GetId().GetLocal().GetId());
        std::vector<int> x;
        if (f->IsSetXref()) {
            for (const auto& r : f->GetXref()) {
                x.push_back(r->GetId().GetLocal().GetId());
            }
        }
        // Pushed even when empty, so that both vectors have one entry per feature at the same
        // index.
        xrefs.push_back(x);
    }
    // in the table's order: gene a, mRNA, coding region, gene b
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(xrefs, (std::vector<std::vector<int> >{{}, {3}, {2}, {}}));
}

TEST(FeatureEdit, AddAndPromoteFeatures)
{
    SNucProt s;
    CMappedFeat cds = s.Cds();
    CSeq_feat_Handle handle = cds;
    // The same handle is used afterwards and must then lead to the set's table. A second promotion
    // returns false because the region is already there.
    EXPECT_TRUE(feature::PromoteCDSToNucProtSet(handle));
    EXPECT_EQ(handle.GetAnnot().GetParentEntry(), s.top);
    // the nucleotide's table held only the region and went with it
    CBioseq_Handle nuc = s.scope->GetBioseqHandle(Id("lcl|nuc"));
    EXPECT_FALSE(CSeq_annot_CI(nuc.GetParentEntry(), CSeq_annot_CI::eSearchEntryOnly));
    EXPECT_FALSE(feature::PromoteCDSToNucProtSet(handle));

    // a product on two sequences has no one sequence to carry the feature
    CRef<CSeq_feat> split(new CSeq_feat);
    split->Assign(*handle.GetSeq_feat());
    split->SetProduct(*Mix({Int("lcl|prot", 0, 0), Int("lcl|nuc", 0, 0)}));
    CConstRef<CBioseq> prot = s.Prot().GetCompleteBioseq();
    EXPECT_THROW(feature::AddProteinFeature(*prot, "q", *split, *s.scope),
                 CObjmgrUtilException);
    // With the protein's original feature this makes two, which also shows that the call that
    // threw added nothing.
    feature::AddProteinFeature(*prot, "q", *handle.GetSeq_feat(), *s.scope);
    int prot_feats = 0;
    for (CFeat_CI it(s.Prot(), SAnnotSelector(CSeqFeatData::eSubtype_prot)); it; ++it) {
        ++prot_feats;
    }
    EXPECT_EQ(prot_feats, 2);
    // a bioseq without annotations gets a table of its own
    CConstRef<CBioseq> bare = nuc.GetCompleteBioseq();
    // Depends on the promotion above having removed the nucleotide's only table.
    feature::AddFeatureToBioseq(*bare, *Feat(Int("lcl|nuc", 0, 2)), *s.scope);
    EXPECT_TRUE(CSeq_annot_CI(nuc.GetParentEntry(), CSeq_annot_CI::eSearchEntryOnly));
}
