/*
 * Holds the shared behaviour of query data: building it once on demand, summing lengths, and
 * answering questions about messages and validity. The factory and ILocalQueryData both cache what
 * they compute. Calls that take a query index check it first and throw when it is out of range.
 */
#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include <stdexcept>
#include <string>

namespace vorn {
namespace tovin {

CRef<ILocalQueryData> IQueryFactory::MakeLocalQueryData(const CTovinOptions* options)
{
    // Only the first call uses options; later calls get the cached object even if they pass
    // different ones.
    if (m_LocalQueryData.Empty())
        m_LocalQueryData = x_MakeLocalQueryData(options);
    return m_LocalQueryData;
}

CRef<IRemoteQueryData> IQueryFactory::MakeRemoteQueryData(void)
{
    if (m_RemoteQueryData.Empty())
        m_RemoteQueryData = x_MakeRemoteQueryData();
    return m_RemoteQueryData;
}

size_t ILocalQueryData::GetSumOfSequenceLengths(void)
{
    // Zero doubles as "not computed yet", so a total of zero is worked out again on each call.
    // Lengths 100, a failing query and 50 give 150.
    if (m_SumOfSequenceLengths != 0)
        return m_SumOfSequenceLengths;
    const size_t n = GetNumQueries();
    for (size_t i = 0; i < n; ++i) {
        try {
            m_SumOfSequenceLengths += GetSeqLength(i);
        } catch (const CTovinException&) {
            // a query without a length adds nothing
        }
    }
    return m_SumOfSequenceLengths;
}

void ILocalQueryData::FlushSequenceData(void)
{
    m_SequenceBlk.Reset();
}

void ILocalQueryData::GetMessages(TSearchMessages& messages) const
{
    messages = m_Messages;
}

void ILocalQueryData::GetQueryMessages(size_t index, TQueryMessages& qmsgs)
{
    x_ValidateIndex(index);
    // The lists are filled while the query buffer is built; a batch that
    // failed as a whole still leaves every query's list behind.
    if (m_Messages.empty()) {
        try {
            GetSequenceBlk();
        } catch (const CException&) {
            // The failure is swallowed only if it left a list for this query; otherwise there is
            // nothing to return and it goes on to the caller.
            if (index >= m_Messages.size())
                throw;
        }
    }
    qmsgs = m_Messages[index];
}

bool ILocalQueryData::IsValidQuery(size_t index)
{
    x_ValidateIndex(index);
    const TovinQueryInfo* qinfo = GetQueryInfo();
    for (int c = qinfo->first_context; c <= qinfo->last_context; ++c) {
        const TovinContextInfo& ctx = qinfo->context_array[c];
        if (ctx.query_index == int(index) && !ctx.is_valid)
            return false;
    }
    return true;
}

bool ILocalQueryData::IsAtLeastOneQueryValid(void)
{
    const size_t n = GetNumQueries();
    for (size_t i = 0; i < n; ++i) {
        if (IsValidQuery(i))
            return true;
    }
    return false;
}

void ILocalQueryData::x_ValidateIndex(size_t index)
{
    const size_t n = GetNumQueries();
    // With 3 queries the valid indices are 0 to 2, and 3 is refused.
    if (index >= n) {
        throw std::out_of_range("Index " + std::to_string(index) + " out of range (" +
                                std::to_string(n) + " max)");
    }
}

} // namespace tovin
} // namespace vorn
