#ifndef ALGO_TOVIN_TOVININPUT___TOVIN_ARGS_UTIL__HPP
#define ALGO_TOVIN_TOVININPUT___TOVIN_ARGS_UTIL__HPP

// Small reads of parsed options shared by the option groups.  An option
// that no group of the set declares reads as absent.

#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornargs.hpp>

#include <string>

namespace vorn {
namespace tovin_args {

inline bool Given(const CArgs& args, const std::string& name)
{
    return args.Exist(name) && args[name].HasValue();
}

inline bool FlagSet(const CArgs& args, const std::string& name)
{
    return args.Exist(name) && bool(args[name]);
}

[[noreturn]] inline void BadInput(const std::string& message)
{
    VORN_THROW(tovin::CInputException, eInvalidInput, message);
}

} // namespace tovin_args
} // namespace vorn

#endif
