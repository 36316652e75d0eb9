#ifndef OBJECTS_SEQLOC___SEQ_POS__HPP
#define OBJECTS_SEQLOC___SEQ_POS__HPP

/// @file seq_pos.hpp
/// Positions on a sequence (the types of util/sequtil) and the location
/// questions' conventions.

#include <serial/serialdef.hpp>
#include <util/sequtil/sequtil_pos.hpp>

namespace vorn {
namespace objects {

/// A gi number, and the integer of the numeric id variants.
typedef Int4 TGi;
typedef Int4 TIntId;

/// The end convention of every start, stop, partial and truncated question:
/// biologically the start of a minus-strand part is its higher end.
enum ESeqLocExtremes {
    eExtreme_Biological = 0,
    eExtreme_Positional = 1
};

/// What IsSetStrand asks of a location of several parts.
enum EIsSetStrand {
    eIsSetStrand_Any = 0,
    eIsSetStrand_All = 1
};

} // namespace objects
} // namespace vorn

#endif
