/*
 * Installs itself as the diagnostic handler for its own lifetime and puts the previous handler
 * back when destroyed, so nested catchers must end in reverse order. Posts gather under a mutex,
 * and Take hands them over and leaves the list empty.
 */
#ifndef OBJMGR_TEST_POST_CATCHER__HPP
#define OBJMGR_TEST_POST_CATCHER__HPP

// Collects the diagnostic posts made while one test runs.

#include <corelib/vorndiag.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace post_catcher {

class CPostCatcher : public vorn::CDiagHandler
{
public:
    struct SPost {
        int code, subcode;
        std::string text;
    };
    CPostCatcher(void) : m_Old(vorn::GetDiagHandler(true)) { vorn::SetDiagHandler(this, false); }
    ~CPostCatcher(void) { vorn::SetDiagHandler(m_Old, true); }
    void Post(const vorn::SDiagMessage& mess) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        // The explicit length bounds the copy, so the text needs no terminating zero and outlives
        // the message.
        m_Posts.push_back(SPost{ int(mess.m_ErrCode), int(mess.m_ErrSubCode),
                                 std::string(mess.m_Text, mess.m_TextLength) });
    }
    std::vector<SPost> Take(void)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        std::vector<SPost> ret;
        ret.swap(m_Posts);
        return ret;
    }

private:
    vorn::CDiagHandler* m_Old;
    std::mutex          m_Mutex;
    std::vector<SPost>  m_Posts;
};

} // namespace post_catcher

#endif
