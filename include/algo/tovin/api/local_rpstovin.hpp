#ifndef ALGO_TOVIN_API___LOCAL_RPSTOVIN__HPP
#define ALGO_TOVIN_API___LOCAL_RPSTOVIN__HPP

/// @file local_rpstovin.hpp
/// The profile search of one query batch against a profile database on
/// this machine.

#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {

class CLocalRPSTovin : public CObject
{
public:
    /// Finds the volumes of `db`; the volumes of a larger database are
    /// spread over `num_of_threads` threads (0: one a volume), the queries
    /// of a one-volume database over as many.
    CLocalRPSTovin(CRef<CTovinQueryVector> query_vector, const std::string& db,
                   CRef<CTovinOptionsHandle> options, unsigned int num_of_threads = 1);

    CRef<CSearchResultSet> Run(void);

private:
    /// Spreads the volumes over the worker threads and merges what they find.
    CRef<CSearchResultSet> RunThreadedSearch(void);
    /// Gives every volume search the length and count of the whole database.
    void x_AdjustDbSize(void);
    /// The first OID, in the whole database, of each volume entry.
    void x_FindFirstOids(void);

    unsigned int              m_num_of_threads;
    std::string               m_db_name;
    CRef<CTovinOptionsHandle> m_opt_handle;
    CRef<CTovinQueryVector>   m_query_vector;
    int                       m_num_of_dbs;
    /// The threads that share a one-volume database's queries.
    unsigned int              m_query_threads = 1;
    std::vector<std::string>  m_rps_databases;
    std::map<std::string, int> m_first_oids;
};

}  // namespace tovin
}  // namespace vorn

#endif
