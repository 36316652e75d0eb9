// What a feature record answers and edits by itself: qualifiers,
// cross-references, extensions, exception texts, and its order against
// another feature apart from the locations.

#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Exercises the editing calls of CSeq_feat on small records built in place, then its ordering of
// features at equal ranges. Most edits are followed by a look at size or set state, because
// removing the last item should also unset the field that held it. The small helpers supply typed
// user objects and intervals for the tests. The ordering test uses the sign of CompareNonLocation,
// which takes the two locations as arguments and not from the features.
CRef<CUser_object> s_Ext(const char* type)
{
    CRef<CUser_object> obj(new CUser_object);
    obj->SetType().SetStr(type);
    return obj;
}

// The features under comparison have no location of their own, so these intervals are passed in. A
// shared local id and range leave the strand as the only difference.
CRef<CSeq_loc> s_Loc(TSeqPos from, TSeqPos to, ENa_strand strand)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    CSeq_interval& ival = loc->SetInt();
    ival.SetId().SetLocal().SetStr("x");
    ival.SetFrom(from);
    ival.SetTo(to);
    ival.SetStrand(strand);
    return loc;
}

} // namespace

TEST(FeatureOperations, ExceptionTexts)
{
    CSeq_feat feat;
    feat.SetExcept(true);
    feat.SetExcept_text("RNA editing, ribosomal slippage");
    // Matching ignores letter case and outer blanks, and looks at one text of the comma-separated
    // list at a time.
    EXPECT_TRUE(feat.HasExceptionText("RIBOSOMAL SLIPPAGE "));
    EXPECT_FALSE(feat.HasExceptionText("  "));
    EXPECT_EQ(feat.GetTempExceptionTextSet()->size(), 2u);
    feat.RemoveExceptText("Ribosomal Slippage");
    EXPECT_EQ(feat.GetExcept_text(), "RNA editing");
    EXPECT_TRUE(feat.GetExcept());
    feat.RemoveExceptText("RNA editing");
    // Removing the last text leaves the field set but empty and unsets the exception flag, so
    // IsSetExcept_text alone does not show that an exception exists.
    EXPECT_TRUE(feat.IsSetExcept_text());
    EXPECT_EQ(feat.GetExcept_text(), "");
    EXPECT_FALSE(feat.IsSetExcept());

    CSeq_feat added;
    // The first text is stored with its blanks; later ones are trimmed and joined with a comma and
    // a blank.
    added.AddExceptText(" RNA editing");
    EXPECT_TRUE(added.GetExcept());
    EXPECT_EQ(added.GetExcept_text(), " RNA editing");
    // Already present apart from letter case and the leading blank, so nothing is added.
    added.AddExceptText("rna editing");
    EXPECT_EQ(added.GetExcept_text(), " RNA editing");
    added.AddExceptText(" trans-splicing ");
    EXPECT_EQ(added.GetExcept_text(), " RNA editing, trans-splicing");

    // With the flag explicitly false the text does not count: it is not found, and removal leaves
    // it alone.
    CSeq_feat off;
    off.SetExcept(false);
    off.SetExcept_text("RNA editing");
    EXPECT_FALSE(off.HasExceptionText("RNA editing"));
    off.RemoveExceptText("RNA editing");
    EXPECT_EQ(off.GetExcept_text(), "RNA editing");
}

TEST(FeatureOperations, LegalExceptions)
{
    // The second argument widens the list from 22 to 34 texts, and this one is among the 12 added.
    EXPECT_FALSE(CSeq_feat::IsExceptionTextInLegalList("MISMATCHES IN TRANSLATION", false));
    EXPECT_TRUE(CSeq_feat::IsExceptionTextInLegalList("MISMATCHES IN TRANSLATION", true));
    EXPECT_TRUE(CSeq_feat::IsExceptionTextInLegalList("rna editing", false));
    EXPECT_FALSE(CSeq_feat::IsExceptionTextInLegalList("no such text", true));
    EXPECT_TRUE(CSeq_feat::IsExceptionTextQuorbelOnly("adjusted for low-quality genome"));
    EXPECT_FALSE(CSeq_feat::IsExceptionTextQuorbelOnly("RNA editing"));
    EXPECT_EQ(CSeq_feat::GetListOfLegalExceptions(false).size(), 22u);
    EXPECT_EQ(CSeq_feat::GetListOfLegalExceptions(true).size(), 34u);
    // every listed text is found by the bisection
    for (const std::string& text : CSeq_feat::GetListOfLegalExceptions(true)) {
        EXPECT_TRUE(CSeq_feat::IsExceptionTextInLegalList(text, true)) << text;
    }
}

TEST(FeatureOperations, Qualifiers)
{
    CSeq_feat feat;
    // A qualifier with a name but no value, to see how the calls below treat it.
    feat.SetQual().push_back(CRef<CVb_qual>(new CVb_qual));
    feat.SetQual().back()->SetQual("note");
    feat.AddQualifier("note", "second");
    // The entry without a value is passed over and the second "note" answers.
    EXPECT_EQ(feat.GetNamedQual("note"), "second");
    // Unlike exception texts, qualifier names are compared with regard to case.
    EXPECT_EQ(feat.GetNamedQual("Note"), "");
    // Replacing fills the first entry of that name, even one without a value, and leaves the
    // second "note" in place, so the size stays 2.
    feat.AddOrReplaceQualifier("note", "replaced");
    EXPECT_EQ(feat.GetQual().size(), 2u);
    EXPECT_EQ(feat.GetQual()[0]->GetVal(), "replaced");
    feat.AddOrReplaceQualifier("gene", "abc");
    EXPECT_EQ(feat.GetQual().size(), 3u);
    // Both "note" entries go at once, taking the size from 3 to 1.
    feat.RemoveQualifier("note");
    EXPECT_EQ(feat.GetQual().size(), 1u);
    feat.RemoveQualifier("gene");
    EXPECT_FALSE(feat.IsSetQual());
    // Removing from a feature without qualifiers must not create an empty list.
    feat.RemoveQualifier("gene");
    EXPECT_FALSE(feat.IsSetQual());
}

TEST(FeatureOperations, CrossReferences)
{
    CSeq_feat feat;
    CFeat_id id;
    id.SetLocal().SetId(7);
    EXPECT_TRUE(feat.AddSeqFeatXref(id));
    // The return value tells whether something was added; a repeated id gives false and leaves the
    // list at one entry.
    EXPECT_FALSE(feat.AddSeqFeatXref(id));
    EXPECT_EQ(feat.GetXref().size(), 1u);
    EXPECT_TRUE(feat.HasSeqFeatXref(id));

    EXPECT_EQ(feat.GetGeneXref(), nullptr);
    // The setter creates the missing cross-reference, which makes two together with the id above.
    feat.SetGeneXref().SetLocus("abc");
    ASSERT_NE(feat.GetGeneXref(), nullptr);
    EXPECT_EQ(feat.GetGeneXref()->GetLocus(), "abc");
    EXPECT_EQ(feat.GetXref().size(), 2u);
    CRef<CGene_ref> gene(new CGene_ref);
    gene->SetLocus("def");
    feat.SetGeneXref(*gene);
    // The feature now refers to the caller's own object, not a copy, so later changes to it show
    // through the feature. The entry is replaced in its place and the list does not grow.
    EXPECT_EQ(feat.GetGeneXref(), gene.GetPointer());
    EXPECT_EQ(feat.GetXref().size(), 2u);
    EXPECT_EQ(feat.GetXref()[1]->GetData().GetSubtype(), CSeqFeatData::eSubtype_gene);

    feat.SetProtXref().SetProcessed(CProt_ref::eProcessed_mature);
    EXPECT_EQ(feat.GetXref().size(), 3u);
    EXPECT_EQ(feat.GetXref()[2]->GetData().GetSubtype(), CSeqFeatData::eSubtype_mat_peptide);
    // the cached subtype is forgotten when the data is reached again
    feat.SetProtXref().SetProcessed(CProt_ref::eProcessed_signal_peptide);
    EXPECT_EQ(feat.GetXref()[2]->GetData().GetSubtype(), CSeqFeatData::eSubtype_sig_peptide);
}

TEST(FeatureOperations, Extensions)
{
    CSeq_feat feat;
    // A wrapper of this type carries several extensions in the single Ext field, each as an object
    // inside a user field.
    CRef<CUser_object> combined = s_Ext("CombinedFeatureUserObjects");
    for (const char* type : { "A", "B" }) {
        CRef<CUser_field> field(new CUser_field);
        field->SetData().SetObject(*s_Ext(type));
        combined->SetData().push_back(field);
    }
    feat.SetExt(*combined);
    // The cast selects the const overload of FindExt.
    CConstRef<CUser_object> found = static_cast<const CSeq_feat&>(feat).FindExt("B");
    ASSERT_TRUE(found);
    // Comparing addresses shows that the nested object itself is returned, not a copy.
    EXPECT_EQ(found.GetPointer(), &combined->GetData()[1]->GetData().GetObject());
    EXPECT_FALSE(feat.FindExt("C"));
    feat.RemoveExt("A");
    ASSERT_TRUE(feat.IsSetExt());
    ASSERT_EQ(feat.GetExt().GetData().size(), 1u);
    EXPECT_TRUE(feat.FindExt("B"));
    // Taking out the last nested object removes the wrapper too, so no empty one stays behind.
    feat.RemoveExt("B");
    EXPECT_FALSE(feat.IsSetExt());

    CRef<CUser_object> untyped(new CUser_object);
    // An object without a type is refused before the list is created, so the failed call leaves no
    // trace.
    EXPECT_THROW(feat.AddExt(untyped), CException);
    EXPECT_FALSE(feat.IsSetExts());
    // By default a second extension of the same type is appended; fAddExt_ReplaceAll instead
    // removes both and leaves only the new one.
    feat.AddExt(s_Ext("T"));
    feat.AddExt(s_Ext("T"));
    EXPECT_EQ(feat.GetExts().size(), 2u);
    CRef<CUser_object> last = s_Ext("T");
    feat.AddExt(last, CSeq_feat::fAddExt_ReplaceAll);
    ASSERT_EQ(feat.GetExts().size(), 1u);
    EXPECT_EQ(feat.FindExt("T").GetPointer(), last.GetPointer());
    feat.RemoveExt("T");
    EXPECT_FALSE(feat.IsSetExts());
}

TEST(FeatureOperations, OrderApartFromLocations)
{
    CRef<CSeq_loc> plus = s_Loc(10, 20, eNa_strand_plus);
    CRef<CSeq_loc> minus = s_Loc(10, 20, eNa_strand_minus);
    CSeq_feat gene, rna, cds, region, cds2, operon, exon;
    gene.SetData().SetGene();
    rna.SetData().SetRna().SetType(CRNA_ref::eType_mRNA);
    cds.SetData().SetCdregion();
    cds2.SetData().SetCdregion().SetFrame(CCdregion::eFrame_two);
    region.SetData().SetRegion("r");
    operon.SetData().SetImp().SetKey("operon");
    exon.SetData().SetImp().SetKey("exon");

    // The chain runs gene, RNA, coding region, region, with the operon ahead of the gene although
    // it is an import feature. Swapped pairs check that the sign turns round.
    EXPECT_LT(gene.CompareNonLocation(rna, *plus, *plus), 0);
    EXPECT_LT(rna.CompareNonLocation(cds, *plus, *plus), 0);
    EXPECT_LT(cds.CompareNonLocation(region, *plus, *plus), 0);
    EXPECT_GT(region.CompareNonLocation(gene, *plus, *plus), 0);
    EXPECT_LT(operon.CompareNonLocation(gene, *plus, *plus), 0);
    EXPECT_GT(gene.CompareNonLocation(operon, *plus, *plus), 0);
    // The same feature on both sides, so the strand alone decides: plus comes before minus.
    EXPECT_LT(cds.CompareNonLocation(cds, *plus, *minus), 0);
    EXPECT_GT(cds.CompareNonLocation(cds, *minus, *plus), 0);
    // an unset frame counts as the first
    EXPECT_LT(cds.CompareNonLocation(cds2, *plus, *plus), 0);
    EXPECT_EQ(cds.CompareNonLocation(cds, *plus, *plus), 0);
    // Only requires that two import features with different keys do not compare equal; which comes
    // first is left open.
    EXPECT_NE(exon.CompareNonLocation(operon, *plus, *plus), 0);
}
