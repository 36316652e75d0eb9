#ifndef ALGO_TOVIN_API___OPTIONS_REMOTE__HPP
#define ALGO_TOVIN_API___OPTIONS_REMOTE__HPP

/// The remote half of the options object: the options as named parameters
/// of the remote-search protocol.

#include <algo/tovin/api/program_types.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>
#include <objects/tovin/names.hpp>

#include <string>

namespace vorn {
namespace objects {
class CTovin4_parameters;
class CTovin4_value;
}
namespace tovin {

class CTovinOptionsRemote : public CObject
{
public:
    CTovinOptionsRemote(void);
    /// A deep copy of the other's list and its defaults flag.
    CTovinOptionsRemote(const CTovinOptionsRemote& other);
    ~CTovinOptionsRemote(void) override;

    CTovinOptionsRemote& operator=(const CTovinOptionsRemote&) = delete;

    // Each records the value under the index's name, drops it, or throws
    // CTovinException (eInvalidOptions); nothing at all in defaults mode.
    void SetValue(objects::ETovinOptIdx opt, int value);
    void SetValue(objects::ETovinOptIdx opt, double value);
    void SetValue(objects::ETovinOptIdx opt, Int8 value);
    void SetValue(objects::ETovinOptIdx opt, const char* value);
    void SetValue(objects::ETovinOptIdx opt, bool value);
    void SetValue(objects::ETovinOptIdx opt, EProgram value);

    /// Removes every parameter of the index's name, also in defaults mode.
    void ResetValue(objects::ETovinOptIdx opt);

    void SetDefaultsMode(bool mode) { m_DefaultsMode = mode; }
    bool GetDefaultsMode(void) const { return m_DefaultsMode; }

    objects::CTovin4_parameters* GetParameters(void) const { return m_Params.GetPointerOrNull(); }

private:
    void x_SetOneParam(objects::ETovinOptIdx opt, objects::CTovin4_value& value);
    [[noreturn]] void x_Refuse(const char* text) const;

    CRef<objects::CTovin4_parameters> m_Params;
    bool                              m_DefaultsMode;
};

} // namespace tovin
} // namespace vorn

#endif
