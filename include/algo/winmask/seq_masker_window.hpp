#ifndef ALGO_WINMASK___SEQ_MASKER_WINDOW__HPP
#define ALGO_WINMASK___SEQ_MASKER_WINDOW__HPP

/// @file seq_masker_window.hpp
/// Windows of units sliding over a nucleotide sequence.

#include <objmgr/seq_vector.hpp>
#include <corelib/vornstr.hpp>

#include <vector>

namespace vorn {

class CSeqMaskerWindow
{
public:
    typedef std::vector<Uint4> TUnits;

    /// 1 + the base code for "A", "C", "G" and "T"; 0 for every other byte.
    static const Uint1 LOOKUP[256];

    /// An end limit of 0 is the sequence's end.
    CSeqMaskerWindow(const objects::CSeqVector& data, Uint1 unit_size, Uint1 window_size,
                     Uint4 window_step, Uint1 unit_step = 1, Uint4 start = 0,
                     Uint4 end_limit = 0);
    virtual ~CSeqMaskerWindow(void) {}

    bool valid(void) const { return state; }
    Uint4 Start(void) const { return start; }
    Uint4 End(void) const { return end; }
    Uint1 NumUnits(void) const { return Uint1(units.size()); }
    Uint1 UnitStep(void) const { return unit_step; }
    Uint4 Step(void) const { return window_step; }
    Uint4 operator[](Uint1 i) const { return units[(first_unit + i) % units.size()]; }

    virtual void Advance(Uint4 step);

protected:
    virtual void FillWindow(Uint4 winstart);

    const objects::CSeqVector& data;
    bool state;
    Uint1 unit_size;
    Uint1 unit_step;
    Uint1 window_size;
    Uint4 window_step;
    Uint4 start;
    Uint4 end;
    size_t first_unit;
    TUnits units;
    Uint4 unit_mask;
    Uint4 end_limit;
};

/// Units covering an ambiguous base are recorded as the ambiguity unit.
class CSeqMaskerWindowAmbig : public CSeqMaskerWindow
{
public:
    CSeqMaskerWindowAmbig(const objects::CSeqVector& data, Uint1 unit_size, Uint1 window_size,
                          Uint4 window_step, Uint4 ambig_unit, Uint4 start = 0,
                          Uint1 unit_step = 1);
    void Advance(Uint4 step) override;

protected:
    void FillWindow(Uint4 winstart) override;

    Uint4 ambig_unit;
    bool ambig;
};

/// Discontiguous units: position i of a unit is skipped when bit i of the
/// pattern is set.
class CSeqMaskerWindowPattern : public CSeqMaskerWindow
{
public:
    CSeqMaskerWindowPattern(const objects::CSeqVector& data, Uint1 unit_size,
                            Uint1 window_size, Uint4 window_step, Uint4 pattern,
                            Uint1 unit_step = 1, Uint4 start = 0, Uint4 end_limit = 0);
    void Advance(Uint4 step) override { FillWindow(start + step); }

protected:
    void FillWindow(Uint4 winstart) override;
    bool MakeUnit(Uint4 ustart, Uint4& unit) const;

    Uint4 pattern;
};

class CSeqMaskerWindowPatternAmbig : public CSeqMaskerWindowPattern
{
public:
    CSeqMaskerWindowPatternAmbig(const objects::CSeqVector& data, Uint1 unit_size,
                                 Uint1 window_size, Uint4 window_step, Uint4 pattern,
                                 Uint4 ambig_unit, Uint4 start = 0, Uint1 unit_step = 1);

protected:
    void FillWindow(Uint4 winstart) override;

    Uint4 ambig_unit;
};

}  // namespace vorn

#endif
