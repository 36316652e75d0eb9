// The feature tree: parents by overlap per pair of subtypes, by feature-id
// and gene references in each id mode, genes, lazy passes and copies; and
// the questions answered from a tree or without one.

#include "loc_test_util.hpp"
#include "diag_test_util.hpp"

#include <objmgr/util/feature.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/seq_entry_handle.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using feature::CFeatTree;

namespace {

// The strand comes before the id here because most features lie on chr and need just the two
// positions, while features on the transcript or protein have to spell out both.
std::string Iv(int from, int to, const std::string& strand = "plus",
               const std::string& id = "chr")
{
    return "int { from " + std::to_string(from) + ", to " + std::to_string(to) + ", strand " +
           strand + ", id local str \"" + id + "\" }";
}

// Joins intervals that are already written as text. The pieces keep the order given, which is the
// order of the exons in the feature.
std::string Mix(const std::vector<std::string>& parts)
{
    std::string text = "mix { ";
    for (size_t i = 0; i < parts.size(); ++i) {
        text += (i ? ", " : "") + parts[i];
    }
    return text + " }";
}

/// One feature named by its comment; `tail` holds the fields that follow
/// the location (qualifiers, cross-references, pseudo, exception text).
std::string F(const std::string& data, const std::string& name, const std::string& loc,
              const std::string& tail = "", const std::string& product = "", int id = 0)
{
    // The fields are written in the order in which the record expects them: id, data, comment,
    // product, location, tail. Empty arguments leave their field out. An id of 0 means no id, so
    // features that are to be referred to need a number from 1 upwards.
    std::string text = "{ ";
    if (id) {
        text += "id local id " + std::to_string(id) + ", ";
    }
    text += "data " + data + ", comment \"" + name + "\", ";
    if (!product.empty()) {
        text += "product whole local str \"" + product + "\", ";
    }
    text += "location " + loc;
    if (!tail.empty()) {
        text += ", " + tail;
    }
    return text + " }";
}

std::string Gene(const std::string& locus)
{
    return "gene { locus \"" + locus + "\" }";
}

const char kMrna[] = "rna { type mRNA }";
const char kCds[] = "cdregion { }";
const char kProt[] = "prot { name { \"p\" } }";

// An import feature gets its subtype from this key, so one helper serves operons, gaps,
// V_segments, peptides and variations.
std::string Imp(const std::string& key)
{
    return "imp { key \"" + key + "\" }";
}

// The result is a complete field for the tail argument of F. The pairs keep their order.
std::string Quals(const std::vector<std::pair<std::string, std::string>>& quals)
{
    std::string text = "qual { ";
    for (size_t i = 0; i < quals.size(); ++i) {
        text += std::string(i ? ", " : "") + "{ qual \"" + quals[i].first + "\", val \"" +
                quals[i].second + "\" }";
    }
    return text + " }";
}

// Each number refers to the feature that was given the same id in its call of F. The reference
// goes one way; for a mutual link both features need one.
std::string XrefIds(const std::vector<int>& ids)
{
    std::string text = "xref { ";
    for (size_t i = 0; i < ids.size(); ++i) {
        text += std::string(i ? ", " : "") + "{ id local id " + std::to_string(ids[i]) + " }";
    }
    return text + " }";
}

/// An entry of a chromosome "chr" (10000 bases), a transcript "tr1" and a
/// protein "prot1", with the features in one table on the set.
struct STreeEntry : SLocScope
{
    // The features sit in one table on the set and not on the single sequences, so one list can
    // mix locations on chr, tr1 and prot1. Without features the annotation is left out completely.
    explicit STreeEntry(const std::vector<std::string>& feats)
    {
        std::string table;
        for (size_t i = 0; i < feats.size(); ++i) {
            table += (i ? ", " : "") + feats[i];
        }
        std::string text =
            "Seq-entry ::= set { seq-set { "
            "seq { id { local str \"chr\" }, inst { repr raw, mol dna, length 10000 } }, "
            "seq { id { local str \"tr1\" }, inst { repr raw, mol rna, length 1000 } }, "
            "seq { id { local str \"prot1\" }, inst { repr raw, mol aa, length 300 } } }";
        if (!table.empty()) {
            text += ", annot { { data ftable { " + table + " } } }";
        }
        text += " }";
        entry = scope->AddTopLevelSeqEntry(*ReadEntry(text));
    }

    // Searches the whole entry, so features on the transcript and the protein are found as well.
    // Names must be unique within a test because the first match is returned. If nothing matches,
    // the test is marked as failed and an empty feature goes back.
    CMappedFeat Feat(const std::string& name) const
    {
        for (CFeat_CI it(entry); it; ++it) {
            if (it->GetOriginalFeature().GetComment() == name) {
                return *it;
            }
        }
        ADD_FAILURE() << "no feature " << name;
        return CMappedFeat();
    }

    // Trees and iterators are built from this one handle, so a feature obtained through Feat is
    // recognised by a tree that was filled separately.
    CSeq_entry_Handle entry;
};

// An empty feature gives an empty string, so a top-level feature, which has no parent, is written
// as "" in the expected values.
std::string Name(const CMappedFeat& feat)
{
    return feat ? feat.GetOriginalFeature().GetComment() : std::string();
}

std::string Names(const std::vector<CMappedFeat>& feats)
{
    std::string text;
    for (const CMappedFeat& f : feats) {
        text += (text.empty() ? "" : " ") + Name(f);
    }
    return text;
}

// Some queries return a list and others a vector. Copying into a vector keeps the order and lets
// both use the same joining code.
std::string Names(const std::list<CMappedFeat>& feats)
{
    return Names(std::vector<CMappedFeat>(feats.begin(), feats.end()));
}

// A gene model on chr: operon op over genes gA (wide) and gB (tight);
// mRNA mA with product tr1 and coding region cA with product prot1 on
// the exons of mA; a protein on prot1; a gap inside the operon.
std::vector<std::string> GeneModel(void)
{
    // The nesting is chosen so that fit decides. Both genes hold the mRNA, but gB with 1751 bases
    // is tighter than gA with 1901. The coding region lies inside the exons of mA, starting at 250
    // in the first exon and ending at 800 in the second. The misc_feature at 160-170 is in both
    // genes but before the first exon, so it belongs to a gene and not to the mRNA.
    return {
        F(Imp("operon"), "op", Iv(0, 5000)),
        F(Gene("gA"), "gA", Iv(100, 2000)),
        F(Gene("gB"), "gB", Iv(150, 1900)),
        F(Imp("gap"), "gap", Iv(2100, 2200)),
        F(kMrna, "mA", Mix({Iv(200, 400), Iv(600, 900)}), "", "tr1"),
        F(kCds, "cA", Mix({Iv(250, 400), Iv(600, 800)}), "", "prot1"),
        F(kProt, "pA", "whole local str \"prot1\""),
        F(Imp("misc_feature"), "mf", Iv(160, 170)),
    };
}

struct SParentCase
{
    const char* what;
    std::vector<std::string> feats;
    // Only the features listed here are checked, so a case may contain others that are there just
    // to compete as parents.
    std::vector<std::pair<const char*, const char*>> parents;   ///< child, parent or ""
};

class FeatTreeParent : public ::testing::TestWithParam<SParentCase> {};

// The tree is built once per case and then asked about several children, so these answers come
// from a single placement of all the features. The case text and the child name go into the
// failure message.
TEST_P(FeatTreeParent, ByOverlap)
{
    const SParentCase& c = GetParam();
    STreeEntry e(c.feats);
    CFeatTree tree(e.entry);
    for (const auto& p : c.parents) {
        EXPECT_EQ(p.second, Name(tree.GetParent(e.Feat(p.first)))) << c.what << ": " << p.first;
    }
}

// Takes the first list by value and extends that copy, so a model can be enlarged for one test
// without changing it for others.
std::vector<std::string> Plus(std::vector<std::string> feats, const std::vector<std::string>& more)
{
    feats.insert(feats.end(), more.begin(), more.end());
    return feats;
}

// The cases with three coding-region qualifiers rank the evidence for an mRNA: a shared
// orig_protein_id comes before a shared transcript_id, and that before the closer fit. In the last
// of them T1 and T2 differ, so no qualifier is shared and the mRNA ending at 1400 wins over the
// one ending at 1500. Products link different sequences: a region on tr1 finds the mRNA whose
// product is tr1.
const std::vector<SParentCase> kParentCases = {
    {"gene model", GeneModel(),
     {{"op", ""}, {"gap", ""}, {"gA", "op"}, {"gB", "op"}, {"mA", "gB"}, {"cA", "mA"},
      {"pA", "cA"}, {"mf", "gB"}}},
    {"gene outside the operon is top-level",
     {F(Imp("operon"), "op", Iv(0, 500)), F(Gene("g"), "g", Iv(400, 900))},
     {{"g", ""}}},
    {"feature of no known kind", {F("region \"r\"", "r", Iv(10, 20)), F(Gene("g"), "g", Iv(0, 900))},
     {{"r", "g"}}},
    {"coding region without mRNA goes to its gene",
     {F(Gene("gC"), "gC", Iv(3000, 4000)), F(kCds, "cB", Iv(3100, 3500))},
     {{"cB", "gC"}}},
    {"coding region on the transcript goes to the mRNA of its product",
     {F(Gene("g"), "g", Iv(0, 2000)), F(kMrna, "mA", Mix({Iv(200, 400), Iv(600, 900)}), "", "tr1"),
      F(kCds, "cT", Iv(20, 200, "plus", "tr1"))},
     {{"cT", "mA"}}},
    {"coding region under a V_segment",
     {F(Gene("gD"), "gD", Iv(5900, 7000)), F(Imp("V_segment"), "vs", Iv(6000, 6500)),
      F(kCds, "cV", Iv(6000, 6500))},
     {{"vs", "gD"}, {"cV", "vs"}}},
    {"mRNA beats a V_segment of equal fit",
     {F(Imp("V_segment"), "vs", Iv(6000, 6500)), F(kMrna, "m", Iv(6000, 6500)),
      F(kCds, "c", Iv(6000, 6500))},
     {{"c", "m"}}},
    {"protein without a coding region of its product is top-level",
     {F(Gene("g"), "g", Iv(0, 900)), F(kProt, "p", "whole local str \"prot1\"")},
     {{"p", ""}}},
    {"peptide of the nucleotide goes to the coding region through its product",
     {F(kCds, "c", Iv(0, 899), "", "prot1"), F(Imp("mat_peptide"), "pep", Iv(0, 100, "plus", "prot1"))},
     {{"pep", "c"}}},
    {"peptide of the nucleotide goes to the protein that holds it",
     Plus(GeneModel(), {F(Imp("sig_peptide"), "sig", Iv(0, 20, "plus", "prot1"))}),
     {{"sig", "pA"}}},
    {"a transcript id shared beats a closer fit",
     {F(kMrna, "m1", Mix({Iv(1000, 1100), Iv(1200, 1500)}), Quals({{"transcript_id", "T1"}})),
      F(kMrna, "m2", Mix({Iv(1000, 1100), Iv(1200, 1400)})),
      F(kCds, "cQ", Mix({Iv(1050, 1100), Iv(1200, 1350)}), Quals({{"transcript_id", "T1"}}))},
     {{"cQ", "m1"}}},
    {"an original protein id beats a transcript id and a closer fit",
     {F(kMrna, "m1", Mix({Iv(1000, 1100), Iv(1200, 1400)}), Quals({{"transcript_id", "T1"}})),
      F(kMrna, "m2", Mix({Iv(1000, 1100), Iv(1200, 1500)}), Quals({{"orig_protein_id", "P"}})),
      F(kCds, "cQ", Mix({Iv(1050, 1100), Iv(1200, 1350)}),
        Quals({{"transcript_id", "T1"}, {"orig_protein_id", "P"}}))},
     {{"cQ", "m2"}}},
    {"without shared qualifiers the closer fit wins",
     {F(kMrna, "m1", Mix({Iv(1000, 1100), Iv(1200, 1500)}), Quals({{"transcript_id", "T1"}})),
      F(kMrna, "m2", Mix({Iv(1000, 1100), Iv(1200, 1400)}), Quals({{"orig_protein_id", "P"}})),
      F(kCds, "cQ", Mix({Iv(1050, 1100), Iv(1200, 1350)}), Quals({{"transcript_id", "T2"}}))},
     {{"cQ", "m2"}}},
    {"variation on the other strand of a gene",
     {F(Gene("gC"), "gC", Iv(3000, 4000)), F(Imp("variation"), "var", Iv(3100, 3110, "minus"))},
     {{"var", "gC"}}},
    {"trans-spliced feature on both strands",
     {F(Gene("gC"), "gC", Iv(3000, 4000)),
      F(Imp("misc_feature"), "ts", Mix({Iv(3200, 3300), Iv(3400, 3500, "minus")}),
        "except-text \"trans-splicing\""),
      F(Imp("misc_feature"), "both", Mix({Iv(3200, 3300), Iv(3400, 3500, "minus")}))},
     {{"ts", "gC"}, {"both", ""}}},
    {"gene reference names a wider gene",
     {F(Gene("gA"), "gA", Iv(100, 2000)), F(Gene("gB"), "gB", Iv(150, 1900)),
      F(kMrna, "mG", Iv(1000, 1500), "xref { { data gene { locus \"gA\" } } }"),
      F(kMrna, "mN", Iv(1000, 1500))},
     {{"mG", "gA"}, {"mN", "gB"}}},
};

// Turns each element of the table into a test of its own. The generated names carry an index and
// not the case text, which is why the test prints the description itself.
INSTANTIATE_TEST_SUITE_P(Cases, FeatTreeParent, ::testing::ValuesIn(kParentCases));

// Uses the positions of the variation case in the table, a minus-strand variation inside a
// plus-strand gene. There the default mode gives gC as parent; strict mode applies the strand rule
// to variations too and leaves it without one.
TEST(FeatTree, SNPStrictModeLeavesOppositeStrandVariationTopLevel)
{
    STreeEntry e({F(Gene("gC"), "gC", Iv(3000, 4000)),
                  F(Imp("variation"), "var", Iv(3100, 3110, "minus"))});
    CFeatTree tree(e.entry);
    // The mode is set before the first query, since that is when features are given their parents.
    tree.SetSNPStrandMode(CFeatTree::eSNPStrandMode_strict);
    EXPECT_EQ("", Name(tree.GetParent(e.Feat("var"))));
}

// The gene check compares the gene of the coding region with that of the mRNA. c2 at 450-650 fits
// g2, 400-700, best, but m1 at 100-900 reaches beyond g2 and belongs to g1. With same_gene the two
// disagree, so m1 is rejected and c2 goes directly to g2. With none the overlap is enough and c2
// goes under m1.
TEST(FeatTree, GeneCheckModeKeepsCodingRegionsWithTheirOwnGene)
{
    // m1 lies in g1 only; c2 lies in m1 and, more closely, in g2
    const struct {
        CFeatTree::EGeneCheckMode mode;
        const char* parent;
    } cases[] = {
        {CFeatTree::eGeneCheckMode_same_gene, "g2"},
        {CFeatTree::eGeneCheckMode_none, "m1"},
    };
    for (const auto& c : cases) {
        // Entry and tree are built again for each mode, so no placement made under the other mode
        // can influence the answer.
        STreeEntry e({F(Gene("g1"), "g1", Iv(0, 1000)), F(Gene("g2"), "g2", Iv(400, 700)),
                      F(kMrna, "m1", Iv(100, 900)), F(kCds, "c2", Iv(450, 650))});
        CFeatTree tree(e.entry);
        tree.SetGeneCheckMode(c.mode);
        EXPECT_EQ(c.parent, Name(tree.GetParent(e.Feat("c2")))) << "mode " << c.mode;
        EXPECT_EQ("g1", Name(tree.GetParent(e.Feat("m1"))));
    }
}

// gR names cR by id; cR lies in gR and in the wider mRNA mR.
std::vector<std::string> RefEntry(void)
{
    // Two situations are combined. gR refers to cR without being referred to in return, while gS
    // and cS refer to each other. mR runs from 7900 to 9100, beyond both ends of gR, so it cannot
    // be placed inside that gene.
    return {F(Gene("gR"), "gR", Iv(8000, 9000), XrefIds({11}), "", 10),
            F(kCds, "cR", Iv(8100, 8500), "", "", 11),
            F(kMrna, "mR", Iv(7900, 9100), "", "", 12),
            F(Gene("gS"), "gS", Iv(6000, 7000), XrefIds({21}), "", 20),
            F(kCds, "cS", Iv(6100, 6500), XrefIds({20}), "", 21)};
}

struct SModeCase
{
    CFeatTree::EFeatIdMode mode;
    std::vector<std::pair<const char*, const char*>> parents;
};

// Each mode gets the same features, so differences come from how references are used. In mode all,
// gR refers to cR and is placed below it, although it is a gene. The mutual pair would form a loop
// that way, and the gene stays on top.
TEST(FeatTree, ReferencesByIdMode)
{
    const std::vector<SModeCase> cases = {
        // references ignored: cR fits mR; gS is top-level and cS goes to it
        {CFeatTree::eFeatIdMode_none, {{"gR", ""}, {"cR", "mR"}, {"gS", ""}, {"cS", "gS"}}},
        // a gene naming its coding region stays above it
        {CFeatTree::eFeatIdMode_ranked, {{"gR", ""}, {"cR", "mR"}, {"gS", ""}, {"cS", "gS"}}},
        // every reference decides unless the other names back higher
        {CFeatTree::eFeatIdMode_all, {{"gR", "cR"}, {"cR", "mR"}, {"gS", ""}, {"cS", "gS"}}},
    };
    for (const SModeCase& c : cases) {
        STreeEntry e(RefEntry());
        CFeatTree tree(e.entry);
        tree.SetFeatIdMode(c.mode);
        // The gene comparison is switched off so that cR may go under mR, which lies in no gene,
        // and the result depends on the id mode alone.
        tree.SetGeneCheckMode(CFeatTree::eGeneCheckMode_none);
        for (const auto& p : c.parents) {
            EXPECT_EQ(p.second, Name(tree.GetParent(e.Feat(p.first))))
                << "mode " << c.mode << ": " << p.first;
        }
    }
}

// The default id mode is used. By fit alone c would go to m2, which ends at 1400, and not to m1,
// which ends at 1500. The reference to id 1 overrides that.
TEST(FeatTree, RankedReferencePicksItsParentOverTheCloserFit)
{
    // c names the wider mRNA m1; the closer m2 loses
    STreeEntry e({F(kMrna, "m1", Mix({Iv(1000, 1100), Iv(1200, 1500)}), "", "", 1),
                  F(kMrna, "m2", Mix({Iv(1000, 1100), Iv(1200, 1400)}), "", "", 2),
                  F(kCds, "c", Mix({Iv(1050, 1100), Iv(1200, 1350)}), XrefIds({1}))});
    CFeatTree tree(e.entry);
    EXPECT_EQ("m1", Name(tree.GetParent(e.Feat("c"))));
    EXPECT_EQ("", Name(tree.GetParent(e.Feat("m1"))));
}

TEST(FeatTree, CycleOfReferencesFailsWithTheFeaturesOnTheDiagnosticStream)
{
    // Each feature refers to the next and the last one to the first: 1 to 2, 2 to 3, 3 to 1. The
    // locations 10-20, 30-40 and 50-60 do not touch, so the references are the sole link between
    // them.
    STreeEntry e({F(Imp("misc_feature"), "f1", Iv(10, 20), XrefIds({2}), "", 1),
                  F(Imp("misc_feature"), "f2", Iv(30, 40), XrefIds({3}), "", 2),
                  F(Imp("misc_feature"), "f3", Iv(50, 60), XrefIds({1}), "", 3)});
    CFeatTree tree(e.entry);
    // In this mode each reference can decide a parent, even between features of the same subtype,
    // and that allows the ring to form.
    tree.SetFeatIdMode(CFeatTree::eFeatIdMode_all);
    // Collects the messages posted while the query runs, so the report can be examined after the
    // exception has been caught.
    vorn_test::CDiagCapture capture(eDiag_Error);
    ::testing::internal::CaptureStdout();
    try {
        tree.GetParent(e.Feat("f1"));
        // Reached only if GetParent returns normally. Without it a missing exception would pass
        // through the catch unnoticed.
        ADD_FAILURE() << "no cycle reported";
    }
    catch (const CObjMgrException& ex) {
        EXPECT_EQ(CObjMgrException::eFindConflict, ex.GetErrCode());
        EXPECT_EQ("CFeatTree: cycle in xrefs to parent feature", ex.GetMsg());
    }
    // The report must not go to standard output. This call also ends the capture that was started
    // before the query.
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    const auto posts = capture.Posts();
    // The text of the first message is read below, so the test stops here if the number of
    // messages is wrong.
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(1210, posts[0].err_code);
    const std::string& text = posts[0].text;
    EXPECT_EQ(0u, text.find("CFeatTree: cycle in xrefs to parent feature")) << text;
    // the node met twice and its parent, in full
    EXPECT_NE(std::string::npos, text.find("Seq-feat ::=")) << text;
    EXPECT_NE(std::string::npos, text.find("comment \"f1\"")) << text;
    EXPECT_NE(std::string::npos, text.find("comment \"f2\"")) << text;

    // every later parent query fails the same way rather than walking the ring
    for (const char* name : {"f1", "f2", "f3"}) {
        // A failed pass must not leave a half-built tree that later queries accept or walk
        // forever. Each feature of the ring is tried, this time through the overload that looks
        // for an ancestor of a given subtype.
        EXPECT_THROW(tree.GetParent(e.Feat(name), CSeqFeatData::eSubtype_gene), CObjMgrException)
            << name;
    }
}

TEST(FeatTree, AddingFailsAndQueriesOfUnknownFeatures)
{
    STreeEntry e(GeneModel());
    // This tree starts empty, so the test controls exactly which features it knows. After the
    // refused empty feature it holds gA alone.
    CFeatTree tree;
    try {
        tree.AddFeature(CMappedFeat());
        ADD_FAILURE() << "empty feature added";
    }
    catch (const CObjMgrException& ex) {
        EXPECT_EQ(CObjMgrException::eInvalidHandle, ex.GetErrCode());
        EXPECT_EQ("CFeatTree: feature is null", ex.GetMsg());
    }
    tree.AddFeature(e.Feat("gA"));
    // mA is a valid feature of the same entry but was never added to the tree, so a query about it
    // fails because the tree does not know it and not because the handle is bad.
    const CMappedFeat stranger = e.Feat("mA");
    // Runs one query and checks the error code and the message, with the name of the query in the
    // output. Passing the call as a function object lets four methods with different return types
    // share the check.
    auto expect_not_found = [&](const std::function<void()>& query, const char* what) {
        try {
            query();
            ADD_FAILURE() << what << " answered";
        }
        catch (const CObjMgrException& ex) {
            EXPECT_EQ(CObjMgrException::eFindFailed, ex.GetErrCode()) << what;
            EXPECT_EQ("CFeatTree: feature not found", ex.GetMsg()) << what;
        }
    };
    expect_not_found([&] { tree.GetMappedFeat(stranger); }, "GetMappedFeat");
    expect_not_found([&] { tree.GetParent(stranger); }, "GetParent");
    expect_not_found([&] { tree.GetChildren(stranger); }, "GetChildren");
    expect_not_found([&] { tree.GetBestGene(stranger, CFeatTree::eBestGene_AssignedOnly); },
                     "GetBestGene");
    // The counterpart to the failures above. Feat iterates again and returns a new handle, so the
    // tree has to recognise the feature itself and not the handle object.
    EXPECT_EQ("gA", Name(tree.GetMappedFeat(e.Feat("gA"))));
}

TEST(FeatTree, ChildrenInLinkOrderAndTopLevelForAnEmptyFeature)
{
    // An empty feature stands for the root, so its children are those without a parent. In the
    // table gap comes after the genes, yet it is listed beside op, since the genes have moved
    // below the operon.
    STreeEntry e(GeneModel());
    CFeatTree tree(e.entry);
    EXPECT_EQ("op gap", Names(tree.GetChildren(CMappedFeat())));
    EXPECT_EQ("gA gB", Names(tree.GetChildren(e.Feat("op"))));
    EXPECT_EQ("mA mf", Names(tree.GetChildren(e.Feat("gB"))));
    // The vector starts with op in it, and the result has to be pA alone, so GetChildrenTo
    // replaces the contents and does not append to them.
    std::vector<CMappedFeat> out = {e.Feat("op")};
    tree.GetChildrenTo(e.Feat("cA"), out);
    EXPECT_EQ("pA", Names(out));
}

TEST(FeatTree, AddingTwiceChangesNothing)
{
    STreeEntry e(GeneModel());
    CFeatTree tree(e.entry);
    // This query also makes the tree place its features, so the additions below meet a finished
    // tree and not just a list of features still waiting.
    const std::string before = Names(tree.GetChildren(e.Feat("gB")));
    // Adds the complete entry a second time and then one feature a third time. A duplicate node
    // would show up as a repeated name among the children of gB or at the top level.
    tree.AddFeatures(CFeat_CI(e.entry));
    tree.AddFeature(e.Feat("mA"));
    EXPECT_EQ(before, Names(tree.GetChildren(e.Feat("gB"))));
    EXPECT_EQ("op gap", Names(tree.GetChildren(CMappedFeat())));
}

// Placement is done at a query and covers what has been added since the last one. cA is placed
// under gA while mA is still unknown and keeps that parent, although a tree filled in one go puts
// it under mA. The later mA is placed normally and chooses gB. Code that wants the best parents
// has to add everything before the first query.
TEST(FeatTree, LaterFeaturesArePlacedAtTheNextQueryAndEarlierOnesStay)
{
    STreeEntry e(GeneModel());
    CFeatTree tree;
    tree.AddFeature(e.Feat("cA"));
    tree.AddFeature(e.Feat("gA"));
    EXPECT_EQ("gA", Name(tree.GetParent(e.Feat("cA"))));
    tree.AddFeature(e.Feat("mA"));
    tree.AddFeature(e.Feat("gB"));
    EXPECT_EQ("gA", Name(tree.GetParent(e.Feat("cA"))));
    EXPECT_EQ("gB", Name(tree.GetParent(e.Feat("mA"))));
    EXPECT_EQ("", Name(tree.GetParent(e.Feat("gA"))));
}

TEST(FeatTree, CopyHasTheSameFeaturesSettingsAndAnswers)
{
    STreeEntry e({F(Gene("gC"), "gC", Iv(3000, 4000)),
                  F(Imp("variation"), "var", Iv(3100, 3110, "minus")),
                  F(kCds, "cB", Iv(3100, 3500))});
    CFeatTree tree(e.entry);
    tree.SetSNPStrandMode(CFeatTree::eSNPStrandMode_strict);
    // Asked before copying, so the copies are taken from a tree that already has parents assigned
    // and not just from a list of features.
    EXPECT_EQ("gC", Name(tree.GetParent(e.Feat("cB"))));
    CFeatTree copy(tree);
    CFeatTree assigned;
    assigned = tree;
    // Assigning the tree to itself through a reference must leave its features and settings as
    // they were.
    CFeatTree& same = assigned;
    assigned = same;
    for (CFeatTree* t : {&copy, &assigned}) {
        // This answer depends on the strict strand mode. With the default mode var would be placed
        // under gC, so the check shows that the setting was copied too.
        EXPECT_EQ("", Name(t->GetParent(e.Feat("var"))));
        EXPECT_EQ("gC", Name(t->GetParent(e.Feat("cB"))));
        EXPECT_EQ("gC var", Names(t->GetChildren(CMappedFeat())));
    }
}

// The gene is reached by climbing through the ancestors: from pA to cA, then mA, then gB. It is gB
// and not the wider gA because mA was placed in the tighter gene. op and gap lie below no gene and
// give an empty answer.
TEST(FeatTree, BestGeneByType)
{
    // cG names gene gX, which does not contain it, and goes under it
    STreeEntry e(Plus(GeneModel(),
                      {F(Gene("gX"), "gX", Iv(7000, 7100)),
                       F(kCds, "cG", Iv(1000, 1100), "xref { { data gene { locus \"gX\" } } }")}));
    CFeatTree tree(e.entry);
    struct {
        const char* feat;
        CFeatTree::EBestGeneType type;
        const char* gene;
    } const cases[] = {
        {"cA", CFeatTree::eBestGene_TreeParent, "gB"},
        {"pA", CFeatTree::eBestGene_TreeParent, "gB"},
        {"cA", CFeatTree::eBestGene_AssignedOnly, "gB"},
        {"cG", CFeatTree::eBestGene_TreeParent, "gX"},
        {"op", CFeatTree::eBestGene_TreeThenAssigned, ""},
        {"gap", CFeatTree::eBestGene_AssignedOnly, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.gene, Name(tree.GetBestGene(e.Feat(c.feat), c.type)))
            << c.feat << " type " << c.type;
    }
}

TEST(FeatTree, SegmentedSequenceFeaturesMappedToTheMaster)
{
    STreeEntry e({F(Gene("g"), "g", Iv(100, 900)), F(kMrna, "m", Iv(200, 800)),
                  F(kCds, "c", Iv(300, 700))});
    // The master joins tr1 0-499, which fills its first 500 bases, and then chr 0-999. A position
    // on chr is therefore moved up by 500, and the coding region that starts at 300 is expected at
    // 800.
    e.scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"seg\" }, inst { repr seg, mol dna, length 1500, "
        "ext seg { int { from 0, to 499, id local str \"tr1\" }, "
        "int { from 0, to 999, id local str \"chr\" } } } }"));
    CBioseq_Handle seg = e.scope->GetBioseqHandle(*SeqId("lcl|seg"));
    SAnnotSelector sel;
    // The features are annotated on chr and not on the master, so the search has to go down into
    // the segments to find them.
    sel.SetResolveMethod(SAnnotSelector::eSegmentSearch_All);
    CFeatTree tree{CFeat_CI(seg, sel)};
    // Taken from the iterator over the master, because Feat would return the feature with its own
    // location on chr. The tree was filled with mapped features and has to be asked with one.
    CMappedFeat c;
    for (CFeat_CI it(seg, sel); it; ++it) {
        if (Name(*it) == "c") {
            c = *it;
            EXPECT_EQ(800u, it->GetRange().GetFrom());
        }
    }
    ASSERT_TRUE(c);
    EXPECT_EQ("m", Name(tree.GetParent(c)));
    // With a subtype or a type given, GetParent looks further up than the direct parent: the
    // parent of c is m, and the gene is found above that.
    EXPECT_EQ("g", Name(tree.GetParent(c, CSeqFeatData::eSubtype_gene)));
    EXPECT_EQ("g", Name(tree.GetParent(c, CSeqFeatData::e_Gene)));
}

TEST(FeatTree, SeparateTreesOnSeveralThreads)
{
    STreeEntry e(GeneModel());
    // The threads count wrong answers here and the main thread makes the single check, after all
    // of them have finished.
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                // Each round builds its own tree, 80 in all over four threads. The entry and its
                // scope are what the threads share.
                CFeatTree tree(e.entry);
                if (Name(tree.GetParent(e.Feat("cA"))) != "mA" ||
                    Name(tree.GetBestGene(e.Feat("pA"))) != "gB") {
                    ++wrong;
                }
            }
        });
    }
    // The threads hold references to e and wrong, so they have to be joined before either goes out
    // of scope or the counter is read.
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(0, wrong.load());
}

// ---- questions answered from a tree ----

TEST(FeatTreeQueries, FeaturesOfTheWrongKindAreRefused)
{
    STreeEntry e(GeneModel());
    const CMappedFeat mrna = e.Feat("mA"), cds = e.Feat("cA"), none;
    std::list<CMappedFeat> list;
    struct {
        // Each call hands over a feature of a wrong kind or an empty one, and the exact message is
        // compared, since it names both the function and the argument that was refused.
        std::function<void()> call;
        const char* message;
    } const cases[] = {
        {[&] { feature::GetBestMrnaForCds(mrna); }, "GetBestMrnaForCds: cds_feat is not a cdregion"},
        {[&] { feature::GetBestCdsForMrna(cds); }, "GetBestCdsForMrna: mrna_feat is not a mRNA"},
        {[&] { feature::GetMrnasForGene(cds, list); }, "GetMrnasForGene: gene_feat is not a gene"},
        {[&] { feature::GetCdssForGene(mrna, list); }, "GetCdssForGene: gene_feat is not a gene"},
        {[&] { feature::GetBestGeneForMrna(cds); }, "GetBestGeneForMrna: mrna_feat is not a mRNA"},
        {[&] { feature::GetBestGeneForCds(mrna); }, "GetBestGeneForCds: cds_feat is not a cdregion"},
        {[&] { feature::GetBestGeneForFeat(none); }, "GetBestGeneForFeat: feat is null"},
        {[&] { feature::GetBestParentForFeat(none, CSeqFeatData::eSubtype_gene); },
         "GetBestParentForFeat: feat is null"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message << ": accepted";
        }
        catch (const CObjmgrUtilException& ex) {
            EXPECT_EQ(CObjmgrUtilException::eBadFeature, ex.GetErrCode()) << c.message;
            EXPECT_EQ(c.message, ex.GetMsg());
        }
    }
    // Two of the refused calls were given this list, and neither may have put anything into it
    // before failing.
    EXPECT_TRUE(list.empty());
}

TEST(FeatTreeQueries, SameAnswersWithAndWithoutATree)
{
    STreeEntry e(GeneModel());
    CFeatTree full(e.entry);
    struct {
        const char* what;
        // The question takes the tree as an argument, so one row can be asked with a null pointer,
        // where the function has to search for itself, and then with the complete tree.
        std::function<CMappedFeat(CFeatTree*)> ask;
        const char* answer;
    } const cases[] = {
        {"mRNA of cA", [&](CFeatTree* t) { return feature::GetBestMrnaForCds(e.Feat("cA"), t); },
         "mA"},
        {"cds of mA", [&](CFeatTree* t) { return feature::GetBestCdsForMrna(e.Feat("mA"), t); },
         "cA"},
        {"gene of mA", [&](CFeatTree* t) { return feature::GetBestGeneForMrna(e.Feat("mA"), t); },
         "gB"},
        {"gene of cA", [&](CFeatTree* t) { return feature::GetBestGeneForCds(e.Feat("cA"), t); },
         "gB"},
        {"gene of mf", [&](CFeatTree* t) { return feature::GetBestGeneForFeat(e.Feat("mf"), t); },
         "gB"},
        {"operon of gA",
         [&](CFeatTree* t) {
             return feature::GetBestParentForFeat(e.Feat("gA"), CSeqFeatData::eSubtype_operon, t);
         },
         "op"},
        {"gene of cA as parent",
         [&](CFeatTree* t) {
             return feature::GetBestParentForFeat(e.Feat("cA"), CSeqFeatData::eSubtype_gene, t);
         },
         "gB"},
        {"mRNA of cA as overlap",
         [&](CFeatTree* t) {
             return feature::GetBestOverlappingFeat(e.Feat("cA"), CSeqFeatData::eSubtype_mRNA,
                                                    sequence::eOverlapAnyPair, t);
         },
         "mA"},
        {"gene of mA as overlap",
         [&](CFeatTree* t) {
             return feature::GetBestOverlappingFeat(e.Feat("mA"), CSeqFeatData::eSubtype_gene,
                                                    sequence::eOverlapAnyPair, t);
         },
         "gB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer, Name(c.ask(nullptr))) << c.what << " without a tree";
        EXPECT_EQ(c.answer, Name(c.ask(&full))) << c.what << " from the tree";
    }
    // the product search needs the tree: the region lies elsewhere than its protein
    EXPECT_EQ("cA", Name(feature::GetBestOverlappingFeat(e.Feat("pA"), CSeqFeatData::eSubtype_cdregion,
                                                         sequence::eOverlapAnyPair, &full)));
}

TEST(FeatTreeQueries, BaseSelectorKindsGiveWayToTheSubtypesSought)
{
    STreeEntry e(GeneModel());
    // the base asks for import features: the operon and misc_feature stay out
    SAnnotSelector imports(CSeqFeatData::e_Imp);
    imports.SetResolveMethod(SAnnotSelector::eSegmentSearch_All);
    CFeatTree tree;
    // Adds what is needed to find the gene of cA, not the complete entry. The tree then holds the
    // coding region, its mRNA and the two genes.
    tree.AddGenesForCds(e.Feat("cA"), &imports);
    EXPECT_EQ("gB", Name(tree.GetBestGene(e.Feat("cA"))));
    EXPECT_EQ("mA", Name(tree.GetParent(e.Feat("cA"))));
    // The operon was not added, so the two genes are at the top level here. In a tree of the whole
    // entry they are below op.
    EXPECT_EQ("gA gB", Names(tree.GetChildren(CMappedFeat())));
    EXPECT_EQ("gB", Name(feature::GetBestGeneForCds(e.Feat("cA"), nullptr, &imports)));
}

// gD holds a coding region of its own, an mRNA with its coding region,
// and a V_segment with a coding region.
std::vector<std::string> SegmentGene(void)
{
    // The locations do not overlap except where one feature is meant to hold another. cV covers
    // exactly the range of vs, 6000-6500, so its parent is the segment and not the gene, and it
    // touches no mRNA.
    return {F(Gene("gD"), "gD", Iv(5900, 7000)), F(kCds, "cOwn", Iv(5910, 5950)),
            F(kMrna, "mD", Iv(6600, 6900)), F(kCds, "cD", Iv(6650, 6850)),
            F(Imp("V_segment"), "vs", Iv(6000, 6500)), F(kCds, "cV", Iv(6000, 6500))};
}

TEST(FeatTreeQueries, TranscriptsAndCodingRegionsOfAGene)
{
    STreeEntry e(SegmentGene());
    CFeatTree tree(e.entry);
    // The same expectations apply to a tree and to a null pointer, so order and membership have to
    // agree between the two ways of searching.
    for (CFeatTree* t : {&tree, static_cast<CFeatTree*>(nullptr)}) {
        // The list starts with an unrelated feature that must still be first afterwards, which
        // shows that results are appended. cV is missing from them because it hangs below the
        // V_segment, while cD is reached through its mRNA.
        std::list<CMappedFeat> cdss = {e.Feat("vs")};
        feature::GetCdssForGene(e.Feat("gD"), cdss, t);
        EXPECT_EQ("vs cOwn cD", Names(cdss)) << (t ? "tree" : "no tree");
        std::list<CMappedFeat> mrnas = {e.Feat("cD")};
        feature::GetMrnasForGene(e.Feat("gD"), mrnas, t);
        EXPECT_EQ("cD mD", Names(mrnas));
        EXPECT_EQ("", Name(feature::GetBestMrnaForCds(e.Feat("cV"), t)));
        EXPECT_EQ("cD", Name(feature::GetBestCdsForMrna(e.Feat("mD"), t)));
    }
    std::vector<CMappedFeat> below;
    // Unlike GetCdssForGene, this goes through every level below the gene, so cV is included
    // although a V_segment stands between it and gD.
    EXPECT_TRUE(feature::sFeatureGetChildrenOfSubtypeFaster(e.Feat("gD"),
                                                             CSeqFeatData::eSubtype_cdregion,
                                                             below, tree));
    EXPECT_EQ("cOwn cD cV", Names(below));
    // Emptied so that the next check sees the results of the second function alone.
    below.clear();
    EXPECT_TRUE(feature::sFeatureGetChildrenOfSubtype(e.Feat("gD"),
                                                       CSeqFeatData::eSubtype_cdregion, below));
    EXPECT_EQ("cOwn cD cV", Names(below));
    EXPECT_THROW(feature::sFeatureGetChildrenOfSubtype(CMappedFeat(),
                                                        CSeqFeatData::eSubtype_cdregion, below),
                 CObjMgrException);
}

// Without a tree the search goes purely by location and does not leave out the feature that asks,
// so gB is its own best match. A caller who wants a different feature has to check for this. When
// the roles are turned round, gA with 1901 bases covers more of the operon than gB with 1751.
TEST(FeatTreeQueries, GeneralOverlapSearchCanFindTheFeatureItself)
{
    STreeEntry e(GeneModel());
    EXPECT_EQ("gB", Name(feature::GetBestOverlappingFeat(
                        e.Feat("gB"), CSeqFeatData::eSubtype_gene, sequence::eOverlapSecondWithin)));
    // of the genes inside the operon, the one covering most of it
    EXPECT_EQ("gA", Name(feature::GetBestOverlappingFeat(
                        e.Feat("op"), CSeqFeatData::eSubtype_gene, sequence::eOverlapFirstWithin)));
    EXPECT_EQ("", Name(feature::GetBestOverlappingFeat(
                      e.Feat("op"), CSeqFeatData::eSubtype_tRNA, sequence::eOverlapAnyPair)));
}

TEST(FeatTreeQueries, ParentWithoutATree)
{
    // The two added coding regions lie away from the features they refer to: cG at 1000-1100 names
    // a gene at 7000-7100, and cI at 4000-4100 refers to an mRNA that ends at 3500. By overlap cG
    // would get a gene of the model, so its answer shows that the reference is looked at first.
    STreeEntry e(Plus(GeneModel(),
                      {F(Gene("gX"), "gX", Iv(7000, 7100)),
                       F(kCds, "cG", Iv(1000, 1100), "xref { { data gene { locus \"gX\" } } }"),
                       F(kMrna, "mI", Iv(3000, 3500), "", "", 7),
                       F(kCds, "cI", Iv(4000, 4100), XrefIds({7}))}));
    const struct {
        const char* feat;
        const char* parent;
    } cases[] = {
        {"cA", "mA"}, {"mA", "gB"}, {"mf", "gB"}, {"gA", "op"}, {"op", ""}, {"pA", "cA"},
        {"cG", "gX"},   // gene reference before overlap
        {"cI", "mI"},   // feature id, though the mRNA does not hold it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.parent, Name(feature::GetParentFeature(e.Feat(c.feat)))) << c.feat;
    }
}

struct SBiotypeCase
{
    const char* what;
    // Marks the gene itself as pseudo. That is independent of the same mark on a child, and the
    // cases combine the two.
    bool gene_pseudo;
    std::vector<std::string> children;
    const char* biotype;
};

// The answer comes from the children of the gene. One coding region that is not pseudo is enough
// for protein_coding, unless the gene itself is marked pseudo. RNAs give their own kind if they
// agree; a tRNA next to an rRNA gives "other". The pseudo form of the name is used when the gene
// is pseudo or both of its tRNAs are.
TEST(FeatTreeQueries, GeneBiotype)
{
    const std::string pseudo = "pseudo TRUE";
    const std::string rearranged = "except-text \"rearrangement required for product\"";
    const char trna[] = "rna { type tRNA }";
    const std::vector<SBiotypeCase> cases = {
        {"coding", false, {F(kCds, "c", Iv(100, 400))}, "protein_coding"},
        {"coding among pseudo", false,
         {F(kCds, "c1", Iv(100, 400), pseudo), F(kCds, "c2", Iv(500, 800))}, "protein_coding"},
        {"pseudo coding only", false, {F(kCds, "c", Iv(100, 400), pseudo)}, "pseudogene"},
        {"rearranged", false, {F(kCds, "c", Iv(100, 400), rearranged)}, "segment"},
        {"rearranged pseudo", false, {F(kCds, "c", Iv(100, 400), pseudo + ", " + rearranged)},
         "segment_pseudogene"},
        {"coding in a pseudo gene", true, {F(kCds, "c", Iv(100, 400))}, "pseudogene"},
        {"pseudo without children", true, {}, "pseudogene"},
        {"nothing below", false, {}, "other"},
        {"tRNA", false, {F(trna, "t", Iv(100, 170))}, "tRNA"},
        {"pseudo tRNAs", false,
         {F(trna, "t1", Iv(100, 170), pseudo), F(trna, "t2", Iv(200, 270), pseudo)},
         "tRNA_pseudogene"},
        {"tRNA in a pseudo gene", true, {F(trna, "t", Iv(100, 170))}, "tRNA_pseudogene"},
        {"pseudo misc_RNA", false, {F("rna { type miscRNA }", "r", Iv(100, 170), pseudo)},
         "transcribed_pseudogene"},
        {"misc_RNA", false, {F("rna { type miscRNA }", "r", Iv(100, 170))}, "misc_RNA"},
        {"ncRNA of a class", false,
         {F("rna { type ncRNA, ext gen { class \"lncRNA\" } }", "n", Iv(100, 900))}, "lncRNA"},
        {"ncRNA of class other", false,
         {F("rna { type ncRNA, ext gen { class \"other\" } }", "n", Iv(100, 900))}, "ncRNA"},
        {"ncRNA without a class", false, {F("rna { type ncRNA }", "n", Iv(100, 900))}, "ncRNA"},
        {"mixed RNAs", false,
         {F(trna, "t", Iv(100, 170)), F("rna { type rRNA }", "r", Iv(300, 900))}, "other"},
        {"V_segment", false, {F(Imp("V_segment"), "v", Iv(100, 900))}, "V_segment"},
    };
    for (const SBiotypeCase& c : cases) {
        std::vector<std::string> feats = c.children;
        // The gene is added to the children here and covers 0-2000, wide enough to hold every
        // child in the table, so a case needs to describe just what lies below it.
        feats.push_back(F(Gene("g"), "g", Iv(0, 2000), c.gene_pseudo ? pseudo : ""));
        STreeEntry e(feats);
        CFeatTree tree(e.entry);
        // Both strings start with a word that is no expected biotype, so a function that returned
        // true without writing its result would be caught.
        std::string faster = "unset", plain = "unset";
        EXPECT_TRUE(feature::GetFeatureGeneBiotypeFaster(tree, e.Feat("g"), faster)) << c.what;
        // The plain form gets an empty tree and has to find the children by itself. It must also
        // leave this tree empty, which is checked at the end of the loop.
        CFeatTree untouched;
        EXPECT_TRUE(feature::GetFeatureGeneBiotype(untouched, e.Feat("g"), plain)) << c.what;
        EXPECT_EQ(c.biotype, faster) << c.what;
        EXPECT_EQ(c.biotype, plain) << c.what;
        EXPECT_TRUE(untouched.GetChildren(CMappedFeat()).empty()) << c.what;
    }
    STreeEntry e(GeneModel());
    CFeatTree tree(e.entry);
    std::string biotype = "kept";
    // An mRNA is not a gene, so the function answers false and must leave the string as the caller
    // set it.
    EXPECT_FALSE(feature::GetFeatureGeneBiotypeFaster(tree, e.Feat("mA"), biotype));
    EXPECT_EQ("kept", biotype);
}

} // namespace
