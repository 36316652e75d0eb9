#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBCOMMON__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBCOMMON__HPP

// Types and helpers shared by every part of the sequence database reader:
// its exception, path values and the functions that cut, join and search
// database names.

#include <corelib/tempstr.hpp>
#include <corelib/vornexpt.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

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

/// 4-bit nucleotide codes to the engine's nucleotide codes.
extern const unsigned char SeqDB_vornna8_to_tovinna8[16];

/// Packed bases and their ambiguity table to one 4-bit code per character.
void SeqDB_UnpackAmbiguities(const CTempString& sequence, const CTempString& ambiguities,
                             std::string& result);

}  // namespace vorn

#endif
