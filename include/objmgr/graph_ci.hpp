#ifndef OBJMGR___GRAPH_CI__HPP
#define OBJMGR___GRAPH_CI__HPP

/// @file graph_ci.hpp
/// The graph iterator: the graphs of a scope over a sequence range, a
/// location, an annotation or an entry, with their values in the
/// coordinates of the search.

#include <objmgr/annot_types_ci.hpp>
#include <objmgr/seq_graph_handle.hpp>
#include <objects/seqres/Seq_graph.hpp>
#include <objects/seq/seq_loc_mapper_base.hpp>

namespace vorn {
namespace objects {

/// A graph as a search found it; the mapped location and graph are built
/// on first request.
class CMappedGraph
{
public:
    typedef CGraphRanges::TGraphRanges TGraphRanges;
    typedef CGraphRanges::TRange       TRange;

    CMappedGraph(void) : m_GraphRef(0) {}
    ~CMappedGraph(void);

    void Set(CAnnot_Collector& collector, const CAnnotObject_Ref& annot);
    void Reset(void);

    CSeq_annot_Handle GetAnnot(void) const;
    CSeq_graph_Handle GetSeq_graph_Handle(void) const;
    const CSeq_graph& GetOriginalGraph(void) const;
    const CSeq_graph& GetMappedGraph(void) const;
    const CSeq_loc& GetLoc(void) const;
    const CSeq_graph_Base::C_Graph& GetGraph(void) const;
    /// The pieces of the stored values that map into the search; an
    /// unmapped graph answers its own whole extent.
    const TGraphRanges& GetMappedGraphRanges(void) const;
    const TRange& GetMappedGraphTotalRange(void) const;

    void MakeMappedLoc(void) const;
    void MakeMappedGraph(void) const;
    CSeq_graph& MakeMappedGraphData(CSeq_graph& dst) const;

private:
    const CGraphRanges& x_GraphRanges(void) const;

    CRef<CAnnot_Collector>          m_Collector;
    const CAnnotObject_Ref*         m_GraphRef;
    mutable CConstRef<CSeq_graph>   m_MappedGraph;
    mutable CConstRef<CSeq_loc>     m_MappedLoc;
    mutable CRef<CGraphRanges>      m_OwnRanges;
};

class CGraph_CI : public CAnnotTypes_CI
{
public:
    CGraph_CI(void) {}
    CGraph_CI(CScope& scope, const CSeq_loc& loc);
    CGraph_CI(CScope& scope, const CSeq_loc& loc, const SAnnotSelector& sel);
    explicit CGraph_CI(const CBioseq_Handle& bioseq);
    CGraph_CI(const CBioseq_Handle& bioseq, const TRange& range, ENa_strand strand);
    CGraph_CI(const CBioseq_Handle& bioseq, const SAnnotSelector& sel);
    CGraph_CI(const CBioseq_Handle& bioseq, const TRange& range, const SAnnotSelector& sel);
    CGraph_CI(const CBioseq_Handle& bioseq, const TRange& range, ENa_strand strand,
              const SAnnotSelector& sel);
    explicit CGraph_CI(const CSeq_annot_Handle& annot);
    CGraph_CI(const CSeq_annot_Handle& annot, const SAnnotSelector& sel);
    CGraph_CI(const CSeq_loc& loc, const CSeq_annot_Handle& annot);
    CGraph_CI(const CSeq_loc& loc, const CSeq_annot_Handle& annot, const SAnnotSelector& sel);
    explicit CGraph_CI(const CSeq_entry_Handle& entry);
    CGraph_CI(const CSeq_entry_Handle& entry, const SAnnotSelector& sel);
    ~CGraph_CI(void) override;

    explicit operator bool(void) const { return IsValid(); }
    CGraph_CI& operator++(void) { x_Next(); x_Update(); return *this; }
    CGraph_CI& operator--(void) { x_Prev(); x_Update(); return *this; }
    void Rewind(void) { CAnnotTypes_CI::Rewind(); x_Update(); }
    const CMappedGraph& operator*(void) const { return m_Graph; }
    const CMappedGraph* operator->(void) const { return &m_Graph; }

private:
    void x_Update(void);

    CMappedGraph m_Graph;
};

} // namespace objects
} // namespace vorn

#endif
