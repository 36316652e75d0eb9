#ifndef ALGO_TOVIN_API___OBJMGRFREE_QUERY_DATA__HPP
#define ALGO_TOVIN_API___OBJMGRFREE_QUERY_DATA__HPP

/// @file objmgrfree_query_data.hpp
/// Queries (or subjects) given as raw Bioseqs, without an object manager.

#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/query_source.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqset/Bioseq_set.hpp>

namespace vorn {
namespace tovin {

class CObjMgrFree_QueryFactory : public IQueryFactory
{
public:
    /// The Bioseq is shared, wrapped in a set of one.
    explicit CObjMgrFree_QueryFactory(CConstRef<objects::CBioseq> bioseq);
    /// An empty set fails when a view of it is asked for.
    explicit CObjMgrFree_QueryFactory(CConstRef<objects::CBioseq_set> bioseq_set);

    /// A new set whose one entry holds the Bioseq itself.
    static CRef<objects::CBioseq_set> x_BioseqSetFromBioseq(const objects::CBioseq& bioseq);

protected:
    CRef<ILocalQueryData> x_MakeLocalQueryData(const CTovinOptions* options) override;
    CRef<IRemoteQueryData> x_MakeRemoteQueryData(void) override;

private:
    CConstRef<objects::CBioseq_set> m_BioseqSet;
};

class CObjMgrFree_LocalQueryData : public ILocalQueryData
{
public:
    CObjMgrFree_LocalQueryData(CConstRef<objects::CBioseq_set> bioseq_set,
                               const CTovinOptions* options);

    TOVIN_SequenceBlk* GetSequenceBlk(void) override;
    TovinQueryInfo* GetQueryInfo(void) override;
    size_t GetNumQueries(void) override;
    CConstRef<objects::CSeq_loc> GetSeq_loc(size_t index) override;
    size_t GetSeqLength(size_t index) override;

private:
    const CTovinOptions*            m_Options;
    CConstRef<objects::CBioseq_set> m_BioseqSet;
    CRef<ITovinQuerySource>         m_QuerySource;
};

class CObjMgrFree_RemoteQueryData : public IRemoteQueryData
{
public:
    explicit CObjMgrFree_RemoteQueryData(CConstRef<objects::CBioseq_set> bioseq_set);

    /// The client's own set.
    CRef<objects::CBioseq_set> GetBioseqSet(void) override;
    /// Whole locations on copies of each Bioseq's first id; empty for a set
    /// that holds no Bioseq.
    TSeqLocs GetSeqLocs(void) override;

private:
    CConstRef<objects::CBioseq_set> m_ClientBioseqSet;
};

} // namespace tovin
} // namespace vorn

#endif
