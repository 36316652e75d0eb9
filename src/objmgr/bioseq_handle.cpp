#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/data_source.hpp>

namespace vorn {
namespace objects {

TSeqPos CBioseq_Handle::GetBioseqLength(void) const
{
    const CBioseq_Info& info = x_GetInfo();
    if (info.IsSetInst_Length()) {
        return info.GetInst_Length();
    }
    return info.GetSeqMap().GetLength(&GetScope());
}

bool CBioseq_Handle::IsSetInst_Length(void) const
{
    return x_GetInfo().IsSetInst_Length();
}

TSeqPos CBioseq_Handle::GetInst_Length(void) const
{
    return x_GetInfo().GetInst_Length();
}

bool CBioseq_Handle::IsNa(void) const
{
    CSeq_inst::TMol mol = GetInst_Mol();
    return mol == CSeq_inst::eMol_dna || mol == CSeq_inst::eMol_rna ||
        mol == CSeq_inst::eMol_na;
}

bool CBioseq_Handle::IsAa(void) const
{
    return GetInst_Mol() == CSeq_inst::eMol_aa;
}

const CSeqMap& CBioseq_Handle::GetSeqMap(void) const
{
    return x_GetInfo().GetSeqMap();
}

CSeqVector CBioseq_Handle::GetSeqVector(EVectorCoding coding, ENa_strand strand) const
{
    return CSeqVector(*this, coding, strand);
}

CSeqVector CBioseq_Handle::GetSeqVector(ENa_strand strand) const
{
    return CSeqVector(*this, eVectorCoding_Vorn, strand);
}

CSeqVector CBioseq_Handle::GetSeqVector(EVectorCoding coding, EVectorStrand strand) const
{
    return CSeqVector(*this, coding,
                      strand == eVectorStrand_Minus ? eNa_strand_minus : eNa_strand_plus);
}

CSeqVector CBioseq_Handle::GetSeqVector(EVectorStrand strand) const
{
    return GetSeqVector(eVectorCoding_Vorn, strand);
}

int CBioseq_Handle::GetFeatureFetchPolicy(void) const
{
    return x_GetInfo().GetFeatureFetchPolicy();
}

int CBioseq_Handle::GetSequenceClass(void) const
{
    return x_GetInfo().GetSequenceClass();
}

} // namespace objects
} // namespace vorn
