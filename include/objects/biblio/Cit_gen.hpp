#ifndef OBJECTS_BIBLIO___CIT_GEN__HPP
#define OBJECTS_BIBLIO___CIT_GEN__HPP

/// @file Cit_gen.hpp
/// A generic citation, given as free text and loose parts, with its labels.

#include <objects/biblio/Cit_gen_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CCit_gen : public CCit_gen_Base, public ICitationBase
{
    typedef CCit_gen_Base Tparent;
public:
    CCit_gen(void) {}
    ~CCit_gen(void) {}

    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

private:
    CCit_gen(const CCit_gen&) = delete;
    CCit_gen& operator=(const CCit_gen&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
