#ifndef OBJECTS_SEQFEAT___GENE_REF__HPP
#define OBJECTS_SEQFEAT___GENE_REF__HPP

/// @file Gene_ref.hpp
/// A gene named by its locus, locus tag, synonyms and database tags.

#include <objects/seqfeat/Gene_ref_.hpp>

#include <string>

namespace vorn {
namespace objects {

class CGene_ref : public CGene_ref_Base
{
    typedef CGene_ref_Base Tparent;
public:
    CGene_ref(void) {}
    ~CGene_ref(void) {}

    /// Appends the locus, else the description, the locus tag, the first
    /// synonym, the first tag's label or the map location.
    void GetLabel(std::string* label) const;
    /// True when no name, description, allele, map location or tag is given.
    bool IsSuppressed(void) const;
    /// Compares the locus tags, else the loci, else the first synonyms,
    /// each only when both sides give one that is not blank.
    bool RefersToSameGene(const CGene_ref& other) const;

private:
    CGene_ref(const CGene_ref&) = delete;
    CGene_ref& operator=(const CGene_ref&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
