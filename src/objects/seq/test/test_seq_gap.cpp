// Gap-type names, linkage evidence kept in line with the gap type, the
// names of evidence in text, and bridgeability of literals.

#include <objects/seq/Linkage_evidence.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_gap.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/general/Int_fuzz.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks the rules that tie a gap's type, its linkage and its linkage evidence together. Most
// tests start from a small gap, change it by one call and compare the whole state as one short
// string, so a side effect on another part shows up as well. The helper that adds evidence writes
// straight to the list, which lets a test begin from a state the checked methods would not
// produce. The remaining tests cover the tables of names and the bridgeability that a literal
// works out from its gap.
typedef CLinkage_evidence E;
typedef CSeq_gap G;

/// The gap as "type linkage [evidence...]", "-" for unset parts.
std::string s_Describe(const CSeq_gap& gap)
{
    // Types and linkage appear as numbers: "9 1 [map]" is a scaffold gap that is linked, with map
    // evidence.
    std::string s = gap.IsSetType() ? std::to_string(int(gap.GetType())) : "-";
    s += ' ';
    s += gap.IsSetLinkage() ? std::to_string(int(gap.GetLinkage())) : "-";
    // The brackets depend on the list being set, not on its having entries, so a set but empty
    // list would show as "[]".
    if (gap.IsSetLinkage_evidence()) {
        s += " [";
        std::string names;
        E::VecToString(names, gap.GetLinkage_evidence());
        s += names + "]";
    }
    return s;
}

// Goes past AddLinkageEvidence, so neither the type nor the linkage is looked at. That is how a
// contig gap, which refuses evidence, can hold some in the ChangeType test.
void s_AddEvidence(CSeq_gap& gap, E::TType type)
{
    CRef<E> e(new E);
    e->SetType(type);
    gap.SetLinkage_evidence().push_back(e);
}

} // namespace

TEST(SeqGap, NameToGapTypeInfo)
{
    // Names match without regard to case, and a space, "-" or "_" between words counts as the
    // same. Nothing is trimmed, so " telomere" is not found. In rows with found false, the type
    // and rule are only fillers.
    struct { const char* name; bool found; G::TType type; G::EEvidenceRule rule; } cases[] = {
        {"Repeat Within_Scaffold", true, G::eType_repeat, G::eEvidence_Required},
        {"within-scaffold", true, G::eType_scaffold, G::eEvidence_Required},
        {"WITHIN SCAFFOLD", true, G::eType_scaffold, G::eEvidence_Required},
        {"between_scaffolds", true, G::eType_contig, G::eEvidence_Forbidden},
        {"Unknown", true, G::eType_unknown, G::eEvidence_UnspecifiedOnly},
        {"Telomere", true, G::eType_telomere, G::eEvidence_Forbidden},
        {"scaffold", false, G::eType_unknown, G::eEvidence_Forbidden},
        {"", false, G::eType_unknown, G::eEvidence_Forbidden},
        {" telomere", false, G::eType_unknown, G::eEvidence_Forbidden},
    };
    for (const auto& c : cases) {
        const G::SGapTypeInfo* info = G::NameToGapTypeInfo(c.name);
        // This has to be an ASSERT for rows that expect a name: the checks below read through the
        // pointer.
        ASSERT_EQ(c.found, info != nullptr) << c.name;
        if (info) {
            EXPECT_EQ(c.type, info->m_GapType) << c.name;
            EXPECT_EQ(c.rule, info->m_EvidenceRule) << c.name;
        }
    }
    EXPECT_EQ(9u, G::GetNameToGapTypeInfoMap().size());
}

TEST(SeqGap, AddLinkageEvidence)
{
    CSeq_gap contig;
    contig.SetType(G::eType_contig);
    // A contig gap takes no evidence. The call returns false and leaves the gap as it was, with
    // linkage still unset.
    EXPECT_FALSE(contig.AddLinkageEvidence(E::eType_paired_ends));
    EXPECT_EQ("8 -", s_Describe(contig));

    CSeq_gap unlinked;
    unlinked.SetType(G::eType_scaffold);
    unlinked.SetLinkage(G::eLinkage_unlinked);
    // Evidence implies linkage, so adding it to an unlinked scaffold gap also changes the linkage
    // to linked.
    EXPECT_TRUE(unlinked.AddLinkageEvidence(E::eType_paired_ends));
    EXPECT_EQ("9 1 [paired-ends]", s_Describe(unlinked));

    // already linked: appended, and the result still says so
    EXPECT_TRUE(unlinked.AddLinkageEvidence(E::eType_map));
    EXPECT_EQ("9 1 [paired-ends;map]", s_Describe(unlinked));
    // Adding evidence that is already listed succeeds but makes no second entry.
    EXPECT_TRUE(unlinked.AddLinkageEvidence(E::eType_paired_ends));
    EXPECT_EQ("9 1 [paired-ends;map]", s_Describe(unlinked));

    CSeq_gap unspecified;
    unspecified.SetType(G::eType_repeat);
    // "Unspecified" only holds a place: the first real evidence replaces it instead of joining it,
    // and the unset linkage becomes linked.
    s_AddEvidence(unspecified, E::eType_unspecified);
    EXPECT_TRUE(unspecified.AddLinkageEvidence(E::eType_pcr));
    EXPECT_EQ("7 1 [pcr]", s_Describe(unspecified));

    CSeq_gap setters;
    EXPECT_TRUE(setters.SetLinkageTypeScaffold(E::eType_strobe));
    EXPECT_EQ("9 1 [strobe]", s_Describe(setters));
    // Called on the gap that the line above made a scaffold. The type goes from 9 to 7 and map
    // replaces strobe, so these setters start the evidence afresh.
    EXPECT_TRUE(setters.SetLinkageTypeLinkedRepeat(E::eType_map));
    EXPECT_EQ("7 1 [map]", s_Describe(setters));
}

TEST(SeqGap, ChangeType)
{
    CSeq_gap linked;
    linked.SetLinkageTypeScaffold(E::eType_map);
    // A centromere gap carries no linkage, so the change clears both the linkage and the evidence
    // left from the scaffold.
    linked.ChangeType(G::eType_centromere);
    EXPECT_EQ("5 -", s_Describe(linked));

    CSeq_gap bare;
    // A scaffold gap must be linked and have evidence. With none to keep, the change supplies
    // linked and "unspecified".
    bare.ChangeType(G::eType_scaffold);
    EXPECT_EQ("9 1 [unspecified]", s_Describe(bare));

    CSeq_gap repeat;
    // A repeat may be linked or unlinked. Nothing here points to a link, so it becomes unlinked
    // (0) without evidence.
    repeat.ChangeType(G::eType_repeat);
    EXPECT_EQ("7 0", s_Describe(repeat));

    CSeq_gap evidenced;
    evidenced.SetType(G::eType_contig);
    s_AddEvidence(evidenced, E::eType_pcr);
    // The evidence already present is kept, and it decides that the repeat is linked.
    evidenced.ChangeType(G::eType_repeat);
    EXPECT_EQ("7 1 [pcr]", s_Describe(evidenced));

    CSeq_gap linked_repeat;
    linked_repeat.SetType(G::eType_contig);
    linked_repeat.SetLinkage(G::eLinkage_linked);
    // Linkage was set but evidence was not, so "unspecified" is added to complete the linked
    // repeat.
    linked_repeat.ChangeType(G::eType_repeat);
    EXPECT_EQ("7 1 [unspecified]", s_Describe(linked_repeat));
}

TEST(SeqGap, EvidenceNames)
{
    // Names must match exactly: "Map", a leading space and a trailing ";" all fail. One bad name
    // refuses the whole text, so "paired-ends;align-genus" does not leave paired-ends behind.
    struct { const char* text; bool ok; const char* listed; } cases[] = {
        {"paired-ends;map", true, "paired-ends;map"},
        {"paired-ends;align-genus", false, ""},
        {"align_genus;align_xgenus;align_trnscpt;within_clone;clone_contig;strobe;"
         "unspecified;pcr", true,
         "align_genus;align_xgenus;align_trnscpt;within_clone;clone_contig;strobe;"
         "unspecified;pcr"},
        {"Map", false, ""},
        {"map;", false, ""},
        {" map", false, ""},
    };
    for (const auto& c : cases) {
        E::TLinkage_evidence list;
        CRef<E> kept(new E);
        // The strobe entry stands for evidence the caller already had. New entries go after it and
        // a failed call must leave it, so taking it off the front leaves exactly what the call
        // added.
        kept->SetType(E::eType_strobe);
        list.push_back(kept);
        EXPECT_EQ(c.ok, E::GetLinkageEvidence(list, std::string(c.text))) << c.text;
        std::string out;
        list.pop_front();
        EXPECT_TRUE(E::VecToString(out, list));
        EXPECT_EQ(c.listed, out) << c.text;
    }

    E::TLinkage_evidence list;
    EXPECT_TRUE(E::GetLinkageEvidence(list, std::vector<std::string>{"paired-ends", "align_genus"}));
    std::string out;
    EXPECT_TRUE(E::VecToString(out, list));
    EXPECT_EQ("paired-ends;align_genus", out);

    CRef<E> other(new E);
    other->SetType(E::eType_other);
    // One entry has the type "other" and one has no type at all. Both are written as UNKNOWN and
    // the result is false, yet the text is completed and joined with ";" to the "x" already there.
    E::TLinkage_evidence odd{other, CRef<E>(new E)};
    std::string prefixed = "x";
    EXPECT_FALSE(E::VecToString(prefixed, odd));
    EXPECT_EQ("x;UNKNOWN;UNKNOWN", prefixed);
}

TEST(SeqGap, Bridgeability)
{
    // With linked false the linkage stays unset, which is not the same as unlinked. Evidence goes
    // in through the direct helper, so pairs such as a telomere with pcr can be built.
    auto gap_literal = [](G::TType type, bool linked, std::vector<E::TType> evidence) {
        CRef<CSeq_literal> lit(new CSeq_literal);
        lit->SetLength(100);
        CSeq_gap& gap = lit->SetSeq_data().SetGap();
        gap.SetType(type);
        if (linked) {
            gap.SetLinkage(G::eLinkage_linked);
        }
        for (E::TType e : evidence) {
            s_AddEvidence(gap, e);
        }
        return lit;
    };
    // Map evidence alone does not settle the matter, but within_clone beside it does, so one
    // strong entry in the list is enough.
    EXPECT_EQ(CSeq_literal::eBridge_Unknown,
              gap_literal(G::eType_scaffold, true, {E::eType_map})->GetBridgeability());
    EXPECT_EQ(CSeq_literal::eBridge_Bridgeable,
              gap_literal(G::eType_scaffold, true, {E::eType_map, E::eType_within_clone})
                  ->GetBridgeability());
    // The telomere type outweighs both the linkage and the evidence.
    EXPECT_EQ(CSeq_literal::eBridge_Unbridgeable,
              gap_literal(G::eType_telomere, true, {E::eType_pcr})->GetBridgeability());
    // Evidence without linkage, and linkage without evidence in the next check, both stay
    // undecided.
    EXPECT_EQ(CSeq_literal::eBridge_Unknown,
              gap_literal(G::eType_scaffold, false, {E::eType_pcr})->GetBridgeability());
    EXPECT_EQ(CSeq_literal::eBridge_Unknown,
              gap_literal(G::eType_scaffold, true, {})->GetBridgeability());

    CRef<CSeq_literal> fuzzy = gap_literal(G::eType_scaffold, true, {E::eType_pcr});
    // A length marked as unknown makes the answer Unknown even with type, linkage and evidence
    // set.
    fuzzy->SetFuzz().SetLim(CInt_fuzz::eLim_unk);
    EXPECT_EQ(CSeq_literal::eBridge_Unknown, fuzzy->GetBridgeability());

    CSeq_literal residues;
    residues.SetSeq_data().SetIupacna().Set() = "ACGT";
    // Residues are data and no gap, so the gap rules do not apply; a literal with no data at all
    // stays Unknown.
    EXPECT_EQ(CSeq_literal::eBridge_Data, residues.GetBridgeability());
    EXPECT_EQ(CSeq_literal::eBridge_Unknown, CSeq_literal().GetBridgeability());
}
