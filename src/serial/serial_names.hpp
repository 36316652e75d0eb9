#ifndef SERIAL___SERIAL_NAMES__HPP
#define SERIAL___SERIAL_NAMES__HPP

#include <corelib/vornstr.hpp>

namespace vorn {

/// The generated-class form of a schema name: "Seq-feat.data" gives
/// "Seq_feat::C_Data"; a trailing ".E" after another dot marks the element
/// point: "Bioseq-set.seq-set.E" gives "Bioseq_set::C_E_Seq_set".
string SerialClassName(const string& name);

} // namespace vorn

#endif
