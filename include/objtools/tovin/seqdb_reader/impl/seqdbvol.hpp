#ifndef OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBVOL__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBVOL__HPP

// One volume: its index file from the start, its other files on first
// need, and the residues of its sequences by local OID.

#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbfile.hpp>

#include <corelib/vornobj.hpp>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class CSeqDBGiList;
class CSeqDBNegativeList;

/// Offset ranges of one sequence that a caller will read.
class CSeqDBRangeList : public CObject
{
public:
    typedef std::set<std::pair<int, int>> TRangeList;

    CSeqDBRangeList(void) : m_CacheData(false) {}

    void SetRanges(const TRangeList& ranges, bool append_ranges, bool cache_data);
    const TRangeList& GetRanges(void) const { return m_Ranges; }
    bool GetCacheData(void) const { return m_CacheData; }

private:
    TRangeList m_Ranges;
    bool       m_CacheData;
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

    void SetOffsetRanges(int oid, const CSeqDBRangeList::TRangeList& offset_ranges,
                         bool append_ranges, bool cache_data, CSeqDBLockHold& locked);
    void FlushOffsetRangeCache(CSeqDBLockHold& locked);

    /// Seam: definition lines come with the header reader; until then
    /// every header request fails with "no header data".
    CTempString x_GetHdrAsn1Binary(int oid, CSeqDBLockHold& locked) const;

    void UnLease(void);

private:
    int  x_GetAmbigSeq(int oid, char** buffer, int nucl_code, ESeqDBAllocType alloc_type,
                       SSeqDBSlice* region, CSeqDB::TSequenceRanges* masks,
                       CSeqDBLockHold& locked) const;
    /// Start and end offsets of `oid` in the sequence file, checked
    /// against its length.
    void x_SeqRange(int oid, TIndx& start, TIndx& end) const;

    void x_OpenSeqFile(void) const;

    /// Seam: identifier lists come later; until then a volume takes none.
    static void x_CheckIdLists(const CSeqDBGiList* user_gilist,
                               const CSeqDBNegativeList* neg_list);

    CSeqDBAtlas&                         m_Atlas;
    bool                                 m_IsAA;
    std::string                          m_VolName;
    CRef<CSeqDBIdxFile>                  m_Idx;
    mutable CRef<CSeqDBSeqFile>          m_Seq;
    std::map<int, CRef<CSeqDBRangeList>> m_RangeCache;
    int                                  m_VolStart;
    int                                  m_VolEnd;
    mutable bool                         m_SeqFileOpened;
};

}  // namespace vorn

#endif
