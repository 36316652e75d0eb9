#ifndef OBJECTS_BIBLIO___CIT_PAT__HPP
#define OBJECTS_BIBLIO___CIT_PAT__HPP

/// @file Cit_pat.hpp
/// A patent citation, with its labels.

#include <objects/biblio/Cit_pat_.hpp>
#include <objects/biblio/citation_base.hpp>
#include <string>

namespace vorn {
namespace objects {

class CCit_pat : public CCit_pat_Base, public ICitationBase
{
    typedef CCit_pat_Base Tparent;
public:
    CCit_pat(void) {}
    ~CCit_pat(void) {}

    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

    /// Appends the affiliation block of an author list after `prefix`.
    static bool x_GetLabelV2(std::string* label, const CAuth_list& authors,
                             std::string prefix);

private:
    CCit_pat(const CCit_pat&) = delete;
    CCit_pat& operator=(const CCit_pat&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
