#ifndef ALGO_TOVIN_API___SEQINFOSRC__HPP
#define ALGO_TOVIN_API___SEQINFOSRC__HPP

/// @file seqinfosrc.hpp
/// Subject ids, locations, lengths and masks by ordinal id.

#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <corelib/vornobj.hpp>

#include <list>
#include <vector>

namespace vorn {
namespace tovin {

typedef objects::TMaskedQueryRegions TMaskedSubjRegions;

// Seam: only the interface the alignment conversion reads; its database,
// location-vector and Bioseq-set implementations come with the setup of
// the subjects.
class ITovinSeqInfoSrc : public CObject
{
public:
    virtual std::list<CRef<objects::CSeq_id>> GetId(Uint4 index) const = 0;
    virtual CConstRef<objects::CSeq_loc> GetSeqLoc(Uint4 index) const = 0;
    virtual Uint4 GetLength(Uint4 index) const = 0;
    virtual size_t Size(void) const = 0;
    virtual bool HasGiList(void) const = 0;
    virtual bool GetMasks(Uint4 index, const TSeqRange& target,
                          TMaskedSubjRegions& retval) const = 0;
    virtual bool GetMasks(Uint4 index, const std::vector<TSeqRange>& targets,
                          TMaskedSubjRegions& retval) const = 0;
    virtual bool CanReturnPartialSequence(void) const = 0;
};

}  // namespace tovin
}  // namespace vorn

#endif
