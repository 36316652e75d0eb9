#ifndef SERIAL_DATAGEN___OUTFILES__HPP
#define SERIAL_DATAGEN___OUTFILES__HPP

// Puts the generated files of one module in the output tree.

#include "codewriter.hpp"

#include <string>

namespace datagen {

/// Writes `files` under `outDir`, leaving alone those whose text did not
/// change, so that a rerun rebuilds only what changed; an empty text removes
/// the file.  The names written are listed in outDir/`manifest`, and a name
/// the previous list held that is not written now is removed: nothing the
/// generator no longer writes is left to be included or compiled.
/// Throws CParseError when a file cannot be written.
void WriteFiles(const std::string& outDir, const std::string& manifest, const TFiles& files);

} // namespace datagen

#endif
