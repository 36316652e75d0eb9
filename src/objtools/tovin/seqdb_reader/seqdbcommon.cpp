// The reader's exception and its path and name functions.

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbatlas.hpp>

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <list>
#include <memory>

namespace vorn {

// Gives the database reader its shared tools: exceptions, path handling and search, reduction of
// sequence ids to lookup keys, and lists and sets of ids to include or exclude. List files are
// mapped and parsed into vectors; tokens of seq-id and mixed lists go through the id reduction, so
// that they match the keys made at lookup. A list is put in order by the time of its first lookup
// and then bisected. Sets hold sorted unique ids with a sign, combine through one merge, and are
// finally turned into a positive or a negative list.
const char* CSeqDBException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eArgErr:  return "eArgErr";
    case eFileErr: return "eFileErr";
    default:       return CException::GetErrCodeString();
    }
}

// VORN_THROW is given the code as a literal name, so a run-time code has to be mapped case by
// case. A code other than the two listed is thrown as eAllocErr.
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

// Throws unconditionally: the test belongs to the caller, which passes the text of the condition
// that failed.
void SeqDB_FileIntegrityAssert(const std::string& file, int line, const std::string& text)
{
    SeqDB_ThrowException(CSeqDBException::eFileErr, "Validation failed: [" + text + "] at "
                                                        + file + ":" + std::to_string(line));
}

void CSeqDB_Substring::GetString(std::string& out) const
{
    // Handles a default-made substring too, without passing its pointers to assign.
    if (m_Begin == m_End)
        out.clear();
    else
        out.assign(m_Begin, m_End);
}

bool CSeqDB_Substring::operator==(const CSeqDB_Substring& o) const
{
    // Comparing sizes first means memcmp reads no further than both ranges reach, and it is not
    // called at all for empty ones.
    return Size() == o.Size() && (Empty() || memcmp(m_Begin, o.m_Begin, Size()) == 0);
}

// Grows the capacity geometrically before assigning, so that strings
// reused for many paths settle at one allocation.
static void s_SeqDB_QuickAssign(std::string& dst, const char* bp, const char* ep)
{
    const size_t length = ep - bp;
    if (dst.capacity() < length) {
        // Doubling from the present capacity: with 15 available and 40 needed, it goes to 30 and
        // then 60.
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
    // Room for the dot and three characters, so the appends need no further allocation. Base path
    // "db/nr" with 'p', 'i', 'n' gives "db/nr.pin".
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
    // The directory goes first, then the extension, so "db/nr.pin" becomes "nr".
    return SeqDB_RemoveExtn(SeqDB_RemoveDirName(GetPathSub()));
}

// Scans back from the end for the last separator and returns a view of what follows: "a/b.pin"
// gives "b.pin". A path ending in a separator gives an empty view, and one without any separator
// comes back whole.
CSeqDB_Substring SeqDB_RemoveDirName(CSeqDB_Substring s)
{
    const char sep = CDirEntry::GetPathSeparator();
    for (const char* p = s.GetEnd(); p != s.GetBegin(); --p)
        if (p[-1] == sep)
            return CSeqDB_Substring(p, s.GetEnd());
    return s;
}

// Counterpart of SeqDB_RemoveDirName: the view ends before the last separator, so "a/b/c" gives
// "a/b". Both "/c" and a bare "c" give an empty view, so the root directory and no directory look
// alike to the caller.
CSeqDB_Substring SeqDB_RemoveFileName(CSeqDB_Substring s)
{
    const char sep = CDirEntry::GetPathSeparator();
    for (const char* p = s.GetEnd(); p != s.GetBegin(); --p)
        if (p[-1] == sep)
            return CSeqDB_Substring(s.GetBegin(), p - 1);
    return CSeqDB_Substring();
}

// Strips just .pal, .nal, .pin and .nin. Any other ending stays, which keeps names with dots
// intact: "nr.00" is unchanged and "nr.00.pin" becomes "nr.00".
CSeqDB_Substring SeqDB_RemoveExtn(CSeqDB_Substring s)
{
    const int n = s.Size();
    // More than four characters are required, so a name that is nothing but an extension is not
    // reduced to an empty one.
    if (n > 4) {
        const char* e = s.GetEnd() - 4;
        if (e[0] == '.' && (e[1] == 'p' || e[1] == 'n')
            && ((e[2] == 'a' && e[3] == 'l') || (e[2] == 'i' && e[3] == 'n')))
            return CSeqDB_Substring(s.GetBegin(), e);
    }
    return s;
}

// Cuts the piece before the first delimiter off rest and puts it in front. When no delimiter is
// left it returns false and changes neither argument, so a caller looping on it finds the last
// piece in rest.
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

// Joins directory and name with one separator, then adds the extension after a dot if one is
// given. The output is rewritten while the inputs are still being read, so neither of them may be
// a view into outp.
void SeqDB_CombinePath(const CSeqDB_Substring& one, const CSeqDB_Substring& two,
                       const CSeqDB_Substring* extn, std::string& outp)
{
    const char sep = CDirEntry::GetPathSeparator();
    // With no name to extend, the directory is returned alone and extn is ignored.
    if (two.Empty()) {
        one.GetString(outp);
        return;
    }
    bool absolute = two[0] == sep;
    // On Windows a drive path such as C:\db counts as absolute; the size test demands at least one
    // character after the backslash.
    if (sep == '\\' && two.Size() > 3 && isalpha(static_cast<unsigned char>(two[0]))
        && two[1] == ':' && two[2] == '\\')
        absolute = true;
    if (one.Empty() || absolute) {
        s_SeqDB_QuickAssign(outp, two);
    } else {
        // Counts a separator, the dot and the extension in advance, so neither the assignment nor
        // the appends reallocate.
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

// Turns slashes of both kinds into the platform's own, in place, so paths written for another
// system can be opened.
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

// Ordering for sorting volumes: by base name first, so "/b/nr.00" comes before "/a/nr.01" whatever
// the directory. The full path decides between equal base names, which keeps distinct paths from
// comparing as equal.
bool SeqDB_CompareVolume(const std::string& a, const std::string& b)
{
    const std::string base_a = SeqDB_RemoveExtn(SeqDB_RemoveDirName(CSeqDB_Substring(a))).GetString();
    const std::string base_b = SeqDB_RemoveExtn(SeqDB_RemoveDirName(CSeqDB_Substring(b))).GetString();
    if (base_a != base_b)
        return base_a < base_b;
    return a < b;
}

// Appends b to a with the delimiter between them. An empty b adds nothing, not even a delimiter,
// and an empty a simply becomes b, so a list built in a loop has no delimiter at either end.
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

// Appends to out rather than replacing it, separating names with spaces. Only names containing a
// space get quotes, which lets SeqDB_SplitQuoted take them apart again.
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

// Reports pieces as offset pairs in text, so both public versions share it. In the 7 characters "a
// b" c, quotes included, the pieces are [1, 4) and [6, 7), or [0, 5) and [6, 7) with quotes kept.
// Runs of spaces produce no empty pieces, since a piece is added only if start is before the
// current position.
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
            // Moving past the closing quote ends the piece even if no space follows it.
            start = i + 1;
            quoted = false;
        } else if (!quoted && c == ' ') {
            if (start < i)
                add(start, i);
            start = i + 1;
        } else if (!quoted && c == '"') {
            // A quote in the middle of a word ends that word: ab"c d" gives ab and then the quoted
            // part.
            if (start < i)
                add(start, i);
            start = with_quotes ? i : i + 1;
            quoted = true;
        }
    }
    // Takes the last unquoted word, and also the text after a quote that was never closed.
    if (start < text.size())
        add(start, text.size());
}

// Adds to out without clearing it, unlike the CTempString version. The pieces are views into text,
// which must outlive them unchanged.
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

// Tries the name in each directory of the colon-separated search path, in order, and returns the
// first match, so earlier directories take precedence. The result carries no extension unless
// dbname had one; an empty string means nothing was found.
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
        // An absolute name passes through SeqDB_CombinePath as it is, so the directories make no
        // difference to it.
        SeqDB_CombinePath(CSeqDB_Substring(dir), name, nullptr, attempt);
        if (exact) {
            if (access.DoesFileExist(attempt))
                return attempt;
        } else if (linkoutdb_search) {
            // Any one of these four files is enough for a match.
            for (const char* ext : {".pni", ".pnd", ".psi", ".psd"})
                if (access.DoesFileExist(attempt + ext))
                    return attempt;
        } else {
            // Without exact, either an alias or an index file counts: "nr" with 'p' is found
            // through nr.pal or nr.pin.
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
    // Filled in before the search, so a caller can name the path in its message even if nothing is
    // found.
    if (used_path)
        *used_path = search_path;
    CSeqDB_AtlasAccessor access(atlas, locked);
    return s_SeqDB_TryPaths(search_path, file_name, dbtype, exact, access, false);
}

std::string SeqDB_ResolveDbPath(const std::string& filename)
{
    CSeqDB_SimpleAccessor access;
    // The '-' is a placeholder: with exact set, the type letter is not read.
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

// Builds each extension from the type letter and a two-letter ending, so a protein database gets
// pal, pin, phr and so on. Earlier contents of extn are dropped.
void SeqDB_GetFileExtensions(bool db_is_protein, std::vector<std::string>& extn)
{
    extn.clear();
    const std::string t(1, db_is_protein ? 'p' : 'n');
    for (const char* two : {"al", "in", "hr", "sq", "ni", "nd", "si", "sd", "pi", "pd", "aa",
                            "ab", "ac", "og", "hi", "hd", "ti", "td"})
        extn.push_back(t + two);
}

}  // namespace vorn

namespace vorn {

using objects::CSeq_id;

static std::string s_Lower(std::string s)
{
    NStr::ToLower(s);
    return s;
}

// The number of a tag; a text tag counts when `text_too` and it is a
// decimal number.
static bool s_NumberTag(const objects::CObject_id& tag, bool text_too, std::int64_t& number)
{
    if (tag.IsId()) {
        number = tag.GetId();
        return true;
    }
    if (!text_too || !tag.IsStr())
        return false;
    // The conversion does not throw here, so errno is what tells failure from a real zero. It is
    // cleared first because an old value would make a good number look bad.
    errno = 0;
    const std::int64_t value = NStr::StringToInt8(tag.GetStr(), NStr::fS2N_NoThrow, 10);
    if (errno != 0)
        return false;
    number = value;
    return true;
}

// Reduces an id to the key it is looked up by: the return value says whether the result is in
// number or in str. Letters in str are lowercased, because the lists hold lowercase strings and
// are compared byte by byte. Cases that break out of the switch share the fallback at the end.
ESeqDBIdType SeqDB_SimplifySeqid(CSeq_id& id, const std::string* text, std::int64_t& number,
                                 std::string& str, bool& simplified)
{
    switch (id.Which()) {
    case CSeq_id::e_Gi:
        number = id.GetGi();
        simplified = true;
        return eGiId;
    case CSeq_id::e_Gibbsq:
        str = std::to_string(id.GetGibbsq());
        simplified = true;
        return eStringId;
    case CSeq_id::e_Local: {
        const objects::CObject_id& local = id.GetLocal();
        // Numeric and text local ids get different keys: number 5 becomes "lcl|5", while the text
        // "Seq5" becomes "seq5" without a prefix.
        str = local.IsId() ? "lcl|" + std::to_string(local.GetId()) : s_Lower(local.GetStr());
        simplified = true;
        return eStringId;
    }
    case CSeq_id::e_General: {
        const objects::CDbtag& tag = id.GetGeneral();
        const std::string db = tag.IsSetDb() ? tag.GetDb() : std::string();
        // Ordinal, PIG and trace ids are numbers: a tag that is none names
        // no sequence of theirs and is looked up as the whole id, below.
        const ESeqDBIdType kind = db == "TV_ORD_ID" ? eOidId
                                  : db == "PIG"     ? ePigId
                                  : db == "ti"      ? eTiId
                                                    : eStringId;
        if (kind != eStringId) {
            // Text tags are accepted for trace ids alone, so a ti tag holding the text "123"
            // yields 123, while a text tag under PIG goes to the fallback.
            if (!s_NumberTag(tag.GetTag(), kind == eTiId, number))
                break;
            simplified = true;
            return kind;
        }
        // This database keeps the whole FASTA form, where others are reduced to the tag. Neither
        // this branch nor the next sets simplified, so the caller's initial value stands.
        if (NStr::EqualNocase(db, "KELVO")) {
            str = s_Lower(id.AsFastaString());
            return eStringId;
        }
        if (tag.GetTag().IsStr()) {
            str = s_Lower(tag.GetTag().GetStr());
            return eStringId;
        }
        break;
    }
    case CSeq_id::e_Velbrin:
    case CSeq_id::e_Embl:
    case CSeq_id::e_Pir:
    case CSeq_id::e_Swissprot:
    case CSeq_id::e_Other:
    case CSeq_id::e_Ddbj:
    case CSeq_id::e_Prf:
    case CSeq_id::e_Tpg:
    case CSeq_id::e_Tpe:
    case CSeq_id::e_Tpd:
    case CSeq_id::e_Zorph: {
        const objects::CTextseq_id& t = *id.GetTextseq_Id();
        // The accession is preferred over the name. Accession AB12345 with version 2 becomes
        // "ab12345.2"; without a version there is no dot.
        if (t.IsSetAccession()) {
            str = s_Lower(t.GetAccession());
            if (t.IsSetVersion())
                str += "." + std::to_string(t.GetVersion());
            simplified = true;
        } else if (t.IsSetName()) {
            str = s_Lower(t.GetName());
            simplified = true;
        }
        return eStringId;
    }
    default:
        break;
    }
    // The caller's text is preferred over a label made from the id, which matters when the id was
    // just one part of a longer string.
    if (text) {
        str = *text;
    } else {
        str.clear();
        id.GetLabel(&str, CSeq_id::eLabelType_Fasta);
    }
    NStr::ToLower(str);
    simplified = false;
    return eStringId;
}

// Works from text in two stages. Typed ids joined by bars are split up, and the best ranked one is
// reduced by SeqDB_SimplifySeqid. If none can be made, the text itself becomes the key.
ESeqDBIdType SeqDB_SimplifyAccession(const std::string& text, std::int64_t& number,
                                     std::string& str, bool& simplified)
{
    number = 4294967295LL;
    std::list<CRef<CSeq_id>> candidates;
    const CTempString all(text);
    size_t start = 0;
    // Each round extracts one id. In "gi|123|ref|NM_1.2" the first is "gi|123", because "ref"
    // names a type and so ends it, and the second is "ref|NM_1.2". A piece that does not begin
    // with a type ends the loop.
    while (start < text.size()) {
        const size_t bar = text.find('|', start);
        if (bar == std::string::npos
            || CSeq_id::WhichInverseSeqId(all.substr(start, bar - start)) == CSeq_id::e_not_set)
            break;
        // The id runs up to the bar before the next piece naming a type.
        size_t end = text.size();
        for (size_t p = bar;;) {
            const size_t next = text.find('|', p + 1);
            const size_t piece_end = next == std::string::npos ? text.size() : next;
            if (CSeq_id::WhichInverseSeqId(all.substr(p + 1, piece_end - p - 1))
                != CSeq_id::e_not_set) {
                end = p;
                break;
            }
            if (next == std::string::npos)
                break;
            p = next;
        }
        try {
            candidates.push_back(CRef<CSeq_id>(new CSeq_id(
                all.substr(start, end - start),
                CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi)));
        } catch (objects::CSeqIdException&) {
            // Ids parsed before the bad one are kept and can still be used.
            break;
        }
        start = end + 1;
    }
    if (!candidates.empty()) {
        CRef<CSeq_id> best = candidates.front();
        // A lower rank is better, and the strict comparison leaves the earlier id in place on a
        // tie.
        for (const CRef<CSeq_id>& c : candidates)
            if (CSeq_id::BestRank(c) < CSeq_id::BestRank(best))
                best = c;
        return SeqDB_SimplifySeqid(*best, &text, number, str, simplified);
    }
    std::list<CRef<CSeq_id>> parsed;
    try {
        CSeq_id::ParseFastaIds(parsed, text);
    } catch (CException&) {
        parsed.clear();
    }
    // A PDB id written with an underscore is replaced by its FASTA form, so that it matches keys
    // made from parsed ids. Other text is returned with its case unchanged, which is why the list
    // readers lowercase it afterwards.
    if (!parsed.empty() && parsed.front()->IsPdb() && text.find('_') != std::string::npos)
        str = s_Lower(parsed.front()->AsFastaString());
    else
        str = text;
    simplified = false;
    return eStringId;
}

// Returns an empty string when the text reduces to a number, such as a GI, so callers wanting only
// string ids can treat empty as a refusal.
const std::string SeqDB_SimplifyAccession(const std::string& text)
{
    std::int64_t number = 0;
    std::string str;
    bool simplified = false;
    return SeqDB_SimplifyAccession(text, number, str, simplified) == eStringId ? str
                                                                               : std::string();
}

}  // namespace vorn

namespace vorn {

using objects::CSeq_id;

// Sets bit k and grows the vector as needed; negative positions are ignored. m_Size is the highest
// bit set plus one, not the room available. Bit 40000 needs 1251 words, so storage goes to 2048
// words while m_Size becomes 40001.
void CSeqDBBitVector::SetBit(int k)
{
    if (k < 0)
        return;
    if (k >= m_Size) {
        const size_t needed = static_cast<size_t>(k) / 32 + 1;
        if (m_Words.size() < needed) {
            size_t words = 1024;
            while (words < needed)
                words *= 2;
            // New words are zeroed, so bits skipped over by the growth read as unset.
            m_Words.resize(words, 0);
        }
        m_Size = k + 1;
    }
    m_Words[k / 32] |= std::uint32_t(1) << (k % 32);
}

namespace {

// Looks for the first pair out of order and sorts only then, so a list that is already ordered
// costs a single pass.
template <class TEntry, class TLess>
void s_InsureOrder(std::vector<TEntry>& v, TLess less)
{
    if (v.size() < 2)
        return;
    for (size_t i = 1; i < v.size(); ++i) {
        if (less(v[i], v[i - 1])) {
            std::sort(v.begin(), v.end(), less);
            return;
        }
    }
}

// Index of an entry whose key equals `key`, or -1.
template <class TEntry, class TKey, class TGet>
int s_Bisect(const std::vector<TEntry>& v, const TKey& key, TGet get)
{
    size_t lo = 0, hi = v.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (get(v[mid]) < key)
            lo = mid + 1;
        else if (key < get(v[mid]))
            hi = mid;
        else
            return static_cast<int>(mid);
    }
    return -1;
}

// A miss sets both index and oid to -1, so nothing from an earlier lookup remains in them.
template <class TEntry, class TKey, class TGet>
bool s_ToOid(const std::vector<TEntry>& v, const TKey& key, TGet get, int& oid, int& index)
{
    index = s_Bisect(v, key, get);
    oid = index < 0 ? -1 : v[index].oid;
    return index >= 0;
}

const auto s_Gi = [](const CSeqDBGiList::SGiOid& e) { return e.gi; };
const auto s_Ti = [](const CSeqDBGiList::STiOid& e) { return e.ti; };
// The reference return type is spelled out because a lambda would otherwise return a copy of the
// string at each bisection step.
const auto s_Si = [](const CSeqDBGiList::SSiOid& e) -> const std::string& { return e.si; };
const auto s_Self = [](const auto& e) -> const auto& { return e; };

std::int64_t s_TiNumber(const objects::CObject_id& tag)
{
    return tag.IsStr() ? NStr::StringToInt8(tag.GetStr(), 0, 10) : tag.GetId();
}

bool s_IsTiId(const CSeq_id& id)
{
    return id.IsGeneral() && id.GetGeneral().GetDb() == "ti";
}

// The seq-id string of `id`, then its accession without the version.
template <class TFind>
bool s_FindSiOrUnversioned(const CSeq_id& id, TFind find)
{
    std::int64_t number = 0;
    std::string si;
    bool simplified = false;
    SeqDB_SimplifySeqid(const_cast<CSeq_id&>(id), nullptr, number, si, simplified);
    if (find(si))
        return true;
    const size_t dot = si.find('.');
    return dot != std::string::npos && find(si.substr(0, dot));
}

}  // namespace

// Brings all three vectors into id order together, since one flag covers them. Orders may only
// move forward: going back, or asking for eNoOrder, throws, and eIdOrder is the only order this
// function can establish.
void CSeqDBGiList::InsureOrder(ESortOrder order)
{
    if (order < m_CurrentOrder || order == eNoOrder)
        SeqDB_ThrowException(CSeqDBException::eFileErr, "Out of sequence sort order requested.");
    if (order == m_CurrentOrder)
        return;
    if (order != eIdOrder)
        SeqDB_ThrowException(CSeqDBException::eFileErr, "Unrecognized sort order requested.");
    s_InsureOrder(m_GisOids, CSeqDB_SortGiLessThan());
    s_InsureOrder(m_TisOids, CSeqDB_SortTiLessThan());
    s_InsureOrder(m_SisOids, CSeqDB_SortSiLessThan());
    m_CurrentOrder = eIdOrder;
}

// The index refers to the sorted vector, so it stays meaningful only until the list is changed or
// reordered.
bool CSeqDBGiList::GiToOid(int gi, int& oid, int& index)
{
    InsureOrder(eIdOrder);
    return s_ToOid(m_GisOids, gi, s_Gi, oid, index);
}

bool CSeqDBGiList::GiToOid(int gi, int& oid)
{
    int index = -1;
    return GiToOid(gi, oid, index);
}

// The lookup may have to sort first, hence the cast: even a const search can reorder the entries,
// and indexes taken before it may no longer fit.
bool CSeqDBGiList::FindGi(int gi) const
{
    int oid = -1;
    return const_cast<CSeqDBGiList*>(this)->GiToOid(gi, oid);
}

bool CSeqDBGiList::TiToOid(std::uint64_t ti, int& oid, int& index)
{
    InsureOrder(eIdOrder);
    return s_ToOid(m_TisOids, ti, s_Ti, oid, index);
}

bool CSeqDBGiList::TiToOid(std::uint64_t ti, int& oid)
{
    int index = -1;
    return TiToOid(ti, oid, index);
}

bool CSeqDBGiList::FindTi(std::uint64_t ti) const
{
    int oid = -1;
    return const_cast<CSeqDBGiList*>(this)->TiToOid(ti, oid);
}

bool CSeqDBGiList::SiToOid(const std::string& si, int& oid, int& index)
{
    InsureOrder(eIdOrder);
    return s_ToOid(m_SisOids, si, s_Si, oid, index);
}

bool CSeqDBGiList::SiToOid(const std::string& si, int& oid)
{
    int index = -1;
    return SiToOid(si, oid, index);
}

bool CSeqDBGiList::FindSi(const std::string& si) const
{
    int oid = -1;
    return const_cast<CSeqDBGiList*>(this)->SiToOid(si, oid);
}

// Picks the vector by the kind of id: GIs and trace ids by number, everything else by string key
// with and without its version.
bool CSeqDBGiList::FindId(const CSeq_id& id)
{
    if (id.IsGi())
        return FindGi(id.GetGi());
    if (s_IsTiId(id))
        return FindTi(static_cast<std::uint64_t>(s_TiNumber(id.GetGeneral().GetTag())));
    return s_FindSiOrUnversioned(id, [this](const std::string& s) { return FindSi(s); });
}

void CSeqDBGiList::GetGiList(std::vector<int>& gis) const
{
    gis.clear();
    for (const SGiOid& e : m_GisOids)
        gis.push_back(e.gi);
}

void CSeqDBGiList::GetTiList(std::vector<std::uint64_t>& tis) const
{
    tis.clear();
    for (const STiOid& e : m_TisOids)
        tis.push_back(e.ti);
}

void CSeqDBGiList::GetSiList(std::vector<std::string>& sis) const
{
    sis.clear();
    for (const SSiOid& e : m_SisOids)
        sis.push_back(e.si);
}

// Detects new entries by the total count, so repeated lookups skip the sort. This relies on ids
// being appended; replacing one in place would keep the total and go unnoticed.
void CSeqDBNegativeList::InsureOrder(void)
{
    const std::uint64_t total = m_Gis.size() + m_Tis.size() + m_Sis.size();
    if (total == m_LastSortSize)
        return;
    std::sort(m_Gis.begin(), m_Gis.end());
    std::sort(m_Tis.begin(), m_Tis.end());
    std::sort(m_Sis.begin(), m_Sis.end());
    m_LastSortSize = total;
}

bool CSeqDBNegativeList::FindGi(int gi)
{
    InsureOrder();
    return s_Bisect(m_Gis, gi, s_Self) >= 0;
}

bool CSeqDBNegativeList::FindTi(std::uint64_t ti)
{
    InsureOrder();
    return s_Bisect(m_Tis, ti, s_Self) >= 0;
}

bool CSeqDBNegativeList::FindSi(const std::string& si)
{
    InsureOrder();
    return s_Bisect(m_Sis, si, s_Self) >= 0;
}

// kind_listed tells two negative answers apart: the list has ids of this kind but not this one, or
// it has none of this kind at all. Searching is skipped in the second case.
bool CSeqDBNegativeList::FindId(const CSeq_id& id, bool& kind_listed)
{
    if (id.IsGi()) {
        kind_listed = !m_Gis.empty();
        return kind_listed && FindGi(id.GetGi());
    }
    if (s_IsTiId(id)) {
        kind_listed = !m_Tis.empty();
        return kind_listed
               && FindTi(static_cast<std::uint64_t>(s_TiNumber(id.GetGeneral().GetTag())));
    }
    kind_listed = !m_Sis.empty();
    return kind_listed
           && s_FindSiOrUnversioned(id, [this](const std::string& s) { return FindSi(s); });
}

bool CSeqDBNegativeList::FindId(const CSeq_id& id)
{
    bool kind_listed = false;
    return FindId(id, kind_listed);
}

// Keeps the entries of gilist whose GI also occurs in gis, together with their OIDs, by one pass
// over both in ascending order. The caller's gis vector is sorted in place. List 2, 5, 9 with gis
// 9, 5, 5 gives 5, 9: the second 5 finds the list already moved on and is dropped.
CIntersectionGiList::CIntersectionGiList(CSeqDBGiList& gilist, std::vector<int>& gis)
{
    gilist.InsureOrder(CSeqDBGiList::eIdOrder);
    std::sort(gis.begin(), gis.end());
    const int n = gilist.GetGiCount();
    size_t i = 0;
    int j = 0;
    while (i < gis.size() && j < n) {
        const SGiOid& e = gilist.GetGiEntry(j);
        if (e.gi < gis[i]) {
            ++j;
        } else if (gis[i] < e.gi) {
            ++i;
        } else {
            m_GisOids.push_back(e);
            ++i;
            ++j;
        }
    }
    // The merge emits GIs in ascending order, so lookups on the result need no sort.
    if (!m_GisOids.empty())
        m_CurrentOrder = eIdOrder;
}

// Keeps the GIs that the negative list does not contain; with 3 excluded, gis 1, 3, 3, 5 leaves 1,
// 5. The new entries are made from the GI alone, as the negative list has no OIDs to copy.
CIntersectionGiList::CIntersectionGiList(CSeqDBNegativeList& neg_gilist, std::vector<int>& gis)
{
    neg_gilist.InsureOrder();
    std::sort(gis.begin(), gis.end());
    const int n = neg_gilist.GetNumGis();
    size_t i = 0;
    int j = 0;
    while (i < gis.size() && j < n) {
        const int excluded = neg_gilist.GetGi(j);
        if (gis[i] > excluded) {
            ++j;
        } else if (gis[i] < excluded) {
            m_GisOids.push_back(SGiOid(gis[i]));
            ++i;
        } else {
            // All copies of the excluded GI go at once. The next step leaves that value behind, so
            // a remaining copy would be compared with a larger one and kept.
            while (i < gis.size() && gis[i] == excluded)
                ++i;
            ++j;
        }
    }
    // Whatever is left lies above the last excluded GI, or nothing was excluded, so it is kept
    // without tests.
    for (; i < gis.size(); ++i)
        m_GisOids.push_back(SGiOid(gis[i]));
    if (!m_GisOids.empty())
        m_CurrentOrder = eIdOrder;
}


// ---- identifier sets ------------------------------------------------------

template <class T>
void CSeqDBIdSet::x_SortAndUnique(std::vector<T>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

template <class TIn>
CRef<CSeqDBIdSet_Vector> CSeqDBIdSet::x_NumericVector(const std::vector<TIn>& ids)
{
    CRef<CSeqDBIdSet_Vector> v(new CSeqDBIdSet_Vector);
    v->SetNumericIds().reserve(ids.size());
    for (TIn id : ids)
        v->SetNumericIds().push_back(static_cast<std::int64_t>(id));
    x_SortAndUnique(v->SetNumericIds());
    return v;
}

// Reduces an operation on signed sets to three choices for a merge: keep ids found only in a, only
// in b, or in both. A negative set stands for everything except its ids. For a = {1, 2} and an
// excluding b = {2, 3}, And gives the positive set {1}, Or gives everything except {3}, and Xor
// gives everything except {1, 3}.
void CSeqDBIdSet::x_SummarizeBooleanOp(EOperation op, bool a_pos, bool b_pos, bool& result_pos,
                                       bool& inc_a, bool& inc_b, bool& inc_ab)
{
    result_pos = true;
    inc_a = inc_b = inc_ab = false;
    switch (op) {
    case CSeqDBIdSet::eOpAnd:
        // Only two exclusions stay an exclusion, and then the ids of both are listed. As soon as
        // one side is positive, the result is a finite list.
        result_pos = a_pos || b_pos;
        inc_a = !b_pos;
        inc_b = !a_pos;
        inc_ab = a_pos == b_pos;
        break;
    case CSeqDBIdSet::eOpOr:
        // The result is positive only if both sides are. With mixed signs, the ids kept are those
        // of the negative side that the positive one does not bring back.
        result_pos = a_pos && b_pos;
        inc_a = a_pos == b_pos ? a_pos : !a_pos;
        inc_b = a_pos == b_pos ? b_pos : !b_pos;
        inc_ab = a_pos == b_pos;
        break;
    case CSeqDBIdSet::eOpXor:
        // Ids common to both sides are dropped whatever the signs; differing signs just turn the
        // result into an exclusion.
        result_pos = a_pos == b_pos;
        inc_a = inc_b = true;
        break;
    }
}

// Merges two sorted lists without duplicates, and its output is again sorted and unique, so
// results can be fed into further operations.
template <class T>
void CSeqDBIdSet::x_BooleanSetOperation(const std::vector<T>& a, const std::vector<T>& b,
                                        bool inc_a, bool inc_b, bool inc_ab, std::vector<T>& out)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            if (inc_a)
                out.push_back(a[i]);
            ++i;
        } else if (b[j] < a[i]) {
            if (inc_b)
                out.push_back(b[j]);
            ++j;
        } else {
            if (inc_ab)
                out.push_back(a[i]);
            ++i;
            ++j;
        }
    }
    // At least one list is used up here, so no more than one of these two inserts adds anything,
    // and the order is kept.
    if (inc_a)
        out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
    if (inc_b)
        out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
}

// A negative set without ids excludes nothing, which is the neutral start for And and the state
// that Blank reports.
CSeqDBIdSet::CSeqDBIdSet(void) : m_Positive(false), m_IdType(eGiIds), m_Ids(new CSeqDBIdSet_Vector)
{
}

CSeqDBIdSet::CSeqDBIdSet(const std::vector<int>& ids, EIdType t, bool positive)
    : m_Positive(positive), m_IdType(t), m_Ids(x_NumericVector(ids))
{
}

CSeqDBIdSet::CSeqDBIdSet(const std::vector<std::int64_t>& ids, EIdType t, bool positive)
    : m_Positive(positive), m_IdType(t), m_Ids(x_NumericVector(ids))
{
}

CSeqDBIdSet::CSeqDBIdSet(const std::vector<std::uint64_t>& ids, EIdType t, bool positive)
    : m_Positive(positive), m_IdType(t), m_Ids(x_NumericVector(ids))
{
}

CSeqDBIdSet::CSeqDBIdSet(const std::vector<std::string>& ids, EIdType t, bool positive)
    : m_Positive(positive), m_IdType(t), m_Ids(new CSeqDBIdSet_Vector)
{
    m_Ids->SetStringIds() = ids;
    x_SortAndUnique(m_Ids->SetStringIds());
}

// A positive set without ids is not blank: it admits nothing, whereas a blank one places no limit.
bool CSeqDBIdSet::Blank(void) const
{
    return !m_Positive && m_Ids->GetNumericIds().empty() && m_Ids->GetStringIds().empty();
}

// Builds the result in a fresh vector and swaps it in at the end, so the inputs stay intact during
// both merges even if other is this set's own vector.
void CSeqDBIdSet::x_Compute(EOperation op, const CSeqDBIdSet_Vector& other, bool other_positive)
{
    bool result_pos = true, inc_a = false, inc_b = false, inc_ab = false;
    x_SummarizeBooleanOp(op, m_Positive, other_positive, result_pos, inc_a, inc_b, inc_ab);
    CRef<CSeqDBIdSet_Vector> result(new CSeqDBIdSet_Vector);
    x_BooleanSetOperation(m_Ids->GetNumericIds(), other.GetNumericIds(), inc_a, inc_b, inc_ab,
                          result->SetNumericIds());
    // The string ids combine the same way: dropping them would turn a set
    // of seq-id strings into one that admits nothing.
    x_BooleanSetOperation(m_Ids->GetStringIds(), other.GetStringIds(), inc_a, inc_b, inc_ab,
                          result->SetStringIds());
    m_Ids = result;
    m_Positive = result_pos;
}

void CSeqDBIdSet::Compute(EOperation op, const CSeqDBIdSet& ids)
{
    if (ids.m_IdType != m_IdType)
        SeqDB_ThrowException(CSeqDBException::eArgErr,
                             "Set operation requested but ID types don't match.");
    // Holding a reference keeps the vector alive when ids is this same object and x_Compute
    // replaces m_Ids.
    CRef<CSeqDBIdSet_Vector> other = ids.m_Ids;
    x_Compute(op, *other, ids.m_Positive);
}

// Plain vectors carry no id type, so the ids are taken to be of this set's own; x_NumericVector
// sorts them and removes duplicates, as the merge requires.
void CSeqDBIdSet::Compute(EOperation op, const std::vector<int>& ids, bool positive)
{
    x_Compute(op, *x_NumericVector(ids), positive);
}

void CSeqDBIdSet::Compute(EOperation op, const std::vector<std::int64_t>& ids, bool positive)
{
    x_Compute(op, *x_NumericVector(ids), positive);
}

void CSeqDBIdSet::Compute(EOperation op, const std::vector<std::uint64_t>& ids, bool positive)
{
    x_Compute(op, *x_NumericVector(ids), positive);
}

// Valid for a positive set only; a negative one throws, since the ids it admits cannot be listed.
// Numbers go in as trace ids when the set has that type, and as GIs otherwise.
CRef<CSeqDBGiList> CSeqDBIdSet::GetPositiveList(void)
{
    if (!m_Positive)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Positive ID list requested but only negative exists.");
    CRef<CSeqDBGiList> list(new CSeqDBGiList);
    for (std::int64_t id : m_Ids->GetNumericIds()) {
        if (m_IdType == eTiIds)
            list->AddTi(static_cast<std::uint64_t>(id));
        else
            list->AddGi(static_cast<int>(id));
    }
    // Seq-id strings go along, so a positive set of them admits them.
    for (const std::string& si : m_Ids->GetStringIds())
        list->AddSi(si);
    return list;
}

// The mirror of GetPositiveList, throwing for a positive set. The type selects one kind of id to
// copy: GIs, trace ids or strings.
CRef<CSeqDBNegativeList> CSeqDBIdSet::GetNegativeList(void)
{
    if (m_Positive)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Negative ID list requested but only positive exists.");
    CRef<CSeqDBNegativeList> list(new CSeqDBNegativeList);
    if (m_IdType == eGiIds) {
        for (std::int64_t id : m_Ids->GetNumericIds())
            list->AppendGi(static_cast<int>(id));
    } else if (m_IdType == eTiIds) {
        for (std::int64_t id : m_Ids->GetNumericIds())
            list->AppendTi(static_cast<std::uint64_t>(id));
    } else {
        for (const std::string& si : m_Ids->GetStringIds())
            list->AppendSi(si);
    }
    return list;
}

// ---- identifier list files ------------------------------------------------

namespace {

// Assembles four bytes with the most significant first, whatever the machine's byte order or the
// pointer's alignment. The unsigned view prevents bytes from 0x80 up from being sign-extended into
// the others.
std::uint32_t s_ListWord(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8)
           | std::uint32_t(u[3]);
}

// Binary or text, by the first bytes; for a binary list also whether its
// ids are 8 bytes wide and whether it is a TI list.
bool s_SeqDB_IsBinaryNumericList(const char* fbeginp, const char* fendp, bool& has_long_ids,
                                 bool* has_tis = nullptr)
{
    has_long_ids = false;
    if (has_tis)
        *has_tis = false;
    // Also reached with two null pointers, which is what CListFileMap gives for a file it did not
    // map.
    if (fbeginp == fendp)
        SeqDB_ThrowException(CSeqDBException::eFileErr, "Specified file is empty.");
    const unsigned char first = static_cast<unsigned char>(*fbeginp);
    // A text list must begin with a digit or '#'; one that starts with a blank line is neither
    // text nor binary here and is refused below.
    if (std::isdigit(first) || first == '#')
        return false;
    if (fendp - fbeginp >= 8 && first == 0xFF) {
        // The fourth byte gives the variant: 0xFC is 8-byte trace ids, 0xFD 4-byte trace ids, and
        // 0xFE 8-byte ids that are not trace ids. Other values are left to the readers, which
        // compare the whole first word.
        const unsigned char marker = static_cast<unsigned char>(fbeginp[3]);
        has_long_ids = marker == 0xFC || marker == 0xFE;
        if (has_tis)
            *has_tis = marker == 0xFC || marker == 0xFD;
        return true;
    }
    SeqDB_ThrowException(CSeqDBException::eFileErr, "Specified file is not a valid GI/TI list.");
}

// The text form of a GI or TI list.  A number too large for the id is
// refused rather than wrapped into another id.
template <class TEntry, class TNumber>
void s_ReadTextNumbers(const char* fbeginp, const char* fendp, std::vector<TEntry>& entries,
                       const char* kind, TNumber max_id)
{
    // A guess of about seven bytes per line; a wrong one costs only memory or a reallocation.
    entries.reserve(entries.size() + static_cast<size_t>((fendp - fbeginp) / 7));
    std::uint64_t number = 0;
    for (const char* p = fbeginp; p < fendp; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isdigit(c)) {
            number = number * 10 + (c - '0');
            // Tested after each digit. For GIs, 2147483648 is refused at its last digit, as
            // 214748364 * 10 + 8 is above 2147483647.
            if (number > static_cast<std::uint64_t>(max_id))
                SeqDB_ThrowException(CSeqDBException::eFileErr,
                                     std::string("Number out of range in text ") + kind
                                         + " list at location " + std::to_string(p - fbeginp)
                                         + ".");
            continue;
        }
        // Line ends and '#' end a number; any other byte, a space included, is an error reported
        // with its position.
        if (c != '\n' && c != '\r' && c != '#')
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 std::string("Invalid byte in text ") + kind + " list ["
                                     + std::to_string(int(c)) + " at location "
                                     + std::to_string(p - fbeginp) + "].");
        // Zero doubles as the sign that no digits were read, so blank lines add nothing, and
        // neither does an id of 0.
        if (number)
            entries.push_back(TEntry(static_cast<TNumber>(number)));
        number = 0;
    }
    // Covers a last line without a line end.
    if (number)
        entries.push_back(TEntry(static_cast<TNumber>(number)));
}

// Tokens of a seq-id or mixed list, each passed to `add`.
template <class TAdd>
void s_ReadTokens(const char* fbeginp, const char* fendp, TAdd add)
{
    const char* p = fbeginp;
    while (p < fendp) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>') {
            ++p;
            continue;
        }
        if (c == '#') {
            while (p < fendp && *p != '\n')
                ++p;
            continue;
        }
        const char* start = p;
        while (p < fendp && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            ++p;
        add(std::string(start, p));
    }
}

void s_InvalidSeqid(const std::string& token)
{
    std::cerr << "WARNING:  " << token << " is not a valid seqid string." << std::endl;
}

// The bytes of a whole file, mapped for the call.
class CListFileMap
{
public:
    explicit CListFileMap(const std::string& fname)
    {
        const std::string path = SeqDB_MakeOSPath(fname);
        // A missing or empty file is not mapped, and Begin and End then both return null, so
        // readers see an empty range. The pointers are good only while this object exists.
        if (CFile(path).GetLength() > 0)
            m_File.reset(new CMemoryFile(path));
    }
    const char* Begin(void) const
    {
        return m_File ? static_cast<const char*>(m_File->GetPtr()) : nullptr;
    }
    const char* End(void) const
    {
        return m_File ? Begin() + m_File->GetSize() : nullptr;
    }

private:
    std::unique_ptr<CMemoryFile> m_File;
};

// The GI count of a binary GI list, checked against its length.
std::uint32_t s_BinaryGiCount(const char* fbeginp, const char* fendp)
{
    const std::int64_t length = fendp - fbeginp;
    // The length test comes first so that short or null input is not read. The count must match
    // the size: 20 bytes are 5 words, less the marker and the count itself, which leaves 3 ids.
    if (length < 8 || s_ListWord(fbeginp) != 0xFFFFFFFFu
        || std::int64_t(s_ListWord(fbeginp + 4)) != length / 4 - 2)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Specified file is not a valid binary GI file.");
    return s_ListWord(fbeginp + 4);
}

}  // namespace

// Reads either form. The text form appends to gis and does not write in_order, so the caller
// should initialise the flag; the binary form replaces gis and reports whether its ids never
// decrease.
void SeqDB_ReadMemoryGiList(const char* fbeginp, const char* fendp,
                            std::vector<CSeqDBGiList::SGiOid>& gis, bool* in_order)
{
    bool long_ids = false;
    if (!s_SeqDB_IsBinaryNumericList(fbeginp, fendp, long_ids)) {
        s_ReadTextNumbers(fbeginp, fendp, gis, "GI", std::numeric_limits<int>::max());
        return;
    }
    gis.clear();
    // Stricter than the first check: the marker must be the one for 4-byte GIs, so the trace id
    // and 8-byte variants are refused here.
    const std::uint32_t n = s_BinaryGiCount(fbeginp, fendp);
    gis.reserve(n);
    bool sorted = true;
    int prev = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const int gi = static_cast<int>(s_ListWord(fbeginp + 8 + 4 * std::int64_t(i)));
        gis.push_back(CSeqDBGiList::SGiOid(gi));
        if (gi < prev)
            sorted = false;
        prev = gi;
    }
    if (in_order)
        *in_order = sorted;
}

// Works like SeqDB_ReadMemoryGiList, with two binary layouts of 4-byte or 8-byte ids chosen by the
// marker.
void SeqDB_ReadMemoryTiList(const char* fbeginp, const char* fendp,
                            std::vector<CSeqDBGiList::STiOid>& tis, bool* in_order)
{
    bool long_ids = false;
    if (!s_SeqDB_IsBinaryNumericList(fbeginp, fendp, long_ids)) {
        s_ReadTextNumbers(fbeginp, fendp, tis, "TI", std::numeric_limits<std::int64_t>::max());
        return;
    }
    tis.clear();
    const std::int64_t length = fendp - fbeginp;
    // Reading the first two words before the length test is fine, because a range counts as binary
    // only from 8 bytes up.
    const std::uint32_t marker = s_ListWord(fbeginp);
    const std::int64_t words = (length - 8) / 4;
    const std::int64_t n = s_ListWord(fbeginp + 4);
    // The stored count must match the size: 24 bytes hold 4 words after the header, which is 2 ids
    // of 8 bytes or 4 ids of 4 bytes. An odd number of words cannot be an 8-byte list.
    const bool valid = length >= 8 && (long_ids ? marker == 0xFFFFFFFCu : marker == 0xFFFFFFFDu)
                       && (long_ids ? words % 2 == 0 && n == words / 2 : n == words);
    if (!valid)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Specified file is not a valid binary GI or TI file.");
    tis.reserve(static_cast<size_t>(n));
    bool sorted = true;
    std::int64_t prev = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        std::int64_t ti = 0;
        if (long_ids) {
            const char* p = fbeginp + 8 + 8 * i;
            // The high word comes first and is widened before the shift; a 32-bit value could not
            // be shifted by 32.
            ti = static_cast<std::int64_t>((std::uint64_t(s_ListWord(p)) << 32) | s_ListWord(p + 4));
        } else {
            ti = static_cast<std::int32_t>(s_ListWord(fbeginp + 8 + 4 * i));
        }
        tis.push_back(CSeqDBGiList::STiOid(static_cast<std::uint64_t>(ti)));
        if (ti < prev)
            sorted = false;
        prev = ti;
    }
    if (in_order)
        *in_order = sorted;
}

// Appends the key of each token. Tokens that reduce to a number, such as "gi|5", give an empty
// string and are skipped with a warning instead of failing the whole list.
void SeqDB_ReadMemorySiList(const char* fbeginp, const char* fendp,
                            std::vector<CSeqDBGiList::SSiOid>& sis, bool* in_order)
{
    sis.reserve(sis.size() + static_cast<size_t>((fendp - fbeginp) / 7));
    s_ReadTokens(fbeginp, fendp, [&](const std::string& token) {
        std::string str = SeqDB_SimplifyAccession(token);
        if (str.empty())
            s_InvalidSeqid(token);
        else
            sis.push_back(CSeqDBGiList::SSiOid(NStr::ToLower(str)));
    });
    // The order of the tokens is not checked, so the list is reported as unsorted and will be put
    // in order before lookup.
    if (in_order)
        *in_order = false;
}

// Sorts each token into one of the three vectors by the kind that SeqDB_SimplifyAccession returns,
// appending to what they hold.
void SeqDB_ReadMemoryMixList(const char* fbeginp, const char* fendp,
                             std::vector<CSeqDBGiList::SGiOid>& gis,
                             std::vector<CSeqDBGiList::STiOid>& tis,
                             std::vector<CSeqDBGiList::SSiOid>& sis, bool* in_order)
{
    sis.reserve(sis.size() + static_cast<size_t>((fendp - fbeginp) / 7));
    s_ReadTokens(fbeginp, fendp, [&](const std::string& token) {
        std::int64_t number = 0;
        std::string str;
        bool simplified = false;
        switch (SeqDB_SimplifyAccession(token, number, str, simplified)) {
        case eStringId:
            sis.push_back(CSeqDBGiList::SSiOid(NStr::ToLower(str)));
            break;
        case eTiId:
            tis.push_back(CSeqDBGiList::STiOid(static_cast<std::uint64_t>(number)));
            break;
        case eGiId:
            gis.push_back(CSeqDBGiList::SGiOid(static_cast<int>(number)));
            break;
        // Ordinal and PIG ids have no vector here, so they are skipped with a warning.
        default:
            s_InvalidSeqid(token);
        }
    });
    if (in_order)
        *in_order = false;
}

void SeqDB_ReadGiList(const std::string& fname, std::vector<CSeqDBGiList::SGiOid>& gis,
                      bool* in_order)
{
    CListFileMap file(fname);
    SeqDB_ReadMemoryGiList(file.Begin(), file.End(), gis, in_order);
}

// Reads into a temporary list and appends just the GIs, so what gis already holds is kept for both
// file forms.
void SeqDB_ReadGiList(const std::string& fname, std::vector<int>& gis, bool* in_order)
{
    std::vector<CSeqDBGiList::SGiOid> pairs;
    SeqDB_ReadGiList(fname, pairs, in_order);
    gis.reserve(gis.size() + pairs.size());
    for (const CSeqDBGiList::SGiOid& p : pairs)
        gis.push_back(p.gi);
}

void SeqDB_ReadTiList(const std::string& fname, std::vector<CSeqDBGiList::STiOid>& tis,
                      bool* in_order)
{
    CListFileMap file(fname);
    SeqDB_ReadMemoryTiList(file.Begin(), file.End(), tis, in_order);
}

void SeqDB_ReadSiList(const std::string& fname, std::vector<CSeqDBGiList::SSiOid>& sis,
                      bool* in_order)
{
    CListFileMap file(fname);
    SeqDB_ReadMemorySiList(file.Begin(), file.End(), sis, in_order);
}

void SeqDB_ReadMixList(const std::string& fname, std::vector<CSeqDBGiList::SGiOid>& gis,
                       std::vector<CSeqDBGiList::STiOid>& tis,
                       std::vector<CSeqDBGiList::SSiOid>& sis, bool* in_order)
{
    CListFileMap file(fname);
    SeqDB_ReadMemoryMixList(file.Begin(), file.End(), gis, tis, sis, in_order);
}

// Accepts the binary form alone; a text list throws. An absent or empty file also fails, at the
// length test in s_BinaryGiCount.
void SeqDB_ReadBinaryGiList(const std::string& fname, std::vector<int>& gis)
{
    CListFileMap file(fname);
    gis.clear();
    const std::uint32_t n = s_BinaryGiCount(file.Begin(), file.End());
    gis.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        gis.push_back(static_cast<int>(s_ListWord(file.Begin() + 8 + 4 * std::int64_t(i))));
}

// Only tells binary from text; which kind of id the list holds is not asked for. An empty file or
// an unknown first byte throws instead of returning false.
bool SeqDB_IsBinaryGiList(const std::string& fname)
{
    CListFileMap file(fname);
    bool long_ids = false;
    return s_SeqDB_IsBinaryNumericList(file.Begin(), file.End(), long_ids);
}

bool SeqDB_IsBinaryTiList(const std::string& fname)
{
    CListFileMap file(fname);
    bool long_ids = false, has_tis = false;
    return s_SeqDB_IsBinaryNumericList(file.Begin(), file.End(), long_ids, &has_tis) && has_tis;
}

CSeqDBFileGiList::CSeqDBFileGiList(const std::string& fname, EIdType id_type)
{
    // Starts as false because the text readers for numbers leave it unwritten; such a list then
    // counts as unsorted.
    bool in_order = false;
    switch (id_type) {
    case eGiIds:
        SeqDB_ReadGiList(fname, m_GisOids, &in_order);
        break;
    case eTiIds:
        SeqDB_ReadTiList(fname, m_TisOids, &in_order);
        break;
    case eSeqIdStrings:
        SeqDB_ReadSiList(fname, m_SisOids, &in_order);
        break;
    case eMixedIds:
        SeqDB_ReadMixList(fname, m_GisOids, m_TisOids, m_SisOids, &in_order);
        break;
    }
    // With eIdOrder the first lookup skips sorting, so the flag has to be true only for a list
    // that really is in order; eNoOrder makes InsureOrder check and sort.
    m_CurrentOrder = in_order ? eIdOrder : eNoOrder;
}

// Gathers several files into one list, which works because the seq-id and mixed readers append.
// Binary GI and trace id readers clear their vector first, so each file would replace the one
// before; those types are refused.
CSeqDBFileGiList::CSeqDBFileGiList(const std::vector<std::string>& fnames, EIdType id_type)
{
    if (id_type == eGiIds || id_type == eTiIds)
        SeqDB_ThrowException(CSeqDBException::eArgErr, "Only multiple seqid list is supported.");
    for (const std::string& fname : fnames) {
        if (id_type == eSeqIdStrings)
            SeqDB_ReadSiList(fname, m_SisOids);
        else if (id_type == eMixedIds)
            SeqDB_ReadMixList(fname, m_GisOids, m_TisOids, m_SisOids);
    }
}

}  // namespace vorn
