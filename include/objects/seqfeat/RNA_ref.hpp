#ifndef OBJECTS_SEQFEAT___RNA_REF__HPP
#define OBJECTS_SEQFEAT___RNA_REF__HPP

/// @file RNA_ref.hpp
/// An RNA: its kind and its product, read and set in one form for every kind.

#include <objects/seqfeat/RNA_ref_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CRNA_ref : public CRNA_ref_Base
{
    typedef CRNA_ref_Base Tparent;
public:
    CRNA_ref(void) {}
    ~CRNA_ref(void) {}

    /// "precursor_RNA", "mRNA", ... "misc_RNA"; empty for "unknown".
    static std::string GetRnaTypeName(EType type);

    /// The product name, for a transfer RNA as "tRNA-Ala" and its kind.
    std::string GetRnaProductName(void) const;
    /// Stores the product in the form the type asks for; of a transfer RNA
    /// name the part not understood goes to `remainder`.  Fails, changing
    /// nothing, when the type is not set.
    void SetRnaProductName(const std::string& product, std::string& remainder);

private:
    CRNA_ref(const CRNA_ref&) = delete;
    CRNA_ref& operator=(const CRNA_ref&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
