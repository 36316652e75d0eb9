// Generational suffixes of structured names.

#include <objects/general/Name_std.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// Handles generation suffixes such as "Jr." by offering a fixed list, normalising their spelling
// and moving them out of the last name. ExtractSuffixFromLastName passes what it finds through
// FixSuffix before storing it.
const CName_std::TSuffixes& CName_std::GetStandardSuffixes(void)
{
    // built once, on first use, and kept to the end of the process
    static const TSuffixes* s_Suffixes = new TSuffixes{
        "2nd", "3rd", "4th", "5th", "6th", "II", "III", "IV", "Jr.", "Sr.", "V", "VI"
    };
    return *s_Suffixes;
}

void CName_std::FixSuffix(std::string& suffix)
{
    suffix.erase(std::remove(suffix.begin(), suffix.end(), ' '), suffix.end());
    if (suffix.empty()) {
        return;
    }
    // Dropping the dot first lets "Jr" and "Jr." share one table row, which puts the dot back;
    // "III." simply becomes "III".
    if (suffix.back() == '.') {
        suffix.pop_back();
    }
    static const char* const kFixes[][2] = {
        { "1d", "1st" }, { "2d", "2nd" }, { "3d", "3rd" }, { "Sr", "Sr." }, { "Jr", "Jr." }
    };
    for (const auto& fix : kFixes) {
        if (NStr::EqualNocase(suffix, fix[0])) {
            suffix = fix[1];
            return;
        }
    }
}

bool CName_std::ExtractSuffixFromLastName(void)
{
    // A suffix already filled in is never overwritten.
    if (IsSetSuffix() && !NStr::IsBlank(GetSuffix(), 0)) {
        return false;
    }
    if (!IsSetLast()) {
        return false;
    }
    const std::string& last = GetLast();
    size_t space = last.rfind(' ');
    if (space == std::string::npos) {
        return false;
    }
    // A copy, since FixSuffix edits it in place: "Smith Jr" ends as last name "Smith" and suffix
    // "Jr.".
    std::string tail = last.substr(space + 1);
    static const char* const kExtracted[] = { "Jr.", "Jr", "Sr.", "Sr", "II", "III", "IV" };
    for (const char* s : kExtracted) {
        if (tail == s) {
            FixSuffix(tail);
            SetSuffix(tail);
            SetLast(last.substr(0, space));
            return true;
        }
    }
    return false;
}

} // namespace objects
} // namespace vorn
