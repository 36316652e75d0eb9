#ifndef ALGO_TOVIN_API___TOVIN_OPTIONS_FACTORY__HPP
#define ALGO_TOVIN_API___TOVIN_OPTIONS_FACTORY__HPP

/// @file tovin_options_factory.hpp
/// Option handles by program value or task name.

#include <algo/tovin/api/tovin_options_handle.hpp>

#include <set>
#include <string>

namespace vorn {
namespace tovin {

class CTovinOptionsFactory
{
public:
    enum ETaskSets {
        eNucleotideTasks = 0,
        eProteinTasks = 1,
        eMappingTasks = 2,
        eAllTasks = 3
    };

    /// A new handle; the caller takes a counted reference to it.
    static CTovinOptionsHandle* Create(EProgram program, EAPILocality locality = eLocal);
    /// A new handle for a task name in any case.
    static CTovinOptionsHandle* CreateTask(std::string task, EAPILocality locality = eLocal);
    static std::set<std::string> GetTasks(ETaskSets choice = eAllTasks);
    static std::string GetDocumentation(const std::string& task);

private:
    CTovinOptionsFactory(void) = delete;
};

/// Throws CTovinException (eInvalidArgument) unless the task is one of
/// GetTasks(eAllTasks), compared exactly.
void ThrowIfInvalidTask(const std::string& task);

} // namespace tovin
} // namespace vorn

#endif
