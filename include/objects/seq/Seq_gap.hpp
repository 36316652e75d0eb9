#ifndef OBJECTS_SEQ___SEQ_GAP__HPP
#define OBJECTS_SEQ___SEQ_GAP__HPP

/// @file Seq_gap.hpp
/// A gap of an assembled sequence: its type, linkage and the evidence of
/// the linkage, kept consistent as the gap is edited.

#include <objects/seq/Seq_gap_.hpp>
#include <objects/seq/Linkage_evidence.hpp>
#include <corelib/tempstr.hpp>

#include <map>
#include <string>

namespace vorn {
namespace objects {

class CSeq_gap : public CSeq_gap_Base
{
    typedef CSeq_gap_Base Tparent;
public:
    /// What linkage evidence a gap-type name admits.
    enum EEvidenceRule {
        eEvidence_UnspecifiedOnly = 0,
        eEvidence_Forbidden       = 1,
        eEvidence_Required        = 2
    };
    struct SGapTypeInfo {
        TType m_GapType;
        EEvidenceRule m_EvidenceRule;
    };
    typedef std::map<std::string, SGapTypeInfo> TGapTypeNameMap;

    CSeq_gap(void) {}
    ~CSeq_gap(void) {}

    /// The gap-type names of sequence input, built once.
    static const TGapTypeNameMap& GetNameToGapTypeInfoMap(void);
    /// The row of a name in any case, with spaces or underscores for its
    /// hyphens; null for no row.
    static const SGapTypeInfo* NameToGapTypeInfo(const CTempString& name);

    /// Adds the evidence to a repeat or scaffold gap and makes it linked;
    /// true when the evidence is on the gap afterwards.
    bool AddLinkageEvidence(CLinkage_evidence::TType evidence_type);
    /// Sets the type and brings linkage and evidence in line with it.
    void ChangeType(TType gap_type);
    /// A linked scaffold, or linked repeat, gap with this one evidence.
    bool SetLinkageTypeScaffold(CLinkage_evidence::TType evidence_type);
    bool SetLinkageTypeLinkedRepeat(CLinkage_evidence::TType evidence_type);

private:
    CSeq_gap(const CSeq_gap&) = delete;
    CSeq_gap& operator=(const CSeq_gap&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
