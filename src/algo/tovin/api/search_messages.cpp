/*
 * Keeps the messages of a search by query, each query holding a list of shared message objects and
 * an id that may be made on first request. Two sets are merged index by index, after which each
 * list is sorted and stripped of repeats. That clean-up depends on the two message comparisons
 * agreeing on what is equal.
 */
#include <algo/tovin/api/search_messages.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>

namespace vorn {
namespace tovin {

bool CSearchMessage::operator==(const CSearchMessage& rhs) const
{
    return m_Severity == rhs.m_Severity && m_ErrorId == rhs.m_ErrorId
        && m_Message == rhs.m_Message;
}

// Orders by error id, then severity, then text. These are the fields operator== compares, so equal
// messages end up side by side after a sort.
bool CSearchMessage::operator<(const CSearchMessage& rhs) const
{
    if (m_ErrorId != rhs.m_ErrorId)
        return m_ErrorId < rhs.m_ErrorId;
    if (m_Severity != rhs.m_Severity)
        return m_Severity < rhs.m_Severity;
    return m_Message < rhs.m_Message;
}

const std::string& TQueryMessages::GetQueryId(void) const
{
    if (m_IdMaker) {
        // The maker runs once: its result is stored and the maker dropped, so later calls return
        // the stored string.
        m_IdString = (*m_IdMaker)();
        m_IdMaker.reset();
    }
    return m_IdString;
}

void TQueryMessages::Combine(const TQueryMessages& other)
{
    if (m_IdString.empty() && !m_IdMaker) {
        m_IdString = other.m_IdString;
        m_IdMaker = other.m_IdMaker;
    }
    if (empty()) {
        *this = other;
        return;
    }
    insert(end(), other.begin(), other.end());
}

bool TSearchMessages::HasMessages(void) const
{
    for (const auto& q : *this)
        if (!q.empty())
            return true;
    return false;
}

std::string TSearchMessages::ToString(void) const
{
    std::string out;
    for (const auto& q : *this) {
        for (const auto& m : q) {
            switch (m->GetSeverity()) {
            case eSeverityInfo:    out += "Informational Message"; break;
            case eSeverityWarning: out += "Warning"; break;
            case eSeverityError:   out += "Error"; break;
            case eSeverityFatal:   out += "Fatal Error"; break;
            default:               out += "Message"; break;
            }
            out += ": ";
            out += m->GetMessage();
            // Each entry ends in a space, the last one too: a warning with text "x" gives
            // "Warning: x ".
            out += ' ';
        }
    }
    return out;
}

void TSearchMessages::AddMessageAllQueries(ETovinSeverity severity, int error_id,
                                           const std::string& message)
{
    if (empty())
        return;
    // One object is shared by all the queries, so a change made through one list shows in the
    // others.
    CRef<CSearchMessage> m(new CSearchMessage(severity, error_id, message));
    for (auto& q : *this)
        q.push_back(m);
}

void TSearchMessages::RemoveDuplicates(void)
{
    auto less = [](const CRef<CSearchMessage>& a, const CRef<CSearchMessage>& b) {
        return *a < *b;
    };
    auto same = [](const CRef<CSearchMessage>& a, const CRef<CSearchMessage>& b) {
        return *a == *b;
    };
    for (auto& q : *this) {
        std::stable_sort(q.begin(), q.end(), less);
        // std::unique drops only adjacent repeats, so the sort must come first. The order of
        // arrival is lost.
        q.erase(std::unique(q.begin(), q.end(), same), q.end());
    }
}

void TSearchMessages::Combine(const TSearchMessages& other)
{
    if (empty()) {
        *this = other;
        return;
    }
    // Entries are matched by index; a larger other set would index past ours.
    if (other.size() > size()) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Cannot combine the messages of " + NStr::SizetToString(other.size())
                   + " queries into a set of " + NStr::SizetToString(size()));
    }
    // With 3 queries here and 2 in other, the third gains nothing but is still sorted below.
    for (size_t i = 0; i < other.size(); ++i)
        (*this)[i].Combine(other[i]);
    RemoveDuplicates();
}

} // namespace tovin
} // namespace vorn
