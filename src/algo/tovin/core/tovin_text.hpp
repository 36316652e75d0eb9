#ifndef ALGO_TOVIN_CORE___TOVIN_TEXT__HPP
#define ALGO_TOVIN_CORE___TOVIN_TEXT__HPP

// Texts built from user values: always as long as the values need, never cut.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {

template <class... TArgs> std::string TovinFormat(const char* format, TArgs... args)
{
    int n = snprintf(nullptr, 0, format, args...);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        snprintf(&out[0], n + 1, format, args...);
    return out;
}

/// A malloc'ed copy for callers that free the text themselves.
inline char* TovinDetach(const std::string& text)
{
    char* out = static_cast<char*>(malloc(text.size() + 1));
    if (out)
        memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace vorn

#endif
