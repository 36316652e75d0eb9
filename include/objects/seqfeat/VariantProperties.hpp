#ifndef OBJECTS_SEQFEAT___VARIANTPROPERTIES__HPP
#define OBJECTS_SEQFEAT___VARIANTPROPERTIES__HPP

/// @file VariantProperties.hpp
/// The per-allele properties of a variation.

#include <objects/seqfeat/VariantProperties_.hpp>

namespace vorn {
namespace objects {

class CVariantProperties : public CVariantProperties_Base
{
    typedef CVariantProperties_Base Tparent;
public:
    /// Of the current version, 5; a reader replaces it with what it reads.
    CVariantProperties(void) { SetVersion(5); }
    ~CVariantProperties(void) {}

    /// Project data is carried through the formats but not to be used:
    /// both throw.
    const TProject_data& GetProject_data(void) const;
    TProject_data& SetProject_data(void);
    void SetProject_data(const TProject_data& value);

private:
    CVariantProperties(const CVariantProperties&) = delete;
    CVariantProperties& operator=(const CVariantProperties&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
