#ifndef OBJECTS_SEQLOC___SEQ_POS__HPP
#define OBJECTS_SEQLOC___SEQ_POS__HPP

/// @file seq_pos.hpp
/// Positions on a sequence and half-open ranges of them.

#include <corelib/range.hpp>
#include <serial/serialdef.hpp>

#include <cstddef>

namespace vorn {

/// A sequence position, counted from 0.
typedef Uint4 TSeqPos;
/// A position that may be negative; -1 marks a gap or no position.
typedef Int4 TSignedSeqPos;
/// No position.
const TSeqPos kInvalidSeqPos = TSeqPos(0xFFFFFFFF);
/// A count of things, such as residues or ids.
typedef std::size_t SIZE_TYPE;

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

/// A range of sequence positions.
typedef CRange<TSeqPos> TSeqRange;

} // namespace vorn

#endif
