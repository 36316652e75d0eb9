// The index file and the common base of the volume files.

#include <objtools/tovin/seqdb_reader/impl/seqdbfile.hpp>

#include <climits>
#include <cstdint>

namespace vorn {

// Opens a sequence volume's index file, checks its header, and turns an OID into start and end
// offsets for its header, sequence and ambiguity data. The base constructor completes the file
// name and opens the file; the index constructor then reads the header fields in file order, each
// read returning the offset of the next. From where the header ends it works out the offset tables
// and checks once that they fit in the file. The lookups rely on that check and test only the OID.
static std::uint32_t s_ReadBE32(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16)
           | (std::uint32_t(u[2]) << 8) | std::uint32_t(u[3]);
}

// The range is half-open, so an end equal to the file length passes, and so does an empty range.
// An empty title at the very end of the file is therefore accepted.
void CSeqDBRawFile::CheckRange(TIndx start, TIndx end, const char* what) const
{
    if (start < 0 || end < start || end > m_Length)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: File (" + m_FileName + ") is damaged: " + what
                                 + " lies outside its " + std::to_string(m_Length)
                                 + " bytes.");
}

// The range is checked before the lease is asked for the bytes, so a damaged length cannot lead to
// a read past the end of the file.
const char* CSeqDBRawFile::x_Bytes(CSeqDBFileMemMap& lease, TIndx offset, TIndx width,
                                   const char* what) const
{
    CheckRange(offset, offset + width, what);
    return lease.GetFileDataPtr(m_FileName, offset);
}

TIndx CSeqDBRawFile::ReadSwapped(CSeqDBFileMemMap& lease, TIndx offset,
                                 std::uint32_t* value) const
{
    *value = s_ReadBE32(x_Bytes(lease, offset, 4, "a header field"));
    return offset + 4;
}

TIndx CSeqDBRawFile::ReadSwapped(CSeqDBFileMemMap& lease, TIndx offset,
                                 std::uint64_t* value) const
{
    // Unlike the 32-bit fields, this one is stored low byte first, so the loop starts from u[7]
    // and works down. Bytes 2C 01 followed by six zeros give 1 * 256 + 44 = 300.
    const unsigned char* u =
        reinterpret_cast<const unsigned char*>(x_Bytes(lease, offset, 8, "a header field"));
    std::uint64_t v = u[7];
    for (int i = 6; i >= 0; --i)
        v = v * 256 + u[i];
    *value = v;
    return offset + 8;
}

TIndx CSeqDBRawFile::ReadSwapped(CSeqDBFileMemMap& lease, TIndx offset,
                                 std::string* value) const
{
    std::uint32_t len = 0;
    // The string is a 32-bit length followed by that many bytes, with no terminator expected. With
    // length 5 at offset 8, the text starts at 12 and the returned offset is 17.
    offset = ReadSwapped(lease, offset, &len);
    const char* p = x_Bytes(lease, offset, len, "a header string");
    value->assign(p, len);
    return offset + len;
}

const char* CSeqDBRawFile::GetFileDataPtr(CSeqDBFileMemMap& lease, TIndx start,
                                          TIndx end) const
{
    // An empty range is rejected here, although CheckRange accepts one.
    if (!(start < end))
        SeqDB_FileIntegrityAssert(__FILE__, __LINE__, "start < end");
    if (!(m_Length >= end))
        SeqDB_FileIntegrityAssert(__FILE__, __LINE__, "m_Length >= end");
    return lease.GetFileDataPtr(m_FileName, start);
}

CSeqDBExtFile::CSeqDBExtFile(CSeqDBAtlas& atlas, const std::string& dbfilename,
                             char prot_nucl)
    : m_Atlas(atlas), m_FileName(dbfilename), m_ProtNucl(prot_nucl), m_Lease(atlas),
      m_File(atlas)
{
    if (prot_nucl != 'p' && prot_nucl != 'n')
        SeqDB_ThrowException(CSeqDBException::eArgErr,
                             "Error: Invalid sequence type requested.");
    // The caller passes a name with a placeholder third from the end, which the sequence type
    // replaces: "nr.-in" becomes "nr.pin" for 'p' and "nr.nin" for 'n'.
    m_FileName[m_FileName.size() - 3] = prot_nucl;
    std::int64_t length = 0;
    CSeqDBLockHold locked(m_Atlas);
    if (!m_Atlas.GetFileSize(m_FileName, length, locked))
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: File (" + m_FileName + ") not found.");
    m_File.Open(m_FileName, length);
    m_Lease.Init(m_FileName);
}

// Runs while the base class argument is being built, before any file is touched. Without it, an
// empty dbname would become ".-in" and be looked up as a file name.
static const std::string& s_CheckedName(const std::string& dbname, char prot_nucl)
{
    if (dbname.empty())
        SeqDB_ThrowException(CSeqDBException::eArgErr,
                             "Error: dbname should not be an empty string.");
    if (prot_nucl != 'p' && prot_nucl != 'n')
        SeqDB_ThrowException(CSeqDBException::eArgErr,
                             "Error: Invalid sequence type requested.");
    return dbname;
}

CSeqDBIdxFile::CSeqDBIdxFile(CSeqDBAtlas& atlas, const std::string& dbname, char prot_nucl)
    : CSeqDBExtFile(atlas, s_CheckedName(dbname, prot_nucl) + ".-in", prot_nucl),
      m_HdrLease(atlas), m_SeqLease(atlas), m_AmbLease(atlas), m_NumOIDs(0), m_VolLen(0),
      m_MaxLen(0), m_MinLen(0), m_OffHdr(0), m_EndHdr(0), m_OffSeq(0), m_EndSeq(0),
      m_OffAmb(0), m_EndAmb(0)
{
    TIndx offset = 0;
    std::uint32_t version = 0, seq_type = 0;
    offset = m_File.ReadSwapped(m_Lease, offset, &version);
    if (version != 4)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: Not a valid version 4 database. File (" + m_FileName
                                 + ").");
    offset = m_File.ReadSwapped(m_Lease, offset, &seq_type);
    offset = m_File.ReadSwapped(m_Lease, offset, &m_Title);
    offset = m_File.ReadSwapped(m_Lease, offset, &m_Date);
    offset = m_File.ReadSwapped(m_Lease, offset, &m_NumOIDs);
    offset = m_File.ReadSwapped(m_Lease, offset, &m_VolLen);
    offset = m_File.ReadSwapped(m_Lease, offset, &m_MaxLen);

    // Type 1 means protein, and every other value is taken as nucleotide.
    if ((seq_type == 1 && prot_nucl != 'p') || (seq_type != 1 && prot_nucl != 'n'))
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: requested sequence type does not match DB. File ("
                                 + m_FileName + ").");

    // OIDs are signed 32-bit; a larger count cannot be addressed.
    if (m_NumOIDs > static_cast<std::uint32_t>(INT_MAX) - 1)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: File (" + m_FileName + ") is damaged: "
                                 + std::to_string(m_NumOIDs) + " sequences is too many.");
    // Each table has one entry more than there are OIDs, so entry oid + 1 exists even for the last
    // OID. Three sequences need 4 * 4 = 16 bytes. Widening to TIndx before adding and multiplying
    // avoids 32-bit wraparound.
    const TIndx table = 4 * (TIndx(m_NumOIDs) + 1);
    m_OffHdr = offset;
    m_EndHdr = m_OffHdr + table;
    m_OffSeq = m_EndHdr;
    m_EndSeq = m_OffSeq + table;
    // Protein volumes have no ambiguity table, so both of its offsets stay 0 and GetAmbStartEnd
    // refuses them.
    if (prot_nucl == 'n') {
        m_OffAmb = m_EndSeq;
        m_EndAmb = m_OffAmb + table;
    }
    // This must come before any table read, because x_Entry does no range check of its own.
    m_File.CheckRange(m_OffHdr, prot_nucl == 'n' ? m_EndAmb : m_EndSeq, "the offset tables");

    // Each protein sequence is followed by one separator byte, so the
    // sequence offsets give the volume's total; the statistics use it.
    if (prot_nucl == 'p') {
        std::uint32_t first = 0, last = 0;
        m_File.ReadSwapped(m_Lease, m_OffSeq, &first);
        m_File.ReadSwapped(m_Lease, m_EndSeq - 4, &last);
        // Lengths 5 and 3 with a first offset of 1 give offsets 1, 7 and 11, so 11 - 1 - 2 = 8
        // residues. With no sequences, first and last are the same entry and the total is 0.
        const TIndx residues = TIndx(last) - TIndx(first) - TIndx(m_NumOIDs);
        // The size test comes first because a total above INT64_MAX could turn negative when cast
        // and match a negative count from damaged offsets.
        if (m_VolLen > std::uint64_t(INT64_MAX) || residues != TIndx(m_VolLen))
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "Error: File (" + m_FileName + ") is damaged: its total of "
                                     + std::to_string(m_VolLen)
                                     + " residues disagrees with the "
                                     + std::to_string(residues) + " its offsets give.");
    }
}

CSeqDBIdxFile::~CSeqDBIdxFile(void)
{
    UnLease();
}

void CSeqDBIdxFile::UnLease(void)
{
    m_HdrLease.Clear();
    m_SeqLease.Clear();
    m_AmbLease.Clear();
}

// The caller must have checked the OID; i may be at most m_NumOIDs, the extra closing entry.
std::uint32_t CSeqDBIdxFile::x_Entry(CSeqDBFileMemMap& lease, TIndx table_start,
                                     int i) const
{
    return s_ReadBE32(lease.GetFileDataPtr(m_FileName, table_start + 4 * TIndx(i)));
}

void CSeqDBIdxFile::x_CheckOid(int oid) const
{
    if (oid < 0 || static_cast<std::uint32_t>(oid) >= m_NumOIDs)
        SeqDB_ThrowException(CSeqDBException::eArgErr, "OID not in valid range.");
}

void CSeqDBIdxFile::GetSeqStartEnd(int oid, TIndx& start, TIndx& end) const
{
    x_CheckOid(oid);
    start = x_Entry(m_SeqLease, m_OffSeq, oid);
    // A protein sequence runs up to the start of the next one, so the range includes its separator
    // byte. A nucleotide sequence ends where its own ambiguity data begins.
    end = m_ProtNucl == 'p' ? x_Entry(m_SeqLease, m_OffSeq, oid + 1) : x_Entry(m_AmbLease, m_OffAmb, oid);
}

void CSeqDBIdxFile::GetHdrStartEnd(int oid, TIndx& start, TIndx& end) const
{
    x_CheckOid(oid);
    start = x_Entry(m_HdrLease, m_OffHdr, oid);
    end = x_Entry(m_HdrLease, m_OffHdr, oid + 1);
}

void CSeqDBIdxFile::GetAmbStartEnd(int oid, TIndx& start, TIndx& end) const
{
    x_CheckOid(oid);
    if (m_ProtNucl != 'n')
        SeqDB_ThrowException(CSeqDBException::eArgErr,
                             "Error: Invalid sequence type requested.");
    start = x_Entry(m_AmbLease, m_OffAmb, oid);
    // Ambiguity data lies between its sequence and the next one, so the next sequence's start
    // closes the range. If start equals end, the sequence has none.
    end = x_Entry(m_SeqLease, m_OffSeq, oid + 1);
}

}  // namespace vorn
