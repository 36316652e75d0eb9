#ifndef OBJECTS_SEQFEAT___SUBSOURCE__HPP
#define OBJECTS_SEQFEAT___SUBSOURCE__HPP

/// @file SubSource.hpp
/// One typed modifier of a biological source.

#include <objects/seqfeat/SubSource_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CSubSource : public CSubSource_Base
{
    typedef CSubSource_Base Tparent;
public:
    CSubSource(void) {}
    /// A modifier with its subtype and name set and no attribute; any
    /// integer is a subtype.
    CSubSource(int subtype, const std::string& name)
    {
        SetSubtype(static_cast<TSubtype>(subtype));
        SetName(name);
    }
    ~CSubSource(void) {}

private:
    CSubSource(const CSubSource&) = delete;
    CSubSource& operator=(const CSubSource&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
