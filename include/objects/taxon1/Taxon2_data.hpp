#ifndef OBJECTS_TAXON1___TAXON2_DATA__HPP
#define OBJECTS_TAXON1___TAXON2_DATA__HPP

/// @file Taxon2_data.hpp
/// The organism record the taxonomy client caches and hands out, with
/// named properties that travel outside its encoding.

#include <objects/taxon1/Taxon2_data_.hpp>
#include <objects/general/Dbtag.hpp>

#include <list>
#include <string>

namespace vorn {
namespace objects {

class CTaxon2_data : public CTaxon2_data_Base
{
    typedef CTaxon2_data_Base Tparent;
public:
    typedef std::list<CRef<CDbtag>> TOrgProps;

    CTaxon2_data(void) {}
    ~CTaxon2_data(void) {}

    /// An empty name does nothing; an existing property keeps its place.
    void SetProperty(const std::string& name, const std::string& value);
    void SetProperty(const std::string& name, int value);
    void SetProperty(const std::string& name, bool value);

    /// False for an empty name, an absent property or one without value.
    bool GetProperty(const std::string& name, std::string& value) const;
    /// A text that is not a number in range reads as 0.
    bool GetProperty(const std::string& name, int& value) const;
    /// A text that is not a boolean word throws.
    bool GetProperty(const std::string& name, bool& value) const;

    void ResetProperty(const std::string& name);

    const TOrgProps& GetProperties(void) const { return m_Props; }

private:
    TOrgProps::const_iterator x_FindProperty(const std::string& name) const;
    CObject_id& x_SetValue(const std::string& name);

    TOrgProps m_Props;

    CTaxon2_data(const CTaxon2_data&) = delete;
    CTaxon2_data& operator=(const CTaxon2_data&) = delete;
};

}  // namespace objects
}  // namespace vorn

#endif
