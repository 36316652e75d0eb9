#ifndef ALGO_TOVIN_API___STRAND_CHOICE__HPP
#define ALGO_TOVIN_API___STRAND_CHOICE__HPP

#include <algo/tovin/core/tovin_def.hpp>
#include <objects/seqloc/Seq_loc.hpp>

namespace vorn {
namespace tovin {

/// The strand to search from a query's own strand and the strand option.
objects::ENa_strand ChooseQueryStrand(objects::ENa_strand query_strand,
                                      ETovinProgramType program,
                                      objects::ENa_strand strand_option);

} // namespace tovin
} // namespace vorn

#endif
