#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBGIMASK__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBGIMASK__HPP

// Masked ranges keyed by GI: one mask set (index, offset and data files)
// per filtering algorithm, the last one used kept open.

#include <objtools/tovin/seqdb_reader/impl/seqdbatlas.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbfile.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <corelib/vornobj.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

/// Appends `count` ranges stored as pairs of 4-byte values in the
/// host's byte order.
inline void SeqDB_AppendRanges(CSeqDB::TSequenceRanges& ranges, const char* p, int count)
{
    ranges.reserve(ranges.size() + static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        CSeqDB::TSequenceRanges::value_type r;
        memcpy(&r.first, p + 8 * TIndx(k), 4);
        memcpy(&r.second, p + 8 * TIndx(k) + 4, 4);
        ranges.push_back(r);
    }
}

class CSeqDBGiMask : public CObject
{
public:
    /// Opens nothing yet; `mask_names[id]` is the mask set of algorithm id.
    CSeqDBGiMask(CSeqDBAtlas& atlas, const std::vector<std::string>& mask_names);
    ~CSeqDBGiMask(void) override;

    const std::string& GetDesc(int algo_id, CSeqDBLockHold& locked);
    /// Appends the masked ranges of `gi`; nothing when it has none.
    void GetMaskData(int algo_id, int gi, CSeqDB::TSequenceRanges& ranges,
                     CSeqDBLockHold& locked);

    int  GetNumAlgorithms(void) const { return static_cast<int>(m_MaskNames.size()); }
    std::string GetAvailableAlgorithmNames(void) const;
    int  GetAlgorithmId(const std::string& algo_name) const;

private:
    void x_Open(int algo_id, CSeqDBLockHold& locked);
    void x_ReadFields(void);
    /// The mapped bytes [start, end) of a file, checked to lie inside it.
    const char* x_GetRange(const CSeqDBRawFile& file, CSeqDBFileMemMap& lease, TIndx start,
                           TIndx end);

    CSeqDBAtlas&                                   m_Atlas;
    std::vector<std::string>                       m_MaskNames;
    CSeqDBFileMemMap                               m_IndexLease;
    CSeqDBFileMemMap                               m_OffsetLease;
    int                                            m_AlgoId;
    CSeqDBRawFile                                  m_IndexFile;
    CSeqDBRawFile                                  m_OffsetFile;
    int                                            m_NumVols;
    std::vector<std::unique_ptr<CSeqDBRawFile>>    m_DataFile;
    std::vector<std::unique_ptr<CSeqDBFileMemMap>> m_DataLease;
    int                                            m_GiSize;
    int                                            m_OffsetSize;
    int                                            m_PageSize;
    int                                            m_NumIndex;
    int                                            m_NumGi;
    const char*                                    m_GiIndex;
    int                                            m_IndexStart;
    std::string                                    m_Desc;
    std::string                                    m_Date;
};

}  // namespace vorn

#endif
