#ifndef CORELIB_TEST___DIAG_TEST_UTIL__HPP
#define CORELIB_TEST___DIAG_TEST_UTIL__HPP

// Shared by the diagnostics tests: a handler that keeps what it receives.

#include <corelib/vorndiag.hpp>

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace vorn_test {

// Call first in a death test whose child must start from a fresh process,
// so that one-time settings (the trace switch, the UID, cached environment
// decisions) are still undecided there.
inline void FreshProcessDeathTests(void)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

struct SCaptured
{
    vorn::EDiagSev      severity;
    std::string         text;
    int                 err_code;
    int                 err_subcode;
    std::string         err_text;
    vorn::TDiagPostFlags flags;
    std::string         line;      // the record as its writer shows it
    bool                console;   // reached PostToConsole
};

class CCaptureHandler : public vorn::CDiagHandler
{
public:
    explicit CCaptureHandler(std::string name = "CAPTURE") : m_Name(name) {}
    ~CCaptureHandler(void) { if (m_Destroyed) *m_Destroyed = true; }

    void Post(const vorn::SDiagMessage& mess) override { x_Add(mess, false); }
    void PostToConsole(const vorn::SDiagMessage& mess) override { x_Add(mess, true); }
    std::string GetLogName(void) override { return m_Name; }

    std::vector<SCaptured> m_Posted;
    std::vector<SCaptured> m_Console;
    bool* m_Destroyed = nullptr;

private:
    // Posts may come from several threads at once
    void x_Add(const vorn::SDiagMessage& mess, bool console)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        SCaptured c;
        c.severity = mess.m_Severity;
        c.text.assign(mess.m_Text ? mess.m_Text : "", mess.m_TextLength);
        c.err_code = mess.m_ErrCode;
        c.err_subcode = mess.m_ErrSubCode;
        c.err_text = mess.m_ErrText ? mess.m_ErrText : "";
        c.flags = mess.m_Flags;
        mess.Write(c.line, vorn::SDiagMessage::fWrite_NoEndOfLine);
        c.console = console;
        (console ? m_Console : m_Posted).push_back(c);
    }
    std::string m_Name;
    std::mutex  m_Mutex;
};

/// Installs a capture handler and restores every setting afterwards.
class CDiagCapture
{
public:
    CDiagCapture(void) : m_Handler(new CCaptureHandler)
    {
        vorn::SetDiagHandler(m_Handler, true);
    }
    CCaptureHandler& operator*(void) { return *m_Handler; }
    CCaptureHandler* operator->(void) { return m_Handler; }
    const std::vector<SCaptured>& Posted(void) const { return m_Handler->m_Posted; }
private:
    vorn::CDiagRestorer m_Restorer;
    CCaptureHandler*    m_Handler;
};

/// Redirects std::cerr into a string while alive.
class CCerrCapture
{
public:
    CCerrCapture(void) : m_Old(std::cerr.rdbuf(m_Buf.rdbuf())) {}
    ~CCerrCapture(void) { std::cerr.rdbuf(m_Old); }
    std::string Str(void) const { return m_Buf.str(); }
private:
    std::ostringstream m_Buf;
    std::streambuf*    m_Old;
};

} // namespace vorn_test

#endif
