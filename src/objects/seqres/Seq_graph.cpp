/*
 * Makes room for a graph's values before they are read, so that their container need not grow step
 * by step. InstallReadHooks sets CReserveHook on the variants of the graph choice. Before a
 * variant is read, the hook takes numval from the enclosing CSeq_graph and reserves that many
 * values, up to kMaxReserve. This relies on numval standing ahead of the graph in the input.
 */
#include <objects/seqres/Seq_graph.hpp>
#include <objects/seqres/Byte_graph.hpp>
#include <objects/seqres/Int_graph.hpp>
#include <objects/seqres/Real_graph.hpp>
#include <serial/objectinfo.hpp>
#include <serial/objistr.hpp>
#include <serial/serialimpl.hpp>
#include "../reserve_values.hpp"

namespace vorn {
namespace objects {

VORN_PARAM_DEF_EX(bool, OBJECTS, SEQ_GRAPH_RESERVE, true, fParam_NoThread,
                  OBJECTS_SEQ_GRAPH_RESERVE);

namespace {

template <class TValues>
void s_Reserve(TValues& values, CSeq_graph::TNumval numval)
{
    // nothing to gain from a count the input cannot be trusted for
    s_ReserveUpTo(values, numval, CSeq_graph::kMaxReserve);
}

} // namespace

void CSeq_graph::CReserveHook::PreReadChoiceVariant(CObjectIStream& in,
                                                    const CObjectInfoCV& variant)
{
    // A parameter text that is no boolean makes Get() throw, and that fails the whole read.
    static CParam<SVornParamDesc_OBJECTS_SEQ_GRAPH_RESERVE> s_Reserve_param(eParamCache_Lazy);
    if ( !s_Reserve_param.Get() ) {
        return;
    }
    // only the graph directly around the choice, not one further out
    CSeq_graph* graph = static_cast<CSeq_graph*>(
        in.GetParentObjectPtr(CSeq_graph::GetTypeInfo(), 1, 1));
    if ( !graph ) {
        return;
    }
    TNumval numval = graph->GetNumval();
    // The Set calls select the variant that is about to be read, so the reserved container is the
    // one the reader then fills.
    switch (variant.GetVariantIndex()) {
    case C_Graph::e_Real:
        s_Reserve(graph->SetGraph().SetReal().SetValues(), numval);
        break;
    case C_Graph::e_Int:
        s_Reserve(graph->SetGraph().SetInt().SetValues(), numval);
        break;
    case C_Graph::e_Byte:
        s_Reserve(graph->SetGraph().SetByte().SetValues(), numval);
        break;
    default:
        break;
    }
}

void CSeq_graph::InstallReadHooks(TTypeInfo type)
{
    SetGlobalReadVariantHook(type, "graph.*", new CReserveHook);
}

} // namespace objects
} // namespace vorn
