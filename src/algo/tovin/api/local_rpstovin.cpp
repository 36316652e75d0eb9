#include <algo/tovin/api/local_rpstovin.hpp>
#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/local_tovin.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornthr.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include "volume_merge.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <utility>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

const char kGroupSeparator[] = "#rps#";

/// Renumbers one alignment's volume-local ordinal subject id.
void s_ShiftOrdinalIds(CSeq_align& align, int first_oid)
{
    if (align.GetSegs().IsDisc()) {
        for (const CRef<CSeq_align>& part : align.SetSegs().SetDisc().Set())
            s_ShiftOrdinalIds(*part, first_oid);
        return;
    }
    if (!align.GetSegs().IsDenseg())
        return;
    CDense_seg::TIds& ids = align.SetSegs().SetDenseg().SetIds();
    if (ids.size() < 2 || !ids[1]->IsGeneral())
        return;
    const CDbtag& tag = ids[1]->GetGeneral();
    if (tag.GetDb() != "TV_ORD_ID" || !tag.GetTag().IsId())
        return;
    // A new id, since the old one may be shared with other alignments.
    CRef<CSeq_id> shifted(new CSeq_id);
    shifted->SetGeneral().SetDb("TV_ORD_ID");
    shifted->SetGeneral().SetTag().SetId(tag.GetTag().GetId() + first_oid);
    ids[1] = shifted;
}

}  // namespace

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

/// The search of one volume of a larger database. Each volume numbers its
/// subjects from 0, so their ordinal ids are moved to the volume's place
/// in the whole database before results of several volumes meet.
static CRef<CSearchResultSet> s_RunVolumeSearch(const std::string& volume,
                                                CTovinQueryVector& query_vector,
                                                CRef<CTovinOptionsHandle> opt_handle,
                                                const std::map<std::string, int>& first_oids)
{
    CRef<CSearchResultSet> results = s_RunLocalRpsSearch(volume, query_vector, opt_handle);
    const auto found = first_oids.find(volume);
    if (found == first_oids.end() || found->second == 0)
        return results;
    for (size_t q = 0; q < results->size(); ++q) {
        CConstRef<CSeq_align_set> aligns = (*results)[q].GetSeqAlign();
        if (aligns.Empty())
            continue;
        // The set was made by this search alone; nothing else holds it.
        for (const CRef<CSeq_align>& sa : const_cast<CSeq_align_set&>(*aligns).Set())
            s_ShiftOrdinalIds(*sa, found->second);
    }
    return results;
}

/// Searches a group of volumes, one after the other.
class CRPSThread : public CThread
{
public:
    CRPSThread(CRef<CTovinQueryVector> query_vector, const std::string& dbs,
               CRef<CTovinOptions> options, const std::map<std::string, int>& first_oids)
        : m_query_vector(query_vector),
          m_options(new CTovinRPSOptionsHandle(options)),
          m_first_oids(first_oids)
    {
        size_t from = 0;
        for (;;) {
            const size_t at = dbs.find(kGroupSeparator, from);
            if (at == std::string::npos)
                break;
            m_dbs.push_back(dbs.substr(from, at - from));
            from = at + sizeof(kGroupSeparator) - 1;
        }
        m_dbs.push_back(dbs.substr(from));
    }

    /// Why the search failed, when it did.
    std::exception_ptr GetError(void) const { return m_error; }

protected:
    void* Main(void) override
    {
        try {
            CRef<CSearchResultSet>* holder = new CRef<CSearchResultSet>;
            try {
                if (m_dbs.size() == 1)
                    *holder = s_RunVolumeSearch(m_dbs[0], *m_query_vector, m_options,
                                                m_first_oids);
                else
                    *holder = RunTandemSearches();
            } catch (...) {
                delete holder;
                throw;
            }
            return holder;
        } catch (...) {
            // Kept for the driver, which ends the run with it.
            m_error = std::current_exception();
            return nullptr;
        }
    }

private:
    CRef<CSearchResultSet> RunTandemSearches(void)
    {
        std::vector<CRef<CSearchResultSet>> results;
        for (const std::string& db : m_dbs)
            results.push_back(s_RunVolumeSearch(db, *m_query_vector, m_options, m_first_oids));
        return s_MergeVolumeResults(results, static_cast<uint32_t>(m_dbs.size()));
    }

    std::vector<std::string>              m_dbs;
    CRef<CTovinQueryVector>               m_query_vector;
    CRef<CTovinOptionsHandle>             m_options;
    const std::map<std::string, int>&     m_first_oids;
    std::exception_ptr                    m_error;
};

/// Cuts a trailing ".pal" from each entry; one in the middle of a name
/// (a directory "x.palm/") is part of the name.
static void s_StripAliasExtension(std::vector<std::string>& dbs)
{
    static const std::string kAlias(".pal");
    for (std::string& db : dbs) {
        if (db.size() >= kAlias.size()
            && db.compare(db.size() - kAlias.size(), kAlias.size(), kAlias) == 0)
            db.erase(db.size() - kAlias.size());
    }
}

static bool s_HeavierVolumeFirst(const std::pair<std::string, int64_t>& a,
                                 const std::pair<std::string, int64_t>& b)
{
    return a.second > b.second;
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

void CLocalRPSTovin::x_AdjustDbSize(void)
{
    CTovinOptions& options = m_opt_handle->SetOptions();
    if (options.GetEffectiveSearchSpace() != 0 || options.GetDbLength() != 0)
        return;
    CSeqDB db(m_db_name, CSeqDB::eProtein);
    uint64_t total_length = db.GetTotalLengthStats();
    if (total_length == 0)
        total_length = db.GetTotalLength();
    int num_seqs = static_cast<int>(db.GetNumSeqsStats());
    if (num_seqs == 0)
        num_seqs = db.GetNumSeqs();
    options.SetDbLength(static_cast<int64_t>(total_length));
    options.SetDbSeqNum(static_cast<unsigned int>(num_seqs));
}

void CLocalRPSTovin::x_FindFirstOids(void)
{
    // The whole database numbers its volumes in its own order (by file
    // name), which need not be the order of the alias list.
    std::vector<std::string> volumes;
    CSeqDB::FindVolumePaths(m_db_name, CSeqDB::eProtein, volumes, nullptr, true, true);
    std::map<std::string, int> volume_start;
    int next = 0;
    for (const std::string& volume : volumes) {
        volume_start[volume] = next;
        next += CSeqDB(volume, CSeqDB::eProtein).GetNumOIDs();
    }
    m_first_oids.clear();
    for (const std::string& entry : m_rps_databases) {
        std::vector<std::string> paths;
        CSeqDB::FindVolumePaths(entry, CSeqDB::eProtein, paths, nullptr, true, true);
        const auto found = paths.empty() ? volume_start.end() : volume_start.find(paths[0]);
        m_first_oids[entry] = found == volume_start.end() ? 0 : found->second;
    }
}

CRef<CSearchResultSet> CLocalRPSTovin::RunThreadedSearch(void)
{
    s_StripAliasExtension(m_rps_databases);
    x_FindFirstOids();
    const unsigned int n = static_cast<unsigned int>(m_rps_databases.size());
    if (m_num_of_threads == 0 || m_num_of_threads > n)
        m_num_of_threads = n;
    if (m_num_of_threads < n) {
        std::vector<std::pair<std::string, int64_t>> weights;
        for (const std::string& entry : m_rps_databases) {
            std::vector<std::string> paths;
            CSeqDB::FindVolumePaths(entry, CSeqDB::eProtein, paths, nullptr, true, true);
            const int64_t length = paths.empty() ? -1 : CFile(paths[0] + ".loo").GetLength();
            weights.emplace_back(entry, length / 1000);
        }
        // Stable, so that volumes of equal weight keep their order and the
        // groups do not change from run to run.
        std::stable_sort(weights.begin(), weights.end(), s_HeavierVolumeFirst);
        std::vector<int64_t> loads(m_num_of_threads);
        m_rps_databases.resize(m_num_of_threads);
        for (unsigned int t = 0; t < m_num_of_threads; ++t) {
            m_rps_databases[t] = weights[t].first;
            loads[t] = weights[t].second;
        }
        for (size_t i = m_num_of_threads; i < weights.size(); ++i) {
            unsigned int lightest = 0;
            for (unsigned int t = 1; t < m_num_of_threads; ++t)
                if (loads[t] < loads[lightest])
                    lightest = t;
            loads[lightest] += weights[i].second;
            m_rps_databases[lightest] += kGroupSeparator + weights[i].first;
        }
    }

    std::vector<CRef<CRPSThread>> threads;
    for (unsigned int t = 0; t < m_num_of_threads; ++t) {
        CRef<CTovinOptions> clone = m_opt_handle->GetOptions().Clone();
        threads.push_back(CRef<CRPSThread>(
            new CRPSThread(m_query_vector, m_rps_databases[t], clone, m_first_oids)));
        threads.back()->Run();
    }
    std::vector<CRef<CSearchResultSet>> results;
    std::exception_ptr error;
    bool missing = false;
    for (CRef<CRPSThread>& thread : threads) {
        void* exit_data = nullptr;
        thread->Join(&exit_data);
        std::unique_ptr<CRef<CSearchResultSet>> holder(
            static_cast<CRef<CSearchResultSet>*>(exit_data));
        if (!error)
            error = thread->GetError();
        if (holder && holder->NotEmpty())
            results.push_back(*holder);
        else
            missing = true;
    }
    // The first worker's failure, in thread order, ends the run; the other
    // workers' results go with it.
    if (error)
        std::rethrow_exception(error);
    if (missing)
        VORN_THROW(CTovinException, eCoreTovinError,
                   "A volume search of " + m_db_name + " ended without results");

    CRef<CTovinOptions> opts(&m_opt_handle->SetOptions());
    CSetupFactory::CreateRpsStructures(m_db_name, opts);
    return s_MergeVolumeResults(results, m_num_of_threads);
}

CRef<CSearchResultSet> CLocalRPSTovin::Run(void)
{
    if (m_num_of_dbs == 0)
        VORN_THROW(CTovinException, eRpsInit, "No volume found for " + m_db_name);
    if (m_num_of_dbs == 1) {
        if (m_num_of_threads != 1)
            return RunThreadedSearch();
        return s_RunLocalRpsSearch(m_db_name, m_query_vector.GetObject(), m_opt_handle);
    }
    x_AdjustDbSize();
    // The mask-level filter compares the hits of all profiles; inside one
    // volume's search it would see only that volume's, so that splitting a
    // database into volumes changed what is reported.  It runs once, over
    // the merged hits.
    CTovinOptions& opts = m_opt_handle->SetOptions();
    const int mask_level = opts.GetMaskLevel();
    struct SRestore {
        CTovinOptions& opts;
        int            level;
        ~SRestore() { opts.SetMaskLevel(level); }
    } restore{opts, mask_level};
    opts.SetMaskLevel(101);

    CRef<CSearchResultSet> merged;
    if (m_num_of_threads != 1) {
        merged = RunThreadedSearch();
    } else {
        s_StripAliasExtension(m_rps_databases);
        x_FindFirstOids();
        std::vector<CRef<CSearchResultSet>> results;
        for (const std::string& db : m_rps_databases)
            results.push_back(
                s_RunVolumeSearch(db, m_query_vector.GetObject(), m_opt_handle, m_first_oids));
        merged = s_MergeVolumeResults(results, static_cast<uint32_t>(m_num_of_dbs));
    }
    // Culling likewise: each volume's search culls its own hits, and the
    // hits of different volumes meet only here.
    const int culling_limit = opts.GetCullingLimit();
    if (culling_limit > 0)
        merged = s_ApplyCulling(*merged, culling_limit);
    return mask_level < 101 ? s_ApplyMaskLevel(*merged, mask_level) : merged;
}

}  // namespace tovin
}  // namespace vorn
