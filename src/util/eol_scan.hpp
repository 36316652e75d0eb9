#ifndef UTIL___EOL_SCAN__HPP
#define UTIL___EOL_SCAN__HPP

// Finding line ends in contiguous text, shared by the line readers and
// the input stream buffer.

#include <cstring>

namespace vorn {

/// The first CR or LF in [pos, end), or end.  Memory scans over windows
/// small enough that a text with only one kind of line end is not scanned
/// again for each line.
inline const char* FindEol(const char* pos, const char* end)
{
    const size_t kWindow = 4096;
    while (pos < end) {
        const char* stop = size_t(end - pos) > kWindow ? pos + kWindow : end;
        const char* lf = static_cast<const char*>(memchr(pos, '\n', stop - pos));
        const char* limit = lf ? lf : stop;
        const char* cr = static_cast<const char*>(memchr(pos, '\r', limit - pos));
        if (cr) {
            return cr;
        }
        if (lf) {
            return lf;
        }
        pos = stop;
    }
    return end;
}

} // namespace vorn

#endif // UTIL___EOL_SCAN__HPP
