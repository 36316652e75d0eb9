#ifndef OBJECTS_SEQRES___SEQ_GRAPH__HPP
#define OBJECTS_SEQRES___SEQ_GRAPH__HPP

/// @file Seq_graph.hpp
/// Values along a region of a sequence; reading reserves room for the
/// announced number of values before they arrive.

#include <objects/seqres/Seq_graph_.hpp>
#include <corelib/vorn_param.hpp>
#include <serial/objhook.hpp>

namespace vorn {
namespace objects {

/// Whether reading a graph reserves its values ahead ([OBJECTS]
/// SEQ_GRAPH_RESERVE, environment OBJECTS_SEQ_GRAPH_RESERVE; default true).
VORN_PARAM_DECL(bool, OBJECTS, SEQ_GRAPH_RESERVE);

class CSeq_graph : public CSeq_graph_Base
{
    typedef CSeq_graph_Base Tparent;
public:
    CSeq_graph(void) {}
    ~CSeq_graph(void) {}

    /// Runs before a variant of "graph" is read: selects it and reserves
    /// room for "numval" values.
    class CReserveHook : public CPreReadChoiceVariantHook
    {
    public:
        void PreReadChoiceVariant(CObjectIStream& in,
                                  const CObjectInfoCV& variant) override;
    };

    /// The most values reserved ahead; a longer graph grows as it is read,
    /// so a count that no input backs cannot claim memory.
    static constexpr TNumval kMaxReserve = 1u << 22;

    /// Installs the reserve hook on every variant of "graph" of `type`.
    static void InstallReadHooks(TTypeInfo type);

private:
    CSeq_graph(const CSeq_graph&) = delete;
    CSeq_graph& operator=(const CSeq_graph&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
