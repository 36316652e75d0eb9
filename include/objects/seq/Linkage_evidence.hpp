#ifndef OBJECTS_SEQ___LINKAGE_EVIDENCE__HPP
#define OBJECTS_SEQ___LINKAGE_EVIDENCE__HPP

/// @file Linkage_evidence.hpp
/// How the linkage across a gap was established, and its names in text.

#include <objects/seq/Linkage_evidence_.hpp>
#include <corelib/tempstr.hpp>

#include <list>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CLinkage_evidence : public CLinkage_evidence_Base
{
    typedef CLinkage_evidence_Base Tparent;
public:
    typedef std::list<CRef<CLinkage_evidence> > TLinkage_evidence;

    CLinkage_evidence(void) {}
    ~CLinkage_evidence(void) {}

    /// Appends one entry per name; at an unknown name nothing stays added
    /// and the result is false.
    static bool GetLinkageEvidence(TLinkage_evidence& output,
                                   const std::vector<std::string>& linkage_evidence);
    /// The same for names separated by ";".
    static bool GetLinkageEvidence(TLinkage_evidence& output,
                                   const std::string& linkage_evidence);
    /// Appends the names, each after ";" when the output is not empty; an
    /// entry without a name is written "UNKNOWN" and makes the result false.
    static bool VecToString(std::string& output, const TLinkage_evidence& linkage_evidence);

private:
    CLinkage_evidence(const CLinkage_evidence&) = delete;
    CLinkage_evidence& operator=(const CLinkage_evidence&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
