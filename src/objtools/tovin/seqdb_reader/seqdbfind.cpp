// Databases as sets of files: finding them under a directory and removing
// them.

#include <objtools/tovin/seqdb_reader/seqdb_find.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace vorn {

// Finds databases by walking a directory for index and alias files, and deletes the files of one
// database. A search builds file masks, walks the tree, and has the finder turn each matching path
// into a record of quoted name and molecule type. The records can then be pruned of those an alias
// already names, and are sorted by this operator, name before type. Deletion does not use the
// walk: CSeqDB resolves the volume and alias paths, and their files are removed one by one.
bool SSeqDBInitInfo::operator<(const SSeqDBInitInfo& rhs) const
{
    if (m_DbName != rhs.m_DbName)
        return m_DbName < rhs.m_DbName;
    return m_MoleculeType < rhs.m_MoleculeType;
}

void CTovinDbFinder::operator()(const CDirEntry& entry)
{
    const std::string& path = entry.GetPath();
    // The last four characters are cut off as the extension with its dot, so a shorter path must
    // stop here or the unsigned subtractions below would wrap.
    if (path.size() < 4)
        return;
    SSeqDBInitInfo info;
    info.m_DbName = "\"" + path.substr(0, path.size() - 4) + "\"";
    // The letter after the dot decides the type: "/db/nt.nin" gives the name "/db/nt" and, by its
    // 'n', nucleotide. Any other letter counts as protein.
    info.m_MoleculeType = path[path.size() - 3] == 'n' ? CSeqDB::eNucleotide
                                                        : CSeqDB::eProtein;
    m_DBs.push_back(info);
}

namespace {
typedef std::set<std::pair<dev_t, ino_t>> TSeenDirs;

void s_FindDbFiles(const CDir& dir, const std::vector<std::string>& masks,
                   const std::vector<std::string>& subdir_masks, CTovinDbFinder& finder,
                   TFindFlags flags, TSeenDirs& seen)
{
    struct stat st;
    // stat follows links, so device and inode identify the real directory. A link back to a parent
    // is thus met as already seen and ends the recursion, and a directory reachable by two paths
    // is listed once.
    if (stat(dir.GetPath().c_str(), &st) != 0
        || !seen.insert(std::make_pair(st.st_dev, st.st_ino)).second)
        return;
    std::unique_ptr<CDir::TEntries> contents(
        dir.GetEntriesPtr(std::string(), CDir::fEntriesSkipDots | CDir::fEntriesNameOnly));
    if (!contents)
        return;
    // With no kind requested, both are reported.
    if ((flags & fFindAll) == 0)
        flags |= fFindAll;
    const std::string prefix = CDirEntry::AddTrailingPathSeparator(dir.GetPath());
    const NStr::ECase use_case = (flags & fFindNoCase) ? NStr::eCaseIgnore
                                                       : NStr::eCaseExact;
    const TFindFlags kinds = flags & fFindAll;
    for (auto& entry : *contents) {
        const std::string name = entry->GetPath();
        // The entry arrives as a bare name, which the masks need, while IsDir and the finder need
        // the full path; hence the name is copied before the reset.
        entry->Reset(prefix + name);
        if (CDirEntry::MatchesMask(name, masks, use_case)) {
            bool wanted = kinds == fFindAll
                || (kinds & (entry->IsDir(eLinks_Follow) ? fFindDirs : fFindFiles)) != 0;
            if (wanted)
                finder(*entry);
        }
        // Descent does not depend on the file masks: a directory that failed them above is still
        // entered if its name fits subdir_masks.
        if ((flags & fFindRecursive) && CDirEntry::MatchesMask(name, subdir_masks, use_case)
            && entry->IsDir(eLinks_Follow))
            s_FindDbFiles(CDir(entry->GetPath()), masks, subdir_masks, finder, flags, seen);
    }
}

// The database paths a DBLIST line names, resolved against the alias
// file's directory.
void s_ReadDbList(const std::string& base, const std::string& alias,
                  std::set<std::string>& listed)
{
    // A file that cannot be opened ends the loop at its first getline, leaving the set unchanged.
    std::ifstream in(alias);
    const std::string dir = CDirEntry(base).GetDir();
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 6 || line.compare(0, 6, "DBLIST") != 0)
            continue;
        std::vector<std::string> tokens;
        NStr::Split(line, " ", tokens, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
        for (size_t i = 1; i < tokens.size(); ++i) {
            // Relative names count from the alias file's own directory: for base "/db/nt", the
            // line "DBLIST nt.00 nt.01" adds /db/nt.00 and /db/nt.01. Normalizing lets them
            // compare equal to the found names later.
            const std::string path = CDirEntry::IsAbsolutePath(tokens[i])
                ? tokens[i] : CDirEntry::ConcatPath(dir, tokens[i]);
            listed.insert(CDirEntry::NormalizePath(path));
        }
    }
}

std::string s_Unquoted(std::string name)
{
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    return name;
}
}  // namespace

template <>
void FindFilesInDir<CTovinDbFinder>(const CDir& dir, const std::vector<std::string>& masks,
                                    const std::vector<std::string>& subdir_masks,
                                    CTovinDbFinder& find_func, TFindFlags flags)
{
    // The set starts empty for each search and is shared by all levels of its recursion.
    TSeenDirs seen;
    s_FindDbFiles(dir, masks, subdir_masks, find_func, flags, seen);
}

std::vector<SSeqDBInitInfo> FindTovinDBs(const std::string& path, const std::string& dbtype,
                                         bool recurse, bool include_alias_files,
                                         bool remove_redundant_dbs)
{
    std::vector<std::string> masks;
    // Each test excludes only the opposite type, so a dbtype other than "nucl" and "prot" searches
    // for both.
    if (dbtype != "nucl") {
        masks.push_back("*.pin");
        if (include_alias_files)
            masks.push_back("*.pal");
    }
    if (dbtype != "prot") {
        masks.push_back("*.nin");
        if (include_alias_files)
            masks.push_back("*.nal");
    }
    const std::vector<std::string> subdir_masks(1, "*");
    CTovinDbFinder finder;
    FindFilesInDir(CDir(path), masks, subdir_masks, finder,
                   fFindFiles | (recurse ? fFindRecursive : 0));
    std::vector<SSeqDBInitInfo>& found = finder.m_DBs;

    if (remove_redundant_dbs) {
        // Per molecule type: an alias names parts of its own type only.
        std::set<std::pair<std::string, CSeqDB::ESeqType>> listed;
        // Names are gathered from every alias before a record is dropped, because the walk may
        // deliver a volume before or after the alias that lists it.
        for (const SSeqDBInitInfo& info : found) {
            const std::string base = s_Unquoted(info.m_DbName);
            const std::string alias =
                base + (info.m_MoleculeType == CSeqDB::eNucleotide ? ".nal" : ".pal");
            // The alias is looked for on disk, not among the records, so pruning also works when
            // alias files were left out of the search.
            if (!CFile(alias).IsFile(eLinks_Follow))
                continue;
            std::set<std::string> names;
            s_ReadDbList(base, alias, names);
            for (const std::string& n : names)
                listed.insert(std::make_pair(n, info.m_MoleculeType));
        }
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const SSeqDBInitInfo& info) {
                                       return listed.count(std::make_pair(
                                           CDirEntry::NormalizePath(s_Unquoted(info.m_DbName)),
                                           info.m_MoleculeType)) != 0;
                                   }),
                    found.end());
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool DeleteTovinDb(const std::string& dbpath, CSeqDB::ESeqType seq_type)
{
    std::vector<std::string> paths, alias_paths;
    // An unknown type takes the type the volumes resolve to, protein first
    // as the resolution itself tries it.
    if (seq_type == CSeqDB::eUnknown) {
        try {
            CSeqDB::FindVolumePaths(dbpath, CSeqDB::eProtein, paths, &alias_paths, true, true);
            seq_type = CSeqDB::eProtein;
        } catch (...) {
            // Partial protein results must go, or the nucleotide lookup below would be skipped and
            // protein paths paired with nucleotide extensions.
            paths.clear();
            alias_paths.clear();
            seq_type = CSeqDB::eNucleotide;
        }
    }
    // Runs for a type given by the caller and for the nucleotide fallback; a protein lookup that
    // found paths is not repeated.
    if (paths.empty() && alias_paths.empty()) {
        try {
            CSeqDB::FindVolumePaths(dbpath, seq_type, paths, &alias_paths, true, true);
        } catch (...) {
            // Whatever was resolved before the failure is still removed.
        }
    }
    std::vector<std::string> extensions;
    SeqDB_GetFileExtensions(seq_type == CSeqDB::eProtein, extensions);
    int removed = 0;
    auto remove = [&](const std::string& file) {
        CFile f(file);
        // A volume need not have a file for each extension, so absent ones are passed over and
        // only successful removals count.
        if (f.Exists() && f.Remove()) {
            ERR_POST(Info << "Deleted " << file);
            ++removed;
        }
    };
    for (const std::string& path : paths)
        for (const std::string& ext : extensions)
            remove(path + "." + ext);
    // Alias paths are complete file names, unlike volume paths, which get each extension appended.
    for (const std::string& alias : alias_paths)
        remove(alias);
    // One removed file is enough for true, even if others could not be removed.
    return removed > 0;
}

}  // namespace vorn
