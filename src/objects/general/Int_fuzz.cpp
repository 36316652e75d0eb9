// How the uncertainty of a position follows the position: mirrored,
// carried to another coordinate system, added to another, printed.

#include <objects/general/Int_fuzz.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace vorn {
namespace objects {

// Keeps the uncertainty of a sequence position in step when the position is mirrored, moved or
// combined with another, and writes it as text. Limits, plus-minus values and percentages are
// relative to their position, while ranges and alternatives hold positions of their own, so these
// last two must be recomputed whenever the position changes. Add turns both operands into offsets
// around their positions, merges those, and then picks the form that fits the result.
void CInt_fuzz::Negate(TSeqPos n)
{
    switch (Which()) {
    case e_Lim:
        switch (GetLim()) {
        case eLim_gt: SetLim(eLim_lt); break;
        case eLim_lt: SetLim(eLim_gt); break;
        case eLim_tr: SetLim(eLim_tl); break;
        case eLim_tl: SetLim(eLim_tr); break;
        default:      break;
        }
        break;
    case e_Range: {
        // Both ends are read before either is written, since mirroring swaps their roles. With n =
        // 100, the range 95 to 110 becomes 90 to 105.
        TSeqPos old_max = GetRange().GetMax();
        TSeqPos old_min = GetRange().GetMin();
        SetRange().SetMax(n + n - old_min);
        SetRange().SetMin(n + n - old_max);
        break;
    }
    case e_Alt:
        for (TSeqPos& v : SetAlt()) {
            v = n + n - v;
        }
        break;
    // Plus-minus values and percentages reach equally far to both sides, so mirroring leaves them
    // as they are.
    default:
        break;
    }
}

void CInt_fuzz::AssignTranslated(const CInt_fuzz& f, TSeqPos to_pos, TSeqPos from_pos)
{
    switch (f.Which()) {
    case e_Pct:
        SetPct(TPct(double(to_pos) * f.GetPct() / from_pos));
        break;
    case e_Alt:
        if (f.GetAlt().empty()) {
            break;
        }
        for (TSeqPos v : f.GetAlt()) {
            SetAlt().push_back(v + to_pos - from_pos);
        }
        break;
    case e_Range: {
        // The distance from the position is kept: a lower end of 15 at position 10 becomes 105 at
        // position 100.
        TSeqPos min = f.GetRange().GetMin() + to_pos - from_pos;
        TSeqPos max = f.GetRange().GetMax() + to_pos - from_pos;
        SetRange().SetMin(min);
        SetRange().SetMax(max);
        break;
    }
    // Limits and plus-minus values do not depend on the coordinate system and are copied whole.
    default:
        Assign(f);
        break;
    }
}

// Overwrites this object with the combined fuzz. n may be shifted by the rounded offset, but
// other_pos is not added to it and serves only as the reference point for f.
void CInt_fuzz::Add(const CInt_fuzz& f, TSeqPos& n, TSeqPos other_pos, ECombine mode)
{
    // Stands for an open end. Finite offsets added to it cannot bring it back below kHalfInf, so
    // comparing with that half is enough to recognise it later.
    const double kInf = 1e20;
    const double kHalfInf = 5e19;
    const bool narrow = mode == eCombine_Narrow;
    double low = 0, high = 0;
    bool pct_seen = false, unk_flag = false, circle_flag = false;
    // Distances of the alternatives from their position. The set drops duplicates and keeps them
    // sorted, so begin and rbegin give the extremes.
    std::set<Int4> offsets;

    const CInt_fuzz* fuzz[2] = { this, &f };
    const TSeqPos pos[2] = { n, other_pos };
    for (int pass = 0; pass < 2; ++pass) {
        const CInt_fuzz& z = *fuzz[pass];
        const TSeqPos p = pos[pass];
        bool skip_narrowing = false;
        switch (z.Which()) {
        case e_P_m:
            low -= z.GetP_m();
            high += z.GetP_m();
            break;
        case e_Range:
            low -= TSeqPos(p - z.GetRange().GetMin());
            high += TSeqPos(z.GetRange().GetMax() - p);
            break;
        case e_Pct: {
            pct_seen = true;
            // The percentage field counts thousandths: 20 at position 1000 reaches 20 to each
            // side.
            double d = p * 0.001 * z.GetPct();
            low -= d;
            high += d;
            break;
        }
        case e_Lim:
            switch (z.GetLim()) {
            case eLim_unk:
                low = -kInf;
                high = kInf;
                // When narrowing, a second unknown clears the flag set by the first, and the pair
                // ends as a plus-minus of 0. Otherwise the flag stays set.
                unk_flag = !narrow || !unk_flag;
                skip_narrowing = true;
                break;
            case eLim_gt:     high = kInf; break;
            case eLim_lt:     low = -kInf; break;
            // A place between two bases is an exact offset of half a base, so both bounds move
            // together.
            case eLim_tr:     low += 0.5; high += 0.5; break;
            case eLim_tl:     low -= 0.5; high -= 0.5; break;
            case eLim_circle: circle_flag = !narrow || !circle_flag; break;
            default:          break;
            }
            break;
        case e_Alt: {
            const TAlt& alt = z.GetAlt();
            if (alt.empty()) {
                break;
            }
            if (offsets.empty()) {
                for (TSeqPos v : alt) {
                    offsets.insert(Int4(v - p));
                }
            } else if (!narrow) {
                // Every pair of alternatives is possible, so all sums are formed: offsets 0 and 3
                // with 0 and 5 give 0, 3, 5 and 8.
                std::set<Int4> sums;
                for (Int4 o : offsets) {
                    for (TSeqPos v : alt) {
                        sums.insert(Int4(o - p + v));
                    }
                }
                offsets.swap(sums);
                skip_narrowing = true;
            } else {
                TSeqPos lo = *std::min_element(alt.begin(), alt.end());
                TSeqPos hi = *std::max_element(alt.begin(), alt.end());
                low = double(*offsets.rbegin()) + lo;
                high = double(*offsets.begin()) + hi;
                offsets.clear();
            }
            break;
        }
        default:
            break;
        }
        // Swapping the bounds makes the next operand subtract instead of add. Plus-minus 5 leaves
        // low = 5 and high = -5, and plus-minus 3 then gives 2 and -2, so the result is plus-minus
        // 2. Open ends are not swapped.
        if (narrow && !skip_narrowing && high - low < kHalfInf) {
            std::swap(low, high);
        }
    }

    // Narrowing can leave the bounds in reverse order.
    double L = std::min(low, high), H = std::max(low, high);
    Int4 rl = Int4(std::floor(L + 0.5)), rh = Int4(std::floor(H + 0.5));
    if (L < -kHalfInf && H > kHalfInf) {
        if (unk_flag) {
            SetLim(eLim_unk);
        } else {
            SetP_m(0);
        }
        return;
    }
    if (L < -kHalfInf) {
        n += rh + (offsets.empty() ? 0 : *offsets.rbegin());
        SetLim(eLim_lt);
        return;
    }
    if (H > kHalfInf) {
        // n moves to the lowest possible place: "greater than" at 100 combined with plus-minus 3
        // gives "greater than" at 97.
        n += rl + (offsets.empty() ? 0 : *offsets.begin());
        SetLim(eLim_gt);
        return;
    }
    double w = H - L;
    if (!offsets.empty()) {
        if (w < 0.5) {
            TAlt& alt = SetAlt();
            // This object may already hold alternatives; their offsets were saved above, so the
            // old list can go.
            alt.clear();
            for (Int4 o : offsets) {
                alt.push_back(n + rl + o);
            }
        } else if (narrow) {
            SetRange().SetMin(n + rl);
            SetRange().SetMax(n + rh);
        } else {
            // The spread is widened by the outermost alternatives. With n = 100, offsets 0 and 3
            // and plus-minus 2, the range is 98 to 105.
            TSeqPos min = n + rl + *offsets.begin();
            TSeqPos max = n + rh + *offsets.rbegin();
            SetRange().SetMin(min);
            SetRange().SetMax(max);
        }
        return;
    }
    if (w < 0.5) {
        double m = (L + H) / 2;
        // A remaining half base is expressed by a limit: for m = 0.5, r is 1 and frac is -0.5, so
        // n goes up by one and eLim_tl marks the same gap from its right side.
        double r = std::floor(m + 0.5);
        n += Int4(r);
        double frac = m - r;
        if (frac > 0.25) {
            SetLim(eLim_tr);
        } else if (frac < -0.25) {
            SetLim(eLim_tl);
        } else if (circle_flag) {
            SetLim(eLim_circle);
        } else {
            SetP_m(0);
        }
    } else if (pct_seen) {
        // n moves to the middle first, because a percentage is symmetric and is measured against
        // the new n. A width of 40 at 1000 gives 40 * 500 / 1000 = 20 thousandths.
        n += Int4(std::floor((L + H + 1) * 0.5));
        SetPct(TPct(std::floor(w * 500 / n + 0.5)));
    } else if (L + H < 0.5) {
        SetP_m(TP_m(rh));
    } else {
        SetRange().SetMin(n + rl);
        SetRange().SetMax(n + rh);
    }
}

void CInt_fuzz::GetLabel(std::string* label, TSeqPos pos, bool right) const
{
    // Positions count from 0 but are printed from 1, so pos 9 with plus-minus 2 reads "<+-2>10".
    std::string p = NStr::IntToString(Int4(pos + 1));
    switch (Which()) {
    case e_P_m:
        *label += "<+-" + NStr::IntToString(Int4(GetP_m())) + ">" + p;
        break;
    case e_Range:
        *label += "<" + NStr::IntToString(Int4(GetRange().GetMin())) + "." +
            NStr::IntToString(Int4(GetRange().GetMax())) + ">" + p;
        break;
    case e_Pct:
        *label += "<" + NStr::IntToString(GetPct()) + "%>" + p;
        break;
    case e_Lim:
        switch (GetLim()) {
        case eLim_gt: *label += ">" + p; break;
        case eLim_lt: *label += "<" + p; break;
        case eLim_tr: *label += right ? p + "^" : "^" + p; break;
        case eLim_tl: *label += "^" + p; break;
        case eLim_circle: *label += p; break;
        case eLim_unk:
        case eLim_other:
        default:      *label += "<?>" + p; break;
        }
        break;
    default:
        *label += p;
        break;
    }
}

} // namespace objects
} // namespace vorn
