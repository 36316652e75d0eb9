#ifndef ALGO_TOVIN_API___VOLUME_SERIES_QUERIES__HPP
#define ALGO_TOVIN_API___VOLUME_SERIES_QUERIES__HPP

/// @file volume_series_queries.hpp
/// The queries of the searches of several volumes of one profile database,
/// one volume after the other, with one set of options.

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/setup_factory.hpp>

namespace vorn {
namespace tovin {

/// The first volume's set-up masks the query block and makes its score
/// block; the searches of the next volumes take both over instead of
/// making them again from the queries, when the volume has the matrix, gap
/// costs and scale they were made with: the rest of the set-up does not
/// depend on the volume.
class CVolumeSeriesQueryFactory : public CObjMgr_QueryFactory
{
public:
    explicit CVolumeSeriesQueryFactory(CTovinQueryVector& queries)
        : CObjMgr_QueryFactory(queries)
    {
    }

    /// What the first set-up made from the queries.
    struct SKept : public CObject {
        const CTovinOptions*                options = nullptr;
        const TOVIN_SequenceBlk*            query_block = nullptr;  ///< masked in place
        std::string                         matrix;
        int                                 gap_open = 0;
        int                                 gap_extend = 0;
        double                              scale = 0.0;
        CRef<CStructWrapper<TovinScoreBlk>> score_block;
        CRef<CTovinSeqLocWrap>              lookup_segments;
        objects::TSeqLocInfoVector          masked_regions;
        TSearchMessages                     messages;
    };

    CRef<SKept> GetKept(void) const { return m_Kept; }
    void Keep(CRef<SKept> kept) { m_Kept = kept; }

    /// Without a kept set-up the next search starts from the queries, as
    /// the first did: its set-up must not see a block masked before.
    void ForgetUnlessKept(void)
    {
        if (m_Kept.Empty())
            Forget();
    }
    void Forget(void)
    {
        m_Kept.Reset();
        m_LocalQueryData.Reset();
    }

private:
    CRef<SKept> m_Kept;
};

}  // namespace tovin
}  // namespace vorn

#endif
