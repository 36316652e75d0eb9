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
    /// Finds the volumes of `db`; a one-volume database is searched by one
    /// thread whatever `num_of_threads` says.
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
    std::vector<std::string>  m_rps_databases;
    std::map<std::string, int> m_first_oids;
};

}  // namespace tovin
}  // namespace vorn

#endif
