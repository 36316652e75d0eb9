/*
 * Converts locations in both directions for tests: Read and Loc parse ASN.1 text into objects, and
 * the Text overloads turn objects into a compact notation to compare with expected strings. The
 * overload for a whole location dispatches on its choice, calls itself for nested locations, and
 * builds on the id, strand and fuzz helpers.
 */
#ifndef OBJMGR_TEST_LOC_TEXT__HPP
#define OBJMGR_TEST_LOC_TEXT__HPP

// Locations read from and written as short text, so that a table of cases
// can state inputs and hand-worked results in one line each.

#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/general/Object_id.hpp>
#include <serial/objistr.hpp>
#include <serial/serial.hpp>

#include <memory>
#include <sstream>
#include <string>

namespace loc_text {

using namespace vorn;
using namespace vorn::objects;

// The text must start with the type header, such as "Seq-loc ::= ", which Loc adds for its
// callers.
template<class T>
CRef<T> Read(const std::string& text)
{
    CRef<T> obj(new T);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(obj.GetPointer(), obj->GetThisTypeInfo());
    return obj;
}

/// A location from its ASN.1 value text, for example
/// "int { from 1, to 5, id local str \"a\" }".
inline CRef<CSeq_loc> Loc(const std::string& value)
{
    return Read<CSeq_loc>("Seq-loc ::= " + value);
}

// An absent strand gives an empty string while an explicit unknown gives "0", so a test can tell
// the two apart.
inline std::string Strand(bool set, ENa_strand strand)
{
    if (!set) return "";
    switch (strand) {
    case eNa_strand_plus: return "+";
    case eNa_strand_minus: return "-";
    case eNa_strand_both: return "b";
    case eNa_strand_both_rev: return "r";
    case eNa_strand_unknown: return "0";
    default: return "o";
    }
}

// Only limit fuzz keeps its kind. Other forms all become "fz", without their numbers.
inline std::string Fuzz(const CInt_fuzz& fuzz)
{
    if (fuzz.IsLim()) {
        switch (fuzz.GetLim()) {
        case CInt_fuzz::eLim_lt: return "<";
        case CInt_fuzz::eLim_gt: return ">";
        case CInt_fuzz::eLim_tl: return "tl";
        case CInt_fuzz::eLim_tr: return "tr";
        default: return "lim";
        }
    }
    return "fz";
}

// A local string id is written bare, so local str "a" gives "a". Others use FASTA style, as in
// "gi|11".
inline std::string IdText(const CSeq_id& id)
{
    return id.IsLocal() && id.GetLocal().IsStr() ? id.GetLocal().GetStr() : id.AsFastaString();
}

inline std::string Text(const CSeq_interval& ival)
{
    std::ostringstream out;
    out << IdText(ival.GetId()) << ":";
    if (ival.IsSetFuzz_from()) out << Fuzz(ival.GetFuzz_from());
    out << ival.GetFrom() << "-" << ival.GetTo();
    if (ival.IsSetFuzz_to()) out << Fuzz(ival.GetFuzz_to());
    // The getter is called only when a strand is set; the value passed otherwise is ignored by
    // Strand. From 3 to 8 on the minus strand with a "greater than" limit on the end gives
    // "a:3-8>-".
    out << Strand(ival.IsSetStrand(), ival.IsSetStrand() ? ival.GetStrand() : eNa_strand_unknown);
    return out.str();
}

// A point at 7 on the plus strand of "a" gives "a@7+", with a fuzz placed before the number.
inline std::string Text(const CSeq_point& pnt)
{
    std::ostringstream out;
    out << IdText(pnt.GetId()) << "@";
    if (pnt.IsSetFuzz()) out << Fuzz(pnt.GetFuzz());
    out << pnt.GetPoint()
        << Strand(pnt.IsSetStrand(), pnt.IsSetStrand() ? pnt.GetStrand() : eNa_strand_unknown);
    return out.str();
}

/// "a:<10-20>+" for an interval, "pi(...)" packed, "mix(...)", "null", ...
inline std::string Text(const CSeq_loc& loc)
{
    std::ostringstream out;
    switch (loc.Which()) {
    case CSeq_loc::e_Null: return "null";
    case CSeq_loc::e_Empty: return "empty " + IdText(loc.GetEmpty());
    case CSeq_loc::e_Whole: return "whole " + IdText(loc.GetWhole());
    case CSeq_loc::e_Int: return Text(loc.GetInt());
    case CSeq_loc::e_Pnt: return Text(loc.GetPnt());
    case CSeq_loc::e_Packed_int: {
        out << "pi(";
        // The separator starts empty and becomes a comma after the first item, so an empty list
        // prints as "pi()".
        const char* sep = "";
        for (const auto& i : loc.GetPacked_int().Get()) {
            out << sep << Text(*i);
            sep = ", ";
        }
        out << ")";
        return out.str();
    }
    case CSeq_loc::e_Packed_pnt: {
        const CPacked_seqpnt& pp = loc.GetPacked_pnt();
        out << "pp " << IdText(pp.GetId()) << "(";
        const char* sep = "";
        for (TSeqPos p : pp.GetPoints()) {
            out << sep << p;
            sep = ", ";
        }
        // The points share one id and one strand, so both appear once, as in "pp a(3, 7)-".
        out << ")" << Strand(pp.IsSetStrand(), pp.IsSetStrand() ? pp.GetStrand()
                                                                : eNa_strand_unknown);
        return out.str();
    }
    // Both kinds hold a list of locations and differ only in the prefix. Members are rendered
    // recursively, giving for example "mix(a:1-5, null)".
    case CSeq_loc::e_Mix:
    case CSeq_loc::e_Equiv: {
        out << (loc.IsMix() ? "mix(" : "eq(");
        const char* sep = "";
        for (const auto& p : loc.IsMix() ? loc.GetMix().Get() : loc.GetEquiv().Get()) {
            out << sep << Text(*p);
            sep = ", ";
        }
        out << ")";
        return out.str();
    }
    case CSeq_loc::e_Bond: {
        out << "bond(" << Text(loc.GetBond().GetA());
        // The second point of a bond is optional, so the result is "bond(a@3)" or "bond(a@3,
        // a@9)".
        if (loc.GetBond().IsSetB()) out << ", " << Text(loc.GetBond().GetB());
        out << ")";
        return out.str();
    }
    // Choices without a notation, including an unset location, give "?" instead of throwing.
    default:
        return "?";
    }
}

} // namespace loc_text

#endif
