#ifndef OBJECTS_PUB___PUB_EQUIV__HPP
#define OBJECTS_PUB___PUB_EQUIV__HPP

/// @file Pub_equiv.hpp
/// Publications that describe one work in different ways.

#include <objects/pub/Pub_equiv_.hpp>

namespace vorn {
namespace objects {

class CPub;

class CPub_equiv : public CPub_equiv_Base
{
    typedef CPub_equiv_Base Tparent;
public:
    CPub_equiv(void) {}
    ~CPub_equiv(void) {}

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
