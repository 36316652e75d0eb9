/*
 * Checks stack traces from parsing one symbol line to capturing, printing and posting a whole
 * trace. The parsing cases feed fixed text to a static function and compare exact fields. The
 * capturing cases can't know the frames, so they compare properties instead: equal output, a
 * prefix, a size limit. The depth limit keeps its first value for the life of a process, so those
 * cases run in child processes.
 */
#include <corelib/vorndiag.hpp>
#include <corelib/vornstack.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace vorn;
using namespace vorn_test;

TEST(StackTrace, ParseSymbol)
{
    SStackFrameInfo f = CStackTrace::s_ParseSymbol("/usr/lib/libc.so.6(+0x21b97) [0x7f0000021b97]");
    EXPECT_EQ("/usr/lib/libc.so.6", f.module_name);
    EXPECT_EQ("", f.function_name);
    EXPECT_EQ(0x21B97u, f.offset);
    EXPECT_EQ((void*) 0x7f0000021b97ULL, f.address);
    EXPECT_EQ("/usr/lib/libc.so.6 ???:0  offset=0x21B97 addr=0x7f0000021b97", f.AsString());

    SStackFrameInfo mangled = CStackTrace::s_ParseSymbol("./prog(_Z3foov+0x1a) [0x401000]");
    EXPECT_EQ("foo()", mangled.function_name);
    EXPECT_EQ(0x1Au, mangled.offset);

    SStackFrameInfo odd = CStackTrace::s_ParseSymbol("no shape at all");
    EXPECT_EQ("no shape at all", odd.function_name);
    EXPECT_EQ("", odd.module_name);
    EXPECT_EQ(nullptr, odd.address);
    EXPECT_EQ("???", CStackTrace::s_ParseSymbol("").function_name);
    // Starting with _Z is not enough: a name that can't be demangled stays as read.
    EXPECT_EQ("_Znotmangled", CStackTrace::s_ParseSymbol("m(_Znotmangled+1)").function_name);
}

TEST(StackTrace, WriteCopyAndPrefix)
{
    CStackTrace trace("> ");
    std::ostringstream first, second, copied;
    trace.Write(first);
    trace.Write(second);
    EXPECT_EQ(first.str(), second.str());
    CStackTrace copy(trace);
    copy.Write(copied);
    EXPECT_EQ(first.str(), copied.str());
    // An empty trace would let the loop below pass without checking a line.
    ASSERT_FALSE(trace.Empty());
    std::istringstream lines(first.str());
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(0u, line.find("> ")) << line;
    }
    CStackTrace assigned;
    assigned = trace;
    // The reference makes the next line a self-assignment, which must keep the frames.
    auto& same = assigned;
    assigned = same;
    EXPECT_EQ(trace.GetStack().size(), assigned.GetStack().size());
}

TEST(StackTrace, PostedIntoAMessage)
{
    CDiagCapture capture;
    CStackTrace trace;
    ERR_POST("where" << trace);
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ(0u, capture.Posted()[0].text.find("where\n     Stack trace:\n      "));
    EXPECT_EQ("", trace.GetPrefix());        // its own prefix is back
}

TEST(StackTrace, MaxDepth)
{
    FreshProcessDeathTests();
    EXPECT_EXIT({
        setenv("DEBUG_STACK_TRACE_MAX_DEPTH", "5", 1);
        CStackTrace a;
        setenv("DEBUG_STACK_TRACE_MAX_DEPTH", "50", 1);   // the first value stays
        CStackTrace b;
        exit(a.GetStack().size() <= 5  &&  b.GetStack().size() <= 5 ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
    // Zero does not mean "no frames": it gives a limit of 200.
    EXPECT_EXIT({
        setenv("DEBUG_STACK_TRACE_MAX_DEPTH", "0", 1);
        exit(CStackTrace::s_GetStackTraceMaxDepth() == 200 ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}
