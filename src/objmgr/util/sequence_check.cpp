// Checks of a location against the sequences of a scope: soundness,
// partial ends and the order of its parts.

#include "sequence_priv.hpp"

#include <objects/general/Int_fuzz.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <serial/iterator.hpp>

namespace vorn {
namespace objects {
namespace sequence {

namespace {

// Inspects a location and reports whether its pieces are valid, which of its ends are partial, and
// whether its parts run in order along a bioseq. SeqLocCheck walks the nested locations and keeps
// the worst result. SeqLocPartialCheck finds the outermost parts first, then visits the parts
// again and gathers flag bits, handing intervals to SeqIntPartialCheck, which adds to the same
// bits. BadSeqLocSortOrder maps the location onto the bioseq before comparing neighbours. A null
// scope makes the partial and order checks return 0 or false, so those values alone do not prove a
// location good.
bool s_IsLimUnkGtLt(const CInt_fuzz& fuzz)
{
    return fuzz.IsLim() &&
        (fuzz.GetLim() == CInt_fuzz::eLim_unk || fuzz.GetLim() == CInt_fuzz::eLim_gt ||
         fuzz.GetLim() == CInt_fuzz::eLim_lt);
}

// The start takes precedence when a part is both first and last, so a lone point with a limit fuzz
// reports fLocPartialStart without a stop bit.
unsigned int s_EndBit(bool is_first, bool is_last)
{
    return is_first ? fLocPartialStart : is_last ? fLocPartialStop : fLocPartialInternal;
}

/// The location mapped onto the bioseq; null when nothing of it lies there.
CRef<CSeq_loc> s_MapToBioseq(const CBioseq_Handle& bsh, const CSeq_loc& loc)
{
    CRef<CSeq_loc> mapped = bsh.MapLocation(loc);
    if (!mapped || mapped->IsNull() || mapped->IsEmpty()) {
        return CRef<CSeq_loc>();
    }
    return mapped;
}

} // namespace

ELocCheckResult SeqLocCheck(const CSeq_loc& loc, CScope* scope)
{
    const ENa_strand strand = GetStrand(loc, scope);
    // An undetermined or mixed strand is only a warning; an invalid piece found below replaces it
    // with an error, and nothing lowers the result again.
    ELocCheckResult result = strand == eNa_strand_unknown || strand == eNa_strand_other
        ? eLocCheckWarning : eLocCheckOk;
    // The type iterator also descends into nested locations, so the pieces of a mix are checked
    // without a case of their own. Kinds not listed in the switch count as valid.
    for (CTypeConstIterator<CSeq_loc> it{CBeginInfo(loc)}; it; ++it) {
        bool valid = true;
        switch (it->Which()) {
        case CSeq_loc::e_Int:
            valid = IsValid(it->GetInt(), scope);
            break;
        case CSeq_loc::e_Pnt:
            valid = IsValid(it->GetPnt(), scope);
            break;
        case CSeq_loc::e_Packed_pnt:
            valid = IsValid(it->GetPacked_pnt(), scope);
            break;
        case CSeq_loc::e_Packed_int:
            for (const CRef<CSeq_interval>& ival : it->GetPacked_int().Get()) {
                if (!IsValid(*ival, scope)) {
                    valid = false;
                    break;
                }
            }
            break;
        default:
            break;
        }
        if (!valid) {
            result = eLocCheckError;
        }
    }
    return result;
}

// Adds to the bits and never clears them, so one variable can collect the findings of many
// intervals. The flags is_first and is_last refer to biological order, which is why the strand
// decides which end of the interval each one concerns.
void SeqIntPartialCheck(const CSeq_interval& itv, unsigned int& bits, bool is_first,
                        bool is_last, CScope& scope)
{
    // On the minus strand the low coordinate is the biological stop and the high one the start. An
    // unset strand is treated as plus.
    const bool minus = itv.IsSetStrand() && itv.GetStrand() == eNa_strand_minus;

    if (itv.IsSetFuzz_from()) {
        const CInt_fuzz& fuzz = itv.GetFuzz_from();
        if (fuzz.IsLim()) {
            const CInt_fuzz::ELim lim = fuzz.GetLim();
            // The low end can only extend downwards, so "greater than" points into the interval
            // and is flagged as a wrong limit.
            if (lim == CInt_fuzz::eLim_gt) {
                bits |= fLocPartialLimWrong;
            }
            else if (lim == CInt_fuzz::eLim_lt || lim == CInt_fuzz::eLim_unk) {
                // A minus interval at 5 to 99 that is the only part, with "less than" on its low
                // end, is last, so it gets fLocPartialStop; as 5 is not 0 it also gets
                // fLocPartialNoStop.
                const bool at_end = minus ? is_last : is_first;
                bits |= at_end ? (minus ? fLocPartialStop : fLocPartialStart)
                               : fLocPartialInternal;
                // A partial end is expected to touch the edge of the sequence; the extra bit
                // records that it stops short of it.
                if (itv.GetFrom() != 0) {
                    bits |= at_end ? (minus ? fLocPartialNoStop : fLocPartialNoStart)
                                   : fLocPartialNoInternal;
                }
            }
        }
        else if (fuzz.IsRange()) {
            // A range fuzz marks only the outer end of the location; on an inner end it sets no
            // bit, unlike a limit.
            if (minus ? is_last : is_first) {
                bits |= minus ? fLocPartialStop : fLocPartialStart;
            }
        }
    }

    if (itv.IsSetFuzz_to()) {
        const CInt_fuzz& fuzz = itv.GetFuzz_to();
        if (fuzz.IsLim()) {
            const CInt_fuzz::ELim lim = fuzz.GetLim();
            if (lim == CInt_fuzz::eLim_lt) {
                bits |= fLocPartialLimWrong;
                return;
            }
            // Other limits say nothing about a partial end. Fuzz that is not a limit at all passes
            // on and is handled like an unknown limit.
            if (lim != CInt_fuzz::eLim_unk && lim != CInt_fuzz::eLim_gt) {
                return;
            }
        }
        // Stays false when the sequence cannot be found, so an unresolved id never adds a "No"
        // bit. On a sequence of length 100, an end at 99 touches the edge and one at 98 is missing
        // it.
        bool missing = false;
        CBioseq_Handle bh = scope.GetBioseqHandle(itv.GetId());
        if (bh) {
            missing = itv.GetTo() != bh.GetBioseqLength() - 1;
        }
        // Mirror of the test for the low end: on the minus strand the high coordinate belongs to
        // the first part, not the last.
        const bool at_end = minus ? is_first : is_last;
        if (at_end) {
            bits |= minus ? fLocPartialStart : fLocPartialStop;
            if (missing) {
                bits |= minus ? fLocPartialNoStart : fLocPartialNoStop;
            }
        }
        else {
            bits |= fLocPartialInternal;
            if (missing) {
                bits |= fLocPartialNoInternal;
            }
        }
    }
}

// Returns the bits joined by OR. Zero means no sign of a partial end, but also a null scope or a
// location without any non-empty part.
int SeqLocPartialCheck(const CSeq_loc& loc, CScope* scope)
{
    if (!scope) {
        return 0;
    }
    // Addresses of the embedding locations, compared by identity in the second pass; two parts
    // with equal contents are still told apart.
    const CSeq_loc* first = nullptr;
    const CSeq_loc* last = nullptr;
    for (CSeq_loc_CI it(loc, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Biological);
         it; ++it) {
        if (!first) {
            first = &it.GetEmbeddingSeq_loc();
        }
        last = &it.GetEmbeddingSeq_loc();
    }
    if (!first) {
        return 0;
    }

    unsigned int bits = 0;
    // Empty parts are let in this time so that null gaps are seen. The first pass skipped them, so
    // a null matches neither first nor last and sets the internal bit.
    for (CSeq_loc_CI it(loc, CSeq_loc_CI::eEmpty_Allow, CSeq_loc_CI::eOrder_Biological);
         it; ++it) {
        const CSeq_loc& part = it.GetEmbeddingSeq_loc();
        const bool is_first = &part == first;
        const bool is_last = &part == last;
        switch (part.Which()) {
        case CSeq_loc::e_Null:
            bits |= s_EndBit(is_first, is_last);
            break;
        case CSeq_loc::e_Int:
            SeqIntPartialCheck(part.GetInt(), bits, is_first, is_last, *scope);
            break;
        case CSeq_loc::e_Packed_int: {
            const CPacked_seqint::Tdata& ivals = part.GetPacked_int().Get();
            // All intervals of a packed location share one embedding location, so the index is
            // needed to limit the first and last flags to its outer intervals.
            size_t k = 0;
            for (const CRef<CSeq_interval>& ival : ivals) {
                SeqIntPartialCheck(*ival, bits, is_first && k == 0,
                                   is_last && k + 1 == ivals.size(), *scope);
                ++k;
            }
            // the packed location's own parts are all handled now
            for (size_t skip = 1; skip < ivals.size() && it; ++skip) {
                ++it;
            }
            break;
        }
        case CSeq_loc::e_Pnt:
            if (part.GetPnt().IsSetFuzz() && s_IsLimUnkGtLt(part.GetPnt().GetFuzz())) {
                bits |= s_EndBit(is_first, is_last);
            }
            break;
        case CSeq_loc::e_Packed_pnt:
            if (part.GetPacked_pnt().IsSetFuzz() &&
                s_IsLimUnkGtLt(part.GetPacked_pnt().GetFuzz())) {
                bits |= s_EndBit(is_first, is_last);
            }
            break;
        case CSeq_loc::e_Whole: {
            CBioseq_Handle bh = scope->GetBioseqHandle(part.GetWhole());
            if (!bh) {
                break;
            }
            // A whole location has no fuzz, so its partial ends are read from the completeness in
            // the molecule descriptor. Without a bioseq, descriptor or completeness it adds
            // nothing.
            CSeqdesc_CI desc(bh, CSeqdesc::e_Molinfo);
            if (!desc || !desc->GetMolinfo().IsSetCompleteness()) {
                break;
            }
            switch (desc->GetMolinfo().GetCompleteness()) {
            case CMolInfo::eCompleteness_partial:
                bits |= fLocPartialOther;
                break;
            case CMolInfo::eCompleteness_no_left:
                bits |= is_first ? fLocPartialStart : fLocPartialInternal;
                break;
            case CMolInfo::eCompleteness_no_right:
                bits |= is_last ? fLocPartialStop : fLocPartialInternal;
                break;
            case CMolInfo::eCompleteness_no_ends:
                bits |= fLocPartialStart | fLocPartialStop;
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
    return int(bits);
}

// Looks for a neighbouring pair out of order. False also covers a location that does not map to
// the bioseq and an exception on the way.
bool BadSeqLocSortOrder(const CBioseq_Handle& bsh, const CSeq_loc& loc)
{
    try {
        // Parts may lie on different sequences, whose positions cannot be compared; mapping puts
        // them into the coordinates of one bioseq.
        CRef<CSeq_loc> mapped = s_MapToBioseq(bsh, loc);
        if (!mapped) {
            return false;
        }
        CSeq_loc_CI it(*mapped, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Biological);
        if (!it) {
            return false;
        }
        CRange<TSeqPos> prev = it.GetRange();
        for (++it; it; ++it) {
            const CRange<TSeqPos> r = it.GetRange();
            // Minus parts must not rise in their high ends, other parts must not fall in their low
            // ends; equal ends pass. Plus parts 50 to 59 then 10 to 19 are bad, as 10 is below 50,
            // while the same pair on the minus strand is fine, as 59 is not below 19.
            if (it.IsSetStrand() && it.GetStrand() == eNa_strand_minus) {
                if (prev.GetTo() < r.GetTo()) {
                    return true;
                }
            }
            else if (r.GetFrom() < prev.GetFrom()) {
                return true;
            }
            prev = r;
        }
    }
    catch (CException&) {
    }
    return false;
}

bool BadSeqLocSortOrder(const CBioseq& seq, const CSeq_loc& loc, CScope* scope)
{
    if (!scope) {
        return false;
    }
    // Also covers the handle lookup, which runs before the other overload enters its own try
    // block.
    try {
        return BadSeqLocSortOrder(scope->GetBioseqHandle(seq), loc);
    }
    catch (CException&) {
        return false;
    }
}

} // namespace sequence
} // namespace objects
} // namespace vorn
