// Sources against Sorkwell sample records: name-value differences, the
// conflict rules, the update, the common part, and the whole-source fix.

#include "../source_text_util.hpp"

#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <corelib/vornexpt.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// The default name gives two sources the same organism, so the differences a test sees come from
// what it adds. An empty name leaves the organism unset.
CRef<CBioSource> s_Source(const std::string& taxname = "Homo sapiens")
{
    CRef<CBioSource> source(new CBioSource);
    if (!taxname.empty()) {
        source->SetOrg().SetTaxname(taxname);
    }
    return source;
}

void s_AddMod(CBioSource& source, int subtype, const std::string& value)
{
    CRef<COrgMod> mod(new COrgMod);
    mod->SetSubtype(static_cast<COrgMod::TSubtype>(subtype));
    mod->SetSubname(value);
    source.SetOrg().SetOrgname().SetMod().push_back(mod);
}

void s_AddSub(CBioSource& source, int subtype, const std::string& value)
{
    source.SetSubtype().push_back(CRef<CSubSource>(new CSubSource(subtype, value)));
}

// Writes each difference as [field|first|second]. An empty side means that this source has no
// value for the field.
std::string s_Text(const TFieldDiffList& diffs)
{
    std::string text;
    for (const CRef<CFieldDiff>& diff : diffs) {
        text += "[" + diff->GetFieldName() + "|" + diff->GetFirstValue() + "|" +
            diff->GetSecondValue() + "]";
    }
    return text;
}

std::vector<std::string> s_Strains(const CBioSource& source)
{
    std::vector<std::string> strains;
    // The check comes first so that a source without organism modifiers gives an empty list and
    // the nested getters are not called on unset parts.
    if (source.IsSetOrgMod()) {
        for (const CRef<COrgMod>& mod : source.GetOrg().GetOrgname().GetMod()) {
            if (mod->GetSubtype() == COrgMod::eSubtype_strain) {
                strains.push_back(mod->GetSubname());
            }
        }
    }
    return strains;
}

} // namespace

// The list functions append to the difference list they are given, which is why it is cleared
// between the independent cases.
TEST(SourceCompare, NameValueLists)
{
    typedef std::vector<std::string> V;
    TFieldDiffList diffs;
    GetFieldDiffsFromNameValLists(diffs, {}, {}, false);
    EXPECT_TRUE(diffs.empty());
    // The three calls share one list. The first adds [clone|a|], the second nothing, and the third
    // two entries, because field names are paired with their case: "Clone" and "clone" each stand
    // alone.
    GetFieldDiffsFromNameValLists(diffs, {{"clone", "a"}}, {}, false);
    GetFieldDiffsFromNameValLists(diffs, {}, {{"clone", "missing"}}, false);   // ignored
    GetFieldDiffsFromNameValLists(diffs, {{"Clone", "a"}}, {{"clone", "a"}}, false);
    EXPECT_EQ(s_Text(diffs), "[clone|a|][Clone|a|][clone||a]");

    // only (B, B2) is ignorable: A is left without a partner
    diffs.clear();
    CompareValLists(diffs, "sex", false, V{"A", "B"}, V{"b"});
    EXPECT_EQ(s_Text(diffs), "[sex|A|]");
    diffs.clear();
    // Values without an equal partner are paired by position, P with Q and R with S.
    CompareValLists(diffs, "clone", false, V{"P", "R"}, V{"Q", "S"});
    EXPECT_EQ(s_Text(diffs), "[clone|P|Q][clone|R|S]");
    diffs.clear();
    // With one value against two, the extra one is reported with an empty first side.
    CompareValLists(diffs, "clone", false, V{"P"}, V{"Q", "S"});
    EXPECT_EQ(s_Text(diffs), "[clone|P|Q][clone||S]");

    // The name is matched without regard to case and both clone entries are removed.
    RemoveDiffByName(diffs, "CLONE");
    EXPECT_TRUE(diffs.empty());
}

// The pairs are not in the order the fields were added: organism name and tax id come first, then
// organism modifiers, then source modifiers, each group ordered by field name. The two strains
// come out in the reverse of the order they were added.
TEST(SourceCompare, Pairs)
{
    CRef<CBioSource> source = s_Source();
    source->SetOrg().SetTaxId(9606);
    s_AddMod(*source, COrgMod::eSubtype_strain, "b");
    s_AddMod(*source, COrgMod::eSubtype_other, "n");
    s_AddMod(*source, COrgMod::eSubtype_strain, "missing");
    // This field acts as a flag: the blank value is reported as "true".
    s_AddSub(*source, CSubSource::eSubtype_germline, " ");
    s_AddSub(*source, CSubSource::eSubtype_clone, "c");
    // Notes exist in both groups, so they get the separate names orgmod_note and subsrc_note.
    s_AddSub(*source, CSubSource::eSubtype_other, "note");
    TNameValList expected = {
        {"Organism Name", "Homo sapiens"}, {"Tax ID", "9606"}, {"orgmod_note", "n"},
        {"strain", "missing"}, {"strain", "b"}, {"clone", "c"}, {"germline", "true"},
        {"subsrc_note", "note"},
    };
    EXPECT_EQ(source->GetNameValPairs(), expected);
    // Without an organism there is no pair for its name, not even an empty one.
    CBioSource no_org;
    s_AddSub(no_org, CSubSource::eSubtype_clone, "c");
    EXPECT_EQ(no_org.GetNameValPairs(), TNameValList({{"clone", "c"}}));
}

TEST(SourceCompare, ConflictRules)
{
    // How strict a comparison is depends on the field. Sex ignores case, but notes and the
    // organism name do not. Dates match when they name the same day, so "5-jun-2001" equals
    // "05-Jun-2001", yet a month alone does not match a full date. Altitude forgives a final
    // period and country a blank after the colon. The local flag excuses chromosome 3 against 2
    // but not strain X against Y.
    struct { const char* name; const char* src; const char* sample; bool local, ignore; } cases[] = {
        {"sex", "Male", "male", false, true}, {"subsrc_note", "A", "a", false, false},
        {"Organism Name", "Homo sapiens", "homo sapiens", false, false},
        {"strain", "", "missing", false, true},
        {"collection-date", "05-Jun-2001", "5-jun-2001", false, true},
        {"collection-date", "Jun-2001", "05-Jun-2001", false, false},
        {"altitude", "100 m.", "100 m", false, true}, {"altitude", "100 m", "200 m.", false, false},
        {"country", "USA: Maine", "USA:Maine", false, true},
        {"chromosome", "3", "2", false, false}, {"chromosome", "3", "2", true, true},
        {"CHROMOSOME", "3", "missing", false, true}, {"lineage", "a", "b", false, true},
        {"country", "France", "france", false, true},        // the sample's fix matches
        {"strain", "ATCC 123", "ATCC123", false, true},
        {"strain", "X", "Y", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CBioSource::ShouldIgnoreConflict(c.name, c.src, c.sample, c.local), c.ignore)
            << c.name << " " << c.src << " / " << c.sample;
    }
}

// The source changes from step to step: strain X comes in through an update, becomes Y by force,
// and is finally taken away.
TEST(SourceCompare, DiffsAndUpdate)
{
    CRef<CBioSource> source = s_Source(), sample = s_Source();
    EXPECT_TRUE(source->GetRarezaduvDiffs(*sample, false).empty());
    // A difference in case alone counts for the organism name, unlike for the sex values below.
    sample->SetOrg().SetTaxname("homo sapiens");
    EXPECT_EQ(s_Text(source->GetRarezaduvDiffs(*sample, false)),
              "[Organism Name|Homo sapiens|homo sapiens]");

    sample = s_Source();
    // Of the fields added here only the strain remains as a difference: the sexes differ in case,
    // the breeds are equal, and a "missing" cultivar matches a source that has none.
    s_AddSub(*source, CSubSource::eSubtype_sex, "Male");
    s_AddSub(*sample, CSubSource::eSubtype_sex, "male");
    s_AddMod(*source, COrgMod::eSubtype_breed, "b");
    s_AddMod(*sample, COrgMod::eSubtype_strain, "X");
    s_AddMod(*sample, COrgMod::eSubtype_breed, "b");
    s_AddMod(*sample, COrgMod::eSubtype_cultivar, "missing");
    TFieldDiffList diffs = source->GetRarezaduvDiffs(*sample, false);
    EXPECT_EQ(s_Text(diffs), "[strain||X]");
    // The only difference fills a field the source lacks, so nothing would be overwritten and the
    // update needs no force.
    EXPECT_TRUE(source->RarezaduvDiffsOkForUpdate(diffs));
    source->UpdateWithSorkwell(*sample, false, false);
    EXPECT_EQ(s_Strains(*source), std::vector<std::string>({"X"}));
    // The new strain is appended after the breed that was there before.
    EXPECT_EQ(source->GetOrg().GetOrgname().GetMod().back()->GetSubname(), "X");

    CRef<CBioSource> other = s_Source();
    s_AddMod(*other, COrgMod::eSubtype_strain, "Y");
    // Caught by hand so that the message can be checked; the line after the call reports a failure
    // if nothing is thrown.
    try {
        source->UpdateWithSorkwell(*other, false, false);
        ADD_FAILURE() << "no conflict";
    } catch (const CException& e) {
        EXPECT_EQ(e.GetMsg(), "Conflicts found");
    }
    // The conflict is found before anything is changed, so the refused update leaves the strain as
    // it was.
    EXPECT_EQ(s_Strains(*source), std::vector<std::string>({"X"}));
    // With force the sample's value replaces the old one instead of joining it.
    source->UpdateWithSorkwell(*other, true, false);
    EXPECT_EQ(s_Strains(*source), std::vector<std::string>({"Y"}));
    // forced, the fields the sample lacks go too
    EXPECT_FALSE(source->HasSubtype(CSubSource::eSubtype_sex));

    // forced, a sample that says "missing" takes the strain away and adds
    // nothing in its place, as a sample without the field does
    CRef<CBioSource> missing = s_Source();
    s_AddMod(*missing, COrgMod::eSubtype_strain, "missing");
    // Against a strain the source really has, "missing" is a difference, although it is ignored
    // when the source has none.
    EXPECT_EQ(s_Text(source->GetRarezaduvDiffs(*missing, false)), "[strain|Y|missing]");
    source->UpdateWithSorkwell(*missing, true, false);
    EXPECT_TRUE(s_Strains(*source).empty());
}

TEST(SourceCompare, UpdateNamesAndErrors)
{
    // The old name leaves traces in three places: the taxonomic name, the virus name and an
    // old_name modifier. The update has to deal with all of them.
    CRef<CBioSource> source = s_Source("Old name");
    source->SetOrg().SetOrgname().SetName().SetVirus("old");
    s_AddMod(*source, COrgMod::eSubtype_old_name, "Older");
    CRef<CBioSource> sample = s_Source("New name");
    sample->SetOrg().SetTaxId(42);
    s_AddSub(*sample, CSubSource::eSubtype_collection_date, "June 5, 2001");
    source->UpdateWithSorkwell(*sample, true, false);
    EXPECT_EQ(source->GetOrg().GetTaxname(), "New name");
    EXPECT_EQ(source->GetOrg().GetTaxId(), 42);
    // The virus name belonged to the old organism, so it is removed and not carried over to the
    // new one.
    EXPECT_FALSE(source->GetOrg().GetOrgname().IsSetName());
    // The old_name modifier was the only one, so its removal unsets the list.
    EXPECT_FALSE(source->IsSetOrgMod());
    // the whole source was fixed after the update
    EXPECT_EQ(source->GetSubtype().front()->GetName(), "05-Jun-2001");

    CBioSource target;
    CBioSource unknown;
    // The subtype 200 has no field name the update knows. Even a forced update throws for it and
    // does not skip it.
    unknown.SetSubtype().push_back(CRef<CSubSource>(new CSubSource(200, "x")));
    try {
        target.UpdateWithSorkwell(unknown, true, false);
        ADD_FAILURE() << "an unknown field was taken";
    } catch (const CException& e) {
        EXPECT_EQ(e.GetMsg(), "Unknown field name");
    }
}

TEST(SourceCompare, MetagenomeNotesAndNameElements)
{
    CRef<CBioSource> source = s_Source("soil metagenome"), sample = s_Source("soil metagenome");
    // Both sources get the same lineage, so their notes are the only thing left that could differ.
    for (CBioSource* s : {source.GetPointer(), sample.GetPointer()}) {
        s->SetOrg().SetOrgname().SetLineage("unclassified sequences; metagenomes; x");
    }
    s_AddSub(*source, CSubSource::eSubtype_other, "a");
    s_AddMod(*sample, COrgMod::eSubtype_other, "b");
    // The lineage makes the notes ignorable, so "a" and "b" are not reported even though they sit
    // in different note fields.
    EXPECT_TRUE(source->x_ShouldIgnoreNoteForRarezaduv());
    EXPECT_TRUE(source->GetRarezaduvDiffs(*sample, false).empty());
    // Only the sample stops being a metagenome, and both notes are reported again. One metagenome
    // in the pair is therefore not enough.
    sample->SetOrg().SetOrgname().SetLineage("Bacteria");
    EXPECT_EQ(s_Text(source->GetRarezaduvDiffs(*sample, false)),
              "[orgmod_note||b][subsrc_note|a|]");

    CRef<CBioSource> named = s_Source("Bacillus subtilis subsp. spizizenii");
    CRef<CBioSource> plain = s_Source("Bacillus subtilis");
    // The first entry goes, because the sample's "spizizenii" is already part of the source's
    // name. The second stays, because the value is on the source side and the plain name does not
    // contain it. The third stays although its value is in the name, since a strain is not treated
    // as a name element.
    TFieldDiffList diffs = {
        CRef<CFieldDiff>(new CFieldDiff("subspecies", "", "spizizenii")),
        CRef<CFieldDiff>(new CFieldDiff("subspecies", "spizizenii", "")),
        CRef<CFieldDiff>(new CFieldDiff("strain", "", "spizizenii")),
    };
    named->x_RemoveNameElementDiffs(*plain, diffs);
    EXPECT_EQ(s_Text(diffs), "[subspecies|spizizenii|][strain||spizizenii]");

    CBioSource coordinated;
    // A mix of subtypes, of which only 7 and 23 are cleared; the others keep their order.
    for (int subtype : {1, 2, 7, 19, 23, 33, 255}) {
        s_AddSub(coordinated, subtype, "v");
    }
    coordinated.x_ClearCoordinatedSorkwellSubSources();
    std::vector<int> kept;
    for (const CRef<CSubSource>& sub : coordinated.GetSubtype()) {
        kept.push_back(sub->GetSubtype());
    }
    EXPECT_EQ(kept, std::vector<int>({1, 2, 19, 33, 255}));
}

// The common part holds what both sources agree on; a field set in just one of them is left out.
TEST(SourceCompare, CommonParts)
{
    CRef<CBioSource> a = s_Source(), b = s_Source();
    a->SetOrg().SetTaxId(9606);
    b->SetOrg().SetTaxId(9606);
    // Clone "1" exists only here and is lost, while "2" is in both and stays, although it is
    // second in one list and first in the other.
    s_AddSub(*a, CSubSource::eSubtype_clone, "1");
    s_AddSub(*a, CSubSource::eSubtype_clone, "2");
    s_AddSub(*b, CSubSource::eSubtype_clone, "2");
    a->SetGenome(CBioSource::eGenome_plasmid);
    b->SetGenome(CBioSource::eGenome_plasmid);
    // Set on one side only, so the result has no origin at all.
    a->SetOrigin(CBioSource::eOrigin_natural);
    CRef<CBioSource> common = a->MakeCommon(*b);
    // Both assertions are fatal because the lines below use the pointer and the front of the list.
    ASSERT_TRUE(common);
    ASSERT_EQ(common->GetSubtype().size(), 1u);
    EXPECT_EQ(common->GetSubtype().front()->GetName(), "2");
    EXPECT_EQ(common->GetGenome(), CBioSource::eGenome_plasmid);
    EXPECT_FALSE(common->IsSetOrigin());
    EXPECT_EQ(common->GetOrg().GetTaxId(), 9606);
    // This variant leaves the organism out even when both sources agree on it.
    EXPECT_FALSE(a->MakeCommonExceptOrg(*b)->GetOrg().IsSetTaxname());

    // Different tax ids give a null result, not a source reduced to the other shared fields. A
    // source without an organism gives null as well.
    b->SetOrg().SetTaxId(10090);
    EXPECT_FALSE(a->MakeCommon(*b));
    EXPECT_FALSE(a->MakeCommon(CBioSource()));
}

TEST(SourceCompare, SameExceptPrecision)
{
    // The second decimal decides: 12.344 and 12.341 both round to 12.34, while 12.346 rounds to
    // 12.35.
    EXPECT_TRUE(s_SameExceptPrecision(12.344, 12.341));
    EXPECT_FALSE(s_SameExceptPrecision(12.344, 12.346));
    // Equal values can still be refused: 181 fails even against itself.
    EXPECT_FALSE(s_SameExceptPrecision(181, 181));
    // far below any fixed width: prints whole, no overflow
    EXPECT_TRUE(s_SameExceptPrecision(-1e300, -1e300));
    EXPECT_FALSE(s_SameExceptPrecision(-1e300, -2e300));
}

// The fix works on each entry by itself: it corrects the value, then drops entries left without
// content, without merging duplicates.
TEST(SourceCompare, AutoFix)
{
    CBioSource source;
    s_AddSub(source, CSubSource::eSubtype_sex, "Unknown");
    s_AddSub(source, CSubSource::eSubtype_sex, "unknown");
    // An empty value is meaningful for this field, so the entry stays, while the blank clone below
    // is removed.
    s_AddSub(source, CSubSource::eSubtype_germline, "");
    s_AddSub(source, CSubSource::eSubtype_clone, " ");
    s_AddMod(source, COrgMod::eSubtype_strain, "");
    s_AddMod(source, COrgMod::eSubtype_strain, "S");
    source.AutoFix();
    std::vector<std::string> names;
    for (const CRef<CSubSource>& sub : source.GetSubtype()) {
        names.push_back(sub->GetName());
    }
    // "Unknown" is turned to lower case, and the two entries, now equal, both remain.
    EXPECT_EQ(names, std::vector<std::string>({"unknown", "unknown", ""}));
    EXPECT_EQ(s_Strains(source), std::vector<std::string>({"S"}));

    // Both lists lose their only entry and must end unset, not empty. The organism name part
    // itself survives, or the last check could not read through it.
    CBioSource emptied;
    s_AddSub(emptied, CSubSource::eSubtype_clone, "");
    s_AddMod(emptied, COrgMod::eSubtype_strain, " ");
    emptied.AutoFix();
    EXPECT_FALSE(emptied.IsSetSubtype());
    EXPECT_FALSE(emptied.GetOrg().GetOrgname().IsSetMod());
}
