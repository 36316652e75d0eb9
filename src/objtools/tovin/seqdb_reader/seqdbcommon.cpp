// The reader's exception and its path and name functions.

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbatlas.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <cstring>

namespace vorn {

const char* CSeqDBException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eArgErr:  return "eArgErr";
    case eFileErr: return "eFileErr";
    default:       return CException::GetErrCodeString();
    }
}

void SeqDB_ThrowException(CSeqDBException::EErrCode code, const std::string& msg)
{
    switch (code) {
    case CSeqDBException::eArgErr:
        VORN_THROW(CSeqDBException, eArgErr, msg);
    case CSeqDBException::eFileErr:
        VORN_THROW(CSeqDBException, eFileErr, msg);
    default:
        VORN_THROW(CSeqDBException, eAllocErr, msg);
    }
}

void SeqDB_FileIntegrityAssert(const std::string& file, int line, const std::string& text)
{
    SeqDB_ThrowException(CSeqDBException::eFileErr, "Validation failed: [" + text + "] at "
                                                        + file + ":" + std::to_string(line));
}

void CSeqDB_Substring::GetString(std::string& out) const
{
    if (m_Begin == m_End)
        out.clear();
    else
        out.assign(m_Begin, m_End);
}

bool CSeqDB_Substring::operator==(const CSeqDB_Substring& o) const
{
    return Size() == o.Size() && (Empty() || memcmp(m_Begin, o.m_Begin, Size()) == 0);
}

// Grows the capacity geometrically before assigning, so that strings
// reused for many paths settle at one allocation.
static void s_SeqDB_QuickAssign(std::string& dst, const char* bp, const char* ep)
{
    const size_t length = ep - bp;
    if (dst.capacity() < length) {
        size_t cap = dst.capacity() ? dst.capacity() * 2 : 16;
        while (cap < length)
            cap *= 2;
        dst.reserve(cap);
    }
    dst.assign(bp, ep);
}

static void s_SeqDB_QuickAssign(std::string& dst, const CSeqDB_Substring& src)
{
    s_SeqDB_QuickAssign(dst, src.GetBegin(), src.GetEnd());
}

void CSeqDB_FileName::Assign(const CSeqDB_Substring& sub)
{
    s_SeqDB_QuickAssign(m_Value, sub);
}

void CSeqDB_BasePath::Assign(const CSeqDB_Substring& sub)
{
    s_SeqDB_QuickAssign(m_Value, sub);
}

void CSeqDB_Path::Assign(const CSeqDB_Substring& sub)
{
    s_SeqDB_QuickAssign(m_Value, sub);
}

CSeqDB_Path::CSeqDB_Path(const CSeqDB_DirName& dir, const CSeqDB_FileName& file)
{
    SeqDB_CombinePath(dir.GetDirNameSub(), file.GetFileNameSub(), nullptr, m_Value);
}

CSeqDB_Path::CSeqDB_Path(const CSeqDB_BasePath& bp, char ext1, char ext2, char ext3)
{
    const std::string& base = bp.GetBasePathStr();
    m_Value.reserve(base.size() + 4);
    m_Value = base;
    m_Value += '.';
    m_Value += ext1;
    m_Value += ext2;
    m_Value += ext3;
}

CSeqDB_Substring CSeqDB_Path::FindDirName(void) const
{
    return SeqDB_RemoveFileName(GetPathSub());
}

CSeqDB_Substring CSeqDB_Path::FindFileName(void) const
{
    return SeqDB_RemoveDirName(GetPathSub());
}

CSeqDB_Substring CSeqDB_Path::FindBasePath(void) const
{
    return SeqDB_RemoveExtn(GetPathSub());
}

CSeqDB_Substring CSeqDB_Path::FindBaseName(void) const
{
    return SeqDB_RemoveExtn(SeqDB_RemoveDirName(GetPathSub()));
}

CSeqDB_Substring SeqDB_RemoveDirName(CSeqDB_Substring s)
{
    const char sep = CDirEntry::GetPathSeparator();
    for (const char* p = s.GetEnd(); p != s.GetBegin(); --p)
        if (p[-1] == sep)
            return CSeqDB_Substring(p, s.GetEnd());
    return s;
}

CSeqDB_Substring SeqDB_RemoveFileName(CSeqDB_Substring s)
{
    const char sep = CDirEntry::GetPathSeparator();
    for (const char* p = s.GetEnd(); p != s.GetBegin(); --p)
        if (p[-1] == sep)
            return CSeqDB_Substring(s.GetBegin(), p - 1);
    return CSeqDB_Substring();
}

CSeqDB_Substring SeqDB_RemoveExtn(CSeqDB_Substring s)
{
    const int n = s.Size();
    if (n > 4) {
        const char* e = s.GetEnd() - 4;
        if (e[0] == '.' && (e[1] == 'p' || e[1] == 'n')
            && ((e[2] == 'a' && e[3] == 'l') || (e[2] == 'i' && e[3] == 'n')))
            return CSeqDB_Substring(s.GetBegin(), e);
    }
    return s;
}

bool SeqDB_SplitString(CSeqDB_Substring& rest, CSeqDB_Substring& front, char delim)
{
    for (const char* p = rest.GetBegin(); p != rest.GetEnd(); ++p) {
        if (*p == delim) {
            front = CSeqDB_Substring(rest.GetBegin(), p);
            rest = p + 1 == rest.GetEnd() ? CSeqDB_Substring()
                                          : CSeqDB_Substring(p + 1, rest.GetEnd());
            return true;
        }
    }
    return false;
}

void SeqDB_CombinePath(const CSeqDB_Substring& one, const CSeqDB_Substring& two,
                       const CSeqDB_Substring* extn, std::string& outp)
{
    const char sep = CDirEntry::GetPathSeparator();
    if (two.Empty()) {
        one.GetString(outp);
        return;
    }
    bool absolute = two[0] == sep;
    if (sep == '\\' && two.Size() > 3 && isalpha(static_cast<unsigned char>(two[0]))
        && two[1] == ':' && two[2] == '\\')
        absolute = true;
    if (one.Empty() || absolute) {
        s_SeqDB_QuickAssign(outp, two);
    } else {
        outp.reserve(one.Size() + two.Size() + 1 + (extn ? extn->Size() + 1 : 0));
        s_SeqDB_QuickAssign(outp, one);
        if (one[one.Size() - 1] != sep)
            outp += sep;
        outp.append(two.GetBegin(), two.GetEnd());
    }
    if (extn) {
        outp += '.';
        outp.append(extn->GetBegin(), extn->GetEnd());
    }
}

void SeqDB_ConvertOSPath(std::string& path)
{
    const char sep = CDirEntry::GetPathSeparator();
    for (char& c : path)
        if (c == '/' || c == '\\')
            c = sep;
}

std::string SeqDB_MakeOSPath(const std::string& path)
{
    std::string copy = path;
    SeqDB_ConvertOSPath(copy);
    return copy;
}

bool SeqDB_CompareVolume(const std::string& a, const std::string& b)
{
    const std::string base_a = SeqDB_RemoveExtn(SeqDB_RemoveDirName(CSeqDB_Substring(a))).GetString();
    const std::string base_b = SeqDB_RemoveExtn(SeqDB_RemoveDirName(CSeqDB_Substring(b))).GetString();
    if (base_a != base_b)
        return base_a < base_b;
    return a < b;
}

void SeqDB_JoinDelim(std::string& a, const std::string& b, const std::string& delim)
{
    if (b.empty())
        return;
    if (a.empty()) {
        s_SeqDB_QuickAssign(a, b.data(), b.data() + b.size());
        return;
    }
    const size_t length = a.size() + delim.size() + b.size();
    if (a.capacity() < length) {
        size_t cap = 16;
        while (cap < length)
            cap *= 2;
        a.reserve(cap);
    }
    a += delim;
    a += b;
}

void SeqDB_CombineAndQuote(const std::vector<std::string>& names, std::string& out)
{
    size_t room = 0;
    for (const std::string& n : names)
        room += n.size() + 3;
    out.reserve(out.size() + room);
    for (const std::string& n : names) {
        if (!out.empty())
            out += ' ';
        if (n.find(' ') != std::string::npos)
            out += '"' + n + '"';
        else
            out += n;
    }
}

template <class TOut>
static void s_SplitQuoted(const std::string& text, bool with_quotes, TOut add)
{
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '"') {
            if (start < i)
                add(start, with_quotes ? i + 1 : i);
            start = i + 1;
            quoted = false;
        } else if (!quoted && c == ' ') {
            if (start < i)
                add(start, i);
            start = i + 1;
        } else if (!quoted && c == '"') {
            if (start < i)
                add(start, i);
            start = with_quotes ? i : i + 1;
            quoted = true;
        }
    }
    if (start < text.size())
        add(start, text.size());
}

void SeqDB_SplitQuoted(const std::string& text, std::vector<CSeqDB_Substring>& out,
                       bool with_quotes)
{
    const char* base = text.data();
    s_SplitQuoted(text, with_quotes, [&](size_t b, size_t e) {
        out.push_back(CSeqDB_Substring(base + b, base + e));
    });
}

void SeqDB_SplitQuoted(const std::string& text, std::vector<CTempString>& out,
                       bool with_quotes)
{
    out.clear();
    const char* base = text.data();
    s_SplitQuoted(text, with_quotes,
                  [&](size_t b, size_t e) { out.push_back(CTempString(base + b, e - b)); });
}

bool CSeqDB_SimpleAccessor::DoesFileExist(const std::string& name)
{
    return CFile(SeqDB_MakeOSPath(name)).GetLength() != -1;
}

bool CSeqDB_AtlasAccessor::DoesFileExist(const std::string& name)
{
    return m_Atlas.DoesFileExist(name, m_Locked);
}

static std::string s_SeqDB_TryPaths(const std::string& search_path, const std::string& dbname,
                                    char prot_nucl, bool exact,
                                    CSeqDB_FileExistence& access, bool linkoutdb_search)
{
    std::vector<std::string> roads;
    NStr::Split(search_path, ":", roads, NStr::fSplit_Merge | NStr::fSplit_SkipLeading
                                             | NStr::fSplit_DropEmpty);
    const CSeqDB_Substring name(dbname);
    std::string attempt;
    for (const std::string& road : roads) {
        const std::string dir = SeqDB_MakeOSPath(road);
        SeqDB_CombinePath(CSeqDB_Substring(dir), name, nullptr, attempt);
        if (exact) {
            if (access.DoesFileExist(attempt))
                return attempt;
        } else if (linkoutdb_search) {
            for (const char* ext : {".pni", ".pnd", ".psi", ".psd"})
                if (access.DoesFileExist(attempt + ext))
                    return attempt;
        } else {
            const std::string alias = attempt + "." + prot_nucl + "al";
            const std::string index = attempt + "." + prot_nucl + "in";
            if (access.DoesFileExist(alias) || access.DoesFileExist(index))
                return attempt;
        }
    }
    return std::string();
}

std::string SeqDB_FindTovinDBPath(const std::string& file_name, char dbtype,
                                  std::string* used_path, bool exact, CSeqDBAtlas& atlas,
                                  CSeqDBLockHold& locked)
{
    const std::string search_path = atlas.GetSearchPath().empty()
                                        ? CSeqDBAtlas::GenerateSearchPath()
                                        : atlas.GetSearchPath();
    if (used_path)
        *used_path = search_path;
    CSeqDB_AtlasAccessor access(atlas, locked);
    return s_SeqDB_TryPaths(search_path, file_name, dbtype, exact, access, false);
}

std::string SeqDB_ResolveDbPath(const std::string& filename)
{
    CSeqDB_SimpleAccessor access;
    return s_SeqDB_TryPaths(CSeqDBAtlas::GenerateSearchPath(), filename, '-', true, access,
                            false);
}

std::string SeqDB_ResolveDbPathNoExtension(const std::string& filename, char dbtype)
{
    CSeqDB_SimpleAccessor access;
    return s_SeqDB_TryPaths(CSeqDBAtlas::GenerateSearchPath(), filename, dbtype, false,
                            access, false);
}

std::string SeqDB_ResolveDbPathForLinkoutDB(const std::string& filename)
{
    CSeqDB_SimpleAccessor access;
    return s_SeqDB_TryPaths(CSeqDBAtlas::GenerateSearchPath(), filename, 'p', false, access,
                            true);
}

void SeqDB_GetFileExtensions(bool db_is_protein, std::vector<std::string>& extn)
{
    extn.clear();
    const std::string t(1, db_is_protein ? 'p' : 'n');
    for (const char* two : {"al", "in", "hr", "sq", "ni", "nd", "si", "sd", "pi", "pd", "aa",
                            "ab", "ac", "og", "hi", "hd", "ti", "td"})
        extn.push_back(t + two);
}

}  // namespace vorn
