// Database and scope set-up before any query is read.
#include <app/tovin/tovin_db_setup.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/tse_handle.hpp>
#include <objtools/data_loaders/tovindb/tovindb_data_loader.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

std::vector<std::string> s_SplitAtBlanks(const std::string& names)
{
    // The tokens are views into `names`, so the return copies each one into a string of its own.
    std::vector<CTempString> tokens;
    NStr::Split(names, " ", tokens);
    return std::vector<std::string>(tokens.begin(), tokens.end());
}

// Every volume needs its frequencies: a later one without them would fail
// only during the search.
bool s_EveryVolumeHasFreqs(const std::vector<std::string>& paths)
{
    // True for an empty list as well, so a name that resolves to no volumes is not counted as
    // lacking its frequencies.
    return std::all_of(paths.begin(), paths.end(),
                       [](const std::string& p) { return CFile(p + ".freq").IsFile(); });
}

// Shared end of both overloads below. An empty `missing` leaves the options as they are; a single
// entry turns composition-based statistics off for the whole search, not just for the database
// named.
void s_NoCompositionWithout(const std::vector<std::string>& missing,
                            CRef<CTovinOptionsHandle>& opt_handle, bool is_rpstovin)
{
    if (missing.empty())
        return;
    // The handle is the caller's own, so the change reaches the search. It also makes a later
    // check on the same handle return at its first test, and the warning is not posted twice.
    opt_handle->SetOptions().SetCompositionBasedStats(eTovinCompoOff);
    LOG_POST(Warning << NStr::Join(missing, ", ") << " contain(s) no freq ratios "
                     << "needed for composition-based statistics.\n"
                     << (is_rpstovin ? "RPSTOVIN" : "VAREDEDAVI")
                     << " will be run without composition-based statistics.");
}

[[noreturn]] void s_QueryHasDatabaseId(const CSeq_id& id, const CSearchDatabase& db)
{
    VORN_THROW(CInputException, eInvalidInput,
               "Query " + id.AsFastaString() + " has the id of a sequence of the database "
                   + db.GetDatabaseName() + ": give the query another id");
}

}  // namespace

void CheckForFreqRatioFile(const std::string& rps_dbname, CRef<CTovinOptionsHandle>& opt_handle,
                           bool is_rpstovin)
{
    // With the mode already off the frequencies are not needed, so no volume is looked up.
    if (opt_handle->GetOptions().GetCompositionBasedStats() == eTovinCompoOff)
        return;
    // Split as the reader splits a name list: a quoted name holds blanks.
    std::vector<CTempString> names;
    SeqDB_SplitQuoted(rps_dbname, names, true);
    std::vector<std::string> missing;
    // Names are tested one by one so that the warning lists just those that lack the file. For a
    // list of two names where the second has no frequencies, `missing` holds that second name
    // alone.
    for (const CTempString& token : names) {
        const std::string name(token);
        std::vector<std::string> paths;
        // A database that is not there is the reader's error, reported as a
        // database error whatever the composition mode.
        CSeqDB::FindVolumePaths(name, CSeqDB::eProtein, paths, nullptr, true, true);
        // One volume without its file is enough, and the name is added once however many volumes
        // lack it.
        if (!s_EveryVolumeHasFreqs(paths))
            missing.push_back(name);
    }
    s_NoCompositionWithout(missing, opt_handle, is_rpstovin);
}

// Variant for a database that is already open: it asks the handle for its volume paths instead of
// splitting and resolving the name again. The volumes are tested together, so a gap in one of them
// reports `rps_dbname` whole, even if it lists several databases.
void CheckForFreqRatioFile(const std::string& rps_dbname, const CSeqDB& opened,
                           CRef<CTovinOptionsHandle>& opt_handle, bool is_rpstovin)
{
    if (opt_handle->GetOptions().GetCompositionBasedStats() == eTovinCompoOff)
        return;
    std::vector<std::string> paths;
    opened.FindVolumePaths(paths, true);
    std::vector<std::string> missing;
    if (!s_EveryVolumeHasFreqs(paths))
        missing.push_back(rps_dbname);
    s_NoCompositionWithout(missing, opt_handle, is_rpstovin);
}

std::string RegisterOMDataLoader(CRef<CSeqDB> db_handle)
{
    CTovinDbDataLoader::RegisterInObjectManager(*CObjectManager::GetInstance(), db_handle, true,
                                                CObjectManager::eDefault, 10);
    // The name must be built from the same handle and flag as the registration above. If the two
    // differed, a caller would add a loader to its scope under a name that was not registered
    // here.
    return CTovinDbDataLoader::GetLoaderNameFromArgs(
        CTovinDbDataLoader::STovinDbParam(db_handle, true));
}

// `db_adapter` and `scope` are results: the adapter is rebuilt on each call, while a scope passed
// in is kept and extended, and an empty one is filled. The scope has to be settled first, because
// the steps after it add loaders to it.
void InitializeSubject(CRef<CTovinDatabaseArgs> db_args, CRef<CTovinOptionsHandle> opts_handle,
                       bool is_remote_search, CRef<CLocalDbAdapter>& db_adapter,
                       CRef<CScope>& scope)
{
    const CRef<CSearchDatabase> search_db = db_args->GetSearchDatabase();
    const CRef<IQueryFactory> subjects = db_args->GetSubjects();
    const CRef<CScope> subject_scope = db_args->GetSubjectScope();
    // Dropped before anything can throw, so a failed call does not leave the caller with the
    // adapter of an earlier search.
    db_adapter.Reset();
    if (is_remote_search) {
        const bool load_proteins =
            Tovin_SubjectIsProtein(opts_handle->GetOptions().GetProgramType()) != 0;
        SDataLoaderConfig config(load_proteins, SDataLoaderConfig::eDefault);
        // Without a database, or with one named "n/a", the configuration keeps its own database
        // names.
        if (search_db.NotEmpty() && search_db->GetDatabaseName() != "n/a")
            config.m_DatabaseNames = search_db->GetDatabaseName();
        CRef<CTovinScopeSource> source(new CTovinScopeSource(config));
        if (scope.NotEmpty())
            source->AddDataLoaders(scope);
        else
            scope = source->NewScope();
    } else if (scope.Empty()) {
        scope.Reset(new CScope(*CObjectManager::GetInstance()));
    }
    // Joining the subjects' scope lets sequences held there be found through the scope the caller
    // gets back.
    if (scope.NotEmpty() && subject_scope.NotEmpty())
        scope->AddScope(*subject_scope, 10);

    if (subjects.NotEmpty()) {
        // Only the presence of the variable counts: setting it to "0" turns the mode off just as
        // "1" does.
        const bool dbscan_mode = getenv("TV2SEQ_LEGACY") == nullptr;
        db_adapter.Reset(new CLocalDbAdapter(subjects, opts_handle, dbscan_mode));
    } else {
        // Subjects take precedence over a database. This branch relies on `db_args` holding a
        // database whenever it holds no subjects.
        try {
            CRef<CSeqDB> db = search_db->GetSeqDb();
            db_adapter.Reset(new CLocalDbAdapter(*search_db));
            scope->AddDataLoader(RegisterOMDataLoader(db));
        } catch (const CSeqDBException&) {
            // A local search cannot go on without the database files. A remote one can: its
            // adapter is built from the database description, and no loader for local files is
            // added.
            if (!is_remote_search)
                throw;
            db_adapter.Reset(new CLocalDbAdapter(*search_db));
        }
    }

    if (search_db.NotEmpty()) {
        // A protein database called "mydb" gives the key "_mydbP", a nucleotide one "_mydbN". The
        // first registered loader whose name contains the key is attached to the scope.
        const std::string key = "_" + search_db->GetDatabaseName()
            + (search_db->GetMoleculeType() == CSearchDatabase::eProteinDatabase ? "P" : "N");
        CObjectManager::TRegisteredNames names;
        CObjectManager::GetInstance()->GetRegisteredNames(names);
        for (const std::string& name : names) {
            if (name.find(key) != std::string::npos) {
                scope->AddDataLoader(name, 10);
                break;
            }
        }
    }
}

// Runs over the queries themselves, so it needs no search results; CheckHitsAreNotQueries makes
// the matching test on finished results.
void CheckQueryIdsNotInDatabase(const CTovinQueryVector& queries, CRef<CSearchDatabase> search_db)
{
    if (search_db.Empty())
        return;
    CRef<CSeqDB> db = search_db->GetSeqDb();
    for (size_t i = 0; i < queries.Size(); ++i) {
        CBioseq_Handle query = queries.GetScope(i)->GetBioseqHandle(*queries.GetSeqLoc(i));
        // A query its scope cannot resolve has no ids to compare and is passed over.
        if (!query)
            continue;
        for (const CSeq_id_Handle& idh : query.GetId()) {
            CConstRef<CSeq_id> id = idh.GetSeqId();
            int oid = -1;
            if (!db->SeqidToOid(*id, oid))
                continue;
            // The database may answer for an id its sequence does not carry.
            for (const CRef<CSeq_id>& listed : db->GetSeqIDs(oid)) {
                // Suppose the lookup answers 7 for an id: the query is refused only if sequence 7
                // really lists a matching id. Otherwise the loop goes on to the next id.
                if (listed->Compare(*id) == CSeq_id::eSeqIdMatch_Yes)
                    s_QueryHasDatabaseId(*id, *search_db);
            }
        }
    }
}

void CheckHitsAreNotQueries(const CSearchResultSet& results, CScope& scope,
                            CRef<CSearchDatabase> search_db)
{
    if (search_db.Empty())
        return;
    for (const CRef<CSearchResults>& result : results) {
        CConstRef<CSeq_align_set> aligns = result->GetSeqAlign();
        if (aligns.Empty())
            continue;
        for (const CRef<CSeq_align>& align : aligns->Get()) {
            // Row 0 of an alignment is the query and row 1 the subject.
            const CSeq_id& subject = align->GetSeq_id(1);
            // What the scope holds already answers: a query is there, and
            // no database sequence is fetched for the question.
            CBioseq_Handle held = scope.GetBioseqHandle(subject, CScope::eGetBioseq_LoadedOnly);
            // No data loader means the sequence was put into the scope directly. One that a loader
            // supplied is passed over, even if it is already in memory.
            if (held && held.GetTSE_Handle().GetDataLoader() == nullptr)
                s_QueryHasDatabaseId(subject, *search_db);
        }
    }
}

SDataLoaderConfig InitializeQueryDataLoaderConfiguration(bool query_is_protein,
                                                         CRef<CLocalDbAdapter> db_adapter)
{
    SDataLoaderConfig config(query_is_protein, SDataLoaderConfig::eDefault);
    config.m_FixedSizeSlices = false;
    const std::string& dbname = db_adapter->GetDatabaseName();
    if (dbname.empty())
        return config;
    // The searched database can supply query sequences only when both are of the same molecule
    // type.
    if (config.m_UseDatabaseLoader && query_is_protein == db_adapter->IsProtein()) {
        const std::vector<std::string> configured = s_SplitAtBlanks(config.m_DatabaseNames);
        // The database goes in front of the configured names: "a b" with `dbname` "c" becomes "c a
        // b", while with "b" the list stays as it is. A configuration that names no database is
        // left alone.
        if (!configured.empty()
            && std::find(configured.begin(), configured.end(), dbname) == configured.end())
            config.m_DatabaseNames = dbname + " " + config.m_DatabaseNames;
    }
    return config;
}

}  // namespace tovin
}  // namespace vorn
