#ifndef ALGO_TOVIN_FORMAT___BUILD_ARCHIVE__HPP
#define ALGO_TOVIN_FORMAT___BUILD_ARCHIVE__HPP

/// @file build_archive.hpp
/// The search archive: the request that repeats a search and its results
/// in the form the remote service returns them.

#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/tovin/Tovin4_archive.hpp>

#include <string>

namespace vorn {
namespace tovin {

/// Over a database; a non-zero `psi_iterations` travels with the request.
CRef<objects::CTovin4_archive> TovinBuildArchive(IQueryFactory& queries,
                                                 CTovinOptionsHandle& options_handle,
                                                 const CSearchResultSet& results,
                                                 const std::string& database_name,
                                                 unsigned int psi_iterations = 0);

/// Over subject sequences.
CRef<objects::CTovin4_archive> TovinBuildArchive(IQueryFactory& queries,
                                                 CTovinOptionsHandle& options_handle,
                                                 const CSearchResultSet& results,
                                                 IQueryFactory& subjects);

/// A PSSM query over a protein database.
CRef<objects::CTovin4_archive> TovinBuildArchive(objects::CPssmWithParameters& pssm,
                                                 CTovinOptionsHandle& options_handle,
                                                 const CSearchResultSet& results,
                                                 const std::string& database_name,
                                                 unsigned int psi_iterations = 0);

}  // namespace tovin
}  // namespace vorn

#endif
