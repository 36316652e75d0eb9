#ifndef OBJECTS_SEQALIGN___PRODUCT_POS__HPP
#define OBJECTS_SEQALIGN___PRODUCT_POS__HPP

/// @file Product_pos.hpp
/// A position on the product of a spliced alignment.

#include <objects/seqalign/Product_pos_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CProduct_pos : public CProduct_pos_Base
{
    typedef CProduct_pos_Base Tparent;
public:
    CProduct_pos(void) {}
    ~CProduct_pos(void) {}

    /// In nucleotides: an amino-acid position counts three per residue.
    TSeqPos AsSeqPos(void) const;

private:
    CProduct_pos(const CProduct_pos&) = delete;
    CProduct_pos& operator=(const CProduct_pos&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
