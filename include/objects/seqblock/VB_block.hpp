#ifndef OBJECTS_SEQBLOCK___VB_BLOCK__HPP
#define OBJECTS_SEQBLOCK___VB_BLOCK__HPP

/// @file VB_block.hpp
/// The header fields of an entry of the nucleotide database.

#include <objects/seqblock/VB_block_.hpp>

namespace vorn {
namespace objects {

class CVB_block : public CVB_block_Base
{
    typedef CVB_block_Base Tparent;
public:
    CVB_block(void) {}
    ~CVB_block(void) {}

    /// True when no member is set; a list set to no elements counts as set.
    bool IsEmpty(void) const;

private:
    CVB_block(const CVB_block&) = delete;
    CVB_block& operator=(const CVB_block&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
