// The annotation selector: kinds through the slot set, names, accessions
// with zoom levels, limits, copies.

#include "test_data_loader.hpp"

#include <objmgr/annot_selector.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/impl/handle_range_map.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Numbers of the data kinds of a Seq-annot, in the form in which the tests pass them to the
// selector and compare its answers.
enum { kFtable = 1, kAlign = 2, kGraph = 3, kIds = 4, kSeqTable = 6 };
enum { kGene = CSeqFeatData::e_Gene, kCdregion = CSeqFeatData::e_Cdregion,
       kRna = CSeqFeatData::e_Rna };

// A selector holds either a single choice or, once types have been included or excluded, a set
// with one bit per index slot. The cases follow the change from one form to the other.
TEST(AnnotSelector, KindsThroughTheSlotSet)
{
    SAnnotSelector all_features;
    EXPECT_FALSE(all_features.IncludedAnnotType(kAlign));
    EXPECT_TRUE(all_features.IncludedAnnotType(kFtable));
    // No set is in use yet; the default choice of features covers types 1 to 22 by itself.
    for (Uint1 t = 1; t <= 22; ++t) {
        EXPECT_TRUE(all_features.IncludedFeatType(t)) << int(t);
    }

    SAnnotSelector genes(CSeq_annot::C_Data::e_Align);
    // Including a feature type in a selector for alignments replaces the choice instead of adding
    // to it, which leaves the single gene slot.
    genes.IncludeFeatType(kGene);
    EXPECT_FALSE(genes.IncludedAnnotType(kAlign));
    EXPECT_TRUE(genes.IncludedFeatType(kGene));
    EXPECT_FALSE(genes.IncludedFeatType(kCdregion));
    EXPECT_EQ(genes.GetAnnotTypesBitset().count(), 1u);

    SAnnotSelector but_mrna;
    // Excluding from the default starts with the slots of all features and clears one. Other
    // subtypes of the same RNA type stay in.
    but_mrna.ExcludeFeatSubtype(10);
    EXPECT_FALSE(but_mrna.IncludedFeatSubtype(10));
    EXPECT_TRUE(but_mrna.IncludedFeatSubtype(11));
    EXPECT_TRUE(but_mrna.IncludedFeatType(kRna));
    EXPECT_FALSE(but_mrna.IncludedAnnotType(kAlign));
    EXPECT_FALSE(but_mrna.IncludedAnnotType(kGraph));
    // 105 is one less than the number of feature slots; the kinds that are not features were never
    // switched on.
    EXPECT_EQ(but_mrna.GetAnnotTypesBitset().count(), 105u);

    SAnnotSelector any(CSeq_annot::C_Data::e_not_set);
    // With no kind chosen the set starts full. Taking out the graphs clears slot 1 and leaves 108.
    any.ExcludeAnnotType(kGraph);
    EXPECT_EQ(any.GetAnnotTypesBitset().count(), 108u);
    EXPECT_FALSE(any.GetAnnotTypesBitset().test(1));
    EXPECT_TRUE(any.IncludedAnnotType(kAlign));

    // subtype 255 has no slot
    SAnnotSelector in_use;
    in_use.ExcludeFeatType(kGene);
    // The copy keeps the slots from before the call, to show that the call changes nothing.
    SAnnotSelector before(in_use);
    in_use.IncludeFeatSubtype(SAnnotTypeSelector::kAnySubtype);
    EXPECT_EQ(in_use.GetAnnotTypesBitset(), before.GetAnnotTypesBitset());
    EXPECT_FALSE(in_use.IncludedFeatSubtype(SAnnotTypeSelector::kAnySubtype));
    EXPECT_FALSE(in_use.IncludedFeatType(kGene));
    EXPECT_TRUE(in_use.IncludedFeatType(kCdregion));

    // ids have no slots: once the set is in use they add nothing
    SAnnotSelector align(CSeq_annot::C_Data::e_Align);
    align.IncludeAnnotType(kGraph);
    align.IncludeAnnotType(kIds);
    EXPECT_EQ(align.GetAnnotTypesBitset().count(), 2u);
    EXPECT_FALSE(align.IncludedAnnotType(kIds));
    // Forcing a kind drops the whole set and goes back to a single choice, so the alignments
    // included earlier are gone.
    align.ForceAnnotType(kSeqTable);
    EXPECT_FALSE(align.GetAnnotTypesBitset().any());
    EXPECT_TRUE(align.IncludedAnnotType(kSeqTable));
    EXPECT_FALSE(align.IncludedAnnotType(kAlign));
}

// The three levels are kept consistent: a subtype fixes its type and kind, while setting the kind
// clears the type to 0 and the subtype to any.
TEST(AnnotSelector, TypeSelectorChoices)
{
    SAnnotTypeSelector sel;
    sel.SetFeatSubtype(10);
    EXPECT_EQ(sel.GetFeatType(), kRna);
    EXPECT_EQ(sel.GetAnnotType(), kFtable);
    // Built from a type, the selector accepts the subtypes of that type: 10 belongs to RNA and 3
    // does not.
    SAnnotSelector by_type(CSeqFeatData::e_Rna);
    EXPECT_TRUE(by_type.IncludedFeatSubtype(10));
    EXPECT_FALSE(by_type.IncludedFeatSubtype(3));
    sel.SetAnnotType(kGraph);
    EXPECT_EQ(sel.GetFeatType(), 0);
    EXPECT_EQ(sel.GetFeatSubtype(), SAnnotTypeSelector::kAnySubtype);

    // The subtype constructor narrows further: tRNA is accepted, while mRNA of the same RNA type
    // is not.
    SAnnotSelector by_subtype(CSeqFeatData::eSubtype_tRNA);
    EXPECT_EQ(by_subtype.GetFeatSubtype(), CSeqFeatData::eSubtype_tRNA);
    EXPECT_EQ(by_subtype.GetFeatType(), kRna);
    EXPECT_EQ(by_subtype.GetAnnotType(), kFtable);
    EXPECT_FALSE(by_subtype.GetFeatProduct());
    EXPECT_TRUE(by_subtype.IncludedFeatSubtype(CSeqFeatData::eSubtype_tRNA));
    EXPECT_FALSE(by_subtype.IncludedFeatSubtype(CSeqFeatData::eSubtype_mRNA));

    // subtypes beyond the feature data's table have no type
    sel.SetFeatSubtype(0x1ff);
    EXPECT_EQ(sel.GetFeatType(), 0);
    // "Any" is not a subtype of one particular type either, so the type is 0 again.
    sel.SetFeatSubtype(CSeqFeatData::eSubtype_any);
    EXPECT_EQ(sel.GetFeatType(), 0);
}

// A level follows the accession after "@@", as a number or as "*", which stands for -1.
TEST(AnnotSelector, ZoomLevels)
{
    struct {
        const char* text;
        const char* acc;
        int level;
        bool found;
    } cases[] = {
        {"NA000001.1@@100", "NA000001.1", 100, true},
        {"NA000001.1@@*", "NA000001.1", -1, true},
        {"NA000001.1@@abc", "NA000001.1@@abc", 0, false},
        {"NA000001.1", "NA000001.1", 0, false},
        {"NA000001.1@@", "NA000001.1@@", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The odd starting values show that both outputs are written even without a level: the
        // accession becomes the full text and the level changes from 99 to 0.
        std::string acc = "unchanged";
        int level = 99;
        EXPECT_EQ(ExtractZoomLevel(c.text, &acc, &level), c.found);
        EXPECT_EQ(acc, c.acc);
        EXPECT_EQ(level, c.level);
    }
    // Level 0 is written out as "@@0" rather than left off.
    EXPECT_EQ(CombineWithZoomLevel("NA1", 0), "NA1@@0");
    EXPECT_EQ(CombineWithZoomLevel("NA1", -1), "NA1@@*");
    // An accession that already has the same level comes back unchanged, without a second suffix.
    EXPECT_EQ(CombineWithZoomLevel("NA1@@5", 5), "NA1@@5");
    try {
        CombineWithZoomLevel("NA1@@5", 6);
        FAIL() << "no exception";
    }
    catch (const CAnnotException& e) {
        EXPECT_EQ(e.GetErrCode(), CAnnotException::eOtherError);
        EXPECT_EQ(e.GetMsg(), "AddZoomLevel: Incompatible zoom levels: NA1@@5 vs 6");
    }
    std::string acc = "NA2@@7";
    // The conflict is found before the string is changed, so it still reads "NA2@@7" after the
    // exception.
    EXPECT_THROW(AddZoomLevel(acc, 8), CAnnotException);
    EXPECT_EQ(acc, "NA2@@7");
    AddZoomLevel(acc, 7);
    EXPECT_EQ(acc, "NA2@@7");
}

// Accessions are stored without their level, which becomes the mapped value. A plain accession
// covers all its versions; one ending in ".*" needs a version to match.
TEST(AnnotSelector, NamedAnnotAccessions)
{
    SAnnotSelector sel;
    // Without a table of accessions none counts as included.
    EXPECT_FALSE(sel.IsIncludedNamedAnnotAccession("A1"));
    try {
        sel.IncludeNamedAnnotAccession("NA5@@5", 6);
        FAIL() << "no exception";
    }
    catch (const CAnnotException& e) {
        EXPECT_EQ(e.GetMsg(), "SAnnotSelector::IncludeNamedAnnotAccession: "
                              "Incompatible zoom levels: NA5@@5 vs 6");
    }
    // The table exists after the failed call, but nothing was put into it.
    ASSERT_TRUE(sel.GetNamedAnnotAccessions());
    EXPECT_TRUE(sel.GetNamedAnnotAccessions()->empty());
    // The 0 does not clash with the level in the accession; the 5 from the text is stored.
    sel.IncludeNamedAnnotAccession("NA5@@5", 0);
    sel.IncludeNamedAnnotAccession("NA7", 7);
    EXPECT_EQ(sel.GetNamedAnnotAccessions()->at("NA5"), 5);
    EXPECT_EQ(sel.GetNamedAnnotAccessions()->at("NA7"), 7);

    SAnnotSelector v;
    // "A1" accepts "A1" and "A1.3", while "A2.*" accepts "A2.12" but not the bare "A2".
    v.IncludeNamedAnnotAccession("A1");
    v.IncludeNamedAnnotAccession("A2.*");
    struct {
        const char* acc;
        bool included;
    } cases[] = {
        {"A1", true}, {"A1.3", true}, {"A2.1", true}, {"A2.12", true},
        {"A2", false}, {"A3.1", false}, {"A", false}, {"A0.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(v.IsIncludedNamedAnnotAccession(c.acc), c.included) << c.acc;
    }
    v.ResetNamedAnnotAccessions();
    EXPECT_FALSE(v.GetNamedAnnotAccessions());
}

TEST(AnnotSelector, ExcludedNamesByZoomLevel)
{
    SAnnotSelector sel;
    // Including A1 at level 100 excludes its names at other levels, and without a level too. A
    // name with another accession, such as "B1", is not affected.
    sel.IncludeNamedAnnotAccession("A1", 100);
    sel.ExcludeNamedAnnots("other");
    struct {
        CAnnotName name;
        bool excluded;
    } cases[] = {
        {CAnnotName("A1@@100"), false},
        {CAnnotName("A1@@10"), true},
        {CAnnotName("A1"), true},
        {CAnnotName("B1"), false},
        {CAnnotName("other"), true},
        {CAnnotName(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sel.ExcludedAnnotName(c.name), c.excluded)
            << (c.name.IsNamed() ? c.name.GetName() : "(unnamed)");
    }
    SAnnotSelector any_level;
    // The "*" accepts whatever level the name carries.
    any_level.IncludeNamedAnnotAccession("A1@@*");
    EXPECT_FALSE(any_level.ExcludedAnnotName(CAnnotName("A1@@10")));
}

TEST(AnnotSelector, NameLists)
{
    SAnnotSelector sel;
    sel.SetDataSource("");
    EXPECT_TRUE(sel.IncludedAnnotName(CAnnotName()));
    EXPECT_TRUE(sel.IncludedAnnotName(CAnnotName("")));
    EXPECT_EQ(sel.GetIncludeAnnotsNames().size(), 2u);

    // A name is in one list at a time, and the last call decides: adding "X" takes it off the
    // excluded list, and excluding it moves it back.
    sel.ExcludeNamedAnnots("X");
    sel.AddNamedAnnots("X");
    EXPECT_TRUE(sel.IncludedAnnotName(CAnnotName("X")));
    EXPECT_FALSE(sel.ExcludedAnnotName(CAnnotName("X")));
    sel.ExcludeNamedAnnots("X");
    EXPECT_FALSE(sel.IncludedAnnotName(CAnnotName("X")));
    EXPECT_TRUE(sel.ExcludedAnnotName(CAnnotName("X")));
    // Resetting takes the name off both lists, so it is neither included nor excluded.
    sel.ResetNamedAnnots("X");
    EXPECT_FALSE(sel.IncludedAnnotName(CAnnotName("X")));
    EXPECT_FALSE(sel.ExcludedAnnotName(CAnnotName("X")));

    // Selecting all named annots empties the list of names and excludes the unnamed ones.
    sel.SetAllNamedAnnots();
    EXPECT_TRUE(sel.GetIncludeAnnotsNames().empty());
    EXPECT_TRUE(sel.ExcludedAnnotName(CAnnotName()));
}

TEST(AnnotSelector, AdaptiveDepth)
{
    SAnnotSelector sel;
    // Both values have the lowest bit set, which calls for the default flags: 1 and 3 alike are
    // replaced by 26. The 4 below lacks that bit and is stored as given.
    for (Uint1 flags : {Uint1(1), Uint1(3)}) {
        EXPECT_EQ(sel.SetAdaptiveDepthFlags(flags).GetAdaptiveDepthFlags(), 26);
    }
    EXPECT_EQ(sel.SetAdaptiveDepthFlags(4).GetAdaptiveDepthFlags(), 4);
    EXPECT_EQ(sel.SetAdaptiveDepth(false).GetAdaptiveDepthFlags(), 0);
    EXPECT_EQ(sel.SetAdaptiveDepth(true).GetAdaptiveDepthFlags(), 26);
    SAnnotTypeSelector gene;
    gene.SetFeatType(kGene);
    // The same trigger given twice is kept once.
    sel.SetAdaptiveTrigger(gene).SetAdaptiveTrigger(gene);
    EXPECT_EQ(sel.GetAdaptiveTriggers().size(), 1u);
}

// The accession table and the source location sit behind pointers, so copying must duplicate them
// and not share them.
TEST(AnnotSelector, CopiesOwnTheirTables)
{
    SAnnotSelector with;
    with.IncludeNamedAnnotAccession("A1", 3);
    CRef<CSeq_id> id(new CSeq_id("lcl|A"));
    CSeq_loc loc(*id, 10, 20);
    with.SetSourceLoc(loc);

    SAnnotSelector copy(with);
    // Clearing the original after the copy was made must leave the copy's level 3 and its location
    // as they were.
    with.ResetNamedAnnotAccessions().ResetSourceLoc();
    ASSERT_TRUE(copy.GetNamedAnnotAccessions());
    EXPECT_EQ(copy.GetNamedAnnotAccessions()->at("A1"), 3);
    ASSERT_TRUE(copy.GetSourceLoc());
    EXPECT_EQ(copy.GetSourceLoc()->GetMap().size(), 1u);

    SAnnotSelector without;
    // Assigning from a selector without tables must remove the ones the target had.
    copy = without;
    EXPECT_FALSE(copy.GetNamedAnnotAccessions());
    EXPECT_FALSE(copy.GetSourceLoc());
    // Assigning a selector to itself through a reference must not lose its state; the depth still
    // has its default, the largest int.
    const SAnnotSelector& same = copy;
    copy = same;
    EXPECT_EQ(copy.GetResolveDepth(), std::numeric_limits<int>::max());
}

// The limit is one object together with its kind, and each setter replaces both. A null handle
// clears the limit.
TEST(AnnotSelector, LimitsAndExcludedEntries)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CSeq_entry_Handle top = scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"L1\" }, inst { repr raw, mol aa,"
        " length 3, seq-data iupacaa \"MKV\" } }"));
    SAnnotSelector sel;
    sel.SetLimitSeqEntry(top);
    EXPECT_EQ(sel.GetLimitObjectType(), SAnnotSelector::eLimitKind_SeqEntry);
    EXPECT_TRUE(sel.GetLimitTSE() == top.GetTSE_Handle());
    sel.SetLimitTSE(CTSE_Handle());
    EXPECT_EQ(sel.GetLimitObjectType(), SAnnotSelector::eLimitKind_None);
    EXPECT_FALSE(sel.GetLimitObject());
    // This one call sets three things: the limit, the search for unresolved segments, and segment
    // lookup within the same entry.
    sel.SetSearchExternal(top);
    EXPECT_EQ(sel.GetLimitObjectType(), SAnnotSelector::eLimitKind_Entry);
    EXPECT_EQ(sel.GetUnresolvedFlag(), SAnnotSelector::eUnresolved_Search);
    EXPECT_EQ(sel.GetResolveMethod(), SAnnotSelector::eSegmentSearch_SameEntry);
    sel.SetLimitSeqEntry(CSeq_entry_Handle());
    EXPECT_EQ(sel.GetLimitObjectType(), SAnnotSelector::eLimitKind_None);

    EXPECT_FALSE(sel.ExcludedTSE(top));
    // The entry is given once as a Seq-entry and once as a TSE; both stand for the same top-level
    // entry, and the lookup accepts either form.
    sel.ExcludeTSE(top).ExcludeTSE(top.GetTSE_Handle());
    EXPECT_TRUE(sel.ExcludedTSE(top.GetTSE_Handle()));
    sel.ResetExcludedTSE();
    EXPECT_FALSE(sel.ExcludedTSE(top));
}

} // namespace
