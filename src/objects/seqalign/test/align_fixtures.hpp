#ifndef OBJECTS_SEQALIGN_TEST_ALIGN_FIXTURES__HPP
#define OBJECTS_SEQALIGN_TEST_ALIGN_FIXTURES__HPP

// Small alignments built in code, and the failure a call raises.

#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Packed_seqint.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace test {

inline CRef<CSeq_id> LocalId(const std::string& name)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr(name);
    return id;
}

/// dim = the number of starts per segment; rows on local ids "r0", "r1", ...
inline CRef<CDense_seg> MakeDenseSeg(CDense_seg::TDim dim, const std::vector<Uint4>& lens,
                                     const std::vector<Int4>& starts,
                                     const std::vector<ENa_strand>& strands = {})
{
    CRef<CDense_seg> ds(new CDense_seg);
    ds->SetDim(dim);
    ds->SetNumseg(CDense_seg::TNumseg(lens.size()));
    for (CDense_seg::TDim row = 0;  row < dim;  ++row) {
        ds->SetIds().push_back(LocalId("r" + std::to_string(row)));
    }
    ds->SetLens() = lens;
    ds->SetStarts() = starts;
    if ( !strands.empty() ) {
        ds->SetStrands() = strands;
    }
    return ds;
}

inline CRef<CSeq_loc> MakeInterval(const std::string& id, TSeqPos from, TSeqPos to,
                                   ENa_strand strand = eNa_strand_unknown)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetInt().SetId().Assign(*LocalId(id));
    loc->SetInt().SetFrom(from);
    loc->SetInt().SetTo(to);
    if (strand != eNa_strand_unknown) {
        loc->SetInt().SetStrand(strand);
    }
    return loc;
}

/// Appends from..to on the id to a packed-interval location.
inline void AddInterval(CSeq_loc& loc, const std::string& id, TSeqPos from, TSeqPos to,
                        ENa_strand strand)
{
    CRef<CSeq_interval> itv(new CSeq_interval);
    itv->SetId().Assign(*LocalId(id));
    itv->SetFrom(from);
    itv->SetTo(to);
    itv->SetStrand(strand);
    loc.SetPacked_int().Set().push_back(itv);
}

/// The message of the alignment error the call raises, with its code.
template <class F>
std::string Failure(F call, CSeqalignException::EErrCode* code = 0)
{
    try {
        call();
    } catch (const CSeqalignException& e) {
        if (code) {
            *code = CSeqalignException::EErrCode(e.GetErrCode());
        }
        return e.GetMsg();
    }
    return "no failure";
}

const ENa_strand kPlus = eNa_strand_plus;
const ENa_strand kMinus = eNa_strand_minus;

} // namespace test
} // namespace objects
} // namespace vorn

#endif
