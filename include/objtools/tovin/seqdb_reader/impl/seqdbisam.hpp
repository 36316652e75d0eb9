#ifndef OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBISAM__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBISAM__HPP

// One identifier index of a volume: a paged, sorted pair of files mapping
// GIs, TIs, PIGs, seq-id strings or hashes to the volume's OIDs.

#include <objtools/tovin/seqdb_reader/impl/seqdbatlas.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbfile.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <corelib/vornobj.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class CSeqDBIsam : public CObject
{
public:
    /// Index kinds as the header stores them.
    enum EIsamKind {
        eNumeric       = 0,
        eString        = 2,
        eNumericLongId = 5
    };
    /// Results of the search steps.
    enum EIsamResult {
        eFound      = 0,
        eNotFound   = 1,
        eBadVersion = -10,
        eBadKind    = -11,
        eBadLength  = -12
    };

    /// Checks the kind and that both files exist and maps them; the header
    /// waits for the first search.
    CSeqDBIsam(CSeqDBAtlas& atlas, const std::string& dbname, char prot_nucl,
               char file_ext_char, ESeqDBIdType ident_type);
    ~CSeqDBIsam(void);
    CSeqDBIsam(const CSeqDBIsam&) = delete;
    CSeqDBIsam& operator=(const CSeqDBIsam&) = delete;

    static bool IndexExists(const std::string& dbname, char prot_nucl, char file_ext_char);

    /// OID of a GI, TI or PIG; -1 and false when not found.
    bool x_IdentToOid(std::int64_t id, int& oid, CSeqDBLockHold& locked);
    /// Appends the OIDs of a seq-id string.  `version_check` comes in as
    /// leave to retry without a version suffix and goes out as whether that
    /// retry found it.
    void StringToOids(const std::string& acc, std::vector<int>& oids, bool adjusted,
                      bool& version_check, CSeqDBLockHold& locked);
    void HashToOids(unsigned hash, std::vector<int>& oids, CSeqDBLockHold& locked);

    void GetIdBounds(std::int64_t& low_id, std::int64_t& high_id, int& count,
                     CSeqDBLockHold& locked);
    void GetIdBounds(std::string& low_id, std::string& high_id, int& count,
                     CSeqDBLockHold& locked);

    void UnLease(void);

    /// Fills the unresolved entries of this index's kind in `ids` with the
    /// OIDs (plus `vol_start`) this volume gives them.
    void IdsToOids(int vol_start, int vol_end, CSeqDBGiList& ids, CSeqDBLockHold& locked);
    /// Marks every OID of the volume that the index names as kept (an id
    /// off the list) or listed (an id on it).
    void IdsToOids(int vol_start, int vol_end, CSeqDBNegativeList& ids, CSeqDBLockHold& locked);

    /// Sparse text indexes are not supported: raises eFileErr rather than
    /// answer "not found".
    int x_SparseStringToOids(const std::string& acc, std::vector<int>& oids, bool adjusted);

private:
    static void x_MakeFilenames(const std::string& dbname, char prot_nucl, char file_ext_char,
                                std::string& index_name, std::string& data_name);

    void x_Lease(void);
    int  x_InitSearch(CSeqDBLockHold& locked);
    void x_FindIndexBounds(CSeqDBLockHold& locked);
    /// Header read and bounds found; `count` the terms, 0 on a header error.
    bool x_BoundsReady(int& count, CSeqDBLockHold& locked);
    bool x_OutOfBounds(std::int64_t id, CSeqDBLockHold& locked);
    bool x_OutOfBounds(std::string term, CSeqDBLockHold& locked);

    // Numeric indexes.
    bool x_ReadTerm(const char* base, TIndx length, TIndx term, std::int64_t& key,
                    int& oid) const;
    int  x_SearchIndexNumeric(std::int64_t id, int& oid, int& sample, CSeqDBLockHold& locked);
    int  x_SearchDataNumeric(std::int64_t id, int& oid, int sample);
    int  x_NumericSearch(std::int64_t id, int& oid, CSeqDBLockHold& locked);
    TIndx x_GetPageNumElements(int page, TIndx& start) const;

    // Text indexes.
    static int x_DiffChar(const std::string& term, const char* begin, const char* end,
                          bool ignore_case);
    int  x_DiffCharLease(const std::string& term, const char* file, TIndx length,
                         TIndx offset) const;
    bool x_DiffSample(const std::string& term, int sample, int& diff, TIndx& key_offset) const;
    int  x_StringSearch(const std::string& term, std::vector<std::string>& keys_out,
                        std::vector<std::string>& values_out, std::vector<int>& positions_out,
                        CSeqDBLockHold& locked);
    bool x_LoadPage(int first, int last, const char*& begin, const char*& end) const;
    static bool x_ExtractData(const char* line, const char* end, std::string& key,
                              std::string& value);
    void x_ExtractPageData(const std::string& term, TIndx first_position, const char* begin,
                           const char* end, std::vector<std::string>& keys_out,
                           std::vector<std::string>& values_out,
                           std::vector<int>& positions_out) const;
    void x_ExtractAllData(const std::string& term, int sample,
                          std::vector<std::string>& keys_out,
                          std::vector<std::string>& values_out,
                          std::vector<int>& positions_out) const;
    bool x_LineMatches(const std::string& term, const char* begin, const char* end,
                       bool last) const;

    // Batch translation of whole lists.
    template <class TSide>
    void x_TranslateGiList(int vol_start, TSide& side, CSeqDBLockHold& locked);
    void x_SearchNegativeMulti(int vol_start, int vol_end, CSeqDBNegativeList& ids, bool use_tis,
                               CSeqDBLockHold& locked);
    void x_SearchNegativeMultiSeq(int vol_start, int vol_end, CSeqDBNegativeList& ids,
                                  CSeqDBLockHold& locked);
    void x_InitBatch(CSeqDBLockHold& locked);
    void x_LoadNumericSamples(bool narrow, std::vector<std::int64_t>& samples) const;
    void x_LoadNumericPage(int page, bool narrow, std::vector<std::int64_t>& keys,
                           std::vector<int>& oids) const;
    void x_LoadStringSamples(std::vector<std::string>& samples,
                             std::vector<TIndx>& page_offsets) const;
    void x_LoadStringPage(int page, const std::vector<TIndx>& page_offsets,
                          std::vector<std::string>& keys, std::vector<int>& oids) const;

    std::uint32_t x_GetIndexKeyOffset(TIndx sample_offset, std::uint32_t sample_num) const;
    void x_GetIndexString(TIndx file_offset, int length, std::string& str, bool trim) const;

    const char* x_IndexBytes(void) { return m_IndexLease.GetFileDataPtr(m_IndexFname, 0); }
    const char* x_DataBytes(void) { return m_DataLease.GetFileDataPtr(m_DataFname, 0); }

    CSeqDBAtlas&     m_Atlas;
    ESeqDBIdType     m_IdentType;
    CSeqDBFileMemMap m_IndexLease;
    CSeqDBFileMemMap m_DataLease;
    int              m_Type;
    std::string      m_DataFname;
    std::string      m_IndexFname;
    TIndx            m_DataFileLength;
    TIndx            m_IndexFileLength;
    int              m_NumTerms;
    int              m_NumSamples;
    int              m_PageSize;
    int              m_MaxLineSize;
    int              m_IdxOption;
    bool             m_Initialized;
    TIndx            m_KeySampleOffset;
    bool             m_FirstKeyKnown;
    std::int64_t     m_FirstKey;
    std::string      m_FirstString;
    bool             m_LastKeyKnown;
    std::int64_t     m_LastKey;
    std::string      m_LastString;
    bool             m_LongId;
    int              m_TermSize;
    // Mapped views, valid while leased.
    const char*      m_IndexData;
    const char*      m_Data;
};

}  // namespace vorn

#endif
