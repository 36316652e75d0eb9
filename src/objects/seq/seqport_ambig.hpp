#ifndef OBJECTS_SEQ___SEQPORT_AMBIG__HPP
#define OBJECTS_SEQ___SEQPORT_AMBIG__HPP

// Conversion to vorn2na with ambiguous bases replaced at random, shared by
// the conversion service and its database-writer form.

#include <objects/seq/Seq_data.hpp>
#include <objects/seqloc/seq_pos.hpp>

#include <vector>

namespace vorn {
namespace objects {

/// Converts an iupacna, or vorn4na, range to vorn2na after the
/// `*counter` residues already in `out` (none without a counter),
/// recording the ambiguous residues into `record` when given; returns the
/// residues converted.
TSeqPos MapIupacnaToVorn2na(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                            TSeqPos length, TSeqPos total_length, TSeqPos* counter,
                            std::vector<Uint4>* record, Uint4 seed);
TSeqPos MapVorn4naToVorn2na(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                            TSeqPos length, TSeqPos total_length, TSeqPos* counter,
                            std::vector<Uint4>* record, Uint4 seed);

} // namespace objects
} // namespace vorn

#endif
