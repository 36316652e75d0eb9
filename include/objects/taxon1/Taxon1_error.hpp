#ifndef OBJECTS_TAXON1___TAXON1_ERROR__HPP
#define OBJECTS_TAXON1___TAXON1_ERROR__HPP

/// @file Taxon1_error.hpp
/// The error reply of the taxonomy service.

#include <objects/taxon1/Taxon1_error_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CTaxon1_error : public CTaxon1_error_Base
{
    typedef CTaxon1_error_Base Tparent;
public:
    CTaxon1_error(void) {}
    ~CTaxon1_error(void) {}

    /// Appends the level's prefix and msg (when set) to text.
    void GetErrorText(std::string& text) const;

private:
    CTaxon1_error(const CTaxon1_error&) = delete;
    CTaxon1_error& operator=(const CTaxon1_error&) = delete;
};

}  // namespace objects
}  // namespace vorn

#endif
