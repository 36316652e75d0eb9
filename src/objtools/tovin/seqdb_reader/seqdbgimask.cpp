// GI-keyed mask files: a page index in the index file, pages of GIs and
// their locations in the offset file, ranges in the data volumes.  The
// arrays are in the writer's byte order and are read in place.

#include "seqdbgimask.hpp"

#include <objtools/tovin/seqdb_reader/seqdbblob.hpp>

#include <cstring>
#include <iomanip>
#include <sstream>

namespace vorn {

namespace {

// Looks up the masked ranges of a GI in the files of one filtering algorithm. A query opens the
// algorithm's files if they are not the current ones, searches the sparse index, if needed
// searches one page of the offset file, and follows the resulting volume and offset to the ranges.
// Pointers into the files come from x_GetRange, which checks bounds first. Only one algorithm is
// open at a time, so switching replaces the header fields, the index pointer and the mappings that
// later lookups use.
void s_Check(bool ok, const char* condition)
{
    if (!ok)
        SeqDB_FileIntegrityAssert(__FILE__, __LINE__, condition);
}

[[noreturn]] void s_FileError(const std::string& msg)
{
    SeqDB_ThrowException(CSeqDBException::eFileErr, msg);
}

int s_Int(const char* p, int i)
{
    std::int32_t v;
    // Copying avoids an unaligned read, and widening the index first keeps the product from
    // overflowing: element 600,000,000 starts at byte 2,400,000,000, beyond a 32-bit int.
    memcpy(&v, p + 4 * TIndx(i), 4);
    return v;
}

// Search of the n sorted ints at `p`: found, or the position of the
// greatest element below `key` (-1 outside the array's range).
bool s_BinarySearch(const char* p, int n, int key, int& pos)
{
    pos = -1;
    if (n <= 0 || key > s_Int(p, n - 1) || key < s_Int(p, 0))
        return false;
    // Testing both ends first means the loop starts with the element at lo below the key and the
    // one at hi above it, which each step preserves. An array of one element is settled before the
    // loop.
    if (key == s_Int(p, n - 1)) {
        pos = n - 1;
        return true;
    }
    if (key == s_Int(p, 0)) {
        pos = 0;
        return true;
    }
    int lo = 0, hi = n - 1, mid = hi / 2;
    for (;;) {
        // mid equals lo only once lo and hi are neighbours, so the key is absent. Searching 10,
        // 20, 30, 40 for 25 moves lo to 1, then hi to 2, and returns position 1.
        if (mid == lo) {
            pos = lo;
            return false;
        }
        const int v = s_Int(p, mid);
        if (v < key) {
            lo = mid;
            mid = (hi + mid) / 2;
        } else if (v > key) {
            hi = mid;
            mid = (lo + mid) / 2;
        } else {
            pos = mid;
            return true;
        }
    }
}

}  // namespace

CSeqDBGiMask::CSeqDBGiMask(CSeqDBAtlas& atlas, const std::vector<std::string>& mask_names)
    : m_Atlas(atlas), m_MaskNames(mask_names), m_IndexLease(atlas), m_OffsetLease(atlas),
      m_AlgoId(-1), m_IndexFile(atlas), m_OffsetFile(atlas), m_NumVols(0), m_GiSize(0),
      m_OffsetSize(0), m_PageSize(0), m_NumIndex(0), m_NumGi(0), m_GiIndex(nullptr),
      m_IndexStart(0)
{
}

CSeqDBGiMask::~CSeqDBGiMask(void)
{
    // The leases are released while the file objects they were used with still exist.
    m_IndexLease.Clear();
    m_OffsetLease.Clear();
    for (auto& lease : m_DataLease)
        lease->Clear();
}

std::string CSeqDBGiMask::GetAvailableAlgorithmNames(void) const
{
    std::ostringstream out;
    out << "\nAvailable filtering algorithm(s):\n\n" << std::left << std::setw(14)
        << "Algorithm ID" << std::setw(40) << "Algorithm name" << "\n";
    for (size_t i = 0; i < m_MaskNames.size(); ++i)
        out << "    " << std::left << std::setw(10) << i << std::setw(40) << m_MaskNames[i]
            << "\n";
    return out.str();
}

int CSeqDBGiMask::GetAlgorithmId(const std::string& algo_name) const
{
    // The position in the list is the id x_Open expects; with duplicate names the first one wins.
    for (size_t i = 0; i < m_MaskNames.size(); ++i)
        if (m_MaskNames[i] == algo_name)
            return static_cast<int>(i);
    SeqDB_ThrowException(CSeqDBException::eArgErr, "Filtering algorithm " + algo_name
                                                       + " does not exist.\n"
                                                       + GetAvailableAlgorithmNames());
}

const char* CSeqDBGiMask::x_GetRange(const CSeqDBRawFile& file, CSeqDBFileMemMap& lease,
                                     TIndx start, TIndx end)
{
    // An empty range is refused too, so callers must ask for at least one byte.
    s_Check(start < end, "start < end");
    s_Check(file.GetFileLength() >= end, "m_Length >= end");
    // Offsets come from the files themselves.
    s_Check(start >= 0, "start >= 0");
    return lease.GetFileDataPtr(file.GetFileName(), start);
}

void CSeqDBGiMask::x_Open(int algo_id, CSeqDBLockHold& locked)
{
    if (m_AlgoId >= 0 && algo_id == m_AlgoId)
        return;
    if (algo_id < 0 || algo_id >= GetNumAlgorithms())
        SeqDB_ThrowException(CSeqDBException::eArgErr,
                             "Filtering algorithm ID " + std::to_string(algo_id)
                                 + " does not exist.\n" + GetAvailableAlgorithmNames());
    // Cleared before any field or mapping changes and set again only at the end. If opening fails
    // halfway, the next call reopens everything instead of using a mixture of two algorithms.
    m_AlgoId = -1;
    m_Atlas.Lock(locked);
    const std::string& name = m_MaskNames[static_cast<size_t>(algo_id)];
    const std::string index_name = SeqDB_ResolveDbPath(name + ".gni");
    const std::string offset_name = SeqDB_ResolveDbPath(name + ".gno");
    std::int64_t index_length = 0, offset_length = 0;
    if (index_name.empty() || offset_name.empty()
        || !m_Atlas.GetFileSizeL(index_name, index_length)
        || !m_Atlas.GetFileSizeL(offset_name, offset_length))
        s_FileError("Could not open gi-mask index files.");
    m_IndexFile.Open(index_name, index_length);
    m_OffsetFile.Open(offset_name, offset_length);
    m_IndexLease.Init(index_name);
    m_OffsetLease.Init(offset_name);
    // Must follow the opening of the index file and precede the loop, which takes its volume count
    // from the header.
    x_ReadFields();

    for (int i = 0; i < m_NumVols; ++i) {
        // A single volume has no number in its name; otherwise volume 0 is "name.00.gnd" and
        // volume 12 is "name.12.gnd".
        const std::string file =
            m_NumVols == 1
                ? name + ".gnd"
                : name + "." + std::to_string(i / 10) + std::to_string(i % 10) + ".gnd";
        const std::string path = SeqDB_ResolveDbPath(file);
        std::int64_t length = 0;
        if (path.empty() || !m_Atlas.GetFileSizeL(path, length))
            s_FileError(m_NumVols == 1 ? "Could not open gi-mask data file."
                                       : "Could not open gi-mask data files.");
        // File objects are reused between algorithms and the vectors never shrink, so m_NumVols,
        // not their size, tells how many volumes are current.
        if (static_cast<int>(m_DataFile.size()) <= i) {
            m_DataFile.emplace_back(new CSeqDBRawFile(m_Atlas));
            m_DataLease.emplace_back(new CSeqDBFileMemMap(m_Atlas));
        }
        m_DataFile[static_cast<size_t>(i)]->Open(path, length);
        m_DataLease[static_cast<size_t>(i)]->Init(path);
    }
    m_AlgoId = algo_id;
}

void CSeqDBGiMask::x_ReadFields(void)
{
    // Eight 4-byte integers, read below in the order they are stored.
    const int kFixedFields = 32;
    CTovinDbBlob header;
    header.ReferTo(CTempString(x_GetRange(m_IndexFile, m_IndexLease, 0, kFixedFields),
                               kFixedFields));
    const int format_version = header.ReadInt4();
    if (format_version != 1)
        s_FileError("Gi-mask file uses unknown format_version.");
    m_NumVols = header.ReadInt4();
    m_GiSize = header.ReadInt4();
    m_OffsetSize = header.ReadInt4();
    m_PageSize = header.ReadInt4();
    m_NumIndex = header.ReadInt4();
    m_NumGi = header.ReadInt4();
    m_IndexStart = header.ReadInt4();
    s_Check(m_IndexStart >= 0, "m_IndexStart >= 0");
    s_Check(m_IndexFile.GetFileLength() >= m_IndexStart,
            "m_IndexFile.GetFileLength() >= m_IndexStart");
    // The lookups read a GI as 4 bytes and a location as two ints; other
    // sizes, and counts below 0, would send them outside the files.
    s_Check(m_GiSize == 4 && m_OffsetSize == 8, "m_GiSize == 4 && m_OffsetSize == 8");
    s_Check(m_PageSize > 0 && m_NumIndex >= 0 && m_NumGi >= 0,
            "m_PageSize > 0 && m_NumIndex >= 0 && m_NumGi >= 0");
    // The view is widened from the fixed fields to the whole header because the two strings vary
    // in length; m_IndexStart marks where the header ends.
    header.ReferTo(CTempString(x_GetRange(m_IndexFile, m_IndexLease, 0, m_IndexStart),
                               static_cast<size_t>(m_IndexStart)));
    m_Desc = header.ReadString(CTovinDbBlob::eStringLengthVar);
    m_Date = header.ReadString(CTovinDbBlob::eStringLengthVar);
    s_Check(!m_Desc.empty(), "m_Desc.size()");
    s_Check(!m_Date.empty(), "m_Date.size()");
    // Each index entry takes 12 bytes, but as two arrays: all the GIs, then all the 8-byte
    // locations. With 100 entries the locations begin at byte 400, and that of entry 3 at 424. An
    // index without entries fails the range check.
    m_GiIndex = x_GetRange(m_IndexFile, m_IndexLease, m_IndexStart,
                           TIndx(m_IndexStart) + 12 * TIndx(m_NumIndex));
}

// The returned reference is to a member that changes when another algorithm is opened.
const std::string& CSeqDBGiMask::GetDesc(int algo_id, CSeqDBLockHold& locked)
{
    x_Open(algo_id, locked);
    return m_Desc;
}

void CSeqDBGiMask::GetMaskData(int algo_id, int gi, CSeqDB::TSequenceRanges& ranges,
                               CSeqDBLockHold& locked)
{
    x_Open(algo_id, locked);
    int pos = -1;
    int vol = 0, offset = 0;
    // An exact hit in the index has its location there, so the offset file is not touched.
    if (s_BinarySearch(m_GiIndex, m_NumIndex, gi, pos)) {
        const char* loc = m_GiIndex + 4 * TIndx(m_NumIndex) + 8 * TIndx(pos);
        vol = s_Int(loc, 0);
        offset = s_Int(loc, 1);
    } else {
        // The GI lies outside the index's range and has no ranges.
        if (pos < 0)
            return;
        const TIndx start = TIndx(pos) * m_PageSize;
        // Index entry pos leads page pos, and only the last page may be short. With 1300 GIs in
        // pages of 512, page 2 starts at GI 1024 and holds 276, covering bytes 12288 to 15600.
        const TIndx n = start + m_PageSize > m_NumGi ? m_NumGi - start : TIndx(m_PageSize);
        if (n <= 0)
            return;
        const char* page =
            x_GetRange(m_OffsetFile, m_OffsetLease, start * 12, (start + n) * 12);
        int j = -1;
        if (!s_BinarySearch(page, static_cast<int>(n), gi, j))
            return;
        // The locations follow the GIs actually on the page, so n is used and not the page size:
        // on that page of 276 they begin at byte 1104.
        const char* loc = page + 4 * n + 8 * TIndx(j);
        vol = s_Int(loc, 0);
        offset = s_Int(loc, 1);
    }
    // The volume number comes from the file, and the vector may still hold volumes of a previously
    // opened algorithm.
    s_Check(vol >= 0 && vol < m_NumVols, "vol >= 0 && vol < m_NumVols");
    CSeqDBRawFile& file = *m_DataFile[static_cast<size_t>(vol)];
    CSeqDBFileMemMap& lease = *m_DataLease[static_cast<size_t>(vol)];
    const int count = s_Int(x_GetRange(file, lease, offset, TIndx(offset) + 4), 0);
    // A record is a 4-byte count followed by 8 bytes per range: at offset 100 with count 3, the
    // ranges fill bytes 104 to 128. A count below 1 fails the range check before it can reach the
    // reserve in SeqDB_AppendRanges.
    const char* p = x_GetRange(file, lease, TIndx(offset) + 4, TIndx(offset) + 4 + 8 * TIndx(count));
    SeqDB_AppendRanges(ranges, p, count);
}

}  // namespace vorn
