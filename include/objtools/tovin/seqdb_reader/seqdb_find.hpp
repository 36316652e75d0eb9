#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDB_FIND__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDB_FIND__HPP

/// Databases as sets of files: found under a directory, and removed.

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <corelib/vornfile.hpp>
#include <corelib/vornobj.hpp>

#include <string>
#include <vector>

namespace vorn {

/// A database found on disk: the base path of its index or alias file
/// in double quotes, and its molecule type.
struct SSeqDBInitInfo : public CObject
{
    std::string      m_DbName;
    CSeqDB::ESeqType m_MoleculeType = CSeqDB::eUnknown;

    bool operator<(const SSeqDBInitInfo& rhs) const;
};

/// Collects a database entry for each index or alias file it is given.
class CTovinDbFinder
{
public:
    void operator()(const CDirEntry& entry);
    std::vector<SSeqDBInitInfo> m_DBs;
};

/// The walk for databases stops at a directory it has been in already, so
/// that linked directories pointing back up end it.
template <>
void FindFilesInDir<CTovinDbFinder>(const CDir& dir, const std::vector<std::string>& masks,
                                    const std::vector<std::string>& subdir_masks,
                                    CTovinDbFinder& find_func, TFindFlags flags);

/// The databases under `path` of the type "prot", "nucl" or any other text
/// for both, sorted; with `remove_redundant_dbs`, those an alias file found
/// lists as its parts are left out.
std::vector<SSeqDBInitInfo> FindTovinDBs(const std::string& path, const std::string& dbtype,
                                         bool recurse, bool include_alias_files = false,
                                         bool remove_redundant_dbs = false);

/// Removes the files of a database and its alias files; true when any
/// file was removed.
bool DeleteTovinDb(const std::string& dbpath, CSeqDB::ESeqType seq_type);

}  // namespace vorn

#endif  // OBJTOOLS_TOVIN_SEQDB_READER___SEQDB_FIND__HPP
