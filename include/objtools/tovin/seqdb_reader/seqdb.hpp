#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDB__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDB__HPP

// The database reader's public face: a read-only view of one sequence
// database opened by a list of names and a molecule type.

#include <objtools/tovin/seqdb_reader/seqdbblob.hpp>
#include <objects/tovindl/Tovin_filter_program_.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <corelib/vornobj.hpp>
#include <corelib/vorntime.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <util/sequtil/sequtil.hpp>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace objects {
class CBioseq;
class CBioseq_Handle;
class CSeq_data;
class CSeq_id;
class CTovin_def_line_set;
}  // namespace objects

class CSeqDBImpl;
class CSeqDBIter;

class CSeqDB : public CObject
{
public:
    /// Takes any int, so a value outside the types is refused rather than
    /// undefined.
    enum ESeqType : int {
        eProtein    = 0,
        eNucleotide = 1,
        eUnknown    = 2
    };

    /// How a chunk of OIDs is handed out.
    enum EChunkKind {
        eChunkOidList  = 0,
        eChunkOidRange = 1
    };

    enum ESummaryType : int {
        eSumUnfiltered    = 0,
        eSumFiltered      = 1,
        eSumFilteredRange = 2
    };

    /// Offset ranges (begin, end) of one sequence that a caller will read.
    typedef std::set<std::pair<int, int>> TRangeList;

    class TSequenceRanges;

    static const std::string kOidNotFound;
    static const std::string kTovinDbDateFormat;

    CSeqDB(const std::string& dbname, ESeqType seqtype, CSeqDBGiList* gi_list = nullptr);
    CSeqDB(const std::string& dbname, ESeqType seqtype, CSeqDBNegativeList* neg_list);
    CSeqDB(const std::vector<std::string>& dbs, ESeqType seqtype,
           CSeqDBGiList* gi_list = nullptr);
    CSeqDB(const std::string& dbname, ESeqType seqtype, int oid_begin, int oid_end,
           bool use_mmap, CSeqDBGiList* gi_list = nullptr);
    CSeqDB(const std::vector<std::string>& dbs, ESeqType seqtype, int oid_begin, int oid_end,
           bool use_mmap, CSeqDBGiList* gi_list = nullptr);
    CSeqDB(const std::string& dbname, ESeqType seqtype, CSeqDBIdSet ids);
    ~CSeqDB(void) override;
    CSeqDB(const CSeqDB&) = delete;
    CSeqDB& operator=(const CSeqDB&) = delete;

    // Type and names.
    ESeqType GetSequenceType(void) const;
    static std::string ESeqType2String(ESeqType type);
    const std::string& GetDBNameList(void) const;
    void FindVolumePaths(std::vector<std::string>& paths, bool recursive = true) const;
    static void FindVolumePaths(const std::string& dbname, ESeqType seqtype,
                                std::vector<std::string>& paths,
                                std::vector<std::string>* alias_paths = nullptr,
                                bool recursive = true, bool expand_links = true);
    static std::string GenerateSearchPath(void);
    /// The latest date of the volumes' index files, found without opening
    /// the database; empty when none could be read.
    static CTime GetDate(const std::string& dbname, ESeqType seqtype);
    /// Bytes of the volume files of the open database.
    std::int64_t GetDiskUsage(void) const;

    // Totals.
    int           GetNumSeqs(void) const;
    std::int64_t  GetNumSeqsStats(void) const;
    int           GetNumOIDs(void) const;
    std::uint64_t GetTotalLength(void) const;
    std::uint64_t GetTotalLengthStats(void) const;
    std::uint64_t GetVolumeLength(void) const;
    std::uint64_t GetExactTotalLength(void);
    int           GetMaxLength(void) const;
    int           GetMinLength(void) const;
    std::string   GetTitle(void) const;
    std::string   GetDate(void) const;
    void GetTotals(ESummaryType sumtype, int* oid_count, std::uint64_t* total_length,
                   bool use_approx = true) const;
    void GetAliasFileValues(std::map<std::string, std::vector<std::map<std::string, std::string>>>& afv);
    void SetVolsMemBit(int mbit);

    // Sequences.
    int  GetSeqLength(int oid) const;
    int  GetSeqLengthApprox(int oid) const;
    /// Every buffer obtained here goes back through RetSequence.
    int  GetSequence(int oid, const char** buffer) const;
    void RetSequence(const char** buffer) const;
    CRef<objects::CSeq_data> GetSeqData(int oid, TSeqPos begin, TSeqPos end) const;
    int  GetAmbigSeq(int oid, const char** buffer, int nucl_code) const;
    int  GetAmbigSeq(int oid, const char** buffer, int nucl_code, int begin_offset,
                     int end_offset) const;
    /// `strategy` is eAllocMalloc or eAllocNew; the caller frees the buffer.
    int  GetAmbigSeqAlloc(int oid, char** buffer, int nucl_code, ESeqDBAllocType strategy,
                          TSequenceRanges* masks = nullptr) const;
    void RetAmbigSeq(const char** buffer) const;
    void SetOffsetRanges(int oid, const TRangeList& offset_ranges, bool append_ranges,
                         bool cache_data);
    void RemoveOffsetRanges(int oid);
    void FlushOffsetRangeCache(void);
    void SetNumberOfThreads(int num_threads, bool force_mt = false);
    void GetSequenceAsString(int oid, CSeqUtil::ECoding coding, std::string& output,
                             TSeqRange range = TSeqRange()) const;
    void GetSequenceAsString(int oid, std::string& output, TSeqRange range = TSeqRange()) const;

    // Iteration.
    bool CheckOrFindOID(int& next_oid) const;
    EChunkKind GetNextOIDChunk(int& begin_chunk, int& end_chunk, int oid_size,
                               std::vector<int>& oid_list, int* oid_state = nullptr);
    void ResetInternalChunkBookmark(void);
    void SetIterationRange(int oid_begin, int oid_end);
    int  GetOidAtOffset(int first_seq, std::uint64_t residue) const;
    CSeqDBIter Begin(void) const;

    // Identifiers.
    int  GetSeqGI(int oid) const;
    std::list<CRef<objects::CSeq_id>> GetSeqIDs(int oid) const;
    void GetGis(int oid, std::vector<int>& gis, bool append = false) const;
    bool PigToOid(int pig, int& oid) const;
    bool OidToPig(int oid, int& pig) const;
    bool GiToOid(int gi, int& oid) const;
    bool GiToOidwFilterCheck(int gi, int& oid) const;
    bool OidToGi(int oid, int& gi) const;
    bool TiToOid(std::int64_t ti, int& oid) const;
    bool PigToGi(int pig, int& gi) const;
    bool GiToPig(int gi, int& pig) const;
    void SeqidToOids(const objects::CSeq_id& seqid, std::vector<int>& oids) const;
    bool SeqidToOid(const objects::CSeq_id& seqid, int& oid) const;
    void AccessionToOids(const std::string& acc, std::vector<int>& oids) const;
    CRef<CSeqDBGiList> GetGiList(void) const;
    CSeqDBIdSet GetIdSet(void) const;

    // Headers.
    CRef<objects::CTovin_def_line_set> GetHdr(int oid) const;
    CRef<objects::CBioseq> GetBioseq(int oid, int target_gi = 0,
                                     const objects::CSeq_id* target_seq_id = nullptr) const;
    CRef<objects::CBioseq> GetBioseqNoData(int oid, int target_gi = 0,
                                           const objects::CSeq_id* target_seq_id = nullptr) const;
    CRef<objects::CBioseq> GiToBioseq(int gi) const;
    CRef<objects::CBioseq> PigToBioseq(int pig) const;
    CRef<objects::CBioseq> SeqidToBioseq(const objects::CSeq_id& seqid) const;

    // Taxonomy.
    void GetTaxIDs(int oid, std::vector<int>& taxids, bool persist = false) const;
    void GetTaxIDs(int oid, std::map<int, int>& gi_to_taxid, bool persist = false) const;
    void GetLeafTaxIDs(int oid, std::vector<int>& taxids, bool persist = false) const;
    void GetLeafTaxIDs(int oid, std::map<int, std::set<int>>& gi_to_taxids,
                       bool persist = false) const;
    static void GetTaxInfo(int taxid, SSeqDBTaxInfo& info);

    // Masks and columns.
    void GetAvailableMaskAlgorithms(std::vector<int>& algorithms);
    int  GetMaskAlgorithmId(const std::string& algo_name) const;
    void GetMaskAlgorithmDetails(int algorithm_id, std::string& program,
                                 std::string& program_name, std::string& algo_opts);
    /// The program as its number, 0 when the stored text is no number.
    void GetMaskAlgorithmDetails(int algorithm_id, objects::ETovin_filter_program& program,
                                 std::string& program_name, std::string& algo_opts);
    std::string GetAvailableMaskAlgorithmDescriptions(void);
    /// The ids of `algorithms` that the database does not have, in order;
    /// empty when all are available.
    std::vector<int> ValidateMaskAlgorithms(const std::vector<int>& algorithms);
    void GetMaskData(int oid, int algo_id, TSequenceRanges& ranges);
    void ListColumns(std::vector<std::string>& titles);
    int  GetColumnId(const std::string& title);
    /// Metadata of a column merged over the volumes (the first volume
    /// giving a key wins), or that of one volume.
    const std::map<std::string, std::string>& GetColumnMetaData(int column_id);
    const std::map<std::string, std::string>& GetColumnMetaData(int column_id,
                                                                const std::string& volname);
    /// The bytes of `oid` in the column; empty when its volume lacks it.
    void GetColumnBlob(int column_id, int oid, CTovinDbBlob& blob);

    void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

    /// The definition lines carried by the Bioseq's header descriptor, or
    /// null when it has none.
    static CRef<objects::CTovin_def_line_set> ExtractTovinDefline(const objects::CBioseq& bioseq);
    static CRef<objects::CTovin_def_line_set> ExtractTovinDefline(
        const objects::CBioseq_Handle& handle);

    /// Ranges (start, end exclusive) of one sequence.  They are stored 4
    /// bytes into the buffer, so that the buffer read as pairs from its
    /// very start lists the stretches between the ranges.
    class TSequenceRanges
    {
    public:
        typedef std::pair<std::uint32_t, std::uint32_t> value_type;

        TSequenceRanges(void);
        ~TSequenceRanges(void);
        TSequenceRanges(const TSequenceRanges&) = delete;
        TSequenceRanges& operator=(const TSequenceRanges&) = delete;

        size_t size(void) const { return m_NumUsed; }
        size_t capacity(void) const { return m_NumAllocated; }
        bool   empty(void) const { return m_NumUsed == 0; }
        void   clear(void) { m_NumUsed = 0; }
        /// Grows the capacity to at least `n` ranges, keeping the ranges.
        void   reserve(size_t n);
        void   push_back(const value_type& r);

        const value_type& operator[](size_t i) const { return x_Elements()[i]; }
        const value_type* begin(void) const { return x_Elements(); }
        const value_type* end(void) const { return x_Elements() + m_NumUsed; }
        /// The whole buffer, from before the first range.
        const void*       get_data(void) const { return m_Buffer; }

    private:
        value_type* x_Elements(void) const
        {
            return reinterpret_cast<value_type*>(static_cast<char*>(m_Buffer) + 4);
        }

        size_t m_NumUsed;
        size_t m_NumAllocated;
        void*  m_Buffer;
    };

protected:
    /// A database without volumes, for the extended interface.
    CSeqDB(void);

    CRef<CSeqDBImpl> m_Impl;
};

/// Molecule type of a text: "prot..." and "nucl..." in any case; anything
/// else is unknown.
CSeqDB::ESeqType ParseMoleculeTypeString(const std::string& str);

/// Residue hash of a sequence's bytes.
std::uint32_t SeqDB_SequenceHash(const char* sequence, int length);
/// The same hash over the residues of `sequence`, one per byte in the
/// standard coding of its molecule (plus strand for nucleotides).
std::uint32_t SeqDB_SequenceHash(const objects::CBioseq& sequence);

/// Walks the included OIDs of a database with their residues.
class CSeqDBIter
{
public:
    CSeqDBIter(const CSeqDB* db, int oid);
    CSeqDBIter(const CSeqDBIter& other);
    CSeqDBIter& operator=(const CSeqDBIter& other);
    virtual ~CSeqDBIter(void) { x_RetSeq(); }

    CSeqDBIter& operator++(void);
    int         GetOID(void) const { return m_OID; }
    const char* GetData(void) const { return m_Data; }
    int         GetLength(void) const { return m_Length; }
    explicit operator bool(void) const { return m_Length != -1; }

private:
    void x_GetSeq(void);
    void x_RetSeq(void);

    const CSeqDB* m_DB;
    int           m_OID;
    const char*   m_Data;
    int           m_Length;
};

/// The database with the lower-level operations besides.
class CSeqDBExpert : public CSeqDB
{
public:
    CSeqDBExpert(void);
    CSeqDBExpert(const std::string& dbname, ESeqType seqtype, CSeqDBGiList* gi_list = nullptr);
    CSeqDBExpert(const std::string& dbname, ESeqType seqtype, int oid_begin, int oid_end,
                 bool use_mmap, CSeqDBGiList* gi_list = nullptr);
    ~CSeqDBExpert(void) override;

    void GetRawSeqAndAmbig(int oid, const char** buffer, int* seq_length, int* amb_length) const;
    void GetGiBounds(int* low_id, int* high_id, int* count);
    void GetPigBounds(int* low_id, int* high_id, int* count);
    void GetStringBounds(std::string* low_id, std::string* high_id, int* count);
    std::uint32_t GetSequenceHash(int oid);
    void HashToOids(unsigned hash, std::vector<int>& oids);
    void Verify(void) {}
};

}  // namespace vorn

#endif
