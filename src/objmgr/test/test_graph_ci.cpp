// The graph iterator: graphs found on segments carry the values of the
// part that maps into the search, in its coordinates.

#include <objmgr/graph_ci.hpp>
#include "loc_text.hpp"
#include "test_data_loader.hpp"

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objects/seqres/Int_graph.hpp>

#include <gtest/gtest.h>

#include <numeric>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;
using namespace loc_text;

namespace {

std::string Values(int first, int count)
{
    std::string ret;
    for (int i = 0; i < count; ++i) {
        ret += (i ? ", " : "") + std::to_string(first + i);
    }
    return ret;
}

std::string Graph(const std::string& title, const std::string& loc, int comp, int numval)
{
    return "{ title \"" + title + "\", loc " + loc + ", comp " + std::to_string(comp) +
           ", numval " + std::to_string(numval) + ", graph int { max " +
           std::to_string(numval - 1) + ", min 0, axis 0, values { " + Values(0, numval) +
           " } } }";
}

std::string Raw(const std::string& id, TSeqPos len, const std::string& graphs)
{
    return "seq { id { local str \"" + id + "\" }, inst { repr raw, mol dna, length " +
           std::to_string(len) + " }, annot { { data graph { " + graphs + " } } } }";
}

/// "m" of 100 residues: [0, 50) is "a" [20, 69], [50, 100) is "b" [0, 49].
/// "a" has a graph of ten values of ten residues over all of it, cut by the
/// segment, and one over two pieces of which only the second maps; "b" one
/// value a residue over the part that maps whole.
struct SGraphFixture
{
    CRef<CScope> scope;
    CBioseq_Handle master, a;

    SGraphFixture(void)
        : scope(new CScope(*CObjectManager::GetInstance()))
    {
        std::string m = "seq { id { local str \"m\" }, inst { repr seg, mol dna, length 100, "
                        "ext seg { int { from 20, to 69, id local str \"a\" }, "
                        "int { from 0, to 49, id local str \"b\" } } } }";
        std::string ga = Graph("comp10", "int { from 0, to 99, id local str \"a\" }", 10, 10) +
            ", " + Graph("two", "mix { int { from 0, to 9, id local str \"a\" }, "
                         "int { from 30, to 39, id local str \"a\" } }", 1, 20);
        std::string gb = Graph("whole", "int { from 0, to 49, id local str \"b\" }", 1, 50);
        scope->AddTopLevelSeqEntry(*ReadEntry(
            "Seq-entry ::= set { class segset, seq-set { " + m + ", " + Raw("a", 100, ga) +
            ", " + Raw("b", 60, gb) + " } }"));
        master = scope->GetBioseqHandle(CSeq_id("lcl|m"));
        a = scope->GetBioseqHandle(CSeq_id("lcl|a"));
    }
};

std::vector<int> IntValues(const CSeq_graph_Base::C_Graph& g)
{
    return g.GetInt().GetValues();
}

std::vector<int> Range(int first, int count)
{
    std::vector<int> v(count);
    std::iota(v.begin(), v.end(), first);
    return v;
}

const CMappedGraph* Find(CGraph_CI& it, const std::string& title)
{
    for (it.Rewind(); it; ++it) {
        if (it->GetOriginalGraph().GetTitle() == title) {
            return &*it;
        }
    }
    return 0;
}

TEST(GraphCI, GraphsOnSegmentsCarryTheValuesThatMap)
{
    SGraphFixture f;
    CGraph_CI it(f.master);
    ASSERT_EQ(3u, it.GetSize());

    // cut by the segment: whole values of ten residues for [20, 70)
    const CMappedGraph* g = Find(it, "comp10");
    ASSERT_TRUE(g);
    EXPECT_EQ(IntValues(g->GetGraph()), Range(2, 5));
    EXPECT_EQ(5u, g->GetMappedGraph().GetNumval());
    EXPECT_EQ(Text(g->GetLoc()), Text(g->GetMappedGraph().GetLoc()));
    ASSERT_EQ(1u, g->GetMappedGraphRanges().size());
    EXPECT_EQ(20u, g->GetMappedGraphTotalRange().GetFrom());
    EXPECT_EQ(70u, g->GetMappedGraphTotalRange().GetToOpen());
    EXPECT_EQ(g->GetSeq_graph_Handle().GetSeq_graph().GetPointer(), &g->GetOriginalGraph());

    // a location of two pieces is converted from the graph's own location
    g = Find(it, "two");
    ASSERT_TRUE(g);
    EXPECT_EQ(IntValues(g->GetGraph()), Range(10, 10));
    EXPECT_EQ(10u, g->GetMappedGraph().GetNumval());
    // the dropped first piece leaves the start partial
    EXPECT_EQ("mix(m:<10-19)", Text(g->GetLoc()));

    // mapped whole: the stored values, a new location
    g = Find(it, "whole");
    ASSERT_TRUE(g);
    EXPECT_EQ(&g->GetGraph(), &g->GetOriginalGraph().GetGraph());
    EXPECT_NE(&g->GetMappedGraph(), &g->GetOriginalGraph());
    EXPECT_EQ(IntValues(g->GetMappedGraph().GetGraph()), Range(0, 50));
    EXPECT_EQ("m:50-99", Text(g->GetLoc()));
}

TEST(GraphCI, UnmappedGraphsAnswerThemselves)
{
    SGraphFixture f;
    CGraph_CI it(f.a);
    ASSERT_EQ(2u, it.GetSize());
    const CMappedGraph* g = Find(it, "comp10");
    ASSERT_TRUE(g);
    EXPECT_EQ(&g->GetMappedGraph(), &g->GetOriginalGraph());
    EXPECT_EQ(&g->GetLoc(), &g->GetOriginalGraph().GetLoc());
    // the graph's own extent: ten values of ten residues
    ASSERT_EQ(1u, g->GetMappedGraphRanges().size());
    EXPECT_EQ(0u, g->GetMappedGraphTotalRange().GetFrom());
    EXPECT_EQ(100u, g->GetMappedGraphTotalRange().GetToOpen());

    CSeq_graph copy;
    g->MakeMappedGraphData(copy);
    EXPECT_EQ(IntValues(copy.GetGraph()), Range(0, 10));
    EXPECT_EQ(10u, copy.GetNumval());

    CGraph_CI empty(f.scope->GetBioseqHandle(CSeq_id("lcl|m")),
                    CAnnotTypes_CI::TRange(0, 1), eNa_strand_unknown);
    EXPECT_EQ(1u, empty.GetSize());  // the cut graph reaches position 0
    CGraph_CI entry(f.a.GetSeq_entry_Handle());
    EXPECT_EQ(2u, entry.GetSize());
}

TEST(GraphCI, NoGraphsIsInvalidFromTheStart)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadEntry(
        "Seq-entry ::= seq { id { local str \"plain\" }, inst { repr raw, mol dna, length 5 } }"));
    CGraph_CI it(scope->GetBioseqHandle(CSeq_id("lcl|plain")));
    EXPECT_FALSE(it);
    EXPECT_EQ(0u, it.GetSize());
}

} // namespace
