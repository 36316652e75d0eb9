/*
 * Presents sequence graphs found by an annotation search, with location and values adjusted when a
 * graph was reached through a mapping. CGraph_CI lets its base class collect the matches, then
 * x_Update hands the current one to m_Graph, a CMappedGraph that stores the match's address and a
 * counted reference to the collector. Mapped location, mapped graph and value ranges are built on
 * first request and cached until the next Set or Reset, the location before the graph that embeds
 * it. Const getters write these caches without a lock, so one object must not be shared between
 * threads.
 */
#include <objmgr/graph_ci.hpp>
#include <objmgr/impl/annot_collector.hpp>
#include <objmgr/impl/seq_loc_cvt.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objects/seqres/Int_graph.hpp>
#include <objects/seqres/Byte_graph.hpp>
#include <objects/seqres/Real_graph.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>

namespace vorn {
namespace objects {

/////////////////////////////////////////////////////////////////////////////
// CMappedGraph

CMappedGraph::~CMappedGraph(void)
{
    Reset();
}

void CMappedGraph::Set(CAnnot_Collector& collector, const CAnnotObject_Ref& annot)
{
    // The swap leaves the previous collector in keep, so it is released only when Set returns,
    // after the old m_GraphRef and the caches are gone. Passing the collector already held is fine
    // too, as its count cannot reach zero in between.
    CRef<CAnnot_Collector> keep(&collector);
    m_Collector.Swap(keep);
    // Only the address is kept, so annot must stay alive and in place until the next Set or Reset.
    m_GraphRef = &annot;
    // The getters rebuild only what is null, so caches left over from the previous match would be
    // returned for the new one.
    m_MappedGraph.Reset();
    m_MappedLoc.Reset();
    m_OwnRanges.Reset();
}

void CMappedGraph::Reset(void)
{
    m_MappedLoc.Reset();
    m_MappedGraph.Reset();
    m_OwnRanges.Reset();
    m_GraphRef = 0;
    // Released last, when no member here still refers to data reached through it.
    m_Collector.Reset();
}

CSeq_annot_Handle CMappedGraph::GetAnnot(void) const
{
    return m_GraphRef->GetSeq_annot_Handle();
}

CSeq_graph_Handle CMappedGraph::GetSeq_graph_Handle(void) const
{
    return CSeq_graph_Handle(GetAnnot(), int(m_GraphRef->GetAnnotIndex()));
}

const CSeq_graph& CMappedGraph::GetOriginalGraph(void) const
{
    return m_GraphRef->GetGraph();
}

const CSeq_graph& CMappedGraph::GetMappedGraph(void) const
{
    if (!m_MappedGraph) {
        MakeMappedGraph();
    }
    return *m_MappedGraph;
}

const CSeq_loc& CMappedGraph::GetLoc(void) const
{
    if (!m_MappedLoc) {
        MakeMappedLoc();
    }
    return *m_MappedLoc;
}

const CSeq_graph_Base::C_Graph& CMappedGraph::GetGraph(void) const
{
    // Values have to be copied only if the mapping cut part of the graph off. Otherwise the stored
    // values are unchanged and the original's are returned without building a graph.
    if (m_GraphRef->GetMappingInfo().IsPartial()) {
        return GetMappedGraph().GetGraph();
    }
    return GetOriginalGraph().GetGraph();
}

const CGraphRanges& CMappedGraph::x_GraphRanges(void) const
{
    // These ranges count from the graph's first value, not along the sequence, which is why
    // s_CopyValues can divide them by comp to get value indexes.
    const CGraphRanges* ranges = m_GraphRef->GetMappingInfo().GetGraphRanges();
    if (ranges) {
        return *ranges;
    }
    // not mapped: every stored value, as positions from the first
    if (!m_OwnRanges) {
        CRef<CGraphRanges> own(new CGraphRanges);
        const CSeq_graph& graph = GetOriginalGraph();
        // An unset or zero comp is read as one position per value, which also keeps it usable as a
        // divisor.
        TSeqPos comp = graph.IsSetComp() && graph.GetComp() ? graph.GetComp() : 1;
        TSeqPos numval = graph.IsSetNumval() ? graph.GetNumval() : 0;
        // With numval 5 and comp 10 the range is [0, 50). A graph without values gets no range at
        // all.
        if (numval) {
            own->AddRange(TRange(0, numval * comp));
        }
        m_OwnRanges = own;
    }
    return *m_OwnRanges;
}

const CMappedGraph::TGraphRanges& CMappedGraph::GetMappedGraphRanges(void) const
{
    return x_GraphRanges().GetRanges();
}

const CMappedGraph::TRange& CMappedGraph::GetMappedGraphTotalRange(void) const
{
    return x_GraphRanges().GetTotalRange();
}

void CMappedGraph::MakeMappedLoc(void) const
{
    const CAnnotMapping_Info& map = m_GraphRef->GetMappingInfo();
    switch (map.GetMappedObjectType()) {
    case CAnnotMapping_Info::eMappedKind_None:
        // An unmapped graph shares its location instead of copying it. The const_cast only serves
        // to reach that object, which belongs to the original graph and must not be edited through
        // m_MappedLoc.
        m_MappedLoc.Reset(&const_cast<CSeq_graph&>(GetOriginalGraph()).SetLoc());
        break;
    case CAnnotMapping_Info::eMappedKind_Seq_id:
    case CAnnotMapping_Info::eMappedKind_Conversion:
    {
        // A mapped graph embeds the location it was built with, so both are dropped together.
        m_MappedGraph.Reset();
        m_MappedLoc.Reset();
        CRef<CSeq_loc> loc;
        CRef<CSeq_point> point;
        CRef<CSeq_interval> interval;
        if (map.GetMappedObjectType() == CAnnotMapping_Info::eMappedKind_Seq_id) {
            map.UpdateMappedSeq_loc(loc, point, interval, 0);
        }
        else {
            // a graph has no source feature: its own location is converted
            loc.Reset(new CSeq_loc);
            // The original location is read as a mix, so a graph that gets here must have one of
            // that type.
            map.GetMappedSeq_loc_Conv().MakeDstMix(loc->SetMix(),
                                                   GetOriginalGraph().GetLoc().GetMix());
        }
        m_MappedLoc = loc;
        break;
    }
    default:
        m_MappedLoc.Reset(&map.GetMappedSeq_loc());
        break;
    }
}

void CMappedGraph::MakeMappedGraph(void) const
{
    if (m_GraphRef->GetMappingInfo().IsMapped()) {
        if (!m_MappedLoc) {
            MakeMappedLoc();
        }
        CRef<CSeq_graph> graph(new CSeq_graph);
        // Assign makes a deep copy, so the edits below leave the original graph untouched, while
        // fields that mapping does not affect are carried over.
        graph->Assign(GetOriginalGraph());
        MakeMappedGraphData(*graph);
        // The location is shared, not copied: GetLoc and the mapped graph refer to the same
        // object.
        graph->SetLoc(const_cast<CSeq_loc&>(*m_MappedLoc));
        m_MappedGraph = graph;
    }
    else {
        m_MappedGraph.Reset(&GetOriginalGraph());
    }
}

namespace {
// Appends the values covered by ranges to dst, in range order, and returns how many were copied.
// The value list of dst must be empty beforehand. Minimum, maximum and axis are those of the whole
// source, even if only part of it is kept.
template<class TGraph>
TSeqPos s_CopyValues(const TGraph& src, TGraph& dst,
                     const CGraphRanges::TGraphRanges& ranges, TSeqPos comp)
{
    dst.SetMax(src.GetMax());
    dst.SetMin(src.GetMin());
    dst.SetAxis(src.GetAxis());
    typename TGraph::TValues& values = dst.SetValues();
    const typename TGraph::TValues& from = src.GetValues();
    TSeqPos count = 0;
    for (const auto& range : ranges) {
        // A value is taken if any position it stands for is covered. With comp 10, the range [25,
        // 50) gives first = 25 / 10 = 2 and last = 49 / 10 = 4, so three values are copied.
        TSeqPos first = range.GetFrom() / comp;
        TSeqPos last = (range.GetToOpen() - 1) / comp;
        // Also protects the size() - 1 below: with an empty source first >= 0 holds and the range
        // is skipped, so the subtraction cannot wrap. A range that merely runs past the end is
        // clipped instead.
        if (first >= from.size()) {
            continue;
        }
        last = std::min<TSeqPos>(last, TSeqPos(from.size() - 1));
        values.insert(values.end(), from.begin() + first, from.begin() + last + 1);
        count += last - first + 1;
    }
    return count;
}
}

CSeq_graph& CMappedGraph::MakeMappedGraphData(CSeq_graph& dst) const
{
    // The copy made by Assign still holds all source values, and s_CopyValues only appends.
    dst.SetGraph().Reset();
    const CSeq_graph& src = GetOriginalGraph();
    const CSeq_graph::TGraph& src_data = src.GetGraph();
    TSeqPos comp = src.IsSetComp() && src.GetComp() ? src.GetComp() : 1;
    const TGraphRanges& ranges = GetMappedGraphRanges();
    TSeqPos count = 0;
    switch (src_data.Which()) {
    case CSeq_graph::TGraph::e_Int:
        count = s_CopyValues(src_data.GetInt(), dst.SetGraph().SetInt(), ranges, comp);
        break;
    case CSeq_graph::TGraph::e_Byte:
        count = s_CopyValues(src_data.GetByte(), dst.SetGraph().SetByte(), ranges, comp);
        break;
    case CSeq_graph::TGraph::e_Real:
        count = s_CopyValues(src_data.GetReal(), dst.SetGraph().SetReal(), ranges, comp);
        break;
    default:
        break;
    }
    dst.SetNumval(count);
    return dst;
}

/////////////////////////////////////////////////////////////////////////////
// CGraph_CI

namespace {
const CSeq_annot::C_Data::E_Choice kGraphs = CSeq_annot::C_Data::e_Graph;
const CAnnotTypes_CI::TRange kWhole(0, CAnnotTypes_CI::TRange::GetWholeToOpen());
}

// All constructors work alike: the base class runs the search, then x_Update loads the first
// match. This happens in the body because m_Graph does not exist yet while the base is being
// constructed. A missing selector is passed as 0.
CGraph_CI::CGraph_CI(CScope& scope, const CSeq_loc& loc)
    : CAnnotTypes_CI(kGraphs, scope, loc, 0) { x_Update(); }
CGraph_CI::CGraph_CI(CScope& scope, const CSeq_loc& loc, const SAnnotSelector& sel)
    : CAnnotTypes_CI(kGraphs, scope, loc, &sel) { x_Update(); }
CGraph_CI::CGraph_CI(const CBioseq_Handle& bioseq)
    : CAnnotTypes_CI(kGraphs, bioseq, kWhole, eNa_strand_unknown, 0) { x_Update(); }
CGraph_CI::CGraph_CI(const CBioseq_Handle& bioseq, const TRange& range, ENa_strand strand)
    : CAnnotTypes_CI(kGraphs, bioseq, range, strand, 0) { x_Update(); }
CGraph_CI::CGraph_CI(const CBioseq_Handle& bioseq, const SAnnotSelector& sel)
    : CAnnotTypes_CI(kGraphs, bioseq, kWhole, eNa_strand_unknown, &sel) { x_Update(); }
CGraph_CI::CGraph_CI(const CBioseq_Handle& bioseq, const TRange& range,
                     const SAnnotSelector& sel)
    : CAnnotTypes_CI(kGraphs, bioseq, range, eNa_strand_unknown, &sel) { x_Update(); }
CGraph_CI::CGraph_CI(const CBioseq_Handle& bioseq, const TRange& range, ENa_strand strand,
                     const SAnnotSelector& sel)
    : CAnnotTypes_CI(kGraphs, bioseq, range, strand, &sel) { x_Update(); }
CGraph_CI::CGraph_CI(const CSeq_annot_Handle& annot)
    : CAnnotTypes_CI(kGraphs, annot, 0) { x_Update(); }
CGraph_CI::CGraph_CI(const CSeq_annot_Handle& annot, const SAnnotSelector& sel)
    : CAnnotTypes_CI(kGraphs, annot, &sel) { x_Update(); }
CGraph_CI::CGraph_CI(const CSeq_loc& loc, const CSeq_annot_Handle& annot)
    : CAnnotTypes_CI(kGraphs, loc, annot, 0) { x_Update(); }
CGraph_CI::CGraph_CI(const CSeq_loc& loc, const CSeq_annot_Handle& annot,
                     const SAnnotSelector& sel)
    : CAnnotTypes_CI(kGraphs, loc, annot, &sel) { x_Update(); }
CGraph_CI::CGraph_CI(const CSeq_entry_Handle& entry)
    : CAnnotTypes_CI(kGraphs, entry, 0) { x_Update(); }
CGraph_CI::CGraph_CI(const CSeq_entry_Handle& entry, const SAnnotSelector& sel)
    : CAnnotTypes_CI(kGraphs, entry, &sel) { x_Update(); }

CGraph_CI::~CGraph_CI(void)
{
    m_Graph.Reset();
}

void CGraph_CI::x_Update(void)
{
    // The collector is tested first, so x_IsEnd is asked only when there is one. Past the last
    // match m_Graph is emptied; its getters dereference m_GraphRef unchecked and must not be
    // called then.
    if (m_Collector && !x_IsEnd()) {
        m_Graph.Set(GetCollector(), Get());
    }
    else {
        m_Graph.Reset();
    }
}

} // namespace objects
} // namespace vorn
