#ifndef OBJECTS_BIBLIO___CIT_ART__HPP
#define OBJECTS_BIBLIO___CIT_ART__HPP

/// @file Cit_art.hpp
/// A journal article or a chapter of a book or proceedings, with its labels.

#include <objects/biblio/Cit_art_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CCit_art : public CCit_art_Base, public ICitationBase
{
    typedef CCit_art_Base Tparent;
public:
    CCit_art(void) {}
    ~CCit_art(void) {}

    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

    /// The version-2 label of an article in a book.
    static bool x_GetLabelV2(std::string* label, TLabelFlags flags, const CCit_book& book);

private:
    CCit_art(const CCit_art&) = delete;
    CCit_art& operator=(const CCit_art&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
