// Alias files and alias-set files, the alias tree and the values walked
// over it.

#include "seqdbalias.hpp"

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorn {

// Turns a list of database names into a tree of alias nodes with volumes as leaves, then answers
// questions about titles, counts, lengths and filters by walking that tree. Alias text comes
// either from a section of a shared alias-set file or from a file of its own, and is kept per node
// as key and value pairs. The tree is built completely in the constructor of the top node; volume
// data comes in later, through the volume set handed to each walk. A value stated in a node
// normally stands for everything below it, so a walk goes deeper only where nothing is stated.
// CSeqDBAliasFile owns the top node and the alias-set cache, and keeps results once computed.
// Masks have to be computed on the nodes before a filter tree is built from them.
const char* const kSeqDBGroupAliasFileName = "index.alx";

namespace {

const char kAliasFileKeyword[] = "ALIAS_FILE";
// The terminating zero of the array is not part of the keyword, hence the minus one.
const size_t kAliasFileKeywordLen = sizeof(kAliasFileKeyword) - 1;

bool s_IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool s_IsEol(char c)
{
    return c == '\n' || c == '\r';
}

// Key and value of one alias-file line; the key is empty for a comment or
// a line that starts with a tab.
void s_SplitAliasLine(const char* bp, const char* ep, std::string& name, std::string& value)
{
    name.clear();
    value.clear();
    if (bp == ep || *bp == '#')
        return;
    const char* sp = bp;
    while (sp != ep && !s_IsBlank(*sp))
        ++sp;
    name.assign(bp, sp);
    if (sp == ep)
        return;
    const char* vb = sp;
    while (vb != ep && s_IsBlank(*vb))
        ++vb;
    const char* ve = ep;
    while (ve != vb && s_IsBlank(ve[-1]))
        --ve;
    value.assign(vb, ve);
    // Tabs inside the value become spaces, so later code that looks for separate words has to test
    // for a space only.
    std::replace(value.begin(), value.end(), '\t', ' ');
}

std::string s_FileName(const std::string& path)
{
    return SeqDB_RemoveDirName(CSeqDB_Substring(path)).GetString();
}

bool s_HasDirName(const std::string& path)
{
    return path.find(CDirEntry::GetPathSeparator()) != std::string::npos;
}

}  // namespace

// ---- alias-set files -------------------------------------------------

void CSeqDBAliasSets::x_DbToIndexName(const CSeqDB_Path& dbpath, CSeqDB_Path& index_path,
                                      CSeqDB_FileName& alias_fname)
{
    std::string path;
    const std::string set_name(kSeqDBGroupAliasFileName);
    SeqDB_CombinePath(dbpath.FindDirName(), CSeqDB_Substring(set_name), nullptr, path);
    index_path = CSeqDB_Path(path);
    alias_fname.Assign(dbpath.FindFileName());
}

// Cuts one alias-set file into sections and stores each under the alias file name in its title
// line. Positions of title lines are collected first, since a section ends only where the next
// title begins.
void CSeqDBAliasSets::x_ReadAliasSetFile(const CSeqDB_Path& aset_path, CSeqDBLockHold& locked)
{
    const std::string& path = aset_path.GetPathStr();
    CSeqDBFileMemMap lease(m_Atlas);
    lease.Init(path);
    std::int64_t length = 0;
    m_Atlas.GetFileSize(path, length, locked);
    const char* bp = lease.GetFileDataPtr(path, 0);
    const char* ep = bp + length;

    // Holds two pointers per title line, its start and its end, and finally the end of the data.
    // Section k/2 is thus the text from marks[k + 1] to marks[k + 2], and the closing entry serves
    // the last section.
    std::vector<const char*> marks;
    // The strict bound keeps the comparison inside the mapped data and wants at least one byte
    // after the keyword.
    for (std::int64_t i = 0; i + std::int64_t(kAliasFileKeywordLen) < length; ++i) {
        const char* p = bp + i;
        if (memcmp(p, kAliasFileKeyword, kAliasFileKeywordLen) != 0)
            continue;
        // The keyword counts only as the first word of a line: step back over blanks and require
        // the start of the data or a line end there. The same word inside a title text is passed
        // over.
        const char* q = p;
        while (q != bp && s_IsBlank(q[-1]))
            --q;
        if (q != bp && !s_IsEol(q[-1]))
            continue;
        const char* eol = p + kAliasFileKeywordLen;
        while (eol != ep && !s_IsEol(*eol))
            ++eol;
        marks.push_back(p);
        marks.push_back(eol);
        // The loop's own increment then lands on the line end, so the rest of the title line is
        // not searched again.
        i = eol - bp - 1;
    }
    if (marks.empty())
        return;
    marks.push_back(ep);

    std::map<std::string, std::string>& files = m_SetFiles[path];
    std::string name, value;
    // For "ALIAS_FILE nr.pal\nTITLE x\nALIAS_FILE nt.pal\nTITLE y" the marks are five, and the
    // loop runs for k = 0 and k = 2, storing "\nTITLE x\n" under "nr.pal" and "\nTITLE y" under
    // "nt.pal". The leading line end does no harm, as x_ReadValues skips it.
    for (size_t k = 0; k + 2 < marks.size(); k += 2) {
        s_SplitAliasLine(marks[k], marks[k + 1], name, value);
        // A longer word that merely begins with the keyword gets this far, and is refused here
        // together with a title line that names no file.
        if (name != kAliasFileKeyword || value.empty())
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "Alias set file: syntax error near offset "
                                     + std::to_string(marks[k] - bp) + ".");
        // The text is copied, so it outlives the mapping, which ends with this function. A section
        // title that comes twice keeps the later text.
        files[value].assign(marks[k + 1], marks[k + 2]);
    }
}

// Looks up the section for an alias path, loading the set file of that directory on first use.
// False means that the set file or the section is absent, or that the section is empty;
// x_ReadAliasFile then turns to the plain file.
bool CSeqDBAliasSets::ReadAliasFile(const CSeqDB_Path& dbpath, const char** bp,
                                    const char** ep, CSeqDBLockHold& locked)
{
    CSeqDB_Path index_path;
    CSeqDB_FileName alias_fname;
    x_DbToIndexName(dbpath, index_path, alias_fname);
    auto set = m_SetFiles.find(index_path.GetPathStr());
    if (set == m_SetFiles.end()) {
        // The absence of a set file is not recorded in m_SetFiles, so this question is put to the
        // atlas again on the next call.
        if (!m_Atlas.DoesFileExist(index_path.GetPathStr(), locked))
            return false;
        x_ReadAliasSetFile(index_path, locked);
        // Read once, also when it holds no section.
        set = m_SetFiles.emplace(index_path.GetPathStr(),
                                 std::map<std::string, std::string>()).first;
    }
    auto file = set->second.find(alias_fname.GetFileNameStr());
    if (file == set->second.end() || file->second.empty())
        return false;
    // The pointers lead into the string held in m_SetFiles, not into a copy, and stay good as long
    // as that entry is unchanged. Callers that only ask whether the section exists pass null for
    // both.
    if (bp && ep) {
        *bp = file->second.data();
        *ep = file->second.data() + file->second.size();
    }
    return true;
}

// Searches for the set file that would hold this alias, then checks that it really has such a
// section. The resolved path is the alias name in the directory where the set file was found,
// although no file of that name need exist there.
bool CSeqDBAliasSets::FindAliasPath(const CSeqDB_Path& dbpath, CSeqDB_Path* resolved,
                                    CSeqDBLockHold& locked)
{
    CSeqDB_Path index_path;
    CSeqDB_FileName alias_fname;
    x_DbToIndexName(dbpath, index_path, alias_fname);
    std::string found_set;
    // The set file's full name is given and matched exactly, so the sequence type has no part in
    // this search and '-' stands in its place.
    if (!x_FindTovinDBPath(index_path.GetPathStr(), '-', true, found_set, locked))
        return false;
    std::string joined;
    SeqDB_CombinePath(SeqDB_RemoveFileName(CSeqDB_Substring(found_set)),
                      alias_fname.GetFileNameSub(), nullptr, joined);
    const CSeqDB_Path candidate(joined);
    const bool found = ReadAliasFile(candidate, nullptr, nullptr, locked);
    if (found && resolved)
        *resolved = candidate;
    return found;
}

bool CSeqDBAliasSets::x_FindTovinDBPath(const std::string& dbname, char dbtype, bool exact,
                                        std::string& resolved, CSeqDBLockHold& locked)
{
    // Remembers the outcome of each search, a failed one too, as an empty string. Names repeated
    // across alias files thus cost one search.
    auto it = m_PathLookup.find(dbname);
    if (it == m_PathLookup.end()) {
        const std::string path =
            SeqDB_FindTovinDBPath(dbname, dbtype, nullptr, exact, m_Atlas, locked);
        it = m_PathLookup.emplace(dbname, path).first;
    }
    resolved = it->second;
    return !resolved.empty();
}

// ---- parsing -----------------------------------------------------------

void CSeqDBAliasNode::x_ReadAliasFile(CSeqDBFileMemMap& lease, const CSeqDB_Path& fname,
                                      const char** bp, const char** ep,
                                      CSeqDBLockHold& locked)
{
    if (m_AliasSets.ReadAliasFile(fname, bp, ep, locked))
        return;
    lease.Init(fname.GetPathStr());
    std::int64_t length = 0;
    m_Atlas.Lock(locked);
    m_Atlas.GetFileSizeL(fname.GetPathStr(), length);
    *bp = lease.GetFileDataPtr(fname.GetPathStr(), 0);
    *ep = *bp + length;
}

void CSeqDBAliasNode::x_ReadLine(const char* bp, const char* ep, std::string& name,
                                 std::string& value)
{
    s_SplitAliasLine(bp, ep, name, value);
    // A key that occurs again replaces the earlier value. Comment lines have an empty key and are
    // dropped.
    if (!name.empty())
        m_Values[name] = value;
}

// Reads every line of the alias text into m_Values. The lease is declared here so that the mapped
// text stays in place until the last line is copied.
void CSeqDBAliasNode::x_ReadValues(const CSeqDB_Path& fn, CSeqDBLockHold& locked)
{
    CSeqDBFileMemMap lease(m_Atlas);
    const char* bp = nullptr;
    const char* ep = nullptr;
    x_ReadAliasFile(lease, fn, &bp, &ep, locked);
    std::string name, value;
    const char* p = bp;
    while (p < ep) {
        // Only spaces are skipped, not tabs: a line that starts with a tab must reach the splitter
        // as it is, to be ignored there.
        while (p < ep && *p == ' ')
            ++p;
        if (p == ep)
            break;
        if (s_IsEol(*p)) {
            ++p;
            continue;
        }
        const char* eol = p;
        while (eol < ep && !s_IsEol(*eol))
            ++eol;
        x_ReadLine(p, eol, name, value);
        // Steps over one line-end character, unless the text ended without one. With "\r\n" the
        // second character is then skipped as an empty line.
        p = eol + (eol < ep ? 1 : 0);
    }
}

void CSeqDBAliasNode::x_Tokenize(const std::string& dbnames)
{
    std::vector<CSeqDB_Substring> names;
    SeqDB_SplitQuoted(dbnames, names, false);
    m_DBList.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        names[i].GetString(m_DBList[i]);
        SeqDB_ConvertOSPath(m_DBList[i]);
    }
    // One flag per name, in step with m_DBList. x_ResolveNames sets it for names of the caller
    // that carry a directory.
    m_SkipLocal.assign(m_DBList.size(), false);
}

// ---- the tree ------------------------------------------------------------

CSeqDBAliasNode::CSeqDBAliasNode(CSeqDBAtlas& atlas, const std::string& name_list,
                                 char prot_nucl, CSeqDBAliasSets& alias_sets,
                                 bool expand_links)
    : m_Atlas(atlas), m_DBPath("."), m_ThisName("-"), m_HasGiMask(true),
      m_AliasSets(alias_sets), m_ExpandLinks(expand_links)
{
    // The top node has no file: its name "-" marks it throughout, and the caller's list is stored
    // as if it were the DBLIST of an alias file.
    CSeqDBLockHold locked(atlas);
    m_Values["DBLIST"] = name_list;
    x_Tokenize(name_list);
    // A mask list is offered only for a single database, so several names rule it out before the
    // tree is built.
    if (m_DBList.size() != 1)
        m_HasGiMask = false;
    // Names have to be resolved before the expansion, because it joins them with the m_DBPath that
    // is set there.
    x_ResolveNames(prot_nucl, locked);
    CSeqDBAliasStack recurse;
    x_ExpandAliases(CSeqDB_BasePath("-"), prot_nucl, recurse, locked);
    // Decided after the expansion, since it takes the values of the child. Exactly one child must
    // exist, and GetMaskList depends on that when it takes m_SubNodes[0].
    if (m_HasGiMask)
        m_HasGiMask = m_SubNodes.size() == 1 && m_SubNodes[0]->m_Values.count("MASKLIST") != 0;
}

CSeqDBAliasNode::CSeqDBAliasNode(CSeqDBAtlas& atlas, const CSeqDB_DirName& dbpath,
                                 const CSeqDB_BaseName& dbname, char prot_nucl,
                                 CSeqDBAliasStack& recurse, CSeqDBLockHold& locked,
                                 CSeqDBAliasSets& alias_sets, bool expand_links)
    : m_Atlas(atlas), m_DBPath(dbpath.GetDirNameStr()), m_HasGiMask(false),
      m_AliasSets(alias_sets), m_ExpandLinks(expand_links)
{
    std::string base;
    SeqDB_CombinePath(dbpath.GetDirNameSub(), dbname.GetBaseNameSub(), nullptr, base);
    const CSeqDB_Path this_path(CSeqDB_BasePath(base), prot_nucl, 'a', 'l');
    m_ThisName = this_path.GetPathStr();
    // The file is put on the stack before its names are expanded, so that a descendant listing it
    // again is recognised as recursion. It is taken off once the subtree is complete, which lets
    // other branches list the same file.
    recurse.Push(this_path);
    x_ReadValues(this_path, locked);
    // Without a DBLIST line this creates an empty value, and an empty name list is refused in
    // x_ExpandAliases.
    x_Tokenize(m_Values["DBLIST"]);
    CSeqDB_BasePath this_base;
    this_base.Assign(this_path.FindBasePath());
    x_ExpandAliases(this_base, prot_nucl, recurse, locked);
    recurse.Pop();
}

// Follows links in the directory part only; the file name stays as given even if that entry is
// itself a link.
static std::string s_NormalizedVolume(const std::string& vol)
{
    const std::string dir = SeqDB_RemoveFileName(CSeqDB_Substring(vol)).GetString();
    return CDirEntry::NormalizePath(dir, eLinks_Follow) + CDirEntry::GetPathSeparator()
           + s_FileName(vol);
}

// Replaces each name the caller gave by the path where an alias or volume of that name was found,
// then moves the common directory of all names into m_DBPath. Used for the top node only; names in
// alias files are taken relative to their file.
void CSeqDBAliasNode::x_ResolveNames(char prot_nucl, CSeqDBLockHold& locked)
{
    m_DBPath = ".";
    for (size_t i = 0; i < m_DBList.size(); ++i) {
        std::string& name = m_DBList[i];
        // Has to be noted before the name is replaced below, since a resolved name usually has a
        // directory even where the caller gave none.
        if (s_HasDirName(name))
            m_SkipLocal[i] = true;
        const CSeqDB_Path alias(name + "." + prot_nucl + "al");
        CSeqDB_Path resolved_alias;
        std::string resolved;
        // Set files are tried first. The alias path found there loses its extension, so both
        // branches leave a base name in resolved.
        if (m_AliasSets.FindAliasPath(alias, &resolved_alias, locked)) {
            resolved = SeqDB_RemoveExtn(resolved_alias.GetPathSub()).GetString();
        } else if (!m_AliasSets.x_FindTovinDBPath(name, prot_nucl, false, resolved, locked)) {
            if (prot_nucl != 'p' && prot_nucl != 'n')
                SeqDB_ThrowException(CSeqDBException::eFileErr,
                                     "SeqDB: Internal error: bad sequence type for database ["
                                         + name + "]");
            std::string search_path;
            // The search is repeated merely to learn which directories were looked through, for
            // the message.
            SeqDB_FindTovinDBPath(name, prot_nucl, &search_path, false, m_Atlas, locked);
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 std::string("No alias or index file found for ")
                                     + (prot_nucl == 'p' ? "protein" : "nucleotide")
                                     + " database [" + name + "] in search path ["
                                     + search_path + "]");
        }
        name = m_ExpandLinks ? s_NormalizedVolume(resolved) : resolved;
    }

    // Factor out the directory the names share.
    if (m_DBList.empty() || m_DBList[0].empty())
        return;
    const std::string& first = m_DBList[0];
    // One less than the length, so that at least one character of each name remains after the
    // common part is cut off.
    size_t n = first.size() - 1;
    if (m_DBList.size() > 1) {
        for (const std::string& s : m_DBList)
            n = std::min(n, s.empty() ? 0 : s.size() - 1);
        // Shrinks n until the first n characters agree with every other name.
        for (size_t i = 1; i < m_DBList.size() && n > 0; ++i)
            while (n > 0 && first.compare(0, n, m_DBList[i], 0, n) != 0)
                --n;
    }
    const char sep = CDirEntry::GetPathSeparator();
    // Goes back to just after a separator, because names may share letters as well as directories.
    // For "/db/a/nr" and "/db/a/nt" n falls from 7 to 6, giving the path "/db/a/" and the names
    // "nr" and "nt".
    while (n > 0 && first[n - 1] != sep)
        --n;
    // A shared root directory alone is not factored out; the names then stay whole and m_DBPath
    // stays ".".
    if (n < 2)
        return;
    m_DBPath = first.substr(0, n);
    for (std::string& s : m_DBList)
        s = s.size() > n ? s.substr(n) : std::string();
}

void CSeqDBAliasNode::x_AddVolume(const std::string& vol)
{
    const CSeqDB_BasePath path(m_ExpandLinks ? s_NormalizedVolume(vol) : vol);
    // A volume listed twice in one node is kept once, in the place of its first listing.
    if (std::find(m_VolNames.begin(), m_VolNames.end(), path) == m_VolNames.end())
        m_VolNames.push_back(path);
}

// Turns each name into a child node or a volume. The tests run in a fixed order: the node's own
// name, an alias beside it, for the caller's bare names a volume in the current directory, a
// volume beside it, and last a search by name.
void CSeqDBAliasNode::x_ExpandAliases(const CSeqDB_BasePath& this_name, char prot_nucl,
                                      CSeqDBAliasStack& recurse, CSeqDBLockHold& locked)
{
    const bool top = m_ThisName == "-";
    if (m_DBList.empty())
        SeqDB_ThrowException(CSeqDBException::eArgErr,
                             std::string("No database names were ")
                                 + (top ? "passed to CSeqDB::CSeqDB()."
                                        : "found in alias file [" + this_name.GetBasePathStr()
                                              + "]."));
    const std::string alias_ext = std::string(".") + prot_nucl + "al";
    const std::string index_ext = std::string(".") + prot_nucl + "in";
    const std::string this_file = s_FileName(this_name.GetBasePathStr());

    for (size_t i = 0; i < m_DBList.size(); ++i) {
        const std::string& name = m_DBList[i];
        // An alias file may list its own name to mean the volume beside it: "nr" in nr.pal stands
        // for the volume nr. This test must come before the recursion check, which would otherwise
        // find nr.pal on the stack and throw.
        if (!s_HasDirName(name) && name == this_file) {
            x_AddVolume(this_name.GetBasePathStr());
            continue;
        }
        std::string base;
        SeqDB_CombinePath(CSeqDB_Substring(m_DBPath), CSeqDB_Substring(name), nullptr, base);
        const CSeqDB_Path alias(base + alias_ext);
        // Only files still being expanded are on the stack, so this catches true cycles and not a
        // file that is listed in two branches.
        if (recurse.Exists(alias))
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "Illegal configuration: DB alias files are mutually recursive.");
        std::int64_t length = 0;
        m_Atlas.Lock(locked);
        // An alias wins over a volume of the same name, whether it is a section of a set file or a
        // file of its own.
        if (m_AliasSets.FindAliasPath(alias, nullptr, locked)
            || m_Atlas.GetFileSizeL(alias.GetPathStr(), length)) {
            CSeqDB_BasePath sub(base);
            x_AppendSubNode(sub, prot_nucl, recurse, locked);
            continue;
        }
        // The caller's bare names may come from the current directory.  A
        // name listed in an alias file is the one beside that file: a
        // stray volume of the same name in the working directory must not
        // replace it.
        if (top && !m_SkipLocal[i]) {
            std::string local;
            const std::string cwd = CDir::GetCwd();
            const std::string file = s_FileName(name);
            SeqDB_CombinePath(CSeqDB_Substring(cwd), CSeqDB_Substring(file), nullptr, local);
            // Tests for the index file, ".pin" or ".nin", as the sign that a volume exists.
            if (m_Atlas.GetFileSizeL(local + index_ext, length)) {
                x_AddVolume(local);
                continue;
            }
        }
        if (m_Atlas.GetFileSizeL(base + index_ext, length)) {
            x_AddVolume(base);
            continue;
        }
        std::string found;
        // The last resort uses the name as listed, without m_DBPath. Its result is a base name, so
        // the type of file found has to be tested again below.
        if (!m_AliasSets.x_FindTovinDBPath(name, prot_nucl, false, found, locked))
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "Could not find volume or alias file (" + name
                                     + ") referenced in alias file ("
                                     + this_name.GetBasePathStr() + ").");
        m_Atlas.Lock(locked);
        if (m_Atlas.GetFileSizeL(found + alias_ext, length)) {
            CSeqDB_BasePath sub(found);
            x_AppendSubNode(sub, prot_nucl, recurse, locked);
        } else if (m_Atlas.GetFileSizeL(found + index_ext, length)) {
            x_AddVolume(found);
        }
    }
}

// Counts nodes as a walk would meet them, not as objects in memory. If A lists B twice and B lists
// C twice, there are two node objects below A but six visits, and such doubling grows
// exponentially with depth.
void CSeqDBAliasStack::AddTreeNodes(std::size_t n)
{
    // Clamping n keeps the sum from wrapping around for a huge subtree, while a value of kMaxNodes
    // + 1 is still enough to trip the test.
    m_TreeNodes += std::min(n, kMaxNodes + 1);
    if (m_TreeNodes > kMaxNodes)
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Illegal configuration: DB alias files form a tree of more than "
                                 + std::to_string(kMaxNodes)
                                 + " nodes (an alias file counts each time it is listed).");
}

void CSeqDBAliasNode::x_AppendSubNode(CSeqDB_BasePath& node_path, char prot_nucl,
                                      CSeqDBAliasStack& recurse, CSeqDBLockHold& locked)
{
    // A file listed again (by this node or another) is the same subtree,
    // complete and free of recursion since its first expansion: share it.
    const std::string key = CSeqDB_Path(node_path, prot_nucl, 'a', 'l').GetPathStr();
    // Set by FindNode to the size stored when the subtree was first built, which is then charged
    // again in full without reading any file.
    std::size_t subtree = 0;
    if (CSeqDBAliasNode* known = recurse.FindNode(key, subtree)) {
        recurse.AddTreeNodes(subtree);
        m_SubNodes.push_back(CRef<CSeqDBAliasNode>(known));
        return;
    }
    // The difference taken at the end covers the new node and all that its constructor added. A
    // file with two leaf aliases is remembered with the size 3.
    const std::size_t before = recurse.GetTreeNodes();
    recurse.AddTreeNodes(1);
    const CSeqDB_DirName dir(SeqDB_RemoveFileName(node_path.GetBasePathSub()).GetString());
    const CSeqDB_BaseName base(SeqDB_RemoveDirName(node_path.GetBasePathSub()).GetString());
    CRef<CSeqDBAliasNode> sub(new CSeqDBAliasNode(m_Atlas, dir, base, prot_nucl, recurse,
                                                  locked, m_AliasSets, m_ExpandLinks));
    m_SubNodes.push_back(sub);
    // Remembered only once the constructor has returned, so FindNode never yields a node that is
    // half built.
    recurse.RememberNode(key, sub.GetPointer(), recurse.GetTreeNodes() - before);
}

// Collects over the whole subtree. The sets absorb volumes and files met more than once, as
// happens with shared nodes.
void CSeqDBAliasNode::x_FindVolumePaths(std::set<std::string>& vols,
                                        std::set<std::string>& alias) const
{
    for (const CSeqDB_BasePath& v : m_VolNames)
        vols.insert(v.GetBasePathStr());
    if (m_ThisName != "-")
        alias.insert(m_ThisName);
    for (const auto& sub : m_SubNodes)
        sub->x_FindVolumePaths(vols, alias);
}

// The recursive form gives all volumes and alias files of the tree. The other form looks two
// levels down: volumes of this node and its children, and in place of deeper volumes the names of
// the grandchildren's alias files; the alias list then comes out empty.
void CSeqDBAliasNode::FindVolumePaths(std::vector<std::string>& vols,
                                      std::vector<std::string>* alias, bool recursive) const
{
    std::set<std::string> volset, aliset;
    if (recursive) {
        x_FindVolumePaths(volset, aliset);
    } else {
        for (const CSeqDB_BasePath& v : m_VolNames)
            volset.insert(v.GetBasePathStr());
        for (const auto& sub : m_SubNodes) {
            for (const CSeqDB_BasePath& v : sub->m_VolNames)
                volset.insert(v.GetBasePathStr());
            for (const auto& subsub : sub->m_SubNodes)
                volset.insert(subsub->m_ThisName);
        }
    }
    vols.assign(volset.begin(), volset.end());
    // The sets are in plain string order, so the lists are sorted again in volume order.
    std::sort(vols.begin(), vols.end(), SeqDB_CompareVolume);
    if (alias) {
        alias->assign(aliset.begin(), aliset.end());
        std::sort(alias->begin(), alias->end(), SeqDB_CompareVolume);
    }
}

// ---- walkers ---------------------------------------------------------------

class CSeqDB_TitleWalker : public CSeqDB_AliasWalker
{
public:
    const char* GetFileKey(void) const override { return "TITLE"; }
    void Accumulate(const CSeqDBVol& vol) override { AddString(vol.GetTitle()); }
    void AddString(const std::string& value) override { SeqDB_JoinDelim(m_Value, value, "; "); }
    std::string m_Value;
};

// Keeps the smallest length met, stated or measured. It starts at the largest 32-bit value, which
// is also the result if nothing is met.
class CSeqDB_MinLengthWalker : public CSeqDB_AliasWalker
{
public:
    const char* GetFileKey(void) const override { return "MIN_SEQ_LENGTH"; }
    void Accumulate(const CSeqDBVol& vol) override
    {
        m_Value = std::min(m_Value, vol.GetMinLength());
    }
    void AddString(const std::string& value) override
    {
        m_Value = std::min(m_Value, static_cast<std::int32_t>(NStr::StringToUInt(value)));
    }
    std::int32_t m_Value = 2147483647;
};

// Adds up sequence counts, taking a stated NSEQ in place of the count of the volumes below it.
class CSeqDB_NSeqsWalker : public CSeqDB_AliasWalker
{
public:
    const char* GetFileKey(void) const override { return "NSEQ"; }
    void Accumulate(const CSeqDBVol& vol) override { m_Value += vol.GetNumOIDs(); }
    void AddString(const std::string& value) override { m_Value += NStr::StringToInt8(value); }
    std::int64_t m_Value = 0;
};

// The key contains blanks and so matches no key read from an alias file. The walk therefore
// reaches the volumes always and counts all OIDs, whatever NSEQ says.
class CSeqDB_NOIDsWalker : public CSeqDB_NSeqsWalker
{
public:
    const char* GetFileKey(void) const override { return " no key "; }
};

// Volumes add nothing here, so the sum is made of stated values alone and 0 results where none is
// stated.
class CSeqDB_NSeqsStatsWalker : public CSeqDB_NSeqsWalker
{
public:
    const char* GetFileKey(void) const override { return "STATS_NSEQ"; }
    void Accumulate(const CSeqDBVol&) override {}
};

// Adds up residues, taking a stated LENGTH in place of the volumes below it.
class CSeqDB_TotalLengthWalker : public CSeqDB_AliasWalker
{
public:
    const char* GetFileKey(void) const override { return "LENGTH"; }
    void Accumulate(const CSeqDBVol& vol) override { m_Value += vol.GetVolumeLength(); }
    void AddString(const std::string& value) override { m_Value += NStr::StringToUInt8(value); }
    std::uint64_t m_Value = 0;
};

// Uses the same unmatchable key as CSeqDB_NOIDsWalker, to get the length that the volumes really
// hold.
class CSeqDB_VolumeLengthWalker : public CSeqDB_TotalLengthWalker
{
public:
    const char* GetFileKey(void) const override { return " no key "; }
};

// Like the count for statistics, this has no fallback to the volumes and yields 0 if nothing is
// stated.
class CSeqDB_TotalLengthStatsWalker : public CSeqDB_TotalLengthWalker
{
public:
    const char* GetFileKey(void) const override { return "STATS_TOTLEN"; }
    void Accumulate(const CSeqDBVol&) override {}
};

// Assigns instead of adding: where several branches state a bit, the one walked last remains. 0
// means that none was stated.
class CSeqDB_MembBitWalker : public CSeqDB_AliasWalker
{
public:
    const char* GetFileKey(void) const override { return "MEMB_BIT"; }
    void Accumulate(const CSeqDBVol&) override {}
    void AddString(const std::string& value) override
    {
        m_Value = static_cast<std::int32_t>(NStr::StringToUInt(value));
    }
    std::int32_t m_Value = 0;
};

// Finds out whether the totals can be had from the alias files or need a pass over the sequences.
// That pass is needed if an ID list applies and its file does not state both NSEQ and LENGTH.
class CSeqDB_IdListValuesTest : public CSeqDB_AliasExplorer
{
public:
    void Accumulate(const CSeqDBVol&) override {}
    bool Explore(const std::map<std::string, std::string>& vars) override
    {
        // Once the answer is known, each further node is turned away at once, which ends the walk
        // quickly.
        if (m_NeedScan)
            return true;
        // This comes before the test for lists: with both totals stated, neither a list here nor
        // one further down matters.
        if (vars.count("NSEQ") && vars.count("LENGTH"))
            return true;
        if (vars.count("GILIST") || vars.count("TILIST") || vars.count("SEQIDLIST")) {
            m_NeedScan = true;
            return true;
        }
        return false;
    }
    bool m_NeedScan = false;
};

// Finds a volume by its exact name. Null means that the set has no such volume, and the walks then
// pass over it.
static const CSeqDBVol* s_FindVolume(const CSeqDBVolSet& volset, const std::string& name)
{
    for (int i = 0; i < volset.GetNumVols(); ++i) {
        const CSeqDBVol* vol = volset.GetVol(i);
        if (vol->GetVolName() == name)
            return vol;
    }
    return nullptr;
}

// A stated value replaces the whole subtree, so the walk stops there and nothing below is counted
// a second time. Otherwise the children come first and the node's own volumes after them, an order
// that shows in joined titles.
void CSeqDBAliasNode::WalkNodes(CSeqDB_AliasWalker* walker, const CSeqDBVolSet& volset) const
{
    auto it = m_Values.find(walker->GetFileKey());
    if (it != m_Values.end()) {
        walker->AddString(it->second);
        return;
    }
    for (const auto& sub : m_SubNodes)
        sub->WalkNodes(walker, volset);
    for (const CSeqDB_BasePath& v : m_VolNames)
        if (const CSeqDBVol* vol = s_FindVolume(volset, v.GetBasePathStr()))
            walker->Accumulate(*vol);
}

// Here the explorer sees all values of a node and decides itself: true ends the descent, false
// goes on to children and volumes.
void CSeqDBAliasNode::WalkNodes(CSeqDB_AliasExplorer* explorer,
                                const CSeqDBVolSet& volset) const
{
    if (explorer->Explore(m_Values))
        return;
    for (const auto& sub : m_SubNodes)
        sub->WalkNodes(explorer, volset);
    for (const CSeqDB_BasePath& v : m_VolNames)
        if (const CSeqDBVol* vol = s_FindVolume(volset, v.GetBasePathStr()))
            explorer->Accumulate(*vol);
}

// Runs a fresh walker over the tree and returns its result in the walker's own type.
template <class TWalker>
static auto s_Walk(const CSeqDBAliasNode& node, const CSeqDBVolSet& volset)
{
    TWalker walker;
    node.WalkNodes(&walker, volset);
    return walker.m_Value;
}

std::string CSeqDBAliasNode::GetTitle(const CSeqDBVolSet& volset) const
{
    return s_Walk<CSeqDB_TitleWalker>(*this, volset);
}

std::int32_t CSeqDBAliasNode::GetMinLength(const CSeqDBVolSet& volset) const
{
    return s_Walk<CSeqDB_MinLengthWalker>(*this, volset);
}

std::int64_t CSeqDBAliasNode::GetNumSeqs(const CSeqDBVolSet& volset) const
{
    return s_Walk<CSeqDB_NSeqsWalker>(*this, volset);
}

std::int64_t CSeqDBAliasNode::GetNumSeqsStats(const CSeqDBVolSet& volset) const
{
    return s_Walk<CSeqDB_NSeqsStatsWalker>(*this, volset);
}

std::int64_t CSeqDBAliasNode::GetNumOIDs(const CSeqDBVolSet& volset) const
{
    return s_Walk<CSeqDB_NOIDsWalker>(*this, volset);
}

std::uint64_t CSeqDBAliasNode::GetTotalLength(const CSeqDBVolSet& volset) const
{
    const std::uint64_t total = s_Walk<CSeqDB_TotalLengthWalker>(*this, volset);
    // A stated total of no residues over volumes that hold some is a
    // damaged file, as a volume's total that its offsets do not give is:
    // the search's statistics would be made for an empty database.
    if (const CSeqDBAliasNode* empty = x_FindEmptyTotal(volset))
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: File (" + empty->m_ThisName
                                 + ") is damaged: its total length (LENGTH) of 0 residues "
                                   "disagrees with the "
                                 + std::to_string(empty->GetVolumeLength(volset))
                                 + " its volumes hold.");
    return total;
}

// Returns the first node that states a LENGTH of 0 although its volumes hold residues, or null. It
// descends as the length walk does and stops at a stated LENGTH, so it judges just the values that
// entered the total.
const CSeqDBAliasNode* CSeqDBAliasNode::x_FindEmptyTotal(const CSeqDBVolSet& volset) const
{
    const auto stated = m_Values.find("LENGTH");
    if (stated != m_Values.end()) {
        // What a file states stands for everything below it.
        const std::uint64_t length = NStr::StringToUInt8(stated->second, NStr::fS2N_NoThrow);
        // A text that does not convert also gives 0, and errno tells it from a real zero. It is
        // tested before GetVolumeLength runs, as calls made there could change it.
        return length == 0 && errno == 0 && GetVolumeLength(volset) > 0 ? this : nullptr;
    }
    for (const auto& sub : m_SubNodes)
        if (const CSeqDBAliasNode* empty = sub->x_FindEmptyTotal(volset))
            return empty;
    return nullptr;
}

std::uint64_t CSeqDBAliasNode::GetTotalLengthStats(const CSeqDBVolSet& volset) const
{
    return s_Walk<CSeqDB_TotalLengthStatsWalker>(*this, volset);
}

std::uint64_t CSeqDBAliasNode::GetVolumeLength(const CSeqDBVolSet& volset) const
{
    return s_Walk<CSeqDB_VolumeLengthWalker>(*this, volset);
}

std::int32_t CSeqDBAliasNode::GetMembBit(const CSeqDBVolSet& volset) const
{
    return s_Walk<CSeqDB_MembBitWalker>(*this, volset);
}

// True if the totals have to be found by scanning; see CSeqDB_IdListValuesTest for the rule.
bool CSeqDBAliasNode::NeedTotalsScan(const CSeqDBVolSet& volset) const
{
    CSeqDB_IdListValuesTest explorer;
    WalkNodes(&explorer, volset);
    return explorer.m_NeedScan;
}

// Gives each node without a title the one joined from below. Children go first, so the walk for
// the parent ends at their new titles instead of going down to the volumes again.
void CSeqDBAliasNode::CompleteAliasFileValues(const CSeqDBVolSet& volset)
{
    for (auto& sub : m_SubNodes)
        sub->CompleteAliasFileValues(volset);
    if (!m_Values.count("TITLE"))
        m_Values["TITLE"] = GetTitle(volset);
}

// Appends one set of values per visit, so a file listed twice has two entries under its name. The
// top node appears as "-".
void CSeqDBAliasNode::GetAliasFileValues(std::map<std::string, std::vector<TVarList>>& afv) const
{
    afv[m_ThisName].push_back(m_Values);
    for (const auto& sub : m_SubNodes)
        sub->GetAliasFileValues(afv);
}

// Leaves the caller's list as it was if there is no mask, and replaces its content otherwise. The
// flag assures that there is exactly one child to index; nodes below the top never have it set.
void CSeqDBAliasNode::GetMaskList(std::vector<std::string>& mask_list) const
{
    if (!m_HasGiMask)
        return;
    mask_list.clear();
    const auto& values = m_SubNodes[0]->m_Values;
    auto it = values.find("MASKLIST");
    if (it == values.end())
        return;
    std::vector<CSeqDB_Substring> names;
    SeqDB_SplitQuoted(it->second, names, false);
    for (const CSeqDB_Substring& n : names)
        mask_list.push_back(n.GetString());
}

// ---- filters -------------------------------------------------------------

void CSeqDB_AliasMask::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CSeqDB_AliasMask");
    CObject::DebugDump(ddc, depth);
    ddc.Log("m_MaskType", static_cast<int>(m_MaskType));
    ddc.Log("m_Path", m_Path.GetPathStr());
    ddc.Log("m_Begin", m_Begin);
    ddc.Log("m_End", m_End);
    ddc.Log("m_MemBit", m_MemBit);
}

bool CSeqDB_FilterTree::HasFilter(void) const
{
    if (!m_Filters.empty())
        return true;
    for (const auto& node : m_Nodes)
        if (node->HasFilter())
            return true;
    return false;
}

// Makes the reduced copy of the tree that matters for one volume, or an empty reference if the
// volume is not in it. This tree itself is left unchanged. Branches without the volume vanish, and
// levels without filters are folded away.
CRef<CSeqDB_FilterTree> CSeqDB_FilterTree::Specialize(const std::string& volname) const
{
    CRef<CSeqDB_FilterTree> tree(new CSeqDB_FilterTree);
    tree->SetName(m_Name);
    tree->AddFilters(m_Filters);
    for (const auto& node : m_Nodes) {
        CRef<CSeqDB_FilterTree> sub = node->Specialize(volname);
        if (sub.Empty())
            continue;
        // A child without filters restricts nothing, so its content moves up into this level.
        if (sub->GetFilters().empty()) {
            tree->AddNodes(sub->GetNodes());
            tree->AddVolumes(sub->GetVolumes());
        } else {
            tree->AddNode(sub);
        }
    }
    for (const CSeqDB_BasePath& vol : m_Volumes)
        if (vol.GetBasePathStr() == volname)
            tree->AddVolume(vol);
    // Drops a root that has neither filters nor volumes and just one child. With a GI list on A
    // over v1 and none on B over v2, the tree for v1 shrinks to A alone, while for v2 the root
    // remains with v2 as its volume.
    while (tree->m_Filters.empty() && tree->m_Volumes.empty() && tree->m_Nodes.size() == 1) {
        // Holds a reference to the child before the parent is let go by the assignment.
        CRef<CSeqDB_FilterTree> only = tree->m_Nodes.front();
        tree = only;
    }
    if (tree->m_Nodes.empty() && tree->m_Volumes.empty())
        return CRef<CSeqDB_FilterTree>();
    return tree;
}

// Translates the filter keys of each node into mask objects and sets has_filters if one is
// present. The flag is only ever raised, so the caller must start it at false and keep it between
// calls.
void CSeqDBAliasNode::ComputeMasks(bool& has_filters)
{
    // Nodes can be shared and this may be called again; without the test the masks would pile up.
    // The children of such a node were handled in the same earlier call.
    if (!m_NodeMasks.empty())
        return;
    static const char* const kFilterKeys[] = {"GILIST",    "TILIST",   "SEQIDLIST", "OIDLIST",
                                              "FIRST_OID", "LAST_OID", "MEMB_BIT"};
    for (const char* key : kFilterKeys)
        if (m_Values.count(key))
            has_filters = true;

    auto first = m_Values.find("FIRST_OID");
    auto last = m_Values.find("LAST_OID");
    if (first != m_Values.end() || last != m_Values.end()) {
        // The alias file counts from 1, both ends included.
        int begin = 0, end = 2147483647;
        if (first != m_Values.end()) {
            const unsigned v = NStr::StringToUInt(first->second);
            // Zero is taken as the first sequence, since subtracting 1 from an unsigned 0 would
            // wrap around.
            begin = v == 0 ? 0 : static_cast<int>(v - 1);
        }
        if (last != m_Values.end())
            end = static_cast<int>(NStr::StringToUInt(last->second));
        m_NodeMasks.push_back(CRef<CSeqDB_AliasMask>(new CSeqDB_AliasMask(begin, end)));
    }

    // File names in an alias file are relative to the directory of that file, not to the current
    // one.
    auto file_path = [this](const std::string& value) {
        std::string path;
        SeqDB_CombinePath(CSeqDB_Substring(m_DBPath), CSeqDB_Substring(value), nullptr, path);
        return CSeqDB_Path(path);
    };
    auto oids = m_Values.find("OIDLIST");
    if (oids != m_Values.end())
        m_NodeMasks.push_back(CRef<CSeqDB_AliasMask>(
            new CSeqDB_AliasMask(CSeqDB_AliasMask::eOidList, file_path(oids->second))));

    static const struct {
        const char*                 key;
        CSeqDB_AliasMask::EMaskType type;
        const char*                 kind;
    } kLists[] = {{"GILIST", CSeqDB_AliasMask::eGiList, "GI"},
                  {"TILIST", CSeqDB_AliasMask::eTiList, "TI"},
                  {"SEQIDLIST", CSeqDB_AliasMask::eSiList, "SEQID"}};
    for (const auto& list : kLists) {
        auto it = m_Values.find(list.key);
        if (it == m_Values.end())
            continue;
        // One file per key is accepted. The value was trimmed and its tabs were turned into spaces
        // on reading, so a space can only stand between words.
        if (it->second.find(' ') != std::string::npos)
            SeqDB_ThrowException(CSeqDBException::eFileErr,
                                 "Alias file (" + m_ThisName + ") has multiple " + list.kind
                                     + " lists (" + it->second + ").");
        m_NodeMasks.push_back(
            CRef<CSeqDB_AliasMask>(new CSeqDB_AliasMask(list.type, file_path(it->second))));
    }

    auto bit = m_Values.find("MEMB_BIT");
    if (bit != m_Values.end())
        m_NodeMasks.push_back(CRef<CSeqDB_AliasMask>(
            new CSeqDB_AliasMask(static_cast<int>(NStr::StringToUInt(bit->second)))));

    for (auto& sub : m_SubNodes)
        sub->ComputeMasks(has_filters);
}

// Copies the shape of the alias tree, with masks as filters. ComputeMasks must have run before, or
// the filters would be missing. A shared node gets a separate subtree for each listing.
void CSeqDBAliasNode::BuildFilterTree(CSeqDB_FilterTree& tree) const
{
    tree.SetName(m_ThisName);
    tree.AddFilters(m_NodeMasks);
    for (const auto& sub : m_SubNodes) {
        CRef<CSeqDB_FilterTree> subtree(new CSeqDB_FilterTree);
        sub->BuildFilterTree(*subtree);
        tree.AddNode(subtree);
    }
    tree.AddVolumes(m_VolNames);
}

// ---- the alias file ------------------------------------------------------

CSeqDBAliasFile::CSeqDBAliasFile(CSeqDBAtlas& atlas, const std::string& name_list,
                                 char prot_nucl, bool expand_links)
    : m_AliasSets(atlas), m_IsProtein(prot_nucl == 'p'), m_MinLength(-1), m_NumSeqs(-1),
      m_NumSeqsStats(-1), m_NumOIDs(-1), m_TotalLength(-1), m_TotalLengthStats(-1),
      m_VolumeLength(-1), m_MembBit(-1), m_HasTitle(false), m_NeedTotalsScan(-1),
      m_HasFilters(false)
{
    // With no names or the type '-' there is no node at all. The filter functions allow for this,
    // while the totals and titles need a node.
    if (!name_list.empty() && prot_nucl != '-') {
        m_Node.Reset(new CSeqDBAliasNode(atlas, name_list, prot_nucl, m_AliasSets, expand_links));
        // Collects the names once, as the tree gets no further nodes after its construction.
        m_Node->FindVolumePaths(m_VolumeNames, &m_AliasNames, true);
    }
}

// Each total is computed once; -1 marks one not computed yet.
template <class TCache, class TCompute>
static TCache s_Cached(TCache& cache, TCompute compute)
{
    // If the computation throws, the cache keeps its -1 and the next call tries again, so a
    // damaged LENGTH is reported each time. No lock is taken here, unlike in GetTitle.
    if (cache == -1)
        cache = static_cast<TCache>(compute());
    return cache;
}

std::int32_t CSeqDBAliasFile::GetMinLength(const CSeqDBVolSet& volset)
{
    return s_Cached(m_MinLength, [&] { return m_Node->GetMinLength(volset); });
}

std::int64_t CSeqDBAliasFile::GetNumSeqs(const CSeqDBVolSet& volset)
{
    return s_Cached(m_NumSeqs, [&] { return m_Node->GetNumSeqs(volset); });
}

std::int64_t CSeqDBAliasFile::GetNumSeqsStats(const CSeqDBVolSet& volset)
{
    return s_Cached(m_NumSeqsStats, [&] { return m_Node->GetNumSeqsStats(volset); });
}

std::int64_t CSeqDBAliasFile::GetNumOIDs(const CSeqDBVolSet& volset)
{
    return s_Cached(m_NumOIDs, [&] { return m_Node->GetNumOIDs(volset); });
}

std::uint64_t CSeqDBAliasFile::GetTotalLength(const CSeqDBVolSet& volset)
{
    return s_Cached(m_TotalLength, [&] { return m_Node->GetTotalLength(volset); });
}

std::uint64_t CSeqDBAliasFile::GetTotalLengthStats(const CSeqDBVolSet& volset)
{
    return s_Cached(m_TotalLengthStats, [&] { return m_Node->GetTotalLengthStats(volset); });
}

std::uint64_t CSeqDBAliasFile::GetVolumeLength(const CSeqDBVolSet& volset)
{
    return s_Cached(m_VolumeLength, [&] { return m_Node->GetVolumeLength(volset); });
}

std::int32_t CSeqDBAliasFile::GetMembBit(const CSeqDBVolSet& volset)
{
    return s_Cached(m_MembBit, [&] { return m_Node->GetMembBit(volset); });
}

std::string CSeqDBAliasFile::GetTitle(const CSeqDBVolSet& volset)
{
    // Callers ask without the reader lock; the first ones may come at once.
    CFastMutexGuard guard(m_TitleLock);
    // A separate flag is needed because an empty title is a valid result and could not mark a
    // missing one.
    if (!m_HasTitle) {
        m_Title = m_Node->GetTitle(volset);
        m_HasTitle = true;
    }
    return m_Title;
}

bool CSeqDBAliasFile::NeedTotalsScan(const CSeqDBVolSet& volset)
{
    // The cache is a number with three states: -1 for unknown, 0 for no and 1 for yes.
    return s_Cached(m_NeedTotalsScan, [&] { return m_Node->NeedTotalsScan(volset) ? 1 : 0; })
           == 1;
}

void CSeqDBAliasFile::GetAliasFileValues(
    std::map<std::string, std::vector<CSeqDBAliasNode::TVarList>>& afv,
    const CSeqDBVolSet& volset)
{
    // Titles are filled in first, so that each alias file is reported with one. This changes the
    // values held in the nodes for good.
    m_Node->CompleteAliasFileValues(volset);
    for (int i = 0; i < volset.GetNumVols(); ++i) {
        const CSeqDBVol* vol = volset.GetVol(i);
        CSeqDBAliasNode::TVarList title;
        title["TITLE"] = vol->GetTitle();
        // Volumes are listed under the name of their index file and with their title only, which
        // keeps them apart from the alias file of the same base name.
        afv[vol->GetVolName() + (m_IsProtein ? ".pin" : ".nin")].push_back(title);
    }
    m_Node->GetAliasFileValues(afv);
}

// Builds the tree on the first call and hands out the same object afterwards. Without a node it is
// an empty tree, not a null reference.
CRef<CSeqDB_FilterTree> CSeqDBAliasFile::GetFilterTree(void)
{
    if (m_TopTree.Empty()) {
        m_TopTree.Reset(new CSeqDB_FilterTree);
        if (m_Node.NotEmpty()) {
            m_Node->ComputeMasks(m_HasFilters);
            m_Node->BuildFilterTree(*m_TopTree);
        }
    }
    return m_TopTree;
}

bool CSeqDBAliasFile::HasFilters(void)
{
    // Repeated calls add no masks, because nodes that already have some return at once.
    if (m_Node.NotEmpty())
        m_Node->ComputeMasks(m_HasFilters);
    return m_HasFilters;
}

void CSeqDBAliasFile::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CSeqDBAliasFile");
    CObject::DebugDump(ddc, depth);
    for (size_t i = 0; i < m_VolumeNames.size(); ++i)
        ddc.Log("m_VolumeNames[" + std::to_string(i) + "]", m_VolumeNames[i]);
    for (size_t i = 0; i < m_AliasNames.size(); ++i)
        ddc.Log("m_AliasNames[" + std::to_string(i) + "]", m_AliasNames[i]);
    ddc.Log("m_IsProtein", m_IsProtein);
    // A -1 in this and the following totals means that the value has not been asked for yet, not
    // that it is wrong. The dump computes nothing.
    ddc.Log("m_MinLength", m_MinLength);
    ddc.Log("m_NumSeqs", static_cast<long>(m_NumSeqs));
    ddc.Log("m_NumSeqsStats", static_cast<long>(m_NumSeqsStats));
    ddc.Log("m_NumOIDs", static_cast<long>(m_NumOIDs));
    ddc.Log("m_TotalLength", static_cast<long>(m_TotalLength));
    ddc.Log("m_TotalLengthStats", static_cast<long>(m_TotalLengthStats));
    ddc.Log("m_VolumeLength", static_cast<long>(m_VolumeLength));
    ddc.Log("m_MembBit", m_MembBit);
    ddc.Log("m_HasTitle", m_HasTitle);
    ddc.Log("m_Title", m_Title);
    ddc.Log("m_NeedTotalsScan", m_NeedTotalsScan);
    ddc.Log("m_HasFilters", m_HasFilters);
}

}  // namespace vorn
