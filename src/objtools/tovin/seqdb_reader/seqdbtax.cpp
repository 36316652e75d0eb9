// Taxonomy names: one process-wide pair of mapped files, looked up by
// bisection of the index.

#include "seqdbtax.hpp"

#include <corelib/vorndiag.hpp>
#include <corelib/vornfile.hpp>

namespace vorn {

// Looks up the names of a taxonomy id in two files that are mapped once per process. The
// CTaxDBFileInfo constructor finds the index on the database search path, checks it and maps both
// files. m_MissingDB stays true until the last check has passed, so an early return leaves an
// object whose lookups fail. A lookup bisects the index for the id, then cuts a tab-separated
// record out of the data file.
const char* const kSeqDBTaxIndexFileName = "taxdb.xti";

namespace {

const std::uint32_t kTaxMagic = 0x8739;
// Bytes before the first entry. An entry takes eight bytes: a big-endian id, then the big-endian
// offset of its record in the data file.
const std::int64_t  kTaxHeader = 24;

std::uint32_t s_BE32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
           | std::uint32_t(p[3]);
}

bool s_IsRegularFile(const std::string& path)
{
    return CDirEntry(path).GetType(eLinks_Follow) == CDirEntry::eEntry_File;
}

}  // namespace

CTaxDBFileInfo::CTaxDBFileInfo(void)
    : m_AllTaxidCount(0), m_TaxData(nullptr), m_DataPtr(nullptr), m_DataFileSize(0),
      m_MissingDB(true)
{
    m_IndexFN = SeqDB_ResolveDbPath(kSeqDBTaxIndexFileName);
    if (m_IndexFN.empty())
        return;
    m_DataFN = m_IndexFN;
    // The data file lies beside the index and differs in its last letter: taxdb.xti gives
    // taxdb.xtd.
    m_DataFN[m_DataFN.size() - 1] = 'd';
    if (!s_IsRegularFile(m_IndexFN) || !s_IsRegularFile(m_DataFN))
        return;
    const std::uint32_t length = static_cast<std::uint32_t>(CFile(m_IndexFN).GetLength());
    if (length < 32)
        return;
    m_IndexFile.reset(new CMemoryFile(m_IndexFN, CMemoryFile::eProtRead, CMemoryFile::eShared));
    const unsigned char* index = static_cast<const unsigned char*>(m_IndexFile->GetPtr());
    // A file cut since its length was taken is as bad as a missing one.
    if (!index || m_IndexFile->GetSize() < length) {
        m_IndexFile.reset();
        return;
    }
    if (s_BE32(index) != kTaxMagic) {
        m_IndexFile.reset();
        ERR_POST(Error << "Error: Tax database file has wrong magic number.");
        return;
    }
    m_AllTaxidCount = static_cast<std::int32_t>(s_BE32(index + 4));
    // The stored count must match the file length: 48 bytes leave room for (48 - 24) / 8 = 3
    // entries. id_at and offset_at depend on this, as they check no bounds.
    const std::uint32_t room = (length - kTaxHeader) / 8;
    if (room != static_cast<std::uint32_t>(m_AllTaxidCount)) {
        m_IndexFile.reset();
        ERR_POST(Error << "SeqDB: Taxid metadata indicates (" << m_AllTaxidCount
                       << ") entries but file has room for (" << room << ").");
        return;
    }
    const std::int64_t data_length = CFile(m_DataFN).GetLength();
    if (data_length > 0) {
        m_DataFile.reset(new CMemoryFile(m_DataFN, CMemoryFile::eProtRead, CMemoryFile::eShared));
        m_DataPtr = static_cast<const char*>(m_DataFile->GetPtr());
        m_DataFileSize = static_cast<std::int64_t>(m_DataFile->GetSize());
    }
    m_TaxData = index + kTaxHeader;
    m_MissingDB = false;
}

CTaxDBFileInfo::~CTaxDBFileInfo(void) {}

bool CTaxDBFileInfo::GetTaxNames(int tax_id, SSeqDBTaxInfo& info) const
{
    if (m_MissingDB || m_AllTaxidCount <= 0)
        return false;
    auto id_at = [this](std::int32_t i) {
        return static_cast<int>(s_BE32(m_TaxData + 8 * std::int64_t(i)));
    };
    auto offset_at = [this](std::int32_t i) {
        return std::int64_t(s_BE32(m_TaxData + 8 * std::int64_t(i) + 4));
    };
    const std::int32_t n = m_AllTaxidCount;
    if (tax_id < id_at(0) || tax_id > id_at(n - 1))
        return false;
    // The entries must be sorted by id. With ids 10, 20, 30, 40 and tax_id 40, i goes from 1 to 2,
    // where the midpoint stops moving; the step to i + 1 then reaches the last entry.
    std::int32_t low = 0, high = n - 1, i = high / 2;
    for (;;) {
        const int here = id_at(i);
        if (tax_id < here)
            high = i;
        else if (tax_id == here)
            break;
        else
            low = i;
        const std::int32_t mid = (low + high) / 2;
        if (mid == i) {
            if (tax_id > id_at(i))
                ++i;
            break;
        }
        i = mid;
    }
    if (id_at(i) != tax_id)
        return false;
    info.taxid = tax_id;

    const std::int64_t begin = offset_at(i);
    // A record ends where the next one begins; the last entry has no successor and runs to the end
    // of the file.
    std::int64_t end = m_DataFileSize;
    if (i == n - 1) {
        if (begin > m_DataFileSize) {
            ERR_POST(Error << "Error: Offset error at end of taxdb file.");
            return false;
        }
    } else {
        end = offset_at(i + 1);
        if (end > m_DataFileSize || begin > end)
            return false;
    }
    CSeqDB_Substring rest(m_DataPtr + begin, m_DataPtr + end);
    if (begin == end)
        rest = CSeqDB_Substring();
    CSeqDB_Substring sci, common, group;
    if (!SeqDB_SplitString(rest, sci, '\t') || !SeqDB_SplitString(rest, common, '\t')
        || !SeqDB_SplitString(rest, group, '\t') || rest.Empty())
        return false;
    // The name fields are written only after the whole record has been split, so a malformed one
    // leaves them untouched.
    sci.GetString(info.scientific_name);
    common.GetString(info.common_name);
    group.GetString(info.tovin_name);
    rest.GetString(info.super_kingdom);
    return true;
}

bool CSeqDBTaxInfo::GetTaxNames(int tax_id, SSeqDBTaxInfo& info)
{
    // Initialized once, even if threads arrive together. Files missing at that moment stay missing
    // for the process.
    static const CTaxDBFileInfo s_Files;
    return s_Files.GetTaxNames(tax_id, info);
}

}  // namespace vorn
