// Assembly descriptions turned into entries: the shape of the set tree,
// the ids every Bioseq carries, components that are only another name,
// repeated sequences, and which sequences count as top-level.

#include "loc_text.hpp"

#include <objmgr/gc_assembly_parser.hpp>
#include <objects/genomecoll/GC_Assembly.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using loc_text::Read;

namespace {

// Parses assembly descriptions written as ASN.1 text and checks the entry tree the parser makes of
// them. The string helpers build sequences and units that can be nested, and the parsed assembly
// goes to a parser together with its flags. The resulting tree is then flattened to a short
// string, searched for one Bioseq, or asked for its top-level ids. Ids are sorted before
// comparison, while the order of entries inside a set is part of what is checked.
std::string Stats(int length)
{
    return "stats { all-scaf { { stats-category total-length, value " +
           std::to_string(length) + " } }, ordered-scaf { }, unordered-scaf { } }";
}

/// A GC-Sequence with a local id and the given other members.
std::string Seq(const std::string& id, const std::string& rest = "")
{
    // The other members come without a leading comma; it is added here only when there are any,
    // because a trailing comma would not parse.
    return "{ seq-id local str \"" + id + "\"" + (rest.empty() ? "" : ", " + rest) + " }";
}

// Returns a bare unit without a type header, so that it can stand alone through Assembly() or be
// nested in an assembly-set. Both arguments are complete members including their names, such as
// "mols { ... }", and desc is written before the rest.
std::string Unit(const std::string& rest, const std::string& desc = "desc { }")
{
    return "unit { id { }, class haploid-unit, " + desc + (rest.empty() ? "" : ", " + rest) +
           " }";
}

CRef<CGC_Assembly> Assembly(const std::string& text)
{
    return Read<CGC_Assembly>("GC-Assembly ::= " + text);
}

/// The set tree as text: "[level ...]" for a set, the ids "a|b" for a Bioseq.
std::string Shape(const CSeq_entry& entry)
{
    // A Bioseq ends the recursion. Its ids are sorted so that the text does not depend on the
    // order in which the parser stored them.
    if (entry.IsSeq()) {
        std::vector<std::string> ids;
        for (const auto& id : entry.GetSeq().GetId()) {
            ids.push_back(loc_text::IdText(*id));
        }
        std::sort(ids.begin(), ids.end());
        std::string ret;
        for (const auto& id : ids) {
            ret += (ret.empty() ? "" : "|") + id;
        }
        return ret;
    }
    const CBioseq_set& set = entry.GetSet();
    // Children are written in stored order, each after a space. A set without children is just its
    // level, as "[3]", which is how an emptied set becomes visible.
    std::string ret = "[" + std::to_string(set.GetLevel());
    for (const auto& sub : set.GetSeq_set()) {
        ret += " " + Shape(*sub);
    }
    return ret + "]";
}

// Sorted, so tests do not depend on the order of the parser's container. Duplicates are not
// removed, so an id reported twice would make a comparison fail.
std::vector<std::string> TopIds(const CGC_Assembly_Parser& parser)
{
    std::vector<std::string> ret;
    for (const auto& id : parser.GetTopSequences()) {
        ret.push_back(loc_text::IdText(*id.GetSeqId()));
    }
    std::sort(ret.begin(), ret.end());
    return ret;
}

// Depth-first search for the first Bioseq carrying the id, compared in the text form of IdText.
// The pointer refers into the entry and is usable only as long as the tree lives. The result is 0
// when nothing matches.
const CBioseq* FindSeq(const CSeq_entry& entry, const std::string& id)
{
    if (entry.IsSeq()) {
        for (const auto& i : entry.GetSeq().GetId()) {
            if (loc_text::IdText(*i) == id) {
                return &entry.GetSeq();
            }
        }
        // Zero here only ends this branch; the loop of the calling level goes on with the next
        // child.
        return 0;
    }
    for (const auto& sub : entry.GetSet().GetSeq_set()) {
        if (const CBioseq* seq = FindSeq(*sub, id)) {
            return seq;
        }
    }
    return 0;
}

} // namespace

TEST(GCAssemblyParser, SetTreeFollowsTheAssembly)
{
    CRef<CGC_Assembly> assembly = Assembly(
        "assembly-set { id { }, set-type full-assembly, class full-assembly, "
        "desc { descr { title \"top\" } }, primary-assembly " +
        Unit("mols { "
             "{ sequence single " + Seq("chr1") + " }, "
             "{ sequence set { " + Seq("chr2") + ", " + Seq("chr3") + " } } }, "
             "other-sequences { { state unplaced, seqs { " + Seq("u1") + ", " + Seq("u2") +
             " } } }", "desc { descr { title \"unit\" } }") +
        " }");
    CGC_Assembly_Parser parser(*assembly, 0);
    const CSeq_entry& top = parser.GetTSE();
    // Level 1 is the assembly-set, level 2 holds what the unit contains, and level 3 has one set
    // per replicon and one for the unplaced group. A single sequence gets its own set just like a
    // group does.
    EXPECT_EQ("[1 [2 [3 chr1] [3 chr2 chr3] [3 u1 u2]]]", Shape(top));
    EXPECT_EQ(CBioseq_set::eClass_segset, top.GetSet().GetClass());
    ASSERT_TRUE(top.GetSet().IsSetDescr());
    EXPECT_EQ("top", top.GetSet().GetDescr().Get().front()->GetTitle());
    // The primary assembly is the first child, and its descriptor must stay on its own set and not
    // move up to the top one.
    const CSeq_entry& unit = *top.GetSet().GetSeq_set().front();
    EXPECT_EQ("unit", unit.GetSet().GetDescr().Get().front()->GetTitle());
    // Unplaced sequences count as top-level next to the chromosomes.
    EXPECT_EQ((std::vector<std::string>{ "chr1", "chr2", "chr3", "u1", "u2" }), TopIds(parser));
    // Without descriptors copied, the sets carry none.
    CGC_Assembly_Parser bare(*assembly, CGC_Assembly_Parser::fGC_NoDescr);
    EXPECT_FALSE(bare.GetTSE().GetSet().IsSetDescr());
}

TEST(GCAssemblyParser, SynonymsByFlags)
{
    CRef<CGC_Assembly> assembly = Assembly(Unit(
        "mols { { sequence single " +
        Seq("c", "seq-id-synonyms { velbrin { public general { db \"V\", tag str \"c.1\" }, "
                 "gi gi 77, similarity identical }, private local str \"priv\", "
                 "external { external \"x\", id general { db \"X\", tag str \"ext\" } } }") +
        " } }"));
    // The bar separates ids and also occurs inside them: the first row is c, gi|77, gnl|V|c.1,
    // gnl|X|ext and priv. fGC_NoLocalIds drops the private synonym "priv" but keeps "c", which is
    // local too but is the sequence's own id. fGC_NoExternalIds drops only gnl|X|ext.
    struct { int flags; const char* ids; } cases[] = {
        { 0, "c|gi|77|gnl|V|c.1|gnl|X|ext|priv" },
        { CGC_Assembly_Parser::fGC_NoLocalIds, "c|gi|77|gnl|V|c.1|gnl|X|ext" },
        { CGC_Assembly_Parser::fGC_NoExternalIds, "c|gi|77|gnl|V|c.1|priv" },
    };
    for (const auto& c : cases) {
        CGC_Assembly_Parser parser(*assembly, c.flags);
        // A lone unit is the top set itself, so its first child is the replicon's set, and that
        // set's first child is the Bioseq.
        const CSeq_entry& replicon = *parser.GetTSE().GetSet().GetSeq_set().front();
        EXPECT_EQ(c.ids, Shape(*replicon.GetSet().GetSeq_set().front())) << c.flags;
    }
}

TEST(GCAssemblyParser, InstanceOfEachSequence)
{
    // "known" has a length and no structure, "built" a structure and no length, so each takes
    // another way to its instance.
    CRef<CGC_Assembly> assembly = Assembly(Unit(
        "mols { { sequence set { " +
        Seq("known", Stats(500)) + ", " +
        Seq("built", "structure { loc int { from 0, to 9, id local str \"p1\" }, "
                     "loc int { from 0, to 9, id local str \"p2\" } }") +
        " } } }"));
    CGC_Assembly_Parser parser(*assembly, 0);
    const CBioseq* known = FindSeq(parser.GetTSE(), "known");
    ASSERT_NE(nullptr, known);
    // The length is the total-length value of the stats, and without a structure the sequence is
    // virtual.
    EXPECT_EQ(500u, known->GetInst().GetLength());
    EXPECT_EQ(CSeq_inst::eRepr_virtual, known->GetInst().GetRepr());
    EXPECT_EQ(CSeq_inst::eMol_na, known->GetInst().GetMol());
    const CBioseq* built = FindSeq(parser.GetTSE(), "built");
    ASSERT_NE(nullptr, built);
    // The two pieces add up to 20, but no length is filled in from them; it stays unset when the
    // stats give none.
    EXPECT_FALSE(built->GetInst().IsSetLength());
    EXPECT_EQ(CSeq_inst::eRepr_delta, built->GetInst().GetRepr());
    // Each loc of the structure becomes one element of the delta.
    EXPECT_EQ(2u, built->GetInst().GetExt().GetDelta().Get().size());
}

TEST(GCAssemblyParser, ComponentUnderAnotherName)
{
    // The scaffold is one whole component that it also names as a synonym.
    CRef<CGC_Assembly> assembly = Assembly(Unit(
        "mols { { sequence single " +
        Seq("scaf", "seq-id-synonyms { private local str \"comp\" }, "
                    "sequences { { state placed, seqs { " + Seq("comp", Stats(42)) +
                    " } } }, structure { loc whole local str \"comp\" }") +
        " } }"));
    CGC_Assembly_Parser parser(*assembly, 0);
    // One Bioseq, built from the component under the scaffold's id.
    EXPECT_EQ("[1 [2 scaf]]", Shape(parser.GetTSE()));
    // "scaf" has no stats of its own; 42 can only come from the component.
    EXPECT_EQ(42u, FindSeq(parser.GetTSE(), "scaf")->GetInst().GetLength());
    // "comp" must not be listed beside the scaffold, as it has no Bioseq of its own.
    EXPECT_EQ((std::vector<std::string>{ "scaf" }), TopIds(parser));
}

TEST(GCAssemblyParser, ComponentsPlacedOrNot)
{
    CRef<CGC_Assembly> assembly = Assembly(Unit(
        "mols { { sequence single " +
        Seq("chr", "sequences { { state placed, seqs { " + Seq("p1") + ", " + Seq("p2") +
                   " } }, { state unlocalized, seqs { " + Seq("u") + " } } }, "
                   "structure { loc int { from 0, to 9, id local str \"p1\" }, "
                   "loc int { from 0, to 9, id local str \"p2\" } }") +
        " } }"));
    CGC_Assembly_Parser parser(*assembly, 0);
    // A sequence with components gets a set of its own at level 3, holding the sequence and a
    // level 4 set. Placed and unlocalized components share that inner set.
    EXPECT_EQ("[1 [2 [3 chr [4 p1 p2 u]]]]", Shape(parser.GetTSE()));
    // Placed components are reached through "chr" and are left out. The unlocalized "u" has no
    // place in the structure and so counts as top-level.
    EXPECT_EQ((std::vector<std::string>{ "chr", "u" }), TopIds(parser));
}

TEST(GCAssemblyParser, RepeatedSequences)
{
    // The same id "s" occurs in the primary unit and in the further one.
    CRef<CGC_Assembly> assembly = Assembly(
        "assembly-set { id { }, set-type full-assembly, class full-assembly, desc { }, "
        "primary-assembly " + Unit("mols { { sequence single " + Seq("s") + " } }") +
        ", more-assemblies { " + Unit("mols { { sequence single " + Seq("s") + " } }") +
        " } }");
    // Without the flag both copies are kept, and the replicons of the two units stand side by side
    // in one level 2 set. The temporary parser lives until the end of the full expression, so the
    // reference passed to Shape stays valid.
    EXPECT_EQ("[1 [2 [3 s] [3 s]]]", Shape(CGC_Assembly_Parser(*assembly, 0).GetTSE()));
    CGC_Assembly_Parser skip(*assembly, CGC_Assembly_Parser::fGC_SkipRepeatedBioseqs);
    // The second "s" is skipped, but the set made for its replicon remains, empty.
    EXPECT_EQ("[1 [2 [3 s] [3]]]", Shape(skip.GetTSE()));
    EXPECT_EQ((std::vector<std::string>{ "s" }), TopIds(skip));
}
