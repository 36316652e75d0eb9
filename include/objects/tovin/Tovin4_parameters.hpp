#ifndef OBJECTS_TOVIN___TOVIN4_PARAMETERS__HPP
#define OBJECTS_TOVIN___TOVIN4_PARAMETERS__HPP

/// @file Tovin4_parameters.hpp
/// Named, typed values of the remote-search protocol, looked up and set
/// by exact name.

#include <objects/tovin/Tovin4_parameters_.hpp>
#include <objects/tovin/Tovin4_parameter.hpp>
#include <objects/tovin/Tovin4_value.hpp>

#include <string>

namespace vorn {
namespace objects {

class CTovin4_cutoff;

class CTovin4_parameters : public CTovin4_parameters_Base
{
    typedef CTovin4_parameters_Base Tparent;
public:
    CTovin4_parameters(void) {}
    ~CTovin4_parameters(void) {}

    /// The first parameter of exactly that name, or null.
    CRef<CTovin4_parameter> GetParamByName(std::string name) const;

    /// Sets the value of the first parameter of the name in place, or
    /// appends a new parameter; the value takes the overload's variant.
    CRef<CTovin4_parameter> Add(std::string name, const int& value);
    CRef<CTovin4_parameter> Add(std::string name, const std::string& value);
    /// Text, so that a literal does not become a boolean.
    CRef<CTovin4_parameter> Add(std::string name, const char* value);
    CRef<CTovin4_parameter> Add(std::string name, bool value);
    CRef<CTovin4_parameter> Add(std::string name, double value);
    CRef<CTovin4_parameter> Add(std::string name, Int8 value);
    CRef<CTovin4_parameter> Add(std::string name, ETovin4_strand_type value);
    /// The value shares the caller's cutoff.
    CRef<CTovin4_parameter> Add(std::string name, const CTovin4_cutoff& value);

private:
    CTovin4_parameters(const CTovin4_parameters&) = delete;
    CTovin4_parameters& operator=(const CTovin4_parameters&) = delete;

    /// The value of the parameter of the name, made when there is none.
    CTovin4_value& x_SetValue(const std::string& name, CRef<CTovin4_parameter>& param);
};

} // namespace objects
} // namespace vorn

#endif
