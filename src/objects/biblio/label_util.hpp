#ifndef OBJECTS_BIBLIO___LABEL_UTIL__HPP
#define OBJECTS_BIBLIO___LABEL_UTIL__HPP

// Small text helpers of the citation labels.

#include <corelib/tempstr.hpp>
#include <corelib/vornstr.hpp>
#include <string>

namespace vorn {
namespace objects {

/// Empty or made only of space, tab, line feed and carriage return.
inline bool s_IsBlankText(CTempString s)
{
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

/// At least as long as the prefix and beginning with it, ignoring case.
inline bool s_StartsWithNocase(CTempString s, CTempString prefix)
{
    return s.size() >= prefix.size() &&
        NStr::EqualNocase(CTempString(s.data(), prefix.size()), prefix);
}

inline bool s_EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace objects
} // namespace vorn

#endif
