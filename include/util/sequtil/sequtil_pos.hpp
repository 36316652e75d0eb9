#ifndef UTIL_SEQUTIL___SEQUTIL_POS__HPP
#define UTIL_SEQUTIL___SEQUTIL_POS__HPP

/// @file sequtil_pos.hpp
/// Positions on a sequence and half-open ranges of them.

#include <corelib/range.hpp>
#include <corelib/vornstr.hpp>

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

/// A range of sequence positions.
typedef CRange<TSeqPos> TSeqRange;

} // namespace vorn

#endif
