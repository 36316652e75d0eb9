#ifndef ALGO_TOVIN_FORMAT___TOVINFMTUTIL__HPP
#define ALGO_TOVIN_FORMAT___TOVINFMTUTIL__HPP

/// @file tovinfmtutil.hpp
/// The fixed opening blocks of the reports: the version line, the
/// references and a database block.

#include <corelib/version.hpp>
#include <corelib/vornstr.hpp>

#include <ostream>
#include <string>

namespace vorn {

const int kTovinMajorVersion = 2;
const int kTovinMinorVersion = 7;
const int kTovinPatchVersion = 1;

/// The search programs' version; its text carries the "+" of this line of
/// releases, so that every report writes it the same way.
class CTovinVersion : public CVersionInfo
{
public:
    CTovinVersion(void)
        : CVersionInfo(kTovinMajorVersion, kTovinMinorVersion, kTovinPatchVersion) {}
    ~CTovinVersion(void) override {}
    std::string Print(void) const override { return CVersionInfo::Print() + "+"; }
};

/// The publications a report can cite.
class CReference
{
public:
    enum EPublication {
        eGappedAndIterated = 0,
        ePatternSeeds,
        eGreedyAlignment,
        eCompositionBasedStats,
        eCompositionalMatrixAdjustment,
        eDatabaseIndexing,
        eDomainEnhancedLookup,
        eMaxPublications
    };
};

class CTovinFormatUtil
{
public:
    static std::string TovinGetVersion(const std::string program);
    static void TovinPrintVersionInfo(const std::string program, bool html, std::ostream& out);
    static void TovinPrintReference(bool html, size_t line_len, std::ostream& out,
                                    CReference::EPublication publication = CReference::eGappedAndIterated,
                                    bool iterated = false);
    static void PrintDbInformation(size_t line_len, std::string definition_line, int sequence_count,
                                   Uint8 total_letters, bool html, bool with_links,
                                   std::ostream& out);
};

}  // namespace vorn

#endif
