#ifndef OBJECTS_BIBLIO___TITLE__HPP
#define OBJECTS_BIBLIO___TITLE__HPP

/// @file Title.hpp
/// The titles of a work, each of a kind (name, abbreviations, codes).

#include <objects/biblio/Title_.hpp>
#include <string>

namespace vorn {
namespace objects {

class CTitle : public CTitle_Base
{
    typedef CTitle_Base Tparent;
public:
    CTitle(void) {}
    ~CTitle(void) {}

    /// The first title of the kind, or of any kind for e_not_set; throws
    /// when there is none.
    const std::string& GetTitle(C_E::E_Choice kind = C_E::e_not_set) const;
    /// The text of one title, whatever its kind; throws when none is selected.
    static const std::string& GetTitle(const C_E& entry);

private:
    CTitle(const CTitle&) = delete;
    CTitle& operator=(const CTitle&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
