#ifndef ALGO_TOVIN_API___QUERY_DATA__HPP
#define ALGO_TOVIN_API___QUERY_DATA__HPP

/// @file query_data.hpp
/// A set of queries (or subjects) and the two views made of them on
/// demand: what the engine consumes, and what remote searches and subject
/// sources consume.

#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/search_messages.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <corelib/vornobj.hpp>
#include <list>

namespace vorn {
namespace tovin {

class CTovinOptions;

class ILocalQueryData : public CObject
{
public:
    ILocalQueryData(void) : m_SumOfSequenceLengths(0) {}

    /// Built on the first call; owned by the query data.
    virtual TOVIN_SequenceBlk* GetSequenceBlk(void) = 0;
    /// Built on the first call; owned by the query data.
    virtual TovinQueryInfo* GetQueryInfo(void) = 0;
    virtual size_t GetNumQueries(void) = 0;
    virtual CConstRef<objects::CSeq_loc> GetSeq_loc(size_t index) = 0;
    virtual size_t GetSeqLength(size_t index) = 0;

    /// Queries whose length cannot be found count 0; a sum of 0 is not kept.
    size_t GetSumOfSequenceLengths(void);
    /// Frees the query buffer; the query information and messages stay.
    void FlushSequenceData(void);
    void GetMessages(TSearchMessages& messages) const;
    void GetQueryMessages(size_t index, TQueryMessages& qmsgs);
    /// False when any context of the query is invalid.
    bool IsValidQuery(size_t index);
    bool IsAtLeastOneQueryValid(void);

protected:
    /// Throws std::out_of_range for an index past the last query.
    void x_ValidateIndex(size_t index);

    CTOVIN_SequenceBlk m_SequenceBlk;
    CTovinQueryInfo    m_QueryInfo;
    TSearchMessages    m_Messages;

private:
    size_t m_SumOfSequenceLengths;
};

class IRemoteQueryData : public CObject
{
public:
    typedef std::list<CRef<objects::CSeq_loc>> TSeqLocs;

    virtual CRef<objects::CBioseq_set> GetBioseqSet(void) = 0;
    /// A copy of the list; the locations are shared.
    virtual TSeqLocs GetSeqLocs(void) = 0;

protected:
    CRef<objects::CBioseq_set> m_BioseqSet;
    TSeqLocs                   m_SeqLocs;
};

class IQueryFactory : public CObject
{
public:
    /// Made once: the options of the first successful call stay in force,
    /// and must outlive the query data.
    CRef<ILocalQueryData> MakeLocalQueryData(const CTovinOptions* options);
    CRef<IRemoteQueryData> MakeRemoteQueryData(void);

protected:
    virtual CRef<ILocalQueryData> x_MakeLocalQueryData(const CTovinOptions* options) = 0;
    virtual CRef<IRemoteQueryData> x_MakeRemoteQueryData(void) = 0;

    CRef<ILocalQueryData>  m_LocalQueryData;
    CRef<IRemoteQueryData> m_RemoteQueryData;
};

} // namespace tovin
} // namespace vorn

#endif
