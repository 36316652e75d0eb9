/*
 * Declares the state and interface of one opened database, plus a helper that numbers mask
 * algorithms across volumes. Callers speak in database-wide OIDs; x_FindVol turns such an OID into
 * a volume and an OID inside it. Public methods are the entry points, while most private x_
 * methods take a CSeqDBLockHold by reference, so one hold can pass through several steps of a
 * request. Alias tree, volume set, restriction lists, cached totals and per-thread sequence
 * buffers are shared by all requests on the object. Iteration combines the range members, the OID
 * list and the chunk position.
 */
#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBIMPL__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBIMPL__HPP

// One opened database: its alias tree, volumes, totals, OID iteration and
// the translations between identifiers and database OIDs.

#include "seqdbalias.hpp"
#include "seqdbgimask.hpp"
#include "seqdboidlist.hpp"
#include "seqdbvolset.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <corelib/vornmtx.hpp>
#include <corelib/vornobj.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {

/// Gives every mask algorithm of a database one database-wide id and
/// keeps each volume's own id for it.
class CSeqDB_IdRemapper
{
public:
    // The first database-wide id to hand out is 100. The one-entry cache starts with volume index
    // -1, which is no position in a volume set, so the zeros beside it do not pass for a cached
    // answer.
    CSeqDB_IdRemapper(void)
        : m_NextId(100), m_Empty(true), m_CacheVolIdx(-1), m_CacheRealId(0), m_CacheVolId(0) {}

    void AddMapping(int vol_idx, int vol_id, const std::string& desc);
    int  GetAlgoId(const std::string& key);
    bool GetDesc(int id, std::string& desc);
    void GetIdList(std::vector<int>& ids);
    int  RealToVol(int vol_idx, int id);
    int  GetVolAlgo(int vol_idx, int id);
    // Reads a flag, not the maps. After SetNotEmpty without a recorded description, Empty() and
    // HasIds() are both false, so neither can stand in for the other.
    bool Empty(void) const { return m_Empty; }
    bool HasIds(void) const { return !m_IdToDesc.empty(); }
    void SetNotEmpty(void) { m_Empty = false; }

private:
    int                                m_NextId;
    std::map<int, std::string>         m_IdToDesc;
    std::map<std::string, int>         m_KeyToId;
    std::map<int, std::map<int, int>>  m_VolIds;
    bool                               m_Empty;
    int                                m_CacheVolIdx;
    int                                m_CacheRealId;
    int                                m_CacheVolId;
};

// Reference counted through CObject and not copyable, since it holds atomics, unique_ptr buffers
// and a reference member. Share it through a CRef rather than by value.
class CSeqDBImpl : public CObject
{
public:
    /// One prefetched sequence, pointing into the mapped sequence file.
    struct SSeqRes {
        // A plain pointer and length without ownership: the entry is usable just as long as the
        // sequence file region it points into stays mapped.
        int         length;
        const char* data;
    };

    /// The prefetched run of one worker thread.
    struct SSeqResBuffer {
        // A first_oid of -1 marks a buffer without a run. The reserve takes memory up front: with
        // 4-byte ints and 8-byte pointers an entry fills 16 bytes, so each buffer reserves 32 MiB,
        // and filling up to 2097152 entries never moves the vector.
        SSeqResBuffer(void) : first_oid(-1), num_outstanding(0) { results.reserve(2097152); }
        int                  first_oid;
        int                  num_outstanding;
        std::vector<SSeqRes> results;
    };

    CSeqDBImpl(const std::string& db_name_list, char prot_nucl, int oid_begin, int oid_end,
               bool use_atlas_lock, CSeqDBGiList* gi_list, CSeqDBNegativeList* neg_list,
               CSeqDBIdSet idset = CSeqDBIdSet());
    /// A database without volumes.
    CSeqDBImpl(void);
    ~CSeqDBImpl(void) override;

    // Totals.
    int           GetNumSeqs(void) const { return m_NumSeqs; }
    std::int64_t  GetNumSeqsStats(void) const { return m_NumSeqsStats; }
    int           GetNumOIDs(void) const { return m_NumOIDs; }
    std::uint64_t GetTotalLength(void) const { return m_TotalLength; }
    std::uint64_t GetTotalLengthStats(void) const { return m_TotalLengthStats; }
    std::uint64_t GetVolumeLength(void) const { return m_VolumeLength; }
    int           GetMaxLength(void) const { return m_MaxLength; }
    int           GetMinLength(void) const { return m_MinLength; }
    char          GetSeqType(void) const;
    const std::string& GetDBNameList(void) const { return m_DBNames; }
    void          GetTotals(CSeqDB::ESummaryType sumtype, int* oid_count, std::uint64_t* total_length,
                            bool use_approx);
    std::uint64_t GetExactTotalLength(void);
    std::string   GetTitle(void);
    std::string   GetDate(void);
    void GetAliasFileValues(std::map<std::string, std::vector<std::map<std::string, std::string>>>& afv);
    // Answers for the database already opened, whereas the static overload below starts from a
    // name and a sequence type and needs no CSeqDBImpl object.
    void FindVolumePaths(std::vector<std::string>& paths, bool recursive) const;
    static void FindVolumePaths(const std::string& dbname, char prot_nucl,
                                std::vector<std::string>& paths,
                                std::vector<std::string>* alias_paths, bool recursive,
                                bool expand_links);
    void SetVolsMemBit(int mbit);
    void FlushSeqMemory(void);

    // Iteration and sequences.
    void SetIterationRange(int oid_begin, int oid_end);
    // The OID is passed by reference, so the caller's variable can come back holding a different
    // OID from the one it put in. x_Included is the private test that concerns the given OID
    // alone.
    bool CheckOrFindOID(int& next_oid);
    // The answer has two shapes, a range in begin_chunk and end_chunk or separate OIDs in
    // oid_list; the returned kind says which one to read.
    CSeqDB::EChunkKind GetNextOIDChunk(int& begin_chunk, int& end_chunk, int oid_size,
                                         std::vector<int>& oid_list, int* state);
    void ResetInternalChunkBookmark(void);
    void SetNumberOfThreads(int num_threads, bool force_mt);

    int  GetSeqLength(int oid);
    int  GetSeqLengthApprox(int oid);
    // The caller gets a pointer through `buffer` and hands it back with RetSequence when done.
    // Buffers from GetAmbigSeq have their own counterpart, RetAmbigSeq, and the two pairs must not
    // be mixed.
    int  GetSequence(int oid, const char** buffer);
    void RetSequence(const char** buffer);
    int  GetAmbigSeq(int oid, char** buffer, int nucl_code, SSeqDBSlice* region,
                     ESeqDBAllocType alloc_type, CSeqDB::TSequenceRanges* masks);
    void RetAmbigSeq(const char** buffer);
    CRef<objects::CSeq_data> GetSeqData(int oid, TSeqPos begin, TSeqPos end);
    void GetRawSeqAndAmbig(int oid, const char** buffer, int* seq_length, int* amb_length);
    void SetOffsetRanges(int oid, const CSeqDB::TRangeList& offset_ranges, bool append_ranges,
                         bool cache_data);
    void FlushOffsetRangeCache(void);
    std::uint32_t GetSequenceHash(int oid);

    // Identifiers.
    bool GiToOid(int gi, int& oid);
    bool GiToOidwFilterCheck(int gi, int& oid);
    bool PigToOid(int pig, int& oid);
    bool TiToOid(std::int64_t ti, int& oid);
    void SeqidToOids(const objects::CSeq_id& seqid, std::vector<int>& oids, bool multi);
    void AccessionToOids(const std::string& acc, std::vector<int>& oids);
    void HashToOids(unsigned hash, std::vector<int>& oids);
    bool OidToGi(int oid, int& gi);
    bool OidToPig(int oid, int& pig);
    int  GetSeqGI(int oid);
    std::list<CRef<objects::CSeq_id>> GetSeqIDs(int oid);
    CRef<objects::CTovin_def_line_set> GetHdr(int oid);
    CRef<objects::CBioseq> GetBioseq(int oid, int target_gi, const objects::CSeq_id* target_seq_id,
                                     bool seqdata);
    int  GetOidAtOffset(int first_seq, std::uint64_t residue);
    void GetGiBounds(int* low_id, int* high_id, int* count);
    void GetPigBounds(int* low_id, int* high_id, int* count);
    void GetStringBounds(std::string* low_id, std::string* high_id, int* count);
    // Returns a CRef by value, so the caller becomes a co-owner and the list can outlive this
    // object. It is the same list, not a copy, so changes made through it are seen here too.
    CRef<CSeqDBGiList> GetGiList(void) const { return m_GiList; }
    /// The restriction the database was opened with, as a set.
    CSeqDBIdSet GetIdSet(void);

    void GetTaxIDs(int oid, std::vector<int>& taxids, bool persist);
    void GetTaxIDs(int oid, std::map<int, int>& gi_to_taxid, bool persist);
    void GetLeafTaxIDs(int oid, std::vector<int>& taxids, bool persist);
    void GetLeafTaxIDs(int oid, std::map<int, std::set<int>>& gi_to_taxids, bool persist);
    static void GetTaxInfo(int taxid, SSeqDBTaxInfo& info);

    // Masks (from the mask-data column of each volume) and columns.
    void GetAvailableMaskAlgorithms(std::vector<int>& algorithms);
    int  GetMaskAlgorithmId(const std::string& name);
    void GetMaskAlgorithmDetails(int id, std::string& program, std::string& program_name,
                                 std::string& options);
    std::string GetAvailableMaskAlgorithmDescriptions(void);
    void GetMaskData(int oid, int algo_id, CSeqDB::TSequenceRanges& ranges);
    void ListColumns(std::vector<std::string>& titles);
    int  GetColumnId(const std::string& title);
    // The map comes back by reference; a caller that needs the values after this object is gone
    // has to copy them.
    const std::map<std::string, std::string>& GetColumnMetaData(int column_id);
    const std::map<std::string, std::string>& GetColumnMetaData(int column_id,
                                                                const std::string& volname);
    void GetColumnBlob(int column_id, int oid, bool keep, CTovinDbBlob& blob);

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

private:
    void x_ScanTotals(bool approx, int* seq_count, std::uint64_t* total_length, int* max_len,
                      int* min_len, CSeqDBLockHold& locked);
    bool x_CheckOrFindOID(int& next_oid, CSeqDBLockHold& locked);
    /// True when `oid` itself is inside the range and passes the filters.
    bool x_Included(int oid, CSeqDBLockHold& locked);
    void x_GetOidList(CSeqDBLockHold& locked);
    void x_SetIterationRangeL(int oid_begin, int oid_end);
    int  x_GetCacheID(CSeqDBLockHold& locked);
    // Takes the lock hold, unlike x_RetSeqBuffer and x_GetSeqBuffer below, whose signatures leave
    // them no hold to pass on.
    void x_FillSeqBuffer(SSeqResBuffer* buffer, int oid, CSeqDBLockHold& locked);
    void x_RetSeqBuffer(SSeqResBuffer* buffer);
    int  x_GetSeqBuffer(SSeqResBuffer* buffer, int oid, const char** seq);
    /// The volume of database OID `oid`; raises "OID not found".
    const CSeqDBVol* x_FindVol(int oid, int& vol_oid) const;
    static std::string x_FixString(const std::string& s);
    int  x_GetColumnId(const std::string& title, CSeqDBLockHold& locked);
    int  x_GetMaskDataColumn(CSeqDBLockHold& locked);
    void x_BuildMaskAlgorithmList(CSeqDBLockHold& locked);

    // Being the first data member, it is constructed before and destroyed after all the others, so
    // the atlas reference, alias tree and volume set below can rely on it for their whole life.
    // Keep it first.
    CSeqDBAtlasHolder        m_AtlasHolder;
    CSeqDBAtlas&             m_Atlas;
    std::string              m_DBNames;
    // Members are initialized in declaration order, so the initializer of m_VolSet may read the
    // alias tree but not the reverse. Swapping the two lines would change what is ready when.
    CSeqDBAliasFile          m_Aliases;
    CSeqDBVolSet             m_VolSet;
    CRef<CSeqDBOIDList>      m_OIDList;
    int                      m_RestrictBegin;
    int                      m_RestrictEnd;
    CFastMutex               m_ChunkLock;
    int                      m_NextChunkOID;
    int                      m_NumSeqs;
    // 64 bits like the alias layer's: statistics counts may pass 2^31.
    std::int64_t             m_NumSeqsStats;
    int                      m_NumOIDs;
    // Sums of lengths need 64 bits although a single length fits an int: three million sequences
    // of 1,000 residues already make 3,000,000,000, beyond the 2,147,483,647 an int can hold.
    std::uint64_t            m_TotalLength;
    std::uint64_t            m_ExactTotalLength;
    std::uint64_t            m_TotalLengthStats;
    std::uint64_t            m_VolumeLength;
    int                      m_MaxLength;
    int                      m_MinLength;
    char                     m_SeqType;
    // Read without the lock by every OID request; set once under it.
    std::atomic<bool>        m_OidListSetup;
    CRef<CSeqDBGiList>       m_GiList;
    CRef<CSeqDBNegativeList> m_NegativeList;
    CSeqDBIdSet              m_IdSet;
    bool                     m_NeedTotalsScan;
    std::string              m_Date;
    bool                     m_UseGiMask;
    CRef<CSeqDBGiMask>       m_GiMask;
    int                      m_MaskColumnId;
    CSeqDB_IdRemapper        m_AlgoRemapper;
    std::vector<CRef<CSeqDB_ColumnEntry>> m_ColumnEntries;
    std::map<std::string, int> m_ColumnIds;
    int                      m_NumThreads;
    std::map<int, int>       m_ThreadCacheIds;
    // -1 once every buffer is handed out; the map then only is read.
    std::atomic<int>         m_NextCacheID;
    // Holding the buffers through unique_ptr keeps their addresses fixed when the vector grows, so
    // a pointer to one thread's buffer stays good while others are added.
    std::vector<std::unique_ptr<SSeqResBuffer>> m_SeqBuffers;
};

}  // namespace vorn

#endif
