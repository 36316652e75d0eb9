#ifndef OBJECTS_PUB___PUB_SET__HPP
#define OBJECTS_PUB___PUB_SET__HPP

/// @file Pub_set.hpp
/// A set of publications of one form.

#include <objects/pub/Pub_set_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CPub_set : public CPub_set_Base, public IAbstractCitation
{
    typedef CPub_set_Base Tparent;
public:
    CPub_set(void) {}
    ~CPub_set(void) {}

    /// The members' labels separated by commas; false for an empty set.
    bool GetLabel(std::string* label, TLabelFlags flags = 0,
                  ELabelVersion version = eLabel_V1) const override;

private:
    CPub_set(const CPub_set&) = delete;
    CPub_set& operator=(const CPub_set&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
