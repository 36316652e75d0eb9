/*
 * Records a call stack as raw return addresses when a trace is constructed and turns them into
 * readable frames only when they are needed. The first write or copy resolves the addresses
 * through backtrace_symbols(), parses each line into a frame and deletes the raw capture. After
 * that the frame list is the sole state, so one capture is expanded at most once; this happens
 * inside const methods and takes no lock. The capture depth comes from a configuration parameter,
 * read on first use and then cached for the process.
 */
#include <corelib/vornstack.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorn_param.hpp>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <ostream>
#include <vector>

namespace vorn {

static const int kDefaultStackTraceMaxDepth = 200;

class CStackTraceImpl
{
public:
    CStackTraceImpl(void);
    void Expand(CStackTrace::TStack& stack) const;
private:
    std::vector<void*> m_Stack;
};

VORN_PARAM_DECL(int, Debug, Stack_Trace_Max_Depth);
VORN_PARAM_DEF_EX(int, Debug, Stack_Trace_Max_Depth, kDefaultStackTraceMaxDepth,
                  fParam_NoThread, DEBUG_STACK_TRACE_MAX_DEPTH);
typedef VORN_PARAM_TYPE(Debug, Stack_Trace_Max_Depth) TStackTraceMaxDepth;

// 0 means the default; a text that does not convert, or a depth out of
// range, gives the default too: this runs while an exception is being made.
static int s_ReadStackTraceMaxDepth(void)
{
    int depth = kDefaultStackTraceMaxDepth;
    try {
        depth = TStackTraceMaxDepth::GetDefault();
    }
    catch (const CException&) {
    }
    // A configured 0, -5 or 200000 becomes 200, while 100000 itself is still accepted. The result
    // sizes the buffer of each capture.
    if (depth <= 0  ||  depth > 100000) {
        depth = kDefaultStackTraceMaxDepth;
    }
    return depth;
}

static std::atomic_flag s_DepthInProgress = ATOMIC_FLAG_INIT;
static std::atomic<int>  s_DepthCache(0);

int CStackTrace::s_GetStackTraceMaxDepth(void)
{
    // The parameter machinery may itself capture a trace while reading
    int cached = s_DepthCache.load(std::memory_order_relaxed);
    if (cached > 0) {
        return cached;
    }
    // The flag is held only during the read. A nested call from inside that read, or another
    // thread arriving meanwhile, takes the default of 200 instead of recursing or waiting.
    if (s_DepthInProgress.test_and_set()) {
        return kDefaultStackTraceMaxDepth;
    }
    int depth = s_ReadStackTraceMaxDepth();
    s_DepthInProgress.clear();
    s_DepthCache.store(depth, std::memory_order_relaxed);
    return depth;
}

CStackTraceImpl::CStackTraceImpl(void)
{
    // Sized to the maximum so that backtrace() can fill it, then cut to the frames it returned.
    m_Stack.resize((size_t) CStackTrace::s_GetStackTraceMaxDepth());
    int n = backtrace(m_Stack.data(), (int) m_Stack.size());
    m_Stack.resize(n > 0 ? (size_t) n : 0);
}

// Takes a line such as "prog(_Z3foov+0x1a) [0x4005d6]" apart: the address from the last bracket,
// the module before the first '(', then name and offset around the last '+' in the parentheses.
// That gives module "prog", offset 26 and name "foo()". Without a '+' the whole line stays as the
// name.
SStackFrameInfo CStackTrace::s_ParseSymbol(const std::string& symbol)
{
    SStackFrameInfo info;
    std::string s = symbol;
    info.function_name = s.empty() ? std::string("???") : s;

    size_t lb = s.rfind('[');
    if (lb != std::string::npos) {
        size_t rb = s.find(']', lb);
        if (rb != std::string::npos) {
            std::string addr = s.substr(lb + 1, rb - lb - 1);
            void* ptr = NStr::StringToPtr(addr, NStr::fS2N_ErrnoOnly);
            if (ptr) {
                info.address = ptr;
            }
        }
    }
    size_t lp = s.find('(');
    if (lp != std::string::npos) {
        info.module_name = s.substr(0, lp);
        s.erase(0, lp + 1);
    }
    size_t rp = s.find(')');
    if (rp != std::string::npos) {
        s.erase(rp);
        size_t plus = s.rfind('+');
        if (plus != std::string::npos) {
            std::string off = s.substr(plus + 1);
            const char* p = off.c_str();
            if (p[0] == '0'  &&  (p[1] == 'x'  ||  p[1] == 'X')) {
                p += 2;
            }
            // Zero is also the failure value, so errno tells a real +0x0 from bad text.
            errno = 0;
            const Uint8 value = NStr::StringToUInt8(
                p, NStr::fS2N_NoThrow | NStr::fS2N_ErrnoOnly, 16);
            if (value  ||  errno == 0) {
                info.offset = (size_t) value;
            }
            info.function_name = s.substr(0, plus);
        }
    }
    if ( !info.function_name.empty()  &&  info.function_name[0] == '_' ) {
        int status = 0;
        // Given no buffer, __cxa_demangle allocates the result with malloc, hence the free()
        // below. A name that does not demangle is kept as it is.
        char* demangled = abi::__cxa_demangle(info.function_name.c_str(),
                                              0, 0, &status);
        if (status == 0  &&  demangled) {
            info.function_name = demangled;
        }
        free(demangled);
    }
    return info;
}

void CStackTraceImpl::Expand(CStackTrace::TStack& stack) const
{
    if (m_Stack.empty()) {
        return;
    }
    char** symbols = backtrace_symbols(m_Stack.data(), (int) m_Stack.size());
    if ( !symbols ) {
        return;
    }
    for (size_t i = 0;  i < m_Stack.size();  ++i) {
        stack.push_back(CStackTrace::s_ParseSymbol(symbols[i] ? symbols[i] : ""));
    }
    free(symbols);
}

std::string SStackFrameInfo::AsString(void) const
{
    std::string result = module_name;
    result += ' ';
    result += file_name;
    result += ':';
    result += NStr::SizetToString(line_number);
    result += ' ';
    result += function_name;
    result += " offset=0x";
    result += NStr::UInt8ToString(offset, 0, 16);
    result += " addr=";
    result += NStr::PtrToString(address);
    return result;
}

CStackTrace::CStackTrace(const std::string& prefix)
    : m_Impl(new CStackTraceImpl), m_Prefix(prefix)
{
}

CStackTrace::~CStackTrace(void)
{
    delete m_Impl;
}

// Expands the source first, so the copy holds finished frames and two objects never own the same
// CStackTraceImpl.
CStackTrace::CStackTrace(const CStackTrace& other)
    : m_Impl(0)
{
    other.x_ExpandStackTrace();
    m_Stack  = other.m_Stack;
    m_Prefix = other.m_Prefix;
}

CStackTrace& CStackTrace::operator=(const CStackTrace& other)
{
    if (this != &other) {
        other.x_ExpandStackTrace();
        delete m_Impl;
        m_Impl   = 0;
        m_Stack  = other.m_Stack;
        m_Prefix = other.m_Prefix;
    }
    return *this;
}

void CStackTrace::x_ExpandStackTrace(void) const
{
    // Clearing m_Impl marks the capture as expanded, also when no symbols could be had; Write()
    // then prints NOT AVAILABLE.
    if (m_Impl) {
        m_Impl->Expand(m_Stack);
        delete m_Impl;
        m_Impl = 0;
    }
}

void CStackTrace::Write(std::ostream& os) const
{
    x_ExpandStackTrace();
    if (m_Stack.empty()) {
        os << m_Prefix << "NOT AVAILABLE" << std::endl;
        return;
    }
    for (const SStackFrameInfo& frame : m_Stack) {
        os << m_Prefix << frame.AsString() << std::endl;
    }
}

std::ostream& operator<<(std::ostream& os, const CStackTrace& trace)
{
    trace.Write(os);
    return os;
}

} // namespace vorn
