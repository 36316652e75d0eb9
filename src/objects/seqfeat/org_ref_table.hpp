#ifndef OBJECTS_SEQFEAT___ORG_REF_TABLE__HPP
#define OBJECTS_SEQFEAT___ORG_REF_TABLE__HPP

// The lines of the popular-organism table read into a map: used by the
// table of Org_ref.cpp and by the fuzz target of the table's lines.

#include <objects/seqfeat/Org_ref.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/vornstr.hpp>

#include <map>
#include <string>

namespace vorn {
namespace objects {
namespace org_ref_table {

/// Scientific name, without regard to case, to the organism of its line.
typedef std::map<std::string, CRef<COrg_ref>, PNocase> TMap;

/// Adds the organism of a line of eight tab-separated fields (scientific
/// and common name, nuclear, mitochondrial and plastid code, tax id,
/// division, lineage; "-" for none) and appends its name to `names`; a
/// line of another field count is passed over.  A later line of a name
/// replaces the organism of an earlier one.
void AddLine(const CTempString& line, TMap& map, COrg_ref::TTaxnameList& names);

} // namespace org_ref_table
} // namespace objects
} // namespace vorn

#endif
