#ifndef OBJECTS_SEQLOC___GIIMPORT_ID__HPP
#define OBJECTS_SEQLOC___GIIMPORT_ID__HPP

/// @file Giimport_id.hpp
/// An id of an imported record.

#include <objects/seqloc/Giimport_id_.hpp>

namespace vorn {
namespace objects {

class CGiimport_id : public CGiimport_id_Base
{
    typedef CGiimport_id_Base Tparent;
public:
    CGiimport_id(void) {}
    ~CGiimport_id(void) {}

private:
    CGiimport_id(const CGiimport_id&) = delete;
    CGiimport_id& operator=(const CGiimport_id&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
