#ifndef ALGO_TOVIN_API___ZEVOVEZO_VALIDATE__HPP
#define ALGO_TOVIN_API___ZEVOVEZO_VALIDATE__HPP

/// @file zevovezo_validate.hpp
/// What the position-specific iterated search accepts as queries and
/// subjects.

#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>

namespace vorn {
namespace tovin {

class CZevOvezoValidate
{
public:
    enum EQueryFactoryType {
        eQueryFactory,
        eSubjectFactory
    };

    /// Sets the factory up with the handle's options; throws
    /// CTovinException eInvalidArgument for what the search cannot take.
    static void QueryFactory(CRef<IQueryFactory> query_factory,
                             const CTovinOptionsHandle& opts_handle,
                             EQueryFactoryType query_factory_type = eQueryFactory);
};

} // namespace tovin
} // namespace vorn

#endif
