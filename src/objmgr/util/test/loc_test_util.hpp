/*
 * Builds sequence locations from one-line calls and sets up a scope with small sequences for them
 * to point at. The location builders each return a newly allocated CSeq_loc, and those that take
 * an id turn its text into a CSeq_id through SeqId. Mix and Packed combine locations that are
 * already built, sharing the parts instead of copying them. SLocScope fills its scope from ASN.1
 * text, while ExpectUtilError and Label serve the assertions.
 */
#ifndef OBJMGR_UTIL_TEST___LOC_TEST_UTIL__HPP
#define OBJMGR_UTIL_TEST___LOC_TEST_UTIL__HPP

// Locations built in one line each, and a scope holding a few sequences
// of known lengths, topologies and synonyms.

#include "../../test/test_data_loader.hpp"

#include <objmgr/util/sequence.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <serial/objistr.hpp>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace vorn {
namespace objects {
namespace testing {

typedef CRef<CSeq_loc> TLoc;

inline CRef<CSeq_id> SeqId(const std::string& text)
{
    return CRef<CSeq_id>(new CSeq_id(text));
}

inline TLoc Int(const std::string& id, TSeqPos from, TSeqPos to,
                ENa_strand strand = eNa_strand_unknown)
{
    TLoc loc(new CSeq_loc);
    CSeq_interval& ival = loc->SetInt();
    ival.SetId(*SeqId(id));
    ival.SetFrom(from);
    ival.SetTo(to);
    // An unknown strand leaves the field unset instead of storing the value, so a location built
    // without a strand has no strand member at all.
    if (strand != eNa_strand_unknown) {
        ival.SetStrand(strand);
    }
    return loc;
}

inline TLoc Pnt(const std::string& id, TSeqPos pos, ENa_strand strand = eNa_strand_unknown)
{
    TLoc loc(new CSeq_loc);
    loc->SetPnt().SetId(*SeqId(id));
    loc->SetPnt().SetPoint(pos);
    if (strand != eNa_strand_unknown) {
        loc->SetPnt().SetStrand(strand);
    }
    return loc;
}

inline TLoc Whole(const std::string& id)
{
    TLoc loc(new CSeq_loc);
    loc->SetWhole(*SeqId(id));
    return loc;
}

inline TLoc Mix(std::initializer_list<TLoc> parts)
{
    TLoc loc(new CSeq_loc);
    CSeq_loc_mix& mix = loc->SetMix();
    for (const TLoc& p : parts) {
        // Pushes the reference, not a copy: a later change to the part also shows in the mix.
        mix.Set().push_back(p);
    }
    return loc;
}

/// Packed intervals from single-interval locations.
inline TLoc Packed(std::initializer_list<TLoc> ivals)
{
    TLoc loc(new CSeq_loc);
    CPacked_seqint& packed = loc->SetPacked_int();
    for (const TLoc& p : ivals) {
        // The interval object is shared with the part it came from. Parts must be interval
        // locations, as built by Int, because SetInt selects that choice on the part itself.
        packed.Set().push_back(CRef<CSeq_interval>(&p->SetInt()));
    }
    return loc;
}

inline TLoc PackedPnt(const std::string& id, std::initializer_list<TSeqPos> points)
{
    TLoc loc(new CSeq_loc);
    loc->SetPacked_pnt().SetId(*SeqId(id));
    for (TSeqPos p : points) {
        loc->SetPacked_pnt().SetPoints().push_back(p);
    }
    return loc;
}

// Without with_b the second point stays unset and b is ignored; with it, both ends lie on the same
// id.
inline TLoc Bond(const std::string& id, TSeqPos a, bool with_b, TSeqPos b = 0)
{
    TLoc loc(new CSeq_loc);
    loc->SetBond().SetA().SetId(*SeqId(id));
    loc->SetBond().SetA().SetPoint(a);
    if (with_b) {
        loc->SetBond().SetB().SetId(*SeqId(id));
        loc->SetBond().SetB().SetPoint(b);
    }
    return loc;
}

inline TLoc Null(void)
{
    TLoc loc(new CSeq_loc);
    loc->SetNull();
    return loc;
}

inline CRef<CInt_fuzz> Lim(CInt_fuzz::ELim lim)
{
    CRef<CInt_fuzz> fuzz(new CInt_fuzz);
    fuzz->SetLim(lim);
    return fuzz;
}

/// `call` throws CObjmgrUtilException with this code and message, at
/// severity Error.
template<class TCall>
void ExpectUtilError(TCall call, CObjmgrUtilException::EErrCode code, const std::string& msg)
{
    try {
        call();
        // Reached only when the call returned normally. An exception of another type is not caught
        // here and leaves the function.
        ADD_FAILURE() << "no throw, expected " << msg;
    }
    catch (CObjmgrUtilException& e) {
        EXPECT_EQ(code, e.GetErrCode());
        EXPECT_EQ(msg, e.GetMsg());
        EXPECT_EQ(eDiag_Error, e.GetSeverity());
    }
}

/// The location as its label, for readable failures.
inline std::string Label(const CSeq_loc& loc)
{
    std::string s;
    loc.GetLabel(&s);
    return s;
}

/// Sequences of the scope:
///   lcl|A    linear dna, 1000
///   lcl|B    linear dna, 500
///   lcl|C    circular dna, 1000
///   lcl|S1 = gi|42, linear dna, 100 (two names of one sequence)
///   lcl|P    protein, 100
struct SLocScope
{
    // Declared before scope because members are initialised in declaration order and the scope is
    // constructed from *om.
    CRef<CObjectManager> om;
    CRef<CScope> scope;

    SLocScope(void)
        : om(CObjectManager::GetInstance()),
          scope(new CScope(*om))
    {
        Add("local str \"A\"", "dna", 1000);
        Add("local str \"B\"", "dna", 500);
        Add("local str \"C\"", "dna", 1000, "circular");
        Add("local str \"S1\", gi 42", "dna", 100);
        Add("local str \"P\"", "aa", 100);
    }

    // ids is the inside of the id block, so it may list several ids separated by commas. descr is
    // pasted directly before inst and must therefore bring its own trailing comma.
    void Add(const std::string& ids, const std::string& mol, TSeqPos length,
             const std::string& topology = "linear", const std::string& descr = "")
    {
        scope->AddTopLevelSeqEntry(*ReadEntry(
            "Seq-entry ::= seq { id { " + ids + " }, " + descr + "inst { repr raw, mol " +
            mol + ", length " + std::to_string(length) + ", topology " + topology + " } }"));
    }

    // The pointer stays owned by the scope member, so it must not outlive this object.
    CScope* Scope(void) { return scope.GetPointer(); }
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
