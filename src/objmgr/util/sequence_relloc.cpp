// Locations relative to a parent location, and their use in mapping
// between a feature's location and its product.

#include "sequence_priv.hpp"

#include <objects/general/Int_fuzz.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>

namespace vorn {
namespace objects {

namespace {

/// One piece of a location, an open end resolved from the scope.
struct SPiece
{
    CSeq_id_Handle  idh;
    // The raw pointers, fuzz included, own nothing, so what they point to must outlive the piece.
    // A null fuzz pointer means the end has no fuzz.
    const CSeq_id*  id;
    TSeqPos         from;
    TSeqPos         to;         ///< inclusive
    ENa_strand      strand;
    const CInt_fuzz* fuzz_from;
    const CInt_fuzz* fuzz_to;
};

// Biological order matters to the callers: they add up piece lengths as they go, so a piece's
// place in the list fixes its relative offset. Empty parts are skipped.
std::vector<SPiece> s_Pieces(const CSeq_loc& loc, CScope* scope)
{
    std::vector<SPiece> pieces;
    for (CSeq_loc_CI it(loc, CSeq_loc_CI::eEmpty_Skip, CSeq_loc_CI::eOrder_Biological);
         it; ++it) {
        const CRange<TSeqPos> r = it.GetRange();
        SPiece p;
        p.idh = it.GetSeq_id_Handle();
        p.id = &it.GetSeq_id();
        p.from = r.GetFrom();
        p.to = r.GetTo();
        // A whole part comes with an open end instead of a real length, so the scope supplies it:
        // a sequence of 500 bases ends at 499. With a null scope the iterator's own end is kept.
        if (r.GetToOpen() == kInvalidSeqPos && scope) {
            p.to = sequence::GetLength(it.GetSeq_id(), scope) - 1;
        }
        p.strand = it.IsSetStrand() ? it.GetStrand() : eNa_strand_unknown;
        p.fuzz_from = it.GetFuzzFrom();
        p.fuzz_to = it.GetFuzzTo();
        pieces.push_back(p);
    }
    return pieces;
}

// Flips the direction and keeps the both-strands kind. A strand without a direction, such as
// unknown, comes back as it went in.
ENa_strand s_Reverse(ENa_strand s)
{
    switch (s) {
    case eNa_strand_plus:     return eNa_strand_minus;
    case eNa_strand_minus:    return eNa_strand_plus;
    case eNa_strand_both:     return eNa_strand_both_rev;
    case eNa_strand_both_rev: return eNa_strand_both;
    default:                  return s;
    }
}

CRef<CInt_fuzz> s_Copy(const CInt_fuzz& f)
{
    CRef<CInt_fuzz> copy(new CInt_fuzz);
    copy->Assign(f);
    return copy;
}

CRef<CInt_fuzz> s_Lim(CInt_fuzz::ELim lim)
{
    CRef<CInt_fuzz> fuzz(new CInt_fuzz);
    fuzz->SetLim(lim);
    return fuzz;
}

CRef<CInt_fuzz> s_Translated(const CInt_fuzz& f, TSeqPos to_pos, TSeqPos from_pos)
{
    CRef<CInt_fuzz> fuzz(new CInt_fuzz);
    fuzz->AssignTranslated(f, to_pos, from_pos);
    return fuzz;
}

/// A child end's fuzz, narrowed by the parent's when the end sits on the
/// parent piece's own end.
CRef<CInt_fuzz> s_EndFuzz(const CInt_fuzz* child, const CInt_fuzz* parent, TSeqPos& pos,
                          bool at_parent_end)
{
    // A relative end is the child's position minus the parent's, so the parent's fuzz enters
    // negated. pos is a reference: should Add move it, the caller's end moves with it.
    CRef<CInt_fuzz> fuzz;
    if (child) {
        fuzz = s_Copy(*child);
    }
    if (at_parent_end && parent) {
        CRef<CInt_fuzz> neg = s_Copy(*parent);
        neg->Negate(pos);
        if (fuzz) {
            fuzz->Add(*neg, pos, pos, CInt_fuzz::eCombine_Narrow);
            // Plus-minus 0 says the end is exact, so the fuzz is dropped and the caller sees a
            // null reference.
            if (fuzz->IsP_m() && fuzz->GetP_m() == 0) {
                fuzz.Reset();
            }
        }
        else {
            fuzz = neg;
        }
    }
    return fuzz;
}

/// `base` (a plus-minus 0 fuzz when null) widened by `extra` anchored at
/// `extra_pos`.
CRef<CInt_fuzz> s_Widened(const CInt_fuzz* base, const CInt_fuzz& extra, TSeqPos pos,
                          TSeqPos extra_pos)
{
    CRef<CInt_fuzz> fuzz;
    if (base) {
        fuzz = s_Copy(*base);
    }
    else {
        // Add needs an object to work on, and plus-minus 0 brings no width of its own.
        fuzz.Reset(new CInt_fuzz);
        fuzz->SetP_m(0);
    }
    fuzz->Add(extra, pos, extra_pos, CInt_fuzz::eCombine_Widen);
    return fuzz;
}

} // namespace

// Turns the child into ranges counted from the parent's biological start and keeps them in
// m_RelRanges. A child piece is tried against the whole parent list, since it may overlap several
// pieces, as an interval crossing an intron does. What lies off the parent is dropped, so the list
// can end up empty.
SRelLoc::SRelLoc(const CSeq_loc& parent, const CSeq_loc& child, CScope* scope,
                 TFlags flags)
    : m_Parent(&parent)
{
    const std::vector<SPiece> parents = s_Pieces(parent, scope);
    for (const SPiece& c : s_Pieces(child, scope)) {
        // pos is the summed length of the parent pieces already passed: 0 for the first and 100
        // for the second of 100..199 and 300..399. It also advances past pieces on another
        // sequence, or later offsets would shift.
        TSeqPos pos = 0;
        for (const SPiece& p : parents) {
            const TSeqPos plen = p.to >= p.from ? p.to + 1 - p.from : 0;
            if (!sequence::IsSameBioseq(c.idh, p.idh, scope,
                                        CScope::eGetBioseq_LoadIfNeeded)) {
                pos += plen;
                continue;
            }
            TSeqPos abs_from, abs_to;
            CRef<CInt_fuzz> fuzz_from, fuzz_to;
            // An end cut back to the parent piece is marked less-than, or greater-than at the
            // other end, to record that the child goes on beyond it.
            if (c.from < p.from) {
                abs_from = p.from;
                fuzz_from = s_Lim(CInt_fuzz::eLim_lt);
            }
            else {
                abs_from = c.from;
                fuzz_from = s_EndFuzz(c.fuzz_from, p.fuzz_from, abs_from, abs_from == p.from);
            }
            if (p.to < c.to) {
                abs_to = p.to;
                fuzz_to = s_Lim(CInt_fuzz::eLim_gt);
            }
            else {
                abs_to = c.to;
                fuzz_to = s_EndFuzz(c.fuzz_to, p.fuzz_to, abs_to, abs_to == p.to);
            }
            // Without overlap the clipped ends cross and nothing is stored: child 250..260 against
            // piece 100..199 gives 250 and 199.
            if (abs_from <= abs_to) {
                CRef<CSeq_interval> r(new CSeq_interval);
                ENa_strand strand;
                // Child 150..320 on plus pieces 100..199 and 300..399 gives 50..99 from the first
                // and, with pos at 100, 100..120 from the second. Fuzz can hold positions itself,
                // so it is translated along with its end.
                if (!sequence::s_IsReverse(p.strand)) {
                    r->SetFrom(abs_from + pos - p.from);
                    r->SetTo(abs_to + pos - p.from);
                    if (fuzz_from) {
                        r->SetFuzz_from(*s_Translated(*fuzz_from, r->GetFrom(), abs_from));
                    }
                    if (fuzz_to) {
                        r->SetFuzz_to(*s_Translated(*fuzz_to, r->GetTo(), abs_to));
                    }
                    strand = c.strand != eNa_strand_unknown ? c.strand : p.strand;
                }
                else {
                    // On a reverse piece offsets run down from p.to, so the ends swap: piece
                    // 100..199 at pos 0 has sigma 199, and child 150..160 becomes 39..49. The fuzz
                    // moves to the opposite end and is negated, because less-than on the sequence
                    // is greater-than along the parent.
                    const TSeqPos sigma = pos + p.to;
                    r->SetFrom(sigma - abs_to);
                    r->SetTo(sigma - abs_from);
                    if (fuzz_from) {
                        CRef<CInt_fuzz> f = s_Translated(*fuzz_from, r->GetTo(), abs_from);
                        f->Negate(r->GetTo());
                        r->SetFuzz_to(*f);
                    }
                    if (fuzz_to) {
                        CRef<CInt_fuzz> f = s_Translated(*fuzz_to, r->GetFrom(), abs_to);
                        f->Negate(r->GetFrom());
                        r->SetFuzz_from(*f);
                    }
                    // The strand is stored relative to the parent, so a minus child on a minus
                    // piece becomes plus.
                    strand = c.strand != eNa_strand_unknown ? s_Reverse(c.strand) : p.strand;
                }
                if (strand != eNa_strand_unknown) {
                    r->SetStrand(strand);
                }

                bool merged = false;
                // A new range is compared with the last stored one alone. Forward ranges 50..99
                // and 100..120 join into 50..120; reverse ranges arrive with falling offsets, so
                // there the new one must end just below the last. fKeepSeparate turns joining off.
                if (!(flags & fKeepSeparate) && !m_RelRanges.empty()) {
                    CSeq_interval& last = *m_RelRanges.back();
                    const bool rev = r->IsSetStrand() && sequence::s_IsReverse(r->GetStrand());
                    const bool last_rev =
                        last.IsSetStrand() && sequence::s_IsReverse(last.GetStrand());
                    if (rev == last_rev) {
                        if (!rev && r->GetFrom() == last.GetTo() + 1) {
                            last.SetTo(r->GetTo());
                            // The joined range now ends where r ends, so it takes r's fuzz or
                            // none. Keeping the old one would leave a clipping mark from the inner
                            // boundary on the outer end.
                            if (r->IsSetFuzz_to()) {
                                last.SetFuzz_to(r->SetFuzz_to());
                            }
                            else {
                                last.ResetFuzz_to();
                            }
                            merged = true;
                        }
                        else if (rev && last.GetFrom() == r->GetTo() + 1) {
                            last.SetFrom(r->GetFrom());
                            if (r->IsSetFuzz_from()) {
                                last.SetFuzz_from(r->SetFuzz_from());
                            }
                            else {
                                last.ResetFuzz_from();
                            }
                            merged = true;
                        }
                    }
                }
                if (!merged) {
                    m_RelRanges.push_back(r);
                }
            }
            pos += plen;
        }
    }
}

// Walks the pieces of new_parent for each stored range and undoes the constructor's arithmetic. A
// range spanning several pieces yields one part per piece, on that piece's sequence id. The
// location passed in decides, not m_Parent.
CRef<CSeq_loc> SRelLoc::Resolve(const CSeq_loc& new_parent, CScope* scope, TFlags) const
{
    CRef<CSeq_loc> result(new CSeq_loc);
    CSeq_loc_mix& mix = result->SetMix();
    const std::vector<SPiece> pieces = s_Pieces(new_parent, scope);

    for (const CRef<CSeq_interval>& rr : m_RelRanges) {
        const CSeq_interval& R = *rr;
        const TSeqPos r_from = R.GetFrom(), r_to = R.GetTo();
        const bool r_strand = R.IsSetStrand() && R.GetStrand() != eNa_strand_unknown;
        // rel is the next relative offset to place, m the offset where the current piece starts
        // and w the one just past its end. After a partial hit rel and m both move to w, so the
        // next non-empty piece carries on without a break.
        TSeqPos rel = r_from, m = 0;
        bool done = false;
        for (const SPiece& p : pieces) {
            const TSeqPos t = p.from, u = p.to + 1;
            if (u <= t) {
                continue;
            }
            const TSeqPos w = m + (u - t);
            if (rel < m || rel >= w) {
                m = w;
                continue;
            }
            TSeqPos abs_from, abs_to;
            bool ends_here;
            ENa_strand strand;
            CRef<CInt_fuzz> fuzz_from, fuzz_to;
            if (!sequence::s_IsReverse(p.strand)) {
                // Range 50..120 on plus pieces 100..199 and 300..399 starts at 150; its end would
                // be 220, so this part stops at 199. The second piece, with m at 100, gives
                // 300..320 and ends the range.
                abs_from = t + rel - m;
                ends_here = !(t + r_to - m > u - 1);
                abs_to = ends_here ? t + r_to - m : u - 1;
                strand = r_strand ? R.GetStrand() : p.strand;
                // The piece's fuzz counts where the part touches the piece's own end, the range's
                // fuzz at the range's own first or last base. Where both apply they are widened
                // into one.
                if (abs_from == t && p.fuzz_from) {
                    fuzz_from = s_Copy(*p.fuzz_from);
                }
                if (rel == r_from && R.IsSetFuzz_from()) {
                    if (fuzz_from) {
                        TSeqPos at = abs_from;
                        fuzz_from->Add(R.GetFuzz_from(), at, r_from,
                                       CInt_fuzz::eCombine_Widen);
                    }
                    else {
                        fuzz_from = s_Translated(R.GetFuzz_from(), abs_from, r_from);
                    }
                }
                if (abs_to == u - 1 && p.fuzz_to) {
                    fuzz_to = s_Copy(*p.fuzz_to);
                }
                if (ends_here && R.IsSetFuzz_to()) {
                    if (fuzz_to) {
                        TSeqPos at = abs_to;
                        fuzz_to->Add(R.GetFuzz_to(), at, r_to, CInt_fuzz::eCombine_Widen);
                    }
                    else {
                        fuzz_to = s_Translated(R.GetFuzz_to(), abs_to, r_to);
                    }
                }
            }
            else {
                // Mirror of the constructor: on reverse piece 100..199 with m at 0, sigma is 199
                // and range 39..49 lands on 150..160. Fuzz swaps ends and is negated here too.
                const TSeqPos sigma = m + u - 1;
                abs_to = sigma - rel;
                // sigma < r_to is tested first because the unsigned difference would otherwise
                // wrap to a huge value and pass for a position in the piece.
                ends_here = !(sigma < r_to || sigma - r_to < t);
                abs_from = ends_here ? sigma - r_to : t;
                strand = r_strand ? s_Reverse(R.GetStrand()) : p.strand;
                const CInt_fuzz* piece_from = abs_from == t ? p.fuzz_from : nullptr;
                const CInt_fuzz* piece_to = abs_to == u - 1 ? p.fuzz_to : nullptr;
                if (ends_here && R.IsSetFuzz_to()) {
                    CRef<CInt_fuzz> neg = s_Copy(R.GetFuzz_to());
                    neg->Negate(r_to);
                    fuzz_from = s_Widened(piece_from, *neg, abs_from, r_to);
                }
                else if (piece_from) {
                    fuzz_from = s_Copy(*piece_from);
                }
                if (rel == r_from && R.IsSetFuzz_from()) {
                    CRef<CInt_fuzz> neg = s_Copy(R.GetFuzz_from());
                    neg->Negate(r_from);
                    fuzz_to = s_Widened(piece_to, *neg, abs_to, r_from);
                }
                else if (piece_to) {
                    fuzz_to = s_Copy(*piece_to);
                }
            }

            CRef<CSeq_loc> out(new CSeq_loc);
            // A point holds a single fuzz, so a one-base part becomes a point only if both ends
            // agree on it; otherwise it stays an interval.
            const bool same_fuzz = (!fuzz_from && !fuzz_to) ||
                (fuzz_from && fuzz_to && fuzz_from->Equals(*fuzz_to));
            if (abs_from == abs_to && same_fuzz) {
                CSeq_point& pnt = out->SetPnt();
                pnt.SetId().Assign(*p.id);
                pnt.SetPoint(abs_from);
                if (strand != eNa_strand_unknown) {
                    pnt.SetStrand(strand);
                }
                if (fuzz_from) {
                    pnt.SetFuzz(*fuzz_from);
                }
            }
            else {
                CSeq_interval& ival = out->SetInt();
                ival.SetId().Assign(*p.id);
                ival.SetFrom(abs_from);
                ival.SetTo(abs_to);
                if (strand != eNa_strand_unknown) {
                    ival.SetStrand(strand);
                }
                if (fuzz_from) {
                    ival.SetFuzz_from(*fuzz_from);
                }
                if (fuzz_to) {
                    ival.SetFuzz_to(*fuzz_to);
                }
            }
            mix.Set().push_back(out);

            if (ends_here) {
                done = true;
                break;
            }
            rel = m = w;
        }
        // The pieces ran out before the range did. Parts already placed stay in the result, and
        // rel, the first offset without a place, is logged.
        if (!done) {
            std::string label;
            new_parent.GetLabel(&label);
            // The length serves the message alone, so failing to measure it must not stop the
            // mapping.
            try {
                const TSeqPos len = sequence::GetLength(new_parent, scope);
                ERR_POST_EX(1210, 8, "SRelLoc::Resolve: Relative position " << rel
                            << " exceeds length (" << len << ") of parent location "
                            << label);
            }
            catch (CObjmgrUtilException&) {
                ERR_POST_EX(1210, 9, "SRelLoc::Resolve: Relative position " << rel
                            << " exceeds length (" "???" ") of parent location " << label);
            }
        }
    }

    // Nothing mapped gives a Null location, one part is returned bare, and more stay in the mix.
    if (mix.Get().empty()) {
        result->SetNull();
    }
    else if (mix.Get().size() == 1) {
        CRef<CSeq_loc> only = mix.Set().front();
        return only;
    }
    return result;
}

namespace sequence {

namespace {

/// The reading-frame offset of a coding region: frame one 0, two 1,
/// three 2, unset 0.
TSeqPos s_FrameBase(const CCdregion& cds)
{
    return cds.IsSetFrame() && cds.GetFrame() > CCdregion::eFrame_not_set
        ? TSeqPos(cds.GetFrame() - 1) : 0;
}

TSeqPos s_LengthOrAllOnes(const CSeq_loc& loc, CScope* scope)
{
    // A failed measurement becomes a length no real offset reaches, so comparisons with the
    // protein's last residue do not match.
    try {
        return GetLength(loc, scope);
    }
    catch (CObjmgrUtilException&) {
        return kInvalidSeqPos;
    }
}

} // namespace

// Expresses source_loc relative to the feature's location, rescales bases to residues for a coding
// region, and resolves the ranges on the product. Other features keep their offsets one to one.
CRef<CSeq_loc> SourceToProduct(const CSeq_feat& feat, const CSeq_loc& source_loc,
                               TS2PFlags flags, CScope* scope, int* frame)
{
    SRelLoc rl(feat.GetLocation(), source_loc, scope,
               (flags & fS2P_KeepSeparate) ? SRelLoc::fKeepSeparate : 0);
    rl.m_Parent.Reset(&feat.GetProduct());

    if (feat.GetData().IsCdregion()) {
        const TSeqPos base = s_FrameBase(feat.GetData().GetCdregion());
        // Adding 3 first keeps the unsigned value from wrapping when the range starts before the
        // frame base: from 0 with base 1 gives 2 % 3 + 1, which is 3.
        if (frame) {
            // nothing of the source on the feature leaves no frame to give
            *frame = rl.m_RelRanges.empty()
                ? 0
                : int((rl.m_RelRanges.front()->GetFrom() + 3 - base) % 3 + 1);
        }
        const TSeqPos prot_len = s_LengthOrAllOnes(feat.GetProduct(), scope);
        for (const CRef<CSeq_interval>& r : rl.m_RelRanges) {
            if (r->IsSetStrand() && s_IsReverse(r->GetStrand())) {
                ERR_POST_EX(1210, 6,
                            "SourceToProduct: parent and child have opposite orientations");
                continue;
            }
            // Both ends round down to the codon holding them: with base 1, offsets 4..10 become
            // residues 1..3.
            const TSeqPos old_from = r->GetFrom(), old_to = r->GetTo();
            r->SetFrom((old_from - base) / 3);
            r->SetTo((old_to - base) / 3);
            if ((flags & fS2P_ClipTerminal) && old_from < old_to &&
                old_to == TSeqPos(3 * prot_len)) {
                r->SetTo(r->GetTo() - 1);
            }
        }
    }
    else if (frame) {
        *frame = 0;
    }
    return rl.Resolve(*rl.m_Parent, scope);
}

// Goes the other way, from product offsets to the feature's location. A residue covers three
// bases, so the end adds 2: with base 0, residues 2..3 become 6..11.
CRef<CSeq_loc> ProductToSource(const CSeq_feat& feat, const CSeq_loc& prod_loc,
                               TProductToSourceFlags flags, CScope* scope)
{
    SRelLoc rl(feat.GetProduct(), prod_loc, scope);
    rl.m_Parent.Reset(&feat.GetLocation());

    if (feat.GetData().IsCdregion()) {
        const TSeqPos base = s_FrameBase(feat.GetData().GetCdregion());
        const TSeqPos nuc_len = s_LengthOrAllOnes(feat.GetLocation(), scope);
        const TSeqPos prot_len = s_LengthOrAllOnes(feat.GetProduct(), scope);
        const bool extend = (flags & fP2S_ExtendToEnds) != 0;
        for (const CRef<CSeq_interval>& r : rl.m_RelRanges) {
            const TSeqPos from = r->GetFrom(), to = r->GetTo();
            // Extending stretches a range on the protein's first or last residue to the end of the
            // location, taking in bases outside the codons. With 100 residues on 303 bases,
            // residue 99 then ends at 302 instead of 299.
            r->SetFrom(extend && from == 0 ? 0 : from * 3 + base);
            r->SetTo(extend && to == prot_len - 1 ? nuc_len - 1 : to * 3 + base + 2);
        }
    }
    return rl.Resolve(*rl.m_Parent, scope);
}

} // namespace sequence
} // namespace objects
} // namespace vorn
