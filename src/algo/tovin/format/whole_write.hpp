#ifndef ALGO_TOVIN_FORMAT___WHOLE_WRITE__HPP
#define ALGO_TOVIN_FORMAT___WHOLE_WRITE__HPP

// Serialized text that reaches the output only once its writer is done.

#include <ostream>
#include <sstream>
#include <string>

namespace vorn {

/// Runs `write` on a stream in memory, then hands its text to `out` in one
/// write.  A write to `out` that fails is then the output's failure alone,
/// reported once by the program: no serial writer is left over it to
/// report it again as it closes.
template <class TWrite>
void WriteWhole(std::ostream& out, TWrite write)
{
    std::ostringstream text;
    write(static_cast<std::ostream&>(text));
    const std::string whole = text.str();
    out.write(whole.data(), static_cast<std::streamsize>(whole.size()));
}

}  // namespace vorn

#endif
