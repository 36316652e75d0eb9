#ifndef OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBCOLUMN__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBCOLUMN__HPP

// One column of a volume: an index file (header, title, date, metadata
// and offsets) and a data file of per-OID blobs.

#include <objtools/tovin/seqdb_reader/impl/seqdbatlas.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbfile.hpp>
#include <objtools/tovin/seqdb_reader/seqdbblob.hpp>

#include <corelib/vornobj.hpp>

#include <map>
#include <string>
#include <vector>

namespace vorn {

class CSeqDBColumn : public CObject
{
public:
    typedef std::map<std::string, std::string> TMetaData;

    static bool ColumnExists(const std::string& basename, const std::string& extn,
                             CSeqDBAtlas& atlas, CSeqDBLockHold& locked);

    /// Opens and checks the header and metadata; `locked` may be null.
    CSeqDBColumn(const std::string& basename, const std::string& index_extn,
                 const std::string& data_extn, CSeqDBLockHold* locked);
    ~CSeqDBColumn(void) override;

    const std::string& GetTitle(void) const { return m_Title; }
    const std::string& GetDate(void) const { return m_Date; }
    int                GetNumOIDs(void) const { return m_NumOIDs; }
    const TMetaData&   GetMetaData(void) const { return m_MetaData; }

    /// Makes `blob` refer to the bytes of local OID `oid`; an empty entry
    /// leaves it as it was.  With `keep` the blob holds the region.
    void GetBlob(int oid, CTovinDbBlob& blob, bool keep, CSeqDBLockHold* locked);

    /// Lets both mappings go; the next access maps again.
    void Flush(void);

private:
    enum EFile { eIndexFile, eDataFile };

    void x_ReadFields(void);
    void x_ReadMetaData(void);
    void x_GetFileRange(TIndx start, TIndx end, EFile which, bool keep, CTovinDbBlob& blob);

    CSeqDBAtlasHolder m_AtlasHolder;
    CSeqDBAtlas&      m_Atlas;
    CSeqDBRawFile     m_IndexFile;
    CSeqDBRawFile     m_DataFile;
    CSeqDBFileMemMap  m_IndexLease;
    CSeqDBFileMemMap  m_DataLease;
    int               m_NumOIDs;
    Int8              m_DataLength;
    int               m_MetaDataStart;
    int               m_OffsetArrayStart;
    std::string       m_Title;
    std::string       m_Date;
    TMetaData         m_MetaData;
};

/// In which volumes of a database one column exists, and its metadata
/// merged over them.
class CSeqDB_ColumnEntry : public CObject
{
public:
    typedef std::map<std::string, std::string> TMap;

    explicit CSeqDB_ColumnEntry(const std::vector<int>& indices)
        : m_VolIndices(indices), m_HaveMap(false) {}

    /// The column's number in volume `vol_idx`, -1 where it has none.
    int GetVolumeIndex(int vol_idx) const
    {
        return vol_idx >= 0 && vol_idx < static_cast<int>(m_VolIndices.size())
                   ? m_VolIndices[vol_idx]
                   : -1;
    }
    int  GetNumVolumes(void) const { return static_cast<int>(m_VolIndices.size()); }
    bool HaveMap(void) const { return m_HaveMap; }
    void SetHaveMap(void) { m_HaveMap = true; }
    const TMap& GetMap(void) const { return m_Map; }
    /// The first value given for a key wins.
    void SetMapValue(const std::string& key, const std::string& value)
    {
        m_Map.insert(TMap::value_type(key, value));
    }

private:
    std::vector<int> m_VolIndices;
    bool             m_HaveMap;
    TMap             m_Map;
};

}  // namespace vorn

#endif
