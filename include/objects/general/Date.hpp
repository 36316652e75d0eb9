#ifndef OBJECTS_GENERAL___DATE__HPP
#define OBJECTS_GENERAL___DATE__HPP

/// @file Date.hpp
/// A date: free text or structured.

#include <objects/general/Date_.hpp>
#include <objects/general/Date_std.hpp>
#include <string>

namespace vorn {
namespace objects {

class CDate : public CDate_Base
{
    typedef CDate_Base Tparent;
public:
    CDate(void) {}
    ~CDate(void) {}

    /// A text date is appended as it is, a structured one through its
    /// format (CDate_std::GetDate); an unset date appends nothing.
    void GetDate(std::string* label, const std::string& format) const;

private:
    CDate(const CDate&) = delete;
    CDate& operator=(const CDate&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
