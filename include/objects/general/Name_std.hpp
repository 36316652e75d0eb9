#ifndef OBJECTS_GENERAL___NAME_STD__HPP
#define OBJECTS_GENERAL___NAME_STD__HPP

/// @file Name_std.hpp
/// A structured person name, with its generational suffix kept apart.

#include <objects/general/Name_std_.hpp>
#include <set>
#include <string>

namespace vorn {
namespace objects {

class CName_std : public CName_std_Base
{
    typedef CName_std_Base Tparent;
public:
    typedef std::set<std::string> TSuffixes;

    CName_std(void) {}
    ~CName_std(void) {}

    /// "2nd" ... "VI", "Jr.", "Sr.", in byte order.
    static const TSuffixes& GetStandardSuffixes(void);
    /// Drops blanks and a trailing period; "1d", "2d", "3d", "Sr" and "Jr"
    /// (any case) become "1st", "2nd", "3rd", "Sr." and "Jr.".
    static void FixSuffix(std::string& suffix);
    /// Moves a Jr, Sr, II, III or IV ending the last name into the suffix
    /// when no suffix is set yet; true when it moved one.
    bool ExtractSuffixFromLastName(void);

private:
    CName_std(const CName_std&) = delete;
    CName_std& operator=(const CName_std&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
