// Gene references: the label's order of choices, when a reference says
// nothing, and when two name the same gene.

#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Gene_nomenclature.hpp>
#include <objects/general/Dbtag.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks three answers of a gene reference: the label it appends, whether it counts as suppressed,
// and whether it names the same gene as another. Each test walks a table of cases and builds fresh
// CGene_ref objects per row, so nothing set for one row reaches the next. The first two tables
// hold functions that fill the reference, the third holds plain strings. The helper makes the
// numbered database tag used where a db list must not be empty.
CRef<CDbtag> s_Tag(const char* db, int id)
{
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb(db);
    tag->SetTag().SetId(id);
    return tag;
}

} // namespace

TEST(GeneRef, Label)
{
    // Rows pair a field with one that comes later in the order: locus, desc, locus_tag, first
    // synonym, db tag, maploc. A synonym or db list that is set but empty is passed over.
    struct SCase { std::function<void(CGene_ref&)> fill; const char* label; };
    const SCase cases[] = {
        { [](CGene_ref&) {}, "" },
        // a locus set to the empty text still wins
        { [](CGene_ref& g) { g.SetLocus(""); g.SetDesc("kinase"); }, "" },
        { [](CGene_ref& g) { g.SetDesc("kinase"); g.SetLocus_tag("b1"); }, "kinase" },
        { [](CGene_ref& g) { g.SetLocus_tag("b1"); g.SetSyn().push_back("s"); }, "b1" },
        { [](CGene_ref& g) { g.SetSyn().push_back("s1"); g.SetSyn().push_back("s2");
                             g.SetDb().push_back(s_Tag("GeneID", 7)); }, "s1" },
        { [](CGene_ref& g) { g.SetSyn(); g.SetDb().push_back(s_Tag("GeneID", 7));
                             g.SetMaploc("1p"); }, "GeneID: 7" },
        { [](CGene_ref& g) { g.SetSyn(); }, "" },
        { [](CGene_ref& g) { g.SetDb(); g.SetMaploc("1p"); g.SetAllele("a1"); }, "1p" },
    };
    for (const SCase& c : cases) {
        CGene_ref gene;
        c.fill(gene);
        // GetLabel appends, so the bracket must survive: "kinase" gives "[kinase", and a reference
        // without a label leaves "[".
        std::string label = "[";
        gene.GetLabel(&label);
        EXPECT_EQ(label, std::string("[") + c.label);
    }
}

TEST(GeneRef, Suppressed)
{
    // Pseudo or a formal name does not keep a reference from being suppressed, nor does an empty
    // list. A list with one element does, even if that element is an empty synonym.
    struct SCase { std::function<void(CGene_ref&)> fill; bool suppressed; };
    const SCase cases[] = {
        { [](CGene_ref&) {}, true },
        { [](CGene_ref& g) { g.SetPseudo(true); }, true },
        { [](CGene_ref& g) { g.SetFormal_name().SetSymbol("X"); }, true },
        { [](CGene_ref& g) { g.SetLocus(""); g.SetSyn(); g.SetDb(); }, true },
        { [](CGene_ref& g) { g.SetAllele("a1"); }, false },
        { [](CGene_ref& g) { g.SetMaploc("1p"); }, false },
        { [](CGene_ref& g) { g.SetSyn().push_back(""); }, false },
        { [](CGene_ref& g) { g.SetDb().push_back(s_Tag("GeneID", 7)); }, false },
    };
    for (size_t i = 0;  i < sizeof(cases) / sizeof(cases[0]);  ++i) {
        CGene_ref gene;
        cases[i].fill(gene);
        EXPECT_EQ(gene.IsSuppressed(), cases[i].suppressed) << i;
    }
}

TEST(GeneRef, SameGene)
{
    // A null pointer leaves the field unset, while spaces set it to blank text that decides
    // nothing. With loci "  " and "x" the comparison moves on to the synonyms, and the shared "s"
    // gives true.
    struct SSide { const char* tag; const char* locus; const char* syn; };
    struct SCase { SSide a, b; bool same; };
    const SCase cases[] = {
        { { "b0001", 0, 0 }, { "B0001", 0, 0 }, false },
        { { "b0001", "thrL", 0 }, { "b0001", "other", 0 }, true },
        { { "b0001", "thrL", 0 }, { 0, "thrL", 0 }, true },
        { { "b0001", "thrL", 0 }, { "  ", "thrL", 0 }, true },
        { { 0, "  ", 0 }, { 0, "  ", 0 }, false },
        { { 0, "  ", "s" }, { 0, "x", "s" }, true },
        { { 0, 0, "s" }, { 0, 0, "S" }, false },
        { { 0, 0, " " }, { 0, 0, " " }, false },
        { { 0, 0, 0 }, { 0, 0, 0 }, false },
    };
    for (size_t i = 0;  i < sizeof(cases) / sizeof(cases[0]);  ++i) {
        CGene_ref a, b;
        // The pairs are copied into the list, but their first member is a pointer, so the setters
        // change a and b themselves.
        for (auto side : { std::make_pair(&a, cases[i].a), std::make_pair(&b, cases[i].b) }) {
            if (side.second.tag) side.first->SetLocus_tag(side.second.tag);
            if (side.second.locus) side.first->SetLocus(side.second.locus);
            if (side.second.syn) side.first->SetSyn().push_back(side.second.syn);
        }
        EXPECT_EQ(a.RefersToSameGene(b), cases[i].same) << i;
        // The answer must not depend on which side asks.
        EXPECT_EQ(b.RefersToSameGene(a), cases[i].same) << i;
    }
}
