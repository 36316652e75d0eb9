/*
 * Looks up and updates typed values by name in a parameter list. The Add overloads share
 * x_SetValue, which finds the first parameter of that name or appends a new one, and each then
 * selects the value variant that fits the C++ type of its argument. Adding a name again therefore
 * changes the existing entry, including its variant, and the list does not grow.
 */
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_cutoff.hpp>

namespace vorn {
namespace objects {

// Names are compared exactly and the first match in list order wins. Without a match the reference
// is null, so test it before use. The result is the object held in the list, not a copy.
CRef<CTovin4_parameter> CTovin4_parameters::GetParamByName(std::string name) const
{
    for (const CRef<CTovin4_parameter>& param : Get()) {
        // a parameter without a name fails here rather than being passed over
        if (param->GetName() == name) {
            return param;
        }
    }
    return CRef<CTovin4_parameter>();
}

// Hands the parameter back through param and returns its value for the caller to fill; a new one
// goes into the list with its name set but no variant selected yet.
CTovin4_value& CTovin4_parameters::x_SetValue(const std::string& name,
                                              CRef<CTovin4_parameter>& param)
{
    param = GetParamByName(name);
    if ( !param ) {
        param.Reset(new CTovin4_parameter);
        param->SetName(name);
        Set().push_back(param);
    }
    return param->SetValue();
}

CRef<CTovin4_parameter> CTovin4_parameters::Add(std::string name, const int& value)
{
    CRef<CTovin4_parameter> param;
    x_SetValue(name, param).SetInteger(value);
    return param;
}

CRef<CTovin4_parameter> CTovin4_parameters::Add(std::string name, const std::string& value)
{
    CRef<CTovin4_parameter> param;
    x_SetValue(name, param).SetString(value);
    return param;
}

// Without this overload a literal would go to the bool one, since pointer to bool is a built-in
// conversion and is preferred to building a std::string. A null pointer is stored as empty text.
CRef<CTovin4_parameter> CTovin4_parameters::Add(std::string name, const char* value)
{
    return Add(std::move(name), std::string(value ? value : ""));
}

CRef<CTovin4_parameter> CTovin4_parameters::Add(std::string name, bool value)
{
    CRef<CTovin4_parameter> param;
    x_SetValue(name, param).SetBoolean(value);
    return param;
}

CRef<CTovin4_parameter> CTovin4_parameters::Add(std::string name, double value)
{
    CRef<CTovin4_parameter> param;
    x_SetValue(name, param).SetReal(value);
    return param;
}

CRef<CTovin4_parameter> CTovin4_parameters::Add(std::string name, Int8 value)
{
    CRef<CTovin4_parameter> param;
    x_SetValue(name, param).SetBig_integer(value);
    return param;
}

CRef<CTovin4_parameter> CTovin4_parameters::Add(std::string name, ETovin4_strand_type value)
{
    CRef<CTovin4_parameter> param;
    x_SetValue(name, param).SetStrand_type(value);
    return param;
}

CRef<CTovin4_parameter> CTovin4_parameters::Add(std::string name, const CTovin4_cutoff& value)
{
    CRef<CTovin4_parameter> param;
    // The parameter refers to the caller's cutoff object, so a later change to that object shows
    // in the list.
    x_SetValue(name, param).SetCutoff(const_cast<CTovin4_cutoff&>(value));
    return param;
}

} // namespace objects
} // namespace vorn
