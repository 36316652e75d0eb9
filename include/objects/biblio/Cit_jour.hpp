/*
 * Adds labels to the journal data of CCit_jour_Base, so that a caller holding only an
 * IAbstractCitation can ask a journal for its label.
 */
#ifndef OBJECTS_BIBLIO___CIT_JOUR__HPP
#define OBJECTS_BIBLIO___CIT_JOUR__HPP

/// @file Cit_jour.hpp
/// A journal, with its labels.

#include <objects/biblio/Cit_jour_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CCit_jour : public CCit_jour_Base, public ICitationBase
{
    typedef CCit_jour_Base Tparent;
public:
    CCit_jour(void) {}
    ~CCit_jour(void) {}

    // Both overrides are needed: they are pure virtual in ICitationBase, and lacking either would
    // leave the class abstract.
    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

private:
    CCit_jour(const CCit_jour&) = delete;
    CCit_jour& operator=(const CCit_jour&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
