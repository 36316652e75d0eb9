/*
 * Gives the data of CCit_sub_Base its two label forms, while the choice between them stays in
 * ICitationBase::GetLabel.
 */
#ifndef OBJECTS_BIBLIO___CIT_SUB__HPP
#define OBJECTS_BIBLIO___CIT_SUB__HPP

/// @file Cit_sub.hpp
/// A data submission, with its labels.

#include <objects/biblio/Cit_sub_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CCit_sub : public CCit_sub_Base, public ICitationBase
{
    typedef CCit_sub_Base Tparent;
public:
    CCit_sub(void) {}
    ~CCit_sub(void) {}

    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    // Through GetLabel this is reached with eLabel_V2; the default version and unknown ones go to
    // GetLabelV1.
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

private:
    CCit_sub(const CCit_sub&) = delete;
    CCit_sub& operator=(const CCit_sub&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
