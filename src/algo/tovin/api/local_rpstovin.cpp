#include <algo/tovin/api/local_rpstovin.hpp>
#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/local_tovin.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

namespace vorn {
namespace tovin {

/// One complete local search of the batch against the database `db`.
static CRef<CSearchResultSet> s_RunLocalRpsSearch(const std::string& db,
                                                  CTovinQueryVector& query_vector,
                                                  CRef<CTovinOptionsHandle> opt_handle)
{
    CSearchDatabase search_db(db, CSearchDatabase::eProteinDatabase);
    CRef<CLocalDbAdapter> db_adapter(new CLocalDbAdapter(search_db));
    CRef<IQueryFactory> queries(new CObjMgr_QueryFactory(query_vector));
    CLocalTovin local_search(queries, opt_handle, db_adapter);
    return local_search.Run();
}

CLocalRPSTovin::CLocalRPSTovin(CRef<CTovinQueryVector> query_vector, const std::string& db,
                               CRef<CTovinOptionsHandle> options, unsigned int num_of_threads)
    : m_num_of_threads(num_of_threads), m_db_name(db), m_opt_handle(options),
      m_query_vector(query_vector), m_num_of_dbs(0)
{
    CSeqDB::FindVolumePaths(db, CSeqDB::eProtein, m_rps_databases, nullptr, false, true);
    m_num_of_dbs = static_cast<int>(m_rps_databases.size());
    if (m_num_of_dbs == 1)
        m_num_of_threads = 1;
}

// Seam: the merge of per-volume result sets comes with its own issue.
// Until it lands, a database of several volumes is refused rather than
// searched by a second, private merge.
static CRef<CSearchResultSet> s_SearchVolumes(const std::string& db, int volumes)
{
    VORN_THROW(CTovinException, eNotSupported,
               "Searching " + db + ", a profile database of " + std::to_string(volumes)
                   + " volumes, is not available yet");
}

CRef<CSearchResultSet> CLocalRPSTovin::Run(void)
{
    if (m_num_of_dbs == 1)
        return s_RunLocalRpsSearch(m_db_name, m_query_vector.GetObject(), m_opt_handle);
    if (m_num_of_dbs == 0)
        VORN_THROW(CTovinException, eRpsInit, "No volume found for " + m_db_name);
    return s_SearchVolumes(m_db_name, m_num_of_dbs);
}

}  // namespace tovin
}  // namespace vorn
