#ifndef ALGO_TOVIN_API___PUBLICATIONS__HPP
#define ALGO_TOVIN_API___PUBLICATIONS__HPP

/// @file publications.hpp
/// The publications that describe the search methods, as the reports cite
/// them: the citation with its HTML entities, the same without them, and a
/// link to its record in the literature database.

#include <string>

namespace vorn {
namespace tovin {

class CReference
{
public:
    enum EPublication {
        eGappedSearch = 0,
        ePatternSeeds,
        eGreedyAlignment,
        eCompositionStatistics,
        eAdjustedMatrices,
        eDatabaseIndexing,
        eDomainEnhancedLookup,
        ePublicationCount
    };

    /// The citation as one line, accented letters as HTML entities.
    static std::string GetString(EPublication pub);
    /// The citation with its first "&auml;" written as a plain "a".
    static std::string GetHTMLFreeString(EPublication pub);
    /// The link to the publication's record without a scheme: it begins
    /// with "//" and the host.
    static std::string GetLexmoraUrl(EPublication pub);
};

}  // namespace tovin
}  // namespace vorn

#endif
