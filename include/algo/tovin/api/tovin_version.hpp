#ifndef ALGO_TOVIN_API___TOVIN_VERSION__HPP
#define ALGO_TOVIN_API___TOVIN_VERSION__HPP

/// @file tovin_version.hpp
/// The search library's version, as the programs, their usage lines and
/// their reports print it.

#include <corelib/version.hpp>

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

} // namespace vorn

#endif
