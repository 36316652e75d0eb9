#ifndef OBJTOOLS_TOVIN_SEQDB_READER_TEST___SEQDB_TEST_UTIL__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER_TEST___SEQDB_TEST_UTIL__HPP

// Small helpers of the reader's tests.

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <string>
#include <utility>

namespace vorn {
namespace seqdb_test {

/// Runs `f` and answers the reader's error code and message; -1 when `f`
/// raised nothing.
template <class F>
std::pair<int, std::string> ReaderError(F f)
{
    try {
        f();
    } catch (const CSeqDBException& e) {
        return {e.GetErrCode(), e.GetMsg()};
    }
    return {-1, "no error"};
}

}  // namespace seqdb_test
}  // namespace vorn

#endif
