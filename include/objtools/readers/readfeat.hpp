#ifndef OBJTOOLS_READERS___READFEAT__HPP
#define OBJTOOLS_READERS___READFEAT__HPP

/// @file readfeat.hpp
/// Five-column feature tables.

#include <string>

namespace vorn {
namespace objects {

/// Decides, by feature key, whether a table's feature is taken.
class ITableFilter
{
public:
    enum EAction {
        eAction_Accept = 1,
        eAction_Warn,
        eAction_Reject
    };
    virtual ~ITableFilter(void) {}
    virtual EAction GetFeatAction(const std::string& key) const = 0;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___READFEAT__HPP
