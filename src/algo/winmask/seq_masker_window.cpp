// Masker windows.  The letter table is a constant, complete before any
// window exists, so maskers on several threads share it without a lock.

#include <algo/winmask/seq_masker_uset.hpp>
#include <algo/winmask/seq_masker_window.hpp>

namespace vorn {

namespace {

struct SLookup {
    Uint1 v[256];
    constexpr SLookup(void) : v()
    {
        // Codes start at 1 so that 0 can mark all other letters, lower case included; users
        // subtract 1 to get the two bits.
        v[Uint1('A')] = 1;
        v[Uint1('C')] = 2;
        v[Uint1('G')] = 3;
        v[Uint1('T')] = 4;
    }
};

constexpr SLookup kLookup;

Uint4 s_UnitMask(Uint1 bases)
{
    // Sixteen bases fill all 32 bits, and a shift by 32 would be undefined. Three bases give 63.
    return bases >= 16 ? 0xFFFFFFFF : (Uint4(1) << (2 * bases)) - 1;
}

}  // namespace

const Uint1 CSeqMaskerWindow::LOOKUP[256] = {
#define VORN_WM_ROW(r)                                                                     \
    kLookup.v[r], kLookup.v[r + 1], kLookup.v[r + 2], kLookup.v[r + 3], kLookup.v[r + 4], \
        kLookup.v[r + 5], kLookup.v[r + 6], kLookup.v[r + 7]
    VORN_WM_ROW(0),   VORN_WM_ROW(8),   VORN_WM_ROW(16),  VORN_WM_ROW(24),
    VORN_WM_ROW(32),  VORN_WM_ROW(40),  VORN_WM_ROW(48),  VORN_WM_ROW(56),
    VORN_WM_ROW(64),  VORN_WM_ROW(72),  VORN_WM_ROW(80),  VORN_WM_ROW(88),
    VORN_WM_ROW(96),  VORN_WM_ROW(104), VORN_WM_ROW(112), VORN_WM_ROW(120),
    VORN_WM_ROW(128), VORN_WM_ROW(136), VORN_WM_ROW(144), VORN_WM_ROW(152),
    VORN_WM_ROW(160), VORN_WM_ROW(168), VORN_WM_ROW(176), VORN_WM_ROW(184),
    VORN_WM_ROW(192), VORN_WM_ROW(200), VORN_WM_ROW(208), VORN_WM_ROW(216),
    VORN_WM_ROW(224), VORN_WM_ROW(232), VORN_WM_ROW(240), VORN_WM_ROW(248),
#undef VORN_WM_ROW
};

// The window must be at least as long as a unit, and ustep must not be 0. A window of 20 with
// units of 15 and step 1 holds 6 units. A limit of 0 stands for the end of the sequence.
CSeqMaskerWindow::CSeqMaskerWindow(const objects::CSeqVector& d, Uint1 us, Uint1 ws,
                                   Uint4 wstep, Uint1 ustep, Uint4 winstart, Uint4 limit)
    : data(d), state(false), unit_size(us), unit_step(ustep), window_size(ws),
      window_step(wstep), start(0), end(0), first_unit(0),
      units(Uint1((ws - us) / ustep + 1), 0), unit_mask(s_UnitMask(us)),
      end_limit(limit == 0 ? d.size() : limit)
{
    // Within this constructor the call runs this class's own FillWindow, so derived classes fill
    // again once their fields are set.
    FillWindow(winstart);
}

// Looks from p on for the first window_size letters in a row that are all unambiguous, so the
// window may start later than p.
void CSeqMaskerWindow::FillWindow(Uint4 p)
{
    first_unit = 0;
    Uint4 run = 0;
    Uint4 unit = 0;
    const Uint4 size = data.size();
    for (; p < size && run < window_size; ++p) {
        const Uint1 letter = LOOKUP[Uint1(data[p])];
        if (letter == 0) {
            // The old unit need not be cleared: the next one is stored after unit_size more
            // letters, and by then the mask has pushed the old bits out.
            run = 0;
            continue;
        }
        unit = ((unit << 2) & unit_mask) + Uint4(letter - 1);
        ++run;
        // With units of 15 and step 2, the units that end at letters 15, 17 and 19 go to slots 0,
        // 1 and 2.
        if (run >= unit_size && (run - unit_size) % unit_step == 0)
            units[(run - unit_size) / unit_step] = unit;
    }
    end = p - 1;
    start = end + 1 - window_size;
    // False when the sequence ran out first; start and end then describe no full window.
    state = run == window_size;
}

void CSeqMaskerWindow::Advance(Uint4 step)
{
    // A long step shares no base with the old window, and with a unit step above 1 the
    // neighbouring units are not one base apart, so the ring can't slide.
    if (step >= window_size || unit_step > 1) {
        FillWindow(start + step);
        return;
    }
    const size_t n = units.size();
    Uint4 added = 0;
    for (; added < step; ++added) {
        const Uint4 p = end + 1;
        if (p >= end_limit)
            break;
        const Uint1 letter = LOOKUP[Uint1(data[p])];
        if (letter == 0) {
            // No window holding this letter can be used, so the search goes on behind it and may
            // pass the start that was asked for.
            FillWindow(p);
            return;
        }
        // The newest unit is in the slot before first_unit; adding n first avoids a negative
        // index. With 6 units and first_unit 0 it is slot 5.
        const Uint4 last = units[(first_unit + n - 1) % n];
        units[first_unit] = ((last << 2) & unit_mask) + Uint4(letter - 1);
        first_unit = (first_unit + 1) % n;
        ++start;
        ++end;
    }
    if (added < step)
        state = false;
}

CSeqMaskerWindowAmbig::CSeqMaskerWindowAmbig(const objects::CSeqVector& d, Uint1 us,
                                             Uint1 ws, Uint4 wstep, Uint4 ambig_u,
                                             Uint4 winstart, Uint1 ustep)
    : CSeqMaskerWindow(d, us, ws, wstep, ustep, 0, 0), ambig_unit(ambig_u), ambig(false)
{
    // The base constructor has filled from 0 under its own rules; this second fill starts at
    // winstart and needs ambig_unit to be set.
    FillWindow(winstart);
}

void CSeqMaskerWindowAmbig::FillWindow(Uint4 p)
{
    first_unit = 0;
    start = p;
    ambig = false;
    int countdown = -1;
    Uint4 run = 0;
    Uint4 unit = 0;
    const Uint4 size = data.size();
    for (; run < window_size && p < size; ++p) {
        const Uint1 letter = LOOKUP[Uint1(data[p])];
        Uint4 code = 0;
        if (letter == 0) {
            ambig = true;
            // Covers each unit that holds the letter. For units of 3 the count is 2, 1, 0 over
            // this letter and the next two, so three units become ambig_unit and the fourth is
            // normal again.
            countdown = int(unit_size) - 1;
        } else {
            code = Uint4(letter - 1);
        }
        unit = ((unit << 2) & unit_mask) + code;
        ++run;
        if (run >= unit_size && (run - unit_size) % unit_step == 0)
            units[(run - unit_size) / unit_step] = countdown >= 0 ? ambig_unit : unit;
        --countdown;
    }
    end = p - 1;
    state = run == window_size;
}

void CSeqMaskerWindowAmbig::Advance(Uint4 step)
{
    // Sliding derives a unit from the one before it, which fails once ambig_unit, with no real
    // letters in it, is in the ring. Such a window is filled again.
    if (ambig || step >= window_size || unit_step > 1) {
        FillWindow(start + step);
        return;
    }
    const Uint4 old_start = start;
    const size_t n = units.size();
    const Uint4 size = data.size();
    Uint4 added = 0;
    for (; added < step; ++added) {
        const Uint4 p = end + 1;
        if (p >= size)
            break;
        const Uint1 letter = LOOKUP[Uint1(data[p])];
        if (letter == 0) {
            // Unlike the plain window, this one keeps the requested start and takes the ambiguous
            // letter in.
            FillWindow(old_start + step);
            return;
        }
        const Uint4 last = units[(first_unit + n - 1) % n];
        units[first_unit] = ((last << 2) & unit_mask) + Uint4(letter - 1);
        first_unit = (first_unit + 1) % n;
        ++end;
    }
    start = end + 1 - window_size;
    if (added < step)
        state = false;
}

CSeqMaskerWindowPattern::CSeqMaskerWindowPattern(const objects::CSeqVector& d, Uint1 us,
                                                 Uint1 ws, Uint4 wstep, Uint4 pat,
                                                 Uint1 ustep, Uint4 winstart, Uint4 limit)
    : CSeqMaskerWindow(d, us, ws, wstep, ustep, winstart, limit), pattern(pat)
{
    // Set bits in the pattern are positions left out, so a unit of 18 with three of them packs 15
    // bases. All 32 bits are counted, so none may be set beyond the unit.
    const Uint1 bases = Uint1(us - CSeqMaskerUtil::BitCount(pattern, 1));
    unit_mask = bases > 15 ? 0xFFFFFFFF : s_UnitMask(bases);
    FillWindow(winstart);
}

bool CSeqMaskerWindowPattern::MakeUnit(Uint4 ustart, Uint4& unit) const
{
    unit = 0;
    for (Uint1 i = 0; i < unit_size; ++i) {
        // Skipped before the letter is read, so an ambiguous letter there does no harm. Pattern 2
        // over ACG uses A and G and gives unit 2. The test against 32 avoids an undefined shift.
        if (i < 32 && ((pattern >> i) & 1) != 0)
            continue;
        const Uint1 letter = LOOKUP[Uint1(data[ustart + i])];
        if (letter == 0)
            return false;
        unit = ((unit << 2) & unit_mask) + Uint4(letter - 1);
    }
    return true;
}

void CSeqMaskerWindowPattern::FillWindow(Uint4 p)
{
    first_unit = 0;
    size_t n = 0;
    Uint4 ustart = p;
    end = p + unit_size - 1;
    const Uint4 size = data.size();
    while (n < units.size() && end < size && end < end_limit) {
        Uint4 unit = 0;
        if (MakeUnit(ustart, unit)) {
            units[n++] = unit;
            end += unit_step;
            ustart += unit_step;
        } else {
            // One unit with an ambiguous letter drops the whole window, and the next try starts
            // window_step further on, which must not be 0 or the loop would stay here.
            p += window_step;
            n = 0;
            ustart = p;
            end = p + unit_size - 1;
        }
    }
    // The loop leaves end one unit step too far, and the last unit may stop short of the window's
    // end. For a window of 20 from 0 with units of 15 and step 2, end is 20 after three units,
    // then 20 - 2 + 1 = 19, and start is 0.
    end = end - unit_step + (window_size - unit_size) % unit_step;
    start = end + 1 - window_size;
    state = n == units.size();
}

CSeqMaskerWindowPatternAmbig::CSeqMaskerWindowPatternAmbig(const objects::CSeqVector& d,
                                                           Uint1 us, Uint1 ws, Uint4 wstep,
                                                           Uint4 pat, Uint4 ambig_u,
                                                           Uint4 winstart, Uint1 ustep)
    : CSeqMaskerWindowPattern(d, us, ws, wstep, pat, ustep, 0, 0), ambig_unit(ambig_u)
{
    FillWindow(winstart);
}

void CSeqMaskerWindowPatternAmbig::FillWindow(Uint4 p)
{
    first_unit = 0;
    size_t n = 0;
    Uint4 ustart = p;
    end = p + unit_size - 1;
    const Uint4 size = data.size();
    while (n < units.size() && end < size) {
        Uint4 unit = 0;
        // An ambiguous unit is replaced in its slot, so the window stays at the position asked
        // for.
        units[n++] = MakeUnit(ustart, unit) ? unit : ambig_unit;
        end += unit_step;
        ustart += unit_step;
    }
    end = end - unit_step + (window_size - unit_size) % unit_step;
    start = end + 1 - window_size;
    state = n == units.size();
}

}  // namespace vorn
