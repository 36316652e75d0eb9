#ifndef OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBVOL__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBVOL__HPP

// One volume: its index file from the start, its other files on first
// need, and the residues of its sequences by local OID.

#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbcolumn.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbfile.hpp>

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>

#include <corelib/vornobj.hpp>

#include <list>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class CSeqDBIsam;

/// Offset ranges of one sequence that a caller will read.
class CSeqDBRangeList : public CObject
{
public:
    typedef CSeqDB::TRangeList TRangeList;

    CSeqDBRangeList(void) : m_CacheData(false) {}

    void SetRanges(const TRangeList& ranges, bool append_ranges, bool cache_data);
    const TRangeList& GetRanges(void) const { return m_Ranges; }
    bool GetCacheData(void) const { return m_CacheData; }

private:
    TRangeList m_Ranges;
    bool       m_CacheData;
};

/// The optional OID-to-GI file of a volume: a 32-byte header, then one
/// entry per OID whose first 4 bytes are its GI.
class CSeqDBGiIndex : public CObject
{
public:
    CSeqDBGiIndex(CSeqDBAtlas& atlas, const std::string& dbname, char prot_nucl);
    ~CSeqDBGiIndex(void);

    /// GI of local OID `oid`, -1 when the file holds none for it.
    int GetSeqGI(int oid, CSeqDBLockHold& locked);

private:
    CSeqDBAtlas&     m_Atlas;
    CSeqDBFileMemMap m_Lease;
    std::string      m_Fname;
    std::int64_t     m_FileLength;
    int              m_Size;
    int              m_NumOIDs;
};

class CSeqDBVol
{
public:
    /// Opens the index file; every other file waits for its first use.
    CSeqDBVol(CSeqDBAtlas& atlas, const std::string& name, char prot_nucl,
              CSeqDBGiList* user_gilist, CSeqDBNegativeList* neg_list, int vol_start,
              CSeqDBLockHold& locked);
    ~CSeqDBVol(void);
    CSeqDBVol(const CSeqDBVol&) = delete;
    CSeqDBVol& operator=(const CSeqDBVol&) = delete;

    char          GetSeqType(void) const { return m_Idx->GetSeqType(); }
    int           GetNumOIDs(void) const { return m_Idx->GetNumOIDs(); }
    std::uint64_t GetVolumeLength(void) const { return m_Idx->GetVolumeLength(); }
    std::string   GetTitle(void) const { return m_Idx->GetTitle(); }
    std::string   GetDate(void) const { return m_Idx->GetDate(); }
    int           GetMaxLength(void) const { return m_Idx->GetMaxLength(); }
    int           GetMinLength(void) const { return m_Idx->GetMinLength(); }
    /// Path and base name of the volume's files.
    const std::string& GetVolName(void) const { return m_VolName; }
    int           GetVolStart(void) const { return m_VolStart; }
    int           GetVolEnd(void) const { return m_VolEnd; }

    void OpenSeqFile(CSeqDBLockHold& locked) const;

    int GetSeqLengthProt(int oid, CSeqDBLockHold& locked) const;
    int GetSeqLengthExact(int oid, CSeqDBLockHold& locked) const;
    int GetSeqLengthApprox(int oid, CSeqDBLockHold& locked) const;

    /// Length of `oid` and a pointer to its stored bytes in the mapping;
    /// -1 (and the pointer untouched) for an OID outside the volume.
    int x_GetSequence(int oid, const char** buffer) const;

    void GetRawSeqAndAmbig(int oid, const char** buffer, int* seq_length, int* amb_length,
                           CSeqDBLockHold& locked) const;

    int GetOidAtOffset(int first_seq, std::uint64_t residue, CSeqDBLockHold& locked) const;

    std::uint32_t x_GetSeqResidueOffset(int oid) const;

    char* x_AllocType(size_t length, ESeqDBAllocType alloc_type,
                      CSeqDBLockHold& locked) const;

    /// Decoded residues of `oid` in a new buffer the caller owns.
    int GetAmbigSeq(int oid, char** buffer, int nucl_code, ESeqDBAllocType alloc_type,
                    SSeqDBSlice* region, CSeqDB::TSequenceRanges* masks,
                    CSeqDBLockHold& locked) const;

    void x_GetAmbChar(int oid, std::vector<int>& ambchars) const;

    /// Residues [begin, end) of `oid`: vornstdaa for proteins, vorn4na for
    /// nucleotides.
    CRef<objects::CSeq_data> GetSeqData(int oid, std::uint32_t begin, std::uint32_t end,
                                        CSeqDBLockHold& locked) const;

    void SetOffsetRanges(int oid, const CSeqDBRangeList::TRangeList& offset_ranges,
                         bool append_ranges, bool cache_data, CSeqDBLockHold& locked);
    void FlushOffsetRangeCache(CSeqDBLockHold& locked);

    /// The stored header bytes of `oid`, a view into the mapping (empty
    /// when the OID has no definition lines).
    CTempString x_GetHdrAsn1Binary(int oid, CSeqDBLockHold& locked) const;
    /// The decoded header; with `adjust`, ordinal ids of a volume that does
    /// not start the database are made database-wide.
    CRef<objects::CTovin_def_line_set> x_GetHdrAsn1(int oid, bool adjust, bool* changed,
                                                     CSeqDBLockHold& locked) const;
    /// The header filtered by the lists and membership bit, cached by OID.
    CRef<objects::CTovin_def_line_set> x_GetFilteredHeader(int oid, bool* changed,
                                                            CSeqDBLockHold& locked) const;
    CRef<objects::CTovin_def_line_set> GetFilteredHeader(int oid,
                                                          CSeqDBLockHold& locked) const;
    /// Bytes of the filtered header: stored ones unless filtering changed it.
    void x_GetFilteredBinaryHeader(int oid, std::vector<char>& bytes,
                                   CSeqDBLockHold& locked) const;
    std::list<CRef<objects::CSeq_id>> GetSeqIDs(int oid, CSeqDBLockHold& locked) const;
    bool GetGi(int oid, int& gi, CSeqDBLockHold& locked) const;
    bool GetPig(int oid, int& pig, CSeqDBLockHold& locked) const;

    /// The descriptor that carries the filtered header bytes inside a
    /// Bioseq; null when there are none.
    CRef<objects::CSeqdesc> x_GetAsnDefline(int oid, CSeqDBLockHold& locked) const;
    /// A new Bioseq of `oid`, seen through `target_gi` (0: none) or
    /// `target_seq_id` when one is given; null without definition lines
    /// (or, with data, without residues).
    CRef<objects::CBioseq> GetBioseq(int oid, int target_gi,
                                     const objects::CSeq_id* target_seq_id, bool seqdata,
                                     CSeqDBLockHold& locked) const;
    /// The filtered header, or a copy with the preferred line first.
    CRef<objects::CTovin_def_line_set> x_GetTaxDefline(int oid, int preferred_gi,
                                                        const objects::CSeq_id* preferred_seq_id,
                                                        CSeqDBLockHold& locked) const;
    /// One source descriptor per line with a taxonomy id, cached by id.
    std::list<CRef<objects::CSeqdesc>> x_GetTaxonomy(int oid, int preferred_gi,
                                                     const objects::CSeq_id* preferred_seq_id,
                                                     CSeqDBLockHold& locked) const;

    // Identifier lookups; OIDs are local to the volume.
    bool GiToOid(int gi, int& oid, CSeqDBLockHold& locked) const;
    bool PigToOid(int pig, int& oid, CSeqDBLockHold& locked) const;
    bool TiToOid(std::int64_t ti, int& oid, CSeqDBLockHold& locked) const;
    void GetGiBounds(int& low_id, int& high_id, int& count, CSeqDBLockHold& locked) const;
    void GetPigBounds(int& low_id, int& high_id, int& count, CSeqDBLockHold& locked) const;
    void GetStringBounds(std::string& low_id, std::string& high_id, int& count,
                         CSeqDBLockHold& locked) const;
    void HashToOids(unsigned hash, std::vector<int>& oids, CSeqDBLockHold& locked) const;
    void AccessionToOids(const std::string& acc, std::vector<int>& oids,
                         CSeqDBLockHold& locked) const;
    void SeqidToOids(objects::CSeq_id& seqid, std::vector<int>& oids,
                     CSeqDBLockHold& locked) const;
    /// Translates a whole list through the indexes of the kinds it holds:
    /// database-wide OIDs into a positive list, kept and listed OIDs into a
    /// negative one.  A kind without its index here is an error.
    void IdsToOids(CSeqDBGiList& ids, CSeqDBLockHold& locked) const;
    void IdsToOids(CSeqDBNegativeList& ids, CSeqDBLockHold& locked) const;
    /// Drops the user GI list when the volume's own GI lists decide alone.
    void OptimizeGiLists(void);
    /// GI of `oid` from the OID-to-GI file; -1 without one.
    int GetSeqGI(int oid, CSeqDBLockHold& locked) const;

    void SetMemBit(int mbit);
    int  GetMemBit(void) const { return m_MemBit; }
    void AppendVolumeGiList(CSeqDBGiList& gilist)
    {
        m_VolumeGiLists.push_back(CRef<CSeqDBGiList>(&gilist));
    }

    // Columns, found by their file names on the first call.
    void ListColumns(std::set<std::string>& titles, CSeqDBLockHold& locked);
    /// The volume's number of the first column titled `title`, or -1.
    int  GetColumnId(const std::string& title, CSeqDBLockHold& locked);
    const std::map<std::string, std::string>& GetColumnMetaData(int col_id,
                                                                CSeqDBLockHold& locked);
    void GetColumnBlob(int col_id, int oid, CTovinDbBlob& blob, bool keep,
                       CSeqDBLockHold& locked);

    void UnLease(void);

private:
    void x_OpenAllColumns(CSeqDBLockHold& locked);

    int  x_GetAmbigSeq(int oid, char** buffer, int nucl_code, ESeqDBAllocType alloc_type,
                       SSeqDBSlice* region, CSeqDB::TSequenceRanges* masks,
                       CSeqDBLockHold& locked) const;
    /// Start and end offsets of `oid` in the sequence file, checked
    /// against its length.
    void x_SeqRange(int oid, TIndx& start, TIndx& end) const;
    /// Refuses a protein sequence holding a code outside the alphabet, the
    /// first time the OID's residues are read.
    void x_CheckResidues(int oid, const char* residues, int length) const;

    void x_OpenSeqFile(void) const;
    void x_OpenHdrFile(void) const;
    void x_OpenGiFile(void) const;
    void x_OpenPigFile(void) const;
    void x_OpenStrFile(void) const;
    void x_OpenTiFile(void) const;
    void x_OpenHashFile(void) const;
    void x_OpenOidFile(void) const;
    /// Gives identifier-index mappings back when the process holds many.
    void x_UnLeaseIsam(void) const;
    void x_StringToOids(const std::string& acc, ESeqDBIdType ident_type, std::int64_t ident,
                        const std::string& str_id, bool simplified, std::vector<int>& oids,
                        CSeqDBLockHold& locked) const;
    template <class TList>
    void x_IdsToOids(TList& ids, int gis, int tis, int sis, CSeqDBLockHold& locked) const;
    void x_CheckVersions(const std::string& acc, std::vector<int>& oids,
                         CSeqDBLockHold& locked) const;

    bool x_HaveFilters(void) const
    {
        return m_UserGiList.NotEmpty() || m_NegativeList.NotEmpty()
               || !m_VolumeGiLists.empty() || m_MemBit != 0;
    }
    void x_FilterHeader(objects::CTovin_def_line_set& set, bool* changed) const;

    struct SDeflineSlot {
        SDeflineSlot(void) : oid(-1), changed(false) {}
        int                                oid;
        CRef<objects::CTovin_def_line_set> set;
        bool                               changed;
    };

    struct STaxSlot {
        STaxSlot(void) : taxid(0) {}
        int                     taxid;
        CRef<objects::CSeqdesc> desc;
    };

    CSeqDBAtlas&                         m_Atlas;
    bool                                 m_IsAA;
    std::string                          m_VolName;
    CRef<CSeqDBIdxFile>                  m_Idx;
    mutable CRef<CSeqDBSeqFile>          m_Seq;
    mutable CRef<CSeqDBHdrFile>          m_Hdr;
    mutable CRef<CSeqDBIsam>             m_IsamPig;
    mutable CRef<CSeqDBIsam>             m_IsamGi;
    mutable CRef<CSeqDBIsam>             m_IsamStr;
    mutable CRef<CSeqDBIsam>             m_IsamTi;
    mutable CRef<CSeqDBIsam>             m_IsamHash;
    mutable CRef<CSeqDBGiIndex>          m_GiIndex;
    CRef<CSeqDBGiList>                   m_UserGiList;
    CRef<CSeqDBNegativeList>             m_NegativeList;
    std::vector<CRef<CSeqDBGiList>>      m_VolumeGiLists;
    int                                  m_MemBit;
    mutable std::vector<SDeflineSlot>    m_DeflineCache;
    mutable std::vector<STaxSlot>        m_TaxCache;
    std::map<int, CRef<CSeqDBRangeList>> m_RangeCache;
    int                                  m_VolStart;
    int                                  m_VolEnd;
    std::vector<CRef<CSeqDBColumn>>      m_Columns;
    bool                                 m_HaveColumns;
    // Files and indexes open lazily, under the atlas lock; readers test the
    // flags without it.
    mutable std::atomic<bool>            m_SeqFileOpened;
    mutable std::atomic<bool>            m_HdrFileOpened;
    mutable std::atomic<bool>            m_GiFileOpened;
    mutable std::atomic<bool>            m_PigFileOpened;
    mutable std::atomic<bool>            m_StrFileOpened;
    mutable std::atomic<bool>            m_TiFileOpened;
    mutable std::atomic<bool>            m_HashFileOpened;
    mutable std::atomic<bool>            m_OidFileOpened;
    // One bit per OID of a protein volume whose residues were checked; made
    // with the sequence file.
    mutable std::unique_ptr<std::atomic<std::uint64_t>[]> m_ResiduesChecked;
};

}  // namespace vorn

#endif
