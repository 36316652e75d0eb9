#ifndef ALGO_TOVIN_API___SSEQLOC__HPP
#define ALGO_TOVIN_API___SSEQLOC__HPP

/// @file sseqloc.hpp
/// A query or subject as a location in a scope, with its mask.

// Counted scope references need the parts a scope holds complete.
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/scope.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vornobj.hpp>
#include <vector>

namespace vorn {
namespace tovin {

struct SSeqLoc
{
    CConstRef<objects::CSeq_loc> seqloc;
    CRef<objects::CScope>        scope;
    CRef<objects::CSeq_loc>      mask;
    /// The mask applies to both strands whatever strand it names.
    bool                         ignore_strand_in_mask;
    Uint4                        genetic_code_id;

    SSeqLoc(void) : ignore_strand_in_mask(true), genetic_code_id(1) {}

    SSeqLoc(const objects::CSeq_loc* sl, objects::CScope* s)
        : seqloc(sl), scope(s), ignore_strand_in_mask(true), genetic_code_id(1) {}

    SSeqLoc(const objects::CSeq_loc& sl, objects::CScope& s)
        : seqloc(&sl), scope(&s), ignore_strand_in_mask(true), genetic_code_id(1) {}

    /// The mask then applies to both strands: its own strand is reset.
    SSeqLoc(const objects::CSeq_loc* sl, objects::CScope* s, objects::CSeq_loc* m)
        : seqloc(sl), scope(s), mask(m), ignore_strand_in_mask(true), genetic_code_id(1)
    {
        if (m != nullptr)
            mask->ResetStrand();
    }

    SSeqLoc(const objects::CSeq_loc& sl, objects::CScope& s, objects::CSeq_loc& m)
        : SSeqLoc(&sl, &s, &m) {}
};

typedef std::vector<SSeqLoc> TSeqLocVector;

} // namespace tovin
} // namespace vorn

#endif
