#ifndef OBJECTS_SCOREMAT___FORMATRPSDBPARAMETERS__HPP
#define OBJECTS_SCOREMAT___FORMATRPSDBPARAMETERS__HPP

/// @file FormatRpsDbParameters.hpp
/// The scoring parameters a profile database was made with.

#include <objects/scoremat/FormatRpsDbParameters_.hpp>

namespace vorn {
namespace objects {

class CFormatRpsDbParameters : public CFormatRpsDbParameters_Base
{
    typedef CFormatRpsDbParameters_Base Tparent;
public:
    CFormatRpsDbParameters(void) {}
    ~CFormatRpsDbParameters(void) {}

    /// Same matrix name (exact case) and the same gap costs, an unset cost
    /// equal only to an unset one.  Raises when either side has no name.
    bool operator==(const CFormatRpsDbParameters& other) const;
    bool operator!=(const CFormatRpsDbParameters& other) const { return !(*this == other); }

private:
    CFormatRpsDbParameters(const CFormatRpsDbParameters&) = delete;
    CFormatRpsDbParameters& operator=(const CFormatRpsDbParameters&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
