#ifndef ALGO_TOVIN_API___WINMASK_FILTER__HPP
#define ALGO_TOVIN_API___WINMASK_FILTER__HPP

/// @file winmask_filter.hpp
/// Nucleotide queries masked by the window masker, with statistics given
/// by file or found by taxonomy id under the window-masker data directory.

#include <algo/tovin/api/sseqloc.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>

#include <set>
#include <string>

namespace vorn {
namespace tovin {

/// 0 when `path` is a directory (links not followed) and is now the data
/// directory; 1, the stored one unchanged, otherwise.
int WindowMaskerPathInit(const std::string& path);
std::string WindowMaskerPathGet(void);
void WindowMaskerPathReset(void);

/// path/taxid/wmasker.obinary when that is a file; empty otherwise.
std::string WindowMaskerTaxidToDb(const std::string& path, int taxid);
std::string WindowMaskerTaxidToDb(int taxid);
/// The taxonomy ids of the data directory that have statistics.
void GetTaxIdWithWindowMaskerSupport(std::set<int>& taxids);

void Tovin_FindWindowMaskerLoc(CTovinQueryVector& queries, const std::string& lstat);
void Tovin_FindWindowMaskerLoc(TSeqLocVector& queries, const std::string& lstat);
void Tovin_FindWindowMaskerLocTaxId(CTovinQueryVector& queries, int taxid);
void Tovin_FindWindowMaskerLocTaxId(TSeqLocVector& queries, int taxid);
/// The database wins over the taxonomy id; neither: nothing happens.
void Tovin_FindWindowMaskerLoc(CTovinQueryVector& queries, const CTovinOptions* options);
void Tovin_FindWindowMaskerLoc(TSeqLocVector& queries, const CTovinOptions* options);
void Tovin_FindWindowMaskerLoc(CTovinQueryVector& queries, const CTovinOptionsHandle* handle);
void Tovin_FindWindowMaskerLoc(TSeqLocVector& queries, const CTovinOptionsHandle* handle);

}  // namespace tovin
}  // namespace vorn

#endif
