#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBCOMMON__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBCOMMON__HPP

// Types and helpers shared by every part of the sequence database reader:
// its exception, path values and the functions that cut, join and search
// database names.

#include <corelib/tempstr.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornobj.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

namespace objects {
class CSeq_id;
}

class CSeqDBAtlas;
class CSeqDBLockHold;

/// The reader's only exception.
class CSeqDBException : public CException
{
public:
    enum EErrCode : int {
        eArgErr   = 0,
        eFileErr  = 1,
        eAllocErr = 2
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSeqDBException, CException);
};

/// Raises CSeqDBException: 0 eArgErr, 1 eFileErr, anything else eAllocErr.
[[noreturn]] void SeqDB_ThrowException(CSeqDBException::EErrCode code,
                                       const std::string& msg);

/// Raises eFileErr "Validation failed: [text] at file:line".
[[noreturn]] void SeqDB_FileIntegrityAssert(const std::string& file, int line,
                                            const std::string& text);

/// Kind of a simplified identifier or of an identifier index.
enum ESeqDBIdType {
    eGiId     = 0,
    eTiId     = 1,
    ePigId    = 2,
    eStringId = 3,
    eHashId   = 4,
    eOidId    = 5
};

/// Where a returned residue buffer comes from.
enum ESeqDBAllocType {
    eAllocAtlas  = 0,
    eAllocMalloc = 1,
    eAllocNew    = 2
};

/// Residue positions [begin, end) of one sequence.
struct SSeqDBSlice {
    SSeqDBSlice(void) : begin(-1), end(-1) {}
    SSeqDBSlice(int b, int e) : begin(b), end(e) {}
    int begin;
    int end;
};

/// Non-owning view [begin, end) of characters held elsewhere.
class CSeqDB_Substring
{
public:
    CSeqDB_Substring(void) : m_Begin(nullptr), m_End(nullptr) {}
    CSeqDB_Substring(const char* b, const char* e) : m_Begin(b), m_End(e) {}
    explicit CSeqDB_Substring(const std::string& s)
        : m_Begin(s.data()), m_End(s.data() + s.size()) {}

    const char* GetBegin(void) const { return m_Begin; }
    const char* GetEnd(void) const { return m_End; }
    int         Size(void) const { return static_cast<int>(m_End - m_Begin); }
    bool        Empty(void) const { return m_Begin == m_End; }
    char        operator[](int i) const { return m_Begin[i]; }
    void        GetString(std::string& out) const;
    std::string GetString(void) const
    {
        std::string s;
        GetString(s);
        return s;
    }
    bool operator==(const CSeqDB_Substring& o) const;

private:
    const char* m_Begin;
    const char* m_End;
};

/// A directory, with or without a trailing separator.
class CSeqDB_DirName
{
public:
    explicit CSeqDB_DirName(const std::string& n) : m_Value(n) {}
    const std::string& GetDirNameStr(void) const { return m_Value; }
    CSeqDB_Substring   GetDirNameSub(void) const { return CSeqDB_Substring(m_Value); }

private:
    std::string m_Value;
};

/// A file name without directory and extension.
class CSeqDB_BaseName
{
public:
    explicit CSeqDB_BaseName(const std::string& n) : m_Value(n) {}
    const std::string& GetBaseNameStr(void) const { return m_Value; }
    CSeqDB_Substring   GetBaseNameSub(void) const { return CSeqDB_Substring(m_Value); }

private:
    std::string m_Value;
};

/// A file name with extension, without directory.
class CSeqDB_FileName
{
public:
    CSeqDB_FileName(void) {}
    explicit CSeqDB_FileName(const std::string& n) : m_Value(n) {}
    const std::string& GetFileNameStr(void) const { return m_Value; }
    CSeqDB_Substring   GetFileNameSub(void) const { return CSeqDB_Substring(m_Value); }
    void               Assign(const CSeqDB_Substring& sub);

private:
    std::string m_Value;
};

/// Directory and base name, without extension.
class CSeqDB_BasePath
{
public:
    CSeqDB_BasePath(void) {}
    explicit CSeqDB_BasePath(const std::string& n) : m_Value(n) {}
    const std::string& GetBasePathStr(void) const { return m_Value; }
    CSeqDB_Substring   GetBasePathSub(void) const { return CSeqDB_Substring(m_Value); }
    void               Assign(const CSeqDB_Substring& sub);
    bool operator==(const CSeqDB_BasePath& o) const { return m_Value == o.m_Value; }

private:
    std::string m_Value;
};

/// A complete file path.
class CSeqDB_Path
{
public:
    CSeqDB_Path(void) {}
    explicit CSeqDB_Path(const std::string& n) : m_Value(n) {}
    CSeqDB_Path(const CSeqDB_DirName& dir, const CSeqDB_FileName& file);
    CSeqDB_Path(const CSeqDB_BasePath& bp, char ext1, char ext2, char ext3);

    const std::string& GetPathStr(void) const { return m_Value; }
    CSeqDB_Substring   GetPathSub(void) const { return CSeqDB_Substring(m_Value); }
    CSeqDB_Substring   FindDirName(void) const;
    CSeqDB_Substring   FindFileName(void) const;
    CSeqDB_Substring   FindBasePath(void) const;
    CSeqDB_Substring   FindBaseName(void) const;
    void               Assign(const CSeqDB_Substring& sub);
    bool operator==(const CSeqDB_Path& o) const { return m_Value == o.m_Value; }

private:
    std::string m_Value;
};

CSeqDB_Substring SeqDB_RemoveDirName(CSeqDB_Substring s);
CSeqDB_Substring SeqDB_RemoveFileName(CSeqDB_Substring s);
CSeqDB_Substring SeqDB_RemoveExtn(CSeqDB_Substring s);
bool SeqDB_SplitString(CSeqDB_Substring& rest, CSeqDB_Substring& front, char delim);
void SeqDB_CombinePath(const CSeqDB_Substring& dir, const CSeqDB_Substring& file,
                       const CSeqDB_Substring* extn, std::string& out);
void SeqDB_ConvertOSPath(std::string& path);
std::string SeqDB_MakeOSPath(const std::string& path);
/// True when volume `a` sorts before `b`: by base name, ties by the whole path.
bool SeqDB_CompareVolume(const std::string& a, const std::string& b);
void SeqDB_JoinDelim(std::string& a, const std::string& b, const std::string& delim);
void SeqDB_CombineAndQuote(const std::vector<std::string>& names, std::string& out);
void SeqDB_SplitQuoted(const std::string& text, std::vector<CSeqDB_Substring>& out,
                       bool with_quotes = false);
void SeqDB_SplitQuoted(const std::string& text, std::vector<CTempString>& out,
                       bool with_quotes = false);

/// The alias-set file of a directory: the text of many of its alias files.
extern const char* const kSeqDBGroupAliasFileName;

/// The taxonomy names' index file, found along the search path; its data
/// file ends in "d" instead of "i".  Whoever asks whether taxonomy names are
/// installed looks for this name.
extern const char* const kSeqDBTaxIndexFileName;

/// The names of one taxonomy id.
struct SSeqDBTaxInfo {
    SSeqDBTaxInfo(int t = 0) : taxid(t) {}
    int         taxid;
    std::string scientific_name;
    std::string common_name;
    std::string tovin_name;
    std::string super_kingdom;
};

class CSeqDBTaxInfo
{
public:
    /// False when the taxonomy files are missing or hold no such id.
    static bool GetTaxNames(int tax_id, SSeqDBTaxInfo& info);
};

/// Asks whether a file exists, for the path search.
class CSeqDB_FileExistence
{
public:
    virtual ~CSeqDB_FileExistence(void) {}
    virtual bool DoesFileExist(const std::string& name) = 0;
};

/// Asks the file system.
class CSeqDB_SimpleAccessor : public CSeqDB_FileExistence
{
public:
    bool DoesFileExist(const std::string& name) override;
};

/// Asks the atlas, whose cache answers each name once.
class CSeqDB_AtlasAccessor : public CSeqDB_FileExistence
{
public:
    CSeqDB_AtlasAccessor(CSeqDBAtlas& atlas, CSeqDBLockHold& locked)
        : m_Atlas(atlas), m_Locked(locked) {}
    bool DoesFileExist(const std::string& name) override;

private:
    CSeqDBAtlas&    m_Atlas;
    CSeqDBLockHold& m_Locked;
};

/// The path of a database or file along the search path, or empty.
std::string SeqDB_FindTovinDBPath(const std::string& file_name, char dbtype,
                                  std::string* used_path, bool exact, CSeqDBAtlas& atlas,
                                  CSeqDBLockHold& locked);
std::string SeqDB_ResolveDbPath(const std::string& filename);
std::string SeqDB_ResolveDbPathNoExtension(const std::string& filename, char dbtype = '-');
std::string SeqDB_ResolveDbPathForLinkoutDB(const std::string& filename);

/// The extensions of every file a volume may have, without dots.
void SeqDB_GetFileExtensions(bool db_is_protein, std::vector<std::string>& extn);

/// The kind of `id` that lookups use, with its number or normalised text.
/// `simplified` tells whether the id was reduced to a lookup form; it
/// keeps the caller's value for kinds that say nothing either way.
ESeqDBIdType SeqDB_SimplifySeqid(objects::CSeq_id& id, const std::string* text,
                                 std::int64_t& number, std::string& str, bool& simplified);
/// The same for the text of one or more FASTA-style ids.
ESeqDBIdType SeqDB_SimplifyAccession(const std::string& text, std::int64_t& number,
                                     std::string& str, bool& simplified);
/// The lookup text of `text` when it is a seq-id string, else empty.
const std::string SeqDB_SimplifyAccession(const std::string& text);

/// A growable set of bits, least significant bit of each word first.
class CSeqDBBitVector
{
public:
    CSeqDBBitVector(void) : m_Size(0) {}
    virtual ~CSeqDBBitVector(void) {}

    void SetBit(int k);
    bool GetBit(int k) const
    {
        return k >= 0 && k < m_Size && (m_Words[k / 32] >> (k % 32)) & 1;
    }
    int  GetSize(void) const { return m_Size; }
    /// Words allocated, which grow in powers of two from 1024.
    size_t GetWordCount(void) const { return m_Words.size(); }

private:
    std::vector<std::uint32_t> m_Words;
    int                        m_Size;
};

/// Identifiers a database is restricted to, each with the OID that carries
/// it (-1 until the volumes resolve it).  The entries of each kind sort by
/// their key alone.
class CSeqDBGiList : public CObject
{
public:
    enum ESortOrder {
        eNoOrder = 0,
        eIdOrder = 1
    };

    struct SGiOid {
        SGiOid(int gi_in = 0, int oid_in = -1) : gi(gi_in), oid(oid_in) {}
        int gi;
        int oid;
    };
    struct STiOid {
        STiOid(std::uint64_t ti_in = 0, int oid_in = -1) : ti(ti_in), oid(oid_in) {}
        std::uint64_t ti;
        int           oid;
    };
    struct SSiOid {
        SSiOid(const std::string& si_in = std::string(), int oid_in = -1)
            : si(si_in), oid(oid_in) {}
        std::string si;
        int         oid;
    };

    CSeqDBGiList(void) : m_CurrentOrder(eNoOrder) {}
    virtual ~CSeqDBGiList(void) {}

    void InsureOrder(ESortOrder order);

    bool GiToOid(int gi, int& oid, int& index);
    bool GiToOid(int gi, int& oid);
    bool FindGi(int gi) const;
    bool TiToOid(std::uint64_t ti, int& oid, int& index);
    bool TiToOid(std::uint64_t ti, int& oid);
    bool FindTi(std::uint64_t ti) const;
    /// `si` is already normalised (lower case).
    bool SiToOid(const std::string& si, int& oid, int& index);
    bool SiToOid(const std::string& si, int& oid);
    bool FindSi(const std::string& si) const;
    /// Whether any form of `id` is listed.
    bool FindId(const objects::CSeq_id& id);

    int GetGiCount(void) const { return static_cast<int>(m_GisOids.size()); }
    int GetTiCount(void) const { return static_cast<int>(m_TisOids.size()); }
    int GetSiCount(void) const { return static_cast<int>(m_SisOids.size()); }
    const SGiOid& GetGiEntry(int i) const { return m_GisOids[i]; }
    const STiOid& GetTiEntry(int i) const { return m_TisOids[i]; }
    const SSiOid& GetSiEntry(int i) const { return m_SisOids[i]; }
    void SetGiOid(int i, int oid) { m_GisOids[i].oid = oid; }
    void SetTiOid(int i, int oid) { m_TisOids[i].oid = oid; }
    void SetSiOid(int i, int oid) { m_SisOids[i].oid = oid; }
    void AddGi(int gi) { m_GisOids.push_back(SGiOid(gi)); }
    void AddTi(std::uint64_t ti) { m_TisOids.push_back(STiOid(ti)); }
    void AddSi(const std::string& si) { m_SisOids.push_back(SSiOid(si)); }

    void GetGiList(std::vector<int>& gis) const;
    void GetTiList(std::vector<std::uint64_t>& tis) const;
    void GetSiList(std::vector<std::string>& sis) const;

protected:
    ESortOrder          m_CurrentOrder;
    std::vector<SGiOid> m_GisOids;
    std::vector<STiOid> m_TisOids;
    std::vector<SSiOid> m_SisOids;

private:
    CSeqDBGiList(const CSeqDBGiList&) = delete;
    CSeqDBGiList& operator=(const CSeqDBGiList&) = delete;
};

struct CSeqDB_SortGiLessThan {
    bool operator()(const CSeqDBGiList::SGiOid& a, const CSeqDBGiList::SGiOid& b) const
    {
        return a.gi < b.gi;
    }
};

struct CSeqDB_SortTiLessThan {
    bool operator()(const CSeqDBGiList::STiOid& a, const CSeqDBGiList::STiOid& b) const
    {
        return a.ti < b.ti;
    }
};

struct CSeqDB_SortSiLessThan {
    bool operator()(const CSeqDBGiList::SSiOid& a, const CSeqDBGiList::SSiOid& b) const
    {
        return a.si < b.si;
    }
};

/// Identifiers whose sequences a database leaves out, and what the
/// translation of the list through the volumes found.
class CSeqDBNegativeList : public CObject
{
public:
    CSeqDBNegativeList(void) : m_LastSortSize(0) {}
    virtual ~CSeqDBNegativeList(void) {}

    void InsureOrder(void);

    bool FindGi(int gi);
    bool FindTi(std::uint64_t ti);
    bool FindSi(const std::string& si);
    /// `kind_listed`: the list holds ids of the kind `id` was compared as.
    bool FindId(const objects::CSeq_id& id, bool& kind_listed);
    bool FindId(const objects::CSeq_id& id);

    int GetNumGis(void) const { return static_cast<int>(m_Gis.size()); }
    int GetNumTis(void) const { return static_cast<int>(m_Tis.size()); }
    int GetNumSis(void) const { return static_cast<int>(m_Sis.size()); }
    int GetGi(int i) const { return m_Gis[i]; }
    std::uint64_t GetTi(int i) const { return m_Tis[i]; }
    const std::string& GetSi(int i) const { return m_Sis[i]; }
    void AppendGi(int gi) { m_Gis.push_back(gi); }
    void AppendTi(std::uint64_t ti) { m_Tis.push_back(ti); }
    void AppendSi(const std::string& si) { m_Sis.push_back(si); }

    void MarkKeptOid(int oid) { m_KeptOids.SetBit(oid); }
    void MarkListedOid(int oid) { m_ListedOids.SetBit(oid); }
    bool IsKeptOid(int oid) const { return m_KeptOids.GetBit(oid); }
    bool IsListedOid(int oid) const { return m_ListedOids.GetBit(oid); }
    int  GetOidSpan(void) const { return std::max(m_KeptOids.GetSize(), m_ListedOids.GetSize()); }

private:
    CSeqDBNegativeList(const CSeqDBNegativeList&) = delete;
    CSeqDBNegativeList& operator=(const CSeqDBNegativeList&) = delete;

    std::vector<int>           m_Gis;
    std::vector<std::uint64_t> m_Tis;
    std::vector<std::string>   m_Sis;
    CSeqDBBitVector            m_KeptOids;
    CSeqDBBitVector            m_ListedOids;
    std::uint64_t              m_LastSortSize;
};

/// The GIs of a caller that a positive list also holds (with its OIDs), or
/// that a negative list does not exclude.  Sorts `gis` in place.
class CIntersectionGiList : public CSeqDBGiList
{
public:
    CIntersectionGiList(CSeqDBGiList& gilist, std::vector<int>& gis);
    CIntersectionGiList(CSeqDBNegativeList& neg_gilist, std::vector<int>& gis);
};

/// 4-bit nucleotide codes to the engine's nucleotide codes.
extern const unsigned char SeqDB_vornna8_to_tovinna8[16];

/// Packed bases and their ambiguity table to one 4-bit code per character.
void SeqDB_UnpackAmbiguities(const CTempString& sequence, const CTempString& ambiguities,
                             std::string& result);


/// The ids of an identifier set, sorted and unique, never changed once a
/// set refers to them.
class CSeqDBIdSet_Vector : public CObject
{
public:
    std::vector<std::int64_t>& SetNumericIds(void) { return m_Ids; }
    std::vector<std::string>&  SetStringIds(void) { return m_SeqIds; }
    const std::vector<std::int64_t>& GetNumericIds(void) const { return m_Ids; }
    const std::vector<std::string>&  GetStringIds(void) const { return m_SeqIds; }
    size_t Size(void) const { return m_Ids.empty() ? m_SeqIds.size() : m_Ids.size(); }

private:
    std::vector<std::int64_t> m_Ids;
    std::vector<std::string>  m_SeqIds;
};

/// Identifiers of one kind with a sense: exactly these (positive) or all
/// but these (negative).
class CSeqDBIdSet : public CObject
{
public:
    enum EIdType {
        eGiIds        = 0,
        eTiIds        = 1,
        eSeqIdStrings = 2
    };
    /// Takes any int: an operation outside these gives an empty positive set.
    enum EOperation : int {
        eOpAnd = 0,
        eOpXor = 1,
        eOpOr  = 2
    };

    /// A blank set: no restriction.
    CSeqDBIdSet(void);
    CSeqDBIdSet(const std::vector<int>& ids, EIdType t, bool positive = true);
    CSeqDBIdSet(const std::vector<std::int64_t>& ids, EIdType t, bool positive = true);
    CSeqDBIdSet(const std::vector<std::uint64_t>& ids, EIdType t, bool positive = true);
    CSeqDBIdSet(const std::vector<std::string>& ids, EIdType t, bool positive = true);
    CSeqDBIdSet(const CSeqDBIdSet& other)
        : CObject(), m_Positive(other.m_Positive), m_IdType(other.m_IdType), m_Ids(other.m_Ids) {}
    CSeqDBIdSet& operator=(const CSeqDBIdSet& other)
    {
        m_Positive = other.m_Positive;
        m_IdType = other.m_IdType;
        m_Ids = other.m_Ids;
        return *this;
    }

    void Negate(void) { m_Positive = !m_Positive; }
    bool IsPositive(void) const { return m_Positive; }
    EIdType GetIdType(void) const { return m_IdType; }
    bool Blank(void) const;

    void Compute(EOperation op, const CSeqDBIdSet& ids);
    void Compute(EOperation op, const std::vector<int>& ids, bool positive = true);
    void Compute(EOperation op, const std::vector<std::int64_t>& ids, bool positive = true);
    void Compute(EOperation op, const std::vector<std::uint64_t>& ids, bool positive = true);

    CRef<CSeqDBGiList>       GetPositiveList(void);
    CRef<CSeqDBNegativeList> GetNegativeList(void);

private:
    void x_Compute(EOperation op, const CSeqDBIdSet_Vector& other, bool other_positive);
    template <class T>
    static void x_SortAndUnique(std::vector<T>& ids);
    template <class TIn>
    static CRef<CSeqDBIdSet_Vector> x_NumericVector(const std::vector<TIn>& ids);
    /// The sense of A op B and which ids of the merged vectors it lists.
    static void x_SummarizeBooleanOp(EOperation op, bool a_pos, bool b_pos, bool& result_pos,
                                     bool& inc_a, bool& inc_b, bool& inc_ab);
    template <class T>
    static void x_BooleanSetOperation(const std::vector<T>& a, const std::vector<T>& b,
                                      bool inc_a, bool inc_b, bool inc_ab, std::vector<T>& out);

    bool                     m_Positive;
    EIdType                  m_IdType;
    CRef<CSeqDBIdSet_Vector> m_Ids;
};

// ---- identifier list files ------------------------------------------------
// Binary GI lists, binary TI lists of 4- or 8-byte ids, text GI and TI
// lists, text seq-id lists and mixed lists.  The memory readers take the
// whole file; `in_order`, when given, tells whether a binary list was
// sorted.

void SeqDB_ReadMemoryGiList(const char* fbeginp, const char* fendp,
                            std::vector<CSeqDBGiList::SGiOid>& gis, bool* in_order = nullptr);
void SeqDB_ReadMemoryTiList(const char* fbeginp, const char* fendp,
                            std::vector<CSeqDBGiList::STiOid>& tis, bool* in_order = nullptr);
void SeqDB_ReadMemorySiList(const char* fbeginp, const char* fendp,
                            std::vector<CSeqDBGiList::SSiOid>& sis, bool* in_order = nullptr);
void SeqDB_ReadMemoryMixList(const char* fbeginp, const char* fendp,
                             std::vector<CSeqDBGiList::SGiOid>& gis,
                             std::vector<CSeqDBGiList::STiOid>& tis,
                             std::vector<CSeqDBGiList::SSiOid>& sis, bool* in_order = nullptr);

void SeqDB_ReadGiList(const std::string& fname, std::vector<CSeqDBGiList::SGiOid>& gis,
                      bool* in_order = nullptr);
void SeqDB_ReadGiList(const std::string& fname, std::vector<int>& gis, bool* in_order = nullptr);
void SeqDB_ReadTiList(const std::string& fname, std::vector<CSeqDBGiList::STiOid>& tis,
                      bool* in_order = nullptr);
void SeqDB_ReadSiList(const std::string& fname, std::vector<CSeqDBGiList::SSiOid>& sis,
                      bool* in_order = nullptr);
void SeqDB_ReadMixList(const std::string& fname, std::vector<CSeqDBGiList::SGiOid>& gis,
                       std::vector<CSeqDBGiList::STiOid>& tis,
                       std::vector<CSeqDBGiList::SSiOid>& sis, bool* in_order = nullptr);
/// Only a binary GI list, its GIs in file order.
void SeqDB_ReadBinaryGiList(const std::string& fname, std::vector<int>& gis);
bool SeqDB_IsBinaryGiList(const std::string& fname);
bool SeqDB_IsBinaryTiList(const std::string& fname);

/// An identifier list read from one file, or from several seq-id or mixed
/// list files.
class CSeqDBFileGiList : public CSeqDBGiList
{
public:
    enum EIdType {
        eGiIds        = 0,
        eTiIds        = 1,
        eSeqIdStrings = 2,
        eMixedIds     = 3
    };

    CSeqDBFileGiList(const std::string& fname, EIdType id_type = eGiIds);
    CSeqDBFileGiList(const std::vector<std::string>& fnames, EIdType id_type = eGiIds);
};

}  // namespace vorn

#endif
