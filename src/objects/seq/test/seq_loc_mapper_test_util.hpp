/*
 * Builds small locations, renders locations as short strings and lets a test lay down mapping
 * ranges by hand, so that a mapping result can be checked by comparing text. Input comes from
 * builders such as s_Int and s_Mix, s_Map passes it through a mapper, and s_Text turns the outcome
 * into one string, calling itself for the parts of mixes and equivs. Ids go through s_Id
 * throughout, so a name given to a builder, to a mapping range or to a lookup means the same
 * sequence. CTestSeqInfo answers questions about types, lengths and synonyms from containers the
 * test fills beforehand.
 */
#ifndef OBJECTS_SEQ_TEST___SEQ_LOC_MAPPER_TEST_UTIL__HPP
#define OBJECTS_SEQ_TEST___SEQ_LOC_MAPPER_TEST_UTIL__HPP

// Shared by the mapper tests: ids and locations, short texts of mapped
// locations, sequence facts given by the test, and a mapper whose
// protected interface is open.

#include <objects/seq/seq_loc_mapper_base.hpp>

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqres/Seq_graph.hpp>
#include <objects/seqres/Int_graph.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/general/Object_id.hpp>
#include <serial/exception.hpp>
#include <util/util_exception.hpp>

#include <gtest/gtest.h>

#include "../../../corelib/test/diag_test_util.hpp"

#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

using namespace vorn;
using namespace vorn::objects;

namespace mapper_test {

typedef CSeq_loc_Mapper_Base TMapper;
typedef IMapper_Sequence_Info TInfo;
// Names the same parameter as the environment variable in CNullSwitch, which resets it through
// this type; the two must stay in step.
typedef VORN_PARAM_TYPE(Mapper, NonMapping_As_Null) TNullParam;

// The "lcl|" prefix makes the name parse as a local id, whatever it looks like. s_IdText drops the
// prefix again, so s_Id("A") shows as "A".
CRef<CSeq_id> s_Id(const std::string& name)
{
    return CRef<CSeq_id>(new CSeq_id("lcl|" + name));
}

// Goes through s_Id, so the handle equals that of a location built from the same name and can
// serve as a key in the CTestSeqInfo maps.
CSeq_id_Handle s_H(const std::string& name)
{
    return CSeq_id_Handle::GetHandle(*s_Id(name));
}

/// An interval; strand 0 leaves it unset.
CRef<CSeq_loc> s_Int(const std::string& id, TSeqPos from, TSeqPos to,
                     int strand = 0)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    CSeq_interval& itv = loc->SetInt();
    itv.SetId(*s_Id(id));
    itv.SetFrom(from);
    itv.SetTo(to);
    // Unset and set strands read differently in s_StrandText, so 0 must skip the setter rather
    // than store a zero.
    if (strand) {
        itv.SetStrand(ENa_strand(strand));
    }
    return loc;
}

// The point carries neither strand nor fuzz, so s_Pnt("A", 5) reads "A:5" in s_Text.
CRef<CSeq_loc> s_Pnt(const std::string& id, TSeqPos pos)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetPnt().SetId(*s_Id(id));
    loc->SetPnt().SetPoint(pos);
    return loc;
}

// The parts are shared with the caller, not cloned, so a later change to a part shows in the mix.
// With an empty list SetMix is not reached and the location stays unselected, which s_Text gives
// as "?".
CRef<CSeq_loc> s_Mix(std::initializer_list<CRef<CSeq_loc>> parts)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    for (const CRef<CSeq_loc>& part : parts) {
        loc->SetMix().Set().push_back(part);
    }
    return loc;
}

CRef<CSeq_loc> s_NewNull(void)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetNull();
    return loc;
}

CRef<CInt_fuzz> s_Lim(CInt_fuzz::ELim lim)
{
    CRef<CInt_fuzz> fuzz(new CInt_fuzz);
    fuzz->SetLim(lim);
    return fuzz;
}

// Only local ids holding a string get the bare name; any other id, a numeric local one included,
// falls back to its FASTA form.
std::string s_IdText(const CSeq_id& id)
{
    return id.IsLocal() && id.GetLocal().IsStr() ? id.GetLocal().GetStr()
                                                 : id.AsFastaString();
}

// Limits without a case of their own share "[lim]", and fuzz that is neither a limit nor
// alternatives shares "[fuzz]", so a text comparison cannot tell those apart. Alternatives 5 and 9
// give "[alt 5 9]".
std::string s_FuzzText(const CInt_fuzz& fuzz)
{
    if (fuzz.IsLim()) {
        switch (fuzz.GetLim()) {
        case CInt_fuzz::eLim_gt: return "[gt]";
        case CInt_fuzz::eLim_lt: return "[lt]";
        case CInt_fuzz::eLim_tr: return "[tr]";
        case CInt_fuzz::eLim_tl: return "[tl]";
        default:                 return "[lim]";
        }
    }
    if (fuzz.IsAlt()) {
        std::string text = "[alt";
        for (TSeqPos p : fuzz.GetAlt()) {
            text += " " + std::to_string(p);
        }
        return text + "]";
    }
    return "[fuzz]";
}

// An unset strand gives no text, while a set one always leaves a mark: a value other than plus or
// minus is written as a slash and its number. This lets a test see whether mapping set a strand at
// all.
std::string s_StrandText(bool is_set, ENa_strand strand)
{
    if ( !is_set ) {
        return "";
    }
    switch (strand) {
    case eNa_strand_plus:  return "+";
    case eNa_strand_minus: return "-";
    default:               return "/" + std::to_string(int(strand));
    }
}

// Fuzz sits on the outer side of its own end, as in "A:[lt]10..19[gt]+". The strand is tested in
// the argument itself because arguments are evaluated before s_StrandText can look at its flag.
std::string s_IntText(const CSeq_interval& itv)
{
    return s_IdText(itv.GetId()) + ":" +
        (itv.IsSetFuzz_from() ? s_FuzzText(itv.GetFuzz_from()) : "") +
        std::to_string(itv.GetFrom()) + ".." + std::to_string(itv.GetTo()) +
        (itv.IsSetFuzz_to() ? s_FuzzText(itv.GetFuzz_to()) : "") +
        s_StrandText(itv.IsSetStrand(), itv.IsSetStrand() ? itv.GetStrand()
                                                          : eNa_strand_unknown);
}

// The one fuzz follows the position and precedes the strand, as in "A:5[lt]-".
std::string s_PntText(const CSeq_point& pnt)
{
    return s_IdText(pnt.GetId()) + ":" + std::to_string(pnt.GetPoint()) +
        (pnt.IsSetFuzz() ? s_FuzzText(pnt.GetFuzz()) : "") +
        s_StrandText(pnt.IsSetStrand(), pnt.IsSetStrand() ? pnt.GetStrand()
                                                          : eNa_strand_unknown);
}

/// A short text of a location for comparisons.
std::string s_Text(const CSeq_loc& loc)
{
    // Joins the parts with commas and recurses through s_Text, so nesting is kept: a mix of A:1..5
    // and a null gives "mix(A:1..5,null)". An empty text marks the first part, which works because
    // s_Text never returns an empty string.
    auto list = [](const CSeq_loc_mix::Tdata& parts) {
        std::string text;
        for (const CRef<CSeq_loc>& part : parts) {
            text += (text.empty() ? "" : ",") + s_Text(*part);
        }
        return text;
    };
    switch (loc.Which()) {
    case CSeq_loc::e_Null:  return "null";
    case CSeq_loc::e_Empty: return "empty(" + s_IdText(loc.GetEmpty()) + ")";
    case CSeq_loc::e_Whole: return "whole(" + s_IdText(loc.GetWhole()) + ")";
    case CSeq_loc::e_Int:   return s_IntText(loc.GetInt());
    case CSeq_loc::e_Pnt:   return s_PntText(loc.GetPnt());
    case CSeq_loc::e_Packed_int:
    {
        std::string text;
        for (const CRef<CSeq_interval>& itv : loc.GetPacked_int().Get()) {
            text += (text.empty() ? "" : ",") + s_IntText(*itv);
        }
        return "pi(" + text + ")";
    }
    case CSeq_loc::e_Mix:   return "mix(" + list(loc.GetMix().Get()) + ")";
    case CSeq_loc::e_Equiv: return "eq(" + list(loc.GetEquiv().Get()) + ")";
    case CSeq_loc::e_Bond:
        return "bond(" + s_PntText(loc.GetBond().GetA()) +
            (loc.GetBond().IsSetB() ? "," + s_PntText(loc.GetBond().GetB()) : "") +
            ")";
    // Kinds without a case, packed points and an unselected location among them, all end here.
    default:
        return "?";
    }
}

/// Sequence facts given by the test.
class CTestSeqInfo : public IMapper_Sequence_Info
{
public:
    ESeqType GetSequenceType(const CSeq_id_Handle& idh) override
    {
        auto it = m_Types.find(idh);
        return it == m_Types.end() ? eSeq_Unknown : it->second;
    }
    TSeqPos GetSequenceLength(const CSeq_id_Handle& idh) override
    {
        // Counts each request, whether or not the length is known, so a test can check how often
        // lengths are asked for.
        ++m_LengthCalls;
        auto it = m_Lengths.find(idh);
        return it == m_Lengths.end() ? kInvalidSeqPos : it->second;
    }
    // The first group holding the id is added whole and later groups are not looked at. An id in
    // no group is its own sole synonym, so the result always contains the id itself.
    void CollectSynonyms(const CSeq_id_Handle& id, TSynonyms& synonyms) override
    {
        for (const auto& group : m_Synonyms) {
            if (group.count(id)) {
                synonyms.insert(group.begin(), group.end());
                return;
            }
        }
        synonyms.insert(id);
    }

    std::map<CSeq_id_Handle, ESeqType> m_Types;
    std::map<CSeq_id_Handle, TSeqPos>  m_Lengths;
    std::vector<TSynonyms>             m_Synonyms;
    int                                m_LengthCalls = 0;
};

/// Opens the protected interface to the tests.
class CTestMapper : public CSeq_loc_Mapper_Base
{
public:
    /// Any of the base's constructors.
    template <class... TArgs>
    explicit CTestMapper(TArgs&&... args)
        : CSeq_loc_Mapper_Base(std::forward<TArgs>(args)...) {}

    /// Adds a raw mapping range in internal units.
    CMappingRange& Add(const std::string& src, TSeqPos from, TSeqPos len,
                       int src_strand, const std::string& dst, TSeqPos dst_from,
                       int dst_strand)
    {
        // The third argument is a length, not an end: from 10 with len 10 covers 10..19. Positions
        // are passed on unscaled, so the caller does any conversion to internal units.
        return *m_Mappings->AddConversion(s_H(src), from, len, ENa_strand(src_strand),
                                          s_H(dst), dst_from, ENa_strand(dst_strand),
                                          false, 0, kInvalidSeqPos, kInvalidSeqPos);
    }
    /// The mapping ranges of an id as "from..to->dst_from" texts.
    std::vector<std::string> Ranges(const std::string& id) const
    {
        std::vector<std::string> out;
        for (auto it = m_Mappings->BeginMappingRanges(s_H(id), 0, 0xFFFFFFFE);
             it; ++it) {
            const CMappingRange& r = *it->second;
            out.push_back(std::to_string(r.GetSrcFrom()) + ".." +
                          std::to_string(r.GetSrcTo()) + "->" +
                          s_IdText(*r.GetDstId().GetSeqId()) + ":" +
                          std::to_string(r.GetDstFrom()) +
                          (r.IsReverse() ? " rev" : ""));
        }
        // The order is that of the texts, not of the numbers: "100..109->B:0" comes before
        // "20..29->B:0". Expected lists have to be written in this order.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Gives the group numbers ordered by source start, with ties ordered by group. This sort is
    // numeric, so positions in the result need not match those in Ranges.
    std::vector<int> Groups(const std::string& id) const
    {
        std::vector<std::pair<TSeqPos, int>> g;
        for (auto it = m_Mappings->BeginMappingRanges(s_H(id), 0, 0xFFFFFFFE);
             it; ++it) {
            g.emplace_back(it->second->GetSrcFrom(), it->second->GetGroup());
        }
        std::sort(g.begin(), g.end());
        std::vector<int> out;
        for (auto& p : g) {
            out.push_back(p.second);
        }
        return out;
    }

    using CSeq_loc_Mapper_Base::SetSeqTypeById;
    using CSeq_loc_Mapper_Base::CollectSynonyms;
    using CSeq_loc_Mapper_Base::x_CheckSeqTypes;
    using CSeq_loc_Mapper_Base::x_ForceSeqTypes;
    using CSeq_loc_Mapper_Base::x_AdjustSeqTypesToProt;
    using CSeq_loc_Mapper_Base::x_ReverseRangeOrder;
    using CSeq_loc_Mapper_Base::x_NextMappingRange;
    using CSeq_loc_Mapper_Base::x_PreserveDestinationLocs;
    using CSeq_loc_Mapper_Base::x_InitializeLocs;
    using CSeq_loc_Mapper_Base::x_StripExtraneousFuzz;
    using CSeq_loc_Mapper_Base::x_FixNonsenseFuzz;
    using CSeq_loc_Mapper_Base::x_OptimizeSeq_loc;
    using CSeq_loc_Mapper_Base::x_InitializeAlign;
    using CSeq_loc_Mapper_Base::sx_GetExonPartLength;
    using CSeq_loc_Mapper_Base::m_CurrentGroup;
    using CSeq_loc_Mapper_Base::m_MapOptions;
    using CSeq_loc_Mapper_Base::m_DstRanges;
    using CSeq_loc_Mapper_Base::m_Mappings;
    using CSeq_loc_Mapper_Base::m_GraphRanges;
};

/// [Mapper] NonMapping_As_Null through its environment variable.
class CNullSwitch
{
public:
    explicit CNullSwitch(const char* value)
    {
        // The variable has to be in place before ResetDefault, so that the parameter picks up the
        // new value; the final 1 replaces a value already present.
        setenv("MAPPER_NONMAPPING_AS_NULL", value, 1);
        TNullParam::ResetDefault();
    }
    ~CNullSwitch(void)
    {
        // The variable is removed, not put back to an earlier value, so only one switch should be
        // alive at a time.
        unsetenv("MAPPER_NONMAPPING_AS_NULL");
        TNullParam::ResetDefault();
    }
};

/// The mapping ranges M (A:10..19 -> B from 100, plus) and R (reversed).
CRef<CTestMapper> s_MapperM(int dst_strand = eNa_strand_plus)
{
    CRef<CTestMapper> m(new CTestMapper);
    // The second 10 is the length: source 10..19 lands on 100..109 of B. A minus dst_strand gives
    // the reversed variant over the same two spans.
    m->Add("A", 10, 10, eNa_strand_plus, "B", 100, dst_strand);
    return m;
}

// Takes the base type, so a plain mapper and a CTestMapper both fit.
std::string s_Map(TMapper& mapper, const CSeq_loc& loc)
{
    return s_Text(*mapper.Map(loc));
}

} // namespace mapper_test

using namespace mapper_test;

#endif
