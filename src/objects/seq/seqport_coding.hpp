#ifndef OBJECTS_SEQ___SEQPORT_CODING__HPP
#define OBJECTS_SEQ___SEQPORT_CODING__HPP

// The residue coding library's name for a Seq-data selection, shared by
// the conversion service and its residue editing.

#include <objects/seq/Seq_data.hpp>
#include <util/sequtil/sequtil.hpp>

namespace vorn {
namespace objects {

/// The library's coding of a selection; e_not_set where the selection has
/// no residue buffer.
CSeqUtil::TCoding SeqDataCoding(CSeq_data::E_Choice choice);

} // namespace objects
} // namespace vorn

#endif
