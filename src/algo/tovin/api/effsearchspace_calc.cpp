/*
 * Computes effective search spaces once, in the constructor, and then serves them by query or by
 * context. The constructor takes the query info block from the factory's query data, obtains a
 * score block and lets TOVIN_CalcEffLengths fill in the block that both getters read. If the
 * caller brings no score block, one is built with query filtering switched off for just that step.
 */
#include <algo/tovin/api/effsearchspace_calc.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_setup.hpp>

#include <memory>

namespace vorn {
namespace tovin {

namespace {

/// Filtering off in the query options for as long as it lives: the score
/// block of the statistics must see the queries unmasked.
class CFilteringOff
{
public:
    // The caller's two pointers are saved in the initializer list before the body overwrites them.
    // query_options must not be null and must outlive this object.
    explicit CFilteringOff(QuerySetUpOptions* query_options)
        : m_Options(query_options),
          m_Filtering(query_options->filtering_options),
          m_FilterString(query_options->filter_string)
    {
        m_Options->filter_string = nullptr;
        m_Options->filtering_options = nullptr;
        STovinFilterOptionsNew(&m_Options->filtering_options, eFilterNone);
    }
    ~CFilteringOff()
    {
        // Frees only the temporary eFilterNone options; the saved pointers go back unchanged, so
        // whoever owned them still does. Copying is deleted because two copies would free and
        // restore twice.
        STovinFilterOptionsFree(m_Options->filtering_options);
        m_Options->filtering_options = m_Filtering;
        m_Options->filter_string = m_FilterString;
    }
    CFilteringOff(const CFilteringOff&) = delete;
    CFilteringOff& operator=(const CFilteringOff&) = delete;

private:
    QuerySetUpOptions*   m_Options;
    STovinFilterOptions* m_Filtering;
    char*                m_FilterString;
};

}  // namespace

CEffectiveSearchSpaceCalculator::CEffectiveSearchSpaceCalculator(CRef<IQueryFactory> query_factory,
                                                                 const CTovinOptions& options,
                                                                 Int4 db_num_seqs,
                                                                 Int8 db_num_bases,
                                                                 TovinScoreBlk* sbp)
    : m_Factory(query_factory), m_ProgramType(options.GetProgramType()), m_QueryInfoBlock(nullptr)
{
    CRef<ILocalQueryData> query_data = m_Factory->MakeLocalQueryData(&options);
    m_QueryInfoBlock = query_data->GetQueryInfo();
    std::unique_ptr<CTovinOptionsMemento> memento(options.CreateSnapshot());

    // Declared outside the if block because sbp may point into it until TOVIN_CalcEffLengths has
    // run. A score block passed by the caller is used directly and never put in this wrapper.
    CTovinScoreBlk own_sbp;
    if (!sbp) {
        // The original filter settings return at the end of this block, also when CreateScoreBlock
        // throws, and while the memento is still alive.
        CFilteringOff unfiltered(memento->m_QueryOpts);
        TSearchMessages dropped;
        own_sbp.Reset(CSetupFactory::CreateScoreBlock(memento.get(), query_data, nullptr,
                                                      dropped));
        sbp = own_sbp.Get();
    }

    CTovinEffectiveLengthsParameters eff_params;
    TovinEffectiveLengthsParametersNew(memento->m_EffLenOpts, db_num_bases, db_num_seqs,
                                       &eff_params.Slot());
    const int16_t status = TOVIN_CalcEffLengths(m_ProgramType, memento->m_ScoringOpts,
                                                eff_params.Get(), sbp, m_QueryInfoBlock, nullptr);
    // A failed calculation throws out of the constructor, so no object exists whose getters could
    // return unfilled values.
    if (status != 0)
        VORN_THROW(CTovinException, eCoreTovinError, "TOVIN_CalcEffLengths failed");
}

Int8 CEffectiveSearchSpaceCalculator::GetEffSearchSpace(size_t query_index) const
{
    return TovinQueryInfoGetEffSearchSpace(m_QueryInfoBlock, m_ProgramType,
                                           static_cast<int>(query_index));
}

// Takes a context index, not a query index, and reads the array without a range check; the caller
// must stay within the block's contexts.
Int8 CEffectiveSearchSpaceCalculator::GetEffSearchSpaceForContext(size_t ctx_index) const
{
    return m_QueryInfoBlock->context_array[ctx_index].eff_searchsp;
}

}  // namespace tovin
}  // namespace vorn
