#ifndef OBJECTS_BIBLIO___AFFIL__HPP
#define OBJECTS_BIBLIO___AFFIL__HPP

/// @file Affil.hpp
/// An affiliation, free text or structured, with its labels.

#include <objects/biblio/Affil_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CAffil : public CAffil_Base, public ICitationBase
{
    typedef CAffil_Base Tparent;
public:
    CAffil(void) {}
    ~CAffil(void) {}

    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

private:
    CAffil(const CAffil&) = delete;
    CAffil& operator=(const CAffil&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
