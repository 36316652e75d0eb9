#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBTAX__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBTAX__HPP

// The two mapped files of the taxonomy names.

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

class CMemoryFile;

class CTaxDBFileInfo
{
public:
    /// Finds, checks and maps the files along the search path.
    CTaxDBFileInfo(void);
    ~CTaxDBFileInfo(void);
    CTaxDBFileInfo(const CTaxDBFileInfo&) = delete;
    CTaxDBFileInfo& operator=(const CTaxDBFileInfo&) = delete;

    bool IsMissing(void) const { return m_MissingDB; }
    /// The lookup of CSeqDBTaxInfo::GetTaxNames over these files.
    bool GetTaxNames(int tax_id, SSeqDBTaxInfo& info) const;

private:
    std::string                  m_IndexFN;
    std::string                  m_DataFN;
    std::int32_t                 m_AllTaxidCount;
    std::unique_ptr<CMemoryFile> m_IndexFile;
    std::unique_ptr<CMemoryFile> m_DataFile;
    const unsigned char*         m_TaxData;
    const char*                  m_DataPtr;
    std::int64_t                 m_DataFileSize;
    bool                         m_MissingDB;
};

}  // namespace vorn

#endif
