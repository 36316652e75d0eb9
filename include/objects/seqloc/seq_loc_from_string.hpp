#ifndef OBJECTS_SEQLOC___SEQ_LOC_FROM_STRING__HPP
#define OBJECTS_SEQLOC___SEQ_LOC_FROM_STRING__HPP

/// @file seq_loc_from_string.hpp
/// Locations from the short text of feature-table qualifiers.

#include <objects/seqloc/Seq_loc.hpp>

#include <string>

namespace vorn {
namespace objects {

/// The location operations the text parser needs; a caller may replace them.
class CGetSeqLocFromStringHelper
{
public:
    virtual ~CGetSeqLocFromStringHelper(void) {}
    virtual CRef<CSeq_loc> GetRevComplement(const CSeq_loc& loc);
    virtual CRef<CSeq_loc> Seq_loc_Add(const CSeq_loc& loc1, const CSeq_loc& loc2, int flags);
};

/// The location `text` names on a copy of `id` (1-based positions, "..",
/// "-" or "to", "<" and ">", lists, join, order, complement and an
/// accession prefix); null when the text cannot be read.
CRef<CSeq_loc> GetSeqLocFromString(const std::string& text, const CSeq_id* id,
                                   CGetSeqLocFromStringHelper* helper);

} // namespace objects
} // namespace vorn

#endif
