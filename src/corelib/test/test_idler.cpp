// The process-wide idler and the exit-action guard.

#include <corelib/vornapp.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using vorn_test::CCaptureHandler;
using vorn_test::CDiagCapture;

namespace {

class CReopenCounter : public CCaptureHandler
{
public:
    explicit CReopenCounter(std::vector<TReopenFlags>* calls) : m_Calls(calls) {}
    void Reopen(TReopenFlags flags) override { m_Calls->push_back(flags); }
private:
    std::vector<TReopenFlags>* m_Calls;
};

// Counts its runs and tells when it is deleted.
class CCountingIdler : public IVornIdler
{
public:
    CCountingIdler(int* runs, bool* deleted) : m_Runs(runs), m_Deleted(deleted) {}
    ~CCountingIdler(void) override { *m_Deleted = true; }
    void Idle(void) override { ++*m_Runs; }
private:
    int*  m_Runs;
    bool* m_Deleted;
};

class CRecordAction : public CVornActionGuard::CAction_Base
{
public:
    CRecordAction(std::vector<std::string>* log, const char* name, bool fail = false)
        : m_Log(log), m_Name(name), m_Fail(fail) {}
    void ExecuteAction(void) override
    {
        m_Log->push_back(m_Name);
        if (m_Fail) {
            throw std::runtime_error(m_Name + " failed");
        }
    }
private:
    std::vector<std::string>* m_Log;
    std::string m_Name;
    bool m_Fail;
};

} // namespace

// Must run before any other idler call of this process: the wrapper is
// made by the first call, with the default idler.
TEST(Idler, FirstRunReopensTheDiagnosticFiles)
{
    std::vector<CDiagHandler::TReopenFlags> calls;
    CDiagRestorer restore;
    SetDiagHandler(new CReopenCounter(&calls), true);
    RunIdler();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(CDiagHandler::TReopenFlags(CDiagHandler::fReopen_IfDue), calls[0]);
    EXPECT_NE(nullptr, dynamic_cast<CDefaultIdler*>(GetIdler(eTakeOwnership)));
}

TEST(Idler, OwnershipDecidesWhoDeletes)
{
    int runs_a = 0, runs_b = 0;
    bool deleted_a = false, deleted_b = false;
    CCountingIdler* a = new CCountingIdler(&runs_a, &deleted_a);
    SetIdler(a, eTakeOwnership);
    SetIdler(a, eTakeOwnership);    // the same idler: kept
    EXPECT_FALSE(deleted_a);
    RunIdler();
    EXPECT_EQ(1, runs_a);

    // the caller takes it over, so replacing it leaves it alive
    EXPECT_EQ(a, GetIdler(eNoOwnership));
    CCountingIdler* b = new CCountingIdler(&runs_b, &deleted_b);
    SetIdler(b, eTakeOwnership);
    EXPECT_FALSE(deleted_a);
    delete a;
    RunIdler();
    EXPECT_EQ(1, runs_a);
    EXPECT_EQ(1, runs_b);

    // an owned idler goes with its replacement by none; then nothing runs
    SetIdler(nullptr, eNoOwnership);
    EXPECT_TRUE(deleted_b);
    EXPECT_EQ(nullptr, GetIdler());
    RunIdler();
}

TEST(Idler, IdleMayReachTheIdlerItself)
{
    // the wrapper's lock is taken again from inside Idle
    class CSelfAsking : public IVornIdler
    {
    public:
        void Idle(void) override { m_Seen = GetIdler(eTakeOwnership); }
        IVornIdler* m_Seen = nullptr;
    };
    CSelfAsking* idler = new CSelfAsking;
    SetIdler(idler, eTakeOwnership);
    RunIdler();
    EXPECT_EQ(idler, idler->m_Seen);
    SetIdler(nullptr);
}

TEST(ExitActions, AFailingActionIsReportedAndTheRestRun)
{
    CDiagCapture capture(eDiag_Info);
    std::vector<std::string> log;
    {
        CVornActionGuard guard;
        guard.AddAction(new CRecordAction(&log, "first"));
        guard.AddAction(new CRecordAction(&log, "second", true));
        guard.AddAction(new CRecordAction(&log, "third"));
        guard.ExecuteActions();
        EXPECT_EQ(std::vector<std::string>({"first", "second", "third"}), log);
        const vorn_test::SCaptured* post =
            vorn_test::FindPost(capture.Posted(), "Error executing action: ");
        ASSERT_NE(nullptr, post);
        EXPECT_EQ("Error executing action: second failed", post->text);
        EXPECT_EQ(eDiag_Error, post->severity);

        // the list is empty now
        guard.ExecuteActions();
        EXPECT_EQ(3u, log.size());
        guard.AddAction(new CRecordAction(&log, "at exit"));
    }
    // the destructor runs what was added since
    EXPECT_EQ("at exit", log.back());
    EXPECT_EQ(4u, log.size());
}
