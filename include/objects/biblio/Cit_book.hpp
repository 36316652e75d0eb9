/*
 * Joins the book data held by CCit_book_Base to the citation label interface, where GetLabel picks
 * one of the two overrides by version.
 */
#ifndef OBJECTS_BIBLIO___CIT_BOOK__HPP
#define OBJECTS_BIBLIO___CIT_BOOK__HPP

/// @file Cit_book.hpp
/// A book, with its labels.

#include <objects/biblio/Cit_book_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CCit_book : public CCit_book_Base, public ICitationBase
{
    typedef CCit_book_Base Tparent;
public:
    CCit_book(void) {}
    ~CCit_book(void) {}

    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

private:
    // Copying is deleted, so a book is handed on by reference, as CCit_art::x_GetLabelV2 takes it.
    CCit_book(const CCit_book&) = delete;
    CCit_book& operator=(const CCit_book&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
