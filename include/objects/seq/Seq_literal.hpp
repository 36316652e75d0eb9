#ifndef OBJECTS_SEQ___SEQ_LITERAL__HPP
#define OBJECTS_SEQ___SEQ_LITERAL__HPP

/// @file Seq_literal.hpp
/// A literal of a delta sequence: residues or a gap of some length.

#include <objects/seq/Seq_literal_.hpp>

namespace vorn {
namespace objects {

class CSeq_literal : public CSeq_literal_Base
{
    typedef CSeq_literal_Base Tparent;
public:
    enum EBridgeState {
        eBridge_Data        = 0,   ///< not a gap
        eBridge_Bridgeable  = 1,
        eBridge_Unbridgeable = 2,
        eBridge_Unknown     = 3
    };

    CSeq_literal(void) {}
    ~CSeq_literal(void) {}

    EBridgeState GetBridgeability(void) const;

private:
    CSeq_literal(const CSeq_literal&) = delete;
    CSeq_literal& operator=(const CSeq_literal&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
