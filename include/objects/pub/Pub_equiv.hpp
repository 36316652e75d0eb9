#ifndef OBJECTS_PUB___PUB_EQUIV__HPP
#define OBJECTS_PUB___PUB_EQUIV__HPP

/// @file Pub_equiv.hpp
/// Publications that describe one work in different ways.

#include <objects/pub/Pub_equiv_.hpp>
#include <objects/biblio/citation_base.hpp>

namespace vorn {
namespace objects {

class CPub;

class CPub_equiv : public CPub_equiv_Base, public IAbstractCitation
{
    typedef CPub_equiv_Base Tparent;
public:
    CPub_equiv(void) {}
    ~CPub_equiv(void) {}

    /// The labels of at most five members, space-separated, in a fixed
    /// order: the LXID, up to three others, the CXID, the numbered generic
    /// citation.
    bool GetLabel(std::string* label, TLabelFlags flags = 0,
                  ELabelVersion version = eLabel_V1) const override;

    /// True at the first member citing the same work; false at once when
    /// a member of the same form does not.
    bool SameCitation(const CPub& pub) const;
    /// The same over every pair of members of the two sets.
    bool SameCitation(const CPub_equiv& other) const;

private:
    CPub_equiv(const CPub_equiv&) = delete;
    CPub_equiv& operator=(const CPub_equiv&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
