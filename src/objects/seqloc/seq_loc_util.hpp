#ifndef OBJECTS_SEQLOC___SEQ_LOC_UTIL__HPP
#define OBJECTS_SEQLOC___SEQ_LOC_UTIL__HPP

// Shared by the Seq-loc units.

#include <objects/seqloc/seq_pos.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <objects/general/Int_fuzz.hpp>

#include <string>

namespace vorn {
namespace objects {

/// One past `to`: the largest position cannot grow, so it gives the end
/// of every range rather than wrapping round to 0.
inline TSeqPos g_ToOpen(TSeqPos to)
{
    return to == kInvalidSeqPos ? kInvalidSeqPos : to + 1;
}

/// The strand of the opposite strand; an unset strand counts as plus.
inline ENa_strand g_FlippedStrand(bool is_set, ENa_strand s)
{
    if (!is_set) {
        return eNa_strand_minus;
    }
    switch (s) {
    case eNa_strand_unknown:
    case eNa_strand_plus:     return eNa_strand_minus;
    case eNa_strand_minus:    return eNa_strand_plus;
    case eNa_strand_both:     return eNa_strand_both_rev;
    case eNa_strand_both_rev: return eNa_strand_both;
    default:                  return s;
    }
}

/// A new fuzz object equal to `src`.
inline CRef<CInt_fuzz> g_CopyFuzz(const CInt_fuzz& src)
{
    CRef<CInt_fuzz> fuzz(new CInt_fuzz);
    fuzz->Assign(src);
    return fuzz;
}

[[noreturn]] inline void g_ThrowSeqLoc(CSeqLocException::EErrCode code,
                                       const std::string& message)
{
    throw CSeqLocException(DIAG_COMPILE_INFO, 0, code, message);
}

/// Equiv sets by size: fewer parts first, then more alternatives, then
/// the earlier one.
struct PByLevel
{
    typedef CSeq_loc_CI_Impl::SEquivSet SEquivSet;

    bool operator()(const SEquivSet* a, const SEquivSet* b) const
    {
        if (a->m_Parts.back() != b->m_Parts.back()) {
            return a->m_Parts.back() < b->m_Parts.back();
        }
        if (a->m_Parts.size() != b->m_Parts.size()) {
            return a->m_Parts.size() > b->m_Parts.size();
        }
        return a < b;
    }
};

} // namespace objects
} // namespace vorn

#endif
