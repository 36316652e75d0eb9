#ifndef ALGO_TOVIN_API___EFFSEARCHSPACE_CALC__HPP
#define ALGO_TOVIN_API___EFFSEARCHSPACE_CALC__HPP

/// @file effsearchspace_calc.hpp
/// Effective search spaces and length adjustments of a whole query batch,
/// written into the query information the batch's searches share.

#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/core/tovin_queryinfo.hpp>
#include <algo/tovin/core/tovin_stat.hpp>

namespace vorn {
namespace tovin {

class CEffectiveSearchSpaceCalculator
{
public:
    /// The options are left as they were; a given score block stays the
    /// caller's, without one a temporary unfiltered one is made.
    CEffectiveSearchSpaceCalculator(CRef<IQueryFactory> query_factory,
                                    const CTovinOptions& options, Int4 db_num_seqs,
                                    Int8 db_num_bases, TovinScoreBlk* sbp = nullptr);

    /// The first non-zero space among the query's contexts, else 0.
    Int8 GetEffSearchSpace(size_t query_index = 0) const;
    /// Not checked against the contexts of the query information.
    Int8 GetEffSearchSpaceForContext(size_t ctx_index) const;
    TovinQueryInfo* GetQueryInfo() const { return m_QueryInfoBlock; }

private:
    CRef<IQueryFactory> m_Factory;
    ETovinProgramType   m_ProgramType;
    TovinQueryInfo*     m_QueryInfoBlock;
};

}  // namespace tovin
}  // namespace vorn

#endif
