/*
 * Ties the data of CCit_proc_Base to the two label operations that ICitationBase leaves to its
 * derived classes.
 */
#ifndef OBJECTS_BIBLIO___CIT_PROC__HPP
#define OBJECTS_BIBLIO___CIT_PROC__HPP

/// @file Cit_proc.hpp
/// Proceedings of a meeting, with their labels.

#include <objects/biblio/Cit_proc_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CCit_proc : public CCit_proc_Base, public ICitationBase
{
    typedef CCit_proc_Base Tparent;
public:
    CCit_proc(void) {}
    ~CCit_proc(void) {}

    // GetLabel without a version ends here, since its default is eLabel_V1; a direct call must
    // pass the flags itself, as they have no default here.
    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

private:
    CCit_proc(const CCit_proc&) = delete;
    CCit_proc& operator=(const CCit_proc&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
