#ifndef ALGO_TOVIN_API___SEQVECTOR_OM__HPP
#define ALGO_TOVIN_API___SEQVECTOR_OM__HPP

/// @file seqvector_om.hpp
/// A sequence view over a location held by the object manager, and the
/// residue buffer cut from it.

#include <algo/tovin/api/query_source.hpp>
// Counted scope references need the parts a scope holds complete.
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_vector.hpp>

#include <string>

namespace vorn {
namespace tovin {

/// Lives for one extraction; the location and the scope outlive it.
class CTovinSeqVectorOM : public ITovinSeqVector
{
public:
    CTovinSeqVectorOM(const objects::CSeq_loc& seqloc, objects::CScope& scope);
    ~CTovinSeqVectorOM(void) override;

    void SetCoding(objects::CSeq_data::E_Choice coding) override;
    Uint1 operator[](TSeqPos pos) const override;
    void GetResidues(TSeqPos count, unsigned char* buf) const override;
    /// Gap positions come out as 15 (any base) whatever the coding.
    void GetStrandData(objects::ENa_strand strand, unsigned char* buf) override;
    /// Ambiguous bases resolved the same way for the same sequence.
    STovinSequence GetCompressedPlusStrand(void) override;

protected:
    TSeqPos x_Size(void) const override;
    void x_SetPlusStrand(void) override;
    void x_SetMinusStrand(void) override;

private:
    void x_SetStrand(objects::ENa_strand target);

    const objects::CSeq_loc& m_SeqLoc;
    objects::CScope& m_Scope;
    objects::CSeqVector m_SeqVector;
};

STovinSequence GetSequence(const objects::CSeq_loc& sl, ETovinEncoding encoding,
                           objects::CScope* scope, objects::ENa_strand strand,
                           ESentinelType sentinel, std::string* warnings = nullptr);

} // namespace tovin
} // namespace vorn

#endif
