#ifndef ALGO_TOVIN_FORMAT___TOVIN_SAM__HPP
#define ALGO_TOVIN_FORMAT___TOVIN_SAM__HPP

/// @file tovin_sam.hpp
/// SAM output of a search: which row is the read, the header's order and
/// program line, and diagonal alignments made dense first.

#include <objtools/format/sam_formatter.hpp>

#include <ostream>
#include <string>

namespace vorn {

class CTovin_SAM_Formatter : public objects::CSAM_Formatter
{
public:
    /// `custom_spec` may name "SR" (the search query is the read) and "SQ"
    /// (the read's residues are written).
    CTovin_SAM_Formatter(std::ostream& out, objects::CScope& scope,
                         const std::string& custom_spec,
                         const objects::CSAM_Formatter::SProgramInfo& program_info);

    /// `aln_set` holds at least one alignment.
    void Print(const objects::CSeq_align_set& aln_set);

private:
    void x_ProcessCustomSpec(const std::string& custom_spec,
                             const objects::CSAM_Formatter::SProgramInfo& info);
    void x_Print(const objects::CSeq_align_set& aln_set);

    int m_TargetRow;
    TFlags m_Flags;
};

}  // namespace vorn

#endif
