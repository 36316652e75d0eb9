/*
 * Links the sequence search to a prebuilt database index. DbIndexInit puts one shared index object
 * into Index_Set_Instance, trying the new style before the old, and the search reaches it through
 * four function pointers that do nothing until SetUpDbIndexCallbacks runs. For a search, the query
 * info callback stores the query locations and puts the hooks into the lookup table, then the run
 * callback starts the presearch. The old style searches its index files right there; the new style
 * keeps the inputs and searches a volume when a caller first reaches it. Hits are then fetched by
 * oid and chunk.
 */
#include <algo/tovin/api/tovin_dbindex.hpp>

namespace vorn {
namespace tovin {

// Do-nothing defaults: the four pointers below start with these and ClearDbIndexCallbacks puts
// them back, so what a getter returns can be called without a null test.
static void s_NullDbIndexSetUsingThreads(bool) {}
static void s_NullDbIndexSetNumThreads(size_t) {}
static void s_NullDbIndexSetQueryInfo(LookupTableWrap*, CRef<CTovinSeqLocWrap>) {}
static void s_NullDbIndexRunSearch(TOVIN_SequenceBlk*, LookupTableOptions*,
                                   TovinInitialWordOptions*)
{
}

// Replaced only by the setup of a search, before its threads run; the
// threads only read them, so no lock.
static DbIndexSetUsingThreadsFnType s_DbIndexSetUsingThreadsFn = s_NullDbIndexSetUsingThreads;
static DbIndexSetNumThreadsFnType   s_DbIndexSetNumThreadsFn = s_NullDbIndexSetNumThreads;
static DbIndexSetQueryInfoFnType    s_DbIndexSetQueryInfoFn = s_NullDbIndexSetQueryInfo;
static DbIndexRunSearchFnType       s_DbIndexRunSearchFn = s_NullDbIndexRunSearch;

DbIndexSetUsingThreadsFnType GetDbIndexSetUsingThreadsFn(void)
{
    return s_DbIndexSetUsingThreadsFn;
}

DbIndexSetNumThreadsFnType GetDbIndexSetNumThreadsFn(void)
{
    return s_DbIndexSetNumThreadsFn;
}

DbIndexSetQueryInfoFnType GetDbIndexSetQueryInfoFn(void)
{
    return s_DbIndexSetQueryInfoFn;
}

DbIndexRunSearchFnType GetDbIndexRunSearchFn(void)
{
    return s_DbIndexRunSearchFn;
}

void ClearDbIndexCallbacks(void)
{
    s_DbIndexSetUsingThreadsFn = s_NullDbIndexSetUsingThreads;
    s_DbIndexSetNumThreadsFn = s_NullDbIndexSetNumThreads;
    s_DbIndexSetQueryInfoFn = s_NullDbIndexSetQueryInfo;
    s_DbIndexRunSearchFn = s_NullDbIndexRunSearch;
}

unsigned long MinIndexWordSize(void)
{
    return 16;
}

}  // namespace tovin
}  // namespace vorn

// ------------------------------------------------ the indexed search

#include <algo/tovin/core/tovin_extend.hpp>
#include <algo/tovin/core/tovin_lookup.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace vorn {
namespace tovin {

using tovindbindex::CDbIndex;
using tovindbindex::CDbIndex_Exception;
using tovindbindex::CIndexSuperHeader_Base;

// The index object shared across the process. The hooks below dereference it without a test, so it
// must stay set for as long as a lookup table carries them.
CRef<CIndexedDb> CIndexedDb::Index_Set_Instance;

namespace {

int DbIndexCheckOidHook(int oid, int* current_volume)
{
    return CIndexedDb::Index_Set_Instance->CheckOid(oid, current_volume);
}

int DbIndexGetResultsHook(int oid, int chunk, TovinInitHitList* hit_list)
{
    return int(CIndexedDb::Index_Set_Instance->GetResults(Uint4(oid), Uint4(chunk), hit_list));
}

void DbIndexEndSearchHook(int current_volume)
{
    CIndexedDb::Index_Set_Instance->EndSearchIndication(current_volume);
}

// The cast gives null for an old-style index and when no index is set, so the thread count reaches
// only CIndexedDb_New, the style that counts the users of a volume.
void DbIndexSetUsingThreads(bool using_threads)
{
    CIndexedDb_New* idb = dynamic_cast<CIndexedDb_New*>(CIndexedDb::Index_Set_Instance.GetPointer());
    if (idb && using_threads) {
        idb->SetNumThreads(0);
    }
}

void DbIndexSetNumThreads(size_t n_threads)
{
    CIndexedDb_New* idb = dynamic_cast<CIndexedDb_New*>(CIndexedDb::Index_Set_Instance.GetPointer());
    if (idb) {
        idb->SetNumThreads(n_threads);
    }
}

// Must run before DbIndexRunSearch, because the old style dereferences query_locations in
// DoPreSearch. Without an index the lookup table is left untouched.
void DbIndexSetQueryInfo(LookupTableWrap* lt_wrap, CRef<CTovinSeqLocWrap> locs_wrap)
{
    if (CIndexedDb::Index_Set_Instance.Empty() || lt_wrap == nullptr) {
        return;
    }
    lt_wrap->indexed_db_reader = DbIndexGetResultsHook;
    lt_wrap->index_oid_check = DbIndexCheckOidHook;
    lt_wrap->index_search_end = DbIndexEndSearchHook;
    CIndexedDb::Index_Set_Instance->query_locations = locs_wrap;
}

void DbIndexRunSearch(TOVIN_SequenceBlk* queries, LookupTableOptions* lut_options,
                        TovinInitialWordOptions* word_options)
{
    if (CIndexedDb::Index_Set_Instance.NotEmpty()) {
        CIndexedDb::Index_Set_Instance->DoPreSearch(queries, lut_options, word_options);
    }
}

CDbIndex::SSearchOptions s_SearchOptions(const LookupTableOptions* lut,
                                         const TovinInitialWordOptions* word)
{
    CDbIndex::SSearchOptions o;
    o.word_size = std::uint64_t(std::int64_t(lut->word_size));
    o.two_hit_window = std::uint64_t(std::int64_t(word->window_size));
    return o;
}

} // namespace

void SetUpDbIndexCallbacks(void)
{
    s_DbIndexSetUsingThreadsFn = DbIndexSetUsingThreads;
    s_DbIndexSetNumThreadsFn = DbIndexSetNumThreads;
    s_DbIndexSetQueryInfoFn = DbIndexSetQueryInfo;
    s_DbIndexRunSearchFn = DbIndexRunSearch;
}


CIndexedDb::~CIndexedDb(void)
{
    query_locations.Reset();
}

// Tells whether sequence k has a stored hit list. map[k] is the number of its first chunk, map[k +
// 1] that of the next sequence, and chunk c lies in results[c - start - 1]. With start 10 and map
// entries 12 and 14, chunks 12 and 13 are looked up in results[1] and results[2].
int CIndexedDb::x_SeedTest(const TResults& r, Uint4 k)
{
    if (k >= r.map.size()) {
        return 0;
    }
    const Uint4 first = Uint4(r.map[k]);
    // The last sequence, or one followed by a 0 entry, has no next start to stop at, so the end is
    // one past the last stored chunk: start 10 with 5 results gives 16.
    Uint4 end = k + 1 < r.map.size() ? Uint4(r.map[k + 1]) : 0;
    if (end == 0) {
        end = Uint4(r.start + r.results.size() + 1);
    }
    for (Uint4 c = first; c < end; ++c) {
        const size_t i = size_t(c) - r.start - 1;
        if (c != 0 && c > r.start && i < r.results.size() && r.results[i] != nullptr) {
            return 1;
        }
    }
    return 0;
}

// Gives the hits of one chunk to hit_list and returns the word size, or resets the list and
// returns 0 so that no earlier hits stay in it. chunk counts from 0 and is not compared with map[k
// + 1], so it must be one of sequence k's own.
unsigned long CIndexedDb::x_MoveResults(const TResults& r, Uint4 k, Uint4 chunk,
                                        TovinInitHitList* hit_list)
{
    if (k < r.map.size()) {
        const Uint4 c = Uint4(r.map[k]) + chunk;
        const size_t i = size_t(c) - r.start - 1;
        if (c != 0 && c > r.start && i < r.results.size() && r.results[i] != nullptr) {
            TovinInitHitListMove(hit_list, r.results[i]);
            return (unsigned long) r.word_size;
        }
    }
    TovinInitHitListReset(hit_list);
    return 0;
}


// Takes names separated by blanks, each with optional comma fields: field 0 is the base name,
// field 2 the first volume (default 0) and field 3 the last (default 99). "base,x,3,5" tries
// base.03.idx, base.04.idx and base.05.idx. Throws when not one file is found.
CIndexedDb_Old::CIndexedDb_Old(const std::string& index_spec)
{
    std::vector<std::string> names;
    if (!index_spec.empty()) {
        size_t pos = index_spec.find(' ');
        names.push_back(index_spec.substr(0, pos));
        while (pos != std::string::npos) {
            const size_t from = index_spec.find_first_not_of(' ', pos);
            if (from == std::string::npos) {
                break;
            }
            pos = index_spec.find(' ', from);
            names.push_back(index_spec.substr(from, pos == std::string::npos ? pos : pos - from));
        }
    }
    std::sort(names.begin(), names.end(), SeqDB_CompareVolume);
    auto field = [](const std::vector<std::string>& f, size_t i, long dflt) -> long {
        if (i >= f.size() || f[i].empty()) {
            return dflt;
        }
        return std::strtol(f[i].c_str(), nullptr, 10);
    };
    for (const std::string& name : names) {
        std::vector<std::string> fields;
        NStr::Split(name, ",", fields, 0);
        const std::string base = fields.empty() ? name : fields[0];
        // Volume numbers count from 0: a negative bound is taken as 0, so
        // the walk stays finite and reads no file twice.
        const long start = std::max(0L, field(fields, 2, 0));
        const long stop = std::max(-1L, field(fields, 3, 99));
        // The newest volume found so far. Gaps are reported only when a later file turns up: with
        // files 00 and 03 the messages name 1 and 2, while 04 to 99 pass silently.
        long last = start - 1;
        for (long i = start; i <= stop; ++i) {
            std::ostringstream candidate;
            candidate << base << "." << std::setw(2) << std::setfill('0') << i << ".idx";
            const std::string path = SeqDB_ResolveDbPath(candidate.str());
            if (path.empty()) {
                continue;
            }
            for (long j = last + 1; j < i; ++j) {
                ERR_POST(Error << "Index volume " << j << " not resolved.");
            }
            last = i;
            index_files.push_back(path);
        }
    }
    if (index_files.empty()) {
        VORN_THROW(CDbIndex_Exception, eCreationOption,
                   "no index file specified or index '" + index_spec + "*' not found.");
    }
}

void CIndexedDb_Old::DoPreSearch(TOVIN_SequenceBlk* query_batch,
                                 LookupTableOptions* lookup_options,
                                 TovinInitialWordOptions* initial_word_options)
{
    CTovinSeqLocWrap& locs = *query_locations;
    PreSearch(query_batch, locs.m_Locations, lookup_options, initial_word_options);
    query_locations.Release();
}

// Loads and searches the files one after the other, so the results are ready before the first
// CheckOid. The lists must start empty, since file_results[i] has to be the entry just pushed.
void CIndexedDb_Old::PreSearch(TOVIN_SequenceBlk* query_batch, TovinSeqLoc* locs,
                               LookupTableOptions* lookup_options,
                               TovinInitialWordOptions* initial_word_options)
{
    const CDbIndex::SSearchOptions options = s_SearchOptions(lookup_options, initial_word_options);
    for (size_t i = 0; i < index_files.size(); ++i) {
        CRef<CDbIndex> index;
        std::string err;
        try {
            index = CDbIndex::Load(index_files[i], false);
        } catch (const CException& e) {
            err = e.what();
        }
        if (index.Empty()) {
            VORN_THROW(CIndexedDbException, eIndexInitError,
                       "CIndexedDb: could not load index" + index_files[i] + ": " + err);
        }
        last_index = index;
        file_results.push_back(CConstRef<TResults>());
        const Uint4 prev = volume_ends.empty() ? 0 : volume_ends.back();
        volume_ends.push_back(prev + (index->StopSeq() - index->StartSeq()));
        file_results[i] = index->Search(query_batch, locs, options);
    }
}

// Turns a database oid into a file and a position k in it. volume_ends holds running totals, so
// files of 100 and 50 sequences give 100 and 150, and oid 120 is k 20 of file 1. An oid past the
// last end stays with file 0 and k equal to the oid.
const CIndexedDb::TResults* CIndexedDb_Old::x_Find(Uint4 oid, Uint4& k) const
{
    size_t file = 0;
    k = oid;
    if (!volume_ends.empty() && oid >= volume_ends[0]) {
        for (size_t i = 1; i < volume_ends.size(); ++i) {
            if (volume_ends[i] > oid) {
                file = i;
                k = oid - volume_ends[i - 1];
                break;
            }
        }
    }
    return &*file_results.at(file);
}

int CIndexedDb_Old::CheckOid(Int4 oid, Int4*)
{
    Uint4 k = 0;
    const TResults* r = x_Find(Uint4(oid), k);
    return x_SeedTest(*r, k);
}

unsigned long CIndexedDb_Old::GetResults(Uint4 oid, Uint4 chunk, TovinInitHitList* hit_list) const
{
    Uint4 k = 0;
    const TResults* r = x_Find(oid, k);
    return x_MoveResults(*r, k, chunk, hit_list);
}


// Fills volume_table once and sizes volume_results to match, so one number addresses both. Throws
// when no volume at all has an index, which lets DbIndexInit go on to the old style.
CIndexedDb_New::CIndexedDb_New(const std::string& index_spec, bool& partial_index)
    : query_batch(nullptr), search_options{0, 0}, thread_count(1)
{
    partial_index = false;
    std::vector<std::string> db_names, db_vols;
    ParseDBNames(index_spec, db_names);
    EnumerateDbVolumes(db_names, db_vols);
    for (const std::string& vol : db_vols) {
        AddIndexInfo(vol, partial_index);
    }
    bool any = false;
    for (const SVolumeDescriptor& v : volume_table) {
        any = any || v.indexed;
    }
    if (!any) {
        VORN_THROW(CDbIndex_Exception, eCreationOption, "no database volume has an index");
    }
    volume_results.resize(volume_table.size());
}

void CIndexedDb_New::ParseDBNames(const std::string& db_spec, std::vector<std::string>& db_names)
{
    size_t from = 0;
    for (;;) {
        const size_t blank = db_spec.find(' ', from);
        db_names.push_back(db_spec.substr(from, blank == std::string::npos ? blank : blank - from));
        if (blank == std::string::npos) {
            break;
        }
        from = blank + 1;
    }
}

void CIndexedDb_New::EnumerateDbVolumes(const std::vector<std::string>& db_names,
                                        std::vector<std::string>& db_vols)
{
    CSeqDB db(db_names, CSeqDB::eNucleotide, 0, 0, false);
    db.FindVolumePaths(db_vols, true);
}

// Volumes cover the oids without gaps: after volumes of 100 and 50 oids the next one starts at
// 150. x_FindVolume depends on this ascending order.
std::uint64_t CIndexedDb_New::GetNextUnusedOID(void) const
{
    return volume_table.empty() ? 0
                                : volume_table.back().first_oid + volume_table.back().oid_count;
}

// Adds a database volume as its index volumes or, when its index does not fit, as one unindexed
// entry. Either way all its oids are covered, which keeps the first oids of later volumes right.
void CIndexedDb_New::AddIndexInfo(const std::string& vol_name, bool& partial_index)
{
    const std::int64_t n_oids = CSeqDB(vol_name, CSeqDB::eNucleotide, 0, 0, false).GetNumOIDs();
    // Asks for the next oid when it runs, so entries already added for this volume must be removed
    // first, or its oids would be counted twice.
    auto fallback = [&](void) {
        partial_index = true;
        volume_table.push_back({GetNextUnusedOID(), std::uint64_t(n_oids), vol_name, false});
    };
    CRef<CIndexSuperHeader_Base> shdr;
    try {
        shdr = tovindbindex::GetIndexSuperHeader(vol_name + ".shd");
    } catch (const CException& e) {
        ERR_POST(Info << "index superheader for volume " << vol_name << " was not loaded ("
                      << e.what() << ")");
        fallback();
        return;
    }
    if (std::int64_t(shdr->GetNumSeq()) != n_oids) {
        ERR_POST(Error << "numbers of OIDs reported by the database and "
                       << "by the index do not match. Index for volume " << vol_name
                       << " will not be used");
        fallback();
        return;
    }
    const size_t rollback = volume_table.size();
    std::uint64_t total = 0;
    for (Uint4 i = 0; i < shdr->GetNumVol(); ++i) {
        const std::string name = CIndexSuperHeader_Base::GenerateIndexVolumeName(vol_name, i);
        const std::string path = SeqDB_ResolveDbPath(name);
        if (path.empty()) {
            ERR_POST(Error << "index volume " << name << " not resolved; index will not be used for "
                           << vol_name);
            volume_table.resize(rollback);
            fallback();
            return;
        }
        const size_t n = tovindbindex::GetIdxVolNumOIDs(path);
        if (n == 0) {
            ERR_POST(Error << "index volume " << path << " reports no sequences; index will "
                           << "not be used for " << vol_name);
            volume_table.resize(rollback);
            fallback();
            return;
        }
        volume_table.push_back({GetNextUnusedOID(), n, path, true});
        total += n;
    }
    // With 100 oids in the database and index volumes of 60 and 30, the total is 90: both entries
    // are dropped and one unindexed entry of 100 takes their place.
    if (std::int64_t(total) != n_oids) {
        ERR_POST(Error << "total of oids reported by index volumes (" << total
                       << ") does not match "
                       << "the number of oids reported by the superheader (" << n_oids
                       << "); index will not be used for " << vol_name);
        volume_table.resize(rollback);
        fallback();
    }
}

// Finds the last volume whose first oid is not above oid. With first oids 0, 100 and 150, both 100
// and 120 give volume 1. An oid past the end gives the last volume, so callers must pass oids of
// this database.
size_t CIndexedDb_New::x_FindVolume(std::uint64_t oid) const
{
    const auto above = std::upper_bound(
        volume_table.begin(), volume_table.end(), oid,
        [](std::uint64_t o, const SVolumeDescriptor& v) { return o < v.first_oid; });
    return above == volume_table.begin() ? 0 : size_t(above - volume_table.begin()) - 1;
}

// Takes one user off each volume in [from, to) and drops the results of one that reaches 0. A
// volume not loaded yet goes below 0, which UpdateIndex allows for when loading it. Callers must
// hold volume_mutex.
void CIndexedDb_New::x_Release(size_t from, size_t to)
{
    for (size_t j = from; j < to && j < volume_results.size(); ++j) {
        if (--volume_results[j].users == 0) {
            volume_results[j].search_results.Reset();
        }
    }
}

// Moves the caller on to the volume that holds oid and loads and searches it if need be. Only the
// upper end of the current volume is tested, so a caller must pass its oids in ascending order.
void CIndexedDb_New::UpdateIndex(Int4 oid, Int4* current_volume)
{
    const std::int64_t o = oid;
    const Int4 cur = *current_volume;
    if (cur != -1 && cur >= 0 && size_t(cur) < volume_table.size()) {
        const SVolumeDescriptor& v = volume_table[size_t(cur)];
        if (o < std::int64_t(v.first_oid + v.oid_count)) {
            return;
        }
    }
    const size_t v = x_FindVolume(std::uint64_t(o));
    if (!volume_table[v].indexed) {
        *current_volume = Int4(v);
        return;
    }
    // Held during the load as well, so that a second thread arriving at the same volume waits and
    // then finds users already raised.
    CFastMutexGuard guard(volume_mutex);
    const size_t p = cur < 0 ? 0 : size_t(cur);
    SVolResults& res = volume_results[v];
    // The count can be negative here, from threads that passed this volume by. With 4 threads and
    // one such pass it goes from -1 to 3, and three more releases drop the results.
    if (res.users <= 0) {
        res.users += Int4(thread_count);
        CRef<CDbIndex> index = CDbIndex::Load(volume_table[v].path, false);
        if (index.Empty()) {
            VORN_THROW(CIndexedDbException, eIndexInitError,
                       "CIndexedDb: could not load index volume: " + volume_table[v].path);
        }
        res.search_results = index->Search(
            query_batch, query_locations ? query_locations->m_Locations : nullptr, search_options);
    }
    x_Release(p, v);
    *current_volume = Int4(v);
}

// Gives 0 for no hits, 1 for hits and 2 for a volume without an index. A current volume of -2 asks
// only whether the oid's volume is indexed and loads nothing.
int CIndexedDb_New::CheckOid(Int4 oid, Int4* current_volume)
{
    if (*current_volume == -2) {
        return volume_table[x_FindVolume(std::uint64_t(std::int64_t(oid)))].indexed ? 1 : 2;
    }
    UpdateIndex(oid, current_volume);
    const SVolumeDescriptor& v = volume_table[size_t(*current_volume)];
    if (!v.indexed) {
        return 2;
    }
    const CConstRef<TResults>& r = volume_results[size_t(*current_volume)].search_results;
    return x_SeedTest(*r, Uint4(std::uint64_t(oid) - v.first_oid));
}

// Gives up the caller's current volume and those after it, which it will not visit any more. A
// negative number, from a caller that never entered a volume, releases from volume 0.
void CIndexedDb_New::EndSearchIndication(Int4 current_volume)
{
    CFastMutexGuard guard(volume_mutex);
    x_Release(current_volume < 0 ? 0 : size_t(current_volume), volume_results.size());
}

// Runs no search yet: UpdateIndex uses these inputs each time it loads a volume. The query batch
// is kept by pointer and must live until the last volume has been searched.
void CIndexedDb_New::DoPreSearch(TOVIN_SequenceBlk* queries, LookupTableOptions* lookup_options,
                                 TovinInitialWordOptions* initial_word_options)
{
    query_batch = queries;
    search_options = s_SearchOptions(lookup_options, initial_word_options);
}

// Reads results that exist only after CheckOid has loaded the volume, so it has to follow a
// CheckOid for the same oid.
unsigned long CIndexedDb_New::GetResults(Uint4 oid, Uint4 chunk, TovinInitHitList* hit_list) const
{
    const size_t v = x_FindVolume(oid);
    const TResults& r = *volume_results[v].search_results;
    return x_MoveResults(r, Uint4(oid - volume_table[v].first_oid), chunk, hit_list);
}


// Returns an empty text on success, else the messages of the failed attempts joined by a line
// break. Each object is built before Reset runs, so a throwing constructor leaves the shared index
// as it was.
std::string DbIndexInit(const std::string& index_spec, bool old_style_only, bool& partial_index)
{
    partial_index = false;
    std::string error;
    if (!old_style_only) {
        try {
            ERR_POST(Info << "trying to load new style index at " << index_spec);
            CIndexedDb::Index_Set_Instance.Reset(new CIndexedDb_New(index_spec, partial_index));
            ERR_POST(Info << "new style index loaded");
            if (partial_index) {
                ERR_POST(Info << "some volumes are not resolved");
            }
            return std::string();
        } catch (const CException& e) {
            ERR_POST(Info << "new style index failed to load");
            error = e.what();
        }
    }
    try {
        ERR_POST(Info << "trying to load old style index at " << index_spec);
        CIndexedDb::Index_Set_Instance.Reset(new CIndexedDb_Old(index_spec));
        ERR_POST(Info << "old style index loaded");
        return std::string();
    } catch (const CException& e) {
        ERR_POST(Info << "old style index failed to load");
        error += "\n";
        error += e.what();
    }
    return error;
}

// Checks that the search suits an index, loads it and notes the outcome in the options. After a
// success a further call returns at once; after a failure it tries again, as the loaded flag stays
// unset.
void CSetupFactory::InitializeDiziradozDbIndex(CRef<CTovinOptions> options)
{
    CTovinOptions& opts = *options;
    if (opts.GetMQIndexLoaded()) {
        return;
    }
    std::string error;
    bool partial = false;
    const unsigned prog = unsigned(opts.GetProgramType());
    if (prog != 12 && prog != 524) {
        error = "Database indexing is available for tovinn only.";
    } else if (opts.GetMQTemplateLength() > 0) {
        error = "Database indexing is not available for discontiguous searches.";
    } else if (opts.GetWordSize() < int(MinIndexWordSize())) {
        error = "DiziRADOZ database index requires word size greater than "
            + std::to_string(MinIndexWordSize() - 1) + ".";
    } else {
        error = DbIndexInit(opts.GetIndexName(), opts.GetIsOldStyleMQIndex(), partial);
    }
    if (error.empty()) {
        // SetLookupTableType changes the word size only for eLookupMQ, so the size checked above
        // still holds after the next call.
        opts.SetMQIndexLoaded(true);
        opts.SetLookupTableType(partial ? eLookupMixedMQ : eLookupIndexedMQ);
        return;
    }
    // A forced index turns any failure into an exception. Otherwise the use flag is cleared and
    // the options stay usable for a search without the index.
    if (opts.GetForceIndex()) {
        VORN_THROW(CIndexedDbException, eIndexInitError, error);
    }
    ERR_POST(Error << error << " Database index will not be used.");
    opts.SetUseIndex(false, "", false, false);
}

}  // namespace tovin
}  // namespace vorn
