#ifndef OBJECTS_SEQLOC___SEQ_BOND__HPP
#define OBJECTS_SEQLOC___SEQ_BOND__HPP

/// @file Seq_bond.hpp
/// A bond between two points.

#include <objects/seqloc/Seq_bond_.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqloc/seq_pos.hpp>

namespace vorn {
namespace objects {

class CSeq_bond : public CSeq_bond_Base
{
    typedef CSeq_bond_Base Tparent;
public:
    CSeq_bond(void) {}
    ~CSeq_bond(void) {}

    /// The smaller (larger) point; the extreme takes no part.
    TSeqPos GetStart(ESeqLocExtremes ext) const;
    TSeqPos GetStop(ESeqLocExtremes ext) const;
    bool IsSetStrand(EIsSetStrand flag = eIsSetStrand_Any) const;
    ENa_strand GetStrand(void) const;

private:
    CSeq_bond(const CSeq_bond&) = delete;
    CSeq_bond& operator=(const CSeq_bond&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
