#ifndef APP_TOVIN___TOVIN_DB_SETUP__HPP
#define APP_TOVIN___TOVIN_DB_SETUP__HPP

/// @file tovin_db_setup.hpp
/// The search database, its data loader and the scope, set up before any
/// query is read.

#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <algo/tovin/tovininput/tovin_args.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>
#include <algo/tovin/tovininput/tovin_scope_src.hpp>
#include <corelib/vornobj.hpp>
#include <objmgr/scope.hpp>

#include <string>

namespace vorn {
class CSeqDB;

namespace tovin {

/// Switches composition-based statistics off, with a warning, when a volume
/// of the named databases (blank-separated) has no ".freq" file.
void CheckForFreqRatioFile(const std::string& rps_dbname, CRef<CTovinOptionsHandle>& opt_handle,
                           bool is_rpstovin);

/// The same for one database, already opened as `opened` (a protein
/// database of that name): its volumes are read from it, not found again.
void CheckForFreqRatioFile(const std::string& rps_dbname, const CSeqDB& opened,
                           CRef<CTovinOptionsHandle>& opt_handle, bool is_rpstovin);

/// Builds the database adapter and fills the scope for the search and its
/// report, from the search database or the subject sequences of a
/// two-sequence search that the database options hold.
void InitializeSubject(CRef<CTovinDatabaseArgs> db_args, CRef<CTovinOptionsHandle> opts_handle,
                       bool is_remote_search, CRef<CLocalDbAdapter>& db_adapter,
                       CRef<objects::CScope>& scope);

/// Registers the database's data loader; answers its name.
std::string RegisterOMDataLoader(CRef<CSeqDB> db_handle);

/// The queries and the database's sequences share the report's scope,
/// where a query would stand for the database sequence of the same id:
/// such a query is refused, naming the id.
void CheckQueryIdsNotInDatabase(const CTovinQueryVector& queries,
                                CRef<CSearchDatabase> search_db);

/// The same, after the search, for a hit that the scope would answer with a
/// query: a database without an index of the id's kind cannot say before
/// that it holds the id.
void CheckHitsAreNotQueries(const CSearchResultSet& results, objects::CScope& scope,
                            CRef<CSearchDatabase> search_db);

/// Which loaders resolve query identifiers: the search database comes first
/// among the configured databases when the molecule types agree.
SDataLoaderConfig InitializeQueryDataLoaderConfiguration(bool query_is_protein,
                                                         CRef<CLocalDbAdapter> db_adapter);

}  // namespace tovin
}  // namespace vorn

#endif
