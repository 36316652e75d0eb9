#ifndef OBJECTS_SEQFEAT___SOURCE_TEXT_UTIL__HPP
#define OBJECTS_SEQFEAT___SOURCE_TEXT_UTIL__HPP

// Character tests and conversions of the source-value checks.  They follow
// the POSIX locale whatever the process's locale is, and never throw.

#include <corelib/vornstr.hpp>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace source_text {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
inline bool IsAlpha(char c) { return IsUpper(c) || IsLower(c); }
inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool IsPunct(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u > 32 && u < 127 && !IsAlpha(c) && !IsDigit(c);
}
inline char ToUpper(char c) { return IsLower(c) ? char(c - 'a' + 'A') : c; }
inline char ToLower(char c) { return IsUpper(c) ? char(c - 'A' + 'a') : c; }

inline std::string Upper(std::string s)
{
    for (char& c : s) c = ToUpper(c);
    return s;
}
inline std::string Lower(std::string s)
{
    for (char& c : s) c = ToLower(c);
    return s;
}

/// A whole text of an optional sign and decimal digits that fits an int.
inline bool ToInt(const std::string& text, int& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) {
            return false;
        }
        v = v * 10 + (text[i] - '0');
        if (v > (long long)INT_MAX + 1) {
            return false;
        }
    }
    if (negative) {
        v = -v;
    }
    if (v > INT_MAX || v < INT_MIN) {
        return false;
    }
    value = int(v);
    return true;
}

/// A whole text that reads as a decimal number, nothing before or after.
inline bool ToDouble(const std::string& text, double& value)
{
    if (text.empty() || IsSpace(text[0])) {
        return false;
    }
    char* end = nullptr;
    double v = NStr::StringToDoublePosix(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        return false;
    }
    value = v;
    return true;
}

/// Splits at every `delim`, empty pieces kept; an empty text has none.
inline std::vector<std::string> SplitKeepEmpty(const std::string& text, char delim)
{
    std::vector<std::string> parts;
    if (text.empty()) {
        return parts;
    }
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(delim, start);
        if (pos == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

/// Case-insensitive (ASCII) search from `start`.
inline size_t FindNocase(const std::string& text, const std::string& pattern, size_t start = 0)
{
    if (pattern.size() > text.size()) {
        return std::string::npos;
    }
    for (size_t i = start; i + pattern.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < pattern.size() && ToLower(text[i + j]) == ToLower(pattern[j])) {
            ++j;
        }
        if (j == pattern.size()) {
            return i;
        }
    }
    return std::string::npos;
}

inline bool EqualNocase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (ToLower(a[i]) != ToLower(b[i])) {
            return false;
        }
    }
    return true;
}

inline std::string Trim(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

inline bool IsBlank(const std::string& text)
{
    for (char c : text) {
        if (!IsSpace(c)) return false;
    }
    return true;
}

/// printf into a string of whatever length the output needs.
inline std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
inline std::string Format(const char* format, ...)
{
    char small[128];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    if (n < 0) {
        return std::string();
    }
    if (size_t(n) < sizeof(small)) {
        return std::string(small, size_t(n));
    }
    std::string out(size_t(n) + 1, '\0');
    va_start(args, format);
    vsnprintf(&out[0], out.size(), format, args);
    va_end(args);
    out.resize(size_t(n));
    return out;
}

/// Replaces every occurrence, left to right, in one pass.
inline void ReplaceAll(std::string& text, const std::string& search,
                       const std::string& replacement)
{
    size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
}

} // namespace source_text

/// A source-modifier subtype that a Sorkwell update replaces rather than
/// keeps: not discouraged and none of chromosome, map, plasmid, note.
bool s_MustCopy(int subtype);

/// The two numbers print alike with two decimals; false above 180.
bool s_SameExceptPrecision(double a, double b);

} // namespace objects
} // namespace vorn

#endif
