// The Bioseq iterator over nested sets: molecule filters, the early exits
// from nuc-prot, segset and conset sets, and the "parts" levels.

#include "test_data_loader.hpp"

#include <objmgr/bioseq_ci.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objects/general/Object_id.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Virtual sequences need a length but no residues. The "Seq-entry ::= " header is left out so that
// the text can be nested in s_Set; the tests put it before the outermost entry.
std::string s_Seq(const std::string& id, const std::string& mol)
{
    return "seq { id { local str \"" + id + "\" }, inst { repr virtual, mol " + mol +
        ", length 10 } }";
}

std::string s_Set(const std::string& cls, const std::string& members)
{
    return "set { class " + cls + ", seq-set { " + members + " } }";
}

// Takes the iterator by value, so the caller's own position does not move. Only the first id of
// each Bioseq is read, and it must be a local string id. Nothing found gives an empty string.
std::string s_Ids(CBioseq_CI it)
{
    std::string out;
    for (; it; ++it) {
        out += (out.empty() ? "" : " ") + it->x_GetInfo().GetId().front().GetSeqId()->GetLocal().GetStr();
    }
    return out;
}

const std::string kNucProt =
    s_Set("nuc-prot", s_Seq("dna", "dna") + ", " + s_Seq("p1", "aa") + ", " + s_Seq("p2", "aa"));
const std::string kPopSet = s_Set("pop-set",
    s_Set("nuc-prot", s_Seq("dna1", "dna") + ", " + s_Seq("prot1", "aa")) + ", " +
    s_Set("nuc-prot", s_Seq("dna2", "dna") + ", " + s_Seq("prot2", "aa")));
const std::string kSegset = s_Set("segset",
    s_Seq("master", "dna") + ", " + s_Set("parts", s_Seq("pa", "dna") + ", " + s_Seq("pb", "dna")));
// Built from kSegset, so it must stay below it: constants in one source file are initialized in
// order.
const std::string kSegProt = s_Set("nuc-prot", kSegset + ", " + s_Seq("prot", "aa"));

} // namespace

TEST(BioseqIterator, FiltersAndLevels)
{
    typedef CBioseq_CI I;
    // A molecule of eMol_not_set lets every Bioseq through, and eMol_na also accepts dna. In
    // kSegProt the protein comes after a nested segset, which has to be passed over without ending
    // the walk. The last case starts with an empty pop-set, from which the iterator must climb out
    // to reach y.
    struct SCase {
        std::string entry;
        CSeq_inst::EMol mol;
        I::EBioseqLevelFlag level;
        std::string ids;
    } cases[] = {
        {s_Seq("x", "aa"), CSeq_inst::eMol_aa, I::eBioseqLevel_Any, "x"},
        {s_Seq("x", "aa"), CSeq_inst::eMol_dna, I::eBioseqLevel_Any, ""},
        {kNucProt, CSeq_inst::eMol_not_set, I::eBioseqLevel_Any, "dna p1 p2"},
        {kNucProt, CSeq_inst::eMol_dna, I::eBioseqLevel_Any, "dna"},
        {kNucProt, CSeq_inst::eMol_na, I::eBioseqLevel_Any, "dna"},
        {kNucProt, CSeq_inst::eMol_aa, I::eBioseqLevel_Any, "p1 p2"},
        {kPopSet, CSeq_inst::eMol_dna, I::eBioseqLevel_Any, "dna1 dna2"},
        {kSegProt, CSeq_inst::eMol_aa, I::eBioseqLevel_Any, "prot"},
        {kSegProt, CSeq_inst::eMol_aa, I::eBioseqLevel_NoClassSkip, "prot"},
        {kSegset, CSeq_inst::eMol_not_set, I::eBioseqLevel_NoParts, "master"},
        {kSegset, CSeq_inst::eMol_not_set, I::eBioseqLevel_OnlyParts, "pa pb"},
        {kSegset, CSeq_inst::eMol_not_set, I::eBioseqLevel_Any, "master pa pb"},
        {s_Set("pub-set", s_Set("pop-set", "") + ", " + s_Seq("y", "rna")),
         CSeq_inst::eMol_not_set, I::eBioseqLevel_Any, "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry + " mol " + std::to_string(c.mol) + " level " +
                     std::to_string(c.level));
        // A new scope for each case keeps apart entries that use the same ids, such as x in the
        // first two.
        CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
        CRef<CSeq_entry> entry = ReadEntry("Seq-entry ::= " + c.entry);
        CSeq_entry_Handle top = scope->AddTopLevelSeqEntry(*entry);
        EXPECT_EQ(c.ids, s_Ids(CBioseq_CI(top, c.mol, c.level)));
        // This constructor looks the entry up in the scope by object, so it must be given the very
        // object that was added above.
        EXPECT_EQ(c.ids, s_Ids(CBioseq_CI(*scope, *entry, c.mol, c.level)));
    }
}

TEST(BioseqIterator, StartsAndFailures)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CSeq_entry_Handle top = scope->AddTopLevelSeqEntry(*ReadEntry("Seq-entry ::= " + kPopSet));
    // over a set handle: the set's own entry, not its siblings
    CBioseq_Handle dna2 = scope->GetBioseqHandle(Id("lcl|dna2"));
    // From dna2 to its own entry, then up to the nuc-prot set around it: the walk gives dna2 and
    // prot2 but not dna1 and prot1.
    CBioseq_set_Handle second =
        CSeq_entry_Handle(dna2.x_GetInfo().GetParentSeq_entry_Info(), top.GetTSE_Handle())
            .GetParentBioseq_set();
    ASSERT_TRUE(second);
    EXPECT_EQ("dna2 prot2", s_Ids(CBioseq_CI(second)));

    CSeq_entry_Handle none;
    // Braces are needed, because CBioseq_CI(none) as a statement would declare a variable called
    // none.
    EXPECT_THROW(CBioseq_CI{none}, CCoreException);
    CRef<CSeq_entry> stranger = ReadEntry("Seq-entry ::= " + s_Seq("z", "aa"));
    EXPECT_THROW(CBioseq_CI(*scope, *stranger), CObjMgrException);

    CBioseq_CI it(top);
    // Copied before the step, so the copy must still list all four ids while the original starts
    // at prot1.
    CBioseq_CI copy(it);
    ++it;
    EXPECT_EQ("dna1 prot1 dna2 prot2", s_Ids(copy));
    EXPECT_EQ("prot1 dna2 prot2", s_Ids(it));
}
