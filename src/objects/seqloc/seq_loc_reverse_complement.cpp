// Reverse complement of a location: positions stay, strands flip and the
// parts of a list come in the order of the opposite strand.

#include <objects/seqloc/seq_loc_reverse_complement.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include "seq_loc_util.hpp"

namespace vorn {
namespace objects {

namespace {

// Builds a new location covering the same positions on the opposite strand and leaves the source
// alone. GetReverseComplement chooses by variant: s_RevCopy handles the pieces that carry a strand
// themselves, and mixes and equivs call the function again for each part.
template <class T>
CRef<T> s_RevCopy(const T& src)
{
    CRef<T> copy(new T);
    copy->Assign(src);
    copy->SetStrand(g_FlippedStrand(src.IsSetStrand(), src.IsSetStrand() ? src.GetStrand()
                                                                       : eNa_strand_unknown));
    return copy;
}

} // namespace

// The caller takes over the returned object, as the recursive calls do by wrapping it in a CRef at
// once. The helper is only passed down.
CSeq_loc* GetReverseComplement(const CSeq_loc& loc, CReverseComplementHelper* helper)
{
    CRef<CSeq_loc> rc(new CSeq_loc);
    switch (loc.Which()) {
    case CSeq_loc::e_Null:
    case CSeq_loc::e_Empty:
    case CSeq_loc::e_Whole:
        // These carry no strand to flip, so a plain copy is enough.
        rc->Assign(loc);
        break;
    case CSeq_loc::e_Int:
        rc->SetInt(*s_RevCopy(loc.GetInt()));
        break;
    case CSeq_loc::e_Packed_int: {
        CPacked_seqint::Tdata& dst = rc->SetPacked_int().Set();
        for (const CRef<CSeq_interval>& itv : loc.GetPacked_int().Get()) {
            // Adding at the front reverses the order: 1-10, 21-30 on plus becomes c30-21, c10-1.
            dst.push_front(s_RevCopy(*itv));
        }
        break;
    }
    case CSeq_loc::e_Pnt:
        rc->SetPnt(*s_RevCopy(loc.GetPnt()));
        break;
    case CSeq_loc::e_Packed_pnt:
        rc->SetPacked_pnt(*s_RevCopy(loc.GetPacked_pnt()));
        break;
    case CSeq_loc::e_Mix: {
        CSeq_loc_mix::Tdata& dst = rc->SetMix().Set();
        for (const CRef<CSeq_loc>& part : loc.GetMix().Get()) {
            dst.push_front(CRef<CSeq_loc>(GetReverseComplement(*part, helper)));
        }
        break;
    }
    case CSeq_loc::e_Equiv: {
        CSeq_loc_equiv::Tdata& dst = rc->SetEquiv().Set();
        for (const CRef<CSeq_loc>& part : loc.GetEquiv().Get()) {
            // The parts of an equiv are alternatives, not a sequence of steps, so they keep their
            // order.
            dst.push_back(CRef<CSeq_loc>(GetReverseComplement(*part, helper)));
        }
        break;
    }
    case CSeq_loc::e_Bond: {
        // the two ends trade places, as the parts of a list do
        const CSeq_bond& src = loc.GetBond();
        CSeq_bond& dst = rc->SetBond();
        if (src.IsSetB()) {
            dst.SetA(*s_RevCopy(src.GetB()));
            dst.SetB(*s_RevCopy(src.GetA()));
        } else {
            // A lone end stays in A, with B left unset.
            dst.SetA(*s_RevCopy(src.GetA()));
        }
        break;
    }
    // Variants not listed above, feature locations among them, end here; the CRef frees the
    // unfinished result.
    default:
        throw CException(DIAG_COMPILE_INFO, 0, CException::eUnknown,
                         "CSeq_loc::GetReverseComplement -- unsupported location type");
    }
    return rc.Release();
}

} // namespace objects
} // namespace vorn
