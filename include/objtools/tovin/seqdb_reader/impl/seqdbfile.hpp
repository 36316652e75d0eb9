#ifndef OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBFILE__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBFILE__HPP

// The files of one volume: the field reader, the common base of the index,
// header and sequence files, and the index file.

#include <objtools/tovin/seqdb_reader/impl/seqdbatlas.hpp>

#include <corelib/vornobj.hpp>

#include <cstdint>
#include <string>

namespace vorn {

typedef std::int64_t TIndx;

/// Decodes the numbers and strings of one file through a file map.  Every
/// read is kept inside the file: a field or range past its end raises
/// eFileErr naming the file.
class CSeqDBRawFile
{
public:
    explicit CSeqDBRawFile(CSeqDBAtlas& /*atlas*/) : m_Length(0) {}

    void Open(const std::string& name, std::int64_t length)
    {
        m_FileName = name;
        m_Length = length;
    }
    const std::string& GetFileName(void) const { return m_FileName; }
    TIndx              GetFileLength(void) const { return m_Length; }

    TIndx ReadSwapped(CSeqDBFileMemMap& lease, TIndx offset, std::uint32_t* value) const;
    TIndx ReadSwapped(CSeqDBFileMemMap& lease, TIndx offset, std::uint64_t* value) const;
    TIndx ReadSwapped(CSeqDBFileMemMap& lease, TIndx offset, std::string* value) const;

    /// The bytes [start, end); requires start < end <= the file length.
    const char* GetFileDataPtr(CSeqDBFileMemMap& lease, TIndx start, TIndx end) const;

    /// Raises eFileErr naming the file unless [start, end) lies inside it.
    void CheckRange(TIndx start, TIndx end, const char* what) const;

private:
    const char* x_Bytes(CSeqDBFileMemMap& lease, TIndx offset, TIndx width,
                        const char* what) const;

    std::string  m_FileName;
    TIndx        m_Length;
};

class CSeqDBExtFile : public CObject
{
public:
    /// `dbfilename` ends in a four-character extension whose second
    /// character is replaced by `prot_nucl` ('p' or 'n').
    CSeqDBExtFile(CSeqDBAtlas& atlas, const std::string& dbfilename, char prot_nucl);
    virtual ~CSeqDBExtFile(void) {}

    const std::string& GetFileName(void) const { return m_FileName; }
    TIndx              GetFileLength(void) const { return m_File.GetFileLength(); }

    /// The bytes [start, end) of the file, checked against its length.
    const char* GetFileDataPtr(TIndx start, TIndx end)
    {
        return m_File.GetFileDataPtr(m_Lease, start, end);
    }
    /// Releases an ordinary file's mapping; the next access maps it again.
    void UnLease(void) { m_Lease.Clear(); }

protected:
    CSeqDBAtlas&     m_Atlas;
    std::string      m_FileName;
    char             m_ProtNucl;
    CSeqDBFileMemMap m_Lease;
    CSeqDBRawFile    m_File;
};

/// The index file: title, date, counts and the offset tables.
class CSeqDBIdxFile : public CSeqDBExtFile
{
public:
    CSeqDBIdxFile(CSeqDBAtlas& atlas, const std::string& dbname, char prot_nucl);
    virtual ~CSeqDBIdxFile(void);

    const std::string& GetTitle(void) const { return m_Title; }
    const std::string& GetDate(void) const { return m_Date; }
    int                GetNumOIDs(void) const { return static_cast<int>(m_NumOIDs); }
    std::uint64_t      GetVolumeLength(void) const { return m_VolLen; }
    int                GetMaxLength(void) const { return static_cast<int>(m_MaxLen); }
    int                GetMinLength(void) const { return m_MinLen; }
    char               GetSeqType(void) const { return m_ProtNucl; }

    /// Offsets of OID `oid` (0 <= oid < N) in the sequence file.
    void GetSeqStartEnd(int oid, TIndx& start, TIndx& end) const;
    void GetHdrStartEnd(int oid, TIndx& start, TIndx& end) const;
    void GetAmbStartEnd(int oid, TIndx& start, TIndx& end) const;

    /// Sequence table entry `i` (0 <= i <= N).
    std::uint32_t x_GetSeqEntry(int i) const { return x_Entry(m_SeqLease, m_OffSeq, i); }

    /// Releases the table leases (the shared mapping stays).
    void UnLease(void);

private:
    std::uint32_t x_Entry(CSeqDBFileMemMap& lease, TIndx table_start, int i) const;
    void          x_CheckOid(int oid) const;

    mutable CSeqDBFileMemMap m_HdrLease;
    mutable CSeqDBFileMemMap m_SeqLease;
    mutable CSeqDBFileMemMap m_AmbLease;

    std::string   m_Title;
    std::string   m_Date;
    std::uint32_t m_NumOIDs;
    std::uint64_t m_VolLen;
    std::uint32_t m_MaxLen;
    int           m_MinLen;
    TIndx         m_OffHdr;
    TIndx         m_EndHdr;
    TIndx         m_OffSeq;
    TIndx         m_EndSeq;
    TIndx         m_OffAmb;
    TIndx         m_EndAmb;
};

class CSeqDBSeqFile : public CSeqDBExtFile
{
public:
    CSeqDBSeqFile(CSeqDBAtlas& atlas, const std::string& dbname, char prot_nucl)
        : CSeqDBExtFile(atlas, dbname + ".-sq", prot_nucl) {}
};

class CSeqDBHdrFile : public CSeqDBExtFile
{
public:
    CSeqDBHdrFile(CSeqDBAtlas& atlas, const std::string& dbname, char prot_nucl)
        : CSeqDBExtFile(atlas, dbname + ".-hr", prot_nucl) {}
};

}  // namespace vorn

#endif
