#ifndef ALGO_TOVIN_API___TOVIN_DBINDEX__HPP
#define ALGO_TOVIN_API___TOVIN_DBINDEX__HPP

/// @file tovin_dbindex.hpp
/// The four process-wide slots through which a search reaches a database
/// index.  Without an index they hold functions that do nothing.

#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/dbindex/dbindex.hpp>
#include <corelib/vornmtx.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {

typedef void (*DbIndexSetUsingThreadsFnType)(bool using_threads);
typedef void (*DbIndexSetNumThreadsFnType)(size_t num_threads);
typedef void (*DbIndexSetQueryInfoFnType)(LookupTableWrap* lt_wrap,
                                          CRef<CTovinSeqLocWrap> locs_wrap);
typedef void (*DbIndexRunSearchFnType)(TOVIN_SequenceBlk* queries,
                                       LookupTableOptions* lut_options,
                                       TovinInitialWordOptions* word_options);

DbIndexSetUsingThreadsFnType GetDbIndexSetUsingThreadsFn(void);
DbIndexSetNumThreadsFnType   GetDbIndexSetNumThreadsFn(void);
DbIndexSetQueryInfoFnType    GetDbIndexSetQueryInfoFn(void);
DbIndexRunSearchFnType       GetDbIndexRunSearchFn(void);

/// Puts the do-nothing functions back into the four slots.
void ClearDbIndexCallbacks(void);

/// The smallest word size for which an index may be used.
unsigned long MinIndexWordSize(void);

/// Puts the indexed search's functions into the four slots.
void SetUpDbIndexCallbacks(void);

/// Builds the adapter of `index_spec`, new style first unless told
/// otherwise; the empty text on success, else what failed.
std::string DbIndexInit(const std::string& index_spec, bool old_style_only,
                        bool& partial_index);

/// The adapter between a database index and the search's threads.
class CIndexedDb : public CObject
{
public:
    ~CIndexedDb(void) override;

    /// 0: no seeds for the subject; 1: seeds, or indexed; 2: not indexed.
    virtual int CheckOid(Int4 oid, Int4* current_volume) = 0;
    virtual void EndSearchIndication(Int4 current_volume) = 0;
    virtual void DoPreSearch(TOVIN_SequenceBlk* query_batch, LookupTableOptions* lookup_options,
                             TovinInitialWordOptions* initial_word_options) = 0;
    /// The word size when seeds were moved into `hit_list`, else 0.
    virtual unsigned long GetResults(Uint4 oid, Uint4 chunk,
                                     TovinInitHitList* hit_list) const = 0;

    static CRef<CIndexedDb> Index_Set_Instance;

    CRef<CTovinSeqLocWrap> query_locations;

protected:
    typedef tovindbindex::CDbIndex::CSearchResults TResults;
    static int x_SeedTest(const TResults& results, Uint4 local_oid);
    static unsigned long x_MoveResults(const TResults& results, Uint4 local_oid, Uint4 chunk,
                                       TovinInitHitList* hit_list);
};

/// An index of files named from one base name, all searched up front.
class CIndexedDb_Old : public CIndexedDb
{
public:
    explicit CIndexedDb_Old(const std::string& index_spec);

    int CheckOid(Int4 oid, Int4* current_volume) override;
    void EndSearchIndication(Int4) override {}
    void DoPreSearch(TOVIN_SequenceBlk* query_batch, LookupTableOptions* lookup_options,
                     TovinInitialWordOptions* initial_word_options) override;
    unsigned long GetResults(Uint4 oid, Uint4 chunk, TovinInitHitList* hit_list) const override;

    void PreSearch(TOVIN_SequenceBlk* query_batch, TovinSeqLoc* locs,
                   LookupTableOptions* lookup_options,
                   TovinInitialWordOptions* initial_word_options);

    const std::vector<std::string>& GetIndexFiles(void) const { return index_files; }

private:
    const TResults* x_Find(Uint4 oid, Uint4& local_oid) const;

    std::vector<CConstRef<TResults>> file_results;
    std::vector<Uint4>               volume_ends;
    std::vector<std::string>         index_files;
    CRef<tovindbindex::CDbIndex>     last_index;
};

/// An index per database volume, loaded lazily as the threads walk the
/// subjects and released once every thread has passed it.
class CIndexedDb_New : public CIndexedDb
{
public:
    struct SVolumeDescriptor
    {
        std::uint64_t first_oid;
        std::uint64_t oid_count;
        std::string   path;
        bool          indexed;
    };

    struct SVolResults
    {
        CConstRef<TResults> search_results;
        Int4                users = 0;
    };

    CIndexedDb_New(const std::string& index_spec, bool& partial_index);

    int CheckOid(Int4 oid, Int4* current_volume) override;
    void EndSearchIndication(Int4 current_volume) override;
    void DoPreSearch(TOVIN_SequenceBlk* query_batch, LookupTableOptions* lookup_options,
                     TovinInitialWordOptions* initial_word_options) override;
    unsigned long GetResults(Uint4 oid, Uint4 chunk, TovinInitHitList* hit_list) const override;

    static void ParseDBNames(const std::string& db_spec, std::vector<std::string>& db_names);
    static void EnumerateDbVolumes(const std::vector<std::string>& db_names,
                                   std::vector<std::string>& db_vols);
    void AddIndexInfo(const std::string& vol_name, bool& partial_index);
    std::uint64_t GetNextUnusedOID(void) const;
    void UpdateIndex(Int4 oid, Int4* current_volume);

    void SetNumThreads(size_t n) { thread_count = n; }
    size_t GetNumThreads(void) const { return thread_count; }
    const std::vector<SVolumeDescriptor>& GetVolumeTable(void) const { return volume_table; }
    bool IsLoaded(size_t volume) const { return volume_results[volume].search_results.NotEmpty(); }

private:
    size_t x_FindVolume(std::uint64_t oid) const;
    void x_Release(size_t from, size_t to);

    std::vector<SVolumeDescriptor>        volume_table;
    std::vector<SVolResults>              volume_results;
    CFastMutex                            volume_mutex;
    TOVIN_SequenceBlk*                    query_batch;
    tovindbindex::CDbIndex::SSearchOptions search_options;
    size_t                                thread_count;
};

}  // namespace tovin
}  // namespace vorn

#endif
