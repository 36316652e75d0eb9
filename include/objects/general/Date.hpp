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

    /// Two structured dates as CDate_std::Compare, two texts the same only
    /// when equal; any other pair cannot be ordered.
    EDateOrder Compare(const CDate& date) const;
    /// A text date becomes the time in the time class's default format.
    void SetToTime(const CTime& time,
                   CDate_std::EPrecision prec = CDate_std::ePrecisionSecond);
    CTime AsCTime(CTime::ETimeZone tz = CTime::eZoneLocal) const;

private:
    CDate(const CDate&) = delete;
    CDate& operator=(const CDate&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
