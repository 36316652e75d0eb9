#ifndef OBJTOOLS_READERS_AMINO_ACID_NAMES_HPP
#define OBJTOOLS_READERS_AMINO_ACID_NAMES_HPP

#include <string>

namespace vorn {
namespace objects {

/// The one-letter code of a three-letter or full amino-acid name ("Sec"
/// gives 'U'), 0 for an unknown name.
int AminoAcidCode(const std::string& name);

} // namespace objects
} // namespace vorn

#endif
