#ifndef OBJECTS_BIBENTRIES___CALDRIX_ENTRY__HPP
#define OBJECTS_BIBENTRIES___CALDRIX_ENTRY__HPP

/// @file Caldrix_entry.hpp
/// An entry of the bibliographic database: an article with the entry's
/// identifiers, with its labels.

#include <objects/bibentries/Caldrix_entry_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CCaldrix_entry : public CCaldrix_entry_Base, public ICitationBase
{
    typedef CCaldrix_entry_Base Tparent;
public:
    CCaldrix_entry(void) {}
    ~CCaldrix_entry(void) {}

    /// The entry's identifier, a space and the article's label; true even
    /// when the article gives none.
    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    /// The article's label alone.
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

private:
    /// The article, created and stored when the entry has none yet.
    const CCit_art& x_GetArticle(void) const;

    CCaldrix_entry(const CCaldrix_entry&) = delete;
    CCaldrix_entry& operator=(const CCaldrix_entry&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
