#ifndef OBJECTS_BIBLIO___AUTH_LIST__HPP
#define OBJECTS_BIBLIO___AUTH_LIST__HPP

/// @file Auth_list.hpp
/// The authors of a citation: counting, labels, conversion of name forms
/// and the same-citation test.

#include <objects/biblio/Auth_list_.hpp>
#include <objects/biblio/citation_base.hpp>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CAuth_list : public CAuth_list_Base, public ICitationBase
{
    typedef CAuth_list_Base Tparent;
public:
    CAuth_list(void) {}
    ~CAuth_list(void) {}

    /// The number of names of the selected form; 0 when none is selected.
    size_t GetNameCount(void) const;

    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

    /// Replaces names of the bibliographic-database form ("Smith JA") by
    /// structured authors; other forms are left alone.
    void ConvertCxToStandard(void);

    /// Whether two lists name the same authors in the same order, by last
    /// name or free text, ignoring case.
    bool SameCitation(const CAuth_list& other) const;

private:
    CAuth_list(const CAuth_list&) = delete;
    CAuth_list& operator=(const CAuth_list&) = delete;
};

/// One string per name: the last name of a structured author (empty when
/// it has none), the free text itself; nothing for the database form.
std::vector<std::string> GetAuthorMatchStrings(const CAuth_list_Base::C_Names& names);

} // namespace objects
} // namespace vorn

#endif
