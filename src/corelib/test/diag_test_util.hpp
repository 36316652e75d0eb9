#ifndef CORELIB_TEST___DIAG_TEST_UTIL__HPP
#define CORELIB_TEST___DIAG_TEST_UTIL__HPP

// Shared by the tests that look at posted diagnostics: a handler that keeps
// what it receives and a scoped capture that installs it.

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

    /// A copy of the posts so far, safe while other threads still post.
    std::vector<SCaptured> Snapshot(void)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Posted;
    }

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

/// Installs a capture handler and restores every setting afterwards
/// (the handler and the post level among them).
class CDiagCapture
{
public:
    /// Keeps the post level as it is.
    CDiagCapture(void) : m_Handler(new CCaptureHandler)
    {
        vorn::SetDiagHandler(m_Handler, true);
    }
    /// Also lets through every post from `post_level` up.
    explicit CDiagCapture(vorn::EDiagSev post_level) : CDiagCapture()
    {
        vorn::SetDiagPostLevel(post_level);
    }
    CCaptureHandler& operator*(void) { return *m_Handler; }
    CCaptureHandler* operator->(void) { return m_Handler; }
    /// Only while no other thread posts; see Posts().
    const std::vector<SCaptured>& Posted(void) const { return m_Handler->m_Posted; }
    /// A copy, safe while other threads still post.
    std::vector<SCaptured> Posts(void) const { return m_Handler->Snapshot(); }

    /// Exactly one post, with this severity, code and leading text.
    void ExpectOne(vorn::EDiagSev sev, int code, int subcode,
                   const std::string& text) const
    {
        ASSERT_EQ(1u, Posted().size());
        const SCaptured& p = Posted()[0];
        EXPECT_EQ(sev, p.severity);
        EXPECT_EQ(code, p.err_code);
        EXPECT_EQ(subcode, p.err_subcode);
        EXPECT_EQ(text, p.text.substr(0, text.size())) << p.text;
    }
private:
    vorn::CDiagRestorer m_Restorer;
    CCaptureHandler*    m_Handler;
};

/// The one post that starts with `prefix` (nullptr, and a failure, if
/// there is none or more than one); an exception written into a message
/// may add posts of its own report, hence the prefix.
inline const SCaptured* FindPost(const std::vector<SCaptured>& posts,
                                 const std::string& prefix)
{
    const SCaptured* found = nullptr;
    for (const SCaptured& p : posts) {
        if (p.text.compare(0, prefix.size(), prefix) == 0) {
            EXPECT_EQ(nullptr, found) << "posted twice: " << p.text;
            found = &p;
        }
    }
    EXPECT_NE(nullptr, found) << "not posted: " << prefix;
    return found;
}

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
