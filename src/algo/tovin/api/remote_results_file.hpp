#ifndef ALGO_TOVIN_API___REMOTE_RESULTS_FILE__HPP
#define ALGO_TOVIN_API___REMOTE_RESULTS_FILE__HPP

// The remote client's disk cache: a reply copied from the connection into a
// temporary file and read back from there.  Kept apart from the connection
// code, whose headers and the file facility's cannot meet in one unit.

#include <corelib/vornstre.hpp>
#include <objects/tovin/Tovin4_reply.hpp>

#include <iostream>
#include <memory>

namespace vorn {
namespace tovin {

enum EResultsFile {
    eResultsFileRead,        ///< the reply was read from the file
    eResultsFileNotWritten,  ///< the file could not be made or written
    eResultsFileNotRead      ///< the file's content is not a reply
};

/// A new temporary file that has no name from the start, so that it goes
/// with its stream; null, after an Error post, when none can be made.
std::unique_ptr<std::iostream> MakeResultsFile(void);

/// Copies `in` up to its end into `file` and reads `reply` back from it as
/// binary ASN.1.  Failures of the file are answered, not thrown; those of
/// `in` propagate.
EResultsFile ReadResultsThroughFile(CVornIstream& in, std::iostream& file,
                                    objects::CTovin4_reply& reply);

}  // namespace tovin
}  // namespace vorn

#endif
