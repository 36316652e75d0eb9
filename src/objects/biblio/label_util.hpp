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

/// Beginning with the prefix, exact case.
inline bool s_StartsWith(CTempString s, CTempString prefix)
{
    return s.size() >= prefix.size() &&
        CTempString(s.data(), prefix.size()) == prefix;
}

/// At least as long as the prefix and beginning with it, ignoring case.
inline bool s_StartsWithNocase(CTempString s, CTempString prefix)
{
    return s.size() >= prefix.size() &&
        NStr::EqualNocase(CTempString(s.data(), prefix.size()), prefix);
}

/// One space unless the label is empty or already ends in one.
inline void s_Separate(std::string* label)
{
    if (!label->empty() && label->back() != ' ') {
        *label += ' ';
    }
}

inline bool s_EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace objects
} // namespace vorn

#endif
