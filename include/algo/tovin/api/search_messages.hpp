#ifndef ALGO_TOVIN_API___SEARCH_MESSAGES__HPP
#define ALGO_TOVIN_API___SEARCH_MESSAGES__HPP

/// @file search_messages.hpp
/// Per-query messages that travel from setup to the results.

#include <algo/tovin/core/tovin_message.hpp>
#include <corelib/vornobj.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {

/// One immutable message: severity, error id and text.
class CSearchMessage : public CObject
{
public:
    CSearchMessage(ETovinSeverity severity, int error_id, const std::string& message)
        : m_Severity(severity), m_ErrorId(error_id), m_Message(message) {}

    ETovinSeverity     GetSeverity(void) const { return m_Severity; }
    int                GetErrorId(void) const { return m_ErrorId; }
    const std::string& GetMessage(void) const { return m_Message; }

    bool operator==(const CSearchMessage& rhs) const;
    bool operator!=(const CSearchMessage& rhs) const { return !(*this == rhs); }
    /// By error id, then severity, then text.
    bool operator<(const CSearchMessage& rhs) const;

private:
    ETovinSeverity m_Severity;
    int            m_ErrorId;
    std::string    m_Message;
};

/// The messages of one query.
class TQueryMessages : public std::vector<CRef<CSearchMessage>>
{
public:
    /// Makes a query's id, never empty, when it is first read: the id of
    /// a query without messages is never read, and its title costs more
    /// to make than a short query's search.
    typedef std::function<std::string(void)> TIdMaker;

    void SetQueryId(const std::string& id)
    {
        m_IdString = id;
        m_IdMaker.reset();
    }
    void SetQueryIdMaker(TIdMaker maker)
    {
        m_IdString.clear();
        m_IdMaker = std::make_shared<const TIdMaker>(std::move(maker));
    }
    const std::string& GetQueryId(void) const;
    void               Combine(const TQueryMessages& other);

private:
    mutable std::string                     m_IdString;
    mutable std::shared_ptr<const TIdMaker> m_IdMaker;
};

/// The messages of a batch, one entry per query in the batch's order.
class TSearchMessages : public std::vector<TQueryMessages>
{
public:
    bool        HasMessages(void) const;
    std::string ToString(void) const;
    /// One message object, referenced from every query's list.
    void AddMessageAllQueries(ETovinSeverity severity, int error_id,
                              const std::string& message);
    /// Sorts each list and drops messages equal to the one before.
    void RemoveDuplicates(void);
    /// Merges the lists of another search over the same batch; throws
    /// CTovinException (eInvalidArgument) when the other has more queries.
    void Combine(const TSearchMessages& other);
};

} // namespace tovin
} // namespace vorn

#endif
