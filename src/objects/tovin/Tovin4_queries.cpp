/*
 * Counts the queries in whichever variant is selected: one for a matrix, the list length for
 * locations or sequence entries, otherwise zero.
 */
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/seqset/Bioseq_set.hpp>

namespace vorn {
namespace objects {

std::size_t CTovin4_queries::GetNumQueries(void) const
{
    switch (Which()) {
    case e_Pssm:         return 1;
    case e_Seq_loc_list: return GetSeq_loc_list().size();
    // Only the top level is counted, so a nested set adds one.
    case e_Bioseq_set:   return GetBioseq_set().GetSeq_set().size();
    default:             return 0;
    }
}

} // namespace objects
} // namespace vorn
