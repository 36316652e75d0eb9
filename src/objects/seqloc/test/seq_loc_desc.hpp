/*
 * Lets a test state a location and its expected result as short text. The builders allocate small
 * locations on a local id, and Desc turns a location back into a string, calling itself for nested
 * parts and using the narrower Desc functions for ids, fuzz, strands, intervals and points. Thrown
 * does the same for failures by turning an exception into its message.
 */
#ifndef OBJECTS_SEQLOC_TEST___SEQ_LOC_DESC__HPP
#define OBJECTS_SEQLOC_TEST___SEQ_LOC_DESC__HPP

// Locations built and written compactly for the tables of the location
// tests: "10..19-" is an interval with its strand (+ - b r, none when
// unset), "@5" a point, "{...}" a mix, "pint{...}" and "ppnt{...}" the
// packed forms, "eq{...}" an equiv; an id other than lcl|x is written in
// front ("y:10..19"), fuzz as "<" or ">" (limits) or "~" (others) at its end.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/general/Int_fuzz.hpp>

#include <functional>
#include <initializer_list>
#include <string>

namespace seqloc_test {

using namespace vorn;
using namespace vorn::objects;

/// The message of the location exception `f` throws, and its code.
inline std::string Thrown(const std::function<void()>& f, int* code = nullptr)
{
    // Just CSeqLocException is caught; another exception type passes through to the test. If
    // nothing is thrown, `code` keeps its old value.
    try {
        f();
    } catch (const CSeqLocException& e) {
        if (code) {
            *code = e.GetErrCode();
        }
        return e.GetMsg();
    }
    return "(nothing thrown)";
}

inline CRef<CSeq_id> Id(const char* name = "x")
{
    return CRef<CSeq_id>(new CSeq_id(std::string("lcl|") + name, 0x06));
}

// Both ends are inclusive, as in the text form, and each call makes its own id object.
inline CRef<CSeq_loc> Int(TSeqPos from, TSeqPos to, ENa_strand strand = eNa_strand_unknown,
                          const char* id = "x")
{
    return CRef<CSeq_loc>(new CSeq_loc(*Id(id), from, to, strand));
}

inline CRef<CSeq_loc> Pnt(TSeqPos p, ENa_strand strand = eNa_strand_unknown,
                          const char* id = "x")
{
    return CRef<CSeq_loc>(new CSeq_loc(*Id(id), p, strand));
}

// The parts are shared with the mix, not copied, so changing one afterwards changes the mix too.
// An empty list gives a mix that Desc writes as "{}".
inline CRef<CSeq_loc> Mix(std::initializer_list<CRef<CSeq_loc>> parts)
{
    CRef<CSeq_loc> loc(new CSeq_loc(CSeq_loc::e_Mix));
    for (const CRef<CSeq_loc>& p : parts) {
        loc->SetMix().Set().push_back(p);
    }
    return loc;
}

inline CRef<CSeq_loc> Null(void)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetNull();
    return loc;
}

inline CRef<CSeq_loc> Whole(const char* id = "x")
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetWhole(*Id(id));
    return loc;
}

inline CRef<CSeq_loc> Empty(const char* id = "x")
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetEmpty(*Id(id));
    return loc;
}

inline CRef<CInt_fuzz> Lim(CInt_fuzz::ELim lim)
{
    CRef<CInt_fuzz> f(new CInt_fuzz);
    f->SetLim(lim);
    return f;
}

inline CRef<CInt_fuzz> Pm(TSeqPos v)
{
    CRef<CInt_fuzz> f(new CInt_fuzz);
    f->SetP_m(v);
    return f;
}

inline std::string DescId(const CSeq_id& id)
{
    // The text after the first bar is kept: lcl|y gives "y:". Without a bar, find() returns npos,
    // adding 1 wraps to 0 and the whole string is used.
    std::string s = id.AsFastaString();
    return s == "lcl|x" ? std::string() : s.substr(s.find('|') + 1) + ":";
}

inline std::string DescStrand(bool set, ENa_strand s)
{
    // An unset strand gives no text while one set to unknown gives "?", so a test can tell the two
    // apart.
    if (!set) {
        return std::string();
    }
    switch (s) {
    case eNa_strand_plus:     return "+";
    case eNa_strand_minus:    return "-";
    case eNa_strand_both:     return "b";
    case eNa_strand_both_rev: return "r";
    case eNa_strand_unknown:  return "?";
    default:                  return "o";
    }
}

inline std::string DescFuzz(bool set, const CInt_fuzz* f)
{
    // Callers pass a null `f` with `set` false, so this must come before `f` is read.
    if (!set) {
        return std::string();
    }
    if (f->IsLim() && f->GetLim() == CInt_fuzz::eLim_lt) return "<";
    if (f->IsLim() && f->GetLim() == CInt_fuzz::eLim_gt) return ">";
    return "~";
}

// Puts each fuzz on the outer side of its number, as in "y:<10..19>-" for a minus interval on
// lcl|y with lt and gt. Optional fields are read only once they are known to be set.
inline std::string DescInt(const CSeq_interval& i)
{
    return DescId(i.GetId()) +
        DescFuzz(i.IsSetFuzz_from(), i.IsSetFuzz_from() ? &i.GetFuzz_from() : nullptr) +
        std::to_string(i.GetFrom()) + ".." + std::to_string(i.GetTo()) +
        DescFuzz(i.IsSetFuzz_to(), i.IsSetFuzz_to() ? &i.GetFuzz_to() : nullptr) +
        DescStrand(i.IsSetStrand(), i.IsSetStrand() ? i.GetStrand() : eNa_strand_unknown);
}

// The fuzz follows the position and precedes the strand, as in "@5<+".
inline std::string DescPnt(const CSeq_point& p)
{
    return DescId(p.GetId()) + "@" + std::to_string(p.GetPoint()) +
        DescFuzz(p.IsSetFuzz(), p.IsSetFuzz() ? &p.GetFuzz() : nullptr) +
        DescStrand(p.IsSetStrand(), p.IsSetStrand() ? p.GetStrand() : eNa_strand_unknown);
}

inline std::string Desc(const CSeq_loc& loc)
{
    std::string s;
    switch (loc.Which()) {
    case CSeq_loc::e_not_set: return "none";
    case CSeq_loc::e_Null:    return "null";
    // The default id adds nothing, so lcl|x gives "empty()" and lcl|y gives "empty(y:)".
    case CSeq_loc::e_Empty:   return "empty(" + DescId(loc.GetEmpty()) + ")";
    case CSeq_loc::e_Whole:   return "whole(" + DescId(loc.GetWhole()) + ")";
    case CSeq_loc::e_Int:     return DescInt(loc.GetInt());
    case CSeq_loc::e_Pnt:     return DescPnt(loc.GetPnt());
    case CSeq_loc::e_Packed_int:
        for (const CRef<CSeq_interval>& i : loc.GetPacked_int().Get()) {
            s += (s.empty() ? "" : ", ") + DescInt(*i);
        }
        return "pint{" + s + "}";
    case CSeq_loc::e_Packed_pnt: {
        const CPacked_seqpnt& p = loc.GetPacked_pnt();
        for (TSeqPos x : p.GetPoints()) {
            s += (s.empty() ? "" : ",") + std::to_string(x);
        }
        // Id and strand belong to the whole set and are written once before the braces: points 5
        // and 9 on plus of lcl|y give "ppnty:+{5,9}". Fuzz is not shown.
        return "ppnt" + DescId(p.GetId()) +
            DescStrand(p.IsSetStrand(), p.IsSetStrand() ? p.GetStrand() : eNa_strand_unknown) +
            "{" + s + "}";
    }
    case CSeq_loc::e_Mix:
        for (const CRef<CSeq_loc>& p : loc.GetMix().Get()) {
            // An empty `s` marks the first part. This works because Desc returns some text for
            // every kind of location.
            s += (s.empty() ? "" : ", ") + Desc(*p);
        }
        return "{" + s + "}";
    case CSeq_loc::e_Equiv:
        for (const CRef<CSeq_loc>& p : loc.GetEquiv().Get()) {
            s += (s.empty() ? "" : ", ") + Desc(*p);
        }
        return "eq{" + s + "}";
    case CSeq_loc::e_Bond:
        // The second point is optional; a bond with only point 5 gives "bond(@5=?)".
        return "bond(" + DescPnt(loc.GetBond().GetA()) + "=" +
            (loc.GetBond().IsSetB() ? DescPnt(loc.GetBond().GetB()) : std::string("?")) + ")";
    default:
        return "feat";
    }
}

} // namespace seqloc_test

#endif
