#ifndef OBJECTS_BIBLIO___CIT_LET__HPP
#define OBJECTS_BIBLIO___CIT_LET__HPP

/// @file Cit_let.hpp
/// A letter, manuscript or thesis, with its labels.

#include <objects/biblio/Cit_let_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CCit_let : public CCit_let_Base, public ICitationBase
{
    typedef CCit_let_Base Tparent;
public:
    CCit_let(void) {}
    ~CCit_let(void) {}

    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

private:
    CCit_let(const CCit_let&) = delete;
    CCit_let& operator=(const CCit_let&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
