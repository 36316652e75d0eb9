#ifndef OBJECTS_SEQFEAT___EC_NUMBER_TABLES__HPP
#define OBJECTS_SEQFEAT___EC_NUMBER_TABLES__HPP

// The EC tables behind the protein references' lookups: built once from
// the built-in lines or the data files, then only read.

#include <objects/seqfeat/Prot_ref.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/vornstr.hpp>

#include <map>
#include <string>

namespace vorn {
namespace objects {

struct SECNumberTables
{
    /// EC number to its status; keys ignore letter case.
    std::map<std::string, CProt_ref::EECNumberStatus, PNocase> s_ECNumberStatusMap;
    /// Replaced number to its successors; exact keys.
    std::map<std::string, std::string> s_ECNumberReplacementMap;
    /// Of the specific, ambiguous, replaced and deleted tables.
    CProt_ref::EECNumberFileStatus m_FileStatus[4] = {
        CProt_ref::eECFileBuiltIn, CProt_ref::eECFileBuiltIn,
        CProt_ref::eECFileBuiltIn, CProt_ref::eECFileBuiltIn };
};

/// Enters one line of a table with the table's status; a later line
/// overrides an earlier one for the same number.
void s_ProcessECNumberLine(SECNumberTables& tables, const CTempString& line,
                           CProt_ref::EECNumberStatus status);

/// Enters the table "ecnum_<name>.txt" of `dir`, or, when `dir` is empty or
/// the file does not open, the built-in lines (a null line counts as empty).
CProt_ref::EECNumberFileStatus
s_LoadECNumberTable(SECNumberTables& tables, const std::string& dir, const std::string& name,
                    const char* const* lines, size_t count, CProt_ref::EECNumberStatus status);

/// The process-wide tables, loaded on the first call.
const SECNumberTables& s_InitializeECNumberMaps(void);

} // namespace objects
} // namespace vorn

#endif
