#ifndef ALGO_TOVIN_API___KEPT_READERS__HPP
#define ALGO_TOVIN_API___KEPT_READERS__HPP

/// @file kept_readers.hpp
/// What a program that searches one database batch after batch would
/// otherwise find and open again for every batch.

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace tovin {

/// The volume paths of the protein database `db`, as
/// CSeqDB::FindVolumePaths(db, eProtein, paths, nullptr, recursive, true)
/// gives them, kept while the database's alias and index files stay as
/// they were.
std::vector<std::string> KeptProteinVolumePaths(const std::string& db, bool recursive);

/// A reader of the protein database `db` for the calling thread, kept
/// while the files it reads stay as they were.  A thread's searches run
/// one after the other, and a search moves the reader's own place in the
/// database, so that threads do not share one.  A changed file, of any
/// database, lets go of every kept reader.
CRef<CSeqDB> KeptProteinReader(const std::string& db);

/// The name the reader takes for the one database or volume at `path`:
/// the reader splits names at blanks, so a path holding one is quoted.
std::string DbNameOfPath(const std::string& path);

}  // namespace tovin
}  // namespace vorn

#endif
