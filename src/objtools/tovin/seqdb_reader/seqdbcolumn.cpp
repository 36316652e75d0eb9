// Column files: the index file's header, title, date and metadata are read
// and checked at opening; offsets and blobs on demand, as views into the
// mapped files.

#include <objtools/tovin/seqdb_reader/column_reader.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbcolumn.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

namespace vorn {

namespace {

// Opens a database column kept as an index file and a data file, and hands out its title, metadata
// and per-OID blobs. Opening happens under the atlas lock and reads the fixed header first,
// because the positions found there bound the metadata and the offset array; a failed check ends
// in an exception. A blob request looks up two neighbouring offsets in the index file and uses
// them as a range in the data file. Both files are read through one range function, which works on
// the lease of the file concerned. The reader class at the end wraps this for callers that hold no
// lock.
void s_Check(bool ok, const char* condition)
{
    // The reported line is the one of this call whichever check failed, so the condition text is
    // what tells failures apart.
    if (!ok)
        SeqDB_FileIntegrityAssert(__FILE__, __LINE__, condition);
}

[[noreturn]] void s_FormatError(void)
{
    SeqDB_ThrowException(CSeqDBException::eFileErr, "CSeqDBColumn: File format error.");
}

}  // namespace

bool CSeqDBColumn::ColumnExists(const std::string& basename, const std::string& extn,
                                CSeqDBAtlas& atlas, CSeqDBLockHold& locked)
{
    return atlas.DoesFileExist(basename + "." + extn, locked);
}

CSeqDBColumn::CSeqDBColumn(const std::string& basename, const std::string& index_extn,
                           const std::string& data_extn, CSeqDBLockHold* locked)
    : m_AtlasHolder(true, locked), m_Atlas(m_AtlasHolder.Get()), m_IndexFile(m_Atlas),
      m_DataFile(m_Atlas), m_IndexLease(m_Atlas), m_DataLease(m_Atlas), m_NumOIDs(0),
      m_DataLength(0), m_MetaDataStart(0), m_OffsetArrayStart(0)
{
    CSeqDBLockHold own(m_Atlas);
    // A caller that passes its own hold gets the lock recorded there; otherwise the local hold
    // serves for the constructor.
    CSeqDBLockHold& hold = locked ? *locked : own;
    m_Atlas.Lock(hold);
    try {
        const std::string index_name = basename + "." + index_extn;
        const std::string data_name = basename + "." + data_extn;
        std::int64_t length = 0;
        bool found_index = false, found_data = false;
        if (m_Atlas.GetFileSizeL(index_name, length)) {
            m_IndexFile.Open(index_name, length);
            found_index = true;
        }
        if (m_Atlas.GetFileSizeL(data_name, length)) {
            m_DataFile.Open(data_name, length);
            found_data = true;
        }
        if (!found_index || !found_data)
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "Could not open database column files.");
        // The order matters: x_ReadMetaData takes its range from m_MetaDataStart and
        // m_OffsetArrayStart, which x_ReadFields sets and checks.
        x_ReadFields();
        x_ReadMetaData();
    } catch (...) {
        // The destructor body does not run when a constructor throws, so its Flush cannot help
        // here. The leases are dropped before the unlock, while the lock still covers them.
        m_IndexLease.Clear();
        m_DataLease.Clear();
        m_Atlas.Unlock(hold);
        throw;
    }
}

CSeqDBColumn::~CSeqDBColumn(void)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    Flush();
}

// Takes no lock itself; the destructor acquires it before calling.
void CSeqDBColumn::Flush(void)
{
    m_IndexLease.Clear();
    m_DataLease.Clear();
}

// Points the blob at bytes [start, end) of the chosen file. The range must hold at least one byte
// and end within the file, so 0 to 32 in a 20-byte file throws. With keep, the blob also receives
// a region holder made for the same pointer; without it, the view depends on the lease and suits
// short use inside this class.
void CSeqDBColumn::x_GetFileRange(TIndx start, TIndx end, EFile which, bool keep,
                                  CTovinDbBlob& blob)
{
    CSeqDBRawFile& file = which == eIndexFile ? m_IndexFile : m_DataFile;
    CSeqDBFileMemMap& lease = which == eIndexFile ? m_IndexLease : m_DataLease;
    s_Check(start < end, "start < end");
    s_Check(file.GetFileLength() >= end, "m_Length >= end");
    const char* p = lease.GetFileDataPtr(file.GetFileName(), start);
    const CTempString range(p, static_cast<size_t>(end - start));
    if (keep)
        blob.ReferTo(range, CRef<CObject>(new CSeqDB_AtlasRegionHolder(m_Atlas, p)));
    else
        blob.ReferTo(range);
}

void CSeqDBColumn::x_ReadFields(void)
{
    // Four 4-byte fields, one 8-byte field and two more 4-byte fields: 16 + 8 + 8 = 32.
    const int kFixedFields = 32;
    CTovinDbBlob header;
    x_GetFileRange(0, kFixedFields, eIndexFile, false, header);
    const int format_version = header.ReadInt4();
    const int data_type = header.ReadInt4();
    const int offset_size = header.ReadInt4();
    m_NumOIDs = header.ReadInt4();
    m_DataLength = header.ReadInt8();
    m_MetaDataStart = header.ReadInt4();
    m_OffsetArrayStart = header.ReadInt4();
    if (format_version != 1)
        SeqDB_ThrowException(CSeqDBException::eFileErr, "Column file uses unknown format_version.");
    if (data_type != 1)
        SeqDB_ThrowException(CSeqDBException::eFileErr, "Column file uses unknown data type.");
    if (offset_size != 4)
        SeqDB_ThrowException(CSeqDBException::eFileErr, "Column file uses unsupported offset size.");
    s_Check(m_NumOIDs || !m_DataLength, "m_NumOIDs || (! m_DataLength)");
    // Together these checks give 0 <= metadata start <= offset array start <= index file length,
    // before the two positions are used as ranges.
    s_Check(m_MetaDataStart >= 0, "m_MetaDataStart >= 0");
    s_Check(m_OffsetArrayStart >= m_MetaDataStart, "m_OffsetArrayStart >= m_MetaDataStart");
    s_Check(m_IndexFile.GetFileLength() >= m_OffsetArrayStart,
            "m_IndexFile.GetFileLength() >= m_OffsetArrayStart");
    // The cursor stays at the end of the fixed fields.
    x_GetFileRange(0, m_MetaDataStart, eIndexFile, false, header);
    m_Title = header.ReadString(CTovinDbBlob::eStringLengthVar);
    m_Date = header.ReadString(CTovinDbBlob::eStringLengthVar);
    s_Check(!m_Title.empty(), "m_Title.size()");
    s_Check(!m_Date.empty(), "m_Date.size()");
    // Title and date have to end exactly where the metadata begins; otherwise the strings and the
    // stored position disagree.
    if (header.GetReadOffset() != m_MetaDataStart)
        s_FormatError();
}

void CSeqDBColumn::x_ReadMetaData(void)
{
    CTovinDbBlob meta;
    x_GetFileRange(m_MetaDataStart, m_OffsetArrayStart, eIndexFile, false, meta);
    const Int8 count = meta.ReadVarInt();
    // The count must fit in 31 bits. Zero is accepted and skips the loop, leaving just the count
    // and the padding.
    if (count < 0 || count >= (Int8(1) << 31))
        s_FormatError();
    for (Int8 i = 0; i < count; ++i) {
        const std::string key = meta.ReadString(CTovinDbBlob::eStringLengthVar);
        const std::string value = meta.ReadString(CTovinDbBlob::eStringLengthVar);
        if (!m_MetaData.insert(TMetaData::value_type(key, value)).second)
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "CSeqDBColumn: Error; duplicate metadata key.");
    }
    meta.SkipPadBytes(8, CTovinDbBlob::ePadHashNul);
    // The read offset counts from the start of this range, so it is compared with a length:
    // metadata from 100 to 164 must be used up at 64.
    if (meta.GetReadOffset() != m_OffsetArrayStart - m_MetaDataStart)
        s_FormatError();
}

void CSeqDBColumn::GetBlob(int oid, CTovinDbBlob& blob, bool keep, CSeqDBLockHold* /*locked*/)
{
    // Entries are 4 bytes wide, and a blob ends where the next one starts. With the array at 1000,
    // OID 3 reads bytes 1012 to 1020, which are entries 3 and 4; the last OID thus needs one entry
    // after its own.
    const TIndx at = TIndx(m_OffsetArrayStart) + 4 * TIndx(oid);
    CTovinDbBlob offsets;
    x_GetFileRange(at, at + 8, eIndexFile, false, offsets);
    // Going through the unsigned type keeps offsets from 2147483648 up positive when widened to
    // TIndx.
    const TIndx dstart = static_cast<std::uint32_t>(offsets.ReadInt4());
    const TIndx dend = static_cast<std::uint32_t>(offsets.ReadInt4());
    s_Check(dend >= dstart, "dend >= dstart");
    // An empty blob is valid but x_GetFileRange refuses empty ranges, so the caller's blob is left
    // untouched in that case.
    if (dstart < dend)
        x_GetFileRange(dstart, dend, eDataFile, keep, blob);
}

// ---- a column by itself ------------------------------------------------------

CSeqDB_ColumnReader::CSeqDB_ColumnReader(const std::string& basename, char file_id)
{
    // For file_id 'a' the extensions are "xaa" for the index file and "xab" for the data file.
    const std::string index_extn = std::string("x") + file_id + "a";
    const std::string data_extn = std::string("x") + file_id + "b";
    m_Impl.Reset(new CSeqDBColumn(basename, index_extn, data_extn, nullptr));
}

CSeqDB_ColumnReader::~CSeqDB_ColumnReader(void) {}

const std::string& CSeqDB_ColumnReader::GetTitle(void) const { return m_Impl->GetTitle(); }

int CSeqDB_ColumnReader::GetNumOIDs(void) const { return m_Impl->GetNumOIDs(); }

const std::map<std::string, std::string>& CSeqDB_ColumnReader::GetMetaData(void) const
{
    return m_Impl->GetMetaData();
}

const std::string& CSeqDB_ColumnReader::GetValue(const std::string& key) const
{
    // Static because a reference is returned, which has to stay valid after the call when the key
    // is absent.
    static const std::string kEmpty;
    const auto it = m_Impl->GetMetaData().find(key);
    return it == m_Impl->GetMetaData().end() ? kEmpty : it->second;
}

void CSeqDB_ColumnReader::GetBlob(int oid, CTovinDbBlob& blob)
{
    // CSeqDBColumn::GetBlob does not write to the blob for an empty entry, so without this the
    // caller would see the previous contents.
    blob.Clear();
    m_Impl->GetBlob(oid, blob, true, nullptr);
}

}  // namespace vorn
