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
#include <objmgr/util/sequence.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include "file_stamp.hpp"
#include "kept_readers.hpp"
#include "query_split.hpp"
#include "volume_merge.hpp"
#include "volume_series_queries.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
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

/// One complete local search of the queries against the database `db`.
static CRef<CSearchResultSet> s_RunLocalRpsSearch(const std::string& db,
                                                  CRef<IQueryFactory> queries,
                                                  CRef<CTovinOptionsHandle> opt_handle)
{
    CSearchDatabase search_db(db, CSearchDatabase::eProteinDatabase);
    search_db.SetSeqDb(KeptProteinReader(db));
    CRef<CLocalDbAdapter> db_adapter(new CLocalDbAdapter(search_db));
    CLocalTovin local_search(queries, opt_handle, db_adapter);
    return local_search.Run();
}

static CRef<CSearchResultSet> s_RunLocalRpsSearch(const std::string& db,
                                                  CTovinQueryVector& query_vector,
                                                  CRef<CTovinOptionsHandle> opt_handle)
{
    return s_RunLocalRpsSearch(db, CRef<IQueryFactory>(new CObjMgr_QueryFactory(query_vector)),
                               opt_handle);
}

/// The search of one volume of a larger database. Each volume numbers its
/// subjects from 0, so their ordinal ids are moved to the volume's place
/// in the whole database before results of several volumes meet.
static CRef<CSearchResultSet> s_RunVolumeSearch(const std::string& volume,
                                                CRef<IQueryFactory> queries,
                                                CRef<CTovinOptionsHandle> opt_handle,
                                                const std::map<std::string, int>& first_oids)
{
    CRef<CSearchResultSet> results =
        s_RunLocalRpsSearch(DbNameOfPath(volume), queries, opt_handle);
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

/// The searches of `volumes` one after the other, with one set of options;
/// the results in the order of the volumes.
static std::vector<CRef<CSearchResultSet>>
s_RunVolumeSeries(const std::vector<std::string>& volumes, CTovinQueryVector& query_vector,
                  CRef<CTovinOptionsHandle> opt_handle,
                  const std::map<std::string, int>& first_oids)
{
    CRef<CVolumeSeriesQueryFactory> series(new CVolumeSeriesQueryFactory(query_vector));
    std::vector<CRef<CSearchResultSet>> results;
    for (const std::string& volume : volumes) {
        results.push_back(s_RunVolumeSearch(volume, CRef<IQueryFactory>(series.GetPointer()),
                                            opt_handle, first_oids));
        series->ForgetUnlessKept();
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
                    *holder = s_RunVolumeSearch(
                        m_dbs[0], CRef<IQueryFactory>(new CObjMgr_QueryFactory(*m_query_vector)),
                        m_options, m_first_oids);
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
        const std::vector<CRef<CSearchResultSet>> results =
            s_RunVolumeSeries(m_dbs, *m_query_vector, m_options, m_first_oids);
        return s_MergeVolumeResults(results, static_cast<uint32_t>(m_dbs.size()));
    }

    std::vector<std::string>              m_dbs;
    CRef<CTovinQueryVector>               m_query_vector;
    CRef<CTovinOptionsHandle>             m_options;
    const std::map<std::string, int>&     m_first_oids;
    std::exception_ptr                    m_error;
};

/// Threads kept for the one-volume searches of the process: a batch is a
/// few milliseconds of work, and threads of its own were started and ended
/// for every batch, each dropping what the engine keeps by the thread for
/// the next batch (the traceback's rescoring rows, zeroed when made).
class CRpsWorkers
{
public:
    typedef std::function<void(size_t)> TJob;

    ~CRpsWorkers()
    {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Stop = true;
        }
        m_Wake.notify_all();
        for (std::thread& t : m_Threads)
            t.join();
    }

    /// job(0) to job(count - 1), each on its own thread, job(0) on the
    /// caller's; returns when all have returned.  A caller that finds the
    /// kept threads busy, or that cannot have more of them, runs on
    /// threads of its own.
    void Run(size_t count, const TJob& job)
    {
        std::unique_lock<std::mutex> busy(m_Busy, std::try_to_lock);
        if (!busy.owns_lock()) {
            s_RunOnNewThreads(count, job);
            return;
        }
        size_t helpers = count - 1;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            try {
                while (m_Threads.size() < helpers)
                    m_Threads.emplace_back([this, k = m_Threads.size()] { x_Serve(k); });
            } catch (const std::system_error&) {
                helpers = m_Threads.size();
            }
            m_Job = &job;
            m_Helpers = helpers;
            m_Left = helpers;
            ++m_Round;
        }
        m_Wake.notify_all();
        // The jobs left without a thread, here, one after the other.
        for (size_t k = helpers + 1; k < count; ++k)
            job(k);
        job(0);
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Done.wait(hold, [this] { return m_Left == 0; });
        m_Job = nullptr;
    }

private:
    static void s_RunOnNewThreads(size_t count, const TJob& job)
    {
        std::vector<std::thread> threads;
        size_t k = 1;
        try {
            for (; k < count; ++k)
                threads.emplace_back(job, k);
        } catch (const std::system_error&) {
        }
        for (; k < count; ++k)
            job(k);
        job(0);
        for (std::thread& t : threads)
            t.join();
    }

    void x_Serve(size_t k)
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> hold(m_Lock);
        for (;;) {
            m_Wake.wait(hold, [&] { return m_Stop || (m_Round != seen && k < m_Helpers); });
            if (m_Stop)
                return;
            seen = m_Round;
            const TJob* job = m_Job;
            hold.unlock();
            (*job)(k + 1);
            hold.lock();
            if (--m_Left == 0)
                m_Done.notify_all();
        }
    }

    std::mutex               m_Busy;
    std::mutex               m_Lock;
    std::condition_variable  m_Wake;
    std::condition_variable  m_Done;
    std::vector<std::thread> m_Threads;
    const TJob*              m_Job = nullptr;
    size_t                   m_Helpers = 0;
    size_t                   m_Left = 0;
    uint64_t                 m_Round = 0;
    bool                     m_Stop = false;
};

static CRpsWorkers& s_RpsWorkers(void)
{
    static CRpsWorkers workers;
    return workers;
}

namespace {
// A batch of 10,000 residues against 8,000 families of 300 positions is 60
// such runs, against 15 families 0: a thread's run is then a second, and
// tens of milliseconds at least, which a thread's waking on a loaded
// machine does not stall.
std::atomic<int64_t> s_RunWorkFloor{int64_t(400) * 1000 * 1000};
}  // namespace

int64_t SetRpsRunWorkFloor(int64_t cells)
{
    return s_RunWorkFloor.exchange(cells);
}

/// The queries of one batch spread over the threads of a one-volume search.
/// Each query's hits do not depend on the other queries of its search, so
/// the batch is cut into runs of consecutive queries, searched each alone
/// and put back together in query order.  A thread takes the next run when
/// done with its last; runs of about equal residues, a few per thread, so
/// that a long query does not leave the other threads waiting.
class CRpsQuerySplit
{
public:
    /// `positions`: the profile positions of the database.
    CRpsQuerySplit(const std::string& db, CTovinQueryVector& batch,
                   CRef<CTovinOptionsHandle> handle, unsigned int threads, int64_t positions)
        : m_Db(db), m_Handle(handle)
    {
        const size_t n = batch.Size();
        std::vector<uint64_t> ends(n);
        uint64_t total = 0;
        for (size_t i = 0; i < n; ++i) {
            // A query whose length cannot be read weighs one residue; its
            // own search says what is wrong with it.
            uint64_t length = 1;
            try {
                length += sequence::GetLength(*batch.GetSeqLoc(i), batch.GetScope(i).GetPointer());
            } catch (const CException&) {
            }
            total += length;
            ends[i] = total;
        }
        const double work = double(total) * double(std::max<int64_t>(positions, 0));
        const double floor = double(std::max<int64_t>(s_RunWorkFloor.load(), 1));
        const size_t runs = static_cast<size_t>(std::min<double>(
            {double(n), double(threads) * kRunsPerThread, std::max(1.0, work / floor)}));
        size_t from = 0;
        for (size_t r = 0; r < runs && from < n; ++r) {
            const uint64_t goal = total * (r + 1) / runs;
            size_t to = from + 1;
            while (to < n && ends[to - 1] < goal)
                ++to;
            CRef<CTovinQueryVector> run(new CTovinQueryVector);
            for (size_t i = from; i < to; ++i)
                run->AddQuery(batch.GetQuery(i));
            m_Runs.push_back(run);
            from = to;
        }
        m_Results.resize(m_Runs.size());
        m_Errors.resize(m_Runs.size());
        m_Threads = std::min<size_t>(threads, m_Runs.size());
    }

    /// The threads the batch is worth.
    size_t Threads(void) const { return m_Threads; }

    /// The results of every run in query order; false when a run failed.
    bool Run(void)
    {
        // Each run its own options, as a search writes into them; the
        // first run's are the caller's, which are left as by a search of
        // the whole batch: what a search writes there comes from the
        // database and the batch's first query.
        m_RunHandles.assign(1, m_Handle);
        for (size_t r = 1; r < m_Runs.size(); ++r)
            m_RunHandles.push_back(CRef<CTovinOptionsHandle>(
                new CTovinRPSOptionsHandle(m_Handle->GetOptions().Clone())));
        s_RpsWorkers().Run(m_Threads, [this](size_t) { x_Work(); });
        for (size_t r = 0; r < m_Runs.size(); ++r)
            if (m_Errors[r] || m_Results[r].Empty())
                return false;
        return true;
    }

    CRef<CSearchResultSet> Joined(void) const
    {
        CRef<CSearchResultSet> joined(new CSearchResultSet(m_Results[0]->GetResultType()));
        // The set's mask lists, one a query, as one search would give them
        // (none when no run has any).
        TSeqLocInfoVector masks;
        bool any = false;
        for (const CRef<CSearchResultSet>& results : m_Results) {
            const TSeqLocInfoVector run_masks = results->GetFilteredQueryRegions();
            any |= !run_masks.empty();
            for (size_t q = 0; q < results->size(); ++q) {
                joined->push_back(CRef<CSearchResults>(&(*results)[q]));
                TMaskedQueryRegions own;
                if (run_masks.size() == results->size())
                    own = run_masks[q];
                else
                    (*results)[q].GetMaskedQueryRegions(own);
                masks.push_back(own);
            }
        }
        if (any)
            joined->SetFilteredQueryRegions(masks);
        return joined;
    }

private:
    enum { kRunsPerThread = 2 };

    void x_Work(void)
    {
        for (size_t r; (r = m_Next.fetch_add(1)) < m_Runs.size();) {
            try {
                m_Results[r] = s_RunLocalRpsSearch(m_Db, *m_Runs[r], m_RunHandles[r]);
            } catch (...) {
                m_Errors[r] = std::current_exception();
            }
        }
    }

    const std::string&                   m_Db;
    CRef<CTovinOptionsHandle>            m_Handle;
    std::vector<CRef<CTovinOptionsHandle>> m_RunHandles;
    std::vector<CRef<CTovinQueryVector>> m_Runs;
    std::vector<CRef<CSearchResultSet>>  m_Results;
    std::vector<std::exception_ptr>      m_Errors;
    size_t                               m_Threads = 1;
    std::atomic<size_t>                  m_Next{0};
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
    m_rps_databases = KeptProteinVolumePaths(db, false);
    m_num_of_dbs = static_cast<int>(m_rps_databases.size());
    if (m_num_of_dbs == 1) {
        m_query_threads = num_of_threads;
        m_num_of_threads = 1;
    }
}

void CLocalRPSTovin::x_AdjustDbSize(void)
{
    CTovinOptions& options = m_opt_handle->SetOptions();
    if (options.GetEffectiveSearchSpace() != 0 || options.GetDbLength() != 0)
        return;
    const CRef<CSeqDB> db = KeptProteinReader(m_db_name);
    uint64_t total_length = db->GetTotalLengthStats();
    if (total_length == 0)
        total_length = db->GetTotalLength();
    int num_seqs = static_cast<int>(db->GetNumSeqsStats());
    if (num_seqs == 0)
        num_seqs = db->GetNumSeqs();
    options.SetDbLength(static_cast<int64_t>(total_length));
    options.SetDbSeqNum(static_cast<unsigned int>(num_seqs));
}

/// The number of profiles of a volume, kept while its index file stays as
/// it was: every batch numbers the volumes again, and opening each of them
/// for its count cost more than a small batch's search of it.
static int s_VolumeOidCount(const std::string& volume)
{
    static std::mutex lock;
    static std::map<std::string, std::pair<SFileStamp, int>> kept;
    const SFileStamp stamp = StampOfFile(volume + ".pin");
    if (stamp.present) {
        std::lock_guard<std::mutex> hold(lock);
        const auto found = kept.find(volume);
        if (found != kept.end() && found->second.first == stamp)
            return found->second.second;
    }
    const int count = CSeqDB(DbNameOfPath(volume), CSeqDB::eProtein).GetNumOIDs();
    if (stamp.present) {
        std::lock_guard<std::mutex> hold(lock);
        // Bounded for a process that searches many databases.
        if (kept.size() >= 4096)
            kept.clear();
        kept[volume] = std::make_pair(stamp, count);
    }
    return count;
}

void CLocalRPSTovin::x_FindFirstOids(void)
{
    // The whole database numbers its volumes in its own order (by file
    // name), which need not be the order of the alias list.
    const std::vector<std::string> volumes = KeptProteinVolumePaths(m_db_name, true);
    std::map<std::string, int> volume_start;
    int next = 0;
    for (const std::string& volume : volumes) {
        volume_start[volume] = next;
        next += s_VolumeOidCount(volume);
    }
    m_first_oids.clear();
    for (const std::string& entry : m_rps_databases) {
        const std::vector<std::string> paths =
            KeptProteinVolumePaths(DbNameOfPath(entry), true);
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
            const std::vector<std::string> paths =
                KeptProteinVolumePaths(DbNameOfPath(entry), true);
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
        if (m_query_threads > 1 && m_query_vector->Size() > 1) {
            // The profile files are opened and checked here, once: threads
            // that all missed the record kept open would each open their
            // own.  The record gives the database's length; the options
            // receive its matrix and gap costs, as from any search of it.
            CRef<CTovinRPSInfo> info;
            try {
                CRef<CTovinOptions> opts(&m_opt_handle->SetOptions());
                info = CSetupFactory::CreateRpsStructures(m_db_name, opts);
            } catch (const CException&) {
                info.Reset();
            }
            const TovinRPSProfileHeader* profiles =
                info && (*info)() ? (*info)()->profile_header : nullptr;
            if (profiles) {
                CRpsQuerySplit split(
                    m_db_name, m_query_vector.GetObject(), m_opt_handle, m_query_threads,
                    TovinRPSProfileStarts(profiles)[profiles->num_profiles]);
                if (split.Threads() > 1 && split.Run())
                    return split.Joined();
            }
            // A failure is reported as by the search of the whole batch.
        }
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
        const std::vector<CRef<CSearchResultSet>> results = s_RunVolumeSeries(
            m_rps_databases, m_query_vector.GetObject(), m_opt_handle, m_first_oids);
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
