#ifndef ALGO_TOVIN_API___OBJMGR_QUERY_SOURCE__HPP
#define ALGO_TOVIN_API___OBJMGR_QUERY_SOURCE__HPP

/// @file objmgr_query_source.hpp
/// Queries or subjects held in scopes, as a query vector or as a location
/// vector, seen as a query source.

#include <algo/tovin/api/query_source.hpp>
#include <algo/tovin/api/search_messages.hpp>
#include <algo/tovin/api/sseqloc.hpp>
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/tovininput/tovin_query_vector.hpp>
#include <objects/seqloc/Packed_seqint.hpp>

#include <vector>

namespace vorn {
namespace tovin {

class CTovinOptions;

class CTovinQuerySourceOM : public ITovinQuerySource
{
public:
    /// Without options the elements' own masks are used as they are.
    CTovinQuerySourceOM(TSeqLocVector& v, ETovinProgramType program);
    CTovinQuerySourceOM(TSeqLocVector& v, const CTovinOptions* opts);
    CTovinQuerySourceOM(CTovinQueryVector& v, ETovinProgramType program);
    CTovinQuerySourceOM(CTovinQueryVector& v, const CTovinOptions* opts);
    ~CTovinQuerySourceOM(void) override;

    objects::ENa_strand GetStrand(int index) const override;
    TSeqPos Size(void) const override;
    CConstRef<objects::CSeq_loc> GetMask(int index) override;
    objects::TMaskedQueryRegions GetMaskedRegions(int index) override;
    CConstRef<objects::CSeq_loc> GetSeqLoc(int index) const override;
    const objects::CSeq_id* GetSeqId(int index) const override;
    Uint4 GetGeneticCodeId(int index) const override;
    STovinSequence GetTovinSequence(int index, ETovinEncoding encoding,
                                    objects::ENa_strand strand, ESentinelType sentinel,
                                    std::string* warnings = nullptr) const override;
    TSeqPos GetLength(int index) const override;
    std::string GetTitle(int index) const override;
    /// Made from the query's sequence in its scope when called, which
    /// must be before the scope lets the sequence go.
    std::function<std::string(void)> GetTitleMaker(int index) const override;
    bool IsFirstOfAPair(int index) const override;
    int GetSegmentInfo(int index) const override;

private:
    objects::CScope& x_GetScope(int index) const;
    void x_CalculateMasks(void);
    void x_AutoDetectGeneticCodes(void);

    CRef<CTovinQueryVector> m_QueryVector;
    TSeqLocVector* m_TSeqLocVector;
    bool m_OwnTSeqLocVector;
    const CTovinOptions* m_Options;
    bool m_CalculatedMasks;
    ETovinProgramType m_Program;
};

void SetupQueryInfo(TSeqLocVector& queries, ETovinProgramType program,
                    objects::ENa_strand strand_option, TovinQueryInfo** qinfo);
void SetupQueries(TSeqLocVector& queries, TovinQueryInfo* qinfo, TOVIN_SequenceBlk** seqblk,
                  ETovinProgramType program, objects::ENa_strand strand_option,
                  TSearchMessages& messages);

/// One interval per element, on the element's id; empty for no elements.
CRef<objects::CPacked_seqint> TSeqLocVector2Packed_seqint(const TSeqLocVector& sequences);

} // namespace tovin
} // namespace vorn

#endif
