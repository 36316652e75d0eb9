#ifndef ALGO_TOVIN_API___OBJMGR_QUERY_DATA__HPP
#define ALGO_TOVIN_API___OBJMGR_QUERY_DATA__HPP

/// @file objmgr_query_data.hpp
/// Queries (or subjects) held in scopes, as a query vector or as a
/// location vector.

#include <algo/tovin/api/objmgr_query_source.hpp>
#include <algo/tovin/api/query_data.hpp>
#include <objects/seqset/Bioseq_set.hpp>

#include <vector>

namespace vorn {
namespace tovin {

class CObjMgr_QueryFactory : public IQueryFactory
{
public:
    /// Each interval of a packed-interval query becomes a query of its own.
    explicit CObjMgr_QueryFactory(TSeqLocVector& queries);
    explicit CObjMgr_QueryFactory(CTovinQueryVector& queries);

    TSeqLocVector GetTSeqLocVector(void);
    objects::TSeqLocInfoVector ExtractUserSpecifiedMasks(void);
    std::vector<CRef<objects::CScope>> ExtractScopes(void);

protected:
    CRef<ILocalQueryData> x_MakeLocalQueryData(const CTovinOptions* options) override;
    CRef<IRemoteQueryData> x_MakeRemoteQueryData(void) override;

private:
    TSeqLocVector m_SeqLocVector;
    CRef<CTovinQueryVector> m_QueryVector;
};

/// Over the location form it points into the factory's vector and must
/// not outlive the factory.
class CObjMgr_LocalQueryData : public ILocalQueryData
{
public:
    CObjMgr_LocalQueryData(TSeqLocVector* queries, const CTovinOptions* options);
    CObjMgr_LocalQueryData(CTovinQueryVector& queries, const CTovinOptions* options);

    TOVIN_SequenceBlk* GetSequenceBlk(void) override;
    TovinQueryInfo* GetQueryInfo(void) override;
    size_t GetNumQueries(void) override;
    CConstRef<objects::CSeq_loc> GetSeq_loc(size_t index) override;
    size_t GetSeqLength(size_t index) override;

private:
    TSeqLocVector* m_SeqLocVector;
    CRef<CTovinQueryVector> m_QueryVector;
    const CTovinOptions* m_Options;
    CRef<ITovinQuerySource> m_QuerySource;
};

class CObjMgr_RemoteQueryData : public IRemoteQueryData
{
public:
    explicit CObjMgr_RemoteQueryData(const TSeqLocVector* queries);
    explicit CObjMgr_RemoteQueryData(CTovinQueryVector& queries);

    /// The core Bioseqs of the queries, shared; in location form a query
    /// spanning several sequences is left out.
    CRef<objects::CBioseq_set> GetBioseqSet(void) override;
    /// The queries' own location objects.
    TSeqLocs GetSeqLocs(void) override;

private:
    const TSeqLocVector* m_SeqLocVector;
    CRef<CTovinQueryVector> m_QueryVector;
};

} // namespace tovin
} // namespace vorn

#endif
