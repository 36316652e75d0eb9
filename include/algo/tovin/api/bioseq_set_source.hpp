#ifndef ALGO_TOVIN_API___BIOSEQ_SET_SOURCE__HPP
#define ALGO_TOVIN_API___BIOSEQ_SET_SOURCE__HPP

/// @file bioseq_set_source.hpp
/// Queries and residues straight from raw Bioseqs, without a scope.

#include <algo/tovin/api/query_source.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <util/sequtil/sequtil.hpp>
#include <vector>

namespace vorn {
namespace tovin {

/// The Bioseqs of one Bioseq or of a Bioseq-set (nested sets included,
/// depth first); shared with the caller, who keeps them alive.
class CTovinQuerySourceBioseqSet : public ITovinQuerySource
{
public:
    CTovinQuerySourceBioseqSet(const objects::CBioseq& bioseq, bool is_prot);
    CTovinQuerySourceBioseqSet(const objects::CBioseq_set& bss, bool is_prot);

    objects::ENa_strand GetStrand(int index) const override;
    TSeqPos Size(void) const override;
    CConstRef<objects::CSeq_loc> GetMask(int index) override;
    objects::TMaskedQueryRegions GetMaskedRegions(int index) override;
    /// Throws CTovinException when the Bioseq has no id.
    CConstRef<objects::CSeq_loc> GetSeqLoc(int index) const override;
    const objects::CSeq_id* GetSeqId(int index) const override;
    Uint4 GetGeneticCodeId(int index) const override;
    STovinSequence GetTovinSequence(int index, ETovinEncoding encoding,
                                    objects::ENa_strand strand, ESentinelType sentinel,
                                    std::string* warnings = nullptr) const override;
    TSeqPos GetLength(int index) const override;
    std::string GetTitle(int index) const override;
    bool IsFirstOfAPair(int index) const override;
    int GetSegmentInfo(int index) const override;

private:
    void x_BioseqSanityCheck(const objects::CBioseq& bioseq);

    bool m_IsProtein;
    std::vector<CConstRef<objects::CBioseq>> m_Bioseqs;
};

/// The residues of one Seq-data, one per byte, reverse-complemented in
/// place when the minus strand is asked for.
class CTovinSeqVectorFromCSeq_data : public ITovinSeqVector
{
public:
    CTovinSeqVectorFromCSeq_data(const objects::CSeq_data& seq_data, TSeqPos length);
    ~CTovinSeqVectorFromCSeq_data(void) override;

    void SetCoding(objects::CSeq_data::E_Choice coding) override;
    Uint1 operator[](TSeqPos pos) const override;
    STovinSequence GetCompressedPlusStrand(void) override;

protected:
    TSeqPos x_Size(void) const override;
    void x_SetPlusStrand(void) override;
    void x_SetMinusStrand(void) override;

private:
    void x_ComplementData(void);
    CSeqUtil::ECoding x_Encoding_CSeq_data2CSeqUtil(objects::CSeq_data::E_Choice c);

    std::vector<char> m_SequenceData;
    CSeqUtil::ECoding m_Encoding;
};

} // namespace tovin
} // namespace vorn

#endif
