#ifndef OBJECTS_GENERAL___DATE_STD__HPP
#define OBJECTS_GENERAL___DATE_STD__HPP

/// @file Date_std.hpp
/// A structured date: a year and optional finer parts.

#include <objects/general/Date_std_.hpp>
#include <corelib/vorntime.hpp>
#include <string>

namespace vorn {
namespace objects {

/// How two dates, possibly partial, stand to each other.
enum EDateOrder {
    eDateOrder_Before  = -1,
    eDateOrder_Same    = 0,
    eDateOrder_After   = 1,
    eDateOrder_Unknown = 2   ///< a part one date has and the other lacks
};

class CDate_std : public CDate_std_Base
{
    typedef CDate_std_Base Tparent;
public:
    /// What SetToTime takes from the time.
    enum EPrecision : int {
        ePrecisionDay    = 0,
        ePrecisionSecond = 1
    };

    CDate_std(void) {}
    ~CDate_std(void) {}

    EDateOrder Compare(const CDate_std& date) const;
    void SetToTime(const CTime& time, EPrecision prec = ePrecisionSecond);
    /// Missing month and day count as 1, missing time parts as 0.
    CTime AsCTime(CTime::ETimeZone tz = CTime::eZoneLocal) const;

    /// Appends the date written by `format` (%Y year, %M month, %N month
    /// name, %D day, %S season, %h %m %s time; a width after % pads or cuts;
    /// %{ ... %| ... %} groups alternatives tried until one has all its
    /// parts, and a %| outside any group ends the format once what comes
    /// before it has all its parts); nothing for a null label.  A malformed
    /// format, or a part missing outside any group with no later top-level
    /// alternative, throws CGeneralParseException.
    void GetDate(std::string* label, const std::string& format) const;

private:
    CDate_std(const CDate_std&) = delete;
    CDate_std& operator=(const CDate_std&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
