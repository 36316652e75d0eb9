#ifndef OBJECTS_BIBLIO___AUTHOR__HPP
#define OBJECTS_BIBLIO___AUTHOR__HPP

/// @file Author.hpp
/// One author of a citation, with its labels.

#include <objects/biblio/Author_.hpp>
#include <objects/biblio/citation_base.hpp>
#include <corelib/tempstr.hpp>

namespace vorn {
namespace objects {

class CAuthor : public CAuthor_Base, public ICitationBase
{
    typedef CAuthor_Base Tparent;
public:
    CAuthor(void) {}
    ~CAuthor(void) {}

    bool GetLabelV1(std::string* label, TLabelFlags flags) const override;
    bool GetLabelV2(std::string* label, TLabelFlags flags) const override;

    /// The version-2 label of a name with its initials and suffix; also
    /// the label of a free-text name of an author list.
    static bool x_GetLabelV2(std::string* label, TLabelFlags flags, CTempString name,
                             CTempString initials, CTempString suffix);

private:
    CAuthor(const CAuthor&) = delete;
    CAuthor& operator=(const CAuthor&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
