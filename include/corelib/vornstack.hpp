#ifndef CORELIB___VORNSTACK__HPP
#define CORELIB___VORNSTACK__HPP

/// @file vornstack.hpp
/// Call stack capture; symbols are resolved lazily, on first output or copy.

#include <iosfwd>
#include <list>
#include <string>

namespace vorn {

class CStackTraceImpl;

/// One resolved frame of a stack trace.
struct SStackFrameInfo
{
    std::string function_name;
    std::string file_name;
    std::string module_name;
    void*       address;
    size_t      offset;
    size_t      line_number;

    SStackFrameInfo(void)
        : file_name("???"), address(0), offset(0), line_number(0) {}

    std::string AsString(void) const;
};

class CStackTrace
{
public:
    typedef std::list<SStackFrameInfo> TStack;

    /// Capture the calling thread's stack.
    explicit CStackTrace(const std::string& prefix = std::string());
    ~CStackTrace(void);

    /// Copies are always expanded; the source is expanded first.
    CStackTrace(const CStackTrace& other);
    CStackTrace& operator=(const CStackTrace& other);

    bool Empty(void) const { x_ExpandStackTrace(); return m_Stack.empty(); }
    const TStack& GetStack(void) const { x_ExpandStackTrace(); return m_Stack; }

    const std::string& GetPrefix(void) const { return m_Prefix; }
    void SetPrefix(const std::string& prefix) const { m_Prefix = prefix; }

    /// Write all frames, one a line, each behind the prefix.
    void Write(std::ostream& os) const;

    /// Number of frames a capture keeps at most.
    static int s_GetStackTraceMaxDepth(void);

    /// Resolve a backtrace_symbols() text into a frame (used by expansion).
    static SStackFrameInfo s_ParseSymbol(const std::string& symbol);

    void x_ExpandStackTrace(void) const;

private:
    mutable CStackTraceImpl* m_Impl;
    mutable TStack           m_Stack;
    mutable std::string      m_Prefix;
};

std::ostream& operator<<(std::ostream& os, const CStackTrace& trace);

} // namespace vorn

#endif // CORELIB___VORNSTACK__HPP
