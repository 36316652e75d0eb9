#ifndef OBJECTS_GENERAL___DATE_STD__HPP
#define OBJECTS_GENERAL___DATE_STD__HPP

/// @file Date_std.hpp
/// A structured date: a year and optional finer parts.

#include <objects/general/Date_std_.hpp>
#include <string>

namespace vorn {
namespace objects {

class CDate_std : public CDate_std_Base
{
    typedef CDate_std_Base Tparent;
public:
    CDate_std(void) {}
    ~CDate_std(void) {}

    /// Appends the date written by `format` (%Y year, %M month, %N month
    /// name, %D day, %S season, %h %m %s time; a width after % pads or cuts;
    /// %{ ... %| ... %} groups alternatives tried until one has all its
    /// parts); nothing for a null label.  A malformed format, or a part
    /// missing outside any group, throws CGeneralParseException.
    void GetDate(std::string* label, const std::string& format) const;

private:
    CDate_std(const CDate_std&) = delete;
    CDate_std& operator=(const CDate_std&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
