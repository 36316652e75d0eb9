/*
 * Checks the thread's last-error record and a reference member that builds its object on demand.
 * The setters overwrite one record and return a pointer to it, so the tests compare code,
 * category, extra text and printed form, then repeat the exercise in a second thread to show that
 * the records are separate. The reference test counts constructions and destructions in two shared
 * counters, which it zeroes before each of its two scenarios.
 */
#include <corelib/vornerror.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornthr.hpp>
#include <corelib/tempstr.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

static std::string Text(const CVornError& e)
{
    std::ostringstream os;
    os << e;
    return os.str();
}

TEST(LastError, SettersAndText)
{
    CVornError* e = CVornError::SetErrno(2);
    EXPECT_EQ(e, CVornError::GetLast());
    EXPECT_EQ("2: " + std::string(std::strerror(2)), Text(*e));
    EXPECT_EQ(CVornError::eCategoryGeneric, e->Category());
    EXPECT_EQ(2, e->Native());

    const std::string extra_str = "from string";
    std::string moved = "moved";
    // The CTempString row passes a length of 9, which ends the literal after "view text"; the
    // record has to respect that length, not the terminating null. The string&& row empties a
    // captured local, so its function can run only once.
    struct { const char* name; std::function<CVornError*()> set;
             const char* extra; } cases[] = {
        {"const char*", [] { return CVornError::Set(CVornError::eUnknown, "c text"); }, "c text"},
        {"string",      [&] { return CVornError::Set(CVornError::eUnknown, extra_str); }, "from string"},
        {"string&&",    [&] { return CVornError::Set(CVornError::eUnknown, std::move(moved)); }, "moved"},
        {"CTempString", [] { return CVornError::Set(CVornError::eUnknown,
                                 CTempString("view text here", 9)); }, "view text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVornError* r = c.set();
        EXPECT_EQ(4096, r->Code());
        EXPECT_EQ(4096, r->Native());
        EXPECT_EQ(CVornError::eCategoryOwn, r->Category());
        EXPECT_EQ(c.extra, r->Extra());
        // Code 4096 prints just the extra text after the number, while generic codes such as 2
        // above and 22 below print the strerror() text.
        EXPECT_EQ("4096: " + std::string(c.extra), Text(*r));
    }

    // A set without text clears the text; every setter replaces all.
    CVornError::Set(CVornError::eUnknown, "old");
    e = CVornError::Set(CVornError::eInvalidArgument);
    EXPECT_EQ("", e->Extra());
    EXPECT_EQ(CVornError::eCategoryGeneric, e->Category());
    EXPECT_EQ("22: " + std::string(std::strerror(22)), Text(*e));

    e = CVornError::SetErrno(ERANGE, std::string("12345678901234567890"));
    EXPECT_EQ(ERANGE, e->Code());
    EXPECT_EQ("12345678901234567890", e->Extra());

    CVornError::Set(CVornError::eUnknown, "old");
    // The cast selects the const char* form; a null pointer has to clear the text left by the
    // previous call, not keep "old".
    EXPECT_EQ("", CVornError::SetErrno(EIO, (const char*) 0)->Extra());

    errno = EACCES;
    e = CVornError::SetFromErrno("path/x");
    EXPECT_EQ(EACCES, e->Code());
    EXPECT_EQ("path/x", e->Extra());
    errno = ENOENT;
    e = CVornError::SetFromErrno();
    EXPECT_EQ(ENOENT, e->Code());
    EXPECT_EQ("", e->Extra());
}

TEST(LastError, PerThreadRecords)
{
    CVornError::Set(CVornError::eUnknown, "main");
    std::string other_before, other_after;
    int errno_after_first_use = 0;
    std::thread t([&] {
        // errno belongs to the thread, so reading EPIPE back right after GetLast() shows that
        // setting up the record leaves errno alone.
        errno = EPIPE;
        CVornError* mine = CVornError::GetLast();   // first use in thread
        errno_after_first_use = errno;
        other_before = mine->Extra();
        CVornError::SetErrno(EIO, "thread");
        other_after = CVornError::GetLast()->Extra();
    });
    // The lambda writes to locals of this function by reference, so they may be read only after
    // the join.
    t.join();
    EXPECT_EQ(EPIPE, errno_after_first_use);
    EXPECT_EQ("", other_before);
    EXPECT_EQ("thread", other_after);
    EXPECT_EQ("main", CVornError::GetLast()->Extra());
    EXPECT_EQ(4096, CVornError::GetLast()->Code());
}


namespace {
std::atomic<int> s_Created(0), s_Destroyed(0);

class CCounted : public CObject
{
public:
    CCounted()  { ++s_Created; }
    ~CCounted() { ++s_Destroyed; }
    int m_Value = 7;
};

struct SHolder {
    CAutoInitRef<CCounted> m_Ref;
};
} // namespace

TEST(AutoInitRef, CreatedOnFirstAccessReleasedWithOwner)
{
    s_Created = s_Destroyed = 0;
    {
        SHolder never;
        EXPECT_FALSE(never.m_Ref.IsInitialized());
    }
    EXPECT_EQ(0, s_Created.load());
    EXPECT_EQ(0, s_Destroyed.load());

    {
        std::unique_ptr<SHolder> holder(new SHolder);
        EXPECT_EQ(7, holder->m_Ref->m_Value);
        EXPECT_TRUE(holder->m_Ref.IsInitialized());
        CCounted& first = *holder->m_Ref;
        EXPECT_EQ(&first, &*holder->m_Ref);
        EXPECT_TRUE(first.ReferencedOnlyOnce());
        // Two references exist from here. Resetting the holder leaves one, and the object dies
        // when extra goes out of scope, so the destroyed count turns from 0 to 1 only after the
        // closing brace.
        CRef<CCounted> extra(&first);    // outlives the holder
        EXPECT_EQ(1, s_Created.load());
        holder.reset();                  // releases only its own reference
        EXPECT_EQ(0, s_Destroyed.load());
        EXPECT_TRUE(extra->ReferencedOnlyOnce());
    }
    EXPECT_EQ(1, s_Destroyed.load());

    // Concurrent first accesses build one object.
    s_Created = s_Destroyed = 0;
    {
        SHolder shared;
        std::vector<std::thread> threads;
        std::vector<CCounted*> seen(4);
        for (int i = 0; i < 4; ++i) {
            // i is captured by value because the loop changes it; seen already has four elements,
            // so the threads write to separate ones and need no lock.
            threads.emplace_back([&, i] { seen[i] = &*shared.m_Ref; });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(1, s_Created.load());
        for (auto* p : seen) EXPECT_EQ(seen[0], p);
    }
    EXPECT_EQ(1, s_Destroyed.load());
}
